"""A folder that holds a set of results the next run cannot finish is not
written: every program that puts a set of results in place stops at its
start with its stop line and the set's problem, exit status 1, and leaves
the folder byte for byte as it was. The set is the program's own shipped
example cut at its first rename (the seam VTLO_RESULT_KILL_AT_RENAME: the
run kills itself there) on another host (a UTS namespace of its own, named
"elsewhere"): a run on this host cannot tell whether that run is gone."""
import dataclasses
import sys
from typing import Callable

import pytest

import privilege
from conftest import SOURCE_DIR
from program_runs import files_of, ombrix_make, polvex_make, run, tarvo_make, with_args

sys.path.insert(0, str(SOURCE_DIR / "tools"))
from example_kit import corvane, lumeth, soltren, tarvo_legacy  # noqa: E402


def elsewhere():
    """The wrapper that runs a command line on the host "elsewhere"."""
    return privilege.namespace_command("uts") + ["sh", "-c", 'hostname elsewhere && exec "$@"', "sh"]


@dataclasses.dataclass
class Program:
    name: str
    make: Callable  # the example's inputs; returns the command-line arguments
    stop: str  # what the program's stop line starts with


PROGRAMS = {p.name: p for p in [
    Program("Lumeth", with_args(lumeth.make, ["lumeth.vtl"]), " => Error! "),
    Program("Corvane", with_args(corvane.make, ["corvane.vtl"]), " => Error! "),
    Program("Soltren", with_args(soltren.make, ["soltren.vtl"]), " => Fatal error: "),
    Program("Polvex", polvex_make, " => Polvex stopped!: "),
    Program("Ombrix", ombrix_make, " => Ombrix stopped!: "),
    Program("Tarvo", tarvo_make, " => Message Error: "),
    Program("TarvoLegacy", with_args(tarvo_legacy.make, ["r"]), " => Message Error: "),
]}


@pytest.mark.parametrize("name", list(PROGRAMS))
def test_a_folder_blocked_by_a_set_of_another_host_is_refused(tmp_path, name):
    p = PROGRAMS[name]
    args = p.make(tmp_path)
    rc, out = run(name, tmp_path, args, env_more={"VTLO_RESULT_KILL_AT_RENAME": "1"}, wrapper=elsewhere())
    assert rc == -9, out[-3000:]
    before = files_of(tmp_path)
    assert [f for f in before if f.startswith(".result_set")], "the cut run left no commit record"
    rc, out = run(name, tmp_path, args)
    assert rc == 1, out[-3000:]
    blocked = [line for line in out.splitlines() if line.startswith(p.stop) and str(tmp_path) in line]
    assert len(blocked) == 1 and "elsewhere" in blocked[0] and ".result_set" in blocked[0], out[-3000:]
    assert files_of(tmp_path) == before, "a blocked folder was changed"
