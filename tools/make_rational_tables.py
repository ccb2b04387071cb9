#!/usr/bin/python3
"""Writes the rational-arithmetic oracle tables of the symmetry tests.

Oracle: Python's standard library `fractions` (Python 3.11, Debian's
/usr/bin/python3). Fixed seed, so the tables are reproducible:

  tests/data/rational_fractions.txt     +, -, *, /, comparisons, reduced form
  tests/data/rational_determinants.txt  exact determinants of random rational
                                         matrices of orders 2 to 7

Run from the source folder:  /usr/bin/python3 tools/make_rational_tables.py
"""
import random
import sys
from fractions import Fraction

LIM = 2**63 - 1
SEED = 20261219


def fits(f):
    return abs(f.numerator) <= LIM and f.denominator <= LIM


def res(f):
    return f"{f.numerator} {f.denominator}" if fits(f) else "O O"


def rand_int(rng, kind):
    if kind == 0:
        return rng.randint(-12, 12)
    if kind == 1:
        return rng.randint(-10**6, 10**6)
    if kind == 2:
        return rng.choice([-1, 1]) * rng.randint(2**61, 2**62 + 2**60)
    return rng.choice([-1, 1]) * rng.randint(2**62, LIM)


def rand_pair(rng):
    kn = rng.choices(range(4), weights=[5, 3, 2, 1])[0]
    kd = rng.choices(range(4), weights=[8, 3, 1, 1])[0]
    n = rand_int(rng, kn)
    d = 0
    while d == 0:
        d = rand_int(rng, kd)
    if rng.random() < 0.3:  # unreduced on purpose
        g = rng.choice([2, 3, 6, 12])
        if abs(n * g) <= LIM and abs(d * g) <= LIM:
            n, d = n * g, d * g
    return n, d


def main():
    rng = random.Random(SEED)
    out = ["# a_num a_den b_num b_den | a+b | a-b | a*b | a/b | a<b a>b a>=b a==b | reduced a",
           "# each result 'num den' in lowest terms, 'O O' where it leaves +-(2^63-1);",
           "# a/b with b = 0 is 0 1. Made by tools/make_rational_tables.py (Python fractions, seed %d)" % SEED]
    for _ in range(600):
        an, ad = rand_pair(rng)
        bn, bd = rand_pair(rng)
        if rng.random() < 0.2:
            # large values near 2^62 sharing a factor: the exact results fit,
            # the 64-bit cross products of the operands do not
            big = rng.randint(2**61, 2**62)
            an, ad = big * rng.choice([-1, 1]), rng.randint(1, 7)
            bn, bd = big * rng.choice([-1, 1]), rng.randint(1, 7)
            if rng.random() < 0.5:
                an, ad = ad, an
                bn, bd = bd, bn
        if rng.random() < 0.05:
            bn = 0
        a, b = Fraction(an, ad), Fraction(bn, bd)
        q = a / b if b != 0 else Fraction(0, 1)
        cmp = f"{int(a < b)} {int(a > b)} {int(a >= b)} {int(a == b)}"
        out.append(f"{an} {ad} {bn} {bd} | {res(a + b)} | {res(a - b)} | {res(a * b)} | {res(q)} | {cmp} | {res(a)}")
    with open("tests/data/rational_fractions.txt", "w") as f:
        f.write("\n".join(out) + "\n")

    det = ["# order, then the elements row by row as num/den, then the determinant num den",
           "# Made by tools/make_rational_tables.py (Python fractions, exact elimination, seed %d)" % SEED]
    for n in range(2, 8):
        for _ in range(12):
            m = []
            for _i in range(n):
                row = []
                for _j in range(n):
                    if rng.random() < 0.25:
                        row.append(Fraction(0))
                    else:
                        row.append(Fraction(rng.randint(-9, 9), rng.choice([1, 1, 2, 3, 4, 6])))
                m.append(row)
            if rng.random() < 0.15 and n > 2:  # singular: a repeated row
                m[n - 1] = list(m[0])
            a = [list(r) for r in m]
            d = Fraction(1)
            for k in range(n):
                p = next((i for i in range(k, n) if a[i][k] != 0), None)
                if p is None:
                    d = Fraction(0)
                    break
                if p != k:
                    a[k], a[p] = a[p], a[k]
                    d = -d
                d *= a[k][k]
                for i in range(k + 1, n):
                    f = a[i][k] / a[k][k]
                    for j in range(k, n):
                        a[i][j] -= f * a[k][j]
            elems = " ".join(f"{x.numerator}/{x.denominator}" for r in m for x in r)
            det.append(f"{n} {elems} {d.numerator} {d.denominator}")
    with open("tests/data/rational_determinants.txt", "w") as f:
        f.write("\n".join(det) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
