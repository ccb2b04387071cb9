"""Polvex as a process, scans and job files in a temporary folder."""
import numpy as np
import pytest

import polvex_files as pf


def rings(tth, centres=(30.0, 45.0, 55.0), amps=(400.0, 900.0, 250.0), fwhm=0.6, bg=20.0):
    s = fwhm / 2.3548200450309493
    y = np.full_like(tth, bg)
    for c, a in zip(centres, amps):
        y += a * np.exp(-0.5 * ((tth - c) / s) ** 2)
    return np.rint(y).astype(np.int32)


@pytest.fixture
def folder(tmp_path):
    pf.write_instrument(tmp_path / "k3e.instr")
    return tmp_path


def frame(scale=1.0):
    return np.rint(rings(pf.cell_tth()) * scale).astype(np.int32)


def test_single_pattern_file(folder):
    pf.write_scan(folder / "000101.nxs", frame())
    (folder / "polvex.vtl").write_text(pf.job_text(["000101.nxs"], extra=["single"]))
    r = pf.run(folder)
    assert r.returncode == 0, r.stdout
    assert " => Processing nexus file 000101.nxs\n" in r.stdout
    assert "    Vertical Integration between cells:   28 227\n" in r.stdout
    assert "    Writing pattern 000101.xys\n" in r.stdout
    head, x, y, sd = pf.read_xys(folder / "000101.xys")
    assert head[:3] == ["XYDATA", "TITLE Integration of scan 000101", "COND: neutron-2theta"]
    assert head[3] == "TEMP   295.000     0.000"
    assert head[4] == "INTER   1.0000  1.0000  0 0.00000 <- internal multipliers for X, Y-Sigma, Interpol, StepIn"
    # the monitor the points are normalised to (the job's default)
    assert head[6] == "! NORM. MONITOR & N-POINTS    100000.00     640"
    assert len(x) == 640
    w = 639 * 2.5 / 1000 * pf.DEG
    np.testing.assert_allclose([x[0], x[-1]], [40 - w / 2, 40 + w / 2], atol=1e-4)
    assert np.all(np.isfinite(y)) and np.all(sd > 0)
    # the strongest ring stands where it was put
    assert abs(x[np.argmax(y)] - 45.0) < 0.2


def test_sums_groups_and_unreadable_scan(folder):
    names = []
    for k in range(7):
        name = f"{k + 1:06d}.nxs"
        names.append(name)
        if k == 4:
            (folder / name).write_text("not a scan\n")
        else:
            pf.write_scan(folder / name, frame(1.0 + 0.1 * k), temperature=10.0 + k)
    (folder / "polvex.vtl").write_text(pf.job_text(names, extra=["single", "sum 3"]))
    r = pf.run(folder)
    assert r.returncode == 0, r.stdout
    assert "     => Warning: Scans will be aligned before the sum\n" in r.stdout
    assert " => Computing pattern sums\n" in r.stdout
    assert "    read_nexus: error opening nexus file: 000005.nxs: it is no HDF5 file\n" in r.stdout
    singles = {k: pf.read_xys(folder / f"{k:06d}.xys") for k in (1, 2, 3, 4, 6, 7)}
    assert not (folder / "000005.xys").exists()
    for first, last, members in ((1, 3, (1, 2, 3)), (4, 6, (4, 6)), (7, 7, (7,))):
        path = folder / f"{first:06d}_{last:06d}.xys"
        head, x, y, sd = pf.read_xys(path)
        assert head[1] == f"TITLE Integration of scans [{first:06d},{last:06d}]"
        mean_t = np.mean([10.0 + m - 1 for m in members])
        assert head[3] == f"TEMP{mean_t:10.3f}{0:10.3f}"
        want = np.mean([singles[m][2] for m in members], axis=0)
        np.testing.assert_allclose(y, want, rtol=1e-5, atol=1e-3)
        var = np.sum([singles[m][3] ** 2 for m in members], axis=0) / len(members) ** 2
        np.testing.assert_allclose(sd, np.sqrt(var), rtol=1e-4, atol=1e-4)


@pytest.mark.parametrize("names,said", [
    (["000001.nxs", "000001.nxs", "000002.nxs"], "Scans 000001.nxs and 000001.nxs have the same file code 000001"),
    (["000001.nxs", "000002.nxs", "sub/000001.nxs"],
     "Scans 000001.nxs and sub/000001.nxs have the same file code 000001"),
], ids=["a scan twice", "one name in two folders"])
@pytest.mark.parametrize("extra", [["sum"], ["single"]], ids=["sum", "single"])
def test_a_scan_listed_twice_is_refused(folder, names, said, extra):
    # a sum of A, A, B would be (2A + B) / 3, and the single patterns of one
    # file code one file: the job is refused, naming both, nothing written
    (folder / "sub").mkdir()
    for name, scale in (("000001.nxs", 1.0), ("000002.nxs", 2.0), ("sub/000001.nxs", 3.0)):
        pf.write_scan(folder / name, frame(scale))
    (folder / "polvex.vtl").write_text(pf.job_text(names, extra=extra))
    r = pf.run(folder)
    assert r.returncode == 1
    assert f"\n => Polvex stopped!: read_vtl: {said}\n => Total CPU-time: " in r.stdout
    assert " => Processing nexus file" not in r.stdout
    assert not list(folder.rglob("*.xys"))
    # the scans once each make the mean of A and B
    (folder / "polvex.vtl").write_text(pf.job_text(["000001.nxs", "000002.nxs"], extra=["single", "sum"]))
    assert pf.run(folder).returncode == 0
    a, b, mean = (pf.read_xys(folder / f"{n}.xys")[2] for n in ("000001", "000002", "000001_000002"))
    np.testing.assert_allclose(mean, (a + b) / 2, rtol=1e-5, atol=1e-3)


def test_temperature_in_label_of_a_sum(folder):
    for k, t in ((1, 10.0), (2, 12.0)):
        pf.write_scan(folder / f"00000{k}.nxs", frame(), temperature=t)
    (folder / "polvex.vtl").write_text(
        pf.job_text(["000001.nxs", "000002.nxs"], extra=["sum", "temperature_in_label", "label run"]))
    r = pf.run(folder)
    assert r.returncode == 0, r.stdout
    assert (folder / "000001_000002_run_T_11_00.xys").exists()


@pytest.mark.parametrize("extra, first, last", [
    ([], None, None),
    (["tth_min 30.0"], 30.0, None),
    (["tth_min 30.0", "tth_max 50.0"], 30.0, 50.0),
    (["tth_max 50.0"], None, 50.0),
])
def test_xmin_xmax(folder, extra, first, last):
    pf.write_scan(folder / "000001.nxs", frame())
    (folder / "polvex.vtl").write_text(pf.job_text(["000001.nxs"], extra=["single"] + extra))
    r = pf.run(folder)
    assert r.returncode == 0, r.stdout
    _, x, _, _ = pf.read_xys(folder / "000001.xys")
    w = 639 * 2.5 / 1000 * pf.DEG
    step = w / 639
    lo = 40 - w / 2 if first is None else first
    hi = 40 + w / 2 if last is None else last
    assert abs(x[0] - lo) <= step and x[0] >= lo - 1e-4
    assert abs(x[-1] - hi) <= step and x[-1] <= hi + 1e-4


def test_skipped_scans_and_empty_groups(folder):
    pf.write_scan(folder / "000001.nxs", frame(), monitor=0.0)
    small = np.ones((640, 128), dtype=np.int32)
    pf.write_scan(folder / "000002.nxs", small)
    pf.write_scan(folder / "000003.nxs", frame())
    (folder / "polvex.vtl").write_text(
        pf.job_text(["000001.nxs", "000002.nxs", "000003.nxs"], extra=["sum 2", "single"]))
    r = pf.run(folder)
    assert r.returncode == 0, r.stdout
    assert ("    Scan 000001.nxs: entry0/data_scan/scanned_variables/data gives monitor1 (variable 4) 0 in frame 1, "
            "not a monitor above 0: scan skipped\n") in r.stdout
    assert ("    Scan 000002.nxs: entry0/data_scan/detector_data/data has the shape (1, 640, 128), not the instrument's "
            "(1, nx, 256) (frames, x, z): scan skipped\n") in r.stdout
    assert "    No scan of scans 1 to 2 was read: no pattern written\n" in r.stdout
    assert sorted(p.name for p in folder.glob("*.xys")) == ["000003.xys", "000003_000003.xys"]

    # a band outside the detector: the one scan read is not integrated, and
    # a run that made no pattern fails
    (folder / "polvex.vtl").write_text(pf.job_text(["000003.nxs"], rectangle=(10, 400), extra=["sum"]))
    r = pf.run(folder)
    assert r.returncode == 1, r.stdout
    assert ("    Integration area outside the detector in 000003.nxs (rectangle 10 400: rows 395 to 404, the "
            "detector's 1 to 256): scan skipped\n") in r.stdout
    assert " => Polvex stopped!: no scan could be integrated\n => Total CPU-time: " in r.stdout


def test_calibration(folder):
    counts = np.full((640, 256), 3, dtype=np.int32)
    pf.write_scan(folder / "000001.nxs", counts)
    lines = ["Instrument K3E", "Detector 640 256", "ix iz factor"]
    lines += [f"{x} {z} {1.5 if x <= 320 else 0.9}" for x in range(1, 641) for z in range(1, 257)]
    (folder / "vana.eff").write_text("\n".join(lines) + "\n")
    (folder / "polvex.vtl").write_text(pf.job_text(
        ["000001.nxs"], rectangle=(256, 128),
        extra=["single", "calibration_gen ombrix", "calibration_file vana.eff", "monitor 1000"]))
    r = pf.run(folder)
    assert r.returncode == 0, r.stdout
    assert "     => Calibration generator: ombrix\n        Reading calibration file: vana.eff\n" in r.stdout
    assert "    Applying calibration correction\n" in r.stdout
    # every point is the mean count of its cells: 4 on one half, 2 on the other
    _, x, y, _ = pf.read_xys(folder / "000001.xys")
    assert np.allclose(y[5:300], 4.0, atol=1e-4) and np.allclose(y[340:-5], 2.0, atol=1e-4)

    (folder / "small.eff").write_text("K3E\nDetector 4 4\nhead\n" + "".join(
        f"{x} {z} 2.0\n" for x in range(1, 5) for z in range(1, 5)))
    (folder / "polvex.vtl").write_text(pf.job_text(
        ["000001.nxs"], extra=["single", "calibration_gen ombrix", "calibration_file small.eff"]))
    r = pf.run(folder)
    assert "    Calibration field: nexus and efficiency dimensions are inconsistent\n" in r.stdout

    (folder / "short.eff").write_text("K3E\nDetector 4 4\nhead\n1 1 1.0\n")
    (folder / "polvex.vtl").write_text(pf.job_text(
        ["000001.nxs"], extra=["single", "calibration_gen ombrix", "calibration_file short.eff"]))
    r = pf.run(folder)
    assert ("        Warning! Error reading calibration: -> read_calibration_ombrix: error reading file "
            "short.eff at line 5\n        Calibration will not be applied\n") in r.stdout


def test_stops_and_failed_writes(folder):
    r = pf.run(folder)  # no polvex.vtl
    assert r.returncode == 1
    assert f" => Polvex stopped!: polvex.vtl not found in {folder}\n => Total CPU-time: " in r.stdout
    (folder / "polvex.vtl").write_text("single\n")
    r = pf.run(folder)
    assert r.returncode == 1
    assert " => Polvex stopped!: No scans were given in polvex.vtl\n => Total CPU-time: " in r.stdout
    pf.write_scan(folder / "000001.nxs", frame())
    (folder / "polvex.vtl").write_text(pf.job_text(["000001.nxs"], rectangle=None, extra=["single"]))
    r = pf.run(folder)
    assert r.returncode == 1
    assert " => Polvex stopped!: read_vtl: no integration area (rectangle) given\n" in r.stdout
    # scans and no instrument: refused, not every scan skipped as of another detector
    (folder / "polvex.vtl").write_text(pf.job_text(["000001.nxs"], instrument=None, extra=["single"]))
    r = pf.run(folder)
    assert r.returncode == 1
    assert " => Polvex stopped!: read_vtl: no instrument file given\n" in r.stdout
    assert "scan skipped" not in r.stdout and not (folder / "000001.xys").exists()
    (folder / "polvex.vtl").write_text(pf.job_text(["000001.nxs"]))
    r = pf.run(folder)
    assert r.returncode == 0
    assert " => Neither single nor sum options were selected. Nothing to do. Bye.\n" in r.stdout
    # a folder standing where the pattern goes
    (folder / "000001.xys").mkdir()
    (folder / "polvex.vtl").write_text(pf.job_text(["000001.nxs"], extra=["single"]))
    r = pf.run(folder)
    assert r.returncode == 1
    assert (" => Polvex stopped!: Write_Pattern_XYSig@DIFFPATT: Problems opening the file: 000001.xys: it is a folder;"
            " none of the results of this run was put in place\n => Total CPU-time: ") in r.stdout
    assert (folder / "000001.xys").is_dir()


def test_wavelength_rule(folder):
    # with no instrument wavelength each scan's is used; the pattern files do
    # not show it, the run goes through and writes the pattern
    pf.write_instrument(folder / "k3e.instr", wave=0.0)
    pf.write_scan(folder / "000001.nxs", frame(), wave=1.8)
    (folder / "polvex.vtl").write_text(pf.job_text(["000001.nxs"], extra=["single"]))
    r = pf.run(folder)
    assert r.returncode == 0, r.stdout
    assert (folder / "000001.xys").exists()


WARN = "     => Warning: monitor {} must be positive: default 100000.0 used\n"


@pytest.mark.parametrize("extra, status, line, same_as_default, scale", [
    # a monitor that is not positive: the default, with a line that names it
    (["monitor -5"], 0, WARN.format("-5"), True, None),
    (["monitor 0"], 0, WARN.format("0"), True, None),
    # a small but positive monitor is taken as it is
    (["monitor 1e-9"], 0, None, False, 1e-9 / 1e5),
    (["monitor 1000"], 0, None, False, 1e-2),
    # a range that would write no point, and an axis of no step, stop the run
    (["tth_min 50", "tth_max 30"], 1, " => Polvex stopped!: read_vtl: tth_min 50 must be below tth_max 30\n", None,
     None),
    (["tth_min 30", "tth_max 50", "delta_tth -0.05"], 1,
     " => Polvex stopped!: read_vtl: delta_tth -0.05 must be positive\n", None, None),
])
def test_job_values_it_cannot_use(folder, extra, status, line, same_as_default, scale):
    pf.write_scan(folder / "000001.nxs", frame())
    (folder / "polvex.vtl").write_text(pf.job_text(["000001.nxs"], extra=["single"]))
    r = pf.run(folder)
    assert r.returncode == 0, r.stdout
    default = folder / "default.xys"
    (folder / "000001.xys").rename(default)
    (folder / "polvex.vtl").write_text(pf.job_text(["000001.nxs"], extra=["single"] + extra))
    r = pf.run(folder)
    assert r.returncode == status, r.stdout
    if line is None:
        assert "Warning: monitor" not in r.stdout
    else:
        assert line in r.stdout
    if status == 1:
        assert not (folder / "000001.xys").exists()
        return
    if same_as_default:
        assert (folder / "000001.xys").read_bytes() == default.read_bytes()
        return
    # every intensity normalised to the monitor given (to the 5 decimals the
    # file holds), none negative
    head, _, y, _ = pf.read_xys(folder / "000001.xys")
    _, _, y0, _ = pf.read_xys(default)
    np.testing.assert_allclose(y, y0 * scale, rtol=2e-3, atol=5e-6)
    assert np.all(y >= 0)
    # and the header says the monitor they are normalised to
    assert float(head[6].split()[5]) == pytest.approx(scale * 1e5, rel=1e-6), head[6]
