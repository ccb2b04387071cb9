"""Ortel on noisy synthetic jobs against an independent fit: the generator's
double-precision model fitted to the same data by scipy.optimize.least_squares
with the same parameters, residuals and weights (angles in radians, positions
divided by DS0). The two optima agree within a fraction of Ortel's standard
deviations, each lies near the truth, and over many seeds the deviations from
the truth scaled by the printed standard deviations are distributed as they
should be."""
import pathlib
import sys

import numpy as np
import pytest
from scipy.optimize import least_squares

from ortel_files import ortel

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "ortel"))
import ortel_synth as osy  # noqa: E402
from synth import model  # noqa: E402

SEEDS = range(20)
# The job's finite increment: 0.05 keeps the float differences of detector
# positions well above their rounding, so the derivatives are sound.
EPS = 0.05
GEOMETRIES = {1: {}, 3: {}, 4: {}, 5: dict(ipsd=3)}


def one_seed(tmp_path, geometry, seed):
    rng = np.random.default_rng(1000 * geometry + seed)
    truth = osy.make_truth(geometry, **GEOMETRIES[geometry])
    refl = osy.add_noise(osy.reflections(truth, 40, rng), geometry, rng)
    start_cell = [c * 1.005 for c in truth.cell[:3]] + list(truth.cell[3:])
    nz = len(truth.zeros)
    nb = geometry == 4
    zero_flags = [1, 0, 1] if nb else [1] * nz
    start_zeros = [0.0, truth.zeros[1], 0.0] if nb else [0.0] * nz
    text = osy.job_text(truth, refl, start_cell=start_cell, zero_flags=zero_flags, start_zeros=start_zeros,
                        cycles=20, maxdev=1.0, eps=EPS)
    work = tmp_path / f"g{geometry}s{seed}"
    work.mkdir()
    (work / "n.dat").write_text(text)
    rc, out = ortel(work, "n.dat")
    assert rc == 0, out
    res = osy.read_ubfrom(work / "ubfrom.qev")
    assert res["false"] == 0
    vals, sig = osy.read_results((work / "n.lpt").read_text())
    rz = [k for k in range(nz) if zero_flags[k]]
    fm = osy.Fit_Model(truth, refl, rz, range(6), False, osy.euler(*truth.euler), start_cell, truth.wave,
                       start_zeros)
    fit = least_squares(fm.residuals, fm.start(), method="lm", xtol=1e-13, ftol=1e-13, gtol=1e-13)
    wave, zeros, cell, rot = fm.unpack(fit.x)
    u_sc = rot @ osy.euler(*truth.euler)
    ub = res["ub"]
    u_or = ub @ np.linalg.inv(model.b_matrix(res["cell"]))
    u_true = osy.euler(*truth.euler)
    n = len(rz)
    o_vals = np.concatenate([vals[:n], vals[n:n + 6]])
    o_sig = np.concatenate([sig[:n], sig[n:n + 6]])
    s_vals = np.concatenate([zeros[rz], cell])
    t_vals = np.concatenate([np.array(truth.zeros)[rz], truth.cell])
    dial_sigma = sig[-3:].max()
    return dict(o=o_vals, s=s_vals, t=t_vals, sig=o_sig, dial=dial_sigma, rot_os=osy.rotation_angle(u_or, u_sc),
                rot_ot=osy.rotation_angle(u_or, u_true))


@pytest.mark.parametrize("geometry", sorted(GEOMETRIES))
def test_noisy_fit_against_scipy(tmp_path, geometry):
    z = []
    for seed in SEEDS:
        r = one_seed(tmp_path, geometry, seed)
        assert np.all(r["sig"] > 0)
        assert np.all(np.abs(r["o"] - r["s"]) < 0.2 * r["sig"] + 6e-5), (seed, r["o"] - r["s"], r["sig"])
        assert r["rot_os"] < 0.2 * r["dial"] + 1e-5
        assert np.all(np.abs(r["o"] - r["t"]) < 4 * r["sig"] + 6e-5)
        assert r["rot_ot"] < 4 * np.sqrt(3) * r["dial"]
        z.extend((r["o"] - r["t"]) / r["sig"])
    z = np.array(z)
    assert abs(z.mean()) < 3 / np.sqrt(len(z))
    assert 0.8 < z.std() < 1.2
