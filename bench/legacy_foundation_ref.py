#!/usr/bin/python3
"""Reference of legacy_foundation_bench: numpy.linalg.eigh and
numpy.linalg.inv on stacks of 3 x 3 float32 matrices.

  /usr/bin/python3 bench/legacy_foundation_ref.py <symmetric file> <general file> <count>

Each file holds count matrices of 9 float32 values (row by row). Prints
"<eigh seconds> <inv seconds> <largest eigenvalue sum> <inverse trace sum>".
"""
import sys
import time

import numpy as np


def main():
    n = int(sys.argv[3])
    sym = np.fromfile(sys.argv[1], dtype=np.float32).reshape(n, 3, 3)
    gen = np.fromfile(sys.argv[2], dtype=np.float32).reshape(n, 3, 3)
    t0 = time.perf_counter()
    w, _ = np.linalg.eigh(sym)
    t1 = time.perf_counter()
    inv = np.linalg.inv(gen)
    t2 = time.perf_counter()
    print(f"{t1 - t0:.6f} {t2 - t1:.6f} {float(w[:, 2].astype(np.float64).sum()):.9g} "
          f"{float(np.trace(inv, axis1=1, axis2=2).astype(np.float64).sum()):.9g}")


if __name__ == "__main__":
    main()
