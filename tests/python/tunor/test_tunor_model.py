"""Tunor's crystal model and setting angles against scipy, gemmi and the
formulas of the scattering vector from setting angles."""
import gemmi
import numpy as np
import pytest
from scipy.spatial.transform import Rotation

import tunor_synth as ts
from tunor_synth import model


def nums(line):
    return np.array([float(v) for v in line.split()])


def run(tool, lines):
    out = tool("tunor_tool", input_text="\n".join(lines) + "\n").splitlines()
    assert len(out) == len(lines)
    return out


def enc(a):
    return " ".join(repr(float(np.float32(v))) for v in np.ravel(a))


def test_orienting_angles_and_rebuild(tool):
    rng = np.random.default_rng(111)
    us = [ts.u_matrix(25.0, -15.0, 40.0)] + [model.random_rotation(rng) for _ in range(12)]
    cell = (5.1, 6.3, 7.2, 88.0, 101.0, 93.0)
    answers = run(tool, [f"angles {enc(u)}" for u in us])
    for u, ans in zip(us, answers):
        phix, phiy, phiz = nums(ans)
        ref = Rotation.from_matrix(u).as_euler("ZYX", degrees=True)  # (phiz, phiy, phix)
        assert [phiz, phiy, phix] == pytest.approx(ref, abs=2e-3)
    phix, phiy, phiz = nums(answers[0])
    assert (phix, phiy, phiz) == pytest.approx((25.0, -15.0, 40.0), abs=1e-4)
    ub = nums(run(tool, [f"rebuild {phix} {phiy} {phiz} " + " ".join(map(str, cell))])[0]).reshape(3, 3)
    ref = ts.u_matrix(25.0, -15.0, 40.0) @ ts.b_upper(cell)
    assert np.max(np.abs(ub - ref)) <= 4 * np.finfo(np.float32).eps * np.max(np.abs(ref))


def test_b_matrix_is_the_upper_cholesky_factor_of_gemmi_metric(tool):
    cells = [(5.1, 6.3, 7.2, 88.0, 101.0, 93.0), (10.0, 10.0, 14.0, 90.0, 90.0, 120.0), (50.0, 50.0, 50.0, 90, 90, 90)]
    answers = run(tool, ["bmat " + " ".join(map(str, c)) for c in cells])
    for c, ans in zip(cells, answers):
        b = nums(ans).reshape(3, 3)
        g = np.array(gemmi.UnitCell(*c).reciprocal_metric_tensor().as_mat33().tolist())
        ref = np.linalg.cholesky(g).T
        assert np.allclose(np.tril(b, -1), 0.0, atol=1e-9)
        assert b == pytest.approx(ref, rel=1e-5, abs=1e-7)


def test_setting_angles_give_back_the_scattering_vector(tool):
    rng = np.random.default_rng(112)
    wave = 1.2
    ub = ts.u_matrix(12.0, -33.0, 71.0) @ ts.b_upper((5.4, 6.1, 7.3, 90, 101, 90))
    qs = [q for q in rng.integers(-4, 5, size=(40, 3)) if np.any(q)]
    lines, kinds = [], []
    for q in qs:
        for sign in (1, -1):
            lines.append(f"nb {wave} {sign} {enc(ub)} {enc(q)}")
            kinds.append(("nb", q, sign, 0.0, 0.0))
        chi, phi = rng.uniform(-60, 60), rng.uniform(-180, 180)
        lines.append(f"nb4c {wave} 1 {chi!r} {phi!r} {enc(ub)} {enc(q)}")
        kinds.append(("4c", q, 1, chi, phi))
    checked = 0
    for (kind, q, sign, chi, phi), ans in zip(kinds, run(tool, lines)):
        g, w, n, status = nums(ans)
        if status != 0:
            continue
        checked += 1
        z = ub @ q
        if kind == "nb":
            # sign -1 (a "z-down" frame) reports gamma and omega with the
            # opposite sense: the same vector is z1frnb(-gamma, -omega, nu)
            back = model.z1frnb(wave, sign * g, sign * w, n)
            assert np.sign(g) == sign
        else:
            back = model.z1frmd(wave, np.float32(chi), np.float32(phi), g, w, n)
        assert back == pytest.approx(z, abs=2e-5 * max(1.0, np.linalg.norm(z))), (kind, sign, g, w, n)
    assert checked > 60
