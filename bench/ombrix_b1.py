#!/usr/bin/python3
"""Benchmark B1: a whole Ombrix run (method box with integrate) over 10
synthetic scans of 640 x 256 pixels x 400 frames (nx by nz by frames),
Poisson background, deflate-compressed, one phase of about 1800 A^3 with two
twin domains and about 500 reflections per scan.

References, measured in the same run on the same files: plain h5py reading
each scan's counts dataset once (one pass), and the library's own READ_NEXUS
over all scans once (the test tool nexus_tool, one process for all scans).
Printed: Ombrix's wall time, both references and the ratios (goals: at most
0.5 of one h5py pass and at most 3 times the library's single read), and
Ombrix's peak resident memory against one scan's counts (goal <= 2.5).
Compare the ratios of one run only: absolute times move with the machine's load.

The data are made once into a cache folder (VTLO_BENCH_CACHE, default
build/bench-cache/ombrix_b1) and reused.

  /usr/bin/python3 bench/ombrix_b1.py [--build build] [--scans 10] [--frames 400]
"""
import argparse
import json
import os
import pathlib
import resource
import shutil
import subprocess
import sys
import tempfile
import time

import h5py
import numpy as np

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "ombrix"))
from synth import dataset, files, model, nexus, placement  # noqa: E402
from nexus_ref import read_nexus_reference  # noqa: E402
import targets  # noqa: E402

CELL = (10.5, 12.3, 14.0, 90.0, 90.0, 90.0)     # 1808 A^3


def spec_of(args):
    return dataset.Spec(seed=2026, nscans=args.scans, nx=640, nz=256, nframes=args.frames,
                        dist=args.dist, cell=CELL, srang=(0.0, args.smax), twin_domains=1,
                        poisson=True, exact=False, min_reflections=args.frames,
                        max_reflections=3 * args.frames // 2, tries=400)


def make_data(cache, args):
    stamp = cache / "made.json"
    want = {"scans": args.scans, "frames": args.frames, "smax": args.smax, "dist": args.dist, "version": 2}
    if stamp.exists() and json.loads(stamp.read_text()) == want:
        return json.loads((cache / "scans.json").read_text())
    shutil.rmtree(cache, ignore_errors=True)
    cache.mkdir(parents=True)
    spec = spec_of(args)
    t0 = time.time()
    ds = dataset.build(spec)
    rng = np.random.default_rng(spec.seed + 1)
    names = []
    for n, st in enumerate(ds.scans, start=1):
        name = f"b1_{n:02d}.nxs"
        names.append(name)
        centres = model.nint(placement.positions(st.pred))
        by_frame = {}
        for c, a in zip(centres, st.amps):
            if a > 0:
                for f in range(c[2] - 1, c[2] + 2):
                    by_frame.setdefault(f, []).append((c, a))

        def frame(f0, by_frame=by_frame):
            img = rng.poisson(spec.background, size=(spec.nx, spec.nz)).astype(np.int32)
            for (cz, cx, _), a in by_frame.get(f0 + 1, []):
                xs = slice(max(cx - 3, 0), min(cx + 2, spec.nx))
                zs = slice(max(cz - 3, 0), min(cz + 2, spec.nz))
                img[xs, zs] += rng.poisson(a, size=img[xs, zs].shape).astype(np.int32)
            return img

        omega = model.omega_of_frame(np.arange(1, st.scan.nframes + 1, dtype=float), st.scan)
        nexus.write_scan(cache / name, (st.scan.nframes, spec.nx, spec.nz), frames=frame, omega=omega,
                         gamma=st.scan.gamma_d, nu=0.0, monitor=spec.monitor, time=spec.time,
                         wave=spec.wave, numor=n, ub=ds.phases[0].ubs[0])
        print(f"  made {name}: {len(st.pred.omega)} reflections", flush=True)
    det = ds.det
    (cache / "synth.instr").write_text(files.instrument_text(det))
    (cache / "synth.cry").write_text(files.crystal_text(ds.phases))
    info = {"names": names, "reflections": [len(s.pred.omega) for s in ds.scans], "srang": list(spec.srang)}
    (cache / "scans.json").write_text(json.dumps(info))
    stamp.write_text(json.dumps(want))
    print(f"  data made in {time.time() - t0:.1f} s", flush=True)
    return info


def h5py_reference(cache, names, passes=1):
    t0 = time.perf_counter()
    total = 0
    for _ in range(passes):
        for name in names:
            with h5py.File(cache / name, "r") as f:
                d = f["entry0/data_scan/detector_data/data"]
                buf = np.empty(d.shape, dtype=np.int32)
                d.read_direct(buf)
                total += int(buf[0, 0, 0])
    return time.perf_counter() - t0


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build", default=str(ROOT / "build"))
    p.add_argument("--scans", type=int, default=10)
    p.add_argument("--frames", type=int, default=400)
    p.add_argument("--smax", type=float, default=0.7)
    p.add_argument("--dist", type=float, default=600.0)
    args = p.parse_args()
    # Absolute paths: the run below changes its working folder.
    build = pathlib.Path(args.build).resolve()
    exe = build / "bin" / "Ombrix"
    nexus_tool = build / "test-tools" / "nexus_tool"
    cache = pathlib.Path(os.environ.get("VTLO_BENCH_CACHE", build / "bench-cache")).resolve() / "ombrix_b1"
    print("B1: Ombrix over synthetic scans against plain h5py reading")
    info = make_data(cache, args)
    print(f"  scans: {len(info['names'])} of 640 x 256 x {args.frames}, reflections per scan: "
          f"{min(info['reflections'])} to {max(info['reflections'])} (mean {np.mean(info['reflections']):.0f})")
    for prog in (exe, nexus_tool):
        if not prog.exists():
            print(f"  {prog.name} not built ({prog}): no figures")
            return 1
    with tempfile.TemporaryDirectory(prefix="ombrix_b1.") as run:
        run = pathlib.Path(run)
        for f in ("synth.instr", "synth.cry"):
            shutil.copy(cache / f, run / f)
        (run / "b1.vtl").write_text(files.job_text([str(cache / n) for n in info["names"]],
                                                   srang=tuple(info["srang"])))
        ref = h5py_reference(cache, info["names"])
        t0 = time.perf_counter()
        res = subprocess.run([str(exe), "b1"], cwd=run, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        wall = time.perf_counter() - t0
        peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss * 1024
        if res.returncode != 0:
            print(f"  Ombrix failed with status {res.returncode}:\n" + res.stdout[-2000:])
            return 1
        # After Ombrix's peak memory is taken: the peak is over every child.
        lib = read_nexus_reference(nexus_tool, [cache / n for n in info["names"]])
        summary = [l.strip() for l in res.stdout.splitlines() if l.strip().startswith("Number of")]
    one_scan = 640 * 256 * args.frames * 4
    print("  " + "; ".join(summary))
    print(f"  Ombrix wall time          {wall:9.2f} s")
    print(f"  h5py, one pass            {ref:9.2f} s")
    print(f"  READ_NEXUS, every scan    {lib:9.2f} s")
    print(f"  ratio to h5py             {wall / ref:9.2f}   (goal <= 0.5){targets.above(wall / ref, 0.5)}")
    print(f"  ratio to READ_NEXUS       {wall / lib:9.2f}   (goal <= 3){targets.above(wall / lib, 3)}")
    print(f"  Ombrix peak memory        {peak / 2**20:9.1f} MiB")
    print(f"  one scan's counts         {one_scan / 2**20:9.1f} MiB")
    print(f"  ratio to one scan         {peak / one_scan:9.2f}   (goal <= 2.5){targets.above(peak / one_scan, 2.5)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
