#!/usr/bin/python3
"""Reference time of the identification benchmark (bench/identify_bench.cpp).

Oracle: spglib 2.0.2 (Debian's python3-spglib, under /usr/bin/python3),
`spglib.get_spacegroup_type_from_symmetry`, which identifies a space group
from its operations. spglib 2.0.2 has no identification of magnetic groups
from operations, so the magnetic groups are given by their distinct spatial
operations.

  /usr/bin/python3 tools/identify_bench_reference.py <operations-file>

Input: one group per line, "<set> <name>|<op>;<op>;...", set "S" (the
612-row table) or "M" (the magnetic groups), each operation written as
"r11 r12 r13 r21 r22 r23 r31 r32 r33 t1 t2 t3" with the translations as
fractions "n/d".
Output: "<set> <seconds> <groups> <failures>" for each set: the best of three
runs over all its groups (identification only; the arrays are made before
the clock starts), and the number of groups spglib could not identify.
"""
import sys
import time
from fractions import Fraction

import numpy as np
import spglib

SPGLIB_VERSION = "2.0.2"


def read(path):
    sets = {}
    with open(path) as f:
        for line in f:
            head, _, ops = line.rstrip("\n").partition("|")
            kind = head.split()[0]
            rots, trans = [], []
            for op in ops.split(";"):
                v = op.split()
                rots.append([[int(v[3 * i + j]) for j in range(3)] for i in range(3)])
                trans.append([float(Fraction(x)) for x in v[9:12]])
            sets.setdefault(kind, []).append((np.array(rots, dtype="intc"), np.array(trans, dtype="double")))
    return sets


def main():
    sets = read(sys.argv[1])
    for kind in ("S", "M"):
        groups = sets.get(kind, [])
        best = None
        failures = 0
        for rep in range(3):
            t0 = time.perf_counter()
            bad = 0
            for r, t in groups:
                if spglib.get_spacegroup_type_from_symmetry(r, t) is None:
                    bad += 1
            dt = time.perf_counter() - t0
            best = dt if best is None else min(best, dt)
            failures = bad
        print(f"{kind} {best:.6f} {len(groups)} {failures}")


if __name__ == "__main__":
    main()
