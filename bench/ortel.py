#!/usr/bin/env python3
"""Benchmark of Ortel's refinement against scipy.optimize.least_squares on the
same data with the synthetic generator's double-precision model (2-point
Jacobian), measured in the same run.

Jobs: N = 1e3 and 1e4 reflections, geometries f2d-4c and p0d-4c, 12 refined
parameters, 20 cycles without convergence tests, the first suitable orienting
pair (the optimised search over all pairs, whose cost grows with N^2, is timed
at N = 1e3). Printed: wall time, peak RSS, the scratch file's size, and the
ratio of Ortel's time per model evaluation (cycles x (n + 1) + 1 passes over N)
to scipy's time per function evaluation (nfev + n per Jacobian)."""
import argparse
import os
import pathlib
import subprocess
import sys
import time

import numpy as np
from scipy.optimize import least_squares

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "ortel"))
import ortel_synth as osy  # noqa: E402
import targets  # noqa: E402

CYCLES = 20


def make_job(folder, geometry, n, ori):
    rng = np.random.default_rng(geometry * 7 + n)
    truth = osy.make_truth(geometry)
    refl = osy.add_noise(osy.reflections(truth, n, rng), geometry, rng)
    start_cell = [c * 1.005 for c in truth.cell[:3]] + list(truth.cell[3:])
    cell_flags = (1, 1, 1, 1, 1, 1) if geometry == 3 else (1, 1, 1, 1, 0, 0)
    text = osy.job_text(truth, refl, start_cell=start_cell, cell_flags=cell_flags, cycles=CYCLES, conv=0,
                        ori=ori, out=0, disk=0, maxdev=1.0, eps=0.05)
    path = folder / f"g{geometry}_n{n}_o{ori}.dat"
    path.write_text(text)
    return truth, refl, start_cell, cell_flags, path


def peak_kb(pid):
    """The high-water mark of the program's resident memory (after its exec)."""
    try:
        for line in open(f"/proc/{pid}/status"):
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    except OSError:
        pass
    return 0


def run_ortel(exe, job):
    t0 = time.perf_counter()
    p = subprocess.Popen([str(exe), job.name], cwd=job.parent, stdout=subprocess.DEVNULL)
    peak = 0
    while p.poll() is None:
        peak = max(peak, peak_kb(p.pid))
        time.sleep(0.005)
    wall = time.perf_counter() - t0
    if p.returncode != 0:
        raise SystemExit(f"Ortel failed on {job}")
    scratch = (job.parent / "PROGRAM_QEV_UB.tmp").stat().st_size
    return wall, peak / 1024.0, scratch


def run_scipy(truth, refl, start_cell, cell_flags):
    nz = len(truth.zeros)
    rc = [k for k in range(6) if cell_flags[k]]
    fm = osy.Fit_Model(truth, refl, range(nz), rc, False, osy.euler(*truth.euler), start_cell, truth.wave,
                       [0.0] * nz)
    t0 = time.perf_counter()
    fit = least_squares(fm.residuals, fm.start(), method="trf", jac="2-point", max_nfev=CYCLES * 2)
    wall = time.perf_counter() - t0
    nparm = len(fm.start())
    evals = fit.nfev + nparm * (fit.njev or 0)
    return wall, evals, nparm


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=str(ROOT / "build"))
    args = ap.parse_args()
    exe = pathlib.Path(args.build).resolve() / "bin" / "Ortel"
    work = pathlib.Path(os.environ.get("VTLO_BENCH_CACHE", pathlib.Path(args.build) / "bench-cache")) / "ortel"
    work.mkdir(parents=True, exist_ok=True)
    per_eval = {}
    print(f"{'job':>18} {'wall s':>8} {'RSS MB':>8} {'scratch MB':>10} {'s/eval':>10} {'scipy s/eval':>12} {'ratio':>7}")
    for geometry in (1, 3):
        for n, ori in ((1000, 1), (10000, 1), (1000, 0)):
            truth, refl, start_cell, flags, job = make_job(work, geometry, n, ori)
            wall, rss, scratch = run_ortel(exe, job)
            nparm = len(truth.zeros) + sum(flags) + 3
            ortel_evals = CYCLES * (nparm + 1) + 1
            o_eval = wall / ortel_evals
            s_wall, s_evals, _ = run_scipy(truth, refl, start_cell, flags)
            s_eval = s_wall / s_evals
            if ori == 1:
                per_eval[(geometry, n)] = o_eval
            print(f"{'g%d N=%d ori=%d' % (geometry, n, ori):>18} {wall:8.2f} {rss:8.1f} {scratch / 1e6:10.1f} "
                  f"{o_eval:10.2e} {s_eval:12.2e} {o_eval / s_eval:7.2f}")
        lin = per_eval[(geometry, 10000)] / 10000 / (per_eval[(geometry, 1000)] / 1000)
        print(f"   g{geometry}: time per evaluation and reflection, 1e4 against 1e3 reflections: {lin:.2f} (goal <= 1.5)"
              + targets.above(lin, 1.5))


if __name__ == "__main__":
    main()
