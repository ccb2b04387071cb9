"""Point-operation tables of the older symmetry module against the magnetic
database's point-operator lists (data/magnetic_data.txt), cctbx's rotation
analysis and numpy; moment texts as linear forms; magnetic operator texts
for every operator of every magnetic group of spglib, read back through
gemmi. The driver is tests/legacy/crystallographic_symmetry/legacy_symbols_tool.cpp.
"""
import os
import re
import shlex

import gemmi
import numpy as np
import pytest
import spglib
from cctbx import sgtbx

from conftest import SOURCE_DIR

TOOL = "legacy_symbols_tool"


def database_point_operators():
    """The two point-operator lists that open the database: {h: (symbol, text, matrix)}."""
    lines = (SOURCE_DIR / "data" / "magnetic_data.txt").read_text().splitlines()
    lists = []
    for line in lines[:72]:
        f = shlex.split(line)
        lists.append((int(f[0]), f[1], f[2], np.array([int(v) for v in f[3:12]]).reshape(3, 3)))
    cubic = {h: (s, t, m) for h, s, t, m in lists[:48]}
    hexagonal = {h: (s, t, m) for h, s, t, m in lists[48:]}
    assert len(cubic) == 48 and len(hexagonal) == 24
    return cubic, hexagonal


def op_matrix(text):
    """The rotation of an operator text through gemmi."""
    return np.array(gemmi.Op(text).rot) // gemmi.Op.DEN


def table(tool, hexa):
    rows = []
    for line in tool(TOOL, input_text=f"table|{int(hexa)}\n").splitlines():
        j, jones, symbol, h, rot = line.split("|")
        rows.append((int(j), jones, symbol, int(h), np.array([int(v) for v in rot.split()]).reshape(3, 3)))
    assert len(rows) == (24 if hexa else 48)
    return rows


def rows_text(m):
    return " ".join(str(int(v)) for v in np.asarray(m).reshape(-1))


def test_tables_follow_the_database_numbering(tool):
    cubic, hexagonal = database_point_operators()
    for hexa, db in ((False, cubic), (True, hexagonal)):
        rows = table(tool, hexa)
        half = len(rows) // 2
        # The h numbers are a permutation; each entry's matrix is the matrix
        # of the database's operator text of its h number.
        assert sorted(r[3] for r in rows) == list(range(1, len(rows) + 1))
        for j, jones, symbol, h, m in rows:
            symbol_db, text_db, m_db = db[h]
            assert (m == op_matrix(text_db)).all(), (hexa, j, jones, text_db)
            assert (m == m_db).all()
            assert (m == op_matrix(jones.strip("()").replace(" ", ""))).all()
            if j > half:
                assert (m == -rows[j - half - 1][4]).all()
        # The Seitz rotation symbols by h number are the database's symbols.
        seitz = tool(TOOL, input_text=f"seitzrot|{int(hexa)}\n").rstrip("\n").split("|")
        assert seitz == [db[h][0] for h in range(1, len(rows) + 1)]


def location_directions(text):
    """The free directions of a location text "( x,2x, 0)" (one per letter)."""
    comps = text.strip("()").split(",")
    dirs = {}
    for i, comp in enumerate(comps):
        for sign, coef, var in re.findall(r"([+-]?)(\d*)([xyz])", comp.replace(" ", "")):
            v = dirs.setdefault(var, np.zeros(3, dtype=int))
            v[i] += (-1 if sign == "-" else 1) * (int(coef) if coef else 1)
    return list(dirs.values())


def parse_symbol(symbol):
    """(type, sense, location) of "  2 ( 0, 0, z)", "-4- ( x, 0, 0)", "  m ( x, y, 0)", " -1"."""
    name, loc = symbol[:3].strip(), symbol[4:].strip()
    sense = {"+": 1, "-": -1}.get(name[-1], 0) if len(name) > 1 and name[-1] in "+-" else 0
    order = name[:-1] if sense else name
    kind = -2 if order == "m" else int(order)
    return kind, sense, loc


def test_element_symbols_agree_with_cctbx(tool):
    for hexa in (False, True):
        for j, jones, symbol, h, m in table(tool, hexa):
            info = sgtbx.rt_mx(jones.strip("()").replace(" ", "")).r().info()
            kind, sense, loc = parse_symbol(symbol)
            assert kind == info.type(), (jones, symbol)
            if kind in (1, -1):
                assert loc == "" and sense == info.sense() == 0
                continue
            dirs = location_directions(loc)
            # The sense refers to the axis as written; cctbx's to its own
            # choice of the axis vector.
            orientation = int(np.sign(np.dot(dirs[0], np.array(info.ev())))) if kind != -2 else 1
            assert sense * orientation == info.sense(), (jones, symbol, info.ev())
            # Every point of the location is fixed by the rotation (for a
            # rotoinversion, its axis by the rotation's square).
            fix = m if kind > 0 or kind == -2 else m @ m
            for d in dirs:
                assert (fix @ d == d).all(), (jones, symbol)
            if kind == -2:
                assert len(dirs) == 2 and np.linalg.matrix_rank(np.array(dirs)) == 2
                assert (m @ np.array(info.ev()) == -np.array(info.ev())).all()
            else:
                assert len(dirs) == 1
                assert not np.cross(dirs[0], np.array(info.ev())).any(), (jones, symbol, info.ev())


def test_rotation_symbols_of_all_rotations(tool):
    cubic, hexagonal = table(tool, False), table(tool, True)
    rotations = [r[4] for r in cubic] + [r[4] for r in hexagonal]
    requests = [f"rotsym|{int(hexa)}|{rows_text(m)}\n" for hexa in (False, True) for m in rotations]
    out = tool(TOOL, input_text="".join(requests)).splitlines()
    assert len(out) == 2 * 72
    k = 0
    for hexa, rows in ((False, cubic), (True, hexagonal)):
        group = "P 6/m m m" if hexa else "P m -3 m"
        for m in rotations:
            err, message, symbol, code = out[k].split("|")
            k += 1
            match = [r for r in rows if (r[4] == m).all()]
            if match:
                _, _, sym, h, _ = match[0]
                assert (err, message) == ("0", "")
                assert symbol == sym.rstrip()
                assert code == f"{sym} -> {'h' + str(h):>3}"
            else:
                assert err == "1" and (symbol, code) == ("", "")
                assert message == (" Try to re-write your S.O. using a rotational part identical to a S.O. "
                                   f"of the space group {group}")


def linear_form(comp):
    """Coefficients of Mx, My, Mz in " Mx-My", "   -My"."""
    v = np.zeros(3, dtype=int)
    for sign, var in re.findall(r"([+ -]?)M([xyz])", comp):
        v["xyz".index(var)] += -1 if sign == "-" else 1
    return v


def test_moment_texts_are_the_rotated_moment(tool):
    rotations = [r[4] for r in table(tool, False)] + [r[4] for r in table(tool, True)]
    out = tool(TOOL, input_text="".join(f"momrot|{rows_text(m)}\n" for m in rotations)).splitlines()
    texts = set()
    for m, line in zip(rotations, out):
        err, message, text = line.split("|")
        assert (err, message) == ("0", "")
        assert len(text) == 19 and text[0] == "("
        body = text.rstrip()
        assert body.endswith(")")
        comps = body[1:-1].split(",")
        got = np.array([linear_form(c) for c in comps])
        assert (got == m).all(), (m, text)
        texts.add(text)
    # A matrix of both tables (1, -1, 2z, mz and the axes and mirrors along
    # a+b and a-b) has one text; distinct matrices have distinct texts.
    assert len(texts) == len({rows_text(m) for m in rotations}) == 64
    err, message, text = tool(TOOL, input_text="momrot|1 1 0 0 1 0 0 0 1\n").rstrip("\n").split("|")
    assert err == "1" and message.endswith("P m -3 m or P 6/m m m") and text.strip() == ""


def magnetic_groups():
    numbers = range(1, 1652)
    return list(numbers)[::25] if os.environ.get("VTLO_SWEEP_SAMPLE") else list(numbers)


def fraction_of(t):
    return [round(float(v) * 24) % 24 for v in t]


CHUNKS = 6


@pytest.mark.sweep
@pytest.mark.parametrize("chunk", range(CHUNKS))
def test_magnetic_operator_texts_of_every_group(tool, chunk):
    requests, expect = [], []
    for uni in magnetic_groups()[chunk::CHUNKS]:
        d = spglib.get_magnetic_symmetry_from_database(uni)
        for r, t, theta in zip(d["rotations"], d["translations"], d["time_reversals"]):
            sign = -1 if theta else 1
            mrot = sign * round(np.linalg.det(r)) * r
            t = np.mod(t, 1.0)
            requests.append(f"magop|{rows_text(r)}|{rows_text(mrot)}|{' '.join(repr(float(v)) for v in t)}\n")
            expect.append((r, mrot, fraction_of(t), sign))
    out = tool(TOOL, input_text="".join(requests)).splitlines()
    assert len(out) == len(expect)
    for line, (r, mrot, t24, sign) in zip(out, expect):
        short, long, tr = line.split("|")
        assert int(tr) == sign
        assert short[0] == "(" and short[-1] == ")"
        pos, mom = short[1:-1].split(";")
        op = gemmi.Op(pos)
        assert (np.array(op.rot) // gemmi.Op.DEN == r).all(), line
        assert [v % 24 for v in op.tran] == t24, line
        assert re.fullmatch(r"[uvw0+,-]+", mom), line
        moment = gemmi.Op(mom.replace("u", "x").replace("v", "y").replace("w", "z"))
        assert (np.array(moment.rot) // gemmi.Op.DEN == mrot).all() and not any(moment.tran), line
        lpos, lmom, lsign = long.split(" ")
        assert lpos == pos and lsign == ("+1" if sign == 1 else "-1")
        assert lmom == mom.replace("u", "mx").replace("v", "my").replace("w", "mz")
