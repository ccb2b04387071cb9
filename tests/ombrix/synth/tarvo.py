"""Synthetic Tarvo runs with known truth: one omega scan per numor, each
around one reflection of distinct indices.

The crystal has a true UB = U.B and the numors store a measurement UB that
differs from it by a small rotation and strain. Each numor's middle frame
(nframes div 2 + 1) sits at the setting angles the measurement UB gives:
four-circle with chi chosen so that nu = 0 (the institute's layout), or
normal beam with nu != 0 (the second layout, which has no monitor). The peak
lies where the true UB makes the reflection diffract with the other circles
fixed, placed by the detector offsets of an angle shift:
    d1 (rows)    = dist * dnu / p1
    d2 (columns) = (coupling * domega - cos(nu + dnu) * dgamma) * dist / p2
    df (frames)  = domega (degrees) / step
from the point (rows, columns, frame) at which the numors' setting angles
point, in detector coordinates counted from 1 (rows z, columns x): by
default Tarvo's calculated centre of HOR and VER 0, ((rows - 1) / 2,
(cols - 1) / 2, nframes div 2 + 1); a run of another centre (the detector's
middle, ((rows + 1) / 2, (cols + 1) / 2), say) wants the HOR and VER that
move the calculated centre there.

Peaks are voxelised uniform ellipsoids of one shape on a flat background
(absent reflections have none); the truth records the injected integrated
counts of each numor. The readers at the end take a run's .col, flag and
.ubm outputs apart for the checks.
"""
import json
import math
import pathlib
import subprocess

import numpy as np

from . import model
from . import nexus


class Setup:
    rows = 24            # first detector coordinate (z)
    cols = 32            # second (x)
    p1 = 1.5             # mm, rows
    p2 = 2.0             # mm, columns
    dist = 488.0
    nframes = 40
    step = 0.1
    wave = 1.2
    cell = (4.6, 5.1, 5.7, 90.0, 97.0, 90.0)
    axes = (2.0, 2.5, 3.5)   # semi-axes of every peak along rows, columns, frames
    background = 1
    strong = 200              # counts per peak voxel
    weak = 3
    monitor = 1000.0
    delta_deg = 0.25          # rotation of the measurement UB away from the true one
    strain = 0.002            # and its strain


def _omega_setting(z1, wave):
    om, ok = model.omega_root(z1, wave)
    return float(om[0]), bool(ok[0])


def four_circle_setting(z1, wave, phi):
    """chi (nu = 0), omega and gamma of z1 at the given phi, or None."""
    v = model.phi_mat(phi) @ z1
    # chi about the beam axis brings v into the horizontal plane.
    chi = np.degrees(np.arctan2(v[2], v[0]))
    z = model.chi_mat(chi) @ v
    if abs(z[2]) > 1e-9:
        chi += 180.0
        z = model.chi_mat(chi) @ v
    om, ok = _omega_setting(z, wave)
    if not ok:
        return None
    g, n = model.gamma_nu(model.lab_vector(np.atleast_2d(z), om), wave)
    return chi, om, float(g[0]), float(n[0])


def angles_at(z1, wave, phi, chi):
    """omega, gamma, nu where z1 diffracts with phi and chi fixed, or None."""
    z = model.chi_mat(chi) @ (model.phi_mat(phi) @ z1)
    om, ok = _omega_setting(z, wave)
    if not ok:
        return None
    g, n = model.gamma_nu(model.lab_vector(np.atleast_2d(z), om), wave)
    return om, float(g[0]), float(n[0])


def offsets(dgamma, domega, dnu, nu, s=Setup, coupling=0.0):
    """Detector offsets (rows, columns, frames) of an angle shift (degrees)."""
    r = np.radians
    d1 = s.dist * r(dnu) / s.p1
    d2 = (coupling * r(domega) - np.cos(r(nu + dnu)) * r(dgamma)) * s.dist / s.p2
    return d1, d2, domega / s.step


def peak_frames(centre, s=Setup, value=1):
    """Counts [frames][x][z] of a uniform ellipsoid at centre (row, column,
    frame; counted from 1) on nothing; and its voxel count."""
    f, x, z = np.meshgrid(np.arange(1, s.nframes + 1), np.arange(1, s.cols + 1), np.arange(1, s.rows + 1),
                          indexing="ij")
    q = (((z - centre[0]) / s.axes[0]) ** 2 + ((x - centre[1]) / s.axes[1]) ** 2
         + ((f - centre[2]) / s.axes[2]) ** 2)
    inside = q < 1.0
    return inside.astype(np.int64) * value, int(inside.sum())


def make_ubs(rng, s=Setup, delta_deg=0.25, strain=0.002):
    """True UB and measurement UB (a small rotation and strain away)."""
    u = model.random_rotation(rng)
    ub_true = u @ model.b_matrix(s.cell)
    axis = rng.normal(size=3)
    rot = model.rotation_about(axis, delta_deg)
    stretch = np.eye(3) + np.diag(strain * rng.uniform(-1, 1, size=3))
    return ub_true, rot @ ub_true @ stretch


def candidate_indices(rng, limit=4):
    hkl = [(h, k, l) for h in range(-limit, limit + 1) for k in range(-limit, limit + 1)
           for l in range(-limit, limit + 1) if (h, k, l) != (0, 0, 0)]
    rng.shuffle(hkl)
    return hkl


def raw_description(job, step):
    """The raw numor's description for the writer tool (tests/tarvo/tarvo_raw_tool):
    header reals at their places (indices 1-3, angles 4-8, UB by rows 9-17,
    wavelength 18, scan start, step and width 36-38, coupling 43,
    temperatures 46-50), then per frame time and angles in thousandths,
    monitor, total and the pixels with the row fastest."""
    layout, name, counts, omegas, gam, nu, chi, phi, numor, h, ub, monitor, wave = job
    nf, nx, nz = counts.shape
    f = [0.0] * 50
    f[0:3] = h
    f[3:8] = [phi, chi, float(omegas[nf // 2]), gam, 0.0]
    f[8:17] = [float(v) for v in np.asarray(ub).ravel()]
    f[17] = wave
    f[35:38] = [float(omegas[0]), step, step * nf]
    f[42] = 0.0
    f[45:50] = [290.0, 290.0, 295.0, 0.0, 0.0]
    out = [f"{name} K12 {numor} {nf} {nx * nz} 2 2 1", " ".join(f"{v:.9g}" for v in f)]
    for i in range(nf):
        out.append(f"1000 {monitor:.9g} {int(counts[i].sum())} {1000 * omegas[i]:.9g} {1000 * gam:.9g}")
        out.append(" ".join(str(int(v)) for v in counts[i].ravel()))
    return "\n".join(out) + "\n"


def _write_numor(job):
    layout, name, counts, omegas, gam, nu, chi, phi, numor, h, ub, monitor, wave = job
    if layout == "oxn":
        nexus.write_scan(name, counts, omega=omegas, gamma=gam, nu=nu, monitor=monitor, time=1.0, chi=chi,
                         phi=phi, mode=1, wave=wave, numor=numor, hkl=h, ub=ub, compression=1)
    else:
        import nexus_files
        nexus_files.write_zebra(name, counts=counts, ub=ub, hkl=h, wave=wave,
                                motors={"sample/phi": [phi], "sample/chi": 0.0, "sample/rotation_angle": omegas,
                                        "ZEBRA/area_detector2/polar_angle": [gam],
                                        "ZEBRA/area_detector2/tilt_angle": [nu]})


def write_run(folder, *, layout="oxn", n_strong=16, n_weak=6, seed=1, poisson=False, first_numor=1001,
              s=Setup, raw_tool=None, index_limit=4, writer=None, n_absent=0, centre=None, efficiency=None):
    """Writes the numors into folder and truth.json; returns the truth.
    layout "oxn": <numor:06d>.nxs, four-circle, the institute's layout;
    "zebra": <numor:06d>.nxs, normal beam, no monitor; "raw": raw numors
    <numor:06d> of instrument k12, four-circle, written by raw_tool; any
    other layout: four-circle numors <numor:06d>, each job handed to
    writer(job, step) (tests/tarvo/synth writes the older instruments' block
    format so). The indices are drawn from |h|, |k|, |l| <= index_limit.
    n_absent numors of no peak (kind "absent") join the strong and weak
    ones; centre: the (row, column) the setting angles point at (default
    the calculated centre of HOR and VER 0, which tarvo_centre of
    tests/python/lab_geometry.py gives for any HOR and VER); efficiency:
    the detector efficiencies [row][column] a raw numor's counts are
    multiplied by as they are read (alphas.dat), so the counts written are
    drawn from the peak and background divided by them (Poisson counts
    only)."""
    if efficiency is not None and not poisson:
        raise ValueError("counts divided by the efficiencies are drawn as Poisson counts")
    raw = layout not in ("oxn", "zebra")
    rng = np.random.default_rng(seed)
    ub_true, ub_meas = make_ubs(rng, s, s.delta_deg, s.strain)
    if layout == "raw":
        ub_meas = np.round(ub_meas, 6)  # the header's six decimals
    elif raw:
        ub_meas = np.round(ub_meas, 8)  # the block format's eight decimals
    numors = []
    numor = first_numor
    cf = s.nframes // 2 + 1
    c1, c2 = ((s.rows - 1) * 0.5, (s.cols - 1) * 0.5) if centre is None else centre
    jobs = []
    kinds = ["strong"] * n_strong + ["weak"] * n_weak + ["absent"] * n_absent
    rng.shuffle(kinds)
    cand = iter(candidate_indices(rng, index_limit))
    for kind in kinds:
        while True:
            h = np.array(next(cand), dtype=float)
            if layout != "zebra":
                phi = float(rng.uniform(-60, 60))
                st = four_circle_setting(ub_meas @ h, s.wave, phi)
                if st is None:
                    continue
                chi, om, gam, nu = st
                tr = angles_at(ub_true @ h, s.wave, phi, chi)
            else:
                phi, chi = 0.0, 0.0
                gam_a, om_a, nu_a, ok = model.nb_angles(np.atleast_2d(ub_meas @ h), s.wave)
                if not ok[0]:
                    continue
                gam, om, nu = float(gam_a[0]), float(om_a[0]), float(nu_a[0])
                tr = angles_at(ub_true @ h, s.wave, 0.0, 0.0)
            if tr is None or not (15.0 < gam < 120.0) or abs(nu) > 25.0:
                continue
            om_t, gam_t, nu_t = tr
            d1, d2, df = offsets(gam_t - gam, om_t - om, nu_t - nu, nu, s)
            centre = (c1 + d1, c2 + d2, cf + df)
            # Inside the window with room for the shell.
            if abs(d1) < 2.5 and abs(d2) < 2.5 and abs(df) < 2.5:
                break
        value = {"strong": s.strong, "weak": s.weak, "absent": 0}[kind]
        peak, nvox = peak_frames(centre, s, value)
        mean = peak + s.background
        if efficiency is not None:
            mean = mean / np.asarray(efficiency, float).T[None, :, :]
        counts = rng.poisson(mean) if poisson else mean
        counts = counts.astype(np.int32)
        omegas = om + (np.arange(1, s.nframes + 1) - cf) * s.step
        name = f"{folder}/{numor:06d}" + ("" if raw else ".nxs")
        jobs.append((layout, name, counts, omegas, gam, nu, chi, phi, numor, tuple(h),
                     ub_meas, s.monitor, s.wave))
        numors.append(dict(numor=numor, hkl=[float(v) for v in h], kind=kind, counts=float(value * nvox),
                           voxels=nvox, centre=[float(v) for v in centre], gamma=gam, nu=nu, omega=om,
                           chi=chi, phi=phi, gamma_true=gam_t, nu_true=nu_t, omega_true=om_t))
        numor += 1
    # The files are written here, one after another: a pool of forked
    # processes would copy the test runner's threads and HDF5's state, and a
    # forked writer has died of it.
    if writer is not None:
        for job in jobs:
            writer(job, s.step)
    elif layout == "raw":
        text = "".join(raw_description(job, s.step) for job in jobs)
        res = subprocess.run([str(raw_tool)], input=text, capture_output=True, text=True)
        if res.returncode != 0:
            raise RuntimeError(f"{raw_tool} failed: {res.stderr}")
    else:
        for job in jobs:
            _write_numor(job)
    truth = dict(layout=layout, ub_true=ub_true.tolist(), ub_meas=ub_meas.tolist(),
                 cell_true=list(model.cell_from_ub(ub_true)), numors=numors,
                 setup=dict(rows=s.rows, cols=s.cols, p1=s.p1, p2=s.p2, dist=s.dist, nframes=s.nframes,
                            step=s.step, wave=s.wave, monitor=s.monitor))
    with open(f"{folder}/truth.json", "w") as f:
        json.dump(truth, f, indent=1)
    return truth


def config_text(data, first, last, *, add=1, ref=-1, ub=None, sig=2.0, s=Setup, extra="", nexus=True, pri=3):
    """A keyword configuration for a run over numors first..last (pri: the
    print level of its listing)."""
    lines = ["TARVO", "INS k12"] + (["NXS"] if nexus else []) + [f"DAT {data}", f"NPI {s.rows} {s.cols} {s.p1} {s.p2}",
             f"DET {s.dist}", f"IJK 5 {s.rows - 4} 9 {s.cols - 8} 1 {s.nframes}", f"ADD {add}", f"REF {ref}",
             f"SIG {sig}", "ELL 150", f"PRI {pri}", "CAR 0"]
    if ub is not None:
        lines.append("UB_")
        lines += [" ".join(f"{v:.8f}" for v in row) for row in ub]
    lines += extra.splitlines()
    lines += ["NUM", f"{first} {last}"]
    return "\n".join(lines) + "\n"


# ---------------------------------------------------------------------------
# Readers of a run's outputs

def col_lines(path):
    """numor -> (h, k, l, I, sigma, flag) of an integer-index .col file."""
    out = {}
    for line in pathlib.Path(path).read_text().splitlines():
        # I6, 3I4, 2F10.2 (a large value in fewer decimals), angles, temperature, kind.
        out[int(line[:6])] = (int(line[6:10]), int(line[10:14]), int(line[14:18]), float(line[18:28]),
                              float(line[28:38]), line[-1])
    return out


def flag_lines(text):
    """numor -> the 17 flag marks of the flag lines."""
    out = {}
    for line in text.splitlines():
        w = line.split()
        if len(w) == 19 and w[0].isdigit() and w[1] in "SW":
            out[int(w[0])] = w[1:18]
    return out


def ubm_solution(path):
    """The last block of .ubm: distance and offsets, UB', direct cell."""
    lines = pathlib.Path(path).read_text().splitlines()
    i = max(k for k, l in enumerate(lines) if "! Dist. sample-detector" in l)
    d = [float(v) for v in lines[i][:40].split()]
    ub = np.array([[float(v) for v in lines[i + r][:45].split()] for r in (1, 2, 3)])
    cell = [float(v) for v in lines[i + 4][:60].split()]
    return d, ub, cell


def lorentz(n, truth, scale, true_angles=False):
    """The Lorentz and scale factor at the measurement's angles, or (a run
    with the refined UB) at the angles where the peak lies."""
    s = truth["setup"]
    g, nu = (n["gamma_true"], n["nu_true"]) if true_angles else (n["gamma"], n["nu"])
    return s["step"] * math.sin(math.radians(g)) * math.cos(math.radians(nu)) / 0.05 * scale
