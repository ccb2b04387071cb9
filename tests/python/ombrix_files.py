"""Small input files of Ombrix for the Python tests: instrument files, crystal
files, job files and NeXus scans (through nexus_files.write_oxn), the
ombrix_tool driver and a run of the built Ombrix."""
import json
import os
import pathlib
import subprocess

import numpy as np
import pytest

import nexus_files as nx
from conftest import SOURCE_DIR, build_dir


def make_example(folder, keep_truth=True):
    """The shipped example, as tools/example.sh makes it: the job, instrument
    and crystal files of examples/ and the three scans the synthetic
    generator makes from them, in `folder` (made here), with the generator's
    truth.json unless keep_truth is false. Returns the folder."""
    folder = pathlib.Path(folder)
    env = dict(os.environ, PYTHONPATH=f"{SOURCE_DIR / 'tools'}:{SOURCE_DIR / 'tests' / 'ombrix'}")
    res = subprocess.run(["/usr/bin/python3", "-m", "synth", "generate", "--inputs", str(SOURCE_DIR / "examples"),
                          "--out", str(folder)], env=env, capture_output=True, text=True, timeout=600, check=False)
    assert res.returncode == 0, res.stdout + res.stderr
    if not keep_truth:
        (folder / "truth.json").unlink()
    return folder


def write_instrument(path, *, name="D19T", nx_=64, nz=32, dist=500.0, gaps=(2.0, 2.0), wave=1.2,
                     det_type="flat ipsd 2", ordering=None, blfr=None, motors=None, det_off=None):
    """motors: list of (name, min, max, offset); default gamma, nu, omega, chi, phi, wide open."""
    if motors is None:
        motors = [("gamma", -180, 180, 0.0), ("nu", -90, 90, 0.0), ("omega", -360, 360, 0.0),
                  ("chi", -360, 360, 0.0), ("phi", -360, 360, 0.0)]
    lines = ["INFO test instrument", f"NAME {name}", "GEOM 2 Normal beam", f"DIST_DET {dist}"]
    if wave is not None:
        lines.append(f"WAVE {wave}")
    lines += [f"DIM_XZP {nx_ * gaps[0]} {nz * gaps[1]} {nx_} {nz}", f"GAPS_CA_AN {gaps[0]} {gaps[1]}"]
    if det_type is not None:
        lines.append(f"DET_TYPE {det_type}")
    if ordering is not None:
        lines.append(f"DATA_ORDERING {ordering}")
    if blfr is not None:
        lines.append(f"BLFR {blfr}")
    if det_off is not None:
        lines.append("DET_OFF " + " ".join(str(v) for v in det_off))
    if motors:
        lines.append(f"NUM_ANG {len(motors)}")
        lines.append("ANG_LIMITS")
        lines += [f"{m[0]} {m[1]} {m[2]} {m[3]} 1.0" for m in motors]
    pathlib.Path(path).write_text("\n".join(lines) + "\n")


def write_crystal(path, phases):
    """phases: list of dicts with ub (list of 3x3), generator (text or None),
    kvec (list of 3-vectors), qcoeff (list of integer lists)."""
    out = []
    for n, ph in enumerate(phases, 1):
        out.append(f"phase {n}")
        for ub in ph["ub"]:
            out.append("ubmat")
            out += ["  " + " ".join(f"{v:.9f}" for v in row) for row in np.asarray(ub)]
        if ph.get("generator"):
            out.append("generator " + ph["generator"])
        for k in ph.get("kvec", []):
            out.append("kvec " + " ".join(str(v) for v in k))
        for c in ph.get("qcoeff", []):
            out.append("qcoeff " + " ".join(str(v) for v in c))
        out.append("end_phase")
    pathlib.Path(path).write_text("\n".join(out) + "\n")


def write_job(path, scans, extra=(), instrument="inst.txt", crystal="cry.txt"):
    # without scans, no scans line (a count below 1 is refused)
    lines = [f"instrument_file {instrument}", f"crystal_file {crystal}", *extra,
             *([f"scans {len(scans)}", *scans] if scans else [])]
    pathlib.Path(path).write_text("\n".join(lines) + "\n")


def write_scan(path, *, nz=32, nx_=64, omega=(0.0, 40.0), nframes=41, gamma=40.0, nu=0.0, chi=None, phi=None,
               mode=0, counts=None, wave=1.2, columns=None, fixed=None, tth=None):
    """An omega scan (mode 0 NB, 1 4C, 2 MT, other '??') with its fixed motors."""
    if counts is None:
        counts = np.zeros((nframes, nx_, nz), np.int32)
    nf = counts.shape[0]
    if columns is None:
        columns = [("omega", np.linspace(omega[0], omega[1], nf)), ("Monitor1", np.full(nf, 1000.0)),
                   ("AcquisitionSpy", np.full(nf, 1.0)), ("Detector", np.arange(nf) * 1.0)]
    motors = {"gamma": gamma, "nu": nu}
    if chi is not None:
        motors["chi"] = chi
    if phi is not None:
        motors["phi"] = phi
    if tth is not None:
        motors["2theta"] = tth
    motors.update(fixed or {})

    def set_wave(f):
        del f["entry0/wavelength"]
        f["entry0/wavelength"] = np.float32(wave)

    nx.write_oxn(path, counts=counts, columns=columns, fixed_motors=motors, mode=mode, extra=set_wave)


def run_tool(*args, cwd):
    exe = build_dir() / "test-tools" / "ombrix_tool"
    res = subprocess.run([str(exe), *map(str, args)], cwd=cwd, capture_output=True, text=True, check=False)
    assert res.returncode == 0, res.stderr
    return json.loads(res.stdout), res.stderr


def run_ombrix_job(folder, job="synth"):
    """The built Ombrix run on the job in folder, which must succeed; its
    standard output."""
    exe = build_dir() / "bin" / "Ombrix"
    if not exe.exists():
        pytest.fail(f"the Ombrix executable {exe} is not built")
    res = subprocess.run([str(exe), job], cwd=folder, capture_output=True, text=True, timeout=900)
    assert res.returncode == 0, (res.stdout + res.stderr)[-3000:]
    return res.stdout
