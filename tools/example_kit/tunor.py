"""Tunor: 300 spots on a flat detector of a normal-beam diffractometer, made
from a known wavelength, detector and omega offsets, cell and orientation,
with Gaussian noise of SIGMA on x and z (millimetres) and omega (degrees).
The job starts from a perturbed cell, detector offsets and orientation and
refines the detector offsets x, y, z, the cell lengths b, c and the angle
beta, and the three orienting angles, with a tolerance of 1e-06 and at most
5000 evaluations (the wavelength and a are held: only
their ratio to d is seen; the omega offset is held: it turns the crystal
about the same axis as phiz). The residual of a spot is 4 times its
distance in (x, z, omega), so a noise of 0.25 in each gives residual
components of unit variance and the printed standard deviations are those of
the refined values. The known answer: every refined value within four of
its standard deviations of the truth, and the final chi2 (the residuals'
sum of squares over the spots less the free parameters) near 3."""
import numpy as np

from . import common  # noqa: F401 (the generators' folders on the import path)

import tunor_synth as ts  # noqa: E402

TRUTH = np.array([1.2, 0.3, -0.5, 0.4, 0.2, 0.0, 5.4, 6.1, 7.3, 90.0, 101.0, 90.0, 25.0, -15.0, 40.0])
VARY = ["offset_x", "offset_y", "offset_z", "b_1", "c_1", "beta_1", "phix_1_1", "phiy_1_1", "phiz_1_1"]
SIGMA = 0.25
SEED = 20261227
NSPOTS = 300


def make(folder):
    setup = ts.Setup(geom="nb", ipsd=2)
    rng = np.random.default_rng(SEED)
    data = ts.make_data(TRUTH, setup, NSPOTS, rng)
    data.x = data.x + rng.normal(0, SIGMA, len(data.x))
    data.z = data.z + rng.normal(0, SIGMA, len(data.z))
    data.w = data.w + rng.normal(0, SIGMA, len(data.w))
    names = ts.names(0)
    start = TRUTH.copy()
    shift = {"offset_x": 0.4, "offset_y": -0.6, "offset_z": 0.3, "beta_1": 0.2, "phix_1_1": 0.3,
             "phiy_1_1": -0.2, "phiz_1_1": 0.25}
    for name in VARY:
        i = names.index(name)
        start[i] = start[i] * 1.004 if name in ("b_1", "c_1") else start[i] + shift[name]
    ts.write_job(folder, TRUTH, start, setup, data, VARY, tol=1e-6, extra=["MAXFUN 5000"])
    return dict(inputs=["job.vtl", "inst.txt", "refl.txt"], truth={n: float(TRUTH[names.index(n)]) for n in VARY},
                spots=NSPOTS)


def check(folder, out, rc, v, answer):
    v.check(rc == 0, f"Tunor exit status {rc}")
    v.check((folder / "job.log").exists(), "job.log written")
    # the job's tolerance and evaluation limit echoed as it gives them
    v.check("    Tolerance for convergence:  1.00E-06\n" in out, "TOL 1e-06 echoed as 1.00E-06")
    v.check("    Number of cycles/function evaluations: 5000\n" in out, "MAXFUN 5000 echoed as 5000")
    final = ts.parse_final(out)
    v.note(final["text"])
    v.check(not final["undetermined"], f"every refined parameter determined by the data ({final['undetermined']})")
    v.check(final.get("unreachable", -1) == 0, f"{final.get('unreachable')} spots without setting angles")
    # chi2 is the sum over the spots of their residual squared, over the spots
    # less the free parameters: about 3 for three components of unit variance
    chi2 = final.get("chi2", float("nan"))
    v.check(2.4 < chi2 < 3.6, f"final chi2 {chi2:.4f} near 3 (three residual components of unit variance a spot)")
    for name, want in answer["truth"].items():
        got, sigma, code = final["params"][name]
        z = abs(got - want) / sigma if sigma > 0 else np.inf
        v.check(code == 1 and sigma > 0 and z <= 4.0,
                f"{name:9s} {got:12.6f} ({sigma:.6f}) against the truth {want:12.6f}: {z:.1f} standard deviations")
