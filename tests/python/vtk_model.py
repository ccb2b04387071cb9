"""Independent numpy model of py_vtlo_vtk's point clouds, shared by its tests
and its benchmark: the count threshold, the order of the kept voxels, the
reorientation of a scan read with h5py, and the scattering vector of every
kept voxel from the pixel's position on a flat or cylindrical detector.

Geometry as the library documents it: beam along +y, z up, gamma from +y
towards +x, nu the elevation, z4 = (sin g cos n, cos g cos n - 1, sin n) / wave,
z1 = Phi^T Chi^T Omega^T z4 (four-circle) or Omega^T z4 (normal beam), with the
Busing-Levy matrices Phi(a) = [[c, s, 0], [-s, c, 0], [0, 0, 1]] (omega, phi)
and Chi(a) = [[c, 0, s], [0, 1, 0], [-s, 0, c]].
"""
import h5py
import numpy as np

MAX_VTK_POINTS = 3125000
DATA = "entry0/data_scan/detector_data/data"


def limits(c):
    """(th, max_count, n_points, failed) of a counts array; negative counts
    are no voxels."""
    v = np.asarray(c).ravel()
    kept = v[v >= 0]
    hist = np.bincount(np.clip(kept, 0, 1000), minlength=1001)
    mx = int(max(0, v.max())) if v.size else 0
    n = int(kept.size)
    if n <= MAX_VTK_POINTS:
        return 0, mx, n, False
    cum = n - np.cumsum(hist[:1000])
    b = int(np.argmax(cum <= MAX_VTK_POINTS)) if (cum <= MAX_VTK_POINTS).any() else 999
    th = b + 1
    return th, mx, int(cum[b]), th == 1000


def seen(c):
    """The array as the module sees it, indexed [i, j, k] with i fastest: a
    column-major array as it is, a row-major one with its axes reversed."""
    return c if c.flags.f_contiguous else c.T


def selection(c, th):
    """(i, j, k) zero-based indices of the kept voxels in the module's order,
    and their counts: frame by frame, column by column, row by row."""
    s = seen(c)
    k, j, i = np.nonzero(s.T >= th)
    return i, j, k, s.T[k, j, i]


def detector_arrays(c, th):
    """points (n, 3) int32, cells (n, 2) int64, values (n,) int32."""
    i, j, k, v = selection(c, th)
    n = i.size
    pts = np.stack([i, j, k], axis=1).astype(np.int32)
    cells = np.stack([np.ones(n, dtype=np.int64), np.arange(1, n + 1, dtype=np.int64)], axis=1)
    return pts, cells, v.astype(np.int32)


def flips(ordering, frame):
    """(rows mirrored, columns mirrored) for an instrument's data ordering and
    laboratory frame."""
    down = frame == "z-down"
    return ("top" in ordering) != down, ("left" in ordering) == down


def oriented_counts(path, ordering="bottomleft", frame="z-up"):
    """The counts of a scan file read with h5py, as (nz, nx, nframes) with
    row 1 at the bottom and column 1 at the left."""
    with h5py.File(path, "r") as f:
        raw = f[DATA][()]
    c = raw.transpose(2, 1, 0)
    rows, cols = flips(ordering, frame)
    axes = tuple(a for a, m in ((0, rows), (1, cols)) if m)
    return np.flip(c, axis=axes) if axes else c


def reciprocal(counts, angles, inst, geometry, th, wave, name="", is_canne=False, dtype=np.float64):
    """The scattering vectors (n, 3), cells and values of the kept voxels of an
    oriented scan (counts (nz, nx, nf), angles (8, nf) in the reader's rows:
    phi, chi, omega, gamma, psi, canne, nu, 2theta). inst: the keys of
    scan_instrm (ipsd, dist, nx, nz, dx, dz, offsets, ga_d, nu_d)."""
    t = dtype
    # frame by frame, column by column, row by row, whatever the layout
    f, j, i = np.nonzero(counts.transpose(2, 1, 0) >= th)
    v = counts[i, j, f]
    a = np.asarray(angles, dtype=np.float32)
    ga_d = a[7 if name.strip().lower() in ("k12", "calbrin") else 3, f]
    nu_d = a[6, f]
    if abs(np.float32(inst.get("ga_d", 0))) > np.float32(0.01):
        ga_d = np.full(f.shape, inst["ga_d"], dtype=np.float32)
    if abs(np.float32(inst.get("nu_d", 0))) > np.float32(0.01):
        nu_d = np.full(f.shape, inst["nu_d"], dtype=np.float32)
    f32 = np.float32
    chi = a[1, f] + f32(inst.get("chi_off", 0))
    phi = a[0, f] + f32(inst.get("phi_off", 0))
    om = f32(inst.get("ome_off", 0)) + (a[5, f] if is_canne else a[2, f])

    nx, nz = inst["nx"], inst["nz"]
    dx, dz, D = t(inst["dx"]), t(inst["dz"]), t(inst["dist"])
    ox, oy, oz = (t(inst.get(key, 0)) for key in ("x_off", "y_off", "z_off"))
    px, pz = (j + 1).astype(t), (i + 1).astype(t)
    x = (px - t(0.5) - t(nx / 2)) * dx
    z = (pz - t(0.5) - t(nz / 2)) * dz
    if inst["ipsd"] == 2:
        X, Y = x + ox, np.full_like(x, D + oy)
    else:
        X, Y = D * np.sin(x / D) + ox, D * np.cos(x / D) + oy
    ga = np.radians(np.degrees(np.arctan2(X, Y)) + ga_d.astype(t))
    nu = np.radians(np.degrees(np.arctan2(z + oz, np.hypot(X, Y))) + nu_d.astype(t))
    w = t(wave)
    zx, zy, zz = np.sin(ga) * np.cos(nu) / w, (np.cos(ga) * np.cos(nu) - t(1)) / w, np.sin(nu) / w

    def unturn_z(x, y, ang):
        c, s = np.cos(np.radians(ang.astype(t))), np.sin(np.radians(ang.astype(t)))
        return c * x - s * y, s * x + c * y

    zx, zy = unturn_z(zx, zy, om)
    if geometry == "4C":
        c, s = np.cos(np.radians(chi.astype(t))), np.sin(np.radians(chi.astype(t)))
        zx, zz = c * zx - s * zz, s * zx + c * zz
        zx, zy = unturn_z(zx, zy, phi)
    n = i.size
    pts = np.stack([zx, zy, zz], axis=1)
    cells = np.stack([np.ones(n, dtype=np.int64), np.arange(1, n + 1, dtype=np.int64)], axis=1)
    return pts, cells, v.astype(np.float32)


def assert_close_vectors(got, want, ulps=8, scale=None):
    """Every vector within `ulps` float32 units of `scale` (by default its own
    length; a float32 model cancels in cos g cos n - 1 and is held to units of
    2 / wave, the largest length, instead)."""
    got = np.asarray(got, dtype=np.float64)
    want = np.asarray(want, dtype=np.float64)
    assert got.shape == want.shape
    size = np.linalg.norm(want, axis=1) if scale is None else np.full(len(want), float(scale))
    tol = ulps * np.finfo(np.float32).eps * np.maximum(size, 1e-30)
    err = np.abs(got - want).max(axis=1)
    bad = np.nonzero(err > tol)[0]
    assert bad.size == 0, f"{bad.size} vectors off, first {bad[:5]}: {got[bad[:3]]} vs {want[bad[:3]]}"
