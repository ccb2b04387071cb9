"""Polvex's powder patterns and their standard deviations against pyFAI's
integration of the same frames: noise-free Debye-Scherrer rings on a
vertical-cylinder detector of 640 x 256 cells, Polvex run as a process on
NeXus scans, pyFAI given a cylindrical detector of the same cells.

pyFAI runs in an interpreter of its own: in a process that has imported
cctbx.xray or iotbx (as other test modules of a pytest process do), Debian's
pyFAI gives wrong two-theta values (72 to 87 deg where 14.7 is right)."""
import pathlib
import subprocess
import sys
import types

import numpy as np
import pyFAI.detectors
from pyFAI.azimuthalIntegrator import AzimuthalIntegrator

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1]))  # the shared helpers, also when run as a script
import polvex_files as pf  # noqa: E402

# the detector of these tests stays on one side of the beam (3.4 to 76.6 deg)
DET = types.SimpleNamespace(nx=640, nz=256, dist=1000.0, gap_x=2.0, gap_z=2.0, wave=2.52)
GAMMA = 40.0
BAND = (200, 128)  # height, centre row: rows 28 to 227
FWHM = 0.5
CENTRES = (18.3, 31.7, 44.2, 58.9, 69.4)
AMPS = (300.0, 800.0, 500.0, 1200.0, 400.0)
BG = 50.0


class PolvexCylinder(pyFAI.detectors.CylindricalDetector):
    """Cells on the cylinder of radius D around the vertical axis through the
    sample: columns equally spaced in angle from the detector's first column
    angle, rows equally spaced in height about the detector centre."""

    def __init__(self, det=DET, gamma=GAMMA):
        super().__init__(pixel1=det.gap_z * 1e-3, pixel2=det.gap_x * 1e-3, radius=det.dist * 1e-3)
        self.det = det
        self.gamma = gamma
        self.max_shape = self.shape = (det.nz, det.nx)

    def _get_compact_pixel_corners(self):
        d = self.det
        r = d.dist * 1e-3
        w = (d.nx - 1) * d.gap_x / d.dist
        g0 = np.radians(self.gamma) - 0.5 * w
        t = g0 - 0.5 * d.gap_x / d.dist + np.arange(d.nx + 1.0) * d.gap_x / d.dist
        p1 = (np.arange(d.nz + 1.0) * d.gap_z * 1e-3).astype(np.float32)
        p2 = (r * np.sin(t)).astype(np.float32)
        p3 = (r * (np.cos(t) - 1.0)).astype(np.float32)
        return p1, p2, p3


def integrator(det=DET, gamma=GAMMA):
    # the centre of the detector's height lies at the level of the sample
    return AzimuthalIntegrator(dist=det.dist * 1e-3, poni1=det.nz * det.gap_z * 1e-3 / 2, poni2=0.0,
                               detector=PolvexCylinder(det, gamma), wavelength=det.wave * 1e-10)


def ring_frame(tth):
    s = FWHM / 2.3548200450309493
    y = np.full_like(tth, BG)
    for c, a in zip(CENTRES, AMPS):
        y += a * np.exp(-0.5 * ((tth - c) / s) ** 2)
    return np.rint(y).astype(np.int32)


def band_mask():
    h, c = BAND
    j1 = max(c - h // 2, 1)
    j2 = min(j1 + h - 1, DET.nz)
    mask = np.ones((DET.nz, DET.nx), dtype=np.int8)
    mask[j1 - 1:j2, :] = 0
    return mask


def peaks(x, y):
    """Background-subtracted centroid and area of each ring over +-3 FWHM."""
    out = []
    step = x[1] - x[0]
    for c in CENTRES:
        sel = np.abs(x - c) <= 3 * FWHM
        net = y[sel] - BG
        out.append((np.sum(x[sel] * net) / np.sum(net), np.sum(net) * step))
    return np.array(out)


def pyfai_results(tmp_path, task, **inputs):
    """The arrays of a pyFAI step of this module (`task` "tth" or
    "integrate"), computed by /usr/bin/python3 running this file; "tth" of
    another detector with `det` (nx, nz, dist, gap_x, gap_z, wave) and
    `gamma`."""
    np.savez(tmp_path / f"{task}_in.npz", **inputs)
    r = subprocess.run(["/usr/bin/python3", __file__, task, str(tmp_path)], capture_output=True, text=True)
    assert r.returncode == 0, r.stdout + r.stderr
    return np.load(tmp_path / f"{task}_out.npz")


def pyfai_step(task, folder):
    folder = pathlib.Path(folder)
    inputs = np.load(folder / f"{task}_in.npz")
    if "det" in inputs:
        nx, nz, dist, gap_x, gap_z, wave = inputs["det"]
        det = types.SimpleNamespace(nx=int(nx), nz=int(nz), dist=dist, gap_x=gap_x, gap_z=gap_z, wave=wave)
        ai = integrator(det, float(inputs["gamma"]))
    else:
        ai = integrator()
    if task == "tth":
        out = {"tth": np.degrees(ai.twoThetaArray())}
    else:
        x = inputs["x"]
        step = x[1] - x[0]
        res = ai.integrate1d(inputs["img"].T.astype(np.float64), len(x), unit="2th_deg", mask=band_mask(),
                             radial_range=(x[0] - step / 2, x[-1] + step / 2), correctSolidAngle=False,
                             polarization_factor=None, method="splitpixel", error_model="poisson")
        out = {"radial": res.radial, "intensity": res.intensity, "sigma": res.sigma}
    np.savez(folder / f"{task}_out.npz", **out)


def test_pyfai_geometry_guard(tmp_path):
    tth = pyfai_results(tmp_path, "tth")["tth"]
    want = pf.cell_tth(DET, GAMMA).T  # [z][x]
    for j, i in ((0, 0), (0, -1), (-1, 0), (-1, -1), (128, 320), (27, 100)):
        assert abs(tth[j, i] - want[j, i]) < 1e-3, (j, i, tth[j, i], want[j, i])


def test_patterns_against_pyfai(tmp_path):
    pf.write_instrument(tmp_path / "k3e.instr", DET)
    tth = pf.cell_tth(DET, GAMMA)  # [x][z]
    img = ring_frame(tth)
    pf.write_scan(tmp_path / "000001.nxs", img, gamma=GAMMA, monitor=100000.0)
    (tmp_path / "polvex.vtl").write_text(pf.job_text(["000001.nxs"], rectangle=BAND, extra=["single"]))
    r = pf.run(tmp_path)
    assert r.returncode == 0, r.stdout
    _, x, y, sd = pf.read_xys(tmp_path / "000001.xys")
    step = x[1] - x[0]

    res = pyfai_results(tmp_path, "integrate", img=img, x=x)
    radial, intensity = res["radial"], res["intensity"]
    np.testing.assert_allclose(radial, x, atol=1e-3 * step)
    mine, theirs = peaks(x, y), peaks(radial, intensity)
    np.testing.assert_allclose(mine[:, 0], theirs[:, 0], atol=0.1 * step)
    np.testing.assert_allclose(mine[:, 1], theirs[:, 1], rtol=0.01)
    np.testing.assert_allclose(mine[:, 0], CENTRES, atol=0.1 * step)
    np.testing.assert_allclose(theirs[:, 0], CENTRES, atol=0.1 * step)
    # The standard deviations, point by point: Poisson counts in both, each
    # cell's share of a point weighing its variance squared. Both split a
    # cell between the two points it straddles, so they agree to a few
    # parts in a thousand, except at the last point, which only half of the
    # last column reaches and which the two share out differently.
    assert np.all(sd > 0) and np.all(res["sigma"] > 0)
    np.testing.assert_allclose(sd[:-1], res["sigma"][:-1], rtol=0.01)


if __name__ == "__main__":
    pyfai_step(sys.argv[1], sys.argv[2])
