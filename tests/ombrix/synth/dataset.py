"""Synthetic datasets with known truth: configuration search, peak placement
and the files of a run (instrument, crystal, job, scans, truth.json).

    ds = build(Spec(seed=3, nscans=4))
    truth = write(ds, folder)                    # the base run
    write(ds, other, omega_offset=1.5, mirrored=True)   # same physics, other files

Every number drawn comes from numpy's default generator seeded by Spec.seed,
so a dataset is the same on every machine.
"""
import json
import os
import shutil
from dataclasses import dataclass, field, asdict

import numpy as np

from . import crystal, files, model, nexus, placement


@dataclass
class Spec:
    seed: int = 1
    nscans: int = 3
    nx: int = 256                  # horizontal pixels (NH)
    nz: int = 128                  # vertical pixels (NV)
    nframes: int = 100
    step: float = 0.1
    dist: float = 200.0
    gap_x: float = 1.0
    gap_z: float = 1.0
    wave: float = 1.0
    cell: tuple = (6.05, 8.1, 9.95, 90.0, 90.0, 90.0)
    group: str = "P 21 21 21"
    srang: tuple = (0.0, 0.5)
    twin_domains: int = 0          # extra twin domains, each a generic rotation of the first
    kvec: tuple = None             # one propagation vector ...
    qcoeff: tuple = (1,)           # ... and its coefficient set
    origin_scan: bool = False      # first scan catches a satellite of the origin
    origin_frames: int = 60        # ... in a short scan, the low-angle region being crowded
    pairs: bool = False            # two extra domains making a 2-pixel and a 6-pixel pair
    strong_fraction: float = 0.6
    strong_amp: float = 50.0       # noise-free block heights over the background of 3
    weak_amp: float = 5.0
    background: float = 3.0
    poisson: bool = False
    strong_range: tuple = (40.0, 60.0)   # Poisson run: amplitudes drawn from these ranges
    weak_range: tuple = (0.5, 2.0)
    monitor: float = 50000.0
    time: float = 1.0
    gamma_range: tuple = (30.0, 120.0)
    min_reflections: int = 3
    max_reflections: int = 0       # scans with more reflections are redrawn (0: no bound)
    min_blocks: int = 0            # scans with fewer placed peaks are redrawn
    exact: bool = True             # False: no rejection (benchmark data)
    tries: int = 20000


@dataclass
class ScanTruth:
    scan: model.Scan
    pred: model.Prediction          # accepted candidates, sorted by omega
    kinds: list
    amps: np.ndarray
    pairs: list = field(default_factory=list)


@dataclass
class Dataset:
    spec: Spec
    det: model.Detector
    phases: list
    scans: list


def _f32(a):
    """The matrix as the program holds it after reading 9 decimals into 4-byte reals."""
    return files.float32(np.round(np.asarray(a, dtype=float), 9))


def _predict(phases, spec, scan, det, cands=None):
    c = cands or crystal.candidates(phases, spec.srang)
    pred = model.predict(c["ub"], c["hkl"], c["phase"], c["domain"], c["main"], c["s"],
                         spec.srang, scan, det)
    return pred


def _accepted(pred):
    acc = pred.take(pred.accepted)
    order = np.argsort(acc.omega, kind="stable")
    return acc.take(order)


def _kinds(rng, acc, det, spec, nframes, forced=()):
    inside = placement.interior(acc, det, nframes)
    kinds, amps = [], []
    for i, ok in enumerate(inside):
        if i in forced:
            kinds.append("strong")
        elif not ok:
            kinds.append("empty")
        else:
            kinds.append("strong" if rng.random() < spec.strong_fraction else "weak")
        k = kinds[-1]
        if k == "empty":
            amps.append(0.0)
        elif spec.poisson:
            lo, hi = spec.strong_range if k == "strong" else spec.weak_range
            amps.append(float(rng.uniform(lo, hi)))
        else:
            amps.append(spec.strong_amp if k == "strong" else spec.weak_amp)
    return kinds, np.array(amps)


def _draw_scan(rng, spec, omega_near=None, nframes=None):
    nframes = nframes or spec.nframes
    width = spec.step * (nframes - 1)
    if omega_near is None:
        start = rng.uniform(-150.0, 150.0 - width)
    else:
        start = omega_near - rng.uniform(0.35, 0.65) * width
    return model.Scan(start=round(float(start), 3), step=spec.step, nframes=nframes,
                      gamma_d=round(float(rng.uniform(*spec.gamma_range)), 3))


def _tune(phases, spec, det, scan, cands):
    """Nudges the scan's start (within one step) and detector gamma (within
    +-0.5 degree) until no reflection lies near a rounding or acceptance edge.

    Returns the tuned scan, or None."""
    pred = _predict(phases, spec, scan, det, cands)
    lo, hi = min(scan.start, scan.end) - 1.5, max(scan.start, scan.end) + 1.5
    near = ((pred.omega > lo) & (pred.omega < hi) & (pred.px > -30) & (pred.px < det.nx + 30)
            & (pred.pz > -10) & (pred.pz < det.nz + 10))
    sub = {k: v[near] for k, v in cands.items()}
    if not spec.exact:
        return scan
    gammas = [0.0] + [sgn * 0.05 * k for k in range(1, 11) for sgn in (1, -1)]
    for ds_ in np.linspace(0.0, spec.step, 8, endpoint=False):
        for dg in gammas:
            s = model.Scan(start=round(scan.start + ds_, 4), step=scan.step, nframes=scan.nframes,
                           gamma_d=round(scan.gamma_d + dg, 4), nu_d=scan.nu_d)
            p = _predict(phases, spec, s, det, sub)
            if not np.any(p.ambiguous):
                return s
    return None


def _search(rng, phases, spec, det, make_scan, extra=None):
    cands = crystal.candidates(phases, spec.srang)
    for _ in range(spec.tries):
        scan = _tune(phases, spec, det, make_scan(), cands)
        if scan is None:
            continue
        pred = _predict(phases, spec, scan, det, cands)
        if spec.exact and np.any(pred.ambiguous):
            continue
        acc = _accepted(pred)
        if len(acc.omega) < spec.min_reflections:
            continue
        if spec.max_reflections and len(acc.omega) > spec.max_reflections:
            continue
        got = extra(acc, scan) if extra else ((), [])
        if got is None:
            continue
        forced, pairs = got
        kinds, amps = _kinds(rng, acc, det, spec, scan.nframes, forced)
        if sum(k != "empty" for k in kinds) < spec.min_blocks:
            continue
        if spec.exact:
            try:
                placement.verify_scan(acc, kinds, det, scan.nframes, pairs)
            except placement.Rejected:
                continue
        return ScanTruth(scan=scan, pred=acc, kinds=kinds, amps=amps, pairs=pairs)
    raise RuntimeError("no valid configuration found; relax the dataset Spec (fewer blocks, a wider srang or detector)")


def _pair_domain(ub1, ph, spec, det, scan, acc, i, dz, dx_range):
    """A rotation of the first domain that puts another reflection of it at
    (z + dz, x + dx, same frame) of reflection i, dx in dx_range (signed either way)."""
    h_all, _ = crystal.listed_reflections(ph, spec.srang)
    pz_t = acc.pz[i] + dz
    omega_t = acc.omega[i]
    px_grid = acc.px[i] + np.linspace(-8.0, 8.0, 1601)
    g, n = model.angles_from_pixels(px_grid, np.full_like(px_grid, pz_t), scan, det)
    length = np.linalg.norm(model.z4_from_ganu(det.wave, g, n), axis=1)
    best = None
    for h2 in h_all:
        if np.allclose(h2, acc.hkl[i]):
            continue
        a = ub1 @ h2
        la = np.linalg.norm(a)
        diff = length - la
        cross = np.nonzero(np.sign(diff[:-1]) != np.sign(diff[1:]))[0]
        for c in cross:
            t = diff[c] / (diff[c] - diff[c + 1])
            px_t = px_grid[c] + t * (px_grid[c + 1] - px_grid[c])
            dx = abs(px_t - acc.px[i])
            if not (dx_range[0] <= dx <= dx_range[1]):
                continue
            gt, nt = model.angles_from_pixels(np.array([px_t]), np.array([pz_t]), scan, det)
            z4 = model.z4_from_ganu(det.wave, gt, nt)[0]
            b = model.phi_mat(omega_t).T @ z4
            b *= la / np.linalg.norm(b)
            axis = np.cross(a, b)
            sin = np.linalg.norm(axis)
            if sin < 1e-9:
                continue
            angle = np.degrees(np.arctan2(sin, a @ b))
            if angle < 5.0:
                continue
            if best is None or angle < best[0]:
                best = (angle, model.rotation_about(axis, angle))
    return None if best is None else _f32(best[1] @ ub1)


def build(spec, phases=None):
    """Draws the orientation (unless phases are given) and every scan."""
    rng = np.random.default_rng(spec.seed)
    det = model.Detector(nx=spec.nx, nz=spec.nz, dist=spec.dist, gap_x=spec.gap_x,
                         gap_z=spec.gap_z, wave=spec.wave)
    if phases is None:
        ub1 = _f32(model.random_rotation(rng) @ model.b_matrix(spec.cell))
        ubs = [ub1]
        for _ in range(spec.twin_domains):
            axis = rng.normal(size=3)
            ubs.append(_f32(model.rotation_about(axis, rng.uniform(20.0, 40.0)) @ ub1))
        kvecs = [spec.kvec] if spec.kvec is not None else []
        qco = [spec.qcoeff] if spec.kvec is not None else []
        phases = [crystal.Phase(cell=spec.cell, ubs=ubs, group=spec.group, kvecs=kvecs, qcoeffs=qco)]
    ub1 = phases[0].ubs[0]
    kvecs = phases[0].kvecs
    scans = []

    if spec.pairs:
        scans.append(_pair_scan(rng, phases, spec, det))
    if spec.origin_scan:
        if not kvecs:
            raise ValueError("origin_scan needs a kvec")
        q = np.asarray(phases[0].props()[0], dtype=float)
        om, ok = model.omega_root((ub1 @ q)[None], det.wave)

        def near_origin_satellite():
            s = _draw_scan(rng, spec, omega_near=float(om[0]), nframes=spec.origin_frames)
            s.gamma_d = round(float(rng.uniform(25.0, 35.0)), 3)
            return s

        def has_origin_satellite(acc, scan):
            hit = np.all(np.abs(acc.hkl - q) < 1e-6, axis=1) | np.all(np.abs(acc.hkl + q) < 1e-6, axis=1)
            return ((), []) if hit.any() else None

        scans.append(_search(rng, phases, spec, det, near_origin_satellite, has_origin_satellite))
    while len(scans) < spec.nscans:
        scans.append(_search(rng, phases, spec, det, lambda: _draw_scan(rng, spec)))
    return Dataset(spec=spec, det=det, phases=phases, scans=scans)


def _pair_scan(rng, phases, spec, det):
    """A scan holding a pair 2 pixels apart (overlap) and a pair about 6 pixels
    apart diagonally (masking), each made by a domain of its own."""
    ph = phases[0]
    ub1 = ph.ubs[0]
    for _ in range(2000):
        scan = _draw_scan(rng, spec)
        pred = _predict(phases, spec, scan, det)
        acc = _accepted(pred)
        inner = np.nonzero(placement.interior(acc, det, scan.nframes))[0]
        if len(inner) < 2:
            continue
        i1, i2 = rng.choice(inner, size=2, replace=False)
        ub_over = _pair_domain(ub1, ph, spec, det, scan, acc, i1, 2.0, (0.0, 0.6))
        ub_diag = _pair_domain(ub1, ph, spec, det, scan, acc, i2, 5.0, (3.0, 4.5))
        if ub_over is None or ub_diag is None:
            continue
        trial = [crystal.Phase(cell=ph.cell, ubs=ph.ubs + [ub_over, ub_diag], group=ph.group,
                               kvecs=ph.kvecs, qcoeffs=ph.qcoeffs)]
        target = [tuple(acc.hkl[i1]), tuple(acc.hkl[i2])]
        d_over, d_diag = len(ph.ubs) + 1, len(ph.ubs) + 2

        def find_pairs(a, s):
            pos = placement.positions(a)
            found = []
            for (hk, dom, lo, hi) in ((target[0], d_over, 1.5, 2.5), (target[1], d_diag, 5.0, 7.0)):
                first = np.nonzero(np.all(np.abs(a.hkl - hk) < 1e-6, axis=1) & (a.domain == 1))[0]
                if len(first) != 1:
                    return None
                d = np.linalg.norm(pos - pos[first[0]], axis=1)
                near = np.nonzero((a.domain == dom) & (d >= lo) & (d <= hi))[0]
                if len(near) != 1:
                    return None
                found.append((int(first[0]), int(near[0])))
            return (tuple(x for p in found for x in p), found)

        spec_one = Spec(**{**asdict(spec), "tries": 1})
        try:
            st = _search(rng, trial, spec_one, det, lambda: scan, find_pairs)
        except RuntimeError:
            continue
        phases[0] = trial[0]
        return st
    raise RuntimeError("no pair configuration found")


# ---------------------------------------------------------------------------
# writing a run


def counts_of(ds, st, rng):
    """Counts [frames][x][z] of one scan, physical frame order, unmirrored."""
    spec, det = ds.spec, ds.det
    nframes = st.scan.nframes
    shape = (nframes, det.nx, det.nz)
    if spec.poisson:
        counts = rng.poisson(spec.background, size=shape).astype(np.int32)
    else:
        counts = np.full(shape, int(spec.background), dtype=np.int32)
    centres = model.cell_of(placement.positions(st.pred))
    hz, hx, hf = placement.HALF_BLOCK
    for (cz, cx, cf), kind, a in zip(centres, st.kinds, st.amps):
        if kind == "empty":
            continue
        fs = slice(max(cf - hf - 1, 0), min(cf + hf, nframes))
        xs = slice(max(cx - hx - 1, 0), min(cx + hx, det.nx))
        zs = slice(max(cz - hz - 1, 0), min(cz + hz, det.nz))
        block = counts[fs, xs, zs]
        if spec.poisson:
            block += rng.poisson(a, size=block.shape).astype(np.int32)
        else:
            block += int(a)
    return counts


def write(ds, folder, *, job="synth", omega_offset=0.0, mirrored=False, decreasing=False,
          instrument_name="SYNTH", user_hkl=False, library=None, nolib=False, weak_box=None,
          integrate=True, scan_prefix="scan", inputs=None, scan_names=None, mode=0, chi=0.0, phi=0.0):
    """Writes the files of one run into folder and returns its truth (also in truth.json).

    omega_offset: the instrument's omega zero offset (the files' omega is the
    physical one minus it); mirrored: data ordering "unknown" with the counts
    stored x-mirrored; decreasing: every scan recorded from its end to its start.
    None of them changes the physics: the same reflections at the same places.
    inputs: {"job": path, "instrument": path, "crystal": path} of shipped files
    copied into the folder instead of the files written here (the job's scan
    names are then scan_names). mode: the scans' geometry (0 normal beam, 1
    four-circle, whose fixed chi and phi are stored with each scan; the phases'
    UBs are then those of the crystal file, turned by Chi(chi) Phi(phi) into
    the matrices the prediction meets)."""
    os.makedirs(folder, exist_ok=True)
    spec, det = ds.spec, ds.det
    rng = np.random.default_rng(spec.seed + 7919)
    ordering = "unknown" if mirrored else "bottom-left col-major"
    if inputs:
        for path in inputs.values():
            shutil.copy(path, os.path.join(folder, os.path.basename(path)))
    else:
        with open(os.path.join(folder, "synth.instr"), "w") as f:
            f.write(files.instrument_text(det, name=instrument_name, data_ordering=ordering,
                                          omega_offset=omega_offset))
        with open(os.path.join(folder, "synth.cry"), "w") as f:
            f.write(files.crystal_text(ds.phases))

    truth = {"spec": {k: (list(v) if isinstance(v, tuple) else v) for k, v in asdict(spec).items()},
             "instrument": instrument_name, "omega_offset": omega_offset, "mirrored": mirrored,
             "decreasing": decreasing, "phases": [], "scans": []}
    for ph in ds.phases:
        truth["phases"].append({"cell": list(ph.cell), "group": ph.group,
                                "ubs": [np.asarray(u).tolist() for u in ph.ubs],
                                "kvecs": [list(k) for k in ph.kvecs], "qcoeffs": [list(c) for c in ph.qcoeffs],
                                "props": [np.asarray(p).tolist() for p in ph.props()]})
    names, user_rows = [], []
    for n, st in enumerate(ds.scans, start=1):
        name = scan_names[n - 1] if scan_names else f"{scan_prefix}_{n:02d}.nxs"
        names.append(name)
        counts = counts_of(ds, st, rng)
        scan = st.scan
        frames = st.pred.frame.copy()
        if decreasing:
            counts = counts[::-1]
            scan = model.Scan(start=scan.end, step=-scan.step, nframes=scan.nframes,
                              gamma_d=scan.gamma_d, nu_d=scan.nu_d)
            frames = model.frame_of(st.pred.omega, scan)
        if mirrored:
            counts = counts[:, ::-1, :]
        omega_file = model.omega_of_frame(np.arange(1, scan.nframes + 1, dtype=float), scan) - omega_offset
        nexus.write_scan(os.path.join(folder, name), counts, omega=omega_file, gamma=scan.gamma_d,
                         nu=scan.nu_d, monitor=spec.monitor, time=spec.time, wave=det.wave,
                         instrument=instrument_name, numor=n, mode=mode, chi=chi, phi=phi,
                         ub=ds.phases[0].ubs[0])
        rows = []
        p = st.pred
        for i in range(len(p.omega)):
            rows.append({"hkl": p.hkl[i].tolist(), "phase": int(p.phase[i]), "domain": int(p.domain[i]),
                         "main": bool(p.main[i]), "z": float(p.pz[i]), "x": float(p.px[i]),
                         "frame": float(frames[i]), "omega": float(p.omega[i]), "gamma": float(p.gamma[i]),
                         "nu": float(p.nu[i]), "x_mm": float(p.extra["x_mm"][i]),
                         "z_mm": float(p.extra["z_mm"][i]), "kind": st.kinds[i], "amp": float(st.amps[i])})
            user_rows.append((*p.hkl[i], int(p.domain[i]), int(p.phase[i]), p.pz[i], p.px[i], frames[i],
                              p.gamma[i], p.nu[i], name))
        truth["scans"].append({"file": name, "start": scan.start, "step": scan.step,
                               "file_start": scan.start - omega_offset,
                               "nframes": scan.nframes, "gamma_d": scan.gamma_d, "nu_d": scan.nu_d,
                               "nx": det.nx, "nz": det.nz, "monitor": spec.monitor, "time": spec.time,
                               "pairs": [list(pp) for pp in st.pairs], "reflections": rows})
    if user_hkl:
        with open(os.path.join(folder, "user.hkl"), "w") as f:
            f.write(files.user_hkl_text(user_rows))
    if not inputs:
        with open(os.path.join(folder, f"{job}.vtl"), "w") as f:
            f.write(files.job_text(names, srang=spec.srang, library=library, nolib=nolib, weak_box=weak_box,
                                   user_hkl=user_hkl, integrate=integrate))
    truth["job"] = job
    truth["options"] = {"library": library, "nolib": nolib, "weak_box": weak_box, "user_hkl": user_hkl}
    with open(os.path.join(folder, "truth.json"), "w") as f:
        json.dump(truth, f, indent=1)
    return truth
