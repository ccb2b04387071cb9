"""The older Niggli reduction against gemmi and spglib over random cells
(fixed seeds): ordinary cells, long ones (c from 20 a to 60 a), flat ones
(nearly coplanar axes, or one axis short), cells whose lengths or angles tie
to within 1E-6 (special angles among them), and cells whose lengths tie to
within a few times the tolerance.

Runs legacy_lattice_tool. Every cell is one the cell set-up accepts; each must
reduce without error, its reduced form must meet every Niggli condition
within the reduction's tolerance eps = 1E-4 (A B C)^(1/6), and must equal the
form gemmi's GruberVector.niggli_reduce finds at that tolerance from the same
Niggli matrix (the set-up's metric), and the lengths and products spglib's
niggli_reduce finds.

On a few lattices whose lengths tie within a few eps no form meets every tie
within eps, or the passes at eps do not reach one: they go round a cycle of
forms, gemmi's at eps too (it stops at its iteration limit; spglib gives
none). Such a cell must reduce all the same, to a basis of the lattice gemmi
reduces at its own tolerance, and break a condition within eps only when
every basis of the lattice made of its short vectors does."""
import itertools
import math
import os

import gemmi
import numpy as np
import pytest
import spglib

F32 = np.float32
U = 2.0 ** -24  # single-precision rounding
COUNT = 6 if os.environ.get("VTLO_SWEEP_SAMPLE") else 40
SPECIAL = (60.0, 90.0, 120.0, 109.4712206, 70.5287794, 100.0, 80.0)


def radicand(ang):
    ca, cb, cg = (math.cos(math.radians(x)) for x in ang)
    return 1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg


def acceptable(p):
    """Parameters the set-up takes and the angle test of the reduction
    passes (no angle plus 1 above the sum of the other two)."""
    al, be, ga = p[3:]
    if ga + 1 > al + be or be + 1 > al + ga or al + 1 > be + ga:
        return False
    return radicand(p[3:]) > 1e-4


def tiny(rng, size=None):
    return rng.uniform(-1e-6, 1e-6, size)


def ordinary(rng):
    return (*rng.uniform(3, 10, 3), *rng.uniform(60, 120, 3))


def long_c(rng):
    a, b = rng.uniform(3, 10, 2)
    return (a, b, a * rng.uniform(20, 60), *rng.uniform(60, 120, 3))


def flat(rng):
    a, b, c = rng.uniform(3, 10, 3)
    kind = rng.integers(3)
    if kind == 0:  # one angle near the sum of the other two
        al, be = rng.uniform(30, 150, 2)
        ang = [al, be, al + be - rng.uniform(1.0, 3.0)]
    elif kind == 1:  # the three angles near 360 in all
        ang = list(rng.uniform(100, 140, 2))
        ang.append(360 - sum(ang) - rng.uniform(1.0, 3.0))
    else:  # a plate: c a twentieth to a sixtieth of a
        c = a * rng.uniform(1 / 60, 1 / 20)
        ang = list(rng.uniform(60, 120, 3))
    rng.shuffle(ang)
    return (a, b, c, *ang)


def length_ties(rng):
    a = rng.uniform(3, 10)
    ang = [x + (tiny(rng) if rng.integers(2) else 0.0) for x in rng.choice(SPECIAL, 3)]
    return (a, a * (1 + tiny(rng)), a * (1 + tiny(rng)), *ang)


def tolerance_ties(rng):
    # lengths a few eps apart (eps / a a is about 1E-5 / a)
    a = rng.uniform(3, 10)
    s = 10 ** rng.uniform(-5.3, -4.3)
    ang = [x + (tiny(rng) if rng.integers(2) else 0.0) for x in rng.choice(SPECIAL, 3)]
    return (a, a * (1 + rng.uniform(-s, s)), a * (1 + rng.uniform(-s, s)), *ang)


def angle_ties(rng):
    t = rng.choice(SPECIAL) if rng.integers(2) else rng.uniform(60, 120)
    ang = [t * (1 + tiny(rng)), t * (1 + tiny(rng)), t * (1 + tiny(rng)) if rng.integers(2) else rng.uniform(60, 120)]
    rng.shuffle(ang)
    return (*rng.uniform(3, 10, 3), *ang)


FAMILIES = {"ordinary": (1, ordinary), "long": (2, long_c), "flat": (3, flat), "length ties": (4, length_ties),
            "angle ties": (5, angle_ties), "tolerance ties": (6, tolerance_ties)}
# spglib resolves ties a few eps wide its own way: of the tied forms it may
# take another than gemmi (3.5932062 3.5931673 3.5931308 80 100 60: products
# 8 square angstrom apart, each form meeting every condition within eps), and
# it keeps products within eps of zero where the reduction and gemmi turn
# their sign. Those cells are checked against gemmi alone.
SPGLIB_TIES_APART = {"tolerance ties"}

# Cells a user quoted: a long one refused as " Bad cell parameters " and a
# near tie.
QUOTED = [(7.71278, 3.60627, 385.639, 61.4752, 110.347, 87.9782),
          (8.1214826, 8.1214826, 8.1214718, 120.0, 109.47, 109.47)]

# Lengths tied within a few eps: the passes at eps went round a cycle until the
# pass limit (" The limit of iterations in Niggli_Cell_NiggliMat has been
# reached!"), as gemmi's do at eps. No basis of the first five lattices meets
# every tie within eps; the last two have one.
TIE_CYCLES = [(5.8227739334106445, 5.822947978973389, 5.822882175445557, 109.47119140625, 60.0, 60.0),
              (5.958686828613281, 5.958560466766357, 5.9587788581848145, 60.0, 70.52882385253906, 119.99998474121094),
              (5.497424602508545, 5.497342109680176, 5.497164726257324, 120.00004577636719, 119.99998474121094,
               109.47122192382812),
              (5.114785671234131, 5.114928722381592, 5.115018844604492, 70.52874755859375, 60.00002670288086, 120.0),
              (5.3108086585998535, 5.310796737670898, 5.310833930969238, 119.99908447265625, 79.99947357177734,
               60.000892639160156),
              (8.691558837890625, 8.691617965698242, 8.691628456115723, 100.00056457519531, 60.00046920776367,
               59.999786376953125),
              (3.0680346488952637, 3.067962408065796, 3.067993640899658, 119.99851989746094, 120.00150299072266,
               99.99777221679688)]
LIMIT = 10000


def cells(family):
    seed, make = FAMILIES[family]
    rng = np.random.default_rng(seed)
    out = []
    while len(out) < COUNT:
        p = tuple(float(F32(x)) for x in make(rng))
        if acceptable(p):
            out.append(p)
    return out


def run(tool, cases):
    text = "".join("niggli " + " ".join(repr(x) for x in p) + "\n" for p in cases)
    res, cur = [], {}
    for line in tool("legacy_lattice_tool", input_text=text).splitlines():
        if line == "end":
            res.append(cur)
            cur = {}
            continue
        key, _, rest = line.partition(" ")
        cur[key] = rest if key == "err" else [float(x) for x in rest.split()]
    assert len(res) == len(cases)
    return res


def form(m):
    """A Niggli matrix (a.a, b.c, b.b, a.c, c.c, a.b) as the form A, B, C,
    xi, eta, zeta with the doubled products."""
    return np.array([m[0], m[2], m[4], 2 * m[1], 2 * m[3], 2 * m[5]], dtype=float)


def tolerance(m):
    """The reduction's eps, formed as the routine forms it (single precision)."""
    return float(F32(1e-4) * F32(F32(m[0]) * F32(m[2]) * F32(m[4])) ** F32(0.16666667))


def broken(f, eps):
    """The Niggli conditions the form breaks beyond eps."""
    A, B, C, x, y, z = f
    gt = lambda u, v: u - eps > v  # noqa: E731
    eq = lambda u, v: not gt(u, v) and not gt(v, u)  # noqa: E731
    pos = x > eps and y > eps and z > eps
    checks = [("A <= B", not gt(A, B)), ("B <= C", not gt(B, C)),
              ("A = B: |xi| <= |eta|", not eq(A, B) or not gt(abs(x), abs(y))),
              ("B = C: |eta| <= |zeta|", not eq(B, C) or not gt(abs(y), abs(z))),
              ("signs all + or all -", pos or (x <= eps and y <= eps and z <= eps)),
              ("|xi| <= B", not gt(abs(x), B)), ("|eta| <= A", not gt(abs(y), A)), ("|zeta| <= A", not gt(abs(z), A))]
    if pos:
        checks += [("xi = B: zeta <= 2 eta", not eq(x, B) or not gt(z, 2 * y)),
                   ("eta = A: zeta <= 2 xi", not eq(y, A) or not gt(z, 2 * x)),
                   ("zeta = A: eta <= 2 xi", not eq(z, A) or not gt(y, 2 * x))]
    else:
        s = A + B + x + y + z
        checks += [("xi = -B: zeta = 0", not eq(x, -B) or not gt(abs(z), 0)),
                   ("eta = -A: zeta = 0", not eq(y, -A) or not gt(abs(z), 0)),
                   ("zeta = -A: eta = 0", not eq(z, -A) or not gt(abs(y), 0)),
                   ("A + B + xi + eta + zeta >= 0", s >= -eps),
                   ("sum 0: 2 (A + eta) + zeta <= 0", not eq(s, 0) or not gt(2 * (A + y) + z, 0))]
    return [name for name, ok in checks if not ok]


def metric(f):
    A, B, C, x, y, z = f
    return np.array([[A, z / 2, y / 2], [z / 2, B, x / 2], [y / 2, x / 2, C]])


def lattice_forms(f, eps):
    """The forms of the bases of the lattice of form f made of its vectors no
    longer than its longest basis vector (within eps), coefficients -2..2."""
    g = metric(f)
    short = [np.array(n) for n in itertools.product(range(-2, 3), repeat=3)
             if any(n) and np.array(n) @ g @ np.array(n) <= f[2] + eps]
    out = []
    for rows in itertools.product(short, repeat=3):
        m = np.array(rows)
        if abs(round(np.linalg.det(m))) == 1:
            h = m @ g @ m.T
            out.append(np.array([h[0, 0], h[1, 1], h[2, 2], 2 * h[1, 2], 2 * h[0, 2], 2 * h[0, 1]]))
    return out


def spglib_form(f, eps):
    """spglib's reduction of the lattice of form f. Its basis is the Cholesky
    factor of the metric, shortened first by whole multiples of one vector
    taken off another (the lattice stays the same): spglib stops after 100
    single steps, fewer than a long cell needs."""
    v = np.linalg.cholesky(metric(f))
    changed = True
    while changed:
        changed = False
        for i in range(3):
            for j in range(3):
                k = round(v[i] @ v[j] / (v[j] @ v[j])) if i != j else 0
                if k:
                    v[i] -= k * v[j]
                    changed = True
    red = spglib.niggli_reduce(v, eps=eps)
    assert red is not None, "spglib did not reduce the lattice"
    g = red @ red.T
    return np.array([g[0, 0], g[1, 1], g[2, 2], 2 * g[1, 2], 2 * g[0, 2], 2 * g[0, 1]])


def params(rows):
    g = rows @ rows.T
    l = np.sqrt(np.diag(g))
    return [*l, *(math.degrees(math.acos(g[j, k] / (l[j] * l[k]))) for j, k in ((1, 2), (0, 2), (0, 1)))]


def check(p, r, spglib_too=True):
    assert r["setup"] == [0], "the set-up refused the cell"
    assert r["err"] == "0 |", r["err"]
    assert r["form_err"] == [0]
    given, ours = form(r["form_in"]), form(r["form_out"])
    eps = tolerance(r["form_in"])

    gv = gemmi.GruberVector(list(given))
    cycle = gv.niggli_reduce(epsilon=eps, iteration_limit=LIMIT) >= LIMIT
    if cycle:
        gv = gemmi.GruberVector(list(given))
        assert gv.niggli_reduce(iteration_limit=LIMIT) < LIMIT
    want = np.array(gv.parameters)
    A, B, C = want[:3]
    # Half the tolerance, and the rounding of the set-up's single-precision
    # metric carried through the reduction.
    tol = eps / 2 + 64 * U * np.array([A, B, C, 2 * math.sqrt(B * C), 2 * math.sqrt(A * C), 2 * math.sqrt(A * B)])
    if cycle:
        forms = lattice_forms(want, eps)
        assert any(np.all(np.abs(ours - f) < tol) for f in forms), "not a basis of gemmi's lattice"
        if broken(ours, eps):
            assert all(broken(f, eps) for f in forms), f"{broken(ours, eps)}, though a basis meets every condition"
        return
    assert broken(ours, eps) == []
    np.testing.assert_array_less(np.abs(ours - want), tol)
    # The record, set up again from the reduced lengths and angles.
    record = form(np.array(r["GD"]).reshape(3, 3).flatten()[[0, 5, 4, 2, 8, 1]])
    np.testing.assert_array_less(np.abs(record - want), 2 * tol)
    # spglib's signs of products within eps of zero are its own: lengths and
    # the sizes of the products.
    if spglib_too:
        sp = spglib_form(given, eps)
        np.testing.assert_array_less(np.abs(np.abs(ours) - np.abs(sp)), tol)
    assert r["vol"][0] == pytest.approx(math.sqrt(np.linalg.det(metric(given))), rel=1e-5)

    m = np.array(r["trans"]).reshape(3, 3)
    if not np.array_equal(m, np.eye(3)):
        assert round(np.linalg.det(m)) == 1 and np.all(np.abs(m) <= 2)
        rows = np.linalg.cholesky(metric(given))
        assert sum(abs(x - y) for x, y in zip(params(m @ rows), r["cell"] + r["ang"])) < 0.3


@pytest.mark.sweep
@pytest.mark.parametrize("family", list(FAMILIES))
def test_niggli_reduction_of_random_cells(tool, family):
    todo = cells(family)
    for p, r in zip(todo, run(tool, todo)):
        try:
            check(p, r, spglib_too=family not in SPGLIB_TIES_APART)
        except AssertionError as e:
            raise AssertionError(f"{family} cell {p}: {e}") from e


@pytest.mark.parametrize("p", QUOTED, ids=["long", "near ties"])
def test_niggli_reduction_of_quoted_cells(tool, p):
    check(p, run(tool, [p])[0])


def test_niggli_reduction_of_ties_the_passes_go_round(tool):
    for p, r in zip(TIE_CYCLES, run(tool, TIE_CYCLES)):
        eps = tolerance(r["form_in"])
        gv = gemmi.GruberVector(list(form(r["form_in"])))
        assert gv.niggli_reduce(epsilon=eps, iteration_limit=LIMIT) >= LIMIT, p  # gemmi's passes go round
        try:
            check(p, r)
        except AssertionError as e:
            raise AssertionError(f"cell {p}: {e}") from e
    # the two lattices that have a basis meeting every tie get one
    assert [broken(form(r["form_out"]), tolerance(r["form_in"])) == [] for r in run(tool, TIE_CYCLES[5:])] == [True,
                                                                                                              True]
