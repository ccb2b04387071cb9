"""Tarvo run as a process on numors from the synthetic generator (known UB
and intensities; NeXus scans of both layouts and raw numors): the strong intensities against the injected counts times
the Lorentz and scale factors, the flags, the library in 2theta order, the
refined UB and offsets against the truth, the weak peaks of a second run
with the saved library and the refined UB, Poisson statistics, the
end-of-run warning with 12 strong reflections, and the numors that are
skipped."""
import json
import math
import os
import pathlib
import subprocess
import sys

import numpy as np
import pytest

from conftest import build_dir, tool_env

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "ombrix"))
from synth import model  # noqa: E402
from synth import nexus as synth_nexus  # noqa: E402
from synth import tarvo as gen  # noqa: E402
from synth.tarvo import col_lines, flag_lines, lorentz, ubm_solution  # noqa: E402,F401

import nexus_files as nx  # noqa: E402
from listing_check import glued_numbers  # noqa: E402


def tarvo(cwd, code="r", env_extra=None):
    exe = build_dir() / "bin" / "Tarvo"
    if not exe.exists():
        pytest.fail(f"{exe} was not built")
    env = tool_env()
    env.update(env_extra or {})
    res = subprocess.run([str(exe), code], cwd=cwd, capture_output=True, text=True,
                         stdin=subprocess.DEVNULL, timeout=300, env=env)
    return res.returncode, res.stdout


def make_run(tmp_path, **kw):
    data = tmp_path / "data"
    data.mkdir()
    raw_tool = build_dir() / "test-tools" / "tarvo_raw_tool"
    if kw.get("layout") == "raw" and not raw_tool.exists():
        pytest.fail(f"{raw_tool} was not built")
    truth = gen.write_run(str(data), raw_tool=raw_tool, **kw)
    return data, truth


def write_config(tmp_path, data, truth, **kw):
    first, last = truth["numors"][0]["numor"], truth["numors"][-1]["numor"]
    kw.setdefault("extra", "DIF 2.0")
    kw.setdefault("nexus", truth["layout"] != "raw")
    (tmp_path / "r.usr").write_text(gen.config_text(str(data), first, last, **kw))


@pytest.mark.parametrize("layout", ["oxn", "zebra", "raw"])
def test_two_runs_recover_intensities_and_ub(tmp_path, layout):
    data, truth = make_run(tmp_path, layout=layout, n_strong=16, n_weak=6, seed=3)
    scale = 1000.0 if layout == "zebra" else 1.0  # no monitor: by time, 1 s per frame
    write_config(tmp_path, data, truth, add=1, ref=-1)
    rc, out = tarvo(tmp_path)
    assert rc == 0, out
    col = col_lines(tmp_path / "r.col")
    strong = [n for n in truth["numors"] if n["kind"] == "strong"]
    assert sorted(col) == sorted(n["numor"] for n in strong)
    for n in strong:
        h, k, l, i, s, _ = col[n["numor"]]
        assert (h, k, l) == tuple(int(v) for v in n["hkl"])
        want = n["counts"] * lorentz(n, truth, scale)
        # printed to 0.01, computed in 4-byte reals (a few units in 10^7)
        assert i == pytest.approx(want, rel=1e-5, abs=0.011), n
        assert math.isfinite(s) and s > 0
    flags = flag_lines(out)
    for n in strong:
        f = flags[n["numor"]]
        assert f[0] == "S" and f[7] == "*", (n["numor"], f)
        assert all(v == "." for j, v in enumerate(f) if j not in (0, 7)), (n["numor"], f)
    lib = [l for l in (tmp_path / "r.lib").read_text().splitlines()]
    assert len(lib) == len(strong)
    two_theta = [float(l[7:16]) for l in lib]
    assert two_theta == sorted(two_theta)
    assert sorted(int(float(l[:7])) for l in lib) == sorted(n["numor"] for n in strong)

    ub_true, ub_meas = np.array(truth["ub_true"]), np.array(truth["ub_meas"])
    (dist, yoff, xoff, zoff), ub, cell = ubm_solution(tmp_path / "r.ubm")
    delta = np.linalg.norm(ub_meas - ub_true)
    assert np.linalg.norm(ub - ub_true) < 0.1 * delta
    s = truth["setup"]
    assert abs(yoff) < 0.1 * s["p2"] and abs(xoff) < 0.1 * s["p1"] and abs(zoff) < 0.1 * s["step"]
    # The cell to the same relative precision: a tenth of |delta| / |UB|
    # on the lengths and (in radians) on the angles.
    rel = 0.1 * delta / np.linalg.norm(ub_true)
    want_cell = model.cell_from_ub(ub_true)
    for got, w in zip(cell[:3], want_cell[:3]):
        assert abs(got - w) < rel * w, (cell, want_cell)
    for got, w in zip(cell[3:], want_cell[3:]):
        assert abs(math.radians(got - w)) < rel, (cell, want_cell)

    # Second run: the saved library, the refined UB, weak peaks modelled.
    (tmp_path / "r.col").unlink()
    write_config(tmp_path, data, truth, add=0, ref=-1, ub=ub)
    rc, out = tarvo(tmp_path)
    assert rc == 0, out
    col = col_lines(tmp_path / "r.col")
    assert sorted(col) == sorted(n["numor"] for n in truth["numors"])
    for n in truth["numors"]:
        h, k, l, i, s, _ = col[n["numor"]]
        want = n["counts"] * lorentz(n, truth, scale, true_angles=True)
        if n["kind"] == "strong":
            # the angles of the refined UB, not the truth: a tenth of delta
            assert i == pytest.approx(want, rel=5e-4), n
        else:
            assert abs(i - want) <= max(s, 0.01), (n, i, s)
    assert (tmp_path / "r.lib").read_text().splitlines() == lib
    assert "!  All numors have been used for UB-refinement" in (tmp_path / "r.ubm").read_text()


def test_numors_found_in_a_cycle_folder(tmp_path):
    """No DAT: the data folder is that of the first numor of the list that
    the locator finds under OXNDATA, here a cycle folder (the numors before
    it, found nowhere, are passed over; a later numor of the list in the
    current data, searched before the cycles, does not count), and the run
    reads its numors from there."""
    raw_tool = build_dir() / "test-tools" / "tarvo_raw_tool"
    if not raw_tool.exists():
        pytest.fail(f"{raw_tool} was not built")
    root = tmp_path / "root"
    folder = root / "241" / "k12"
    folder.mkdir(parents=True)
    truth = gen.write_run(str(folder), layout="raw", raw_tool=raw_tool, n_strong=3, n_weak=0, seed=5)
    first, last = truth["numors"][0]["numor"], truth["numors"][-1]["numor"]
    (root / "data" / "k12").mkdir(parents=True)
    (root / "data" / "k12" / f"{last:06d}").write_bytes((folder / f"{last:06d}").read_bytes())
    text = gen.config_text("", first - 3, last, nexus=False, extra="DIF 2.0")
    assert "DAT \n" in text
    (tmp_path / "r.usr").write_text(text.replace("DAT \n", ""))
    tmp = tmp_path / "tmp"
    tmp.mkdir()
    rc, out = tarvo(tmp_path, env_extra={"OXNDATA": str(root) + "/", "TEMP": str(tmp)})
    assert rc == 0, out
    assert f" Treating Data from Directory {folder}/" in out.splitlines()
    col = col_lines(tmp_path / "r.col")
    assert sorted(col) == sorted(n["numor"] for n in truth["numors"] if n["kind"] == "strong")


def test_twelve_strong_reflections_give_the_warning(tmp_path):
    data, truth = make_run(tmp_path, n_strong=12, n_weak=0, seed=5)
    write_config(tmp_path, data, truth, add=1, ref=-1)
    rc, out = tarvo(tmp_path)
    assert rc == 0, out
    assert (tmp_path / "r.ubm").read_text() == (
        " *****  WARNING: the number of strong reflections is 12, which is less than 12 !\n"
        " *****  NO REFINEMENT of the UB-matrix and offsets is possible!\n")


def neighbour_displacements(ans):
    """The detector displacements of the neighbour lines of a listing, the
    line after each vector line: three triples of "  " 3F7.2 " " each."""
    lines = ans.splitlines()
    return [[float(v) for v in lines[i + 2].split()] for i, l in enumerate(lines)
            if l == " Vectors to Neighbouring Reflections :"]


@pytest.mark.parametrize("pri", [1, 2, 3])
def test_listing_numbers_stand_apart(tmp_path, pri):
    """The draws of seed 3 give neighbour displacements of three digits
    below 0 (-174.16): no line of the listing, "debug.inf" or the console
    where two numbers touch, at every print level (the frames' counts of
    PRI 1 and 2, the omega plot of PRI 3)."""
    data, truth = make_run(tmp_path, n_strong=16, n_weak=6, seed=3)
    write_config(tmp_path, data, truth, add=2, pri=pri)
    rc, out = tarvo(tmp_path)
    assert rc == 0, out
    ans = (tmp_path / "r.ans").read_text()
    shifts = neighbour_displacements(ans)
    assert len(shifts) == len(truth["numors"])
    assert all(len(d) == 9 for d in shifts)
    assert min(min(d) for d in shifts) <= -100.0
    for name, text in (("r.ans", ans), ("debug.inf", (tmp_path / "debug.inf").read_text()), ("console", out)):
        assert glued_numbers(text) == [], name


def test_bad_numors_are_skipped(tmp_path):
    data, truth = make_run(tmp_path, n_strong=3, n_weak=0, seed=7)
    first = truth["numors"][0]["numor"]
    last = truth["numors"][-1]["numor"]
    s = truth["setup"]
    img = np.ones((1, s["cols"], s["rows"]), dtype=np.int32)
    common = dict(gamma=40.0, nu=0.0, monitor=1000.0, time=1.0, chi=10.0, phi=5.0, mode=1, wave=s["wave"],
                  hkl=(1.0, 1.0, 0.0), ub=truth["ub_meas"])
    synth_nexus.write_scan(str(data / f"{last + 2:06d}.nxs"), np.repeat(img, 129, axis=0),
                           omega=np.linspace(10, 22.8, 129), numor=last + 2, **common)
    synth_nexus.write_scan(str(data / f"{last + 3:06d}.nxs"), np.repeat(img, 40, axis=0),
                           omega=np.full(40, 10.0), numor=last + 3, **common)
    synth_nexus.write_scan(str(data / f"{last + 4:06d}.nxs"), np.repeat(img, 40, axis=0),
                           omega=np.linspace(14.0, 10.1, 40), numor=last + 4, **common)
    (tmp_path / "r.usr").write_text(gen.config_text(str(data), first, last + 4, add=1, ref=-1))
    rc, out = tarvo(tmp_path)
    assert rc == 0, out
    lines = out.splitlines()
    assert f" !!! Numor {last + 1:06d} not found in {data}/ Skipped !!!" in lines, out
    assert (f" !!! Too Many Points In Numor :   129Points (Max =   128). Numor {last + 2:06d} Skipped !!!"
            in lines), out
    assert f"   {last + 3:4d} **** The scan has no Step, Skipped" in lines, out
    assert (f"   {last + 4:4d} **** the scan's omega decreases (step -0.1): Tarvo takes scans of increasing omega "
            "only, Skipped" in lines), out
    col = col_lines(tmp_path / "r.col")
    assert sorted(col) == [n["numor"] for n in truth["numors"]]
    assert " => Cpu-Time: " in out


def test_numor_intervals_far_wider_than_the_data(tmp_path):
    # NUM 1 9999999 over the numors 1001 to 1003, 1002 missing: the numors
    # that cannot be found are said as ranges, one line each, and the run is
    # that of the numors alone, with the same results
    data, truth = make_run(tmp_path, n_strong=3, n_weak=0, seed=7)
    first, last = truth["numors"][0]["numor"], truth["numors"][-1]["numor"]
    assert (first, last) == (1001, 1003)
    (data / "001002.nxs").unlink()
    runs = {}
    for name, (a, b) in (("narrow", (first, last)), ("wide", (1, 9999999))):
        work = tmp_path / name
        work.mkdir()
        (work / "r.usr").write_text(gen.config_text(str(data), a, b))
        rc, out = tarvo(work)
        assert rc == 0, out[-3000:]
        runs[name] = out.splitlines()
    missing = [l for l in runs["wide"] if "not found in" in l]
    assert missing == [f" !!! Numors 000001 to 001000 not found in {data}/ Skipped !!!",
                       f" !!! Numor 001002 not found in {data}/ Skipped !!!",
                       f" !!! Numors 001004 to 9999999 not found in {data}/ Skipped !!!"], missing
    # the wide run's console is the narrow one's with the two range lines
    # (and its intervals and CPU time)
    def same(lines):
        return [l for l in lines if "Cpu-Time" not in l and not l.strip().replace(" ", "").isdigit()
                and "Numors 0" not in l]
    assert same(runs["wide"]) == same(runs["narrow"])
    # and no longer than that: the two range lines (each as long as the data
    # folder's path) and a few hundred characters of intervals
    ranges = sum(len(l) + 1 for l in missing if "Numors 0" in l)
    assert sum(len(l) + 1 for l in runs["wide"]) < sum(len(l) + 1 for l in runs["narrow"]) + ranges + 250
    for ext in (".col", ".qev", ".lib", ".flg", ".fly", ".ell"):
        assert (tmp_path / "wide" / f"r{ext}").read_bytes() == (tmp_path / "narrow" / f"r{ext}").read_bytes(), ext
    assert len(col_lines(tmp_path / "wide" / "r.col")) == 2


def test_numors_without_a_usable_wavelength(tmp_path):
    # without WAV the run takes the first numor's wavelength: numors before
    # it whose wavelength is no number above 0 are skipped, the rest used
    data, truth = make_run(tmp_path, n_strong=3, n_weak=0, seed=7)
    first, last = truth["numors"][0]["numor"], truth["numors"][-1]["numor"]
    s = truth["setup"]
    img = np.ones((40, s["cols"], s["rows"]), dtype=np.int32)
    for numor, wave in ((first - 2, 0.0), (first - 1, float("nan"))):
        synth_nexus.write_scan(str(data / f"{numor:06d}.nxs"), img, omega=np.linspace(10, 13.9, 40), numor=numor,
                               gamma=40.0, nu=0.0, monitor=1000.0, time=1.0, chi=10.0, phi=5.0, mode=1, wave=wave,
                               hkl=(1.0, 1.0, 0.0), ub=truth["ub_meas"])
    (tmp_path / "r.usr").write_text(gen.config_text(str(data), first - 2, last, add=1, ref=-1))
    assert "WAV" not in (tmp_path / "r.usr").read_text()
    rc, out = tarvo(tmp_path)
    assert rc == 0, out
    lines = out.splitlines()
    # the scan check's line as the numor is loaded, naming the dataset
    for numor, said in ((first - 2, "0, which is not above 0"), (first - 1, "nan, which is not a finite number")):
        assert (f" !!! Scan {data}/{numor:06d}.nxs: entry0/wavelength gives the wavelength {said}, and no WAV is "
                f"given Numor {numor:06d} Skipped !!!") in lines, out
    assert sorted(col_lines(tmp_path / "r.col")) == [n["numor"] for n in truth["numors"]]
    # none usable: the run fails, as when none can be read
    (tmp_path / "r.usr").write_text(gen.config_text(str(data), first - 2, first - 1, add=1, ref=-1))
    rc, out = tarvo(tmp_path)
    assert rc == 1 and " => Message Error: No numor of the intervals could be read" in out.splitlines(), out


def test_the_wavelength_taken_is_said(tmp_path):
    """Without WAV the first numor's wavelength serves the whole run: said
    once, naming the numor; a later numor whose own lies more than 1 % from
    it is said once, with both, and integrated with the run's. With a WAV,
    each numor whose own lies far from it is said."""
    import h5py
    data, truth = make_run(tmp_path, n_strong=3, n_weak=0, seed=7)
    numors = [n["numor"] for n in truth["numors"]]
    wave = truth["setup"]["wave"]
    with h5py.File(data / f"{numors[1]:06d}.nxs", "r+") as f:
        del f["entry0/wavelength"]
        f["entry0/wavelength"] = np.float32(wave * 1.1)
    write_config(tmp_path, data, truth, add=1, ref=-1)
    assert "WAV" not in (tmp_path / "r.usr").read_text()
    rc, out = tarvo(tmp_path)
    assert rc == 0, out
    lines = out.splitlines()
    first = f"{numors[0]:06d}"
    other = "%g" % float(np.float32(wave * 1.1))
    assert lines.count(f" => Configuration file r.usr gives no WAV: the wavelength taken is numor {first}'s, "
                       f"{'%g' % wave} angstrom, for every numor of the run") == 1, out
    assert [l for l in lines if "% from the wavelength" in l] == [
        f" => Numor {numors[1]:06d} gives the wavelength {other}, 10 % from the wavelength {'%g' % wave} the run takes "
        f"(numor {first}'s: r.usr gives no WAV)"], out
    # a WAV of the configuration: no line of the first numor's, each far one said
    write_config(tmp_path, data, truth, add=1, ref=-1, extra=f"DIF 2.0\nWAV {wave * 1.1:.6f}")
    rc, out = tarvo(tmp_path)
    assert rc == 0, out
    lines = out.splitlines()
    assert not any("gives no WAV" in l for l in lines), out
    assert len([l for l in lines if "% from the wavelength" in l and "(the WAV of r.usr)" in l]) == len(numors) - 1, out


def test_configuration_values_the_run_cannot_use(tmp_path):
    # each takes its default and is said; the results are the defaults' own
    data, truth = make_run(tmp_path, n_strong=3, n_weak=0, seed=7)
    runs = {}
    # (the base configuration sets ELL 150 and SIG 2.0: the reference takes
    # their defaults); a number too large for its field (1e300) is one the
    # run cannot use, never one that does not read
    for name, extra in (("default", "ELL 300\nSIG 1"),
                        ("unusable", "MON 0\nCON 1.5\nELL 1e300\nVOL -4\nFIL nan\nSIG -1\nDIF -1\nOME 1e300\n"
                                     "DEA 1e300")):
        work = tmp_path / name
        work.mkdir()
        write_config(work, data, truth, extra=extra)
        rc, out = tarvo(work)
        assert rc == 0, out
        runs[name] = (out.splitlines(), (work / "r.col").read_bytes())
    # the keywords the extra lines give again with other values are said
    # so, the last line taken (a number no field holds is no value taken)
    twice = {name: sorted(l.split()[2] for l in out if " is given twice in r.usr with different values " in l)
             for name, (out, _) in runs.items()}
    assert twice == {"default": ["ELL", "SIG"], "unusable": ["SIG"]}
    said = [l for l in runs["unusable"][0] if l.startswith(" => Warning: ") and " is given twice in " not in l]
    beyond = "is beyond the largest real, 3.4E+38"
    assert said == [f" => Warning: ELL 1e300 {beyond}: default 300.000 used",
                    f" => Warning: OME 1e300 {beyond}: default 0.000 used",
                    f" => Warning: DEA 1e300 {beyond}: default 0.000 used",
                    " => Warning: MON 0 must be at least 1: default 1000 used",
                    " => Warning: CON 1.5 must be from 0 to below 1: default 0.200 used",
                    " => Warning: VOL -4 must be a number above 0 whose strong volume, ELL 300.000 times it, "
                    "is at most 134217728 voxels: default 4.000 used",
                    " => Warning: SIG -1 must be a number not below 0: default 1.000 used",
                    " => Warning: FIL nan must be a number from 0 to 1: default 0.800 used",
                    " => Warning: DIF -1 must be a number not below 0: default 0.200 used"]
    assert not any(l.startswith(" => Warning: ") and " is given twice in " not in l for l in runs["default"][0])
    assert len(runs["default"][1].splitlines()) == 3
    assert runs["unusable"][1] == runs["default"][1]


def test_listing_keeps_numbers_apart(tmp_path):
    # an omega offset of a turn (OME 360, which the README allows) puts the
    # calculated centre 360 / step frames on: its frame fills its field in
    # the .ans and stands apart from the column before it
    data, truth = make_run(tmp_path, n_strong=3, n_weak=0, seed=7)
    centres = {}
    for ome in (0, 360):
        work = tmp_path / f"ome{ome}"
        work.mkdir()
        write_config(work, data, truth, extra=f"DIF 2.0\nOME {ome}")
        tarvo(work)
        lines = (work / "r.ans").read_text().splitlines()
        heads = [i for i, line in enumerate(lines) if line.startswith(" Calculated Centre at:")]
        assert len(heads) == 3, lines
        centres[ome] = [lines[i + 1].split() for i in heads]
    step = truth["setup"]["step"]
    for at0, at360 in zip(centres[0], centres[360]):
        assert len(at0) == len(at360) == 8, (at0, at360)
        assert at360[5:7] == at0[5:7]  # Vert and Horiz
        assert float(at360[7]) == pytest.approx(float(at0[7]) + 360 / step, abs=0.011), (at0, at360)
        assert float(at360[7]) > 1000


def test_poisson_statistics(tmp_path):
    n_strong, n_weak = (150, 60) if not os.environ.get("VTLO_SWEEP_SAMPLE") else (40, 16)
    data, truth = make_run(tmp_path, n_strong=n_strong, n_weak=n_weak, seed=11, poisson=True)
    write_config(tmp_path, data, truth, add=1, ref=-1)
    rc, out = tarvo(tmp_path)
    assert rc == 0, out
    _, ub, _ = ubm_solution(tmp_path / "r.ubm")
    ub_true, ub_meas = np.array(truth["ub_true"]), np.array(truth["ub_meas"])
    assert np.linalg.norm(ub - ub_true) < 0.1 * np.linalg.norm(ub_meas - ub_true)
    (tmp_path / "r.col").unlink()
    write_config(tmp_path, data, truth, add=0, ref=-1, ub=ub)
    rc, out = tarvo(tmp_path)
    assert rc == 0, out
    col = col_lines(tmp_path / "r.col")
    pulls = {"strong": [], "weak": []}
    for n in truth["numors"]:
        if n["numor"] not in col:
            continue
        _, _, _, i, s, _ = col[n["numor"]]
        pulls[n["kind"]].append((i - n["counts"] * lorentz(n, truth, 1.0, true_angles=True)) / s)
    strong, weak = np.array(pulls["strong"]), np.array(pulls["weak"])
    assert len(strong) >= 0.95 * n_strong and len(weak) >= 0.9 * n_weak
    assert abs(strong.mean()) < 3 / math.sqrt(len(strong)), strong.mean()
    # 0.15 on the full sample; the small one's deviation scatters by 1/sqrt(2n).
    assert abs(strong.std() - 1.0) < max(0.15, 3 / math.sqrt(2 * len(strong))), strong.std()
    assert abs(weak.mean()) < 3 / math.sqrt(len(weak)), weak.mean()
    print(f"strong pulls: mean {strong.mean():.3f} sd {strong.std():.3f} (n={len(strong)}); "
          f"weak pulls: mean {weak.mean():.3f} sd {weak.std():.3f} (n={len(weak)})")


@pytest.mark.parametrize("name,message", [
    ("r.lib", " ****Warning... The library r.lib is no regular file and is not used ****"),
    ("r.msk", "  -> Cannot Read r.msk: it is no regular file"),
])
def test_library_and_mask_on_an_endless_device(tmp_path, name, message):
    """The library or the mask a link to a device of endless NUL bytes (read
    whole, it took 3.4 GB in 5 s and never ended): not read, with the
    message; the run ends as one without the file, which it then writes
    whole in the link's place."""
    data, truth = make_run(tmp_path, n_strong=3, n_weak=1, seed=3)
    runs = {}
    for case in ("plain", "device"):
        folder = tmp_path / case
        folder.mkdir()
        write_config(folder, data, truth, add=1, ref=-1)
        if case == "device":
            (folder / name).symlink_to("/dev/zero")
        rc, out = tarvo(folder)
        assert rc == 0, out
        assert not (folder / name).is_symlink()
        runs[case] = (out, (folder / "r.col").read_text(), (folder / "r.lib").read_text(),
                      (folder / "r.msk").read_text())
    assert message in runs["device"][0].splitlines()
    assert message not in runs["plain"][0]
    assert runs["device"][1:] == runs["plain"][1:] and runs["plain"][2]
