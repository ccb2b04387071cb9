#!/usr/bin/python3
"""Generates library/runtime/vtlo_it_generators_table.cpp, the generator strings
of the standard settings of the 230 space-group types, which both library
generations read (the current symmetry tables and the older generation's
generator table view the same rows).

Inputs:   tools/data/spg_settings.tsv (the standard setting of each number, by the
          number rule of the settings table, and its Hall symbol),
          tools/data/it_generators_fixed.tsv (rows held exactly as written there).
Packages: python3-gemmi 0.5.7+ds-2+b1 (Debian 12), for the operations of each
          Hall symbol; Debian python3 3.11.
Run:      /usr/bin/python3 tools/gen_it_generators_table.py [--check]
          --check only compares the rule below with the fixed rows and prints
          the comparison; it writes nothing.

Rule for the rows not held fixed: the symbol is the standard record's
Hermann-Mauguin symbol with every letter after the lattice letter in lower
case; the list is the centring triplets of the lattice, then the operations of
the group whose ITA numbers are the selected generators of its point group
(SELECTED below), numbered in the ITA order of the family's rotation parts
(FAMILY below: a centrosymmetric group of order n takes the first n/2
rotations and then the same times -1; any other group takes, at each of the
first n places, R_k when it holds it and -R_k otherwise). The translation of
each generator is the member of its coset modulo the centring with the
shortest triplet text, ties to the smaller translation, components in [0, 1).
Row 1 is "x,y,z". The output is deterministic: a rerun reproduces the
committed file byte for byte.
"""
import sys
from fractions import Fraction

import gemmi

import spg_data as D

CENTRING = {
    "P": [],
    "A": ["x,y+1/2,z+1/2"],
    "B": ["x+1/2,y,z+1/2"],
    "C": ["x+1/2,y+1/2,z"],
    "I": ["x+1/2,y+1/2,z+1/2"],
    "F": ["x+1/2,y+1/2,z", "x+1/2,y,z+1/2"],
    "R": ["x+1/3,y+2/3,z+2/3"],
}

MONOCLINIC = ["x,y,z", "-x,y,-z"]
ORTHORHOMBIC = ["x,y,z", "-x,-y,z", "-x,y,-z", "x,-y,-z"]
TETRAGONAL = ORTHORHOMBIC[:2] + ["-y,x,z", "y,-x,z", "-x,y,-z", "x,-y,-z", "y,x,-z", "-y,-x,-z"]
HEXAGONAL = ["x,y,z", "-y,x-y,z", "-x+y,-x,z", "-x,-y,z", "y,-x+y,z", "x-y,x,z",
             "y,x,-z", "x-y,-y,-z", "-x,-x+y,-z", "-y,-x,-z", "-x+y,y,-z", "x,x-y,-z"]
TRIGONAL_321 = HEXAGONAL[:3] + ["y,x,-z", "x-y,-y,-z", "-x,-x+y,-z"]
TRIGONAL_312 = HEXAGONAL[:3] + ["-y,-x,-z", "-x+y,y,-z", "x,x-y,-z"]
CUBIC = ["x,y,z", "-x,-y,z", "-x,y,-z", "x,-y,-z", "z,x,y", "z,-x,-y", "-z,-x,y", "-z,x,-y",
         "y,z,x", "-y,z,-x", "y,-z,-x", "-y,-z,x", "y,x,-z", "-y,-x,-z", "y,-x,z", "-y,x,z",
         "x,z,-y", "-x,z,y", "-x,-z,-y", "x,-z,y", "z,y,-x", "z,-y,x", "-z,y,x", "-z,-y,-x"]

# point-group code of the settings table -> (family order, selected generator numbers)
SELECTED = {
    1: (["x,y,z"], []), 2: (MONOCLINIC, [2]),
    3: (MONOCLINIC, [2]), 4: (MONOCLINIC, [2]), 5: (MONOCLINIC, [2, 3]),
    6: (ORTHORHOMBIC, [2, 3]), 7: (ORTHORHOMBIC, [2, 3]), 10: (ORTHORHOMBIC, [2, 3, 5]),
    11: (TETRAGONAL, [2, 3]), 12: (TETRAGONAL, [2, 3]), 13: (TETRAGONAL, [2, 3, 5]),
    14: (TETRAGONAL, [2, 3, 5]), 15: (TETRAGONAL, [2, 3, 5]), 16: (TETRAGONAL, [2, 3, 5]),
    17: (TETRAGONAL, [2, 3, 5]), 18: (TETRAGONAL, [2, 3, 5, 9]),
    19: (TRIGONAL_321, [2]), 20: (TRIGONAL_321, [2, 4]),
    21: (TRIGONAL_321, [2, 4]), 22: (TRIGONAL_321, [2, 4]), 23: (TRIGONAL_321, [2, 4, 7]),
    24: (TRIGONAL_312, [2, 4]), 25: (TRIGONAL_312, [2, 4]), 26: (TRIGONAL_312, [2, 4, 7]),
    27: (HEXAGONAL, [2, 4]), 28: (HEXAGONAL, [2, 4]), 29: (HEXAGONAL, [2, 4, 7]),
    30: (HEXAGONAL, [2, 4, 7]), 31: (HEXAGONAL, [2, 4, 7]), 32: (HEXAGONAL, [2, 4, 7]),
    33: (HEXAGONAL, [2, 4, 7]), 34: (HEXAGONAL, [2, 4, 7, 13]),
    35: (CUBIC, [2, 3, 5]), 36: (CUBIC, [2, 3, 5, 13]), 37: (CUBIC, [2, 3, 5, 13]),
    38: (CUBIC, [2, 3, 5, 13]), 39: (CUBIC, [2, 3, 5, 13, 25]),
}
# The triclinic group -1 has the one generator -x,-y,-z, number (2) of its list.
SELECTED[2] = (["x,y,z"], [2])


def parse_triplet(text):
    """'-x+y,z+1/2,...' -> (rotation rows as int tuples, translation as Fractions)."""
    rot, tran = [], []
    for comp in text.split(","):
        row = [0, 0, 0]
        t = Fraction(0)
        i = 0
        while i < len(comp):
            sign = 1
            if comp[i] in "+-":
                sign = -1 if comp[i] == "-" else 1
                i += 1
            j = i
            while j < len(comp) and comp[j] not in "+-":
                j += 1
            term = comp[i:j]
            if term and term[-1] in "xyz":
                k = term[:-1]
                row["xyz".index(term[-1])] += sign * (int(k) if k else 1)
            else:
                t += sign * Fraction(term)
            i = j
        rot.append(tuple(row))
        tran.append(t)
    return tuple(rot), tuple(tran)


def write_triplet(rot, tran):
    comps = []
    for row, t in zip(rot, tran):
        s = ""
        for c, v in zip(row, "xyz"):
            if c == 0:
                continue
            mag = "" if abs(c) == 1 else str(abs(c))
            s += ("-" if c < 0 else ("+" if s else "")) + mag + v
        t = t % 1
        if t:
            s += ("+" if s else "") + "%d/%d" % (t.numerator, t.denominator)
        comps.append(s or "0")
    return ",".join(comps)


def neg(rot):
    return tuple(tuple(-v for v in row) for row in rot)


def group_ops(hall):
    """All operations of a Hall symbol modulo integer translations:
    rotation -> set of translations (Fractions in [0, 1))."""
    ops = gemmi.symops_from_hall(hall)
    out = {}
    for op in ops:
        rot = tuple(tuple(v // gemmi.Op.DEN for v in row) for row in op.rot)
        tran = tuple(Fraction(v, gemmi.Op.DEN) % 1 for v in op.tran)
        out.setdefault(rot, set()).add(tran)
    return out


def numbered_rotations(family, ops):
    """The ITA numbering of the rotation parts of a group: list index k-1 = R_k."""
    fam = [parse_triplet(t)[0] for t in family]
    n = len(ops)
    inv = neg(parse_triplet("x,y,z")[0])
    if inv in ops:
        half = fam[: n // 2]
        return half + [neg(r) for r in half]
    out = []
    for r in fam[:n]:
        out.append(r if r in ops else neg(r))
    return out


def rule_generators(setting):
    """The generator triplets (centring first) the rule gives for a setting."""
    if setting["num"] == 1:
        return ["x,y,z"]
    ops = group_ops(setting["hall"])
    pg = D.pg_code(setting["num"], setting["hm"])
    family, selected = SELECTED[pg]
    if pg == 2:
        numbered = [parse_triplet("x,y,z")[0], neg(parse_triplet("x,y,z")[0])]
    else:
        numbered = numbered_rotations(family, ops)
    assert sorted(numbered) == sorted(ops), setting
    gens = list(CENTRING[setting["hm"][0]])
    for k in selected:
        rot = numbered[k - 1]
        cands = sorted(ops[rot], key=lambda t: (len(write_triplet(rot, t)), t))
        gens.append(write_triplet(rot, cands[0]))
    return gens


def it_symbol(hm):
    return hm[0] + hm[1:].lower()


def closure(triplets):
    """Closure modulo integer translations of a list of triplets: set of (rot, tran)."""
    gens = [parse_triplet(t) for t in triplets]
    ident = parse_triplet("x,y,z")
    group = {ident}
    frontier = [ident]
    while frontier:
        new = []
        for a in frontier:
            for g in gens:
                for p, q in ((a, g), (g, a)):
                    rot = tuple(tuple(sum(p[0][i][k] * q[0][k][j] for k in range(3)) for j in range(3))
                                for i in range(3))
                    tran = tuple((sum(p[0][i][k] * q[1][k] for k in range(3)) + p[1][i]) % 1
                                 for i in range(3))
                    op = (rot, tran)
                    if op not in group:
                        group.add(op)
                        new.append(op)
        frontier = new
    return group


def hall_set(hall):
    return {(rot, t) for rot, ts in group_ops(hall).items() for t in ts}


def fixed_rows():
    out = {}
    for r in D.rows("it_generators_fixed.tsv"):
        text = r[1]
        assert text.startswith('"') and text.endswith('"')
        out[int(r[0])] = text[1:-1]
    return out


def split_row(row):
    """A row text -> (symbol, list of triplets)."""
    sym, rest = row[:10].rstrip(), row[12:].strip()
    return sym, [t.strip() for t in rest.split(";")]


def build_rows():
    settings = D.spg_settings()
    fixed = fixed_rows()
    rows = []
    for n in range(1, 231):
        s = settings[D.standard_row(settings, n) - 1]
        if n in fixed:
            row = fixed[n]
        else:
            sym = it_symbol(s["hm"])
            assert len(sym) <= 10, sym
            row = sym.ljust(10) + ": " + "; ".join(rule_generators(s)) + " "
        assert len(row) <= D_ROW_LEN
        sym, gens = split_row(row)
        assert sym.upper() == s["hm"], (n, sym, s["hm"])
        assert closure(gens) == hall_set(s["hall"]), n
        rows.append(row.ljust(D_ROW_LEN))
    return rows


D_ROW_LEN = 120


def check():
    settings = D.spg_settings()
    ok = True
    for n, row in sorted(fixed_rows().items()):
        s = settings[D.standard_row(settings, n) - 1]
        ops = group_ops(s["hall"])
        cen = [tuple(Fraction(v, gemmi.Op.DEN) for v in c) for c in gemmi.symops_from_hall(s["hall"]).cen_ops]
        given = [parse_triplet(t) for t in split_row(row)[1]]
        rule = [parse_triplet(t) for t in rule_generators(s)]
        same_rot = [g[0] for g in given] == [r[0] for r in rule]
        same_tran = same_rot and all(
            any(all((g[1][i] - r[1][i] - c[i]) % 1 == 0 for i in range(3)) for c in cen)
            for g, r in zip(given, rule))
        exact = split_row(row)[1] == rule_generators(s)
        print(n, "rotations", same_rot, "translations", same_tran, "exact", exact,
              "" if exact else "rule: " + "; ".join(rule_generators(s)))
        ok = ok and same_rot and same_tran
        assert ops
    return ok


def main():
    if "--check" in sys.argv:
        sys.exit(0 if check() else 1)
    rows = build_rows()
    lines = [
        "// Generated by tools/gen_it_generators_table.py from tools/data/spg_settings.tsv",
        "// and tools/data/it_generators_fixed.tsv with python3-gemmi 0.5.7+ds-2+b1.",
        "// Do not edit; rerun the script instead.",
        "//",
        "// Row n: the short Hermann-Mauguin symbol of the standard setting of group n",
        "// (positions 1-10), \": \", the generators from position 13, blank to 120.",
        '#include "runtime/vtlo_spg_texts.h"',
        "",
        "namespace vtlo {",
        "",
        "constinit const std::string_view IT_Generator_Rows[Num_Space_Group_Types] = {",
    ]
    for n, row in enumerate(rows, 1):
        lines.append("    %s,  // %d" % (D.c_string(row), n))
    lines += [
        "};",
        "",
        "}  // namespace vtlo",
        "",
    ]
    (D.ROOT / "library" / "runtime" / "vtlo_it_generators_table.cpp").write_text("\n".join(lines), encoding="utf-8")

if __name__ == "__main__":
    main()
