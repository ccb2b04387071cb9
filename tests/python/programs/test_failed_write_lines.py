"""A write that fails is said once, in one line, with the system's reason
and, as the run stops there, that none of its results was put in place
(of a program that has results), in the program's stop form. Each case runs a program's shipped example in
a folder where one of its writes fails: the folder read-only (bound so in
a mount namespace of the run's own, which stops root as well), a file-size
limit (RLIMIT_FSIZE: the files may not grow beyond it), or an old result
the run appends to that is already at the limit. The run ends with status
1, prints the line exactly once, and no other line of its output says
that a file could not be written."""
import dataclasses
import re
import resource
import sys
from typing import Callable, Optional

import pytest

import privilege
from conftest import SOURCE_DIR
from program_runs import ombrix_make, run, tarvo_make, with_args

sys.path.insert(0, str(SOURCE_DIR / "tools"))
from example_kit import corvane, lumeth, ortel, soltren, tunor  # noqa: E402

NONE = "; none of the results of this run was put in place"


def read_only():
    """The wrapper that starts the run's command line in its folder bound
    read-only onto itself."""
    return privilege.namespace_command("mount") + [
        "sh", "-c", 'mount --bind . . && mount -o remount,bind,ro . && cd "$PWD" && exec "$@"', "sh"]


OMBRIX_LIMIT = 1 << 21  # above every file of its example
TARVO_LIMIT = 8000  # above the banner of its listing


def size_limit(n):
    def limit():
        resource.setrlimit(resource.RLIMIT_FSIZE, (n, n))
    return limit


def ombrix_appending(d):
    """Ombrix's example appending to an old .hkl just below the file-size
    limit of its case: the run's lines take it beyond."""
    args = ombrix_make(d)
    job = d / "example.vtl"
    job.write_text(job.read_text().replace("integrate\n", "integrate\nappend\n", 1))
    line = "   1   0   0   100.0   10.0\n"
    (d / "example.hkl").write_text(line * ((OMBRIX_LIMIT - 10) // len(line)))
    return args


def tarvo_appending(d):
    """Tarvo's example appending to an old .col beyond the file-size limit of
    its case: the copy of its old lines fails."""
    args = tarvo_make(d)
    (d / "r.col").write_text(("x" * 99 + "\n") * (TARVO_LIMIT // 100 + 1))
    return args


@dataclasses.dataclass
class Case:
    program: str
    make: Callable  # the inputs; returns the command line
    wrapper: Optional[Callable]  # makes the command line's wrapper
    preexec: Optional[Callable]  # run in the child before the program
    line: str  # the one line that says the failure


CASES = {
    "Ombrix read-only": Case("Ombrix", ombrix_make, read_only, None,
                             " => Ombrix stopped!: open_files: cannot open the file example.log: Read-only file system"
                             + NONE),
    "Ombrix appending at the limit": Case("Ombrix", ombrix_appending, None, size_limit(OMBRIX_LIMIT),
                                          " => Ombrix stopped!: write_hkl: cannot write the file example.hkl: "
                                          "File too large"
                                          + NONE),
    "Tarvo read-only": Case("Tarvo", tarvo_make, read_only, None,
                            "  -> Cannot Open r.ans as Mode: Unknown: Read-only file system" + NONE),
    "Tarvo appending beyond the limit": Case("Tarvo", tarvo_appending, None, size_limit(TARVO_LIMIT),
                                             "  -> Cannot Open r.col as Mode: Append: File too large" + NONE),
    "Ortel read-only": Case("Ortel", with_args(ortel.make, ["example.dat"]), read_only, None,
                            " !!! Error writing PROGRAM_QEV_UB.tmp: Read-only file system" + NONE + " !!!"),
    "Ortel at a limit of one byte": Case("Ortel", with_args(ortel.make, ["example.dat"]), None, size_limit(1),
                                         " !!! Error writing PROGRAM_QEV_UB.tmp: File too large" + NONE + " !!!"),
    "Soltren read-only": Case("Soltren", with_args(soltren.make, ["soltren.vtl"]), read_only, None,
                              " => Fatal error: Cannot open the peak list soltren.xyz: Read-only file system" + NONE),
    # Tunor writes a log only: it has no result to put in place
    "Tunor read-only": Case("Tunor", with_args(tunor.make, ["job.vtl"]), read_only, None,
                            " => Tunor stopped!: Error! The log file job.log cannot be created: Read-only file system"),
    "Lumeth read-only": Case("Lumeth", with_args(lumeth.make, ["lumeth.vtl"]), read_only, None,
                             " => Error! scan_a_align.nxs not written: Read-only file system" + NONE),
    "Lumeth at a limit of one byte": Case("Lumeth", with_args(lumeth.make, ["lumeth.vtl"]), None, size_limit(1),
                                          " => Error! scan_a_align.nxs not written: File too large" + NONE),
    "Corvane read-only": Case("Corvane", with_args(corvane.make, ["corvane.vtl"]), read_only, None,
                              " => Error! scan_a_zcorr.nxs not written: Read-only file system" + NONE),
    "Corvane at a limit of one byte": Case("Corvane", with_args(corvane.make, ["corvane.vtl"]), None, size_limit(1),
                                           " => Error! scan_a_zcorr.nxs not written: File too large" + NONE),
}

# Words by which a line says that a file could not be written.
FAILED = ("rror writing", "annot ", "not written", "could not be written")


@pytest.mark.parametrize("name", list(CASES))
def test_a_failed_write_is_said_once_with_its_reason(tmp_path, name):
    c = CASES[name]
    args = c.make(tmp_path)
    rc, out = run(c.program, tmp_path, args, preexec_fn=c.preexec, wrapper=c.wrapper() if c.wrapper else ())
    assert rc == 1, out[-3000:]
    said = [line for line in out.splitlines() if any(w in line for w in FAILED)]
    # the first mode Tarvo tries for a file fails where the file is new (it
    # appends to it, or reads it first), and is said as always
    said = [line for line in said if not re.fullmatch(r"  -> Cannot Open \S+ as Mode: \w+", line)]
    assert said == [c.line], out[-3000:]
