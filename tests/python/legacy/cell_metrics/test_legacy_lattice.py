"""The older lattice routines against spglib, cctbx, gemmi and numpy over
random lattices of the 14 Bravais types (fixed seeds).

Runs legacy_lattice_tool. Each lattice is made from random parameters of its
type, taken to a primitive basis, transformed by a random unimodular integer
matrix and, where a short basis is needed, Delaunay-reduced by spglib."""
import math
import os

import gemmi
import numpy as np
import pytest
import spglib
from cctbx import sgtbx, uctbx
from cctbx.sgtbx import lattice_symmetry

# Primitive basis rows in terms of the conventional a, b, c.
CENTRING = {
    "P": [[1, 0, 0], [0, 1, 0], [0, 0, 1]],
    "C": [[0.5, 0.5, 0], [-0.5, 0.5, 0], [0, 0, 1]],
    "I": [[-0.5, 0.5, 0.5], [0.5, -0.5, 0.5], [0.5, 0.5, -0.5]],
    "F": [[0, 0.5, 0.5], [0.5, 0, 0.5], [0.5, 0.5, 0]],
    "R": [[2 / 3, 1 / 3, 1 / 3], [-1 / 3, 1 / 3, 1 / 3], [-1 / 3, -2 / 3, 1 / 3]],
}
BRAVAIS = ["aP", "mP", "mC", "oP", "oC", "oI", "oF", "tP", "tI", "hP", "hR", "cP", "cI", "cF"]
SEEDS = (11, 29) if not os.environ.get("VTLO_SWEEP_SAMPLE") else (11,)


def conventional(kind, rng):
    u = rng.uniform
    a, b, c = u(3.0, 3.6), u(4.0, 4.6), u(6.0, 6.8)
    fam = kind[0]
    if fam == "a":
        return (a, b, c, u(64, 68), u(81, 85), u(101, 105))
    if fam == "m":
        return (a, b, c, 90, u(94, 98), 90)
    if fam == "o":
        return (a, b, c, 90, 90, 90)
    if fam == "t":
        return (a, a, a * u(1.6, 1.9), 90, 90, 90)
    if fam == "h":
        return (a, a, a * (u(1.7, 2.1) if kind == "hR" else u(1.4, 2.2)), 90, 90, 120)
    return (a, a, a, 90, 90, 90)


def lattice_rows(p):
    a, b, c, al, be, ga = p
    ca, cb, cg = (math.cos(math.radians(x)) for x in (al, be, ga))
    sg = math.sin(math.radians(ga))
    cx = c * cb
    cy = c * (ca - cb * cg) / sg
    return np.array([[a, 0, 0], [b * cg, b * sg, 0], [cx, cy, math.sqrt(c * c - cx * cx - cy * cy)]])


def params(rows):
    g = rows @ rows.T
    l = np.sqrt(np.diag(g))
    ang = [math.degrees(math.acos(g[j, k] / (l[j] * l[k]))) for j, k in ((1, 2), (0, 2), (0, 1))]
    return tuple(l) + tuple(ang)


def unimodular(rng, lo=-1, hi=1):
    while True:
        m = rng.integers(lo, hi + 1, size=(3, 3))
        if round(np.linalg.det(m)) == 1:
            return m


def lattices():
    """(name, primitive rows after a random unimodular change, Delaunay-reduced rows)."""
    out = []
    for kind in BRAVAIS:
        for seed in SEEDS:
            rng = np.random.default_rng(seed * 100 + BRAVAIS.index(kind))
            prim = np.array(CENTRING[kind[1]]) @ lattice_rows(conventional(kind, rng))
            mixed = unimodular(rng) @ unimodular(rng) @ prim
            red = spglib.delaunay_reduce(mixed)
            out.append((f"{kind}-{seed}", kind, mixed, red))
    return out


LATTICES = lattices()


def blocks(tool, commands):
    out = tool("legacy_lattice_tool", input_text="".join(c + "\n" for c in commands))
    res, cur = [], {}
    for line in out.splitlines():
        if line == "end":
            res.append(cur)
            cur = {}
            continue
        key, _, rest = line.partition(" ")
        if key in ("err", "text", "symbol"):
            cur[key] = rest[:-1]
        elif key == "axis":
            cur.setdefault("axes", []).append([float(x) for x in rest.split()])
        else:
            cur[key] = [float(x) for x in rest.split()]
    assert len(res) == len(commands)
    return res


def fmt(p):
    return " ".join(repr(float(x)) for x in p)


def niggli_form(g):
    return np.array([g[0, 0], g[1, 1], g[2, 2], 2 * g[1, 2], 2 * g[0, 2], 2 * g[0, 1]])


def metric(p):
    r = lattice_rows(p)
    return r @ r.T


def test_niggli_against_spglib_and_cctbx(tool):
    # One more small unimodular change on the reduced basis gives the
    # reduction work to do while the transformation stays within -2..2.
    inputs = []
    for name, kind, mixed, red in LATTICES:
        rng = np.random.default_rng(len(inputs) + 7)
        inputs.append((name, params(unimodular(rng) @ red)))
    res = blocks(tool, [f"niggli {fmt(p)}" for _, p in inputs])
    for (name, p), r in zip(inputs, res):
        assert r["err"].startswith("0"), name
        ours = niggli_form(np.array(r["GD"]).reshape(3, 3))
        sp = spglib.niggli_reduce(lattice_rows(p))
        ref_sp = niggli_form(sp @ sp.T)
        ref_cc = niggli_form(_metric6(uctbx.unit_cell(p).niggli_cell().metrical_matrix()))
        scale = ours[:3].max()
        np.testing.assert_allclose(ours, ref_sp, atol=2e-4 * scale, err_msg=name)
        np.testing.assert_allclose(ours, ref_cc, atol=2e-4 * scale, err_msg=name)
        m = np.array(r["trans"]).reshape(3, 3)
        if np.array_equal(m, np.eye(3)):
            continue
        assert round(np.linalg.det(m)) == 1, name
        assert np.all(np.abs(m) <= 2) and np.array_equal(m, np.round(m)), name
        mapped = params(m @ lattice_rows(p))
        assert sum(abs(x - y) for x, y in zip(mapped, r["cell"] + r["ang"])) < 0.3, name


def _metric6(mm):
    """cctbx's metrical matrix (aa, bb, cc, ab, ac, bc) as a 3 x 3 tensor."""
    aa, bb, cc, ab, ac, bc = mm
    return np.array([[aa, ab, ac], [ab, bb, bc], [ac, bc, cc]])


def twofold_count(uc, delta=3.0):
    g = lattice_symmetry.group(uc.niggli_cell(), max_delta=delta)
    return sum(1 for op in g.smx() if op.r().info().type() == 2), g


FAMILY = {"triclinic": "a", "monoclinic": "m", "orthorhombic": "o", "tetragonal": "t", "trigonal": "h",
          "hexagonal": "h", "cubic": "c"}


def bravais(g):
    """The Bravais type of cctbx's lattice group: family and centring letter."""
    sgi = sgtbx.space_group_info(group=g)
    return FAMILY[sgi.group().crystal_system().lower()] + sgi.type().lookup_symbol()[0]


def unify(symbol):
    if symbol in ("oA", "oB", "oC"):
        return "oC"
    if symbol in ("mA", "mC", "mI"):
        return "mC"
    return symbol


def test_twofold_axes_and_conventional_cell(tool):
    cmds = []
    for _, _, _, red in LATTICES:
        p = params(red)
        cmds += [f"twofold {fmt(p)} 3", f"conv {fmt(p)} 3"]
    res = blocks(tool, cmds)
    for i, (name, kind, _, red) in enumerate(LATTICES):
        p = params(red)
        tw, cv = res[2 * i], res[2 * i + 1]
        n, g = twofold_count(uctbx.unit_cell(p))
        assert tw["naxes"][0] == n, name
        lengths = [ax[3] for ax in tw.get("axes", [])]
        assert lengths == sorted(lengths), name
        assert all(ax[4] <= 3.0 and ax[5] in (1, 2) for ax in tw.get("axes", [])), name
        want = bravais(g)
        assert want == kind, name  # the lattice made is the lattice cctbx sees
        if want == "aP":
            assert cv["ok"] == [0] and cv["text"] == "Wrong number of two-fold axes!   0", name
            continue
        assert cv["ok"] == [1], (name, cv["text"])
        assert unify(cv["symbol"]) == unify(want), (name, cv["text"])
        std_lat, _, _ = spglib.standardize_cell((red, [[0, 0, 0]], [1]), to_primitive=False, no_idealize=True,
                                                symprec=1e-3)
        vol = abs(np.linalg.det(std_lat))
        assert cv["vol"][0] == pytest.approx(vol, rel=1e-4), name
        det = round(np.linalg.det(np.array(cv["transf"]).reshape(3, 3)))
        assert det == round(vol / cv["oldvol"][0]), name


def test_reciprocal_vector_lengths_against_gemmi(tool):
    cases = [((5, 6, 7, 80, 95, 100), (1, 2, 3)), ((3, 3, 5, 90, 90, 120), (2, -1, 1)),
             ((4, 5, 6, 60, 70, 129), (-1, 0, 2)), ((10, 10, 10, 90, 90, 90), (0, 0, 1))]
    cmds = []
    for p, h in cases:
        cmds += [f"cart R {fmt(h)} {fmt(p)}", f"cart BL {fmt(h)} {fmt(p)}"]
    res = blocks(tool, cmds)
    for i, (p, h) in enumerate(cases):
        inv_d = 1.0 / gemmi.UnitCell(*p).calculate_d(list(h))
        for r in res[2 * i:2 * i + 2]:
            assert np.linalg.norm(r["vec"]) == pytest.approx(inv_d, rel=2e-6), (p, h)


def test_volume_su_against_central_differences(tool):
    cases = [((5, 6, 7, 80, 95, 100), (0.01, 0.02, 0.03), (0.1, 0.2, 0.3)),
             ((5, 6, 7, 90, 90, 90), (0.01, 0.02, 0.03), (0.1, 0.2, 0.3)),
             ((4, 5, 6, 60, 70, 129), (0.002, 0.001, 0.003), (0.05, 0.02, 0.04)),
             ((3, 3, 5, 90, 90, 120), (0.001, 0.001, 0.002), (0, 0, 0.01)),
             ((5, 6, 7, 80, 95, 100), (0.01, 0.02, 0.03), (0, 0, 0))]
    res = blocks(tool, [f"volsu {fmt(p)} {fmt(sl)} {fmt(sa)}" for p, sl, sa in cases])

    def volume(q):
        ca, cb, cg = (math.cos(math.radians(x)) for x in q[3:])
        return q[0] * q[1] * q[2] * math.sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg)

    for (p, sl, sa), r in zip(cases, res):
        su = np.array(sl + sa)
        grad = []
        for k in range(6):
            h = 1e-6 * (p[k] if k < 3 else 1.0)
            up, dn = list(p), list(p)
            up[k] += h
            dn[k] -= h
            grad.append((volume(up) - volume(dn)) / (2 * h))
        want = math.sqrt(sum((g * s) ** 2 for g, s in zip(grad, su)))
        vol, vsu, setup_svol = r["volsu"]
        assert vol == pytest.approx(volume(p), rel=2e-6)
        assert vsu == pytest.approx(want, rel=1e-4), p
        if sum(sa) > 1e-5:
            assert setup_svol == pytest.approx(vsu, rel=1e-5), p


def test_transformation_search_undoes_random_matrices(tool):
    rng = np.random.default_rng(5)
    cmds, mats = [], []
    for name, kind, _, red in LATTICES[::4]:
        while True:
            m = rng.integers(-2, 3, size=(3, 3))
            if round(np.linalg.det(m)) == 1:
                break
        cmds.append(f"transf {fmt(params(red))} {fmt(params(m @ red))}")
        mats.append((name, red, m))
    for (name, red, m), r in zip(mats, blocks(tool, cmds)):
        assert r["found"] == [1], name
        got = np.array(r["mat"]).reshape(3, 3)
        assert round(np.linalg.det(got)) == 1
        a, b = params(got @ red), params(m @ red)
        assert sum(abs(x - y) for x, y in zip(a, b)) < 0.3, name
