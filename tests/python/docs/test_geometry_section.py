"""The geometry section of docs/file-formats.md against the suite. Its worked
example is recomputed in numpy (lab_geometry, written from the section
alone) and through py_vtlo_sxtal_geom and the programs; and Bragg peaks
placed by that geometry in scans written by the page's own writer are found
where they were placed: by Ombrix (the positions of its .hkl), Soltren and
py_vtlo_vtk (their scattering vectors) and Tarvo (its calculated centre and
F6), within a tenth of a pixel or frame."""
import itertools
import math
import pathlib
import re
import subprocess
import sys

import numpy as np
import pytest

import lab_geometry as lg
from conftest import build_dir, module_env
from test_file_formats import DOC, example_block, run, writer

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "ombrix"))
from synth.tarvo import flag_lines  # noqa: E402

DOC_TEXT = DOC.read_text()

# ---------------------------------------------------------------------------
# The worked example.


def example():
    """The example's lines as {key: numbers}; a line that begins with blanks
    goes on with the numbers of the line before."""
    values, key = {}, None
    for line in example_block("geometry").splitlines():
        words = line.split()
        if not words:
            continue
        if not line[0].isspace():
            k = 0
            while k < len(words) and not re.fullmatch(r"-?\d+(\.\d+)?", words[k]):
                k += 1
            key = " ".join(words[:k])
            values[key] = []
            words = words[k:]
        for w in words:
            if not re.fullmatch(r"-?\d+(\.\d+)?", w):
                break
            values[key].append(float(w))
    return {k: np.array(v) for k, v in values.items()}


@pytest.fixture(scope="module")
def ex():
    e = example()
    nx, nz, cg, ag, dist = e["detector"]
    e["det"] = lg.Detector(int(nx), int(nz), cg, ag, dist, kind=2)
    e["UB"] = e["ub"].reshape(3, 3)
    return e


def test_the_example_recomputed_in_numpy(ex):
    """Every number of the example from the section's geometry."""
    wave, UB, h = float(ex["wave"][0]), ex["UB"], ex["hkl"]
    z1 = UB @ h
    np.testing.assert_allclose(ex["z1"], z1, atol=5e-5)
    gamma, omega, nu = lg.reflection_angles(wave, z1)
    assert abs(ex["omega"][0] - omega) < 5e-5
    np.testing.assert_allclose(ex["z"], lg.lab_vector(z1, omega), atol=5e-5)
    np.testing.assert_allclose(ex["z"], lg.scattering_vector(wave, gamma, nu), atol=5e-5)
    np.testing.assert_allclose(ex["gamma nu"], [gamma, nu], atol=5e-5)
    assert ex["det"].centre == (128.5, 64.5)
    gd, nd = ex["gamma_d nu_d"]
    px, pz = ex["det"].pixel(gamma, nu, gd, nd)
    np.testing.assert_allclose(ex["px pz"], [px, pz], atol=5e-5)
    np.testing.assert_allclose(ex["det"].angles(px, pz, gd, nd), [gamma, nu], atol=1e-9)
    om1, step = ex["omega_1 step"]
    f = lg.frame_of(omega, om1, step)
    assert abs(ex["frame"][0] - f) < 5e-5
    np.testing.assert_allclose(ex["hkl zxf"], [lg.hkl_position(pz), lg.hkl_position(px), lg.hkl_frame(f)],
                               atol=5e-4)


SXTAL_SNIPPET = """
import json, sys
import numpy as np, py_vtlo_sxtal_geom as sg
a = json.loads(sys.argv[1])
code, msg, gamma, nu = sg.ganu_from_xz(a["px"], a["pz"], a["gd"], a["nd"], 2, np.array(a["npix"], np.int32),
                                       np.array(a["pisi"], np.float32), a["dist"], np.zeros(3, np.float32), 3)
assert code == 0, msg
code, msg, q = sg.z1frnb(a["wave"], gamma, a["omega"], nu)
assert code == 0, msg
print(json.dumps([gamma, nu, [float(v) for v in q]]))
"""


def test_the_example_back_through_the_module(ex):
    """The example's pixel to its angles (ganu_from_xz) and its scattering
    vector (z1frnb), and that to the indices."""
    import json
    nx, nz, cg, ag, dist = ex["detector"]
    gd, nd = ex["gamma_d nu_d"]
    px, pz = ex["px pz"]
    args = dict(px=px, pz=pz, gd=gd, nd=nd, npix=[int(nx), int(nz)], pisi=[cg, ag], dist=dist,
                wave=float(ex["wave"][0]), omega=float(ex["omega"][0]))
    res = subprocess.run(["/usr/bin/python3", "-c", SXTAL_SNIPPET, json.dumps(args)], capture_output=True, text=True,
                         env=module_env(), timeout=120)
    assert res.returncode == 0, res.stdout + res.stderr
    gamma, nu, q = json.loads(res.stdout)
    np.testing.assert_allclose([gamma, nu], ex["gamma nu"], atol=2e-4)
    np.testing.assert_allclose(q, ex["z1"], atol=2e-5)
    np.testing.assert_allclose(np.linalg.solve(ex["UB"], q), ex["hkl"], atol=2e-4)


GANU_SNIPPET = """
import json, sys
import numpy as np, py_vtlo_sxtal_geom as sg
a = json.loads(sys.argv[1])
out = []
for px, pz in a["points"]:
    code, msg, gamma, nu = sg.ganu_from_xz(px, pz, a["gd"], a["nd"], 2, np.array(a["npix"], np.int32),
                                           np.array(a["pisi"], np.float32), a["dist"], np.zeros(3, np.float32), 3)
    assert code == 0, msg
    out.append([gamma, nu])
print(json.dumps(out))
"""


def tilted_detector_ray(det, px, pz, gamma_d, nu_d):
    """(gamma, nu) of the ray a flat detector at (gamma_d, nu_d), tilted to
    stand perpendicular to its central ray, takes at the point (px, pz):
    its position at gamma 0 and nu 0 turned by nu_d about the x axis (up)
    and then by gamma_d about the vertical axis."""
    x, y, z = det.position(px, pz)
    n = np.radians(nu_d)
    raised = np.array([x, y * np.cos(n) - z * np.sin(n), y * np.sin(n) + z * np.cos(n)])
    g, nu = lg.ray_angles(raised)
    return g + gamma_d, nu


def test_a_detector_nu_raises_every_ray_without_tilting_the_detector(ex):
    """The section's detector at a nu (its elevation added to every point's
    ray) is the library's pixel-to-angle conversion (ganu_from_xz) and
    lab_geometry's; against a detector tilted to stand perpendicular to its
    central ray, the model takes the ray of a pixel at the distances the
    page gives, and at none along the column through the centre."""
    import json
    text = " ".join(DOC_TEXT.split())
    m = re.search(r"at a point (\d+\.\d) pixels from it at the middle of the worked example's right edge \(px "
                  r"(\d+), pz (\d+\.\d)\) at νD (\d+), and (\d+\.\d) pixels at its top right corner \((\d+), "
                  r"(\d+)\)", text)
    assert m, "the section's sentence on a detector nu"
    edge, ex_px, ex_pz, nu_d, corner, c_px, c_pz = (float(v) for v in m.groups())
    det = ex["det"]
    gamma_d = float(ex["gamma_d nu_d"][0])
    assert (ex_px, c_px, c_pz) == (det.nx, det.nx, det.nz) and ex_pz == det.centre[1]
    column = [(det.centre[0], pz) for pz in (1.0, 40.0, det.nz)]
    points = [(ex_px, ex_pz), (c_px, c_pz)] + column
    nx, nz, cg, ag, dist = ex["detector"]
    args = dict(points=points, gd=gamma_d, nd=nu_d, npix=[int(nx), int(nz)], pisi=[cg, ag], dist=dist)
    res = subprocess.run(["/usr/bin/python3", "-c", GANU_SNIPPET, json.dumps(args)], capture_output=True, text=True,
                         env=module_env(), timeout=120)
    assert res.returncode == 0, res.stdout + res.stderr
    for (px, pz), angles in zip(points, json.loads(res.stdout)):
        np.testing.assert_allclose(angles, det.angles(px, pz, gamma_d, nu_d), atol=2e-4)
    apart = []
    for px, pz in points:
        model = det.pixel(*tilted_detector_ray(det, px, pz, gamma_d, nu_d), gamma_d, nu_d)
        apart.append(math.hypot(model[0] - px, model[1] - pz))
    assert [round(d, 1) for d in apart[:2]] == [edge, corner], apart
    assert max(apart[2:]) < 1e-6, apart


def test_the_data_ordering_table_is_the_geometry_of_the_tests():
    """Each row of the section's data-ordering table, as an ordering that
    holds the row's words, moves the stored pixel (x, z) where lab_geometry
    puts it (whose turns every scan of these tests takes)."""
    from test_file_formats import table
    nx, nz = 5, 3
    rows = table("data ordering")
    assert len(rows) == 4
    for row in rows:
        holds = row["`DATA_ORDERING` holds"]
        words = [w for w in ("left", "top") if f'"{w}"' in holds and f'no "{w}"' not in holds]
        ordering = "-".join(words) or "unknown"
        detector = np.arange(nx * nz).reshape(1, nx, nz)
        stored = lg.stored_counts(detector, ordering)
        cell = row["the stored pixel (x, z) is the detector's (px, pz)"].replace("−", "-")
        for x in range(1, nx + 1):
            for z in range(1, nz + 1):
                px, pz = eval(cell, {"x": x, "z": z, "nx": nx, "nz": nz})  # noqa: S307 (the table's own formula)
                assert stored[0, x - 1, z - 1] == detector[0, px - 1, pz - 1], (row, x, z)


# ---------------------------------------------------------------------------
# Scans written from the section.

WAVE = 1.1
MOTORS = ["gamma -180 180 0 1", "nu -90 90 0 1", "omega -360 360 0 1", "chi -360 360 0 1", "phi -360 360 0 1"]


def instrument_text(det, *, ordering, frame="z-up", wave=WAVE, name="GEO"):
    """The instrument file of the page's keywords; DET_OFF as Ombrix and
    Soltren take it, x and z in pixels."""
    ox, oy, oz = det.offsets
    return "\n".join([
        f"NAME {name}", f"DET_TYPE area ipsd {det.kind}", f"DATA_ORDERING {ordering}", f"BLFR {frame}",
        f"DIST_DET {det.dist}", f"WAVE {wave}", f"DIM_XZP {det.nx * det.cg} {det.nz * det.ag} {det.nx} {det.nz}",
        f"GAPS_CA_AN {det.cg} {det.ag}", f"DET_OFF {ox / det.cg!r} {oy!r} {oz / det.ag!r}",
        f"NUM_ANG {len(MOTORS)}", "ANG_LIMITS", *MOTORS]) + "\n"


def random_rotation(rng):
    q = rng.normal(size=4)
    a, b, c, d = q / np.linalg.norm(q)
    return np.array([[a * a + b * b - c * c - d * d, 2 * (b * c - a * d), 2 * (b * d + a * c)],
                     [2 * (b * c + a * d), a * a - b * b + c * c - d * d, 2 * (c * d - a * b)],
                     [2 * (b * d - a * c), 2 * (c * d + a * b), a * a - b * b - c * c + d * d]])


def orthorhombic_b(a, b, c):
    return np.diag([1.0 / a, 1.0 / b, 1.0 / c])


class Scan:
    """An omega scan of one detector position with peaks placed at the
    section's positions of the reflections of a crystal."""

    def __init__(self, det, *, ub, gamma_d, nu_d, step, nframes, chi=0.0, phi=0.0, mode=0,
                 ordering="bottom-left col-major", frame="z-up", srang=0.45):
        self.det, self.ub, self.gamma_d, self.nu_d = det, ub, gamma_d, nu_d
        self.step, self.nframes = step, nframes
        self.chi, self.phi, self.mode, self.ordering, self.frame = chi, phi, mode, ordering, frame
        # The reflections that meet the detector, at any omega.
        seen = {}
        r = range(-11, 12)
        for h in ((a, b, c) for a in r for b in r for c in r):
            z1 = ub @ np.array(h, float)
            s = np.linalg.norm(z1) / 2
            if not 0 < s <= srang:
                continue
            ang = lg.reflection_angles(WAVE, z1, chi if mode == 1 else 0.0, phi if mode == 1 else 0.0)
            if ang is None:
                continue
            gamma, omega, nu = ang
            px, pz = det.pixel(gamma, nu, gamma_d, nu_d)
            if 1 <= px <= det.nx and 1 <= pz <= det.nz:
                seen[h] = dict(gamma=gamma, omega=omega, nu=nu, px=float(px), pz=float(pz))
        # The scan: the omega range that holds most of them.
        width = (nframes - 1) * step
        omegas = sorted(v["omega"] for v in seen.values())
        best = max(omegas, key=lambda o: sum(o <= w <= o + width for w in omegas))
        self.omega_1 = round(best - 3 * step, 1)
        self.reflections = {}
        for h, v in seen.items():
            v["frame"] = float(lg.frame_of(v["omega"], self.omega_1, step))
            if -5 <= v["frame"] <= nframes + 6:
                self.reflections[h] = v

    def place(self, count=6):
        """Peaks at up to `count` reflections well inside the scan and apart
        from each other; the detector's counts [frame][px - 1][pz - 1]."""
        placed = []
        for h, r in sorted(self.reflections.items()):
            if not (8 <= r["px"] <= self.det.nx - 7 and 8 <= r["pz"] <= self.det.nz - 7
                    and 8 <= r["frame"] <= self.nframes - 7):
                continue
            if all(abs(r["px"] - q["px"]) > 14 or abs(r["pz"] - q["pz"]) > 14 or abs(r["frame"] - q["frame"]) > 10
                   for q in (self.reflections[p] for p in placed)):
                placed.append(h)
            if len(placed) == count:
                break
        assert len(placed) >= 3, f"{len(placed)} peaks placed"
        counts = np.zeros((self.nframes, self.det.nx, self.det.nz))
        for h in placed:
            r = self.reflections[h]
            counts += lg.gaussian_peak(self.nframes, self.det.nx, self.det.nz, r["frame"], r["px"], r["pz"],
                                       height=2000.0)
        self.placed = placed
        self.counts = np.rint(counts).astype(np.int32)
        return self

    def write(self, folder, name="s1.nxs"):
        omega = lg.omega_of(np.arange(1, self.nframes + 1), self.omega_1, self.step)
        writer("entry0")(folder / name, lg.stored_counts(self.counts, self.ordering, self.frame), omega,
                         monitor=1000.0, time=1.0, gamma=self.gamma_d, nu=self.nu_d, chi=self.chi, phi=self.phi,
                         instrument="GEO", wavelength=WAVE, mode=self.mode)
        (folder / "i.instr").write_text(instrument_text(self.det, ordering=self.ordering, frame=self.frame))
        return name

    def vtk_description(self):
        ox, oy, oz = self.det.offsets
        sides = ("left" in self.ordering.lower()) or ("right" in self.ordering.lower())
        origin = self.ordering.split()[0] if sides else "bottom-right"  # as written, in its own letter case
        return {"ipsd": self.det.kind, "nx": self.det.nx, "nz": self.det.nz, "dx": self.det.cg, "dz": self.det.ag,
                "dist": self.det.dist, "x_off": ox, "y_off": oy, "z_off": oz, "pixel_origin": origin,
                "bl_frame": self.frame}

    def q_of(self, px, pz, frame):
        """The crystal scattering vector the section gives a point of a frame."""
        gamma, nu = self.det.angles(px, pz, self.gamma_d, self.nu_d)
        omega = lg.omega_of(frame, self.omega_1, self.step)
        chi, phi = (self.chi, self.phi) if self.mode == 1 else (0.0, 0.0)
        return lg.crystal_vector(lg.scattering_vector(WAVE, gamma, nu), omega, chi, phi)

    def q_tolerance(self):
        """A tenth of a pixel, as a scattering vector: 0.1 pixel / D radians."""
        return 0.1 * min(self.det.cg, self.det.ag) / self.det.dist / WAVE


def rotated_ub(seed, cell=(9.3, 10.7, 12.1)):
    rng = np.random.default_rng(seed)
    return random_rotation(rng) @ orthorhombic_b(*cell)


# The cases: the two detector kinds, every corner of the data ordering, a
# z-down frame, normal beam and four-circle, a detector nu and offsets; the
# ordering and frame texts in small letters, in capitals and in mixed case.
CASES = {
    "flat, bottom-left, normal beam": dict(det=lg.Detector(128, 64, 2.0, 2.0, 400.0), ub=1, gamma_d=40.0,
                                           nu_d=0.0, step=0.2, nframes=60),
    "cylinder, top-right, four-circle, nu": dict(det=lg.Detector(128, 64, 2.0, 2.0, 400.0, kind=3), ub=2,
                                                 gamma_d=35.0, nu_d=4.0, step=0.25, nframes=56,
                                                 chi=30.0, phi=15.0, mode=1, ordering="top-right row-major"),
    "flat, unknown ordering, offsets": dict(det=lg.Detector(128, 64, 2.0, 2.0, 400.0, offsets=(3.0, 4.0, -4.0)),
                                            ub=3, gamma_d=50.0, nu_d=-3.0, step=0.2, nframes=60,
                                            ordering="unknown"),
    "flat, top-left, z-down": dict(det=lg.Detector(100, 80, 2.0, 2.5, 450.0), ub=4, gamma_d=45.0, nu_d=0.0, step=0.2,
                                   nframes=60, ordering="top-left", frame="z-down"),
    # the texts in capitals and in mixed case read as in small letters
    "cylinder, TOP-LEFT ROW-MAJOR, Z-DOWN, four-circle": dict(
        det=lg.Detector(128, 64, 2.0, 2.0, 400.0, kind=3), ub=5, gamma_d=38.0, nu_d=0.0, step=0.25, nframes=56,
        chi=20.0, phi=-10.0, mode=1, ordering="TOP-LEFT ROW-MAJOR", frame="Z-DOWN"),
    "flat, Bottom-Right Col-Major, Z-Down, offsets, nu": dict(
        det=lg.Detector(100, 80, 2.0, 2.5, 450.0, offsets=(-2.0, 3.0, 5.0)), ub=6, gamma_d=42.0, nu_d=2.5, step=0.2,
        nframes=60, ordering="Bottom-Right Col-Major", frame="Z-Down"),
    "flat, Top-Right, z-up": dict(det=lg.Detector(128, 64, 2.0, 2.0, 400.0), ub=7, gamma_d=40.0, nu_d=0.0, step=0.2,
                                  nframes=60, ordering="Top-Right", frame="Z-Up"),
}


@pytest.fixture(params=sorted(CASES))
def placed(request, tmp_path):
    kw = dict(CASES[request.param])
    kw["ub"] = rotated_ub(kw["ub"])
    scan = Scan(**kw).place()
    scan.name = scan.write(tmp_path)
    scan.folder = tmp_path
    return scan


def program(name, *args, cwd):
    rc, out = run([str(build_dir() / "bin" / name), *args], cwd)
    assert rc == 0, out
    return out


def placed_job(s, folder):
    """Ombrix's job j.vtl on the placed scan, with its UB in c.cry."""
    (folder / "c.cry").write_text("phase 1\n  ubmat\n" + "".join(
        "    " + " ".join(f"{v:.9f}" for v in row) + "\n" for row in s.ub) + "  generator SPGR P 1\nend_phase\n")
    (folder / "j.vtl").write_text(f"instrument_file i.instr\ncrystal_file c.cry\nintegrate\nsrang 0 0.45\n"
                                  f"scans 1\n{s.name}\n")


def test_ombrix_predicts_the_placed_peaks(placed):
    """Every .hkl line of a run on the scan, in the section's .hkl
    convention (z and x the pixel coordinate less 1.5, the frame less 1):
    each reflection where the section puts it, and every placed peak among
    them, strong."""
    s, folder = placed, placed.folder
    placed_job(s, folder)
    out = program("Ombrix", "j", cwd=folder)
    lines = (folder / "j.hkl").read_text().splitlines()
    assert lines, out
    seen = {}
    for line in lines:
        h = tuple(int(round(float(line[i:i + 8]))) for i in (0, 8, 16))
        z, x, f = (float(line[i:i + 10]) for i in (48, 59, 70))
        r = s.reflections.get(h)
        assert r is not None, f"{h} predicted at {z, x, f}, where the section has no such reflection"
        want = (lg.hkl_position(r["pz"]), lg.hkl_position(r["px"]), lg.hkl_frame(r["frame"]))
        np.testing.assert_allclose((z, x, f), want, atol=0.1, err_msg=str(h))
        seen[h] = line.rstrip()[-1]
    for h in s.placed:
        assert seen.get(h) == "S", (h, s.reflections[h], seen.get(h))


def test_ombrix_qev_of_the_placed_peaks(placed):
    """Ombrix's .qev of each placed peak, as the positions table counts it,
    with every ordering, kind, nu and offsets of the cases: for k5 the
    centroid z and x from 1 (pixel k centred at k), for k21 the observed x
    and z in mm from the detector centre."""
    s, folder = placed, placed.folder
    placed_job(s, folder)
    text = (folder / "i.instr").read_text()
    det = s.det
    for name in ("K5", "K21"):
        (folder / "i.instr").write_text(text.replace("NAME GEO", f"NAME {name}"))
        (folder / "j.qev").unlink(missing_ok=True)
        program("Ombrix", "j", cwd=folder)
        qev = {tuple(int(round(float(l[i:i + 8]))) for i in (0, 8, 16)): (float(l[24:32]), float(l[32:40]))
               for l in (folder / "j.qev").read_text().splitlines()}
        for h in s.placed:
            r = s.reflections[h]
            if name == "K5":
                want, tol = (r["pz"], r["px"]), 0.1
            else:
                want, tol = ((r["px"] - (det.nx + 1) / 2) * det.cg, (r["pz"] - (det.nz + 1) / 2) * det.ag), 0.1 * det.cg
            np.testing.assert_allclose(qev[h], want, atol=tol, err_msg=f"{name} {h}")


def soltren_peaks(folder):
    """(q, centroid z and x from 0, frame from 0, rounded) of each peak:
    the peak list's vectors beside the marker file's centroids."""
    xyz = (folder / "p.xyz").read_text().splitlines()[1:]
    mrk = (folder / "s1.mrk").read_text().splitlines()[1:]
    assert len(xyz) == len(mrk)
    out = []
    for a, b in zip(xyz, mrk):
        q = np.array([float(a[i:i + 10]) for i in (0, 10, 20)])
        w = b.split()
        out.append((q, float(w[3]), float(w[4]), int(w[5])))
    return out


def test_soltren_finds_the_placed_peaks(placed):
    """Each placed peak is found at its centroid (the pixel coordinate less
    1) with the scattering vector the section gives that point at the frame
    nearest it (Soltren takes the angles of that frame)."""
    s, folder = placed, placed.folder
    (folder / "p.vtl").write_text(f"instrument_file i.instr\nauto\nthreshold 20\nmin_size 5\nscans 1\n{s.name}\n")
    program("Soltren", "p.vtl", cwd=folder)
    peaks = soltren_peaks(folder)
    assert len(peaks) == len(s.placed)
    for h in s.placed:
        r = s.reflections[h]
        q, z0, x0, f0 = min(peaks, key=lambda p: abs(p[1] + 1 - r["pz"]) + abs(p[2] + 1 - r["px"]))
        np.testing.assert_allclose((z0 + 1, x0 + 1), (r["pz"], r["px"]), atol=0.1, err_msg=str(h))
        assert f0 + 1 == math.floor(r["frame"] + 0.5), (h, f0, r["frame"])
        want = s.q_of(r["px"], r["pz"], f0 + 1)
        assert np.linalg.norm(q - want) < s.q_tolerance(), (h, q, want)
        if abs(r["frame"] - round(r["frame"])) < 1e-9:
            assert np.linalg.norm(q - s.ub @ np.array(h, float)) < s.q_tolerance(), (h, q)


VTK_SNIPPET = """
import json, sys
import h5py, numpy as np, py_vtlo_vtk as v
desc, path = json.loads(sys.argv[1]), sys.argv[2]
v.scan_instrm(desc)
code, msg, n, th, mx = v.scan_load(path)
assert code == 0, msg
with h5py.File(path, "r") as f:
    n = int((f["entry0/data_scan/detector_data/data"][()] >= 1).sum())
p, c, w = np.empty((n, 3), np.float32), np.empty((n, 2), np.int64), np.empty(n, np.float32)
code, msg = v.scan_to_reciprocal("geo", 1, p, c, w)
assert code == 0, msg
np.save(sys.argv[3], np.column_stack([p, w]))
"""


def test_py_vtlo_vtk_puts_every_voxel_where_the_section_does(placed):
    """Every voxel of the placed peaks, in the module's order (frame, column,
    row of the turned counts), with its count and the scattering vector the
    section gives its pixel and frame; and each peak's count-weighted vector
    is UB h."""
    import json
    s, folder = placed, placed.folder
    res = subprocess.run(["/usr/bin/python3", "-c", VTK_SNIPPET, json.dumps(s.vtk_description()),
                          str(folder / s.name), str(folder / "q.npy")], cwd=folder, capture_output=True, text=True,
                         env=module_env(), timeout=300)
    assert res.returncode == 0, res.stdout + res.stderr
    got = np.load(folder / "q.npy")
    f, x, z = np.nonzero(s.counts >= 1)
    assert len(got) == len(f)
    np.testing.assert_array_equal(got[:, 3], s.counts[f, x, z])
    want = s.q_of(x + 1, z + 1, f + 1)
    assert np.abs(got[:, :3] - want).max() < s.q_tolerance()
    for h in s.placed:
        r = s.reflections[h]
        near = (abs(x + 1 - r["px"]) < 6) & (abs(z + 1 - r["pz"]) < 6) & (abs(f + 1 - r["frame"]) < 6)
        mean = (got[near, :3] * got[near, 3:]).sum(axis=0) / got[near, 3].sum()
        assert np.linalg.norm(mean - s.ub @ np.array(h, float)) < s.q_tolerance(), (h, mean)


# ---------------------------------------------------------------------------
# Tarvo: one numor per reflection, its peak placed from the section.

TARVO_DET = lg.Detector(32, 32, 2.0, 2.0, 488.0)  # Tarvo's NPI and DET defaults
TARVO_FRAMES, TARVO_STEP = 41, 0.1
TARVO_UB = rotated_ub(7, cell=(5.3, 6.1, 7.4))


def tarvo_numor(path, h, *, ub_file, ub_true, shift=(0.0, 0.0), frames=TARVO_FRAMES, at=None,
                widths=(1.5, 1.5, 1.5), height=3000.0):
    """A normal-beam numor of the reflection h, its detector at the angles
    the file's UB gives h and its frame frames div 2 + 1 there; a Gaussian
    peak (widths along frames, px and pz) where ub_true puts h, moved by
    shift (pixels along px, pz), or at Tarvo's point at (row, column,
    frame). Returns the placed (px, pz, frame) and the detector's nu."""
    z1 = ub_file @ np.array(h, float)
    gamma, omega, nu = lg.reflection_angles(WAVE, z1)
    g_t, o_t, n_t = lg.reflection_angles(WAVE, ub_true @ np.array(h, float))
    px, pz = TARVO_DET.pixel(g_t, n_t, gamma, nu)
    middle = frames // 2 + 1
    omega_1 = omega - (middle - 1) * TARVO_STEP
    frame = float(lg.frame_of(o_t, omega_1, TARVO_STEP))
    px, pz = px + shift[0], pz + shift[1]
    if at is not None:
        (px, pz), frame = tarvo_pixel(at[0], at[1]), at[2]
    counts = lg.gaussian_peak(frames, TARVO_DET.nx, TARVO_DET.nz, frame, px, pz, widths=widths,
                              height=height) + 2.0
    writer("entry0")(path, lg.stored_counts(np.rint(counts).astype(np.int32)),
                     lg.omega_of(np.arange(1, frames + 1), omega_1, TARVO_STEP), monitor=1000.0, time=1.0,
                     gamma=gamma, nu=nu, instrument="GEO", wavelength=WAVE, mode=0, hkl=h, ub=ub_file)
    return (px, pz, frame), nu


# The HOR and VER (mm) of a numor whose setting angles point at the
# detector's middle, as the page gives them for Tarvo's 2 mm pixels.
TARVO_MIDDLE = lg.tarvo_middle_offsets(TARVO_DET.ag, TARVO_DET.cg)


def tarvo_run(folder, numors, ub=None, frames=TARVO_FRAMES, offsets=(0.0, 0.0), window=(3, 30, 3, 30), every=True):
    """Runs Tarvo over the numors 1001... with HOR and VER the offsets and
    the window's rows and columns (IJK, all frames); returns per numor its
    .fly centres (C1, C2, CF, O1, O2, OF) and whether F6 is set, of every
    numor (or, not every, of those modelled strong)."""
    lines = ["TARVO", "INS k12", "NXS", "DAT data", "NPI 32 32 2.0 2.0", "DET 488.0",
             "IJK " + " ".join(str(v) for v in window) + f" 1 {frames}", "ADD 1", "REF -1", "INX",
             f"HOR {offsets[0]}", f"VER {offsets[1]}"]
    if ub is not None:
        lines += ["UB_"] + [" ".join(f"{v:.9f}" for v in row) for row in ub]
    lines += ["NUM", f"1001 {1000 + numors}"]
    (folder / "r.usr").write_text("\n".join(lines) + "\n")
    out = program("Tarvo", "r", cwd=folder)
    fly = (folder / "r.fly").read_text().splitlines()[0::2]
    centres = {int(float(l[:7])): [float(l[7 + 6 * k:13 + 6 * k]) for k in range(6)] for l in fly}
    flags = {n: marks[5] == "*" for n, marks in flag_lines((folder / "r.flg").read_text()).items()}  # F6
    assert sorted(centres) == sorted(flags), out
    assert sorted(centres) == list(range(1001, 1001 + numors)) or not every, out
    return centres, flags


def tarvo_col_omegas(folder):
    """numor -> the omega of its .col line (columns 47-54)."""
    return {int(l[:6]): float(l[46:54]) for l in (folder / "r.col").read_text().splitlines()}


def tarvo_coordinates(px, pz, frame):
    """Tarvo's (row, column, frame) of a detector point: rows are the stored
    z upwards, columns the stored x towards lower gamma (INX for a scan
    stored bottom-left)."""
    return pz, TARVO_DET.nx + 1 - px, frame


def tarvo_pixel(row, column):
    """The detector's (px, pz) of Tarvo's (row, column), the inverse of
    tarvo_coordinates."""
    return TARVO_DET.nx + 1 - column, row


def test_the_tarvo_paragraph_gives_the_centre_of_the_code():
    """The page's numbers of Tarvo's calculated centre are those of the
    geometry the runs below hold the program to: HOR and VER 0 put it at
    15.5 of 32 pixels, whose middle is 16.5; the HOR and VER of the middle
    (-2 and 2 for pixels of 2 mm); the distance, a pixel along both axes,
    that raises F6 at the default DIF."""
    text = " ".join(DOC_TEXT.split())
    m = re.search(r"at row and column (\d+\.\d) of `NPI`'s (\d+) by (\d+) pixels, whose middle is (\d+\.\d)", text)
    assert m, "the paragraph's centre of HOR and VER 0"
    at, rows, cols, middle = float(m[1]), int(m[2]), int(m[3]), float(m[4])
    assert lg.tarvo_centre(rows, cols, 2.0, 2.0) == (at, at) and (rows + 1) / 2 == (cols + 1) / 2 == middle
    m = re.search(r"wants `HOR` −P1 and `VER` P2 \((−?\d+) and (−?\d+) for pixels of 2 mm\)", text)
    assert m, "the paragraph's HOR and VER of the middle"
    hor, ver = (float(v.replace("−", "-")) for v in m.groups())
    assert (hor, ver) == lg.tarvo_middle_offsets(2.0, 2.0) == TARVO_MIDDLE
    assert lg.tarvo_centre(rows, cols, 2.0, 2.0, hor, ver) == (middle, middle)
    m = re.search(r"\((\d+\.\d+) degree for pixels of 2 mm at (\d+) mm and nu 0\), and raises F6 at the default "
                  r"`DIF` of (\d+\.\d)", text)
    assert m, "the paragraph's distance of a pixel along both axes"
    apart = math.degrees(math.hypot(2.0 / float(m[2]), 2.0 / float(m[2])))
    assert round(apart, 2) == float(m[1]) and apart > float(m[3])


def tarvo_shift(point):
    """The shift (px, pz) from the detector's middle of Tarvo's point (row,
    column)."""
    px, pz = tarvo_pixel(point[0], point[1])
    return px - TARVO_DET.centre[0], pz - TARVO_DET.centre[1]


@pytest.mark.parametrize("frames", [TARVO_FRAMES, 40], ids=["odd frames", "even frames"])
@pytest.mark.parametrize("offsets", [(0.0, 0.0), TARVO_MIDDLE], ids=["HOR VER 0", "HOR VER of the middle"])
def test_tarvo_predicts_its_reflection_at_its_calculated_centre(tmp_path, frames, offsets):
    """Numors whose setting angles point at the detector's middle on their
    frame frames div 2 + 1: Tarvo's calculated centre is where the page puts
    it, a row below and a column before the middle with HOR and VER 0, the
    middle with the HOR and VER the page gives for it. A peak placed there
    is observed there and F6 is not set; one a pixel off (along the rows,
    along both axes, or the other way along both) raises F6, being more
    than DIF 0.2 degree from the prediction (2 mm at 488 mm is 0.235 degree
    a pixel). The .col omega, the setting's, is the reflection's (of an even
    count too, where the mean of the first and last frames lies half a step
    before it)."""
    (tmp_path / "data").mkdir()
    centre = lg.tarvo_centre(TARVO_DET.nz, TARVO_DET.nx, TARVO_DET.ag, TARVO_DET.cg, *offsets)
    middle = ((TARVO_DET.nz + 1) / 2, (TARVO_DET.nx + 1) / 2)
    assert centre == (middle if offsets == TARVO_MIDDLE else (middle[0] - 1, middle[1] - 1))
    # (rows, columns) of the peak from the calculated centre, and F6
    cases = [((0.0, 0.0), False), ((-1.0, 0.0), True), ((-1.0, -1.0), True), ((1.0, 1.0), True)]
    hkls = [(1, 2, 1), (2, 1, -1), (1, 1, 2), (0, 2, 2)]
    placed = []
    for k, (d, _) in enumerate(cases):
        shift = tarvo_shift((centre[0] + d[0], centre[1] + d[1]))
        p, nu = tarvo_numor(tmp_path / "data" / f"{1001 + k:06d}.nxs", hkls[k], ub_file=TARVO_UB, ub_true=TARVO_UB,
                            shift=shift, frames=frames)
        placed.append(tarvo_coordinates(*p))
    centres, flags = tarvo_run(tmp_path, len(cases), frames=frames, offsets=offsets)
    omegas = tarvo_col_omegas(tmp_path)
    for k, (d, f6) in enumerate(cases):
        c = centres[1001 + k]
        np.testing.assert_allclose(c[:3], (*centre, frames // 2 + 1), atol=0.1, err_msg=str(d))
        np.testing.assert_allclose(c[3:], placed[k], atol=0.1, err_msg=str(d))
        assert flags[1001 + k] == f6, (d, c)
        omega = lg.reflection_angles(WAVE, TARVO_UB @ np.array(hkls[k], float))[1]
        assert abs(omegas[1001 + k] - omega) < 0.1 * TARVO_STEP, (d, omegas[1001 + k], omega)


def test_tarvo_moves_its_prediction_by_the_processing_ub(tmp_path):
    """Numors measured with a UB a fraction of a degree off, their setting
    angles pointing at the detector's middle: with the true UB as UB_ and
    the page's HOR and VER of the middle, each peak (placed where the true
    UB puts it) is predicted where it lies, within a tenth of a pixel and of
    a frame, without F6."""
    (tmp_path / "data").mkdir()
    axis = np.array([0.3, -0.5, 0.8]) / np.linalg.norm([0.3, -0.5, 0.8])
    t = math.radians(0.25)
    K = np.array([[0, -axis[2], axis[1]], [axis[2], 0, -axis[0]], [-axis[1], axis[0], 0]])
    turn = np.eye(3) + math.sin(t) * K + (1 - math.cos(t)) * K @ K
    ub_file = turn @ TARVO_UB
    hkls = [(1, 2, 1), (2, 1, -1), (1, 1, 2), (0, 2, 2)]
    placed = []
    for k, h in enumerate(hkls):
        p, _ = tarvo_numor(tmp_path / "data" / f"{1001 + k:06d}.nxs", h, ub_file=ub_file, ub_true=TARVO_UB)
        placed.append(tarvo_coordinates(*p))
    centres, flags = tarvo_run(tmp_path, len(hkls), ub=TARVO_UB, offsets=TARVO_MIDDLE)
    middle = np.array([(TARVO_DET.nz + 1) / 2, (TARVO_DET.nx + 1) / 2, TARVO_FRAMES // 2 + 1])
    for k, h in enumerate(hkls):
        c = centres[1001 + k]
        assert np.abs(np.array(placed[k]) - middle).max() > 0.5, (h, placed[k])  # the prediction moved
        np.testing.assert_allclose(c[:3], placed[k], atol=0.1, err_msg=str(h))
        assert not flags[1001 + k], (h, c)


def middle_half(first, last):
    """The quarter bounds of a window's axis: the voxels from the one to
    the other are its middle half, the others its outer quarters."""
    return (3 * first + last) // 4, (first + 3 * last) // 4


def test_tarvo_reads_a_voxel_centred_peak_exactly_in_the_window_middle_half(tmp_path):
    """The centre of gravity of a peak centred on a voxel, on a flat
    background: exact while every count of the peak lies in the middle half
    of the window (the voxel (12, 23, 11) too, in a window whose middle half
    holds it); a peak whose counts reach into the outer quarters lends them
    to the background the two-theta flattening takes off, unevenly, and
    reads within the page's 0.3 pixel along the rows and columns, exactly
    along the frames (a sample of peaks of widths 0.8 to 2.5 voxels)."""
    frames = 21
    window = (2, 22, 12, 32)
    halves = [middle_half(*window[:2]), middle_half(*window[2:]), middle_half(1, frames)]
    inside = [((12, 23, 11), (1.0, 1.0, 1.0), 300.0), ((11, 21, 10), (0.9, 0.8, 1.1), 1000.0),
              ((13, 22, 12), (1.2, 1.0, 0.8), 500.0), ((12, 20, 9), (0.8, 0.9, 1.0), 3000.0)]
    hkls = [(1, 2, 1), (2, 1, -1), (1, 1, 2), (0, 2, 2)]
    (tmp_path / "data").mkdir()
    for k, ((point, widths, height), h) in enumerate(zip(inside, hkls)):
        tarvo_numor(tmp_path / "data" / f"{1001 + k:06d}.nxs", h, ub_file=TARVO_UB, ub_true=TARVO_UB, at=point,
                    widths=widths, height=height, frames=frames)
        # the premise: every count of the peak in the middle half
        peak = np.rint(lg.gaussian_peak(frames, 32, 32, point[2], *tarvo_pixel(point[0], point[1]), widths=widths,
                                        height=height)) > 0
        f, x, z = np.nonzero(peak)
        for axis, (lo, hi) in zip((z + 1, 32 - x, f + 1), halves):
            assert lo <= axis.min() and axis.max() <= hi, (point, lo, hi)
    centres, _ = tarvo_run(tmp_path, len(inside), frames=frames, window=window)
    for k, (point, _, _) in enumerate(inside):
        assert centres[1001 + k][3:] == list(point), (point, centres[1001 + k])

    # Peaks reaching into the outer quarters of the window 3 30 3 30 1 41.
    work = tmp_path / "outer"
    (work / "data").mkdir(parents=True)
    rng = np.random.default_rng(20261231)
    hkls = [h for h in itertools.product(range(-3, 4), repeat=3) if any(h)]
    placed = [(12, 23, 11, 1.5, 1.5, 1.5, 3000.0)]
    while len(placed) < 40:
        w = rng.uniform(0.8, 2.5, size=3)
        reach = np.ceil(1.8 * w) + 1  # the contour's, and a voxel: inside the window
        lo, hi = np.array([3, 3, 1]) + reach, np.array([30, 30, TARVO_FRAMES]) - reach
        point = [int(rng.integers(a, b + 1)) for a, b in zip(lo, hi)]
        placed.append((*point, *w, float(rng.choice([200.0, 500.0, 1000.0, 3000.0]))))
    used = []
    for h in hkls:
        if len(used) == len(placed):
            break
        angles = lg.reflection_angles(WAVE, TARVO_UB @ np.array(h, float))
        if angles is None or not 15.0 < angles[0] < 120.0:
            continue
        r, c, f, wr, wc, wf, height = placed[len(used)]
        tarvo_numor(work / "data" / f"{1001 + len(used):06d}.nxs", h, ub_file=TARVO_UB, ub_true=TARVO_UB,
                    at=(r, c, f), widths=(wf, wc, wr), height=height)
        used.append(h)
    centres, _ = tarvo_run(work, len(placed), every=False)
    assert len(centres) >= 35, sorted(centres)  # the others weak
    off = []
    for k, (r, c, f, *_) in enumerate(placed):
        if 1001 + k not in centres:
            continue
        got = centres[1001 + k][3:]
        assert got[2] == f, (placed[k], got)
        off.append(max(abs(got[0] - r), abs(got[1] - c)))
    assert max(off) <= 0.3, max(off)
    assert sum(d > 0.005 for d in off) >= 5, off  # the flattening does move them


def example_job(ex, folder, counts, job_lines=""):
    """The example's scan s1.nxs of counts (frame, x, z), its instrument
    i.instr and crystal c.cry, and Ombrix's job j.vtl on them with
    job_lines before the scans."""
    wave, om1, step = float(ex["wave"][0]), *ex["omega_1 step"]
    det = ex["det"]
    gd, nd = ex["gamma_d nu_d"]
    writer("entry0")(folder / "s1.nxs", lg.stored_counts(counts), lg.omega_of(np.arange(1, 42), om1, step),
                     monitor=1000.0, time=1.0, gamma=gd, nu=nd, instrument="GEO", wavelength=wave, mode=0)
    (folder / "i.instr").write_text(instrument_text(det, ordering="bottom-left", wave=wave))
    (folder / "c.cry").write_text("phase 1\n  ubmat\n" + "".join(
        "    " + " ".join(f"{v:.6f}" for v in row) + "\n" for row in ex["UB"]) + "  generator SPGR P 1\nend_phase\n")
    (folder / "j.vtl").write_text("instrument_file i.instr\ncrystal_file c.cry\nintegrate\nsrang 0 0.3\n"
                                  + job_lines + "scans 1\ns1.nxs\n")


def test_the_example_through_the_programs(ex, tmp_path):
    """A scan of the example's detector with a peak at its point and frame:
    Ombrix's .hkl line of the reflection and Soltren's centroid and vector
    are the example's."""
    wave, om1, step = float(ex["wave"][0]), *ex["omega_1 step"]
    det = ex["det"]
    gd, nd = ex["gamma_d nu_d"]
    px, pz = ex["px pz"]
    (f,) = ex["frame"]
    counts = np.rint(lg.gaussian_peak(41, det.nx, det.nz, f, px, pz, height=3000.0)).astype(np.int32)
    example_job(ex, tmp_path, counts)
    program("Ombrix", "j", cwd=tmp_path)
    lines = (tmp_path / "j.hkl").read_text().splitlines()
    line = next(l for l in lines if tuple(float(l[i:i + 8]) for i in (0, 8, 16)) == tuple(ex["hkl"]))
    np.testing.assert_allclose([float(line[i:i + 10]) for i in (48, 59, 70)], ex["hkl zxf"], atol=0.002)
    assert line.rstrip().endswith("S"), line
    # The peak's intensity (millions) keeps its columns and a blank before
    # them: every line splits at blanks into the values its columns hold.
    assert float(line[24:32]) > 1e6, line
    for l in lines:
        columns = [l[a:b] for a, b in ((0, 8), (8, 16), (16, 24), (24, 32), (32, 40), (40, 44), (44, 48), (48, 58),
                                       (59, 69), (70, 80))]
        fields = l.split()
        assert len(fields) == 12, l
        assert [float(v) for v in fields[:10]] == [float(v) for v in columns], l
    (tmp_path / "p.vtl").write_text("instrument_file i.instr\nauto\nthreshold 20\nmin_size 5\nscans 1\ns1.nxs\n")
    program("Soltren", "p.vtl", cwd=tmp_path)
    ((q, z0, x0, f0),) = soltren_peaks(tmp_path)
    np.testing.assert_allclose([z0, x0], ex["soltren zx"], atol=0.01)
    assert f0 == 22  # frame 23, counted from 0
    np.testing.assert_allclose(q, ex["soltren q"], atol=3e-5)
    # The same from the section: the point's angles at the omega of frame 23.
    gamma, nu = det.angles(px, pz, gd, nd)
    np.testing.assert_allclose(ex["soltren q"], lg.crystal_vector(lg.scattering_vector(wave, gamma, nu),
                                                                   lg.omega_of(23, om1, step)), atol=5e-6)
    np.testing.assert_allclose(ex["soltren zx"], [pz - 1, px - 1], atol=5e-4)


def test_weak_box_on_the_pixel_of_the_prediction(ex, tmp_path):
    """A weak reflection's box is centred on the pixel and frame that hold
    its predicted point: the example's reflection lies at pz 106.6959, in
    the lower half of pixel 107 (106.5 to 107.5), at px 152.1004, in the
    upper half of pixel 152, and on frame 23.482 (frame 23): a weak box of
    5 x 5 x 5 spans pixels 105 to 109 and 150 to 154 and frames 21 to 25,
    written from 0 in Boxes/s1.bxp."""
    det = ex["det"]
    px, pz = ex["px pz"]
    (f,) = ex["frame"]
    assert (round(px), round(pz), round(f)) == (152, 107, 23)
    counts = np.full((41, det.nx, det.nz), 5, dtype=np.int32)  # no peak: every reflection weak
    example_job(ex, tmp_path, counts, "weak_box 5 5 5\n")
    program("Ombrix", "j", cwd=tmp_path)
    line = next(l for l in (tmp_path / "j.hkl").read_text().splitlines()
                if tuple(float(l[i:i + 8]) for i in (0, 8, 16)) == tuple(ex["hkl"]))
    assert line.rstrip().endswith("W"), line
    boxes = [b.split() for b in (tmp_path / "Boxes" / "s1.bxp").read_text().splitlines()[1:] if b.strip()]
    (box,) = [[int(v) for v in b[:6]] for b in boxes if tuple(float(v) for v in b[6:9]) == tuple(ex["hkl"])]
    assert box == [104, 108, 149, 153, 20, 24]  # z, x, frame: first and last, from 0


def test_dim_xzp_sizes_change_nothing(ex, tmp_path):
    """The detector's width and height of DIM_XZP are not used: with sizes
    of 1 mm and of 10000 mm instead of those its pixels make, the example's
    scan gives Ombrix's and Soltren's results byte for byte (GAPS_CA_AN
    places the pixels)."""
    test_the_example_through_the_programs(ex, tmp_path)
    names = ("j.hkl", "p.xyz", "s1.mrk")
    first = [(tmp_path / p).read_bytes() for p in names]
    text = (tmp_path / "i.instr").read_text()
    assert re.search(r"^DIM_XZP 256.0 128.0 256 128$", text, re.M), text
    for size in (1.0, 10000.0):
        (tmp_path / "i.instr").write_text(re.sub(r"^DIM_XZP \S+ \S+ ", f"DIM_XZP {size} {size} ", text, flags=re.M))
        for p in names:
            (tmp_path / p).unlink()
        program("Ombrix", "j", cwd=tmp_path)
        program("Soltren", "p.vtl", cwd=tmp_path)
        assert [(tmp_path / p).read_bytes() for p in names] == first, size


@pytest.mark.parametrize("name", ["K21", "K5"])
def test_ombrix_qev_positions(ex, tmp_path, name):
    """Ombrix's .qev of the example's strong peak as the positions table
    counts it: for k21 the observed x and z in mm from the detector centre,
    (centroid - (n + 1)/2) times the pixel size; for k5 the centroid
    itself, from 1 (z first)."""
    test_the_example_through_the_programs(ex, tmp_path)
    text = (tmp_path / "i.instr").read_text().replace("NAME GEO", f"NAME {name}")
    (tmp_path / "i.instr").write_text(text)
    program("Ombrix", "j", cwd=tmp_path)
    (line,) = (tmp_path / "j.qev").read_text().splitlines()
    assert [float(line[i:i + 8]) for i in (0, 8, 16)] == list(ex["hkl"])
    first, second = (float(line[i:i + 8]) for i in (24, 32))
    px, pz = ex["px pz"]
    det = ex["det"]
    want = ((px - (det.nx + 1) / 2) * det.cg, (pz - (det.nz + 1) / 2) * det.ag) if name == "K21" else (pz, px)
    np.testing.assert_allclose((first, second), want, atol=0.05)
