#!/usr/bin/python3
"""Benchmark: Tunor with the default number of threads against one thread,
on a small job and on a large one.

The job of bench/tunor_fit.py (four-circle, flat detector, 12 free
parameters, synthetic reflections from a fixed seed) with 100 reflections
(small: every region of the run stays on one thread) and with 10000 (large:
the predictions, residuals and listing rows of the run on a team). Each run
is made with the default number of threads (OMP_NUM_THREADS and
OMP_WAIT_POLICY unset) and with one thread, in turn, three times (nine on
the small job, whose runs take milliseconds). Printed:
the medians of their wall and CPU times and the ratios default / one thread
(goals on the small job: at most 1.1 of the wall time and 1.5 of the CPU
time; on the large one: less wall time). Compare the ratios of one run only:
absolute times move with the machine's load.

  /usr/bin/python3 bench/tunor_threads.py [--build build] [--small 100] [--large 10000]
"""
import argparse
import pathlib
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "bench"))
import thread_runs  # noqa: E402
import tunor_fit  # noqa: E402

def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build", default=str(ROOT / "build"))
    p.add_argument("--small", type=int, default=100)
    p.add_argument("--large", type=int, default=10000)
    args = p.parse_args()
    exe = pathlib.Path(args.build).resolve() / "bin" / "Tunor"
    if not exe.exists():
        print(f"  {exe.name} not built ({exe}): no figures")
        return 1
    print("Tunor: the default number of threads against one thread")
    for n, small in ((args.small, True), (args.large, False)):
        with tempfile.TemporaryDirectory(prefix="tunor_threads.") as run:
            tunor_fit.job(run, n)
            # a small job's run is milliseconds long: more turns for steady medians
            figures = thread_runs.compare([str(exe), "job.vtl"], run, runs=9 if small else 3)
        thread_runs.report(f"{'small' if small else 'large'} job: {n} reflections x {len(tunor_fit.VARY)} "
                           "parameters", figures, small)
    return 0


if __name__ == "__main__":
    sys.exit(main())
