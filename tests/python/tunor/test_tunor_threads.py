"""Tunor writes the same bytes to its log and its standard output whatever
the number of OpenMP threads: the shipped example, the two-phase job of the
listing tests and synthetic jobs of both geometries and detector kinds
(noise, a propagation vector varied, a parameter the spots do not determine
and so a check that leaves it out, a reflection without setting angles),
each run with OMP_NUM_THREADS 1, 2, 8 and 16 and with the thread count left
to the machine. The runs on several threads split every parallel region
however small its work (VTLO_THREAD_SHARE=0), so that these small jobs reach
the parallel paths (the predictions and residuals of every evaluation, the
check's columns, the rows of the reflection listing), and OMP_DYNAMIC=false
keeps their teams whole on a busy machine; the one-thread run keeps the
default share. Only the clock is left out: the line of CPU time."""
import subprocess
import sys

import numpy as np
import pytest

import tunor_synth as ts
from conftest import SOURCE_DIR, build_dir, tool_env
from test_tunor_listings import INSTRUMENT, JOB, REFLECTIONS

sys.path.insert(0, str(SOURCE_DIR / "tools"))
from example_kit import tunor as example  # noqa: E402

THREADS = (1, 2, 8, 16, None)  # None: OMP_NUM_THREADS unset
TRUTH = np.array([1.2, 0.3, -0.5, 0.4, 0.2, -0.15, 5.4, 6.1, 7.3, 90.0, 101.0, 90.0, 25.0, -15.0, 40.0])
SHIFT = {"wave": 0.003, "offset_x": 0.2, "offset_y": -0.3, "offset_z": 0.2, "offset_ome": 0.1, "offset_chi": 0.1,
         "b_1": 0.01, "c_1": -0.01, "beta_1": 0.05, "phix_1_1": 0.3, "phiy_1_1": -0.2, "phiz_1_1": 0.25,
         "kv_3_1_1": -0.02}


def synthetic(folder, setup, truth, vary, seed, n, noise, unreachable=False):
    rng = np.random.default_rng(seed)
    data = ts.make_data(truth, setup, n, rng)
    for v in (data.x, data.z, data.w):
        v += rng.normal(0, noise, len(v))
    start = np.array(truth, dtype=float)
    names = ts.names(setup.nkv)
    for name in vary:
        start[names.index(name)] += SHIFT[name]
    ts.write_job(folder, truth, start, setup, data, vary, given=(0, 4), tol=1e-6)
    if unreachable:  # sin theta above 1 at every wavelength the fit tries
        with open(folder / "refl.txt", "a") as f:
            f.write("40 0 0 10.0 10.0 30.0 10.0 0.0 0.0\n")


def make_job(folder, case):
    if case == "example":
        example.make(folder)
    elif case == "two-phase":
        (folder / "inst.txt").write_text(INSTRUMENT)
        (folder / "refl.txt").write_text(REFLECTIONS)
        (folder / "job.vtl").write_text(JOB)
    elif case == "4c-curved":
        synthetic(folder, ts.Setup(geom="4c", ipsd=3, frame="z-down"), TRUTH,
                  ["wave", "offset_x", "offset_y", "offset_z", "offset_ome", "offset_chi", "b_1", "c_1", "beta_1",
                   "phix_1_1", "phiy_1_1", "phiz_1_1"], seed=31, n=400, noise=0.03, unreachable=True)
    elif case == "nb-kv-undetermined":
        truth = np.concatenate([TRUTH[:12], [0.5, 0.0, 0.13], TRUTH[12:]])
        synthetic(folder, ts.Setup(geom="nb", ipsd=2, nkv=1), truth,
                  ["kv_3_1_1", "offset_x", "offset_chi", "phix_1_1", "phiy_1_1", "phiz_1_1"], seed=32, n=300,
                  noise=0.05)


def without_clock(data):
    return b"\n".join(line for line in data.split(b"\n") if b"CPU-time" not in line)


@pytest.mark.parametrize("case", ["example", "two-phase", "4c-curved", "nb-kv-undetermined"])
def test_records_do_not_depend_on_the_thread_count(tmp_path, case):
    exe = build_dir() / "bin" / "Tunor"
    if not exe.exists():
        pytest.fail(f"{exe} was not built")
    inputs = tmp_path / "inputs"
    inputs.mkdir()
    make_job(inputs, case)
    runs = {}
    for threads in THREADS:
        run = tmp_path / f"t{threads}"
        run.mkdir()
        for f in inputs.iterdir():
            (run / f.name).write_bytes(f.read_bytes())
        env = tool_env()
        env.pop("OMP_NUM_THREADS", None)
        env.pop("VTLO_THREAD_SHARE", None)
        env["OMP_DYNAMIC"] = "false"
        if threads is not None:
            env["OMP_NUM_THREADS"] = str(threads)
        if threads != 1:
            env["VTLO_THREAD_SHARE"] = "0"
        res = subprocess.run([str(exe), "job.vtl"], cwd=run, capture_output=True, stdin=subprocess.DEVNULL,
                             timeout=300, env=env)
        assert res.returncode == 0, res.stdout.decode(errors="replace")[-3000:]
        runs[threads] = {"<standard output>": without_clock(res.stdout),
                         "job.log": without_clock((run / "job.log").read_bytes())}
    one = runs[1]
    assert b" => Result of the refinement:" in one["job.log"]
    if case == "4c-curved":
        assert b"(unreachable):     1\n" in one["job.log"]
    if case == "nb-kv-undetermined":
        assert b"Warning! Not determined by the data" in one["job.log"]
    for threads in THREADS[1:]:
        for name, data in one.items():
            assert runs[threads][name] == data, f"{name} differs with {threads} threads"
