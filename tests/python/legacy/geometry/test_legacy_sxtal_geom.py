"""The older diffractometer geometry module against cctbx and an independent
numpy model of its frames.

Runs legacy_sxtal_geom_tool. The model is written here from the frame
definitions: beam along +y, z up, a beam at (gamma, nu) has the scattering
vector (sin g cos n, cos g cos n - 1, sin n) / wavelength, and
z4 = Omega(omega) Chi(chi) Phi(phi) z1 with Phi = Omega = rows
(c, s, 0), (-s, c, 0), (0, 0, 1) and Chi = rows (c, 0, s), (0, 1, 0),
(-s, 0, c)."""
import math

import numpy as np
import pytest
from cctbx import uctbx
from scipy.spatial.transform import Rotation


def run(tool, *commands):
    """Runs the commands through one tool process; one dict per command."""
    out = tool("legacy_sxtal_geom_tool", input_text="".join(c + "\n" for c in commands))
    blocks, cur = [], {}
    for line in out.splitlines():
        if line == "end":
            blocks.append(cur)
            cur = {}
            continue
        key, _, rest = line.partition(" ")
        vals = rest.split()
        try:
            cur[key] = np.array([float(v) for v in vals])
        except ValueError:
            cur[key] = rest
    assert len(blocks) == len(commands)
    return blocks


def mat_text(m):
    return " ".join(repr(float(x)) for x in np.asarray(m, dtype=np.float32).reshape(9))


# ---- Cell from a UB matrix -------------------------------------------------

def random_cell(rng, system):
    """Cell parameters of a crystal system with a volume between 10 and 1e5."""
    vol = 10 ** rng.uniform(1, 5)
    a, b, c = rng.uniform(0.6, 1.6, 3)
    al, be, ga = rng.uniform(70, 115, 3)
    shape = {
        "triclinic": (a, b, c, al, be, ga),
        "monoclinic": (a, b, c, 90, be, 90),
        "orthorhombic": (a, b, c, 90, 90, 90),
        "tetragonal": (a, a, c, 90, 90, 90),
        "trigonal": (a, a, a, al, al, al),
        "hexagonal": (a, a, c, 90, 90, 120),
        "cubic": (a, a, a, 90, 90, 90),
    }[system]
    unit = uctbx.unit_cell(shape)
    s = (vol / unit.volume()) ** (1 / 3)
    return (shape[0] * s, shape[1] * s, shape[2] * s) + tuple(shape[3:])


SYSTEMS = ("triclinic", "monoclinic", "orthorhombic", "tetragonal", "trigonal", "hexagonal", "cubic")


def test_cells_from_ub_match_cctbx(tool):
    rng = np.random.default_rng(281)
    cases, cmds = [], []
    for system in SYSTEMS:
        for _ in range(6):
            params = random_cell(rng, system)
            uc = uctbx.unit_cell(params)
            # Columns of B are a*, b*, c* in a Cartesian frame: the rows of the
            # fractionalisation matrix.
            b = np.array(uc.fractionalization_matrix()).reshape(3, 3).T
            u = Rotation.random(random_state=rng.integers(1 << 31)).as_matrix()
            cases.append((system, uc))
            cmds.append("cell " + mat_text(u @ b))
    for (system, uc), res in zip(cases, run(tool, *cmds)):
        want_d = np.array(uc.parameters())
        want_r = np.array(uc.reciprocal_parameters())
        np.testing.assert_allclose(res["direct"][:3], want_d[:3], rtol=2e-5, err_msg=system)
        np.testing.assert_allclose(res["direct"][3:], want_d[3:], atol=2e-3, err_msg=system)
        np.testing.assert_allclose(res["recip"][:3], want_r[:3], rtol=2e-6, err_msg=system)
        np.testing.assert_allclose(res["recip"][3:], want_r[3:], atol=2e-3, err_msg=system)


LISTING_TEXTS = [
    "",
    " => Parameters deduced from the UB matrix ",
    (" => Direct     cell dimensions: ", "3f12.5,4x,3f9.4"),
    (" => Reciprocal cell dimensions: ", "3f12.8,4x,3f9.4"),
    "",
    " =>               UB-Matrix                                          Inverse of UB-Matrix ",
    "           A*            B*            C*                 X(PH=0,CH=0)  Y(PH=90,CH=0)    Z(CHI=90)",
    ("  X", "3f14.8", "          H", "3f14.8"),
    ("  Y", "3f14.8", "          K", "3f14.8"),
    ("  Z", "3f14.8", "          L", "3f14.8"),
    "",
    "    With all diffractometer angles set to 0, the angles between the ",
    "    reciprocal (A*,B*,C*) and diffractometer (X,Y,Z) axes are ...",
    ("    (A*-X  B*-X  C*-X)  (", "3f12.4", ")"),
    ("    (A*-Y  B*-Y  C*-Y)  (", "3f12.4", ")"),
    ("    (A*-Z  B*-Z  C*-Z)  (", "3f12.4", ")"),
]


def fields(line, layout):
    """Splits a record by its layout of texts and number groups ("3f12.5",
    "4x"); checks the texts and returns the numbers re-read from their
    fields."""
    pos, nums = 0, []
    for piece in layout:
        if "f" in piece or "x" in piece.split(",")[0]:
            for part in piece.split(","):
                if part.endswith("x"):
                    n = int(part[:-1])
                    assert line[pos:pos + n] == " " * n
                    pos += n
                    continue
                count, rest = part.split("f")
                w, d = (int(v) for v in rest.split("."))
                for _ in range(int(count)):
                    field = line[pos:pos + w]
                    assert len(field) == w and field[w - d - 1] == ".", (line, field)
                    nums.append(float(field))
                    pos += w
        else:
            assert line[pos:pos + len(piece)] == piece, (line, piece)
            pos += len(piece)
    assert pos == len(line), line
    return nums


def check_listing(lines, error_lines=()):
    body = lines[:10] + lines[10 + len(error_lines):]
    assert len(body) == len(LISTING_TEXTS)
    assert lines[10:10 + len(error_lines)] == list(error_lines)
    numbers = []
    for line, want in zip(body, LISTING_TEXTS):
        if isinstance(want, str):
            assert line == want
        else:
            numbers.append(fields(line, want))
    return numbers


def test_listing_of_orthorhombic_ub(tool, tmp_path):
    out = tmp_path / "ub.lis"
    res, = run(tool, f"cell 0.1 0 0 0 0.2 0 0 0 0.25 list {out}")
    lines = out.read_text().split("\n")
    assert lines[-1] == ""
    nums = check_listing(lines[:-1])
    np.testing.assert_array_equal(nums[0], [10, 5, 4, 90, 90, 90])
    np.testing.assert_array_equal(nums[1], [0.1, 0.2, 0.25, 90, 90, 90])
    ub = np.array([nums[2][:3], nums[3][:3], nums[4][:3]])
    inv = np.array([nums[2][3:], nums[3][3:], nums[4][3:]])
    np.testing.assert_array_equal(ub, np.diag([0.1, 0.2, 0.25]))
    np.testing.assert_allclose(inv, np.diag([10, 5, 4]), atol=2e-6)
    table = np.array(nums[5:8])
    np.testing.assert_allclose(np.diag(table), 0, atol=0.02)
    np.testing.assert_array_equal(table[~np.eye(3, dtype=bool)], 90)
    # The cells are also returned.
    np.testing.assert_allclose(res["direct"], [10, 5, 4, 90, 90, 90], rtol=1e-6)
    np.testing.assert_allclose(res["recip"], [0.1, 0.2, 0.25, 90, 90, 90], rtol=1e-6)


def test_rounding_error_line_and_angle_zero(tool, tmp_path):
    """0.3 squared in single precision rounds down, so the cosine of A*-X
    comes out above 1: one error line, and the angle shows 0."""
    out = tmp_path / "ub.lis"
    run(tool, f"cell 0.3 0 0 0 0.2 0 0 0 0.25 list {out} nodirect norecip")
    x = float(np.float32(0.3)) / math.sqrt(float(np.float32(np.float32(0.3) ** 2)))
    assert x > 1
    lines = out.read_text().split("\n")[:-1]
    error = lines[10]
    assert error.startswith(" Error x >1.0! Values of x,ub,acal: ")
    vals = error[36:]
    assert len(vals) == 36
    got = [float(vals[k:k + 12]) for k in (0, 12, 24)]
    assert [vals[k:k + 12].strip()[:3] for k in (0, 12, 24)] == ["0.1", "0.3", "0.3"]
    np.testing.assert_allclose(got, [x, 0.3, 1 / 0.3], rtol=1e-3)
    nums = check_listing(lines, [error])
    assert nums[5][0] == 0.0
    assert nums[6][1] > 0


def test_singular_ub_gives_finite_zero_direct_cell(tool, tmp_path):
    out = tmp_path / "ub.lis"
    ones, rank2 = run(tool, f"cell 0 0 0 0 0 0 0 0 0 list {out}", "cell 0.5 1 0 0.25 0.5 0 0 0 0.25")
    np.testing.assert_array_equal(ones["direct"], 0)
    np.testing.assert_array_equal(ones["recip"], 0)
    nums = check_listing(out.read_text().split("\n")[:-1])
    for row in nums:
        assert np.all(np.isfinite(row)) and np.all(np.array(row) == 0)
    # Columns 1 and 2 parallel: the reciprocal cell stands, the direct one is
    # zero.
    assert np.all(np.isfinite(rank2["direct"]))
    np.testing.assert_array_equal(rank2["direct"], 0)
    np.testing.assert_allclose(rank2["recip"], [math.sqrt(0.3125), math.sqrt(1.25), 0.25, 90, 90, 0], rtol=1e-6, atol=1e-5)


def test_outputs_and_listing_are_independent(tool, tmp_path):
    """The form without a unit writes nothing; without outputs only the
    listing is made."""
    out = tmp_path / "ub.lis"
    ub = "0.1 0.01 0 0 0.2 0 0.02 0 0.25"
    bare, listed, plain = run(tool, f"cell {ub} list {out} nodirect norecip", f"cell {ub} list {tmp_path}/b.lis",
                              f"cell {ub}")
    assert "direct" not in bare and "recip" not in bare
    assert out.read_text() == (tmp_path / "b.lis").read_text()
    np.testing.assert_array_equal(listed["direct"], plain["direct"])
    np.testing.assert_array_equal(listed["recip"], plain["recip"])
    assert sorted(p.name for p in tmp_path.iterdir()) == ["b.lis", "ub.lis"]


# ---- The model ---------------------------------------------------------------

def rot_phi(a):
    c, s = math.cos(math.radians(a)), math.sin(math.radians(a))
    return np.array([[c, s, 0], [-s, c, 0], [0, 0, 1]])


rot_omega = rot_phi


def rot_chi(a):
    c, s = math.cos(math.radians(a)), math.sin(math.radians(a))
    return np.array([[c, 0, s], [0, 1, 0], [-s, 0, c]])


def beam_vector(gamma, nu, wave):
    g, n = math.radians(gamma), math.radians(nu)
    return np.array([math.sin(g) * math.cos(n), math.cos(g) * math.cos(n) - 1, math.sin(n)]) / wave


def z4_of(z1, omega, chi, phi):
    return rot_omega(omega) @ rot_chi(chi) @ rot_phi(phi) @ z1


def bl_matrix(params):
    """Busing-Levy B from cctbx's reciprocal cell."""
    uc = uctbx.unit_cell(params)
    ra, rb, rc, ral, rbe, rga = uc.reciprocal_parameters()
    al = math.radians(params[3])
    cb, sb = math.cos(math.radians(rbe)), math.sin(math.radians(rbe))
    cg, sg = math.cos(math.radians(rga)), math.sin(math.radians(rga))
    return np.array([[ra, rb * cg, rc * cb], [0, rb * sg, -rc * sb * math.cos(al)], [0, 0, 1 / params[2]]])


def vec_text(v):
    return " ".join(repr(float(x)) for x in np.asarray(v, dtype=np.float32))


# ---- Angles, frames and small routines -------------------------------------------



@pytest.mark.parametrize("x, by_steps, by_trunc", [
    (540, 180, -180), (-540, -180, 180), (181, -179, -179), (180, 180, -180), (-180, -180, 180),
    (190, -170, -170), (-190, 170, 170), (0, 0, 0), (725, 5, 5), (-725, -5, -5)])
def test_fold_rules(tool, x, by_steps, by_trunc):
    res, = run(tool, f"fold {x}")
    assert res["fold"][0] == by_steps
    assert res["trunc"][0] == by_trunc


def test_small_routines_against_model(tool):
    rng = np.random.default_rng(282)
    cmds, expect = [], []
    for _ in range(20):
        z1 = rng.normal(size=3)
        chi, phi = rng.uniform(-180, 180, 2)
        cmds.append(f"z3 {vec_text(z1)} {chi!r} {phi!r}")
        expect.append(("z3", rot_chi(chi) @ rot_phi(phi) @ z1))
        v = rng.normal(size=3)
        cmds.append(f"chiphi {vec_text(v)}")
        expect.append(("chiphi", v))
        a, b = rng.normal(size=3), rng.normal(size=3)
        cmds.append(f"frame {vec_text(a)} {vec_text(b)}")
        expect.append(("frame", (a, b)))
    for (kind, want), res in zip(expect, run(tool, *cmds)):
        if kind == "z3":
            np.testing.assert_allclose(res["z3"], want, atol=2e-6 * np.linalg.norm(want))
        elif kind == "chiphi":
            turned = rot_chi(res["chi"][0]) @ rot_phi(res["phi"][0]) @ want
            np.testing.assert_allclose(turned, [np.linalg.norm(want), 0, 0], atol=1e-5 * np.linalg.norm(want))
        else:
            a, b = want
            t = res["T"].reshape(3, 3)
            assert res["status"][0] == 0
            np.testing.assert_allclose(t.T @ t, np.eye(3), atol=1e-6)
            assert np.linalg.det(t) > 0
            np.testing.assert_allclose(t[:, 0], a / np.linalg.norm(a), atol=1e-6)
            n = np.cross(a, b)
            np.testing.assert_allclose(t[:, 2], n / np.linalg.norm(n), atol=2e-5)
            assert t[:, 1] @ b > 0
            np.testing.assert_array_equal(res["a"], t[:, 0])
            np.testing.assert_array_equal(res["b"], t[:, 1])


def test_small_routine_cases(tool):
    m = np.arange(1, 10).reshape(3, 3)
    r = run(tool, "z3 1 0 0 0 90", "z3 1 0 0 90 0", "frame 2 0 0 1 1 0", "frame 1 0 0 2 0 0", "frame 0 0 0 1 0 0",
            f"psiref 0 0 2 {mat_text(m)}", f"psiref 1 0 0 {mat_text(m)}", f"psiref 0 0 0.00009 {mat_text(m)}",
            "chiphi 0 0 -3", "chiphi 1 1 0", "chiphi 0 0 0")
    np.testing.assert_allclose(r[0]["z3"], [0, -1, 0], atol=1e-7)
    np.testing.assert_allclose(r[1]["z3"], [0, 0, -1], atol=1e-7)
    assert r[2]["status"][0] == 0
    np.testing.assert_array_equal(r[2]["T"], np.eye(3).reshape(9))
    np.testing.assert_array_equal(r[2]["a"], [1, 0, 0])
    np.testing.assert_array_equal(r[2]["b"], [0, 1, 0])
    for res in r[3:5]:
        assert res["status"][0] == -1
        np.testing.assert_array_equal(res["T"], 7)
    assert r[5]["status"][0] == 0 and list(r[5]["r1"]) == [2, 5, 8] and list(r[5]["r2"]) == [0, 0, 1]
    assert r[6]["status"][0] == 0 and list(r[6]["r1"]) == [3, 6, 9]
    assert r[7]["status"][0] == -1 and list(r[7]["r1"]) == [7, 7, 7] and list(r[7]["r2"]) == [7, 7, 7]
    assert (r[8]["chi"][0], r[8]["phi"][0]) == (-90, 0)
    assert r[9]["chi"][0] == 0 and r[9]["phi"][0] == pytest.approx(45, abs=1e-6)
    assert (r[10]["chi"][0], r[10]["phi"][0]) == (90, 0)


CELL_CASES = [(4, 4, 4, 90, 90, 90), (5, 6, 7, 90, 100, 90), (5, 6, 7, 80, 95, 100), (3, 3, 5, 90, 90, 120),
              (4, 5, 6, 60, 70, 129)]


def test_busing_levy_and_spacings(tool):
    rng = np.random.default_rng(283)
    cmds, cases = [], []
    for params in CELL_CASES:
        cmds.append("bl " + " ".join(map(str, params)))
        cases.append(("bl", params, None))
        for _ in range(4):
            h = rng.integers(-4, 5, 3).astype(float)
            wave = rng.uniform(0.5, 2.5)
            cmds.append(f"dcell {wave!r} {vec_text(h)} " + " ".join(map(str, params)))
            cases.append(("dcell", params, (h, wave)))
            z = bl_matrix(params) @ h
            cmds.append(f"dz {wave!r} {vec_text(z)}")
            cases.append(("dz", params, (h, wave)))
    for (kind, params, extra), res in zip(cases, run(tool, *cmds)):
        uc = uctbx.unit_cell(params)
        if kind == "bl":
            b = res["B"].reshape(3, 3)
            np.testing.assert_allclose(b, bl_matrix(params), atol=2e-6 * np.abs(b).max())
            gstar = np.array(uc.reciprocal_metrical_matrix())
            g = np.array([[gstar[0], gstar[3], gstar[4]], [gstar[3], gstar[1], gstar[5]], [gstar[4], gstar[5], gstar[2]]])
            np.testing.assert_allclose(b.T @ b, g, rtol=4e-6, atol=1e-6)
            continue
        h, wave = extra
        dstar = math.sqrt(uc.d_star_sq(tuple(int(x) for x in h))) if h.any() else 0.0
        if dstar == 0:
            assert res["status"][0] == 1 and res["theta"][0] == 0
            continue
        s = wave * dstar / 2
        assert res["d"][0] == pytest.approx(1 / dstar, rel=1e-5)
        if s <= 1:
            assert res["status"][0] == 0
            assert res["theta"][0] == pytest.approx(math.degrees(math.asin(s)), abs=1e-4)
        else:
            assert res["status"][0] == 2 and res["theta"][0] == 0


def test_spacing_failure_rows(tool):
    r = run(tool, "dcell 1 1 0 0 4 4 4 90 90 90", "dz 1 0 0 0.0001", "dz 1 3 0 0", "dcell 1 0 0 0 4 4 4 90 90 90",
            "dcell 9 1 0 0 4 4 4 90 90 90", "dcell 1 1 0 0 4 4 4 0 0 0")
    assert (r[0]["d"][0], r[0]["status"][0]) == (4, 0)
    assert r[0]["theta"][0] == pytest.approx(math.degrees(math.asin(0.125)), abs=1e-5)
    assert [list(x[k]) for x in r[1:2] for k in ("d", "theta", "status")] == [[0], [0], [1]]
    assert r[2]["status"][0] == 2 and r[2]["theta"][0] == 0 and r[2]["d"][0] == pytest.approx(1 / 3)
    assert r[3]["status"][0] == 1 and r[3]["d"][0] == 0 and r[3]["theta"][0] == 0
    assert r[4]["status"][0] == 2 and r[4]["d"][0] == 4 and r[4]["theta"][0] == 0
    assert r[5]["status"][0] == -1 and r[5]["d"][0] == 0 and r[5]["theta"][0] == 0


# ---- UB from reflections --------------------------------------------------------

def cell_text(params):
    return " ".join(repr(float(np.float32(x))) for x in params)


def test_ub_from_observed_vectors_recovers_ub(tool):
    rng = np.random.default_rng(284)
    cmds, truth = [], []
    for k in range(24):
        params = random_cell(rng, SYSTEMS[k % len(SYSTEMS)])
        b = bl_matrix(params).astype(np.float32)
        u = Rotation.random(random_state=rng.integers(1 << 31)).as_matrix()
        ub = u @ b
        h1, h2 = rng.integers(-3, 4, 3), rng.integers(-3, 4, 3)
        if np.linalg.norm(np.cross(h1, h2)) < 1:
            h2 = h1 + np.array([1, 0, 0]) if h1[1] or h1[2] else np.array([0, 1, 1])
        w1, w2 = (ub @ h1).astype(np.float32), (ub @ h2).astype(np.float32)
        cmds.append(f"ubobs {mat_text(b)} {vec_text(h1)} {vec_text(h2)} {vec_text(w1)} {vec_text(w2)}")
        truth.append((ub, w1, w2))
    for (ub, w1, w2), res in zip(truth, run(tool, *cmds)):
        assert res["status"][0] == 0
        np.testing.assert_allclose(res["ub"].reshape(3, 3), ub, atol=1e-5 * np.abs(ub).max())
        np.testing.assert_array_equal(res["w1"].astype(np.float32), w1)
        np.testing.assert_array_equal(res["w2"].astype(np.float32), w2)
    bad, = run(tool, f"ubobs {mat_text(np.eye(3))} 1 0 0 0 1 0 1 0 0 2 0 0")
    assert bad["status"][0] == -1
    np.testing.assert_array_equal(bad["ub"], 0)


def test_ub_from_two_reflections_diffracts_both(tool):
    rng = np.random.default_rng(285)
    cmds, cases = [], []
    for k in range(21):
        params = random_cell(rng, SYSTEMS[k % len(SYSTEMS)])
        scale = 4 / uctbx.unit_cell(params).volume() ** (1 / 3)
        params = tuple(x * scale for x in params[:3]) + params[3:]
        h1, h2 = np.array([1, 0, 0]), np.array([0, 1, 1]) if k % 2 else np.array([1, 1, 0])
        wave, omega = 1.2, rng.uniform(-60, 60)
        cmds.append(f"ub2 {wave} {cell_text(params)} {vec_text(h1)} {vec_text(h2)} {omega!r}")
        cases.append((params, h1, h2, wave, omega))
    for (params, h1, h2, wave, omega), res in zip(cases, run(tool, *cmds)):
        assert res["ok"][0] == 1 and res["msg"] == "|" + " " * 120 + "| 120"
        ub = res["ub"].reshape(3, 3)
        uc = uctbx.unit_cell(params)
        gstar = np.array(uc.reciprocal_metrical_matrix())
        g = np.array([[gstar[0], gstar[3], gstar[4]], [gstar[3], gstar[1], gstar[5]], [gstar[4], gstar[5], gstar[2]]])
        np.testing.assert_allclose(ub.T @ ub, g, atol=2e-6)
        assert np.linalg.det(ub) > 0
        d1, d2 = math.sqrt(h1 @ g @ h1), math.sqrt(h2 @ g @ h2)
        th1, th2 = math.degrees(math.asin(d1 * wave / 2)), math.degrees(math.asin(d2 * wave / 2))
        alpha = math.degrees(math.acos(h1 @ g @ h2 / d1 / d2))
        # Reflection 2 diffracts at omega, reflection 1 at omega + th1 - th2 +
        # alpha, both with chi = phi = 0 into the horizontal plane.
        np.testing.assert_allclose(z4_of(ub @ h2, omega, 0, 0), beam_vector(2 * th2, 0, wave), atol=1e-5)
        np.testing.assert_allclose(z4_of(ub @ h1, omega + th1 - th2 + alpha, 0, 0), beam_vector(2 * th1, 0, wave),
                                   atol=1e-5)


def test_ub_from_reflection_plane_puts_zone_axis_vertical(tool):
    rng = np.random.default_rng(286)
    cmds, cases = [], []
    for params, uvw, h in [((4, 5, 6, 90, 90, 90), (1, 1, 1), (1, -1, 0)), ((5, 6, 7, 80, 95, 100), (0, 0, 1), (1, 0, 0)),
                           ((3, 3, 5, 90, 90, 120), (1, 1, 0), (1, -1, 2)), ((5, 6, 7, 90, 100, 90), (1, 0, 1), (1, 0, -1)),
                           ((4, 4, 4, 90, 90, 90), (0, 0, 1), (2, 0, 0))]:
        omega = rng.uniform(-50, 50)
        cmds.append(f"ubplane 1.1 {cell_text(params)} {' '.join(map(str, uvw))} {vec_text(h)} {omega!r}")
        cases.append((params, np.array(uvw), np.array(h, float), omega))
    for (params, uvw, h, omega), res in zip(cases, run(tool, *cmds)):
        assert res["ok"][0] == 1, res["msg"]
        ub = res["ub"].reshape(3, 3)
        zone = [int(x) for x in res["zone"]]
        assert zone[1:4] == list(uvw)
        v1, v2 = np.array(zone[4:7]), np.array(zone[7:10])
        assert v1 @ uvw == 0 and v2 @ uvw == 0 and np.linalg.norm(np.cross(v1, v2)) > 0
        axis = np.linalg.inv(ub).T @ uvw
        np.testing.assert_allclose(axis[:2] / np.linalg.norm(axis), 0, atol=2e-6)
        g = ub.T @ ub
        dh = math.sqrt(h @ g @ h)
        th = math.degrees(math.asin(dh * 1.1 / 2))
        np.testing.assert_allclose(z4_of(ub @ h, omega, 0, 0), beam_vector(2 * th, 0, 1.1), atol=1e-5)
        np.testing.assert_allclose(g, ub.T @ ub)
        np.testing.assert_allclose(np.linalg.det(ub), 1 / uctbx.unit_cell(params).volume(), rtol=1e-5)


def test_ub_failure_messages(tool):
    cub = "4 4 4 90 90 90"
    r = run(tool, f"ub2 1 {cub} 1 0 0 -2 0 0 10", f"ub2 1 {cub} 1 0 0 0 9 0 10", f"ub2 1 {cub} 9 0 0 0 1 0 10",
            f"ubplane 1 {cub} 1 1 1 1 0 0 10", f"ubplane 1 {cub} 1 1 1 1 -0.99 0 10",
            f"ubplane 1 {cub} 1 1 1 1 -0.989 0 10", f"ubplane 1 0.5 0.5 0.5 90 90 90 0 0 1 1 0 0 10",
            f"ubplane 1 {cub} 0 0 1 9 0 0 10")
    blank = " " * 120

    def msg(text):
        return "|" + text.ljust(120) + "| 120"

    assert r[0]["msg"] == msg("The two provided reflections are co-linear, no UB-matrix can be calculated")
    outside = msg("The reflection is outside the resolution sphere, no UB-matrix can be calculated")
    assert r[1]["msg"] == outside and r[2]["msg"] == outside
    perp = ("The given reflection: " + "   1.000   0.000   0.000" + " is not perpendicular to: " +
            "   1.000   1.000   1.000")
    assert len(perp) == 96
    assert r[3]["msg"] == msg(perp)
    assert r[4]["ok"][0] == 1 and r[4]["msg"] == "|" + blank + "| 120"
    assert r[5]["ok"][0] == 0 and r[5]["msg"].startswith("|The given reflection: ")
    assert r[6]["msg"] == msg("Error in the calculation of reflection plane ")
    assert r[7]["msg"] == outside
    for k in (0, 1, 2, 3, 5, 6, 7):
        assert r[k]["ok"][0] == 0
        np.testing.assert_array_equal(r[k]["ub"], 7)


# ---- Setting angles ------------------------------------------------------------

def random_vectors(rng, n, wave, reach=0.95):
    """Vectors inside the resolution sphere of the wavelength."""
    out = []
    for _ in range(n):
        d = rng.normal(size=3)
        out.append(d / np.linalg.norm(d) * rng.uniform(0.05, reach) * 2 / wave)
    return out


def test_bisecting_and_fixed_nu_reach_the_detector(tool):
    rng = np.random.default_rng(287)
    wave = 1.3
    zs = random_vectors(rng, 30, wave)
    nus = rng.uniform(-40, 40, 30)
    cmds = [f"bis {wave} {vec_text(z)}" for z in zs] + [f"fixnu {wave} {vec_text(z)} {nu!r}" for z, nu in zip(zs, nus)]
    res = run(tool, *cmds)
    for z, r in zip(zs, res[:30]):
        tt, om, chi, phi = r["angles"]
        assert r["status"][0] == 0 and om == pytest.approx(tt / 2)
        np.testing.assert_allclose(z4_of(z, om, chi, phi), beam_vector(tt, 0, wave), atol=2e-6 / wave)
    for z, nu, r in zip(zs, nus, res[30:]):
        chi, phi, gamma, om = r["angles"]
        theta = math.degrees(math.asin(wave * np.linalg.norm(z) / 2))
        if abs(math.cos(math.radians(2 * theta)) / math.cos(math.radians(nu))) > 1:
            assert r["status"][0] == -2 and list(r["angles"]) == [0, 0, 0, 0]
            continue
        assert r["status"][0] == 0
        np.testing.assert_allclose(z4_of(z, om, chi, phi), beam_vector(gamma, nu, wave), atol=1e-5 / wave)


def test_bisecting_and_fixed_nu_cases(tool):
    c = 60.0
    z45 = np.array([math.cos(math.radians(c)), 0, math.sin(math.radians(c))]) * math.sqrt(2)  # theta 45 at wave 1
    z30 = z45 / math.sqrt(2)
    r = run(tool, "bis 1 0 0 0.5", "bis 1 0 0 0.00005", "bis 1 3 0 0", "fixnu 1 0.3 0.2 0.1 0", "bis 1 0.3 0.2 0.1",
            f"fixnu 1 {vec_text(z45)} 90", f"fixnu 1 {vec_text(z45)} -90", f"fixnu 1 {vec_text(z30)} 90",
            "fixnu 1 0.1 0 0 60", "fixnu 1 0 0 0.00005 10", "fixnu 1 3 0 0 10")
    th = math.degrees(math.asin(0.25))
    np.testing.assert_allclose(r[0]["angles"], [2 * th, th, 90, 0], rtol=1e-6)
    assert r[0]["status"][0] == 0
    assert r[1]["status"][0] == 1 and r[2]["status"][0] == 2
    for k in (1, 2):
        assert list(r[k]["angles"]) == [0, 0, 0, 0]
    # nu = 0: gamma = 2theta, omega = theta, chi and phi bisecting.
    chi, phi, gamma, om = r[3]["angles"]
    tt, om_b, chi_b, phi_b = r[4]["angles"]
    assert (chi, phi) == pytest.approx((chi_b, phi_b), abs=1e-4)
    assert (gamma, om) == pytest.approx((tt, om_b), abs=1e-4)
    np.testing.assert_allclose(r[5]["angles"], [c - 45, 0, 90, 90], atol=1e-4)
    np.testing.assert_allclose(r[6]["angles"], [c + 45, 0, 90, 90], atol=1e-4)
    for k, status in ((7, -1), (8, -2), (9, 1), (10, 2)):
        assert r[k]["status"][0] == status and list(r[k]["angles"]) == [0, 0, 0, 0]


def ub_random(rng):
    params = random_cell(rng, "triclinic")
    scale = 6 / uctbx.unit_cell(params).volume() ** (1 / 3)
    params = tuple(x * scale for x in params[:3]) + params[3:]
    u = Rotation.random(random_state=rng.integers(1 << 31)).as_matrix()
    return (u @ bl_matrix(params)).astype(np.float32)


def test_four_circle_modes_reach_the_detector(tool):
    rng = np.random.default_rng(288)
    wave = 1.1
    ub = ub_random(rng)
    cmds, hs = [f"instr 0 180 200 1 {wave} {mat_text(ub)}"], []
    for _ in range(25):
        h = rng.integers(-4, 5, 3)
        z = ub @ h
        if not 0.05 < wave * np.linalg.norm(z) / 2 < 0.95:
            continue
        hs.append(h)
        for mode in (1, 2, 3, 4):
            cmds.append(f"hkl {vec_text(h)} mode {mode}")
    res = run(tool, *cmds)[1:]
    assert len(hs) > 10
    for k, h in enumerate(hs):
        for m, r in zip((1, 2, 3, 4), res[4 * k:4 * k + 4]):
            tt, om, chi, phi = r["angles"]
            assert r["status"][0] == 0
            z = (ub @ h).astype(float)
            np.testing.assert_allclose(z4_of(z, om, chi, phi), beam_vector(tt, 0, wave), atol=2e-5,
                                       err_msg=f"mode {m} h {h}")
            if m == 3:
                assert chi == -90
            if m == 4:
                assert chi == 90
            if m == 1:
                assert om == pytest.approx(tt / 2)


def test_four_circle_limits_defaults_and_modes(tool):
    def chi_vec(c, r=0.5):
        return np.array([math.cos(math.radians(c)), 0, math.sin(math.radians(c))]) * r

    eye = mat_text(np.eye(3))
    z10, z30 = chi_vec(-10), chi_vec(-30)
    r = run(tool, f"instr 0 180 200 2 1 {eye}",
            f"hkl {vec_text(z10)}", f"hkl {vec_text(z30)}", f"hkl {vec_text(z10)} mode 1",
            f"instr 0 180 170 2 1 {eye}", f"hkl {vec_text(z10)}",
            f"instr 5 40 170 1 1 {eye}", "hkl 0.5 0 0", "hkl 3 0 0", "hkl 0.5 0 0 mode 5", "hkl 0.5 0 0 wave 0.5",
            f"hkl 1 0 0 ub {mat_text(np.eye(3) * 0.5)}", "hkl 0.05 0 0", "hkl 0.8 0 0")
    r = r[1:4] + r[5:6] + r[7:]
    assert r[0]["angles"][2] == pytest.approx(190, abs=1e-4) and r[0]["angles"][3] == pytest.approx(180)
    assert r[1]["angles"][2] == pytest.approx(-150, abs=1e-4)
    assert r[2]["angles"][2] == pytest.approx(-10, abs=1e-4) and r[2]["angles"][3] == 0
    assert r[3]["angles"][2] == pytest.approx(-170, abs=1e-4)
    th = math.degrees(math.asin(0.25))
    # Default wavelength, UB and mode from the current orientation and
    # instrument; 2theta limited by motor 1.
    np.testing.assert_allclose(r[4]["angles"], [2 * th, th, 0, 0], atol=1e-5)
    assert r[4]["status"][0] == 0
    assert r[5]["status"][0] == 1 and list(r[5]["angles"]) == [7, 7, 7, 7]
    assert r[6]["status"][0] == 0 and list(r[6]["angles"][2:]) == [7, 7]
    assert r[6]["angles"][1] == pytest.approx(th)
    th2 = math.degrees(math.asin(0.125))
    np.testing.assert_allclose(r[7]["angles"], [2 * th2, th2, 0, 0], atol=1e-5)
    np.testing.assert_allclose(r[8]["angles"], [2 * th, th, 0, 0], atol=1e-5)
    # 2theta below and above motor 1's limits: 2theta and omega written.
    for k, s in ((9, 0.025), (10, 0.4)):
        th_k = math.degrees(math.asin(s))
        assert r[k]["status"][0] == 1 and list(r[k]["angles"][2:]) == [7, 7]
        assert r[k]["angles"][:2] == pytest.approx([2 * th_k, th_k])


def test_normal_beam_from_z3(tool):
    rng = np.random.default_rng(289)
    wave = 0.9
    vs = random_vectors(rng, 40, wave)
    res = run(tool, *[f"nbz3 {wave} {vec_text(v)}" for v in vs],
              "nbz3 1 0 0 0.5", "nbz3 1 0.01 0 0.5", "nbz3 1 0 0 0.00001", "nbz3 1 3 0 0")
    reached = 0
    for v, r in zip(vs, res):
        gamma, om, nu = r["angles"]
        if r["status"][0] == -2:
            assert list(r["angles"]) == [0, 0, 0]
            continue
        reached += 1
        assert r["status"][0] == 0 and 0 <= gamma <= 180 and -180 <= om <= 180
        w = rot_omega(om) @ v
        assert w[0] > 0
        np.testing.assert_allclose(w, beam_vector(gamma, nu, wave), atol=2e-5)
    assert reached > 20
    for r, status in zip(res[40:], (-1, -2, 1, 2)):
        assert r["status"][0] == status and list(r["angles"]) == [0, 0, 0]


# ---- Detector conversions ------------------------------------------------------

def test_flat_detector_example(tool):
    gd = 30.0
    r = run(tool, "det 100 1 1 11 11 2", f"p2a {gd} 5 5", f"p2a {gd} 4 5", f"a2p {gd} {gd + math.degrees(math.atan2(1, 100))!r} 0")
    assert list(r[1]["out"][:2]) == [gd, 0] and r[1]["status"][0] == 0
    assert r[2]["out"][0] == pytest.approx(gd + math.degrees(math.atan2(1, 100)), abs=1e-5)
    assert r[2]["out"][1] == 0 and list(r[2]["out"][2:]) == [1, 0]
    assert r[3]["status"][0] == 0
    np.testing.assert_allclose(r[3]["out"][2:], [4, 5], atol=2e-4)


DETECTORS = [  # type, offsets
    (1, (0, 0, 0)), (1, (3.0, -7.5, 12.0)), (2, (0, 0, 0)), (2, (-4.0, 6.0, -9.0)), (3, (0, 0, 0))]


@pytest.mark.parametrize("kind, offsets", DETECTORS)
def test_pixel_angle_round_trip_and_jacobians(tool, kind, offsets):
    """Pixel -> angles -> pixel returns the pixel, and the Jacobians of the
    two directions by central differences multiply to the identity."""
    gd, step = -25.0, 0.5
    cmds = [f"det 500 2 1.5 64 48 {kind} " + " ".join(map(str, offsets))]
    points = [(c, r) for c in (6.5, 20.25, 31.5, 44.0, 57.75) for r in (5.5, 23.5, 41.0)]
    for c, r in points:
        for dc, dr in ((0, 0), (step, 0), (-step, 0), (0, step), (0, -step)):
            cmds.append(f"p2a {gd} {c + dc} {r + dr}")
    res = run(tool, *cmds)[1:]
    back_cmds = []
    for k, (c, r) in enumerate(points):
        gamma, nu = res[5 * k]["out"][:2]
        back_cmds.append(f"a2p {gd} {gamma!r} {nu!r}")
        for dg, dn in ((step * 0.1, 0), (-step * 0.1, 0), (0, step * 0.1), (0, -step * 0.1)):
            back_cmds.append(f"a2p {gd} {gamma + dg!r} {nu + dn!r}")
    back = run(tool, cmds[0], *back_cmds)[1:]
    for k, (c, r) in enumerate(points):
        f = [res[5 * k + j]["out"][:2] for j in range(5)]
        assert all(res[5 * k + j]["status"][0] == 0 for j in range(5))
        jf = np.column_stack([(f[1] - f[2]) / (2 * step), (f[3] - f[4]) / (2 * step)])
        b = [back[5 * k + j]["out"][2:] for j in range(5)]
        assert all(back[5 * k + j]["status"][0] == 0 for j in range(5))
        np.testing.assert_allclose(b[0], [c, r], atol=2e-3, err_msg=f"type {kind} pixel {c}, {r}")
        h = step * 0.1
        jb = np.column_stack([(b[1] - b[2]) / (2 * h), (b[3] - b[4]) / (2 * h)])
        np.testing.assert_allclose(jb @ jf, np.eye(2), atol=2e-2, err_msg=f"type {kind} pixel {c}, {r}")


def test_inside_test_is_strict(tool):
    """Flat detector, beam along the detector's gamma: column = cx + ox / w
    exactly, so the offset puts the position on the first or last centre."""
    cx = 0.5 * (21 - 1)
    rows = []
    for ox, inside in ((-cx, False), (-cx + 0.25, True), (cx, False), (cx - 0.25, True)):
        r = run(tool, f"det 100 1 1 21 9 2 {ox} 0 0", "a2p 10 10 0", f"det 100 1 1 21 9 1 {ox} 0 0",
                f"cca2p 0")
        for res in (r[1], r[3]):
            rows.append((ox, inside, res))
    for ox, inside, res in rows:
        col = res["out"][2] if len(res["out"]) == 4 else res["out"][0]
        assert col == cx + ox
        assert res["status"][0] == (0 if inside else -1), (ox, res)
    # The central column does not write the row once its column is outside.
    r = run(tool, f"det 100 1 1 21 9 1 {-cx} 0 0", "cca2p 0")
    assert r[1]["out"][1] == 7


def test_central_column_formulas(tool):
    r = run(tool, "det 400 2 1.25 32 40 2", "cca2p 2", "cca2p -1.5", "ccp2a 40 15.5 19.5",
            "det 400 2 1.25 32 40 3 1.5 -2 3", "cca2p 1.5", "ccp2a 33 16.25 2")
    cx, cz = 15.5, 19.5
    for res, nu in ((r[1], 2), (r[2], -1.5)):
        assert res["status"][0] == 0 and res["out"][0] == cx
        assert res["out"][1] == pytest.approx(cz - 400 * math.radians(nu) / 1.25, abs=1e-4)
    assert list(r[3]["out"]) == [40, 0]
    # With offsets: the row found for nu gives back nu on the central column.
    col, row = r[5]["out"]
    assert col == pytest.approx(cx + 1.5 / 2)
    back, = run(tool, "det 400 2 1.25 32 40 3 1.5 -2 3", f"ccp2a 33 {col!r} {row!r}")[1:]
    assert back["out"][0] == pytest.approx(33, abs=1e-5)
    assert back["out"][1] == pytest.approx(1.5, abs=1e-4)
    # Pixel to angles by the vertically curved formulas, whatever the type.
    x, e = (cx - 16.25) * 2 + 1.5, (cz - 2) * 1.25 / 400
    y, z = 400 * math.cos(e) - 2, 400 * math.sin(e) + 3
    assert r[6]["out"][0] == pytest.approx(33 + math.degrees(math.atan2(x, y)), abs=1e-4)
    assert r[6]["out"][1] == pytest.approx(math.degrees(math.atan2(z, math.hypot(x, y))), abs=1e-4)


@pytest.mark.parametrize("block", ["0 1 1 11 11 2", "100 0 1 11 11 1", "100 1 0 11 11 3", "100 1 1 11 11 4",
                                   "100 1 1 11 11 0"])
def test_unusable_blocks_write_nothing(tool, block):
    r = run(tool, f"det {block}", "p2a 0 4 5", "a2p 0 1 1")
    for res in r[1:]:
        assert res["status"][0] == -1 and list(res["out"]) == [7, 7, 7, 7]
    if block.split()[-1] in "0 4":
        return
    r = run(tool, f"det {block}", "ccp2a 0 4 5", "cca2p 1")
    assert r[1]["status"][0] == -1 and list(r[1]["out"]) == [0, 7]
    assert r[2]["status"][0] == -1 and list(r[2]["out"]) == [7, 7]


# ---- Scattering vectors of settings and pixels ------------------------------------

def pixel_point(kind, i, j, d, pw, ph, nx, nz, off):
    """The model's laboratory point of pixel (i, j) on the detector at gamma 0."""
    x0, z0 = (nx - 1) / 2 - i, (nz - 1) / 2 - j
    ox, oy, oz = off
    if kind == 1:
        a = z0 * ph / d
        return np.array([x0 * pw + ox, d * math.cos(a) + oy, d * math.sin(a) + oz])
    if kind == 2:
        return np.array([x0 * pw + ox, d + oy, oz - ph * z0])
    a = x0 * pw / d
    return np.array([d * math.sin(a) + ox, d * math.cos(a) + oy, oz + z0 * ph])


def gamma_nu_of(p):
    return math.degrees(math.atan2(p[0], p[1])), math.degrees(math.atan2(p[2], math.hypot(p[0], p[1])))


def test_z1_routines_equal_model_products(tool):
    rng = np.random.default_rng(290)
    cmds, cases = [], []
    for _ in range(15):
        v = rng.normal(size=3)
        chi, phi, omega = rng.uniform(-180, 180, 3)
        cmds.append(f"z1z3 {vec_text(v)} {chi!r} {phi!r}")
        cases.append(("z1z3", rot_phi(phi).T @ rot_chi(chi).T @ v))
        # z3 of z1 undoes it.
        cmds.append(f"z3 {vec_text(rot_phi(phi).T @ rot_chi(chi).T @ v)} {chi!r} {phi!r}")
        cases.append(("z3", v))
        wave, tt = rng.uniform(0.7, 2), rng.uniform(-150, 150)
        cmds.append(f"z1fc {wave!r} {tt!r} {omega!r} {chi!r} {phi!r}")
        cases.append(("z1fc", (wave, tt, omega, chi, phi)))
    for (kind, want), res in zip(cases, run(tool, *cmds)):
        if kind == "z1z3":
            np.testing.assert_allclose(res["z1"], want, atol=3e-6 * np.linalg.norm(want))
        elif kind == "z3":
            np.testing.assert_allclose(res["z3"], want, atol=3e-6 * np.linalg.norm(want))
        else:
            wave, tt, omega, chi, phi = want
            # z4 of the setting is the scattering vector at gamma = 2theta, nu = 0.
            np.testing.assert_allclose(z4_of(res["z1"], omega, chi, phi), beam_vector(tt, 0, wave), atol=3e-6)
    r = run(tool, "z1fc 1 0 10 20 30", "z1fc 1.5 40 20 0 0", "z1fc 0 40 20 0 0")
    assert list(r[0]["z1"]) == [0, 0, 0]
    np.testing.assert_allclose(r[1]["z1"], [2 * math.sin(math.radians(20)) / 1.5, 0, 0], atol=1e-7)
    assert list(r[2]["z1"]) == [0, 0, 0]


@pytest.mark.parametrize("kind, offsets", [(1, (2.0, -3.0, 4.0)), (2, (0, 0, 0)), (2, (-5.0, 2.5, 1.0)),
                                           (3, (1.0, 2.0, -1.5))])
def test_pixel_vectors_equal_model(tool, kind, offsets):
    rng = np.random.default_rng(291 + kind)
    d, pw, ph, nx, nz = 480.0, 2.0, 1.5, 40, 30
    cmds, cases = [f"det {d} {pw} {ph} {nx} {nz} {kind} " + " ".join(map(str, offsets))], []
    for _ in range(12):
        i, j = int(rng.integers(0, nx)), int(rng.integers(0, nz))
        wave = rng.uniform(0.8, 2)
        g, o, c, p = rng.uniform(-120, 120, 4)
        cmds.append(f"z1pix {wave!r} {i} {j} {g!r} {o!r} {c!r} {p!r}")
        cases.append((wave, i, j, g, o, c, p))
    res = run(tool, *cmds)[1:]
    back = []
    for case, r in zip(cases, res):
        wave, i, j, g, o, c, p = case
        gp, nu = gamma_nu_of(pixel_point(kind, i, j, d, pw, ph, nx, nz, offsets))
        z4 = beam_vector(gp + g, nu, wave)
        np.testing.assert_allclose(r["z1"], rot_phi(p).T @ rot_chi(c).T @ rot_omega(o).T @ z4, atol=3e-6)
        back.append((f"wgn {vec_text(z4)}", wave, gp + g, nu))
    # Wave_Gamma_Nu_From_Z4 returns the wavelength and angles of the z4.
    for (cmd, wave, gamma, nu), r in zip(back, run(tool, *[b[0] for b in back])):
        gamma = (gamma + 180) % 360 - 180
        assert r["status"][0] == 0
        np.testing.assert_allclose(r["out"], [wave, gamma, nu], rtol=1e-4, atol=2e-3)


def test_flat_centre_pixel_and_unusable_blocks(tool):
    r = run(tool, "det 100 1 1 11 9 2", "z1pix 1 5 4 30 0 0 0", "z1pix 0 5 4 30 0 0 0",
            "det 0 1 1 11 9 1", "z1pix 1 5 4 30 0 0 0", "det 100 1 1 11 9 5", "z1pix 1 5 4 30 0 0 0")
    np.testing.assert_allclose(r[1]["z1"], beam_vector(30, 0, 1), atol=1e-7)
    for k in (2, 4, 6):
        assert list(r[k]["z1"]) == [0, 0, 0]


def test_numor_frames_by_scan_type(tool):
    """Frame table rows: time, monitor, counts, then the scanned angle
    ("omega", "phi") or gamma, omega, chi, phi ("q-scan")."""
    header = (12.0, 34.0, 21.0, 40.0)  # phi, chi, omega, gamma
    wave = 1.25
    setup = [f"instr 0 180 170 1 {wave} {mat_text(np.eye(3))}", "det 500 2 2 32 16 1 0 0 0"]
    frames4 = np.array([[1, 100, 5, 18.5], [1, 100, 6, 19.5], [1, 100, 7, 20.5]]).T
    frames7 = np.array([[1, 100, 5, 41, 18, 33, 10], [1, 100, 6, 42, 19, 35, 11]]).T

    def numor(kind, t):
        vals = " ".join(repr(float(x)) for x in t.T.reshape(-1))
        return f"numor {kind} " + " ".join(map(repr, header)) + f" {t.shape[0]} {t.shape[1]} {vals}"

    cmds = list(setup)
    expect = []
    for kind, table in (("omega", frames4), ("phi", frames4), ("q-scan", frames7), ("Omega", frames4),
                        ("q_scan", frames7), ("-", frames4)):
        cmds.append(numor(kind, table))
        expect.append(None)
        for k in range(1, table.shape[1] + 1):
            phi, chi, omega, gamma = header
            col = table[:, k - 1]
            if kind == "omega":
                omega = col[3]
            elif kind == "phi":
                phi = col[3]
            elif kind == "q-scan":
                gamma, omega, chi, phi = col[3:7]
            cmds.append(f"z1num 7 3 {k}")
            cmds.append(f"z1pix {wave} 7 3 {gamma!r} {omega!r} {chi!r} {phi!r}")
            expect.append((kind, k))
            expect.append(None)
    res = run(tool, *cmds)[2:]
    for want, r, nxt in zip(expect, res, res[1:] + [None]):
        if want is None:
            continue
        assert np.any(r["z1"] != 0)
        np.testing.assert_array_equal(r["z1"], nxt["z1"], err_msg=str(want))
    # Frames outside the table and a scan reading rows the table lacks give the
    # zero vector.
    short = np.array([[1, 100, 5, 41, 18], [1, 100, 6, 42, 19]]).T
    r = run(tool, *setup, numor("omega", frames4), "z1num 7 3 0", "z1num 7 3 4", numor("q-scan", short),
            "z1num 7 3 1", numor("omega", np.array([[1, 100, 5], [1, 100, 6]]).T), "z1num 7 3 1")[2:]
    for k in (1, 2, 4, 6):
        assert list(r[k]["z1"]) == [0, 0, 0], k


def test_wave_gamma_nu_failures(tool):
    r = run(tool, "wgn 0.1 0 0.1", "wgn 0.1 0.2 0.1", "wgn 0 0 0", "wgn 0 -0.5 -0.5", "wgn 0 -0.5 0.5")
    for k in (0, 1, 2):
        assert r[k]["status"][0] == 1 and list(r[k]["out"]) == [0, 0, 0]
    # s = 0.5, wavelength 2: z wavelength exactly -1 or 1, nu -90 or 90.
    assert r[3]["status"][0] == 0 and list(r[3]["out"]) == [2, 0, -90]
    assert r[4]["status"][0] == 0 and list(r[4]["out"]) == [2, 0, 90]



# ---- Normal-beam angles and vectors --------------------------------------------------

def test_bisecting_normal_beam_numbers(tool):
    r = run(tool, "b2nb 40 20 25 60", "b2nb -40 -20 -25 10", "nb2b 36.8497 82.1713 16.8034",
            "nb2b -36.8497 -12.1713 -16.8034", "b2nb 100 50 50 5", "b2nb 60 30 80 0", "b2nb 40 20 90 0",
            "b2nb 0 0 10 5", "nb2b 0 10 0")
    np.testing.assert_allclose(r[0]["out"], [36.8497, 82.1713, 16.8034], atol=1e-4)
    np.testing.assert_allclose(r[1]["out"], [-36.8497, -12.1713, -16.8034], atol=1e-4)
    assert r[0]["status"][0] == 0 and r[1]["status"][0] == 0
    np.testing.assert_allclose(r[2]["out"], [40, 20, 25, 60], atol=2e-3)
    np.testing.assert_allclose(r[3]["out"], [-40, -20, -25, 10], atol=2e-3)
    # Code 1: nu holds 2 sin chi sin theta, the rest untouched.
    q = 2 * math.sin(math.radians(50)) * math.sin(math.radians(50))
    assert r[4]["status"][0] == 1 and r[4]["out"][:2].tolist() == [7, 7]
    assert r[4]["out"][2] == pytest.approx(q, rel=1e-6)
    assert r[5]["status"][0] == 2 and r[5]["out"][1] == 7
    assert r[6]["status"][0] == 2 and r[6]["out"][1] == 7
    assert r[6]["out"][0] == pytest.approx(1.0502, abs=1e-4) and r[6]["out"][2] == pytest.approx(43.1602, abs=1e-4)
    # No scattering angle: code 3 rather than 0/0; chi and phi 0 back.
    assert r[7]["status"][0] == 3 and list(r[7]["out"]) == [0, 7, 0]
    assert list(r[8]["out"]) == [0, 0, 0, 0]


def test_bisecting_normal_beam_round_trips(tool):
    rng = np.random.default_rng(292)
    settings = []
    while len(settings) < 40:
        tt = rng.uniform(-150, 150)
        chi, phi = rng.uniform(-85, 85), rng.uniform(-170, 170)
        if abs(tt) > 2:
            settings.append((tt, tt / 2, chi, phi))
    res = run(tool, *[f"b2nb {' '.join(map(repr, s))}" for s in settings])
    ok = [(s, r) for s, r in zip(settings, res) if r["status"][0] == 0]
    assert len(ok) > 15
    back = run(tool, *[f"nb2b {' '.join(repr(float(x)) for x in r['out'])}" for _, r in ok])
    wave = 1.0
    for (s, r), b in zip(ok, back):
        np.testing.assert_allclose(b["out"], s, atol=5e-3)
        # The model: both settings give one laboratory vector for one crystal
        # vector (normal beam: z4 = Omega(omega) z1 with the cradle's chi, phi
        # applied first).
        gamma, omega_nb, nu = r["out"]
        tt, om, chi, phi = s
        z1 = rot_phi(phi).T @ rot_chi(chi).T @ rot_omega(om).T @ beam_vector(tt, 0, wave)
        z_nb = rot_omega(omega_nb).T @ beam_vector(gamma, nu, wave)
        np.testing.assert_allclose(np.linalg.norm(z_nb), np.linalg.norm(z1), rtol=1e-4)
    for (s, r) in ok:
        assert r["status"][0] == 0


def test_normal_beam_vectors(tool):
    rng = np.random.default_rng(293)
    cmds, want = ["nbvec z4gn 1.2 40 12", "nbvec z4gn 1 0 0"], [np.array([0.523951, -0.208913, 0.173260]),
                                                               np.zeros(3)]
    pairs = []
    for _ in range(10):
        wave = rng.uniform(0.8, 2)
        g, o, n, c, p = rng.uniform(-80, 80, 5)
        v = rng.normal(size=3)
        z4 = beam_vector(g, n, wave)
        cmds += [f"nbvec z1nb {wave!r} {g!r} {o!r} {n!r}", f"nbvec z1z4nb {vec_text(v)} {o!r}",
                 f"nbvec z4z1nb {vec_text(v)} {o!r}", f"nbvec z1z4eu {vec_text(v)} {o!r} {c!r} {p!r}",
                 f"nbvec z4z1eu {vec_text(v)} {o!r} {c!r} {p!r}", f"nbvec z1eq {wave!r} {g!r} {o!r} {c!r} {p!r}",
                 f"nbvec z1eud {wave!r} {c!r} {p!r} {g!r} {o!r} {n!r}"]
        euler = rot_omega(o) @ rot_chi(c) @ rot_phi(p)
        want += [rot_omega(o).T @ z4, rot_omega(o).T @ v, rot_omega(o) @ v, euler.T @ v, euler @ v,
                 euler.T @ beam_vector(g, 0, wave), euler.T @ z4]
        pairs.append((v, o, c, p))
    res = run(tool, *cmds)
    for w, r in zip(want, res):
        np.testing.assert_allclose(r["z"], w, atol=3e-6 * max(1, np.linalg.norm(w)))
    # Each pair of routines undoes the other.
    back_cmds = []
    for k, (v, o, c, p) in enumerate(pairs):
        base = 2 + 7 * k
        back_cmds += [f"nbvec z4z1nb {vec_text(res[base + 1]['z'])} {o!r}",
                      f"nbvec z4z1eu {vec_text(res[base + 3]['z'])} {o!r} {c!r} {p!r}"]
    for k, r in enumerate(run(tool, *back_cmds)):
        np.testing.assert_allclose(r["z"], pairs[k // 2][0], atol=5e-6)


# ---- Time-of-flight detector ------------------------------------------------------

TOF_BLOCK = "tofset 8000 200 300 200 5 2 -3 10 3.956 256 128"


def test_tof_detector_numbers_both_ways(tool):
    r = run(tool, TOF_BLOCK, "tof -1 30 1.5 10 45", "tof 1 30 41.9206 3103.8845 25.5197", "tof -1 30 1.5 10 75",
            "tof 0 30 128 5000 64", "tof 0 30 128.5 5000 0", "tof 0 30 0 5000 -64.5", "tof -1 30 1.5 0 120",
            "tof -1 30 1.5 0 -60", "tof -1 30 1.5 0 -59.9")[1:]
    wave, nu, gamma, x, z, px, time, pz = r[0]["out"]
    assert r[0]["status"][0] == 0 and (wave, nu, gamma) == (1.5, 10, 45)
    np.testing.assert_allclose([x, z, px, pz, time], [49.1257, 39.8745, 41.9206, 25.5197, 3103.8845], atol=1e-3)
    assert r[1]["status"][0] == 0
    np.testing.assert_allclose(r[1]["out"][:3], [1.5, 10, 45], atol=1e-4)
    # Beyond the detector: positions and pixels written, the time not.
    assert r[2]["status"][0] == 1 and r[2]["out"][5] == pytest.approx(168.1067, abs=1e-3) and r[2]["out"][6] == 7
    assert r[3]["status"][0] == 0
    for k in (4, 5, 6, 7):
        assert r[k]["status"][0] == 1
    for k in (4, 5):
        assert list(r[k]["out"][:5]) == [7] * 5
    for k in (6, 7):
        assert list(r[k]["out"][3:]) == [7, 7, 7, 7, 7]
    assert r[8]["status"][0] == 1 and r[8]["out"][3] != 7 and r[8]["out"][6] == 7


def test_tof_odd_pixel_count_and_unset_block(tool):
    r = run(tool, "tofset 8000 200 300 200 5 2 -3 10 3.956 255 128", "tof 0 30 127.5 5000 0", "tof 0 30 127 5000 0",
            "tofset 0 0 0 0 0 0 0 0 0 0 0", "tof -1 30 1.5 10 45", "tof 0 30 0 5000 0",
            "tofset 8000 200 300 200 5 2 -3 10 0 256 128", "tof 0 30 0 5000 0")
    assert r[1]["status"][0] == 1 and r[2]["status"][0] == 0
    for k in (4, 5, 7):
        assert r[k]["status"][0] == 1
    assert list(r[4]["out"][3:]) == [7] * 5
    assert list(r[5]["out"][:5]) == [7] * 5 and list(r[7]["out"][:5]) == [7] * 5


def test_tof_round_trip(tool):
    rng = np.random.default_rng(294)
    cmds, cases = [TOF_BLOCK], []
    for _ in range(20):
        wave, nu, gamma = rng.uniform(0.5, 4), rng.uniform(-20, 20), rng.uniform(5, 55)
        cmds.append(f"tof -1 30 {wave!r} {nu!r} {gamma!r}")
        cases.append((wave, nu, gamma))
    res = run(tool, *cmds)[1:]
    inside = [(c, r) for c, r in zip(cases, res) if r["status"][0] == 0]
    assert len(inside) > 8
    back = run(tool, TOF_BLOCK, *[f"tof 1 30 {r['out'][5]!r} {r['out'][6]!r} {r['out'][7]!r}" for _, r in inside])[1:]
    for (c, r), b in zip(inside, back):
        assert b["status"][0] == 0
        np.testing.assert_allclose(b["out"][:3], c, rtol=1e-4, atol=1e-4)
        np.testing.assert_allclose(b["out"][3:5], r["out"][3:5], rtol=1e-4, atol=1e-3)


# ---- Normal-beam setting angles -----------------------------------------------------

def test_normal_beam_settings_reach_the_detector(tool):
    rng = np.random.default_rng(295)
    wave = 1.05
    ub = ub_random(rng)
    cmds, cases = [], []
    for _ in range(30):
        h = rng.integers(-4, 5, 3)
        z1 = (ub @ h).astype(np.float64)
        chi, phi = rng.uniform(-90, 90), rng.uniform(-180, 180)
        cmds.append(f"nbz1 {wave} {vec_text(z1)} {chi!r} {phi!r}")
        cmds.append(f"nbub {wave} {mat_text(ub)} {vec_text(h)} 1")
        cmds.append(f"nbub {wave} {mat_text(ub)} {vec_text(h)} -1")
        cmds.append(f"nbub {wave} {mat_text(ub)} {vec_text(h)} 0 nusign -1")
        cases.append((h, z1, chi, phi))
    res = run(tool, *cmds)
    reached = 0
    for k, (h, z1, chi, phi) in enumerate(cases):
        a, plus, minus, flipped = res[4 * k:4 * k + 4]
        if a["status"][0] == 0:
            gamma, om, nu = a["angles"]
            assert 0 <= gamma <= 180
            np.testing.assert_allclose(z4_of(z1, om, chi, phi), beam_vector(gamma, nu, wave), atol=2e-5)
        else:
            assert list(a["angles"]) == [0, 0, 0]
        if plus["status"][0] != 0:
            assert list(plus["angles"]) == [0, 0, 0, 0] and list(minus["angles"]) == [0, 0, 0, 0]
            continue
        reached += 1
        gamma, om, nu, theta = plus["angles"]
        assert gamma >= 0
        np.testing.assert_allclose(z4_of(z1, om, 0, 0), beam_vector(gamma, nu, wave), atol=2e-5)
        assert theta == pytest.approx(math.degrees(math.asin(wave * np.linalg.norm(z1) / 2)), abs=1e-4)
        # Side -1 is the mirror image; nu_sign -1 flips nu; side 0 becomes 1.
        np.testing.assert_array_equal(minus["angles"], [-gamma, -om, nu, -theta])
        assert minus["side"][0] == -1
        assert flipped["side"][0] == 1 and flipped["angles"][2] == pytest.approx(-nu, abs=1e-5)
    assert reached > 10


def test_normal_beam_failures_offsets_and_rotations(tool):
    eye = mat_text(np.eye(3))
    r = run(tool, "nbz1 1 0 0 0.5 0 0", "nbz1 1 0 0 0.00001 0 0", "nbz1 1 3 0 0 0 0",
            f"nbub 1 {eye} 0 0 0 1", f"nbub 1 {eye} 3 0 0 1", f"nbub 1 {eye} 0 0 0.5 1", f"nbub 1 {eye} 0.001 0 0.5 1",
            f"nbub 1 {eye} 0.3 -0.1 0 1 off 1 2 3", f"nbub 1 {eye} 0.3 -0.1 0 1", f"nbub 1 {eye} 0.3 -0.1 0 5",
            "normv 3 0 4", "normv 0 0 0", "rotm 90")
    for k, status in ((0, -1), (1, 1), (2, 2)):
        assert r[k]["status"][0] == status and list(r[k]["angles"]) == [0, 0, 0]
    for k, status in ((3, 4), (4, 1), (5, 2), (6, 2)):
        assert r[k]["status"][0] == status and list(r[k]["angles"]) == [0, 0, 0, 0]
    np.testing.assert_allclose(r[7]["angles"][:3], r[8]["angles"][:3] + [1, 2, 3], atol=1e-5)
    assert r[7]["angles"][3] == r[8]["angles"][3]
    # In the horizontal plane: nu 0 and gamma 2 theta.
    assert r[8]["angles"][2] == 0 and r[8]["angles"][0] == pytest.approx(2 * r[8]["angles"][3], abs=1e-4)
    np.testing.assert_array_equal(r[9]["angles"], r[8]["angles"])
    np.testing.assert_allclose(r[10]["v"], [0.6, 0, 0.8], rtol=1e-6)
    assert r[10]["status"][0] == 0
    assert r[11]["status"][0] == -1 and list(r[11]["v"]) == [0, 0, 0]
    np.testing.assert_allclose(r[12]["phi"].reshape(3, 3) @ [1, 0, 0], [0, -1, 0], atol=1e-7)
    np.testing.assert_allclose(r[12]["x"].reshape(3, 3) @ [0, 1, 0], [0, 0, 1], atol=1e-7)
    np.testing.assert_allclose(r[12]["chi"].reshape(3, 3), rot_chi(90), atol=1e-7)


# ---- Azimuth ---------------------------------------------------------------------

def model_psi(z1, r1, omega, chi, phi):
    """The azimuth from the definition: the angle from the vertical's part
    perpendicular to u to that of R r1, right-handed about u."""
    rot = rot_omega(omega) @ rot_chi(chi) @ rot_phi(phi)
    u = rot @ z1
    u = u / np.linalg.norm(u)
    p = rot @ r1
    p = p - (p @ u) * u
    q = np.array([0.0, 0, 1]) - u[2] * u
    return math.degrees(math.atan2(np.cross(q, p) @ u, q @ p))


def bisecting_model(z):
    phi = math.degrees(math.atan2(z[1], z[0]))
    chi = math.degrees(math.atan2(z[2], math.hypot(z[0], z[1])))
    return phi, chi


def test_azimuth_round_trips_and_model(tool):
    rng = np.random.default_rng(296)
    wave = 1.2
    ub = ub_random(rng).astype(np.float64)
    cmds, cases = [], []
    for k in range(24):
        h = np.array([0, 0, 2]) if k % 6 == 0 else rng.integers(-3, 4, 3)
        z1 = ub @ h
        if not 0.05 < wave * np.linalg.norm(z1) / 2 < 0.95:
            continue
        phi, chi = bisecting_model(z1)
        omega = math.degrees(math.asin(wave * np.linalg.norm(z1) / 2))
        psi = rng.uniform(-179, 179)
        cmds.append(f"psiang {vec_text(h)} {vec_text(z1)} {psi!r} {mat_text(ub)} {omega!r} {chi!r} {phi!r}")
        cases.append((h, z1, psi, (omega, chi, phi)))
    res = run(tool, *cmds)
    back = []
    for (h, z1, psi, start), r in zip(cases, res):
        assert r["status"][0] == 0
        om, chi, phi = r["angles"]
        z4_before = z4_of(z1, *start)
        np.testing.assert_allclose(z4_of(z1, om, chi, phi), z4_before, atol=2e-5)
        r1 = ub @ (np.array([0, 1, 0]) if h[0] == 0 and h[1] == 0 else np.array([0, 0, 1]))
        got = model_psi(z1, r1, om, chi, phi)
        assert (got - psi + 180) % 360 - 180 == pytest.approx(0, abs=2e-2)
        back.append(f"angpsi {vec_text(h)} {vec_text(z1)} {om!r} {chi!r} {phi!r} {mat_text(ub)}")
    for (h, z1, psi, _), r in zip(cases, run(tool, *back)):
        assert r["status"][0] == 0
        assert (r["psi"][0] - psi + 180) % 360 - 180 == pytest.approx(0, abs=2e-2)
    assert len(cases) > 10
    eye = mat_text(np.eye(3))
    fails = run(tool, f"psiang 0 0 0 1 0 0 10 {eye} 1 2 3", f"psiang 1 0 0 0 0 0 10 {eye} 1 2 3",
                f"psiang 1 0 0 0 0 1 10 {eye} 1 2 3", f"psiang 0 0 1 0 0 0.3 10 {eye} 0 0 0",
                f"angpsi 0 0 0 1 0 0 1 2 3 {eye}")
    for r in fails[:4]:
        assert r["status"][0] == -1 and (list(r["angles"]) == [1, 2, 3] or r["angles"].tolist() == [0, 0, 0])
    assert fails[4]["status"][0] == -1 and fails[4]["psi"][0] == 7


def test_horizontal_direction(tool):
    rng = np.random.default_rng(297)
    wave = 1.0
    ub = ub_random(rng).astype(np.float64)
    cmds, cases = [], []
    for _ in range(30):
        h = rng.integers(-3, 4, 3)
        uvw = rng.integers(-2, 3, 3).astype(float)
        z1 = ub @ h
        if not 0.05 < wave * np.linalg.norm(z1) / 2 < 0.95 or not uvw.any():
            continue
        cmds.append(f"horiz {wave} {vec_text(z1)} {mat_text(ub)} {vec_text(uvw)}")
        cases.append((z1, uvw))
    res = run(tool, *cmds)
    done = negated = 0
    for (z1, uvw), r in zip(cases, res):
        n = np.linalg.inv(ub.T) @ uvw
        if r["status"][0] != 0:
            assert list(r["angles"]) == [0] * 6
            continue
        done += 1
        psi, chi, phi, gamma, om, nu = r["angles"]
        scale = 1e-6 * np.linalg.norm(n) * np.linalg.norm(z1)
        if np.array_equal(r["uvw"], -uvw) and uvw.any():
            assert n @ z1 <= scale
            negated += n @ z1 < -scale
            n = -n
        else:
            np.testing.assert_array_equal(r["uvw"], uvw)
            assert n @ z1 >= -scale
        n = n / np.linalg.norm(n)
        np.testing.assert_allclose(z4_of(n, om, chi, phi),
                                   [math.cos(math.radians(gamma)), -math.sin(math.radians(gamma)), 0], atol=5e-5)
        np.testing.assert_allclose(z4_of(z1, om, chi, phi), beam_vector(gamma, nu, wave), atol=5e-5)
    assert done > 8 and negated > 0
    # A zone reflection (n . z1 = 0): gamma 0, nu = 2 theta. Failures.
    eye = mat_text(np.eye(3) * 0.25)
    th = math.degrees(math.asin(0.25))
    r = run(tool, f"horiz 1 0.5 0 0 {eye} 0 0 1", f"horiz 1 0.5 0 0 {eye} 0 0 0", f"horiz 1 0.00001 0 0 {eye} 1 0 0",
            f"horiz 1 3 0 0 {eye} 1 0 0", f"horiz 1 1.5 0 0 {eye} 1 0 0")
    assert r[0]["status"][0] == 0
    np.testing.assert_allclose(r[0]["angles"][3:], [0, 0, 2 * th], atol=1e-4)
    for k, status in ((1, -1), (2, 1), (3, 2), (4, -1)):
        assert r[k]["status"][0] == status and list(r[k]["angles"]) == [0] * 6
