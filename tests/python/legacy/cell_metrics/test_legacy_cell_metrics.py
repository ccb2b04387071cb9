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


# --- displacement parameters and rotations ---------------------------------

def aniso_cases():
    rng = np.random.default_rng(54)
    for name, p in CELLS.items():
        u = np.array([0.01, 0.02, 0.015, 0.002, -0.003, 0.001]) * rng.uniform(0.5, 2.0)
        yield name, p, u


def test_conversions_agree_with_cctbx(tool):
    cmds, want = [], []
    for name, p, u in aniso_cases():
        uc = uctbx.unit_cell(p)
        beta = adptbx.u_star_as_beta(adptbx.u_cif_as_u_star(uc, tuple(u)))
        b = [adptbx.u_as_b(x) for x in u]
        cmds += [f"conv u_betas {fmt(p)} {fmt(u)}", f"conv b_betas {fmt(p)} {fmt(b)}",
                 f"conv betas_u {fmt(p)} {fmt(beta)}", f"conv betas_b {fmt(p)} {fmt(beta)}",
                 f"conv u_b {fmt(p)} {fmt(u)}", f"conv b_u {fmt(p)} {fmt(b)}"]
        want += [beta, beta, u, b, b, u]
    for block, w in zip(run(tool, *cmds), want):
        got = parse_block(block)["v"]
        assert np.allclose(got, w, rtol=2e-6, atol=0), (got, w)


def test_u_equiv_agrees_with_cctbx(tool):
    cmds, want = [], []
    for name, p, u in aniso_cases():
        uc = uctbx.unit_cell(p)
        u_star = adptbx.u_cif_as_u_star(uc, tuple(u))
        cmds.append(f"ueq {fmt(p)} {fmt(u)}")
        want.append(adptbx.u_cart_as_u_iso(adptbx.u_star_as_u_cart(uc, u_star)))
    for block, w in zip(run(tool, *cmds), want):
        assert parse_block(block)["ueq"][0] == pytest.approx(w, rel=1e-5)


def test_rotation_agrees_with_scipy(tool):
    rng = np.random.default_rng(5)
    axes = rng.normal(size=(20, 3))
    angles = rng.uniform(-360, 360, 20)
    cmds = [f"rot {fmt(a)} {t!r}" for a, t in zip(axes, angles)]
    # with a cell the axis is in crystal components
    p = CELLS["triclinic"]
    cmds += [f"rot {fmt(a)} {t!r} {fmt(p)}" for a, t in zip(axes, angles)]
    rec = cells(tool, [(p, None, None)])[0]
    for k, block in enumerate(run(tool, *cmds)):
        a, t = axes[k % 20], angles[k % 20]
        if k >= 20:
            a = rec["Cr_Orth_cel"].astype(np.float64) @ a
        a = np.asarray(a, np.float32).astype(np.float64)
        want = Rotation.from_rotvec(a / np.linalg.norm(a) * math.radians(np.float32(t))).as_matrix()
        assert np.allclose(parse_block(block)["R"], want, atol=2e-6)


# --- listing -----------------------------------------------------------------

def listing_lines(rec):
    """The expected listing of a record from the tool's fields."""
    frame = {
        "BA": " =>  Cartesian frame: y // b; z is in the bc-plane; x is y ^ z = a*   ",
        "BC": " =>  Cartesian frame: y // b; x is in the ab-plane; z is x ^ y = c*   ",
        "AC": " =>  Cartesian frame: x // a; z is along c*; y is within the ab-plane   ",
        "CB": " =>  Cartesian frame: z // c; x is in the ac-plane; y is z ^ x = b*   ",
    }.get(rec["CarType"], " =>  Cartesian frame: z // c; y is in the bc-plane; x is along y ^ z = a*  ")

    def f(v, spec):
        return "".join(spec % x for x in v)

    c, a, rc, ra = rec["cell"], rec["ang"], rec["rcell"], rec["rang"]
    lines = ["", "        Metric information:", "        -------------------", "",
             " => Direct cell parameters:", "",
             "         a = %12.4f      b = %12.4f      c = %12.4f" % tuple(c),
             "     alpha = %12.3f   beta = %12.3f  gamma = %12.3f" % tuple(a),
             "                        Direct Cell Volume = %12.4f" % rec["vol"][0], "",
             " => Reciprocal cell parameters:", "",
             "         a*= %12.6f      b*= %12.6f      c*= %12.6f" % tuple(rc),
             "     alpha*= %12.3f   beta*= %12.3f  gamma*= %12.3f" % tuple(ra),
             "                    Reciprocal Cell Volume = %12.8f" % rec["rvol"][0], "",
             " => Direct and Reciprocal Metric Tensors:", "",
             "                   GD                                       GR"]
    lines += [f(rec["GD"][i], "%12.4f") + " " * 6 + f(rec["GR"][i], "%12.6f") for i in range(3)]
    lines += ["", frame, "",
              "     Crystal_to_Orthonormal_Matrix              Orthonormal_to_Crystal Matrix",
              "              Cr_Orth_cel                               Orth_Cr_cel  "]
    lines += [f(rec["Cr_Orth_cel"][i], "%12.4f") + " " * 6 + f(rec["Orth_Cr_cel"][i], "%12.6f") for i in range(3)]
    lines += ["", "     Busing-Levy B-matrix: Hc=B.H            Inverse of the Busing-Levy B-matrix",
              "                BL_M                                      BL_Minv  "]
    lines += [f(rec["BL_M"][i], "%12.6f") + " " * 6 + f(rec["BL_Minv"][i], "%12.4f") for i in range(3)]
    return lines


def test_listing_lines(tool, tmp_path):
    cases = [(CELLS["cubic"], None), (CELLS["triclinic"], "CA"), (CELLS["triclinic"], "A"),
             (CELLS["triclinic"], "b"), (CELLS["triclinic"], "BA"), (CELLS["triclinic"], "CB")]
    recs = cells(tool, [(p, code, None) for p, code in cases])
    blocks = run(tool, *[f"list {fmt(p)} {code or '-'}" for p, code in cases])
    frames = set()
    for rec, block in zip(recs, blocks):
        want = listing_lines(rec)
        # 30 items: the three matrix pairs take three lines each
        assert len(block) == 36
        assert block == want
        for i in (19, 20, 21, 27, 28, 29, 33, 34, 35):
            assert len(block[i]) == 78
        frames.add(block[23])
    assert len(frames) == 5  # every frame line once
    cube = blocks[0]
    assert cube[6] == "         a =      10.0000      b =      10.0000      c =      10.0000"
    assert cube[14].endswith("  0.00100000")
    assert cube[19].startswith("    100.0000")
    assert cube[23] == " =>  Cartesian frame: z // c; y is in the bc-plane; x is along y ^ z = a*  "
    # to a unit: the same text in the file, nothing on standard output
    out = tmp_path / "cell.lis"
    block = run(tool, f"list {fmt(CELLS['triclinic'])} A {out}")[0]
    assert block == []
    assert out.read_text().split("\n")[:-1] == blocks[2]


def test_listing_overflow_prints_asterisks(tool):
    block = run(tool, f"list {fmt((1.0e7, 20, 30, 90, 90, 90))} -")[0]
    assert block[6] == "         a = ************      b =      20.0000      c =      30.0000"


# --- plane basis from a direction ----------------------------------------------

def zone(tool, cases):
    """cases: (limit, uvw, params, direct); returns (ok, layer, uvw, vec1, vec2)."""
    cmds = [f"zone {lim!r} {u[0]} {u[1]} {u[2]} {fmt(p)}" + (" direct" if d else "")
            for lim, u, p, d in cases]
    out = []
    for block in run(tool, *cmds):
        z = parse_block(block)["zone"]
        out.append((bool(z[0]), z[1], tuple(z[2:5]), tuple(z[5:8]), tuple(z[8:11])))
    return out


def nearest(x):
    return float(np.floor(np.float32(x) + np.float32(0.5)))


def shortest_pair(w, s):
    """The shortest of the vectors w (squared lengths s) and the shortest one
    not collinear with it (None when there is none)."""
    if len(w) == 0:
        return None, None
    order = np.argsort(s, kind="stable")
    best = w[order[0]]
    second = next((w[k] for k in order if np.any(np.cross(w[k], best) != 0)), None)
    return best, second


# Zones whose shortest vectors lie beyond the cap 3m of the search ranges:
# direct mode, the plane (100) of a cell with alpha near 180 and b : c = 4 : 5,
# where (0, 5, 4) is far shorter than any vector within the ranges.
CAP_EXCLUDED = [(10.0, (1, 0, 0), (5, 4, 5, 179, 90, 90), True)]


def test_zone_basis_against_brute_force(tool):
    rng = np.random.default_rng(23)
    cases = []
    while len(cases) < 80:
        lengths = rng.uniform(3, 12, 3)
        angles = rng.uniform(65, 115, 3)
        p = tuple(np.float32(np.concatenate([lengths, angles])).astype(float))
        if not np.isfinite(volume(p)) or volume(p) < 0.3 * np.prod(lengths):
            continue
        u = rng.integers(-3, 4, 3)
        if not u.any():
            continue
        direct = len(cases) % 2 == 1
        limit = float(np.float32(rng.uniform(8, 20) if direct else rng.uniform(0.6, 2.0)))
        cases.append((limit, tuple(int(x) for x in u), p, direct))
    cases += CAP_EXCLUDED
    excluded = []
    for (limit, u, p, direct), (ok, layer, zu, v1, v2) in zip(cases, zone(tool, cases)):
        assert layer == 0 and zu == u
        uc = uctbx.unit_cell(p)
        g = smat(uc.metrical_matrix() if direct else uc.reciprocal_metrical_matrix())
        lim2 = limit ** 2 if direct else 1 / limit ** 2
        m = max(abs(x) for x in u)
        reach = [nearest(limit / x + 1 if direct else x / limit + 1) for x in p[:3]]
        box = int(2 * max(reach)) + 1
        r = np.arange(-box, box + 1)
        w = np.stack(np.meshgrid(r, r, r, indexing="ij"), -1).reshape(-1, 3)
        w = w[(w @ np.array(u) == 0) & np.any(w != 0, axis=1)]
        s = np.einsum("ij,jk,ik->i", w, g, w)
        keep = s <= lim2 * (1 + 1e-6)
        w, s = w[keep], s[keep]
        # the search ranges: the two components other than the pivot
        piv = int(np.argmax(np.abs(u)))
        others = [k for k in range(3) if k != piv]
        caps = np.array([min(3 * m, reach[k]) for k in others])
        inside = np.all(np.abs(w[:, others]) <= caps, axis=1)
        best, second = shortest_pair(w[inside], s[inside])
        gbest, gsecond = shortest_pair(w, s)

        def q(v):
            return float(np.asarray(v) @ g @ np.asarray(v))

        if gbest is not None and (best is None or q(gbest) < q(best) * (1 - 1e-5)
                                  or (gsecond is not None and (second is None
                                                               or q(gsecond) < q(second) * (1 - 1e-5)))):
            excluded.append((limit, u, p, direct))
        if best is None:
            assert not ok and v1 == (71, 121, 113) and v2 == (117, 91, -111)
            continue
        assert ok == (second is not None)
        assert q(v1) == pytest.approx(q(best), rel=1e-5), (u, p, direct, v1, best)
        assert np.dot(v1, u) == 0
        if second is not None:
            assert q(v2) == pytest.approx(q(second), rel=1e-5), (u, p, direct, v2, second)
            assert np.dot(v2, u) == 0 and np.any(np.cross(v1, v2) != 0)
        else:
            assert v2 == (71, 121, 113)
    assert excluded == CAP_EXCLUDED


# --- derivatives of the orthogonalisation matrix ------------------------------

def frame_matrix(p, frame):
    """The "CA" or "AC" crystal-to-orthonormal matrix in double precision,
    angles in radians."""
    a, b, c, al, be, ga = p
    ca, cb, cg = np.cos([al, be, ga])
    sa, sb, sg = np.sin([al, be, ga])
    if frame == "CA":
        cgs = (ca * cb - cg) / (sa * sb)
        return np.array([[a * sb * math.sqrt(1 - cgs ** 2), 0, 0],
                         [-a * sb * cgs, b * sa, 0],
                         [a * cb, b * ca, c]])
    cas = (cb * cg - ca) / (sb * sg)
    return np.array([[a, b * cg, c * cb],
                     [0, b * sg, -c * sb * cas],
                     [0, 0, c * sb * math.sqrt(1 - cas ** 2)]])


def test_derivatives_equal_central_differences(tool):
    names = list(CELLS)
    items = [(CELLS[n], f) for n in names for f in ("CA", "AC")]
    recs = cells(tool, [(p, f, None) for p, f in items])
    blocks = run(tool, *[f"deriv {fmt(p)} {f}" for p, f in items])
    for (p, frame), rec, block in zip(items, recs, blocks):
        got = parse_block(block)
        assert not got["err"]
        q = np.array(p, float)
        q[3:] = np.radians(q[3:])
        close(rec["Cr_Orth_cel"], frame_matrix(q, frame))
        for k in range(6):
            h = 1e-6 * (q[k] if k < 3 else 1.0)
            up, dn = q.copy(), q.copy()
            up[k] += h
            dn[k] -= h
            fd = (frame_matrix(up, frame) - frame_matrix(dn, frame)) / (2 * h)
            scale = max(np.max(np.abs(fd)), 1.0)
            assert np.allclose(got["D"][k], fd, rtol=0, atol=2e-5 * scale), (p, frame, k, got["D"][k], fd)


# --- binary record -------------------------------------------------------------

FLOAT_FIELDS = [("cell", 3), ("ang", 3), ("scell", 3), ("sang", 3), ("rcell", 3), ("rang", 3),
                ("GD", 9), ("GR", 9), ("Cr_Orth_cel", 9), ("Orth_Cr_cel", 9), ("BL_M", 9), ("BL_Minv", 9),
                ("vol", 1), ("rvol", 1)]


def column_major(rec, key):
    v = np.asarray(rec[key], np.float32)
    return v.T.reshape(-1) if v.shape == (3, 3) else v.reshape(-1)


def record_bytes(rec):
    data = b"".join(struct.pack(f"<{n}f", *column_major(rec, key)) for key, n in FLOAT_FIELDS)
    return data + rec["CarType"].encode()


def framed(data, lead=None, tail=None):
    n = len(data)
    return struct.pack("<I", n if lead is None else lead) + data + struct.pack("<I", n if tail is None else tail)


def test_written_record_layout_and_round_trip(tool, tmp_path):
    f = tmp_path / "cells.bin"
    p1, p2 = CELLS["triclinic"], CELLS["hexagonal"]
    run(tool, f"writebin {f} {fmt(p1)} A", f"writebin {f} {fmt(p2)} -")
    raw = f.read_bytes()
    assert len(raw) == 2 * (298 + 8)
    want1, want2 = cells(tool, [(p1, "A", None), (p2, None, None)])
    (n,) = struct.unpack_from("<I", raw, 0)
    assert n == 298 and struct.unpack_from("<I", raw, 302) == (298,)
    body = raw[4:302]
    at = 0
    for key, count in FLOAT_FIELDS:
        assert np.array_equal(np.array(struct.unpack_from(f"<{count}f", body, at), np.float32),
                              column_major(want1, key)), key
        at += 4 * count
    assert at == 296 and body[296:298] == b"AC"
    assert raw == framed(record_bytes(want1)) + framed(record_bytes(want2))
    # read back in order into a record whose aux and svol stay as they were
    b1, b2 = [parse_block(b) for b in _split_reads(run(tool, f"readbin {f} 2")[0])]
    for got, want in ((b1, want1), (b2, want2)):
        assert got["ok"][0] == 1
        for key, _ in FLOAT_FIELDS:
            assert np.array_equal(got[key], want[key]), key
        assert got["CarType"] == want["CarType"]
        assert list(got["aux"]) == [1, 2, 3, 4, 5, 6] and got["svol"][0] == 7


def _split_reads(block):
    """The records of one readbin command, each starting at its "ok" line."""
    out = []
    for line in block:
        if line.startswith("ok "):
            out.append([])
        out[-1].append(line)
    return out


def test_reading_files_made_here(tool, tmp_path):
    src = cells(tool, [(CELLS["triclinic"], "BA", None)])[0]
    body = record_bytes(src)
    before = cells(tool, [((1, 1, 1, 90, 90, 90), None, None)])[0]
    first_six = ["cell", "ang", "scell", "sang", "rcell", "rang"]
    every = [k for k, _ in FLOAT_FIELDS]
    cases = {
        # name: (file bytes, reads, [(ok, fields with the new values)])
        "empty": (b"", 1, [(0, [])]),
        "short_100": (framed(body[:100]), 1, [(0, first_six)]),
        "long_400": (framed(body + bytes(range(102))) + framed(body), 2, [(1, every), (1, every)]),
        "two": (framed(body) * 2, 3, [(1, every), (1, every), (0, every)]),
        "huge_mark": (struct.pack("<I", 2 ** 31 - 1), 1, [(0, [])]),
        "negative_mark": (struct.pack("<i", -8) + body + struct.pack("<i", -8), 1, [(0, [])]),
        "bad_tail": (framed(body, tail=297), 1, [(0, every)]),
        "file_ends_inside": (struct.pack("<I", 298) + body[:150], 1, [(0, first_six + ["GD", "GR"])]),
    }
    for name, (data, reads, expect) in cases.items():
        f = tmp_path / f"{name}.bin"
        f.write_bytes(data)
        recs = [parse_block(b) for b in _split_reads(run(tool, f"readbin {f} {reads}")[0])]
        assert len(recs) == reads
        for rec, (ok, new) in zip(recs, expect):
            assert rec["ok"][0] == ok, name
            for key in every:
                want = src if key in new else before
                assert np.array_equal(rec[key], want[key]), (name, key)
            assert rec["CarType"] == ("BA" if new == every else "CA"), name
            assert list(rec["aux"]) == [1, 2, 3, 4, 5, 6] and rec["svol"][0] == 7
