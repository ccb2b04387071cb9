"""Ortel's cell, orientation and angle routines (through tests/ortel/ortel_tool)
against gemmi and an independent numpy model: the circle matrices and lab
frame of the synthetic-data model, rays intersected with planes and cylinders
in 3D."""
import pathlib
import sys

import gemmi
import numpy as np
import pytest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "ombrix"))
from synth import model  # noqa: E402

RAD = 57.295776


def run(tool, cmds):
    out = tool("ortel_tool", input_text="\n".join(cmds) + "\n").splitlines()
    assert len(out) == len(cmds), out
    return [None if o == "ok" else np.array([float(x) for x in o.split()]) for o in out]


def fmt(*vals):
    return " ".join(repr(float(v)) for v in np.concatenate([np.ravel(v) for v in vals]))


def rphi(a):  # Phi/Omega of radians
    return model.phi_mat(np.degrees(a))


def rchi(a):
    return model.chi_mat(np.degrees(a))


def kf_minus_ki(gamma, nu, lam):
    return np.array([np.sin(gamma) * np.cos(nu), np.cos(gamma) * np.cos(nu) - 1.0, np.sin(nu)]) / lam


CELLS = [
    (5.0, 5.0, 5.0, 90.0, 90.0, 90.0),
    (4.2, 4.2, 7.9, 90.0, 90.0, 90.0),
    (6.1, 7.3, 8.2, 90.0, 103.4, 90.0),
    (5.43, 6.71, 8.02, 85.3, 98.7, 103.1),
]


@pytest.mark.parametrize("cell", CELLS)
def test_reciprocal_cell_against_gemmi(tool, cell):
    (r,) = run(tool, ["cell " + fmt(cell), "recip"])[1:]
    uc = gemmi.UnitCell(*cell)
    rc = uc.reciprocal()
    assert r[0] == pytest.approx(uc.volume, rel=2e-6)
    assert r[1:7] == pytest.approx([rc.a, rc.b, rc.c, rc.alpha, rc.beta, rc.gamma], rel=2e-5, abs=2e-4)
    b = r[7:16].reshape(3, 3)
    assert b[1, 0] == 0 and b[2, 0] == 0 and b[2, 1] == 0
    # B^T B is the reciprocal metric tensor
    ca, cb, cg = (np.cos(np.radians(x)) for x in (rc.alpha, rc.beta, rc.gamma))
    gs = np.array([[rc.a ** 2, rc.a * rc.b * cg, rc.a * rc.c * cb],
                   [rc.a * rc.b * cg, rc.b ** 2, rc.b * rc.c * ca],
                   [rc.a * rc.c * cb, rc.b * rc.c * ca, rc.c ** 2]])
    assert b.T @ b == pytest.approx(gs, abs=2e-6)


def test_right_angle_tolerance(tool):
    exact, near = run(tool, ["cell 5 6 7 89.99995 89.99995 89.99995", "recip",
                             "cell 5 6 7 89.9998 89.9998 89.9998", "recip"])[1::2]
    b = exact[7:16].reshape(3, 3)
    assert b[0, 1] == 0 and b[0, 2] == 0 and b[1, 2] == 0
    assert list(exact[19:22]) == [0, 0, 0]          # reciprocal cosines
    assert list(exact[1:4]) == pytest.approx([0.2, 1 / 6, 1 / 7], rel=1e-6)
    bn = near[7:16].reshape(3, 3)
    assert bn[0, 1] != 0 and bn[0, 2] != 0 and bn[1, 2] != 0


def test_ub_from_pair(tool):
    rng = np.random.default_rng(7)
    cell = CELLS[3]
    cmds = ["cell " + fmt(cell)]
    cases = []
    for _ in range(6):
        h1, h2 = rng.integers(-4, 5, 3), rng.integers(-4, 5, 3)
        while np.linalg.norm(np.cross(h1, h2)) < 0.5:
            h2 = rng.integers(-4, 5, 3)
        u1, u2 = rng.normal(size=3), rng.normal(size=3)
        cases.append((h1, h2, u1, u2))
        cmds.append("setub " + fmt(h1, h2, u1, u2))
    # U is the identity when u1 is along B h1 and u2 in the plane of B h1, B h2
    b = run(tool, ["cell " + fmt(cell), "recip"])[1][7:16].reshape(3, 3)
    hb1, hb2 = np.array([1, 2, 0]), np.array([0, 1, 3])
    cmds.append("setub " + fmt(hb1, hb2, 2.0 * b @ hb1, b @ hb2 + 0.7 * b @ hb1))
    res = run(tool, cmds)[1:]
    for (h1, h2, u1, u2), r in zip(cases, res):
        u = r[:9].reshape(3, 3)
        ub = r[9:].reshape(3, 3)
        assert u @ u.T == pytest.approx(np.eye(3), abs=3e-6)
        assert np.linalg.det(u) == pytest.approx(1.0, abs=3e-6)
        w1, w2 = ub @ h1, ub @ h2
        assert np.linalg.norm(np.cross(w1, u1)) / (np.linalg.norm(w1) * np.linalg.norm(u1)) < 3e-6
        n = np.cross(u1, u2)
        assert abs(w2 @ n) / (np.linalg.norm(w2) * np.linalg.norm(n)) < 3e-6
    assert res[-1][:9].reshape(3, 3) == pytest.approx(np.eye(3), abs=2e-6)


def test_rotate_orienting_pair(tool):
    u1, u2 = np.array([0.3, -0.2, 0.9]), np.array([0.5, 0.8, -0.1])
    res = run(tool, ["rot " + fmt(u1, u2, 0, 0, 0), "rot " + fmt(u1, u2, 7.5, 0, 0),
                     "rot " + fmt(u1, u2, 20, 0, 0), "rot " + fmt(u1, u2, 3, -4, 5)])
    assert list(res[0].astype(np.float32)) == list(np.concatenate([u1, u2]).astype(np.float32))
    assert res[1][:3] == pytest.approx(u1, abs=1e-7)
    t1 = u1 / np.linalg.norm(u1)
    t3 = np.cross(u1, u2) / np.linalg.norm(np.cross(u1, u2))
    t2 = np.cross(t3, t1)

    def second_order(axis, b, c, deg):
        d = deg * 0.01745329
        a = np.column_stack([axis, b, c])
        m = np.array([[1, 0, 0], [0, 1 - d * d / 2, -d], [0, d, 1 - d * d / 2]])
        return a @ m @ a.T

    r20 = second_order(t1, t2, t3, 20)
    assert res[2] == pytest.approx(np.concatenate([r20 @ u1, r20 @ u2]), abs=2e-6)
    assert abs(np.linalg.det(r20) - 1) > 1e-3           # not orthogonal
    rr = second_order(t2, t3, t1, 5) @ second_order(t3, t1, t2, -4) @ second_order(t1, t2, t3, 3)
    assert res[3] == pytest.approx(np.concatenate([rr @ u1, rr @ u2]), abs=2e-6)


def random_ub(rng, cell=(5.43, 6.71, 8.02, 85.3, 98.7, 103.1)):
    return model.random_rotation(rng) @ model.b_matrix(cell)


def reachable(rng, ub, lam, n, limit=0.9):
    out = []
    while len(out) < n:
        h = rng.integers(-5, 6, 3)
        q = np.linalg.norm(ub @ h)
        if 0.1 < 0.5 * lam * q < limit:
            out.append(h)
    return out


def test_four_circle_bisecting(tool):
    rng = np.random.default_rng(11)
    ub, lam = random_ub(rng), 1.2
    hs = reachable(rng, ub, lam, 20)
    cmds = ["geom 3", "lam " + fmt(lam), "ub " + fmt(ub), "wz 0.01 0.02 0.03 0 0"]
    for h in hs:
        for s in (1, -1):
            cmds.append(f"fc {fmt(h)} {s} 0 0 0 0 0")
    res = run(tool, cmds)[4:]
    for i, h in enumerate(hs):
        for j, s in enumerate((1, -1)):
            st, tth, om, chi, phi, psi = res[2 * i + j]
            assert st == 0 and psi == 0
            q = ub @ h
            th = np.arcsin(0.5 * lam * np.linalg.norm(q))
            assert abs(tth) == pytest.approx(2 * th, abs=2e-6) and np.sign(tth) == s and np.sign(om) == s
            lab = rphi(om) @ rchi(chi) @ rphi(phi) @ q
            assert lab == pytest.approx(kf_minus_ki(tth, 0, lam), abs=3e-6)
            if s == 1:
                assert lab == pytest.approx(np.linalg.norm(q) * np.array([np.cos(th), -np.sin(th), 0]), abs=3e-6)
            assert all(abs(a) < np.pi + 1e-6 for a in (tth, om, chi, phi))
        # s = -1: 2theta, omega, chi negated and phi turned by pi
        a, b = res[2 * i], res[2 * i + 1]
        assert b[1:4] == pytest.approx(-a[1:4], abs=2e-6)
        assert np.cos(b[4] - a[4] - np.pi) == pytest.approx(1, abs=1e-9)


def test_four_circle_nearest(tool):
    rng = np.random.default_rng(12)
    ub, lam = random_ub(rng), 1.0
    off = np.array([0.004, -0.006, 0.009])
    cmds = ["geom 3", "lam 1", "ub " + fmt(ub), "wz " + fmt(off, 0, 0)]
    obs_list = []
    for h in reachable(rng, ub, lam, 25):
        q = ub @ h
        L = np.linalg.norm(q)
        st = 0.5 * lam * L
        phi = rng.uniform(-np.pi, np.pi)
        w = rphi(phi) @ q / L
        chi = np.arctan2(w[2], w[0]) + rng.choice([0, np.pi])
        x = rchi(chi) @ w
        p = np.arctan2(x[0], -x[1])
        r = np.arctan2(np.sqrt(max(x[0] ** 2 + x[1] ** 2 - st ** 2, 0)), st)
        tth = 2 * np.arcsin(st)
        # the root whose diffracted ray leaves at positive 2theta
        om = [w for w in (p + r, p - r) if (rphi(w) @ rchi(chi) @ rphi(phi) @ q)[0] > 0][0]
        # independent check of the constructed true setting
        assert rphi(om) @ rchi(chi) @ rphi(phi) @ q == pytest.approx(kf_minus_ki(tth, 0, lam), abs=1e-9)
        om = (om + np.pi) % (2 * np.pi) - np.pi
        chi = (chi + np.pi) % (2 * np.pi) - np.pi
        obs = np.array([tth, om, chi, phi]) + np.append(off, 0)
        obs_list.append(obs.astype(np.float32))
        cmds.append(f"fc {fmt(h)} 1 1 {fmt(obs_list[-1])}")
    res = run(tool, cmds)[4:]
    for obs, r in zip(obs_list, res):
        assert r[0] == 0
        assert r[1:4] == pytest.approx(obs[:3], abs=5e-5)
        assert np.float32(r[4]) == obs[3]                 # phi bit for bit


def test_four_circle_nearest_keeps_350(tool):
    # a reflection whose omega is near -10 degrees, observed as 350
    ub = np.eye(3) * 0.2
    cmds = ["geom 3", "lam 1", "ub " + fmt(ub), "wz 0 0 0 0 0", "fc 1 0 0 1 0 0 0 0 0"]
    tth, om, chi, phi = run(tool, cmds)[4][1:5]
    # rotate phi so that the bisecting omega becomes about -10 degrees away
    obs = [tth, om - np.radians(10) + 2 * np.pi, chi, phi + np.radians(10)]
    # the same reflection, found at omega = theta - 10 deg, phi + 10 deg
    (r,) = run(tool, cmds[:4] + [f"fc 1 0 0 1 1 {fmt(obs)}"])[4:]
    assert r[0] == 0
    assert np.degrees(r[2]) == pytest.approx(np.degrees(obs[1]), abs=1e-3)
    assert np.degrees(r[2]) > 340


def test_normal_beam_setting(tool):
    rng = np.random.default_rng(13)
    ub, lam = random_ub(rng), 0.9
    zeros = np.array([0.3, -0.4, 0.25])
    hs = reachable(rng, ub, lam, 30, limit=0.7)
    cmds = ["geom 4", "lam " + fmt(lam), "ub " + fmt(ub), "zeros " + fmt(zeros, 0, 0)]
    for h in hs:
        cmds += [f"nb {fmt(h)} 1 0", f"nb {fmt(h)} -1 0", f"nb {fmt(h)} 0 1"]
    res = run(tool, cmds)[4:]
    got = 0
    for i, h in enumerate(hs):
        q = ub @ h
        a, b, c = res[3 * i:3 * i + 3]
        if a[0] != 0:
            continue
        got += 1
        for r, s in ((a, 1), (b, -1)):
            st, sg, g, om, nu, th = r
            assert sg == s and np.sign(g) == s
            assert rphi(om) @ q == pytest.approx(kf_minus_ki(g, nu, lam), abs=3e-6)
            assert np.linalg.norm(kf_minus_ki(g, nu, lam)) == pytest.approx(2 * np.sin(abs(th)) / lam, abs=3e-6)
        assert c[1] == 1                                   # sign 0 becomes 1
        assert c[2:5] == pytest.approx(a[2:5] + zeros / RAD, abs=2e-6)
    assert got > 20


def test_nb_to_four_circle_same_q(tool):
    rng = np.random.default_rng(14)
    ub, lam = random_ub(rng), 1.0
    hs = reachable(rng, ub, lam, 20, limit=0.7)
    cmds = ["geom 4", "lam 1", "ub " + fmt(ub), "zeros 0 0 0 0 0"] + [f"nb {fmt(h)} 1 0" for h in hs]
    res = run(tool, cmds)[4:]
    ok = [(h, r) for h, r in zip(hs, res) if r[0] == 0]
    conv = run(tool, ["nb2fc " + fmt(r[2], r[3], r[4]) for _, r in ok])
    for (h, r), c in zip(ok, conv):
        tth, th, chi, phi = c
        q = ub @ h
        assert tth == pytest.approx(2 * r[5], abs=3e-6)
        lab = rphi(th) @ rchi(chi) @ rphi(phi) @ q
        assert lab == pytest.approx(np.linalg.norm(q) * np.array([np.cos(th), -np.sin(th), 0]), abs=3e-5)
    # nu = 0: chi = 0 and phi = omega - theta
    (c,) = run(tool, ["nb2fc 0.6 0.2 0"])
    assert c[2] == 0 and c[3] == pytest.approx(0.2 - 0.3, abs=1e-6)


def arm_frame(gamma0):
    a = np.array([np.sin(gamma0), np.cos(gamma0), 0.0])
    hz = np.array([np.cos(gamma0), -np.sin(gamma0), 0.0])
    return a, hz, np.array([0.0, 0.0, 1.0])


def position_3d(kind, k, gamma0, ds0, wz, xz, zz, ac=0.0, iord=1):
    """Hit point of the ray k from the sample on the detector of the arm at gamma0."""
    a, hz, up = arm_frame(gamma0)
    L = ds0 - wz[2]
    if kind == 2:
        t = L / (k @ a)
        p = t * k
        x, z = wz[0] + p @ hz, wz[1] + p @ up
    elif kind == 3:                      # cylinder of radius L about the vertical through the sample
        t = L / np.hypot(k[0], k[1])
        p = t * k
        x, z = L * np.arctan2(p @ hz, p @ a) + xz, p[2] + zz
    else:                                # cylinder of radius ds0 about the horizontal axis hz through c
        c = -wz[2] * a - zz * up
        ka, kz = k @ a, k @ up
        ca, cz = c @ a, c @ up
        # (t ka - ca)^2 + (t kz - cz)^2 = ds0^2
        qa, qb, qc = ka * ka + kz * kz, -2 * (ka * ca + kz * cz), ca * ca + cz * cz - ds0 * ds0
        t = (-qb + np.sqrt(qb * qb - 4 * qa * qc)) / (2 * qa)
        p = t * k
        x = p @ hz + xz
        z = ds0 * np.arctan2(p @ up - cz, p @ a - ca)
    if iord == 2:
        z = 2 * ac - z
    return x, z


@pytest.mark.parametrize("ipsd", [1, 2, 3])
def test_area_four_circle(tool, ipsd):
    rng = np.random.default_rng(20 + ipsd)
    ub, lam = random_ub(rng), 1.1
    ds0, x0, z0 = 420.0, 12.0, -7.0
    zeros = np.array([1.5, -2.5, 6.0, 0.3, -0.2])
    wz = np.array([x0 - zeros[0], z0 - zeros[1], zeros[2], zeros[3] / RAD, zeros[4] / RAD])
    cmds = ["geom 1", "lam " + fmt(lam), "ub " + fmt(ub), "zeros " + fmt(zeros), "wz " + fmt(wz),
            f"det {x0} {z0} {ds0} {ipsd} 1 0"]
    cases = []
    for h in reachable(rng, ub, lam, 30):
        chi, phi = rng.uniform(-1.2, 1.2), rng.uniform(-3, 3)
        cases.append((h, chi, phi))
        cmds.append(f"area {fmt(h)} 0 {chi} {phi} 1")
    res = run(tool, cmds)[6:]
    nok = 0
    for (h, chi, phi), r in zip(cases, res):
        if r[0] != 0:
            continue
        nok += 1
        _, sg, x, y, z, g, om, nu, th = r
        vp = rchi(chi - wz[4]) @ rphi(phi) @ ub @ h
        assert rphi(om) @ vp == pytest.approx(kf_minus_ki(g, nu, lam), abs=3e-6)
        assert np.linalg.norm(kf_minus_ki(g, nu, lam)) == pytest.approx(2 * np.sin(th) / lam, abs=3e-6)
        # the arm at gamma0 = gamma - 0.1 so the ray meets the detector
    assert nok > 20
    # positions: the arm a little off the ray
    cmds = cmds[:6]
    rays = []
    for i in range(20):
        g, nu, om = rng.uniform(0.2, 2.0), rng.uniform(-0.4, 0.4), rng.uniform(-3, 3)
        g0 = g + rng.uniform(-0.3, 0.3)
        rays.append((g, nu, om, g0))
        cmds.append(f"pos4c {g0} 0 0 {g} {om} {nu}")
    res = run(tool, cmds)[6:]
    for (g, nu, om, g0), r in zip(rays, res):
        k = np.array([np.sin(g) * np.cos(nu), np.cos(g) * np.cos(nu), np.sin(nu)])
        x, z = position_3d(ipsd, k, g0, ds0, wz, zeros[0], zeros[1])
        assert r[0] == pytest.approx(x, abs=2e-3) and r[2] == pytest.approx(z, abs=2e-3)
        y = om + wz[3]
        y = y - 2 * np.pi * np.sign(y) if abs(y) > np.pi else y
        assert r[1] == pytest.approx(y, abs=2e-6)


@pytest.mark.parametrize("ipsd,iord", [(1, 1), (2, 1), (3, 1), (1, 2), (2, 2), (3, 2)])
def test_area_round_trip(tool, ipsd, iord):
    rng = np.random.default_rng(30 + ipsd + 3 * iord)
    ds0 = 380.0
    zeros = np.array([2.5, -1.5, 4.0, 0.2, 0.1])
    wz = np.array([31.0 - zeros[0], 40.0 - zeros[1], zeros[2], zeros[3] / RAD, zeros[4] / RAD])
    cmds = ["geom 5", "lam 1", "zeros " + fmt(zeros), "wz " + fmt(wz), f"det 31 40 {ds0} {ipsd} {iord} 127.5"]
    pts = [(rng.uniform(-150, 150), rng.uniform(-3, 3), rng.uniform(-120, 120), rng.uniform(0.3, 2)) for _ in range(15)]
    for x, y, z, g0 in pts:
        cmds.append(f"ang4c {x} {y} {z} {g0}")
    ang = run(tool, cmds)[5:]
    back = run(tool, cmds[:5] + [f"pos4c {p[3]} 0 0 {a[0]} {a[1]} {a[2]}" for p, a in zip(pts, ang)])[5:]
    for (x, y, z, g0), b in zip(pts, back):
        assert b == pytest.approx([x, y, z], abs=3e-3)


def test_area_normal_beam(tool):
    rng = np.random.default_rng(40)
    ub, lam = random_ub(rng), 1.0
    ds0, x0, z0 = 500.0, 40.0, 25.0
    zeros = np.array([1.0, 2.0, -3.0, 0, 0])
    wz = np.array([x0 - zeros[0], z0 - zeros[1], zeros[2], 0, 0])
    cmds = ["geom 2", "lam 1", "ub " + fmt(ub), "zeros " + fmt(zeros), "wz " + fmt(wz), f"det {x0} {z0} {ds0} 2 1 0"]
    cases = []
    for h in reachable(rng, ub, lam, 30, limit=0.7):
        g0, n0 = rng.uniform(0.3, 1.5), rng.uniform(-0.2, 0.2)
        cases.append((h, g0, n0))
        cmds.append(f"area {fmt(h)} {g0} {n0} 0 1")
    res = run(tool, cmds)[6:]
    nok = 0
    for (h, g0, n0), r in zip(cases, res):
        if r[0] != 0:
            continue
        _, sg, x, y, z, g, om, nu, th = r
        q = ub @ h
        assert rphi(om) @ q == pytest.approx(kf_minus_ki(g, nu, lam), abs=3e-6)
        k = np.array([np.sin(g) * np.cos(nu), np.cos(g) * np.cos(nu), np.sin(nu)])
        n = np.array([np.cos(n0) * np.sin(g0), np.cos(n0) * np.cos(g0), np.sin(n0)])
        ex = np.array([-np.cos(g0), np.sin(g0), 0])
        ez = np.cross(ex, n) * -1 if False else np.array([-np.sin(n0) * np.sin(g0), -np.sin(n0) * np.cos(g0), np.cos(n0)])
        if k @ n < 0.3:
            continue
        nok += 1
        p = (ds0 - wz[2]) / (k @ n) * k          # the ray meets the plane p . n = L
        assert (p - (ds0 - wz[2]) * n) @ n == pytest.approx(0, abs=1e-9)
        assert x == pytest.approx(wz[0] + p @ ex, abs=2e-3)
        assert z == pytest.approx(wz[1] + p @ ez, abs=2e-3)
        assert y == pytest.approx(om, abs=0)
        # position -> angles -> the same angles
        (a,) = run(tool, cmds[:6] + [f"angnb {x} {y} {z} {g0} {n0}"])[6:]
        assert a[:3] == pytest.approx([g, om, nu], abs=2e-5)
    assert nok > 10


def test_area_statuses_and_edges(tool):
    ub = np.eye(3) * 0.25
    base = ["geom 1", "lam 1", "ub " + fmt(ub), "zeros 1.5 -2 3 0 0", "wz 10 20 3 0 0", "det 11.5 18 300 2 1 100"]
    cmds = base + [
        "area 0 0 0 0 0 0 1",                 # 5 null indices
        "area 9 0 0 0 0 0 1",                 # 2 outside the Ewald sphere
        "area 0 0 6 0 0 0 1",                 # 3 blind spot in nu (|v| = 1.5 < 2)
        "area 0 0 3.96 0 0 0 1",              # 4 blind spot in gamma
        "area 1 1 0 0 0 0 0",                 # 0, sign 0 becomes 1
        "pos4c 0.7 0 0 0.7 1.0 0",            # along the arm: the centre
        "pos4c 0 0 0 0 3.3161256 0",          # omega 190 deg -> -170
        "pos4c 0 0 0 0 3.1415927 0",          # 180 deg stays
        "fc 0 0 0 1 0 0 0 0 0", "fc 9 0 0 1 0 0 0 0 0",
        "nb 0 0 0 1 0", "nb 9 0 0 1 0", "nb 0 0 4.01 1 0", "nb 0 0 3.96 1 0",
    ]
    r = run(tool, cmds)[6:]
    assert [int(x[0]) for x in r[:5]] == [5, 2, 3, 4, 0]
    assert r[4][1] == 1
    assert r[5] == pytest.approx([10, 1, 20], abs=1e-5)
    assert np.degrees(r[6][1]) == pytest.approx(-170, abs=1e-4)
    assert np.float32(r[7][1]) == np.float32(3.1415927)
    assert [int(x[0]) for x in r[8:10]] == [2, 1]
    assert [int(x[0]) for x in r[10:14]] == [5, 2, 3, 4]
    # horizontally curved: the arm-axis ray lands on (XZ, ZZ)
    (c,) = run(tool, base[:5] + ["det 11.5 18 300 3 1 100", "pos4c 0.7 0 0 0.7 0 0"])[6:]
    assert c[0] == pytest.approx(1.5, abs=0) and c[2] == pytest.approx(-2, abs=0)
    # IORD 2 at the anode centre leaves the vertical coordinate unchanged
    (d,) = run(tool, base[:5] + ["det 11.5 18 300 2 2 20", "pos4c 0.7 0 0 0.7 0 0"])[6:]
    assert d[2] == pytest.approx(20, abs=1e-5)
