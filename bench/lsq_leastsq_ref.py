#!/usr/bin/python3
"""Reference of lsq_dif_bench: scipy's leastsq (double-precision MINPACK
LMDIF, mode 1, factor 100, epsfcn the machine precision, gtol 0) on a sum of
Gaussians and a polynomial background, the model in vectorised numpy.

  /usr/bin/python3 bench/lsq_leastsq_ref.py <data file> <tol>

The data file holds: m, the number of Gaussians and of background terms,
then x, y and the start point, as whitespace-separated numbers. Prints
"<seconds> <nfev> <sum of squares>".
"""
import sys
import time

import numpy as np
from scipy.optimize import leastsq


def main():
    vals = np.array(open(sys.argv[1]).read().split(), dtype=float)
    tol = float(sys.argv[2])
    m, ng, nb = int(vals[0]), int(vals[1]), int(vals[2])
    x = vals[3:3 + m]
    y = vals[3 + m:3 + 2 * m]
    p0 = vals[3 + 2 * m:]

    def resid(p):
        g = p[:3 * ng].reshape(ng, 3)
        t = (x[None, :] - g[:, 1:2]) / g[:, 2:3]
        f = np.sum(g[:, 0:1] * np.exp(-0.5 * t * t), axis=0)
        f += np.polyval(p[3 * ng:][::-1], x)
        return f - y

    t0 = time.perf_counter()
    p, _, info, _, _ = leastsq(resid, p0, full_output=True, ftol=tol, xtol=tol, gtol=0.0,
                               epsfcn=np.finfo(float).eps, factor=100, maxfev=200 * (len(p0) + 1))
    dt = time.perf_counter() - t0
    print(f"{dt:.6f} {info['nfev']} {np.sum(info['fvec'] ** 2):.8g}")


if __name__ == "__main__":
    main()
