"""The lock of a result folder, seen from the programs. Tarvo's shipped
example, after its last good run (its appended r.col and r.qev: each run of
the job adds the same lines to them), then:

- six runs at once beside a ".result_lock" that cannot be taken as a lock
  (a folder, a link to a file or to nothing, a pipe, a file no one may
  write, a file of another user with the mode an older build gave it, the
  runs of two users): each run either adds its lines once and exits 0, or
  stops with exit status 1 and the one line that names the lock file, why
  and what to do, before it writes anything; never a line lost with exit 0;
- a run stopped (SIGSTOP) before its first rename, its lock file removed by
  hand, a second run started, the first continued some seconds later: the
  second waits, says once that the first is stopped and what to do, and
  both runs' lines are kept;
- the waiting line once a run across pid spaces: the holder named as its
  lock file names it, with the id seen here, or "a run of another host or
  pid space" where nothing tells;
- a set cut at its second rename (r.col renamed, the rest waiting), then a
  line appended by hand to r.col, the records' size or hash of r.col's new
  bytes changed, or the records made of the fourth form and every temporary
  removed: in a cp -a copy the folder is blocked and stays byte for byte, the
  folder copied too; in place the identities tell, as they did before;
- the way out of each blocked folder taken as its line says it, for Tarvo
  and Ombrix with append: every appended file then holds the lines of the
  runs that finished, once each."""
import fcntl
import os
import pathlib
import random
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time

import privilege
import pytest

from program_runs import (LOCK, REMOVE_LOCK, TARVO_RECORDS, appending_runs, files_of, hidden, lines_of_runs, ombrix_example, run,
                          process_state, runs_lines, start, tarvo_make, until, way_out)
from longer_jobs import tarvo_longer
from results_in_place import RECORD, reseal

HOST = socket.gethostname()
TARVO_APPENDED = ["r.col", "r.qev"]
OMBRIX_APPENDED = ["example.hkl", "example.qev"]


# ---- What these tests take of the system beyond an ordinary user ----

OTHER_UID = 4242  # a user of no name, no group but its own


def in_pid_space():
    """The command prefix of a run in a pid space of its own (its own
    /proc, through a user namespace when this user is not root); the
    program runs under a shell there, so that it is not the space's first
    process (which ignores the signals it sends itself)."""
    return privilege.namespace_command("pid") + ["sh", "-c", '"$@"; exit $?', "sh"]


@pytest.fixture
def shared():
    """A folder of the temporary folder that every user may enter and
    write, as a group's experiment folder (the test's own temporary folders
    are this user's alone)."""
    d = pathlib.Path(tempfile.mkdtemp(prefix="vtlo_lock_shared_"))
    d.chmod(0o777)
    yield d
    shutil.rmtree(d, ignore_errors=True)


def open_to_all(d):
    """Every folder under d writable by every user, every file too."""
    d.chmod(0o777)
    for p in d.rglob("*"):
        if not p.is_symlink():
            p.chmod(0o777 if p.is_dir() else 0o666)


# ---- The runs ----

class Running:
    """A program's run, its output (standard output and error together)
    read as it comes."""

    def __init__(self, program, folder, args, env_more=None, wrapper=()):
        self.proc = start(program, folder, args, env_more=env_more, wrapper=wrapper)
        self.chunks = []
        self.reader = threading.Thread(
            target=lambda: self.chunks.extend(iter(lambda: self.proc.stdout.read1(1 << 16), b"")))
        self.reader.start()

    def text(self):
        return b"".join(self.chunks).decode(errors="replace")

    def wait(self, timeout=300):
        self.proc.wait(timeout=timeout)
        self.reader.join()
        return self.proc.returncode, self.text()


def program_pid_here(program, folder):
    """The id, in this pid space, of the process of bin/<program> that runs
    in the folder (one started in another pid space too)."""
    folder = os.path.realpath(folder)
    for p in pathlib.Path("/proc").iterdir():
        if not p.name.isdigit():
            continue
        try:
            if os.readlink(p / "cwd") == folder and os.readlink(p / "exe").endswith("/" + program):
                return int(p.name)
        except OSError:
            continue
    return 0


def waiting_lines(out):
    """The waiting lines of the output so far, each whole (the last piece
    of a run's output read as it goes may be a line still being written)."""
    return [line for line in out.split("\n")[:-1] if line.startswith(" => Waiting for")]


@pytest.fixture(scope="module")
def tarvo_runs(tmp_path_factory):
    """Tarvo's runs (appending_runs): each adds lines to every appended file."""
    base, once, block = appending_runs(tmp_path_factory, "Tarvo", tarvo_make, ["r"], TARVO_APPENDED)
    assert all(block.values())
    return base, once, block


def ombrix_append(d):
    ombrix_example(d)
    job = d / "example.vtl"
    job.write_text(job.read_text().replace("integrate\n", "integrate\nappend\n", 1))
    return ["example"]


@pytest.fixture(scope="module")
def ombrix_runs(tmp_path_factory):
    """Ombrix's example with append (appending_runs): each adds lines to
    one appended file at least."""
    base, once, block = appending_runs(tmp_path_factory, "Ombrix", ombrix_append, ["example"], OMBRIX_APPENDED)
    assert any(block.values())
    return base, once, block


# ---- Six runs at once beside a lock that cannot be taken ----

def make_link_to_file(lock):
    (lock.parent / "elsewhere").write_text("")
    lock.symlink_to("elsewhere")


def make_file_no_one_may_write(lock):
    lock.write_text("")
    lock.chmod(0o444)


def make_narrow_file_of_this_user(lock):
    # as an older build left it: its run's mask took the others' write
    lock.write_text("")
    lock.chmod(0o644)


# kind -> (what makes it, the words after the lock file's name, whether
# half the runs are another user's)
REMOVE = REMOVE_LOCK
KINDS = {
    "a folder": (lambda lock: lock.mkdir(), "is a folder; " + REMOVE, False),
    "a link to a file": (make_link_to_file, "is a symbolic link; " + REMOVE, False),
    "a link to nothing": (lambda lock: lock.symlink_to("nowhere"), "is a symbolic link; " + REMOVE, False),
    "a pipe": (lambda lock: os.mkfifo(lock), "is a pipe; " + REMOVE, False),
    "a file no one may write": (make_file_no_one_may_write,
                                "cannot be opened for writing (Permission denied); make it writable for every "
                                "user of the folder, or " + REMOVE, False),
    "another user's file of mode 0644": (make_narrow_file_of_this_user,
                                         "cannot be opened for writing (Permission denied); make it writable for "
                                         "every user of the folder, or " + REMOVE, True),
}


@pytest.mark.parametrize("kind", list(KINDS))
def test_six_runs_at_once_beside_a_lock_that_cannot_be_taken(shared, tarvo_runs, kind):
    base, once, block = tarvo_runs
    make, why, two_users = KINDS[kind]
    other = privilege.other_user_command(OTHER_UID) if two_users else ()
    failures = []
    for trial in range(4):
        d = shared / f"t{trial}"
        shutil.copytree(base, d)
        open_to_all(d)
        make(d / LOCK)
        lock_node = os.lstat(d / LOCK)
        folder = os.path.realpath(d)
        line = (f"the lock of the folder {folder} cannot be taken: {folder}/{LOCK} {why}, "
                "then run the job again")
        runs = [Running("Tarvo", d, ["r"], wrapper=other if two_users and k % 2 else ()) for k in range(6)]
        outs = [r.wait() for r in runs]
        where = f"trial {trial}"
        finished = 0
        for k, (rc, out) in enumerate(outs):
            said = [x for x in out.splitlines() if "cannot be taken" in x]
            if rc == 0 and not said:
                finished += 1
            elif rc == 1 and said == [" => Message Error: " + line]:
                pass
            else:
                failures.append(f"{where}, run {k}: exit {rc}: {out[-1500:]}")
        counts = lines_of_runs(d, once, block)
        if counts != runs_lines(finished, block):
            failures.append(f"{where}: {finished} runs exited 0, the appended files hold the lines of {counts}")
        left = [h for h in hidden(d) if h != LOCK]
        if left:
            failures.append(f"{where}: left {left}")
        if finished < 6 and not two_users:
            # every run refused: the lock's name as it was made
            now = os.lstat(d / LOCK)
            if (now.st_ino, now.st_mode) != (lock_node.st_ino, lock_node.st_mode):
                failures.append(f"{where}: the lock's name was changed")
    assert failures == [], "\n".join(failures)
    if kind == "a file no one may write" and os.geteuid() != 0:
        assert finished == 0  # an ordinary user may not open it: every run refused


# ---- A holder stopped, its lock file removed by hand ----

# The first run was continued after 25 s; the second waits as long
# as the first is stopped, so a few seconds show the same.
STOPPED_FOR = 3.0


def assert_both_kept(d, first, ended_first, ended_second, once, block, holder_uid=None):
    """Both runs ended well (exit status, output), the second, which waited
    for the first while it was stopped, having said so once, naming it (a
    run of another user, holder_uid, with its user, and that only that user
    can continue or end it): both runs' lines kept, nothing left."""
    (rc1, out1), (rc2, out2) = ended_first, ended_second
    assert rc1 == 0, out1[-3000:]
    assert rc2 == 0, out2[-3000:]
    pid, folder = first.proc.pid, os.path.realpath(d)
    if holder_uid is None:
        whose, what = "", f"continue it with kill -CONT {pid} or end it"
    else:
        whose = f", a run of the user of uid {holder_uid}"
        what = f"only its user, or the superuser, can continue it (kill -CONT {pid}) or end it"
    assert waiting_lines(out2) == [
        f" => Waiting for process {pid} of host {HOST}{whose}, which puts its results in place in {folder}; it is "
        f"stopped: {what}"]
    assert lines_of_runs(d, once, block) == runs_lines(2, block)
    assert hidden(d) == []


def test_a_lock_file_removed_while_its_holder_is_stopped_keeps_both_runs_lines(tmp_path, tarvo_runs):
    base, once, block = tarvo_runs
    d = tmp_path / "run"
    shutil.copytree(base, d)
    first = Running("Tarvo", d, ["r"], env_more={"VTLO_RESULT_STOP_AT_RENAME": "1"})
    until(lambda: process_state(first.proc.pid) == "T", what="the first run's stop")
    assert [h for h in hidden(d) if RECORD.match(pathlib.Path(h).name)], "no record of the stopped run stands"
    (d / LOCK).unlink()
    second = Running("Tarvo", d, ["r"])
    until(lambda: waiting_lines(second.text()), what="the second run's waiting line")
    time.sleep(STOPPED_FOR)
    assert second.proc.poll() is None, "the second run did not wait: " + second.text()[-2000:]
    assert lines_of_runs(d, once, block) == runs_lines(0, block)
    os.kill(first.proc.pid, signal.SIGCONT)
    (rc1, out1), (rc2, out2) = first.wait(), second.wait()
    assert_both_kept(d, first, (rc1, out1), (rc2, out2), once, block)


# ---- Runs of two users in a folder they share ----

LATER_UID = OTHER_UID + 1  # another user of no name


def test_a_stopped_run_of_another_user_is_waited_for_whatever_became_of_its_lock(shared, tarvo_runs):
    """In a folder every user may write, a run of one user (under the mask
    077) stopped before its first rename, its lock file removed by hand, a
    run of another user started, the first continued some seconds later:
    the record is readable for the folder's users, the second waits, says
    once that the first is stopped, naming it and its user, who alone can
    continue it, and both runs' lines are kept."""
    base, once, block = tarvo_runs
    holder = privilege.other_user_command(OTHER_UID) + ["sh", "-c", 'umask 077; exec "$@"', "sh"]
    later = privilege.other_user_command(LATER_UID)
    d = shared / "run"
    shutil.copytree(base, d)
    open_to_all(d)
    first = Running("Tarvo", d, ["r"], env_more={"VTLO_RESULT_STOP_AT_RENAME": "1"}, wrapper=holder)
    second = None
    try:
        until(lambda: process_state(first.proc.pid) == "T" or first.proc.poll() is not None, what="the first run's stop")
        assert process_state(first.proc.pid) == "T", first.text()[-3000:]
        records = [d / h for h in hidden(d) if RECORD.match(pathlib.Path(h).name)]
        assert records, "no record of the stopped run stands"
        for rec in records:
            st = os.stat(rec)
            assert (st.st_uid, oct(st.st_mode & 0o7777)) == (OTHER_UID, "0o644"), rec
        (d / LOCK).unlink()
        second = Running("Tarvo", d, ["r"], wrapper=later)
        until(lambda: waiting_lines(second.text()) or second.proc.poll() is not None,
              what="the second run's waiting line")
        time.sleep(STOPPED_FOR)
        assert second.proc.poll() is None, "the second run did not wait: " + second.text()[-2000:]
        assert lines_of_runs(d, once, block) == runs_lines(0, block)
        os.kill(first.proc.pid, signal.SIGCONT)
        (rc1, out1), (rc2, out2) = first.wait(), second.wait()
    finally:
        for r in (first, second):
            if r is not None and r.proc.poll() is None:
                r.proc.kill()
                r.wait()
    assert_both_kept(d, first, (rc1, out1), (rc2, out2), once, block, holder_uid=OTHER_UID)


def test_a_waiting_run_that_meets_another_users_set_cut_short_says_so_as_a_block(shared, tarvo_runs):
    """A run of one user stopped at its first rename (its records whole), a
    run of another user started after it, which waits for it at its start,
    naming it and its user and that only that user can continue it; then
    the first killed outright. The waiting run meets that user's set cut
    short: it stops with exit status 1 and the line of the block in its stop
    form, and changes nothing. The owner's next run finishes the set and
    adds its lines, the other's then its own: every run's lines once each."""
    base, once, block = tarvo_runs
    holder, later = privilege.other_user_command(OTHER_UID), privilege.other_user_command(LATER_UID)
    d = shared / "run"
    shutil.copytree(base, d)
    open_to_all(d)
    first = Running("Tarvo", d, ["r"], env_more={"VTLO_RESULT_STOP_AT_RENAME": "1"}, wrapper=holder)
    second = None
    try:
        until(lambda: process_state(first.proc.pid) == "T" or first.proc.poll() is not None, what="the first run's stop")
        assert process_state(first.proc.pid) == "T", first.text()[-3000:]
        record = next(d.glob(".result_set*")).name
        second = Running("Tarvo", d, ["r"], wrapper=later)
        until(lambda: waiting_lines(second.text()) or second.proc.poll() is not None,
              what="the second run's waiting line")
        pid, folder = first.proc.pid, os.path.realpath(d)
        assert waiting_lines(second.text()) == [
            f" => Waiting for process {pid} of host {HOST}, a run of the user of uid {OTHER_UID}, which puts its "
            f"results in place in {folder}; it is stopped: only its user, or the superuser, can continue it (kill "
            f"-CONT {pid}) or end it"], second.text()[-3000:]
        os.kill(pid, signal.SIGKILL)
        first.wait()
        # the lock's bytes name the run that holds it at the look (the
        # waiting one may have taken it already): they are no result
        cut_files = results_but_the_lock(d)
        rc, out = second.wait()
    finally:
        for r in (first, second):
            if r is not None and r.proc.poll() is None:
                r.proc.kill()
                r.wait()
    assert rc == 1, out[-3000:]
    assert [x for x in out.splitlines() if "cannot finish" in x or "Error writing" in x] == [
        f" => Message Error: {folder} holds results of a run cut short that this run cannot finish: it was written "
        f"by process {pid} of host {HOST}, a run of the user of uid {OTHER_UID} that is no more; only that user may "
        "finish it (a run puts in place and removes only files of its own user): have them run the program again in "
        f"the folder, which finishes it, then run the job again (record {record})"], out[-3000:]
    assert results_but_the_lock(d) == cut_files, "the waiting run changed the folder"
    rc, out = run("Tarvo", d, ["r"], wrapper=holder)
    assert rc == 0, out[-3000:]
    rc, out = run("Tarvo", d, ["r"], wrapper=later)
    assert rc == 0, out[-3000:]
    assert lines_of_runs(d, once, block) == runs_lines(3, block)
    assert hidden(d) == []


def results_but_the_lock(d):
    """The files of the folder but the lock."""
    return {f: b for f, b in files_of(d).items() if f != LOCK}


def tarvo_results_of(d):
    """The files of the folder but the lock, the records a Tarvo run writes
    as it goes (of its job r or s) and the temporaries of the job s."""
    return {f: b for f, b in results_but_the_lock(d).items()
            if f not in TARVO_RECORDS and f != "s.ans" and not f.startswith(".s.")}


def test_a_run_waiting_at_its_commit_that_meets_another_users_set_cut_short_says_so_as_a_block(shared, tarvo_runs):
    """A run of one user (a longer job of its own, s) past its start, then
    waiting at its commit for the folder's lock (the test holds it), while
    another user's set cut short comes to lie in the folder (made in a
    folder beside it, its files moved in): once the lock is let go, the run
    meets that set, stops with exit status 1 and the line of the block in
    its stop form, that none of its results was put in place, not a failed
    write, and puts none in place. The owner's next run finishes the set."""
    base, once, block = tarvo_runs
    holder, later = privilege.other_user_command(OTHER_UID), privilege.other_user_command(LATER_UID)
    # the owner's set cut short, in a folder beside
    beside = shared / "beside"
    shutil.copytree(base, beside)
    open_to_all(beside)
    rc, out = run("Tarvo", beside, ["r"], env_more={"VTLO_RESULT_KILL_AT_RENAME": "1"}, wrapper=holder)
    assert rc == -9, out[-3000:]
    d = shared / "run"
    shutil.copytree(base, d)
    usr = (d / "r.usr").read_text()
    tarvo_longer(d, 40, 10)
    (d / "r.usr").rename(d / "s.usr")
    (d / "r.usr").write_text(usr)
    open_to_all(d)
    second = Running("Tarvo", d, ["s"], wrapper=later)
    lock = None
    try:
        # past its start (its listing made), the folder's lock taken from it
        until(lambda: (d / "s.ans").exists() or second.proc.poll() is not None, what="the run's start")
        lock = os.open(d / LOCK, os.O_RDWR | os.O_CREAT, 0o666)
        os.fchmod(lock, 0o666)
        fcntl.lockf(lock, fcntl.LOCK_EX)
        until(lambda: waiting_lines(second.text()) or second.proc.poll() is not None,
              what="the run's wait at its commit")
        assert second.proc.poll() is None, second.text()[-3000:]
        for f in [*beside.glob(".result_*"), *beside.glob(".*.tmp*")]:
            f.rename(d / f.name)
        record = next(d.glob(".result_set*")).name
        pid = int(record[len(".result_set"):].split("_")[0])
        cut_files = tarvo_results_of(d)
        (d / LOCK).unlink()
        os.close(lock)
        lock = None
        rc, out = second.wait()
    finally:
        if lock is not None:
            os.close(lock)
        if second.proc.poll() is None:
            second.proc.kill()
            second.wait()
    folder = os.path.realpath(d)
    assert rc == 1, out[-3000:]
    assert [x for x in out.splitlines() if "cannot finish" in x or "Error writing" in x] == [
        f" => Message Error: {folder} holds results of a run cut short that this run cannot finish: it was written "
        f"by process {pid} of host {HOST}, a run of the user of uid {OTHER_UID} that is no more; only that user may "
        "finish it (a run puts in place and removes only files of its own user): have them run the program again in "
        f"the folder, which finishes it, then run the job again (record {record}); none of the results of this run "
        "was put in place"], out[-3000:]
    assert tarvo_results_of(d) == cut_files, "the run that met the set put a result in place"
    assert not (d / "s.col").exists()
    rc, out = run("Tarvo", d, ["r"], wrapper=holder)
    assert rc == 0, out[-3000:]
    assert " => Put in place the rest of the results of a run cut short" in out, out[-3000:]
    assert lines_of_runs(d, once, block) == runs_lines(2, block)
    assert hidden(d) == []


@pytest.mark.parametrize("at", [1, 2], ids=["killed before its first rename", "killed after r.col's rename"])
def test_a_set_of_another_users_run_cut_short_is_left_to_its_owner(shared, tarvo_runs, at):
    """In a folder every user may write, a run of another user killed at
    its first rename (its set whole in its records, nothing renamed) or at
    its second (r.col renamed, r.qev waiting): a run of this user may not
    finish that set (a rename is only made of a file of the run's own
    user), nor put its own beside it, which that set's finish would roll
    back or write over. It stops with exit status 1 and the line naming the
    owner and the way out, the folder as it was; the owner's run then
    finishes the set and adds its own lines, and this user's run adds its
    own: every run's lines, once each."""
    base, once, block = tarvo_runs
    other = privilege.other_user_command(OTHER_UID)
    d = shared / "run"
    shutil.copytree(base, d)
    open_to_all(d)
    rc, out = run("Tarvo", d, ["r"], env_more={"VTLO_RESULT_KILL_AT_RENAME": str(at)}, wrapper=other)
    assert rc == -9, out[-3000:]
    rec = next(d.glob(".result_set*"))
    assert os.stat(rec).st_uid == OTHER_UID
    pid, folder = int(rec.name[len(".result_set"):].split("_")[0]), os.path.realpath(d)
    before = files_of(d)
    rc, out = run("Tarvo", d, ["r"])
    assert rc == 1, out[-3000:]
    line = (f"{folder} holds results of a run cut short that this run cannot finish: it was written by process "
            f"{pid} of host {HOST}, a run of the user of uid {OTHER_UID} that is no more; only that user may finish "
            "it (a run puts in place and removes only files of its own user): have them run the program again in "
            f"the folder, which finishes it, then run the job again (record {rec.name})")
    assert [x for x in out.splitlines() if "cannot finish" in x] == [" => Message Error: " + line], out[-3000:]
    assert files_of(d) == before, "a blocked folder was changed"
    rc, out = run("Tarvo", d, ["r"], wrapper=other)
    assert rc == 0, out[-3000:]
    assert (f" => Put in place the rest of the results of a run cut short (process {pid} of host {HOST}) in "
            f"{folder}") in out, out[-3000:]
    rc, out = run("Tarvo", d, ["r"])
    assert rc == 0, out[-3000:]
    assert lines_of_runs(d, once, block) == runs_lines(3, block)
    assert hidden(d) == []


# ---- The waiting line across pid spaces ----

@pytest.mark.parametrize("case", ["the holder in a pid space of its own", "the waiting run in a pid space of its own",
                                  "each in a pid space of its own, the lock file none of ours"])
def test_the_waiting_line_is_said_once_across_pid_spaces(tmp_path, tarvo_runs, case):
    base, once, block = tarvo_runs
    d = tmp_path / "run"
    shutil.copytree(base, d)
    folder = os.path.realpath(d)
    space = in_pid_space()
    holder_space = space if case != "the waiting run in a pid space of its own" else ()
    waiter_space = space if case != "the holder in a pid space of its own" else ()
    foreign = "x" * 5000
    if "none of ours" in case:
        (d / LOCK).write_text(foreign)
    first = Running("Tarvo", d, ["r"], env_more={"VTLO_RESULT_STOP_AT_RENAME": "1"}, wrapper=holder_space)
    until(lambda: program_pid_here("Tarvo", d) and process_state(program_pid_here("Tarvo", d)) == "T",
          what="the first run's stop")
    here = program_pid_here("Tarvo", d)
    text = (d / LOCK).read_text()
    second = Running("Tarvo", d, ["r"], wrapper=waiter_space)
    until(lambda: waiting_lines(second.text()), what="the second run's waiting line")
    os.kill(here, signal.SIGCONT)
    (rc1, out1), (rc2, out2) = first.wait(), second.wait()
    assert rc1 == 0, out1[-3000:]
    assert rc2 == 0, out2[-3000:]
    place = f", which puts its results in place in {folder}"
    if case == "the holder in a pid space of its own":
        own = text.split()[0]
        assert own != str(here), text
        expected = (f" => Waiting for process {own} of host {HOST} (process {here} here){place}; it is stopped: "
                    f"continue it with kill -CONT {here} or end it")
    elif case == "the waiting run in a pid space of its own":
        assert text == f"{here} {HOST}\n"
        expected = f" => Waiting for process {here} of host {HOST}, of another pid space{place}"
    else:
        assert text == foreign
        expected = f" => Waiting for a run of another host or pid space{place}"
    assert waiting_lines(out2) == [expected]
    assert lines_of_runs(d, once, block) == runs_lines(2, block)
    assert hidden(d) == ([LOCK] if "none of ours" in case else [])
    if "none of ours" in case:
        assert (d / LOCK).read_text() == foreign


# ---- A set cut short and touched, in a copy and in place ----

def fields(rec):
    return rec.read_bytes().split(b"\0")[:-1]


def edit_records(d, edit):
    for rec in d.rglob(".result_set*"):
        f = fields(rec)
        edit(f)
        rec.write_bytes(reseal(b"".join(x + b"\0" for x in f)))


def rename_of(f, target):
    """The index of the first field of the rename of `target` in a record of
    the sixth form (seven fields a rename, after seven of its head)."""
    n = int(f[6])
    return next(7 + 7 * k for k in range(n) if f[7 + 7 * k + 1] == target.encode())


def append_by_hand(d, target):
    with open(d / target, "ab") as out:
        out.write(b"   1   2   3 by hand\n")


def change_size(d, target):
    def edit(f):
        at = rename_of(f, target) + 4
        size, check = f[at].split(b":")
        f[at] = b"%d:%s" % (int(size) + 1, check)
    edit_records(d, edit)


def change_hash(d, target):
    def edit(f):
        at = rename_of(f, target) + 4
        f[at] = f[at][:-1] + (b"0" if f[at][-1:] != b"0" else b"1")
    edit_records(d, edit)


def fourth_form(d, target):
    def edit(f):
        n = int(f[6])
        f[0] = b"vantelo result set 4"
        for k in reversed(range(n)):
            del f[7 + 7 * k + 4:7 + 7 * k + 7]
    edit_records(d, edit)
    remove_temporaries(d)


CHANGES = {"a line appended by hand to the renamed r.col": append_by_hand,
           "the records' size of r.col's new bytes changed": change_size,
           "the records' hash of r.col's new bytes changed": change_hash,
           "records of the fourth form, every temporary removed": fourth_form}


def cut_at(program, base, d, args, at):
    shutil.copytree(base, d, symlinks=True)
    rc, out = run(program, d, args, env_more={"VTLO_RESULT_KILL_AT_RENAME": str(at)})
    assert rc == -9, out[-3000:]


@pytest.mark.parametrize("where", ["cp -a copy", "in place"])
@pytest.mark.parametrize("change", list(CHANGES))
def test_a_set_cut_short_and_touched_is_blocked_in_a_copy(tmp_path, tarvo_runs, change, where):
    base, once, block = tarvo_runs
    cut = tmp_path / "cut"
    cut_at("Tarvo", base, cut, ["r"], 2)
    assert not list(cut.glob(".r.col.tmp*")) and list(cut.glob(".r.qev.tmp*")), "r.col is not the renamed one"
    d = cut
    if where == "cp -a copy":
        d = tmp_path / "copy"
        subprocess.run(["cp", "-a", str(cut), str(d)], check=True)
    cut_files = files_of(cut)
    CHANGES[change](d, "r.col")
    before = files_of(d)
    rc, out = run("Tarvo", d, ["no_such_job"])
    assert rc == 1, out[-3000:]
    blocked = "holds results of a run cut short that this run cannot finish" in out
    if where == "cp -a copy":
        assert blocked, out[-3000:]
        if change == "records of the fourth form, every temporary removed":
            assert "a record of this earlier form does not tell which of its results were put in place" in out
        else:
            assert "changed since: r.col holds neither the results of the run cut short nor those before it" in out
            assert f"; cut r.col back to its first {len(once['r.col'])} bytes (truncate -s {len(once['r.col'])} " \
                   "r.col)" in out, out[-3000:]
        assert files_of(d) == before, "a blocked copy was changed"
        assert files_of(cut) == cut_files, "a run in a copy changed the folder copied"
    elif change == "records of the fourth form, every temporary removed":
        # in place the identities tell a rename made beside temporaries gone
        assert blocked and "cannot finish: missing: " in out, out[-3000:]
        assert files_of(d) == before
    else:
        # in place the identities tell r.col renamed: the set is finished
        assert not blocked and " => Put in place the rest of the results of a run cut short" in out, out[-3000:]
        counts = lines_of_runs(d, once, block)
        if change == "a line appended by hand to the renamed r.col":
            assert (d / "r.col").read_bytes() == once["r.col"] + block["r.col"] + b"   1   2   3 by hand\n"
            counts.pop("r.col")
        assert all(n == 1 for n in counts.values()), counts
        assert hidden(d) == []


# ---- The way out of a blocked folder, taken ----

def remove_temporaries(d):
    for t in d.rglob(".*.tmp*"):
        t.unlink()


def damage_a_record(d):
    rec = next(d.glob(".result_set*"))
    text = bytearray(rec.read_bytes())
    text[text.index(b"\0") + 1] ^= 1
    rec.write_bytes(bytes(text))


def other_host(d):
    def edit(f):
        f[1] = b"gone-node"
    edit_records(d, edit)


def copied(touch):
    def in_copy(d):
        copy = d.parent / (d.name + "_copy")
        subprocess.run(["cp", "-a", str(d), str(copy)], check=True)
        touch(copy)
        return copy
    return in_copy


def in_place(touch):
    def here(d):
        touch(d)
        return d
    return here


def first_appended(d, appended):
    return next(f for f in appended if not list(d.glob(f".{f}.tmp*")))


# cause -> (what leaves the folder blocked: it returns the folder of the
# next run, whether the run cut short counts as finished once the way out
# is taken)
CAUSES = {
    "temporaries removed by hand": (in_place(remove_temporaries), False),
    "temporaries removed by hand in a cp -a copy": (copied(remove_temporaries), False),
    "a line appended by hand to a renamed appended file, in a cp -a copy": (None, False),
    "a record damaged": (in_place(damage_a_record), False),
    "a set of another host": (in_place(other_host), True),
}

PROGRAMS = {"Tarvo": ("tarvo_runs", ["r"], TARVO_APPENDED), "Ombrix": ("ombrix_runs", ["example"], OMBRIX_APPENDED)}


def cut_point(program, base, tmp, args, appended):
    """The rename to cut the program's set at: the one after the first
    appended file's, so that it is renamed and the next one waits."""
    probe = tmp / "probe"
    cut_at(program, base, probe, args, 1)
    rec = next(probe.glob(".result_set*"))
    f = fields(rec)
    order = [f[7 + 7 * k + 1].decode() for k in range(int(f[6]))]
    shutil.rmtree(probe)
    first = min(order.index(a) for a in appended if a in order)
    assert first + 2 <= len(order)
    return first + 2


@pytest.mark.parametrize("cause", [*CAUSES, "the lock a folder"])
@pytest.mark.parametrize("program", list(PROGRAMS))
def test_the_way_out_of_a_blocked_folder_leaves_the_finished_runs_lines(tmp_path, request, program, cause):
    fixture, args, appended = PROGRAMS[program]
    base, once, block = request.getfixturevalue(fixture)
    d = tmp_path / "run"
    finished = 0
    if cause == "the lock a folder":
        shutil.copytree(base, d, symlinks=True)
        (d / LOCK).mkdir()
    else:
        cut_at(program, base, d, args, cut_point(program, base, tmp_path, args, appended))
        renamed = first_appended(d, appended)
        touch, counts = CAUSES[cause]
        if touch is None:
            touch = copied(lambda c: append_by_hand(c, renamed))
        d = touch(d)
        finished = 1 if counts else 0
    before = files_of(d)
    rc, out = run(program, d, args)
    if rc == 0 and cause == "temporaries removed by hand in a cp -a copy":
        # in a copy, a result whose new file is byte for byte its old one
        # reads as renamed: where only such temporaries went (every result
        # of Ombrix's job but its lines is the same from run to run), the
        # set is whole, and the run cut short counts as finished
        assert lines_of_runs(d, once, block) == runs_lines(2, block), out[-2000:]
        assert hidden(d) == []
        return
    assert rc == 1, out[-3000:]
    assert files_of(d) == before, "a blocked folder was changed"
    env = {}
    way_out(d, out, env, cut={f: (once[f], block[f]) for f in appended})
    rc, out = run(program, d, args, env_more=env)
    assert rc == 0, out[-3000:]
    assert lines_of_runs(d, once, block) == runs_lines(finished + 1, block), out[-2000:]
    assert hidden(d) == []


# ---- Every kind of damaged record, and its way out ----

def changed_field(k):
    """The k-th field changed as the record fuzz changes it: a byte added,
    its first one another."""
    def edit(f, target):
        at = k(f, target) if callable(k) else k
        f[at] = (b"2" if f[at][:1] == b"1" else b"1") + f[at][1:] + b"1"
    return edit


def cut_to(n):
    return lambda text: text[:n(text)] if callable(n) else text[:n]


# damage -> what it does to the text of the record of the folder (a
# function of its text), or to its fields (of its fields and the appended
# file's name, no check made anew): a sample of the fuzz of every kind
RECORD_DAMAGES = {
    "random bytes of its length": lambda text: random.Random(1).randbytes(len(text)),
    "a hundred random bytes": lambda text: random.Random(2).randbytes(100),
    "cut in its form's name": cut_to(5),
    "cut before its renames": cut_to(40),
    "cut at byte 196": cut_to(196),
    "cut in half": cut_to(lambda t: len(t) // 2),
    "cut three bytes from its end": cut_to(lambda t: len(t) - 3),
    "its form's name changed": changed_field(0),
    "its host changed": changed_field(1),
    "its process id changed": changed_field(3),
    "its count of renames changed": changed_field(6),
    "the appended file's name changed": changed_field(lambda f, t: rename_of(f, t) + 1),
    "the appended file's identity before the set changed": changed_field(lambda f, t: rename_of(f, t) + 2),
    "the appended file's check before the set changed": changed_field(lambda f, t: rename_of(f, t) + 5),
    "how the appended file was made changed": changed_field(lambda f, t: rename_of(f, t) + 6),
    "its count of records changed": changed_field(lambda f, t: 7 + 7 * int(f[6])),
    "its check changed": changed_field(lambda f, t: len(f) - 2),
}
# every damage with the record's copy kept, and some with it removed too
DAMAGE_CASES = [(damage, "its copy kept") for damage in RECORD_DAMAGES] + [
    (damage, "its copy removed")
    for damage in ["random bytes of its length", "cut before its renames", "how the appended file was made changed"]]


@pytest.mark.parametrize("damage,copy", DAMAGE_CASES)
@pytest.mark.parametrize("program", list(PROGRAMS))
def test_a_damaged_record_blocks_and_its_way_out_keeps_the_finished_runs_lines(tmp_path, request, program, damage,
                                                                              copy):
    """A set cut after its first appended file's rename (that file holds the
    run cut short's lines, the next one waits), then the record of its
    folder damaged: the next run is blocked and changes nothing; the way out
    its line names, followed as written (where it says it cannot tell, the
    user who knows the run cut short's lines cuts them away), then the job
    run again: every appended file holds the finished runs' lines once each."""
    fixture, args, appended = PROGRAMS[program]
    base, once, block = request.getfixturevalue(fixture)
    d = tmp_path / "run"
    cut_at(program, base, d, args, cut_point(program, base, tmp_path, args, appended))
    renamed = first_appended(d, appended)
    rec = next(d.glob(".result_set*"))
    edit = RECORD_DAMAGES[damage]
    if edit.__code__.co_argcount == 2:
        f = fields(rec)
        edit(f, renamed)
        rec.write_bytes(b"".join(x + b"\0" for x in f))
    else:
        rec.write_bytes(edit(rec.read_bytes()))
    if copy == "its copy removed":
        (d / (".result_was" + rec.name[len(".result_set"):])).unlink()
    before = files_of(d)
    rc, out = run(program, d, args)
    assert rc == 1, out[-3000:]
    assert "holds results of a run cut short that this run cannot finish" in out, out[-3000:]
    assert files_of(d) == before, "a blocked folder was changed"
    way_out(d, out, {}, cut={f: (once[f], block[f]) for f in appended})
    rc, out = run(program, d, args)
    assert rc == 0, out[-3000:]
    assert lines_of_runs(d, once, block) == runs_lines(1, block), out[-2000:]
    assert hidden(d) == []
