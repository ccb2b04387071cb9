"""Ombrix reflection prediction against an independent numpy forward model.

The model: scattering vector z1 = M h (M = UB in normal beam, Chi(chi) Phi(phi)
UB for four-circle scans); omega solves -sin(w) z1x + cos(w) z1y = -lambda
|z1|^2 / 2 on the root with positive gamma; z4 = Omega(w) z1 =
(sin g cos n, cos g cos n - 1, sin n) / lambda (these three steps are the
synthetic-data forward model of tests/ombrix/synth); the flat detector at (gD, nD)
with x = tan(dg) R - ox, z = R tan(dn) / cos(dg) - oz, R = D + oy, px = NH/2 +
x / cg, pz = NV/2 + z / ag (pixel boundaries at whole numbers); accepted when
1 < px < NH and 1 < pz < NV, omega within the scanned range widened by 0.5
degree, and every motor limit named like the angle respected. Candidates: the
listed reflections and their satellites h + q (skipped when within 0.001 of an
accepted index or when |M1 (h + q)| > 2), the satellites of the origin, every
domain in turn.
"""
import math
import pathlib
import sys

import numpy as np
import pytest
from scipy.spatial.transform import Rotation

import ombrix_files as of

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "ombrix"))
from synth import model as synth_model  # noqa: E402

D2R = math.pi / 180.0


def reciprocal_basis(a, b, c, al, be, ga):
    """Columns a*, b*, c* of a cell (no 2 pi) in an arbitrary Cartesian frame."""
    al, be, ga = (x * D2R for x in (al, be, ga))
    av = np.array([a, 0, 0])
    bv = np.array([b * math.cos(ga), b * math.sin(ga), 0])
    cx = c * math.cos(be)
    cy = c * (math.cos(al) - math.cos(be) * math.cos(ga)) / math.sin(ga)
    cv = np.array([cx, cy, math.sqrt(c * c - cx * cx - cy * cy)])
    A = np.column_stack([av, bv, cv])
    return np.linalg.inv(A).T


def random_ub(cell, seed):
    U = Rotation.random(random_state=seed).as_matrix()
    return (U @ reciprocal_basis(*cell)).astype(np.float32)


def chi_mat(c):
    c = c * D2R
    return np.array([[math.cos(c), 0, math.sin(c)], [0, 1, 0], [-math.sin(c), 0, math.cos(c)]])


def phi_mat(p):
    p = p * D2R
    return np.array([[math.cos(p), math.sin(p), 0], [-math.sin(p), math.cos(p), 0], [0, 0, 1]])


class Setup:
    def __init__(self, *, nh=128, nv=64, dist=400.0, cg=2.0, ag=2.0, det_off=(0.0, 0.0, 0.0), wave=1.2,
                 motors=None, name="D19T"):
        self.nh, self.nv, self.dist, self.cg, self.ag, self.wave = nh, nv, dist, cg, ag, wave
        # the job reader turns the first and third offsets from pixels into millimetres
        self.off = (det_off[0] * cg, det_off[1], det_off[2] * ag)
        self.det_off = det_off
        self.motors = motors if motors is not None else [("gamma", -180, 180, 0.0), ("nu", -90, 90, 0.0),
                                                          ("omega", -360, 360, 0.0), ("chi", -360, 360, 0.0),
                                                          ("phi", -360, 360, 0.0)]
        self.name = name

    def write(self, path):
        of.write_instrument(path, name=self.name, nx_=self.nh, nz=self.nv, dist=self.dist, gaps=(self.cg, self.ag),
                            wave=self.wave, motors=self.motors, det_off=self.det_off)

    def offset(self, i):
        return self.motors[i][3] if i < len(self.motors) else 0.0

    def limited(self, angle, value):
        for m in self.motors:
            if m[0].lower() == angle and (value < m[1] or value > m[2]):
                return True
        return False


def nb_angles(wave, z1):
    """(gamma, omega, nu, theta) of the positive-gamma solution, or None when
    the vector cannot be set (outside the resolution sphere, blind zones)."""
    zz = float(z1 @ z1)
    if zz < 1e-12:
        return None
    sth = wave * math.sqrt(zz) / 2
    snu = wave * z1[2]
    if abs(sth) > 1 or abs(snu) > 1 or z1[0] ** 2 + z1[1] ** 2 < 1e-5:
        return None
    om, ok = synth_model.omega_root(np.asarray(z1, np.float64)[None, :], wave)
    if not ok[0]:
        return None
    z4 = synth_model.lab_vector(np.asarray(z1, np.float64)[None, :], om)
    g, n = synth_model.gamma_nu(z4, wave)
    return float(g[0]), float(om[0]), float(n[0]), math.degrees(math.asin(sth))


def model(setup, phases, listed, scan, srang_min=0.0, stl_limit=1.0):
    """phases: list of dicts (ub list, prop list); listed: per phase, the listed
    indices in list order; scan: dict with start, end, gamma, nu, tth, chi, phi,
    geometry. Returns accepted (record dict, borderline flag) in acceptance order."""
    gD = (scan["tth"] if setup.name.lower() in ("k12", "calbrin") else scan["gamma"]) + setup.offset(0)
    nD = scan["nu"] + setup.offset(1)
    start = scan["start"] + setup.offset(2)
    end = start + (scan["end"] - scan["start"])
    lo, hi = min(start, end) - 0.5, max(start, end) + 0.5
    R4 = chi_mat(scan["chi"]) @ phi_mat(scan["phi"]) if scan["geometry"] == "4C" else np.eye(3)
    ox, oy, oz = setup.off
    Rd = setup.dist + oy
    acc = []
    cells = {}  # accepted indices by 0.001 cell, for the repeat test

    def cell(v):
        return tuple(math.floor(x / 0.001) for x in v)

    def test(p, h):
        for d, ub in enumerate(phases[p]["ub"]):
            z1 = (R4 @ np.asarray(ub, np.float64)) @ np.asarray(h, np.float64)
            ang = nb_angles(setup.wave, z1)
            if ang is None:
                continue
            g, w, n, th = ang
            if any(setup.limited(a, v) for a, v in (("gamma", g), ("omega", w), ("nu", n), ("2theta", 2 * th))):
                continue
            if w < lo or w > hi:
                continue
            if setup.off == (0.0, 0.0, 0.0):
                det = synth_model.Detector(nx=setup.nh, nz=setup.nv, dist=setup.dist, gap_x=setup.cg,
                                           gap_z=setup.ag, wave=setup.wave)
                sc = synth_model.Scan(start=start, step=scan["step"], nframes=2, gamma_d=gD, nu_d=nD)
                xa, za = synth_model.detector_mm(np.array([g]), np.array([n]), sc, det)
                pxa, pza = synth_model.pixels(xa, za, det)
                x, z, px, pz = float(xa[0]), float(za[0]), float(pxa[0]), float(pza[0])
            else:
                # offsets: x = tan(dg) R - ox, z = R tan(dn) / cos(dg) - oz, R = D + oy
                dg, dn = (g - gD) * D2R, (n - nD) * D2R
                x = math.tan(dg) * Rd - ox
                z = Rd * math.tan(dn) / math.cos(dg) - oz
                px, pz = setup.nh / 2 + x / setup.cg, setup.nv / 2 + z / setup.ag
            border = (min(abs(px - 1), abs(px - setup.nh), abs(pz - 1), abs(pz - setup.nv)) < 1e-3
                      or min(abs(w - lo), abs(w - hi)) < 1e-4)
            if not (1 < px < setup.nh and 1 < pz < setup.nv):
                if border:
                    acc.append((None, True, (p, d, tuple(h))))
                continue
            rec = dict(phase=p + 1, domain=d + 1, hkl=tuple(float(v) for v in h), gamma=g, omega=w, nu=n,
                       tth=2 * th, x=px, z=pz, x_mm=x, z_mm=z, frame=(w - start) / scan["step"] + 1,
                       lorentz=math.sin(g * D2R) * math.cos(n * D2R), gamma_det=gD, nu_det=nD)
            acc.append((rec, border, (p, d, tuple(h))))
            cells.setdefault(cell(rec["hkl"]), []).append(rec["hkl"])

    def near(s):
        c = cell(s)
        for da in (-1, 0, 1):
            for db in (-1, 0, 1):
                for dc in (-1, 0, 1):
                    for o in cells.get((c[0] + da, c[1] + db, c[2] + dc), ()):
                        if all(abs(a - b) < 0.001 for a, b in zip(s, o)):
                            return True
        return False

    def sats(p, h):
        m1 = R4 @ np.asarray(phases[p]["ub"][0], np.float64)
        for q in phases[p].get("prop", []):
            s = np.asarray(h, np.float64) + np.asarray(q, np.float32).astype(np.float64)
            s = s.astype(np.float32).astype(np.float64)
            if near(s) or np.linalg.norm(m1 @ s) > 2 * stl_limit:
                continue
            test(p, s)

    for p, ph in enumerate(phases):
        if ph.get("prop") and srang_min <= 0:
            sats(p, (0.0, 0.0, 0.0))
        for h in listed[p]:
            test(p, h)
            sats(p, h)
    return acc


def key(rec):
    return (rec["phase"], rec["domain"]) + tuple(round(v, 3) for v in rec["hkl"])


def compare(got, acc):
    """Program records against the model: same set outside the borderline,
    angles 1e-3 degree, pixels 0.01, frames 1e-3."""
    border = {(p + 1, d + 1) + tuple(round(float(v), 3) for v in h) for rec, b, (p, d, h) in acc if b}
    want = {key(r): r for r, b, _ in acc if r is not None and not b}
    have = {key(r): r for r in got if key(r) not in border}
    assert set(have) == set(want)
    for k, r in want.items():
        g = have[k]
        for f in ("gamma", "omega", "nu", "tth"):
            assert g[f] == pytest.approx(r[f], abs=1e-3), (k, f)
        for f in ("x", "z"):
            assert g[f] == pytest.approx(r[f], abs=0.01), (k, f)
        assert g["frame"] == pytest.approx(r["frame"], abs=1e-3), k
        assert g["lorentz"] == pytest.approx(r["lorentz"], abs=1e-5), k
        assert g["centre"] == pytest.approx([g["z"], g["x"], g["frame"]])
        assert g["gamma_det"] == pytest.approx(r["gamma_det"], abs=1e-4)
    omegas = [r["omega"] for r in got]
    assert omegas == sorted(omegas)


def scan_dict(start, end, nframes, gamma, nu, chi=0.0, phi=0.0, geometry="NB", tth=0.0):
    return dict(start=start, end=end, step=(end - start) / (nframes - 1), gamma=gamma, nu=nu, chi=chi, phi=phi,
                geometry=geometry, tth=tth)


def run_case(tmp_path, setup, phases, scans, extra=(), srang=(0.0, 0.6)):
    setup.write(tmp_path / "inst.txt")
    of.write_crystal(tmp_path / "cry.txt", phases)
    names = []
    for i, s in enumerate(scans):
        name = f"s{i}.nxs"
        mode = {"NB": 0, "4C": 1, "MT": 2}.get(s["geometry"], 7)
        of.write_scan(tmp_path / name, nz=setup.nv, nx_=setup.nh, omega=(s["start"], s["end"]),
                      nframes=s["nframes"], gamma=s["gamma"], nu=s["nu"], chi=s["chi"], phi=s["phi"], mode=mode,
                      wave=setup.wave, tth=s["tth"], counts=np.zeros((s["nframes"], setup.nh, setup.nv), np.int32))
        names.append(name)
    of.write_job(tmp_path / "job.vtl", names, extra=["nolib", f"srang {srang[0]} {srang[1]}", *extra])
    res, _ = of.run_tool("predict", "job", cwd=tmp_path)
    assert res["error"] is None, res["error"]
    return res


def full_scan(**kw):
    s = scan_dict(kw.pop("start"), kw.pop("end"), kw.get("nframes", 61), kw.pop("gamma"), kw.pop("nu"),
                  chi=kw.pop("chi", 0.0), phi=kw.pop("phi", 0.0), geometry=kw.pop("geometry", "NB"),
                  tth=kw.pop("tth", 0.0))
    s["nframes"] = kw.pop("nframes", 61)
    return s


CELLS = [(6.0, 8.0, 10.0, 90.0, 100.0, 90.0), (5.1, 5.9, 7.3, 83.0, 97.0, 104.0), (4.2, 4.2, 4.2, 90, 90, 90)]


@pytest.mark.parametrize("cell_i", range(len(CELLS)))
@pytest.mark.parametrize("geometry", ["NB", "4C"])
def test_prediction_matches_model(tmp_path, cell_i, geometry):
    motors = [("gamma", -180, 180, 0.7), ("nu", -90, 90, -0.4), ("omega", -360, 360, 1.3),
              ("chi", -360, 360, 2.0), ("phi", -360, 360, -3.0)]
    setup = Setup(motors=motors, det_off=(1.5, 3.0, -2.0))
    ub = random_ub(CELLS[cell_i], seed=11 + cell_i)
    phases = [dict(ub=[ub])]
    scans = [full_scan(start=-10.0, end=50.0, gamma=45.0, nu=5.0, chi=25.0, phi=40.0, geometry=geometry),
             full_scan(start=120.0, end=60.0, gamma=70.0, nu=-8.0, chi=-10.0, phi=5.0, geometry=geometry)]
    res = run_case(tmp_path, setup, phases, scans)
    listed = [[tuple(h) for h in res["phases"][0]["hkl"]]]
    n_total = 0
    for s, got in zip(scans, res["scans"]):
        assert got["error"] is None
        # chi and phi of the scan carry the instrument's offsets
        sm = dict(s, chi=s["chi"] + 2.0, phi=s["phi"] - 3.0)
        acc = model(setup, phases, listed, sm)
        compare(got["refl"], acc)
        n_total += len(got["refl"])
    assert n_total > 5


def test_listed_reflections_and_absences(tmp_path):
    """The list is every index of the shell, without the absences of C 2/c
    (gemmi's is_systematically_absent)."""
    import gemmi
    cell = (9.0, 7.0, 11.0, 90.0, 105.0, 90.0)
    ub = random_ub(cell, seed=5)
    gen = "gen x,y,z;-x,y,-z+1/2;-x,-y,-z;x+1/2,y+1/2,z"
    setup = Setup()
    res = run_case(tmp_path, setup, [dict(ub=[ub], generator=gen)],
                   [full_scan(start=0.0, end=60.0, gamma=50.0, nu=0.0)], srang=(0.05, 0.45))
    sg = gemmi.SpaceGroup("C 1 2/c 1")
    ops = sg.operations()
    uc = gemmi.UnitCell(*cell)
    listed = {tuple(h) for h in res["phases"][0]["hkl"]}
    want = set()
    r = 12
    for h in range(-r, r + 1):
        for k in range(-r, r + 1):
            for l in range(-r, r + 1):
                if (h, k, l) == (0, 0, 0):
                    continue
                s = 1 / (2 * uc.calculate_d([h, k, l]))
                if 0.05 <= s <= 0.45 and not ops.is_systematically_absent([h, k, l]):
                    want.add((h, k, l))
    assert listed == want
    for rec in res["scans"][0]["refl"]:
        assert not ops.is_systematically_absent([int(v) for v in rec["hkl"]])
    assert len(res["scans"][0]["refl"]) > 5


def test_satellites_dedupe_and_origin(tmp_path):
    """Two phases on one UB with k-vectors: satellites equal to accepted
    indices are dropped (across phases) and the origin's satellites are
    there."""
    cell = (6.0, 6.5, 7.0, 90, 90, 90)
    ub = random_ub(cell, seed=3)
    phases = [dict(ub=[ub], kvec=[(0.5, 0.0, 0.0), (0.0, 0.25, 0.1)], qcoeff=[(1, 0), (0, 1), (1, 1)]),
              dict(ub=[ub], kvec=[(0.5, 0.0, 0.0)], qcoeff=[(1,)])]
    setup = Setup(nh=256, nv=128, dist=300.0)
    s = full_scan(start=-179.0, end=179.0, gamma=20.0, nu=2.0, nframes=359)
    res = run_case(tmp_path, setup, phases, [s], srang=(0.0, 0.3))
    props = [p["prop"] for p in res["phases"]]
    assert len(props[0]) == 5 and len(props[1]) == 1  # (1/2,0,0) once; the other sets twice
    phases_m = [dict(ub=[ub], prop=props[0]), dict(ub=[ub], prop=props[1])]
    listed = [[tuple(h) for h in p["hkl"]] for p in res["phases"]]
    got = res["scans"][0]["refl"]
    compare(got, model(setup, phases_m, listed, s))
    frac = lambda h: any(abs(v - round(v)) > 1e-3 for v in h)
    assert any(frac(r["hkl"]) for r in got), "no satellite predicted"
    # phase 2's satellites all repeat indices phase 1 accepted before
    assert not [r for r in got if r["phase"] == 2 and frac(r["hkl"])]
    origin = [r for r in got if any(np.allclose(r["hkl"], q, atol=1e-6) for q in props[0])]
    assert origin, "no satellite of the origin"


def test_satellite_rich_growth_and_stl_limit(tmp_path):
    """A detector that sees nearly everything: more accepted candidates than
    listed x domains x vectors; satellites beyond sin(theta)/lambda 1 are
    dropped."""
    cell = (4.0, 4.4, 4.8, 90, 90, 90)
    ub = random_ub(cell, seed=9)
    phases = [dict(ub=[ub], kvec=[(0.5, 0.0, 0.0)], qcoeff=[(1,)])]
    setup = Setup(nh=600, nv=600, dist=100.0, cg=3.0, ag=3.0, wave=0.5)
    s = full_scan(start=-179.0, end=179.0, gamma=90.0, nu=0.0, nframes=3)
    res = run_case(tmp_path, setup, phases, [s], srang=(0.0, 1.0))
    ph = res["phases"][0]
    assert ph["nprop"] == 1
    listed = [[tuple(h) for h in ph["hkl"]]]
    phases_m = [dict(ub=[ub], prop=ph["prop"])]
    got = res["scans"][0]["refl"]
    acc = model(setup, phases_m, listed, s)
    compare(got, acc)
    assert len(got) > ph["nref"] * 1 * 1
    wide = [a for a in model(setup, phases_m, listed, s, stl_limit=10.0) if a[0] is not None]
    assert len(wide) > len([a for a in acc if a[0] is not None])


def test_two_domains_one_position(tmp_path):
    cell = (5.0, 5.0, 6.0, 90, 90, 120)
    ub = random_ub(cell, seed=8)
    setup = Setup()
    s = full_scan(start=0.0, end=60.0, gamma=50.0, nu=0.0)
    res = run_case(tmp_path, setup, [dict(ub=[ub, ub])], [s])
    got = res["scans"][0]["refl"]
    assert got
    assert [r["domain"] for r in got].count(1) == [r["domain"] for r in got].count(2)
    for a, b in zip(got[::2], got[1::2]):
        assert a["hkl"] == b["hkl"] and a["x"] == b["x"] and {a["domain"], b["domain"]} == {1, 2}


def test_limits_and_motor_names(tmp_path):
    """A motor named 2THETA limits 2theta; an instrument without a nu motor
    never limits nu; gamma limits act."""
    cell = (5.5, 6.1, 6.9, 90, 95, 90)
    ub = random_ub(cell, seed=21)
    motors = [("gamma", -180, 60.0, 0.0), ("omega", -360, 360, 0.0), ("chi", -360, 360, 0.0),
              ("phi", -360, 360, 0.0), ("2THETA", 0, 55.0, 0.0)]
    setup = Setup(motors=motors, nv=128)
    s = full_scan(start=0.0, end=80.0, gamma=45.0, nu=12.0, nframes=81)
    res = run_case(tmp_path, setup, [dict(ub=[ub])], [s])
    got = res["scans"][0]["refl"]
    listed = [[tuple(h) for h in res["phases"][0]["hkl"]]]
    compare(got, model(setup, [dict(ub=[ub])], listed, s))
    assert got and max(r["tth"] for r in got) <= 55.0 and max(r["gamma"] for r in got) <= 60.0
    # the same scan without the 2THETA motor gives more reflections
    free = Setup(motors=motors[:4], nv=128)
    assert len(model(free, [dict(ub=[ub])], listed, s)) > len(got)


def test_edge_of_scan_and_pixels(tmp_path):
    """Omega up to 0.5 degree outside the scan is accepted; a pixel row of
    exactly 1 or exactly NV is rejected; k12 takes the detector gamma from the
    2theta row."""
    # c* vertical: l = 0 reflections lie at nu 0 on a detector at nu 0
    ub = np.diag([1 / 5.0, 1 / 5.5, 1 / 6.0]).astype(np.float32)
    rot = Rotation.from_euler("z", 17.0, degrees=True).as_matrix().astype(np.float32)
    ub = (rot @ ub).astype(np.float32)
    base = Setup(nv=4, name="k12")
    probe = full_scan(start=-20.0, end=80.0, gamma=10.0, nu=0.0, tth=50.0, nframes=101)
    listed_all = [(h, k, 0) for h in range(-6, 7) for k in range(-6, 7) if (h, k) != (0, 0)]
    acc = [a for a in model(base, [dict(ub=[ub])], [listed_all], probe) if a[0] is not None]
    assert acc
    om = sorted(a[0]["omega"] for a in acc)
    end = om[len(om) // 2] - 0.3  # one reflection 0.3 degree beyond the end
    for dz, rows_kept in ((0.5, True), (1.0, False), (-2.0, False)):
        d = tmp_path / f"dz{dz}"
        d.mkdir()
        setup = Setup(nv=4, name="k12", det_off=(0.0, 0.0, dz))
        s = full_scan(start=-20.0, end=end, gamma=10.0, nu=0.0, tth=50.0, nframes=101)
        res = run_case(d, setup, [dict(ub=[ub])], [s])
        got = res["scans"][0]["refl"]
        flat = [r for r in got if r["hkl"][2] == 0.0]
        if rows_kept:
            assert flat and all(r["z"] == pytest.approx(1.5) for r in flat)
            assert any(end < r["omega"] <= end + 0.5 for r in flat)
            assert all(r["gamma_det"] == pytest.approx(50.0) for r in got)
            listed = [[tuple(h) for h in res["phases"][0]["hkl"]]]
            compare(got, model(setup, [dict(ub=[ub])], listed, s))
        else:
            assert not flat  # pz exactly 1 (dz 1) or exactly NV = 4 (dz -2)


def test_geometry_not_treated(tmp_path):
    ub = random_ub((5, 5, 5, 90, 90, 90), seed=1)
    s = full_scan(start=0.0, end=30.0, gamma=40.0, nu=0.0, geometry="??")
    res = run_case(tmp_path, Setup(), [dict(ub=[ub])], [s])
    assert res["scans"][0]["error"] == ("Scan s0.nxs: entry0/instrument/SingleCrystalSettings/mode gives the "
                                        "geometry mode 7, not 0 (NB), 1 (4C) or 2 (MT): skipped")
