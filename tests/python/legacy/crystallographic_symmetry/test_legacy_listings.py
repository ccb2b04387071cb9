"""Listings of the older symmetry module checked line by line against their
layouts: space groups made from gemmi's operations (P 1, P -1, P 4/n with
origin choice 1, C 2/c, F d -3 m and a group with lattice Z) and magnetic
groups of types 1, 2 and 4 from spglib, rebuilt by the identity setting
change. Literal texts are exact, every number read back from its columns
equals the record, operators read back through gemmi, and the two-column
pages hold odd items in columns 1-50 and even ones in 51-100. The driver is
tests/legacy/crystallographic_symmetry/legacy_listings_tool.cpp.
"""
import re
from fractions import Fraction

import gemmi
import numpy as np
import spglib

TOOL = "legacy_listings_tool"


def group_fields(symbol, lattice_z=False):
    sg = gemmi.SpaceGroup(symbol)
    go = sg.operations()
    ops = list(go.sym_ops)
    inversion = [op for op in ops if np.array_equal(np.array(op.rot) // gemmi.Op.DEN, -np.eye(3, dtype=int))]
    if inversion:
        t0 = np.array(inversion[0].tran) / gemmi.Op.DEN
        reduced = [op for op in ops if round(np.linalg.det(np.array(op.rot) / gemmi.Op.DEN)) == 1]
        centred, centre = (2 if not t0.any() else 0), t0 / 2
    else:
        reduced, centred, centre = ops, 1, np.zeros(3)
    reduced.sort(key=lambda op: op.triplet() != "x,y,z")
    full = list(reduced) + ([inversion[0] * op for op in reduced] if inversion else [])
    cen = list(go.cen_ops[1:])
    if lattice_z:
        cen = [[12, 0, 0]]
    full += [op.translated(c).wrap() for c in cen for op in list(full)]
    lattice = ";".join(" ".join(str(v / gemmi.Op.DEN) for v in c) for c in cen)
    letter = "Z" if lattice_z else symbol[0]
    return letter, centred, centre, len(reduced), full, cen, lattice


def two_column_items(lines, first, count):
    """The items of a page starting at line first: odd in 1-50, even in 51-100."""
    items = []
    for k in range(count):
        line = lines[first + k // 2]
        items.append((line[:50] if k % 2 == 0 else line[50:100]).rstrip())
    return items


def test_space_group_listings(tool, tmp_path):
    cases = [("P 1", False), ("P -1", False), ("P 4/n :1", False), ("C 1 2/c 1", False), ("F d -3 m :2", False),
             ("P 1 21/c 1", True)]
    requests, expect = [], []
    for n, (symbol, z) in enumerate(cases):
        letter, centred, centre, numops, full, cen, lattice = group_fields(symbol, z)
        for mode in ("0", "1"):
            path = tmp_path / f"sg{n}_{mode}.txt"
            requests.append("|".join(["splist", str(path), mode, symbol, letter, str(centred),
                                      " ".join(repr(float(v)) for v in centre), str(numops),
                                      ";".join(op.triplet() for op in full), lattice]) + "\n")
            expect.append((path, mode == "1", symbol, letter, centred, centre, numops, full, cen))
    assert tool(TOOL, input_text="".join(requests)).split() == ["done"] * len(requests)
    for path, full_listing, symbol, letter, centred, centre, numops, full, cen in expect:
        lines = path.read_text().split("\n")[:-1]
        label = (symbol, letter, full_listing)
        assert lines[:5] == ["", "", "        Information on Space Group: ", "        --------------------------- ", ""]
        assert lines[6] == " =>  Hermann-Mauguin Symbol: " + symbol
        assert lines[12] == " =>         Bravais Lattice: " + letter
        assert lines[14] == " =>  Reduced Number of S.O.: " + f"{numops:3d}"
        assert lines[15] == " =>    General multiplicity: " + f"{len(full):3d}"
        k = 18
        assert re.fullmatch(r" =>         Asymmetric unit:  0\.000 <= x <=  1\.000", lines[k])
        assert lines[k + 1] == " " * 29 + " 0.000 <= y <=  1.000"
        k += 3
        if centred == 0:
            text = lines[k][len(" =>               Centre at: "):]
            assert lines[k].startswith(" =>               Centre at: (")
            assert np.allclose([float(eval(v)) for v in text.strip("()").split(",")], centre)
            k += 1
        if letter == "Z" or full_listing:
            nlat = len(cen) + 1
            heading = (" => Non-conventional Centring vectors:" + f"{nlat:3d}" if letter == "Z"
                       else " => Centring vectors:" + f"{nlat - 1:3d}")
            assert lines[k] == heading, label
            page = (nlat - 1) // 2 + 1
            assert all(len(lines[k + 1 + i]) == 100 for i in range(page))
            for j, item in enumerate(two_column_items(lines, k + 1, nlat - 1)):
                m = re.fullmatch(r" => Latt\( *(\d+)\): \((.*)\)", item)
                assert m and int(m.group(1)) == j + 1, item
                v = [float(eval(x)) for x in m.group(2).split(",")]
                assert np.allclose(v, np.array(cen[j]) / gemmi.Op.DEN), item
            if (nlat - 1) % 2 == 0:
                assert lines[k + page].strip() == ""
            k += 1 + page
        if full_listing:
            assert lines[k:k + 3] == ["", " => List of all Symmetry Operators and Symmetry Symbols", ""]
            for j, op in enumerate(full):
                line = lines[k + 3 + j]
                assert line.startswith(f" => SYMM({j + 1:3d}): ")
                text = line[15:49].rstrip()
                assert gemmi.Op(text) == op, (label, line)
                assert line[49:57] == "Symbol: " and len(line) > 57
            assert len(lines) == k + 3 + len(full)
        else:
            assert lines[k:k + 2] == ["", " => List of S.O. without inversion and lattice centring translations"]
            items = two_column_items([line.ljust(100) for line in lines], k + 2, numops)
            for j, item in enumerate(items):
                m = re.fullmatch(r" => SYMM\( *(\d+)\): (\S+)", item)
                assert m and int(m.group(1)) == j + 1, item
                assert gemmi.Op(m.group(2)) == full[j]
            assert len(lines) == k + 2 + numops // 2 + 1


def magnetic_request(uni, path, full):
    d = spglib.get_magnetic_symmetry_from_database(uni)
    ops = []
    for r, t, theta in zip(d["rotations"], d["translations"], d["time_reversals"]):
        ops.append((np.array(r), np.mod(np.array(t, dtype=float), 1.0), -1 if theta else 1))
    ops.sort(key=lambda o: not ((o[0] == np.eye(3)).all() and not np.round(o[1] * 24).any() and o[2] == 1))
    lattice = [o[1] for o in ops[1:] if (o[0] == np.eye(3)).all() and o[2] == 1]
    text = ";".join(" ".join(str(int(v)) for v in r.reshape(-1)) + " " + " ".join(repr(float(v)) for v in t) +
                    f" {theta}" for r, t, theta in ops)
    lat = ";".join(" ".join(repr(float(v)) for v in t) for t in lattice)
    return f"maglist|{path}|{int(full)}|TYPE|{text}|{lat}\n", ops, lattice


def test_magnetic_listings(tool, tmp_path):
    # Types 1 (P2/m), 2 (P2/m1') and 4 (P_a2/m), and a type-4 group with centring.
    groups = {}
    for uni in range(1, 1652):
        t = spglib.get_magnetic_spacegroup_type(uni)["type"]
        if t in (1, 2, 4) and t not in groups and uni > 20:
            groups[t] = uni
    groups[5] = next(u for u in range(1200, 1652) if spglib.get_magnetic_spacegroup_type(u)["type"] == 4)
    requests, expect = [], []
    for kind, uni in groups.items():
        mtype = 4 if kind == 5 else kind
        for full in (False, True):
            path = tmp_path / f"m{uni}_{int(full)}.txt"
            req, ops, lattice = magnetic_request(uni, path, full)
            requests.append(req.replace("|TYPE|", f"|{mtype}|"))
            expect.append((path, uni, mtype, full, ops, lattice))
    assert tool(TOOL, input_text="".join(requests)).split() == ["done"] * len(requests)
    for path, uni, mtype, full, ops, lattice in expect:
        lines = path.read_text().split("\n")[:-1]
        label = (uni, full)
        assert lines[2] == "        Information on Magnetic Space Group: "
        assert lines[5] == " =>              Shubnikov Number: " + f"{1000 + mtype:4d}"
        assert lines[10] == " =>        Type of Magnetic group: " + f"{mtype:3d}"
        assert lines[18] == " =>                Crystal system: " + "Cubic".ljust(12)
        assert lines[21] == " =>    Number of centring vectors: " + f"{len(lattice):3d}"
        anti = [o for o in ops if (o[0] == np.eye(3)).all() and o[2] == -1]
        assert lines[22] == " =>   Number of anti-translations: " + f"{len(anti):3d}"
        assert lines[24] == " =>         General Multiplicitiy: " + f"{len(ops):3d}"
        k = 25
        centred = int(lines[k][-3:])
        k += 2 if centred == 0 else 1
        assert lines[k].startswith(" =>                Centrosymmetry: ") and len(lines[k]) == 35 + 80
        k += 2
        if mtype == 2:
            assert lines[k:k + 2] == ["", " =>  This is a Paramagnetic Space Group: the number of cosets should be "
                                          "doubled with TimeReversal = +1"]
            k += 2
        if lattice:
            assert lines[k] == " => Centring vectors:" + f"{len(lattice):3d}"
            page = len(lattice) // 2 + 1
            items = two_column_items(lines, k + 1, len(lattice))
            assert all(re.fullmatch(r" => Latt\( *\d+\): \(.*\)", i) for i in items), items
            k += 1 + page
        if anti:
            assert lines[k:k + 2] == ["", " => Anti-Centring vectors:" + f"{len(anti):3d}"]
            items = two_column_items(lines, k + 2, len(anti))
            got = {tuple(np.round(np.array([float(eval(x)) for x in i.split(": ")[1].strip("()").split(",")]) * 24))
                   for i in items}
            assert got == {tuple(np.round(o[1] * 24)) for o in anti}, label
            k += 2 + len(anti) // 2 + 1
        count = len(ops) if full else len(ops) // (len(lattice) + 1)
        heading = (" => List of all Symmetry Operators and Symmetry Symbols" if count == len(ops)
                   else " => Reduced set (no centring) of Symmetry Operators and Symmetry Symbols")
        assert lines[k:k + 3] == ["", heading, ""], label
        listed = set()
        for j in range(count):
            line = lines[k + 3 + j]
            assert line.startswith(f" => SYMM({j + 1:3d}): ") and line[59:67] == "Symbol: ", line
            pos, mom, sign = line[15:59].split()
            op = gemmi.Op(pos)
            theta = 1 if sign == "+1" else -1
            symbol = line[67:]
            assert ("'" in symbol.split()[0]) == (theta == -1), line
            moment = gemmi.Op(mom.replace("mx", "x").replace("my", "y").replace("mz", "z"))
            r = np.array(op.rot) // gemmi.Op.DEN
            assert (np.array(moment.rot) // gemmi.Op.DEN == theta * round(np.linalg.det(r)) * r).all(), line
            listed.add((op.triplet(), theta))
        assert len(lines) == k + 3 + count
        given = set()
        for r, t, theta in ops:
            o = gemmi.Op("x,y,z")
            o.rot = [[int(v) * gemmi.Op.DEN for v in row] for row in r]
            o.tran = [int(round(v * gemmi.Op.DEN)) % gemmi.Op.DEN for v in t]
            given.add((o.triplet(), theta))
        assert listed <= given, label


def test_magnetic_listing_writes_an_operator_text_of_40_characters_whole(tool, tmp_path):
    """Group 671 on -a-b-c,a,-2a-2b-c;5/4,1/5,3/2 holds an operator whose
    position text fills the record's 40 characters; its listing line holds
    that text whole, after it the moment part and the time reversal whole,
    then the symbol (where column 60 cut the moment part)."""
    from test_legacy_magnetic_setting import exact_change, group_of, read_op_text
    setting = "-a-b-c,a,-2a-2b-c;5/4,1/5,3/2"
    text = "3x-y+4z+11/20,-2x+y-4z+2/5,-2x+y-3z+7/10"
    assert len(text) == 40
    points, group = exact_change(setting, False, *group_of(671))
    assert len(points) == 1
    ops = sorted(((np.array(r).reshape(3, 3), np.array([float(v) for v in t]), theta) for r, t, theta in group),
                 key=lambda o: not ((o[0] == np.eye(3)).all() and not o[1].any() and o[2] == 1))
    rows = ";".join(" ".join(str(int(v)) for v in r.reshape(-1)) + " " + " ".join(repr(float(v)) for v in t) +
                    f" {theta}" for r, t, theta in ops)
    mtype = spglib.get_magnetic_spacegroup_type(671)["type"]
    path = tmp_path / "m671.txt"
    assert tool(TOOL, input_text=f"maglist|{path}|1|{mtype}|{rows}|\n").split() == ["done"]
    lines = [line for line in path.read_text().split("\n") if line.startswith(" => SYMM(")]
    assert len(lines) == len(ops)
    found = [re.fullmatch(r" => SYMM\( *\d+\): (\S+) +(\S+) +([+-]1) +Symbol: .*", line) for line in lines]
    assert all(found), lines
    whole = [m for m in found if m.group(1) == text]
    assert len(whole) == 1, lines
    r, t = read_op_text(text)
    theta = int(whole[0].group(3))
    # the moment part and the time reversal after it, whole (a text that
    # reaches column 60 moves the symbol one blank after it)
    moment, _ = read_op_text(whole[0].group(2).replace("mx", "x").replace("my", "y").replace("mz", "z"))
    rot = np.array([[int(v) for v in row] for row in r])
    assert (np.array(moment, dtype=int) == theta * round(np.linalg.det(rot)) * rot).all(), lines
    assert (tuple(int(v) for row in r for v in row), tuple(Fraction(v) for v in t), theta) in group


def test_space_group_listing_writes_a_long_operator_text_whole(tool, tmp_path):
    """An operator text that reaches column 50 (a change to a
    non-conventional setting writes up to 50 characters) stands whole in the
    full listing, its symbol one blank after it; a short one keeps the
    symbol at column 50."""
    from test_legacy_magnetic_setting import read_op_text
    long_text = "3x-y+4z+11/20,-2x+y-4z+2/5,-2x+y-3z+7/10"
    path = tmp_path / "long.txt"
    request = "|".join(["splist", str(path), "1", "P 1", "P", "1", "0.0 0.0 0.0", "2", f"x,y,z;{long_text}", ""])
    assert tool(TOOL, input_text=request + "\n").split() == ["done"]
    lines = [line for line in path.read_text().split("\n") if line.startswith(" => SYMM(")]
    assert lines[0].startswith(" => SYMM(  1): x,y,z") and lines[0][49:57] == "Symbol: ", lines
    m = re.fullmatch(r" => SYMM\(  2\): (\S+) Symbol: .+", lines[1])
    assert m and m.group(1) == long_text, lines
    assert read_op_text(m.group(1)) is not None
