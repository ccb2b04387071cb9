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
