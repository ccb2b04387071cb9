"""Connectivity and Z-matrix conversions of the older molecular-crystal module
against scipy's neighbour search, numpy placements and gemmi's angles,
through the legacy_zmatrix_tool program (4-byte reals). The module's torsion
sign is the opposite of the usual one, so gemmi's dihedrals are negated."""
import math

import gemmi
import numpy as np
from scipy.spatial import cKDTree

TRICLINIC = (5.0, 6.0, 7.0, 80.0, 95.0, 100.0)
SPECIES = ["C", "O", "N", "H", "_H", "h", "H_", "Fe"]  # "_" is a blank


class Answer:
    def __init__(self, line):
        err, msg, vals = line.split("|", 2)
        self.error = err == "1"
        self.msg = msg
        self.words = vals.split()


def run(tool, name, lines):
    out = tool(name, input_text="\n".join(lines) + "\n")
    answers = [Answer(line) for line in out.splitlines()]
    assert len(answers) == len(lines)
    return answers


def fmt(values):
    return " ".join(repr(float(np.float32(v))) for v in np.ravel(values))


def floats(words):
    return np.array([float(w) for w in words], dtype=np.float64)


def is_hydrogen(species):
    # leading blanks ignored, trailing ones allowed, the case kept
    return species.replace("_", " ").strip(" ") == "H"


def random_walk(rng, n, lo, hi):
    """n atoms, each placed lo..hi from a random earlier atom."""
    pos = [np.zeros(3)]
    while len(pos) < n:
        base = pos[int(rng.integers(0, len(pos)))]
        step = rng.normal(size=3)
        step *= rng.uniform(lo, hi) / np.linalg.norm(step)
        pos.append(base + step)
    return np.array(pos, dtype=np.float32)


def distances(pos):
    p = pos.astype(np.float64)
    return np.linalg.norm(p[:, None, :] - p[None, :, :], axis=2)


def molecule_words(species, pos):
    return " ".join(f"{s} {fmt(p)}" for s, p in zip(species, pos))


def connectivity_cases(rng, count):
    cases = []
    while len(cases) < count:
        n = int(rng.integers(2, 16))
        pos = random_walk(rng, n, 0.3, 3.3)
        species = [SPECIES[int(k)] for k in rng.integers(0, len(SPECIES), n)]
        if rng.uniform() < 0.5:
            lo, hi = None, None
        else:
            lo, hi = float(np.float32(rng.uniform(0.4, 1.0))), float(np.float32(rng.uniform(1.6, 3.0)))
        d = distances(pos)
        limits = [0.6 if lo is None else lo, 3.0 if hi is None else hi]
        # keep clear of the limits, where 4-byte and 8-byte distances may
        # fall on different sides
        if any(np.abs(d[np.triu_indices(n, 1)] - lim).min() < 1e-4 for lim in limits):
            continue
        cases.append((species, pos, lo, hi))
    return cases


def limit_words(lo, hi):
    return f"{'-' if lo is None else repr(lo)} {'-' if hi is None else repr(hi)}"


def expected_pairs(species, pos, lo, hi):
    lo = 0.6 if lo is None else lo
    hi = 3.0 if hi is None else hi
    d = distances(pos)
    pairs = cKDTree(pos.astype(np.float64)).query_pairs(hi)
    return sorted((i + 1, j + 1) for i, j in pairs
                  if d[i, j] >= lo and not (is_hydrogen(species[i]) and is_hydrogen(species[j])))


def test_bonds_equal_the_neighbour_pairs_of_scipy(tool):
    rng = np.random.default_rng(29104)
    cases = connectivity_cases(rng, 80)
    got = run(tool, "legacy_zmatrix_tool",
              [f"bonds {len(p)} {limit_words(lo, hi)} {molecule_words(s, p)}" for s, p, lo, hi in cases])
    hydrogen_pairs = 0
    for (species, pos, lo, hi), ans in zip(cases, got):
        assert not ans.error, ans.msg
        ints = [int(w) for w in ans.words]
        pairs = list(zip(ints[0::2], ints[1::2]))
        assert pairs == expected_pairs(species, pos, lo, hi), (species, pos.tolist(), lo, hi)
        hydrogen_pairs += sum(1 for i in range(len(pos)) for j in range(i)
                              if is_hydrogen(species[i]) and is_hydrogen(species[j]))
    assert hydrogen_pairs > 0


def test_reference_atoms_of_random_molecules(tool):
    rng = np.random.default_rng(29105)
    cases = connectivity_cases(rng, 120)
    lines = []
    for s, p, lo, hi in cases:
        lines.append(f"connect {len(p)} {limit_words(lo, hi)} {molecule_words(s, p)}")
        lines.append(f"bonds {len(p)} {limit_words(lo, hi)} {molecule_words(s, p)}")
    got = run(tool, "legacy_zmatrix_tool", lines)
    done = 0
    for k, (species, pos, lo, hi) in enumerate(cases):
        ans, bonds = got[2 * k], got[2 * k + 1]
        n = len(pos)
        ints = [int(w) for w in ans.words]
        order, refs = ints[:n], np.array(ints[n:]).reshape(n, 3)
        assert sorted(order) == list(range(1, n + 1)) and order[0] == 1
        if ans.error:
            assert ans.msg == "Error in Connectivity: Some Index are zeros"
            continue
        done += 1
        # the bonds of the new numbering
        new_of = {old: new for new, old in enumerate(order, start=1)}
        b = [int(w) for w in bonds.words]
        bonded = {frozenset((new_of[i], new_of[j])) for i, j in zip(b[0::2], b[1::2])}
        d = distances(pos[[o - 1 for o in order]])
        assert list(refs[0]) == [0, 0, 0]
        if n >= 2:
            assert list(refs[1]) == [1, 0, 0]
        if n >= 3:
            assert sorted(refs[2][:2]) == [1, 2] and refs[2][2] == 0
        for i in range(1, n + 1):
            if i >= 4:
                r = list(refs[i - 1])
                assert len(set(r)) == 3 and all(1 <= x < i for x in r), (i, r)
            if i >= 2:
                # N1 is the nearest earlier partner (the lowest number on ties)
                partners = [k for k in range(1, i) if frozenset((i, k)) in bonded]
                assert partners, i
                best = min(partners, key=lambda k: (np.float32(d[i - 1, k - 1]), k))
                assert refs[i - 1][0] == best
    assert done > 40


def random_frames(rng, count):
    frames = []
    while len(frames) < count:
        p = rng.uniform(-4, 4, (3, 3)).astype(np.float32)
        a, b = p[1] - p[0], p[2] - p[1]
        if np.linalg.norm(a) < 0.5 or np.linalg.norm(b) < 0.5:
            continue
        if np.linalg.norm(np.cross(a, b)) < 0.2 * np.linalg.norm(a) * np.linalg.norm(b):
            continue
        frames.append(p)
    return frames


def test_placement_equals_numpy(tool):
    rng = np.random.default_rng(29103)
    frames = random_frames(rng, 150)
    triples = [np.float32([rng.uniform(0.5, 3.0), rng.uniform(2, 178), rng.uniform(-179.9, 180)]) for _ in frames]
    got = run(tool, "legacy_zmatrix_tool", [f"place {fmt(t)} {fmt(p)}" for t, p in zip(triples, frames)])
    for t, p, ans in zip(triples, frames, got):
        assert ans.words[0] == "1"
        x = floats(ans.words[1:])
        p1, p2, p3 = p.astype(np.float64)
        d, th, tau = float(t[0]), math.radians(t[1]), math.radians(t[2])
        u = (p2 - p1) / np.linalg.norm(p2 - p1)
        nn = np.cross(p2 - p1, p3 - p2)
        nn /= np.linalg.norm(nn)
        w = np.cross(nn, u)
        want = p1 + d * math.cos(th) * u + d * math.sin(th) * (math.cos(tau) * w + math.sin(tau) * nn)
        np.testing.assert_allclose(x, want, atol=3e-5 * 8)


def test_measured_triples_equal_gemmi(tool):
    rng = np.random.default_rng(29106)
    frames = random_frames(rng, 150)
    atoms = [rng.uniform(-4, 4, 3).astype(np.float32) for _ in frames]
    got = run(tool, "legacy_zmatrix_tool", [f"measure {fmt(x)} {fmt(p)}" for x, p in zip(atoms, frames)])
    for x, p, ans in zip(atoms, frames, got):
        assert ans.words[0] == "1"
        d, th, tau = floats(ans.words[1:])
        gx, g1, g2, g3 = (gemmi.Position(*map(float, v)) for v in (x, *p))
        assert abs(d - gx.dist(g1)) < 1e-5 * 8
        assert abs(th - math.degrees(gemmi.calculate_angle(gx, g1, g2))) < 2e-3
        want = -math.degrees(gemmi.calculate_dihedral(gx, g1, g2, g3))
        assert abs((tau - want + 180.0) % 360.0 - 180.0) < 2e-3, (tau, want)
        assert -180.0 < tau <= 180.0


def test_measured_triples_near_0_and_180_equal_gemmi(tool):
    """Atoms placed at torsions and bond angles at and next to 0 and 180
    degrees (planar rings, trans chains, linear groups): the measured angles
    are gemmi's to the precision of the 4-byte positions, where the arc
    cosine of a 4-byte cosine alone is no closer than 0.02 degrees to 0 or
    180."""
    rng = np.random.default_rng(29110)
    frames = random_frames(rng, 96)
    angles = [(t, tau) for t in (109.5, 179.99, 180.0) for tau in (0.0, 1e-3, -1e-3, 0.05, 180.0, 179.999, -179.999,
                                                                    -179.95)] + [(0.01, 60.0), (0.05, -120.0)]
    atoms = []
    for k, p in enumerate(frames):
        th, tau = (math.radians(v) for v in angles[k % len(angles)])
        p1, p2, p3 = p.astype(np.float64)
        u = (p2 - p1) / np.linalg.norm(p2 - p1)
        nn = np.cross(p2 - p1, p3 - p2)
        nn /= np.linalg.norm(nn)
        w = np.cross(nn, u)
        atoms.append(np.float32(p1 + 1.5 * math.cos(th) * u + 1.5 * math.sin(th) * (math.cos(tau) * w +
                                                                                 math.sin(tau) * nn)))
    got = run(tool, "legacy_zmatrix_tool", [f"measure {fmt(x)} {fmt(p)}" for x, p in zip(atoms, frames)])
    for k, (x, p, ans) in enumerate(zip(atoms, frames, got)):
        assert ans.words[0] == "1"
        d, th, tau = floats(ans.words[1:])
        gx, g1, g2, g3 = (gemmi.Position(*map(float, v)) for v in (x, *p))
        assert abs(th - math.degrees(gemmi.calculate_angle(gx, g1, g2))) < 2e-4, angles[k % len(angles)]
        if abs(math.sin(math.radians(angles[k % len(angles)][0]))) > 1e-3:
            want = -math.degrees(gemmi.calculate_dihedral(gx, g1, g2, g3))
            assert abs((tau - want + 180.0) % 360.0 - 180.0) < 2e-4, (angles[k % len(angles)], tau, want)
            assert -180.0 < tau <= 180.0


def cell_words(cell):
    return " ".join(repr(float(v)) for v in cell)


def zmat_answer(ans, n, in_crystal):
    w = ans.words
    k = 0

    def take(count):
        nonlocal k
        part = w[k:k + count]
        k += count
        return part

    out = {"order": [int(v) for v in take(n)],
           "refs": np.array([int(v) for v in take(3 * n)]).reshape(n, 3),
           "triples": floats(take(3 * n)).reshape(n, 3),
           "kind": take(1)[0],
           "angles": floats(take(3)),
           "euler": floats(take(9)).reshape(3, 3),
           "centre": floats(take(3)),
           "back": floats(take(3 * n)).reshape(n, 3)}
    if in_crystal:
        out["frac"] = floats(take(3 * n)).reshape(n, 3)
        out["orig_frac"] = floats(take(3 * n)).reshape(n, 3)
    assert k == len(w)
    return out


def bonded_molecules(rng, count):
    mols = []
    while len(mols) < count:
        n = int(rng.integers(3, 12))
        pos = random_walk(rng, n, 1.0, 1.6)
        d = distances(pos)
        off = d[np.triu_indices(n, 1)]
        if off.min() < 0.8:
            continue
        mols.append(pos)
    return mols


def test_cartesian_zmatrix_round_trips(tool):
    rng = np.random.default_rng(29107)
    mols = bonded_molecules(rng, 40)
    lines, plans = [], []
    for k, pos in enumerate(mols):
        mode = k % 3  # 0: no crystal; 1: crystal, no cell, atom 1 at the origin; 2: crystal and cell
        pos = pos - pos[0] if mode == 1 else pos + np.float32(rng.uniform(-2, 2, 3))
        pos = pos.astype(np.float32)
        angles = np.float32(rng.uniform([-180, 20, -180], [180, 160, 180]))
        kind = "E" if k % 2 else "P"
        centre = np.float32(rng.uniform(0, 1, 3))
        lines.append(f"zmat {cell_words(TRICLINIC)} {int(mode > 0)} {kind} {fmt(angles)} {fmt(centre)} "
                     f"{int(mode == 2)} {len(pos)} {fmt(pos)}")
        plans.append((pos, mode))
    got = run(tool, "legacy_zmatrix_tool", lines)
    euler_lines, euler_want = [], []
    for (pos, mode), ans in zip(plans, got):
        if ans.error:
            # a frame of three atoms on one line, the only refusal expected here
            assert "degenerate reference atoms for atom: " in ans.msg, ans.msg
            continue
        n = len(pos)
        z = zmat_answer(ans, n, mode > 0)
        old = pos[[o - 1 for o in z["order"]]].astype(np.float64)
        back = z["back"]
        scale = max(1.0, np.abs(old).max())
        np.testing.assert_allclose(distances(back), distances(old), atol=2e-5 * scale * 4)
        # the frame of the first three atoms
        assert np.all(back[0] == 0) and back[1][1] == 0 and back[1][2] == 0 and back[1][0] > 0
        assert back[2][2] == 0 and back[2][1] >= 0
        if mode > 0:
            assert z["kind"] == "P"
            np.testing.assert_allclose(z["frac"], z["orig_frac"][[o - 1 for o in z["order"]]], atol=2e-5 * scale)
            if 1.0 < z["angles"][1] < 179.0:
                euler_lines.append(f"euler P {fmt(z['angles'])}")
                euler_want.append(z["euler"])
    assert len(euler_want) > 10
    for ans, want in zip(run(tool, "legacy_molecule_tool", euler_lines), euler_want):
        np.testing.assert_allclose(floats(ans.words).reshape(3, 3), want, atol=2e-5)


# ---- Molecules in any atom order ----

def chain(rng, n, trans=False):
    """A chain of n atoms, bonds 1.3 to 1.6, bond angles 100 to 130 degrees,
    random torsions (trans: all 180, a planar zigzag), no two atoms that are
    not neighbours in the chain closer than 2.0."""
    while True:
        pos = [np.zeros(3), np.array([1.5, 0.0, 0.0])]
        prev = np.array([0.0, 1.0, 0.0])
        for _ in range(n - 2):
            a = pos[-1] - pos[-2]
            a /= np.linalg.norm(a)
            side = prev - np.dot(prev, a) * a
            side /= np.linalg.norm(side)
            theta = math.radians(rng.uniform(100, 130))
            tau = math.pi if trans else rng.uniform(-math.pi, math.pi)
            turn = math.cos(tau) * side + math.sin(tau) * np.cross(a, side)
            pos.append(pos[-1] + rng.uniform(1.3, 1.6) * (-math.cos(theta) * a + math.sin(theta) * turn))
            prev = -a
        p = np.array(pos)
        d = distances(p)
        if n < 3 or d[np.triu_indices(n, 2)].min() > 2.0:
            return p


def ring(rng, n, pucker=0.35):
    """A ring of n atoms, bonds about 1.45, puckered by up to pucker out of
    its plane (0: a planar ring)."""
    while True:
        radius = 1.45 / (2 * math.sin(math.pi / n))
        phi = 2 * math.pi * np.arange(n) / n + rng.uniform(-0.08, 0.08, n)
        r = radius * rng.uniform(0.96, 1.04, n)
        p = np.column_stack([r * np.cos(phi), r * np.sin(phi), rng.uniform(-pucker, pucker, n)])
        bonds = np.linalg.norm(p - np.roll(p, 1, axis=0), axis=1)
        if bonds.min() > 1.25 and bonds.max() < 1.7:
            rot, _ = np.linalg.qr(rng.normal(size=(3, 3)))
            return p @ rot.T + rng.uniform(-3, 3, 3)


def rebuild(triples, refs):
    """Cartesian positions from a Z-matrix, in double precision, by the
    module's convention: atom 1 at the origin, atom 2 on +x, atom 3 in the xy
    plane on the +y side, then X = P1 + d cos(theta) u + d sin(theta)
    (cos(tau) w + sin(tau) n) with u along P1->P2, n along (P2 - P1) x
    (P3 - P2) and w = n x u."""
    n = len(triples)
    x = np.zeros((n, 3))
    x[1] = [triples[1][0], 0, 0]
    d, th = triples[2][0], math.radians(triples[2][1])
    x[2] = [d * math.cos(th), d * math.sin(th), 0] if refs[2][0] == 1 else \
        [x[1][0] - d * math.cos(th), d * math.sin(th), 0]
    for i in range(3, n):
        d, th, tau = triples[i][0], math.radians(triples[i][1]), math.radians(triples[i][2])
        p1, p2, p3 = (x[r - 1] for r in refs[i])
        u = (p2 - p1) / np.linalg.norm(p2 - p1)
        nn = np.cross(p2 - p1, p3 - p2)
        nn /= np.linalg.norm(nn)
        w = np.cross(nn, u)
        x[i] = p1 + d * math.cos(th) * u + d * math.sin(th) * (math.cos(tau) * w + math.sin(tau) * nn)
    return x


def aligned_deviation(a, b):
    """The largest distance between the points of a, turned and moved onto b
    by a proper rotation (Kabsch), and those of b."""
    ca, cb = a - a.mean(axis=0), b - b.mean(axis=0)
    u, _, vt = np.linalg.svd(ca.T @ cb)
    s = np.diag([1, 1, np.sign(np.linalg.det(u @ vt))])
    r = u @ s @ vt
    return np.linalg.norm(ca @ r - cb, axis=1).max()


def test_shuffled_chains_and_rings_all_convert_and_rebuild(tool):
    """Chains and rings given with their atoms in random order: every one
    converts, and the Z-matrix rebuilt with numpy gives the molecule back
    (the same shape and hand) to single precision; planar rings and trans
    chains too, whose torsions are 0 and 180."""
    rng = np.random.default_rng(29108)
    mols = [chain(rng, int(rng.integers(4, 31))) for _ in range(60)] + \
           [ring(rng, int(rng.integers(5, 13))) for _ in range(30)] + \
           [chain(rng, int(rng.integers(4, 31)), trans=True) for _ in range(15)] + \
           [ring(rng, int(rng.integers(5, 13)), pucker=0.0) for _ in range(15)]
    mols = [np.float32(m[rng.permutation(len(m))]) for m in mols]
    got = run(tool, "legacy_zmatrix_tool",
              [f"zmat {cell_words(TRICLINIC)} 0 E 0 0 0 0 0 0 0 {len(p)} {fmt(p)}" for p in mols])
    for pos, ans in zip(mols, got):
        assert not ans.error, (ans.msg, pos.tolist())
        n = len(pos)
        z = zmat_answer(ans, n, False)
        old = pos[[o - 1 for o in z["order"]]].astype(np.float64)
        built = rebuild(z["triples"], z["refs"])
        # single precision, its rounding carried along chains of up to 30 atoms
        scale = max(1.0, np.abs(old - old.mean(axis=0)).max())
        assert aligned_deviation(built, old) < 5e-5 * scale, n
        np.testing.assert_allclose(z["back"], built, atol=5e-5 * scale)


def part_walk(bonded, n, reached_order):
    """The renumbering walk: atom 1, then the partners of each row, the rows
    in the current numbering or (reached_order) in the order listed; atoms
    never reached follow in their old order."""
    order, listed = [1], {1}
    rows = order if reached_order else range(1, n + 1)
    for a in rows:
        for j in range(1, n + 1):
            if j not in listed and frozenset((a, j)) in bonded:
                listed.add(j)
                order.append(j)
    return order + [a for a in range(2, n + 1) if a not in listed]


def each_bonded_before(order, bonded):
    return all(any(frozenset((order[k], e)) in bonded for e in order[:k]) for k in range(1, len(order)))


def test_renumbering_keeps_the_walk_over_the_rows_where_it_works(tool):
    """Where atoms need renumbering, the walk over the rows in the current
    numbering decides whenever it lists every atom after a partner (those
    molecules keep the numbering they had); where it does not, a walk in the
    order the atoms are reached, which always does for a connected molecule.
    Bonds 1-3 and 2-3 give 1, 3, 2; the chain 1-4-5-3-2 gives 1, 4, 5, 3, 2
    (the walk over the rows would list 3 before 5)."""
    rng = np.random.default_rng(29109)
    cases = [chain(rng, int(rng.integers(4, 16))) for _ in range(60)]
    cases = [np.float32(m[rng.permutation(len(m))]) for m in cases]
    # a zigzag a-b-c-d-e (bonds 1.44, the next atoms 2.4 apart) numbered so
    # that the chain runs 1-4-5-3-2
    a, b, c, d, e = ([1.2 * k, 0.8 * (k % 2), 0] for k in range(5))
    zig = np.float32([a, e, d, b, c])
    lines = [f"connect 3 - 1.7 C {fmt([0, 0, 0])} C {fmt([3.0, 0, 0])} C {fmt([1.5, 0.3, 0])}",
             "connect 5 - 1.7 " + " ".join(f"C {fmt(p)}" for p in zig)]
    lines += [f"connect {len(p)} - - " + " ".join(f"C {fmt(q)}" for q in p) for p in cases]
    lines += [f"bonds {len(p)} - - " + " ".join(f"C {fmt(q)}" for q in p) for p in cases]
    got = run(tool, "legacy_zmatrix_tool", lines)
    assert not got[0].error and [int(w) for w in got[0].words[:3]] == [1, 3, 2]
    assert not got[1].error and [int(w) for w in got[1].words[:5]] == [1, 4, 5, 3, 2]
    by_rows = 0
    for k, pos in enumerate(cases):
        n = len(pos)
        ans, bonds = got[2 + k], got[2 + len(cases) + k]
        b = [int(w) for w in bonds.words]
        bonded = {frozenset(p) for p in zip(b[0::2], b[1::2])}
        assert not ans.error, ans.msg
        order = [int(w) for w in ans.words[:n]]
        if each_bonded_before(list(range(1, n + 1)), bonded):
            assert order == list(range(1, n + 1))
        elif each_bonded_before(part_walk(bonded, n, False), bonded):
            assert order == part_walk(bonded, n, False)
            by_rows += 1
        else:
            assert order == part_walk(bonded, n, True)
        assert each_bonded_before(order, bonded)
    assert by_rows > 5
