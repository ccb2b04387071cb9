"""What Polvex writes of each point of its axis: a point with counts never
reads as 0 or with a deviation of 0, whatever the monitors; the points no
detector cell reaches, which keep 0 and a deviation of 1, are said."""
import re

import numpy as np
import pytest

import polvex_files as pf
from test_polvex_run import frame


@pytest.fixture
def folder(tmp_path):
    pf.write_instrument(tmp_path / "k3e.instr")
    return tmp_path


def read_back(tool, path):
    """x, y, deviation of an XYDATA file as the suite's XY-sigma reader takes it."""
    out = tool("legacy_pattern_tool", "xysigma", path).splitlines()
    assert out[0] == "error 0 ", out[0]
    pts = np.array([[float(v) for v in line.split()] for line in out[8:]]).reshape(-1, 3)
    return pts[:, 0], pts[:, 1], np.sqrt(pts[:, 2])


def pattern_at(folder, tool, monitor, name, job_monitor=100000.0):
    pf.write_scan(folder / f"{name}.nxs", frame(), monitor=monitor)
    (folder / "polvex.vtl").write_text(pf.job_text([f"{name}.nxs"], extra=["single", f"monitor {job_monitor:g}"]))
    r = pf.run(folder)
    assert r.returncode == 0, r.stdout
    return read_back(tool, folder / f"{name}.xys")


# the scan's monitor and the job's: the last two make the square of the
# normalisation (1e-25) underflow a 4-byte real, so that a counted point's
# variance is taken in double precision and never 0
@pytest.mark.parametrize("monitor,job_monitor", [(1e10, 1e5), (1e12, 1e5), (1e15, 1e5), (1e15, 1e-10)])
def test_points_with_counts_never_read_as_zero(folder, tool, monitor, job_monitor):
    # the same frame at a monitor whose points F14.5 shows in full
    _, y_ref, _ = pattern_at(folder, tool, 1000.0, "000001")
    x, y, _ = pattern_at(folder, tool, monitor, "000002", job_monitor)
    # the deviations as written (the reader takes a variance below 1e-6 as 1)
    _, _, y_text, sd = pf.read_xys(folder / "000002.xys")
    counted = y_ref > 0
    assert counted.sum() > 600
    assert np.all(y[counted] > 0) and np.all(sd[counted] > 0)
    np.testing.assert_array_equal(y.astype(np.float32), y_text.astype(np.float32))
    # normalised as at the smaller monitor, to the digits the file holds (the
    # 5 decimals of F14.5, or the exponent form of a value they show as 0)
    scale = np.float32(job_monitor) / np.float32(100000.0) * np.float32(1000.0) / np.float32(monitor)
    np.testing.assert_allclose(y[counted], y_ref[counted] * scale, rtol=2e-4, atol=5e-6)
    # the points no cell reaches as before: 0 and 1
    assert np.all(y[~counted] == 0) and np.all(sd[~counted] == 1)


UNREACHED = re.compile(r"    No detector cell reaches 2theta (.*): those points are 0 with a deviation of (\S+)\n")
RUN = re.compile(r"(\S+) to (\S+) \(points (\d+) to (\d+)\)|(\S+) \(point (\d+)\)")


def said_ranges(text):
    """The runs of points (1-based, first and last) a line names."""
    runs = []
    for part in re.split(r", | and ", text):
        m = RUN.fullmatch(part)
        assert m, part
        runs.append((int(m[3]), int(m[4])) if m[3] else (int(m[6]), int(m[6])))
    return runs


@pytest.mark.parametrize("gamma, axis", [
    (40.0, ["tth_min -20", "tth_max 90", "delta_tth 0.5"]),   # an axis beyond the detector both ways
    (180.0, []),                                             # the detector's own axis, half of it above 180
])
def test_points_no_cell_reaches_are_said(folder, gamma, axis):
    for name in ("000001", "000002"):
        pf.write_scan(folder / f"{name}.nxs", frame(), gamma=gamma)
    (folder / "polvex.vtl").write_text(pf.job_text(["000001.nxs", "000002.nxs"], extra=["single", "sum 2"] + axis))
    r = pf.run(folder)
    assert r.returncode == 0, r.stdout
    lines = UNREACHED.findall(r.stdout)
    # once a pattern: the two scans' and their sum's
    assert len(lines) == 3, r.stdout
    assert [dev for _, dev in lines] == ["1", "1", "0.707107"]
    assert lines[0][0] == lines[1][0] == lines[2][0]
    runs = said_ranges(lines[0][0])
    for name, dev in (("000001", 1.0), ("000002", 1.0), ("000001_000002", np.sqrt(0.5))):
        head, x, y, sd = pf.read_xys(folder / f"{name}.xys")
        info = "! INFO: No detector cell reaches 2theta " + lines[0][0] + \
            ": those points are 0 with a deviation of " + ("1" if dev == 1.0 else "0.707107")
        assert head[5] == info
        # the points said are those of no counts (every cell of the band
        # counts), 0 with the deviation said: as they were
        unreached = np.zeros(len(x), dtype=bool)
        for first, last in runs:
            unreached[first - 1:last] = True
        np.testing.assert_array_equal(unreached, y == 0)
        assert np.all(np.abs(sd[unreached] - dev) < 1e-5) and np.all(y[~unreached] > 0)
    # against the detector: a point is reached when a cell of the band lies
    # within a step of it (the cells lie closer than a step)
    t = pf.cell_tth(gamma=gamma)[:, 27:227]
    step = x[1] - x[0]
    lo, hi = t.min(), t.max()
    clear = (np.abs(x - (lo - step)) > 1e-3) & (np.abs(x - (hi + step)) > 1e-3)
    far = (x <= lo - step) | (x >= hi + step)
    np.testing.assert_array_equal(unreached[clear], far[clear])
    if gamma == 40.0:
        assert runs[0][0] == 1 and runs[-1][1] == len(x) and len(runs) == 2
    else:
        assert runs == [(runs[0][0], len(x))] and x[runs[0][0] - 1] > 180 > x[runs[0][0] - 2]


def test_every_point_reached_says_nothing(folder):
    pf.write_scan(folder / "000001.nxs", frame())
    (folder / "polvex.vtl").write_text(pf.job_text(["000001.nxs"], extra=["single"]))
    r = pf.run(folder)
    assert r.returncode == 0, r.stdout
    assert "No detector cell reaches" not in r.stdout
    head, _, _, _ = pf.read_xys(folder / "000001.xys")
    assert head[5] == "! INFO: "


def test_points_of_a_sum_no_scan_reaches(folder):
    """Two scans at detector angles 40 and 70 on one axis: a point of their
    sum is unreached only where neither scan reaches it, the sum's line
    naming those points alone (neither the first scan's nor the last's)."""
    names = ["000001.nxs", "000002.nxs"]
    for name, gamma in zip(names, (40.0, 70.0)):
        pf.write_scan(folder / name, frame(), gamma=gamma)
    (folder / "polvex.vtl").write_text(pf.job_text(names, extra=["single", "sum 2", "tth_min -20", "tth_max 120",
                                                                 "delta_tth 0.5"]))
    r = pf.run(folder)
    assert r.returncode == 0, r.stdout
    lines = UNREACHED.findall(r.stdout)
    assert len(lines) == 3, r.stdout

    def unreached(text, n):
        out = np.zeros(n, dtype=bool)
        for first, last in said_ranges(text):
            out[first - 1:last] = True
        return out
    x = pf.read_xys(folder / "000001_000002.xys")[1]
    first, last, both = (unreached(text, len(x)) for text, _ in lines)
    np.testing.assert_array_equal(both, first & last)
    assert (first & ~last).any() and (last & ~first).any()
    # and as the sum holds them: 0 where no scan reached, counts elsewhere
    _, _, y, _ = pf.read_xys(folder / "000001_000002.xys")
    np.testing.assert_array_equal(y == 0, both)
