"""Summation of older powder numors against numpy: single-precision sums
in list order over the active numors, counts divided by the calibration's
efficiencies."""
import numpy as np


def _line(flags, effic, calib, numors):
    parts = [len(flags), len(effic), int(calib), *map(int, flags), *effic]
    for monitor, time, counts in numors:
        parts += [monitor, time, *counts]
    return " ".join(repr(float(v)) if isinstance(v, (float, np.floating)) else str(v) for v in parts)


def _expected(flags, effic, calib, numors):
    f32 = np.float32
    monitor, time = f32(0), f32(0)
    counts = np.zeros(len(effic), dtype=f32)
    for active, (m, t, c) in zip(flags, numors):
        if not active:
            continue
        monitor = f32(monitor + f32(m))
        time = f32(time + f32(t))
        c = np.asarray(c, dtype=f32)
        counts = (counts + (c / np.asarray(effic, dtype=f32) if calib else c)).astype(f32)
    return monitor, time, counts


def test_random_lists_sum_as_numpy(tool):
    rng = np.random.default_rng(20261219)
    cases = []
    for _ in range(40):
        m = int(rng.integers(1, 8))
        cells = int(rng.integers(1, 50))
        flags = [bool(v) for v in rng.integers(0, 2, m)]
        flags[int(rng.integers(0, m))] = True
        effic = [float(np.float32(v)) for v in rng.uniform(0.5, 2.0, cells)]
        calib = bool(rng.integers(0, 2))
        numors = [(float(np.float32(rng.uniform(1e3, 1e5))), float(np.float32(rng.uniform(10, 600))),
                   [float(v) for v in rng.integers(0, 100000, cells)]) for _ in range(m)]
        cases.append((flags, effic, calib, numors))
    out = tool("legacy_powder_sum_tool", input_text="\n".join(_line(*c) for c in cases) + "\n").splitlines()
    assert len(out) == len(cases)
    for case, text in zip(cases, out):
        got = np.array(text.split(), dtype=np.float64).astype(np.float32)
        monitor, time, counts = _expected(*case)
        assert got[0] == monitor and got[1] == time
        np.testing.assert_array_equal(got[2:], counts)
