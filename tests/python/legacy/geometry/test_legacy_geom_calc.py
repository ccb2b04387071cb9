"""The older structure-geometry module against scipy's rotations, gemmi's
orthogonalisation and uncertainties propagated with central differences in
double precision, through the legacy_geom_calc_tool program (matrices row by
row; 4-byte reals)."""
import math

import gemmi
import numpy as np
from scipy.spatial.transform import Rotation


def run(tool, lines):
    out = tool("legacy_geom_calc_tool", input_text="\n".join(lines) + "\n")
    blocks, cur = [], {}
    for line in out.splitlines():
        if line == "end":
            blocks.append(cur)
            cur = {}
            continue
        key, *vals = line.split()
        cur[key] = np.array([float(v) for v in vals])
    assert len(blocks) == len(lines)
    return blocks


def fmt(values):
    return " ".join(repr(float(np.float32(v))) for v in np.ravel(values))


def seeded_rotations(seed, n):
    rots = Rotation.random(n, random_state=seed).as_matrix()
    return [np.float32(m) for m in rots]


def test_phi_theta_chi_equals_scipy_zyz(tool):
    mats = seeded_rotations(2301, 60)
    # special branches: theta 0 and pi
    mats += [np.float32(Rotation.from_euler("ZYZ", e, degrees=True).as_matrix())
             for e in ([0, 0, 35], [0, 0, -120], [0, 180, 50], [10, 180, -70])]
    res = run(tool, [f"ptc {fmt(m)} D" for m in mats])
    for m, r in zip(mats, res):
        assert r["err"][0] == 0
        phi, theta, chi = r["angles"]
        want = Rotation.from_euler("ZYZ", [phi, theta, chi], degrees=True).as_matrix()
        if 1e-3 < theta < 179.999:
            sphi, stheta, schi = Rotation.from_matrix(m.astype(np.float64)).as_euler("ZYZ", degrees=True)
            np.testing.assert_allclose([phi, theta, chi], [sphi, stheta, schi], atol=2e-3)
            np.testing.assert_allclose(want, m, atol=5e-6)
        else:
            # theta 0 or pi: phi 0 and chi without its sign
            assert phi == 0
            c = math.degrees(math.acos(max(-1, min(1, m[0, 0] if theta < 90 else -m[0, 0]))))
            assert abs(chi - c) < 2e-3


def test_omega_chi_phi_equals_scipy_with_its_signs(tool):
    mats = seeded_rotations(2302, 60)
    mats += [np.float32(Rotation.from_euler("ZYZ", [-w, c, -p], degrees=True).as_matrix())
             for w, c, p in ([0, 0, 30], [0, 0, -150], [0, 180, 110], [0, 180, -20])]
    res = run(tool, [f"ocp {fmt(m)} D" for m in mats])
    for m, r in zip(mats, res):
        assert r["err"][0] == 0
        omega, chi, phi = r["angles"]
        rebuilt = Rotation.from_euler("ZYZ", [-omega, chi, -phi], degrees=True).as_matrix()
        np.testing.assert_allclose(rebuilt, m, atol=1e-5)
        if 1e-3 < chi < 179.999:
            a1, a2, a3 = Rotation.from_matrix(m.astype(np.float64)).as_euler("ZYZ", degrees=True)
            np.testing.assert_allclose([-omega, chi, -phi], [a1, a2, a3], atol=2e-3)
        else:
            assert omega == 0


def test_non_orthogonal_matrices_fail(tool):
    res = run(tool, ["ptc 2 0 0 0 2 0 0 0 2 D", "ocp 1 0 0 0 1 0 0 0 nan",
                     "ptc 1 0 0 0 1 0 0 0 -1", "ocp 1 0.001 0 0 1 0 0 0 1"])
    assert [r["err"][0] for r in res] == [1, 1, 0, 1]
    assert list(res[0]["angles"]) == [-999, -999, -999]
    assert list(res[1]["angles"]) == [-999, -999, -999]


def test_axis_angle_equals_scipy_rotvec(tool):
    mats = seeded_rotations(2303, 50)
    res = run(tool, [f"axang {fmt(m)}" for m in mats])
    for m, r in zip(mats, res):
        rotvec = Rotation.from_matrix(m.astype(np.float64)).as_rotvec()
        theta = np.linalg.norm(rotvec)
        n = rotvec / theta
        assert abs(r["angle"][0] - math.degrees(theta)) < 2e-3
        if math.degrees(theta) < 179.9:
            np.testing.assert_allclose(r["axis"], -2 * math.sin(theta) * n, atol=2e-5)


def test_rotation_between_vectors_turns_a_onto_b(tool):
    rng = np.random.default_rng(2304)
    pairs = [(np.float32(rng.normal(size=3) * 3), np.float32(rng.normal(size=3))) for _ in range(50)]
    res = run(tool, [f"between {fmt(a)} {fmt(b)}" for a, b in pairs])
    for (a, b), r in zip(pairs, res):
        m = r["m"].reshape(3, 3)
        a64, b64 = a.astype(np.float64), b.astype(np.float64)
        turned = m @ a64
        np.testing.assert_allclose(turned / np.linalg.norm(turned), b64 / np.linalg.norm(b64), atol=2e-5)
        angle = math.degrees(math.acos(np.dot(a64, b64) / np.linalg.norm(a64) / np.linalg.norm(b64)))
        assert abs(r["angle"][0] - angle) < 2e-3
        np.testing.assert_allclose(r["axis"], np.cross(a64, b64), rtol=1e-5, atol=1e-5)
        assert abs(np.linalg.det(m) - 1) < 1e-5
        # scipy's rotation about the same axis by the same angle
        want = Rotation.from_rotvec(np.cross(a64, b64) / np.linalg.norm(np.cross(a64, b64))
                                    * math.radians(angle)).as_matrix()
        np.testing.assert_allclose(m, want, atol=2e-5)


def test_xyz_and_zyz_matrices_equal_scipy(tool):
    rng = np.random.default_rng(2305)
    angles = [np.float32(rng.uniform(-180, 180, 3)) for _ in range(30)]
    res = run(tool, [f"xyz {fmt(a)}" for a in angles] + [f"zyz {fmt(a)} D" for a in angles]
              + [f"zyz {fmt(np.radians(a))}" for a in angles])
    for k, a in enumerate(angles):
        a64 = a.astype(np.float64)
        xyz = Rotation.from_euler("XYZ", a64, degrees=True).as_matrix()  # intrinsic: Rx Ry Rz
        np.testing.assert_allclose(res[k]["m"].reshape(3, 3), xyz, atol=2e-6)
        zyz = Rotation.from_euler("ZYZ", a64, degrees=True).as_matrix()
        np.testing.assert_allclose(res[len(angles) + k]["m"].reshape(3, 3), zyz, atol=2e-6)
        np.testing.assert_allclose(res[2 * len(angles) + k]["m"].reshape(3, 3), zyz, atol=3e-6)


def test_frame_of_three_points(tool):
    rng = np.random.default_rng(2306)
    cell = gemmi.UnitCell(5.1, 6.2, 7.3, 81, 97, 103)
    c = np.array(cell.orth.mat.tolist())
    cases = [np.float32(rng.uniform(0, 1, (3, 3))) for _ in range(20)]
    res = run(tool, [f"frame {fmt(p[0])} {fmt(p[1])} {fmt(p[2])} {fmt(c)} D" for p in cases])
    for p, r in zip(cases, res):
        p = p.astype(np.float64)
        u1 = c @ (p[0] - p[2])
        u2 = c @ (p[1] - p[2])
        e1 = u1 / np.linalg.norm(u1)
        e3 = np.cross(e1, u2 / np.linalg.norm(u2))
        e3 /= np.linalg.norm(e3)
        e2 = np.cross(e3, e1)
        f = np.column_stack([e2, e3, e1])
        np.testing.assert_allclose(r["f"].reshape(3, 3), f, atol=2e-5)
        assert r["err"][0] == 0
        want = Rotation.from_matrix(f).as_euler("ZYZ", degrees=True)
        np.testing.assert_allclose(r["angles"], want, atol=5e-3)


# ---- uncertainties ---------------------------------------------------------------

def orth(p):
    """Crystal-to-Cartesian matrix with x along a and z along c* (gemmi's)."""
    return np.array(gemmi.UnitCell(*p).orth.mat.tolist())


def test_cell_frame_is_gemmis(tool):
    cells = [(5.1, 6.2, 7.3, 81, 97, 103), (4, 4, 4, 90, 90, 90), (3.5, 3.5, 9, 90, 90, 120)]
    res = run(tool, [f"orth {fmt(c)}" for c in cells])
    for c, r in zip(cells, res):
        np.testing.assert_allclose(r["m"].reshape(3, 3), orth(c), atol=2e-5)


def central(f, x, h):
    g = np.zeros(len(x))
    for i in range(len(x)):
        e = np.zeros(len(x))
        e[i] = h
        g[i] = (f(x + e) - f(x - e)) / (2 * h)
    return g


def test_distance_sigma_equals_central_differences(tool):
    rng = np.random.default_rng(2307)
    cases = []
    for _ in range(25):
        cell = np.array([rng.uniform(4, 9), rng.uniform(4, 9), rng.uniform(4, 9),
                         rng.uniform(75, 105), rng.uniform(75, 105), rng.uniform(75, 105)])
        su = np.concatenate([rng.uniform(0, 0.01, 3), rng.uniform(0, 0.1, 3)])
        x = rng.uniform(0, 1, (2, 3))
        s = rng.uniform(0, 0.002, (2, 3))
        cases.append(tuple(np.float32(v).astype(np.float64) for v in (cell, su, x, s)))
    res = run(tool, [f"dist {fmt(c[:3])} {fmt(c[3:])} {fmt(su)} {fmt(x)} {fmt(s)}" for c, su, x, s in cases])
    for (cell, su, x, s), r in zip(cases, res):
        def dist(q):
            m = orth(q[:6])
            return np.linalg.norm(m @ (q[9:12] - q[6:9]))
        q = np.concatenate([cell, x[0], x[1]])
        g = central(dist, q, 1e-6)
        sig_q = np.concatenate([su[:3], np.radians(su[3:]), s[0], s[1]])
        # the angle derivatives per degree, so their s.u. in degrees enter as radians
        g[3:6] = g[3:6] * 180 / math.pi
        want = math.sqrt(np.sum((g * sig_q) ** 2))
        d, sig = r["dist"]
        assert abs(d - dist(q)) < 2e-5 * d
        assert abs(sig - want) < 1e-4 * want + 1e-7


def test_angle_sigma_from_its_three_sides(tool):
    """The angle's s.u. combines the s.u. of its three sides as the module
    documents; each side's s.u. is checked against central differences."""
    rng = np.random.default_rng(2308)
    cases = []
    for _ in range(20):
        cell = np.array([rng.uniform(4, 9), rng.uniform(4, 9), rng.uniform(4, 9), 90, rng.uniform(90, 110), 90])
        su = np.array([0.002, 0.003, 0.001, 0, 0.05, 0])
        x = rng.uniform(0, 1, (3, 3))
        s = rng.uniform(0, 0.002, (3, 3))
        cases.append(tuple(np.float32(v).astype(np.float64) for v in (cell, su, x, s)))
    lines = []
    for c, su, x, s in cases:
        lines.append(f"angle {fmt(c[:3])} {fmt(c[3:])} {fmt(su)} {fmt(x)} {fmt(s)}")
        for i, j in ((0, 1), (2, 1), (0, 2)):
            lines.append(f"dist {fmt(c[:3])} {fmt(c[3:])} {fmt(su)} {fmt(x[i])} {fmt(x[j])} {fmt(s[i])} {fmt(s[j])}")
    res = iter(run(tool, lines))
    for c, su, x, s in cases:
        ang = next(res)
        (d01, s01), (d21, s21), (d02, s02) = (next(res)["dist"] for _ in range(3))
        m = orth(c)
        u, v = m @ (x[0] - x[1]), m @ (x[2] - x[1])
        want_angle = math.degrees(math.acos(np.dot(u, v) / np.linalg.norm(u) / np.linalg.norm(v)))
        want_sig = math.degrees(math.sqrt((s02 * d02 / d01 / d21) ** 2 + (s01 / d01) ** 2 + (s21 / d21) ** 2))
        assert ang["err"][0] == 0
        assert abs(ang["angle"][0] - want_angle) < 5e-3
        assert abs(ang["angle"][1] - want_sig) < 1e-4 * want_sig + 1e-6


def test_torsion_sigma_equals_central_differences(tool):
    rng = np.random.default_rng(2309)
    cases = []
    while len(cases) < 25:
        cell = np.array([rng.uniform(4, 9), rng.uniform(4, 9), rng.uniform(4, 9),
                         rng.uniform(80, 100), rng.uniform(80, 100), rng.uniform(80, 100)])
        x = rng.uniform(0, 0.5, (4, 3))
        s = rng.uniform(0, 0.003, (4, 3))
        cases.append(tuple(np.float32(v).astype(np.float64) for v in (cell, x, s)))
    res = run(tool, [f"torsion {fmt(c)} {fmt(x)} {fmt(s)}" for c, x, s in cases])
    for (cell, x, s), r in zip(cases, res):
        m = orth(cell)
        X = (m @ x.T).T

        def torsion(flat):
            p = flat.reshape(4, 3)
            b1, b2, b3 = p[1] - p[0], p[2] - p[1], p[3] - p[2]
            n1, n2 = np.cross(b1, b2), np.cross(b2, b3)
            return math.degrees(math.atan2(np.dot(np.cross(n1, n2), b2) / np.linalg.norm(b2), np.dot(n1, n2)))

        g = central(torsion, X.ravel(), 1e-7).reshape(4, 3)
        iso = np.sqrt(np.sum((np.abs(m) @ s.T).T ** 2, axis=1) / 3)
        want = math.sqrt(sum(iso[k] ** 2 * np.sum(g[k] ** 2) for k in range(4)))
        tau, sig = r["torsion"]
        assert r["err"][0] == 0
        assert abs(tau - torsion(X.ravel())) < 5e-3
        assert abs(sig - want) < 2e-3 * want + 1e-5


# ---- azimuthal scan of the diffractometer module -----------------------------------

def omega_m(x):
    c, s = math.cos(math.radians(x)), math.sin(math.radians(x))
    return np.array([[c, s, 0], [-s, c, 0], [0, 0, 1]])


def chi_m(x):
    c, s = math.cos(math.radians(x)), math.sin(math.radians(x))
    return np.array([[c, 0, s], [0, 1, 0], [-s, 0, c]])


def scan(tool, z, a, ps, pe, n, limits, stale=False):
    line = f"psiscan {fmt(z)} {a} {ps} {pe} {n} {fmt(limits)}"
    out = tool("legacy_geom_calc_tool", input_text=("stale\n" if stale else "") + line + "\n")
    rows = out.splitlines()
    assert not [r for r in rows if "Error" in r or "left over" in r]
    m = np.array([float(v) for v in next(r for r in rows if r.startswith("m ")).split()[1:]])
    steps = [[float(v) for v in r.split()[1:]] for r in rows if r.startswith("step")]
    return m.reshape(3, 3), np.array(steps)


WIDE = [-180, 180, 0, 180, -180, 180]


def test_psi_scan_brings_z_along_t(tool):
    rng = np.random.default_rng(2310)
    cases = [(np.float32(rng.normal(size=3)), float(np.float32(rng.uniform(-60, 60)))) for _ in range(12)]
    a = 25.0
    t = np.array([0, math.sin(math.radians(a)), math.cos(math.radians(a))])
    cases += [(np.float32(-2 * t), a), (np.float32(3 * t), a)]  # opposite to t, along t
    for z, tilt in cases:
        t = np.array([0, math.sin(math.radians(tilt)), math.cos(math.radians(tilt))])
        m, steps = scan(tool, z, tilt, -90, 90, 7, WIDE)
        z64 = z.astype(np.float64)
        np.testing.assert_allclose(m @ z64 / np.linalg.norm(z64), t, atol=2e-5)
        assert abs(np.linalg.det(m) - 1) < 1e-5
        assert len(steps) == 7
        np.testing.assert_allclose(steps[:, 0], np.linspace(-90, 90, 7), atol=1e-4)
        for psi, w, c, f, inside in steps:
            assert inside == 1 and 0 <= c <= 180
            r = omega_m(w) @ chi_m(c) @ omega_m(f)
            np.testing.assert_allclose(r @ z64 / np.linalg.norm(z64), t, atol=5e-5)


def test_psi_scan_second_solution_and_misses(tool):
    z = np.float32([0.3, -0.5, 0.8])
    _, first = scan(tool, z, 10, 0, 120, 5, WIDE)
    # chi limited to negative values: every step takes the second solution
    _, second = scan(tool, z, 10, 0, 120, 5, [-180, 180, -180, 0, -180, 180])
    for f, s in zip(first, second):
        assert s[4] == 1
        want = [(f[1] + 180 + 180) % 360 - 180, -f[2], (f[3] + 180 + 180) % 360 - 180]
        np.testing.assert_allclose(s[1:4], want, atol=2e-3)
        r = omega_m(s[1]) @ chi_m(s[2]) @ omega_m(s[3])
        t = np.array([0, math.sin(math.radians(10)), math.cos(math.radians(10))])
        np.testing.assert_allclose(r @ z / np.linalg.norm(z), t, atol=5e-5)
    # limits no solution meets: the first solution and psi stored, not inside
    _, missed = scan(tool, z, 10, 0, 120, 5, [500, 600, 0, 180, -180, 180])
    np.testing.assert_allclose(missed[:, :4], first[:, :4], atol=1e-6)
    assert not missed[:, 4].any()
    # one step: psi_start; none: the outputs cleared
    _, one = scan(tool, z, 10, 33, 120, 1, WIDE)
    assert one[0][0] == 33 and one[0][4] == 1 and one[1].tolist() == [0, 0, 0, 0, 0]
    _, none = scan(tool, z, 10, 33, 120, 0, WIDE)
    assert none.tolist() == [[0, 0, 0, 0, 0]] * 2


def test_psi_scan_ignores_a_stale_flag(tool):
    z = np.float32([0.3, -0.5, 0.8])
    _, fresh = scan(tool, z, 10, 0, 120, 5, WIDE)
    _, after = scan(tool, z, 10, 0, 120, 5, WIDE, stale=True)
    np.testing.assert_array_equal(fresh, after)
    assert after[:, 4].all()


# ---- distance listing and coordination tables ----------------------------------------

def group_line(symbol):
    """The group record from cctbx: the reduced operators, then (centric) the
    same combined with the inversion, the centring vectors apart."""
    from cctbx import sgtbx
    g = sgtbx.space_group_info(symbol).group()
    centred = 2 if g.is_origin_centric() else (0 if g.is_centric() else 1)
    ops = [g(0, 0, i) for i in range(g.n_smx())]
    if g.is_centric():
        ops += [g(0, 1, i) for i in range(g.n_smx())]
    # then per centring vector a copy of all so far with it added
    ops += [g(v, inv, i) for v in range(1, g.n_ltr()) for inv in range(g.f_inv()) for i in range(g.n_smx())]
    words = [str(g.n_smx()), str(centred), str(g.n_ltr())]
    for i in range(g.n_ltr()):
        words += [repr(float(v)) for v in g(i, 0, 0).t().as_double()]
    words.append(str(len(ops)))
    for op in ops:
        words += [str(int(v)) for v in op.r().as_double()]
        words += [repr(float(v)) for v in op.t().as_double()]
        words.append(op.as_xyz().replace(" ", ""))
    return "group " + " ".join(words), g


STRUCTURES = [
    ("P 1", (4.1, 4.6, 5.2, 85, 95, 101), [("Fe1_a", (0.1, 0.2, 0.3)), ("O1_b", (0.6, 0.55, 0.8))], 4.3),
    ("P 1 21/c 1", (5.2, 6.1, 7.3, 90, 104, 90), [("Cu1", (0.1, 0.2, 0.3)), ("O2", (0.35, 0.05, 0.6))], 3.6),
    ("C 1 2/c 1", (9.5, 6.2, 7.1, 90, 112, 90), [("Na1", (0.0, 0.12, 0.25)), ("Cl1", (0.2, 0.3, 0.1))], 3.4),
    ("F m -3 m", (5.64, 5.64, 5.64, 90, 90, 90), [("Na", (0, 0, 0)), ("Cl", (0.5, 0.5, 0.5))], 4.1),
    ("P 4/n :1", (6.3, 6.3, 4.9, 90, 90, 90), [("Mo1", (0.25, 0.25, 0.1)), ("O5", (0.1, 0.6, 0.3))], 3.9),
]


def enumerate_neighbours(g, cell, atoms, dmax):
    """Every image of every atom within dmax of each atom, by numpy over all
    of cctbx's operators (centring and inversion included)."""
    m = orth(cell)
    ops = [(np.array(op.r().as_double()).reshape(3, 3), np.array(op.t().as_double())) for op in g.all_ops()]
    rng = [int(round(dmax / cell[q] + 2.5)) for q in range(3)]
    shifts = np.array([(a, b, c) for a in range(-rng[0], rng[0] + 1)
                       for b in range(-rng[1], rng[1] + 1) for c in range(-rng[2], rng[2] + 1)], dtype=float)
    result = []
    for i, (_, x0) in enumerate(atoms):
        x0 = np.float32(x0).astype(np.float64)
        found = []
        for k, (_, xk) in enumerate(atoms):
            xk = np.float32(xk).astype(np.float64)
            images = np.array([r @ xk + t for r, t in ops])
            pts = (images[:, None, :] + shifts[None, :, :]).reshape(-1, 3)
            d = np.linalg.norm((pts - x0) @ m.T, axis=1)
            keep = pts[(d >= 0.001) & (d <= dmax)]
            uniq = []
            for p in keep:
                if not any(np.sum(np.abs(p - q)) <= 0.001 for q in uniq):
                    uniq.append(p)
            found += [(k + 1, float(np.linalg.norm(m @ (p - x0)))) for p in uniq]
        result.append(sorted(found))
    return result


def search(tool, symbol, cell, atoms, dmax, dangl=0.0, listing=None):
    gl, g = group_line(symbol)
    lines = [gl, f"cell {fmt(cell)}", "atoms %d %s" % (len(atoms), " ".join(
        f"{lab} {fmt(x)}" for lab, x in atoms)), f"search {dmax} {dangl} {listing or ''}"]
    res = tool("legacy_geom_calc_tool", input_text="\n".join(lines) + "\n")
    rows = res.splitlines()
    err = int(next(r for r in rows if r.startswith("err")).split()[1])
    msg = next(r for r in rows if r.startswith("msg")).split("|")[1]
    nb = [r.split()[1:] for r in rows if r.startswith("nb ")]
    tables = [[] for _ in atoms]
    for i, k, d, t1, t2, t3, _ in nb:
        tables[int(i) - 1].append((int(k), float(d), (float(t1), float(t2), float(t3))))
    return g, err, msg, tables


def test_neighbour_sets_equal_an_enumeration_over_cctbx_operators(tool):
    for symbol, cell, atoms, dmax in STRUCTURES:
        g, err, msg, tables = search(tool, symbol, cell, atoms, dmax)
        assert err == 0, (symbol, msg)
        want = enumerate_neighbours(g, cell, atoms, dmax)
        for i, (got, exp) in enumerate(zip(tables, want)):
            got_kd = sorted((k, d) for k, d, _ in got)
            assert [k for k, _ in got_kd] == [k for k, _ in exp], (symbol, i)
            np.testing.assert_allclose([d for _, d in got_kd], [d for _, d in exp], atol=2e-5, err_msg=symbol)


def test_table_entries_reproduce_their_neighbours(tool):
    for symbol, cell, atoms, dmax in STRUCTURES:
        g, err, _, tables = search(tool, symbol, cell, atoms, dmax)
        m = orth(cell)
        ops = [(np.array(op.r().as_double()).reshape(3, 3), np.array(op.t().as_double())) for op in g.all_ops()]
        for i, entries in enumerate(tables):
            x0 = np.float32(atoms[i][1]).astype(np.float64)
            for k, d, t in entries:
                xk = np.float32(atoms[k - 1][1]).astype(np.float64)
                # some operator of the group with the translation gives a point at distance d
                ok = any(abs(np.linalg.norm(m @ (r @ xk + tt + np.array(t) - x0)) - d) < 2e-4 for r, tt in ops)
                assert ok, (symbol, i, k, d, t)


def test_too_many_neighbours(tool):
    g, err, msg, tables = search(tool, "P 1", (0.5, 0.5, 0.5, 90, 90, 90), [("Abcdefg", (0, 0, 0))], 1.0)
    assert err == 1
    assert msg == " => Too many distances around atom: Abcde"
    assert tables == [[]]


def test_listing_lines(tool, tmp_path):
    symbol, cell, atoms, dmax = STRUCTURES[4]
    out = tmp_path / "dist.lis"
    g, err, msg, tables = search(tool, symbol, cell, atoms, dmax, dangl=3.0, listing=out)
    lines = out.read_text().split("\n")
    assert lines[0] == "" and lines[1] == " => Symmetry operators combined with inversion centre:"
    # four operators combined with the inversion: two full lines, then a blank one
    assert lines[2][:9] == " => SYMM(" and lines[2][35:44] == " => SYMM(" and lines[2][9:11] == " 5"
    assert lines[3][9:11] == " 7" and lines[4] == " " * 80
    assert " Orig. extr. p.equiv.           Distance      x_ext   y_ext   z_ext  (tx,ty,tz)     Sym. op." in lines
    dist_lines = [l for l in lines if l.startswith(" ") and l[13:16] == "  (" and l[21:24] == ")-("]
    assert len(dist_lines) == sum(len(t) for t in tables)
    flat = [(i + 1, k, d) for i, t in enumerate(tables) for k, d, _ in t]
    for line, (i, k, d) in zip(dist_lines, flat):
        assert int(line[1:5]) == i and int(line[5:9]) == k
        assert line[16:21] == atoms[i - 1][0][:5].ljust(5)
        assert abs(float(line[31:40]) - d) < 6e-5
        assert line[29:31] == "):"
        assert len(line) > 85 and line[84] in "xyz-0123456789"
    assert any(l.startswith("   -  Angles around atom: Mo1  ") for l in lines)
    assert any(l.startswith("     Atm-1   Atm-2   Atm-3            d12 =") for l in lines)


def build(tool, symbol, cell, atoms, dmax, moves=()):
    """Build_Coordination_Tables, then for each (p, x) of moves atom p moved
    and the tables updated, then a fresh build of the moved structure."""
    gl, g = group_line(symbol)
    lines = [gl, f"cell {fmt(cell)}", "atoms %d %s" % (len(atoms), " ".join(
        f"{lab} {fmt(x)}" for lab, x in atoms)), f"build 10 {dmax}"]
    for p, x in moves:
        lines += [f"move {p} {fmt(x)}", f"update {p} 10 {dmax}"]
    if moves:
        lines.append(f"build 10 {dmax}")
    out = tool("legacy_geom_calc_tool", input_text="\n".join(lines) + "\n").split("end\n")
    results = []
    for block in out:
        rows = block.splitlines()
        if not any(r.startswith("err") for r in rows):
            continue
        tables = [[] for _ in atoms]
        for r in rows:
            if r.startswith("nb "):
                i, k, d, t1, t2, t3, op = r.split()[1:]
                tables[int(i) - 1].append((int(k), float(d), (float(t1), float(t2), float(t3)), int(op)))
        err = int(next(r for r in rows if r.startswith("err")).split()[1])
        results.append((err, tables))
    return g, gl, results


def test_built_tables_reproduce_positions_and_equal_the_enumeration(tool):
    for symbol, cell, atoms, dmax in STRUCTURES:
        g, gl, [(err, tables)] = build(tool, symbol, cell, atoms, dmax)
        assert err == 0
        m = orth(cell)
        words = gl.split()
        nlat = int(words[3])
        nops = int(words[4 + 3 * nlat])
        ops = []
        at = 5 + 3 * nlat
        for _ in range(nops):
            r = np.array([float(v) for v in words[at:at + 9]]).reshape(3, 3)
            t = np.array([float(v) for v in words[at + 9:at + 12]])
            ops.append((r, t))
            at += 13
        want = enumerate_neighbours(g, cell, atoms, dmax)
        for i, entries in enumerate(tables):
            x0 = np.float32(atoms[i][1]).astype(np.float64)
            for k, d, t, op in entries:
                r, tt = ops[op - 1]
                y = r @ np.float32(atoms[k - 1][1]).astype(np.float64) + tt + np.array(t)
                assert abs(np.linalg.norm(m @ (y - x0)) - d) < 2e-5, (symbol, i, k, op, t)
                assert all(float(v).is_integer() for v in t)
            got = sorted((k, round(d, 4)) for k, d, _, _ in entries)
            assert got == sorted((k, round(d, 4)) for k, d in want[i]), symbol


def test_cubic_p1_six_neighbours_in_order(tool):
    _, _, [(err, tables)] = build(tool, "P 1", (4, 4, 4, 90, 90, 90), [("A", (0, 0, 0))], 4.0)
    assert [t for _, _, t, _ in tables[0]] == [(-1, 0, 0), (0, -1, 0), (0, 0, -1), (0, 0, 1), (0, 1, 0), (1, 0, 0)]
    assert all(abs(d - 4.0) < 1e-6 and op == 1 and k == 1 for k, d, _, op in tables[0])
    _, _, [(err, tables)] = build(tool, "P 1", (4, 4, 4, 90, 90, 90), [("A", (0, 0, 0))], 3.9)
    assert tables == [[]]


def test_update_after_a_move_equals_a_fresh_build(tool):
    cell = (6.0, 6.5, 7.0, 90, 100, 90)
    atoms = [("Fe1", (0.1, 0.1, 0.1)), ("O1", (0.3, 0.15, 0.12)), ("O2", (0.12, 0.35, 0.2)), ("O3", (0.6, 0.6, 0.6))]
    moves = [(2, (0.55, 0.62, 0.58)), (4, (0.05, 0.12, 0.3))]
    g, gl, results = build(tool, "P 1 21/c 1", cell, atoms, 2.6, moves)
    assert len(results) == 4 and all(e == 0 for e, _ in results)
    updated, fresh = results[2][1], results[3][1]
    strip = lambda t: [(k, round(d, 5), op) for k, d, _, op in t]
    for i in range(len(atoms)):
        assert strip(updated[i]) == strip(fresh[i]), i


def test_build_refuses_more_neighbours_than_the_tables_hold(tool):
    _, _, [(err, tables)] = build(tool, "P 1", (0.5, 0.5, 0.5, 90, 90, 90), [("Abcdefg", (0, 0, 0))], 1.0)
    assert err == 1
    assert tables == [[]]


# ---- P1 neighbour search ------------------------------------------------------------

def p1(tool, symbol, cell, atoms, dmax, listing=None):
    gl, g = group_line(symbol)
    lines = [gl, f"cell {fmt(cell)}", "atoms %d %s" % (len(atoms), " ".join(
        f"{lab} {fmt(x)}" for lab, x in atoms)), f"p1 {dmax} {listing or ''}"]
    rows = tool("legacy_geom_calc_tool", input_text="\n".join(lines) + "\n").splitlines()
    err = int(next(r for r in rows if r.startswith("err")).split()[1])
    msg = next(r for r in rows if r.startswith("msg")).split("|")[1]
    coord = [int(r.split()[2]) for r in rows if r.startswith("coord")]
    nb = [[] for _ in atoms]
    for r in rows:
        if r.startswith("p1 "):
            i, j, d, t1, t2, t3 = r.split()[1:]
            nb[int(i) - 1].append((int(j), float(d), (float(t1), float(t2), float(t3))))
    nd = int(next(r for r in rows if r.startswith("nd")).split()[1])
    dd = [r.split("|")[1] for r in rows if r.startswith("dd")]
    return g, err, msg, coord, nb, nd, dd


def test_p1_dist_cases(tool, tmp_path):
    cube = (3.0, 3.0, 3.0, 90, 90, 90)
    g, err, msg, coord, nb, nd, dd = p1(tool, "P 1", cube, [("Fe_1", (0.1, 0.2, 0.3))], 3.5)
    assert (err, coord, nd) == (0, [6], 1)
    assert dd == ["Fe  Fe  " + " " * 12]
    assert sorted(t for _, _, t in nb[0]) == sorted([(-1, 0, 0), (1, 0, 0), (0, -1, 0), (0, 1, 0), (0, 0, -1), (0, 0, 1)])
    _, _, _, coord, _, nd, _ = p1(tool, "P 1", cube, [("Fe1", (0.1, 0.2, 0.3))], 3.5)
    assert (coord, nd) == ([6], 6)  # labels without "_" never match a pair
    _, err, msg, _, _, _, _ = p1(tool, "P 1", (0.9, 0.9, 0.9, 90, 90, 90), [("Fe_1", (0, 0, 0))], 0.95)
    assert (err, msg) == (1, "Too many connected atoms! in sub. P1_dist")


def test_p1_dist_against_numpy_and_its_matrix(tool, tmp_path):
    cell = (5.64, 5.64, 5.64, 90, 90, 90)
    atoms = [("Na_1", (0, 0, 0)), ("Cl_1", (0.5, 0.5, 0.5)), ("Na_2", (0.5, 0.5, 0.0))]
    out = tmp_path / "p1.lis"
    g, err, msg, coord, nb, nd, dd = p1(tool, "F m -3 m", cell, atoms, 4.1, out)
    assert err == 0
    m = orth(cell)
    lat = [np.array(g(v, 0, 0).t().as_double()) for v in range(g.n_ltr())]
    for i, (_, xi) in enumerate(atoms):
        want = []
        for j, (_, xj) in enumerate(atoms):
            pts = []
            for a in range(-4, 5):
                for b in range(-4, 5):
                    for c in range(-4, 5):
                        for v in lat:
                            p = np.array(xj) + v + (a, b, c)
                            d = np.linalg.norm(m @ (p - np.array(xi)))
                            if 0.001 <= d <= 4.1 and not any(np.sum(np.abs(p - q)) <= 0.001 for q in pts):
                                pts.append(p)
                                want.append((j + 1, round(d, 4)))
        assert sorted((j, round(d, 4)) for j, d, _ in nb[i]) == sorted(want)
        assert coord[i] == len(want)
    lines = out.read_text().split("\n")
    k = lines.index(" Neighbouring matrix")
    assert lines[k + 3] == "       1  2  3"
    rows = lines[k + 5:k + 8]
    for i, row in enumerate(rows):
        assert int(row[:3]) == i + 1
        assert sum(int(row[5 + 3 * j:8 + 3 * j]) for j in range(3)) == coord[i]
    dist = [l for l in lines if l[9:13] == "   (" and l[19:22] == ")-("]
    assert len(dist) == sum(coord)
    assert all(len(l) == 85 for l in dist)


def test_symmetry_distance_listing_equals_the_enumeration(tool, tmp_path):
    for symbol, cell, atoms, dmax in STRUCTURES:
        out = tmp_path / "sym.lis"
        gl, g = group_line(symbol)
        lines = [gl, f"cell {fmt(cell)}", "atoms %d %s" % (len(atoms), " ".join(
            f"{lab} {fmt(x)}" for lab, x in atoms)), f"symdist {dmax} {out}"]
        tool("legacy_geom_calc_tool", input_text="\n".join(lines) + "\n")
        text = out.read_text().split("\n")
        centric = g.is_centric()
        assert (text[0] == " => Symmetry operators combined with inversion centre:") == centric
        rows = [l for l in text if l[13:17] == "   (" and l[22:25] == ")-("]
        assert all(len(l) == 89 for l in rows)
        got = [[] for _ in atoms]
        for l in rows:
            got[int(l[1:5]) - 1].append((int(l[5:9]), float(l[32:42])))
        # the narrower translation range finds all images of these small cells' neighbours
        want = enumerate_neighbours(g, cell, atoms, dmax)
        for i in range(len(atoms)):
            g_i, w_i = sorted(got[i]), sorted(want[i])
            assert [k for k, _ in g_i] == [k for k, _ in w_i], (symbol, i)
            np.testing.assert_allclose([d for _, d in g_i], [d for _, d in w_i], atol=6e-5)
