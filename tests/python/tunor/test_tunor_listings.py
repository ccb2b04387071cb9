"""Tunor's listings: golden screen and log text of a two-phase job (flat
detector, normal beam, a box given), the conditions without a box, the
reflection table's columns and the final block, and the job's values echoed
as given."""
import re
import subprocess

import pytest

from conftest import build_dir

INSTRUMENT = """NAME GOLD
DET_TYPE flat ipsd 2
BLFR z-up
DIST_DET 400.0
WAVE 1.2
DIM_XZP 512 256 512 256
GAPS_CA_AN 1.0 1.0
DET_OFF 0.1 -0.2 0.3
NUM_ANG 5
ANG_LIMITS
  gamma -180 180 0.0 1
  omega -180 180 0.25 1
  nu -180 180 0.0 1
  phi -180 180 0.0 1
  chi -180 180 -0.5 1
"""

REFLECTIONS = """gold reflections
1 0 0 10.0 5.0 20.0 30.0 1.0
0 1 0 -3.0 2.0 25.0 -40.0 2.0
1 1 0 4.0 -6.0 35.0 60.0 -1.0
"""

JOB = """GEOMETRY nb
INSTRUMENT_FILE inst.txt
REFLECTION_FILE refl.txt
PHASE 0 1 T
5.0 5.0 5.0 90 90 90
0.2 0 0
0 0.2 0
0 0 0.2
PHASE 0 1 T
6.0 6.0 6.0 90 90 90
0.1666666667 0 0
0 0.1666666667 0
0 0 0.1666666667
BOXP 20
VARY wave
VARY phiz_1_1
"""

SCREEN_BEFORE_FIT = (
    '    ================================================== \n'
    '    Tunor: refinement of offsets, wavelength and cells \n'
    '    Program of the Vantelo08 suite, version 1.0 (2026) \n'
    '    ================================================== \n'
    ' => Reading input file        Ok\n'
    ' => Parsing input file        Ok\n'
    ' => Initializing UB-matrices  Ok\n'
    ' => Detector and geometry: Flat 2D-detector + Normal Beam\n'
    ' => Refinement conditions:\n'
    '    Output correlations higher than  50%\n'
    '    Tolerance for convergence:   0.00001\n'
    '    Number of cycles/function evaluations: 300\n'
    '    Box constraints requested for a percentage +/-  20.0 of the initial values: NOT applied\n'
    ' => Initial state vector:\n'
    '     Parameter     Value      Code\n'
    '          wave    1.2000         1\n'
    '      offset_x    0.1000         0\n'
    '      offset_y   -0.2000         0\n'
    '      offset_z    0.3000         0\n'
    '    offset_ome    0.2500         0\n'
    '    offset_chi   -0.5000         0\n'
    '           a_1    5.0000         0\n'
    '           b_1    5.0000         0\n'
    '           c_1    5.0000         0\n'
    '       alpha_1   90.0000         0\n'
    '        beta_1   90.0000         0\n'
    '       gamma_1   90.0000         0\n'
    '      phix_1_1    0.0000         0\n'
    '      phiy_1_1   -0.0000         0\n'
    '      phiz_1_1    0.0000         1\n'
    '           a_2    6.0000         0\n'
    '           b_2    6.0000         0\n'
    '           c_2    6.0000         0\n'
    '       alpha_2   90.0000         0\n'
    '        beta_2   90.0000         0\n'
    '       gamma_2   90.0000         0\n'
    '      phix_1_2    0.0000         0\n'
    '      phiy_1_2   -0.0000         0\n'
    '      phiz_1_2    0.0000         0\n'
    '    Reflections without setting angles (unreachable):     0\n'
    '\n'
    '   ---------------------------------------\n'
    ' => STARTING LEVENBERG-MARQUARDT OPTIMIZER\n'
    '   ---------------------------------------\n'
    '\n'
)

LOG_CYCLE_0 = (
    '    CYCLE:    0\n'
    '    -----------\n'
    '\n'
    '    INSTRUMENT PARAMETERS\n'
    '      WAVELENGTH  :   1.2000\n'
    '      OFFSET (X)  :   0.1000\n'
    '      OFFSET (Y)  :  -0.2000\n'
    '      OFFSET (Z)  :   0.3000\n'
    '      OFFSET (OME):   0.2500\n'
    '      OFFSET (CHI):  -0.5000\n'
    '\n'
    '    PHASES\n'
    '      Phase 1:\n'
    '        Cell parameters:   5.0000   5.0000   5.0000  90.0000  90.0000  90.0000\n'
    '        Twin 1:\n'
    '          Orienting angles:    0.000   -0.000    0.000\n'
    '\n'
    '          UB-Matrix:         0.20000000  0.00000000  0.00000000\n'
    '                             0.00000000  0.20000000 -0.00000000\n'
    '                             0.00000000  0.00000000  0.20000000\n'
    '      Phase 2:\n'
    '        Cell parameters:   6.0000   6.0000   6.0000  90.0000  90.0000  90.0000\n'
    '        Twin 1:\n'
    '          Orienting angles:    0.000   -0.000    0.000\n'
    '\n'
    '          UB-Matrix:         0.16666667  0.00000000  0.00000000\n'
    '                             0.00000000  0.16666667 -0.00000000\n'
    '                             0.00000000  0.00000000  0.16666667\n'
    '\n'
)

REFLECTION_HEAD = (
    '    REFLECTIONS\n'
    '    H   K   L   M   N   P                 X                                Z                              OMEGA\n'
    '                              obs        cal        dif        obs        cal        dif        obs        cal        dif\n'
    '    -----------------------------------------------------------------------------------------------------------------------\n'
)


def run(folder, job=JOB):
    """The run of a job that must succeed: (screen, log)."""
    rc, out, log = run_any(folder, job)
    assert rc == 0, out
    assert log is not None, out
    return out, log


def test_two_phase_listings(tmp_path):
    screen, log = run(tmp_path)
    assert screen.startswith(SCREEN_BEFORE_FIT)
    # the log: the same without the reading line, then the listings of cycle 0
    assert log.startswith(SCREEN_BEFORE_FIT.replace(" => Reading input file        Ok\n", ""))
    assert LOG_CYCLE_0 in log
    # the reflection table, before and after the fit, 125 columns
    assert log.count(REFLECTION_HEAD) == 2
    rows = [l for l in log.splitlines() if l.startswith("    1   0   0   0   0   0")]
    # rows of 125 columns (the last two, blanks, are not written); the index
    # letters stand over the last digit of their index, X, Z and OMEGA in
    # the middle of their three columns, obs/cal/dif within their fields
    assert len(rows) == 2 and all(len(r) == 123 for r in rows)
    head, sub = REFLECTION_HEAD.splitlines()[1:3]
    for k, letter in enumerate("HKLMNP"):
        assert head[4 + 4 * k] == letter and rows[0][4 + 4 * k] in "0123456789"
    for k, word in enumerate(("X", "Z", "OMEGA")):
        assert head[26 + 33 * k:26 + 33 * (k + 1)].strip() == word
        assert head[26 + 33 * k:26 + 33 * (k + 1)].index(word[0]) in (16, 14)
    for k in range(9):
        assert sub[26 + 11 * k:26 + 11 * (k + 1)].strip() == ("obs", "cal", "dif")[k % 3]
    # a cycle during the fit, on the log, and its progress lines on the screen
    assert "\n    CYCLE:    1\n    -----------\n" in log
    assert "    Iteration number:     1\n        Average distance (detector):  " in screen
    # the final block on both
    for text in (screen, log):
        block = text[text.index(" => Result of the refinement:"):]
        lines = block.splitlines()
        assert lines[1].startswith("    Initial Chi2: ") and "Convergence reached" in lines[1]
        assert lines[2].startswith("    Final Chi2: ")
        assert lines[3] == "     Parameter         Value         Sigma  Code"
        assert lines[4].startswith("          wave ") and lines[4].endswith("     1")
        assert lines[28] == "    Reflections without setting angles (unreachable):     0"
    assert screen.rstrip().splitlines()[-1].startswith(" => Total CPU-time: ")


@pytest.mark.parametrize("lines,echo,value", [
    # the job's values as it gave them: none printed as 0.00000 or ***
    ("TOL 1e-06\n", "    Tolerance for convergence:  1.00E-06\n", 1e-6),
    ("TOL 0.000015\n", "    Tolerance for convergence:  1.50E-05\n", 1.5e-5),
    ("MAXFUN 5000\n", "    Number of cycles/function evaluations: 5000\n", 5000),
    ("CORRMAX 100\n", "    Output correlations higher than 100%\n", 100),
    ("CORRMAX 5\n", "    Output correlations higher than   5%\n", 5),
    ("BOXP 0.05\n", "    Box constraints requested for a percentage +/- 50E-3 of the initial values: NOT applied\n",
     0.05),
    # the defaults as before
    ("", "    Tolerance for convergence:   0.00001\n", 1e-5),
    ("", "    Number of cycles/function evaluations: 300\n", 300),
])
def test_conditions_echo_the_job_values(tmp_path, lines, echo, value):
    screen, log = run(tmp_path, JOB.replace("BOXP 20\n", lines))
    assert echo in screen and echo in log
    # the number shown is the value
    assert float(re.findall(r"\d[\d.]*(?:E[-+]\d+)?", echo)[-1]) == pytest.approx(value, rel=1e-6)
    if not lines.startswith("BOXP"):
        assert "    NO Box constraints applied\n" in screen


def run_any(folder, job, instrument=INSTRUMENT):
    """The run of a job whatever its status: (status, screen, log or None)."""
    (folder / "inst.txt").write_text(instrument)
    (folder / "refl.txt").write_text(REFLECTIONS)
    (folder / "job.vtl").write_text(job)
    exe = build_dir() / "bin" / "Tunor"
    if not exe.exists():
        pytest.fail(f"{exe} was not built")
    res = subprocess.run([str(exe), "job.vtl"], cwd=folder, capture_output=True, text=True, timeout=120)
    log = folder / "job.log"
    return res.returncode, res.stdout, log.read_text() if log.exists() else None


VARIED = "VARY wave\nVARY phiz_1_1\n"


@pytest.mark.parametrize("lines,vary,stop", [
    # values the fit cannot use stop the parse, as an unreadable one does
    ("TOL -1\n", VARIED, "Error! TOL -1 must be a number above 0"),
    ("TOL 0\n", VARIED, "Error! TOL 0 must be a number above 0"),
    ("TOL NaN\n", VARIED, "Error! TOL NaN must be a number above 0"),
    ("TOL 1e-5\nTOL -1e-5\nTOL 1e-5\n", VARIED, "Error! TOL -1e-5 must be a number above 0"),
    ("MAXFUN -5\n", VARIED, "Error! MAXFUN -5 must be at least 1"),
    ("MAXFUN 0\n", VARIED, "Error! MAXFUN 0 must be at least 1"),
    ("TOL abc\n", VARIED, "Error reading parameter TOL: TOL abc cannot be read as a real"),
    # a start value that is no number (the fit judged every parameter not
    # determined by the data, or listed NaN), a box or correlation limit no
    # fit can mean, and numbers their values cannot hold: refused, named
    ("OFFSET_X NaN\n", VARIED, "Error! OFFSET_X NaN must be a number"),
    ("OFFSET_CHI nan\n", VARIED, "Error! OFFSET_CHI nan must be a number"),
    ("OFFSET_Z 1e300\n", VARIED, "Error! OFFSET_Z 1e300 is beyond the largest real, 3.4E+38"),
    ("BOXP NaN\n", VARIED, "Error! BOXP NaN must be a number not below 0"),
    ("BOXP -1\n", VARIED, "Error! BOXP -1 must be a number not below 0"),
    ("CORRMAX -1\n", VARIED, "Error! CORRMAX -1 must be from 0 to 100"),
    ("CORRMAX 1e300\n", VARIED, "Error! CORRMAX 1e300 is beyond the largest whole number, 2147483647"),
    ("TOL 1e300\n", VARIED, "Error! TOL 1e300 is beyond the largest real, 3.4E+38"),
    ("WAVE 1e300\n", VARIED, "Error! WAVE 1e300 is beyond the largest real, 3.4E+38"),
    # start values at which no reflection has setting angles, or of a cost
    # no real holds, leave the fit nothing to fit
    ("WAVE 1e6\n", VARIED,
     "Error! The fit cannot run: no reflection has setting angles at the start values (3 of 3 unreachable)"),
    ("OFFSET_X 1e30\n", VARIED,
     "Error! The fit cannot run: the cost at the start values is not a finite number (the initial state vector "
     "above)"),
    ("OFFSET_OME -1e30\n", VARIED,
     "Error! The fit cannot run: the cost at the start values is not a finite number (the initial state vector "
     "above)"),
    # a fit with nothing to refine does not run
    ("", "", "Error! The fit cannot run: no parameter is refined (no VARY line frees one)"),
    ("", "VARY offset_chi\n",
     "Error! The fit cannot run: none of the varied parameters is determined by the data: offset_chi"),
])
def test_a_fit_that_cannot_run_stops(tmp_path, lines, vary, stop):
    status, screen, log = run_any(tmp_path, JOB.replace("BOXP 20\n", lines).replace(VARIED, vary))
    assert status == 1, screen
    line = f"\n => Tunor stopped!: {stop}\n => Total CPU-time: "
    assert line in screen and line in log
    # no start value is listed as a result
    assert " => Result of the refinement:" not in screen and " => Result of the refinement:" not in log
    assert screen.rstrip().splitlines()[-1].startswith(" => Total CPU-time: ")


@pytest.mark.parametrize("lines,echo,warning", [
    # small but usable values are taken, and the echo shows what the fit uses
    ("TOL 1e-12\n", "    Tolerance for convergence:  1.00E-12\n", None),
    ("MAXFUN 10\n", "    Number of cycles/function evaluations:  10\n", None),
    # a limit below 5 evaluations for each refined parameter is raised by the
    # fit: said, and echoed as used
    ("MAXFUN 1\n", "    Number of cycles/function evaluations: 600\n",
     "    Warning! MAXFUN 1 is below 5 evaluations for each of the 2 refined parameters: 600 used\n"),
    ("MAXFUN 9\n", "    Number of cycles/function evaluations: 600\n",
     "    Warning! MAXFUN 9 is below 5 evaluations for each of the 2 refined parameters: 600 used\n"),
])
def test_small_values_are_taken_as_used(tmp_path, lines, echo, warning):
    status, screen, log = run_any(tmp_path, JOB.replace("BOXP 20\n", lines))
    assert status == 0, screen
    for text in (screen, log):
        assert echo in text
        assert (warning in text) if warning else ("Warning! MAXFUN" not in text)
        assert " => Result of the refinement:" in text
    final = screen[screen.index(" => Result of the refinement:"):]
    assert int(final.split("Evaluations of the cost:")[1].split()[0]) > 0


@pytest.mark.parametrize("line,wave,stop", [
    # a start wavelength at or below 0, from the job or from the instrument
    ("WAVE 0\n", "1.2", "Error! WAVE 0 must be a number above 0"),
    ("WAVE -1.2\n", "1.2", "Error! WAVE -1.2 must be a number above 0"),
    ("", "0.0", "Error! The wavelength of the instrument file inst.txt, WAVE 0, must be above 0 (or WAVE given)"),
    ("", "-1.5", "Error! The wavelength of the instrument file inst.txt, WAVE -1.5, must be above 0 (or WAVE given)"),
    # the job's wavelength is the start, whatever the instrument's
    ("WAVE 1.2\n", "0.0", None),
    ("WAVE 0.0001\n", "1.2", None),
])
def test_start_wavelength(tmp_path, line, wave, stop):
    status, screen, log = run_any(tmp_path, line + JOB, INSTRUMENT.replace("WAVE 1.2", "WAVE " + wave))
    if stop is None:
        assert status == 0, screen
        assert " => Result of the refinement:" in screen
        return
    assert status == 1, screen
    assert f"\n => Tunor stopped!: {stop}\n => Total CPU-time: " in screen
    assert " => Result of the refinement:" not in screen
