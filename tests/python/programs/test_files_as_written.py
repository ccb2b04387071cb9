"""Job, instrument, crystal and configuration files as people write them read
as the plain files do, in every program: each program's shipped example
(inputs made as tools/example.sh makes them) runs once as made, then again
with its text inputs spoilt in a legal way, and the second run must give the
results of the first, byte for byte (NeXus files dataset by dataset):
- a tab for every blank (also after a keyword: "DIST_DET<TAB>400.0");
- a UTF-8 byte-order mark at the start of each file, as some editors write;
- every line indented, the keyword lines of every job among them (the
  instrument and crystal files of Ombrix's job, Tunor's keywords);
- comment lines ("!" or "#" after blanks) inside the blocks of a file: the
  rows of the instrument file's ANG_LIMITS ("  ! nu row next"), a phase of
  the crystal file, Tunor's phase, the job's keyword lines and scan list;
- the names of the scan list and the job's file names in double or single
  quotes.
Then the names the issue quoted, run by the programs that read them."""
import dataclasses
import re
import shutil
import sys
from typing import Callable

import pytest

from conftest import SOURCE_DIR, build_dir
from nexus_files import same_file
from program_runs import TARVO_RECORDS, files_of, good_runs, ombrix_example, run, tarvo_legacy_example

sys.path.insert(0, str(SOURCE_DIR / "tools"))
from example_kit import brethil, corvane, lumeth, ortel, ostrel, polvex, soltren, tarvo, tessaly, tunor  # noqa: E402

BOM = "\ufeff"


@dataclasses.dataclass
class Program:
    name: str
    make: Callable  # makes the example's inputs in a folder
    args: list  # the example's command line
    texts: list  # the text files it reads as input (job first)
    records: set = dataclasses.field(default_factory=set)  # written as the run goes, not results
    scan_list: bool = False  # the job's "scans n" block names scans
    # (file, text of a line inside a block): a comment goes before that line
    inside: list = dataclasses.field(default_factory=list)
    names: tuple = ()  # the job's keywords whose value is a file name
    # the lines of the job a tab is no blank in (Ortel's title, echoed as
    # written, and its reflection-source line, a file name when it holds a tab)
    as_written: tuple = ()
    label: str = ""


ANG_NU = ("  nu ", "  ! nu row next")

PROGRAMS = {p.label or p.name: p for p in [
    Program("Ombrix", ombrix_example, ["example"], ["example.vtl", "example.instr", "example.cry"], {"example.log"},
            scan_list=True, names=("instrument_file", "crystal_file"),
            inside=[("example.instr", *ANG_NU), ("example.cry", "  generator", "  ! the group next"),
                    ("example.cry", "   -0.14", "# second row"), ("example.vtl", "integrate", "! switches")]),
    Program("Polvex", polvex.make, [], ["polvex.vtl", "k3e.instr"], scan_list=True, names=("instrument_file",),
            inside=[("k3e.instr", *ANG_NU), ("polvex.vtl", "single", "# one pattern a scan")]),
    Program("Soltren", soltren.make, ["soltren.vtl"], ["soltren.vtl", "flat.instr"], scan_list=True,
            names=("instrument_file",),
            inside=[("flat.instr", *ANG_NU), ("soltren.vtl", "threshold", "  ! search")]),
    Program("Tessaly", tessaly.make, [], ["tessaly.vtl", "cyl.instr"], scan_list=True, names=("instrument_file",),
            inside=[("cyl.instr", *ANG_NU), ("tessaly.vtl", "combine", "! merged")]),
    Program("Lumeth", lumeth.make, ["lumeth.vtl"], ["lumeth.vtl", "fit.dat", "eff.dat"], scan_list=True,
            names=("fit", "eff"),
            inside=[("lumeth.vtl", "eff", "# efficiencies")]),
    Program("Corvane", corvane.make, ["corvane.vtl"], ["corvane.vtl", "mask.dat"], scan_list=True, names=("mask",),
            inside=[("corvane.vtl", "scans", "! the scans")]),
    Program("Brethil", brethil.make, ["brethil.vtl"], ["brethil.vtl"], names=("file_vana",),
            inside=[("brethil.vtl", "width", "! cells")]),
    Program("Ostrel", ostrel.make, [], ["ostrel.inp"]),
    Program("Tunor", tunor.make, ["job.vtl"], ["job.vtl", "inst.txt", "refl.txt"], {"job.log"},
            names=("INSTRUMENT_FILE", "REFLECTION_FILE"),
            inside=[("inst.txt", "  omega ", "  ! omega row next"), ("job.vtl", "TOL", "! the fit"),
                    ("job.vtl", "5.4", "! the cell next"), ("job.vtl", "0.11", "# second row")]),
    Program("Ortel", ortel.make, ["example.dat"], ["example.dat", "example.hkl"], as_written=(0, 5)),
    Program("Tarvo", tarvo.make, ["r"], ["r.usr"], TARVO_RECORDS),
    Program("TarvoLegacy", tarvo_legacy_example, ["r"], ["r.usr"], TARVO_RECORDS),
]}


def tabs(p, name, text):
    """Every blank a tab, but in the lines of the job a tab is no blank in."""
    lines = text.split("\n")
    return "\n".join(line if name == p.texts[0] and i in p.as_written else line.replace(" ", "\t")
                     for i, line in enumerate(lines))


def quoted(p, text, quote):
    """The names of the scan list and the file names of the job in quotes."""
    lines = text.split("\n")
    for i, line in enumerate(lines):
        w = line.split()
        if len(w) == 2 and w[0] in p.names:
            lines[i] = f"{w[0]} {quote}{w[1]}{quote}"
        if p.scan_list and w[:1] == ["scans"] and len(w) > 1:
            for k in range(i + 1, i + 1 + int(w[1])):
                lines[k] = f"{quote}{lines[k].strip()}{quote}"
    return "\n".join(lines)


def commented(p, name, text):
    """Comment lines before the lines of p.inside in file name, and inside
    the job's scan list."""
    for f, start, comment in p.inside:
        if f == name:
            assert start in text, (name, start)
            text = text.replace("\n" + start, "\n" + comment + "\n" + start, 1)
    if p.scan_list and name == p.texts[0]:
        text, n = re.subn(r"^(scans\s+\d+\n[^\n]*\n)", r"\1  ! the next scan\n# \n", text, count=1, flags=re.M)
        assert n == 1
    return text


def indented(p, name, text):
    """Every line of every keyword file indented by two blanks (Ortel's and
    Ostrel's lines are read by position: none of theirs)."""
    return "\n".join("  " + line if line else line for line in text.split("\n"))


SPOILS = {
    "tabs": tabs,
    "indented lines": indented,
    "byte-order mark": lambda p, name, text: BOM + text,
    "comments inside blocks": commented,
    "double quotes": lambda p, name, text: quoted(p, text, '"') if name == p.texts[0] else text,
    "single quotes": lambda p, name, text: quoted(p, text, "'") if name == p.texts[0] else text,
    "all at once": lambda p, name, text: BOM + tabs(p, name, commented(p, name, quoted(p, text, "'")
                                                                    if name == p.texts[0] else text)),
}


def applies(p, spoil):
    if spoil == "indented lines":
        return p.name not in ("Ortel", "Ostrel")
    if spoil == "comments inside blocks":
        return bool(p.inside)
    if spoil.endswith("quotes"):
        return p.scan_list or bool(p.names)
    return True


CASES = [(n, s) for n, p in PROGRAMS.items() for s in SPOILS if applies(p, s)]


def test_every_program_is_in_the_table():
    """Every program of bin/ that reads text files is here (Vorlin reads
    none), and each comment goes into a file the program reads."""
    built = {f.name for f in (build_dir() / "bin").iterdir()}
    assert built - {"Vorlin"} == set(PROGRAMS)
    for n, p in PROGRAMS.items():
        for f, _, _ in p.inside:
            assert f in p.texts, (n, f)


@pytest.fixture(scope="module")
def made(tmp_path_factory):
    return good_runs(tmp_path_factory, PROGRAMS)


@pytest.mark.parametrize("name,spoil", CASES, ids=[f"{n}-{s}" for n, s in CASES])
def test_spoilt_but_legal_inputs_give_the_plain_results(made, tmp_path, name, spoil):
    p = PROGRAMS[name]
    plain, results, _ = made(name)
    d = tmp_path / "run"
    shutil.copytree(plain, d, symlinks=True)
    for f in list(results):  # the good run's results go: the run writes them again
        (d / f).unlink()
    changed = False
    for f in p.texts:
        text = (plain / f).read_text()
        spoilt = SPOILS[spoil](p, f, text)
        changed = changed or spoilt != text
        (d / f).write_text(spoilt)
    assert changed
    rc, out = run(p.name, d, p.args)
    assert rc == 0, out[-3000:]
    now = {f for f in files_of(d) if f not in p.records and f not in set(files_of(plain)) - set(results)}
    assert now == set(results), out[-2000:]
    for f in results:
        assert same_file(plain / f, d / f), f


# The names the issue quoted, each through the programs that read it: the
# message of a missing scan names it without its quotes.
@pytest.mark.parametrize("name", ["Ombrix", "Soltren", "Polvex", "Tessaly", "Lumeth", "Corvane"])
def test_a_quoted_name_with_a_blank_is_taken_without_its_quotes(made, tmp_path, name):
    p = PROGRAMS[name]
    plain, _, _ = made(name)
    d = tmp_path / "run"
    shutil.copytree(plain, d, symlinks=True)
    job = d / p.texts[0]
    text = job.read_text()
    first = re.search(r"^scans\s+\d+\n(.*)$", text, re.M).group(1)
    (d / "my data").mkdir()
    shutil.copy(d / first.strip(), d / "my data" / "scan F.nxs")
    job.write_text(text.replace("\n" + first + "\n", '\n"my data/scan F.nxs"\n', 1))
    rc, out = run(p.name, d, p.args)
    assert '"my data' not in out, out[-2000:]
    assert rc == 0, out[-3000:]
    assert "scan F" in out or any("scan F" in f or "scan_F" in f for f in files_of(d) if "my data" not in f), \
        out[-2000:]


# The lines the issue quoted, each alone in an otherwise plain file: the run
# gives the plain run's results, and none of the messages the line once gave.
ONE_LINE = [
    ("Ombrix", "example.instr", "DIST_DET 200", "DIST_DET\t200"),
    ("Soltren", "flat.instr", "DIST_DET 400", "DIST_DET\t400"),
    ("Ombrix", "example.instr", "NUM_ANG 5", "NUM_ANG\t5"),
    ("Soltren", "flat.instr", "NUM_ANG 5", "NUM_ANG\t5"),
    ("Ombrix", "example.instr", "\n  nu ", "\n  ! nu row next\n  nu "),
    ("Soltren", "flat.instr", "\n  nu ", "\n  ! nu row next\n  nu "),
    ("Ombrix", "example.cry", "\n  ubmat", "\n\tubmat"),
    ("Ombrix", "example.cry", "", BOM),
    ("Ombrix", "example.vtl", "instrument_file example.instr", "instrument_file\texample.instr"),
    ("Soltren", "soltren.vtl", "instrument_file flat.instr", "instrument_file\tflat.instr"),
    ("Ombrix", "example.vtl", "", BOM),
    ("Soltren", "soltren.vtl", "", BOM),
]
ONCE_SAID = ("no positive detector distance", "Number of angular motors missing", "No UB matrix given",
             "No instrument file specified", "No phase specified", "Instrument file not found",
             "reading the angular names")


def run_with_line(made, tmp_path, name, file, old, new):
    """The run of program name on its plain inputs but old of file made new
    (run_edited, in tmp_path/run): (exit code, output, plain folder, plain
    results, run folder)."""
    plain, results, _ = made(name)
    rc, out, d, _ = run_edited(made, tmp_path, name, file, old, new, "run")
    return rc, out, plain, results, d


@pytest.mark.parametrize("name,file,old,new", ONE_LINE, ids=[f"{n}-{f}-{w!r}" for n, f, _, w in ONE_LINE])
def test_each_quoted_line_alone_gives_the_plain_results(made, tmp_path, name, file, old, new):
    rc, out, plain, results, d = run_with_line(made, tmp_path, name, file, old, new)
    assert rc == 0, out[-3000:]
    assert not any(m in out for m in ONCE_SAID), out[-2000:]
    for f in results:
        assert same_file(plain / f, d / f), f


# A known keyword followed at once by "=", ":" or "," (and KEY = value) is
# read as that keyword, the separator dropped, in every keyword reader: each
# way of writing the line gives the run of the plain line, byte for byte.
# Each case is (program, file, old, plain): the plain run has the text old
# of the file made plain, whose first line is the keyword's; the run without
# that line must differ or stop (so the keyword is one the outputs show, with
# a default or without), and never may a way of writing it give that run.
SEPARATORS = ["=", ": ", ", ", ",", " = "]
SEPARATED = [
    # the instrument file, through each program that reads it
    ("Ombrix", "example.instr", "WAVE 1.000000", "WAVE 1.000000"),
    ("Ombrix", "example.instr", "DET_OFF 0.0 0.0 0.0", "DET_OFF 3.0 6.0 -2.0"),
    ("Ombrix", "example.instr", "DATA_ORDERING bottom-left col-major", "DATA_ORDERING bottom-left col-major"),
    ("Ombrix", "example.instr", "DIST_DET 200.0000", "DIST_DET 200.0000"),
    ("Ombrix", "example.instr", "NUM_ANG 5", "NUM_ANG 5"),
    ("Soltren", "flat.instr", "WAVE 1.200000", "WAVE 1.200000"),
    ("Soltren", "flat.instr", "DET_OFF 0.000000 0.000000 0.000000", "DET_OFF 3.0 6.0 -2.0"),
    ("Soltren", "flat.instr", "DATA_ORDERING bottom-left col-major", "DATA_ORDERING bottom-left col-major"),
    ("Soltren", "flat.instr", "DIST_DET 400.0000", "DIST_DET 400.0000"),
    ("Polvex", "k3e.instr", "GAPS_CA_AN 2.500000 2.000000", "GAPS_CA_AN 2.500000 2.000000"),
    ("Polvex", "k3e.instr", "DIST_DET 1000.0000", "DIST_DET 1000.0000"),
    ("Tessaly", "cyl.instr", "DIST_DET 500.0000", "DIST_DET 500.0000"),
    ("Tessaly", "cyl.instr", "GAPS_CA_AN 4.000000 4.000000", "GAPS_CA_AN 4.000000 4.000000"),
    ("Tunor", "inst.txt", "WAVE 1.200000", "WAVE 1.200000"),
    ("Tunor", "inst.txt", "DET_OFF 0.700000 -1.100000 0.700000", "DET_OFF 0.700000 -1.100000 0.700000"),
    # the crystal file
    ("Ombrix", "example.cry", "  generator GEN", "  generator GEN"),
    # the jobs
    ("Ombrix", "example.vtl", "monitor 100000.0", "monitor 50000.0"),
    ("Ombrix", "example.vtl", "srang 0.0000 0.5000", "srang 0.0000 0.3500"),
    ("Ombrix", "example.vtl", "instrument_file example.instr", "instrument_file example.instr"),
    ("Ombrix", "example.vtl", "crystal_file example.cry", "crystal_file example.cry"),
    ("Ombrix", "example.vtl", "scans 3", "scans 3"),
    ("Soltren", "soltren.vtl", "threshold 5", "threshold 40"),
    ("Soltren", "soltren.vtl", "instrument_file flat.instr", "instrument_file flat.instr"),
    ("Soltren", "soltren.vtl", "scans 2", "scans 2"),
    ("Polvex", "polvex.vtl", "monitor 1000", "monitor 1000"),
    ("Polvex", "polvex.vtl", "rectangle 200 128", "rectangle 200 128"),
    ("Polvex", "polvex.vtl", "instrument_file k3e.instr", "instrument_file k3e.instr"),
    ("Polvex", "polvex.vtl", "scans 2", "scans 2"),
    ("Tessaly", "tessaly.vtl", "instrument_file cyl.instr", "instrument_file cyl.instr"),
    ("Tessaly", "tessaly.vtl", "combine merged", "combine merged"),
    ("Tessaly", "tessaly.vtl", "scans 2", "scans 2"),
    ("Lumeth", "lumeth.vtl", "fit fit.dat", "fit fit.dat"),
    ("Lumeth", "lumeth.vtl", "scans 2", "scans 2"),
    ("Corvane", "corvane.vtl", "mask mask.dat", "mask mask.dat"),
    ("Brethil", "brethil.vtl", "file_vana vana.nxs", "file_vana vana.nxs"),
    ("Brethil", "brethil.vtl", "file_eff calbrin.eff", "file_eff calbrin.eff"),
    ("Tunor", "job.vtl", "INSTRUMENT_FILE inst.txt", "INSTRUMENT_FILE inst.txt"),
    ("Tunor", "job.vtl", "GEOMETRY nb", "GEOMETRY nb"),
    ("Tunor", "job.vtl", "PHASE 0 1 T", "PHASE 0 1 T"),
    ("Tunor", "job.vtl", "TOL 1e-06", "TOL 1e-06"),
    ("Tunor", "job.vtl", "MAXFUN 5000", "MAXFUN 3"),
    ("Tunor", "job.vtl", "VARY offset_x", "VARY offset_x"),
    ("Tunor", "job.vtl", "GEOMETRY nb", "WAVE 1.25\nGEOMETRY nb"),
    ("Tunor", "job.vtl", "GEOMETRY nb", "OFFSET_X 0.5\nGEOMETRY nb"),
    # Tarvo's configuration in keyword mode, in both builds
    ("Tarvo", "r.usr", "DET 488.0", "HOR 2.0\nDET 488.0"),
    ("Tarvo", "r.usr", "DET 488.0", "MON 500\nDET 488.0"),
    ("Tarvo", "r.usr", "IJK 5 20 9 24 1 40", "IJK 5 20 9 24 1 40"),
    ("TarvoLegacy", "r.usr", "DET 488.0", "HOR 2.0\nDET 488.0"),
    ("TarvoLegacy", "r.usr", "DET 488.0", "MON 500\nDET 488.0"),
    ("TarvoLegacy", "r.usr", "IJK 5 20 9 24 1 40", "IJK 5 20 9 24 1 40"),
]


def run_edited(made, tmp_path, name, file, old, new, sub):
    """The run of program name on its plain inputs, old of file made new
    (new put before the text for no old), in tmp_path/sub: (exit code,
    output, its folder, the names of the files it wrote: every file that is
    no input)."""
    p = PROGRAMS[name]
    plain, results, inputs = made(name)
    d = tmp_path / sub
    shutil.copytree(plain, d, symlinks=True)
    for f in files_of(d):
        if f not in inputs:
            (d / f).unlink()
    text = (plain / file).read_text()
    assert not old or old in text, (file, old)
    (d / file).write_text(new + text if not old else text.replace(old, new, 1))
    rc, out = run(p.name, d, p.args)
    return rc, out, d, {f for f in files_of(d) if f not in inputs}


def same_outputs(p, a, b, names):
    """The files names of folders a and b hold the same: results by their
    content (a NeXus file dataset by dataset), records but for their lines
    of CPU time."""
    for f in names:
        if f in p.records:
            keep = [[line for line in (x / f).read_bytes().split(b"\n") if b"CPU" not in line] for x in (a, b)]
            if keep[0] != keep[1]:
                return False
        elif not same_file(a / f, b / f):
            return False
    return True


def separated(plain, sep):
    """The plain text with its first line's keyword followed by sep instead
    of its first blank."""
    first, _, rest = plain.partition("\n")
    lead = len(first) - len(first.lstrip())
    k = first.index(" ", lead)
    return first[:k] + sep + first[k + 1:] + ("\n" + rest if rest else "")


@pytest.mark.parametrize("name,file,old,plain", SEPARATED,
                         ids=[f"{n}-{f}-{p.split()[0]}-{i}" for i, (n, f, _, p) in enumerate(SEPARATED)])
def test_a_keyword_and_its_separator_read_as_the_plain_line(made, tmp_path, name, file, old, plain):
    p = PROGRAMS[name]
    rc, out, want, names = run_edited(made, tmp_path, name, file, old, plain, "plain")
    assert rc == 0, out[-3000:]
    keyword_line = plain.split("\n")[0]
    rest = plain[len(keyword_line) + 1:] if "\n" in plain else ""
    rc0, _, without, names0 = run_edited(made, tmp_path, name, file, old, rest, "without")
    assert rc0 != 0 or names0 != names or not same_outputs(p, want, without, names), \
        f"{keyword_line!r} changes nothing the run writes"
    for k, sep in enumerate(SEPARATORS):
        written = separated(plain, sep)
        rc1, out1, got, names1 = run_edited(made, tmp_path, name, file, old, written, f"way{k}")
        assert rc1 == 0, (written, out1[-3000:])
        assert names1 == names, (written, out1[-2000:])
        assert same_outputs(p, want, got, names), written


# A keyword glued to its value by a character that is no separator is an
# unknown word, and the stop line about that keyword names it as written.
GLUED = " is read as an unknown word: a blank or a tab ends a keyword"
GLUED_LINES = [
    ("Ombrix", "example.instr", "DIST_DET 200", "DIST_DET;200",
     " => Ombrix stopped!: get_instrument: Instrument file example.instr gives no positive detector distance "
     "(DIST_DET 0; DIST_DET;200.0000" + GLUED + ")"),
    ("Soltren", "flat.instr", "DIST_DET 400", "DIST_DET/400",
     " => Fatal error: Instrument file flat.instr gives no positive detector distance (DIST_DET 0; DIST_DET/400.0000"
     + GLUED + ")"),
    ("Ombrix", "example.instr", "NUM_ANG 5", "NUM_ANG;5",
     " => Ombrix stopped!: get_instrument: Error in file: example.instr, Number of angular motors missing! "
     "(NUM_ANG;5" + GLUED + ")"),
    ("Ombrix", "example.cry", "\n  ubmat", "\n  ubmat.",
     " => Ombrix stopped!: read_phase: No UB matrix given for phase 1 (ubmat." + GLUED + ")"),
    ("Ombrix", "example.vtl", "instrument_file example.instr", "instrument_file;example.instr",
     " => Ombrix stopped!: get_instrument: No instrument file specified in the VTL file example.vtl "
     "(instrument_file;example.instr" + GLUED + ")"),
    ("Ombrix", "example.vtl", "crystal_file example.cry", "crystal_file;example.cry",
     " => Ombrix stopped!: get_phase: No phase specified in the VTL file example.vtl "
     "(crystal_file;example.cry" + GLUED + ")"),
    ("Soltren", "soltren.vtl", "instrument_file flat.instr", "instrument_file;flat.instr",
     " => Fatal error: Instrument file not found in vtl file soltren.vtl (instrument_file;flat.instr" + GLUED + ")"),
    ("Polvex", "polvex.vtl", "instrument_file k3e.instr", "instrument_file;k3e.instr",
     " => Polvex stopped!: read_vtl: no instrument file given (instrument_file;k3e.instr" + GLUED + ")"),
    ("Tessaly", "tessaly.vtl", "instrument_file cyl.instr", "instrument_file;cyl.instr",
     "     => Tessaly stopped!: read_vtl: no instrument file given (instrument_file;cyl.instr" + GLUED + ")"),
    ("Tunor", "job.vtl", "INSTRUMENT_FILE inst.txt", "INSTRUMENT_FILE;inst.txt",
     " => Tunor stopped!: Error! Instrument was not given in job.vtl (INSTRUMENT_FILE;inst.txt" + GLUED + ")"),
]


@pytest.mark.parametrize("name,file,old,new,said", GLUED_LINES, ids=[f"{n}-{w!r}" for n, _, _, w, _ in GLUED_LINES])
def test_a_keyword_glued_to_its_value_is_named_as_written(made, tmp_path, name, file, old, new, said):
    rc, out, _, _, _ = run_with_line(made, tmp_path, name, file, old, new)
    assert rc == 1, out[-3000:]
    assert said in out.splitlines(), out[-2000:]


# A counted list and its lines agree, or the run stops before it writes
# anything, naming the count, the job and the first line left over: each
# program's scan list counted one short (its last scan line left over, as
# when a scan is added and the count forgotten) and one too many.
LEFT_OVER = " is followed by more lines than it counts: line {line}, {text}, is no keyword (count it, or make it a comment)"
COUNTED = {  # program: (the stop of a list too short, of a line left over), {n} the count, {k} the scans
    "Ombrix": (" => Ombrix stopped!: get_scans: Error reading numors: scans {n} in example.vtl is followed by {k} scan lines",
               " => Ombrix stopped!: get_scans: scans {n} in example.vtl" + LEFT_OVER),
    "Polvex": (" => Polvex stopped!: read_vtl: error reading scan list: scans {n} in polvex.vtl is followed by {k} scan "
               "lines", " => Polvex stopped!: read_vtl: scans {n} in polvex.vtl" + LEFT_OVER),
    "Tessaly": ("     => Tessaly stopped!: read_vtl: error reading scan list: scans {n} in tessaly.vtl is followed by {k} "
                "scan lines", "     => Tessaly stopped!: read_vtl: scans {n} in tessaly.vtl" + LEFT_OVER),
    "Soltren": (" => Fatal error: Error reading vtl file soltren.vtl: scans {n} is followed by {k} lines",
                " => Fatal error: Error reading vtl file soltren.vtl: scans {n}" + LEFT_OVER),
    "Lumeth": (" => Error reading VTL file lumeth.vtl: scans {n} is followed by {k} lines",
               " => Error reading VTL file lumeth.vtl: scans {n}" + LEFT_OVER),
    "Corvane": (" => Error reading VTL file corvane.vtl: scans {n} is followed by {k} lines",
                " => Error reading VTL file corvane.vtl: scans {n}" + LEFT_OVER),
}
COUNTED_CASES = [(n, d) for n in COUNTED for d in (-1, 1)]


@pytest.mark.parametrize("name,off", COUNTED_CASES, ids=[f"{n}-{'short' if d > 0 else 'left over'}"
                                                        for n, d in COUNTED_CASES])
def test_a_scan_list_and_its_count_agree_or_the_run_stops(made, tmp_path, name, off):
    p = PROGRAMS[name]
    plain, results, inputs = made(name)
    job = p.texts[0]
    lines = (plain / job).read_text().split("\n")
    at = next(i for i, line in enumerate(lines) if line.startswith("scans "))
    k = int(lines[at].split()[1])
    assert all(line.strip() for line in lines[at + 1:at + 1 + k]) and not any(lines[at + 1 + k:]), "the list ends the job"
    n = k + off
    short, left = COUNTED[name]
    said = short.format(n=n, k=k) if off > 0 else left.format(n=n, line=at + 1 + k, text=lines[at + k].strip())
    new = "\n".join(lines[:at] + [f"scans {n}"] + lines[at + 1:])
    rc, out, d, wrote = run_edited(made, tmp_path, name, job, lines[at] + "\n", f"scans {n}\n", "run")
    assert (d / job).read_text() == new
    assert rc == 1, out[-3000:]
    assert said in out.splitlines(), out[-2000:]
    assert {f for f in wrote if f not in p.records} == set(), out[-2000:]


# A unit glued to the wavelength or the distance: the run stops with the
# text as written, in every reader of the instrument file's numbers and in
# Tunor's job.
UNIT_GLUED = [
    ("Ombrix", "example.instr", "WAVE 1.000000", "WAVE 1.000000A",
     " => Ombrix stopped!: get_instrument: Error in file: example.instr, reading the wavelength (WAVE 1.000000A "
     "cannot be read as a real)"),
    ("Soltren", "flat.instr", "DIST_DET 400.0000", "DIST_DET 400.0000mm",
     " => Fatal error: Error in file: flat.instr, reading the distance sample-detector (DIST_DET 400.0000mm cannot "
     "be read as a real)"),
    ("Polvex", "k3e.instr", "DIST_DET 1000.0000", "DIST_DET 1000.0000mm",
     " => Polvex stopped!: Error in file: k3e.instr, reading the distance sample-detector (DIST_DET 1000.0000mm "
     "cannot be read as a real)"),
    ("Tessaly", "cyl.instr", "DIST_DET 500.0000", "DIST_DET 500.0000 mm",  # a word after the value: read
     None),
    ("Tessaly", "cyl.instr", "DIST_DET 500.0000", "DIST_DET 500.0000mm",
     "     => Tessaly stopped!: Error in file: cyl.instr, reading the distance sample-detector (DIST_DET 500.0000mm "
     "cannot be read as a real)"),
    ("Tunor", "inst.txt", "WAVE 1.200000", "WAVE 1.200000A",
     " => Tunor stopped!: Error in file: inst.txt, reading the wavelength (WAVE 1.200000A cannot be read as a real)"),
    ("Tunor", "job.vtl", "GEOMETRY nb", "WAVE 1.2A\nGEOMETRY nb",
     " => Tunor stopped!: Error while reading wavelength: WAVE 1.2A cannot be read as a real"),
]


@pytest.mark.parametrize("name,file,old,new,said", UNIT_GLUED,
                         ids=[f"{n}-{w.splitlines()[0]!r}" for n, _, _, w, _ in UNIT_GLUED])
def test_a_unit_glued_to_a_number_is_named_as_written(made, tmp_path, name, file, old, new, said):
    rc, out, plain, results, d = run_with_line(made, tmp_path, name, file, old, new)
    if said is None:
        assert rc == 0, out[-3000:]
        for f in results:
            assert same_file(plain / f, d / f), f
        return
    assert rc == 1, out[-3000:]
    assert said in out.splitlines(), out[-2000:]


# A list one short whose next line is a keyword (the count raised by one, the
# job's keyword line before the list moved after it): the keyword is no
# scan, and the run stops before it writes anything, naming the count.
@pytest.mark.parametrize("name", list(COUNTED))
def test_a_scan_list_one_short_before_a_keyword_stops_the_run(made, tmp_path, name):
    p = PROGRAMS[name]
    plain, _, _ = made(name)
    job = p.texts[0]
    lines = (plain / job).read_text().split("\n")
    at = next(i for i, line in enumerate(lines) if line.startswith("scans "))
    k = int(lines[at].split()[1])
    keyword = lines[at - 1]
    assert keyword.split()[0] not in ("scans", "!"), keyword
    old = "\n".join(lines[at - 1:at + 1 + k]) + "\n"
    new = "\n".join([f"scans {k + 1}"] + lines[at + 1:at + 1 + k] + [keyword]) + "\n"
    rc, out, d, wrote = run_edited(made, tmp_path, name, job, old, new, "run")
    assert rc == 1, out[-3000:]
    assert COUNTED[name][0].format(n=k + 1, k=k) in out.splitlines(), out[-2000:]
    assert {f for f in wrote if f not in p.records} == set(), out[-2000:]


# A row after the rows a block holds (a line of numbers cannot be a keyword;
# a motor's row after the motors NUM_ANG counts) stops the run before it
# writes anything, naming the block, its count and the line, as a scan not
# counted does.
ROWS_LEFT_OVER = [
    ("Ombrix", "example.cry", "0.079788820\n", "0.079788820\n    0.0 0.0 0.1\n",
     " => Ombrix stopped!: read_phase: ubmat of phase 1 in example.cry takes 3 rows: line 7, 0.0 0.0 0.1, after "
     "them is no keyword (remove it, or make it a comment)"),
    ("Ombrix", "example.instr", "NUM_ANG 5", "NUM_ANG 4",
     " => Ombrix stopped!: get_instrument: Error in file: example.instr, NUM_ANG 4 is followed by more lines than it "
     "counts: line 20, phi -180.000 180.000 0.0000 1.0, is no keyword (count it, or make it a comment)"),
]


@pytest.mark.parametrize("case", range(2), ids=["ombrix-ubmat", "ombrix-motors"])
def test_a_row_after_the_rows_of_a_block_stops_the_run(made, tmp_path, case):
    name, file, old, new, said = ROWS_LEFT_OVER[case]
    rc, out, d, wrote = run_edited(made, tmp_path, name, file, old, new, "run")
    assert rc == 1, out[-3000:]
    assert said in out.splitlines(), out[-2000:]
    assert {f for f in wrote if f not in PROGRAMS[name].records} == set(), out[-2000:]


# A keyword of the instrument file glued to its value by a character that is
# no separator, with a default and given on no line of its own: its default
# is taken, and said once, by each program that reads the file.
INSTRUMENT_GLUED = [
    ("Ombrix", "example.instr", "DATA_ORDERING bottom-left", "DATA_ORDERING;bottom-left", "      "),
    ("Soltren", "flat.instr", "DATA_ORDERING ", "DATA_ORDERING;", " => "),
    ("Polvex", "k3e.instr", "DET_OFF ", "DET_OFF;", "     => "),
    ("Tessaly", "cyl.instr", "DET_OFF ", "DET_OFF;", "     => "),
]


@pytest.mark.parametrize("name,file,old,new,lead", INSTRUMENT_GLUED, ids=[c[0] for c in INSTRUMENT_GLUED])
def test_an_instrument_keyword_glued_to_its_value_is_said_where_its_default_is_taken(made, tmp_path, name, file,
                                                                                     old, new, lead):
    plain, _, _ = made(name)
    text = (plain / file).read_text()
    assert old in text, (file, old)
    line = next(l for l in text.splitlines() if l.startswith(old)).replace(old, new, 1)
    word = line.split()[0]
    keyword = old.split()[0]
    rc, out, d, wrote = run_edited(made, tmp_path, name, file, old, new, "run")
    said = f"{lead}Instrument file {file} gives no {keyword} ({word}{GLUED}): its default is taken"
    assert out.splitlines().count(said) == 1, out[-3000:]
