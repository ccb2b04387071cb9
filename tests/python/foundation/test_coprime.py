"""Co_Prime and Co_Prime_Vector against Python's math.gcd."""
import math
import random


def smallest_prime_factor(n):
    p = 2
    while p * p <= n:
        if n % p == 0:
            return p
        p += 1
    return n


def first_prime_reaching(bound):
    p = max(bound, 2)
    while smallest_prime_factor(p) != p:
        p += 1
    return p


def expected(v, nmax):
    m = max((abs(x) for x in v), default=0)
    g = 0
    for x in v:
        g = math.gcd(g, x)
    if m < 2:
        gcd = 1
    else:
        gcd = g
    if m == 1:
        cp = True
    elif m == 0:
        cp = False
    elif g == 1:
        cp = True
    else:
        bound = m if nmax is None else nmax
        cp = smallest_prime_factor(g) > first_prime_reaching(bound)
    w = [x // gcd for x in v]
    return cp, gcd, w


def cases():
    rng = random.Random(20261219)
    out = [([8000, 16000, 0], None), ([7927, 15854, 0], None), ([7927, 15854, 0], 7920),
           ([3, 6, 9], 2), ([3, 6, 9], 3), ([0, 0, 0], None), ([0, 1, 0], None)]
    for _ in range(400):
        n = rng.choice([2, 3, 3, 3, 4])
        v = [rng.randint(-10**6, 10**6) for _ in range(n)]
        if rng.random() < 0.5:
            # a common factor, sometimes a prime beyond 7919
            k = rng.choice([2, 3, 6, 12, 97, 7919, 7927, 104729, rng.randint(2, 5000)])
            v = [x // k * k for x in v]
        if rng.random() < 0.2:
            v[rng.randrange(n)] = 0
        nmax = None if rng.random() < 0.6 else rng.choice([1, 2, 3, 5, 10, 100, 7919, 8000, 10**6])
        out.append((v, nmax))
    return out


def test_coprime_against_math_gcd(tool):
    data = cases()
    text = "".join(("-" if nmax is None else str(nmax)) + " " + " ".join(map(str, v)) + "\n"
                   for v, nmax in data)
    lines = tool("coprime_tool", input_text=text).splitlines()
    assert len(lines) == len(data)
    for (v, nmax), line in zip(data, lines):
        got = list(map(int, line.split()))
        cp, gcd, w = expected(v, nmax)
        assert got[0] == int(cp), (v, nmax, line)
        assert got[1] == gcd, (v, nmax, line)
        assert got[2:] == w, (v, nmax, line)
