"""Ortel as a process in a temporary folder with a fixed ORTEL_CLOCK: start-up
and file names, the listing header, the job echo of each geometry family,
the code search, rejections and stops with their exit status, the reflection
source, and the advice when no orienting pair is found."""
import pytest

import ortel_files as of
from ortel_files import job, listing, ortel

P3 = ["1 0 0 11.4783 5.7392 0 0", "0 1 0 11.4783 5.7392 0 90", "0 0 1 11.4783 5.7392 90 0"]
P4 = ["1 0 0 11.4783 5.7392 0", "0 1 0 11.4783 95.7392 0"]
A1 = ["1 0 0 31 31 11.4783 5.7392 0 0", "0 1 0 31 31 11.4783 5.7392 0 90", "0 0 1 31 31 11.4783 5.7392 90 0"]
A5 = ["1 0 0 0 0 11.4783 5.7392 0 0", "0 1 0 0 0 11.4783 5.7392 0 90", "0 0 1 0 0 11.4783 5.7392 90 0"]


def p3_job(**kw):
    return job("Test p0d-4c crystal", 3, P3, **kw)


@pytest.mark.parametrize("name,lpt", [("run.2024.dat", "run.2024.lpt"), ("job", "lpt"), ("old.d/run", "old.lpt"),
                                      ("sample.dat", "sample.lpt"), ("sub/x.dat", "sub/x.lpt")])
def test_listing_names(tmp_path, name, lpt):
    (tmp_path / name).parent.mkdir(parents=True, exist_ok=True)
    (tmp_path / name).write_text(p3_job())
    rc, out = ortel(tmp_path, name)
    assert rc == 0
    lines = listing(tmp_path / lpt)
    assert lines[:4] == of.header(name)
    assert (tmp_path / "PROGRAM_QEV_UB.tmp").exists()
    assert out.splitlines()[:3] == [of.BANNER, "=== REFINEMENT STARTED ===", ""]


def test_default_job_and_missing_file(tmp_path):
    (tmp_path / "PROGRAM_QEV_UB.dat").write_text(p3_job())
    rc, _ = ortel(tmp_path)
    assert rc == 0
    assert listing(tmp_path / "PROGRAM_QEV_UB.lpt")[3].endswith('Parameter file : "PROGRAM_QEV_UB.dat"')
    # a job that cannot be read: named, and no listing or scratch file made
    (tmp_path / "PROGRAM_QEV_UB.tmp").unlink()
    (tmp_path / "PROGRAM_QEV_UB.dat").unlink()
    rc, out = ortel(tmp_path)
    assert (rc, out.splitlines()[-1]) == (1, " !!! Error opening input file: PROGRAM_QEV_UB.dat not found !!!")
    assert not (tmp_path / "PROGRAM_QEV_UB.tmp").exists()
    (tmp_path / "sub.dat").mkdir()
    for arg, what in (("nothere.dat", "not found"), ("sub.dat", "is a folder")):
        rc, out = ortel(tmp_path, arg)
        assert rc == 1
        assert out.splitlines()[-1] == f" !!! Error opening input file: {arg} {what} !!!"
        assert not (tmp_path / (arg[:-3] + "lpt")).exists() and not (tmp_path / "PROGRAM_QEV_UB.tmp").exists()
    # a listing that cannot be made: the run does not start, and leaves no scratch file
    (tmp_path / "x.dat").write_text(p3_job())
    (tmp_path / "x.lpt").mkdir()
    rc, out = ortel(tmp_path, "x.dat")
    assert (rc, out.splitlines()[-1]) == (1, " !!! Error writing x.lpt: Is a directory; none of the results of "
                                              "this run was put in place !!!")
    assert not (tmp_path / "PROGRAM_QEV_UB.tmp").exists()


@pytest.mark.parametrize("keep,last", [
    (0, " !!! End of file reading j.dat !!!"),        # empty
    (1, " STOP : @@@ FATAL ERROR IN DATA @@@  !!"),   # its title alone
    (2, ""),                                          # no wavelength line: rejected without a message
    (5, " !!! End of file reading j.dat !!!"),        # no reflection line
])
def test_job_that_ends_early_leaves_no_scratch_file(tmp_path, keep, last):
    # a run that stops before its refinement leaves no empty scratch file
    (tmp_path / "j.dat").write_text("".join(l + "\n" for l in p3_job().splitlines()[:keep]))
    rc, out = ortel(tmp_path, "j.dat")
    assert (rc, out.splitlines()[-1]) == (1, last)
    assert not (tmp_path / "PROGRAM_QEV_UB.tmp").exists()


@pytest.mark.parametrize("name,arg,clash", [("x.lpt", "x.lpt", "x.lpt"), ("x.lpt", "./x.lpt", "./x.lpt"),
                                            ("PROGRAM_QEV_UB.tmp", "PROGRAM_QEV_UB.tmp", "PROGRAM_QEV_UB.tmp"),
                                            ("ubfrom.qev", "ubfrom.qev", "ubfrom.qev")])
def test_outputs_never_overwrite_the_job(tmp_path, name, arg, clash):
    text = p3_job().encode()
    (tmp_path / name).write_bytes(text)
    rc, out = ortel(tmp_path, arg)
    assert rc == 1
    assert out == f" !!! Output file {clash} would overwrite the input file !!!\n"
    assert (tmp_path / name).read_bytes() == text
    assert sorted(p.name for p in tmp_path.iterdir()) == [name]


def test_two_jobs_read_only_the_first(tmp_path):
    (tmp_path / "two.dat").write_text(p3_job() + "\n" + job("Second p0d-nb job", 4, P4))
    rc, out = ortel(tmp_path, "two.dat")
    assert rc == 0
    text = (tmp_path / "two.lpt").read_text()
    assert "Second" not in text and "Normal Beam" not in text
    assert "Total number of input reflections :     3" in text


def test_echo_point_four_circle(tmp_path):
    (tmp_path / "j.dat").write_text(p3_job(zeros="1 0.5 2 -0.25 0 0"))
    rc, out = ortel(tmp_path, "j.dat")
    assert rc == 0
    want = of.header("j.dat") + [
        " " + "-" * 80, " Test p0d-4c crystal", " " + "-" * 80, "",
        " 0/1/2 for (short)/(medium)/(full) output type :                    1",
        " 0/1/2 for output results to disk (no)/([UB]+wavel.)/(+cell) :      0",
        " 0/1/2 for ori.ref. (optimised)/(1rst couple)/(2 1rst ref.) :       0",
        " 0/1   for theta-omega coupled (no)/(yes) :                         0",
        " Min.angle between ORIENTING ref. :                             43.00",
        " Max.discrepency between OBS.&CAL. angles :                      3.00",
        " Max.number of cycles :                                             4",
        " 0/1 for (NO)/(YES) convergence tests :                             0",
        " Magnitude of the finit increase :                              0.005",
        " WAVELENGTH  0      1.0000 Angstroms",
        " ZERO PARAMETER SETTINGS :",
        "         K2TH  = 1 2THETAZ =   0.5000deg",
        "         KOME  = 2 OMEGAZ  =  -0.2500deg",
        "         KCHI  = 0 CHIZ    =   0.0000deg",
        " Cell dims    0   5.0000  0   5.0000  0   5.0000",
        " Angles       0  90.0000  0  90.0000  0  90.0000",
        "",
        ' ########## "4-Circle geometry" ##########',
        " Configuration:         Point   Detector + Four Circle Geometry",
        "",
        "     H     K     L       2THETA      OMEGA       CHI       PHI",
        " " + "-" * 65,
        " Reflections from file : j.dat",
        "    1.0   0.0   0.0     11.4783     5.7392     0.0000     0.0000",
        "    0.0   1.0   0.0     11.4783     5.7392     0.0000    90.0000",
        "    0.0   0.0   1.0     11.4783     5.7392    90.0000     0.0000",
        " Total number of input reflections :     3",
        "",
        " Orienting Ref.   2     0.0   1.0   0.0",
        " Orienting Ref.   3     0.0   0.0   1.0 ANGLE :   90.0000",
        "",
    ]
    assert listing(tmp_path / "j.lpt")[:len(want)] == want
    assert out.splitlines()[3:11] == [" Reflections from file : j.dat", " Total number of input reflections :     3", "",
                                    " The selected orienting ref. are No     2    3 with angle:    90.0000", "",
                                    " Orienting Ref.   2     0.0   1.0   0.0",
                                    " Orienting Ref.   3     0.0   0.0   1.0 ANGLE :   90.0000", ""]


def test_echo_normal_beam(tmp_path):
    for code, geometry in (("k17-nb", 4), ("p0d-zd", 8)):
        (tmp_path / "j.dat").write_text(job(f"NB {code}", geometry, P4))
        rc, _ = ortel(tmp_path, "j.dat")
        assert rc == 0
        lines = listing(tmp_path / "j.lpt")
        zero = lines.index(" ZERO PARAMETER SETTINGS :")
        assert lines[zero + 1:zero + 4] == ["         KGAM  = 0 GAMMAZ  =   0.0000deg",
                                            "         KOME  = 0 OMEGAZ  =   0.0000deg",
                                            "         KNU   = 0 NUZ     =   0.0000deg"]
        ban = lines.index(' ########## "Normal Beam geometry" ##########')
        title = "Point   Detector + Normal Beam Geometry" if geometry == 4 else "Point Detector+ zd Normal Beam Geometry"
        assert lines[ban + 1] == " Configuration: " + (code if geometry == 4 else "      ") + "  " + title
        assert lines[ban + 3] == ("     H     K     L            GAMMA     OMEGA-NB       NU              "
                                  "2THETA      OMEGA         CHI        PHI")
        assert lines[ban + 4] == " " + "-" * 113
        row = lines[ban + 6]
        assert row[:23] == "    1.0   0.0   0.0    "
        assert [float(row[i:i + 12]) for i in (23, 35, 47)] == [11.478, 5.739, 0.0]
        assert row[59:65] == " " * 6
        assert [float(row[i:i + 12]) for i in (65, 77, 89, 101)] == pytest.approx([11.4783, 5.7392, 0, 0], abs=2e-4)


def test_echo_flat_and_curved(tmp_path):
    (tmp_path / "f.dat").write_text(job("Flat k5-4c", 1, A1, detector="31 31 600 1 1",
                                        zeros="0 0.5 0 -1.5 0 4.0 0 0.2 0 0.1"))
    rc, _ = ortel(tmp_path, "f.dat")
    assert rc == 0
    lines = listing(tmp_path / "f.lpt")
    i = lines.index(" Initial Coordinates of the Center of the Detector:")
    assert lines[i:i + 5] == [" Initial Coordinates of the Center of the Detector:",
                              " X0  =     31.000 pixels  Z0  =     31.000 pixels ",
                              " Distance between sample and Detector :", " DS0  =    300.000 pixels ", ""]
    z = lines.index(" ZERO PARAMETER SETTINGS :")
    assert lines[z + 1:z + 6] == ["         KXZ   = 0 XZ   =   0.5000 pixels",
                                  "         KZZ   = 0 ZZ   =  -1.5000 pixels",
                                  "         KDSZ  = 0 DSZ  =   2.0000 mm",
                                  "         KOMZ  = 0 OMZ  =   0.2000 deg",
                                  "         KCHIZ = 0 CHIZ =   0.1000 deg"]
    b = lines.index(' ########## "Flat" Multidetector geometry  ##########')
    assert lines[b + 1] == " Configuration: k5-4c   Flat 2D Detector + Four Circle Geometry"
    assert lines[b + 3] == ("     H     K     L          X        OMEGA        Z       GAMMA0       CHI0"
                            "       PHI0        GAMMA    OMEG-NB         NU      THETA")
    assert lines[b + 4] == " " + "-" * 131
    row = lines[b + 6]
    assert row[:20] == "    1.0   0.0   0.0 "
    assert [float(row[20 + 11 * k:31 + 11 * k]) for k in range(6)] == pytest.approx([31, 5.7392, 31, 11.4783, 0, 0])
    # curved detector with anode and cathode channels
    centred = [r.replace(" 0 0 11.4783", " 127.5 8.5 11.4783", 1) for r in A5]
    (tmp_path / "c.dat").write_text(job("Cyl c2d-4c", 5, centred, posmode=0, detector="0 0 700 2 4 127.5 8.5 3 1",
                                        zeros="0 0 0 0 0 3 0 0 0 0"))
    rc, _ = ortel(tmp_path, "c.dat")
    assert rc == 0
    lines = listing(tmp_path / "c.lpt")
    i = lines.index(" Detector parameters :")
    assert lines[i:i + 3] == [" Detector parameters :", "   pixel width in ANODE and CATHODE :    2.000    4.000 in mm",
                              "   coordinates of the centre        :  127.500    8.500 in pixels"]
    z = lines.index(" ZERO PARAMETER SETTINGS :")
    assert lines[z + 3] == "         KYZ   = 0 YZ   =   3.0000 mm"
    b = lines.index(' ########## " Horizontally Curved 2D-Detector geometry" ##########')
    assert lines[b + 3].startswith("     H     K     L        ANODE    CATHODE     GAMMA0      OMEGA       CHI0")
    row = lines[b + 6]
    assert [float(row[20 + 11 * k:31 + 11 * k]) for k in range(6)] == pytest.approx([127.5, 8.5, 11.4783, 5.7392, 0, 0])


@pytest.mark.parametrize("title,config", [
    ("Test K12-NB crystal", " Configuration: k12-nb  Flat 2D Detector + Normal Beam Geometry"),
    ("k5-4c and f2d-nb", " Configuration: k5-4c   Flat 2D Detector + Four Circle Geometry"),
    ("f2d-4c" + " " * 69 + "k5-4c", " Configuration:         Flat 2D Detector + Four Circle Geometry"),
    ("F2D-NB in capitals", " Configuration:         Flat 2D Detector + Normal Beam Geometry"),
])
def test_code_search(tmp_path, title, config):
    geometry = 2 if "normal beam" in config.lower() else 1
    refl = A1 if geometry == 1 else ["1 0 0 31 31 11.4783 5.7392 0", "0 1 0 31 31 11.4783 95.7392 0"]
    (tmp_path / "j.dat").write_text(job(title, geometry, refl))
    rc, _ = ortel(tmp_path, "j.dat")
    assert rc == 0
    assert config in listing(tmp_path / "j.lpt")


@pytest.mark.parametrize("title,msg", [
    ("no code here", " STOP : No geometry has been provided in j.dat @@@  !!"),
    ("c2d-nb detector", " STOP : Geometry c2d-nb is not supported @@@  !!"),
    ("instrument K21-NB", " STOP : Geometry c2d-nb is not supported @@@  !!"),
    ("c2v-4c detector", " STOP : Geometry c2v-4c is not supported @@@  !!"),
    ("instrument k21-vd", " STOP : Geometry c2v-4c is not supported @@@  !!"),
])
def test_code_rejections(tmp_path, title, msg):
    (tmp_path / "j.dat").write_text(job(title, 5, A5))
    rc, out = ortel(tmp_path, "j.dat")
    assert rc == 1
    assert listing(tmp_path / "j.lpt")[-1] == msg
    assert out.splitlines()[-1] == msg
    assert not (tmp_path / "PROGRAM_QEV_UB.tmp").exists()


def test_option_rules(tmp_path):
    (tmp_path / "j.dat").write_text(job("x f2d-4c", 1, A1).replace("1 0 0 43 3 4 0 0.005 0", "0 0 0 0 0 0 0 0 0"))
    assert ortel(tmp_path, "j.dat")[0] == 0
    lines = listing(tmp_path / "j.lpt")
    assert " Min.angle between ORIENTING ref. :                             43.00" in lines
    assert " Max.discrepency between OBS.&CAL. angles :                      3.00" in lines
    assert " Max.number of cycles :                                             4" in lines
    assert " Magnitude of the finit increase :                              0.005" in lines
    (tmp_path / "j.dat").write_text(job("x f2d-4c", 1, A1, out=2.9, disk=-0.5, cycles=50))
    assert ortel(tmp_path, "j.dat")[0] == 0
    lines = listing(tmp_path / "j.lpt")
    assert " 0/1/2 for (short)/(medium)/(full) output type :                    2" in lines
    assert " 0/1/2 for output results to disk (no)/([UB]+wavel.)/(+cell) :      0" in lines
    assert " Max.number of cycles :                                            20" in lines


def test_rescaled_centre_and_rereading(tmp_path):
    text = job("x f2d-4c", 1, A1, detector="63.5 10 500 1 1", wave="2 1.54").replace(
        "2 1.54\n", "2 1.54\n" + of.options(1, cycles=7) + "\n20 20 400 1 1\n0 1.0\n")
    (tmp_path / "j.dat").write_text(text)
    rc, _ = ortel(tmp_path, "j.dat")
    assert rc == 0
    lines = listing(tmp_path / "j.lpt")
    # both detector lines echo 31, 31: the rescaling stays set
    assert lines.count(" X0  =     31.000 pixels  Z0  =     31.000 pixels ") == 2
    assert " Max.number of cycles :                                             7" in lines
    assert [l for l in lines if l.startswith(" WAVELENGTH")] == [" WAVELENGTH  0      1.0000 Angstroms"]


@pytest.mark.parametrize("wave", ["-1 1.0", ""])
def test_silent_rejections(tmp_path, wave):
    (tmp_path / "j.dat").write_text(p3_job(wave=wave))
    rc, out = ortel(tmp_path, "j.dat")
    assert rc == 1
    lines = listing(tmp_path / "j.lpt")
    assert lines[-1] == " Magnitude of the finit increase :                              0.005"
    assert "STOP" not in out


@pytest.mark.parametrize("kw,msg", [
    (dict(geometry=1, refl=A1, detector="31 31 0 1 1"), " Invalid value of DS0 entered"),
    (dict(geometry=5, refl=A5, detector="0 0 -5"), " Invalid value of DS0 entered"),
    (dict(geometry=3, refl=P3, wave="0 0"), " Invalid value of WAVELENGTH entered"),
    (dict(geometry=3, refl=P3, cell="0 5 0 0 0 5 0 90 0 90 0 90"), " Invalid cell entered"),
    (dict(geometry=3, refl=P3, cell="0 5 0 5 0 5 0 60 0 60 0 170"), " Invalid cell entered"),
])
def test_bad_values(tmp_path, kw, msg):
    g = kw.pop("geometry")
    code = {1: "f2d-4c", 3: "p0d-4c", 5: "c2d-4c"}[g]
    (tmp_path / "j.dat").write_text(job("x " + code, g, **kw))
    rc, out = ortel(tmp_path, "j.dat")
    assert rc == 1
    assert listing(tmp_path / "j.lpt")[-2:] == [msg, " STOP : @@@ FATAL ERROR IN DATA @@@  !!"]
    assert out.splitlines()[-2:] == [msg, " STOP : @@@ FATAL ERROR IN DATA @@@  !!"]
    assert not (tmp_path / "PROGRAM_QEV_UB.tmp").exists()


@pytest.mark.parametrize("cell,refused", [("1 5 2 5 2 5 0 90 0 90 0 90", True), ("1 5 1 5 1 6 0 90 0 90 0 90", True),
                                          ("1 5 2 5 0 5 0 90 0 90 0 90", False), ("2 5 2 5 2 5 0 90 0 90 0 90", False)])
def test_wavelength_with_cell_scale(tmp_path, cell, refused):
    (tmp_path / "j.dat").write_text(p3_job(wave="1 1.0", cell=cell))
    rc, out = ortel(tmp_path, "j.dat")
    msg = " STOP : Wavelength and cell scale cannot be refined together @@@  !!"
    assert (rc == 1) == refused
    assert (listing(tmp_path / "j.lpt")[-1] == msg) == refused
    assert (msg in out) == refused


# A header line holding more numbers than its place takes for the job's
# geometry (a line of another geometry, a value of the next line) would have
# its values taken a place off or passed over: refused, with the line, the
# job and both counts. As many as the place takes, or fewer (missing values
# read as 0), are read as before.
@pytest.mark.parametrize("kw,what,given,takes", [
    (dict(geometry=3, refl=P3, opt="1 0 0 0 43 3 4 0 0.005 0 0"), "option line", 11, "10"),
    (dict(geometry=1, refl=A1, opt="1 0 0 0 43 3 4 0 0.005 0"), "option line", 10, "9"),
    (dict(geometry=1, refl=A1, detector="31 31 500 1 1 2.54 5 255.5 7.5 1"), "detector line", 10, "at most 9"),
    (dict(geometry=3, refl=P3, wave="0 1.0 1.2"), "wavelength line", 3, "2"),
    (dict(geometry=3, refl=P3, zeros="0 0 0 0 0 0 0 0 0 0"), "zero line", 10, "6"),
    (dict(geometry=3, refl=P3, cell="0 5 0 5 0 5 0 90 0 90 0 90 0"), "cell line", 13, "12"),
])
def test_header_line_with_more_numbers_than_its_place_takes(tmp_path, kw, what, given, takes):
    g = kw.pop("geometry")
    code = {1: "f2d-4c", 3: "p0d-4c"}[g]
    opt = kw.pop("opt", None)
    text = job("x " + code, g, **kw)
    if opt:
        lines = text.split("\n")
        lines[1] = opt
        text = "\n".join(lines)
    (tmp_path / "j.dat").write_text(text)
    line = opt or next(v for k, v in kw.items() if k in ("detector", "wave", "zeros", "cell"))
    assert len(line.split()) == given
    rc, out = ortel(tmp_path, "j.dat")
    said = [f" @@@ ERROR @@@ The {what} of j.dat holds {given} numbers, where geometry {code} takes {takes} :",
            " " + line, " STOP : @@@ FATAL ERROR IN DATA @@@  !!"]
    assert rc == 1, out
    assert listing(tmp_path / "j.lpt")[-3:] == said
    assert out.splitlines()[-3:] == said
    # the line as its place takes it reads
    text = text.replace(line, " ".join(line.split()[:int(takes.split()[-1])]))
    (tmp_path / "j.dat").write_text(text)
    rc, out = ortel(tmp_path, "j.dat")
    assert "@@@ ERROR @@@" not in out, out


def test_bad_number_in_data(tmp_path):
    (tmp_path / "j.dat").write_text(p3_job().replace("0 1 0 11.4783", "0 1 0 11.47a3"))
    rc, out = ortel(tmp_path, "j.dat")
    assert rc == 1
    assert listing(tmp_path / "j.lpt")[-4:] == [
        " @@@ ERROR @@@ Invalid character at up-arrow position on the following line :",
        " 0 1 0 11.47a3 5.7392 0 90", " " + " " * 11 + "^", " STOP : @@@ FATAL ERROR IN DATA @@@  !!"]


# ---------------------------------------------------------------------------
# reflection source

def test_reflection_sources(tmp_path):
    # blank line: sample.hkl beside the job
    (tmp_path / "sample.dat").write_text(p3_job(source="").replace("\n".join(P3) + "\n", ""))
    rc, out = ortel(tmp_path, "sample.dat")
    assert rc == 1
    msg = " ### ERROR ### : data file sample.hkl not found"
    assert listing(tmp_path / "sample.lpt")[-2:] == [msg, " STOP : @@@ FATAL ERROR IN DATA @@@  !!"]
    assert msg in out.splitlines()
    (tmp_path / "sample.hkl").write_text("\n".join(P3) + "\n")
    rc, out = ortel(tmp_path, "sample.dat")
    assert rc == 0
    assert " Reflections from file : sample.hkl" in out.splitlines()
    assert " Total number of input reflections :     3" in listing(tmp_path / "sample.lpt")
    # a named file, trailing blanks ignored
    (tmp_path / "refl.txt").write_text("\n".join(P3[:2]) + "\n")
    (tmp_path / "n.dat").write_text(p3_job(source="refl.txt   ").replace("\n".join(P3) + "\n", ""))
    rc, out = ortel(tmp_path, "n.dat")
    assert rc == 0
    assert " Reflections from file : refl.txt" in out.splitlines()
    assert " Total number of input reflections :     2" in out.splitlines()
    # a tab or a letter in the first ten columns: a file name
    for src in ("\t1 0 0 11.4783 5.7392 0 0", "1 0 0 1a.4783 5.7392 0 0"):
        (tmp_path / "t.dat").write_text(p3_job(source=src))
        rc, out = ortel(tmp_path, "t.dat")
        assert rc == 1
        assert f" ### ERROR ### : data file {src} not found" in out.splitlines()


def test_one_reflection(tmp_path):
    (tmp_path / "j.dat").write_text(job("x p0d-4c", 3, P3[:1]))
    rc, out = ortel(tmp_path, "j.dat")
    assert rc == 1
    assert " *****NUMBER OF INPUT REFLECTIONS IS LESS THAN 2" in listing(tmp_path / "j.lpt")
    assert " *****NUMBER OF INPUT REFLECTIONS IS LESS THAN 2" in out.splitlines()


def test_too_many_reflections(tmp_path):
    (tmp_path / "big.hkl").write_text("1 0 0 11.4783 5.7392 0 0\n" * 1000001)
    (tmp_path / "j.dat").write_text(job("x p0d-4c", 3, [], source="big.hkl"))
    rc, out = ortel(tmp_path, "j.dat")
    assert rc == 1
    msg = " *****NUMBER OF INPUT REFLECTIONS IS GREATER THAN 1000000"
    assert msg in out.splitlines()
    lines = listing(tmp_path / "j.lpt")
    assert lines[-3:] == [msg, " Total number of input reflections : *****", ""]


# ---------------------------------------------------------------------------
# orienting pair

def test_no_orienting_pair_advice(tmp_path):
    cases = [
        (job("x p0d-4c", 3, ["2 0 0 23.0739 11.537 0 0", "4 0 0 47.1563 23.578 0 0"], ori=2), [
            " Max. angle (  0.0) between given scattering vectors is < parameter ANMI",
            " An approximate selection rule is that the 4-circle diffraction angles must NOT be :",
            "         either : 137.0 > [both CHI(1) & CHI(2)] >  43.0",
            "             or : abs(CHI(1) & CHI(2)) <  43.0  or abs(CHI(1) & CHI(2)) > 137.0",
            "                  &  abs((OME(1)-OME(2)) <  43.0"]),
        (job("x p0d-nb", 4, ["1 0 0 20 10 60", "0 1 0 20 100 60"]), [
            " No pair at or above ANMI has a reflection with abs(NU) <= 45 deg",
            " An approximate selection rule is that the Normal Beam diffraction angles must NOT be :",
            "         either : NU(1) & NU(2) both >  43.0",
            "             or : NU(1) & NU(2) <  43.0  &  abs((OME(1)-OME(2)) <  43.0"]),
        (job("x f2d-4c", 1, ["1 0 0 31 31 11.4783 5.7392 0 0", "1 1 0 31 31 16.26 8.13 0 0"], anmi=50), [
            " Max. angle ( 45.0) between given scattering vectors is < parameter ANMI",
            " An approximate selection rule is that the equivalent normal-beam diffraction angles must NOT be :",
            "         either : NU(1) & NU(2) both >  50.0",
            "              or : NU(1) & NU(2) <  50.0  &  abs((OME(1)-OME(2)) <  50.0"]),
    ]
    for text, advice in cases:
        (tmp_path / "j.dat").write_text(text)
        rc, out = ortel(tmp_path, "j.dat")
        assert rc == 1
        want = [" ***** CAN'T FIND 2 ORIENTING REFLECTIONS *****"] + advice
        assert listing(tmp_path / "j.lpt")[-len(want):] == want
        assert out.splitlines()[-len(want):] == want


def test_search_detail_with_trace_2(tmp_path):
    (tmp_path / "j.dat").write_text(p3_job(trace=2))
    assert ortel(tmp_path, "j.dat")[0] == 0
    lines = listing(tmp_path / "j.lpt")
    i = lines.index(" MAT.B=|      0.0000    0.2000   -0.0000  |")
    assert lines[i - 1] == "        /     0.2000    0.0000    0.0000 \\"
    plus = [l for l in lines if l.startswith("+")]
    assert plus == ["+" + " " * 103 + "    2", "+" + " " * 103 + "    3", "+" + " " * 103 + "    3"]
    assert "MAT.B" not in (tmp_path / "j.lpt").read_text().split("Orienting Ref.")[-1]
    (tmp_path / "k.dat").write_text(p3_job())
    assert ortel(tmp_path, "k.dat")[0] == 0
    assert not any(l.startswith("+") for l in listing(tmp_path / "k.lpt"))
    assert any(l.startswith("+") for l in listing(tmp_path / "PROGRAM_QEV_UB.tmp"))


@pytest.mark.parametrize("kw,line", [
    # the job's values as it gave them: none printed as 0.000 or asterisks
    (dict(eps=0.0005), " Magnitude of the finit increase :                          5.000E-04"),
    (dict(maxdev=0.015), " Max.discrepency between OBS.&CAL. angles :                 1.500E-02"),
    (dict(out=123456), " 0/1/2 for (short)/(medium)/(full) output type :                123456"),
    (dict(wave="0 1.23456"), " WAVELENGTH  0      1.2346 Angstroms"),
    (dict(wave="0 0.000123"), " WAVELENGTH  0 1.23000E-04 Angstroms"),
    (dict(zeros="1 0.00002 0 0 0 0"), "         K2TH  = 1 2THETAZ = 2.00E-05deg"),
    # a value too wide for its field whole, with the field's decimals, as
    # every listing writes it (the 4-byte real of 12345.6 as F10.4 shows it)
    (dict(cell="0 12345.6 0 5 0 5 0 90 0 90 0 90"), " Cell dims    0 12345.5996  0   5.0000  0   5.0000"),
])
def test_echo_holds_the_values(tmp_path, kw, line):
    (tmp_path / "j.dat").write_text(p3_job(**kw))
    ortel(tmp_path, "j.dat")
    assert line in listing(tmp_path / "j.lpt")


@pytest.mark.parametrize("turns", [1, 2, -2, 3])
def test_observed_omega_turns_give_the_same_listing(tmp_path, turns):
    """An observed omega whole turns away (a scan of several turns) is the
    same setting: the listing is that of the omega within one turn."""
    # an omega that a 4-byte real holds exactly at each of its turns, so that
    # the folded value is the same number
    base = [r.replace(" 5.7392 ", " 5.75 ") for r in A1]
    (tmp_path / "a.dat").write_text(job("Flat k5-4c", 1, base, detector="31 31 600 1 1"))
    turned = [r.replace(" 5.75 ", f" {5.75 + 360 * turns} ") for r in base]
    assert turned != base
    (tmp_path / "b.dat").write_text(job("Flat k5-4c", 1, turned, detector="31 31 600 1 1"))
    assert ortel(tmp_path, "a.dat")[0] == 0 and ortel(tmp_path, "b.dat")[0] == 0
    a, b = listing(tmp_path / "a.lpt"), listing(tmp_path / "b.lpt")
    assert [ln.replace("b.dat", "a.dat") for ln in b] == a
