"""Positions on the older module's magnetic records against spglib 2.0.2 and
numpy (live, under /usr/bin/python3): records built from the operations of
a table of magnetic groups of spglib's database; for seeded general points
and special points, the orbit (each position the image under the operator
named for it), the multiplicity, the moment of each position (the moment
matrix of that operator) and the stabiliser with its lattice translations
against numpy, the orbit-stabiliser count, and the maths tolerance unchanged.
The driver is tests/legacy/crystallographic_symmetry/legacy_spacegroup_tool.cpp.
"""
import random

import numpy as np
import pytest
import spglib

TOOL = "legacy_spacegroup_tool"
GROUPS = [1, 2, 3, 7, 50, 123, 290, 500, 781, 1000, 1200, 1331, 1500, 1598, 1651]


def run(tool, requests):
    out = tool(TOOL, input_text="".join(r + "\n" for r in requests)).splitlines()
    assert len(out) == len(requests)
    return out


def modkey(p):
    return tuple(int(round((x % 1.0) * 1e4)) % 10000 for x in p)


@pytest.mark.parametrize("uni", GROUPS)
def test_magnetic_positions_against_spglib(tool, uni):
    data = spglib.get_magnetic_symmetry_from_database(uni)
    rots, trans, trev = data["rotations"], data["translations"], data["time_reversals"]
    ops = [(np.array(r), np.array(t), -1 if tr else 1) for r, t, tr in zip(rots, trans, trev)]
    text = ";".join(" ".join(str(int(v)) for v in r.flatten()) + " " + " ".join(f"{v:.9g}" for v in t) +
                    f" {tr}" for r, t, tr in ops)
    rng = random.Random(uni)
    points = [np.array([rng.uniform(0.02, 0.48) for _ in range(3)]) for _ in range(2)]
    points += [np.zeros(3), np.array([0.5, 0.0, 0.25])]
    moment = np.array([0.3, -1.1, 0.7])
    out = run(tool, [f"magpos|{text}|{' '.join(map(str, x))}|{' '.join(map(str, moment))}" for x in points])
    for x, line in zip(points, out):
        f = line.split("|")
        multip, n = int(f[0]), int(f[1])
        orbit = [[float(v) for v in item.split()] for item in f[2].split(";")]
        moments = [[float(v) for v in item.split()] for item in f[3].split(";")]
        stab = [[float(v) for v in item.split()] for item in f[4].split(";")] if f[4] else []
        theirs = {modkey(r @ x + t) for r, t, _ in ops}
        assert n == len(orbit) == len(theirs) == multip == int(f[5]), (uni, x)
        assert {modkey(p[:3]) for p in orbit} == theirs
        for p, m in zip(orbit, moments):
            r, t, tr = ops[int(p[3]) - 1]
            assert modkey(p[:3]) == modkey(r @ x + t)
            assert all(0 <= v < 1 for v in p[:3])
            assert int(m[3]) == int(p[3])
            assert np.allclose(m[:3], np.linalg.det(r) * tr * (r @ moment), atol=1e-5)
        fixing = {k + 1 for k, (r, t, _) in enumerate(ops) if modkey(r @ x + t) == modkey(x)}
        assert {int(s[0]) for s in stab} == fixing
        for s in stab:
            r, t, _ = ops[int(s[0]) - 1]
            assert np.allclose(r @ x + t + np.array(s[1:]), x, atol=1e-4)
        assert len(stab) * n == len(ops)
        assert float(f[6]) == pytest.approx(1e-5)
