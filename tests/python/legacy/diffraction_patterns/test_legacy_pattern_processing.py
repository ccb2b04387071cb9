"""The older pattern processing operations against numpy and scipy: the peak
width against scipy.signal.peak_widths, merged patterns against scipy's
CubicSpline with the end-interval slopes, polynomial backgrounds against
numpy's polyval."""
import numpy as np
from scipy.interpolate import CubicSpline
from scipy.signal import peak_widths

TOOL = "legacy_pattern_processing_tool"


def f32(a):
    return np.asarray(a, dtype=np.float32).astype(np.float64)


def run(tool, args, text):
    out = tool(TOOL, *args, input_text=text).strip("\n").split("\n")
    flag, _, message = out[0].partition(" ")[2].partition(" ")
    return flag == "1", message, out[1:]


def test_peak_width_matches_scipy_peak_widths(tool):
    rng = np.random.default_rng(30114)
    for _ in range(25):
        step = rng.uniform(0.01, 0.1)
        n = 401
        x = 10.0 + step * np.arange(n)
        centre = x[0] + step * rng.uniform(150, 250)
        fwhm = step * rng.uniform(6.0, 30.0)
        height = rng.uniform(50.0, 5000.0)
        bg = rng.uniform(0.0, 100.0)
        sig = fwhm / (2.0 * np.sqrt(2.0 * np.log(2.0)))
        y = f32(bg + height * np.exp(-0.5 * ((x - centre) / sig) ** 2))
        x = f32(x)
        i = int(np.argmax(y))
        text = "".join(f"{a:.9g} {b:.9g}\n" for a, b in zip(x, y))
        err, msg, out = run(tool, ["fwhm", f"{x[i]:.9g}", f"{y[i]:.9g}", f"{bg:.9g}", f"{2.0 * fwhm:.9g}"], text)
        assert not err, msg
        # peak_widths measures from the top of the sampled peak down to its
        # lowest base, which is the flat background here.
        want = peak_widths(y, [i], rel_height=(y[i] - bg) / (y[i] - y.min()) * 0.5)[0][0] * step
        assert abs(float(out[0]) - want) < 0.01 * step, (float(out[0]), want)


def test_peak_width_half_level_outside_the_pattern(tool):
    # A peak at the first point: the left crossing would need point 0.
    text = "".join(f"{k} {v}\n" for k, v in enumerate([20, 10, 5, 0, 0]))
    err, msg, out = run(tool, ["fwhm", "0", "20", "0", "3"], text)
    assert err and msg == "The half level is not crossed inside the pattern!"
    assert float(out[0]) == -1.0


def spline_at(x, y, xi):
    s0 = (y[1] - y[0]) / (x[1] - x[0])
    sn = (y[-1] - y[-2]) / (x[-1] - x[-2])
    return CubicSpline(x, y, bc_type=((1, s0), (1, sn)))(xi)


def located(x, xi):
    """Index (0-based) of the point below xi, as the bisection finds it."""
    k = np.searchsorted(x, xi, side="left") - 1
    return np.clip(k, 0, len(x) - 1)


def test_merge_matches_scaled_cubic_splines(tool):
    rng = np.random.default_rng(30115)
    for npat in (2, 3):
        pats = []
        text = ""
        for j in range(npat):
            step = rng.uniform(0.02, 0.06)
            n = int(rng.integers(40, 90))
            x0 = 5.0 + rng.uniform(0.0, 1.5)
            x = f32(x0 + step * np.arange(n))
            y = f32(rng.uniform(100.0, 200.0) * (1.5 + np.sin(x * (1.0 + j))))
            s = f32(rng.uniform(1.0, 20.0, n))
            var = j != 1
            ymax = float(np.float32(y.max()))
            pats.append((x, y, s, var, ymax, float(np.float32(step))))
            text += f"{n} {step:.9g} {ymax:.9g} {int(var)}\n"
            text += "".join(f"{a:.9g} {b:.9g} {c:.9g}\n" for a, b, c in zip(x, y, s))
        for norm in (None, 1000.0):
            args = ["merge"] + ([] if norm is None else [str(norm)])
            err, msg, out = run(tool, args, text)
            assert not err, msg
            head = dict(line.split(" ", 1) for line in out[:5])
            pts = np.array([[float(v) for v in line.split()] for line in out[5:]])
            nrm = max(p[4] for p in pats) if norm is None else norm
            assert np.float32(head["monitor"]) == np.float32(nrm)
            assert np.float32(head["xmax"]) == np.float32(max(p[0][-1] for p in pats))
            assert np.float32(head["step"]) == np.float32(min(p[5] for p in pats))
            assert int(head["npoints"]) == len(pts)
            xi = f32(pts[:, 0])
            want_y = np.zeros(len(xi))
            want_s = np.zeros(len(xi))
            count = np.zeros(len(xi), dtype=int)
            for x, y, s, var, ymax, _ in pats:
                inside = (xi >= x[0]) & (xi <= x[-1])
                f = nrm / ymax
                want_y[inside] += f * spline_at(x, y, xi[inside])
                sk = s[located(x, xi[inside])]
                want_s[inside] += f * f * (sk if var else sk * sk)
                count[inside] += 1
            assert np.array_equal(pts[:, 3].astype(int), count)
            covered = count > 0
            want_y[covered] /= count[covered]
            want_s[covered] /= count[covered] ** 2
            want_s[~covered] = 1.0
            assert np.allclose(pts[:, 1], want_y, rtol=5e-5, atol=1e-3 * nrm / 1000.0)
            assert np.allclose(pts[:, 2], want_s, rtol=5e-5, atol=1e-6)


def test_polynomial_backgrounds_match_polyval(tool, tmp_path):
    rng = np.random.default_rng(30117)
    for nc in (1, 3, 6):
        c = f32(rng.uniform(-5.0, 5.0, nc))
        x = f32(np.sort(rng.uniform(5.0, 150.0, 200)))
        xs = "".join(f"{v:.9g}\n" for v in x)
        origin = float(np.float32(rng.uniform(20.0, 80.0)))
        err, msg, out = run(tool, ["poly", f"{origin:.9g}"],
                            f"{nc}\n" + " ".join(f"{v:.9g}" for v in c) + "\n" + xs)
        assert not err, msg
        t = f32(x / origin - 1.0)
        want = np.polynomial.polynomial.polyval(t, c)
        scale = np.polynomial.polynomial.polyval(np.abs(t), np.abs(c))
        assert np.all(np.abs(np.array(out, dtype=float) - want) <= 1e-5 * scale + 1e-6)
        # the same coefficients as the first column of a background file
        f = tmp_path / f"bg{nc}.pol"
        f.write_text("! coefficients\n" + "".join(f"{v:.9g}  0.0\n" for v in c))
        err, msg, out = run(tool, ["polfile", str(f)], xs)
        assert not err, msg
        t = f32(x / 50.0 - 1.0)
        want = np.polynomial.polynomial.polyval(t, c)
        scale = np.polynomial.polynomial.polyval(np.abs(t), np.abs(c))
        assert np.all(np.abs(np.array(out, dtype=float) - want) <= 1e-5 * scale + 1e-6)
