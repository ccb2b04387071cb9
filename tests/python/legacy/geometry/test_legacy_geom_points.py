"""Point lists under symmetry and cell change, and a structure in a new cell
and setting, of the older structure-geometry module through
legacy_geom_calc_tool, against cctbx's groups, change of basis, orbits and
site multiplicities."""
from fractions import Fraction

import numpy as np
from cctbx import crystal, sgtbx, uctbx, xray
from cctbx.array_family import flex

from test_legacy_geom_calc import fmt


def run(tool, lines):
    out = tool("legacy_geom_calc_tool", input_text="\n".join(lines) + "\n")
    blocks = out.split("end\n")[:-1]
    assert len(blocks) == len(lines)
    return [b.splitlines() for b in blocks]


def change_of_basis(m, o):
    """cctbx's change of basis for new cell edges the rows of m and the new
    origin o: x' = (m^T)^-1 (x - o)."""
    r = np.linalg.inv(np.array(m, float).T)
    t = -r @ np.array(o, float)
    rows = []
    for i in range(3):
        terms = [f"{Fraction(r[i, j]).limit_denominator(48)}*{'xyz'[j]}" for j in range(3) if abs(r[i, j]) > 1e-9]
        terms.append(str(Fraction(t[i]).limit_denominator(48)))
        rows.append("+".join(terms).replace("+-", "-"))
    return sgtbx.change_of_basis_op(",".join(rows))


def ns_line(symbol, m=np.eye(3), o=(0, 0, 0)):
    return f"nsgroup {symbol} | {fmt(np.array(m).ravel())} {fmt(o)}"


_OPS = {}


def ops_of(g):
    """The rotations and translations of all of g's operators, as arrays."""
    if id(g) not in _OPS:
        ops = g.all_ops()
        _OPS[id(g)] = (g, np.array([o.r().as_double() for o in ops]).reshape(-1, 3, 3),
                       np.array([o.t().as_double() for o in ops]))
    return _OPS[id(g)][1:]


def keys(points):
    """Each point (rows) modulo whole cells, on a grid of 1e-4."""
    return [tuple(k) for k in np.round(np.mod(np.atleast_2d(points), 1.0) * 1e4).astype(int) % 10000]


def unique_mod1(points):
    seen, out = set(), []
    for k, p in zip(keys(points), np.atleast_2d(points)):
        if k not in seen:
            seen.add(k)
            out.append(np.mod(p, 1.0))
    return out


def orbit(g, x):
    """The positions of x under g in [0, 1), distinct modulo whole cells, x's first."""
    r, t = ops_of(g)
    return unique_mod1(r @ np.array(x, float) + t)


def same_mod1(a, b, atol=2e-4):
    return np.allclose(np.mod(np.array(a) - np.array(b) + 0.5, 1.0) - 0.5, 0, atol=atol)


def orbit_of(g, p, reps):
    """Index of the representative among reps whose orbit under g holds p."""
    k = keys(p)[0]
    for n, r in enumerate(reps):
        if k in set(keys(orbit(g, r))):
            return n
    return None


IDENTITY = np.eye(3)
CASES = [  # cctbx symbol, legacy symbol, cell edges (rows), origin
    ("P 1 21/c 1", "P 21/c", IDENTITY, (0, 0, 0)),
    ("C 1 2/c 1", "C 2/c", IDENTITY, (0, 0, 0)),
    ("F m -3 m", "F m -3 m", IDENTITY, (0, 0, 0)),
    ("P 4/n :1", "P 4/n:1", IDENTITY, (0, 0, 0)),
    ("P 1 21/c 1", "P 21/c", np.diag([2.0, 1, 1]), (0, 0, 0)),
    ("P 4/m m m", "P 4/m m m", [[1, 1, 0], [-1, 1, 0], [0, 0, 1]], (0, 0, 0)),
    ("P 4/m m m", "P 4/m m m", IDENTITY, (0.25, 0.125, 0)),
    ("F m -3 m", "F m -3 m", [[0, 0.5, 0.5], [0.5, 0, 0.5], [0.5, 0.5, 0]], (0, 0, 0)),
]
SITES = [(0.1, 0.2, 0.3), (0.0, 0.0, 0.0), (0.25, 0.25, 0.1), (0.3, 0.1, 0.0)]


def test_orbit_numbers_are_cctbx_orbits(tool):
    rng = np.random.default_rng(2701)
    lines, wants = [], []
    for sym, lsym, m, o in CASES:
        g = sgtbx.space_group_info(sym, space_group_t_den=144).group().change_basis(change_of_basis(m, o))
        cb = change_of_basis(m, o)
        reps = []
        for s in SITES:
            y = np.mod(np.array(cb.c() * s), 1.0)
            if orbit_of(g, y, reps) is None:
                reps.append(y)
        # one point per orbit position, shuffled, some moved by whole cells
        pts = [(k, p) for k, r in enumerate(reps) for p in orbit(g, r)]
        pts = [pts[i] for i in rng.permutation(len(pts))]
        pts = [(k, p + rng.integers(-1, 2, 3) * (rng.uniform() < 0.3)) for k, p in pts]
        first = {}
        want = []
        for k, _ in pts:
            first.setdefault(k, len(first) + 1)
            want.append(first[k])
        lines += [ns_line(lsym, m, o), "points %d %s" % (len(pts), " ".join(f"P{n} {fmt(p)}" for n, (_, p) in
                                                                             enumerate(pts))), "orbits"]
        wants.append(want)
    # the identity alone: whole-cell translates share a tag
    lines += [ns_line("P 1"), "points 4 A 0.1 0.2 0.3 B 1.1 0.2 0.3 C 0.1 0.2 0.35 D 0.1 -1.8 2.3", "orbits",
              "points 0", "orbits"]
    res = run(tool, lines)
    for n, want in enumerate(wants):
        assert res[3 * n][0].startswith("ns ")
        assert [int(v) for v in res[3 * n + 2][0].split()[1:]] == want, CASES[n]
    assert res[-3][0] == "tags 1 1 2 1"
    assert res[-1][0] == "tags 0"


STRUCTURE = ("P 4/m m m", "P 4/m m m", (4.0, 4.0, 5.0, 90, 90, 90),
             [("O1", (0.3, 0.1, 0.0)), ("Fe1", (0.0, 0.0, 0.5)), ("N1", (0.2, 0.4, 0.3))])
TRANSFORMS = [
    (IDENTITY, (0, 0, 0)),
    (np.diag([2.0, 1, 1]), (0, 0, 0)),
    ([[1, 1, 0], [-1, 1, 0], [0, 0, 1]], (0, 0, 0)),
    (IDENTITY, (0.25, 0.125, 0.0)),
    ([[1, 0, 1], [0, 2, 0], [-1, 0, 1]], (0.5, 0, 0.25)),
]


def expanded(sym, atoms):
    g = sgtbx.space_group_info(sym, space_group_t_den=144).group()
    return [(lab, p) for lab, x in atoms for p in orbit(g, x)]


def parse_points(block):
    head = dict(l.split(" ", 1) for l in block if not l.startswith("pt "))
    pts = [(l.split()[1], np.array([float(v) for v in l.split()[2:]])) for l in block if l.startswith("pt ")]
    return int(head["ier"]), int(head["np"]), pts


def test_points_in_new_cell_equal_cctbx_change_of_basis(tool):
    sym, _, cell, atoms = STRUCTURE
    old = expanded(sym, atoms)
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol=sym)
    xs = xray.structure(crystal_symmetry=cs, scatterers=flex.xray_scatterer(
        [xray.scatterer(lab, x) for lab, x in atoms]))
    lines = ["points %d %s" % (len(old), " ".join(f"{lab} {fmt(p)}" for lab, p in old))]
    lines += [f"newcell {fmt(np.array(m).ravel())} {fmt(o)} 1" for m, o in TRANSFORMS]
    res = run(tool, lines)
    for (m, o), block in zip(TRANSFORMS, res[1:]):
        ier, n, pts = parse_points(block)
        assert ier == 0 and n == len(pts)
        # labels "<label>_<n>" in order; the list grew from one point
        assert [lab.rsplit("_", 1)[1] for lab, _ in pts] == [str(k) for k in range(1, n + 1)]
        p1 = xs.expand_to_p1().change_basis(change_of_basis(m, o)).expand_to_p1()
        want = {}
        for s in p1.scatterers():
            want.setdefault(s.label, []).append(np.array(s.site))
        got = {}
        for lab, p in pts:
            assert np.all(p >= 0) and np.all(p < 1)
            got.setdefault(lab.rsplit("_", 1)[0], []).append(p)
        assert sorted(got) == sorted(want)
        for lab in want:
            assert len(got[lab]) == len(want[lab]), (m, lab)
            for p in got[lab]:
                assert sum(same_mod1(p, q) for q in want[lab]) == 1, (m, lab, p)


def test_points_in_new_cell_edges(tool):
    res = run(tool, [
        "points 2 O1 0.3 0.2 0.1 O1 1.3 0.2 0.1",
        "newcell 1 0 0 0 1 0 0 0 1 0 0 0 4",          # identity: bounds 0..1, the translate of O1 dropped
        "newcell 2 0 0 0 1 0 0 0 1 0 0 0 4",          # doubled along a
        "newcell 1 1 0 2 2 0 0 0 1 0.1 0 0 4",        # singular: the output untouched
        "points 1 Abcdefghijklmnopqr 0.5 0.5 0.5",
        "newcell 2 0 0 0 2 0 0 0 3 0 0 0 1",          # 12 points: the label cut where the number needs room
        "points 0",
        "newcell 1 0 0 0 1 0 0 0 1 0 0 0 2",
    ])
    ier, n, pts = parse_points(res[1])
    assert (ier, n, [lab for lab, _ in pts]) == (0, 1, ["O1_1"])
    np.testing.assert_allclose(pts[0][1], [0.3, 0.2, 0.1], atol=1e-6)
    ier, n, pts = parse_points(res[2])
    assert [lab for lab, _ in pts] == ["O1_1", "O1_2"]
    np.testing.assert_allclose([p for _, p in pts], [[0.15, 0.2, 0.1], [0.65, 0.2, 0.1]], atol=1e-6)
    ier, n, pts = parse_points(res[3])
    assert (ier, n, pts[0][0]) == (1, 1, "keep")
    np.testing.assert_array_equal(pts[0][1], [9, 9, 9])
    ier, n, pts = parse_points(res[5])
    labels = [lab for lab, _ in pts]
    assert n == 12 and labels[0] == "Abcdefghijklmnopqr_1" and labels[8] == "Abcdefghijklmnopqr_9"
    assert labels[9] == "Abcdefghijklmnopq_10" and all(len(lab) <= 20 for lab in labels)
    assert parse_points(res[7])[:2] == (0, 0)


def equiv_line(sym, atoms):
    g = sgtbx.space_group_info(sym, space_group_t_den=144).group()
    words = []
    for lab, x in atoms:
        pts = orbit(g, x)
        words += [lab, str(len(pts))] + [fmt(p) for p in pts]
    return f"equivlist {len(atoms)} " + " ".join(words), g


def parse_atoms(block):
    head = {l.split(" ", 1)[0]: l.split(" ", 1)[1] for l in block if not l.startswith("atom ")}
    atoms = []
    for l in block:
        if l.startswith("atom "):
            w = l.split()
            atoms.append((w[1], np.array([float(v) for v in w[2:5]]), int(w[5]), float(w[6])))
    return int(head["err"]), head["msg"].strip("|"), atoms


# old group, new group (cctbx, legacy), atoms, cell edges, origin
SETTINGS = [
    ("P 1 21/c 1", "P 1 21/c 1", "P 21/c", [("Fe1_3", (0.1, 0.2, 0.3)), ("O1", (0, 0, 0))], IDENTITY, (0, 0, 0)),
    ("P 4/m m m", "P -4", "P -4", [("O1", (0.3, 0.1, 0.2)), ("N1", (0.5, 0.5, 0.5))], IDENTITY, (0, 0, 0)),
    ("P 1 21/c 1", "P 1 21/c 1", "P 21/c", [("Fe1", (0.1, 0.2, 0.3)), ("O1", (0, 0, 0))], np.diag([2.0, 1, 1]),
     (0, 0, 0)),
    ("P 4/m m m", "P 4/m m m", "P 4/m m m", [("O1", (0.3, 0.1, 0.0)), ("Fe1", (0, 0, 0.5))],
     [[1, 1, 0], [-1, 1, 0], [0, 0, 1]], (0, 0, 0)),
    ("P 4/m m m", "P 4/m m m", "P 4/m m m", [("O1", (0.3, 0.1, 0.0)), ("Fe1", (0, 0, 0.5))], IDENTITY,
     (0.25, 0.125, 0)),
    # the doubled cell with a group of its own lacking the translation by the old a
    ("P 1 21/c 1", "P 1 21/c 1", "P 21/c", [("Fe1", (0.1, 0.2, 0.3)), ("O1", (0, 0, 0))], np.diag([2.0, 1, 1]),
     (0, 0, 0), "own"),
    # a new cell of a quarter of the old one: less room than the 192 positions of the atom
    ("F m -3 m", "F m -3 m", "F m -3 m", [("Cu1", (0.11, 0.23, 0.37))],
     [[0, 0.5, 0.5], [0.5, 0, 0.5], [0.5, 0.5, 0]], (0, 0, 0)),
]


def new_positions(old_sym, x, m, o):
    """All positions of x's orbit in the new cell, numpy over lattice translations."""
    cb = change_of_basis(m, o)
    r = np.array(cb.c().r().as_double()).reshape(3, 3)
    t = np.array(cb.c().t().as_double())
    old = np.array(orbit(sgtbx.space_group_info(old_sym, space_group_t_den=144).group(), x))
    shifts = np.array(list(np.ndindex(5, 5, 5))) - 2
    images = (old[:, None, :] + shifts[None, :, :]).reshape(-1, 3) @ r.T + t
    return unique_mod1(images)


def test_change_setting_against_cctbx(tool, tmp_path):
    lines = [f"cd {tmp_path}"]
    for old, new, lnew, atoms, m, o, *own in SETTINGS:
        eq, _ = equiv_line(old, atoms)
        lines += [ns_line(lnew) if own else ns_line(lnew, m, o), eq, f"change {fmt(np.array(m).ravel())} {fmt(o)} - 0"]
    res = run(tool, lines)
    for n, (old, new, lnew, atoms, m, o, *own) in enumerate(SETTINGS):
        err, msg, got = parse_atoms(res[3 + 3 * n])
        assert err == 0, msg
        cb = change_of_basis(m, o)
        g = sgtbx.space_group_info(new, space_group_t_den=144).group()
        if not own:
            g = g.change_basis(cb)
        assert int(res[1 + 3 * n][0].split()[1]) == g.order_z()
        uc = uctbx.unit_cell((4, 5, 6, 90, 90, 90) if "21/c" in old else (5, 5, 5, 90, 90, 90)).change_basis(cb)
        k = 0
        for lab, x in atoms:
            base = lab.split("_")[0]
            pts = new_positions(old, x, m, o)
            # the orbits of the new group among them, the first the one of the first old position
            reps = []
            for p in pts:
                if orbit_of(g, p, reps) is None:
                    reps.append(p)
            mine = got[k:k + len(reps)]
            k += len(reps)
            assert [a[0] for a in mine] == [base] + [base + "abcdefghijklmnopqrstuvwxyz"[j] for j in range(len(reps) - 1)]
            first = np.mod(np.array(cb.c() * tuple(orbit(sgtbx.space_group_info(old, space_group_t_den=144).group(), x)[0])), 1.0)
            assert orbit_of(g, mine[0][1], [first]) == 0
            assert sorted(orbit_of(g, a[1], reps) for a in mine) == list(range(len(reps)))
            for _, y, mult, occ in mine:
                want = sgtbx.site_symmetry(uc, g, tuple(y), 0.01).multiplicity()
                assert mult == want and abs(occ - want / g.order_z()) < 1e-6, (new, lab, y)
        assert k == len(got)
    assert not (tmp_path / "morvane_debug.lis").exists()


def test_change_setting_kinds_labels_and_failures(tool, tmp_path):
    eq, _ = equiv_line("P 1 21/c 1", [("Fe1_3", (0.1, 0.2, 0.3))])
    eq20, _ = equiv_line("P 1 21/c 1", [("Abcdefghijklmnopqrst", (0.1, 0.2, 0.3))])
    many, _ = equiv_line("F m -3 m", [("O1", (0.11, 0.23, 0.37))])
    skew = np.array([[1, 1, 0], [-1, 1, 0], [0, 0, 1]], float)
    res = run(tool, [
        f"cd {tmp_path}", ns_line("P 21/c", np.diag([2.0, 1, 1])), eq,
        "change 2 0 0 0 1 0 0 0 1 0 0 0 it 0", "change 2 0 0 0 1 0 0 0 1 0 0 0 - 0",
        ns_line("P 21/c", skew), f"change {fmt(skew.T)} 0 0 0 it 0", f"change {fmt(skew)} 0 0 0 It 0",
        ns_line("P 1"), eq20, "change 1 0 0 0 1 0 0 0 1 0 0 0 - 0",
        many, "change 1 0 0 0 1 0 0 0 1 0 0 0 - 0",
        "change 1 1 0 2 2 0 0 0 1 0 0 0 - 1",
        "equivlist 0", "change 1 0 0 0 1 0 0 0 1 0 0 0 - 0",
        ns_line("P 21/c", skew), eq, f"change {fmt(skew)} 0 0 0 it 0",
    ])
    assert res[18] != res[6]                     # otherwise "it" and its absence differ
    assert res[3] == res[4]                      # symmetric matrix: "it" or not
    assert res[6] == res[7]                      # "it" reads the columns; "It" is not "it"
    err, _, atoms = parse_atoms(res[4])
    assert err == 0 and [a[0] for a in atoms] == ["Fe1"] and (atoms[0][2], atoms[0][3]) == (8, 1.0)
    # a 20-character base label leaves no room for the letter
    err, _, atoms = parse_atoms(res[10])
    assert [a[0] for a in atoms] == ["Abcdefghijklmnopqrst"] * 4 and all(a[2:] == (1, 1.0) for a in atoms)
    # 192 orbits under P 1: the letters restart after "z"
    err, _, atoms = parse_atoms(res[12])
    letters = "abcdefghijklmnopqrstuvwxyz"
    assert [a[0] for a in atoms] == ["O1"] + ["O1" + letters[j % 26] for j in range(191)]
    err, msg, atoms = parse_atoms(res[13])
    assert (err, msg, atoms) == (1, "Inversion Matrix Failed on: Change_Setting_SG", [])
    assert not (tmp_path / "morvane_debug.lis").exists()
    err, msg, atoms = parse_atoms(res[15])
    assert (err, msg, atoms) == (1, " Error allocating PL for        0 values", [])


def test_change_setting_debug_file(tool, tmp_path):
    m = np.diag([2.0, 1, 1])
    eq, g = equiv_line("P 1 21/c 1", [("Fe1_3", (0.1, 0.2, 0.3)), ("O1", (0.0, 0.0, 0.0))])
    res = run(tool, [f"cd {tmp_path}", ns_line("P 21/c", m), eq, f"change {fmt(m)} 0 0 0 - 1"])
    assert parse_atoms(res[3])[0] == 0
    lines = (tmp_path / "morvane_debug.lis").read_text().split("\n")
    assert lines[:3] == ["  Debugging MORVANE calculations  ", "  " + "=" * 30 + " ", ""]
    body = [l for l in lines[3:] if l]
    assert all(len(l) == 101 and l[4:12] == "  Atom: " and l[32:37] == " at (" and l[61:76] == ") trasform to ("
               and l.endswith(")") for l in body)
    q = np.linalg.inv(m.T)
    start = 0
    for lab, x in [("Fe1", (0.1, 0.2, 0.3)), ("O1", (0.0, 0.0, 0.0))]:
        old = orbit(g, x)
        mine = [l for l in body if l[12:32] == lab.ljust(20)]
        assert [int(l[:4]) for l in mine] == list(range(1, len(mine) + 1))
        assert len(mine) == len(new_positions("P 1 21/c 1", x, m, (0, 0, 0)))
        for j, l in enumerate(mine):
            xo = np.array([float(l[37 + 8 * c:45 + 8 * c]) for c in range(3)])
            xn = np.array([float(l[76 + 8 * c:84 + 8 * c]) for c in range(3)])
            if j < len(old):  # the old positions first, transformed and not yet reduced
                np.testing.assert_allclose(xo, old[j], atol=6e-5)
                np.testing.assert_allclose(xn, q @ old[j], atol=6e-5)
            else:             # then translated copies, reduced into the cell
                assert any(same_mod1(xo, p) for p in old) and np.all((xn >= 0) & (xn < 1))
        start += len(mine)
    assert start == len(body)
