"""Magnetic groups of the shipped database (Set_SpaceGroup_DBase) against
spglib 2.0.2's magnetic database and against Set_SpaceGroup of their BNS
symbols.

Operations are (R, t, T): R nine integers by rows, t three integers in 1/24 of
the cell edges reduced into [0, 24), T = 1 or -1. With VTLO_SWEEP_SAMPLE set,
the sweeps check a fixed sample.
"""
import collections
import os
from fractions import Fraction

import pytest
import spglib

# The adjustments of the table's spglib check: the space groups with two
# origins, the shift that moves spglib's origin choice 1 onto the choice 2 of
# the database, and spglib's known time-reversal differences.
from magnetic_reference import (DEN, ID, MINUS_ID, SPGLIB_TIME_REVERSAL_DIFFERS, TWO_ORIGINS,
                                     origin_1_to_2, shifted, spatial)


def frac(text):
    n, d = text.split("/")
    return Fraction(int(n), int(d))


def parse(line):
    f = line.split("|")
    out = {"ierr": int(f[0]), "msg": f[1]}
    if f[2] == "":
        return out
    nums = [int(x) for x in f[2].split()]
    out.update(zip(["multip", "numops", "centred", "anticentred", "mag_type", "num_lat", "num_alat", "numshu"],
                   nums))
    out.update(zip(["bns_num", "og_num", "spg_lat", "crystalsys", "bns_symb", "og_symb", "uni", "uni_num",
                    "hall"], f[3:12]))
    ops = []
    for o in f[12].split(";") if f[12] else []:
        v = o.split(",")
        rot = tuple(int(frac(x)) for x in v[:9])
        tr = []
        for x in v[9:12]:
            t = frac(x) * DEN
            assert t.denominator == 1, o
            tr.append(int(t) % DEN)
        ops.append((rot, tuple(tr), int(v[12])))
    out["ops"] = ops
    return out


def run(tool, requests):
    # Set_SpaceGroup writes a warning line when an identification fails.
    lines = [line for line in tool("dbase_group_tool", input_text="".join(r + "\n" for r in requests)).splitlines()
             if not line.startswith("  WARNING: ")]
    assert len(lines) == len(requests)
    return [parse(line) for line in lines]


def serials():
    if os.environ.get("VTLO_SWEEP_SAMPLE"):
        return sorted({1, 2, 3, 5, 13, 101, 118, 139, 235, 661, 1230, 1242, 1338, 1402, 1502, 1651}
                      | set(range(7, 1652, 89)))
    return list(range(1, 1652))


@pytest.fixture(scope="module")
def by_number(tool):
    gs = serials()
    return dict(zip(gs, run(tool, ["D %d" % g for g in gs])))


def spglib_ops(g):
    d = spglib.get_magnetic_symmetry_from_database(g)
    ops = set()
    for rot, tr, rev in zip(d["rotations"], d["translations"], d["time_reversals"]):
        t = tuple(int(round(x * DEN)) % DEN for x in tr)
        ops.add((tuple(int(v) for v in rot.flatten()), t, -1 if rev else 1))
    return frozenset(ops)


# The database lists the inversion of the Ccca family as -x+1/2,-y+1/2,-z.
# The centre is looked for among the listed positions only, so these groups
# get their centre (or anti-centre) at (1/4,1/4,0), coded 0, although the
# C-centring also puts one at the origin.
CENTRE_LISTED_AWAY = set(range(609, 619))


def expected_centres(ops, g):
    """centred and anticentred as the group records code them (0 away from the
    origin, 1 none, 2 at the origin); the anti-centre counts only in a group
    without a centre."""
    def code(time):
        ts = [t for r, t, s in ops if r == MINUS_ID and s == time]
        if not ts:
            return 1
        return 2 if (0, 0, 0) in ts and g not in CENTRE_LISTED_AWAY else 0
    centred = code(1)
    anticentred = code(-1) if centred == 1 else 1
    return centred, anticentred


@pytest.mark.sweep
def test_database_groups_against_spglib(by_number):
    for g, grp in by_number.items():
        assert grp["ierr"] == 0, (g, grp["msg"])
        ours = frozenset(grp["ops"])
        assert len(ours) == grp["multip"] == len(grp["ops"]), g
        theirs = spglib_ops(g)
        t = spglib.get_magnetic_spacegroup_type(g)
        if t["number"] in TWO_ORIGINS:
            theirs = shifted(theirs, origin_1_to_2(t["number"]))
        if g in SPGLIB_TIME_REVERSAL_DIFFERS:
            assert spatial(ours) == spatial(theirs) and ours != theirs, g
        else:
            assert ours == theirs, (g, grp["bns_symb"])
        assert (grp["mag_type"], grp["bns_num"], grp["og_num"]) == (t["type"], t["bns_number"], t["og_number"]), g
        assert grp["ops"][0] == (ID, (0, 0, 0), 1), g
        centred, anticentred = expected_centres(ours, g)
        assert (grp["centred"], grp["anticentred"]) == (centred, anticentred), (g, grp["bns_symb"])
        factor = 1 if centred == 1 else 2
        grey = 2 if grp["mag_type"] == 2 else 1
        assert grp["multip"] == grp["numops"] * factor * (grp["num_lat"] + 1) * grey, g
        assert grp["spg_lat"] == grp["bns_symb"][0] and grp["numshu"] == g, g
        assert grp["uni_num"].strip() == t["og_number"].split(".")[2], g


# The crystal system of a space-group number (the first part of the BNS number).
SYSTEMS = [(2, "Triclinic"), (15, "Monoclinic"), (74, "Orthorhombic"), (142, "Tetragonal"),
           (167, "Trigonal"), (194, "Hexagonal"), (230, "Cubic")]


@pytest.mark.sweep
def test_crystal_systems(by_number):
    # each group's system from its space-group number, on the sample too
    for g, grp in by_number.items():
        n = int(grp["bns_num"].split(".")[0])
        assert grp["crystalsys"] == next(name for top, name in SYSTEMS if n <= top), (g, grp["bns_num"])
    if not os.environ.get("VTLO_SWEEP_SAMPLE"):
        counts = collections.Counter(grp["crystalsys"] for grp in by_number.values())
        assert counts == {"Triclinic": 7, "Monoclinic": 91, "Orthorhombic": 562, "Tetragonal": 570,
                          "Trigonal": 108, "Hexagonal": 164, "Cubic": 149}


# A symbol that also names an earlier group designates that earlier one:
# (symbol, kind of symbol in the later group, later group, earlier group).
# Here the OG symbol of a type-4 group is the BNS symbol of an earlier one.
EARLIER_WINS = [
    ("P_C2", "og_symb", 24, 13),
    ("P_Cm", "og_symb", 43, 30),
    ("P_Cc", "og_symb", 48, 37),
    ("P_C2/m", "og_symb", 71, 56),
    ("P_C2/c", "og_symb", 98, 81),
    ("P_C222_1", "og_symb", 134, 112),
    ("P_C222", "og_symb", 141, 103),
    ("P_I222", "og_symb", 146, 104),
    ("P_Cmm2", "og_symb", 268, 161),
    ("P_Cmc2_1", "og_symb", 276, 174),
    ("P_Ccc2", "og_symb", 283, 182),
    ("P_Amm2", "og_symb", 291, 162),
    ("P_Ama2", "og_symb", 307, 193),
    ("P_Imm2", "og_symb", 321, 163),
    ("P_Inn2", "og_symb", 326, 262),
    ("P_Amma", "og_symb", 565, 399),
    ("P_Cmmm", "og_symb", 587, 353),
    ("P_Cccm", "og_symb", 597, 373),
    ("P_Immm", "og_symb", 624, 354),
    ("P_Innn", "og_symb", 630, 362),
    ("P_I4", "og_symb", 688, 666),
    ("P_I4_2", "og_symb", 692, 678),
    ("P_I-4", "og_symb", 702, 698),
    ("P_I4/m", "og_symb", 740, 710),
    ("P_I4_2/n", "og_symb", 746, 734),
    ("P_I422", "og_symb", 816, 754),
    ("P_I4mm", "og_symb", 892, 830),
    ("P_I4_2nm", "og_symb", 904, 854),
    ("P_I-42m", "og_symb", 980, 918),
    ("P_I-4m2", "og_symb", 992, 950),
    ("P_I-4n2", "og_symb", 998, 974),
    ("P_I4/mmm", "og_symb", 1200, 1010),
    ("P_I4_2/nnm", "og_symb", 1220, 1142),
]


@pytest.mark.sweep
def test_groups_found_by_their_symbols(tool, by_number):
    every = by_number if not os.environ.get("VTLO_SWEEP_SAMPLE") else None
    if every is None:
        every = dict(zip(range(1, 1652), run(tool, ["D %d" % g for g in range(1, 1652)])))
    first = {}
    for g in range(1, 1652):
        for kind in ("bns_symb", "og_symb", "uni"):
            first.setdefault(every[g][kind], g)
    requests, want = [], []
    for g in by_number:
        for kind in ("bns_symb", "og_symb", "uni"):
            requests.append("D " + every[g][kind])
            want.append((every[g][kind], kind, g, first[every[g][kind]]))
    found = run(tool, requests)
    earlier = []
    for (symb, kind, g, f), grp in zip(want, found):
        assert grp["ierr"] == 0, symb
        assert grp["numshu"] == f, (symb, kind, g)
        if f != g:
            earlier.append((symb, kind, g, f))
    if not os.environ.get("VTLO_SWEEP_SAMPLE"):
        assert earlier == EARLIER_WINS


@pytest.mark.sweep
def test_database_groups_equal_set_spacegroup_of_their_bns_symbols(tool, by_number):
    found = run(tool, ["S " + grp["bns_symb"] for grp in by_number.values()])
    for (g, grp), other in zip(by_number.items(), found):
        assert other["ierr"] == 0, (g, grp["bns_symb"], other["msg"])
        assert frozenset(other["ops"]) == frozenset(grp["ops"]), (g, grp["bns_symb"])
        assert other["multip"] == grp["multip"], g
