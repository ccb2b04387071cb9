"""The geometry of docs/file-formats.md ("Geometry: angles, pixels and
frames") in numpy, written from that section alone, for the tests that write
scans of their own and place Bragg peaks and powder rings in them. Nothing
here calls the suite.

- Laboratory frame: +y along the incident beam, +z up, +x = y cross z.
- gamma: the horizontal angle of a ray from +y towards +x; nu: its elevation.
  A ray's direction is (sin g cos n, cos g cos n, sin n); cos 2theta = cos g cos n.
- Scattering vector (1/angstrom, no 2 pi): z = k_out - k_in, |k| = 1/wave.
- Circles: omega and phi about z, chi about y, the rows
  omega(a) = [[c, s, 0], [-s, c, 0], [0, 0, 1]], chi(a) = [[c, 0, s], [0, 1, 0], [-s, 0, c]];
  z_lab = omega chi phi UB h (normal beam: omega UB h).
- Detector: pixel coordinates px, pz from 1, pixel k centred at k, the
  centre at ((nx + 1) / 2, (nz + 1) / 2), px towards +x, pz up; flat or a
  cylinder about the vertical axis; the detector at (gamma_d, nu_d) adds
  those to the angles of the pixel's position.
- Frames: frame f (from 1) at omega_1 + (f - 1) step.
- Data ordering: the corner where the stored pixel 1,1 lies, seen from the
  sample; "top" mirrors the rows, no "left" mirrors the columns, a z-down
  laboratory frame mirrors both once more.
- Positions written: Ombrix's .hkl z and x are the pixel coordinate less 1.5
  (pixel j counted from 0 at j - 0.5), its frame the frame less 1.
- Tarvo's calculated centre: the row (N1 - 1) / 2 - HOR / P1 and the column
  (N2 - 1) / 2 + VER / P2, counted from 1 (HOR and VER in mm as a .usr
  writes them): a row below and a column before the detector's middle with
  HOR and VER 0, the middle with HOR -P1 and VER P2.
"""
import numpy as np


def _rad(a):
    return np.radians(np.asarray(a, dtype=np.float64))


def omega_matrix(a):
    """The omega (and phi) circle: a turn about the vertical axis."""
    c, s = np.cos(_rad(a)), np.sin(_rad(a))
    return np.array([[c, s, 0.0], [-s, c, 0.0], [0.0, 0.0, 1.0]])


phi_matrix = omega_matrix


def chi_matrix(a):
    """The chi circle: a turn about the beam axis y."""
    c, s = np.cos(_rad(a)), np.sin(_rad(a))
    return np.array([[c, 0.0, s], [0.0, 1.0, 0.0], [-s, 0.0, c]])


def ray(gamma, nu):
    """Unit direction of the ray at (gamma, nu), arrays broadcast; last axis xyz."""
    g, n = _rad(gamma), _rad(nu)
    return np.stack([np.sin(g) * np.cos(n), np.cos(g) * np.cos(n), np.sin(n) + 0.0 * g], axis=-1)


def ray_angles(v):
    """gamma, nu (degrees) of a direction v (last axis xyz)."""
    v = np.asarray(v, dtype=np.float64)
    return (np.degrees(np.arctan2(v[..., 0], v[..., 1])),
            np.degrees(np.arctan2(v[..., 2], np.hypot(v[..., 0], v[..., 1]))))


def two_theta(gamma, nu):
    """The scattering angle of the ray at (gamma, nu), degrees, 0 to 180."""
    return np.degrees(np.arccos(np.clip(np.cos(_rad(gamma)) * np.cos(_rad(nu)), -1.0, 1.0)))


def scattering_vector(wave, gamma, nu):
    """The laboratory scattering vector of the ray at (gamma, nu)."""
    return (ray(gamma, nu) - np.array([0.0, 1.0, 0.0])) / wave


def _turn_z(v, a):
    """omega_matrix(a) @ v for vectors v (last axis xyz) and angles a, broadcast."""
    c, s = np.cos(_rad(a)), np.sin(_rad(a))
    x, y, z = np.moveaxis(np.asarray(v, dtype=np.float64), -1, 0)
    return np.stack(np.broadcast_arrays(c * x + s * y, -s * x + c * y, z), axis=-1)


def _turn_y(v, a):
    """chi_matrix(a) @ v, broadcast as _turn_z."""
    c, s = np.cos(_rad(a)), np.sin(_rad(a))
    x, y, z = np.moveaxis(np.asarray(v, dtype=np.float64), -1, 0)
    return np.stack(np.broadcast_arrays(c * x + s * z, y, -s * x + c * z), axis=-1)


def lab_vector(z1, omega=0.0, chi=0.0, phi=0.0):
    """omega chi phi z1: a crystal vector (UB h) in the laboratory; vectors
    (last axis xyz) and angles broadcast."""
    return _turn_z(_turn_y(_turn_z(z1, phi), chi), omega)


def crystal_vector(z, omega=0.0, chi=0.0, phi=0.0):
    """The inverse of lab_vector."""
    return _turn_z(_turn_y(_turn_z(z, -np.asarray(omega)), -np.asarray(chi)), -np.asarray(phi))


def reflection_angles(wave, z1, chi=0.0, phi=0.0):
    """(gamma, omega, nu) in degrees where the crystal vector z1 = UB h
    diffracts with chi and phi set (0 for normal beam), the solution of
    positive gamma; None where it cannot (beyond 2 / wave, or on the axis).

    With v = chi phi z1 = rho (cos a, sin a, v_z), the laboratory vector
    omega v has y-component rho sin(a - omega), which must be
    -wave |z1|^2 / 2; its x-component rho cos(a - omega) is then positive."""
    v = chi_matrix(chi) @ phi_matrix(phi) @ np.asarray(z1, dtype=np.float64)
    rho = np.hypot(v[0], v[1])
    q2 = float(v @ v)
    if rho == 0.0 or q2 == 0.0:
        return None
    t = -wave * q2 / (2.0 * rho)
    if abs(t) > 1.0:
        return None
    omega = np.degrees(np.arctan2(v[1], v[0]) - np.arcsin(t))
    omega = (omega + 180.0) % 360.0 - 180.0
    k_out = omega_matrix(omega) @ v + np.array([0.0, 1.0 / wave, 0.0])
    gamma, nu = ray_angles(k_out)
    return float(gamma), float(omega), float(nu)


class Detector:
    """An area detector: kind 2 flat, 3 a cylinder about the vertical axis
    through the sample; nx columns of width cg and nz rows of height ag (mm),
    at distance dist (mm), with offsets (ox, oy, oz) in mm."""

    def __init__(self, nx, nz, cg, ag, dist, kind=2, offsets=(0.0, 0.0, 0.0)):
        assert kind in (2, 3)
        self.nx, self.nz, self.cg, self.ag, self.dist, self.kind = nx, nz, float(cg), float(ag), float(dist), kind
        self.offsets = tuple(float(o) for o in offsets)

    @property
    def centre(self):
        """(px, pz) of the detector centre."""
        return (self.nx + 1) / 2.0, (self.nz + 1) / 2.0

    def position(self, px, pz):
        """Laboratory position (last axis xyz, mm) of the point (px, pz) with
        the detector at gamma 0, nu 0."""
        x = (np.asarray(px, dtype=np.float64) - self.centre[0]) * self.cg
        z = (np.asarray(pz, dtype=np.float64) - self.centre[1]) * self.ag
        x, z = np.broadcast_arrays(x, z)
        ox, oy, oz = self.offsets
        D = self.dist
        if self.kind == 2:
            return np.stack([x + ox, np.full(x.shape, D + oy), z + oz], axis=-1)
        return np.stack([D * np.sin(x / D) + ox, D * np.cos(x / D) + oy, z + oz], axis=-1)

    def angles(self, px, pz, gamma_d=0.0, nu_d=0.0):
        """(gamma, nu) in degrees of the ray the point (px, pz) sees with the
        detector at (gamma_d, nu_d)."""
        g, n = ray_angles(self.position(px, pz))
        return g + gamma_d, n + nu_d

    def two_theta(self, px, pz, gamma_d=0.0, nu_d=0.0):
        return two_theta(*self.angles(px, pz, gamma_d, nu_d))

    def pixel(self, gamma, nu, gamma_d=0.0, nu_d=0.0):
        """(px, pz) where the ray at (gamma, nu) meets the detector at
        (gamma_d, nu_d): the inverse of angles()."""
        dg, dn = _rad(np.asarray(gamma) - gamma_d), _rad(np.asarray(nu) - nu_d)
        ox, oy, oz = self.offsets
        D = self.dist
        if self.kind == 2:
            # On the plane Y = D + oy.
            X = np.tan(dg) * (D + oy)
            x = X - ox
            horizontal = np.hypot(X, D + oy)
        else:
            # (D sin t + ox, D cos t + oy) on the ray of horizontal angle dg.
            t = dg + np.arcsin((oy * np.sin(dg) - ox * np.cos(dg)) / D)
            x = D * t
            horizontal = np.hypot(D * np.sin(t) + ox, D * np.cos(t) + oy)
        z = np.tan(dn) * horizontal - oz
        return x / self.cg + self.centre[0], z / self.ag + self.centre[1]


def tarvo_centre(nrows, ncols, row_size, col_size, hor=0.0, ver=0.0):
    """Tarvo's calculated centre (row, column), from 1, of a numor processed
    with its own UB, for HOR and VER (mm) as a .usr writes them."""
    return (nrows - 1) / 2.0 - hor / row_size, (ncols - 1) / 2.0 + ver / col_size


def tarvo_middle_offsets(row_size, col_size):
    """The HOR and VER that put Tarvo's calculated centre on the detector's
    middle, ((nrows + 1) / 2, (ncols + 1) / 2)."""
    return -float(row_size), float(col_size)


def frame_of(omega, omega_1, step):
    """The frame (from 1, real) at which the scan reaches omega."""
    return (np.asarray(omega, dtype=np.float64) - omega_1) / step + 1.0


def omega_of(frame, omega_1, step):
    return omega_1 + (np.asarray(frame, dtype=np.float64) - 1.0) * step


def hkl_position(p):
    """Ombrix's .hkl z or x of a peak centred at the pixel coordinate p."""
    return np.asarray(p, dtype=np.float64) - 1.5


def hkl_frame(f):
    """Ombrix's .hkl frame of a peak centred on the frame f (from 1)."""
    return np.asarray(f, dtype=np.float64) - 1.0


def mirrors(ordering="bottom-left", frame="z-up"):
    """(rows mirrored, columns mirrored) between the stored counts and the
    detector's pixels, for a data ordering and a laboratory frame."""
    o = ordering.lower()
    rows, cols = "top" in o, "left" not in o
    if frame.lower() == "z-down":
        rows, cols = not rows, not cols
    return rows, cols


def stored_counts(counts, ordering="bottom-left", frame="z-up"):
    """Counts indexed [frame][px - 1][pz - 1] (the detector's pixels) as the
    counts dataset stores them, [frame][x - 1][z - 1]; the same call turns a
    stored array into the detector's."""
    rows, cols = mirrors(ordering, frame)
    c = np.asarray(counts)
    if cols:
        c = c[:, ::-1, :]
    if rows:
        c = c[:, :, ::-1]
    return np.ascontiguousarray(c)


def gaussian_peak(nframes, nx, nz, frame, px, pz, widths=(1.0, 1.2, 1.2), height=1000.0):
    """A Gaussian spot [frame][px - 1][pz - 1] centred on the real frame, px
    and pz (from 1), with standard deviations (frames, columns, rows)."""
    f, x, z = np.meshgrid(np.arange(1, nframes + 1), np.arange(1, nx + 1), np.arange(1, nz + 1), indexing="ij")
    sf, sx, sz = widths
    return height * np.exp(-0.5 * (((f - frame) / sf) ** 2 + ((x - px) / sx) ** 2 + ((z - pz) / sz) ** 2))
