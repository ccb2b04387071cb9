"""Groups from generators against gemmi 0.5.7 and spglib 2.0.2.

Every entry of gemmi.spacegroup_table() is built twice, from gemmi's full
operation list and from gemmi.generators_from_hall (its operations and its
centring vectors written as triplets), with Set_Group_From_Generators through
the group_build_tool. Each time the operator set, the order, the counts, the
centring translations, the centre and the symbols are checked against gemmi.

All 1651 magnetic groups of spglib's database
(get_magnetic_symmetry_from_database) are built from their operations written
as symbols ending in ",+1" or ",-1"; the operator set with time reversal, the
order, the magnetic type and the anti-translations are checked against
spglib. With VTLO_SWEEP_SAMPLE set, only every 25th magnetic group is built.
"""
import os
from fractions import Fraction as F

import gemmi
import pytest
import spglib

GEMMI_VERSION = "0.5.7"
SPGLIB_VERSION = "2.0.2"
AXES = "xyz"


def frac(t):
    f = F(t)
    return f - (f.numerator // f.denominator)


def triplet(rot, tran):
    """Symbol of a rotation (3x3 integers) and a translation (3 Fractions)."""
    comps = []
    for i in range(3):
        s = ""
        for j in range(3):
            c = rot[i][j]
            if c == 0:
                continue
            s += ("-" if c < 0 else ("+" if s else "")) + (str(abs(c)) if abs(c) != 1 else "") + AXES[j]
        t = frac(tran[i])
        if t != 0:
            s += f"+{t}"
        comps.append(s or "0")
    return ",".join(comps)


class Group:
    def __init__(self, line):
        f = [x.strip() for x in line.split(" | ")]
        self.ierr = int(f[0])
        self.msg = f[1]
        (self.multip, self.numops, self.centred, self.anticentred, self.mag_type, self.num_lat, self.num_alat,
         self.magnetic) = map(int, f[2].split())
        self.lat_tr = [tuple(F(v) for v in c.split(",")) for c in f[3].split()]
        self.alat_tr = [tuple(F(v) for v in c.split(",")) for c in f[4].split()]
        self.centre = tuple(F(v) for v in f[5].split(",")) if f[5] else ()
        self.anticentre = tuple(F(v) for v in f[6].split(",")) if f[6] else ()
        self.symbols = f[7].split(";") if f[7] else []
        self.bad_symbols = int(f[8])
        self.ops = [parse(s) for s in self.symbols]


def parse(symbol):
    """(rotation as 9 ints, translation as 3 Fractions in [0,1), time reversal)."""
    items = symbol.split(",")
    assert len(items) == 4, symbol
    op = gemmi.Op(",".join(items[:3]))
    rot = tuple(v // gemmi.Op.DEN for row in op.rot for v in row)
    tran = tuple(frac(F(v, gemmi.Op.DEN)) for v in op.tran)
    return rot, tran, int(items[3])


def compose(a, b):
    """a after b, translation modulo 1."""
    ra, ta, sa = a
    rb, tb, sb = b
    r = tuple(sum(ra[3 * i + k] * rb[3 * k + j] for k in range(3)) for i in range(3) for j in range(3))
    t = tuple(frac(sum(ra[3 * i + k] * tb[k] for k in range(3)) + ta[i]) for i in range(3))
    return r, t, sa * sb


IDENTITY = (1, 0, 0, 0, 1, 0, 0, 0, 1)
MINUS = (-1, 0, 0, 0, -1, 0, 0, 0, -1)
ZERO = (F(0), F(0), F(0))


def build(tool, lines):
    out = tool("group_build_tool", input_text="".join(line + "\n" for line in lines))
    return [Group(x) for x in out.splitlines()]


def check_order(g, centrosymmetric):
    """Identity first; numops+1..2 numops the centre times the reduced set;
    then one block per centring translation in lat_tr order."""
    errors = []
    ops = g.ops
    n = g.numops
    if ops[0] != (IDENTITY, ZERO, 1):
        errors.append("identity not first")
    m = n
    if centrosymmetric:
        centre = ops[n]
        if centre[0] != MINUS:
            errors.append("operator numops+1 is not a centre")
        for k in range(n):
            if ops[n + k] != compose(centre, ops[k]):
                errors.append(f"centre image {k + 1}")
                break
        m = 2 * n
    for b, t in enumerate(g.lat_tr):
        L = (IDENTITY, t, 1)
        for k in range(m):
            if ops[m * (b + 1) + k] != compose(L, ops[k]):
                errors.append(f"centring block {b + 1} operator {k + 1}")
                break
    return errors


def gemmi_cases():
    if gemmi.__version__ != GEMMI_VERSION:
        print(f"note: gemmi {gemmi.__version__}, the comparison was written for {GEMMI_VERSION}")
    cases = []
    for sg in gemmi.spacegroup_table():
        ops = sg.operations()
        full = [op.triplet() for op in ops]
        gens = gemmi.generators_from_hall(sg.hall)
        hall = [op.triplet() for op in gens.sym_ops]
        hall += [triplet([[1, 0, 0], [0, 1, 0], [0, 0, 1]], [F(c, gemmi.Op.DEN) for c in cen])
                 for cen in gens.cen_ops]
        expected = set()
        for op in ops:
            expected.add((tuple(v // gemmi.Op.DEN for row in op.rot for v in row),
                          tuple(frac(F(v, gemmi.Op.DEN)) for v in op.tran), 1))
        cen = sorted(tuple(frac(F(c, gemmi.Op.DEN)) for c in v) for v in ops.cen_ops if any(v))
        cases.append((sg, full, hall, expected, cen, bool(sg.is_centrosymmetric())))
    return cases


def test_every_gemmi_setting_from_its_operations_and_hall_generators(tool):
    cases = gemmi_cases()
    lines = []
    for sg, full, hall, *_ in cases:
        lines.append("L " + ";".join(full))
        lines.append("L " + ";".join(hall))
    groups = build(tool, lines)
    assert len(groups) == 2 * len(cases)
    failures = []
    for c, (sg, full, hall, expected, cen, centro) in enumerate(cases):
        for road, g in (("operations", groups[2 * c]), ("hall", groups[2 * c + 1])):
            errs = []
            if g.ierr != 0:
                failures.append((sg.xhm(), road, g.msg))
                continue
            if set(g.ops) != expected or len(g.ops) != len(expected):
                errs.append("operator set")
            if g.multip != len(expected):
                errs.append(f"multip {g.multip}")
            if g.num_lat != len(cen) or sorted(g.lat_tr) != cen:
                errs.append(f"centrings {g.lat_tr} vs {cen}")
            if (g.centred != 1) != centro:
                errs.append(f"centred {g.centred}")
            if (g.centred == 2) != ((MINUS, ZERO, 1) in expected):
                errs.append(f"centred {g.centred} and -x,-y,-z")
            if centro and tuple(t / 2 for t in g.ops[g.numops][1]) != g.centre:
                errs.append(f"centre_coord {g.centre}")
            if not centro and g.centre != ZERO:
                errs.append(f"centre_coord {g.centre} of an acentric group")
            if g.numops * (g.num_lat + 1) * (2 if centro else 1) != g.multip:
                errs.append("numops x centrings x centre")
            if g.mag_type != 1 or g.num_alat != 0:
                errs.append(f"mag_type {g.mag_type}")
            if g.bad_symbols:
                errs.append(f"{g.bad_symbols} symbols do not parse back")
            if not errs:
                errs = check_order(g, centro)
            if errs:
                failures.append((sg.xhm(), road, errs))
    assert not failures, failures[:10]


def spglib_symbols(uni):
    d = spglib.get_magnetic_symmetry_from_database(uni)
    syms, expected = [], set()
    for r, t, tr in zip(d["rotations"], d["translations"], d["time_reversals"]):
        rot = [[int(v) for v in row] for row in r]
        tran = [F(float(v)).limit_denominator(48) for v in t]
        s = -1 if tr else 1
        syms.append(triplet(rot, tran) + (",-1" if tr else ",+1"))
        expected.add((tuple(v for row in rot for v in row), tuple(frac(v) for v in tran), s))
    return syms, expected


@pytest.mark.sweep
def test_every_magnetic_group_of_spglib(tool):
    if spglib.__version__ != SPGLIB_VERSION:
        print(f"note: spglib {spglib.__version__}, the comparison was written for {SPGLIB_VERSION}")
    unis = list(range(1, 1652))
    if os.environ.get("VTLO_SWEEP_SAMPLE"):
        unis = unis[::25]
    cases = []
    for uni in unis:
        syms, expected = spglib_symbols(uni)
        cases.append((uni, syms, expected, spglib.get_magnetic_spacegroup_type(uni)))
    groups = build(tool, ["L " + ";".join(syms) for _, syms, _, _ in cases])
    failures = []
    types = {}
    for (uni, syms, expected, info), g in zip(cases, groups):
        if g.ierr != 0:
            failures.append((uni, g.msg))
            continue
        types[info["type"]] = types.get(info["type"], 0) + 1
        errs = []
        if set(g.ops) != expected or len(g.ops) != len(expected):
            errs.append("operator set")
        if g.multip != len(expected):
            errs.append(f"multip {g.multip} vs {len(expected)}")
        if g.mag_type != info["type"]:
            errs.append(f"mag_type {g.mag_type} vs {info['type']}")
        anti = sorted(t for r, t, s in expected if r == IDENTITY and s == -1)
        if (g.num_alat > 0) != (info["type"] == 4):
            errs.append(f"num_alat {g.num_alat}")
        if info["type"] == 4 and sorted(g.alat_tr) != anti:
            errs.append(f"alat_tr {g.alat_tr} vs {anti}")
        if info["type"] == 2:
            half = g.multip // 2
            if any(s != 1 for _, _, s in g.ops[:half]) or any(
                    g.ops[half + k] != compose((IDENTITY, ZERO, -1), g.ops[k]) for k in range(half)):
                errs.append("grey group: the time-reversed copies do not follow all other operators")
        if g.bad_symbols:
            errs.append(f"{g.bad_symbols} symbols do not parse back")
        if errs:
            failures.append((uni, info["bns_number"], errs))
    assert not failures, failures[:10]
    if not os.environ.get("VTLO_SWEEP_SAMPLE"):
        assert types == {1: 230, 2: 230, 3: 674, 4: 517}
