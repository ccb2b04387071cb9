"""Whole runs of a program with the default number of threads and with one
thread, for the benchmarks that compare them (tarvo_run.py,
ombrix_threads.py): the wall and CPU times of each, and their ratios.

The default is what a user gets: OMP_NUM_THREADS and OMP_WAIT_POLICY unset
(idle OpenMP threads then spin a while before they sleep). One thread:
OMP_NUM_THREADS=1. The two kinds of run take turns, so that a change in the
machine's load falls on both; the medians of the runs are compared."""
import os
import statistics
import subprocess
import time

import targets


def _environment(one_thread):
    env = dict(os.environ)
    for name in ("OMP_NUM_THREADS", "OMP_WAIT_POLICY", "GOMP_SPINCOUNT", "VTLO_THREAD_SHARE"):
        env.pop(name, None)
    if one_thread:
        env["OMP_NUM_THREADS"] = "1"
    return env


def timed_run(cmd, cwd, one_thread, prepare=None):
    """One run of cmd in cwd: (wall seconds, CPU seconds of the process),
    after prepare() when given (not timed). Raises on a failed run."""
    if prepare is not None:
        prepare()
    t0 = time.perf_counter()
    proc = subprocess.Popen(cmd, cwd=cwd, env=_environment(one_thread), stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - t0
    err = proc.stderr.read()
    proc.stderr.close()
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        raise RuntimeError(f"{cmd[0]} failed with status {proc.returncode}: {err[-2000:]!r}")
    return wall, usage.ru_utime + usage.ru_stime


def compare(cmd, cwd, runs=3, prepare=None):
    """Medians over `runs` runs of each kind, in turn: a dict of the default
    and one-thread wall and CPU times."""
    got = {"default": ([], []), "one": ([], [])}
    for _ in range(runs):
        for kind in ("default", "one"):
            wall, cpu = timed_run(cmd, cwd, kind == "one", prepare)
            got[kind][0].append(wall)
            got[kind][1].append(cpu)
    return {kind: (statistics.median(w), statistics.median(c)) for kind, (w, c) in got.items()}


def report(title, figures, small):
    """Prints the figures of compare() under the title, with the ratios
    default / one thread and their goals: on small inputs at most 1.1 of the
    wall time and 1.5 of the CPU time; on large ones less wall time."""
    (dw, dc), (ow, oc) = figures["default"], figures["one"]
    print(f"  {title}")
    print(f"    default threads      wall {dw:8.3f} s   cpu {dc:8.3f} s")
    print(f"    one thread           wall {ow:8.3f} s   cpu {oc:8.3f} s")
    rw, rc = dw / ow, dc / oc
    if small:
        over = [] if not targets.above(rw, 1.1) else ["wall"]
        over += [] if not targets.above(rc, 1.5) else ["cpu"]
        print(f"    ratio default / one  wall {rw:8.2f} (goal <= 1.1)   cpu {rc:8.2f} (goal <= 1.5)"
              + (f"{targets.MARK} ({', '.join(over)})" if over else ""))
    else:
        print(f"    ratio default / one  wall {rw:8.2f} (goal < 1)      cpu {rc:8.2f}"
              + (f"{targets.MARK} (wall)" if targets.not_below(rw, 1) else ""))
