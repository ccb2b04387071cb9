"""Lumeth: two scans of the 256 x 640 detector (3 frames of sparse random
counts, even numbers) and a fit file whose polynomial of each column is
p(s) = s + d(x): it moves every count of column x up by d(x) rows, d(x) =
1, 2 or 3 from column to column, whatever the random position inside its
pixel; an efficiency file of 2.0 everywhere then halves the counts. The
known answer: each written scan "<code>_align.nxs" holds the input counts
moved up by d(x) rows (the d(x) top rows of a column lost, as many bottom
rows empty) and halved."""
import h5py
import numpy as np

from . import common  # noqa: F401 (the generators' folders on the import path)

import frame_tools as ft  # noqa: E402

NZ, NX, FRAMES = 256, 640, 3
SCANS = ("scan_a.nxs", "scan_b.nxs")


def shifts():
    return 1 + np.arange(NX) % 3


def make(folder):
    for k, name in enumerate(SCANS):
        c = 2 * ft.sparse_counts(FRAMES, seed=11 + k, lam=0.2)
        ft.detector_scan(str(folder / name), c)
    fit = np.zeros((NX, 6))
    fit[:, 4] = 1.0
    fit[:, 5] = shifts()
    (folder / "fit.dat").write_text("".join(" ".join(f"{v:g}" for v in row) + "\n" for row in fit))
    (folder / "eff.dat").write_text("".join(f"{b * NX + x + 1} 2.0\n" for b in range(8) for x in range(NX)))
    (folder / "lumeth.vtl").write_text("fit fit.dat\neff eff.dat\nscans 2\n" + "\n".join(SCANS) + "\n")
    return dict(inputs=["fit.dat", "eff.dat", "lumeth.vtl", *SCANS])


def moved(counts, d):
    """counts [f][x][z] moved up by d[x] rows."""
    out = np.zeros_like(counts)
    for x in range(counts.shape[1]):
        out[:, x, d[x]:] = counts[:, x, :NZ - d[x]]
    return out


def check_scans(folder, rc, v, program, suffix, d, scale):
    v.check(rc == 0, f"{program} exit status {rc}")
    for name in SCANS:
        path = folder / (name[:-4] + suffix)
        if not v.check(path.exists(), f"{path.name} written"):
            continue
        with h5py.File(folder / name, "r") as f:
            before = f["entry0/data_scan/detector_data/data_raw"][()]
        got = ft.written_counts(str(path))
        want = moved(before, d) // scale
        v.check(got.shape == want.shape and np.array_equal(got, want),
                f"{path.name}: {int(got.sum())} counts, each moved up by its column's rows "
                f"(known: {int(want.sum())}; {int((got != want).sum()) if got.shape == want.shape else -1} "
                f"pixels differ)")


def check(folder, out, rc, v, answer):
    check_scans(folder, rc, v, "Lumeth", "_align.nxs", shifts(), 2)
