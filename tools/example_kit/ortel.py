"""Ortel: a four-circle point-detector job (geometry code "p0d-4c") on 40
reflections made from a known cell, orientation, wavelength and zero
offsets, with Gaussian noise of 0.01 degrees on the angles. The job starts
from a cell 0.5 % too long and zero offsets of 0; it refines the three zero
offsets and the six cell parameters (and the orientation, always). The
reflections are in the file example.hkl, named by the blank line after the
cell line. The known answer: every refined value within four of its printed
standard deviations of the truth, and the refined UB turned from the true
one by no more than four times its orientation's standard deviations."""
import numpy as np

from . import common  # noqa: F401 (the generators' folders on the import path)

import ortel_synth as osy  # noqa: E402

GEOMETRY = 3
SEED = 20261227
NREFL = 40


def make(folder):
    rng = np.random.default_rng(SEED)
    truth = osy.make_truth(GEOMETRY)
    refl = osy.add_noise(osy.reflections(truth, NREFL, rng), GEOMETRY, rng)
    start_cell = [c * 1.005 for c in truth.cell[:3]] + list(truth.cell[3:])
    text = osy.job_text(truth, refl, start_cell=start_cell, zero_flags=[1, 1, 1], start_zeros=[0.0, 0.0, 0.0],
                        cycles=20, maxdev=1.0, eps=0.05, title="Example: p0d-4c, zero offsets and cell refined")
    lines = text.splitlines()
    header, reflections = lines[:5], lines[5:]
    (folder / "example.dat").write_text("\n".join(header + [""]) + "\n")
    (folder / "example.hkl").write_text("\n".join(reflections) + "\n")
    return dict(inputs=["example.dat", "example.hkl"], zeros=list(truth.zeros), cell=list(truth.cell),
                ub=truth.ub.tolist(), wave=truth.wave)


def check(folder, out, rc, v, answer):
    v.check(rc == 0, f"Ortel exit status {rc}")
    listing = folder / "example.lpt"
    if not v.check(listing.exists() and (folder / "ubfrom.qev").exists(), "example.lpt and ubfrom.qev written"):
        return
    vals, sig = osy.read_results(listing.read_text())
    if not v.check(len(vals) == 12, f"{len(vals)} refined values in the final table (3 zeros, 6 cell, 3 dials)"):
        return
    want = np.array(answer["zeros"] + answer["cell"])
    names = ["2theta zero", "omega zero", "chi zero", "a", "b", "c", "alpha", "beta", "gamma"]
    worst = 0.0
    for name, got, s, w in zip(names, vals[:9], sig[:9], want):
        z = abs(got - w) / s if s > 0 else np.inf
        worst = max(worst, z)
        v.check(s > 0 and z <= 4.0, f"{name:11s} {got:10.5f} ({s:.5f}) against the truth {w:10.5f}: "
                                    f"{z:.1f} standard deviations")
    res = osy.read_ubfrom(folder / "ubfrom.qev")
    ub = res["ub"]
    angle = float(osy.rotation_angle(ub, np.array(answer["ub"])))
    limit = 4 * np.sqrt(3) * sig[9:].max()
    v.check(angle <= limit, f"orientation turned {angle:.5f} degrees from the truth (limit {limit:.5f})")
    v.note(f"ubfrom.qev: cell {' '.join(f'{c:.4f}' for c in res['cell'])}, {res['count']} reflections, "
           f"{res['false']} false")
    return worst
