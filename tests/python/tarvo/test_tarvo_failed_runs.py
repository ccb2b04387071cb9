"""A Tarvo run that fails leaves the results of the last good run byte for
byte, for both builds (Tarvo and TarvoLegacy, the older generation's):
after a good run of the shipped example, the same job again with every
numor spoilt (random bytes), with its outputs' folder full, with its
standard output on a full device, and killed midway (SIGTERM, SIGKILL) ends
without touching r.col, r.qev, r.twn (the appended files), r.flg, r.fly,
r.ubm, r.ell, r.lib and r.msk, and leaves no
temporary file but those of a run killed outright, which the next run
removes, its results those of a good run. The listing and "debug.inf", the
run's own records, are written as the run goes."""
import fcntl
import os
import resource
import shutil
import signal
import subprocess
import sys
import time

import numpy as np
import pytest

import privilege
from conftest import SOURCE_DIR, build_dir, tool_env

sys.path.insert(0, str(SOURCE_DIR / "tools"))
sys.path.insert(0, str(SOURCE_DIR / "tests" / "ombrix"))
sys.path.insert(0, str(SOURCE_DIR / "tests" / "tarvo" / "synth"))
from example_kit import tarvo as tarvo_example  # noqa: E402
from example_kit import tarvo_legacy as tarvo_legacy_example  # noqa: E402
from synth import tarvo as gen  # noqa: E402
import legacy_numors  # noqa: E402

BUILDS = ["Tarvo", "TarvoLegacy"]
RESULTS = ["r.col", "r.qev", "r.flg", "r.fly", "r.ubm", "r.ell", "r.lib", "r.msk"]
NO_NUMOR_READ = " => Message Error: No numor of the intervals could be read"
TWIN = "TWI\n0.0 1.0 0.0\n1.0 0.0 0.0\n0.0 0.0 -1.0"


def config(build, first, last, extra=""):
    """The example's keyword configuration, with `extra` lines."""
    if build == "Tarvo":
        return gen.config_text("data", first, last, add=1, ref=-1, extra="DIF 2.0\n" + extra)
    return legacy_numors.keyword_config("data", first, last, add=1, ref=-1, extra=extra)


def make_example(build, folder, twin=False):
    """The shipped example's inputs (tools/example.sh --keep <build>); with
    twin, its job in keyword mode with a twin UB matrix (the run then also
    appends to r.twn)."""
    folder.mkdir(parents=True, exist_ok=True)
    made = (tarvo_example if build == "Tarvo" else tarvo_legacy_example).make(folder)
    if twin:
        numors = made["truth"]["numors"]
        (folder / "r.usr").write_text(config(build, numors[0]["numor"], numors[-1]["numor"], TWIN))
    return folder


def make_long_job(build, folder):
    """A job of 150 numors: its console output (about 14 kB) is far longer
    than a pipe of one page and the program's buffer together, so a run
    whose standard output is not read stops in the middle of its numors."""
    data = folder / "data"
    data.mkdir(parents=True)
    if build == "Tarvo":
        truth = gen.write_run(str(data), n_strong=120, n_weak=30, seed=5)
    else:
        truth = legacy_numors.write_run(str(data), n_strong=120, n_weak=30, seed=5)
        legacy_numors.write_alphas(folder / "alphas.dat")
    (data / "truth.json").unlink()
    (folder / "r.usr").write_text(config(build, truth["numors"][0]["numor"], truth["numors"][-1]["numor"]))
    return folder


def exe(build):
    path = build_dir() / "bin" / build
    if not path.exists():
        pytest.fail(f"{path} was not built")
    return str(path)


def env():
    e = tool_env()
    e["OMP_NUM_THREADS"] = "1"
    return e


def run(build, folder, preexec_fn=None, stdout=subprocess.PIPE):
    res = subprocess.run([exe(build), "r"], cwd=folder, stdout=stdout, stderr=subprocess.PIPE, text=True,
                         errors="replace", stdin=subprocess.DEVNULL, timeout=300, env=env(), preexec_fn=preexec_fn)
    return res.returncode, (res.stdout or "") + res.stderr


def results(folder, names):
    return {n: (folder / n).read_bytes() for n in names}


def temporaries(folder):
    """Files under a hidden name: what a result is written under until it
    is put in place."""
    return sorted(str(p.relative_to(folder)) for p in folder.rglob(".*"))


def spoil_numors(folder):
    rng = np.random.default_rng(7)
    numors = sorted((folder / "data").iterdir())
    assert numors
    for f in numors:
        f.write_bytes(rng.bytes(4000))


def names_as_not_written(out):
    """The lines by which the run names one of its files as not written."""
    words = ("Error writing", "Cannot Write", "could not be written")
    return [line for line in out.splitlines()
            if any(w in line for w in words) and any(f in line for f in ("r.", "debug.inf"))]


@pytest.fixture(scope="module")
def good_run(tmp_path_factory):
    """A folder after a good run of a job, made once per job; each test
    works on a copy. The results of the run are returned with it."""
    made = {}

    def copy(build, to, twin=False, long_job=False):
        key = (build, twin, long_job)
        if key not in made:
            folder = tmp_path_factory.mktemp(f"{build}{'-twin' if twin else ''}{'-long' if long_job else ''}")
            make_long_job(build, folder) if long_job else make_example(build, folder, twin)
            rc, out = run(build, folder)
            assert rc == 0, out[-3000:]
            names = RESULTS + (["r.twn"] if twin else [])
            assert not temporaries(folder)
            made[key] = (folder, names, results(folder, names))
        folder, names, before = made[key]
        shutil.copytree(folder, to, symlinks=True)
        return names, before
    return copy


@pytest.mark.parametrize("twin", [False, True], ids=["example", "twin"])
@pytest.mark.parametrize("build", BUILDS)
def test_every_numor_spoilt(tmp_path, good_run, build, twin):
    d = tmp_path / "run"
    names, before = good_run(build, d, twin)
    assert before["r.col"] and before["r.flg"] and before["r.ubm"]
    spoil_numors(d)
    rc, out = run(build, d)
    assert rc == 1, out[-3000:]
    assert NO_NUMOR_READ in out.splitlines(), out[-3000:]
    assert results(d, names) == before
    assert not temporaries(d)


@pytest.mark.parametrize("twin", [False, True], ids=["example", "twin"])
@pytest.mark.parametrize("build", BUILDS)
def test_standard_output_on_a_full_device(tmp_path, good_run, build, twin):
    """The run's console output is lost (/dev/full): the run reads every
    numor and writes each result whole, but ends with status 1, so it puts
    none in place and appends to none."""
    d = tmp_path / "run"
    names, before = good_run(build, d, twin)
    with open("/dev/full", "w") as full:
        rc, err = run(build, d, stdout=full)
    assert rc == 1, err[-3000:]
    assert err.splitlines()[-1:] == [" => Message Error: Error writing standard output: No space left on device; "
                                     "none of the results of this run was put in place"], err[-3000:]
    assert results(d, names) == before
    assert not temporaries(d)


def run_on_a_full_disk(build, staged, d, names):
    """Called in a mount namespace of its own (privilege.call_in_namespaces):
    a tmpfs of one megabyte mounted on the folder d, the folder staged copied
    onto it (its numors stay off the small disk, linked) and the disk filled
    up by a file, then the run of the job there. (exit status, output, its
    results, its temporaries)."""
    subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={1 << 20}", "tmpfs", str(d)], check=True)
    shutil.copytree(staged, d, symlinks=True, dirs_exist_ok=True, ignore=shutil.ignore_patterns("data"))
    (d / "data").symlink_to(staged / "data")
    st = os.statvfs(d)
    with open(d / "filler", "wb") as f:
        f.write(b"\0" * (st.f_bavail * st.f_frsize))
    assert os.statvfs(d).f_bavail == 0
    rc, out = run(build, d)
    return rc, out, results(d, names), temporaries(d)


@pytest.mark.privileged
@pytest.mark.parametrize("build", BUILDS)
def test_outputs_folder_full(tmp_path, good_run, build):
    """The job's folder on a small disk that a file fills after a good run:
    the next run of the job cannot write its results whole (the files it
    replaces free the space of their old content, the others do not), fails
    and names the file."""
    staged = tmp_path / "staged"
    names, before = good_run(build, staged)
    d = tmp_path / "disk"
    d.mkdir()
    rc, out, after, left = privilege.call_in_namespaces(["mount"], run_on_a_full_disk, build, staged, d, names)
    assert rc == 1, out[-3000:]
    assert names_as_not_written(out), out[-3000:]
    assert after == before
    assert not left


@pytest.mark.parametrize("build", BUILDS)
def test_outputs_at_a_size_limit(tmp_path, good_run, build):
    """A limit of one page to the size of any file the run writes: the run
    after a good one cannot write its results whole, fails and names the
    file."""
    d = tmp_path / "run"
    names, before = good_run(build, d)

    def preexec():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))
    rc, out = run(build, d, preexec_fn=preexec)
    assert rc == 1, out[-3000:]
    assert names_as_not_written(out), out[-3000:]
    assert results(d, names) == before
    assert not temporaries(d)


F_SETPIPE_SZ = 1031  # fcntl.F_SETPIPE_SZ of Python 3.10 on


def start_and_stop_midway(build, folder):
    """Starts the run with its standard output on a pipe of one page, reads
    the start of the output and no more: the run stops in the middle of its
    numors, waiting to write. Returns the process once its results' temporary
    files are there."""
    r, w = os.pipe()
    fcntl.fcntl(w, F_SETPIPE_SZ, 4096)
    p = subprocess.Popen([exe(build), "r"], cwd=folder, stdout=w, stderr=subprocess.DEVNULL,
                         stdin=subprocess.DEVNULL, env=env())
    os.close(w)
    got = b""
    while len(got) < 3000:
        chunk = os.read(r, 3000 - len(got))
        assert chunk, got.decode(errors="replace")
        got += chunk
    deadline = time.time() + 30
    while time.time() < deadline:
        assert p.poll() is None, "the run ended before it was stopped"
        if len(temporaries(folder)) >= 8:
            break
        time.sleep(0.05)
    time.sleep(0.5)
    assert p.poll() is None, "the run ended before it was stopped"
    return p, r


@pytest.mark.parametrize("sig", [signal.SIGTERM, signal.SIGKILL], ids=["SIGTERM", "SIGKILL"])
@pytest.mark.parametrize("build", BUILDS)
def test_killed_midway(tmp_path, good_run, build, sig):
    d = tmp_path / "run"
    names, before = good_run(build, d, long_job=True)
    reference = tmp_path / "reference"
    good_run(build, reference, long_job=True)
    p, r = start_and_stop_midway(build, d)
    try:
        left = temporaries(d)
        assert len(left) >= len(names), left  # every result under its temporary name
        assert results(d, names) == before
        p.send_signal(sig)
        assert p.wait(timeout=60) == -sig
    finally:
        if p.poll() is None:
            p.kill()
            p.wait()
        os.close(r)
    assert results(d, names) == before
    if sig == signal.SIGTERM:
        assert not temporaries(d)
    else:
        assert temporaries(d) == left
    # The next run takes no temporary file for a result, removes those of
    # the killed run and gives what a second good run gives.
    rc, out = run(build, d)
    assert rc == 0, out[-3000:]
    assert not temporaries(d)
    rc, out = run(build, reference)
    assert rc == 0, out[-3000:]
    assert results(d, names) == results(reference, names)
