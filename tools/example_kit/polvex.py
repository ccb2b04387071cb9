"""Polvex: two scans of a 640 x 256 cylindrical detector at gamma 40 whose
counts are a known powder pattern of two-theta (three Gaussian rings at 30,
45 and 55 degrees, FWHM 0.6, on a background of 20 counts); the second scan
has twice the counts and twice the monitor. The job polvex.vtl integrates a
band of 200 rows, normalises to a monitor of 1000 and writes one pattern per
scan (single) and their sum (sum). The known answer: each pattern is the
pattern put into the scans (the background level 20 within 2 %, each
ring's top within a step of its two-theta and its area above the background
within 1 % of the ring's), both singles are equal, and so is their sum."""
import numpy as np

from . import common  # noqa: F401 (the generators' folders on the import path)

import polvex_files as pf  # noqa: E402

RINGS = ((30.0, 400.0), (45.0, 900.0), (55.0, 250.0))
FWHM, BACKGROUND = 0.6, 20.0


def pattern(tth):
    s = FWHM / 2.3548200450309493
    y = np.full_like(tth, BACKGROUND)
    for c, a in RINGS:
        y = y + a * np.exp(-0.5 * ((tth - c) / s) ** 2)
    return y


def make(folder):
    pf.write_instrument(folder / "k3e.instr")
    counts = np.rint(pattern(pf.cell_tth())).astype(np.int32)
    pf.write_scan(folder / "000101.nxs", counts, monitor=1000.0)
    pf.write_scan(folder / "000102.nxs", 2 * counts, monitor=2000.0)
    (folder / "polvex.vtl").write_text(pf.job_text(["000101.nxs", "000102.nxs"], instrument="k3e.instr",
                                                   extra=["monitor 1000", "single", "sum"]))
    return dict(inputs=["k3e.instr", "000101.nxs", "000102.nxs", "polvex.vtl"])


def check(folder, out, rc, v, answer):
    v.check(rc == 0, f"Polvex exit status {rc}")
    files = ["000101.xys", "000102.xys", "000101_000102.xys"]
    for f in files:
        if not v.check((folder / f).exists(), f"{f} written"):
            return
    pats = {f: pf.read_xys(folder / f)[1:] for f in files}
    x, y, sd = pats["000101.xys"]
    step = float(x[1] - x[0])
    bg = (x > 62) & (x < 80)
    level = float(np.median(y[bg]))
    v.check(abs(level - BACKGROUND) <= 0.02 * BACKGROUND,
            f"background {level:.2f} between 62 and 80 degrees (put there: {BACKGROUND:.0f})")
    s = FWHM / 2.3548200450309493
    for c, a in RINGS:
        near = np.abs(x - c) < 3 * FWHM
        k = np.argmax(np.where(near, y, -np.inf))
        area = float(np.sum(y[near] - BACKGROUND) * step)
        want = a * s * np.sqrt(2 * np.pi)
        v.check(abs(x[k] - c) <= step and abs(area - want) <= 0.01 * want,
                f"ring at {x[k]:.3f} degrees (step {step:.3f}), area {area:.1f} above the background "
                f"(put at {c:.1f} with area {want:.1f})")
    for f in files[1:]:
        x2, y2, _ = pats[f]
        v.check(np.array_equal(x2, x) and np.allclose(y2, y, rtol=1e-5, atol=1e-3),
                f"{f} equals 000101.xys (same monitor-normalised pattern)")
    v.check(np.all(sd > 0), "every sigma positive")
