"""Ombrix with integrate as a process: two small h5py scans with a top hat at
every predicted reflection, both passes, the summary, the peak library
written back after the first pass, the result files, append, and a failed
write stopping the run with status 1."""
import os
import shutil
import subprocess

import numpy as np
import pytest

import ombrix_files as of
from conftest import build_dir

UB = [[0.2, 0.0, 0.0], [0.0, 0.2, 0.0], [0.0, 0.0, 0.2]]
NZ, NX, NF = 32, 64, 41


def ombrix(cwd, *args):
    env = dict(os.environ, OMBRIX_CLOCK="2026 12 19 7 5 9 876")
    res = subprocess.run([str(build_dir() / "bin" / "Ombrix"), *args], cwd=cwd, env=env, capture_output=True,
                         text=True, check=False)
    return res.returncode, res.stdout


def markers(path):
    """Predicted (z, x, frame), zero-based, of a marker file."""
    rows = []
    for line in open(path).read().splitlines()[1:]:
        w = line.split()
        rows.append((float(w[3]), float(w[4]), int(w[5])))
    return rows


def write_scan(path, omega, peaks=()):
    """Background 5 and a 5 x 5 x 3 top hat of 200 at each peak (z, x, frame, zero-based)."""
    counts = np.full((NF, NX, NZ), 5, np.int32)  # [frame][x][z]
    for z, x, f in peaks:
        z, x = int(round(z)), int(round(x))
        counts[max(f - 1, 0):f + 2, max(x - 2, 0):x + 3, max(z - 2, 0):z + 3] += 200
    of.write_scan(path, nz=NZ, nx_=NX, omega=omega, nframes=NF, gamma=40.0, nu=0.0, counts=counts)


def job_files(d, extra):
    of.write_instrument(d / "inst.txt", nx_=NX, nz=NZ, dist=300.0, ordering="bottom-left col-major")
    of.write_crystal(d / "cry.txt", [dict(ub=[UB], generator="spgr P 1")])
    of.write_job(d / "run.vtl", ["s1.nxs", "s2.nxs"], extra=extra)


@pytest.fixture
def work(tmp_path):
    """A folder with the two scans, their peaks on the predicted positions."""
    d = tmp_path / "work"
    d.mkdir()
    job_files(d, ("nolib",))
    omegas = {"s1": (0.0, 40.0), "s2": (20.0, 60.0)}
    for code, omega in omegas.items():
        write_scan(d / f"{code}.nxs", omega)
    rc, _ = ombrix(d, "run.vtl")
    assert rc == 0
    n = 0
    for code, omega in omegas.items():
        peaks = markers(d / "Markers" / f"{code}.mrk")
        assert peaks
        write_scan(d / f"{code}.nxs", omega, peaks)
        n += len(peaks)
    return d, n


def summary(out):
    lines = out.splitlines()
    k = lines.index(" => Integration summary:")
    got = lines[k + 1:k + 7]
    labels = ["Number of total reflections       :", "Number of integrated reflections  :",
              "Number of strong reflections      :", "Number of weak reflections        :",
              "Number of edge reflections        :", "Number of integrations aborted    :"]
    values = []
    for label, line in zip(labels, got):
        assert line.startswith("      " + label)
        assert len(line) == 6 + 35 + 6
        values.append(int(line[41:]))
    return values


def test_both_passes_library_and_append(work):
    d, nrefl = work
    job_files(d, ("integrate",))
    rc, out = ombrix(d, "run.vtl")
    assert rc == 0, out
    assert " => Creating empty library run.lib" in out
    assert out.count("    First pass\n") == 2 and out.count("    Integrating scan\n") == 2
    total, integrated, strong, weak, edge, failed = summary(out)
    assert total == nrefl
    assert integrated == strong + weak
    assert strong > 0
    assert total >= integrated + edge + failed
    hkl = (d / "run.hkl").read_text().splitlines()
    assert len(hkl) == integrated
    assert sum(line.endswith("S") for line in hkl) == strong
    # The library, created in the run, is written to run.lib with the strong peaks.
    lib = (d / "run.lib").read_text().splitlines()
    assert len(lib) == 4202
    stored = sum(int(line.split()[3]) for line in lib if line.startswith("SLOT"))
    strong_first = sum((d / "Info" / f"{c}_first_pass.dat").read_text().count("will be treated as STRONG")
                       for c in ("s1", "s2"))
    assert strong <= strong_first
    assert 0 < stored <= strong_first
    # Per-scan files.
    for code in ("s1", "s2"):
        assert (d / "Info" / f"{code}_first_pass.dat").exists()
        assert (d / "Info" / f"{code}_integration.dat").exists()
        assert (d / "Masks" / f"{code}.msk").read_text().startswith("OMBRIX Mask\n")
    nbox = len((d / "Boxes" / "s1.bxp").read_text().splitlines()) + len((d / "Boxes" / "s2.bxp").read_text().splitlines())
    assert nbox == integrated + 2

    # Named library read and written back; with append the .hkl grows.
    shutil.copy(d / "run.lib", d / "my.lib")
    os.remove(d / "run.lib")
    job_files(d, ("integrate", "append", "library my.lib"))
    rc, out = ombrix(d, "run.vtl")
    assert rc == 0, out
    assert " => Reading library my.lib" in out
    assert not (d / "run.lib").exists()
    assert len((d / "my.lib").read_text().splitlines()) == 4202
    assert (d / "run.hkl").read_text().splitlines()[:len(hkl)] == hkl
    assert len((d / "run.hkl").read_text().splitlines()) > len(hkl)


def test_unreadable_named_library_is_replaced(work):
    d, _ = work
    job_files(d, ("integrate", "library missing.lib"))
    rc, out = ombrix(d, "run.vtl")
    assert rc == 0, out
    assert ("    Error reading library from missing.lib\n"
            " => Creating empty library run.lib\n") in out
    assert not (d / "missing.lib").exists()
    assert len((d / "run.lib").read_text().splitlines()) == 4202


def test_failed_write_stops_the_run(work):
    d, _ = work
    job_files(d, ("integrate", "nolib"))
    (d / "Boxes").mkdir(exist_ok=True)
    (d / "Boxes" / "s1.bxp").mkdir()
    rc, out = ombrix(d, "run.vtl")
    assert rc == 1
    assert (" => Ombrix stopped!: write_boxes: cannot write the file Boxes/s1.bxp: it is a folder; none of the results"
            " of this run was put in place\n") in out
    assert " => Integration summary:" not in out
