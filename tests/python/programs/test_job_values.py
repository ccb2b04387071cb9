"""Every number of the job files at 0, -1, NaN, infinity and 1e300, in
each program that reads it: Ombrix (its job and the propagation vector of
its crystal file, each component), Polvex, Brethil, Tessaly, Soltren,
Lumeth, Corvane and Tunor, each on its shipped example (inputs made as
tools/example.sh makes them), and every number of Tarvo's and TarvoLegacy's
configuration (in keyword mode, on the shipped examples' numors) at those
values and at 1e30 and -1e30, large numbers a 4-byte real holds; a number
with bounds of its own (Tunor's CORRMAX, a percentage) also at and just
beyond them.

Each program first runs its example; then the same job runs again in a copy
of that folder with one keyword's line set to the value. What it does is
one of three:
- refused: exit status 1, one line naming the keyword and the value as
  written, every result of the good run kept byte for byte and no temporary
  left;
- replaced: the run ends well with one line naming the keyword and the
  value as written and what it uses instead, and its results are those of
  the job that holds what it used (the keyword's line left out: its
  default; or another line), NeXus files dataset by dataset;
- taken: a value the run can use (an angle of 0, a threshold of -1); the
  run ends well and no line names the value as one it refuses.
A number is never taken as one that cannot be read (1e300 is a number no
real of single precision holds, never a word), and never gives a result
without its line. A value that does not read (a word, a number read in
part) and a keyword glued to its value by a character that is no separator
are refused or replaced the same way, with their line, never taken unsaid."""
import dataclasses
import json
import pathlib
import sys
from typing import Callable

import pytest

from conftest import SOURCE_DIR, run_tool
from nexus_files import same_file
from program_runs import TARVO_RECORDS, TEMP, files_of, good_runs, ombrix_example, run, tarvo_legacy_example

sys.path.insert(0, str(SOURCE_DIR / "tools"))
from example_kit import brethil, corvane, lumeth, polvex, soltren, tarvo, tessaly, tunor  # noqa: E402

VALUES = ["0", "-1", "nan", "inf", "1e300"]
TARVO_VALUES = VALUES + ["1e30", "-1e30"]
REAL_BEYOND = " is beyond the largest real, 3.4E+38"
WHOLE_BEYOND = " is beyond the largest whole number, 2147483647"
NOT_WHOLE = " must be a whole number"


@dataclasses.dataclass
class Program:
    name: str
    make: Callable  # makes the example's inputs in a folder
    args: list  # the example's command line
    job: str  # its job file
    records: set = dataclasses.field(default_factory=set)  # written as the run goes, not results
    head: int = 0  # the lines of the job kept before a keyword's line it lacks
    # a run adds to the last results (Tarvo's .col and .qev, its peak
    # library): a run whose results are compared starts without them
    adds: bool = False
    label: str = ""  # the table's name of the run where it is not the program's


def ombrix_kvec_example(d):
    """Ombrix's example with a propagation vector in its crystal file."""
    ombrix_example(d)
    cry = d / "example.cry"
    cry.write_text(cry.read_text().replace("end_phase", "  kvec 0.5 0 0\n  qcoeff 1\nend_phase"))


PROGRAMS = {p.label or p.name: p for p in [
    Program("Ombrix", ombrix_example, ["example"], "example.vtl", {"example.log"}),
    # the numbers of its crystal file
    Program("Ombrix", ombrix_kvec_example, ["example"], "example.cry", {"example.log"}, label="Ombrix-crystal"),
    # the keywords of its instrument file
    Program("Ombrix", ombrix_example, ["example"], "example.instr", {"example.log"}, label="Ombrix-instrument"),
    # the instrument files of the other programs that read one
    Program("Soltren", soltren.make, ["soltren.vtl"], "flat.instr", label="Soltren-instrument"),
    Program("Polvex", polvex.make, [], "k3e.instr", label="Polvex-instrument"),
    Program("Tessaly", tessaly.make, [], "cyl.instr", label="Tessaly-instrument"),
    Program("Tunor", tunor.make, ["job.vtl"], "inst.txt", {"job.log"}, label="Tunor-instrument"),
    Program("Polvex", polvex.make, [], "polvex.vtl"),
    Program("Brethil", brethil.make, ["brethil.vtl"], "brethil.vtl"),
    Program("Tessaly", tessaly.make, [], "tessaly.vtl"),
    Program("Soltren", soltren.make, ["soltren.vtl"], "soltren.vtl"),
    Program("Lumeth", lumeth.make, ["lumeth.vtl"], "lumeth.vtl"),
    Program("Corvane", corvane.make, ["corvane.vtl"], "corvane.vtl"),
    Program("Tunor", tunor.make, ["job.vtl"], "job.vtl", {"job.log"}),
    Program("Tarvo", tarvo.make, ["r"], "r.usr", TARVO_RECORDS, head=1, adds=True),
    Program("TarvoLegacy", tarvo_legacy_example, ["r"], "r.usr", TARVO_RECORDS, head=1, adds=True),
]}


def with_line(text, keyword, line, head=0):
    """The job text with keyword's line replaced by line (None: left out),
    or line added after the first head lines."""
    lines = text.splitlines()
    at = [i for i, l in enumerate(lines) if l.split()[:1] == [keyword]]
    if at:
        if line is None:
            del lines[at[0]]
        else:
            lines[at[0]] = line
    elif line is not None:
        lines.insert(head, line)
    return "\n".join(lines) + "\n"


@pytest.fixture(scope="module")
def example(tmp_path_factory):
    """A copy of a program's example folder after its good run, and the
    results it wrote; with line, the run of the job with that keyword's line
    changed instead (for the results a value replaced must give). Each run
    is made once."""
    made = good_runs(tmp_path_factory, PROGRAMS)

    def copy(name, to, keyword=None, line=None):
        if keyword is None:
            return made(name, to)

        def edit(d):
            job = d / PROGRAMS[name].job
            job.write_text(with_line(job.read_text(), keyword, line, PROGRAMS[name].head))
        return made(name, to, key=(keyword, line), edit=edit)
    return copy


@pytest.fixture(scope="module")
def ombrix_defaults():
    """The defaults of Ombrix's value keywords as its job's table gives them."""
    return {v["keyword"]: v["defaults"] for v in json.loads(run_tool("ombrix_tool", "values"))["values"]}


# ------------------------------------------------- what each program does
# outcome(value) -> (kind, the line, the keyword's line of the job whose
# results a replaced value gives: None, the line left out); kind "refused",
# "replaced" or "taken".

def refused(line):
    return "refused", line, None


def replaced(line, like=None):
    return "replaced", line, like


TAKEN = ("taken", None, None)


def finite_reason(v):
    return REAL_BEYOND if v == "1e300" else " must be finite"


def whole_reason(v):
    return WHOLE_BEYOND if v == "1e300" else NOT_WHOLE


def ombrix_positive(kw):
    def outcome(v, defaults):
        why = finite_reason(v) if v in ("nan", "inf", "1e300") else " must be positive"
        return replaced(f"      {kw} {v}{why}: default {defaults[kw]} used")
    return outcome


def ombrix_srang(v, defaults):
    # srang v 1: the smallest value
    if v == "0":
        return TAKEN
    why = " must not be negative" if v == "-1" else (" holds 1e300, which" + REAL_BEYOND if v == "1e300"
                                                     else " must be finite")
    return replaced(f"      srang {v} 1{why}: default {defaults['srang']} used")


def ombrix_strong(v, defaults):
    # strong 5 v 2: the size of a strong peak
    why = " must have a Size of at least 1" if v in ("0", "-1") else f" holds {v}, which{whole_reason(v)}"
    return replaced(f"      strong 5 {v} 2{why}: default {defaults['strong']} used")


def ombrix_box(kw):
    def outcome(v, defaults):
        why = " has a size below 1" if v in ("0", "-1") else f" holds {v}, which{whole_reason(v)}"
        return replaced(f"      {kw} {v} 5 5{why}: the run chooses the box")
    return outcome


def ombrix_area(v, defaults):
    # area v 128 1 256: cut to the detector where it holds a pixel
    if v in ("0", "-1"):
        return TAKEN
    return replaced(f"      area {v} 128 1 256 holds {v}, which{whole_reason(v)}: default 1 128 1 256 used")


def ombrix_scans(v, defaults):
    why = " must be at least 1" if v in ("0", "-1") else whole_reason(v)
    return refused(f" => Ombrix stopped!: get_scans: scans {v}{why}")


OMBRIX_STOP = " => Ombrix stopped!: "
KVEC = ["0.5", "0", "0"]  # the example's propagation vector


def ombrix_kvec(at):
    """kvec with the value as its component at: a number no propagation
    vector holds stops the run before it writes."""
    def outcome(v):
        line = "kvec " + " ".join(v if i == at else x for i, x in enumerate(KVEC))
        if v in ("0", "-1"):
            return TAKEN
        if v == "1e300":
            return refused(f"{OMBRIX_STOP}get_kvector: Error reading k-vector (crystal file example.cry, phase 1: "
                           f"{line} holds 1e300, which{REAL_BEYOND})")
        return refused(f"{OMBRIX_STOP}Crystal file example.cry gives a k-vector that is not finite numbers (phase 1, "
                       f"{line})")
    return outcome


def polvex_monitor(v):
    why = finite_reason(v) if v in ("nan", "inf", "1e300") else " must be positive"
    return replaced(f"     => Warning: monitor {v}{why}: default 100000.0 used")


def polvex_angle(kw):
    def outcome(v):
        # an angle of 0 or -1 is one (delta_tth without a range is not used)
        if v in ("0", "-1"):
            return TAKEN
        return refused(f" => Polvex stopped!: read_vtl: {kw} {v}{finite_reason(v)}")
    return outcome


def polvex_rectangle(v):
    why = " must have a height of at least 1" if v in ("0", "-1") else f" holds {v}, which{whole_reason(v)}"
    return refused(f" => Polvex stopped!: read_vtl: rectangle {v} 200{why}")


def polvex_centre(v):
    # rectangle 1 v: a band of one row at v; at 0 or -1 it holds no row of
    # the detector, and no scan is integrated
    if v in ("0", "-1"):
        return refused(f"    Integration area outside the detector in 000101.nxs (rectangle 1 {v}: rows {v} to {v}, the "
                       "detector's 1 to 256): scan skipped")
    return refused(f" => Polvex stopped!: read_vtl: rectangle 1 {v} holds {v}, which{whole_reason(v)}")


def polvex_scans(v):
    why = " must be at least 1" if v in ("0", "-1") else whole_reason(v)
    return refused(f" => Polvex stopped!: read_vtl: scans {v}{why}")


def polvex_sum(v):
    if v == "0":
        return TAKEN  # all scans, as without a value
    why = " is below 0" if v == "-1" else whole_reason(v)
    return replaced(f"     => Warning: sum {v}{why}: all scans summed", "sum")


def brethil_width(v):
    why = " must be at least 1" if v in ("0", "-1") else whole_reason(v)
    return refused(f" => Brethil: width {v}{why}")


def brethil_area(v):
    if v in ("0", "-1"):
        return refused(f" => Brethil: area {v} 864 1 128 is outside the detector (x 1 to 864, z 1 to 128)")
    return refused(f" => Brethil: area {v} 864 1 128 holds {v}, which{whole_reason(v)}")


TESSALY_WARN = "     => Warning: "


def tessaly_threshold(v):
    if v in ("0", "-1"):
        return TAKEN
    return replaced(f"{TESSALY_WARN}threshold {v}{whole_reason(v)}: default -1 used")


def tessaly_nsigma(v):
    # at or below 0 (and infinity) no sample is left out: the plain mean
    if v in ("0", "-1", "inf"):
        return TAKEN
    if v == "nan":
        return replaced(f"{TESSALY_WARN}nsigma nan is not a number: each pixel takes the plain mean of its "
                        "samples", "nsigma 0")
    return replaced(f"{TESSALY_WARN}nsigma 1e300{REAL_BEYOND}: default 3 used")


def tessaly_ef_cutoff(v):
    if v in ("0", "-1"):
        return TAKEN  # read, not used
    why = REAL_BEYOND if v == "1e300" else " must be a finite number"
    return replaced(f"{TESSALY_WARN}ef_cutoff {v}{why}: the cut-off stays 0.2")


def tessaly_scans(v):
    why = " must be at least 1" if v in ("0", "-1") else whole_reason(v)
    return refused(f"     => Tessaly stopped!: read_vtl: scans {v}{why}")


SOLTREN = " => Fatal error: Error reading vtl file soltren.vtl: "


def soltren_threshold(v):
    if v in ("0", "-1"):
        return TAKEN
    return refused(f"{SOLTREN}threshold {v}" + (REAL_BEYOND if v == "1e300" else " must be a finite number"))


def soltren_whole(kw):
    def outcome(v):
        why = " must be at least 1" if v in ("0", "-1") else whole_reason(v)
        return refused(f"{SOLTREN}{kw} {v}{why}")
    return outcome


def soltren_box(v):
    # box v 100 0 0: a lower limit of 0 or below keeps every centroid from 0
    if v in ("0", "-1"):
        return TAKEN
    return refused(f"{SOLTREN}box {v} 100 0 0 holds {v}, which{whole_reason(v)}")


def soltren_tol(v):
    if v == "0":
        return TAKEN  # read, not used
    why = (" must not be negative" if v == "-1" else REAL_BEYOND if v == "1e300" else " must be a finite number")
    return refused(f"{SOLTREN}tol {v}{why}")


TUNOR = " => Tunor stopped!: Error! "


def tunor_real(kw, usable, must):
    """A real of Tunor's job: a value the fit cannot use stops the run."""
    def outcome(v):
        if v == "1e300":
            return refused(f"{TUNOR}{kw} 1e300{REAL_BEYOND}")
        return TAKEN if usable(float(v)) else refused(f"{TUNOR}{kw} {v} must be {must}")
    return outcome


def tunor_whole(kw, usable, must):
    def outcome(v):
        if v in ("nan", "inf", "1e300"):
            return refused(f"{TUNOR}{kw} {v}{whole_reason(v)}")
        return TAKEN if usable(int(v)) else refused(f"{TUNOR}{kw} {v} must be {must}")
    return outcome


TUNOR_NUMBERS = [  # (keyword, outcome): start values, the fit's limits and its listing
    ("TOL", tunor_real("TOL", lambda x: 0 < x < float("inf"), "a number above 0")),
    ("MAXFUN", tunor_whole("MAXFUN", lambda x: x >= 1, "at least 1")),
    ("WAVE", tunor_real("WAVE", lambda x: 0 < x < float("inf"), "a number above 0")),
    *[(k, tunor_real(k, lambda x: abs(x) < float("inf"), "a number"))
      for k in ("OFFSET_X", "OFFSET_Y", "OFFSET_Z", "OFFSET_OME", "OFFSET_CHI")],
    ("BOXP", tunor_real("BOXP", lambda x: 0 <= x < float("inf"), "a number not below 0")),
    # a percentage: its bounds too
    ("CORRMAX", tunor_whole("CORRMAX", lambda x: 0 <= x <= 100, "from 0 to 100"), ["100", "101"]),
]


TARVO_WARN = " => Warning: "


def tarvo_real(kw, usable, must, default):
    """A real of Tarvo's configuration: taken where usable(value), else its
    default with the line; 1e300 is beyond what its field holds."""
    def outcome(v):
        if v == "1e300":
            return replaced(f"{TARVO_WARN}{kw} 1e300{REAL_BEYOND}: {default}")
        if usable(float(v)):
            return TAKEN
        return replaced(f"{TARVO_WARN}{kw} {v} must be {must}: {default}")
    return outcome


def tarvo_whole(kw, usable, must, default):
    """A whole number of Tarvo's configuration."""
    def outcome(v):
        if v in ("nan", "inf"):
            why = NOT_WHOLE
        elif v in ("1e300", "1e30"):
            why = WHOLE_BEYOND
        elif v == "-1e30":
            why = " is beyond the smallest whole number, -2147483648"
        elif usable(int(v)):
            return TAKEN
        else:
            why = f" must be {must}"
        return replaced(f"{TARVO_WARN}{kw} {v}{why}: default {default} used")
    return outcome


def tarvo_distance(v):
    if v == "1e300":
        return refused(" => Message Error: DET: the sample-detector distance 1e300" + REAL_BEYOND + ".")
    return refused(f" => Message Error: DET: the sample-detector distance must be above 0 and at most 100000 mm ({v}).")


VOXELS = 1048576 * 128  # the largest detector's frames
TARVO_NUMBERS = [  # (keyword, outcome), of both examples (their ELL 150 and 24 x 32 pixels of 1.5 x 2 mm)
    ("MON", tarvo_whole("MON", lambda x: x >= 1, "at least 1", 1000)),
    ("SCA", tarvo_whole("SCA", lambda x: x in (0, 1), "0 or 1", 0)),
    ("REG", tarvo_whole("REG", lambda x: x in (0, 1), "0 or 1", 0)),
    ("ADD", tarvo_whole("ADD", lambda x: x in (0, 1), "0 or 1", 0)),
    ("REF", tarvo_whole("REF", lambda x: True, "", 100)),  # below 0: once at the end
    ("PRI", tarvo_whole("PRI", lambda x: True, "", 3)),
    ("CAR", tarvo_whole("CAR", lambda x: True, "", 0)),  # other than 1 or 2: integer indices
    ("CON", tarvo_real("CON", lambda x: 0 <= x < 1, "from 0 to below 1", "default 0.200 used")),
    ("DEA", tarvo_real("DEA", lambda x: 0 <= x < 1, "a number from 0 to below 1 (seconds)", "default 0.000 used")),
    ("ELL", tarvo_real("ELL", lambda x: 0 < x <= VOXELS, f"a number above 0 and at most {VOXELS} (the voxels of the "
                                                          "largest detector's 128 frames)", "default 300.000 used")),
    ("VOL", tarvo_real("VOL", lambda x: 0 < x <= VOXELS / 150, "a number above 0 whose strong volume, ELL 150.000 "
                       f"times it, is at most {VOXELS} voxels", "default 4.000 used")),
    # a large limit makes every reflection weak, or flags none: taken
    ("SIG", tarvo_real("SIG", lambda x: 0 <= x < float("inf"), "a number not below 0", "default 1.000 used")),
    ("FIL", tarvo_real("FIL", lambda x: 0 <= x <= 1, "a number from 0 to 1", "default 0.800 used")),
    ("DIF", tarvo_real("DIF", lambda x: 0 <= x < float("inf"), "a number not below 0", "default 0.200 used")),
    ("DET", tarvo_distance),
    ("VER", tarvo_real("VER", lambda x: -64 <= x <= 64, "a number from -64.000 to 64.000 mm (the detector's 32 "
                       "columns of 2.000 mm)", "default 0.000 used")),
    ("HOR", tarvo_real("HOR", lambda x: -36 <= x <= 36, "a number from -36.000 to 36.000 mm (the detector's 24 "
                       "rows of 1.500 mm)", "default 0.000 used")),
    ("OME", tarvo_real("OME", lambda x: -360 <= x <= 360, "a number from -360 to 360 (degrees)",
                       "default 0.000 used")),
    # at or below 0: the numors' own
    ("WAV", tarvo_real("WAV", lambda x: x <= 0 or 0.01 <= x <= 100, "a number, at or below 0 for the numors' own "
                       "or from 0.01 to 100 (angstrom)", "the numors' wavelength used")),
]


def frames_scans(job):
    def outcome(v):
        why = " must be at least 1" if v in ("0", "-1") else whole_reason(v)
        return refused(f" => Error reading VTL file {job}: scans {v}{why}")
    return outcome


# (program, keyword, the line of a value, outcome)
KEYWORDS = [
    ("Ombrix", "dmask", "dmask {}", ombrix_positive("dmask")),
    ("Ombrix", "fex_b", "fex_b {}", ombrix_positive("fex_b")),
    ("Ombrix", "fex_p", "fex_p {}", ombrix_positive("fex_p")),
    ("Ombrix", "monitor", "monitor {}", ombrix_positive("monitor")),
    ("Ombrix", "overlap", "overlap {}", ombrix_positive("overlap")),
    ("Ombrix", "srang", "srang {} 1", ombrix_srang),
    ("Ombrix", "strong", "strong 5 {} 2", ombrix_strong),
    ("Ombrix", "test_box", "test_box {} 5 5", ombrix_box("test_box")),
    ("Ombrix", "weak_box", "weak_box {} 5 5", ombrix_box("weak_box")),
    ("Ombrix", "area", "area {} 128 1 256", ombrix_area),
    ("Ombrix", "scans", "scans {}", ombrix_scans),
    *[("Ombrix-crystal", "kvec", "kvec " + " ".join("{}" if i == at else x for i, x in enumerate(KVEC)), ombrix_kvec(at))
      for at in range(len(KVEC))],
    ("Polvex", "monitor", "monitor {}", polvex_monitor),
    ("Polvex", "gamma", "gamma {}", polvex_angle("gamma")),
    ("Polvex", "tth_min", "tth_min {}", polvex_angle("tth_min")),
    ("Polvex", "tth_max", "tth_max {}", polvex_angle("tth_max")),
    ("Polvex", "delta_tth", "delta_tth {}", polvex_angle("delta_tth")),
    ("Polvex", "rectangle", "rectangle {} 200", polvex_rectangle),
    ("Polvex", "rectangle", "rectangle 1 {}", polvex_centre),
    ("Polvex", "scans", "scans {}", polvex_scans),
    ("Polvex", "sum", "sum {}", polvex_sum),
    ("Brethil", "width", "width {}", brethil_width),
    ("Brethil", "area", "area {} 864 1 128", brethil_area),
    ("Tessaly", "threshold", "threshold {}", tessaly_threshold),
    ("Tessaly", "nsigma", "nsigma {}", tessaly_nsigma),
    ("Tessaly", "ef_cutoff", "ef_cutoff {}", tessaly_ef_cutoff),
    ("Tessaly", "scans", "scans {}", tessaly_scans),
    ("Soltren", "threshold", "threshold {}", soltren_threshold),
    ("Soltren", "min_size", "min_size {}", soltren_whole("min_size")),
    ("Soltren", "box", "box {} 100 0 0", soltren_box),
    ("Soltren", "tol", "tol {}", soltren_tol),
    ("Soltren", "scans", "scans {}", soltren_whole("scans")),
    ("Lumeth", "scans", "scans {}", frames_scans("lumeth.vtl")),
    ("Corvane", "scans", "scans {}", frames_scans("corvane.vtl")),
]
KEYWORDS += [("Tunor", k, k + " {}", outcome, *bounds) for k, outcome, *bounds in TUNOR_NUMBERS]
KEYWORDS += [(p, k, k + " {}", outcome) for p in ("Tarvo", "TarvoLegacy") for k, outcome in TARVO_NUMBERS]
# each row at the values of its program, and at the bounds of its own it
# names after its outcome
CASES = [(p, k, line, outcome, v) for p, k, line, outcome, *bounds in KEYWORDS
         for v in (TARVO_VALUES if p.startswith("Tarvo") else VALUES) + (bounds[0] if bounds else [])]


def case_id(c):
    """program-keyword-value, or program-line for a line of a later value"""
    return f"{c[0]}-{c[1]}-{c[4]}" if c[2].startswith(c[1] + " {}") else f"{c[0]}-{c[2].format(c[4])}"


@pytest.mark.parametrize("name,keyword,line,outcome,value", CASES, ids=[case_id(c) for c in CASES])
def test_job_value(tmp_path, example, ombrix_defaults, name, keyword, line, outcome, value):
    kind, said, like = outcome(value, ombrix_defaults) if name == "Ombrix" else outcome(value)
    check_outcome(tmp_path, example, name, keyword, line.format(value), kind, said, like)


def check_outcome(tmp_path, example, name, keyword, written, kind, said, like):
    """The program's example with keyword's line written so: refused,
    replaced or taken, as the module's docstring says."""
    program = PROGRAMS[name]
    d = tmp_path / "run"
    _, results, inputs = example(name, d)
    job = d / program.job
    job.write_text(with_line(job.read_text(), keyword, written, program.head))
    if program.adds and kind != "refused":
        for f in results:
            (d / f).unlink()
    rc, out = run(program.name, d, program.args)
    lines = out.splitlines()
    if kind == "refused":
        assert rc == 1, out[-3000:]
        assert said in lines, out[-3000:]
        now = files_of(d)
        assert [f for f in results if now.get(f) != results[f]] == []
        assert sorted(f for f in now if TEMP.match(pathlib.Path(f).name)) == []
        return
    assert rc == 0, out[-3000:]
    named = [l for l in lines if written in l]
    if kind == "taken":
        assert named == [], out[-3000:]
        return
    assert named == [said], out[-3000:]
    # the results of the job that holds what was used (NeXus files dataset
    # by dataset: their headers hold times)
    like_folder, want, _ = example(name, None, keyword, like)
    got = [f for f in files_of(d) if f not in inputs and f not in program.records]
    assert sorted(got) == sorted(want)
    assert [f for f in want if not same_file(d / f, like_folder / f)] == []


# ----------------------------------------- values that do not read
# A word ("abc") or a number read in part ("5e4x"), and a keyword glued to
# its value by a character that is no separator ("monitor;50000", an unknown
# word), are never passed over to the keyword's default without a line: each
# program gives them its policy for a value it cannot read, the line naming
# the keyword and what was read.
WORDS = ["abc", "5e4x"]
GLUED = " is read as an unknown word: a blank or a tab ends a keyword"


def unread(line, kinds):
    return f"{line} cannot be read as {kinds}"


def ombrix_word(kw, template, kinds, head, plural=False):
    def outcome(v):
        line = template.format(v)
        return replaced(f"      Error reading {head} ({unread(line, kinds)}). Default value{'s' if plural else ''} "
                        "will be used.")
    return kw, template, outcome


TARVO_WORDS = [  # (keyword, kinds, what the run takes instead)
    ("MON", "a whole number", "default 1000 used"), ("SCA", "a whole number", "default 0 used"),
    ("REG", "a whole number", "default 0 used"), ("ADD", "a whole number", "default 0 used"),
    ("REF", "a whole number", "default 100 used"), ("PRI", "a whole number", "default 3 used"),
    ("CAR", "a whole number", "default 0 used"), ("CON", "a real", "default 0.200 used"),
    ("DEA", "a real", "default 0.000 used"), ("ELL", "a real", "default 300.000 used"),
    ("VOL", "a real", "default 4.000 used"), ("SIG", "a real", "default 1.000 used"),
    ("FIL", "a real", "default 0.800 used"), ("DIF", "a real", "default 0.200 used"),
    ("VER", "a real", "default 0.000 used"), ("HOR", "a real", "default 0.000 used"),
    ("OME", "a real", "default 0.000 used"), ("WAV", "a real", "the numors' wavelength used"),
]

WORD_KEYWORDS = [  # (program, keyword, the line of a value, outcome(value))
    *[("Ombrix", *ombrix_word(k, k + " {}", "a real", k)) for k in ("dmask", "fex_b", "fex_p", "monitor", "overlap")],
    ("Ombrix", *ombrix_word("srang", "srang {} 1", "2 reals", "srang")),
    ("Ombrix", *ombrix_word("strong", "strong 5 {} 2", "3 numbers", "strong parameters", True)),
    ("Ombrix", *ombrix_word("test_box", "test_box {} 5 5", "3 whole numbers", "test box", True)),
    ("Ombrix", *ombrix_word("weak_box", "weak_box {} 5 5", "3 whole numbers", "weak box", True)),
    ("Ombrix", *ombrix_word("area", "area {} 128 1 256", "4 whole numbers", "detector area")),
    ("Ombrix", "scans", "scans {}", lambda v: refused(" => Ombrix stopped!: get_scans: Error reading numors")),
    ("Ombrix-crystal", "kvec", "kvec {} 0 0",
     lambda v: refused(f"{OMBRIX_STOP}get_kvector: Error reading k-vector (crystal file example.cry, phase 1: "
                       f"{unread(f'kvec {v} 0 0', '3 reals')})")),
    ("Polvex", "monitor", "monitor {}",
     lambda v: replaced(f"     => Warning: {unread('monitor ' + v, 'a real')}: default 100000.0 used")),
    *[("Polvex", k, k + " {}",
       (lambda k: lambda v: replaced(f"     => Warning: {unread(k + ' ' + v, 'a real')}: the line is passed over"))(k))
      for k in ("gamma", "tth_min", "tth_max", "delta_tth")],
    ("Polvex", "rectangle", "rectangle {} 200",
     lambda v: refused(" => Polvex stopped!: read_vtl: error reading integration area")),
    ("Polvex", "scans", "scans {}", lambda v: refused(" => Polvex stopped!: read_vtl: error reading scan list")),
    ("Polvex", "sum", "sum {}",
     lambda v: replaced(f"     => Warning: {unread('sum ' + v, 'a whole number')}: all scans summed", "sum")),
    ("Brethil", "width", "width {}", lambda v: refused(f" => Brethil: {unread('width ' + v, 'a whole number')}")),
    ("Brethil", "area", "area {} 864 1 128",
     lambda v: refused(f" => Brethil: {unread(f'area {v} 864 1 128', '4 whole numbers')}")),
    ("Tessaly", "threshold", "threshold {}",
     lambda v: replaced(f"{TESSALY_WARN}{unread('threshold ' + v, 'a whole number')}: default -1 used")),
    ("Tessaly", "nsigma", "nsigma {}",
     lambda v: replaced(f"{TESSALY_WARN}{unread('nsigma ' + v, 'a real')}: default 3 used")),
    ("Tessaly", "ef_cutoff", "ef_cutoff {}",
     lambda v: replaced(f"{TESSALY_WARN}{unread('ef_cutoff ' + v, 'a real')}: the cut-off stays 0.2")),
    ("Tessaly", "scans", "scans {}", lambda v: refused("     => Tessaly stopped!: read_vtl: error reading scan list")),
    ("Soltren", "threshold", "threshold {}", lambda v: refused(SOLTREN + unread("threshold " + v, "a real"))),
    ("Soltren", "min_size", "min_size {}", lambda v: refused(SOLTREN + unread("min_size " + v, "a whole number"))),
    ("Soltren", "box", "box {} 100 0 0", lambda v: refused(SOLTREN + unread(f"box {v} 100 0 0", "4 whole numbers"))),
    ("Soltren", "tol", "tol {}", lambda v: refused(SOLTREN + unread("tol " + v, "a real"))),
    ("Soltren", "scans", "scans {}", lambda v: refused(SOLTREN + unread("scans " + v, "a whole number"))),
    *[(p, "scans", "scans {}",
       (lambda job: lambda v: refused(f" => Error reading VTL file {job}: {unread('scans ' + v, 'a whole number')}"))(
           PROGRAMS[p].job)) for p in ("Lumeth", "Corvane")],
    *[("Tunor", k, k + " {}", (lambda k, kinds: lambda v: refused(
        f" => Tunor stopped!: Error reading parameter {k}: {unread(k + ' ' + v, kinds)}"))(k, kinds))
      for k, kinds in (("TOL", "a real"), ("MAXFUN", "a whole number"), ("BOXP", "a real"),
                       ("CORRMAX", "a whole number"))],
    ("Tunor", "WAVE", "WAVE {}",
     lambda v: refused(f" => Tunor stopped!: Error while reading wavelength: {unread('WAVE ' + v, 'a real')}")),
    ("Tunor", "OFFSET_X", "OFFSET_X {}",
     lambda v: refused(f" => Tunor stopped!: Error while reading x offset: {unread('OFFSET_X ' + v, 'a real')}")),
    *[(p, k, k + " {}", (lambda k, kinds, used: lambda v: replaced(f"{TARVO_WARN}{unread(k + ' ' + v, kinds)}: {used}"))(
        k, kinds, used)) for p in ("Tarvo", "TarvoLegacy") for k, kinds, used in TARVO_WORDS],
    *[(p, "DET", "DET {}",
       lambda v: refused(f" => Message Error: DET: the sample-detector distance {v} cannot be read as a real."))
      for p in ("Tarvo", "TarvoLegacy")],
]
WORD_CASES = [(p, k, line, outcome, v) for p, k, line, outcome in WORD_KEYWORDS for v in WORDS]


@pytest.mark.parametrize("name,keyword,line,outcome,value", WORD_CASES, ids=[case_id(c) for c in WORD_CASES])
def test_job_word(tmp_path, example, name, keyword, line, outcome, value):
    kind, said, like = outcome(value)
    check_outcome(tmp_path, example, name, keyword, line.format(value), kind, said, like)


GLUED_CASES = [  # (program, keyword, the line as written, outcome)
    ("Ombrix", "monitor", "monitor;50000",
     replaced(f"      Error reading monitor (monitor;50000{GLUED}). Default value will be used.")),
    ("Ombrix", "srang", "srang;0.0,0.35", replaced(f"      Error reading srang (srang;0.0,0.35{GLUED}). Default value "
                                                   "will be used.")),
    ("Ombrix", "method", "method;ellipsoid", replaced(f"      method;ellipsoid{GLUED}: the line is passed over")),
    ("Ombrix-instrument", "DET_OFF", "DET_OFF;0,0,0",
     replaced(f"      Instrument file example.instr gives no DET_OFF (DET_OFF;0,0,0{GLUED}): its default is taken")),
    ("Polvex", "monitor", "monitor;50000", replaced(f"     => Warning: monitor;50000{GLUED}: default 100000.0 used")),
    ("Polvex", "gamma", "gamma;12", replaced(f"     => Warning: gamma;12{GLUED}: the line is passed over")),
    ("Polvex", "rectangle", "rectangle;1,200", refused(f" => Polvex stopped!: read_vtl: rectangle;1,200{GLUED}")),
    ("Brethil", "width", "width;8", refused(f" => Read_VTL: width;8{GLUED}")),
    ("Tessaly", "threshold", "threshold;12", replaced(f"{TESSALY_WARN}threshold;12{GLUED}: the line is passed over")),
    ("Soltren", "threshold", "threshold;40", refused(f"{SOLTREN}threshold;40{GLUED}")),
    ("Lumeth", "scans", "scans;1", refused(f" => Error reading VTL file lumeth.vtl: scans;1{GLUED}")),
    ("Tunor", "TOL", "TOL;1e-6", refused(f" => Tunor stopped!: Error! TOL;1e-6{GLUED}")),
    *[(p, k, f"{k};2.0", replaced(f"{TARVO_WARN}{k};2.0 is read as {k} without a value: a blank or a tab ends a keyword: "
                                  f"{used}")) for p in ("Tarvo", "TarvoLegacy") for k, _, used in TARVO_WORDS[-4:]],
    *[(p, "DET", "DET;488", refused(" => Message Error: DET;488 is read as DET without a value: a blank or a tab ends a "
                                    "keyword.")) for p in ("Tarvo", "TarvoLegacy")],
]


@pytest.mark.parametrize("name,keyword,written,outcome", GLUED_CASES, ids=[f"{c[0]}-{c[2]}" for c in GLUED_CASES])
def test_job_keyword_glued(tmp_path, example, name, keyword, written, outcome):
    check_outcome(tmp_path, example, name, keyword, written, *outcome)


# ------------------------- a line of more numbers, or of a value left null
# A keyword line gives its keyword exactly its values, in every reader: a
# line of more numbers than its keyword takes (a decimal written with a
# comma above all: "WAVE 1,1" is the two values 1 and 1) or one that leaves
# a value null (a comma right after the separator, two commas, a lone "/")
# is refused, exit status 1 and its line naming the line, where it stands
# and the keyword, the last results kept; never another number taken
# without a word.
POINT = ": a decimal is written with a point"


def where(n, file):
    return f" on line {n}" + (f" of {file}" if file else "")


def more(key, k, file="", point=True):
    """The note of a line of more numbers than the k values key takes."""
    taken = "the one value" if k == 1 else f"the {k} values"
    return lambda written, n: f"{written}{where(n, file)} holds more numbers than {taken} {key} takes" + \
        (POINT if point else "")


def empty(key, k, file="", slash=False):
    """The note of a line that leaves a value of the k values key takes null."""
    what = f"the value of {key}" if k == 1 else f"one of the {k} values {key} takes"
    why = ': a "/" ends the values' if slash else ": a comma with nothing before it gives no value"
    return lambda written, n: f"{written}{where(n, file)} leaves {what} empty{why}"


STOPS = {  # each program's stop line before the note: of its job, of its instrument file
    "Ombrix": OMBRIX_STOP + "read_vtl: ",
    "Ombrix-instrument": OMBRIX_STOP + "get_instrument: Error in file: example.instr, ",
    "Ombrix-crystal": OMBRIX_STOP + "read_phase: ",
    "Soltren": SOLTREN,
    "Soltren-instrument": " => Fatal error: Error in file: flat.instr, ",
    "Polvex": " => Polvex stopped!: read_vtl: ",
    "Polvex-instrument": " => Polvex stopped!: Error in file: k3e.instr, ",
    "Tessaly": "     => Tessaly stopped!: read_vtl: ",
    "Tessaly-instrument": "     => Tessaly stopped!: Error in file: cyl.instr, ",
    "Tunor": " => Tunor stopped!: Error! ",
    "Tunor-instrument": " => Tunor stopped!: Error in file: inst.txt, ",
    "Tarvo": " => Message Error: ",
    "TarvoLegacy": " => Message Error: ",
    "Lumeth": " => Error reading VTL file lumeth.vtl: ",
    "Brethil": " => Read_VTL: ",
}

REFUSED_LINES = [  # (program, keyword, the line as written, its note(written, line number))
    # the decimal commas the instrument files were read with, through each program
    ("Ombrix-instrument", "WAVE", "WAVE 1,1", more("WAVE", 1)),
    ("Ombrix-instrument", "DIST_DET", "DIST_DET 400,5", more("DIST_DET", 1)),
    ("Ombrix-instrument", "DET_OFF", "DET_OFF 3,0 6,0 -2,0", more("DET_OFF", 3)),
    ("Soltren-instrument", "WAVE", "WAVE 1,2", more("WAVE", 1)),
    ("Soltren-instrument", "DIST_DET", "DIST_DET 400,5", more("DIST_DET", 1)),
    ("Polvex-instrument", "DIST_DET", "DIST_DET 1000,5", more("DIST_DET", 1)),
    ("Tessaly-instrument", "DIST_DET", "DIST_DET 500,5", more("DIST_DET", 1)),
    ("Tessaly-instrument", "WAVE", "WAVE 1,2", more("WAVE", 1)),
    ("Tunor-instrument", "WAVE", "WAVE 1,2", more("WAVE", 1)),
    # ... and in the jobs
    ("Ombrix", "srang", "srang 0,1 0,35", more("srang", 2, "example.vtl")),
    ("Ombrix", "fex_p", "fex_p 1,5", more("fex_p", 1, "example.vtl")),
    ("Ombrix", "strong", "strong 2,5 20 2", more("strong", 3, "example.vtl")),
    ("Ombrix", "monitor", "monitor 50000,0", more("monitor", 1, "example.vtl")),
    ("Ombrix-crystal", "kvec", "kvec 0,5 0 0", more("kvec", 3, "example.cry")),
    ("Polvex", "monitor", "monitor 1000,5", more("monitor", 1, "polvex.vtl")),
    ("Soltren", "threshold", "threshold 2,5", more("threshold", 1)),
    ("Tessaly", "nsigma", "nsigma 0,5", more("nsigma", 1, "tessaly.vtl")),
    ("Tunor", "WAVE", "WAVE 1,2", more("WAVE", 1, "job.vtl")),
    ("Tunor", "OFFSET_X", "OFFSET_X 0,7", more("OFFSET_X", 1, "job.vtl")),
    ("Lumeth", "scans", "scans 2,5", more("scans", 1)),
    ("Brethil", "width", "width 4,5", more("width", 1, "brethil.vtl")),
    *[(p, k, line, more(k, n, "r.usr")) for p in ("Tarvo", "TarvoLegacy")
      for k, line, n in (("DET", "DET 488,5", 1), ("NPI", "NPI 24 32 1,5 2,0", 4), ("SIG", "SIG 2,5", 1))],
    # more numbers without a comma
    ("Ombrix-instrument", "WAVE", "WAVE 1.0 1.1", more("WAVE", 1, point=False)),
    ("Tunor", "TOL", "TOL 1e-06 5", more("TOL", 1, "job.vtl", point=False)),
    # a value left null: a comma after the separator, two commas, a lone "/"
    ("Ombrix-instrument", "WAVE", "WAVE=,1.54", empty("WAVE", 1)),
    ("Ombrix-instrument", "WAVE", "WAVE , , 1.54", empty("WAVE", 1)),
    ("Ombrix-instrument", "WAVE", "WAVE,,1.54", empty("WAVE", 1)),
    ("Ombrix-instrument", "WAVE", "WAVE /", empty("WAVE", 1, slash=True)),
    ("Ombrix-instrument", "DIST_DET", "DIST_DET=,487.5", empty("DIST_DET", 1)),
    ("Ombrix-instrument", "DIST_DET", "DIST_DET /", empty("DIST_DET", 1, slash=True)),
    ("Ombrix-instrument", "GAPS_CA_AN", "GAPS_CA_AN=,1.5 1.5", empty("GAPS_CA_AN", 2)),
    ("Ombrix-instrument", "DET_OFF", "DET_OFF=,0.5 0.5 0.5", empty("DET_OFF", 3)),
    ("Ombrix", "monitor", "monitor 50000\nmonitor=,70000", empty("monitor", 1, "example.vtl")),
    ("Ombrix", "monitor", "monitor 50000\nmonitor /", empty("monitor", 1, "example.vtl", slash=True)),
    ("Ombrix", "monitor", "monitor=,50000", empty("monitor", 1, "example.vtl")),
    ("Ombrix", "overlap", "overlap,,5.0", empty("overlap", 1, "example.vtl")),
    ("Ombrix", "overlap", "overlap /", empty("overlap", 1, "example.vtl", slash=True)),
    ("Polvex", "gamma", "gamma=,30", empty("gamma", 1, "polvex.vtl")),
    ("Soltren-instrument", "WAVE", "WAVE /", empty("WAVE", 1, slash=True)),
    ("Tunor", "WAVE", "WAVE /", empty("WAVE", 1, "job.vtl", slash=True)),
    *[(p, "WAV", "WAV=,1.2", empty("WAV", 1, "r.usr")) for p in ("Tarvo", "TarvoLegacy")],
]


def refused_id(c):
    return f"{c[0]}-{c[2]!r}"


@pytest.mark.parametrize("name,keyword,written,note", REFUSED_LINES, ids=[refused_id(c) for c in REFUSED_LINES])
def test_job_line_of_other_values_refused(tmp_path, example, name, keyword, written, note):
    program = PROGRAMS[name]
    folder, _, _ = example(name, None)
    # the line refused is the last of the text written, where the edit puts it
    edited = with_line((folder / program.job).read_text(), keyword, written, program.head).splitlines()
    line = written.split("\n")[-1]
    said = STOPS[name] + note(line, edited.index(line) + 1)
    check_outcome(tmp_path, example, name, keyword, written, "refused", said, None)


# The forms the docs write read as meant, each as the line it stands for.
AS_MEANT = [  # (program, keyword, the line as written, the line it reads as)
    ("Ombrix", "srang", "srang 0.1,0.35", "srang 0.1 0.35"),
    ("Ombrix", "srang", "srang 0.0, 0.35", "srang 0.0 0.35"),
    ("Ombrix-instrument", "DIM_XZP", "DIM_XZP 256.0,128.0,256,128", "DIM_XZP 256.0 128.0 256 128"),
    ("Ombrix-instrument", "WAVE", "WAVE 1.1 ! A", "WAVE 1.1"),
    ("Ombrix-instrument", "DIST_DET", "DIST_DET 190.0 mm", "DIST_DET 190.0"),
]


@pytest.mark.parametrize("name,keyword,written,like", AS_MEANT, ids=[f"{c[0]}-{c[2]!r}" for c in AS_MEANT])
def test_job_line_as_the_docs_write_it(tmp_path, example, name, keyword, written, like):
    check_same_results(tmp_path, example, name, keyword, written, None, like)


# A keyword given twice with different values: the run takes the last line
# (Ombrix's area the first), says so naming both, and gives the results of
# the job that holds that line alone.
def twice(kw, file, a, la, b, lb, taken=None):
    t = taken or b
    which = "the last" if t == b else "the first"
    return (f"{kw} is given twice in {file} with different values (line {a}: {la}; line {b}: {lb}): line {t}, "
            f"{which}, is taken")


NOTED = {  # each program's line before the note
    "Ombrix": "      ", "Ombrix-instrument": "      ", "Ombrix-crystal": "      ", "Polvex": "     => ",
    "Polvex-instrument": "     => ", "Soltren": " => ", "Soltren-instrument": " => ", "Tessaly": "     => ",
    "Lumeth": " => ", "Brethil": " => ", "Tunor": "    ", "Tunor-instrument": "    ", "Tarvo": " => Warning: ",
    "TarvoLegacy": " => Warning: ",
}

TWICE_LINES = [  # (program, keyword, the two lines, the one the run takes, the note(first line's number))
    ("Ombrix-instrument", "WAVE", "WAVE 1.000000\nWAVE 1.1", "WAVE 1.1",
     lambda n: twice("WAVE", "example.instr", n, "WAVE 1.000000", n + 1, "WAVE 1.1")),
    ("Ombrix", "monitor", "monitor 50000\nmonitor 70000", "monitor 70000",
     lambda n: twice("monitor", "example.vtl", n, "monitor 50000", n + 1, "monitor 70000")),
    ("Ombrix", "area", "area 1 128 1 256\narea 10 100 1 256", "area 1 128 1 256",
     lambda n: twice("area", "example.vtl", n, "area 1 128 1 256", n + 1, "area 10 100 1 256", n)),
    ("Ombrix-crystal", "generator", "generator GEN -x+1/2,-y,z+1/2;-x,y+1/2,-z+1/2\ngenerator spgr P 1",
     "generator spgr P 1",
     lambda n: twice("generator", "example.cry", n, "generator GEN -x+1/2,-y,z+1/2;-x,y+1/2,-z+1/2", n + 1,
                     "generator spgr P 1")),
    ("Polvex", "monitor", "monitor 1000\nmonitor 2000", "monitor 2000",
     lambda n: twice("monitor", "polvex.vtl", n, "monitor 1000", n + 1, "monitor 2000")),
    ("Polvex-instrument", "DIST_DET", "DIST_DET 1000.0000\nDIST_DET 990", "DIST_DET 990",
     lambda n: twice("DIST_DET", "k3e.instr", n, "DIST_DET 1000.0000", n + 1, "DIST_DET 990")),
    ("Soltren", "threshold", "threshold 5\nthreshold 40", "threshold 40",
     lambda n: twice("threshold", "soltren.vtl", n, "threshold 5", n + 1, "threshold 40")),
    ("Tessaly", "combine", "combine merged\ncombine other", "combine other",
     lambda n: twice("combine", "tessaly.vtl", n, "combine merged", n + 1, "combine other")),
    ("Lumeth", "eff", "eff eff.dat\neff missing.dat", "eff missing.dat",
     lambda n: twice("eff", "lumeth.vtl", n, "eff eff.dat", n + 1, "eff missing.dat")),
    ("Brethil", "width", "width 4\nwidth 8", "width 8",
     lambda n: twice("width", "brethil.vtl", n, "width 4", n + 1, "width 8")),
    ("Tunor", "TOL", "TOL 1e-06\nTOL 1e-05", "TOL 1e-05",
     lambda n: twice("TOL", "job.vtl", n, "TOL 1e-06", n + 1, "TOL 1e-05")),
    ("Tunor-instrument", "WAVE", "WAVE 1.200000\nWAVE 1.21", "WAVE 1.21",
     lambda n: twice("WAVE", "inst.txt", n, "WAVE 1.200000", n + 1, "WAVE 1.21")),
    *[(p, "DET", "DET 488.0\nDET 490", "DET 490",
       lambda n: twice("DET", "r.usr", n, "DET 488.0", n + 1, "DET 490")) for p in ("Tarvo", "TarvoLegacy")],
]


@pytest.mark.parametrize("name,keyword,written,like,note", TWICE_LINES, ids=[f"{c[0]}-{c[1]}" for c in TWICE_LINES])
def test_job_keyword_given_twice(tmp_path, example, name, keyword, written, like, note):
    program = PROGRAMS[name]
    folder, _, _ = example(name, None)
    edited = with_line((folder / program.job).read_text(), keyword, written, program.head).splitlines()
    said = NOTED[name] + note(edited.index(written.split("\n")[0]) + 1)
    check_same_results(tmp_path, example, name, keyword, written, said, like)


def check_same_results(tmp_path, example, name, keyword, written, said, like):
    """The program's example with keyword's line written so ends well, with
    the line said (none: no line names what was written), and gives the
    results of the job whose keyword's line is like, NeXus files dataset by
    dataset."""
    program = PROGRAMS[name]
    d = tmp_path / "run"
    _, results, inputs = example(name, d)
    job = d / program.job
    job.write_text(with_line(job.read_text(), keyword, written, program.head))
    for f in results:  # the good run's results go: the run writes its own
        (d / f).unlink()
    rc, out = run(program.name, d, program.args)
    assert rc == 0, out[-3000:]
    lines = out.splitlines()
    if said is None:
        assert [l for l in lines if written in l] == [], out[-3000:]
    else:
        assert lines.count(said) == 1, out[-3000:]
    like_folder, want, _ = example(name, None, keyword, like)
    got = [f for f in files_of(d) if f not in inputs and f not in program.records]
    assert sorted(got) == sorted(want)
    assert [f for f in want if not same_file(d / f, like_folder / f)] == []
