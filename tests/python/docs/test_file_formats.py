"""docs/file-formats.md is what the readers read. Its tables and scripts are
the source of every scan here: the scripts' scans hold only datasets the
tables list, with the tables' types and shapes; every row of a table, set to
a value of its own, reaches the field it names (read back through the NeXus
readers); the programs read the scripts' scans; each dataset a row says is
needed, removed in turn, makes each program that needs it name the path and
the file; and scans rewritten through the documented writer from the
shipped examples' counts give the examples' results."""
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys

import h5py
import numpy as np
import pytest

import frame_tools as ft
import nexus_files as nx
from conftest import SOURCE_DIR, build_dir, module_env, run_tool, tool_env

DOC = SOURCE_DIR / "docs" / "file-formats.md"
INST = "entry0/instrument"
FIVE = ["Ombrix", "Polvex", "Soltren", "Tarvo", "py_vtlo_vtk"]


# ---------------------------------------------------------------------------
# The document: its tables and scripts.

def marked(marker):
    """The lines after the line <!-- marker -->, from the next non-empty one."""
    lines = DOC.read_text().splitlines()
    tag = f"<!-- {marker} -->"
    assert tag in lines, f"{DOC.name} holds no {tag}"
    k = lines.index(tag) + 1
    while not lines[k].strip():
        k += 1
    return lines[k:]


def cells(line):
    return [c.strip() for c in line.strip().strip("|").split("|")]


def table(name):
    """The rows of the table marked <!-- table: name -->, as dicts."""
    lines = marked(f"table: {name}")
    head = cells(lines[0])
    rows = []
    for line in lines[2:]:
        if not line.startswith("|"):
            break
        rows.append(dict(zip(head, cells(line))))
    assert rows, name
    return rows


def code(cell):
    """The backticked names of a cell."""
    return re.findall(r"`([^`]+)`", cell)


def field(row):
    """The record field a row names: the backticked name in the last brackets
    of its meaning."""
    m = re.findall(r"\(`([a-z_]+)`(?: row (\d))?\)", row["meaning (field)"])
    assert m, row
    name, r = m[-1]
    return name, (int(r) if r else None)


def script(name):
    lines = marked(f"script: {name}")
    assert lines[0] == "```python", lines[0]
    end = lines.index("```", 1)
    return "\n".join(lines[1:end]) + "\n"


def writer(name, function="write_scan"):
    """A documented writer, taken from its script without running the
    script's example."""
    space = {"__name__": f"file_formats_{name.replace(' ', '_')}"}
    exec(compile(script(name), f"{DOC.name}:{name}", "exec"), space)
    return space[function]


_SCRIPT_SCANS = {}


def script_scan(name, folder, file="scan.nxs"):
    """The scan the script writes when run as a user runs it (once per
    process, in a folder of its own), copied to folder/file."""
    if name not in _SCRIPT_SCANS:
        import tempfile
        where = pathlib.Path(tempfile.mkdtemp(prefix="file_formats_"))
        (where / "doc_script.py").write_text(script(name))
        res = subprocess.run(["/usr/bin/python3", "doc_script.py"], cwd=where, capture_output=True, text=True,
                             timeout=120)
        assert res.returncode == 0, res.stderr
        assert sorted(p.name for p in where.iterdir()) == ["doc_script.py", "scan.nxs"]
        _SCRIPT_SCANS[name] = (where / "scan.nxs").read_bytes()
        shutil.rmtree(where)
    folder.mkdir(parents=True, exist_ok=True)
    (folder / file).write_bytes(_SCRIPT_SCANS[name])
    return folder / file


def datasets(path):
    found = {}

    def visit(k, v):
        if isinstance(v, h5py.Dataset):
            found[k] = (v.dtype, v.shape)

    with h5py.File(path, "r") as f:
        f.visititems(visit)
    return found


def kind_of(dtype):
    if h5py.check_string_dtype(dtype) is not None:
        return "text"
    return {"i": "integer", "u": "integer", "f": "real"}.get(dtype.kind, str(dtype))


def shape_fits(text, shape, sizes):
    """Whether a shape agrees with a row's shape cell ("one value", "(3, 3)",
    "(nframes, nx, nz)", "one value, or (nframes,)")."""
    options = [t.strip() for t in re.split(r", or ", text)]
    for o in options:
        if o.startswith("one value") and int(np.prod(shape)) == 1:
            return True
        m = re.match(r"`?\(([^)]*)\)`?", o)
        if m:
            want = tuple(sizes.get(p.strip(), p.strip()) for p in m.group(1).split(",") if p.strip())
            if tuple(str(s) for s in shape) == tuple(str(w) for w in want):
                return True
    return False


def row_of(rows, path, inst=INST):
    for r in rows:
        if code(r["path"])[0].replace("<inst>", inst) == path:
            return r
    return None


@pytest.mark.parametrize("layout,root", [("entry0", "entry0"), ("entry1", "entry1")])
def test_scripts_write_only_what_the_tables_list(tmp_path, layout, root):
    """Every dataset a script writes is a row of its table, of the row's
    type and shape; every dataset a row says all programs need is written;
    every variable of the table of scanned variables is a name the document
    lists."""
    scan = script_scan(layout, tmp_path)
    rows = table(layout)
    written = datasets(scan)
    with h5py.File(scan, "r") as f:
        nframes, nx_, nz = f[f"{root}/data_scan/detector_data/data" if root == "entry0"
                             else f"{root}/ZEBRA/area_detector2/data"].shape
        names = [n.decode() if isinstance(n, bytes) else n
                 for n in f.get(f"{root}/data_scan/scanned_variables/variables_names/name", [])]
    sizes = {"nframes": nframes, "nx": nx_, "nz": nz, "nvar": len(names)}
    for path, (dtype, shape) in written.items():
        r = row_of(rows, path)
        assert r is not None, f"{path}: written by the script, not in the table"
        assert kind_of(dtype) in r["type"].split(" or ") or r["type"] == "any dataset", (path, r["type"], dtype)
        assert shape_fits(r["shape"], shape, sizes) or r["shape"] == "any", (path, r["shape"], shape)
    for r in rows:
        if r["needed by"] == "all":
            assert code(r["path"])[0].replace("<inst>", INST) in written, r["path"]
    if names:
        documented = {n for v in table("entry0 variables") for n in code(v["name"])}
        assert set(names) <= documented, names


# ---------------------------------------------------------------------------
# From the reader back to the page: every dataset path and variable name the
# reader's source holds has its row.

NEXUS_READER = SOURCE_DIR / "library" / "HDF5" / "nexus_read.cpp"
NEXUS_TABLES = ["entry0", "entry0 raw", "entry0 virtual", "entry1"]


def reader_literals():
    """The reader's literals that are paths of the file (whole, from entry0
    or entry1, or a suffix under the instrument group, "/<group>/<name>"),
    and the variable names it compares a name with."""
    src = NEXUS_READER.read_text()
    texts = re.findall(r'"((?:[^"\\]|\\.)*)"', src)
    whole = sorted({t for t in texts if re.fullmatch(r"entry[01](/[A-Za-z0-9_.+-]+)*", t)})
    suffix = sorted({t for t in texts if re.fullmatch(r"(/[A-Za-z0-9_]+){2}", t)})
    names = sorted(set(re.findall(r'\bname == "([^"]+)"', src)))
    assert len(whole) > 30 and len(suffix) > 10 and len(names) > 10, (whole, suffix, names)
    return whole, suffix, names


def test_every_path_the_reader_holds_has_its_row():
    """Each dataset path of the reader is the path of a row of the page's
    NeXus tables (a suffix under the instrument group, of a <inst> row); a
    path that is no row's is a group (the start of rows' paths) that the
    page names; each variable name the reader knows is a name of the table
    of scanned variables. So a row deleted from the page fails here, as a
    row the reader does not read fails the tests below."""
    rows = [code(r["path"])[0] for t in NEXUS_TABLES for r in table(t)]
    whole, suffix, names = reader_literals()
    groups = [p for p in whole if p not in rows]
    assert [p for p in groups if not any(r.startswith(p + "/") for r in rows)] == [], "read, but no row"
    named = set(re.findall(r"`(entry[01][^`\s]*)`", DOC.read_text()))
    assert [g for g in groups if g not in named] == [], "groups the page does not name"
    assert [s for s in suffix if "<inst>" + s not in rows] == [], "read under <inst>, but no row"
    listed = {n for v in table("entry0 variables") for n in code(v["name"])}
    assert [n for n in names if n not in listed] == [], "variables the reader knows, not on the page"
    assert sorted(listed - set(names)) == [], "variables on the page the reader does not know"


# ---------------------------------------------------------------------------
# Each row reaches its field.

def value_for(row, shape_hint=None):
    """A value of a row's type and shape, unlike any default."""
    if row["type"] == "text":
        return np.bytes_(b"Doc Row Text")
    if row["type"] == "integer":
        return np.int32(2)
    if "(3, 3)" in row["shape"]:
        return np.arange(1, 10, dtype=np.float32).reshape(3, 3)
    if "(3,)" in row["shape"]:
        return np.array([1.0, -2.0, 3.0], np.float32)
    return np.float32(12.5)


def expected(name, value, rec):
    """What the record's field holds for a value the test wrote."""
    if name == "hkl" and np.ndim(value) == 1:
        return [float(v) for v in value]
    if name == "ub":
        return np.asarray(value, np.float32).tolist()
    if isinstance(value, np.bytes_):
        return value
    return float(value)


SPECIAL = {
    # the rows whose value becomes another text, as their meaning says
    "entry0/instrument/name": (np.bytes_(b"D19X"), b"d19x"),
    "entry0/CALBRN/name": (np.bytes_(b"x"), b"calbrin"),
    "entry0/K12/name": (np.bytes_(b"x"), b"k12"),
    f"{INST}/SingleCrystalSettings/mode": (np.int32(2), b"MT"),
    f"{INST}/Detector/data_ordering": (np.bytes_(b"Top-Left Row-Major"), b"topleftrowmajor"),
    f"{INST}/Det1/data_ordering": (np.bytes_(b"top-right"), b"toprightcolmajor"),
    "entry1/zebra_mode": (np.bytes_(b" nb "), b"NB"),
}

# A row read only when another is missing, and what the test removes first.
INSTEAD_OF = {
    "entry0/CALBRN/name": ["entry0/instrument/name"],
    "entry0/K12/name": ["entry0/instrument/name"],
    "entry0/sample/setp_temperature": [],
    "entry0/sample/reg_temperature": [],
    f"{INST}/Det1/data_ordering": [],
    f"{INST}/SingleCrystalSettings/reflection": [f"{INST}/SingleCrystalSettings/actual_reflection"],
}

SKIP_CHECK = {
    # rows covered by other tests: the counts, and the table of scanned variables
    "entry0/data_scan/detector_data/data", "entry1/ZEBRA/area_detector2/data",
    "entry0/data_scan/scanned_variables/variables_names/name",
    "entry0/data_scan/scanned_variables/variables_names/scanned",
    "entry0/data_scan/scanned_variables/data",
}

MOTOR_NAMES = {1: "phi", 2: "chi", 3: "omega", 4: "gamma", 5: "psi", 6: "canne", 7: "nu", 8: "2theta"}


def rename_variables(f, gone):
    """The table's variables of the names in gone renamed so that no reader
    knows them."""
    p = "entry0/data_scan/scanned_variables/variables_names/name"
    names = [n.decode() if isinstance(n, bytes) else n for n in f[p][()]]
    del f[p]
    f.create_dataset(p, data=[("unknown_" + n) if n in gone else n for n in names], dtype=h5py.string_dtype())


def angle_row(rec, row):
    a = rec["angles"]
    nf = a["shape"][1]
    return [a["values"][(f * 8) + row - 1] for f in range(nf)]


def one_row_case(layout, row, folder):
    """Writes the script's scan with the row's dataset set to a value of its
    own; returns (scan, field, row of angles, the value the field must hold)."""
    path = code(row["path"])[0].replace("<inst>", INST)
    name, arow = field(row)
    scan = script_scan(layout, folder)
    value, want = SPECIAL.get(path, (None, None))
    if value is None:
        value = value_for(row)
    with h5py.File(scan, "r+") as f:
        for other in INSTEAD_OF.get(path, []):
            del f[other]
        if arow is not None and layout == "entry0":
            gone = {MOTOR_NAMES[arow]} | ({"omega"} if arow == 6 else set())
            rename_variables(f, gone)
            if arow == 6:
                f.pop(f"{INST}/omega/value", None)
        if name != "counts":
            if path in f:
                del f[path]
            f[path] = value
    if want is None:
        want = expected(name, value, None)
    return scan, name, arow, want


@pytest.mark.parametrize("layout", ["entry0", "entry0 virtual", "entry0 raw", "entry1"])
def test_every_row_reaches_its_field(tmp_path, layout):
    script_layout = "entry1" if layout == "entry1" else "entry0"
    entry = "read_nexus" if layout == "entry1" else "READ_NEXUS"
    cases, jobs = [], []
    for i, row in enumerate(table(layout)):
        path = code(row["path"])[0].replace("<inst>", INST)
        if path in SKIP_CHECK:
            continue
        scan, name, arow, want = one_row_case(script_layout, row, tmp_path / f"row{i}")
        raw = None
        with h5py.File(scan, "r+") as f:
            if layout == "entry0 virtual":
                del f["entry0/data_scan/scanned_variables"]
                if "virtual_cgap" not in path:
                    f[f"{INST}/Detector/virtual_cgap"] = np.float32(2.5)
                if path.endswith("/nu/value"):  # nu is read after the detector's gamma
                    f[f"{INST}/gamma/value"] = np.float32(1.0)
            if layout == "entry0 raw":
                # the raw counts alone, under the row's name; the instrument
                # K21 reads data_raw first, another raw_data
                f[path] = f["entry0/data_scan/detector_data/data"][()] + 1
                del f["entry0/data_scan/detector_data/data"]
                raw = True
        cases.append((path, name, arow, want, scan))
        jobs.append((entry, str(scan), None, raw, None))
    recs = nx.run_reads(run_tool, jobs)
    for (path, name, arow, want, scan), rec in zip(cases, recs):
        assert not rec["err_nexus"], (path, rec["ERR_NEXUS_MESS"])
        if name == "counts":
            with h5py.File(scan, "r") as f:
                assert rec["counts"] == list(f[path].shape[::-1]), path
            continue
        if name == "angles":
            got = angle_row(rec, arow)
            assert got == pytest.approx([float(want)] * len(got)), (path, got)
            continue
        got = rec[name]
        if name == "hkl" and path.startswith("entry1/sample/"):  # one index each
            got = got["hkl".index(path[-1])]
        if name == "monitor":
            got = got["values"]
            want = [float(want)]
        if isinstance(want, float):
            assert np.float32(got) == np.float32(want), (path, name, got)
        else:
            assert got == want, (path, name, got, want)


def test_every_variable_reaches_its_field(tmp_path):
    """Each name of the table of scanned variables, in capitals, fills its
    field with its row of data."""
    rows = table("entry0 variables")
    jobs, cases = [], []
    for i, row in enumerate(rows):
        name, arow = field(row)
        for var in code(row["name"]):
            scan = script_scan("entry0", tmp_path / f"{i}_{var}")
            with h5py.File(scan, "r+") as f:
                sv = f["entry0/data_scan/scanned_variables"]
                names = [n.decode() if isinstance(n, bytes) else n for n in sv["variables_names/name"][()]]
                data = sv["data"][()]
                nf = data.shape[1]
                values = np.linspace(50.0, 53.0, nf, dtype=np.float32)
                keep = [k for k, n in enumerate(names) if n != var and not (arow and n == MOTOR_NAMES.get(arow))]
                names = [names[k] for k in keep] + [var.upper()]
                data = np.vstack([data[keep], values])
                for k in ("variables_names/name", "variables_names/scanned", "data"):
                    del sv[k]
                sv.create_dataset("variables_names/name", data=names, dtype=h5py.string_dtype())
                sv["variables_names/scanned"] = np.zeros(len(names), np.int32)
                sv["data"] = data
            cases.append((var, name, arow, values))
            jobs.append(("READ_NEXUS", str(scan), None, None, None))
    for (var, name, arow, values), rec in zip(cases, nx.run_reads(run_tool, jobs)):
        assert not rec["err_nexus"], var
        got = angle_row(rec, arow) if name == "angles" else rec[name]["values"]
        np.testing.assert_array_equal(np.float32(got), values, err_msg=var)


# ---------------------------------------------------------------------------
# The programs on the documented scans.

NZ, NX = 64, 32  # the scripts' detector: rows (z), columns (x)


def run(cmd, cwd, **kw):
    res = subprocess.run(cmd, cwd=cwd, capture_output=True, text=True, stdin=subprocess.DEVNULL,
                         env=kw.pop("env", tool_env()), timeout=600, **kw)
    return res.returncode, res.stdout + res.stderr


def program(name, folder, scan):
    """Runs a program on one scan (a file in folder) with a job of its own;
    returns its exit status and output."""
    b = build_dir() / "bin"
    ft.write_instrument(folder / "i.instr", nx=NX, nz=NZ, dist=300.0, gap_x=2.0, gap_z=2.0, wave=0.0, ipsd=2)
    if name == "Ombrix":
        shutil.copy(SOURCE_DIR / "examples" / "example.cry", folder / "c.cry")
        (folder / "j.vtl").write_text(f"instrument_file i.instr\ncrystal_file c.cry\nintegrate\nsrang 0 0.5\n"
                                      f"scans 1\n{scan}\n")
        return run([str(b / "Ombrix"), "j"], folder)
    if name == "Polvex":
        (folder / "polvex.vtl").write_text(f"instrument_file i.instr\nrectangle 20 32\nsingle\nscans 1\n{scan}\n")
        return run([str(b / "Polvex")], folder)
    if name == "Soltren":
        (folder / "s.vtl").write_text(f"instrument_file i.instr\nauto\nthreshold 100\nmin_size 3\nscans 1\n{scan}\n")
        return run([str(b / "Soltren"), "s.vtl"], folder)
    if name == "Tarvo":
        data = folder / "data"
        data.mkdir(exist_ok=True)
        shutil.copy(folder / scan, data / "001001.nxs")
        (folder / "r.usr").write_text(f"TARVO\nINS k12\nNXS\nDAT data\nNPI {NZ} {NX} 2.0 2.0\nDET 300.0\n"
                                      f"IJK 2 {NZ - 1} 2 {NX - 1} 1 21\nADD 1\nREF -1\nNUM\n1001\n")
        return run([str(b / "Tarvo"), "r"], folder)
    assert name == "py_vtlo_vtk", name
    snippet = (f"import sys\nimport py_vtlo_vtk as v\n"
               f"v.scan_instrm({{'ipsd': 2, 'nx': {NX}, 'nz': {NZ}, 'dx': 2.0, 'dz': 2.0, 'dist': 300.0}})\n"
               f"code, msg, n, th, mx = v.scan_load({str(scan)!r})\n"
               f"print('scan_load:', code, msg, n)\nsys.exit(1 if code else 0)\n")
    env = module_env()
    return run(["/usr/bin/python3", "-c", snippet], folder, env=env)


READ_BY = {"entry0": FIVE, "entry1": ["Soltren", "Tarvo"]}


# What each program says or writes when it has used the scan.
# (Tarvo's numor, with no UB matrix in the scan, is read and then skipped,
# and the run, having used none, fails with status 1.)
USED = {"Ombrix": "1 reflections found", "Polvex": "Writing pattern s1.xys", "Soltren": "close-edge peaks:        1",
        "Tarvo": "   1001 **** The Processing UB-Matrix is Singular, Skipped", "py_vtlo_vtk": "scan_load: 0  "}


@pytest.mark.parametrize("layout,name", [(lay, p) for lay, ps in READ_BY.items() for p in ps])
def test_programs_read_the_script_scans(tmp_path, layout, name):
    """The script's scan, as written, is read and used: no error, exit 0,
    and the program's output made from it."""
    script_scan(layout, tmp_path, "s1.nxs")
    rc, out = program(name, tmp_path, "s1.nxs")
    assert rc == (1 if name == "Tarvo" else 0) and USED[name] in out, out
    # Tarvo's set-up has an error line of its own, its end the line of a run
    # that used no numor
    said = out.split("Numor  F1", 1)[1].replace(" => Message Error: No numor of the intervals could be used", "") \
        if name == "Tarvo" else out
    assert "rror" not in said, out
    if name == "Soltren":
        assert len((tmp_path / "s.xyz").read_text().splitlines()) > 1, out


def needed_rows():
    """(layout, path, program, needed by all) of every row a program needs."""
    out = []
    for layout in READ_BY:
        for r in table(layout):
            need = r["needed by"]
            if need == "none":
                continue
            progs = READ_BY[layout] if need == "all" else [p for p in code(need) if p in READ_BY[layout]]
            quoted = re.findall(r'"([^"]+ not found in [^"]+)"', r["without it"])
            for p in progs:
                out.append((layout, code(r["path"])[0].replace("<inst>", INST), p, need == "all", quoted))
    return out


@pytest.mark.parametrize("layout,path,name,by_all,quoted", needed_rows())
def test_a_needed_dataset_removed(tmp_path, layout, path, name, by_all, quoted):
    """Without a dataset every program needs, the reader refuses the scan
    with a message naming the path and the file, and the run, left without
    a scan, fails. Without one that a program needs to use the scan, the
    program reads it, makes nothing of it and says so: Ombrix, Polvex,
    Soltren and Tarvo (which skips the numor) then fail as a run without a
    scan."""
    scan = script_scan(layout, tmp_path, "s1.nxs")
    with h5py.File(scan, "r+") as f:
        del f[path]
    rc, out = program(name, tmp_path, "s1.nxs")
    file = "001001.nxs" if name == "Tarvo" else "s1.nxs"
    if by_all:
        assert rc == 1 and re.search(rf"{re.escape(path)} not found in \S*{re.escape(file)}", out), out
        if name != "Tarvo":  # the message the document quotes, for the scan s1.nxs
            assert quoted and all(q in out for q in quoted), (quoted, out)
        return
    if name == "Ombrix":  # it says why the scan has no scan type
        assert f"{path} not found in s1.nxs" in out, out
    if name == "Tarvo":  # refused as it is loaded when it has no angles, else skipped for a scan that does not move
        assert re.search(rf"^ !!! Scan data/001001\.nxs: no angles \(no scanned variables: .*{re.escape(path)}.* "
                         r"Numor 001001 Skipped !!!$|^ +1001 \*{4} The scan has no Step, Skipped$", out, re.M), out
    assert rc == 1, out
    made = {"Ombrix": "j.hkl", "Polvex": "s1.xys", "Soltren": "s1.mrk", "Tarvo": "r.col"}[name]
    assert not (tmp_path / made).exists() or not (tmp_path / made).read_text().strip(), out


# ---------------------------------------------------------------------------
# The shipped examples, their scans written again through the documented
# writer: the same results.

def scan_values(path):
    """What the documented writer takes, read from a scan of the institute's
    layout with h5py."""
    with h5py.File(path, "r") as f:
        e = f["entry0"]
        names = [n.decode() if isinstance(n, bytes) else n
                 for n in e["data_scan/scanned_variables/variables_names/name"][()]]
        table_ = dict(zip(names, e["data_scan/scanned_variables/data"][()]))
        ins = e["instrument"]
        sc = ins["SingleCrystalSettings"]
        return dict(counts=e["data_scan/detector_data/data"][()], omega=table_["omega"],
                    monitor=table_["monitor1"], time=table_["acquisitionspy"], gamma=table_["gamma"],
                    nu=table_["nu"], chi=float(ins["chi/value"][()]), phi=float(ins["phi/value"][()]),
                    instrument=ins["name"][()].decode(), wavelength=float(e["wavelength"][()]),
                    mode=int(sc["mode"][()]), numor=int(e["run_number"][()]),
                    hkl=tuple(sc["actual_reflection"][()]),
                    ub=sc["orientation_matrix"][()] if "orientation_matrix" in sc else None)


def test_ombrix_example_from_the_documented_writer(tmp_path):
    """The shipped Ombrix example (tools/example.sh), and the same job on its
    scans written again by the document's write_scan from their counts and
    angles: the same .hkl and .qev, byte for byte."""
    write_scan = writer("entry0")
    env = dict(os.environ, PYTHONPATH=f"{SOURCE_DIR / 'tools'}:{SOURCE_DIR / 'tests' / 'ombrix'}")
    shipped, doc = tmp_path / "shipped", tmp_path / "doc"
    res = subprocess.run(["/usr/bin/python3", "-m", "synth", "generate", "--inputs", "examples", "--out",
                          str(shipped)], cwd=SOURCE_DIR, capture_output=True, text=True, env=env, timeout=600)
    assert res.returncode == 0, res.stderr
    doc.mkdir()
    for name in ("example.vtl", "example.instr", "example.cry"):
        shutil.copy(SOURCE_DIR / "examples" / name, doc / name)
    scans = sorted(p.name for p in shipped.glob("*.nxs"))
    assert scans == ["example_01.nxs", "example_02.nxs", "example_03.nxs"]
    for s in scans:
        write_scan(doc / s, **scan_values(shipped / s))
    for folder in (shipped, doc):
        rc, out = run([str(build_dir() / "bin" / "Ombrix"), "example"], folder)
        assert rc == 0, out
    hkl = (shipped / "example.hkl").read_bytes()
    assert len(hkl.splitlines()) > 10
    assert (doc / "example.hkl").read_bytes() == hkl
    assert (doc / "example.qev").read_bytes() == (shipped / "example.qev").read_bytes()


def test_the_instrument_wavelength_rule(tmp_path):
    """The instrument table's WAVE row: "WAVE 0" makes Ombrix take each
    scan's entry0/wavelength, which gives the results of the same wavelength
    written in the instrument file; an instrument file without WAVE is taken
    at 0.5 angstrom, whatever the scans hold."""
    import ombrix_files
    runs = {}
    for case, wave_line in (("given", "WAVE 1.000000"), ("zero", "WAVE 0"), ("none", None)):
        d = ombrix_files.make_example(tmp_path / case, keep_truth=False)
        for scan in d.glob("*.nxs"):
            with h5py.File(scan, "r") as f:
                assert float(f["entry0/wavelength"][()]) == 1.0
        instr = d / "example.instr"
        lines = [ln for ln in instr.read_text().splitlines() if not ln.startswith("WAVE")]
        assert len(lines) == len(instr.read_text().splitlines()) - 1
        instr.write_text("\n".join(lines + ([wave_line] if wave_line else [])) + "\n")
        rc, out = run([str(build_dir() / "bin" / "Ombrix"), "example"], d)
        assert rc == 0, out
        info = (d / "Info" / "example_01_first_pass.dat").read_text()
        runs[case] = ((d / "example.hkl").read_bytes(), re.search(r"Wavelength : +(\S+)", info).group(1))
    assert runs["given"][1] == runs["zero"][1] == "1.0000" and runs["none"][1] == "0.5000"
    assert len(runs["given"][0].splitlines()) > 10
    assert runs["zero"][0] == runs["given"][0]
    assert runs["none"][0] != runs["given"][0]


def test_tarvo_example_from_the_documented_writer(tmp_path):
    """The shipped Tarvo example (tools/example.sh Tarvo), its numors written
    again by the document's write_scan: the example's check passes (every
    strong intensity and the refined UB)."""
    write_scan = writer("entry0")
    env = dict(os.environ, PYTHONPATH=f"{SOURCE_DIR / 'tools'}:{SOURCE_DIR / 'tests' / 'ombrix'}")
    ex = ["/usr/bin/python3", "-m", "example_kit"]
    res = subprocess.run(ex + ["make", "Tarvo", str(tmp_path)], capture_output=True, text=True, env=env,
                         timeout=300)
    assert res.returncode == 0, res.stderr
    numors = sorted((tmp_path / "data").glob("*.nxs"))
    assert len(numors) == 22
    for n in numors:
        v = scan_values(n)
        n.unlink()
        write_scan(n, **v)
    rc, out = run([str(build_dir() / "bin" / "Tarvo"), "r"], tmp_path)
    (tmp_path / "Tarvo.out").write_text(out)
    res = subprocess.run(ex + ["check", "Tarvo", str(tmp_path), str(tmp_path / "Tarvo.out"), str(rc)],
                         capture_output=True, text=True, env=env, timeout=300)
    assert res.returncode == 0, res.stdout + res.stderr


# ---------------------------------------------------------------------------
# Raw numors from the document.

def example_block(name):
    """The indented block after <!-- example: name -->, without its indent."""
    out = []
    for line in marked(f"example: {name}"):
        if line and not line.startswith("    "):
            break
        out.append(line[4:])
    while out and not out[-1].strip():
        out.pop()
    return "\n".join(out) + "\n"


def test_k5_example_is_what_the_script_writes(tmp_path):
    """The document's K5 example is the script's numor for the values the
    document gives it, line for line."""
    write_numor = writer("numor sxtal", "write_numor")
    write_numor(tmp_path / "001001", [[[9, 11], [12, 10]]], [10.0], gamma=20.0, monitor=10000.0, numor=1001,
                hkl=(2.0, 0.0, 0.0), ub=np.diag([0.1, 0.1, 0.1]), wavelength=1.2)
    assert example_block("numor K5") == (tmp_path / "001001").read_text()


@pytest.mark.parametrize("name,config", [("TarvoLegacy", "fixed"), ("Tarvo", "keyword")])
def test_tarvo_example_from_the_documented_numor_writer(tmp_path, name, config):
    """The Tarvo example's 22 reflections written as K5 numors by the
    document's write_numor: TarvoLegacy (the configuration of its example)
    and Tarvo (the same in keyword mode) integrate them to the example's
    answer (every strong intensity and the refined UB)."""
    sys.path[:0] = [str(SOURCE_DIR / "tests" / "tarvo" / "synth"), str(SOURCE_DIR / "tests" / "ombrix")]
    import legacy_numors
    from synth import tarvo as gen

    write_numor = writer("numor sxtal", "write_numor")

    def doc_writer(job, step):
        _, path, counts, omegas, gam, nu, chi, phi, numor, h, ub, monitor, wave = job
        write_numor(path, counts, omegas, gamma=gam, chi=chi, phi=phi, monitor=monitor, numor=numor, code="K5",
                    hkl=h, ub=ub, wavelength=wave)

    data = tmp_path / "data"
    data.mkdir()
    truth = gen.write_run(str(data), layout="k5", writer=doc_writer, n_strong=16, n_weak=6, seed=3)
    (data / "truth.json").unlink()
    first, last = truth["numors"][0]["numor"], truth["numors"][-1]["numor"]
    make = legacy_numors.fixed_config if config == "fixed" else legacy_numors.keyword_config
    (tmp_path / "r.usr").write_text(make("data", first, last, add=1, ref=-1))
    legacy_numors.write_alphas(tmp_path / "alphas.dat")
    (tmp_path / "answer.json").write_text(json.dumps(dict(inputs=["r.usr", "alphas.dat", "data"], truth=truth)))
    rc, out = run([str(build_dir() / "bin" / name), "r"], tmp_path)
    (tmp_path / "run.out").write_text(out)
    env = dict(os.environ, PYTHONPATH=f"{SOURCE_DIR / 'tools'}:{SOURCE_DIR / 'tests' / 'ombrix'}")
    res = subprocess.run(["/usr/bin/python3", "-m", "example_kit", "check", name, str(tmp_path),
                          str(tmp_path / "run.out"), str(rc)], capture_output=True, text=True, env=env, timeout=300)
    assert res.returncode == 0, res.stdout + res.stderr


def read_numor(kind, code, path):
    """The record the library's reader makes of a numor (numor_read_tool)."""
    rec = {}
    for line in run_tool("numor_read_tool", kind, code, path).splitlines():
        key, _, rest = line.partition(" ")
        if rest.startswith("["):
            rec[key] = rest[1:-1]
        elif key == "error":
            code_, _, msg = rest.partition(" ")
            rec[key] = (int(code_), msg[1:-1])
        else:
            v = [float(x) for x in rest.split()]
            if key in ("tmc_ang", "counts"):
                rows, cols = int(v[0]), int(v[1])
                rec[key] = np.array(v[2:], np.float32).reshape(cols, rows).T if rows * cols else np.zeros((0, 0))
            else:
                rec[key] = v[0] if len(v) == 1 else v
    return rec


def documented_calls(kind):
    """(code, call) of each example of the document written by the script
    of kind, from the line that gives its call."""
    text = DOC.read_text()
    fn = {"sxtal": "write_numor", "powder": "write_powder_numor"}[kind]
    return re.findall(rf"`({fn}\(\"\d+\", (?:\"(K\w+)\", )?[^`]*\))`:\n\n<!-- example: numor (K\w+) -->", text)


@pytest.mark.parametrize("kind", ["sxtal", "powder"])
def test_numor_examples_are_what_the_scripts_write(tmp_path, kind):
    """Every numor example of the document is its script's output for the
    call the document gives it, line for line (the K8 example up to its
    first detector)."""
    space = {"__name__": "file_formats_numor", "np": np}
    exec(compile(script(f"numor {kind}"), f"{DOC.name}:numor {kind}", "exec"), space)
    calls = documented_calls(kind)
    assert {c[2] for c in calls} == ({"K5"} if kind == "sxtal" else {"K2C", "K2E", "K3E", "K8", "K24"})
    for call, _, code in calls:
        cwd = os.getcwd()
        os.chdir(tmp_path)
        try:
            eval(call, space)
        finally:
            os.chdir(cwd)
        written = (tmp_path / re.search(r'\("(\d+)"', call).group(1)).read_text()
        shown = example_block(f"numor {code}")
        if shown.rstrip("\n").endswith("..."):
            assert written.startswith(shown.rstrip("\n")[:-3]), code
        else:
            assert shown == written, code


# What the library's reader makes of the script's powder numors: the counts
# as given, and per instrument the time and monitor (the frames' sum and mean
# where the numor has frames, the file's values as stored for K8 and K24).
POWDER = {
    "K3E": dict(counts=np.array([[30, 35, 33, 32], [31, 36, 30, 29]]), time=lambda t, n: t * 1e-3 * n),
    "K2C": dict(counts=np.array([list(range(100, 125)), list(range(200, 225))]), time=lambda t, n: t * 1e-3 * n),
    "K2E": dict(counts=np.array([[40, 42, 41, 39, 44]]), time=lambda t, n: t * 1e-3),
    "K8": dict(counts=np.array([[d * 100 + c for c in range(64)] for d in range(9)]), time=lambda t, n: t),
    "K24": dict(counts=np.array([[7, 8, 9, 10, 11, 12]]), time=lambda t, n: t),
}


@pytest.mark.parametrize("code", sorted(POWDER))
def test_powder_numors_of_the_script_are_read(tmp_path, code):
    """A numor the powder script writes is read by the library's reader of
    its instrument with the numor, instrument, wavelength, monitor, time,
    scan start and counts given to the script."""
    write = writer("numor powder", "write_powder_numor")
    case = POWDER[code]
    write(tmp_path / "001234", code, case["counts"], numor=1234, wavelength=1.75, monitor=40000.0,
          time_ms=2500.0, start=7.5)
    rec = read_numor("powder", code, tmp_path / "001234")
    assert rec["error"] == (0, ""), rec["error"]
    assert rec["numor"] == 1234 and rec["instrument"].strip() == code
    assert np.float32(rec["wave"]) == np.float32(1.75)
    assert np.float32(rec["monitor"]) == np.float32(40000.0)
    assert np.float32(rec["time"]) == np.float32(case["time"](2500.0, len(case["counts"])))
    if code != "K2C":  # the K2C header holds no scan values
        assert np.float32(rec["scans"][0]) == np.float32(7.5), rec["scans"]
    np.testing.assert_array_equal(rec["counts"], case["counts"].T.astype(np.float32))


@pytest.mark.parametrize("code", ["K5", "K12", "K18"])
def test_sxtal_numors_of_the_script_are_read(tmp_path, code):
    """A numor the single-crystal script writes is read by the library's
    reader of its instrument with what was given: indices, UB, wavelength,
    the frames' time, monitor and angles, the counts in their order."""
    write = writer("numor sxtal", "write_numor")
    counts = np.arange(3 * 2 * 4).reshape(3, 2, 4) + 5
    ub = np.arange(1, 10).reshape(3, 3) * 0.01
    write(tmp_path / "001234", counts, [10.0, 10.5, 11.0], gamma=30.0, chi=12.0, phi=-4.0, monitor=5000.0,
          numor=1234, code=code, hkl=(1.0, -2.0, 3.0), ub=ub, wavelength=1.25)
    rec = read_numor("sxtal", code, tmp_path / "001234")
    assert rec["error"] == (0, ""), rec["error"]
    assert rec["numor"] == 1234 and rec["instrument"].strip() == code and rec["nframes"] == 3 and rec["npixels"] == 8
    np.testing.assert_allclose(rec["hkl"], [1, -2, 3])
    np.testing.assert_allclose(rec["ub"], ub.ravel(), rtol=1e-6)
    np.testing.assert_allclose(rec["angles"][:4], [-4.0, 12.0, 10.5, 30.0])
    assert np.float32(rec["wave"]) == np.float32(1.25)
    np.testing.assert_allclose(rec["scans"], [10.0, 0.5, 1.5])
    tmc = rec["tmc_ang"]
    np.testing.assert_allclose(tmc[:, 0], [1.0, 5000.0, counts[0].sum(), 10.0, 30.0])
    np.testing.assert_allclose(tmc[3], [10.0, 10.5, 11.0])
    np.testing.assert_array_equal(rec["counts"], counts.reshape(3, -1).T.astype(np.float32))


# ---------------------------------------------------------------------------
# The files of a new user who had no such document: each program names the
# file and what it lacks, and a run left without a scan fails.

def nexus_style(path):
    """A NeXus-style scan of another layout: /entry/data/data of 10 frames of
    128 x 256 pixels, /entry/data/omega, /entry/monitor, /entry/wavelength."""
    with h5py.File(path, "w") as f:
        f["entry/data/data"] = np.ones((10, 128, 256), np.int32)
        f["entry/data/omega"] = np.linspace(0, 9, 10, dtype=np.float32)
        f["entry/monitor"] = np.float32(1000.0)
        f["entry/wavelength"] = np.float32(1.2)


def raw_beside_name(path):
    """entry0 with a name and the counts as entry0/data_raw, beside the
    group where the readers look for them."""
    with h5py.File(path, "w") as f:
        f["entry0/instrument/name"] = np.bytes_(b"K21")
        f["entry0/data_raw"] = np.ones((10, 32, 64), np.int32)


OTHER_LAYOUTS = [
    ("nexus-style", nexus_style, {
        "Ombrix": "Error reading mine1.nxs: read_nexus_oxn: entry0 not found in mine1.nxs",
        "Polvex": "read_nexus_oxn: entry0 not found in mine1.nxs",
        "Soltren": "read_nexus: unknown source: entry0 not found in mine1.nxs (nor entry1/ZEBRA)",
        "py_vtlo_vtk": "read_nexus_oxn: entry0 not found in mine1.nxs"}),
    ("data_raw beside the name", raw_beside_name, {
        p: "read_nexus_oxn: entry0/data_scan/detector_data/data not found in mine1.nxs"
        for p in ("Ombrix", "Polvex", "Soltren", "py_vtlo_vtk")}),
]


@pytest.mark.parametrize("what,make,said", OTHER_LAYOUTS, ids=[c[0] for c in OTHER_LAYOUTS])
def test_a_scan_of_another_layout_is_named_with_what_it_lacks(tmp_path, what, make, said):
    make(tmp_path / "mine1.nxs")
    for name, message in said.items():
        folder = tmp_path / name
        folder.mkdir()
        shutil.copy(tmp_path / "mine1.nxs", folder / "mine1.nxs")
        rc, out = program(name, folder, "mine1.nxs")
        assert rc == 1 and message in out, (name, out)


def virtual_scan(folder):
    """The script's scan made a virtual detector's from the table: without
    the scanned variables, with the first-named dataset of each row of the
    virtual table that Polvex needs, and the detector's gamma."""
    scan = script_scan("entry0", folder, "s1.nxs")
    with h5py.File(scan, "r+") as f:
        del f["entry0/data_scan/scanned_variables"]
        f[f"{INST}/Detector/virtual_cgap"] = np.float32(2.0)
        f[f"{INST}/gamma/value"] = np.float32(35.0)
        f["entry0/monitor_norm"] = np.float32(10000.0)
    return scan


VIRTUAL_NEEDED = [code(r["path"])[0].replace("<inst>", INST) for r in table("entry0 virtual")
                  if r["needed by"] != "none" and "/Det1/" not in r["path"]]


@pytest.mark.parametrize("path", [None] + VIRTUAL_NEEDED)
def test_polvex_on_a_virtual_detector_scan(tmp_path, path):
    """Polvex integrates the scan of a virtual detector built from the
    table; without a dataset the table says it needs, it reads the scan,
    cannot integrate it and fails as a run without a pattern."""
    scan = virtual_scan(tmp_path)
    if path is not None:
        with h5py.File(scan, "r+") as f:
            del f[path]
    rc, out = program("Polvex", tmp_path, "s1.nxs")
    if path is None:
        assert rc == 0 and "Writing pattern s1.xys" in out, out
    else:
        assert rc == 1 and "no scan could be integrated" in out and not (tmp_path / "s1.xys").exists(), out
