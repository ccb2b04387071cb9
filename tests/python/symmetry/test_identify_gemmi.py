"""Identification routines against gemmi 0.5.7, cctbx and spglib 2.0.2.

- Hall symbols: every Hall symbol of gemmi.spacegroup_table() and of the
  612-row settings table is read by Get_Generators_from_Hall; the group its
  generators close to (Set_Group_From_Generators) equals
  gemmi.symops_from_hall of the same symbol as a set (translations modulo 1),
  and the generators come in the count and order of the symbol's parts.
- Rotation analysis: for every distinct rotation part of gemmi's table, the
  order code, axis and sense against cctbx sgtbx.rot_mx(...).info(), and the
  four perpendicular lattice vectors against the power-sum rule.
- Point group, Laue class, crystal system and centring letter of every gemmi
  entry built from its operations; the same three fields of every magnetic
  group of spglib's database against gemmi for its space-group number.
- Standard symbols of the numbers 1 to 230 against the settings table rule and
  gemmi's reference settings.
- Magnetic Hall symbols of the 1651 records of the magnetic table: the closure
  equals that of the record's generator list, time reversal included; the
  magnetic lattice letters of every type-4 group equal those of its BNS symbol.
The tool is tests/symmetry/identify_tool.cpp. With VTLO_SWEEP_SAMPLE set, the
sweeps take every 25th case.
"""
import importlib.util
import math
import os
import pathlib
from fractions import Fraction as F

import pytest

import gemmi

ROOT = pathlib.Path(__file__).resolve().parents[3]
TOOL = "identify_tool"
SPGLIB_VERSION = "2.0.2"


def sample(items):
    return items[::25] if os.environ.get("VTLO_SWEEP_SAMPLE") else items


@pytest.fixture(scope="module")
def entries():
    spec = importlib.util.spec_from_file_location("gemmi_spacegroup_table",
                                                  ROOT / "tools" / "gemmi_spacegroup_table.py")
    mod = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(mod)
    return mod.entries()


@pytest.fixture(scope="module")
def settings(tool):
    rows = []
    for line in tool(TOOL, "settings").splitlines():
        num, hm, hall = [x.strip() for x in line.split(" | ")]
        rows.append((int(num), hm, hall))
    assert len(rows) == 612
    return rows


class Answer:
    def __init__(self, line):
        f = line.split(" | ")
        assert len(f) == 11, line
        self.ierr = int(f[0])
        self.msg = f[1].strip()
        self.ngen = int(f[2])
        self.gens = f[3].split(";") if f[3] else []
        self.gerr = int(f[4]) if f[4].strip() else 1
        self.ops = f[5].split(";") if f[5].strip() else []
        self.pg, self.laue, self.crystalsys, self.lattice, self.shu_lat = (x.strip() for x in f[6:])


def run(tool, requests):
    out = tool(TOOL, input_text="".join(r + "\n" for r in requests)).splitlines()
    assert len(out) == len(requests)
    return out


def op_key(symbol):
    """(rotation, translation in 24ths modulo 24, time reversal) of a symbol."""
    items = symbol.split(",")
    op = gemmi.Op(",".join(items[:3]))
    rot = tuple(v // gemmi.Op.DEN for row in op.rot for v in row)
    return rot, tuple(v % 24 for v in op.tran), int(items[3]) if len(items) > 3 else 1


def gemmi_set(hall):
    return {(tuple(v // gemmi.Op.DEN for row in op.rot for v in row), tuple(v % 24 for v in op.tran), 1)
            for op in gemmi.symops_from_hall(hall)}


CENTRING_COUNT = {"P": 0, "A": 1, "B": 1, "C": 1, "I": 1, "R": 2, "S": 2, "T": 2, "H": 2, "F": 3, "X": 0}
IDENTITY = (1, 0, 0, 0, 1, 0, 0, 0, 1)
MINUS_IDENTITY = tuple(-v for v in IDENTITY)


def check_hall(hall, a):
    errs = []
    if a.ierr != 0 or a.gerr != 0:
        return [f"error {a.msg}"]
    got = {op_key(s) for s in a.ops}
    want = gemmi_set(hall)
    if got != want or len(a.ops) != len(want):
        errs.append(f"closure {len(a.ops)} operators, gemmi {len(want)}")
    body = hall.split("(")[0].split()
    lattice = body[0]
    centre = lattice.startswith("-")
    ncen = CENTRING_COUNT[lattice.lstrip("-").upper()]
    nwords = len(body) - 1
    if a.ngen != nwords + int(centre) + ncen or len(a.gens) != a.ngen:
        errs.append(f"ngen {a.ngen}")
        return errs
    keys = [op_key(g) for g in a.gens]
    if centre and keys[nwords][0] != MINUS_IDENTITY:
        errs.append("inversion not after the operator words")
    for k in keys[nwords + int(centre):]:
        if k[0] != IDENTITY or k[1] == (0, 0, 0):
            errs.append("centring vectors not last")
    return errs


@pytest.mark.sweep
def test_every_hall_symbol_of_gemmi_and_of_the_settings_table(tool, entries, settings):
    halls = sorted({e["hall"] for e in entries} | {h for _, _, h in settings})
    halls = sample(halls)
    failures = []
    for hall, line in zip(halls, run(tool, ["H " + h for h in halls])):
        errs = check_hall(hall, Answer(line))
        if errs:
            failures.append((hall, errs))
    assert not failures, failures[:10]


def test_hall_symbols_in_lower_case_and_longer_than_twenty_characters(tool):
    halls = ["-P 2ybc", "F 4d 2 3 -1d", "P 61 2 (0 0 -1)", "-R 3 2\"", "P 4n 2 3 -1n",
             "-P 2ac 2ab 3 (1 -2 3)", "P 4abw 2nw (0 0 13)", "-I 4bd 2c 3 (-1 -13 25)"]
    for hall in halls:
        for text in (hall, hall.lower()):
            a = Answer(run(tool, ["H " + text])[0])
            assert not check_hall(hall, a), text


PG_OF_GEMMI = {"-42m": "-4m2", "-62m": "-6m2"}


def expected_fields(sg):
    pg = sg.point_group_hm()
    return PG_OF_GEMMI.get(pg, pg), sg.laue_str(), sg.crystal_system_str().capitalize()


def gemmi_symbol(op):
    return op.triplet() + ",+1"


def test_point_group_laue_class_crystal_system_and_centring_of_gemmi(tool, entries):
    sgs = list(gemmi.spacegroup_table())
    reqs = ["G " + ";".join(gemmi_symbol(op) for op in sg.operations()) for sg in sgs]
    failures = []
    for sg, line in zip(sgs, run(tool, reqs)):
        a = Answer(line)
        got = (a.pg, a.laue, a.crystalsys)
        want = expected_fields(sg)
        if a.gerr != 0 or got != want or a.lattice != sg.centring_type():
            failures.append((sg.xhm(), got, want, a.lattice, sg.centring_type()))
    assert not failures, failures[:10]


# --- rotation analysis -------------------------------------------------------------

def matmul(a, b):
    return tuple(sum(a[3 * i + k] * b[3 * k + j] for k in range(3)) for i in range(3) for j in range(3))


def matvec(a, v):
    return tuple(sum(a[3 * i + k] * v[k] for k in range(3)) for i in range(3))


def smallest(v):
    g = 0
    for x in v:
        g = math.gcd(g, abs(x.numerator) if isinstance(x, F) else abs(x))
    den = 1
    for x in v:
        den = den * F(x).denominator // math.gcd(den, F(x).denominator)
    w = [F(x) * den for x in v]
    g = 0
    for x in w:
        g = math.gcd(g, int(x))
    return tuple(int(x) // g for x in w) if g else tuple(int(x) for x in w)


def case_table(a, b, c):
    a, b, c = F(a), F(b), F(c)
    if a and b and c:
        cols = [(1, 0, -a / c), (0, 1, -b / c), (1, 1, -(a + b) / c), (1, -1, -(a - b) / c)]
    elif not a and b and c:
        cols = [(1, 0, 0), (0, 1, -b / c), (1, 1, -b / c), (-1, 1, -b / c)]
    elif a and not b and c:
        cols = [(0, 1, 0), (1, 0, -a / c), (1, 1, -a / c), (1, -1, -a / c)]
    elif a and b and not c:
        cols = [(0, 0, 1), (1, -a / b, 0), (1, -a / b, 1), (1, -a / b, -1)]
    elif a:
        cols = [(0, 1, 0), (0, 0, 1), (0, 1, 1), (0, 1, -1)]
    elif b:
        cols = [(1, 0, 0), (0, 0, 1), (1, 0, 1), (1, 0, -1)]
    else:
        cols = [(1, 0, 0), (0, 1, 0), (1, 1, 0), (1, -1, 0)]
    return [smallest(col) for col in cols]


def test_rotation_analysis_against_cctbx(tool, entries):
    from cctbx import sgtbx
    rots = sorted({tuple(op["rot"][k] // 24 for k in range(9)) for e in entries for op in e["ops"]})
    assert len(rots) > 50
    failures = []
    for r, line in zip(rots, run(tool, ["R " + " ".join(map(str, r)) for r in rots])):
        f = line.split(" | ")
        order = int(f[0])
        axis = tuple(int(x) for x in f[1].split(","))
        s1, s2 = (int(x) for x in f[2].split())
        cols = [tuple(int(x) for x in c.split(",")) for c in f[3].split()]
        axis_err, perp_err = int(f[4]), int(f[5])
        info = sgtbx.rot_mx(r, 1).info()
        errs = []
        if order != info.type():
            errs.append(f"order {order} cctbx {info.type()}")
        det = sgtbx.rot_mx(r, 1).determinant()
        wp = r if det == 1 else tuple(-v for v in r)
        if abs(order) == 1:
            if not (axis_err == 1 and perp_err == 1 and axis == (0, 0, 0)):
                errs.append("identity part without the rank errors")
        else:
            ev = tuple(info.ev())
            if axis not in (ev, tuple(-v for v in ev)) or axis_err:
                errs.append(f"axis {axis} cctbx {ev}")
            if matvec(wp, axis) != axis:
                errs.append("W' axis != axis")
            if [v for v in axis if v][-1] <= 0:
                errs.append("last non-zero component not positive")
            if abs(order) in (3, 4, 6):
                sense = info.sense() if axis == ev else -info.sense()
                if s1 != (sense > 0) or s2 == s1:
                    errs.append(f"sense {s1} {s2} cctbx {info.sense()}")
            m = abs(order)
            s, p = wp, wp
            for _ in range(m - 1):
                p = matmul(p, wp)
                s = tuple(x + y for x, y in zip(s, p))
            row = next(s[3 * i:3 * i + 3] for i in range(3) if any(s[3 * i:3 * i + 3]))
            if perp_err:
                errs.append("perpendicular vectors error")
            for c in cols:
                if math.gcd(*c) != 1 or any(sum(s[3 * i + k] * c[k] for k in range(3)) for i in range(3)):
                    errs.append(f"column {c} not reduced or not perpendicular")
            if cols != case_table(*row):
                errs.append(f"columns {cols} case table {case_table(*row)}")
        if errs:
            failures.append((r, errs))
    assert not failures, failures[:10]


# --- standard symbols ----------------------------------------------------------------

def test_standard_symbols_of_every_number(tool, settings):
    nums = list(range(-1, 232))
    out = run(tool, [f"S {n}" for n in nums])
    got = {n: line[1:-1] for n, line in zip(nums, out)}
    for n in (-1, 0, 231):
        assert got[n] == " "
    two_origins = {48, 50, 59, 68, 70, 85, 86, 88, 125, 126, 129, 130, 133, 134, 137, 138, 141, 142,
                   201, 203, 222, 224, 227, 228}
    rhombohedral = {146, 148, 155, 160, 161, 166, 167}
    for n in range(1, 231):
        assert len(got[n]) == 12, n
        first = next(i for i, row in enumerate(settings) if row[0] == n)
        want = settings[first + 1][1] if ":" in settings[first][1] else settings[first][1]
        assert got[n].rstrip() == want, n
        if n in two_origins:
            assert settings[first][1].endswith(":1") and settings[first + 1][0] == n, n
        if n in rhombohedral:
            assert ":" not in settings[first][1] and settings[first + 1][1].endswith(":R"), n
        ref = gemmi.find_spacegroup_by_number(n).hm
        assert got[n].replace(" ", "").upper().split(":")[0] == ref.replace(" ", "").upper(), (n, ref)


# --- magnetic groups -----------------------------------------------------------------

@pytest.fixture(scope="module")
def magnetic(tool):
    recs = []
    for line in tool(TOOL, "magnetic").splitlines():
        idx, bns_num, bns_symb, mhall, gens = [x.strip() for x in line.split(" | ")]
        recs.append((int(idx), bns_num, bns_symb, mhall, gens))
    assert len(recs) == 1651
    return recs


@pytest.mark.sweep
def test_magnetic_hall_symbols_close_to_the_generator_groups(tool, magnetic):
    recs = sample(magnetic)
    reqs = []
    for _, _, _, mhall, gens in recs:
        reqs += ["H " + mhall, "G " + gens]
    out = run(tool, reqs)
    failures = []
    type4 = 0
    for k, (idx, bns_num, bns_symb, mhall, gens) in enumerate(recs):
        h, g = Answer(out[2 * k]), Answer(out[2 * k + 1])
        if h.ierr or h.gerr or g.gerr:
            failures.append((idx, mhall, h.msg))
            continue
        if sorted(op_key(s) for s in h.ops) != sorted(op_key(s) for s in g.ops):
            failures.append((idx, mhall, "closure differs"))
        if bns_symb[1] == "_" and int(bns_num.split(".")[0]) > 2:
            type4 += 1
            want = bns_symb[0] + bns_symb[2]
            if g.shu_lat != want:
                failures.append((idx, bns_symb, "lattice", g.shu_lat))
    assert not failures, failures[:10]
    assert type4 > 0


@pytest.mark.sweep
def test_point_groups_of_spglib_magnetic_groups(tool):
    import spglib
    if spglib.__version__ != SPGLIB_VERSION:
        print(f"note: spglib {spglib.__version__}, the comparison was written for {SPGLIB_VERSION}")
    unis = sample(list(range(1, 1652)))
    reqs, nums = [], []
    for uni in unis:
        d = spglib.get_magnetic_symmetry_from_database(uni)
        syms = []
        for r, t, tr in zip(d["rotations"], d["translations"], d["time_reversals"]):
            op = gemmi.Op()
            op.rot = [[int(v) * gemmi.Op.DEN for v in row] for row in r]
            op.tran = [int(round(float(v) * gemmi.Op.DEN)) % gemmi.Op.DEN for v in t]
            syms.append(op.triplet() + (",-1" if tr else ",+1"))
        reqs.append("G " + ";".join(syms))
        nums.append(spglib.get_magnetic_spacegroup_type(uni)["number"])
    failures = []
    for uni, num, line in zip(unis, nums, run(tool, reqs)):
        a = Answer(line)
        want = expected_fields(gemmi.find_spacegroup_by_number(num))
        if a.gerr or (a.pg, a.laue, a.crystalsys) != want:
            failures.append((uni, num, (a.pg, a.laue, a.crystalsys), want))
    assert not failures, failures[:10]
