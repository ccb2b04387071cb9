"""Runs at once in one folder that take their start from the files there:
the first runs of an experiment, in a folder where none of the files they
append to stands yet, and runs that each read the peak library at their
start and write it back. Every run exits 0, the appended files hold every
run's lines once, each run's whole, and the library holds every run's
learnt entries: byte for byte the library of the same runs made one after
the other; nothing is left hidden.

Tarvo and TarvoLegacy: runs of one job whose configurations (side by side,
c<k>/r.usr; the results go to the working folder) take numors of their
own, so that each run has lines and library entries of its own. Ombrix:
runs of one job with `append` (their lines), and with `library` naming the
job's own library (their peaks)."""
import dataclasses
import itertools
import os
import re
import shutil
import signal
import sys
from typing import Callable

import pytest

from conftest import SOURCE_DIR
from program_runs import (files_of, hidden, ombrix_example, process_state, run, start, tarvo_legacy_example, trials,
                          until)

sys.path.insert(0, str(SOURCE_DIR / "tools"))
from example_kit import tarvo  # noqa: E402

# Trials of each number of runs at once: enough that the old fault (a run's
# lines or entries lost in most trials) never passes, few for the suite.
TRIALS = {2: 6, 4: 4}


def split_numors(d, runs):
    """The configuration r.usr of the folder cut into `runs` of its own, each
    c<k>/r.usr with a share of the numors, r.usr removed: the arguments of
    each run."""
    usr = (d / "r.usr").read_text()
    first, last = (int(v) for v in re.search(r"^NUM\n(\d+) (\d+)$", usr, re.M).groups())
    per = (last - first + 1) // runs
    for k in range(runs):
        a = first + k * per
        b = last if k == runs - 1 else a + per - 1
        (d / f"c{k}").mkdir()
        (d / f"c{k}" / "r.usr").write_text(usr.replace(f"NUM\n{first} {last}\n", f"NUM\n{a} {b}\n"))
    (d / "r.usr").unlink()
    return [[f"c{k}/r"] for k in range(runs)]


def tarvo_runs(make):
    def made(d, runs):
        make(d)
        return split_numors(d, runs)
    return made


def ombrix_runs(*keywords):
    def made(d, runs):
        ombrix_example(d)
        job = d / "example.vtl"
        job.write_text(job.read_text().replace("integrate\n", "integrate\n" + "".join(k + "\n" for k in keywords), 1))
        return [["example"]] * runs
    return made


@dataclasses.dataclass
class Program:
    name: str
    make: Callable  # make(folder, runs): the inputs made there; the arguments of each run
    appended: list  # the files the runs append to, whose lines the test follows
    library: str = ""  # the library the runs learn into, which the test follows


APPENDING = [
    Program("Tarvo", tarvo_runs(tarvo.make), ["r.col", "r.qev"], "r.lib"),
    Program("TarvoLegacy", tarvo_runs(tarvo_legacy_example), ["r.col", "r.qev"], "r.lib"),
    Program("Ombrix", ombrix_runs("append"), ["example.hkl", "example.qev"]),
]
# Ombrix's runs with a library of their own: their lines hang on the
# library each read, and are not followed.
LEARNING = APPENDING[:2] + [Program("Ombrix", ombrix_runs("library example.lib"), [], "example.lib")]


def blocks_in(text, blocks):
    """Whether text is the blocks, each once, in some order."""
    return any(text == b"".join(order) for order in set(itertools.permutations(blocks)))


def copy_of(base, d):
    shutil.copytree(base, d)
    return d


def runs_at_once(p, base, args, tmp_path):
    """The trials of the runs (their arguments) of p at once, each in a copy
    of base, held to the same runs each alone and one after the other; the
    failures."""
    alone = []
    for k, a in enumerate(args):
        d = copy_of(base, tmp_path / f"alone{k}")
        rc, out = run(p.name, d, a)
        assert rc == 0, out[-3000:]
        alone.append(files_of(d))
    turns = copy_of(base, tmp_path / "in_turn")
    for a in args:
        rc, out = run(p.name, turns, a)
        assert rc == 0, out[-3000:]
    in_turn = files_of(turns)
    if p.appended:
        assert all(b[p.appended[0]] for b in alone), "a run writes no lines"
    for f in p.appended:
        assert blocks_in(in_turn[f], [b[f] for b in alone]), f"{f}: the runs in turn do not append their lines"
    if p.library:
        assert in_turn[p.library] != alone[0][p.library], "the runs learn nothing of their own"

    def trial(k):
        d = copy_of(base, tmp_path / f"t{k}")
        procs = [start(p.name, d, a) for a in args]
        outs = [(q.communicate(timeout=300)[0].decode(errors="replace"), q.returncode) for q in procs]
        where = f"trial {k}"
        for out, rc in outs:
            if rc != 0:
                return f"{where}: exit {rc}: {out[-1500:]}"
        now = files_of(d)
        for f in p.appended:
            if not blocks_in(now.get(f, b""), [b[f] for b in alone]):
                lines, each = now.get(f, b"").count(b"\n"), [b[f].count(b"\n") for b in alone]
                return f"{where}: {f} holds {lines} lines, not each run's {each} once"
        if p.library and now.get(p.library) != in_turn[p.library]:
            lines = now.get(p.library, b"").count(b"\n")
            return f"{where}: {p.library} ({lines} lines) is not the library of the runs in turn"
        if hidden(d):
            return f"{where}: left {hidden(d)}"
        shutil.rmtree(d)
        return ""
    return trials(TRIALS[len(args)], trial)


@pytest.mark.parametrize("runs", [2, 4])
@pytest.mark.parametrize("p", APPENDING, ids=lambda p: p.name)
def test_appending_runs_at_once_in_a_folder_without_their_files_keep_every_runs_lines(tmp_path, p, runs):
    base = tmp_path / "base"
    base.mkdir()
    args = p.make(base, runs)
    failures = runs_at_once(p, base, args, tmp_path)
    assert failures == [], "\n".join(failures)


@pytest.mark.parametrize("earlier", [False, True], ids=["no library yet", "a library"])
@pytest.mark.parametrize("p", LEARNING, ids=lambda p: p.name)
def test_runs_at_once_keep_every_runs_library_entries(tmp_path, p, earlier):
    base = tmp_path / "base"
    base.mkdir()
    args = p.make(base, 4)
    if earlier:
        # the library an earlier run (the first's job) left, which every
        # run reads at its start
        d = copy_of(base, tmp_path / "earlier")
        rc, out = run(p.name, d, args[0])
        assert rc == 0, out[-3000:]
        shutil.copy(d / p.library, base / p.library)
    failures = runs_at_once(p, base, args, tmp_path)
    assert failures == [], "\n".join(failures)


@pytest.mark.parametrize("p", APPENDING[:2], ids=lambda p: p.name)
def test_a_file_another_run_makes_between_a_runs_two_modes_is_appended_to(tmp_path, p):
    """Two runs in a folder without their files: the second finds no r.col
    to append to and, before it makes one, the first runs whole and makes
    it. The second appends to the first's file, where it stopped on "New"
    finding a file there."""
    base = tmp_path / "base"
    base.mkdir()
    first, second = p.make(base, 2)
    turns = copy_of(base, tmp_path / "in_turn")
    for a in (first, second):
        rc, out = run(p.name, turns, a)
        assert rc == 0, out[-3000:]
    d = copy_of(base, tmp_path / "run")
    late = start(p.name, d, second, env_more={"VTLO_TARVO_STOP_BEFORE_SECOND_MODE": "1"})
    until(lambda: process_state(late.pid) == "T" or late.poll() is not None, what="the second run's stop between its modes")
    assert late.poll() is None, late.communicate()[0].decode(errors="replace")[-3000:]
    assert not (d / "r.col").exists()
    rc, out = run(p.name, d, first)
    assert rc == 0, out[-3000:]
    assert (d / "r.col").exists()
    os.kill(late.pid, signal.SIGCONT)
    out = late.communicate(timeout=300)[0].decode(errors="replace")
    assert late.returncode == 0, out[-3000:]
    assert "r.col Opened as Mode: Append" in out
    now, want = files_of(d), files_of(turns)
    for f in p.appended + [p.library]:
        assert now[f] == want[f], f"{f} is not the runs' in turn"
    assert hidden(d) == []
