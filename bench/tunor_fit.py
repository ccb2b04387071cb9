#!/usr/bin/python3
"""Benchmark of a Tunor run: 10000 and 40000 synthetic reflections
(four-circle, flat detector) with 12 free parameters, from a fixed seed, on
the default number of threads.

Reference, measured in the same run: scipy.optimize.least_squares
(method "lm", x_scale "jac") on the same numpy forward model (the one of the
end-to-end tests, tests/python/tunor_synth.py, vectorised) and the same
objective, the residuals 4 dx, 4 dz and 4 domega of every reflection, from
the same start. The two take turns, three times (--runs), so that a change
in the machine's load falls on both. Printed for each size: the medians of
both wall times, both numbers of evaluations, the time ratio Tunor / scipy
(goal: at most 0.5), both chi2 (the sum of squares over nref - n) and their
ratio Tunor / scipy (goal: at most 1.01, Tunor reaches the minimum).

  /usr/bin/python3 bench/tunor_fit.py [--build build] [--n 10000 40000] [--runs 3]
"""
import argparse
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np
from scipy.optimize import least_squares

SOURCE = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(SOURCE / "tests" / "python"))
import tunor_synth as ts  # noqa: E402
import targets  # noqa: E402

TRUTH = np.array([1.2, 0.3, -0.5, 0.4, 0.2, -0.15, 5.4, 6.1, 7.3, 90.0, 101.0, 90.0, 25.0, -15.0, 40.0])
VARY = ["wave", "offset_x", "offset_y", "offset_z", "offset_ome", "offset_chi", "b_1", "c_1", "beta_1",
        "phix_1_1", "phiy_1_1", "phiz_1_1"]
STEP = {"wave": 1.003, "b_1": 1.002, "c_1": 1.002}
SHIFT = {"offset_x": 0.2, "offset_y": -0.3, "offset_z": 0.2, "offset_ome": 0.1, "offset_chi": 0.1,
         "beta_1": 0.05, "phix_1_1": 0.3, "phiy_1_1": -0.2, "phiz_1_1": 0.25}
TIME_GOAL = 0.5
CHI2_GOAL = 1.01


def job(folder, n):
    """Writes the job of n reflections into folder; (setup, data, start)."""
    setup = ts.Setup(geom="4c", ipsd=2)
    rng = np.random.default_rng(20261219)
    data = ts.make_data(TRUTH, setup, n, rng)
    data.x = data.x + rng.normal(0, 0.05, len(data.x))
    data.z = data.z + rng.normal(0, 0.05, len(data.z))
    data.w = data.w + rng.normal(0, 0.02, len(data.w))
    names = ts.names(0)
    start = TRUTH.copy()
    for v in VARY:
        i = names.index(v)
        start[i] = start[i] * STEP[v] if v in STEP else start[i] + SHIFT[v]
    ts.write_job(folder, TRUTH, start, setup, data, VARY, tol=1e-6)
    return setup, data, start


def one_size(exe, n, runs):
    names = ts.names(0)
    free = [names.index(v) for v in VARY]
    with tempfile.TemporaryDirectory() as d:
        setup, data, start = job(d, n)

        def fun(pf):
            p = start.copy()
            p[free] = pf
            return ts.residuals(p, setup, data)

        # the default threads: what a user gets
        env = {k: v for k, v in os.environ.items()
               if k not in ("OMP_NUM_THREADS", "OMP_WAIT_POLICY", "GOMP_SPINCOUNT", "VTLO_THREAD_SHARE")}
        t_tunor, t_ref = [], []
        for _ in range(runs):
            t0 = time.perf_counter()
            res = subprocess.run([str(exe), "job.vtl"], cwd=d, capture_output=True, text=True, env=env)
            t_tunor.append(time.perf_counter() - t0)
            if res.returncode != 0:
                print("Tunor failed:", res.stdout[-2000:])
                return 1
            t0 = time.perf_counter()
            ls = least_squares(fun, start[free], method="lm", x_scale="jac", ftol=1e-6, xtol=1e-6)
            t_ref.append(time.perf_counter() - t0)
    final = ts.parse_final(res.stdout)
    chi2_ref = 2 * ls.cost / (len(data.x) - len(VARY))
    tt, tr = statistics.median(t_tunor), statistics.median(t_ref)
    over = targets.above(tt / tr, TIME_GOAL) or targets.above(final['chi2'] / chi2_ref, CHI2_GOAL)
    print(f"Tunor {len(data.x)} reflections x {len(VARY)} parameters: {tt:.3f} s, {final['nfev']} evaluations, "
          f"chi2 {final['chi2']:.6g} | scipy least_squares lm: {tr:.3f} s, {ls.nfev} evaluations, "
          f"chi2 {chi2_ref:.6g} | time ratio {tt / tr:.3f} (goal <= {TIME_GOAL}) | chi2 ratio "
          f"{final['chi2'] / chi2_ref:.4f} (goal <= {CHI2_GOAL})" + over)
    return 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=str(SOURCE / "build"))
    ap.add_argument("--n", type=int, nargs="+", default=[10000, 40000])
    ap.add_argument("--runs", type=int, default=3)
    args = ap.parse_args()
    exe = (pathlib.Path(args.build) / "bin" / "Tunor").resolve()
    status = 0
    for n in args.n:
        status |= one_size(exe, n, max(args.runs, 1))
    return status


if __name__ == "__main__":
    sys.exit(main())
