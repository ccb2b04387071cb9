"""Every program of bin/ on its shipped example's inputs (made as
tools/example.sh makes them) with what it reads spoilt: a run given scans,
numors or reflections of which none could be read ends with its stop
message and exit status 1; one junk scan among good ones is reported and
the run gives the outputs of the good scans alone, with status 0; a job
file that is missing, a folder or random bytes, and a folder in place of a
file the job names, end the run with status 1 and one message line that
names the file (trimmed) and says what is wrong with it."""
import dataclasses
import os
import shutil
import subprocess
import sys
from typing import Callable

import numpy as np
import pytest

from conftest import SOURCE_DIR, build_dir, tool_env
from nexus_files import same_file
from program_runs import ombrix_example

sys.path.insert(0, str(SOURCE_DIR / "tools"))
from example_kit import brethil, corvane, lumeth, ortel, ostrel, polvex, soltren, tarvo  # noqa: E402
from example_kit import tarvo_legacy, tessaly, tunor  # noqa: E402


@dataclasses.dataclass
class Program:
    name: str
    make: Callable  # makes the example's inputs in a folder
    args: list  # the command line of the example
    job: str  # the job file
    scans: list  # what the run reads as its scans (numors, reflection files)
    all_junk: str  # the stop line of a run whose every scan is junk
    named: str  # a file the job names, other than the scans
    named_folder: str  # the line that says it is a folder
    missing: str  # the line for a missing job file ("{folder}": the working folder)
    folder: str  # ... for a folder in its place
    junk: str  # ... for random bytes in its place


PROGRAMS = [
    Program("Ombrix", ombrix_example, ["example"], "example.vtl", ["example_01.nxs", "example_02.nxs", "example_03.nxs"],
            " => Ombrix stopped!: no scan could be read",
            "example.cry", " => Ombrix stopped!: get_phase: Crystal file example.cry is a folder",
            " => Ombrix stopped!: read_vtl: VTL file example.vtl not found",
            " => Ombrix stopped!: read_vtl: VTL file example.vtl is a folder",
            " => Ombrix stopped!: get_instrument: No instrument file specified in the VTL file example.vtl"),
    Program("Polvex", polvex.make, [], "polvex.vtl", ["000101.nxs", "000102.nxs"],
            " => Polvex stopped!: no scan could be read",
            "k3e.instr", " => Polvex stopped!: read_vtl: instrument file k3e.instr is a folder",
            " => Polvex stopped!: polvex.vtl not found in {folder}",
            " => Polvex stopped!: polvex.vtl is a folder",
            " => Polvex stopped!: No scans were given in polvex.vtl"),
    Program("Ostrel", ostrel.make, [], "ostrel.inp", ["scan.nxs"],
            "      read_nexus: error opening nexus file: scan.nxs: it is no HDF5 file",
            "scan.nxs", "      read_nexus: file scan.nxs is a folder",
            " => Ostrel: File ostrel.inp not found in {folder}",
            " => Ostrel: File ostrel.inp is a folder",
            " => Ostrel: Error reading ostrel.inp, line 2"),
    Program("Brethil", brethil.make, ["brethil.vtl"], "brethil.vtl", ["vana.nxs"],
            "      read_nexus: error opening nexus file: vana.nxs: it is no HDF5 file",
            "vana.nxs", " => Read_VTL: File vana.nxs is a folder.",
            " => Brethil: VTL file brethil.vtl not found.",
            " => Brethil: VTL file brethil.vtl is a folder.",
            " => Brethil: Vanadium file not given in brethil.vtl."),
    Program("Lumeth", lumeth.make, ["lumeth.vtl"], "lumeth.vtl", ["scan_a.nxs", "scan_b.nxs"],
            " => Error! No scan could be read",
            "fit.dat", " => Error! File fit.dat is a folder",
            " => Error! VTL file lumeth.vtl not found",
            " => Error! VTL file lumeth.vtl is a folder",
            " => Error! Fit file not given in lumeth.vtl"),
    Program("Corvane", corvane.make, ["corvane.vtl"], "corvane.vtl", ["scan_a.nxs", "scan_b.nxs"],
            " => Error! No scan could be read",
            "mask.dat", " => Error! File mask.dat is a folder",
            " => Error! VTL file corvane.vtl not found",
            " => Error! VTL file corvane.vtl is a folder",
            " => Error! Mask file not given in corvane.vtl"),
    Program("Soltren", soltren.make, ["soltren.vtl"], "soltren.vtl", ["scan_a.nxs", "scan_b.nxs"],
            " => Fatal error: no scan could be read",
            "flat.instr", " => Fatal error: Instrument file flat.instr is a folder",
            " => Fatal error: VTL file soltren.vtl not found",
            " => Fatal error: VTL file soltren.vtl is a folder",
            " => Fatal error: Instrument file not found in vtl file soltren.vtl"),
    Program("Tessaly", tessaly.make, [], "tessaly.vtl", ["scan_a.nxs", "scan_b.nxs"],
            "     => Tessaly stopped!: combine: no scan of the list could be read",
            "cyl.instr", "     => Tessaly stopped!: read_vtl: instrument file cyl.instr is a folder",
            "     => Tessaly stopped!: tessaly.vtl not found in {folder}",
            "     => Tessaly stopped!: tessaly.vtl is a folder",
            "     => Tessaly stopped!: read_vtl: no keyword found in tessaly.vtl"),
    Program("Tunor", tunor.make, ["job.vtl"], "job.vtl", ["refl.txt"],
            " => Tunor stopped!: Error while reading reflection file refl.txt at line    1",
            "inst.txt", " => Tunor stopped!: Instrument file inst.txt is a folder",
            " => Tunor stopped!: The file: job.vtl does not exist",
            " => Tunor stopped!: The file: job.vtl is a folder",
            " => Tunor stopped!: Error! Instrument was not given in job.vtl"),
    Program("Ortel", ortel.make, ["example.dat"], "example.dat", ["example.hkl"],
            " STOP : @@@ FATAL ERROR IN DATA @@@  !!",
            "example.hkl", " ### ERROR ### : data file example.hkl is a folder",
            " !!! Error opening input file: example.dat not found !!!",
            " !!! Error opening input file: example.dat is a folder !!!",
            " STOP : No geometry has been provided in example.dat @@@  !!"),
    # The numors of both builds of Tarvo: their job files only.
    Program("Tarvo", tarvo.make, ["r"], "r.usr", [], "", "", "",
            " => Message Error: The file: r.usr does not exist",
            " => Message Error: The file: r.usr is a folder",
            " => Message Error: No numors intervals given in r.usr. No numors to process."),
    Program("TarvoLegacy", tarvo_legacy.make, ["r"], "r.usr", [], "", "", "",
            " => Message Error: The file: r.usr does not exist",
            " => Message Error: The file: r.usr is a folder",
            " => Message Error: No numors intervals given in r.usr. No numors to process."),
]
BY_NAME = {p.name: p for p in PROGRAMS}
WITH_SCANS = [p.name for p in PROGRAMS if p.scans]
SEVERAL_SCANS = [p.name for p in PROGRAMS if len(p.scans) > 1]


def junk(seed):
    """Random bytes, the same in every run."""
    return np.random.default_rng(seed).bytes(5000)


def run(program, folder, args):
    exe = build_dir() / "bin" / program
    if not exe.exists():
        pytest.fail(f"{exe} was not built")
    env = tool_env()
    env["OMP_NUM_THREADS"] = "1"
    res = subprocess.run([str(exe), *args], cwd=folder, capture_output=True, text=True, errors="replace",
                         stdin=subprocess.DEVNULL, timeout=300, env=env)
    return res.returncode, res.stdout + res.stderr


@pytest.fixture(scope="module")
def example(tmp_path_factory):
    """The example inputs of a program, made once; each test copies them."""
    made = {}

    def copy(name, to):
        if name not in made:
            made[name] = tmp_path_factory.mktemp(name)
            BY_NAME[name].make(made[name])
        shutil.copytree(made[name], to, dirs_exist_ok=True)
        return to
    return copy


def test_every_program_has_a_row():
    """The table holds every program the build makes but Vorlin, which reads
    nothing."""
    built = {p.name for p in (build_dir() / "bin").iterdir() if p.is_file() and os.access(p, os.X_OK)}
    assert built - {"Vorlin"} == set(BY_NAME)


@pytest.mark.parametrize("name", WITH_SCANS)
def test_every_scan_junk(tmp_path, example, name):
    p = BY_NAME[name]
    d = example(name, tmp_path / "run")
    for k, scan in enumerate(p.scans):
        (d / scan).write_bytes(junk(k))
    rc, out = run(name, d, p.args)
    assert rc == 1, out[-3000:]
    assert p.all_junk in out.splitlines(), out[-3000:]


# The two builds of Tarvo read the numors of their intervals from data/.
TARVOS = ["Tarvo", "TarvoLegacy"]
NO_NUMOR_READ = " => Message Error: No numor of the intervals could be read"


@pytest.mark.parametrize("name", TARVOS)
def test_every_numor_junk(tmp_path, example, name):
    p = BY_NAME[name]
    d = example(name, tmp_path / "run")
    numors = sorted((d / "data").iterdir())
    assert numors
    for k, f in enumerate(numors):
        f.write_bytes(junk(k))
    rc, out = run(name, d, p.args)
    assert rc == 1, out[-3000:]
    lines = out.splitlines()
    assert NO_NUMOR_READ in lines, out[-3000:]
    # said after the numors' own lines
    assert max(i for i, l in enumerate(lines) if numors[-1].stem in l) < lines.index(NO_NUMOR_READ), out[-3000:]


@pytest.mark.parametrize("name", TARVOS)
def test_one_junk_numor_among_good_ones(tmp_path, example, name):
    """One numor junk: the run goes on, reports it, and its integrated
    reflections are those of the run without that numor's file."""
    p = BY_NAME[name]
    spoilt = example(name, tmp_path / "spoilt")
    first = sorted((spoilt / "data").iterdir())[0]
    first.write_bytes(junk(0))
    without = example(name, tmp_path / "without")
    (without / "data" / first.name).unlink()
    rc, out = run(name, spoilt, p.args)
    assert rc == 0, out[-3000:]
    assert NO_NUMOR_READ not in out.splitlines()
    assert any(first.stem in line and "Skipped" in line for line in out.splitlines()), out[-3000:]
    rc_without, out_without = run(name, without, p.args)
    assert rc_without == 0, out_without[-3000:]
    for ext in (".col", ".qev", ".lib", ".ubm"):
        assert same_file(spoilt / ("r" + ext), without / ("r" + ext)), ext


def drop_scan(job, scan):
    """The job file without one of the lines of its scans list."""
    lines = job.read_text().splitlines()
    k = [i for i, l in enumerate(lines) if l.strip() == scan][0]
    head = max(i for i in range(k) if lines[i].split()[:1] == ["scans"])
    lines[head] = f"scans {int(lines[head].split()[1]) - 1}"
    del lines[k]
    job.write_text("\n".join(lines) + "\n")


def outputs(folder, inputs):
    return {str(f.relative_to(folder)) for f in folder.rglob("*") if f.is_file()} - inputs - {"stdout"}


@pytest.mark.parametrize("name", SEVERAL_SCANS)
def test_one_junk_scan_among_good_ones(tmp_path, example, name):
    p = BY_NAME[name]
    spoilt = example(name, tmp_path / "spoilt")
    (spoilt / p.scans[0]).write_bytes(junk(0))
    good = example(name, tmp_path / "good")
    drop_scan(good / p.job, p.scans[0])
    inputs = {str(f.relative_to(good)) for f in good.rglob("*") if f.is_file()}
    rc, out = run(name, spoilt, p.args)
    assert rc == 0, out[-3000:]
    assert any(p.scans[0] in line and "rror" in line for line in out.splitlines()), out
    rc_good, out_good = run(name, good, p.args)
    assert rc_good == 0, out_good[-3000:]
    made = outputs(good, inputs | {p.job})
    assert made and outputs(spoilt, inputs | {p.job}) == made
    assert [f for f in sorted(made) if not same_file(spoilt / f, good / f)] == []


CASES = ["missing", "folder", "junk"]


@pytest.mark.parametrize("case", CASES)
@pytest.mark.parametrize("name", list(BY_NAME))
def test_job_file(tmp_path, example, name, case):
    p = BY_NAME[name]
    d = example(name, tmp_path / "run")
    job = d / p.job
    job.unlink()
    if case == "folder":
        job.mkdir()
    elif case == "junk":
        job.write_bytes(junk(7))
    rc, out = run(name, d, p.args)
    want = getattr(p, case).format(folder=d)
    assert rc == 1, out[-3000:]
    assert want in out.splitlines(), out[-3000:]


@pytest.mark.parametrize("name", [p.name for p in PROGRAMS if p.named])
def test_named_file_is_a_folder(tmp_path, example, name):
    p = BY_NAME[name]
    d = example(name, tmp_path / "run")
    (d / p.named).unlink()
    (d / p.named).mkdir()
    rc, out = run(name, d, p.args)
    assert rc == 1, out[-3000:]
    assert p.named_folder in out.splitlines(), out[-3000:]
