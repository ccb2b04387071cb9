#!/usr/bin/python3
"""Benchmark: a whole Tarvo run over 2000 synthetic NeXus numors of 32 x 32
pixels and 40 frames (the institute's layout, four-circle, Poisson counts,
strong and weak peaks), library filled from the strong ones and the
end-of-run UB refinement.

Reference, measured in the same run on the same files: the library's own
READ_NEXUS of every numor in one process (the test tool nexus_tool).
Printed: Tarvo's wall time, its time per numor, the reference and the ratio
run / reference (goal: at most 3). Compare the ratio of one run only:
absolute times move with the machine's load.

The data are made once into a cache folder (VTLO_BENCH_CACHE, default
build/bench-cache/tarvo_run) by the generator of the tests and reused.

  /usr/bin/python3 bench/tarvo_run.py [--build build] [--numors 2000]
"""
import argparse
import os
import pathlib
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "ombrix"))
sys.path.insert(0, str(ROOT / "tests" / "python"))
from synth import tarvo as gen  # noqa: E402
from tarvo_bench_data import bench_setup, make_data  # noqa: E402
from nexus_ref import read_nexus_reference  # noqa: E402


Bench = bench_setup(gen.Setup)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build", default=str(ROOT / "build"))
    p.add_argument("--numors", type=int, default=2000)
    args = p.parse_args()
    build = pathlib.Path(args.build).resolve()
    exe = build / "bin" / "Tarvo"
    nexus_tool = build / "test-tools" / "nexus_tool"
    cache = pathlib.Path(os.environ.get("VTLO_BENCH_CACHE", build / "bench-cache")).resolve() / "tarvo_run"
    print(f"Tarvo: a whole run over {args.numors} NeXus numors of 32 x 32 pixels x 40 frames")
    truth = make_data(cache, args.numors, gen, Bench)
    for prog in (exe, nexus_tool):
        if not prog.exists():
            print(f"  {prog.name} not built ({prog}): no figures")
            return 1
    numors = [n["numor"] for n in truth["numors"]]
    files = [cache / "data" / f"{n:06d}.nxs" for n in numors]
    with tempfile.TemporaryDirectory(prefix="tarvo_run.") as run:
        run = pathlib.Path(run)
        (run / "b.usr").write_text(gen.config_text(str(cache / "data"), numors[0], numors[-1], s=Bench,
                                                   extra="PRI 1"))
        t0 = time.perf_counter()
        res = subprocess.run([str(exe), "b"], cwd=run, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             text=True)
        wall = time.perf_counter() - t0
        if res.returncode != 0:
            print(f"  Tarvo failed with status {res.returncode}:\n" + res.stdout[-2000:])
            return 1
        written = len((run / "b.col").read_text().splitlines())
    ref = read_nexus_reference(nexus_tool, files)
    print(f"  reflections written       {written:9d}")
    print(f"  Tarvo wall time           {wall:9.2f} s")
    print(f"  per numor                 {1000 * wall / len(numors):9.3f} ms")
    print(f"  READ_NEXUS, every numor   {ref:9.2f} s")
    print(f"  ratio run / READ_NEXUS    {wall / ref:9.2f}   (goal <= 3)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
