"""Vorlin, Ostrel and Brethil run as processes in temporary folders on scans
written by h5py: exact console texts and exit status, and the outputs against
numpy models of the same operations."""
import numpy as np
import pytest

import frame_tools as ft
import nexus_files as nf
from frame_tools import run


# ---------------------------------------------------------------- Vorlin

def test_vorlin_banner(tmp_path):
    rc, out = run("Vorlin", tmp_path)
    assert rc == 0
    assert out.split("\n") == [ft.RULE, " Vorlin: reciprocal space reconstruction", ft.RULE,
                               " Program: vorlin, December 2026", "", ""]
    assert list(tmp_path.iterdir()) == []


# ---------------------------------------------------------------- Ostrel

def ostrel_input(folder, scan, wave, ub):
    rows = [" ".join(repr(float(v)) for v in row) for row in np.asarray(ub)]
    (folder / "ostrel.inp").write_text(f"{scan}\n{wave!r}\n" + "\n".join(rows) + "\n")


def parse_ostrel(out):
    lines = out.splitlines()
    for line in lines:
        assert len(line) == 76, line
    return np.array([[float(line[6 + 10 * k: 16 + 10 * k]) for k in range(7)] for line in lines]), \
        [int(line[:6]) for line in lines]


def triclinic_ub(rng):
    a, b, c = 5.1, 6.3, 7.7
    al, be, ga = np.radians([78.0, 95.0, 104.0])
    A = np.array([[a, b * np.cos(ga), c * np.cos(be)],
                  [0, b * np.sin(ga), c * (np.cos(al) - np.cos(be) * np.cos(ga)) / np.sin(ga)],
                  [0, 0, 0]])
    A[2, 2] = np.sqrt(c * c - A[0, 2] ** 2 - A[1, 2] ** 2)
    B = np.linalg.inv(A).T  # reciprocal vectors as columns
    q, r = np.linalg.qr(rng.normal(size=(3, 3)))
    U = q * np.sign(np.diag(r))
    if np.linalg.det(U) < 0:
        U[:, 0] = -U[:, 0]
    return (U @ B).astype(np.float32)


def test_ostrel_against_numpy(tmp_path):
    rng = np.random.default_rng(36)
    n = 20
    om, ch, ph = rng.uniform(-180, 180, n), rng.uniform(-90, 90, n), rng.uniform(-180, 180, n)
    tth = rng.uniform(5, 120, n)
    ft.angle_scan(tmp_path / "scan 1.nxs", om, ch, ph, tth)
    ub = triclinic_ub(rng)
    wave = 1.1775
    ostrel_input(tmp_path, "'scan 1.nxs'", wave, ub)
    rc, out = run("Ostrel", tmp_path)
    assert rc == 0
    vals, numbers = parse_ostrel(out)
    assert numbers == list(range(1, n + 1))
    f32 = lambda x: np.asarray(x, dtype=np.float32).astype(np.float64)  # noqa: E731
    ubi = np.linalg.inv(ub.astype(np.float64))
    for i in range(n):
        z1 = ft.z1frmd(wave, f32(ch[i]), f32(ph[i]), f32(tth[i]), f32(om[i]), 0.0)
        want = np.concatenate([[f32(om[i]), f32(ch[i]), f32(ph[i]), f32(tth[i])], ubi @ z1])
        assert np.allclose(vals[i], want, atol=1e-3, rtol=0), (i, vals[i], want)


@pytest.mark.parametrize("case", ["identity", "zero", "cubic", "large", "minus one row"])
def test_ostrel_cases(tmp_path, case):
    if case == "identity":
        om, ch, ph, tth = [12.0, -30.0], [40.0, 5.0], [100.0, -60.0], [30.0, 75.0]
        ub, wave = np.eye(3), 1.5
    elif case == "zero":
        om = ch = ph = tth = [0.0]
        ub, wave = np.eye(3) * 0.3, 1.0
    elif case == "cubic":
        om, ch, ph, tth = [5.739], [0.0], [0.0], [11.478]
        ub, wave = np.eye(3) / 5.0, 1.0
    elif case == "large":  # a 50 angstrom cube: determinant 8e-6, inverted all the same
        om, ch, ph, tth = [1.0], [0.0], [0.0], [2.0]
        ub, wave = np.eye(3) / 50.0, 1.0
    else:  # a row of -1: an odd UB, but one of finite numbers with an inverse
        om, ch, ph, tth = [12.0, -30.0], [40.0, 5.0], [100.0, -60.0], [30.0, 75.0]
        ub, wave = np.array([[-1.0, -1.0, -1.0], [0.0, 0.2, 0.0], [0.0, 0.0, 0.2]]), 1.5
    ft.angle_scan(tmp_path / "s.nxs", np.array(om), np.array(ch), np.array(ph), np.array(tth))
    ostrel_input(tmp_path, "s.nxs", wave, ub)
    rc, out = run("Ostrel", tmp_path)
    assert rc == 0
    vals, numbers = parse_ostrel(out)
    assert numbers == list(range(1, len(om) + 1))
    hkl = vals[:, 4:]
    if case == "identity":
        for i in range(len(om)):
            z1 = ft.z1frmd(wave, ch[i], ph[i], tth[i], om[i], 0.0)
            assert np.allclose(hkl[i], z1, atol=1e-3)
    elif case == "zero":
        assert out == "     1     0.000     0.000     0.000     0.000     0.000     0.000     0.000\n"
    elif case == "cubic":
        assert hkl[0].tolist() == [1.0, 0.0, 0.0]
    elif case == "minus one row":
        for i in range(len(om)):
            z1 = ft.z1frmd(wave, ch[i], ph[i], tth[i], om[i], 0.0)
            assert np.allclose(hkl[i], np.linalg.inv(ub) @ z1, atol=2e-3)
    else:
        z1 = ft.z1frmd(wave, 0.0, 0.0, 2.0, 1.0, 0.0)
        assert np.allclose(hkl[0], z1 * 50.0, atol=1e-3)
        assert abs(hkl[0][0]) > 1.0


OSTREL_FAILS = [
    ("no input", None, " => Ostrel: File ostrel.inp not found in {folder}\n"),
    ("two UB values", "s.nxs\n1.0\n1 0 0\n0 1\n0 0 1\n", " => Ostrel: Error reading ostrel.inp, line 4\n"),
    ("letter wavelength", "s.nxs\nx\n1 0 0\n0 1 0\n0 0 1\n", " => Ostrel: Error reading ostrel.inp, line 2\n"),
    ("short file", "s.nxs\n1.0\n1 0 0\n", " => Ostrel: Error reading ostrel.inp, line 4\n"),
    # a fourth row of numbers after the UB matrix's three (comments, blank
    # lines and words after them are passed over)
    ("a fourth UB row", "s.nxs\n1.0\n1 0 0\n0 1 0\n0 0 1\n! a note\n\n0 0   2  ! again\n",
     " => Ostrel: the UB matrix on lines 3 to 5 of ostrel.inp takes 3 rows: line 8, 0 0 2, after them is no keyword "
     "(remove it, or make it a comment)\n"),
    # the numbers of the file that no index can come from: line and value named
    ("zero wavelength", "s.nxs\n0\n1 0 0\n0 1 0\n0 0 1\n",
     " => Ostrel: the wavelength 0 on line 2 of ostrel.inp must be a finite number above 0\n"),
    ("negative wavelength", "s.nxs\n-1.2\n1 0 0\n0 1 0\n0 0 1\n",
     " => Ostrel: the wavelength -1.2 on line 2 of ostrel.inp must be a finite number above 0\n"),
    ("NaN wavelength", "s.nxs\nnan\n1 0 0\n0 1 0\n0 0 1\n",
     " => Ostrel: the wavelength nan on line 2 of ostrel.inp must be a finite number above 0\n"),
    ("infinite wavelength", "s.nxs\ninf\n1 0 0\n0 1 0\n0 0 1\n",
     " => Ostrel: the wavelength inf on line 2 of ostrel.inp must be a finite number above 0\n"),
    ("NaN UB row", "s.nxs\n1.0\n1 0 0\nnan nan nan\n0 0 1\n",
     " => Ostrel: UB row 2 on line 4 of ostrel.inp must be finite numbers: nan nan nan\n"),
    ("infinite UB entry", "s.nxs\n1.0\n1 0 0\n0 1 0\n0 0 -inf\n",
     " => Ostrel: UB row 3 on line 5 of ostrel.inp must be finite numbers: 0 0 -inf\n"),
    ("zero UB row", "s.nxs\n1.0\n0 0 0\n0 1 0\n0 0 1\n",
     " => Ostrel: MATINV3_R@MATHS: Determinant is zero, singular matrix! (UB on lines 3 to 5 of ostrel.inp: "
     "0 0 0, 0 1 0, 0 0 1)\n"),
    # a number no real holds is one the run cannot use, named as written
    ("wavelength beyond a real", "s.nxs\n1e39\n1 0 0\n0 1 0\n0 0 1\n",
     " => Ostrel: the wavelength 1e39 on line 2 of ostrel.inp is beyond the largest real, 3.4E+38\n"),
    ("wavelength that reads as 0", "s.nxs\n1E-300\n1 0 0\n0 1 0\n0 0 1\n",
     " => Ostrel: the wavelength 1E-300 on line 2 of ostrel.inp must be a finite number above 0\n"),
    ("UB entry beyond a real", "s.nxs\n1.0\n1 0 0\n0 1e300 0\n0 0 1\n",
     " => Ostrel: UB row 2 on line 4 of ostrel.inp holds 1e300, which is beyond the largest real, 3.4E+38\n"),
    ("missing scan", "gone.nxs\n1.0\n1 0 0\n0 1 0\n0 0 1\n",
     " => Error reading gone.nxs\n      read_nexus: file gone.nxs not found\n"),
    ("no angles", "plain.nxs\n1.0\n1 0 0\n0 1 0\n0 0 1\n",
     " => Ostrel: Scan plain.nxs: no angles (no scanned variables: "
     "entry0/data_scan/scanned_variables/variables_names/name not found in plain.nxs)\n"),
    ("singular UB", "s.nxs\n1.0\n1 0 0\n0 1 0\n2 0 0\n",
     " => Ostrel: MATINV3_R@MATHS: Determinant is zero, singular matrix! (UB on lines 3 to 5 of ostrel.inp: "
     "1 0 0, 0 1 0, 2 0 0)\n"),
]


@pytest.mark.parametrize("name,inp,message", OSTREL_FAILS, ids=[c[0] for c in OSTREL_FAILS])
def test_ostrel_failures(tmp_path, name, inp, message):
    ft.angle_scan(tmp_path / "s.nxs", np.array([1.0]), np.array([0.0]), np.array([0.0]), np.array([10.0]))
    nf.write_oxn(tmp_path / "plain.nxs", columns=None)
    if inp is not None:
        (tmp_path / "ostrel.inp").write_text(inp)
    rc, out = run("Ostrel", tmp_path)
    assert (rc, out) == (1, message.format(folder=tmp_path))


# ---------------------------------------------------------------- Brethil

NX, NZ = 864, 128
COUNTS = "entry0/data_scan/detector_data/data"


def vana_counts(seed=5, zeros=40):
    """Frame 1 and a different frame 2, [frames][x][z]; some zero counts."""
    rng = np.random.default_rng(seed)
    c = rng.integers(50, 3000, size=(2, NX, NZ), dtype=np.int32)
    c[0].flat[rng.choice(NX * NZ, zeros, replace=False)] = 0
    c[1] = c[1] * 7 + 11
    return c


def model(frame1, width=4, area=(1, NX, 1, NZ)):
    """frame1[x][z] -> (averages (nan for no pixel), efficiency[z][x])."""
    x0, x1, z0, z1 = area
    nb = NZ // width + (1 if NZ % width else 0)
    block = [(z // width + (1 if z % width else 0)) for z in range(1, NZ + 1)]
    seqs = [[] for _ in range(nb)]
    for z in range(z0, z1 + 1):
        if x1 >= x0:
            seqs[block[z - 1] - 1].append(frame1[x0 - 1:x1, z - 1])
    avg = np.full(nb, np.nan, dtype=np.float32)
    for k, s in enumerate(seqs):
        if s:
            v = np.concatenate(s).astype(np.float32)
            avg[k] = np.cumsum(v, dtype=np.float32)[-1] / np.float32(v.size)
    eff = np.ones((NZ, NX), dtype=np.float32)
    for z in range(1, NZ + 1):
        a = avg[block[z - 1] - 1]
        if np.isnan(a):
            continue
        c = frame1[:, z - 1].astype(np.float32)
        nz_ = c != 0
        eff[z - 1, nz_] = a / c[nz_]
    return avg, eff


def brethil(tmp_path, job_text, counts=None, job="job.vtl"):
    if counts is not None:
        ft.calbrin_scan(tmp_path / "vana.nxs", counts)
    (tmp_path / job).write_text(job_text)
    return run("Brethil", tmp_path, job)


def read_eff(path):
    lines = path.read_text().split("\n")
    assert lines[-1] == ""
    return lines[:-1]


def listing(job, vana, avg, eff_name="vana.eff"):
    out = [f" => Reading VTL file {job}", f" => Reading vanadium data: {vana}",
           " => Computing average value for each block", " " * 8 + f"{'Block':>10}{'Average value':>20}"]
    for k, a in enumerate(avg, 1):
        out.append(" " * 8 + f"{k:10d}" + (f"{'n/a':>20}" if np.isnan(a) else f"{int(a):20d}"))
    return out + [" => Computing efficiencies", f" => Writting efficiencies in {eff_name}"]


def test_brethil_file_and_listing(tmp_path):
    c = vana_counts()
    rc, out = brethil(tmp_path, "FILE_VANA vana.nxs\n", c)
    assert rc == 0
    avg, eff = model(c[0])
    assert out.splitlines() == listing("job.vtl", "vana.nxs", avg)
    lines = read_eff(tmp_path / "vana.eff")
    assert lines[:3] == ["INSTRUMENT: Calbrin", "SIZE:   864  128",
                         "   X Pixel   Z Pixel          Efficiency"]
    assert len(lines) == 110595
    assert all(len(line) == 40 for line in lines[3:])
    data = np.loadtxt(tmp_path / "vana.eff", skiprows=3)
    xs, zs = np.meshgrid(np.arange(1, NX + 1), np.arange(1, NZ + 1))
    assert np.array_equal(data[:, 0], xs.ravel()) and np.array_equal(data[:, 1], zs.ravel())
    assert lines[3] == f"{1:10d}{1:10d}" + lines[3][20:] and lines[-1].startswith(f"{864:10d}{128:10d}")
    assert np.max(np.abs(data[:, 2] - eff.ravel().astype(np.float64))) <= 5.0001e-7
    zero = c[0].T.ravel() == 0
    assert np.all(data[zero, 2] == 1.0)


@pytest.mark.parametrize("width,nblocks", [(4, 32), (5, 26), (128, 1), (200, 1), (1, 128)])
def test_brethil_widths(tmp_path, width, nblocks):
    c = vana_counts(seed=width)
    rc, out = brethil(tmp_path, f"width {width}\nfile_vana vana.nxs\nfile_eff out.eff\n", c)
    assert rc == 0
    avg, eff = model(c[0], width=width)
    assert len(avg) == nblocks
    assert out.splitlines() == listing("job.vtl", "vana.nxs", avg, "out.eff")
    data = np.loadtxt(tmp_path / "out.eff", skiprows=3)
    assert np.max(np.abs(data[:, 2] - eff.ravel().astype(np.float64))) <= 5.0001e-7
    assert not (tmp_path / "vana.eff").exists()


@pytest.mark.parametrize("job_text,area", [
    ("area 100 200 10 50\nfile_vana vana.nxs\n", (100, 200, 10, 50)),
    ("  Area 100 200 10 50\n\tfile_vana vana.nxs\n", (100, 200, 10, 50)),  # indented lines read
])
def test_brethil_areas(tmp_path, job_text, area):
    c = vana_counts(seed=9)
    rc, out = brethil(tmp_path, job_text, c)
    assert rc == 0
    avg, eff = model(c[0], area=area)
    assert out.splitlines() == listing("job.vtl", "vana.nxs", avg)
    data = np.loadtxt(tmp_path / "vana.eff", skiprows=3)
    assert np.max(np.abs(data[:, 2] - eff.ravel().astype(np.float64))) <= 5.0001e-7
    if area == (100, 200, 10, 50):
        # blocks 1, 2 and 14 to 32 hold no row of the area: efficiency 1
        assert np.isnan(avg[0]) and np.isnan(avg[13]) and not np.isnan(avg[2])
        assert np.all(eff[:8] == 1.0) and np.all(eff[52:] == 1.0)
        assert " " * 8 + f"{1:10d}" + " " * 17 + "n/a" in out.splitlines()


def test_brethil_truncated_average(tmp_path):
    c = np.full((1, NX, NZ), 1234, dtype=np.int32)
    c[0].T[:4].flat[:3110] = 1235  # block 1: 1234 + 3110 / 3456 = 1234.8999...: prints 1234
    c[0, :, 4:8] = 1235
    c[0, :779, 4:8] = 1234  # block 2: 1234 + 85 / 864 ... = 1234.098
    c[0, :, 8:12] = 1233
    c[0, :86, 8:12] = 1242  # block 3: 1233 + 86 * 9 / 864 = 1233.896: prints 1233
    rc, out = brethil(tmp_path, "width 4\nfile_vana vana.nxs\n", c)
    assert rc == 0
    lines = out.splitlines()
    assert lines[4:7] == [" " * 8 + f"{1:10d}{1234:20d}", " " * 8 + f"{2:10d}{1234:20d}",
                          " " * 8 + f"{3:10d}{1233:20d}"]


BRETHIL_FAILS = [
    # (name, job text or None for no job file, counts, args, message lines)
    ("no argument", None, None, [], [" => Brethil: A VTL file must be given."]),
    ("missing job", None, None, ["nothere.vtl"],
     [" => Brethil: VTL file nothere.vtl not found."]),
    ("vana unreadable", "file_vana\n", None, ["job.vtl"],
     [" => Reading VTL file job.vtl", " => Read_VTL: Error reading vanadium file name."]),
    ("vana missing", "file_vana gone.nxs\n", None, ["job.vtl"],
     [" => Reading VTL file job.vtl", " => Read_VTL: File gone.nxs not found."]),
    ("vana a device", "file_vana /dev/null\n", None, ["job.vtl"],
     [" => Reading VTL file job.vtl", " => Read_VTL: File /dev/null is not a regular file."]),
    ("no vana", "width 4\n! file_vana vana.nxs\n", "full", ["job.vtl"],
     [" => Reading VTL file job.vtl", " => Brethil: Vanadium file not given in job.vtl."]),
    ("not nexus", "file_vana text.nxs\n", None, ["job.vtl"],
     [" => Reading VTL file job.vtl", " => Reading vanadium data: text.nxs", " => Brethil: Error reading nexus.",
      "      read_nexus: error opening nexus file: text.nxs: it is no HDF5 file"]),
    # a width or area the run cannot use, named as written
    ("width 0", "width 0\nfile_vana vana.nxs\n", "full", ["job.vtl"],
     [" => Reading VTL file job.vtl", " => Brethil: width 0 must be at least 1"]),
    ("width -1 after a good one", "width 4\nwidth -1\nfile_vana vana.nxs\n", "full", ["job.vtl"],
     [" => Reading VTL file job.vtl", " => width is given twice in job.vtl with different values (line 1: width 4; "
      "line 2: width -1): line 2, the last, is taken", " => Brethil: width -1 must be at least 1"]),
    ("width 1e300", "width 1e300\nfile_vana vana.nxs\n", "full", ["job.vtl"],
     [" => Reading VTL file job.vtl", " => Brethil: width 1e300 is beyond the largest whole number, 2147483647"]),
    ("width nan", "width nan\nfile_vana vana.nxs\n", "full", ["job.vtl"],
     [" => Reading VTL file job.vtl", " => Brethil: width nan must be a whole number"]),
    ("area nan", "area 1 864 1 nan\nfile_vana vana.nxs\n", "full", ["job.vtl"],
     [" => Reading VTL file job.vtl", " => Brethil: area 1 864 1 nan holds nan, which must be a whole number"]),
    ("x beyond", "area 1 865 1 128\nfile_vana vana.nxs\n", "full", ["job.vtl"],
     [" => Reading VTL file job.vtl",
      " => Brethil: area 1 865 1 128 is outside the detector (x 1 to 864, z 1 to 128)"]),
    ("z beyond", "area 1 864 0 129\nfile_vana vana.nxs\n", "full", ["job.vtl"],
     [" => Reading VTL file job.vtl",
      " => Brethil: area 1 864 0 129 is outside the detector (x 1 to 864, z 1 to 128)"]),
    # a value that does not read, or a keyword glued to its value, stops
    # the run as one it cannot use does, named as written
    ("area of three values", "area 100 200 10\nfile_vana vana.nxs\n", "full", ["job.vtl"],
     [" => Reading VTL file job.vtl", " => Brethil: area 100 200 10 cannot be read as 4 whole numbers"]),
    ("width a word", "width four\nfile_vana vana.nxs\n", "full", ["job.vtl"],
     [" => Reading VTL file job.vtl", " => Brethil: width four cannot be read as a whole number"]),
    ("width read in part", "width 4x\nfile_vana vana.nxs\n", "full", ["job.vtl"],
     [" => Reading VTL file job.vtl", " => Brethil: width 4x cannot be read as a whole number"]),
    ("width glued", "width;8\nfile_vana vana.nxs\n", "full", ["job.vtl"],
     [" => Reading VTL file job.vtl",
      " => Read_VTL: width;8 is read as an unknown word: a blank or a tab ends a keyword"]),
    ("file_eff naming nothing", "file_eff\nfile_vana vana.nxs\n", "full", ["job.vtl"],
     [" => Reading VTL file job.vtl", " => Read_VTL: Error reading efficiency file name."]),
    # an inverted area would average no pixel: every efficiency 1
    ("x inverted", "area 5 4 1 128\nfile_vana vana.nxs\n", "full", ["job.vtl"],
     [" => Reading VTL file job.vtl", " => Brethil: area 5 4 1 128 has a lower bound above its upper"]),
    ("z inverted", "area 1 864 65 64\nfile_vana vana.nxs\n", "full", ["job.vtl"],
     [" => Reading VTL file job.vtl", " => Brethil: area 1 864 65 64 has a lower bound above its upper"]),
    # the scan check: the counts' dataset, its shape as stored and the one expected
    ("127 rows", "file_vana vana.nxs\n", (2, NX, 127), ["job.vtl"],
     [" => Reading VTL file job.vtl", " => Reading vanadium data: vana.nxs",
      f" => Brethil: Scan vana.nxs: {COUNTS} has the shape (2, {NX}, 127), not the detector's (2, {NX}, {NZ}) "
      "(frames, x, z)"]),
    ("counts (frames, z, x)", "file_vana vana.nxs\n", (1, NZ, NX), ["job.vtl"],
     [" => Reading VTL file job.vtl", " => Reading vanadium data: vana.nxs",
      f" => Brethil: Scan vana.nxs: {COUNTS} has the shape (1, {NZ}, {NX}), not the detector's (1, {NX}, {NZ}) "
      "(frames, x, z)"]),
    ("no frames", "file_vana vana.nxs\n", (0, NX, NZ), ["job.vtl"],
     [" => Reading VTL file job.vtl", " => Reading vanadium data: vana.nxs",
      f" => Brethil: Scan vana.nxs: {COUNTS} has the shape (0, {NX}, {NZ}): no frames"]),
    ("a count below 0", "file_vana vana.nxs\n", "negative", ["job.vtl"],
     [" => Reading VTL file job.vtl", " => Reading vanadium data: vana.nxs",
      f" => Brethil: Scan vana.nxs: {COUNTS} holds -2 counts at pixel z = 7, x = 5 of frame 1, below 0 "
      "(1 such pixel)"]),
]


@pytest.mark.parametrize("name,job_text,counts,args,message", BRETHIL_FAILS, ids=[c[0] for c in BRETHIL_FAILS])
def test_brethil_failures(tmp_path, name, job_text, counts, args, message):
    if counts == "full":
        ft.calbrin_scan(tmp_path / "vana.nxs", vana_counts())
    elif counts == "negative":
        c = vana_counts()
        c[0, 4, 6] = -2
        ft.calbrin_scan(tmp_path / "vana.nxs", c)
    elif counts is not None:
        ft.calbrin_scan(tmp_path / "vana.nxs", np.ones(counts, dtype=np.int32))
    (tmp_path / "text.nxs").write_text("not a scan\n")
    (tmp_path / "vana.eff").write_text("earlier\n")
    if job_text is not None:
        (tmp_path / "job.vtl").write_text(job_text)
    rc, out = run("Brethil", tmp_path, *args)
    assert (rc, out.splitlines()) == (1, message)
    assert (tmp_path / "vana.eff").read_text() == "earlier\n"
    assert sorted(p.name for p in tmp_path.iterdir()) == sorted(
        ["vana.eff", "text.nxs"] + (["job.vtl"] if job_text is not None else [])
        + (["vana.nxs"] if counts is not None else []))


def test_brethil_long_job_name(tmp_path):
    name = "j" * 1100
    rc, out = run("Brethil", tmp_path, name)
    assert (rc, out) == (1, f" => Brethil: VTL file {name} not found.\n")
