"""Corvane as a process on h5py scans of 256 x 640 pixels: the written counts
against a numpy model of the z-correction with the same draws, the identity
and shifted masks, the mask checks and the failures with what is written."""
import numpy as np
import pytest

import frame_tools as ft
import nexus_files as nf
from frame_tools import NX_L, run

B_ID = np.array([0] + list(range(14, 14 * 18, 14)) + [257])  # b1..b19: 0, 14, 28, ..., 238, 257
assert B_ID.size == 19


def random_mask(seed=11):
    rng = np.random.default_rng(seed)
    t = np.sort(rng.uniform(0, 257, 19)).astype(np.float32)
    t[0], t[-1] = -3.0, 260.0
    b = np.empty((NX_L, 19), dtype=np.int64)
    for x in range(NX_L):
        inner = np.sort(rng.choice(np.arange(2, 257), 17, replace=False))
        b[x] = np.concatenate([[rng.integers(-5, 1)], inner, [rng.integers(258, 262)]])
    return t, b


def corvane_job(tmp_path, scans, t, b, extra_records=""):
    (tmp_path / "rows.msk").write_text(ft.mask_text(t, b) + extra_records)
    (tmp_path / "job.vtl").write_text("mask rows.msk\n" + f"scans {len(scans)}\n" + "".join(s + "\n" for s in scans))


def test_corvane_against_numpy(tmp_path):
    scans = ["k21.nxs", "other.nxs"]
    counts = [ft.sparse_counts(3, 1), ft.sparse_counts(2, 2, lam=0.3)]
    ft.detector_scan(tmp_path / scans[0], counts[0], instrument="K21")
    ft.detector_scan(tmp_path / scans[1], counts[1], instrument="D19")
    t, b = random_mask()
    # an earlier record of column 7 replaced by the later one
    early = "7 " + " ".join(str(v) for v in B_ID) + "\n"
    (tmp_path / "rows.msk").write_text(ft.mask_text(t, b[:10]).replace("\n", "\n" + early, 1).rstrip("\n") + "\n"
                                       + "".join(f"{x + 1} " + " ".join(map(str, b[x])) + "\n"
                                                 for x in range(10, NX_L)))
    (tmp_path / "job.vtl").write_text("MASK rows.msk\nscans 2\nk21.nxs\nother.nxs\n")
    rc, out = run("Corvane", tmp_path, "job.vtl")
    assert (rc, out.splitlines()) == (0, [
        " => Reading VTL file job.vtl", " => Reading masking from rows.msk",
        " => Reading k21.nxs", " => Writting nexus file k21_zcorr.nxs",
        " => Reading other.nxs", " => Writting nexus file other_zcorr.nxs"])
    rs = np.random.RandomState(5489)
    for s, c in zip(scans, counts):
        want = ft.zcorr_model(c, t, b, rs)
        got = ft.written_counts(tmp_path / (s[:-4] + "_zcorr.nxs"))
        assert np.array_equal(got, want)
        assert "TopRightColMajor" in ft.data_ordering(tmp_path / (s[:-4] + "_zcorr.nxs"))


def test_corvane_identity_and_shift(tmp_path):
    c = ft.sparse_counts(2, 7, lam=0.2)
    c[:, :, 255] = 3
    ft.detector_scan(tmp_path / "a.nxs", c)
    b = np.tile(B_ID, (NX_L, 1))
    corvane_job(tmp_path, ["a.nxs"], B_ID.astype(np.float32), b)
    assert run("Corvane", tmp_path, "job.vtl")[0] == 0
    assert np.array_equal(ft.written_counts(tmp_path / "a_zcorr.nxs"), c)
    corvane_job(tmp_path, ["a.nxs"], (B_ID + 1).astype(np.float32), b)
    assert run("Corvane", tmp_path, "job.vtl")[0] == 0
    got = ft.written_counts(tmp_path / "a_zcorr.nxs")
    assert np.array_equal(got[:, :, 1:], c[:, :, :-1]) and np.all(got[:, :, 0] == 0)
    assert got.sum() == c.sum() - c[:, :, 255].sum()


def bad_record(x, **change):
    row = list(B_ID)
    for k, v in change.items():
        row[int(k[1:]) - 1] = v
    return f"{x} " + " ".join(map(str, row)) + "\n"


MASK_FAILS = [
    ("column 0", bad_record(0), " => Error while reading rows.msk, record 642"),
    ("column 641", bad_record(641), " => Error while reading rows.msk, record 642"),
    ("b2 below 1", bad_record(3, b2=0, b1=-1), " => Error while reading rows.msk, record 642"),
    ("b18 beyond 257", bad_record(3, b18=258, b19=259), " => Error while reading rows.msk, record 642"),
    ("not increasing", bad_record(3, b5=80), " => Error while reading rows.msk, record 642"),
    ("b1 equal to b2", bad_record(3, b1=14), " => Error while reading rows.msk, record 642"),
    ("unreadable", "3 1 2 x\n", " => Error while reading rows.msk, record 642"),
    ("short at the end", "3 1 2 3\n", " => Error while reading rows.msk, record 642"),
]


@pytest.mark.parametrize("name,record,message", MASK_FAILS, ids=[f[0] for f in MASK_FAILS])
def test_corvane_mask_failures(tmp_path, name, record, message):
    ft.detector_scan(tmp_path / "a.nxs", ft.sparse_counts(1, 5))
    corvane_job(tmp_path, ["a.nxs"], B_ID.astype(np.float32), np.tile(B_ID, (NX_L, 1)), record)
    rc, out = run("Corvane", tmp_path, "job.vtl")
    assert (rc, out.splitlines()) == (1, [" => Reading VTL file job.vtl", " => Reading masking from rows.msk", message])
    assert not list(tmp_path.glob("*_zcorr.nxs"))


FAILS = [
    ("no argument", None, [], [" => Error! A VTL file must be given!"]),
    ("missing job", None, ["gone.vtl"], [" => Error! VTL file gone.vtl not found"]),
    ("mask unreadable", "mask\nscans 1\na.nxs\n", ["job.vtl"], [" => Error reading VTL file job.vtl: mask names no file"]),
    ("scans count", "mask rows.msk\nscans 2\na.nxs\n", ["job.vtl"],
     [" => Error reading VTL file job.vtl: scans 2 is followed by 1 line"]),
    ("scans -1", "mask rows.msk\nscans -1\na.nxs\n", ["job.vtl"],
     [" => Error reading VTL file job.vtl: scans -1 must be at least 1"]),
    ("second scans", "mask rows.msk\nscans 1\na.nxs\nscans 0\n", ["job.vtl"],
     [" => Error reading VTL file job.vtl: scans 0 is a second scans line"]),
    # one scan named twice (its file written twice over), or scans of one
    # name in two folders (one file for both): refused, naming both
    ("a scan twice", "mask rows.msk\nscans 2\na.nxs\na.nxs\n", ["job.vtl"],
     [" => Error reading VTL file job.vtl: Scans a.nxs and a.nxs have the same file code a"]),
    ("one name in two folders", "mask rows.msk\nscans 2\na.nxs\nsub/a.nxs\n", ["job.vtl"],
     [" => Error reading VTL file job.vtl: Scans a.nxs and sub/a.nxs have the same file code a"]),
    ("no mask", "scans 1\na.nxs\n", ["job.vtl"], [" => Error! Mask file not given in job.vtl"]),
    ("mask missing", "mask none.msk\n", ["job.vtl"], [" => Error! File none.msk does not exist"]),
    ("targets unreadable", "mask bad.msk\n", ["job.vtl"],
     [" => Reading masking from bad.msk", " => Error while reading bad.msk"]),
    ("missing column", "mask part.msk\n", ["job.vtl"],
     [" => Reading masking from part.msk", " => Error! Mask file gives no record for column 2"]),
]


@pytest.mark.parametrize("name,job,args,message", FAILS, ids=[f[0] for f in FAILS])
def test_corvane_failures(tmp_path, name, job, args, message):
    ft.detector_scan(tmp_path / "a.nxs", ft.sparse_counts(1, 5))
    (tmp_path / "sub").mkdir()
    ft.detector_scan(tmp_path / "sub" / "a.nxs", ft.sparse_counts(1, 5))
    b = np.tile(B_ID, (NX_L, 1))
    (tmp_path / "rows.msk").write_text(ft.mask_text(B_ID, b))
    (tmp_path / "bad.msk").write_text("1 2 3 x\n" + ft.mask_text(B_ID, b).split("\n", 1)[1])
    (tmp_path / "part.msk").write_text(ft.mask_text(B_ID, b).replace("\n2 ", "\n1 ", 1))
    if job is not None:
        (tmp_path / "job.vtl").write_text(job)
    rc, out = run("Corvane", tmp_path, *args)
    lines = out.splitlines()
    if job is not None:
        assert lines[0] == " => Reading VTL file job.vtl"
        lines = lines[1:]
    assert (rc, lines) == (1, message)
    assert not list(tmp_path.glob("*_zcorr.nxs"))


def test_corvane_skipped_scans_and_failed_write(tmp_path):
    ft.detector_scan(tmp_path / "a.nxs", ft.sparse_counts(1, 5))
    ft.detector_scan(tmp_path / "c.nxs", ft.sparse_counts(1, 6), instrument="D19")
    nf.write_oxn(tmp_path / "small.nxs", name="K21", counts_path="data_raw", counts_shape=(2, 600, 256))
    (tmp_path / "broken.nxs").write_text("not hdf5\n")
    b = np.tile(B_ID, (NX_L, 1))
    corvane_job(tmp_path, ["a.nxs", "broken.nxs", "small.nxs", "c.nxs"], B_ID.astype(np.float32), b)
    rc, out = run("Corvane", tmp_path, "job.vtl")
    assert rc == 0
    assert out.splitlines()[2:] == [
        " => Reading a.nxs", " => Writting nexus file a_zcorr.nxs",
        " => Reading broken.nxs", " => Error reading broken.nxs",
        "      read_nexus: error opening nexus file: broken.nxs: it is no HDF5 file",
        " => Reading small.nxs",
        " => Error! Scan small.nxs: entry0/data_scan/detector_data/data_raw has the shape (2, 600, 256), not the "
        "detector's (2, 640, 256) (frames, x, z), not written",
        " => Reading c.nxs", " => Writting nexus file c_zcorr.nxs"]
    assert sorted(p.name for p in tmp_path.glob("*_zcorr.nxs")) == ["a_zcorr.nxs", "c_zcorr.nxs"]
    # a folder standing where the first output goes
    for p in tmp_path.glob("*_zcorr.nxs"):
        p.unlink()
    (tmp_path / "a_zcorr.nxs").mkdir()
    rc, out = run("Corvane", tmp_path, "job.vtl")
    lines = out.splitlines()
    assert rc == 1
    # the run stops there, saying once why and that none of its scans was
    # put in place
    assert lines[3:] == [" => Writting nexus file a_zcorr.nxs",
                         " => Error! a_zcorr.nxs not written: it is a folder; none of the results of this run was put"
                         " in place"]
    assert (tmp_path / "a_zcorr.nxs").is_dir()
    # a run that failed to write one scan puts none in place
    assert not (tmp_path / "c_zcorr.nxs").exists()
