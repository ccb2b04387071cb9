"""Tarvo gives the same bytes in every file it writes and on its standard
output whatever the number of OpenMP threads: runs over NeXus numors of both
layouts (the reader inflates the frames of a numor on several threads), with
the library filled and the UB refined, made with OMP_NUM_THREADS 1, 2, 8 and
16. The runs on several threads split every parallel region however small
its work (VTLO_THREAD_SHARE=0), so that these small numors reach the
parallel paths; the one-thread run keeps the default share. Only the clock
is left out: the closing line of CPU time."""
import pathlib
import subprocess
import sys

import pytest

from conftest import build_dir, tool_env

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "ombrix"))
from synth import tarvo as gen  # noqa: E402

THREADS = (1, 2, 8, 16)


def outputs(folder, inputs):
    return {str(p.relative_to(folder)): p.read_bytes() for p in sorted(folder.rglob("*"))
            if p.is_file() and p.relative_to(folder) not in inputs}


@pytest.mark.parametrize("layout", ["oxn", "zebra"])
def test_outputs_do_not_depend_on_the_thread_count(tmp_path, layout):
    exe = build_dir() / "bin" / "Tarvo"
    if not exe.exists():
        pytest.fail(f"{exe} was not built")
    data = tmp_path / "data"
    data.mkdir()
    truth = gen.write_run(str(data), layout=layout, n_strong=16, n_weak=6, seed=7)
    first, last = truth["numors"][0]["numor"], truth["numors"][-1]["numor"]
    config = gen.config_text(str(data), first, last, nexus=True, add=1, ref=-1, extra="DIF 2.0")
    runs = {}
    for threads in THREADS:
        run = tmp_path / f"t{threads}"
        run.mkdir()
        (run / "r.usr").write_text(config)
        inputs = {p.relative_to(run) for p in run.rglob("*") if p.is_file()}
        env = tool_env()
        env["OMP_NUM_THREADS"] = str(threads)
        if threads > 1:
            env["VTLO_THREAD_SHARE"] = "0"
        else:
            env.pop("VTLO_THREAD_SHARE", None)
        res = subprocess.run([str(exe), "r"], cwd=run, capture_output=True, stdin=subprocess.DEVNULL,
                             timeout=300, env=env)
        assert res.returncode == 0, res.stdout.decode(errors="replace")[-3000:]
        files = outputs(run, inputs)
        files["<standard output>"] = b"\n".join(l for l in res.stdout.split(b"\n") if b"Cpu-Time:" not in l)
        runs[threads] = files
    one = runs[1]
    assert {"r.col", "r.lib", "r.ubm"} <= set(one), sorted(one)
    assert len(one["r.col"].splitlines()) == 16
    for threads in THREADS[1:]:
        assert sorted(runs[threads]) == sorted(one), threads
        for name, data_bytes in one.items():
            assert runs[threads][name] == data_bytes, f"{name} differs with {threads} threads"
