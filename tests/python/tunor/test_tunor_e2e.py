"""Tunor end to end on synthetic reflections with known truth.

The reflections are made forward (tunor_synth.py) from a known wavelength,
five offsets, one cell and one orientation; each job starts from perturbed
values (some given by WAVE and OFFSET lines, the others by the instrument
file) and refines some of them. Pairs of parameters that the data cannot
separate are never varied together: the wavelength and all three cell
lengths (only lambda / d is seen; a_1 stays fixed at its true value), and,
for normal beam, the omega offset and phiz (both turn the crystal about the
vertical axis).
"""
import os
import resource
import signal
import subprocess

import numpy as np
import pytest
from scipy.optimize import least_squares

import tunor_synth as ts
from conftest import build_dir

TRUTH = np.array([1.2, 0.3, -0.5, 0.4, 0.2, -0.15, 5.4, 6.1, 7.3, 90.0, 101.0, 90.0, 25.0, -15.0, 40.0])
PERTURB = np.array([1.003, 0.2, -0.3, 0.2, 0.1, 0.1, 1.0, 1.002, 1.002, 0, 0.05, 0, 0.3, -0.2, 0.25])
NAMES = ts.names(0)


def start_of(truth, vary, nkv=0):
    """The truth with the varied parameters perturbed (fixed ones stay true)."""
    s = np.array(truth, dtype=float)
    p = np.concatenate([PERTURB[:12], np.zeros(3 * nkv), PERTURB[12:]])
    for name in vary:
        i = ts.names(nkv).index(name)
        if name.startswith("kv_"):
            continue
        s[i] = s[i] * p[i] if name in ("wave", "a_1", "b_1", "c_1") else s[i] + p[i]
    return s


def tunor(cwd, *args, preexec_fn=None):
    exe = build_dir() / "bin" / "Tunor"
    if not exe.exists():
        pytest.fail(f"{exe} was not built")
    return subprocess.run([str(exe), *args], cwd=cwd, capture_output=True, text=True, timeout=600,
                          preexec_fn=preexec_fn)


def vary_for(setup):
    v = ["wave", "offset_x", "offset_y", "offset_z", "phix_1_1", "phiy_1_1", "phiz_1_1", "b_1", "c_1", "beta_1"]
    if setup.geom == "4c":
        v += ["offset_ome", "offset_chi"]
    return v


# Noise-free data: the fit comes back to the truth. The wavelength, the cell
# and the orientation within 1e-5 of their values. The offsets are zero
# points, for which a relative bound means nothing; they come within the
# resolution of a prediction in 4-byte reals: a gamma near 100 degrees is held
# to 7.6e-6 degrees, 5e-5 mm on a detector 400 mm away, and offset_y, along
# the beam, moves a spot by only tan(gamma) of its own shift.
NOISE_FREE_REL = 1e-5
NOISE_FREE_ABS = {"offset_x": 5e-5, "offset_y": 3e-4, "offset_z": 5e-5, "offset_ome": 5e-5, "offset_chi": 5e-5}


@pytest.mark.parametrize("seed,geom,ipsd,frame", [(11, "nb", 2, "z-up"), (12, "nb", 3, "z-up"), (13, "4c", 2, "z-up"),
                                                  (14, "4c", 3, "z-up"), (15, "nb", 2, "z-down"),
                                                  (16, "4c", 3, "Z-Down")])  # the frame in any letter case
def test_noise_free_fit_returns_to_the_truth(tmp_path, seed, geom, ipsd, frame):
    setup = ts.Setup(geom=geom, ipsd=ipsd, frame=frame)
    rng = np.random.default_rng(seed)
    data = ts.make_data(TRUTH, setup, 500, rng)
    vary = vary_for(setup)
    start = start_of(TRUTH, vary)
    ts.write_job(tmp_path, TRUTH, start, setup, data, vary, given=(0, 4), tol=1e-7)
    res = tunor(tmp_path, "job.vtl")
    assert res.returncode == 0, res.stdout[-3000:]
    # the job's WAVE and OFFSET_OME lines are the start values
    assert f"{'wave':>14s}{start[0]:10.4f}         1" in res.stdout
    final = ts.parse_final(res.stdout)
    assert "Convergence" in final["text"], final["text"]
    assert final["unreachable"] == 0
    # what is left is the 4-byte rounding of the predictions (5e-5 mm a spot)
    assert final["chi2"] < 1e-6
    for name in vary:
        got = final["params"][name][0]
        true = TRUTH[NAMES.index(name)]
        tol = NOISE_FREE_ABS.get(name, NOISE_FREE_REL * abs(true))
        assert abs(got - true) <= tol, (name, got, true)


def sandwich_errors(p, setup, data, free, sig):
    """Standard errors of the unweighted least-squares estimator of the
    stacked differences (dx, dz, domega) at the truth, by the sandwich
    formula with the noise covariance diag(sx^2, sz^2, sw^2)."""
    n = len(data.x)
    jac = stacked_jacobian(p, setup, data, free)
    s2 = np.concatenate([np.full(n, sig[0] ** 2), np.full(n, sig[1] ** 2), np.full(n, sig[2] ** 2)])
    bread = np.linalg.inv(jac.T @ jac)
    return np.sqrt(np.diag(bread @ (jac.T * s2) @ jac @ bread))


def stacked_jacobian(p, setup, data, free):
    """Jacobian of the stacked differences (dx, dz, domega) of the numpy
    model at p (double precision, forward differences of 1e-6)."""
    base = ts.stacked(p, setup, data)
    jac = np.empty((len(base), len(free)))
    for k, i in enumerate(free):
        h = 1e-6 * max(1.0, abs(p[i]))
        q = np.array(p, dtype=float)
        q[i] += h
        jac[:, k] = (ts.stacked(q, setup, data) - base) / h
    return jac


def noisy_fit(tmp_path, setup, seed, sig, nref=500):
    """Tunor and scipy's tight least_squares minimum of the same objective,
    the sum over the reflections of 16 (dx^2 + dz^2 + domega^2), from the
    same start, on data with Gaussian noise of sig on x, z and omega."""
    rng = np.random.default_rng(seed)
    data = ts.make_data(TRUTH, setup, nref, rng)
    data.x = data.x + rng.normal(0, sig[0], len(data.x))
    data.z = data.z + rng.normal(0, sig[1], len(data.z))
    data.w = data.w + rng.normal(0, sig[2], len(data.w))
    vary = vary_for(setup)
    start = start_of(TRUTH, vary)
    free = [NAMES.index(v) for v in vary]
    ts.write_job(tmp_path, TRUTH, start, setup, data, vary, given=(0, 1), tol=1e-6)
    res = tunor(tmp_path, "job.vtl")
    assert res.returncode == 0, res.stdout[-3000:]
    final = ts.parse_final(res.stdout)
    assert "Convergence reached" in final["text"], final["text"]

    def components(pf):
        p = np.array(start, dtype=float)
        p[free] = pf
        return ts.residuals(p, setup, data)

    ls = least_squares(components, start[free], method="lm", x_scale="jac", ftol=1e-15, xtol=1e-15, gtol=1e-15)
    return data, vary, free, start, final, ls, components


@pytest.mark.parametrize("seed,geom,ipsd", [(41, "nb", 2), (42, "nb", 3), (43, "4c", 2), (44, "4c", 3)])
def test_noisy_fit_reaches_the_minimum(tmp_path, seed, geom, ipsd):
    """500 reflections with noise of 0.04 mm (x), 0.06 mm (z) and 0.03
    degrees (omega), a start a few tenths of a millimetre and a degree away.
    Tunor's chi2 is within 1 % of scipy's minimum of the same objective and
    its values within one sampling error of scipy's; scipy's lie within 4
    sampling errors of the truth (the errors are right), and Tunor's chi2 is
    the objective over the reflections, 16 sum(dx^2 + dz^2 + domega^2) /
    (nref - n), at its own printed values (the two models agree), as is the
    start cost of its convergence text at the start values."""
    setup = ts.Setup(geom=geom, ipsd=ipsd)
    sig = (0.04, 0.06, 0.03)
    data, vary, free, start, final, ls, components = noisy_fit(tmp_path, setup, seed, sig)
    got = np.array([final["params"][v][0] for v in vary])
    err = sandwich_errors(TRUTH, setup, data, free, sig)
    m, n = len(data.x), len(free)
    chi2_scipy = np.sum(ls.fun ** 2) / (m - n)
    assert np.all(np.abs(ls.x - TRUTH[free]) <= 4 * err), list(zip(vary, ls.x, TRUTH[free], err))
    assert final["chi2"] == pytest.approx(np.sum(components(got) ** 2) / (m - n), rel=1e-3)
    # the start cost of the convergence text counts reflections as well
    assert final["text"].startswith("Initial Chi2:"), final["text"]
    chi2_start = float(final["text"][len("Initial Chi2:"):].split()[0])
    assert chi2_start == pytest.approx(np.sum(components(start[free]) ** 2) / (m - n), rel=1e-4)
    assert abs(final["chi2"] / chi2_scipy - 1) <= 0.01, (final["chi2"], chi2_scipy)
    assert np.all(np.abs(got - ls.x) <= err), list(zip(vary, got, ls.x, err))


@pytest.mark.parametrize("seed,geom,ipsd", [(45, "nb", 2), (46, "4c", 3)])
def test_standard_deviations(tmp_path, seed, geom, ipsd):
    """The standard deviations are those of the Jacobian J of the minimised
    residuals (4 dx, 4 dz, 4 domega): the square roots of the diagonal of
    (J^T J)^-1, formed through the correlation matrix whose diagonal is
    1.0001, not scaled by the cost. Times the root of chi2 (nref - n) /
    (3 nref - n) they are the sampling errors when x, z and omega scatter
    alike (0.05 mm and degrees here).

    J in 4 bytes is differenced with a step of 3.5e-4 of each value, which for
    an offset of a few tenths moves a spot by about the 4-byte resolution of
    a prediction: the offsets' deviations are good to a quarter, the others
    to 2 %."""
    setup = ts.Setup(geom=geom, ipsd=ipsd)
    sig = (0.05, 0.05, 0.05)
    data, vary, free, start, final, ls, components = noisy_fit(tmp_path, setup, seed, sig)
    got = np.array(start, dtype=float)
    got[free] = [final["params"][v][0] for v in vary]
    sigma = np.array([final["params"][v][1] for v in vary])
    jac = 4.0 * stacked_jacobian(got, setup, data, free)  # of ts.residuals
    c = jac.T @ jac
    d = np.sqrt(np.diag(c))
    k = c / np.outer(d, d)
    np.fill_diagonal(k, 1.0001)
    formula = np.sqrt(np.diag(np.linalg.inv(k))) / d
    tol = np.array([0.25 if v.startswith("offset") else 0.02 for v in vary])
    # the printed deviations have 6 decimals
    assert np.all(np.abs(sigma - formula) <= tol * formula + 1e-6), list(zip(vary, sigma, formula))
    m, n = len(data.x), len(free)
    scale = np.sqrt(final["chi2"] * (m - n) / (3 * m - n))
    err = sandwich_errors(TRUTH, setup, data, free, sig)
    assert np.all(np.abs(sigma * scale - err) <= (tol + 0.05) * err + 1e-6 * scale), \
        list(zip(vary, sigma * scale, err))


def test_propagation_vector_component_is_recovered(tmp_path):
    setup = ts.Setup(geom="nb", ipsd=2, nkv=1)
    truth = np.concatenate([TRUTH[:12], [0.5, 0.0, 0.13], TRUTH[12:]])
    rng = np.random.default_rng(7)
    data = ts.make_data(truth, setup, 300, rng)
    assert np.any(data.hkl[:, 3] != 0)
    vary = ["kv_3_1_1", "phix_1_1", "phiy_1_1", "phiz_1_1"]
    start = start_of(truth, vary, nkv=1)
    start[14] = 0.11
    ts.write_job(tmp_path, truth, start, setup, data, vary, tol=1e-7)
    res = tunor(tmp_path, "job.vtl")
    assert res.returncode == 0, res.stdout[-3000:]
    final = ts.parse_final(res.stdout)
    assert final["params"]["kv_3_1_1"][0] == pytest.approx(0.13, abs=2e-4)


def test_one_parameter_none_and_unreachable(tmp_path):
    setup = ts.Setup(geom="nb", ipsd=2)
    rng = np.random.default_rng(3)
    data = ts.make_data(TRUTH, setup, 200, rng)
    start = start_of(TRUTH, ["wave", "phiz_1_1"])
    # the wavelength alone: finite sigma, not singular
    (tmp_path / "one").mkdir()
    ts.write_job(tmp_path / "one", TRUTH, start, setup, data, ["wave"])
    res = tunor(tmp_path / "one", "job.vtl")
    assert res.returncode == 0
    final = ts.parse_final(res.stdout)
    value, sigma, code = final["params"]["wave"]
    assert code == 1 and np.isfinite(sigma) and sigma > 0
    assert not final["singular"]
    # no VARY line: the fit cannot run, the run stops with status 1 and lists
    # no result
    (tmp_path / "none").mkdir()
    ts.write_job(tmp_path / "none", TRUTH, start, setup, data, [])
    res = tunor(tmp_path / "none", "job.vtl")
    assert res.returncode == 1
    assert (" => Tunor stopped!: Error! The fit cannot run: no parameter is refined (no VARY line frees one)\n"
            in res.stdout)
    assert " => Result of the refinement:" not in res.stdout
    # an unreachable reflection (sin theta above 1) is counted
    (tmp_path / "far").mkdir()
    ts.write_job(tmp_path / "far", TRUTH, start, setup, data, ["wave", "phiz_1_1"])
    refl = (tmp_path / "far" / "refl.txt").read_text() + "40 0 0 10.0 10.0 30.0 10.0 0.0\n"
    (tmp_path / "far" / "refl.txt").write_text(refl)
    res = tunor(tmp_path / "far", "job.vtl")
    assert res.returncode == 0
    assert "    Reflections without setting angles (unreachable):     1" in res.stdout
    assert ts.parse_final(res.stdout)["unreachable"] == 1


def test_process_and_log_names(tmp_path):
    setup = ts.Setup(geom="nb", ipsd=2)
    data = ts.make_data(TRUTH, setup, 50, np.random.default_rng(5))
    work = tmp_path / "work"
    work.mkdir()
    # no argument: status 1, no log
    res = tunor(work)
    assert res.returncode == 1
    assert " => Tunor stopped!:  => Error! A vtl name must be given" in res.stdout
    assert list(work.iterdir()) == []
    # a missing job file: no log, status 1
    res = tunor(work, "nothing.vtl")
    assert res.returncode == 1
    assert " => Tunor stopped!: The file: nothing.vtl does not exist" in res.stdout
    assert list(work.iterdir()) == []
    # ../data/job: the log beside the job file
    data_dir = tmp_path / "data"
    data_dir.mkdir()
    ts.write_job(data_dir, TRUTH, start_of(TRUTH, ["wave"]), setup, data, ["wave"])
    (data_dir / "job").write_text((data_dir / "job.vtl").read_text().replace("inst.txt", str(data_dir / "inst.txt"))
                                  .replace("refl.txt", str(data_dir / "refl.txt")))
    res = tunor(work, "../data/job")
    assert res.returncode == 0, res.stdout[-2000:]
    assert (data_dir / "job.log").exists()
    # a second run overwrites the log
    (data_dir / "job.log").write_text("old content that is longer than nothing\n" * 1000)
    res = tunor(work, "../data/job")
    assert res.returncode == 0
    assert "old content" not in (data_dir / "job.log").read_text()
    # a folder where the log goes
    (data_dir / "job.log").unlink()
    (data_dir / "job.log").mkdir()
    res = tunor(work, "../data/job")
    assert res.returncode == 1
    assert " => Tunor stopped!: Error! The log file ../data/job.log cannot be created: Is a directory" in res.stdout


def run_job(folder, truth, start, setup, data, vary, **kw):
    folder.mkdir()
    ts.write_job(folder, truth, start, setup, data, vary, **kw)
    res = tunor(folder, "job.vtl")
    assert res.returncode == 0, res.stdout[-3000:]
    return res.stdout


def final_rows(out):
    """The lines of the final block from the convergence text to the rows."""
    block = out[out.index(" => Result of the refinement:"):out.index("    Evaluations of the cost:")]
    return block.splitlines()


# A varied parameter the spots do not determine: no spot depends on it (an
# index 0 of the propagation vector on every spot; the chi offset of a
# normal-beam job), or the others explain its column (the omega offset
# turns the crystal about the axis phiz turns it about; the wavelength and
# all three cell lengths see only their ratios, and the last of them, c,
# goes). The other parameters come out as in the job that does not vary it.
@pytest.mark.parametrize("case,geom,nkv,vary,left", [
    ("index 0 on every spot", "nb", 1, ["offset_x", "kv_2_1_1", "b_1", "phix_1_1", "phiy_1_1", "phiz_1_1"],
     "kv_2_1_1"),
    ("chi offset in normal beam", "nb", 0, ["offset_x", "offset_chi", "b_1", "phix_1_1", "phiy_1_1", "phiz_1_1"],
     "offset_chi"),
    ("omega offset with phiz", "nb", 0, ["offset_x", "offset_ome", "b_1", "phix_1_1", "phiy_1_1", "phiz_1_1"],
     "offset_ome"),
    ("wavelength and three cell lengths", "4c", 0, ["wave", "a_1", "b_1", "c_1", "phix_1_1", "phiy_1_1", "phiz_1_1"],
     "c_1"),
])
def test_parameter_the_spots_do_not_determine(tmp_path, case, geom, nkv, vary, left):
    setup = ts.Setup(geom=geom, ipsd=2, nkv=nkv)
    truth = np.concatenate([TRUTH[:12], [0.5, 0.05, 0.13][:3 * nkv], TRUTH[12:]])
    rng = np.random.default_rng(17)
    data = ts.make_data(truth, setup, 200, rng)
    if nkv:
        data.hkl[:, 3] = 0
        data.x, data.z, data.w, _ = ts.predict(truth, setup, data)
    data.x = data.x + rng.normal(0, 0.05, len(data.x))
    data.z = data.z + rng.normal(0, 0.05, len(data.z))
    data.w = data.w + rng.normal(0, 0.05, len(data.w))
    start = start_of(truth, vary, nkv)
    names = ts.names(nkv)
    start[names.index(left)] += 0.01
    with_it = run_job(tmp_path / "with", truth, start, setup, data, vary)
    without = run_job(tmp_path / "without", truth, start, setup, data, [v for v in vary if v != left])
    final = ts.parse_final(with_it)
    assert final["undetermined"] == [left], case
    assert final["warning"] == ("    Warning! Not determined by the data, left at its start value and the others "
                                f"fitted without it: {left}")
    # its start value, no deviation, code 1
    value, sigma, code = final["params"][left]
    assert sigma is None and code == 1 and value == pytest.approx(start[names.index(left)], abs=1e-6)
    assert f"{left:>14s}{start[names.index(left)]:14.6f}{'':14s}     1  not determined by the data" in with_it
    # everything else as the fit without it: text, chi2, values, deviations;
    # the evaluation limit left to the default counts the fitted parameters
    rows = [r for r in final_rows(with_it) if not r.startswith("    Warning! Not determined")]
    other = final_rows(without)
    k = next(i for i, r in enumerate(rows) if r.split()[:1] == [left])
    assert rows[:k] + rows[k + 1:] == [r for r in other if r.split()[:1] != [left]]
    limit = f"    Number of cycles/function evaluations: {100 * (len(vary) - 1) + 100}\n"
    assert limit in with_it and limit in without


LOG_NOT_WRITTEN = "Error! The log file job.log cannot be written"


@pytest.mark.parametrize("limit_of,xfsz,line", [
    # the log's stop lines fail at its closing
    (lambda size: size - 20, signal.SIG_IGN, " => " + LOG_NOT_WRITTEN + ": File too large"),
    # the log fails before the fit, which does not run
    (lambda size: 1024, signal.SIG_DFL, " => Tunor stopped!: " + LOG_NOT_WRITTEN + ": File too large"),
], ids=["last lines, SIGXFSZ ignored", "ulimit -f 1, SIGXFSZ at its default"])
def test_log_that_cannot_be_written_whole(tmp_path, limit_of, xfsz, line):
    """The log may grow to a limit and no further: 20 bytes short of a good
    run's log with SIGXFSZ ignored, so a write beyond fails (its first lines
    and the fit's are written, its stop lines are not), or one block of 1024
    bytes, as `ulimit -f 1` gives, with SIGXFSZ at its default action, which
    would end the run without a word had the program not ignored it. The
    run names the log as not written and ends with status 1, not 0."""
    setup = ts.Setup(geom="nb", ipsd=2)
    data = ts.make_data(TRUTH, setup, 50, np.random.default_rng(5))
    ts.write_job(tmp_path, TRUTH, start_of(TRUTH, ["wave"]), setup, data, ["wave"])
    good = tunor(tmp_path, "job.vtl")
    assert good.returncode == 0, good.stdout[-2000:]
    size = (tmp_path / "job.log").stat().st_size
    cap = limit_of(size)
    assert 0 < cap < size

    def limit():
        signal.signal(signal.SIGXFSZ, xfsz)
        resource.setrlimit(resource.RLIMIT_FSIZE, (cap, cap))

    res = tunor(tmp_path, "job.vtl", preexec_fn=limit)
    assert res.returncode == 1, res.stdout[-2000:]
    assert line in res.stdout.splitlines(), res.stdout[-2000:]
    assert (tmp_path / "job.log").stat().st_size == cap
