"""The older maths module's cubic splines against scipy's CubicSpline: end
slopes equal to the end intervals' slopes, given end slopes, and natural ends
(a value above 1.0e30; exactly 1.0e30 is a slope)."""
import numpy as np
from scipy.interpolate import CubicSpline


def fmt(v):
    return " ".join(repr(float(a)) for a in v)


def test_splines_match_scipy(tool):
    rng = np.random.default_rng(4730)
    cases, lines = [], []
    for n in (3, 5, 12, 40):
        for kind in ("ends", "given", "natural", "mixed"):
            x = np.cumsum(rng.uniform(0.2, 2.0, n)).astype(np.float32)
            y = rng.normal(size=n).astype(np.float32)
            x64, y64 = x.astype(np.float64), y.astype(np.float64)
            s0 = (y64[1] - y64[0]) / (x64[1] - x64[0])
            s1 = (y64[-1] - y64[-2]) / (x64[-1] - x64[-2])
            if kind == "ends":
                ref = CubicSpline(x64, y64, bc_type=((1, s0), (1, s1)))
                extra = ""
            elif kind == "given":
                yp1, ypn = rng.normal(), rng.normal()
                ref = CubicSpline(x64, y64, bc_type=((1, yp1), (1, ypn)))
                extra = f" {yp1!r} {ypn!r}"
            elif kind == "natural":
                ref = CubicSpline(x64, y64, bc_type="natural")
                extra = " 9.9e32 9.9e32"
            else:
                ref = CubicSpline(x64, y64, bc_type=((1, 1.0e30), (2, 0.0)))
                extra = " 1e30 1.0000001e30"
            t = np.sort(rng.uniform(x64[0], x64[-1], 15)).astype(np.float32)
            word = "ends" if kind == "ends" else "given"
            lines.append(f"{word} {n} {fmt(x)} {fmt(y)}{extra} {len(t)} {fmt(t)}")
            cases.append((kind, ref, x64, t.astype(np.float64), np.abs(y64).max()))
    out = tool("legacy_spline_tool", input_text="\n".join(lines) + "\n").strip("\n").split("\n")
    assert len(out) == len(cases)
    for (kind, ref, x64, t, scale), row in zip(cases, out):
        vals = np.array(row.split(), dtype=np.float64)
        n = len(x64)
        if kind == "mixed":
            # a slope of 1e30 makes the first second derivative huge: only the natural end is compared
            assert vals[n - 1] == 0.0
            continue
        y2 = ref(x64, 2)
        y2scale = 1 + np.abs(y2).max()
        np.testing.assert_allclose(vals[:n], y2, rtol=0, atol=2e-4 * y2scale, err_msg=kind)
        np.testing.assert_allclose(vals[n:], ref(t), rtol=0, atol=2e-5 * (scale + y2scale), err_msg=kind)
