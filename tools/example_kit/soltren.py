"""Soltren: two scans (6 frames each, normal beam) of a flat 64 x 48
detector at gamma 35, each with three peaks: blocks of 3 x 3 x 3 voxels,
60 counts at the centre and 20 around it, on a background of 1 count. The
job searches automatically with threshold 5 and min_size 10. The known
answer: the peak list soltren.xyz holds the six peaks at their centre voxels
(pixel z, pixel x and frame counted from 0), each with 27 voxels and 580
counts, and a scattering vector whose length is 2 sin(theta) / lambda of the
centre pixel's two-theta on the detector; one marker file per scan."""
import numpy as np

from . import common  # noqa: F401 (the generators' folders on the import path)

import frame_tools as ft  # noqa: E402
from synth import nexus  # noqa: E402

NX, NZ, FRAMES = 64, 48, 6
DIST, GAP, WAVE, GAMMA = 400.0, 2.0, 1.2, 35.0
PEAKS = {"scan_a": [(2, 10, 12), (3, 40, 30), (1, 55, 8)], "scan_b": [(4, 20, 40), (2, 32, 24), (3, 50, 15)]}


def make(folder):
    ft.write_instrument(folder / "flat.instr", nx=NX, nz=NZ, dist=DIST, gap_x=GAP, gap_z=GAP, wave=WAVE, ipsd=2)
    for name, peaks in PEAKS.items():
        c = np.ones((FRAMES, NX, NZ), np.int32)
        for f, x, z in peaks:
            c[f - 1:f + 2, x - 1:x + 2, z - 1:z + 2] = 20
            c[f, x, z] = 60
        nexus.write_scan(str(folder / f"{name}.nxs"), c, omega=np.linspace(10, 15, FRAMES), gamma=GAMMA, nu=0.0,
                         monitor=1000.0, time=1.0, mode=0, wave=WAVE)
    (folder / "soltren.vtl").write_text("auto\nthreshold 5\nmin_size 10\ninstrument_file flat.instr\nscans 2\n"
                                        "scan_a.nxs\nscan_b.nxs\n")
    return dict(inputs=["flat.instr", "soltren.vtl", "scan_a.nxs", "scan_b.nxs"])


def q_length(x, z):
    """|q| of the pixel (counted from 0) of the flat detector at GAMMA."""
    xd = (x + 0.5 - 0.5 * NX) * GAP
    zd = (z + 0.5 - 0.5 * NZ) * GAP
    g = np.radians(GAMMA) + np.arctan2(xd, DIST)
    n = np.arctan2(zd, np.hypot(xd, DIST))
    tth = np.arccos(np.cos(g) * np.cos(n))
    return 2 * np.sin(tth / 2) / WAVE


def check(folder, out, rc, v, answer):
    v.check(rc == 0, f"Soltren exit status {rc}")
    path = folder / "soltren.xyz"
    if not v.check(path.exists(), "soltren.xyz written"):
        return
    lines = path.read_text().splitlines()[1:]
    found = {}
    for l in lines:
        w = l.split()
        found.setdefault(w[-1], []).append([float(t) for t in w[:13]])
    for name, peaks in PEAKS.items():
        v.check((folder / f"{name}.mrk").exists(), f"{name}.mrk written")
        rows = sorted(found.get(name, []), key=lambda r: r[6])
        if not v.check(len(rows) == len(peaks), f"{name}: {len(rows)} peaks listed ({len(peaks)} put in)"):
            continue
        for r, (f, x, z) in zip(rows, sorted(peaks)):
            q = float(np.linalg.norm(r[:3]))
            want = float(q_length(x, z))
            v.check((r[4], r[5], r[6]) == (z, x, f) and r[3] == 580 and r[7] == 27 and abs(q - want) < 1e-4 * want,
                    f"{name}: peak at z {r[4]:.0f} x {r[5]:.0f} frame {r[6]:.0f}, I {r[3]:.0f}, {r[7]:.0f} voxels, "
                    f"|q| {q:.5f} (put at z {z} x {x} frame {f}; |q| {want:.5f})")
