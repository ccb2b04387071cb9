"""The older maths module's singular-value decomposition, rank, linear
dependence, polynomial fit and integer forms against numpy and sympy, through
the legacy_math_tool program (matrices row by row)."""
import numpy as np
import sympy

from legacy_math_client import fmt, run


def svd_cases(rng):
    cases = []
    for m, n in [(1, 1), (2, 2), (3, 3), (5, 3), (6, 6), (8, 4), (3, 5), (2, 6), (4, 7)]:
        for _ in range(4):
            cases.append(rng.normal(size=(m, n)) * rng.choice([1e-3, 1.0, 1e3]))
        k = min(m, n) - 1  # rank-deficient
        if k >= 1:
            cases.append(rng.normal(size=(m, k)) @ rng.normal(size=(k, n)))
    for size in (3, 5, 8):
        h = np.array([[1.0 / (i + j + 1) for j in range(size)] for i in range(size)])
        cases.append(h)
        cases.append(h[:, : size - 1])
    return cases


def test_svd_factors_against_numpy(tool):
    rng = np.random.default_rng(4804)
    cases = svd_cases(rng)
    for prec, dtype, tol in (("d", np.float64, 1e-11), ("s", np.float32, 3e-5)):
        mats = [a.astype(dtype).astype(np.float64) for a in cases]
        got = run(tool, [f"svd_{prec} {a.shape[0]} {a.shape[1]} {fmt(a)}" for a in mats])
        for a, ans in zip(mats, got):
            m, n = a.shape
            assert not ans.error, (a, ans.msg)
            w = ans.values[:n]
            u = ans.values[n:n + m * n].reshape(m, n)
            v = ans.values[n + m * n:].reshape(n, n)
            scale = max(np.abs(a).max(), 1e-300)
            assert (w >= 0).all()
            np.testing.assert_allclose(u @ np.diag(w) @ v.T, a, rtol=0, atol=tol * scale * 10)
            np.testing.assert_allclose(v.T @ v, np.eye(n), rtol=0, atol=tol * 10)
            if m >= n:
                np.testing.assert_allclose(u.T @ u, np.eye(n), rtol=0, atol=tol * 10)
            want = np.linalg.svd(a, compute_uv=False)
            got_sorted = np.sort(w)[::-1][: len(want)]
            np.testing.assert_allclose(got_sorted, want, rtol=0, atol=tol * scale * 10)
            assert np.all(np.sort(w)[::-1][len(want):] <= tol * scale * 10)


def test_rank_matches_numpy_matrix_rank(tool):
    rng = np.random.default_rng(4805)
    lines, want = [], []
    for _ in range(40):
        m, n = rng.integers(1, 7, size=2)
        k = int(rng.integers(0, min(m, n) + 1))
        a = rng.normal(size=(m, k)) @ rng.normal(size=(k, n)) if k else np.zeros((m, n))
        for tol in (1e-6, 1e-2, 0.5):
            lines.append(f"rank_d {m} {n} {tol!r} {fmt(a)}")
            want.append(np.linalg.matrix_rank(a, tol))
    # a singular value placed exactly at tol is not counted
    for tol in (0.5, 0.25, 2.0):
        a = np.diag([4.0, tol, 1.0 / 1024])
        lines.append(f"rank_d 3 3 {tol!r} {fmt(a)}")
        want.append(np.linalg.matrix_rank(a, tol))
        lines.append(f"rank_s 3 3 {tol!r} {fmt(a)}")
        want.append(np.linalg.matrix_rank(a, tol))
    got = run(tool, lines)
    for line, ans, w in zip(lines, got, want):
        assert not ans.error, line
        assert int(ans.values[0]) == w, line


def test_complex_dependence_against_numpy_rank(tool):
    rng = np.random.default_rng(4806)
    lines, want = [], []
    for _ in range(60):
        nr, nc = int(rng.integers(0, 4)), int(rng.integers(1, 5))
        if rng.random() < 0.5:
            nr, nc = nc, nr  # the column case too
        b = rng.normal(size=(nr, nc)) + 1j * rng.normal(size=(nr, nc))
        row_case = rng.random() < 0.5 if nr != nc else True
        na = nc if row_case or nr == 0 else nr
        row_case = na == nc
        kind = rng.integers(0, 3)
        if kind == 0:
            a = rng.normal(size=na) + 1j * rng.normal(size=na)
        elif kind == 1 and nr > 0:  # a combination of the set
            coef = rng.normal(size=nr if row_case else nc) + 1j * rng.normal(size=nr if row_case else nc)
            a = coef @ b if row_case else b @ coef
        else:
            a = np.zeros(na, dtype=complex)
        b = b.astype(np.complex64).astype(complex)
        a = a.astype(np.complex64).astype(complex)
        pairs_a = " ".join(f"{z.real!r} {z.imag!r}" for z in a)
        pairs_b = " ".join(f"{z.real!r} {z.imag!r}" for z in b.ravel())
        lines.append(f"dep_c {na} {pairs_a} {nr} {nc} {pairs_b}")
        vectors = (np.vstack([b, a[None, :]]) if row_case else np.hstack([b, a[:, None]]))
        count = (nr + 1) if row_case else (nc + 1)
        length = nc if row_case else nr
        if count > length:
            want.append(True)
        else:
            want.append(np.linalg.matrix_rank(vectors, 1e-6) < count)
    for line, ans, w in zip(lines, run(tool, lines), want):
        assert not ans.error, (line, ans.msg)
        assert bool(ans.values[0]) == w, line


def test_polynomial_fit_against_numpy_polyfit(tool):
    rng = np.random.default_rng(4807)
    lines, want = [], []
    for degree in range(6):
        for _ in range(3):
            n = int(rng.integers(degree + 3, 30))
            x = np.linspace(-1.5, 1.5, n).astype(np.float32) + rng.uniform(-0.01, 0.01, n).astype(np.float32)
            coef = rng.uniform(-2, 2, degree + 1)
            y = (np.polyval(coef[::-1], x) + rng.normal(0, 0.05, n)).astype(np.float32)
            lines.append(f"polyfit {n} {degree} {fmt(x)} {fmt(y)}")
            want.append(np.polyfit(x.astype(np.float64), y.astype(np.float64), degree)[::-1])
    for line, ans, w in zip(lines, run(tool, lines), want):
        np.testing.assert_allclose(ans.values, w, rtol=0, atol=2e-3 * max(1.0, np.abs(w).max()), err_msg=line)


def sympy_rows(values, nr, nc):
    return sympy.Matrix(nr, nc, [int(v) for v in values])


def test_integer_forms_against_sympy(tool):
    rng = np.random.default_rng(4808)
    lines, mats = [], []
    for _ in range(80):
        nr, nc = int(rng.integers(1, 6)), int(rng.integers(1, 6))
        a = rng.integers(-9, 10, size=(nr, nc))
        if rng.random() < 0.3 and nr > 1:  # dependent rows
            a[-1] = a[0] * int(rng.integers(-2, 3))
        mats.append(a)
        lines.append(f"diag {nr} {nc} " + " ".join(str(int(v)) for v in a.ravel()))
        lines.append(f"tracked {nr} {nc} " + " ".join(str(int(v)) for v in a.ravel()) + " "
                     + " ".join(str(int(v)) for v in np.eye(nr, dtype=int).ravel()))
    got = run(tool, lines)
    for k, a in enumerate(mats):
        nr, nc = a.shape
        dg, tr = got[2 * k], got[2 * k + 1]
        assert not dg.error and not tr.error, a
        vals = dg.values.astype(np.int64)
        d = sympy_rows(vals[:nr * nc], nr, nc)
        p = sympy_rows(vals[nr * nc:nr * nc + nr * nr], nr, nr)
        q = sympy_rows(vals[nr * nc + nr * nr:], nc, nc)
        A = sympy.Matrix(a.tolist())
        assert p * A * q == d, a
        assert abs(p.det()) == 1 and abs(q.det()) == 1, a
        diag = [d[i, i] for i in range(min(nr, nc))]
        assert all(d[i, j] == 0 for i in range(nr) for j in range(nc) if i != j), d
        rank = A.rank()
        assert all(x > 0 for x in diag[:rank]) and all(x == 0 for x in diag[rank:]), (a, d)
        tv = tr.values.astype(np.int64)
        after = sympy_rows(tv[:nr * nc], nr, nc)
        u = sympy_rows(tv[nr * nc:], nr, nr)
        assert u * A == after, a
        assert abs(u.det()) == 1
        # echelon: zeros below each pivot, pivots positive
        lead = -1
        for i in range(nr):
            nz = [j for j in range(nc) if after[i, j] != 0]
            if not nz:
                lead = nc
                continue
            assert nz[0] > lead and after[i, nz[0]] > 0, after
            lead = nz[0]
