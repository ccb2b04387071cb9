"""py_vtlo_vtk: the README's snippet as written, on scan.nxs: a four-circle
omega scan of 3 frames of the 640 x 256 cylindrical detector that the
snippet describes, with a flat background of 1 count and one voxel of 50
counts. The known answer: the snippet loads the scan (status 0) and keeps
every voxel (the threshold 0 keeps them all), the strongest point holds 50
counts, and its scattering vector is the one the tests' independent numpy
model gives for that voxel."""
import h5py
import numpy as np

from . import common, readme  # noqa: F401 (common: the generators' folders on the import path)

import nexus_files as nf  # noqa: E402
import vtk_model as vm  # noqa: E402

NX, NZ, FRAMES = 640, 256, 3
PEAK = (1, 400, 180)  # frame, x, z counted from 0
INSTRUMENT = {"ipsd": 3, "nx": 640, "nz": 256, "dx": 2.5, "dz": 1.56, "dist": 760.0}


def make(folder):
    c = np.ones((FRAMES, NX, NZ), np.int32)
    c[PEAK] = 50
    cols = [("omega", np.linspace(20.0, 20.2, FRAMES)), ("gamma", np.full(FRAMES, 45.0)),
            ("chi", np.full(FRAMES, 10.0)), ("phi", np.full(FRAMES, -30.0)), ("Monitor1", np.full(FRAMES, 1000.0))]
    nf.write_oxn(str(folder / "scan.nxs"), counts=c, columns=cols)
    (folder / "snippet.sh").write_text(readme.snippet("py_vtlo_vtk"))
    return dict(inputs=["scan.nxs", "snippet.sh"])


def check(folder, out, rc, v, answer):
    v.check(rc == 0, f"exit status {rc}")
    line = next((l for l in out.splitlines() if "points; the strongest" in l), None)
    if not v.check(line is not None, "the README snippet printed its points"):
        return
    head, vec = line.split("[", 1)
    w = head.replace(",", " ").split()
    n, count = int(w[0]), float(w[4])
    q = np.array([float(t) for t in vec.split("]")[0].split()])
    v.check(n == NX * NZ * FRAMES, f"{n} points (every voxel: {NX * NZ * FRAMES})")
    v.check(count == 50, f"the strongest point holds {count:g} counts (known: 50)")
    with h5py.File(folder / "scan.nxs", "r") as f:
        table = f["entry0/data_scan/scanned_variables/data"][()]
        names = [x.decode() if isinstance(x, bytes) else x
                 for x in f["entry0/data_scan/scanned_variables/variables_names/name"][()]]
    angles = np.zeros((8, FRAMES))
    for row, name in ((0, "phi"), (1, "chi"), (2, "omega"), (3, "gamma")):
        angles[row] = table[names.index(name)]
    oc = vm.oriented_counts(folder / "scan.nxs", "bottomleft", "z-up")
    want, _, _ = vm.reciprocal(oc, angles, INSTRUMENT, "4C", 50, 1.1775)
    v.check(want.shape == (1, 3) and np.allclose(q, want[0], atol=2e-5),
            f"its q {q} (the geometry model: {np.round(want[0], 6)})")
