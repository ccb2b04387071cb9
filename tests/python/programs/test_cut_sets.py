"""A set of results cut at each of its renames is finished in its own
folder, whatever a user did with the folder before the next run. Each of
Tarvo, Polvex and Ombrix runs its shipped example (the last good run), then
a longer job in that folder is cut at its k-th rename, for every k of its
set (the seam VTLO_RESULT_KILL_AT_RENAME: the run kills itself there with
SIGKILL, nothing slowed). Then, in turn over the cut points, the folder is
left as it was, moved, moved and reached under a link, reached under a
second path (a bind mount in a mount namespace of its own, where the path
it was written under is hidden), copied (the copy run, the folder copied left),
a result still to be renamed chmod'ed to its own mode or hard-linked as a
backup, or its records' host changed. The next run there is one that fails
at once (no job): it finishes the set first, so the folder holds every
result of the longer job and nothing hidden; the folder a copy was made
of stays byte for byte; a set of another host is reported (the host, the record),
the run ends with status 1, and the folder stays byte for byte as it was."""
import dataclasses
import os
import pathlib
import shutil
import subprocess
from typing import Callable

import pytest

import privilege
import results_in_place as rip
from longer_jobs import ombrix_longer, polvex_longer, tarvo_longer
from program_runs import TARVO_RECORDS, files_of, ombrix_make, polvex_make, run, tarvo_make, temps_in, way_out


@dataclasses.dataclass
class Program:
    name: str
    make: Callable  # the example's inputs; returns the command-line arguments
    more: Callable  # the longer job in place of the example's
    next_args: list  # a run that stops at once: no job
    records: set = dataclasses.field(default_factory=set)  # written as the run goes, no results

    def results(self, names):
        return {n for n in names if n not in self.records}


PROGRAMS = {p.name: p for p in [
    # the example's job over its scans and two copies (Ombrix), eight (Polvex)
    Program("Ombrix", ombrix_make, lambda d: ombrix_longer(d, 2), ["no_such_job"], {"example.log"}),
    Program("Polvex", polvex_make, lambda d: polvex_longer(d, 8), []),
    # the example's numors and eight more after them
    Program("Tarvo", tarvo_make, lambda d: tarvo_longer(d, 6, 2), ["no_such_job"], TARVO_RECORDS),
]}


@dataclasses.dataclass
class Case:
    folder: pathlib.Path  # the last good run, the longer job beside it
    args: list
    old: dict  # the results of the last good run (None: absent)
    new: dict  # the results of the longer run, from a run of it in a copy
    renames: int  # how many results the longer run leaves (at least its set's renames)


@pytest.fixture(scope="module")
def prepared(tmp_path_factory):
    made = {}

    def get(name):
        if name in made:
            return made[name]
        p = PROGRAMS[name]
        d, args, _, old, new, new_names = rip.last_and_longer(tmp_path_factory, name, p.make, p.more, p.results, run)
        made[name] = Case(d, args, old, new, len(new_names))
        return made[name]
    return get


def pending_targets(d):
    """The results whose temporaries still wait (relative names)."""
    out = []
    for t in map(pathlib.Path, temps_in(d)):
        target = t.parent / t.name[1:t.name.rindex(".tmp")]
        if (d / target).is_file():
            out.append(str(target))
    return sorted(out)


def change_host(d):
    for rec in d.rglob(".result_set*"):
        fields = rec.read_bytes().split(b"\0")
        fields[1] = b"elsewhere"
        rec.write_bytes(rip.reseal(b"\0".join(fields)))


# What is done to the folder d (in its parent) after the cut: the folder of
# the next run, and how that run is started (a wrapper of its command line).
TOUCHES = ["as it was", "moved", "under a link", "second path", "copied", "chmod", "hard link", "host changed"]


def touch(how, d):
    """(the folder of the next run, the wrapper of its command, what to
    check afterwards: a function of nothing)"""
    parent = d.parent
    if how == "as it was":
        return d, (), None
    if how == "moved":
        to = parent / (d.name + "_moved")
        d.rename(to)
        return to, (), None
    if how == "under a link":
        (parent / "store").mkdir()
        d.rename(parent / "store" / d.name)
        (parent / "link").symlink_to(pathlib.Path("store") / d.name)
        return parent / "link", (), None
    if how == "second path":
        # the folder's parent reached at another path, and the path it was
        # written under hidden by an empty file system, in a mount namespace
        # of the next run's own
        other = parent.parent / (parent.name + "_second")
        other.mkdir()
        script = 'mount --bind "$1" "$2" && mount -t tmpfs tmpfs "$1" && cd "$2/$3" && shift 3 && exec "$@"'
        wrapper = privilege.namespace_command("mount") + ["sh", "-c", script, "sh", str(parent), str(other), d.name]
        return d, wrapper, None
    if how == "copied":
        copy = parent / (d.name + "_copy")
        shutil.copytree(d, copy, symlinks=True)
        before = files_of(d)
        return copy, (), lambda: files_of(d) == before
    if how == "chmod":
        for t in pending_targets(d):
            os.chmod(d / t, (d / t).stat().st_mode & 0o7777)
        return d, (), None
    if how == "hard link":
        backups = {}
        for t in pending_targets(d):
            os.link(d / t, d / (t + ".bak"))
            backups[t + ".bak"] = (d / t).read_bytes()

        def kept_and_removed():
            ok = all((d / b).read_bytes() == data for b, data in backups.items())
            for b in backups:
                (d / b).unlink()
            return ok
        return d, (), kept_and_removed
    if how == "host changed":
        change_host(d)
        return d, (), None
    raise AssertionError(how)


@pytest.mark.parametrize("name", list(PROGRAMS))
def test_a_set_cut_at_each_rename_is_finished_where_it_lies(tmp_path, prepared, name):
    p = PROGRAMS[name]
    case = prepared(name)
    # every rename of the set, and one past the last (the run then ends whole)
    for k in range(1, case.renames + 3):
        how = TOUCHES[(k - 1) % len(TOUCHES)]
        parent = tmp_path / f"cut{k}"
        parent.mkdir()
        d = parent / "run"
        shutil.copytree(case.folder, d, symlinks=True)
        rc, out = run(name, d, case.args, env_more={"VTLO_RESULT_KILL_AT_RENAME": str(k)})
        where = f"cut at rename {k} of {case.renames}, then {how}"
        if rc == 0:
            # past the last rename: the run ended whole; every touch was tried
            assert k > len(TOUCHES), where + ": the run was not cut"
            assert rip.state_of(d, case.old, case.new) == "new" and rip.leftovers(d) == []
            break
        assert rc == -9, (where, out[-3000:])
        assert rip.leftovers(d), where + ": no commit record stands"
        next_dir, wrapper, check = touch(how, d)
        before = files_of(next_dir)
        job = next_dir / "polvex.vtl"
        aside = None
        if name == "Polvex":  # its job has a fixed name: the next run finds none
            aside = parent / "polvex.vtl.aside"
            shutil.move(job, aside)
        rc, out = run(name, next_dir, p.next_args, wrapper=wrapper)
        if aside:
            shutil.move(aside, job)
        assert rc == 1, (where, out[-3000:])
        if how == "host changed":
            assert "host elsewhere" in out and ".result_set" in out, (where, out[-3000:])
            assert files_of(next_dir) == before, where + ": a set of another host was touched"
            continue
        if check is not None:
            assert check(), where + ": " + ("the folder copied changed" if how == "copied" else "the backup changed")
        assert rip.state_of(next_dir, case.old, case.new) == "new", (where, out[-3000:])
        assert rip.leftovers(next_dir) == [], where
        assert " => Put in place the rest of the results of a run cut short" in out, (where, out[-3000:])
    else:
        raise AssertionError(f"the run was cut at every rename up to {case.renames + 2}")


@pytest.mark.parametrize("name", ["Tarvo", "Polvex"])
@pytest.mark.parametrize("removed", ["all", "the first", "the last"])
@pytest.mark.parametrize("where", ["in place", "cp -a", "cp -r"])
def test_temporaries_removed_by_hand_after_the_renames_began_block_the_folder(tmp_path, prepared, name, removed, where):
    # A user cleans the hidden files of a run cut at its second rename
    # (all of them, or one), in the folder or in a copy of it (its files'
    # times and modes kept, or not): the next run there finds the folder
    # blocked, says which files hold the run cut short and what to do, and
    # changes nothing; the way out it names, followed as written (the
    # records removed, Tarvo's appended files cut back, the job run again),
    # leaves the new run's whole set, each appended file holding every
    # finished run's lines once. A copy never changes the folder copied.
    p = PROGRAMS[name]
    case = prepared(name)
    cut = tmp_path / "run"
    shutil.copytree(case.folder, cut, symlinks=True)
    rc, out = run(name, cut, case.args, env_more={"VTLO_RESULT_KILL_AT_RENAME": "2"})
    assert rc == -9, out[-3000:]
    d = cut
    if where != "in place":
        d = tmp_path / "copy"
        subprocess.run(["cp", where.split()[1], str(cut), str(d)], check=True)
    cut_files = files_of(cut)
    temps = temps_in(d)
    assert len(temps) > 1
    for t in {"all": temps, "the first": temps[:1], "the last": temps[-1:]}[removed]:
        (d / t).unlink()
    before = files_of(d)
    job = d / "polvex.vtl"
    aside = tmp_path / "polvex.vtl.aside"
    if name == "Polvex":
        shutil.move(job, aside)
    rc, out = run(name, d, p.next_args)
    if name == "Polvex":
        shutil.move(aside, job)
    assert rc == 1, out[-3000:]
    if where != "in place":
        assert files_of(cut) == cut_files, "the folder copied changed"
    if " => Put in place the rest of the results of a run cut short" in out:
        # in a copy, a result whose new file is byte for byte its old one
        # reads as renamed: the set is whole when only such temporaries went
        assert where != "in place", out[-3000:]
        assert rip.state_of(d, case.old, case.new) == "new", out[-3000:]
        assert rip.leftovers(d) == []
        return
    assert "holds results of a run cut short that this run cannot finish: missing: " in out, out[-3000:]
    assert "; the results of the run cut short in place: " in out, out[-3000:]
    assert "; the other results are of the run before it" in out, out[-3000:]
    assert "then run the job again, which writes its results anew" in out, out[-3000:]
    assert files_of(d) == before
    # the way out, as the line says it (the records removed, the run's
    # results not in place, each appended file cut back to what it held),
    # then the job run again: every result the job's, each appended file
    # the last good run's lines and the job's, once each
    way_out(d, out, {})
    rc, out = run(name, d, case.args)
    assert rc == 0, out[-3000:]
    assert rip.leftovers(d) == []
    assert rip.state_of(d, case.old, case.new) == "new"
