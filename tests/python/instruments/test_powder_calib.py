"""K24 calibration files against Python and numpy: Cell_Order is the order
of the cells by position (Python's sorted, plus one), and each efficiency is
numpy's float32 reciprocal of the file's value, or the value itself for a
cell at or below 0, which is switched off."""
import random

import numpy as np


def read(tool, tmp_path, name, lines):
    path = tmp_path / name
    path.write_text("\n".join(lines) + "\n")
    out = {}
    for line in tool("powder_calib_tool", "K24", path).splitlines():
        key, *vals = line.split()
        out[key] = vals
    return out


def test_k24_cell_order_and_efficiencies(tool, tmp_path):
    rng = random.Random(20261219)
    for case in range(12):
        n = rng.choice([1, 2, 3, 17, 200, 1600, 5000])
        posx = np.array(rng.sample(range(-400000, 400000), n), dtype=np.float32) / np.float32(1000)
        eff = np.array([rng.choice([0.0, -0.5, rng.uniform(0.2, 3.0)]) for _ in range(n)], dtype=np.float32)
        # free format: commas and blanks, several values a line
        pos_lines = [", ".join(f"{v:.9g}" for v in posx[i:i + 7]) for i in range(0, n, 7)]
        eff_lines = ["  ".join(f"{v:.9g}" for v in eff[i:i + 5]) for i in range(0, n, 5)]
        out = read(tool, tmp_path, f"k24_{case}.cal", [f"K24 cells of test {case} ({n})"] + pos_lines + eff_lines)
        assert out["ierr"] == ["0"]
        assert np.array_equal(np.array(out["posx"], dtype=np.float32), posx)
        expected_order = [k + 1 for k in sorted(range(n), key=lambda k: posx[k])]
        assert [int(k) for k in out["order"]] == expected_order
        with np.errstate(divide="ignore"):
            expected = np.where(eff > 0, np.float32(1) / eff, eff).astype(np.float32)
        assert np.array_equal(np.array(out["effic"], dtype=np.float32), expected)
        assert [int(a) for a in out["active"]] == [int(e > 0) for e in eff]
