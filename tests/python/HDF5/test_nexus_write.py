"""The NeXus writers against outside readers: the files WRITE_SIMPLE_NEXUS and
WRITE_VNEXUS write (through nexus_write_tool) are read with h5py and h5dump
and compared with the records written; every failure (a missing folder, each
HDF5 call of a writer made to fail, a full disk, a missing deflate filter)
is reported, leaves no file and no temporary, keeps an older file byte for
byte, and leaves the caller's HDF5 state as it was."""
import json
import os
import re
import subprocess

import h5py
import numpy as np
import pytest

import nexus_files as nx
from conftest import build_dir

TEXT_FIELDS = nx.TEXT_FIELDS


@pytest.fixture(scope="session")
def folder():
    worker = os.environ.get("PYTEST_XDIST_WORKER", "main")
    d = build_dir() / "test-data" / "nexus_write" / worker
    d.mkdir(parents=True, exist_ok=True)
    for p in d.iterdir():
        if p.is_file():
            p.unlink()
    return d


def decode(rec):
    for k, v in list(rec.items()):
        if k in TEXT_FIELDS or k == "ERR_NEXUS_MESS":
            rec[k] = bytes.fromhex(v)
        elif isinstance(v, dict) and k == "record":
            decode(v)
    return rec


def run_writes(tool, jobs, *args):
    """jobs: (command, case, path, fail, deflate, counts_out[, strided]) tuples."""
    lines = ["\t".join("-" if x is None else str(x) for x in job) for job in jobs]
    text = tool("nexus_write_tool", *args, input_text="\n".join(lines) + "\n")
    recs = [decode(json.loads(line)) for line in text.splitlines()]
    assert len(recs) == len(jobs)
    return recs


def options(case):
    opt = {"inst": "D19x", "cur": "CUR9", "curord": "toprightrowmajor", "table": "1", "geom": "4C", "raw": "0",
           "nf": "5", "nz": "3", "nx": "4", "ord": "bottomleftrowmajor", "blank": "0", "ub": "1"}
    for item in filter(None, case.split(",")):
        k, v = item.split("=", 1)
        opt[k] = v
    return opt


SIMPLE_CASES = {
    "other_table": "",
    "k21_nb_20": "inst=K21,geom=NB,move=omega+gamma,nf=20,seed=2",
    "k21_mt_raw": "inst=k21,geom=MT,move=gamma+2theta,nf=20,seed=3,raw=1",
    "unknown_geom_1": "geom=??,move=phi,nf=1,seed=4",
    "raw_other": "geom=NB,move=chi,extra=0,seed=5,raw=1",
    "six_frames": "move=psi,seed=6,nf=6",
    "no_time": "move=nu,seed=7,nf=7,timef=0",
    "blank": "inst=,cur=,ord=,curord=,blank=1,seed=12",
    "unknown_order": "inst=,cur=K21,ord=unknown,seed=13",
    "virtual": "table=0,seed=20",
    "virtual_k21": "table=0,inst=K21,geom=NB,nf=1,seed=21,raw=1",
    "virtual_calbrin": "table=0,inst=calbrin,seed=22",
    "virtual_20": "table=0,inst=,cur=,ord=unknown,blank=1,geom=??,nf=20,seed=23,ub=0",
}
VNEXUS_CASES = {
    "vnexus_dense": ("table=0,cur=K21,curord=topleftcolmajor,nf=3,seed=30", 0),
    "vnexus_strided": ("table=0,cur=K21,curord=topleftcolmajor,nf=3,seed=30", 1),
    "vnexus_blank": ("table=0,cur=,curord=,nf=1,seed=31", 1),
}


@pytest.fixture(scope="session")
def written(tool, folder):
    jobs, names = [], []
    for name, case in SIMPLE_CASES.items():
        jobs.append(("simple", case, folder / f"{name}.nxs", None, None, folder / f"{name}.bin"))
        names.append(name)
    for name, (case, strided) in VNEXUS_CASES.items():
        jobs.append(("vnexus", case, folder / f"{name}.nxs", None, None, folder / f"{name}.bin", strided))
        names.append(name)
    recs = run_writes(tool, jobs, "--state", folder / "state_written.h5")
    out = {}
    for name, job, rec in zip(names, jobs, recs):
        assert not rec["err_nexus"], (name, rec["ERR_NEXUS_MESS"])
        st = rec["state"]
        assert st["valid"] and st["readable"] and st["handler"] and st["handler_calls"] == 0, name
        assert st["objects"] == st["objects_before"], name
        r = rec["record"]
        counts = np.fromfile(job[5], dtype=np.int32).reshape(r["nframes"], r["nx"], r["nz"])
        out[name] = {"path": job[2], "case": options(job[1]), "record": r, "counts": counts,
                     "vnexus": job[0] == "vnexus"}
    return out


def angles_of(rec):
    """angles(r, f) as an array [frame][row]."""
    a = rec["angles"]
    return np.asarray(a["values"], np.float32).reshape(a["shape"][1], 8)


def array_of(rec, key):
    a = rec[key]
    return None if a is None else np.asarray(a["values"], np.float32)


def expect_one(f, path, value, dtype):
    ds = f[path]
    assert ds.dtype == np.dtype(dtype), path
    assert ds.shape == (1,), path
    assert ds[0] == value, (path, ds[0], value)


def expect_text(f, path, text):
    ds = f[path]
    assert ds.shape == (1,), path
    tid = ds.id.get_type()
    assert not tid.is_variable_str(), path
    t = text.rstrip(b" ")
    if t:
        assert tid.get_size() == len(t), path
        assert tid.get_strpad() == h5py.h5t.STR_SPACEPAD, path
        assert ds[0] == t, (path, ds[0], t)
    else:
        # the empty text: one NUL in a null-padded string of size 1
        assert tid.get_size() == 1 and tid.get_strpad() == h5py.h5t.STR_NULLPAD, path
        assert ds[0] == b"", path


def expect_packed(ds, chunks):
    assert ds.chunks == chunks, (ds.name, ds.chunks, chunks)
    assert ds.compression == "gzip" and ds.compression_opts == 6, ds.name


def table_rows(rec, case):
    """The table's variables the writer must write: (name, scanned, values)."""
    nf = rec["nframes"]
    a = angles_of(rec)
    manip, nmotors = rec["manip"], rec["nmotors"]
    rows = [("omega", 3, manip == 2), ("gamma", 4, manip == 1 or (manip == 2 and nmotors == 2)),
            ("chi", 2, manip == 3), ("phi", 1, manip == 4)]
    out = [(n, int(s), a[:, r - 1]) for n, r, s in rows]
    for n, key in (("Monitor1", "monitor"), ("AcquisitionSpy", "timef")):
        v = array_of(rec, key)
        if v is not None and v.size >= nf:
            out.append((n, 1, v[:nf]))
    for n, r, flag in (("psi", 5, "is_psi"), ("canne", 6, "is_canne"), ("nu", 7, "is_nu"),
                       ("2theta", 8, "is_tth")):
        if rec[flag]:
            moves = abs(np.float32(a[nf - 1, r - 1]) - np.float32(a[0, r - 1])) > np.float32(0.01)
            out.append((n, int(moves), a[:, r - 1]))
    v = array_of(rec, "total_counts")
    if v is not None and v.size >= nf:
        out.append(("detector", 1, v[:nf]))
    return out


def test_h5py_reads_every_object(written):
    for name, w in written.items():
        rec, case = w["record"], w["case"]
        with h5py.File(w["path"], "r") as f:
            if w["vnexus"]:
                inst = case["cur"].encode()
                ordering = case["curord"].encode()
            else:
                inst = rec["instrument_name"] or case["cur"].encode()
                ordering = rec["data_ordering"] or case["curord"].encode()
            det = "entry0/instrument/" + ("Det1" if b"21" in inst else "Detector")
            assert isinstance(f[det], h5py.Group), name
            expect_one(f, "entry0/wavelength", np.float32(rec["wave"]), np.float32)
            expect_text(f, "entry0/instrument/name", inst)
            if ordering.strip() in (b"", b"unknown"):
                assert "data_ordering" not in f[det], name
            else:
                expect_text(f, det + "/data_ordering", ordering)
            a = angles_of(rec)
            expect_one(f, "entry0/instrument/gamma/value", a[0, 3], np.float32)
            expect_one(f, "entry0/instrument/nu/value", a[0, 6], np.float32)
            table = case["table"] == "1" and not w["vnexus"]
            if not table:
                expect_one(f, det + "/virtual_cgap", np.float32(rec["virtual_cgap"]), np.float32)
            counts_name = "data"
            if case["raw"] == "1" and not w["vnexus"]:
                counts_name = "data_raw" if b"21" in inst else "raw_data"
            ds = f["entry0/data_scan/detector_data/" + counts_name]
            assert ds.dtype == np.int32, name
            nf, nx_, nz = w["counts"].shape
            expect_packed(ds, (1, nx_, nz))
            if w["vnexus"]:
                assert ds.shape == (1, nx_, nz), name
                np.testing.assert_array_equal(ds[...], w["counts"][:1], err_msg=name)
                assert set(f["entry0"].keys()) == {"instrument", "data_scan", "wavelength"}, name
                assert set(f["entry0/data_scan"].keys()) == {"detector_data"}, name
                continue
            assert ds.shape == (nf, nx_, nz), name
            np.testing.assert_array_equal(ds[...], w["counts"], err_msg=name)

            # the fields added to the reduced scan
            expect_one(f, "entry0/run_number", rec["numor"], np.int32)
            for path, key in (("entry0/user/name", "user"), ("entry0/user/namelocalcontact", "local_contact"),
                              ("entry0/end_time", "end_time"), ("entry0/experiment_identifier", "experiment_id")):
                expect_text(f, path, rec[key])
            for path, key in (("setpoint_temperature", "setp_temp"), ("regulation_temperature", "reg_temp"),
                              ("temperature", "temperature"), ("field", "magnetic_field")):
                expect_one(f, "entry0/sample/" + path, np.float32(rec[key]), np.float32)
            scs = f["entry0/instrument/SingleCrystalSettings"]
            mode = {b"NB": 0, b"4C": 1, b"MT": 2}.get(rec["geometry"], -1)
            expect_one(scs, "mode", mode, np.int32)
            if mode == 1:
                expect_text(scs, "mode_label", b"FOURCIRCLE_MODE")
            else:
                assert "mode_label" not in scs, name
            assert scs["actual_reflection"].dtype == np.float32 and scs["actual_reflection"].shape == (3,)
            np.testing.assert_array_equal(scs["actual_reflection"][...], np.float32(rec["hkl"]))
            if rec["is_ub"]:
                assert scs["orientation_matrix"].shape == (3, 3)
                np.testing.assert_array_equal(scs["orientation_matrix"][...], np.float32(rec["ub"]))
            else:
                assert "orientation_matrix" not in scs, name

            sv = f["entry0/data_scan/scanned_variables"]
            if not table:
                assert len(f["entry0/data_scan/scanned_variables/variables_names"]) == 0, name
                assert list(sv.keys()) == ["variables_names"], name
                mon = array_of(rec, "monitor")
                if mon is not None:
                    expect_one(f, "entry0/monitor_norm", mon[0], np.float32)
                else:
                    assert "monitor_norm" not in f["entry0"], name
                if inst == b"calbrin":
                    expect_one(f, "entry0/instrument/2theta/value", a[0, 3], np.float32)
                continue
            want = table_rows(rec, case)
            names = sv["variables_names/name"]
            assert h5py.check_string_dtype(names.dtype).length is None, name
            assert names.id.get_type().get_strpad() == h5py.h5t.STR_NULLPAD, name
            assert [n.decode() if isinstance(n, bytes) else n for n in names[...]] == [x[0] for x in want], name
            flags = sv["variables_names/scanned"]
            assert flags.dtype == np.int32 and flags.shape == (len(want),), name
            assert list(flags[...]) == [x[1] for x in want], name
            data = sv["data"]
            assert data.dtype == np.float32 and data.shape == (len(want), nf), name
            expect_packed(data, (1, min(6, nf)))
            np.testing.assert_array_equal(data[...], np.array([x[2] for x in want], np.float32), err_msg=name)


def h5dump_values(path, datasets):
    """Values h5dump prints for each dataset (-d), as floats."""
    args = ["h5dump", "-y", "-w", "0", "-m", "%.9g"]
    for d in datasets:
        args += ["-d", d]
    res = subprocess.run(args + [str(path)], capture_output=True, text=True, check=False)
    assert res.returncode == 0, res.stderr
    out = {}
    for block in re.finditer(r'DATASET "([^"]+)" \{(.*?)DATA \{(.*?)\}\s*\}', res.stdout, re.S):
        out[block.group(1)] = [float(x) for x in re.findall(r"-?[0-9][0-9.e+-]*|nan|inf", block.group(3))]
    return out


def test_h5dump_agrees(written):
    for name, w in written.items():
        res = subprocess.run(["h5dump", "-p", "-H", str(w["path"])], capture_output=True, text=True, check=False)
        assert res.returncode == 0, (name, res.stderr)
        nf, nx_, nz = w["counts"].shape
        text = res.stdout
        assert f"CHUNKED ( 1, {nx_}, {nz} )" in text, name
        table = w["case"]["table"] == "1" and not w["vnexus"]
        if table:
            assert f"CHUNKED ( 1, {min(6, nf)} )" in text, name
        assert text.count("COMPRESSION DEFLATE { LEVEL 6 }") == (2 if table else 1), name
        if nf > 5:
            continue
        with h5py.File(w["path"], "r") as f:
            sets = []
            f.visititems(lambda p, o: sets.append(p) if isinstance(o, h5py.Dataset) and
                         o.dtype.kind in "if" else None)
            dumped = h5dump_values(w["path"], sets)
            assert set(dumped) == set(sets), name
            for s in sets:
                got = dumped[s]
                np.testing.assert_array_equal(np.float32(got), np.float32(f[s][...]).reshape(-1),
                                              err_msg=f"{name} {s}")


# ---------------------------------------------------------------------------
# Failures.

def listing(folder, prefix):
    return sorted(p.name for p in folder.iterdir() if p.name.startswith(prefix) or p.name.startswith("." + prefix))


FAIL_CASES = [
    ("simple", "inst=K21,move=omega+gamma,nf=7,seed=40", "write_simple_nexus"),
    ("simple", "table=0,inst=calbrin,seed=41", "write_simple_nexus"),
    ("vnexus", "table=0,cur=D19,nf=2,seed=42", "write_vnexus"),
]


def job(cmd, case, path, fail=None, deflate=None):
    j = [cmd, case, path, fail, deflate, None]
    return tuple(j + [1]) if cmd == "vnexus" else tuple(j)


def test_every_call_failing(tool, folder):
    """The n-th HDF5 call of a writer fails, for every n: the error names the
    routine, the object and the file; no target appears, an older file stays
    byte for byte, no temporary is left, and the caller's HDF5 state holds."""
    sub = folder / "seam"
    sub.mkdir(exist_ok=True)
    for cmd, case, routine in FAIL_CASES:
        for p in sub.iterdir():
            p.unlink()
        target = sub / "target.nxs"
        older = sub / "older.nxs"
        first = run_writes(tool, [job(cmd, case, older)])[0]
        assert not first["err_nexus"]
        calls = first["calls"]
        assert calls > 20
        good = older.read_bytes()
        jobs = []
        for n in range(1, calls + 1):
            jobs.append(job(cmd, case, target, fail=n))
            jobs.append(job(cmd, case, older, fail=n))
        jobs.append(job(cmd, case, target, fail=calls + 1))  # beyond the last call: a success
        for check, message in ((1, b"gzip filter not available."),
                               (2, b"gzip filter not available for encoding and decoding.")):
            jobs.append(job(cmd, case, target.with_name("filter.nxs"), deflate=check))
        recs = run_writes(tool, jobs, "--state", folder / "state_seam.h5")
        for j, rec in zip(jobs, recs):
            st = rec["state"]
            assert st["valid"] and st["readable"] and st["handler"] and st["handler_calls"] == 0, j
            assert st["objects"] == st["objects_before"], j
        for k in range(calls):
            for rec, path in ((recs[2 * k], target), (recs[2 * k + 1], older)):
                assert rec["err_nexus"], (case, k + 1)
                msg = rec["ERR_NEXUS_MESS"].decode()
                assert msg.startswith(routine + ": ") and msg.endswith(str(path)), (case, k + 1, msg)
        assert not recs[2 * calls]["err_nexus"]
        assert recs[-2]["ERR_NEXUS_MESS"] == b"gzip filter not available." and recs[-2]["err_nexus"]
        assert recs[-1]["ERR_NEXUS_MESS"] == b"gzip filter not available for encoding and decoding."
        assert older.read_bytes() == good
        assert sorted(p.name for p in sub.iterdir()) == ["older.nxs", "target.nxs"], case


def test_missing_folder(tool, folder):
    jobs = [job(cmd, case, folder / "absent" / "scan.nxs") for cmd, case, _ in FAIL_CASES]
    recs = run_writes(tool, jobs, "--state", folder / "state_missing.h5")
    for (cmd, _, routine), rec in zip(FAIL_CASES, recs):
        assert rec["err_nexus"]
        assert rec["ERR_NEXUS_MESS"].decode() == \
            f"{routine}: cannot create {folder / 'absent' / 'scan.nxs'}: No such file or directory"
        st = rec["state"]
        assert st["handler"] and st["handler_calls"] == 0 and st["objects"] == st["objects_before"]
    assert not (folder / "absent").exists()


def test_disk_full(tool, folder):
    """A write that runs out of room (the file-size limit of the process, with
    SIGXFSZ ignored) is reported and leaves the folder as it was."""
    sub = folder / "full"
    sub.mkdir(exist_ok=True)
    for p in sub.iterdir():
        p.unlink()
    cases = [("simple", "nz=64,nx=64,nf=20,seed=50"), ("simple", "table=0,nz=64,nx=64,nf=20,seed=51"),
             ("vnexus", "table=0,nz=200,nx=100,nf=1,seed=52")]
    for cmd, case in cases:
        older = sub / "older.nxs"
        first = run_writes(tool, [job(cmd, case, older)])[0]
        assert not first["err_nexus"]
        good = older.read_bytes()
        limit = len(good) // 3
        recs = run_writes(tool, [job(cmd, case, older), job(cmd, case, sub / "new.nxs")], "--fsize", limit)
        for rec in recs:
            assert rec["err_nexus"], case
            assert rec["ERR_NEXUS_MESS"].decode().startswith(("write_simple_nexus: ", "write_vnexus: ")), case
        assert older.read_bytes() == good
        assert sorted(p.name for p in sub.iterdir()) == ["older.nxs"], case


# ---------------------------------------------------------------------------
# The powder numor of a scan, against h5py's frames.

def test_powder_counts_follow_h5py(tool, folder):
    cases = {
        "powder_table": {"counts_shape": (4, 3, 5)},
        "powder_virtual": {"counts_shape": (3, 2, 4), "columns": None,
                           "extra": lambda f: (f.__setitem__("entry0/instrument/Detector/virtual_cgap",
                                                             np.float32(2.0)),
                                               f.__setitem__("entry0/monitor_norm", np.float32(500.0)))},
        "powder_no_frames": {"counts_shape": (0, 3, 5)},
        "powder_no_pixels": {"counts_shape": (3, 0, 5)},
    }
    for name, kw in cases.items():
        nx.write_oxn(folder / f"{name}.nxs", **kw)
    recs = run_writes(tool, [("powder", folder / f"{name}.nxs") for name in cases])
    for name, rec in zip(cases, recs):
        assert not rec["err_nexus"], name
        p = rec["powder"]
        with h5py.File(folder / f"{name}.nxs", "r") as f:
            data = f["entry0/data_scan/detector_data/data"][...]
        nf = data.shape[0]
        npix = data.shape[1] * data.shape[2]
        if nf == 0 or npix == 0:
            assert p["counts"] == {"rows": 0, "cols": 0}, name
        else:
            got = np.asarray(p["count_values"], np.float32).reshape(nf, npix)
            for fr in range(nf):
                np.testing.assert_array_equal(got[fr], data[fr].reshape(-1).astype(np.float32), err_msg=name)
        if name == "powder_virtual":
            # one monitor value: frame 1 only, the mean over three frames
            tmc = np.asarray(p["tmc_values"], np.float32).reshape(p["tmc_ang"]["cols"], p["tmc_ang"]["rows"])
            np.testing.assert_array_equal(tmc[:, 1], np.float32([500.0, 0.0, 0.0]))
            assert p["monitor"] == pytest.approx(500.0 / 3, rel=1e-6)
        if name == "powder_no_frames":
            assert p["time"] == 0 and p["monitor"] == 0 and p["tmc_ang"] == {"rows": 0, "cols": 0}
        if name == "powder_no_pixels":
            assert p["npixels"] == 0


# ---------------------------------------------------------------------------
# READ_CALIBRATION on h5py fixtures.

CAL_MESSAGES = {
    "missing": "read_calibration: file {f} not found",
    "folder": "read_calibration: file {f} is a folder",
    "device": "read_calibration: file {f} is not a regular file",
    "not_hdf5": "read_calibration: error opening nexus file: {f}: it is no HDF5 file",
    "wrong_path": "read_calibration: wrong path.",
    "rank1": "read_calibration: calibration cannot be applied, only implemented for k3e.",
    "rank3": "read_calibration: calibration cannot be applied, only implemented for k3e.",
    "unreadable": "read_calibration: error reading calibration data.",
}


@pytest.fixture(scope="session")
def calibrations(folder):
    values = np.array([[1.0, 2.0, 0.5], [0.0005, -0.0005, -0.5], [4.0, 0.25, 8.0], [-2.0, 1.25, 0.001]])
    good = folder / "calib.h5"
    with h5py.File(good, "w") as f:
        f["entry/calib"] = values.astype(np.float32)
        f["entry/calib64"] = values                      # any number type converts
        f["entry/rank1"] = np.ones(4, np.float32)
        f["entry/rank3"] = np.ones((2, 2, 2), np.float32)
        f["entry/texts"] = np.array([[b"a", b"b"], [b"c", b"d"]])
    (folder / "calib_text.h5").write_text("not an HDF5 file\n")
    return good, values


def cal_jobs(good, folder):
    return {
        "missing": ("calib", folder / "no_calib.h5", "entry/calib", "K3E"),
        "folder": ("calib", folder, "entry/calib", "K3E"),
        "device": ("calib", "/dev/zero", "entry/calib", "K3E"),
        "not_hdf5": ("calib", folder / "calib_text.h5", "entry/calib", "K3E"),
        "wrong_path": ("calib", good, "entry/none", "K3E"),
        "rank1": ("calib", good, "entry/rank1", "K3E"),
        "rank3": ("calib", good, "entry/rank3", "K3E"),
        "unreadable": ("calib", good, "entry/texts", "K3E"),
    }


def test_calibration_values_and_positions(tool, folder, calibrations):
    good, values = calibrations
    steps = {"K3E": 1.25, "K2E": 0.1, "K24": 0.05, "k3e": 0.0, "D1B": 0.0, "K3E   ": 1.25,
             "ABCDEFGHIJKLMNO": 0.0, "K24XXXXXXXXXXXXX": 0.0}
    jobs = [("calib", good, "entry/calib", inst) for inst in steps] + [("calib", good, "entry/calib64", "K2E")]
    recs = run_writes(tool, jobs, "--state", folder / "state_calib.h5")
    floored = np.where(np.abs(values) < 0.001, 0.001, values).astype(np.float32)
    for (_, _, path, inst), rec in zip(jobs, recs):
        assert not rec["err_nexus"], inst
        c = rec["calib"]
        assert c["ndet"] == 4 and c["ncells"] == 3 and not c["posx_set"]
        assert bytes.fromhex(c["name"]) == inst.rstrip()[:12].encode()
        step = steps.get(inst, 0.1)
        np.testing.assert_array_equal(np.float32(c["posx"]), np.arange(4, dtype=np.float32) * np.float32(step))
        # (cell, detector) with the cell fastest: the dataset's storage order
        assert c["effic"]["rows"] == 3 and c["effic"]["cols"] == 4
        np.testing.assert_array_equal(np.float32(c["effic"]["values"]), (np.float32(1) / floored).reshape(-1))
        active = (np.abs(values) >= 0.001).astype(int).reshape(-1)
        assert c["active"]["values"] == list(active)
        st = rec["state"]
        assert st["handler"] and st["handler_calls"] == 0 and st["objects"] == st["objects_before"], inst
    # 0.0005 and -0.0005 floored and inactive, -0.5 kept and active
    c = recs[0]["calib"]
    floor = np.float32(1) / np.float32(0.001)
    np.testing.assert_array_equal(np.float32(c["effic"]["values"][3:6]), np.float32([floor, floor, -2.0]))
    assert c["active"]["values"][3:6] == [0, 0, 1]


def test_calibration_failures(tool, folder, calibrations):
    good, _ = calibrations
    jobs = cal_jobs(good, folder)
    names = list(jobs)
    # each failure alone after a success, then a success after the failure
    seq = []
    for n in names:
        seq += [("calib", good, "entry/calib", "K3E"), jobs[n], ("calib", good, "entry/calib", "K2E")]
    recs = run_writes(tool, seq, "--state", folder / "state_calib_fail.h5")
    for i, n in enumerate(names):
        first, fail, after = recs[3 * i:3 * i + 3]
        msg = CAL_MESSAGES[n].format(f=jobs[n][1])
        assert fail["err_nexus"], n
        assert fail["ERR_NEXUS_MESS"].decode() == msg, n
        c = fail["calib"]
        assert (c["ndet"], c["ncells"], c["posx"], c["name"]) == (0, 0, [], ""), n
        assert c["effic"]["rows"] == 0 and c["active"]["rows"] == 0, n
        # a success does not clear the flag
        assert after["err_nexus"] and after["calib"]["ndet"] == 4, n
        for r in (first, fail, after):
            st = r["state"]
            assert st["valid"] and st["readable"] and st["handler"] and st["handler_calls"] == 0, n
            assert st["objects"] == st["objects_before"], n
