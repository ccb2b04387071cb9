"""Lumeth as a process on h5py scans of 256 x 640 pixels: the written counts
against a numpy model of the realignment with the same draws, the edge cases
of the map and the efficiencies, and the failures with what is written."""
import numpy as np
import pytest

import frame_tools as ft
from frame_tools import NX_L, NZ_L, run

IDENTITY = [[0, 0, 0, 0, 1, 0]] * NX_L
SHIFT = [[0, 0, 0, 0, 1, 1]] * NX_L


def quintic_fit(seed=3):
    rng = np.random.default_rng(seed)
    fit = np.zeros((NX_L, 6))
    fit[:, 0] = rng.uniform(-1, 1, NX_L) * 1e-11
    fit[:, 1] = rng.uniform(-1, 1, NX_L) * 1e-9
    fit[:, 2] = rng.uniform(-1, 1, NX_L) * 1e-7
    fit[:, 3] = rng.uniform(-1, 1, NX_L) * 1e-5
    fit[:, 4] = 1 + rng.uniform(-1, 1, NX_L) * 0.01
    fit[:, 5] = rng.uniform(-2.5, 2.5, NX_L)
    return fit


def lumeth_job(tmp_path, scans, fit, eff=None, extra=""):
    (tmp_path / "cols.fit").write_text(ft.fit_text(fit))
    text = "fit cols.fit\n" + (f"eff blocks.eff\n" if eff is not None else "") + extra
    text += f"scans {len(scans)}\n" + "".join(s + "\n" for s in scans)
    if eff is not None:
        (tmp_path / "blocks.eff").write_text(ft.eff_text(eff))
    (tmp_path / "job.vtl").write_text(text)


def listing(scans, eff=False, codes=None):
    out = [" => Reading VTL file job.vtl", " => Reading fitting from cols.fit"]
    if eff:
        out.append(" => Reading efficiencies from blocks.eff")
    for s, c in zip(scans, codes or [s.rsplit(".", 1)[0] for s in scans]):
        out += [f" => Reading {s}", f" => Writting nexus file {c}_align.nxs"]
    return out


@pytest.mark.parametrize("with_eff", [False, True])
def test_lumeth_against_numpy(tmp_path, with_eff):
    scans = ["k21.nxs", "other.nxs"]
    counts = [ft.sparse_counts(3, 1), ft.sparse_counts(2, 2, lam=0.3)]
    ft.detector_scan(tmp_path / scans[0], counts[0], instrument="K21")
    ft.detector_scan(tmp_path / scans[1], counts[1], instrument="D19")
    fit = quintic_fit()
    eff = np.random.default_rng(4).uniform(0.5, 2.0, size=(8, NX_L)) if with_eff else None
    lumeth_job(tmp_path, scans, fit, eff)
    rc, out = run("Lumeth", tmp_path, "job.vtl")
    assert (rc, out.splitlines()) == (0, listing(scans, with_eff))
    rs = np.random.RandomState(5489)
    for s, c in zip(scans, counts):
        want = ft.align_model(c, fit, rs, eff)
        got = ft.written_counts(tmp_path / (s[:-4] + "_align.nxs"))
        assert got.shape == c.shape
        assert np.array_equal(got, want)
        assert "TopRightColMajor" in ft.data_ordering(tmp_path / (s[:-4] + "_align.nxs"))


def test_lumeth_identity_and_shift(tmp_path):
    c = ft.sparse_counts(2, 7, lam=0.2)
    c[:, :, 255] = 3
    ft.detector_scan(tmp_path / "a.nxs", c)
    lumeth_job(tmp_path, ["a.nxs"], IDENTITY)
    assert run("Lumeth", tmp_path, "job.vtl")[0] == 0
    assert np.array_equal(ft.written_counts(tmp_path / "a_align.nxs"), c)
    lumeth_job(tmp_path, ["a.nxs"], SHIFT)
    assert run("Lumeth", tmp_path, "job.vtl")[0] == 0
    got = ft.written_counts(tmp_path / "a_align.nxs")
    assert np.array_equal(got[:, :, 1:], c[:, :, :-1]) and np.all(got[:, :, 0] == 0)
    assert got.sum() == c.sum() - c[:, :, 255].sum()


def test_lumeth_efficiency_values(tmp_path):
    c = np.zeros((1, NX_L, NZ_L), dtype=np.int32)
    c[0, 0, 0], c[0, 0, 1], c[0, 1, 40], c[0, 2, 100] = 3, 5, 4, 6
    ft.detector_scan(tmp_path / "a.nxs", c)
    eff = np.full((8, NX_L), 2.0)
    eff[1, 1] = 0.0     # block 2 of column 2: counts stay as aligned
    eff[3, 2] = np.inf  # block 4 of column 3 likewise
    lumeth_job(tmp_path, ["a.nxs"], IDENTITY, eff)
    rc, out = run("Lumeth", tmp_path, "job.vtl")
    assert rc == 0
    assert out.splitlines()[3] == (" => Warning! 2 efficiency records (block and column) not positive and finite:"
                                   " counts left as aligned there")
    got = ft.written_counts(tmp_path / "a_align.nxs")
    assert (got[0, 0, 0], got[0, 0, 1], got[0, 1, 40], got[0, 2, 100]) == (2, 3, 4, 6)


def setup_plain(tmp_path):
    ft.detector_scan(tmp_path / "a.nxs", ft.sparse_counts(1, 5))
    (tmp_path / "cols.fit").write_text(ft.fit_text(IDENTITY))


FAILS = [
    ("no argument", None, [], [" => Error! A VTL file must be given!"]),
    ("missing job", None, ["gone.vtl"], [" => Error! VTL file gone.vtl not found"]),
    ("fit unreadable", "fit\nscans 1\na.nxs\n", ["job.vtl"], [" => Error reading VTL file job.vtl: fit names no file"]),
    ("eff unreadable", "fit cols.fit\neff\nscans 1\na.nxs\n", ["job.vtl"],
     [" => Error reading VTL file job.vtl: eff names no file"]),
    ("scans count", "fit cols.fit\nscans 2\na.nxs\n", ["job.vtl"],
     [" => Error reading VTL file job.vtl: scans 2 is followed by 1 line"]),
    ("scans -1", "fit cols.fit\nscans -1\na.nxs\n", ["job.vtl"],
     [" => Error reading VTL file job.vtl: scans -1 must be at least 1"]),
    ("second scans", "fit cols.fit\nscans 1\na.nxs\nscans 1\na.nxs\n", ["job.vtl"],
     [" => Error reading VTL file job.vtl: scans 1 is a second scans line"]),
    # one scan named twice (its file written twice over), or scans of one
    # name in two folders (one file for both): refused, naming both
    ("a scan twice", "fit cols.fit\nscans 3\na.nxs\nb.nxs\na.nxs\n", ["job.vtl"],
     [" => Error reading VTL file job.vtl: Scans a.nxs and a.nxs have the same file code a"]),
    ("one name in two folders", "fit cols.fit\nscans 2\na.nxs\nsub/a.nxs\n", ["job.vtl"],
     [" => Error reading VTL file job.vtl: Scans a.nxs and sub/a.nxs have the same file code a"]),
    ("no fit", "scans 1\na.nxs\n", ["job.vtl"], [" => Error! Fit file not given in job.vtl"]),
    ("fit missing", "fit nofit.fit\nscans 1\na.nxs\n", ["job.vtl"], [" => Error! File nofit.fit does not exist"]),
    ("fit a folder", "fit sub\nscans 1\na.nxs\n", ["job.vtl"], [" => Error! File sub is a folder"]),
    ("fit short", "fit short.fit\nscans 1\na.nxs\n", ["job.vtl"],
     [" => Reading fitting from short.fit", " => Error while reading short.fit"]),
    ("eff short", "fit cols.fit\neff short.eff\nscans 1\na.nxs\n", ["job.vtl"],
     [" => Reading fitting from cols.fit", " => Reading efficiencies from short.eff",
      " => Error while reading short.eff"]),
]


@pytest.mark.parametrize("name,job,args,message", FAILS, ids=[f[0] for f in FAILS])
def test_lumeth_failures(tmp_path, name, job, args, message):
    setup_plain(tmp_path)
    (tmp_path / "sub").mkdir()
    ft.detector_scan(tmp_path / "sub" / "a.nxs", ft.sparse_counts(1, 5))
    (tmp_path / "short.fit").write_text("0 0 0 0 1 0\n" * 639)
    (tmp_path / "short.eff").write_text("1 1.0\n" * 5119 + "x y\n")
    if job is not None:
        (tmp_path / "job.vtl").write_text(job)
    rc, out = run("Lumeth", tmp_path, *args)
    want = message
    lines = out.splitlines()
    if job is not None:
        assert lines[0] == " => Reading VTL file job.vtl"
        lines = lines[1:]
    assert (rc, lines) == (1, want)
    assert not list(tmp_path.glob("*_align.nxs"))


def test_lumeth_missing_eff_and_skipped_scans(tmp_path):
    ft.detector_scan(tmp_path / "a.nxs", ft.sparse_counts(1, 5))
    ft.detector_scan(tmp_path / "c.nxs", ft.sparse_counts(1, 6), instrument="D19")
    import nexus_files as nf
    nf.write_oxn(tmp_path / "small.nxs", name="K21", counts_path="data_raw", counts_shape=(2, 640, 255))
    (tmp_path / "cols.fit").write_text(ft.fit_text(IDENTITY))
    (tmp_path / "job.vtl").write_text("fit cols.fit\neff none.eff\nscans 4\na.nxs\nbroken.nxs\nsmall.nxs\nc.nxs\n")
    (tmp_path / "broken.nxs").write_text("not hdf5\n")
    rc, out = run("Lumeth", tmp_path, "job.vtl")
    assert rc == 0
    assert out.splitlines() == [
        " => Reading VTL file job.vtl", " => Reading fitting from cols.fit",
        " => Warning! Efficiency file none.eff does not exist",
        " => Reading a.nxs", " => Writting nexus file a_align.nxs",
        " => Reading broken.nxs", " => Error reading broken.nxs",
        "      read_nexus: error opening nexus file: broken.nxs: it is no HDF5 file",
        " => Reading small.nxs",
        " => Error! Scan small.nxs: entry0/data_scan/detector_data/data_raw has the shape (2, 640, 255), not the "
        "detector's (2, 640, 256) (frames, x, z), not written",
        " => Reading c.nxs", " => Writting nexus file c_align.nxs"]
    assert sorted(p.name for p in tmp_path.glob("*_align.nxs")) == ["a_align.nxs", "c_align.nxs"]


def test_lumeth_failed_write(tmp_path):
    ft.detector_scan(tmp_path / "a.nxs", ft.sparse_counts(1, 5))
    ft.detector_scan(tmp_path / "b.nxs", ft.sparse_counts(1, 6))
    (tmp_path / "a_align.nxs").mkdir()
    (tmp_path / "cols.fit").write_text(ft.fit_text(IDENTITY))
    (tmp_path / "job.vtl").write_text("fit cols.fit\nscans 2\na.nxs\nb.nxs\n")
    rc, out = run("Lumeth", tmp_path, "job.vtl")
    lines = out.splitlines()
    assert rc == 1
    # the run stops there, saying once why and that none of its scans was
    # put in place
    assert lines[3:] == [" => Writting nexus file a_align.nxs",
                         " => Error! a_align.nxs not written: it is a folder; none of the results of this run was put"
                         " in place"]
    assert (tmp_path / "a_align.nxs").is_dir()
    # a run that failed to write one scan puts none in place
    assert not (tmp_path / "b_align.nxs").exists()


@pytest.mark.parametrize("prog", ["Lumeth", "Corvane"])
def test_written_scans_read_back(tmp_path, tool, prog):
    """Each written scan read by READ_NEXUS: the corrected counts and the
    frames, angles, monitor and wavelength of the scan it came from; h5py
    finds the data ordering and the scanned variables of the writer."""
    import h5py
    import nexus_files as nf
    c = ft.sparse_counts(3, 8, lam=0.2)
    ft.detector_scan(tmp_path / "a.nxs", c, instrument="K21")
    if prog == "Lumeth":
        lumeth_job(tmp_path, ["a.nxs"], quintic_fit(5))
        written = tmp_path / "a_align.nxs"
        want = ft.align_model(c, quintic_fit(5), np.random.RandomState(5489))
    else:
        b = np.array([0] + list(range(14, 14 * 18, 14)) + [257])
        t = (b + 0.5).astype(np.float32)
        (tmp_path / "rows.msk").write_text(ft.mask_text(t, np.tile(b, (NX_L, 1))))
        (tmp_path / "job.vtl").write_text("mask rows.msk\nscans 1\na.nxs\n")
        written = tmp_path / "a_zcorr.nxs"
        want = ft.zcorr_model(c, t, np.tile(b, (NX_L, 1)), np.random.RandomState(5489))
    assert run(prog, tmp_path, "job.vtl")[0] == 0
    out = tmp_path / "counts.bin"
    src, back = nf.run_reads(tool, [("READ_NEXUS", tmp_path / "a.nxs", None, True, None),
                                    ("READ_NEXUS", written, None, None, out)])
    assert not back["err_nexus"] and not src["err_nexus"]
    got = np.fromfile(out, dtype=np.int32).reshape(3, NX_L, NZ_L)
    assert np.array_equal(got, ft.written_counts(written))
    assert np.array_equal(got, want)
    for k in ("nframes", "nz", "nx", "wave", "angles", "monitor"):
        assert back[k] == src[k], k
    assert ft.data_ordering(written) == ["TopRightColMajor"]
    with h5py.File(written, "r") as f:
        names = [bytes(v).rstrip(b"\0 ").decode() if not isinstance(v, str) else v.strip()
                 for v in f["entry0/data_scan/scanned_variables/variables_names/name"][()]]
        assert names[:6] == ["omega", "gamma", "chi", "phi", "Monitor1", "AcquisitionSpy"]
        assert f["entry0/data_scan/detector_data/data"].shape == (3, NX_L, NZ_L)
