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

Then the threads: the same run, and one over 16 numors of large frames
(256 x 640 pixels, 40 frames), each made with the default number of threads
(OMP_NUM_THREADS and OMP_WAIT_POLICY unset) and with one thread, in turn,
three times: the medians of their wall and CPU times and the ratios default
/ one thread (goals on the small frames: at most 1.1 of the wall time and
1.5 of the CPU time; on the large ones: less wall time).

The data are made once into a cache folder (VTLO_BENCH_CACHE, default
build/bench-cache/tarvo_run and tarvo_run_large) by the generator of the
tests and reused.

  /usr/bin/python3 bench/tarvo_run.py [--build build] [--numors 2000]
"""
import argparse
import os
import pathlib
import shutil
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
import targets  # noqa: E402
import thread_runs  # noqa: E402


Bench = bench_setup(gen.Setup)


class Large(Bench):
    rows = 256
    cols = 640


LARGE_NUMORS = 16


def thread_figures(exe, data, numors, setup, title):
    """The run over numors of data with the default threads and with one."""
    with tempfile.TemporaryDirectory(prefix="tarvo_run.") as run:
        run = pathlib.Path(run)
        (run / "b.usr").write_text(gen.config_text(str(data), numors[0], numors[-1], s=setup, extra="PRI 1"))

        def fresh():
            for f in run.iterdir():
                if f.is_dir():
                    shutil.rmtree(f)
                elif f.name != "b.usr":
                    f.unlink()

        figures = thread_runs.compare([str(exe), "b"], run, prepare=fresh)
    thread_runs.report(title, figures, small=setup is Bench)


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
    print(f"  ratio run / READ_NEXUS    {wall / ref:9.2f}   (goal <= 3){targets.above(wall / ref, 3)}")
    print("Tarvo: the default number of threads against one thread")
    thread_figures(exe, cache / "data", numors, Bench, f"{len(numors)} numors of 32 x 32 pixels x 40 frames")
    large = pathlib.Path(os.environ.get("VTLO_BENCH_CACHE", build / "bench-cache")).resolve() / "tarvo_run_large"
    ltruth = make_data(large, LARGE_NUMORS, gen, Large)
    lnumors = [n["numor"] for n in ltruth["numors"]]
    thread_figures(exe, large / "data", lnumors, Large, f"{len(lnumors)} numors of 256 x 640 pixels x 40 frames")
    return 0


if __name__ == "__main__":
    sys.exit(main())
