"""Ombrix on scans through and beyond +-180 degrees of omega (tests/ombrix/synth).

One noise-free scan is run as generated, then as the same measurement with
its omega shifted by S and its UB turned back by S about the omega axis: every
reflection stays on the same pixel of the same frame, so each shifted run
must integrate the same reflections with the same .hkl lines. A scan of one
whole turn, 0 to 360, holding the scan's frames where their omega lies, must
integrate them too, its frame column moved by the frames before them. Motor
limits that leave reflections out, and runs in which nothing falls on the
detector, say so.
"""
import dataclasses
import pathlib
import re
import sys

import numpy as np
import pytest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "ombrix"))
from synth import crystal, dataset, files, model, outputs  # noqa: E402

from ombrix_files import run_ombrix_job as run  # noqa: E402

# a small detector and a coarse step keep the whole-turn scan small
SPEC = dataset.Spec(seed=3, nscans=1, nx=128, nz=64, nframes=60, step=0.5, min_blocks=4)
SHIFTS = [0.0, 90.0, 180.0, 200.0, 360.0, -180.0, -360.0]
FOUR_CIRCLE = {"mode": 1, "chi": 23.0, "phi": -41.0}
MT = {"mode": 2}
# the whole-turn scan: 0 to 360 by the scan's step, the scan's frame 1 at this frame
FULL_AT = 601


@pytest.fixture(scope="module")
def base():
    return dataset.build(SPEC)


def turned(ds, shift, *, nframes=None, frame_at=1, geometry=None):
    """The same measurement with omega shifted by shift: the scan's start moved
    (to frame_at of a scan of nframes frames, when given), the UB turned back
    about the omega axis; geometry {"mode", "chi", "phi"}: the crystal
    file's UB of a four-circle scan at those fixed angles."""
    ph = ds.phases[0]
    ub = model.phi_mat(-shift) @ np.asarray(ph.ubs[0], dtype=float)
    if geometry and "chi" in geometry:
        ub = (model.chi_mat(geometry["chi"]) @ model.phi_mat(geometry["phi"])).T @ ub
    phases = [dataclasses.replace(ph, ubs=[dataset._f32(ub)])]
    st = ds.scans[0]
    sc = st.scan
    start = sc.start + shift - (frame_at - 1) * sc.step
    scan = model.Scan(start=round(start, 4), step=sc.step, nframes=nframes or sc.nframes, gamma_d=sc.gamma_d,
                      nu_d=sc.nu_d)
    pred = dataclasses.replace(st.pred, frame=st.pred.frame + (frame_at - 1))
    return dataclasses.replace(ds, phases=phases, scans=[dataclasses.replace(st, scan=scan, pred=pred)])


def write_run(ds, folder, geometry=None):
    return dataset.write(ds, folder, **(geometry or {}))


def hkl_rows(path):
    return {outputs.key_of(r["hkl"], r["phase"], r["domain"]): r for r in outputs.read_hkl(path)}


def assert_same_lines(got, want, frames_moved=0):
    """Every line of want in got: the same numbers, the frame moved by frames_moved."""
    for k, w in want.items():
        assert k in got, k
        g = got[k]
        assert (g["flag"], g["code"]) == (w["flag"], w["code"]), k
        # the turned UB's 4-byte rounding moves the Lorentz factor in its 7th digit
        assert (g["I"], g["sigma"]) == pytest.approx((w["I"], w["sigma"]), rel=1e-5, abs=0.011), k
        assert (g["z"], g["x"], g["frame"]) == pytest.approx((w["z"], w["x"], w["frame"] + frames_moved),
                                                             abs=0.011), k


@pytest.fixture(scope="module", params=[None, FOUR_CIRCLE, MT], ids=["normal-beam", "four-circle", "mt"])
def reference(request, base, tmp_path_factory):
    geometry = request.param
    folder = tmp_path_factory.mktemp("reference")
    write_run(turned(base, 0.0, geometry=geometry), folder, geometry)
    stdout = run(folder)
    rows = hkl_rows(folder / "synth.hkl")
    assert len(rows) >= 4 and "outside the" not in stdout
    return geometry, rows


@pytest.mark.parametrize("shift", SHIFTS, ids=[f"S{s:+.0f}" for s in SHIFTS])
def test_shifted_scan_integrates_the_same_reflections(tmp_path, base, reference, shift):
    geometry, want = reference
    ds = turned(base, shift, geometry=geometry)
    sc = ds.scans[0].scan
    write_run(ds, tmp_path, geometry)
    stdout = run(tmp_path)
    got = hkl_rows(tmp_path / "synth.hkl")
    assert sorted(got) == sorted(want), (sc.start, sc.end)
    assert_same_lines(got, want)
    assert "outside the" not in stdout and "no reflection" not in stdout


def test_whole_turn_scan_integrates_the_scan_reflections(tmp_path, base, reference):
    """A scan of 0 to 360 holding the scan's frames at frame FULL_AT on: the
    scan's reflections, at their turn in 0 to 360, their frame moved by the
    frames before them; the reflections of the rest of the turn beside them."""
    geometry, want = reference
    sc = base.scans[0].scan
    nframes = int(round(360.0 / sc.step)) + 1
    shift = (FULL_AT - 1) * sc.step - sc.start
    ds = turned(base, shift, nframes=nframes, frame_at=FULL_AT, geometry=geometry)
    assert ds.scans[0].scan.start == 0.0 and ds.scans[0].scan.end == 360.0
    # the scan's omegas lie beyond 180: the prediction's principal omega is a turn below them
    assert sc.start + shift > 180.0
    write_run(ds, tmp_path, geometry)
    stdout = run(tmp_path)
    got = hkl_rows(tmp_path / "synth.hkl")
    assert len(got) > len(want)
    assert_same_lines(got, want, frames_moved=FULL_AT - 1)
    assert "outside the" not in stdout


def found_count(stdout):
    return int(re.search(r"^\s*(\d+) reflections found$", stdout, re.M).group(1))


def test_scan_longer_than_a_turn_holds_each_reflection_once_a_turn(tmp_path, base):
    """A scan of one turn whose first reflection lies 0.2 degree past its
    start: within the 0.5 degree margin of both ends, that reflection is
    predicted on its first and on its last frame; the marker file holds each
    reflection of the turn once, those near the two ends twice."""
    st = base.scans[0]
    sc = st.scan
    turns = int(round(360.0 / sc.step))
    scan = dataclasses.replace(sc, start=round(float(st.pred.omega[0]) - 0.2, 4), nframes=turns + 1)
    ds = dataclasses.replace(base, scans=[dataclasses.replace(st, scan=scan)])
    write_run(ds, tmp_path)
    (tmp_path / "synth.vtl").write_text((tmp_path / "synth.vtl").read_text().replace("integrate\n", ""))
    stdout = run(tmp_path)
    marks = outputs.read_markers(tmp_path / "Markers" / "scan_01.mrk")
    assert found_count(stdout) == len(marks)
    keys = [outputs.key_of(m["hkl"], m["phase"], m["domain"]) for m in marks]
    assert all(keys.count(k) <= 2 for k in keys)
    twice = {k for k in keys if keys.count(k) == 2}
    for k in twice:
        fr = sorted(m["frame"] for m, kk in zip(marks, keys) if kk == k)
        assert fr[1] - fr[0] == turns
    first = outputs.key_of(st.pred.hkl[0], int(st.pred.phase[0]), int(st.pred.domain[0]))
    assert first in twice
    # each reflection of the scan as generated is among those of the turn
    assert {outputs.key_of(h, p, d) for h, p, d in zip(st.pred.hkl, st.pred.phase, st.pred.domain)} <= set(keys)


def test_motor_limits_leave_reflections_out_with_a_line(tmp_path, base):
    """omega limits cutting the scan in two: the reflections beyond them are
    counted and said once; the others are found as without the limits."""
    ref = tmp_path / "ref"
    write_run(base, ref)
    all_found = found_count(run(ref))
    omegas = base.scans[0].pred.omega
    cut = 50.5
    beyond = int(np.sum(omegas > cut))
    assert 0 < beyond < len(omegas)
    lim = tmp_path / "limited"
    write_run(base, lim)
    instr = lim / "synth.instr"
    text, n = re.subn(r"^  omega .*$", f"  omega    -180.000    {cut:.3f}    0.0000  1.0", instr.read_text(),
                      flags=re.M)
    assert n == 1
    instr.write_text(text)
    stdout = run(lim)
    assert found_count(stdout) == all_found - beyond
    lines = [ln.strip() for ln in stdout.splitlines() if "outside the" in ln]
    assert lines == [f"{beyond} reflections of scan scan_01 outside the omega limits -180 to 50.5 of synth.instr"]
    assert lines[0] in (lim / "synth.log").read_text()
    # the same limits a turn away leave out the same reflections; limits of a whole turn none
    for lo, hi, left in ((180.0, cut + 360.0, beyond), (-1080.0, -720.0, 0), (100.0, 200.0, all_found)):
        instr.write_text(re.sub(r"^  omega .*$", f"  omega    {lo:.3f}    {hi:.3f}    0.0000  1.0", text,
                                flags=re.M))
        stdout = run(lim)
        assert found_count(stdout) == all_found - left
        assert ("outside the omega limits" in stdout) == (left > 0)
        # a scan the limits emptied is not said to miss the detector
        assert "no reflection of" not in stdout


def cell_ub(a, rotation):
    return dataset._f32(rotation @ model.b_matrix((a, a, a, 90.0, 90.0, 90.0)))


@pytest.mark.parametrize("case", ["wavelength-in-nm", "ub-of-another-cell"])
def test_empty_run_says_why(tmp_path, base, case):
    write_run(base, tmp_path)
    if case == "wavelength-in-nm":
        instr = tmp_path / "synth.instr"
        instr.write_text(re.sub(r"^WAVE .*$", "WAVE 0.100000", instr.read_text(), flags=re.M))
        wave = "0.1"
    else:
        # a small cubic cell whose few reflections all miss the scan or the detector
        rng = np.random.default_rng(11)
        sc = base.scans[0].scan
        for _ in range(200):
            ub = cell_ub(2.2, model.random_rotation(rng))
            ph = crystal.Phase(cell=(2.2, 2.2, 2.2, 90.0, 90.0, 90.0), ubs=[ub])
            c = crystal.candidates([ph], SPEC.srang)
            pred = model.predict(c["ub"], c["hkl"], c["phase"], c["domain"], c["main"], c["s"], SPEC.srang,
                                 model.Scan(start=sc.start - 2.0, step=sc.step, nframes=sc.nframes + 8,
                                            gamma_d=sc.gamma_d), base.det)
            if len(c["hkl"]) > 0 and not pred.accepted.any():
                break
        else:
            pytest.fail("no orientation of the small cell misses the detector")
        (tmp_path / "synth.cry").write_text(files.crystal_text([ph]))
        wave = "1"
    stdout = run(tmp_path)
    assert found_count(stdout) == 0
    line = ("no reflection of the crystal's cell falls on the detector in scan scan_01: "
            f"check the wavelength ({wave} \u00c5 read), the UB and the srang range")
    assert [ln.strip() for ln in stdout.splitlines() if "no reflection of" in ln] == [line]
    assert line in (tmp_path / "synth.log").read_text()
