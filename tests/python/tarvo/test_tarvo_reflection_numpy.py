"""Tarvo's per-reflection routines against outside computations: the
ellipsoid box and voxel classes against a brute-force numpy enumeration, the
two-theta flattening against a numpy re-implementation, the ellipse sections
against the Schur complement and numpy.linalg.eigh, the pivoted solver and the
UB solution against numpy.linalg.solve, the cells of the .ubm block
against gemmi, and a numor's reflection domain against a numpy slab test."""
import math
import subprocess

import gemmi
import numpy as np
import pytest

from conftest import build_dir, tool_env


def numbers(*items):
    out = []
    for it in items:
        out.extend(np.asarray(it, dtype=np.float64).reshape(-1).tolist())
    return " ".join(repr(float(x)) for x in out) + "\n"


def parse(out):
    rec = {}
    for line in out.splitlines():
        name, _, rest = line.partition(" ")
        try:
            rec[name] = np.array([float(x) for x in rest.split()])
        except ValueError:
            rec[name] = rest
    return rec


def random_spd(rng, scale=(0.05, 0.6)):
    q, _ = np.linalg.qr(rng.normal(size=(3, 3)))
    return (q * rng.uniform(*scale, size=3)) @ q.T


# ---------------------------------------------------------------------------
# Box and classes.

def run_box(tool, M, limits, centre, scale, scales, window, rows, cols, mask):
    text = numbers(M, limits, centre, [scale], scales, window, [rows, cols], mask)
    return parse(tool("tarvo_tool", "box", input_text=text))


def test_box_and_classes_against_enumeration(tool):
    rng = np.random.default_rng(20261219)
    limits = np.array([12, 14, 10])
    window = [1, 12, 1, 14, 1, 10]
    grid = np.stack(np.meshgrid(np.arange(1, limits[0] + 1), np.arange(1, limits[1] + 1),
                                np.arange(1, limits[2] + 1), indexing="ij"), axis=-1).astype(np.float64)
    for trial in range(12):
        M = random_spd(rng).astype(np.float32)
        centre = rng.uniform(2, 10, size=3).astype(np.float32)
        scales = np.sort(rng.uniform(2, 40, size=3)).astype(np.float32)
        scale = scales[2]
        rec = run_box(tool, M, limits, centre, scale, scales, window, 12, 14, np.ones((12, 14)))
        Md = M.astype(np.float64)
        d = grid - centre.astype(np.float64)
        Q = np.einsum("...i,ij,...j->...", d, Md, d)
        s2 = np.cbrt(np.float64(scale)) ** 2
        w = np.sqrt(s2 * np.diag(np.linalg.inv(Md)))
        lo = np.floor(centre - w) + 1
        hi = np.floor(centre + w)
        want_lo = np.maximum(lo, 1).astype(int)
        want_hi = np.minimum(hi, limits).astype(int)
        flags = rec["flags"].astype(int)
        assert np.array_equal(rec["lower"].astype(int), want_lo), trial
        assert np.array_equal(rec["upper"].astype(int), want_hi), trial
        assert np.array_equal(flags[:3], (lo < 1).astype(int)) and np.array_equal(flags[3:6], (hi > limits).astype(int))
        # Every voxel with Q < s^2 lies inside the box; the box touches them.
        inside = np.argwhere(Q < s2) + 1
        if len(inside):
            assert (inside >= want_lo).all() and (inside <= want_hi).all()
            assert (np.abs(inside.min(axis=0) - want_lo) <= 1).all()
        # Classes inside the box: 3 below t3, 2 below t2, 1 below t1, 0 elsewhere.
        t = np.asarray(scales, np.float64) ** (2.0 / 3.0)
        want = np.zeros(Q.shape, int)
        in_box = np.all((grid >= want_lo) & (grid <= want_hi), axis=-1)
        for level, tl in ((3, t[2]), (2, t[1]), (1, t[0])):
            want[in_box & (Q < tl)] = level
        got = rec["classes"].astype(int).reshape(limits[2], limits[0], limits[1]).transpose(1, 2, 0)
        near = np.zeros(Q.shape, bool)
        for tl in t:
            near |= np.abs(Q - tl) < 1e-4 * tl  # float rounding at a shell boundary
        assert np.array_equal(got[~near], want[~near]), trial


def test_mask_by_window_position_and_singular_matrix(tool):
    """Window rows 2..9, columns 2..9: the masked detector pixel (4, 6) marks
    window voxel (3, 5) in the window's frames, and flag 15 when that voxel
    is in the core; a singular M gives the whole window and flags 1 to 6."""
    limits = [8, 8, 6]
    window = [2, 9, 2, 9, 1, 6]
    mask = np.ones((10, 10))
    mask[3, 5] = 0  # detector (4, 6)
    M = np.diag([0.1, 0.1, 0.1])
    rec = run_box(tool, M, limits, [3, 5, 3], 50, [20, 30, 50], window, 10, 10, mask)
    cls = rec["classes"].astype(int).reshape(6, 8, 8)
    assert (cls[:, 2, 4] == 4).all()
    assert (cls[:, 3, 5] != 4).all() and (cls[:, 2, 3] != 4).all()
    assert rec["flags"][14] == 1
    singular = run_box(tool, np.array([[1, 1, 0], [1, 1, 0], [0, 0, 1]]), limits, [4, 4, 3], 10, [1, 2, 3],
                       window, 10, 10, np.ones((10, 10)))
    assert np.array_equal(singular["lower"], [1, 1, 1]) and np.array_equal(singular["upper"], limits)
    assert np.array_equal(singular["flags"][:6], np.ones(6))


# ---------------------------------------------------------------------------
# Two-theta flattening.

def flatten_numpy(counts, classes, window, row_size, col_size, dist, g0, n0, r0, c0, f0, coupling, step):
    """The flattening in 4-byte reals; counts and classes indexed [f][r][c] by
    window position."""
    f32 = np.float32
    i0, i1, j0, j1, k0, k1 = window
    deg = f32(math.pi / 180)
    tt0 = f32(np.degrees(np.arccos(f32(np.cos(f32(g0) * deg) * np.cos(f32(n0) * deg)))))
    s2t = f32(np.sin(tt0 * deg))
    out = counts.astype(np.float32).copy()
    if abs(s2t) < 1e-6:
        return out
    F = f32(np.sin(f32(g0) * deg) * np.cos(f32(n0) * deg) / s2t)
    to_deg = f32(180 / (math.pi * dist))
    v = f32(np.cos(f32(g0) * deg) * np.sin(f32(n0) * deg) / s2t * f32(row_size) * to_deg)
    u = f32(f32(col_size) * to_deg)
    t = f32(f32(coupling) * f32(step))
    f, r, c = np.meshgrid(np.arange(k0, k1 + 1), np.arange(i0, i1 + 1), np.arange(j0, j1 + 1), indexing="ij")
    tt = (tt0 + (r.astype(f32) - f32(r0)) * v + ((c.astype(f32) - f32(c0)) * u - (f.astype(f32) - f32(f0)) * t) * F)
    corners = tt[np.ix_([0, -1], [0, -1], [0, -1])]
    low, high = min(180.0, corners.min()), max(0.0, corners.max())
    L = int((high - low) / 0.1 + 1)
    if L > 400:
        return out
    q = lambda a, b: ((3 * a + b) // 4, (a + 3 * b) // 4)
    (qi1, qi3), (qj1, qj3), (qk1, qk3) = q(i0, i1), q(j0, j1), q(k0, k1)
    shell = (r < qi1) | (r > qi3) | (c < qj1) | (c > qj3) | (f < qk1) | (f > qk3)
    use = shell & (classes != 4)
    b = np.trunc((tt - f32(low)) / f32(0.1) + 1).astype(int)
    sums = np.zeros(401, np.float32)
    num = np.zeros(401, int)
    for bb, x in zip(b[use], counts[use]):
        if 1 <= bb <= 400:
            sums[bb] += x
            num[bb] += 1
    filled = [k for k in range(1, L + 1) if num[k] > 0]
    if not filled:
        return out
    val = np.zeros(401, np.float64)
    for k in filled:
        val[k] = sums[k] / num[k]
    mean = np.mean([val[k] for k in filled])
    val[1:filled[0]] = val[filled[0]]
    val[filled[-1] + 1:L + 1] = val[filled[-1]]
    for a, bb in zip(filled[:-1], filled[1:]):
        for j in range(1, bb - a):
            val[a + j] = val[a] + (val[bb] - val[a]) * j / (bb - a)
    x = (tt - f32(low)) / f32(0.1) + 1
    nb = np.where(x >= 0, np.floor(x + 0.5), -np.floor(-x + 0.5)).astype(int)
    ok = (classes != 4) & (nb >= 1) & (nb <= L)
    out[ok] = out[ok] + f32(mean) - val[nb[ok]].astype(np.float32)
    return out


def run_flatten(tool, counts, classes, window, row_size, col_size, dist, *angles):
    text = numbers(window, [40, 40], [row_size, col_size, dist], angles, classes, counts)
    return parse(tool("tarvo_tool", "flatten", input_text=text))["counts"].reshape(counts.shape)


def test_flattening_against_numpy(tool):
    rng = np.random.default_rng(7)
    window = [2, 11, 3, 14, 1, 8]
    shape = (8, 10, 12)
    for g0, n0, row_size, col_size, coupling in [(35.0, 0.0, 2.0, 2.0, 0.0), (50.0, 12.0, 1.5, 3.0, 0.7),
                                                 (-40.0, -8.0, 3.0, 1.0, 1.2)]:
        counts = rng.poisson(50, size=shape).astype(np.float32)
        classes = np.zeros(shape, int)
        classes[rng.random(shape) < 0.05] = 4
        classes[3:5, 4:6, 5:7] = 1
        args = (g0, n0, 6.5, 8.5, 4.5, coupling, 0.1)
        got = run_flatten(tool, counts, classes, window, row_size, col_size, 488.0, *args)
        want = flatten_numpy(counts, classes, window, row_size, col_size, 488.0, *args)
        np.testing.assert_allclose(got, want, rtol=2e-5, atol=2e-3)
        assert np.array_equal(got[classes == 4], counts[classes == 4])
        assert not np.array_equal(got, counts)


def test_flattening_of_a_two_theta_background(tool):
    """Counts that depend on two-theta alone come out flat (the mean of the
    bins) within rounding: a voxel is binned by truncation and corrected from
    the nearest bin, and a bin's mean need not lie at its centre, so within
    the change over two bins. With nu0 = 0 nothing depends on the row."""
    window = [1, 10, 1, 12, 1, 6]
    f, r, c = np.meshgrid(np.arange(1, 7), np.arange(1, 11), np.arange(1, 13), indexing="ij")
    classes = np.zeros(f.shape, int)
    for g0, n0 in [(40.0, 0.0), (40.0, 15.0)]:
        f32 = np.float32
        deg = math.pi / 180
        tt0 = math.degrees(math.acos(math.cos(g0 * deg) * math.cos(n0 * deg)))
        F = math.sin(g0 * deg) * math.cos(n0 * deg) / math.sin(tt0 * deg)
        v = math.cos(g0 * deg) * math.sin(n0 * deg) / math.sin(tt0 * deg) * 2.0 * 180 / (math.pi * 488)
        u = 2.0 * 180 / (math.pi * 488)
        tt = tt0 + (r - 5.5) * v + (c - 6.5) * u * F - (f - 3.5) * 0.5 * 0.1 * F
        slope = 300.0
        counts = (1000 + slope * (tt - tt0)).astype(f32)
        got = run_flatten(tool, counts, classes, window, 2.0, 2.0, 488.0, g0, n0, 5.5, 6.5, 3.5, 0.5, 0.1)
        assert np.ptp(got) <= slope * 0.2, (g0, n0, np.ptp(got), np.ptp(counts))
        assert np.ptp(counts) > 10 * slope * 0.2
        if n0 == 0.0:
            change = got - counts
            assert np.allclose(change, change[:, :1, :], atol=1e-3)


def test_flattening_bin_limit(tool):
    """gamma0 = 60, nu0 = 0: two-theta runs along the columns alone; spans of
    39.05 and 41.05 degrees give 391 bins (corrected) and 411 (unchanged)."""
    window = [1, 4, 1, 9, 1, 4]
    counts = np.tile(np.arange(9, dtype=np.float32) * 10, (4, 4, 1))
    classes = np.zeros(counts.shape, int)
    for span, changed in [(39.05, True), (41.05, False)]:
        col_size = span / 8 * math.pi * 488 / 180
        got = run_flatten(tool, counts, classes, window, 2.0, col_size, 488.0, 60.0, 0.0, 2.5, 5.0, 2.5, 0.0, 0.1)
        assert (not np.array_equal(got, counts)) == changed, span


# ---------------------------------------------------------------------------
# Ellipse file.

def test_ellipse_sections_against_schur_complement(tool, tmp_path):
    rng = np.random.default_rng(33)
    for trial in range(6):
        M = random_spd(rng, (0.05, 0.5)).astype(np.float32)
        col0, row0, f0 = 15.3, 12.7, float(rng.uniform(8, 12))
        q = np.sort(rng.uniform(3, 60, size=3))
        text = numbers([4711, 1, -2, 3], M, [col0, row0, f0], q, [1, 30])
        tool_dir = tmp_path / str(trial)
        tool_dir.mkdir()
        subprocess.run([str(build_dir() / "test-tools" / "tarvo_tool"), "ellipse"], input=text, text=True,
                       cwd=tool_dir, check=True, env=tool_env())
        lines = (tool_dir / "Ellipsoids" / "004711_2d.elp").read_text().splitlines()
        Md = M.astype(np.float64)
        M2, m = Md[:2, :2], Md[:2, 2]
        schur = Md[2, 2] - m @ np.linalg.solve(M2, m)
        t = q ** (2.0 / 3.0)
        w = math.sqrt(t[2] / schur)
        frames = range(max(int(math.floor(f0 - w + 0.5)), 1), min(int(math.floor(f0 + w + 0.5)), 30) + 1)
        want_kinds = []
        for fr in frames:
            for tl, kind in zip(t, ("Core", "Peak", "Back")):
                if tl - (fr - f0) ** 2 * schur > 1e-4:
                    want_kinds.append((fr - 1, kind))
        recs = [ln.split() for ln in lines[1:]]
        got_kinds = [(int(x[3]), x[-1]) for x in recs]
        assert got_kinds == want_kinds, trial
        for x in recs:
            s = int(x[3]) + 1 - f0
            shift = -np.linalg.solve(M2, m) * s  # (row, column)
            assert abs(float(x[4]) - (col0 + shift[1])) < 2e-3 and abs(float(x[5]) - (row0 + shift[0])) < 2e-3
            tl = t[("Core", "Peak", "Back").index(x[-1])]
            A = np.array([[Md[1, 1], Md[0, 1]], [Md[0, 1], Md[0, 0]]]) / (tl - s * s * schur)
            evals, evecs = np.linalg.eigh(A)
            evals, evecs = evals[::-1], evecs[:, ::-1]
            np.testing.assert_allclose([float(x[6]), float(x[7])], evals, rtol=2e-3, atol=2e-5)
            for k in range(2):
                got = np.array([float(x[8 + 2 * k]), float(x[9 + 2 * k])])
                assert min(np.abs(got - evecs[:, k]).max(), np.abs(got + evecs[:, k]).max()) < 2e-4


# ---------------------------------------------------------------------------
# Solver and UB solution.

def test_solver_against_numpy(tool):
    rng = np.random.default_rng(5)
    for n in (1, 3, 12):
        A = rng.normal(size=(n, n)) + n * np.eye(n)
        b = rng.normal(size=n)
        rec = parse(tool("tarvo_tool", "solve", input_text=numbers([n], A, b)))
        np.testing.assert_allclose(rec["x"], np.linalg.solve(A, b), rtol=1e-7, atol=1e-12)
    A = rng.normal(size=(4, 4))
    A[3] = A[0] + 2 * A[1]
    assert tool("tarvo_tool", "solve", input_text=numbers([4], A, np.ones(4))).strip() == "singular"


def run_ubm(tool, normal_beam, dist, ver, hor, omega, ub, A, b):
    return parse(tool("tarvo_tool", "ubm", input_text=numbers([normal_beam, dist, ver, hor, omega], ub, A, b)))


def ubm_block(out):
    return [ln[4:] for ln in out.splitlines() if ln.startswith("ubm ")]


def test_ub_solution_recovers_corrections(tool):
    rng = np.random.default_rng(12)
    ub = np.array([[0.11, 0.02, -0.01], [0.0, 0.13, 0.03], [0.02, -0.01, 0.09]])
    J = rng.normal(size=(60, 12))
    x_true = np.concatenate([rng.normal(scale=1e-3, size=9), [2e-4, 3e-3, -1e-4]])
    A = (J.T @ J).astype(np.float32)
    b = (J.T @ (J @ x_true)).astype(np.float32)
    dist, ver, hor, omega = 488.0, 0.5, -0.25, 0.1
    out = tool("tarvo_tool", "ubm", input_text=numbers([0, dist, ver, hor, omega], ub, A, b))
    rec = parse(out)
    assert rec["written"][0] == 1 and rec["cleared"][0] == 1
    x = np.linalg.solve(A.astype(np.float64), b.astype(np.float64))
    np.testing.assert_allclose(rec["x"], x, rtol=1e-5, atol=1e-9)
    np.testing.assert_allclose(x, x_true, rtol=1e-3, atol=1e-8)
    block = ubm_block(out)
    assert len(block) == 6
    first = [float(v) for v in block[0][:40].split()]
    np.testing.assert_allclose(first, [dist, ver - x[9] * dist, -(x[11] * dist + hor), omega + math.degrees(x[10])],
                               atol=6e-4)
    got_ub = np.array([[float(v) for v in block[k][:45].split()] for k in (1, 2, 3)])
    np.testing.assert_allclose(got_ub, ub + x[:9].reshape(3, 3), atol=1e-6)
    # No correction: the configured values come back.
    zero = ubm_block(tool("tarvo_tool", "ubm", input_text=numbers([0, dist, ver, hor, omega], ub, A, np.zeros(12))))
    assert zero[0][:40] == "   488.000     0.500     0.250     0.100"


def test_ub_solution_normal_beam_is_the_reduced_system(tool):
    """Normal beam: the main program keeps the UB-horizontal terms in column
    12, the horizontal-horizontal term at (11, 11) and no offset-offset cross
    terms; the 11 unknowns then solve the reduced system of numpy."""
    rng = np.random.default_rng(13)
    Jr = rng.normal(size=(50, 11))
    R = Jr.T @ Jr
    R[9, 10] = R[10, 9] = 0.0  # no offset-offset cross terms
    rb = rng.normal(size=11)
    A = np.zeros((12, 12))
    A[:10, :10] = R[:10, :10]
    A[:9, 11] = R[:9, 10]
    A[10, 10] = R[10, 10]
    A[11, 11] = 7.0  # not used
    A[9, 11] = 0.0
    b = np.zeros(12)
    b[:10] = rb[:10]
    b[11] = rb[10]
    b[10] = 99.0  # replaced by b12
    A = np.triu(A).astype(np.float32)
    b = b.astype(np.float32)
    out = tool("tarvo_tool", "ubm", input_text=numbers([1, 488, 0.5, -0.25, 3.0], np.eye(3), A, b))
    rec = parse(out)
    Rf = np.triu(A.astype(np.float64))[:11, :11].copy()
    Rf[:9, 10] = A[:9, 11]
    Rf = np.triu(Rf) + np.triu(Rf, 1).T
    rbf = b.astype(np.float64)[:11].copy()
    rbf[10] = b[11]
    np.testing.assert_allclose(rec["x"][:11], np.linalg.solve(Rf, rbf), rtol=1e-5, atol=1e-9)
    np.testing.assert_allclose(Rf, R, rtol=1e-6, atol=1e-6)
    block = ubm_block(out)
    assert block[0][30:40] == "     0.000"
    assert rec["cleared"][0] == 1


def test_ub_solution_singular_writes_nothing(tool):
    A = np.zeros((12, 12), np.float32)
    A[:11, :11] = np.eye(11)
    out = tool("tarvo_tool", "ubm", input_text=numbers([0, 488, 0, 0, 0], np.eye(3), A, np.ones(12)))
    rec = parse(out)
    assert rec["written"][0] == 0 and rec["cleared"][0] == 1
    assert ubm_block(out) == []
    assert " => The normal matrix of the UB refinement is singular: no UB matrix written" in out.splitlines()


def test_ubm_cells_against_gemmi(tool):
    rng = np.random.default_rng(99)
    for cell in [(5.4, 5.4, 5.4, 90, 90, 90), (5.1, 6.3, 7.2, 90, 101.5, 90)]:
        uc = gemmi.UnitCell(*cell)
        q, _ = np.linalg.qr(rng.normal(size=(3, 3)))
        if np.linalg.det(q) < 0:
            q[:, 0] *= -1
        B = np.array(uc.frac.mat.tolist()).T  # columns: the reciprocal basis (no 2 pi)
        ub = q @ B
        out = tool("tarvo_tool", "ubm", input_text=numbers([0, 488, 0, 0, 0], ub, np.eye(12), np.zeros(12)))
        block = ubm_block(out)
        direct = [float(v) for v in block[4][:60].split()]
        recip = [float(v) for v in block[5][:60].split()]
        rc = uc.reciprocal()
        np.testing.assert_allclose(direct[:3], cell[:3], atol=2e-4)
        np.testing.assert_allclose(direct[3:], cell[3:], atol=2e-3)
        np.testing.assert_allclose(recip[:3], [rc.a, rc.b, rc.c], atol=2e-6)
        np.testing.assert_allclose(recip[3:], [rc.alpha, rc.beta, rc.gamma], atol=2e-3)


# ---------------------------------------------------------------------------
# Reflection domain of a numor.

def rotation(axis, degrees):
    axis = np.asarray(axis, np.float64) / np.linalg.norm(axis)
    k = np.array([[0, -axis[2], axis[1]], [axis[2], 0, -axis[0]], [-axis[1], axis[0], 0]])
    t = math.radians(degrees)
    return np.eye(3) + math.sin(t) * k + (1 - math.cos(t)) * k @ k


def coupling_numpy(s):
    """The coupling factor a numor is processed with: the measured one, the
    2theta moved over the scanned angle moved from frame 1 to the window's
    last frame (the frames' angles in 4-byte reals as the tool makes them),
    unless it differs from the recorded one by more than 0.05; and whether
    it does."""
    f32 = np.float32
    frames = np.arange(1, s["nframes"] + 1)
    scan = f32(s["angles"][2]) + (frames - (s["nframes"] // 2 + 1)).astype(f32) * f32(s["step"])
    gamma = f32(s["angles"][3]) + f32(s.get("gamma_rate", 0.0)) * (scan - f32(s["angles"][2]))
    last = min(s["window"][5], s["nframes"]) - 1
    measured = float((gamma[last] - gamma[0]) / (scan[last] - scan[0]))
    differs = abs(measured - s["coupling"]) > 0.05
    return (s["coupling"] if differs else measured), differs


def domain_numpy(s):
    """The domain of a numor from its setting: the matrix N that turns an
    index change into (dgamma, domega, dnu), the detector displacement of each
    neighbour (and of the twin), the calculated centre, and the marks of the
    intersection of the slabs half-way to each neighbour, indexed [f][r][c]
    over the window. Also the slab margin of every voxel: the distance of
    |u . v| from |v|^2 / 2 closest to the boundary, in units of |v| |u| + 1.
    And D, the first row less the coupling times the second."""
    coupling, _ = coupling_numpy(s)
    rad = math.pi / 180
    phi, chi, omega, gamma, _ = s["angles"]
    nb = s["geometry"] in (2, -2)
    nu = chi if nb else 0.0
    chi = 0.0 if nb else chi
    ph, ch, om, ga, n = (x * rad for x in (phi, chi, omega, gamma, nu))
    PHI = np.array([[math.cos(ph), math.sin(ph), 0], [-math.sin(ph), math.cos(ph), 0], [0, 0, 1]])
    CHI = np.array([[math.cos(ch), 0, math.sin(ch)], [0, 1, 0], [-math.sin(ch), 0, math.cos(ch)]])
    OMG = np.array([[math.cos(om), math.sin(om), 0], [-math.sin(om), math.cos(om), 0], [0, 0, 1]])
    cn, sn, cg, sg = math.cos(n), math.sin(n), math.cos(ga), math.sin(ga)
    J = np.column_stack([[cn * cg, -cn * sg, 0], [1 - cn * cg, cn * sg, 0], [-sg * sn, -sn * cg, cn]])
    ub = np.asarray(s["ub"], np.float64)
    work = np.asarray(s["working_ub"], np.float64) if s["ub_given"] else ub
    D = s["wave"] * np.linalg.inv(J) @ OMG @ CHI @ PHI
    N = D @ work
    D[0] -= coupling * D[1]

    def disp(dhkl):
        dg, do, dn = N @ np.asarray(dhkl, np.float64)
        return np.array([s["dist"] * dn / s["row_size"],
                         (coupling * do - math.cos(n + dn) * dg) * s["dist"] / s["col_size"],
                         math.degrees(do) / s["step"]])

    h = np.asarray(s["hkl"], np.float64)
    hp = np.linalg.solve(work, ub @ h)
    dh = h - hp
    assert np.linalg.norm(dh) < 0.2  # the cases keep the numor's indices
    hp = h
    centre = np.array([(s["rows"] - 1) * 0.5 + s["hor"] / s["row_size"],
                       (s["cols"] - 1) * 0.5 + s["ver"] / s["col_size"],
                       s["ome"] / s["step"] + s["nframes"] // 2 + 1]) + disp(dh)
    vectors = s.get("neighbours") or [(1, 0, 0), (0, 1, 0), (0, 0, 1)]
    slabs = [disp(v) for v in vectors]
    twin_q = 0.0
    if "twin_ub" in s:
        ht = np.rint(np.asarray(s["twin_M"]) @ hp)
        vt = disp(np.linalg.solve(work, np.asarray(s["twin_ub"]) @ ht) - hp)
        twin_q = float(vt @ vt)
        if twin_q > 100:
            slabs.append(vt)
    i0, i1, j0, j1, k0, k1 = s["window"]
    f, r, c = np.meshgrid(np.arange(k0, k1 + 1), np.arange(i0, i1 + 1), np.arange(j0, j1 + 1), indexing="ij")
    u = np.stack([r - centre[0], c - centre[1], f - centre[2]], axis=-1)
    outside = np.zeros(f.shape, bool)
    margin = np.full(f.shape, np.inf)
    for v in slabs:
        p = np.abs(u @ v)
        outside |= p > (v @ v) / 2
        margin = np.minimum(margin, np.abs(p - (v @ v) / 2) / (np.linalg.norm(v) * np.linalg.norm(u, axis=-1) + 1))
    return {"N": N, "D": D, "coupling": coupling, "displacements": np.array([disp(v) for v in vectors]),
            "centre": centre, "twin_q": twin_q, "marks": np.where(outside, 4, 0), "margin": margin}


def run_domain(tool, s, program="tarvo_tool"):
    neighbours = np.zeros((6, 3))
    given = s.get("neighbours") or []
    if given:
        neighbours[:len(given)] = given
    twin = "twin_ub" in s
    text = numbers([s["rows"], s["cols"], s["row_size"], s["col_size"], s["dist"]], s["window"],
                   [s["nframes"], s["geometry"]], s["hkl"], s["angles"], s["ub"], [int(s["ub_given"])],
                   s["working_ub"] if s["ub_given"] else np.eye(3),
                   [s["step"], s["wave"], s["coupling"], s.get("gamma_rate", 0.0), s["hor"], s["ver"], s["ome"],
                    len(given)], neighbours,
                   [int(twin)], s["twin_M"] if twin else np.eye(3), s["twin_ub"] if twin else np.eye(3))
    out = tool(program, "domain", input_text=text)
    rec = parse(out)
    rec["out"] = out
    assert rec["ok"][0] == 1
    i0, i1, j0, j1, k0, k1 = s["window"]
    rec["marks"] = rec["marks"].astype(int).reshape(k1 - k0 + 1, i1 - i0 + 1, j1 - j0 + 1)
    return rec


def test_domain_marks_against_a_numpy_slab_test(tool):
    """A cell of some 50 A puts the index neighbours 5 to 20 pixels and
    frames away, so the slabs cut the window; the tool's marks must be the
    numpy slab test's wherever a voxel is not within rounding of a slab's
    face. Cases: four-circle with offsets and an offset window; normal beam
    with nu, a coupled scan and a working UB that shifts the prediction; six
    given neighbour vectors with a resolved twin, which cuts a further slab,
    and with a twin too close to count."""
    rng = np.random.default_rng(105)
    q, _ = np.linalg.qr(rng.normal(size=(3, 3)))
    ub = q @ np.diag([1 / 52.0, 1 / 47.0, 1 / 58.0])
    base = dict(rows=24, cols=32, row_size=1.5, col_size=2.0, dist=488.0, window=[3, 22, 2, 30, 4, 37], nframes=40,
                geometry=1, hkl=[3, -2, 5], angles=[10.0, 20.0, 15.0, 30.0, 0.0], ub=ub, ub_given=False,
                working_ub=None, step=0.1, wave=1.2, coupling=0.0, hor=1.5, ver=-2.0, ome=0.3)
    strained = (np.eye(3) + np.diag([0.012, -0.008, 0.01])) @ ub
    six = [(1, 0, 0), (0, 1, 0), (0, 0, 1), (1, 1, 0), (0, 1, -1), (1, 0, 1)]
    cases = {
        "four-circle": dict(base),
        "normal beam": dict(base, geometry=2, angles=[5.0, 12.0, 40.0, 55.0, 0.0], coupling=0.5, ub_given=True,
                            working_ub=strained),
    }
    for name, angle in (("resolved twin", 5.0), ("close twin", 2.0)):
        twin_ub = rotation([0.3, -0.5, 0.8], angle) @ ub
        cases[name] = dict(base, neighbours=six, twin_ub=twin_ub, twin_M=np.linalg.solve(twin_ub, ub))
    got_marks = {}
    for name, s in cases.items():
        rec = run_domain(tool, s)
        want = domain_numpy(s)
        n = len(want["displacements"])
        np.testing.assert_allclose(rec["N"].reshape(3, 3), want["N"], rtol=1e-4, atol=1e-7, err_msg=name)
        np.testing.assert_allclose(rec["D"].reshape(3, 3), want["D"], rtol=1e-4, atol=1e-7, err_msg=name)
        np.testing.assert_allclose(rec["displacements"].reshape(n, 3), want["displacements"], rtol=1e-4, atol=1e-4,
                                   err_msg=name)
        np.testing.assert_allclose(rec["centre"], want["centre"], atol=1e-3, err_msg=name)
        np.testing.assert_allclose(rec["twin_q"][0], want["twin_q"], rtol=1e-4, atol=1e-4, err_msg=name)
        clear = want["margin"] > 1e-4
        assert clear.mean() > 0.99, name
        assert np.array_equal(rec["marks"][clear], want["marks"][clear]), name
        inside = (want["marks"] == 0).mean()
        assert 0.05 < inside < 0.9, (name, inside)  # the domain cuts the window
        got_marks[name] = rec["marks"]
    assert domain_numpy(cases["resolved twin"])["twin_q"] > 100
    assert domain_numpy(cases["close twin"])["twin_q"] < 100
    # A resolved twin cuts a further slab; a close one leaves the neighbours' domain.
    without = dict(cases["close twin"])
    del without["twin_ub"], without["twin_M"]
    plain = run_domain(tool, without)["marks"]
    assert np.array_equal(got_marks["close twin"], plain)
    assert (got_marks["resolved twin"] >= plain).all() and (got_marks["resolved twin"] != plain).any()


@pytest.mark.parametrize("program", ["tarvo_tool", "tarvo_legacy_tool"])
def test_coupling_factor_against_numpy(tool, program):
    """The factor a numor is processed with is the one its frames measure
    (2theta moved over omega moved from frame 1 to the window's last), and
    the recorded one only where the two differ by more than 0.05, with the
    warning. The factor moves the second offset of the prediction's shift
    (coupling x domega x DET / P2), of each neighbour's displacement, and the
    first row of D. A normal-beam numor whose reflection lies at its setting
    angles, processed with its UB turned by 0.6 degree about the omega axis
    (phi's and omega's axis at chi 0): the prediction's omega moves by 0.0105
    rad, and a factor of 0.03 moves it by 0.077 pixel. The window starts at
    frame 4, so that frame 1 and the window's first differ. Tarvo and
    TarvoLegacy alike."""
    hkl, angles, wave = np.array([3.0, -2.0, 5.0]), [5.0, 12.0, 40.0, 55.0, 0.0], 1.2
    # the scattering vector of the setting in the crystal's frame (omega and
    # phi turn about z; nu is the second angle)
    phi, nu, omega, gamma = (math.radians(a) for a in angles[:4])
    lab = np.array([math.cos(nu) * math.sin(gamma), math.cos(nu) * math.cos(gamma) - 1, math.sin(nu)]) / wave
    v = rotation([0, 0, 1], math.degrees(omega + phi)) @ lab
    # an orthorhombic cell turned and scaled so that UB h is that vector
    bh = np.diag([1 / 52.0, 1 / 47.0, 1 / 58.0]) @ hkl
    axis = np.cross(bh, v)
    turn = math.degrees(math.atan2(np.linalg.norm(axis), bh @ v))
    ub = rotation(axis, turn) @ np.diag([1 / 52.0, 1 / 47.0, 1 / 58.0]) * (np.linalg.norm(v) / np.linalg.norm(bh))
    np.testing.assert_allclose(ub @ hkl, v, atol=1e-12)
    base = dict(rows=24, cols=32, row_size=1.5, col_size=2.0, dist=488.0, window=[3, 22, 2, 30, 4, 37], nframes=40,
                geometry=2, hkl=hkl, angles=angles, ub=ub, ub_given=True,
                working_ub=rotation([0, 0, 1], 0.6) @ ub, step=0.1, wave=wave, hor=1.5, ver=-2.0, ome=0.3)
    warning = " Attn: Calc/Obs Coupling Factor Different By More Than 5%"
    cases = [
        # recorded factor, 2theta per degree of omega, the factor used, warned
        (0.0, 0.03, 0.03, False),
        (0.0, -0.04, -0.04, False),
        (0.5, 0.52, 0.52, False),
        (0.0, 0.06, 0.0, True),
        (0.06, 0.0, 0.06, True),
    ]
    for recorded, rate, used, warned in cases:
        s = dict(base, coupling=recorded, gamma_rate=rate)
        name = f"recorded {recorded}, measured {rate}"
        want = domain_numpy(s)
        assert coupling_numpy(s) == (pytest.approx(used, abs=2e-5), warned), name
        rec = run_domain(tool, s, program)
        # the line names the measured factor, the recorded one and the one taken
        said = [line for line in rec["out"].splitlines() if line.startswith(warning)]
        assert len(said) == (1 if warned else 0), (name, rec["out"])
        if warned:
            measured = float(said[0][len(warning + ": measured "):said[0].index(", recorded")])
            assert measured == pytest.approx(rate, abs=2e-5), (name, said)
            assert said[0].endswith(f", recorded {recorded:g}, the recorded {recorded:g} taken"), (name, said)
        np.testing.assert_allclose(rec["coupling"][0], used, atol=2e-5, err_msg=name)
        np.testing.assert_allclose(rec["centre"], want["centre"], atol=1e-3, err_msg=name)
        np.testing.assert_allclose(rec["D"].reshape(3, 3), want["D"], rtol=1e-4, atol=1e-7, err_msg=name)
        np.testing.assert_allclose(rec["displacements"].reshape(3, 3), want["displacements"], rtol=1e-4, atol=1e-4,
                                   err_msg=name)
        # the factor used, not the recorded one, is what moves the prediction
        if not warned:
            other = domain_numpy(dict(s, gamma_rate=recorded))
            assert abs(other["centre"][1] - want["centre"][1]) > 0.04, name
    # the factor's term of the shift: 0.03 x domega x DET / P2
    still, coupled = (domain_numpy(dict(base, coupling=0.0, gamma_rate=r)) for r in (0.0, 0.03))
    domega = (still["N"] @ (hkl - np.linalg.solve(base["working_ub"], ub @ hkl)))[1]
    assert domega == pytest.approx(math.radians(0.6), rel=0.01)
    assert coupled["centre"][1] - still["centre"][1] == pytest.approx(0.03 * domega * 488.0 / 2.0, rel=1e-3)
