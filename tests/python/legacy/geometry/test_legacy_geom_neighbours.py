"""Every neighbour search of the older structure-geometry module against a
brute-force search over every image under gemmi's operations: the
coordination tables (built and updated), the two distance listings, the
listing over all symmetry images and the P1 search, on random structures in
many space groups (oblique cells, atoms inside and outside the cell), through
legacy_geom_calc_tool."""
import itertools
import math

import gemmi
import numpy as np
import pytest

from test_legacy_geom_calc import fmt

DEN = 24  # gemmi's denominator of rotations and translations

# (group, kind of cell) of the random structures: every crystal system,
# centred lattices, inversion centres on and off the origin.
GROUPS = [
    ("P 1", "triclinic"), ("P -1", "triclinic"), ("P 1 2/m 1", "monoclinic"), ("C 1 2/c 1", "monoclinic"),
    ("P 1 21/c 1", "monoclinic"), ("P n m a", "orthorhombic"), ("C m c m", "orthorhombic"),
    ("F d d d:1", "orthorhombic"), ("P 4/n:1", "tetragonal"), ("I 41/a m d:2", "tetragonal"),
    ("R -3:H", "hexagonal"), ("P -3 m 1", "hexagonal"), ("P 63/m m c", "hexagonal"), ("F m -3 m", "cubic"),
    ("I a -3 d", "cubic"),
]


def rot(op):
    return np.array(op.rot, dtype=float) / DEN


def tran(op):
    return np.array(op.tran, dtype=float) / DEN


def group_record(symbol):
    """The tool's group line from gemmi's operations, in the older record's
    order: the reduced operators (the proper ones of a centric group), then
    those combined with the inversion, then each further centring vector
    added to all of them. Returns the line and the operators (R, t) in that
    order."""
    sg = gemmi.find_spacegroup_by_name(symbol)
    ops = sg.operations()
    sym = list(ops.sym_ops)
    centric = ops.is_centrosymmetric()
    if centric:
        reduced = [op for op in sym if op.det_rot() > 0]
        inversion = next(op for op in sym if np.allclose(rot(op), -np.eye(3)))
        improper = [inversion.combine(op).wrap() for op in reduced]
        centred = 2 if not any(inversion.tran) else 0
    else:
        reduced, improper, centred = sym, [], 1
    full = [op.translated(c).wrap() for c in ops.cen_ops for op in reduced + improper]
    assert len(full) == len(sym) * len(ops.cen_ops)
    words = [str(len(reduced)), str(centred), str(len(ops.cen_ops))]
    for c in ops.cen_ops:
        words += [repr(v / DEN) for v in c]
    words.append(str(len(full)))
    for op in full:
        words += [str(int(v)) for v in rot(op).ravel()] + [repr(v) for v in tran(op)]
        words.append(op.triplet().replace(" ", ""))
    return ("group " + " ".join(words), [(rot(op), tran(op)) for op in full],
            [np.array(c, dtype=float) / DEN for c in ops.cen_ops])


def brute_force(cell, atoms, dmax, images):
    """Per centre, every point within dmax (0.001 <= d <= dmax) that some
    image of some atom reaches with some lattice translation, found by
    trying every translation that can matter: the image is brought next to
    the centre first, then moved by up to ceil(dmax a*) + 1 cells along each
    axis. images(x) gives the images of a position (without translations).
    Returns per centre a list of (atom number, point, distance)."""
    uc = gemmi.UnitCell(*cell)
    m = np.array(uc.orth.mat.tolist())
    rec = uc.reciprocal()
    reach = [int(math.ceil(dmax * r)) + 1 for r in (rec.a, rec.b, rec.c)]
    shifts = np.array(list(itertools.product(*[range(-r, r + 1) for r in reach])), dtype=float)
    result = []
    for x0 in atoms:
        x0 = np.float32(x0).astype(np.float64)
        found = []
        for k, xk in enumerate(atoms):
            xk = np.float32(xk).astype(np.float64)
            points = []
            for y in images(xk):
                y = y - np.round(y - x0)
                p = y[None, :] + shifts
                d = np.linalg.norm((p - x0) @ m.T, axis=1)
                for q, dq in zip(p[(d >= 0.001) & (d <= dmax)], d[(d >= 0.001) & (d <= dmax)]):
                    # the same point reached twice (an atom on a special position)
                    if not any(np.abs(q - r).sum() <= 0.001 for r, _ in points):
                        points.append((q, dq))
            found += [(k + 1, q, dq) for q, dq in points]
        result.append(found)
    return result


def random_cell(rng, kind):
    a, b, c = rng.uniform(4.5, 9.0, 3)
    al = be = ga = 90.0
    if kind == "triclinic":
        al, be, ga = rng.uniform(62, 118, 3)
    elif kind == "monoclinic":
        be = rng.uniform(92, 150)  # up to very oblique
    elif kind == "tetragonal":
        b = a
    elif kind == "hexagonal":
        b, ga = a, 120.0
    elif kind == "cubic":
        b = c = a
    return tuple(float(np.float32(v)) for v in (a, b, c, al, be, ga))


def table_capacity(n, multip, dmax):
    q = np.float32(dmax) / np.float32(0.4)
    return max(int(q * q * q), n * multip)


def p1_limit(dmax):
    """The P1 search's bound on the neighbours of one atom."""
    m = np.float32(dmax) / np.float32(1.1)
    return 3 * int(math.floor(float(np.float32(0.74048) * m * m * m) + 0.5))


def structures(seed, count):
    """Random structures, two to a group: 1 to 4 atoms, some outside the
    cell, and a limit that no distance lies close to (where 4-byte and 8-byte
    distances may fall on different sides) and whose neighbours fit the
    tables."""
    rng = np.random.default_rng(seed)
    out = []
    while len(out) < count:
        symbol, kind = GROUPS[len(out) % len(GROUPS)]
        line, ops, cen = group_record(symbol)
        cell = random_cell(rng, kind)
        n = int(rng.integers(1, 5))
        atoms = [tuple(float(v) for v in np.float32(rng.uniform(-1.5, 2.5, 3) if rng.uniform() < 0.4
                                                     else rng.uniform(0, 1, 3))) for _ in range(n)]
        dmax = float(np.float32(rng.uniform(1.5, 4.5)))
        want = brute_force(cell, atoms, dmax, lambda x: [r @ x + t for r, t in ops])
        dists = np.array([d for per in want for _, _, d in per])
        if len(dists) and np.abs(dists - dmax).min() < 2e-4:
            continue
        if max(len(per) for per in want) > 0.5 * table_capacity(n, len(ops), dmax):
            continue
        out.append((symbol, line, ops, cen, cell, atoms, dmax, want))
    return out


def tool_blocks(tool, lines):
    out = tool("legacy_geom_calc_tool", input_text="\n".join(lines) + "\n")
    blocks = [b.splitlines() for b in out.split("end\n")[:-1]]
    assert len(blocks) == len(lines)
    return blocks


def rows(block, key):
    return [r.split()[1:] for r in block if r.startswith(key + " ")]


def error_of(block):
    err = int(next(r for r in block if r.startswith("err")).split()[1])
    msg = next(r for r in block if r.startswith("msg")).split("|")[1]
    return err, msg


def same_points(got, want, what):
    """got, want: per centre lists of (atom, point, distance); equal as sets
    of points, each with its atom and distance."""
    for i, (g, w) in enumerate(zip(got, want)):
        assert len(g) == len(w), (what, i, len(g), len(w))
        if not w:
            continue
        gp = np.array([p for _, p, _ in g])
        wp = np.array([p for _, p, _ in w])
        close = np.abs(gp[:, None, :] - wp[None, :, :]).sum(axis=2) < 2e-4
        assert (close.sum(axis=0) == 1).all() and (close.sum(axis=1) == 1).all(), (what, i)
        for (k, p, d), j in zip(w, close.argmax(axis=0)):
            assert g[j][0] == k and abs(g[j][2] - d) < 2e-4, (what, i, k, p, d, g[j])


def same_distances(got, want, what):
    """got: per centre lists of (atom, distance); equal to the brute force's."""
    for i, (g, w) in enumerate(zip(got, want)):
        g, w = sorted(g), sorted((k, d) for k, _, d in w)
        assert [k for k, _ in g] == [k for k, _ in w], (what, i)
        np.testing.assert_allclose([d for _, d in g], [d for _, d in w], atol=2e-4, err_msg=what)


def test_every_search_finds_exactly_the_brute_force_neighbours(tool, tmp_path):
    check_every_search(tool, tmp_path, structures(8901, 2 * len(GROUPS)))


def test_atoms_cells_apart(tool, tmp_path):
    """Atoms given several cells apart (a neighbour 0.25 A away five cells
    along a, and one 3 cells below along an oblique c): every search, the
    P1 search among them, finds exactly the brute force's neighbours."""
    cases = []
    for symbol, cell, atoms, dmax in [
        ("P 1", (5.0, 5.0, 5.0, 90.0, 90.0, 90.0), [(0.1, 0.5, 0.5), (5.05, 0.5, 0.5), (-3.9, 0.45, 0.5)], 2.0),
        ("P -1", (5.0, 5.0, 5.0, 90.0, 90.0, 90.0), [(0.1, 0.5, 0.5), (5.05, 0.5, 0.5)], 2.0),
        ("P 1", (4.0, 4.5, 5.0, 90.0, 140.0, 90.0), [(0.2, 0.3, 0.1), (-2.65, 0.3, -2.85), (7.0, 6.2, 0.15)], 2.2),
        ("C 1 2/c 1", (6.0, 7.0, 5.0, 90.0, 135.0, 90.0), [(0.2, 0.3, 0.1), (4.25, -3.7, 0.12)], 2.6),
    ]:
        line, ops, cen = group_record(symbol)
        cell = tuple(float(np.float32(v)) for v in cell)
        atoms = [tuple(float(v) for v in np.float32(a)) for a in atoms]
        want = brute_force(cell, atoms, dmax, lambda x: [r @ x + t for r, t in ops])
        assert any(d < 0.5 for per in want for _, _, d in per), symbol
        cases.append((symbol, line, ops, cen, cell, atoms, float(np.float32(dmax)), want))
    check_every_search(tool, tmp_path, cases)


def check_every_search(tool, tmp_path, cases):
    lines, plan = [], []
    for c, (symbol, line, ops, cen, cell, atoms, dmax, want) in enumerate(cases):
        listing = tmp_path / f"sym{c}.lis"
        atom_words = " ".join(f"A{j} {fmt(x)}" for j, x in enumerate(atoms))
        su_words = " ".join(f"A{j} {fmt(x)} 0 0 0" for j, x in enumerate(atoms))
        lines += [line, f"cell {fmt(cell)}", f"atoms {len(atoms)} {atom_words}", f"build 10 {dmax}",
                  f"search {dmax} 0", f"p1 {dmax}", f"symdist {dmax} {listing}",
                  f"cellsu {fmt(cell)} 0 0 0 0 0 0", f"atomsu {len(atoms)} {su_words}",
                  f"restr {dmax} 0 - - -"]
        plan.append(listing)
    blocks = tool_blocks(tool, lines)
    for c, (symbol, line, ops, cen, cell, atoms, dmax, want) in enumerate(cases):
        b = blocks[10 * c:10 * c + 10]
        build, search, p1, restr = b[3], b[4], b[5], b[9]
        what = (c, symbol, cell, atoms, dmax)
        x = [np.float32(a).astype(np.float64) for a in atoms]
        # the tables record operator and translation: the points themselves
        for name, block, key in (("build", build, "nb"), ("restr", restr, "nbs")):
            assert error_of(block) == (0, ""), (name, what)
            got = [[] for _ in atoms]
            for r in rows(block, key):
                i, k, d = int(r[0]), int(r[1]), float(r[2])
                t, op = np.array([float(v) for v in r[-4:-1]]), int(r[-1])
                assert all(v.is_integer() for v in t)
                rr, tt = ops[op - 1]
                got[i - 1].append((k, rr @ x[k - 1] + tt + t, d))
            same_points(got, want, (name,) + what)
        # the listings record the distances
        assert error_of(search) == (0, ""), what
        got = [[] for _ in atoms]
        for r in rows(search, "nb"):
            got[int(r[0]) - 1].append((int(r[1]), float(r[2])))
        same_distances(got, want, ("search",) + what)
        text = plan[c].read_text().split("\n")
        got = [[] for _ in atoms]
        for row in text:
            if row[13:17] == "   (" and row[22:25] == ")-(":
                got[int(row[1:5]) - 1].append((int(row[5:9]), float(row[32:42])))
        same_distances(got, want, ("symdist",) + what)
        # the P1 search: the atoms as they stand, moved by the centring
        # vectors and lattice translations only
        p1_want = brute_force(cell, atoms, dmax, lambda xk: [xk + v for v in cen])
        if max(len(per) for per in p1_want) > p1_limit(dmax):
            assert error_of(p1) == (1, "Too many connected atoms! in sub. P1_dist"), what
            continue
        assert error_of(p1) == (0, ""), what
        got = [[] for _ in atoms]
        for r in rows(p1, "p1"):
            i, k, d = int(r[0]), int(r[1]), float(r[2])
            got[i - 1].append((k, x[k - 1] + np.array([float(v) for v in r[3:6]]), d))
        same_points(got, p1_want, ("p1",) + what)


def test_update_after_moves_outside_the_cell_equals_a_fresh_build(tool):
    """An atom moved far outside the cell and the tables updated: every entry
    equals that of a fresh build of the moved structure, which holds the
    brute force's neighbours."""
    rng = np.random.default_rng(8902)
    for symbol, kind in GROUPS[:6]:
        line, ops, _ = group_record(symbol)
        cell = random_cell(rng, kind)
        atoms = [tuple(float(v) for v in np.float32(rng.uniform(0, 1, 3))) for _ in range(3)]
        moved = list(atoms)
        moved[1] = tuple(float(v) for v in np.float32(rng.uniform(-3, 4, 3)))
        dmax = 3.1
        blocks = tool_blocks(tool, [line, f"cell {fmt(cell)}",
                                    "atoms 3 " + " ".join(f"A{j} {fmt(x)}" for j, x in enumerate(atoms)),
                                    f"build 10 {dmax}", f"move 2 {fmt(moved[1])}", f"update 2 10 {dmax}",
                                    f"build 10 {dmax}"])
        updated, fresh = blocks[5], blocks[6]
        assert error_of(updated) == (0, "") and error_of(fresh) == (0, "")
        # the translations of recomputed slots are not rewritten by an update
        entries = lambda block: sorted((int(r[0]), int(r[1]), round(float(r[2]), 5), int(r[-1]))
                                       for r in rows(block, "nb"))
        assert entries(updated) == entries(fresh), symbol
        x = [np.float32(a).astype(np.float64) for a in moved]
        got = [[] for _ in moved]
        for r in rows(fresh, "nb"):
            i, k, d, op = int(r[0]), int(r[1]), float(r[2]), int(r[-1])
            rr, tt = ops[op - 1]
            got[i - 1].append((k, rr @ x[k - 1] + tt + np.array([float(v) for v in r[3:6]]), d))
        same_points(got, brute_force(cell, moved, dmax, lambda xk: [r @ xk + t for r, t in ops]), symbol)


def test_image_beyond_the_old_translation_bound(tool):
    """A cubic cell of 5 A, P -1, one atom at (0.95, 0.5, 0.5), Dmax 2: the
    inverted image translated by (2, 1, 1) lies 0.5 A away, and both the
    tables and the listing with uncertainties find it."""
    line, ops, _ = group_record("P -1")
    blocks = tool_blocks(tool, [line, "cell 5 5 5 90 90 90", "atoms 1 A 0.95 0.5 0.5", "build 10 2",
                                "cellsu 5 5 5 90 90 90 0 0 0 0 0 0", "atomsu 1 A 0.95 0.5 0.5 0 0 0",
                                "restr 2 0 - - -"])
    for block, key in ((blocks[3], "nb"), (blocks[6], "nbs")):
        (entry,) = rows(block, key)
        i, k, d = int(entry[0]), int(entry[1]), float(entry[2])
        t, op = [float(v) for v in entry[-4:-1]], int(entry[-1])
        assert (i, k, op, t) == (1, 1, 2, [2.0, 1.0, 1.0])
        assert d == pytest.approx(0.5, abs=1e-5)
