"""Small jobs of the programs that read an instrument file: each makes the
inputs of one short run in a folder and returns its command line. A test
that changes one input of such a run (a number of the instrument file, an
output made a link) starts from these."""
import pathlib
import sys

import numpy as np

import frame_tools as ft
import polvex_files as pf
import tunor_synth as ts

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "ombrix"))
from synth import dataset as ombrix_dataset  # noqa: E402
from synth import nexus as synth_nexus  # noqa: E402


def ombrix(d):
    """One scan of the synthetic data set: job synth.vtl, instrument synth.instr."""
    ds = ombrix_dataset.build(ombrix_dataset.Spec(seed=3, nscans=1, min_blocks=3))
    ombrix_dataset.write(ds, d)
    (d / "truth.json").unlink()
    return ["synth"]


def polvex(d):
    """Two scans of the K3E detector, each pattern and their sum."""
    pf.write_instrument(d / "k3e.instr")
    rng = np.random.default_rng(4)
    for k in (1, 2):
        pf.write_scan(d / f"00000{k}.nxs", rng.poisson(50, size=(640, 256)).astype(np.int32))
    (d / "polvex.vtl").write_text(pf.job_text(["000001.nxs", "000002.nxs"], extra=["single", "sum"]))
    return []


def tunor(d):
    """A refinement of two parameters of a normal-beam instrument (inst.txt)."""
    truth = np.array([1.2, 0.3, -0.5, 0.4, 0.2, -0.15, 5.4, 6.1, 7.3, 90.0, 101.0, 90.0, 25.0, -15.0, 40.0])
    setup = ts.Setup(geom="nb", ipsd=2, frame="z-up")
    data = ts.make_data(truth, setup, 40, np.random.default_rng(11))
    start = truth.copy()
    start[1] += 0.2
    ts.write_job(d, truth, start, setup, data, ["offset_x", "phiz_1_1"], tol=1e-5, extra=("MAXFUN 30",))
    return ["job.vtl"]


def soltren(d):
    """One omega scan with one spot (instrument i.instr)."""
    ft.write_instrument(d / "i.instr", nx=16, nz=12)
    c = np.zeros((6, 16, 12), np.int32)
    c[2:4, 5:7, 3:7] = 20
    synth_nexus.write_scan(d / "s1.nxs", c, omega=np.linspace(10, 15, 6), gamma=30.0, nu=0.0, monitor=1000.0,
                           time=1.0, mode=1)
    (d / "run1.vtl").write_text("instrument_file i.instr\nscans 1\ns1.nxs\n")
    return ["run1.vtl"]


def tessaly(d):
    """Two gamma scans of a flat detector, each made a virtual detector (instrument i.instr)."""
    ft.write_instrument(d / "i.instr", nx=24, nz=6)
    c = np.random.default_rng(1).poisson(40, size=(4, 24, 6)).astype(np.int32)
    for name, g0 in (("a.nxs", 20.0), ("b.nxs", 30.0)):
        synth_nexus.write_scan(d / name, c, omega=0.0, gamma=np.linspace(g0, g0 + 1.5, 4), nu=0.0, monitor=1000.0,
                               time=1.0, wave=1.2)
    (d / "tessaly.vtl").write_text("instrument_file i.instr\nscans 2\na.nxs\nb.nxs\n")
    return []
