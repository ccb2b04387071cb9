"""Symmetry constraints of magnetic moments at special positions of
spglib's magnetic space groups, checked with numpy: the constrained moment
is left unchanged by every moment matrix of the site's stabiliser, the
number of free parameters is the rank of the averaged matrix, and the codes
(parameter number and multiplier per component) rebuild the moment from
that many parameters."""
import numpy as np
import spglib

# A few groups of each type (BNS-ordered unified numbers), among them
# centred, trigonal, hexagonal and cubic ones.
GROUPS = [3, 7, 10, 30, 70, 120, 273, 400, 560, 760, 900, 1020, 1160, 1262, 1330, 1410, 1470, 1560, 1600, 1651]
TOL = 1e-3


def operators(uni):
    d = spglib.get_magnetic_symmetry_from_database(uni)
    ops = []
    for r, t, tr in zip(d["rotations"], d["translations"], d["time_reversals"]):
        r = np.array(r, dtype=int)
        m = int(round(np.linalg.det(r))) * r * (-1 if tr else 1)
        ops.append((r, np.array(t, dtype=float), m))
    return ops


def fixed_point(op, x):
    """A point fixed by op (averaged over its cyclic group), or None for a
    screw or glide whose power is a lattice translation."""
    r, t, _ = op
    pts = [x]
    rk, tk = np.eye(3, dtype=int), np.zeros(3)
    for _ in range(12):
        rk, tk = r @ rk, r @ tk + t
        if (rk == np.eye(3, dtype=int)).all():
            if np.abs(tk).max() > 1e-9:
                return None
            break
        pts.append(rk @ x + tk)
    p = np.mean(pts, axis=0) % 1.0
    return np.where(p > 1 - 1e-7, 0.0, p)


def stabiliser(ops, x):
    out = []
    for r, t, m in ops:
        d = r @ x + t - x
        if np.abs(d - np.round(d)).sum() < 1e-4:
            out.append(m)
    return out


def run(tool, ops, mtype, x, moment, counter):
    lines = [str(len(ops))]
    for r, t, m in ops:
        lines.append(" ".join(map(str, r.flatten())) + " " + " ".join(f"{v:.10f}" for v in t) + " " +
                     " ".join(map(str, m.flatten())))
    lines.append(str(mtype))
    lines.append(" ".join(f"{v:.8f}" for v in x))
    lines.append(" ".join(f"{v:.6f}" for v in moment))
    lines.append(str(counter))
    out = tool("legacy_moment_constraints_tool", input_text="\n".join(lines) + "\n").split()
    return np.array(out[0:3], float), np.array(out[3:6], float), int(out[6])


def test_constrained_moments_at_special_positions(tool):
    rng = np.random.default_rng(20261220)
    checked = 0
    for uni in GROUPS:
        ops = operators(uni)
        # six operators of each group, chosen with the seed, fix the sites
        picks = rng.choice(np.arange(1, len(ops)), size=min(6, len(ops) - 1), replace=False)
        for j in picks:
            x = fixed_point(ops[j], rng.random(3))
            if x is None:
                continue
            stab = stabiliser(ops, x)
            avg = np.mean(stab, axis=0)
            rank = int(np.linalg.matrix_rank(avg, tol=1e-6))
            moment = rng.uniform(-3, 3, 3).round(3)
            m, codes, counter = run(tool, ops, 1, x, moment, 4)
            ctx = f"group {uni}, site {x}, stabiliser {len(stab)}"
            if len(stab) <= 1:
                assert counter == 7 and np.allclose(m, moment, atol=1e-5), ctx
                continue
            checked += 1
            assert np.allclose(m, avg @ moment, atol=TOL), ctx
            for s in stab:
                assert np.allclose(s @ m, m, atol=TOL), ctx
            assert counter - 4 == rank, ctx
            # Each code: sign(mult) (10 p + |mult|), p = 4 + parameter number.
            params = {}
            for i in range(3):
                if codes[i] == 0:
                    assert abs(m[i]) < TOL, ctx
                    continue
                p = int(abs(codes[i]) // 10)
                mult = np.sign(codes[i]) * (abs(codes[i]) - 10 * p)
                assert 5 <= p <= 4 + rank, ctx
                params.setdefault(p, []).append((i, mult))
            assert len(params) == rank, ctx
            for p, comps in params.items():
                # the parameter's value is the component of multiplier 1
                value = next(m[i] for i, mu in comps if abs(mu - 1) < 1e-6)
                for i, mu in comps:
                    assert abs(m[i] - mu * value) < TOL, ctx
    assert checked > 20


def test_grey_group_moment_vanishes_at_special_positions(tool):
    ops = operators(2)  # P1' grey: identity and the time-reversed identity
    assert len(ops) == 2
    m, codes, counter = run(tool, ops, 2, np.array([0.1, 0.2, 0.3]), np.array([1.0, 2.0, 3.0]), 4)
    assert np.allclose(m, 0) and np.allclose(codes, 0) and counter == 4
