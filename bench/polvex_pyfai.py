"""Polvex's per-frame powder integration against pyFAI's CSR integrator, both
on one thread, on the same frames of a 640 x 256 vertical-cylinder detector
(rings on a flat background). pyFAI's sparse matrix is built before timing,
as Polvex's cell map is. Prints both per-frame times and Polvex / pyFAI.

    /usr/bin/python3 bench/polvex_pyfai.py --build build
"""
import argparse
import os
import pathlib
import subprocess
import sys
import time

os.environ["OMP_NUM_THREADS"] = "1"

import numpy as np  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "python"))
sys.path.insert(0, str(ROOT / "tests" / "python" / "polvex"))
sys.path.insert(0, str(ROOT / "tests" / "ombrix"))
import polvex_files as pf  # noqa: E402
from test_polvex_pyfai import DET, GAMMA, band_mask, integrator  # noqa: E402

N_FRAMES = 200


def frames():
    rng = np.random.default_rng(35)
    tth = pf.cell_tth(DET, GAMMA)
    s = 0.5 / 2.3548200450309493
    out = np.empty((N_FRAMES, DET.nx, DET.nz), dtype=np.int32)
    centres = np.array([18.3, 31.7, 44.2, 58.9, 69.4])
    for f in range(N_FRAMES):
        amps = rng.uniform(100, 1500, len(centres))
        y = np.full_like(tth, 50.0)
        for c, a in zip(centres, amps):
            y += a * np.exp(-0.5 * ((tth - c) / s) ** 2)
        out[f] = np.rint(y)
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=str(ROOT / "build"))
    args = ap.parse_args()
    build = pathlib.Path(args.build)
    exe = build / "bench" / "polvex_integrate_bench"
    if not exe.exists():
        subprocess.run(["cmake", "--build", str(build), "--target", "polvex_integrate_bench"], check=True)
    cache = build / "bench-cache"
    cache.mkdir(exist_ok=True)
    data = frames()
    path = cache / "polvex_frames.bin"
    data.tofile(path)

    out = subprocess.run([str(exe), str(path), str(N_FRAMES)], capture_output=True, text=True, check=True,
                         env=dict(os.environ, OMP_NUM_THREADS="1")).stdout
    polvex_ms = float(out.split("per_frame_ms")[1].split()[0])
    npts = int(out.split("points")[1].split()[0])

    ai = integrator()
    w = (DET.nx - 1) * DET.gap_x / DET.dist * pf.DEG
    step = w / (DET.nx - 1)
    lo, hi = GAMMA - w / 2 - step / 2, GAMMA + w / 2 + step / 2
    mask = band_mask()
    kw = dict(unit="2th_deg", mask=mask, radial_range=(lo, hi), correctSolidAngle=False,
              polarization_factor=None, method="csr")
    imgs = [np.ascontiguousarray(d.T, dtype=np.float32) for d in data]
    ai.integrate1d(imgs[0], npts, **kw)  # builds the CSR matrix
    t0 = time.perf_counter()
    for img in imgs:
        ai.integrate1d(imgs[0] if img is None else img, npts, **kw)
    pyfai_ms = (time.perf_counter() - t0) * 1e3 / len(imgs)
    print(f"frames {N_FRAMES} of {DET.nx} x {DET.nz}, {npts} points, one thread")
    print(f"Polvex per frame  {polvex_ms:9.4f} ms")
    print(f"pyFAI CSR per frame {pyfai_ms:9.4f} ms")
    print(f"ratio Polvex / pyFAI {polvex_ms / pyfai_ms:7.3f}")


if __name__ == "__main__":
    main()
