#!/usr/bin/python3
"""Benchmark of py_vtlo_vtk against its numpy model, on a scan of 640 columns
x 256 rows x 400 frames with Poisson(0.3) counts, deflate-compressed, its
pixel origin at the top left (the rows are mirrored on loading).

Module: scan_instrm and scan_load (read, reorientation, threshold), the three
output arrays made with numpy.empty, scan_to_reciprocal, and scan_arrays on
the counts as h5py reads them. Numpy model (tests/python/vtk_model.py), in the
same run on the same file: h5py read, flip, bincount threshold, nonzero, the
vectorised float32 conversion, and nonzero with stacking for detector space.
The outputs must agree (exactly in detector space, within a few float32 ulps
in reciprocal space). Printed: each step's times, their ratio module / numpy
and the totals (goal: every ratio below 1), and the peak resident size of a
child process running the module's steps alone against the counts' size
(goal: below 1.5, no second copy of the counts). Compare the ratios of one run
only: absolute times move with the machine's load.

The scan is made once into a cache folder (VTLO_BENCH_CACHE, default
build/bench-cache/py_vtlo_vtk) and reused.

  /usr/bin/python3 bench/py_vtlo_vtk.py [--build build] [--frames 400] [--cache DIR] [--check]

--check compares the outputs only (no timing, no child process).
"""
import argparse
import json
import os
import pathlib
import subprocess
import sys
import time

import h5py
import numpy as np

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "ombrix"))
sys.path.insert(0, str(ROOT / "tests" / "python"))
from synth import nexus  # noqa: E402
import targets  # noqa: E402
import vtk_model as vm  # noqa: E402

NX, NZ = 640, 256
INSTRUMENT = dict(name="d19", bl_frame="z-up", pixel_origin="top-left", ipsd=3, wave=0.0, dist=760.0,
                  ga_d=0.0, nu_d=0.0, nx=NX, nz=NZ, dx=2.5, dz=1.56, x_off=0.3, y_off=-0.8, z_off=1.2,
                  ome_off=0.05, chi_off=-0.1, phi_off=0.2)
CHI, PHI, WAVE = 12.0, 35.0, 1.3


def make_scan(cache, frames):
    path = cache / f"scan_{frames}.nxs"
    stamp = cache / f"scan_{frames}.json"
    want = {"frames": frames, "version": 1}
    if path.exists() and stamp.exists() and json.loads(stamp.read_text()) == want:
        return path
    cache.mkdir(parents=True, exist_ok=True)
    rng = np.random.default_rng(2026)
    t0 = time.time()
    nexus.write_scan(path, (frames, NX, NZ), frames=lambda f: rng.poisson(0.3, (NX, NZ)).astype(np.int32),
                     omega=np.linspace(20.0, 20.0 + 0.1 * frames, frames), gamma=45.0, nu=2.0, monitor=1e5,
                     time=1.0, chi=CHI, phi=PHI, wave=WAVE, mode=1, data_ordering="top-left col-major")
    stamp.write_text(json.dumps(want))
    print(f"made {path} in {time.time() - t0:.1f} s")
    return path


def module_steps(v, path, detector_counts=None):
    """The module's road; returns (times, outputs)."""
    t = {}
    t0 = time.perf_counter()
    v.scan_instrm(INSTRUMENT)
    code, msg, n, th, mx = v.scan_load(str(path))
    assert code == 0, msg
    t1 = time.perf_counter()
    pts = np.empty((n, 3), np.float32)
    cells = np.empty((n, 2), np.int64)
    vals = np.empty(n, np.float32)
    t2 = time.perf_counter()
    assert v.scan_to_reciprocal("d19", th, pts, cells, vals) == (0, "")
    t3 = time.perf_counter()
    t["load and threshold"] = t1 - t0
    t["reciprocal space"] = t3 - t1
    out = {"limits": (th, mx, n), "reciprocal": (pts, cells, vals)}
    if detector_counts is not None:
        c = detector_counts
        t4 = time.perf_counter()
        code, msg, dth, dmx, dn = v.scan_limits(c)
        dp = np.empty((dn, 3), np.int32)
        dc = np.empty((dn, 2), np.int64)
        dv = np.empty(dn, np.int32)
        assert v.scan_arrays(c, dth, dp, dc, dv) == (0, "")
        t5 = time.perf_counter()
        t["detector space"] = t5 - t4
        out["detector"] = (dp, dc, dv)
        out["detector limits"] = (dth, dmx, dn)
    return t, out


def numpy_steps(path):
    t = {}
    t0 = time.perf_counter()
    with h5py.File(path, "r") as f:
        raw = f[vm.DATA][()]
        table = f["entry0/data_scan/scanned_variables/data"][()]
    angles_in = dict(zip(["omega", "gamma", "nu"], table[:3]))
    oriented = np.flip(raw.transpose(2, 1, 0), axis=0)  # top-left origin: rows mirrored
    th, mx, n, failed = vm.limits(oriented)
    assert not failed
    t1 = time.perf_counter()
    nf = raw.shape[0]
    angles = np.zeros((8, nf), np.float32)
    angles[0], angles[1] = PHI, CHI
    angles[2], angles[3], angles[6] = angles_in["omega"], angles_in["gamma"], angles_in["nu"]
    wave = np.float32(WAVE)
    rec = vm.reciprocal(oriented, angles, INSTRUMENT, "4C", th, wave, dtype=np.float32)
    t2 = time.perf_counter()
    counts = raw.T  # the counts as h5py gives them, seen column-major
    det = vm.detector_arrays(counts, vm.limits(counts)[0])
    t3 = time.perf_counter()
    t["load and threshold"] = t1 - t0
    t["reciprocal space"] = t2 - t1
    t["detector space"] = t3 - t2
    return t, {"limits": (th, mx, n), "reciprocal": rec, "detector": det}, counts


def compare(mod, ref):
    assert mod["limits"] == ref["limits"], (mod["limits"], ref["limits"])
    for a, b in zip(mod["detector"], ref["detector"]):
        assert np.array_equal(a, b)
    pts, cells, vals = mod["reciprocal"]
    assert np.array_equal(cells, ref["reciprocal"][1]) and np.array_equal(vals, ref["reciprocal"][2])
    vm.assert_close_vectors(pts, ref["reciprocal"][0], ulps=6, scale=2.0 / WAVE)


def peak_child(args, path):
    """Peak resident size of a process running the module's steps alone
    (numpy and the module imported, nothing else). VmHWM: this process's own
    peak (ru_maxrss may carry the parent's over the spawn)."""
    code = (f"import sys\nsys.path.insert(0, {str(args.build / 'python')!r})\n"
            "import numpy as np, py_vtlo_vtk as v\n"
            f"v.scan_instrm({INSTRUMENT!r})\n"
            f"code, msg, n, th, mx = v.scan_load({str(path)!r})\n"
            "p, c, w = np.empty((n, 3), np.float32), np.empty((n, 2), np.int64), np.empty(n, np.float32)\n"
            "assert v.scan_to_reciprocal('d19', th, p, c, w) == (0, '')\n"
            "print(next(l for l in open('/proc/self/status') if l.startswith('VmHWM')).split()[1])\n")
    res = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True)
    return int(res.stdout.split()[-1]) * 1024


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--frames", type=int, default=400)
    ap.add_argument("--cache", default=None)
    ap.add_argument("--check", action="store_true")
    args = ap.parse_args()
    args.build = pathlib.Path(args.build).resolve()
    cache = pathlib.Path(args.cache or os.environ.get("VTLO_BENCH_CACHE", args.build / "bench-cache" / "py_vtlo_vtk"))
    sys.path.insert(0, str(args.build / "python"))
    import py_vtlo_vtk as v

    path = make_scan(cache.resolve(), args.frames)
    tn, ref, counts = numpy_steps(path)
    devnull = os.open(os.devnull, os.O_WRONLY)
    saved = os.dup(1)
    sys.stdout.flush()
    os.dup2(devnull, 1)  # the module's own prints
    try:
        tm, mod = module_steps(v, path, counts)
    finally:
        os.dup2(saved, 1)
        os.close(saved)
        os.close(devnull)
    compare(mod, ref)
    print(f"outputs equal: {ref['limits'][2]} points at threshold {ref['limits'][0]}")
    if args.check:
        return
    print(f"{'step':<20} {'module s':>10} {'numpy s':>10} {'ratio':>8}")
    for k in tn:
        print(f"{k:<20} {tm[k]:10.3f} {tn[k]:10.3f} {tm[k] / tn[k]:8.3f}{targets.not_below(tm[k] / tn[k], 1)}")
    sm, sn = sum(tm.values()), sum(tn.values())
    print(f"{'total':<20} {sm:10.3f} {sn:10.3f} {sm / sn:8.3f}{targets.not_below(sm / sn, 1)}")
    peak = peak_child(args, path)
    size = counts.nbytes
    print(f"module peak resident {peak / 2**20:.0f} MiB, counts {size / 2**20:.0f} MiB, ratio {peak / size:.2f}"
          + targets.not_below(peak / size, 1.5))


if __name__ == "__main__":
    main()
