"""Tarvo's set-up as a process in a temporary working folder: the command
line and its file code, refused configurations, the output set on a first
and a second run, an output file that cannot be opened, and the efficiency
file. The console is compared exactly and the exit status checked. The
runs name numors that are not there: after the set-up they end with status
1, no numor of the intervals having been read, and so leave no result file
(only the listing and "debug.inf", the run's own records) and the results
of an earlier run as they were."""
import os
import re
import subprocess

import pytest

from conftest import build_dir


def tarvo(cwd, *args, env=None, build="Tarvo"):
    exe = build_dir() / "bin" / build
    if not exe.exists():
        pytest.fail(f"{exe} was not built")
    res = subprocess.run([str(exe), *args], cwd=cwd, capture_output=True, text=True,
                         stdin=subprocess.DEVNULL, timeout=60, env=env)
    return res.returncode, res.stdout


def after_echo(lines):
    """The console after the echo of the numor intervals."""
    i = 0
    while i < len(lines) and re.fullmatch(r" +-?\d+ +-?\d+", lines[i]):
        i += 1
    return lines[i:]


def line84(text, col):
    return (" " * (col - 1) + text).ljust(84)


def banner(rows=32, cols=32, p1="2.000", p2="2.000"):
    return ["", "-" * 84, line84("PROGRAM: Tarvo", 34), " " * 84,
            line84("Integration of area-detector numors: strong peaks modelled as ellipsoids,", 9),
            line84("weak peaks integrated with the shapes of a library of strong ones.", 9),
            line84("History: raw numors of k5 and k12 first, NeXus scans of two layouts later.", 9),
            " " * 84,
            line84("This new version is able to read the OXN NEXUS files from k5 and k12", 9),
            "-" * 84, "",
            f" Detector dimensions.  Number of pixels: {rows:3d} x {cols:3d}",
            f"                             Pixel size: {p1:>6} x {p2:>6} (mm^2)", " "]


def config(data, extra=""):
    return f"TARVO\nINS k12\nDAT {data}\nNUM\n1000 1001\n{extra}"


def opened(name, mode):
    return f"  -> {name} Opened as Mode: {mode}"


NONE = "; none of the results of this run was put in place"


def cannot(name, mode):
    return f"  -> Cannot Open {name} as Mode: {mode}"


def first_run(code, twin=False):
    lines = [opened(code + ".ans", "Unknown")]
    for ext, a, b in ((".col", "Append", "New"), (".qev", "Append", "New"), (".lib", "Old", "New")):
        lines += [cannot(code + ext, a), opened(code + ext, b)]
    lines += [opened(code + e, "Unknown") for e in (".flg", ".ubm", ".fly")]
    lines += [cannot(code + ".msk", "Old"), opened(code + ".msk", "Unknown")]
    return lines


def second_run(code):
    return ([opened(code + ".ans", "Unknown"), opened(code + ".col", "Append"), opened(code + ".qev", "Append"),
             opened(code + ".lib", "Old")] + [opened(code + e, "Unknown") for e in (".flg", ".ubm", ".fly")]
            + [opened(code + ".msk", "Old")])


# Without the optional alphas.dat: one line of the efficiency taken.
EFF = [" => No alphas.dat in the working folder: every detector efficiency is 1"]


NO_NUMOR_READ = " => Message Error: No numor of the intervals could be read"
# The run's results: put in place only by a run that read a numor.
RESULTS = (".col", ".qev", ".lib", ".flg", ".ubm", ".fly", ".msk")


def ended_reading_no_numor(rc, out):
    """The run went through its set-up and its numors, none of which exist."""
    return rc == 1 and NO_NUMOR_READ in out.split("\n")


@pytest.fixture
def work(tmp_path):
    (tmp_path / "data").mkdir()
    return tmp_path


def test_no_argument(work):
    rc, out = tarvo(work)
    assert rc == 1
    assert out == " => Error in: Tarvo_Setup\n => Message Error: No Configuration File\n"
    rc, out = tarvo(work, "")
    assert (rc, out) == (1, " => Error in: Tarvo_Setup\n => Message Error: No Configuration File\n")


def test_missing_and_empty_configuration(work):
    rc, out = tarvo(work, "nothere")
    assert rc == 1
    assert out == " => Error in: Tarvo_Setup\n => Message Error: The file: nothere.usr does not exist\n"
    (work / "folder.usr").mkdir()
    rc, out = tarvo(work, "folder")
    assert (rc, out) == (1, " => Error in: Tarvo_Setup\n => Message Error: The file: folder.usr is a folder\n")
    (work / "folder.usr").rmdir()
    (work / "empty.usr").write_text("")
    rc, out = tarvo(work, "empty")
    assert rc == 1
    assert out == " => Error in: Tarvo_Setup\n => Message Error: The file: empty.usr contains no lines !\n"
    assert sorted(p.name for p in work.iterdir()) == ["data", "empty.usr"]


TWICE = "NUM: numor 1005 is listed twice, in the lines 1001 1022 and 1005; a run takes each numor once."


@pytest.mark.parametrize("text,message", [
    ("TARVO\nINS ''\nNUM\n1000\n", "No instrument set in bad.usr."),
    ("TARVO\nINS ''\n", "No instrument set in bad.usr."),
    ("TARVO\nINS k12\n", "No numors intervals given in bad.usr. No numors to process."),
    ("TARVO\nINS k12\nDAT /nowhere/at/all\nNUM\n5\n", "The INSTRM directory: '/nowhere/at/all/' doesn't exist"),
    ("TARVO\nINS k12\nNUM\n5\nNPI 0 32 2 2\n", "NPI: the detector needs at least one pixel in each direction (0 x 32)."),
    ("0.2 1000\n300\n0 100 3 0\n2 30 2 30 1 30\n488\nk12 231\n",
     "No numors intervals given in bad.usr. No numors to process."),
    # a numor listed twice, in either form of the file: refused before any
    # numor is read (it gave two .col lines)
    ("TARVO\nINS k12\nNUM\n1001 1022\n1005\n", TWICE),
    ("0.2 1000\n300\n0 100 3 0\n2 30 2 30 1 30\n488\nk12 231\n1001 1022\n1005\n", TWICE),
])
def test_invalid_configuration(work, text, message):
    (work / "bad.usr").write_text(text)
    rc, out = tarvo(work, "bad")
    assert rc == 1
    rows = 0 if "NPI 0" in text else 32
    assert after_echo(out.split("\n")) == banner(rows=rows) + [" => Message Error: " + message, ""]
    assert sorted(p.name for p in work.iterdir()) == ["bad.usr", "data"]


def test_no_numor_under_an_empty_data_root(work):
    """No data folder given, the data root empty, numors 1 to 999999: the
    run says that no numor was found (it ran for about 18 minutes, looking
    for each numor in each cycle folder back to 1972) and stops."""
    root, tmp = work / "root", work / "tmp"
    root.mkdir()
    tmp.mkdir()
    (work / "bad.usr").write_text("TARVO\nINS K12\nNUM\n1 999999\n")
    rc, out = tarvo(work, "bad", env=dict(os.environ, OXNDATA=str(root), TEMP=str(tmp)))
    assert rc == 1
    assert after_echo(out.split("\n")) == banner() + [
        f" => Message Error: No numor of the intervals was found under {root}/",
        " => Message Error: Provided working directory string is empty", ""]
    assert sorted(p.name for p in work.iterdir()) == ["bad.usr", "data", "root", "tmp"]


@pytest.mark.parametrize("files,arg,read,code", [
    (["run1.usr"], "run1", "run1.usr", "run1"),
    (["run1.usr"], "run1.usr", "run1.usr", "run1"),
    (["jobs/run1.usr"], "jobs/run1", "jobs/run1.usr", "run1"),
    (["jobs/run1.usr"], "./jobs/run1.usr", "./jobs/run1.usr", "run1"),
    (["a.b.c.usr"], "a.b.c", "a.b.c.usr", "a"),
    (["run1.USR.usr"], "run1.USR", "run1.USR.usr", "run1"),
    ([".usr"], ".usr", ".usr", ""),
])
def test_argument_forms(work, files, arg, read, code):
    for f in files:
        (work / f).parent.mkdir(parents=True, exist_ok=True)
        (work / f).write_text(config(work / "data"))
    rc, out = tarvo(work, arg)
    assert ended_reading_no_numor(rc, out), out
    lines = out.split("\n")
    assert lines[0] == "        1000        1001"
    lines = after_echo(lines)
    assert lines[:14] == banner()
    assert lines[14:26] == first_run(code)
    assert sorted(p.name for p in work.iterdir()) == sorted({"data", "Ellipsoids", "debug.inf", code + ".ans",
                                                            files[0].split("/")[0]})
    assert f" Write integer H K L to {code}.col file.".ljust(132) in lines


def test_first_and_second_run(work):
    (work / "r.usr").write_text(config(work / "data"))
    rc, out = tarvo(work, "r")
    assert ended_reading_no_numor(rc, out), out
    lines = after_echo(out.split("\n"))
    assert lines[14:26] == first_run("r")
    assert lines[26:27] == EFF
    ans = (work / "r.ans").read_text().split("\n")
    assert ans[:14] == banner()
    assert ans[14:16] == ["", " General Parameters:"]
    assert ans[-3:] == ["", " No Dead-Time Correction Applied".ljust(132), ""]
    # The summary goes to the console as to .ans; the run follows it there.
    assert lines[27:27 + len(ans) - 15] == ans[14:-1]
    assert not any((work / ("r" + ext)).exists() for ext in RESULTS)
    # The results of a good run before: the run opens them as a second run
    # does, and leaves them as they were, the mask too (read and completed,
    # not written back).
    last_good = {ext: f"last good {ext}\n" for ext in RESULTS}
    last_good[".msk"] = (" " + "1" * 31 + "0\n") * 4
    for ext, text in last_good.items():
        (work / ("r" + ext)).write_text(text)
    rc, out = tarvo(work, "r")
    assert ended_reading_no_numor(rc, out), out
    assert after_echo(out.split("\n"))[14:22] == second_run("r")
    for ext, text in last_good.items():
        assert (work / ("r" + ext)).read_text() == text, ext
    assert not [p.name for p in work.iterdir() if p.name.startswith(".")]


def test_twin_file(work):
    twin = "TWI\n1 0 0\n0 1 0\n0 0 1\n"
    (work / "t.usr").write_text(config(work / "data", twin))
    for run in (1, 2):
        if run == 2:
            assert not (work / "t.twn").exists()
            (work / "t.twn").write_text("last good\n")
        rc, out = tarvo(work, "t")
        assert ended_reading_no_numor(rc, out), out
        lines = out.split("\n")
        i = lines.index(" UB-Matrix of Twin   :  1.000000  0.000000  0.000000")
        tail = [cannot("t.twn", "Append"), opened("t.twn", "New")] if run == 1 else [opened("t.twn", "Append")]
        assert lines[i + 3:i + 3 + len(tail)] == tail
        assert lines[i + 3 + len(tail):i + 6 + len(tail)] == ["", f" Treating Data from Directory {work}/data/", ""]
    assert (work / "t.twn").read_text() == "last good\n"


def test_output_file_that_cannot_be_opened(work):
    (work / "r.usr").write_text(config(work / "data"))
    (work / "r.qev").mkdir()
    rc, out = tarvo(work, "r")
    assert rc == 1
    lines = after_echo(out.split("\n"))
    # a file the run cannot open in either mode stops it, said once with
    # the system's reason
    assert lines[14:] == [opened("r.ans", "Unknown"), cannot("r.col", "Append"), opened("r.col", "New"),
                          cannot("r.qev", "New") + ": Is a directory" + NONE, ""]
    assert (work / "r.ans").read_text().split("\n")[:14] == banner()
    assert sorted(p.name for p in work.iterdir()) == ["data", "r.ans", "r.qev", "r.usr"]
    # The twin file fails the same way, at the end of the summary.
    (work / "r.qev").rmdir()
    (work / "t.usr").write_text(config(work / "data", "TWI\n1 0 0\n0 1 0\n0 0 1\n"))
    (work / "t.twn").mkdir()
    rc, out = tarvo(work, "t")
    assert rc == 1
    assert out.split("\n")[-2:] == [cannot("t.twn", "New") + ": Is a directory" + NONE, ""]


@pytest.mark.parametrize("build", ["Tarvo", "TarvoLegacy"])
@pytest.mark.parametrize("alphas,said", [
    (None, EFF),
    ("folder", ["Read_Detector_Efficiency_Matrix", " => Message Error: The detector efficiency matrix file could not be "
                "opened. Tarvo will consider an uniform efficiency of 1."]),
    ("1 2 3\n", ["Read_Detector_Efficiency_Matrix", " => Message Error: The detector efficiency matrix file could not be "
                 "read properly. Tarvo will consider an uniform efficiency of 1."]),
    ("1 2\n3 4 5\n", []),
], ids=["missing", "a folder", "one value short", "read"])
def test_efficiency_file(work, build, alphas, said):
    """A missing alphas.dat (it is optional) is said in one line of the
    efficiency taken, no error; one there that cannot be opened or read is
    the error of its routine; one read says nothing. The run goes on."""
    (work / "r.usr").write_text(config(work / "data", "NPI 2 2 1.0 1.0\nIJK 1 2 1 2 1 5\n"))
    if alphas == "folder":
        (work / "alphas.dat").mkdir()
    elif alphas is not None:
        (work / "alphas.dat").write_text(alphas)
    rc, out = tarvo(work, "r", build=build)
    assert ended_reading_no_numor(rc, out), out
    lines = [l for l in out.split("\n") if l.startswith(" => ") and ("alphas.dat" in l or "fficiency" in l)]
    assert [l if "Read_Detector_Efficiency_Matrix" not in l else "Read_Detector_Efficiency_Matrix"
            for l in lines] == said, out
    # the error's routine as each build names it
    if said and said[0] == "Read_Detector_Efficiency_Matrix":
        assert lines[0] == {"Tarvo": " => Error in: ", "TarvoLegacy": " => Error in Subroutine: "}[build] + said[0]
