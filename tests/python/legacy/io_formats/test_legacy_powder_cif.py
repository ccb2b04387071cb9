"""Powder patterns written as CIF blocks by the older structure-file module,
read back with gemmi: every kind of scattering variable with and without R
factors, the values of each point in use against the pattern (numpy), the
block names of repeated writes, blocks appended to a structural CIF, and a
pattern without points."""
import datetime
import re

import gemmi
import numpy as np
import pytest

KINDS = ["2theta", "2THETA", "TOF", "tof", "energy", "Distance", ""]
X_COLUMN = {"2theta": "_pd_proc_2theta_corrected", "tof": "_pd_proc_d_spacing",
            "energy": "_pd_proc_energy_incident"}
R_FACTORS = (11.25, 14.5, 9.75, 2.125)
DTT1 = np.float32(7.5)
SU = re.compile(r"^(-?\d+(?:\.(\d*))?)(?:\((\d+)\))?$")


def pattern(seed, kind, deviations=False):
    """A seeded pattern of 40 points, a quarter of them excluded, some with
    negative intensities, variances (or deviations) and non-finite ones."""
    rng = np.random.default_rng(seed)
    n = 40
    x = np.sort(rng.uniform(5, 120, n)).astype(np.float32)
    if kind.lower() == "tof":
        x = (x * 100).astype(np.float32)
    y = rng.uniform(-50, 5000, n).astype(np.float32)
    var = rng.uniform(0.01, 900, n).astype(np.float32)
    var[3] = -4.0
    var[7] = np.nan
    status = (rng.uniform(size=n) > 0.25).astype(int)
    status[[3, 7]] = 1
    ycalc = rng.uniform(-10, 5000, n).astype(np.float32)
    bkg = rng.uniform(-5, 100, n).astype(np.float32)
    return dict(x=x, y=y, sigma=var, status=status, ycalc=ycalc, bkg=bkg, deviations=deviations)


def pattern_input(p, kind, rfactors=None, probe="neutrons_tof"):
    lines = [f"kind {probe}", f"var {kind}", f"conversion {DTT1}",
             f"range {p['x'][0]!r} {p['x'][-1]!r} 0.5"]
    if p["deviations"]:
        lines.append("deviations")
    if rfactors:
        lines.append("rfactors " + " ".join(map(str, rfactors)))
    for i in range(len(p["x"])):
        lines.append(f"point {p['x'][i]!r} {p['y'][i]!r} {p['sigma'][i]!r} {p['status'][i]} "
                     f"{p['ycalc'][i]!r} {p['bkg'][i]!r}")
    return "\n".join(lines) + "\n"


def write(tool, path, text, calls=1):
    out = dict(line.split(" ", 1) for line in tool("legacy_powder_cif_tool", "powder", path, calls,
                                                   input_text=text).splitlines())
    return out


def value(text):
    return gemmi.cif.as_number(text)


def check_block(block, p, kind, rfactors):
    low = kind.lower()
    # radiation, wavelength and range items
    assert block.find_value("_diffrn_radiation_probe") == "neutrons_tof"
    wavelength = block.find_value("_diffrn_radiation_wavelength")
    if kind == "2theta":
        assert value(wavelength) == pytest.approx(float(DTT1), abs=5e-7)
    else:
        assert wavelength is None
    for item, v in (("min", p["x"][0]), ("max", p["x"][-1]), ("inc", 0.5)):
        got = block.find_value(f"_pd_meas_2theta_range_{item}")
        if low == "2theta":
            assert value(got) == pytest.approx(float(v), abs=5e-7)
        else:
            assert got is None
    names = ["_pd_proc_ls_prof_R_factor", "_pd_proc_ls_prof_wR_factor", "_pd_proc_ls_prof_wR_expected",
             "_pd_proc_ls_prof_chi2"]
    for name, v in zip(names, R_FACTORS):
        got = block.find_value(name)
        assert (value(got) == pytest.approx(v, abs=5e-5)) if rfactors else got is None
    date = block.find_value("_audit_creation_date")
    day = datetime.datetime.strptime(date, "%d/%m/%Y").date()
    assert abs((day - datetime.date.today()).days) <= 1
    assert block.find_value("_audit_creation_method") == '"Vantelo"'
    assert block.find_value("_pd_calc_method") == '"   Rietveld Refinement"'
    assert gemmi.cif.as_string(block.find_value("_pd_spec_mounting")).strip() == "?"
    assert block.find_value("_diffrn_source") == "?"

    # the loop: its columns and one row per point in use
    tags = ["_pd_proc_point_id"] + ([X_COLUMN[low]] if low in X_COLUMN else []) + [
        "_pd_proc_intensity_total", "_pd_calc_intensity_total", "_pd_proc_intensity_bkg_calc"]
    loop = block.find_loop("_pd_proc_point_id").get_loop()
    assert loop.tags == tags
    table = np.array(loop.values, dtype=object).reshape(-1, len(tags))
    used = np.flatnonzero(p["status"])
    assert [int(v) for v in table[:, 0]] == list(used + 1)
    assert int(block.find_value("_pd_proc_number_of_points")) == len(used)

    x = p["x"][used]
    if low == "2theta":
        want_x = x
    elif low == "tof":
        want_x = x / DTT1
    elif low == "energy":
        want_x = x * np.float32(1000)
    if low in X_COLUMN:
        # F8.4 (F11.3 for energies); a value too wide keeps fewer decimals
        for text, want in zip(table[:, 1], want_x):
            decimals = len(text.partition(".")[2])
            assert decimals == (3 if low == "energy" else 4) or len(text) == 8, text
            assert float(text) == pytest.approx(float(want), abs=0.5 * 10 ** -decimals + 1e-9)

    k = len(tags) - 3
    sigma = p["sigma"][used]
    with np.errstate(invalid="ignore"):
        su = np.where(np.isfinite(sigma) & (sigma >= 0), sigma if p["deviations"] else np.sqrt(sigma), 0)
    for text, y, s in zip(table[:, k], p["y"][used], su):
        m = SU.match(text)
        assert m, text
        places = len(m.group(2) or "")
        assert float(m.group(1)) == pytest.approx(float(y), abs=0.5 * 10 ** -places + 1e-3)
        if s < 1e-8:
            assert m.group(3) is None, text
        else:
            assert m.group(3) is not None, text
            assert int(m.group(3)) * 10 ** -places == pytest.approx(float(s), abs=0.5 * 10 ** -places + 1e-9)
    np.testing.assert_allclose([float(v) for v in table[:, k + 1]], p["ycalc"][used], rtol=0, atol=5.1e-5)
    np.testing.assert_allclose([float(v) for v in table[:, k + 2]], p["bkg"][used], rtol=0, atol=5.1e-5)


@pytest.mark.parametrize("kind", KINDS)
@pytest.mark.parametrize("rfactors", [None, R_FACTORS])
def test_each_kind_reads_back_with_gemmi(tool, tmp_path, kind, rfactors):
    p = pattern(len(kind) + (7 if rfactors else 0), kind, deviations=kind == "TOF")
    path = tmp_path / "pattern.cif"
    out = write(tool, path, pattern_input(p, kind, rfactors))
    assert out["error"] == "0 "
    assert out["unit"] == "61"
    doc = gemmi.cif.read_file(str(path))
    assert [b.name for b in doc] == ["profile"]
    check_block(doc[0], p, kind, rfactors)


def test_repeated_writes_and_a_structural_cif(tool, tmp_path):
    """A structural CIF whose block is "profile", then two powder blocks from
    one process (the file held on unit 61 between them) and one more from a
    later process (the file held by no unit)."""
    path = tmp_path / "phase.cif"
    assert tool("legacy_structure_writers_tool", "cif", path, 2, "profile",
                input_text="cell 2.8665 2.8665 2.8665 90 90 90\nspg P m -3 m\natom Fe1 Fe 0 0 0 1 0.5\n"
                ).startswith("error 0")
    first = path.read_text()
    p = pattern(11, "2theta")
    out = write(tool, path, pattern_input(p, "2theta", R_FACTORS), calls=2)
    assert out == {"error": "0 ", "unit": "7"}
    q = pattern(12, "energy")
    out = write(tool, path, pattern_input(q, "energy"))
    assert out["error"] == "0 "
    assert path.read_text().startswith(first)
    doc = gemmi.cif.read_file(str(path))
    assert [b.name for b in doc] == ["profile", "profile_2", "profile_3", "profile_4"]
    assert value(doc[0].find_value("_cell_length_a")) == pytest.approx(2.8665, abs=5e-5)
    assert list(doc[0].find_loop("_atom_site_label")) == ["Fe1"]
    check_block(doc[1], p, "2theta", R_FACTORS)
    check_block(doc[2], p, "2theta", R_FACTORS)
    check_block(doc[3], q, "energy", None)


@pytest.mark.parametrize("points", ["", "point 10 100 4 0 90 5\npoint 20 200 4 0 190 5\n"])
def test_pattern_without_points_in_use(tool, tmp_path, points):
    path = tmp_path / "empty.cif"
    out = write(tool, path, "kind xrays_cw\nvar 2theta\nconversion 1.5406\n" + points)
    assert out["error"] == "0 "
    block = gemmi.cif.read_file(str(path)).sole_block()
    assert block.find_value("_pd_proc_number_of_points") == "0"
    assert block.find_loop("_pd_proc_point_id").get_loop() is None
    assert value(block.find_value("_diffrn_radiation_wavelength")) == pytest.approx(1.5406, abs=5e-7)


@pytest.mark.parametrize("probe", ["", "neutrons cw", "loop_n", "_x", "a' \"b\" c"])
def test_probe_is_one_value(tool, tmp_path, probe):
    path = tmp_path / "probe.cif"
    write(tool, path, pattern_input(pattern(3, "tof"), "tof", probe=probe))
    got = gemmi.cif.read_file(str(path)).sole_block().find_value("_diffrn_radiation_probe")
    want = probe.replace(" ", "_") if "' " in probe and '" ' in probe else probe
    assert (gemmi.cif.as_string(got) if probe else got) == (want or "?")
