"""QR factorisation, damped solve, parameter search and singular value
decomposition of the least-squares package against numpy and scipy."""
import numpy as np
import pytest
import scipy.linalg

from test_lsq_scipy import nums, run

EPS32 = float(np.finfo(np.float32).eps)


def enc(a):
    return " ".join(repr(float(v)) for v in np.ravel(np.asarray(a, dtype=np.float32)))


def householder_q(a_after, m, n):
    """Q = H_1 ... H_p from the Householder vectors left below R."""
    q = np.eye(m)
    for j in range(min(m, n)):
        u = np.zeros(m)
        u[j:] = a_after[j:, j]
        if u[j] == 0:
            continue
        h = np.eye(m) - np.outer(u, u) / u[j]
        q = q @ h
    return q


def matrices(rng):
    out = [rng.standard_normal((8, 5)), rng.standard_normal((6, 6))]
    b = rng.standard_normal((7, 3))
    out.append(np.column_stack([b, b[:, 0] + b[:, 1], 2 * b[:, 2]]))  # rank 3 of 5
    return [a.astype(np.float32).astype(np.float64) for a in out]


def test_qr_rebuilds_a_p_and_matches_scipy(tool):
    rng = np.random.default_rng(130)
    mats = matrices(rng)
    answers = run(tool, [f"qr {a.shape[0]} {a.shape[1]} 1 {enc(a)}" for a in mats])
    for a, ans in zip(mats, answers):
        m, n = a.shape
        ipvt = nums(ans[0]).astype(int)
        rdiag, acnorm = nums(ans[1]), nums(ans[2])
        after = nums(ans[3]).reshape(m, n)
        r = np.triu(after[:n, :] if m >= n else after)
        r = np.triu(after)[:min(m, n), :]
        np.fill_diagonal(r, rdiag[:min(m, n)])
        q = householder_q(after, m, n)[:, :min(m, n)]
        ap = a[:, ipvt - 1]
        scale = np.max(np.abs(a))
        assert np.max(np.abs(q @ r - ap)) <= 50 * EPS32 * scale * m
        assert acnorm == pytest.approx(np.linalg.norm(a, axis=0), rel=1e-6)
        d = np.abs(rdiag[:min(m, n)])
        assert np.all(d[1:] <= d[:-1] * (1 + 1e-6) + 1e-5 * scale)
        _, rs, perm = scipy.linalg.qr(a, pivoting=True)
        if np.linalg.matrix_rank(a) == n:
            assert np.array_equal(ipvt - 1, perm)
            assert d == pytest.approx(np.abs(np.diag(rs)), rel=1e-4)


def test_qr_edge_cases(tool):
    cases = {
        "equal norms": np.array([[3.0, 0.0], [0.0, 3.0]]),
        "zero column": np.array([[0.0, 1.0], [0.0, 2.0], [0.0, 2.0]]),
        "m < n": np.array([[1.0, 2.0, 3.0], [4.0, 5.0, 7.0]]),
        "n = 1": np.array([[-3.0], [4.0]]),
    }
    lines = [f"qr {a.shape[0]} {a.shape[1]} 1 {enc(a)}" for a in cases.values()]
    lines.append(f"qr 2 2 0 {enc(np.array([[1.0, 5.0], [0.0, 1.0]]))}")
    ans = dict(zip(list(cases) + ["no pivot"], run(tool, lines)))
    assert nums(ans["equal norms"][0]).tolist() == [1, 2]
    z = ans["zero column"]
    assert nums(z[0]).tolist() == [2, 1] and nums(z[1])[1] == 0.0
    assert nums(z[3]).reshape(3, 2)[:, 1].tolist() == [0.0, 0.0, 0.0]  # the zero column is left alone
    mn = ans["m < n"]
    assert len(nums(mn[1])) == 3 and nums(mn[1])[2] >= 0.0  # left at its downdated norm
    one = ans["n = 1"]
    assert nums(one[1])[0] == pytest.approx(5.0) and nums(one[2])[0] == pytest.approx(5.0)
    assert nums(one[3]).tolist() == pytest.approx([1 + 3 / 5, -4 / 5])
    nop = ans["no pivot"]
    assert nums(nop[0]).tolist() == [-7, -7]  # ipvt neither read nor written
    assert nums(nop[1]).tolist() == pytest.approx([-1.0, -1.0])


def test_qr_solve_matches_augmented_lstsq(tool):
    rng = np.random.default_rng(131)
    cases = []
    for m, n in [(8, 4), (5, 5), (12, 6)]:
        a = rng.standard_normal((m, n)).astype(np.float32).astype(float)
        b = rng.standard_normal(m).astype(np.float32).astype(float)
        d = rng.uniform(0.1, 2.0, n).astype(np.float32).astype(float)
        cases.append((a, b, d))
    a, b, d = cases[0]
    cases.append((a, b, np.array([0.0, 1.0, 0.0, 0.5])))  # zero diag entries
    cases.append((a, b, np.zeros(4)))
    answers = run(tool, [f"solve {a.shape[0]} {a.shape[1]} {enc(a)} {enc(b)} {enc(d)}" for a, b, d in cases])
    for (a, b, d), ans in zip(cases, answers):
        m, n = a.shape
        x = nums(ans[0])
        ref = np.linalg.lstsq(np.vstack([a, np.diag(d)]), np.concatenate([b, np.zeros(n)]), rcond=None)[0]
        assert x == pytest.approx(ref, rel=1e-3, abs=1e-4)
        sdiag = nums(ans[1])
        before, after = nums(ans[2]).reshape(n, n), nums(ans[3]).reshape(n, n)
        assert np.array_equal(np.triu(before), np.triu(after))  # R left as it was
        s = np.tril(after, -1).T + np.diag(sdiag)
        p = np.eye(n)[:, nums(ans[4]).astype(int) - 1]
        lhs = s.T @ s
        rhs = p.T @ (a.T @ a + np.diag(d * d)) @ p
        assert np.max(np.abs(lhs - rhs)) <= 1e-4 * np.max(np.abs(rhs))


def test_lm_parameter(tool):
    rng = np.random.default_rng(132)
    a = rng.standard_normal((10, 4)).astype(np.float32).astype(float)
    b = rng.standard_normal(10).astype(np.float32).astype(float)
    d = rng.uniform(0.5, 2.0, 4).astype(np.float32).astype(float)
    gn = np.linalg.lstsq(a, b, rcond=None)[0]
    dgn = np.linalg.norm(d * gn)
    deltas = [2 * dgn, 1.05 * dgn, 0.5 * dgn, 0.1 * dgn, 0.01 * dgn]
    lines = [f"lmpar 10 4 {delta!r} 0 {enc(a)} {enc(b)} {enc(d)}" for delta in deltas]
    lines += [f"lmpar 10 4 {0.5 * dgn!r} 1e6 {enc(a)} {enc(b)} {enc(d)}",  # start above paru
              f"lmpar 10 4 1.0 0 {enc(a)} {enc(np.zeros(10))} {enc(d)}"]   # qtb zero
    answers = run(tool, lines)
    for delta, ans in zip(deltas + [0.5 * dgn], answers):
        par, x, solves = float(ans[0]), nums(ans[1]), int(ans[2])
        if dgn <= 1.1 * delta:
            assert par == 0.0 and solves == 0
            assert x == pytest.approx(gn, rel=1e-3, abs=1e-5)
        else:
            assert abs(np.linalg.norm(d * x) - delta) <= 0.1 * delta * (1 + 1e-4) or solves == 10
            ref = np.linalg.solve(a.T @ a + par * np.diag(d * d), a.T @ b)
            assert x == pytest.approx(ref, rel=2e-3, abs=1e-5)
    zero = answers[-1]
    assert float(zero[0]) == 0.0 and np.all(nums(zero[1]) == 0.0)


def test_svd_against_numpy(tool):
    rng = np.random.default_rng(141)
    hilbert = 1.0 / (np.arange(1, 7)[:, None] + np.arange(1, 7)[None, :] - 1)
    b = rng.standard_normal((6, 2))
    mats = [rng.standard_normal((7, 4)), rng.standard_normal((5, 5)), hilbert,
            np.column_stack([b, b @ [1.0, 2.0], b[:, 0]]), rng.standard_normal((3, 5))]
    mats = [m.astype(np.float32).astype(float) for m in mats]
    answers = run(tool, [f"svd {a.shape[0]} {a.shape[1]} {enc(a)}" for a in mats])
    for a, ans in zip(mats, answers):
        m, n = a.shape
        assert int(ans[0]) == 0, ans[4]
        w, u, v = nums(ans[1]), nums(ans[2]).reshape(m, n), nums(ans[3]).reshape(n, n)
        wmax = np.max(w)
        tol = 50 * EPS32 * wmax * max(m, n)
        assert np.all(w >= 0)
        assert np.max(np.abs(u @ np.diag(w) @ v.T - a)) <= tol
        assert np.max(np.abs(v.T @ v - np.eye(n))) <= 50 * EPS32 * n
        ref = np.linalg.svd(a, compute_uv=False)
        got = np.sort(w)[::-1][:len(ref)]
        assert np.max(np.abs(got - ref)) <= tol
        if m >= n:
            # columns of U for non-negligible w are orthonormal
            keep = w > 1e-3 * wmax
            uk = u[:, keep]
            assert np.max(np.abs(uk.T @ uk - np.eye(uk.shape[1]))) <= 50 * EPS32 * n
