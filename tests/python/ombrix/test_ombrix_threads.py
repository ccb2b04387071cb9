"""Ombrix gives the same bytes in every output file whatever the number of
OpenMP threads: the end-to-end synthetic runs (noise-free exact run, crowded
library slots, twin domain and satellites, close pairs with overlaps and
masks, the Poisson run) made with OMP_NUM_THREADS 1, 2, 8 and 16, every file
the run leaves compared with the one-thread run's. The runs on several
threads split every parallel region however small its work
(VTLO_THREAD_SHARE=0), so that these small scans reach the parallel paths.
Only the clock is left out: the date and time stamps of the reports and the
lines of CPU time."""
import os
import pathlib
import re
import shutil
import subprocess
import sys

import pytest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "ombrix"))
from synth import dataset  # noqa: E402

from conftest import build_dir  # noqa: E402
from test_ombrix_e2e import BASE, CROWDED_SLOTS, PAIRS, POISSON, TWIN_KVEC  # noqa: E402

pytestmark = pytest.mark.long

THREADS = (1, 2, 8, 16)
CLOCK = re.compile(rb"Date and time:|CPU")
STAMP = re.compile(rb"\d\d/\d\d/\d{4} \d\d:\d\d:\d\d(\.\d+)?")


def start(folder, threads):
    """Starts Ombrix in folder with the given thread count; its standard
    output and error go to files beside the folder."""
    exe = build_dir() / "bin" / "Ombrix"
    if not exe.exists():
        pytest.fail(f"the Ombrix executable {exe} is not built")
    env = dict(os.environ, OMP_NUM_THREADS=str(threads), VTLO_THREAD_SHARE="0")
    with open(f"{folder}.out", "wb") as out, open(f"{folder}.err", "wb") as err:
        return subprocess.Popen([str(exe), "synth"], cwd=folder, env=env, stdout=out, stderr=err)


def finish(folder, proc):
    """Waits for a run started by start() and returns its standard output."""
    try:
        rc = proc.wait(timeout=900)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        raise
    stdout = pathlib.Path(f"{folder}.out").read_bytes()
    assert rc == 0, (stdout + pathlib.Path(f"{folder}.err").read_bytes())[-3000:].decode(errors="replace")
    return stdout


def outputs(folder, inputs):
    got = {}
    for p in sorted(folder.rglob("*")):
        rel = p.relative_to(folder)
        if p.is_file() and rel not in inputs:
            got[str(rel)] = p.read_bytes()
    return got


def without_clock(data):
    return b"\n".join(STAMP.sub(b"<clock>", l) for l in data.split(b"\n") if not CLOCK.search(l))


@pytest.mark.parametrize("spec", [BASE, CROWDED_SLOTS, TWIN_KVEC, PAIRS, POISSON],
                         ids=["noise-free", "library", "twin-satellites", "pairs-masks", "poisson"])
def test_outputs_do_not_depend_on_the_thread_count(tmp_path, spec):
    # The run's files are written once (the writer is seeded: the same bytes
    # every time) and each thread count runs on a copy of them, the runs side
    # by side.
    written = tmp_path / "inputs"
    dataset.write(dataset.build(spec), written)
    started = {}
    for threads in THREADS:
        folder = tmp_path / f"t{threads}"
        shutil.copytree(written, folder)
        inputs = {p.relative_to(folder) for p in folder.rglob("*") if p.is_file()}
        started[threads] = (folder, inputs, start(folder, threads))
    runs = {}
    try:
        for threads, (folder, inputs, proc) in started.items():
            stdout = finish(folder, proc)
            files = outputs(folder, inputs)
            files["<standard output>"] = stdout
            runs[threads] = files
    finally:
        for _, _, proc in started.values():
            if proc.poll() is None:
                proc.kill()
                proc.wait()
    one = runs[1]
    assert len(one) > 3 and any(k.endswith(".hkl") for k in one)
    for threads in THREADS[1:]:
        assert sorted(runs[threads]) == sorted(one), threads
        for name, data in one.items():
            other = runs[threads][name]
            if other != data:
                assert without_clock(other) == without_clock(data), f"{name} differs with {threads} threads"
