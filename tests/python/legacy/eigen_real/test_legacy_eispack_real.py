"""The real general eigen-solvers of the older eigen-solver module (RG_ELM,
RG_ORT, and HQR/HQR2 on Hessenberg input) against LAPACK through numpy and
scipy: eigenvalue sets within a tolerance scaled by each eigenvalue's
condition number, the layout of complex pairs, and eigenvector residuals.
Orders and normalisations are the module's own, so invariants are compared."""
import numpy as np
import pytest
import scipy.linalg as sla
from scipy.optimize import linear_sum_assignment

import eigen_kinds

EPS = 2.0 ** -52
ORDERS = (1, 2, 3, 5, 10, 40)


def run(tool, cmd, n, matz, a):
    text = f"{cmd} {n} {matz}\n" + " ".join(repr(float(x)) for x in a.ravel(order="F")) + "\n"
    out = {}
    for line in tool("eispack_real_tool", input_text=text).splitlines():
        key, *vals = line.split()
        out[key] = np.array([float(v) for v in vals])
    return out


def fixtures(n, rng):
    a = rng.standard_normal((n, n))
    q, _ = np.linalg.qr(rng.standard_normal((n, n)))
    lam = np.array([1.0, 1.0, 2.0] + list(range(3, n)))[:n]
    d = np.diag(10.0 ** np.linspace(-6, 6, n))
    iso = a.copy()
    if n >= 3:
        iso[0, 1:] = 0
        iso[1:, -1] = 0
    rot = np.zeros((n, n))
    for k in range(0, n - 1, 2):  # 90-degree rotations: complex pairs +-i
        rot[k, k + 1], rot[k + 1, k] = -1.0, 1.0
    if n % 2:
        rot[-1, -1] = 1.0
    return {
        "random": a,
        "repeated": q @ np.diag(lam) @ q.T,
        "scaled": d @ a @ np.linalg.inv(d),
        "graded": np.outer(10.0 ** -np.arange(n), 10.0 ** -np.arange(n)) * a,
        "jordan": np.diag(np.full(n, 2.0)) + np.diag(np.ones(n - 1), 1) + 1e-8 * a,
        "triangular": np.triu(a),
        "zero": np.zeros((n, n)),
        "isolating": iso,
        "rotations": rot,
    }


def assert_same_eigenvalues(ours, a, c=200.0):
    n = a.shape[0]
    ref, vl, vr = sla.eig(a, left=True, right=True)
    with np.errstate(divide="ignore"):
        cond = np.linalg.norm(vl, axis=0) * np.linalg.norm(vr, axis=0) / np.abs(np.sum(vl.conj() * vr, axis=0))
    cost = np.abs(ours[:, None] - ref[None, :])
    rows, cols = linear_sum_assignment(cost)
    norm = max(np.linalg.norm(a, 2), np.finfo(float).tiny)
    for r, k in zip(rows, cols):
        tol = c * n * EPS * norm * min(cond[k], 1e16) + 10 * (c * EPS) ** (1.0 / n) * norm * (cond[k] > 1e6)
        assert cost[r, k] <= tol, (ours[r], ref[k], cond[k])


def complex_vectors(wr, wi, z):
    """Column j (and j+1 of a pair) to the complex eigenvector of w(j)."""
    n = len(wr)
    v = z.astype(complex)
    j = 0
    while j < n:
        if wi[j] != 0:
            assert wi[j] > 0 and wi[j + 1] == -wi[j] and wr[j + 1] == wr[j], "pair layout"
            v[:, j] = z[:, j] + 1j * z[:, j + 1]
            v[:, j + 1] = z[:, j] - 1j * z[:, j + 1]
            j += 2
        else:
            j += 1
    return v


@pytest.mark.parametrize("cmd", ["rg_elm", "rg_ort", "hqr"])
@pytest.mark.parametrize("n", ORDERS)
def test_real_general_solvers_match_lapack(tool, cmd, n):
    rng = np.random.default_rng(800 + n)
    for kind, a in fixtures(n, rng).items():
        if cmd == "hqr":
            a = np.triu(sla.hessenberg(a), -1)
        for matz in (0, 1):
            out = run(tool, cmd, n, matz, a)
            assert out["ierr"][0] == 0, kind
            w = out["wr"] + 1j * out["wi"]
            assert_same_eigenvalues(w, a)
            if not matz:
                assert np.all(out["z"] == 7.0), kind
                continue
            v = complex_vectors(out["wr"], out["wi"], out["z"].reshape((n, n), order="F"))
            norm = np.linalg.norm(a, 2)
            c = 200.0 if cmd != "rg_elm" else 5000.0
            for j in range(n):
                assert np.linalg.norm(v[:, j]) > 0, (kind, j)
                res = np.linalg.norm(a @ v[:, j] - w[j] * v[:, j])
                assert res <= c * n * EPS * max(norm, 1e-300) * np.linalg.norm(v[:, j]), (kind, j, res)


def assert_general_result(out, a, matz, label):
    """A real general driver's result for a: no error, eigenvalues within
    the condition-based bound, and with vectors (matz) their residuals."""
    n = a.shape[0]
    assert out["ierr"][0] == 0, label
    w = out["wr"] + 1j * out["wi"]
    eigen_kinds.assert_eigenvalues(w, a, label)
    if matz:
        v = complex_vectors(out["wr"], out["wi"], out["z"].reshape((n, n), order="F"))
        eigen_kinds.assert_vectors(a, w, v, label)


@pytest.mark.parametrize("cmd", ["rg_elm", "rg_ort"])
@pytest.mark.parametrize("n", eigen_kinds.SIZES)
def test_real_general_drivers_over_the_kinds(tool, cmd, n):
    """Every kind: relative residuals at most 1e-12 (1e-8 for the exact
    Jordan block), eigenvalues within the condition-based bound."""
    rng = np.random.default_rng(850 + n)
    for kind, a in eigen_kinds.general_kinds(n, rng).items():
        for matz in (0, 1):
            assert_general_result(run(tool, cmd, n, matz, a), a, matz, kind)


@pytest.mark.parametrize("cmd", ["rg_elm", "rg_ort"])
@pytest.mark.parametrize("n", (1, 2, 5, 20))
def test_real_general_drivers_at_the_ends_of_the_range(tool, cmd, n):
    """A unit matrix times 2^p for the powers of the table: eigenvalues
    within the condition-based bound of scipy's, relative residuals at most
    1e-12; a matrix worked on as a scaled copy gives the unit matrix's values
    times 2^p and its vectors, bit for bit."""
    rng = np.random.default_rng(870 + n)
    a = eigen_kinds.unit_general(n, rng)
    for matz in (0, 1):
        unit = run(tool, cmd, n, matz, a)
        for p, copied in eigen_kinds.POWERS:
            label = (cmd, n, p, matz)
            ap = eigen_kinds.scaled(a, p)
            out = run(tool, cmd, n, matz, ap)
            assert_general_result(out, ap, matz, label)
            if copied:
                eigen_kinds.assert_scaled_exactly(out, unit, {"wr": p, "wi": p, "z": 0}, label)


def test_eigenvalue_one_of_a_rotation_for_the_moment_constraints(tool):
    """The callers look for |wr - 1| < 1e-6, |wi| < 1e-6 and take that column
    of z; for rotations about random axes it is the axis."""
    rng = np.random.default_rng(900)
    for _ in range(20):
        axis = rng.standard_normal(3)
        axis /= np.linalg.norm(axis)
        ang = rng.uniform(0.3, 3.0)
        k = np.array([[0, -axis[2], axis[1]], [axis[2], 0, -axis[0]], [-axis[1], axis[0], 0]])
        r = np.eye(3) + np.sin(ang) * k + (1 - np.cos(ang)) * k @ k
        out = run(tool, "rg_ort", 3, 1, r)
        hits = np.nonzero((np.abs(out["wr"] - 1) < 1e-6) & (np.abs(out["wi"]) < 1e-6))[0]
        assert len(hits) == 1
        col = out["z"].reshape((3, 3), order="F")[:, hits[0]]
        assert abs(abs(col @ axis) - np.linalg.norm(col)) <= 1e-12 * np.linalg.norm(col)


def run_invit(tool, h, mm, picks):
    n = h.shape[0]
    text = (f"invit {n} {mm}\n" + " ".join(repr(float(x)) for x in h.ravel(order="F")) + "\n"
            + f"{len(picks)} " + " ".join(str(k) for k in picks) + "\n")
    out = {}
    for line in tool("eispack_real_tool", input_text=text).splitlines():
        key, *vals = line.split()
        out[key] = np.array([float(v) for v in vals])
    return out


@pytest.mark.parametrize("n", (3, 10, 40))
def test_invit_vectors_of_selected_eigenvalues(tool, n):
    rng = np.random.default_rng(950 + n)
    h = np.triu(sla.hessenberg(rng.standard_normal((n, n))), -1)
    wi0 = run(tool, "hqr", n, 0, h)["wi"]
    pairs = [k for k in range(n - 1) if wi0[k] > 0]
    reals = [k for k in range(n) if wi0[k] == 0]
    assert pairs and reals
    picks = sorted({reals[0] + 1, reals[-1] + 1, pairs[0] + 1, pairs[0] + 2})  # a pair selected twice
    out = run_invit(tool, h, n, picks)
    assert out["ierr"][0] == 0
    assert out["sel"][pairs[0] + 1] == 0  # the second member's selection cleared
    z = out["z"].reshape((n, n), order="F")
    col = 0
    norm = np.linalg.norm(h, 2)
    for k in sorted(set(picks) - {pairs[0] + 2}):
        lam = out["wr"][k - 1] + 1j * out["wi"][k - 1]
        if out["wi"][k - 1] != 0:
            v = z[:, col] + 1j * z[:, col + 1]
            col += 2
        else:
            v = z[:, col].astype(complex)
            col += 1
        assert np.linalg.norm(h @ v - lam * v) <= 1e3 * n * EPS * norm * np.linalg.norm(v), k
        assert abs(np.max(np.abs(v)) - 1) <= 1e-14
    assert out["m"][0] == col
    # too few columns: -(2n + 1), and m counts what was filled
    few = run_invit(tool, h, 1, picks)
    first_real = wi0[picks[0] - 1] == 0
    assert few["ierr"][0] == -(2 * n + 1) and few["m"][0] == (1 if first_real else 0)
