#!/usr/bin/python3
"""Synthetic magnetic database for the reader tests (Python standard library only).

Usage: /usr/bin/python3 tools/make_magnetic_fixture.py OUTDIR

Writes into OUTDIR:
  magnetic_data.txt   a full-size text database: 48 + 24 point-operator records and
                      1651 group blocks (every fourth-ish group of magnetic type 4),
                      written in every form the text reader takes: records over several
                      lines, commas with and without blanks, text after a record's last
                      value, texts quoted with either delimiter (a doubled one inside),
                      unquoted texts, a 30-character UNI symbol, empty operator and
                      lattice-vector records, lines after the last group; one group
                      reaches every count limit (96 operators, 6 lattice vectors, 27
                      sites, 96 positions);
  magnetic_data.bin   the same values as raw fields (little-endian int32, blank-padded
                      texts of their field width);
  expected.tsv        what the accessors must give, in the layout of the dump written by
                      the tests (see tests/support/mdb_dump.h);
  variants.tsv        one damaged database per line: name, form (txt or bin), the exact
                      message expected, with {path} standing for the file read;
  variants/NAME/      the damaged file of each variant.

The content is random but fixed (seeded); the values mean nothing crystallographically.
"""

import os
import random
import struct
import sys

NGROUPS = 1651
WIDTH = {"label": 8, "text": 10, "num": 12, "symb": 14, "uni": 27, "letter": 1}


class Rec:
    """One record: an identifier, its values and their kinds ('i' or a text width)."""

    def __init__(self, rid, values, kinds):
        self.rid = rid
        self.values = list(values)
        self.kinds = list(kinds)


def cut(text, width):
    return text[:width].rstrip(" ")


def build_model(rng):
    """The database as records, plus the expected accessor values."""
    recs = []
    expected = []
    for table, count in (("nonhex", 48), ("hex", 24)):
        for n in range(1, count + 1):
            label = rng.choice(["1", "2x", "-4z", "m_xy", "3+", "op'" + str(n), "a\"b", "p,q", "x y"])
            text = rng.choice(["x,y,z", "-x,-y,z", "y,-x,-z", "x-y,x,z", "z x y", "it's", "a/b"])
            if table == "nonhex" and n == 11:
                text = "twelve_chars"  # longer than its 10-character field
            mat = [rng.randint(-1, 1) for _ in range(9)]
            recs.append(Rec(("pt", table, n), [n, label, text] + mat, ["i", WIDTH["label"], WIDTH["text"]] + ["i"] * 9))
            expected.append("\t".join(["P", table, str(n), cut(label, 8), cut(text, 10)] + [str(v) for v in mat]))

    def desc_values(g, nops, nlat, sites, tag):
        ops = []
        for _ in range(nops):
            ops += [rng.randint(1, 48), rng.randint(-6, 6), rng.randint(-6, 6), rng.randint(-6, 6),
                    rng.randint(1, 12), rng.choice([1, -1])]
        lat = []
        for _ in range(nlat):
            lat += [rng.randint(0, 3), rng.randint(0, 3), rng.randint(0, 3), rng.randint(1, 6)]
        pos = []
        for npos in sites:
            pos.append([[rng.randint(-12, 12) for _ in range(3)] + [rng.randint(1, 24)] +
                        [rng.randint(-2, 2) for _ in range(18)] for _ in range(npos)])
        return ops, lat, pos

    for g in range(1, NGROUPS + 1):
        gtype = 4 if g % 4 == 3 else 1 + g % 3
        if g == 100:
            gtype = 1
        b1, b2 = 1 + g // 8, g % 8 + 1
        o1, o2, o3 = b1, b2 + 1, NGROUPS + 1 - g
        bns_num = f"{b1}.{b2}"
        og_num = f"{o1}.{o2}.{o3}"
        uni = rng.choice(["P1", "P2'", "C2/m.1'_c[P2/m]", "P_c2_12_12_1", "x" * 12, "A B"]) + f"#{g}"
        if g == 77:
            uni = "U" * 25 + "VWXYZ"  # 30 characters, 27 kept
        bns_symb = rng.choice(["P2'", "P_a2", "C2'/m'", "Pn'ma", "R-3", "P6_3/m'"])
        og_symb = rng.choice(["P2'", "P_2a2", "C_2c2/m", "Pnma1'", "P4/m'm'm'"])
        recs.append(Rec(("hdr", g), [b1, b2, bns_num, uni, bns_symb, o1, o2, o3, og_num, og_symb],
                        ["i", "i", 12, 27, 14, "i", "i", "i", 12, 14]))
        recs.append(Rec(("type", g), [gtype], ["i"]))
        trans = []
        if gtype == 4:
            trans = [rng.randint(-2, 2) for _ in range(12)] + [rng.randint(1, 4)]
            recs.append(Rec(("trans", g), trans, ["i"] * 13))
        if g == 100:
            nops, nlat, sites = 96, 6, [96] + [rng.randint(0, 3) for _ in range(26)]
        elif g in (2, 50, 1300):
            nops, nlat, sites = 0, 0, [rng.randint(1, 3)]
        else:
            nops = rng.choice([0, 1, 2, 3, 4, 6, 8])
            nlat = rng.randint(0, 6)
            sites = [rng.randint(0, 4) for _ in range(rng.randint(1, 4))]
        if g == NGROUPS:
            nops = 8  # its operator record runs over several lines
        letters = [rng.choice("abcdefghijkA") for _ in sites]
        mults = [rng.randint(1, 192) for _ in sites]
        descs = [("B",) + desc_values(g, nops, nlat, sites, "B")]
        og_letters, og_mults, og_nlat = letters, mults, 0
        if gtype == 4:
            og_nlat = rng.randint(0, 6)
            descs.append(("O",) + desc_values(g, nops, og_nlat, sites, "O"))
            og_letters = [rng.choice("mnopq") for _ in sites]
            og_mults = [rng.randint(1, 192) for _ in sites]
        for tag, ops, lat, pos in descs:
            lets, mus = (letters, mults) if tag == "B" else (og_letters, og_mults)
            recs.append(Rec(("N", g, tag), [nops], ["i"]))
            recs.append(Rec(("ops", g, tag), ops, ["i"] * len(ops)))
            recs.append(Rec(("L", g, tag), [len(lat) // 4], ["i"]))
            recs.append(Rec(("lat", g, tag), lat, ["i"] * len(lat)))
            recs.append(Rec(("W", g, tag), [len(sites)], ["i"]))
            for s, npos in enumerate(sites, 1):
                recs.append(Rec(("site", g, tag, s), [npos, mus[s - 1], lets[s - 1]], ["i", "i", 1]))
                for k in range(1, npos + 1):
                    recs.append(Rec(("pos", g, tag, s, k), pos[s - 1][k - 1], ["i"] * 22))
        # expected accessor values: the shared counts and sites hold the last
        # description read (the OG one for type 4)
        lets, mus = (og_letters, og_mults) if gtype == 4 else (letters, mults)
        expected.append("\t".join(str(v) for v in ["G", g, b1, b2, cut(bns_num, 12), cut(uni, 27), cut(bns_symb, 14),
                                                    o1, o2, o3, cut(og_num, 12), cut(og_symb, 14), gtype, nops,
                                                    len(sites), nlat, og_nlat]))
        if gtype == 4:
            mat = [trans[3 * (c) + i] for i in range(3) for c in range(3)]  # column by column in the file
            expected.append("\t".join(str(v) for v in ["T", g] + mat + trans[9:13]))
        for s, npos in enumerate(sites, 1):
            expected.append("\t".join(str(v) for v in ["W", g, s, npos, mus[s - 1], lets[s - 1]]))
        for tag, ops, lat, pos in descs:
            for j in range(nops):
                expected.append("\t".join(str(v) for v in ["O", g, tag, j + 1] + ops[6 * j:6 * j + 6]))
            for v in range(len(lat) // 4):
                expected.append("\t".join(str(x) for x in ["L", g, tag, v + 1] + lat[4 * v:4 * v + 4]))
            for s, npos in enumerate(sites, 1):
                for k in range(npos):
                    p = pos[s - 1][k]
                    xyz = [p[4 + 3 * c + i] for i in range(3) for c in range(3)]
                    mom = [p[13 + 3 * c + i] for i in range(3) for c in range(3)]
                    expected.append("\t".join(str(x) for x in ["X", g, tag, s, k + 1] + p[0:4] + xyz + mom))
    return recs, expected


def quote(text, rng):
    bare_ok = text and not any(ch in text for ch in " ,/\t") and text[0] not in "'\""
    if bare_ok and rng.random() < 0.4:
        return text
    q = rng.choice(["'", '"'])
    return q + text.replace(q, q + q) + q


SEPS = [" ", ", ", ",", " ,", "  ,  ", "   ", "\t"]


def render(rec, rng, force_lines=False):
    """The text lines of a record."""
    if not rec.values:
        return [rng.choice(["", "", "   ", "  (empty list)"])]
    toks = []
    for v, k in zip(rec.values, rec.kinds):
        toks.append(str(v) if k == "i" else quote(v, rng))
    lines = [rng.choice(["", "", " ", "    "]) + toks[0]]
    breaks = 0
    for i, t in enumerate(toks[1:], 1):
        if len(toks) >= 4 and (rng.random() < 0.08 or (force_lines and i == len(toks) // 2)):
            lines.append(rng.choice(["", "  "]) + t)
            breaks += 1
        else:
            lines[-1] += rng.choice(SEPS) + t
    if rng.random() < 0.15:
        lines[-1] += rng.choice(["   trailing words 12 34", "  ! note", " , 7 8 9 more", "  'quoted rest'"])
    return lines


def plain(rec):
    """A record in the simplest form: blanks between values, texts double-quoted."""
    toks = [str(v) if k == "i" else '"' + v.replace('"', '""') + '"' for v, k in zip(rec.values, rec.kinds)]
    return [" ".join(toks)]


def encode(rec):
    out = b""
    for v, k in zip(rec.values, rec.kinds):
        if k == "i":
            out += struct.pack("<i", v)
        else:
            out += v[:k].ljust(k).encode("ascii")
    return out


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_magnetic_fixture.py OUTDIR")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    rng = random.Random(20261219)
    recs, expected = build_model(rng)
    force = {("pt", "hex", 3), ("ops", NGROUPS, "B")}
    text = [(r.rid, render(r, rng, r.rid in force)) for r in recs]
    binary = [(r.rid, encode(r)) for r in recs]
    tail = ["", "lines after the last group are never read", "1 2 3 'x", "garbage ,,,, / ' \""]

    def write_text(path, chunks, extra=tail):
        with open(path, "w", encoding="ascii", newline="\n") as f:
            for _, lines in chunks:
                for line in lines:
                    f.write(line + "\n")
            for line in extra:
                f.write(line + "\n")

    def write_bin(path, chunks, extra=b"\x00\x01trailing bytes"):
        with open(path, "wb") as f:
            for _, b in chunks:
                f.write(b)
            f.write(extra)

    write_text(os.path.join(out, "magnetic_data.txt"), text)
    write_bin(os.path.join(out, "magnetic_data.bin"), binary)
    with open(os.path.join(out, "expected.tsv"), "w", encoding="ascii", newline="\n") as f:
        for line in expected:
            f.write(line + "\n")

    index = {r.rid: i for i, r in enumerate(recs)}

    def line_of(rid):
        return 1 + sum(len(lines) for _, lines in text[:index[rid]])

    variants = []

    def changed(rid, pos, value):
        r = recs[index[rid]]
        nr = Rec(rid, r.values, r.kinds)
        nr.values[pos] = value
        t = list(text)
        b = list(binary)
        t[index[rid]] = (rid, plain(nr))
        b[index[rid]] = (rid, encode(nr))
        return t, b

    def add(name, form, message, t=None, b=None, extra_t=tail, extra_b=b"\x00\x01trailing bytes"):
        d = os.path.join(out, "variants", name)
        os.makedirs(d, exist_ok=True)
        if form == "txt":
            write_text(os.path.join(d, "magnetic_data.txt"), t, extra_t)
        else:
            write_bin(os.path.join(d, "magnetic_data.bin"), b, extra_b)
        variants.append((name, form, message))

    T = "Read_Magnetic_Data@SPACEG: "
    B = "Read_Magnetic_Binary@SPACEG: "
    t, _ = changed(("pt", "nonhex", 7), 0, 8)
    add("nonhex_numbering", "txt", T + "Error in numbering of nonhexagonal point operators", t)
    t, _ = changed(("pt", "hex", 5), 0, 6)
    add("hex_numbering", "txt", "Read_Mag_Data@SPACEG: Error in numbering of hexagonal point operators", t)

    # files that end early
    i = index[("ops", NGROUPS, "B")]
    add("end_in_last_group", "txt", T + f"Unexpected end of file in group {NGROUPS}, operators: {{path}}",
        text[:i] + [(recs[i].rid, text[i][1][:1])], extra_t=[])
    i = index[("pt", "hex", 3)]
    add("end_in_point_operator", "txt", T + "Unexpected end of file in hexagonal point operator 3: {path}",
        text[:i] + [(recs[i].rid, text[i][1][:1])], extra_t=[])
    last = next(r for r in reversed(recs) if r.rid[0] == "pos" and r.rid[1] == NGROUPS)
    i = index[last.rid]
    _, g, tag, s, k = last.rid
    where = f"group {g}, {'OG ' if tag == 'O' else ''}site {s}, position {k}"
    add("short_binary", "bin", B + f"Unexpected end of file in {where}: {{path}}",
        b=binary[:i] + [(last.rid, binary[i][1][:87])], extra_b=b"")
    add("short_text_last_group", "txt", T + f"Unexpected end of file in {where}: {{path}}",
        text[:i], extra_t=[])

    # a text where an integer belongs
    t = list(text)
    rid = ("L", 10, "B")
    t[index[rid]] = (rid, ["  abc"])
    add("text_for_integer", "txt", T + f"Wrong value in group 10, lattice-vector count, line {line_of(rid)}: {{path}}", t)

    # counts outside their limits, in both forms
    for what, rid, pos, lim in (("operator count", ("N", 20, "B"), 0, 96),
                                ("lattice-vector count", ("L", 20, "B"), 0, 6),
                                ("Wyckoff-site count", ("W", 20, "B"), 0, 27),
                                ("site 1", ("site", 20, "B", 1), 0, 96)):
        for value in (lim + 1, -1):
            t, b = changed(rid, pos, value)
            name = what.replace(" ", "_").replace("-", "_") + ("_over" if value > 0 else "_negative")
            msg = f"Count {value} outside 0 to {lim} in group 20, {what}: {{path}}"
            add(name, "txt", T + msg, t)
            add(name + "_bin", "bin", B + msg, b=b)

    # type-4 OG counts that differ from the BNS ones
    g4 = next(g for g in range(30, NGROUPS) if recs[index[("type", g)]].values[0] == 4
              and recs[index[("W", g, "B")]].values[0] >= 1)
    for what, rid in (("OG operator count", ("N", g4, "O")), ("OG Wyckoff-site count", ("W", g4, "O")),
                      ("OG site 1", ("site", g4, "O", 1))):
        bns = recs[index[(rid[0], g4, "B") + rid[3:]]].values[0]
        t, b = changed(rid, 0, bns + 1)
        name = "og_" + what.split(" ", 1)[1].replace(" ", "_").replace("-", "_")
        msg = f"Count {bns + 1} differs from the BNS count {bns} in group {g4}, {what}: {{path}}"
        add(name, "txt", T + msg, t)
        add(name + "_bin", "bin", B + msg, b=b)

    with open(os.path.join(out, "variants.tsv"), "w", encoding="ascii", newline="\n") as f:
        for name, form, message in variants:
            f.write(f"{name}\t{form}\t{message}\n")


if __name__ == "__main__":
    main()
