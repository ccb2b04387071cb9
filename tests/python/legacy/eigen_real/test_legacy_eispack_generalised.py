"""The generalised symmetric reductions and drivers, the QZ driver and the
singular-value routines of the older eigen-solver module against LAPACK
through numpy and scipy: C = L^-1 A L^-T and L^T A L with numpy's Cholesky
factor, the three definite problems against scipy.linalg.eigh(type=1, 2, 3),
eigenvalue pairs of RGG matched against scipy.linalg.eig(homogeneous_eigvals)
by alpha_i beta_j - alpha_j beta_i, and SVD and MINFIT by their invariants
and numpy.linalg.svd / lstsq. Orders, signs and scalings are the module's
own, so invariants and sets are compared."""
import numpy as np
import pytest
import scipy.linalg as sla
from scipy.optimize import linear_sum_assignment

import eigen_kinds

EPS = 2.0 ** -52
ORDERS = (1, 2, 5, 10, 50, 200)
C = 50.0


def run(tool, cmd, **arrays):
    parts = [cmd]
    for k, v in arrays.items():
        flat = np.ravel(np.asarray(v, dtype=float), order="F")
        parts.append(f"{k} {flat.size} " + " ".join(repr(float(x)) for x in flat))
    out = {}
    for line in tool("eispack_driver_tool", input_text="\n".join(parts) + "\n").splitlines():
        key, *vals = line.split()
        out[key] = np.array([float(x) for x in vals])
    return out


def spd(n, rng, cond):
    q, _ = np.linalg.qr(rng.standard_normal((n, n)))
    return q @ np.diag(np.logspace(0, -np.log10(cond), n)) @ q.T


def pairs(n, rng):
    a = rng.standard_normal((n, n))
    a = a + a.T
    q, _ = np.linalg.qr(rng.standard_normal((n, n)))
    repeated = q @ np.diag(np.array([1.0, 1.0, 1.0, 2.0, 2.0] + list(range(3, n)))[:n]) @ q.T
    return {"well": (a, spd(n, rng, 10.0)), "ill": (a, spd(n, rng, 1e10)), "repeated": (repeated, spd(n, rng, 10.0))}


@pytest.mark.parametrize("n", (1, 2, 5, 10, 50))
def test_reductions_against_cholesky(tool, n):
    rng = np.random.default_rng(3000 + n)
    a = rng.standard_normal((n, n))
    a = a + a.T
    b = spd(n, rng, 100.0)
    lo = np.linalg.cholesky(b)
    li = np.linalg.inv(lo)
    upper_a = np.triu(a) + np.tril(np.full((n, n), 99.0), -1)  # only the upper triangles are read
    upper_b = np.triu(b) + np.tril(np.full((n, n), 99.0), -1)
    for cmd, want in (("reduc", li @ a @ li.T), ("reduc2", lo.T @ a @ lo)):
        out = run(tool, cmd, n=n, a=upper_a, b=upper_b)
        assert out["ierr"][0] == 0
        c = out["a"].reshape((n, n), order="F")
        bb = out["b"].reshape((n, n), order="F")
        tol = C * n * EPS * np.linalg.norm(want) * 100
        np.testing.assert_allclose(np.tril(c), np.tril(want), rtol=0, atol=tol)
        np.testing.assert_array_equal(np.triu(c, 1), np.triu(upper_a, 1))
        np.testing.assert_allclose(out["dl"], np.diag(lo), rtol=1e-13)
        np.testing.assert_allclose(np.tril(bb, -1), np.tril(lo, -1), rtol=0, atol=1e-13)
        np.testing.assert_array_equal(np.triu(bb), np.triu(upper_b))


@pytest.mark.parametrize("n", ORDERS)
@pytest.mark.parametrize("cmd,kind", [("rsg", 1), ("rsgab", 2), ("rsgba", 3)])
def test_generalised_drivers_against_eigh(tool, n, cmd, kind):
    rng = np.random.default_rng(3100 + n)
    for label, (a, b) in pairs(n, rng).items():
        ref = sla.eigh(a, b, type=kind, eigvals_only=True)
        for matz in (0, 1):
            out = run(tool, cmd, n=n, matz=matz, a=a, b=b)
            assert out["ierr"][0] == 0
            w = out["w"]
            assert np.all(np.diff(w) >= 0), label
            cb = np.linalg.cond(b)
            scale = np.max(np.abs(ref)) if kind == 1 else np.linalg.norm(a, 2) * np.linalg.norm(b, 2)
            assert np.max(np.abs(w - ref)) <= C * n * EPS * scale * (cb if kind == 1 else 1) * 10, label
            if not matz:
                assert np.all(out["z"] == 7.0)
                continue
            x = out["z"].reshape((n, n), order="F")
            if kind == 3:
                gram = x.T @ np.linalg.solve(b, x)
                res = b @ a @ x - x * w
            else:
                gram = x.T @ b @ x
                res = a @ x - b @ x * w if kind == 1 else a @ b @ x - x * w
            assert np.max(np.abs(np.diag(gram) - 1)) <= C * n * EPS * cb, label
            rel = np.linalg.norm(res, axis=0) / (np.linalg.norm(a, 2) * np.linalg.norm(b, 2) * np.linalg.norm(x, axis=0))
            assert np.max(rel) <= C * n * EPS * cb, label


def _definite(n, rng):
    """B of the definite problems: the identity and a random matrix of
    condition 10."""
    return {"b_identity": np.eye(n), "b_random": spd(n, rng, 10.0)}


@pytest.mark.parametrize("cmd,kind", [("rsg", 1), ("rsgab", 2), ("rsgba", 3)])
@pytest.mark.parametrize("n", eigen_kinds.SIZES)
def test_generalised_drivers_over_the_kinds(tool, cmd, kind, n):
    """Every kind of A with two matrices B: values within c n eps of scipy's
    (on the scale of the problem), relative residuals at most 1e-12."""
    rng = np.random.default_rng(3150 + n)
    for label, a in eigen_kinds.hermitian_kinds(n, rng).items():
        for blabel, b in _definite(n, rng).items():
            s = eigen_kinds.scale_of(a)
            ref = sla.eigh(a / s, b, type=kind, eigvals_only=True) * s
            for matz in (0, 1):
                out = run(tool, cmd, n=n, matz=matz, a=a, b=b)
                assert out["ierr"][0] == 0, (label, blabel)
                w = out["w"]
                assert np.all(np.diff(w) >= 0), (label, blabel)
                na, nb = eigen_kinds.norm2(a / s), np.linalg.norm(b, 2)
                scale = na * nb if kind != 1 else na * np.linalg.norm(np.linalg.inv(b), 2)
                assert np.max(np.abs(w - ref) / s) <= 50 * n * EPS * scale, (label, blabel)
                if not matz:
                    continue
                x = out["z"].reshape((n, n), order="F")
                x = x / np.max(np.abs(x), axis=0)
                ws = w / s
                if kind == 1:
                    res = (a / s) @ x - b @ x * ws
                    size = na + np.abs(ws) * nb
                elif kind == 2:
                    res = (a / s) @ (b @ x) - x * ws
                    size = na * nb + np.abs(ws)
                else:
                    res = b @ ((a / s) @ x) - x * ws
                    size = na * nb + np.abs(ws)
                rel = np.linalg.norm(res, axis=0) / (size * np.linalg.norm(x, axis=0))
                assert np.max(rel) <= eigen_kinds.RESIDUAL, (label, blabel, np.max(rel))


@pytest.mark.parametrize("cmd,kind", [("rsg", 1), ("rsgab", 2), ("rsgba", 3)])
@pytest.mark.parametrize("n", (1, 2, 5, 20))
def test_generalised_drivers_at_the_ends_of_the_range(tool, cmd, kind, n):
    """Unit A and B times 2^pa and 2^pb for the pairs of powers of the
    table: values within c n eps of scipy's (on the scale of the problem),
    relative residuals at most 1e-12 and the vectors normalised as the
    driver says, x^T B x = 1 (y^T B^-1 y = 1 for B A) within 1e-12. A pair
    worked on as scaled copies gives the unit pair's values times
    2^(pa - pb) (2^(pa + pb) for A B and B A) and its vectors times
    2^(-pb / 2) (2^(pb / 2) for B A), bit for bit."""
    rng = np.random.default_rng(3170 + n)
    a, b = eigen_kinds.unit_hermitian(n, rng), eigen_kinds.unit_definite(n, rng)
    ref = sla.eigh(a, b, type=kind, eigvals_only=True)
    na, nb, nbi = np.linalg.norm(a, 2), np.linalg.norm(b, 2), np.linalg.norm(np.linalg.inv(b), 2)
    scale = na * (nbi if kind == 1 else nb)
    for matz in (0, 1):
        unit = run(tool, cmd, n=n, matz=matz, a=a, b=b)
        for pa, pb, copied in eigen_kinds.PAIR_POWERS:
            label = (cmd, n, pa, pb, matz)
            pw = pa - pb if kind == 1 else pa + pb
            out = run(tool, cmd, n=n, matz=matz, a=eigen_kinds.scaled(a, pa), b=eigen_kinds.scaled(b, pb))
            assert out["ierr"][0] == 0, label
            w = np.ldexp(out["w"], -pw)  # the values of the unit pair
            assert np.max(np.abs(w - ref)) <= 50 * n * EPS * scale, label
            if matz:
                bp = eigen_kinds.scaled(b, pb)
                x = out["z"].reshape((n, n), order="F")
                gram = x.T @ (np.linalg.solve(bp, x) if kind == 3 else bp @ x)
                assert np.max(np.abs(gram - np.eye(n))) <= eigen_kinds.RESIDUAL * n, label
                xu = x / np.max(np.abs(x), axis=0)
                if kind == 1:
                    res, size = a @ xu - b @ xu * w, na + np.abs(w) * nb
                elif kind == 2:
                    res, size = a @ (b @ xu) - xu * w, na * nb + np.abs(w)
                else:
                    res, size = b @ (a @ xu) - xu * w, na * nb + np.abs(w)
                rel = np.linalg.norm(res, axis=0) / (size * np.linalg.norm(xu, axis=0))
                assert np.max(rel) <= eigen_kinds.RESIDUAL, label
            if copied:
                zp = pb // 2 if kind == 3 else -pb // 2
                eigen_kinds.assert_scaled_exactly(out, unit, {"w": pw, "z": zp if matz else 0}, label)


@pytest.mark.parametrize("n", (1, 2, 5, 20))
def test_rgg_at_the_ends_of_the_range(tool, n):
    """Unit A and B times 2^pa and 2^pb for the pairs of powers of the
    table: the values alpha / beta within the condition-based bound of
    those of B^-1 A, residuals |beta A v - alpha B v| / ((|beta| |A| +
    |alpha| |B|) |v|) at most 1e-12; a pair worked on as scaled copies gives
    the unit pair's alpha times 2^pa, beta times 2^pb and its vectors, bit
    for bit."""
    rng = np.random.default_rng(3270 + n)
    a = eigen_kinds.unit_general(n, rng)
    b = eigen_kinds.to_unit(eigen_kinds.bounded(rng, (n, n)) / (2 * n) + np.eye(n))[0]
    na, nb = np.linalg.norm(a, 2), np.linalg.norm(b, 2)
    for matz in (0, 1):
        unit = run(tool, "rgg", n=n, matz=matz, a=a, b=b)
        for pa, pb, copied in eigen_kinds.PAIR_POWERS:
            label = (n, pa, pb, matz)
            out = run(tool, "rgg", n=n, matz=matz, a=eigen_kinds.scaled(a, pa), b=eigen_kinds.scaled(b, pb))
            assert out["ierr"][0] == 0, label
            alpha = np.ldexp(out["alfr"], -pa) + 1j * np.ldexp(out["alfi"], -pa)  # those of the unit pair
            beta = np.ldexp(out["beta"], -pb)
            assert np.all(beta > 0), label
            eigen_kinds.assert_eigenvalues(alpha / beta, np.linalg.solve(b, a), label)
            if matz:
                v = complex_vectors(out["alfi"], out["z"].reshape((n, n), order="F"))
                for j in range(n):
                    vj = eigen_kinds.unit(v[:, j])
                    r = beta[j] * (a @ vj) - alpha[j] * (b @ vj)
                    size = (abs(beta[j]) * na + abs(alpha[j]) * nb) * np.linalg.norm(vj)
                    assert np.linalg.norm(r) <= eigen_kinds.RESIDUAL * size, (label, j)
            if copied:
                eigen_kinds.assert_scaled_exactly(out, unit, {"alfr": pa, "alfi": pa, "beta": pb, "z": 0}, label)


def match_pairs(alpha, beta, ra, rb):
    """Matches (alpha, beta) to the reference pairs by |a_i b_j - a_j b_i| on
    normalised pairs, so that infinite eigenvalues (beta = 0) match too."""
    def unit(x, y):
        s = np.sqrt(np.abs(x) ** 2 + np.abs(y) ** 2)
        return x / s, y / s
    a1, b1 = unit(alpha, beta)
    a2, b2 = unit(ra, rb)
    cost = np.abs(a1[:, None] * b2[None, :] - a2[None, :] * b1[:, None])
    rows, cols = linear_sum_assignment(cost)
    return cost[rows, cols]


def qz_fixtures(n, rng):
    a = rng.standard_normal((n, n))
    b = rng.standard_normal((n, n))
    sing = b.copy()
    if n >= 2:
        sing[:, -1] = sing[:, 0]  # rank n - 1
    fx = {"random": (a, b), "singular_b": (a, sing)}
    if n >= 3:
        s2 = b.copy()
        s2[:, 1] = 0.0
        s2[1, :] = 0.0
        fx["zero_row_column"] = (a, s2)
    return fx


def complex_vectors(alfi, z):
    n = len(alfi)
    v = z.astype(complex)
    j = 0
    while j < n:
        if alfi[j] != 0:
            assert alfi[j] > 0 > alfi[j + 1], "pair layout"
            v[:, j] = z[:, j] + 1j * z[:, j + 1]
            v[:, j + 1] = z[:, j] - 1j * z[:, j + 1]
            j += 2
        else:
            j += 1
    return v


@pytest.mark.parametrize("n", (1, 2, 5, 10, 50, 200))
def test_rgg_against_scipy_eig(tool, n):
    rng = np.random.default_rng(3200 + n)
    for label, (a, b) in qz_fixtures(n, rng).items():
        ref = sla.eig(a, b, homogeneous_eigvals=True, right=False)
        for matz in (0, 1):
            out = run(tool, "rgg", n=n, matz=matz, a=a, b=b)
            assert out["ierr"][0] == 0, label
            alfr, alfi, beta = out["alfr"], out["alfi"], out["beta"]
            assert np.all(beta >= 0), label
            alpha = alfr + 1j * alfi
            cost = match_pairs(alpha, beta, ref[0], ref[1])
            assert np.max(cost) <= 1e-8 if label == "random" else np.max(cost) <= 1e-6, (label, np.max(cost))
            if not matz:
                assert np.all(out["z"] == 7.0)
                continue
            z = out["z"].reshape((n, n), order="F")
            v = complex_vectors(alfi, z)
            big = np.max(np.abs(v), axis=0)
            np.testing.assert_allclose(big, 1.0, rtol=1e-14)
            na, nb = np.linalg.norm(a, 2), np.linalg.norm(b, 2)
            for j in range(n):
                r = beta[j] * (a @ v[:, j]) - alpha[j] * (b @ v[:, j])
                scale = (abs(beta[j]) * na + abs(alpha[j]) * nb) * np.linalg.norm(v[:, j])
                assert np.linalg.norm(r) <= C * n * EPS * scale * 10, (label, j)


@pytest.mark.parametrize("n", eigen_kinds.SIZES)
def test_rgg_over_the_kinds(tool, n):
    """Every kind of A, with B the identity and a diagonal of powers of two
    (so that the pencil's values are those of B^-1 A exactly, with their
    conditions): values within the condition-based bound, residuals
    |beta A v - alpha B v| / ((|beta| |A| + |alpha| |B|) |v|) at most 1e-12
    (1e-8 for the exact Jordan block)."""
    rng = np.random.default_rng(3250 + n)
    for label, a in eigen_kinds.general_kinds(n, rng).items():
        for b in (np.eye(n), np.diag(2.0 ** rng.integers(-3, 4, n))):
            for matz in (0, 1):
                out = run(tool, "rgg", n=n, matz=matz, a=a, b=b)
                assert out["ierr"][0] == 0, label
                alpha, beta = out["alfr"] + 1j * out["alfi"], out["beta"]
                assert np.all(beta > 0), label
                eigen_kinds.assert_eigenvalues(alpha / beta, np.linalg.solve(b, a), label)
                if not matz:
                    continue
                v = complex_vectors(out["alfi"], out["z"].reshape((n, n), order="F"))
                s = eigen_kinds.scale_of(a)
                na, nb = eigen_kinds.norm2(a / s), np.linalg.norm(b, 2)
                bound = eigen_kinds.RESIDUAL_DEFECTIVE if label == "jordan" else eigen_kinds.RESIDUAL
                for j in range(n):
                    vj = eigen_kinds.unit(v[:, j])
                    r = beta[j] * ((a / s) @ vj) - (alpha[j] / s) * (b @ vj)
                    size = (abs(beta[j]) * na + abs(alpha[j] / s) * nb) * np.linalg.norm(vj)
                    assert np.linalg.norm(r) <= bound * size, (label, j)


def test_qzit_leaves_a_quasi_triangular_pair(tool):
    n = 10
    rng = np.random.default_rng(3300)
    a, b = rng.standard_normal((n, n)), rng.standard_normal((n, n))
    epsb = {}
    for eps1 in (0.0, -1.0, 1e-10):
        out = run(tool, "qzit", n=n, matz=1, eps1=eps1, a=a, b=b)
        assert out["ierr"][0] == 0
        s = out["a"].reshape((n, n), order="F")
        t = out["b"].reshape((n, n), order="F")
        z = out["z"].reshape((n, n), order="F")
        assert np.all(np.tril(s, -2) == 0)
        sub = np.diag(s, -1)
        assert not np.any((sub[:-1] != 0) & (sub[1:] != 0)), "no two consecutive subdiagonal elements"
        epsb[eps1] = t[n - 1, 0]
        tri = np.triu(t)
        assert np.all(np.tril(t, -1)[:, 1:] == 0) and np.all(np.tril(t, -1)[: n - 1] == 0)
        # epsb: ep times the largest row sum of B (taken before the iteration).
        assert 0.5 < epsb[eps1] / ((eps1 if eps1 > 0 else EPS) * np.max(np.sum(np.abs(tri), axis=1))) < 2.0
        assert np.linalg.norm(z.T @ z - np.eye(n)) <= C * n * EPS
        got = sla.eigvals(s, tri, homogeneous_eigvals=True)
        ref = sla.eigvals(a, b, homogeneous_eigvals=True)
        assert np.max(match_pairs(got[0], got[1], ref[0], ref[1])) <= (1e-8 if eps1 <= 0 else 1e-6)
    # eps1 = 0 and -1 select 2^-52; 1e-10 is taken as it stands.
    assert epsb[0.0] == epsb[-1.0]
    assert epsb[1e-10] == pytest.approx(epsb[0.0] * 1e-10 / EPS, rel=1e-12)


SVD_SHAPES = [(1, 1), (2, 1), (1, 2), (5, 5), (10, 4), (4, 10), (50, 50), (60, 20), (20, 60), (200, 200)]


@pytest.mark.parametrize("m,n", SVD_SHAPES)
def test_svd_against_numpy(tool, m, n):
    rng = np.random.default_rng(3400 + m * 7 + n)
    fixtures = {"random": rng.standard_normal((m, n)),
                # Columns graded over five decades: a grading over ten at order
                # 150 and more stalls the shifted QR steps (the shift is lost
                # against the large leading value), and ierr reports it.
                "graded": rng.standard_normal((m, n)) * np.logspace(0, -5, n)}
    for label, a in fixtures.items():
        out = run(tool, "svd", m=m, n=n, matu=1, matv=1, a=a)
        assert out["ierr"][0] == 0
        w = out["w"]
        u = out["u"].reshape((m, n), order="F")
        v = out["v"].reshape((n, n), order="F")
        ref = np.linalg.svd(a, compute_uv=False)
        norm = max(np.linalg.norm(a, 2), 1e-300)
        assert np.all(w >= 0)
        np.testing.assert_allclose(np.sort(w)[::-1][: len(ref)], ref, rtol=0, atol=C * max(m, n) * EPS * norm)
        if m < n:
            assert np.allclose(np.sort(w)[: n - m], 0, atol=C * n * EPS * norm)
        assert np.linalg.norm(u * w @ v.T - a) / norm <= C * max(m, n) * EPS
        assert np.linalg.norm(v.T @ v - np.eye(n)) <= C * n * EPS
        if m >= n:
            assert np.linalg.norm(u.T @ u - np.eye(n)) <= C * m * EPS
        # Without U and V: the same values, v never touched.
        bare = run(tool, "svd", m=m, n=n, matu=0, matv=0, a=a)
        np.testing.assert_allclose(np.sort(bare["w"]), np.sort(w), rtol=0, atol=C * max(m, n) * EPS * norm)
        assert np.all(bare["v"] == 7.0)
        assert not np.any(bare["u"] == 7.0)  # u is the working storage all the same


@pytest.mark.parametrize("n", eigen_kinds.SIZES)
def test_svd_over_the_kinds(tool, n):
    """Every kind, square and with two rows more: values within c m eps |A|
    of numpy's, |A v - s u| and |A^T u - s v| at most 1e-12 |A|."""
    rng = np.random.default_rng(3450 + n)
    for label, sq in eigen_kinds.general_kinds(n, rng).items():
        for a in (sq, np.vstack([sq, sq[:2] if n >= 2 else sq])):
            m = a.shape[0]
            out = run(tool, "svd", m=m, n=n, matu=1, matv=1, a=a)
            assert out["ierr"][0] == 0, label
            s = eigen_kinds.scale_of(a)
            w = out["w"] / s
            u = out["u"].reshape((m, n), order="F")
            v = out["v"].reshape((n, n), order="F")
            norm = eigen_kinds.norm2(a / s)
            ref = np.linalg.svd(a / s, compute_uv=False)
            assert np.all(w >= 0), label
            assert np.max(np.abs(np.sort(w)[::-1] - ref)) <= C * m * EPS * norm, label
            for j in range(n):
                assert np.linalg.norm((a / s) @ v[:, j] - w[j] * u[:, j]) <= eigen_kinds.RESIDUAL * norm, (label, j)
                assert np.linalg.norm((a / s).T @ u[:, j] - w[j] * v[:, j]) <= eigen_kinds.RESIDUAL * norm, (label, j)


@pytest.mark.parametrize("m,n,ip", [(1, 1, 1), (5, 3, 2), (10, 10, 3), (50, 20, 4), (200, 60, 5), (3, 5, 2)])
def test_minfit_least_squares(tool, m, n, ip):
    rng = np.random.default_rng(3500 + m + n)
    a = rng.standard_normal((m, n))
    b = rng.standard_normal((m, ip))
    out = run(tool, "minfit", m=m, n=n, ip=ip, a=a, b=b)
    assert out["ierr"][0] == 0
    nm = max(m, n)
    w = out["w"]
    v = out["a"].reshape((nm, n), order="F")[:n]
    utb = out["b"].reshape((nm, ip), order="F")[:n]
    assert np.all(w >= 0)
    np.testing.assert_allclose(np.sort(w)[::-1][: min(m, n)], np.linalg.svd(a, compute_uv=False), rtol=1e-12,
                               atol=C * nm * EPS * np.linalg.norm(a, 2))
    assert np.linalg.norm(v.T @ v - np.eye(n)) <= C * n * EPS
    if m >= n:
        x = v @ (utb / w[:, None])
        resid = a.T @ (a @ x - b)
        assert np.linalg.norm(resid) <= C * nm * EPS * np.linalg.norm(a, 2) ** 2 * np.linalg.norm(x) * 10
        np.testing.assert_allclose(x, np.linalg.lstsq(a, b, rcond=None)[0], rtol=1e-9, atol=1e-11)
    else:
        # U^T B for the m non-trivial rows; V's columns with zero values span the null space.
        keep = w > 1e-12 * np.max(w)
        x = v[:, keep] @ (utb[keep] / w[keep, None])
        np.testing.assert_allclose(x, np.linalg.lstsq(a, b, rcond=None)[0], rtol=1e-9, atol=1e-11)


@pytest.mark.parametrize("n", (3, 4, 5, 8))
def test_rgg_cyclic_permutation_needs_the_ad_hoc_shift(tool, n):
    """The cyclic permutation against I: every computed shift is zero and a
    zero-shift step changes nothing, so only the fixed shift taken after ten
    steps on one eigenvalue breaks the stall. The n-th roots of unity."""
    a = np.roll(np.eye(n), 1, axis=0)
    out = run(tool, "rgg", n=n, matz=1, a=a, b=np.eye(n))
    assert out["ierr"][0] == 0
    lam = (out["alfr"] + 1j * out["alfi"]) / out["beta"]
    roots = np.exp(2j * np.pi * np.arange(n) / n)
    cost = np.abs(lam[:, None] - roots[None, :])
    rows, cols = linear_sum_assignment(cost)
    assert np.max(cost[rows, cols]) <= 1e-13
    v = complex_vectors(out["alfi"], out["z"].reshape((n, n), order="F"))
    for j in range(n):
        assert np.linalg.norm(a @ v[:, j] - lam[j] * v[:, j]) <= 1e-13 * n
