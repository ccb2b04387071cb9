"""No result holds a value that is not a finite number: a table of every
result writer of the programs that read scans, each given, on its program's
shipped example, what would have it write one (a job's monitor of 3e38 that
normalises the counts beyond a 4-byte real, a temperature that is no number
written as read, counts normalised beyond what a count holds).

Each program first runs its example; then, in a copy of that folder, every
scan (or the job) is spoilt so, and the run again: every scan is refused
with its line, naming the scan and what led there, the run ends with exit
status 1 (it used none of its scans), and every result of the good run is
kept byte for byte, no file added and no temporary left.

To add a writer: a row of WRITERS (the program, what it writes, how the
example is spoilt, the line said of its first scan)."""
import dataclasses
import pathlib
from typing import Callable

import h5py
import numpy as np
import pytest

from program_runs import TEMP, files_of, run
from test_job_values import PROGRAMS, example, with_line  # noqa: F401 (the fixture)


def scans(d, inputs):
    """The scans among an example's inputs, in name order."""
    return sorted(pathlib.Path(d) / f for f in inputs if f.endswith(".nxs"))


def job_line(keyword, line):
    """The example's job with keyword's line set to line."""
    def edit(name, d, inputs):
        job = d / PROGRAMS[name].job
        job.write_text(with_line(job.read_text(), keyword, line, PROGRAMS[name].head))
    return edit


def every_scan(change):
    """Every scan of the example changed by change(h5py file)."""
    def edit(name, d, inputs):
        for s in scans(d, inputs):
            with h5py.File(s, "r+") as f:
                change(f)
    return edit


def temperature(value):
    def change(f):
        if "entry0/sample/temperature" in f:
            del f["entry0/sample/temperature"]
        f["entry0/sample/temperature"] = np.float32(value)
    return change


def table_row(name, values):
    """The row of the table of scanned variables named name set to
    values(frames)."""
    def change(f):
        sv = f["entry0/data_scan/scanned_variables"]
        names = [n.decode().lower() if isinstance(n, bytes) else n.lower() for n in sv["variables_names/name"][()]]
        data = sv["data"][()]
        data[names.index(name)] = values(data.shape[1])
        del sv["data"]
        sv["data"] = data
    return change


def both(*edits):
    def edit(name, d, inputs):
        for e in edits:
            e(name, d, inputs)
    return edit


@dataclasses.dataclass
class Writer:
    program: str
    writes: str  # what the writer writes
    edit: Callable  # (program, folder, its inputs' names): spoils the example
    line: str  # the line of the first scan's refusal, as the run says it


# Ombrix: reflections normalised by the counting time (a monitor of 0.5, at
# or below 1) of 1e-5 s, to a job's monitor of 3e38
OMBRIX_BY_TIME = both(job_line("monitor", "monitor 3e38"),
                      every_scan(table_row("monitor1", lambda n: np.full(n, 0.5))),
                      every_scan(table_row("acquisitionspy", lambda n: np.full(n, 1e-5))))

WRITERS = [
    Writer("Ombrix", ".hkl and .qev", OMBRIX_BY_TIME,
           "    Scan example_01.nxs: the intensity 375 and sigma 261.894 of reflection (4 -1 2) normalised by the "
           "factor inf (the Lorentz factor 0.621364, the job's monitor 3e+38 over the mean counting time 1e-05 of its "
           "frames) give inf and inf: skipped"),
    Writer("Polvex", "its patterns", job_line("monitor", "monitor 3e38"),
           "    Scan 000101.nxs: its pattern would hold the standard deviation inf at point 1 (-5.765) (its counts "
           "normalised to the monitor 3e+38 by the monitor 1000 of frame 1), which is not a finite number: scan "
           "skipped"),
    Writer("Polvex", "its patterns' headers", every_scan(temperature(np.nan)),
           "    Scan 000101.nxs: entry0/sample/temperature gives the temperature nan, not a finite number to write as "
           "read: scan skipped"),
    Writer("Tessaly", "its merged scan", every_scan(temperature(np.inf)),
           "        Scan scan_a.nxs: entry0/sample/temperature gives the temperature inf, not a finite number to write "
           "as read: skipped"),
    Writer("Lumeth", "the scans it writes", every_scan(table_row("monitor1", lambda n: np.full(n, np.nan))),
           " => Error! Scan scan_a.nxs: entry0/data_scan/scanned_variables/data gives monitor1 (variable 5) nan in "
           "frame 1, not a finite number to write as read, not written"),
    Writer("Corvane", "the scans it writes", every_scan(temperature(np.nan)),
           " => Error! Scan scan_a.nxs: entry0/sample/temperature gives the temperature nan, not a finite number to "
           "write as read, not written"),
]


@pytest.mark.parametrize("w", WRITERS, ids=[f"{w.program}-{w.writes}" for w in WRITERS])
def test_a_value_that_is_no_number_refuses_its_scan(example, tmp_path, w):
    p = PROGRAMS[w.program]
    d, before, inputs = example(w.program, tmp_path / "run")
    w.edit(w.program, d, inputs)
    rc, out = run(p.name, d, p.args)
    lines = out.splitlines()
    assert rc == 1 and w.line in lines, (w.line, out[-3000:])
    after = {f: b for f, b in files_of(d).items() if f in before}
    assert after == before, out[-3000:]
    assert not [f for f in files_of(d) if TEMP.match(pathlib.Path(f).name)], out[-3000:]
