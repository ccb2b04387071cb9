"""The shipped magnetic database data/magnetic_data.txt, loaded by the library.

magnetic_database_tool reads it through Read_Magnetic_Data with no argument and
no database variable set, from a working folder that does not hold it, so the
lookup falls back on the suite's data folder; the dump it prints is checked
against the built-in magnetic table (magnetic_spg_table_tool, the generators
closed into groups) and against spglib 2.0.2's magnetic database.
"""
import os
import subprocess
from collections import defaultdict

import pytest
import spglib

import magnetic_reference as M2
from conftest import build_dir

DEN = M2.DEN
ID = (1, 0, 0, 0, 1, 0, 0, 0, 1)


class Group:
    def __init__(self, f):
        self.g = int(f[1])
        self.bns_parts = (int(f[2]), int(f[3]))
        self.bns_num, self.uni, self.bns_symb = f[4], f[5], f[6]
        self.og_num, self.og_symb = f[10], f[11]
        self.type, self.nops, self.nwyck, self.nlat, self.og_nlat = (int(x) for x in f[12:17])
        self.sites = []                 # (npos, mult, letter)
        self.ops = defaultdict(list)    # "B"/"O" -> [(point, t1, t2, t3, den, tinv)]
        self.lat = defaultdict(list)    # "B"/"O" -> [(n1, n2, n3, den)]
        self.pos = defaultdict(list)    # ("B"/"O", site) -> [22 values, matrices row by row]


@pytest.fixture(scope="module")
def shipped(tmp_path_factory):
    env = {k: v for k, v in os.environ.items() if k not in ("VANTELO_DB", "MERIDEX")}
    exe = build_dir() / "test-tools" / "magnetic_database_tool"
    if not exe.exists():
        pytest.fail(f"test tool {exe} was not built")
    res = subprocess.run([str(exe)], cwd=tmp_path_factory.mktemp("work"), env=env,
                         capture_output=True, text=True, check=False)
    assert res.returncode == 0, res.stderr
    points = {"nonhex": {}, "hex": {}}
    groups = {}
    for line in res.stdout.splitlines():
        f = line.split("\t")
        kind = f[0]
        if kind == "P":
            points[f[1]][int(f[2])] = tuple(int(x) for x in f[5:14])
        elif kind == "G":
            groups[int(f[1])] = Group(f)
        elif kind == "W":
            groups[int(f[1])].sites.append((int(f[3]), int(f[4]), f[5]))
        elif kind == "O":
            groups[int(f[1])].ops[f[2]].append(tuple(int(x) for x in f[4:10]))
        elif kind == "L":
            groups[int(f[1])].lat[f[2]].append(tuple(int(x) for x in f[4:8]))
        elif kind == "X":
            groups[int(f[1])].pos[(f[2], int(f[3]))].append(tuple(int(x) for x in f[5:27]))
    assert len(points["nonhex"]) == 48 and len(points["hex"]) == 24
    assert sorted(groups) == list(range(1, 1652))
    return points, groups


def frac24(num, den):
    assert den > 0 and (DEN * num) % den == 0, (num, den)
    return (DEN * num // den) % DEN


def det(r):
    return (r[0] * (r[4] * r[8] - r[5] * r[7]) - r[1] * (r[3] * r[8] - r[5] * r[6])
            + r[2] * (r[3] * r[7] - r[4] * r[6]))


def general_position(gr):
    """The operations of site 1 as the group-setting code builds them: time
    reversal from the moment matrix (none when it equals det(R) R)."""
    ops = []
    for p in gr.pos[("B", 1)]:
        r, m = p[4:13], p[13:22]
        d = det(r)
        tinv = 1 if m == tuple(d * x for x in r) else -1
        ops.append((r, tuple(frac24(p[i], p[3]) for i in range(3)), tinv))
    if gr.type == 2:
        ops += [(r, t, -s) for r, t, s in ops]
    return ops


def full_group(gr):
    """The general position with its centring copies (lattice vectors 4 to L)."""
    ops = set(general_position(gr))
    for v in gr.lat["B"][3:]:
        c = tuple(frac24(v[i], v[3]) for i in range(3))
        ops |= {(r, tuple((t[i] + c[i]) % DEN for i in range(3)), s) for r, t, s in list(ops)}
    return frozenset(ops)


def tabulated_ops(gr, table):
    return {(table[o[0]], tuple(frac24(o[1 + i], o[4]) for i in range(3)), o[5]) for o in gr.ops["B"]}


def test_types_and_order(shipped):
    _, groups = shipped
    counts = defaultdict(int)
    for gr in groups.values():
        counts[gr.type] += 1
    assert dict(counts) == {1: 230, 2: 230, 3: 674, 4: 517}
    parts = [groups[g].bns_parts for g in range(1, 1652)]
    assert parts == sorted(parts) and len(set(parts)) == 1651
    assert all(groups[g].bns_num == f"{p[0]}.{p[1]}" for g, p in zip(range(1, 1652), parts))


def test_headers_equal_the_builtin_table(shipped, table):
    _, groups = shipped
    recs, bns_to_og = table
    for g, gr in groups.items():
        rec = recs[bns_to_og[g]]
        assert (gr.bns_num, gr.bns_symb, gr.uni, gr.og_num, gr.og_symb) == \
            (rec["bns_num"], rec["bns_symb"], rec["uni"], rec["og_num"], rec["og_symb"]), g


def test_counts_multiplicities_and_letters(shipped):
    _, groups = shipped
    for g, gr in groups.items():
        npos1, mult1, _ = gr.sites[0]
        assert mult1 == npos1 * (gr.nlat - 2), g
        assert gr.nops == (2 * npos1 if gr.type == 2 else npos1), g
        assert all(m == n * (gr.nlat - 2) for n, m, _ in gr.sites), g
        w = gr.nwyck
        assert [s[2] for s in gr.sites] == ["abcdefghijklmnopqrstuvwxyzA"[w - s] for s in range(1, w + 1)], g
        assert 0 <= gr.nops <= 96 and 0 <= gr.nlat <= 6 and 1 <= w <= 27
        assert all(0 <= n <= 96 for n, _, _ in gr.sites)
        assert gr.lat["B"][:3] == [(1, 0, 0, 1), (0, 1, 0, 1), (0, 0, 1, 1)], g
        if gr.type == 4:
            assert len(gr.ops["O"]) == gr.nops and 3 <= gr.og_nlat <= 6, g
        else:
            assert not gr.ops["O"] and gr.og_nlat == 0, g
    assert max(gr.nops for gr in groups.values()) == 96
    assert max(gr.nlat for gr in groups.values()) == 6
    assert max(gr.nwyck for gr in groups.values()) == 27
    assert max(gr.sites[0][0] for gr in groups.values()) == 96


def test_operators_use_the_hexagonal_table_in_groups_1231_to_1502(shipped):
    points, groups = shipped
    for g, gr in groups.items():
        hexagonal = 1231 <= g <= 1502
        right = points["hex"] if hexagonal else points["nonhex"]
        assert tabulated_ops(gr, right) == set(general_position(gr)), g
        if hexagonal:
            wrong = {k: v for k, v in points["nonhex"].items() if k <= 24}
            assert all(o[0] <= 24 for o in gr.ops["B"])
            assert tabulated_ops(gr, wrong) != set(general_position(gr)), g


@pytest.mark.sweep
def test_general_position_equals_the_builtin_generators_and_spglib(shipped, table):
    _, groups = shipped
    recs, bns_to_og = table
    for g in M2.serials():
        gr = groups[g]
        ours = full_group(gr)
        rec = recs[bns_to_og[g]]
        assert ours == M2.generator_group(rec["generators"]), (g, gr.bns_symb)
        d = spglib.get_magnetic_symmetry_from_database(g)
        theirs = frozenset((tuple(int(v) for v in rot.flatten()), tuple(int(round(x * DEN)) % DEN for x in tr),
                            -1 if rev else 1)
                           for rot, tr, rev in zip(d["rotations"], d["translations"], d["time_reversals"]))
        if gr.bns_parts[0] in M2.TWO_ORIGINS:
            theirs = M2.shifted(theirs, M2.origin_1_to_2(gr.bns_parts[0]))
        if g in M2.SPGLIB_TIME_REVERSAL_DIFFERS:
            assert M2.spatial(theirs) == M2.spatial(ours) and theirs != ours, g
        else:
            assert theirs == ours, (g, gr.bns_symb)


# the built-in table as its own tests load it (magnetic_spg_table_tool)
@pytest.fixture(scope="module")
def table(tool):
    return M2.load_table(tool)
