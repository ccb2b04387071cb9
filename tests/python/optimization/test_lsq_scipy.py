"""The least-squares package against scipy's MINPACK driver and numpy.

scipy.optimize.leastsq is the double-precision LMDIF: mode 1, factor 100,
epsfcn the machine precision, gtol 0. The package's kernels are written once
over the real type; lsq_tool runs them in double (to follow leastsq step for
step) and in float (the package itself). The problems are the MINPACK test
set from its standard starting points (lsq_problems.py, and
tests/optimization/lsq_problems.h for the C++ side).
"""
import numpy as np
import pytest
from scipy.optimize import leastsq, least_squares

from lsq_problems import PROBLEMS

TOL = 1.49012e-8  # the usual MINPACK tolerance, sqrt of the double precision
FTOL = 1e-5       # a tolerance the float drivers can meet


def run(tool, lines):
    out = tool("lsq_tool", input_text="\n".join(lines) + "\n").splitlines()
    assert len(out) == len(lines)
    return [o.split("|") for o in out]


def nums(field):
    return np.array([float(v) for v in field.split()])


def scipy_fit(name):
    f, x0, _, _ = PROBLEMS[name]
    x, _, info, _, ier = leastsq(f, x0, full_output=True, ftol=TOL, xtol=TOL, gtol=0.0,
                                 epsfcn=np.finfo(float).eps, factor=100)
    return x, ier, info["nfev"], float(np.sum(info["fvec"] ** 2))


def start(name):
    return " ".join(repr(float(v)) for v in PROBLEMS[name][1])


# The double form against leastsq. "x": x compared within 1e-8 relative (1e-12
# absolute for zero components) or not at all (None). Where the runs part, the
# reason: leastsq's norm scales its sums against overflow, the package's is the
# plain square root, so the last bits of every norm differ. On a well-posed
# problem this changes nothing visible; where the minimum is flat along some
# direction (Kowalik-Osborne, Meyer) the iterates drift apart below the
# tolerance's resolution (about 1e-6 relative in x), Meyer ends with info 2
# where leastsq ends with 3 (both tests hold one step apart), and the rank-1
# problem, whose minimiser is not unique, follows another path to another
# point of the same minimum.
DOUBLE_CASES = [
    # name, x compared (tolerance), ier compared, nfev compared
    ("rosenbrock", 1e-8, True, True),
    ("helical", 1e-8, True, True),
    ("powell", None, True, True),      # x -> 0 linearly; both stop at maxfev near 1e-11
    ("freudenstein", 1e-8, True, True),
    ("bard", 1e-7, True, True),       # ends on the reduction test: x is fixed to ~sqrt(ftol) only
    ("box3d", 1e-8, True, True),
    ("brown", 1e-8, True, True),
    ("kowalik", 2e-6, True, True),
    ("meyer", 1e-6, False, True),
    ("linear1", None, True, False),
]


def test_double_form_follows_leastsq(tool):
    lines = [f"fit d {name} {TOL!r} {start(name)}" for name, *_ in DOUBLE_CASES]
    answers = run(tool, lines)
    for (name, xtol, cmp_ier, cmp_nfev), ans in zip(DOUBLE_CASES, answers):
        info, nfev = map(int, ans[0].split())
        x, s = nums(ans[1]), float(ans[2])
        xs, ier, nfev_s, ss = scipy_fit(name)
        smin = PROBLEMS[name][2]
        if cmp_ier:
            assert info == ier, (name, info, ier)
        else:
            assert (info, ier) == (2, 3), (name, info, ier)
        if cmp_nfev:
            assert nfev == nfev_s, (name, nfev, nfev_s)
        if smin == 0.0:
            assert s <= 1e-12 and ss <= 1e-12, (name, s, ss)
        else:
            assert s == pytest.approx(ss, rel=1e-8), (name, s, ss)
        if xtol is not None:
            scale = np.maximum(np.abs(xs), 1e-4)
            assert np.all(np.abs(x - xs) <= np.maximum(xtol * scale, 1e-12)), (name, x, xs)
    # the rank-1 problem: same sum, and the minimiser satisfies sum j x_j = 3/(2m+1)
    x_lin = nums(answers[-1][1])
    assert np.dot([1, 2, 3], x_lin) == pytest.approx(3 / 21, rel=1e-10)


# The float package. Sum of squares within 1e-3 relative (or below the
# stated bound where the minimum is 0); x within 1e-3 relative where the
# minimum is isolated and well conditioned. Two problems are beyond 4-byte
# arithmetic and are shown as such, not hidden behind a wider bound:
# - Brown badly scaled: with x1 near 1 and f1 = x1 - 1e6, the residual's
#   spacing (0.0625) swamps the forward-difference step (3.5e-4), so the
#   first Jacobian column is wrong and the run stops far from the minimum;
# - Meyer: the exponential model with y up to 3.5e4 cannot be followed to the
#   minimum in float; the run ends near 90.5 (87.9459 in double, matched by
#   the double form above).
FLOAT_CASES = [
    # name, bound for a zero minimum, x compared
    ("rosenbrock", 1e-10, True),
    ("helical", 1e-10, True),
    ("powell", 1e-10, False),
    ("freudenstein", None, True),
    ("bard", None, True),
    ("box3d", 1e-10, True),
    ("kowalik", None, False),   # flat minimum: x known to 1e-2 only at float precision
    ("linear1", None, False),
]


def test_float_package_reaches_the_same_minima(tool):
    lines = [f"fit f {name} {TOL!r} {start(name)}" for name, *_ in FLOAT_CASES]
    for (name, bound, cmp_x), ans in zip(FLOAT_CASES, run(tool, lines)):
        x, s = nums(ans[1]), float(ans[2])
        xs, _, _, ss = scipy_fit(name)
        if bound is not None:
            assert s <= bound, (name, s)
        else:
            assert s == pytest.approx(ss, rel=1e-3), (name, s, ss)
        if cmp_x:
            assert np.all(np.abs(x - xs) <= 1e-3 * np.maximum(np.abs(xs), 1.0)), (name, x, xs)
    x_lin = nums(run(tool, [f"fit f linear1 {TOL!r} 1 1 1"])[0][1])
    assert np.dot([1, 2, 3], x_lin) == pytest.approx(3 / 21, rel=1e-3)


def test_float_package_limits_shown(tool):
    brown, meyer = run(tool, [f"fit f brown {TOL!r} {start('brown')}", f"fit f meyer {TOL!r} {start('meyer')}"])
    assert float(brown[2]) > 1e11          # the float run stays far from the minimum 0
    assert 88.5 < float(meyer[2]) < 92.0   # near 90.5, against 87.9459 in double


REGULAR = ["rosenbrock", "helical", "freudenstein", "bard", "box3d", "kowalik"]


def sigma_formula(c):
    d = np.where(np.diag(c) > 0, np.diag(c), 1.0)
    k = c / np.sqrt(np.outer(d, d))
    np.fill_diagonal(k, 1.0001)
    return np.sqrt(np.abs(np.diag(np.linalg.inv(k)) / d))


def test_lm_dif_cost_curvature_and_sigma(tool):
    answers = run(tool, [f"dif {name} {FTOL!r} {start(name)}" for name in REGULAR])
    for name, ans in zip(REGULAR, answers):
        f, x0, smin, _ = PROBLEMS[name]
        n = len(x0)
        chi2, sigma = float(ans[1]), nums(ans[3])
        curv = nums(ans[4]).reshape(n, n)
        m = len(f(np.array(x0)))
        ls = least_squares(f, x0, method="lm", x_scale="jac", ftol=TOL, xtol=TOL, gtol=1e-15)
        ref = 2 * ls.cost / max(1, m - n)
        if smin == 0.0:
            assert chi2 <= 1e-9, (name, chi2)
        else:
            assert chi2 == pytest.approx(ref, rel=1e-3), (name, chi2, ref)
        _, cov_x, _, _, _ = leastsq(f, x0, full_output=True, ftol=TOL, xtol=TOL, gtol=0.0,
                                    epsfcn=np.finfo(float).eps, factor=100)
        cinv = np.linalg.inv(cov_x)
        assert np.max(np.abs(curv - cinv)) <= 1e-3 * np.max(np.abs(cinv)), (name, curv, cinv)
        assert sigma == pytest.approx(sigma_formula(curv.astype(np.float64)), rel=1e-3), name
        assert ans[5] == "0 1", (name, ans[5])


def test_rank_one_problem_through_both_drivers(tool):
    dif, difv = run(tool, [f"dif linear1 {FTOL!r} 1 1 1", f"difv linear1 {FTOL!r} 1 1 1"])
    # LM_DIF: the unit correlations (diagonal 1.0001) fail the 3 x 3
    # determinant test, so the second sigma branch is taken.
    assert dif[5].split()[0] == "1"
    assert int(dif[6]) == 1
    assert dif[7] == (" => Singular Matrix at the end of LM_Der for calculating std deviations ... "
                      "provided sigmas are dubious!")
    curv = nums(dif[4]).reshape(3, 3)
    expected = np.sqrt(np.abs(np.diag(np.linalg.inv(np.where(np.eye(3) > 0, 1.0001,
                       curv / np.sqrt(np.outer(np.diag(curv), np.diag(curv)))).astype(np.float32)
                       .astype(np.float64))) / np.diag(curv)))
    assert np.all(np.isfinite(nums(dif[3])))
    assert nums(dif[3]) == pytest.approx(expected, rel=0.5)
    # LM_DIFV: the curvature (entries near 1e3) carries the forward-difference
    # noise of the float Jacobian, so its closed-form determinant is far above
    # the absolute threshold and no regularisation is needed or made; sx is
    # finite. The regularisation itself is shown on order-1 duplicate columns
    # in the C++ tests.
    assert difv[0].startswith("Tikhonov regularization:  0.0000 ")
    assert np.all(np.isfinite(nums(difv[3])))
    s = float(difv[1]) * 7
    assert s == pytest.approx(PROBLEMS["linear1"][2], rel=1e-3)


def test_linear_model_matches_lstsq(tool):
    rng = np.random.default_rng(38)
    m, n = 40, 4
    X = rng.uniform(-1, 1, (m, n)).astype(np.float32)
    beta = np.array([1.5, -2.0, 0.25, 3.0])
    y = (X.astype(np.float64) @ beta + 0.01 * rng.standard_normal(m)).astype(np.float32)
    ans = run(tool, [f"linfit {m} {n} " + " ".join(map(repr, X.astype(float).ravel())) + " "
                     + " ".join(map(repr, y.astype(float)))])[0]
    b = nums(ans[0])
    ref = np.linalg.lstsq(X.astype(np.float64), y.astype(np.float64), rcond=None)[0]
    assert b == pytest.approx(ref, abs=1e-4)
    curv = nums(ans[1]).reshape(n, n)
    xtx = X.astype(np.float64).T @ X.astype(np.float64)
    assert np.max(np.abs(curv - xtx)) <= 2e-3 * np.max(np.abs(xtx))


def curve_fit_errors(f, x, m, scaled):
    """scipy's standard errors at the minimum x of the residual f: curve_fit
    over the residual ("ydata" 0), scaled by the residual variance or not
    (absolute_sigma)."""
    from scipy.optimize import curve_fit
    _, pcov = curve_fit(lambda _, *p: f(np.array(p)), np.zeros(m), np.zeros(m), p0=x, absolute_sigma=not scaled,
                        method="lm", ftol=TOL, xtol=TOL, gtol=0.0, epsfcn=np.finfo(float).eps, factor=100)
    return np.sqrt(np.diag(pcov))


def test_lm_difv_sigma_against_scipy(tool):
    """LM_DIFV's standard deviations against scipy's of the same minimum:
    scaled by the cost when it is above 1 (curve_fit's errors scaled by the
    residual variance), unscaled when it is below 1 (curve_fit's errors with
    absolute_sigma): a small cost never shrinks them. MINPACK problems whose
    minimum costs less than 1, and straight-line fits of little and much
    noise (their Jacobian exact, the covariance also numpy's (X^T X)^-1)."""
    names = ["bard", "kowalik"]
    for name, ans in zip(names, run(tool, [f"difv {name} {FTOL!r} {start(name)}" for name in names])):
        f, x0, _, _ = PROBLEMS[name]
        n, m = len(x0), len(f(np.array(x0)))
        chi2, sx = float(ans[1]), nums(ans[3])
        assert ans[4:6] == ["0", "0"], (name, ans)
        xs = leastsq(f, x0, ftol=TOL, xtol=TOL, gtol=0.0, epsfcn=np.finfo(float).eps, factor=100)[0]
        cost = float(np.sum(f(xs) ** 2)) / (m - n)
        assert chi2 == pytest.approx(cost, rel=1e-3) and chi2 < 1.0, (name, chi2, cost)
        assert sx == pytest.approx(curve_fit_errors(f, xs, m, scaled=False), rel=2e-2), name
    rng = np.random.default_rng(85)
    m, n = 30, 2
    t = np.linspace(-1, 1, m)
    X = np.stack([np.ones(m), t], axis=1).astype(np.float32)
    for noise in (0.05, 4.0):
        y = (X.astype(np.float64) @ [2.0, -1.5] + noise * rng.standard_normal(m)).astype(np.float32)
        ans = run(tool, [f"linfitv {m} {n} " + " ".join(map(repr, X.astype(float).ravel())) + " "
                         + " ".join(map(repr, y.astype(float)))])[0]
        b, sb, chi2 = nums(ans[0]), nums(ans[1]), float(ans[2])
        assert ans[3] == "0"
        Xd, yd = X.astype(np.float64), y.astype(np.float64)
        bs = np.linalg.lstsq(Xd, yd, rcond=None)[0]
        cost = float(np.sum((Xd @ bs - yd) ** 2)) / (m - n)
        assert (chi2 < 1.0) == (noise < 1.0) and chi2 == pytest.approx(cost, rel=1e-3), (noise, chi2, cost)
        np.testing.assert_allclose(b, bs, rtol=0, atol=0.01 * float(np.min(sb)))  # well inside the errors
        want = curve_fit_errors(lambda p: Xd @ p - yd, bs, m, scaled=chi2 > 1.0)
        np.testing.assert_allclose(want, np.sqrt(np.diag(np.linalg.inv(Xd.T @ Xd)) * max(cost, 1.0)), rtol=1e-6)
        np.testing.assert_allclose(sb, want, rtol=1e-3)
