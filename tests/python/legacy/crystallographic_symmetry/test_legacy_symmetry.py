"""The older symmetry module against gemmi 0.5.7, cctbx and numpy (live,
under /usr/bin/python3).

- operator texts: every operator of every entry of gemmi.spacegroup_table()
  read from gemmi's triplet, written back as an integer operator text and as
  a real one, both read back by gemmi.Op;
- element names of generator texts and rotation types of the 36 tabulated
  rotations and their negatives against cctbx's rotation types;
- products of seeded random operators against a numpy model;
- per setting: the hexagonal-axes test, the Laue class, point group and
  crystal system of its reduced list, the lattice type of its full list and
  the group built from three generator lists (gemmi's full list, gemmi's
  generators_from_hall and a seeded greedy list without the inversion or any
  pair g, -1.g), expanded as the space-group constructor expands a reduced
  list and compared with gemmi's operations modulo 1.
The driver is tests/legacy/crystallographic_symmetry/legacy_symmetry_tool.cpp. With VTLO_SWEEP_SAMPLE
set, the sweeps take every 25th setting.
"""
import os
import random
from fractions import Fraction

import gemmi
import numpy as np
import pytest
from cctbx import sgtbx

TOOL = "legacy_symmetry_tool"
DEN = 24
MINUS_ID = (-1, 0, 0, 0, -1, 0, 0, 0, -1)
IDENTITY = (1, 0, 0, 0, 1, 0, 0, 0, 1)

# Settings of one crystal class written with their directions in another order.
SAME_CLASS = {"-4m2": "-42m", "312": "32", "321": "32", "2mm": "mm2", "m2m": "mm2", "31m": "3m",
              "3m1": "3m", "-31m": "-3m", "-3m1": "-3m", "-6m2": "-62m"}
SYSTEMS = {"triclinic": 1, "monoclinic": 2, "orthorhombic": 3, "tetragonal": 4, "trigonal": 5,
           "hexagonal": 6, "cubic": 7}
FAMILY = {1: "a", 2: "m", 3: "o", 4: "t", 5: "h", 6: "h", 7: "c"}

# The 36 rotations of the module's table, 1-24 of m-3m and 25-36 of 6/mmm.
ROT_TABLE = ["x,y,z", "-x,-y,z", "-x,y,-z", "x,-y,-z", "z,x,y", "z,-x,-y", "-z,-x,y", "-z,x,-y", "y,z,x",
             "-y,z,-x", "y,-z,-x", "-y,-z,x", "y,x,-z", "-y,-x,-z", "y,-x,z", "-y,x,z", "x,z,-y", "-x,z,y",
             "-x,-z,-y", "x,-z,y", "z,y,-x", "z,-y,x", "-z,y,x", "-z,-y,-x", "x,y,z", "-y,x-y,z", "-x+y,-x,z",
             "-x,-y,z", "y,-x+y,z", "x-y,x,z", "y,x,-z", "x-y,-y,-z", "-x,-x+y,-z", "-y,-x,-z", "-x+y,y,-z",
             "x,x-y,-z"]
ELEMENT = {1: "1", 2: "2 or 21", 3: "3 or 31/32", 4: "4 or 41,42...", 6: "6 or 61,62,...", -1: "-1",
           -2: "m or g", -3: "-3", -4: "-4", -6: "-6"}


def sample(items):
    return items[::25] if os.environ.get("VTLO_SWEEP_SAMPLE") else items


SETTINGS = sample(list(gemmi.spacegroup_table()))


def run(tool, requests):
    out = tool(TOOL, input_text="".join(r + "\n" for r in requests)).splitlines()
    assert len(out) == len(requests)
    return out


def key(rot, tran):
    """An operator modulo 1: rotation (9 integers) and translation in 24ths."""
    return (tuple(rot), tuple(int(t) % DEN for t in tran))


def gemmi_key(op):
    return key([v // DEN for row in op.rot for v in row], op.tran)


def parse_ops(field):
    """Operators "r11 .. r33 t1 t2 t3" separated by ";" as (rotation, translation in 24ths)."""
    ops = []
    for item in field.split(";") if field else []:
        v = item.split()
        rot = tuple(int(x) for x in v[:9])
        tr = [float(x) for x in v[9:]]
        t24 = [round(x * DEN) for x in tr]
        assert all(abs(x * DEN - r) < 1e-3 for x, r in zip(tr, t24)), item
        ops.append((rot, tuple(t24)))
    return ops


def vec24(text):
    v = [float(x) for x in text.split()]
    r = [round(x * DEN) for x in v]
    assert all(abs(x * DEN - y) < 1e-3 for x, y in zip(v, r)), text
    return r


def triplet(rot, t24):
    """gemmi's triplet of a rotation and a translation in 24ths."""
    return gemmi.seitz_to_op([[rot[0], rot[1], rot[2], t24[0] / DEN], [rot[3], rot[4], rot[5], t24[1] / DEN],
                              [rot[6], rot[7], rot[8], t24[2] / DEN], [0, 0, 0, 1]]).triplet()


def neg(rot):
    return tuple(-v for v in rot)


def det(rot):
    return round(np.linalg.det(np.array(rot, dtype=float).reshape(3, 3)))


def mul(a, b):
    """(R_a, t_a)(R_b, t_b) in 24ths, modulo 1."""
    ra = np.array(a[0]).reshape(3, 3)
    rb = np.array(b[0]).reshape(3, 3)
    t = ra @ np.array(b[1]) + np.array(a[1])
    return (tuple(int(v) for v in (ra @ rb).ravel()), tuple(int(v) % DEN for v in t))


def closure(gens):
    group = {(IDENTITY, (0, 0, 0))}
    frontier = list(group)
    while frontier:
        new = []
        for g in frontier:
            for h in gens:
                p = mul(g, h)
                if p not in group:
                    group.add(p)
                    new.append(p)
        frontier = new
    return group


def gemmi_closure(gens):
    """The group that gemmi's products of the generators close, modulo 1."""
    group = {gemmi_key(gemmi.Op("x,y,z")): gemmi.Op("x,y,z")}
    frontier = list(group.values())
    while frontier:
        new = []
        for g in frontier:
            for h in gens:
                p = g.combine(h).wrap()
                k = gemmi_key(p)
                if k not in group:
                    group[k] = p
                    new.append(p)
        frontier = new
    return set(group)


def expand(reduced, centro, centre24, centring):
    """The full set from a reduced list as the space-group constructor expands it."""
    ops = list(reduced)
    if centro in (0, 2):
        shift = [2 * c for c in centre24] if centro == 0 else [0, 0, 0]
        ops += [(neg(r), tuple((s - t) % DEN for s, t in zip(shift, tr))) for r, tr in reduced]
    full = list(ops)
    for c in centring[1:]:
        full += [(r, tuple((t + v) % DEN for t, v in zip(tr, c))) for r, tr in ops]
    return full


# ---------------------------------------------------------------------------
# Operator texts


def test_operator_texts_read_and_written_against_gemmi(tool):
    ops = []
    for sg in SETTINGS:
        ops.append([(op.triplet(), gemmi_key(op)) for op in sg.operations()])
    flat = [o for group in ops for o in group]
    read = run(tool, [f"xsym|{t}" for t, _ in flat])
    keys = []
    for (text, (rot, t24)), line in zip(flat, read):
        err, msg, r, t = line.split("|")
        assert err == "0", (text, msg)
        assert tuple(int(v) for v in r.split()) == rot, text
        tv = [float(v) for v in t.split()]
        assert [round(v * DEN) % DEN for v in tv] == list(t24), text
        assert all(abs(v * DEN - round(v * DEN)) < 1e-4 for v in tv), text
        keys.append((rot, tv))
    requests = []
    for rot, tv in keys:
        requests.append("opstr|" + " ".join(map(str, rot)) + "|" + " ".join(f"{v:.9g}" for v in tv))
        requests.append("realop|" + " ".join(map(str, rot)) + "|" + " ".join(f"{v:.9g}" for v in tv))
    written = run(tool, requests)
    pos = 0
    for group in ops:
        real_texts = set()
        for text, k in group:
            int_text, real_text = written[pos], written[pos + 1]
            pos += 2
            assert gemmi_key(gemmi.Op(int_text)) == k, (text, int_text)
            assert gemmi_key(gemmi.Op(real_text)) == k, (text, real_text)
            assert " " not in int_text and " " not in real_text
            real_texts.add(real_text)
        assert len(real_texts) == len(group)


def test_element_names_and_rotation_types_against_cctbx(tool):
    texts = ROT_TABLE + [triplet(neg(gemmi_key(gemmi.Op(t))[0]), (0, 0, 0)) for t in ROT_TABLE]
    assert len(texts) == 72
    out = run(tool, [f"element|{t}" for t in texts] + ["laue|0|1|" + t for t in texts])
    for text, line in zip(texts, out[:72]):
        ok, err, msg, element = line.split("|")
        ctype = sgtbx.rt_mx(text).r().info().type()
        assert (ok, err) == ("1", "0"), (text, msg)
        assert element == ELEMENT[ctype] + "  [undet. loc.]", text
    # Each rotation alone classified by Legacy_Rotation_Type through the
    # crystal-system count: a list of the identity and one rotation.
    pairs = [f"laue|0|1|x,y,z;{t}" for t in texts]
    for text, line in zip(texts, run(tool, pairs)):
        err, msg, laue, pg, system, family = line.split("|")
        ctype = sgtbx.rt_mx(text).r().info().type()
        if ctype in (1, -1):
            assert system == "1", text
        elif ctype in (2, -2):
            assert (system, family) == ("2", "m"), text
        else:
            # one rotation of order 3, 4 or 6 alone is counted once: triclinic by the count rules
            assert system == "1", text


def test_rotation_types_against_cctbx(tool):
    texts = ROT_TABLE + [triplet(neg(gemmi_key(gemmi.Op(t))[0]), (0, 0, 0)) for t in ROT_TABLE]
    out = run(tool, ["rtype|" + ";".join(texts)])
    types = [int(v) for v in out[0].split()]
    assert types == [sgtbx.rt_mx(t).r().info().type() for t in texts]


# ---------------------------------------------------------------------------
# Operator algebra


def test_products_against_numpy(tool):
    rng = np.random.default_rng(20261219)
    rots = [gemmi_key(gemmi.Op(t))[0] for t in ROT_TABLE]
    cases = []
    for _ in range(400):
        a = (rots[rng.integers(36)], rng.uniform(-2, 2, 3).astype(np.float32))
        b = (rots[rng.integers(36)], rng.uniform(-2, 2, 3).astype(np.float32))
        mode = int(rng.integers(4))
        cases.append((a, b, mode))
    req = []
    for a, b, mode in cases:
        fa = " ".join(map(str, a[0])) + " " + " ".join(f"{v:.9g}" for v in a[1])
        fb = " ".join(map(str, b[0])) + " " + " ".join(f"{v:.9g}" for v in b[1])
        req.append(f"prod|{mode}|{fa}|{fb}")
    for (a, b, mode), line in zip(cases, run(tool, req)):
        v = line.split()
        ra = np.array(a[0]).reshape(3, 3)
        rb = np.array(b[0]).reshape(3, 3)
        assert tuple(int(x) for x in v[:9]) == tuple((ra @ rb).ravel())
        t = (ra.astype(np.float32) @ b[1] + a[1]).astype(np.float32)
        if mode in (1, 2):
            t = (t + np.float32(10)) - np.floor(t + np.float32(10))
        np.testing.assert_allclose(np.array(v[9:], dtype=np.float32), t, atol=2e-6)


# ---------------------------------------------------------------------------
# Settings: hexagonal axes, classes, lattice type, groups from generators


def test_hexagonal_axes_exactly_for_hexagonal_settings(tool):
    req = ["hexaxes|" + ";".join(op.triplet() for op in sg.operations()) for sg in SETTINGS]
    for sg, line in zip(SETTINGS, run(tool, req)):
        expected = sg.crystal_system_str() in ("trigonal", "hexagonal") and not sg.xhm().endswith(":R")
        assert line == ("1" if expected else "0"), sg.xhm()


def reduced_list(sg):
    """One operator per coset of centring and inversion; the proper one where centric."""
    ops = list(sg.operations().sym_ops)
    if sg.is_centrosymmetric():
        ops = [op for op in ops if op.det_rot() > 0]
    return ops


def test_classes_of_reduced_lists_against_gemmi(tool):
    req = []
    for sg in SETTINGS:
        ops = reduced_list(sg)
        hexa = int(sg.crystal_system_str() in ("trigonal", "hexagonal") and not sg.xhm().endswith(":R"))
        centred = 2 if sg.is_centrosymmetric() else 1
        req.append(f"laue|{hexa}|{centred}|" + ";".join(op.triplet() for op in ops))
    for sg, line in zip(SETTINGS, run(tool, req)):
        err, msg, laue, pg, system, family = line.split("|")
        assert err == "0", (sg.xhm(), msg)
        number = SYSTEMS[sg.crystal_system_str()]
        assert (int(system), family) == (number, FAMILY[number]), sg.xhm()
        assert SAME_CLASS.get(laue, laue) == SAME_CLASS.get(sg.laue_str(), sg.laue_str()), sg.xhm()
        assert SAME_CLASS.get(pg, pg) == SAME_CLASS.get(sg.point_group_hm(), sg.point_group_hm()), sg.xhm()


def test_lattice_type_of_full_lists_against_gemmi(tool):
    req = ["lattice|-|" + ";".join(op.triplet() for op in sg.operations()) for sg in SETTINGS]
    for sg, line in zip(SETTINGS, run(tool, req)):
        err, msg, system, centro, index, bravais, centre, letter, num_lat, vectors = line.split("|")
        assert err == "0", (sg.xhm(), msg)
        assert letter == sg.centring_type(), sg.xhm()
        assert "PABCIRFZ".index(letter) + 1 == int(index)
        cen = [tuple(vec24(v)) for v in vectors.split(";")]
        assert int(num_lat) == len(sg.operations().cen_ops)
        assert set(cen) == {tuple(c) for c in sg.operations().cen_ops}, sg.xhm()
        assert (centro == "1") == (not sg.is_centrosymmetric()), sg.xhm()
        if centro != "1":
            # the centre is an inversion centre of the group
            c24 = vec24(centre)
            inv = (MINUS_ID, tuple((2 * c) % DEN for c in c24))
            assert inv in {gemmi_key(op) for op in sg.operations()}, sg.xhm()
            assert (centro == "2") == (inv[1] == (0, 0, 0))


def greedy_generators(sg, rng):
    """The centring translations, then random picks from the group, each not
    yet generated, never an inversion nor an operator whose product with the
    inversion is already picked. Groups that such a list cannot generate (P -1, P 2/m and the like)
    give up the second rule, then the first."""
    target = {gemmi_key(op) for op in sg.operations()}
    centring = [(IDENTITY, tuple(c)) for c in sg.operations().cen_ops[1:]]
    for allow_pairs, allow_inversion in ((False, False), (True, False), (True, True)):
        candidates = sorted(k for k in target if (allow_inversion or k[0] != MINUS_ID) and k[0] != IDENTITY)
        rng.shuffle(candidates)
        picks = list(centring)
        generated = closure(picks)
        if generated == target:
            return picks, target
        for k in candidates:
            if k in generated:
                continue
            if not allow_pairs and any(p[0] == neg(k[0]) for p in picks):
                continue
            picks.append(k)
            generated = closure(picks)
            if generated == target:
                return picks, target
    raise AssertionError(sg.xhm())


def part_num_gen(rotations):
    """Generators left after the pair reduction and the removal of pure
    translations and inversions: rotations other than +-1 that are not +- an
    earlier one left."""
    left = []
    for r in rotations:
        if r in (IDENTITY, MINUS_ID) or any(s in (r, neg(r)) for s in left):
            continue
        left.append(r)
    return len(left)


def check_group(sg, line, expected_num_gen, overflow=False):
    f = line.split("|")
    err, msg, system, centro, index, n, bravais, centre, num_gen, symbol, num_lat, vectors, ops = f
    if overflow:
        # m-3m without the inversion: the closing needs all 48 cosets, more
        # than the 24 entries of the generator table.
        assert (err, msg) == ("1", " Dimension of Table exceeded (II):    25"), sg.xhm()
        return
    assert err == "0", (sg.xhm(), msg)
    target = {gemmi_key(op) for op in sg.operations()}
    reduced = parse_ops(ops)
    cen = [tuple(vec24(v)) for v in vectors.split(";")]
    full = expand(reduced, int(centro), vec24(centre), cen)
    assert len(full) == len(target), sg.xhm()
    assert {key(r, t) for r, t in full} == target, sg.xhm()
    assert reduced[0] == (IDENTITY, (0, 0, 0))
    assert (MINUS_ID, (0, 0, 0)) not in set(reduced)
    assert (int(centro) == 2) == ((MINUS_ID, (0, 0, 0)) in target), sg.xhm()
    assert (int(centro) == 1) == (not sg.is_centrosymmetric()), sg.xhm()
    assert symbol == sg.centring_type() == bravais[1], sg.xhm()
    number = SYSTEMS[sg.crystal_system_str()]
    assert int(system) == number and bravais[0] == FAMILY[number], sg.xhm()
    assert int(num_gen) == expected_num_gen, sg.xhm()


def test_groups_from_generator_lists_against_gemmi(tool):
    rng = random.Random(56)
    req, cases = [], []
    for sg in SETTINGS:
        full = [op.triplet() for op in sg.operations()]
        req.append("group|" + ";".join(full))
        cases.append((sg, part_num_gen([gemmi_key(op)[0] for op in sg.operations()])))
        gens = gemmi.generators_from_hall(sg.hall)
        texts = [op.triplet() for op in gens.sym_ops]
        texts += [gemmi.Op("x,y,z").translated(c).triplet() for c in gens.cen_ops[1:]]
        req.append("group|" + ";".join(texts))
        cases.append((sg, part_num_gen([gemmi_key(op)[0] for op in gens.sym_ops])))
        picks, target = greedy_generators(sg, rng)
        assert gemmi_closure([gemmi.Op(triplet(r, t)) for r, t in picks]) == target, sg.xhm()
        req.append("group|" + ";".join(triplet(r, t) for r, t in picks))
        cosets = len(target) // len(sg.operations().cen_ops)
        overflow = cosets > 24 and all(r != MINUS_ID for r, _ in picks)
        cases.append((sg, part_num_gen([r for r, _ in picks]), overflow))
    for (sg, num_gen, *overflow), line in zip(cases, run(tool, req)):
        check_group(sg, line, num_gen, *overflow)
