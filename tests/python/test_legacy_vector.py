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
