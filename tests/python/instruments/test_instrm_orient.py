"""The inverse of the current orientation's UB matrix against numpy."""
import numpy as np


def run(tool, ubs):
    text = "".join(" ".join(repr(float(x)) for x in ub.ravel()) + "\n" for ub in ubs)
    out = tool("instrm_orient_tool", input_text=text).splitlines()
    assert len(out) == len(ubs)
    rows = [list(map(float, line.split())) for line in out]
    return [int(r[0]) for r in rows], [np.array(r[1:]).reshape(3, 3) for r in rows]


def test_random_ub_inverse(tool):
    rng = np.random.default_rng(20231204)
    ubs = []
    for scale in (1.0, 0.1, 0.02, 1.0 / 60.0):  # the last ones: cells up to 2e5 A^3
        for _ in range(50):
            ub = rng.uniform(-1, 1, (3, 3)) * scale
            if abs(np.linalg.det(ub)) < 0.05 * scale**3:
                continue
            ubs.append(ub.astype(np.float32))
    ierr, inv = run(tool, ubs)
    for ub, e, ui in zip(ubs, ierr, inv):
        ub64 = ub.astype(np.float64)
        assert e == 0
        ref = np.linalg.inv(ub64)
        np.testing.assert_allclose(ui, ref, rtol=2e-4, atol=2e-5 * np.abs(ref).max())
        np.testing.assert_allclose(ub64 @ ui, np.eye(3), atol=1e-4)


def test_singular_ub_flagged(tool):
    ub = np.array([[1, 2, 3], [2, 4, 6], [0, 1, 1]], dtype=np.float32)
    ierr, _ = run(tool, [ub])
    assert ierr == [1]
