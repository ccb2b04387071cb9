"""Geometric symbols against cctbx, and Hall symbols written from groups read back.

- Geometric symbols (Get_Symmetry_Symbol) of every distinct operation of
  gemmi 0.5.7's space-group table: the order code equals cctbx's
  sgtbx.rt_mx(...).r().info().type(); the sense agrees with info().sense()
  about the direction in which the free coordinate of the written axis grows;
  the screw or glide vector written equals
  sgtbx.translation_part_info(...).intrinsic_part(); and the location written,
  read back as a point, line or plane, is left fixed, exactly, by the
  operation without its screw or glide part (for a rotoinversion: the point
  by the operation, the axis by its square).
- Hall symbols (Get_Hall_from_SpG) written for the generators that
  Get_Generators_from_Hall reads from every Hall symbol of gemmi's table and
  of the 612-row settings table (trigonal and hexagonal symbols with an origin
  shift get their own shift): the symbol reads back to the same group, and so
  does gemmi.symops_from_hall of it ("^" written as gemmi's prime).
- Magnetic Hall symbols written for the generators of the 1651 magnetic Hall
  symbols of the magnetic table (with their shifts) read back to the group of
  the record's generator string, time reversal included.
- The read-back check on the 1651 generator strings: a symbol that gives the
  group, or the check's error; a symbol announced by the warning lines is
  returned unchecked (the group with its origin moved along c, or, for eight
  hexagonal groups, another magnetic group, pinned here).
The tool is tests/symmetry/identify_tool.cpp; with VTLO_SWEEP_SAMPLE set the
sweeps take every 25th case.
"""
import importlib.util
import os
import pathlib
import re
from fractions import Fraction as F

import gemmi
import pytest
from cctbx import sgtbx

ROOT = pathlib.Path(__file__).resolve().parents[3]
TOOL = "identify_tool"
REFUSED = "Get_Hall_from_SpG@GSPACEGROUPS: The Hall symbol found does not generate the group: "


def sample(items):
    return items[::25] if os.environ.get("VTLO_SWEEP_SAMPLE") else items


def run(tool, requests):
    out = tool(TOOL, input_text="".join(r + "\n" for r in requests)).splitlines()
    assert len(out) == len(requests)
    return out


@pytest.fixture(scope="module")
def entries():
    spec = importlib.util.spec_from_file_location("gemmi_spacegroup_table",
                                                  ROOT / "tools" / "gemmi_spacegroup_table.py")
    mod = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(mod)
    return mod.entries()


@pytest.fixture(scope="module")
def settings(tool):
    rows = [[x.strip() for x in line.split(" | ")] for line in tool(TOOL, "settings").splitlines()]
    assert len(rows) == 612
    return rows


@pytest.fixture(scope="module")
def magnetic(tool):
    recs = [[x.strip() for x in line.split(" | ")] for line in tool(TOOL, "magnetic").splitlines()]
    assert len(recs) == 1651
    return recs


# --- geometric symbols -------------------------------------------------------------

TERM = re.compile(r"([+-]?)(\d+(?:/\d+)?)?([xyz])?")


def linear(text):
    """A coordinate expression ("-x+1/2", "2y", "1/4") as ({letter: coef}, constant)."""
    coefs, const, pos = {}, F(0), 0
    while pos < len(text):
        m = TERM.match(text, pos)
        assert m and m.end() > pos and (m.group(2) or m.group(3)), text
        sign = -1 if m.group(1) == "-" else 1
        num = F(m.group(2)) if m.group(2) else F(1)
        if m.group(3):
            coefs[m.group(3)] = coefs.get(m.group(3), 0) + sign * num
        else:
            const += sign * num
        pos = m.end()
    return coefs, const


def location(text):
    comps = [linear(c) for c in text.split(",")]
    assert len(comps) == 3, text
    return comps


def point_at(loc, values):
    return tuple(c + sum(k * values[l] for l, k in coefs.items()) for coefs, c in loc)


def vector(text):
    return tuple(F(x) for x in text.split(","))


def parse_symbol(symbol):
    """(order code, sense, intrinsic vector, location text, point text) of a symbol."""
    if symbol == "1":
        return 1, None, (0, 0, 0), None, None
    m = re.fullmatch(r"t \((.*)\)", symbol)
    if m:
        return 1, None, vector(m.group(1)), None, None
    m = re.fullmatch(r"-1 (\S+)", symbol)
    if m:
        return -1, None, (0, 0, 0), None, m.group(1)
    m = re.fullmatch(r"([2346])([+-]?) (?:\((\S+)\) )?(\S+)", symbol)
    if m:
        g = vector(m.group(3)) if m.group(3) else (0, 0, 0)
        return int(m.group(1)), m.group(2) or None, g, m.group(4), None
    m = re.fullmatch(r"([mabcndg]) (?:\((\S+)\) )?(\S+)", symbol)
    if m:
        letter = m.group(1)
        g = {"m": (0, 0, 0), "a": (F(1, 2), 0, 0), "b": (0, F(1, 2), 0), "c": (0, 0, F(1, 2))}.get(letter)
        if g is None:
            g = vector(m.group(2))
        else:
            assert m.group(2) is None, symbol
        return -2, None, g, m.group(3), None
    m = re.fullmatch(r"-([346])([+-]) (\S+); (\S+)", symbol)
    assert m, symbol
    return -int(m.group(1)), m.group(2), (0, 0, 0), m.group(3), m.group(4)


def apply(rot, v):
    return tuple(sum(rot[3 * i + k] * v[k] for k in range(3)) for i in range(3))


def mul(a, b):
    return tuple(sum(a[3 * i + k] * b[3 * k + j] for k in range(3)) for i in range(3) for j in range(3))


def triplet(rot, tran):
    names = "xyz"
    out = []
    for i in range(3):
        s = ""
        for j in range(3):
            c = rot[3 * i + j]
            if c:
                s += ("+" if c > 0 and s else "") + ("-" if c < 0 else "") + (str(abs(c)) if abs(c) != 1 else "") + names[j]
        if tran[i]:
            s += ("+" if tran[i] > 0 else "-") + str(abs(tran[i]))
        out.append(s)
    return ",".join(out)


def check_fixed(loc_text, rot, tran, values_list):
    loc = location(loc_text)
    letters = sorted({l for coefs, _ in loc for l in coefs})
    for values in values_list:
        vals = {l: values[i] for i, l in enumerate(letters)}
        p = point_at(loc, vals)
        if tuple(a + b for a, b in zip(apply(rot, p), tran)) != p:
            return False
    return True


def check_symbol(rot, tran, symbol):
    errs = []
    r = sgtbx.rt_mx(triplet(rot, tran))
    info = r.r().info()
    order, sense, g, loc, point = parse_symbol(symbol)
    if order != info.type():
        return [f"order {order} cctbx {info.type()}"]
    intrinsic = tuple(F(x) for x in str(sgtbx.translation_part_info(r).intrinsic_part()).split(","))
    if tuple(F(x) for x in g) != intrinsic:
        errs.append(f"vector {g} cctbx {intrinsic}")
    params = [(F(0), F(0)), (F(1), F(0)), (F(1, 3), F(-2)), (F(-5, 7), F(3, 4))]
    if order == 1:
        return errs
    if order == -1:
        if not check_fixed(point, rot, tran, params[:1]):
            errs.append("centre not fixed")
        return errs
    t_fixed = tuple(t - x for t, x in zip(tran, g))
    if order > 0 or order == -2:
        if not check_fixed(loc, rot, t_fixed, params):
            errs.append("location not fixed")
    else:
        if not check_fixed(point, rot, tran, params[:1]):
            errs.append("inversion point not fixed")
        square = mul(rot, rot)
        t2 = tuple(a + b for a, b in zip(apply(rot, tran), tran))
        if not check_fixed(loc, square, t2, params):
            errs.append("axis not fixed by the square")
    if abs(order) in (3, 4, 6):
        axis = location(loc)
        letters = {l for coefs, _ in axis for l in coefs}
        if len(letters) != 1:
            errs.append(f"axis {loc} not a line")
        else:
            (l,) = letters
            direction = tuple(coefs.get(l, 0) for coefs, _ in axis)
            ev = tuple(info.ev())
            dot = sum(a * b for a, b in zip(direction, ev))
            cross = (direction[1] * ev[2] - direction[2] * ev[1], direction[2] * ev[0] - direction[0] * ev[2],
                     direction[0] * ev[1] - direction[1] * ev[0])
            if any(cross) or dot == 0:
                errs.append(f"axis direction {direction} cctbx {ev}")
            want = info.sense() if dot > 0 else -info.sense()
            if (sense == "+") != (want > 0):
                errs.append(f"sense {sense} cctbx {info.sense()} along {ev}")
    return errs


def test_geometric_symbols_against_cctbx(tool, entries):
    ops = sorted({(tuple(v // 24 for v in op["rot"]), tuple(op["tran"])) for e in entries for op in e["ops"]})
    assert len(ops) > 800
    reqs = ["Y " + " ".join(map(str, rot)) + " " + " ".join(f"{t}/24" for t in tran) for rot, tran in ops]
    failures = []
    kinds = set()
    for (rot, tran24), line in zip(ops, run(tool, reqs)):
        f = line.split(" | ")
        symbol = f[0][1:-1]
        tran = tuple(F(t, 24) for t in tran24)
        errs = [f"ierr {f[1]} {f[2]}"] if f[1] != "0" else []
        errs += check_symbol(rot, tran, symbol)
        kinds.add(symbol.split()[0] if symbol[0] not in "2346-" else symbol.split()[0][:2])
        if errs:
            failures.append((triplet(rot, tran), symbol, errs))
    assert not failures, failures[:10]
    # every kind of symbol met: lattice translations, every glide letter, screws
    assert {"1", "t", "-1", "m", "a", "b", "c", "n", "d", "2", "3+", "3-", "4+", "4-", "6+", "6-",
            "-3", "-4", "-6"} <= kinds, kinds


# --- Hall symbols -------------------------------------------------------------------

def op_key(symbol):
    """(rotation, translation in 24ths modulo 24, time reversal) of an operator symbol."""
    items = symbol.split(",")
    op = gemmi.Op(",".join(items[:3]))
    rot = tuple(v // gemmi.Op.DEN for row in op.rot for v in row)
    return rot, tuple(v % 24 for v in op.tran), int(items[3]) if len(items) > 3 else 1


def group_of(line):
    """Operator set of an H or G answer of the tool (None on an error)."""
    f = line.split(" | ")
    if f[0] != "0" or f[4].strip() != "0":
        return None
    return frozenset(op_key(s) for s in f[5].split(";"))


def gemmi_set(hall):
    return frozenset((tuple(v // gemmi.Op.DEN for row in op.rot for v in row), tuple(v % 24 for v in op.tran), 1)
                     for op in gemmi.symops_from_hall(hall))


class Written:
    def __init__(self, line):
        f = line.split(" | ")
        assert len(f) == 4, line
        self.symbol = f[0][1:-1]
        self.ierr = int(f[1])
        self.msg = f[2]
        self.printed = f[3]


def own_shift(hall):
    m = re.search(r"\((.*)\)", hall)
    return m.group(1) if m else "-"


@pytest.mark.sweep
def test_hall_symbols_of_both_tables_come_back(tool, entries, settings):
    halls = sorted({e["hall"] for e in entries} | {row[2] for row in settings})
    must = {"P 2 2 3 -1n", "F 2 2 3 -1d", "P 4 2 3 -1n", "P 4n 2 3 -1n", "F 4d 2 3 -1d", "F 4d 2 3 -1ad",
            "P 31 2 (0 0 4)", "P 65 2 (0 0 1)", "P 31 2c (0 0 1)", "P 64 2c (0 0 -1)"}
    assert must <= set(halls)
    halls = sorted(set(sample(halls)) | must)
    first = run(tool, [r for h in halls for r in ("H " + h, f"A {own_shift(h)} | {h}")])
    written = [Written(first[2 * k + 1]) for k in range(len(halls))]
    back = run(tool, ["H " + w.symbol for w in written])
    failures = []
    for k, h in enumerate(halls):
        g, w = group_of(first[2 * k]), written[k]
        if g is None or w.ierr != 0 or w.printed:
            failures.append((h, w.symbol, w.msg, w.printed))
            continue
        if group_of(back[k]) != g:
            failures.append((h, w.symbol, "reads back to another group"))
        if gemmi_set(w.symbol.replace("^", "'")) != g:
            failures.append((h, w.symbol, "gemmi reads another group"))
        if "(" in h and not w.symbol.endswith(" (" + "".join(f"{int(x):3d}" for x in own_shift(h).split()).strip() + ")"):
            failures.append((h, w.symbol, "shift not carried"))
    assert not failures, failures[:10]


@pytest.mark.sweep
def test_magnetic_hall_symbols_come_back(tool, magnetic):
    recs = sample(magnetic)
    must = [r for r in magnetic if r[2] in ("P_S1", "P_S-1")]
    recs = sorted({tuple(r) for r in recs} | {tuple(r) for r in must}, key=lambda r: int(r[0]))
    first = run(tool, [q for r in recs for q in ("G " + r[4], f"A {own_shift(r[3])} | {r[3]}")])
    written = [Written(first[2 * k + 1]) for k in range(len(recs))]
    back = run(tool, ["H " + w.symbol for w in written])
    failures = []
    for k, r in enumerate(recs):
        g, w = group_of(first[2 * k]), written[k]
        if g is None or w.ierr != 0 or w.printed or group_of(back[k]) != g:
            failures.append((r[0], r[2], r[3], w.symbol, w.msg))
    assert not failures, failures[:10]
    symbols = {r[2]: written[k].symbol for k, r in enumerate(recs)}
    assert symbols["P_S1"] == "P 1 1'c" and symbols["P_S-1"] == "-P 1 1'c"


def shifted_along_c(ops, k):
    """The operator set moved by (0, 0, k/24): (W, t) -> (W, t + (W - I) s) for the origin at s."""
    out = set()
    for rot, tran, tr in ops:
        ws = (rot[2] * k, rot[5] * k, rot[8] * k)
        out.add((rot, tuple((t + w - s) % 24 for t, w, s in zip(tran, ws, (0, 0, k))), tr))
    return frozenset(out)


# Generator strings whose warned symbol names another magnetic group (the
# announced symbols are returned unchecked).
OTHER_MAGNETIC_GROUP = {"P6_1'2'2", "P6_1'22'", "P6_5'2'2", "P6_5'22'", "P6_2'2'2", "P6_2'22'",
                        "P6_4'2'2", "P6_4'22'"}


@pytest.mark.sweep
def test_generator_strings_give_the_group_or_the_error(tool, magnetic):
    recs = magnetic
    pinned = {"Pm-3m", "P321", "Fm-3m"}
    picked = sample(recs)
    recs = sorted({tuple(r) for r in picked} | {tuple(r) for r in recs if r[2] in pinned}, key=lambda r: int(r[0]))
    first = run(tool, [q for r in recs for q in ("G " + r[4], "W - | " + r[4])])
    written = [Written(first[2 * k + 1]) for k in range(len(recs))]
    back = run(tool, ["H " + (w.symbol if w.ierr == 0 else "P 1") for w in written])
    failures, refused, announced = [], set(), 0
    warning = "    A different setting of the group will be generateded."
    for k, r in enumerate(recs):
        g, w = group_of(first[2 * k]), written[k]
        if w.ierr != 0:
            if w.symbol != "  " or not w.msg.startswith(REFUSED) or w.printed:
                failures.append((r[0], r[2], w.symbol, w.msg))
            refused.add(r[2])
            continue
        got = group_of(back[k])
        if w.printed:
            lines = w.printed.split("~")
            if len(lines) != 2 or not lines[0].startswith(" => Warning! operator: ") or lines[1] != warning:
                failures.append((r[0], r[2], "warning lines", w.printed))
            # Announced symbols are not read back. Mostly they name the group
            # with its origin moved along c; for the eight groups whose primed
            # and unprimed two-fold axes the words cannot place, they name the
            # group with the two kinds exchanged (another magnetic group).
            moved = any(shifted_along_c(g, s) == got for s in range(24))
            if got is None or moved == (r[2] in OTHER_MAGNETIC_GROUP):
                failures.append((r[0], r[2], w.symbol, "announced symbol", moved))
            announced += 1
        elif got != g:
            failures.append((r[0], r[2], w.symbol, "a symbol of another group"))
    assert not failures, failures[:10]
    assert pinned <= refused
    if not os.environ.get("VTLO_SWEEP_SAMPLE"):
        assert announced > 0
