"""Tessaly: two one-frame scans of a cylindrical 64 x 16 detector taken at
detector angles 30.75 pixels apart (so that the pixels of both scans land
1/8 of a pixel from the centres of the virtual pixels, those of the one
above them and those of the other below), flat fields of 100 and
300 counts with monitors 1000 and 3000, and in the first scan a line of
1000 counts along pixel column 15, at gamma LINE. The job combines both
scans onto one virtual detector (combine merged). The known answer: the
virtual detector spans both scans (95 columns, each of which one scan or
both reach); each pixel is shared between the two virtual columns whose
centres lie around its gamma, 1 - its distance from each (so that a
column is the linear interpolation of the pixels at its centre): the two
columns around the line's gamma hold 1000 and 100 mixed by their distances
from it, 1/8 and 7/8 of a column (888 and 213), every other pixel holds
100 (the counts normalised to the monitor of the first frame put), and no
data-ordering warning is printed (the instrument's ordering and the scans'
agree)."""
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
    # column k is centred at k - 0.5; the line lies f of a column above the
    # centre of column lo and shares 1 - f with it, f with column lo + 1,
    # each mixed with the flat field of the pixel beyond
    u = nxv / 2 + (line_gamma - 0.5 * (g1 + g2)) / d + 0.5
    lo = int(np.floor(u))
    f = round((u - lo) * 8) / 8  # 1/8 or 7/8 by the scans' angles
    v.check(abs(u - lo - f) < 1e-3, f"the line lies {u - lo:.4f} of a column above a column's centre (known {f})")
    known = {lo: (1 - f) * 1000 + f * 100, lo + 1: f * 1000 + (1 - f) * 100}
    for col, value in known.items():
        want = int(np.floor(value + 0.5))
        got = c[col - 1]
        v.check(np.all(got == want), f"virtual column {col} (the line's gamma {line_gamma:.3f} {abs(col - u):.3f} "
                                     f"of a column from its centre) holds {sorted(set(got.tolist()))}, known {want}")
    rest = np.delete(c, [k - 1 for k in known], axis=0)
    covered = rest[np.any(rest != 0, axis=1)]
    v.check(len(covered) == nxv - 2 and np.all(covered == 100),
            f"{len(covered)} other columns covered (known {nxv - 2}), holding {sorted(set(covered.ravel().tolist()))}, "
            f"known 100")
