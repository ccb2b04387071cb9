"""The older generation's space-group tables, read through legacy_spg_tables_tool,
against the current generation's tables (spg_tables_tool) and against gemmi,
spglib and cctbx."""
import itertools
import os
from fractions import Fraction

import gemmi
import numpy as np
import pytest
import spglib
from cctbx import sgtbx

import test_spg_tables as cur  # noqa: E402  (its helpers; also puts tools/ on sys.path)
import spg_data  # noqa: E402
import gen_it_generators_table as itgen  # noqa: E402
import gen_wyckoff_table as wyck  # noqa: E402

TOOL = "legacy_spg_tables_tool"
SAMPLED = bool(os.environ.get("VTLO_SWEEP_SAMPLE"))


def dump(tool, name, mode):
    return [line.split("\t") for line in tool(name, mode).splitlines()]


def settings_of(tool, name):
    rows = []
    for f in dump(tool, name, "settings"):
        rows.append(dict(row=int(f[0]), num=int(f[1]), hm=f[2], hall=f[3], laue=int(f[4]),
                         pg=int(f[5]), asu=tuple(int(v) for v in f[6:12]), label=f[12]))
    assert len(rows) == 612
    return rows


@pytest.fixture(scope="module")
def legacy(tool):
    return settings_of(tool, TOOL)


@pytest.fixture(scope="module")
def current(tool):
    return settings_of(tool, cur.TOOL)


def by_hm(settings, hm):
    return next(s for s in settings if s["hm"] == hm)


def ops_mod1(rows):
    """(rotation, translation) pairs -> set with translations in 24ths mod 24."""
    return {(tuple(map(tuple, np.array(r, dtype=int))), tuple(int(round(v * 24)) % 24 for v in t))
            for r, t in rows}


def hall_rt(hall):
    return [(np.array(op.rot) // gemmi.Op.DEN, np.array(op.tran) / gemmi.Op.DEN)
            for op in cur.hall_ops(hall)]


def transformed(hall, basis, shift=(0, 0, 0)):
    """The operations of hall referred to new axes (columns of basis, in the old
    axes) and a new origin at the old point shift."""
    p = np.array(basis, dtype=float)
    pi = np.linalg.inv(p)
    s = np.array(shift, dtype=float)
    return ops_mod1((np.round(pi @ r @ p), pi @ (r @ s + t - s)) for r, t in hall_rt(hall))


# ---------------------------------------------------------------------------
# settings table
# ---------------------------------------------------------------------------

def test_settings_equal_the_current_table_but_for_the_older_records(legacy, current):
    fields = ("num", "hm", "hall", "laue", "pg", "label")
    differ = {s["row"]: {f: s[f] for f in fields if s[f] != c[f]}
              for s, c in zip(legacy, current) if any(s[f] != c[f] for f in fields)}
    assert differ == {375: {"hall": "-B 2b 2b"}, 457: {"hm": "C -4 2 D"},
                      518: {"hm": "R 3 C:R"}, 526: {"hm": "R -3 C:R"}}
    assert [legacy[i]["label"] for i in (26, 27)] == ["b3", "b3"]
    # -B 2b 2b and -B 2b -2xb are one group
    assert cur.op_set(cur.hall_ops("-B 2b 2b")) == cur.op_set(cur.hall_ops("-B 2b -2xb"))


def test_hall_symbols_give_their_numbers(legacy):
    numbers = {}
    for s in legacy:
        t = cur.spglib_type(cur.hall_ops(s["hall"]))
        assert t is not None and t["number"] == s["num"], s
        numbers.setdefault(s["hall"], set()).add(s["num"])
    assert all(len(v) == 1 for v in numbers.values())
    counts = {}
    for s in legacy:
        counts[s["hall"]] = counts.get(s["hall"], 0) + 1
    assert sum(1 for v in counts.values() if v > 1) == 58


# Records whose Hermann-Mauguin symbol gemmi does not know.
GEMMI_UNKNOWN = {"R 1", "R -1", "B 1 21/M 1", "B 21/M", "C 1 1 2/A", "B 1 21/C 1", "B 21/C",
                 "P M N B:1", "P B N M:1", "P M C N:1", "B M M B:1", "C C M B:1", "I C M A:1",
                 "C -4 2 D", "F -4 D 2"}


def test_hm_and_hall_give_the_same_operations(legacy):
    unknown = set()
    for s in legacy:
        name = cur.gemmi_name(s)
        if s["label"] in ("H", "R"):
            name = s["hm"] if s["label"] == "R" else s["hm"] + ":H"
        sg = gemmi.find_spacegroup_by_name(name)
        if sg is None:
            unknown.add(s["hm"])
            continue
        assert sg.number == s["num"], s
        assert cur.op_set(sg.operations()) == cur.op_set(cur.hall_ops(s["hall"])), s
    assert unknown == GEMMI_UNKNOWN


AXES = {"ba-c": ((0, 1, 0), (1, 0, 0), (0, 0, -1)), "cab": ((0, 0, 1), (1, 0, 0), (0, 1, 0)),
        "-cba": ((0, 0, -1), (0, 1, 0), (1, 0, 0)), "bca": ((0, 1, 0), (0, 0, 1), (1, 0, 0)),
        "a-cb": ((1, 0, 0), (0, 0, -1), (0, 1, 0))}
EXTRA_ORIGIN_1 = {349: (Fraction(1, 4), Fraction(1, 4), 0), 351: (0, 0, Fraction(1, 4)),
                  354: (Fraction(1, 4), 0, 0), 362: (Fraction(1, 4), 0, Fraction(1, 4)),
                  365: (Fraction(1, 4), Fraction(1, 4), 0), 400: (0, Fraction(1, 4), 0)}


def axis_reference(legacy, s):
    """The abc record of the same number and origin choice, and the axis code."""
    axis = s["label"].lstrip("12")
    origin = s["label"][: len(s["label"]) - len(axis)]
    return next(t for t in legacy if t["num"] == s["num"] and t["label"] == origin), axis


def test_axis_settings_origin_choices_and_shifted_records(legacy):
    for s in legacy:
        if 16 <= s["num"] <= 74 and s["label"].lstrip("12") in AXES:
            ref, axis = axis_reference(legacy, s)
            basis = np.array(AXES[axis], dtype=float).T   # columns: a', b', c'
            assert transformed(ref["hall"], basis) == transformed(s["hall"], np.eye(3)), s
    inversion = (tuple(map(tuple, -np.eye(3, dtype=int))), (0, 0, 0))
    for s, nxt in zip(legacy, legacy[1:]):
        if s["label"].startswith("1"):
            assert nxt["hm"] + ":1" == s["hm"] and nxt["label"] == "2" + s["label"][1:], s
            assert inversion not in transformed(s["hall"], np.eye(3)), s
            assert inversion in transformed(nxt["hall"], np.eye(3)), nxt
            assert cur.spglib_type(cur.hall_ops(nxt["hall"]))["number"] == s["num"]
    for row, shift in EXTRA_ORIGIN_1.items():
        s, nb = legacy[row - 1], by_hm(legacy, legacy[row - 1]["hm"][:-2])
        assert s["label"] == "" and abs(nb["row"] - row) <= 2, s
        moved = sgtbx.space_group_info(symbol="Hall: " + nb["hall"]).change_basis(
            sgtbx.change_of_basis_op("x-%s,y-%s,z-%s" % shift))
        assert moved.group() == sgtbx.space_group_info(symbol="Hall: " + s["hall"]).group(), s


# The copy rules of the boxes: row -> row whose box it takes.
BOX_COPIES = {2: 1, 3: 1, 4: 1, 5: 1, 6: 1, 7: 1, 9: 8, 10: 8, 11: 8, 12: 8, 13: 8, 14: 8}
BOX_COPY_BY_HM = {"B 1 21/M 1": "P 1 21/M 1", "B 21/M": "P 1 21/M 1", "F 1 2/M 1": "C 1 2/M 1",
                  "F 2/M": "C 1 2/M 1", "C 1 1 2/A": "P 1 1 2/A", "B 1 21/C 1": "P 1 21/C 1",
                  "B 21/C": "P 1 21/C 1", "C -4 2 D": "P -4 B 2", "F -4 D 2": "I -4 2 D",
                  "F 4/M M M": "I 4/M M M"}
PERMUTED = {"ba-c": (1, 0, 2), "cab": (2, 0, 1), "-cba": (2, 1, 0), "bca": (1, 2, 0), "a-cb": (0, 2, 1)}
OWN_BOXES = {386, 388}   # A B A A:1 and A C A A:1 hold boxes of their own
MENDED = {362, 400, 429, 458, 477, 541}


def test_box_copy_and_permutation_rules(legacy):
    for row, src in BOX_COPIES.items():
        assert legacy[row - 1]["asu"] == legacy[src - 1]["asu"], row
    for hm, src in BOX_COPY_BY_HM.items():
        assert by_hm(legacy, hm)["asu"] == by_hm(legacy, src)["asu"], hm
    for s, prev in zip(legacy[1:], legacy):
        if (s["num"], s["hall"], s["label"]) == (prev["num"], prev["hall"], prev["label"]):
            assert s["asu"] == prev["asu"], s
    for s in legacy:
        if 16 <= s["num"] <= 74 and s["label"].lstrip("12") in PERMUTED and s["row"] not in OWN_BOXES:
            ref, axis = axis_reference(legacy, s)
            p, b = PERMUTED[axis], ref["asu"]
            assert s["asu"] == tuple(b[p[i]] for i in range(3)) + tuple(b[3 + p[i]] for i in range(3)), s
    assert sum(1 for s in legacy if s["asu"] == (0, 0, 0, 24, 24, 24)) == 63


def covers(s):
    """Every point of the 1/24 grid offset by 1/48 has an image in the closed box."""
    grid = (np.array(list(itertools.product(range(24), repeat=3))) * 2 + 1)   # in 48ths
    lo, hi = np.array(s["asu"][:3]) * 2, np.array(s["asu"][3:]) * 2
    covered = np.zeros(len(grid), dtype=bool)
    for op in cur.hall_ops(s["hall"]):
        r = np.array(op.rot) // gemmi.Op.DEN
        t = np.array(op.tran) * 48 // gemmi.Op.DEN
        img = (grid @ r.T + t) % 48
        shifted = np.ceil((lo - img) / 48.0) * 48 + img   # the first translate at or above lo
        covered |= (shifted <= hi).all(axis=1)
    return int((~covered).sum())


BOX_SAMPLE = MENDED | {1, 8, 27, 111, 283, 284, 356, 457, 498, 499, 526, 604, 612} | set(range(1, 613, 40))


@pytest.mark.sweep
@pytest.mark.parametrize("part", range(cur.PARTS))
def test_every_box_covers_the_cell(legacy, part):
    rows = [s for s in legacy if not SAMPLED or s["row"] in BOX_SAMPLE][part::cur.PARTS]
    assert rows
    bad = [(s["row"], s["hm"], n) for s in rows for n in [covers(s)] if n]
    assert bad == []


# ---------------------------------------------------------------------------
# generator strings
# ---------------------------------------------------------------------------

def test_generator_strings_equal_the_current_rows_and_their_settings(tool, legacy):
    rows = {int(f[0]): f[1] for f in dump(tool, TOOL, "generators")}
    assert rows == {int(f[0]): f[1] for f in dump(tool, cur.TOOL, "generators")}
    for n, row in rows.items():
        sym = row[:10].rstrip().upper()
        s = legacy[spg_data.standard_row(legacy, n) - 1]
        assert s["hm"] == sym and s["num"] == n, n
        gens = [t.strip() for t in row[12:].split(";")]
        expect = {(rot, tuple(Fraction(t, 24) for t in tr)) for rot, tr in cur.op_set(cur.hall_ops(s["hall"]))}
        assert itgen.closure(gens) == expect, n


# ---------------------------------------------------------------------------
# Wyckoff table
# ---------------------------------------------------------------------------

@pytest.fixture(scope="module")
def wyckoff(tool):
    return [dict(row=int(f[0]), symbol=f[1], norbits=int(f[2]), orbits=f[3:])
            for f in dump(tool, TOOL, "wyckoff")]


def test_wyckoff_rows_against_the_current_table_and_the_held_rows(tool, legacy, wyckoff):
    current = [dict(row=int(f[0]), symbol=f[1], norbits=int(f[2]), orbits=f[3:])
               for f in dump(tool, cur.TOOL, "wyckoff")]
    held = {int(r[0]): (r[1], int(r[2]), r[3:]) for r in spg_data.rows("legacy_wyckoff_fixed.tsv")}
    assert len(held) == 53
    for w, c in zip(wyckoff, current):
        assert w["symbol"] == c["symbol"]
        if w["row"] in held:
            assert (w["symbol"], w["norbits"], w["orbits"]) == held[w["row"]], w["row"]
        else:
            assert w == c, w["row"]
    assert sorted(w["row"] for w, c in zip(wyckoff, current) if w != c) == [17, 18, 23, 24, 26, 86, 153, 202, 264]
    hms = {s["hm"] for s in legacy}
    assert all(w["symbol"] in hms for w in wyckoff)
    for w in wyckoff:
        assert len(w["orbits"]) == w["norbits"]
        for t in w["orbits"]:
            comps = t.split(",")
            assert len(t) <= 12 and len(comps) == 3 and all(cur.TRIPLET_COORD.fullmatch(c) for c in comps), t


def test_wyckoff_cell_choices_follow_cell_choice_one(wyckoff):
    by = {w["symbol"]: w["orbits"] for w in wyckoff}
    for c1, c2, c3 in (("C 2", "A 2", "I 2"), ("C M", "A M", "I M"), ("C 2/M", "A 2/M", "I 2/M"),
                       ("P 2/C", "P 2/N", "P 2/A"), ("P 21/C", "P 21/N", "P 21/A"),
                       ("C 2/C", "A 2/N", "I 2/A")):
        assert wyck.carry_cell_choice(by[c1], 2) == by[c2], c2
        assert wyck.carry_cell_choice(by[c1], 3) == by[c3], c3


def test_wyckoff_triplets_lie_on_distinct_orbits(legacy, wyckoff):
    for w in wyckoff:
        ops = cur.hall_ops(by_hm(legacy, w["symbol"])["hall"])
        rot = np.array([op.rot for op in ops], dtype=float) / gemmi.Op.DEN
        tran = np.array([op.tran for op in ops], dtype=float) / gemmi.Op.DEN
        points = [cur.point_of(t) for t in w["orbits"]]
        for i, p in enumerate(points):
            images = rot @ p + tran                       # the orbit of p, centring included
            for j in range(i + 1, len(points)):
                d = (images - points[j] + 0.5) % 1 - 0.5
                assert np.abs(d).max(axis=1).min() > 1e-6, (w["symbol"], w["orbits"][i], w["orbits"][j])


# Cell-choice rows whose letters follow cell choice 1 rather than International Tables.
CARRIED_LETTERS = {17, 18, 23, 24, 26}
WYCKOFF_SAMPLE = cur.SAMPLE_ROWS | CARRIED_LETTERS | {86, 153, 202, 264}


@pytest.mark.sweep
@pytest.mark.parametrize("part", range(cur.PARTS))
def test_wyckoff_letters_agree_with_spglib(legacy, wyckoff, part):
    rows = cur.by_orbit_count([w for w in wyckoff if not SAMPLED or w["row"] in WYCKOFF_SAMPLE])[part::cur.PARTS]
    assert rows
    # the shared helper finds the rhombohedral-axes C settings under their current names
    aliases = [dict(by_hm(legacy, hm), hm=hm.replace(" C:", " N:")) for hm in ("R 3 C:R", "R -3 C:R")]
    found = cur.wyckoff_letters(legacy + aliases, rows)
    swapped = []
    for w in rows:
        sites, general = found[w["row"]]
        assert general == {cur.LETTERS[w["norbits"]]}, w["symbol"]
        letters = [letter for letter, _, _ in sites]
        if letters != list(cur.LETTERS[: w["norbits"]]):
            swapped.append(w["row"])
    assert sorted(swapped) == sorted(CARRIED_LETTERS & {w["row"] for w in rows})


# ---------------------------------------------------------------------------
# transformation table
# ---------------------------------------------------------------------------

@pytest.fixture(scope="module")
def schoenflies(tool):
    return {int(f[0]): f[1] for f in dump(tool, TOOL, "schoenflies")}


FIELDS = {"ML": (6, 23), "KO": (23, 41), "BC": (41, 73), "ZA": (73, 91)}


def test_schoenflies_entries_equal_the_current_table(tool, schoenflies):
    current = {int(f[0]): f[1] for f in dump(tool, cur.TOOL, "schoenflies")}
    assert sorted(schoenflies) == list(range(1, 231))
    for n, rec in schoenflies.items():
        assert len(rec) == 91
        assert rec[:6] == current[n][:6]
        for a, b in FIELDS.values():
            assert rec[a:b].strip() == current[n][a:b].strip(), n
        differs = rec != current[n]
        assert differs == (n in (38, 39, 40, 41, 57)), n
        if differs:
            assert rec[23] == " " and rec[24] == "-", n


def test_schoenflies_invariants(legacy, schoenflies):
    centred_det = {"P": 1, "A": 2, "B": 2, "C": 2, "I": 2, "F": 4, "R": 3}
    for n, rec in schoenflies.items():
        std = legacy[spg_data.standard_row(legacy, n) - 1]
        ops = cur.hall_ops(std["hall"])
        for code, (a, b) in FIELDS.items():
            q, _ = cur.entry_matrix(rec[a:b].replace(" ", ""))
            det = round(np.linalg.det(q))
            qi = np.linalg.inv(q)
            for op in ops.sym_ops:
                wp = q @ (np.array(op.rot) / gemmi.Op.DEN) @ qi
                assert np.allclose(wp, np.round(wp)), (n, code)
            if code == "ML":
                assert det == 1, n
            elif code == "KO":
                assert det == (3 if n in cur.RHOMBOHEDRAL else -1 if n in (26, 30, 62, 63, 64) else 1), n
            elif code == "ZA":
                assert det == (3 if n in cur.RHOMBOHEDRAL else 1), n
            else:
                assert det == centred_det[std["hm"][0]], n
                for c in ops.cen_ops:
                    v = q @ (np.array(c) / gemmi.Op.DEN)
                    assert np.allclose(v, np.round(v)), (n, c)
