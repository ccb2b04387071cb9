"""The Ombrix run as a process in a temporary folder with a fixed clock:
banner, log header and job echo as golden text, the stage and per-scan lines,
skipped scans, marker files, folders, fatal stops and their exit status."""
import os
import subprocess

import numpy as np
import pytest

import ombrix_files as of
import privilege
from conftest import build_dir
from test_ombrix_predict import Setup, model, scan_dict

BANNER = (" " + "-" * 60 + "\n"
          "  3D Integration program of Bragg reflections in 2D detectors\n"
          " " + "-" * 60 + "\n"
          "  Program: Ombrix (Vantelo08) 1.0\n"
          " " + "-" * 60 + "\n")

UB = [[0.2, 0.0, 0.0], [0.0, 0.2, 0.0], [0.0, 0.0, 0.2]]


def ombrix(cwd, *args):
    env = dict(os.environ, OMBRIX_CLOCK="2026 12 19 7 5 9 876")
    res = subprocess.run([str(build_dir() / "bin" / "Ombrix"), *args], cwd=cwd, env=env, capture_output=True,
                         text=True, check=False)
    return res.returncode, res.stdout


def setup_files(d, scans, extra=("nolib",), crystal=None):
    of.write_instrument(d / "inst.txt", nx_=64, nz=32, dist=300.0)
    of.write_crystal(d / "cry.txt", crystal or [dict(ub=[UB], generator="spgr P 1")])
    of.write_job(d / "run.vtl", scans, extra=extra)


def scan(path, **kw):
    kw.setdefault("counts", np.zeros((21, 64, 32), np.int32))
    of.write_scan(path, nz=32, nx_=64, omega=(0.0, 40.0), nframes=21, gamma=40.0, nu=0.0, **kw)


def predicted_count():
    """The reflections the prediction model (tests/python/ombrix/test_ombrix_predict.py)
    places on the detector for the scan of scan() and the crystal of
    setup_files(): every index of P 1 up to sin(theta)/lambda 1, the 5 A cubic
    UB, 64 x 32 pixels of 2 mm at 300 mm, omega 0 to 40 in 21 frames at gamma
    40. None lies on a border, so the count is exact."""
    r = range(-10, 11)
    listed = [[(h, k, l) for h in r for k in r for l in r
               if (h, k, l) != (0, 0, 0) and 0.2 * np.sqrt(h * h + k * k + l * l) <= 2.0]]
    acc = model(Setup(nh=64, nv=32, dist=300.0), [dict(ub=[UB])], listed, scan_dict(0.0, 40.0, 21, 40.0, 0.0))
    assert not any(border for _, border, _ in acc)
    return sum(1 for rec, _, _ in acc if rec is not None)


def test_run_golden(tmp_path):
    work = tmp_path / "work"
    (work / "data").mkdir(parents=True)
    scan(work / "data" / "s1.nxs")
    scan(tmp_path / "x.nxs")
    setup_files(work, ["missing.nxs", "data/s1.nxs", "../x.nxs"], extra=("nolib", "method pro", "overlap 2.5"))
    rc, out = ombrix(work, "run.vtl")
    assert rc == 0
    lines = out.splitlines(keepends=True)
    head = "".join(lines[:10])
    assert head == BANNER + (" => Reading vtl file\n"
                             " => Generating list of accesible reflections\n"
                             " => First loop over scans: strong reflections and library\n"
                             "    Loading nexus file missing.nxs\n"
                             "    File missing.nxs not found\n")
    rest = "".join(lines[10:])
    # both scans are the same scan: the model's count, printed and marked
    n = predicted_count()
    assert n > 0
    for marker in ("s1.mrk", "x.mrk"):
        assert len(open(work / "Markers" / marker).read().splitlines()) - 1 == n, marker
    assert rest == ("    Loading nexus file data/s1.nxs\n"
                    "    Computing reflections in scan\n"
                    f"    {n:6d} reflections found\n"
                    "    Loading nexus file ../x.nxs\n"
                    "    Computing reflections in scan\n"
                    f"    {n:6d} reflections found\n")
    assert sorted(p.name for p in work.iterdir() if p.is_dir()) == ["Boxes", "Info", "Markers", "data"]
    assert not (tmp_path / "x.mrk").exists()
    assert (work / "run.mrk").read_text() == ""
    log = (work / "run.log").read_text()
    want = (BANNER + "\n Date and time: 19/12/2026 07:05:09.8\n"
            "\n VTL content:\n"
            "    Instrument file: inst.txt\n"
            "    Phases information:\n"
            "      Phase  1:\n"
            "        Space group: P 1\n"  # the crystal file's "generator spgr P 1"
            "        Crystal cell:  5.0000  5.0000  5.0000 90.0000 90.0000 90.0000\n"
            "        Domain  1:\n"
            "          UB-matrix:    0.200000    0.000000    0.000000\n"
            "                        0.000000    0.200000    0.000000\n"
            "                        0.000000    0.000000    0.200000\n"
            "    Integration parameters:\n"
            "      Method: pro                 \n"
            "      Dmask: 50.00\n"
            "      Fex_b:  1.20\n"
            "      Fex_p:  1.10\n"
            "      Monitor: 100000.0\n"
            "      Overlap:   2.50\n"
            "                                  Min       Max\n"
            "      Sin(th) / lambda:          0.00      1.00\n"
            "                                 Zmin      Zmax      Xmin      Xmax\n"
            "      Detector area:                1        32         1        64\n"
            "                               Nsigma      Size    Signoi\n"
            "      Strong parameters:         5.00        20      2.00\n"
            "\n Generating list of accesible reflections\n")
    assert log == want


# Job values too wide for their field in the log's echo: written in the
# formatter's lossless form of the same width, never as asterisks; values that
# fit are written as before.
WIDE_VALUES = [
    ("monitor 5000", "      Monitor:  5000.00"),
    ("monitor 100000.0", "      Monitor: 100000.0"),
    ("monitor 12345678.9", "      Monitor: 1.23E+07"),
    ("monitor 2e7", "      Monitor: 2.00E+07"),
    ("dmask 2e7", "      Dmask: 200E5"),
    ("monitor 1e-9", "      Monitor:  1.0E-09"),
    ("fex_p 0.004", "      Fex_p:  4E-3"),
    ("dmask 123.5", "      Dmask: 123.5"),
    ("fex_b 1000", "      Fex_b: 1000."),
    ("fex_p 0.5", "      Fex_p:  0.50"),
    ("overlap 400", "      Overlap: 400.00"),
    ("overlap 12345", "      Overlap: 12345."),
]


@pytest.mark.parametrize("line,echo", WIDE_VALUES)
def test_log_echo_of_wide_values(tmp_path, line, echo):
    scan(tmp_path / "s1.nxs")
    setup_files(tmp_path, ["s1.nxs"], extra=("nolib", line))
    rc, out = ombrix(tmp_path, "run.vtl")
    assert rc == 0, out
    log = (tmp_path / "run.log").read_text().splitlines()
    key = echo.split(":")[0] + ":"
    assert [l for l in log if l.startswith(key)] == [echo]
    assert not any("*" in l for l in log)


@pytest.mark.parametrize("extra,passes", [(("nolib",), 1), (("integrate",), 2), (("integrate", "nolib"), 2)])
def test_missing_scan_reported_once_per_pass(tmp_path, extra, passes):
    scan(tmp_path / "s1.nxs")
    setup_files(tmp_path, ["s1.nxs", "gone.nxs", "s1copy.nxs"], extra=extra)
    (tmp_path / "s1copy.nxs").write_bytes((tmp_path / "s1.nxs").read_bytes())
    rc, out = ombrix(tmp_path, "run.vtl")
    assert rc == 0
    lines = out.splitlines()
    assert lines.count("    File gone.nxs not found") == passes
    assert lines.count("    Loading nexus file gone.nxs") == passes
    # each message right after its scan's loading line
    for k, l in enumerate(lines):
        if l == "    File gone.nxs not found":
            assert lines[k - 1] == "    Loading nexus file gone.nxs"


def nan_scan(path):
    omega = np.linspace(0.0, 40.0, 21)
    omega[-1] = np.nan
    scan(path, columns=[("omega", omega), ("Monitor1", np.full(21, 1000.0)), ("AcquisitionSpy", np.full(21, 1.0))])


NAN_LINE = ("    Scan nan.nxs: entry0/data_scan/scanned_variables/data gives omega (variable 1) nan in frame 21, not a "
            "finite angle: skipped")


@pytest.mark.parametrize("scans,rc", [(["nan.nxs"], 1), (["nan.nxs", "s1.nxs"], 0)])
def test_unusable_scan_named_with_its_reason(tmp_path, scans, rc):
    """A scan with a NaN scanned angle is named with the reason and skipped;
    a run left with no scan stops (exit 1) before writing the library."""
    nan_scan(tmp_path / "nan.nxs")
    scan(tmp_path / "s1.nxs")
    setup_files(tmp_path, scans, extra=("integrate",))
    code, out = ombrix(tmp_path, "run.vtl")
    assert code == rc, out[-2000:]
    lines = out.splitlines()
    assert lines[lines.index("    Loading nexus file nan.nxs") + 1] == NAN_LINE
    if rc == 1:
        assert stop_lines(out) == " => Ombrix stopped!: no scan could be used: each scan read was refused or skipped"
        assert not (tmp_path / "run.lib").exists()
    else:
        assert lines.count(NAN_LINE) == 2  # read again in the integration pass
        assert (tmp_path / "run.hkl").exists()


def test_test_box_echo_and_user_hkl(tmp_path):
    scan(tmp_path / "s1.nxs")
    (tmp_path / "user.hkl").write_text("1 0 0 1 1 10 20 3 40 5 s1.nxs\n2 0 0 1 1 11 21 4 41 6 other.nxs\n")
    setup_files(tmp_path, ["s1.nxs"], extra=("nolib", "user_hkl", "test_box 5 6 7"))
    rc, out = ombrix(tmp_path, "run")
    assert rc == 0
    assert out.endswith(" => First loop over scans: strong reflections and library\n"
                        "    Loading nexus file s1.nxs\n"
                        "    Loading hkls from user.hkl\n"
                        "         1 reflections found\n")
    assert "Generating" not in out
    assert not list((tmp_path / "Markers").iterdir())
    log = (tmp_path / "run.log").read_text()
    assert log.endswith("      Strong parameters:         5.00        20      2.00\n"
                        + " " * 27 + "   Delta_Z   Delta_X   Delta_F\n"
                        + "      Test box:" + " " * 12 + "%10d%10d%10d\n" % (5, 6, 7))
    assert (tmp_path / "Masks").is_dir()


def stop_lines(out):
    lines = out.splitlines()
    assert lines[-1].startswith(" => Total CPU-time: ") and lines[-1].endswith(" seconds")
    assert len(lines[-1]) == len(" => Total CPU-time: ") + 10 + len(" seconds")
    return lines[-2]


def test_fatal_stops(tmp_path):
    scan(tmp_path / "s1.nxs")
    setup_files(tmp_path, ["s1.nxs"])
    (tmp_path / "bad.vtl").write_text("instrument_file inst.txt\ncrystal_file none.txt\n")
    (tmp_path / "empty.vtl").write_text("")
    cases = [
        ((), " => Ombrix stopped!: get_vtl_filecod: Ombrix requires the name of a VTL file as argument."),
        (("nothing",), " => Ombrix stopped!: read_vtl: VTL file nothing.vtl not found"),
        (("nothing.vtl",), " => Ombrix stopped!: read_vtl: VTL file nothing.vtl not found"),
        (("empty",), " => Ombrix stopped!: get_instrument: No instrument file specified in the VTL file empty.vtl"),
        (("bad",), " => Ombrix stopped!: get_phase: Crystal file none.txt not found"),
    ]
    for args, msg in cases:
        rc, out = ombrix(tmp_path, *args)
        assert rc == 1, args
        assert out.startswith(BANNER + " => Reading vtl file\n")
        assert stop_lines(out) == msg
        assert not (tmp_path / "nothing.log").exists()


@pytest.mark.privileged
def test_unwritable_outputs(tmp_path):
    scan(tmp_path / "s1.nxs")
    setup_files(tmp_path, ["s1.nxs"])
    (tmp_path / "run.log").mkdir()  # the log cannot be opened
    rc, out = ombrix(tmp_path, "run")
    assert rc == 1
    assert stop_lines(out) == (" => Ombrix stopped!: open_files: cannot open the file run.log: Is a directory; none of "
                               "the results of this run was put in place")
    (tmp_path / "run.log").rmdir()
    (tmp_path / "Markers").write_text("a file in the folder's place")
    rc, out = ombrix(tmp_path, "run")
    assert rc == 1
    assert stop_lines(out) == (" => Ombrix stopped!: make_folders: cannot create the folder Markers: Not a directory; "
                               "none of the results of this run was put in place")
    if privilege.permissions_bind():  # a folder the user may not write
        ro = tmp_path / "ro"
        ro.mkdir()
        for f in ("inst.txt", "cry.txt", "run.vtl", "s1.nxs"):
            (ro / f).write_bytes((tmp_path / f).read_bytes())
        ro.chmod(0o555)
        try:
            rc, out = ombrix(ro, "run")
            assert rc == 1
            assert stop_lines(out) == (" => Ombrix stopped!: open_files: cannot open the file run.log: Permission "
                                       "denied; none of the results of this run was put in place")
        finally:
            ro.chmod(0o755)
