"""TarvoLegacy end to end on synthetic raw numors of the older instruments
(tests/tarvo/synth/legacy_numors.py: K5 and K21 numors in their block
format, the draws and the forward model of the Tarvo generator): the
intensities against the injected counts times the Lorentz and scale
factors, the flags, the library in 2theta order, the refined UB and offsets
against the truth, its cells against cctbx, a second run of all numors with
the library and the refined UB; both configuration modes, both pixel orders,
K21 numors, the numors that are skipped, and numors found through OXNDATA.
"""
import math
import os
import pathlib
import shutil
import subprocess
import sys

import numpy as np
import pytest
from cctbx import uctbx

from conftest import build_dir, tool_env

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tarvo" / "synth"))
import legacy_numors as gen  # noqa: E402

from listing_check import glued_numbers  # noqa: E402
from test_tarvo_run import col_lines, flag_lines, lorentz, neighbour_displacements, ubm_solution  # noqa: E402


def tarvo_legacy(cwd, code="r", env_extra=None):
    exe = build_dir() / "bin" / "TarvoLegacy"
    if not exe.exists():
        pytest.fail(f"{exe} was not built")
    env = tool_env()
    env.update(env_extra or {})
    res = subprocess.run([str(exe), code], cwd=cwd, capture_output=True, text=True, stdin=subprocess.DEVNULL,
                         timeout=300, env=env)
    return res.returncode, res.stdout


def config(tmp_path, data, truth, mode, **kw):
    first, last = truth["numors"][0]["numor"], truth["numors"][-1]["numor"]
    year_cycle = kw.pop("year_cycle", None)
    if mode == "keyword":
        if year_cycle is not None:
            kw["extra"] = f"YEA {year_cycle // 10}\nCYC {year_cycle % 10}"
        text = gen.keyword_config(str(data), first, last, **kw)
    else:
        text = gen.fixed_config(str(data), first, last, year_cycle=year_cycle, **kw)
    (tmp_path / "r.usr").write_text(text)


def check_cells(ub, cell_lines):
    """The direct and reciprocal cells of the .ubm block against cctbx's
    unit cell of UB' (its reciprocal metric tensor UB'^T UB')."""
    g = ub.T @ ub
    reciprocal = uctbx.unit_cell(metrical_matrix=(g[0, 0], g[1, 1], g[2, 2], g[0, 1], g[0, 2], g[1, 2]))
    direct = reciprocal.reciprocal()
    for got, want in ((cell_lines[0], direct.parameters()), (cell_lines[1], reciprocal.parameters())):
        assert got[:3] == pytest.approx(want[:3], rel=2e-5), (got, want)
        assert got[3:] == pytest.approx(want[3:], abs=2e-3), (got, want)


def ubm_cells(path):
    lines = pathlib.Path(path).read_text().splitlines()
    i = max(k for k, l in enumerate(lines) if "! Direct     cell parameters" in l)
    return [float(v) for v in lines[i][:60].split()], [float(v) for v in lines[i + 1][:60].split()]


@pytest.mark.parametrize("mode,order", [("keyword", "rows"), ("fixed", "rows"), ("keyword", "columns"),
                                        ("fixed", "columns")])
def test_two_runs_recover_intensities_and_ub(tmp_path, mode, order):
    data = tmp_path / "data"
    data.mkdir()
    truth = gen.write_run(str(data), order=order, n_strong=16, n_weak=6, seed=3)
    gen.write_alphas(tmp_path / "alphas.dat")
    # The pixel layout of the measuring periods 702 to 990: the column fastest.
    year_cycle = 985 if order == "columns" else 171
    config(tmp_path, data, truth, mode, add=1, ref=-1, year_cycle=year_cycle)
    rc, out = tarvo_legacy(tmp_path)
    assert rc == 0, out
    assert out.splitlines()[-2:] == ["", " => Press <enter> to finish "]
    assert not (tmp_path / "Ellipsoids").exists()
    col = col_lines(tmp_path / "r.col")
    strong = [n for n in truth["numors"] if n["kind"] == "strong"]
    assert sorted(col) == sorted(n["numor"] for n in strong)
    for n in strong:
        h, k, l, i, s, _ = col[n["numor"]]
        assert (h, k, l) == tuple(int(v) for v in n["hkl"])
        assert i == pytest.approx(n["counts"] * lorentz(n, truth, 1.0), rel=1e-5, abs=0.011), n
        assert math.isfinite(s) and s > 0
    flags = flag_lines(out)
    for n in strong:
        f = flags[n["numor"]]
        assert f[0] == "S" and f[7] == "*", (n["numor"], f)
        assert all(v == "." for j, v in enumerate(f) if j not in (0, 7)), (n["numor"], f)
    lib = (tmp_path / "r.lib").read_text().splitlines()
    assert len(lib) == len(strong)
    two_theta = [float(l[7:16]) for l in lib]
    assert two_theta == sorted(two_theta)

    ub_true, ub_meas = np.array(truth["ub_true"]), np.array(truth["ub_meas"])
    (dist, yoff, xoff, zoff), ub, _ = ubm_solution(tmp_path / "r.ubm")
    delta = np.linalg.norm(ub_meas - ub_true)
    assert np.linalg.norm(ub - ub_true) < 0.1 * delta
    s = truth["setup"]
    assert abs(yoff) < 0.1 * s["p2"] and abs(xoff) < 0.1 * s["p1"] and abs(zoff) < 0.1 * s["step"]
    check_cells(ub, ubm_cells(tmp_path / "r.ubm"))

    # Second run: every numor, the saved library and the refined UB.
    (tmp_path / "r.col").unlink()
    config(tmp_path, data, truth, mode, add=0, ref=-1, ub=ub, year_cycle=year_cycle)
    rc, out = tarvo_legacy(tmp_path)
    assert rc == 0, out
    col = col_lines(tmp_path / "r.col")
    assert sorted(col) == sorted(n["numor"] for n in truth["numors"])
    for n in truth["numors"]:
        _, _, _, i, s, _ = col[n["numor"]]
        want = n["counts"] * lorentz(n, truth, 1.0, true_angles=True)
        if n["kind"] == "strong":
            assert i == pytest.approx(want, rel=5e-4), n
        else:
            assert abs(i - want) <= max(s, 0.01), (n, i, s)
    assert (tmp_path / "r.lib").read_text().splitlines() == lib


def test_k21_numors(tmp_path):
    data = tmp_path / "data"
    data.mkdir()
    truth = gen.write_run(str(data), code="K21", n_strong=3, n_weak=0, seed=9)
    config(tmp_path, data, truth, "keyword", instrument="k21", add=1, ref=-1)
    rc, out = tarvo_legacy(tmp_path)
    assert rc == 0, out
    assert out.count(" => Reading ASCII files") == 3
    col = col_lines(tmp_path / "r.col")
    for n in truth["numors"]:
        assert col[n["numor"]][3] == pytest.approx(n["counts"] * lorentz(n, truth, 1.0), rel=1e-5, abs=0.011)


@pytest.mark.parametrize("pri", [1, 2, 3])
def test_listing_numbers_stand_apart(tmp_path, pri):
    """The draws of seed 3 give neighbour displacements of three digits
    below 0 (-174.16): no line of the listing, "debug.inf" or the console
    where two numbers touch, at every print level."""
    data = tmp_path / "data"
    data.mkdir()
    truth = gen.write_run(str(data), n_strong=16, n_weak=6, seed=3)
    config(tmp_path, data, truth, "keyword", add=2, pri=pri)
    rc, out = tarvo_legacy(tmp_path)
    assert rc == 0, out
    ans = (tmp_path / "r.ans").read_text()
    shifts = neighbour_displacements(ans)
    assert len(shifts) == len(truth["numors"])
    assert all(len(d) == 9 for d in shifts)
    assert min(min(d) for d in shifts) <= -100.0
    for name, text in (("r.ans", ans), ("debug.inf", (tmp_path / "debug.inf").read_text()), ("console", out)):
        assert glued_numbers(text) == [], name


@pytest.mark.parametrize("add", [1, 2])
def test_relegated_reflections_keep_their_qev_lines(tmp_path, add):
    """An integration volume smaller than the peaks (ELL 55, VOL 1): the
    two-thirds rule sends some strong reflections down the weak path, and
    each strong reflection still gives its .qev line, its observed position
    for the UB refinement, whether it stays strong or not."""
    data = tmp_path / "data"
    data.mkdir()
    truth = gen.write_run(str(data), n_strong=16, n_weak=6, seed=3)
    config(tmp_path, data, truth, "keyword", add=add, ell=55, vol=1)
    rc, out = tarvo_legacy(tmp_path)
    assert rc == 0, out
    ans = (tmp_path / "r.ans").read_text()
    relegated = ans.count("  Reflection Subsequently Treated As Weak.")
    strong = [n for n in truth["numors"] if n["kind"] == "strong"]
    assert 0 < relegated < len(strong), relegated
    assert ans.count(" Observed Centre of Gravity of") == len(strong)
    qev = (tmp_path / "r.qev").read_text().splitlines()
    assert len(qev) == len(strong)
    assert sorted(tuple(float(v) for v in l.split()[:3]) for l in qev) == sorted(tuple(n["hkl"]) for n in strong)
    # the relegated ones are integrated as weak reflections (ADD 2) or left
    # out (ADD 1, strong reflections only)
    col = col_lines(tmp_path / "r.col")
    assert len(col) == (len(truth["numors"]) if add == 2 else len(strong) - relegated)


def bad_numor(path, numor, nframes, step, s=gen.Setup, wave=None):
    frame = np.ones((s.cols, s.rows), dtype=np.int64)
    reals = gen.header_reals((1.0, 1.0, 0.0), 5.0, 10.0, 12.0, 40.0, np.eye(3) * 0.2,
                             s.wave if wave is None else wave, 10.0, step, nframes)
    frames = [([1000.0, 1000.0, int(frame.sum()), 1000.0 * (10.0 + k * step), 40000.0], frame.ravel())
              for k in range(nframes)]
    path.write_text(gen.numor_text("K5", numor, (reals, (nframes, s.rows * s.cols, 2)), frames))


def test_numors_that_are_skipped(tmp_path):
    data = tmp_path / "data"
    data.mkdir()
    truth = gen.write_run(str(data), n_strong=3, n_weak=0, seed=7)
    first, last = truth["numors"][0]["numor"], truth["numors"][-1]["numor"]
    bad_numor(data / f"{last + 1:06d}", last + 1, 129, 0.1)
    bad_numor(data / f"{last + 2:06d}", last + 2, 1, 0.1)
    bad_numor(data / f"{last + 3:06d}", last + 3, 40, 0.0)
    (data / f"{last + 4:06d}").write_text("not a numor\n")
    # The numor before the first is missing; the good ones come after it.
    (tmp_path / "r.usr").write_text(gen.keyword_config(str(data), first - 1, last + 4))
    rc, out = tarvo_legacy(tmp_path)
    assert rc == 0, out
    lines = out.splitlines()
    assert f" !!! Numor {first - 1:06d} not found in {data}/ Skipped !!!" in lines, out
    assert f" !!! Too Many Points In Numor :   129Points (Max =   128). Numor {last + 1:06d} Skipped !!!" in lines
    assert f" !!! The Number of Frames is < 2. Numor   {last + 2} Skipped !!!" in lines, out
    assert f" !!! The scan has no Step. Numor   {last + 3} Skipped !!!" in lines, out
    assert any(l.startswith(" !!! ") and l.endswith(f"Numor {last + 4:06d} Skipped !!!") for l in lines), out
    assert sorted(col_lines(tmp_path / "r.col")) == [n["numor"] for n in truth["numors"]]
    assert not (tmp_path / "Ellipsoids").exists()


@pytest.mark.parametrize("mode", ["keyword", "fixed"])
def test_numor_intervals_far_wider_than_the_data(tmp_path, mode):
    # NUM 1 9999999 over the numors 1001 to 1003, 1002 missing: the numors
    # that cannot be found are said as ranges, one line each, and the run is
    # that of the numors alone, with the same results
    data = tmp_path / "data"
    data.mkdir()
    truth = gen.write_run(str(data), n_strong=3, n_weak=0, seed=7)
    assert [n["numor"] for n in truth["numors"]] == [1001, 1002, 1003]
    (data / "001002").unlink()
    runs = {}
    for name, (a, b) in (("narrow", (1001, 1003)), ("wide", (1, 9999999))):
        work = tmp_path / name
        work.mkdir()
        config(work, data, {"numors": [{"numor": a}, {"numor": b}]}, mode)
        rc, out = tarvo_legacy(work)
        assert rc == 0, out[-3000:]
        runs[name] = [l for l in out.splitlines() if "Cpu-Time" not in l]
    wide = [l for l in runs["wide"] if "Numors 0" not in l]
    assert wide == runs["narrow"]
    assert [l for l in runs["wide"] if "not found in" in l] == [
        f" !!! Numors 000001 to 001000 not found in {data}/ Skipped !!!",
        f" !!! Numor 001002 not found in {data}/ Skipped !!!",
        f" !!! Numors 001004 to 9999999 not found in {data}/ Skipped !!!"]
    for ext in (".col", ".qev", ".lib", ".flg", ".fly", ".ell"):
        assert (tmp_path / "wide" / f"r{ext}").read_bytes() == (tmp_path / "narrow" / f"r{ext}").read_bytes(), ext
    assert len(col_lines(tmp_path / "wide" / "r.col")) == 2


def test_fixed_order_values_the_run_cannot_use(tmp_path):
    # values of the fixed order the run cannot use, 1e300 among them: each
    # takes its default with its line, the others of its line are read, and
    # the results are those of the defaults
    data = tmp_path / "data"
    data.mkdir()
    truth = gen.write_run(str(data), n_strong=3, n_weak=0, seed=7)
    runs = {}
    for name, (one, two, detector) in (("default", ("0.2 1000 0.0 0 0", "300 4 1 0.8 0.2", "488.0 0.0 0.0")),
                                       ("unusable", ("0.2 0 1e300 0 0", "1e300 -4 -1 nan -1", "488.0 0.0 1e300"))):
        work = tmp_path / name
        work.mkdir()
        config(work, data, truth, "fixed")
        lines = (work / "r.usr").read_text().splitlines()
        assert lines[1:3] == ["0.2 1000 0.0 0 0", "150 4 2.0 0.8 2.0"] and lines[5] == "488.0 0.0 0.0", lines
        lines[1], lines[2], lines[5] = one, two, detector
        (work / "r.usr").write_text("\n".join(lines) + "\n")
        rc, out = tarvo_legacy(work)
        assert rc == 0, out[-3000:]
        runs[name] = ([l for l in out.splitlines() if l.startswith(" => Warning: ")], (work / "r.col").read_bytes())
    assert runs["default"][0] == []
    beyond = "is beyond the largest real, 3.4E+38"
    assert runs["unusable"][0] == [f" => Warning: DEA 1e300 {beyond}: default 0.000 used",
                                   f" => Warning: ELL 1e300 {beyond}: default 300.000 used",
                                   f" => Warning: HOR 1e300 {beyond}: default 0.000 used",
                                   " => Warning: MON 0 must be at least 1: default 1000 used",
                                   " => Warning: VOL -4 must be a number above 0 whose strong volume, ELL 300.000 "
                                   "times it, is at most 134217728 voxels: default 4.000 used",
                                   " => Warning: SIG -1 must be a number not below 0: default 1.000 used",
                                   " => Warning: FIL nan must be a number from 0 to 1: default 0.800 used",
                                   " => Warning: DIF -1 must be a number not below 0: default 0.200 used"]
    assert len(runs["default"][1].splitlines()) == 3
    assert runs["unusable"][1] == runs["default"][1]


def test_numors_without_a_usable_wavelength(tmp_path):
    # without WAV the run takes the first numor's wavelength: numors before
    # it whose wavelength is no number above 0, or none a beam has, are
    # skipped, the rest used
    data = tmp_path / "data"
    data.mkdir()
    truth = gen.write_run(str(data), n_strong=3, n_weak=0, seed=7)
    first, last = truth["numors"][0]["numor"], truth["numors"][-1]["numor"]
    bad_numor(data / f"{first - 3:06d}", first - 3, 40, 0.1, wave=500.0)
    bad_numor(data / f"{first - 2:06d}", first - 2, 40, 0.1, wave=0.0)
    bad_numor(data / f"{first - 1:06d}", first - 1, 40, 0.1, wave=-1.2)
    (tmp_path / "r.usr").write_text(gen.keyword_config(str(data), first - 3, last))
    assert "WAV" not in (tmp_path / "r.usr").read_text()
    rc, out = tarvo_legacy(tmp_path)
    assert rc == 0, out
    lines = out.splitlines()
    assert f" !!! The Wavelength 0 is not above 0 and no WAV is given. Numor {first - 2:6d} Skipped !!!" in lines, out
    assert f" !!! The Wavelength -1.2 is not above 0 and no WAV is given. Numor {first - 1:6d} Skipped !!!" in lines
    assert f" !!! The Wavelength 500 is outside 0.01 to 100 and no WAV is given. Numor {first - 3:6d} Skipped !!!" \
        in lines, out
    assert sorted(col_lines(tmp_path / "r.col")) == [n["numor"] for n in truth["numors"]]
    # none usable: the run fails, as when none can be read
    (tmp_path / "r.usr").write_text(gen.keyword_config(str(data), first - 2, first - 1))
    rc, out = tarvo_legacy(tmp_path)
    assert rc == 1 and " => Message Error: No numor of the intervals could be read" in out.splitlines(), out


@pytest.mark.parametrize("top", ["data", "241"])
def test_numors_found_through_oxndata(tmp_path, top):
    """No DAT: the data folder is the first numor's that the locator finds
    under OXNDATA, in the current data or in a cycle folder (those found
    nowhere are passed over; in a cycle folder, the first numor of the list
    counts, not a later one of a folder searched before); a numor kept only
    as a compressed ".Z" file is unpacked by 7z on the way."""
    root = tmp_path / "root"
    folder = root / top / "k5" / "k5_0"
    folder.mkdir(parents=True)
    truth = gen.write_run(str(folder), n_strong=3, n_weak=0, seed=7)
    first, last = truth["numors"][0]["numor"], truth["numors"][-1]["numor"]
    if top != "data":
        (root / "data" / "k5" / "k5_0").mkdir(parents=True)
        shutil.copy(folder / f"{last:06d}", root / "data" / "k5" / "k5_0")
    target = folder / f"{last:06d}"
    subprocess.run(["compress", "-f", str(target)], check=True)
    assert not target.exists() and (folder / f"{last:06d}.Z").exists()
    text = gen.keyword_config("", first - 3, last).replace("DAT \n", "")
    (tmp_path / "r.usr").write_text(text)
    tmp = tmp_path / "tmp"
    tmp.mkdir()
    rc, out = tarvo_legacy(tmp_path, env_extra={"OXNDATA": str(root) + "/", "TMP": str(tmp), "TEMP": str(tmp)})
    assert rc == 0, out
    assert f" Treating Data from Directory {folder}/" in out
    col = col_lines(tmp_path / "r.col")
    assert sorted(col) == [n["numor"] for n in truth["numors"]]
    for n in truth["numors"]:
        assert col[n["numor"]][3] == pytest.approx(n["counts"] * lorentz(n, truth, 1.0), rel=1e-5, abs=0.011)


@pytest.mark.parametrize("name,message", [
    ("r.lib", " ****Warning... The library r.lib is no regular file and is not used ****"),
    ("r.msk", "  -> Cannot Read r.msk: it is no regular file"),
])
def test_library_and_mask_on_an_endless_device(tmp_path, name, message):
    """The library or the mask a link to a device of endless NUL bytes: not
    read, with the message; the run ends as one without the file, which it then
    writes whole in the link's place."""
    data = tmp_path / "data"
    data.mkdir()
    truth = gen.write_run(str(data), n_strong=3, n_weak=1, seed=3)
    runs = {}
    for case in ("plain", "device"):
        folder = tmp_path / case
        folder.mkdir()
        gen.write_alphas(folder / "alphas.dat")
        config(folder, data, truth, "keyword", add=1, ref=-1)
        if case == "device":
            (folder / name).symlink_to("/dev/zero")
        rc, out = tarvo_legacy(folder)
        assert rc == 0, out
        assert not (folder / name).is_symlink()
        runs[case] = (out, (folder / "r.col").read_text(), (folder / "r.lib").read_text(),
                      (folder / "r.msk").read_text())
    assert message in runs["device"][0].splitlines()
    assert message not in runs["plain"][0]
    assert runs["device"][1:] == runs["plain"][1:] and runs["plain"][2]


@pytest.mark.parametrize("code,problem", [
    ("K5", " Problems trying to read the Numor for K5 Instrument in file {path}"),
    ("K21", " The file {path} is no regular file."),
])
def test_numor_on_an_endless_device(tmp_path, code, problem):
    """A numor that is a link to a device of endless NUL bytes (read whole,
    it filled the memory) is not read: skipped with the reader's message,
    the others integrated."""
    data = tmp_path / "data"
    data.mkdir()
    truth = gen.write_run(str(data), code=code, n_strong=3, n_weak=0, seed=9)
    gen.write_alphas(tmp_path / "alphas.dat")
    config(tmp_path, data, truth, "keyword", instrument=code.lower(), add=1, ref=-1)
    numor = truth["numors"][1]["numor"]
    path = data / f"{numor:06d}"
    path.unlink()
    path.symlink_to("/dev/zero")
    rc, out = tarvo_legacy(tmp_path)
    assert rc == 0, out
    # the reader's message, cut at its 150 characters where the path is long
    problem = problem.format(path=path)[:150].rstrip()
    assert f" !!! {problem} Numor {numor:06d} Skipped !!!" in out.splitlines(), out
    assert sorted(col_lines(tmp_path / "r.col")) == [n["numor"] for n in truth["numors"] if n["numor"] != numor]
