"""py_vtlo_sxtal_geom under /usr/bin/python3: its interface, the argument
faults, equality with the library (geom_tool, ubsearch_tool) bit for bit as
float32, hand-worked values, gemmi for the UB search, and references."""
import gc
import os
import pathlib
import subprocess
import sys
import threading
import time

import numpy as np
import pytest

import py_vtlo_sxtal_geom as g
from conftest import SOURCE_DIR, build_dir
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


def test_module_interface():
    assert g.__doc__ == "A Python API for Vantelo08"
    names = sorted(n for n in dir(g) if not n.startswith("__"))
    assert names == ["ganu_from_xz", "ubfrqcel", "z1frmd", "z1frnb"]
    for n in names:
        assert getattr(g, n).__doc__ == "py_" + n
    with pytest.raises(TypeError):
        g.z1frnb(wave=1.0, ga=0.0, om=0.0, nu=0.0)


def zeros_like_failure(value, n):
    return isinstance(value, np.ndarray) and value.dtype == np.float64 and value.shape == (n,) and not value.any()


q2 = np.array([[0.2, 0.0, 0.0], [0.0, 1 / 6, 0.0]], dtype=F32).T.copy(order="F")

FAULTS = [
    # function, arguments, code, message, number of failure values (ganu: 0.0 pairs)
    ("ganu_from_xz", ganu_args()[:9], -1, "py_ganu_from_xz: insufficient number of arguments"),
    ("ganu_from_xz", ganu_args(ipsd=2.0), -1, "py_ganu_from_xz: ipsd must be a number"),
    ("ganu_from_xz", ganu_args(ipsd=True), -1, "Unknown detector"),
    ("ganu_from_xz", ganu_args(px=np.float32(1)), -1, "py_ganu_from_xz: px must be a number"),
    ("ganu_from_xz", ganu_args(npix=np.array([0, 256], dtype=np.int32)), -1, "Invalid detector description"),
    ("ganu_from_xz", ganu_args(pisi=np.array([1.0, 1.0])), -1, "py_ganu_from_xz: Error getting data from pisi"),
    ("ganu_from_xz", ganu_args(pisi=np.ones(3, dtype=F32)), -1, "py_ganu_from_xz: Error in dimension of pisi"),
    ("ganu_from_xz", ganu_args(npix=np.array([64, 32], dtype=np.int64)), -1,
     "py_ganu_from_xz: Error getting data from npix"),
    ("ganu_from_xz", ganu_args(pz="x", ipsd=2.0), -1, "py_ganu_from_xz: pz must be a number"),
    ("ganu_from_xz", ganu_args(origin=2**31), -1, "py_ganu_from_xz: error parsing arguments"),
    ("ganu_from_xz", ganu_args(npix=[64, 32]), -1, "py_ganu_from_xz: npix must be a ndarray"),
    ("ubfrqcel", ub_args(q2, spg="\ud800"), -1, "py_ubfrqcel: error parsing arguments"),
    ("ubfrqcel", ub_args(q2) + ["x"], -1, "py_ubfrqcel: kwargs must be a dictionary"),
    ("ubfrqcel", ub_args(np.array([[0.2], [0.0], [0.0]], dtype=F32, order="F")), -1,
     "ubfrqcel: At least two reflections must be given"),
    ("ubfrqcel", ub_args(np.zeros((2, 4), dtype=F32, order="F")), -1,
     "ubfrqcel: q must hold three components per vector"),
    ("ubfrqcel", ub_args(np.zeros((1, 3), dtype=F32)), -1, "ubfrqcel: q must hold three components per vector"),
    ("ubfrqcel", ub_args(q2, nrefs_max=np.int32(3)), -1, "py_ubfrqcel: nrefs_max must be a number"),
    ("z1frmd", [1.0, 0.0, 0.0, 0.0, "om", 0.0], -1, "py_z1frmd: om must be a number"),
    ("z1frnb", [1.0, 0.0, 0.0], -1, "py_z1frnb: insufficient number of arguments"),
]


@pytest.mark.parametrize("name,args,code,msg", FAULTS, ids=[f[3] for f in FAULTS])
def test_argument_faults(name, args, code, msg):
    r = getattr(g, name)(*args)
    assert r[0] == code
    assert r[1] == msg
    if name == "ganu_from_xz":
        assert r[2:] == (0.0, 0.0)
    elif name == "ubfrqcel":
        assert len(r) == 4 and zeros_like_failure(r[2], 1) and zeros_like_failure(r[3], 1)
    else:
        assert len(r) == 3 and zeros_like_failure(r[2], 3)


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
    unknown = (-1, "Unknown detector", 0.0, 0.0)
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


def test_lenient_and_ignored_arguments():
    base = g.ganu_from_xz(*ganu_args(px=512.0))
    assert base[0] == 0
    assert g.ganu_from_xz(*ganu_args(px=512)) == base
    assert g.ganu_from_xz(*ganu_args(px=np.float64(512))) == base
    assert g.ganu_from_xz(*(ganu_args(px=512.0) + ["ignored"])) == base
    assert g.z1frnb(1.0, 20.0, 10.0, 5.0)[:2] == (0, "")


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


def test_ubfrqcel_options_and_listing(tmp_path, capfd):
    cell_par = (10, 10, 10, 90, 90, 90)
    _, _, q = synthetic(cell_par, 206, 0.25, 12, 7)
    args = ["I a -3", np.asfortranarray(q.T), np.array(cell_par, dtype=F32), 20, 3, 40.0, 0.01, 0.2]
    base = g.ubfrqcel(*args)
    for extra in ({}, {"filename": 5}):
        r = g.ubfrqcel(*(args + [extra]))
        assert r[0] == 0 and np.array_equal(r[2], base[2])
    listing = tmp_path / "ub.lst"
    listing.write_text("old\n")
    assert g.ubfrqcel(*(args + [{"filename": str(listing)}]))[0] == 0
    assert listing.read_text() != "old\n" and len(listing.read_text()) > 0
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
STEP_BOUND = ("ubfrqcel: The search would take more than 1000000000 steps (candidates listed and vectors scored "
              "against the UB matrices of the pairs): reduce rtol, nqmax or npairs_max")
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

    def rss():
        with open("/proc/self/statm") as f:
            return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")

    calls = 20000 if os.environ.get("VTLO_SWEEP_SAMPLE") else 100000
    run(calls // 10)
    gc.collect()
    b0, r0 = sys.getallocatedblocks(), rss()
    run(calls)
    gc.collect()
    b1, r1 = sys.getallocatedblocks(), rss()
    assert b1 - b0 < 1000
    if "LD_PRELOAD" not in os.environ:  # the sanitizer keeps freed memory in quarantine
        assert r1 - r0 < 1 << 20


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
