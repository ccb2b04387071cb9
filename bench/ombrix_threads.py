#!/usr/bin/python3
"""Benchmark: Ombrix with the default number of threads against one thread,
on a small data set and on large frames.

Small: the synthetic Poisson run of the tests (22 scans of 256 x 128 pixels
x 100 frames, one phase, a few reflections per scan). Large: the first two
scans of benchmark B1 (640 x 256 pixels x 400 frames, about 500 reflections
each; made by ombrix_b1.py's generator when missing). Each run is made with
the default number of threads (OMP_NUM_THREADS and OMP_WAIT_POLICY unset)
and with one thread, in turn, three times. Printed: the medians of their
wall and CPU times and the ratios default / one thread (goals on the small
data: at most 1.1 of the wall time and 1.5 of the CPU time; on the large
frames: less wall time). Compare the ratios of one run only: absolute times
move with the machine's load.

The data are made once into a cache folder (VTLO_BENCH_CACHE, default
build/bench-cache/ombrix_threads and ombrix_b1) and reused.

  /usr/bin/python3 bench/ombrix_threads.py [--build build]
"""
import argparse
import json
import os
import pathlib
import shutil
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "ombrix"))
from synth import dataset, files  # noqa: E402
import ombrix_b1  # noqa: E402
import thread_runs  # noqa: E402

SMALL = dataset.Spec(seed=9, nscans=22, poisson=True, min_blocks=10)
LARGE_SCANS = 2


def small_data(cache):
    """The small run's files in cache (written once)."""
    stamp = cache / "made.json"
    want = {"spec": repr(SMALL), "version": 1}
    if stamp.exists() and json.loads(stamp.read_text()) == want:
        return
    shutil.rmtree(cache, ignore_errors=True)
    dataset.write(dataset.build(SMALL), cache)
    stamp.write_text(json.dumps(want))


def figures(exe, source, job, title, small):
    with tempfile.TemporaryDirectory(prefix="ombrix_threads.") as run:
        run = pathlib.Path(run)
        inputs = set()
        for f in source.iterdir():
            if f.is_file() and f.suffix in (".vtl", ".instr", ".cry", ".nxs"):
                # the scans are read where they lie; the job and its files copied
                if f.suffix == ".nxs":
                    (run / f.name).symlink_to(f)
                else:
                    shutil.copy(f, run / f.name)
                inputs.add(f.name)
        if job is not None:
            (run / f"{job[0]}.vtl").write_text(job[1])
            inputs.add(f"{job[0]}.vtl")
        name = job[0] if job is not None else "synth"

        def fresh():
            for f in run.iterdir():
                if f.name in inputs:
                    continue
                if f.is_dir() and not f.is_symlink():
                    shutil.rmtree(f)
                else:
                    f.unlink()

        got = thread_runs.compare([str(exe), name], run, prepare=fresh)
    thread_runs.report(title, got, small)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build", default=str(ROOT / "build"))
    args = p.parse_args()
    build = pathlib.Path(args.build).resolve()
    exe = build / "bin" / "Ombrix"
    if not exe.exists():
        print(f"  {exe.name} not built ({exe}): no figures")
        return 1
    base = pathlib.Path(os.environ.get("VTLO_BENCH_CACHE", build / "bench-cache")).resolve()
    print("Ombrix: the default number of threads against one thread")
    small = base / "ombrix_threads"
    small_data(small)
    figures(exe, small, None, f"small data: {SMALL.nscans} scans of {SMALL.nx} x {SMALL.nz} pixels x "
            f"{SMALL.nframes} frames", True)
    b1_args = argparse.Namespace(scans=10, frames=400, smax=0.7, dist=600.0)
    b1 = base / "ombrix_b1"
    info = ombrix_b1.make_data(b1, b1_args)
    names = info["names"][:LARGE_SCANS]
    job = ("b1", files.job_text([str(b1 / n) for n in names], srang=tuple(info["srang"])))
    sources = pathlib.Path(tempfile.mkdtemp(prefix="ombrix_threads_b1."))
    try:
        for f in ("synth.instr", "synth.cry"):
            shutil.copy(b1 / f, sources / f)
        figures(exe, sources, job, f"large frames: {len(names)} scans of 640 x 256 pixels x 400 frames", False)
    finally:
        shutil.rmtree(sources, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
