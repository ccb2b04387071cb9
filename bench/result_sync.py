#!/usr/bin/python3
"""What the syncing of results costs: whole runs of Ombrix and Polvex with
their results synced as every run syncs them (each result's bytes before its
rename, its folder after, the commit records of the set) against the same
runs with the syncing turned off by the benchmark's switch
VTLO_RESULT_SYNC=off (runtime/vtlo_result_file.h; never for a run whose
results matter).

The runs are those of the tests that end a run at its first result put in
place, the cases with the most results for their work: Ombrix's shipped
example over 24 scans (its three and 21 copies; about 150 result files) and
Polvex's over 150 scans (152 patterns). Each is run --repeats times in each
way, alternating, in a fresh copy of its folder on the build's disk; the
shortest wall times give the ratio (target: at most 1.10 on this machine's
disk), the shortest being the run least disturbed by the machine's other
work; the ratio of the medians is printed beside it. The figures move with
that other work: on this machine, shared by eight builds and test runs,
the ratios ranged from 0.98 to 1.19 from run to run.

A slower disk costs more: the output also gives, from the number of files
and folders a run syncs, what a disk taking 10 ms a sync (a rotating disk
without a write cache) would add at most, as a ratio over the same run (at
most: a set's files are synced by a few threads together, which such a
disk commits together too).

The inputs are made once into a cache folder (VTLO_BENCH_CACHE, default
build/bench-cache/result_sync) and reused.

  /usr/bin/python3 bench/result_sync.py [--build build] [--repeats 7]
"""
import argparse
import json
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import time

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "python"))
sys.path.insert(0, str(ROOT / "tools"))
from ombrix_files import make_example  # noqa: E402
from example_kit import polvex  # noqa: E402
from longer_jobs import ombrix_longer, polvex_longer  # noqa: E402
import targets  # noqa: E402

TARGET = 1.10
SLOW_SYNC = 0.010  # seconds a sync takes on a rotating disk without a write cache
CLOCK = "2026 12 28 10 00 00 000"


def make_ombrix(d):
    make_example(d, keep_truth=False)
    ombrix_longer(d)
    return ["example"]


def make_polvex(d):
    polvex.make(d)
    polvex_longer(d)
    return []


RUNS = [("Ombrix", make_ombrix), ("Polvex", make_polvex)]


def inputs_of(cache, name, make):
    d = cache / name
    stamp = d / "made.json"
    if stamp.exists():
        return d, json.loads(stamp.read_text())["args"]
    shutil.rmtree(d, ignore_errors=True)
    d.mkdir(parents=True)
    args = make(d)
    stamp.write_text(json.dumps({"args": args}))
    return d, args


def one_run(build, name, inputs, args, work, sync):
    d = work / "run"
    shutil.rmtree(d, ignore_errors=True)
    shutil.copytree(inputs, d)
    before = {p for p in d.rglob("*") if p.is_file()}
    env = dict(os.environ, OMBRIX_CLOCK=CLOCK)
    env.pop("VTLO_RESULT_SYNC", None)
    if not sync:
        env["VTLO_RESULT_SYNC"] = "off"
    t0 = time.perf_counter()
    p = subprocess.run([str(build / "bin" / name), *args], cwd=d, env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    t = time.perf_counter() - t0
    if p.returncode != 0:
        raise SystemExit(f"{name} failed ({p.returncode}): {p.stderr.decode(errors='replace')[-2000:]}")
    written = [q for q in d.rglob("*") if q.is_file() and q not in before]
    folders = {q.parent for q in written}
    return t, len(written), len(folders)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=str(ROOT / "build"))
    ap.add_argument("--repeats", type=int, default=7)
    args = ap.parse_args()
    build = pathlib.Path(args.build).resolve()
    cache = pathlib.Path(os.environ.get("VTLO_BENCH_CACHE", build / "bench-cache" / "result_sync"))
    work = cache / "work"
    work.mkdir(parents=True, exist_ok=True)
    for name, make in RUNS:
        inputs, run_args = inputs_of(cache, name, make)
        one_run(build, name, inputs, run_args, work, True)  # warm the caches
        synced, plain = [], []
        files = folders = 0
        for _ in range(args.repeats):
            t, files, folders = one_run(build, name, inputs, run_args, work, True)
            synced.append(t)
            t, _, _ = one_run(build, name, inputs, run_args, work, False)
            plain.append(t)
        ts, tp = min(synced), min(plain)
        ratio = ts / tp
        median_ratio = statistics.median(synced) / statistics.median(plain)
        # every result file and its folder, and a record with its folder for
        # each folder of the set
        syncs = files + 3 * folders
        slow = (tp + syncs * SLOW_SYNC) / tp
        print(f"{name}: {files} results in {folders} folders; synced {ts:.3f} s, not synced {tp:.3f} s "
              f"(shortest of {args.repeats}), ratio {ratio:.3f} (target <= {TARGET:.2f}; of the medians "
              f"{median_ratio:.3f}){targets.above(ratio, TARGET)}")
        print(f"{name}: at {SLOW_SYNC * 1000:.0f} ms a sync (a rotating disk) its {syncs} syncs would add at most "
              f"{syncs * SLOW_SYNC:.2f} s: ratio {slow:.2f}")
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
