#!/usr/bin/python3
"""Benchmark of a Tunor run: 10000 synthetic reflections (four-circle, flat
detector) with 12 free parameters, from a fixed seed.

Reference, measured in the same run: scipy.optimize.least_squares
(method "lm", x_scale "jac") on the same numpy forward model (the one of the
end-to-end tests, tests/python/tunor_synth.py, vectorised) and the same
objective, the residuals 4 dx, 4 dz and 4 domega of every reflection, from
the same start. Printed: both wall times, both numbers of evaluations, the
time ratio Tunor / scipy (goal: at most 1), both chi2 (the sum of squares
over nref - n) and their ratio Tunor / scipy (goal: at most 1.01, Tunor
reaches the minimum).

  /usr/bin/python3 bench/tunor_fit.py [--build build] [--n 10000]
"""
import argparse
import pathlib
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


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=str(SOURCE / "build"))
    ap.add_argument("--n", type=int, default=10000)
    args = ap.parse_args()
    exe = (pathlib.Path(args.build) / "bin" / "Tunor").resolve()
    setup = ts.Setup(geom="4c", ipsd=2)
    rng = np.random.default_rng(20261219)
    data = ts.make_data(TRUTH, setup, args.n, rng)
    data.x = data.x + rng.normal(0, 0.05, len(data.x))
    data.z = data.z + rng.normal(0, 0.05, len(data.z))
    data.w = data.w + rng.normal(0, 0.02, len(data.w))
    names = ts.names(0)
    free = [names.index(v) for v in VARY]
    start = TRUTH.copy()
    for v in VARY:
        i = names.index(v)
        start[i] = start[i] * STEP[v] if v in STEP else start[i] + SHIFT[v]
    with tempfile.TemporaryDirectory() as d:
        ts.write_job(d, TRUTH, start, setup, data, VARY, tol=1e-6)
        t0 = time.perf_counter()
        res = subprocess.run([str(exe), "job.vtl"], cwd=d, capture_output=True, text=True)
        t_tunor = time.perf_counter() - t0
    if res.returncode != 0:
        print("Tunor failed:", res.stdout[-2000:])
        return 1
    final = ts.parse_final(res.stdout)

    def fun(pf):
        p = start.copy()
        p[free] = pf
        return ts.residuals(p, setup, data)

    t0 = time.perf_counter()
    ls = least_squares(fun, start[free], method="lm", x_scale="jac", ftol=1e-6, xtol=1e-6)
    t_ref = time.perf_counter() - t0
    chi2_ref = 2 * ls.cost / (len(data.x) - len(VARY))
    print(f"Tunor {len(data.x)} reflections x {len(VARY)} parameters: {t_tunor:.3f} s, {final['nfev']} evaluations, "
          f"chi2 {final['chi2']:.6g} | scipy least_squares lm: {t_ref:.3f} s, {ls.nfev} evaluations, "
          f"chi2 {chi2_ref:.6g} | time ratio {t_tunor / t_ref:.3f} (goal <= 1) | chi2 ratio "
          f"{final['chi2'] / chi2_ref:.4f} (goal <= 1.01)"
          + (targets.MARK if targets.above(t_tunor / t_ref, 1) or targets.above(final['chi2'] / chi2_ref, 1.01)
             else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
