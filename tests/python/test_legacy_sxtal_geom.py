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
