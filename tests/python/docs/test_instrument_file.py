"""The instrument-file section of docs/file-formats.md is the reader's: its
table of keywords holds every keyword and second name the reader's source
compares a line with, and nothing else; every keyword it marks "carried"
changes nothing of what a program writes (each program that reads an
instrument file runs its shipped example with every carried keyword added,
set to values unlike any default, and writes the same results); a keyword
whose values do not read stops each program with the file and the keyword."""
import re
import shutil
import subprocess
import sys

import pytest

from conftest import SOURCE_DIR, build_dir, tool_env
from nexus_files import same_file
from ombrix_files import make_example
from test_file_formats import code, table

sys.path.insert(0, str(SOURCE_DIR / "tools"))
from example_kit import polvex, soltren, tessaly, tunor  # noqa: E402

READER = SOURCE_DIR / "library" / "instruments" / "vtlo_instrm_file.cpp"


def reader_keywords():
    """The keywords the reader takes: the names of its one table of them,
    each row a name and its first name."""
    text = READER.read_text()
    table = text[text.index("constexpr Instrm_Keyword Instrm_Keywords[] = {"):]
    table = table[:table.index("};")]
    found = re.findall(r'\{"([^"]+)", "([^"]+)"\}', table)
    assert len(found) > 30, found  # the form of the table has not changed
    return [name for name, _ in found]


def page_rows():
    return table("instrument keywords")


def test_every_keyword_of_the_reader_has_its_row():
    """Every keyword and second name the reader takes is a keyword of a row
    (in backticks in its first cell), and every keyword of a row is one the
    reader takes, each in one row only."""
    on_page = [k for r in page_rows() for k in code(r["keyword"])]
    assert len(on_page) == len(set(on_page)), sorted(k for k in on_page if on_page.count(k) > 1)
    taken = reader_keywords()
    assert sorted(set(taken) - set(on_page)) == [], "read, but no row on the page"
    assert sorted(set(on_page) - set(taken)) == [], "a row on the page, but not read"


def test_every_row_says_whether_it_acts():
    """A row acts, and names the programs that use it, or is carried."""
    programs = {"Ombrix", "Tunor", "Polvex", "Soltren", "Tessaly"}
    for r in page_rows():
        assert r["kind"] in ("acts", "carried"), r
        named = programs & set(code(r["what it gives"]))
        if r["kind"] == "acts":
            assert named, r["keyword"]


# ---------------------------------------------------------------------------
# Carried keywords change no result.

def alpha_table(rows, cols, base):
    return [" ".join(f"{base + 0.001 * (i * cols + j):.4f}" for j in range(cols)) for i in range(rows)]


def carried_lines(folder, motors):
    """The lines that give each carried keyword (and second name) a value of
    its own, as (lines before the file's, lines after them). The efficiency
    tables come first, before the file's DIM_XZP, so they are 32 by 32."""
    (folder / "alphas.eff").write_text("\n".join(["efficiencies", *alpha_table(32, 32, 0.9), "sigma of them",
                                                  "next", *alpha_table(32, 32, 0.01), "shifts",
                                                  " ".join(["0.25"] * 32)]) + "\n")
    head = {
        "ALPHA_FILE": ["ALPHA_FILE alphas.eff"],
        "DET_ALPHAS": ["DET_ALPHAS", *alpha_table(32, 32, 1.1)],
        "DET_SIGMA_ALPHAS": ["DET_SIGMA_ALPHAS", *alpha_table(32, 32, 0.02)],
        "DET_SHIFTS": ["DET_SHIFTS", " ".join(["-0.5"] * 32)],
    }
    tail = {
        "INFO": ["INFO a description of no consequence"],
        "GEOM": ["GEOM 4 Kappa_4C"],
        "DIST_UNITS": ["DIST_UNITS cm"],
        "ANGL_UNITS": ["ANGL_UNITS rad"],
        "ROT_ORDER": ["ROT_ORDER zyx"],
        "WAVE_LIMITS": ["WAVE_LIMITS 0.3 9.5"],
        "WAV_LIMITS": ["WAV_LIMITS 0.4 8.5"],
        "TILT_ANGLES": ["TILT_ANGLES 5.0 -3.0 2.0"],
        "RESOL": ["RESOL 3.5"],
        "GAM+_LIMITS": ["GAM+_LIMITS 60.0 61.0"],
        "GAM-_LIMITS": ["GAM-_LIMITS -61.0 -60.0"],
        "NU_LIMITS": ["NU_LIMITS -0.5 0.5"],
        "X_LIMITS": ["X_LIMITS 1.0 2.0"],
        "Z_LIMITS": ["Z_LIMITS 1.0 2.0"],
        "UBMAT": ["UBMAT", "0.05 0.11 -0.02", "-0.12 0.04 0.03", "0.01 -0.02 0.15"],
        "SETTING": ["SETTING 0 1 0 -1 0 0 0 0 1"],
        "NUM_DISP": ["NUM_DISP 2"],
        "DISP_LIMITS": ["DISP_LIMITS", "tx -5 5 1.5", "ty -5 5 -2.5"],
        "RANGE_TIME": ["RANGE_TIME"] + [line for m in range(motors)
                                        for line in (f"motor{m + 1} 2", "10.0 1.5", "20.0 3.0")],
        "RESOLUTION_SURFACE": ["RESOLUTION_SURFACE 2 3", "1 2 3", "4 5 6"],
    }
    return head, tail


def ombrix_make(folder):
    make_example(folder, keep_truth=False)


# name: (make the example's inputs, command line, job file, run records that are no result)
PROGRAMS = {
    "Ombrix": (ombrix_make, ["example"], "example.vtl", {"example.log"}),
    "Polvex": (polvex.make, [], "polvex.vtl", set()),
    "Soltren": (soltren.make, ["soltren.vtl"], "soltren.vtl", set()),
    "Tessaly": (tessaly.make, [], "tessaly.vtl", set()),
    "Tunor": (tunor.make, ["job.vtl"], "job.vtl", set()),
}

CPU = re.compile(rb"^.*CPU.*$", re.M | re.I)
# The line a log says of a keyword the instrument file gives on two lines
# of different values (INFO, and WAVE_LIMITS with its second name): a note
# on the input, no result.
TWICE = re.compile(rb"^.* is given (twice|\d+ times) in .* with different values \(.*\): line \d+, the last, "
                   rb"is taken\n", re.M)


def run(name, folder):
    make, args, job, records = PROGRAMS[name]
    exe = build_dir() / "bin" / name
    env = tool_env()
    env.update(OMP_NUM_THREADS="1", OMBRIX_CLOCK="2026 12 28 10 00 00 000")
    before = {p for p in folder.rglob("*")}
    res = subprocess.run([str(exe), *args], cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         stdin=subprocess.DEVNULL, env=env, timeout=300)
    made = {str(p.relative_to(folder)) for p in folder.rglob("*") if p.is_file() and p not in before}
    return res.returncode, res.stdout.decode(errors="replace"), made - records


def instrument_of(folder, job):
    m = re.search(r"^instrument_file\s+(\S+)", (folder / job).read_text(), re.M | re.I)
    assert m, job
    return folder / m.group(1)


def same_result(a, b):
    if a.name.endswith(".log"):  # Tunor's log is its result; its CPU time is not
        return CPU.sub(b"", a.read_bytes()) == CPU.sub(b"", TWICE.sub(b"", b.read_bytes()))
    return same_file(a, b)


@pytest.mark.parametrize("name", sorted(PROGRAMS))
def test_carried_keywords_change_no_result(tmp_path, name):
    """The example as made, and the same with every carried keyword of the
    page added to its instrument file: the same results, file for file."""
    make, args, job, _ = PROGRAMS[name]
    plain, carried = tmp_path / "plain", tmp_path / "carried"
    plain.mkdir()
    make(plain)
    shutil.copytree(plain, carried)
    rc, out, made = run(name, plain)
    assert rc == 0 and made, out[-3000:]

    instr = instrument_of(carried, job)
    text = instr.read_text()
    motors = int(re.search(r"^NUM_ANG\s+(\d+)", text, re.M).group(1))
    assert motors > 0, text
    head, tail = carried_lines(carried, motors)
    kinds = {k: r["kind"] for r in page_rows() for k in code(r["keyword"])}
    assert sorted(head.keys() | tail.keys()) == sorted(k for k, v in kinds.items() if v == "carried")
    instr.write_text("\n".join([*(l for v in head.values() for l in v), text.rstrip("\n"),
                                *(l for v in tail.values() for l in v)]) + "\n")
    rc, out2, made2 = run(name, carried)
    assert rc == 0, out2[-3000:]
    assert made2 == made, (sorted(made), sorted(made2))
    differ = [f for f in sorted(made) if not same_result(plain / f, carried / f)]
    assert differ == [], differ


@pytest.mark.parametrize("name", sorted(PROGRAMS))
def test_a_value_that_does_not_read_stops_the_run(tmp_path, name):
    """A WAVE line whose value is a word: the program stops (exit status 1)
    naming the file and what it was reading."""
    make, args, job, _ = PROGRAMS[name]
    make(tmp_path)
    instr = instrument_of(tmp_path, job)
    instr.write_text(re.sub(r"^WAVE .*$", "WAVE one", instr.read_text(), count=1, flags=re.M))
    rc, out, _ = run(name, tmp_path)
    assert rc == 1 and f"Error in file: {instr.name}, reading the wavelength" in out, out[-3000:]
