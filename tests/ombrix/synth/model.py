"""Forward model of a normal-beam scan on a flat area detector.

Written from the geometry conventions of the suite, not from its code:

* laboratory frame: +y along the incident beam, +z up, +x horizontal; the
  incident wave vector is (0, 1, 0)/lambda; scattering vectors carry no 2 pi;
* z1 = UB . h is the scattering vector on the sample circle; the omega circle
  turns it into the laboratory vector z4 = Phi(omega) . z1 with
  Phi(a) = [[c, s, 0], [-s, c, 0], [0, 0, 1]];
* a ray seen at (gamma, nu) has z4 = (sin g cos n, cos g cos n - 1, sin n)/lambda,
  so omega is the root of  -sin(w) z1x + cos(w) z1y = -lambda |z1|^2 / 2
  whose gamma is positive (z4x > 0);
* the flat detector at distance R faces (gamma_D, nu_D); the ray hits it at
  x = R tan(dg), z = R tan(dn)/cos(dg) (millimetres from its centre) and the
  pixel coordinates are N/2 + mm/gap.  This is the angle-to-pixel direction, in
  which pixel boundaries lie at whole numbers (pixel k spans k - 1 to k): the
  cell a reflection is boxed in is floor(coordinate) + 1;
* frame = (omega - start)/step + 1, start being the physical omega of frame 1
  (the file's start plus the instrument's omega offset), frame f centred on
  f: the frame a reflection is boxed in is nint(frame).

Everything is in double precision and vectorised over reflections.
"""
from dataclasses import dataclass, field

import numpy as np


def sind(a):
    return np.sin(np.radians(a))


def cosd(a):
    return np.cos(np.radians(a))


def phi_mat(a):
    """Rotation about the vertical axis (omega and phi circles)."""
    c, s = cosd(a), sind(a)
    return np.array([[c, s, 0.0], [-s, c, 0.0], [0.0, 0.0, 1.0]])


def chi_mat(a):
    """Rotation about the beam axis (chi circle)."""
    c, s = cosd(a), sind(a)
    return np.array([[c, 0.0, s], [0.0, 1.0, 0.0], [-s, 0.0, c]])


def rotation_about(axis, angle):
    """Right-handed rotation by angle (degrees) about axis."""
    a = np.asarray(axis, dtype=float)
    a = a / np.linalg.norm(a)
    k = np.array([[0, -a[2], a[1]], [a[2], 0, -a[0]], [-a[1], a[0], 0]])
    t = np.radians(angle)
    return np.eye(3) + np.sin(t) * k + (1 - np.cos(t)) * k @ k


def random_rotation(rng):
    """A generic rotation matrix (uniform on SO(3))."""
    q, r = np.linalg.qr(rng.normal(size=(3, 3)))
    q = q @ np.diag(np.sign(np.diag(r)))
    if np.linalg.det(q) < 0:
        q[:, 0] = -q[:, 0]
    return q


def b_matrix(cell):
    """Busing-Levy B: columns a*, b*, c* in the crystal Cartesian frame (1/A)."""
    a, b, c, al, be, ga = cell
    g = np.array([
        [a * a, a * b * cosd(ga), a * c * cosd(be)],
        [a * b * cosd(ga), b * b, b * c * cosd(al)],
        [a * c * cosd(be), b * c * cosd(al), c * c],
    ])
    gstar = np.linalg.inv(g)
    # B^T B = G*, B upper triangular with a positive diagonal.
    low = np.linalg.cholesky(gstar[::-1, ::-1])[::-1, ::-1]
    return low.T


def cell_from_ub(ub):
    """Direct cell (a, b, c, alpha, beta, gamma) of a UB matrix."""
    g = np.linalg.inv(ub.T @ ub)
    l = np.sqrt(np.diag(g))
    ang = [np.degrees(np.arccos(g[1, 2] / (l[1] * l[2]))),
           np.degrees(np.arccos(g[0, 2] / (l[0] * l[2]))),
           np.degrees(np.arccos(g[0, 1] / (l[0] * l[1])))]
    return tuple(l) + tuple(ang)


@dataclass
class Detector:
    """A flat detector: nx horizontal pixels (NH) by nz vertical ones (NV)."""
    nx: int = 256
    nz: int = 128
    dist: float = 300.0          # sample-detector distance, mm
    gap_x: float = 1.0           # cathode gap: horizontal pixel size, mm
    gap_z: float = 1.0           # anode gap: vertical pixel size, mm
    wave: float = 1.0            # wavelength, A


@dataclass
class Scan:
    """One omega scan: physical omega of frame 1, signed step, frames, detector angles."""
    start: float
    step: float
    nframes: int
    gamma_d: float
    nu_d: float = 0.0

    @property
    def end(self):
        return self.start + self.step * (self.nframes - 1)


def omega_root(z1, wave, sign=1):
    """Omega (degrees, in (-180, 180]) turning z1 into diffraction with gamma > 0
    (gamma < 0 with sign -1).

    Returns (omega, ok); ok is False where the vector cannot diffract.
    """
    z1 = np.atleast_2d(z1)
    q2 = np.einsum("ij,ij->i", z1, z1)
    c = -wave * q2 / 2.0
    r = np.hypot(z1[:, 0], z1[:, 1])
    with np.errstate(invalid="ignore", divide="ignore"):
        ratio = c / r
    ok = (np.abs(ratio) <= 1.0) & (r > 1e-12) & (0.5 * wave * np.sqrt(q2) <= 1.0)
    ratio = np.clip(np.nan_to_num(ratio), -1.0, 1.0)
    # -sin(w) z1x + cos(w) z1y = r cos(w - p) with p = atan2(-z1x, z1y)
    p = np.degrees(np.arctan2(-z1[:, 0], z1[:, 1]))
    a = np.degrees(np.arccos(ratio))
    best = np.full(len(z1), np.nan)
    for w in (p + a, p - a):
        x = cosd(w) * z1[:, 0] + sind(w) * z1[:, 1]      # z4x of this root
        take = (sign * x > 0) & np.isnan(best)
        best[take] = w[take]
    ok &= ~np.isnan(best)
    best = np.where(ok, best, 0.0)
    best = (best + 180.0) % 360.0 - 180.0
    best[best == -180.0] = 180.0
    return best, ok


def lab_vector(z1, omega):
    """z4 = Phi(omega) . z1, row by row."""
    c, s = cosd(omega), sind(omega)
    return np.stack([c * z1[:, 0] + s * z1[:, 1], -s * z1[:, 0] + c * z1[:, 1], z1[:, 2]], axis=1)


def gamma_nu(z4, wave):
    """Detector angles of the scattered ray of a laboratory vector."""
    kout = z4 + np.array([0.0, 1.0 / wave, 0.0])
    gamma = np.degrees(np.arctan2(kout[:, 0], kout[:, 1]))
    nu = np.degrees(np.arcsin(np.clip(wave * kout[:, 2], -1, 1)))
    return gamma, nu


def nb_angles(z1, wave, sign=1):
    """Normal-beam setting angles (gamma, omega, nu) of the vectors z1, the
    root whose gamma has the given sign; ok False where none diffracts."""
    om, ok = omega_root(z1, wave, sign)
    gamma, nu = gamma_nu(lab_vector(np.atleast_2d(z1), om), wave)
    return gamma, om, nu, ok


def z1frnb(wave, gamma, omega, nu):
    """z1 of a normal-beam setting: the ray's vector turned back by omega."""
    v = z4_from_ganu(wave, gamma, nu)
    c, s = cosd(omega), sind(omega)
    return np.stack([v[..., 0] * c - v[..., 1] * s, v[..., 0] * s + v[..., 1] * c, v[..., 2]], axis=-1)


def z1frmd(wave, chi, phi, gamma, omega, nu):
    """z1 of a four-circle setting with an area detector: the ray's vector
    turned by omega about z, by chi about y, by phi about z."""
    v = z1frnb(wave, gamma, omega, nu)
    c, s = cosd(chi), sind(chi)
    v = np.stack([v[..., 0] * c - v[..., 2] * s, v[..., 1], v[..., 0] * s + v[..., 2] * c], axis=-1)
    c, s = cosd(phi), sind(phi)
    return np.stack([v[..., 0] * c - v[..., 1] * s, v[..., 0] * s + v[..., 1] * c, v[..., 2]], axis=-1)


def curved_detector_mm(gamma, nu, gamma_d, nu_d, dist):
    """Hit point (x, z) in mm on a detector curved about the vertical axis."""
    dg = gamma - gamma_d
    return dist * np.radians(dg), dist * np.tan(np.radians(nu - nu_d))


def z4_from_ganu(wave, gamma, nu):
    return np.stack([sind(gamma) * cosd(nu), cosd(gamma) * cosd(nu) - 1.0, sind(nu)], axis=-1) / wave


def detector_mm(gamma, nu, scan, det):
    """Hit point (x, z) in mm on the flat detector facing (gamma_D, nu_D)."""
    dg = gamma - scan.gamma_d
    dn = nu - scan.nu_d
    x = det.dist * np.tan(np.radians(dg))
    z = det.dist * np.tan(np.radians(dn)) / cosd(dg)
    return x, z


def pixels(x_mm, z_mm, det):
    """Pixel coordinates (x, z) of a hit point: N/2 + mm/gap."""
    return det.nx / 2.0 + x_mm / det.gap_x, det.nz / 2.0 + z_mm / det.gap_z


def angles_from_pixels(px, pz, scan, det):
    """The inverse of detector_mm + pixels: (gamma, nu) of pixel coordinates."""
    x = (px - det.nx / 2.0) * det.gap_x
    z = (pz - det.nz / 2.0) * det.gap_z
    dg = np.degrees(np.arctan2(x, det.dist))
    dn = np.degrees(np.arctan(z * cosd(dg) / det.dist))
    return dg + scan.gamma_d, dn + scan.nu_d


def frame_of(omega, scan):
    return (omega - scan.start) / scan.step + 1.0


def omega_of_frame(frame, scan):
    return scan.start + (frame - 1.0) * scan.step


@dataclass
class Prediction:
    """Every candidate of one scan, with where and whether it is seen."""
    hkl: np.ndarray            # (n, 3) indices (fractional for satellites)
    phase: np.ndarray          # (n,) 1-based
    domain: np.ndarray         # (n,) 1-based
    main: np.ndarray           # (n,) True for a listed reflection, False for a satellite
    s: np.ndarray              # sin(theta)/lambda
    omega: np.ndarray
    gamma: np.ndarray
    nu: np.ndarray
    px: np.ndarray             # horizontal pixel coordinate (x)
    pz: np.ndarray             # vertical pixel coordinate (z)
    frame: np.ndarray
    accepted: np.ndarray       # seen by the program's acceptance rules
    ambiguous: np.ndarray      # within tolerance of a rounding or acceptance edge
    extra: dict = field(default_factory=dict)

    def take(self, mask):
        return Prediction(**{k: (v[mask] if isinstance(v, np.ndarray) else v)
                             for k, v in self.__dict__.items()})


# Tolerances of the rejection: a configuration is redrawn when a reflection lies
# this close to an edge where 4-byte and 8-byte arithmetic could disagree.
ROUND_TOL = 0.02       # pixel or frame from a rounding edge (fraction .5)
ACCEPT_TOL = 1e-3      # pixel, degree or 1/A from an acceptance edge
SLOT_STEP = 3.0        # library slots are 3 x 3 degrees (gamma from 0, nu from -15)


def predict(ubs, hkl, phase, domain, main, s, srang, scan, det):
    """Places every candidate (h, its UB) of one scan.

    ubs: (n, 3, 3) the effective UB of each candidate; srang: (min, max) of the
    listed reflections (satellites are not tested against it).
    """
    z1 = np.einsum("nij,nj->ni", ubs, hkl)
    omega, ok = omega_root(z1, det.wave)
    z4 = lab_vector(z1, omega)
    gamma, nu = gamma_nu(z4, det.wave)
    x_mm, z_mm = detector_mm(gamma, nu, scan, det)
    px, pz = pixels(x_mm, z_mm, det)
    frame = frame_of(omega, scan)
    lo, hi = min(scan.start, scan.end) - 0.5, max(scan.start, scan.end) + 0.5

    # acceptance margins: positive inside, in their own units
    m_omega = np.minimum(omega - lo, hi - omega)
    m_px = np.minimum(px - 1.0, det.nx - px)
    m_pz = np.minimum(pz - 1.0, det.nz - pz)
    m_s = np.where(main, np.minimum(s - srang[0], srang[1] - s), np.inf)
    margins = np.stack([m_omega, m_px, m_pz, m_s], axis=1)
    margins[~ok] = -np.inf
    accepted = ok & np.all(margins > 0, axis=1)
    near = np.any(np.abs(margins) < ACCEPT_TOL, axis=1) & np.all(margins > -ACCEPT_TOL, axis=1)

    def round_edge(v):
        return np.abs(np.abs(v - np.trunc(v)) - 0.5) < ROUND_TOL

    def cell_edge(v):
        return np.abs(v - np.round(v)) < ROUND_TOL

    def slot_edge(a, origin):
        r = np.mod(a - origin, SLOT_STEP)
        return np.minimum(r, SLOT_STEP - r) < ACCEPT_TOL

    near |= accepted & (cell_edge(px) | cell_edge(pz) | round_edge(frame)
                        | slot_edge(gamma, 0.0) | slot_edge(nu, -15.0))
    return Prediction(hkl=hkl, phase=phase, domain=domain, main=main, s=s, omega=omega,
                      gamma=gamma, nu=nu, px=px, pz=pz, frame=frame,
                      accepted=accepted, ambiguous=near,
                      extra={"x_mm": x_mm, "z_mm": z_mm})


def nint(v):
    """Nearest integer, halves away from zero."""
    v = np.asarray(v, dtype=float)
    return (np.sign(v) * np.floor(np.abs(v) + 0.5)).astype(int)


def cell_of(pos):
    """The cells (z, x, frame; from 1) holding predicted positions (last axis
    z, x, frame): pixel k spans k - 1 to k, frame f is centred on f."""
    pos = np.asarray(pos, dtype=float)
    return np.concatenate([np.floor(pos[..., :2]).astype(int) + 1, nint(pos[..., 2:])], axis=-1)
