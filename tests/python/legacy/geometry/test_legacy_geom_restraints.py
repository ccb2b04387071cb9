"""The older distance and angle listing with uncertainties, its soft-restraints
file and its CIF loops, through legacy_geom_calc_tool: neighbour sets against
an enumeration over cctbx's operators, uncertainties against central
differences in double precision, the CIF text parsed by gemmi and its
operators applied by gemmi."""
import math
import re

import gemmi
import numpy as np
import pytest

from test_legacy_geom_calc import STRUCTURES, central, enumerate_neighbours, fmt, orth
from cctbx import sgtbx

CELL_SU = (0.002, 0.003, 0.004, 0.05, 0.08, 0.03)

RESTRAINT_HEADER = [
    " FILE with lines for soft distance and angle constraints (restraints).",
    " It is intended to help editing MDX files with restraints by pasting, ",
    " after correcting the values as wished, to the appropriate lines.  ",
    " Lines with repeated identical distances have been excluded because symmetry ",
    " already force a hard constraint.",
    " Accidental coincidences have also been excluded, check that in list of distances! ",
    "",
    " Warning! ",
    " Symmetry constrained angles have not been eliminated,",
    " this has to be performed by hand!",
    "",
]


def restr(tool, symbol, cell, atoms, dmax, dangl=0.0, listing="-", rfile="-", cif="-", extra="", su=CELL_SU,
          frame=None):
    """atoms: (label, x, s.u. of x); frame: the Cartesian frame of the cell
    ("-" the set-up's default, None "AC"). Returns err, msg, whether the
    restraint unit is still open, and per atom its neighbours (k, d, sig, t,
    op)."""
    lines = [f"setgroup {symbol}", f"cellsu {fmt(cell)} {fmt(su)} {frame or ''}",
             "atomsu %d %s" % (len(atoms), " ".join(f"{lab} {fmt(x)} {fmt(s)}" for lab, x, s in atoms)),
             f"restr {dmax} {dangl} {listing} {rfile} {cif} {extra}"]
    rows = tool("legacy_geom_calc_tool", input_text="\n".join(lines) + "\n").splitlines()
    assert int(rows[0].split()[1]) > 0, symbol
    err = int(next(r for r in rows if r.startswith("err")).split()[1])
    msg = next(r for r in rows if r.startswith("msg")).split("|")[1]
    is_open = int(next(r for r in rows if r.startswith("open")).split()[1])
    tables = [[] for _ in atoms]
    for r in rows:
        if r.startswith("nbs "):
            i, k, d, s, t1, t2, t3, op = r.split()[1:]
            tables[int(i) - 1].append((int(k), float(d), float(s), (float(t1), float(t2), float(t3)), int(op)))
    return err, msg, is_open, tables


def with_su(atoms, seed):
    rng = np.random.default_rng(seed)
    return [(lab, x, tuple(rng.uniform(0.0005, 0.003, 3))) for lab, x in atoms]


def legacy_symbol(symbol):
    return symbol.replace(" :", ":")


def value_su(text):
    """'2.438(15)' -> (2.438, 0.015); a value without brackets has s.u. 0."""
    m = re.fullmatch(r"\s*(-?\d+)(?:\.(\d*))?(?:\((\d+)\))?\s*", text)
    assert m, text
    decimals = len(m.group(2) or "")
    value = float(m.group(1) + "." + (m.group(2) or "0"))
    su = int(m.group(3)) * 10.0 ** -decimals if m.group(3) else 0.0
    return value, su, 10.0 ** -decimals


def sigma_by_differences(cell, su, x0, s0, x, sk):
    def dist(q):
        return np.linalg.norm(orth(q[:6]) @ (q[9:12] - q[6:9]))
    q = np.concatenate([cell, x0, x])
    g = central(dist, q, 1e-6)
    g[3:6] *= 180 / math.pi  # per degree: the angle s.u. are in degrees
    sig = np.concatenate([su[:3], np.radians(su[3:]), s0, sk])
    return dist(q), math.sqrt(np.sum((g * sig) ** 2))


def image_of(name, labels, atoms, ops):
    """The position a restraint name ("O2", "O2_4", "O2_4.554") stands for."""
    lab, _, code = name.partition("_")
    op, t = 1, [0, 0, 0]
    if code:
        num, _, digits = code.partition(".")
        op = int(num)
        if digits:
            t = [int(ch) - 5 for ch in digits]
    xk = np.float32(atoms[labels.index(lab)][1]).astype(np.float64)
    return np.array(ops[op - 1].apply_to_xyz(list(xk))) + t


def parse_cif(text):
    return gemmi.cif.read_string("data_geom\n" + text).sole_block()


def test_neighbours_sigmas_and_cif_operators(tool, tmp_path):
    """For every structure: the neighbour set equals the enumeration, each
    s.u. equals the propagation by central differences, and each bond of the
    CIF loop rebuilds its neighbour through the CIF's own operator (gemmi)
    and site-symmetry code."""
    for n, (symbol, cell, atoms, dmax) in enumerate(STRUCTURES):
        atoms_su = with_su(atoms, 2400 + n)
        cif = tmp_path / f"s{n}.cif"
        err, msg, _, tables = restr(tool, legacy_symbol(symbol), cell, atoms_su, dmax, cif=cif)
        assert err == 0, (symbol, msg)
        g = sgtbx.space_group_info(symbol).group()
        want = enumerate_neighbours(g, cell, atoms, dmax)
        c32 = np.float32(cell).astype(np.float64)
        su32 = np.float32(CELL_SU).astype(np.float64)
        for i, (got, exp) in enumerate(zip(tables, want)):
            assert sorted(k for k, *_ in got) == [k for k, _ in exp], (symbol, i)
            np.testing.assert_allclose(sorted(d for _, d, *_ in got), sorted(d for _, d in exp), atol=2e-5)
        block = parse_cif(cif.read_text())
        ops = [gemmi.Op(gemmi.cif.as_string(s)) for s in block.find_loop("_symmetry_equiv_pos_as_xyz")]
        # the CIF's operators are the group's, as sets of cctbx's
        assert len(ops) == g.order_z()
        assert {o.wrap().triplet() for o in ops} == {gemmi.Op(op.as_xyz()).wrap().triplet() for op in g.all_ops()}
        bonds = block.find("_geom_bond_", ["atom_site_label_1", "atom_site_label_2", "distance",
                                           "site_symmetry_2", "publ_flag"])
        flat = [(i, e) for i, t in enumerate(tables) for e in t]
        assert len(bonds) == len(flat)
        for row, (i, (k, d, s, t, op)) in zip(bonds, flat):
            lab0, x0, s0 = atoms_su[i]
            labk, xk, sk = atoms_su[k - 1]
            assert row[0] == lab0[:4] and row[1] == labk[:4] and row[4] == "?"
            num, code = row[3].split("_")
            assert int(num) == op and [int(ch) - 5 for ch in code] == list(t)
            x0 = np.float32(x0).astype(np.float64)
            x = np.array(ops[op - 1].apply_to_xyz(list(np.float32(xk).astype(np.float64)))) + np.array(t)
            d_want, s_want = sigma_by_differences(c32, su32, x0, np.float32(s0).astype(np.float64), x,
                                                  np.float32(sk).astype(np.float64))
            assert abs(d - d_want) < 2e-5 * d_want, (symbol, i, k)
            assert abs(s - s_want) < 2e-4 * s_want + 1e-7, (symbol, i, k)
            v, vs, unit = value_su(row[2])
            assert abs(v - d) <= 0.5 * unit + 1e-6 and abs(vs - s) <= 0.5 * unit + 1e-6


def test_distance_sigma_in_every_frame_equals_first_order_propagation(tool):
    """The listing's s.u. of every distance against first-order propagation
    (central differences through gemmi's orthogonalisation) of the s.u. of
    the cell's lengths and angles and of both positions, in monoclinic,
    triclinic and hexagonal cells set up in each Cartesian frame, the
    set-up's default among them: the s.u. does not depend on the frame."""
    rng = np.random.default_rng(2420)
    ops = [gemmi.Op("x,y,z"), gemmi.Op("-x,-y,-z")]
    checked = 0
    for kind in ("monoclinic", "triclinic", "hexagonal"):
        for frame in ("-", "CA", "AC", "BC", "BA", "CB"):
            a, b, c = rng.uniform(4, 8, 3)
            angles = {"monoclinic": (90, rng.uniform(95, 125), 90),
                      "triclinic": tuple(rng.uniform(70, 115, 3)), "hexagonal": (90, 90, 120)}[kind]
            if kind == "hexagonal":
                b = a
            cell = np.float32([a, b, c, *angles]).astype(np.float64)
            su = np.float32(np.concatenate([rng.uniform(0.001, 0.01, 3), rng.uniform(0.01, 0.1, 3)])).astype(np.float64)
            atoms = with_su([(f"A{j}", tuple(rng.uniform(0, 1, 3))) for j in range(3)], int(rng.integers(1 << 30)))
            err, msg, _, tables = restr(tool, "P -1", cell, atoms, 3.4, su=su, frame=frame)
            assert err == 0, msg
            for i, entries in enumerate(tables):
                x0, s0 = (np.float32(v).astype(np.float64) for v in atoms[i][1:])
                for k, d, sig, t, op in entries:
                    xk, sk = (np.float32(v).astype(np.float64) for v in atoms[k - 1][1:])
                    x = np.array(ops[op - 1].apply_to_xyz(list(xk))) + np.array(t)
                    d_want, s_want = sigma_by_differences(cell, su, x0, s0, x, sk)
                    assert abs(d - d_want) < 2e-5 * d_want, (kind, frame, i, k)
                    assert abs(sig - s_want) < 1e-3 * s_want, (kind, frame, i, k, sig, s_want)
                    checked += 1
    assert checked > 50


def test_distance_sigma_with_an_angle_su_alone(tool):
    """Cell 5 6 7 90 110 90 with an s.u. of 0.05 on beta alone: the distance
    2.206201 of (0.1, 0.2, 0.3) and (0.35, -0.05, 0.52) has the s.u.
    0.000715515 of first-order propagation, whatever the cell's frame."""
    atoms = [("A", (0.1, 0.2, 0.3), (0, 0, 0)), ("B", (0.35, -0.05, 0.52), (0, 0, 0))]
    for frame in ("-", "CA", "AC", "BC", "BA", "CB"):
        err, msg, _, tables = restr(tool, "P 1", (5, 6, 7, 90, 110, 90), atoms, 2.3, su=(0, 0, 0, 0, 0.05, 0),
                                    frame=frame)
        assert err == 0, msg
        assert [(k, t, op) for k, _, _, t, op in tables[0]] == [(2, (0, 0, 0), 1)]
        _, d, sig, _, _ = tables[0][0]
        assert d == pytest.approx(2.206201, abs=2e-6)
        assert sig == pytest.approx(0.000715515, rel=1e-5), frame
        _, s_want = sigma_by_differences(np.array([5, 6, 7, 90, 110, 90.0]), np.array([0, 0, 0, 0, 0.05, 0]),
                                         np.array([0.1, 0.2, 0.3]), np.zeros(3),
                                         np.float32([0.35, -0.05, 0.52]).astype(np.float64), np.zeros(3))
        assert s_want == pytest.approx(0.000715515, rel=1e-5)


def angle_at(m, a, b, c):
    """The angle a-b-c at b, degrees."""
    u, v = m @ (a - b), m @ (c - b)
    return math.degrees(math.acos(np.clip(np.dot(u, v) / np.linalg.norm(u) / np.linalg.norm(v), -1, 1)))


def test_listing_lines_and_angles(tool, tmp_path):
    symbol, cell, atoms, dmax = STRUCTURES[1]
    atoms = with_su(atoms + [("O", (0.6, 0.3, 0.45)), ("Abcdefg", (0.8, 0.15, 0.1))], 2410)
    out = tmp_path / "list.lis"
    err, msg, _, tables = restr(tool, legacy_symbol(symbol), cell, atoms, 3.2, dangl=3.0, listing=out)
    assert err == 0, msg
    shown = {"Cu1": " Cu1  ", "O2": " O2   ", "O": "  O   ", "Abcdefg": "Abcdef"}
    ops = [gemmi.Op(s) for s in ("x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2")]
    lines = out.read_text().split("\n")
    assert " Orig. extr. p.equiv.           Distance      x_ext   y_ext   z_ext  (tx,ty,tz)     Sym. op." in lines
    dist_lines = [l for l in lines if len(l) > 33 and l[13:16] == "  (" and l[22:25] == ")-(" and l[31:33] == "):"]
    flat = [(i + 1, e) for i, t in enumerate(tables) for e in t]
    assert len(dist_lines) == len(flat)
    for line, (i, (k, d, s, t, op)) in zip(dist_lines, flat):
        assert (int(line[1:5]), int(line[5:9]), int(line[9:13])) == (i, k, op)
        assert line[16:22] == shown[atoms[i - 1][0]] and line[25:31] == shown[atoms[k - 1][0]]
        v, vs, unit = value_su(line[33:45])
        assert abs(v - d) <= 0.5 * unit + 1e-6 and abs(vs - s) <= 0.5 * unit + 1e-6
        x = np.array(ops[op - 1].apply_to_xyz(list(np.float32(atoms[k - 1][1]).astype(np.float64)))) + t
        np.testing.assert_allclose([float(line[45 + 8 * q:53 + 8 * q]) for q in range(3)], x, atol=6e-5)
        assert gemmi.Op(line[84:].strip()) == ops[op - 1]
    # angle blocks: the angle at the central atom against numpy, the three summing to 180
    m = orth(cell)
    heads = [n for n, l in enumerate(lines) if l.startswith("     Atm-1   Atm-2   Atm-3           ")]
    assert heads
    for n in heads:
        h = lines[n]
        assert h[37:43] == " d12 =" and h[58:65] == "  d23 =" and h[79:87] == "   d13 ="
        a_c, a_q, a_p = (value_su(lines[n + j][31:43])[0] for j in (1, 2, 3))
        assert abs(a_c + a_q + a_p - 180) < 0.3
        pos = lines[n + 4]
        assert pos.startswith("         (") and pos[16:19] == ") :"
        p1 = np.array([float(pos[19 + 9 * q:28 + 9 * q]) for q in range(3)])
        assert pos[49:55] in shown.values() and pos[55:58] == ") :"
        p2 = np.array([float(pos[58 + 9 * q:67 + 9 * q]) for q in range(3)])
        centre = next(l for l in reversed(lines[:n]) if l.startswith("   -  Angles around atom: "))
        x0 = np.array([float(centre[32 + 8 * q:40 + 8 * q]) for q in range(3)])
        assert abs(a_c - angle_at(m, p1, x0, p2)) < 0.06
        assert abs(a_q - angle_at(m, x0, p2, p1)) < 0.06


def test_restraint_file_reproduces_distances_and_angles(tool, tmp_path):
    symbol, cell, atoms, dmax = STRUCTURES[1]
    atoms_su = with_su(atoms, 2420)
    rfile = tmp_path / "r.tmdx"
    err, msg, is_open, tables = restr(tool, legacy_symbol(symbol), cell, atoms_su, 3.6, dangl=3.2, rfile=rfile,
                                      extra="3.0 30")
    assert err == 0 and is_open == 0, msg
    lines = rfile.read_text().split("\n")
    assert lines[:11] == RESTRAINT_HEADER
    ops = [gemmi.Op(s) for s in ("x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2")]
    labels = [a[0] for a in atoms_su]
    m = orth(cell)
    ntot = int(next(l for l in lines if l.startswith("=> Total number of independent distances: ")).split()[-1])
    dfix = [l for l in lines if l.startswith("DFIX ")]
    assert len(dfix) == ntot > 0
    n0 = lines.index(" At1   At2  ITnum     T1        T2        T3          DIST   SIGMA")
    table = lines[n0 + 1:n0 + 1 + ntot]
    assert lines[lines.index("   List of possible restraints in VTL format ") + 4] == \
        "=> Total number of independent distance restraints: " + f"{ntot:5d}"
    # every DFIX line rebuilds its distance from its code; only distances up to rdmax
    pairs = set()
    for line, entry in zip(dfix, table):
        d, s = float(line[5:14]), float(line[14:23])
        assert d <= 3.0 and entry.startswith("  ") and abs(float(entry[52:59]) - d) < 6e-5
        assert abs(float(entry[59:66]) - s) < 6e-5
        names = line[23:].split()
        x0 = image_of(names[0], labels, atoms, ops)
        x = image_of(names[1], labels, atoms, ops)
        assert abs(np.linalg.norm(m @ (x - x0)) - d) < 2e-5
        pairs.add((frozenset((names[0], names[1].partition("_")[0])), f"{d:.5f}"))
    want = {(frozenset((labels[i], labels[k - 1])), f"{d:.5f}") for i, t in enumerate(tables) for k, d, *_ in t
            if d <= 3.0}
    assert pairs == want
    # every AFIX angle is the angle at its middle name
    nang = int(next(l for l in lines if l.startswith("=> Total number of possible angle restraints: ")).split()[-1])
    afix = [l for l in lines if l.startswith("AFIX ")]
    assert len(afix) == nang > 0
    for line in afix:
        a = float(line[5:14])
        assert a >= 30 - 1e-3
        pts = [image_of(name, labels, atoms, ops) for name in line[23:].split()]
        assert abs(angle_at(m, pts[0], pts[1], pts[2]) - a) < 2e-3, line


def test_restraint_duplicate_rules(tool, tmp_path):
    cubic = (3.0, 3.0, 3.0, 90, 90, 90)
    zero = (0.0, 0.0, 0.0)
    none = (0, 0, 0, 0, 0, 0)
    # one atom: its six neighbours at a, reached through the identity and six
    # translations, with either atom first: one entry; a distance equal to
    # rdmax is an entry, one above it is not (the listing shows it all the same)
    _, _, _, t = restr(tool, "P 1", cubic, [("Na1", zero, zero)], 3.5, su=none)
    d = t[0][0][1]
    for rdmax, count in ((d, 1), (float(np.nextafter(np.float32(d), np.float32(0))), 0)):
        rfile = tmp_path / "one.tmdx"
        lst = tmp_path / "one.lis"
        err, _, _, t = restr(tool, "P 1", cubic, [("Na1", zero, zero)], 3.5, listing=lst, rfile=rfile,
                             extra=repr(rdmax), su=none)
        lines = rfile.read_text().split("\n")
        assert err == 0 and len(t[0]) == 6
        assert sum(l.startswith("DFIX ") for l in lines) == count
        shown = [l for l in lst.read_text().split("\n") if " ( Na1  )-( Na1  ): " in l]
        # no s.u. anywhere: the plain value
        assert len(shown) == 6 and all("(" not in l[33:45] and float(l[33:45]) == 3.0 for l in shown)
    # two atoms whose labels agree in four characters, at one distance: one
    # pair; the identity without translation gives no symmetry code
    cell = (5.0, 5.0, 5.0, 90, 90, 90)
    atoms = [("X", zero, zero), ("Oxy1a", (0.3, 0, 0), zero), ("Oxy1b", (0, 0.3, 0), zero)]
    rfile = tmp_path / "four.tmdx"
    err, _, _, _ = restr(tool, "P 1", cell, atoms, 2.0, rfile=rfile, su=none)
    dfix = [l for l in rfile.read_text().split("\n") if l.startswith("DFIX ")]
    assert err == 0 and dfix == ["DFIX   1.50000  0.00000  X  Oxy1a"]
    # an AFIX entry agreeing with a stored one up to its first "_" is dropped
    # although what follows differs: around A the pairs (B', C) and (B', C')
    # make the same angle at B' (B', C' the images through the inversion)
    atoms = [("A", zero, zero), ("B", (0.2, 0, 0), zero), ("C", (0, 0.2, 0), zero)]
    rfile = tmp_path / "afix.tmdx"
    err, _, _, t = restr(tool, "P -1", cell, atoms, 1.5, dangl=1.5, rfile=rfile, extra="1.5 40", su=none)
    afix = [l[23:].split() for l in rfile.read_text().split("\n") if l.startswith("AFIX ")]
    assert err == 0
    assert ["A", "B_2", "C"] in afix and ["A", "C", "B_2"] in afix
    assert ["A", "B_2", "C_2"] not in afix and ["A", "C_2", "B_2"] not in afix
    # the angle at A itself: only where the first name is the identity's image
    assert ["C", "A", "B_2"] in afix and ["B", "A", "C_2"] in afix
    assert not any(e[0].endswith("_2") for e in afix)


def test_restraint_and_cif_lists_keep_every_entry(tool, tmp_path):
    """More than 3500 distinct distances and 1500 bonds are all kept."""
    rng = np.random.default_rng(2430)
    cell = (12.0, 12.0, 12.0, 90, 90, 90)
    atoms = [(f"A{k:03d}", tuple(rng.uniform(0, 1, 3)), (0.001, 0.001, 0.001)) for k in range(120)]
    rfile, cif = tmp_path / "many.tmdx", tmp_path / "many.cif"
    err, msg, _, tables = restr(tool, "P 1", cell, atoms, 6.5, rfile=rfile, cif=cif)
    assert err == 0, msg
    distinct = {(frozenset((i, k - 1)), f"{d:7.4f}", f"{s:7.4f}") for i, t in enumerate(tables) for k, d, s, *_ in t}
    assert len(distinct) > 3500
    lines = rfile.read_text().split("\n")
    assert sum(l.startswith("DFIX ") for l in lines) == len(distinct)
    assert next(l for l in lines if l.startswith("=> Total number of independent distances: ")) \
        == "=> Total number of independent distances: " + f"{len(distinct):5d}"
    bonds = parse_cif(cif.read_text()).find_loop("_geom_bond_distance")
    assert len(bonds) == sum(len(t) for t in tables) > 1500


def test_cif_angles_and_empty_loops(tool, tmp_path):
    symbol, cell, atoms, dmax = STRUCTURES[4]
    atoms_su = with_su(atoms, 2440)
    cif = tmp_path / "ang.cif"
    err, msg, _, tables = restr(tool, legacy_symbol(symbol), cell, atoms_su, dmax, dangl=3.5, cif=cif)
    assert err == 0, msg
    block = parse_cif(cif.read_text())
    assert block.find_value("_symmetry_cell_setting") == "Tetragonal"
    assert gemmi.cif.as_string(block.find_value("_symmetry_space_group_name_H-M")).strip() != ""
    rows = block.find("_geom_angle", ["_atom_site_label_1", "_atom_site_label_2", "_atom_site_label_3",
                                      "_site_symmetry_1", "_site_symmetry_3", "_publ_flag"])
    values = block.find_loop("_geom_angle")
    ops = [gemmi.Op(gemmi.cif.as_string(s)) for s in block.find_loop("_symmetry_equiv_pos_as_xyz")]
    m = orth(cell)
    labels = [a[0] for a in atoms]
    expected = edge = 0
    for i, t in enumerate(tables):
        x0 = np.float32(atoms[i][1]).astype(np.float64)
        close = [e for e in t if e[1] <= 3.5]
        for a in range(len(close)):
            for b in range(a + 1, len(close)):
                pa = [np.array(ops[close[c][4] - 1].apply_to_xyz(
                    list(np.float32(atoms[close[c][0] - 1][1]).astype(np.float64)))) + close[c][3] for c in (a, b)]
                ang = angle_at(m, pa[0], x0, pa[1])
                expected += ang > 45.001
                edge += abs(ang - 45) <= 0.001  # 45 by symmetry: either side in single precision
    assert expected <= len(rows) <= expected + edge and expected > 0
    for row, value in zip(rows, values):
        def image(label, code):
            num, digits = code.split("_")
            xk = np.float32(atoms[labels.index(label)][1]).astype(np.float64)
            return np.array(ops[int(num) - 1].apply_to_xyz(list(xk))) + [int(ch) - 5 for ch in digits]
        x0 = np.float32(atoms[labels.index(row[1])][1]).astype(np.float64)
        a = value_su(value)[0]
        assert a >= 45 and row[5] == "?"  # printed rounded: 45.0(14) is above 45
        assert abs(angle_at(m, image(row[0], row[3]), x0, image(row[2], row[4])) - a) < 0.06
    # nothing within dmax: the symmetry block alone
    cif2 = tmp_path / "none.cif"
    restr(tool, "P 1", (4, 4, 4, 90, 90, 90), [("Fe1", (0, 0, 0), (0, 0, 0))], 2.0, dangl=2.0, cif=cif2)
    text = cif2.read_text()
    assert "loop_\n   _geom" not in text and text.endswith("#=============================================================================#\n")
    assert parse_cif(text).find_loop("_symmetry_equiv_pos_as_xyz")[0] == "'x,y,z'"


def test_failures_close_the_restraint_file(tool, tmp_path):
    atoms = [("Abcdefg", (0, 0, 0), (0, 0, 0))]
    rfile, cif = tmp_path / "stop.tmdx", tmp_path / "stop.cif"
    err, msg, is_open, tables = restr(tool, "P 1", (0.5, 0.5, 0.5, 90, 90, 90), atoms, 1.0, rfile=rfile, cif=cif)
    assert (err, msg, is_open, tables) == (1, " => Too many distances around atom: Abcdef", 0, [[]])
    assert rfile.read_text().split("\n") == RESTRAINT_HEADER + [""]
    assert "_geom_bond" not in cif.read_text() and "MOLECULAR GEOMETRY" in cif.read_text()
    bad = tmp_path / "no_such_folder" / "r.tmdx"
    err, msg, is_open, _ = restr(tool, "P 1", (4, 4, 4, 90, 90, 90), atoms, 3.0, rfile=bad)
    # the module's message, cut at its 150 characters where the path is long
    assert (err, msg, is_open) == (1, f" => The restraints file could not be written: {bad}"[:150].rstrip(), 0)
    assert not bad.parent.exists()
