"""Ortel's normal-equation solver (through tests/ortel/ortel_tool) against
numpy.linalg: inverse, solution and determinant with its sign, pivoting and
ties, singular systems, and well-posed systems of small magnitude."""
import numpy as np
import pytest


def solve(tool, cases):
    cmds = ["solve %d " % len(b) + " ".join(repr(float(x)) for x in np.concatenate([a.ravel(), b]))
            for a, b in cases]
    out = tool("ortel_tool", input_text="\n".join(cmds) + "\n").splitlines()
    res = []
    for (a, b), line in zip(cases, out):
        v = np.array([float(x) for x in line.split()])
        n = len(b)
        res.append((v[0] == 1, v[1], v[2:2 + n * n].reshape(n, n), v[2 + n * n:]))
    return res


def f32(a):
    return np.asarray(a, dtype=np.float32).astype(float)


def test_against_numpy(tool):
    rng = np.random.default_rng(21)
    cases = []
    for n in range(1, 15):
        m = rng.normal(size=(n + 3, n))
        spd = m.T @ m + 0.1 * np.eye(n)                       # normal matrix
        gen = rng.normal(size=(n, n)) + np.diag(rng.uniform(0.5, 2, n))
        gen[np.diag_indices(n)] = np.abs(gen[np.diag_indices(n)])
        for a in (spd, gen):
            cases.append((f32(a), f32(rng.normal(size=n))))
    for (a, b), (ok, det, inv, x) in zip(cases, solve(tool, cases)):
        assert ok
        ref_inv = np.linalg.inv(a)
        scale = np.abs(ref_inv).max()
        assert np.abs(inv - ref_inv).max() < 2e-4 * scale
        assert np.abs(x - np.linalg.solve(a, b)).max() < 2e-4 * max(1.0, np.abs(np.linalg.solve(a, b)).max())
        assert det == pytest.approx(np.linalg.det(a), rel=1e-4)


def test_pivoting_ties_and_signs(tool):
    # small diagonal, large off-diagonal: every step takes another row
    a = np.array([[0.01, 2.0, 0.0], [3.0, 0.02, 1.0], [0.0, 1.0, 0.03]])
    # equal magnitudes in a column: the later row is the pivot; results do not change
    t = np.array([[1.0, 1.0, 0.0], [1.0, 2.0, 1.0], [-1.0, 0.5, 3.0]])
    swap = np.array([[0.5, 4.0], [4.0, 0.5]])                 # negative determinant
    b = np.array([1.0, -2.0, 0.5])
    res = solve(tool, [(a, b), (t, b), (swap, b[:2])])
    for (m, rhs), (ok, det, inv, x) in zip([(a, b), (t, b), (swap, b[:2])], res):
        assert ok
        assert inv == pytest.approx(np.linalg.inv(m), abs=1e-5)
        assert x == pytest.approx(np.linalg.solve(m, rhs), abs=1e-5)
        assert det == pytest.approx(np.linalg.det(m), rel=1e-6)
    assert res[2][1] < 0


def test_singular_and_small(tool):
    rng = np.random.default_rng(22)
    m = rng.normal(size=(20, 14))
    well = m.T @ m / 20 + 0.5 * np.eye(14)
    small = well * 1e-3                                        # determinant far below 1e-30
    assert abs(np.linalg.det(small)) < 1e-30
    zero_col = well.copy()
    zero_col[:, 4] = 0
    zero_col[4, :] = 0
    r = rng.normal(size=(20, 5))
    deficient = np.column_stack([r, r[:, 0] + r[:, 1]])
    deficient = deficient.T @ deficient
    cases = [(f32(small), f32(np.ones(14))), (f32(zero_col), f32(np.ones(14))), (deficient, np.ones(6)),
             (np.array([[1e-31]]), np.array([1.0])), (np.array([[-2.0]]), np.array([1.0])),
             (np.array([[4.0]]), np.array([2.0]))]
    res = solve(tool, cases)
    ok, det, inv, x = res[0]
    assert ok and abs(det) < 1e-30
    assert x == pytest.approx(np.linalg.solve(cases[0][0], cases[0][1]), rel=1e-3)
    assert [r[0] for r in res[1:5]] == [False, False, False, False]
    ok, det, inv, x = res[5]
    assert ok and det == 4.0 and inv[0, 0] == 0.25 and x[0] == 0.5
