"""A commit the system refuses partway. Each of Tarvo, TarvoLegacy, Polvex,
Ombrix (its job with `append`), Soltren and Lumeth runs its shipped example
(the last good run); then a longer job in that folder has its k-th rename
refused (the seam VTLO_RESULT_REFUSE_RENAME=<k>:<error>: EIO, as a disk
gives it; EPERM, as a folder of the sticky mode gives it over another
user's file), for k the first, a middle and the last rename of its set:

- the run stops there with exit status 1 and one line naming the file, the
  system's reason and which results are in place: refused at the first,
  none, and the folder holds the last good run's results, nothing hidden;
  later, the results before it, the others waiting under their hidden
  names, and the line never says that none was put in place;
- a next run refused the same again (at its first rename) changes nothing
  and stops with the block line of that refusal;
- a next run without it (one that stops at once: no job) finishes the set:
  the folder holds the longer job's whole set, nothing hidden.

The same for the run that finishes a set: a longer run killed before its
first rename (its records whole), then a run refused at a middle rename of
that set's finish: it stops with the line naming what is in place, and the
run after it finishes the set. Never a mix with exit status 0.

A group's folder of the sticky mode for real (3775, setgid): Tarvo's r.col
of one member, its other results of another, whose run is refused the
rename over r.col; that member's next run meets the same refusal and is
blocked, and once the owner of r.col removes it as the line says, the next
run finishes the set: every run's lines once each."""
import dataclasses
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
from typing import Callable

import pytest

import privilege
import results_in_place as rip
from conftest import SOURCE_DIR
from longer_jobs import lumeth_longer, ombrix_longer, polvex_longer, soltren_longer, tarvo_longer
from program_runs import (TARVO_RECORDS, appending_runs, files_of, hidden, lines_of_runs, ombrix_example,
                          polvex_make, run, runs_lines, tarvo_make, with_args)

sys.path.insert(0, str(SOURCE_DIR / "tools"))
from example_kit import lumeth, soltren, tarvo_legacy  # noqa: E402


def ombrix_append(d):
    ombrix_example(d)
    job = d / "example.vtl"
    job.write_text(job.read_text().replace("integrate\n", "integrate\nappend\n", 1))
    return ["example"]


@dataclasses.dataclass
class Program:
    name: str
    make: Callable  # the example's inputs; returns the command-line arguments
    longer: Callable  # the longer job in place of the example's
    next_args: list  # a run that stops at once: no job
    records: set = dataclasses.field(default_factory=set)  # written as the run goes, no results
    by_bytes: bool = True  # its results the same bytes from run to run (Lumeth's NeXus files hold their time)

    def results(self, names):
        return {n for n in names if n not in self.records}


PROGRAMS = {p.name: p for p in [
    Program("Tarvo", tarvo_make, lambda d: tarvo_longer(d, 6, 2), ["no_such_job"], TARVO_RECORDS),
    Program("TarvoLegacy", with_args(tarvo_legacy.make, ["r"]), lambda d: tarvo_longer(d, 6, 2, legacy=True),
            ["no_such_job"], TARVO_RECORDS),
    Program("Polvex", polvex_make, lambda d: polvex_longer(d, 4), []),
    Program("Ombrix", ombrix_append, lambda d: ombrix_longer(d, 2), ["no_such_job"], {"example.log"}),
    Program("Soltren", with_args(soltren.make, ["soltren.vtl"]), lambda d: soltren_longer(d, 2), ["no_such_job"]),
    Program("Lumeth", with_args(lumeth.make, ["lumeth.vtl"]), lambda d: lumeth_longer(d, 2), ["no_such_job"],
            by_bytes=False),
]}

REASONS = {"EIO": "Input/output error", "EPERM": "Operation not permitted"}


@dataclasses.dataclass
class Case:
    folder: pathlib.Path  # the last good run, the longer job beside it
    args: list
    old: dict  # the results of the last good run (None: absent)
    new: dict  # the results of the longer run, from a run of it in a copy
    renames: int  # how many renames the longer run's set makes


@pytest.fixture(scope="module")
def prepared(tmp_path_factory):
    made = {}

    def get(name):
        if name in made:
            return made[name]
        p = PROGRAMS[name]
        d, args, _, old, new, _ = rip.last_and_longer(tmp_path_factory, name, p.make, p.longer, p.results, run)
        # the renames of its set, as its record counts them
        probe = tmp_path_factory.mktemp(name + "_probe")
        shutil.copytree(d, probe, dirs_exist_ok=True)
        rc, out = run(name, probe, args, env_more={"VTLO_RESULT_KILL_AT_RENAME": "1"})
        assert rc == -9, out[-3000:]
        record = next(probe.glob(".result_set*"))
        made[name] = Case(d, args, old, new, int(record.read_bytes().split(b"\0")[6]))
        return made[name]
    return get


def nodes_of(d, names):
    """The node of each result (None when absent): a result a run put in
    place is a node of its own."""
    return {n: os.stat(d / n).st_ino if (d / n).exists() else None for n in names}


def state(p, case, d):
    """"old", "new" or a mix, as the results' bytes tell (or, for a program
    whose results hold their time, their nodes)."""
    if p.by_bytes:
        return rip.state_of(d, case.old, case.new)
    names = sorted(set(case.old) | set(case.new))
    now = nodes_of(d, names)
    if all(now[n] == case.old_nodes.get(n) for n in names):
        return "old"
    if all((now[n] is not None) == (case.new[n] is not None) and now[n] != case.old_nodes.get(n) for n in names):
        return "new"
    return "mix"


def partly(case, d):
    """Whether the folder holds a set put in place in part: some results of
    the run's (nodes new), some not yet (as the last good run left them, or
    absent). Results of the same bytes in both runs cannot tell it by their
    bytes."""
    now = nodes_of(d, sorted(set(case.old) | set(case.new)))
    new = [n for n in now if now[n] is not None and now[n] != case.old_nodes.get(n)]
    waiting = [n for n in now if case.new.get(n) is not None and (now[n] is None or now[n] == case.old_nodes.get(n))]
    return bool(new) and bool(waiting)


def next_run(p, d, env_more=None):
    """The run that stops at once (no job), in d; its exit status and output."""
    job = d / "polvex.vtl"
    aside = d.parent / "polvex.vtl.aside"
    if p.name == "Polvex":  # its job has a fixed name: the next run finds none
        shutil.move(job, aside)
    try:
        return run(p.name, d, p.next_args, env_more=env_more)
    finally:
        if p.name == "Polvex":
            shutil.move(aside, job)


def refused_line(out, reason):
    lines = [x for x in out.splitlines() if f" was refused ({reason}" in x]
    assert len(lines) == 1, out[-3000:]
    return lines[0]


def copy_case(case, d):
    shutil.copytree(case.folder, d, symlinks=True)
    case.old_nodes = nodes_of(d, sorted(set(case.old) | set(case.new)))


@pytest.mark.parametrize("error", list(REASONS))
@pytest.mark.parametrize("at", ["first", "middle", "last"])
@pytest.mark.parametrize("name", list(PROGRAMS))
def test_a_rename_refused_stops_the_commit_and_the_next_run_finishes_or_blocks(tmp_path, prepared, name, at, error):
    p = PROGRAMS[name]
    case = prepared(name)
    n = case.renames
    k = {"first": 1, "middle": (n + 1) // 2 if n > 2 else 2, "last": n}[at]
    reason = REASONS[error]
    d = tmp_path / "run"
    copy_case(case, d)
    rc, out = run(name, d, case.args, env_more={"VTLO_RESULT_REFUSE_RENAME": f"{k}:{error}"})
    where = f"rename {k} of {n} refused ({error})"
    assert rc == 1, (where, out[-3000:])
    line = refused_line(out, reason)
    if k == 1:
        assert line.endswith("; none of the results of this run was put in place"), (where, line)
        assert state(p, case, d) == "old", (where, out[-3000:])
        assert rip.leftovers(d) == [], where
        return
    placed = k - 1
    assert f"; {placed} of the {n} results of this run {'is' if placed == 1 else 'are'} in place (" in line, \
        (where, line)
    assert f"{n - placed} {'is' if n - placed == 1 else 'are'} not (" in line, (where, line)
    assert "none of the results" not in line, (where, line)
    assert partly(case, d), where
    assert rip.leftovers(d), where + ": no record stands"
    # refused the same again: the folder blocked, changed not at all
    before = files_of(d)
    rc, out = next_run(p, d, {"VTLO_RESULT_REFUSE_RENAME": f"1:{error}"})
    assert rc == 1, (where, out[-3000:])
    line = refused_line(out, reason)
    assert "holds results of a run cut short that this run cannot finish: the rename of " in line, (where, line)
    assert f"{placed} of {n} {'is' if placed == 1 else 'are'} in place (" in line, (where, line)
    assert "once the cause is gone, run the job again: it puts them in place first" in line, (where, line)
    assert files_of(d) == before, where + ": a folder refused again was changed"
    # the cause gone: the set finished
    rc, out = next_run(p, d)
    assert rc == 1, (where, out[-3000:])
    assert " => Put in place the rest of the results of a run cut short" in out, (where, out[-3000:])
    assert state(p, case, d) == "new", (where, out[-3000:])
    assert rip.leftovers(d) == [], where


@pytest.mark.parametrize("name", list(PROGRAMS))
def test_a_finish_refused_partway_stops_and_the_next_run_finishes(tmp_path, prepared, name):
    p = PROGRAMS[name]
    case = prepared(name)
    n = case.renames
    k = (n + 1) // 2 if n > 2 else 2
    d = tmp_path / "run"
    copy_case(case, d)
    rc, out = run(name, d, case.args, env_more={"VTLO_RESULT_KILL_AT_RENAME": "1"})
    assert rc == -9, out[-3000:]
    rc, out = next_run(p, d, {"VTLO_RESULT_REFUSE_RENAME": f"{k}:EIO"})
    assert rc == 1, out[-3000:]
    line = refused_line(out, REASONS["EIO"])
    placed = k - 1
    assert "cannot finish: the rename of " in line, line
    assert "; of the results of the run cut short (process " in line, line
    assert f"), {placed} of {n} {'is' if placed == 1 else 'are'} in place (" in line, line
    assert partly(case, d)
    rc, out = next_run(p, d)
    assert rc == 1, out[-3000:]
    assert state(p, case, d) == "new", out[-3000:]
    assert rip.leftovers(d) == []


# ---- A group's folder of the sticky mode, for real ----

OWNER, MEMBER, GROUP = 4242, 4243, 4300  # users of no name, and the group they share


def as_member(uid):
    """The command prefix of a run as the user uid, a member of GROUP."""
    privilege.other_user_command(uid)  # skipped where the running user may not switch
    return ["setpriv", f"--reuid={uid}", f"--regid={uid}", f"--groups={GROUP}"]


@pytest.fixture(scope="module")
def tarvo_runs(tmp_path_factory):
    return appending_runs(tmp_path_factory, "Tarvo", tarvo_make, ["r"], ["r.col", "r.qev"])


def as_user(wrapper, *command):
    """Runs a command (a file's copy, its removal) as a user."""
    subprocess.run([*wrapper, *command], check=True)


def test_a_rename_over_another_members_result_in_a_sticky_group_folder(tarvo_runs):
    base, once, block = tarvo_runs
    owner, member = as_member(OWNER), as_member(MEMBER)
    shared = pathlib.Path(tempfile.mkdtemp(prefix="vtlo_sticky_"))
    try:
        shared.chmod(0o755)
        d = shared / "run"
        shutil.copytree(base, d)
        for p in [d, *d.rglob("*")]:
            os.chown(p, MEMBER, GROUP)
            p.chmod(0o3775 if p.is_dir() else 0o664)
        os.chown(d, 0, GROUP)
        d.chmod(0o3775)
        os.chown(d / "r.col", OWNER, GROUP)
        before = files_of(d)
        rc, out = run("Tarvo", d, ["r"], wrapper=member)
        assert rc == 1, out[-3000:]
        line = refused_line(out, REASONS["EPERM"])
        sticky = (f"; in this folder of the sticky mode only the owner of r.col, the user of uid {OWNER}, or the "
                  "folder's owner may replace it: ")
        if "none of the results of this run was put in place" in line:
            # r.col the set's first rename: nothing in place, and the way
            # out keeps r.col's lines: the member makes it its own
            assert sticky + "have one of them run the job, or make it yours (copy it aside, have them remove it, " \
                "copy it back))" in line, line
            assert files_of(d) == before
            assert hidden(d) == []
            as_user(member, "cp", str(d / "r.col"), str(d / "r.col.aside"))
            as_user(owner, "rm", str(d / "r.col"))
            as_user(member, "mv", str(d / "r.col.aside"), str(d / "r.col"))
            finished = 1
        else:
            # later: the rest wait for the next run, which meets the same
            # refusal and is blocked
            assert sticky + "have one of them remove it, and the next run puts the new one in its place)" in line, line
            assert rip.leftovers(d), "no record stands"
            cut = files_of(d)
            rc, out = run("Tarvo", d, ["r"], wrapper=member)
            assert rc == 1, out[-3000:]
            line = refused_line(out, REASONS["EPERM"])
            assert "cannot finish: the rename of " in line and " over r.col was refused" in line, line
            assert files_of(d) == cut
            as_user(owner, "rm", str(d / "r.col"))
            finished = 2
        rc, out = run("Tarvo", d, ["r"], wrapper=member)
        assert rc == 0, out[-3000:]
        assert hidden(d) == []
        assert lines_of_runs(d, once, block) == runs_lines(finished, block)
    finally:
        shutil.rmtree(shared, ignore_errors=True)
