"""What Polvex writes of each point of its axis: a point with counts never
reads as 0 or with a deviation of 0, whatever the monitors; the points no
detector cell reaches, which keep 0 and a deviation of 1, are said."""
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


def pattern_at(folder, tool, monitor, name):
    pf.write_scan(folder / f"{name}.nxs", frame(), monitor=monitor)
    (folder / "polvex.vtl").write_text(pf.job_text([f"{name}.nxs"], extra=["single", "monitor 100000"]))
    r = pf.run(folder)
    assert r.returncode == 0, r.stdout
    return read_back(tool, folder / f"{name}.xys")


@pytest.mark.parametrize("monitor", [1e10, 1e12, 1e15])
def test_points_with_counts_never_read_as_zero(folder, tool, monitor):
    # the same frame at a monitor whose points F14.5 shows in full
    _, y_ref, _ = pattern_at(folder, tool, 1000.0, "000001")
    x, y, _ = pattern_at(folder, tool, monitor, "000002")
    # the deviations as written (the reader takes a variance below 1e-6 as 1)
    _, _, y_text, sd = pf.read_xys(folder / "000002.xys")
    counted = y_ref > 0
    assert counted.sum() > 600
    assert np.all(y[counted] > 0) and np.all(sd[counted] > 0)
    np.testing.assert_array_equal(y.astype(np.float32), y_text.astype(np.float32))
    # normalised as at the smaller monitor, to the digits the file holds (the
    # 5 decimals of F14.5, or the exponent form of a value they show as 0)
    np.testing.assert_allclose(y[counted], y_ref[counted] * 1000.0 / np.float32(monitor), rtol=2e-4, atol=5e-6)
    # the points no cell reaches as before: 0 and 1
    assert np.all(y[~counted] == 0) and np.all(sd[~counted] == 1)
