"""Seeded synthetic jobs for Ortel with known truth (test data, not a tool).

Reflections are computed forward in double precision from a known cell, an
orientation U (given Euler angles), a wavelength and zero offsets: the
diffraction condition is solved for every reflection and the diffracted ray
is intersected with the flat or cylindrical detector in 3D. The conventions
are those of the diffractometer model of the synthetic Ombrix data (lab
frame y along the beam, z up; Phi/Omega about z, X(chi) about y; a lab vector
is Omega X Phi times the phi-axis vector); the zero offsets enter as the
program defines them:

* p0d-4c: observed (2theta, omega, chi) = true + (2theta0, omega0, chi0);
* p0d-nb, p0d-zd: observed (gamma, omega, nu) = true + offsets;
* f2d-4c, c2d-4c: the detector centre is X0 - XZ, Z0 - ZZ, the distance
  DS0 - DSZ, observed omega = true + OMZ, true chi = setting - CHIZ;
* f2d-nb: centre and distance as above, no omega offset.
"""
import pathlib
import sys
from dataclasses import dataclass, field

import numpy as np

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "ombrix"))
from synth import model  # noqa: E402

CODES = {1: "f2d-4c", 2: "f2d-nb", 3: "p0d-4c", 4: "p0d-nb", 5: "c2d-4c", 8: "p0d-zd"}


def euler(a, b, c):
    """U = Rz(a) Ry(b) Rz(c), degrees."""
    return (model.rotation_about([0, 0, 1], a) @ model.rotation_about([0, 1, 0], b)
            @ model.rotation_about([0, 0, 1], c))


def rphi(w):
    c, s = np.cos(w), np.sin(w)
    return np.array([[c, s, 0.0], [-s, c, 0.0], [0.0, 0.0, 1.0]])


def rchi(x):
    c, s = np.cos(x), np.sin(x)
    return np.array([[c, 0.0, s], [0.0, 1.0, 0.0], [-s, 0.0, c]])


def wrap(a):
    """Radians into (-pi, pi]."""
    a = np.remainder(a + np.pi, 2 * np.pi) - np.pi
    return np.where(a == -np.pi, np.pi, a)


def nb_angles(v, lam, sign=1):
    """gamma, omega, nu (radians) with Omega(omega) v = k_f - k_i, or None."""
    q2 = v @ v
    sn = lam * v[2]
    if abs(sn) >= 0.98 or 0.5 * lam * np.sqrt(q2) >= 0.98:
        return None
    cn = np.sqrt(1 - sn * sn)
    c = (1 - lam * lam * q2 / 2) / cn
    if abs(c) >= 0.999:
        return None
    g = sign * np.arccos(c)
    t = np.array([np.sin(g) * cn, np.cos(g) * cn - 1.0]) / lam
    # Omega(w) turns v_xy by -w
    w = np.arctan2(v[1], v[0]) - np.arctan2(t[1], t[0])
    return g, wrap(w), np.arcsin(sn)


def ray(g, nu):
    return np.array([np.sin(g) * np.cos(nu), np.cos(g) * np.cos(nu), np.sin(nu)])


def flat_4c(k, g0, L, cx, cz):
    a = np.array([np.sin(g0), np.cos(g0), 0.0])
    h = np.array([np.cos(g0), -np.sin(g0), 0.0])
    p = L / (k @ a) * k
    return cx + p @ h, cz + p[2]


def flat_nb(k, g0, n0, L, cx, cz):
    c0, s0, c1, s1 = np.cos(g0), np.sin(g0), np.cos(n0), np.sin(n0)
    n = np.array([c1 * s0, c1 * c0, s1])
    ex = np.array([-c0, s0, 0.0])
    ez = np.array([-s1 * s0, -s1 * c0, c1])
    p = L / (k @ n) * k
    return cx + p @ ex, cz + p @ ez


def curved(k, g0, ipsd, ds0, dsz, xz, zz):
    a = np.array([np.sin(g0), np.cos(g0), 0.0])
    h = np.array([np.cos(g0), -np.sin(g0), 0.0])
    up = np.array([0.0, 0.0, 1.0])
    if ipsd == 3:          # axis vertical through the sample, radius DS0 - DSZ
        L = ds0 - dsz
        p = L / np.hypot(k[0], k[1]) * k
        return L * np.arctan2(p @ h, p @ a) + xz, p[2] + zz
    c = -dsz * a - zz * up  # axis along h through c, radius DS0
    ka, kz, ca, cz = k @ a, k @ up, c @ a, c @ up
    qa, qb, qc = ka * ka + kz * kz, -2 * (ka * ca + kz * cz), ca * ca + cz * cz - ds0 * ds0
    t = (-qb + np.sqrt(qb * qb - 4 * qa * qc)) / (2 * qa)
    p = t * k
    return p @ h + xz, ds0 * np.arctan2(p[2] - cz, p @ a - ca)


@dataclass
class Truth:
    geometry: int
    cell: tuple = (5.43, 6.71, 8.02, 85.3, 98.7, 103.1)
    euler: tuple = (23.0, 41.0, -67.0)
    wave: float = 1.17
    zeros: tuple = ()            # as the job's zero line gives them (DSZ in mm = pixels here)
    x0: float = 20.0
    z0: float = 15.0
    ds0: float = 600.0
    ipsd: int = 2
    posmode: int = 1
    apw: float = 2.0
    cpw: float = 1.5
    ac: float = 127.5
    cc: float = 100.5

    @property
    def ub(self):
        return euler(*self.euler) @ model.b_matrix(self.cell)


DEFAULT_ZEROS = {1: (1.3, -0.8, 4.0, 0.35, -0.25), 2: (1.1, 0.9, -3.0), 3: (0.12, -0.08, 0.15),
                 4: (0.2, -0.15, 0.1), 5: (1.2, -0.9, 3.0, 0.3, -0.2), 8: (-0.18, 0.22, 0.12)}


def make_truth(geometry, **kw):
    t = Truth(geometry, **kw)
    if not t.zeros:
        t.zeros = DEFAULT_ZEROS[geometry]
    return t


def reflections(truth, n, rng, omega_range=None, negative=0.0):
    """n reflections: (hkl, values of the reflection line after hkl, sign)."""
    g = truth.geometry
    ub, lam, z = truth.ub, truth.wave, np.array(truth.zeros, dtype=float)
    out = []
    tries = 0
    while len(out) < n and tries < 100000:
        tries += 1
        h = rng.integers(-6, 7, 3)
        if not h.any():
            continue
        v = ub @ h
        st = 0.5 * lam * np.linalg.norm(v)
        if not 0.12 < st < 0.85:
            continue
        if g == 3:
            # a setting with the diffracted ray at positive 2theta; a reflection
            # of sign -1 is reported in the program's mirrored form
            # (-2theta, -omega, -chi, phi + 180)
            sign = -1 if rng.random() < negative else 1
            phi = rng.uniform(-np.pi, np.pi)
            w = rphi(phi) @ v / np.linalg.norm(v)
            chi = np.arctan2(w[2], w[0]) + rng.choice([0.0, np.pi])
            x = rchi(chi) @ w
            p = np.arctan2(x[0], -x[1])
            r = np.arctan2(np.sqrt(max(x[0] ** 2 + x[1] ** 2 - st ** 2, 0.0)), st)
            om = [c for c in (p + r, p - r) if (rphi(c) @ rchi(chi) @ rphi(phi) @ v)[0] > 0][0]
            tth = 2 * np.arcsin(st)
            vals = np.degrees([tth, wrap(om), wrap(chi), phi])
            if sign < 0:
                vals = np.array([-vals[0], -vals[1], -vals[2], np.degrees(wrap(phi + np.pi))])
            vals[:3] += z[:3]
            if np.any(np.abs(vals) > 179.0):
                continue
            out.append((h, list(vals), sign))
        elif g in (4, 8):
            sign = -1 if rng.random() < negative else 1
            a = nb_angles(v, lam, sign)
            if a is None:
                continue
            gam, om, nu = np.degrees(a)
            if omega_range is not None:
                # the same reflection seen after a whole turn of phi-free omega: pick a range
                om = om % 360.0
                if not omega_range[0] <= om <= omega_range[1]:
                    continue
            vals = [gam + z[0], om + z[1], nu + z[2]]
            if g == 4 and any(abs(x) > 179.0 for x in vals):
                continue
            out.append((h, vals, sign))
        elif g in (1, 5):
            chi_s, phi_s = rng.uniform(-50, 50), rng.uniform(-180, 180)
            vp = rchi(np.radians(chi_s - z[4])) @ rphi(np.radians(phi_s)) @ v
            a = nb_angles(vp, lam, 1)
            if a is None:
                continue
            gam, om, nu = a
            if abs(nu) > np.radians(12):
                continue
            g0 = gam + np.radians(rng.uniform(-6, 6))
            k = ray(gam, nu)
            if g == 1:
                x, zz = flat_4c(k, g0, truth.ds0 - z[2], truth.x0 - z[0], truth.z0 - z[1])
            else:
                x, zz = curved(k, g0, truth.ipsd, truth.ds0, z[2], z[0], z[1])
            omo = np.degrees(om) + z[3]
            if abs(omo) > 179.0 or abs(np.degrees(g0)) > 179.0:
                continue
            if g == 1:
                vals = [zz, x, np.degrees(g0), omo, chi_s, phi_s]
            elif truth.posmode == 0:
                vals = [truth.ac - zz / truth.apw, truth.cc - x / truth.cpw, np.degrees(g0), omo, chi_s, phi_s]
            else:
                vals = [x, zz, np.degrees(g0), omo, chi_s, phi_s]
            out.append((h, vals, 1))
        elif g == 2:
            a = nb_angles(v, lam, 1)
            if a is None:
                continue
            gam, om, nu = a
            g0 = gam + np.radians(rng.uniform(-6, 6))
            n0 = nu + np.radians(rng.uniform(-5, 5))
            x, zz = flat_nb(ray(gam, nu), g0, n0, truth.ds0 - z[2], truth.x0 - z[0], truth.z0 - z[1])
            if abs(np.degrees(om)) > 179.0:
                continue
            out.append((h, [zz, x, np.degrees(g0), np.degrees(om), np.degrees(n0)], 1))
    return out


def add_noise(refl, geometry, rng, sigma_angle=0.01, sigma_pos=0.1):
    noisy = []
    for h, vals, s in refl:
        vals = list(vals)
        if geometry in (3, 4, 8):
            vals[:3] = [v + rng.normal(0, sigma_angle) for v in vals[:3]]
        else:
            vals[0] += rng.normal(0, sigma_pos)
            vals[1] += rng.normal(0, sigma_pos)
            vals[3 if geometry != 2 else 3] += rng.normal(0, sigma_angle)
        noisy.append((h, vals, s))
    return noisy


def job_text(truth, refl, start_cell=None, start_wave=None, wave_flag=0, cell_flags=(1, 1, 1, 1, 1, 1),
             zero_flags=None, start_zeros=None, cycles=20, conv=0, disk=1, out=1, ori=0, anmi=30.0,
             maxdev=3.0, eps=0.005, trace=0, title=None):
    g = truth.geometry
    code = CODES[g]
    title = title if title is not None else f"synthetic {code} job"
    lines = [title]
    opt = [out, disk, ori]
    if g == 3:
        opt.append(0)
    if g == 5:
        opt.append(truth.posmode)
    opt += [anmi, maxdev, cycles, conv, eps, trace]
    lines.append(" ".join(str(v) for v in opt))
    if g in (1, 2):
        lines.append(f"{truth.x0} {truth.z0} {truth.ds0} 1 1")
    elif g == 5:
        lines.append(f"{truth.x0} {truth.z0} {truth.ds0} {truth.apw} {truth.cpw} {truth.ac} {truth.cc} "
                     f"{truth.ipsd} 1")
    lam = truth.wave if start_wave is None else start_wave
    lines.append(f"{wave_flag} {lam:.6f}")
    nz = 5 if g in (1, 5) else 3
    # the omega offset of the normal-beam geometries is a turn of UB about the
    # omega axis: held at its true value unless the caller says otherwise
    nb = g in (4, 8)
    zf = zero_flags if zero_flags is not None else ([1, 0, 1] if nb else [1] * nz)
    zs = start_zeros if start_zeros is not None else ([0.0, truth.zeros[1], 0.0] if nb else [0.0] * nz)
    lines.append(" ".join(f"{f} {v:.5f}" for f, v in zip(zf, zs)))
    cell = truth.cell if start_cell is None else start_cell
    lines.append(" ".join(f"{f} {v:.6f}" for f, v in zip(cell_flags, cell)))
    for h, vals, s in refl:
        if g in (3, 4, 8):
            txt = " ".join(f"{v:.5f}" for v in vals)
        else:
            txt = f"{vals[0]:.4f} {vals[1]:.4f} " + " ".join(f"{v:.5f}" for v in vals[2:])
        lines.append(f"{h[0]} {h[1]} {h[2]} {txt}")
    return "\n".join(lines) + "\n"


def orthogonal(u):
    w, _, vt = np.linalg.svd(u)
    return w @ vt


def rotation_angle(a, b):
    """Angle (degrees) of the rotation between two orientations, from the
    antisymmetric part of a b^T (exact for small angles)."""
    r = orthogonal(a) @ orthogonal(b).T
    w = 0.5 * np.array([r[2, 1] - r[1, 2], r[0, 2] - r[2, 0], r[1, 0] - r[0, 1]])
    return np.degrees(np.arcsin(min(1.0, np.linalg.norm(w))))


def read_ubfrom(path):
    lines = pathlib.Path(path).read_text().splitlines()
    f = lambda l, a, b: float(l[a:b])  # noqa: E731
    ub = np.array([[f(lines[i], 2 + 15 * k, 17 + 15 * k) for k in range(3)] for i in range(3)])
    res = dict(ub=ub, wave=f(lines[3], 2, 17), wave_sigma=f(lines[4], 2, 17),
               cell=[f(lines[5], 2 + 10 * k, 12 + 10 * k) for k in range(6)],
               cell_sigma=[f(lines[6], 2 + 10 * k, 12 + 10 * k) for k in range(6)],
               volume=f(lines[7], 2, 17),
               zeros=[f(lines[8], 2 + 15 * k, 17 + 15 * k) for k in range(5)],
               zero_sigma=[f(lines[9], 2 + 15 * k, 17 + 15 * k) for k in range(5)],
               mdev=[f(lines[10], 2 + 10 * k, 12 + 10 * k) for k in range(3)],
               count=int(lines[10][32:40]), false=int(lines[10][40:48]), lines=lines)
    return res


# ---------------------------------------------------------------------------
# The same model, vectorised, for least-squares references (scipy)

def _rot(rv):
    t = np.linalg.norm(rv)
    if t < 1e-15:
        return np.eye(3)
    return model.rotation_about(rv / t, np.degrees(t))


def _nearest(cands, target):
    """Per row the candidate (shifted by whole turns) nearest the target."""
    best = None
    for c in cands:
        c = target + wrap(c - target)
        if best is None:
            best = c
        else:
            best = np.where(np.abs(c - target) < np.abs(best - target), c, best)
    return best


class Fit_Model:
    """Residuals of a job as the refinement weighs them: angles in radians,
    positions divided by DS0. Parameters: zero offsets (as the job holds
    them), cell, wavelength (those flagged) and a rotation vector (radians)
    turning the starting U."""

    def __init__(self, truth, refl, refine_zeros, refine_cell, refine_wave, u0, cell0, wave0, zeros0):
        self.t = truth
        self.g = truth.geometry
        self.h = np.array([r[0] for r in refl], float)
        self.obs = np.array([r[1] for r in refl], float)
        self.rz, self.rc, self.rw = list(refine_zeros), list(refine_cell), refine_wave
        self.u0, self.cell0, self.wave0, self.zeros0 = u0, np.array(cell0, float), wave0, np.array(zeros0, float)

    def unpack(self, p):
        k = 0
        wave = self.wave0
        if self.rw:
            wave, k = p[0], 1
        zeros = self.zeros0.copy()
        for i in self.rz:
            zeros[i], k = p[k], k + 1
        cell = self.cell0.copy()
        for i in self.rc:
            cell[i], k = p[k], k + 1
        return wave, zeros, cell, _rot(p[k:k + 3])

    def start(self):
        p = ([self.wave0] if self.rw else []) + [self.zeros0[i] for i in self.rz] + \
            [self.cell0[i] for i in self.rc] + [0.0, 0.0, 0.0]
        return np.array(p, float)

    def residuals(self, p):
        wave, z, cell, r = self.unpack(p)
        ub = r @ self.u0 @ model.b_matrix(cell)
        v = self.h @ ub.T
        o = self.obs
        if self.g == 3:
            L = np.linalg.norm(v, axis=1)
            st = 0.5 * wave * L
            th = np.arcsin(np.clip(st, -1, 1))
            obs = np.radians(o[:, :3]) - np.radians(z[:3])
            phi = np.radians(o[:, 3])
            c, s = np.cos(phi), np.sin(phi)
            w = np.stack([c * v[:, 0] + s * v[:, 1], -s * v[:, 0] + c * v[:, 1], v[:, 2]], 1) / L[:, None]
            c0 = np.arctan2(w[:, 2], w[:, 0])
            chi = _nearest([c0, c0 + np.pi], obs[:, 2])
            cc, sc = np.cos(chi), np.sin(chi)
            x1 = cc * w[:, 0] + sc * w[:, 2]
            x2 = w[:, 1]
            pp = np.arctan2(x1, -x2)
            q = np.arctan2(np.sqrt(np.abs(x1 ** 2 + x2 ** 2 - st ** 2)), st)
            om = _nearest([pp + q, pp - q], obs[:, 1])
            tt = _nearest([2 * th, -2 * th], obs[:, 0])
            return np.concatenate([obs[:, 0] - tt, wrap(obs[:, 1] - om), obs[:, 2] - chi])
        if self.g in (4, 8):
            q2 = np.einsum("ij,ij->i", v, v)
            sn = wave * v[:, 2]
            cn = np.sqrt(1 - sn ** 2)
            cg = np.clip((1 - wave ** 2 * q2 / 2) / cn, -1, 1)
            sign = np.where(o[:, 0] < 0, -1.0, 1.0)
            g = sign * np.arccos(cg)
            om = np.arctan2(v[:, 1], v[:, 0]) - np.arctan2(np.cos(g) * cn - 1, np.sin(g) * cn)
            obs = np.radians(o[:, :3] - z[:3])
            return np.concatenate([obs[:, 0] - g, wrap(obs[:, 1] - om), obs[:, 2] - np.arcsin(sn)])
        # four-circle arm (geometries 1 and 5 with X, Z): the positions and GAMMA0 OMEGA CHI0 PHI0
        if self.g == 1:
            ox, oz = o[:, 1], o[:, 0]
        else:
            ox, oz = o[:, 0], o[:, 1]
        g0, omo = np.radians(o[:, 2]), np.radians(o[:, 3])
        chi, phi = np.radians(o[:, 4] - z[4]), np.radians(o[:, 5])
        c, s = np.cos(phi), np.sin(phi)
        v1 = np.stack([c * v[:, 0] + s * v[:, 1], -s * v[:, 0] + c * v[:, 1], v[:, 2]], 1)
        c, s = np.cos(chi), np.sin(chi)
        vp = np.stack([c * v1[:, 0] + s * v1[:, 2], v1[:, 1], -s * v1[:, 0] + c * v1[:, 2]], 1)
        q2 = np.einsum("ij,ij->i", vp, vp)
        sn = wave * vp[:, 2]
        cn = np.sqrt(1 - sn ** 2)
        gam = np.arccos(np.clip((1 - wave ** 2 * q2 / 2) / cn, -1, 1))
        om = np.arctan2(vp[:, 1], vp[:, 0]) - np.arctan2(np.cos(gam) * cn - 1, np.sin(gam) * cn)
        nu = np.arcsin(sn)
        d = gam - g0
        L = self.t.ds0 - z[2]
        if self.g == 1:
            x = self.t.x0 - z[0] + L * np.tan(d)
            zz = self.t.z0 - z[1] + L * np.tan(nu) / np.cos(d)
        else:  # horizontally curved detector
            x = L * d + z[0]
            zz = L * np.tan(nu) + z[1]
        ds0 = self.t.ds0
        return np.concatenate([(ox - x) / ds0, wrap(omo - np.radians(z[3]) - om), (oz - zz) / ds0])


def read_results(listing_text):
    """Values and standard deviations of the final results table, in order."""
    part = listing_text.split("RESULTS AT THE END OF THE LAST CYCLE")[-1]
    vals, sig = [], []
    for line in part.splitlines():
        if len(line) > 30 and line[4:7].strip().isdigit() and line[7:10] == " = ":
            v, s = line[10:].split("(", 1)
            vals.append(float(v))
            sig.append(float(s.split(")", 1)[0]))
    return np.array(vals), np.array(sig)
