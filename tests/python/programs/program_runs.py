"""A program of bin/ run in a folder of its inputs, and what the run leaves
there: the helpers of the tests that run every program at once.

start, run and run_ok (of a run that must succeed) give a program's output
(standard output and error in one) at one OpenMP thread and a fixed Ombrix
clock; files_of holds a folder's files byte for byte and temps_in names the
temporaries of results left in it; Records names the files a run writes as
it goes, which are no results; good_runs makes each program's good run once
per test module, the folder the later runs of a test copy and compare with;
hidden names what runs leave hidden in a folder, and trials runs the trials
of runs at once a few at a time."""
import concurrent.futures
import pathlib
import shutil
import subprocess
import sys
import time

import pytest

from conftest import SOURCE_DIR, build_dir, tool_env
from ombrix_files import make_example
from results_in_place import RECORD, TEMP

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


def state_of(pid):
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
    """The temporaries, commit records and lock files anywhere under d."""
    return sorted(str(f.relative_to(d)) for f in d.rglob("*")
                  if TEMP.match(f.name) or RECORD.match(f.name) or f.name == LOCK)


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
