"""Corvane: the two scans of the Lumeth example and a mask file whose 19
target rows are 4, 18, 32, ... and whose 19 measured boundaries of column x
are the targets less d(x): the piecewise-linear map of every column is then
z -> z + d(x), d(x) = 1, 2 or 3 from column to column. The known answer:
each written scan "<code>_zcorr.nxs" holds the input counts moved up by
d(x) rows, whatever the random position inside each pixel."""
import numpy as np

from . import common, lumeth  # noqa: F401 (common: the generators' folders on the import path)

import frame_tools as ft  # noqa: E402

NX = 640


def make(folder):
    for k, name in enumerate(lumeth.SCANS):
        ft.detector_scan(str(folder / name), ft.sparse_counts(lumeth.FRAMES, seed=21 + k, lam=0.2))
    t = 4.0 + 14.0 * np.arange(19)
    d = lumeth.shifts()
    b = np.rint(t[None, :] - d[:, None]).astype(int)
    (folder / "mask.dat").write_text(ft.mask_text(t, b, split=False))
    (folder / "corvane.vtl").write_text("mask mask.dat\nscans 2\n" + "\n".join(lumeth.SCANS) + "\n")
    return dict(inputs=["mask.dat", "corvane.vtl", *lumeth.SCANS])


def check(folder, out, rc, v, answer):
    lumeth.check_scans(folder, rc, v, "Corvane", "_zcorr.nxs", lumeth.shifts(), 1)
