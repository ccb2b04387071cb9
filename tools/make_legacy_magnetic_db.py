#!/usr/bin/python3
"""The older magnetic database of the suite, and test databases for its reader
(standard library only).

Usage: /usr/bin/python3 tools/make_legacy_magnetic_db.py OUTDIR
       /usr/bin/python3 tools/make_legacy_magnetic_db.py --published FILE

The second form writes only the published database in the older layout, to
FILE (its folders made as needed, the file replaced whole): the build makes
<build>/share/vantelo08/Databases/magnetic_data.txt so, and installs it beside
the other data.

Inputs: data/magnetic_data.txt of this repository (the published database as the
current generation reads it, with a UNI symbol in every group header); a fixed
seed for the synthetic database.

Writes into OUTDIR, each database as FOLDER/Databases/magnetic_data.txt so that
FOLDER is what MERIDEX names:
  published/            data/magnetic_data.txt with the UNI field of each group
                        header dropped (the text from the end of the BNS number to
                        the end of the UNI symbol); every other byte as it stands
  synthetic/            a seeded database of 48 + 24 point operators and 1651 group
                        blocks written in the forms the layout allows: records over
                        several lines, several operators on a line or one split over
                        two, commas with and without blanks, text after a record's last
                        value, texts quoted with either delimiter (commas, blanks and a
                        doubled delimiter inside) or bare, a 16-character symbol (kept
                        as 14), labels shorter than their field, empty lists taking their
                        line, sites without positions, one group at the limits 96, 6, 27
                        and 96, type-4 groups whose OG counts differ from the BNS ones
  synthetic_expected.tsv
                        the tables the reader must hold after reading synthetic/, in the
                        dump layout of tests/legacy/atoms/legacy_magnetic_db_tool.cpp
  defects/NAME/         damaged copies of synthetic/
  defects.tsv           NAME, then the expected mag_db_error_message with {path}
                        standing for the file read

The values of the synthetic database mean nothing crystallographically.
"""
import os
import pathlib
import random
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
NGROUPS = 1651
SEED = 20261219
LIMIT_GROUP = 777          # 96 operators, 6 lattice translations, 27 sites, a site of 96 positions
LONG_SYMBOL_GROUP = 5      # a 16-character BNS symbol
TOKEN = re.compile(r'"(?:[^"]|"")*"|\'(?:[^\']|\'\')*\'|[^\s,]+')


# --- the published database without its UNI symbols ---------------------------

class Walker:
    """Walks the records of a text database: each record starts on a new line, takes
    as many lines as its values need and skips the rest of its last line."""

    def __init__(self, lines):
        self.lines = lines
        self.i = 0

    def take(self, n):
        start = self.i
        if n == 0:
            self.i += 1
            return start, []
        vals = []
        while len(vals) < n:
            toks = TOKEN.findall(self.lines[self.i])
            self.i += 1
            vals += toks[:n - len(vals)]
        return start, vals

    def ints(self, n):
        return [int(v) for v in self.take(n)[1]]


def published(src):
    text = src.read_bytes().decode("latin-1")  # line ends as they stand
    lines = text.split("\n")
    w = Walker(lines)
    for _ in range(72):
        w.take(12)
    headers = []
    for _ in range(NGROUPS):
        start, _vals = w.take(10)
        headers.append(start)
        (mtype,) = w.ints(1)
        if mtype == 4:
            w.take(13)
        for _desc in range(2 if mtype == 4 else 1):
            (n,) = w.ints(1)
            w.take(6 * n)
            (nl,) = w.ints(1)
            w.take(4 * nl)
            (nw,) = w.ints(1)
            for _s in range(nw):
                p = int(w.take(3)[1][0])
                for _p in range(p):
                    w.take(22)
    for h in headers:
        spans = [m.span() for m in TOKEN.finditer(lines[h])]
        assert len(spans) == 10, lines[h]
        lines[h] = lines[h][:spans[2][1]] + lines[h][spans[3][1]:]
    return "\n".join(lines)


# --- the synthetic database -----------------------------------------------------

BARE = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-+._"
QUOTED = BARE + " ,'\"/()"


def fixed(s, n):
    return s[:n].ljust(n)


class Writer:
    def __init__(self, rnd):
        self.rnd = rnd
        self.lines = []

    def text(self, s, bare_ok=True):
        r = self.rnd.random()
        if bare_ok and s and all(c in BARE for c in s) and r < 0.3:
            return s
        q = '"' if r < 0.65 else "'"
        return q + s.replace(q, q + q) + q

    def sep(self):
        return self.rnd.choice([" ", "  ", ",", ", ", " , ", "\t"])

    def record(self, tokens, split_ok=True):
        """One record: its tokens on one line, or over two or three lines."""
        tokens = [str(t) for t in tokens]
        cuts = []
        if split_ok and len(tokens) > 2 and self.rnd.random() < 0.25:
            cuts = sorted(self.rnd.sample(range(1, len(tokens)), min(2, len(tokens) - 1)))
        parts, last = [], 0
        for c in cuts + [len(tokens)]:
            parts.append(tokens[last:c])
            last = c
        for k, part in enumerate(parts):
            line = ""
            for t in part:
                line = t if not line else line + self.sep() + t
            if k == len(parts) - 1 and self.rnd.random() < 0.2:
                line += "   " + self.rnd.choice(["ignored 1 2 3", "! remark", "99 , 'x'"])
            self.lines.append(line)

    def empty(self):
        self.lines.append(self.rnd.choice(["", "ignored", "  0 0 0"]))

    def op_list(self, values, width):
        """A list record of len(values)/width entries: one entry a line, several, or
        an entry split over two lines."""
        if not values:
            self.empty()
            return
        mode = self.rnd.random()
        if mode < 0.5:
            per = width
        elif mode < 0.8:
            per = width * self.rnd.randint(2, 4)
        else:
            per = max(1, width // 2)
        for k in range(0, len(values), per):
            chunk = [str(v) for v in values[k:k + per]]
            line = chunk[0]
            for t in chunk[1:]:
                line += self.sep() + t
            self.lines.append(line)


def rand_text(rnd, lo, hi, alphabet=QUOTED):
    return "".join(rnd.choice(alphabet) for _ in range(rnd.randint(lo, hi)))


def rand_desc(rnd, g, limits=False):
    nops = 96 if limits else rnd.choice([0, 1, 2, 3, 4, 5, 6, 8, 12])
    ops = [[rnd.randint(1, 48), rnd.randint(-3, 11), rnd.randint(0, 11), rnd.randint(0, 11),
            rnd.choice([1, 2, 3, 4, 6, 12]), rnd.choice([1, -1])] for _ in range(nops)]
    nl = 6 if limits else rnd.choice([0, 1, 3, 4, 5, 6])
    lat = [[rnd.randint(0, 3), rnd.randint(0, 3), rnd.randint(-1, 3), rnd.choice([1, 2, 3])] for _ in range(nl)]
    nw = 27 if limits else rnd.choice([0, 1, 1, 2, 3])
    sites = []
    for s in range(nw):
        if limits:
            npos = 96 if s == 0 else s % 3
        else:
            npos = rnd.choice([0, 1, 2, 3, 4])
        site = (npos, rnd.randint(1, 192), rnd.choice("abcdefghijklmnopqrstuvwxyzA"))
        pos = [[rnd.randint(-2, 11) for _ in range(3)] + [rnd.choice([1, 2, 4, 8, 12])]
               + [rnd.randint(-2, 2) for _ in range(18)] for _ in range(npos)]
        sites.append((site, pos))
    return {"ops": ops, "lat": lat, "sites": sites}


def synthetic(rnd):
    w = Writer(rnd)
    points = []
    for kind, n in (("N", 48), ("H", 24)):
        for i in range(1, n + 1):
            label = rand_text(rnd, 1, 10, BARE if rnd.random() < 0.5 else QUOTED)
            if i == 2:
                label = "abc"   # three characters, padded with five blanks
            text = rand_text(rnd, 0, 12)
            mat = [rnd.randint(-2, 2) for _ in range(9)]
            w.record([i, w.text(label), w.text(text, bare_ok=bool(text))] + mat, split_ok=False)
            points.append((kind, i, fixed(label, 8), fixed(text, 10), mat))
    groups = []
    for g in range(1, NGROUPS + 1):
        limits = g == LIMIT_GROUP
        mtype = 1 if limits else rnd.choice([1, 2, 3, 4, 4])
        bp = [g // 10 + 1, g % 10]
        op = [g // 100, g % 7, g]
        bnum = f"{bp[0]}.{bp[1]}" if g % 50 else f"{bp[0]}.{bp[1]}-long-number"
        bsym = rand_text(rnd, 1, 16)
        if g == LONG_SYMBOL_GROUP:
            bsym = "P_2c,'4\"x/y ABCD"   # 16 characters, quote marks inside
        onum = f"{op[0]}.{op[1]}.{op[2]}"
        osym = rand_text(rnd, 1, 14)
        w.record(bp + [w.text(bnum), w.text(bsym)] + op + [w.text(onum), w.text(osym)])
        w.record([mtype])
        tr = None
        if mtype == 4:
            tr = [rnd.randint(-1, 2) for _ in range(9)] + [rnd.randint(0, 3) for _ in range(3)] + [rnd.choice([1, 2, 4])]
            w.record(tr)
        descs = [rand_desc(rnd, g, limits)]
        if mtype == 4:
            og = rand_desc(rnd, g)
            if g % 3 == 0:
                # the OG counts differ: one operator and one site more or fewer
                og = dict(descs[0])
                og["ops"] = descs[0]["ops"][:-1] if descs[0]["ops"] else [[1, 0, 0, 0, 1, 1]]
                og["sites"] = [(s, p) for s, p in descs[0]["sites"]] + [((1, 2, "z"), [[0] * 3 + [1] + [1] * 18])]
                og["lat"] = descs[0]["lat"][:2]
            descs.append(og)
        for d in descs:
            w.record([len(d["ops"])])
            w.op_list([v for o in d["ops"] for v in o], 6)
            w.record([len(d["lat"])])
            w.op_list([v for t in d["lat"] for v in t], 4)
            w.record([len(d["sites"])])
            for (npos, mult, letter), pos in d["sites"]:
                w.record([npos, mult, w.text(letter)])
                for p in pos:
                    w.record(p)
        groups.append(dict(g=g, bp=bp, bnum=fixed(bnum, 12), bsym=fixed(bsym, 14), op=op, onum=fixed(onum, 12),
                           osym=fixed(osym, 14), type=mtype, tr=tr, descs=descs))
    return w.lines, points, groups


def expected_dump(points, groups):
    """The tool's dump of the tables the synthetic database fills: op_count,
    wyckoff_count and the sites are those of the last description read; entries
    never stored read 0."""
    out = []
    for kind, i, label, text, mat in points:
        out.append("\t".join(["P", kind, str(i), label, text] + [str(v) for v in mat]))
    zero_op = [0] * 6
    for gr in groups:
        g, descs = gr["g"], gr["descs"]
        last = descs[-1]
        nops, sites = len(last["ops"]), [s for s, _ in last["sites"]]
        og_nl = len(descs[1]["lat"]) if gr["type"] == 4 else 0
        out.append("\t".join(str(v) for v in ["G", g] + gr["bp"] + [gr["bnum"], gr["bsym"]] + gr["op"]
                             + [gr["onum"], gr["osym"], gr["type"], nops, len(sites), len(descs[0]["lat"]), og_nl]))
        if gr["type"] == 4:
            out.append("\t".join(str(v) for v in ["T", g] + gr["tr"]))
        for s, (npos, mult, letter) in enumerate(sites, 1):
            out.append("\t".join(str(v) for v in ["S", g, s, npos, mult, letter]))
        for d, tag in zip(descs, "BO"):
            for j in range(1, nops + 1):
                o = d["ops"][j - 1] if j <= len(d["ops"]) else zero_op
                out.append("\t".join(str(v) for v in ["O", g, tag, j] + o))
            for j, t in enumerate(d["lat"], 1):
                out.append("\t".join(str(v) for v in ["L", g, tag, j] + t))
            for s, (npos, _, _) in enumerate(sites, 1):
                stored = d["sites"][s - 1][1] if s <= len(d["sites"]) else []
                for p in range(1, npos + 1):
                    vals = stored[p - 1] if p <= len(stored) else [0] * 22
                    out.append("\t".join(str(v) for v in ["X", g, tag, s, p] + vals))
    return out


# --- damaged copies -------------------------------------------------------------

def locate(lines):
    """Line numbers (1-based) of the records of every group: header, the counts and
    the first position record, walking the synthetic file."""
    w = Walker(lines)
    for _ in range(72):
        w.take(12)
    where = {}
    for g in range(1, NGROUPS + 1):
        rec = {"header": w.i + 1}
        w.take(9)
        rec["type"] = w.i + 1
        (mtype,) = w.ints(1)
        if mtype == 4:
            w.take(13)
        for k in range(2 if mtype == 4 else 1):
            rec.setdefault("ops", w.i + 1)
            (n,) = w.ints(1)
            rec.setdefault("oplist", (w.i + 1, n))
            w.take(6 * n)
            rec.setdefault("lat", w.i + 1)
            (nl,) = w.ints(1)
            w.take(4 * nl)
            rec.setdefault("sites", w.i + 1)
            (nw,) = w.ints(1)
            for _s in range(nw):
                start = w.i + 1
                p = int(w.take(3)[1][0])
                rec.setdefault("site", (start, w.i))
                for _p in range(p):
                    w.take(22)
        where[g] = rec
    return where


def replace_first_token(line, new):
    m = TOKEN.search(line)
    return line[:m.start()] + new + line[m.end():]


def defects(lines):
    """(name, lines, expected message)."""
    where = locate(lines)
    out = []
    nonhex = list(lines)
    nonhex[3] = replace_first_token(nonhex[3], "5")
    out.append(("nonhex_numbering", nonhex, "Error in numbering of nonhexagonal point operators"))
    hexa = list(lines)
    hexa[48 + 2] = replace_first_token(hexa[48 + 2], "4")
    out.append(("hex_numbering", hexa, "Error in numbering of hexagonal point operators"))
    # a letter where an integer is due: the type record of group 300
    bad = list(lines)
    n = where[300]["type"]
    bad[n - 1] = replace_first_token(bad[n - 1], "x")
    out.append(("letter", bad, " Error reading the data base: {path}, line %d" % n))
    out.append(("cut_after_points", lines[:72], " Unexpected end of the data base: {path}, line 72"))
    cut = where[1000]["sites"] + 1
    out.append(("cut_in_group", lines[:cut], " Unexpected end of the data base: {path}, line %d" % cut))
    for name, key, value, g in (("ops_97", "ops", "97", 20), ("lattice_7", "lat", "7", 21),
                                ("sites_28", "sites", "28", 22)):
        d = list(lines)
        n = where[g][key]
        d[n - 1] = replace_first_token(d[n - 1], value)
        out.append((name, d, " Count beyond the database limits in group %d: {path}, line %d" % (g, n)))
    g = next(k for k in range(23, NGROUPS) if "site" in where[k])
    d = list(lines)
    start, n = where[g]["site"]
    d[start - 1] = replace_first_token(d[start - 1], "97")
    out.append(("positions_97", d, " Count beyond the database limits in group %d: {path}, line %d" % (g, n)))
    return out


def write_db(folder, lines):
    p = folder / "Databases"
    p.mkdir(parents=True, exist_ok=True)
    (p / "magnetic_data.txt").write_text("\n".join(lines) + "\n", encoding="latin-1")


def write_published(path):
    path.parent.mkdir(parents=True, exist_ok=True)
    part = path.with_name(path.name + ".part")
    part.write_bytes(published(ROOT / "data" / "magnetic_data.txt").encode("latin-1"))
    part.replace(path)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--published":
        write_published(pathlib.Path(sys.argv[2]))
        return
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = pathlib.Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    write_published(out / "published" / "Databases" / "magnetic_data.txt")

    rnd = random.Random(SEED)
    lines, points, groups = synthetic(rnd)
    write_db(out / "synthetic", lines)
    (out / "synthetic_expected.tsv").write_text("\n".join(expected_dump(points, groups)) + "\n", encoding="latin-1")
    rows = []
    for name, dl, message in defects(lines):
        write_db(out / "defects" / name, dl)
        rows.append(name + "\t" + message)
    (out / "defects.tsv").write_text("\n".join(rows) + "\n", encoding="latin-1")


if __name__ == "__main__":
    main()
