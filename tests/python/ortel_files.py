"""Job files of Ortel for the process-level tests, and the runner."""
import os
import subprocess

from conftest import build_dir

CLOCK = "2026 12 19 7 5 9"
CLOCK_TEXT = "19/12/2026 07:05:09"
STARS = " " + "*" * 126
BANNER = (" *** PROGRAM_QEV_UB *** Ortel: UB matrix, wavelength, cell and zero offsets *** version 1.0"
          " (data max. no :1000000) ***")


def ortel(cwd, *args, clock=CLOCK):
    exe = build_dir() / "bin" / "Ortel"
    assert exe.exists(), f"{exe} was not built"
    env = dict(os.environ, ORTEL_CLOCK=clock)
    res = subprocess.run([str(exe), *map(str, args)], cwd=cwd, env=env, capture_output=True, text=True,
                         check=False)
    return res.returncode, res.stdout


def header(name):
    return [STARS, BANNER, STARS, f"  {CLOCK_TEXT}      Parameter file : \"{name}\""]


def num(*v):
    return " ".join(str(x) for x in v)


# Option lines: geometries 1, 2, 4, 8 take 9 numbers, 3 and 5 take 10.
def options(geometry, out=1, disk=0, ori=0, coupled=0, posmode=1, anmi=43, maxdev=3, cycles=4, conv=0, eps=0.005,
            trace=0):
    if geometry == 3:
        return num(out, disk, ori, coupled, anmi, maxdev, cycles, conv, eps, trace)
    if geometry == 5:
        return num(out, disk, ori, posmode, anmi, maxdev, cycles, conv, eps, trace)
    return num(out, disk, ori, anmi, maxdev, cycles, conv, eps, trace)


def job(title, geometry, refl, detector=None, wave="0 1.0", zeros=None, cell="0 5 0 5 0 5 0 90 0 90 0 90",
        source=None, **opt):
    lines = [title, options(geometry, **opt)]
    if geometry in (1, 2, 5):
        lines.append(detector or "31 31 500 1 1")
    lines.append(wave)
    lines.append(zeros or ("0 0 0 0 0 0 0 0 0 0" if geometry in (1, 5) else "0 0 0 0 0 0"))
    lines.append(cell)
    if source is not None:
        lines.append(source)
    lines += list(refl)
    return "\n".join(lines) + "\n"


def listing(path):
    return path.read_text().splitlines()
