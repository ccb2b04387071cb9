"""RESOLV_SIST_3x3 over every rotation part of the space-group operators.

For each distinct rotation W of the operators of gemmi's 559 space-group
settings (gemmi.symops_from_hall) and right-hand sides t = (W - I) x0 for a
few rational points x0, the parametric answer, substituted back with the free
parameters at 0 and at 1, satisfies (W - I) x = t (exact rationals from the
single-precision answer, to 1e-5). With VTLO_SWEEP_SAMPLE set only every
eighth rotation is checked.
"""
import itertools
import os
from fractions import Fraction as F

import gemmi
import numpy as np
import pytest

from maths_tool_client import f32, ints, run

X0 = [(F(0), F(0), F(0)), (F(1, 2), F(1, 3), F(1, 4)), (F(1, 8), F(5, 6), F(2, 3)),
      (F(-1, 4), F(1, 2), F(0)), (F(3, 4), F(-1, 6), F(7, 12))]


def rotations():
    ws = set()
    for sg in gemmi.spacegroup_table():
        for op in gemmi.symops_from_hall(sg.hall):
            ws.add(tuple(v // gemmi.Op.DEN for row in op.rot for v in row))
    return sorted(ws)


@pytest.mark.sweep
def test_parametric_answers_solve_the_symmetry_systems(tool):
    ws = rotations()
    if os.environ.get("VTLO_SWEEP_SAMPLE"):
        ws = ws[::8]
    cases, lines = [], []
    for w in ws:
        m = np.array(w).reshape(3, 3) - np.eye(3, dtype=int)
        for x0 in X0:
            t = [sum(F(int(m[i, j])) * x0[j] for j in range(3)) for i in range(3)]
            t32 = [F(float(np.float32(float(v)))) for v in t]
            cases.append((w, m, t32))
            lines.append(f"sist {ints(m)} {f32([float(v) for v in t])}")
    failures = []
    for (w, m, t), ans in zip(cases, run(tool, lines)):
        if ans.ierr != 0:
            failures.append((w, [float(v) for v in t], ans.msg))
            continue
        ts = [F(float(v)) for v in ans.values[0:3]]
        tv = [F(float(v)) for v in ans.values[3:6]]
        ip = [int(v) for v in ans.values[6:9]]
        for p in itertools.product([F(0), F(1)], repeat=3):
            x = [ts[k] + (tv[k] * p[ip[k] - 1] if ip[k] else 0) for k in range(3)]
            for i in range(3):
                r = sum(F(int(m[i, j])) * x[j] for j in range(3)) - t[i]
                if abs(r) > F(1, 100000):
                    failures.append((w, [float(v) for v in t], ts, tv, ip, i, float(r)))
                    break
    assert not failures, failures[:5]
