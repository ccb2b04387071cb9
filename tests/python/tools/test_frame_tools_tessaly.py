"""Tessaly as a process: its job file and messages, the merged counts that
h5py reads from every written file against a numpy model of the virtual
detector, the calibration round trip through Brethil's efficiency file, and
the layout of the written files."""
import pathlib
import re
import sys

import h5py
import numpy as np
import pytest

import frame_tools as ft
import nexus_files as nf

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "ombrix"))
from synth import nexus  # noqa: E402

BANNER = [" " + "-" * 52, "             Merging of scans onto a virtual detector", " " + "-" * 52,
          " Program: Tessaly, December 2026", " " + "-" * 52]
NX, NZ = 24, 6


def body(out):
    lines = out.splitlines()
    assert lines[:5] == BANNER
    rest = lines[5:]
    if rest and rest[-1].startswith("     => Total CPU-time: "):
        assert re.fullmatch(r"     => Total CPU-time: [ 0-9.]{10} seconds", rest[-1]), rest[-1]
        rest = rest[:-1] + ["CPU"]
    return rest


def scan(path, counts, gamma, *, monitor=1000.0, wave=1.2, nu=0.0, ordering="bottom-left col-major", **kw):
    counts = np.asarray(counts, np.int32)
    nexus.write_scan(path, counts, omega=0.0, gamma=gamma, nu=nu, monitor=monitor, time=1.0, wave=wave,
                     data_ordering=ordering, **kw)


def run(tmp, job):
    (tmp / "tessaly.vtl").write_text(job)
    return ft.run("Tessaly", tmp)


def job(scans, extra=""):
    return "instrument_file i.instr\n" + extra + f"scans {len(scans)}\n" + "".join(s + "\n" for s in scans)


def counts_of(path):
    with h5py.File(path, "r") as f:
        d = f["entry0/data_scan/detector_data/data"]
        assert d.dtype == np.int32 and d.compression == "gzip" and d.compression_opts == 6
        assert d.chunks == d.shape
        return d[0]


def basic(tmp, frames=4, seed=1, **inst):
    det = ft.write_instrument(tmp / "i.instr", nx=NX, nz=NZ, **inst)
    rng = np.random.default_rng(seed)
    c = rng.poisson(40, size=(frames, NX, NZ)).astype(np.int32)
    return det, c


# ------------------------------------------------------------ job files and road

def test_two_scans_two_files(tmp_path):
    det, c = basic(tmp_path)
    scan(tmp_path / "a.nxs", c, np.linspace(20, 21.5, 4))
    scan(tmp_path / "b.nxs", c, np.linspace(30, 31.5, 4), wave=1.0)
    rc, out = run(tmp_path, job(["a.nxs", "b.nxs"]))
    lines = body(out)
    assert rc == 0
    assert lines[:3] == ["     => Reading vtl file tessaly.vtl", "     => Reading nexus file a.nxs",
                         "        Wavelength: 1.2000"]
    assert lines[3] == "        Data ordering: bottomleftcolmajor"
    assert "        Warning! Wavelengths from instrument and nexus differ! Instrument wavelength will be used" in lines
    assert "        Wavelength (instrument): 1.2000" in lines and "        Wavelength (nexus): 1.0000" in lines
    assert lines[-1] == "     => Writing nexus file b_tsy.nxs"
    assert (tmp_path / "a_tsy.nxs").exists() and (tmp_path / "b_tsy.nxs").exists()


ORDERINGS = [  # instrument file, scan (None: no data_ordering dataset), the scan's text as read, what is said
    ("bottom-left col-major", "Bottom-Left Column-Major", "bottomleftcolmajor", "same"),
    ("BOTTOM-LEFT COL-MAJOR", "bottom-left col-major", "bottomleftcolmajor", "same"),
    ("top-right row-major", "TopRightRowMajor", "toprightrowmajor", "same"),
    ("top-left row-major", "bottom-left col-major", "bottomleftcolmajor", "warned"),
    ("bottom-left col-major", "bottom-left row-major", "bottomleftrowmajor", "warned"),
    ("unknown", None, "unknown", "same"),
    # a scan without the optional dataset: a note of the instrument's taken
    ("bottom-right col-major", None, "unknown", "note"),
]


@pytest.mark.parametrize("instrument,stored,read,said", ORDERINGS)
def test_ordering_comparison_of_normalised_texts(tmp_path, instrument, stored, read, said):
    # The instrument's text and the scan's compare in the NeXus reader's form;
    # only orderings that differ are warned about.
    det, c = basic(tmp_path, ordering=instrument)
    scan(tmp_path / "a.nxs", c, np.linspace(20, 21.5, 4), ordering=stored)
    rc, out = run(tmp_path, job(["a.nxs"]))
    lines = body(out)
    assert rc == 0
    if said == "note":
        assert lines[3] == f"        Data ordering: {instrument} (the instrument's: the scan holds none)"
        assert not any("Warning" in l for l in lines), lines
    elif said == "warned":
        assert lines[3:6] == ["        Warning! Data ordering from instrument and nexus differ! Instrument data "
                              "ordering will be used", f"        Data ordering (instrument): {instrument}",
                              f"        Data ordering (nexus)     : {read}"]
    else:
        assert lines[3] == f"        Data ordering: {read}"
        assert not any("Data ordering from instrument and nexus differ" in l for l in lines)


@pytest.mark.parametrize("line,name", [("combine", "tsy.nxs"), ("combine merged.nxs", "merged.nxs"),
                                       ("combine   merged  ", "merged.nxs"), ("COMBINE sub/merged", "sub/merged.nxs"),
                                       ("combine sub/deeper/../merged.nxs", "sub/deeper/../merged.nxs")])
def test_combine_names(tmp_path, line, name):
    # a name with a folder part is written in that folder, never in the
    # working folder in its place
    det, c = basic(tmp_path)
    (tmp_path / "sub" / "deeper").mkdir(parents=True)
    scan(tmp_path / "a.nxs", c, np.linspace(20, 21.5, 4))
    rc, out = run(tmp_path, job(["a.nxs"], line + "\n"))
    assert rc == 0 and body(out)[-1] == "     => Writing nexus file " + name
    assert (tmp_path / name).exists()
    assert not (tmp_path / "merged.nxs").exists() or name == "merged.nxs"


def test_combine_into_a_folder_that_is_not_there(tmp_path):
    # refused at its write, named with the system's reason: nothing is put
    # in place, and an earlier merged.nxs of the working folder is kept
    det, c = basic(tmp_path)
    scan(tmp_path / "a.nxs", c, np.linspace(20, 21.5, 4))
    (tmp_path / "merged.nxs").write_bytes(b"another job's")
    rc, out = run(tmp_path, job(["a.nxs"], "combine nosuch/merged\n"))
    lines = body(out)
    assert rc == 1
    assert lines[-3:] == ["     => Writing nexus file nosuch/merged.nxs",
                          "     => Tessaly stopped!: Error creating the file nosuch/merged.nxs: No such file or "
                          "directory; none of the results of this run was put in place", "CPU"]
    assert (tmp_path / "merged.nxs").read_bytes() == b"another job's"
    assert not (tmp_path / "nosuch").exists()
    assert sorted(p.name for p in tmp_path.iterdir()) == ["a.nxs", "i.instr", "merged.nxs", "tessaly.vtl"]


def test_suffix_with_leading_blank_and_bare_suffix(tmp_path):
    det, c = basic(tmp_path)
    scan(tmp_path / "a.nxs", c, np.linspace(20, 21.5, 4))
    rc, out = run(tmp_path, job(["a.nxs"], "suffix  abc\n"))
    assert rc == 0 and (tmp_path / "a_abc.nxs").exists()
    rc, out = run(tmp_path, job(["a.nxs"], "suffix\n"))
    assert rc == 0 and (tmp_path / "a_suffix.nxs").exists()


CALIBRATION = [  # generator line, file line, path line: the lines written after "Reading vtl file"
    ("calibration_gen Mantid", True, True, []),
    ("calibration_gen kestrel", False, False, []),
    ("calibration_gen mantid", True, False,
     ["     => Warning: Calibration path not given, calibration cannot be applied"]),
    ("calibration_gen mantid", False, True,
     ["     => Warning: Calibration file not given, calibration cannot be applied"]),
    ("calibration_gen ombrix", True, False,
     ["     => Calibration generator: ombrix", "        Reading calibration file: cal.txt",
      "        Warning! Error reading calibration: -> read_calibration_ombrix: error reading file cal.txt at line 2",
      "        Calibration will not be applied"]),
]


@pytest.mark.parametrize("gen,with_file,with_path,want", CALIBRATION)
def test_calibration_decisions(tmp_path, gen, with_file, with_path, want):
    det, c = basic(tmp_path)
    scan(tmp_path / "a.nxs", c, np.linspace(20, 21.5, 4))
    (tmp_path / "cal.txt").write_text("only one line\n")  # a truncated calibration file
    extra = gen + "\n" + ("calibration_file cal.txt\n" if with_file else "") + \
        ("calibration_path /entry/cal\n" if with_path else "")
    rc, out = run(tmp_path, job(["a.nxs"], extra))
    lines = body(out)
    assert rc == 0
    i = lines.index("     => Reading nexus file a.nxs")
    assert lines[1:i] == want
    assert np.array_equal(counts_of(tmp_path / "a_tsy.nxs"), counts_of_model(det, [c], [np.linspace(20, 21.5, 4)]))


def counts_of_model(det, counts, gammas, combine=False, threshold=-1, nsigma=3.0, eff=None, monitors=None):
    """Model counts of each written file (one per scan, or one with combine)."""
    W = ft.width(det)
    scans = [dict(counts=c, gamma=np.asarray(g, np.float32),
                  monitor=np.full(c.shape[0], 1000.0, np.float32) if monitors is None else monitors[k])
             for k, (c, g) in enumerate(zip(counts, gammas))]
    outs = []
    mref = None
    if combine:
        steps = [ft.scan_step(s["gamma"]) for s in scans]
        steps = [s for s in steps if s > 0]
        step = np.float32(sum(steps)) / np.float32(len(steps)) if steps else ft.pixel_angle(det)
        g = np.concatenate([s["gamma"][[0, -1]] for s in scans])
        nxv, step, cg, gc = ft.virtual_build(det, np.float32(g.min()) - np.float32(W) / 2,
                                             np.float32(g.max()) + np.float32(W) / 2, step)
        smp, mref, ds = ft.put_samples(det, scans, nxv, cg, gc, threshold, eff)
        check_margins(ds, smp, nsigma)
        return ft.virtual_counts(smp, det.nz, nxv, nsigma)
    for s in scans:
        g = s["gamma"]
        step = ft.scan_step(g) or ft.pixel_angle(det)
        nxv, step, cg, gc = ft.virtual_build(det, np.float32(g.min(initial=g[0])) - np.float32(W) / 2,
                                             np.float32(max(g[0], g[-1])) + np.float32(W) / 2, step)
        smp, mref, ds = ft.put_samples(det, [s], nxv, cg, gc, threshold, eff, mref)
        check_margins(ds, smp, nsigma)
        outs.append(ft.virtual_counts(smp, det.nz, nxv, nsigma))
    return outs[0] if len(outs) == 1 else outs


def tolerance_margin(ds):
    """How far each sample's distance from the centre of the column below it
    (in columns) lies from where the sharing changes: a distance within the
    tolerance of either centre goes whole to that column."""
    t = ft.CENTRE_TOLERANCE
    return np.minimum(np.abs(ds - t), np.abs(ds - (1.0 - t)))


def check_margins(ds, samples, nsigma):
    """The fixture keeps every sample off the bounds of the sharing's
    tolerance (1e-5 column), and off its pixel's clipping band and the
    rounding of the mean by more than the two sides' sums can differ: both
    add the same single-precision samples and shares (the model takes the
    program's single-precision steps) in double, in another order."""
    assert np.all(tolerance_margin(ds) > 1e-5), "a sample lies on the bound of the tolerance"
    uk, r, (n, idx, m, d, t, kw, ks) = ft.clipped_means(samples, nsigma)
    many = n[idx] >= 2
    band = np.abs(d - t[idx])[many & (t[idx] > 0)]
    assert np.all(band > 1e-9 * np.maximum(t[idx][many & (t[idx] > 0)], 1.0)), "a sample lies on the clipping band"
    mean = np.where(kw > 0, ks / np.where(kw > 0, kw, 1.0), m)[n >= 2]
    off = np.abs(np.abs(mean - np.floor(mean)) - 0.5)
    whole = np.bincount(idx, weights=samples[2] != 1.0, minlength=n.size)[n >= 2] == 0
    exact_half = whole & (mean * 2 == np.floor(mean * 2))  # whole integer samples: halves exact on both sides
    assert np.all((off > 1e-9 * np.maximum(np.abs(mean), 1.0)) | exact_half), "a mean lies on a half"


def test_small_wavelength_takes_the_scans(tmp_path):
    # (a scan count of 0 names no scan: refused, STOPS below)
    det, c = basic(tmp_path, wave=0.005)
    scan(tmp_path / "a.nxs", c, np.linspace(20, 21.5, 4), wave=2.5)
    rc, out = run(tmp_path, job(["a.nxs"]))
    assert rc == 0 and "        Wavelength: 2.5000" in body(out)
    # a WAVE below 0.01 but not 0 takes each scan's own, as WAVE 0, and is said
    assert body(out)[:2] == ["     => Reading vtl file tessaly.vtl",
                             "     => Instrument file i.instr gives WAVE 0.005, below 0.01: each scan's own "
                             "wavelength is taken, as for WAVE 0"]


STOPS = [
    ("missing", None, "tessaly.vtl not found in {folder}"),
    ("a folder", "folder", "tessaly.vtl is a folder"),
    ("empty", "", "The file: tessaly.vtl contains no lines !"),
    ("no instrument", "scans 1\na.nxs\n", "read_vtl: no instrument file given"),
    ("missing instrument", "instrument_file none\nscans 1\na.nxs\n", "read_vtl: instrument file none not found"),
    ("instrument a folder", "instrument_file .\nscans 1\na.nxs\n", "read_vtl: instrument file . is a folder"),
    ("missing calibration", "instrument_file i.instr\ncalibration_file none\n",
     "read_vtl: calibration file none not found"),
    # a list shorter than its count, or followed by a line that is no
    # keyword (a scan not counted): the count, the job and the line named
    ("short scan list", "instrument_file i.instr\nscans 2\na.nxs\n",
     "read_vtl: error reading scan list: scans 2 in tessaly.vtl is followed by 1 scan line"),
    ("a scan not counted", "instrument_file i.instr\nscans 1\na.nxs\n! next\nb.nxs\n",
     "read_vtl: scans 1 in tessaly.vtl is followed by more lines than it counts: line 5, b.nxs, is no keyword "
     "(count it, or make it a comment)"),
    ("second scan list", "instrument_file i.instr\nscans 1\na.nxs\nscans 1\na.nxs\n",
     "read_vtl: error reading scan list"),
    ("unreadable count", "instrument_file i.instr\nscans two\n", "read_vtl: error reading scan list"),
    # a count that names no scan, or that no count holds, named as written
    ("count 0", "instrument_file i.instr\nscans 0\n", "read_vtl: scans 0 must be at least 1"),
    ("count -1", "instrument_file i.instr\nscans -1\na.nxs\n", "read_vtl: scans -1 must be at least 1"),
    ("count 1e300", "instrument_file i.instr\nscans 1e300\na.nxs\n",
     "read_vtl: scans 1e300 is beyond the largest whole number, 2147483647"),
    # a job of no keyword reads nothing and writes nothing: refused
    ("random bytes", np.random.default_rng(85).bytes(3000), "read_vtl: no keyword found in tessaly.vtl"),
    ("words only", "merge these scans\n  a.nxs\n", "read_vtl: no keyword found in tessaly.vtl"),
    # a device that never ends is not read
    ("a device", pathlib.Path("/dev/zero"), "tessaly.vtl is not a regular file"),
    # a suffix is part of a file name in the working folder
    ("suffix with a folder", "instrument_file i.instr\nsuffix out/x\nscans 1\na.nxs\n",
     "read_vtl: suffix out/x must not contain a folder separator"),
    ("suffix with a backslash", "instrument_file i.instr\nsuffix out\\x\nscans 1\na.nxs\n",
     "read_vtl: suffix out\\x must not contain a folder separator"),
]


@pytest.mark.parametrize("extra", ["", "combine\n"], ids=["per scan", "combined"])
@pytest.mark.parametrize("names,message", [
    (["a.nxs", "a.nxs", "b.nxs"], "Scans a.nxs and a.nxs have the same file code a"),
    (["a.nxs", "b.nxs", "sub/a.nxs"], "Scans a.nxs and sub/a.nxs have the same file code a"),
], ids=["a scan twice", "one name in two folders"])
def test_a_scan_listed_twice_is_refused(tmp_path, extra, names, message):
    # its counts would be merged twice (combine), or two scans written as one
    # file: the job is refused, naming both, and nothing is written
    det, c = basic(tmp_path)
    (tmp_path / "sub").mkdir()
    for name in ("a.nxs", "b.nxs", "sub/a.nxs"):
        scan(tmp_path / name, c, np.linspace(20, 21.5, 4))
    (tmp_path / "tessaly.vtl").write_text(job(names, extra))
    before = sorted(p.relative_to(tmp_path) for p in tmp_path.rglob("*"))
    rc, out = ft.run("Tessaly", tmp_path)
    assert (rc, body(out)) == (1, ["     => Reading vtl file tessaly.vtl", "     => Error reading vtl file",
                                   "     => Tessaly stopped!: read_vtl: " + message, "CPU"])
    assert sorted(p.relative_to(tmp_path) for p in tmp_path.rglob("*")) == before


@pytest.mark.parametrize("what,text,message", STOPS, ids=[s[0] for s in STOPS])
def test_stops(tmp_path, what, text, message):
    basic(tmp_path)
    if isinstance(text, pathlib.Path):
        (tmp_path / "tessaly.vtl").symlink_to(text)
    elif isinstance(text, bytes):
        (tmp_path / "tessaly.vtl").write_bytes(text)
    elif text == "folder":
        (tmp_path / "tessaly.vtl").mkdir()
    elif text is not None:
        (tmp_path / "tessaly.vtl").write_text(text)
    rc, out = ft.run("Tessaly", tmp_path)
    assert (rc, body(out)) == (1, ["     => Reading vtl file tessaly.vtl", "     => Error reading vtl file",
                                   "     => Tessaly stopped!: " + message.format(folder=tmp_path), "CPU"])


def test_detector_kind_0(tmp_path):
    basic(tmp_path, ipsd=0)
    rc, out = run(tmp_path, job(["a.nxs"]))
    assert (rc, body(out)[-2]) == (1, "     => Tessaly stopped!: read_vtl: Instrument file i.instr gives no flat "
                                      "(ipsd 2) or cylindrical (ipsd 3) detector (DET_TYPE)")


def test_skipped_scans_and_steps(tmp_path):
    det, c = basic(tmp_path)
    scan(tmp_path / "big.nxs", np.zeros((2, NX + 1, NZ), np.int32), [20, 21])
    scan(tmp_path / "one.nxs", c[:1], [25.0])
    scan(tmp_path / "fixed.nxs", c, 27.0)
    scan(tmp_path / "few.nxs", c, np.linspace(20, 21.5, 4))
    # the virtual detector spans the first and last frames by their step: a
    # frame off its place by more than a quarter step refuses the scan
    scan(tmp_path / "uneven.nxs", c, [20.0, 20.5, 21.3, 21.5])
    # a frame's samples are normalised by its monitor: one not above 0 refuses the scan
    scan(tmp_path / "zero.nxs", c, np.linspace(20, 21.5, 4), monitor=[1000.0, 0.0, 1000.0, -1.0])
    # counts below 0 would be samples (threshold -1 takes them)
    scan(tmp_path / "negative.nxs", np.where(c == c.max(), -1, c), np.linspace(20, 21.5, 4))
    rc, out = run(tmp_path, job(["big.nxs", "one.nxs", "fixed.nxs", "few.nxs", "uneven.nxs", "zero.nxs",
                                 "negative.nxs", "none.nxs"]))
    lines = body(out)
    assert rc == 0
    data, counts = "entry0/data_scan/scanned_variables/data", "entry0/data_scan/detector_data/data"
    first = np.argwhere(c == c.max())[0]
    for said in (f"        Scan big.nxs: {counts} has the shape (2, {NX + 1}, {NZ}), not the instrument's "
                 f"(2, {NX}, {NZ}) (frames, x, z): skipped",
                 f"        Scan zero.nxs: {data} gives monitor1 (variable 4) 0 in frame 2, not a monitor above 0: "
                 "skipped",
                 f"        Scan uneven.nxs: {data} gives gamma (variable 2) 21.3 in frame 3, not within a quarter step "
                 "of 20 + 2 x 0.5 = 21: skipped",
                 f"        Scan negative.nxs: {counts} holds -1 counts at pixel z = {first[2] + 1}, x = {first[1] + 1} "
                 f"of frame {first[0] + 1}, below 0 ({np.count_nonzero(c == c.max())} such pixel"
                 f"{'s' if np.count_nonzero(c == c.max()) > 1 else ''}): skipped",
                 "        read_nexus: file none.nxs not found"):
        assert said in lines, (said, lines)
    assert not any((tmp_path / f"{name}_tsy.nxs").exists() for name in ("zero", "negative", "uneven"))
    pa = ft.pixel_angle(det)
    assert lines.count(f"        Gamma step:  {pa:8.3f}") == 3  # one frame, fixed gamma, too few columns
    # the one-frame and fixed-gamma scans give the real detector itself: each
    # pixel's centre in the middle of its virtual column
    assert np.array_equal(counts_of(tmp_path / "one_tsy.nxs"), counts_of_model(det, [c[:1]], [[25.0]]))
    assert np.array_equal(counts_of(tmp_path / "fixed_tsy.nxs"), counts_of_model(det, [c], [np.full(4, 27.0)]))
    assert np.array_equal(counts_of(tmp_path / "few_tsy.nxs"), counts_of_model(det, [c], [np.linspace(20, 21.5, 4)]))


def test_scan_without_monitors_is_skipped(tmp_path):
    det, c = basic(tmp_path)
    scan(tmp_path / "a.nxs", c, np.linspace(20, 21.5, 4))
    with h5py.File(tmp_path / "a.nxs", "a") as f:
        sv = f["entry0/data_scan/scanned_variables"]
        names = [n.decode().strip() for n in sv["variables_names/name"][()]]
        keep = [i for i, n in enumerate(names) if n.lower() != "monitor1"]
        data = sv["data"][()][keep]
        nm = sv["variables_names/name"][()][keep]
        fl = sv["variables_names/scanned"][()][keep]
        for k in ("data", "variables_names/name", "variables_names/scanned"):
            del sv[k]
        sv["data"], sv["variables_names/name"], sv["variables_names/scanned"] = data, nm, fl
    rc, out = run(tmp_path, job(["a.nxs"]))
    # the only scan skipped: nothing was made, and the run fails
    assert rc == 1 and ("        Scan a.nxs: no monitor (entry0/data_scan/scanned_variables/variables_names/name "
                        "holds no monitor1 or monitor_1): skipped") in body(out)
    assert body(out)[-2] == "     => Tessaly stopped!: no scan could be read"
    assert not (tmp_path / "a_tsy.nxs").exists()


def test_common_build_failures(tmp_path):
    det, c = basic(tmp_path)
    rc, out = run(tmp_path, job(["none.nxs"], "combine\n"))
    assert (rc, body(out)[-2]) == (1, "     => Tessaly stopped!: combine: no scan of the list could be read")
    rc, out = run(tmp_path, job([], "combine\n"))
    assert rc == 1
    # a failed scan does not count in the step, and the last scan failing
    # leaves the header of the last scan read
    scan(tmp_path / "a.nxs", c, np.linspace(20, 21.2, 4), wave=1.2)
    scan(tmp_path / "b.nxs", c, np.linspace(24, 24.6, 4), wave=1.3)
    rc, out = run(tmp_path, job(["a.nxs", "none.nxs", "b.nxs", "none2.nxs"], "combine m\n"))
    assert rc == 0
    assert "        Gamma step:     0.300" in body(out)  # (0.4 + 0.2) / 2: the failed scans count for nothing
    want = counts_of_model(det, [c, c], [np.linspace(20, 21.2, 4), np.linspace(24, 24.6, 4)], combine=True)
    assert np.array_equal(counts_of(tmp_path / "m.nxs"), want)
    with h5py.File(tmp_path / "m.nxs") as f:
        assert f["entry0/wavelength"][0] == np.float32(1.3)  # the last scan read


# ------------------------------------------------------------ the virtual detector against numpy

VD_CASES = [  # ipsd, ordering, frame, combine, offsets
    (3, "bottom-left col-major", "z-up", False, (0, 0, 0)),
    (3, "top-left col-major", "z-up", True, (0, 0, 0)),
    (2, "top-right col-major", "z-down", True, (3.0, 5.0, 1.0)),
    (2, "bottom-right col-major", "z-up", False, (0, 0, 0)),
    (3, "top-right row-major", "z-up", False, (2.0, -4.0, 0)),
    (3, "bottom-right col-major", "z-down", True, (0, 0, 0)),
]


@pytest.mark.parametrize("ipsd,ordering,frame,combine,off", VD_CASES)
def test_virtual_detector_against_numpy(tmp_path, ipsd, ordering, frame, combine, off):
    det = ft.write_instrument(tmp_path / "i.instr", nx=NX, nz=NZ, ipsd=ipsd, ordering=ordering, frame=frame,
                              det_off=off)
    rng = np.random.default_rng(ipsd * 100 + len(ordering) + combine)
    names, counts, gammas = [], [], []
    for k, g0 in enumerate([20.013, 23.362, 26.756]):
        c = rng.poisson(30, size=(5, NX, NZ)).astype(np.int32)
        g = (g0 + np.arange(5) * 0.1373).astype(np.float32)
        scan(tmp_path / f"s{k}.nxs", c, g, monitor=np.linspace(1000, 1100, 5))
        names.append(f"s{k}.nxs")
        counts.append(c)
        gammas.append(g)
    extra = ("combine all\n" if combine else "") + "nsigma 2.0\nthreshold 12\n"
    rc, out = run(tmp_path, job(names, extra))
    assert rc == 0, out
    mons = [np.linspace(1000, 1100, 5).astype(np.float32)] * 3
    want = counts_of_model(det, counts, gammas, combine=combine, threshold=12, nsigma=2.0, monitors=mons)
    if combine:
        assert np.array_equal(counts_of(tmp_path / "all.nxs"), want)
    else:
        for k, w in enumerate(want):
            assert np.array_equal(counts_of(tmp_path / f"s{k}_tsy.nxs"), w)


@pytest.mark.parametrize("value", ["0", "-1", "nan"])
def test_nsigma_not_above_zero_is_the_plain_mean(tmp_path, value):
    # no sample lies within 0 deviations of its mean: every pixel takes the
    # plain mean of its samples, as with a band wide enough to keep them all
    det = ft.write_instrument(tmp_path / "i.instr", nx=NX, nz=NZ, ipsd=3)
    rng = np.random.default_rng(17)
    names, counts, gammas = [], [], []
    for k, g0 in enumerate([20.013, 20.413]):
        c = rng.poisson(30, size=(5, NX, NZ)).astype(np.int32)
        g = (g0 + np.arange(5) * 0.1373).astype(np.float32)
        scan(tmp_path / f"s{k}.nxs", c, g)
        names.append(f"s{k}.nxs")
        counts.append(c)
        gammas.append(g)
    rc, out = run(tmp_path, job(names, f"combine all\nnsigma {value}\n"))
    assert rc == 0, out
    got = counts_of(tmp_path / "all.nxs")
    assert np.array_equal(got, counts_of_model(det, counts, gammas, combine=True, nsigma=1e30))


def test_calibration_round_trip_through_brethil(tmp_path):
    # Brethil writes the efficiency file of an 864 x 128 Calbrin detector
    nxc, nzc = 864, 128
    rng = np.random.default_rng(5)
    vana = rng.integers(800, 1200, size=(1, nxc, nzc)).astype(np.int32)
    ft.calbrin_scan(tmp_path / "vana.nxs", vana)
    (tmp_path / "b.vtl").write_text("file_vana vana.nxs\n")
    rc, out = ft.run("Brethil", tmp_path, "b.vtl")
    assert rc == 0, out
    eff_rows = np.loadtxt(tmp_path / "vana.eff", skiprows=3)
    eff = np.ones((nzc, nxc), np.float32)
    eff[eff_rows[:, 1].astype(int) - 1, eff_rows[:, 0].astype(int) - 1] = eff_rows[:, 2]
    det = ft.write_instrument(tmp_path / "i.instr", nx=nxc, nz=nzc, dist=700.0, gap_x=2.5, gap_z=2.5)
    c = rng.poisson(20, size=(2, nxc, nzc)).astype(np.int32)
    g = np.array([40.0, 40.9], np.float32)
    scan(tmp_path / "a.nxs", c, g)
    rc, out = run(tmp_path, job(["a.nxs"], "calibration_gen ombrix\ncalibration_file vana.eff\n"))
    lines = body(out)
    assert rc == 0 and lines[1:3] == ["     => Calibration generator: ombrix",
                                      "        Reading calibration file: vana.eff"]
    W = ft.width(det)
    nxv, step, cg, gc = ft.virtual_build(det, g[0] - np.float32(W) / 2, g[1] + np.float32(W) / 2,
                                         ft.scan_step(g))
    smp, _, ds = ft.put_samples(det, [dict(counts=c, gamma=g, monitor=np.full(2, 1000.0))], nxv, cg, gc,
                                eff=eff)
    check_margins(ds, smp, 3.0)
    assert np.array_equal(counts_of(tmp_path / "a_tsy.nxs"), ft.virtual_counts(smp, nzc, nxv, 3.0))


def test_calibration_of_other_extents(tmp_path):
    det, c = basic(tmp_path)
    (tmp_path / "cal.txt").write_text("head\nSIZE: 4 2\nhead\n" + "".join(f"{x} {z} 2.0\n" for z in (1, 2)
                                                                         for x in range(1, 5)))
    scan(tmp_path / "a.nxs", c, np.linspace(20, 21.5, 4))
    rc, out = run(tmp_path, job(["a.nxs"], "calibration_gen ombrix\ncalibration_file cal.txt\n"))
    lines = body(out)
    assert lines[3:5] == ["        Warning! Calibration of 2 x 4 pixels differs from the detector of 6 x 24 pixels",
                          "        Calibration will not be applied"]
    assert np.array_equal(counts_of(tmp_path / "a_tsy.nxs"), counts_of_model(det, [c], [np.linspace(20, 21.5, 4)]))


# ------------------------------------------------------------ the written files

@pytest.mark.parametrize("name,group,gname,det_group", [
    ("Calbrin", "CALBRN", "2theta", "Detector"), ("calbrin2", "instrument", "gamma", "Detector"),
    ("K21", "instrument", "gamma", "Det1"), ("K3E", "instrument", "gamma", "Detector")])
def test_written_layout_and_read_back(tmp_path, name, group, gname, det_group, tool):
    run_tool = tool
    det = ft.write_instrument(tmp_path / "i.instr", nx=NX, nz=NZ, name=name)
    rng = np.random.default_rng(3)
    c = rng.poisson(40, size=(3, NX, NZ)).astype(np.int32)
    tth = np.array([80.0, 80.5, 81.0], np.float32)
    cols_extra = None
    scan(tmp_path / "a.nxs", c, np.linspace(20, 21, 3), monitor=[1500.0, 1600.0, 1700.0])
    with h5py.File(tmp_path / "a.nxs", "a") as f:  # a 2theta row
        sv = f["entry0/data_scan/scanned_variables"]
        data = np.vstack([sv["data"][()], tth[None]])
        nm = np.append(sv["variables_names/name"][()], np.array([b"2theta"], dtype=sv["variables_names/name"].dtype))
        fl = np.append(sv["variables_names/scanned"][()], 1).astype(np.int32)
        for k in ("data", "variables_names/name", "variables_names/scanned"):
            del sv[k]
        sv["data"], sv["variables_names/name"], sv["variables_names/scanned"] = data, nm, fl
        f["entry0/sample/temperature"][()] = np.float32(12.5)
    del cols_extra
    rc, out = run(tmp_path, job(["a.nxs"]))
    assert rc == 0, out
    with h5py.File(tmp_path / "a_tsy.nxs") as f:
        paths = []
        f.visititems(lambda n, o: paths.append(n))
        A = f"entry0/{group}"
        assert sorted(paths) == sorted([
            "entry0", A, f"{A}/{det_group}", f"{A}/{det_group}/data_ordering", f"{A}/{det_group}/virtual_cgap",
            f"{A}/{gname}", f"{A}/{gname}/value", f"{A}/name", f"{A}/nu", f"{A}/nu/value", "entry0/data_scan",
            "entry0/data_scan/detector_data", "entry0/data_scan/detector_data/data", "entry0/monitor_norm",
            "entry0/sample", "entry0/sample/regulation_temperature", "entry0/sample/setpoint_temperature",
            "entry0/sample/temperature", "entry0/wavelength"])
        for p in ("entry0/wavelength", "entry0/monitor_norm", f"{A}/nu/value", f"{A}/{gname}/value",
                  f"{A}/{det_group}/virtual_cgap", "entry0/sample/temperature"):
            assert f[p].dtype == np.float32 and f[p].shape == (1,)
        assert f[f"{A}/name"][0] == name.lower().encode()
        assert f[f"{A}/{det_group}/data_ordering"][0] == b"bottom-left col-major"
        assert f["entry0/monitor_norm"][0] == np.float32(1500.0)
        assert f[f"{A}/nu/value"][0] == 0.0
        assert f["entry0/sample/temperature"][0] == np.float32(12.5)
        d = f["entry0/data_scan/detector_data/data"]
        assert d.dtype == np.int32 and d.chunks == d.shape and d.shape[0] == 1 and d.shape[2] == NZ
        assert d.compression == "gzip" and d.compression_opts == 6
        gc = f[f"{A}/{gname}/value"][0]
    # the gamma row: K3E from 2theta, Calbrin 2theta itself; calbrin2 is
    # another instrument, of the gamma row (the name is matched whole)
    if name == "K3E":
        g = (tth - np.float32(79.375)) + np.float32(0.625)
        assert g[0] == np.float32(1.25)
    elif name.lower() == "calbrin":
        g = tth
    else:
        g = np.linspace(20, 21, 3).astype(np.float32)
    W = np.float32(ft.width(det))
    assert gc == np.float32((np.float32(g.max() + W / 2) + np.float32(g.min() - W / 2)) * np.float32(0.5))
    # read back through the suite's reader: one frame of a virtual detector
    with h5py.File(tmp_path / "a_tsy.nxs") as f:
        stored = f["entry0/data_scan/detector_data/data"][()]
    rec = nf.run_reads(run_tool, [("READ_NEXUS", tmp_path / "a_tsy.nxs", None, None, tmp_path / "c.bin")])[0]
    assert rec["err_nexus"] is False and rec["is_virtual"] is True
    assert (rec["nframes"], rec["nx"], rec["nz"]) == (1, stored.shape[1], NZ)
    ang = rec["angles"]
    assert ang["shape"] == [8, 1] and np.float32(ang["values"][3]) == gc and ang["values"][6] == 0.0
    assert rec["monitor"]["values"] == [1500.0]
    assert np.array_equal(np.fromfile(tmp_path / "c.bin", np.int32), stored.ravel())


def test_failing_write_keeps_earlier_file(tmp_path):
    det, c = basic(tmp_path)
    scan(tmp_path / "a.nxs", c, np.linspace(20, 21.5, 4))
    scan(tmp_path / "b.nxs", c, np.linspace(22, 23.5, 4))
    (tmp_path / "a_tsy.nxs").mkdir()
    rc, out = run(tmp_path, job(["a.nxs", "b.nxs"]))
    lines = body(out)
    assert rc == 1
    assert lines[lines.index("     => Writing nexus file a_tsy.nxs") + 1] == \
        "     => Tessaly stopped!: Error closing a_tsy.nxs: it is a folder; none of the results of this run was put in place"
    # a run that failed to write one file puts none in place
    assert (tmp_path / "a_tsy.nxs").is_dir() and not (tmp_path / "b_tsy.nxs").exists()
    assert sorted(p.name for p in tmp_path.iterdir()) == ["a.nxs", "a_tsy.nxs", "b.nxs", "i.instr", "tessaly.vtl"]
