"""Brethil: a vanadium scan of the 864 x 128 Calbrin detector whose pixels
see a flux that is constant within each block of 4 rows (1000, 1100, ...
counts per pixel) times a known relative efficiency e(x, z) = 1 + 0.25 s(x)
+ 0.1 s(z), where s alternates +1, -1 from pixel to pixel, so that e averages
1 over every block. The job gives the vanadium scan, the block width 4 and
the name of the efficiency file. The known answer: every pixel's
efficiency in the file is 1 / e(x, z), the factor that makes the vanadium
flat within its block, and the printed block averages are the fluxes."""
import numpy as np

from . import common  # noqa: F401 (the generators' folders on the import path)

import frame_tools as ft  # noqa: E402

NX, NZ, WIDTH = 864, 128, 4


def efficiency():
    """e[x][z], pixels counted from 1: s(1) = +1."""
    sx = np.where(np.arange(NX) % 2 == 0, 1.0, -1.0)
    sz = np.where(np.arange(NZ) % 2 == 0, 1.0, -1.0)
    return 1.0 + 0.25 * sx[:, None] + 0.1 * sz[None, :]


def flux():
    """Counts per pixel of unit efficiency, [z]: constant within a block."""
    return 1000.0 + 100.0 * (np.arange(NZ) // WIDTH)


def make(folder):
    counts = np.rint(efficiency() * flux()[None, :]).astype(np.int32)
    ft.calbrin_scan(str(folder / "vana.nxs"), counts[None])
    (folder / "brethil.vtl").write_text(f"file_vana vana.nxs\nwidth {WIDTH}\nfile_eff calbrin.eff\n")
    return dict(inputs=["vana.nxs", "brethil.vtl"])


def check(folder, out, rc, v, answer):
    v.check(rc == 0, f"Brethil exit status {rc}")
    path = folder / "calbrin.eff"
    if not v.check(path.exists(), "calbrin.eff written"):
        return
    lines = path.read_text().splitlines()
    v.check(lines[:2] == ["INSTRUMENT: Calbrin", "SIZE:   864  128"], "efficiency file header")
    rows = np.loadtxt(path, skiprows=3)
    if not v.check(rows.shape == (NX * NZ, 3), f"{len(rows)} pixel lines ({NX * NZ} pixels)"):
        return
    x, z, eff = rows[:, 0].astype(int), rows[:, 1].astype(int), rows[:, 2]
    want = 1.0 / efficiency()[x - 1, z - 1]
    err = np.abs(eff - want)
    v.check(np.all(err <= 1e-6 + 1e-6 * want), f"every efficiency equals 1 / e(x, z) (largest difference "
                                               f"{err.max():.1e})")
    averages = [int(l.split()[1]) for l in out.splitlines() if len(l.split()) == 2 and l.split()[0].isdigit()]
    want_avg = [int(f) for f in flux()[::WIDTH]]
    v.check(averages == want_avg, f"{len(averages)} block averages printed, equal to the fluxes "
                                  f"{want_avg[0]} ... {want_avg[-1]}")
