#!/usr/bin/python3
"""Inputs and reference time of the group-building benchmark.

Oracles: gemmi 0.5.7 and spglib 2.0.2 (Debian's python3-gemmi and
python3-spglib, under /usr/bin/python3).

Writes to standard output:
  gemmi_seconds <best time of gemmi's own closure of every setting>
  S <xhm>|<generator>;<generator>;...   one line per entry of
      gemmi.spacegroup_table(): the operations of generators_from_hall(hall)
      and its centring vectors written as triplets
  M <uni>|<op>;<op>;...                 one line per magnetic group of
      spglib's database (get_magnetic_symmetry_from_database(uni), uni = 1 to
      1651), every operation written as a triplet ending in ",+1" or ",-1"

The reference is gemmi's closure of the same settings: generators_from_hall,
then add_missing_elements, best of twenty runs (one run is under 2 ms, so
five left it at the mercy of a busy moment).
"""
import sys
import time
from fractions import Fraction

import gemmi
import spglib

AXES = "xyz"


def triplet(rot, tran):
    comps = []
    for i in range(3):
        s = ""
        for j in range(3):
            c = rot[i][j]
            if c == 0:
                continue
            s += ("-" if c < 0 else ("+" if s else "")) + (str(abs(c)) if abs(c) != 1 else "") + AXES[j]
        t = Fraction(tran[i]) % 1
        if t != 0:
            s += f"+{t}"
        comps.append(s or "0")
    return ",".join(comps)


def gemmi_reference(halls):
    best = None
    for _ in range(20):
        t0 = time.perf_counter()
        for hall in halls:
            g = gemmi.generators_from_hall(hall)
            g.add_missing_elements()
        dt = time.perf_counter() - t0
        best = dt if best is None else min(best, dt)
    return best


def main():
    table = list(gemmi.spacegroup_table())
    out = [f"gemmi_seconds {gemmi_reference([sg.hall for sg in table]):.6f}"]
    unit = [[1, 0, 0], [0, 1, 0], [0, 0, 1]]
    for sg in table:
        g = gemmi.generators_from_hall(sg.hall)
        gens = [op.triplet() for op in g.sym_ops]
        gens += [triplet(unit, [Fraction(c, gemmi.Op.DEN) for c in cen]) for cen in g.cen_ops]
        out.append(f"S {sg.xhm()}|" + ";".join(gens))
    for uni in range(1, 1652):
        d = spglib.get_magnetic_symmetry_from_database(uni)
        ops = []
        for r, t, tr in zip(d["rotations"], d["translations"], d["time_reversals"]):
            rot = [[int(v) for v in row] for row in r]
            tran = [Fraction(float(v)).limit_denominator(48) for v in t]
            ops.append(triplet(rot, tran) + (",-1" if tr else ",+1"))
        out.append(f"M {uni}|" + ";".join(ops))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
