"""A run that fails leaves the results of the last good run as they were.
Each program runs its shipped example (inputs made as tools/example.sh makes
them); then the same job runs again in that folder after a mistake: every
scan spoilt (4000 random bytes), the folder full (a small tmpfs filled up, in a
mount namespace of the run's own), or a file-size limit below the largest
file. That run ends with status 1, every result file of the first run is
unchanged byte for byte, and no temporary file is left. Only the run's own
record (Ombrix's log, Ortel's listing and scratch file) is written again.
For Ombrix also a run killed midway (SIGTERM, SIGKILL): no result cut off
or replaced; a temporary file left by SIGKILL is removed by the next run.
Tunor (a listing only) and Ostrel (standard output only) write no result
file."""
import dataclasses
import errno
import resource
import shutil
import signal
import subprocess
import sys
import time
from typing import Callable

import numpy as np
import pytest

import privilege
from conftest import SOURCE_DIR
from program_runs import TEMP, files_of, good_runs, ombrix_example, run, start, temps_in

sys.path.insert(0, str(SOURCE_DIR / "tools"))
from example_kit import brethil, corvane, lumeth, ortel, polvex, soltren, tessaly  # noqa: E402


@dataclasses.dataclass
class Program:
    name: str
    make: Callable  # makes the example's inputs in a folder
    args: list  # the example's command line
    scans: list  # what the run reads as its scans
    records: set = dataclasses.field(default_factory=set)  # written as the run goes
    # the records are removed before the folder is filled: a run that empties
    # records much larger than its results at its start finds room enough
    fill_without_records: bool = False


PROGRAMS = [
    Program("Ombrix", ombrix_example, ["example"], ["example_01.nxs", "example_02.nxs", "example_03.nxs"],
            {"example.log"}),
    Program("Polvex", polvex.make, [], ["000101.nxs", "000102.nxs"]),
    Program("Brethil", brethil.make, ["brethil.vtl"], ["vana.nxs"]),
    Program("Lumeth", lumeth.make, ["lumeth.vtl"], ["scan_a.nxs", "scan_b.nxs"]),
    Program("Corvane", corvane.make, ["corvane.vtl"], ["scan_a.nxs", "scan_b.nxs"]),
    Program("Soltren", soltren.make, ["soltren.vtl"], ["scan_a.nxs", "scan_b.nxs"]),
    Program("Tessaly", tessaly.make, [], ["scan_a.nxs", "scan_b.nxs"]),
    Program("Ortel", ortel.make, ["example.dat"], ["example.hkl"], {"example.lpt", "PROGRAM_QEV_UB.tmp"}, True),
]
BY_NAME = {p.name: p for p in PROGRAMS}


@pytest.fixture(scope="module")
def good_run(tmp_path_factory):
    """The example's inputs of a program and the files of its good run, made
    once; each test copies the folder."""
    made = good_runs(tmp_path_factory, BY_NAME)

    def copy(name, to):
        _, results, _ = made(name, to)
        assert results
        return results
    return copy


@pytest.mark.parametrize("name", [p.name for p in PROGRAMS])
def test_every_scan_spoilt(tmp_path, good_run, name):
    p = BY_NAME[name]
    d = tmp_path / "run"
    results = good_run(name, d)
    before = set(files_of(d))
    for k, scan in enumerate(p.scans):
        (d / scan).write_bytes(np.random.default_rng(k).bytes(4000))
    rc, out = run(name, d, p.args)
    assert rc == 1, out[-3000:]
    now = files_of(d)
    assert [f for f in results if now.get(f) != results[f]] == [], out[-3000:]
    assert temps_in(d) == []
    assert set(now) - p.records == before - p.records


def fill_up(folder):
    """Writes a file until the file system holding folder has no byte left."""
    with open(folder / "filler", "wb", buffering=0) as f:
        for chunk in (1 << 20, 4096, 1):
            while True:
                try:
                    f.write(b"\0" * chunk)
                except OSError as e:
                    assert e.errno == errno.ENOSPC
                    break


def run_on_a_full_disk(name, src, mnt, size):
    """Called in a mount namespace of its own (privilege.call_in_namespaces):
    a tmpfs of `size` bytes mounted at mnt, the folder src copied onto it and
    the disk filled up, then the program's run there. (exit status, output,
    the names of the folder's files before the run, its files after it, its
    temporaries)."""
    p = BY_NAME[name]
    subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", str(mnt)], check=True)
    d = mnt / "run"
    shutil.copytree(src, d, symlinks=True)
    if p.fill_without_records:
        for f in p.records:
            (d / f).unlink()
    fill_up(mnt)
    before = set(files_of(d))
    rc, out = run(name, d, p.args)
    return rc, out, before, files_of(d), temps_in(d)


def assert_results_kept(p, results, rc, out, before, now, temps):
    assert rc == 1, out[-3000:]
    assert [f for f in results if now.get(f) != results[f]] == [], out[-3000:]
    assert temps == []
    assert set(now) - p.records == before - p.records


@pytest.mark.parametrize("name", [p.name for p in PROGRAMS])
def test_folder_full(tmp_path, good_run, name):
    p = BY_NAME[name]
    src = tmp_path / "src"
    results = good_run(name, src)
    total = sum(len(b) for b in files_of(src).values())
    (tmp_path / "mnt").mkdir()
    assert_results_kept(p, results, *privilege.call_in_namespaces(
        ["mount"], run_on_a_full_disk, name, src, tmp_path / "mnt", 2 * total + (1 << 20)))


@pytest.mark.parametrize("name", [p.name for p in PROGRAMS])
def test_files_at_a_size_limit(tmp_path, good_run, name):
    """No file may grow beyond the largest result but one byte."""
    p = BY_NAME[name]
    d = tmp_path / "run"
    results = good_run(name, d)
    limit = max(len(b) for b in results.values()) - 1

    def preexec():
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    before = set(files_of(d))
    rc, out = run(name, d, p.args, preexec)
    now = files_of(d)
    assert_results_kept(p, results, rc, out, before, now, temps_in(d))


def ombrix_job_of_many_scans(d, times):
    """The example's job over its scans and `times` - 1 copies of each under
    other names: a longer run whose results differ from the example's."""
    job = (d / "example.vtl").read_text().splitlines()
    k = job.index("scans 3")
    scans = job[k + 1:k + 4]
    more = []
    for t in range(1, times):
        for s in scans:
            copy = f"copy{t:02d}_{s}"
            shutil.copy(d / s, d / copy)
            more.append(copy)
    (d / "example.vtl").write_text("\n".join(job[:k] + [f"scans {len(scans) + len(more)}"] + scans + more) + "\n")


def wait_for(predicate, proc, timeout=120):
    end = time.monotonic() + timeout
    while not predicate():
        assert proc.poll() is None, "the run ended before it could be killed"
        assert time.monotonic() < end
        time.sleep(0.001)


@pytest.mark.parametrize("sig", [signal.SIGTERM, signal.SIGKILL], ids=["SIGTERM", "SIGKILL"])
def test_ombrix_killed_midway(tmp_path, good_run, sig):
    p = BY_NAME["Ombrix"]
    d = tmp_path / "run"
    results = good_run("Ombrix", d)
    ombrix_job_of_many_scans(d, 8)
    before = set(files_of(d))
    # killed in the second pass, when a scan's integration report is on its way
    proc = start("Ombrix", d, p.args)
    wait_for(lambda: any(TEMP.match(f.name) for f in (d / "Info").glob(".*_integration.dat.tmp*")), proc)
    proc.send_signal(sig)
    proc.communicate(timeout=60)
    assert proc.returncode == -sig
    now = files_of(d)
    assert [f for f in results if now.get(f) != results[f]] == []
    left = temps_in(d)
    if sig == signal.SIGTERM:
        assert left == [] and set(now) - p.records == before - p.records
        return
    # SIGKILL: the temporaries stay, under hidden names no reader takes, and
    # the lock file of a folder whose lock it held then (it makes a folder's
    # first result under it); the next run of the job removes them and puts
    # its own results in place
    assert left
    locks = [f for f in now if f.split("/")[-1] == ".result_lock"]
    assert set(now) - set(left) - set(locks) - p.records == before - p.records
    rc, out = run("Ombrix", d, p.args)
    assert rc == 0, out[-3000:]
    assert temps_in(d) == []
    assert [f for f in files_of(d) if f.split("/")[-1] == ".result_lock"] == []
    assert (d / "example.hkl").read_bytes().count(b"\n") == 8 * results["example.hkl"].count(b"\n")


def test_ombrix_append_adds_lines_only_from_a_run_that_reads_a_scan(tmp_path, good_run):
    p = BY_NAME["Ombrix"]
    d = tmp_path / "run"
    results = good_run("Ombrix", d)
    job = (d / "example.vtl").read_text()
    (d / "example.vtl").write_text(job.replace("integrate\n", "integrate\nappend\n", 1))
    scans = {s: (d / s).read_bytes() for s in p.scans}
    for k, scan in enumerate(p.scans):
        (d / scan).write_bytes(np.random.default_rng(k).bytes(4000))
    rc, out = run("Ombrix", d, p.args)
    assert rc == 1, out[-3000:]
    assert (d / "example.hkl").read_bytes() == results["example.hkl"]
    assert temps_in(d) == []
    for s, b in scans.items():
        (d / s).write_bytes(b)
    rc, out = run("Ombrix", d, p.args)
    assert rc == 0, out[-3000:]
    assert (d / "example.hkl").read_bytes() == 2 * results["example.hkl"]
    assert (d / "example.qev").read_bytes() == 2 * results["example.qev"]


# An appending run after a writer that left its last line cut short: the
# program, the job line that makes it append, its job file, the files it
# appends to and the header lines of a new file that an appending run does
# not write again.
APPENDERS = [
    ("Ombrix", lambda job: job.replace("integrate\n", "integrate\nappend\n", 1), "example.vtl", ["example.hkl"], 0),
    ("Soltren", lambda job: "append\n" + job, "soltren.vtl", ["soltren.xyz"], 1),
]


@pytest.mark.parametrize("name,edit,job,appended,header", APPENDERS, ids=[a[0] for a in APPENDERS])
def test_append_completes_a_cut_last_line(tmp_path, good_run, name, edit, job, appended, header):
    p = BY_NAME[name]
    d = tmp_path / "run"
    results = good_run(name, d)
    (d / job).write_text(edit((d / job).read_text()))
    for f in appended:
        assert results[f].endswith(b"\n") and len(results[f].splitlines()) > header + 1
        (d / f).write_bytes(results[f][:-5])
    rc, out = run(name, d, p.args)
    assert rc == 0, out[-3000:]
    for f in appended:
        lines = b"".join(results[f].splitlines(keepends=True)[header:])
        assert (d / f).read_bytes() == results[f][:-5] + b"\n" + lines, f


# A run that cannot write one of its results (a folder in that result's
# place) ends with status 1 and puts none of the others in place: the
# program, a change of its job (or None) and the result made a folder.
def tessaly_per_scan(d):
    """Tessaly's example job without combine: one merged scan per scan."""
    job = d / "tessaly.vtl"
    job.write_text("".join(l for l in job.read_text().splitlines(keepends=True) if not l.startswith("combine")))


ONE_WRITE_FAILS = [
    ("Polvex", None, "000102.xys"),
    ("Lumeth", None, "scan_b_align.nxs"),
    ("Corvane", None, "scan_b_zcorr.nxs"),
    ("Tessaly", tessaly_per_scan, "scan_b_tsy.nxs"),
]


@pytest.mark.parametrize("name,edit,spoilt", ONE_WRITE_FAILS, ids=[c[0] for c in ONE_WRITE_FAILS])
def test_one_failed_write_puts_no_result_in_place(tmp_path, good_run, name, edit, spoilt):
    p = BY_NAME[name]
    d = tmp_path / "run"
    results = good_run(name, d)
    if edit:
        edit(d)
    if (d / spoilt).exists():
        (d / spoilt).unlink()
    (d / spoilt).mkdir()
    before = {f: (d / f).stat().st_ino for f in files_of(d)}
    rc, out = run(name, d, p.args)
    assert rc == 1, out[-3000:]
    assert spoilt in out, out[-3000:]
    now = files_of(d)
    assert [f for f in results if f != spoilt and now.get(f) != results[f]] == []
    # nothing was put in place: every file is the one it was, none is new
    assert {f: (d / f).stat().st_ino for f in now} == before, out[-3000:]
    assert temps_in(d) == []
