"""What a raw numor holds that no run can use, in both builds (Tarvo
without NXS, and TarvoLegacy): the numor of docs/file-formats.md's own
single-crystal script (its write_numor), spoilt once for each such value. A
count below 0 skips the numor with its frame and its pixel of the frame's I
block, as a negative count refuses a scan; a real field that no 4-byte real
holds (a monitor or an angle of 1E+39, which became an infinite monitor or
angle) is a bad number of its block and skips the numor. The run, left
without a numor, ends with status 1 and the results of its last good run
byte for byte. A scan of decreasing omega, sound but not one the programs
integrate, is skipped with its step, said as such."""
import shutil
import subprocess
import sys

import numpy as np
import pytest

from conftest import SOURCE_DIR, build_dir, tool_env

sys.path.insert(0, str(SOURCE_DIR / "tests" / "python" / "docs"))
from test_file_formats import writer  # noqa: E402

BUILDS = ["Tarvo", "TarvoLegacy"]
RESULTS = ["r.col", "r.qev", "r.flg", "r.fly", "r.ubm", "r.ell", "r.lib", "r.msk"]
NO_NUMOR_READ = " => Message Error: No numor of the intervals could be read"
NF, NX, NZ = 21, 32, 32  # the script's example
WAVE, GAMMA = 1.0, 40.0


def ub():
    """A UB matrix whose a* points at the example's gamma, nu 0, at its
    middle frame's omega (chi and phi 0)."""
    omega = np.radians(20.0 + 0.1 * (NF // 2))
    g = np.radians(GAMMA)
    lab = np.array([np.sin(g), np.cos(g) - 1.0, 0.0]) / WAVE
    c, s = np.cos(-omega), np.sin(-omega)
    a = np.array([c * lab[0] - s * lab[1], s * lab[0] + c * lab[1], 0.0])
    return np.column_stack([a, np.cross([0.0, 0.0, 1.0], a), [0.0, 0.0, np.linalg.norm(a)]])


def counts():
    f, x, z = np.meshgrid(np.arange(NF), np.arange(NX), np.arange(NZ), indexing="ij")
    return np.rint(400 * np.exp(-((f - 10) ** 2 / 4 + (x - 16) ** 2 / 6 + (z - 16) ** 2 / 6)) + 5).astype(np.int64)


def write(path, c=None):
    writer("numor sxtal", "write_numor")(str(path), counts() if c is None else c, np.linspace(20.0, 22.0, NF),
                                         gamma=GAMMA, monitor=10000.0, numor=1001, hkl=(1.0, 0.0, 0.0), ub=ub(),
                                         wavelength=WAVE)


def frame_line(path, frame, field, text):
    """The numor with field (1..5) of frame's F block (time, monitor, total
    counts, omega and gamma in thousandths) written as text."""
    lines = path.read_text().splitlines()
    at = [i for i, line in enumerate(lines) if line.startswith(f"{1000.0:16.8f}{10000.0:16.8f}")]
    assert len(at) == NF
    i = at[frame - 1]
    a = (field - 1) * 16
    lines[i] = lines[i][:a] + f"{text:>16}" + lines[i][a + 16:]
    path.write_text("\n".join(lines) + "\n")
    return i + 1


def config():
    return "\n".join(["TARVO", "INS k5", "DAT data", f"NPI {NZ} {NX} 2.0 2.0", "DET 300.0",
                      f"IJK 5 {NZ - 4} 5 {NX - 4} 1 {NF}", "ADD 0", "REF 0", "SIG 2.0", "ELL 150", "PRI 1",
                      "CAR 0", "NUM", "1001 1001"]) + "\n"


def run(build, folder):
    exe = build_dir() / "bin" / build
    if not exe.exists():
        pytest.fail(f"{exe} was not built")
    env = dict(tool_env(), OMP_NUM_THREADS="1")
    res = subprocess.run([str(exe), "r"], cwd=folder, capture_output=True, text=True, errors="replace",
                         stdin=subprocess.DEVNULL, timeout=300, env=env)
    return res.returncode, res.stdout + res.stderr


@pytest.fixture(scope="module")
def good_run(tmp_path_factory):
    made = {}

    def copy(build, to):
        if build not in made:
            d = tmp_path_factory.mktemp(build.lower())
            (d / "data").mkdir()
            write(d / "data" / "001001")
            (d / "alphas.dat").write_text("1.0\n" * (NZ * NX))
            (d / "r.usr").write_text(config())
            rc, out = run(build, d)
            assert rc == 0, out[-3000:]
            assert (d / "r.col").read_text().startswith("  1001   1   0   0"), out[-3000:]
            made[build] = d
        shutil.copytree(made[build], to)
        return to
    return copy


def negative(path):
    c = counts()
    c[1, 0, 6] = -5  # frame 2, column 1, row 7: pixel 7 of the frame's I block (rows fastest)
    write(path, c)
    return "Numor file data/001001: the I block of frame 2 holds -5 counts at pixel 7, below 0 (1 such pixel)"


def monitor_beyond(path):
    write(path)
    line = frame_line(path, 3, 2, "1.000000E+39")
    return f"Bad number in block F at line {line}"


def omega_beyond(path):
    write(path)
    line = frame_line(path, 5, 4, "1.0D39")
    return f"Bad number in block F at line {line}"


CASES = [("negative count", negative), ("monitor 1E+39", monitor_beyond), ("omega 1D39", omega_beyond)]


@pytest.mark.parametrize("build", BUILDS)
@pytest.mark.parametrize("name,spoil", CASES, ids=[c[0] for c in CASES])
def test_spoilt_raw_numor(tmp_path, good_run, build, name, spoil):
    d = good_run(build, tmp_path / "run")
    before = {f: (d / f).read_bytes() for f in RESULTS}
    said = spoil(d / "data" / "001001")
    rc, out = run(build, d)
    lines = out.splitlines()
    skipped = [line for line in lines if line.endswith("Numor 001001 Skipped !!!")]
    assert rc == 1 and len(skipped) == 1 and said in skipped[0], (said, out[-3000:])
    assert NO_NUMOR_READ in lines, out[-3000:]
    assert {f: (d / f).read_bytes() for f in RESULTS} == before


DECREASING = {
    "Tarvo": "   1001 **** the scan's omega decreases (step -0.1): Tarvo takes scans of increasing omega only, Skipped",
    "TarvoLegacy": " !!! the scan's omega decreases (step -0.1): TarvoLegacy takes scans of increasing omega only."
                   " Numor   1001 Skipped !!!",
}


@pytest.mark.parametrize("build", BUILDS)
def test_decreasing_raw_numor(tmp_path, build):
    (tmp_path / "data").mkdir()
    writer("numor sxtal", "write_numor")(str(tmp_path / "data" / "001001"), counts()[::-1],
                                         np.linspace(22.0, 20.0, NF), gamma=GAMMA, monitor=10000.0, numor=1001,
                                         hkl=(1.0, 0.0, 0.0), ub=ub(), wavelength=WAVE)
    (tmp_path / "r.usr").write_text(config())
    rc, out = run(build, tmp_path)
    lines = out.splitlines()
    assert rc == 1 and DECREASING[build] in lines, out[-3000:]
    assert not any("has no Step" in line for line in lines), out[-3000:]
    assert NO_NUMOR_READ in lines, out[-3000:]
