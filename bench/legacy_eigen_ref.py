#!/usr/bin/python3
"""Reference of legacy_eigen_bench: numpy.linalg.eigvalsh and
numpy.linalg.eigh (LAPACK) on the same symmetric matrices.

  /usr/bin/python3 bench/legacy_eigen_ref.py <matrix file> <n> <repeats>

The file holds one n x n float64 matrix. Prints "<eigvalsh seconds>
<eigh seconds> <smallest eigenvalue>", each time the best of the repeats.
"""
import sys
import time

import numpy as np


def best(f, repeats):
    t = float("inf")
    for _ in range(repeats):
        t0 = time.perf_counter()
        f()
        t = min(t, time.perf_counter() - t0)
    return t


def main():
    n, repeats = int(sys.argv[2]), int(sys.argv[3])
    a = np.fromfile(sys.argv[1], dtype=np.float64).reshape(n, n)
    t_vals = best(lambda: np.linalg.eigvalsh(a), repeats)
    t_vecs = best(lambda: np.linalg.eigh(a), repeats)
    print(f"{t_vals:.6f} {t_vecs:.6f} {float(np.linalg.eigvalsh(a)[0]):.17g}")


if __name__ == "__main__":
    main()
