"""Ortel's refinement listing, final listings and ubfrom.qev as a process:
the parameter list, cycles and convergence, the final layouts of each
family, the file ubfrom.qev and its failure handling, and the stops."""
import pathlib
import re
import shutil
import sys

import numpy as np
import pytest

import ortel_files as of
from ortel_files import ortel

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "ortel"))
import ortel_synth as osy  # noqa: E402


def synthetic(geometry, n=30, seed=1, noise=False, **kw):
    rng = np.random.default_rng(seed)
    truth = osy.make_truth(geometry, **{k: v for k, v in kw.items() if k in ("ipsd", "posmode", "zeros")})
    refl = osy.reflections(truth, n, rng)
    if noise:
        refl = osy.add_noise(refl, geometry, rng)
    job_kw = {k: v for k, v in kw.items() if k not in ("ipsd", "posmode", "zeros")}
    return truth, osy.job_text(truth, refl, **job_kw)


def run(tmp_path, text, name="j.dat"):
    (tmp_path / name).write_text(text)
    rc, out = ortel(tmp_path, name)
    lpt = (tmp_path / of_lpt(name))
    return rc, out, lpt.read_text().splitlines() if lpt.exists() else []


def of_lpt(name):
    return name.rsplit(".", 1)[0] + ".lpt"


def params_of(lines):
    return [l for l in lines if re.match(r"^ PARAMETER [ \d]\d =", l)]


def test_parameter_lists(tmp_path):
    # no flag: the three dial angles only
    _, text = synthetic(3, zero_flags=[0, 0, 0], cell_flags=(0,) * 6, start_zeros=[0.12, -0.08, 0.15])
    rc, _, lines = run(tmp_path, text)
    assert rc == 0
    params = params_of(lines)
    assert params == [f" PARAMETER  {k} =1ST.ORIENT.REFL.DIAL{k}    0.0000 degres " for k in (1, 2, 3)]
    assert not any(l.startswith(" Stand.dev. : ") for l in lines)
    # wavelength, five zeros, five cell parameters (b tied): 14 entries
    _, text = synthetic(1, wave_flag=1, cell_flags=(1, 1, 0, 1, 1, 1), cycles=2)
    rc, _, lines = run(tmp_path, text)
    assert rc == 0
    params = params_of(lines)
    assert params[0] == " PARAMETER  1 =WAVELENGTH    1.1700  angstroms"
    assert params[1] == " PARAMETER  2 =    X zero    0.0000  mm "
    assert params[6] == " PARAMETER  7 =CELL EDGE1    5.4300  angstroms "
    assert params[8] == " PARAMETER  9 =CELL ANG1    85.3000  degrees "
    assert params[13] == " PARAMETER 14 =1ST.ORIENT.REFL.DIAL3    0.0000 degres "
    assert len(params) == 14
    i = lines.index([l for l in lines if l.startswith(" DELPS    : ")][0])
    assert len(lines[i].split()) == 2 + 10 and lines[i + 1].startswith(" " * 12) and len(lines[i + 1].split()) == 4
    assert lines[i + 2].startswith(" NEWPARMS : ") and len(lines[i + 3].split()) == 4
    res = [l for l in lines if l[:8].strip().isdigit() and " = " in l[:14]]
    assert len(res) == 14 and len(res[0]) == 4 + 3 + 3 + 11 + 1 + 9 + 1 + 4 + 14 * 6


def test_cycles_and_convergence(tmp_path):
    _, text = synthetic(3, cycles=3, conv=0)
    rc, _, lines = run(tmp_path, text)
    assert rc == 0
    assert [l for l in lines if l.startswith(" CYCLE : ")] == [" CYCLE :   0", " CYCLE :   1", " CYCLE :   2"]
    assert " RESULTS AT THE END OF THE LAST CYCLE (no :   3)" in lines
    _, text = synthetic(3, cycles=1)
    rc, _, lines = run(tmp_path, text)
    assert [l for l in lines if l.startswith(" CYCLE : ")] == [" CYCLE :   0"]
    assert " RESULTS AT THE END OF THE LAST CYCLE (no :   1)" in lines
    _, text = synthetic(3, cycles=20, conv=1)
    rc, _, lines = run(tmp_path, text)
    assert rc == 0
    assert " @@@@@@@@@@ STOPPED BY CONVERGENCE TESTS @@@@@@@@@@" in lines
    cycles = [l for l in lines if l.startswith(" CYCLE : ")]
    assert 1 < len(cycles) < 20


def test_ties_and_coupling(tmp_path):
    truth = osy.make_truth(3, cell=(5.2, 5.2, 5.2, 90, 90, 90))
    refl = osy.reflections(truth, 30, np.random.default_rng(5))
    text = osy.job_text(truth, refl, start_cell=(5.22, 5.0, 5.0, 90, 90, 90), cell_flags=(1, 2, 2, 0, 0, 0),
                        zero_flags=[1, 2, 1], disk=1)
    rc, out, lines = run(tmp_path, text)
    assert rc == 0, out
    params = params_of(lines)
    assert [p[:24] for p in params] == [" PARAMETER  1 =2THET zer", " PARAMETER  2 =CHI zero ",
                                        " PARAMETER  3 =CELL EDGE", " PARAMETER  4 =1ST.ORIEN",
                                        " PARAMETER  5 =1ST.ORIEN", " PARAMETER  6 =1ST.ORIEN"]
    u = osy.read_ubfrom(tmp_path / "ubfrom.qev")
    assert u["cell"][0] == u["cell"][1] == u["cell"][2]
    assert u["cell_sigma"][0] == u["cell_sigma"][1] == u["cell_sigma"][2] and u["cell_sigma"][3:] == [0, 0, 0]
    assert u["zeros"][1] == pytest.approx(u["zeros"][0] / 2, abs=1e-4)
    assert u["zero_sigma"][1] == pytest.approx(u["zero_sigma"][0] / 2, abs=1e-4)
    # geometry 1: flag 2 on the second zero is an entry
    _, text = synthetic(1, zero_flags=[1, 2, 1, 1, 1], cycles=2)
    rc, _, lines = run(tmp_path, text)
    assert " PARAMETER  2 =    Z zero    0.0000  mm " in lines


def test_singular_stop(tmp_path):
    truth, text = synthetic(4, maxdev=0.01, start_zeros=[5, 5, 5], disk=1)
    (tmp_path / "ubfrom.qev").write_text("old\n")
    rc, out, lines = run(tmp_path, text)
    assert rc == 1
    assert lines[-1] == "  ERROR : *** LSQ Matrix determinant is nul ***"
    assert out.splitlines()[-1] == "  ERROR : *** LSQ Matrix determinant is nul ***"
    assert (tmp_path / "ubfrom.qev").read_text() == "old\n"
    assert not list(tmp_path.glob(".ubfrom.qev.tmp*"))


def test_undetermined_sigmas(tmp_path):
    truth = osy.make_truth(3)
    refl = osy.reflections(truth, 2, np.random.default_rng(9))
    text = osy.job_text(truth, refl, zero_flags=[1, 0, 0], start_zeros=[0.12, -0.08, 0.15],
                        cell_flags=(1, 1, 0, 0, 0, 0), cycles=3)
    rc, out, lines = run(tmp_path, text)
    assert rc == 0, out
    assert " @@@ WARNING @@@ : standard deviations could not be determined, given as 0" in lines
    text_all = (tmp_path / "j.lpt").read_text() + (tmp_path / "ubfrom.qev").read_text()
    assert "NaN" not in text_all and "Inf" not in text_all
    u = osy.read_ubfrom(tmp_path / "ubfrom.qev")
    assert u["zero_sigma"] == [0, 0, 0, 0, 0]


def ubfrom_layout(lines, geometry):
    assert len(lines) == (19 if geometry == 5 else 18)
    assert len(lines[1]) == 47 and len(lines[2]) == 47
    assert lines[0][56:] == "Final [UB] matrix"
    assert lines[3][66:] == "Wave.L" and lines[5][66:] == "Cell.P" and lines[6][66:] == "Std.Dev."
    assert lines[7][66:] == "Volume" and lines[8][79:] == "Zero.S" and lines[9][79:] == "Std.Dev."
    assert lines[10][89:] == "M.Dev" and lines[11][89:] == "Det"
    assert lines[13] == " " + "=" * 70 and lines[17] == " " + "=" * 70
    if geometry == 5:
        assert lines[18].startswith(" min & max theta:")


@pytest.mark.parametrize("geometry", [1, 2, 3, 4, 5, 8])
def test_final_listing_and_ubfrom(tmp_path, geometry):
    truth, text = synthetic(geometry, cycles=6, cell_flags=(1, 0, 1, 0, 0, 0), disk=1, noise=True,
                            zero_flags=[1, 0, 1, 0, 1][:len(osy.DEFAULT_ZEROS[geometry])])
    rc, out, lines = run(tmp_path, text)
    assert rc == 0, out
    u = (tmp_path / "ubfrom.qev").read_text().splitlines()
    ubfrom_layout(u, geometry)
    assert u[12] == f" {of.CLOCK_TEXT} - PROGRAM_QEV_UB - synthetic {osy.CODES[geometry]} job"
    warn = " @@@ WARNING @@@ : new [UB] matrix, wavelength, cell parameters and volume --> on file ubfrom.qev"
    assert warn in lines
    res = osy.read_ubfrom(tmp_path / "ubfrom.qev")
    assert res["wave_sigma"] == 0 and res["cell_sigma"][1] == 0 and res["cell_sigma"][0] > 0
    if geometry in (3, 4, 8):
        i = lines.index("FINAL ORIENTATION [UB] MATRIX ")
        assert lines[i - 1] == " " + "-" * 74
        rows = [[float(x) for x in lines[i + k].split()] for k in (1, 2, 3)]
        assert all(lines[i + k][:15] == " " * 15 and len(lines[i + k]) == 57 for k in (1, 2, 3))
        assert rows == pytest.approx(res["ub"], abs=1e-7)
        j = lines.index(" SUMMARY OF ZERO OFFSETS FIXED or REFINED and defined as follows :")
        assert lines[j + 1:j + 4] == [
            "   value(true) = Val(obs) -zero",
            " The offsets below are to be entered in the instrument-control parameter file, or with its command ZER"
            " of the first level PAR",
            " Use the previous ZER offsets plus the new values below"]
        lab = ["2THETA offset = ", "OMEGA  offset = ", "CHI    offset = "] if geometry == 3 else \
            [" GAMMA offset = ", "OMEGA  offset = ", " NU    offset = "]
        assert lines[j + 4] == "" and lines[j + 5].startswith("     " + lab[0])
        assert float(lines[j + 5][21:30]) == pytest.approx(-res["zeros"][0], abs=1e-3)
        assert lines[j + 7].startswith("     " + lab[1]) and lines[j + 7][30:] == " Restricted   deg"
        assert lines[j + 5][30:32] == " (" and lines[j + 5][39:] == ")    deg"
        assert float(lines[j + 5][32:39]) == pytest.approx(res["zero_sigma"][0], abs=1e-3)
        k = lines.index(" " + "=" * 72)
        assert lines[k + 1][:14] == "Direct cell : " and lines[k + 1][41:45] == "    "
        assert [float(x) for x in lines[k + 1][14:].split()] == res["cell"]
        sd = lines[k + 2]
        assert sd[:14] == " Stand.dev. : " and sd[23:32] == " " * 9 and sd[41:] == " " * 31
        assert [float(sd[14:23]), float(sd[32:41])] == [res["cell_sigma"][0], res["cell_sigma"][2]]
        assert lines[k + 3].startswith("   RECIP. CELL : ") and lines[k + 4].startswith(" DIRECT VOLUME : ")
        assert "  Diffraction angles for centered reflections. *** Without zero shifts ***" in lines
    else:
        i = lines.index(" Final orientation [UB] matrix ")
        assert lines[i + 1] == " " * 31 + "Busing&Levy "
        rows = [[float(x) for x in lines[i + k].split()] for k in (2, 3, 4)]
        assert rows == pytest.approx(res["ub"], abs=1e-7)
        j = lines.index(" Summary of zero offsets given or refined. They are defined as follows :")
        assert lines[j + 1] == "     value(true) = Val(obs) -zero"
        assert lines[j + 2].startswith("       X0  offset = ") and lines[j + 2][29:40] == " pixels   ("
        assert float(lines[j + 2][20:29]) == pytest.approx(res["zeros"][0], abs=1e-3)
        assert float(lines[j + 2][40:47]) == pytest.approx(res["zero_sigma"][0], abs=1e-3)
        assert lines[j + 3].startswith("       Z0  offset = ") and lines[j + 3][29:48] == " pixels  RESTRICTED"
        if geometry == 2:
            assert "     in GAMMA0 : " in lines[j + 2] and "     in   NU0  : " in lines[j + 3]
            assert lines[j + 4].startswith("      DS0  offset = ")
            assert lines[j + 5:j + 11] == ["", "", "", " X0 and Z0 are used by the data-treatment programs",
                                           " The GAMMA0 and NU0 offsets are to be added to the existing values (ZER)"
                                           " of the instrument-control parameter file", ""]
        else:
            assert lines[j + 4].startswith("       DS0 offset = ")
            assert lines[j + 5].startswith("     OMEGA offset = ") and lines[j + 5].endswith(" deg RESTRICTED")
            assert lines[j + 6].startswith("       CHI offset = ")
            assert lines[j + 9] == (" X0 and Z0 are used by the data-treatment programs; GAMMA0 is added to the"
                                    " 2THETA zero of the instrument-control parameter file")
            assert lines[j + 10] == " The OMEGA and CHI offsets are likewise added to the zeroes of that parameter file"
            sign = 1 if geometry == 5 else -1
            assert float(lines[j + 6][20:29]) == pytest.approx(sign * res["zeros"][4], abs=1e-3)
            if geometry == 5:
                assert " (in CATHODES : " in lines[j + 2] and " (in ANODES   : " in lines[j + 3]
        k = lines.index(" " + "=" * 70)
        assert lines[k + 1].startswith(" Direct cell ") and lines[k + 2].startswith(" Recip. cell ")
        assert lines[k + 3].startswith(" Direct volume ")
        if geometry == 5:
            assert lines[k - 1] == u[18]


def test_ubfrom_options_and_failures(tmp_path):
    _, text = synthetic(3, cycles=2, disk=1, title="p0d-4c   ")
    rc, _, lines = run(tmp_path, text)
    first = (tmp_path / "ubfrom.qev").read_bytes()
    assert first.decode().splitlines()[12] == f" {of.CLOCK_TEXT} - PROGRAM_QEV_UB - p0d-4c"
    _, text2 = synthetic(3, cycles=2, disk=2, title="p0d-4c   ")
    run(tmp_path, text2)
    assert (tmp_path / "ubfrom.qev").read_bytes() == first
    # a second run replaces the file
    _, text3 = synthetic(3, cycles=2, disk=1, seed=2)
    run(tmp_path, text3)
    assert (tmp_path / "ubfrom.qev").read_bytes() != first
    # DiskOutput 0 writes none and no warning
    (tmp_path / "ubfrom.qev").unlink()
    _, text0 = synthetic(3, cycles=2, disk=0)
    rc, _, lines = run(tmp_path, text0)
    assert rc == 0 and not (tmp_path / "ubfrom.qev").exists()
    assert not any("ubfrom.qev" in l for l in lines)
    # a folder of that name is not replaced
    (tmp_path / "ubfrom.qev").mkdir()
    (tmp_path / "ubfrom.qev" / "kept").write_text("old\n")
    rc, out, _ = run(tmp_path, text3)
    assert rc == 1 and (" !!! Error writing ubfrom.qev: it is a folder; none of the results of this run was put in place"
                        " !!!") in out.splitlines()
    assert [p.name for p in (tmp_path / "ubfrom.qev").iterdir()] == ["kept"]
    assert not list(tmp_path.glob(".ubfrom.qev.tmp*"))
    shutil.rmtree(tmp_path / "ubfrom.qev")
