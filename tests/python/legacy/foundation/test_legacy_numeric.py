"""The older generation's 3D products, determinants, polyhedron volume, LU
factorisation, inverses and eigen-solvers against numpy and scipy, through
the legacy_numeric_tool program (matrices row by row)."""
import numpy as np
from scipy.spatial import ConvexHull


def run(tool, lines):
    out = tool("legacy_numeric_tool", input_text="\n".join(lines) + "\n")
    rows = out.strip("\n").split("\n")
    assert len(rows) == len(lines)
    return [np.array(r.split(), dtype=np.float64) for r in rows]


def fmt(values):
    return " ".join(repr(float(v)) for v in np.ravel(values))


def wrap32(x):
    x = int(x) & 0xFFFFFFFF
    return x - (1 << 32) if x >= (1 << 31) else x


def test_products_and_determinants_match_numpy(tool):
    rng = np.random.default_rng(4601)
    u = rng.uniform(-10, 10, (40, 3)).astype(np.float32)
    v = rng.uniform(-10, 10, (40, 3)).astype(np.float32)
    w = rng.uniform(-10, 10, (40, 3)).astype(np.float32)
    m = rng.uniform(-5, 5, (40, 3, 3)).astype(np.float32)
    ud = rng.normal(0, 1e3, (40, 3))
    vd = rng.normal(0, 1e3, (40, 3))
    lines = []
    lines += [f"cross_r {fmt(a)} {fmt(b)}" for a, b in zip(u, v)]
    lines += [f"cross_d {fmt(a)} {fmt(b)}" for a, b in zip(ud, vd)]
    lines += [f"triple_r {fmt(a)} {fmt(b)} {fmt(c)}" for a, b, c in zip(u, v, w)]
    lines += [f"det3_r {fmt(x)}" for x in m]
    lines += [f"outer_r {fmt(a)} {fmt(b)}" for a, b in zip(u, v)]
    got = run(tool, lines)
    k = 0
    u64, v64, w64 = u.astype(np.float64), v.astype(np.float64), w.astype(np.float64)
    for a, b in zip(u64, v64):
        np.testing.assert_allclose(got[k], np.cross(a, b), rtol=0, atol=2e-5 * np.abs(a).max() * np.abs(b).max())
        k += 1
    for a, b in zip(ud, vd):
        np.testing.assert_allclose(got[k], np.cross(a, b), rtol=0, atol=1e-12 * np.abs(a).max() * np.abs(b).max())
        k += 1
    for a, b, c in zip(u64, v64, w64):
        want = np.dot(a, np.cross(b, c))
        assert abs(got[k][0] - want) <= 2e-4 * 1000, (a, b, c)
        k += 1
    for x in m:
        want = np.linalg.det(x.astype(np.float64))
        assert abs(got[k][0] - want) <= 1e-5 * 125 * 6, x
        k += 1
    for a, b in zip(u64, v64):
        np.testing.assert_allclose(got[k], np.outer(a, b).ravel(), rtol=1e-6)
        k += 1


def test_integer_products_wrap_like_32_bit_hardware(tool):
    rng = np.random.default_rng(4602)
    big = rng.integers(-2**31, 2**31, (30, 3), dtype=np.int64)
    big2 = rng.integers(-2**31, 2**31, (30, 3), dtype=np.int64)
    big3 = rng.integers(-2**31, 2**31, (30, 3), dtype=np.int64)
    mats = rng.integers(-2**31, 2**31, (30, 3, 3), dtype=np.int64)
    lines = [f"cross_i {' '.join(map(str, a))} {' '.join(map(str, b))}" for a, b in zip(big, big2)]
    lines += [f"triple_i2 {' '.join(map(str, a))} {' '.join(map(str, b))} {' '.join(map(str, c))}"
              for a, b, c in zip(big, big2, big3)]
    lines += [f"triple_i {' '.join(map(str, x.ravel()))}" for x in mats]
    got = run(tool, lines)
    k = 0
    for a, b in zip(big, big2):
        a, b = [int(t) for t in a], [int(t) for t in b]
        want = [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]
        assert [int(t) for t in got[k]] == [wrap32(t) for t in want]
        k += 1
    for a, b, c in zip(big, big2, big3):
        a, b, c = [int(t) for t in a], [int(t) for t in b], [int(t) for t in c]
        want = (a[0] * (b[1] * c[2] - b[2] * c[1]) + a[1] * (b[2] * c[0] - b[0] * c[2])
                + a[2] * (b[0] * c[1] - b[1] * c[0]))
        assert int(got[k][0]) == wrap32(want)
        k += 1
    for x in mats:
        x = [[int(t) for t in r] for r in x]
        want = (x[0][0] * (x[1][1] * x[2][2] - x[2][1] * x[1][2]) + x[1][0] * (x[2][1] * x[0][2] - x[0][1] * x[2][2])
                + x[2][0] * (x[0][1] * x[1][2] - x[1][1] * x[0][2]))
        assert int(got[k][0]) == wrap32(want)
        k += 1
    # small exact cases agree with numpy's own integer arithmetic
    exact = run(tool, ["triple_i 2 0 0 0 3 0 0 0 4", "cross_i 1 2 3 4 5 6"])
    assert exact[0][0] == np.linalg.det(np.diag([2, 3, 4])).round()
    assert list(exact[1]) == list(np.cross([1, 2, 3], [4, 5, 6]))


def test_polyhedron_volume_matches_scipy_convex_hull(tool):
    rng = np.random.default_rng(4603)
    lines, want = [], []
    for n in (4, 6, 9, 14, 20):
        for _ in range(4):
            # The face tests use fixed absolute margins (a vertex within
            # 0.001 / h of a face plane counts as on it): draw hulls whose
            # other vertices and centre stand clear of every face plane.
            while True:
                p = rng.normal(size=(n, 3))
                p /= np.linalg.norm(p, axis=1)[:, None]
                p = (p * rng.uniform(1.0, 3.0)).astype(np.float32)
                hull = ConvexHull(p.astype(np.float64))
                centre = p.astype(np.float64)[hull.vertices].mean(axis=0).astype(np.float32)
                dist = p.astype(np.float64) @ hull.equations[:, :3].T + hull.equations[:, 3]
                on_face = np.zeros_like(dist, dtype=bool)
                for f, simplex in enumerate(hull.simplices):
                    on_face[simplex, f] = True
                h = centre.astype(np.float64) @ hull.equations[:, :3].T + hull.equations[:, 3]
                if len(hull.vertices) == n and np.abs(dist[~on_face]).min() > 0.05 and np.abs(h).min() > 0.05:
                    break
            lines.append(f"polyvol {n} {fmt(centre)} {fmt(p)}")
            want.append(hull.volume)
    got = run(tool, lines)
    for g, w, line in zip(got, want, lines):
        assert abs(g[0] - w) <= 1e-4 * w, (line, g[0], w)


def random_matrices(rng):
    """(order, matrix) pairs: well-conditioned and ill-conditioned, 1 to 12."""
    out = []
    for n in range(1, 13):
        out.append(rng.normal(size=(n, n)))
        q1, _ = np.linalg.qr(rng.normal(size=(n, n)))
        q2, _ = np.linalg.qr(rng.normal(size=(n, n)))
        s = np.logspace(0, -4, n)  # condition number 1e4
        out.append(q1 @ np.diag(s) @ q2 * rng.uniform(0.1, 100))
    return out


def unpack_lu(flat, n):
    factors = flat.reshape(n, n)
    lower = np.tril(factors, -1) + np.eye(n)
    upper = np.triu(factors)
    return lower, upper


def permute(a, indx):
    pa = a.copy()
    for j, p in enumerate(indx):
        pa[[j, p - 1]] = pa[[p - 1, j]]
    return pa


def test_lu_inverse_and_determinant_match_numpy(tool):
    rng = np.random.default_rng(4604)
    mats = random_matrices(rng)
    lines = []
    for a in mats:
        n = a.shape[0]
        a32 = a.astype(np.float32)
        lines += [f"lu_r {n} {fmt(a32)}", f"lu_d {n} {fmt(a)}", f"inv_r {n} {fmt(a32)}",
                  f"inv_d {n} {fmt(a)}", f"det_r {n} {fmt(a32)}", f"det_d {n} {fmt(a)}"]
    got = iter(run(tool, lines))
    for a in mats:
        n = a.shape[0]
        for single in (True, False):
            x = a.astype(np.float32).astype(np.float64) if single else a
            eps = np.finfo(np.float32 if single else np.float64).eps
            r = next(got)
            assert r[0] == 0  # not singular
            indx = r[2:2 + n].astype(int)
            lower, upper = unpack_lu(r[2 + n:], n)
            scale = np.abs(x).max()
            np.testing.assert_allclose(lower @ upper, permute(x, indx), rtol=0, atol=50 * n * eps * scale)
            assert r[1] == np.sign(np.linalg.det(permute(np.eye(n), indx)))
        cond = np.linalg.cond(a)
        for single in (True, False):
            x = a.astype(np.float32).astype(np.float64) if single else a
            eps = np.finfo(np.float32 if single else np.float64).eps
            r = next(got)
            assert r[0] == 0
            inv = r[1:].reshape(n, n)
            np.testing.assert_allclose(x @ inv, np.eye(n), rtol=0, atol=20 * n * eps * cond)
        for single in (True, False):
            x = a.astype(np.float32).astype(np.float64) if single else a
            eps = np.finfo(np.float32 if single else np.float64).eps
            r = next(got)
            want = np.linalg.det(x)
            assert abs(r[0] - want) <= 20 * n * eps * cond * abs(want), (n, r[0], want)


def test_complex_determinant_is_squared_modulus(tool):
    rng = np.random.default_rng(4605)
    lines, want = [], []
    for n in (1, 2, 3, 4):
        a = (rng.normal(size=(n, n)) + 1j * rng.normal(size=(n, n))).astype(np.complex64)
        pairs = np.stack([a.real, a.imag], axis=-1)
        lines.append(f"det_c {n} {fmt(pairs)}")
        want.append(abs(np.linalg.det(a.astype(np.complex128))) ** 2)
    for g, w in zip(run(tool, lines), want):
        assert abs(g[0] - w) <= 1e-4 * w


def symmetric_cases(rng):
    out = []
    for n in range(1, 9):
        b = rng.normal(size=(n, n))
        out.append((b + b.T) / 2)
        out.append(np.diag(rng.uniform(-5, 5, n)))
    for _ in range(10):  # peak-like positive-definite tensors, entries up to 1e4
        b = rng.normal(size=(3, 3)) * rng.uniform(1, 60)
        out.append(b @ b.T + np.eye(3))
    q, _ = np.linalg.qr(rng.normal(size=(5, 5)))
    out.append(q @ np.diag([3.0, 3.0, 1.0, -2.0, -2.0]) @ q.T)  # repeated eigenvalues
    return out


def check_eigen(a, flag, e, v, single_tol):
    n = a.shape[0]
    assert flag == 0
    assert np.all(np.diff(e) <= 0), e
    want, wv = np.linalg.eigh(a)
    want, wv = want[::-1], wv[:, ::-1]
    norm = np.linalg.norm(a, 2) or 1.0
    np.testing.assert_allclose(e, want, rtol=0, atol=single_tol * norm)
    np.testing.assert_allclose(a @ v, v * e, rtol=0, atol=single_tol * norm)
    np.testing.assert_allclose(v.conj().T @ v, np.eye(n), rtol=0, atol=single_tol)
    gaps = np.abs(np.subtract.outer(want, want)) + np.eye(n) * norm
    for k in range(n):
        if gaps[k].min() > 1e-2 * norm:  # a simple eigenvalue: the vector up to sign or phase
            assert abs(abs(np.vdot(wv[:, k], v[:, k])) - 1) <= 100 * single_tol * norm / gaps[k].min()


def test_symmetric_and_hermitian_eigen_pairs_match_numpy(tool):
    rng = np.random.default_rng(4606)
    sym = [c.astype(np.float32).astype(np.float64) for c in symmetric_cases(rng)]
    herm = []
    for n in range(1, 6):
        b = rng.normal(size=(n, n)) + 1j * rng.normal(size=(n, n))
        herm.append(((b + b.conj().T) / 2).astype(np.complex64).astype(np.complex128))
    lines = [f"symm {a.shape[0]} {fmt(a)}" for a in sym]
    lines += [f"herm {a.shape[0]} {fmt(np.stack([a.real, a.imag], axis=-1))}" for a in herm]
    got = run(tool, lines)
    tol = 2e-5
    for a, r in zip(sym, got):
        n = a.shape[0]
        check_eigen(a, r[0], r[1:1 + n], r[1 + n:].reshape(n, n), tol)
    for a, r in zip(herm, got[len(sym):]):
        n = a.shape[0]
        pairs = r[1 + n:].reshape(n, n, 2)
        check_eigen(a, r[0], r[1:1 + n], pairs[..., 0] + 1j * pairs[..., 1], tol)


def test_random_peak_tensors_converge(tool):
    """Random 3 x 3 tensors whose diagonal sums round: each must converge
    (flag false) to numpy's eigenvalues."""
    rng = np.random.default_rng(4607)
    mats = []
    for _ in range(200):
        b = rng.normal(size=(3, 3)) * rng.uniform(0.1, 50)
        mats.append((b @ b.T).astype(np.float32).astype(np.float64))
    mats.append(np.diag([1.1, 2.3, 0.7]).astype(np.float32).astype(np.float64))
    got = run(tool, [f"symm 3 {fmt(a)}" for a in mats])
    for a, r in zip(mats, got):
        assert r[0] == 0, a
        want = np.linalg.eigvalsh(a)[::-1]
        np.testing.assert_allclose(r[1:4], want, rtol=0, atol=2e-5 * np.abs(want).max())


def test_back_substitution_gauss_jordan_segments_and_metrics(tool):
    rng = np.random.default_rng(4720)
    systems, lines = [], []
    for n in (1, 2, 3, 5, 8):
        a = (rng.normal(size=(n, n)) + 3 * np.eye(n)).astype(np.float32)
        b = rng.normal(size=n).astype(np.float32)
        b[: n // 2] = 0  # leading zeros
        systems.append((a, b))
        lines += [f"solve {n} {fmt(a)} {fmt(b)}", f"gauss_jordan {n} {fmt(a)}"]
    segs = [((0, 0), (3, 0), 7), ((1, 2), (1, -5), 6), ((0.5, -1), (3, 4), 9), ((3, 4), (-2, 0.5), 5)]
    lines += [f"segment {p[0]} {p[1]} {q[0]} {q[1]} {n}" for p, q, n in segs]
    mets = []
    for n in (1, 3, 4):
        g = rng.normal(size=(n, n)).astype(np.float32)
        u, v = rng.normal(size=n).astype(np.float32), rng.normal(size=n).astype(np.float32)
        mets.append((u, v, g))
        lines.append(f"metric {n} {fmt(u)} {fmt(v)} {fmt(g)}")
    got = iter(run(tool, lines))
    for a, b in systems:
        a64, b64 = a.astype(np.float64), b.astype(np.float64)
        cond = np.linalg.cond(a64)
        np.testing.assert_allclose(next(got), np.linalg.solve(a64, b64), rtol=0, atol=50 * 6e-8 * cond * (1 + abs(b64).max()))
        np.testing.assert_allclose(next(got).reshape(a.shape), np.linalg.inv(a64), rtol=0, atol=50 * 6e-8 * cond)
    for p, q, n in segs:
        r = next(got)
        np.testing.assert_allclose(r[:n], np.linspace(p[0], q[0], n), rtol=0, atol=2e-5)
        np.testing.assert_allclose(r[n:], np.linspace(p[1], q[1], n), rtol=0, atol=2e-5)
    for u, v, g in mets:
        want = u.astype(np.float64) @ g.astype(np.float64) @ v.astype(np.float64)
        assert abs(next(got)[0] - want) <= 1e-5 * (1 + np.abs(g).sum() * np.abs(u).max() * np.abs(v).max())
