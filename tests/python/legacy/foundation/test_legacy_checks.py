"""The older maths module's prime table, common-prime reduction, bisection
search, median and Euclidean norm against sympy, math.gcd, bisect and
numpy."""
import bisect
import math

import numpy as np
import sympy


def run(tool, lines):
    out = tool("legacy_checks_tool", input_text="\n".join(lines) + "\n").strip("\n").split("\n")
    assert len(out) == len(lines)
    return [r.split() for r in out]


def fmt(values):
    return " ".join(repr(float(v)) for v in values)


def test_prime_table_is_sympy_primerange(tool):
    got = [int(p) for p in run(tool, ["primes"])[0]]
    assert got == list(sympy.primerange(2, 7920))


def test_common_prime_reduction_divides_by_the_gcd(tool):
    rng = np.random.default_rng(4701)
    vecs = []
    for _ in range(300):
        n = int(rng.integers(1, 6))
        base = rng.integers(-60, 61, n)
        vecs.append(base * int(rng.integers(1, 40)))
    vecs = [v for v in vecs if np.abs(v).max() < 7919]
    lines = [f"coprime_vec {len(v)} {' '.join(map(str, v))}" for v in vecs]
    for v, r in zip(vecs, run(tool, lines)):
        g = math.gcd(*[int(x) for x in v]) if np.abs(v).max() > 1 else 1
        assert int(r[-1]) == g, v
        assert [int(x) for x in r[:-1]] == [int(x) // g for x in v], v


def test_locate_matches_bisect(tool):
    rng = np.random.default_rng(4702)
    lines, want = [], []
    for n in (1, 2, 3, 10, 57):
        xx = np.sort(rng.uniform(-50, 50, n)).astype(np.float32)
        probes = list(rng.uniform(-60, 60, 20).astype(np.float32)) + list(xx) + [xx[0] - 1, xx[-1] + 1]
        for x in probes:
            lines.append(f"locate {n} {fmt(xx)} {float(x)!r}")
            if x <= xx[0]:
                want.append(1)
            elif x >= xx[-1]:
                want.append(n)
            else:
                want.append(bisect.bisect_left(list(xx), x))  # elements strictly below x
    lines.append("locate 0 1.0")
    want.append(0)
    got = [int(r[0]) for r in run(tool, lines)]
    assert got == want


def test_median_and_norm_match_numpy(tool):
    rng = np.random.default_rng(4703)
    arrays = []
    for n in (3, 4, 5, 8, 11, 100, 101):
        arrays.append(rng.uniform(-10, 10, n).astype(np.float32))
        arrays.append(rng.integers(0, 4, n).astype(np.float32))  # many repeated values
    got = run(tool, [f"median {len(a)} {fmt(a)}" for a in arrays])
    for a, r in zip(arrays, got):
        assert np.float32(r[0]) == np.float32(np.median(a.astype(np.float64))), a
    vecs = []
    for scale in (1e-21, 1.0, 1e20):
        for n in (1, 3, 10):
            vecs.append((rng.normal(size=n) * scale).astype(np.float32))
    vecs.append(np.array([1e20, 1.0, 1e-21], dtype=np.float32))
    got = run(tool, [f"norm {len(v)} {fmt(v)}" for v in vecs])
    for v, r in zip(vecs, got):
        want = np.linalg.norm(v.astype(np.float64))
        assert np.isfinite(float(r[0])) and abs(float(r[0]) - want) <= 1e-6 * want, (v, r[0], want)
