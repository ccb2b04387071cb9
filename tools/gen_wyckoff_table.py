#!/usr/bin/python3
"""Generates the Wyckoff tables of both library generations:
library/symmetry/vtlo_wyckoff_table.cpp and
legacy/symmetry_tables/vtlo_legacy_wyckoff_table.cpp.

Inputs:   tools/data/wyckoff_keys.txt (the 273 keys, in table order),
          tools/data/wyckoff_fixed.tsv (rows held exactly as written there;
          row 61 is a corrected transcription, see its comment),
          tools/data/spg_settings.tsv (the Hall symbol of each key's setting).
Packages: python3-cctbx 2022.9+ds2+~3.11.2+ds1-6+b1 (Debian 12), its sgtbx
          Wyckoff table; Debian python3 3.11.
Run:      /usr/bin/python3 tools/gen_wyckoff_table.py

The older table has the same keys and rows, except the rows held in
tools/data/legacy_wyckoff_fixed.tsv; its keys are the symbols of the older
settings table (tools/data/legacy_spg_settings.tsv) as they stand, no alias.

Each key maps to the first settings row with that Hermann-Mauguin symbol
("R 3 C:R" and "R -3 C:R" to the rows "R 3 N:R" and "R -3 N:R"). A row not held
fixed takes, for each Wyckoff letter a, b, ... before the general position, the
representative cctbx gives for that Hall symbol, written with the variable
part first and the constant in [0, 1) in lowest terms ("x,-x+1/2,1/4").
Cell choices 2 and 3 of groups 5, 8, 12, 13, 14 and 15 are carried from cell
choice 1 instead: y stays, cell choice 2 has x' = -z, z' = x - z, cell choice 3
x' = z - x, z' = -x, constants reduced to [0, 1); a plane x,c,z keeps its form.
The letters follow International Tables, as spglib 2.0.2 (python3-spglib
2.0.2-1+b3) names the sites. Where the carried rows or cctbx's letters of an
origin-choice setting give two positions of the same multiplicity and site
symmetry the other way round, IT_LETTER_ORDER exchanges them.
The output is deterministic: a rerun reproduces the committed file byte for byte.
"""
from fractions import Fraction

from cctbx import sgtbx

import spg_data as D

KEY_ALIAS = {"R 3 C:R": "R 3 N:R", "R -3 C:R": "R -3 N:R"}
CELL_CHOICE_GROUPS = {5, 8, 12, 13, 14, 15}

# Pairs of letters to exchange after the carry rule or cctbx, so that the row
# is in International Tables' letter order (the order spglib gives).
IT_LETTER_ORDER = {
    "A 2/M": [("c", "d")],                      # carried from C 2/M
    "I 2/M": [("c", "d")],
    "P 21/N": [("b", "d")],                     # carried from P 21/C
    "P 21/A": [("b", "d")],
    "A 2/N": [("c", "d")],                      # carried from C 2/C
    "P 42/N N M:1": [("e", "f"), ("k", "l")],   # cctbx's letters
    "P 42/N M C:1": [("a", "b")],
    "P 42/N C M:1": [("c", "d"), ("g", "h")],
    "I 41/A M D:1": [("a", "b"), ("c", "d")],
    "P N -3:1": [("b", "c")],
    "P N -3 M:1": [("i", "j")],
    "P N -3 M": [("i", "j")],
}
LETTERS = "abcdefghijklmnopqrstuvwxyz"

# Fixed rows whose transcription was corrected to International Tables' order
# (see tools/data/wyckoff_fixed.tsv); the generated row carries the note.
CORRECTED_TRANSCRIPTIONS = {61: "corrected transcription: e, f in International Tables order"}


def it_letter_order(key, orbits):
    out = list(orbits)
    for a, b in IT_LETTER_ORDER.get(key, []):
        i, j = LETTERS.index(a), LETTERS.index(b)
        out[i], out[j] = out[j], out[i]
    return out


def keys():
    out = []
    with open(D.DATA / "wyckoff_keys.txt", encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line and not line.startswith("#"):
                out.append(line)
    assert len(out) == 273 and len(set(out)) == 273
    return out


def fixed_rows():
    out = {}
    for r in D.rows("wyckoff_fixed.tsv"):
        row, key, n, trip = int(r[0]), r[1], int(r[2]), r[3:]
        assert len(trip) == n, r
        out[row] = (key, trip)
    return out


def write_component(coeffs, const):
    s = ""
    for c, v in zip(coeffs, "xyz"):
        if c == 0:
            continue
        mag = "" if abs(c) == 1 else str(abs(c))
        s += ("-" if c < 0 else ("+" if s else "")) + mag + v
    const = const % 1
    if const:
        s += ("+" if s else "") + "%d/%d" % (const.numerator, const.denominator)
    return s or "0"


def representative(op):
    """cctbx special operation -> triplet in the table's notation."""
    r = op.r().as_rational().elems
    t = op.t().as_rational().elems
    comps = []
    for i in range(3):
        coeffs = [Fraction(int(r[3 * i + j].numerator()), int(r[3 * i + j].denominator())) for j in range(3)]
        assert all(c.denominator == 1 for c in coeffs), op
        const = Fraction(int(t[i].numerator()), int(t[i].denominator()))
        comps.append(write_component([int(c) for c in coeffs], const))
    return ",".join(comps)


def cctbx_orbits(hall):
    wt = sgtbx.space_group_info(symbol="Hall: " + hall).wyckoff_table()
    pos = [wt.position(i) for i in range(wt.size())]
    pos.sort(key=lambda p: p.letter() if p.letter() != "@" else "~")
    general = pos[-1]
    assert general.special_op().is_unit_mx(), hall
    out = []
    for k, p in enumerate(pos[:-1]):
        assert p.letter() == LETTERS[k], hall
        out.append(representative(sgtbx.rt_mx(str(p.special_op_simplified()), "", 1, 24)))
    return out


def carry_cell_choice(triplets, choice):
    """Cell choice 1 triplets -> cell choice 2 or 3 (unique axis b)."""
    out = []
    for t in triplets:
        x, y, z = t.split(",")
        const = all(("x" not in c and "y" not in c and "z" not in c) for c in (x, z))
        if const:
            X, Z = Fraction(x), Fraction(z)
            if choice == 2:
                nx, nz = -Z, X - Z
            else:
                nx, nz = Z - X, -X
            out.append(",".join((write_component([0, 0, 0], nx), y, write_component([0, 0, 0], nz))))
        else:
            assert x == "x" and z == "z", t
            out.append(t)
    return out


def build_rows():
    settings = D.spg_settings()
    fixed = fixed_rows()
    by_hm = {}
    for s in settings:
        by_hm.setdefault(s["hm"], s)
    rows = []
    for k, key in enumerate(keys(), 1):
        s = by_hm[KEY_ALIAS.get(key, key)]
        if k in fixed:
            assert fixed[k][0] == key
            orbits = fixed[k][1]
        elif s["num"] in CELL_CHOICE_GROUPS and s["label"] in ("b2", "b3"):
            prev = rows[-1] if s["label"] == "b2" else rows[-2]
            orbits = carry_cell_choice(prev[1], int(s["label"][1]))
        else:
            orbits = cctbx_orbits(s["hall"])
        if key in IT_LETTER_ORDER:
            assert k not in fixed, key
            orbits = it_letter_order(key, orbits)
        assert len(orbits) <= 26 and all(len(t) <= 12 and " " not in t for t in orbits), key
        rows.append((key, orbits))
    assert sum(len(o) for _, o in rows) == 1783, sum(len(o) for _, o in rows)
    return rows


def main():
    rows = build_rows()
    assert all(key in (r[0] for r in rows) for key in IT_LETTER_ORDER)
    assert all(k in fixed_rows() for k in CORRECTED_TRANSCRIPTIONS)
    lines = [
        "// Generated by tools/gen_wyckoff_table.py from tools/data/wyckoff_keys.txt,",
        "// tools/data/wyckoff_fixed.tsv and tools/data/spg_settings.tsv with",
        "// python3-cctbx 2022.9+ds2+~3.11.2+ds1-6+b1. Do not edit; rerun the script instead.",
        "//",
        "// Per setting: its key, the number of special positions and their",
        "// representative triplets in letter order a, b, c, ...",
        '#include "symmetry/vtlo_spg_tables.h"',
        "",
        "namespace vtlo {",
        "namespace {",
        "",
        "constexpr WYCKOFF_RECORD_TYPE Wyckoff_Rows[Num_Wyckoff_Rows] = {",
    ]
    for k, (key, orbits) in enumerate(rows, 1):
        trip = ", ".join(D.c_string(t) for t in orbits)
        note = ", " + CORRECTED_TRANSCRIPTIONS[k] if k in CORRECTED_TRANSCRIPTIONS else ""
        lines.append("    {%s, %d, {%s}},  // %d%s" % (D.c_string(key), len(orbits), trip, k, note))
    lines += [
        "};",
        "",
        "}  // namespace",
        "",
        "constinit const Const_Table<WYCKOFF_RECORD_TYPE> Wyckoff_Table{Wyckoff_Rows, Num_Wyckoff_Rows};",
        "",
        "}  // namespace vtlo",
        "",
    ]
    (D.ROOT / "library" / "symmetry" / "vtlo_wyckoff_table.cpp").write_text("\n".join(lines), encoding="utf-8")
    write_legacy(rows)


def write_legacy(rows):
    legacy_hm = {s["hm"] for s in D.legacy_spg_settings()}
    held = {}
    for r in D.rows("legacy_wyckoff_fixed.tsv"):
        row, key, n, trip = int(r[0]), r[1], int(r[2]), r[3:]
        assert len(trip) == n and rows[row - 1][0] == key, r
        held[row] = trip
    lines = [
        "// Generated by tools/gen_wyckoff_table.py from tools/data/wyckoff_keys.txt,",
        "// tools/data/wyckoff_fixed.tsv, tools/data/legacy_wyckoff_fixed.tsv and",
        "// tools/data/spg_settings.tsv with python3-cctbx 2022.9+ds2+~3.11.2+ds1-6+b1.",
        "// Do not edit; rerun the script instead.",
        "//",
        "// The older generation's 273 Wyckoff rows: key, number of special positions and",
        "// one representative triplet per position in letter order a, b, c, ...",
        '#include "legacy/symmetry_tables/vtlo_space_group_tables_data.h"',
        "",
        "namespace vtlo_legacy {",
        "",
        "const Wyckoff_Constant Wyckoff_Constants[Num_Wyckoff_Rows] = {",
    ]
    for k, (key, orbits) in enumerate(rows, 1):
        assert key in legacy_hm, key
        orbits = held.get(k, orbits)
        assert len(orbits) <= 26 and all(len(t) <= 12 and " " not in t for t in orbits), key
        trip = ", ".join(D.c_string(t) for t in orbits)
        lines.append("    {%s, %d, {%s}},  // %d" % (D.c_string(key), len(orbits), trip, k))
    lines += ["};", "", "}  // namespace vtlo_legacy"]
    D.legacy_c_file("vtlo_legacy_wyckoff_table.cpp", lines)


if __name__ == "__main__":
    main()
