"""py_vtlo_sxtal_geom: the README's snippet as written (a detector pixel to
its gamma and nu, then the scattering vector), and index.py, a short
program that indexes 30 spots: it turns each spot's pixel on a flat
256 x 128 detector into gamma and nu (ganu_from_xz), its angles into a
scattering vector (z1frnb, normal beam) and searches the UB matrix of the
known cell and group (ubfrqcel). The spots were made forward from a known UB
matrix (monoclinic P 1 21/c 1, general reflections) on the same detector.
The known answer: the snippet's gamma, nu and q as worked by hand; the best
UB found equals the true one up to a symmetry of the lattice, and indexes
every spot to integers."""
import numpy as np

from . import common, readme  # noqa: F401 (common: the generators' folders on the import path)

from synth import model  # noqa: E402

CELL = (5.4, 6.1, 7.3, 90.0, 101.0, 90.0)
WAVE, DIST, NH, NV, PIX = 1.2, 500.0, 256, 128, 1.0

INDEX_PY = '''\
"""Indexes the spots of spots.txt (px pz gamma_D nu_D omega, one spot a line)
of a flat 256 x 128 detector of 1 mm pixels 500 mm from the sample, normal
beam, wavelength 1.2: each spot's gamma and nu, its scattering vector, then
a search of UB matrices for the cell and group."""
import sys

import numpy as np
import py_vtlo_sxtal_geom as g

spots = np.loadtxt("spots.txt", ndmin=2)
npix = np.array([256, 128], np.int32)
pisi = np.array([1.0, 1.0], np.float32)
offsets = np.zeros(3, np.float32)
q = []
for px, pz, ga_d, nu_d, om in spots:
    code, msg, ga, nu = g.ganu_from_xz(px, pz, ga_d, nu_d, 2, npix, pisi, 500.0, offsets, 3)
    if code != 0:
        sys.exit(f"ganu_from_xz: {msg}")
    code, msg, z1 = g.z1frnb(1.2, ga, om, nu)
    if code != 0:
        sys.exit(f"z1frnb: {msg}")
    q.append(z1)
q = np.array(q, np.float32)  # one vector a row
cell = np.array([5.4, 6.1, 7.3, 90.0, 101.0, 90.0], np.float32)
code, msg, ubs, rfacs = g.ubfrqcel("P 1 21/c 1", q, cell, 30, 3, 40.0, 0.01, 0.2)
if code != 0:
    sys.exit(f"ubfrqcel: {msg}")
print(f"{ubs.shape[2]} UB matrices found; the best, R-factor {rfacs[0]:.5f}:")
for row in ubs[:, :, 0]:
    print(" ".join(f"{v:12.8f}" for v in row))
print("indices of the spots:")
for h in np.linalg.solve(ubs[:, :, 0].astype(float), q.T.astype(float)).T:
    print(" ".join(f"{v:8.4f}" for v in h))
'''


def spot_of(ub, h, gd_off, nd_off):
    """(px, pz, gamma_D, nu_D, omega) of reflection h, or None: its normal-beam
    setting, the detector turned near it, and the pixel of the flat detector
    (origin code 3: pixel 1, 1 at the bottom left; pixel k centred on k - 0.5
    pixel widths from the edge) where the ray lands: the pixel at (x, z) from
    the detector's centre sees gamma_D + atan(x / D) and nu_D + atan(z /
    hypot(x, D))."""
    g, om, nu, ok = model.nb_angles(np.atleast_2d(ub @ h), WAVE)
    if not ok[0]:
        return None
    g, om, nu = float(g[0]), float(om[0]), float(nu[0])
    if not 10.0 < abs(g) < 150.0 or abs(nu) > 30.0:
        return None
    gd, nd = round(g + gd_off, 3), round(nu + nd_off, 3)
    x = DIST * np.tan(np.radians(g - gd))
    z = np.hypot(x, DIST) * np.tan(np.radians(nu - nd))
    px, pz = x / PIX + 0.5 + NH / 2, z / PIX + 0.5 + NV / 2
    if not (2 < px < NH - 2 and 2 < pz < NV - 2):
        return None
    return px, pz, gd, nd, om


def make(folder):
    rng = np.random.default_rng(20261227)
    ub = model.random_rotation(rng) @ model.b_matrix(CELL)
    rows, hkl = [], []
    while len(rows) < 30:
        h = rng.integers(-4, 5, 3)
        if not np.all(h != 0) or any(np.array_equal(h, k) for k in hkl):
            continue
        s = spot_of(ub, h.astype(float), rng.uniform(-4, 4), rng.uniform(-3, 3))
        if s is not None:
            rows.append(s)
            hkl.append(h)
    (folder / "spots.txt").write_text("".join(" ".join(f"{v:.5f}" for v in r) + "\n" for r in rows))
    (folder / "index.py").write_text(INDEX_PY)
    (folder / "snippet.sh").write_text(readme.snippet("py_vtlo_sxtal_geom"))
    return dict(inputs=["spots.txt", "index.py", "snippet.sh"], ub=ub.tolist(), hkl=[h.tolist() for h in hkl])


def snippet_answer():
    """gamma and nu of pixel (100.5, 64.5) of the flat detector at gamma 30,
    and its scattering vector at omega 20, worked by hand."""
    x = (100.5 - 0.5 - NH / 2) * PIX
    z = (64.5 - 0.5 - NV / 2) * PIX
    gamma = 30.0 + np.degrees(np.arctan2(x, DIST))
    nu = np.degrees(np.arctan2(z, np.hypot(x, DIST)))
    q = model.z1frnb(WAVE, gamma, 20.0, nu)
    return gamma, nu, np.asarray(q, float).ravel()


def check(folder, out, rc, v, answer):
    v.check(rc == 0, f"exit status {rc}")
    lines = out.splitlines()
    gamma, nu, q = snippet_answer()
    first = next((l.split() for l in lines if l.startswith("0 ")), None)
    qline = next((l for l in lines if l.startswith("0  [") or l.startswith("0 [")), None)
    if v.check(first is not None and len(first) == 3, f"the README snippet printed gamma and nu: {first}"):
        v.check(abs(float(first[1]) - gamma) < 1e-3 and abs(float(first[2]) - nu) < 1e-3,
                f"gamma {first[1]}, nu {first[2]} (worked by hand: {gamma:.4f}, {nu:.4f})")
    if v.check(qline is not None, "the README snippet printed the scattering vector"):
        got = np.array([float(t) for t in qline.split("[", 1)[1].split("]")[0].split()])
        v.check(got.shape == (3,) and np.allclose(got, q, atol=1e-5), f"q {got} (worked by hand: {np.round(q, 6)})")
    k = next((i for i, l in enumerate(lines) if "UB matrices found" in l), None)
    if not v.check(k is not None, "index.py found UB matrices"):
        return
    ub = np.array([[float(t) for t in lines[k + 1 + r].split()] for r in range(3)])
    true = np.array(answer["ub"])
    m = np.linalg.solve(true, ub)
    mi = np.rint(m)
    g = true.T @ true
    v.check(np.allclose(m, mi, atol=2e-3) and round(abs(np.linalg.det(mi))) == 1
            and np.allclose(mi.T @ g @ mi, g, rtol=1e-6, atol=1e-9),
            "the best UB is the true one turned by a symmetry of the lattice "
            f"(UB_true^-1 UB = {mi.astype(int).tolist()})")
    h = np.array([[float(t) for t in l.split()] for l in lines[k + 5:k + 5 + len(answer["hkl"])]])
    v.check(h.shape == (len(answer["hkl"]), 3) and np.abs(h - np.rint(h)).max() < 0.01,
            f"all {len(h)} spots indexed to integers (largest distance {np.abs(h - np.rint(h)).max():.4f})")
