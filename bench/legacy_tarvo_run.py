#!/usr/bin/python3
"""Benchmark: a whole TarvoLegacy run over 2000 synthetic K5 raw numors of
32 x 32 pixels and 40 frames (four-circle, Poisson counts, strong and weak
peaks), library filled from the strong ones and the end-of-run UB
refinement.

Reference, measured in the same run on the same files: the older library's
own single-crystal reader (Legacy_Read_Sxtal_Numor) on every numor in one
process (the test tool tarvo_legacy_read_tool). Printed: TarvoLegacy's wall
time, its time per numor, the reference and the ratio run / reference (goal:
at most 3); then, without a goal, Tarvo's run on the same numors and the
ratio TarvoLegacy / Tarvo. Compare the ratios of one run only: absolute
times move with the machine's load.

The data are made once into a cache folder (VTLO_BENCH_CACHE, default
build/bench-cache/legacy_tarvo_run) by the generator of the tests and reused.

  /usr/bin/python3 bench/legacy_tarvo_run.py [--build build] [--numors 2000]
"""
import argparse
import os
import pathlib
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "tarvo" / "synth"))
import legacy_numors as gen  # noqa: E402
from tarvo_bench_data import bench_setup, make_data  # noqa: E402
import targets  # noqa: E402


Bench = bench_setup(gen.Setup)


def run_program(exe, data, numors):
    with tempfile.TemporaryDirectory(prefix="legacy_tarvo_run.") as run:
        run = pathlib.Path(run)
        (run / "b.usr").write_text(gen.keyword_config(str(data), numors[0], numors[-1], s=Bench, extra="PRI 1"))
        t0 = time.perf_counter()
        res = subprocess.run([str(exe), "b"], cwd=run, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             stdin=subprocess.DEVNULL, text=True)
        wall = time.perf_counter() - t0
        if res.returncode != 0:
            print(f"  {exe.name} failed with status {res.returncode}:\n" + res.stdout[-2000:])
            return None, 0
        return wall, len((run / "b.col").read_text().splitlines())


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build", default=str(ROOT / "build"))
    p.add_argument("--numors", type=int, default=2000)
    args = p.parse_args()
    build = pathlib.Path(args.build).resolve()
    legacy, current = build / "bin" / "TarvoLegacy", build / "bin" / "Tarvo"
    reader = build / "test-tools" / "tarvo_legacy_read_tool"
    cache = pathlib.Path(os.environ.get("VTLO_BENCH_CACHE", build / "bench-cache")).resolve() / "legacy_tarvo_run"
    print(f"TarvoLegacy: a whole run over {args.numors} K5 numors of 32 x 32 pixels x 40 frames")
    for prog in (legacy, current, reader):
        if not prog.exists():
            print(f"  {prog.name} not built ({prog}): no figures")
            return 1
    truth = make_data(cache, args.numors, gen, Bench)
    data = cache / "data"
    numors = [n["numor"] for n in truth["numors"]]
    wall, written = run_program(legacy, data, numors)
    if wall is None:
        return 1
    with tempfile.NamedTemporaryFile("w", suffix=".list") as lst:
        lst.write("".join(f"{data}/{n:06d}\n" for n in numors))
        lst.flush()
        res = subprocess.run([str(reader), "k5", lst.name], capture_output=True, text=True)
        if res.returncode != 0:
            print(f"  {reader.name} failed: {res.stderr}")
            return 1
        ref = float(res.stdout.split()[2])
    twall, twritten = run_program(current, data, numors)
    print(f"  reflections written            {written:9d}")
    print(f"  TarvoLegacy wall time          {wall:9.2f} s")
    print(f"  per numor                      {1000 * wall / len(numors):9.3f} ms")
    print(f"  Legacy_Read_Sxtal_Numor, all   {ref:9.2f} s")
    print(f"  ratio run / reader             {wall / ref:9.2f}   (goal <= 3){targets.above(wall / ref, 3)}")
    if twall is not None:
        print(f"  Tarvo on the same numors       {twall:9.2f} s   ({twritten} reflections)")
        print(f"  ratio TarvoLegacy / Tarvo      {wall / twall:9.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
