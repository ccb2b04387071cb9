"""The older 3D module's Jacobi diagonalisation, small integer systems and
coordinate conversions against numpy, gemmi and exact rationals, through the
legacy_vector_tool program (matrices row by row)."""
import itertools
import os
from fractions import Fraction as F

import gemmi
import numpy as np
import pytest


class Answer:
    def __init__(self, line):
        err, msg, vals = line.split("|", 2)
        self.error = err == "1"
        self.msg = msg
        self.values = np.array([float(v) for v in vals.split()], dtype=np.float64)


def run(tool, lines):
    out = tool("legacy_vector_tool", input_text="\n".join(lines) + "\n")
    answers = [Answer(line) for line in out.splitlines()]
    assert len(answers) == len(lines)
    return answers


def fmt(values):
    return " ".join(repr(float(v)) for v in np.ravel(values))


def f32(values):
    return " ".join(repr(float(np.float32(v))) for v in np.ravel(values))


def jacobi_cases():
    rng = np.random.default_rng(4801)
    mats = []
    for _ in range(60):  # general symmetric
        a = rng.uniform(-5, 5, (3, 3))
        mats.append((a + a.T) / 2)
    for _ in range(30):  # repeated and near-repeated eigenvalues
        q, _ = np.linalg.qr(rng.normal(size=(3, 3)))
        lam = rng.uniform(-3, 3)
        gap = rng.choice([0.0, 1e-4, 1e-3])
        other = rng.uniform(-3, 3)
        mats.append(q @ np.diag([lam, lam + gap, other]) @ q.T)
    for _ in range(10):  # three equal eigenvalues, rotated
        q, _ = np.linalg.qr(rng.normal(size=(3, 3)))
        mats.append(q @ np.diag([2.0, 2.0, 2.0]) @ q.T)
    return [np.array(m, dtype=np.float32) for m in mats]


def test_jacobi_agrees_with_eigh(tool):
    mats = jacobi_cases()
    got = run(tool, [f"jacobi {fmt(m)}" for m in mats])
    for m, ans in zip(mats, got):
        assert not ans.error, (m, ans.msg)
        e = ans.values[:3]
        v = ans.values[3:].reshape(3, 3)
        a = m.astype(np.float64)
        scale = max(1.0, np.abs(a).max())
        np.testing.assert_allclose(np.sort(e), np.linalg.eigh(a)[0], rtol=0, atol=2e-5 * scale)
        np.testing.assert_allclose(a @ v, v @ np.diag(e), rtol=0, atol=2e-5 * scale)
        np.testing.assert_allclose(v.T @ v, np.eye(3), rtol=0, atol=2e-6)
        assert abs(abs(np.linalg.det(v)) - 1) < 1e-5


def rotations():
    ws = set()
    for sg in gemmi.spacegroup_table_itb():
        for op in gemmi.symops_from_hall(sg.hall):
            ws.add(tuple(v // gemmi.Op.DEN for row in op.rot for v in row))
    return sorted(ws)


X0 = [(F(0), F(0), F(0)), (F(1, 2), F(1, 3), F(1, 4)), (F(1, 8), F(5, 6), F(2, 3)),
      (F(-1, 4), F(1, 2), F(0)), (F(3, 4), F(-1, 6), F(7, 12))]


@pytest.mark.sweep
def test_3x3_solutions_satisfy_the_symmetry_systems(tool):
    """For every distinct rotation W of the 530 Hall settings and t = (W - I) x0,
    the parametric answer with its free variables at 0 and at 1 satisfies
    (W - I) x = t to 1e-5 in exact rationals. VTLO_SWEEP_SAMPLE: every eighth
    rotation."""
    ws = rotations()
    assert len(ws) > 60
    if os.environ.get("VTLO_SWEEP_SAMPLE"):
        ws = ws[::8]
    cases, lines = [], []
    for w in ws:
        m = np.array(w).reshape(3, 3) - np.eye(3, dtype=int)
        for x0 in X0:
            t = [sum(F(int(m[i, j])) * x0[j] for j in range(3)) for i in range(3)]
            t32 = [F(float(np.float32(float(v)))) for v in t]
            cases.append((w, m, t32))
            lines.append("sist3x3 " + " ".join(str(int(v)) for v in m.ravel()) + " "
                         + f32([float(v) for v in t]))
    failures = []
    for (w, m, t), ans in zip(cases, run(tool, lines)):
        if ans.error:
            failures.append((w, [float(v) for v in t], ans.msg))
            continue
        off = [F(float(v)) for v in ans.values[0:3]]
        slope = [F(float(v)) for v in ans.values[3:6]]
        link = [int(v) for v in ans.values[6:9]]
        for p in itertools.product([F(0), F(1)], repeat=3):
            x = [off[k] + (slope[k] * p[link[k] - 1] if link[k] else 0) for k in range(3)]
            for i in range(3):
                r = sum(F(int(m[i, j])) * x[j] for j in range(3)) - t[i]
                if abs(r) > F(1, 100000):
                    failures.append((w, [float(v) for v in t], off, slope, link, i, float(r)))
                    break
    assert not failures, failures[:5]


def test_coordinate_round_trips_and_numpy(tool):
    rng = np.random.default_rng(4802)
    pts = rng.uniform(-10, 10, (60, 3))
    lines = []
    for prec in ("r", "d"):
        for mode in ("", "D", "d", "radians"):
            for p in pts:
                lines.append(f"sph_{prec} {fmt(p)} {mode}")
                lines.append(f"cyl_{prec} {fmt(p)} {mode}")
    got = run(tool, lines)
    back, k = [], 0
    for prec in ("r", "d"):
        for mode in ("", "D", "d", "radians"):
            deg = mode[:1] in ("D", "d")
            for p in pts:
                s, c = got[k], got[k + 1]
                k += 2
                q = p.astype(np.float32).astype(np.float64) if prec == "r" else p
                r = np.linalg.norm(q)
                theta = np.arccos(q[2] / r)
                phi = np.arctan2(q[1], q[0])
                want_s = [r, np.degrees(theta), np.degrees(phi)] if deg else [r, theta, phi]
                want_c = [np.hypot(q[0], q[1]), np.degrees(phi) if deg else phi, q[2]]
                tol = 1e-5 if prec == "r" else 1e-12
                np.testing.assert_allclose(s.values, want_s, rtol=tol, atol=tol * 200)
                np.testing.assert_allclose(c.values, want_c, rtol=tol, atol=tol * 200)
                back.append(f"cart_sph_{prec} {fmt(s.values)} {mode}")
                back.append(f"cart_cyl_{prec} {fmt(c.values)} {mode}")
    again = run(tool, back)
    k = 0
    for prec in ("r", "d"):
        tol = 2e-5 if prec == "r" else 1e-12
        for mode in ("", "D", "d", "radians"):
            for p in pts:
                np.testing.assert_allclose(again[k].values, p, rtol=0, atol=tol * 10)
                np.testing.assert_allclose(again[k + 1].values, p, rtol=0, atol=tol * 10)
                k += 2


def circumcentre(a, b, c):
    """The closed form: a + (|u|^2 (v x w) ... ) with u = b - a, v = c - a."""
    u, v = b - a, c - a
    w = np.cross(u, v)
    return a + (np.dot(u, u) * np.cross(v, w) + np.dot(v, v) * np.cross(w, u)) / (2 * np.dot(w, w))


def test_centroid_circumcentres_and_sphere_fits(tool):
    rng = np.random.default_rng(4810)
    tris, spheres, lines = [], [], []
    for _ in range(40):
        t = rng.uniform(-5, 5, (3, 3)).astype(np.float32)
        if np.linalg.norm(np.cross(t[1] - t[0], t[2] - t[0])) < 1.0:
            continue
        tris.append(t)
        lines.append(f"centroid 3 {fmt(t)}")
    for _ in range(30):
        c = rng.uniform(-3, 3, 3)
        r = rng.uniform(1, 4)
        n = int(rng.integers(6, 40))
        d = rng.normal(size=(n, 3))
        p = (c + r * d / np.linalg.norm(d, axis=1)[:, None] + rng.normal(0, 0.01, (n, 3))).astype(np.float32)
        spheres.append(p)
        lines.append(f"centroid {n} {fmt(p)}")
    got = run(tool, lines)
    for t, ans in zip(tris, got):
        assert not ans.error, (t, ans.msg)
        t64 = t.astype(np.float64)
        want = circumcentre(*t64)
        scale = max(1.0, np.abs(want).max())
        np.testing.assert_allclose(ans.values[:3], want, rtol=0, atol=2e-4 * scale * 10)
        np.testing.assert_allclose(ans.values[3:], t64.mean(axis=0), rtol=0, atol=1e-5)
    for p, ans in zip(spheres, got[len(tris):]):
        assert not ans.error, ans.msg
        p64 = p.astype(np.float64)
        # |p|^2 = 2 c.p + k, linear in (c, k)
        a = np.hstack([2 * p64, np.ones((len(p64), 1))])
        sol = np.linalg.lstsq(a, (p64 ** 2).sum(axis=1), rcond=None)[0]
        np.testing.assert_allclose(ans.values[:3], sol[:3], rtol=0, atol=2e-3)
        np.testing.assert_allclose(ans.values[3:], p64.mean(axis=0), rtol=0, atol=1e-4)


def plane_line(p, s):
    return f"plane {len(p)} {fmt(p)} {fmt(s)}"


def noisy_plane(rng, n):
    normal = rng.normal(size=3)
    normal /= np.linalg.norm(normal)
    e1 = np.cross(normal, [1.0, 0, 0] if abs(normal[0]) < 0.9 else [0, 1.0, 0])
    e1 /= np.linalg.norm(e1)
    e2 = np.cross(normal, e1)
    uv = rng.uniform(-4, 4, (n, 2))
    off = rng.uniform(-2, 2, 3)
    return (off + uv[:, :1] * e1 + uv[:, 1:] * e2 + rng.normal(0, 0.05, (n, 1)) * normal).astype(np.float32)


def test_plane_with_equal_uncertainties_is_the_orthogonal_regression(tool):
    rng = np.random.default_rng(4811)
    sets = [noisy_plane(rng, int(rng.integers(4, 25))) for _ in range(25)]
    got = run(tool, [plane_line(p, np.full_like(p, 0.02)) for p in sets])
    for p, ans in zip(sets, got):
        assert not ans.error, ans.msg
        p64 = p.astype(np.float64)
        c = p64.mean(axis=0)
        vals, vecs = np.linalg.eigh((p64 - c).T @ (p64 - c))
        u = vecs[:, 0]
        got_u, d = ans.values[:3], ans.values[3]
        sign = np.sign(np.dot(got_u, u))
        np.testing.assert_allclose(got_u, sign * u, rtol=0, atol=2e-4)
        assert abs(d + np.dot(got_u, c)) < 2e-4 * max(1.0, np.abs(c).max())


def test_plane_with_unequal_uncertainties_is_the_weighted_fixed_point(tool):
    rng = np.random.default_rng(4812)
    sets = [noisy_plane(rng, int(rng.integers(5, 25))) for _ in range(25)]
    sigmas = [rng.uniform(0.005, 0.2, p.shape).astype(np.float32) for p in sets]
    got = run(tool, [plane_line(p, s) for p, s in zip(sets, sigmas)])
    for p, s, ans in zip(sets, sigmas, got):
        assert not ans.error, ans.msg
        u, d = ans.values[:3], ans.values[3]
        p64, s64 = p.astype(np.float64), s.astype(np.float64)
        w = 1.0 / ((u * s64) ** 2).sum(axis=1)
        w /= w.mean()
        cw = (w[:, None] * p64).sum(axis=0) / w.sum()
        g = (w[:, None, None] * np.einsum("ik,il->ikl", p64 - cw, p64 - cw)).sum(axis=0)
        vec = np.linalg.eigh(g)[1][:, 0]
        np.testing.assert_allclose(u, np.sign(np.dot(u, vec)) * vec, rtol=0, atol=5e-4)
        assert abs(d + np.dot(u, cw)) < 5e-4 * max(1.0, np.abs(cw).max())
