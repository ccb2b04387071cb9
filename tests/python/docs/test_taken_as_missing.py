"""A dataset the NeXus readers take as missing for its shape, its kind or a
filter the HDF5 library here cannot apply says so, with its path and shape:
every row of the page's tables of one value (or of 3 or 9), written with
another count of values, and every text row written as an integer, gives
the line "Scan s1.nxs: <path> has the shape (2,), not one value: taken as
missing, ..." of each program that checks the scan; where the program needs
the value, its refusal says it. The compression filters that read are the
page's list, as h5dump (the HDF5 library's own tool) reads them, and counts
stored with another are refused naming the filter."""
import re
import subprocess

import h5py
import numpy as np
import pytest

import nexus_files as nx
from conftest import run_tool
from test_file_formats import (INST, INSTEAD_OF, MOTOR_NAMES, code, field, program, rename_variables,
                               script_scan, table, virtual_scan)

# rows read elsewhere in their own ways: the counts, the table of scanned
# variables, and the probes of the instrument group
NOT_HERE = {"entry0/data_scan/detector_data/data", "entry1/ZEBRA/area_detector2/data",
            "entry0/data_scan/scanned_variables/variables_names/name",
            "entry0/data_scan/scanned_variables/variables_names/scanned",
            "entry0/data_scan/scanned_variables/data", "entry0/instrument/name"}


def spoilt_value(row):
    """A value of another count than the row's, or of another kind: (value,
    what the line says of it)."""
    if row["type"] == "text":
        return np.arange(2, dtype=np.int32), "holds integers, not a text"
    if row["shape"].startswith("`(3, 3)`"):
        return np.ones((2, 3), np.float32), "has the shape (2, 3), not 9 values"
    if row["shape"].startswith("`(3,)`"):
        return np.ones(2, np.float32), "has the shape (2,), not 3 values"
    assert row["shape"].startswith("one value"), row
    if row["type"] == "integer":
        return np.array([1, 2], np.int32), "has the shape (2,), not one value"
    return np.array([1.5, 2.5], np.float32), "has the shape (2,), not one value"


def rows_of(layout):
    for r in table(layout):
        path = code(r["path"])[0].replace("<inst>", INST)
        if path in NOT_HERE or r["type"] == "any dataset" or (layout == "entry1" and "(nframes,)" in r["shape"]):
            continue
        yield path, r


def spoil(scan, layout, path, row, value):
    """The script's scan with the row's dataset replaced by value; a row read
    only without another gets the other removed, an angle the table logs is
    renamed so that its fixed position is read, a virtual detector's row gets
    a virtual detector."""
    with h5py.File(scan, "r+") as f:
        for other in INSTEAD_OF.get(path, []):
            del f[other]
        name, arow = field(row)
        if layout == "entry0" and arow is not None:
            rename_variables(f, {MOTOR_NAMES[arow]} | ({"omega"} if arow == 6 else set()))
            if arow == 6:
                f.pop(f"{INST}/omega/value", None)
        if layout == "entry0 virtual":
            del f["entry0/data_scan/scanned_variables"]
            if "virtual_cgap" not in path:
                f[f"{INST}/Detector/virtual_cgap"] = np.float32(2.5)
            if path.endswith("/nu/value"):
                f[f"{INST}/gamma/value"] = np.float32(1.0)
        f.pop(path, None)
        f[path] = value


def load_all(scans, folder):
    """py_vtlo_vtk.scan_load of each scan in one interpreter; what it prints
    for each."""
    snippet = ("import sys\nimport py_vtlo_vtk as v\n"
               f"v.scan_instrm({{'ipsd': 2, 'nx': 32, 'nz': 64, 'dx': 2.0, 'dz': 2.0, 'dist': 300.0}})\n"
               "for s in sys.argv[1:]:\n"
               "    print('=== ' + s, flush=True)\n"
               "    code, msg, n, th, mx = v.scan_load(s)\n"
               "    print('scan_load:', code, msg, flush=True)\n")
    from conftest import module_env
    res = subprocess.run(["/usr/bin/python3", "-c", snippet, *map(str, scans)], cwd=folder, capture_output=True,
                         text=True, env=module_env(), timeout=300)
    assert res.returncode == 0, res.stderr
    parts = res.stdout.split("=== ")[1:]
    assert len(parts) == len(scans), res.stdout
    return {p.split("\n", 1)[0]: p for p in parts}


@pytest.mark.parametrize("layout", ["entry0", "entry0 virtual"])
def test_every_row_of_another_shape_is_said(tmp_path, layout):
    """Each row's dataset of another shape or kind: scan_load takes the scan
    and says the path, the shape and that it is taken as missing."""
    cases = []
    for i, (path, row) in enumerate(rows_of(layout)):
        value, said = spoilt_value(row)
        scan = script_scan("entry0", tmp_path / f"r{i}", "s1.nxs")
        spoil(scan, layout, path, row, value)
        cases.append((path, said, scan))
    assert len(cases) >= (20 if layout == "entry0" else 5), len(cases)
    out = load_all([c[2] for c in cases], tmp_path)
    for path, said, scan in cases:
        text = out[str(scan)]
        assert "scan_load: 0 " in text, (path, text)
        assert f"Scan s1.nxs: {path} {said}: taken as missing, " in text, (path, text)


def test_every_zebra_row_of_another_shape_is_said(tmp_path):
    """The same for the ZEBRA layout, through Soltren, which reads it; a
    motor of another count of values than one or the frames fills as many
    first frames, and says so."""
    cases = [(p, r) for p, r in rows_of("entry1")]
    assert cases
    for i, (path, row) in enumerate(cases + [("entry1/sample/chi", None)]):
        d = tmp_path / f"r{i}"
        scan = script_scan("entry1", d, "s1.nxs")
        with h5py.File(scan, "r+") as f:
            f.pop(path, None)
            if row is None:  # a motor of 5 values for 21 frames
                f[path] = np.linspace(1.0, 2.0, 5, dtype=np.float32)
                said = ("has the shape (5,), not one value or the 21 frames of the counts: its 5 values fill "
                        "frames 1 to 5, the others are 0")
            else:
                value, said = spoilt_value(row)
                f[path] = value
                said += ": taken as missing, "
        rc, out = program("Soltren", d, "s1.nxs")
        # the wavelength is each scan's own (the instrument's WAVE 0): the scan is refused
        assert rc == (1 if path.endswith("/wavelength") else 0) and f"Scan s1.nxs: {path} {said}" in out, (path, out)


def test_a_value_used_names_its_dataset_of_another_shape(tmp_path):
    """Where the program needs the value, its refusal names the dataset and
    its shape: Ombrix (each scan's own wavelength, WAVE 0) and Polvex (the
    monitor of a virtual detector)."""
    scan = script_scan("entry0", tmp_path / "wave", "s1.nxs")
    with h5py.File(scan, "r+") as f:
        del f["entry0/wavelength"]
        f["entry0/wavelength"] = np.array([1.2, 1.2], np.float32)
    rc, out = program("Ombrix", tmp_path / "wave", "s1.nxs")
    assert rc == 1 and ("Scan s1.nxs: entry0/wavelength has the shape (2,), not one value: taken as missing, the "
                        "wavelength 0 is not above 0, and the instrument's WAVE below 0.01 takes each scan's own: "
                        "skipped") in out, out
    scan = virtual_scan(tmp_path / "monitor")
    with h5py.File(scan, "r+") as f:
        del f["entry0/monitor_norm"]
        f["entry0/monitor_norm"] = np.array([1e4, 1e4], np.float32)
    rc, out = program("Polvex", tmp_path / "monitor", "s1.nxs")
    assert rc == 1 and ("Scan s1.nxs: no monitor (entry0/monitor_norm has the shape (2,), not one value: taken as "
                        "missing): scan skipped") in out, out


# ---------------------------------------------------------------------------
# Compression filters.

def filter_rows():
    return table("filters")


COUNTS = "entry0/data_scan/detector_data/data"


def write_filtered(path, counts, how):
    """The script's scan with its counts stored through one filter: how is
    h5py's keywords (a dict), or h5repack's name of the filter (a text).
    The filters of the counts as stored."""
    chunks = (1,) + counts.shape[1:]
    with h5py.File(path, "r+") as f:
        del f[COUNTS]
        f.create_dataset(COUNTS, data=counts, chunks=chunks, **(how if isinstance(how, dict) else {}))
    if isinstance(how, str):
        plain = path.with_suffix(".plain.nxs")
        path.rename(plain)
        res = subprocess.run(["h5repack", "-f", f"/{COUNTS}:{how}", "-l",
                              f"/{COUNTS}:CHUNK={'x'.join(map(str, chunks))}", str(plain), str(path)],
                             capture_output=True, text=True, timeout=120)
        assert res.returncode == 0, res.stderr
        plain.unlink()
    with h5py.File(path, "r") as f:
        plist = f[COUNTS].id.get_create_plist()
        return [plist.get_filter(i)[0] for i in range(plist.get_nfilters())]


def h5dump_reads(path):
    res = subprocess.run(["h5dump", "-d", "entry0/data_scan/detector_data/data", str(path)], capture_output=True,
                         text=True, timeout=120)
    return res.returncode == 0 and "unable to print data" not in res.stdout + res.stderr


def test_the_filters_that_read(tmp_path):
    """Counts stored through each filter of the page's table: the reader
    reads them (the same counts) exactly where h5dump does and the page says
    so; where neither does, the scan is refused naming the filter and its
    number."""
    jobs, cases = [], []
    for i, row in enumerate(filter_rows()):
        written = row["written with"]
        how = code(written)
        if not how:
            continue  # written through plug-ins only
        m = re.match(r"(\w+) \((\d+)\)", row["filter"])
        name, number = m.group(1), int(m.group(2))
        scan = script_scan("entry0", tmp_path / f"f{i}", "s1.nxs")
        with h5py.File(scan, "r") as f:
            counts = f[COUNTS][()]
        ids = write_filtered(scan, counts, how[0] if written.startswith("h5repack") else
                             eval(f"dict({', '.join(how)})"))
        assert number in ids, (name, ids)
        with h5py.File(scan, "r") as f:  # h5py itself reads them all (lzf by a filter of its own)
            np.testing.assert_array_equal(f[COUNTS][()], counts)
        cases.append((name, number, row["read here"].startswith("yes"), scan, counts))
        jobs.append(("READ_NEXUS", str(scan), None, None, str(scan) + ".bin"))
    assert {c[0] for c in cases} >= {"deflate", "shuffle", "fletcher32", "szip", "nbit", "scaleoffset", "lzf"}
    for (name, number, page, scan, counts), rec in zip(cases, nx.run_reads(run_tool, jobs)):
        reads = h5dump_reads(scan)
        assert page == reads, (name, "the page and h5dump differ")
        if reads:
            assert not rec["err_nexus"], (name, rec["ERR_NEXUS_MESS"])
            got = np.fromfile(str(scan) + ".bin", dtype=np.int32).reshape(counts.shape)
            np.testing.assert_array_equal(got, counts, err_msg=name)
        else:
            assert rec["ERR_NEXUS_MESS"] == (f"read_nexus_oxn: entry0/data_scan/detector_data/data in {scan}: stored "
                                             f"with the filter {name} ({number}), which the HDF5 library here "
                                             f"cannot read").encode(), rec["ERR_NEXUS_MESS"]


def test_a_filter_that_does_not_read_is_named_by_each_program(tmp_path):
    """Counts stored with lzf: every program that reads the scan names the
    filter in its refusal and fails as a run without a scan."""
    for name in ("Ombrix", "Polvex", "Soltren", "py_vtlo_vtk"):
        d = tmp_path / name
        scan = script_scan("entry0", d, "s1.nxs")
        with h5py.File(scan, "r") as f:
            counts = f[COUNTS][()]
        write_filtered(scan, counts, dict(compression="lzf"))
        rc, out = program(name, d, "s1.nxs")
        assert rc == 1 and ("entry0/data_scan/detector_data/data in s1.nxs: stored with the filter lzf (32000), "
                            "which the HDF5 library here cannot read") in out, (name, out)
