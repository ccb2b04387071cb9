#!/usr/bin/python3
"""Benchmark: what a largest sin(theta)/lambda far beyond the wavelength's
reach costs Ombrix. The shipped example (three scans made by the synthetic
generator from examples/, wavelength 1 A, so nothing beyond
sin(theta)/lambda = 1 can be measured) is run with "srang 0 1" (the
reference, measured in the same run) and with "srang 0 100", each a few
times; printed: the best wall time of each, the extra time (goal < 1 s) and
the extra peak resident memory (goal < 8 MiB) of srang 0 100, their ratios
to the reference (goals: at most 1.5 and 1.2), and whether both wrote the
same reflections.

  /usr/bin/python3 bench/ombrix_srang.py [--build build] [--runs 3]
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
sys.path.insert(0, str(ROOT / "bench"))
import targets  # noqa: E402


def run(exe, work):
    """Wall time and peak resident memory (bytes) of one run in work."""
    with open(work / "ombrix.out", "w") as out:
        t0 = time.perf_counter()
        p = subprocess.Popen([str(exe), "example"], cwd=work, stdout=out, stderr=subprocess.STDOUT)
        _, status, usage = os.wait4(p.pid, 0)
        wall = time.perf_counter() - t0
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError(f"Ombrix failed in {work}:\n" + (work / "ombrix.out").read_text()[-2000:])
    return wall, usage.ru_maxrss * 1024


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build", default=str(ROOT / "build"))
    p.add_argument("--runs", type=int, default=3)
    args = p.parse_args()
    exe = pathlib.Path(args.build).resolve() / "bin" / "Ombrix"
    print("Ombrix: srang 0 100 against srang 0 1 on the shipped example")
    if not exe.exists():
        print(f"  Ombrix not built ({exe}): no figures")
        return 1
    with tempfile.TemporaryDirectory(prefix="ombrix_srang.") as tmp:
        tmp = pathlib.Path(tmp)
        made = tmp / "made"
        env = dict(os.environ, PYTHONPATH=str(ROOT / "tests" / "ombrix"))
        subprocess.run(["/usr/bin/python3", "-m", "synth", "generate", "--inputs", str(ROOT / "examples"),
                        "--out", str(made)], env=env, check=True, stdout=subprocess.DEVNULL)
        figures, hkl = {}, {}
        for srang in ("0 1", "0 100"):
            work = tmp / srang.replace(" ", "_")
            shutil.copytree(made, work)
            job = work / "example.vtl"
            job.write_text("".join(f"srang {srang}\n" if l.startswith("srang") else l
                                   for l in job.read_text().splitlines(keepends=True)))
            best = None
            for _ in range(args.runs):
                wall, peak = run(exe, work)
                best = (wall, peak) if best is None else (min(best[0], wall), min(best[1], peak))
            figures[srang] = best
            hkl[srang] = (work / "example.hkl").read_bytes()
    (ref_wall, ref_peak), (wall, peak) = figures["0 1"], figures["0 100"]
    extra_s, extra_mib = wall - ref_wall, (peak - ref_peak) / 2**20
    print(f"  srang 0 1, wall time        {ref_wall:8.3f} s, peak memory {ref_peak / 2**20:7.1f} MiB")
    print(f"  srang 0 100, wall time      {wall:8.3f} s, peak memory {peak / 2**20:7.1f} MiB")
    print(f"  extra time of srang 0 100   {extra_s:8.3f} s   (goal < 1){targets.not_below(extra_s, 1.0)}")
    print(f"  extra memory of srang 0 100 {extra_mib:8.1f} MiB (goal < 8){targets.not_below(extra_mib, 8.0)}")
    print(f"  time ratio, 0 100 to 0 1    {wall / ref_wall:8.2f}   (goal <= 1.5){targets.above(wall / ref_wall, 1.5)}")
    print(f"  memory ratio, 0 100 to 0 1  {peak / ref_peak:8.2f}   (goal <= 1.2){targets.above(peak / ref_peak, 1.2)}")
    print(f"  same reflections            {'yes' if hkl['0 1'] == hkl['0 100'] else 'NO'}")
    return 0 if hkl["0 1"] == hkl["0 100"] else 1


if __name__ == "__main__":
    sys.exit(main())
