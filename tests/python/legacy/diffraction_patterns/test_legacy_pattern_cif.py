"""The older CIF powder profile reader against gemmi's CIF parser: profiles
written by gemmi.cif itself (its loops have no blank line after the data
names) are read back by gemmi and by the reader, point by point."""
import re

import gemmi
import numpy as np


def su_of(text):
    """The value and standard uncertainty of a CIF number such as 12.34(5)."""
    m = re.fullmatch(r"([-+]?\d*\.?\d*)(?:\((\d+)\))?", text)
    value = float(m.group(1))
    if m.group(2) is None:
        return value, 0.0
    decimals = len(m.group(1).split(".")[1]) if "." in m.group(1) else 0
    return value, int(m.group(2)) * 10.0 ** -decimals


def parse(out):
    lines = out.strip("\n").split("\n")
    head = dict(line.split(" ", 1) if " " in line else (line, "") for line in lines[:11])
    pts = np.array([[float(v) for v in line.split()] for line in lines[11:]])
    return head, pts


def write_profile(path, n, rng, with_calc=True):
    doc = gemmi.cif.Document()
    b = doc.add_new_block("profile")
    b.set_pair("_pd_block_id", "sample_2026")
    b.set_pair("_diffrn_radiation_probe", "neutron")
    b.set_pair("_pd_proc_number_of_points", str(n))
    names = ["_pd_proc_point_id", "_pd_proc_2theta_corrected", "_pd_proc_intensity_total"]
    if with_calc:
        names += ["_pd_calc_intensity_total", "_pd_proc_intensity_bkg_calc"]
    loop = b.init_loop("", names)
    for i in range(n):
        x = f"{10.0 + 0.05 * i:.3f}"
        yobs = rng.uniform(100.0, 5000.0)
        su = rng.integers(1, 99)
        row = [str(i + 1), x, f"{yobs:.1f}({su})"]
        if with_calc:
            row += [f"{yobs + rng.normal(0, 5):.2f}", f"{rng.uniform(50, 80):.2f}"]
        loop.add_row(row)
    doc.write_file(str(path))


def test_profiles_written_by_gemmi(tool, tmp_path):
    rng = np.random.default_rng(30110)
    for n, with_calc in ((40, True), (25, False)):
        f = tmp_path / f"p{n}.cif"
        write_profile(f, n, rng, with_calc)
        text = f.read_text()
        # gemmi writes the data right after the names
        assert "_pd_proc_intensity_total\n1 " in text or "_pd_proc_intensity_bkg_calc\n1 " in text
        block = gemmi.cif.read(str(f)).sole_block()
        table = block.find("_pd_", ["proc_2theta_corrected", "proc_intensity_total"])
        head, pts = parse(tool("legacy_pattern_formats_tool", "cif", f))
        assert head["error"].startswith("0"), head["error"]
        assert int(head["npoints"]) == n == len(table) == len(pts)
        for k, row in enumerate(table):
            x = float(row[0])
            y, su = su_of(row[1])
            # the numbers as single-precision values, to their last digit
            assert abs(pts[k, 0] - x) <= 2e-7 * abs(x)
            assert abs(pts[k, 1] - y) <= 2e-7 * abs(y)
            assert abs(np.sqrt(pts[k, 2]) - su) <= 1e-6 * su
        if with_calc:
            calc = block.find_values("_pd_calc_intensity_total")
            bkg = block.find_values("_pd_proc_intensity_bkg_calc")
            assert np.allclose(pts[:, 3], [float(v) for v in calc], rtol=1e-6)
            assert np.allclose(pts[:, 4], [float(v) for v in bkg], rtol=1e-6)
        else:
            assert not pts[:, 3:].any()
        assert "sample_2026   Chi2(free) = " in head["title"]
        assert head["kind"] == "neutron"
