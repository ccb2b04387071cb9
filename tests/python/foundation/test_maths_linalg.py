"""Inversion and determinants of vtlo_maths.h against numpy (float64).

Random well-conditioned matrices of orders 2 to 8: A = Q1 diag(s) Q2 with
orthogonal (unitary) Q1, Q2 and singular values s in [1, 10], so the
condition number is at most 10 and |det| >= 1 (above every absolute
threshold of the routines). Orders 2 to 4 go through the closed forms, 5 and
up through the LU inversion (real, integer) or the pivoting inversion
(complex).
"""
import numpy as np
import pytest

from maths_tool_client import cplx, f32, ints, run

EPS32 = np.finfo(np.float32).eps


def random_matrix(rng, n, complex_=False):
    def orth():
        m = rng.standard_normal((n, n))
        if complex_:
            m = m + 1j * rng.standard_normal((n, n))
        q, _ = np.linalg.qr(m)
        return q
    s = rng.uniform(1.0, 10.0, n)
    a = orth() @ np.diag(s) @ orth()
    if complex_:
        a = a.astype(np.complex64).astype(np.complex128)
    else:
        a = a.astype(np.float32).astype(np.float64)
    return a


@pytest.mark.parametrize("complex_", [False, True], ids=["real", "complex"])
def test_inverse_and_determinant_of_well_conditioned_matrices(tool, complex_):
    rng = np.random.default_rng(20261219 + complex_)
    cases = [(n, random_matrix(rng, n, complex_)) for n in range(2, 9) for _ in range(6)]
    enc = cplx if complex_ else f32
    kind = "c" if complex_ else "r"
    lines = [f"inv_{kind} {n} {enc(a)}" for n, a in cases] + [f"det_{kind} {n} {enc(a)}" for n, a in cases]
    answers = run(tool, lines)
    inv_answers, det_answers = answers[:len(cases)], answers[len(cases):]
    for (n, a), inv, det in zip(cases, inv_answers, det_answers):
        assert inv.ierr == 0, inv.msg
        assert det.ierr == 0, det.msg
        cond = np.linalg.cond(a)
        tol = 8 * n * cond * EPS32
        if complex_:
            b = (inv.values[0::2] + 1j * inv.values[1::2]).reshape(n, n)
            d = det.values[0] + 1j * det.values[1]
        else:
            b = inv.values.reshape(n, n)
            d = det.values[0]
        assert np.max(np.abs(a @ b - np.eye(n))) <= tol, (n, np.max(np.abs(a @ b - np.eye(n))))
        d_ref = np.linalg.det(a)
        assert abs(d - d_ref) <= tol * abs(d_ref), (n, d, d_ref)


def test_integer_form_and_integer_determinant(tool):
    rng = np.random.default_rng(7)
    cases = []
    while len(cases) < 30:
        n = int(rng.integers(2, 9))
        a = rng.integers(-5, 6, (n, n))
        if np.linalg.cond(a) < 50:
            cases.append((n, a))
    answers = run(tool, [f"inv_i {n} {ints(a)}" for n, a in cases] + [f"det_i {n} {ints(a)}" for n, a in cases])
    for k, (n, a) in enumerate(cases):
        inv, det = answers[k], answers[len(cases) + k]
        assert inv.ierr == 0 and det.ierr == 0, (inv.msg, det.msg)
        b = inv.values.reshape(n, n)
        assert np.max(np.abs(a @ b - np.eye(n))) <= 8 * n * np.linalg.cond(a) * EPS32
        # the closed forms (orders 2 to 4) are exact integers; larger orders
        # round the single-precision exp(sum ln |u_ii|)
        ref = round(np.linalg.det(a))
        if n <= 4:
            assert det.values[0] == ref, (n, det.values[0], ref)
        else:
            assert abs(det.values[0] - ref) <= max(0.5, 8 * n * np.linalg.cond(a) * EPS32 * abs(ref)), (n, ref)


def test_singular_inputs_give_each_route_its_message(tool):
    ones = np.ones((6, 6))
    lines = [f"inv_r 6 {f32(ones)}", f"inv_i 5 {ints(np.ones((5, 5)))}", f"inv_c 5 {cplx(np.ones((5, 5)) + 0j)}",
             f"inv_r 3 {f32(np.ones((3, 3)))}", f"inv_c 4 {cplx(np.ones((4, 4)) * 1j)}"]
    msgs = [a.msg for a in run(tool, lines)]
    assert msgs == ["Invert_Matrix@VTLO_Maths: Singular Matrix using LU_Decomp procedure",
                    "Invert_Matrix@VTLO_Maths: Singular Matrix using LU_Decomp procedure",
                    "MatInv@VTLO_Maths: Singular matrix!",
                    "MATINV3_R@MATHS: Determinant is zero, singular matrix!",
                    "MATINV4_C@MATHS: Determinant is zero, singular matrix!"]


def ub_matrix(rng, volume):
    """A Busing-Levy B matrix (times a rotation) of a random cell of the given
    volume: det = 1/V, entries of the order of 1/a."""
    angles = np.radians(rng.uniform(70, 110, 3))
    ca, cb, cg = np.cos(angles)
    sg = np.sin(angles[2])
    shape = np.sqrt(1 - ca**2 - cb**2 - cg**2 + 2 * ca * cb * cg)
    lengths = rng.uniform(0.5, 2.0, 3)
    lengths *= (volume / (np.prod(lengths) * shape)) ** (1 / 3)
    a, b, c = lengths
    # direct cell vectors as columns, then B = inverse transpose
    direct = np.array([[a, b * cg, c * cb],
                       [0, b * sg, c * (ca - cb * cg) / sg],
                       [0, 0, volume / (a * b * sg)]])
    bmat = np.linalg.inv(direct).T
    q, _ = np.linalg.qr(rng.standard_normal((3, 3)))
    return (q @ bmat).astype(np.float32).astype(np.float64)


def test_scale_aware_inverse_of_ub_matrices(tool):
    rng = np.random.default_rng(3)
    volumes = [10, 100, 1e3, 1e4, 1e5, 2e5]
    mats = [ub_matrix(rng, v) for v in volumes for _ in range(3)]
    answers = run(tool, [f"inv3s {f32(m)}" for m in mats])
    for m, ans in zip(mats, answers):
        assert ans.ierr == 0, ans.msg
        b = ans.values.reshape(3, 3)
        assert np.max(np.abs(m @ b - np.eye(3))) <= 50 * np.linalg.cond(m) * EPS32
    # the closed form flags the same large-cell matrices as singular
    big = [m for m in mats[-6:]]
    flagged = run(tool, [f"inv_r 3 {f32(m)}" for m in big])
    assert all(a.msg == "MATINV3_R@MATHS: Determinant is zero, singular matrix!" for a in flagged)
    singular = [np.zeros((3, 3)), np.array([[1, 2, 3], [2, 4, 6], [0, 1, 5.0]]),
                np.outer([1e-3, 2e-3, 3e-3], [1, 1, 2])]
    for ans in run(tool, [f"inv3s {f32(m)}" for m in singular]):
        assert (ans.ierr, ans.msg) == (1, "MATINV3_R@MATHS: Determinant is zero, singular matrix!")
