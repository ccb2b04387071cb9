"""The complex and Hermitian eigen-solvers of the older eigen-solver module
against LAPACK through numpy and scipy: eigenvalue sets within a tolerance
scaled by each eigenvalue's condition number, eigenvector residuals,
orthonormality, and the tridiagonal QL routines against
scipy.linalg.eigh_tridiagonal. Signs, phases and orders are the module's own,
so invariants are compared, not raw vectors."""
import numpy as np
import pytest
import scipy.linalg as sla
from scipy.optimize import linear_sum_assignment

import eigen_kinds

EPS = 2.0 ** -52


ORDERS = (1, 2, 3, 5, 10, 40)


def fmt(a):
    return " ".join(repr(float(x)) for x in np.asarray(a, dtype=float).ravel(order="F"))


def run(tool, cmd, n, switches, *arrays):
    text = f"{cmd} {n} {' '.join(map(str, switches))}\n" + "\n".join(fmt(a) for a in arrays) + "\n"
    out = {}
    for line in tool("eispack_tool", input_text=text).splitlines():
        key, *vals = line.split()
        out[key] = np.array([float(v) for v in vals])
    return out


def mat(v, n, m=None):
    return v.reshape((n, m if m is not None else n), order="F")


# ---- fixtures ---------------------------------------------------------------

def unitary(rng, n):
    q, r = np.linalg.qr(rng.standard_normal((n, n)) + 1j * rng.standard_normal((n, n)))
    return q * (np.diag(r) / np.abs(np.diag(r)))


def general_fixtures(n, rng):
    """Complex general matrices of order n, by kind."""
    cases = {"random": rng.standard_normal((n, n)) + 1j * rng.standard_normal((n, n))}
    u = unitary(rng, n)
    lam = np.array([1, 1] + list(range(2, n)), dtype=complex)[:n]
    cases["repeated"] = u @ np.diag(lam) @ u.conj().T
    j = np.diag(np.full(n, 2.0 + 1j)) + np.diag(np.ones(n - 1), 1)
    cases["jordan"] = j + 1e-8 * (rng.standard_normal((n, n)) + 1j * rng.standard_normal((n, n)))
    d = np.diag(10.0 ** np.linspace(-6, 6, n))
    cases["scaled"] = d @ cases["random"] @ np.linalg.inv(d)
    g = 10.0 ** -np.arange(n)
    cases["graded"] = np.outer(g, g) * cases["random"]
    cases["near_defective"] = np.triu(rng.standard_normal((n, n))) + 1e-10 * cases["random"]
    cases["near_defective"][np.diag_indices(n)] = 1.0 + np.arange(n) * 1e-9
    cases["triangular"] = np.triu(cases["random"])
    cases["diagonal"] = np.diag(np.diag(cases["random"]))
    cases["zero"] = np.zeros((n, n), dtype=complex)
    iso = cases["random"].copy()
    if n >= 3:
        iso[0, 1:] = 0  # row 1 isolates an eigenvalue
        iso[1:, -1] = 0  # so does column n
    cases["isolating"] = iso
    return cases


def hermitian_fixtures(n, rng):
    a = rng.standard_normal((n, n)) + 1j * rng.standard_normal((n, n))
    cases = {"random": (a + a.conj().T) / 2}
    u = unitary(rng, n)
    lam = np.array([1.0, 1.0, 1.0, 2.0, 2.0] + list(range(3, n)))[:n]
    cases["multiple"] = u @ np.diag(lam) @ u.conj().T
    g = 10.0 ** -np.arange(n)
    cases["graded"] = np.outer(g, g) * cases["random"]
    cases["diagonal"] = np.diag(np.diag(cases["random"]).real).astype(complex)
    cases["real_symmetric"] = cases["random"].real.astype(complex)
    return cases


def condition_numbers(a):
    w, vl, vr = sla.eig(a, left=True, right=True)
    s = np.abs(np.sum(vl.conj() * vr, axis=0))
    with np.errstate(divide="ignore"):
        cond = np.linalg.norm(vl, axis=0) * np.linalg.norm(vr, axis=0) / s
    return w, cond


def assert_same_eigenvalues(ours, a, c=200.0):
    n = a.shape[0]
    ref, cond = condition_numbers(a)
    cost = np.abs(ours[:, None] - ref[None, :])
    rows, cols = linear_sum_assignment(cost)
    norm = max(np.linalg.norm(a, 2), np.finfo(float).tiny)
    for r, k in zip(rows, cols):
        # first-order bound, and for (nearly) defective eigenvalues the
        # n-th root growth of a perturbation of size eps*|A|
        tol = c * n * EPS * norm * min(cond[k], 1e16) + 10 * (c * EPS) ** (1.0 / n) * norm * (cond[k] > 1e6)
        assert cost[r, k] <= tol, (ours[r], ref[k], cond[k])


def assert_eigenvectors(a, w, z, c=200.0, kind=""):
    n = a.shape[0]
    norm = np.linalg.norm(a, 2)
    for j in range(n):
        zj = z[:, j]
        assert np.linalg.norm(zj) > 0, f"column {j} is zero"
        res = np.linalg.norm(a @ zj - w[j] * zj)
        assert res <= c * n * EPS * max(norm, 1e-300) * np.linalg.norm(zj), (kind, j, res)


# ---- complex general drivers --------------------------------------------------

@pytest.mark.parametrize("cmd", ["cg_lr", "cg_qr"])
@pytest.mark.parametrize("n", ORDERS)
def test_general_drivers_match_lapack(tool, cmd, n):
    rng = np.random.default_rng(100 + n)
    for kind, a in general_fixtures(n, rng).items():
        for matz in (0, 1):
            out = run(tool, cmd, n, [matz], a.real, a.imag)
            assert out["ierr"][0] == 0, kind
            w = out["wr"] + 1j * out["wi"]
            assert_same_eigenvalues(w, a)
            if matz:
                z = mat(out["zr"], n) + 1j * mat(out["zi"], n)
                # elimination with pivoting is not backward stable the way
                # unitary steps are: its residuals grow faster with n
                assert_eigenvectors(a, w, z, c=200.0 if cmd == "cg_qr" else 5000.0)
            else:
                assert np.all(out["zr"] == 7.0) and np.all(out["zi"] == 7.0), kind


def assert_general_result(out, a, matz, label):
    """A complex general driver's result for a: no error, eigenvalues within
    the condition-based bound, and with vectors (matz) their residuals."""
    n = a.shape[0]
    assert out["ierr"][0] == 0, label
    w = out["wr"] + 1j * out["wi"]
    eigen_kinds.assert_eigenvalues(w, a, label)
    if matz:
        eigen_kinds.assert_vectors(a, w, mat(out["zr"], n) + 1j * mat(out["zi"], n), label)


@pytest.mark.parametrize("cmd", ["cg_lr", "cg_qr"])
@pytest.mark.parametrize("n", eigen_kinds.SIZES)
def test_general_drivers_over_the_kinds(tool, cmd, n):
    """Every kind, real and complex: relative residuals at most 1e-12 (1e-8
    for the exact Jordan block), eigenvalues within the condition-based
    bound. CG_LR's vectors of order 100 had residuals up to 1e-4, those of a
    Jordan block 0.28."""
    rng = np.random.default_rng(150 + n)
    for complex_ in (False, True):
        for kind, a in eigen_kinds.general_kinds(n, rng, complex_).items():
            a = a.astype(complex)
            for matz in (0, 1):
                assert_general_result(run(tool, cmd, n, [matz], a.real, a.imag), a, matz, kind)


@pytest.mark.parametrize("cmd", ["cg_lr", "cg_qr"])
@pytest.mark.parametrize("n", (1, 2, 5, 20))
def test_general_drivers_at_the_ends_of_the_range(tool, cmd, n):
    """A unit complex matrix times 2^p for the powers of the table:
    eigenvalues within the condition-based bound of scipy's, relative
    residuals at most 1e-12; a matrix worked on as a scaled copy gives the
    unit matrix's values times 2^p and its vectors, bit for bit."""
    rng = np.random.default_rng(170 + n)
    a = eigen_kinds.unit_general(n, rng, complex_=True)
    for matz in (0, 1):
        unit = run(tool, cmd, n, [matz], a.real, a.imag)
        for p, copied in eigen_kinds.POWERS:
            label = (cmd, n, p, matz)
            ap = eigen_kinds.scaled(a, p)
            out = run(tool, cmd, n, [matz], ap.real, ap.imag)
            assert_general_result(out, ap, matz, label)
            if copied:
                eigen_kinds.assert_scaled_exactly(out, unit, {"wr": p, "wi": p, "zr": 0, "zi": 0}, label)


@pytest.mark.parametrize("cmd", ["comlr", "comqr"])
@pytest.mark.parametrize("n", ORDERS)
def test_hessenberg_iterations_match_lapack(tool, cmd, n):
    rng = np.random.default_rng(200 + n)
    for kind, a in general_fixtures(n, rng).items():
        h = np.triu(sla.hessenberg(a), -1)
        for matz in (0, 1):
            out = run(tool, cmd, n, [matz], h.real, h.imag)
            assert out["ierr"][0] == 0, kind
            w = out["wr"] + 1j * out["wi"]
            assert_same_eigenvalues(w, h)
            if matz:
                z = mat(out["zr"], n) + 1j * mat(out["zi"], n)
                assert_eigenvectors(h, w, z, c=200.0 if cmd == "comqr" else 50000.0, kind=kind)


# ---- Hermitian drivers --------------------------------------------------------

def packed(h):
    n = h.shape[0]
    a = np.tril(h.real)
    iu = np.triu_indices(n, 1)
    a[iu] = h.imag.T[iu]  # a(k,i) = Im H(i,k) for k < i
    return a


@pytest.mark.parametrize("n", ORDERS)
def test_hermitian_drivers_match_eigh(tool, n):
    rng = np.random.default_rng(300 + n)
    for kind, h in hermitian_fixtures(n, rng).items():
        ref = np.linalg.eigvalsh(h)
        norm = max(np.linalg.norm(h, 2), 1e-300)
        results = {}
        for cmd, arrays in (("ch", (np.tril(h.real), np.tril(h.imag))), ("ch3", (packed(h),))):
            for matz in (0, 1):
                out = run(tool, cmd, n, [matz], *arrays)
                assert out["ierr"][0] == 0
                w = out["w"]
                assert np.all(np.diff(w) >= 0), (cmd, kind)
                assert np.max(np.abs(w - ref)) <= 50 * n * EPS * norm, (cmd, kind)
                if not matz:
                    assert np.all(out["zr"] == 7.0) and np.all(out["zi"] == 7.0)
                    continue
                z = mat(out["zr"], n) + 1j * mat(out["zi"], n)
                assert np.linalg.norm(z.conj().T @ z - np.eye(n)) <= 50 * n * EPS, (cmd, kind)
                assert np.linalg.norm(h @ z - z * w) / norm <= 50 * n * EPS, (cmd, kind)
                results[cmd] = (w, z)
        (w1, z1), (w3, z3) = results["ch"], results["ch3"]
        assert np.max(np.abs(w1 - w3)) <= 8 * n * EPS * norm, kind
        # vectors of well separated eigenvalues agree to rounding
        gaps = np.minimum(np.abs(np.diff(w1, prepend=-np.inf)), np.abs(np.diff(w1, append=np.inf)))
        for j in np.nonzero(gaps > 1e-3 * norm)[0]:
            assert abs(abs(np.vdot(z1[:, j], z3[:, j])) - 1) <= 1e3 * n * EPS, (kind, j)


@pytest.mark.parametrize("n", eigen_kinds.SIZES)
def test_hermitian_drivers_over_the_kinds(tool, n):
    rng = np.random.default_rng(350 + n)
    for complex_ in (False, True):
        for kind, h in eigen_kinds.hermitian_kinds(n, rng, complex_).items():
            h = h.astype(complex)
            ref = np.linalg.eigvalsh(h / eigen_kinds.scale_of(h)) * eigen_kinds.scale_of(h)
            for cmd, arrays in (("ch", (np.tril(h.real), np.tril(h.imag))), ("ch3", (packed(h),))):
                for matz in (0, 1):
                    out = run(tool, cmd, n, [matz], *arrays)
                    assert out["ierr"][0] == 0, (cmd, kind)
                    assert np.all(np.diff(out["w"]) >= 0), (cmd, kind)
                    eigen_kinds.assert_close_values(out["w"], ref, h, (cmd, kind))
                    if matz:
                        z = mat(out["zr"], n) + 1j * mat(out["zi"], n)
                        eigen_kinds.assert_vectors(h, out["w"], z, kind, bound=eigen_kinds.RESIDUAL)


@pytest.mark.parametrize("n", (1, 2, 5, 20))
def test_hermitian_drivers_at_the_ends_of_the_range(tool, n):
    """A unit Hermitian matrix times 2^p for the powers of the table, full
    and packed: eigenvalues within c n eps |A| of numpy's, relative
    residuals at most 1e-12; a matrix worked on as a scaled copy gives the
    unit matrix's values times 2^p and its vectors, bit for bit."""
    rng = np.random.default_rng(370 + n)
    h = eigen_kinds.unit_hermitian(n, rng, complex_=True)
    ref = np.linalg.eigvalsh(h)
    for cmd, forms in (("ch", (np.tril(h.real), np.tril(h.imag))), ("ch3", (packed(h),))):
        for matz in (0, 1):
            unit = run(tool, cmd, n, [matz], *forms)
            for p, copied in eigen_kinds.POWERS:
                label = (cmd, n, p, matz)
                out = run(tool, cmd, n, [matz], *(eigen_kinds.scaled(f, p) for f in forms))
                assert out["ierr"][0] == 0, label
                hp = eigen_kinds.scaled(h, p)
                eigen_kinds.assert_close_values(out["w"], eigen_kinds.scaled(ref, p), hp, label)
                if matz:
                    z = mat(out["zr"], n) + 1j * mat(out["zi"], n)
                    eigen_kinds.assert_vectors(hp, out["w"], z, label, bound=eigen_kinds.RESIDUAL)
                if copied:
                    eigen_kinds.assert_scaled_exactly(out, unit, {"w": p, "zr": 0, "zi": 0}, label)


@pytest.mark.parametrize("n", ORDERS)
def test_hermitian_reductions_and_back_transforms(tool, n):
    rng = np.random.default_rng(400 + n)
    h = hermitian_fixtures(n, rng)["random"]
    norm = np.linalg.norm(h, 2)
    ref = np.linalg.eigvalsh(h)
    for cmd, arrays in (("htridi", (np.tril(h.real), np.tril(h.imag))), ("htrid3", (packed(h),))):
        first = run(tool, cmd, n, [0], *arrays)
        d, e = first["d"], first["e"]
        assert e[0] == 0 and np.all(e >= 0)
        np.testing.assert_allclose(first["e2"][1:], e[1:] ** 2, rtol=1e-14, atol=0)
        t = np.diag(d) + np.diag(e[1:], 1) + np.diag(e[1:], -1)
        assert np.max(np.abs(np.linalg.eigvalsh(t) - ref)) <= 50 * n * EPS * norm
        lam, v = np.linalg.eigh(t)
        out = run(tool, cmd, n, [n], *arrays, v)
        z = mat(out["zr"], n) + 1j * mat(out["zi"], n)
        assert np.linalg.norm(z.conj().T @ z - np.eye(n)) <= 50 * n * EPS
        assert np.linalg.norm(h @ z - z * lam) / norm <= 50 * n * EPS


# ---- tridiagonal QL -----------------------------------------------------------

def tridiagonal_fixtures(n, rng):
    cases = {"random": (rng.standard_normal(n), np.r_[0.0, rng.standard_normal(n - 1)])}
    cases["split"] = (rng.standard_normal(n), np.r_[0.0, rng.standard_normal(n - 1)] * (np.arange(n) % 3 != 0))
    cases["wilkinson"] = (np.abs(np.arange(n) - (n - 1) / 2.0), np.r_[0.0, np.ones(n - 1)])
    cases["graded"] = (10.0 ** -np.arange(n, dtype=float), np.r_[0.0, 10.0 ** -np.arange(0.5, n - 1, 1.0)])
    cases["equal"] = (np.ones(n), np.zeros(n))
    return cases


@pytest.mark.parametrize("n", ORDERS)
def test_ql_routines_match_eigh_tridiagonal(tool, n):
    rng = np.random.default_rng(500 + n)
    for kind, (d, e) in tridiagonal_fixtures(n, rng).items():
        ref = sla.eigh_tridiagonal(d, e[1:], eigvals_only=True) if n > 1 else d.copy()
        scale = max(np.max(np.abs(d)) + 2 * np.max(np.abs(e)), 1e-300)
        t = np.diag(d) + np.diag(e[1:], 1) + np.diag(e[1:], -1)
        out = run(tool, "tql2", n, [], d, e, np.eye(n))
        assert out["ierr"][0] == 0
        z = mat(out["z"], n)
        assert np.all(np.diff(out["d"]) >= 0)
        assert np.max(np.abs(out["d"] - ref)) <= 50 * n * EPS * scale, kind
        assert np.linalg.norm(z.T @ z - np.eye(n)) <= 50 * n * EPS, kind
        assert np.linalg.norm(t @ z - z * out["d"]) <= 50 * n * EPS * scale, kind
        rat = run(tool, "tqlrat", n, [], d, e ** 2)
        assert rat["ierr"][0] == 0
        assert np.all(np.diff(rat["d"]) >= 0)
        assert np.max(np.abs(rat["d"] - ref)) <= 50 * n * EPS * scale, kind


@pytest.mark.parametrize("n", (3, 10, 40))
def test_tql2_with_reduction_gives_vectors_of_original(tool, n):
    rng = np.random.default_rng(600 + n)
    a = rng.standard_normal((n, n))
    a = a + a.T
    h, q = sla.hessenberg(a, calc_q=True)
    d, e = np.diag(h).copy(), np.r_[0.0, np.diag(h, -1)]
    out = run(tool, "tql2", n, [], d, e, q)
    z = mat(out["z"], n)
    np.testing.assert_allclose(out["d"], np.linalg.eigvalsh(a), atol=100 * n * EPS * np.linalg.norm(a, 2))
    assert np.linalg.norm(z.T @ z - np.eye(n)) <= 100 * n * EPS
    assert np.linalg.norm(a @ z - z * out["d"]) / np.linalg.norm(a, 2) <= 100 * n * EPS


# ---- inverse iteration --------------------------------------------------------

def test_cinvit_selected_vectors(tool):
    rng = np.random.default_rng(700)
    n = 10
    a = rng.standard_normal((n, n)) + 1j * rng.standard_normal((n, n))
    h = np.triu(sla.hessenberg(a), -1)
    sel = np.zeros(n)
    sel[[0, 3, 4, 9]] = 1
    out = run(tool, "cinvit", n, [n], h.real, h.imag, sel)
    assert out["ierr"][0] == 0 and out["m"][0] == 4
    w = out["w0r"] + 1j * out["w0i"]
    z = mat(out["zr"], n) + 1j * mat(out["zi"], n)
    for col, k in enumerate(np.nonzero(sel)[0]):
        zk = z[:, col]
        res = np.linalg.norm(h @ zk - w[k] * zk)
        assert res <= 100 * n * EPS * np.linalg.norm(h, 2) * np.linalg.norm(zk)
        j = int(np.argmax(np.abs(zk)))
        assert zk[j] == 1 + 0j
    assert np.all(out["zr"][4 * n:] == 7.0)  # columns beyond m not written


def test_cinvit_split_and_repeated_eigenvalues(tool):
    n = 6
    rng = np.random.default_rng(701)
    h = np.triu(rng.standard_normal((n, n)) + 1j * rng.standard_normal((n, n)), -1)
    h[3, 2] = 0  # a split below row 3
    h[0, 0] = h[1, 1] = 2.0  # and, as the block is not triangular, nearby values
    sel = np.array([1, 1, 1, 0, 1, 0], dtype=float)
    out = run(tool, "cinvit", n, [n], h.real, h.imag, sel)
    assert out["ierr"][0] == 0 and out["m"][0] == 4
    z = mat(out["zr"], n) + 1j * mat(out["zi"], n)
    assert np.all(z[3:, :3] == 0)  # rows below the split
    assert np.linalg.norm(z[:, 3]) > 0
    # triangular block with equal diagonal entries: the second is pushed
    t = np.triu(rng.standard_normal((n, n)))
    t[np.diag_indices(n)] = [2.0, 2.0, 2.0, 5.0, 6.0, 7.0]
    out = run(tool, "cinvit", n, [n], t, np.zeros((n, n)), np.array([1, 1, 1, 0, 0, 0.0]))
    def eps3(k):  # the block of eigenvalue k ends at row k (t is triangular)
        return max(np.sum(np.abs(t[i, max(i - 1, 0):k])) for i in range(k)) * EPS
    used = [2.0]
    for k in (2, 3):  # moved by eps3 until clear of every earlier one used
        rl = 2.0
        while any(abs(u - rl) < eps3(k) for u in used):
            rl += eps3(k)
        used.append(rl)
    np.testing.assert_array_equal(out["wr"][:3], used)
    assert used[1] > 2.0 and used[2] > used[1]
