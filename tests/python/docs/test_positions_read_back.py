"""Positions one program writes that another reads, against the geometry
section of docs/file-formats.md: Bragg peaks placed by that geometry (as
tests/python/lab_geometry.py writes it) in scans and numors written by the
page's own writer, the writer program run on them, and its reflection list
read by the program that takes it, which must come back to the placed
peaks' angles within a tenth of a pixel and of a frame (or refine its
offsets to zero within that): Ombrix's .qev read by Ortel (k21-4c in mm,
k5-4c in pixels) and by Tunor (mm from the detector centre), Tarvo's .qev
read by Ortel (k5-nb, k5-4c, about Tarvo's calculated centre), Ombrix's
.hkl positions given back as user.hkl, and Soltren's centroids given back
as user.pks."""
import re

import numpy as np
import pytest

import lab_geometry as lg
import ortel_files as of
import test_geometry_section as gs
import tunor_synth

WAVE = gs.WAVE


def placed_scan(folder, name, *, det, gamma_d, step, nframes, mode=0, chi=0.0, phi=0.0, ub=1, count=6,
                instrument="GEO", frame="z-up"):
    """A scan (file code of digits, as the readers of reflection lines take
    numbers only) of peaks placed by the section, and its instrument file."""
    s = gs.Scan(det, ub=gs.rotated_ub(ub), gamma_d=gamma_d, nu_d=0.0, step=step, nframes=nframes, mode=mode, chi=chi,
                phi=phi, frame=frame).place(count)
    s.name = s.write(folder, name)
    (folder / "i.instr").write_text(
        gs.instrument_text(det, ordering="bottom-left col-major", frame=frame, name=instrument))
    return s


def run_ombrix(folder, s, *extra):
    (folder / "c.cry").write_text("phase 1\n  ubmat\n" + "".join(
        "    " + " ".join(f"{v:.9f}" for v in row) + "\n" for row in s.ub) + "  generator SPGR P 1\nend_phase\n")
    (folder / "j.vtl").write_text("instrument_file i.instr\ncrystal_file c.cry\nintegrate\nsrang 0 0.45\n" +
                                  "".join(e + "\n" for e in extra) + f"scans 1\n{s.name}\n")
    gs.program("Ombrix", "j", cwd=folder)


def qev_lines(path):
    """{hkl: the six values} of Ombrix's .qev (3F8.3, 6F8.2, ...)."""
    out = {}
    for line in path.read_text().splitlines():
        h = tuple(int(round(float(line[i:i + 8]))) for i in (0, 8, 16))
        out[h] = [float(line[24 + 8 * k:32 + 8 * k]) for k in range(6)]
    return out


def placed_omega(s, h):
    return float(lg.omega_of(s.reflections[h]["frame"], s.omega_1, s.step))


def ortel_echo(folder, job_name):
    """Per reflection of Ortel's job echo (2D geometries): h k l, the six
    values read (positions, omega, settings) and the four angles it makes of
    them (gamma, omega-nb, nu, theta), degrees."""
    lines = of.listing(folder / (job_name[:-3] + "lpt"))
    k = next(i for i, l in enumerate(lines) if l.startswith("     H     K     L  ") and "GAMMA" in l)
    rows = {}
    for line in lines[k + 2:]:
        if line.startswith(" Total number of input reflections"):
            break
        if not re.match(r" ( *-?\d+\.\d){3} ", line):  # the source line, a message
            continue
        h = tuple(int(round(float(line[1 + 6 * i:7 + 6 * i]))) for i in range(3))
        six = [float(line[20 + 11 * i:31 + 11 * i]) for i in range(6)]
        four = [float(line[88 + 11 * i:99 + 11 * i]) for i in range(4)]
        rows[h] = six, four
    return rows


def pixel_angle(det):
    """A tenth of a pixel, in degrees seen from the sample."""
    return 0.1 * np.degrees(min(det.cg, det.ag) / det.dist)


def check_angles(s, rows, *, omega_column=1):
    """Every placed strong peak read back at the section's gamma, nu and
    omega: a tenth of a pixel and a tenth of a frame."""
    tol = pixel_angle(s.det)
    assert set(s.placed) <= set(rows), (sorted(s.placed), sorted(rows))
    for h in s.placed:
        r = s.reflections[h]
        six, (gamma, _, nu, _) = rows[h]
        assert abs(gamma - r["gamma"]) < tol and abs(nu - r["nu"]) < tol, (h, (gamma, nu), (r["gamma"], r["nu"]))
        assert abs(six[omega_column] - placed_omega(s, h)) < 0.1 * s.step, (h, six[omega_column], placed_omega(s, h))


# ---------------------------------------------------------------------------
# Ombrix's .qev

K21_DET = lg.Detector(128, 64, 2.0, 2.0, 400.0, kind=3)


@pytest.fixture(scope="module")
def k21(tmp_path_factory):
    """A normal-beam scan of a cylindrical detector, Ombrix run on it with
    the instrument named K21: its .qev gives x and z in mm."""
    folder = tmp_path_factory.mktemp("k21")
    s = placed_scan(folder, "012345.nxs", det=K21_DET, gamma_d=40.0, step=0.2, nframes=60, instrument="K21")
    run_ombrix(folder, s)
    s.folder, s.qev = folder, qev_lines(folder / "j.qev")
    return s


def test_ombrix_qev_in_mm_is_from_the_detector_centre(k21):
    """The positions table: x and z in mm from the detector centre (the
    centroid from 1 less (n + 1)/2, times the pixel size), the detector's
    gamma and the omega of the peak (between frames, as the centroid's
    frame lies), chi and phi."""
    s = k21
    for h in s.placed:
        r = s.reflections[h]
        x, z, gamma_d, omega, chi, phi = s.qev[h]
        want = ((r["px"] - (s.det.nx + 1) / 2) * s.det.cg, (r["pz"] - (s.det.nz + 1) / 2) * s.det.ag)
        np.testing.assert_allclose((x, z), want, atol=0.1 * s.det.cg, err_msg=str(h))
        assert (gamma_d, chi, phi) == (s.gamma_d, 0.0, 0.0)
        assert abs(omega - placed_omega(s, h)) < max(0.1 * s.step, 0.005), (h, omega, placed_omega(s, h))


def test_ombrix_qev_in_mm_read_by_ortel(k21):
    """An Ortel job of the code k21-4c (a cylindrical detector about the
    vertical axis, positions x and z in mm) reads the .qev as it stands and
    makes of each line the peak's gamma and nu; its omega is the peak's."""
    s = k21
    (s.folder / "refl.qev").write_text((s.folder / "j.qev").read_text())
    det = s.det
    job = of.job(f"Placed peaks k21-4c", 5, [], detector=f"0 0 {det.dist} 2.54 5.0 255.5 7.5 3 1",
                 wave=f"0 {WAVE}", cell="0 9.3 0 10.7 0 12.1 0 90 0 90 0 90", source="refl.qev", posmode=1)
    (s.folder / "k.dat").write_text(job)
    rc, out = of.ortel(s.folder, "k.dat")
    check_angles(s, ortel_echo(s.folder, "k.dat"))


@pytest.fixture(scope="module")
def k21_z_down(tmp_path_factory):
    """The k21 scan of a laboratory frame z-down: its counts stored with both
    detector axes turned, as the frame's instrument writes them."""
    folder = tmp_path_factory.mktemp("k21z")
    s = placed_scan(folder, "012347.nxs", det=K21_DET, gamma_d=40.0, step=0.2, nframes=60, instrument="K21",
                    frame="z-down")
    run_ombrix(folder, s)
    s.folder = folder
    return s


@pytest.mark.parametrize("scan", ["k21", "k21_z_down"], ids=["z-up", "z-down"])
def test_ombrix_qev_in_mm_read_by_tunor(request, scan):
    """Tunor's reflection file takes x and z in mm from the detector centre:
    the .qev lines under a title line, with the crystal's UB, refine the
    detector's x and z offsets to 0 within a tenth of a pixel, with the
    instrument's frame z-down as with z-up (Ombrix's .qev is in the one
    laboratory frame whatever the frame, and Tunor reads it so)."""
    s = request.getfixturevalue(scan)
    # the .qev lines as Tunor's records: the indices as whole numbers, the
    # positions and angles as written
    records = []
    for line in (s.folder / "j.qev").read_text().splitlines():
        h = [int(round(float(line[i:i + 8]))) for i in (0, 8, 16)]
        records.append(" ".join(map(str, h)) + " " + " ".join(line[24 + 8 * k:32 + 8 * k] for k in range(6)))
    (s.folder / "refl.txt").write_text("reflections of Ombrix's .qev\n" + "\n".join(records) + "\n")
    (s.folder / "t.vtl").write_text("\n".join(
        ["GEOMETRY 4c", "INSTRUMENT_FILE i.instr", "REFLECTION_FILE refl.txt", "PHASE 0 1 T",
         "9.3 10.7 12.1 90 90 90", *(" ".join(f"{v:.9f}" for v in row) for row in s.ub), "TOL 1e-8",
         "VARY offset_x", "VARY offset_z"]) + "\n")
    out = gs.program("Tunor", "t.vtl", cwd=s.folder)
    res = tunor_synth.parse_final(out)
    for name in ("offset_x", "offset_z"):
        assert abs(res["params"][name][0]) < 0.1 * s.det.cg, (name, res["params"][name])


@pytest.mark.parametrize("mode,code,geometry,mirrors", [(1, "k5-4c", 1, "1 1"), (0, "k5-nb", 2, "-1 1")],
                         ids=["four-circle", "normal beam"])
def test_ombrix_qev_in_pixels_read_by_ortel(tmp_path, mode, code, geometry, mirrors):
    """A scan of a flat detector of 2 mm pixels, Ombrix run on it with the
    instrument named K5: its .qev gives the centroid z and x in pixels from
    1, which an Ortel job with the centre ((nx + 1)/2, (nz + 1)/2) reads as
    the peaks' gamma and nu: as they stand in the four-circle geometry
    (k5-4c, x counted towards higher gamma), with x mirrored about the
    centre in the normal-beam one (k5-nb counts x towards lower gamma)."""
    det = lg.Detector(60, 60, 2.0, 2.0, 300.0)
    kw = dict(mode=1, chi=30.0, phi=15.0) if mode == 1 else {}
    s = placed_scan(tmp_path, "012346.nxs", det=det, gamma_d=45.0, step=0.25, nframes=56, ub=5, count=4,
                    instrument="K5", **kw)
    run_ombrix(tmp_path, s)
    qev = qev_lines(tmp_path / "j.qev")
    for h in s.placed:
        r = s.reflections[h]
        np.testing.assert_allclose(qev[h][:2], (r["pz"], r["px"]), atol=0.1, err_msg=str(h))
    (tmp_path / "refl.qev").write_text((tmp_path / "j.qev").read_text())
    cx, cz = det.centre
    job = of.job(f"Placed peaks {code}", geometry, [], detector=f"{cx} {cz} {det.dist} {mirrors}",
                 wave=f"0 {WAVE}", cell="0 9.3 0 10.7 0 12.1 0 90 0 90 0 90", source="refl.qev")
    (tmp_path / "k.dat").write_text(job)
    of.ortel(tmp_path, "k.dat")
    check_angles(s, ortel_echo(tmp_path, "k.dat"))


# ---------------------------------------------------------------------------
# Tarvo's .qev


def pointing_at(point):
    """Tarvo's detector (NPI 32 32 2.0 2.0, DET 488) flat and perpendicular
    to the ray of its angles, which meets it at Tarvo's point (row, column;
    columns towards lower gamma): the page's detector with the offsets
    (mm) that put that ray on the point."""
    d = gs.TARVO_DET
    px, pz = gs.tarvo_pixel(point[0], point[1])
    return lg.Detector(d.nx, d.nz, d.cg, d.ag, d.dist, offsets=(-(px - d.centre[0]) * d.cg, 0.0,
                                                                -(pz - d.centre[1]) * d.ag))


def tarvo_numor(path, h, ub, det, *, shift, chi=0.0, phi=0.0):
    """A numor of the reflection h, the detector det at the angles UB gives
    h (with chi and phi a four-circle numor) and its middle frame there; the
    peak moved by shift (pixels along px, pz) from the point those angles
    meet. Returns the placed gamma, nu and omega and the detector's nu."""
    four = chi != 0.0 or phi != 0.0
    gamma_d, omega, nu_d = lg.reflection_angles(WAVE, ub @ np.array(h, float), chi, phi)
    n, step = gs.TARVO_FRAMES, gs.TARVO_STEP
    aimed = det.pixel(0.0, 0.0)
    px, pz = (c + d for c, d in zip(aimed, shift))
    middle = n // 2 + 1
    omega_1 = omega - (middle - 1) * step
    counts = lg.gaussian_peak(n, det.nx, det.nz, middle, px, pz, widths=(1.5, 1.5, 1.5), height=3000.0) + 2.0
    gs.writer("entry0")(path, lg.stored_counts(np.rint(counts).astype(np.int32)),
                        lg.omega_of(np.arange(1, n + 1), omega_1, step), monitor=1000.0, time=1.0, gamma=gamma_d,
                        nu=nu_d, chi=chi, phi=phi, instrument="GEO", wavelength=WAVE, mode=1 if four else 0, hkl=h,
                        ub=ub)
    gamma, nu = det.angles(px, pz, gamma_d, nu_d)
    return (gamma, nu, omega), nu_d


@pytest.mark.parametrize("offsets", [(0.0, 0.0), gs.TARVO_MIDDLE], ids=["HOR VER 0", "HOR VER of the middle"])
@pytest.mark.parametrize("chi,phi,code,geometry,mirrors", [(0.0, 0.0, "k5-nb", 2, "1 1"),
                                                          (30.0, 15.0, "k5-4c", 1, "-1 1")],
                         ids=["normal beam", "four-circle"])
def test_tarvo_qev_read_by_ortel(tmp_path, chi, phi, code, geometry, mirrors, offsets):
    """Numors of hk0 reflections of a crystal whose c* stands vertical, in
    normal beam or on a chi and phi cradle (four-circle), so that the
    detector stands at nu 0, each peak off the point the numor's angles meet
    along both axes: that point is Tarvo's calculated centre of the run's
    HOR and VER (the page's), a row below and a column before the middle
    with HOR and VER 0, the middle with the HOR and VER of the middle.
    Tarvo's .qev gives the observed centre (rows upwards, columns towards
    lower gamma, from 1), the detector's gamma and the omega of the observed
    frame, which an Ortel job with that calculated centre as its X0 (the
    column) and Z0 (the row) reads as the peaks' gamma, nu and omega: as
    they stand in the normal-beam geometry (k5-nb counts x towards lower
    gamma), with x mirrored about the centre in the four-circle one (k5-4c
    counts it towards higher gamma)."""
    (tmp_path / "data").mkdir()
    c = np.radians(23.0)
    ub = np.array([[np.cos(c), -np.sin(c), 0.0], [np.sin(c), np.cos(c), 0.0], [0.0, 0.0, 1.0]]) @ \
        gs.orthorhombic_b(5.3, 6.1, 7.4)
    # on the cradle hk0 still lie in the horizontal plane
    ub = lg.phi_matrix(phi).T @ lg.chi_matrix(chi).T @ ub
    hkls = [(1, 2, 0), (2, 1, 0), (3, 1, 0), (1, 3, 0)]
    # on whole and half pixels, where the centre of gravity of Tarvo's box
    # of whole pixels about the peak's strongest one is the peak's own
    shifts = [(0.5, -1.0), (-1.0, 0.5), (1.0, 1.0), (-0.5, -0.5)]
    t = gs.TARVO_DET
    row, column = lg.tarvo_centre(t.nz, t.nx, t.ag, t.cg, *offsets)
    det = pointing_at((row, column))
    placed = {}
    for k, (h, shift) in enumerate(zip(hkls, shifts)):
        placed[h], nu_d = tarvo_numor(tmp_path / "data" / f"{1001 + k:06d}.nxs", h, ub, det, shift=shift, chi=chi,
                                      phi=phi)
        assert nu_d == pytest.approx(0.0, abs=1e-9)
    centres, _ = gs.tarvo_run(tmp_path, len(hkls), offsets=offsets)
    # Tarvo predicts each reflection where its angles meet the detector
    for k in range(len(hkls)):
        np.testing.assert_allclose(centres[1001 + k][:2], (row, column), atol=1e-3)
    (tmp_path / "refl.qev").write_text((tmp_path / "r.qev").read_text())
    job = of.job(f"Placed peaks {code}", geometry, [], detector=f"{column} {row} {t.dist} {mirrors}",
                 wave=f"0 {WAVE}", cell="0 5.3 0 6.1 0 7.4 0 90 0 90 0 90", source="refl.qev")
    (tmp_path / "k.dat").write_text(job)
    of.ortel(tmp_path, "k.dat")
    rows = ortel_echo(tmp_path, "k.dat")
    tol = pixel_angle(t)
    assert sorted(rows) == sorted(placed)
    for h, (gamma, nu, omega) in placed.items():
        six, four = rows[h]
        assert abs(four[0] - gamma) < tol and abs(four[2] - nu) < tol, (h, four, (gamma, nu))
        assert abs(six[1] - omega) < 0.1 * gs.TARVO_STEP, (h, six[1], omega)
        if geometry == 1:
            assert (six[4], six[5]) == (chi, phi)


# ---------------------------------------------------------------------------
# Positions given back: user.hkl and user.pks


def test_ombrix_hkl_positions_given_back_as_user_hkl(tmp_path):
    """The z, x and frame of each .hkl line, given back in user.hkl (with
    the reflection's gamma and nu), are predicted where the .hkl put them
    and integrated to the same intensities."""
    s = placed_scan(tmp_path, "s1.nxs", det=lg.Detector(128, 64, 2.0, 2.0, 400.0), gamma_d=40.0, step=0.2,
                    nframes=60)
    run_ombrix(tmp_path, s)
    first = (tmp_path / "j.hkl").read_text().splitlines()
    user = []
    for line in first:
        h = tuple(int(round(float(line[i:i + 8]))) for i in (0, 8, 16))
        r = s.reflections[h]
        z, x, f = (line[i:i + 10].strip() for i in (48, 59, 70))
        user.append(f"{h[0]} {h[1]} {h[2]} {line[44:48].strip()} {line[40:44].strip()} {z} {x} {f} "
                    f"{r['gamma']:.5f} {r['nu']:.5f} {s.name}")
    (tmp_path / "user.hkl").write_text("\n".join(user) + "\n")
    (tmp_path / "j.hkl").unlink()
    run_ombrix(tmp_path, s, "user_hkl")
    again = (tmp_path / "j.hkl").read_text().splitlines()
    # the same positions, and the intensities and sigmas within the 1e-5 of
    # the Lorentz factor of gamma and nu given with 5 decimals
    assert sorted(l[:24] + l[40:81] for l in again) == sorted(l[:24] + l[40:81] for l in first)
    for a, b in zip(sorted(again), sorted(first)):
        np.testing.assert_allclose([float(a[24:32]), float(a[32:40])], [float(b[24:32]), float(b[32:40])], rtol=1e-5)
    assert s.placed and all(any(l.rstrip().endswith("S") and tuple(int(round(float(l[i:i + 8])))
                                                                   for i in (0, 8, 16)) == h for l in again)
                            for h in s.placed)


def test_soltren_centroids_given_back_as_user_pks(tmp_path):
    """Each peak Soltren finds, given back in user.pks at its marker file's
    centroid (z, x and frame from 0), is listed with the scattering vector
    found for it."""
    s = placed_scan(tmp_path, "s1.nxs", det=lg.Detector(128, 64, 2.0, 2.0, 400.0), gamma_d=40.0, step=0.2,
                    nframes=60)
    (tmp_path / "p.vtl").write_text(f"instrument_file i.instr\nauto\nthreshold 20\nmin_size 5\nscans 1\n{s.name}\n")
    gs.program("Soltren", "p.vtl", cwd=tmp_path)
    found = gs.soltren_peaks(tmp_path)
    assert len(found) == len(s.placed)
    (tmp_path / "user.pks").write_text(f"{len(found)}\n" + "".join(f"{z0} {x0} {f0} {s.name}\n"
                                                                   for _, z0, x0, f0 in found))
    (tmp_path / "p.vtl").write_text("instrument_file i.instr\nuser\nthreshold 20\nmin_size 5\n")
    (tmp_path / "p.xyz").unlink()
    gs.program("Soltren", "p.vtl", cwd=tmp_path)
    given = gs.soltren_peaks(tmp_path)
    assert len(given) == len(found)
    for (q, z0, x0, f0), (q2, z2, x2, f2) in zip(found, given):
        assert (z2, x2, f2) == (z0, x0, f0)
        assert np.linalg.norm(q2 - q) < s.q_tolerance(), (q, q2)
