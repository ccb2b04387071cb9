"""The compiled magnetic space-group table against spglib and gemmi.

For every BNS serial s and its record r = BNS_to_OG(s): the numbers and type
against spglib's magnetic space-group types; the spatial operations of the
generator list against gemmi's operations of the standard Hall symbol of the
BNS space group; the time reversal against spglib's magnetic database; the
group of the magnetic Hall symbol (read by the reader below) against the group
of the generators; the type read from the group; the parent group of the UNI
symbols of type IV.

Operations are (R, t, T): R nine integers by rows, t three integers in 1/24
of the cell edges reduced into [0, 24), T = 1 or -1. Sets compare modulo
integer translations. With VTLO_SWEEP_SAMPLE set, the sweeps check a fixed
sample of records.
"""
import functools
import re
import sys

import gemmi
import pytest
import spglib

from conftest import SOURCE_DIR

sys.path.insert(0, str(SOURCE_DIR / "tools"))
import spg_data  # noqa: E402

from magnetic_reference import (DEN, ID, MINUS_ID, SPGLIB_TIME_REVERSAL_DIFFERS, TWO_ORIGINS, SETTINGS,
                                close, from_gemmi, generator_group, hall_group, load_table,
                                origin_1_to_2, origin_shift, record_type, serials, shifted, spatial,
                                triplet)


@pytest.fixture(scope="module")
def table(tool):
    return load_table(tool)


def standard_hall(g):
    return SETTINGS[spg_data.standard_row(SETTINGS, g) - 1]["hall"]


# --- magnetic Hall symbols ------------------------------------------------------

ANTI = {"a": (12, 0, 0), "b": (0, 12, 0), "c": (0, 0, 12), "n": (12, 12, 12),
        "A": (0, 12, 12), "B": (12, 0, 12), "C": (12, 12, 0), "I": (12, 12, 12)}


def magnetic_hall_group(mhall):
    """Reads a magnetic Hall symbol: gemmi for each spatial term, "'" after a
    term for its time reversal, "-1'" the primed inversion, "1'" the time
    reversal, "1'x" the anti-translation x (on R, "I" is (0, 0, 1/2)), and a
    closing "(p q r)" the origin change v in twelfths, (R, t) -> (R, t+v-Rv)."""
    m = re.fullmatch(r"(.*?)(?: \((-?\d+) (-?\d+) (-?\d+)\))?", mhall)
    body = m.group(1)
    v = tuple(2 * int(x) for x in m.group(2, 3, 4)) if m.group(2) else (0, 0, 0)
    words = body.split(" ")
    lattice = words[0]
    gens = []           # time reversal, anti-translation, primed inversion
    spatial_words = []
    for w in words[1:]:
        if w == "1'":
            gens.append((ID, (0, 0, 0), -1))
        elif re.fullmatch(r"1'[abcnABCI]", w):
            vec = (0, 0, 12) if (lattice.lstrip("-") == "R" and w[2] == "I") else ANTI[w[2]]
            gens.append((ID, vec, -1))
        elif w == "-1'":
            gens.append((MINUS_ID, (0, 0, 0), -1))
        else:
            spatial_words.append(w)
    # Hall's axis rules depend on the preceding terms: gemmi reads the whole
    # spatial symbol and gives one operation per term, in order.
    whole = gemmi.generators_from_hall(" ".join([lattice] + [w.rstrip("'") for w in spatial_words]))
    sym = [from_gemmi(o) for o in whole.sym_ops][1:]
    terms = [w for w in spatial_words if w.rstrip("'") != "1"]
    assert len(sym) == len(terms) + (1 if lattice.startswith("-") else 0), mhall
    for k, w in enumerate(terms):
        r, t, _ = sym[k]
        gens.append((r, t, -1 if w.endswith("'") else 1))
    if lattice.startswith("-"):
        gens.append(sym[-1])
    for c in whole.cen_ops:
        gens.append((ID, tuple((x * DEN // gemmi.Op.DEN) % DEN for x in c), 1))
    return close(shifted(gens, v) if v != (0, 0, 0) else gens)


def test_magnetic_hall_examples():
    # Pm'm2': the Hall symbol and the generators give one group.
    assert magnetic_hall_group("P 2' -2'") == generator_group("-x,y,z,-1;x,-y,z,1;-x,-y,z,-1")
    # On an R lattice the anti-translation "I" is (0, 0, 1/2): 18 operations.
    g = magnetic_hall_group("R 3 1'I")
    assert len(g) == 18
    assert g == generator_group("x+2/3,y+1/3,z+1/3,1;-y,x-y,z,1;x,y,z+1/2,-1")
    # The change of origin moves the operations: "2c" becomes -y,-x,-z+1/3.
    g = magnetic_hall_group("P 64 2c 1'c (0 0 -1)")
    assert triplet("-y,-x,-z+1/3,1") in g
    assert triplet("-y,-x,-z+1/2,1") not in g


# --- sweeps ---------------------------------------------------------------------

def test_numbers_and_types_against_spglib(table):
    recs, bns_to_og = table
    for s in range(1, 1652):
        r = bns_to_og[s]
        rec = recs[r]
        t = spglib.get_magnetic_spacegroup_type(s)
        assert t["bns_number"] == rec["bns_num"], (s, r)
        assert t["og_number"] == rec["og_num"], (s, r)
        assert int(t["og_number"].split(".")[2]) == r
        assert t["type"] == record_type(rec), (s, r)


@pytest.mark.sweep
def test_spatial_parts_against_gemmi(table):
    recs, bns_to_og = table
    for s in serials():
        r = bns_to_og[s]
        rec = recs[r]
        group = generator_group(rec["generators"])
        g = int(rec["bns_num"].split(".")[0])
        if record_type(rec) == 4:
            ops = frozenset(o for o in group if o[2] == 1)
        else:
            ops = spatial(group)
        assert ops == hall_group(standard_hall(g)), (s, r, rec["bns_symb"])


def test_two_origin_numbers():
    assert len(TWO_ORIGINS) == 24


@pytest.mark.sweep
def test_time_reversal_against_spglib(table):
    recs, bns_to_og = table
    for s in serials():
        r = bns_to_og[s]
        rec = recs[r]
        d = spglib.get_magnetic_symmetry_from_database(s)
        ops = set()
        for rot, tr, rev in zip(d["rotations"], d["translations"], d["time_reversals"]):
            t = tuple(int(round(x * DEN)) % DEN for x in tr)
            ops.add((tuple(int(v) for v in rot.flatten()), t, -1 if rev else 1))
        theirs = frozenset(ops)
        g = int(rec["bns_num"].split(".")[0])
        if g in TWO_ORIGINS:
            theirs = shifted(theirs, origin_1_to_2(g))
        ours = generator_group(rec["generators"])
        if s in SPGLIB_TIME_REVERSAL_DIFFERS:
            assert spatial(theirs) == spatial(ours), (s, r)
            assert theirs != ours, (s, r)
        else:
            assert theirs == ours, (s, r, rec["bns_symb"])


def symbol_primes(rec):
    """The primes of the BNS symbol's elements in order, element "1" and the
    final "1'" of type II left out."""
    s = rec["bns_symb"]
    body = s[3:] if s[1] == "_" else s[1:]
    if record_type(rec) == 2:
        body = body[:-2]
    out = []
    for el in re.findall(r"-?\d(?:_\d)?'?|[mabcdne]'?", body):
        if el.rstrip("'") == "1":
            continue
        out.append(-1 if el.endswith("'") else 1)
    return out


def centring_count(rec):
    s = rec["bns_symb"]
    g = int(rec["bns_num"].split(".")[0])
    if s[0] == "F":
        return 1 if g >= 195 else 2
    return 0 if s[0] == "P" else 1


@pytest.mark.sweep
def test_generators_follow_the_symbol(table):
    # Centrings first with T = 1, one operation per symbol element with its
    # prime (types I, III) or T = 1 (II, IV), then 1' or the anti-translation;
    # this is how the 12 spglib differences are settled.
    recs, _ = table
    for r, rec in recs.items():
        gens = [triplet(g) for g in rec["generators"].split(";")]
        mtype = record_type(rec)
        n = centring_count(rec)
        assert all(g[0] == ID and g[2] == 1 for g in gens[:n]), r
        body = gens[n:]
        if r == 1:
            assert body == [triplet("x,y,z,1")]
            continue
        primes = symbol_primes(rec)
        if mtype in (2, 4):
            assert body[-1][0] == ID and body[-1][2] == -1, r
            assert (body[-1][1] == (0, 0, 0)) == (mtype == 2), r
            body = body[:-1]
            primes = [1] * len(primes)
        assert [g[2] for g in body] == primes, (r, rec["bns_symb"])


def test_records_of_one_space_group_share_their_operations(table):
    # Types II and III list the operations of the type I record of their G
    # with the same translations (type II adding "x,y,z,-1"); type IV those of
    # the type I record of its BNS space group, then the anti-translation.
    # Records 2 and 3 leave out the identity of record 1.
    recs, _ = table
    type_i = {}
    for r, rec in recs.items():
        if record_type(rec) == 1:
            type_i[int(rec["bns_num"].split(".")[0])] = [g.rsplit(",", 1)[0] for g in rec["generators"].split(";")]
    assert len(type_i) == 230
    for r, rec in recs.items():
        mtype = record_type(rec)
        if mtype == 1:
            continue
        g = int(rec["bns_num"].split(".")[0])
        ops = rec["generators"].split(";")
        if mtype in (2, 4):
            ops = ops[:-1]
        want = [] if g == 1 else type_i[g]
        assert [o.rsplit(",", 1)[0] for o in ops] == want, (r, rec["bns_symb"])
        if mtype in (2, 4):
            assert all(o.endswith(",1") for o in ops), r


@pytest.mark.sweep
def test_magnetic_hall_gives_the_generators_group(table):
    recs, bns_to_og = table
    for s in serials():
        r = bns_to_og[s]
        rec = recs[r]
        assert magnetic_hall_group(rec["mhall"]) == generator_group(rec["generators"]), (r, rec["mhall"])


@pytest.mark.sweep
def test_type_read_from_the_group(table):
    recs, bns_to_og = table
    for s in serials():
        r = bns_to_og[s]
        rec = recs[r]
        group = generator_group(rec["generators"])
        primed = [o for o in group if o[2] == -1]
        if not primed:
            read = 1
        elif (ID, (0, 0, 0), -1) in group:
            read = 2
        elif any(o[0] == ID for o in primed):
            read = 4
        else:
            read = 3
        assert read == record_type(rec), r
        uni = rec["uni"]
        assert {1: uni.endswith(".1"), 2: uni.endswith(".1'"), 3: uni == rec["bns_symb"],
                4: ".1'_" in uni and uni.endswith("]")}[read], r
        assert (rec["og_symb"] == rec["bns_symb"]) == (read != 4), r
        if read != 1:
            assert 2 * len(primed) == len(group), r


def parent_rows(parent):
    """The 2.101 rows whose symbol, written as the UNI parents are, is parent."""
    out = []
    for row in SETTINGS:
        hm = row["hm"].split(":")[0]
        parts = hm.split(" ")
        if 3 <= row["num"] <= 15 and len(parts) == 4:
            parts = [parts[0]] + [p for p in parts[1:] if p != "1"]
            hm = " ".join(parts)
        c = spg_data.compact_hm(hm)
        if c[0] + c[1:].lower() == parent:
            out.append(row)
    return out


# The parent-group sweep is cut into parts of every PARTS-th type-IV group
# it checks, so that a parallel run spreads it over its workers.
PARTS = 12


@pytest.mark.sweep
@pytest.mark.parametrize("part", range(PARTS))
def test_type_iv_parent_groups(table, part):
    from fractions import Fraction
    recs, bns_to_og = table
    turned_count = 0
    type_iv = [r for r, rec in recs.items() if record_type(rec) == 4]
    for rec in (recs[r] for r in type_iv):
        if rec["uni"].split("[")[1].startswith("r"):
            turned_count += 1
            g = int(rec["bns_num"].split(".")[0])
            assert 75 <= g <= 142 and rec["bns_symb"][:3] in ("P_C", "I_c"), rec["bns_symb"]
    assert turned_count == 68
    chosen = set(serials())
    for r in [r for r in type_iv if bns_to_og_inverse(bns_to_og)[r] in chosen][part::PARTS]:
        rec = recs[r]
        parent = rec["uni"].split("[")[1][:-1]
        turned = parent.startswith("r")
        parent = parent.lstrip("r")
        fam = spatial(generator_group(rec["generators"]))
        trans = [t for rr, t, _ in fam if rr == ID]
        dirs = [(1, -1, 0), (1, 1, 0), (0, 0, 1)] if turned else [(1, 0, 0), (0, 1, 0), (0, 0, 1)]
        cols = []
        for d in dirs:
            lam = min([Fraction(k, 4) for k in (1, 2) if tuple((DEN * k // 4 * x) % DEN for x in d) in trans]
                      + [Fraction(1)])
            cols.append([lam * x for x in d])
        rows = parent_rows(parent)
        assert rows, parent
        found = False
        for sign in (1, -1):
            P = [[cols[j][i] * (sign if j < 2 else 1) for j in range(3)] for i in range(3)]
            ops = in_cell(fam, P)
            for row in rows:
                if origin_shift(ops, hall_group(row["hall"]), step=1) is not None:
                    found = True
                    break
            if found:
                break
        assert found, (r, rec["uni"])


@functools.lru_cache(maxsize=None)
def _inverse(items):
    return {r: s for s, r in items}


def bns_to_og_inverse(bns_to_og):
    return _inverse(tuple(sorted(bns_to_og.items())))


def in_cell(ops, P):
    """The operations in the cell whose axes are the columns of P (exact)."""
    from fractions import Fraction
    det = (P[0][0] * (P[1][1] * P[2][2] - P[1][2] * P[2][1]) - P[0][1] * (P[1][0] * P[2][2] - P[1][2] * P[2][0])
           + P[0][2] * (P[1][0] * P[2][1] - P[1][1] * P[2][0]))
    inv = [[None] * 3 for _ in range(3)]
    for i in range(3):
        for j in range(3):
            rr = [k for k in range(3) if k != j]
            cc = [k for k in range(3) if k != i]
            inv[i][j] = (-1) ** (i + j) * (P[rr[0]][cc[0]] * P[rr[1]][cc[1]] - P[rr[0]][cc[1]] * P[rr[1]][cc[0]]) / det
    out = set()
    for r, t, s in ops:
        R = [[r[3 * i + j] for j in range(3)] for i in range(3)]
        RP = [[sum(R[i][k] * P[k][j] for k in range(3)) for j in range(3)] for i in range(3)]
        R2 = [[sum(inv[i][k] * RP[k][j] for k in range(3)) for j in range(3)] for i in range(3)]
        t2 = [sum(inv[i][k] * Fraction(t[k], DEN) for k in range(3)) for i in range(3)]
        assert all(x.denominator == 1 for row in R2 for x in row)
        tt = tuple(int(x * DEN) % DEN if (x * DEN).denominator == 1 else None for x in t2)
        if None in tt:
            return frozenset()
        out.add((tuple(int(x) for row in R2 for x in row), tt, s))
    return frozenset(out)
