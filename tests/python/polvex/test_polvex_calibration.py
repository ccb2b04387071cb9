"""Polvex's calibration readers against numpy arrays: ombrix and kestrel text
files written from random factors, HDF5 datasets written by h5py."""
import h5py
import numpy as np
import pytest


def read_calibration(tool, *args):
    out = tool("polvex_calib_tool", *args).splitlines()
    fields = {line.split(" ", 1)[0]: line.split(" ", 1)[1] if " " in line else "" for line in out}
    rows, cols = map(int, fields["shape"].split())
    values = np.array(fields["values"].split(), dtype=np.float32)
    return int(fields["ierr"]), fields["msg"], values.reshape(rows, cols)


def test_ombrix_against_numpy(tool, tmp_path):
    rng = np.random.default_rng(35)
    nz, nx = 16, 40
    factors = rng.uniform(0.2, 3.0, size=(nz, nx)).astype(np.float32)
    lines = ["instrument line", f"Efficiency {nx} {nz}", " ix iz factor"]
    order = rng.permutation(nz * nx)  # any order of the pixel lines
    for k in order:
        z, x = divmod(int(k), nx)
        lines.append(f"{x + 1} {z + 1} {factors[z, x]:.9g}")
    path = tmp_path / "vana.eff"
    path.write_text("\n".join(lines) + "\n")
    ierr, msg, eff = read_calibration(tool, "ombrix", "D19", path)
    assert ierr == 0, msg
    np.testing.assert_array_equal(eff, factors)


def kestrel_file(path, factors, active):
    """Writes a K3E kestrel file: active (128 x 2, from 0) and factors (128 x
    128, rows x columns), even columns written from row 128 down."""
    lines = ["K3E calibration", "active pixels"]
    for k in range(64):
        a, b = active[2 * k], active[2 * k + 1]
        lines.append(f"{a[0]} {a[1]} {b[0]} {b[1]}  * columns {2 * k + 1} and {2 * k + 2}")
    lines.append("factors")
    for c in range(128):
        col = factors[:, c] if c % 2 == 0 else factors[::-1, c]
        for start in range(0, 128, 6):
            lines.append(" ".join(f"{v:.9g}" for v in col[start:start + 6]))
    path.write_text("\n".join(lines) + "\n")
    assert len(lines) == 2883


def test_kestrel_against_numpy(tool, tmp_path):
    rng = np.random.default_rng(36)
    factors = rng.uniform(0.5, 2.0, size=(128, 128)).astype(np.float32)
    active = np.zeros((128, 2), dtype=int)
    active[0::2, 0] = rng.integers(0, 20, 64)
    active[0::2, 1] = rng.integers(100, 128, 64)
    active[1::2, 0] = rng.integers(128, 140, 64)
    active[1::2, 1] = rng.integers(230, 256, 64)
    path = tmp_path / "k3e.cal"
    kestrel_file(path, factors, active)
    expected = factors.copy()
    rows = np.arange(1, 129)
    for c in range(128):
        first, last = active[c] + 1
        i1, i2 = (first, last) if c % 2 == 0 else (256 - last, 256 - first)
        expected[(rows < i1) | (rows > i2), c] = -1.0
    ierr, msg, eff = read_calibration(tool, "kestrel", "K3E", path)
    assert ierr == 0, msg
    np.testing.assert_array_equal(eff, expected)


@pytest.mark.parametrize("dtype", [np.float32, np.float64, np.int16, ">f8"])
def test_mantid_against_numpy(tool, tmp_path, dtype):
    rng = np.random.default_rng(37)
    data = (rng.uniform(-50, 50, size=(24, 10)) * 8).astype(dtype)
    path = tmp_path / "cal.h5"
    with h5py.File(path, "w") as f:
        f.create_dataset("entry/calibration/factors", data=data)
    ierr, msg, eff = read_calibration(tool, "mantid", "k3e", path, "entry/calibration/factors")
    assert ierr == 0, msg
    np.testing.assert_array_equal(eff, data.astype(np.float32))
