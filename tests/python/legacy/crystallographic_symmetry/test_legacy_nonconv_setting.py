"""The change of a space group of the older symmetry module to a
non-conventional setting against cctbx: for a table of groups and of
transformations, given as rows of the matrix and, transposed, with the kinds
"IT" and "it" ("It" reads rows), the operators modulo the new lattice equal
those of cctbx's change_basis, and so do the lattice letter, the
centrosymmetry and the centre. The driver is
tests/legacy/crystallographic_symmetry/legacy_nonconv_setting_tool.cpp.
"""
import os
import re
from fractions import Fraction

import gemmi
import numpy as np
import pytest
from cctbx import sgtbx

import test_legacy_magnetic_setting as magnetic
from test_legacy_magnetic_setting import BASIS, CELL, COEFFICIENT, INVERSE, ORIGIN, READ_WHOLE, ROTATION, setting_text

TOOL = "legacy_nonconv_setting_tool"
DEN = 48

GROUPS = ["P 1 21/c 1", "C 1 2/c 1", "P m m m", "I 41/a m d :1", "I 41/a m d :2", "R -3 m :H",
          "F d -3 m :1", "F d -3 m :2", "P 63/m m c", "P 4/n :1", "P -1"]

# Rows of the matrix (new basis vectors in the old ones) and the origin.
TRANSFORMS = [
    ("identity", [[1, 0, 0], [0, 1, 0], [0, 0, 1]], [0, 0, 0]),
    ("origin", [[1, 0, 0], [0, 1, 0], [0, 0, 1]], [Fraction(1, 4), 0, Fraction(1, 2)]),
    # used moved into the cell, where single precision holds its fraction
    ("origin outside the cell", [[1, 0, 0], [0, 1, 0], [0, 0, 1]], [-Fraction(1, 8), Fraction(5, 4), 3]),
    ("a+b,-a+b,c", [[1, 1, 0], [-1, 1, 0], [0, 0, 1]], [0, 0, 0]),
    ("doubling", None, [0, 0, 0]),
    ("I primitive", [[-Fraction(1, 2), Fraction(1, 2), Fraction(1, 2)], [Fraction(1, 2), -Fraction(1, 2), Fraction(1, 2)],
                     [Fraction(1, 2), Fraction(1, 2), -Fraction(1, 2)]], [0, 0, 0]),
    ("R rhombohedral", [[Fraction(2, 3), Fraction(1, 3), Fraction(1, 3)], [-Fraction(1, 3), Fraction(1, 3), Fraction(1, 3)],
                        [-Fraction(1, 3), -Fraction(2, 3), Fraction(1, 3)]], [0, 0, 0]),
    # three times the primitive cell of I: centring vectors as the basis, of
    # determinant 13.5 and 27 lattice points
    ("I primitive tripled", [[-Fraction(3, 2), Fraction(3, 2), Fraction(3, 2)], [Fraction(3, 2), -Fraction(3, 2), Fraction(3, 2)],
                             [Fraction(3, 2), Fraction(3, 2), -Fraction(3, 2)]], [Fraction(1, 4), -Fraction(5, 4), 0]),
    # a cell of 27 times the volume (up to 108 lattice points, 5184
    # operators), and a left-handed doubled cell, whose lattice points come
    # from the columns alone
    ("tripled", [[3, 0, 0], [0, 3, 0], [0, 0, 3]], [Fraction(3, 4), 0, 0]),
    ("doubled, left-handed", [[2, 0, 0], [0, -2, 0], [0, 0, 2]], [Fraction(1, 4), 0, 0]),
]


def key(rot, tr):
    r = tuple(int(v) for v in np.round(np.asarray(rot, dtype=float)).astype(int).reshape(-1))
    t = tuple(int(v) for v in np.round(np.asarray(tr, dtype=float) * DEN).astype(int) % DEN)
    return r, t


def group_request(symbol, rows, origin, kind):
    """The group as the module holds it: reduced set (identity first, proper
    rotations of a centric group), inverted half, centred copies."""
    sg = gemmi.SpaceGroup(symbol)
    go = sg.operations()
    ops = [op for op in go.sym_ops]
    inversion = [op for op in ops if np.array_equal(np.array(op.rot) // gemmi.Op.DEN, -np.eye(3, dtype=int))]
    if inversion:
        t0 = np.array(inversion[0].tran) / gemmi.Op.DEN
        reduced = [op for op in ops if round(np.linalg.det(np.array(op.rot) / gemmi.Op.DEN)) == 1]
        centred = 2 if not t0.any() else 0
        centre = t0 / 2
    else:
        reduced, centred, centre = ops, 1, np.zeros(3)
    reduced.sort(key=lambda op: op.triplet() != "x,y,z")
    full = list(reduced)
    if inversion:
        full += [inversion[0] * op for op in reduced]
    cen = [c for c in go.cen_ops[1:]]
    full += [op.translated(c).wrap() for c in cen for op in list(full)]
    lattice = ";".join(" ".join(str(v / gemmi.Op.DEN) for v in c) for c in cen)
    letter = symbol[0]
    m = np.array(rows, dtype=float)
    if kind in ("IT", "it", "It"):
        m = m.T
    fields = ["nonconv", " ".join(repr(float(v)) for v in m.reshape(-1)),
              " ".join(repr(float(v)) for v in origin), kind or "-", str(sg.number), sg.xhm(), sg.hall.strip(),
              letter, "x" + letter, str(centred), " ".join(repr(float(v)) for v in centre), str(len(reduced)),
              ";".join(op.triplet() for op in full), lattice]
    return "|".join(fields) + "\n"


def cctbx_group(symbol, rows, origin):
    P = np.array(rows, dtype=float).T
    Q = np.linalg.inv(P)
    o = np.array([float(v) for v in origin])
    r = sgtbx.rot_mx([int(v) for v in np.round(Q * 12).astype(int).reshape(-1)], 12)
    t = sgtbx.tr_vec([int(v) for v in np.round(-Q @ o * 144).astype(int)], 144)
    cb = sgtbx.change_of_basis_op(sgtbx.rt_mx(r, t).new_denominators(12, 144))
    hall = sgtbx.space_group_symbols(symbol.replace(" :", ":")).hall()
    return sgtbx.space_group(hall, t_den=144).change_basis(cb)


def parse(line):
    f = line.split("|")
    ops = []
    for item in f[11].split(";") if f[11] else []:
        v = [float(x) for x in item.split()]
        ops.append((np.array(v[:9]).reshape(3, 3), np.array(v[9:12])))
    return {"err": f[0], "message": f[1], "letter": f[2], "lattice_symbol": f[3], "num_lat": int(f[4]),
            "lattice": f[5], "centred": int(f[6]), "centre": np.array([float(v) for v in f[7].split()]),
            "centre_text": f[8], "numops": int(f[9]), "multip": int(f[10]), "ops": ops,
            "texts": f[12].split(";") if f[12] else [], "setting": f[13], "hall": f[14], "symbol": f[15],
            "ghall": f[16]}


DOUBLINGS = [[[2, 0, 0], [0, 1, 0], [0, 0, 1]], [[1, 0, 0], [0, 1, 0], [0, 0, 2]], [[2, 0, 0], [0, 2, 0], [0, 0, 2]]]


def integral(symbol, rows):
    """Whether the group's rotations stay integral in the new cell."""
    P = np.array(rows, dtype=float).T
    Q = np.linalg.inv(P)
    rots = [np.array(op.rot) / gemmi.Op.DEN for op in gemmi.SpaceGroup(symbol).operations().sym_ops]
    return all(np.allclose(Q @ r @ P, np.round(Q @ r @ P)) for r in rots)


def doubling_of(symbol):
    """The first doubled cell in which the group's rotations stay integral."""
    for rows in DOUBLINGS:
        if integral(symbol, rows):
            return rows
    raise AssertionError(symbol)


def test_settings_agree_with_cctbx(tool):
    cases, requests = [], []
    for symbol in GROUPS:
        for name, rows, origin in TRANSFORMS:
            if name.startswith("I primitive") and not symbol.startswith("I"):
                continue
            if name == "R rhombohedral" and not symbol.startswith("R"):
                continue
            if name == "tripled" and symbol.startswith("R"):
                continue  # (its translations in ninths: no 48th, nor a text gemmi reads)
            if name == "doubling":
                rows = doubling_of(symbol)
            if not integral(symbol, rows):
                continue  # no cell of the group's lattice (a+b,-a+b,c of a hexagonal group)
            for kind in (None, "IT", "it", "It"):
                if kind == "It" and name != "a+b,-a+b,c":
                    continue
                cases.append((symbol, name, rows, origin, kind))
                requests.append(group_request(symbol, rows, origin, kind))
    out = tool(TOOL, input_text="".join(requests)).splitlines()
    assert len(out) == len(cases)
    for (symbol, name, rows, origin, kind), line in zip(cases, out):
        ans = parse(line)
        label = (symbol, name, kind)
        # "It" is no kind: the transposed rows are read as rows.
        used = np.array(rows, dtype=float).T.tolist() if kind == "It" else rows
        ref = cctbx_group(symbol, used, origin)
        assert (ans["err"], ans["message"]) == ("0", ""), label
        got = {key(r, t) for r, t in ans["ops"]}
        want = {key(np.array(op.r().as_double()).reshape(3, 3), op.t().as_double()) for op in ref.all_ops()}
        assert ans["multip"] == len(ans["ops"]) == ref.order_z(), label
        assert got == want, label
        assert ans["num_lat"] == ref.n_ltr(), label
        conventional = ref.conventional_centring_type_symbol().strip("\x00") or "Z"
        if ref.n_ltr() == 1:
            conventional = "P"
        assert ans["letter"] == conventional, label
        assert ans["lattice_symbol"] == "x" + conventional
        if not ref.is_centric():
            assert ans["centred"] == 1 and ans["centre_text"] == "Acentric", label
        elif ref.is_origin_centric():
            assert ans["centred"] == 2 and not ans["centre"].any(), label
            assert ans["centre_text"] == "Centric, -1 at (0,0,0)"
        else:
            assert ans["centred"] == 0, label
            inversions = {key(r, t)[1] for r, t in ans["ops"] if np.allclose(r, -np.eye(3))}
            assert key(np.eye(3), 2 * ans["centre"])[1] in inversions, label
            assert ans["centre_text"].startswith("Centric, -1 at (")
        # The texts read back as the operators.
        for (r, t), text in zip(ans["ops"], ans["texts"]):
            assert key(r, t) == key(np.array(gemmi.Op(text).rot) / gemmi.Op.DEN,
                                    np.array(gemmi.Op(text).tran) / gemmi.Op.DEN), (label, text)
        assert ans["setting"].startswith("a'=") and " det:" in ans["setting"]
        assert ans["hall"].startswith("From:")
        assert ans["ghall"].split()[0].lstrip("-") == ans["letter"], (label, ans["ghall"])


def test_edge_cases(tool):
    identity = [[1, 0, 0], [0, 1, 0], [0, 0, 1]]
    out = tool(TOOL, input_text="".join([
        group_request("P -1", identity, [0, 0, 0], None),
        group_request("P -1", identity, [Fraction(1, 4), Fraction(1, 4), Fraction(1, 4)], None),
        group_request("P 1 21/c 1", [[1, 0, 0], [0, 1, 0], [0, 0, 2]], [0, 0, 0], None),
        group_request("P m m m", [[1, 0, 0], [0, 1, 0], [1, 0, 0]], [0, 0, 0], None),
        group_request("P m m m", [[1, 0, 0], [0, -1, 0], [0, 0, 1]], [0, 0, 0], None),
    ])).splitlines()
    a, b, c, d, e = (parse(line) for line in out)
    assert (a["symbol"], a["hall"], a["ghall"], a["centred"]) == ("P-1", "From:-P 1", "-P", 2)
    assert a["setting"] == "a'=a, b'=b, c'=c  -> Origin: (0,0,0) det:   1.00"
    assert (b["centred"], b["centre_text"], b["ghall"]) == (0, "Centric, -1 at (1/4,1/4,1/4)", "P -1(1/4,1/4,1/4)")
    assert np.allclose(b["centre"], [0.25, 0.25, 0.25])
    assert (c["letter"], c["num_lat"], c["multip"], c["lattice"]) == ("Z", 2, 8, "0 0 0;0 0 0.5")
    assert c["setting"].endswith(" det:   2.00")
    assert (d["err"], d["message"], d["multip"], d["ops"]) == ("1", "Inversion Matrix Failed on: Setting_Change_NonConv", 0, [])
    # A negative determinant skips the search of new centring vectors.
    assert (e["err"], e["letter"], e["num_lat"], e["multip"]) == ("0", "P", 1, 8)


def test_cells_refused_and_cells_of_many_lattice_points(tool):
    # a new basis vector that is no lattice translation (a/2: the cell of
    # 331b took 1.2 s to refuse its centring vectors; a/2 alone gave P 1 on a
    # cell of half the period), an origin whose fraction single precision
    # cannot hold (25000000.25: P -1 with its centre at the origin, and
    # "***" in the setting); then a cell of 192 lattice points, whose search
    # ran over 192^3 candidates
    identity = [[1, 0, 0], [0, 1, 0], [0, 0, 1]]
    out = tool(TOOL, input_text="".join([
        group_request("P 1", [[Fraction(1, 2), 0, 0], [0, 331, 0], [0, 0, 1]], [0, 0, 0], None),
        group_request("P -1", [[Fraction(1, 2), 0, 0], [0, 1, 0], [0, 0, 1]], [0, 0, 0], None),
        group_request("P -1", identity, [0, 0, Fraction(100000001, 4)], None),
        group_request("P 1 21/c 1", identity, [0, -256, 0], None),
        group_request("P 1", [[1, 0, 0], [0, 1, 0], [0, 0, 192]], [0, 0, 0], None),
        group_request("P -1", [[1, 0, 0], [0, 1, 0], [-39, 17, 32]], [0, 0, 0], None),
    ])).splitlines()
    basis, basis_p1, origin, bound, large, coefficients = (parse(line) for line in out)
    for ans, setting in ((basis, "a/2,331b,c;0,0,0"), (basis_p1, "a/2,b,c;0,0,0")):
        assert (ans["err"], ans["message"], ans["multip"], ans["ops"]) == ("1", BASIS.format(setting), 0, [])
    # (25000000.25 is held as 25000000)
    for ans, setting in ((origin, "a,b,c;0,0,25000000"), (bound, "a,b,c;0,-256,0")):
        assert (ans["err"], ans["message"], ans["multip"]) == ("1", ORIGIN.format(setting), 0)
    assert (large["err"], large["letter"], large["num_lat"], large["multip"]) == ("0", "Z", 192, 192)
    assert {key(np.eye(3), [0, 0, Fraction(k, 192)])[1] for k in range(192)} == {key(r, t)[1] for r, t in large["ops"]}
    # a basis of large coefficients: its lattice points come out below -10
    # before they are reduced, and were listed twice (63 for 32)
    want = set()
    Q = np.linalg.inv(np.array([[1, 0, 0], [0, 1, 0], [-39, 17, 32]], dtype=float).T)
    for k in range(32):
        want.add(key(np.eye(3), Q @ np.array([0.0, 0.0, k]))[1])
    assert (coefficients["err"], coefficients["num_lat"], coefficients["multip"]) == ("0", 32, 64)
    assert {key(r, t)[1] for r, t in coefficients["ops"] if np.allclose(r, np.eye(3))} == want
    # cells of more lattice points than the 192 a cell can hold (|det| times
    # the old cell's points, a left-handed one too) are refused before any is
    # searched
    too_large = [("P 1", [[1, 0, 0], [0, 1, 0], [0, 0, 193]], 193, "a,b,193c;0,0,0"),
                 ("P 1", [[1, 0, 0], [0, 1, 0], [0, 0, -193]], 193, "a,b,-193c;0,0,0"),
                 ("F m -3 m", [[4, 0, 0], [0, 4, 0], [0, 0, 4]], 256, "4a,4b,4c;0,0,0"),
                 ("I m -3 m", [[1, 0, 0], [0, 1, 0], [0, 0, 97]], 194, "a,b,97c;0,0,0")]
    out = tool(TOOL, input_text="".join(group_request(g, rows, [0, 0, 0], None) for g, rows, _, _ in too_large))
    for (g, rows, points, setting), line in zip(too_large, out.splitlines()):
        ans = parse(line)
        assert (ans["err"], ans["message"], ans["multip"], ans["ops"]) == (
            "1", CELL.format(points, setting), 0, []), (g, rows)


# --- against the exact change, in fractions ----------------------------------

def exact_nonconv(symbol, rows, origin):
    """The group in the new setting in exact fractions: (lattice points,
    operators as (rotation by rows, translation modulo 1)), its new rotations
    (of the operators of the old setting), P and Q."""
    from test_legacy_magnetic_setting import apply, generated_points, inverse3, product
    P = [[Fraction(rows[j][i]) for j in range(3)] for i in range(3)]
    Q = inverse3(P)
    o = [Fraction(v) for v in origin]
    frac = lambda v: tuple(x - (x.numerator // x.denominator) for x in v)
    go = gemmi.SpaceGroup(symbol).operations()
    cen = [[Fraction(int(x), gemmi.Op.DEN) for x in c] for c in go.cen_ops]
    gens = [frac(apply(Q, e)) for e in ([1, 0, 0], [0, 1, 0], [0, 0, 1])] + [frac(apply(Q, c)) for c in cen]
    points = generated_points(gens, cap=200)
    group, rotations = set(), []
    for op in go.sym_ops:
        R = [[Fraction(int(v), gemmi.Op.DEN) for v in row] for row in op.rot]
        rr = product(Q, product(R, P))
        rotations.append(rr)
        t = [Fraction(int(v), gemmi.Op.DEN) for v in op.tran]
        tn = apply(Q, [t[i] + apply(R, o)[i] - o[i] for i in range(3)])
        for c in cen:
            tc = apply(Q, c)
            for w in points:
                group.add((tuple(v for row in rr for v in row), frac([tn[i] + tc[i] + w[i] for i in range(3)])))
    return points, group, rotations, P, Q


def near_mod1(a, b, tol=2e-5):
    d = np.asarray(a, dtype=float) - np.asarray(b, dtype=float)
    return bool((np.abs(d - np.round(d)) < tol).all())


def check_exact(ans, exact, label):
    """The answer is the exact group: as many lattice points, each operator
    within single precision of exactly one exact operator and every exact
    one met; every text read back as its operator."""
    from test_legacy_magnetic_setting import reads_as
    points, group, _, _, _ = exact
    assert (ans["err"], ans["message"]) == ("0", ""), label
    assert ans["num_lat"] == len(points), label
    assert ans["multip"] == len(ans["ops"]) == len(group), label
    by_rot = {}
    for r, t in group:
        by_rot.setdefault(tuple(float(v) for v in r), []).append(t)
    seen = set()
    for r, t in ans["ops"]:
        cands = [k for k in by_rot if np.abs(np.array(k) - r.reshape(-1)).max() < 1e-5]
        assert len(cands) == 1, (label, r)
        hits = [e for e in by_rot[cands[0]] if near_mod1(t, e)]
        assert len(hits) == 1 and (cands[0], hits[0]) not in seen, (label, r, t)
        seen.add((cands[0], hits[0]))
    assert len(ans["texts"]) == len(ans["ops"]), label
    for (r, t), text in zip(ans["ops"], ans["texts"]):
        assert len(text) <= 50 and reads_as(text, r, t), (label, text)


def refusal_is_real(ans, exact, nlat, label):
    """A refusal names a reason the setting has, and the setting whole (as
    the magnetic setting change names it), and leaves the record at its
    initial values."""
    from test_legacy_magnetic_setting import read_op_text
    points, group, rotations, P, Q = exact if exact else (None, None, None, None, None)
    m = ans["message"]
    assert ans["err"] == "1" and (ans["multip"], ans["ops"], ans["texts"], ans["num_lat"]) == (0, [], [], 1), (label, m)
    if m == "Inversion Matrix Failed on: Setting_Change_NonConv":
        assert exact is None, label
        return
    assert exact is not None, (label, m)
    named = setting_text(label[1], label[2])
    cut = lambda text: text[:150].rstrip()
    entries = [abs(v) for r in rotations for row in r for v in row]
    det = abs(np.linalg.det(np.array(P, dtype=float)))
    if m == cut(COEFFICIENT.format(named)):
        assert max(abs(v) for row in P for v in row) >= 2 ** 24, label
    elif m == cut(INVERSE.format(named)):
        assert max(abs(v) for row in Q for v in row) >= 1000, label
    elif m == cut(ROTATION.format(named)):
        assert max(entries) >= 10, label
    elif m == cut(CELL.format(round(det * nlat), named)):
        assert det * nlat > 192.5, label
    elif m == cut(BASIS.format(named)):
        assert any(v.denominator != 1 for row in P for v in row), label
    elif m == cut(ORIGIN.format(named)):
        assert max(abs(v) for v in label[2]) >= 256, label
    elif m.startswith("the operator "):
        # (the record's 150 characters hold the message)
        found = re.match(r"the operator (\S+) of the new setting needs (\d+) characters", m)
        text, need = found.groups()
        assert (m + " " * 150)[:150] == ((f"the operator {text} of the new setting needs {need} characters, more than "
                                         "the 50 an operator text holds") + " " * 150)[:150], label
        assert len(text) == int(need) > 50 and read_op_text(text) is not None, label
    elif m.startswith((" Fraction not read whole", " Coefficient not read whole")):
        # a generator text of a rotation the operator reader cannot hold
        assert any(v.denominator != 1 for v in entries), (label, m)
    else:
        raise AssertionError((label, m))


# The settings of the faults met: texts cut at 50 characters inside a
# translation (F d -3 c on a-b,a+b,2c;1/16,0,1/8: z+0.96 for z+31/32), or
# written "****x"; wrong groups of single precision (P 41 on
# a,-4333a+b,c;3/10,0,1/3 gave an entry -18774888 for -4333^2 and a
# translation 0.599975586 for 0.6; group 53 on 49999b-5c,a,4539909b-454c gave
# 32 operators and 4 lattice points where the cell holds 1); refusals for a
# wrong reason (settings of determinant 1 whose inverse has coefficients of
# 1000 or more, "Inversion Matrix Failed" or "Too many centring vectors"); and
# the refusals of the operator reader after the group was built, which left
# the record filled. (group, rows, origin, the message's start or None)
# The refusals, named as the magnetic setting change names them: the
# setting whole (it was "a'=a, b'=****a+b, c'=c" for a,-4333a+b,c), last.
F = Fraction
NONCONV_CASES = [
    ("F d -3 c :1", [[1, -1, 0], [1, 1, 0], [0, 0, 2]], [F(1, 16), 0, F(1, 8)], None),
    ("F d -3 c :2", [[1, -1, 0], [1, 1, 0], [0, 0, 2]], [F(1, 16), 0, F(1, 8)], None),
    ("P 41", [[1, 0, 0], [-4333, 1, 0], [0, 0, 1]], [F(3, 10), 0, F(1, 3)], INVERSE),
    ("P m n a", [[0, 49999, -5], [1, 0, 0], [0, 4539909, -454]], [F(1, 6), 0, 0], INVERSE),
    ("P 1", [[1, 255, 0], [-1243, -316462, 1], [-525, -264074, 0]], [0, 0, 0], INVERSE),
    ("P -1", [[1, 0, 0], [-7697, 1, 0], [4948, 0, 1]], [F(1, 2), 0, 0], INVERSE),
    ("P 4", [[1, 0, 0], [0, 1, 0], [10, 0, 1]], [0, 0, 0], ROTATION),
    # rotation entries of 1025 in size, written "****x"
    ("P 4", [[1, 0, 0], [32, 1, 0], [0, 0, 1]], [0, 0, 0], ROTATION),
    ("P 4 3 2", [[1, 0, 0], [0, 1, 0], [0, -40, 1]], [F(1, 8), 0, 0], ROTATION),
    ("P m m m", [[1, 0, 0], [-4, -1, 0], [10, 0, -1]], [0, 0, F(1, 2)], ROTATION),
    ("P 4", [[1, 0, 0], [0, 1, 0], [3, 0, 1]], [0, 0, 0], None),
    ("P -1", [[1, 0, 0], [0, 1, 0], [0, 0, 1]], [F(1, 64), F(31, 64), F(1, 32)], None),
    ("I 41/a m d :2", [[1, -1, 0], [1, 1, 0], [0, 0, 1]], [F(1, 16), 0, F(1, 8)], None),
    ("P 1 21/c 1", [[F(1, 2), F(1, 2), 0], [0, 1, 0], [0, 0, 1]], [0, 0, 0], BASIS),
    # a coefficient single precision cannot hold (100030001 is held as
    # 100030000): it was "Inversion Matrix Failed" or "Too many centring
    # vectors", of a setting of determinant 1
    ("P 1", [[100030000, 10000, 0], [10003, 1, 0], [3330000, 333, 1]], [0, 0, 0], COEFFICIENT),
]


@pytest.mark.parametrize("symbol, rows, origin, message", NONCONV_CASES)
def test_settings_right_or_refused_for_their_reason(tool, symbol, rows, origin, message):
    ans = parse(tool(TOOL, input_text=group_request(symbol, rows, origin, None)).splitlines()[0])
    label = (symbol, rows, origin)
    if message is None:
        check_exact(ans, exact_nonconv(symbol, rows, origin), label)
        return
    assert ans["message"] == message.format(setting_text(rows, origin))[:150].rstrip(), (label, ans["message"])
    if message == COEFFICIENT:
        assert (ans["err"], ans["multip"], ans["ops"], ans["num_lat"]) == ("1", 0, [], 1)
        return
    refusal_is_real(ans, exact_nonconv(symbol, rows, origin), len(gemmi.SpaceGroup(symbol).operations().cen_ops),
                    label)


def random_settings(seed, count):
    """Rows of small coefficients (halves among them), shears of large ones
    and fractional origins, on groups of every number."""
    import random
    from test_legacy_magnetic_setting import random_origin, random_rows
    rnd = random.Random(seed)
    out = []
    while len(out) < count:
        symbol = gemmi.find_spacegroup_by_number(rnd.randint(1, 230)).xhm()
        rows = random_rows(rnd, 0.4, 0.3, [1, 1, -1, 2])
        if max(abs(v) for row in rows for v in row) >= 2 ** 23:
            continue
        origin = random_origin(rnd)
        out.append((symbol, rows, origin))
    return out


@pytest.mark.sweep
@pytest.mark.parametrize("seed", range(4))
def test_random_settings_against_the_exact_change(tool, seed):
    cases = random_settings(seed, 60 if os.environ.get("VTLO_SWEEP_SAMPLE") else 600)
    out = tool(TOOL, input_text="".join(group_request(s, r, o, None) for s, r, o in cases)).splitlines()
    assert len(out) == len(cases)
    accepted = 0
    for (symbol, rows, origin), line in zip(cases, out):
        ans = parse(line)
        label = (symbol, rows, origin)
        det = np.linalg.det(np.array(rows, dtype=float))
        exact = exact_nonconv(symbol, rows, origin) if abs(det) > 1e-9 else None
        if ans["err"] == "0":
            check_exact(ans, exact, label)
            accepted += 1
        else:
            refusal_is_real(ans, exact, len(gemmi.SpaceGroup(symbol).operations().cen_ops), label)
    assert accepted > len(cases) // 10


# Operator lists that are no group, which the change gave back as groups:
# the check of the result refuses them, naming what fails, the record left
# at its initial values. (operator texts, centring vectors, what fails)
NO_GROUP = [
    ("x,y,z;-x,-y,z+0.3", "", "operators that do not close modulo the lattice"),
    ("x,y,z;-y,x,z", "", "operators that do not close modulo the lattice"),
    # a 4-fold axis with the centring a/2 alone
    ("x,y,z;-y,x,z;x+1/2,y,z;-y+1/2,x,z", "0.5 0 0", "a rotation that moves a lattice point off the lattice"),
]


@pytest.mark.parametrize("ops, lattice, why", NO_GROUP)
def test_no_group_refused(tool, ops, lattice, why):
    numops = len(ops.split(";")) // (2 if lattice else 1)
    fields = ["nonconv", "1 0 0 0 1 0 0 0 1", "0 0 0", "-", "0", "P 1", "P 1", "P", "PP", "1", "0 0 0", str(numops),
              ops, lattice]
    ans = parse(tool(TOOL, input_text="|".join(fields) + "\n").splitlines()[0])
    assert (ans["err"], ans["message"]) == ("1", f" => Wrong setting! The new setting holds no group ({why}): a,b,c;0,0,0")
    assert (ans["multip"], ans["ops"], ans["texts"], ans["num_lat"]) == (0, [], [], 1)


def text_request(symbol, setting):
    """The change of the group to a setting given as text, read by the
    setting reader as the fuzz target and a job file's transformation read
    it."""
    fields = group_request(symbol, [[1, 0, 0], [0, 1, 0], [0, 0, 1]], [0, 0, 0], None).rstrip("\n").split("|")
    fields[1], fields[2] = setting, "setting"
    return "|".join(fields) + "\n"


def test_settings_read_whole_or_refused_by_both_changes(tool):
    # Each text refused with the same line by the change to a
    # non-conventional setting (through the setting reader) and the magnetic
    # setting change, on P 1, P 41 and P -1 (and the magnetic P 1, P 41 and
    # P_a -1: BNS 1.1, 76.7, 2.7), the record left as it was made; a text read
    # whole is changed as its numbers are.
    groups = [("P 1", 1), ("P 41", 667), ("P -1", 7)]
    for symbol, uni in groups:
        out = tool(TOOL, input_text="".join(text_request(symbol, s) for s, _ in READ_WHOLE)).splitlines()
        ops, lattice = magnetic.group_of(uni)
        mag = tool(magnetic.TOOL, input_text="".join(magnetic.request(s, "-", 0, ops, lattice)
                                                     for s, _ in READ_WHOLE)).splitlines()
        for (setting, message), line, mline in zip(READ_WHOLE, out, mag):
            ans, mans = parse(line), magnetic.parse_answer(mline)
            assert (ans["err"], ans["message"]) == ("1", message[:150].rstrip()), (symbol, setting)
            assert (ans["multip"], ans["ops"], ans["texts"], ans["num_lat"]) == (0, [], [], 1), (symbol, setting)
            assert (mans["err"], mans["message"]) == ("1", message[:150].rstrip()), (uni, setting)
            assert (mans["num_lattice"], mans["multiplicity"], mans["ops"], mans["to_standard"]) == (0, 0, [], ""), uni
    # the origin 1/4, 1/4 read whole as the setting gives it
    for text, rows, origin in (("a,b,c;1/4,1/4,0", [[1, 0, 0], [0, 1, 0], [0, 0, 1]], [F(1, 4), F(1, 4), 0]),
                               ("2a,b,c;1/2, 0 ,1/3", [[2, 0, 0], [0, 1, 0], [0, 0, 1]], [F(1, 2), 0, F(1, 3)])):
        ans = parse(tool(TOOL, input_text=text_request("P -1", text)).splitlines()[0])
        check_exact(ans, exact_nonconv("P -1", rows, origin), text)


def test_the_bounds_of_both_changes(tool):
    # One pair of bounds for both setting changes: on a,b,na+c the new
    # rotations of P 4 have entries up to 2n (held below 10: their texts are
    # read back with single digits) and the inverse of P 1 the coefficient -n
    # (held below 1000: the inverse setting's text writes three digits).
    # Either both changes give the group, as it is in fractions, or both
    # refuse, with one line.
    cases = [("P 4", 661, n, None if abs(n) < 5 else ROTATION) for n in (4, 5, -4, -5)]
    cases += [("P 1", 1, n, None if abs(n) < 1000 else INVERSE) for n in (999, 1000, -999, -1000)]
    for symbol, uni, n, message in cases:
        rows = [[1, 0, 0], [0, 1, 0], [n, 0, 1]]
        setting = setting_text(rows, [0, 0, 0])
        ans = parse(tool(TOOL, input_text=text_request(symbol, setting)).splitlines()[0])
        ops, lattice = magnetic.group_of(uni)
        mans = magnetic.parse_answer(tool(magnetic.TOOL, input_text=magnetic.request(setting, "-", 0, ops, lattice)))
        if message is None:
            exact = exact_nonconv(symbol, rows, [0, 0, 0])
            assert max(abs(v) for r in exact[2] for row in r for v in row) == max(abs(2 * n), 1) or symbol == "P 1"
            check_exact(ans, exact, setting)
            magnetic.check_exact_group(mans, magnetic.exact_change(setting, False, ops, lattice), (uni, setting))
        else:
            assert ans["message"] == mans["message"] == message.format(setting), setting
            assert ans["err"] == mans["err"] == "1", setting
    # An entry below 10 that is no integer (19/2) is not "10 or more": the
    # magnetic change refuses it as no integral rotation (it named the bound
    # of 10 from 9.5 on).
    setting = "2a-b-c,b-c,a-2b+2c;9/4,12,13/32"
    ops, lattice = magnetic.group_of(679)
    rows, _ = magnetic.setting_fractions(setting)
    P = [[rows[j][i] for j in range(3)] for i in range(3)]
    Q = magnetic.inverse3(P)
    entries = [v for r, _, _ in ops for row in magnetic.product(Q, magnetic.product(
        [[Fraction(int(x)) for x in rr] for rr in r], P)) for v in row]
    assert max(abs(v) for v in entries) == Fraction(19, 2)
    mans = magnetic.parse_answer(tool(magnetic.TOOL, input_text=magnetic.request(setting, "-", 0, ops, lattice)))
    assert (mans["err"], mans["message"]) == ("1", magnetic.NON_INTEGRAL)
