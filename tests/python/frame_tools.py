"""Shared helpers of the frame-tool tests: running a tool in a folder, the
fixture scans (written by h5py in the institute's layout through
nexus_files.write_oxn), and numpy models of the tools' operations."""
import os
import subprocess

import numpy as np

import nexus_files as nf
from conftest import build_dir

RULE = "-" * 71


def run(name, cwd, *args):
    exe = build_dir() / "bin" / name
    assert exe.exists(), f"{exe} was not built"
    res = subprocess.run([str(exe), *map(str, args)], cwd=cwd, capture_output=True, text=True, check=False,
                         stdin=subprocess.DEVNULL, env=dict(os.environ))
    return res.returncode, res.stdout


def angle_scan(path, omega, chi, phi, tth, **kw):
    """A scan whose table logs omega, chi, phi and 2theta per frame."""
    n = len(omega)
    cols = [("omega", omega), ("chi", chi), ("phi", phi), ("2theta", tth), ("Monitor1", np.full(n, 1000.0))]
    nf.write_oxn(path, counts_shape=(n, 4, 3), columns=cols, **kw)


def z1frmd(wave, chi, phi, gamma, omega, nu):
    """Scattering vector of a four-circle diffractometer (degrees, 1/angstrom)."""
    r = np.radians
    ga, nu_, om, ch, ph = r(gamma), r(nu), r(omega), r(chi), r(phi)
    v = np.array([np.sin(ga) * np.cos(nu_), np.cos(ga) * np.cos(nu_) - 1.0, np.sin(nu_)]) / wave
    x, y, z = v
    x, y = x * np.cos(om) - y * np.sin(om), x * np.sin(om) + y * np.cos(om)
    x, z = x * np.cos(ch) - z * np.sin(ch), x * np.sin(ch) + z * np.cos(ch)
    x, y = x * np.cos(ph) - y * np.sin(ph), x * np.sin(ph) + y * np.cos(ph)
    return np.array([x, y, z])


def calbrin_scan(path, counts_zx_frames):
    """A Calbrin-sized scan: counts given as [frames][x][z] (the file's order)."""
    c = np.asarray(counts_zx_frames, dtype=np.int32)
    nf.write_oxn(path, counts=c)


# ---------------------------------------------------------------- Lumeth

NZ_L, NX_L = 256, 640


def detector_scan(path, counts, instrument="K21"):
    """A 256 x 640 scan, counts [frames][640][256], in the raw dataset that the
    reader takes for the instrument: data_raw for a K21 name, raw_data else."""
    c = np.asarray(counts, dtype=np.int32)
    n = c.shape[0]
    cols = [("omega", np.linspace(10, 10 + n, n)), ("gamma", np.full(n, 40.0)), ("chi", np.full(n, 5.0)),
            ("phi", np.linspace(0, 2 * n, n)), ("Monitor1", np.full(n, 1000.0)), ("AcquisitionSpy", np.full(n, 2.5))]
    nf.write_oxn(path, name=instrument, counts=c, columns=cols,
                 counts_path="data_raw" if "21" in instrument else "raw_data")


def sparse_counts(frames, seed, lam=0.05):
    rng = np.random.default_rng(seed)
    return rng.poisson(lam, size=(frames, NX_L, NZ_L)).astype(np.int32)


def fit_text(fit, split_every=7):
    """Six reals per column; every split_every-th record goes on over two lines."""
    out = []
    for x, c in enumerate(fit):
        vals = [repr(float(v)) for v in c]
        if split_every and x % split_every == 3:
            out.append(" ".join(vals[:2]))
            out.append(" ".join(vals[2:]) + "  trailing words")
        else:
            out.append(", ".join(vals))
    return "\n".join(out) + "\n"


def eff_text(eff):
    """eff[b][x] -> the 5120 records "i e", block by block."""
    return "".join(f"{b * NX_L + x + 1} {eff[b][x]!r}\n" for b in range(8) for x in range(NX_L))


def align_model(counts, fit, rs, eff=None):
    """The realignment with the draws of rs (RandomState(5489) for a run),
    frame by frame in the tool's loop order; counts [frames][640][256]."""
    fit = np.asarray(fit, dtype=np.float64)
    out = np.empty_like(counts)
    zs = np.tile(np.arange(NZ_L), NX_L)
    xs = np.repeat(np.arange(NX_L), NZ_L)
    for f in range(counts.shape[0]):
        n = counts[f].ravel()
        zi, xi = np.repeat(zs, n), np.repeat(xs, n)
        s = zi + rs.random_sample(zi.size)
        c = fit[xi]
        p = ((((c[:, 0] * s + c[:, 1]) * s + c[:, 2]) * s + c[:, 3]) * s + c[:, 4]) * s + c[:, 5]
        ok = (p > -1.0) & (p < 256.0)
        u = np.trunc(p[ok]).astype(np.int64)
        new = np.bincount(xi[ok] * NZ_L + u, minlength=NZ_L * NX_L).reshape(NX_L, NZ_L)
        if eff is not None:
            e = np.repeat(np.asarray(eff, dtype=np.float64), 32, axis=0).T  # [x][z]
            good = np.isfinite(e) & (e > 0)
            q = new / np.where(good, e, 1.0)
            r = np.where(q >= 0, np.floor(q + 0.5), np.ceil(q - 0.5))
            new = np.where(good, r, new)
        out[f] = new.astype(np.int32)
    return out


def written_counts(path):
    import h5py
    with h5py.File(path, "r") as f:
        d = f["entry0/data_scan/detector_data/data"]
        assert d.dtype == np.int32
        return d[()]


def data_ordering(path):
    import h5py
    found = []
    with h5py.File(path, "r") as f:
        f.visititems(lambda name, obj: found.append(obj[()]) if name.endswith("data_ordering") else None)
    vals = [np.asarray(v).ravel()[0] for v in found]
    return [v.decode() if isinstance(v, bytes) else str(v) for v in vals]


# ---------------------------------------------------------------- Corvane

def mask_text(t, b, split=True):
    """Targets t (19) and per-column boundaries b[x] (19 each), column 1 first;
    some records go on over two lines."""
    out = [" ".join(repr(float(v)) for v in t)]
    for x, row in enumerate(b, 1):
        vals = [str(x)] + [str(int(v)) for v in row]
        if split and x % 5 == 2:
            out += [" ".join(vals[:8]), ", ".join(vals[8:])]
        else:
            out.append(" ".join(vals))
    return "\n".join(out) + "\n"


def zcorr_model(counts, t, b, rs):
    """The z-correction with the raw outputs of rs (RandomState(5489)), one
    per count, frame by frame in the tool's loop order; counts [f][640][256]."""
    t = np.asarray(t, dtype=np.float32)
    b = np.asarray(b, dtype=np.int64)
    zrow = np.arange(1, NZ_L + 1)
    # segment k (1..18) of every (x, z): 1 + number of b2..b18 <= z
    seg = 1 + (b[:, None, 1:18] <= zrow[None, :, None]).sum(axis=2)  # [x][z]
    k0 = seg - 1
    bk = np.take_along_axis(b, k0, axis=1).astype(np.float32)
    bk1 = np.take_along_axis(b, k0 + 1, axis=1).astype(np.float32)
    tk, tk1 = t[k0], t[k0 + 1]
    P = (tk1 - tk) / (bk1 - bk)
    Q = tk - bk * P
    out = np.empty_like(counts)
    zs = np.tile(zrow, NX_L)
    xs = np.repeat(np.arange(NX_L), NZ_L)
    for f in range(counts.shape[0]):
        n = counts[f].ravel()
        zi, xi = np.repeat(zs, n), np.repeat(xs, n)
        a = rs.randint(0, 2 ** 32, size=zi.size, dtype=np.uint64)
        r = (a >> np.uint64(8)).astype(np.float32) * np.float32(2.0 ** -24)
        zr = zi.astype(np.float64) + r.astype(np.float64)  # exact
        j = xi * NZ_L + zi - 1
        v = zr * P.ravel()[j].astype(np.float64) + Q.ravel()[j].astype(np.float64)
        ok = (v >= 1.0) & (v < 257.0)
        u = np.trunc(v[ok]).astype(np.int64) - 1
        out[f] = np.bincount(xi[ok] * NZ_L + u, minlength=NZ_L * NX_L).reshape(NX_L, NZ_L)
    return out


# ---------------------------------------------------------------- Soltren and Tessaly

def write_instrument(path, *, nx, nz, dist=500.0, gap_x=2.0, gap_z=2.0, wave=1.2, name="D19", ipsd=3,
                     ordering="bottom-left col-major", frame="z-up", det_off=(0.0, 0.0, 0.0), extra=""):
    """An instrument file of the synthetic generator (tests/ombrix/synth)."""
    import sys, types, pathlib
    sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "ombrix"))
    from synth import files
    det = types.SimpleNamespace(nx=nx, nz=nz, dist=dist, gap_x=gap_x, gap_z=gap_z, wave=wave)
    text = files.instrument_text(det, name=name, data_ordering=ordering, frame=frame, ipsd=ipsd, det_off=det_off)
    path.write_text(text + extra)
    return types.SimpleNamespace(nx=nx, nz=nz, dist=dist, gap_x=gap_x, gap_z=gap_z, wave=wave, ipsd=ipsd,
                                 ordering=ordering, frame=frame, off=np.asarray(det_off, float), name=name)


def pixel_angles(det, px, pz, gD, nD, off=None):
    """Pixel (from 1, no mirroring) to gamma, nu of a flat (2) or cylindrical
    (3) detector; off the detector offsets in millimetres."""
    off = det.off if off is None else np.asarray(off, float)
    px, pz = np.asarray(px, float), np.asarray(pz, float)
    xd = (px - 0.5 - 0.5 * det.nx) * det.gap_x
    zd = (pz - 0.5 - 0.5 * det.nz) * det.gap_z
    if det.ipsd == 2:
        X, Y = xd + off[0], det.dist + off[1] + 0 * xd
    else:
        X, Y = det.dist * np.sin(xd / det.dist) + off[0], det.dist * np.cos(xd / det.dist) + off[1]
    Z = zd + off[2]
    return np.degrees(np.arctan2(X, Y)) + gD, np.degrees(np.arctan2(Z, np.hypot(X, Y))) + nD


def z1frnb(wave, gamma, omega, nu):
    r = np.radians
    ga, nu_, om = r(gamma), r(nu), r(omega)
    x, y, z = np.array([np.sin(ga) * np.cos(nu_), np.cos(ga) * np.cos(nu_) - 1.0, np.sin(nu_)]) / wave
    return np.array([x * np.cos(om) - y * np.sin(om), x * np.sin(om) + y * np.cos(om), z])


RAD = 0.017453292519943295


def ordering_code(text):
    t = text.lower()
    top, left = "top" in t, "left" in t
    return 0 if top and left else 1 if top else 3 if left else 2


def virtual_build(det, gmin, gmax, step):
    """nxv, the step, the virtual gap and the centre (single precision as the
    build keeps them)."""
    f32 = np.float32
    R = f32(gmax) - f32(gmin)
    step = f32(step)
    nxv = int(np.floor(R / step + 0.5)) + 1
    if nxv < det.nx:
        step = f32((f32(det.gap_x) / f32(det.dist)) / RAD)
        nxv = int(np.floor(R / step + 0.5)) + 1
    cg = f32(float(f32(step * f32(det.dist))) * RAD)
    return nxv, step, cg, f32((f32(gmax) + f32(gmin)) * f32(0.5))


def scan_step(gamma):
    g = np.asarray(gamma, np.float32)
    if g.size < 2:
        return 0.0
    s = np.float32(abs(g[-1] - g[0])) / np.float32(g.size - 1)
    return float(s) if np.isfinite(s) and s > 0 else 0.0


def pixel_angle(det):
    return float(np.float32((np.float32(det.gap_x) / np.float32(det.dist)) / RAD))


def width(det):
    return float(np.float32(det.gap_x * 57.29577951308232 * (det.nx - 1) / det.dist))


def pixel_gamma0(det, x, z):
    """gamma (float32) of the centre of the pixel (x, z) (from 1, no mirroring)
    with the detector at gamma 0, in the single-precision steps of the
    library's pixel-to-angle conversion."""
    f32, f64 = np.float32, np.float64
    cg, D = f64(f32(det.gap_x)), f64(f32(det.dist))
    ox, oy = (f64(f32(o)) for o in det.off[:2])
    xd = f64(np.asarray((np.asarray(x, f64) - 0.5 - det.nx / 2.0) * cg, f32))
    if det.ipsd == 2:
        X, Y = xd + ox, D + oy + 0 * xd
    else:
        X, Y = D * np.sin(xd / D) + ox, D * np.cos(xd / D) + oy
    return (np.arctan2(X, Y) / (np.pi / 180.0)).astype(f32)


def virtual_position(det, gamma, nxv, cg, gc):
    """The angle-to-pixel coordinate (float32) of the virtual detector for the
    gammas (float32), in which column j spans j - 1 to j and is centred at
    j - 0.5, in the single-precision steps of the program. The columns are
    gammas about the centre: the real detector's offsets place its pixels
    (pixel_gamma0), not the virtual columns."""
    f32, f64 = np.float32, np.float64
    w = np.asarray(gamma, f32).astype(f64) - f64(f32(gc))
    C = f64(f32(det.dist))
    xd = np.tan(w * RAD) * C if det.ipsd == 2 else C * w * RAD
    return (nxv / 2.0 + np.asarray(xd, f32).astype(f64) / f64(f32(cg))).astype(f32)


CENTRE_TOLERANCE = 1e-3  # a sample this close to a column's centre goes whole to it


def shares(xs):
    """(column, share) of the two columns around each position of the stored
    columns (from 1; the virtual coordinate counted from the other end on a
    mirrored axis): lower and upper, the share 0 where a sample goes whole to
    the other; and d, the distance from the lower centre. The upper share of
    a sample shared is 1 - the lower one in single precision."""
    u = np.asarray(xs, np.float64) + 0.5
    lower = np.floor(u)
    d = u - lower
    f32 = np.float32
    shared = (d > CENTRE_TOLERANCE) & (d < 1.0 - CENTRE_TOLERANCE)
    wl = np.where(shared, (1.0 - d).astype(f32), np.where(d <= CENTRE_TOLERANCE, 1.0, 0.0)).astype(f32)
    wu = np.where(shared, f32(1.0) - wl, np.where(d <= CENTRE_TOLERANCE, 0.0, 1.0)).astype(f32)
    return (lower.astype(np.int64), wl), ((lower + 1).astype(np.int64), wu), d


def put_samples(det, scans, nxv, cg, gc, threshold=-1, eff=None, mref=None):
    """Samples of every virtual pixel, as (key, value, share) arrays sorted
    by key (stable), key = (iz - 1) + nz (ix - 1); the reference monitor; the
    distances d of the samples from the centre of the column below them, in
    columns (to check the margins from the sharing's tolerance). Each sample
    goes to the two columns whose centres lie around it, each taking 1 - its
    distance from it, or whole to a column within the tolerance of its
    centre. scans: dicts of counts [f][x][z], gamma and monitor per frame."""
    code = ordering_code(det.ordering)
    zdown = "down" in det.frame.lower()
    keys, vals, wts, ds = [], [], [], []
    for s in scans:
        c = np.asarray(s["counts"])
        nf_, nx, nz = c.shape
        ix, iz = np.meshgrid(np.arange(1, nx + 1), np.arange(1, nz + 1), indexing="ij")  # [x][z]
        x, z = ix.astype(float), iz.astype(float)
        if code in (0, 1):
            z = det.nz + 1 - z
        if code in (1, 2):
            x = det.nx + 1 - x
        if zdown:
            z, x = det.nz + 1 - z, det.nx + 1 - x
        g0 = pixel_gamma0(det, x, z)
        e = np.ones((nx, nz), np.float32) if eff is None else np.asarray(eff, np.float32).T  # eff [z][x]
        for f in range(nf_):
            mon = np.float32(s["monitor"][f])
            if not mon > 0:
                continue
            if mref is None:
                mref = mon
            gamma = (g0 + np.float32(s["gamma"][f])).astype(np.float32)
            xv = virtual_position(det, gamma, nxv, cg, gc).astype(np.float64)
            if (code in (1, 2)) != zdown:
                xv = nxv - xv  # the stored columns, counted from the other end
            (lo, wl), (up, wu), d = shares(xv)
            val = c[f].astype(np.float32) * e
            value = (np.float32(mref) * val / mon).astype(np.float32)
            for col, w in ((lo, wl), (up, wu)):
                ok = (val >= np.float32(threshold)) & (col >= 1) & (col <= nxv) & (w > 0)
                keys.append((iz[ok] - 1) + det.nz * (col[ok] - 1))
                vals.append(value[ok])
                wts.append(w[ok])
            ds.append(d[val >= np.float32(threshold)])
    k = np.concatenate(keys) if keys else np.zeros(0, int)
    v = np.concatenate(vals) if vals else np.zeros(0, np.float32)
    w = np.concatenate(wts) if wts else np.zeros(0, np.float32)
    order = np.argsort(k, kind="stable")
    return ((k[order], v[order].astype(np.float64), w[order].astype(np.float64)), mref,
            np.concatenate(ds) if ds else np.zeros(0))


def sample_groups(samples):
    """Per pixel with samples: key, count, index of each sample's pixel, the
    weighted mean, each sample's distance from it, the weighted deviation,
    from the sorted (key, value, share) arrays."""
    k, v, w = samples
    uk, start, n = np.unique(k, return_index=True, return_counts=True)
    idx = np.repeat(np.arange(uk.size), n)
    if not uk.size:
        z = np.zeros(0)
        return uk, n, idx, z, z, z
    sw = np.add.reduceat(w, start)
    m = np.add.reduceat(w * v, start) / sw
    d = np.abs(v - m[idx])
    sd = np.sqrt(np.add.reduceat(w * (v - m[idx]) ** 2, start) / sw)
    return uk, n, idx, m, d, sd


def clipped_means(samples, nsigma):
    """The pixels' values: one sample its value unrounded; more the weighted
    mean of those strictly within nsigma deviations of the weighted mean,
    rounded half away from 0 (the mean when none is)."""
    uk, n, idx, m, d, sd = sample_groups(samples)
    k, v, w = samples
    t = nsigma * sd
    keep = d < t[idx]
    kw = np.bincount(idx, weights=np.where(keep, w, 0.0), minlength=uk.size)
    ks = np.bincount(idx, weights=np.where(keep, w * v, 0.0), minlength=uk.size)
    r = np.where(kw > 0, ks / np.where(kw > 0, kw, 1.0), m)
    r = np.sign(r) * np.floor(np.abs(r) + 0.5)
    first = v[np.searchsorted(k, uk)] if uk.size else np.zeros(0)
    return uk, np.where(n == 1, first, r), (n, idx, m, d, t, kw, ks)


def virtual_counts(samples, nzv, nxv, nsigma):
    """The averaged virtual detector as the file stores it, [x][z]."""
    uk, r, _ = clipped_means(samples, nsigma)
    out = np.zeros(nzv * nxv, np.float64)
    out[uk] = r
    out = np.where(out >= 0, np.floor(out + 0.5), np.ceil(out - 0.5)).astype(np.int32)
    return out.reshape(nxv, nzv)
