"""The compiled space-group tables against gemmi, spglib and cctbx.

The tables are read from the dump program spg_tables_tool, so these checks
test the compiled data. Oracles: gemmi (operations of Hall and
Hermann-Mauguin symbols, reference settings), spglib (space-group types,
point groups, Schoenflies symbols, Wyckoff letters).
"""
import itertools
import math
import os
import pathlib
import re
import sys
from fractions import Fraction

import gemmi
import numpy as np
import pytest
import spglib

ROOT = pathlib.Path(__file__).resolve().parents[3]
sys.path.insert(0, str(ROOT / "tools"))
import spg_data  # noqa: E402  (the transcribed data files)
import gen_it_generators_table as itgen  # noqa: E402  (the generator rule)

TOOL = "spg_tables_tool"
TWO_ORIGINS = {48, 50, 59, 68, 70, 85, 86, 88, 125, 126, 129, 130, 133, 134, 137, 138,
               141, 142, 201, 203, 222, 224, 227, 228}
RHOMBOHEDRAL = {146, 148, 155, 160, 161, 166, 167}


# ---------------------------------------------------------------------------
# helpers
# ---------------------------------------------------------------------------

def op_set(ops):
    """gemmi GroupOps -> set of (rotation, translation mod 1 in 24ths), centring included."""
    out = set()
    for op in ops:
        rot = tuple(tuple(v // gemmi.Op.DEN for v in row) for row in op.rot)
        tran = tuple((v * 24 // gemmi.Op.DEN) % 24 for v in op.tran)
        out.add((rot, tran))
    return out


def hall_ops(hall):
    return gemmi.symops_from_hall(hall)


def spglib_type(ops):
    rots = np.array([np.array(op.rot) // gemmi.Op.DEN for op in ops], dtype="intc")
    trans = np.array([np.array(op.tran) / gemmi.Op.DEN for op in ops], dtype="double")
    return spglib.get_spacegroup_type_from_symmetry(rots, trans)


@pytest.fixture(scope="module")
def settings(tool):
    rows = []
    for line in tool(TOOL, "settings").splitlines():
        f = line.split("\t")
        rows.append(dict(row=int(f[0]), num=int(f[1]), hm=f[2], hall=f[3], laue=int(f[4]),
                         pg=int(f[5]), asu=tuple(int(v) for v in f[6:12]), label=f[12]))
    assert len(rows) == 612
    return rows


def lookup(tool, texts):
    out = tool(TOOL, "lookup", input_text="".join(t + "\n" for t in texts))
    res = []
    for line in out.splitlines():
        f = line.split("\t")
        res.append(dict(num=int(f[0]), hm=f[1], hall=f[2], compact=f[3]))
    assert len(res) == len(texts)
    return res


def standard_rows(tool, settings):
    """Number n -> the settings row Get_Spg_Symbols gives for the text n."""
    res = lookup(tool, [str(n) for n in range(1, 231)])
    out = {}
    for n, r in zip(range(1, 231), res):
        assert r["num"] == n
        row = next(s for s in settings if s["hm"] == r["hm"] and s["hall"] == r["hall"])
        out[n] = row
    return out


# ---------------------------------------------------------------------------
# settings table
# ---------------------------------------------------------------------------

# Rows whose Hermann-Mauguin symbol gemmi does not know.
GEMMI_UNKNOWN = {"R 1", "R -1", "B 1 21/M 1", "B 21/M", "C 1 1 2/A", "B 1 21/C 1", "B 21/C",
                 "P M N B:1", "P B N M:1", "P M C N:1", "B M M B:1", "C C M B:1", "I C M A:1",
                 "C -4 D 2", "F -4 D 2", "R 3 N:R", "R -3 N:R"}


def gemmi_name(s):
    hm = s["hm"]
    if s["num"] >= 200 and " 3" in hm and ":" not in hm and " -3" not in hm and s["num"] not in range(207, 221):
        hm = hm.replace(" 3", " -3")
    if s["num"] in TWO_ORIGINS and ":" not in hm:
        hm += ":2"
    return hm


def test_settings_hall_symbols_give_groups_of_their_numbers(settings):
    for s in settings:
        t = spglib_type(hall_ops(s["hall"]))
        assert t is not None and t["number"] == s["num"], s


def test_settings_hm_and_hall_give_the_same_operations(settings):
    unknown = set()
    for s in settings:
        sg = gemmi.find_spacegroup_by_name(gemmi_name(s))
        if sg is None:
            unknown.add(s["hm"])
            continue
        assert sg.number == s["num"], s
        assert op_set(sg.operations()) == op_set(hall_ops(s["hall"])), s
    assert unknown == GEMMI_UNKNOWN


def test_standard_row_by_number_is_gemmis_reference_setting(tool, settings):
    std = standard_rows(tool, settings)
    for n in range(1, 231):
        ref = gemmi.get_spacegroup_reference_setting(n)
        assert op_set(hall_ops(std[n]["hall"])) == op_set(ref.operations()), n
    # the pinned standard rows
    for n, row in [(3, 16), (13, 112), (48, 284), (62, 347), (146, 498), (201, 562), (227, 604)]:
        assert std[n]["row"] == row


PG_SYMBOL = {1: "1", 2: "-1", 3: "2", 4: "m", 5: "2/m", 6: "222", 7: "mm2", 8: "mm2", 9: "mm2",
             10: "mmm", 11: "4", 12: "-4", 13: "4/m", 14: "422", 15: "4mm", 16: "-42m", 17: "-42m",
             18: "4/mmm", 19: "3", 20: "-3", 21: "32", 22: "3m", 23: "-3m", 24: "32", 25: "3m",
             26: "-3m", 27: "6", 28: "-6", 29: "6/m", 30: "622", 31: "6mm", 32: "-6m2", 33: "-6m2",
             34: "6/mmm", 35: "23", 36: "m-3", 37: "432", 38: "-43m", 39: "m-3m"}
LAUE_OF_PG = {"1": "-1", "-1": "-1", "2": "2/m", "m": "2/m", "2/m": "2/m", "222": "mmm",
              "mm2": "mmm", "mmm": "mmm", "4": "4/m", "-4": "4/m", "4/m": "4/m", "422": "4/mmm",
              "4mm": "4/mmm", "-42m": "4/mmm", "4/mmm": "4/mmm", "3": "-3", "-3": "-3", "32": "-3m",
              "3m": "-3m", "-3m": "-3m", "6": "6/m", "-6": "6/m", "6/m": "6/m", "622": "6/mmm",
              "6mm": "6/mmm", "-6m2": "6/mmm", "6/mmm": "6/mmm", "23": "m-3", "m-3": "m-3",
              "432": "m-3m", "-43m": "m-3m", "m-3m": "m-3m"}
LAUE_CODES = {"-1": {1}, "2/m": {2}, "mmm": {3}, "4/m": {4}, "4/mmm": {5}, "-3": {6, 8},
              "-3m": {7, 9, 10}, "6/m": {11}, "6/mmm": {12}, "m-3": {13}, "m-3m": {14}}


def twofold_axes(ops):
    """Directions (0 a, 1 b, 2 c) of the proper twofold rotations about a cell axis."""
    axes = set()
    for op in ops:
        r = np.array(op.rot) // gemmi.Op.DEN
        if round(np.linalg.det(r)) == 1 and np.trace(r) == -1:
            for k in range(3):
                e = np.zeros(3, dtype=int)
                e[k] = 1
                if (r @ e == e).all():
                    axes.add(k)
    return axes


def has_rotation(ops, triplet):
    rot = itgen.parse_triplet(triplet)[0]
    have = {tuple(tuple(v // gemmi.Op.DEN for v in row) for row in op.rot) for op in ops}
    return rot in have or itgen.neg(rot) in have


def test_laue_and_point_group_codes_agree_with_spglib(settings):
    for s in settings:
        ops = hall_ops(s["hall"])
        pg = spglib_type(ops)["pointgroup_international"]
        pg = {"-4m2": "-42m", "-62m": "-6m2", "3m1": "3m", "31m": "3m", "-3m1": "-3m", "-31m": "-3m",
              "321": "32", "312": "32"}.get(pg, pg)
        assert PG_SYMBOL[s["pg"]] == pg, s
        assert s["laue"] in LAUE_CODES[LAUE_OF_PG[pg]], s
        rhomb_axes = "*" in s["hall"]
        if s["laue"] in (6, 7):
            assert rhomb_axes and s["label"] == "R", s
        elif s["num"] in RHOMBOHEDRAL:
            assert not rhomb_axes and s["label"] == "H", s
        if 25 <= s["num"] <= 46:
            assert twofold_axes(ops) == {{7: 2, 8: 1, 9: 0}[s["pg"]]}, s
        if s["pg"] in (16, 17) and s["hm"][0] in "PI":
            # -42m: twofold axes along a and b; -4m2: mirrors perpendicular to them
            assert twofold_axes(ops) == ({0, 1, 2} if s["pg"] == 16 else {2}), s
        if s["pg"] in (21, 22, 23, 24, 25, 26) and not rhomb_axes:
            # 321, 3m1, -3m1 hold the twofold (or mirror) x-y,-y,-z; 312, 31m, -31m -y,-x,-z
            assert has_rotation(ops, "x-y,-y,-z") == (s["pg"] <= 23), s
            assert has_rotation(ops, "-y,-x,-z") == (s["pg"] >= 24), s
            assert s["laue"] == (10 if s["pg"] >= 24 else 9 if s["num"] not in RHOMBOHEDRAL or s["label"] == "H" else 7), s


def test_setting_labels_are_spglibs_choices(settings):
    """Every row whose group of operations is one of spglib's 530 settings has
    the setting choice spglib gives it as its label (rows 27 and 28, "I 1 2 1"
    and "I 2", are cell choice 3, "b3"; a group that two choices of number 68
    share may carry either)."""
    choices = {}
    for h in range(1, 531):
        t = spglib.get_spacegroup_type(h)
        choices.setdefault(frozenset(op_set(hall_ops(t["hall_symbol"]))), set()).add(t["choice"])
    compared = 0
    for s in settings:
        known = choices.get(frozenset(op_set(hall_ops(s["hall"]))))
        if known is not None:
            assert s["label"] in known, (s, known)
            compared += 1
    assert compared > 0
    rows = {s["row"]: s for s in settings}
    assert rows[27]["label"] == rows[28]["label"] == "b3"


def test_settings_invariants(settings):
    nums = [s["num"] for s in settings]
    # 1: numbers never decrease, all present; counts of rows per number
    assert all(a <= b for a, b in zip(nums, nums[1:]))
    assert set(nums) == set(range(1, 231))
    count = {n: nums.count(n) for n in range(1, 231)}
    assert sum(1 for c in count.values() if c == 1) == 123
    assert max(count.values()) == 24 and [n for n, c in count.items() if c == 24] == [9, 15]
    # 2: blocks
    for lo, hi, nlo, nhi in [(1, 14, 1, 2), (15, 162, 3, 15), (163, 409, 16, 74), (410, 494, 75, 142),
                             (495, 553, 143, 194), (554, 612, 195, 230)]:
        assert {s["num"] for s in settings[lo - 1:hi]} == set(range(nlo, nhi + 1)), (lo, hi)
    first = {}
    for s in settings:
        first.setdefault(s["num"], s["row"])
    row = lambda i: settings[i - 1]  # noqa: E731
    # 3: monoclinic first row full with unique axis b (cell choice 1), then short
    for n in range(3, 16):
        a, b = row(first[n]), row(first[n] + 1)
        assert a["label"] in ("b", "b1") and len(a["hm"].split()) == 4, a
        assert b["hall"] == a["hall"] and b["label"] == a["label"] and len(b["hm"].split()) == 2, b
        parts = a["hm"].split()
        assert b["hm"] == parts[0] + " " + parts[2], (a, b)
    # 4: two origins: :1 first, then origin 2 of the same orientation; 50, 59, 68 in pairs
    for n in TWO_ORIGINS:
        rows_n = [s for s in settings if s["num"] == n]
        a, b = rows_n[0], rows_n[1]
        assert a["hm"].endswith(":1") and a["label"] == "1", a
        assert b["hm"] == a["hm"][:-2] and b["label"] == "2", b
        if n in (50, 59, 68):
            assert len(rows_n) % 2 == 0
            for p, q in zip(rows_n[0::2], rows_n[1::2]):
                assert p["hm"].endswith(":1") and p["label"][0] == "1" and q["label"] == "2" + p["label"][1:]
                assert q["hm"] == p["hm"][:-2]
    # 5: rhombohedral: hexagonal first, then rhombohedral axes
    for n in RHOMBOHEDRAL:
        a, b = row(first[n]), row(first[n] + 1)
        assert a["label"] == "H" and ":" not in a["hm"]
        assert b["label"] == "R" and b["hm"].endswith(":R")
    # 6: the :1 rows of 62, 63, 64, 72 never first
    for n in (62, 63, 64, 72):
        assert not row(first[n])["hm"].endswith(":1")
        assert any(s["hm"].endswith(":1") for s in settings if s["num"] == n)
    # 7: twins written with 3 for -3
    twins = 0
    for s in settings:
        if (200 <= s["num"] <= 206 or 221 <= s["num"] <= 230) and " -3" in s["hm"] and ":" not in s["hm"]:
            t = row(s["row"] + 1)
            assert t["hm"] == s["hm"].replace(" -3", " 3"), s
            assert (t["num"], t["hall"], t["laue"], t["pg"], t["asu"], t["label"]) == \
                   (s["num"], s["hall"], s["laue"], s["pg"], s["asu"], s["label"])
            twins += 1
        if s["hm"].endswith(":1") and " -3" in s["hm"]:
            assert " 3" not in row(s["row"] + 1)["hm"].replace(" -3", "")
    assert twins > 0 and row(561)["hm"] == "P N -3:1" and row(563)["hm"] == "P N 3"
    # 8: row 113 repeats row 111
    assert {k: v for k, v in row(113).items() if k != "row"} == {k: v for k, v in row(111).items() if k != "row"}


# The boxes fixed exactly; rows 113 and 605 take those of 111 and 604.
ASU = {1: (0, 0, 0, 24, 24, 24), 8: (0, 0, 0, 12, 24, 24), 15: (0, 0, 0, 24, 24, 12),
       16: (0, 0, 0, 24, 24, 12), 111: (0, 0, 0, 12, 24, 12), 125: (0, 0, 0, 24, 6, 24),
       283: (0, 0, 0, 6, 12, 24), 284: (0, -6, 0, 6, 6, 24), 421: (-6, -6, 0, 6, 6, 12),
       498: (0, 0, 0, 16, 16, 8), 499: (0, 0, 0, 24, 24, 24), 526: (6, 6, 6, 30, 30, 18),
       562: (-6, -6, -6, 18, 6, 6), 563: (-6, -6, -6, 18, 6, 6), 604: (-3, -3, -6, 9, 0, 0),
       611: (-3, -3, 0, 3, 3, 6), 612: (-3, -3, 0, 3, 3, 6)}


def test_asu_boxes(settings):
    grid = np.array(list(itertools.product(range(24), repeat=3)))  # points in 24ths
    for i, box in ASU.items():
        s = settings[i - 1]
        assert s["asu"] == box, s
        lo, hi = np.array(box[:3]), np.array(box[3:])
        covered = np.zeros(len(grid), dtype=bool)
        for op in hall_ops(s["hall"]):
            r = np.array(op.rot) // gemmi.Op.DEN
            t = np.array(op.tran) * 24 // gemmi.Op.DEN
            img = (grid @ r.T + t) % 24
            # some lattice translate of the image inside the box, bounds included
            shift = np.ceil((lo - img) / 24.0) * 24 + img
            covered |= (shift <= hi).all(axis=1)
        assert covered.all(), (i, s["hm"], int((~covered).sum()))
    for s in settings:
        assert all(s["asu"][k] < s["asu"][k + 3] for k in range(3)), s
        if s["row"] not in ASU and s["row"] not in (113, 605):
            assert s["asu"] == (0, 0, 0, 24, 24, 24), s


# ---------------------------------------------------------------------------
# symbol lookup
# ---------------------------------------------------------------------------

# Hall symbols that a lookup resolves to another row: an earlier row has the
# same Hall symbol (the short monoclinic rows, the cubic twins written with 3,
# the orthorhombic orientations sharing one), or a row has it as its
# Hermann-Mauguin symbol ("P 2", "A 2", "I 2").
SHADOWED_HALL = {
    "P 2y", "P 2", "P 2yb", "C 2y", "A 2y", "I 2y", "A 2", "I 2", "P -2y", "P -2yc", "P -2yac",
    "P -2ya", "C -2y", "A -2y", "I -2y", "C -2yc", "A -2yac", "I -2ya", "A -2ya", "C -2ybc",
    "I -2yc", "-P 2y", "-P 2yb", "-B 2yb", "-C 2y", "-A 2y", "-I 2y", "-F 2y", "-P 2yc", "-P 2yac",
    "-P 2ya", "-P 2ybc", "-B 2ybc", "-P 2yn", "-P 2yab", "-C 2yc", "-A 2yac", "-I 2ya", "-A 2ya",
    "-C 2ybc", "-I 2yc", "C 2 2 -1bc", "A 2 2 -1ac", "B 2 2 -1bc", "-P 2 2 3", "-P 2ab 2bc 3",
    "-F 2 2 3", "-F 2uv 2vw 3", "-I 2 2 3", "-P 2ac 2ab 3", "-I 2b 2c 3", "-P 4 2 3",
    "-P 4a 2bc 3", "-P 4n 2 3", "-P 4bc 2bc 3", "-F 4 2 3", "-F 4c 2 3", "-F 4vw 2vw 3",
    "-F 4cvw 2vw 3", "-I 4 2 3", "-I 4bd 2c 3",
}


def test_every_symbol_is_found_at_its_first_row(tool, settings):
    first_hm, first_hall = {}, {}
    for s in settings:
        first_hm.setdefault(s["hm"], s)
        first_hall.setdefault(s["hall"], s)
    res = lookup(tool, [s["hm"] for s in settings])
    for s, r in zip(settings, res):
        f = first_hm[s["hm"]]
        assert (r["num"], r["hm"], r["hall"]) == (f["num"], f["hm"], f["hall"]), s
    res = lookup(tool, [s["hall"] for s in settings])
    shadowed = set()
    for s, r in zip(settings, res):
        f = first_hm.get(s["hall"]) or first_hall[s["hall"]]
        assert (r["num"], r["hm"], r["hall"]) == (f["num"], f["hm"], f["hall"]), s
        if (r["hm"], r["hall"]) != (s["hm"], s["hall"]):
            shadowed.add(s["hall"])
    assert shadowed == SHADOWED_HALL


def test_compact_round_trip_for_every_row(tool, settings):
    out = tool(TOOL, "compact", input_text="".join(s["hm"] + "\n" for s in settings)).splitlines()
    for s, line in zip(settings, out):
        compact, back = line.split("\t")
        assert " " not in compact and back == s["hm"], s
    # the compact step finds the same row as the blank-separated symbol
    res = lookup(tool, [line.split("\t")[0] for line in out])
    first = {}
    for s in settings:
        first.setdefault(s["hm"], s)
    for s, r in zip(settings, res):
        assert (r["num"], r["hm"]) == (first[s["hm"]]["num"], s["hm"]), s


def test_blank_text_is_not_defined(tool):
    for r in lookup(tool, ["", "    "]):
        assert r == dict(num=0, hm="Not defined", hall="", compact="")


# ---------------------------------------------------------------------------
# standard generator strings
# ---------------------------------------------------------------------------

@pytest.fixture(scope="module")
def generators(tool):
    out = {}
    for line in tool(TOOL, "generators").split("\n"):
        if line:
            n, row = line.split("\t", 1)
            out[int(n)] = row
    assert sorted(out) == list(range(1, 231))
    return out


def test_generator_rows_close_to_the_standard_groups(tool, settings, generators):
    std = standard_rows(tool, settings)
    for n, row in generators.items():
        assert len(row) == 120 and row[10] == ":" and row[11] == " ", n
        assert row[114:] == " " * 6 and row.rstrip() == row[:len(row.rstrip())], n
        sym = row[:10].rstrip()
        assert sym.upper() == std[n]["hm"], n
        assert sym[0] + sym[1:].lower() == sym, n
        gens = [t.strip() for t in row[12:].split(";")]
        group = itgen.closure(gens)
        expect = {(rot, tuple(Fraction(t, 24) for t in tr)) for rot, tr in op_set(hall_ops(std[n]["hall"]))}
        assert group == expect, n
    assert len(itgen.closure([t.strip() for t in generators[227][12:].split(";")])) == 192
    assert len(itgen.closure([t.strip() for t in generators[230][12:].split(";")])) == 96
    assert len(itgen.closure([t.strip() for t in generators[146][12:].split(";")])) == 9


def test_given_generator_rows_are_exact_and_agree_with_the_rule(tool, settings, generators):
    std = standard_rows(tool, settings)
    fixed = {int(r[0]): r[1][1:-1] for r in spg_data.rows("it_generators_fixed.tsv")}
    assert sorted(fixed) == [1, 4, 14, 19, 48, 70, 146, 194, 227, 228, 230]
    for n, text in fixed.items():
        assert generators[n] == text.ljust(120), n
        if n == 1:
            continue
        given = [itgen.parse_triplet(t.strip()) for t in text[12:].split(";")]
        rule = [itgen.parse_triplet(t) for t in itgen.rule_generators(std[n])]
        assert [g[0] for g in given] == [r[0] for r in rule], n
        cen = [tuple(Fraction(v, gemmi.Op.DEN) for v in c) for c in hall_ops(std[n]["hall"]).cen_ops]
        for g, r in zip(given, rule):
            assert any(all((g[1][i] - r[1][i] - c[i]) % 1 == 0 for i in range(3)) for c in cen), (n, g, r)
    # rows 227 and 228 keep ";" without a blank after their second separator
    assert generators[227][12:].rstrip().count("; ") == 1 and generators[228][12:].rstrip().count("; ") == 1


# ---------------------------------------------------------------------------
# Schoenflies table
# ---------------------------------------------------------------------------

@pytest.fixture(scope="module")
def schoenflies(tool):
    out = {}
    for line in tool(TOOL, "schoenflies").split("\n"):
        if line:
            n, rec = line.split("\t", 1)
            out[int(n)] = rec
    assert sorted(out) == list(range(1, 231))
    return out


def spglib_schoenflies():
    out = {}
    for h in range(1, 531):
        t = spglib.get_spacegroup_type(h)
        out.setdefault(t["number"], t["schoenflies"])
    return out


def entry_matrix(entry):
    rot, tran = itgen.parse_triplet(entry)
    return np.array(rot, dtype=float), np.array([float(t) for t in tran])


def test_schoenflies_symbols_agree_with_spglib(schoenflies):
    ref = spglib_schoenflies()
    for n, rec in schoenflies.items():
        sym = rec[:6].rstrip()
        m = re.fullmatch(r"([CDSTO])(\d+)(?:_(\w+))?", sym)
        assert m, sym
        as_spglib = m[1] + (m[3] or "") + "^" + m[2]
        assert as_spglib == ref[n], (n, sym, ref[n])


def test_schoenflies_transformations(tool, settings, schoenflies):
    std = standard_rows(tool, settings)
    fields = {"ML": (6, 23), "KO": (23, 41), "BC": (41, 73), "ZA": (73, 91)}
    centred_det = {"P": 1, "A": 2, "B": 2, "C": 2, "I": 2, "F": 4, "R": 3}
    for n, rec in schoenflies.items():
        ops = hall_ops(std[n]["hall"])
        lattice = std[n]["hm"][0]
        for code, (a, b) in fields.items():
            q, _ = entry_matrix(rec[a:b].replace(" ", ""))
            det = round(np.linalg.det(q))
            qi = np.linalg.inv(q)
            for op in ops.sym_ops:
                w = np.array(op.rot) / gemmi.Op.DEN
                wp = q @ w @ qi
                assert np.allclose(wp, np.round(wp)), (n, code)
            if code == "ML":
                assert det == 1, n
            elif code == "KO":
                assert det == (3 if n in RHOMBOHEDRAL else -1 if n in (26, 30, 62, 63, 64) else 1), n
            elif code == "ZA":
                assert det == (3 if n in RHOMBOHEDRAL else 1), n
            else:
                assert det == centred_det[lattice], n
                for c in ops.cen_ops:
                    v = q @ (np.array(c) / gemmi.Op.DEN)
                    assert np.allclose(v, np.round(v)), (n, c)


# ---------------------------------------------------------------------------
# Wyckoff table
# ---------------------------------------------------------------------------

@pytest.fixture(scope="module")
def wyckoff(tool):
    rows = []
    for line in tool(TOOL, "wyckoff").splitlines():
        f = line.split("\t")
        rows.append(dict(row=int(f[0]), symbol=f[1], norbits=int(f[2]), orbits=f[3:]))
    assert len(rows) == 273
    return rows


TRIPLET_COORD = re.compile(r"(0|1/8|1/6|1/4|1/3|3/8|1/2|5/8|2/3|3/4|5/6|7/8"
                           r"|-?2?[xyz](\+(1/8|1/6|1/4|1/3|3/8|1/2|5/8|2/3|3/4|5/6|7/8))?)")


def test_wyckoff_keys_counts_and_notation(wyckoff):
    keys = [r["symbol"] for r in wyckoff]
    with open(spg_data.DATA / "wyckoff_keys.txt", encoding="utf-8") as f:
        expect = [l.rstrip("\n") for l in f if l.strip() and not l.startswith("#")]
    assert keys == expect and len(set(keys)) == 273
    for r in spg_data.rows("wyckoff_fixed.tsv"):
        row = wyckoff[int(r[0]) - 1]
        assert (row["symbol"], row["norbits"], row["orbits"]) == (r[1], int(r[2]), r[3:]), r[0]
    assert sum(r["norbits"] for r in wyckoff) == 1783
    assert sum(1 for r in wyckoff if r["norbits"] == 0) == 13
    assert wyckoff[58]["symbol"] == "P M M M" and wyckoff[58]["norbits"] == 26
    for r in wyckoff:
        assert len(r["orbits"]) == r["norbits"]
        for t in r["orbits"]:
            assert len(t) <= 12 and " " not in t, (r["symbol"], t)
            comps = t.split(",")
            assert len(comps) == 3 and all(TRIPLET_COORD.fullmatch(c) for c in comps), (r["symbol"], t)


def cell_for(num, hall):
    """A lattice of the setting's crystal system, with generic lengths and angles."""
    if "*" in hall:                     # rhombohedral axes
        a, al = 5.3, 71.0
        return cell_matrix(a, a, a, al, al, al)
    if num <= 2:
        return cell_matrix(5.1, 6.2, 7.3, 81.0, 97.0, 103.0)
    if num <= 15:
        axes = twofold_axes_of(hall)
        ang = [90.0, 90.0, 90.0]
        ang[axes] = 104.0
        return cell_matrix(5.1, 6.2, 7.3, *ang)
    if num <= 74:
        return cell_matrix(5.1, 6.2, 7.3, 90, 90, 90)
    if num <= 142:
        return cell_matrix(5.1, 5.1, 7.3, 90, 90, 90)
    if num <= 194:
        return cell_matrix(5.1, 5.1, 7.3, 90, 90, 120)
    return cell_matrix(5.1, 5.1, 5.1, 90, 90, 90)


def twofold_axes_of(hall):
    for op in hall_ops(hall):
        r = np.array(op.rot) // gemmi.Op.DEN
        if abs(np.trace(r)) == 1 and not (r == np.eye(3)).all() and not (r == -np.eye(3)).all():
            d = np.diag(r)
            s = round(np.linalg.det(r))
            return int(np.where(d == s)[0][0])
    raise AssertionError(hall)


def cell_matrix(a, b, c, al, be, ga):
    al, be, ga = (math.radians(v) for v in (al, be, ga))
    bx, by = b * math.cos(ga), b * math.sin(ga)
    cx = c * math.cos(be)
    cy = c * (math.cos(al) - math.cos(be) * math.cos(ga)) / math.sin(ga)
    cz = math.sqrt(c * c - cx * cx - cy * cy)
    return np.array([[a, 0, 0], [bx, by, 0], [cx, cy, cz]])


def orbit(ops, point):
    pts = []
    for op in ops:
        r = np.array(op.rot) / gemmi.Op.DEN
        t = np.array(op.tran) / gemmi.Op.DEN
        p = (r @ point + t) % 1.0
        if not any(np.allclose((p - q + 0.5) % 1.0 - 0.5, 0, atol=1e-6) for q in pts):
            pts.append(p)
    return pts


def spglib_hall_numbers():
    out = {}
    for h in range(1, 531):
        s = spglib.get_symmetry_from_database(h)
        key = frozenset((tuple(map(tuple, r)), tuple(int(round(v * 24)) % 24 for v in t))
                        for r, t in zip(s["rotations"], s["translations"]))
        out.setdefault(key, h)
    return out


def wyckoff_setting(symbol, settings):
    hm = {"R 3 C:R": "R 3 N:R", "R -3 C:R": "R -3 N:R"}.get(symbol, symbol)
    return next(s for s in settings if s["hm"] == hm)


GENERIC = {"x": 0.1137, "y": 0.2291, "z": 0.3413}


def point_of(triplet):
    rot, tran = itgen.parse_triplet(triplet)
    v = np.array([GENERIC["x"], GENERIC["y"], GENERIC["z"]])
    return np.array(rot, dtype=float) @ v + np.array([float(t) for t in tran])


LETTERS = "abcdefghijklmnopqrstuvwxyzA"   # spglib's letters; the 27th is "A"


def wyckoff_letters(settings, rows):
    """Per row and letter k: (letter spglib gives the entry's site, its site
    symmetry, orbit size), and the letter spglib gives the general position."""
    halls = spglib_hall_numbers()
    # two general-position orbits of two more species: one alone would give
    # the triclinic P 1 a centre of symmetry
    general = [np.array([0.0731, 0.1587, 0.2893]), np.array([0.3619, 0.0457, 0.1873])]
    out = {}
    for r in rows:
        s = wyckoff_setting(r["symbol"], settings)
        ops = hall_ops(s["hall"])
        hn = halls[frozenset(op_set(ops))]
        gen = [orbit(ops, p) for p in general]
        lattice = cell_for(s["num"], s["hall"])
        sites, general_letters = [], set()
        for t in r["orbits"] + [None]:
            site = orbit(ops, point_of(t)) if t else []
            positions = site + gen[0] + gen[1]
            types = [1] * len(site) + [2] * len(gen[0]) + [3] * len(gen[1])
            ds = spglib.get_symmetry_dataset((lattice, positions, types), symprec=1e-4, hall_number=hn)
            assert ds is not None and ds["number"] == s["num"], (r["symbol"], t)
            # the letters are those of the setting's own origin
            assert np.allclose((ds["origin_shift"] + 0.5) % 1 - 0.5, 0, atol=1e-6), (r["symbol"], t)
            general_letters |= set(ds["wyckoffs"][len(site):])
            if t:
                assert len(set(ds["wyckoffs"][: len(site)])) == 1, (r["symbol"], t)
                sites.append((ds["wyckoffs"][0], ds["site_symmetry_symbols"][0], len(site)))
        out[r["row"]] = (sites, general_letters)
    return out


# A fixed sample for VTLO_SWEEP_SAMPLE: the pinned rows and every 25th.
SAMPLE_ROWS = {1, 2, 3, 5, 6, 7, 17, 59, 60, 61, 176, 177, 203, 204, 268, 269, 273} | set(range(1, 274, 25))
# A long sweep is cut into parts of every PARTS-th row (of the sample when
# one is taken), so that a parallel run spreads it over its workers; together
# the parts cover every row once.
PARTS = 12


def by_orbit_count(rows):
    """The Wyckoff rows, most orbits first: dealt out in turn, every part of
    the letter sweep gets its share of the costly rows."""
    return sorted(rows, key=lambda r: -r["norbits"])


@pytest.mark.sweep
@pytest.mark.parametrize("part", range(PARTS))
def test_wyckoff_letters_agree_with_spglib(settings, wyckoff, part):
    rows = wyckoff
    if os.environ.get("VTLO_SWEEP_SAMPLE"):
        rows = [r for r in wyckoff if r["row"] in SAMPLE_ROWS]
    rows = by_orbit_count(rows)[part::PARTS]
    assert rows
    found = wyckoff_letters(settings, rows)
    for r in rows:
        sites, general_letters = found[r["row"]]
        assert general_letters == {LETTERS[r["norbits"]]}, r["symbol"]
        assert [letter for letter, _, _ in sites] == list(LETTERS[: r["norbits"]]), r["symbol"]


def test_schoenflies_pinned_transformations(tool, settings, schoenflies):
    def entry(n, a, b):
        return entry_matrix(schoenflies[n][a:b].replace(" ", ""))
    # BC of 229 and 225 makes the centring translations integral
    q, _ = entry(229, 41, 73)
    assert (q @ np.array([0.5, 0.5, 0.5]) == [1, 1, 1]).all()
    q, _ = entry(225, 41, 73)
    assert (q @ np.array([0, 0.5, 0.5]) == [1, 0, 0]).all()
    # ML of 3 turns the twofold rotation about b into the one about c
    q, _ = entry(3, 6, 23)
    w = np.diag([-1, 1, -1])
    assert (q @ w @ np.linalg.inv(q) == np.diag([-1, -1, 1])).all()
    # KO of 26 exchanges x and y: determinant -1, its own inverse
    q, _ = entry(26, 23, 41)
    assert round(np.linalg.det(q)) == -1 and (q @ q == np.eye(3)).all()
    # Every entry and its inverse give back each operation of the standard
    # setting, translations modulo 1.
    std = standard_rows(tool, settings)
    for n, rec in schoenflies.items():
        ops = hall_ops(std[n]["hall"])
        for a, b in ((6, 23), (23, 41), (41, 73), (73, 91)):
            q, c = entry(n, a, b)
            qi = np.linalg.inv(q)
            for op in ops.sym_ops:
                w = np.array(op.rot) / gemmi.Op.DEN
                t = np.array(op.tran) / gemmi.Op.DEN
                # x' = Q x + q: W' = Q W Q^-1, w' = Q w + q - W' q; and back
                wp, tp = q @ w @ qi, q @ t + c - q @ w @ qi @ c
                wb, tb = qi @ wp @ q, qi @ (tp - c + wp @ c)
                assert np.allclose(wb, w), (n, a)
                assert np.allclose((tb - t + 0.5) % 1 - 0.5, 0, atol=1e-9), (n, a)


def test_python_compact_rule_matches_the_library(tool, settings):
    # tools/spg_data.compact_hm is the rule the derivation scripts use
    out = tool(TOOL, "compact", input_text="".join(s["hm"] + "\n" for s in settings)).splitlines()
    for s, line in zip(settings, out):
        assert spg_data.compact_hm(s["hm"]) == line.split("\t")[0], s
