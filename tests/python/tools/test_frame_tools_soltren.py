"""Soltren as a process and its peak search: job files and their messages,
the labelling against scipy.ndimage, and the peak list and marker files
against a numpy model of the centroids, angles and scattering vectors."""
import pathlib
import shlex
import sys

import numpy as np
import pytest
from scipy import ndimage

import frame_tools as ft
import nexus_files as nf
from conftest import build_dir

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "ombrix"))
from synth import nexus  # noqa: E402

BANNER = ["    " + "=" * 50 + " ", "             Program Soltren".ljust(55),
          "     Peak search and peak lists of area-detector scans".ljust(55), "    " + "=" * 50 + " "]
NX, NZ = 16, 12


def body(out):
    lines = out.splitlines()
    assert lines[:4] == BANNER
    return lines[4:]


def scan(path, counts, *, omega=None, gamma=30.0, nu=0.0, mode=1, **kw):
    counts = np.asarray(counts, np.int32)
    n = counts.shape[0]
    nexus.write_scan(path, counts, omega=np.linspace(10, 10 + n - 1, n) if omega is None else omega,
                     gamma=gamma, nu=nu, monitor=1000.0, time=1.0, mode=mode, **kw)


def one_peak(frames=6):
    c = np.zeros((frames, NX, NZ), np.int32)
    c[2:4, 5:7, 3:7] = 20
    return c


# ------------------------------------------------------------ job files

def setup_job(tmp, job, user=None, scans=("s1.nxs",), instrument=True, wave=1.2, ipsd=3, nx=NX):
    if instrument:
        ft.write_instrument(tmp / "i.instr", nx=nx, nz=NZ, wave=wave, ipsd=ipsd)
    for s in scans:
        # the instrument's wavelength, where it gives one the run takes
        scan(tmp / s, one_peak(), wave=wave if wave >= 0.01 else 1.0)
    (tmp / "run1.vtl").write_text(job)
    if user is not None:
        (tmp / "user.pks").write_text(user)


E = "Error reading vtl file run1.vtl: "
FATAL = [
    # a value that cannot be read or used: its keyword and the value as written
    ("min_size without a number", "instrument_file i.instr\nmin_size\nscans 1\ns1.nxs\n",
     E + "min_size cannot be read as a whole number"),
    ("three-value box", "instrument_file i.instr\nbox 1 2 3\nscans 1\ns1.nxs\n",
     E + "box 1 2 3 cannot be read as 4 whole numbers"),
    ("box nan", "instrument_file i.instr\nbox 0 nan 0 0\nscans 1\ns1.nxs\n",
     E + "box 0 nan 0 0 holds nan, which must be a whole number"),
    # a threshold that is no number would find no peak
    ("threshold nan", "instrument_file i.instr\nthreshold nan\nscans 1\ns1.nxs\n",
     E + "threshold nan must be a finite number"),
    ("threshold inf", "instrument_file i.instr\nthreshold inf\nscans 1\ns1.nxs\n",
     E + "threshold inf must be a finite number"),
    ("threshold 1e300", "instrument_file i.instr\nthreshold 1e300\nscans 1\ns1.nxs\n",
     E + "threshold 1e300 is beyond the largest real, 3.4E+38"),
    ("tol negative", "instrument_file i.instr\ntol -0.1\nscans 1\ns1.nxs\n", E + "tol -0.1 must not be negative"),
    # a box that holds no peak: inverted by many rows, or by one
    ("inverted box", "instrument_file i.instr\nbox 300 100 0 0\nscans 1\ns1.nxs\n",
     "box 300 100 0 0: lower limit above upper limit in vtl file run1.vtl"),
    ("box inverted by one row", "instrument_file i.instr\nbox 101 100 0 0\nscans 1\ns1.nxs\n",
     "box 101 100 0 0: lower limit above upper limit in vtl file run1.vtl"),
    ("auto without scans", "AUTO\ninstrument_file i.instr\n", "No scans found in vtl file run1.vtl"),
    ("autouser without scans or user.pks", "instrument_file i.instr\n",
     "No scans found in vtl file run1.vtl or in user.pks"),
    ("no instrument file", "scans 1\ns1.nxs\n", "Instrument file not found in vtl file run1.vtl"),
    ("min_size 0", "instrument_file i.instr\nmin_size 0\nscans 1\ns1.nxs\n", E + "min_size 0 must be at least 1"),
    ("min_size 2.5", "instrument_file i.instr\nmin_size 2.5\nscans 1\ns1.nxs\n",
     E + "min_size 2.5 must be a whole number"),
    ("scans 0", "instrument_file i.instr\nscans 0\n", E + "scans 0 must be at least 1"),
    ("scans -1", "instrument_file i.instr\nscans -1\ns1.nxs\n", E + "scans -1 must be at least 1"),
    ("short scans", "instrument_file i.instr\nscans 3\ns1.nxs\n", E + "scans 3 is followed by 1 line"),
    # a line after the list that is no keyword: a scan not counted
    ("a scan not counted", "instrument_file i.instr\nscans 1\ns1.nxs\ns2.nxs\nthreshold 40\n",
     E + "scans 1 is followed by more lines than it counts: line 4, s2.nxs, is no keyword (count it, or make it a "
     "comment)"),
    ("second scans", "instrument_file i.instr\nscans 1\ns1.nxs\nscans 1\ns1.nxs\n",
     E + "scans 1 is a second scans line"),
    ("user without user.pks", "user\ninstrument_file i.instr\nscans 1\ns1.nxs\n", "File user.pks not found"),
    ("user.pks a folder", "autouser\ninstrument_file i.instr\nscans 1\ns1.nxs\n", "File user.pks is a folder"),
    ("missing instrument", "instrument_file none.instr\nscans 1\ns1.nxs\n", "Instrument file none.instr not found"),
    ("instrument a folder", "instrument_file .\nscans 1\ns1.nxs\n", "Instrument file . is a folder"),
    # one scan named twice, or two of one name in two folders: its peaks
    # would be listed twice and one marker file written for both
    ("a scan named twice", "instrument_file i.instr\nscans 3\ns1.nxs\ns2.nxs\ns1.nxs\n",
     E + "Scans s1.nxs and s1.nxs have the same file code s1"),
    ("one name in two folders", "instrument_file i.instr\nscans 2\na/s1.nxs\nb/s1.nxs\n",
     E + "Scans a/s1.nxs and b/s1.nxs have the same file code s1"),
]


@pytest.mark.parametrize("what,job,message", FATAL, ids=[c[0] for c in FATAL])
def test_fatal_job_files(tmp_path, what, job, message):
    setup_job(tmp_path, job)
    if what == "user.pks a folder":
        (tmp_path / "user.pks").mkdir()
    rc, out = ft.run("Soltren", tmp_path, "run1.vtl")
    assert (rc, body(out)) == (1, [" => Fatal error: " + message])
    assert not (tmp_path / "run1.xyz").exists() and not (tmp_path / "user.hkl").exists()


def test_a_quoted_scan_name_is_read_without_its_quotes(tmp_path):
    # a name with a blank in quotes names the scan without them, in the
    # message of a scan that is missing as in the read of one that is there
    job = 'instrument_file\ti.instr\nscans 1\n"my data/scan F.nxs"\n'
    setup_job(tmp_path, job)
    rc, out = ft.run("Soltren", tmp_path, "run1.vtl")
    assert (rc, body(out)) == (1, [" => Reading my data/scan F.nxs", " => Error reading my data/scan F.nxs",
                                   "      read_nexus: file my data/scan F.nxs not found",
                                   " => Fatal error: no scan could be read"])
    (tmp_path / "my data").mkdir()
    scan(tmp_path / "my data" / "scan F.nxs", one_peak())
    for quote in "\"'":
        (tmp_path / "run1.vtl").write_text(job.replace('"', quote))
        rc, out = ft.run("Soltren", tmp_path, "run1.vtl")
        assert rc == 0, out
        assert " => Reading my data/scan F.nxs" in body(out)
    # the peak list names the scan by its file code, quoted where it holds a
    # blank (as user.hkl reads a name), whole after a blank where it fills
    # the 20 columns of its field: every row splits into its 14 values
    long = "scan_of_twenty_four_char"  # 24 characters
    scan(tmp_path / f"{long}.nxs", one_peak())
    (tmp_path / "run1.vtl").write_text(job.replace("scans 1\n", "scans 2\n") + f"{long}.nxs\n")
    rc, out = ft.run("Soltren", tmp_path, "run1.vtl")
    assert rc == 0, out
    rows = (tmp_path / "run1.xyz").read_text().splitlines()
    assert len(rows[0].split()) == 14
    assert [shlex.split(r)[13] for r in rows[1:]] == ["scan F", long]
    assert all(len(shlex.split(r)) == 14 for r in rows[1:])
    assert rows[1].endswith('            "scan F"') and rows[2].endswith(f" {long}")


@pytest.mark.parametrize("box", ["100 100 0 0", "5 5 0 0"])
def test_box_of_one_row_is_taken(tmp_path, box):
    # its limits are in the box: a box whose lower limit equals its upper
    # holds one row and one column (a check off by one refuses it)
    setup_job(tmp_path, f"instrument_file i.instr\nbox {box}\nscans 1\ns1.nxs\n")
    rc, out = ft.run("Soltren", tmp_path, "run1.vtl")
    assert rc == 0, out
    assert "    Number of peaks after removing out-box peaks:        0" in body(out)


def test_no_argument_and_missing_job(tmp_path):
    rc, out = ft.run("Soltren", tmp_path)
    assert (rc, body(out)) == (1, [" => A vtl filename must be given!"])
    rc, out = ft.run("Soltren", tmp_path, "none.vtl")
    assert (rc, body(out)) == (1, [" => Fatal error: VTL file none.vtl not found"])


def test_a_scan_of_user_pks_of_a_file_code_the_job_has(tmp_path):
    # a scan user.pks adds that has the file code of one of the job's (one
    # name in two folders) is refused as the job's own list is
    (tmp_path / "a").mkdir()
    (tmp_path / "b").mkdir()
    setup_job(tmp_path, "instrument_file i.instr\nscans 1\na/s1.nxs\n", user="1\n5 4 2 b/s1.nxs\n",
              scans=("a/s1.nxs", "b/s1.nxs"))
    rc, out = ft.run("Soltren", tmp_path, "run1.vtl")
    assert (rc, body(out)) == (1, [" => Fatal error: Scans a/s1.nxs and b/s1.nxs have the same file code s1"])
    assert not (tmp_path / "run1.xyz").exists() and not (tmp_path / "user.hkl").exists()


def test_bad_user_peaks_and_detector(tmp_path):
    setup_job(tmp_path, "instrument_file i.instr\nscans 1\ns1.nxs\n", user="2\n1 2 3 s1.nxs\n")
    rc, out = ft.run("Soltren", tmp_path, "run1.vtl")
    assert (rc, body(out)) == (1, [" => Fatal error: Error reading file user.pks"])
    (tmp_path / "user.pks").unlink()
    setup_job(tmp_path, "instrument_file i.instr\nscans 1\ns1.nxs\n", ipsd=0)
    rc, out = ft.run("Soltren", tmp_path, "run1.vtl")
    assert (rc, body(out)) == (1, [" => Fatal error: Instrument file i.instr gives no flat (ipsd 2) or "
                                   "cylindrical (ipsd 3) detector (DET_TYPE)"])


SEARCH_LINES = [" => Finding peaks...", "    Number of total pixels belonging to peaks:       16",
                "    Number of initial peaks:        1", "    Joining peaks, iteration    1",
                "    Number of peaks after iteration:        1", " => Computing centroids",
                "        Number of peaks after removing close-edge peaks:        1"]


def test_road_capitals_autouser_and_missing_scan(tmp_path):
    # indented capitals; leading blanks before the instrument name; a missing
    # scan among three; autouser without user.pks runs the search alone
    job = "  MIN_SIZE 4\n\tInstrument_File   i.instr  \nscans 3\ns1.nxs\nnone.nxs\ns2.nxs\n"
    setup_job(tmp_path, job, scans=("s1.nxs", "s2.nxs"))
    rc, out = ft.run("Soltren", tmp_path, "run1.vtl")
    per_scan = SEARCH_LINES + [" => Looking for peaks specified by the user...",
                               "    Number of peaks after adding user peaks:        1",
                               " => Computing peak coordinates in reciprocal space..."]
    # the scans' peak lies in frames 3 and 4: the others, of no count, are said
    def empty(name):
        return [f"      Scan {name}: entry0/data_scan/detector_data/data holds no count in frames 1, 2, 5 and 6 of 6 "
                "(4 frames), where its other frames count: taken as measured"]
    assert (rc, body(out)) == (0, [" => Reading s1.nxs"] + empty("s1.nxs") + per_scan +
                               [" => Reading none.nxs", " => Error reading none.nxs",
                                "      read_nexus: file none.nxs not found", " => Reading s2.nxs"] +
                               empty("s2.nxs") + per_scan)
    rows = (tmp_path / "run1.xyz").read_text().splitlines()
    assert len(rows) == 3 and rows[1][-20:].strip() == "s1" and rows[2][-20:].strip() == "s2"
    assert (tmp_path / "s1.mrk").exists() and (tmp_path / "s2.mrk").exists()
    assert (tmp_path / "user.hkl").read_text() == ""


def test_user_mode_scans_from_user_peaks(tmp_path):
    long_dir = tmp_path / ("d" * 60)
    long_dir.mkdir()
    s_long = str(long_dir / "s3.nxs")
    assert len(s_long) > 70
    scan(long_dir / "s3.nxs", one_peak())
    user = f'3\n12.0 30.0 7.0 b.nxs\n1.0, 2.0, 3.0 a.nxs\n4 5 2 {s_long}\n'
    setup_job(tmp_path, "user\ninstrument_file i.instr\n", user=user, scans=("a.nxs", "b.nxs"))
    scan(tmp_path / "b.nxs", one_peak(frames=10))
    rc, out = ft.run("Soltren", tmp_path, "run1.vtl")
    lines = body(out)
    assert rc == 0
    assert [l for l in lines if l.startswith(" => Reading")] == [
        " => Reading b.nxs", " => Reading a.nxs", " => Reading " + s_long]
    assert "    Adding peak at x,z,frame =  12.000  30.000    7" in lines
    rows = (tmp_path / "run1.xyz").read_text().splitlines()[1:]
    assert [r[-20:].strip() for r in rows] == ["b", "a", "s3"]
    # user peak 12, 30, 7: z 13, x 31, frame 8 from 1; I 1, size min_size
    assert rows[0].split()[3:8] == ["1", "12", "30", "7", "10"]
    mrk = np.loadtxt(tmp_path / "b.mrk", ndmin=2)
    assert mrk[0].tolist() == [0, 0, 0, 12.0, 30.0, 7, 2, 9, 10]


def test_user_peak_outside_the_scan_is_skipped(tmp_path):
    setup_job(tmp_path, "user\ninstrument_file i.instr\n", user="2\n1 2 9 s1.nxs\n1 2 5 s1.nxs\n")
    rc, out = ft.run("Soltren", tmp_path, "run1.vtl")
    lines = body(out)
    assert rc == 0
    assert "    Warning! User peak at x,z,frame =   1.000   2.000    9 lies outside the scan and is skipped" in lines
    assert "    Number of peaks after adding user peaks:        1" in lines
    assert len((tmp_path / "run1.xyz").read_text().splitlines()) == 2


def test_scan_of_another_size_is_skipped(tmp_path):
    # the only scan skipped: the run searched none and fails
    setup_job(tmp_path, "instrument_file i.instr\nscans 1\ns1.nxs\n", nx=NX + 2)
    rc, out = ft.run("Soltren", tmp_path, "run1.vtl")
    assert (rc, body(out)) == (1, [" => Reading s1.nxs",
                                   " => Scan s1.nxs: entry0/data_scan/detector_data/data has the shape "
                                   f"(6, {NX}, {NZ}), not the instrument's (6, {NX + 2}, {NZ}) (frames, x, z): "
                                   "skipped",
                                   " => Fatal error: no scan could be searched: each scan read was refused or skipped"])
    assert not (tmp_path / "s1.mrk").exists()


@pytest.mark.parametrize("wave", [0.0, 1.2])
def test_wavelength_of_instrument_or_scan(tmp_path, wave):
    setup_job(tmp_path, "instrument_file i.instr\nscans 1\ns1.nxs\n", wave=wave)
    scan(tmp_path / "s1.nxs", one_peak(), wave=2.4)
    rc, out = ft.run("Soltren", tmp_path, "run1.vtl")
    assert rc == 0
    # the instrument's taken: the scan's own, 100 % from it, said once
    said = [line for line in body(out) if "wavelength" in line]
    assert said == ([] if wave == 0.0 else
                    ["      Scan s1.nxs: entry0/wavelength gives the wavelength 2.4, 100 % from the wavelength 1.2 the "
                     "run takes (the WAVE of i.instr)"]), out
    q = np.loadtxt(tmp_path / "run1.xyz", skiprows=1, usecols=(0, 1, 2))
    det = ft.write_instrument(tmp_path / "j.instr", nx=NX, nz=NZ)
    g, n = ft.pixel_angles(det, 6.5, 5.5, 30.0, 0.0)
    want = ft.z1frmd(2.4 if wave == 0.0 else 1.2, 0.0, 0.0, g, 13.0, n)
    assert np.allclose(q, want, atol=2e-5)


@pytest.mark.parametrize("scan_wave,shown", [(0.0, "0, which is not above 0"), (-2.4, "-2.4, which is not above 0"),
                                             (float("nan"), "nan, which is not a finite number")])
def test_scan_without_a_usable_wavelength(tmp_path, scan_wave, shown):
    # taken from the scans, it skips the scan; given by the instrument, the
    # scan's is not looked at
    setup_job(tmp_path, "instrument_file i.instr\nscans 2\ns1.nxs\ns2.nxs\n", scans=("s1.nxs", "s2.nxs"), wave=0.0)
    scan(tmp_path / "s1.nxs", one_peak(), wave=scan_wave)
    scan(tmp_path / "s2.nxs", one_peak(), wave=2.4)
    rc, out = ft.run("Soltren", tmp_path, "run1.vtl")
    assert rc == 0, out
    assert (f" => Scan s1.nxs: entry0/wavelength gives the wavelength {shown}, and the instrument's WAVE below 0.01 "
            "takes each scan's own: skipped") in body(out)
    rows = (tmp_path / "run1.xyz").read_text().splitlines()[1:]
    assert len(rows) == 1 and rows[0].split()[-1] == "s2" and "NaN" not in rows[0]
    assert not (tmp_path / "s1.mrk").exists()
    ft.write_instrument(tmp_path / "i.instr", nx=NX, nz=NZ, wave=1.2, ipsd=3)
    rc, out = ft.run("Soltren", tmp_path, "run1.vtl")
    # the scan's own not looked at, but said where it is one (s2's) and
    # differs from the instrument's taken
    assert rc == 0, out
    assert [line for line in body(out) if "wavelength" in line] == [
        "      Scan s2.nxs: entry0/wavelength gives the wavelength 2.4, 100 % from the wavelength 1.2 the run takes "
        "(the WAVE of i.instr)"], out
    assert [r.split()[-1] for r in (tmp_path / "run1.xyz").read_text().splitlines()[1:]] == ["s1", "s2"]


# ------------------------------------------------------------ the search against scipy

def search(tmp, counts, threshold, min_size, box=None):
    counts = np.ascontiguousarray(counts, np.int32)
    nf_, nx, nz = counts.shape
    counts.tofile(tmp / "c.bin")
    args = [tmp / "c.bin", nz, nx, nf_, threshold, min_size, tmp / "g.bin"] + list(box or [])
    out = ft.subprocess.run([str(build_dir() / "test-tools" / "soltren_search_tool"), *map(str, args)],
                            capture_output=True, text=True, check=True).stdout
    text, table = out.split("TABLE\n")
    rows = np.array([[float(v) for v in l.split()] for l in table.splitlines()]).reshape(-1, 8)
    grid = np.fromfile(tmp / "g.bin", np.int32).reshape(counts.shape)
    return text.splitlines(), rows, grid


def scipy_model(counts, threshold):
    mask = counts.astype(np.float32) > np.float32(threshold)
    lab, n = ndimage.label(mask, structure=ndimage.generate_binary_structure(3, 1))
    idx = np.arange(1, n + 1)
    sizes = ndimage.sum_labels(mask, lab, idx)
    inten = ndimage.sum_labels(counts.astype(np.float64), lab, idx)
    com = np.array(ndimage.center_of_mass(counts.astype(np.float64), lab, idx)).reshape(-1, 3)
    return lab, sizes, inten, com


@pytest.mark.parametrize("seed", [1, 2, 3])
def test_search_against_scipy(tmp_path, seed):
    rng = np.random.default_rng(seed)
    counts = rng.poisson(2.0, size=(7, 18, 14)).astype(np.int32)
    counts += ((rng.random(counts.shape) < 0.08) * rng.integers(5, 200, size=counts.shape)).astype(np.int32)
    lines, rows, grid = search(tmp_path, counts, 3.0, 1)
    lab, sizes, inten, com = scipy_model(counts, 3.0)
    # the same partition, the regions numbered in the order first met (scipy
    # numbers them in C order of (frame, x, z), which is the storage order)
    live = np.flatnonzero(rows[:, 0] > 0)
    relabel = np.zeros(rows.shape[0] + 1, np.int64)
    relabel[live + 1] = np.arange(1, live.size + 1)
    assert np.array_equal(relabel[grid], lab)
    got = rows[live]
    assert np.array_equal(got[:, 0], sizes)
    assert np.allclose(got[:, 1], inten, rtol=1e-6)
    assert np.allclose(got[:, 2:5], com[:, ::-1] + 1, rtol=1e-5, atol=1e-5)  # z, x, frame from 1
    first = np.array(ndimage.minimum(np.indices(counts.shape)[0], lab, np.arange(1, len(live) + 1)))
    last = np.array(ndimage.maximum(np.indices(counts.shape)[0], lab, np.arange(1, len(live) + 1)))
    assert np.array_equal(got[:, 5], first + 1) and np.array_equal(got[:, 6], last + 1)
    assert lines[1] == f"    Number of total pixels belonging to peaks: {int((counts > 3).sum()):8d}"


def test_search_edge_cases(tmp_path):
    c = np.zeros((6, 12, 10), np.int32)
    c[0, 1, 1], c[0, 1, 2] = 5, 6                      # threshold 5: only the 6
    # a U in frame 1 (index 1): arms along x at z 3 and z 5, joined at high x
    c[1, 2:8, 3] = 7
    c[1, 2:8, 5] = 7
    c[1, 7, 4] = 7
    c[2, 9, 8], c[2, 10, 9] = 9, 9                     # corner contact: two peaks
    c[2, 9, 1], c[3, 10, 1] = 9, 9                     # edge contact: two peaks
    c[3:6, 3, 8] = [10, 20, 30]                        # frames 3 to 5 (from 0)
    lines, rows, grid = search(tmp_path, c, 5.0, 1)
    assert lines[:3] == [" => Finding peaks...", "    Number of total pixels belonging to peaks:       21",
                         "    Number of initial peaks:        8"]
    its = [l for l in lines if "Joining" in l]
    assert len(its) >= 2 and its[-1] == f"    Joining peaks, iteration {len(its):4d}"
    live = rows[rows[:, 0] > 0]
    assert live[:, 0].tolist() == [1, 13, 1, 1, 1, 3, 1]  # frame 3: x 3 before x 10
    assert live[1, 1] == 7 * 13
    assert live[5, 4] == pytest.approx((4 * 10 + 5 * 20 + 6 * 30) / 60) and live[5, 5:7].tolist() == [4, 6]
    # the U after joining: one label, that of its first pixel
    assert len(np.unique(grid[1][grid[1] > 0])) == 1
    # 9 pixels with min_size 10: an initial peak, not a peak
    c9 = np.zeros((2, 5, 5), np.int32)
    c9[1, 1:4, 1:4] = 8
    lines, rows, _ = search(tmp_path, c9, 5.0, 10)
    assert lines[2:] == ["    Number of initial peaks:        1", "    Joining peaks, iteration    1",
                         "    Number of peaks after iteration:        0", " => Computing centroids",
                         "        Number of peaks after removing close-edge peaks:        0"]
    assert rows[:, 0].tolist() == [0]
    lines, rows, _ = search(tmp_path, np.zeros((2, 3, 3), np.int32), 5.0, 10)
    assert lines == [" => Finding peaks...", "    Number of total pixels belonging to peaks:        0",
                     "    Number of initial peaks:        0", "    Joining peaks, iteration    1",
                     "    Number of peaks after iteration:        0", " => Computing centroids",
                     "        Number of peaks after removing close-edge peaks:        0"]


def test_search_box_and_large_counts(tmp_path):
    c = np.zeros((2, 30, 30), np.int32)
    c[0, 25, 10] = 50      # x from 0 = 25: out of box 10 20
    c[1, 20, 10] = 50      # x 20, z 10: inside
    lines, rows, _ = search(tmp_path, c, 5.0, 1, box=(10, 20))
    assert rows[:, 7].tolist() == [1, 0]
    assert lines[-2:] == ["        Number of peaks after removing close-edge and out-box peaks:        1",
                          "    Number of peaks after removing out-box peaks:        1"]
    big = np.zeros((3, 640, 4), np.int32)
    big[:, 600:640, 1:3] = (2**31 - 1) // 640 - 7
    big[1, 630:640, 2] += 1000
    _, rows, _ = search(tmp_path, big, 5.0, 1)
    _, _, _, com = scipy_model(big, 5.0)
    assert np.allclose(rows[0, 2:5], com[0][::-1] + 1, rtol=1e-5)


def test_negative_threshold_drops_empty_regions(tmp_path):
    lines, rows, _ = search(tmp_path, np.zeros((2, 4, 4), np.int32), -1.0, 1)
    assert lines[-1] == "        Number of peaks after removing close-edge peaks:        0"
    assert rows[:, 0].tolist() == [0]


# ------------------------------------------------------------ outputs against numpy

def model(det, counts, rec, threshold, min_size, ga_d=0.0, k12=False):
    """Rows of the peak list and marker file, from scipy's regions."""
    lab, sizes, inten, com = scipy_model(counts, threshold)
    rows, marks = [], []
    for s, I, (f, x, z) in zip(sizes, inten, com):
        if s < min_size:
            continue
        f, x, z = f + 1, x + 1, z + 1
        if "top" in det.ordering.lower():
            z = det.nz + 1 - z
        if "left" not in det.ordering.lower():
            x = det.nx + 1 - x
        if "down" in det.frame:
            z, x = det.nz + 1 - z, det.nx + 1 - x
        F = int(np.floor(f + 0.5))
        ang = rec["angles"][:, F - 1]
        gD = ang[7] if k12 else ang[3]
        g, n = ft.pixel_angles(det, x, z, ga_d if abs(ga_d) > 0.01 else gD, ang[6],
                               off=det.off * [det.gap_x, 1, det.gap_z])
        om, ch, ph = ang[2], ang[1], ang[0]
        q = ft.z1frmd(det.wave, ch, ph, g, om, n) if rec["geometry"] == b"4C" else ft.z1frnb(det.wave, g, om, n)
        rows.append([*q, round(I), z - 1, x - 1, f - 1, s, gD, ang[6], om, ch, ph])
        marks.append([0, 0, 0, z - 1, x - 1, f - 1, max(F - 6, 0), min(F + 4, counts.shape[0] - 1), s])
    return np.array(rows), np.array(marks)


def random_scan(rng, frames, nx, nz):
    c = rng.poisson(0.5, size=(frames, nx, nz)).astype(np.int32)
    for _ in range(6):
        f, x, z = rng.integers(1, frames - 1), rng.integers(2, nx - 2), rng.integers(2, nz - 2)
        c[f - 1:f + 2, x - 1:x + 2, z - 1:z + 2] += rng.integers(5, 60, size=(3, 3, 3))
    return c


CASES = [  # ipsd, layout, ordering, frame, offsets
    (2, "oxn-4c", "bottom-left col-major", "z-up", (0.0, 0.0, 0.0)),
    (3, "oxn-nb", "top-right col-major", "z-down", (1.5, 3.0, -2.0)),
    (3, "zebra", "top-left row-major", "z-up", (0.0, 0.0, 0.0)),
    (2, "oxn-4c", "unknown", "z-up", (0.0, 0.0, 0.0)),
]


@pytest.mark.parametrize("ipsd,layout,ordering,frame,off", CASES)
def test_outputs_against_numpy(tmp_path, ipsd, layout, ordering, frame, off):
    rng = np.random.default_rng(ipsd * 7 + len(ordering))
    nx, nz, frames = 20, 14, 9
    det = ft.write_instrument(tmp_path / "i.instr", nx=nx, nz=nz, ipsd=ipsd, ordering=ordering, frame=frame,
                              det_off=off)
    counts = random_scan(rng, frames, nx, nz)
    if layout == "zebra":
        nf.write_zebra(tmp_path / "s.nxs", counts=counts,
                       motors={"sample/phi": [12.0], "sample/chi": 45.0,
                               "sample/rotation_angle": np.linspace(3, 11, frames),
                               "ZEBRA/area_detector2/polar_angle": np.linspace(40, 42, frames),
                               "ZEBRA/area_detector2/tilt_angle": [3.0]})
        rec = nf.reference_zebra(tmp_path / "s.nxs", b"s")
    else:
        scan(tmp_path / "s.nxs", counts, mode=1 if layout == "oxn-4c" else 0,
             gamma=np.linspace(30, 33, frames), nu=np.linspace(-1, 1, frames), chi=20.0, phi=-35.0)
        rec = nf.reference_oxn(tmp_path / "s.nxs", b"s")
    (tmp_path / "job.vtl").write_text("auto\nthreshold 4\nmin_size 3\ninstrument_file i.instr\nscans 1\ns.nxs\n")
    rc, out = ft.run("Soltren", tmp_path, "job.vtl")
    assert rc == 0, out
    rows, marks = model(det, counts, rec, 4.0, 3)
    assert rec["geometry"] == (b"4C" if layout == "oxn-4c" else b"NB")
    got = np.loadtxt(tmp_path / "job.xyz", skiprows=1, usecols=range(13), ndmin=2)
    gotm = np.loadtxt(tmp_path / "s.mrk", ndmin=2)
    assert got.shape == rows.shape and len(rows) >= 3
    assert np.allclose(got[:, :3], rows[:, :3], atol=1.5e-5)
    # rounded columns: the fixture keeps every centroid away from a rounding edge
    assert np.all(np.abs(np.abs(rows[:, 4:7] % 1) - 0.5) > 1e-3)
    assert np.array_equal(got[:, 3:8], np.floor(rows[:, 3:8] + 0.5))
    assert np.allclose(got[:, 8:], rows[:, 8:], atol=0.006)
    assert np.allclose(gotm[:, :5], marks[:, :5], atol=6e-4)
    assert np.array_equal(gotm[:, 5:], np.floor(marks[:, 5:] + 0.5))


def test_centroid_example_headers_k12_and_ga_d(tmp_path):
    # x 11.4, z 20.6, frame 3.5 from 1: two pixels in frames 3 and 4 (from 1)
    c = np.zeros((5, 24, 24), np.int32)
    for f in (2, 3):
        c[f, 10, 20], c[f, 11, 19], c[f, 10, 19], c[f, 11, 20] = 40, 20, 20, 20
    det = ft.write_instrument(tmp_path / "k12.instr", nx=24, nz=24, name="K12", ordering="bottom-left col-major",
                              extra="GN_CENTRE 30.0 0.0\n")
    scan(tmp_path / "000123.nxs", c, gamma=np.linspace(60, 64, 5))
    with nf.h5py.File(tmp_path / "000123.nxs", "a") as f:
        f["entry0/instrument/name"][()] = nf.fixed("K12")
    (tmp_path / "job").write_text(f"auto\nmin_size 2\ninstrument_file k12.instr\nscans 1\n{tmp_path}/000123.nxs\n")
    rc, out = ft.run("Soltren", tmp_path, "job")
    assert rc == 0, out
    text = (tmp_path / ".xyz").read_text().splitlines()
    assert text[0] == ("       q_x       q_y       q_z       I pixel_z pixel_x   frame    size gamma_D    nu_D"
                       "   omega     chi     phi                scan")
    assert (tmp_path / "000123.mrk").read_text().splitlines() == [
        "#       H       K       L   Pixel_Z   Pixel_X     Frame   Box_Ini   Box_end",
        "    0.000   0.000   0.000    19.600    10.400         3         0         4         8"]
    row = text[1]
    assert row.split()[3:8] == ["200", "20", "10", "3", "8"] and row.endswith(" " * 14 + "000123")
    rec = nf.reference_oxn(tmp_path / "000123.nxs", b"000123")
    rows, _ = model(det, c, rec, 5.0, 2, ga_d=30.0, k12=True)
    assert float(row.split()[8]) == pytest.approx(rec["angles"][7, 3], abs=0.005)   # gamma_D: the 2theta row
    assert np.allclose([float(v) for v in row.split()[:3]], rows[0, :3], atol=1.5e-5)  # q at ga_d 30


def test_append_and_output_folder(tmp_path):
    setup_job(tmp_path, "instrument_file i.instr\noutput_dir results/\nscans 1\ns1.nxs\n")
    rc, out = ft.run("Soltren", tmp_path, "run1.vtl")
    assert (rc, body(out)[-1]) == (1, " => Fatal error: Cannot open the peak list results/run1.xyz: No such file or "
                                      "directory; none of the results of this run was put in place")
    (tmp_path / "results").mkdir()
    (tmp_path / "user.hkl").write_text("kept\n")
    assert ft.run("Soltren", tmp_path, "run1.vtl")[0] == 0
    first = (tmp_path / "results/run1.xyz").read_text()
    assert (tmp_path / "user.hkl").read_text() == ""
    (tmp_path / "run1.vtl").write_text("append\ninstrument_file i.instr\noutput_dir results/\nscans 1\ns1.nxs\n")
    (tmp_path / "user.hkl").write_text("kept\n")
    assert ft.run("Soltren", tmp_path, "run1.vtl")[0] == 0
    lines = (tmp_path / "results/run1.xyz").read_text().splitlines()
    assert lines == first.splitlines() + first.splitlines()[1:]
    assert (tmp_path / "user.hkl").read_text() == "kept\n"
    # a folder standing where the marker file goes
    (tmp_path / "s1.mrk").unlink()
    (tmp_path / "s1.mrk").mkdir()
    rc, out = ft.run("Soltren", tmp_path, "run1.vtl")
    assert (rc, body(out)[-1]) == (1, " => Fatal error: Cannot create the marker file s1.mrk: it is a folder; none of "
                                      "the results of this run was put in place")


@pytest.mark.parametrize("ga_d,used", [(0.005, 40.0), (30.0, 30.0)])
def test_detector_centre_of_the_instrument(tmp_path, ga_d, used):
    det = ft.write_instrument(tmp_path / "i.instr", nx=NX, nz=NZ, extra=f"GN_CENTRE {ga_d} 0.0\n")
    scan(tmp_path / "s1.nxs", one_peak(), gamma=40.0)
    (tmp_path / "run1.vtl").write_text("instrument_file i.instr\nscans 1\ns1.nxs\n")
    assert ft.run("Soltren", tmp_path, "run1.vtl")[0] == 0
    row = np.loadtxt(tmp_path / "run1.xyz", skiprows=1, usecols=range(13))
    g, n = ft.pixel_angles(det, 6.5, 5.5, used, 0.0)
    assert np.allclose(row[:3], ft.z1frmd(1.2, 0.0, 0.0, g, 13.0, n), atol=2e-5)
    assert row[8] == 40.0  # gamma_D: the scan's angle
