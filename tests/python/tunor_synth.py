"""Synthetic Tunor jobs with known truth.

The forward model is written from the geometry of the spot prediction (the
detector arm at gD, nD; flat or curved detector; offsets) and the
normal-beam setting angles, on top of the synthetic-data model of
tests/ombrix/synth (model.py: setting angles, frames, rotations; files.py:
the instrument writer). Everything is double precision and vectorised.

Parameter vector (Tunor's order for one phase, one twin): wave, offset_x,
offset_y, offset_z, offset_ome, offset_chi, a, b, c, alpha, beta, gamma,
the propagation-vector components, phix, phiy, phiz (degrees).
"""
import pathlib
import sys
from dataclasses import dataclass, field

import numpy as np

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "ombrix"))
from synth import files, model  # noqa: E402

NAMES_BASE = ["wave", "offset_x", "offset_y", "offset_z", "offset_ome", "offset_chi",
              "a_1", "b_1", "c_1", "alpha_1", "beta_1", "gamma_1"]


def names(nkv):
    kv = [f"kv_{c}_{k}_1" for k in range(1, nkv + 1) for c in (1, 2, 3)]
    return NAMES_BASE + kv + ["phix_1_1", "phiy_1_1", "phiz_1_1"]


def metric_star(cell):
    a, b, c, al, be, ga = cell
    g = np.array([[a * a, a * b * model.cosd(ga), a * c * model.cosd(be)],
                  [a * b * model.cosd(ga), b * b, b * c * model.cosd(al)],
                  [a * c * model.cosd(be), b * c * model.cosd(al), c * c]])
    return np.linalg.inv(g)


def b_upper(cell):
    """The upper-triangular B with B^T B = G*."""
    return np.linalg.cholesky(metric_star(cell)).T


def rx(a):
    c, s = model.cosd(a), model.sind(a)
    return np.array([[1, 0, 0], [0, c, -s], [0, s, c]])


def ry(a):
    c, s = model.cosd(a), model.sind(a)
    return np.array([[c, 0, s], [0, 1, 0], [-s, 0, c]])


def rz(a):
    c, s = model.cosd(a), model.sind(a)
    return np.array([[c, -s, 0], [s, c, 0], [0, 0, 1]])


def u_matrix(phix, phiy, phiz):
    return rz(phiz) @ ry(phiy) @ rx(phix)


@dataclass
class Setup:
    geom: str = "nb"          # "nb" or "4c"
    ipsd: int = 2             # 2 flat, 3 curved
    frame: str = "z-up"
    dist: float = 400.0
    nx: int = 512
    nz: int = 256
    gap: float = 1.0
    nkv: int = 0


@dataclass
class Data:
    hkl: np.ndarray           # n x (3 + nkv) integers
    gd: np.ndarray
    nd: np.ndarray            # nb: detector nu; 4c: chi
    phi: np.ndarray           # 4c only
    x: np.ndarray = field(default=None)
    z: np.ndarray = field(default=None)
    w: np.ndarray = field(default=None)


def chi_phi(z1, chi, phi):
    """X(chi) Phi(phi) z1 row by row (the chi and phi circles of model.py)."""
    c, s = model.cosd(phi), model.sind(phi)
    v = np.stack([c * z1[:, 0] + s * z1[:, 1], -s * z1[:, 0] + c * z1[:, 1], z1[:, 2]], axis=1)
    c, s = model.cosd(chi), model.sind(chi)
    return np.stack([c * v[:, 0] + s * v[:, 2], v[:, 1], -s * v[:, 0] + c * v[:, 2]], axis=1)


def predict(p, setup, data):
    """Calculated x, z (mm) and omega (degrees), and whether the setting
    angles exist, for the parameter vector p."""
    p = np.asarray(p, dtype=float)
    wave, ox, oy, oz, oome, ochi = p[:6]
    cell = p[6:12]
    kv = p[12:12 + 3 * setup.nkv].reshape(setup.nkv, 3)
    phix, phiy, phiz = p[12 + 3 * setup.nkv:15 + 3 * setup.nkv]
    ub = u_matrix(phix, phiy, phiz) @ b_upper(cell)
    q = data.hkl[:, :3].astype(float)
    for k in range(setup.nkv):
        q = q + data.hkl[:, 3 + k:4 + k] * kv[k]
    z1 = q @ ub.T
    if setup.geom == "4c":
        z1 = chi_phi(z1, data.nd + ochi, data.phi)
    gamma, omega, nu, ok = model.nb_angles(z1, wave)
    gamma = np.where(ok, gamma, 0.0)
    omega = np.where(ok, omega, 0.0)
    nu = np.where(ok, nu, 0.0)
    dn = nu if setup.geom == "4c" else nu - data.nd
    d = setup.dist + oy
    if setup.ipsd == 2:
        dg = gamma - data.gd
        xc = d * np.tan(np.radians(dg)) - ox
        zc = d * np.tan(np.radians(dn)) / model.cosd(dg) - oz
    else:
        xc, zc = model.curved_detector_mm(gamma, dn, data.gd, 0.0, d)
        xc, zc = xc - ox, zc - oz
    return xc, zc, omega - oome, ok


def stacked(p, setup, data):
    """The differences dx, dz, domega of every reflection, by component."""
    xc, zc, wc, _ = predict(p, setup, data)
    return np.concatenate([data.x - xc, data.z - zc, data.w - wc])


def residuals(p, setup, data):
    """The residuals Tunor minimises, 4 dx, 4 dz and 4 domega of every
    reflection (here by component): their sum of squares is the sum over
    the reflections of 16 (dx^2 + dz^2 + domega^2)."""
    return 4.0 * stacked(p, setup, data)


def make_data(truth, setup, n, rng, hmax=6):
    """n reflections of the truth spread over the detector and the angles."""
    rows = []
    tries = 0
    while len(rows) < n and tries < 50:
        tries += 1
        hkl = rng.integers(-hmax, hmax + 1, size=(4 * n, 3))
        hkl = hkl[np.any(hkl != 0, axis=1)]
        if setup.nkv:
            m = rng.integers(-1, 2, size=(len(hkl), setup.nkv))
            hkl = np.hstack([hkl, m])
        gd_off = np.round(rng.uniform(-15, 15, len(hkl)), 3)
        nd_off = np.round(rng.uniform(-8, 8, len(hkl)), 3)
        chi = np.round(rng.uniform(-40, 40, len(hkl)), 3)
        phi = np.round(rng.uniform(-180, 180, len(hkl)), 3)
        probe = Data(hkl, np.zeros(len(hkl)), chi if setup.geom == "4c" else np.zeros(len(hkl)), phi)
        # angles of the truth with the arm at 0, then the arm set near the spot
        _, _, _, ok = predict(truth, setup, probe)
        p = np.asarray(truth, dtype=float)
        wave = p[0]
        ub = u_matrix(*p[12 + 3 * setup.nkv:15 + 3 * setup.nkv]) @ b_upper(p[6:12])
        q = hkl[:, :3].astype(float)
        kv = p[12:12 + 3 * setup.nkv].reshape(setup.nkv, 3)
        for k in range(setup.nkv):
            q = q + hkl[:, 3 + k:4 + k] * kv[k]
        z1 = q @ ub.T
        if setup.geom == "4c":
            z1 = chi_phi(z1, chi + p[5], phi)
        g, om, nu, ok2 = model.nb_angles(z1, wave)
        ok2 &= np.abs(om) < 165  # away from the +-180 fold of omega
        ok = ok & ok2 & (np.abs(g) > 10) & (np.abs(g) < 150)
        if setup.geom == "4c":
            ok &= np.abs(nu) < 15
            nd = chi
        else:
            ok &= np.abs(nu) < 40
            nd = np.round(nu + nd_off, 3)
        gd = np.round(g + gd_off, 3)
        for i in np.nonzero(ok)[0]:
            rows.append((hkl[i], gd[i], nd[i], phi[i]))
            if len(rows) >= n:
                break
    hkl = np.array([r[0] for r in rows])
    data = Data(hkl, np.array([r[1] for r in rows]), np.array([r[2] for r in rows]), np.array([r[3] for r in rows]))
    xc, zc, wc, ok = predict(truth, setup, data)
    assert ok.all()
    data.x, data.z, data.w = xc, zc, wc
    return data


def instrument_text(start, setup):
    det = model.Detector(nx=setup.nx, nz=setup.nz, dist=setup.dist, gap_x=setup.gap, gap_z=setup.gap,
                         wave=start[0])
    return files.instrument_text(det, ipsd=setup.ipsd, det_off=start[1:4], frame=setup.frame,
                                 motors=("gamma", "omega", "nu", "phi", "chi"),
                                 offsets={"omega": start[4], "chi": start[5]})


def reflection_text(data, setup):
    lines = ["synthetic reflections"]
    for i in range(len(data.hkl)):
        idx = " ".join(str(int(v)) for v in data.hkl[i])
        if setup.geom == "4c":
            ang = f"{data.gd[i]:.4f} {data.w[i]:.6f} {data.nd[i]:.4f} {data.phi[i]:.4f}"
        else:
            ang = f"{data.gd[i]:.4f} {data.w[i]:.6f} {data.nd[i]:.4f}"
        lines.append(f"{idx} {data.x[i]:.6f} {data.z[i]:.6f} {ang}")
    return "\n".join(lines) + "\n"


def job_text(start, setup, vary, *, given=(), tol=1e-6, extra=()):
    """The job: instrument and reflection files, the start values (those in
    given through WAVE and OFFSET lines, the others through the instrument
    file), the phase block with the start cell and UB, and the VARY lines."""
    start = np.asarray(start, dtype=float)
    keys = {0: "WAVE", 1: "OFFSET_X", 2: "OFFSET_Y", 3: "OFFSET_Z", 4: "OFFSET_OME", 5: "OFFSET_CHI"}
    lines = [f"GEOMETRY {setup.geom}", "INSTRUMENT_FILE inst.txt", "REFLECTION_FILE refl.txt"]
    for k in given:
        lines.append(f"{keys[k]} {start[k]:.6f}")
    lines.append(f"PHASE {setup.nkv} 1 T")
    lines.append(" ".join(f"{v:.6f}" for v in start[6:12]))
    for k in range(setup.nkv):
        lines.append(" ".join(f"{v:.6f}" for v in start[12 + 3 * k:15 + 3 * k]))
    ub = u_matrix(*start[12 + 3 * setup.nkv:15 + 3 * setup.nkv]) @ b_upper(start[6:12])
    lines += [" ".join(f"{v:.9f}" for v in row) for row in ub]
    lines.append(f"TOL {tol:g}")
    lines += [f"VARY {v}" for v in vary]
    lines += list(extra)
    return "\n".join(lines) + "\n"


def write_job(folder, truth, start, setup, data, vary, **kw):
    folder = pathlib.Path(folder)
    # the instrument file holds the start values not given in the job
    inst_start = np.array(start, dtype=float)
    given = kw.get("given", ())
    for k in given:
        inst_start[k] = truth[k]  # the job's line overrides it
    (folder / "inst.txt").write_text(instrument_text(inst_start, setup))
    (folder / "refl.txt").write_text(reflection_text(data, setup))
    (folder / "job.vtl").write_text(job_text(start, setup, vary, **kw))


def parse_final(out):
    """The final block of a run: text, chi2, singular, parameters (value,
    sigma, code; sigma None for one not determined by the data, those also
    under "undetermined", with the warning line), unreachable."""
    lines = out.splitlines()
    k = lines.index(" => Result of the refinement:")
    res = {"text": lines[k + 1].strip(), "singular": False, "params": {}, "refused": None, "undetermined": [],
           "warning": None}
    for line in lines[k + 2:]:
        s = line.split()
        if line.startswith("    Final Chi2:"):
            res["chi2"] = float(s[-1])
        elif line.startswith("    Warning! Singular"):
            res["singular"] = True
        elif line.startswith("    Reflections without setting angles"):
            res["unreachable"] = int(s[-1])
        elif line.startswith("    Evaluations of the cost:"):
            res["nfev"] = int(s[-1])
        elif line.startswith("    The fit ended"):
            res["refused"] = line
        elif line.startswith("    Warning! Not determined by the data"):
            res["warning"] = line
        elif line.endswith("  not determined by the data") and len(s) == 8:
            res["params"][s[0]] = (float(s[1]), None, int(s[2]))
            res["undetermined"].append(s[0])
        elif len(s) == 4 and s[0] != "Parameter":
            res["params"][s[0]] = (float(s[1]), float(s[2]), int(s[3]))
        if line.startswith(" => Total CPU-time"):
            break
    return res
