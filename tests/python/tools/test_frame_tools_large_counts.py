"""Lumeth and Corvane on scans whose counts are far from those a frame
measures: the example's scans (tools/example.sh Lumeth, Corvane) with a pixel
at the largest count of 32 bits, moved whole, or below 0 or with bytes of the
counts flipped, each such scan reported by the scan check with its first
pixel below 0 and skipped, and pixels of
millions of counts spread over their rows at once, as numpy works out the
rows' probabilities."""
import sys

import h5py
import numpy as np
import pytest

import frame_tools as ft
from conftest import SOURCE_DIR
from frame_tools import NX_L, NZ_L, run

sys.path.insert(0, str(SOURCE_DIR / "tools"))
from example_kit import corvane, lumeth  # noqa: E402

RAW = "entry0/data_scan/detector_data/data_raw"
TOOLS = {"Lumeth": (lumeth, "lumeth.vtl", "_align.nxs", 2), "Corvane": (corvane, "corvane.vtl", "_zcorr.nxs", 1)}


def example(tmp_path, prog):
    """The example's folder; returns its module, job, suffix and the scale of its answer."""
    mod, job, suffix, scale = TOOLS[prog]
    mod.make(tmp_path)
    return job, suffix, scale


def raw(path):
    with h5py.File(path, "r") as f:
        return f[RAW][()]


def put_raw(path, counts):
    with h5py.File(path, "r+") as f:
        f[RAW][...] = counts


def known_answer(tmp_path, name, scale):
    """The example's answer for a scan: its counts moved up by their column's
    rows (whatever the draws) and divided by the efficiency."""
    return lumeth.moved(raw(tmp_path / name), lumeth.shifts()) // scale


def listing(prog, scans):
    head = {"Lumeth": [" => Reading VTL file lumeth.vtl", " => Reading fitting from fit.dat",
                       " => Reading efficiencies from eff.dat"],
            "Corvane": [" => Reading VTL file corvane.vtl", " => Reading masking from mask.dat"]}[prog]
    out = list(head)
    for name, error in scans:
        out.append(f" => Reading {name}")
        out += [error] if error else [f" => Writting nexus file {name[:-4]}{TOOLS[prog][2]}"]
    return out


def below_zero(name, z, x, frame, value, pixels):
    """The scan check's line of a scan holding counts below 0."""
    return (f" => Error! Scan {name}: {RAW} holds {value} counts at pixel z = {z}, x = {x} of frame {frame}, below 0 "
            f"({pixels} such pixel{'s' if pixels > 1 else ''}), not written")


@pytest.mark.parametrize("prog", TOOLS)
def test_a_pixel_below_zero(tmp_path, prog):
    """One pixel of scan_a (z = 17, x = 301, frame 2) at -5: scan_a is
    reported by the scan check and not written, scan_b is."""
    job, suffix, scale = example(tmp_path, prog)
    c = raw(tmp_path / "scan_a.nxs")
    c[1, 300, 16] = -5
    put_raw(tmp_path / "scan_a.nxs", c)
    rc, out = run(prog, tmp_path, job)
    assert rc == 0
    assert out.splitlines() == listing(prog, [("scan_a.nxs", below_zero("scan_a.nxs", 17, 301, 2, -5, 1)),
                                              ("scan_b.nxs", None)])
    assert not (tmp_path / f"scan_a{suffix}").exists()
    assert np.array_equal(ft.written_counts(tmp_path / f"scan_b{suffix}"), known_answer(tmp_path, "scan_b.nxs", scale))


@pytest.mark.parametrize("prog", TOOLS)
@pytest.mark.parametrize("value", [2147483646, 2147483647])
def test_largest_count_is_moved_whole(tmp_path, prog, value):
    """The pixel at the largest count (the top of the 32-bit range, which the
    reader gives only for a count stored so) or one below: moved with its
    column, as every count of the example, without a draw per count, and
    divided by the efficiency (halves away from 0)."""
    job, suffix, scale = example(tmp_path, prog)
    c = raw(tmp_path / "scan_a.nxs")
    c[1, 300, 16] = value
    put_raw(tmp_path / "scan_a.nxs", c)
    rc, out = run(prog, tmp_path, job)
    assert (rc, out.splitlines()) == (0, listing(prog, [("scan_a.nxs", None), ("scan_b.nxs", None)]))
    got = ft.written_counts(tmp_path / f"scan_a{suffix}")
    assert got[1, 300, 17] == np.floor(value / scale + 0.5)
    want = known_answer(tmp_path, "scan_a.nxs", scale)
    want[1, 300, 17] = np.floor(value / scale + 0.5)
    assert np.array_equal(got, want)


def flip_high_bytes(counts, pixels, mask):
    """XOR of the high byte of each given pixel's count with mask."""
    flat = counts.reshape(-1).view(np.uint8).reshape(-1, 4)
    flat[pixels, 3] ^= mask


@pytest.mark.parametrize("prog", TOOLS)
def test_flipped_bytes(tmp_path, prog):
    """200 bytes of scan_a's counts flipped (counts of plus or minus 16.7
    million): the scan is reported with its first negative count; with the
    positive ones alone it is written, each moved whole."""
    job, suffix, scale = example(tmp_path, prog)
    start = raw(tmp_path / "scan_a.nxs")
    picks = np.random.default_rng(95).choice(start.size, 200, replace=False)
    up, down = np.sort(picks[:100]), np.sort(picks[100:])
    c = start.copy()
    flip_high_bytes(c, up, 0x01)
    flip_high_bytes(c, down, 0xFF)
    put_raw(tmp_path / "scan_a.nxs", c)
    first = down[0]
    f, x, z = np.unravel_index(first, c.shape)
    rc, out = run(prog, tmp_path, job)
    assert rc == 0
    assert out.splitlines() == listing(prog, [
        ("scan_a.nxs", below_zero("scan_a.nxs", z + 1, x + 1, f + 1, c.reshape(-1)[first], 100)),
        ("scan_b.nxs", None)])
    assert c.reshape(-1)[first] <= -16777216 + 8
    assert not (tmp_path / f"scan_a{suffix}").exists()

    c = start.copy()
    flip_high_bytes(c, up, 0x01)
    assert np.all(c.reshape(-1)[up] >= 16777216)
    put_raw(tmp_path / "scan_a.nxs", c)
    rc, out = run(prog, tmp_path, job)
    assert (rc, out.splitlines()) == (0, listing(prog, [("scan_a.nxs", None), ("scan_b.nxs", None)]))
    assert np.array_equal(ft.written_counts(tmp_path / f"scan_a{suffix}"), known_answer(tmp_path, "scan_a.nxs", scale))


# ---------------------------------------------------------------- rows' probabilities

def within(got, n, w, slack):
    """Each row's count within six standard deviations of n w (and slack)."""
    w = np.asarray(w, float)
    sigma = np.sqrt(n * w * (1 - w))
    assert np.all(np.abs(got - n * w) <= 6 * sigma + slack), (got, n * w)


def lumeth_weights(c, z):
    """numpy: the lengths of the parts of [z - 1, z) that p(s) = c1 s^5 + ...
    + c6 sends to rows u = 0..255 (trunc p) and outside (-1, 256) (last),
    from the roots of p - L at each level L where the row changes."""
    cuts = [z - 1.0, float(z)]
    for level in [-1.0] + list(range(1, 257)):
        q = np.array(c, float)
        q[5] -= level
        q = np.trim_zeros(q, "f")
        if q.size < 2:
            continue
        r = np.roots(q)
        cuts += [v.real for v in r if abs(v.imag) < 1e-9 and z - 1 < v.real < z]
    cuts.sort()
    w = np.zeros(NZ_L + 1)
    for lo, hi in zip(cuts, cuts[1:]):
        v = np.polyval(c, 0.5 * (lo + hi))
        w[int(v) if -1 < v < 256 else NZ_L] += hi - lo
    return w


def cubic_with_two_turns(a):
    """200 + 40 (s - a)^3 - 10 (s - a): two turning points within [a - 0.5, a + 0.5)."""
    p = np.poly1d([40.0, 0.0, -10.0, 200.0])(np.poly1d([1.0, -a]))
    return [0.0, 0.0] + list(p.coeffs)


def test_lumeth_spreads_large_pixels_as_numpy(tmp_path):
    """Pixels of 10^5 to 2^31 - 2 counts, each in a column of its own with a
    polynomial that sends it to one row or several (steep, falling out of the
    detector, turning inside the pixel): each row gets the share numpy finds
    for it (root finding), within the spread of a binomial draw."""
    from test_frame_tools_align import quintic_fit
    fit = np.tile([0.0, 0, 0, 0, 1, 0], (NX_L, 1))
    pixels = [  # (z, x, count, polynomial)
        (40, 11, 100001, [0, 0, 0, 0, 1, 0.3]),
        (10, 101, 2147483646, [0, 0, 0, 4, -76, 461.5]),
        (128, 201, 123456789, list(quintic_fit(3)[200])),
        (50, 301, 999999999, [0, 0, 0, 0, 3.7, -10]),
        (45, 401, 77777777, [0, 0, 0, 0, -1, 300.5]),
        (100, 501, 2000000000, cubic_with_two_turns(99.5)),
    ]
    counts = np.zeros((1, NX_L, NZ_L), dtype=np.int32)
    for z, x, n, c in pixels:
        counts[0, x - 1, z - 1] = n
        fit[x - 1] = c
    # the fixture's spreads: the steep line and the turning cubic over four rows each
    assert [np.count_nonzero(lumeth_weights(c, z)[:NZ_L] > 1e-6) for z, x, n, c in pixels] == [2, 2, 2, 4, 1, 4]
    ft.detector_scan(tmp_path / "a.nxs", counts)
    (tmp_path / "cols.fit").write_text(ft.fit_text(fit))
    (tmp_path / "job.vtl").write_text("fit cols.fit\nscans 1\na.nxs\n")
    rc, out = run("Lumeth", tmp_path, "job.vtl")
    assert rc == 0, out
    got = ft.written_counts(tmp_path / "a_align.nxs")
    for z, x, n, c in pixels:
        w = lumeth_weights(c, z)
        col = got[0, x - 1].astype(np.int64)
        assert w.sum() == pytest.approx(1.0)
        within(col, n, w[:NZ_L], n * 1e-7 + 2)
        assert col.sum() == pytest.approx(n * (1 - w[NZ_L]), abs=6 * np.sqrt(n * w[NZ_L]) + n * 1e-7 + 2)


def test_corvane_spreads_large_pixels_as_numpy(tmp_path):
    """Pixels of millions of counts under a random mask: each row gets the
    share of the draws that numpy's linear map of [0, 1) sends to it, within
    the spread of a binomial draw."""
    from test_frame_tools_zcorr import random_mask
    t, b = random_mask(11)
    pixels = [(1, 3, 5000000), (120, 77, 2147483646), (256, 640, 300000000), (200, 333, 65537)]
    counts = np.zeros((1, NX_L, NZ_L), dtype=np.int32)
    for z, x, n in pixels:
        counts[0, x - 1, z - 1] = n
    ft.detector_scan(tmp_path / "a.nxs", counts)
    (tmp_path / "rows.msk").write_text(ft.mask_text(t, b))
    (tmp_path / "job.vtl").write_text("mask rows.msk\nscans 1\na.nxs\n")
    rc, out = run("Corvane", tmp_path, "job.vtl")
    assert rc == 0, out
    got = ft.written_counts(tmp_path / "a_zcorr.nxs")
    t32 = np.asarray(t, np.float32)
    for z, x, n in pixels:
        bx = b[x - 1]
        k = 1 + int(np.sum(bx[1:18] <= z))  # the pixel's segment, 1..18
        p = (t32[k] - t32[k - 1]) / np.float32(bx[k] - bx[k - 1])
        q = t32[k - 1] - np.float32(bx[k - 1]) * p
        # the part of r in [0, 1) with u + 1 <= (z + r) p + q < u + 2
        edges = np.clip((np.arange(1, 258) - float(q)) / float(p) - z, 0, 1)
        w = np.abs(np.diff(edges))
        col = got[0, x - 1].astype(np.int64)
        assert 0 < w.sum() <= 1 + 1e-12
        within(col, n, w, n * 2.0 ** -22 + 2)
        assert col.sum() == pytest.approx(n * w.sum(), abs=6 * np.sqrt(n) + n * 2.0 ** -22 + 2)
