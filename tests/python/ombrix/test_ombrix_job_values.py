"""Ombrix on the shipped example (made by the synthetic generator from
examples/, as tools/example.sh makes it) with one value changed as a typo or
a unit slip would change it:

- a job value the run cannot use (a monitor at or below 0 or beyond what a
  real holds, an srang that lists nothing, an area without a pixel, a
  negative Nsigma, a Size below 1, an expansion factor, a mask or overlap
  distance not above 0) gets a warning naming keyword and value, and the
  run's outputs are those of the value kept (the default, as the job's
  table gives it); a scans count below 1 stops the run and leaves the
  last results as they were;
- an srang beyond what the wavelength reaches (1/lambda = 1 here) is listed
  only up to there: its outputs are those of the same srang with the list
  left whole (the instrument without a wavelength, each scan bringing its
  own), and srang 0 100 costs no more memory than srang 0 1; where the
  wavelength comes from the scans, srang 0 100 stops before it lists;
- a scan holding negative counts is reported and skipped; all three spoilt
  stop the run as scans that cannot be read do;
- where each scan brings its own wavelength, a scan whose wavelength is not
  a number above 0 is reported and skipped; where the instrument gives it,
  the scan's is not looked at;
- a cubic group on the example's orthorhombic cell is warned about; the
  example's own group is not.
"""
import json
import os
import resource
import shutil
import subprocess

import h5py
import numpy as np
import pytest

from conftest import build_dir, sanitized, tool_env
from ombrix_files import make_example

CLOCK = "2026 12 19 7 5 9 876"
W = "      "


@pytest.fixture(scope="module")
def example(tmp_path_factory):
    return make_example(tmp_path_factory.mktemp("example") / "made")


def with_line(path, line):
    """The job line of line's keyword replaced by line, or line added."""
    kw = line.split()[0]
    lines = path.read_text().splitlines()
    at = [i for i, l in enumerate(lines) if l.split()[:1] == [kw]]
    if at:
        lines[at[0]] = line
    else:
        lines.insert(0, line)
    path.write_text("\n".join(lines) + "\n")


class Run:
    def __init__(self, rc, out, work, peak):
        self.rc, self.out, self.work, self.peak = rc, out, work, peak

    def outputs(self, skip_echo=False):
        """Every file the run wrote, by its path in the folder; with skip_echo
        the log without its echo of srang."""
        got = {}
        for p in sorted(self.work.rglob("*")):
            rel = str(p.relative_to(self.work))
            if p.is_file() and rel not in ("ombrix.out", "example.vtl", "example.instr") and p.suffix != ".nxs":
                got[rel] = p.read_bytes()
        if skip_echo:
            got["example.log"] = b"".join(l for l in got["example.log"].splitlines(keepends=True)
                                          if not l.startswith(b"      Sin(th) / lambda:"))
        return got


def ombrix(example, tmp_path, name, line=None, wave=None, generator=None, spoil=(), scan_wave=None,
           instrument=None, limit_memory=False, crystal=None, scan_monitor=None):
    """Ombrix on a copy of the example with one job line changed (line), the
    instrument's wavelength changed (wave), the crystal's generator line
    (generator) or its whole text (crystal: the text made of the example's),
    a 10 x 10 patch of -1000 counts in frame 21 of the scans
    spoil names, the wavelength of scans changed (scan_wave, by file), the
    monitor of every frame of scans (scan_monitor, by file) or one
    line of the instrument file (instrument); the run's peak resident memory
    from wait4. With
    limit_memory the run has two threads and 2 GB of address space (not in
    the sanitizer pass, whose shadow memory needs more)."""
    exe = build_dir() / "bin" / "Ombrix"
    if not exe.exists():
        pytest.fail(f"the Ombrix executable {exe} is not built")
    work = tmp_path / name
    shutil.copytree(example, work)
    if line:
        with_line(work / "example.vtl", line)
    if wave is not None:
        with_line(work / "example.instr", f"WAVE {wave}")
    if generator:
        with_line(work / "example.cry", "generator " + generator)
    if crystal:
        (work / "example.cry").write_text(crystal((work / "example.cry").read_text()))
    if instrument:
        with_line(work / "example.instr", instrument)
    for scan in spoil:
        with h5py.File(work / scan, "r+") as f:
            d = f["entry0/data_scan/detector_data/data"]
            a = d[...]
            a[20, 100:110, 50:60] = -1000
            d[...] = a
    for scan, value in (scan_wave or {}).items():
        with h5py.File(work / scan, "r+") as f:
            f["entry0/wavelength"][()] = value
    for scan, value in (scan_monitor or {}).items():
        with h5py.File(work / scan, "r+") as f:
            sv = f["entry0/data_scan/scanned_variables"]
            names = [n.decode().lower() if isinstance(n, bytes) else n.lower() for n in sv["variables_names/name"][()]]
            data = sv["data"][()]
            data[names.index("monitor1")] = value
            sv["data"][...] = data
    env = dict(tool_env(), OMBRIX_CLOCK=CLOCK)
    # The sanitized build's shadow memory needs far more address space.
    unbounded_space = sanitized()

    def bounded():
        resource.setrlimit(resource.RLIMIT_CPU, (120, 120))
        if limit_memory and not unbounded_space:
            resource.setrlimit(resource.RLIMIT_AS, (2 << 30, 2 << 30))

    if limit_memory:
        env["OMP_NUM_THREADS"] = "2"
    with open(work / "ombrix.out", "w") as out:
        p = subprocess.Popen([str(exe), "example"], cwd=work, env=env, stdout=out, stderr=subprocess.STDOUT,
                             preexec_fn=bounded)
        _, status, usage = os.wait4(p.pid, 0)
        p.returncode = os.waitstatus_to_exitcode(status)
    return Run(p.returncode, (work / "ombrix.out").read_text(), work, usage.ru_maxrss * 1024)


BEYOND = ("srang {} goes beyond 1.0000, the largest sin(theta)/lambda the wavelength 1.0000 reaches: "
          "reflections are listed up to 1.0000")

@pytest.fixture(scope="module")
def defaults(tool):
    """The defaults of the value keywords as the job's own table gives them
    (as a warning names them)."""
    return {v["keyword"]: v["defaults"] for v in json.loads(tool("ombrix_tool", "values"))["values"]}


# job line, warning line (None: no warning; "{}" the keyword's default from
# the job's table), the run whose outputs it gives
VALUES = [
    ("monitor 0", "monitor 0 must be positive: default {} used", "example"),
    ("monitor -1", "monitor -1 must be positive: default {} used", "example"),
    ("monitor 1e300", "monitor 1e300 is beyond the largest real, 3.4E+38: default {} used", "example"),
    ("area 200 100 1 256", "area 200 100 1 256 holds no pixel of the detector: default 1 128 1 256 used", "example"),
    ("area 1 128 1 256", None, "example"),
    ("strong -1 20 2.0", "strong -1 20 2.0 must have an Nsigma not below 0: default {} used", "example"),
    ("strong 5 0 2.0", "strong 5 0 2.0 must have a Size of at least 1: default {} used", "example"),
    ("fex_b -1", "fex_b -1 must be positive: default {} used", "example"),
    ("dmask 0", "dmask 0 must be positive: default {} used", "example"),
    ("overlap -3", "overlap -3 must be positive: default {} used", "example"),
    ("test_box 0 0 0", "test_box 0 0 0 has a size below 1: the run chooses the box", "example"),
    ("srang 0.5 0.0", "srang 0.5 0.0 must give its smallest value below its largest: default 0.0 1.0 used",
     "srang 0 1"),
    ("srang -0.1 0.5", "srang -0.1 0.5 must not be negative: default 0.0 1.0 used", "srang 0 1"),
    ("srang 1.2 3", "srang 1.2 3 starts beyond 1.0000, the largest sin(theta)/lambda the wavelength 1.0000 reaches: "
     "default 0.0 1.0 used", "srang 0 1"),
    ("srang 0 2", BEYOND.format("0 2"), "srang 0 2, whole"),
    ("srang 0 100", BEYOND.format("0 100"), "srang 0 1"),
]


@pytest.fixture(scope="module")
def references(example, tmp_path_factory):
    d = tmp_path_factory.mktemp("references")
    runs = {"example": ombrix(example, d, "example"),
            "srang 0 1": ombrix(example, d, "srang01", "srang 0 1", limit_memory=True),
            # the same range with the lists left whole: the wavelength from the scans
            "srang 0 2, whole": ombrix(example, d, "srang02", "srang 0 2", wave=0.0)}
    for name, run in runs.items():
        assert run.rc == 0, (name, run.out[-2000:])
        assert "Warning" not in run.out and "must" not in run.out, name
    assert len((runs["example"].work / "example.hkl").read_text().splitlines()) == 39
    return runs


@pytest.mark.parametrize("line,warning,like", VALUES, ids=[v[0] for v in VALUES])
def test_job_value(example, references, defaults, tmp_path, line, warning, like):
    run = ombrix(example, tmp_path, "run", line, limit_memory=True)
    assert run.rc == 0, run.out[-2000:]
    warnings = [l for l in run.out.splitlines()
                if l.startswith(W) and l[6] != " " and not l.startswith(W + "Number of")]
    if warning and "{}" in warning:
        warning = warning.format(defaults[line.split()[0]])
    assert warnings == ([W + warning] if warning else [])
    ref = references[like]
    assert run.outputs(skip_echo=True) == ref.outputs(skip_echo=True)
    if warning is None or "goes beyond" not in warning:
        # the value refused is not echoed: the log is the reference's too
        assert run.outputs() == ref.outputs()
    if line == "srang 0 100":
        # the list ends where the wavelength reaches: no more memory than srang 0 1
        assert run.peak < references["srang 0 1"].peak + (8 << 20), (run.peak, references["srang 0 1"].peak)


@pytest.mark.parametrize("line,said", [
    ("scans 0", "get_scans: scans 0 must be at least 1"),
    ("scans -1", "get_scans: scans -1 must be at least 1"),
    (None, "read_vtl: no scans given in example.vtl"),
], ids=["0", "-1", "none"])
def test_scans_naming_no_scan_keep_the_last_results(example, tmp_path, line, said):
    # a good run first; then the count that names no scan stops before any
    # file is touched
    good = ombrix(example, tmp_path, "again")
    assert good.rc == 0, good.out[-2000:]
    before = good.outputs()
    lines = [l for l in (good.work / "example.vtl").read_text().splitlines()
             if not l.startswith("scans") and not l.strip().endswith(".nxs")]
    (good.work / "example.vtl").write_text("\n".join(lines + ([line] if line else [])) + "\n")
    exe = build_dir() / "bin" / "Ombrix"
    res = subprocess.run([str(exe), "example"], cwd=good.work, env=dict(tool_env(), OMBRIX_CLOCK=CLOCK),
                         capture_output=True, text=True, check=False)
    assert res.returncode == 1
    assert f" => Ombrix stopped!: {said}\n" in res.stdout
    after = Run(0, "", good.work, 0).outputs()
    # (the example's instrument writes no strong reflection to .qev)
    assert after == before and before["example.hkl"] and "example.qev" in before


def test_small_monitor_is_taken(example, references, tmp_path):
    run = ombrix(example, tmp_path, "tiny", "monitor 1e-9")
    assert run.rc == 0 and "monitor" not in run.out
    assert "      Monitor:  1.0E-09\n" in (run.work / "example.log").read_text()
    hkl = (run.work / "example.hkl").read_text().splitlines()
    ref = (references["example"].work / "example.hkl").read_text().splitlines()
    assert len(hkl) == len(ref) == 39 and hkl != ref
    # scaled by 1e-14, every intensity is below what F8.2 shows: a positive
    # one is written in its exponent form (never as the 0.00 of one not above
    # 0), set apart by a blank, and reads back as the reference's so scaled
    for line, good in zip(hkl, ref):
        if good[24:40] == "    0.00    1.00":  # one not above 0 keeps its marker
            assert line[24:40] == good[24:40]
            continue
        for field in (slice(24, 32), slice(32, 40)):
            assert line[field][0] == " " and "E-" in line[field], line
            assert float(line[field]) == pytest.approx(float(good[field]) * 1e-14, rel=6e-3), (line, good)


def test_srang_beyond_any_list_where_the_scans_give_the_wavelength(example, tmp_path):
    run = ombrix(example, tmp_path, "stop", "srang 0 100", wave=0.0, limit_memory=True)
    assert run.rc == 1
    assert (" => Ombrix stopped!: read_vtl: srang 0.0 100.0 asks for more than 2147483647 reflections of phase 1, "
            "more than the 10000000 a list may hold where the wavelength comes from each scan: give a smaller "
            "largest sin(theta)/lambda\n") in run.out
    assert not (run.work / "example.log").exists()


def test_scans_with_negative_counts_are_skipped(example, tmp_path):
    said = ("    Scan example_01.nxs: entry0/data_scan/detector_data/data holds -1000 counts at pixel z = 51, x = 101 "
            "of frame 21, below 0 (100 such pixels): skipped\n")
    one = ombrix(example, tmp_path, "one", spoil=["example_01.nxs"])
    assert one.rc == 0, one.out[-2000:]
    # said in both passes, after its loading line
    assert one.out.count("    Loading nexus file example_01.nxs\n" + said) == 2
    hkl = (one.work / "example.hkl").read_text().splitlines()
    assert hkl and not any("example_01" in l for l in hkl)
    assert not (one.work / "Markers" / "example_01.mrk").exists()
    assert (one.work / "Markers" / "example_02.mrk").exists()
    every = ombrix(example, tmp_path, "every", spoil=["example_01.nxs", "example_02.nxs", "example_03.nxs"])
    assert every.rc == 1
    assert said in every.out
    assert " => Ombrix stopped!: no scan could be used: each scan read was refused or skipped\n" in every.out
    assert not (every.work / "example.lib").exists()


def test_a_scan_normalised_by_its_counting_time_says_so(example, references, tmp_path):
    """A scan whose monitor is at or below 1 (1e-30) in every frame is
    normalised by its counting time: one line says how many of its
    reflections, and their intensities are the reference's times its
    monitor over its time; the other scans' lines are the reference's."""
    run = ombrix(example, tmp_path, "by_time", scan_monitor={"example_01.nxs": 1e-30})
    assert run.rc == 0, run.out[-2000:]
    hkl = (run.work / "example.hkl").read_text().splitlines()
    ref = (references["example"].work / "example.hkl").read_text().splitlines()
    assert len(hkl) == len(ref)
    ours = [(l, r) for l, r in zip(hkl, ref) if "example_01" in l]
    assert ours and [l for l, r in zip(hkl, ref) if "example_01" not in l and l != r] == []
    said = (f"    {len(ours)} of {len(ours)} reflections integrated normalised by the counting time: the mean monitor "
            "of their frames is at or below 1\n")
    assert run.out.count(said) == 1 and run.out.count("normalised by the counting time") == 1, run.out[-3000:]
    with h5py.File(example / "example_01.nxs") as f:
        sv = f["entry0/data_scan/scanned_variables"]
        names = [n.decode().lower() if isinstance(n, bytes) else n.lower() for n in sv["variables_names/name"][()]]
        monitor, time = (float(sv["data"][names.index(k), 0]) for k in ("monitor1", "acquisitionspy"))
    for line, good in ours:
        if good[24:40] == "    0.00    1.00":
            continue
        for field in (slice(24, 32), slice(32, 40)):
            assert float(line[field]) == pytest.approx(float(good[field]) * monitor / time, rel=2e-3), (line, good)


@pytest.mark.parametrize("value", [0.0, -1.0, float("nan"), float("inf")], ids=["0", "-1", "nan", "inf"])
def test_scans_without_a_usable_wavelength_are_skipped(example, references, tmp_path, value):
    shown = {0.0: "0, which is not above 0", -1.0: "-1, which is not above 0"}.get(
        value, f"{value}, which is not a finite number")
    said = (f"    Scan example_01.nxs: entry0/wavelength gives the wavelength {shown}, and the instrument's WAVE below "
            "0.01 takes each scan's own: skipped\n")
    one = ombrix(example, tmp_path, "one", wave=0.0, scan_wave={"example_01.nxs": value})
    assert one.rc == 0, one.out[-2000:]
    assert one.out.count("    Loading nexus file example_01.nxs\n" + said) == 2
    hkl = (one.work / "example.hkl").read_text().splitlines()
    assert hkl and not any("example_01" in l for l in hkl)
    assert not (one.work / "Markers" / "example_01.mrk").exists()
    every = ombrix(example, tmp_path, "every", wave=0.0,
                   scan_wave={f"example_0{k}.nxs": value for k in (1, 2, 3)})
    assert every.rc == 1
    assert " => Ombrix stopped!: no scan could be used: each scan read was refused or skipped\n" in every.out
    # the instrument's own wavelength: the scans' are not looked at
    given = ombrix(example, tmp_path, "given", scan_wave={f"example_0{k}.nxs": value for k in (1, 2, 3)})
    assert given.rc == 0 and "wavelength" not in given.out
    assert given.outputs() == references["example"].outputs()


@pytest.mark.parametrize("line,said", [
    ("DIST_DET 0.0", "gives no positive detector distance (DIST_DET 0)"),
    ("DIST_DET nan", "gives a detector distance that is not a finite number (DIST_DET nan)"),
    ("GAPS_CA_AN 1.0 0.0", "gives no positive pixel sizes (GAPS_CA_AN 1 0)"),
    ("GAPS_CA_AN -1.0 1.0", "gives no positive pixel sizes (GAPS_CA_AN -1 1)"),
    ("DET_OFF nan 0.0 0.0", "gives detector offsets that are not finite numbers (DET_OFF nan 0 0)"),
    ("DET_TYPE ipsd 4", "gives no flat (ipsd 2) or cylindrical (ipsd 3) detector (DET_TYPE)"),
])
def test_instrument_the_detector_conversion_cannot_use(example, tmp_path, line, said):
    # such a detector places no reflection: the run stops before it writes
    run = ombrix(example, tmp_path, "instrument", instrument=line)
    assert run.rc == 1
    assert f" => Ombrix stopped!: get_instrument: Instrument file example.instr {said}\n" in run.out
    assert not (run.work / "example.log").exists() and not (run.work / "example.hkl").exists()


@pytest.mark.parametrize("generator,warning", [
    ("SPGR Fd-3m", "Cubic group F d -3 m (operator z,x,y;"),
    ("SPGR R-3c:H", "Trigonal group R -3 c (operator -y,x-y,z;"),
    ("SPGR P 21 21 21", None),
    (None, None),
])
def test_group_whose_lattice_the_cell_lacks(example, tmp_path, generator, warning):
    run = ombrix(example, tmp_path, "group", generator=generator)
    assert run.rc == 0, run.out[-2000:]
    said = [l for l in run.out.splitlines() if "Warning!" in l]
    if warning is None:
        assert said == []
    else:
        assert said == [W + "Warning! The cell of phase 1 from its UB,  6.0500  8.1000  9.9500  90.000  90.000  "
                        "90.000, does not have the metric of its " + warning + " lengths within 1 %, angles within "
                        "0.5 degrees)"]


def test_left_handed_ub_warns_and_the_run_goes_on(example, tmp_path):
    """The example's UB with its last row negated, a left-handed setting:
    one warning line naming the crystal file and the determinant (numpy's),
    and the run goes on to its end and its results."""
    def negated(text):
        lines = text.splitlines()
        at = next(i for i, l in enumerate(lines) if l.split()[:1] == ["ubmat"]) + 3
        lines[at] = " ".join(str(-float(x)) for x in lines[at].split())
        rows.extend(np.array(lines[at - 2:at + 1][k].split(), dtype=np.float32) for k in range(3))
        return "\n".join(lines) + "\n"
    rows = []
    run = ombrix(example, tmp_path, "left", crystal=negated)
    assert run.rc == 0, run.out[-2000:]
    said = [l for l in run.out.splitlines() if "Warning!" in l]
    head, tail = W + "Warning! Crystal file example.cry gives a UB matrix of determinant ", ", below 0 (phase 1, ubmat "
    assert len(said) == 1 and said[0].startswith(head) and tail in said[0], said
    assert said[0].endswith("): a left-handed setting, taken as given")
    det = float(said[0][len(head):said[0].index(tail)])
    assert det == pytest.approx(np.linalg.det(np.array(rows, dtype=np.float64)), rel=1e-5) and det < 0
    assert (run.work / "example.hkl").exists()
