"""Inputs of Polvex runs for the Python tests: the instrument file of a
vertical-cylinder detector, NeXus scans (tests/ombrix/synth writers), job
files, the run itself and its XYDATA files read back."""
import pathlib
import subprocess
import sys
import types

import h5py
import numpy as np

from conftest import build_dir

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "ombrix"))
from synth import files, nexus  # noqa: E402

# 640 columns x 256 rows, the detector at 40 degrees.
DET = types.SimpleNamespace(nx=640, nz=256, dist=1000.0, gap_x=2.5, gap_z=2.0, wave=2.52)
DEG = 57.29577951308232


def write_instrument(path, det=DET, *, name="K3E", data_ordering="bottom-left col-major", frame="z-up", wave=None):
    d = types.SimpleNamespace(**vars(det))
    if wave is not None:
        d.wave = wave
    path.write_text(files.instrument_text(d, name=name, data_ordering=data_ordering, frame=frame, ipsd=3))


def cell_tth(det=DET, gamma=40.0):
    """Two-theta (degrees) of every cell, [x][z], by the detector model."""
    z0 = -0.5 * (det.nz * det.gap_z - det.gap_z)
    nu = np.arctan2(z0 + np.arange(det.nz) * det.gap_z, det.dist)
    w = (det.nx - 1) * det.gap_x / det.dist
    g = np.radians(gamma) - 0.5 * w + np.arange(det.nx) * det.gap_x / det.dist
    t = np.degrees(np.arccos(np.cos(nu)[None, :] * np.cos(g)[:, None]))
    return np.where(g[:, None] < 0, -t, t)


def write_scan(path, counts, *, gamma=40.0, monitor=1000.0, temperature=None, wave=2.52):
    """counts: [x][z] of frame 1."""
    nexus.write_scan(path, np.asarray(counts, dtype=np.int32)[None], omega=0.0, gamma=gamma, nu=0.0,
                     monitor=monitor, time=1.0, wave=wave)
    if temperature is not None:
        with h5py.File(path, "a") as f:
            f["entry0/sample/temperature"][()] = np.float32(temperature)


def job_text(scans, *, instrument="k3e.instr", rectangle=(200, 128), extra=()):
    lines = [] if instrument is None else [f"instrument_file {instrument}"]
    if rectangle is not None:
        lines.append(f"rectangle {rectangle[0]} {rectangle[1]}")
    lines += list(extra)
    lines.append(f"scans {len(scans)}")
    lines += [str(s) for s in scans]
    return "\n".join(lines) + "\n"


def run(folder):
    exe = build_dir() / "bin" / "Polvex"
    assert exe.exists(), f"{exe} was not built"
    return subprocess.run([str(exe)], cwd=folder, capture_output=True, text=True, timeout=300)


def read_xys(path):
    """(header lines, x, y, sigma) of an XYDATA file."""
    lines = pathlib.Path(path).read_text().splitlines()
    head = [l for l in lines if not l.startswith(" ")]
    data = np.loadtxt(path, comments="!", skiprows=sum(not l.startswith("!") for l in head), ndmin=2)
    return head, data[:, 0], data[:, 1], data[:, 2]
