"""Multiplicity, site occupancy, orbits and stabilisers of the older module
against cctbx's site_symmetry (live, under /usr/bin/python3): every Wyckoff
position of a table of groups at seeded values of its free parameters, and
seeded general points. The record holds gemmi's operations (identity first)
with cctbx's lattice letter and centring count. The driver is
tests/legacy/crystallographic_symmetry/legacy_spacegroup_tool.cpp.
"""
import random

import gemmi
import pytest
from cctbx import sgtbx

TOOL = "legacy_spacegroup_tool"
DEN = 24
GROUPS = ["P -1", "P 1 2/m 1", "C 1 2/c 1", "P m m m", "C m c m", "P 4/m m m", "I 41/a m d :2", "P 6/m m m",
          "R -3 m :H", "P m -3 m", "F m -3 m", "I a -3 d", "P 21 21 21", "P 63/m m c", "F d -3 m :2", "P n n n :2"]


def key(rot, tr):
    return tuple(rot), tuple(round(t * DEN) for t in tr)


def parse_ops(text):
    out = set()
    for o in text.split(";"):
        v = [float(x) for x in o.split()]
        out.add(key([int(x) for x in v[:9]], v[9:]))
    return out


def mod1(p):
    return tuple(round((x % 1.0) * 1e4) % 10000 for x in p)


@pytest.mark.parametrize("symbol", GROUPS)
def test_positions_against_cctbx(tool, symbol):
    rng = random.Random(symbol)
    sgi = sgtbx.space_group_info(symbol)
    g = sgi.group()
    cell = sgi.any_compatible_unit_cell(volume=1000)
    ops = list(gemmi.SpaceGroup(symbol).operations())
    texts = [op.triplet() for op in ops]
    texts.insert(0, texts.pop(texts.index("x,y,z")))
    lat = g.conventional_centring_type_symbol()
    wt = sgi.wyckoff_table()
    points = []
    for i in range(wt.size()):
        seed = (rng.uniform(0.05, 0.2), rng.uniform(0.05, 0.2), rng.uniform(0.05, 0.2))
        points.append(wt.position(i).special_op() * seed)
    points += [(rng.random(), rng.random(), rng.random()) for _ in range(3)]
    reqs = [f"pos|{lat}|{g.n_ltr()}|{';'.join(texts)}|{p[0]!r} {p[1]!r} {p[2]!r}" for p in points]
    out = tool(TOOL, input_text="".join(r + "\n" for r in reqs)).splitlines()
    assert len(out) == len(points)
    for p, line in zip(points, out):
        f = line.split("|")
        ss = sgtbx.site_symmetry(cell, g, p, 0.01)
        m = ss.multiplicity()
        assert int(f[0]) == m, (symbol, p)
        assert float(f[1]) == pytest.approx(m / g.order_z()), (symbol, p)
        assert int(f[2]) == m and int(f[4]) == m // g.n_ltr(), (symbol, p)
        orbit = {mod1(q.split() and [float(x) for x in q.split()]) for q in f[3].split(";")}
        assert orbit == {mod1(q) for q in sgtbx.sym_equiv_sites(ss).coordinates()}, (symbol, p)
        want = set()
        for mx in ss.matrices():
            t = mx.t()
            want.add(key(mx.r().num(), [x / t.den() for x in t.num()]))
        assert parse_ops(f[5]) == want, (symbol, p)
        assert float(f[6]) == pytest.approx(1e-5)
