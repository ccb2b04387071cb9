"""The older maths module's Bessel, Debye, error and factorial functions
against scipy, mpmath, sympy and math, and the committed Debye table against
its generating script (rerun with mpmath), through legacy_math_tool."""
import importlib.util
import math
import pathlib

import mpmath as mp
import numpy as np
import scipy.special as sp
import sympy

from legacy_math_client import run

ROOT = pathlib.Path(__file__).resolve().parents[4]


def test_bessel_against_scipy(tool):
    rng = np.random.default_rng(4809)
    xs = np.concatenate([np.linspace(0, 100, 401), rng.uniform(0, 100, 200), [1e-6, 7.999, 8.0, 8.001]])
    xs = np.concatenate([xs, -xs]).astype(np.float32)
    lines = []
    for x in xs:
        lines += [f"j0 {float(x)!r}", f"j1 {float(x)!r}"]
        lines += [f"jn {n} {float(x)!r}" for n in range(-20, 21)]
    got = iter(run(tool, lines))
    worst = 0.0
    for x in xs.astype(np.float64):
        assert abs(next(got).values[0] - sp.j0(x)) <= 1e-6, x
        assert abs(next(got).values[0] - sp.j1(x)) <= 1e-6, x
        for n in range(-20, 21):
            err = abs(next(got).values[0] - sp.jv(n, x))
            worst = max(worst, err)
            assert err <= 1e-6, (n, x, err)


def test_erf_against_scipy(tool):
    xs = np.concatenate([np.linspace(-7, 7, 2801), [0.5, -0.5, 4.0, -4.0, 5.8, -5.8, 5.7999]]).astype(np.float32)
    got = run(tool, [f"erf {float(x)!r}" for x in xs])
    for x, ans in zip(xs.astype(np.float64), got):
        assert abs(ans.values[0] - sp.erf(x)) <= 2e-7, x


def debye_oracle(n, x):
    """D_n(x) by mpmath quadrature at 30 digits (the tail beyond x subtracted
    from n! zeta(n + 1) for large x)."""
    with mp.workdps(30):
        x = mp.mpf(x)
        if x == 0:
            return mp.mpf(1)
        f = lambda t: t**n / mp.expm1(t)
        if x <= 20:  # t = x u keeps the relative accuracy for small x
            return n * x * mp.quad(lambda u: u**n / mp.expm1(x * u) if u else (1 / x if n == 1 else 0), [0, 1])
        else:
            integral = mp.factorial(n) * mp.zeta(n + 1) - mp.quad(f, [x, x + 50, mp.inf])
        return n / x**n * integral


BRANCHES = [4.2146848510894035e-8, 4.0, 35.35050620855721, 708.3964185322641]
UPPER = {2: 1.4700100144297856e154, 3: 9.566689641864532e102, 4: 2.586240004747969e77}


def debye_points(order):
    pts = [0.0, 1e-10, 1e-3, 0.5, 1, 2, 3, 3.999, 4.001, 5, 10, 20, 35, 36, 100, 700, 709, 1000, 1e5, 1e20]
    for b in BRANCHES:
        pts += [b, float(np.nextafter(b, 0)), float(np.nextafter(b, np.inf))]
    limit = UPPER.get(order, 1e300)
    pts += [limit * (1 - 1e-15), limit / 10]
    return sorted(p for p in pts if p <= limit)


def test_debye_orders_1_to_4_against_mpmath(tool):
    lines, want = [], []
    for order in range(1, 5):
        for x in debye_points(order):
            lines.append(f"debye {order} {x!r}")
            lines.append(f"debyen {order} {x!r}")
            want += [(order, x), (order, x)]
    for line, ans, (order, x) in zip(lines, run(tool, lines), want):
        assert not ans.error, line
        ref = debye_oracle(order, x)
        assert abs(ans.values[0] - float(ref)) <= 1e-12 * abs(float(ref)), (line, ans.values[0], ref)


def truncated_series(n, x):
    """The 12-term power series the module sums, in exact rationals."""
    x = sympy.Rational(x)
    s = sum(x ** (2 * k) * sympy.bernoulli(2 * k) / ((n + 2 * k) * sympy.factorial(2 * k)) for k in range(1, 13))
    return 1 - sympy.Rational(n, 2 * n + 2) * x + n * s


def test_debyen_power_series(tool):
    """Orders 5 to 8, and negative arguments of orders 1 to 4: DEBYEN against
    the Debye integral to 1e-12 everywhere in |x| <= 2 pi (the power series up
    to |x| = 2, where twelve terms are enough, quadrature beyond), and the
    standalone series routine equal to the module's twelve-term sum to 1e-13."""
    xs = [0.0, 0.25, 1.0, 2.0, -2.0, np.nextafter(2.0, 3.0), 2.5, -2.5, 3.5, -3.5, 5.0, 6.0, 6.28,
          -6.28, 6.283185307179586, -6.283185307179586]
    lines, want = [], []
    for n in range(1, 9):
        for x in xs:
            x = float(x)
            lines.append(f"series {n} {x!r}")
            want.append((n, x, "series"))
            if n <= 4 and x >= 0:
                continue
            lines.append(f"debyen {n} {x!r}")
            want.append((n, x, "debyen"))
    for line, ans, (n, x, what) in zip(lines, run(tool, lines), want):
        assert not ans.error, line
        if what == "series":
            series = float(truncated_series(n, x))
            assert abs(ans.values[0] - series) <= 1e-13 * abs(series), line
        else:
            ref = float(debye_oracle(n, x))
            assert abs(ans.values[0] - ref) <= 1e-12 * abs(ref), (line, ans.values[0], ref)
    # orders far above 8 keep the accuracy across the quadrature's range
    for n in (9, 20, 60):
        got = run(tool, [f"debyen {n} {x!r}" for x in (2.5, 6.0, -6.0)])
        for ans, x in zip(got, (2.5, 6.0, -6.0)):
            ref = float(debye_oracle(n, x))
            assert not ans.error and abs(ans.values[0] - ref) <= 1e-12 * abs(ref), (n, x)
    # the single-precision member rounds the same value
    got = run(tool, ["debyen_s 3 1.5", "debyen 3 1.5", "debyen_s 6 7.5", "debyen_s 0 1"])
    assert np.float32(got[0].values[0]) == np.float32(got[1].values[0])
    assert got[2].error and got[2].msg == "The argument was greater then 2Pi and the order >= 5!"
    assert got[3].error and got[3].msg == "The order for Debye function was ZERO!"


def load_generator():
    spec = importlib.util.spec_from_file_location("gen_legacy_debye_table",
                                                  ROOT / "tools" / "gen_legacy_debye_table.py")
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def test_committed_tables_against_mpmath_and_sympy(tool):
    gen = load_generator()
    arrays = gen.coefficients()
    gen.check(arrays)  # the published first coefficients and the term counts
    values = run(tool, ["tables"])[0].values
    table = values[:76].reshape(4, 19)
    for got, want in zip(table, arrays):
        for g, w in zip(got, want):
            assert abs(g - float(w)) <= 1e-15 * abs(float(w)) + 1e-30
    for k, b in enumerate(values[76:], start=1):
        assert b == float(sympy.bernoulli(2 * k)), (2 * k, b)
    committed = (ROOT / "legacy/foundation/vtlo_math_general_debye_table.cpp").read_text()
    assert "tools/gen_legacy_debye_table.py" in committed and "mpmath" in committed


def test_factorials_against_math(tool):
    ns = [-3, 0, 1, 5, 12, 13, 20, 34, 35, 100, 170, 171, 200]
    got = run(tool, [f"fact {n}" for n in ns])
    for n, ans in zip(ns, got):
        exact = math.factorial(max(n, 0))
        i, r, d = ans.values
        assert i == (exact if n <= 12 else 0), n
        want_r = float(np.float32(exact)) if exact < 3.4028234663852886e38 else math.inf
        assert r == want_r or abs(r - want_r) <= 1e-6 * want_r, n
        want_d = float(exact) if exact < 1.7976931348623157e308 else math.inf
        assert d == want_d or abs(d - want_d) <= 1e-14 * want_d, n
    assert got[ns.index(34)].values[1] < math.inf and got[ns.index(35)].values[1] == math.inf
    assert got[ns.index(170)].values[2] < math.inf and got[ns.index(171)].values[2] == math.inf
