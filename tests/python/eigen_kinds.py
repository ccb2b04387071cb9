"""Matrices of the kinds that eigen-solvers get wrong, and the checks of
eigenvalues and vectors against LAPACK (numpy, scipy) that the tests of the
older eigen-solver module share.

Kinds, for every order: random, ill-conditioned (eigenvector matrix of
condition 1e6), repeated, clustered (within 1e-9), zero, identity, diagonal,
an exact Jordan block (defective: its vectors are ill-determined) and random
matrices scaled by 1e150 and 1e-150. The symmetric and Hermitian kinds have
the same names; their "jordan" is J + J^T (2 on the diagonal, 1 beside it).

Residuals and eigenvalue distances are taken on the matrix divided by a power
of two near its largest element (exact), so that 1e150 and 1e-150 neither
overflow nor underflow in the products of the check.

The order 100 is a sweep: with VTLO_SWEEP_SAMPLE set (the sanitizer pass) it
takes the fixed sample SAMPLE_KINDS of the kinds, the same matrices as the
whole run draws."""
import os

import numpy as np
import pytest
import scipy.linalg as sla
from scipy.optimize import linear_sum_assignment

EPS = 2.0 ** -52
SIZES = (1, 2, 3, 5, 20, pytest.param(100, marks=pytest.mark.sweep))
# the kinds of order 100 in a sampled run: the LR vectors' growth, equal
# eigenvalues, the defective block and the far end of the range
SAMPLE_KINDS = ("random", "repeated", "jordan", "scaled_down")
# relative residual |A v - l v| / (|A| |v|) of every vector; the exactly
# defective Jordan blocks have ill-determined vectors
RESIDUAL = 1e-12
RESIDUAL_DEFECTIVE = 1e-8


def _unitary(rng, n, complex_):
    g = rng.standard_normal((n, n))
    if complex_:
        g = g + 1j * rng.standard_normal((n, n))
    q, r = np.linalg.qr(g)
    return q * (np.diag(r) / np.abs(np.diag(r)))


def _random(rng, n, complex_):
    a = rng.standard_normal((n, n))
    return a + 1j * rng.standard_normal((n, n)) if complex_ else a


def _repeated_values(n):
    return np.array([1.0, 1.0, 1.0, 2.0, 2.0] + list(range(3, n)))[:n]


def _sampled(kinds, n):
    if n >= 100 and os.environ.get("VTLO_SWEEP_SAMPLE"):
        return {k: v for k, v in kinds.items() if k in SAMPLE_KINDS}
    return kinds


def general_kinds(n, rng, complex_=False):
    """name -> matrix; the Jordan block is defective."""
    u = _unitary(rng, n, complex_)
    x = _unitary(rng, n, complex_) @ np.diag(np.logspace(0, -6, n)) @ _unitary(rng, n, complex_)
    dtype = complex if complex_ else float
    jordan = np.diag(np.full(n, 2.0)) + np.diag(np.ones(n - 1), 1)
    return _sampled({
        "random": _random(rng, n, complex_),
        "ill_conditioned": x @ np.diag(np.arange(1.0, n + 1)) @ np.linalg.inv(x),
        "repeated": u @ np.diag(_repeated_values(n)) @ u.conj().T,
        "clustered": u @ np.diag(1.0 + 1e-9 * np.arange(n)) @ u.conj().T,
        "zero": np.zeros((n, n), dtype=dtype),
        "identity": np.eye(n, dtype=dtype),
        "diagonal": np.diag(np.diag(_random(rng, n, complex_))),
        "jordan": jordan.astype(dtype),
        "scaled_up": 1e150 * _random(rng, n, complex_),
        "scaled_down": 1e-150 * _random(rng, n, complex_),
    }, n)


def hermitian_kinds(n, rng, complex_=False):
    """name -> Hermitian (complex_) or real symmetric matrix."""
    def herm(a):
        return (a + a.conj().T) / 2

    u = _unitary(rng, n, complex_)
    dtype = complex if complex_ else float
    j = np.diag(np.full(n, 2.0)) + np.diag(np.ones(n - 1), 1)
    return _sampled({
        "random": herm(_random(rng, n, complex_)),
        "ill_conditioned": u @ np.diag(np.logspace(0, -12, n)) @ u.conj().T,
        "repeated": u @ np.diag(_repeated_values(n)) @ u.conj().T,
        "clustered": u @ np.diag(1.0 + 1e-9 * np.arange(n)) @ u.conj().T,
        "zero": np.zeros((n, n), dtype=dtype),
        "identity": np.eye(n, dtype=dtype),
        "diagonal": np.diag(np.diag(_random(rng, n, complex_)).real).astype(dtype),
        "jordan": (j + j.T - np.diag(np.full(n, 2.0))).astype(dtype),
        "scaled_up": 1e150 * herm(_random(rng, n, complex_)),
        "scaled_down": 1e-150 * herm(_random(rng, n, complex_)),
    }, n)


def scale_of(*arrays):
    """A power of two near the largest element (1 for zero arrays)."""
    big = max((np.max(np.abs(a)) if np.size(a) else 0.0) for a in arrays)
    return 1.0 if big == 0 or not np.isfinite(big) else float(2.0 ** np.floor(np.log2(big)))


def norm2(a):
    return max(np.linalg.norm(a, 2), np.finfo(float).tiny) if a.size else np.finfo(float).tiny


def unit(v):
    """v divided by its largest element (exact scale), as complex."""
    v = np.asarray(v, dtype=complex)
    big = np.max(np.abs(v))
    assert big > 0, "zero vector"
    return v / scale_of(v)


def residuals(a, lams, vectors):
    """|A v - lam v| / (|A| |v|) of every column v of vectors, on the scaled
    matrix, each column divided by its own power of two (unit)."""
    s = scale_of(a)
    a_s = a / s
    v = np.column_stack([unit(vectors[:, j]) for j in range(vectors.shape[1])])
    r = a_s @ v - v * (np.asarray(lams, dtype=complex)[: v.shape[1]] / s)
    return np.linalg.norm(r, axis=0) / (norm2(a_s) * np.linalg.norm(v, axis=0))


def assert_vectors(a, lams, vectors, kind, bound=None):
    """Every column of vectors is an eigenvector of lams[j] within the
    residual bound (the looser one for the Jordan kind)."""
    if bound is None:
        bound = RESIDUAL_DEFECTIVE if kind == "jordan" else RESIDUAL
    res = residuals(a, lams, vectors)
    for j, r in enumerate(res):
        assert r <= bound, (kind, j, r)


def condition_numbers(a):
    w, vl, vr = sla.eig(a, left=True, right=True)
    with np.errstate(divide="ignore", invalid="ignore", over="ignore"):
        cond = np.linalg.norm(vl, axis=0) * np.linalg.norm(vr, axis=0) / np.abs(np.sum(vl.conj() * vr, axis=0))
    return w, np.nan_to_num(cond, nan=np.inf)


def assert_eigenvalues(ours, a, kind, c=200.0):
    """The eigenvalue sets agree within the first-order bound c n eps |A|
    cond, and for (nearly) defective eigenvalues the n-th root growth of a
    perturbation of size eps |A|."""
    n = a.shape[0]
    s = scale_of(a)
    ref, cond = condition_numbers(a / s)
    ours = np.asarray(ours) / s
    cost = np.abs(ours[:, None] - ref[None, :])
    rows, cols = linear_sum_assignment(cost)
    norm = norm2(a / s)
    for r, k in zip(rows, cols):
        tol = c * n * EPS * norm * min(cond[k], 1e16) + 10 * (c * EPS) ** (1.0 / n) * norm * (cond[k] > 1e6)
        assert cost[r, k] <= tol, (kind, ours[r], ref[k], cond[k])


def assert_close_values(ours, ref, a, kind, c=50.0):
    """Eigenvalues of a symmetric or Hermitian problem, in the order given,
    within c n eps |A| of the reference values."""
    s = scale_of(a)
    err = np.max(np.abs(np.asarray(ours) - np.asarray(ref)) / s, initial=0.0)
    assert err <= c * a.shape[0] * EPS * norm2(a / s), (kind, err)


# ---- the ends of the range of the numbers ------------------------------------
# A driver works on a matrix whose largest element lies in 2^-300..2^300
# (2^-200..2^200 for either matrix of the generalised drivers) as given; one
# outside works on a copy brought to [1/2, 1) by a power of two and scales its
# values back. The tests take unit matrices (elements 2^-9..1 in magnitude,
# the largest in [1/2, 1), so that no power below leaves a subnormal input)
# times 2^p: (p, copied) with copied True where the driver works on the copy,
# whose results are then those of the unit matrix, scaled exactly. The rows
# at 300 and -299 are the last powers worked on as given, 301 and -300 the
# first copied ones; 1012 and -1012 lie near the ends of the numbers.
# Worked on as given, a random matrix of order 5 times 1e300 or 1e-300 had
# values off by their own size with ierr 0 from RS, RSP, RSB, CH, CH3 and
# the generalised drivers, RG_ORT, CG_QR, CG_LR and RGG ran out of steps on
# 1e300, RT refused 1e-300 (a product of two off-diagonal elements
# underflowed), and RST ran out of steps on matrices of order 20 near
# 1e-306.
POWERS = ((300, False), (301, True), (-299, False), (-300, True),
          (1000, True), (-1000, True), (1012, True), (-1012, True))
# (p of A, p of B, copied) for the drivers of two matrices (B's powers even)
PAIR_POWERS = ((200, 200, False), (-199, -198, False), (201, 0, True), (0, -200, True),
               (1000, 0, True), (-1000, 0, True), (0, 1000, True), (0, -1000, True),
               (500, 500, True), (500, -500, True), (-500, 500, True), (-500, -500, True))


def to_unit(*arrays):
    """The arrays times one power of two that brings their largest element
    to [1/2, 1) (exact)."""
    big = max(np.max(np.abs(a)) for a in arrays)
    e = int(np.frexp(big)[1])
    return tuple(np.ldexp(np.asarray(a), -e) if not np.iscomplexobj(a) else
                 np.ldexp(a.real, -e) + 1j * np.ldexp(a.imag, -e) for a in arrays)


def bounded(rng, shape, complex_=False):
    """Elements of magnitude 2^-8..1 with random signs (phases)."""
    mag = rng.uniform(2.0 ** -8, 1.0, shape)
    if complex_:
        phase = rng.uniform(0, 2 * np.pi, shape)
        re, im = mag * np.cos(phase), mag * np.sin(phase)
        # neither part below 2^-9 in magnitude either
        re = np.where(np.abs(re) < 2.0 ** -9, np.copysign(2.0 ** -9, re), re)
        im = np.where(np.abs(im) < 2.0 ** -9, np.copysign(2.0 ** -9, im), im)
        return re + 1j * im
    return mag * rng.choice([-1.0, 1.0], shape)


def unit_general(n, rng, complex_=False):
    return to_unit(bounded(rng, (n, n), complex_))[0]


def unit_hermitian(n, rng, complex_=False):
    """Lower triangle and its mirror (no sums that could cancel), a real
    diagonal."""
    low = np.tril(bounded(rng, (n, n), complex_), -1)
    h = low + low.conj().T + np.diag(bounded(rng, n))
    return to_unit(h)[0]


def unit_definite(n, rng):
    """A symmetric, diagonally dominant positive definite matrix."""
    off = np.tril(bounded(rng, (n, n)), -1) / (2 * n)
    return to_unit(off + off.T + np.diag(rng.uniform(0.75, 1.0, n)))[0]


def scaled(a, p):
    a = np.asarray(a)
    return np.ldexp(a.real, p) + 1j * np.ldexp(a.imag, p) if np.iscomplexobj(a) else np.ldexp(a, p)


def assert_scaled_exactly(out, unit_out, powers, label):
    """Each named output of the run on the scaled matrix equals that of the
    unit matrix times 2^power, bit for bit."""
    for key, p in powers.items():
        want = np.ldexp(unit_out[key], p)
        assert np.array_equal(out[key], want), (label, key, p)
