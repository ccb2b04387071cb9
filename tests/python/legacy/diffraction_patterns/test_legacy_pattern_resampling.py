"""The older XY-sigma reader's resampling (INTER with Interpol 1) against
scipy's natural CubicSpline: an XYDATA file of 100 lines holding 80 points at
uneven abscissae, resampled onto half and twice the mean step."""
import numpy as np
from scipy.interpolate import CubicSpline


def parse(out):
    lines = out.strip("\n").split("\n")
    head = {}
    for line in lines[:8]:
        key, _, value = line.partition(" ")
        head[key] = value
    pts = np.array([[float(v) for v in line.split()] for line in lines[8:]])
    return head, pts


def write_file(path, x, y, s, step_in):
    head = ["XYDATA", "TITLE resampling", "COND: x", "FILE: f", "TEMP 1.0 1.0",
            f"INTER 1.0 1.0 1 {step_in:.6f}", "! comment", "! x y sigma"]
    data = [f"{a:12.5f} {b:12.4f} {c:10.4f}" for a, b, c in zip(x, y, s)]
    tail = ["! trailing comment"] * (100 - len(head) - len(data))
    path.write_text("\n".join(head + data + tail) + "\n")


def test_resampling_matches_natural_cubic_spline(tool, tmp_path):
    rng = np.random.default_rng(3051)
    n = 80
    x = np.round(10.0 + np.cumsum(rng.uniform(0.05, 0.15, n)), 5)
    y = np.round(1000.0 + 400.0 * np.sin(x) + rng.normal(0.0, 5.0, n), 4)
    s = np.round(rng.uniform(5.0, 9.0, n), 4)
    # the values as the reader holds them: float32, variances of the deviations
    xf = x.astype(np.float32).astype(np.float64)
    yf = y.astype(np.float32).astype(np.float64)
    vf = (s.astype(np.float32) ** 2).astype(np.float64)
    mean_step = float(np.float32(np.sum(np.diff(xf.astype(np.float32)))) / np.float32(n - 1))
    for factor, points in ((0.5, 80), (2.0, 40)):
        step_in = mean_step * factor
        f = tmp_path / f"r{factor}.dat"
        write_file(f, x, y, s, step_in)
        head, pts = parse(tool("legacy_pattern_tool", "xysigma", f))
        assert head["error"].startswith("0"), head["error"]
        assert int(head["npoints"]) == points
        assert head["constant"] == "1"
        step = float(head["step"])
        if factor == 0.5:
            # 159 grid points exceed the capacity of 100: the mean step
            assert abs(step - (xf[-1] - xf[0]) / (n - 1)) < 1e-5
        else:
            assert abs(step - float(np.float32(step_in))) < 1e-6
        grid = xf[0] + np.arange(points) * step
        assert np.allclose(pts[:, 0], grid, rtol=0, atol=1e-3)
        want_y = CubicSpline(xf, yf, bc_type="natural")(pts[:, 0])
        want_v = np.abs(CubicSpline(xf, vf, bc_type="natural")(pts[:, 0]))
        assert np.allclose(pts[:, 1], want_y, rtol=2e-5, atol=2e-2)
        assert np.allclose(pts[:, 2], want_v, rtol=2e-5, atol=2e-3)
        assert abs(float(head["xmax"]) - grid[-1]) < 1e-3
