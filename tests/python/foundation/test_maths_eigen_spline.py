"""Eigenvalues, splines, location and sorting of vtlo_maths.h against numpy,
scipy and Python's bisect."""
import bisect

import numpy as np
import pytest
from scipy.interpolate import CubicSpline

from maths_tool_client import cplx, f32, ints, run

EPS32 = np.finfo(np.float32).eps


def sym32(a):
    a = (a + a.T) / 2
    return a.astype(np.float32).astype(np.float64)


def symmetric_cases(rng):
    cases = []
    for n in range(2, 7):
        for _ in range(8):
            cases.append(sym32(rng.uniform(-5, 5, (n, n))))
    # positive definite, scaled like the inertia tensor of a peak (1 .. 1e4)
    for _ in range(20):
        m = rng.uniform(-1, 1, (3, 3)) @ np.diag(rng.uniform(1, 100, 3))
        cases.append(sym32(m @ m.T + np.eye(3)))
    return cases


def check_eigen(a, vals, vecs, tol):
    n = a.shape[0]
    ref_vals, ref_vecs = np.linalg.eigh(a)
    order = np.argsort(ref_vals)[::-1]
    ref_vals, ref_vecs = ref_vals[order], ref_vecs[:, order]
    assert np.all(np.diff(vals) <= 0), vals
    assert np.max(np.abs(vals - ref_vals)) <= tol, (vals, ref_vals)
    # unit columns, orthogonal ones. A Hermitian result is made of one copy of
    # each doubled eigenvalue of the real embedding, so its columns are
    # orthogonal only as far as the eigenvectors are accurate: to about
    # eps * |A| / gap.
    gram = vecs.conj().T @ vecs
    gaps = np.abs(np.subtract.outer(ref_vals, ref_vals)) + np.eye(n) * 1e30
    norm = max(np.linalg.norm(a, 2), 1e-30)
    allowed = 100 * n * EPS32 * (1 + (norm / gaps if np.iscomplexobj(vecs) else 0))
    assert np.all(np.abs(gram - np.eye(n)) <= allowed), np.abs(gram - np.eye(n)) / allowed
    for j in range(n):
        if gaps[j].min() > 1e-3 * np.linalg.norm(a, 2):
            # same vector up to sign or phase
            overlap = abs(np.vdot(ref_vecs[:, j], vecs[:, j]))
            assert overlap == pytest.approx(1.0, abs=1e-4), (j, overlap)


def test_symmetric_against_eigh(tool):
    rng = np.random.default_rng(11)
    cases = symmetric_cases(rng)
    for a, ans in zip(cases, run(tool, [f"eig_s {a.shape[0]} {f32(a)}" for a in cases])):
        n = a.shape[0]
        assert ans.ierr == 0, ans.msg
        vals, vecs = ans.values[:n], ans.values[n:].reshape(n, n)
        check_eigen(a, vals, vecs, 20 * n * EPS32 * np.linalg.norm(a, 2))


def test_hermitian_against_eigh(tool):
    rng = np.random.default_rng(12)
    cases = []
    for n in range(1, 6):
        for _ in range(6):
            m = rng.uniform(-3, 3, (n, n)) + 1j * rng.uniform(-3, 3, (n, n))
            h = (m + m.conj().T) / 2
            cases.append(h.astype(np.complex64).astype(np.complex128))
    for h, ans in zip(cases, run(tool, [f"eig_h {h.shape[0]} {cplx(h)}" for h in cases])):
        n = h.shape[0]
        assert ans.ierr == 0, ans.msg
        vals = ans.values[:n]
        raw = ans.values[n:]
        vecs = (raw[0::2] + 1j * raw[1::2]).reshape(n, n)
        check_eigen(h, vals, vecs, 20 * n * EPS32 * max(np.linalg.norm(h, 2), 1.0))


def random_table(rng, n):
    x = np.cumsum(rng.uniform(0.2, 1.5, n)).astype(np.float32).astype(np.float64)
    y = rng.uniform(-2, 2, n).astype(np.float32).astype(np.float64)
    return x, y


def test_spline_second_derivatives_and_values_against_scipy(tool):
    rng = np.random.default_rng(5)
    tables = [random_table(rng, n) for n in (3, 4, 7, 12, 30) for _ in range(3)]
    lines = []
    for x, y in tables:
        n = len(x)
        lines.append(f"spline2 {n} {f32(x)} {f32(y)}")
        yp1, ypn = rng.uniform(-3, 3, 2)
        lines.append(f"spline2s {n} {f32(x)} {f32(y)} {f32([yp1, ypn])}")
        lines.append(f"spline2s {n} {f32(x)} {f32(y)} inf {f32([ypn])}")
        lines.append(f"spline1 {n} {f32(x)} {f32(y)}")
    answers = run(tool, lines)
    follow = []
    for k, (x, y) in enumerate(tables):
        n = len(x)
        a2, a2s, a2n, a1 = answers[4 * k:4 * k + 4]
        s1, sn = (y[1] - y[0]) / (x[1] - x[0]), (y[-1] - y[-2]) / (x[-1] - x[-2])
        line = lines[4 * k + 1].split()
        yp1, ypn = float(line[-2]), float(line[-1])
        scale = max(1.0, np.max(np.abs(CubicSpline(x, y, bc_type=((1, s1), (1, sn)))(x, 2))))
        for ans, bc in ((a2, ((1, s1), (1, sn))), (a2s, ((1, yp1), (1, ypn))), (a2n, ((2, 0.0), (1, ypn)))):
            cs = CubicSpline(x, y, bc_type=bc)
            assert np.max(np.abs(ans.values - cs(x, 2))) <= 2e-4 * scale * max(1, abs(yp1), abs(ypn))
        assert a2n.values[0] == 0.0
        # first derivatives: centred differences of the same spline
        cs = CubicSpline(x, y, bc_type=((1, s1), (1, sn)))
        h = np.append(np.diff(x), x[-1] - x[-2])
        ref = (cs(x + h / 2) - cs(x - h / 2)) / h
        assert np.max(np.abs(a1.values - ref)) <= 2e-4 * scale
        xq = np.sort(rng.uniform(x[0] - 0.5, x[-1] + 0.5, 25))
        follow.append((x, y, a2.values, xq, cs))
    values = run(tool, [f"splint {len(x)} {f32(x)} {f32(y)} {f32(y2)} {len(xq)} {f32(xq)}"
                        for x, y, y2, xq, _ in follow])
    for (x, y, y2, xq, cs), ans in zip(follow, values):
        xq32 = xq.astype(np.float32).astype(np.float64)
        assert np.max(np.abs(ans.values - cs(xq32))) <= 1e-4 * max(1.0, np.max(np.abs(cs(xq32))))


def test_linear_interpolation_both_ends_extended(tool):
    rng = np.random.default_rng(6)
    x, y = random_table(rng, 9)
    xq = np.concatenate([rng.uniform(x[0] - 2, x[-1] + 2, 40), x])
    ans = run(tool, [f"linint 9 {f32(x)} {f32(y)} {len(xq)} {f32(xq)}"])[0]
    xq32 = xq.astype(np.float32).astype(np.float64)
    i = np.clip(np.searchsorted(x, xq32, side="left") - 1, 0, len(x) - 2)
    ref = y[i] + (xq32 - x[i]) * (y[i + 1] - y[i]) / (x[i + 1] - x[i])
    assert np.max(np.abs(ans.values - ref)) <= 1e-4 * np.max(np.abs(ref))


def test_locate_against_bisect(tool):
    rng = np.random.default_rng(8)
    lines, expect = [], []
    for n in (1, 2, 5, 50, 400):
        xx = np.sort(rng.choice(np.arange(-1000, 1000), n, replace=False)).astype(np.float64)
        xq = np.concatenate([rng.uniform(-1100, 1100, 60), xx, [xx[0] - 1, xx[-1] + 1]])
        lines.append(f"locate {n} {f32(xx)} {len(xq)} {f32(xq)}")
        want = []
        for q in xq:
            if q <= xx[0]:
                want.append(1)
            elif q >= xx[-1]:
                want.append(n)
            else:
                want.append(bisect.bisect_left(list(xx), q))  # xx(j) < x <= xx(j+1)
        expect.append(want)
        xi = xx.astype(int)
        qi = np.concatenate([rng.integers(-1100, 1100, 60), xi])
        lines.append(f"locate_i {n} {ints(xi)} {len(qi)} {ints(qi)}")
        # (a one-point table counts as descending: x = xx(1) gives 1 there)
        expect.append([(bisect.bisect_left(list(xi), q) if n > 1 else 1) if xi[0] <= q <= xi[-1] else 0
                       for q in qi])
    for ans, want in zip(run(tool, lines), expect):
        assert list(ans.values.astype(int)) == want


def test_sorts_are_ordering_permutations(tool):
    rng = np.random.default_rng(9)
    arrays = [rng.uniform(-1, 1, 2000), rng.integers(0, 20, 2000), np.arange(500, 0, -1)]
    lines = [f"sort_r {len(a)} {f32(a)}" for a in arrays] + [f"sort_i {len(a)} {ints(a)}" for a in arrays[1:]]
    for ans, a in zip(run(tool, lines), arrays + arrays[1:]):
        p = ans.values.astype(int) - 1
        assert sorted(p) == list(range(len(a)))
        assert np.all(np.diff(np.asarray(a, dtype=np.float32)[p]) >= 0)
