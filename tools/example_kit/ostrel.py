"""Ostrel: a scan of 12 frames whose angles (omega, chi, phi, 2theta) are the
four-circle settings, worked out from a known UB matrix and wavelength, of
12 reflections of integer indices. The known answer: on every frame Ostrel
prints the indices of that frame's reflection, within 0.002."""
import numpy as np

from . import common  # noqa: F401 (the generators' folders on the import path)

import nexus_files as nf  # noqa: E402
from synth import model, tarvo as gen  # noqa: E402

WAVE = 1.2
CELL = (4.6, 5.1, 5.7, 90.0, 97.0, 90.0)
HKL = [(1, 0, 0), (0, 1, 1), (1, 1, 0), (2, 0, -1), (1, -1, 1), (0, 2, 0), (2, 1, 1), (-1, 1, 2),
       (1, 2, -1), (3, 0, 1), (0, 0, 2), (2, -2, 1)]


def make(folder):
    rng = np.random.default_rng(20261227)
    ub = model.random_rotation(rng) @ model.b_matrix(CELL)
    rows = []
    for h in HKL:
        phi = float(rng.uniform(-60, 60))
        chi, om, gam, nu = gen.four_circle_setting(ub @ np.array(h, float), WAVE, phi)
        rows.append((om, chi, phi, gam))
    a = np.array(rows)
    n = len(rows)
    cols = [("omega", a[:, 0]), ("chi", a[:, 1]), ("phi", a[:, 2]), ("2theta", a[:, 3]),
            ("Monitor1", np.full(n, 1000.0))]
    nf.write_oxn(str(folder / "scan.nxs"), counts_shape=(n, 4, 3), columns=cols, ub=ub)
    ub_text = "\n".join(" ".join(f"{x:.8f}" for x in row) for row in ub)
    (folder / "ostrel.inp").write_text(f"scan.nxs\n{WAVE}\n{ub_text}\n")
    return dict(inputs=["scan.nxs", "ostrel.inp"], hkl=HKL, angles=a.tolist())


def check(folder, out, rc, v, answer):
    v.check(rc == 0, f"Ostrel exit status {rc}")
    rows = []
    for line in out.splitlines():
        w = line.split()
        if len(w) == 8 and w[0].isdigit():
            rows.append([float(x) for x in w])
    if not v.check(len(rows) == len(answer["hkl"]), f"{len(rows)} frame lines (the scan has {len(answer['hkl'])})"):
        return
    worst = 0.0
    for r, h, a in zip(rows, answer["hkl"], answer["angles"]):
        d = float(np.max(np.abs(np.array(r[5:]) - h)))
        worst = max(worst, d)
        v.check(d <= 0.002 and np.allclose(r[1:5], a, atol=0.001),
                f"frame {int(r[0]):2d}: h k l {r[5]:7.3f} {r[6]:7.3f} {r[7]:7.3f}, set for {h}")
