"""Identify_Group on whole sets, against gemmi 0.5.7 and spglib 2.0.2.

The shipped magnetic database is found by the normal lookup. "The standard
operations" of database group n are the closure of the generator list of the
magnetic-table record BNS_to_OG(n) (the database's own BNS setting), as the
tool builds it. For every identification: ierr 0 and nothing written on
standard output, mat2std_shu carries the group's operators onto the standard
operations of numshu modulo the lattice translations of the standard setting
(as a set), and mat_from_std is its exact inverse.

1. every row of the 612-row settings table (built from its Hall symbol):
   numspg the row's number, numshu spglib's type-1 group of that number;
2. every entry of gemmi.spacegroup_table() (built from its operations): the
   same with gemmi's number;
3. the 1651 groups from the magnetic-table generators: numshu n; bns_num,
   og_num and the row in uni_num against spglib's bns_number, og_number and
   litvin_number, numspg against spglib's number;
4. the 1651 groups from spglib's get_magnetic_symmetry_from_database(uni):
   numshu the uni number (spglib's setting differs for some: origin choice 1,
   time reversal on other axes for the orthorhombic serials listed below);
5. the 1651 groups in alternative settings of determinant +1 per crystal
   system, the operators transformed here with exact fractions.
The tool is tests/symmetry/identify_group_tool.cpp. With VTLO_SWEEP_SAMPLE
set, the sweeps take every 25th case.
"""
import importlib.util
import math
import os
import pathlib
import re
from fractions import Fraction as F

import pytest

import gemmi
import spglib

from conftest import shared_value

ROOT = pathlib.Path(__file__).resolve().parents[3]
TOOL = "identify_group_tool"
GEMMI_VERSION = "0.5.7"
SPGLIB_VERSION = "2.0.2"


def sample(items):
    return items[::25] if os.environ.get("VTLO_SWEEP_SAMPLE") else items


# --- texts --------------------------------------------------------------------------

TERM = re.compile(r"[+-]?[^+-]+")


def linear(expr, letters):
    """Coefficients of the letters and the constant of a linear expression
    such as "-a/2+b/2", "2a/3-c/3", "x+1/2", "-x+y"."""
    coef = [F(0)] * len(letters)
    const = F(0)
    for term in TERM.findall(expr.replace(" ", "")):
        sign = -1 if term[0] == "-" else 1
        body = term.lstrip("+-")
        letter = next((c for c in body if c in letters), None)
        if letter is None:
            const += sign * F(body)
            continue
        rest = body.replace(letter, "")
        if rest == "":
            value = F(1)
        elif rest.startswith("/"):
            value = F(1, int(rest[1:]))
        elif rest.endswith("/"):
            value = F(rest[:-1])
        else:
            value = F(rest)
        coef[letters.index(letter)] += sign * value
    return coef, const


def parse_op(symbol):
    """(rotation rows, translation, time reversal) of "x+1/2,-y,z,+1"."""
    items = symbol.split(",")
    rows, tran = [], []
    for e in items[:3]:
        c, k = linear(e, "xyz")
        rows.append(tuple(c))
        tran.append(k)
    tinv = int(items[3]) if len(items) > 3 else 1
    return tuple(rows), tuple(tran), tinv


def parse_setting(text):
    """(P, origin): the columns of P are the new basis vectors in the old basis."""
    basis, origin = text.split(";")
    cols = [linear(e, "abc")[0] for e in basis.split(",")]
    p = [[cols[j][i] for j in range(3)] for i in range(3)]
    return p, [F(x) for x in origin.split(",")]


def op_text(rot, tran, tinv):
    out = []
    for i in range(3):
        s = ""
        for c, v in zip(rot[i], "xyz"):
            if c:
                s += ("+" if c > 0 else "-") + ("" if abs(c) == 1 else str(abs(c))) + v
        if tran[i]:
            s += ("+" if tran[i] > 0 else "-") + str(abs(tran[i]))
        out.append(s.lstrip("+"))
    return ",".join(out) + ("," + ("+1" if tinv == 1 else "-1"))


# --- exact arithmetic -----------------------------------------------------------------

def mat_mul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)] for i in range(3)]


def mat_vec(a, v):
    return [sum(a[i][k] * v[k] for k in range(3)) for i in range(3)]


def det(m):
    return (m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
            + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]))


def inverse(m):
    d = det(m)
    cof = [[(m[(j + 1) % 3][(i + 1) % 3] * m[(j + 2) % 3][(i + 2) % 3]
             - m[(j + 1) % 3][(i + 2) % 3] * m[(j + 2) % 3][(i + 1) % 3]) for j in range(3)] for i in range(3)]
    return [[F(cof[i][j]) / d for j in range(3)] for i in range(3)]


def scaled(m):
    """(integer matrix, denominator) with m = integer matrix / denominator."""
    den = 1
    for row in m:
        for x in row:
            den = den * F(x).denominator // math.gcd(den, F(x).denominator)
    return [[int(F(x) * den) for x in row] for row in m], den


def transform(ops, p, origin):
    """The operators in the new setting (x_old = P x_new + origin)."""
    pinv = inverse(p)
    pi, dp = scaled(p)
    qi, dq = scaled(pinv)
    dd = dp * dq
    out = []
    for rot, tran, tinv in ops:
        w = [[int(x) for x in r] for r in rot]
        prod = [[sum(qi[i][k] * sum(w[k][l] * pi[l][j] for l in range(3)) for k in range(3)) for j in range(3)]
                for i in range(3)]
        wn = tuple(tuple(x // dd if x % dd == 0 else F(x, dd) for x in r) for r in prod)
        t = [sum(w[i][k] * origin[k] for k in range(3)) + tran[i] - origin[i] for i in range(3)]
        out.append((wn, tuple(mat_vec(pinv, t)), tinv))
    return out


def mod1(v):
    return tuple(x - (x.numerator // x.denominator) for x in v)


IDENTITY = ((1, 0, 0), (0, 1, 0), (0, 0, 1))


def coset_keys(ops, lattice):
    keys = set()
    for rot, tran, tinv in ops:
        if any(F(x).denominator != 1 for r in rot for x in r):
            return None
        keys.add((tuple(tuple(int(x) for x in r) for r in rot), tinv,
                  min(mod1([a + b for a, b in zip(tran, l)]) for l in lattice)))
    return keys


def standard_keys(ops):
    lattice = sorted({mod1(t) for r, t, ti in ops if r == IDENTITY and ti == 1})
    return coset_keys(ops, lattice), lattice


# --- the tool ---------------------------------------------------------------------------

class Answer:
    def __init__(self, line):
        f = line.split(" | ")
        assert len(f) == 19, line
        self.build_err = int(f[0])
        self.ierr = int(f[1])
        unb = [x[1:-1] if x.startswith("[") and x.endswith("]") else x for x in f]
        self.msg = unb[2]
        self.numspg, self.numshu = int(f[3]), int(f[4])
        (self.pg, self.laue, self.crystalsys, self.spg_lat, self.bns_num, self.bns_symb, self.og_num,
         self.og_symb, self.uni, self.uni_num, self.mat2std_shu, self.mat_from_std) = unb[5:17]
        self.ops = [parse_op(s) for s in f[17].split(";")] if f[17] else []
        self.printed = unb[18]


def run(tool, requests):
    out = tool(TOOL, input_text="".join(r + "\n" for r in requests)).splitlines()
    assert len(out) == len(requests)
    return [Answer(line) for line in out]


def check_common(a, std):
    """ierr 0, silent, operators carried onto the standard ones, inverse exact."""
    if a.build_err or a.ierr:
        return [f"error {a.msg.strip()}"]
    errs = []
    if a.printed:
        errs.append(f"printed {a.printed!r}")
    p, o = parse_setting(a.mat2std_shu)
    keys, lattice = std
    got = coset_keys(transform(a.ops, p, o), lattice)
    if got != keys:
        errs.append(f"mat2std_shu {a.mat2std_shu} does not carry the operators onto the standard ones")
    q, r = parse_setting(a.mat_from_std)
    if mat_mul(p, q) != [[F(int(i == j)) for j in range(3)] for i in range(3)] or \
            any(x != 0 for x in [u + v for u, v in zip(mat_vec(p, r), o)]):
        errs.append(f"mat_from_std {a.mat_from_std} is not the inverse of {a.mat2std_shu}")
    return errs


@pytest.fixture(scope="module")
def records(tool):
    rows = []
    for line in tool(TOOL, "magnetic").splitlines():
        n, row, gens = line.split(" | ")
        rows.append((int(n), int(row), gens))
    assert [r[0] for r in rows] == list(range(1, 1652))
    return rows


@pytest.fixture(scope="module")
def standard(tool, records, tmp_path_factory):
    """Answers and standard-operation keys of the 1651 database groups (made
    once for all the workers of a parallel run)."""
    def compute():
        answers = run(tool, ["G " + gens for _, _, gens in records])
        return answers, [standard_keys(a.ops) for a in answers]
    return shared_value(tmp_path_factory, "identify_group_standard", compute)


@pytest.fixture(scope="module")
def spglib_types():
    return {u: spglib.get_magnetic_spacegroup_type(u) for u in range(1, 1652)}


@pytest.fixture(scope="module")
def type1(spglib_types):
    """Space-group number -> uni number of its type-1 magnetic group."""
    return {t["number"]: u for u, t in spglib_types.items() if t["type"] == 1}


def test_type1_map_covers_every_space_group(type1):
    assert sorted(type1) == list(range(1, 231))


def type1_errors(a, num, standard, type1):
    """Differences of an answer from group number num taken as a type-1 group."""
    errs = check_common(a, standard[1][type1[num] - 1])
    if a.numspg != num:
        errs.append(f"numspg {a.numspg}")
    if a.numshu != type1[num]:
        errs.append(f"numshu {a.numshu}, spglib {type1[num]}")
    return errs


@pytest.mark.sweep
def test_every_row_of_the_settings_table(tool, standard, type1):
    from_tool = [line.split(" | ")[0] for line in tool("identify_tool", "settings").splitlines()]
    assert len(from_tool) == 612
    rows = sample(list(range(1, 613)))
    failures = []
    for row, a in zip(rows, run(tool, [f"T {r}" for r in rows])):
        num = int(from_tool[row - 1])
        errs = type1_errors(a, num, standard, type1)
        if errs:
            failures.append((row, errs))
    assert not failures, failures[:10]


@pytest.fixture(scope="module")
def gemmi_entries():
    spec = importlib.util.spec_from_file_location("gemmi_spacegroup_table",
                                                  ROOT / "tools" / "gemmi_spacegroup_table.py")
    mod = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(mod)
    return mod.entries()


@pytest.mark.sweep
def test_every_entry_of_gemmis_table(tool, standard, type1, gemmi_entries):
    entries = sample(gemmi_entries)
    requests = ["O " + ";".join(op["triplet"] + ",+1" for op in e["ops"]) for e in entries]
    failures = []
    for e, a in zip(entries, run(tool, requests)):
        num = e["number"]
        errs = type1_errors(a, num, standard, type1)
        if errs:
            failures.append((e["hall"], errs))
    assert not failures, failures[:10]


@pytest.mark.sweep
def test_every_magnetic_group_from_the_table_generators(standard, spglib_types, records):
    answers, keys = standard
    failures = []
    for n in sample(list(range(1, 1652))):
        a, t = answers[n - 1], spglib_types[n]
        errs = check_common(a, keys[n - 1])
        if a.numshu != n:
            errs.append(f"numshu {a.numshu}")
        if a.bns_num.strip() != t["bns_number"] or a.og_num.strip() != t["og_number"]:
            errs.append(f"numbers {a.bns_num.strip()} {a.og_num.strip()}")
        if len(a.bns_num) != 12 or len(a.og_num) != 12 or len(a.bns_symb) != 14 or len(a.uni) != 27:
            errs.append("field widths")
        if int(a.uni_num[:4]) != t["litvin_number"] or records[n - 1][1] != t["litvin_number"]:
            errs.append(f"uni_num {a.uni_num!r}")
        if a.numspg != t["number"]:
            errs.append(f"numspg {a.numspg}")
        if errs:
            failures.append((n, errs))
    assert not failures, failures[:10]


def spglib_ops(uni):
    d = spglib.get_magnetic_symmetry_from_database(uni)
    ops = []
    for r, t, tr in zip(d["rotations"], d["translations"], d["time_reversals"]):
        ops.append((tuple(tuple(int(x) for x in row) for row in r),
                    tuple(F(float(x)).limit_denominator(96) for x in t), -1 if tr else 1))
    return ops


# spglib 2.0.2 writes the operations of 12 orthorhombic serials (101, 178,
# 235, 256, 265, 280, 282, 283, 284, 319, 324, 329) with the time reversal on
# other axes than the database's BNS setting. Ten of them are still the same
# group in another setting; these two are another group of the database,
# pinned here as identified (uni -> numshu).
SPGLIB_OTHER_AXES = {282: 275, 284: 277}


@pytest.mark.sweep
def test_every_magnetic_group_from_spglibs_database(tool, standard):
    answers, keys = standard
    unis = sample(list(range(1, 1652)))
    requests = ["O " + ";".join(op_text(*op) for op in spglib_ops(u)) for u in unis]
    failures = []
    for u, a in zip(unis, run(tool, requests)):
        want = SPGLIB_OTHER_AXES.get(u, u)
        errs = check_common(a, keys[want - 1])
        if a.numshu != want:
            errs.append(f"numshu {a.numshu}")
        if errs:
            failures.append((u, errs))
    assert not failures, failures[:20]


def system_of(n):
    for last, name in ((7, "triclinic"), (98, "monoclinic"), (660, "orthorhombic"), (1230, "tetragonal"),
                       (1338, "trigonal"), (1502, "hexagonal"), (1651, "cubic")):
        if n <= last:
            return name


# Alternative settings of determinant +1 per crystal system, as a,b,c
# transformations with an origin shift.
ALTERNATIVE = {
    "triclinic": ["b,c,a;0,0,0", "a+b,b,c;1/8,1/4,3/8"],
    "monoclinic": ["-c,b,a-c;0,0,0", "c-a,b,-a;0,0,0", "c,-b,a;0,0,0", "-a,-b,c-a;0,0,0",
                   "a,-b,-a-c;1/8,1/4,3/8"],
    "orthorhombic": ["b,c,a;0,0,0", "c,a,b;0,0,0", "a,-c,b;0,0,0", "-c,b,a;1/8,1/4,3/8",
                     "b,a,-c;0,0,0"],
    "tetragonal": ["b,a,-c;0,0,0", "-b,a,c;1/8,1/4,3/8"],
    "trigonal": ["-a,-b,c;0,0,0", "-b,a-b,c;0,0,0", "b,a,-c;1/8,1/4,3/8"],
    "hexagonal": ["-b,a-b,c;0,0,0", "b,a,-c;1/8,1/4,3/8"],
    "cubic": ["b,c,a;0,0,0", "-b,a,c;0,0,0", "-a,c,b;1/8,1/4,3/8"],
}


def test_alternative_settings_have_determinant_one():
    for texts in ALTERNATIVE.values():
        for text in texts:
            assert det(parse_setting(text)[0]) == 1, text


# The sweep over the alternative settings is cut into parts of every
# PARTS-th group (of the sample when one is taken), so that a parallel run
# spreads it over its workers; together the parts cover every group once.
PARTS = 12


@pytest.mark.sweep
@pytest.mark.parametrize("part", range(PARTS))
def test_every_magnetic_group_in_alternative_settings(tool, standard, part):
    answers, keys = standard
    cases = []
    for n in sample(list(range(1, 1652)))[part::PARTS]:
        for text in ALTERNATIVE[system_of(n)]:
            p, o = parse_setting(text)
            ops = transform(answers[n - 1].ops, p, o)
            cases.append((n, text, "O " + ";".join(op_text(*op) for op in ops)))
    failures = []
    for (n, text, _), a in zip(cases, run(tool, [c[2] for c in cases])):
        errs = check_common(a, keys[n - 1])
        if a.numshu != n:
            errs.append(f"numshu {a.numshu}")
        if errs:
            failures.append((n, text, errs))
    assert not failures, failures[:20]
