"""The magnetic space-group setting change of the older symmetry module
against a numpy conjugation of spglib's magnetic groups: for every UNI
number the identity setting, an origin shift, a doubling of c and, where
the group has a conventional centring, the primitive cell, each also with
its inverse (which restores the starting operators). Operators (rotation,
translation modulo 1, time reversal), centring and anti-centring
translations, multiplicity and centrosymmetry equal the reference; the
position and moment texts read back through gemmi in both notations. With
VTLO_SWEEP_SAMPLE set, every 25th group. Settings of large coefficients
against the change in exact fractions, directly and through
Set_Shubnikov_Group (tests/legacy/io_formats/legacy_shubnikov_group_tool.cpp):
refused with their reasons, or that group, closed, of distinct operators and
lattice points; operator lists of no group refused, naming what fails. The
driver is
tests/legacy/crystallographic_symmetry/legacy_symbols_tool.cpp.
"""
import os
import re
from fractions import Fraction

import gemmi
import numpy as np
import pytest
import spglib

import test_legacy_shubnikov_group as shubnikov

TOOL = "legacy_symbols_tool"
NON_INTEGRAL = " => Wrong setting! The rotations of the group are not integral in the new setting"
BASIS = " => Wrong setting! A new basis vector is no lattice translation of the group: {}"
ORIGIN = " => Wrong setting! An origin component beyond 256, whose fraction single precision cannot hold: {}"
CELL = " => Wrong setting! The new cell holds {} lattice points, more than the 192 a cell can hold: {}"
DEN = 96

# Primitive cells of the conventional centrings: (vectors, setting, det).
PRIMITIVE = [
    ({(0, 48, 48)}, "a,b/2-c/2,b/2+c/2;0,0,0"),
    ({(48, 0, 48)}, "a/2-c/2,b,a/2+c/2;0,0,0"),
    ({(48, 48, 0)}, "a/2-b/2,a/2+b/2,c;0,0,0"),
    ({(48, 48, 48)}, "-a/2+b/2+c/2,a/2-b/2+c/2,a/2+b/2-c/2;0,0,0"),
    ({(0, 48, 48), (48, 0, 48), (48, 48, 0)}, "b/2+c/2,a/2+c/2,a/2+b/2;0,0,0"),
    ({(64, 32, 32), (32, 64, 64)}, "2a/3+b/3+c/3,-a/3+b/3+c/3,-a/3-2b/3+c/3;0,0,0"),
]


def key_t(t):
    k = np.round(np.asarray(t, dtype=float) * DEN).astype(int) % DEN
    return tuple(int(v) for v in k)


def group_of(uni):
    """spglib's operations: the identity first, centring and anti-centring."""
    d = spglib.get_magnetic_symmetry_from_database(uni)
    ops = []
    for r, t, theta in zip(d["rotations"], d["translations"], d["time_reversals"]):
        ops.append((np.array(r, dtype=int), np.mod(np.array(t, dtype=float), 1.0), -1 if theta else 1))
    ops.sort(key=lambda o: not ((o[0] == np.eye(3)).all() and key_t(o[1]) == (0, 0, 0) and o[2] == 1))
    assert (ops[0][0] == np.eye(3)).all() and key_t(ops[0][1]) == (0, 0, 0) and ops[0][2] == 1
    lattice = [o[1] for o in ops[1:] if (o[0] == np.eye(3)).all() and o[2] == 1]
    return ops, lattice


def request(setting, inverse, notation, ops, lattice):
    text = ";".join(" ".join(str(int(v)) for v in r.reshape(-1)) + " " + " ".join(repr(float(v)) for v in t) +
                    f" {theta}" for r, t, theta in ops)
    lat = ";".join(" ".join(repr(float(v)) for v in t) for t in lattice)
    return f"magset|{setting}|{inverse}|{notation}|{text}|{lat}\n"


def parse_answer(line):
    f = line.split("|")
    out = {"err": f[0], "message": f[1], "num_lattice": int(f[2]), "multiplicity": int(f[4]),
           "centred": int(f[5]), "centre_text": f[6], "centre": np.array([float(v) for v in f[7].split()]),
           "num_anti": int(f[8]), "to_standard": f[13], "from_standard": f[14]}
    out["lattice"] = [np.array([float(v) for v in c.split()]) for c in f[3].split(";")] if f[3] else []
    out["anti"] = [np.array([float(v) for v in c.split()]) for c in f[9].split(";")] if f[9] else []
    ops = []
    for item in f[10].split(";") if f[10] else []:
        v = item.split()
        ops.append((np.array([int(x) for x in v[:9]]).reshape(3, 3), np.array([float(x) for x in v[9:12]]),
                    int(float(v[12])), np.array([int(x) for x in v[13:22]]).reshape(3, 3)))
    out["ops"] = ops
    out["positions"] = f[11].split(";") if f[11] else []
    out["moments"] = f[12].split(";") if f[12] else []
    return out


def setting_fractions(setting):
    """Rows of M (the new basis vectors in the old ones) and the origin, as fractions."""
    basis, origin = setting.split(";")
    m = [[Fraction(0)] * 3 for _ in range(3)]
    for i, comp in enumerate(basis.split(",")):
        for sign, num, letter, den in re.findall(r"([+-]?)(\d*)([abc])(?:/(\d+))?", comp):
            value = Fraction(int(num or 1), int(den or 1))
            m[i]["abc".index(letter)] += -value if sign == "-" else value
    return m, [Fraction(v) for v in origin.split(",")]


def setting_matrix(setting):
    """Rows of M (the new basis vectors in the old ones) and the origin."""
    m, o = setting_fractions(setting)
    return np.array([[float(v) for v in row] for row in m]), np.array([float(v) for v in o])


def reference(setting, inverse, ops, lattice, span=np.arange(-4, 5)):
    """The operators conjugated by numpy and closed modulo the new lattice
    (the lattice points from the old translations of span in each axis)."""
    m, o = setting_matrix(setting)
    P = m.T
    Q = np.linalg.inv(P)
    if inverse:
        P, Q, o = Q, P, -Q @ o
    grid = np.array(np.meshgrid(span, span, span)).T.reshape(-1, 3).astype(float)
    shifts = np.concatenate([grid + c for c in [np.zeros(3)] + list(lattice)])
    lattice_keys = np.unique(np.round((shifts @ Q.T) * DEN).astype(int) % DEN, axis=0)
    points = {tuple(int(v) for v in k) for k in lattice_keys}
    conj = set()
    for r, t, theta in ops:
        rr = Q @ r @ P
        if np.abs(rr - np.round(rr)).max() > 1e-6:
            return None, None  # the new cell is not one of the group's lattice
        rn = tuple(int(v) for v in np.round(rr).astype(int).reshape(-1))
        tn = np.round((Q @ (t - (np.eye(3) - r) @ o)) * DEN).astype(int)
        for k in (lattice_keys + tn) % DEN:
            conj.add((rn, (int(k[0]), int(k[1]), int(k[2])), theta))
    return conj, points


def op_set(answer):
    return {(tuple(r.reshape(-1)), key_t(t), theta) for r, t, theta, _ in answer["ops"]}


def check_answer(ans, conj, points, notation):
    assert (ans["err"], ans["message"]) == ("0", "")
    assert ans["multiplicity"] == len(ans["ops"]) == len(conj)
    assert op_set(ans) == conj
    assert {key_t(t) for t in ans["lattice"]} == points and ans["num_lattice"] == len(points)
    anti = {k[1] for k in conj if k[0] == (1, 0, 0, 0, 1, 0, 0, 0, 1) and k[2] == -1}
    assert {key_t(t) for t in ans["anti"]} == anti and ans["num_anti"] == len(anti)
    inversions = [k for k in conj if k[0] == (-1, 0, 0, 0, -1, 0, 0, 0, -1) and k[2] == 1]
    if not inversions:
        assert ans["centred"] == 1 and ans["centre_text"] == "Non-Centrosymmetric"
    elif any(k[1] == (0, 0, 0) for k in inversions):
        assert ans["centred"] == 2 and ans["centre_text"] == "Centrosymmetric, -1@the origin"
    else:
        assert ans["centred"] == 0 and ans["centre_text"] == "Centrosymmetric, -1 not @the origin"
        assert key_t(2 * ans["centre"]) in {k[1] for k in inversions}
    # The texts: the position part and the moment part in the group's notation.
    assert len(ans["positions"]) == len(ans["moments"]) == len(ans["ops"])
    for (r, t, theta, mr), pos, mom in zip(ans["ops"], ans["positions"], ans["moments"]):
        assert (mr == theta * round(np.linalg.det(r)) * r).all()
        assert reads_as(pos, r, t), pos
        op = gemmi.Op(pos)
        assert (np.array(op.rot) // gemmi.Op.DEN == r).all() and key_t(np.array(op.tran) / gemmi.Op.DEN) == key_t(t)
        if notation:
            assert "m" in mom and not set("uvw") & set(mom)
            letters = mom.replace("mx", "x").replace("my", "y").replace("mz", "z")
        else:
            assert not set("m") & set(mom)
            letters = mom.replace("u", "x").replace("v", "y").replace("w", "z")
        assert (np.array(gemmi.Op(letters).rot) // gemmi.Op.DEN == mr).all()


def read_op_text(text):
    """An operator text ("-x/2+y/2-z+29/32,...") read whole in exact
    fractions: the rotation by rows and the translation; None when it does
    not read."""
    comps = text.split(",")
    if len(comps) != 3:
        return None
    rot, tr = [], []
    for comp in comps:
        row, const, rest = [Fraction(0)] * 3, Fraction(0), comp
        terms = re.findall(r"[+-]?[^+-]+", comp)
        if not comp or "".join(terms) != comp:
            return None
        for term in terms:
            m = re.fullmatch(r"([+-]?)(\d+(?:\.\d+)?)?([xyz])?(?:/(\d+))?", term)
            if not m or (m.group(2) is None and m.group(3) is None):
                return None
            value = Fraction(m.group(2) or "1") / int(m.group(4) or 1)
            value = -value if m.group(1) == "-" else value
            if m.group(3):
                row["xyz".index(m.group(3))] += value
            else:
                const += value
        rot.append(row)
        tr.append(const)
    return rot, tr


def reads_as(text, rot, tr, tol=2e-4):
    """Whether a text reads back as the operator of rotation rot (by rows)
    and translation tr: the same rotation (within single precision) and each
    translation component within the setting changes' 0.0002."""
    read = read_op_text(text)
    if read is None:
        return False
    r, t = read
    rot = np.asarray(rot, dtype=float).reshape(3, 3)
    return bool(np.abs(np.array(r, dtype=float) - rot).max() < 1e-4 and
                (np.abs(np.array(t, dtype=float) - np.asarray(tr, dtype=float)) < tol).all())


def settings_of(lattice):
    out = ["a,b,c;0,0,0", "a,b,c;1/4,1/8,1/2", "a,b,2c;0,0,0"]
    keys = {key_t(t) for t in lattice}
    for vectors, setting in PRIMITIVE:
        if keys == vectors:
            out.append(setting)
    return out


def groups():
    numbers = list(range(1, 1652))
    return numbers[::25] if os.environ.get("VTLO_SWEEP_SAMPLE") else numbers


CHUNKS = 8


@pytest.mark.sweep
@pytest.mark.parametrize("chunk", range(CHUNKS))
def test_setting_changes_of_every_magnetic_group(tool, chunk):
    cases, requests = [], []
    for uni in groups()[chunk::CHUNKS]:
        ops, lattice = group_of(uni)
        for setting in settings_of(lattice):
            notation = uni % 2
            cases.append((uni, setting, notation, ops, lattice))
            requests.append(request(setting, "-", notation, ops, lattice))
    answers = [parse_answer(line) for line in tool(TOOL, input_text="".join(requests)).splitlines()]
    assert len(answers) == len(cases)
    back, kept = [], []
    for (uni, setting, notation, ops, lattice), ans in zip(cases, answers):
        conj, points = reference(setting, False, ops, lattice)
        if conj is None:
            assert setting == "a,b,2c;0,0,0", (uni, setting)
            assert (ans["err"], ans["message"]) == ("1", NON_INTEGRAL), (uni, setting)
            continue
        check_answer(ans, conj, points, notation)
        # The group in the new setting, taken back by the inverse.
        new_ops = [(r, t, theta) for r, t, theta, _ in ans["ops"]]
        new_lattice = ans["lattice"][1:]
        back.append(request(setting, "1", notation, new_ops, new_lattice))
        kept.append((uni, setting, notation, ops, lattice))
    returned = [parse_answer(line) for line in tool(TOOL, input_text="".join(back)).splitlines()]
    assert len(returned) == len(kept)
    for (uni, setting, notation, ops, lattice), ans in zip(kept, returned):
        start = {(tuple(r.reshape(-1)), key_t(t), theta) for r, t, theta in ops}
        assert (ans["err"], ans["message"]) == ("0", ""), (uni, setting)
        assert op_set(ans) == start, (uni, setting)
        assert {key_t(t) for t in ans["lattice"]} == {key_t(np.zeros(3))} | {key_t(t) for t in lattice}


# Cells of many lattice points: a column of an order above 1 each, a column
# of the whole determinant, columns that are multiples of one another (the
# new lattice then appears through one column and repeats in the others),
# bases of large coefficients, whose lattice points in the new cell come out
# below -10 before they are reduced (they were listed twice, -0.78 beside
# 0.22: "a+b,b,-34a-20b+16c" gave 20 lattice translations for 16 operators),
# and a cell of exactly the 192 points a cell can hold.
LARGE = ["2a,3b,16c;0,0,0", "2a,3b,32c;0,0,0", "a,b,96c;0,0,0", "a+b,-a+b,48c;1/2,0,0", "96a,-2a+b,-3a+c;0,0,0",
         "a,b,4a+8b+96c;0,0,0", "a-4b,b,21a+37b+12c;0,0,0", "a+b,b,-34a-20b+16c;0,0,0", "a,b,-39a+17b+32c;0,0,0",
         "a,b,-37a+29b+48c;0,0,0"]


@pytest.mark.parametrize("setting", LARGE)
def test_settings_of_many_lattice_points(tool, setting):
    # P1 and P11': every lattice point of the new cell, and the operators
    # they give, as numpy finds them; then back by the inverse
    for uni in (1, 2):
        ops, lattice = group_of(uni)
        ans = parse_answer(tool(TOOL, input_text=request(setting, "-", 0, ops, lattice)).splitlines()[0])
        conj, points = reference(setting, False, ops, lattice, span=np.arange(DEN))
        assert len(points) == round(abs(np.linalg.det(setting_matrix(setting)[0])))
        # (the texts hold translations in 96ths, beyond what gemmi reads back)
        assert (ans["err"], ans["message"]) == ("0", "")
        assert ans["multiplicity"] == len(ans["ops"]) == len(conj) and op_set(ans) == conj
        assert {key_t(t) for t in ans["lattice"]} == points and ans["num_lattice"] == len(points)
        # back: the translations as the 96ths they are (the tool prints four decimals)
        exact = [np.array(key_t(t), dtype=float) / DEN for t in ans["lattice"][1:]]
        new_ops = [(r, np.array(key_t(t), dtype=float) / DEN, theta) for r, t, theta, _ in ans["ops"]]
        back = parse_answer(tool(TOOL, input_text=request(setting, "1", 0, new_ops, exact)).splitlines()[0])
        assert (back["err"], back["message"]) == ("0", "") and op_set(back) == {
            (tuple(r.reshape(-1)), key_t(t), theta) for r, t, theta in ops}


def test_transformation_texts_and_failures(tool):
    p_1, _ = group_of(1)
    ops_2, _ = group_of(4)  # P-1
    # P 1 in the doubled cell, where c/2 is a lattice translation
    half = np.array([0.0, 0.0, 0.5])
    doubled = p_1 + [(np.eye(3, dtype=int), half, 1)]
    cases = [
        ("a,b,2c;0,0,0", "-", p_1, [], "a,b,c/2;0,0,0 -> det:   0.5000", ""),
        ("a,b,2c;0,0,0", "0", p_1, [], "a,b,c/2;0,0,0 -> det:   0.5000", "a,b,2c;0,0,0 -> det:   2.0000"),
        ("a,b,2c;0,0,0", "1", doubled, [half], "a,b,2c;0,0,0 -> det:   2.0000", "a,b,c/2;0,0,0 -> det:   0.5000"),
        ("a,b,c;1/2,0,0", "0", ops_2, [], "a,b,c;-1/2,0,0 -> det:   1.0000", "a,b,c;1/2,0,0 -> det:   1.0000"),
    ]
    out = tool(TOOL, input_text="".join(request(s, inv, 0, o, lat) for s, inv, o, lat, _, _ in cases)).splitlines()
    for (s, inv, o, _, to_std, from_std), line in zip(cases, out):
        ans = parse_answer(line)
        assert (ans["err"], ans["to_standard"], ans["from_standard"]) == ("0", to_std, from_std), s
    # A long setting is cut so that the determinant still fits the 80 columns.
    long_setting = "a,b,c;" + ",".join(["0.5" + "0" * 30, "0." + "0" * 30, "0"])
    ans = parse_answer(tool(TOOL, input_text=request(long_setting, "0", 0, ops_2, [])).splitlines()[0])
    assert len(ans["from_standard"]) == 80 and ans["from_standard"].endswith(" -> det:   1.0000")

    failures = [
        ("   ", p_1, " => The string containing the setting change is empty!"),
        ("a,b,-c;0,0,0", p_1, " => The transformation matrix should have a positive determinant!"),
        ("a,b,a+b;0,0,0", p_1, " => Wrong setting! Inversion Matrix Failed in Setting_Change_MagGroup!"),
        ("a+b/3,b,c;0,0,0", p_1, BASIS.format("a+b/3,b,c;0,0,0")),
        ("8a,8b,8c;0,0,0", p_1, CELL.format(512, "8a,8b,8c;0,0,0")),
        ("a,b,2c;0,0,0", group_of(1651)[0], NON_INTEGRAL),
        ("a,b,c 0,0,0", p_1, " No appropriate separator (;) is present in the input string:a,b,c 0,0,0"),
        ("a,b,c;0,0", p_1, " Bad origin setting...: 0,0"),
        ("a,b,c;x,0,0", p_1, " Bad origing setting...:  The provided symbol is illegal: x :: x,0,0"),
    ]
    out = tool(TOOL, input_text="".join(request(s, "-", 0, o, []) for s, o, _ in failures)).splitlines()
    for (s, o, message), line in zip(failures, out):
        ans = parse_answer(line)
        assert (ans["err"], ans["message"]) == ("1", message), s
        if "multiplicity" not in message and message != NON_INTEGRAL:
            # A fresh record: nothing but the defaults.
            assert (ans["num_lattice"], ans["multiplicity"], ans["ops"], ans["to_standard"]) == (0, 0, [], ""), s


# Settings refused at once, naming them (a fresh record left): a new cell
# whose basis vectors are not lattice translations of the group ("a/2,331b,c"
# ran 23 to 60 s before " => Error! The total multiplicity has not been
# recovered", even on P 1; "a/2,b,c" gave P 1 on a cell of half the period,
# whose unit translation a/2 is no symmetry; the inverse of "2a,b,c" is that
# cell too), and an origin whose fraction single precision cannot hold (given
# or in the inverse setting: it was accepted, its operators did not close
# modulo the new lattice and the text read "****"). For P 1, P-1, the grey
# F m -3 m 1' and a group of anti-translations (P_a -1: BNS 2.7).
REFUSED = [
    ("a/2,331b,c;0,0,0", "-", BASIS), ("a/2,b,c;0,0,0", "-", BASIS), ("a+b/3,b,c;0,0,0", "0", BASIS),
    ("2a,b,c;0,0,0", "1", BASIS), ("a/3,b,3c;0,0,0", "-", BASIS),
    ("c,a,b;0,0,100000001/4", "-", ORIGIN), ("a,b,c;1e19,0,0", "-", ORIGIN), ("a,b,c;0,-256,0", "-", ORIGIN),
    ("a,b,c/300;0,0,1", "1", ORIGIN),
]
REFUSED_GROUPS = (1, 4, 1619, 7)

# Cells of more lattice points than the 192 a cell can hold, refused before
# any is searched, with their count (the determinant of the transformation
# applied times the old cell's points): they ended with " => Error! The
# total multiplicity has not been recovered", which named neither the setting
# nor the reason. (group, setting, inverse, lattice points)
TOO_LARGE = [(1, "8a,8b,8c;0,0,0", "-", 512), (1, "a,b,193c;0,0,0", "0", 193), (1, "a/8,b/8,c/8;0,0,0", "1", 512),
             (7, "a,2b,97c;0,0,0", "-", 194), (1619, "4a,4b,4c;0,0,0", "-", 256), (1619, "a,b,49c;0,0,0", "-", 196),
             (1643, "-3a+3b+3c,3a-3b+3c,3a+3b-3c;0,0,0", "-", 216)]


def test_settings_refused_at_once(tool):
    cases = [(uni, s, inv, message.format(s)) for uni in REFUSED_GROUPS for s, inv, message in REFUSED]
    cases += [(uni, s, inv, CELL.format(n, s)) for uni, s, inv, n in TOO_LARGE]
    # (a count beyond what a message writes)
    cases.append((1, "1000a,1000b,1001c;0,0,0", "-", " => Wrong setting! The new cell holds more lattice points than the "
                                                      "192 a cell can hold: 1000a,1000b,1001c;0,0,0"))
    assert spglib.get_magnetic_spacegroup_type(7)["bns_number"] == "2.7"
    requests = [request(s, inv, 0, *group_of(uni)) for uni, s, inv, _ in cases]
    for (uni, s, inv, message), line in zip(cases, tool(TOOL, input_text="".join(requests)).splitlines()):
        ans = parse_answer(line)
        assert (ans["err"], ans["message"]) == ("1", message), (uni, s, inv)
        assert (ans["num_lattice"], ans["multiplicity"], ans["ops"], ans["to_standard"], ans["from_standard"]) == (
            0, 0, [], "", ""), (uni, s, inv)


# Settings accepted that the change reads with care: an origin outside the
# cell, used moved into it (each operator as numpy conjugates it with the
# origin as given, modulo the new lattice), below the bound of 256 too; new
# cells whose basis vectors are centring vectors of the group (of F m -3 m 1'
# and I m -3 m 1': the primitive cell and three times it, of determinant
# 6.75 and 13.5, 27 lattice points); the largest cells of the grey cubic
# groups (128 and 108 lattice points, 12288 and 10368 operators). Each also
# taken back by the inverse.
ACCEPTED = [
    (4, "a,b,c;-1/4,5/4,3"), (4, "2a,b,c;5/4,-3/8,7/2"), (4, "a,b,c;255.5,-255.25,0"), (1619, "a,b,c;-1/4,5/4,3"),
    (1619, "3b/2+3c/2,3a/2+3c/2,3a/2+3b/2;0,0,0"), (1643, "-3a/2+3b/2+3c/2,3a/2-3b/2+3c/2,3a/2+3b/2-3c/2;1/4,-5/4,0"),
    (1643, "-a/2+b/2+c/2,a/2-b/2+c/2,a/2+b/2-c/2;-5/4,0,3/2"), (7, "a,b,c;-3/4,1/3,-1/6"), (7, "a,2b,c;3/2,-1,0"),
    (1643, "4a,4b,4c;0,0,0"), (1619, "3a,3b,3c;1/4,0,0"), (1619, "-2a+2b+2c,2a-2b+2c,2a+2b-2c;0,0,0"),
]


def test_settings_accepted_with_an_origin_outside_the_cell_or_a_centred_basis(tool):
    cases = []
    for uni, setting in ACCEPTED:
        ops, lattice = group_of(uni)
        conj, points = reference(setting, False, ops, lattice)
        assert conj is not None, (uni, setting)
        cases.append((uni, setting, ops, lattice, conj, points))
    out = tool(TOOL, input_text="".join(request(s, "-", 0, o, lat) for _, s, o, lat, _, _ in cases)).splitlines()
    back = []
    for (uni, setting, ops, lattice, conj, points), line in zip(cases, out):
        ans = parse_answer(line)
        check_answer(ans, conj, points, 0)
        back.append(request(setting, "1", 0, [(r, t, theta) for r, t, theta, _ in ans["ops"]], ans["lattice"][1:]))
    for (uni, setting, ops, lattice, _, _), line in zip(cases, tool(TOOL, input_text="".join(back)).splitlines()):
        ans = parse_answer(line)
        assert (ans["err"], ans["message"]) == ("0", ""), (uni, setting)
        assert op_set(ans) == {(tuple(r.reshape(-1)), key_t(t), theta) for r, t, theta in ops}, (uni, setting)


# --- settings of large coefficients ------------------------------------------

def product(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)] for i in range(3)]


def apply(a, v):
    return [sum(a[i][k] * v[k] for k in range(3)) for i in range(3)]


def inverse3(m):
    d = (m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]))
    return [[(m[(j + 1) % 3][(i + 1) % 3] * m[(j + 2) % 3][(i + 2) % 3] -
              m[(j + 1) % 3][(i + 2) % 3] * m[(j + 2) % 3][(i + 1) % 3]) / d for j in range(3)] for i in range(3)]


def generated_points(gens, cap=None):
    """The translations modulo 1 that exact generators give (the null one
    among them), until more than cap when cap is given."""
    frac = lambda v: tuple(x - (x.numerator // x.denominator) for x in v)
    points = {(Fraction(0),) * 3}
    todo = list(points)
    while todo and (cap is None or len(points) <= cap):
        new = []
        for p in todo:
            for g in gens:
                w = frac([p[i] + g[i] for i in range(3)])
                if w not in points:
                    points.add(w)
                    new.append(w)
        todo = new
    return points


def exact_change(setting, inverse, ops, lattice):
    """The group in the new setting in exact fractions: its lattice points
    (modulo 1) and its operators (rotation by rows, translation modulo 1,
    time reversal), or None when a rotation is not integral."""
    m, o = setting_fractions(setting)
    P = [[m[j][i] for j in range(3)] for i in range(3)]
    Q = inverse3(P)
    if inverse:
        P, Q, o = Q, P, [-v for v in apply(Q, o)]
    frac = lambda v: tuple(x - (x.numerator // x.denominator) for x in v)
    gens = [frac(apply(Q, e)) for e in ([1, 0, 0], [0, 1, 0], [0, 0, 1])]
    gens += [frac(apply(Q, [Fraction(x).limit_denominator(96) for x in c])) for c in lattice]
    points = generated_points(gens)
    group = set()
    for r, t, theta in ops:
        R = [[Fraction(int(v)) for v in row] for row in r]
        rr = product(Q, product(R, P))
        if any(v.denominator != 1 for row in rr for v in row):
            return None
        u = [Fraction(x).limit_denominator(96) - (o[i] - apply(R, o)[i]) for i, x in enumerate(t)]
        tn = apply(Q, u)
        for w in points:
            group.add((tuple(int(v) for row in rr for v in row), frac([tn[i] + w[i] for i in range(3)]), theta))
    return points, group


def near(a, b, tol=2e-5):
    """Translations equal modulo 1 within tol in each component."""
    d = np.asarray(a, dtype=float) - np.asarray(b, dtype=float)
    return bool((np.abs(d - np.round(d)) < tol).all())


def modulo_lattice(t, points):
    """An exact translation's representative modulo the lattice points."""
    return min(tuple(x - (x.numerator // x.denominator) for x in (t[i] - w[i] for i in range(3))) for w in points)


def matched(answer, exact):
    """Whether each answer item is within single precision of exactly one
    exact item, and no two of them of the same one."""
    seen = set()
    for a in answer:
        hits = [e for e in exact if near(a, e)]
        if len(hits) != 1 or hits[0] in seen:
            return False
        seen.add(hits[0])
    return len(seen) == len(exact)


def check_exact_group(ans, exact, key):
    """The answer is the exact group: its lattice points and operators those
    of the exact group within single precision, each once; a closed group
    (products of its operators as held, formed in double precision, among
    them modulo 1) whose multiplicity is its lattice count times its
    operators modulo the lattice."""
    points, group = exact
    assert (ans["err"], ans["message"]) == ("0", ""), key
    assert ans["num_lattice"] == len(ans["lattice"]) == len(points), key
    assert matched(ans["lattice"], points), key
    ops = [(tuple(int(v) for v in r.reshape(-1)), t, theta) for r, t, theta, _ in ans["ops"]]
    assert ans["multiplicity"] == len(ops) == len(group), key
    for r, _, theta, mr in ans["ops"]:
        assert (mr == theta * round(np.linalg.det(r)) * r).all(), key
    # every text held reads back as its operator
    for (r, t, _, _), pos in zip(ans["ops"], ans.get("positions", [])):
        assert len(pos) <= 40 and reads_as(pos, r, t), (key, pos)
    kinds = {(r, theta) for r, _, theta in group} | {(r, theta) for r, _, theta in ops}
    for kind in kinds:
        assert matched([t for r, t, theta in ops if (r, theta) == kind],
                       [t for r, t, theta in group if (r, theta) == kind]), (key, kind)
    cosets = {(r, theta, modulo_lattice(t, points)) for r, t, theta in group}
    assert len(group) == len(cosets) * len(points), key
    assert ans["multiplicity"] == ans["num_lattice"] * len(cosets), key
    held = {}
    for r, t, theta in ops:
        held.setdefault((r, theta), []).append(np.asarray(t, dtype=float))
    held = {k: np.array(v) for k, v in held.items()}
    rot = np.array([np.array(r).reshape(3, 3) for r, _, _ in ops])
    tr = np.array([np.asarray(t, dtype=float) for _, t, _ in ops])
    for ra, ta, sa in ops:
        A = np.array(ra).reshape(3, 3)
        products = np.einsum("ij,njk->nik", A, rot).reshape(len(ops), 9)
        translations = tr @ A.T + np.asarray(ta, dtype=float)
        for r, t, (_, _, sb) in zip(products, translations, ops):
            d = held.get((tuple(int(v) for v in r), sa * sb), np.zeros((0, 3))) - t
            assert (np.abs(d - np.round(d)) < 1e-4).all(axis=1).any(), (key, "product", ra)


ROTATION = " => Wrong setting! A new rotation has an entry of 10 or more in size, whose operator text cannot be read back: {}"
INVERSE = (" => Wrong setting! A coefficient of the inverse setting of 1000 or more in size, which its text cannot "
           "write: {}")
STAR = " => Wrong setting! A '*' is no part of a setting: {}"
COEFFICIENT = " => Wrong setting! A coefficient of 16777216 or more in size, which single precision cannot hold: {}"

# Settings read whole or refused by the setting reader, naming the text (a
# component read in part was the number, with no error: origin 1/4 for "1/4
# 1/4", 1/2 for "1/2/2" and "1/2/3", the matrix a,b,c for "2c/2/2", 1 for
# "1 2"; "nan" and "inf" were read, then refused by the origin bound); a
# coefficient single precision cannot hold (read as 100030000a, refused as
# "Inversion Matrix Failed" or "Too many centring vectors" by the change to a
# non-conventional setting), and a setting the bounds of the setting changes
# refuse (named "a'=a, b'=****a+b, c'=c" there): the same line from both
# setting changes and through a structure file's group line. (setting,
# refusal)
_ILLEGAL = " Bad origing setting...:  The provided symbol is illegal: {} :: {}"
READ_WHOLE = [
    ("a,b,c;1/4 1/4,0,0", _ILLEGAL.format("1/4 1/4", "1/4 1/4,0,0")),
    ("a,b,c;1/2/2,0,0", _ILLEGAL.format("1/2/2", "1/2/2,0,0")),
    ("a,b,c;0,0,1/2/3", _ILLEGAL.format("1/2/3", "0,0,1/2/3")),
    ("a,b,2c/2/2;0,0,0", " Bad matrix setting...:  The provided symbol is illegal: 2/2/2"),
    ("a,b,c;1 2,0,0", _ILLEGAL.format("1 2", "1 2,0,0")),
    ("a,b,c;nan,0,0", _ILLEGAL.format("nan", "nan,0,0")),
    ("a,b,c;0,inf,0", _ILLEGAL.format("inf", "0,inf,0")),
    ("a,b,c;1+19,0,0", _ILLEGAL.format("1+19", "1+19,0,0")),
    ("100030001a+10000b,10003a+b,3330000a+333b+c;0,0,0",
     COEFFICIENT.format("100030001a+10000b,10003a+b,3330000a+333b+c;0,0,0")),
    ("a,-4333a+b,c;3/10,0,1/3", INVERSE.format("a,-4333a+b,c;3/10,0,1/3")),
]

# Basis terms that were read as another basis, with no error: an exponent's
# sign split its term (1e-3c as -3c, 1e+3c as 3c, 1e+1c as c, 1e-30a as
# -30a), a term without a letter was passed over (c+1/2 and 2c+3 as c and
# 2c, a+x as a), the digits on both sides of the letter or of a blank were
# joined (2c1 as 21c, 1 2c as 12c, c/2 2 as c/22), and a numerator was held
# in single precision before the division (33554431c/3 as 11184811c): each
# refused naming its term, through every caller. (setting, term, reason)
EXPONENT = "holds an exponent (a coefficient is an integer, a fraction or a decimal)"
NO_LETTER = "has no axis letter a, b or c (an origin shift follows the ';')"
BASIS_TERMS = [
    ("a,b,1e-3c;0,0,0", "1e-3c", EXPONENT),
    ("a,b,1e+3c;0,0,0", "1e+3c", EXPONENT),
    ("a,b,1.5e-1c;0,0,0", "1.5e-1c", EXPONENT),
    ("a,1e-30a+b,c;0,0,0", "1e-30a", EXPONENT),
    ("a,b,1e+1c;0,0,0", "1e+1c", EXPONENT),
    ("a,b,1 2c;0,0,0", "1 2c", "has digits across a blank"),
    ("a,b,c/2 2;0,0,0", "c/2 2", "has digits across a blank"),
    ("a,b,2c1;0,0,0", "2c1", "has digits after its axis letter"),
    ("a,b,2c3;0,0,0", "2c3", "has digits after its axis letter"),
    ("a,b,c+1/2;0,0,0", "1/2", NO_LETTER),
    ("a,b,2c+3;0,0,0", "3", NO_LETTER),
    ("a+x,b,c;0,0,0", "x", NO_LETTER),
    ("a,b+q,c;0,0,0", "q", NO_LETTER),
    ("a,b,c+1e;0,0,0", "1e", NO_LETTER),
    ("a,b,c+.;0,0,0", ".", NO_LETTER),
    ("a,b,33554431c/3;0,0,0", "33554431c/3",
     "holds a number of 16777216 or more in size, which single precision cannot hold"),
]
READ_WHOLE += [(setting, f" => Wrong setting! The basis term {term} {why}: {setting}")
               for setting, term, why in BASIS_TERMS]


def sheared(n):
    """a,b,-na+c;0,0,0"""
    return f"a,b,{'-' if n > 0 else ''}{abs(n) if abs(n) != 1 else ''}a+c;0,0,0"


# Bases of large coefficients, which the change accepted with operators that
# did not close, rotations that moved lattice points off the lattice or lost
# and equal lattice points (their images, formed in single precision, lost
# their fractions), and a,b,-Na+c on F-43c1' around its bound: a new rotation
# has entries near N^2, and those of 10 or more in size are refused (their
# texts are read back with single digits only), a coefficient of the inverse
# setting of 1000 or more too (its text wrote "***a"). (group, setting, the
# refusal or None for the group, and the same of the group taken back by the
# inverse: the 45 lattice points of -5a+b,-50a+b,-32380a+c, held in single
# precision, do not go back, as their images under the inverse lose their
# fractions.)
MULTIPLICITY = " => Error! The total multiplicity has not been recovered"
LARGE_COEFFICIENTS = [
    (1588, "a,b,-10000a+c;0,0,0", INVERSE, None), (1236, "a,b,-10000a+c;0,0,0", INVERSE, None),
    (98, "b,-5a-b,508a+c;0,0,0", None, None), (1, "-5a+b,-50a+b,-32380a+c;0,0,0", None, MULTIPLICITY),
    (4, "-5a+b,-50a+b,-32380a+c;0,0,0", None, MULTIPLICITY), (1625, "a,96a-b,-c;0.1,0,0", ROTATION, None),
    (1, "a,b,c;1*2,0,0", STAR, None),
] + [(1588, sheared(n), None if abs(n) <= 2 else ROTATION if abs(n) < 1000 else INVERSE, None)
     for n in (1, 2, -2, 3, -3, 999, 1000, 4000, 4096, 4100, 10000)]


def shubnikov_answer(g):
    """A group of Set_Shubnikov_Group in the form of parse_answer."""
    return {"err": "1" if g["symm_error"] else "0", "message": g["symm_message"], "num_lattice": g["num_lat"],
            "lattice": [np.array(t) for t in g["lat"]], "multiplicity": g["multiplicity"],
            "ops": [(np.array(o["rot"]).reshape(3, 3), np.array(o["tr"]), int(round(o["phas"])),
                     np.array(o["mrot"]).reshape(3, 3)) for o in g["ops"]]}


def test_settings_of_large_coefficients(tool, meridex):
    # Each refused with its reason (a fresh record), or the exact group in
    # the new setting, closed, of distinct operators and lattice points; and
    # so through Set_Shubnikov_Group on the database's group of that number.
    # The accepted ones are taken back by the inverse.
    answers = [parse_answer(line) for line in tool(TOOL, input_text="".join(
        request(s, "-", 0, *group_of(uni)) for uni, s, _, _ in LARGE_COEFFICIENTS)).splitlines()]
    from_database = shubnikov.run([shubnikov.request(str(uni), s) for uni, s, _, _ in LARGE_COEFFICIENTS], meridex)
    assert len(answers) == len(from_database) == len(LARGE_COEFFICIENTS)
    # the database's groups as it gives them (a grey group without its
    # primed copies)
    numbers = sorted({uni for uni, _, _, _ in LARGE_COEFFICIENTS})
    database = {uni: ([(np.array(o["rot"]).reshape(3, 3), o["tr"], int(round(o["phas"]))) for o in g["ops"]],
                      g["lat"][1:]) for uni, g in zip(numbers, shubnikov.run([shubnikov.request(str(u)) for u in numbers],
                                                                             meridex))}
    back, kept = [], []
    for (uni, setting, message, back_message), ans, db in zip(LARGE_COEFFICIENTS, answers, from_database):
        key = (uni, setting)
        assert not db["error"], key
        if message:
            assert (ans["err"], ans["message"]) == ("1", message.format(setting)), key
            assert (ans["num_lattice"], ans["multiplicity"], ans["ops"], ans["to_standard"]) == (0, 0, [], ""), key
            assert (db["symm_error"], db["symm_message"], db["multiplicity"], db["ops"]) == (
                True, message.format(setting), 0, []), key
            continue
        exact = exact_change(setting, False, *group_of(uni))
        check_exact_group(ans, exact, key)
        check_exact_group(shubnikov_answer(db), exact_change(setting, False, *database[uni]), key + ("database",))
        assert "*" not in ans["to_standard"] + ans["from_standard"] + db["trn_to_std"], key
        points, group = exact
        exact_ops = [(np.array(r).reshape(3, 3), t, theta) for r, t, theta in group]
        kept.append((key, back_message, exact_change(setting, True, exact_ops, [p for p in points if any(p)])))
        back.append(request(setting, "1", 0, [(r, t, theta) for r, t, theta, _ in ans["ops"]], ans["lattice"][1:]))
    for (key, message, exact), line in zip(kept, tool(TOOL, input_text="".join(back)).splitlines()):
        if message:
            assert parse_answer(line)["message"] == message, key
        else:
            check_exact_group(parse_answer(line), exact, key + ("back",))


# Operator lists that are no group, whose changes of setting were reported as
# success: the check of the result refuses them, naming what fails
# (operators as "rotation by rows|translation|time reversal").
FOUR = [("1 0 0 0 1 0 0 0 1", (0, 0, 0)), ("0 -1 0 1 0 0 0 0 1", (0, 0, 0)), ("-1 0 0 0 -1 0 0 0 1", (0, 0, 0)),
        ("0 1 0 -1 0 0 0 0 1", (0, 0, 0))]
NO_GROUP = [
    ("a,b,c;0,0,0", [("1 0 0 0 1 0 0 0 1", (0, 0, 0)), ("-1 0 0 0 -1 0 0 0 1", (0, 0, 0.3))], [],
     "operators that do not close modulo the lattice"),
    ("a,b,c;0,0,0", [("1 0 0 0 1 0 0 0 1", (0, 0, 0)), ("1 0 0 0 1 0 0 0 1", (0.0001, 0, 0))], [],
     "operators missing or repeated modulo the lattice"),
    # a 4-fold axis with the centring a/2 alone
    ("a,b,2c;0,0,0", FOUR + [(r, (0.5, 0, 0)) for r, _ in FOUR], [(0.5, 0, 0)],
     "a rotation that moves a lattice point off the lattice"),
]


@pytest.mark.parametrize("setting, ops, lattice, why", NO_GROUP)
def test_no_group_refused(tool, setting, ops, lattice, why):
    given = [(np.array([int(v) for v in r.split()]).reshape(3, 3), np.array(t, dtype=float), 1) for r, t in ops]
    ans = parse_answer(tool(TOOL, input_text=request(setting, "-", 0, given, [np.array(v) for v in lattice])))
    assert (ans["err"], ans["message"]) == ("1", f" => Wrong setting! The new setting holds no group ({why}): {setting}")
    assert (ans["num_lattice"], ans["multiplicity"], ans["ops"], ans["to_standard"]) == (0, 0, [], "")


# --- operator texts that their 40 characters hold whole -----------------------

TEXT_TOO_LONG = ("the operator {} of the new setting needs {} characters, more than the 40 an operator text "
                 "holds")
INVERSE_OF = ("a-c,a+b-c,b+c;1/10,1/16,3/10", "1")
# (group, setting, inverse, message or None, the texts of the answer that
# must be among its position texts). Texts that were cut at 40 characters
# and read as another operator with err 0 (-2x-2y+z+4 for -2x-2y+z+4/5 of
# P4_2nm1', 848), refused; translations of no fraction up to 24ths written
# as the fraction they are (1/80, not 0.0125); the '*' of a setting refused
# by the setting reader; settings of determinant 1 whose inverse has
# coefficients of 1000 or more, refused for the inverse (they were
# "Inversion Matrix Failed", "should have a positive determinant" or "The
# new cell holds 49949952 lattice points" from the single-precision
# determinant).
TEXT_CASES = [
    (848, "a-c,a+b-c,b+c;0.1,1/8,0", "-",
     TEXT_TOO_LONG.format("-3x-2y+2z+17/20,2x+y-2z+19/20,-2x-2y+z+4/5", 42), []),
    (1453, *INVERSE_OF, TEXT_TOO_LONG.format("-5x+3y-3z+5/16,-4x+2y-3z+19/80,4x-3y+2z+39/80", 45), []),
    (1630, *INVERSE_OF, TEXT_TOO_LONG.format("-3x+2y-2z+3/8,-2x+y-2z+3/10,2x-2y+z+37/40", 41), []),
    (4, "a,b,c;79/160,0,0", "-", None, ["-x+1/80,-y,-z"]),
    (4, "a,b,c;31/64,1/64,0", "-", None, ["-x+1/32,-y+31/32,-z"]),
    (1, "a,b,1*2c;0,0,0", "-", STAR.format("a,b,1*2c;0,0,0"), []),
    (1, "a,b,c;0,0,2*1/4", "-", STAR.format("a,b,c;0,0,2*1/4"), []),
    (1, "a,b,c;0,0,1/2*3", "0", STAR.format("a,b,c;0,0,1/2*3"), []),
    (1, "a+255c,-1243a+b-316462c,-525b-264074c;0,0,0", "-", INVERSE, []),
    (1, "-4495699a-1341b+3350c,-1968a+2639089b,-1342a+c;0,0,0", "-", INVERSE, []),
    (1, "a+787b,5448975a+b-3745c,2113a+2808016b+c;0,0,0", "-", INVERSE, []),
    (4, "5843705a-978264b+2588c,-1357058a+2132950b-601c,2258a-3549b+c;1/2,0,0", "0", INVERSE, []),
    (1, "49999b-5c,a,4539909b-454c;1/6,0,0", "-", INVERSE, []),
    # a coefficient single precision does not hold (read as 20549736a, of
    # determinant 0: "Inversion Matrix Failed")
    (710, "10506a+2b-9392c,c,20549737a+3912b-18370752c;12,34,3", "-", COEFFICIENT, []),
]


@pytest.mark.parametrize("uni, setting, inverse, message, texts", TEXT_CASES)
def test_operator_texts_read_back_or_the_setting_is_refused(tool, uni, setting, inverse, message, texts):
    ops, lattice = group_of(uni)
    ans = parse_answer(tool(TOOL, input_text=request(setting, inverse, 0, ops, lattice)).splitlines()[0])
    if message:
        # (the record's 150 characters hold the message)
        assert (ans["err"], ans["message"]) == ("1", message.format(setting)[:150].rstrip())
        assert (ans["num_lattice"], ans["multiplicity"], ans["ops"], ans["positions"], ans["to_standard"],
                ans["from_standard"]) == (0, 0, [], [], "", "")
        return
    check_exact_group(ans, exact_change(setting, inverse == "1", ops, lattice), (uni, setting))
    for (r, t, theta, mr), pos, mom in zip(ans["ops"], ans["positions"], ans["moments"]):
        assert len(pos) <= 40 and reads_as(pos, r, t), pos
    assert set(texts) <= set(ans["positions"])


def setting_text(rows, origin):
    """rows (the new basis vectors in a, b, c) and the origin as a setting."""
    def term(c, letter):
        if c == 0:
            return ""
        num, den = abs(c.numerator), c.denominator
        body = (str(num) if num != 1 else "") + letter + (f"/{den}" if den != 1 else "")
        return ("-" if c < 0 else "+") + body
    vectors = []
    for row in rows:
        v = "".join(term(Fraction(c), letter) for c, letter in zip(row, "abc"))
        vectors.append(v[1:] if v.startswith("+") else v)
    return ",".join(vectors) + ";" + ",".join(str(Fraction(v)) for v in origin)


def magnetic_refusal_is_real(ans, setting, ops, lattice, key):
    """A refusal names a reason the setting has (computed in fractions), the
    record left fresh."""
    m = ans["message"]
    assert ans["err"] == "1" and (ans["num_lattice"], ans["multiplicity"], ans["ops"], ans["positions"]) == (
        0, 0, [], []), (key, m)
    if m.startswith(" Bad origing setting...: "):
        # the setting reader takes the part without "a" for the origin
        assert "a" not in setting.split(";")[0], key
        return
    rows, o = setting_fractions(setting)
    P = [[rows[j][i] for j in range(3)] for i in range(3)]
    det = np.linalg.det(np.array(rows, dtype=float))
    if m == COEFFICIENT.format(setting)[:150].rstrip():
        assert max(abs(v) for row in rows for v in row) >= 2 ** 24, key
        return
    if m == " => The transformation matrix should have a positive determinant!":
        assert det < -0.5 / 96 ** 3, key
        return
    if m == " => Wrong setting! Inversion Matrix Failed in Setting_Change_MagGroup!":
        assert abs(det) < 1e-9, key
        return
    Q = inverse3(P)
    cut = lambda text: text[:150].rstrip()
    if m == cut(INVERSE.format(setting)):
        assert max(abs(v) for row in Q for v in row) >= 1000, key
    elif m == cut(ORIGIN.format(setting)):
        q = [-v for v in apply(Q, o)]
        assert max(abs(v) for v in list(o) + q) >= 256, key
    elif m == cut(BASIS.format(setting)):
        cen = [[Fraction(x).limit_denominator(96) for x in c] for c in lattice]
        columns = [[P[i][j] for i in range(3)] for j in range(3)]
        assert any(all(any((col[i] - c[i]).denominator != 1 for i in range(3)) for c in cen + [[0, 0, 0]])
                   for col in columns), key
    elif m.startswith(" => Wrong setting! The new cell holds"):
        assert abs(det) * (len(lattice) + 1) > 192.5, key
    elif m in (NON_INTEGRAL, cut(ROTATION.format(setting))):
        entries = [v for r, _, _ in ops for row in product(Q, product([[Fraction(int(x)) for x in rr] for rr in r], P))
                   for v in row]
        if m == NON_INTEGRAL:
            assert any(v.denominator != 1 for v in entries), key
        else:
            assert max(abs(v) for v in entries) >= 10, key
    elif m.startswith("the operator "):
        found = re.match(r"the operator (\S+) of the new setting needs (\d+) characters", m)
        text, need = found.groups()
        assert len(text) == int(need) > 40 and read_op_text(text) is not None, key
        exact = exact_change(setting, False, ops, lattice)
        r, t = read_op_text(text)
        assert any(tuple(int(v) for row in r for v in row) == rr and
                   all(abs(float(t[i] - tt[i]) - round(float(t[i] - tt[i]))) < 2e-4 for i in range(3))
                   for rr, tt, _ in exact[1]), key
    else:
        raise AssertionError((key, m))


def random_rows(rnd, small, large, scales):
    """The rows of a random change of basis, as fractions: with chance small
    nine coefficients of -2 to 2 (halves among them); else a product of one to
    three shears (of coefficients 100 to 6000 with chance large, of 1 or 2
    otherwise), its rows permuted and one scaled by a choice of scales."""
    kind = rnd.random()
    if kind < small:
        return [[Fraction(rnd.randint(-2, 2), rnd.choice([1, 1, 1, 2])) for _ in range(3)] for _ in range(3)]
    m = np.eye(3, dtype=object)
    for _ in range(rnd.randint(1, 3)):
        i, j = rnd.sample(range(3), 2)
        e = np.eye(3, dtype=object)
        e[i, j] = rnd.choice([-1, 1]) * (rnd.randint(100, 6000) if kind > 1 - large else rnd.randint(1, 2))
        m = m @ e
    m = m[rnd.sample(range(3), 3)]
    m[rnd.randint(0, 2)] *= rnd.choice(scales)
    return [[Fraction(int(v)) for v in row] for row in m]


def random_origin(rnd):
    return [Fraction(rnd.randint(-3, 40), rnd.choice([1, 2, 3, 4, 6, 8, 10, 16, 32])) for _ in range(3)]


def random_magnetic_settings(seed, count):
    """Settings of small coefficients (halves among them), shears of large
    ones and fractional origins, on groups of every UNI number; those of a
    negative determinant turned."""
    import random
    rnd = random.Random(seed)
    out = []
    while len(out) < count:
        uni = rnd.randint(1, 1651)
        rows = random_rows(rnd, 0.3, 0.25, [1, 1, 2])
        if np.linalg.det(np.array(rows, dtype=float)) < -1e-9 and rnd.random() < 0.8:
            rows[0] = [-v for v in rows[0]]
        out.append((uni, setting_text(rows, random_origin(rnd))))
    return out


@pytest.mark.sweep
@pytest.mark.parametrize("seed", range(4))
def test_random_settings_against_the_exact_change(tool, seed):
    cases = random_magnetic_settings(seed, 60 if os.environ.get("VTLO_SWEEP_SAMPLE") else 600)
    groups = {uni: group_of(uni) for uni in {u for u, _ in cases}}
    out = tool(TOOL, input_text="".join(request(s, "-", uni % 2, *groups[uni]) for uni, s in cases)).splitlines()
    assert len(out) == len(cases)
    accepted = 0
    for (uni, setting), line in zip(cases, out):
        ans = parse_answer(line)
        ops, lattice = groups[uni]
        if ans["err"] == "0":
            exact = exact_change(setting, False, ops, lattice)
            assert exact is not None, (uni, setting)
            check_exact_group(ans, exact, (uni, setting))
            accepted += 1
        else:
            magnetic_refusal_is_real(ans, setting, ops, lattice, (uni, setting))
    assert accepted > len(cases) // 10


def test_an_exponent_is_no_other_basis(tool):
    # a,b,1e+3c was read as a,b,3c: the change of P4_2nm1' (UNI 848) gave
    # the group of the tripled cell, where a,b,1000c is refused for its
    # cell. Now it is refused naming its term, the record left fresh.
    ops, lattice = group_of(848)
    settings = ["a,b,1e+3c;0,0,0", "a,b,3c;0,0,0", "a,b,1000c;0,0,0"]
    out = tool(TOOL, input_text="".join(request(s, "-", 0, ops, lattice) for s in settings)).splitlines()
    exponent, tripled, thousand = (parse_answer(line) for line in out)
    assert (exponent["err"], exponent["message"]) == ("1", f" => Wrong setting! The basis term 1e+3c {EXPONENT}: "
                                                            "a,b,1e+3c;0,0,0")
    assert (exponent["num_lattice"], exponent["multiplicity"], exponent["ops"]) == (0, 0, [])
    assert tripled["err"] == "0" and tripled["multiplicity"] == 3 * len(ops)
    assert thousand["message"] == CELL.format(1000, "a,b,1000c;0,0,0")
