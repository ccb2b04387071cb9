"""The older molecular-crystal module against scipy's rotations, numpy and
gemmi's orthogonalisation, through the legacy_molecule_tool program
(matrices row by row; 4-byte reals)."""
import math

import gemmi
import numpy as np
from scipy.spatial.transform import Rotation

TRICLINIC = (5.0, 6.0, 7.0, 80.0, 95.0, 100.0)


class Answer:
    def __init__(self, line):
        err, msg, vals = line.split("|", 2)
        self.error = err == "1"
        self.msg = msg
        self.words = vals.split()


def run(tool, lines):
    out = tool("legacy_molecule_tool", input_text="\n".join(lines) + "\n")
    answers = [Answer(line) for line in out.splitlines()]
    assert len(answers) == len(lines)
    return answers


def fmt(values):
    return " ".join(repr(float(np.float32(v))) for v in np.ravel(values))


def numbers(answer, skip=0):
    return np.array([float(v) for v in answer.words[skip:]], dtype=np.float64)


def scipy_matrix(kind, angles):
    a1, a2, a3 = angles
    if kind == "E":
        return Rotation.from_euler("ZXZ", [a1, -a2, a3], degrees=True).as_matrix()
    return Rotation.from_euler("ZYZ", [a1, a2, a3], degrees=True).as_matrix()


def test_euler_matrix_equals_scipy_rotations(tool):
    rng = np.random.default_rng(2901)
    angles = [rng.uniform(-360, 360, 3).astype(np.float32) for _ in range(40)]
    angles += [np.float32([0, 90, 0]), np.float32([0, 0, 0]), np.float32([90, 180, -90])]
    kinds = ["P", "E", "e"]
    cmds = [f"euler {k} {fmt(a)}" for a in angles for k in kinds]
    got = iter(run(tool, cmds))
    for a in angles:
        for k in kinds:
            ans = next(got)
            m = numbers(ans).reshape(3, 3)
            want = scipy_matrix("E" if k == "E" else "P", a.astype(np.float64))
            np.testing.assert_allclose(m, want, atol=2e-6, err_msg=f"{k} {a}")


def test_reference_frame_of_random_molecules(tool):
    rng = np.random.default_rng(2905)
    cases = []
    for _ in range(60):
        n = int(rng.integers(3, 9))
        pos = rng.uniform(-6, 6, (n, 3)).astype(np.float32)
        targets = [int(t) for t in rng.choice(np.arange(1, n + 1), 3, replace=False)]
        cases.append((pos, targets))
    got = run(tool, [f"orient {len(p)} {t[0]} {t[1]} {t[2]} {fmt(p)}" for p, t in cases])
    for (pos, targets), ans in zip(cases, got):
        assert not ans.error, ans.msg
        n = len(pos)
        vals = numbers(ans)
        new = vals[: 3 * n].reshape(n, 3)
        axes = vals[3 * n:].reshape(3, 3)
        # atoms t1, t2, t3 first, the others after them in their old order
        order = targets + [i for i in range(1, n + 1) if i not in targets]
        old = pos[[i - 1 for i in order]].astype(np.float64)
        scale = 12.0
        d_old = np.linalg.norm(old[:, None, :] - old[None, :, :], axis=2)
        d_new = np.linalg.norm(new[:, None, :] - new[None, :, :], axis=2)
        np.testing.assert_allclose(d_new, d_old, atol=4e-6 * scale)
        assert np.all(new[0] == 0.0)
        assert new[1, 0] > 0 and abs(new[1, 1]) < 4e-6 * scale and abs(new[1, 2]) < 4e-6 * scale
        assert abs(new[2, 2]) < 4e-6 * scale and new[2, 1] >= 0
        np.testing.assert_allclose(axes.T @ axes, np.eye(3), atol=2e-6)
        assert abs(np.linalg.det(axes) - 1) < 4e-6
        np.testing.assert_allclose(old[0] + new @ axes.T, old, atol=4e-6 * scale)


def convert(tool, op, mols):
    """One conversion for each (in_crystal, kind, angles, centre, code, coords)."""
    cmds = []
    for incr, kind, ang, centre, code, xyz in mols:
        cmds.append(f"convert {op} {fmt(TRICLINIC)} {int(incr)} {kind} {fmt(ang)} {fmt(centre)} "
                    f"{code} {len(xyz)} {fmt(xyz)}")
    out = []
    for ans in run(tool, cmds):
        assert not ans.error, (op, ans.msg)
        out.append((ans.words[0], numbers(ans, 1).reshape(-1, 3)))
    return out


def random_molecules(rng, count):
    mols = []
    for _ in range(count):
        n = int(rng.integers(3, 7))
        xyz = rng.uniform(-4, 4, (n, 3)).astype(np.float32)
        kind = str(rng.choice(["E", "P"]))
        ang = rng.uniform(-180, 180, 3).astype(np.float32)
        centre = rng.uniform(0, 1, 3).astype(np.float32)
        mols.append((True, kind, ang, centre, xyz))
    return mols


def spherical_of(xyz):
    r = np.linalg.norm(xyz, axis=1)
    theta = np.degrees(np.arccos(np.clip(xyz[:, 2] / r, -1, 1)))
    phi = np.degrees(np.arctan2(xyz[:, 1], xyz[:, 0]))
    return np.stack([r, theta, phi], axis=1).astype(np.float32)


def assert_spherical_close(got, want):
    np.testing.assert_allclose(got[:, 0], want[:, 0], atol=5e-5)
    np.testing.assert_allclose(got[:, 1], want[:, 1], atol=2e-3)
    dphi = (got[:, 2] - want[:, 2] + 180.0) % 360.0 - 180.0
    np.testing.assert_allclose(dphi, 0, atol=2e-3)


def round_trip(tool, first, second, mols, code):
    mid = convert(tool, first, [(i, k, a, c, code, x) for i, k, a, c, x in mols])
    back = convert(tool, second, [(i, k, a, c, m_code, m) for (i, k, a, c, _), (m_code, m) in zip(mols, mid)])
    return mid, back


def test_round_trips_in_a_triclinic_cell(tool):
    rng = np.random.default_rng(2902)
    mols = random_molecules(rng, 25)
    # Cartesian -> fractional -> Cartesian
    mid, back = round_trip(tool, "CF", "FC", mols, "C")
    for (_, _, _, _, xyz), (c1, _), (c2, res) in zip(mols, mid, back):
        assert (c1, c2) == ("F", "C")
        np.testing.assert_allclose(res, xyz, atol=4e-5)
    # Cartesian -> spherical -> Cartesian
    mid, back = round_trip(tool, "CS", "SC", mols, "C")
    for (_, _, _, _, xyz), (c1, sph), (c2, res) in zip(mols, mid, back):
        assert (c1, c2) == ("S", "C")
        assert_spherical_close(sph, spherical_of(xyz.astype(np.float64)))
        np.testing.assert_allclose(res, xyz, atol=2e-5)
    # fractional -> spherical -> fractional, and spherical -> fractional -> spherical
    frac = [(i, k, a, c, f) for (i, k, a, c, _), (_, f) in zip(mols, convert(
        tool, "CF", [(i, k, a, c, "C", x) for i, k, a, c, x in mols]))]
    mid, back = round_trip(tool, "FS", "SF", frac, "F")
    for (_, _, _, _, f), (c1, _), (c2, res) in zip(frac, mid, back):
        assert (c1, c2) == ("S", "F")
        np.testing.assert_allclose(res, f, atol=1e-5)
    sph = [(i, k, a, c, spherical_of(x.astype(np.float64))) for i, k, a, c, x in mols]
    mid, back = round_trip(tool, "SF", "FS", sph, "S")
    for (_, _, _, _, s), (c1, _), (c2, res) in zip(sph, mid, back):
        assert (c1, c2) == ("F", "S")
        assert_spherical_close(res, s)


def test_fractional_to_cartesian_without_crystal_keeps_gemmi_distances(tool):
    rng = np.random.default_rng(2903)
    cell = gemmi.UnitCell(*TRICLINIC)
    mols = []
    for _ in range(20):
        n = int(rng.integers(3, 8))
        mols.append((False, "P", np.zeros(3), np.zeros(3), "F", rng.uniform(-1, 1, (n, 3)).astype(np.float32)))
    for (_, _, _, _, _, frac), (code, xyz) in zip(mols, convert(tool, "FC", mols)):
        assert code == "C"
        cart = np.array([cell.orthogonalize(gemmi.Fractional(*map(float, f))).tolist() for f in frac])
        d_want = np.linalg.norm(cart[:, None, :] - cart[None, :, :], axis=2)
        d_got = np.linalg.norm(xyz[:, None, :] - xyz[None, :, :], axis=2)
        np.testing.assert_allclose(d_got, d_want, atol=1e-4)
        assert np.all(xyz[0] == 0) and abs(xyz[1, 1]) < 1e-4 and abs(xyz[1, 2]) < 1e-4


def test_extended_block_orientation_matrix_equals_scipy(tool):
    rng = np.random.default_rng(2904)
    cases = []
    for word in ["euler", "Polar", "E", "x"]:
        ang = np.round(rng.uniform(-180, 180, 3), 3)
        block = ";".join([
            "molex 2 m c",
            "0.1 0.2 0.3 " + " ".join(f"{a:.3f}" for a in ang) + f" {word} iso",
            "0 0 0 0 0 0",
            "C1 C 0 0 0",
            "C2 C 1.5 0 0",
        ])
        cases.append(("E" if word[0] in "eE" else "P", ang, block))
    got = run(tool, [f"block {b}" for _, _, b in cases])
    for (kind, ang, _), ans in zip(cases, got):
        assert not ans.error, ans.msg
        vals = numbers(ans)
        assert vals[0] == 2 and vals[1] == 1
        want = scipy_matrix(kind, np.float32(ang).astype(np.float64))
        np.testing.assert_allclose(vals[2:].reshape(3, 3), want, atol=2e-6)
