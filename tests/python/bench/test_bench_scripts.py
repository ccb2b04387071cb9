"""The benchmark scripts as a new user runs them from a fresh clone:
tools/bench.sh runs every benchmark program and whole-run benchmark and
nothing else, gathers the figures above their targets at its end and does
not gate; bench/ombrix_b1.py works with a relative build folder; the
helper of the thread benchmarks; Tunor's two benchmarks on small jobs."""
import os
import pathlib
import re
import shutil
import stat
import subprocess

import pytest

from conftest import SOURCE_DIR, build_dir


def _script(path, text):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text)
    path.chmod(path.stat().st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)


def _clone(tmp_path):
    # A tree shaped like a clone holding tools/bench.sh; its setup is a
    # stand-in.
    tree = tmp_path / "clone"
    (tree / "tools").mkdir(parents=True)
    shutil.copy(SOURCE_DIR / "tools" / "bench.sh", tree / "tools" / "bench.sh")
    _script(tree / "tools" / "setup.sh", "#!/bin/sh\nexit 0\n")
    return tree


def _run_bench_sh(tmp_path, tree):
    # tools/bench.sh of the tree, with a stand-in cmake; it must exit 0.
    stub = tmp_path / "stubs"
    _script(stub / "cmake", "#!/bin/sh\nexit 0\n")
    env = dict(os.environ, PATH=f"{stub}:{os.environ['PATH']}")
    res = subprocess.run(["bash", str(tree / "tools" / "bench.sh")], cwd=tmp_path, env=env,
                         capture_output=True, text=True, check=False)
    assert res.returncode == 0, res.stdout + res.stderr
    return res


def test_bench_sh_runs_only_benchmarks(tmp_path):
    # A configured clone: build/bench holds CMake's own folders and files
    # beside the programs, bench/ a reference script that a benchmark program
    # runs itself.
    tree = _clone(tmp_path)
    log = tmp_path / "ran.log"
    for name in ("alpha_bench", "beta_bench"):
        _script(tree / "build" / "bench" / name, f"#!/bin/sh\necho {name} >> '{log}'\n")
    (tree / "build" / "bench" / "CMakeFiles" / "alpha_bench.dir").mkdir(parents=True)
    _script(tree / "build" / "bench" / "cmake_install.cmake", "")
    (tree / "build" / "bench" / "Makefile").write_text("all:\n")
    _script(tree / "bench" / "whole_run.py",
            f"import sys\n\n\ndef main():\n    open('{log}', 'a').write('whole_run ' + ' '.join(sys.argv[1:]) + '\\n')\n"
            "\n\nif __name__ == \"__main__\":\n    main()\n")
    # a reference and a helper module the benchmarks import: neither is run
    _script(tree / "bench" / "thing_ref.py", "import sys\nif __name__ == '__main__':\n    sys.exit(3)\n")
    _script(tree / "bench" / "thing_data.py", f"open('{log}', 'a').write('helper ran\\n')\nraise SystemExit(3)\n")
    res = _run_bench_sh(tmp_path, tree)
    assert log.read_text().splitlines() == ["alpha_bench", "beta_bench", "whole_run --build build"]
    assert "== alpha_bench" in res.stdout and "== whole_run" in res.stdout
    assert "thing_ref" not in res.stdout and "thing_data" not in res.stdout and "CMakeFiles" not in res.stdout


def test_bench_sh_reports_and_does_not_gate(tmp_path):
    # Every benchmark runs whatever the others gave; at the end the lines
    # marked ABOVE TARGET are listed after their benchmark's name, then the
    # benchmarks that failed; the script exits 0.
    tree = _clone(tmp_path)
    _script(tree / "build" / "bench" / "a_bench", "#!/bin/sh\necho 'ratio 0.50 (target <= 1) ok'\n")
    _script(tree / "build" / "bench" / "b_bench",
            "#!/bin/sh\necho 'first ratio 3.00 (target <= 2) ABOVE TARGET'\necho 'second ratio 1.00'\n"
            "echo 'third ratio 9.0 (goal <= 5)  ABOVE TARGET' >&2\nexit 4\n")
    _script(tree / "build" / "bench" / "c_bench", "#!/bin/sh\necho 'ratio 1.20 (target <= 1.3)'\n")
    _script(tree / "bench" / "d_run.py",
            "def main():\n    print('  ratio run / reference   3.50   (goal <= 3)   ABOVE TARGET')\n    return 2\n\n\n"
            "if __name__ == \"__main__\":\n    raise SystemExit(main())\n")
    res = _run_bench_sh(tmp_path, tree)
    out = res.stdout.splitlines()
    for name in ("a_bench", "b_bench", "c_bench", "d_run"):
        assert f"== {name}" in out, res.stdout
    end = out[out.index("== figures above their targets") + 1:]
    assert end == ["b_bench: first ratio 3.00 (target <= 2) ABOVE TARGET",
                   "b_bench: third ratio 9.0 (goal <= 5)  ABOVE TARGET",
                   "d_run:   ratio run / reference   3.50   (goal <= 3)   ABOVE TARGET",
                   "== benchmarks that failed",
                   "b_bench (exit status 4)",
                   "d_run (exit status 2)"], res.stdout


def test_bench_sh_with_every_figure_within_its_target(tmp_path):
    tree = _clone(tmp_path)
    _script(tree / "build" / "bench" / "a_bench", "#!/bin/sh\necho 'ratio 0.50 (target <= 1) ok'\n")
    res = _run_bench_sh(tmp_path, tree)
    assert res.stdout.splitlines()[-2:] == ["== figures above their targets", "none"], res.stdout


def test_ombrix_b1_with_a_relative_build_folder(tmp_path):
    # Small data, a relative --build and a relative cache folder, from a
    # working folder other than the run's own.
    exe = build_dir().resolve() / "bin" / "Ombrix"
    if not exe.exists():
        pytest.fail(f"{exe} was not built")
    work = tmp_path / "work"
    (work / "b" / "bin").mkdir(parents=True)
    (work / "b" / "bin" / "Ombrix").symlink_to(exe)
    (work / "b" / "test-tools").mkdir()
    (work / "b" / "test-tools" / "nexus_tool").symlink_to(build_dir().resolve() / "test-tools" / "nexus_tool")
    env = dict(os.environ, VTLO_BENCH_CACHE="cache")
    res = subprocess.run(["/usr/bin/python3", str(SOURCE_DIR / "bench" / "ombrix_b1.py"), "--build", "b",
                          "--scans", "1", "--frames", "40"],
                         cwd=work, env=env, capture_output=True, text=True, check=False)
    assert res.returncode == 0, res.stdout[-3000:] + res.stderr[-3000:]
    out = res.stdout
    assert "Ombrix wall time" in out and "(goal <= 0.5)" in out and "(goal <= 3)" in out, out
    assert (work / "cache" / "ombrix_b1" / "made.json").exists()


def test_thread_runs_compare_the_default_threads_with_one(tmp_path, capsys, monkeypatch):
    # The helper of the thread benchmarks: the default run sees neither
    # OMP_NUM_THREADS nor OMP_WAIT_POLICY (nor the share of the tests), the
    # other OMP_NUM_THREADS=1; the runs take turns; the ratios are printed
    # with their goals and the marker of a figure over its goal.
    import sys
    sys.path.insert(0, str(SOURCE_DIR / "bench"))
    import thread_runs

    monkeypatch.setenv("OMP_NUM_THREADS", "7")
    monkeypatch.setenv("OMP_WAIT_POLICY", "passive")
    monkeypatch.setenv("VTLO_THREAD_SHARE", "0")
    log = tmp_path / "env.log"
    probe = ("import os\nopen('env.log', 'a').write(repr((os.environ.get('OMP_NUM_THREADS'), "
             "os.environ.get('OMP_WAIT_POLICY'), os.environ.get('VTLO_THREAD_SHARE'))) + '\\n')\n")
    figures = thread_runs.compare(["/usr/bin/python3", "-c", probe], tmp_path, runs=2)
    assert log.read_text().splitlines() == ["(None, None, None)", "('1', None, None)"] * 2
    for kind in ("default", "one"):
        wall, cpu = figures[kind]
        assert wall > 0 and cpu > 0
    with pytest.raises(RuntimeError):
        thread_runs.timed_run(["/usr/bin/python3", "-c", "raise SystemExit(3)"], tmp_path, False)

    cases = [
        ({"default": (1.0, 1.0), "one": (1.0, 1.0)}, True,
         "wall     1.00 (goal <= 1.1)   cpu     1.00 (goal <= 1.5)", ""),
        ({"default": (1.2, 1.0), "one": (1.0, 1.0)}, True, "wall     1.20", "ABOVE TARGET (wall)"),
        ({"default": (1.0, 1.6), "one": (1.0, 1.0)}, True, "cpu     1.60", "ABOVE TARGET (cpu)"),
        ({"default": (1.2, 2.0), "one": (1.0, 1.0)}, True, "wall     1.20", "ABOVE TARGET (wall, cpu)"),
        ({"default": (0.5, 3.0), "one": (1.0, 1.0)}, False, "wall     0.50 (goal < 1)", ""),
        ({"default": (1.0, 1.0), "one": (1.0, 1.0)}, False, "wall     1.00 (goal < 1)", "ABOVE TARGET (wall)"),
    ]
    for figures, small, ratios, over in cases:
        thread_runs.report("a case", figures, small)
        out = capsys.readouterr().out
        line = [l for l in out.splitlines() if "ratio default / one" in l]
        assert len(line) == 1 and ratios in line[0], out
        if over:
            assert line[0].endswith(over), out
        else:
            assert "ABOVE TARGET" not in out, out


def test_bench_sh_builds_what_the_whole_run_benchmarks_run():
    # A whole-run benchmark takes its programs, test tools and modules from
    # the build folder and gives up ("not built: no figures") when one is
    # missing: bench.sh builds each of them, so that it runs to its end from a
    # clone where nothing else was built.
    script = (SOURCE_DIR / "tools" / "bench.sh").read_text().replace("\\\n", " ")
    targets = set()
    for line in script.splitlines():
        if "--target" in line:
            targets.update(line.split("--target", 1)[1].split())
    assert "bench" in targets
    needed = {}
    for path in sorted((SOURCE_DIR / "bench").glob("*.py")):
        text = path.read_text()
        if path.name.endswith("_ref.py") or not re.search(r"^if __name__ == .__main__.:", text, re.M):
            continue
        for name in re.findall(r'/ "(?:bin|test-tools)" / "(\w+)"', text):
            needed.setdefault(name, path.name)
        for name in re.findall(r"^\s*import .*?\b(py_vtlo_\w+)", text, re.M):
            needed.setdefault(name, path.name)
        # a benchmark program of bench/ is built by the target bench
        for name in re.findall(r'/ "bench" / "(\w+)"', text):
            assert (SOURCE_DIR / "bench" / f"{name}.cpp").exists(), (path.name, name)
    assert {"TarvoLegacy", "tarvo_legacy_read_tool", "Ombrix", "py_vtlo_vtk"} <= set(needed)
    missing = {name: script_name for name, script_name in needed.items() if name not in targets}
    assert not missing, f"built by no --target line of tools/bench.sh: {missing}"


@pytest.mark.parametrize("script,args,lines", [
    ("tunor_fit.py", ["--n", "60", "90", "--runs", "1"],
     [r"^Tunor 60 reflections x 12 parameters: .* \| time ratio [0-9.]+ \(goal <= 0\.5\) \| chi2 ratio (0\.99|1\.00)[0-9]{2} "
      r"\(goal <= 1\.01\)", r"^Tunor 90 reflections x 12 parameters: "]),
    ("tunor_threads.py", ["--small", "60", "--large", "90"],
     [r"^  small job: 60 reflections x 12 parameters$", r"ratio default / one .*\(goal <= 1\.1\)",
      r"^  large job: 90 reflections x 12 parameters$", r"ratio default / one .*\(goal < 1\)"]),
])
def test_tunor_benchmarks_on_small_jobs(script, args, lines):
    # Each prints its figures for every size it is given, with its goals;
    # the fit of the synthetic job reaches scipy's minimum.
    exe = build_dir().resolve() / "bin" / "Tunor"
    if not exe.exists():
        pytest.fail(f"{exe} was not built")
    res = subprocess.run(["/usr/bin/python3", str(SOURCE_DIR / "bench" / script), "--build", str(build_dir().resolve()),
                          *args], capture_output=True, text=True, check=False, timeout=600)
    assert res.returncode == 0, res.stdout[-3000:] + res.stderr[-3000:]
    for pattern in lines:
        assert re.search(pattern, res.stdout, re.M), (pattern, res.stdout)
