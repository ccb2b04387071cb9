"""Independent numpy model of the diffractometer geometry, checked against
the library through the geom_tool test program.

The model (geometry_model.py, shared with the Python module's tests) is
written from the frame definitions. Cells are checked against cctbx
(reciprocal metric) and gemmi (d-spacings).
"""
import numpy as np
import pytest

from geometry_model import d2r, pixel_to_angles_model, ry, rz, z1_model, z4_model

RNG_SEED = 20261219


def run(tool, lines):
    out = tool("geom_tool", input_text="".join(" ".join(map(str, l)) + "\n" for l in lines))
    return [np.array([float(x) for x in row.split()]) for row in out.splitlines()]


def random_angles(rng, n):
    return rng.uniform(-170, 170, size=(n, 5)), rng.uniform(0.6, 3.0, size=n), rng.uniform(-60, 60, size=n)


def test_frames_against_model(tool):
    rng = np.random.default_rng(RNG_SEED)
    ang, waves, nus = random_angles(rng, 60)
    lines = []
    for (ga, om, ch, ph, _), w, nu in zip(ang, waves, nus):
        lines += [("z1frmd", w, ch, ph, ga, om, nu), ("z1frnb", w, ga, om, nu),
                  ("z1_from_gamma_fourc", w, ga, om, ch, ph), ("z1_from_fourc", w, ga, om, ch, ph),
                  ("z4_from_ganu", w, ga, nu)]
    res = iter(run(tool, lines))
    for (ga, om, ch, ph, _), w, nu in zip(ang, waves, nus):
        np.testing.assert_allclose(next(res), z1_model(w, om, ch, ph, ga, nu), atol=2e-6)
        np.testing.assert_allclose(next(res), rz(om).T @ z4_model(w, ga, nu), atol=2e-6)
        np.testing.assert_allclose(next(res), z1_model(w, om, ch, ph, ga, 0), atol=2e-6)
        np.testing.assert_allclose(next(res), z1_model(w, om, ch, ph, ga, 0), atol=2e-6)
        np.testing.assert_allclose(next(res), z4_model(w, ga, nu), atol=2e-6)


def test_frame_vectors_against_model(tool):
    rng = np.random.default_rng(RNG_SEED + 1)
    cases = [(rng.normal(size=3) * 0.3, *rng.uniform(-170, 170, size=3)) for _ in range(40)]
    lines = [("z4_from_z1", *v, om, ch, ph) for v, om, ch, ph in cases]
    lines += [("z1_from_z4", *v, om, ch, ph) for v, om, ch, ph in cases]
    res = run(tool, lines)
    for i, (v, om, ch, ph) in enumerate(cases):
        R = rz(om) @ ry(ch) @ rz(ph)
        np.testing.assert_allclose(res[i], R @ v, atol=2e-6)
        np.testing.assert_allclose(res[len(cases) + i], R.T @ v, atol=2e-6)


def reachable_vectors(rng, n, wave):
    """Scattering vectors with theta up to about 60 degrees, random direction."""
    out = []
    while len(out) < n:
        d = rng.normal(size=3)
        d /= np.linalg.norm(d)
        q = rng.uniform(0.1, 1.7) / wave
        if abs(d[2]) > 0.8:
            continue
        out.append(d * q)
    return out


def test_setting_angles_map_back(tool):
    rng = np.random.default_rng(RNG_SEED + 2)
    wave = 1.3
    vecs = reachable_vectors(rng, 60, wave)
    chph = rng.uniform(-90, 90, size=(60, 2))
    lines = []
    for z, (c, p) in zip(vecs, chph):
        lines += [("bisecting", wave, *z), ("nb_setting", wave, *z), ("chi_phi_setting", wave, *z, c, p),
                  ("fixdnu", wave, *z, 10.0)]
    res = iter(run(tool, lines))
    for z, (c, p) in zip(vecs, chph):
        tth, om, ch, ph, ierr = next(res)
        assert ierr == 0
        np.testing.assert_allclose(z1_model(wave, om, ch, ph, tth, 0), z, atol=5e-6)
        ga, om, nu, ierr = next(res)
        if ierr == 0:
            assert ga >= 0
            np.testing.assert_allclose(z1_model(wave, om, 0, 0, ga, nu), z, atol=5e-6)
        ga, om, nu, ierr = next(res)
        if ierr == 0:
            np.testing.assert_allclose(z1_model(wave, om, c, p, ga, nu), z, atol=5e-6)
        ch, ph, ga, om, ierr = next(res)
        if ierr == 0:
            np.testing.assert_allclose(z1_model(wave, om, ch, ph, ga, 10.0), z, atol=5e-6)


def test_calang_geometries_map_back(tool):
    rng = np.random.default_rng(RNG_SEED + 3)
    wave = 1.1
    ub = np.diag([0.12, 0.1, 0.08])
    lines, hkls = [], []
    for _ in range(40):
        h = rng.uniform(-5, 5, size=3)
        hkls.append(h)
        for g in (1, 2, 3, 4):
            lines.append(("calang", g, wave, *ub.ravel(), *h))
    res = iter(run(tool, lines))
    for h in hkls:
        z = ub @ h
        for g in (1, 2, 3, 4):
            tth, om, ch, ph, ierr = next(res)
            assert ierr == 0
            # Every geometry brings the vector itself into reflection (not its
            # mirror in the vertical component).
            np.testing.assert_allclose(z1_model(wave, om, ch, ph, tth, 0), z, atol=5e-6, err_msg=f"igeom {g}")


@pytest.mark.parametrize("vsign", [1, -1])
def test_normal_beam_angles_map_back(tool, vsign):
    rng = np.random.default_rng(RNG_SEED + 4)
    wave = 1.0
    ub = np.array([[0.1, 0.01, 0.0], [0.0, 0.11, -0.02], [0.01, 0.0, 0.09]])
    off = np.array([0.3, -0.2, 0.1])
    lines, zs = [], []
    for _ in range(60):
        h = rng.integers(-6, 7, size=3).astype(float)
        zs.append(ub @ h)
        lines.append(("nba", wave, *ub.ravel(), *h, 1, *off, vsign))
    res = run(tool, lines)
    ok = 0
    for z, r in zip(zs, res):
        if r[4] != 0:
            continue
        ok += 1
        ga, om, nu = r[:3] - off
        # With the factor -1 the model's vertical axis points down.
        zz = z * np.array([1, 1, vsign])
        np.testing.assert_allclose(z1_model(wave, om, 0, 0, ga, nu), zz, atol=5e-6)
        assert r[3] == pytest.approx(np.degrees(np.arcsin(0.5 * wave * np.linalg.norm(z))), abs=1e-4)
    assert ok > 20


# ---------------------------------------------------------------------------
# Area detectors


DET = dict(D=480.0, nh=640, nv=256, cg=1.9, ag=1.6)


def psd_line(ipsd, off, nbin, mode, ga_D, nu_D, px, pz, ga, nu, origin):
    return ("psd", ipsd, DET["D"], DET["nh"], DET["nv"], DET["cg"], DET["ag"], *off, nbin, mode, ga_D, nu_D, px, pz,
            ga, nu, origin)


@pytest.mark.parametrize("ipsd", [2, 3])
@pytest.mark.parametrize("nbin", [1, 2])
def test_pixel_to_angles_against_model(tool, ipsd, nbin):
    rng = np.random.default_rng(RNG_SEED + 10 * ipsd + nbin)
    cases = []
    for origin in (0, 1, 2, 3, 4):
        for _ in range(12):
            off = rng.uniform(-5, 5, size=3)
            ga_D = rng.uniform(-100, 100)
            nu_D = 0.0 if rng.random() < 0.4 else rng.uniform(-20, 20)
            px = rng.uniform(1, DET["nh"] * nbin)
            pz = rng.uniform(1, DET["nv"])
            cases.append((off, ga_D, nu_D, px, pz, origin))
    res = run(tool, [psd_line(ipsd, off, nbin, 0, gD, nD, px, pz, 0, 0, o) for off, gD, nD, px, pz, o in cases])
    for (off, gD, nD, px, pz, o), r in zip(cases, res):
        assert r[6] == 0
        ga, nu = pixel_to_angles_model(ipsd, DET["D"], DET["nh"], DET["nv"], DET["cg"], DET["ag"], off, nbin, gD, nD,
                                       px, pz, o)
        gr = (r[4] + 540) % 360 - 180 if nD == 0 else r[4]
        assert gr == pytest.approx(ga, abs=2e-3), (o, px, pz)
        assert r[5] == pytest.approx(nu, abs=2e-3)


def roundtrip_cases(rng, ipsd, n):
    out = []
    for origin in (0, 1, 2, 3):
        for _ in range(n):
            off = rng.uniform(-5, 5, size=3) if ipsd == 2 else np.zeros(3)
            out.append((off, rng.uniform(-60, 60), rng.uniform(-10, 10), rng.uniform(-25, 25), rng.uniform(-8, 8),
                        origin))
    return out


@pytest.mark.parametrize("ipsd", [2, 3])
def test_angle_pixel_angle_round_trip(tool, ipsd):
    rng = np.random.default_rng(RNG_SEED + 30 + ipsd)
    cases = roundtrip_cases(rng, ipsd, 10)
    lines = [psd_line(ipsd, off, 1, 1, gD, nD, 0, 0, gD + dg, nD + dn, o) for off, gD, nD, dg, dn, o in cases]
    pix = run(tool, lines)
    back = []
    for (off, gD, nD, dg, dn, o), r in zip(cases, pix):
        mh, mv = o in (1, 2), o in (0, 1)
        # the documented half pixel between the two directions
        px = r[0] + (-0.5 if mh else 0.5)
        pz = r[1] + (-0.5 if mv else 0.5)
        back.append(psd_line(ipsd, off, 1, 0, gD, nD, px, pz, 0, 0, o))
    ang = run(tool, back)
    for (off, gD, nD, dg, dn, o), r in zip(cases, ang):
        assert r[4] == pytest.approx(gD + dg, abs=2e-3)
        assert r[5] == pytest.approx(nD + dn, abs=2e-3)


@pytest.mark.parametrize("ipsd", [2, 3])
def test_jacobians_multiply_to_identity(tool, ipsd):
    rng = np.random.default_rng(RNG_SEED + 40 + ipsd)
    h_pix, h_ang = 0.5, 0.02
    for off, gD, nD, dg, dn, o in roundtrip_cases(rng, ipsd, 3):
        ga0, nu0 = gD + dg, nD + dn
        pix = run(tool, [psd_line(ipsd, off, 1, 1, gD, nD, 0, 0, ga0, nu0, o)])[0]
        mh, mv = o in (1, 2), o in (0, 1)
        p0 = np.array([pix[0] + (-0.5 if mh else 0.5), pix[1] + (-0.5 if mv else 0.5)])
        lines = []
        for e in np.eye(2):
            for s in (1, -1):
                p = p0 + s * h_pix * e
                lines.append(psd_line(ipsd, off, 1, 0, gD, nD, p[0], p[1], 0, 0, o))
        for e in np.eye(2):
            for s in (1, -1):
                a = np.array([ga0, nu0]) + s * h_ang * e
                lines.append(psd_line(ipsd, off, 1, 1, gD, nD, 0, 0, a[0], a[1], o))
        r = run(tool, lines)
        J_pa = np.column_stack([(r[0][4:6] - r[1][4:6]) / (2 * h_pix), (r[2][4:6] - r[3][4:6]) / (2 * h_pix)])
        J_ap = np.column_stack([(r[4][0:2] - r[5][0:2]) / (2 * h_ang), (r[6][0:2] - r[7][0:2]) / (2 * h_ang)])
        np.testing.assert_allclose(J_pa @ J_ap, np.eye(2), atol=2e-2)


def test_z1_derivatives_against_model(tool):
    rng = np.random.default_rng(RNG_SEED + 50)
    h = 0.01
    for _ in range(10):
        wave, ga, om, ch, ph, nu = 1.4, *rng.uniform(-80, 80, size=4), rng.uniform(-30, 30)
        lines = []
        for k in range(3):
            for s in (1, -1):
                a = np.array([om, ch, ph])
                a[k] += s * h
                lines.append(("z1frmd", wave, a[1], a[2], ga, a[0], nu))
        r = run(tool, lines)
        z4 = z4_model(wave, ga, nu)
        O, X, P = rz(om), ry(ch), rz(ph)
        dO = np.radians(1) * np.array([[-np.sin(d2r(om)), np.cos(d2r(om)), 0], [-np.cos(d2r(om)), -np.sin(d2r(om)), 0],
                                       [0, 0, 0]])
        dX = np.radians(1) * np.array([[-np.sin(d2r(ch)), 0, np.cos(d2r(ch))], [0, 0, 0],
                                       [-np.cos(d2r(ch)), 0, -np.sin(d2r(ch))]])
        dP = np.radians(1) * np.array([[-np.sin(d2r(ph)), np.cos(d2r(ph)), 0], [-np.cos(d2r(ph)), -np.sin(d2r(ph)), 0],
                                       [0, 0, 0]])
        analytic = [(P.T @ X.T @ dO.T) @ z4, (P.T @ dX.T @ O.T) @ z4, (dP.T @ X.T @ O.T) @ z4]
        for k in range(3):
            numeric = (r[2 * k] - r[2 * k + 1]) / (2 * h)
            np.testing.assert_allclose(numeric, analytic[k], atol=3e-4)


def stored_position(ipsd, D, x, z, off):
    ox, oy, oz = off
    if ipsd == 2:
        return np.array([x + ox, D + oy, z + oz])
    if ipsd == 3:
        return np.array([D * np.sin(x / D) + ox, D * np.cos(x / D) + oy, z + oz])
    return np.array([x + ox, D * np.cos(z / D) + oy, D * np.sin(z / D) + oz])


@pytest.mark.parametrize("ipsd", [1, 2, 3])
def test_stored_detector_against_model(tool, ipsd):
    """Zero-based pixels, px towards -x; z up on the flat detector, down on the curved ones."""
    rng = np.random.default_rng(RNG_SEED + 80 + ipsd)
    D, nh, nv, cg, ag = 480.0, 640, 256, 1.9, 1.6
    cases = [(rng.uniform(-5, 5, size=3) if ipsd != 3 else np.zeros(3), rng.uniform(-90, 90),
              rng.uniform(5, nh - 6), rng.uniform(5, nv - 6)) for _ in range(40)]
    lines = [("psd_stored", ipsd, D, nh, nv, cg, ag, *off, 0, gD, 0, 0, px, pz) for off, gD, px, pz in cases]
    res = run(tool, lines)
    back = run(tool, [("psd_stored", ipsd, D, nh, nv, cg, ag, *off, -1, gD, r[4], r[5], 0, 0)
                      for (off, gD, px, pz), r in zip(cases, res)])
    cx, cz = (nh - 1) / 2, (nv - 1) / 2
    for (off, gD, px, pz), r, b in zip(cases, res, back):
        x = (cx - px) * cg
        z = ((pz - cz) if ipsd == 2 else (cz - pz)) * ag
        P = stored_position(ipsd, D, x, z, off)
        assert r[4] == pytest.approx(np.degrees(np.arctan2(P[0], P[1])) + gD, abs=2e-3)
        assert r[5] == pytest.approx(np.degrees(np.arctan2(P[2], np.hypot(P[0], P[1]))), abs=2e-3)
        assert b[6] == 0
        assert b[0] == pytest.approx(px, abs=3e-3) and b[1] == pytest.approx(pz, abs=3e-3)


# ---------------------------------------------------------------------------
# Cells

CELLS = [(10, 10, 10, 90, 90, 90), (4, 4, 6, 90, 90, 90), (3, 3, 5, 90, 90, 120), (5, 5, 5, 60, 60, 60),
         (5, 6, 7, 90, 100, 90), (5, 6, 7, 80, 95, 100), (4.6, 4.6, 4.6, 90, 90, 90), (12, 15, 17, 90, 103, 90),
         (30, 30, 40, 90, 90, 120), (58.5, 58.5, 58.5, 90, 90, 90), (40, 60, 85, 90, 90, 90)]


def random_rotation(rng):
    q, r = np.linalg.qr(rng.normal(size=(3, 3)))
    q = q * np.sign(np.diag(r))
    if np.linalg.det(q) < 0:
        q[:, 0] = -q[:, 0]
    return q


def test_b_matrix_against_cctbx(tool):
    from cctbx import uctbx
    res = run(tool, [("b_matrix", *c) for c in CELLS])
    for c, r in zip(CELLS, res):
        B = r.reshape(3, 3)
        gstar = np.array(uctbx.unit_cell(c).reciprocal_metrical_matrix())  # (a*a*, b*b*, c*c*, a*b*, a*c*, b*c*)
        G = np.array([[gstar[0], gstar[3], gstar[4]], [gstar[3], gstar[1], gstar[5]], [gstar[4], gstar[5], gstar[2]]])
        np.testing.assert_allclose(B.T @ B, G, rtol=1e-5, atol=1e-7 * G.max())
        assert B[1, 0] == B[2, 0] == B[2, 1] == 0
        assert B[2, 2] == pytest.approx(1 / c[2], rel=1e-6)


def test_write_ub_info_recovers_cells(tool):
    from cctbx import uctbx
    rng = np.random.default_rng(RNG_SEED + 60)
    bs = run(tool, [("b_matrix", *c) for c in CELLS])
    ubs = [random_rotation(rng) @ b.reshape(3, 3) for b in bs]
    res = run(tool, [("write_ub", *ub.ravel()) for ub in ubs])
    for c, r in zip(CELLS, res):
        uc = uctbx.unit_cell(c)
        assert r[12] == 0, c  # no cell reported singular, whatever its volume
        np.testing.assert_allclose(r[0:3], c[0:3], rtol=1e-4)
        np.testing.assert_allclose(r[3:6], c[3:6], atol=3e-3)
        rp = uc.reciprocal_parameters()
        np.testing.assert_allclose(r[6:9], rp[0:3], rtol=1e-4)
        np.testing.assert_allclose(r[9:12], rp[3:6], atol=3e-3)


def test_d_spacings_against_gemmi(tool):
    import gemmi
    rng = np.random.default_rng(RNG_SEED + 70)
    wave = 1.5
    cases = [(c, rng.integers(-4, 5, size=3)) for c in CELLS for _ in range(5)]
    cases = [(c, h) for c, h in cases if np.any(h)]
    bs = {c: r.reshape(3, 3) for c, r in zip(CELLS, run(tool, [("b_matrix", *c) for c in CELLS]))}
    lines = [("dspacing_cell", wave, *h, *c) for c, h in cases]
    lines += [("dspacing_theta", wave, *(bs[c] @ h)) for c, h in cases]
    res = run(tool, lines)
    n = len(cases)
    for i, (c, h) in enumerate(cases):
        d = gemmi.UnitCell(*c).calculate_d([int(x) for x in h])
        for r in (res[i], res[n + i]):
            assert r[0] == pytest.approx(d, rel=2e-5)
            s = wave / (2 * d)
            if s <= 1:
                assert r[2] == 0
                assert r[1] == pytest.approx(np.degrees(np.arcsin(s)), abs=2e-4)
            else:
                assert r[2] == 2 and r[1] == 0
