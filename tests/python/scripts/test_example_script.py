"""The shipped examples (tools/example.sh PROGRAM) against the build under
test: each runs its program on inputs with a known answer and agrees, and
its check refuses the outputs once one result in them is planted wrong (a
refined value, an intensity, an index, a count, a position), so a program
that went wrong would not pass its example."""
import os
import pathlib
import re
import shutil
import subprocess

import h5py
import numpy as np
import pytest

from conftest import SOURCE_DIR, build_dir, module_env

NUMBER = re.compile(r"[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?")


def example(tmp_path, program):
    """Runs the example with the build under test and keeps its folder."""
    env = dict(module_env() if program.startswith("py_vtlo") else os.environ, TMPDIR=str(tmp_path))
    res = subprocess.run(["bash", str(SOURCE_DIR / "tools" / "example.sh"), "--keep", "--build", str(build_dir()),
                          program], capture_output=True, text=True, env=env, timeout=600)
    kept = re.findall(r"^example: folder kept: (.+)$", res.stdout, re.M)
    assert len(kept) == 1, res.stdout + res.stderr
    return res, pathlib.Path(kept[0])


def check(program, folder):
    env = dict(os.environ, PYTHONPATH=f"{SOURCE_DIR / 'tools'}:{SOURCE_DIR / 'tests' / 'ombrix'}")
    if program == "Ombrix":
        cmd = ["/usr/bin/python3", "-m", "synth", "check", "--dir", str(folder), "--stdout",
               str(folder / "ombrix.out")]
    else:
        cmd = ["/usr/bin/python3", "-m", "example_kit", "check", program, str(folder), str(folder / f"{program}.out"),
               "0"]
    return subprocess.run(cmd, capture_output=True, text=True, env=env, timeout=300)


def bump(path, line, token, change):
    """Changes one number of a text file in place: token `token` (counted from
    0 among the line's numbers) of the first line matching `line` (a regular
    expression; "last:" before it takes the last matching line), written
    again with its decimals in its width."""
    lines = path.read_text().splitlines(keepends=True)
    last = line.startswith("last:")
    pattern = re.compile(line[5:] if last else line)
    hits = [k for k, l in enumerate(lines) if pattern.search(l)]
    assert hits, f"no line of {path.name} matches {line}"
    k = hits[-1] if last else hits[0]
    m = list(NUMBER.finditer(lines[k]))[token]
    text = m.group(0)
    value = change(float(text))
    decimals = len(text.split(".")[1].split("e")[0].split("E")[0]) if "." in text else 0
    new = f"{value:.{decimals}f}".rjust(len(text))
    lines[k] = lines[k][:m.start()] + new + lines[k][m.end():]
    path.write_text("".join(lines))


def bump_counts(path, change):
    """Changes one pixel of a written NeXus scan in place."""
    with h5py.File(path, "r+") as f:
        d = f["entry0/data_scan/detector_data/data"]
        c = d[()]
        idx = tuple(int(i) for i in np.argwhere(c > 0)[len(np.argwhere(c > 0)) // 2])
        c[idx] = change(c[idx])
        d[...] = c


def hkl_intensity(path, factor):
    """The intensity (columns 25-32, F8.2) of the first line of a .hkl file."""
    lines = path.read_text().splitlines(keepends=True)
    lines[0] = lines[0][:24] + f"{float(lines[0][24:32]) * factor:8.2f}" + lines[0][32:]
    path.write_text("".join(lines))


def scale_pattern(path, factor):
    lines = path.read_text().splitlines(keepends=True)
    out = []
    for l in lines:
        w = l.split()
        if l.startswith(" ") and len(w) == 3:
            l = f"{float(w[0]):10.4f}{float(w[1]) * factor:12.4f}{float(w[2]):12.4f}\n"
        out.append(l)
    path.write_text("".join(out))


# program, what is planted wrong, how
PLANTED = [
    ("Ombrix", "an integrated intensity 5 % high", lambda d: hkl_intensity(d / "example.hkl", 1.05)),
    ("Ortel", "the refined a 0.01 A long", lambda d: bump(d / "example.lpt", r"last:^\s+4 =", 1, lambda v: v + 0.01)),
    ("Ortel", "the UB matrix turned", lambda d: bump(d / "ubfrom.qev", r"Final \[UB\]", 0, lambda v: v + 0.002)),
    ("Tunor", "the refined b 0.01 A long", lambda d: bump(d / "Tunor.out", r"last:^\s+b_1 ", 1, lambda v: v + 0.01)),
    ("Tunor", "the final chi2 doubled", lambda d: bump(d / "Tunor.out", r"Final Chi2:", 1, lambda v: 2 * v)),
    ("Tunor", "the tolerance echoed as 0.00000",
     lambda d: (d / "Tunor.out").write_text((d / "Tunor.out").read_text().replace(" 1.00E-06\n", "  0.00000\n"))),
    ("Tarvo", "a strong intensity 1 % high", lambda d: bump(d / "r.col", r"\S", 4, lambda v: v * 1.01)),
    ("Tarvo", "the refined UB off", lambda d: bump(d / "r.ubm", r"BL_UB\(2,1\)", 0, lambda v: v + 0.001)),
    ("TarvoLegacy", "a strong intensity 1 % high", lambda d: bump(d / "r.col", r"\S", 4, lambda v: v * 1.01)),
    ("TarvoLegacy", "indices of a reflection", lambda d: bump(d / "r.col", r"\S", 1, lambda v: v + 1)),
    ("Polvex", "the pattern 5 % high", lambda d: scale_pattern(d / "000101.xys", 1.05)),
    ("Ostrel", "an index 0.01 off", lambda d: bump(d / "Ostrel.out", r"^\s+3 ", 5, lambda v: v + 0.01)),
    ("Brethil", "an efficiency 0.1 % high", lambda d: bump(d / "calbrin.eff", r"^\s+5\s+7\s", 2, lambda v: v * 1.001)),
    ("Lumeth", "one count more", lambda d: bump_counts(d / "scan_a_align.nxs", lambda v: v + 1)),
    ("Corvane", "one count less", lambda d: bump_counts(d / "scan_b_zcorr.nxs", lambda v: v - 1)),
    ("Soltren", "a peak one pixel off", lambda d: bump(d / "soltren.xyz", r"scan_b", 5, lambda v: v + 1)),
    ("Soltren", "a peak's counts", lambda d: bump(d / "soltren.xyz", r"scan_a", 3, lambda v: v + 1)),
    ("Tessaly", "one merged count more", lambda d: bump_counts(d / "merged.nxs", lambda v: v + 1)),
    ("py_vtlo_sxtal_geom", "the UB found off", lambda d: bump(d / "py_vtlo_sxtal_geom.out", r"^\s*-?\d+\.\d{8}\s", 0,
                                                              lambda v: v + 0.01)),
    ("py_vtlo_sxtal_geom", "the snippet's gamma", lambda d: bump(d / "py_vtlo_sxtal_geom.out", r"^0 \d", 1,
                                                                 lambda v: v + 0.01)),
    ("py_vtlo_vtk", "the strongest point's q", lambda d: bump(d / "py_vtlo_vtk.out", r"points; the strongest", 4,
                                                              lambda v: v + 0.001)),
]

PROGRAMS = sorted({p for p, _, _ in PLANTED})


@pytest.fixture(scope="module")
def kept(tmp_path_factory):
    """One example run per program, shared by its cases."""
    runs = {}

    def get(program):
        if program not in runs:
            runs[program] = example(tmp_path_factory.mktemp(program), program)
        return runs[program]
    return get


@pytest.mark.parametrize("program", PROGRAMS)
def test_example_agrees(kept, program):
    res, folder = kept(program)
    assert res.returncode == 0, res.stdout[-4000:] + res.stderr[-2000:]
    if program != "Ombrix":
        assert f"example {program}: the result agrees with the known answer" in res.stdout
    assert check(program, folder).returncode == 0


@pytest.mark.parametrize("program,what,plant", PLANTED, ids=[f"{p}: {w}" for p, w, _ in PLANTED])
def test_example_refuses_a_planted_wrong_result(kept, tmp_path, program, what, plant):
    res, folder = kept(program)
    assert res.returncode == 0, res.stdout[-4000:]
    spoiled = tmp_path / "spoiled"
    shutil.copytree(folder, spoiled, symlinks=True)
    plant(spoiled)
    got = check(program, spoiled)
    assert got.returncode == 1, got.stdout
    assert "WRONG" in got.stdout or "disagreement" in got.stdout or "disagrees" in got.stdout


def test_unknown_program_and_usage():
    res = subprocess.run(["bash", str(SOURCE_DIR / "tools" / "example.sh"), "--build", str(build_dir()), "Nothing"],
                         capture_output=True, text=True)
    assert res.returncode == 2
    assert "example: unknown program Nothing" in res.stderr and "Ortel" in res.stderr
