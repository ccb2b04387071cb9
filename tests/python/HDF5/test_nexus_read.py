"""The NeXus scan readers against h5py: fixtures of both layouts written by
h5py into the build tree, read through READ_NEXUS and read_nexus by the
nexus_tool program, and compared field by field with what h5py reads."""
import os

import h5py
import numpy as np
import pytest

import nexus_files as nx
from conftest import build_dir

LIB, TARVO = "READ_NEXUS", "read_nexus"


def fixed_names(f, names):
    sv = f["entry0/data_scan/scanned_variables/variables_names"]
    del sv["name"]
    sv["name"] = np.array([n.encode() for n in names], dtype="S24")


def long_names(f):
    sv = f["entry0/data_scan/scanned_variables/variables_names"]
    del sv["name"]
    sv.create_dataset("name", data=np.array(["omega" + " " * 15 + "tail", "x" * 25 + "chi", "Detector"],
                                            dtype=object), dtype=nx.STR)


def text_arrays(f):
    """Texts stored as arrays: the first element is the text."""
    for p in ("entry0/user/name", "entry0/end_time"):
        del f[p]
    f.create_dataset("entry0/user/name", data=np.array(["first", "second"], dtype=object), dtype=nx.STR)
    f["entry0/end_time"] = np.array([[b"one", b"two"], [b"three", b"four"]], dtype="S6")


def mixed_table(nf):
    return [("Omega", np.linspace(10, 12, nf)), ("Canne-Ech", np.linspace(1, 1.005, nf)),
            ("ANALYSER", np.full(nf, 30.0)), ("Monitor_1", np.arange(nf) + 100.0),
            ("MULTI", np.arange(nf) * 7.0), ("AcquisitionSpy", np.full(nf, 1.5)), ("theta", np.zeros(nf))]


def a3_table(nf):
    return [("a3", np.linspace(5, 6, nf)), ("monitor1", np.full(nf, 9.0))]


def good_fixtures():
    """name -> (builder, keyword changes)."""
    g = {
        "standard": (nx.write_oxn, {"fixed_motors": {"chi": 45.0, "phi": 12.5, "gamma": 30.0}}),
        "calbrn": (nx.write_oxn, {"instrument": "CALBRN", "fixed_motors": {"2theta": 35.5}}),
        "k12": (nx.write_oxn, {"instrument": "K12", "mode": 0}),
        "ord_det1": (nx.write_oxn, {"ordering": "Det1", "ordering_text": "TOP-right ROW major"}),
        "ord_both": (nx.write_oxn, {"ordering": "both"}),
        "ord_neither": (nx.write_oxn, {"ordering": None}),
        "ord_caps": (nx.write_oxn, {"ordering_text": "Top-Left Row-Major"}),
        "name_fixed_nul": (nx.write_oxn, {"name": nx.fixed("K21", 24)}),
        "name_fixed_exact": (nx.write_oxn, {"name": nx.fixed("K21")}),
        "name_fixed_20": (nx.write_oxn, {"name": nx.fixed("ABCDEFGHIJKLMNOPQRST", 20)}),
        "name_fixed_19": (nx.write_oxn, {"name": nx.fixed("ABCDEFGHIJKLMNOPQRS", 19)}),
        "name_vlen_25": (nx.write_oxn, {"name": "ABCDEFGHIJKLMNOPQRSTUVWXY"}),
        "name_fixed_inner_nul": (nx.write_oxn, {"name": nx.fixed(b"K2\0junk", 30)}),
        "text_arrays": (nx.write_oxn, {"extra": text_arrays}),
        "mode0": (nx.write_oxn, {"mode": 0}),
        "mode2": (nx.write_oxn, {"mode": 2}),
        "mode3": (nx.write_oxn, {"mode": 3}),
        "mode_neg": (nx.write_oxn, {"mode": -1}),
        "mode_none": (nx.write_oxn, {"mode": None, "hkl_name": "reflection"}),
        "no_header": (nx.write_oxn, {"header": False, "hkl": None, "ub": False}),
        "raw_k21": (nx.write_oxn, {"name": "K21", "extra": lambda f: f.create_dataset(
            "entry0/data_scan/detector_data/data_raw", data=nx.counts_array((5, 4, 3), seed=7))}),
        "raw_calbrin": (nx.write_oxn, {"instrument": "CALBRN", "extra": lambda f: f.create_dataset(
            "entry0/data_scan/detector_data/raw_data", data=nx.counts_array((5, 4, 3), seed=8))}),
        "mixed_table": (nx.write_oxn, {"columns": mixed_table(5),
                                       "fixed_motors": {"canne": 5.0, "nu": 2.0, "psi": 1.0}}),
        "a3_table": (nx.write_oxn, {"columns": a3_table(5), "fixed_motors": {"canne": 5.0}}),
        "canne_fixed": (nx.write_oxn, {"columns": [("gamma", np.linspace(20, 40, 5))],
                                       "fixed_motors": {"canne": 5.0}}),
        "fixed_names": (nx.write_oxn, {"extra": lambda f: fixed_names(f, ["omega", "Monitor1", "AcquisitionSpy",
                                                                        "Detector"])}),
        "long_names": (nx.write_oxn, {"columns": [("a", np.linspace(0, 1, 5))] * 3, "extra": long_names}),
        "virtual_calbrin": (nx.write_oxn, {"instrument": "CALBRN", "columns": None, "counts_shape": (1, 4, 3),
                                           "fixed_motors": {"2theta": 35.5, "gamma": 99.0},
                                           "extra": lambda f: (f.__setitem__("entry0/CALBRN/Det1/virtual_cgap",
                                                                             np.float32(0.125)),
                                                               f.__setitem__("entry0/monitor_norm",
                                                                             np.int32(50000)))}),
        "virtual_gap_only": (nx.write_oxn, {"columns": None, "extra": lambda f: f.__setitem__(
            "entry0/instrument/Detector/virtual_cgap", np.float32(0.5))}),
        "virtual_other": (nx.write_oxn, {"columns": None, "fixed_motors": {"gamma": 21.0, "nu": -4.0},
                                         "extra": lambda f: (f.__setitem__("entry0/instrument/Detector/virtual_cgap",
                                                                           np.float32(0.5)),
                                                             f.__setitem__("entry0/monitor_norm",
                                                                           np.float32(1234.5)))}),
        "no_gap": (nx.write_oxn, {"columns": None}),
        "zero_frames": (nx.write_oxn, {"counts_shape": (0, 4, 3), "columns": [("omega", [])],
                                       "fixed_motors": {"chi": 1.0}}),
        "both_roots": (nx.write_oxn, {"extra": lambda f: f.create_group("entry1/ZEBRA")}),
        # ZEBRA
        "z_complete": (nx.write_zebra, {}),
        "z_mode_blanks": (nx.write_zebra, {"mode": " nb "}),
        "z_mode_caps": (nx.write_zebra, {"mode": "NB"}),
        "z_mode_other": (nx.write_zebra, {"mode": "bisecting"}),
        "z_mode_none": (nx.write_zebra, {"mode": None}),
        "z_motors": (nx.write_zebra, {"counts_shape": (6, 4, 3), "motors": {
            "sample/phi": [1.0], "sample/chi": np.linspace(40, 50, 6),
            "sample/rotation_angle": np.linspace(0, 1, 4),           # shorter than the frames
            "ZEBRA/area_detector2/polar_angle": np.linspace(20, 30, 9),  # longer
            "ZEBRA/area_detector2/tilt_angle": np.zeros((0,))}}),
        "z_omega_gamma": (nx.write_zebra, {"motors": {
            "sample/rotation_angle": np.linspace(10, 12, 5),
            "ZEBRA/area_detector2/polar_angle": np.linspace(20, 24, 5)}}),
        "z_large": (nx.write_zebra, {"counts_shape": None, "counts": nx.counts_array((41, 256, 640), seed=3),
                                     "motors": {"sample/rotation_angle": np.linspace(0, 20, 41),
                                                "sample/phi": [7.0]}}),
    }
    return g


@pytest.fixture(scope="session")
def folder():
    # One folder per pytest-xdist worker: HDF5 locks files it creates.
    worker = os.environ.get("PYTEST_XDIST_WORKER", "main")
    d = build_dir() / "test-data" / "nexus" / worker
    d.mkdir(parents=True, exist_ok=True)
    return d


@pytest.fixture(scope="session")
def files(folder):
    out = {}
    for name, (builder, kw) in good_fixtures().items():
        p = folder / f"{name}.nxs"
        builder(p, **kw)
        out[name] = p
    return out


def stem(p):
    return os.path.basename(str(p)).rsplit(".", 1)[0].encode()


def zebra_name(name):
    return name.startswith("z_")


@pytest.mark.parametrize("name", list(good_fixtures()))
def test_good_fixtures_equal_h5py(tool, files, folder, name):
    """Every field of every good fixture, through both entries (the library's
    entry reads the institute's layout only), and the counts element by
    element: counts[f][x][z] in h5py is counts(z, x, f)."""
    p = files[name]
    raw = True if name.startswith("raw_") else None
    jobs = []
    if zebra_name(name):
        jobs.append((TARVO, p, None, None, folder / f"{name}.t.bin"))
        want = [nx.reference_zebra(p, stem(p))]
    else:
        jobs.append((LIB, p, None, raw, folder / f"{name}.l.bin"))
        jobs.append((TARVO, p, None, raw, folder / f"{name}.t.bin"))
        ref = nx.reference_oxn(p, stem(p), raw=bool(raw))
        want = [ref, ref]
    recs = nx.run_reads(tool, jobs)
    with h5py.File(p, "r") as f:
        if zebra_name(name):
            h5 = f["entry1/ZEBRA/area_detector2/data"][...]
        else:
            cp = "data"
            if raw:
                cp = "data_raw" if b"21" in want[0]["instrument_name"] else "raw_data"
            h5 = f["entry0/data_scan/detector_data/" + cp][...]
    for rec, w, job in zip(recs, want, jobs):
        assert rec["err_nexus"] is False, rec["ERR_NEXUS_MESS"]
        nx.assert_record(rec, w)
        got = np.fromfile(job[4], dtype=np.int32) if h5.size else np.zeros(0, np.int32)
        np.testing.assert_array_equal(got.reshape(h5.shape), h5)


# Literal expectations of the edge cases, beside the reference reading.
EDGE = [
    ("calbrn", dict(instrument_name=b"calbrin", data_ordering=b"bottomleftcolmajor", is_tth=True)),
    ("k12", dict(instrument_name=b"k12", geometry=b"NB")),
    ("ord_det1", dict(data_ordering=b"toprightrowmajor")),
    ("ord_both", dict(data_ordering=b"bottomleftcolmajor")),
    ("ord_neither", dict(data_ordering=b"unknown")),
    ("ord_caps", dict(data_ordering=b"topleftrowmajor")),
    ("name_fixed_nul", dict(instrument_name=b"k21")),
    ("name_fixed_exact", dict(instrument_name=b"k21")),
    ("name_fixed_20", dict(instrument_name=b"")),
    ("name_fixed_19", dict(instrument_name=b"abcdefghijklmnopqrs")),
    ("name_vlen_25", dict(instrument_name=b"")),
    ("name_fixed_inner_nul", dict(instrument_name=b"k2")),
    ("text_arrays", dict(user=b"first", end_time=b"one")),
    ("mode0", dict(geometry=b"NB")), ("mode2", dict(geometry=b"MT")), ("mode3", dict(geometry=b"??")),
    ("mode_neg", dict(geometry=b"??")), ("mode_none", dict(geometry=b"4C", hkl=[1, 2, 3])),
    ("standard", dict(nframes=5, nx=4, nz=3, npixels=12, numor=123456, user=b"A. User",
                      local_contact=b"B. Contact", experiment_id=b"5-12-345", setp_temp=10.0, reg_temp=10.5,
                      temperature=9.75, magnetic_field=0.25, is_ub=True, is_chi=True, is_phi=True,
                      is_gamma=True, is_canne=False, manip=2, scan_type=b"omega", nmotors=1,
                      scan_start=10.0, scan_width=2.0, scan_step=0.5, is_monitor=True, is_timef=True,
                      is_total_counts=True)),
    ("no_header", dict(numor=0, wave=0.0, user=b"", is_ub=False, hkl=[0, 0, 0])),
    ("mixed_table", dict(is_omega=True, is_canne=True, is_tth=True, is_monitor=True, is_total_counts=True,
                         is_timef=True, is_nu=True, is_psi=True, nmotors=1, scan_type=b"omega")),
    ("a3_table", dict(is_omega=True, is_canne=False, scan_type=b"omega", scan_width=1.0)),
    ("canne_fixed", dict(is_canne=True, scan_type=b"gamma", manip=1)),
    ("long_names", dict(is_omega=True, is_chi=False, is_total_counts=True)),
    ("virtual_calbrin", dict(is_virtual=True, virtual_cgap=0.125, is_monitor=True, manip=0, scan_type=b"",
                             is_gamma=False, is_nu=False, timef=None)),
    ("virtual_gap_only", dict(is_virtual=True, is_monitor=False, monitor=None)),
    ("no_gap", dict(is_virtual=False, angles=None, monitor=None)),
    ("zero_frames", dict(nframes=0, nmotors=0, scan_type=b"", is_chi=True, npixels=12)),
    ("both_roots", dict(instrument_name=b"d19")),
    ("z_complete", dict(instrument_name=b"zebra", geometry=b"NB", user=b"Zebra User", hkl=[1, 2, -3],
                        ub=[[1, 2, 3], [4, 5, 6], [7, 8, 9]], is_ub=True, data_ordering=b"", monitor=None,
                        scan_type=b"omega", manip=2)),
    ("z_mode_blanks", dict(geometry=b"NB")), ("z_mode_caps", dict(geometry=b"??")),
    ("z_mode_other", dict(geometry=b"??")), ("z_mode_none", dict(geometry=b"4C")),
    ("z_motors", dict(is_phi=True, is_chi=True, is_omega=True, is_gamma=True, is_nu=False, nmotors=2,
                      scan_type=b"")),
    ("z_omega_gamma", dict(scan_type=b"omega", manip=2, fcoupling=0.5)),
    ("z_large", dict(nframes=41, nx=256, nz=640, npixels=163840, scan_type=b"omega", manip=2, scan_start=0.0,
                     scan_width=20.0, scan_step=0.5)),
]


def test_edge_cases(tool, files):
    jobs = [(TARVO if zebra_name(n) else LIB, files[n], None, None, None) for n, _ in EDGE]
    for (name, want), rec in zip(EDGE, nx.run_reads(tool, jobs)):
        assert rec["err_nexus"] is False, (name, rec["ERR_NEXUS_MESS"])
        for k, w in want.items():
            if k in ("hkl", "ub"):
                np.testing.assert_array_equal(np.asarray(rec[k], np.float32), np.asarray(w, np.float32), err_msg=name)
            elif isinstance(w, float):
                assert np.float32(rec[k]) == np.float32(w), (name, k, rec[k])
            else:
                assert rec[k] == w, (name, k, rec[k])


def test_edge_rows(tool, files):
    """Rows of angles that the edge cases fix."""
    recs = nx.run_reads(tool, [(LIB, files[n], None, None, None) for n in
                               ("virtual_calbrin", "virtual_other", "standard", "mixed_table", "a3_table",
                                "canne_fixed")])
    ang = [np.asarray(r["angles"]["values"], np.float32).reshape(-1, 8) for r in recs]
    # calbrin: 2theta value into row 4, no nu: row 7 is 0; the monitor is the one norm value
    assert (ang[0][:, 3] == np.float32(35.5)).all() and (ang[0][:, 6] == 0).all()
    assert recs[0]["monitor"] == {"shape": [1], "values": [50000]}
    # another instrument reads gamma/value and nu/value
    assert (ang[1][:, 3] == 21).all() and (ang[1][:, 6] == -4).all()
    assert recs[1]["monitor"]["values"] == [1234.5]
    # fixed chi under the instrument group fills row 2 without moving
    assert (ang[2][:, 1] == 45).all() and recs[2]["nmotors"] == 1
    # analyser (fixed 30) goes to row 8; theta is ignored; canne-ech wanders 0.005: not moving
    assert (ang[3][:, 7] == 30).all() and recs[3]["nmotors"] == 1
    assert (ang[3][:, 5] == np.linspace(1, 1.005, 5).astype(np.float32)).all()
    # a3 logged: canne/value is never looked up
    assert (ang[4][:, 5] == 0).all()
    # neither canne nor omega logged: canne/value fills row 6
    assert (ang[5][:, 5] == 5).all()


def test_raw_flag_selects_dataset(tool, files, tmp_path):
    """Raw counts: data_raw for an instrument whose name holds 21, raw_data
    for the others, and the other name when a file holds only that one;
    without the flag both read data. The flag's value is not looked at."""
    jobs = [(LIB, files["raw_k21"], None, False, files["raw_k21"].with_suffix(".a")),
            (LIB, files["raw_calbrin"], None, True, files["raw_calbrin"].with_suffix(".b")),
            (LIB, files["raw_k21"], None, None, files["raw_k21"].with_suffix(".c")),
            (TARVO, files["raw_calbrin"], None, None, files["raw_calbrin"].with_suffix(".d")),
            (LIB, tmp_path / "calbrin_other.nxs", None, True, tmp_path / "calbrin_other.e"),
            (LIB, tmp_path / "k21_other.nxs", None, True, tmp_path / "k21_other.f")]
    d = "entry0/data_scan/detector_data/"
    nx.write_oxn(tmp_path / "calbrin_other.nxs", instrument="CALBRN", extra=lambda f: f.create_dataset(
        d + "data_raw", data=nx.counts_array((5, 4, 3), seed=9)))
    nx.write_oxn(tmp_path / "k21_other.nxs", name="K21", extra=lambda f: f.create_dataset(
        d + "raw_data", data=nx.counts_array((5, 4, 3), seed=10)))
    nx.run_reads(tool, jobs)
    with h5py.File(files["raw_k21"]) as f:
        k21_raw, k21 = f[d + "data_raw"][...], f[d + "data"][...]
    with h5py.File(files["raw_calbrin"]) as f:
        cal_raw, cal = f[d + "raw_data"][...], f[d + "data"][...]
    with h5py.File(tmp_path / "calbrin_other.nxs") as f:
        cal_other = f[d + "data_raw"][...]
    with h5py.File(tmp_path / "k21_other.nxs") as f:
        k21_other = f[d + "raw_data"][...]
    for (_, _, _, _, out), want in zip(jobs, [k21_raw, cal_raw, k21, cal, cal_other, k21_other]):
        np.testing.assert_array_equal(np.fromfile(out, np.int32).reshape(want.shape), want)


# ---------------------------------------------------------------------------
# Classification, through both entries on the same files.

def lin(a, b, n):
    return np.linspace(a, b, n).astype(np.float32)


CLASSIFY = [
    # name, columns, expected (nmotors, manip, scan_type, start, width, step, fcoupling)
    ("omega_10_20", [("omega", lin(10, 20, 11))], (1, 2, b"omega", 10, 10, 1, 0)),
    ("omega_10_15", [("omega", lin(10, 15, 11))], (1, 2, b"omega", 10, 5, 0.5, 0)),
    ("omega_reversed", [("omega", lin(20, 10, 11))], (1, 2, b"omega", 20, -10, -1, 0)),
    ("omega_20_18", [("omega", lin(20, 18, 5))], (1, 2, b"omega", 20, -2, -0.5, 0)),
    ("wander", [("omega", np.array([10, 11, 12, 10.5, 10.005], np.float32))], (0, 0, b"", 0, 0, 0, 0)),
    ("exact_001", [("phi", np.array([0, 5, 0.01], np.float32))], (0, 0, b"", 0, 0, 0, 0)),
    ("one_frame", [("omega", np.array([10], np.float32))], (0, 0, b"", 0, 0, 0, 0)),
    ("omega_gamma", [("omega", lin(10, 20, 5)), ("gamma", lin(20, 40, 5))], (2, 2, b"omega", 10, 10, 2.5, 0.5)),
    ("gamma_tth_canne", [("gamma", lin(20, 40, 5)), ("2theta", lin(40, 80, 5))],
     (2, 2, b"canne", 5, 0, 0, 0)),
    ("phi_chi", [("phi", lin(0, 90, 5)), ("chi", lin(0, 10, 5))], (2, 0, b"", 0, 0, 0, 0)),
    ("psi", [("psi", lin(1, 3, 5))], (1, 0, b"psi", 1, 2, 0.5, 0)),
    ("canne", [("canne", lin(1, 3, 5))], (1, 0, b"canne", 1, 2, 0.5, 0)),
    ("nu", [("nu", lin(1, 3, 5))], (1, 0, b"nu", 1, 2, 0.5, 0)),
    ("phi", [("phi", lin(0, 8, 5))], (1, 4, b"phi", 0, 8, 2, 0)),
    ("chi", [("chi", lin(0, 8, 5))], (1, 3, b"chi", 0, 8, 2, 0)),
    ("gamma", [("gamma", lin(0, 8, 5))], (1, 1, b"gamma", 0, 8, 2, 0)),
    ("tth", [("2theta", lin(0, 8, 5))], (1, 1, b"2theta", 0, 8, 2, 0)),
    ("omega_tth", [("omega", lin(10, 20, 5)), ("2theta", lin(20, 40, 5)), ("gamma", lin(30, 30.005, 5))],
     (2, 2, b"omega", 10, 10, 2.5, 0)),
    ("three", [("omega", lin(10, 20, 5)), ("2theta", lin(20, 40, 5)), ("gamma", lin(30, 31, 5))],
     (3, 0, b"", 0, 0, 0, 0)),
]


def test_classification_both_entries(tool, folder):
    jobs = []
    for name, columns, _ in CLASSIFY:
        p = folder / f"cls_{name}.nxs"
        nf = len(columns[0][1])
        nx.write_oxn(p, columns=columns, counts_shape=(nf, 2, 2), fixed_motors={"canne": 5.0})
        jobs += [(LIB, p, None, None, None), (TARVO, p, None, None, None)]
    recs = nx.run_reads(tool, jobs)
    for i, (name, columns, want) in enumerate(CLASSIFY):
        lib, tarvo = recs[2 * i], recs[2 * i + 1]
        assert lib == tarvo, name
        got = (lib["nmotors"], lib["manip"], lib["scan_type"], lib["scan_start"], lib["scan_width"],
               lib["scan_step"], lib["fcoupling"])
        assert got[:3] == want[:3], (name, got)
        np.testing.assert_array_equal(np.float32(got[3:]), np.float32(want[3:]), err_msg=name)
        nx.assert_record(lib, nx.reference_oxn(jobs[2 * i][1], stem(jobs[2 * i][1])))


# ---------------------------------------------------------------------------
# Probe, sources and failures.

def test_probe_and_sources(tool, folder, files):
    e1 = folder / "entry1_only.nxs"
    with h5py.File(e1, "w") as f:
        f.create_group("entry1/other")
    neither = folder / "neither.nxs"
    with h5py.File(neither, "w") as f:
        f.create_group("entry7")
    def b(p):
        return str(p).encode()

    def no_root(p):
        return b"read_nexus: unknown source: entry0 not found in " + b(p) + b" (nor entry1/ZEBRA)"

    rows = [
        (TARVO, files["standard"], None, b"oxn", False, b""),
        (TARVO, files["z_complete"], None, b"psi-zebra", False, b""),
        (TARVO, e1, None, b"unknown", True, no_root(e1)),
        (TARVO, neither, None, b"unknown", True, no_root(neither)),
        (TARVO, files["both_roots"], None, b"oxn", False, b""),
        (TARVO, files["z_complete"], "oxn", b"oxn", True,
         b"read_nexus_oxn: entry0 not found in " + b(files["z_complete"])),
        (TARVO, files["standard"], "psi-zebra", b"psi-zebra", True,
         b"read_nexus_psi_zebra: entry1/ZEBRA/area_detector2/data not found in " + b(files["standard"])),
        (TARVO, files["standard"], "OXN", b"OXN", True,
         b"read_nexus: unknown source OXN for " + b(files["standard"])),
        (LIB, files["standard"], "oxn  ", b"oxn  ", False, b""),
        (LIB, files["standard"], "OXN", b"", True, b"read_nexus: unknown source OXN for " + b(files["standard"])),
        (LIB, files["z_complete"], "psi-zebra", b"", True,
         b"read_nexus: unknown source psi-zebra for " + b(files["z_complete"])),
        (LIB, files["z_complete"], None, b"oxn", True,
         b"read_nexus_oxn: entry0 not found in " + b(files["z_complete"])),
    ]
    recs = nx.run_reads(tool, [(e, p, s, None, None) for e, p, s, *_ in rows])
    for (e, p, s, source, err, mess), rec in zip(rows, recs):
        assert rec["source"] == source, (e, p, s)
        assert rec["err_nexus"] is err, (e, p, s)
        if err:
            assert rec["ERR_NEXUS_MESS"] == mess, (e, p, s)
            if mess.startswith(b"read_nexus: unknown source"):
                assert rec["npixels"] == 0
    # the library's entry with blanks after "oxn" reads as usual
    assert recs[8]["nframes"] == 5 and recs[8]["npixels"] == 12


def malformed(folder):
    """name -> (path, entry, message or None, checks on the record)."""
    d = {}

    def oxn(tag, **kw):
        p = folder / f"bad_{tag}.nxs"
        nx.write_oxn(p, **kw)
        return p

    counts = "entry0/data_scan/detector_data/data"

    def wrong(routine, path, tag, what):
        """The message of a dataset that cannot be used."""
        return f"{routine}: {path} in {folder / f'bad_{tag}.nxs'}: {what}".encode()

    def gone(routine, path, tag, more=""):
        """The message of a required dataset that does not open."""
        return f"{routine}: {path} not found in {folder / f'bad_{tag}.nxs'}{more}".encode()

    def zeb(tag, **kw):
        p = folder / f"bad_{tag}.nxs"
        nx.write_zebra(p, **kw)
        return p

    d["ub12"] = (oxn("ub12", ub=np.arange(12).reshape(3, 4)), LIB, None, dict(is_ub=False))
    d["hkl5"] = (oxn("hkl5", hkl=np.arange(5)), LIB, None, dict(hkl=[0, 0, 0]))
    d["text300"] = (oxn("text300", extra=lambda f: (f.__delitem__("entry0/user/name"),
                                                    f.__setitem__("entry0/user/name", "u" * 300))),
                    LIB, None, dict(user=b""))
    d["text300_fixed"] = (oxn("text300_fixed", name=nx.fixed("k" * 300)), LIB, None, dict(instrument_name=b""))
    d["two_waves"] = (oxn("two_waves", extra=lambda f: (f.__delitem__("entry0/wavelength"),
                                                        f.__setitem__("entry0/wavelength",
                                                                      np.array([1.0, 2.0], np.float32)))),
                      LIB, None, dict(wave=0.0))
    d["text_wave"] = (oxn("text_wave", extra=lambda f: (f.__delitem__("entry0/wavelength"),
                                                        f.__setitem__("entry0/wavelength", "1.2"))),
                      LIB, None, dict(wave=0.0))
    d["counts_rank2"] = (oxn("counts_rank2", counts=nx.counts_array((5, 12))), LIB,
                         wrong("read_nexus_oxn", counts, "counts_rank2", "2 dimensions, not 3 (frames, x, z)"),
                         dict(nframes=0, npixels=0, source=b"oxn"))
    d["counts_rank4"] = (oxn("counts_rank4", counts=nx.counts_array((5, 4, 3, 2))), LIB,
                         wrong("read_nexus_oxn", counts, "counts_rank4", "4 dimensions, not 3 (frames, x, z)"),
                         dict(nframes=0, npixels=0))
    d["counts_text"] = (oxn("counts_text", counts_shape=None,
                            extra=lambda f: f.__setitem__("entry0/data_scan/detector_data/data",
                                                          np.array([[["a"]]], dtype="S1"))),
                        LIB, wrong("read_nexus_oxn", counts, "counts_text", "holds texts, not counts"),
                        dict(nframes=1, nx=1, nz=1, npixels=1))
    d["counts_huge"] = (oxn("counts_huge", counts_shape=None, columns=None,
                            extra=lambda f: f.create_dataset("entry0/data_scan/detector_data/data",
                                                             shape=(1 << 24, 1 << 12, 1 << 12), dtype=np.int32,
                                                             chunks=(1, 64, 64))),
                        LIB, wrong("read_nexus_oxn", counts, "counts_huge",
                                   "extents 16777216 x 4096 x 4096 (frames, x, z): more counts than the memory holds"),
                        dict(numor=123456))
    d["counts_wide"] = (oxn("counts_wide", counts_shape=None, columns=None,
                            extra=lambda f: f.create_dataset("entry0/data_scan/detector_data/data",
                                                             shape=(1, 1 << 16, 1 << 16), dtype=np.int32,
                                                             chunks=(1, 64, 64))),
                        LIB, wrong("read_nexus_oxn", counts, "counts_wide",
                                   "extents 1 x 65536 x 65536 (frames, x, z): a frame of more than 2147483647 pixels"),
                        dict(npixels=0, nz=0))
    d["no_counts"] = (oxn("no_counts", counts_shape=None), LIB, gone("read_nexus_oxn", counts, "no_counts"),
                      dict(nframes=0, npixels=0, source=b"oxn", numor=123456, is_ub=True, geometry=b"4C",
                           data_ordering=b"bottomleftcolmajor"))
    d["no_instrument"] = (oxn("no_instrument", instrument=None), LIB,
                          gone("read_nexus_oxn", "entry0/instrument/name", "no_instrument",
                               " (nor entry0/CALBRN/name, entry0/K12/name)"),
                          dict(numor=0, geometry=b"4C", instrument_name=b""))
    d["name_number"] = (oxn("name_number", name=np.int32(5)), LIB,
                        wrong("read_nexus_oxn", "entry0/instrument/name", "name_number",
                              "holds integers, not the instrument's name as a text"),
                        dict(instrument_name=b""))
    d["table_frames"] = (oxn("table_frames", columns=[("omega", lin(10, 20, 6))]), LIB, None,
                         dict(nmotors=0, scan_type=b"", is_omega=False, nframes=5))
    d["table_names"] = (oxn("table_names", extra=lambda f: fixed_names(f, ["omega", "Monitor1"])), LIB, None,
                        dict(nmotors=0, is_omega=False, is_monitor=False))
    d["z_no_counts"] = (zeb("z_no_counts", counts_shape=None), TARVO,
                        gone("read_nexus_psi_zebra", "entry1/ZEBRA/area_detector2/data", "z_no_counts"),
                        dict(instrument_name=b"zebra", user=b"Zebra User", is_ub=True, wave=1.383, angles=None,
                             npixels=0, source=b"psi-zebra"))
    d["z_counts_rank2"] = (zeb("z_counts_rank2", counts=nx.counts_array((5, 12))), TARVO,
                           wrong("read_nexus_psi_zebra", "entry1/ZEBRA/area_detector2/data", "z_counts_rank2",
                                 "2 dimensions, not 3 (frames, x, z)"), dict(nframes=0, angles=None))
    d["z_ub12"] = (zeb("z_ub12", ub=np.arange(12)), TARVO, None, dict(is_ub=False))
    d["z_motor_text"] = (zeb("z_motor_text", extra=lambda f: (f.__delitem__("entry1/sample/chi"),
                                                              f.__setitem__("entry1/sample/chi", "x"))),
                         TARVO, None, dict(is_chi=False))
    return d


def test_malformed_inputs(tool, folder):
    """Each gives its message or leaves its field unset; nothing crashes."""
    cases = malformed(folder)
    notnx = folder / "not_hdf5.nxs"
    notnx.write_text("this is not an HDF5 file\n" * 10)
    half = folder / "half.nxs"
    nx.write_oxn(half)
    data = half.read_bytes()
    half.write_bytes(data[: len(data) // 2])
    # after a user block of 512 bytes the superblock stands at byte 512, and
    # its end-of-file address counts the user block: a file cut by fewer
    # bytes than that is cut short, a whole one reads
    whole_ub = folder / "whole_ub.nxs"
    nx.write_oxn(whole_ub, userblock=512)
    cut_ub = folder / "cut_ub.nxs"
    nx.write_oxn(cut_ub, userblock=512)
    data_ub = cut_ub.read_bytes()
    assert data_ub[512:520] == b"\x89HDF\r\n\x1a\n"
    cut_ub.write_bytes(data_ub[: len(data_ub) - 100])
    missing = folder / "missing.nxs"
    for p in (missing,):
        if p.exists():
            p.unlink()
    for e in (LIB, TARVO):
        cases[f"not_hdf5_{e}"] = (notnx, e, b"read_nexus: error opening nexus file: " + str(notnx).encode()
                                  + b": it is no HDF5 file",
                                  dict(filename=str(notnx).encode(), filcod=b"not_hdf5", source=b""))
        cases[f"half_{e}"] = (half, e, None, {})
        cases[f"cut_ub_{e}"] = (cut_ub, e, b"read_nexus: error opening nexus file: " + str(cut_ub).encode()
                                + f": it is cut short ({len(data_ub) - 100} of its {len(data_ub)} bytes)".encode(),
                                dict(filename=str(cut_ub).encode(), filcod=b"cut_ub"))
        cases[f"whole_ub_{e}"] = (whole_ub, e, None, dict(filcod=b"whole_ub", nframes=5))
        cases[f"missing_{e}"] = (missing, e, b"read_nexus: file " + str(missing).encode() + b" not found",
                                 dict(filename=b"", filcod=b"", geometry=b"4C"))
    names = list(cases)
    recs = nx.run_reads(tool, [(cases[n][1], cases[n][0], None, None, None) for n in names])
    for n, rec in zip(names, recs):
        _, _, mess, want = cases[n]
        if n.startswith("half_"):
            # cut in half: the open fails, and says that the file is cut short
            assert rec["err_nexus"] is True, n
            size = half.stat().st_size
            assert rec["ERR_NEXUS_MESS"] == (b"read_nexus: error opening nexus file: " + str(half).encode()
                                             + f": it is cut short ({size} of its {len(data)} bytes)".encode()), n
            continue
        if mess is None:
            assert rec["err_nexus"] is False, (n, rec["ERR_NEXUS_MESS"])
        else:
            assert rec["err_nexus"] is True, n
            assert rec["ERR_NEXUS_MESS"] == mess, (n, rec["ERR_NEXUS_MESS"])
        for k, w in want.items():
            if k in ("hkl", "ub"):
                np.testing.assert_array_equal(np.float32(rec[k]), np.float32(w), err_msg=n)
            elif isinstance(w, float):
                assert np.float32(rec[k]) == np.float32(w), (n, k)
            else:
                assert rec[k] == w, (n, k, rec[k])


TABLE = "entry0/data_scan/scanned_variables/"


def drop(*paths):
    return lambda f: [f.__delitem__(p) for p in paths]


def unclassified_cases():
    """name -> (write_oxn keywords, note on the table or None, why the scan has no type or None).
    The texts name the file as {f}; five frames unless said otherwise."""
    nan_last = lin(10, 12, 5)
    nan_last[-1] = np.nan
    nan_first = lin(10, 12, 5)
    nan_first[0] = np.nan
    gap = lambda f: f.__setitem__("entry0/instrument/Detector/virtual_cgap", np.float32(0.5))
    return {
        "omega scan": ({}, None, None),
        "no table": ({"columns": None}, f"{TABLE}variables_names/name not found in {{f}}",
                     f"no scanned variables: {TABLE}variables_names/name not found in {{f}}"),
        "no data": ({"extra": drop(TABLE + "data")}, f"{TABLE}data not found in {{f}}",
                    f"no scanned variables: {TABLE}data not found in {{f}}"),
        "no flags": ({"extra": drop(TABLE + "variables_names/scanned")},
                     f"{TABLE}variables_names/scanned not found in {{f}}",
                     f"no scanned variables: {TABLE}variables_names/scanned not found in {{f}}"),
        "virtual detector": ({"columns": None, "extra": gap}, f"{TABLE}variables_names/name not found in {{f}}",
                             "a virtual-detector scan, no scanned variables: "
                             f"{TABLE}variables_names/name not found in {{f}}"),
        # the counts' shape is said too: either may be the one at fault
        "frames differ": ({"columns": [("omega", lin(10, 20, 6))]},
                          f"{TABLE}data in {{f}}: extents 1 x 6, not 1 variable x 5 frames of the counts"
                          " (entry0/data_scan/detector_data/data, of shape (5, 4, 3))",
                          f"no scanned variables: {TABLE}data in {{f}}: extents 1 x 6, not 1 variable x 5 frames"
                          " of the counts (entry0/data_scan/detector_data/data, of shape (5, 4, 3))"),
        "names differ": ({"extra": lambda f: fixed_names(f, ["omega", "Monitor1"])},
                         f"{TABLE}variables_names/scanned in {{f}}: 4 values for 2 names",
                         f"no scanned variables: {TABLE}variables_names/scanned in {{f}}: 4 values for 2 names"),
        "omega NaN": ({"columns": [("omega", nan_last), ("Monitor1", np.full(5, 9.0))]}, None,
                      "omega is NaN in frame 5 of 5"),
        "a3 NaN": ({"columns": [("a3", nan_first)]}, None, "omega is NaN in frame 1 of 5"),
        "one frame": ({"counts_shape": (1, 4, 3), "columns": [("omega", [10.0])]}, None,
                      "one frame, so no motor moves"),
        "still": ({"columns": [("omega", np.full(5, 10.0)), ("chi", lin(1, 1.01, 5))]}, None,
                  "no motor moves by more than 0.01 degrees from the first frame to the last"),
        "no motor": ({"columns": [("theta", lin(10, 12, 5)), ("Monitor1", np.full(5, 9.0))]}, None,
                     "no motor among the scanned variables (phi, chi, omega or a3, gamma, psi, canne, nu, 2theta)"),
        "pair": ({"columns": [("phi", lin(0, 5, 5)), ("chi", lin(0, 5, 5))]}, None, "phi and chi move together"),
        "three": ({"columns": [("omega", lin(0, 5, 5)), ("phi", lin(0, 5, 5)), ("chi", lin(0, 5, 5))]}, None,
                  "3 motors move: phi, chi, omega"),
    }


def test_table_note_and_unclassified_reason(tool, folder):
    """A scan without a usable table of scanned variables, or whose table
    gives no scan type, is read without an error; the note and the reason
    name the dataset and the file, or what keeps the motors from a type."""
    cases = unclassified_cases()
    jobs = []
    for i, (name, (kw, _, _)) in enumerate(cases.items()):
        p = folder / f"untyped_{i}.nxs"
        nx.write_oxn(p, **kw)
        jobs += [(LIB, p, None, None, None), (TARVO, p, None, None, None)]
    recs = nx.run_reads(tool, jobs)
    for i, (name, (_, note, why)) in enumerate(cases.items()):
        f = str(jobs[2 * i][1])
        for rec in recs[2 * i: 2 * i + 2]:
            assert rec["err_nexus"] is False, (name, rec["ERR_NEXUS_MESS"])
            assert rec["table_note"] == (note or "").format(f=f).encode(), name
            assert rec["unclassified"] == (why or "").format(f=f).encode(), name
            assert (rec["scan_type"] == b"") == (why is not None), name


def test_names_with_blanks(tool, folder, files):
    """A name padded with trailing blanks is found and opened; messages show it
    without the blanks while filename keeps it as given."""
    p = str(files["standard"])
    gone = str(folder / "gone.nxs")
    recs = nx.run_reads(tool, [(LIB, p + "   ", None, None, None), (TARVO, gone + "  ", None, None, None)])
    assert recs[0]["err_nexus"] is False and recs[0]["filename"] == (p + "   ").encode()
    assert recs[0]["filcod"] == b"standard"
    assert recs[1]["ERR_NEXUS_MESS"] == b"read_nexus: file " + gone.encode() + b" not found"


def test_error_state_after_failure_then_success(tool, folder, files):
    recs = nx.run_reads(tool, [(LIB, folder / "gone.nxs", None, None, None), (LIB, files["standard"], None, None, None),
                               (TARVO, folder / "gone.nxs", None, None, None), (TARVO, files["z_complete"], None, None, None)])
    for fail, ok in ((recs[0], recs[1]), (recs[2], recs[3])):
        assert fail["err_nexus"] is True
        assert ok["err_nexus"] is False
        assert ok["ERR_NEXUS_MESS"] == fail["ERR_NEXUS_MESS"]


def test_hdf5_left_as_found(tool, folder, files):
    """After every read, successes and failures, both entries, the caller's
    own file and dataset are still valid and readable, its error handler is
    still installed and was never called, and no HDF5 object was left open."""
    cases = malformed(folder)
    (folder / "not_hdf5.nxs").write_text("plain text\n")
    paths = list(files.values()) + [c[0] for c in cases.values()] + [folder / "not_hdf5.nxs", folder / "gone.nxs"]
    jobs = []
    for p in paths:
        jobs += [(LIB, p, None, None, None), (TARVO, p, None, True, None), (LIB, p, "bad", True, None),
                 (TARVO, p, "bad", None, None)]
    recs = nx.run_reads(tool, jobs, state_file=folder / "state.h5")
    for job, rec in zip(jobs, recs):
        st = rec["state"]
        assert st["valid"] and st["readable"] and st["handler"], job
        assert st["handler_calls"] == 0, job
        assert st["objects"] == st["objects_before"], job


# Storage layouts of the counts: the frames of one deflate chunk each are
# inflated straight into place by the reader, every other layout and every
# anomaly goes through HDF5's own read. Either way the values are h5py's, or
# the read fails where h5py fails.
def _frames_chunk(frame_major):
    nf, nx, nz = frame_major.shape
    return (1, nx, nz)


def _write_counts(f, data, **kw):
    return f.create_dataset("entry0/data_scan/detector_data/data", data=data, **kw)


def _direct_chunks(f, data, payloads, mask=0):
    """A per-frame deflate dataset whose chunks are the given stored bytes."""
    d = f.create_dataset("entry0/data_scan/detector_data/data", shape=data.shape, dtype=np.int32,
                         chunks=_frames_chunk(data), compression="gzip")
    for i, p in enumerate(payloads):
        d.id.write_direct_chunk((i, 0, 0), p, filter_mask=mask)


def _every_other_frame(f, data):
    """Per-frame deflate chunks, only frames 1, 3, 5, ... written."""
    d = f.create_dataset("entry0/data_scan/detector_data/data", shape=data.shape, dtype=np.int32, fillvalue=7,
                         chunks=_frames_chunk(data), compression="gzip")
    d[0::2] = data[0::2]


def _corrupt_chunk(path, frame):
    with h5py.File(path, "r") as f:
        info = f["entry0/data_scan/detector_data/data"].id.get_chunk_info(frame)
    with open(path, "r+b") as fh:
        fh.seek(info.byte_offset + info.size // 2)
        fh.write(b"\xff" * 16)


def storage_cases():
    """name -> (counts, writer of the counts dataset, change after writing or None)."""
    import zlib
    big = nx.counts_array((9, 64, 48), seed=11)
    small = nx.counts_array((3, 5, 4), seed=12)
    odd = nx.counts_array((5, 6, 7), seed=13)
    c = {
        "deflate_frames": (big, lambda f, d: _write_counts(f, d, chunks=_frames_chunk(d), compression="gzip"), None),
        "deflate_frames_small": (small, lambda f, d: _write_counts(f, d, chunks=_frames_chunk(d),
                                                                    compression="gzip", compression_opts=9), None),
        "deflate_frames_big_again": (big[::-1].copy(), lambda f, d: _write_counts(
            f, d, chunks=_frames_chunk(d), compression="gzip", compression_opts=1), None),
        "deflate_two_frames": (odd, lambda f, d: _write_counts(f, d, chunks=(2, 6, 7), compression="gzip"), None),
        "deflate_half_frame": (odd, lambda f, d: _write_counts(f, d, chunks=(1, 3, 7), compression="gzip"), None),
        "shuffle_deflate": (odd, lambda f, d: _write_counts(f, d, chunks=_frames_chunk(d), shuffle=True,
                                                            compression="gzip"), None),
        "fletcher_deflate": (odd, lambda f, d: _write_counts(f, d, chunks=_frames_chunk(d), fletcher32=True,
                                                             compression="gzip"), None),
        "chunked_plain": (odd, lambda f, d: _write_counts(f, d, chunks=_frames_chunk(d)), None),
        "big_endian": (odd, lambda f, d: _write_counts(f, d.astype(">i4"), chunks=_frames_chunk(d),
                                                       compression="gzip"), None),
        "int16": (odd.astype(np.int16), lambda f, d: _write_counts(f, d, chunks=_frames_chunk(d),
                                                                   compression="gzip"), None),
        # frames never written hold the fill value
        "missing_frames": (odd, _every_other_frame, None),
        # a frame stored unfiltered (deflate skipped by the chunk's filter mask)
        "filter_skipped": (odd, lambda f, d: _direct_chunks(f, d, [fr.tobytes() for fr in d], mask=1), None),
        "stream_short": (odd, lambda f, d: _direct_chunks(
            f, d, [zlib.compress(fr.tobytes()[: -8 if i == 2 else None]) for i, fr in enumerate(d)]), None),
        "stream_long": (odd, lambda f, d: _direct_chunks(
            f, d, [zlib.compress(fr.tobytes() + (b"\1" * 8 if i == 3 else b"")) for i, fr in enumerate(d)]), None),
        "corrupt_chunk": (big, lambda f, d: _write_counts(f, d, chunks=_frames_chunk(d), compression="gzip"),
                          lambda p: _corrupt_chunk(p, 4)),
    }
    return c


def test_counts_storage_layouts(tool, folder):
    """Every layout, read one after the other in one process (the record's
    counts memory is reused from read to read, larger and smaller): the
    counts equal h5py's element by element, or, where h5py cannot read them,
    the read fails with the counts error; HDF5 is left as it was found."""
    cases = storage_cases()
    names = list(cases)
    jobs, want = [], {}
    for n in names:
        data, write, spoil = cases[n]
        p = folder / f"store_{n}.nxs"
        nx.write_oxn(p, counts_shape=None, columns=[("omega", np.linspace(10, 12, data.shape[0]))],
                     extra=lambda f, d=data, w=write: w(f, d))
        if spoil is not None:
            spoil(p)
        try:
            with h5py.File(p, "r") as f:
                want[n] = f["entry0/data_scan/detector_data/data"].astype(np.int32)[...]
        except OSError:
            want[n] = None
        jobs.append((LIB, p, None, None, folder / f"store_{n}.bin"))
    assert want["corrupt_chunk"] is None  # the spoiled file is one h5py cannot read
    recs = nx.run_reads(tool, jobs, state_file=folder / "store_state.h5")
    for n, rec, job in zip(names, recs, jobs):
        st = rec["state"]
        assert st["valid"] and st["readable"] and st["handler"] and st["handler_calls"] == 0, n
        assert st["objects"] == st["objects_before"], n
        if want[n] is None:
            assert rec["err_nexus"] is True, n
            assert rec["ERR_NEXUS_MESS"] == (b"read_nexus_oxn: entry0/data_scan/detector_data/data in " +
                                             str(job[1]).encode() + b": its values cannot be read as 32-bit integers"), n
            continue
        assert rec["err_nexus"] is False, (n, rec["ERR_NEXUS_MESS"])
        assert (rec["nframes"], rec["nx"], rec["nz"]) == want[n].shape, n
        got = np.fromfile(job[4], dtype=np.int32).reshape(want[n].shape)
        if n == "stream_short":
            # HDF5 leaves the last two values of the short frame undefined
            got[2, -1, -2:] = want[n][2, -1, -2:] = 0
        np.testing.assert_array_equal(got, want[n], err_msg=n)


# Counts of other types than 32-bit integers: every type whose values a
# 32-bit count holds is read as h5py reads it; reals are rounded to the
# nearest count, halves away from 0 (as numpy's rint does not); a value no
# 32-bit count holds, or a real that is no number, refuses the counts with
# its first pixel (counted from 1 in the file's order), its value and how
# many such pixels there are.
def _nearest(a):
    return (np.sign(a) * np.floor(np.abs(a) + 0.5)).astype(np.int64)


def count_type_cases():
    base = nx.counts_array((3, 5, 4), seed=14).astype(np.int64)
    halves = np.array([[[0.5, 1.5, -0.5, -1.5], [2.49, 2.5, 2.51, -2.5], [1e9 + 0.5, -3.7, 7.0, 0.2]]])
    big = base.copy()
    big[1, 2, 3] = 2 ** 31
    big[2, 0, 0] = 2 ** 40
    low = base.copy()
    low[0, 4, 1] = -2 ** 31 - 1
    nan = base.astype(np.float64)
    nan[2, 1, 2] = np.nan
    top = base.copy()
    top[0, 0, 0] = 2 ** 31 - 1
    return {
        "uint8": (base.astype(np.uint8), None), "uint16": (base.astype(np.uint16), None),
        "uint32": (top.astype(np.uint32), None), "int64": (top, None), "uint64": (top.astype(np.uint64), None),
        "float32": (base.astype(np.float32) + 0.25, None), "float64 halves": (halves, None),
        "float16": (base.astype(np.float16), None),
        "uint32 beyond": (big.astype(np.uint32), "pixel z = 4, x = 3 of frame 2 holds 2147483648, beyond the "
                                                 "counts' range 0 to 2147483647 (1 such pixel)"),
        "int64 beyond": (big, "pixel z = 4, x = 3 of frame 2 holds 2147483648, beyond the counts' range 0 to "
                              "2147483647 (2 such pixels)"),
        "uint64 beyond": (big.astype(np.uint64) + np.uint64(2 ** 63), "pixel z = 1, x = 1 of frame 1 holds "
                          f"{2 ** 63 + int(base[0, 0, 0])}, beyond the counts' range 0 to 2147483647 (60 such pixels)"),
        "int64 below": (low, "pixel z = 2, x = 5 of frame 1 holds -2147483649, beyond the counts' range 0 to "
                             "2147483647 (1 such pixel)"),
        "float64 beyond": (big.astype(np.float64) * 1.5, "pixel z = 4, x = 3 of frame 2 holds 3221225472, beyond the "
                                                         "counts' range 0 to 2147483647 (2 such pixels)"),
        "float64 nan": (nan, "pixel z = 3, x = 2 of frame 3 holds nan, not a count (1 such pixel)"),
    }


def test_counts_of_other_types(tool, folder):
    cases = count_type_cases()
    jobs = []
    for n, (data, _) in cases.items():
        p = folder / f"types_{n.replace(' ', '_')}.nxs"
        nx.write_oxn(p, counts=data, columns=[("omega", np.linspace(10, 12, data.shape[0]))])
        jobs.append((LIB, p, None, None, folder / f"types_{n.replace(' ', '_')}.bin"))
    for (n, (data, refusal)), rec, job in zip(cases.items(), nx.run_reads(tool, jobs), jobs):
        if refusal is not None:
            assert rec["err_nexus"] is True, n
            assert rec["ERR_NEXUS_MESS"] == (f"read_nexus_oxn: entry0/data_scan/detector_data/data in {job[1]}: "
                                             f"{refusal}").encode(), n
            continue
        assert rec["err_nexus"] is False, (n, rec["ERR_NEXUS_MESS"])
        got = np.fromfile(job[4], dtype=np.int32).reshape(data.shape)
        want = _nearest(data.astype(np.float64)) if data.dtype.kind == "f" else data.astype(np.int64)
        np.testing.assert_array_equal(got, want, err_msg=n)
