"""Random patterns written by the pattern writers and read back, both by
numpy from the file's text and by the suite's readers of the layouts (the
older free-format, G41 and XY-sigma readers): every intensity, deviation,
abscissa and header value comes back within what its text holds, the text
as precise as its field allows, and no field prints asterisks.

Steps from 1e-4 to 100, up to 20000 points, values up to 1e10, fixed seeds;
then the corners: 20000 points in the finest and the coarsest steps.
Runs diffpatt_write_tool and legacy_pattern_tool."""
import math
import re

import numpy as np
import pytest

F32 = np.float32
SEEDS = range(1, 25)
CORNERS = [(20000, 1e-4, 99.99), (20000, 100.0, 0.0), (20000, 99.9999, 12.3456)]
CASES = [("seed", s) for s in SEEDS] + [("corner", c) for c in range(len(CORNERS))]


def ulp(v):
    return float(np.spacing(F32(abs(v))))


def log_uniform(rng, lo, hi, size=None):
    return np.exp(rng.uniform(math.log(lo), math.log(hi), size))


def pattern(kind, key, ymax_cap):
    """n points from x0 in steps of step held to single precision, intensities
    log-uniform from 1 to the cap with a tenth of them negative down to -1e10,
    variances |y| + 1, header values log-uniform up to 1e9 and 1e18."""
    rng = np.random.default_rng(1000 * key + (7 if kind == "corner" else 0))
    n = int(log_uniform(rng, 11, 20000))
    step = float(log_uniform(rng, 1e-4, 100))
    x0 = float(rng.uniform(0, 100))
    if kind == "corner":
        n, step, x0 = CORNERS[key]
    x = (np.arange(n, dtype=F32) * F32(step) + F32(x0)).astype(F32)
    mag = log_uniform(rng, 1, ymax_cap, n)
    neg = rng.uniform(size=n) < 0.1
    y = np.where(neg, -log_uniform(rng, 1, 1e10, n), mag).astype(F32)
    sigma = (np.abs(y) + F32(1)).astype(F32)
    head = dict(ts=float(F32(log_uniform(rng, 0.1, 1e9))), tset=float(F32(log_uniform(rng, 0.1, 1e9))),
                monitor=float(F32(log_uniform(rng, 1, 1e18))), norm=float(F32(log_uniform(rng, 1, 1e18))))
    return x, y, sigma, head


def write(tool, tmp_path, writer, x, y, sigma, head, interpolate=True):
    src = tmp_path / f"{writer}.bin"
    ymax = float(y.max())
    header = np.array([head["ts"], head["tset"], head["monitor"], head["norm"], ymax, float(interpolate), 1.0, 0.0],
                      dtype=F32)
    with open(src, "wb") as f:
        f.write(np.int32(len(x)).tobytes())
        f.write(header.tobytes())
        for a in (x, y, sigma):
            f.write(a.astype(F32).tobytes())
    out = tmp_path / f"{writer}.dat"
    res = tool("diffpatt_write_tool", writer, src, out)
    assert res.strip() == "ierr 0", res
    text = out.read_text()
    assert "*" not in text
    return out, text.splitlines()


def half_unit(token):
    """Half a unit of the last digit a number's text holds."""
    m = re.fullmatch(r"[-+]?(\d*)\.?(\d*)(?:[EeDd]([-+]?\d+))?", token)
    assert m, token
    exp = int(m.group(3) or 0)
    return 0.5 * 10.0 ** (exp - len(m.group(2)))


def check_value(token, value, w, d, what):
    """A value written in a field of w columns with d decimals: in the most
    precise form that fits (d decimals where they fit, else at least the
    digits of the exponent form of w columns), its text within w columns
    (one more with the blank that sets it apart), read back within its last
    digit."""
    assert len(token) <= w, (what, token)
    h = half_unit(token)
    assert h <= max(0.5 * 10.0 ** -d, abs(value) * 0.5 * 10.0 ** -(w - 7)) * (1 + 1e-12), (what, token, value)
    assert abs(float(token) - value) <= h + ulp(value), (what, token, value)
    return h


def step_rebuilds(x, token, d):
    """Whether the step's text rebuilds the last abscissa within half a unit
    of the layout's d-th decimal and one unit of its last place."""
    n = len(x)
    return abs(float(x[0]) + (n - 1) * float(F32(token)) - float(x[-1])) <= 0.5 * 10.0 ** -d + ulp(x[-1])


def check_abscissae(xs, x, tol_extra, what):
    """Abscissae a reader rebuilt (or read) against the pattern's, within
    tol_extra and a few units of their last place (the readers' and the
    pattern's own single-precision sums)."""
    tol = tol_extra + 3 * np.spacing(np.abs(x).astype(F32)).astype(float)
    bad = np.nonzero(np.abs(np.asarray(xs, dtype=float) - x.astype(float)) > tol)[0]
    assert bad.size == 0, (what, bad[:5], np.asarray(xs)[bad[:5]], x[bad[:5]])


def rebuilt(x1, step, n):
    """x(i) = (i - 1) * step + x(1), in single precision as the readers do."""
    return (np.arange(n, dtype=F32) * F32(step) + F32(x1)).astype(F32)


def read_legacy(tool, reader, path):
    out = tool("legacy_pattern_tool", reader, path).splitlines()
    assert out[0] == "error 0 ", out[0]
    head = dict(line.split(" ", 1) for line in out[1:8])
    pts = np.array([[float(v) for v in line.split()] for line in out[8:]]).reshape(-1, 3)
    return int(head["npoints"]), head, pts


def nint(a):
    """Nearest integer, halves away from zero."""
    a = a.astype(float)
    return np.sign(a) * np.floor(np.abs(a) + 0.5)


@pytest.mark.parametrize("kind,key", CASES)
def test_free_format(tool, tmp_path, kind, key):
    x, y, sigma, head = pattern(kind, key, 1e10)
    n = len(x)
    path, lines = write(tool, tmp_path, "fre", x, y, sigma, head)
    tok = lines[0].split()
    assert lines[0].endswith("  Random pattern")
    check_value(tok[0], float(x[0]), 14, 6, "first x")
    check_value(tok[2], float(x[-1]), 14, 6, "last x")
    assert len(tok[1]) <= 14
    # the intensities as integers, each giving back its single-precision value
    vals = np.array(" ".join(lines[1:]).split(), dtype=float)
    assert len(lines) == 1 + (n + 9) // 10
    assert vals.size == n
    want = nint(y).astype(F32)
    assert np.array_equal(vals.astype(F32), want)
    # the abscissae rebuilt from the first x (6 decimals) and the step, which
    # rebuilds the last one within half a unit of the 6th decimal and its
    # last place
    assert step_rebuilds(x, tok[1], 6), tok[1]
    far = 1e-6 + ulp(x[-1])
    check_abscissae(rebuilt(tok[0], tok[1], n), x, far, "free format, rebuilt")
    # the suite's reader of the layout
    count, _, pts = read_legacy(tool, "free", path)
    assert count == n
    check_abscissae(pts[:, 0], x, far, "free format, read")
    assert np.array_equal(pts[:, 1].astype(F32), want)


@pytest.mark.parametrize("kind,key", CASES)
def test_instrm5(tool, tmp_path, kind, key):
    # The layout refuses patterns whose largest intensity is above 1e9.
    x, y, sigma, head = pattern(kind, key, 1e9)
    n = len(x)
    path, lines = write(tool, tmp_path, "insv", x, y, sigma, head)
    assert lines[2] == "! Npoints TSample  TSetting Variance    Norm-Monitor           Monitor"
    numbers = lines[3].split()
    assert len(numbers) == 6
    assert int(numbers[0]) == n and int(numbers[3]) == 1
    check_value(numbers[1], head["ts"], 10, 3, "sample temperature")
    check_value(numbers[2], head["tset"], 10, 3, "set-point temperature")
    check_value(numbers[4], head["monitor"], 18, 1, "monitor")
    check_value(numbers[5], head["norm"], 18, 1, "norm. monitor")
    rng_tok = lines[4].split()
    assert len(rng_tok) == 3
    check_value(rng_tok[0], float(x[0]), 12, 5, "first x")
    check_value(rng_tok[2], float(x[-1]), 12, 5, "last x")
    rows = (n + 7) // 8
    assert len(lines) == 5 + 2 * rows
    dev = np.sqrt(sigma.astype(float))
    for block, want in ((lines[5:5 + rows], y.astype(float)), (lines[5 + rows:], dev)):
        tokens = " ".join(block).split()
        assert len(tokens) == n
        for t, v in zip(tokens, want):
            check_value(t, v, 14, 2, "block value")
    assert len(rng_tok[1]) <= 12 and step_rebuilds(x, rng_tok[1], 5), rng_tok[1]
    far = 1e-5 + ulp(x[-1])
    check_abscissae(rebuilt(rng_tok[0], rng_tok[1], n), x, far, "INSTRM5, rebuilt")
    count, head_back, pts = read_legacy(tool, "g41", path)
    assert count == n
    check_abscissae(pts[:, 0], x, far, "INSTRM5, read")
    tol = np.array([half_unit(t) for t in " ".join(lines[5:5 + rows]).split()])
    assert np.all(np.abs(pts[:, 1] - y.astype(float)) <= tol + 2 * np.spacing(np.abs(y)))
    tol = np.array([half_unit(t) for t in " ".join(lines[5 + rows:]).split()])
    assert np.all(np.abs(np.sqrt(pts[:, 2]) - dev) <= tol + 4 * np.spacing(dev.astype(F32)))


@pytest.mark.parametrize("plain", [False, True])
@pytest.mark.parametrize("kind,key", CASES)
def test_xydata(tool, tmp_path, kind, key, plain):
    x, y, sigma, head = pattern(kind, key, 1e10)
    n = len(x)
    path, lines = write(tool, tmp_path, "xysp" if plain else "xys", x, y, sigma, head)
    assert lines[0] == "XYDATA"
    if not plain:
        temp = lines[3].split()
        assert temp[0] == "TEMP" and len(temp) == 3
        check_value(temp[1], head["ts"], 10, 3, "sample temperature")
        check_value(temp[2], head["tset"], 10, 3, "set-point temperature")
        inter = lines[4].split()
        assert inter[:4] == ["INTER", "1.0000", "1.0000", "2"], lines[4]
        # StepIn rebuilds the last abscissa within half a unit of the 5th
        # decimal, or holds the step of the range to as many decimals as its
        # eight columns take
        step_in = inter[4]
        mean = (float(x[-1]) - float(x[0])) / (n - 1)
        assert len(step_in) <= 8
        assert step_rebuilds(x, step_in, 5) or (len(step_in) == 8 and abs(float(step_in) - mean) <= half_unit(step_in)
                                                 + ulp(mean)), (step_in, mean)
    # the points follow the column heading
    heading = max(i for i, line in enumerate(lines) if line.startswith("!     "))
    data = lines[heading + 1:]
    assert len(data) == n
    dev = np.sqrt(sigma.astype(float))
    cols = np.array([line.split() for line in data])
    assert cols.shape == (n, 3)
    for k, want in enumerate((x.astype(float), y.astype(float), dev)):
        for t, v in zip(cols[:, k], want):
            check_value(t, v, 14, 5, f"column {k + 1}")
    count, head_back, pts = read_legacy(tool, "xysigma", path)
    assert count == n
    assert head_back["constant"] == ("0" if plain else "1")
    check_abscissae(pts[:, 0], x, 5e-6, "XYDATA, read")
    tol = np.array([half_unit(t) for t in cols[:, 1]])
    assert np.all(np.abs(pts[:, 1] - y.astype(float)) <= tol + 2 * np.spacing(np.abs(y)))
    tol = np.array([half_unit(t) for t in cols[:, 2]])
    assert np.all(np.abs(np.sqrt(pts[:, 2]) - dev) <= tol + 4 * np.spacing(dev.astype(F32)))



@pytest.mark.parametrize("writer,reader", [("xys", "xysigma"), ("insv", "g41"), ("fre", "free")])
def test_values_the_decimals_show_as_zero(tool, tmp_path, writer, reader):
    """Intensities and deviations not 0 that the layout's decimals (or the
    free format's rounding to integers) would show as 0 are written in the
    exponent form and read back as themselves, by numpy from the text and by
    the suite's readers of the layouts; 0 stays 0."""
    y = np.array([1e-7, 0.0, -2.5e-8, 0.004, 0.3, -0.25, 1e-30, 3.0e-3, 12.0, 0.0, 0.6, 2.0], dtype=F32)
    sigma = np.array([1e-14, 1.0, 4e-18, 1e-6, 0.09, 0.04, 1e-40, 0.0, 12.0, 1.0, 1.0, 4.0], dtype=F32)
    x = (np.float32(10) + np.arange(len(y), dtype=F32) * F32(0.5)).astype(F32)
    head = dict(ts=295.0, tset=0.0, monitor=1e5, norm=1e5)
    path, lines = write(tool, tmp_path, writer, x, y, sigma, head, interpolate=False)
    count, _, pts = read_legacy(tool, reader, path)
    assert count == len(y)
    dev = np.sqrt(sigma.astype(float)).astype(F32)
    if writer == "fre":
        # integers, but for the values not 0 that round to 0: those in the
        # one or two digits of eight columns, of their sign
        tiny = (y != 0) & (np.abs(y) < 0.5)
        got = pts[:, 1].astype(F32)
        assert np.array_equal(got[~tiny], nint(y[~tiny]).astype(F32)), got
        assert np.all(np.sign(got[tiny]) == np.sign(y[tiny]))
        np.testing.assert_allclose(got[tiny], y[tiny], rtol=0.21)
        return
    assert np.array_equal(pts[:, 1].astype(F32), y), pts[:, 1]
    if writer == "xys":
        written = np.array([line.split() for line in lines[-len(y):]], dtype=float)
    else:
        written = np.array(" ".join(lines[-2 * ((len(y) + 7) // 8):]).split(), dtype=float).reshape(2, -1).T
        written = np.column_stack([x, written])
    assert np.array_equal(written[:, 1].astype(F32), y)
    # deviations within the decimals of the field, never 0 where they are not
    np.testing.assert_allclose(written[:, 2], dev, rtol=1e-6, atol=5e-6 if writer == "xys" else 5e-3)
    assert np.array_equal(written[:, 2] > 0, dev > 0)
    # the readers take a variance below 1e-6 as one of 1 (their rule for a
    # point of no weight); every other as written
    back = np.where(written[:, 2] ** 2 < 1e-6, 1.0, written[:, 2] ** 2)
    np.testing.assert_allclose(pts[:, 2], back, rtol=1e-6)
