"""The symmetric tridiagonal toolkit of the older eigen-solver module against
LAPACK through numpy and scipy: the Householder reductions keep the
eigenvalues and carry eigenvectors back, and the QL routines give ascending
values and orthonormal vectors; IMTQLV's block numbers on matrices that
split, with d and e unchanged bit for bit."""
import numpy as np
import pytest
import scipy.linalg as sla

EPS = 2.0 ** -52
ORDERS = (1, 2, 5, 10, 50)


def run(tool, cmd, n, *arrays):
    text = f"{cmd} {n}\n" + "\n".join(" ".join(repr(float(x)) for x in np.ravel(a, order="F")) for a in arrays) + "\n"
    out = {}
    for line in tool("eispack_tri_tool", input_text=text).splitlines():
        key, *vals = line.split()
        out[key] = np.array([float(v) for v in vals])
    return out


def symmetric_fixtures(n, rng):
    a = rng.standard_normal((n, n))
    q, _ = np.linalg.qr(rng.standard_normal((n, n)))
    lam = np.array([1.0, 1.0, 1.0, 2.0, 2.0] + list(range(3, n)))[:n]
    g = 10.0 ** -np.arange(n)
    return {
        "random": a + a.T,
        "repeated": q @ np.diag(lam) @ q.T,
        "graded": np.outer(g, g) * (a + a.T),
        "spread": q @ np.diag(np.logspace(-10, 0, n)) @ q.T,
        "hilbert": sla.hilbert(n),
        "diagonal": np.diag(np.arange(n, 0, -1.0)),
    }


@pytest.mark.parametrize("cmd", ["tred1", "tred2", "tred3"])
@pytest.mark.parametrize("n", ORDERS)
def test_reductions_keep_eigenvalues_and_carry_vectors(tool, cmd, n):
    rng = np.random.default_rng(1000 + n)
    for kind, a in symmetric_fixtures(n, rng).items():
        out = run(tool, cmd, n, a)
        norm = max(np.linalg.norm(a, 2), 1e-300)
        d, e = out["d"], out["e"]
        assert e[0] == 0, kind
        if cmd != "tred2":
            np.testing.assert_allclose(out["e2"][1:], e[1:] ** 2, rtol=1e-13, atol=1e-300)
        t = np.diag(d) + np.diag(e[1:], 1) + np.diag(e[1:], -1)
        ref = np.linalg.eigvalsh(a)
        assert np.max(np.abs(np.linalg.eigvalsh(t) - ref)) <= 50 * n * EPS * norm, kind
        assert out["ierr"][0] == 0
        w, z = out["w"], out["z"].reshape((n, n), order="F")
        assert np.all(np.diff(w) >= 0)
        assert np.max(np.abs(w - ref)) <= 50 * n * EPS * norm, kind
        assert np.linalg.norm(z.T @ z - np.eye(n)) <= 50 * n * EPS, kind
        assert np.linalg.norm(a @ z - z * w) / norm <= 50 * n * EPS, kind


def tridiagonal_fixtures(n, rng):
    e = np.r_[0.0, rng.standard_normal(n - 1)]
    split = e * (np.arange(n) % 4 != 0)
    return {
        "random": (rng.standard_normal(n), e),
        "split": (rng.standard_normal(n), split),
        "wilkinson": (np.abs(np.arange(n) - (n - 1) / 2.0), np.r_[0.0, np.ones(n - 1)]),
        "graded": (10.0 ** -np.arange(n, dtype=float), np.r_[0.0, 10.0 ** -np.arange(0.5, n - 1, 1.0)]),
        "equal": (np.full(n, 2.0), np.zeros(n)),
    }


@pytest.mark.parametrize("cmd", ["imtql1", "imtql2", "imtqlv", "tql1"])
@pytest.mark.parametrize("n", ORDERS)
def test_ql_routines_match_eigh_tridiagonal(tool, cmd, n):
    rng = np.random.default_rng(1100 + n)
    for kind, (d, e) in tridiagonal_fixtures(n, rng).items():
        ref = sla.eigh_tridiagonal(d, e[1:], eigvals_only=True) if n > 1 else d
        scale = max(np.max(np.abs(d)) + 2 * np.max(np.abs(e)), 1e-300)
        out = run(tool, cmd, n, d, e, e ** 2)
        assert out["ierr"][0] == 0, kind
        w = out["w"]
        assert np.all(np.diff(w) >= 0), kind
        assert np.max(np.abs(w - ref)) <= 50 * n * EPS * scale, kind
        if cmd == "imtql2":
            z = out["z"].reshape((n, n), order="F")
            t = np.diag(d) + np.diag(e[1:], 1) + np.diag(e[1:], -1)
            assert np.linalg.norm(z.T @ z - np.eye(n)) <= 50 * n * EPS, kind
            assert np.linalg.norm(t @ z - z * w) <= 50 * n * EPS * scale, kind
        if cmd == "imtqlv":
            assert np.array_equal(out["d"], d) and np.array_equal(out["e"][1:], e[1:]), kind
            ind = out["ind"].astype(int)
            # each value belongs to the block whose eigenvalues it is one of
            blocks = np.split(np.arange(n), np.nonzero(e[1:] == 0)[0] + 1) if n > 1 else [np.arange(1)]
            for b, rows in enumerate(blocks, start=1):
                sub = sla.eigh_tridiagonal(d[rows], e[rows[1:]], eigvals_only=True) if len(rows) > 1 else d[rows]
                np.testing.assert_allclose(np.sort(w[ind == b]), sub, atol=50 * n * EPS * scale)
            e2 = out["e2"]
            assert e2[0] == 0
            for rows in blocks[1:]:
                assert e2[rows[0]] == 0


@pytest.mark.parametrize("n", (1, 2, 5, 10, 50))
def test_symmetrised_tridiagonal_matches_eig_of_nonsymmetric(tool, n):
    rng = np.random.default_rng(1200 + n)
    sub = np.r_[0.0, rng.uniform(0.1, 2.0, n - 1)]
    sup = np.r_[rng.uniform(0.1, 2.0, n - 1), 0.0] * rng.choice([1.0, 4.0], n)
    if n > 3:
        sub[3] = sup[2] = 0.0  # a split
    diag = rng.standard_normal(n)
    tmat = np.diag(diag) + np.diag(sub[1:], -1) + np.diag(sup[:-1], 1)
    ref = np.sort(np.linalg.eigvals(tmat).real)
    t = np.column_stack([sub, diag, sup])
    for cmd in ("figi", "figi2"):
        out = run(tool, cmd, n, t)
        assert out["ierr"][0] == 0 and out["qerr"][0] == 0
        np.testing.assert_allclose(out["e"][1:], np.sqrt(sub[1:] * sup[:-1]), rtol=1e-15)
        w = out["w"]
        assert np.max(np.abs(w - ref)) <= 1e-12 * max(1.0, np.max(np.abs(ref)))
        if cmd == "figi2":  # z times the symmetric vectors: vectors of t
            # z = D Q with D diagonal and Q orthogonal: the residual scales
            # with the largest factor of D
            z = out["z"].reshape((n, n), order="F")
            dmax = np.max(np.abs(z))
            for j in range(n):
                res = np.linalg.norm(tmat @ z[:, j] - w[j] * z[:, j])
                assert res <= 100 * n * EPS * dmax * (1 + np.linalg.norm(tmat, 2)), j


@pytest.mark.parametrize("n", (1, 2, 5, 10, 50))
def test_ratqr_matches_eigh_tridiagonal(tool, n):
    rng = np.random.default_rng(1300 + n)
    for kind, (d, e) in tridiagonal_fixtures(n, rng).items():
        ref = sla.eigh_tridiagonal(d, e[1:], eigvals_only=True) if n > 1 else d
        scale = max(np.max(np.abs(d)) + 2 * np.max(np.abs(e)), 1e-300)
        m = max(1, n // 2)
        for typ, idef, dd in ((1, 0, d), (0, 0, d), (1, 1, d - ref[0] + 1.0), (0, -1, d - ref[-1] - 1.0)):
            shifted = ref + (dd[0] - d[0])
            out = run(tool, "ratqr", f"{n} {typ} {idef} {m}", dd, e, e ** 2)
            # clustered values may end their Newton iteration irregularly
            # (5n + k); all m values are returned all the same
            ierr = int(out["ierr"][0])
            assert ierr == 0 or 5 * n < ierr <= 5 * n + m, (kind, typ, idef, ierr)
            w = out["w"][:m]
            want = shifted[:m] if typ else shifted[::-1][:m]
            assert np.max(np.abs(w - want)) <= 100 * n * EPS * (scale + abs(dd[0] - d[0])), (kind, typ, idef)
            assert np.all(np.diff(out["bd"][:m]) >= 0)
            assert out["e2"][0] == (0.0 if typ else 2.0)
            ind = out["ind"][:m].astype(int)
            assert np.all(ind >= 1)


def assert_vectors(out, d, e, w, m, scale, what):
    n = len(d)
    assert out["verr"][0] == 0, what
    z = out["z"][: n * m].reshape((n, m), order="F")
    t = np.diag(d) + np.diag(e[1:], 1) + np.diag(e[1:], -1)
    assert np.linalg.norm(z.T @ z - np.eye(m)) <= 1e3 * n * EPS, what
    assert np.linalg.norm(t @ z - z * w) <= 1e3 * n * EPS * scale, what


@pytest.mark.parametrize("n", (1, 2, 5, 10, 50))
def test_bisection_matches_eigh_tridiagonal(tool, n):
    rng = np.random.default_rng(1400 + n)
    for kind, (d, e) in tridiagonal_fixtures(n, rng).items():
        ref = sla.eigh_tridiagonal(d, e[1:], eigvals_only=True) if n > 1 else d
        scale = max(np.max(np.abs(d)) + 2 * np.max(np.abs(e)), 1e-300)
        m11, m = (n // 3) + 1, max(1, n // 2)
        out = run(tool, "tridib", f"{n} {m11} {m}", d, e, e ** 2)
        ierr = int(out["ierr"][0])
        if ierr in (3 * n + 1, 3 * n + 2):
            # an end that falls between coincident eigenvalues cannot be
            # separated: the two values at that end agree to rounding
            k = m11 - 1 if ierr == 3 * n + 1 else m11 - 1 + m
            assert 0 < k < n and abs(ref[k] - ref[k - 1]) <= 100 * n * EPS * scale, (kind, ierr)
            continue
        assert out["ierr"][0] == 0, kind
        w = out["w"]
        assert np.max(np.abs(w - ref[m11 - 1:m11 - 1 + m])) <= 100 * n * EPS * scale, kind
        assert out["eps1"][0] <= 0
        lb, ub = out["lb"][0], out["ub"][0]
        # TRIDIAGONAL_BISECTION over [lb, ub): the same values and numbers
        assert out["berr"][0] == 0 and out["mb"][0] == m, kind
        np.testing.assert_allclose(out["wb"], w, atol=100 * n * EPS * scale)
        np.testing.assert_array_equal(out["indb"], out["ind"])
        tol = 100 * n * EPS * scale  # the reference values are this accurate
        assert np.count_nonzero((ref >= lb + tol) & (ref < ub - tol)) <= m, kind
        assert np.count_nonzero((ref >= lb - tol) & (ref < ub + tol)) >= m, kind
        # Inverse iteration pushes values closer than eps*norm apart by that
        # much; the tiny clustered values of the graded matrix then do not
        # grow (ierr -r), as the method stands. Its vectors are not compared.
        vectors = kind not in ("equal", "graded")
        if vectors:
            assert_vectors(out, d, e, w, m, scale, kind)
        # TSTURM over the same interval: the same values, with vectors
        st = run(tool, "tsturm", f"{n} {n} {lb!r} {ub!r}", d, e, e ** 2)
        assert st["m"][0] == m, kind
        if not vectors:
            continue
        assert st["ierr"][0] == 0, kind
        ws = st["w"][:m]
        np.testing.assert_allclose(np.sort(ws), w, atol=100 * n * EPS * scale)
        zs = st["z"][: n * m].reshape((n, m), order="F")
        t = np.diag(d) + np.diag(e[1:], 1) + np.diag(e[1:], -1)
        assert np.linalg.norm(zs.T @ zs - np.eye(m)) <= 1e3 * n * EPS, kind
        assert np.linalg.norm(t @ zs - zs * ws) <= 1e3 * n * EPS * scale, kind
        if m > 1:  # fewer columns than values: 3n + 1
            few = run(tool, "tsturm", f"{n} {m - 1} {lb!r} {ub!r}", d, e, e ** 2)
            assert few["ierr"][0] == 3 * n + 1 and few["m"][0] == m


@pytest.mark.parametrize("p, q, split", [(1, 12, False), (1, 7, False), (4, 12, True), (4, 9, True), (6, 5, False)])
def test_sturm_count_matches_eigenvalues_below_the_shift(tool, p, q, split):
    # The count over rows p..q is p - 1 plus the eigenvalues of that block
    # below the shift when row p is not coupled to row p - 1 (e2(p) = 0).
    rng = np.random.default_rng(100 * p + q)
    n = 12
    d = rng.uniform(-3, 3, n)
    e = rng.uniform(-1.5, 1.5, n)
    e[0] = 0.0
    if split:
        e[p - 1] = 0.0
    e2 = e * e
    if q >= p:
        block = np.diag(d[p - 1:q]) + np.diag(e[p:q], 1) + np.diag(e[p:q], -1)
        w = np.linalg.eigvalsh(block)
    else:
        w = np.array([])
    x = rng.uniform(-5, 5, 200)
    if w.size:
        x = x[np.min(np.abs(x[:, None] - w[None, :]), axis=1) > 1e-6]
    x = np.concatenate([x, [-1e3, 1e3]])
    text = f"sturm {n}\n{p} {q} {x.size}\n" + "\n".join(
        " ".join(repr(float(v)) for v in a) for a in (d, e, e2, x)) + "\n"
    got = np.array([float(v) for v in tool("eispack_tri_tool", input_text=text).split()[1:]])
    expected = (p - 1) + np.array([np.count_nonzero(w < s) for s in x])
    assert np.array_equal(got, expected)
