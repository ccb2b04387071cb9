"""Listings of space groups built by the older constructor (P 1, P -1, P 4/n
with origin choice 1 and F d -3 m from their Hall symbols, C 2/c from its
Hermann-Mauguin symbol), checked
line by line against their layouts and against gemmi and cctbx: the symbols,
classes and counters of the table, the centring vectors, every operator with
its symmetry-element symbol (type and sense as cctbx's rotation info), and
the special positions, whose letters run from the orbit stored last down to
"a" and whose positions are the orbits of cctbx's Wyckoff positions of those
letters. The driver is tests/legacy/crystallographic_symmetry/legacy_listings_tool.cpp.
"""
import re

import gemmi
import numpy as np
from cctbx import crystal, sgtbx

TOOL = "legacy_listings_tool"
HALL_SETTING = "Generated from Hall symbol"
# gemmi's symbol, the description given to the constructor, its mode and the setting text.
GROUPS = [("P 1", None, "HAL", HALL_SETTING), ("P -1", None, "HAL", HALL_SETTING),
          ("P 4/n :1", None, "HAL", HALL_SETTING),
          ("C 1 2/c 1", "C 2/c", "HMS", "IT (Generated from Hermann-Mauguin symbol)"),
          ("F d -3 m :2", None, "HAL", HALL_SETTING)]
FAMILY = {"triclinic": "a", "monoclinic": "m", "orthorhombic": "o", "tetragonal": "t", "trigonal": "h",
          "hexagonal": "h", "cubic": "c"}
# Generic values of x, y and z: no position evaluated with them comes near a
# site of higher symmetry in the cells used below.
GENERIC = {"x": 0.1931, "y": 0.3417, "z": 0.0771}


def squeeze(text):
    return text.replace(" ", "").upper()


def op_key(op):
    return op.wrap().triplet()


def evaluate(text):
    values = []
    for part in text.split(","):
        expr = part
        for letter, v in GENERIC.items():
            expr = expr.replace(letter, f"({v})")
        values.append(eval(expr))
    return np.array(values, dtype=float)


def same_point(a, b):
    d = (a - b) - np.round(a - b)
    return np.allclose(d, 0, atol=1e-6)


def element_kind(symbol):
    """Rotation type, sense and axis direction of a symmetry-element symbol
    ("4+ (0,0,1/4) -1/8,1/8,z", "-1 0,0,0", "c x,1/4,z")."""
    words = symbol.split()
    word = words[0]
    if word == "t":
        return 1, 0, None
    if word[0].isalpha():
        return -2, 0, None
    sense = {"+": 1, "-": -1}.get(word[-1], 0) if len(word) > 1 and word[-1] in "+-" else 0
    kind = int(word.rstrip("+-") if sense else word)
    if abs(kind) <= 2:
        return kind, sense, None
    location = [w for w in words[1:] if not w.startswith("(")][0].rstrip(";")
    direction = []
    for part in location.split(","):
        letters = [c for c in part if c in "xyz"]
        direction.append(0 if not letters else (-1 if part.lstrip().startswith("-" + letters[0]) else 1))
    return kind, sense, np.array(direction)


def check_element(symbol, op):
    """Type as cctbx's rotation info; the sense of a rotation of order 3, 4 or
    6 (proper or not) about the axis the location names, as cctbx's sense
    about its own axis turned to the same side."""
    info = sgtbx.rt_mx(op.triplet()).r().info()
    kind, sense, direction = element_kind(symbol)
    assert kind == info.type(), symbol
    if abs(kind) > 2:
        side = int(np.sign(np.dot(np.array(info.ev()), direction)))
        assert side != 0 and sense == info.sense() * side, (symbol, info.ev(), info.sense())


def test_listings_of_built_groups(tool, tmp_path):
    requests = []
    for n, (symbol, description, how, _) in enumerate(GROUPS):
        description = description or gemmi.SpaceGroup(symbol).hall.strip()
        for mode in ("0", "1"):
            requests.append(f"built|{tmp_path / f'b{n}_{mode}.txt'}|{mode}|{description}|{how}\n")
    assert tool(TOOL, input_text="".join(requests)).split() == ["done"] * len(requests)
    for n, (symbol, _, _, setting) in enumerate(GROUPS):
        sg = gemmi.SpaceGroup(symbol)
        go = sg.operations()
        ops = list(go)
        ncen = len(go.cen_ops)
        inversion = [op for op in ops if np.array_equal(np.array(op.rot) // gemmi.Op.DEN, -np.eye(3, dtype=int))]
        centric = bool(inversion)
        at_origin = any(list(op.tran) in [list(c) for c in go.cen_ops] for op in inversion)
        info = sgtbx.space_group_info(symbol.replace(" :", ":"))
        for mode in ("0", "1"):
            lines = (tmp_path / f"b{n}_{mode}.txt").read_text().split("\n")[:-1]
            label = (symbol, mode)
            assert lines[:5] == ["", "", "        Information on Space Group: ", "        --------------------------- ", ""]
            assert lines[5] == " =>   Number of Space group: " + f"{sg.number:3d}", label
            assert lines[6].startswith(" =>  Hermann-Mauguin Symbol: ")
            hm = lines[6][29:]
            assert squeeze(hm) in (squeeze(sg.hm), squeeze(sg.xhm()), squeeze(sg.short_name())), label
            assert lines[7].startswith(" =>             Hall Symbol: ")
            assert squeeze(lines[7][29:]) == squeeze(sg.hall), label
            k = 8
            if lines[k].startswith(" =>    Table Setting Choice: "):
                assert len(lines[k][29:].strip()) >= 2
                k += 1
            assert lines[k] == " =>            Setting Type: " + setting, label
            system = sg.crystal_system_str()
            assert lines[k + 1] == " =>          Crystal System: " + system.capitalize(), label
            assert lines[k + 2] == " =>              Laue Class: " + sg.laue_str(), label
            assert lines[k + 3] == " =>             Point Group: " + sg.point_group_hm(), label
            assert lines[k + 4] == " =>         Bravais Lattice: " + symbol[0], label
            assert lines[k + 5] == " =>          Lattice Symbol: " + FAMILY[system] + symbol[0], label
            numops = len(ops) // ncen // (2 if centric else 1)
            assert lines[k + 6] == " =>  Reduced Number of S.O.: " + f"{numops:3d}", label
            assert lines[k + 7] == " =>    General multiplicity: " + f"{len(ops):3d}", label
            centre_text = lines[k + 8][len(" =>          Centrosymmetry: "):]
            if not centric:
                assert centre_text == "Acentric", label
            elif at_origin:
                assert centre_text == "Centric (-1 at origin)", label
            else:
                assert centre_text.startswith("Centric (-1 not at origin)  Gen(-1):"), label
                assert gemmi.Op(centre_text.split("Gen(-1):")[1]) == inversion[0]
            assert re.fullmatch(r" =>  Generators \(exc\. -1&L\):  *\d+", lines[k + 9])
            k += 10
            for j, axis in enumerate("xyz"):
                head = " =>         Asymmetric unit: " if j == 0 else " " * 29
                m = re.fullmatch(re.escape(head) + r"( *-?\d\.\d{3}) <= " + axis + r" <= ( *-?\d\.\d{3})", lines[k + j])
                assert m and len(m.group(1)) == len(m.group(2)) == 6 and float(m.group(1)) < float(m.group(2)), lines[k + j]
            k += 3
            if centric and not at_origin:
                assert lines[k].startswith(" =>               Centre at: (")
                text = lines[k][len(" =>               Centre at: "):].strip("()")
                assert np.allclose([float(eval(v)) for v in text.split(",")], np.array(inversion[0].tran) / gemmi.Op.DEN / 2)
                k += 1
            if mode == "0":
                assert lines[k:k + 2] == ["", " => List of S.O. without inversion and lattice centring translations"]
                items = []
                for j in range(numops):
                    line = lines[k + 2 + j // 2].ljust(100)
                    items.append((line[:50] if j % 2 == 0 else line[50:100]).rstrip())
                reduced = []
                for j, item in enumerate(items):
                    m = re.fullmatch(r" => SYMM\( *(\d+)\): (\S+)", item)
                    assert m and int(m.group(1)) == j + 1, item
                    reduced.append(gemmi.Op(m.group(2)))
                assert reduced[0].triplet() == "x,y,z"
                # The reduced set with the inversion and the centring gives the whole group.
                whole = {op_key(c * i * r) for r in reduced for i in ([gemmi.Op("x,y,z")] + inversion[:1])
                         for c in [gemmi.Op("x,y,z").translated(t) for t in go.cen_ops]}
                assert whole == {op_key(op) for op in ops}, label
                assert len(lines) == k + 2 + numops // 2 + 1
                continue
            assert lines[k] == " => Centring vectors:" + f"{ncen - 1:3d}", label
            page = (ncen - 1) // 2 + 1
            vectors = []
            for j in range(ncen - 1):
                line = lines[k + 1 + j // 2]
                item = (line[:50] if j % 2 == 0 else line[50:100]).rstrip()
                m = re.fullmatch(r" => Latt\( *(\d+)\): \((.*)\)", item)
                assert m and int(m.group(1)) == j + 1, item
                vectors.append(tuple(round(float(eval(x)) * gemmi.Op.DEN) for x in m.group(2).split(",")))
            assert sorted(vectors) == sorted(tuple(c) for c in go.cen_ops[1:]), label
            assert all(len(lines[k + 1 + i]) == 100 for i in range(page))
            k += 1 + page
            assert lines[k:k + 3] == ["", " => List of all Symmetry Operators and Symmetry Symbols", ""]
            listed = []
            for j in range(len(ops)):
                line = lines[k + 3 + j]
                assert line.startswith(f" => SYMM({j + 1:3d}): ") and line[49:57] == "Symbol: ", line
                op = gemmi.Op(line[15:49].rstrip())
                listed.append(op_key(op))
                check_element(line[57:], op)
            assert sorted(listed) == sorted(op_key(op) for op in ops), label
            k += 3 + len(ops)
            check_wyckoff(lines[k:], symbol, hm, info, ops, ncen)


def check_wyckoff(lines, symbol, hm, info, ops, ncen):
    table = info.wyckoff_table()
    special = table.size() - 1
    if special == 0:
        assert lines == [], symbol
        return
    assert lines[:3] == ["", " => Special Wyckoff Positions for " + hm,
                         " " + "    Multp     Site        Representative Coordinates (centring translations excluded)"]
    cs = crystal.symmetry(unit_cell=info.any_compatible_unit_cell(volume=64000), space_group_info=info)
    sps = cs.special_position_settings()
    k, letters = 3, []
    while k < len(lines):
        head = lines[k]
        mult, letter = int(head[4:7]), head[14]
        assert head[7:14] == " " * 7 and head[15:29] == " " * 14, head
        letters.append(letter)
        positions = []
        while True:
            line = lines[k].ljust(110)
            for start in (29, 49, 69):
                text = line[start:start + 20].strip()
                if text:
                    positions.append(text)
            k += 1
            if lines[k] == " ":
                break
            assert lines[k][:29].strip() == "", lines[k]
        k += 1
        assert len(positions) == mult // ncen, (symbol, letter, positions)
        points = [evaluate(p) for p in positions]
        # The representative sits on cctbx's Wyckoff position of that letter
        # with its multiplicity; the positions are its orbit, once each.
        position = table.mapping(sps.site_symmetry(tuple(points[0]))).position()
        assert (position.letter(), position.multiplicity()) == (letter, mult), (symbol, letter, positions[0])
        orbit = [np.array(op.apply_to_xyz(list(points[0]))) for op in ops]
        for a, p in enumerate(points):
            assert any(same_point(p, o) for o in orbit), (symbol, letter, positions[a])
            for b in range(a):
                d = p - points[b]
                assert not any(same_point(d, np.array(c) / gemmi.Op.DEN)
                               for c in gemmi.SpaceGroup(symbol).operations().cen_ops), (symbol, letter)
    assert letters == [chr(ord("a") + special - 1 - j) for j in range(special)], (symbol, letters)
