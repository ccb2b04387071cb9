"""Every program with its outputs on a full disk: each file that a good run
of a small job writes straight into its place is, in a fresh folder, made a
link to /dev/full before the run (a write to it fails with "no space left";
the open succeeds); the run must end with exit status 1 and a message naming
that file. A result file is written under a temporary name and renamed into
place: a link in its place is replaced by the file, and the run completes.
Standard
output on /dev/full likewise ends the run with status 1 and a message on
standard error. A run of the same job without the link writes exactly the
files of the table, so an output added later must join it."""
import contextlib
import os
import pathlib
import resource
import signal
import subprocess
import sys

import numpy as np
import pytest

import frame_tools as ft
import ortel_files as orf
import small_jobs
from conftest import build_dir, tool_env

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "ombrix"))
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tarvo" / "synth"))
from synth import tarvo as tarvo_gen  # noqa: E402
import legacy_numors  # noqa: E402


# ---------------------------------------------------------------- the jobs
# Each makes the inputs of one small run in the folder and returns the
# command-line arguments (those of Ombrix, Polvex, Tunor, Soltren and
# Tessaly are small_jobs.py's).

def ortel_job(d):
    (d / "j.dat").write_text(orf.job("Test p0d-4c crystal", 3, ["1 0 0 11.4783 5.7392 0 0",
                                                              "0 1 0 11.4783 5.7392 0 90",
                                                              "0 0 1 11.4783 5.7392 90 0"], disk=2))
    return ["j.dat"]


def tarvo_job(d):
    data = d / "data"
    data.mkdir()
    t = tarvo_gen.write_run(str(data), raw_tool=None, layout="oxn", n_strong=3, n_weak=1, seed=3)
    (data / "truth.json").unlink()
    first, last = t["numors"][0]["numor"], t["numors"][-1]["numor"]
    (d / "r.usr").write_text(tarvo_gen.config_text(str(data), first, last, extra="DIF 2.0", add=1, ref=-1))
    return ["r"]


def tarvo_legacy_job(d):
    data = d / "data"
    data.mkdir()
    t = legacy_numors.write_run(str(data), n_strong=3, n_weak=1, seed=3)
    (data / "truth.json").unlink()
    legacy_numors.write_alphas(d / "alphas.dat")
    first, last = t["numors"][0]["numor"], t["numors"][-1]["numor"]
    (d / "r.usr").write_text(legacy_numors.keyword_config(str(data), first, last, add=1, ref=-1))
    return ["r"]


def tessaly_combined_job(d):
    small_jobs.tessaly(d)
    (d / "tessaly.vtl").write_text("instrument_file i.instr\ncombine all\nscans 2\na.nxs\nb.nxs\n")
    return []


def brethil_job(d):
    c = np.random.default_rng(5).integers(50, 3000, size=(1, 864, 128), dtype=np.int32)
    ft.calbrin_scan(d / "vana.nxs", c)
    (d / "job.vtl").write_text("FILE_VANA vana.nxs\n")
    return ["job.vtl"]


def lumeth_job(d):
    ft.detector_scan(d / "a.nxs", ft.sparse_counts(1, 5))
    ft.detector_scan(d / "b.nxs", ft.sparse_counts(1, 6))
    (d / "cols.fit").write_text(ft.fit_text([[0, 0, 0, 0, 1, 0]] * ft.NX_L))
    (d / "job.vtl").write_text("fit cols.fit\nscans 2\na.nxs\nb.nxs\n")
    return ["job.vtl"]


def corvane_job(d):
    ft.detector_scan(d / "a.nxs", ft.sparse_counts(1, 5))
    ft.detector_scan(d / "b.nxs", ft.sparse_counts(1, 6))
    b = np.tile(np.array([0] + list(range(14, 14 * 18, 14)) + [257]), (ft.NX_L, 1))
    (d / "rows.msk").write_text(ft.mask_text(b[0].astype(np.float32), b))
    (d / "job.vtl").write_text("mask rows.msk\nscans 2\na.nxs\nb.nxs\n")
    return ["job.vtl"]


def ostrel_job(d):
    ft.angle_scan(d / "s.nxs", np.array([12.0, -30.0]), np.array([40.0, 5.0]), np.array([100.0, -60.0]),
                  np.array([30.0, 75.0]))
    (d / "ostrel.inp").write_text("s.nxs\n1.5\n1 0 0\n0 1 0\n0 0 1\n")
    return []


# A case: the program, its job, every file the good run writes, the files
# that are linked to /dev/full in turn (those the run writes something
# into in their place) with the line by which the run names each as not
# written, the files that a run in which no file can grow names as not
# written (of its results the first it writes: it stops there, saying once
# why and that none of its results was put in place), and result files
# whose link to /dev/full the run replaces.
def case(program, job, written, linked=None, unwritable=None, replaced=None):
    return dict(program=program, job=job, written=written, linked=linked or {}, unwritable=unwritable or [],
                replaced=replaced or [])


def tarvo_linked(legacy):
    """The run's records, written in place, fail on the link; the appended
    results refuse it at the start, since their old content, a device,
    cannot be copied."""
    lines = {f: f" => Error writing {f}: {FULL}" for f in ("debug.inf", "r.ans")}
    for f in ("r.col", "r.qev"):
        lines[f] = f"  -> Cannot Open {f} as Mode: Append: it is not a regular file{NONE}"
    if not legacy:
        for f in ("Ellipsoids/001002_2d.elp", "Ellipsoids/001004_2d.elp"):
            lines[f] = f" => Error writing {f}: {FULL}{NONE}"
    return lines


TARVO_FILES = ["debug.inf", "r.ans", "r.col", "r.ell", "r.flg", "r.fly", "r.lib", "r.msk", "r.qev", "r.ubm"]
# its records, and of its results the mask, the first it writes (the
# appended ones and the library are named by the lines of their opening)
TARVO_UNWRITABLE = ["debug.inf", "r.ans", "r.col", "r.lib", "r.msk", "r.qev"]
TARVO_REPLACED = ["r.flg", "r.fly", "r.lib", "r.msk", "r.ubm"]
ELLIPSES = ["Ellipsoids/001002_2d.elp", "Ellipsoids/001003_2d.elp", "Ellipsoids/001004_2d.elp"]
OMBRIX_RESULTS = ["Boxes/scan_01.bxb", "Boxes/scan_01.bxp", "Info/scan_01_first_pass.dat",
                  "Info/scan_01_integration.dat", "Markers/scan_01.mrk", "Masks/scan_01.msk", "synth.hkl",
                  "synth.lib"]
POLVEX_FILES = ["000001.xys", "000001_000002.xys", "000002.xys"]

NONE = "; none of the results of this run was put in place"
FULL = "No space left on device"

# The NeXus files are written under a temporary name of their own, made
# anew by each run: a link in their place is replaced, so they are shown
# unwritable by the run in which no file can grow. Files that a run leaves
# empty (Ombrix's <job>.mrk, closed by the first scan's marker file, and its
# .qev, of the instruments that have one; Soltren's user.hkl; r.ell of the
# weak reflections that a library models) are not linked.
CASES = {
    "Ombrix": case("Ombrix", small_jobs.ombrix, OMBRIX_RESULTS + ["synth.log", "synth.mrk", "synth.qev"],
                   {"synth.log": f" => Ombrix stopped!: cannot write the file synth.log: {FULL}{NONE}"}, ["synth.log"],
                   replaced=OMBRIX_RESULTS),
    "Ortel": case("Ortel", ortel_job, ["PROGRAM_QEV_UB.tmp", "j.lpt", "ubfrom.qev"],
                  {f: f" !!! Error writing {f}: {FULL}{NONE} !!!" for f in ("PROGRAM_QEV_UB.tmp", "j.lpt")},
                  ["PROGRAM_QEV_UB.tmp"], replaced=["ubfrom.qev"]),
    "Polvex": case("Polvex", small_jobs.polvex, POLVEX_FILES, unwritable=POLVEX_FILES[:1], replaced=POLVEX_FILES),
    "Tunor": case("Tunor", small_jobs.tunor, ["job.log"],
                  {"job.log": f" => Tunor stopped!: Error! The log file job.log cannot be written: {FULL}"},
                  unwritable=["job.log"]),
    "Tarvo": case("Tarvo", tarvo_job, ELLIPSES + TARVO_FILES, tarvo_linked(False), ELLIPSES[:1] + TARVO_UNWRITABLE,
                  replaced=TARVO_REPLACED),
    "TarvoLegacy": case("TarvoLegacy", tarvo_legacy_job, TARVO_FILES, tarvo_linked(True), TARVO_UNWRITABLE,
                        replaced=TARVO_REPLACED),
    "Soltren": case("Soltren", small_jobs.soltren, ["run1.xyz", "s1.mrk", "user.hkl"], unwritable=["s1.mrk"],
                    replaced=["run1.xyz", "s1.mrk"]),
    "Tessaly": case("Tessaly", small_jobs.tessaly, ["a_tsy.nxs", "b_tsy.nxs"], unwritable=["a_tsy.nxs"],
                    replaced=["a_tsy.nxs"]),
    "Tessaly combined": case("Tessaly", tessaly_combined_job, ["all.nxs"], unwritable=["all.nxs"],
                             replaced=["all.nxs"]),
    "Brethil": case("Brethil", brethil_job, ["vana.eff"], unwritable=["vana.eff"], replaced=["vana.eff"]),
    "Lumeth": case("Lumeth", lumeth_job, ["a_align.nxs", "b_align.nxs"], unwritable=["a_align.nxs"],
                   replaced=["b_align.nxs"]),
    "Corvane": case("Corvane", corvane_job, ["a_zcorr.nxs", "b_zcorr.nxs"],
                    unwritable=["a_zcorr.nxs"], replaced=["a_zcorr.nxs"]),
    # Standard output is the whole output of these two.
    "Ostrel": case("Ostrel", ostrel_job, []),
    "Vorlin": case("Vorlin", lambda d: [], []),
}


def no_file_can_grow(xfsz):
    """For the child before the program starts: no file may grow by a byte,
    SIGXFSZ ignored (a write fails with EFBIG instead of the signal) or at
    its default action, which every program sets to ignored itself."""
    def limit():
        signal.signal(signal.SIGXFSZ, xfsz)
        resource.setrlimit(resource.RLIMIT_FSIZE, (0, 0))
    return limit


def run(program, folder, args, stdout=subprocess.PIPE, preexec_fn=None):
    exe = build_dir() / "bin" / program
    if not exe.exists():
        pytest.fail(f"{exe} was not built")
    env = tool_env()
    env["OMP_NUM_THREADS"] = "1"
    res = subprocess.run([str(exe), *args], cwd=folder, stdout=stdout, stderr=subprocess.PIPE, text=True,
                         stdin=subprocess.DEVNULL, timeout=120, env=env, preexec_fn=preexec_fn)
    return res.returncode, (res.stdout or "") + res.stderr


def files_of(folder):
    return {str(p.relative_to(folder)) for p in folder.rglob("*") if p.is_file() or p.is_symlink()}


def names_as_failed(text, output):
    """A line of the run names the file (by its base name) as not written."""
    base = pathlib.Path(output).name
    words = ("rror", "annot", "roblems", "could not", "failed")
    return any(base in line and any(w in line for w in words) for line in text.splitlines())


def test_every_program_has_a_case():
    """The table holds every program the build makes (its bin folder), so a
    program added later must join it."""
    built = {p.name for p in (build_dir() / "bin").iterdir() if p.is_file() and os.access(p, os.X_OK)}
    assert built == {c["program"] for c in CASES.values()}


@pytest.mark.parametrize("name", sorted(CASES))
def test_good_run_writes_the_files_of_the_table(tmp_path, name):
    c = CASES[name]
    args = c["job"](tmp_path)
    inputs = files_of(tmp_path)
    rc, out = run(c["program"], tmp_path, args)
    assert rc == 0, out[-3000:]
    assert sorted(files_of(tmp_path) - inputs) == sorted(c["written"])
    for f in list(c["linked"]) + c["unwritable"]:
        assert (tmp_path / f).stat().st_size > 0, f


LINKS = [(name, f) for name in sorted(CASES) for f in CASES[name]["linked"]]


@pytest.mark.parametrize("name,output", LINKS, ids=[f"{n}:{f}" for n, f in LINKS])
def test_output_on_a_full_disk(tmp_path, name, output):
    c = CASES[name]
    args = c["job"](tmp_path)
    link = tmp_path / output
    link.parent.mkdir(parents=True, exist_ok=True)
    link.symlink_to("/dev/full")
    rc, out = run(c["program"], tmp_path, args)
    assert rc == 1, out[-3000:]
    assert c["linked"][output] in out.splitlines(), out[-3000:]


REPLACED = [(name, f) for name in sorted(CASES) for f in CASES[name]["replaced"]]


@pytest.mark.parametrize("name,output", REPLACED, ids=[f"{n}:{f}" for n, f in REPLACED])
def test_link_in_a_result_files_place_is_replaced(tmp_path, name, output):
    c = CASES[name]
    args = c["job"](tmp_path)
    (tmp_path / output).parent.mkdir(parents=True, exist_ok=True)
    (tmp_path / output).symlink_to("/dev/full")
    rc, out = run(c["program"], tmp_path, args)
    assert rc == 0, out[-3000:]
    assert not (tmp_path / output).is_symlink() and (tmp_path / output).stat().st_size > 0
    assert pathlib.Path("/dev/full").is_char_device()


@pytest.mark.parametrize("xfsz", [signal.SIG_IGN, signal.SIG_DFL], ids=["SIGXFSZ ignored", "SIGXFSZ default"])
@pytest.mark.parametrize("name", sorted(CASES))
def test_no_file_can_grow(tmp_path, name, xfsz):
    """Every file the run writes fails at its first byte: the run names
    exactly these files as not written, also where the file-size limit's
    signal would end it without a word."""
    c = CASES[name]
    args = c["job"](tmp_path)
    rc, out = run(c["program"], tmp_path, args, preexec_fn=no_file_can_grow(xfsz))
    assert rc == (1 if c["written"] else 0), out[-3000:]
    assert [f for f in c["written"] if names_as_failed(out, f)] == c["unwritable"], out[-3000:]
    # a result not written is said once, with the system's reason, and that
    # none of the run's results was put in place
    said = [line for line in out.splitlines() if "none of the results of this run was put in place" in line]
    if set(c["unwritable"]) & set(c["replaced"]):
        assert len(said) == 1 and "File too large" in said[0], out[-3000:]


WRITERS = sorted(name for name in CASES if CASES[name]["written"])


@pytest.mark.parametrize("name", WRITERS)
def test_largest_output_fails_at_its_end(tmp_path, name):
    """The files may grow to 20 bytes short of the largest file of a good run
    (SIGXFSZ ignored): that file fails only at its last bytes, after every
    earlier write went through. The run names it as not written and ends
    with status 1."""
    c = CASES[name]
    runs = {}
    for kind in ("good", "past"):  # names of one length: a path in an output takes as many bytes
        folder = tmp_path / kind
        folder.mkdir()
        runs[kind] = (folder, c["job"](folder))
    folder, args = runs["good"]
    rc, out = run(c["program"], folder, args)
    assert rc == 0, out[-3000:]
    sizes = {f: (folder / f).stat().st_size for f in c["written"]}
    largest = max(sizes, key=sizes.get)
    limit = sizes[largest] - 20
    assert limit > 0

    def short_files():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

    folder, args = runs["past"]
    rc, out = run(c["program"], folder, args, preexec_fn=short_files)
    assert rc == 1, (largest, out[-3000:])
    # the run names it, or a result as large that it wrote before it, where
    # it stopped
    assert any(names_as_failed(out, f) for f in c["written"] if sizes[f] > limit), (largest, out[-3000:])


@contextlib.contextmanager
def standard_output(how):
    """The standard output of a run: a full disk (/dev/full), or a pipe whose
    reader has gone (`PROGRAM ... | head -c 1` once head has its byte: a
    write then fails, where SIGPIPE would end the run without a word)."""
    if how == "full disk":
        with open("/dev/full", "w") as full:
            yield full
        return
    r, w = os.pipe()
    os.close(r)
    try:
        yield w
    finally:
        os.close(w)


# Each program's stop form, in which it says a standard output it could
# not write (what comes before and after the words); a program that has
# results says too that none of them was put in place.
STOPS = {"Ombrix": (" => Ombrix stopped!: ", ""), "Ortel": (" !!! ", " !!!"), "Polvex": (" => Polvex stopped!: ", ""),
         "Tunor": (" => Tunor stopped!: ", ""), "Tarvo": (" => Message Error: ", ""),
         "TarvoLegacy": (" => Message Error: ", ""), "Soltren": (" => Fatal error: ", ""),
         "Tessaly": ("     => Tessaly stopped!: ", ""), "Brethil": (" => Brethil: ", ""), "Lumeth": (" => ", ""),
         "Corvane": (" => ", ""), "Ostrel": (" => Ostrel: ", ""), "Vorlin": (" => Program stopped!: ", "")}
REASONS = {"full disk": "No space left on device", "reader gone": "Broken pipe"}


@pytest.mark.parametrize("how", ["full disk", "reader gone"])
@pytest.mark.parametrize("name", sorted(CASES))
def test_standard_output_on_a_full_disk(tmp_path, name, how):
    c = CASES[name]
    args = c["job"](tmp_path)
    inputs = files_of(tmp_path)
    with standard_output(how) as out:
        rc, err = run(c["program"], tmp_path, args, stdout=out)
    assert rc == 1, err
    stop, end = STOPS[c["program"]]
    none = "; none of the results of this run was put in place" if c["replaced"] else ""
    assert err.splitlines()[-1:] == [f"{stop}Error writing standard output: {REASONS[how]}{none}{end}"], err
    # a run that ends with status 1 puts no result in place, and leaves no
    # temporary: only its records are new
    assert [f for f in c["replaced"] if (tmp_path / f).exists()] == [], err
    left = files_of(tmp_path) - inputs
    assert [f for f in left if f.startswith(".") or "/." in f] == [], err
