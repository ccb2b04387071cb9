"""A program of bin/ run in a folder of its inputs, and what the run leaves
there: the helpers of the tests that run every program at once. Each name
has one meaning; the index:

- start(program, folder, args, ...) the run started (a Popen, its output
  piped), run(...) its (exit status, output) once ended, run_ok(...) the
  output of one that must end with status 0: at one OpenMP thread and a
  fixed Ombrix clock; env_more sets variables (the seams of the result
  sets: VTLO_RESULT_KILL_AT_RENAME, VTLO_RESULT_STOP_AT_RENAME,
  VTLO_RESULT_REFUSE_RENAME), wrapper a command before it (another user's,
  privilege.other_user_command; a namespace, privilege.namespace_command);
- until(done, timeout, what) waits, polling, for a moment;
  process_state(pid) is a process's state letter ("T": stopped);
- files_of(folder) every file's bytes under a folder; temps_in(folder) the
  temporaries of results left there; hidden(folder) the temporaries, commit
  records, their copies and lock files; LOCK the lock file's name;
- Records, TARVO_RECORDS: the files a run writes as it goes (no results);
- the shipped examples' makers (ombrix_make, polvex_make, tarvo_make,
  tarvo_legacy_example, ombrix_example, with_args) and good_runs, each
  program's good run made once per test module;
- trials(count, body) the trials of runs at once, a few at a time;
- appending_runs(...) the last good run of an appending job and the bytes
  each run of it appends, lines_of_runs(folder, once, block) how many runs'
  lines each appended file holds, runs_lines(n, block) that for n runs;
- way_out(folder, output, env, cut) does what a block line says to do, as
  a user would; REMOVE_LOCK the words of a lock's way out.

The moment a result is put in place, the states of a folder's results
(old, new, a mix) and the longer jobs are results_in_place.py and
longer_jobs.py."""
import concurrent.futures
import os
import pathlib
import re
import shutil
import subprocess
import sys
import time

import pytest

from conftest import SOURCE_DIR, build_dir, tool_env
from ombrix_files import make_example
from results_in_place import RECORD, RECORD_COPY, TEMP

sys.path.insert(0, str(SOURCE_DIR / "tools"))
from example_kit import polvex, tarvo, tarvo_legacy  # noqa: E402
sys.path.insert(0, str(SOURCE_DIR / "tests" / "tarvo" / "synth"))
import legacy_numors  # noqa: E402

CLOCK = "2026 12 28 10 00 00 000"


def start(program, folder, args, preexec_fn=None, env_more=None, wrapper=()):
    """The run of bin/<program> with args in folder, its output piped; with
    env_more, these variables set too; with wrapper, its command line
    started by the wrapper's (a command and its arguments)."""
    exe = build_dir() / "bin" / program
    if not exe.exists():
        pytest.fail(f"{exe} was not built")
    env = tool_env()
    env.update(OMP_NUM_THREADS="1", OMBRIX_CLOCK=CLOCK, **(env_more or {}))
    return subprocess.Popen([*wrapper, str(exe), *args], cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            stdin=subprocess.DEVNULL, env=env, preexec_fn=preexec_fn)


def until(done, timeout=60, what="the moment"):
    """Waits, polling, until done() holds; fails after timeout seconds."""
    end = time.monotonic() + timeout
    while not done():
        assert time.monotonic() < end, f"{what} did not come in {timeout} s"
        time.sleep(0.02)


def process_state(pid):
    """The state letter of a process of this pid space ("" when gone)."""
    try:
        stat = pathlib.Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return ""
    return stat[stat.rindex(")") + 2]


def run(program, folder, args, preexec_fn=None, env_more=None, wrapper=()):
    """(exit status, output) of the run of bin/<program> with args in folder
    (env_more and wrapper as for start)."""
    p = start(program, folder, args, preexec_fn, env_more, wrapper)
    try:
        out, _ = p.communicate(timeout=300)
    except subprocess.TimeoutExpired:
        p.kill()
        p.communicate()
        raise
    return p.returncode, out.decode(errors="replace")


def run_ok(program, folder, args):
    """The output of the run of bin/<program> with args in folder, which must
    end with exit status 0."""
    rc, out = run(program, folder, args)
    assert rc == 0, out[-3000:]
    return out


def files_of(folder):
    """The bytes of every file under folder, by its name relative to it."""
    return {str(f.relative_to(folder)): f.read_bytes() for f in folder.rglob("*") if f.is_file()}


def temps_in(folder):
    """The temporaries of results anywhere under folder."""
    return sorted(str(f.relative_to(folder)) for f in folder.rglob("*") if TEMP.match(f.name))


# The lock file of a result folder.
LOCK = ".result_lock"


def hidden(d):
    """The temporaries, commit records (and their copies) and lock files
    anywhere under d."""
    return sorted(str(f.relative_to(d)) for f in d.rglob("*")
                  if TEMP.match(f.name) or RECORD.match(f.name) or RECORD_COPY.match(f.name) or f.name == LOCK)


def trials(count, body):
    """Runs body(k) for k in range(count), a few at once; the failures."""
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        return [f for f in pool.map(body, range(count)) if f]


class Records(set):
    """Records named by their files, or by a folder ("Ellipsoids/") for
    every file under it."""
    def __contains__(self, f):
        return set.__contains__(self, f) or any(r.endswith("/") and f.startswith(r) for r in self)


# Tarvo's and TarvoLegacy's: the answers, the debug listing, the ellipsoids.
TARVO_RECORDS = Records({"r.ans", "debug.inf", "Ellipsoids/"})


def tarvo_legacy_example(d):
    """The TarvoLegacy example's numors, its configuration in keyword mode."""
    numors = tarvo_legacy.make(d)["truth"]["numors"]
    (d / "r.usr").write_text(legacy_numors.keyword_config("data", numors[0]["numor"], numors[-1]["numor"]))


def ombrix_example(d):
    """Ombrix's main example, without the generator's truth."""
    make_example(d, keep_truth=False)


# The shipped examples of the programs whose result sets the tests cut:
# each makes the inputs in a folder and returns the command-line arguments.
def ombrix_make(d):
    ombrix_example(d)
    return ["example"]


def polvex_make(d):
    polvex.make(d)
    return []


def tarvo_make(d):
    tarvo.make(d)
    return ["r"]


def with_args(make, args):
    """A maker of a program's inputs (make(d), as the example kit's) that
    returns the command-line arguments `args`."""
    def made(d):
        make(d)
        return args
    return made


def good_runs(tmp_path_factory, programs):
    """made(name, to=None, key=(), edit=None) -> (folder, results, inputs):
    the good run of programs[name] (a record with make, a function that
    makes its inputs in a folder; args, its command line; records, the files
    it writes as it goes, which are no results), its inputs edited by
    edit(folder) first when given, made once per name and key. results
    holds the bytes of every file the run added but its records, inputs the
    names of the files before it. With to, the folder is copied there."""
    made = {}

    def made_once(name, to=None, key=(), edit=None):
        if (name, *key) not in made:
            p = programs[name]
            d = tmp_path_factory.mktemp(name)
            p.make(d)
            if edit is not None:
                edit(d)
            inputs = set(files_of(d))
            run_ok(p.name, d, p.args)
            results = {f: b for f, b in files_of(d).items() if f not in inputs and f not in p.records}
            made[(name, *key)] = (d, results, inputs)
        d, results, inputs = made[(name, *key)]
        if to is not None:
            shutil.copytree(d, to, symlinks=True)
        return d, results, inputs
    return made_once


# ---- Runs of an appending job, one after the other ----

def appending_runs(tmp_path_factory, program, make, args, appended):
    """The program's last good run of the job `make` makes (a folder to
    copy), the appended files as it left them, and the bytes each run of
    the job adds to each (each run appends the same, after what was there)."""
    base = tmp_path_factory.mktemp(program.lower())
    make(base)
    rc, out = run(program, base, args)
    assert rc == 0, out[-3000:]
    once = {f: (base / f).read_bytes() for f in appended}
    probe = tmp_path_factory.mktemp(program.lower() + "_probe")
    shutil.copytree(base, probe, dirs_exist_ok=True)
    rc, out = run(program, probe, args)
    assert rc == 0, out[-3000:]
    block = {f: (probe / f).read_bytes()[len(once[f]):] for f in appended}
    assert all((probe / f).read_bytes() == once[f] + block[f] for f in appended)
    return base, once, block


def lines_of_runs(d, once, block):
    """How many runs' lines each appended file holds after those of the last
    good run, each run's once and whole; None where it holds something else.
    A file the job adds nothing to must hold what it held: "as it was"."""
    counts = {}
    for f, first in once.items():
        now = (d / f).read_bytes()
        rest = now[len(first):] if now.startswith(first) else None
        if rest is None:
            counts[f] = None
        elif not block[f]:
            counts[f] = "as it was" if rest == b"" else None
        else:
            n = len(rest) // len(block[f])
            counts[f] = n if rest == block[f] * n else None
    return counts


def runs_lines(n, block):
    """What lines_of_runs gives for n runs' lines in every appended file."""
    return {f: n if b else "as it was" for f, b in block.items()}


# ---- The way out of a blocked folder, taken ----

# What the line of a lock that cannot be taken says to do with it.
REMOVE_LOCK = "remove it once no run works in the folder"


def way_out(d, out, env, cut=None):
    """Does in the folder d what the block line in the output `out` says to
    do, as a user would; the variables it says to set go into env. Where the
    line says it cannot tell whether a file holds the lines of the run cut
    short, the user who knows them cuts them away: cut maps such a file to
    (what it held before that run, the bytes that run appended), and a file
    that holds the two is cut back to the first."""
    line = next(x for x in out.splitlines() if "cannot be taken" in x or "cannot finish" in x)
    if "cannot be taken" in line:
        lock = d / LOCK
        assert REMOVE_LOCK in line or "see that nothing but the runs removes it" in line, line
        if lock.is_dir() and not lock.is_symlink():
            lock.rmdir()
        elif lock.exists() or lock.is_symlink():
            lock.unlink()
        return
    said_dead = re.search(r"run it here with VTLO_RESULT_DEAD_HOST=(\S+), which finishes it here", line)
    if said_dead:
        env["VTLO_RESULT_DEAD_HOST"] = said_dead.group(1)
        return
    m = re.search(r"; to go on, remove (.*?)(?: and every other (\.result_set\d+_)\* of its folders)?"
                  r"(?: and its results not in place \(the files \.\*\.tmp(\d+)_\* of its folders\))?"
                  r"((?:; (?:cut|remove|this run cannot tell) .*?)?), then run the job again, which writes", line)
    assert m, line
    for name in m.group(1).split(", "):
        (d / name).unlink()
    if m.group(2):
        for rec in d.rglob(m.group(2) + "*"):
            rec.unlink()
    if m.group(3):
        for temp in d.rglob(f".*.tmp{m.group(3)}_*"):
            temp.unlink()
    rest = m.group(4)
    for target, size in re.findall(r"(\S+) back to its first (\d+) bytes \(truncate -s \d+ \S+\)", rest):
        os.truncate(d / target, int(size))
    made = re.search(r"; remove (.*?) \(there was none before the set", rest)
    if made:
        for name in made.group(1).split(", "):
            (d / name).unlink()
    if "; this run cannot tell" in rest:
        for name, (before, appended) in (cut or {}).items():
            if (d / name).read_bytes() == before + appended:
                (d / name).write_bytes(before)
