"""Small NeXus scan files for the reader tests, written with h5py, and a
reference reading of them with h5py that applies the layout rules.

Every builder takes a path and keyword changes and writes one file; the
reference readers return the fields the module's readers must fill.
"""
import json
import re
import subprocess

import h5py
import numpy as np

STR = h5py.string_dtype()          # variable-length text, as h5py writes by default


def fixed(text, size=None):
    """A fixed-length, NUL-padded text of the given size."""
    b = text.encode("latin-1") if isinstance(text, str) else text
    return np.array(b, dtype=f"S{size or max(1, len(b))}")


def counts_array(shape, seed=1):
    rng = np.random.default_rng(seed)
    return rng.integers(0, 1000, size=shape, dtype=np.int32)


def table_data(columns):
    """columns: list of (name, values) -> names, flags, data[nvar][nframes]."""
    names = np.array([c[0] for c in columns], dtype=object)
    data = np.array([np.asarray(c[1], dtype=np.float32) for c in columns], dtype=np.float32)
    flags = np.ones(len(columns), dtype=np.int32)
    return names, flags, data


def write_oxn(path, *, instrument="instrument", name="D19", mode=1, ordering="Detector",
              ordering_text="Bottom-Left Column-Major", counts_shape=(5, 4, 3), counts=None,
              counts_path="data", columns="omega", fixed_motors=None, header=True,
              hkl=(1.0, 2.0, 3.0), hkl_name="actual_reflection", ub=None, extra=None, userblock=None):
    """The institute's layout under entry0.

    instrument: "instrument" (a name dataset), "CALBRN" or "K12" (groups
    known by the presence of a name), or None (no instrument group).
    columns: "omega" (a standard omega scan), None (no table), or a list of
    (name, values) columns. fixed_motors: {"chi": 45.0, ...} under the
    instrument group. extra: a function called with the open file last.
    userblock: the size of a user block before the HDF5 data (512, 1024, ...).
    """
    with h5py.File(path, "w", **({} if userblock is None else {"userblock_size": userblock})) as f:
        e = f.create_group("entry0")
        if instrument == "instrument":
            e["instrument/name"] = name
            addr = "instrument"
        elif instrument is not None:
            e[f"{instrument}/name"] = fixed("anything")
            addr = instrument
        else:
            addr = "instrument"
        if header:
            e["run_number"] = np.int32(123456)
            e["wavelength"] = np.float32(1.1775)
            e["user/name"] = "A. User"
            e["user/namelocalcontact"] = fixed("B. Contact", 32)
            e["end_time"] = "19-Dec-2026 03:00:00"
            e["experiment_identifier"] = fixed("5-12-345")
            e["sample/setpoint_temperature"] = np.array([10.0], dtype=np.float32)
            e["sample/reg_temperature"] = np.float32(10.5)
            e["sample/temperature"] = np.float64(9.75)
            e["sample/field"] = np.float32(0.25)
        if mode is not None:
            e[f"{addr}/SingleCrystalSettings/mode"] = np.int32(mode)
        if ordering in ("Detector", "both"):
            e[f"{addr}/Detector/data_ordering"] = ordering_text
        if ordering in ("Det1", "both"):
            e[f"{addr}/Det1/data_ordering"] = "top-left row-major" if ordering == "both" else ordering_text
        if hkl is not None:
            e[f"{addr}/SingleCrystalSettings/{hkl_name}"] = np.asarray(hkl, dtype=np.float32)
        if ub is None:
            ub = np.array([[1, 0, 0], [0, 1, 0], [0, 0, 2]], dtype=np.float32)
        if ub is not False:
            e[f"{addr}/SingleCrystalSettings/orientation_matrix"] = np.asarray(ub, dtype=np.float32)
        if counts is None and counts_shape is not None:
            counts = counts_array(counts_shape)
        if counts is not None:
            e.create_dataset(f"data_scan/detector_data/{counts_path}", data=counts)
        nf = counts.shape[0] if counts is not None and counts.ndim == 3 else 5
        if columns == "omega":
            columns = [("omega", np.linspace(10, 12, nf)), ("Monitor1", np.full(nf, 1000.0)),
                       ("AcquisitionSpy", np.full(nf, 2.5)), ("Detector", np.arange(nf) * 10.0)]
        if columns is not None:
            names, flags, data = table_data(columns)
            sv = e.create_group("data_scan/scanned_variables")
            sv.create_dataset("variables_names/name", data=names, dtype=STR)
            sv["variables_names/scanned"] = flags
            sv["data"] = data
        for motor, value in (fixed_motors or {}).items():
            e[f"{addr}/{motor}/value"] = np.float32(value)
        if extra is not None:
            extra(f)


def write_zebra(path, *, counts_shape=(5, 4, 3), counts=None, mode="nb", motors=None, ub=None, extra=None,
                hkl=(1.0, 2.0, -3.0), wave=1.383):
    """The ZEBRA layout under entry1. motors: {path: values} replacing the
    default (rotation_angle moving over the frames, the others one value)."""
    with h5py.File(path, "w") as f:
        e = f.create_group("entry1")
        z = e.create_group("ZEBRA")
        z["monochromator/wavelength"] = np.float64(wave)
        e["user/name"] = fixed("Zebra User", 20)
        e["end_time"] = "2026-12-19 03:30:00"
        if mode is not None:
            e["zebra_mode"] = mode
        e["sample/h"] = np.float32(hkl[0])
        e["sample/k"] = np.array([hkl[1]], dtype=np.float32)
        e["sample/l"] = np.float64(hkl[2])
        e["sample/UB"] = np.asarray(ub if ub is not None else [[1, 2, 3], [4, 5, 6], [7, 8, 9]], dtype=np.float32)
        if counts is None and counts_shape is not None:
            counts = counts_array(counts_shape, seed=2)
        if counts is not None:
            z.create_dataset("area_detector2/data", data=counts)
        nf = counts.shape[0] if counts is not None and counts.ndim == 3 else 5
        if motors is None:
            motors = {"sample/phi": [12.0], "sample/chi": 45.0,
                      "sample/rotation_angle": np.linspace(0, 2, nf),
                      "ZEBRA/area_detector2/polar_angle": [40.0],
                      "ZEBRA/area_detector2/tilt_angle": [3.0]}
        for p, v in motors.items():
            e[p] = np.asarray(v, dtype=np.float32)
        if extra is not None:
            extra(f)


# ---------------------------------------------------------------------------
# Reference reading with h5py.

def stored_bytes(ds):
    v = ds[()]
    if isinstance(v, np.ndarray):
        v = v.reshape(-1)[0]
    if isinstance(v, str):
        v = v.encode("utf-8")
    return bytes(v)


def nul_rule(b, n):
    buf = b[:n] + b"\0" * max(0, n - len(b))
    i = buf.find(b"\0")
    return b"" if i < 0 else buf[:i]


def one_value(f, *paths, dtype=np.float32):
    for p in paths:
        if p in f:
            ds = f[p]
            if ds.size == 1:
                return dtype(np.asarray(ds[()]).reshape(-1)[0])
            return None
    return None


def set_data_ordering(t):
    return ((b"top" if b"top" in t else b"bottom") + (b"left" if b"left" in t else b"right") +
            (b"row" if b"row" in t else b"col") + b"major")


def _classify(rec, moving):
    """The classification rules, in 4-byte reals."""
    a = rec["angles"]
    nf = rec["nframes"]
    rec["nmotors"] = int(sum(moving))
    names = ["phi", "chi", "omega", "gamma", "psi", "canne", "nu", "2theta"]
    codes = [4, 3, 2, 1, None, None, None, 1]

    def rng(r):
        start = np.float32(a[r - 1][0])
        width = np.float32(a[r - 1][nf - 1] - a[r - 1][0])
        step = np.float32(width / np.float32(nf - 1)) if nf > 1 else np.float32(0)
        rec.update(scan_start=start, scan_width=width, scan_step=step)

    if nf < 1:
        return
    if rec["nmotors"] == 1:
        r = moving.index(1) + 1
        rec["scan_type"] = names[r - 1].encode()
        if codes[r - 1] is not None:
            rec["manip"] = codes[r - 1]
        rng(r)
    elif rec["nmotors"] == 2:
        if moving[2] and (moving[3] or moving[7]):
            rec.update(manip=2, scan_type=b"omega")
            rng(3)
        elif moving[3] and moving[7]:
            rec.update(manip=2, scan_type=b"canne")
            rng(6)
        else:
            return
        if moving[3]:
            rec["fcoupling"] = np.float32(rec["scan_width"] / np.float32(a[3][nf - 1] - a[3][0]))


def empty_record(filename=b"", filcod=b""):
    return dict(manip=0, nmotors=0, npixels=0, nz=0, nx=0, nframes=0, numor=0,
                fcoupling=0.0, magnetic_field=0.0, reg_temp=0.0, scan_start=0.0, scan_step=0.0,
                scan_width=0.0, setp_temp=0.0, temperature=0.0, virtual_cgap=0.0, wave=0.0,
                hkl=[0.0] * 3, ub=[[0.0] * 3 for _ in range(3)],
                monitor=None, timef=None, total_counts=None, angles=None, counts=None,
                data_ordering=b"", end_time=b"", experiment_id=b"", filcod=filcod, filename=filename,
                geometry=b"4C", instrument_name=b"", scan_type=b"", source=b"", user=b"", local_contact=b"",
                is_canne=False, is_chi=False, is_gamma=False, is_mode=False, is_monitor=False, is_nu=False,
                is_omega=False, is_phi=False, is_psi=False, is_timef=False, is_total_counts=False,
                is_tth=False, is_ub=False, is_virtual=False)


def _moves(row):
    return len(row) >= 1 and abs(np.float32(row[-1]) - np.float32(row[0])) > np.float32(0.01)


def reference_oxn(path, filcod, raw=False, source=b"oxn"):
    """What the institute's reader must give for a good file (no error)."""
    rec = empty_record(str(path).encode(), filcod)
    rec["source"] = source
    with h5py.File(path, "r") as f:
        if "entry0/instrument/name" in f:
            rec["instrument_name"] = nul_rule(stored_bytes(f["entry0/instrument/name"]), 20).lower()
            addr = "entry0/instrument"
        elif "entry0/CALBRN/name" in f:
            rec["instrument_name"], addr = b"calbrin", "entry0/CALBRN"
        else:
            rec["instrument_name"], addr = b"k12", "entry0/K12"
        for key, paths, dt in [("numor", ["entry0/run_number"], np.int32),
                               ("wave", ["entry0/wavelength"], np.float32),
                               ("setp_temp", ["entry0/sample/setpoint_temperature",
                                              "entry0/sample/setp_temperature"], np.float32),
                               ("reg_temp", ["entry0/sample/regulation_temperature",
                                             "entry0/sample/reg_temperature"], np.float32),
                               ("temperature", ["entry0/sample/temperature"], np.float32),
                               ("magnetic_field", ["entry0/sample/field"], np.float32)]:
            v = one_value(f, *paths, dtype=dt)
            if v is not None:
                rec[key] = v
        for key, p in [("user", "entry0/user/name"), ("local_contact", "entry0/user/namelocalcontact"),
                       ("end_time", "entry0/end_time"), ("experiment_id", "entry0/experiment_identifier")]:
            if p in f:
                rec[key] = nul_rule(stored_bytes(f[p]), 80)
        mode = one_value(f, addr + "/SingleCrystalSettings/mode", dtype=np.int32)
        if mode is not None:
            rec["geometry"] = {0: b"NB", 1: b"4C", 2: b"MT"}.get(int(mode), b"??")
        for p in (addr + "/Detector/data_ordering", addr + "/Det1/data_ordering"):
            if p in f:
                buf = stored_bytes(f[p])[:30]
                rec["data_ordering"] = set_data_ordering((buf + b"\0" * (30 - len(buf))).lower())
                break
        else:
            rec["data_ordering"] = b"unknown"
        for p in (addr + "/SingleCrystalSettings/actual_reflection", addr + "/SingleCrystalSettings/reflection"):
            if p in f:
                if f[p].size == 3:
                    rec["hkl"] = [float(x) for x in np.asarray(f[p][()], np.float32).reshape(-1)]
                break
        p = addr + "/SingleCrystalSettings/orientation_matrix"
        if p in f and f[p].size == 9:
            rec["ub"] = np.asarray(f[p][()], np.float32).reshape(3, 3).tolist()
            rec["is_ub"] = True
        cp = "entry0/data_scan/detector_data/data"
        if raw:
            cp = ("entry0/data_scan/detector_data/data_raw" if b"21" in rec["instrument_name"]
                  else "entry0/data_scan/detector_data/raw_data")
        counts = f[cp][...]
        nf, nx, nz = counts.shape
        rec.update(nframes=nf, nx=nx, nz=nz, npixels=nx * nz, counts=[nz, nx, nf])
        sv = "entry0/data_scan/scanned_variables/"
        if all(sv + k in f for k in ("variables_names/name", "variables_names/scanned", "data")):
            angles = np.zeros((8, nf), np.float32)
            moving = [0] * 8
            flags = ["is_phi", "is_chi", "is_omega", "is_gamma", "is_psi", "is_canne", "is_nu", "is_tth"]
            rows = {"phi": 1, "chi": 2, "omega": 3, "a3": 3, "gamma": 4, "psi": 5, "canne": 6,
                    "canne-ech": 6, "nu": 7, "2theta": 8, "analyser": 8}
            names = f[sv + "variables_names/name"][...]
            data = np.asarray(f[sv + "data"][...], np.float32)
            rec["angles"] = angles
            if data.ndim == 2 and data.shape == (len(names), nf) and f[sv + "variables_names/scanned"].shape == names.shape:
                for i, nm in enumerate(names):
                    nm = (nm if isinstance(nm, bytes) else nm.encode()).split(b"\0")[0][:20].lower().rstrip(b" ")
                    nm = nm.decode("latin-1")
                    if nm in rows:
                        r = rows[nm]
                        angles[r - 1] = data[i]
                        rec[flags[r - 1]] = True
                        if _moves(angles[r - 1]):
                            moving[r - 1] = 1
                    for keys, target, flag in [(("monitor1", "monitor_1"), "monitor", "is_monitor"),
                                               (("acquisitionspy",), "timef", "is_timef"),
                                               (("detector", "multi"), "total_counts", "is_total_counts")]:
                        if nm in keys:
                            rec[target] = data[i].copy()
                            rec[flag] = True
                motors = ["phi", "chi", "omega", "gamma", "psi", "canne", "nu", "2theta"]
                for r in range(1, 9):
                    if rec[flags[r - 1]] or (r == 6 and (rec["is_canne"] or rec["is_omega"])):
                        continue
                    v = one_value(f, f"{addr}/{motors[r - 1]}/value")
                    if v is not None:
                        rec[flags[r - 1]] = True
                        angles[r - 1] = v
                _classify(rec, moving)
        else:
            gap = one_value(f, addr + "/Detector/virtual_cgap") if addr + "/Detector/virtual_cgap" in f \
                else one_value(f, addr + "/Det1/virtual_cgap")
            if gap is not None:
                rec["virtual_cgap"] = gap
                rec["is_virtual"] = True
                angles = np.zeros((8, nf), np.float32)
                g = one_value(f, addr + ("/2theta/value" if rec["instrument_name"] == b"calbrin" else "/gamma/value"))
                if g is not None:
                    angles[3] = g
                    nu = one_value(f, addr + "/nu/value")
                    angles[6] = 0 if nu is None else nu
                rec["angles"] = angles
                m = one_value(f, "entry0/monitor_norm")
                if m is not None:
                    rec["monitor"] = np.array([m], np.float32)
                    rec["is_monitor"] = True
    return rec


def reference_zebra(path, filcod, source=b"psi-zebra"):
    rec = empty_record(str(path).encode(), filcod)
    rec["source"] = source
    rec["instrument_name"] = b"zebra"
    with h5py.File(path, "r") as f:
        v = one_value(f, "entry1/ZEBRA/monochromator/wavelength")
        if v is not None:
            rec["wave"] = v
        for key, p in [("user", "entry1/user/name"), ("end_time", "entry1/end_time")]:
            if p in f:
                rec[key] = nul_rule(stored_bytes(f[p]), 80)
        if "entry1/zebra_mode" in f:
            rec["geometry"] = b"NB" if nul_rule(stored_bytes(f["entry1/zebra_mode"]), 80).strip(b" ") == b"nb" else b"??"
        hkl = [0.0] * 3
        for i, c in enumerate("hkl"):
            v = one_value(f, f"entry1/sample/{c}")
            if v is not None:
                hkl[i] = float(v)
        rec["hkl"] = hkl
        if "entry1/sample/UB" in f and f["entry1/sample/UB"].size == 9:
            rec["ub"] = np.asarray(f["entry1/sample/UB"][()], np.float32).reshape(3, 3).tolist()
            rec["is_ub"] = True
        counts = f["entry1/ZEBRA/area_detector2/data"]
        nf, nx, nz = counts.shape
        rec.update(nframes=nf, nx=nx, nz=nz, npixels=nx * nz, counts=[nz, nx, nf])
        angles = np.zeros((8, nf), np.float32)
        moving = [0] * 8
        for p, r, flag in [("entry1/sample/phi", 1, "is_phi"), ("entry1/sample/chi", 2, "is_chi"),
                           ("entry1/sample/rotation_angle", 3, "is_omega"),
                           ("entry1/ZEBRA/area_detector2/polar_angle", 4, "is_gamma"),
                           ("entry1/ZEBRA/area_detector2/tilt_angle", 7, "is_nu")]:
            if p not in f or f[p].size == 0:
                continue
            vals = np.asarray(f[p][()], np.float32).reshape(-1)
            if vals.size == 1:
                angles[r - 1] = vals[0]
            else:
                k = min(vals.size, nf)
                angles[r - 1][:k] = vals[:k]
            rec[flag] = True
            if _moves(angles[r - 1]):
                moving[r - 1] = 1
        rec["angles"] = angles
        _classify(rec, moving)
    return rec


# ---------------------------------------------------------------------------
# Running the module's readers.

def run_reads(run_tool, jobs, state_file=None):
    """jobs: list of (entry, path, source or None, raw or None, counts_out or None).
    Returns the decoded records, one per job, read in one process."""
    lines = []
    for entry, path, source, raw, out in jobs:
        lines.append("\t".join([entry, str(path), "-" if source is None else source,
                                "-" if raw is None else ("1" if raw else "0"), "-" if out is None else str(out)]))
    args = ["--state", state_file] if state_file is not None else []
    text = run_tool("nexus_tool", *args, input_text="\n".join(lines) + "\n")
    recs = [json.loads(line) for line in text.splitlines()]
    assert len(recs) == len(jobs)
    for r in recs:
        for k, v in list(r.items()):
            if k in ("ERR_NEXUS_MESS", "table_note", "unclassified") or k in TEXT_FIELDS:
                r[k] = bytes.fromhex(v)
    return recs


TEXT_FIELDS = ("data_ordering", "end_time", "experiment_id", "filcod", "filename", "geometry",
               "instrument_name", "scan_type", "source", "user", "local_contact")


def assert_record(got, want):
    """Compares every field of a record from the tool with the reference."""
    for k, w in want.items():
        g = got[k]
        if k in ("monitor", "timef", "total_counts", "angles"):
            if w is None:
                assert g is None, k
            else:
                w = np.asarray(w, np.float32)
                assert g is not None, k
                assert list(g["shape"]) == list(w.shape), k
                # angles(r, f): the row index fastest, i.e. frames slowest
                gv = np.asarray(g["values"], np.float32)
                wv = w.T.reshape(-1) if w.ndim == 2 else w
                np.testing.assert_array_equal(gv, wv, err_msg=k)
        elif k in ("hkl", "ub"):
            np.testing.assert_array_equal(np.asarray(g, np.float32), np.asarray(w, np.float32), err_msg=k)
        elif isinstance(w, (float, np.floating)):
            assert np.float32(g) == np.float32(w), (k, g, w)
        else:
            assert g == w, (k, g, w)


DATE = re.compile(rb"\d\d/\d\d/\d{4} \d\d:\d\d:\d\d(\.\d+)?")


def same_file(a, b):
    """Two outputs of two runs agree: NeXus files dataset by dataset (their
    HDF5 headers hold times), text files byte for byte but for the dates and
    times of the run."""
    if h5py.is_hdf5(a):
        with h5py.File(a, "r") as fa, h5py.File(b, "r") as fb:
            names_a, names_b = [], []
            fa.visit(names_a.append)
            fb.visit(names_b.append)
            if names_a != names_b:
                return False
            return all(not isinstance(fa[n], h5py.Dataset) or np.array_equal(fa[n][()], fb[n][()]) for n in names_a)
    return DATE.sub(b"<date>", a.read_bytes()) == DATE.sub(b"<date>", b.read_bytes())
