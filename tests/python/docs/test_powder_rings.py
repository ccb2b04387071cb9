"""Powder rings placed on scans written from docs/file-formats.md alone are
found where they were placed: by Polvex on each scan, and by Polvex and by
the page's geometry on the virtual detectors Tessaly makes of one scan, of
one scan of many frames stepped finer than a pixel, and of two scans
combined, among them scans whose detector angles put the cells of one
between the virtual columns of the other, and rings that only one of the
two scans sees; and by Polvex on flat detectors, detectors at a nu and
detectors moved by offsets, on the scan and on its virtual detector.

The rings are placed through the page's geometry section as
tests/python/lab_geometry.py writes it in numpy (pixel k centred at k, the
detector centre at (n + 1) / 2, the data ordering's mirrors), on a detector
curved about the vertical axis; pyFAI, given cells of that convention,
computes the same two-theta, and the library's pixel and angle conversion,
which Tessaly's virtual detector is built on, is checked against the same
geometry."""
import types

import h5py
import numpy as np
import pytest
from scipy.optimize import curve_fit

import frame_tools as ft
import lab_geometry as lg
import polvex_files as pf
import test_polvex_pyfai as pyfai_check
from test_file_formats import writer

# A detector curved about the vertical axis: 256 columns of 0.229 degree
# (2 mm at 500 mm), 24 rows.
DET = types.SimpleNamespace(nx=256, nz=24, dist=500.0, gap_x=2.0, gap_z=2.0, wave=1.5)
CELL = np.degrees(DET.gap_x / DET.dist)  # one column, degrees
BAND = (16, 12)  # rectangle: height, centre row (rows 4 to 19)
FWHM = 1.0
# Each scan sees the rings whose fit window lies on it (seen below); of the
# two scans of a pair, only one sees those of its rings whose half maximum
# lies off the other (only_one below): at 50 and 60 the rings at 30.0,
# 24.0 and 82.5.
RINGS = (24.0, 30.0, 35.0, 42.5, 61.0, 72.3, 82.5)
AMPS = (8000.0, 10000.0, 6000.0, 15000.0, 9000.0, 12000.0, 7000.0)
BG = 100.0
MONITOR = 100000.0

ORDERINGS = [  # the instrument's DATA_ORDERING and BLFR
    ("bottom-left col-major", "z-up"),
    ("bottom-right col-major", "z-up"),
    ("top-left col-major", "z-down"),
    ("unknown", "z-up"),  # the default: the stored column 1 is the right one
    ("top row-major", "z-down"),  # of neither side, as unknown
    ("BOTTOM-LEFT COL-MAJOR", "Z-DOWN"),  # in capitals and in mixed case, as in small letters
    ("Top-Right Row-Major", "Z-Up"),
]
# Detector gammas of two one-frame scans, and the rings only one of them
# sees. On the virtual detector of the two combined, centred on the middle
# of their range, the cells of the two lie as far from the columns' centres
# on either side: 0.18 of a column at 50 and 60, a quarter at 50 and 50 +
# 10.5 cells, an eighth at 50 and 50 + 30.25 cells.
PAIRS = {
    "50 and 60": ((50.0, 60.0), (24.0, 30.0, 82.5)),
    "50 and 50 + 10.5 cells": ((50.0, 50.0 + 10.5 * CELL), ()),
    "50 and 50 + 30.25 cells": ((50.0, 50.0 + 30.25 * CELL), (24.0, 82.5)),
}
# a scan of frames stepped by less than a pixel, at the first gamma of a pair
FINE_STEPS = 9, 0.37 * CELL


# ---------------------------------------------------------------------------
# The rings.

def cell_two_theta(ga_D, nx, cg, ordering, frame, kind=3, nu_D=0.0, offsets=(0.0, 0.0, 0.0)):
    """Two-theta (degrees) of the centre of every stored cell, [x][z], of a
    detector of the kind, of nx columns of width cg and the instrument's
    rows, with the offsets (mm), at gamma ga_D and nu nu_D."""
    det = lg.Detector(nx, DET.nz, cg, DET.gap_z, DET.dist, kind=kind, offsets=offsets)
    px, pz = np.meshgrid(np.arange(1, nx + 1), np.arange(1, DET.nz + 1), indexing="ij")
    return lg.stored_counts(det.two_theta(px, pz, ga_D, nu_D)[None], ordering, frame)[0]


def ring_counts(tth):
    s = FWHM / (2 * np.sqrt(2 * np.log(2)))
    y = np.full_like(tth, BG)
    for c, a in zip(RINGS, AMPS):
        y += a * np.exp(-0.5 * ((tth - c) / s) ** 2)
    return np.rint(y).astype(np.int32)


def seen(gammas):
    """The rings whose fit window (three widths about them) lies within the
    gammas of the cells of scans at these detector gammas."""
    half = (DET.nx - 1) / 2 * CELL
    return [c for c in RINGS if any(g - half <= c - 3 * FWHM and c + 3 * FWHM <= g + half for g in gammas)]


def only_one(g1, g2):
    """The rings one of the two scans sees whose half maximum lies off the
    other's cells."""
    half = (DET.nx - 1) / 2 * CELL

    def off(c, g):
        return c + FWHM / 2 < g - half or c - FWHM / 2 > g + half
    return tuple(c for c in RINGS if (c in seen([g1]) and off(c, g2)) or (c in seen([g2]) and off(c, g1)))


def fitted_rings(t, y, rings=RINGS):
    """The centre of a Gaussian with background fitted to the points within
    three widths of each ring."""
    s = FWHM / (2 * np.sqrt(2 * np.log(2)))
    out = []
    for c in rings:
        a = AMPS[RINGS.index(c)]
        sel = np.abs(t - c) <= 3 * FWHM
        p, _ = curve_fit(lambda x, b, h, m, w: b + h * np.exp(-0.5 * ((x - m) / w) ** 2), t[sel], y[sel],
                         p0=(BG, a, c, s))
        out.append(p[2])
    return np.array(out)


# ---------------------------------------------------------------------------
# The files.

def instrument_text(ordering, frame, kind=3, offsets=(0.0, 0.0, 0.0)):
    """The instrument file, from the page's table."""
    return "\n".join([
        "NAME K2E", f"DET_TYPE {'flat' if kind == 2 else 'cylinder'} ipsd {kind}", f"DATA_ORDERING {ordering}",
        f"BLFR {frame}", f"DIST_DET {DET.dist}", f"WAVE {DET.wave}",
        f"DIM_XZP {DET.nx * DET.gap_x} {DET.nz * DET.gap_z} {DET.nx} {DET.nz}",
        f"GAPS_CA_AN {DET.gap_x} {DET.gap_z}", "DET_OFF " + " ".join(map(str, offsets)), "GN_CENTRE 0 0",
        "DIST_UNITS mm", "ANGL_UNITS deg"]) + "\n"


def write_ring_scan(path, gammas, ordering, frame, kind=3, nu=0.0, offsets=(0.0, 0.0, 0.0)):
    """A scan of one frame at each detector angle (and the detector's nu),
    through the page's own writer."""
    counts = [ring_counts(cell_two_theta(g, DET.nx, DET.gap_x, ordering, frame, kind, nu, offsets)) for g in gammas]
    writer("entry0")(path, np.array(counts), np.zeros(len(gammas)), monitor=MONITOR, time=1.0, gamma=gammas,
                     nu=nu, instrument="K2E", wavelength=DET.wave)


def virtual_rings(path, ordering, frame, rings):
    """The rings of a virtual detector read by the page's geometry: its
    columns of the stored gap around the stored gamma, the rows of the
    instrument; the cells of the band Polvex integrates. Also the width of a
    column (degrees)."""
    with h5py.File(path, "r") as f:
        counts = f["entry0/data_scan/detector_data/data"][0]  # [x][z]
        ga = float(f["entry0/instrument/gamma/value"][0])
        cg = float(f["entry0/instrument/Detector/virtual_cgap"][0])
    nxv = counts.shape[0]
    tth = cell_two_theta(ga, nxv, cg, ordering, frame)
    h, c = BAND
    rows = slice(c - h // 2 - 1, c - h // 2 - 1 + h)
    # a column no pixel of the scans reached holds 0
    t, y = tth[:, rows].ravel(), counts[:, rows].ravel().astype(float)
    reached = y > 0
    return fitted_rings(t[reached], y[reached], rings), np.degrees(cg / DET.dist)


def polvex_rings(path, rings):
    _, x, y, _ = pf.read_xys(path)
    return fitted_rings(x, y, rings), x[1] - x[0]


def run_tessaly(folder, scans, combine):
    job = "instrument_file ring.instr\n" + ("combine merged\n" if combine else "") + \
        f"scans {len(scans)}\n" + "".join(s + "\n" for s in scans)
    (folder / "tessaly.vtl").write_text(job)
    rc, out = ft.run("Tessaly", folder)
    assert rc == 0, out


def run_polvex(folder, scans):
    (folder / "polvex.vtl").write_text(pf.job_text(scans, instrument="ring.instr", rectangle=BAND,
                                                   extra=["single"]))
    r = pf.run(folder)
    assert r.returncode == 0, r.stdout


# ---------------------------------------------------------------------------
# The tests.

@pytest.mark.parametrize("ordering,frame", ORDERINGS)
@pytest.mark.parametrize("pair", list(PAIRS))
def test_rings_where_placed(tmp_path, pair, ordering, frame):
    (g1, g2), alone = PAIRS[pair]
    assert only_one(g1, g2) == alone
    n, fine_step = FINE_STEPS
    fine = [g1 + k * fine_step for k in range(n)]
    (tmp_path / "ring.instr").write_text(instrument_text(ordering, frame))
    write_ring_scan(tmp_path / "a.nxs", [g1], ordering, frame)
    write_ring_scan(tmp_path / "b.nxs", [g2], ordering, frame)
    write_ring_scan(tmp_path / "ab.nxs", [g1, g2], ordering, frame)  # both in one scan
    write_ring_scan(tmp_path / "fine.nxs", fine, ordering, frame)
    # Tessaly on each scan alone, then on the two one-frame scans combined
    run_tessaly(tmp_path, ["a.nxs", "b.nxs", "ab.nxs", "fine.nxs"], combine=False)
    run_tessaly(tmp_path, ["a.nxs", "b.nxs"], combine=True)
    run_polvex(tmp_path, ["a.nxs", "b.nxs", "a_tsy.nxs", "b_tsy.nxs", "ab_tsy.nxs", "fine_tsy.nxs", "merged.nxs"])

    # Polvex on each scan, the rings it sees
    per_scan = {}
    for code, g in (("a", g1), ("b", g2)):
        rings = seen([g])
        found, step = polvex_rings(tmp_path / f"{code}.xys", rings)
        assert step == pytest.approx(CELL, rel=1e-4)
        np.testing.assert_allclose(found, rings, atol=0.1 * step, err_msg=f"Polvex on {code}.nxs")
        per_scan[code] = dict(zip(rings, found))
    # Tessaly on one scan and on both, read by this geometry and by Polvex:
    # every ring a scan sees, where that scan alone puts it; among the
    # combined ones those only one of the two scans sees
    both = seen([g1, g2])
    cases = {"a_tsy": seen([g1]), "b_tsy": seen([g2]), "ab_tsy": both, "fine_tsy": seen([fine[0], fine[-1]]),
             "merged": both}
    for code, rings in cases.items():
        found, column = virtual_rings(tmp_path / f"{code}.nxs", ordering, frame, rings)
        if code == "fine_tsy":
            assert column == pytest.approx(fine_step, rel=1e-4)  # the frames' step, finer than a cell
        else:
            assert column == pytest.approx(CELL, rel=1e-4)
        np.testing.assert_allclose(found, rings, atol=0.1 * column, err_msg=f"{code}.nxs by the geometry")
        found, width = polvex_rings(tmp_path / f"{code}.xys", rings)
        assert width == pytest.approx(column, rel=1e-4)
        np.testing.assert_allclose(found, rings, atol=0.1 * width, err_msg=f"Polvex on {code}.nxs")
        for scan, theirs in per_scan.items():
            common = [c for c in rings if c in theirs]
            np.testing.assert_allclose([found[rings.index(c)] for c in common], [theirs[c] for c in common],
                                       atol=0.1 * width, err_msg=f"{code}.nxs and {scan}.nxs")


# Detectors other than the plain cylinder: flat, at a nu, moved by offsets
# (mm), each with the stored counts turned by an ordering; the detector at
# gamma 50.
GEOMETRIES = {  # kind, nu, DET_OFF, DATA_ORDERING, BLFR
    "flat": (2, 0.0, (0.0, 0.0, 0.0), "bottom-left col-major", "z-up"),
    "flat, mirrored": (2, 0.0, (0.0, 0.0, 0.0), "top-right", "z-up"),
    "cylinder at nu 7": (3, 7.0, (0.0, 0.0, 0.0), "bottom-left col-major", "z-up"),
    "cylinder at nu 7, rows mirrored": (3, 7.0, (0.0, 0.0, 0.0), "top-left", "z-up"),
    "cylinder at nu -9, z-down": (3, -9.0, (0.0, 0.0, 0.0), "bottom-right", "z-down"),
    "flat at nu -5": (2, -5.0, (0.0, 0.0, 0.0), "Top-Left", "z-up"),
    "cylinder moved": (3, 0.0, (6.0, -25.0, 4.0), "bottom-left", "z-up"),
    "cylinder moved, mirrored": (3, 0.0, (6.0, -25.0, 4.0), "unknown", "z-up"),
    "flat at nu 4, moved": (2, 4.0, (-5.0, 15.0, -3.0), "top-left", "z-down"),
}


def band_seen(tth, axis):
    """The rings whose fit window lies within the two-theta every row of the
    band sees and within the axis (its first and last point)."""
    h, c = BAND
    band = tth[:, c - h // 2 - 1:c - h // 2 - 1 + h]
    lo, hi = max(band.min(axis=0).max(), axis[0]), min(band.max(axis=0).min(), axis[-1])
    return [r for r in RINGS if lo <= r - 3 * FWHM and r + 3 * FWHM <= hi]


@pytest.mark.parametrize("geometry", list(GEOMETRIES))
def test_rings_of_other_detectors(tmp_path, geometry):
    """Polvex takes each cell's two-theta from the detector's kind, nu and
    offsets and the data ordering: rings placed by the page's geometry on
    such a detector are found where they were placed, on the scan, on the
    virtual detector Tessaly makes of it and on the one it makes of it and
    a scan a quarter of a column away (10.5 columns up)."""
    kind, nu, offsets, ordering, frame = GEOMETRIES[geometry]
    gamma = 50.0
    (tmp_path / "ring.instr").write_text(instrument_text(ordering, frame, kind, offsets))
    write_ring_scan(tmp_path / "a.nxs", [gamma], ordering, frame, kind, nu, offsets)
    write_ring_scan(tmp_path / "b.nxs", [gamma + 10.5 * CELL], ordering, frame, kind, nu, offsets)
    run_tessaly(tmp_path, ["a.nxs"], combine=False)
    run_tessaly(tmp_path, ["a.nxs", "b.nxs"], combine=True)
    run_polvex(tmp_path, ["a.nxs", "a_tsy.nxs", "merged.nxs"])
    tth = cell_two_theta(gamma, DET.nx, DET.gap_x, ordering, frame, kind, nu, offsets)
    _, x, _, _ = pf.read_xys(tmp_path / "a.xys")
    rings = band_seen(tth, x)
    assert len(rings) >= 4, rings
    found, step = polvex_rings(tmp_path / "a.xys", rings)
    assert step == pytest.approx(CELL, rel=1e-4)
    np.testing.assert_allclose(found, rings, atol=0.1 * step, err_msg=f"Polvex on the scan, {geometry}")
    # the virtual detector keeps the scan's nu; its rows are the scan's rows
    # and its columns gammas about its centre, so its rows see the nu of the
    # scan's except where offsets in y and z move them at a nu not 0 (the
    # page says so): there the rings move by about a tenth of a column
    tolerance = 0.1 if nu == 0.0 or offsets[1:] == (0.0, 0.0) else 0.2
    for code in ("a_tsy", "merged"):
        with h5py.File(tmp_path / f"{code}.nxs", "r") as f:
            assert float(f["entry0/instrument/nu/value"][0]) == pytest.approx(nu)
        found, width = polvex_rings(tmp_path / f"{code}.xys", rings)
        assert width == pytest.approx(CELL, rel=1e-4)
        np.testing.assert_allclose(found, rings, atol=tolerance * width,
                                   err_msg=f"Polvex on the virtual detector {code}.nxs, {geometry}")


def test_geometry_against_pyfai(tmp_path):
    # the two-theta of every cell of a scan at gamma 50, axes counted directly
    mine = cell_two_theta(50.0, DET.nx, DET.gap_x, "bottom-left", "z-up")
    theirs = pyfai_check.pyfai_results(tmp_path, "tth", det=np.array([DET.nx, DET.nz, DET.dist, DET.gap_x,
                                                                       DET.gap_z, DET.wave]), gamma=50.0)["tth"]
    np.testing.assert_allclose(theirs, mine.T, atol=1e-3)


def test_pixel_angle_conversion_against_the_geometry(tool):
    """The library's conversion that Tessaly's virtual detector is built on,
    on a detector curved about the vertical axis, axes counted directly:
    pixel to angles gives the page's gamma and nu (pixel k centred on k);
    angles to pixel gives the coordinate in which pixel k spans k - 1 to k,
    the page's coordinate less 0.5."""
    ga_D = 47.3
    det = lg.Detector(DET.nx, DET.nz, DET.gap_x, DET.gap_z, DET.dist, kind=3)

    def psd(mode, px, pz, ga, nu):
        return ("psd", 3, DET.dist, DET.nx, DET.nz, DET.gap_x, DET.gap_z, 0, 0, 0, 1, mode, ga_D, 0, px, pz, ga, nu,
                3)

    pixels = [(k, j) for k in (1.0, 1.5, 37.25, 128.5, 200.0, 255.9, 256.0) for j in (1.0, 6.3, 12.5, 24.0)]
    # the centres of pixels and their lower and upper edges, at several nu
    rays = [(*det.angles(c, j, ga_D), c) for k in (1, 64, 129, 256) for c in (k, k - 0.5, k + 0.5) for j in (1, 17.5)]
    lines = [psd(0, k, j, 0, 0) for k, j in pixels] + [psd(1, 0, 0, g, n) for g, n, _ in rays]
    out = tool("geom_tool", input_text="".join(" ".join(map(str, l)) + "\n" for l in lines))
    res = [np.array([float(v) for v in row.split()]) for row in out.splitlines()]
    assert len(res) == len(lines)
    for (k, j), r in zip(pixels, res):
        assert r[6] == 0
        gamma, nu = det.angles(k, j, ga_D)
        assert (r[4], r[5]) == (pytest.approx(gamma, abs=1e-4), pytest.approx(nu, abs=1e-4)), (k, j)
    for (g, n, c), r in zip(rays, res[len(pixels):]):
        assert r[6] == 0
        assert r[0] == pytest.approx(det.pixel(g, n, ga_D)[0] - 0.5, abs=2e-3), c
        assert r[0] == pytest.approx(c - 0.5, abs=2e-3), c
