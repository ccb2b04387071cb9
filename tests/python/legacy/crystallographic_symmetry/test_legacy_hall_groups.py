"""The older module's Hall-symbol interpreter against gemmi 0.5.7 and cctbx
(live, under /usr/bin/python3), and its multiplication table against numpy.

- every Hall symbol of the module's 612-setting table and of gemmi's table,
  as written and in lower case: the reduced list, expanded by the inversion
  (at the origin or at the reported centre) and by the centring of the
  lattice letter, equals the outside library's operations modulo 1, and the
  crystal family and lattice letter agree;
- Hall symbols with seeded origin shifts (centric ones among them) and the
  symbols whose inversion is read as a generator, against cctbx;
- the multiplication table of each setting's full list: a Latin square equal
  to numpy's products modulo the lattice.
The driver is tests/legacy/crystallographic_symmetry/legacy_spacegroup_tool.cpp. With VTLO_SWEEP_SAMPLE
set, the sweeps take every 25th symbol.
"""
import os
import random

import gemmi
import numpy as np
import pytest
from cctbx import sgtbx

TOOL = "legacy_spacegroup_tool"
DEN = 24
CENTRING = {"P": [(0, 0, 0)], "A": [(0, 0, 0), (0, 12, 12)], "B": [(0, 0, 0), (12, 0, 12)],
            "C": [(0, 0, 0), (12, 12, 0)], "I": [(0, 0, 0), (12, 12, 12)],
            "R": [(0, 0, 0), (16, 8, 8), (8, 16, 16)],
            "F": [(0, 0, 0), (0, 12, 12), (12, 0, 12), (12, 12, 0)]}
FAMILY = {"triclinic": "a", "monoclinic": "m", "orthorhombic": "o", "tetragonal": "t", "trigonal": "h",
          "hexagonal": "h", "cubic": "c"}
SYSTEM_NAMES = {1: "triclinic", 2: "monoclinic", 3: "orthorhombic", 4: "tetragonal", 5: "trigonal",
                6: "hexagonal", 7: "cubic"}


def sample(items):
    return items[::25] if os.environ.get("VTLO_SWEEP_SAMPLE") else items


def run(tool, requests):
    out = tool(TOOL, input_text="".join(r + "\n" for r in requests)).splitlines()
    assert len(out) == len(requests)
    return out


def parse_hall(line):
    f = line.split("|")
    ops = []
    if f[10]:
        for o in f[10].split(";"):
            v = o.split()
            ops.append((tuple(int(x) for x in v[:9]), tuple(round(float(x) * DEN) for x in v[9:])))
    return {"err": f[0] == "1", "message": f[1], "system": int(f[2]), "centro": int(f[3]),
            "index": int(f[4]), "n": int(f[5]), "bravais": f[6],
            "centre": tuple(round(float(x) * DEN) for x in f[7].split()), "generators": int(f[8]),
            "letter": f[9], "ops": ops}


def expand(res):
    """The full operation set of a reduced list, in 24ths modulo 1."""
    ops = list(res["ops"])
    if res["centro"] != 1:
        c = res["centre"] if res["centro"] == 0 else (0, 0, 0)
        ops += [(tuple(-x for x in r), tuple(-t[i] + 2 * c[i] for i in range(3))) for r, t in ops]
    return {(r, tuple((t[i] + v[i]) % DEN for i in range(3)))
            for r, t in ops for v in CENTRING[res["bravais"][1]]}


def outside(hall):
    """The operation set of a Hall symbol from gemmi, or from cctbx where gemmi
    does not read it."""
    try:
        ops = gemmi.symops_from_hall(hall)
        return {(tuple(x // DEN for row in op.rot for x in row), tuple(x % DEN for x in op.tran)) for op in ops}
    except (RuntimeError, ValueError):
        g = sgtbx.space_group_info("Hall: " + hall).group()
        out = set()
        for op in g:
            t = op.t()
            out.add((tuple(op.r().num()), tuple((x * DEN // t.den()) % DEN for x in t.num())))
        return out


def crystal_family(hall):
    return FAMILY[sgtbx.space_group_info("Hall: " + hall).group().crystal_system().lower()]


def table_halls(tool):
    return run(tool, ["halltab"])[0].split("|")


def check_symbol(hall, res):
    assert not res["err"], (hall, res["message"])
    assert expand(res) == outside(hall), hall
    assert len(expand(res)) == res["n"] * (1 if res["centro"] == 1 else 2) * len(CENTRING[res["bravais"][1]])
    lat = hall.lstrip("-").strip()[0].upper()
    assert res["bravais"][1] == lat and res["letter"] == lat
    assert res["ops"][0] == ((1, 0, 0, 0, 1, 0, 0, 0, 1), (0, 0, 0))
    assert all(0 <= x < DEN for _, t in res["ops"] for x in t)
    assert res["bravais"][0] == FAMILY[SYSTEM_NAMES[res["system"]]]


@pytest.mark.sweep
def test_every_tabulated_hall_symbol(tool):
    legacy = table_halls(tool)
    assert len(legacy) == 612
    halls = sample(sorted(set(legacy) | {sg.hall for sg in gemmi.spacegroup_table()}))
    requests = [f"hall|{h}" for h in halls] + [f"hall|{h.lower()}" for h in halls]
    out = [parse_hall(x) for x in run(tool, requests)]
    for h, res, low in zip(halls, out, out[len(halls):]):
        check_symbol(h, res)
        assert low == res, h
        assert res["bravais"][0] == crystal_family(h), h
        # Matrix symbols read: a "-1" with translation letters is cut away.
        words = h.split("(")[0].split()[1:]
        if words and words[-1].startswith("-1") and len(words[-1]) > 2:
            words.pop()
        assert res["generators"] == len(words), h


@pytest.mark.sweep
def test_shifted_origins_against_cctbx(tool):
    """Every tabulated symbol without a shift, given a seeded shift that keeps
    it within 16 characters: centric symbols move their inversion as well."""
    rng = random.Random(57)
    halls = []
    for h in sample(table_halls(tool)):
        if "(" in h:
            continue
        v = [rng.randint(-5, 5) for _ in range(3)]
        s = f"{h} ({v[0]} {v[1]} {v[2]})"
        if len(s) <= 16:
            halls.append(s)
    assert len(halls) > (5 if os.environ.get("VTLO_SWEEP_SAMPLE") else 100)
    for h, line in zip(halls, run(tool, [f"hall|{h}" for h in halls])):
        check_symbol(h, parse_hall(line))


@pytest.mark.parametrize("hall,n,centro", [
    ("-P 2 (0 0 1)", 2, 0), ("-P 4 2 (0 0 1)", 8, 0), ("P 2 -1n (0 0 1)", 2, 0), ("P 2 -1", 2, 2),
    ("P 2 -1 (0 0 1)", 2, 0), ("P 2 -1n", 2, 0), ("-I 4 2 (1 1 1)", 8, 0), ("P 3 -1", 3, 2),
    ("-P 2a 2n (1 2 3)", 4, 0), ("-F 4 2 3 (3 3 3)", 24, 0), ("P 1 -1", 1, 2), ("R 3 -1", 3, 2),
])
def test_inversions_moved_or_generated(tool, hall, n, centro):
    res = parse_hall(run(tool, [f"hall|{hall}"])[0])
    check_symbol(hall, res)
    assert (res["n"], res["centro"]) == (n, centro)
    assert len(set(res["ops"])) == n


def test_inversion_as_generator_equals_leading_minus(tool):
    a, b = (parse_hall(x) for x in run(tool, ["hall|P 2 -1", "hall|-P 2"]))
    assert expand(a) == expand(b) and len(expand(a)) == 4
    assert (a["n"], a["centro"]) == (b["n"], b["centro"]) == (2, 2)


def op_matrix(r, t):
    m = np.eye(4, dtype=np.int64)
    m[:3, :3] = np.array(r).reshape(3, 3)
    m[:3, 3] = t
    return m


@pytest.mark.sweep
def test_multiplication_tables_of_every_setting(tool):
    settings = sample(list(gemmi.spacegroup_table()))
    requests = []
    groups = []
    for sg in settings:
        ops = list(sg.operations())
        texts = [op.triplet() for op in ops]
        # Identity first, as the constructor keeps it.
        i = texts.index("x,y,z")
        ops.insert(0, ops.pop(i))
        texts.insert(0, texts.pop(i))
        groups.append(ops)
        requests.append(f"multab|1|P|1|{len(ops)}|{';'.join(texts)}")
    for sg, ops, line in zip(settings, groups, run(tool, requests)):
        err, msg, body = line.split("|")
        assert err == "0", (sg.hall, msg)
        table = np.array([[int(x) for x in row.split(",")] for row in body.split(";")])
        n = len(ops)
        assert table.shape == (n, n)
        for row in (table, table.T):
            assert all(sorted(r) == list(range(1, n + 1)) for r in row), sg.hall
        mats = np.array([op_matrix([x // DEN for rr in op.rot for x in rr], op.tran) for op in ops])
        prod = np.einsum("iab,jbc->ijac", mats, mats)
        found = mats[table - 1]
        assert (prod[:, :, :3, :3] == found[:, :, :3, :3]).all(), sg.hall
        assert ((prod[:, :, :3, 3] - found[:, :, :3, 3]) % DEN == 0).all(), sg.hall
