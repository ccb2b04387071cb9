"""The older cell record against gemmi, cctbx, numpy and scipy.

Runs legacy_cell_tool; comparisons are relative to the size of the quantity
(4-byte reals: 1e-5)."""
import math
import struct

import gemmi
import numpy as np
import pytest
from cctbx import adptbx, uctbx
from scipy.spatial.transform import Rotation

CELLS = {
    "cubic": (10, 10, 10, 90, 90, 90),
    "tetragonal": (4, 4, 6, 90, 90, 90),
    "hexagonal": (3, 3, 5, 90, 90, 120),
    "rhombohedral_60": (5, 5, 5, 60, 60, 60),
    "rhombohedral_70": (5, 5, 5, 70, 70, 70),
    "monoclinic": (5, 6, 7, 90, 100, 90),
    "triclinic": (5, 6, 7, 80, 95, 100),
    "flat_triclinic": (4, 5, 6, 60, 70, 129),
    "cubic_8000": (20, 20, 20, 90, 90, 90),
    "cubic_1e6": (100, 100, 100, 90, 90, 90),
}
FRAMES = ("CA", "AC", "BC", "BA", "CB")
REL = 1e-5


def parse_block(lines):
    rec = {}
    for line in lines:
        key, _, rest = line.partition(" ")
        if key == "CarType":
            rec[key] = rest[:-1]
        elif key == "err":
            flag, _, msg = rest.partition(" ")
            rec["err"], rec["msg"] = flag == "1", msg[:-1].rstrip()
        elif key == "zone":
            rec["zone"] = [int(x) for x in rest.split()]
        else:
            vals = np.array([float(x) for x in rest.split()])
            if vals.size == 9:
                vals = vals.reshape(3, 3)
            rec.setdefault(key, []).append(vals) if key == "D" else rec.__setitem__(key, vals)
    return rec


def run(tool, *commands):
    """Runs the commands through one tool process; one record per command."""
    out = tool("legacy_cell_tool", input_text="".join(c + "\n" for c in commands))
    blocks, cur = [], []
    for line in out.splitlines():
        if line == "end":
            blocks.append(cur)
            cur = []
        else:
            cur.append(line)
    assert len(blocks) == len(commands)
    return blocks


def fmt(values):
    return " ".join(repr(float(v)) for v in values)


def cells(tool, items):
    """items: (params, code or None, (su_len, su_ang) or None)."""
    cmds = []
    for params, code, su in items:
        cmd = f"cell {fmt(params)} {code or '-'}"
        if su is not None:
            cmd += f" {fmt(su[0])} {fmt(su[1])}"
        cmds.append(cmd)
    return [parse_block(b) for b in run(tool, *cmds)]


def close(got, want, rel=REL):
    got, want = np.asarray(got, float), np.asarray(want, float)
    scale = max(np.max(np.abs(want)), 1e-30)
    assert np.allclose(got, want, rtol=0, atol=rel * scale), (got, want)


def smat(m):
    a11, a22, a33, a12, a13, a23 = m
    return np.array([[a11, a12, a13], [a12, a22, a23], [a13, a23, a33]])


def volume(p):
    a, b, c, al, be, ga = p
    ca, cb, cg = (math.cos(math.radians(x)) for x in (al, be, ga))
    return a * b * c * math.sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg)


def test_fields_agree_with_gemmi_cctbx_and_numpy(tool):
    names = list(CELLS)
    recs = cells(tool, [(CELLS[n], f, None) for n in names for f in FRAMES])
    for idx, rec in enumerate(recs):
        name, frame = names[idx // len(FRAMES)], FRAMES[idx % len(FRAMES)]
        p = CELLS[name]
        assert not rec["err"], (name, frame, rec["msg"])
        assert rec["CarType"] == frame
        g = gemmi.UnitCell(*p)
        r = g.reciprocal()
        close([rec["vol"][0]], [g.volume])
        close(rec["rvol"], [1 / g.volume])
        close(rec["rcell"], r.parameters[:3])
        close(rec["rang"], r.parameters[3:])
        cc = uctbx.unit_cell(p)
        close(rec["GD"], smat(cc.metrical_matrix()))
        close(rec["GR"], smat(cc.reciprocal_metrical_matrix()))
        if frame == "AC":
            close(rec["Cr_Orth_cel"], np.array(g.orth.mat.tolist()))
        chol = np.linalg.cholesky(rec["GR"].astype(np.float64))
        close(rec["BL_M"], chol.T)
        if frame == "CA":
            assert np.array_equal(rec["BL_M"], rec["Orth_Cr_cel"].T)
            assert np.array_equal(rec["BL_Minv"], rec["Cr_Orth_cel"].T)
        close(rec["BL_M"] @ rec["BL_Minv"], np.eye(3))


# The zeros that define each frame: (row, column) of Cr_Orth_cel.
FRAME_ZEROS = {
    "CA": [(0, 1), (0, 2), (1, 2)],  # x along a*: b and c have no x; c along z
    "AC": [(1, 0), (2, 0), (2, 1)],  # a along x; a and b have no z
    "BC": [(0, 1), (2, 1), (2, 0)],  # b along y; a and b have no z
    "BA": [(0, 1), (2, 1), (0, 2)],  # b along y; b and c have no x
    "CB": [(0, 2), (1, 2), (1, 0)],  # c along z; a and c have no y
}


def test_frame_identities(tool):
    names = list(CELLS) + ["nearly_flat"]
    table = dict(CELLS, nearly_flat=(5, 6, 7, 60, 70, 129.99))
    recs = cells(tool, [(table[n], f, None) for n in names for f in FRAMES])
    for idx, rec in enumerate(recs):
        name, frame = names[idx // len(FRAMES)], FRAMES[idx % len(FRAMES)]
        m = rec["Cr_Orth_cel"]
        assert np.all(np.isfinite(m)) and np.all(np.isfinite(rec["Orth_Cr_cel"])), (name, frame)
        assert not rec["err"], (name, frame)
        if name == "nearly_flat":
            continue  # the volume is a small difference: checked below
        close(m.T @ m, rec["GD"])
        close(rec["GD"] @ rec["GR"], np.eye(3))
        close([rec["vol"][0] ** 2], [np.linalg.det(rec["GD"].astype(np.float64))])
        assert np.linalg.det(m) > 0
        close(m @ rec["Orth_Cr_cel"], np.eye(3))
        scale = np.max(np.abs(m))
        for i, j in FRAME_ZEROS[frame]:
            assert abs(m[i, j]) <= 1e-6 * scale, (name, frame, i, j, m)


RECORD_FIELDS = ("rcell", "rang", "GD", "GR", "Cr_Orth_cel", "Orth_Cr_cel", "BL_M", "BL_Minv", "vol", "svol",
                 "rvol")


def test_nearly_flat_cells_give_finite_records_or_are_refused(tool):
    p = (5, 6, 7, 60, 70, 129.99)
    want = volume(p)
    for rec in cells(tool, [(p, f, None) for f in FRAMES]):
        assert not rec["err"]
        for key in RECORD_FIELDS:
            assert np.all(np.isfinite(rec[key])), key
        # a float32 radicand of about 1e-4 carries a few per cent of rounding
        assert abs(rec["vol"][0] - want) < 0.05 * want
    # Angles at the limit of float rounding, where a reciprocal cosine
    # rounds past 1 with a radicand still positive: a record is either
    # refused or wholly finite.
    edge = [(12.66307258605957, 22.729612350463867, 35.39268112182617),
            (2.5495972633361816, 113.16519927978516, 115.71479797363281),
            (46.36275863647461, 132.99217224121094, 179.35488891601562)]
    items = [((5, 6, 7) + angles, f, None) for angles in edge for f in FRAMES]
    for rec in cells(tool, items):
        if rec["err"]:
            assert rec["msg"] == " Bad cell parameters"
        else:
            for key in RECORD_FIELDS:
                assert np.all(np.isfinite(rec[key])), key


def su_by_central_difference(p, su_len, su_ang):
    sig = list(su_len) + list(su_ang)
    total = 0.0
    for k in range(6):
        h = 1e-4 * (p[k] if k < 3 else 1.0)
        up = list(p)
        dn = list(p)
        up[k] += h
        dn[k] -= h
        total += ((volume(up) - volume(dn)) / (2 * h) * sig[k]) ** 2
    return math.sqrt(total)


def test_volume_su_is_first_order_propagation(tool):
    su_len, su_ang = (0.01, 0.02, 0.03), (0.1, 0.2, 0.3)
    items = [(p, None, (su_len, su_ang)) for p in CELLS.values()]
    for rec, p in zip(cells(tool, items), CELLS.values()):
        want = su_by_central_difference(p, su_len, su_ang)
        assert abs(rec["svol"][0] - want) <= 2e-5 * want + 1e-6 * rec["vol"][0], (p, rec["svol"], want)
    # the values the propagation gives where a single division by the
    # radicand would not (1.190956, 0.609522, 0.0626785)
    pinned = [
        ((5, 6, 7, 80, 95, 100), (0.01, 0.02, 0.03), (0.1, 0.2, 0.3), 1.191923),
        ((5, 6, 7, 80, 95, 100), (0.01,) * 3, (0.1,) * 3, 0.609904),
        ((5, 6, 7, 90, 100, 90), (0, 0, 0), (0, 0.1, 0), 0.0636454),
    ]
    recs = cells(tool, [(p, None, (sl, sa)) for p, sl, sa, _ in pinned])
    for rec, (p, sl, sa, want) in zip(recs, pinned):
        assert rec["svol"][0] == pytest.approx(want, rel=2e-6)
        assert rec["svol"][0] == pytest.approx(su_by_central_difference(p, sl, sa), rel=1e-5)
    # monoclinic with sigma beta only: V |cot beta| sigma beta
    mono = recs[2]
    beta = math.radians(100)
    assert mono["svol"][0] == pytest.approx(mono["vol"][0] * abs(math.cos(beta) / math.sin(beta))
                                            * math.radians(0.1), rel=1e-5)


@pytest.mark.parametrize("params", [
    (150, 150, 150, 150, 150, 150),
    (5, 6, 7, 10, 10, 170),
    (float("nan"), 6, 7, 90, 90, 90),
    (5, 6, 7, 90, float("nan"), 90),
    (-5, 6, 7, 90, 90, 90),
    (5, 6, 7, 180, 90, 90),
    (5, 6, 7, 90, 200, 90),
    (5, 6, 7, 90, 90, float("inf")),
    (1e30, 1e30, 1e30, 90, 90, 90),
])
def test_impossible_cells_are_refused(tool, params):
    rec = cells(tool, [(params, None, None)])[0]
    assert rec["err"] and rec["msg"] == " Bad cell parameters"
