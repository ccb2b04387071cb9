"""Ombrix scan loading: NeXus scans written with h5py, loaded by ombrix_tool
(load_scan and apply_angle_offsets), counts compared with numpy flips of
what h5py wrote, refused scans with their messages."""
import h5py
import numpy as np
import pytest

import ombrix_files as of


def counts_3x4x2():
    """Distinct counts; the file holds [frame][x][z]."""
    return (np.arange(2 * 4 * 3, dtype=np.int32) * 7 + 1).reshape(2, 4, 3)


def loaded_counts(res):
    nz, nx, nf = res["nz"], res["nx"], res["nframes"]
    # counts(z, x, f), first index fastest
    return np.asarray(res["counts"], np.int64).reshape(nf, nx, nz).transpose(2, 1, 0)


MIRROR_CASES = [
    # ordering text, frame, rows mirrored, columns mirrored
    ("topleftrowmajor", None, True, False),
    ("top-right row-major", None, True, True),
    ("bottom-left col-major", None, False, False),
    (None, None, False, True),
    ("topleftrowmajor", "z-down", False, True),
    ("top-right row-major", "z-down", False, False),
    ("bottom-left col-major", "z-down", True, True),
    (None, "z-down", True, False),
    ("TOP-LEFT ROW-MAJOR", None, True, False),
]


@pytest.mark.parametrize("ordering,frame,rows,cols", MIRROR_CASES)
def test_mirror_table(tmp_path, ordering, frame, rows, cols):
    of.write_instrument(tmp_path / "inst.txt", nx_=4, nz=3, ordering=ordering, blfr=frame)
    stored = counts_3x4x2()
    of.write_scan(tmp_path / "s.nxs", counts=stored, nz=3, nx_=4)
    res, _ = of.run_tool("load", "inst.txt", "s.nxs", cwd=tmp_path)
    assert res["error"] is None
    want = stored.transpose(2, 1, 0)  # (z, x, f)
    if rows:
        want = np.flip(want, axis=0)
    if cols:
        want = np.flip(want, axis=1)
    np.testing.assert_array_equal(loaded_counts(res), want)


def damaged(path, *drop):
    """The scan of path without the datasets drop."""
    with h5py.File(path, "a") as f:
        for p in drop:
            del f[p]


ONLY = ": only omega and canne scans are integrated by ombrix"
TABLE = "entry0/data_scan/scanned_variables/"


def test_refused_scans(tmp_path):
    """Each scan Ombrix cannot use is named with the reason: the reader's
    message with the dataset it misses, or what keeps the scan from being
    an omega or canne scan."""
    of.write_instrument(tmp_path / "inst.txt", nx_=4, nz=3)
    of.write_instrument(tmp_path / "wide.txt", nx_=5, nz=3)
    of.write_scan(tmp_path / "s.nxs", counts=counts_3x4x2(), nz=3, nx_=4)
    (tmp_path / "bad.nxs").write_text("not a NeXus file\n")
    # an empty scan, and half of a good one (a copy cut short)
    (tmp_path / "sG.nxs").write_bytes(b"")
    of.write_scan(tmp_path / "whole.nxs", counts=counts_3x4x2(), nz=3, nx_=4)
    whole = (tmp_path / "whole.nxs").read_bytes()
    (tmp_path / "half.nxs").write_bytes(whole[:len(whole) // 2])
    (tmp_path / "sub").mkdir()
    nf = 2
    of.write_scan(tmp_path / "phi.nxs", counts=counts_3x4x2(),
                  columns=[("phi", np.linspace(0, 1, nf)), ("Monitor1", np.full(nf, 1.0))])
    # gamma and 2theta moving with canne fixed: a canne scan without a step
    of.write_scan(tmp_path / "flat.nxs", counts=counts_3x4x2(),
                  columns=[("gamma", np.linspace(10, 11, nf)), ("2theta", np.linspace(10, 11, nf)),
                           ("Monitor1", np.full(nf, 1.0))])
    of.write_scan(tmp_path / "nan.nxs", counts=counts_3x4x2(),
                  columns=[("omega", [0.0, np.nan]), ("Monitor1", np.full(nf, 1.0))])
    of.write_scan(tmp_path / "one.nxs", counts=counts_3x4x2()[:1], columns=[("omega", [0.0])])
    of.write_scan(tmp_path / "pair.nxs", counts=counts_3x4x2(),
                  columns=[("omega", [0.0, 1.0]), ("chi", [0.0, 1.0])])
    for name, drop in (("notable.nxs", [TABLE + "data"]), ("nocounts.nxs", ["entry0/data_scan/detector_data/data"]),
                       ("noname.nxs", ["entry0/instrument/name"])):
        of.write_scan(tmp_path / name, counts=counts_3x4x2())
        damaged(tmp_path / name, *drop)
    # negative counts, reported by the first in the file's order (frame, x, z)
    spoilt = counts_3x4x2()
    spoilt[1, 2, 0] = -5
    spoilt[1, 3, 2] = -1
    of.write_scan(tmp_path / "neg.nxs", counts=spoilt, nz=3, nx_=4)
    least = counts_3x4x2()
    least[0, 0, 2] = -2147483648
    of.write_scan(tmp_path / "least.nxs", counts=least, nz=3, nx_=4)
    counts = "entry0/data_scan/detector_data/data"
    cases = [
        ("inst.txt", "neg.nxs", f"Scan neg.nxs: {counts} holds -5 counts at pixel z = 1, x = 3 of frame 2, below 0 "
                                "(2 such pixels): skipped"),
        ("inst.txt", "least.nxs", f"Scan least.nxs: {counts} holds -2147483648 counts at pixel z = 3, x = 1 of "
                                  "frame 1, below 0 (1 such pixel): skipped"),
        ("inst.txt", "missing.nxs", "File missing.nxs not found"),
        ("inst.txt", "sub", "File sub is a folder"),
        ("inst.txt", "/dev/null", "File /dev/null is not a regular file"),
        ("inst.txt", "bad.nxs", "Error reading bad.nxs: read_nexus: error opening nexus file: bad.nxs: it is no HDF5 file"),
        ("inst.txt", "sG.nxs", "Error reading sG.nxs: read_nexus: error opening nexus file: sG.nxs: it is empty (0 bytes)"),
        ("inst.txt", "half.nxs", "Error reading half.nxs: read_nexus: error opening nexus file: half.nxs: it is cut "
                                 f"short ({len(whole) // 2} of its {len(whole)} bytes)"),
        ("inst.txt", "nocounts.nxs", "Error reading nocounts.nxs: read_nexus_oxn: "
                                     "entry0/data_scan/detector_data/data not found in nocounts.nxs"),
        ("inst.txt", "noname.nxs", "Error reading noname.nxs: read_nexus_oxn: entry0/instrument/name not found in "
                                   "noname.nxs (nor entry0/CALBRN/name, entry0/K12/name)"),
        ("inst.txt", "phi.nxs", "Scan phi.nxs is a phi scan" + ONLY),
        ("inst.txt", "nan.nxs", f"Scan nan.nxs: {TABLE}data gives omega (variable 1) nan in frame 2, not a finite "
                                "angle: skipped"),
        ("inst.txt", "one.nxs", "Scan one.nxs has no scan type (one frame, so no motor moves)" + ONLY),
        ("inst.txt", "pair.nxs", "Scan pair.nxs has no scan type (chi and omega move together)" + ONLY),
        ("inst.txt", "notable.nxs", "Scan notable.nxs: no angles (no scanned variables: "
                                    f"{TABLE}data not found in notable.nxs): skipped"),
        ("inst.txt", "flat.nxs", "Scan step of flat.nxs is zero or not finite"),
        ("wide.txt", "s.nxs", f"Scan s.nxs: {counts} has the shape (2, 4, 3), not the instrument's (2, 5, 3) "
                              "(frames, x, z): skipped"),
    ]
    for inst, scan, msg in cases:
        res, err = of.run_tool("load", inst, scan, cwd=tmp_path)
        assert res["error"] == msg, scan
        assert f"    Loading nexus file {scan}" in err


def test_canne_scan_and_offsets(tmp_path):
    motors = [("gamma", -180, 180, 1.0), ("nu", -90, 90, 2.0), ("omega", -360, 360, 3.0),
              ("chi", -360, 360, 4.0), ("phi", -360, 360, 5.0)]
    of.write_instrument(tmp_path / "inst.txt", nx_=4, nz=3, motors=motors)
    nf = 2
    of.write_scan(tmp_path / "c.nxs", counts=counts_3x4x2(), gamma=30.0, nu=6.0, chi=20.0, phi=10.0,
                  fixed={"omega": 50.0, "psi": 7.0, "2theta": 30.0},
                  columns=[("canne", np.linspace(12.0, 13.0, nf)), ("Monitor1", np.full(nf, 1.0))])
    res, _ = of.run_tool("load", "inst.txt", "c.nxs", cwd=tmp_path)
    assert res["error"] is None
    assert res["scan_type"] == "canne"
    angles = np.asarray(res["angles"]).reshape(nf, 8).T  # rows phi chi omega gamma psi canne nu 2theta
    want = np.array([[10 + 5] * 2, [20 + 4] * 2, [50 + 3] * 2, [30] * 2, [7] * 2, [12 + 3, 13 + 3], [6] * 2,
                     [30] * 2], np.float32)
    np.testing.assert_allclose(angles, want, atol=1e-5)


def test_missing_offsets_leave_rows(tmp_path):
    # two motors only: omega, chi and phi offsets are 0
    of.write_instrument(tmp_path / "inst.txt", nx_=4, nz=3,
                        motors=[("gamma", -180, 180, 1.5), ("nu", -90, 90, 2.5)])
    of.write_scan(tmp_path / "s.nxs", counts=counts_3x4x2(), chi=20.0, phi=10.0, omega=(5.0, 6.0))
    res, _ = of.run_tool("load", "inst.txt", "s.nxs", cwd=tmp_path)
    angles = np.asarray(res["angles"]).reshape(2, 8).T
    np.testing.assert_allclose(angles[:3], [[10, 10], [20, 20], [5, 6]], atol=1e-5)
