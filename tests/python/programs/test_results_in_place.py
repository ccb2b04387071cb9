"""A run's results go in place as one whole, whatever ends the run. Each
program runs its shipped example (the last good run); then a longer job in
that folder (more scans or numors, so that the result sets differ) is ended the
moment its first new result is put in place (results_in_place.py: the
rename seen through inotify, the program not slowed):
- by SIGTERM, SIGINT or SIGHUP: the cleanup signals wait while a set is put
  in place, so the run ends by the signal with every result of the new run
  in place and nothing else left;
- by SIGKILL: the renames stop midway, and the next run in the folder (one
  whose scans are all spoilt, which ends with status 1 and puts nothing in
  place) first finishes them from the killed run's commit records: every
  result of the killed run, no temporary, no record left.
A program started under nohup keeps SIGHUP ignored: a hang-up at that
moment does not end it."""
import dataclasses
import shutil
import signal
import subprocess
from typing import Callable

import numpy as np
import pytest

import results_in_place as rip
from conftest import SOURCE_DIR, build_dir, tool_env
from longer_jobs import ombrix_longer, polvex_longer, soltren_longer, tarvo_longer
from program_runs import TARVO_RECORDS, ombrix_make, polvex_make, tarvo_make

import sys
sys.path.insert(0, str(SOURCE_DIR / "tools"))
sys.path.insert(0, str(SOURCE_DIR / "tests" / "ombrix"))
from example_kit import soltren, tarvo_legacy  # noqa: E402

CLOCK = "2026 12 28 10 00 00 000"


def soltren_make(d):
    soltren.make(d)
    return ["soltren.vtl"]


def tarvo_legacy_make(d):
    tarvo_legacy.make(d)
    return ["r"]


@dataclasses.dataclass
class Program:
    name: str
    make: Callable  # the example's inputs; returns the command-line arguments
    longer: Callable  # the longer job in place of the example's; returns its scans
    records: set = dataclasses.field(default_factory=set)  # written as the run goes, not results (Records)

    def results(self, names):
        return {n for n in names if n not in self.records}


PROGRAMS = {p.name: p for p in [
    Program("Ombrix", ombrix_make, ombrix_longer, {"example.log"}),
    Program("Soltren", soltren_make, soltren_longer),
    Program("Polvex", polvex_make, polvex_longer),
    Program("Tarvo", tarvo_make, tarvo_longer, TARVO_RECORDS),
    Program("TarvoLegacy", tarvo_legacy_make, lambda d: tarvo_longer(d, legacy=True), TARVO_RECORDS),
]}


def start(program, folder, args, wrapper=()):
    exe = build_dir() / "bin" / program
    if not exe.exists():
        pytest.fail(f"{exe} was not built")
    env = tool_env()
    env.update(OMP_NUM_THREADS="2", OMBRIX_CLOCK=CLOCK)
    return subprocess.Popen([*rip.DEFAULT_SIGNALS, *wrapper, str(exe), *args], cwd=folder, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, env=env)


def run(program, folder, args):
    p = start(program, folder, args)
    out = p.communicate(timeout=600)[0]
    return p.returncode, out.decode(errors="replace")


@dataclasses.dataclass
class Case:
    folder: object  # the last good run, the longer job's inputs beside it
    args: list
    scans: list  # the longer job's scans
    old: dict  # the results of the last good run (None: absent)
    new: dict  # the results of the longer run, from a run of it in a copy


@pytest.fixture(scope="module")
def prepared(tmp_path_factory):
    """Per program, made once: its example run, the longer job beside it and
    the results of both."""
    made = {}

    def get(name):
        if name in made:
            return made[name]
        p = PROGRAMS[name]
        d, args, scans, old, new, _ = rip.last_and_longer(tmp_path_factory, name, p.make, p.longer, p.results, run)
        made[name] = Case(d, args, scans, old, new)
        return made[name]
    return get


def copy_of(case, to):
    shutil.copytree(case.folder, to, symlinks=True)
    return to


@pytest.mark.parametrize("sig", rip.CLEANUP_SIGNALS, ids=lambda s: signal.Signals(s).name)
@pytest.mark.parametrize("name", list(PROGRAMS))
def test_cleanup_signal_at_the_first_result(tmp_path, prepared, name, sig):
    case = prepared(name)

    def attempt(k):
        d = copy_of(case, tmp_path / f"run{k}")
        rc, out = rip.signal_at_first_result(lambda: start(name, d, case.args), d, list(case.new), sig)
        assert rip.state_of(d, case.old, case.new) == "new", out[-3000:]
        assert rip.leftovers(d) == []
        return rc
    rip.signalled_run(attempt, sig)


@pytest.mark.parametrize("name", list(PROGRAMS))
def test_killed_at_the_first_result_then_the_next_run(tmp_path, prepared, name):
    case = prepared(name)

    def attempt(k):
        d = copy_of(case, tmp_path / f"run{k}")
        rc, out = rip.signal_at_first_result(lambda: start(name, d, case.args), d, list(case.new), signal.SIGKILL)
        # the next run: every scan spoilt, it fails and puts nothing in place
        for j, scan in enumerate(case.scans):
            (d / scan).write_bytes(np.random.default_rng(j).bytes(4000))
        rc_next, out = run(name, d, case.args)
        assert rc_next == 1, out[-3000:]
        assert rip.state_of(d, case.old, case.new) == "new", out[-3000:]
        assert rip.leftovers(d) == []
        return rc
    rip.signalled_run(attempt, signal.SIGKILL)


def test_a_hang_up_under_nohup_does_not_end_the_run(tmp_path, prepared):
    nohup = shutil.which("nohup")
    assert nohup, "nohup is not installed"
    case = prepared("Ombrix")
    d = copy_of(case, tmp_path / "run")
    # the hang-up as the run makes its first temporary, long before its end
    rc, out = rip.signal_at_first_result(lambda: start("Ombrix", d, case.args, wrapper=[nohup]), d,
                                         list(case.new), signal.SIGHUP, at_first_temporary=True)
    assert rc == 0, out[-3000:]
    assert rip.state_of(d, case.old, case.new) == "new", out[-3000:]
    assert rip.leftovers(d) == []


@pytest.mark.parametrize("other", ["Ortel", "Tunor", "Ostrel"])
def test_a_run_of_a_program_without_a_set_finishes_a_killed_set(tmp_path, prepared, other):
    """The next run in the folder is one of a program that writes no set of
    its own (here one without its job, which stops at once): it too first
    puts the killed run's results in place."""
    case = prepared("Soltren")

    def attempt(k):
        d = copy_of(case, tmp_path / f"run{k}")
        rc, out = rip.signal_at_first_result(lambda: start("Soltren", d, case.args), d, list(case.new),
                                             signal.SIGKILL)
        rc_next, out = run(other, d, ["no_such_job"] if other != "Ostrel" else [])
        assert rc_next == 1, out[-3000:]
        assert rip.state_of(d, case.old, case.new) == "new", out[-3000:]
        assert rip.leftovers(d) == []
        return rc
    rip.signalled_run(attempt, signal.SIGKILL)
