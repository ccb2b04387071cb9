"""py_vtlo_vtk under /usr/bin/python3: the scan state (scan_instrm, scan_load
and its reorientation), thresholds and detector-space arrays against the numpy
model of vtk_model, reciprocal-space points worked by hand and against the
vectorised geometry model, h5py in the same process, and references."""
import collections
import itertools
import os
import re
import subprocess
import sys

import h5py
import numpy as np
import pytest

import nexus_files as nf
import py_vtlo_vtk as v
import pymodule_docs
import vtk_model as vm
from conftest import SOURCE_DIR, assert_memory_flat, build_dir, module_env
from test_file_formats import table

F32, I32, I64 = np.float32, np.int32, np.int64
NZ, NX = 3, 4


def inst(**over):
    d = dict(name="d19", bl_frame="z-up", pixel_origin="bottomleft", ipsd=2, wave=1.0, dist=100.0, nx=NX, nz=NZ,
             dx=1.5, dz=2.0, ga_d=0.0, nu_d=0.0, x_off=0.0, y_off=0.0, z_off=0.0, ome_off=0.0, chi_off=0.0,
             phi_off=0.0)
    d.update(over)
    return d


def distinct_counts(nf_, nx=NX, nz=NZ, seed=5):
    """[frames][x][z] counts, all different."""
    return np.random.default_rng(seed).permutation(nf_ * nx * nz).astype(I32).reshape(nf_, nx, nz)


def write(path, counts, mode=1, angles=None, extra=None):
    """A scan of the institute's layout; angles: {name: per-frame values}."""
    n = counts.shape[0]
    cols = [(k, np.broadcast_to(np.asarray(a, dtype=float), n)) for k, a in (angles or {"omega": np.linspace(10, 12, n)}).items()]
    cols.append(("Monitor1", np.full(n, 1000.0)))
    nf.write_oxn(path, counts=counts, mode=mode, columns=cols, extra=extra)
    return str(path)


def outputs(n, kind=F32, order="C"):
    if order == "C":
        return np.full((n, 3), -7, dtype=kind), np.full((n, 2), -7, dtype=I64), np.full(n, -7, dtype=kind)
    return (np.full((3, n), -7, dtype=kind, order="F"), np.full((2, n), -7, dtype=I64, order="F"),
            np.full(n, -7, dtype=kind))


def cloud(path, name="d19", th=0, capacity=None, **over):
    v.scan_instrm(inst(**over))
    load = v.scan_load(str(path))
    n = load[2] if capacity is None else capacity
    pts, cells, vals = outputs(n)
    r = v.scan_to_reciprocal(name, th, pts, cells, vals)
    return load, r, pts, cells, vals


ARGS = {
    "scan_arrays": ["counts", "th", "vtk_points", "vtk_cells", "vtk_counts"],
    "scan_instrm": ["di_instrm"],
    "scan_limits": ["counts"],
    "scan_load": ["file_nexus"],
    "scan_to_reciprocal": ["name_inst", "th", "vtk_points", "vtk_cells", "vtk_counts"],
}
RESULTS = {"scan_arrays": [], "scan_instrm": None, "scan_limits": ["th", "max_count", "n_points"],
           "scan_load": ["n_points", "th", "max_count"], "scan_to_reciprocal": []}


def test_module_and_function_docs():
    """help() of the module names its functions and the order of the calls;
    help() of each gives its signature, a sentence of what it does, its
    arguments in order with their types, and its answer, the code and the
    message first; the README's table names the same arguments in order."""
    names = sorted(n for n in dir(v) if not n.startswith("__"))
    assert names == sorted(ARGS)
    functions = pymodule_docs.section(v.__doc__, "Functions")
    for n in names:
        assert any(line.startswith(n + "(") for line in functions), n
    order = " ".join(v.__doc__.split())
    assert "The order of calls: scan_instrm, then scan_load" in order
    readme = pymodule_docs.readme_arguments("py_vtlo_vtk")
    for n in names:
        doc = pymodule_docs.check_function(getattr(v, n), ARGS[n], RESULTS[n])
        assert readme[n] == ARGS[n], n
        assert "py_" + n not in doc
    with pytest.raises(TypeError):
        v.scan_load(file_nexus="x")


def keys_and_defaults(cell):
    """The backticked keys a cell opens with and the default after them."""
    m = re.match(r'((?:`\w+`, )*`\w+`)\s*(.*)', cell)
    return re.findall(r"`(\w+)`", m.group(1)), m.group(2)


def first_word(text):
    return re.match(r'("[^"]*"|[^\s:,()]+)', text.strip()).group(1)


def test_scan_instrm_defaults_stated_alike():
    """Every key of scan_instrm has its default in help(), in the README's
    table of the keys and in docs/file-formats.md's table of one detector's
    defaults, the same in all three."""
    helped = {}
    for m in re.finditer(r"^    ((?:\w+, )*\w+) \(([^)]*)\)", v.scan_instrm.__doc__, re.M):
        default = re.search(r"default (.*)", m.group(2))
        for key in m.group(1).split(", "):
            helped[key] = default and first_word(default.group(1))
    assert sorted(helped) == sorted(KEYS.split(", ")) and None not in helped.values(), helped
    page = {}
    for row in table("detector defaults"):
        names, rest = keys_and_defaults(row["`py_vtlo_vtk.scan_instrm`, without the key"])
        page.update((k, first_word(rest)) for k in names)
    assert page == helped
    readme = (SOURCE_DIR / "README.md").read_text().split("### py_vtlo_vtk\n", 1)[1].split("\n#", 1)[0]
    rows = readme.split("| key | what | default |\n|---|---|---|\n", 1)[1].split("\n\n", 1)[0].splitlines()
    stated = {}
    for line in rows:
        key_cell, _, default_cell = (c.strip() for c in line.strip("|").split(" | ", 2))
        stated.update((k, first_word(default_cell)) for k in keys_and_defaults(key_cell)[0])
    assert stated == helped


# ------------------------------------------------------------------ scan state

ORIENTATIONS = [
    # pixel_origin, bl_frame, rows mirrored, columns mirrored
    ("top-left", "z-up", True, False),
    ("top-right", "z-up", True, True),
    ("bottom-right", "z-up", False, True),
    ("bottom-left", "z-up", False, False),
    ("top-left", "z-down", False, True),
    ("top-right", "z-down", False, False),
    ("bottom-right", "z-down", True, False),
    ("bottom-left", "z-down", True, True),
]


@pytest.mark.parametrize("origin,frame,rows,cols", ORIENTATIONS)
def test_orientation_table(tmp_path, origin, frame, rows, cols):
    path = write(tmp_path / "s.nxs", distinct_counts(2))
    with h5py.File(path, "r") as f:
        raw = f[vm.DATA][()]
    want = raw.transpose(2, 1, 0)
    axes = tuple(a for a, m in ((0, rows), (1, cols)) if m)
    if axes:
        want = np.flip(want, axis=axes)
    assert np.array_equal(want, vm.oriented_counts(path, origin, frame))
    for _ in range(2):  # each load starts from the file
        load, r, pts, cells, vals = cloud(path, pixel_origin=origin, bl_frame=frame)
        assert load == (0, "", want.size, 0, int(want.max()))
        assert r == (0, "")
        assert np.array_equal(vals, want.ravel(order="F").astype(F32))


def test_failed_loads(tmp_path, capfd):
    # a message naming a file under the temporary folder, as the library's
    # record of 180 characters holds it (foundation/vtlo_globals.h)
    def held(message):
        return message[:180]

    good = write(tmp_path / "s.nxs", distinct_counts(2))
    missing = str(tmp_path / "none.nxs")
    (tmp_path / "text.nxs").write_text("not hdf5\n")
    v.scan_instrm(inst())
    assert v.scan_load(good)[0] == 0
    capfd.readouterr()
    assert v.scan_load(missing) == (1, held(f"py_scan_load: Nexus file {missing} not found"), 0, 0, 0)
    assert capfd.readouterr().out == "bl_frame: z-up  \npixel origin: bottomleft" + " " * 20 + "\n"
    pts, cells, vals = outputs(24)
    # the scan loaded before is gone: nothing to convert
    assert v.scan_to_reciprocal("d19", 0, pts, cells, vals) == (-1, "py_scan_to_reciprocal: no scan loaded")
    assert (vals == -7).all() and (pts == -7).all()
    bad = str(tmp_path / "text.nxs")
    assert v.scan_load(bad) == (1, held(f"read_nexus: error opening nexus file: {bad}: it is no HDF5 file"), 0, 0, 0)
    assert v.scan_to_reciprocal("d19", 0, pts, cells, vals) == (-1, "py_scan_to_reciprocal: no scan loaded")
    assert v.scan_load() == (-1, "py_scan_load: takes 1 argument, got 0", 0, 0, 0)
    assert v.scan_load(5) == (-1, "py_scan_load: file_nexus must be a string", 0, 0, 0)
    assert capfd.readouterr().out.count("bl_frame: ") == 1
    # a NUL ends no name early: the good file is not what it names
    assert v.scan_load(good + "\0x") == (1, held(f"py_scan_load: Nexus file {good}\0x not found"), 0, 0, 0)
    # an instrument of another size, with the columns to be mirrored
    v.scan_instrm(inst(nx=5, pixel_origin="bottom-right"))
    assert v.scan_load(good) == (-1, "py_scan_load: Scan s.nxs: entry0/data_scan/detector_data/data has the shape "
                                     "(2, 4, 3), not the described detector's (2, 5, nz) (frames, x, z)", 0, 0, 0)
    assert v.scan_to_reciprocal("d19", 0, pts, cells, vals) == (-1, "py_scan_to_reciprocal: no scan loaded")
    assert (vals == -7).all()
    # an axis that stays needs no count of its own
    v.scan_instrm(inst(nx=5))
    assert v.scan_load(good)[:2] == (0, "")


def test_calls_before_any_description_or_load(tmp_path):
    """In a new process: a conversion before any load, then a load before any
    description, answer code -1 and say so; nothing is printed or written."""
    good = write(tmp_path / "s.nxs", distinct_counts(2))
    code = ("import numpy as np, py_vtlo_vtk as v\n"
            "p, c, n = np.zeros((24, 3), np.float32), np.zeros((24, 2), np.int64), np.zeros(24, np.float32)\n"
            "print(v.scan_to_reciprocal('d19', 0, p, c, n), n.any())\n"
            f"print(v.scan_load({good!r}))\n"
            "print(v.scan_to_reciprocal('d19', 0, p, c, n), n.any())\n")
    res = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, env=module_env())
    assert res.returncode == 0, res.stderr
    assert res.stdout.splitlines() == [
        "(-1, 'py_scan_to_reciprocal: no scan loaded') False",  # (0, '') before, the arrays left as they were
        "(-1, 'py_scan_load: no detector described: call scan_instrm first', 0, 0, 0)",
        "(-1, 'py_scan_to_reciprocal: no scan loaded') False"]


def line(a, b, c):
    return f"{a:<12.12} {b:<6.6} {c:<30.30}"


def test_scan_instrm_stores_and_prints(tmp_path, capfd):
    steps = [
        # argument, the received texts, the stored texts
        ({"name": "D19", "bl_frame": "Z-DOWN", "pixel_origin": "TopLeft"},
         ("D19", "Z-DOWN", "TopLeft"), ("d19", "z-down", "topleft")),
        ({}, ("D19", "Z-DOWN", "TopLeft"), ("", "z-up", "bottomleft")),
        ({"name": "Abcdefghijklmnop", "pixel_origin": "TOP-RIGHT"},
         ("Abcdefghijkl", "Z-DOWN", "TOP-RIGHT"), ("abcdefghijkl", "z-up", "top-right")),
        ({"name": b"K12", "bl_frame": "z-up  "}, ("K12", "z-up", "TOP-RIGHT"), ("k12", "z-up", "bottomleft")),
        ({"pixel_origin": "bottom-left col-major"}, ("K12", "z-up", "bottom-left col-major"),
         ("", "z-up", "bottom-left col-major")),
    ]
    capfd.readouterr()
    for arg, received, stored in steps:
        assert v.scan_instrm(arg) is None
        assert capfd.readouterr().out.splitlines() == [line(*received), line(*stored)]
    # numpy integers for the pixel counts; the stored ordering mirrors rows
    # and columns, so the load needs them
    path = write(tmp_path / "s.nxs", distinct_counts(2))
    v.scan_instrm(inst(nx=np.int64(NX), nz=np.int32(NZ), pixel_origin="topright"))
    assert v.scan_load(path)[:2] == (0, "")


KEYS = ("name, bl_frame, pixel_origin, ipsd, wave, dist, ga_d, nu_d, nx, nz, dx, dz, x_off, y_off, z_off, "
        "ome_off, chi_off, phi_off")
R = "py_scan_instrm: "
REFUSED_DESCRIPTIONS = [
    # the arguments, the lines that refuse them, the items refused
    ((), [R + "takes 1 argument, got 0"], "di_instrm"),  # accepted without a word before
    ((inst(), "extra"), [R + "takes 1 argument, got 2"], "di_instrm"),
    (([1, 2],), [R + "di_instrm must be a dictionary, got [1, 2]"], "di_instrm"),
    (("abc",), [R + "di_instrm must be a dictionary, got 'abc'"], "di_instrm"),
    ((None,), [R + "di_instrm must be a dictionary, got None"], "di_instrm"),
    (({"foo": 1},), [R + f"di_instrm item foo is not one of its keys ({KEYS}), got 1"], "foo"),
    (({"NX": 640},), [R + f"di_instrm item NX is not one of its keys ({KEYS}), got 640"], "NX"),
    (({"nx": "abc"},), [R + "di_instrm item nx must be an int, got 'abc'"], "nx"),
    (({"nx": -5},), [R + "di_instrm item nx must be positive, got -5"], "nx"),
    (({"nz": 0},), [R + "di_instrm item nz must be positive, got 0"], "nz"),
    (({"nx": 4.0},), [R + "di_instrm item nx must be an int, got 4.0"], "nx"),
    (({"nx": True},), [R + "di_instrm item nx must be an int, got True"], "nx"),
    (({"nz": 2**31},), [R + "di_instrm item nz must be an int between -2147483648 and 2147483647, got 2147483648"],
     "nz"),
    (({"bl_frame": "sideways"},), [R + "di_instrm item bl_frame must be \"z-up\" or \"z-down\", got 'sideways'"],
     "bl_frame"),  # stored as "sidewa" before
    (({"bl_frame": "Z-DOWNxxxx"},), [R + "di_instrm item bl_frame must be \"z-up\" or \"z-down\", got 'Z-DOWNxxxx'"],
     "bl_frame"),
    (({"bl_frame": 7},), [R + "di_instrm item bl_frame must be a str, got 7"], "bl_frame"),
    (({"pixel_origin": "middle"},),
     [R + "di_instrm item pixel_origin must be a text naming top or bottom and left or right, got 'middle'"],
     "pixel_origin"),
    (({"pixel_origin": "top-bottom-left"},),
     [R + "di_instrm item pixel_origin must be a text naming top or bottom and left or right, "
      "got 'top-bottom-left'"], "pixel_origin"),
    (({"pixel_origin": "bottom-left, as seen from the sample"},),
     [R + "di_instrm item pixel_origin must be at most 30 characters, got 'bottom-left, as seen from the sample'"],
     "pixel_origin"),
    (({"ipsd": 4},), [R + "di_instrm item ipsd must be 2 or 3, got 4"], "ipsd"),
    (({"wave": -1.0},), [R + "di_instrm item wave must be 0 or more, got -1.0"], "wave"),
    (({"dist": 0.0},), [R + "di_instrm item dist must be positive, got 0.0"], "dist"),
    (({"dx": float("nan")},), [R + "di_instrm item dx must be finite, got nan"], "dx"),
    (({"dz": -1.56},), [R + "di_instrm item dz must be positive, got -1.56"], "dz"),
    (({"x_off": 1e300},), [R + "di_instrm item x_off must be finite, got 1e+300"], "x_off"),
    (({"ga_d": "30"},), [R + "di_instrm item ga_d must be a number, got '30'"], "ga_d"),
    (({"chi_off": None},), [R + "di_instrm item chi_off must be a number, got None"], "chi_off"),
    (({"name": 5},), [R + "di_instrm item name must be a str, got 5"], "name"),
    # a detector whose pixels times their size no real holds: the
    # conversion could place none of its pixels (a cylinder's vectors NaN)
    (({"nx": 640, "dx": 1e38},), [R + "di_instrm items nx and dx give a detector 640 x 1e+38 long, beyond the "
                                     "largest real, 3.4E+38"], "nx, dx"),
    (({"ipsd": 2, "nx": 4, "nz": 3, "dx": 1.0, "dz": 3e38},),
     [R + "di_instrm items nz and dz give a detector 3 x 3e+38 long, beyond the largest real, 3.4E+38"], "nz, dz"),
    (({"nx": 2**31 - 1, "nz": 2**31 - 1, "dx": 2e29, "dz": 1e30},),
     [R + "di_instrm items nx and dx give a detector 2147483647 x 2e+29 long, beyond the largest real, 3.4E+38",
      R + "di_instrm items nz and dz give a detector 2147483647 x 1e+30 long, beyond the largest real, 3.4E+38"],
     "nx, dx, nz, dz"),
    (({"nx": -5, "dist": 760.0, "foo": np.zeros(2)},),
     [R + "di_instrm item nx must be positive, got -5",
      R + f"di_instrm item foo is not one of its keys ({KEYS}), got array([0., 0.])"], "nx, foo"),
]


def test_scan_instrm_refusals(tmp_path, capfd):
    """Each refused description: None, a line naming each item refused with
    its value and what is wanted, nothing stored (the printed texts and the
    points of a later load are those of the description before), and every
    load and conversion refused, naming the items, until a description is
    accepted whole."""
    path = write(tmp_path / "s.nxs", distinct_counts(2), angles={"omega": 10.0, "gamma": 30.0})
    d = inst(ipsd=3, dist=80.0, dx=1.25, dz=2.5, x_off=0.5, ome_off=1.5, chi_off=-2.0, phi_off=3.0,
             pixel_origin="top-right", name="D19")
    pts, cells, vals = outputs(24)
    capfd.readouterr()
    assert v.scan_instrm(d) is None
    stored = capfd.readouterr().out
    assert v.scan_load(path)[:2] == (0, "")
    assert v.scan_to_reciprocal("d19", 0, pts, cells, vals) == (0, "")
    want = pts.copy()
    for args, lines, keys in REFUSED_DESCRIPTIONS:
        capfd.readouterr()
        assert v.scan_instrm(*args) is None
        out = capfd.readouterr().out
        summary = (R + f"the detector description was refused: {keys}; nothing of it is stored, and scan_load "
                   "answers -1 until a description is accepted whole")
        assert out == "\n".join(lines + [summary]) + "\n" + stored, args
        p, c, n = outputs(24)
        assert v.scan_to_reciprocal("d19", 0, p, c, n) == (
            -1, f"py_scan_to_reciprocal: the detector description was refused: {keys}")
        assert v.scan_load(path) == (-1, f"py_scan_load: the detector description was refused: {keys}", 0, 0, 0)
        assert capfd.readouterr().out == ""
        assert v.scan_to_reciprocal("d19", 0, p, c, n)[0] == -1 and (n == -7).all() and (p == -7).all()
        # the description accepted again: loads and points as before
        v.scan_instrm(d)
        assert v.scan_load(path)[:2] == (0, "")
        assert v.scan_to_reciprocal("d19", 0, p, c, n) == (0, "")
        assert np.array_equal(p, want), args
        capfd.readouterr()
    # what is checked is what is stored: a dict whose lookup makes the items
    # it lacks (offsets of -5) stores the items it holds, and the defaults
    # (0) of those it lacks
    v.scan_instrm(collections.defaultdict(lambda: -5, {k: x for k, x in d.items() if k not in ("y_off", "nu_d")}))
    assert capfd.readouterr().out == stored
    assert v.scan_load(path)[:2] == (0, "")
    assert v.scan_to_reciprocal("d19", 0, p, c, n) == (0, "") and np.array_equal(p, want)


I32_MIN, I32_MAX = -2**31, 2**31 - 1


def test_int32_arguments_at_their_limits(tmp_path):
    """The integer arguments and dict items at the ends of the 32-bit range
    reach the routine as given, and one beyond either end is refused (an
    argument) or leaves the field as it was (a dict item): never wrapped
    round, never cut."""
    # thresholds: a voxel at each end of the range is selected exactly
    c = np.array([I32_MIN, -3, 0, 7, I32_MAX - 1, I32_MAX], dtype=I32).reshape((3, 2, 1), order="F")
    for th in (I32_MIN, I32_MAX):
        pts, cells, vals = vm.detector_arrays(c, th)
        assert len(vals) == (6 if th == I32_MIN else 1)
        p, ce, n = outputs(len(vals), I32)
        assert v.scan_arrays(c, th, p, ce, n) == (0, "")
        assert np.array_equal(p, pts) and np.array_equal(ce, cells) and np.array_equal(n, vals)
    for th in (I32_MIN - 1, I32_MAX + 1):
        assert v.scan_arrays(c, th, *outputs(6, I32)) == (-1, "py_scan_arrays: error parsing arguments")
    path = write(tmp_path / "s.nxs", distinct_counts(2))
    v.scan_instrm(inst())
    assert v.scan_load(path)[:2] == (0, "")
    assert v.scan_to_reciprocal("d19", I32_MAX, *outputs(1)) == (0, "")
    assert v.scan_to_reciprocal("d19", I32_MAX + 1, *outputs(1)) == (
        -1, "py_scan_to_reciprocal: error parsing arguments")
    assert v.scan_to_reciprocal("d19", I32_MIN - 1, *outputs(1)) == (
        -1, "py_scan_to_reciprocal: error parsing arguments")
    # pixel counts in the dict: stored up to the top of the range, refused
    # (never wrapped round) below 1 and beyond it
    for key, k, stored in (("nx", I32_MAX, True), ("nz", I32_MAX, True), ("nx", I32_MIN, False),
                           ("nx", I32_MIN - 1, False), ("nz", I32_MAX + 1, False)):
        v.scan_instrm(inst(pixel_origin="topright"))
        v.scan_instrm(inst(pixel_origin="topright", **{key: k}))
        nx, nz = (k, NZ) if key == "nx" else (NX, k)
        want = (-1, f"py_scan_load: Scan s.nxs: entry0/data_scan/detector_data/data has the shape (2, {NX}, {NZ}), "
                    f"not the described detector's (2, {nx}, {nz}) (frames, x, z)")
        refused = (-1, f"py_scan_load: the detector description was refused: {key}")
        assert v.scan_load(path)[:2] == (want if stored else refused), (key, k)


def test_missing_key_then_a_real_of_minus_one(tmp_path):
    """A key left out (nu_d) takes its default, 0, not the value of the call
    before (3), and the real of -1 fetched after it is read as -1."""
    counts = distinct_counts(1)
    path = write(tmp_path / "s.nxs", counts, angles={"omega": 0.0})
    v.scan_instrm(inst(nu_d=3.0))
    d = inst(x_off=-1.0)
    del d["nu_d"]
    v.scan_instrm(d)
    assert v.scan_load(path)[:2] == (0, "")
    pts, cells, vals = outputs(counts.size)
    assert v.scan_to_reciprocal("d19", 0, pts, cells, vals) == (0, "")
    want, _, _ = vm.reciprocal(vm.oriented_counts(path), np.zeros((8, 1)), d, "4C", 0, 1.0)
    vm.assert_close_vectors(pts, want)
    for other in (inst(), d | {"nu_d": 3.0}):
        far, _, _ = vm.reciprocal(vm.oriented_counts(path), np.zeros((8, 1)), other, "4C", 0, 1.0)
        assert np.abs(far - want).max() > 1e-4


FRESH = """import numpy as np, py_vtlo_vtk as v
v.scan_instrm({desc!r})
code, msg, n, th, mx = v.scan_load({path!r})
p, c, w = np.zeros((n, 3), np.float32), np.zeros((n, 2), np.int64), np.zeros(n, np.float32)
print(code, msg, v.scan_to_reciprocal("d19", th, p, c, w))
np.save({out!r}, p)
"""


def fresh_points(tmp_path, desc, path):
    """The points of one description and one scan in a new interpreter."""
    out = str(tmp_path / "fresh.npy")
    res = subprocess.run(["/usr/bin/python3", "-c", FRESH.format(desc=desc, path=path, out=out)],
                         capture_output=True, text=True, env=module_env())
    assert res.returncode == 0, res.stderr
    assert res.stdout.splitlines()[-1] == "0  (0, '')", res.stdout
    return np.load(out)


def test_each_description_is_the_whole_detector(tmp_path):
    """Detector A (offsets, detector angles, angle offsets, a wavelength, a
    z-down frame turned top-right), then B, which leaves all of those out,
    then A again, in one process: B's points are those a new interpreter
    gives for B alone (every key it leaves out at its default), and A's are
    the same both times."""
    counts = np.random.default_rng(3).integers(0, 10, (5, 16, 6)).astype(I32)
    path = write(tmp_path / "m.nxs", counts, angles=MOVING)
    a = inst(ipsd=3, nx=16, nz=6, dist=50.0, dx=2.5, dz=3.0, x_off=4.0, y_off=-3.0, z_off=2.5, ome_off=1.5,
             chi_off=-2.0, phi_off=3.0, ga_d=20.0, nu_d=4.0, wave=1.3, pixel_origin="top-right", bl_frame="z-down")
    b = dict(ipsd=2, nx=16, nz=6, dist=60.0, dx=2.0, dz=2.0)
    seen = []
    for d in (a, b, a):
        v.scan_instrm(d)
        load = v.scan_load(path)
        pts, cells, vals = outputs(load[2])
        assert load[:2] == (0, "") and v.scan_to_reciprocal("d19", load[3], pts, cells, vals) == (0, "")
        seen.append(pts)
    assert np.array_equal(seen[0], seen[2])
    assert np.array_equal(seen[1], fresh_points(tmp_path, b, path))
    # B as the numpy model gives it: its defaults, the scan's own wavelength
    want, _, _ = vm.reciprocal(vm.oriented_counts(path), moving_angles(), b, "4C", 0, 1.1775)
    vm.assert_close_vectors(seen[1], want)
    # and A's keys kept would have moved B's points by far more
    kept = b | {k: a[k] for k in ("x_off", "y_off", "z_off", "ome_off", "chi_off", "phi_off", "ga_d", "nu_d")}
    far, _, _ = vm.reciprocal(vm.oriented_counts(path), moving_angles(), kept, "4C", 0, 1.1775)
    assert np.abs(far - want).max() > 1e-2


WAVES = [1.0, 2.0, float("nan")]


@pytest.mark.parametrize("order", list(itertools.permutations(range(len(WAVES)))))
def test_wave_zero_takes_each_scans_own(tmp_path, order):
    """One description of wave 0, then scans of 1.0, 2.0 and NaN angstrom in
    every order: each scan is converted with its own wavelength, whatever
    was converted before, and the NaN one is refused with the arrays left
    as they were, whether it comes first or after the others."""
    paths = [one_pixel(tmp_path / f"w{i}.nxs", gamma=40.0, extra=new_wave(w)) for i, w in enumerate(WAVES)]
    v.scan_instrm(inst(wave=0.0, **ONE))
    for i in order:
        assert v.scan_load(paths[i])[:2] == (0, "")
        pts, cells, vals = outputs(1)
        r = v.scan_to_reciprocal("d19", 0, pts, cells, vals)
        if np.isnan(WAVES[i]):
            assert r == (-1, f"py_scan_to_reciprocal: Scan w{i}.nxs: entry0/wavelength gives the wavelength nan, "
                             "which is not a finite number, and the described wave is below 0.001")
            assert (pts == -7).all() and (vals == -7).all()
        else:
            assert r == (0, "")
            np.testing.assert_allclose(pts[0], z4(40.0, wave=WAVES[i]), rtol=1e-6)
            # |q| = 2 sin(theta) / lambda, theta half the gamma of 40
            np.testing.assert_allclose(np.linalg.norm(pts[0]), 2 * np.sin(np.radians(20.0)) / WAVES[i], rtol=1e-6)


EXTENTS = [
    # ipsd, the width dx of the scan's NX pixels, as the refusal shows it
    # (None: accepted)
    (3, 1e38, "1e+38"),  # a cylinder: vectors NaN before
    (2, 1e38, "1e+38"),  # flat: every pixel at the limit of its gamma before
    (3, 3e38, "3e+38"),
    (2, 8.51e37, "8.51e+37"),  # 3.404e38 across, just beyond the largest real
    (3, 8.5e37, None),  # 3.4e38 across: far, but finite
    (2, 1.5, None),
]


@pytest.mark.parametrize("ipsd,dx,shown", EXTENTS)
def test_detector_extent_beyond_the_largest_real(tmp_path, capfd, ipsd, dx, shown):
    """A detector whose pixels times their size no real holds is refused
    when described (its pixels could not be placed), and every load and
    conversion answers -1 naming the keys; a detector of an extent that a
    real holds converts to finite vectors."""
    path = write(tmp_path / "s.nxs", distinct_counts(2))
    capfd.readouterr()
    load, r, pts, cells, vals = cloud(path, ipsd=ipsd, dx=dx)
    out = capfd.readouterr().out.splitlines()
    if shown is None:
        assert load[:2] == (0, "") and r == (0, "") and np.isfinite(pts).all()
        assert not any("refused" in line for line in out)
        return
    assert out[0] == f"{R}di_instrm items nx and dx give a detector {NX} x {shown} long, beyond the largest real, 3.4E+38"
    assert load == (-1, "py_scan_load: the detector description was refused: nx, dx", 0, 0, 0)
    assert r == (-1, "py_scan_to_reciprocal: the detector description was refused: nx, dx")
    assert (vals == -7).all() and (pts == -7).all()


# ---------------------------------------------------- thresholds and arrays

def check_against_model(c, th=None):
    lim = v.scan_limits(c)
    mth, mmax, mn, failed = vm.limits(c)
    if failed:
        assert lim == (-1, "scan_limits: Threshold cannot be computed", mth, mmax, mn)
    else:
        assert lim == (0, "", mth, mmax, mn)
    th = lim[2] if th is None else th
    pts, cells, vals = vm.detector_arrays(c, th)
    for order in ("C", "F"):
        p, ce, n = outputs(len(vals), I32, order)
        assert v.scan_arrays(c, th, p, ce, n) == (0, "")
        assert np.array_equal(p if order == "C" else p.T, pts)
        assert np.array_equal(ce if order == "C" else ce.T, cells)
        assert np.array_equal(n, vals)
    return lim


def big(zeros, ones, rest, order="F"):
    c = np.full(4000000, rest, dtype=I32)
    c[:zeros] = 0
    c[zeros:zeros + ones] = 1
    return c.reshape((200, 200, 100), order=order)


@pytest.mark.parametrize("order", ["C", "F"])
def test_random_arrays_against_the_model(order):
    rng = np.random.default_rng(11)
    for shape, draw in [((6, 5, 4), lambda s: rng.integers(0, 50, s)), ((7, 3, 9), lambda s: rng.poisson(2.0, s)),
                        ((1, 1, 1), lambda s: rng.integers(0, 5, s)), ((2, 8, 1), lambda s: rng.poisson(0.3, s))]:
        c = np.asarray(draw(shape), dtype=I32, order=order)
        check_against_model(c)
        check_against_model(c, th=int(np.median(c)))
    # more than MAX_VTK_POINTS voxels: the threshold is chosen
    c = np.asarray(rng.poisson(1.5, (160, 160, 150)), dtype=I32, order=order)
    lim = check_against_model(c)
    assert lim[2] >= 1 and lim[4] <= vm.MAX_VTK_POINTS


def test_the_documented_threshold_cases():
    assert check_against_model(big(1000000, 3000000, 1)) == (0, "", 1, 1, 3000000)
    assert check_against_model(big(800000, 3200000, 1, "C")) == (0, "", 2, 1, 0)
    assert v.scan_limits(big(0, 0, 999)) == (-1, "scan_limits: Threshold cannot be computed", 1000, 999, 0)
    assert v.scan_limits(big(0, 0, 1000)) == (-1, "scan_limits: Threshold cannot be computed", 1000, 1000, 4000000)
    assert v.scan_limits(np.zeros((200, 200, 100), I32)) == (0, "", 1, 0, 0)
    assert v.scan_limits(np.zeros((150, 150, 100), I32, order="F")) == (0, "", 0, 0, 2250000)
    assert check_against_model(np.array([[[5]], [[7]]], dtype=I32), th=6) == (0, "", 0, 7, 2)


def test_small_cases_and_refusals():
    c = np.array([5, 7], dtype=I32).reshape((2, 1, 1), order="F")
    p, ce, n = np.zeros((1, 3), I32), np.zeros((1, 2), I64), np.zeros(1, I32)
    assert v.scan_arrays(c, 6, p, ce, n) == (0, "")
    assert p.tolist() == [[1, 0, 0]] and ce.tolist() == [[1, 1]] and n.tolist() == [7]
    # no frames
    e = np.zeros((2, 3, 0), I32, order="F")
    assert v.scan_limits(e) == (0, "", 0, 0, 0)
    p, ce, n = outputs(2, I32)
    assert v.scan_arrays(e, 0, p, ce, n) == (0, "") and (n == -7).all()
    # capacity one short: all but the last point
    c = np.arange(24, dtype=I32).reshape((2, 3, 4), order="F")
    p, ce, n = outputs(23, I32)
    assert v.scan_arrays(c, 0, p, ce, n) == (-1, "scan_arrays: threshold inconsistent with array dimension")
    wp, wc, wn = vm.detector_arrays(c, 0)
    assert np.array_equal(p, wp[:23]) and np.array_equal(ce, wc[:23]) and np.array_equal(n, wn[:23])
    # negative counts are no voxels and never selected at th >= 0
    c = np.array([-4, 3, -1, 0, 9, -2], dtype=I32).reshape((3, 2, 1), order="F")
    assert v.scan_limits(c) == (0, "", 0, 9, 3)
    check_against_model(c)
    assert v.scan_limits(np.full((2, 2, 2), -5, I32)) == (0, "", 0, 0, 0)

    # the outputs are the caller's own arrays
    ok = np.ones((2, 2, 2), I32)
    p, ce, n = outputs(8, I32, "F")
    ids = id(p), id(ce), id(n)
    assert v.scan_arrays(ok, 1, p, ce, n) == (0, "")
    assert (id(p), id(ce), id(n)) == ids and (n == 1).all() and ce[1].tolist() == list(range(1, 9))


STRIDED = ("must be contiguous in row-major or column-major order, got a strided array: pass a copy "
           "(numpy.ascontiguousarray)")


def readonly(a):
    a.flags.writeable = False
    return a


def shape_text(name, rows, n, got):
    return (f"{name} must be of shape (n, {rows}), or ({rows}, n) in column-major order, with n at least {n} "
            f"(the length of vtk_counts), got {got}")


def det(**over):
    """Good arguments of scan_arrays: 8 voxels of count 1, arrays for 8 points."""
    a = dict(counts=np.ones((2, 2, 2), I32), th=0, vtk_points=np.full((8, 3), -7, I32),
             vtk_cells=np.full((8, 2), -7, I64), vtk_counts=np.full(8, -7, I32))
    a.update(over)
    return list(a.values())


def rec(**over):
    """Good arguments of scan_to_reciprocal on the loaded scan of 24 voxels."""
    a = dict(name_inst="d19", th=0, vtk_points=np.full((24, 3), -7, F32), vtk_cells=np.full((24, 2), -7, I64),
             vtk_counts=np.full(24, -7, F32))
    a.update(over)
    return list(a.values())


A, L, T = "py_scan_arrays: ", "py_scan_limits: ", "py_scan_to_reciprocal: "
CAPACITY = "threshold inconsistent with array dimension"
ARGUMENT_FAULTS = [
    # function, its arguments (made anew for each call), code, message
    ("scan_arrays", lambda: det()[:4], -1, A + "takes 5 arguments, got 4"),
    ("scan_arrays", lambda: det() + ["extra"], -1, A + "takes 5 arguments, got 6"),  # passed over before
    ("scan_arrays", lambda: [], -1, A + "takes 5 arguments, got 0"),
    ("scan_arrays", lambda: det(counts=np.ones((2, 2, 2), I64)), -1, A + "counts must be an int32 array, got int64"),
    ("scan_arrays", lambda: det(counts=np.ones((2, 4), I32)), -1,
     A + "counts must be a 3-dimensional array, got shape (2, 4)"),
    ("scan_arrays", lambda: det(counts=np.ones((2, 2, 2), I32).tolist()), -1, A + "counts must be a ndarray"),
    ("scan_arrays", lambda: det(counts=np.ones((4, 2, 2), I32)[::2]), -1, A + "counts " + STRIDED),
    ("scan_arrays", lambda: det(th=0.0), -1, A + "th must be a number"),
    ("scan_arrays", lambda: det(th=np.int64(0)), -1, A + "th must be a number"),
    ("scan_arrays", lambda: det(th=2**31), -1, A + "error parsing arguments"),
    ("scan_arrays", lambda: det(vtk_points=np.full((8, 3), -7, F32)), -1,
     A + "vtk_points must be an int32 array, got float32"),
    ("scan_arrays", lambda: det(vtk_points=np.full(24, -7, I32)), -1,
     A + "vtk_points must be a 2-dimensional array, got shape (24,)"),
    ("scan_arrays", lambda: det(vtk_points=np.full((8, 2), -7, I32)), -1, A + shape_text("vtk_points", 3, 8, "(8, 2)")),
    ("scan_arrays", lambda: det(vtk_points=np.full((7, 3), -7, I32)), -1, A + shape_text("vtk_points", 3, 8, "(7, 3)")),
    ("scan_arrays", lambda: det(vtk_points=np.full((0, 3), -7, I32)), -1, A + shape_text("vtk_points", 3, 8, "(0, 3)")),
    ("scan_arrays", lambda: det(vtk_points=readonly(np.full((8, 3), -7, I32))), -1,
     A + "vtk_points must be writable, got a read-only array"),
    ("scan_arrays", lambda: det(vtk_points=np.full((16, 3), -7, I32)[::2]), -1, A + "vtk_points " + STRIDED),
    ("scan_arrays", lambda: det(vtk_points=[[0, 0, 0]] * 8), -1, A + "vtk_points must be a ndarray"),
    ("scan_arrays", lambda: det(vtk_cells=np.full((8, 2), -7, I32)), -1, A + "vtk_cells must be an int64 array, got int32"),
    ("scan_arrays", lambda: det(vtk_cells=np.full((8, 3), -7, I64)), -1, A + shape_text("vtk_cells", 2, 8, "(8, 3)")),
    ("scan_arrays", lambda: det(vtk_cells=np.full((0, 2), -7, I64)), -1, A + shape_text("vtk_cells", 2, 8, "(0, 2)")),
    ("scan_arrays", lambda: det(vtk_cells=readonly(np.full((8, 2), -7, I64))), -1,
     A + "vtk_cells must be writable, got a read-only array"),
    ("scan_arrays", lambda: det(vtk_counts=np.full(8, -7, F32)), -1, A + "vtk_counts must be an int32 array, got float32"),
    ("scan_arrays", lambda: det(vtk_counts=np.full((8, 1), -7, I32)), -1,
     A + "vtk_counts must be a 1-dimensional array, got shape (8, 1)"),
    ("scan_arrays", lambda: det(vtk_counts=readonly(np.full(8, -7, I32))), -1,
     A + "vtk_counts must be writable, got a read-only array"),
    # room for no point where there are points: the capacity's refusal
    ("scan_arrays", lambda: det(vtk_counts=np.full(0, -7, I32)), -1, "scan_arrays: " + CAPACITY),
    ("scan_arrays", lambda: det(vtk_points=np.full((0, 3), -7, I32), vtk_cells=np.full((0, 2), -7, I64),
                                vtk_counts=np.full(0, -7, I32)), -1, "scan_arrays: " + CAPACITY),
    # empty where nothing is to be written: counts without frames, or no
    # voxel reaching the threshold, are no error (no point)
    ("scan_arrays", lambda: det(counts=np.ones((2, 2, 0), I32)), 0, ""),
    ("scan_arrays", lambda: det(th=2, vtk_points=np.full((0, 3), -7, I32), vtk_cells=np.full((0, 2), -7, I64),
                                vtk_counts=np.full(0, -7, I32)), 0, ""),
    ("scan_limits", lambda: [], -1, L + "takes 1 argument, got 0"),
    ("scan_limits", lambda: det()[:1] * 2, -1, L + "takes 1 argument, got 2"),
    ("scan_limits", lambda: [np.ones((2, 2, 2), I64)], -1, L + "counts must be an int32 array, got int64"),
    ("scan_limits", lambda: [np.ones((2, 2, 2), F32)], -1, L + "counts must be an int32 array, got float32"),
    ("scan_limits", lambda: [np.ones((2, 2), I32)], -1, L + "counts must be a 3-dimensional array, got shape (2, 2)"),
    ("scan_limits", lambda: [np.ones((4, 2, 2), I32)[::2]], -1, L + "counts " + STRIDED),
    ("scan_limits", lambda: [[[[1]]]], -1, L + "counts must be a ndarray"),
    ("scan_limits", lambda: [np.zeros((0, 0, 0), I32)], 0, ""),  # no voxel: th 0, max_count 0, n_points 0
    ("scan_load", lambda: [], -1, "py_scan_load: takes 1 argument, got 0"),
    ("scan_load", lambda: ["a.nxs", "b.nxs"], -1, "py_scan_load: takes 1 argument, got 2"),
    ("scan_load", lambda: [5], -1, "py_scan_load: file_nexus must be a string"),
    ("scan_load", lambda: [b"a.nxs"], -1, "py_scan_load: file_nexus must be a string"),
    ("scan_to_reciprocal", lambda: rec()[:4], -1, T + "takes 5 arguments, got 4"),
    ("scan_to_reciprocal", lambda: rec() + [None], -1, T + "takes 5 arguments, got 6"),
    ("scan_to_reciprocal", lambda: [], -1, T + "takes 5 arguments, got 0"),
    ("scan_to_reciprocal", lambda: rec(name_inst=5), -1, T + "name_inst must be a string"),
    ("scan_to_reciprocal", lambda: rec(name_inst=b"d19"), -1, T + "name_inst must be a string"),
    ("scan_to_reciprocal", lambda: rec(th=0.5), -1, T + "th must be a number"),
    ("scan_to_reciprocal", lambda: rec(th=-2**31 - 1), -1, T + "error parsing arguments"),
    ("scan_to_reciprocal", lambda: rec(vtk_points=np.full((24, 3), -7, I32)), -1,
     T + "vtk_points must be a float32 array, got int32"),
    ("scan_to_reciprocal", lambda: rec(vtk_points=np.full((24, 3), -7.0)), -1,
     T + "vtk_points must be a float32 array, got float64"),
    ("scan_to_reciprocal", lambda: rec(vtk_points=np.full(72, -7, F32)), -1,
     T + "vtk_points must be a 2-dimensional array, got shape (72,)"),
    ("scan_to_reciprocal", lambda: rec(vtk_points=np.full((24, 2), -7, F32)), -1,
     T + shape_text("vtk_points", 3, 24, "(24, 2)")),
    ("scan_to_reciprocal", lambda: rec(vtk_points=np.full((23, 3), -7, F32)), -1,
     T + shape_text("vtk_points", 3, 24, "(23, 3)")),
    ("scan_to_reciprocal", lambda: rec(vtk_points=np.full((0, 3), -7, F32)), -1,
     T + shape_text("vtk_points", 3, 24, "(0, 3)")),
    ("scan_to_reciprocal", lambda: rec(vtk_points=readonly(np.full((24, 3), -7, F32))), -1,
     T + "vtk_points must be writable, got a read-only array"),
    ("scan_to_reciprocal", lambda: rec(vtk_points=np.full((48, 3), -7, F32)[::2]), -1, T + "vtk_points " + STRIDED),
    ("scan_to_reciprocal", lambda: rec(vtk_points=[[0.0] * 3] * 24), -1, T + "vtk_points must be a ndarray"),
    ("scan_to_reciprocal", lambda: rec(vtk_cells=np.full((24, 2), -7, F32)), -1,
     T + "vtk_cells must be an int64 array, got float32"),
    ("scan_to_reciprocal", lambda: rec(vtk_cells=np.full((24, 1), -7, I64)), -1,
     T + shape_text("vtk_cells", 2, 24, "(24, 1)")),
    ("scan_to_reciprocal", lambda: rec(vtk_cells=np.full((0, 2), -7, I64)), -1,
     T + shape_text("vtk_cells", 2, 24, "(0, 2)")),
    ("scan_to_reciprocal", lambda: rec(vtk_cells=readonly(np.full((24, 2), -7, I64))), -1,
     T + "vtk_cells must be writable, got a read-only array"),
    ("scan_to_reciprocal", lambda: rec(vtk_cells=np.full((24, 4), -7, I64)[:, :2]), -1, T + "vtk_cells " + STRIDED),
    ("scan_to_reciprocal", lambda: rec(vtk_counts=np.full(24, -7.0)), -1,
     T + "vtk_counts must be a float32 array, got float64"),
    ("scan_to_reciprocal", lambda: rec(vtk_counts=np.full(24, -7, I32)), -1,
     T + "vtk_counts must be a float32 array, got int32"),
    ("scan_to_reciprocal", lambda: rec(vtk_counts=np.full((24, 1), -7, F32)), -1,
     T + "vtk_counts must be a 1-dimensional array, got shape (24, 1)"),
    ("scan_to_reciprocal", lambda: rec(vtk_counts=readonly(np.full(24, -7, F32))), -1,
     T + "vtk_counts must be writable, got a read-only array"),
    ("scan_to_reciprocal", lambda: rec(vtk_counts=np.full(0, -7, F32)), -1, T + CAPACITY),
    ("scan_to_reciprocal", lambda: rec(th=10**6, vtk_points=np.full((0, 3), -7, F32),
                                       vtk_cells=np.full((0, 2), -7, I64), vtk_counts=np.full(0, -7, F32)), 0, ""),
]


@pytest.mark.parametrize("name,make,code,msg", ARGUMENT_FAULTS, ids=[f"{f[0]}: {f[3]}" for f in ARGUMENT_FAULTS])
def test_argument_faults(tmp_path, capfd, name, make, code, msg):
    """Each wrong call: its code and the message naming the argument, no
    array given changed, nothing printed, and the loaded scan and described
    detector as they were (the same points after it)."""
    path = write(tmp_path / "s.nxs", distinct_counts(2))
    v.scan_instrm(inst(pixel_origin="top-right"))
    assert v.scan_load(path)[:2] == (0, "")
    good = rec()
    assert v.scan_to_reciprocal(*good) == (0, "")
    args = make()
    before = [a.copy() for a in args if isinstance(a, np.ndarray)]
    capfd.readouterr()
    r = getattr(v, name)(*args)
    assert r[:2] == (code, msg)
    if name in ("scan_limits", "scan_load"):
        assert r[2:] == (0, 0, 0)
    else:
        assert len(r) == 2
    after = [a for a in args if isinstance(a, np.ndarray)]
    assert all(x.dtype == y.dtype and np.array_equal(x, y) for x, y in zip(before, after))
    assert capfd.readouterr().out == ""
    again = rec()
    assert v.scan_to_reciprocal(*again) == (0, "")
    assert all(np.array_equal(x, y) for x, y in zip(again[2:], good[2:]))


def test_limits_views_the_counts(tmp_path):
    # the peak of this process's own memory (VmHWM; ru_maxrss may carry the
    # parent's peak over the spawn)
    code = ("import numpy as np, py_vtlo_vtk as v\n"
            "def peak():\n"
            "    return int(next(l for l in open('/proc/self/status') if l.startswith('VmHWM')).split()[1])\n"
            "c = np.ones((256, 1024, 256), np.int32)\n"
            "r0 = peak()\n"
            "print(v.scan_limits(c))\n"
            "print(peak() - r0, r0)\n")
    res = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, env=module_env())
    assert res.returncode == 0, res.stderr
    out = res.stdout.splitlines()
    assert out[0] == "(0, '', 2, 1, 0)"
    grown, before = map(int, out[1].split())
    assert before * 1024 > 256 * 2**20
    assert grown * 1024 < 256 * 2**20 // 10


# ------------------------------------------------------------ reciprocal space

def one_pixel(path, mode=1, extra=None, **angles):
    a = dict(omega=0.0, gamma=90.0, nu=0.0, chi=0.0, phi=0.0)
    a.update(angles)
    return write(path, np.array([[[1]]], dtype=I32), mode=mode, angles=a, extra=extra)


ONE = dict(nx=1, nz=1, dx=1.0, dz=1.0, dist=1.0)


def new_wave(w):
    def edit(f):
        del f["entry0/wavelength"]
        f["entry0/wavelength"] = np.float32(w)
    return edit


def test_points_worked_by_hand(tmp_path):
    p4 = one_pixel(tmp_path / "a.nxs")
    load, r, pts, cells, vals = cloud(p4, **ONE)
    assert load == (0, "", 1, 0, 1) and r == (0, "")
    np.testing.assert_allclose(pts, [[1, -1, 0]], atol=1e-6)
    assert cells.tolist() == [[1, 1]] and vals.tolist() == [1.0]
    nb = one_pixel(tmp_path / "nb.nxs", mode=0, omega=90.0)
    np.testing.assert_allclose(cloud(nb, **ONE)[2], [[1, 1, 0]], atol=1e-6)
    mt = one_pixel(tmp_path / "mt.nxs", mode=2, omega=90.0)
    np.testing.assert_allclose(cloud(mt, **ONE)[2], [[1, 1, 0]], atol=1e-6)
    # a four-circle scan at chi = phi = 0 agrees
    np.testing.assert_allclose(cloud(one_pixel(tmp_path / "c.nxs", omega=90.0), **ONE)[2], [[1, 1, 0]], atol=1e-6)


def z4(ga, nu=0.0, wave=1.0):
    g, n = np.radians(ga), np.radians(nu)
    return np.array([np.sin(g) * np.cos(n), np.cos(g) * np.cos(n) - 1, np.sin(n)]) / wave


def rz_t(a, x):
    c, s = np.cos(np.radians(a)), np.sin(np.radians(a))
    return np.array([c * x[0] - s * x[1], s * x[0] + c * x[1], x[2]])


def test_reciprocal_rules(tmp_path):
    p = one_pixel(tmp_path / "a.nxs", gamma=40.0, **{"2theta": 70.0})
    for name, ga in [("K12", 70.0), ("Calbrin", 70.0), ("calbrin  ", 70.0), ("k12x", 40.0), ("d19", 40.0)]:
        np.testing.assert_allclose(cloud(p, name=name, **ONE)[2][0], z4(ga), atol=1e-6, err_msg=name)
    for ga_d, ga in [(0.01, 40.0), (0.011, 0.011), (-0.011, -0.011), (-0.01, 40.0)]:
        np.testing.assert_allclose(cloud(p, ga_d=ga_d, **ONE)[2][0], z4(ga), atol=1e-6, err_msg=str(ga_d))
    np.testing.assert_allclose(cloud(p, nu_d=3.0, **ONE)[2][0], z4(40.0, 3.0), atol=1e-6)
    # the omega, chi and phi offsets
    for key, want in [("ome_off", rz_t(30.0, z4(40.0))), ("phi_off", rz_t(30.0, z4(40.0)))]:
        np.testing.assert_allclose(cloud(p, **ONE, **{key: 30.0})[2][0], want, atol=1e-6, err_msg=key)
    c, s = np.cos(np.radians(30.0)), np.sin(np.radians(30.0))
    w = z4(40.0)
    np.testing.assert_allclose(cloud(p, chi_off=30.0, **ONE)[2][0], [c * w[0] - s * w[2], w[1], s * w[0] + c * w[2]],
                               atol=1e-6)
    # canne: the canne row stands for omega
    pc = write(tmp_path / "c.nxs", np.array([[[1]]], dtype=I32), angles=dict(canne=25.0, gamma=40.0))
    with h5py.File(pc, "a") as f:
        f["entry0/instrument/omega/value"] = np.float32(5.0)
    np.testing.assert_allclose(cloud(pc, ome_off=1.0, **ONE)[2][0], rz_t(26.0, z4(40.0)), atol=1e-6)
    # the wavelength: 0 takes each scan's own (the next scan converted under
    # the same description its own, not the first one's); 0.001 is kept
    p2 = one_pixel(tmp_path / "w.nxs", gamma=40.0, extra=new_wave(2.0))
    np.testing.assert_allclose(cloud(p, wave=0.0, **ONE)[2][0], z4(40.0, wave=1.1775), rtol=1e-6)
    assert v.scan_load(p2)[0] == 0
    pts, cells, vals = outputs(1)
    assert v.scan_to_reciprocal("d19", 0, pts, cells, vals) == (0, "")
    np.testing.assert_allclose(pts[0], z4(40.0, wave=2.0), rtol=1e-6)
    np.testing.assert_allclose(cloud(p2, wave=0.001, **ONE)[2][0], z4(40.0, wave=0.001), rtol=1e-6)
    np.testing.assert_allclose(cloud(p2, wave=0.0, **ONE)[2][0], z4(40.0, wave=2.0), rtol=1e-6)


def test_reciprocal_failures(tmp_path):
    counts = distinct_counts(2)
    p = write(tmp_path / "a.nxs", counts)
    # a detector the conversion cannot use is refused when described
    for over, key in [(dict(ipsd=4), "ipsd"), (dict(dist=0.0), "dist")]:
        load, r, pts, cells, vals = cloud(p, **over)
        assert load == (-1, f"py_scan_load: the detector description was refused: {key}", 0, 0, 0)
        assert r == (-1, f"py_scan_to_reciprocal: the detector description was refused: {key}")
    unknown = write(tmp_path / "u.nxs", counts, mode=3)
    load, r, pts, cells, vals = cloud(unknown)
    assert load[:2] == (0, "") and (vals == -7).all()
    assert r == (-1, "py_scan_to_reciprocal: Scan u.nxs: entry0/instrument/SingleCrystalSettings/mode gives the "
                     "geometry mode 3, not 0 (NB), 1 (4C) or 2 (MT)")
    # a scan's wavelength that is no number above 0, where the description
    # asks for the scan's: refused, the arrays left as they were
    for w, shown in [(0.0, "0, which is not above 0"), (-1.0, "-1, which is not above 0"),
                     (float("nan"), "nan, which is not a finite number"),
                     (1e-45, "1.4013e-45, which has no finite reciprocal in single precision"),
                     (1e-30, "1e-30, which is below 0.01 angstrom"), (1000.0, "1000, which is above 100 angstrom")]:
        pw = one_pixel(tmp_path / "w.nxs", gamma=40.0, extra=new_wave(w))
        load, r, pts, cells, vals = cloud(pw, wave=0.0, **ONE)
        assert load[:2] == (0, "") and (vals == -7).all()
        assert r == (-1, f"py_scan_to_reciprocal: Scan w.nxs: entry0/wavelength gives the wavelength {shown}, and "
                         "the described wave is below 0.001")
    load, r, pts, cells, vals = cloud(p, capacity=23)
    assert r == (-1, "py_scan_to_reciprocal: threshold inconsistent with array dimension")
    assert (vals[:23] == vm.oriented_counts(p).ravel(order="F")[:23]).all()


MOVING = dict(omega=np.linspace(10, 14, 5), chi=[20, 21.5, 23, 23, 23], phi=[-30, -28, -25, -25, -25],
              gamma=[35, 35, 36.5, 36.5, 38], nu=[1.0, 1.0, 1.0, 1.0, -2.5], **{"2theta": np.full(5, 60.0)})


def moving_angles():
    rows = ["phi", "chi", "omega", "gamma", "psi", "canne", "nu", "2theta"]
    return np.array([np.broadcast_to(np.asarray(MOVING.get(r, 0.0), dtype=F32), 5) for r in rows])


@pytest.mark.parametrize("geometry,mode", [("4C", 1), ("NB", 0)])
@pytest.mark.parametrize("ipsd", [2, 3])
def test_moving_scan_against_the_geometry_model(tmp_path, geometry, mode, ipsd):
    rng = np.random.default_rng(ipsd + mode)
    counts = rng.integers(0, 10, (5, 16, 6)).astype(I32)
    p = write(tmp_path / "m.nxs", counts, mode=mode, angles=MOVING)
    d = inst(ipsd=ipsd, nx=16, nz=6, dist=50.0, dx=2.5, dz=3.0, x_off=0.5, y_off=-1.0, z_off=0.75, ome_off=0.3,
             chi_off=-0.2, phi_off=1.1, wave=1.3, pixel_origin="topright")
    load, r, pts, cells, vals = cloud(p, th=5, capacity=int((counts >= 5).sum()), **d)
    assert r == (0, "")
    oc = vm.oriented_counts(p, "topright")
    want, wcells, wvals = vm.reciprocal(oc, moving_angles(), d, geometry, 5, 1.3)
    vm.assert_close_vectors(pts, want)
    assert np.array_equal(cells, wcells) and np.array_equal(vals, wvals)
    # the same voxels in the same order as scan_arrays on the oriented counts
    q, qc, qn = outputs(len(vals), I32)
    assert v.scan_arrays(np.asfortranarray(oc), 5, q, qc, qn) == (0, "")
    assert np.array_equal(qc, cells) and np.array_equal(qn.astype(F32), vals)


# ------------------------------------------------------------- side by side

def test_h5py_keeps_working(tmp_path, capfd):
    p = write(tmp_path / "a.nxs", distinct_counts(2))
    f = h5py.File(p, "r")
    ds = f[vm.DATA]
    v.scan_instrm(inst())
    assert v.scan_load(p)[0] == 0
    assert v.scan_load(str(tmp_path / "none.nxs"))[0] == 1
    (tmp_path / "t.nxs").write_text("x")
    assert v.scan_load(str(tmp_path / "t.nxs"))[0] == 1
    assert np.array_equal(ds[()], distinct_counts(2))
    capfd.readouterr()
    with pytest.raises(KeyError):
        f["entry0/no_such_thing"]
    assert "HDF5-DIAG" not in capfd.readouterr().err
    f.close()
    with h5py.File(tmp_path / "new.h5", "w") as g:
        g["x"] = np.arange(3)
    with h5py.File(tmp_path / "new.h5", "r") as g:
        assert g["x"][()].tolist() == [0, 1, 2]


# --------------------------------------------------------------- references

def test_references_are_not_kept(tmp_path):
    p = write(tmp_path / "a.nxs", distinct_counts(2))
    c = np.ones((2, 2, 2), I32)
    ip, ic, iv = outputs(8, I32)
    rp, rc, rv = outputs(24)
    d = inst()
    name = "".join(["d", "19"])
    watched = [c, ip, ic, iv, rp, rc, rv, d, name, p]
    before = [sys.getrefcount(x) for x in watched]
    for _ in range(100):
        v.scan_arrays(c, 0, ip, ic, iv)
        v.scan_arrays(c, 0, ip, ic, rv)
        v.scan_limits(c)
        v.scan_instrm(d)
        v.scan_load(p)
        v.scan_to_reciprocal(name, 0, rp, rc, rv)
        v.scan_to_reciprocal(name, 0, ip, rc, rv)
    assert [sys.getrefcount(x) for x in watched] == before


def test_memory_stays_flat(tmp_path):
    p = write(tmp_path / "a.nxs", distinct_counts(2))
    missing = str(tmp_path / "none.nxs")
    c = np.ones((2, 2, 2), I32)
    ip, ic, iv = outputs(8, I32)
    rp, rc, rv = outputs(24)
    d = inst()

    def run(n):
        # ten calls a round, one of them a load: of the small file every
        # twentieth round (an HDF5 open costs milliseconds), else of a
        # missing one
        for i in range(n // 10):
            v.scan_instrm(d)
            v.scan_load(p if i % 20 == 0 else missing)
            v.scan_to_reciprocal("d19", 0, rp, rc, rv)
            v.scan_to_reciprocal("d19", 0, ip, rc, rv)
            v.scan_arrays(c, 0, ip, ic, iv)
            v.scan_arrays(c, 0, ip, ic, rv)
            v.scan_arrays(c, 0, ip, ic, iv[:3])
            v.scan_limits(c)
            v.scan_limits(ip)
            v.scan_instrm(5)

    n = 20000 if os.environ.get("VTLO_SWEEP_SAMPLE") else 100000
    saved = os.dup(1)
    null = os.open(os.devnull, os.O_WRONLY)
    os.dup2(null, 1)  # the prints of scan_instrm and scan_load
    try:
        assert_memory_flat(run, n)
    finally:
        os.dup2(saved, 1)
        os.close(saved)
        os.close(null)


# --------------------------------------------------------------- benchmark

def test_benchmark_script_outputs_agree(tmp_path):
    res = subprocess.run([sys.executable, str(SOURCE_DIR / "bench" / "py_vtlo_vtk.py"), "--build", str(build_dir()),
                          "--frames", "20", "--cache", str(tmp_path), "--check"], capture_output=True, text=True)
    assert res.returncode == 0, res.stdout + res.stderr
    assert "outputs equal" in res.stdout


def test_installed_module_imports(tmp_path):
    # cmake is no program of ours: it runs without the sanitizer preload
    plain = {k: x for k, x in os.environ.items() if k != "LD_PRELOAD"}
    res = subprocess.run(["cmake", "--install", str(build_dir()), "--prefix", str(tmp_path)], capture_output=True,
                         text=True, env=plain, timeout=300)
    assert res.returncode == 0, res.stderr
    site = tmp_path / "lib" / "python3.11" / "dist-packages"
    env = dict(os.environ, PYTHONPATH=str(site))
    code = "import numpy as np, py_vtlo_vtk as v; print(v.__file__, v.scan_limits(np.zeros((1, 1, 1), np.int32)))"
    res = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, env=env, cwd=tmp_path)
    assert res.returncode == 0, res.stderr
    assert res.stdout.startswith(str(site)) and res.stdout.rstrip().endswith("(0, '', 0, 0, 1)")
