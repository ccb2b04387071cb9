"""Tarvo's loading of NeXus numors of both layouts, written with h5py by the
fixture writers and read through the library's reader: counts and their
pixel order against numpy, per-frame values with and without time, monitor
and totals, the coupling factor and principal angle by scan type, dead time
against numpy, and the numors that are skipped with their messages."""
import pathlib
import sys

import numpy as np

import nexus_files as nx

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "ombrix"))
from synth import nexus as synth_nexus  # noqa: E402


def load(tool, folder, numor, **settings):
    """Runs Load_Numor on <folder>/<numor:06d>.nxs; returns the printed items
    (lists of floats, or texts for err/mess/path)."""
    args = ["load", f"data_dir={folder}/", "nexus=1"]
    args += [f"{k}={v}" for k, v in settings.items()]
    out = tool("tarvo_tool", *args, numor)
    rec = {}
    for line in out.splitlines():
        name, _, rest = line.partition(" ")
        if name in ("mess", "path"):
            rec[name] = rest
        else:
            rec[name] = np.array([float(x) for x in rest.split()], dtype=np.float64)
    rec["err"] = int(rec["err"][0])
    return rec


def frames(rec, name, nframes, rows, cols):
    return rec[name].reshape(nframes, rows, cols)


def scan_counts(nframes, nx_, nz, seed=3):
    return np.random.default_rng(seed).integers(0, 50, size=(nframes, nx_, nz), dtype=np.int32)


def write_institute(path, counts, nf, **kw):
    args = dict(omega=np.linspace(10.0, 12.0, nf, dtype=np.float32),
                gamma=np.linspace(40.0, 40.5, nf, dtype=np.float32), nu=0.0,
                monitor=np.arange(1, nf + 1, dtype=np.float32) * 100.0,
                time=np.arange(1, nf + 1, dtype=np.float32) * 0.5,
                chi=30.0, phi=20.0, hkl=(1.0, -2.0, 3.0), wave=1.25, mode=1,
                ub=[[0.1, 0.0, 0.0], [0.0, 0.2, 0.0], [0.0, 0.0, 0.3]])
    args.update(kw)
    synth_nexus.write_scan(path, counts, **args)


def test_institute_layout_counts_and_pixel_order(tool, tmp_path):
    nf, nx_, nz = 4, 5, 3  # rows are z (3), columns x (5)
    counts = scan_counts(nf, nx_, nz)
    write_institute(tmp_path / "000042.nxs", counts, nf)
    loaded = np.transpose(counts, (0, 2, 1)).astype(np.float64)  # frame, row (z), column (x)
    for ix, iz, want in [(1, 1, loaded), (-1, 1, np.flip(loaded, 2)), (1, -1, np.flip(loaded, 1)),
                         (-1, -1, np.flip(loaded, (1, 2))), (0, 1, np.flip(loaded, (1, 2)))]:
        rec = load(tool, tmp_path, 42, rows=nz, cols=nx_, invert_x=ix, invert_z=iz)
        assert rec["err"] == 0, rec["mess"]
        assert rec["path"] == f"{tmp_path}/000042.nxs"
        assert np.array_equal(frames(rec, "frame_counts", nf, nz, nx_), loaded)
        assert np.array_equal(frames(rec, "oriented_counts", nf, nz, nx_), want), (ix, iz)
    assert rec["nframes"][0] == nf and rec["nangles"][0] == 7
    np.testing.assert_allclose(rec["time"], np.arange(1, nf + 1) * 0.5, rtol=1e-6)
    np.testing.assert_allclose(rec["monitor"], np.arange(1, nf + 1) * 100.0, rtol=1e-6)
    np.testing.assert_allclose(rec["omega"], np.linspace(10, 12, nf), rtol=1e-6)
    np.testing.assert_allclose(rec["gamma"], np.linspace(40, 40.5, nf), rtol=1e-6)
    np.testing.assert_allclose(rec["tmc3"], counts.reshape(nf, -1).sum(axis=1))
    assert not rec["tmc6"].any() and not rec["tmc7"].any()
    np.testing.assert_allclose(rec["hkl"], [1, -2, 3])
    np.testing.assert_allclose(rec["ub"], [0.1, 0, 0, 0, 0.2, 0, 0, 0, 0.3], rtol=1e-6)
    np.testing.assert_allclose(rec["wave"], [1.25], rtol=1e-6)
    assert rec["calc_type"][0] == 1 and rec["manip"][0] == 2
    # The angles of the frame nf div 2 + 1, where the reflection is predicted
    # (frame 3 of 4, half a step past the mean of the first and last):
    # phi, chi, omega, gamma, psi.
    middle = nf // 2
    np.testing.assert_allclose(rec["angles"], [20, 30, np.linspace(10, 12, nf)[middle],
                                               np.linspace(40, 40.5, nf)[middle], 0], rtol=1e-6)
    np.testing.assert_allclose(rec["conditions"], [0, 0, 295, 0, 0], rtol=1e-6)
    np.testing.assert_allclose(rec["step"], [2.0 / 3.0], rtol=1e-5)
    np.testing.assert_allclose(rec["coupling"], [0.25], rtol=1e-5)


def test_frame_limit(tool, tmp_path):
    for nf in (128, 129):
        write_institute(tmp_path / f"{nf:06d}.nxs", scan_counts(nf, 2, 2), nf)
    ok = load(tool, tmp_path, 128, rows=2, cols=2)
    assert ok["err"] == 0 and ok["nframes"][0] == 128 and ok["time"].size == 128
    bad = load(tool, tmp_path, 129, rows=2, cols=2)
    assert bad["err"] == 1
    assert bad["mess"] == " !!! Too Many Points In Numor :   129Points (Max =   128). Numor 000129 Skipped !!!"


def test_missing_time_monitor_and_totals(tool, tmp_path):
    """Institute's layout with only omega in the table (flags false, arrays of
    zeros) and the second layout, which has no monitor, time or totals at all:
    times 1, monitors 0, the total count of the dead-time correction the sum
    of the frame's counts, tmc_ang rows 1 to 3 zero."""
    nf, nx_, nz = 3, 4, 2
    counts = scan_counts(nf, nx_, nz, seed=5)
    nx.write_oxn(tmp_path / "000001.nxs", counts=counts, columns=[("omega", np.linspace(1, 2, nf))])
    nx.write_zebra(tmp_path / "000002.nxs", counts=counts)
    sums = counts.reshape(nf, -1).sum(axis=1).astype(np.float64)
    tau = 1e-4  # k12: every pixel divided by 1 - C tau / 1
    loaded = np.transpose(counts, (0, 2, 1)).astype(np.float32)
    for numor in (1, 2):
        rec = load(tool, tmp_path, numor, rows=nz, cols=nx_, instrument="k12", dead_time=tau)
        assert rec["err"] == 0, rec["mess"]
        assert np.array_equal(rec["time"], np.ones(nf))
        assert np.array_equal(rec["monitor"], np.zeros(nf))
        for r in (1, 2, 3):
            assert not rec[f"tmc{r}"].any()
        want = loaded / (np.float32(1) - sums[:, None, None].astype(np.float32) * np.float32(tau))
        np.testing.assert_allclose(frames(rec, "frame_counts", nf, nz, nx_), want, rtol=2e-6)


def test_second_layout_normal_beam(tool, tmp_path):
    """Normal beam: calc type 2 and the second setting angle is nu (tilt)."""
    nf = 5
    nx.write_zebra(tmp_path / "000003.nxs", counts=scan_counts(nf, 4, 3),
                   motors={"sample/phi": [12.0], "sample/chi": 45.0,
                           "sample/rotation_angle": np.linspace(0, 2, nf),
                           "ZEBRA/area_detector2/polar_angle": np.linspace(40, 41, nf),
                           "ZEBRA/area_detector2/tilt_angle": [3.0]})
    rec = load(tool, tmp_path, 3, rows=3, cols=4)
    assert rec["err"] == 0, rec["mess"]
    assert rec["calc_type"][0] == 2
    np.testing.assert_allclose(rec["angles"][:4], [12, 3, 1, 40.5], rtol=1e-6)
    np.testing.assert_allclose(rec["omega"], np.linspace(0, 2, nf), rtol=1e-6)
    np.testing.assert_allclose(rec["coupling"], [0.5], rtol=1e-5)
    np.testing.assert_allclose(rec["ub"], np.arange(1, 10), rtol=1e-6)


def test_scan_types_and_coupling(tool, tmp_path):
    """Coupling between frames 1 and K = min(k_last, frames); the principal
    angle by scan type; phi scans scan phi; a scanned angle that does not move
    (a gamma scan at fixed omega) gives coupling 0."""
    nf = 20
    om = np.linspace(10, 14, nf)
    ga = 40 + 0.5 * (om - 10) ** 2 / 4  # not linear: K matters
    ph = np.linspace(100, 95, nf)
    tth = np.linspace(20, 24, nf)
    base = [("Monitor1", np.full(nf, 1000.0)), ("AcquisitionSpy", np.full(nf, 1.0))]
    cases = [
        # numor, columns, k_last, manip, coupling, scanned angle of the frames
        (11, [("omega", om), ("gamma", ga)], 30, 2, abs(ga[19] - ga[0]) / abs(om[19] - om[0]), om),
        (12, [("omega", om), ("gamma", ga)], 10, 2, abs(ga[9] - ga[0]) / abs(om[9] - om[0]), om),
        # A phi scan (only phi moves, so the signed gamma-per-phi factor is 0).
        (13, [("phi", ph), ("gamma", np.full(nf, 40.0))], 30, 4, 0.0, ph),
        (14, [("2theta", tth)], 30, 0, 0.0, np.zeros(nf)),
        (15, [("omega", np.full(nf, 10.0)), ("gamma", ga)], 30, 0, 0.0, np.full(nf, 10.0)),
        (16, [("phi", np.full(nf, 5.0)), ("omega", om)], 30, 2, 0.0, om),
    ]
    counts = scan_counts(nf, 2, 2)
    for numor, cols, k_last, manip, coupling, scanned in cases:
        nx.write_oxn(tmp_path / f"{numor:06d}.nxs", counts=counts, columns=cols + base)
        rec = load(tool, tmp_path, numor, rows=2, cols=2, k_last=k_last)
        assert rec["err"] == 0, rec["mess"]
        assert rec["manip"][0] == manip, numor
        np.testing.assert_allclose(rec["coupling"], [coupling], rtol=1e-4, atol=1e-7, err_msg=str(numor))
        np.testing.assert_allclose(rec["omega"], scanned, rtol=1e-6, err_msg=str(numor))
        # tmc_ang row 4 holds omega whatever the scan.
        np.testing.assert_allclose(rec["tmc4"], dict(cols).get("omega", np.zeros(nf)), rtol=1e-6)


def test_dead_time_k5_against_numpy(tool, tmp_path):
    nf, nx_, nz = 2, 4, 3
    counts = scan_counts(nf, nx_, nz, seed=8) * 100
    write_institute(tmp_path / "000005.nxs", counts, nf, time=[2.0, 0.5])
    tau = 2e-6
    rec = load(tool, tmp_path, 5, rows=nz, cols=nx_, instrument="k5", dead_time=tau)
    assert rec["err"] == 0, rec["mess"]
    want = []
    for f, t in enumerate([2.0, 0.5]):
        a = counts[f].T.astype(np.float64)  # rows z, columns x
        biggest = np.maximum(a.sum(axis=1)[:, None], a.sum(axis=0)[None, :])
        want.append(a / (1 - biggest * tau / t))
    np.testing.assert_allclose(frames(rec, "frame_counts", nf, nz, nx_), np.array(want), rtol=1e-5)


def test_dead_time_divisor_not_positive(tool, tmp_path):
    """Frame 1 has a divisor below 0, frame 2 no counting time: both stay as
    loaded, frame 3 is corrected, one warning line on the listing."""
    nf = 3
    counts = np.full((nf, 2, 2), 1000, dtype=np.int32)
    write_institute(tmp_path / "000006.nxs", counts, nf, time=[0.001, 0.0, 1.0])
    ans = tmp_path / "run.ans"
    rec = load(tool, tmp_path, 6, rows=2, cols=2, instrument="k12", dead_time=1e-6, ans=ans)
    assert rec["err"] == 0
    got = frames(rec, "frame_counts", nf, 2, 2)
    assert np.array_equal(got[0], np.full((2, 2), 1000.0)) and np.array_equal(got[1], np.full((2, 2), 1000.0))
    np.testing.assert_allclose(got[2], np.full((2, 2), 1000 / (1 - 4000e-6)), rtol=1e-6)
    assert ans.read_text() == (" !!! Dead time correction left out on 2 frame(s) of Numor 000006: "
                               "frame time or dead-time divisor not above 0 !!!\n")


def test_skipped_and_empty_numors(tool, tmp_path):
    nx.write_oxn(tmp_path / "000007.nxs", counts=scan_counts(3, 4, 5))
    wrong = load(tool, tmp_path, 7, rows=4, cols=5)  # file is 5 rows (z) by 4 columns (x)
    assert wrong["err"] == 1
    assert wrong["mess"] == (f" !!! Scan {tmp_path}/000007.nxs: entry0/data_scan/detector_data/data has the shape "
                             "(3, 4, 5), not NPI's (3, 5, 4) (frames, x, z) Numor 000007 Skipped !!!")
    missing = load(tool, tmp_path, 8, rows=4, cols=5)
    assert missing["err"] == 1
    assert missing["mess"] == f" !!! read_nexus: file {tmp_path}/000008.nxs not found Numor 000008 Skipped !!!"
    # a scan of no frame is refused by the scan check as it is loaded
    nx.write_oxn(tmp_path / "000009.nxs", counts=np.zeros((0, 2, 2), np.int32), columns=None)
    empty = load(tool, tmp_path, 9, rows=2, cols=2)
    assert empty["err"] == 1
    assert empty["mess"] == (f" !!! Scan {tmp_path}/000009.nxs: entry0/data_scan/detector_data/data has the shape "
                             "(0, 2, 2): no frames Numor 000009 Skipped !!!")
