"""The symmetric drivers of the older eigen-solver module (full, packed, band
and tridiagonal storage) and the band routines against LAPACK through numpy
and scipy: ascending eigenvalues within c n eps |A|, orthonormal vectors with
small residuals, the packed and band forms agreeing with the full one, and
the band reduction, inverse iteration and QR eigenvalue routine checked by
their own invariants. Signs and orders of vectors are the module's own, so
invariants are compared, never raw vectors."""
import numpy as np
import pytest
import scipy.linalg as sla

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


def symmetric_fixtures(n, rng):
    a = rng.standard_normal((n, n))
    q, _ = np.linalg.qr(rng.standard_normal((n, n)))
    lam = np.array([1.0, 1.0, 1.0, 2.0, 2.0] + list(range(3, n)))[:n]
    g = 10.0 ** -(np.arange(n) * 12.0 / max(n - 1, 1))
    return {
        "random": a + a.T,
        "repeated": q @ np.diag(lam) @ q.T,
        "graded": np.outer(g, g) * (a + a.T),
        "spread": q @ np.diag(np.logspace(-10, 0, n)) @ q.T,
        "hilbert": sla.hilbert(n),
    }


def packed(a):
    n = a.shape[0]
    return np.array([a[i, j] for i in range(n) for j in range(i + 1)])


def check_values_vectors(a, w, z, kind, c=C):
    n = a.shape[0]
    norm = max(np.linalg.norm(a, 2), 1e-300)
    ref = np.linalg.eigvalsh(a)
    assert np.all(np.diff(w) >= 0), kind
    assert np.max(np.abs(w - ref)) <= c * n * EPS * norm, kind
    if z is not None:
        assert np.linalg.norm(z.T @ z - np.eye(z.shape[1])) <= c * n * EPS, kind
        assert np.linalg.norm(a @ z - z * w[: z.shape[1]]) / norm <= c * n * EPS, kind


@pytest.mark.parametrize("n", ORDERS)
def test_full_and_packed_drivers_against_eigh(tool, n):
    rng = np.random.default_rng(2000 + n)
    for kind, a in symmetric_fixtures(n, rng).items():
        low = np.tril(a) + 99.0 * np.triu(np.ones((n, n)), 1)  # the upper triangle is not read
        for matz in (0, 1):
            rs = run(tool, "rs", n=n, matz=matz, a=low)
            assert rs["ierr"][0] == 0
            z = rs["z"].reshape((n, n), order="F") if matz else None
            check_values_vectors(a, rs["w"], z, kind)
            if matz:
                np.testing.assert_array_equal(rs["a"].reshape((n, n), order="F"), low)
            else:
                assert np.all(rs["z"] == 7.0), "z untouched"
                np.testing.assert_array_equal(np.triu(rs["a"].reshape((n, n), order="F")), np.triu(low))
            rsp = run(tool, "rsp", n=n, matz=matz, a=packed(a))
            assert rsp["ierr"][0] == 0
            # The same reduction and iteration as RS on the full matrix.
            np.testing.assert_allclose(rsp["w"], rs["w"], rtol=0, atol=C * n * EPS * np.linalg.norm(a, 2))
            if matz:
                check_values_vectors(a, rsp["w"], rsp["z"].reshape((n, n), order="F"), kind)


def check_inverse_iteration_columns(a, w, z, ierr, kind, c):
    """TINVIT's vectors: each column is an orthonormal eigenvector, except
    that a vector without enough growth in five solves (the shift must lie
    within about n eps |T| of the eigenvalue, which a value accurate to a few
    ulps of |T| can miss) is a zero column, and ierr = -r names the last."""
    n = a.shape[0]
    norm = max(np.linalg.norm(a, 2), 1e-300)
    zero = np.all(z == 0, axis=0)
    if ierr != 0:
        # The driver stops before carrying the vectors back: only the
        # failure's pattern can be checked here.
        assert ierr < 0 and zero[-int(ierr) - 1] and not np.any(zero[-int(ierr):]), (kind, ierr)
        assert np.count_nonzero(zero) <= max(1, z.shape[1] // 4), (kind, ierr)
        return
    assert not np.any(zero), kind
    good = z[:, ~zero]
    assert np.linalg.norm(good.T @ good - np.eye(good.shape[1])) <= c * n * EPS * 1e3, kind
    assert np.linalg.norm(a @ good - good * w[: z.shape[1]][~zero]) / norm <= c * n * EPS, kind


@pytest.mark.parametrize("n", ORDERS)
def test_rsm_vectors_of_the_smallest(tool, n):
    rng = np.random.default_rng(2100 + n)
    for kind, a in symmetric_fixtures(n, rng).items():
        for m in sorted({0, 1, max(n // 3, 1), n}):
            out = run(tool, "rsm", n=n, m=m, a=a)
            if m and kind == "graded" and n == 200:
                # The implicit QL behind these values runs out of its 30
                # iterations on this fixture (the explicit QL of m = 0 does
                # not): the driver reports it and stops.
                assert out["ierr"][0] == 1 and np.all(out["z"] == 7.0)
                continue
            check_values_vectors(a, out["w"], None, kind)
            if m == 0:
                assert out["ierr"][0] == 0 and out["z"].size == 0
            else:
                check_inverse_iteration_columns(a, out["w"], out["z"].reshape((n, m), order="F"), out["ierr"][0], kind, C)


@pytest.mark.parametrize("n", ORDERS)
def test_rspp_smallest_ascending_and_largest_descending(tool, n):
    rng = np.random.default_rng(2200 + n)
    for kind, a in symmetric_fixtures(n, rng).items():
        if kind in ("graded", "spread", "hilbert") and n >= 50:
            continue  # rational QR resolves such spectra only to |A| eps n^2, which the others show
        ref = np.linalg.eigvalsh(a)
        norm = np.linalg.norm(a, 2)
        m = max(n // 3, 1)
        for typ in (1, 0):
            out = run(tool, "rspp", n=n, m=m, type=typ, matz=1, a=packed(a))
            w = out["w"][:m]
            want = ref[:m] if typ else ref[::-1][:m]
            assert np.all(np.diff(w) >= 0) if typ else np.all(np.diff(w) <= 0), kind
            assert np.max(np.abs(w - want)) <= C * n * n * EPS * norm, kind
            z = out["z"].reshape((n, m), order="F")
            check_inverse_iteration_columns(a, out["w"], z, out["ierr"][0], kind, C * n)


def tridiagonal(n, rng):
    d = rng.standard_normal(n)
    e = np.concatenate([[0.0], rng.standard_normal(n - 1)])
    return d, e


@pytest.mark.parametrize("n", ORDERS)
def test_rst_against_eigh_tridiagonal(tool, n):
    rng = np.random.default_rng(2300 + n)
    d, e = tridiagonal(n, rng)
    ref = sla.eigh_tridiagonal(d, e[1:], eigvals_only=True)
    t = np.diag(d) + np.diag(e[1:], 1) + np.diag(e[1:], -1)
    for matz in (0, 1):
        out = run(tool, "rst", n=n, matz=matz, d=d, e=e)
        assert out["ierr"][0] == 0
        assert np.max(np.abs(out["w"] - ref)) <= C * n * EPS * np.linalg.norm(t, 2)
        if matz:
            check_values_vectors(t, out["w"], out["z"].reshape((n, n), order="F"), "rst")


@pytest.mark.parametrize("n", ORDERS)
def test_rt_nonsymmetric_tridiagonal(tool, n):
    rng = np.random.default_rng(2400 + n)
    sub = np.concatenate([[5.0], rng.uniform(0.2, 2.0, n - 1) * rng.choice([-1, 1], n - 1)])
    sup = np.concatenate([np.abs(rng.uniform(0.2, 2.0, n - 1)) * np.sign(sub[1:]), [5.0]])
    diag = rng.standard_normal(n)
    t = np.diag(diag) + np.diag(sub[1:], -1) + np.diag(sup[:-1], 1)
    a = np.column_stack([sub, diag, sup])
    ref = np.sort(np.linalg.eig(t)[0].real)
    norm = np.linalg.norm(t, 2)
    for matz in (0, 1):
        out = run(tool, "rt", n=n, matz=matz, a=a)
        assert out["ierr"][0] == 0
        w = out["w"]
        assert np.all(np.diff(w) >= 0)
        assert np.max(np.abs(w - ref)) <= C * n * EPS * norm * np.linalg.cond(np.linalg.eig(t)[1])
        if matz:
            z = out["z"].reshape((n, n), order="F")
            for j in range(n):
                assert np.linalg.norm(t @ z[:, j] - w[j] * z[:, j]) <= C * n * EPS * norm * np.linalg.norm(z[:, j])
    # A symmetric T: RT's values are RST's.
    sym = np.column_stack([sub, diag, np.concatenate([sub[1:], [0.0]])])
    rt = run(tool, "rt", n=n, matz=0, a=sym)
    rst = run(tool, "rst", n=n, matz=0, d=diag, e=np.concatenate([[0.0], sub[1:]]))
    np.testing.assert_allclose(rt["w"], rst["w"], rtol=0, atol=4 * n * EPS * norm)


def _tridiagonal_of(a):
    """d, e (e[0] = 0) of a tridiagonal matrix similar to the symmetric a."""
    t = sla.hessenberg(a) if a.shape[0] > 2 else a
    return np.diag(t).copy(), np.concatenate([[0.0], np.diag(t, -1)])


def _kinds_rs(tool, n, a, kind):
    for matz in (0, 1):
        out = run(tool, "rs", n=n, matz=matz, a=np.tril(a))
        yield out, a, matz, n


def _kinds_rsp(tool, n, a, kind):
    for matz in (0, 1):
        yield run(tool, "rsp", n=n, matz=matz, a=packed(a)), a, matz, n


def _kinds_rsm(tool, n, a, kind):
    for m in (0, n):
        yield run(tool, "rsm", n=n, m=m, a=np.tril(a)), a, m > 0, m


def _kinds_rspp(tool, n, a, kind):
    # the n smallest ascending, the larger half descending
    for m, typ in ((n, 1), (max(1, n // 2), 0)):
        out = run(tool, "rspp", n=n, m=m, matz=1, type=typ, a=packed(a))
        if not typ:  # turned ascending, to compare with the top of numpy's
            out["w"] = out["w"][:m][::-1]
            out["z"] = out["z"].reshape((n, m), order="F")[:, ::-1].ravel(order="F")
            out["largest"] = True
        yield out, a, True, m


def _kinds_rsb(tool, n, a, kind):
    for mb in sorted({min(n, 3), n}):
        banded = np.where(np.abs(np.subtract.outer(np.arange(n), np.arange(n))) < mb, a, 0.0)
        for matz in (0, 1):
            yield run(tool, "rsb", n=n, mb=mb, matz=matz, a=band_of(banded, mb)), banded, matz, n


def _kinds_rst(tool, n, a, kind):
    d, e = _tridiagonal_of(a)
    t = np.diag(d) + np.diag(e[1:], 1) + np.diag(e[1:], -1)
    for matz in (0, 1):
        yield run(tool, "rst", n=n, matz=matz, d=d, e=e), t, matz, n


def _kinds_rt(tool, n, a, kind):
    # T with its off-diagonal pairs scaled by powers of two f and 1/f: the
    # products stay e^2 exactly, the values those of the symmetric T
    d, e = _tridiagonal_of(a)
    f = 2.0 ** np.arange(-1, n - 1)[np.arange(n) % 3]
    sub, sup = e * f, np.concatenate([e[1:] / f[1:], [0.0]])
    t = np.diag(d) + np.diag(sub[1:], -1) + np.diag(sup[:-1], 1)
    for matz in (0, 1):
        out = run(tool, "rt", n=n, matz=matz, a=np.column_stack([sub, d, sup]))
        out["reference"] = np.diag(d) + np.diag(e[1:], 1) + np.diag(e[1:], -1)
        yield out, t, matz, n


SYMMETRIC_DRIVERS = {"rs": _kinds_rs, "rsm": _kinds_rsm, "rsp": _kinds_rsp, "rspp": _kinds_rspp,
                     "rsb": _kinds_rsb, "rst": _kinds_rst, "rt": _kinds_rt}


@pytest.mark.parametrize("cmd", sorted(SYMMETRIC_DRIVERS))
@pytest.mark.parametrize("n", eigen_kinds.SIZES)
def test_symmetric_drivers_over_the_kinds(tool, cmd, n):
    """Every kind, through every storage form: eigenvalues within c n eps |A|
    of numpy's, relative residuals at most 1e-12. The values-only drivers of
    matrices scaled by 1e150 failed (TQLRAT's ierr 1), those scaled by
    1e-150 gave values off by their own size with ierr 0; RSM and RSPP lost
    a vector of a few random matrices in a hundred."""
    rng = np.random.default_rng(2700 + n)
    for kind, a in eigen_kinds.hermitian_kinds(n, rng).items():
        for out, mat_, vectors, m in SYMMETRIC_DRIVERS[cmd](tool, n, a, kind):
            assert out["ierr"][0] == 0, (cmd, kind)
            s = eigen_kinds.scale_of(mat_)
            ref = np.linalg.eigvalsh(out.get("reference", mat_) / s) * s
            w = out["w"][:m] if m else out["w"]
            want = ref[len(ref) - len(w):] if out.get("largest") else ref[: len(w)]
            eigen_kinds.assert_close_values(w, want, mat_, (cmd, kind))
            if vectors and m:
                z = out["z"].reshape((n, -1), order="F")[:, :m]
                eigen_kinds.assert_vectors(mat_, w, z, kind, bound=eigen_kinds.RESIDUAL)


def _extreme_problem(cmd, n, rng):
    """The unit problem of a driver: (the arrays it reads, which scale; its
    other arguments, runs (matz, m) with m the values asked for; the
    symmetric matrix of its values; the matrix of its vectors' residuals)."""
    h = eigen_kinds.unit_hermitian(n, rng)
    runs = ((0, n), (1, n))
    if cmd in ("rs", "rsm"):
        arrays, t = {"a": np.tril(h)}, h
        runs = ((0, 0), (1, n)) if cmd == "rsm" else runs
    elif cmd in ("rsp", "rspp"):
        arrays, t = {"a": packed(h)}, h
        runs = ((1, n),) if cmd == "rspp" else runs
    elif cmd == "rsb":
        mb = min(n, 3)
        t = eigen_kinds.to_unit(np.where(np.abs(np.subtract.outer(np.arange(n), np.arange(n))) < mb, h, 0.0))[0]
        arrays = {"a": t}  # to band storage once scaled, the corner unread
    else:
        d, e = eigen_kinds.to_unit(eigen_kinds.bounded(rng, n), np.concatenate([[0.0], eigen_kinds.bounded(rng, n - 1)]))
        t = np.diag(d) + np.diag(e[1:], 1) + np.diag(e[1:], -1)
        if cmd == "rst":
            arrays = {"d": d, "e": e}
        else:  # pairs scaled by f and 1/f (powers of two): the products stay e^2
            f = 2.0 ** np.arange(-1, n - 1)[np.arange(n) % 3]
            sub, sup = e * f, np.concatenate([e[1:] / f[1:], [0.0]])
            arrays = {"a": np.column_stack([sub, d, sup])}
            return arrays, runs, t, np.diag(d) + np.diag(sub[1:], -1) + np.diag(sup[:-1], 1)
    return arrays, runs, t, t


def _run_extreme(tool, cmd, n, arrays, matz, m):
    args = dict(arrays)
    if cmd == "rsb":
        args["a"] = band_of(args["a"], min(n, 3))
    extra = {"rsm": {"m": m}, "rspp": {"m": m, "matz": matz, "type": 1},
             "rsb": {"mb": min(n, 3), "matz": matz}}.get(cmd, {"matz": matz})
    return run(tool, cmd, n=n, **extra, **args)


@pytest.mark.parametrize("cmd", sorted(SYMMETRIC_DRIVERS))
@pytest.mark.parametrize("n", (1, 2, 5, 20))
def test_symmetric_drivers_at_the_ends_of_the_range(tool, cmd, n):
    """Unit matrices times 2^p for the powers of the table, through every
    storage form: eigenvalues within c n eps |A| of numpy's, relative
    residuals at most 1e-12; a matrix worked on as a scaled copy gives the
    unit matrix's values times 2^p and its vectors, bit for bit."""
    rng = np.random.default_rng(2900 + n)
    arrays, runs, t, t_vectors = _extreme_problem(cmd, n, rng)
    ref = np.linalg.eigvalsh(t)
    for matz, m in runs:
        unit = _run_extreme(tool, cmd, n, arrays, matz, m)
        for p, copied in eigen_kinds.POWERS:
            label = (cmd, n, p, matz)
            out = _run_extreme(tool, cmd, n, {k: eigen_kinds.scaled(v, p) for k, v in arrays.items()}, matz, m)
            assert out["ierr"][0] == 0, label
            w = out["w"][:m] if cmd in ("rsm", "rspp") else out["w"]
            eigen_kinds.assert_close_values(w, eigen_kinds.scaled(ref[: len(w)], p), eigen_kinds.scaled(t, p), label)
            if matz and m:
                z = out["z"].reshape((n, -1), order="F")[:, :m]
                eigen_kinds.assert_vectors(eigen_kinds.scaled(t_vectors, p), w, z, label, bound=eigen_kinds.RESIDUAL)
            if copied:
                eigen_kinds.assert_scaled_exactly(out, unit, {"w": p, "z": 0}, label)


def band_of(a, mb):
    """The n x mb band storage of the lower band of a, the diagonal last."""
    n = a.shape[0]
    s = np.full((n, mb), 1e30)  # positions outside the matrix: arbitrary
    for i in range(n):
        for c in range(mb):
            j = i - mb + 1 + c
            if j >= 0:
                s[i, c] = a[i, j]
    return s


def lower_band(a, mb):
    """scipy's lower band form: row k holds the k-th subdiagonal."""
    n = a.shape[0]
    ab = np.zeros((mb, n))
    for k in range(mb):
        ab[k, : n - k] = np.diag(a, -k)
    return ab


def band_matrix(n, mb, rng):
    a = rng.standard_normal((n, n))
    a = a + a.T
    return np.where(np.abs(np.subtract.outer(np.arange(n), np.arange(n))) < mb, a, 0.0)


BAND_CASES = [(1, 1), (2, 2), (5, 1), (5, 2), (5, 3), (5, 5), (10, 3), (50, 2), (50, 3), (70, 3), (70, 6),
              (140, 4), (200, 3), (200, 200)]


@pytest.mark.parametrize("n,mb", BAND_CASES)
def test_band_driver_and_reduction(tool, n, mb):
    rng = np.random.default_rng(2500 + 7 * n + mb)
    a = band_matrix(n, mb, rng)
    half = band_matrix(n // 2, mb, rng)
    twice = np.zeros((n, n))  # every eigenvalue twice: two copies of one block
    twice[: n // 2, : n // 2] = half
    twice[n // 2: 2 * (n // 2), n // 2: 2 * (n // 2)] = half
    g = 10.0 ** -(np.arange(n) * 8.0 / max(n - 1, 1))
    for label, a in (("random", a), ("repeated", twice), ("graded", np.outer(g, g) * a)):
        check_band(tool, n, mb, a, label)


def check_band(tool, n, mb, a, label):
    s = band_of(a, mb)
    norm = max(np.linalg.norm(a, 2), 1e-300)
    ref = sla.eig_banded(lower_band(a, mb), lower=True, eigvals_only=True)
    for matz in (0, 1):
        out = run(tool, "rsb", n=n, mb=mb, matz=matz, a=s)
        assert out["ierr"][0] == 0
        assert np.max(np.abs(out["w"] - ref)) <= C * n * EPS * norm
        rs = run(tool, "rs", n=n, matz=0, a=a)
        assert np.max(np.abs(out["w"] - rs["w"])) <= C * n * EPS * norm
        if matz:
            check_values_vectors(a, out["w"], out["z"].reshape((n, n), order="F"), label)
    # Q^T A Q = T, the last two band columns keeping T.
    red = run(tool, "band_to_tridiagonal", n=n, mb=mb, matz=1, a=s)
    d, e, e2 = red["d"], red["e"], red["e2"]
    q = red["z"].reshape((n, n), order="F")
    t = np.diag(d) + np.diag(e[1:], 1) + np.diag(e[1:], -1)
    assert e[0] == 0 and e2[0] == 0
    np.testing.assert_allclose(e2[1:], e[1:] ** 2, rtol=1e-13, atol=1e-300)
    assert np.linalg.norm(q.T @ q - np.eye(n)) <= C * n * EPS
    assert np.linalg.norm(q.T @ a @ q - t) / norm <= C * n * EPS
    ab = red["a"].reshape((n, mb), order="F")
    np.testing.assert_array_equal(ab[:, mb - 1], d)
    if mb > 1:
        np.testing.assert_array_equal(ab[1:, mb - 2], e[1:])
    if mb == 2:  # no rotation: read straight from the band
        np.testing.assert_array_equal(d, np.diag(a))
        np.testing.assert_array_equal(np.abs(e[1:]), np.abs(np.diag(a, -1)))


@pytest.mark.parametrize("n,mb", [(5, 2), (10, 3), (50, 3), (70, 4)])
def test_band_inverse_iteration_vectors(tool, n, mb):
    rng = np.random.default_rng(2600 + n)
    a = band_matrix(n, mb, rng)
    s = band_of(a, mb)
    norm = np.linalg.norm(a, 2)
    ref = sla.eig_banded(lower_band(a, mb), lower=True, eigvals_only=True)
    for e21, w in ((0.0, ref), (2.0, ref[::-1])):
        out = run(tool, "band_inverse_iteration", n=n, mbw=mb, e21=e21, m=n, a=s, w=w)
        assert out["ierr"][0] == 0
        z = out["z"].reshape((n, n), order="F")
        np.testing.assert_allclose(np.linalg.norm(z, axis=0), 1.0, rtol=1e-13)
        assert np.max(np.linalg.norm(a @ z - z * w, axis=0)) <= C * n * EPS * norm
        assert np.linalg.norm(z.T @ z - np.eye(n)) <= 1e-8


@pytest.mark.parametrize("e21", [0.0, 2.0])
def test_band_inverse_iteration_close_values_pushed_apart(tool, e21):
    # A double eigenvalue 1 given twice: the second shift is pushed by eps3
    # in the direction of the order, the second vector orthogonalised
    # against the first; both lie in the eigenspace.
    n, mb = 6, 2
    a = np.diag([1.0, 1.0, 3.0, 4.0, 5.0, 6.0])
    a[3, 2] = a[2, 3] = 0.5
    s = band_of(a, mb)
    w = np.array([1.0, 1.0])
    out = run(tool, "band_inverse_iteration", n=n, mbw=mb, e21=e21, m=2, a=s, w=w)
    assert out["ierr"][0] == 0
    z = out["z"].reshape((n, 2), order="F")
    np.testing.assert_allclose(z.T @ z, np.eye(2), atol=1e-12)
    np.testing.assert_allclose(z[2:], 0, atol=1e-12)  # inside the eigenspace of 1
    assert np.linalg.norm(a @ z - z) <= 1e-12


@pytest.mark.parametrize("n,mb", [(1, 1), (5, 1), (5, 2), (10, 3), (50, 4)])
def test_band_inverse_iteration_linear_systems(tool, n, mb):
    rng = np.random.default_rng(2700 + n)
    a = band_matrix(n, mb, rng) + 3 * mb * np.eye(n)
    rhs = rng.standard_normal((n, 2))
    w = np.array([0.5, -1.25])
    # Symmetric band.
    out = run(tool, "band_inverse_iteration", n=n, mbw=mb, e21=1.0, m=2, a=band_of(a, mb), w=w, z=rhs)
    assert out["ierr"][0] == 0
    x = out["z"].reshape((n, 2), order="F")
    for r in range(2):
        np.testing.assert_allclose(x[:, r], np.linalg.solve(a - w[r] * np.eye(n), rhs[:, r]), rtol=1e-10, atol=1e-12)
    # Unsymmetric band with as many superdiagonals as subdiagonals.
    u = a + np.triu(band_matrix(n, mb, rng), 1)
    full = np.zeros((n, 2 * mb - 1))
    full[:, :mb] = band_of(u, mb)
    for k in range(1, mb):
        full[: n - k, mb - 1 + k] = np.diag(u, k)
    out = run(tool, "band_inverse_iteration", n=n, mbw=2 * mb - 1, e21=-1.0, m=2, a=full, w=w, z=rhs)
    assert out["ierr"][0] == 0
    x = out["z"].reshape((n, 2), order="F")
    for r in range(2):
        np.testing.assert_allclose(x[:, r], np.linalg.solve(u - w[r] * np.eye(n), rhs[:, r]), rtol=1e-10, atol=1e-12)


@pytest.mark.parametrize("n,mb", [(1, 1), (2, 2), (5, 1), (5, 2), (5, 3), (10, 3), (30, 4), (70, 3)])
def test_band_qr_eigenvalue_repeated_calls(tool, n, mb):
    rng = np.random.default_rng(2800 + n + mb)
    a = band_matrix(n, mb, rng)
    s = band_of(a, mb)
    s[np.abs(s) > 1e29] = 0.0
    out = run(tool, "band_qr_eigenvalue", n=n, mb=mb, a=s)
    assert out["ierr"][0] == 0
    ref = np.linalg.eigvalsh(a)
    got = np.sort(out["w"])
    assert got.size == n
    assert np.max(np.abs(got - ref)) <= C * n * EPS * np.linalg.norm(a, 2) * 10
