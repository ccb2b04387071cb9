"""The older built-in orientation and the K24 cell order against numpy: the
built-in UB times its stored inverse is the identity, and the cell order of a
K24 calibration with distinct random positions is numpy's argsort."""
import numpy as np


def test_built_in_inverse(tool):
    for args in (["builtin"], ["builtin", "laue"]):
        rows = tool("legacy_oxn_instrm_tool", *args).splitlines()
        ub = np.array([float(x) for x in rows[0].split()]).reshape(3, 3)
        ubinv = np.array([float(x) for x in rows[1].split()]).reshape(3, 3)
        assert abs(np.linalg.det(ub) - 0.004252) < 5e-6
        np.testing.assert_allclose(ub @ ubinv, np.eye(3), atol=2e-6)
        np.testing.assert_allclose(ubinv, np.linalg.inv(ub), rtol=1e-5, atol=1e-5)


def test_k24_order_is_argsort(tool, tmp_path):
    rng = np.random.default_rng(24)
    for n in (3, 17, 640):
        pos = rng.permutation(np.arange(n) * 0.125 + 5.0) if n > 3 else np.array([30.0, 10.0, 20.0])
        text = f"({n}) random cells\n"
        text += "\n".join(" ".join(repr(float(x)) for x in pos[k:k + 7]) for k in range(0, n, 7)) + "\n"
        text += " ".join("1.0" for _ in range(n)) + "\n"
        f = tmp_path / f"k24_{n}.cal"
        f.write_text(text)
        out = tool("legacy_oxn_instrm_tool", "k24", f).splitlines()
        order = np.array([int(x) for x in out[0].split()])
        np.testing.assert_array_equal(np.array([float(x) for x in out[1].split()]), pos.astype(np.float32))
        np.testing.assert_array_equal(order - 1, np.argsort(pos.astype(np.float32), kind="stable"))
