"""Reference helpers for the magnetic-group checks against spglib and gemmi.

Operations are (R, t, T): R nine integers by rows, t three integers in 1/24
of the cell edges reduced into [0, 24), T = 1 or -1. Sets compare modulo
integer translations. The adjustments of every spglib comparison live here:
the space groups with two origins, the shift that moves spglib's origin
choice 1 onto choice 2 of the database, and spglib's known time-reversal
differences.
"""
import functools
import os
import re
import sys

import gemmi

from conftest import SOURCE_DIR

sys.path.insert(0, str(SOURCE_DIR / "tools"))
import spg_data  # noqa: E402

DEN = 24
ID = (1, 0, 0, 0, 1, 0, 0, 0, 1)
MINUS_ID = (-1, 0, 0, 0, -1, 0, 0, 0, -1)

# spglib 2.0.2 puts time reversal on other axes than the BNS symbol in these
# BNS serials; the published operations match the symbol.
SPGLIB_TIME_REVERSAL_DIFFERS = {101, 178, 235, 256, 265, 280, 282, 283, 284, 319, 324, 329}


# --- operations ---------------------------------------------------------------

def mul(a, b):
    ra, ta, sa = a
    rb, tb, sb = b
    r = tuple(sum(ra[3 * i + k] * rb[3 * k + j] for k in range(3)) for i in range(3) for j in range(3))
    t = tuple((sum(ra[3 * i + k] * tb[k] for k in range(3)) + ta[i]) % DEN for i in range(3))
    return (r, t, sa * sb)


def close(gens):
    gens = [(r, tuple(v % DEN for v in t), s) for r, t, s in gens]
    group = {(ID, (0, 0, 0), 1)}
    todo = list(group)
    while todo:
        new = []
        for g in todo:
            for h in gens:
                p = mul(h, g)
                if p not in group:
                    group.add(p)
                    new.append(p)
        todo = new
        assert len(group) <= 800
    return frozenset(group)


def triplet(text):
    """'x-y,x,z+1/2,-1' -> (R, t, T)."""
    parts = text.split(",")
    assert len(parts) == 4, text
    rot, tra = [], []
    for p in parts[:3]:
        row = [0, 0, 0]
        const = 0
        for sign, term in re.findall(r"([+-]?)([xyz]|\d+/\d+)", p):
            v = -1 if sign == "-" else 1
            if term in "xyz":
                row["xyz".index(term)] += v
            else:
                num, den = term.split("/")
                assert (DEN * int(num)) % int(den) == 0, text
                const += v * DEN * int(num) // int(den)
        rot += row
        tra.append(const % DEN)
    return (tuple(rot), tuple(tra), int(parts[3]))


def from_gemmi(op, s=1):
    return (tuple(v // gemmi.Op.DEN for row in op.rot for v in row),
            tuple((v * DEN // gemmi.Op.DEN) % DEN for v in op.tran), s)


def hall_group(hall):
    return frozenset(from_gemmi(o) for o in gemmi.symops_from_hall(hall))


def spatial(group):
    return frozenset((r, t, 1) for r, t, _ in group)


def shifted(group, v):
    """Each (R, t) turned into (R, t + v - Rv)."""
    out = set()
    for r, t, s in group:
        rv = [sum(r[3 * i + k] * v[k] for k in range(3)) for i in range(3)]
        out.add((r, tuple((t[i] + v[i] - rv[i]) % DEN for i in range(3)), s))
    return frozenset(out)


def origin_shift(a, b, step=1):
    """A shift v (in 1/24) with shifted(a, v) == b, or None."""
    grid = range(0, DEN, step)
    gens = sorted(a)
    want = set(b)
    for x in grid:
        for y in grid:
            for z in grid:
                v = (x, y, z)
                if all(m in want for m in shifted(gens[:8], v)) and shifted(a, v) == b:
                    return v
    return None



# --- the compiled table ---------------------------------------------------------

def load_table(tool):
    """The built-in table through magnetic_spg_table_tool: (records by row, BNS_to_OG)."""
    recs = {}
    for line in tool("magnetic_spg_table_tool", "records").splitlines():
        f = line.split("\t")
        recs[int(f[0])] = dict(zip(["bns_num", "bns_symb", "og_num", "og_symb", "uni", "mhall",
                                    "generators"], f[1:]))
    bns_to_og = {}
    for line in tool("magnetic_spg_table_tool", "bns_to_og").splitlines():
        s, r = line.split("\t")
        bns_to_og[int(s)] = int(r)
    assert len(recs) == 1651 and len(bns_to_og) == 1651
    return recs, bns_to_og


def serials():
    if os.environ.get("VTLO_SWEEP_SAMPLE"):
        return sorted({1, 2, 3, 13, 101, 118, 139, 235, 661, 1230, 1242, 1338, 1402, 1502, 1651}
                      | set(range(5, 1652, 97)))
    return list(range(1, 1652))


def record_type(rec):
    s = rec["bns_symb"]
    if s[1] == "_":
        return 4
    k = int(rec["og_num"].split(".")[1])
    return {1: 1, 2: 2}.get(k, 3)


@functools.lru_cache(maxsize=None)
def generator_group(gens):
    return close([triplet(g) for g in gens.split(";")])


SETTINGS = spg_data.spg_settings()


@functools.lru_cache(maxsize=None)
def origin_1_to_2(g):
    """The shift that moves origin choice 1 of number g onto origin choice 2."""
    i = spg_data.standard_row(SETTINGS, g)
    one, two = SETTINGS[i - 2], SETTINGS[i - 1]
    assert one["num"] == g and one["label"].startswith("1") and two["label"].startswith("2")
    v = origin_shift(hall_group(one["hall"]), hall_group(two["hall"]), step=3)
    assert v is not None, g
    return v


TWO_ORIGINS = [g for g in range(1, 231)
               if SETTINGS[spg_data.standard_row(SETTINGS, g) - 1]["label"].startswith("2")]
