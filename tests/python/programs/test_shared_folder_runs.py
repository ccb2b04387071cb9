"""Two users of one group in the group's folder (setgid, mode 2775), the
first under the mask 022 (Debian's default, which takes the group's write
away) and the second under 002, and the reverse, in every program that
writes in the folder (each program's small job of test_outputs_full_disk.py;
Ombrix's and Soltren's with `append`, so that their lines are followed
beside Tarvo's and TarvoLegacy's):

- alone: the first user's run, the second's, the first's, the second's,
  each after the other: every run exits 0, never refused by what the other
  made, and the appended files hold every run's lines once;
- at once: 20 trials of a run of each user started together (in a folder of
  the inputs alone, the first runs of an experiment, or after a run of the
  first user), one of the two killed (SIGKILL) at a random moment of its
  first part (never once its commit record stands), then a run of each user
  again: every run exits 0 but the killed one, the appended files hold the
  lines of the runs that finished once each (the killed run's once or not
  at all), and nothing is left hidden;
- a file or folder the first user made otherwise (by hand, or an older
  build, under the mask 022: Tarvo's listing and ellipse folder,
  TarvoLegacy's debug listing, Ombrix's log and marker folder, Ortel's
  scratch file, Tunor's log): the second user's run stops with the one line
  that names it, its owner and the way out, and once the owner has taken it
  (made it group-writable, or removed it) the run goes on.

Real users need root: an ordinary user's run skips these (the rule itself
is held for every user by test_shared_folder_modes.py)."""
import dataclasses
import os
import pathlib
import random
import shutil
import signal
import subprocess
import tempfile
import threading
import time

import pytest

import privilege
import small_jobs
from program_runs import hidden, run, start, trials
from results_in_place import RECORD
from test_outputs_full_disk import CASES

FIRST_UID, SECOND_UID, GROUP = 4242, 4243, 4300
NL = b"\n"
BLOCKED = "run cut short"
TRIALS = 20
MASKS = {"022 then 002": (0o022, 0o002), "002 then 022": (0o002, 0o022)}


def with_append(job, name):
    """The job of `job`, its job file `name` given the keyword append."""
    def made(d):
        args = job(d)
        f = d / name
        f.write_text(f.read_text() + "append\n")
        return args
    return made


@dataclasses.dataclass
class Program:
    program: str
    job: object  # job(folder): the inputs made there; the command-line arguments
    appended: list  # the files each run appends its lines to


def program_of(name):
    c = CASES[name]
    return Program(c["program"], c["job"], [])


PROGRAMS = {
    **{n: program_of(n) for n in ["Brethil", "Corvane", "Lumeth", "Ortel", "Polvex", "Tessaly", "Tunor"]},
    "Tarvo": Program("Tarvo", CASES["Tarvo"]["job"], ["r.col", "r.qev"]),
    "TarvoLegacy": Program("TarvoLegacy", CASES["TarvoLegacy"]["job"], ["r.col", "r.qev"]),
    "Ombrix": Program("Ombrix", with_append(small_jobs.ombrix, "synth.vtl"), ["synth.hkl"]),
    "Soltren": Program("Soltren", with_append(small_jobs.soltren, "run1.vtl"), ["run1.xyz"]),
}


@pytest.fixture
def group_folder():
    """A folder of the temporary folder that the two users may reach, in
    which each trial's folder is the group's."""
    d = pathlib.Path(tempfile.mkdtemp(prefix="vtlo_group_"))
    d.chmod(0o755)
    yield d
    shutil.rmtree(d, ignore_errors=True)


def for_the_group(d):
    """The folder the group's (setgid, 2775); its inputs readable by all."""
    os.chown(d, 0, GROUP)
    d.chmod(0o2775)


class Users:
    """The two users' command prefixes, the first's mask and the second's."""

    def __init__(self, masks):
        self.wrappers = [privilege.group_member_command(uid, GROUP, m)
                         for uid, m in zip((FIRST_UID, SECOND_UID), masks)]

    def run(self, p, d, args, k):
        return run(p.program, d, args, wrapper=self.wrappers[k])


def lines_once(p, d, block, runs):
    """"" when every appended file holds `runs` runs' lines, each run's once
    and whole; else what it holds."""
    for f in p.appended:
        now = (d / f).read_bytes() if (d / f).exists() else b""
        if now != block[f] * runs:
            return f"{f} holds {now.count(NL)} lines, not {runs} runs' {block[f].count(NL)} each"
    return ""


def one_runs_lines(p, inputs, args):
    """The lines a run of the job appends to each file (a run of the test's
    user in a folder of its own)."""
    d = inputs.parent / "one"
    shutil.copytree(inputs, d)
    rc, out = run(p.program, d, args)
    assert rc == 0, out[-3000:]
    block = {f: (d / f).read_bytes() for f in p.appended}
    assert all(block.values()), f"{p.program}'s job appends nothing"
    return block


def records_of(d, pid):
    """The commit records a run of this process id left under d (looked at
    while runs go on: a folder a run is making under a hidden name, renamed
    meanwhile, is passed over)."""
    return [pathlib.Path(top) / n for top, _, names in os.walk(d) for n in names
            if RECORD.match(n) and n.startswith(f".result_set{pid}_")]


@pytest.mark.parametrize("masks", list(MASKS))
@pytest.mark.parametrize("name", sorted(PROGRAMS))
def test_each_user_of_a_group_goes_on_after_the_other(group_folder, name, masks):
    p = PROGRAMS[name]
    users = Users(MASKS[masks])
    # the inputs where the users may read them (a job may name its data by
    # their absolute path)
    inputs = group_folder / "inputs"
    inputs.mkdir()
    args = p.job(inputs)
    block = one_runs_lines(p, inputs, args)

    # alone, each after the other
    d = group_folder / "alone"
    shutil.copytree(inputs, d)
    for_the_group(d)
    for turn, k in enumerate((0, 1, 0, 1)):
        rc, out = users.run(p, d, args, k)
        assert rc == 0, f"run {turn + 1}, user {k + 1}: {out[-3000:]}"
        assert lines_once(p, d, block, turn + 1) == "", f"after run {turn + 1}"
    assert hidden(d) == []
    made = [f for f in d.rglob("*") if not (inputs / f.relative_to(d)).exists()]
    assert made and [f"{f.relative_to(d)} {oct(f.stat().st_mode)}" for f in made if not f.stat().st_mode & 0o020] == []

    # at once, one of them killed
    rng = random.Random(f"{name} {masks}")
    started = time.monotonic()
    rc, out = users.run(p, d, args, 0)
    assert rc == 0, out[-3000:]
    run_time = time.monotonic() - started
    cases = [(rng.randrange(2), rng.uniform(0, 0.6 * run_time)) for _ in range(TRIALS)]

    def trial(t):
        killed, at = cases[t]
        where = f"trial {t}: user {killed + 1}'s run killed after {at * 1000:.0f} ms"
        d = group_folder / f"t{t}"
        shutil.copytree(inputs, d)
        for_the_group(d)
        finished = 0
        if t % 2:  # after a run of the first user
            rc, out = users.run(p, d, args, 0)
            if rc != 0:
                return f"{where}: the first user's run before ended {rc}: {out[-1500:]}"
            finished += 1
        procs = [start(p.program, d, args, wrapper=users.wrappers[k]) for k in range(2)]
        outs = [None, None]

        def read(k):
            outs[k] = procs[k].communicate(timeout=300)[0].decode(errors="replace")
        readers = [threading.Thread(target=read, args=(k,)) for k in range(2)]
        for r in readers:
            r.start()
        time.sleep(at)
        victim = procs[killed]
        # never in its commit: a run of another user may not finish that
        # user's set, which blocks the folder (the lock's tests hold that)
        if victim.poll() is None and not records_of(d, victim.pid):
            victim.send_signal(signal.SIGKILL)
        for r in readers:
            r.join()
        # killed in its commit all the same (its record made just after the
        # look): its set is its user's to finish, and the other's run that
        # met it meanwhile is blocked, saying so
        cut = victim.returncode == -signal.SIGKILL and bool(records_of(d, victim.pid))
        for k, q in enumerate(procs):
            if q.returncode == 0:
                finished += 1
            elif k == killed and q.returncode == -signal.SIGKILL:
                pass
            elif not (cut and q.returncode == 1 and BLOCKED in outs[k]):
                return f"{where}: user {k + 1}'s run ended {q.returncode}: {outs[k][-1500:]}"
        for k in (killed, 1 - killed):  # each user goes on, the killed one's first
            rc, out = users.run(p, d, args, k)
            if rc != 0:
                return f"{where}: user {k + 1}'s next run ended {rc}: {out[-1500:]}"
            finished += 1
        # the killed run's lines are there once or not at all: killed before
        # its commit, or after it (its set in place), or in it (its set then
        # finished or dropped whole by its user's next run)
        gone = victim.returncode == -signal.SIGKILL
        wrong = [lines_once(p, d, block, n) for n in sorted({finished, finished + gone})]
        if all(wrong):
            return f"{where}: {wrong[0]}"
        if hidden(d):
            return f"{where}: left {hidden(d)}"
        shutil.rmtree(d)
        return ""
    failures = trials(TRIALS, trial)
    assert failures == [], "\n".join(failures)


# ---- A file or folder made otherwise ----

def owners_way(name, kind, bits="w", removable=True):
    return (f"{name} is a {kind} of the user of uid {FIRST_UID} that the folder's group may not write: its owner may "
            f"make it group-writable (chmod g+{bits} {name})" + (", or remove it" if removable else ""))


NOT_PUT = "; none of the results of this run was put in place"
TOUCH, MKDIR = ["touch"], ["mkdir"]
UNDER_077 = ["sh", "-c", 'umask 077; touch "$1"', "sh"]
BOTH_WAYS, CHMOD_ONLY = ["made group-writable", "removed"], ["made group-writable"]
# what the first user left in the group's folder (by hand, or an older build
# under the mask 022, or 077) -> (the program, the name, how it was made,
# the line of the second user's run, the ways out the line gives)
MADE_OTHERWISE = {
    "Tarvo's listing": ("Tarvo", "r.ans", TOUCH, "  -> Cannot Open r.ans as Mode: Unknown: Permission denied; "
                        + owners_way("r.ans", "file") + NOT_PUT, BOTH_WAYS),
    "Tarvo's ellipse folder": ("Tarvo", "Ellipsoids", MKDIR, " => Error writing Ellipsoids/001002_2d.elp: "
                               "Permission denied; " + owners_way("Ellipsoids", "folder") + NOT_PUT, BOTH_WAYS),
    # the lines it holds are not to be lost: made group-writable only
    "Tarvo's appended file under 077": ("Tarvo", "r.col", UNDER_077, "  -> Cannot Open r.col as Mode: Append: "
                                        "Permission denied; " + owners_way("r.col", "file", "rw", False) + NOT_PUT,
                                        CHMOD_ONLY),
    "TarvoLegacy's debug listing": ("TarvoLegacy", "debug.inf", TOUCH, "  -> Cannot Open debug.inf as Mode: Unknown: "
                                    "Permission denied; " + owners_way("debug.inf", "file") + NOT_PUT, BOTH_WAYS),
    "Ombrix's log": ("Ombrix", "synth.log", TOUCH, " => Ombrix stopped!: open_files: cannot open the file synth.log: "
                     "Permission denied; " + owners_way("synth.log", "file") + NOT_PUT, BOTH_WAYS),
    "Ombrix's marker folder": ("Ombrix", "Markers", MKDIR, " => Ombrix stopped!: write_markers: cannot write the "
                               "file Markers/scan_01.mrk: Permission denied; " + owners_way("Markers", "folder")
                               + NOT_PUT, BOTH_WAYS),
    "Ortel's scratch file": ("Ortel", "PROGRAM_QEV_UB.tmp", TOUCH, " !!! Error writing PROGRAM_QEV_UB.tmp: "
                             "Permission denied; " + owners_way("PROGRAM_QEV_UB.tmp", "file") + NOT_PUT + " !!!",
                             BOTH_WAYS),
    "Tunor's log": ("Tunor", "job.log", TOUCH, " => Tunor stopped!: Error! The log file job.log cannot be created: "
                    "Permission denied; " + owners_way("job.log", "file"), BOTH_WAYS),
}
WAYS_OUT = [(case, way) for case, row in MADE_OTHERWISE.items() for way in row[4]]


@pytest.mark.parametrize("case,way", WAYS_OUT, ids=[f"{c}: {w}" for c, w in WAYS_OUT])
def test_a_file_or_folder_made_otherwise_is_named_with_its_owner_and_the_way_out(group_folder, case, way):
    """The second user's run stops with the one line that names it, its
    owner and the way out; its owner takes the way out, and the run goes on."""
    program, name, make, line, _ = MADE_OTHERWISE[case]
    first = privilege.group_member_command(FIRST_UID, GROUP, 0o022)
    users = Users(MASKS["022 then 002"])
    d = group_folder / "run"
    d.mkdir()
    args = CASES[program]["job"](d)
    for_the_group(d)
    made = subprocess.run([*first, *make, name], cwd=d, capture_output=True, text=True)
    assert made.returncode == 0, made.stderr
    assert not os.stat(d / name).st_mode & 0o020
    p = program_of(program)
    rc, out = users.run(p, d, args, 1)
    assert rc == 1, out[-3000:]
    assert [x for x in out.splitlines() if "its owner may" in x] == [line], out[-3000:]
    mended = subprocess.run([*first, *(["chmod", "g+rw"] if way == "made group-writable" else ["rm", "-r"]), name],
                            cwd=d, capture_output=True, text=True)
    assert mended.returncode == 0, mended.stderr
    rc, out = users.run(p, d, args, 1)
    assert rc == 0, out[-3000:]
