"""The older orientation setter and the efficiency-corrected frame against
numpy: ubinv = inv(S @ U) for random matrices (4-byte reals), and each pixel
of a non-square detector multiplied by its own efficiency."""
import numpy as np


def run(tool, lines):
    out = tool("legacy_oxn_orient_tool", input_text="".join(l + "\n" for l in lines))
    return out.splitlines()


def test_inverse_against_numpy(tool):
    rng = np.random.default_rng(7)
    cases = []
    for _ in range(20):
        u = rng.uniform(-0.3, 0.3, (3, 3))
        s = rng.uniform(-1, 1, (3, 3)) if len(cases) % 2 else None
        cases.append((u, s))
    lines = []
    for u, s in cases:
        words = ["orient", "1.5"] + [repr(float(x)) for x in u.ravel()]
        if s is not None:
            words += [repr(float(x)) for x in s.ravel()]
        lines.append(" ".join(words))
    out = run(tool, lines)
    assert len(out) == len(cases)
    for (u, s), row in zip(cases, out):
        vals = np.array([float(x) for x in row.split()])
        ub, ubinv = vals[:9].reshape(3, 3), vals[9:].reshape(3, 3)
        u32 = u.astype(np.float32).astype(np.float64)
        want_ub = u32 if s is None else s.astype(np.float32).astype(np.float64) @ u32
        np.testing.assert_allclose(ub, want_ub, rtol=1e-5, atol=1e-6)
        want = np.linalg.inv(want_ub)
        np.testing.assert_allclose(ubinv, want, rtol=1e-4, atol=1e-4 * np.abs(want).max())


def test_efficiency_pairing_on_a_non_square_detector(tool):
    nh, nv = 3, 2
    c = np.arange(1, nh * nv + 1, dtype=np.float64)
    alphas = np.array([[0.5, 1.5, 2.0], [3.0, 0.25, 4.0]])  # (vertical, horizontal)
    line = " ".join(["frame", str(nh), str(nv)] + [repr(x) for x in c] + [repr(x) for x in alphas.ravel()])
    out = run(tool, [line])
    vals = np.array([float(x) for x in out[0].split()]).reshape(nv, nh)  # [v, h]
    image = c.reshape(nv, nh)  # code 1: the list runs row by row, horizontal pixel fastest
    np.testing.assert_array_equal(vals, image * alphas)
