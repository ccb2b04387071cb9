#!/usr/bin/python3
"""Writes legacy/foundation/vtlo_math_general_debye_table.cpp: the Chebyshev
coefficients of the older maths module's Debye functions of orders 1 to 4.

For order n the series is that of D_n(x) plus the order's linear term (x/4,
x/3, 3x/8, 2x/5), in t = ((0.125 x x) - 0.5) - 0.5 over 0 <= x <= 4, so
that the value is a(0)/2 + sum a(k) T_k(t) minus the linear term. D_n(x) =
n/x^n int_0^x s^n/(e^s - 1) ds by mpmath quadrature at 40 digits; the
coefficients by Gauss-Chebyshev sums over 48 nodes (the aliased terms lie
below 1e-30). The script checks the first coefficients against the
published values (to 1e-15) and the term counts (15, 15, 16, 16 coefficients
above 2.220446049250313e-18) before it writes anything.

Usage: /usr/bin/python3 tools/gen_legacy_debye_table.py [output.cpp]
"""
import pathlib
import sys

import mpmath as mp

NODES = 48
DIGITS = 40
TERMS = 19
FIRST = [2.400659719038141, 2.594381023257077, 2.707737068327441, 2.7818694150205237]
COUNTS = [15, 15, 16, 16]
LINEAR = {1: (1, 4), 2: (1, 3), 3: (3, 8), 4: (2, 5)}  # the linear term's factor p/q


def debye(n, x):
    if x == 0:
        return mp.mpf(1)
    return n / x**n * mp.quad(lambda s: s**n / mp.expm1(s) if s != 0 else mp.mpf(1 if n == 1 else 0), [0, x])


def coefficients():
    """The four arrays of 19 coefficients, as mpmath numbers."""
    with mp.workdps(DIGITS):
        arrays = []
        for n in range(1, 5):
            p, q = LINEAR[n]
            thetas = [mp.pi * (j + mp.mpf(1) / 2) / NODES for j in range(NODES)]
            values = []
            for th in thetas:
                x = mp.sqrt(8 * (mp.cos(th) + 1))
                values.append(debye(n, x) + mp.mpf(p) / q * x)
            arrays.append([2 * mp.fsum(v * mp.cos(k * th) for v, th in zip(values, thetas)) / NODES
                           for k in range(TERMS)])
        return arrays


def check(arrays):
    for n, a in enumerate(arrays, start=1):
        if abs(float(a[0]) - FIRST[n - 1]) > 1e-15:
            raise SystemExit(f"order {n}: first coefficient {a[0]} is not {FIRST[n - 1]}")
        count = max(i for i in range(TERMS) if abs(a[i]) > 2.220446049250313e-18)
        if count != COUNTS[n - 1]:
            raise SystemExit(f"order {n}: {count} terms, not {COUNTS[n - 1]}")


def main():
    out = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else
                       pathlib.Path(__file__).resolve().parents[1] / "legacy/foundation/vtlo_math_general_debye_table.cpp")
    arrays = coefficients()
    check(arrays)
    lines = [
        "// Written by tools/gen_legacy_debye_table.py (mpmath " + mp.__version__ + f", {DIGITS} digits,",
        f"// {NODES} Gauss-Chebyshev nodes): the Chebyshev coefficients of D_n(x) plus the",
        "// order's linear term in t = ((0.125 x x) - 0.5) - 0.5 on 0 <= x <= 4, orders 1 to 4.",
        '#include "legacy/foundation/vtlo_math_general.h"',
        "",
        "namespace vtlo_legacy {",
        "",
        "const std::array<std::array<double, 19>, 4> Legacy_Debye_Chebyshev = {{",
    ]
    for a in arrays:
        lines.append("    {{")
        for k in range(0, TERMS, 3):
            lines.append("        " + " ".join(f"{float(v)!r}," for v in a[k:k + 3]))
        lines.append("    }},")
    lines += ["}};", "", "}  // namespace vtlo_legacy", ""]
    out.write_text("\n".join(lines))


if __name__ == "__main__":
    main()
