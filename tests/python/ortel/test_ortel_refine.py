"""Ortel's refinement end to end on synthetic jobs with known truth: every
supported geometry refined back from zero offsets and a cell or wavelength
0.5 % off, with outliers made false, and the mends of whole-turn residuals."""
import pathlib
import re
import sys

import numpy as np
import pytest

from ortel_files import ortel

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "ortel"))
import ortel_synth as osy  # noqa: E402

CASES = [
    (1, {}), (2, {}), (3, dict(negative=0.3)), (4, dict(negative=0.2)), (8, {}),
    (5, dict(ipsd=1)), (5, dict(ipsd=3)), (5, dict(ipsd=1, posmode=0)), (5, dict(ipsd=3, posmode=0)),
]


def run_job(tmp_path, text, name="syn.dat"):
    (tmp_path / name).write_text(text)
    rc, out = ortel(tmp_path, name)
    return rc, out, osy.read_ubfrom(tmp_path / "ubfrom.qev") if rc == 0 else None


def check_truth(res, truth, rtol=1e-4, zero_deg=2e-3, zero_px=2e-2, refined_wave=False, refined_cell=True):
    g = truth.geometry
    nz = len(truth.zeros)
    for k in range(nz):
        tol = zero_px if g in (1, 2, 5) and k < 3 else zero_deg
        assert res["zeros"][k] == pytest.approx(truth.zeros[k], abs=tol), k
    if refined_cell:
        for k in range(6):
            assert res["cell"][k] == pytest.approx(truth.cell[k], rel=rtol), k
    if refined_wave:
        assert res["wave"] == pytest.approx(truth.wave, rel=rtol)
    ub = truth.ub
    if g == 8:
        ub = np.diag([1.0, -1.0, -1.0]) @ ub
    assert np.abs(res["ub"] - ub).max() < 1e-4 * np.abs(ub).max()


@pytest.mark.parametrize("geometry,opts", CASES)
@pytest.mark.parametrize("start", ["cell", "wave"])
def test_truth_recovered(tmp_path, geometry, opts, start):
    opts = dict(opts)
    negative = opts.pop("negative", 0.0)
    rng = np.random.default_rng(100 * geometry + 7 * opts.get("ipsd", 0) + opts.get("posmode", 1))
    truth = osy.make_truth(geometry, **opts)
    refl = osy.reflections(truth, 60, rng, negative=negative)
    assert len(refl) == 60
    if start == "cell":
        cell = [c * 1.005 for c in truth.cell[:3]] + list(truth.cell[3:])
        text = osy.job_text(truth, refl, start_cell=cell)
    else:
        text = osy.job_text(truth, refl, start_wave=truth.wave * 1.005, wave_flag=1, cell_flags=(0,) * 6)
    rc, out, res = run_job(tmp_path, text)
    assert rc == 0, out
    check_truth(res, truth, refined_wave=start == "wave", refined_cell=start == "cell")
    assert res["false"] == 0 and res["count"] == 60
    assert max(res["mdev"]) < 2e-3
    lst = (tmp_path / "syn.lpt").read_text()
    sums = [float(x) for l in lst.splitlines() if l.startswith("          SUMS  ") for x in l[16:].split()]
    assert sums[-1] < 1e-8 and sums[-1] < 1e-4 * sums[0]
    # the listing carries the values of the file
    assert "NaN" not in lst and "Infinity" not in lst
    cell_line = [l for l in lst.splitlines() if l.startswith((" Direct cell ", "Direct cell : "))][-1]
    vals = [float(x) for x in cell_line.split(":")[-1].split()] if ":" in cell_line else \
        [float(x) for x in cell_line.split()[2:]]
    assert vals == pytest.approx(res["cell"], abs=1e-4)


@pytest.mark.parametrize("geometry", [1, 3, 4])
def test_outliers_false(tmp_path, geometry):
    rng = np.random.default_rng(300 + geometry)
    truth = osy.make_truth(geometry)
    refl = osy.reflections(truth, 50, rng)
    bad = [10, 20, 30]
    for i in bad:
        h, vals, s = refl[i]
        vals = list(vals)
        vals[3 if geometry == 1 else 1] += 5.0
        refl[i] = (h, vals, s)
    cell = [c * 1.005 for c in truth.cell[:3]] + list(truth.cell[3:])
    rc, out, res = run_job(tmp_path, osy.job_text(truth, refl, start_cell=cell, ori=2))
    assert rc == 0, out
    assert res["false"] == 3
    check_truth(res, truth)
    rows = [l for l in (tmp_path / "syn.lpt").read_text().split("RESULTS AT THE END")[-1].splitlines()
            if "*FALSE*" in l]
    assert len(rows) == 3


def test_whole_turn_residuals(tmp_path):
    # geometry 8 with omega spread over 180..360 degrees, never folded
    rng = np.random.default_rng(401)
    truth = osy.make_truth(8)
    refl = osy.reflections(truth, 40, rng, omega_range=(180.0, 360.0))
    assert all(v[1] > 179 for _, v, _ in refl)
    rc, out, res = run_job(tmp_path, osy.job_text(truth, refl))
    assert rc == 0, out
    assert res["false"] == 0
    check_truth(res, truth)
    # geometry 4 with omega near +-180
    rng = np.random.default_rng(402)
    truth = osy.make_truth(4, zeros=(0.2, 0.9, 0.1))
    refl = [r for r in osy.reflections(truth, 4000, rng) if abs(r[1][1]) > 150][:40]
    assert len(refl) >= 20
    rc, out, res = run_job(tmp_path, osy.job_text(truth, refl))
    assert rc == 0, out
    check_truth(res, truth)


def test_no_derivative_spikes_near_half_turn(tmp_path):
    rng = np.random.default_rng(403)
    truth = osy.make_truth(1, zeros=(1.3, -0.8, 4.0, 0.9, -0.25))
    refl = osy.reflections(truth, 3000, rng)
    near = [r for r in refl if abs(r[1][3]) > 170][:15]
    far = [r for r in refl if abs(r[1][3]) < 120][:30]
    assert len(near) >= 5
    rc, out, res = run_job(tmp_path, osy.job_text(truth, far[:2] + near + far[2:], ori=2, trace=1, cycles=6))
    assert rc == 0, out
    check_truth(res, truth)
    # derivative columns of the detail lines: all within the range of the far reflections
    lines = (tmp_path / "syn.lpt").read_text().splitlines()
    detail = [l for l in lines if len(l) > 120 and l[:4].strip().isdigit() and l[4] == " "]
    assert len(detail) > 100
    ders = [abs(float(l[-15:])) for l in detail]
    ders2 = [abs(float(l[-30:-15])) for l in detail]
    assert max(ders2) < 50 and max(ders) < 50


def test_false_reflections_count_in_avdev_and_detail_lines(tmp_path):
    # geometry 3 with three outliers, the refinement detail on the listing
    rng = np.random.default_rng(310)
    truth = osy.make_truth(3)
    refl = osy.reflections(truth, 20, rng)
    for i in (12, 15, 18):
        h, vals, s = refl[i]
        refl[i] = (h, [vals[0], vals[1] + 5.0] + list(vals[2:]), s)
    rc, out, res = run_job(tmp_path, osy.job_text(truth, refl, ori=1, trace=1, cycles=2))
    assert rc == 0, out
    lines = (tmp_path / "syn.lpt").read_text().splitlines()
    sums = [float(x) for x in [l for l in lines if l.startswith("          SUMS  ")][-1][16:].split()]
    avdev = [float(x) for x in [l for l in lines if l.startswith("          AVDEV ")][-1][16:].split()]
    # the false reflections add nothing to the sums but count among the 3 N
    assert avdev[-1] == pytest.approx(np.sqrt(sums[-1] / (3 * 20)), rel=2e-3)
    assert sums[-1] < 1e-8
    # detail lines of a shifted pass show the unshifted values of pass 0, in degrees
    p0 = lines.index([l for l in lines if l.startswith(" P( 0)+EPS")][0])
    p1 = lines.index([l for l in lines if l.startswith(" P( 1)+EPS")][0])
    first0 = [float(x) for x in lines[p0 + 1].split()[1:4]]
    first1 = lines[p1 + 1]
    assert [float(first1[43 + 12 * k:55 + 12 * k]) for k in range(3)] == pytest.approx(first0, abs=2e-6)
    assert abs(first0[0]) > 1.0                                  # degrees, not radians


def final_table(lpt):
    """The rows of the final parameter table: entry number, the text of the
    value and deviation (or "not determined by the data"), the correlations."""
    lines = lpt.splitlines()
    k = max(i for i, l in enumerate(lines) if l.startswith(" PARAMETER     VALUE  (ST.DEV.)"))
    rows = []
    for line in lines[k + 1:]:
        m = re.match(r"^    ( *\d+) = (.*)$", line)
        if not m:
            break
        rest = m.group(2)
        if rest.endswith("  not determined by the data"):
            rows.append((int(m.group(1)), rest, ""))
        else:
            head, corr = rest.split(")", 1)
            rows.append((int(m.group(1)), head + ")", corr))
    return rows


# A refined parameter the reflections do not determine: the omega zero of a
# normal-beam point detector turns the crystal about the omega axis as the
# orientation does; the c edge of a cell with alpha = beta = 90 degrees is
# seen by no reflection hk0. It is left at its start value without a
# deviation, one warning line names it, and the rest is refined as in the
# job that holds it fixed.
@pytest.mark.parametrize("case", ["omega zero, normal beam", "c edge, reflections hk0"])
def test_parameter_the_data_do_not_determine(tmp_path, case):
    rng = np.random.default_rng(31)
    if case.startswith("omega"):
        truth = osy.make_truth(4)
        refl = osy.add_noise(osy.reflections(truth, 40, rng), 4, rng)
        kw = dict(zero_flags=[1, 1, 1], start_zeros=[0.0, 0.05, 0.0])
        fixed = dict(kw, zero_flags=[1, 0, 1])
        entry, name, value = 2, "OMEGA zero", "     0.0500"
    else:
        truth = osy.make_truth(3, cell=(5.43, 6.71, 8.02, 90.0, 90.0, 103.1))
        refl = osy.add_noise([r for r in osy.reflections(truth, 600, rng) if r[0][2] == 0][:40], 3, rng)
        kw = dict(zero_flags=[1, 1, 1], cell_flags=(1, 1, 1, 0, 0, 1))
        fixed = dict(kw, cell_flags=(1, 1, 0, 0, 0, 1))
        entry, name, value = 6, "CELL EDGE3", "     8.0200"
    (tmp_path / "with").mkdir()
    (tmp_path / "without").mkdir()
    rc, out, res = run_job(tmp_path / "with", osy.job_text(truth, refl, **kw))
    assert rc == 0, out
    rc0, out0, res0 = run_job(tmp_path / "without", osy.job_text(truth, refl, **fixed))
    assert rc0 == 0, out0
    lpt = (tmp_path / "with" / "syn.lpt").read_text()
    warning = (" @@@ WARNING @@@ : not determined by the data, left at the start value and the others refined "
               f"without it: PARAMETER{entry:2d} ({name})")
    assert lpt.count(warning + "\n") == 1 and warning in out.splitlines()
    rows, rows0 = final_table(lpt), final_table((tmp_path / "without" / "syn.lpt").read_text())
    assert rows[entry - 1] == (entry, value + "  not determined by the data", "")
    # the values, deviations and correlations of the others are those of the
    # job without it (a blank column where it stands)
    others = rows[:entry - 1] + rows[entry:]
    assert [r[1] for r in others] == [r[1] for r in rows0]
    # (the correlations of the dial angles start two columns earlier)
    cuts = [(2 if "E" in r[1] else 4) + 6 * (entry - 1) for r in others]
    assert [r[2][:c] + r[2][c + 6:] for r, c in zip(others, cuts)] == [r[2] for r in rows0]
    assert all(r[2][c:c + 6] == " " * 6 for r, c in zip(others, cuts))
    for key in ("ub", "wave", "cell", "cell_sigma", "volume", "zeros", "zero_sigma", "mdev", "count", "false"):
        assert res[key] == res0[key] if not isinstance(res[key], np.ndarray) else np.array_equal(res[key], res0[key])
    if case.startswith("omega"):
        assert "OMEGA  offset =    -0.050 not determined by the data   deg" in lpt
    else:
        assert "8.0200" in res["lines"][5] and res["cell_sigma"][2] == 0.0
        stand = next(l for l in lpt.splitlines() if l.startswith(" Stand.dev. : "))
        assert stand[14 + 18:14 + 27] == " " * 9 and stand[14:23].strip()
