"""Tessaly: two one-frame scans of a cylindrical 64 x 16 detector taken at
detector angles 30.75 pixels apart (so that the pixels of both scans land
1/8 of a pixel from the centres of the virtual pixels, those of the one
above them and those of the other below), flat fields of 100 and
300 counts with monitors 1000 and 3000, and in the first scan a line of
1000 counts along pixel column 15, at gamma LINE. The job combines both
scans onto one virtual detector (combine merged). The known answer: the
virtual detector spans both scans (95 columns, each of which one scan or
both reach), the line stands in the virtual column whose span holds its
gamma with 1000 counts, every other pixel holds 100 (the counts normalised
to the monitor of the first frame put), and no data-ordering warning is
printed (the instrument's ordering and the scans' agree)."""
import h5py
import numpy as np

from . import common  # noqa: F401 (the generators' folders on the import path)

import frame_tools as ft  # noqa: E402
from synth import nexus  # noqa: E402

NX, NZ = 64, 16
DIST, GAP = 500.0, 4.0
G1, APART, LINE_PIXEL = 20.0, 30.75, 15


def pixel_angle():
    return float(np.degrees(GAP / DIST))


def make(folder):
    ft.write_instrument(folder / "cyl.instr", nx=NX, nz=NZ, dist=DIST, gap_x=GAP, gap_z=GAP, wave=1.2, ipsd=3)
    gammas = (G1, G1 + APART * pixel_angle())
    for name, level, g in zip(("scan_a.nxs", "scan_b.nxs"), (100, 300), gammas):
        c = np.full((1, NX, NZ), level, np.int32)
        if name == "scan_a.nxs":
            c[0, LINE_PIXEL - 1, :] = 10 * level
        nexus.write_scan(str(folder / name), c, omega=0.0, gamma=g, nu=0.0, monitor=10.0 * level, time=1.0,
                         wave=1.2, data_ordering="bottom-left col-major")
    (folder / "tessaly.vtl").write_text("instrument_file cyl.instr\ncombine merged\nscans 2\nscan_a.nxs\nscan_b.nxs\n")
    return dict(inputs=["cyl.instr", "tessaly.vtl", "scan_a.nxs", "scan_b.nxs"], gammas=gammas)


def check(folder, out, rc, v, answer):
    v.check(rc == 0, f"Tessaly exit status {rc}")
    v.check("Warning! Data ordering" not in out, "no data-ordering warning (instrument and scans agree)")
    path = folder / "merged.nxs"
    if not v.check(path.exists(), "merged.nxs written"):
        return
    with h5py.File(path, "r") as f:
        c = f["entry0/data_scan/detector_data/data"][0]  # [x][z]
    d = pixel_angle()
    g1, g2 = answer["gammas"]
    width = (NX - 1) * d
    nxv = int(np.floor((g2 - g1 + width) / d + 0.5)) + 1
    v.check(c.shape == (nxv, NZ), f"virtual detector {c.shape[0]} x {c.shape[1]} pixels (known: {nxv} x {NZ})")
    line_gamma = g1 + (LINE_PIXEL - 0.5 - 0.5 * NX) * d
    # counted from 1: in the coordinate nxv / 2 + (gamma - centre) / step,
    # column k spans k - 1 to k
    col = int(np.ceil(nxv / 2 + (line_gamma - 0.5 * (g1 + g2)) / d))
    line = c[col - 1]
    v.check(np.all(line == 1000), f"virtual column {col} (the line's gamma {line_gamma:.3f}) holds "
                                  f"{sorted(set(line.tolist()))}, known 1000")
    rest = np.delete(c, col - 1, axis=0)
    covered = rest[np.any(rest != 0, axis=1)]
    v.check(len(covered) == nxv - 1 and np.all(covered == 100),
            f"{len(covered)} other columns covered (known {nxv - 1}), holding {sorted(set(covered.ravel().tolist()))}, "
            f"known 100")
