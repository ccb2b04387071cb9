"""The numbers of the instrument file and of the crystal data, at NaN,
infinity, 0, -1 and 1e300 (a number no 4-byte real holds), in every
program that reads them: Ombrix, Tunor, Polvex, Soltren and Tessaly (the
instrument file), Ombrix (its crystal file) and Tunor (the cell and UB of
its phase block; Ostrel's UB and wavelength are in
tests/python/tools/test_frame_tools.py).

Each program first runs a small good job; then the same job runs again in a
copy of that folder with one number changed. A number no run can use is
refused: exit status 1, one line naming the file, the keyword and the
value, and every result of the good run kept byte for byte (no temporary
left). A number that is odd but usable (an offset of -1, a detector centre
of 0, which takes each scan's, a k-vector of 0) is taken: the run ends well;
a WAVE below 0.01 other than 0 takes each scan's own wavelength, as WAVE 0
does, and says so. Never a result from a value without its line."""
import dataclasses
import pathlib
from typing import Callable

import pytest

import small_jobs
from program_runs import TEMP, files_of, good_runs, run

VALUES = ["nan", "inf", "0", "-1", "1e300"]
BEYOND = " is beyond the largest real, 3.4E+38"


@dataclasses.dataclass
class Program:
    name: str
    make: Callable  # makes the job's inputs in a folder
    args: list  # its command line
    instrument: str  # the instrument file the job names
    records: set = dataclasses.field(default_factory=set)  # written as the run goes, not results


PROGRAMS = {p.name: p for p in [
    Program("Ombrix", small_jobs.ombrix, ["synth"], "synth.instr", {"synth.log"}),
    Program("Tunor", small_jobs.tunor, ["job.vtl"], "inst.txt", {"job.log"}),
    Program("Polvex", small_jobs.polvex, [], "k3e.instr"),
    Program("Soltren", small_jobs.soltren, ["run1.vtl"], "i.instr"),
    Program("Tessaly", small_jobs.tessaly, [], "i.instr"),
]}


@pytest.fixture(scope="module")
def good_run(tmp_path_factory):
    """A copy of the folder of a program's good run, and the results it
    wrote; the run is made once per program."""
    made = good_runs(tmp_path_factory, PROGRAMS)
    return lambda name, to: made(name, to)[1]


def assert_refused(program, d, results, said):
    """Exit 1 with the line said, and the good run's results as they were."""
    rc, out = run(program.name, d, program.args)
    assert rc == 1, out[-3000:]
    assert said in out, out[-3000:]
    now = files_of(d)
    assert [f for f in results if now.get(f) != results[f]] == []
    assert sorted(f for f in now if TEMP.match(pathlib.Path(f).name)) == []
    return out


# ------------------------------------------------- the instrument file

def instrument_with(text, key, value):
    """The instrument text with one number of key set to value: the first
    value of its line, the omega motor's offset (ANG_LIMITS), the first row
    of a UB matrix of 0.2 (UBMAT), the gamma of a fixed detector centre
    (GN_CENTRE)."""
    lines = text.splitlines()
    if key == "UBMAT":
        lines += ["UBMAT", f"{value} {value} {value}", "0 0.2 0", "0 0 0.2"]
    elif key == "GN_CENTRE":
        lines.append(f"GN_CENTRE {value} 0")
    else:
        first = "omega" if key == "ANG_LIMITS" else key
        k = next(i for i, line in enumerate(lines) if line.split()[:1] == [first])
        fields = lines[k].split()
        fields[3 if key == "ANG_LIMITS" else 1] = value
        lines[k] = " ".join(fields)
    return "\n".join(lines) + "\n"


def instrument_outcome(program, key, value):
    """(refused, the line): what program does with value in key's line."""
    nonfinite = {
        "WAVE": "a wavelength that is not a finite number (WAVE {v})",
        "DIST_DET": "a detector distance that is not a finite number (DIST_DET {v})",
        "GAPS_CA_AN": "pixel sizes that are not finite numbers (GAPS_CA_AN {v} ",
        "DET_OFF": "detector offsets that are not finite numbers (DET_OFF {v} ",
        "GN_CENTRE": "detector centre angles that are not finite numbers (GN_CENTRE {v} 0)",
        "ANG_LIMITS": "a motor offset that is not a finite number (ANG_LIMITS omega ",
        "UBMAT": "a UB matrix that is not finite numbers (UBMAT {v} {v} {v})",
    }
    head = f"Instrument file {program.instrument} gives "
    if value == "1e300":
        # a number no 4-byte real holds: the line that cannot be read names it
        reading = {
            "WAVE": "the wavelength (WAVE 1e300" + BEYOND + ")",
            "DIST_DET": "the distance sample-detector (DIST_DET 1e300" + BEYOND + ")",
            "GAPS_CA_AN": "the gaps between anodes and between cathodes (GAPS_CA_AN 1e300 ",
            "DET_OFF": "the detector offsets (DET_OFF 1e300 ",
            "GN_CENTRE": "gamm and Nu of detector centre (GN_CENTRE 1e300 0 holds 1e300, which" + BEYOND + ")",
            "ANG_LIMITS": "the angular names, limits, offsets and velocities (ANG_LIMITS omega ",
            "UBMAT": "the UB-matrix (UBMAT 1e300 1e300 1e300 holds 1e300, which" + BEYOND + ")",
        }
        return True, f"Error in file: {program.instrument}, reading " + reading[key]
    if value in ("nan", "inf"):
        return True, head + nonfinite[key].format(v=value)
    if key == "DIST_DET":
        return True, head + f"no positive detector distance (DIST_DET {value})"
    if key == "GAPS_CA_AN" and program.name != "Tunor":  # Tunor places spots in mm
        return True, head + f"no positive pixel sizes (GAPS_CA_AN {value} "
    if key == "UBMAT" and value == "0":
        return True, head + "a singular UB matrix (UBMAT 0 0 0, 0 0.2 0, 0 0 0.2)"
    if key == "WAVE" and program.name == "Tunor":  # the start of the refined wavelength
        return True, f"The wavelength of the instrument file inst.txt, WAVE {value}, must be above 0"
    if key == "WAVE" and value == "-1":
        return False, head + "WAVE -1, below 0.01: each scan's own wavelength is taken, as for WAVE 0"
    return False, None


INSTRUMENT_CASES = [(p, k, v) for p in PROGRAMS
                    for k in ("WAVE", "DIST_DET", "GAPS_CA_AN", "DET_OFF", "GN_CENTRE", "ANG_LIMITS", "UBMAT")
                    for v in VALUES]


@pytest.mark.parametrize("name,key,value", INSTRUMENT_CASES, ids=[f"{p}-{k}-{v}" for p, k, v in INSTRUMENT_CASES])
def test_instrument_numbers(tmp_path, good_run, name, key, value):
    program = PROGRAMS[name]
    d = tmp_path / "run"
    results = good_run(name, d)
    path = d / program.instrument
    path.write_text(instrument_with(path.read_text(), key, value))
    refused, said = instrument_outcome(program, key, value)
    if refused:
        assert_refused(program, d, results, said)
        return
    rc, out = run(program.name, d, program.args)
    assert rc == 0, out[-3000:]
    if said is None:
        assert "each scan's own wavelength is taken" not in out
    else:
        assert said in out


# ------------------------------------------------- the crystal data

def ombrix_crystal_with(text, key, value):
    """Ombrix's crystal file with the first row of the first UB matrix set to
    value (ubmat), or a k-vector (value, 0, 0) with one coefficient set
    added to the first phase (kvec)."""
    lines = text.splitlines()
    if key == "ubmat":
        k = next(i for i, line in enumerate(lines) if line.split()[:1] == ["ubmat"])
        lines[k + 1] = f"   {value} {value} {value}"
    else:
        k = next(i for i, line in enumerate(lines) if line.split()[:1] == ["end_phase"])
        lines[k:k] = [f"  kvec {value} 0 0", "  qcoeff 1"]
    return "\n".join(lines) + "\n"


def ombrix_crystal_outcome(key, value):
    if value == "1e300":
        line = "ubmat 1e300 1e300 1e300" if key == "ubmat" else "kvec 1e300 0 0"
        what = "Error reading an orientation matrix" if key == "ubmat" else "get_kvector: Error reading k-vector"
        return True, f"{what} (crystal file synth.cry, phase 1: {line} holds 1e300, which{BEYOND})"
    if value in ("nan", "inf"):
        what = "a UB matrix" if key == "ubmat" else "a k-vector"
        numbers = f"{value} {value} {value}" if key == "ubmat" else f"{value} 0 0"
        return True, f"Crystal file synth.cry gives {what} that is not finite numbers (phase 1, {key} {numbers})"
    if key == "ubmat" and value == "0":
        return True, ("MATINV3_R@MATHS: Determinant is zero, singular matrix! (crystal file synth.cry, phase 1: "
                      "ubmat 0 0 0, ")
    if key == "ubmat":
        # invertible, but a* 17 times b* and c* across them: a metric of no
        # inverse in single precision, and so no cell
        return True, "Crystal file synth.cry gives a UB matrix that gives no cell (phase 1, ubmat -1 -1 -1, "
    # taken, and shown in the log's phase block
    return False, f"K_1:{float(value):7.3f}  0.000  0.000"


TUNOR_CELL = "Error! Cell parameters of phase 1 in the PHASE block of job.vtl must be finite, lengths above 0 and " \
             "angles between 0 and 180 that form a cell: "


def tunor_phase_with(text, key, value):
    """Tunor's job with one number of its phase block set to value: the
    length a, the angle alpha, or the first row of the UB matrix."""
    lines = text.splitlines()
    k = next(i for i, line in enumerate(lines) if line.split()[:1] == ["PHASE"])
    if key == "UB":
        lines[k + 2] = f"{value} {value} {value}"
    else:
        fields = lines[k + 1].split()
        fields[0 if key == "a" else 3] = value
        lines[k + 1] = " ".join(fields)
    return "\n".join(lines) + "\n"


def tunor_phase_outcome(key, value):
    if value == "1e300":
        what = "cell parameters for phase 1" if key in ("a", "alpha") else "UB matrix for twin 1 of phase 1"
        return f"Error {'while reading' if key in ('a', 'alpha') else 'reading'} {what}: 1e300{BEYOND}"
    if key in ("a", "alpha"):
        return TUNOR_CELL + ("" if key == "a" else "5.4 6.1 7.3 ") + value
    if value in ("nan", "inf"):
        return (f"Error! UB matrix for twin 1 of phase 1 in the PHASE block of job.vtl must be finite numbers: "
                f"row 1 {value} {value} {value}")
    if value == "0":
        return "Error! UB matrix for twin 1 of phase 1 in the PHASE block of job.vtl is singular: 0 0 0, "
    return ("Error! The UB matrix of twin 1 of phase 1 is not a rotation times the B matrix of its cell "
            "(left-handed or not orthogonal): -1 -1 -1, ")


CRYSTAL_CASES = [("Ombrix", k, v) for k in ("ubmat", "kvec") for v in VALUES] + \
                [("Tunor", k, v) for k in ("a", "alpha", "UB") for v in VALUES]


@pytest.mark.parametrize("name,key,value", CRYSTAL_CASES, ids=[f"{p}-{k}-{v}" for p, k, v in CRYSTAL_CASES])
def test_crystal_numbers(tmp_path, good_run, name, key, value):
    program = PROGRAMS[name]
    d = tmp_path / "run"
    results = good_run(name, d)
    if name == "Ombrix":
        path = d / "synth.cry"
        path.write_text(ombrix_crystal_with(path.read_text(), key, value))
        refused, said = ombrix_crystal_outcome(key, value)
    else:
        path = d / "job.vtl"
        path.write_text(tunor_phase_with(path.read_text(), key, value))
        refused, said = True, tunor_phase_outcome(key, value)
    if refused:
        assert_refused(program, d, results, said)
        return
    rc, out = run(program.name, d, program.args)
    assert rc == 0, out[-3000:]
    assert said in (d / "synth.log").read_text()
