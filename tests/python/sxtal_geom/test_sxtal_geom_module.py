"""py_vtlo_sxtal_geom under /usr/bin/python3: its interface, the argument
faults, equality with the library (geom_tool, ubsearch_tool) bit for bit as
float32, hand-worked values, gemmi for the UB search, and references."""
import collections
import os
import pathlib
import pydoc
import subprocess
import sys
import threading
import time

import numpy as np
import pytest

import group_texts as gt
import py_vtlo_sxtal_geom as g
from conftest import SOURCE_DIR, assert_memory_flat, build_dir
import pymodule_docs
from geometry_model import pixel_to_angles_model, z1_model, z1_nb_model
from test_ubsearch_gemmi import run_search, synthetic

F32 = np.float32


def ganu_args(**over):
    a = dict(px=10.0, pz=20.0, ga_D=30.0, nu_D=5.0, ipsd=2, npix=np.array([64, 32], dtype=np.int32),
             pisi=np.array([1.5, 2.0], dtype=F32), dist=500.0, det_offsets=np.zeros(3, dtype=F32), origin=0)
    a.update(over)
    return list(a.values())


def ub_args(q, **over):
    a = dict(spg="P 1", q=q, cell=np.array([5, 6, 7, 90, 90, 90], dtype=F32), nrefs_max=20, npairs_max=3,
             angle_min=40.0, rtol=0.2, rfac_max=0.2)
    a.update(over)
    return list(a.values())


ARGS = {
    "ganu_from_xz": ["px", "pz", "ga_D", "nu_D", "ipsd", "npix", "pisi", "dist_samp_detector", "det_offsets",
                     "origin"],
    "ubfrqcel": ["spg_id", "q", "cell", "nrefs_max", "npairs_max", "angle_min", "rtol", "rfac_max", "kwargs"],
    "z1frmd": ["wave", "ch", "ph", "ga", "om", "nu"],
    "z1frnb": ["wave", "ga", "om", "nu"],
}
RESULTS = {"ganu_from_xz": ["gamma", "nu"], "ubfrqcel": ["ubs", "rfacs"], "z1frmd": ["z1"], "z1frnb": ["z1"]}


def test_module_and_function_docs():
    """help() of the module names its functions and the order of the calls;
    help() of each gives its signature, a sentence of what it does, its
    arguments in order with their types, and its answer, the code and the
    message first; the README's table names the same arguments in the same
    order."""
    names = sorted(n for n in dir(g) if not n.startswith("__"))
    assert names == sorted(ARGS)
    text = pydoc.render_doc(g, renderer=pydoc.plaintext)
    functions = pymodule_docs.section(g.__doc__, "Functions")
    for n in names:
        assert any(line.startswith(n + "(") for line in functions), n
        assert n in text
    assert "The order of calls: ganu_from_xz" in " ".join(g.__doc__.split())
    readme = pymodule_docs.readme_arguments("py_vtlo_sxtal_geom")
    for n in names:
        doc = pymodule_docs.check_function(getattr(g, n), ARGS[n], RESULTS[n])
        assert readme[n] == ARGS[n], n
        assert "py_" + n not in doc
    ganu = pydoc.render_doc(g.ganu_from_xz, renderer=pydoc.plaintext)
    assert ganu.index("px : float") < ganu.index("ipsd : int") < ganu.index(
        "npix : numpy.ndarray of int32, shape (2,)") < ganu.index("origin : int")
    # every length of a detector in mm, the offsets too, and where pixel 1,1
    # lies without an ordering in the instrument file and in py_vtlo_vtk
    params = pymodule_docs.section(g.ganu_from_xz.__doc__, "Parameters")
    described = {}
    for line in params:
        if not line.startswith(" "):
            name = line.split(" : ")[0]
        described[name] = described.get(name, "") + " " + line.strip()
    for name in ("pisi", "dist_samp_detector", "det_offsets"):
        assert " mm" in described[name], name
    assert "bottom right, 2" in described["origin"] and '"bottomleft", is 3' in " ".join(described["origin"].split())
    assert "lengths in mm" in " ".join(g.__doc__.split())
    with pytest.raises(TypeError):
        g.z1frnb(wave=1.0, ga=0.0, om=0.0, nu=0.0)


def zeros_like_failure(value, n):
    return isinstance(value, np.ndarray) and value.dtype == np.float64 and value.shape == (n,) and not value.any()


q2 = np.array([[0.2, 0.0, 0.0], [0.0, 1 / 6, 0.0]], dtype=F32).T.copy(order="F")
GOOD = {
    "ganu_from_xz": ganu_args(),
    "ubfrqcel": ub_args(q2),
    "z1frmd": [1.5, 10.0, 20.0, 30.0, 40.0, 5.0],
    "z1frnb": [1.0, 20.0, 10.0, 5.0],
}


def given(name, **over):
    """The good arguments of a function with some replaced by name."""
    a = list(GOOD[name])
    for k, value in over.items():
        a[ARGS[name].index(k)] = value
    return a


def strided(n, dtype=F32):
    return np.ones(2 * n, dtype)[::2]


STRIDED = ("must be contiguous in row-major or column-major order, got a strided array: pass a copy "
           "(numpy.ascontiguousarray)")
CELL = "cell must hold three positive lengths and three angles between 0 and 180 degrees"
cell6 = np.array([5, 6, 7, 90, 90, 90], dtype=F32)

FAULTS = [
    # function, arguments, message (every code -1)
    # the number of arguments, too few and too many
    ("ganu_from_xz", GOOD["ganu_from_xz"][:9], "py_ganu_from_xz: takes 10 arguments, got 9"),
    ("ganu_from_xz", GOOD["ganu_from_xz"] + ["ignored?"], "py_ganu_from_xz: takes 10 arguments, got 11"),
    ("ganu_from_xz", [], "py_ganu_from_xz: takes 10 arguments, got 0"),
    ("ubfrqcel", GOOD["ubfrqcel"][:7], "py_ubfrqcel: takes 8 or 9 arguments, got 7"),
    ("ubfrqcel", GOOD["ubfrqcel"] + [{}, {}], "py_ubfrqcel: takes 8 or 9 arguments, got 10"),
    ("z1frmd", GOOD["z1frmd"][:5], "py_z1frmd: takes 6 arguments, got 5"),
    ("z1frmd", GOOD["z1frmd"] + [0.0], "py_z1frmd: takes 6 arguments, got 7"),
    ("z1frnb", GOOD["z1frnb"][:3], "py_z1frnb: takes 4 arguments, got 3"),
    ("z1frnb", GOOD["z1frnb"] + [0.0], "py_z1frnb: takes 4 arguments, got 5"),
    # scalars of the wrong type; the first faulty argument in order is named
    ("ganu_from_xz", given("ganu_from_xz", ipsd=2.0), "py_ganu_from_xz: ipsd must be a number"),
    ("ganu_from_xz", given("ganu_from_xz", px=np.float32(1)), "py_ganu_from_xz: px must be a number"),
    ("ganu_from_xz", given("ganu_from_xz", pz="x", ipsd=2.0), "py_ganu_from_xz: pz must be a number"),
    ("ganu_from_xz", given("ganu_from_xz", origin=2**31), "py_ganu_from_xz: error parsing arguments"),
    ("ubfrqcel", given("ubfrqcel", spg_id="\ud800"), "py_ubfrqcel: error parsing arguments"),
    ("ubfrqcel", given("ubfrqcel", spg_id=5), "py_ubfrqcel: spg_id must be a string"),
    ("ubfrqcel", given("ubfrqcel", nrefs_max=np.int32(3)), "py_ubfrqcel: nrefs_max must be a number"),
    ("z1frmd", given("z1frmd", om="om"), "py_z1frmd: om must be a number"),
    # scalars out of range
    ("ganu_from_xz", given("ganu_from_xz", ipsd=True), "py_ganu_from_xz: ipsd must be 2 or 3"),
    ("ganu_from_xz", given("ganu_from_xz", ipsd=4), "py_ganu_from_xz: ipsd must be 2 or 3"),
    ("ganu_from_xz", given("ganu_from_xz", px=np.nan), "py_ganu_from_xz: px must be finite"),
    ("ganu_from_xz", given("ganu_from_xz", nu_D=np.inf), "py_ganu_from_xz: nu_D must be finite"),
    ("ganu_from_xz", given("ganu_from_xz", dist_samp_detector=0.0),
     "py_ganu_from_xz: dist_samp_detector must be positive"),
    ("ganu_from_xz", given("ganu_from_xz", dist_samp_detector=-500), "py_ganu_from_xz: dist_samp_detector must be positive"),
    ("z1frnb", given("z1frnb", wave=0.0), "py_z1frnb: wave must be positive"),  # a vector of NaN before
    ("z1frnb", given("z1frnb", wave=-1.2), "py_z1frnb: wave must be positive"),
    ("z1frnb", given("z1frnb", wave=np.nan), "py_z1frnb: wave must be finite"),
    ("z1frnb", given("z1frnb", ga=1e300), "py_z1frnb: ga must be finite"),  # beyond float32
    ("z1frmd", given("z1frmd", wave=0.0), "py_z1frmd: wave must be positive"),
    ("z1frmd", given("z1frmd", wave=-1), "py_z1frmd: wave must be positive"),
    # positive as a double, but 0 in float32 or with no finite reciprocal
    # there: [nan, nan, nan] (1e-45) and [inf, nan, nan] (1e-40) before
    ("z1frnb", given("z1frnb", wave=1e-45), "py_z1frnb: wave must be positive"),
    ("z1frnb", given("z1frnb", wave=1e-40), "py_z1frnb: wave must be positive"),
    ("z1frnb", given("z1frnb", wave=1e-50), "py_z1frnb: wave must be positive"),
    ("z1frmd", given("z1frmd", wave=1e-45), "py_z1frmd: wave must be positive"),
    ("z1frmd", given("z1frmd", wave=2.9e-39), "py_z1frmd: wave must be positive"),
    ("z1frmd", given("z1frmd", om=np.nan), "py_z1frmd: om must be finite"),
    ("ubfrqcel", given("ubfrqcel", angle_min=-1.0), "py_ubfrqcel: angle_min must be between 0 and 180"),
    ("ubfrqcel", given("ubfrqcel", angle_min=181), "py_ubfrqcel: angle_min must be between 0 and 180"),
    ("ubfrqcel", given("ubfrqcel", rtol=-0.1), "py_ubfrqcel: rtol must be 0 or more"),
    ("ubfrqcel", given("ubfrqcel", rtol=np.nan), "py_ubfrqcel: rtol must be finite"),
    ("ubfrqcel", given("ubfrqcel", rfac_max=-np.inf), "py_ubfrqcel: rfac_max must be finite"),
    # each array: element type, dimensions, length, emptiness, memory, values
    ("ganu_from_xz", given("ganu_from_xz", npix=[64, 32]), "py_ganu_from_xz: npix must be a ndarray"),
    ("ganu_from_xz", given("ganu_from_xz", npix=np.array([64, 32])),
     "py_ganu_from_xz: npix must be an int32 array, got int64"),
    ("ganu_from_xz", given("ganu_from_xz", npix=np.array([[64], [32]], np.int32)),
     "py_ganu_from_xz: npix must be a 1-dimensional array, got shape (2, 1)"),
    ("ganu_from_xz", given("ganu_from_xz", npix=np.array([64, 32, 1], np.int32)),
     "py_ganu_from_xz: npix must hold 2 values, got 3"),
    ("ganu_from_xz", given("ganu_from_xz", npix=np.array([], np.int32)), "py_ganu_from_xz: npix must hold 2 values, got 0"),
    ("ganu_from_xz", given("ganu_from_xz", npix=strided(2, np.int32)), "py_ganu_from_xz: npix " + STRIDED),
    ("ganu_from_xz", given("ganu_from_xz", npix=np.array([0, 256], np.int32)),
     "py_ganu_from_xz: npix must hold positive values"),
    ("ganu_from_xz", given("ganu_from_xz", pisi=np.array([1.0, 1.0])),
     "py_ganu_from_xz: pisi must be a float32 array, got float64"),  # numpy's default type
    ("ganu_from_xz", given("ganu_from_xz", pisi=np.array([1.0, 1.0], ">f4")),
     "py_ganu_from_xz: pisi must be a float32 array in the machine's byte order, got >f4"),
    ("ganu_from_xz", given("ganu_from_xz", pisi=np.ones(3, dtype=F32)), "py_ganu_from_xz: pisi must hold 2 values, got 3"),
    ("ganu_from_xz", given("ganu_from_xz", pisi=np.ones(0, dtype=F32)), "py_ganu_from_xz: pisi must hold 2 values, got 0"),
    ("ganu_from_xz", given("ganu_from_xz", pisi=np.ones((1, 2), dtype=F32)),
     "py_ganu_from_xz: pisi must be a 1-dimensional array, got shape (1, 2)"),
    ("ganu_from_xz", given("ganu_from_xz", pisi=np.array([1.5, -2.0], F32)),
     "py_ganu_from_xz: pisi must hold positive values"),
    ("ganu_from_xz", given("ganu_from_xz", pisi=np.array([1.5, np.nan], F32)),
     "py_ganu_from_xz: pisi must hold finite values"),
    # a detector, or a point, farther from the centre than a real holds:
    # angles NaN (a cylinder) or at the limits of gamma (flat) before
    ("ganu_from_xz", given("ganu_from_xz", ipsd=3, pisi=np.array([1e38, 2.0], F32)),
     "py_ganu_from_xz: npix and pisi give a detector 64 x 1e+38 long along x, beyond the largest real, 3.4E+38"),
    ("ganu_from_xz", given("ganu_from_xz", pisi=np.array([1e38, 2.0], F32)),
     "py_ganu_from_xz: npix and pisi give a detector 64 x 1e+38 long along x, beyond the largest real, 3.4E+38"),
    ("ganu_from_xz", given("ganu_from_xz", pisi=np.array([1.5, 1.1e37], F32)),
     "py_ganu_from_xz: npix and pisi give a detector 32 x 1.1e+37 long along z, beyond the largest real, 3.4E+38"),
    ("ganu_from_xz", given("ganu_from_xz", px=1e30, pisi=np.array([1e10, 2.0], F32)),
     "py_ganu_from_xz: px 1e+30 on pixels of 1e+10 lies beyond the largest real, 3.4E+38, from the centre"),
    ("ganu_from_xz", given("ganu_from_xz", ipsd=3, pz=-1e37, pisi=np.array([1.5, 100.0], F32)),
     "py_ganu_from_xz: pz -1e+37 on pixels of 100 lies beyond the largest real, 3.4E+38, from the centre"),
    ("ganu_from_xz", given("ganu_from_xz", det_offsets=np.zeros(3)),
     "py_ganu_from_xz: det_offsets must be a float32 array, got float64"),
    ("ganu_from_xz", given("ganu_from_xz", det_offsets=np.zeros(2, F32)),
     "py_ganu_from_xz: det_offsets must hold 3 values, got 2"),
    ("ganu_from_xz", given("ganu_from_xz", det_offsets=np.zeros(0, F32)),
     "py_ganu_from_xz: det_offsets must hold 3 values, got 0"),
    ("ganu_from_xz", given("ganu_from_xz", det_offsets=np.array([0, np.inf, 0], F32)),
     "py_ganu_from_xz: det_offsets must hold finite values"),
    ("ubfrqcel", given("ubfrqcel", q=q2.astype(np.float64)), "py_ubfrqcel: q must be a float32 array, got float64"),
    ("ubfrqcel", given("ubfrqcel", q=np.array([0.2, 0.0, 0.0], F32)),
     "py_ubfrqcel: q must be a 2-dimensional array, got shape (3,)"),
    ("ubfrqcel", given("ubfrqcel", q=np.zeros((2, 3, 1), F32)),
     "py_ubfrqcel: q must be a 2-dimensional array, got shape (2, 3, 1)"),
    ("ubfrqcel", given("ubfrqcel", q=np.zeros((0, 3), F32)), "py_ubfrqcel: q must not be empty, got shape (0, 3)"),
    ("ubfrqcel", given("ubfrqcel", q=np.zeros((3, 0), F32, order="F")),
     "py_ubfrqcel: q must not be empty, got shape (3, 0)"),
    ("ubfrqcel", given("ubfrqcel", q=np.zeros((4, 3), F32)[::2]), "py_ubfrqcel: q " + STRIDED),
    ("ubfrqcel", given("ubfrqcel", q=np.zeros((2, 4), F32, order="F")),
     "ubfrqcel: q must hold three components per vector"),
    ("ubfrqcel", given("ubfrqcel", q=np.zeros((1, 3), F32)), "ubfrqcel: q must hold three components per vector"),
    ("ubfrqcel", given("ubfrqcel", q=np.array([[0.2], [0.0], [0.0]], F32, order="F")),
     "ubfrqcel: At least two reflections must be given"),
    ("ubfrqcel", given("ubfrqcel", cell=cell6.astype(np.float64)), "py_ubfrqcel: cell must be a float32 array, got float64"),
    ("ubfrqcel", given("ubfrqcel", cell=cell6[:5]), "py_ubfrqcel: cell must hold 6 values, got 5"),
    ("ubfrqcel", given("ubfrqcel", cell=cell6[:0]), "py_ubfrqcel: cell must hold 6 values, got 0"),
    ("ubfrqcel", given("ubfrqcel", cell=cell6.reshape(2, 3)),
     "py_ubfrqcel: cell must be a 1-dimensional array, got shape (2, 3)"),
    ("ubfrqcel", given("ubfrqcel", cell=np.array([5, 6, np.nan, 90, 90, 90], F32)),
     "py_ubfrqcel: cell must hold finite values"),
    ("ubfrqcel", given("ubfrqcel", cell=np.array([-5, 6, 7, 90, 90, 90], F32)), "py_ubfrqcel: " + CELL),
    ("ubfrqcel", given("ubfrqcel", cell=np.array([5, 6, 7, 90, 180, 90], F32)), "py_ubfrqcel: " + CELL),
    # a cell that cannot close (the library's code 1 and its own words before)
    ("ubfrqcel", given("ubfrqcel", cell=np.array([5, 5, 5, 10, 10, 170], F32)),
     "py_ubfrqcel: cell 5 5 5 10 10 170 closes no cell of a volume above 1e-05"),
    ("ubfrqcel", given("ubfrqcel", cell=np.array([5, 6, 7, 120, 120, 120], F32)),
     "py_ubfrqcel: cell 5 6 7 120 120 120 closes no cell of a volume above 1e-05"),
    ("ubfrqcel", given("ubfrqcel", cell=np.array([0.02, 0.02, 0.02, 90, 90, 90], F32)),
     "py_ubfrqcel: cell 0.02 0.02 0.02 90 90 90 closes no cell of a volume above 1e-05"),
    ("ubfrqcel", given("ubfrqcel", cell=np.array([1e30, 1e30, 1e30, 90, 90, 90], F32)),
     "py_ubfrqcel: cell 1e+30 1e+30 1e+30 90 90 90 closes no cell of a volume above 1e-05"),
    # the dict of options: no dict, an unknown key, a value of another kind
    ("ubfrqcel", GOOD["ubfrqcel"] + ["x"], "py_ubfrqcel: kwargs must be a dictionary"),
    ("ubfrqcel", GOOD["ubfrqcel"] + [{"filename": 5}], "py_ubfrqcel: kwargs item filename must be a str, got 5"),
    ("ubfrqcel", GOOD["ubfrqcel"] + [{"filename": None}], "py_ubfrqcel: kwargs item filename must be a str, got None"),
    ("ubfrqcel", GOOD["ubfrqcel"] + [{"filename": ""}],
     "py_ubfrqcel: kwargs item filename must be a file name, got ''"),
    ("ubfrqcel", GOOD["ubfrqcel"] + [{"file": "ub.lst"}],
     "py_ubfrqcel: kwargs item file is not one of its keys (filename), got 'ub.lst'"),
    ("ubfrqcel", GOOD["ubfrqcel"] + [{1: "ub.lst"}],
     "py_ubfrqcel: kwargs item 1 is not one of its keys (filename), got 'ub.lst'"),
]


@pytest.mark.parametrize("name,args,msg", FAULTS, ids=[f"{f[0]}: {f[2]}" for f in FAULTS])
def test_argument_faults(name, args, msg):
    """Each wrong call: code -1, the message naming the argument, the failure
    values, the arrays given unchanged, and the good call answering as
    before."""
    before = [a.copy() for a in args if isinstance(a, np.ndarray)]
    good = getattr(g, name)(*GOOD[name])
    r = getattr(g, name)(*args)
    assert r[:2] == (-1, msg)
    if name == "ganu_from_xz":
        assert r[2:] == (0.0, 0.0)
    elif name == "ubfrqcel":
        assert len(r) == 4 and zeros_like_failure(r[2], 1) and zeros_like_failure(r[3], 1)
    else:
        assert len(r) == 3 and zeros_like_failure(r[2], 3)
    after = [a for a in args if isinstance(a, np.ndarray)]
    assert all(x.dtype == y.dtype and np.array_equal(x, y, equal_nan=x.dtype.kind == "f") for x, y in zip(before, after))
    again = getattr(g, name)(*GOOD[name])
    assert again[:2] == good[:2] == (0, "")
    assert all(np.array_equal(x, y) for x, y in zip(again[2:], good[2:]))


I32_MIN, I32_MAX = -2**31, 2**31 - 1


def test_int32_arguments_at_their_limits():
    """Every integer argument at the ends of the 32-bit range reaches the
    routine as given (its own answer follows), and one beyond either end is
    refused as a parse failure: never wrapped round, never cut."""
    cell_par = (10, 10, 10, 90, 90, 90)
    _, _, q = synthetic(cell_par, 206, 0.25, 12, 20261219)
    ub = ["I a -3", np.asfortranarray(q.T), np.array(cell_par, dtype=F32), 20, 3, 40.0, 0.01, 0.2]
    base = g.ubfrqcel(*ub)
    all_pairs = g.ubfrqcel(*(ub[:4] + [1000] + ub[5:]))
    assert base[0] == 0 and all_pairs[0] == 0
    other_origin = g.ganu_from_xz(*ganu_args(origin=4))
    assert other_origin[0] == 0
    unknown = (-1, "py_ganu_from_xz: ipsd must be 2 or 3", 0.0, 0.0)
    below = "ubfrqcel: nqmax, npairs_max and nubs_max must be at least 1"
    cases = [
        # function, arguments, what a value at the limits gives: (at -2^31, at 2^31 - 1)
        ("ganu_from_xz", lambda k: ganu_args(ipsd=k), (unknown, unknown)),
        ("ganu_from_xz", lambda k: ganu_args(origin=k), (other_origin, other_origin)),
        ("ubfrqcel", lambda k: ub[:3] + [k] + ub[4:], ((-1, below), base)),
        ("ubfrqcel", lambda k: ub[:4] + [k] + ub[5:], ((-1, below), all_pairs)),
    ]
    for name, args, (at_min, at_max) in cases:
        f = getattr(g, name)
        for k, want in ((I32_MIN, at_min), (I32_MAX, at_max)):
            r = f(*args(k))
            if name == "ubfrqcel" and r[0] == 0:
                assert r[:2] == want[:2] and np.array_equal(r[2], want[2]) and np.array_equal(r[3], want[3])
            else:
                assert r[:len(want)] == want, (name, k, r)
        for k in (I32_MIN - 1, I32_MAX + 1):
            r = f(*args(k))
            assert r[:2] == (-1, f"py_{name}: error parsing arguments"), (name, k, r)


def test_lenient_arguments():
    """An int or a numpy float64 where a number is wanted; the options None
    or {} and a listing named as bytes; an array contiguous in both orders."""
    base = g.ganu_from_xz(*ganu_args(px=512.0))
    assert base[0] == 0
    assert g.ganu_from_xz(*ganu_args(px=512)) == base
    assert g.ganu_from_xz(*ganu_args(px=np.float64(512))) == base
    assert g.ganu_from_xz(*ganu_args(px=512.0, origin=7)) == g.ganu_from_xz(*ganu_args(px=512.0, origin=3))
    assert g.z1frnb(1.0, 20.0, 10.0, 5.0)[:2] == (0, "")
    ub = g.ubfrqcel(*GOOD["ubfrqcel"])
    assert ub[:2] == (0, "")
    # a dict whose lookup makes a "filename" it lacks (5) holds no option
    for extra in (None, {}, collections.defaultdict(lambda: 5)):
        r = g.ubfrqcel(*(GOOD["ubfrqcel"] + [extra]))
        assert r[:2] == (0, "") and np.array_equal(r[2], ub[2]) and np.array_equal(r[3], ub[3])


def geometry_table():
    """Seeded random inputs: (ganu arguments, z1frmd arguments, z1frnb arguments) per row, every value a float32."""
    rng = np.random.default_rng(20261219)
    rows = []
    for _ in range(40):
        ipsd = int(rng.choice([2, 3]))
        ganu = [float(F32(rng.uniform(0, 64))), float(F32(rng.uniform(0, 32))), float(F32(rng.uniform(-60, 60))),
                float(F32(rng.uniform(-10, 10))), ipsd, 64, 32, float(F32(rng.uniform(0.5, 2))),
                float(F32(rng.uniform(0.5, 2))), float(F32(rng.uniform(300, 800))),
                float(F32(rng.uniform(-5, 5))), float(F32(rng.uniform(-5, 5))), float(F32(rng.uniform(-5, 5))),
                int(rng.integers(0, 4))]
        w, a = [float(F32(rng.uniform(0.5, 3)))], [float(F32(rng.uniform(-90, 90))) for _ in range(5)]
        rows.append((ganu, w + a, w + a[2:5]))
    return rows


def module_ganu(a):
    return g.ganu_from_xz(a[0], a[1], a[2], a[3], a[4], np.array(a[5:7], dtype=np.int32),
                          np.array(a[7:9], dtype=F32), a[9], np.array(a[10:13], dtype=F32), a[13])


def test_equal_to_the_library(tool):
    lines, calls = [], []
    for ganu, md, nb in geometry_table():
        lines += ["ganu " + " ".join("%.9g" % x for x in ganu), "z1frmd " + " ".join("%.9g" % x for x in md),
                  "z1frnb " + " ".join("%.9g" % x for x in nb)]
        calls += [("ganu", ganu), ("z1frmd", md), ("z1frnb", nb)]
    out = tool("geom_tool", input_text="\n".join(lines) + "\n").splitlines()
    assert len(out) == len(calls)
    for (kind, args), line in zip(calls, out):
        want = [F32(float(x)) for x in line.split()]
        if kind == "ganu":
            r = module_ganu(args)
            assert r[0] == int(want[2])
            if r[0] == 0:
                assert (F32(r[2]), F32(r[3])) == (want[0], want[1])
        else:
            r = getattr(g, kind)(*args)
            assert r[0] == 0
            assert r[2].dtype == F32 and list(r[2]) == want[:3]


def test_against_the_numpy_model():
    """The shared numpy model of the geometry, on the same table, within float32 rounding."""
    for ganu, md, nb in geometry_table():
        px, pz, ga_D, nu_D, ipsd, nh, nv, cg, ag, dist = ganu[:10]
        r = module_ganu(ganu)
        assert r[0] == 0
        ga, nu = pixel_to_angles_model(ipsd, dist, nh, nv, cg, ag, np.array(ganu[10:13]), 1, ga_D, nu_D, px, pz,
                                       ganu[13])
        assert (r[2] - ga + 180) % 360 - 180 == pytest.approx(0, abs=1e-3)
        assert r[3] == pytest.approx(nu, abs=1e-3)
        wave, ch, ph, ga1, om, nu1 = md
        np.testing.assert_allclose(g.z1frmd(*md)[2], z1_model(wave, om, ch, ph, ga1, nu1), rtol=0, atol=2e-6 / wave)
        np.testing.assert_allclose(g.z1frnb(*nb)[2], z1_nb_model(*nb), rtol=0, atol=2e-6 / wave)


def test_values_worked_by_hand():
    def ganu(px, pz, ga_D, nu_D, ipsd, n, d, dist, origin):
        return g.ganu_from_xz(px, pz, ga_D, nu_D, ipsd, np.array([n, n], dtype=np.int32),
                              np.array([d, d], dtype=F32), dist, np.zeros(3, dtype=F32), origin)
    # the centre of a flat detector of 64 x 64 pixels (pixel k centred on k + 0.5)
    r = ganu(32.5, 32.5, 25.0, 7.0, 2, 64, 1.0, 400.0, 0)
    assert r[0] == 0 and r[2] == pytest.approx(25.0, abs=1e-4) and r[3] == pytest.approx(7.0, abs=1e-4)
    r3 = ganu(2.0, 2.0, 0.0, 0.0, 2, 2, 1.0, 1.0, 3)
    assert r3[2] == pytest.approx(26.565, abs=1e-3) and r3[3] == pytest.approx(24.095, abs=1e-3)
    r0 = ganu(2.0, 2.0, 0.0, 0.0, 2, 2, 1.0, 1.0, 0)
    assert r0[3] == pytest.approx(-r3[3], abs=1e-3)
    np.testing.assert_allclose(g.z1frnb(1.0, 90.0, 90.0, 0.0)[2], [1, 1, 0], atol=1e-6)
    np.testing.assert_allclose(g.z1frmd(1.5, 0.0, 0.0, 40.0, 15.0, 3.0)[2], g.z1frnb(1.5, 40.0, 15.0, 3.0)[2],
                               atol=1e-6)


def test_ubfrqcel_against_gemmi_and_the_library(tool):
    cell_par = (10, 10, 10, 90, 90, 90)
    cell, ub_true, q = synthetic(cell_par, 206, 0.25, 12, 20261219)
    cell_arr = np.array(cell_par, dtype=F32)
    r_f = g.ubfrqcel("I a -3", np.asfortranarray(q.T), cell_arr, 20, 3, 40.0, 0.01, 0.2)
    r_c = g.ubfrqcel("I a -3", np.ascontiguousarray(q), cell_arr, 20, 3, 40.0, 0.01, 0.2)
    assert r_f[:2] == (0, "")
    assert np.array_equal(r_f[2], r_c[2]) and np.array_equal(r_f[3], r_c[3])
    ubs, rf = r_f[2], r_f[3]
    assert ubs.dtype == F32 and ubs.flags.f_contiguous and ubs.shape == (3, 3, rf.shape[0])
    assert list(rf) == sorted(rf)
    best = ubs[:, :, 0].astype(float)
    h = np.linalg.solve(best, q.T.astype(float))
    np.testing.assert_allclose(h, np.rint(h), atol=0.01)
    gs = np.array(cell.reciprocal_metric_tensor().as_mat33().tolist())
    np.testing.assert_allclose(best.T @ best, gs, rtol=1e-4, atol=1e-7)
    ierr, msg, rfacs, mats = run_search(tool, "I a -3", cell_par, q, rtol=0.01)
    assert ierr == 0 and len(mats) == rf.shape[0]
    for j, (rr, m) in enumerate(zip(rfacs, mats)):
        assert F32(rr) == rf[j]
        assert np.array_equal(m.astype(F32), ubs[:, :, j])


CELLS = [  # lengths and angles, about the bounds of a cell that closes
    (5, 5, 5, 10, 10, 170), (5, 5, 5, 10, 10, 19.9), (5, 5, 5, 10, 10, 20.1), (5, 6, 7, 120, 120, 119),
    (5, 6, 7, 120, 120, 120), (5, 6, 7, 120, 120, 121), (5, 5, 5, 170, 170, 170), (5, 5, 5, 100, 100, 159),
    (0.022, 0.022, 0.022, 90, 90, 90), (0.021, 0.021, 0.021, 90, 90, 90), (1e12, 1e12, 1e12, 90, 90, 90),
    (1e13, 1e13, 1e13, 90, 90, 90), (5, 6, 7, 60, 70, 80), (10, 10, 10, 90, 90, 90),
]


def test_ubfrqcel_cells_that_close_as_gemmi_says():
    """A cell is refused, code -1 with its six values, exactly when gemmi
    gives it no volume above 1e-05 that single precision holds; a cell that
    closes reaches the search, and no cell gives the library's code 1."""
    import gemmi
    cell_par = (10, 10, 10, 90, 90, 90)
    _, _, q = synthetic(cell_par, 206, 0.25, 12, 20261219)
    for c in CELLS:
        vol = gemmi.UnitCell(*c).volume
        closes = bool(np.isfinite(vol) and 1e-5 < vol < np.finfo(F32).max)
        r = g.ubfrqcel("P 1", np.asfortranarray(q.T), np.array(c, dtype=F32), 20, 3, 40.0, 0.01, 0.2)
        shown = " ".join(f"{x:g}" for x in np.array(c, dtype=F32))
        if closes:
            assert r[0] in (0, -1) and not r[1].startswith("py_ubfrqcel: cell"), (c, r[:2])
        else:
            assert r[:2] == (-1, f"py_ubfrqcel: cell {shown} closes no cell of a volume above 1e-05"), c


def test_ubfrqcel_options_and_listing(tmp_path, capfd):
    cell_par = (10, 10, 10, 90, 90, 90)
    _, _, q = synthetic(cell_par, 206, 0.25, 12, 7)
    args = ["I a -3", np.asfortranarray(q.T), np.array(cell_par, dtype=F32), 20, 3, 40.0, 0.01, 0.2]
    base = g.ubfrqcel(*args)
    for extra in ({}, None):
        r = g.ubfrqcel(*(args + [extra]))
        assert r[0] == 0 and np.array_equal(r[2], base[2])
    listing = tmp_path / "ub.lst"
    listing.write_text("old\n")
    r = g.ubfrqcel(*(args + [{"filename": str(listing)}]))
    assert r[0] == 0 and np.array_equal(r[2], base[2])
    assert listing.read_text() != "old\n" and len(listing.read_text()) > 0
    bytes_listing = tmp_path / "ub_bytes.lst"
    assert g.ubfrqcel(*(args + [{"filename": str(bytes_listing).encode()}]))[0] == 0
    assert bytes_listing.read_text() == listing.read_text()
    # a refused option is refused before any work: no listing is written
    refused = tmp_path / "refused.lst"
    r = g.ubfrqcel(*(args + [{"filename": str(refused), "nubs_max": 3}]))
    assert r[:2] == (-1, "py_ubfrqcel: kwargs item nubs_max is not one of its keys (filename), got 3")
    assert not refused.exists()
    capfd.readouterr()
    assert g.ubfrqcel(*(args + [{"filename": "stdout"}]))[0] == 0
    print("after")
    out, _ = capfd.readouterr()
    assert out.endswith("after\n") and len(out) > len("after\n")
    # a listing that cannot be written whole fails the search, naming it
    r = g.ubfrqcel(*(args + [{"filename": "/dev/full"}]))
    assert r[:2] == (-1, "ubfrqcel: Error writing output file /dev/full")
    assert zeros_like_failure(r[2], 1) and zeros_like_failure(r[3], 1)
    nan_q = np.asfortranarray(q.T).copy(order="F")
    nan_q[0, 0] = np.nan
    r = g.ubfrqcel(*([args[0], nan_q] + args[2:]))
    assert isinstance(r[1], str) and len(r) == 4


def random_vectors(n, length, seed):
    """n random scattering vectors of about the given length, column-major (3, n)."""
    rng = np.random.default_rng(seed)
    v = rng.normal(size=(n, 3))
    v *= (length * (1 + 0.01 * rng.normal(size=(n, 1)))) / np.linalg.norm(v, axis=1)[:, None]
    return np.asfortranarray(v.T.astype(F32))


LIST_BOUND = ("ubfrqcel: The reflection list of the search window would hold more than 2000000 reflections: "
              "reduce rtol or use shorter vectors")
WALK_BOUND = ("ubfrqcel: The reflection list of the search window would take more than 200000000 index triples "
              "to build: reduce rtol or use shorter vectors")
STEP_BOUND = ("ubfrqcel: The search would take more than 150000000 steps (about two seconds): narrow it with a "
              "smaller rtol, fewer vectors or pairs, or a smaller cell")
BOUNDS = [
    # cubic cell (angstrom), space group, vector length, rtol, number of vectors, message
    (100.0, "P 1", 1.6, 0.1, 8, LIST_BOUND),  # 60 s and 2.4 GB before it was bounded
    (300.0, "P 1", 1.6, 0.1, 8, LIST_BOUND),  # 8.4 GB, then out of memory
    (1000.0, "P 1", 1.6, 0.1, 8, LIST_BOUND),  # 14.7 GB
    (1000.0, "P 1", [1.6, 1.6], 1e-6, 2, WALK_BOUND),  # a thin shell of a large cell: a short list, a long walk
    (45.0, "F m -3 m", 1.6, 0.1, 8, STEP_BOUND),  # centred: a quarter of the lattice points count
    (20.0, "P 1", 0.6, 0.2, 8, STEP_BOUND),
    (30.0, "P 1", 1.6, 0.02, 8, STEP_BOUND),
]


@pytest.mark.parametrize("a,spg,length,rtol,n,message", BOUNDS)
def test_ubfrqcel_bounded_work(a, spg, length, rtol, n, message):
    """A search beyond a bound is refused before that work is done, in a
    second at most, with the bound in its message (the README names them)."""
    q = random_vectors(n, length, 85) if np.isscalar(length) else two_vectors(*length)
    start = time.monotonic()
    r = g.ubfrqcel(spg, q, np.array([a, a, a, 90, 90, 90], dtype=F32), 20, 3, 40.0, rtol, 0.2)
    assert r[:2] == (-1, message)
    assert zeros_like_failure(r[2], 1) and zeros_like_failure(r[3], 1)
    assert time.monotonic() - start < 10.0
    bound = message.split("more than ")[1].split()[0]
    assert bound in (SOURCE_DIR / "README.md").read_text()
    assert bound in " ".join(g.ubfrqcel.__doc__.split())


# The scattering vectors of a scan of a 1 x 3 pixel detector described with
# wave 0.0011 (scan_to_reciprocal): three vectors, one of them null, four
# times over; and the 12 vectors of a scan of a 1 x 4 detector.
SCAN_1X3 = [(0.005143, -0.005143, -3.636335), (0, 0, 0), (0.005143, -0.005143, 3.636335)] * 4
SCAN_12 = [(-4.025825, -0.726593, -3.636298), (-4.02712, -0.719436, 0), (-4.025825, -0.726593, 3.636298),
           (-1.341467, -0.24496, -3.63633), (-1.342741, -0.2378, 0), (-1.341467, -0.24496, 3.63633),
           (1.344348, 0.228621, -3.63633), (1.343096, 0.235786, 0), (1.344348, 0.228621, 3.63633),
           (4.031547, 0.69414, -3.636298), (4.030317, 0.701307, 0), (4.031547, 0.69414, 3.636298)]


@pytest.mark.parametrize("q,spg,cell,outcome", [
    (SCAN_1X3, "P 1", (4, 6, 7, 90, 100, 90),
     "ubfrqcel: Scattering vector 2 (0 0 0) is null (length 1e-05 or less): remove it"),
    (SCAN_12, "P 1", (4, 6, 7, 90, 100, 90), STEP_BOUND),
    (SCAN_12, "P 1", (5, 5, 5, 90, 90, 90), STEP_BOUND),
    (SCAN_12, "P 21 21 21", (5, 5, 5, 90, 90, 90), STEP_BOUND),
    (SCAN_12, "F m -3 m", (5, 5, 5, 90, 90, 90), STEP_BOUND),
])
def test_ubfrqcel_searches_that_ran_for_minutes(q, spg, cell, outcome):
    """Searches that ran for a minute or more (285 s without an answer in
    the sanitized build): each ends with its refusal, before its work."""
    r = g.ubfrqcel(spg, np.array(q, F32), np.array(cell, F32), 8, 10, 3.0, 0.05, 0.2)
    assert r[:2] == (-1, outcome)
    assert zeros_like_failure(r[2], 1) and zeros_like_failure(r[3], 1)


def test_ubfrqcel_searches_a_repeated_vector_once():
    """The 1 x 3 detector's scan without its null vector: its two vectors,
    four times over, are searched as the two given once."""
    two = [v for v in SCAN_1X3 if any(v)]
    cell = np.array([4, 6, 7, 90, 100, 90], F32)
    args = (8, 10, 3.0, 0.005, 0.2)
    once = g.ubfrqcel("P 1", np.array(two[:2], F32), cell, *args)
    again = g.ubfrqcel("P 1", np.array(two, F32), cell, *args)
    assert once[:2] == (0, "") and once[2].shape == (3, 3, 20)
    assert again[:2] == once[:2]
    np.testing.assert_array_equal(again[2], once[2])
    np.testing.assert_array_equal(again[3], once[3])
    r = g.ubfrqcel("P 1", np.array([two[0], two[0]], F32), cell, *args)
    assert r[:2] == (-1, "ubfrqcel: At least two different reflections must be given: vector 2 repeats vector 1")


def two_vectors(a, b):
    """Two perpendicular scattering vectors of the given lengths, (3, 2)."""
    return np.asfortranarray(np.array([[a, 0, 0], [0, b, 0]], dtype=F32).T)


def test_ubfrqcel_just_inside_the_bounds():
    """A window of 1.9 million reflections (a wide window of an F-centred
    cell of 80 angstrom: about 1.95 million lattice points in its shell are
    allowed) is built and searched: the vectors' candidates are few."""
    r = g.ubfrqcel("F m -3 m", two_vectors(0.8, 1.6), np.array([70, 70, 70, 90, 90, 90], dtype=F32), 20, 1, 0.0,
                   1e-4, 1e-9)
    assert r[:2] == (-1, "ubfrqcel: No UB-matrix found. Increase rtol or rfac.")


def test_ubfrqcel_lets_other_threads_run():
    """The search runs without the interpreter lock: another thread does its
    own work before the search ends."""
    q = random_vectors(8, 0.6, 85)
    cell = np.array([10, 10, 10, 90, 90, 90], dtype=F32)
    started, ended = threading.Event(), []

    def search():
        started.set()
        g.ubfrqcel("P 1", q, cell, 20, 3, 40.0, 0.03, 0.2)
        ended.append(time.monotonic())

    worker = threading.Thread(target=search)
    worker.start()
    started.wait()
    total = sum(i * i for i in range(200000))
    done = time.monotonic()
    worker.join()
    assert total > 0 and done < ended[0]


def test_functions_take_turns_across_threads():
    """Failing and succeeding calls in one thread while another searches:
    every result is the one of the same call made alone."""
    cell_par = (10, 10, 10, 90, 90, 90)
    _, _, q = synthetic(cell_par, 206, 0.25, 12, 20261219)
    args = ["I a -3", np.asfortranarray(q.T), np.array(cell_par, dtype=F32), 20, 3, 40.0, 0.01, 0.2]
    base = g.ubfrqcel(*args)
    assert base[0] == 0
    good, bad = g.z1frmd(1.5, 10.0, 20.0, 30.0, 40.0, 5.0), g.z1frnb(1.0, 0.0, "x", 0.0)
    assert good[0] == 0 and bad[:2] == (-1, "py_z1frnb: om must be a number")
    results, running = [], [True]

    def searches():
        for _ in range(30):
            results.append(g.ubfrqcel(*args))
        running[0] = False

    worker = threading.Thread(target=searches)
    worker.start()
    calls = 0
    while running[0]:
        r = g.z1frmd(1.5, 10.0, 20.0, 30.0, 40.0, 5.0)
        assert r[:2] == good[:2] and np.array_equal(r[2], good[2])
        assert g.z1frnb(1.0, 0.0, "x", 0.0)[:2] == bad[:2]
        calls += 1
    worker.join()
    assert calls > 0 and len(results) == 30
    for r in results:
        assert r[:2] == base[:2] and np.array_equal(r[2], base[2]) and np.array_equal(r[3], base[3])


def test_message_cut_inside_a_character(tmp_path):
    prefix = "ubfrqcel: Cannot open output file "
    room = 180 - len(prefix)
    name = "x" * (room - len(str(tmp_path)) - 2)
    path = str(tmp_path) + "/" + name + "\u00e9" + "/no/such/file"
    assert len((prefix + path).encode()) > 180
    cell_par = (10, 10, 10, 90, 90, 90)
    _, _, q = synthetic(cell_par, 206, 0.25, 12, 7)
    r = g.ubfrqcel("I a -3", np.asfortranarray(q.T), np.array(cell_par, dtype=F32), 20, 3, 40.0, 0.01, 0.2,
                   {"filename": path})
    assert r[0] != 0
    assert isinstance(r[1], str) and "\ufffd" not in r[1]
    assert len(r[1].encode()) <= 180 and r[1].startswith(prefix)


def test_references_are_not_kept():
    q = np.asfortranarray(np.array([[0.1, 0, 0], [0, 0.1, 0], [0, 0, 0.1]], dtype=F32))
    cell = np.array([10, 10, 10, 90, 90, 90], dtype=F32)
    d = {"filename": 5}
    spg = "".join(["P m", " -3 m"])  # a fresh str; a search of milliseconds
    npix, pisi, off = np.array([64, 32], dtype=np.int32), np.ones(2, dtype=F32), np.zeros(3, dtype=F32)
    watched = [q, cell, d, spg, npix, pisi, off]
    before = [sys.getrefcount(x) for x in watched]
    for _ in range(100):
        g.ubfrqcel(spg, q, cell, 20, 3, 40.0, 0.01, 0.2, d)
        g.ubfrqcel(spg, q, cell, 20, 3, 40.0, 0.01, 0.2, "x")
        g.ganu_from_xz(1.0, 2.0, 3.0, 4.0, 2, npix, pisi, 500.0, off, 0)
        g.ganu_from_xz(1.0, 2.0, 3.0, 4.0, 2, npix, off, 500.0, off, 0)
        g.z1frmd(1.0, 0.0, 0.0, 0.0, spg, 0.0)
    assert [sys.getrefcount(x) for x in watched] == before


def test_memory_stays_flat():
    """1e5 calls (2e4 in the sanitizer pass) mixing the four functions, succeeding and failing, one in a hundred a
    successful UB search: allocated blocks flat and the resident size growing by less than 1 MB."""
    npix, pisi, off = np.array([64, 32], dtype=np.int32), np.ones(2, dtype=F32), np.zeros(3, dtype=F32)
    q = np.asfortranarray(np.array([[0.1, 0, 0], [0, 0.1, 0], [0, 0, 0.1]], dtype=F32))
    cell = np.array([10, 10, 10, 90, 90, 90], dtype=F32)
    assert g.ubfrqcel("P m -3 m", q, cell, 20, 3, 40.0, 0.01, 0.2)[0] == 0

    def run(calls):
        for i in range(calls // 10):
            g.ganu_from_xz(1.0, 2.0, 3.0, 4.0, 2, npix, pisi, 500.0, off, 0)
            g.ganu_from_xz(1.0, 2.0, 3.0, 4.0, 2, npix, off, 500.0, off, 0)
            g.z1frmd(1.0, 0.0, 0.0, 0.0, 1.0, 0.0)
            g.z1frmd(1.0, 0.0, "x", 0.0, 1.0, 0.0)
            g.z1frnb(1.0, 0.0, 2.0, 0.0)
            g.z1frnb(1.0, 0.0, "x", 0.0)
            g.ubfrqcel("P m -3 m", q, cell, 20, 3, 40.0, 0.01, 0.2, "x")
            g.ubfrqcel("P m -3 m", q[:, :1], cell, 20, 3, 40.0, 0.01, 0.2)
            g.ganu_from_xz(1.0, 2.0, 3.0, 4.0, 5, npix, pisi, 500.0, off, 0)
            if i % 10 == 0:
                g.ubfrqcel("P m -3 m", q, cell, 20, 3, 40.0, 0.01, 0.2, {"filename": 5})
            else:
                g.z1frnb(1.0, 0.0, 3.0, 0.0)

    assert_memory_flat(run, 20000 if os.environ.get("VTLO_SWEEP_SAMPLE") else 100000)


def test_without_numpy():
    code = ("import sys\nsys.modules['numpy'] = None\n"
            "import py_vtlo_sxtal_geom as g\n"
            "print(repr(g.z1frnb(1.0, 0.0, 0.0, 0.0)))\n"
            "print(repr(g.ganu_from_xz(1.0, 2.0, 3.0, 4.0, 2, [64, 32], [1.0, 1.0], 5.0, [0, 0, 0], 0)))\n")
    env = dict(os.environ, PYTHONPATH=str(build_dir() / "python"))
    res = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, env=env)
    assert res.returncode == 0, res.stderr
    out = res.stdout.splitlines()
    assert out[0] == "(0, '', None)"
    assert out[1] == "(-1, 'py_ganu_from_xz: npix must be a ndarray', 0.0, 0.0)"


def test_ubfrqcel_listing_on_standard_output_of_a_full_disk():
    """The listing on standard output that is a full disk: the search fails
    with its message; without a listing the same search succeeds there."""
    code = ("import sys\nimport numpy as np\nimport py_vtlo_sxtal_geom as g\n"
            "q = np.asfortranarray(np.array([[0.5, 0, 0], [0, 0.25, 0], [0, 0, 0.125]], dtype=np.float32).T)\n"
            "cell = np.array([2, 4, 8, 90, 90, 90], dtype=np.float32)\n"
            "for extra in ([], [{'filename': 'stdout'}]):\n"
            "    r = g.ubfrqcel('47', q, cell, 20, 3, 40.0, 0.001, 0.2, *extra)\n"
            "    sys.stderr.write(repr(r[:2]) + '\\n')\n")
    env = dict(os.environ, PYTHONPATH=str(build_dir() / "python"))
    with open("/dev/full", "w") as full:
        res = subprocess.run([sys.executable, "-c", code], stdout=full, stderr=subprocess.PIPE, text=True, env=env)
    assert res.returncode == 0, res.stderr
    assert res.stderr.splitlines()[-2:] == ["(0, '')", "(-1, 'ubfrqcel: Error writing standard output')"], res.stderr


def test_installed_module_imports(tmp_path):
    build = build_dir()
    res = subprocess.run(["cmake", "--install", str(build), "--prefix", str(tmp_path)], capture_output=True,
                         text=True)
    assert res.returncode == 0, res.stderr
    site = tmp_path / "lib" / "python3.11" / "dist-packages"
    env = dict(os.environ, PYTHONPATH=str(site))
    res = subprocess.run([sys.executable, "-c", "import py_vtlo_sxtal_geom as g; print(g.__file__, g.z1frnb(1.0, 90.0, 90.0, 0.0)[0])"],
                         capture_output=True, text=True, env=env, cwd=tmp_path)
    assert res.returncode == 0, res.stderr
    assert res.stdout.startswith(str(site)) and res.stdout.split()[1] == "0"


def test_ubfrqcel_space_group_texts():
    """spg_id names its group or the search is refused with the group text's
    error; before, "P212121" was searched in P 1 1 21 without a word."""
    cell_par = (5, 6, 7, 90, 90, 90)
    _, _, q = synthetic(cell_par, 19, 0.3, 12, 20261219)
    args = [np.asfortranarray(q.T), np.array(cell_par, dtype=F32), 20, 3, 40.0, 0.01, 0.2]
    spaced = g.ubfrqcel("P 21 21 21", *args)
    packed = g.ubfrqcel("P212121", *args)
    assert spaced[:2] == packed[:2] == (0, "")
    assert np.array_equal(spaced[2], packed[2]) and np.array_equal(spaced[3], packed[3])
    for text in ("P2(1)2(1)2(1)", "H32", "14 junk", "14,"):
        r = g.ubfrqcel(text, *args)
        assert r[:2] == (1, "Set_SpaceGroup@GSPACEGROUPS: Neither a space-group symbol nor a Hall symbol: " + text)
        assert len(r) == 4 and zeros_like_failure(r[2], 1) and zeros_like_failure(r[3], 1)
    # a generator text refused by the checks of the list, and a Hall symbol
    # of two inversions a translation of no lattice apart: named too
    for text, message in (("14,14", "Check_Gener@SPACEG: Dimension must be at least 4 (3+1): 14,14"),
                          ("P 1c", "Set_SpaceGroup@GSPACEGROUPS: The operators of the symbol P 1c are no group of its "
                                   "lattice (their products hold translations the lattice lacks)")):
        r = g.ubfrqcel(text, *args)
        assert r[:2] == (1, message) and zeros_like_failure(r[2], 1), text
    # a number with more after it or an empty suffix, and Hall symbols of no
    # group of their lattice: refused, named; texts of exactly 20 characters
    # search the group they name
    bad = [(t, r[:2]) for t in gt.number_with_more_texts() + list(gt.EMPTY_SUFFIX)
           if (r := g.ubfrqcel(t, *args))[:2] != (1, "Set_SpaceGroup@GSPACEGROUPS: Neither a space-group symbol nor a "
                                                     "Hall symbol: " + t.strip(" \t"))]
    bad += [(t, r[:2]) for t in gt.NO_GROUP_OF_LATTICE
            if (r := g.ubfrqcel(t, *args))[:2] != (1, f"Set_SpaceGroup@GSPACEGROUPS: The operators of the symbol "
                                                      f"{t.strip()} are no group of its lattice (their products hold "
                                                      "translations the lattice lacks)")]
    assert not bad, (len(bad), bad[:10])
    named = g.ubfrqcel("P 1 21/c 1", *args)
    assert named[0] == 0
    for text, _ in gt.TWENTY:
        assert same_search(g.ubfrqcel(text, *args), named), text


def same_search(a, b):
    return a[:2] == b[:2] and all(np.array_equal(x, y) for x, y in zip(a[2:], b[2:]))


@pytest.mark.parametrize("text,named", [
    ("P 4 2", "P 4 2 2"),    # a Hall symbol; with a leading blank it was searched in P 42
    ("-P 2ybc", "P 1 21/c 1"),
    ("P212121", "P 21 21 21"),
    ("P 2_1 2_1 2_1", "P 21 21 21"),
    ("19", "P 21 21 21"),
])
def test_ubfrqcel_space_group_text_after_a_leading_blank_or_tab(text, named):
    cell_par = (5, 5, 7, 90, 90, 90)
    _, _, q = synthetic(cell_par, 89, 0.3, 12, 20261228)
    args = [np.asfortranarray(q.T), np.array(cell_par, dtype=F32), 20, 3, 40.0, 0.01, 0.2]
    want = g.ubfrqcel(named, *args)
    assert want[:2] == (0, "")
    for written in (text, " " + text, "\t" + text):
        assert same_search(g.ubfrqcel(written, *args), want), repr(written)
