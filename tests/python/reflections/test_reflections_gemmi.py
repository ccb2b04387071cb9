"""Reflection lists, index tests and asymmetric units against gemmi 0.5.7 and cctbx.

The groups are built by the test tool from gemmi's full operator lists
(Set_Group_From_Generators); the tool fills numspg, crystalsys and laue from
gemmi's data, as group identification would. Shell limits are moved off any
lattice-point radius of the cell before use.
"""
import math
import os

import numpy as np
import pytest

import gemmi

TOOL = "reflections_tool"


def sample(items, k=12):
    """The whole set, or a small fixed sample when VTLO_SWEEP_SAMPLE is set."""
    if os.environ.get("VTLO_SWEEP_SAMPLE"):
        step = max(1, len(items) // k)
        return items[::step][:k]
    return items


def all_settings():
    return list(gemmi.spacegroup_table())


def reference_settings():
    out = {}
    for sg in gemmi.spacegroup_table():
        if sg.number not in out and sg.basisop.triplet() == "x,y,z":
            out[sg.number] = sg
    assert len(out) == 230
    return [out[n] for n in sorted(out)]


def cell_for(sg):
    """A cell of the group's lattice system (general values)."""
    system = sg.crystal_system_str()
    if system == "triclinic":
        return (7.13, 8.37, 9.71, 81.3, 95.7, 103.1)
    if system == "monoclinic":
        parts = sg.hm.split()[1:4]
        axis = "abc"[[i for i, p in enumerate(parts) if p != "1"][0]] if len(parts) == 3 else "b"
        if axis == "a":
            return (7.13, 8.37, 9.71, 103.1, 90, 90)
        if axis == "c":
            return (7.13, 8.37, 9.71, 90, 90, 103.1)
        return (7.13, 8.37, 9.71, 90, 103.1, 90)
    if system == "orthorhombic":
        return (7.13, 8.37, 9.71, 90, 90, 90)
    if system == "tetragonal":
        return (7.13, 7.13, 9.71, 90, 90, 90)
    if system == "cubic":
        return (8.37, 8.37, 8.37, 90, 90, 90)
    if sg.ext == "R":
        return (6.91, 6.91, 6.91, 77.3, 77.3, 77.3)
    return (7.13, 7.13, 9.71, 90, 90, 120)


def group_line(sg):
    ops = ";".join(op.triplet() for op in sg.operations())
    return f"G {ops}|{sg.number}|{sg.crystal_system_str()}|{sg.laue_str()}"


def cell_line(c):
    return "C " + " ".join(str(x) for x in c)


def off_radius(cell, s):
    """s moved (outwards) until no lattice point of the cell lies within 2e-5 of it."""
    n = int(2 * max(cell.a, cell.b, cell.c) * s) + 2
    r = np.arange(-n, n + 1)
    h, k, l = np.meshgrid(r, r, r, indexing="ij")
    hkl = np.stack([h.ravel(), k.ravel(), l.ravel()], axis=1).astype(float)
    fr = np.array(cell.fractionalization_matrix.tolist())
    q = hkl @ fr  # rows are reciprocal vectors (h times the fractionalisation matrix)
    svals = 0.5 * np.sqrt((q * q).sum(axis=1))
    while np.any(np.abs(svals - s) < 2e-5):
        s += 3e-5
    return s


def run(tool, lines):
    out = tool(TOOL, input_text="\n".join(lines) + "\n")
    blocks, cur = [], []
    for line in out.splitlines():
        if line == "END":
            blocks.append(cur)
            cur = []
        else:
            cur.append(line)
    return blocks


def parse_list(block):
    rows = [ln.split() for ln in block]
    hkl = np.array([[int(x) for x in r[:3]] for r in rows], dtype=int).reshape(-1, 3)
    mult = np.array([int(r[3]) for r in rows], dtype=int)
    s = np.array([float(r[4]) for r in rows])
    imag = np.array([int(r[5]) for r in rows], dtype=int)
    return hkl, mult, s, imag


def rotations(sg):
    return [np.array(op.rot) // 24 for op in sg.operations().sym_ops]


def orbit_sizes(hkl, rots, friedel=True):
    """Size of the orbit of each row under h.R (and -h.R with friedel)."""
    if len(hkl) == 0:
        return np.zeros(0, dtype=int)
    imgs = [hkl @ r for r in rots]
    if friedel:
        imgs += [-x for x in imgs]
    a = np.stack(imgs, axis=1)  # n x m x 3
    key = (a[:, :, 0] + 512) * 1024 * 1024 + (a[:, :, 1] + 512) * 1024 + (a[:, :, 2] + 512)
    key.sort(axis=1)
    return 1 + (np.diff(key, axis=1) != 0).sum(axis=1)


def loop_order_key(hkl):
    return [tuple(r) for r in hkl]


def check_main_road(tool, groups):
    lines, meta = [], []
    for sg in groups:
        c = cell_for(sg)
        cell = gemmi.UnitCell(*c)
        assert cell.is_compatible_with_spacegroup(sg), sg.xhm()
        smax = off_radius(cell, 0.4)
        smin = off_radius(cell, 0.15)
        lines += [group_line(sg), cell_line(c), f"L 0 {smax}", f"L {smin} {smax}"]
        meta.append((sg, cell, smin, smax))
    blocks = run(tool, lines)
    for gi, (sg, cell, smin, smax) in enumerate(meta):
        head = blocks[4 * gi]
        assert head[0].split()[0] == "0", (sg.xhm(), head)
        rots = rotations(sg)
        for lo, block in ((0.0, blocks[4 * gi + 2]), (smin, blocks[4 * gi + 3])):
            hkl, mult, s, imag = parse_list(block)
            dmax = 0.0 if lo == 0.0 else 1.0 / (2 * lo)
            ref = gemmi.make_miller_array(cell, sg, 1.0 / (2 * smax), dmax, unique=False)
            assert set(map(tuple, hkl)) == set(map(tuple, ref)), sg.xhm()
            assert len(hkl) == len(ref), sg.xhm()
            # loop order: h outermost, l innermost
            assert loop_order_key(hkl) == sorted(loop_order_key(hkl)), sg.xhm()
            d = np.array([cell.calculate_d(list(map(int, v))) for v in hkl])
            np.testing.assert_allclose(s, 1.0 / (2 * d), rtol=3e-7 * 4, err_msg=sg.xhm())
            np.testing.assert_array_equal(mult, orbit_sizes(hkl, rots), err_msg=sg.xhm())
            assert np.all(imag == 0)


@pytest.mark.sweep
def test_main_road_every_setting(tool):
    check_main_road(tool, sample(all_settings()))


def test_main_road_table(tool):
    names = ["P 1", "P 1 21/c 1", "C 1 2/c 1", "P 21 21 21", "F d d d:1", "I 41/a m d:2", "R 3 c:H",
             "R -3 m:R", "P 63/m m c", "P -3 1 m", "F d -3 m:1", "I a -3 d", "P 4 3 2", "P 1 1 21"]
    check_main_road(tool, [gemmi.find_spacegroup_by_name(n) for n in names])


def check_absences(tool, groups, n=6):
    lines = []
    for sg in groups:
        lines += [group_line(sg), f"A {n}"]
    blocks = run(tool, lines)
    r = range(-n, n + 1)
    for gi, sg in enumerate(groups):
        got = blocks[2 * gi + 1][0]
        ops = sg.operations()
        want = "".join("1" if ops.is_systematically_absent([h, k, l]) else "0" for h in r for k in r for l in r)
        assert got == want, sg.xhm()


@pytest.mark.sweep
def test_absences_every_setting(tool):
    check_absences(tool, sample(all_settings()))


# Every centring letter, alone and in groups with screws and glides, tried on
# negative and mixed-sign indices as on positive ones (an "odd" read as
# m % 2 == 1 would miss every negative odd sum).
CENTRING_HALLS = ["P 1", "A 1", "B 1", "C 1", "I 1", "R 1", "F 1",
                  "-C 2yc", "A 2 -2c", "-B 2ab 2b", "-I 4bd 2", "-F 4vw 2vw 3", "R 3 -2\"c", "-P 2ac 2n",
                  "I 2b 2c 3"]


def test_centring_and_absence_codes_with_negative_indices(tool):
    n = 5
    lines = []
    for hall in CENTRING_HALLS:
        lines += ["G " + ";".join(op.triplet() for op in gemmi.symops_from_hall(hall)), f"B {n}"]
    blocks = run(tool, lines)
    r = range(-n, n + 1)
    box = [(h, k, l) for h in r for k in r for l in r]
    assert any(h < 0 and (h + k + l) % 2 for h, k, l in box)
    for gi, hall in enumerate(CENTRING_HALLS):
        ops = gemmi.symops_from_hall(hall)
        cen, first, second = blocks[2 * gi + 1][0].split()
        # the centring pre-test is the absence under the group's first centring
        # translation: one of gemmi's (the only one but for F; R's two are
        # inverses), none for P
        by_one = []
        for t in ops.cen_ops[1:]:
            one = gemmi.GroupOps([gemmi.Op("x,y,z")])
            one.cen_ops = [[0, 0, 0], t]
            by_one.append("".join("1" if one.is_systematically_absent(list(v)) else "0" for v in box))
        assert cen in (by_one or ["0" * len(box)]), hall
        if hall[0] in "ABCIR" or hall[:2] in ("-A", "-B", "-C", "-I", "-R"):
            assert len(set(by_one)) == 1, hall
        assert first == cen, hall  # code 1: rejected by the centring pre-test
        # code 2: absent in the group, by its centring or its other operators
        assert second == "".join("1" if ops.is_systematically_absent(list(v)) else "0" for v in box), hall


def test_absences_table(tool):
    names = ["P 1 21 1", "C 1 2/c 1", "F d d d:2", "I 41/a m d:1", "R -3 c:H", "R 3 2:R", "P 61 2 2", "F d -3 c:2",
             "I 21 3", "P 42/n b c:1"]
    check_absences(tool, [gemmi.find_spacegroup_by_name(nm) for nm in names])


def check_asu(tool, groups, n=6):
    lines = []
    for sg in groups:
        lines += [group_line(sg), f"H {n}", f"E {n}"]
    blocks = run(tool, lines)
    r = range(-n, n + 1)
    box = np.array([(h, k, l) for h in r for k in r for l in r], dtype=int)
    for gi, sg in enumerate(groups):
        res = np.array([[int(x) for x in ln.split()] for ln in blocks[3 * gi + 1]], dtype=int)
        equiv = np.array([[int(x) for x in ln.split()] for ln in blocks[3 * gi + 2]], dtype=int)
        rots = rotations(sg)
        results = {tuple(v): tuple(a) for v, a in zip(box, res)}
        seen = set()
        for v in box:
            tv = tuple(v)
            if tv == (0, 0, 0) or tv in seen:
                continue
            orbit = {tuple(v @ R) for R in rots} | {tuple(-(v @ R)) for R in rots}
            inbox = [o for o in orbit if max(map(abs, o)) <= n]
            seen.update(inbox)
            if len(inbox) != len(orbit):
                continue
            reps = {results[o] for o in orbit} - {(0, 0, 0)}
            assert len(reps) == 1, (sg.xhm(), tv, reps)
            assert reps.pop() in orbit, (sg.xhm(), tv)
        # Get_Asu_Equivalent returns a member that Asu_Hkl accepts (all of the reference settings)
        for v, e in zip(box, equiv):
            if tuple(v) == (0, 0, 0):
                continue
            assert tuple(e) == results.get(tuple(e), None) or max(map(abs, e)) > n, (sg.xhm(), tuple(v), tuple(e))


@pytest.mark.sweep
def test_asu_reference_settings(tool):
    groups = sample(reference_settings()) + [gemmi.find_spacegroup_by_name("P -3 1 m")]
    check_asu(tool, groups)


def test_asu_table(tool):
    names = ["P -1", "P 1 2/m 1", "P m m m", "P 4/m", "P 4/m m m", "P -3", "P -3 m 1", "P -3 1 m", "P 6/m",
             "P 6/m m m", "P m -3", "P m -3 m", "P 3 1 2", "P 3 2 1", "P -6 2 m", "P 6 2 2"]
    check_asu(tool, [gemmi.find_spacegroup_by_name(n) for n in names])
