"""Magnetic groups completed from the full operator list of a magnetic CIF,
checked against spglib 2.0.2's magnetic groups: each group's operations
(with their time reversals), shuffled with fixed seeds, go in; the group
type, lattice and anti-lattice translations, centre, reduced set and the
rebuilt list come out and are compared with what spglib's set implies."""
import os
import random

import numpy as np
import pytest
import spglib

import magnetic_reference as M2
from conftest import run_tool

DEN = M2.DEN
ID = M2.ID
MINUS_ID = M2.MINUS_ID


def t24(tr):
    return tuple(int(round(x * DEN)) % DEN for x in tr)


def spglib_ops(uni):
    """(R nine integers by rows, t reals, T) for each operation of spglib's group."""
    d = spglib.get_magnetic_symmetry_from_database(uni)
    return [(tuple(int(v) for v in r.flatten()), tuple(float(x) for x in t), -1 if rev else 1)
            for r, t, rev in zip(d["rotations"], d["translations"], d["time_reversals"])]


def moment_matrix(rot, s):
    r = np.array(rot).reshape(3, 3)
    return tuple(int(v) for v in (s * round(np.linalg.det(r)) * r).flatten())


def group_text(ops):
    lines = [f"G {len(ops)}"]
    for rot, tr, s in ops:
        lines.append("\t".join([" ".join(map(str, rot)), " ".join(f"{x:.9f}" for x in tr), str(s),
                                " ".join(map(str, moment_matrix(rot, s)))]))
    return lines


def complete(groups):
    """Completes each list of operations; one result dict per list."""
    text = []
    for ops in groups:
        text += group_text(ops)
    out, cur = [], None
    for line in run_tool("legacy_mag_group_complete_tool", input_text="\n".join(text) + "\n").splitlines():
        f = line.split("\t")
        if f[0] == "E":
            cur = {"error": f[1] == "1", "message": f[2], "lat": [], "alat": [], "ops": []}
        elif f[0] == "H":
            cur.update(type=int(f[1]), num_lat=int(f[2]), num_alat=int(f[3]), centred=int(f[4]),
                       centre_text=f[5], centre=tuple(float(x) for x in f[6].split()), num_ops=int(f[7]),
                       multiplicity=int(f[8]))
        elif f[0] == "L":
            cur["lat"].append(tuple(float(x) for x in f[1].split()))
        elif f[0] == "A":
            cur["alat"].append(tuple(float(x) for x in f[1].split()))
        elif f[0] == "O":
            cur["ops"].append({"rot": tuple(int(x) for x in f[1].split()),
                               "tr": tuple(float(x) for x in f[2].split()), "phas": float(f[3]),
                               "mrot": tuple(int(x) for x in f[4].split()), "xyz": f[5], "mxyz": f[6]})
        elif f[0] == "END":
            out.append(cur)
    assert len(out) == len(groups)
    return out


def text_op(xyz, mxyz):
    """The operator texts read back: ((R, t24), moment matrix)."""
    rot, tr, _ = M2.triplet(xyz + ",1")
    mrot, _, _ = M2.triplet(mxyz.replace("mx", "x").replace("my", "y").replace("mz", "z") + ",1")
    return (rot, tr), mrot


def check_group(uni, ops, g):
    key = (uni, g["message"])
    assert not g["error"], key
    given = frozenset((r, t24(t), s) for r, t, s in ops)
    n = len(ops)
    pure = {t24(t) for r, t, s in ops if r == ID and s == 1} - {(0, 0, 0)}
    anti = {t24(t) for r, t, s in ops if r == ID and s == -1}
    plain_inv = [t24(t) for r, t, s in ops if r == MINUS_ID and s == 1]
    stype = spglib.get_magnetic_spacegroup_type(uni)["type"]
    centred = 2 if (0, 0, 0) in plain_inv else (0 if plain_inv else 1)
    factor = 2 if centred == 2 else 1
    assert g["type"] == stype, key
    assert (g["num_lat"], g["num_alat"], g["centred"]) == (1 + len(pure), len(anti), centred), key
    assert g["centre_text"] == {2: "Centric (-1 at origin)", 0: "Centric (-1 not at origin)",
                                1: "Acentric"}[centred], key
    assert g["num_ops"] * (g["num_lat"] + g["num_alat"]) * factor == n and g["multiplicity"] == n, key
    assert g["lat"][0] == (0.0, 0.0, 0.0) and {t24(v) for v in g["lat"][1:]} == pure, key
    assert len(g["lat"]) == g["num_lat"] and len(g["alat"]) == g["num_alat"], key
    assert {t24(v) for v in g["alat"]} == anti, key
    if centred == 0:
        assert t24([2 * x for x in g["centre"]]) in plain_inv, key
    rebuilt = [(o["rot"], t24(o["tr"]), int(o["phas"])) for o in g["ops"]]
    assert len(rebuilt) == n and frozenset(rebuilt) == given, key
    first = g["ops"][0]
    assert (first["rot"], first["tr"], first["phas"], first["xyz"], first["mxyz"]) == \
        (ID, (0.0, 0.0, 0.0), 1.0, "x,y,z", "mx,my,mz"), key
    m = g["num_ops"]
    for k, o in enumerate(g["ops"]):
        assert o["phas"] in (1.0, -1.0) and o["mrot"] == moment_matrix(o["rot"], int(o["phas"])), (key, k)
        assert text_op(o["xyz"], o["mxyz"]) == ((o["rot"], t24(o["tr"])), o["mrot"]), (key, k, o)
        if k >= m:
            assert all(0.0 <= x < 1.0 for x in o["tr"]), (key, k, o)
    if centred == 2:
        # positions m+1..2m: the inversion times the reduced set
        for a, b in zip(g["ops"][:m], g["ops"][m:2 * m]):
            assert b["rot"] == tuple(-v for v in a["rot"]) and b["mrot"] == a["mrot"], key
            assert t24(b["tr"]) == t24([-x for x in a["tr"]]), key


def shuffled(uni, seed):
    ops = spglib_ops(uni)
    random.Random(seed).shuffle(ops)
    return ops


def run_and_check(unis, seeds):
    cases = [(u, s) for u in unis for s in seeds]
    inputs = [shuffled(u, 1000 * s + u) for u, s in cases]
    for (u, _), ops, g in zip(cases, inputs, complete(inputs)):
        check_group(u, ops, g)


def sample_of_every_type():
    """For each type its first groups, a spread over the table and its first
    groups with centring, anti-centring and an inversion off the origin."""
    by_type = {t: [] for t in (1, 2, 3, 4)}
    for u in range(1, 1652):
        by_type[spglib.get_magnetic_spacegroup_type(u)["type"]].append(u)
    picked = set()
    for t, unis in by_type.items():
        picked |= set(unis[:3]) | set(unis[::60])
        feats = {}
        for u in unis:
            ops = spglib_ops(u)
            f = (any(r == ID and s == 1 and t24(tr) != (0, 0, 0) for r, tr, s in ops),
                 any(r == MINUS_ID and s == 1 for r, tr, s in ops),
                 any(r == MINUS_ID and s == 1 and t24(tr) == (0, 0, 0) for r, tr, s in ops))
            if f not in feats:
                feats[f] = u
        picked |= set(feats.values())
    return sorted(picked)


def test_sample_of_every_type_equals_spglib():
    run_and_check(sample_of_every_type(), seeds=(1, 2))


@pytest.mark.sweep
def test_all_groups_equal_spglib():
    unis = range(1, 1652)
    if os.environ.get("VTLO_SWEEP_SAMPLE"):
        unis = range(1, 1652, 41)
    run_and_check(list(unis), seeds=(3,))


def test_incomplete_lists_fail():
    # A C-centred group without the shifted copy of one operator other than
    # the identity; a complete group without its identity.
    uni = next(u for u in range(1, 1652) if spglib.get_magnetic_spacegroup_type(u)["bns_number"] == "12.58")
    ops = spglib_ops(uni)
    shifted = [o for o in ops if o[0] != ID and t24(o[1]) != (0, 0, 0) and o[2] == 1]
    missing = [o for o in ops if o != shifted[0]]
    no_identity = [o for o in ops if not (o[0] == ID and t24(o[1]) == (0, 0, 0))]
    g_missing, g_no_identity = complete([missing, no_identity])
    n = len(missing)
    assert g_missing["error"] and g_missing["message"] == f" Warning! Multip={n:4d} Calculated Multip: {n + 1:4d}"
    assert g_missing["num_lat"] == 2 and t24(g_missing["lat"][1]) == (12, 12, 0)
    assert g_no_identity["error"]
    assert g_no_identity["message"] == "The identity operator is not provided in the mCIF file"
