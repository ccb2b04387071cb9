"""Ombrix end to end on synthetic scans with known truth (tests/ombrix/synth).

Each test writes a dataset into its own folder, runs the program there as a
user would (its job file named on the command line) and compares what the
run leaves with the truth: exactly on noise-free data, statistically on
Poisson data. A missing program is a failure of every test, never a skip.
"""
import math
import os
import pathlib
import subprocess
import sys

import numpy as np
import pytest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "ombrix"))
from synth import dataset, model, outputs, truth as truth_mod  # noqa: E402

from conftest import build_dir  # noqa: E402

BASE = dataset.Spec(seed=3, nscans=3, min_blocks=6)
TWIN_KVEC = dataset.Spec(seed=6, nscans=3, twin_domains=1, kvec=(0.82, 0.74, 0.58), origin_scan=True,
                         srang=(0.0, 0.22))
PAIRS = dataset.Spec(seed=5, nscans=3, pairs=True, srang=(0.0, 0.35))
POISSON = dataset.Spec(seed=9, nscans=22, poisson=True, min_blocks=10)
# Twelve scans with one detector position: some library slots meet more than five peaks.
CROWDED_SLOTS = dataset.Spec(seed=4, nscans=12, dist=600.0, gamma_range=(44.6, 45.4), min_blocks=3,
                             strong_fraction=1.0, srang=(0.0, 0.6))


def ombrix_exe():
    exe = build_dir() / "bin" / "Ombrix"
    if not exe.exists():
        pytest.fail(f"the Ombrix executable {exe} is not built")
    return exe


def run(folder, job):
    res = subprocess.run([str(ombrix_exe()), job], cwd=folder, capture_output=True, text=True,
                         timeout=900)
    text = res.stdout + res.stderr
    assert res.returncode == 0, text[-3000:]
    return res.stdout


@pytest.fixture(scope="module")
def base():
    return dataset.build(BASE)


def assert_agrees(folder, stdout, **kw):
    agree, total, problems, summary = outputs.compare(folder, stdout, **kw)
    assert not problems, "\n".join(problems[:30])
    assert total > 0 and agree == total
    return summary


def hkl_by_key(path):
    return {(r["code"], outputs.key_of(r["hkl"], r["phase"], r["domain"])): r
            for r in outputs.read_hkl(path)}


def code(sc):
    return os.path.splitext(sc["file"])[0]


def test_noise_free_run_is_exact(tmp_path, base):
    t = dataset.write(base, tmp_path)
    stdout = run(tmp_path, "synth")
    summary = assert_agrees(tmp_path, stdout)
    per_scan, want, slots = truth_mod.expected(t)
    assert summary == want and want["edge"] > 0 and want["strong"] > 0 and want["weak"] > 0

    for sc, exp in zip(t["scans"], per_scan):
        # the predicted set and positions: the marker file of the scan
        marks = outputs.read_markers(tmp_path / "Markers" / f"{code(sc)}.mrk")
        got = {outputs.key_of(m["hkl"], m["phase"], m["domain"]): m for m in marks}
        want_keys = [outputs.key_of(r["hkl"], r["phase"], r["domain"]) for r in sc["reflections"]]
        assert sorted(got) == sorted(want_keys) and len(marks) == len(want_keys)
        for r, k in zip(sc["reflections"], want_keys):
            assert got[k]["z"] == pytest.approx(r["z"] - 1, abs=0.01)
            assert got[k]["x"] == pytest.approx(r["x"] - 1, abs=0.01)
            assert got[k]["frame"] == model.nint(r["frame"]) - 1

        # boxes of every integrated reflection, zero-based bounds
        bxp = {outputs.key_of(h, 1, 1)[0]: b for b, h in outputs.read_boxes(tmp_path / "Boxes" / f"{code(sc)}.bxp")}
        bxb = {outputs.key_of(h, 1, 1)[0]: b for b, h in outputs.read_boxes(tmp_path / "Boxes" / f"{code(sc)}.bxb")}
        integrated = [(r, e) for r, e in zip(sc["reflections"], exp) if e["integrated"]]
        assert len(bxp) == len(bxb) == len(integrated)
        report = outputs.read_integration_report(tmp_path / "Info" / f"{code(sc)}_integration.dat")
        for r, e in integrated:
            k = outputs.key_of(r["hkl"], r["phase"], r["domain"])
            (plo, phi), (blo, bhi) = e["peak_box"], e["bg_box"]
            assert bxp[k[0]] == (plo[0] - 1, phi[0] - 1, plo[1] - 1, phi[1] - 1, plo[2] - 1, phi[2] - 1)
            assert bxb[k[0]] == (blo[0] - 1, bhi[0] - 1, blo[1] - 1, bhi[1] - 1, blo[2] - 1, bhi[2] - 1)
            rep = report[k]
            assert (rep["Np"], rep["Nb"]) == (e["Np"], e["Nb"])
            assert rep["I"] == pytest.approx(e["I"], abs=0.006)
            assert rep["sigma"] == pytest.approx(e["sigma"], abs=0.006)
            if e["strong"]:
                assert [phi[a] - plo[a] + 1 for a in range(3)] == [7, 7, 5]
                assert [bhi[a] - blo[a] + 1 for a in range(3)] == [9, 9, 7]
                assert (e["Np"], e["Nb"], e["I"]) == (245, 322, 3750.0)
                assert e["sigma"] == pytest.approx(math.sqrt(245 ** 2 * 3 / 322 + 245 * 3 + 3750))
            elif r["kind"] == "weak":
                assert e["I"] == 375.0
                if [phi[a] - plo[a] + 1 for a in range(3)] == [5, 5, 3]:
                    assert (e["Np"], e["Nb"]) == (75, 170)

    # the library after pass 1: per slot min(5, n) strong peaks of 5 x 5 x 3
    check_library(tmp_path / "synth.lib", slots)
    # an instrument named neither K21 nor K12 writes no .qev line
    assert (tmp_path / "synth.qev").read_text() == ""


def check_library(path, slots, factor=1):
    """Per slot min(5, factor x n) of its n strong peaks, each 5 x 5 x 3 with S/N 3750/3/75."""
    lib = outputs.read_library(path)
    for slot, s in lib.items():
        n = factor * slots.get(slot, 0)
        assert s["npeaks"] == min(5, n), slot
        if n:
            assert s["box"] == (5, 5, 3)
            assert all(p == ((5, 5, 3), 16.67) for p in s["peaks"][:s["npeaks"]])


def test_library_persistence_and_nolib(tmp_path):
    ds = dataset.build(CROWDED_SLOTS)
    t = dataset.write(ds, tmp_path)
    stdout = run(tmp_path, "synth")
    assert_agrees(tmp_path, stdout)
    _, _, slots = truth_mod.expected(t)
    assert max(slots.values()) > 5
    check_library(tmp_path / "synth.lib", slots)
    first = (tmp_path / "synth.hkl").read_text()
    job = (tmp_path / "synth.vtl").read_text()
    # a second run that names the library: the same results, and the library
    # written back holds the peaks of both runs
    (tmp_path / "again.vtl").write_text(job.replace("overlap 3.0\n", "overlap 3.0\nlibrary synth.lib\n"))
    run(tmp_path, "again")
    assert (tmp_path / "again.hkl").read_text() == first
    check_library(tmp_path / "synth.lib", slots, factor=2)
    assert not (tmp_path / "again.lib").exists()


@pytest.mark.parametrize("weak_box", [None, (11, 11, 7)], ids=["20-cubed", "weak-box"])
def test_nolib_weak_boxes(tmp_path, base, weak_box):
    """Without a library the weak reflections take the weak box or 20 x 20 x 20:
    their intensities stay those of the run with the library."""
    dataset.write(base, tmp_path)
    run(tmp_path, "synth")
    extra = "nolib\n" + (f"weak_box {' '.join(map(str, weak_box))}\n" if weak_box else "")
    job = (tmp_path / "synth.vtl").read_text()
    (tmp_path / "nolib.vtl").write_text(job.replace("overlap 3.0\n", "overlap 3.0\n" + extra))
    stdout = run(tmp_path, "nolib")
    assert_agrees(tmp_path, stdout, use_library=False, weak_box=weak_box, job="nolib")
    assert not (tmp_path / "nolib.lib").exists()
    a, b = hkl_by_key(tmp_path / "synth.hkl"), hkl_by_key(tmp_path / "nolib.hkl")
    both = [k for k in a if k in b and a[k]["flag"] == "W" and a[k]["I"] > 0]
    assert both
    for k in both:
        assert b[k]["I"] == pytest.approx(a[k]["I"], abs=0.011)


@pytest.mark.parametrize("variant", [
    {"omega_offset": 1.5, "mirrored": True},
    {"decreasing": True},
    {"instrument_name": "K21"},
    {"user_hkl": True},
], ids=["offset-mirrored", "decreasing", "k21", "user-hkl"])
def test_variants_match_the_base_run(tmp_path, base, variant):
    ref = tmp_path / "base"
    dataset.write(base, ref)
    run(ref, "synth")
    var = tmp_path / "variant"
    t = dataset.write(base, var, **variant)
    stdout = run(var, "synth")
    assert_agrees(var, stdout)
    a, b = hkl_by_key(ref / "synth.hkl"), hkl_by_key(var / "synth.hkl")
    assert sorted(a) == sorted(b)
    if "decreasing" in variant:
        for k in a:
            assert (b[k]["I"], b[k]["sigma"], b[k]["flag"]) == (a[k]["I"], a[k]["sigma"], a[k]["flag"])
    elif "user_hkl" in variant:
        for k in a:
            assert (b[k]["I"], b[k]["sigma"], b[k]["flag"]) == (a[k]["I"], a[k]["sigma"], a[k]["flag"])
            assert (b[k]["z"], b[k]["x"]) == pytest.approx((a[k]["z"], a[k]["x"]), abs=0.002)
    else:
        assert (var / "synth.hkl").read_text() == (ref / "synth.hkl").read_text()
    if variant.get("instrument_name") == "K21":
        per_scan, _, _ = truth_mod.expected(t)
        qev = outputs.read_qev(var / "synth.qev")
        want = {}
        for sc, exp in zip(t["scans"], per_scan):
            for r, e in zip(sc["reflections"], exp):
                if e["integrated"] and e["strong"]:
                    cz, cx, cf = e["centre"]
                    omega = sc["file_start"] + (cf - 1) * sc["step"] + t["omega_offset"]
                    # mm from the detector centre, (n + 1)/2 from 1
                    want[(code(sc), outputs.key_of(r["hkl"], 1, 1)[0])] = (
                        (cx - (sc["nx"] + 1) / 2) * 1.0, (cz - (sc["nz"] + 1) / 2) * 1.0, sc["gamma_d"], omega, 0.0,
                        0.0)
        got = {(q["code"], outputs.key_of(q["hkl"], 1, 1)[0]): q["six"] for q in qev}
        assert sorted(got) == sorted(want)
        for k, six in got.items():
            assert six == pytest.approx(want[k], abs=0.006)


def test_twin_domain_and_satellites(tmp_path):
    ds = dataset.build(TWIN_KVEC)
    t = dataset.write(ds, tmp_path)
    stdout = run(tmp_path, "synth")
    assert_agrees(tmp_path, stdout)
    rows = outputs.read_hkl(tmp_path / "synth.hkl")
    keys = [(r["code"], outputs.key_of(r["hkl"], r["phase"], r["domain"])) for r in rows]
    assert len(keys) == len(set(keys))
    assert any(r["domain"] == 2 for r in rows)
    assert any(abs(v - round(v)) > 0.1 for r in rows for v in r["hkl"])
    # a satellite of the origin is predicted in the first scan
    q = np.array(t["phases"][0]["props"][0])
    marks = outputs.read_markers(tmp_path / "Markers" / f"{code(t['scans'][0])}.mrk")
    assert any(np.allclose(m["hkl"], q, atol=1e-3) or np.allclose(m["hkl"], -q, atol=1e-3) for m in marks)


def test_close_pairs_overlap_and_masks(tmp_path):
    ds = dataset.build(PAIRS)
    t = dataset.write(ds, tmp_path)
    stdout = run(tmp_path, "synth")
    assert_agrees(tmp_path, stdout)
    per_scan, _, _ = truth_mod.expected(t)
    sc, exp = t["scans"][0], per_scan[0]
    (o1, o2), (m1, m2) = sc["pairs"]
    assert exp[o1]["overlap"] and exp[o2]["overlap"]
    assert exp[m1]["integrated"] and exp[m2]["integrated"]
    first = (tmp_path / "Info" / f"{code(sc)}_first_pass.dat").read_text()
    assert "Overlapping reflections. Integration ABORTED." in first
    partner = sc["reflections"][m2]
    hkl = "".join(f"{v:8.2f}" for v in partner["hkl"])
    assert f", HKL ={hkl}, PHASE =  1, DOMAIN = {partner['domain']:2d}" in first
    masked, unsure = truth_mod.pass2_mask(t, 0, per_scan)
    got = outputs.read_mask(tmp_path / "Masks" / f"{code(sc)}.msk")
    assert masked
    assert not (got ^ masked) - unsure


@pytest.mark.long
def test_poisson_run_statistics(tmp_path):
    ds = dataset.build(POISSON)
    t = dataset.write(ds, tmp_path)
    stdout = run(tmp_path, "synth")
    per_scan, want, _ = truth_mod.expected(t)
    assert outputs.read_summary(stdout)["edge"] == want["edge"]
    dev = []
    for sc, exp in zip(t["scans"], per_scan):
        report = outputs.read_integration_report(tmp_path / "Info" / f"{code(sc)}_integration.dat")
        flags = {outputs.key_of(r["hkl"], r["phase"], r["domain"]): r["flag"]
                 for r in outputs.read_hkl(tmp_path / "synth.hkl") if r["code"] == code(sc)}
        for r, e in zip(sc["reflections"], exp):
            k = outputs.key_of(r["hkl"], r["phase"], r["domain"])
            assert (k in flags) == e["integrated"], (code(sc), k)
            if not e["integrated"] or r["kind"] == "empty":
                continue
            assert flags[k] == ("S" if r["kind"] == "strong" else "W"), (code(sc), k)
            rep = report[k]
            dev.append((rep["I"] - 75.0 * r["amp"]) / rep["sigma"])
    dev = np.array(dev)
    n = len(dev)
    assert n >= 200
    assert abs(dev.mean()) < 3 / math.sqrt(n)
    assert abs(dev.std() - 1.0) < 0.1
