"""TarvoLegacy, the Tarvo program built over the older library generation, as
a process: what it links, its fatal stops and its end (the console exactly,
the exit status, no wait without a terminal, the wait on a pseudo-terminal).
"""
import os
import pathlib
import pty
import select
import subprocess
import sys
import time

import pytest

from conftest import SOURCE_DIR, build_dir, tool_env

sys.path.insert(0, str(SOURCE_DIR / "tests" / "ombrix"))
sys.path.insert(0, str(SOURCE_DIR / "tests" / "tarvo" / "synth"))
import legacy_numors  # noqa: E402

STOP = [" => Fatal error: the program stops here.", "", " => Press <enter> to finish "]


def exe():
    path = build_dir() / "bin" / "TarvoLegacy"
    if not path.exists():
        pytest.fail(f"{path} was not built")
    return path


def run(cwd, *args):
    res = subprocess.run([str(exe()), *args], cwd=cwd, capture_output=True, text=True,
                         stdin=subprocess.DEVNULL, timeout=60, env=tool_env())
    return res.returncode, res.stdout


# ---------------------------------------------------------------------------
# The build.

CURRENT_LIBRARY = ["foundation", "symmetry", "reflections", "instruments", "geometry", "HDF5", "optimization"]


def test_links_the_older_generation_alone():
    text = (build_dir() / "TarvoLegacy-link-targets.txt").read_text().split()
    assert {"tarvo_legacy_core", "vtlo_legacy", "vtlo_runtime"} <= set(text)
    assert set(text) <= {"TarvoLegacy", "tarvo_legacy_core", "vtlo_legacy", "vtlo_runtime", "OpenMP::OpenMP_CXX"}
    # No routine of a current-library folder is in the binary: none of the
    # functions those archives define.
    binary = set(subprocess.run(["nm", "--defined-only", str(exe())], capture_output=True, text=True,
                                check=True).stdout.split())
    for name in CURRENT_LIBRARY:
        archives = list(build_dir().glob(f"**/libvtlo_{name}.a"))
        assert archives, f"libvtlo_{name}.a not found in the build"
        out = subprocess.run(["nm", "--defined-only", str(archives[0])], capture_output=True, text=True,
                             check=True).stdout
        strong = {w[2] for w in (l.split() for l in out.splitlines()) if len(w) == 3 and w[1] == "T"}
        assert strong, name
        assert not (strong & binary), (name, sorted(strong & binary)[:5])


# ---------------------------------------------------------------------------
# Fatal stops of the set-up.

def banner_has_no_nexus_line(out):
    assert "PROGRAM: Tarvo" in out
    assert "NEXUS" not in out.upper().replace("NEXUS SCANS", "")


@pytest.mark.parametrize("files,args,message", [
    ({}, [], "No Configuration File"),
    ({}, ["nonexist"], "The file: nonexist.usr does not exist"),
    ({"folder.usr": None}, ["folder"], "The file: folder.usr is a folder"),
    ({"empty.usr": ""}, ["empty"], "The file empty.usr contains nothing"),
    ({"empty.usr": ""}, ["empty.usr"], "The file empty.usr contains nothing"),
])
def test_set_up_stops(tmp_path, files, args, message):
    for name, text in files.items():
        if text is None:
            (tmp_path / name).mkdir()
        else:
            (tmp_path / name).write_text(text)
    rc, out = run(tmp_path, *args)
    assert rc == 1
    assert out.splitlines() == [" => Error in Subroutine: Tarvo_Setup", " => Message Error: " + message] + STOP
    assert sorted(p.name for p in tmp_path.iterdir()) == sorted(files)


@pytest.mark.parametrize("text,message", [
    ("TARVO\nINS k5\nNUM\n", "No numors intervals given in r.usr. No numors to process."),
    ("TARVO\nINS ''\nNUM\n5\n", "No instrument set in r.usr."),
    ("TARVO\nINS k5\nNUM\n5\n", "Provided working directory string is empty"),
    ("TARVO\nINS k5\nNPI 0 8 1 1\nNUM\n5\n", "NPI: the detector needs at least one pixel in each direction (0 x 8)."),
    ("TARVO\nINS k5\nNUM\n1001 1022\n1005\n",
     "NUM: numor 1005 is listed twice, in the lines 1001 1022 and 1005; a run takes each numor once."),
])
def test_invalid_configuration_stops(tmp_path, text, message):
    (tmp_path / "r.usr").write_text(text)
    rc, out = run(tmp_path, "r")
    assert rc == 1
    lines = out.splitlines()
    assert lines[-4:] == [" => Message Error: " + message] + STOP
    assert " => Error in" not in out
    banner_has_no_nexus_line(out)
    assert sorted(p.name for p in tmp_path.iterdir()) == ["r.usr"]


def test_no_numor_under_an_empty_data_root(tmp_path):
    """No data folder given, the data root empty, numors 1 to 999999: the
    run says that no numor was found (it ran for about 26 minutes, looking
    for each numor in each cycle folder back to 1972) and stops."""
    root, tmp = tmp_path / "root", tmp_path / "tmp"
    root.mkdir()
    tmp.mkdir()
    (tmp_path / "r.usr").write_text("TARVO\nINS K12\nNUM\n1 999999\n")
    res = subprocess.run([str(exe()), "r"], cwd=tmp_path, capture_output=True, text=True, stdin=subprocess.DEVNULL,
                         timeout=60, env=dict(tool_env(), OXNDATA=str(root), TEMP=str(tmp)))
    assert res.returncode == 1
    assert res.stdout.splitlines()[-5:] == [
        f" => Message Error: No numor of the intervals was found under {root}/",
        " => Message Error: Provided working directory string is empty"] + STOP
    assert sorted(p.name for p in tmp_path.iterdir()) == ["r.usr", "root", "tmp"]


# ---------------------------------------------------------------------------
# The end of a finished run.

def finished_run_folder(tmp_path):
    """A run that reads its numor: one strong peak in a raw K5 numor (a run
    that reads none fails)."""
    data = tmp_path / "data"
    data.mkdir()
    truth = legacy_numors.write_run(str(data), n_strong=1, n_weak=0, seed=5)
    (data / "truth.json").unlink()
    numor = truth["numors"][0]["numor"]
    (tmp_path / "r.usr").write_text(legacy_numors.keyword_config(data, numor, numor))
    return tmp_path


def test_finished_run_ends_with_the_prompt(tmp_path):
    rc, out = run(finished_run_folder(tmp_path), "r")
    assert rc == 0
    lines = out.splitlines()
    assert lines[-2:] == ["", " => Press <enter> to finish "]
    assert lines[-3].startswith(" => Cpu-Time: ")
    banner_has_no_nexus_line(out)
    # TarvoLegacy makes no folder for ellipse files.
    assert not (tmp_path / "Ellipsoids").exists()
    for ext in (".ans", ".col", ".qev", ".lib", ".flg", ".ubm", ".fly", ".msk", ".ell"):
        assert (tmp_path / ("r" + ext)).exists(), ext


def run_on_terminal(cwd, args, answer_after_prompt=True):
    """Runs TarvoLegacy with a pseudo-terminal as standard input; returns its
    status, its output, and whether it was still waiting once the prompt was
    written."""
    master, slave = pty.openpty()
    proc = subprocess.Popen([str(exe()), *args], cwd=cwd, stdin=slave, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, env=tool_env())
    os.close(slave)
    out = b""
    deadline = time.monotonic() + 60
    try:
        while b"Press <enter> to finish" not in out and time.monotonic() < deadline:
            r, _, _ = select.select([proc.stdout], [], [], 1.0)
            if r:
                chunk = os.read(proc.stdout.fileno(), 65536)
                if not chunk:
                    break
                out += chunk
        try:
            proc.wait(timeout=0.5)
            waiting = False
        except subprocess.TimeoutExpired:
            waiting = True
        if answer_after_prompt:
            os.write(master, b"\n")
        rc = proc.wait(timeout=30)
        out += proc.stdout.read()
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        os.close(master)
    return rc, out.decode(), waiting


@pytest.mark.parametrize("kind", ["finished run", "fatal stop"])
def test_waits_for_enter_on_a_terminal(tmp_path, kind):
    args = ["r"] if kind == "finished run" else []
    if kind == "finished run":
        finished_run_folder(tmp_path)
    rc, out, waiting = run_on_terminal(tmp_path, args)
    assert waiting, "the prompt did not wait for Enter on a terminal"
    assert rc == (0 if kind == "finished run" else 1)
    assert " => Press <enter> to finish " in out
