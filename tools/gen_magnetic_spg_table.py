#!/usr/bin/python3
"""Generates library/symmetry/vtlo_magnetic_spg_table.cpp, the built-in table of
the 1651 magnetic space groups and the BNS-order index.

Inputs:   the published magnetic space-group data file
          pymatgen/symmetry/symm_data_magnetic.sqlite, shipped in Debian 12's
          python3-pymatgen 2022.11.7+dfsg1-11+deb12u2 (amd64), SHA-256 of the
          data file 347e158f7b0743c7661de147ea0df9f33becde9dfa2a80e3872e4abeb3ba317d.
          Only this data file is used: the package is fetched with
          "apt-get download python3-pymatgen" and unpacked with "dpkg-deb -x"
          into a temporary folder; it is never installed.
          tools/data/spg_settings.tsv (the Hall symbol of the standard setting
          of each space-group number, the 612 settings that name the parent
          groups of the UNI symbols) through tools/spg_data.py.
Packages: python3-gemmi 0.5.7+ds-2+b1 (Hall symbols to operations), Debian
          python3 3.11 with its sqlite3 (SQLite 3.40.1).
Run:      /usr/bin/python3 tools/gen_magnetic_spg_table.py [--sqlite FILE]
          (without --sqlite the package is downloaded as above; the data file's
          SHA-256 must be the one named here). The output is deterministic: a
          rerun reproduces the committed file byte for byte.

Taken from the data file (table space_groups): magtype, BNS1, BNS2, BNS_label,
OG1, OG2, OG3, OG_label, and the operations of each group: the general
position (first Wyckoff site of the BNS description, each position with its
coordinate matrix, translation and moment matrix) with the lattice vectors of
the BNS description. Time reversal is read from the moment matrix (the
operation carries time reversal unless the moment matrix equals det(R) R); for
the grey groups (type II) every position stands with and without time reversal.
The blobs are signed bytes; the 3x3 matrices of the Wyckoff positions are
stored by columns, which the script checks on every record against the
operator list of the BNS description (point-operator number of the table
point_operators, translation, time reversal).

Derived here by the rules of the table (the data file holds none of them):
- the generator list: the centrings, one operation per element of the BNS
  symbol (for each, among the operations of the group with the rotation that
  the element's position names, the one whose translation in [0, 1) is
  smallest in lexicographic order; with its time reversal in types I and III,
  with T = 1 in types II and IV), then the time reversal or anti-translation;
- the UNI symbol, the parent group of type IV being the 2.101 setting whose
  group equals the operations without time reversal, in the cell of their
  lattice whose axes keep the BNS directions (turned by 45 degrees about c, with
  "r", in the tetragonal P_C and I_c records; turned by 180 degrees about c
  where the rhombohedral centring would otherwise be the reverse one), up to an
  origin shift;
  The parent's symbol is that of the first matching row in table order, its
  ":" suffix dropped, a monoclinic row in its short form (the "1" parts
  dropped), written by the compact-symbol rule with the letters after the
  lattice letter in lower case; origin shifts are searched in 1/24 of the
  cell edges;
- the magnetic Hall symbol from the standard Hall symbol of the BNS space
  group, a term primed when the operation it generates carries time reversal;
  the special forms "P 1'", "-P 1'", "P -1'", "P -3'", "R -3'" and record 139's
  "I 2ac 2ab 1'c".
Every record is refused unless the closure of its generators equals the
operations read, the group of its magnetic Hall symbol equals that group, and
the type read from the group is the published one.
"""
import argparse
import hashlib
import os
import pathlib
import sqlite3
import subprocess
import sys
import tempfile
from fractions import Fraction

import numpy as np

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import spg_data as D  # noqa: E402
import magnetic_groups as M  # noqa: E402

DEB_VERSION = "2022.11.7+dfsg1-11+deb12u2"
DATA_SHA256 = "347e158f7b0743c7661de147ea0df9f33becde9dfa2a80e3872e4abeb3ba317d"
DATA_PATH = "usr/lib/python3/dist-packages/pymatgen/symmetry/symm_data_magnetic.sqlite"
OUTPUT = D.ROOT / "library" / "symmetry" / "vtlo_magnetic_spg_table.cpp"

WIDTHS = [("bns_num", 7), ("bns_symb", 12), ("og_num", 11), ("og_symb", 14),
          ("uni", 27), ("mhall", 20), ("generators", 104)]

H = Fraction(1, 2)
CENTRINGS = {
    "P": [], "C": ["x+1/2,y+1/2,z,1"], "A": ["x,y+1/2,z+1/2,1"], "I": ["x+1/2,y+1/2,z+1/2,1"],
    "R": ["x+2/3,y+1/3,z+1/3,1"],
}
ANTI = {"a": "x+1/2,y,z,-1", "b": "x,y+1/2,z,-1", "c": "x,y,z+1/2,-1",
        "A": "x,y+1/2,z+1/2,-1", "B": "x+1/2,y,z+1/2,-1", "C": "x+1/2,y+1/2,z,-1",
        "I": "x+1/2,y+1/2,z+1/2,-1"}


def fetch_data(tmp):
    subprocess.run(["apt-get", "download", "python3-pymatgen=" + DEB_VERSION], cwd=tmp, check=True)
    debs = sorted(p for p in os.listdir(tmp) if p.endswith(".deb"))
    subprocess.run(["dpkg-deb", "-x", os.path.join(tmp, debs[0]), os.path.join(tmp, "x")], check=True)
    return os.path.join(tmp, "x", DATA_PATH)


def signed(blob):
    return [b - 256 if b > 127 else b for b in blob]


def read_groups(path):
    with open(path, "rb") as f:
        sha = hashlib.sha256(f.read()).hexdigest()
    if sha != DATA_SHA256:
        sys.exit("data file SHA-256 %s is not %s" % (sha, DATA_SHA256))
    con = sqlite3.connect(path)
    credit = con.execute("select credit from credit").fetchone()[0]
    points = {}
    for idx, hexf, _, mat, _ in con.execute("select idx, hex, symbol, matrix, string from point_operators"):
        points[(hexf, idx)] = tuple(int(v) for v in mat.split(","))
    recs = []
    for row in con.execute("select magtype, BNS1, BNS2, BNS_label, OG1, OG2, OG3, OG_label, "
                           "BNS_lattice, BNS_Wyckoff, BNS_symops from space_groups order by OG3"):
        mt, b1, b2, blab, o1, o2, o3, olab, lat, wyc, symops = row
        lat = signed(lat)
        vecs = [tuple(Fraction(lat[i + k], lat[i + 3]) for k in range(3)) for i in range(0, len(lat), 4)]
        w = signed(wyc)
        npos = w[1]
        pos = []
        i = 3
        for _ in range(npos):
            t = tuple(Fraction(w[i + k], w[i + 3]) for k in range(3))
            # the matrices are stored by columns
            xyz = tuple(w[i + 4 + 3 * (k % 3) + k // 3] for k in range(9))
            mom = tuple(w[i + 13 + 3 * (k % 3) + k // 3] for k in range(9))
            i += 22
            d = M.det(xyz)
            want = xyz if d > 0 else tuple(-v for v in xyz)
            pos.append((xyz, M.mod1(t), 1 if mom == want else -1))
        # Cross-check: the operator list of the BNS description (point-operator
        # number, translation, time reversal) lists the same operations.
        so = signed(symops)
        hexagonal = 143 <= b1 <= 194
        listed = set()
        for k in range(0, len(so), 6):
            p, t1, t2, t3, den, tr = so[k:k + 6]
            listed.add((points[(1 if hexagonal else 0, p - 1)],
                        M.mod1((Fraction(t1, den), Fraction(t2, den), Fraction(t3, den))), tr))
        read = set(pos) if mt != 2 else {(r, t, s) for r, t, _ in pos for s in (1, -1)}
        if listed != read:
            sys.exit("record %d: general position and operator list differ" % o3)
        recs.append(dict(type=mt, bns=(b1, b2), bns_symb=blab, og=(o1, o2, o3), og_symb=olab,
                         lattice=vecs, positions=pos))
    return credit, recs


def group_of(rec):
    """The operations read: positions times lattice translations (both time
    reversals for type II)."""
    ops = set()
    cen = [v for v in rec["lattice"]]
    for r, t, s in rec["positions"]:
        for v in cen + [M.ZERO]:
            tt = M.mod1(tuple(t[k] + v[k] for k in range(3)))
            if rec["type"] == 2:
                ops.add((r, tt, 1))
                ops.add((r, tt, -1))
            else:
                ops.add((r, tt, s))
    # whether this set is a group is settled by comparing it with the closure
    # of the generators
    return frozenset(ops)


def crystal_system(g):
    for lo, hi, name in [(1, 2, "triclinic"), (3, 15, "monoclinic"), (16, 74, "orthorhombic"),
                         (75, 142, "tetragonal"), (143, 167, "trigonal"), (168, 194, "hexagonal"),
                         (195, 230, "cubic")]:
        if lo <= g <= hi:
            return name


def split_symbol(symb, mtype):
    """(lattice letter, BNS letter or '', positions), each position a list of
    (element, primed) with the axis before its plane."""
    lat = symb[0]
    rest = symb[1:]
    letter = ""
    if mtype == 4:
        assert rest[0] == "_", symb
        letter = rest[1]
        rest = rest[2:]
    if mtype == 2:
        assert rest.endswith("1'"), symb
        rest = rest[:-2]
    positions = []
    i = 0
    cur = None
    while i < len(rest):
        c = rest[i]
        if c == "/":
            i += 1
            continue
        join = i > 0 and rest[i - 1] == "/"
        j = i
        if c == "-":
            j += 1
        if rest[j].isdigit():
            j += 1
            if j < len(rest) and rest[j] == "_":
                j += 2
        else:
            assert rest[j] in "mabcdne", symb
            j += 1
        primed = j < len(rest) and rest[j] == "'"
        el = rest[i:j]
        if primed:
            j += 1
        if join:
            cur.append((el, primed))
        else:
            cur = [(el, primed)]
            positions.append(cur)
        i = j
    return lat, letter, positions


def element_rotation(system, g, pos_index, el):
    """The rotation triplet (without translation) that the element names."""
    axis = el[0].isdigit() or el[0] == "-"
    kind = el.split("_")[0]
    if kind == "1":
        return None
    if system == "triclinic":
        return {"-1": "-x,-y,-z", "1": None}[kind]
    if system == "monoclinic":
        return "-x,y,-z" if axis else "x,-y,z"
    if system == "orthorhombic":
        if 16 <= g <= 24:
            return ["x,-y,-z", "-x,y,-z", "-x,-y,z"][pos_index]
        if 25 <= g <= 46:
            if axis:
                return "-x,-y,z"
            return ["-x,y,z", "x,-y,z"][pos_index]
        return ["-x,y,z", "x,-y,z", "x,y,-z"][pos_index]
    if system == "tetragonal":
        if pos_index == 0:
            return {"4": "-y,x,z", "-4": "y,-x,-z"}[kind] if axis else "x,y,-z"
        if pos_index == 1:
            return "x,-y,-z" if axis else "-x,y,z"
        return "-y,-x,-z" if axis else "y,x,z"
    if system in ("trigonal", "hexagonal"):
        if pos_index == 0:
            return {"3": "-y,x-y,z", "-3": "y,-x+y,-z", "6": "x-y,x,z",
                    "-6": "-x+y,-x,-z"}[kind] if axis else "x,y,-z"
        if pos_index == 1:
            return "-x,-x+y,-z" if axis else "x,x-y,z"
        return "-y,-x,-z" if axis else "y,x,z"
    if system == "cubic":
        if pos_index == 0:
            return {"2": "-x,-y,z", "4": "-y,x,z", "-4": "y,-x,-z"}[kind] if axis else "x,y,-z"
        if pos_index == 1:
            return {"3": "z,x,y", "-3": "-z,-x,-y"}[kind]
        return "-y,-x,-z" if axis else "y,x,z"
    raise ValueError(system)


def generator_list(rec, group):
    g = rec["bns"][0]
    mtype = rec["type"]
    system = crystal_system(g)
    lat, letter, positions = split_symbol(rec["bns_symb"], mtype)
    gens = []
    if lat == "F":
        gens += ["x+1/2,y+1/2,z,1"] + (["x+1/2,y,z+1/2,1"] if system == "orthorhombic" else [])
    else:
        gens += CENTRINGS[lat]
    for pi, pos in enumerate(positions):
        for el, primed in pos:
            rot = element_rotation(system, g, pi, el)
            if rot is None:
                continue
            rmat = M.parse_triplet(rot)[0]
            cands = sorted((t, s) for r, t, s in group if r == rmat and (mtype in (1, 3) or s == 1))
            if not cands:
                raise ValueError("%s: no operation for %s" % (rec["bns_symb"], el))
            t, s = cands[0]
            if mtype in (1, 3):
                if len({c[1] for c in cands}) != 1 or (s == -1) != primed:
                    raise ValueError("%s: time reversal of %s" % (rec["bns_symb"], el))
            gens.append(M.format_triplet((rmat, t, s)))
    if mtype == 2:
        gens.append("x,y,z,-1")
    elif mtype == 4:
        if letter == "S":
            gens.append("x,y,z+1/2,-1" if lat == "P" else "x+1/2,y+1/2,z+1/2,-1")
        elif lat == "R" and letter == "I":
            gens.append("x,y,z+1/2,-1")
        elif lat == "A" and letter == "b":
            gens.append("x,y,z+1/2,-1")
        elif lat == "A" and letter == "B":
            gens.append("x+1/2,y+1/2,z,-1")
        else:
            gens.append(ANTI[letter])
    if not gens:
        gens = ["x,y,z,1"]
    return gens


def standard_hall(settings, g):
    return settings[D.standard_row(settings, g) - 1]["hall"]


def magnetic_hall(rec, group, settings):
    g = rec["bns"][0]
    mtype = rec["type"]
    hall = standard_hall(settings, g)
    origin = ""
    if "(" in hall:
        p = hall.index("(")
        hall, origin = hall[:p].rstrip(), " " + hall[p:]
    if rec["og"][2] == 139:
        hall = "I 2ac 2ab"
    tokens = hall.split(" ")
    if mtype == 1:
        out = hall
    elif mtype == 2:
        if g in (1, 2):
            out = tokens[0] + " 1'"
        else:
            out = hall + " 1'"
    elif mtype == 4:
        lat, letter, _ = split_symbol(rec["bns_symb"], 4)
        if letter == "S":
            letter = "c" if lat == "P" else "n"
        out = hall + " 1'" + letter
    else:
        gops = M.gemmi.generators_from_hall(hall + origin)
        sym = [M.gemmi_op(o) for o in gops.sym_ops]
        tmap = {}
        for r, t, s in group:
            tmap[(r, t)] = s

        def tr(op):
            return tmap[(op[0], op[1])]
        n = len(tokens) - 1
        lattice = tokens[0]
        terms = []
        j = 1
        for k in range(n):
            term = tokens[1 + k]
            if term == "1":
                terms.append(term)
                continue
            terms.append(term + ("'" if tr(sym[j]) == -1 else ""))
            j += 1
        inv_primed = lattice.startswith("-") and tr(sym[-1]) == -1
        if g in (2, 147, 148) and inv_primed and all(not t.endswith("'") for t in terms):
            # the only primed element is the rotoinversion -1 or -3
            if g == 2:
                terms = ["-1'"]
            else:
                terms = ["-3'"]
            out = lattice.lstrip("-") + " " + " ".join(terms)
        elif inv_primed:
            out = lattice.lstrip("-") + " " + " ".join(terms) + " -1'"
        else:
            out = lattice + " " + " ".join(terms)
    return out + origin


# --- UNI parent groups ------------------------------------------------------

def frac_matrix(cols):
    """Columns (three vectors) -> 3x3 numpy object matrix."""
    m = np.empty((3, 3), dtype=object)
    for j in range(3):
        for i in range(3):
            m[i, j] = Fraction(cols[j][i])
    return m


def inverse3(m):
    a = [[m[i, j] for j in range(3)] for i in range(3)]
    d = (a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0])
         + a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]))
    inv = np.empty((3, 3), dtype=object)
    for i in range(3):
        for j in range(3):
            r = [k for k in range(3) if k != j]
            c = [k for k in range(3) if k != i]
            minor = a[r[0]][c[0]] * a[r[1]][c[1]] - a[r[0]][c[1]] * a[r[1]][c[0]]
            inv[i, j] = Fraction((-1) ** (i + j)) * minor / d
    return inv


def transform(ops, P):
    """Operations in the basis whose vectors are the columns of P."""
    Pi = inverse3(P)
    out = set()
    for r, t, s in ops:
        R = np.array(r, dtype=object).reshape(3, 3)
        R2 = Pi.dot(R).dot(P)
        t2 = Pi.dot(np.array(t, dtype=object))
        rr = tuple(int(v) for v in R2.flatten())
        assert all(Fraction(v).denominator == 1 for v in R2.flatten())
        out.add((rr, M.mod1(tuple(t2)), s))
    return frozenset(out)


_GRID = np.array([(i, j, k) for i in range(24) for j in range(24) for k in range(24)], dtype=np.int64)


def equal_up_to_shift(a, b):
    """True when some origin shift v (in 1/24 of the edges) maps the set a onto b."""
    if len(a) != len(b):
        return False
    rots_a = {}
    for r, t, _ in a:
        rots_a.setdefault(r, []).append(t)
    rots_b = {}
    for r, t, _ in b:
        rots_b.setdefault(r, []).append(t)
    if set(rots_a) != set(rots_b):
        return False
    # the pure translations (the lattice) must agree; then each coset is
    # settled by one representative
    if set(rots_a[M.IDENTITY]) != set(rots_b[M.IDENTITY]):
        return False
    for r in rots_a:
        for t in rots_a[r] + rots_b[r]:
            if any((24 * x).denominator != 1 for x in t):
                return False
    mask = np.ones(len(_GRID), dtype=bool)
    for r, ta in rots_a.items():
        R = np.array(r, dtype=np.int64).reshape(3, 3)
        IR = np.eye(3, dtype=np.int64) - R
        f = np.array([int(24 * x) for x in ta[0]], dtype=np.int64)
        moved = (f[None, :] + _GRID.dot(IR.T)) % 24
        keys = moved[:, 0] * 576 + moved[:, 1] * 24 + moved[:, 2]
        bkeys = np.array([int(24 * x) * 576 + int(24 * y) * 24 + int(24 * z) for x, y, z in rots_b[r]])
        mask &= np.isin(keys, bkeys)
        if not mask.any():
            return False
    return True


_ROW_OPS = {}


def row_ops(row):
    if row["row"] not in _ROW_OPS:
        _ROW_OPS[row["row"]] = M.hall_ops(row["hall"])
    return _ROW_OPS[row["row"]]


def shortest_along(translations, d):
    """Smallest lambda in (0, 1] with lambda*d a lattice translation."""
    best = Fraction(1)
    for t in translations:
        for lam in (Fraction(1, 2), Fraction(1, 3), Fraction(1, 4)):
            want = M.mod1(tuple(lam * x for x in d))
            if want == t and lam < best:
                best = lam
    return best


def parent_symbol(rec, group, settings):
    fam = M.spatial(group)
    trans = [t for r, t, _ in fam if r == M.IDENTITY]
    g = rec["bns"][0]
    lat, letter, _ = split_symbol(rec["bns_symb"], 4)
    turned = crystal_system(g) == "tetragonal" and (lat, letter) in (("P", "C"), ("I", "c"))
    if turned:
        dirs = [(1, -1, 0), (1, 1, 0), (0, 0, 1)]
    else:
        dirs = [(1, 0, 0), (0, 1, 0), (0, 0, 1)]
    cols = [tuple(shortest_along(trans, d) * x for x in d) for d in dirs]
    bases = [cols]
    if crystal_system(g) in ("trigonal", "hexagonal"):
        bases.append([tuple(-x for x in cols[0]), tuple(-x for x in cols[1]), cols[2]])
    for cols_ in bases:
        ops = transform(fam, frac_matrix(cols_))
        for row in settings:
            if equal_up_to_shift(ops, row_ops(row)):
                hm = row["hm"].split(":")[0]
                parts = hm.split(" ")
                if 3 <= row["num"] <= 15 and len(parts) == 4:
                    keep = [p for p in parts[1:] if p != "1"]
                    assert len(keep) == 1, hm
                    hm = parts[0] + " " + keep[0]
                comp = D.compact_hm(hm)
                comp = comp[0] + comp[1:].lower()
                return ("r" if turned else "") + comp
    raise ValueError("%s: no parent group" % rec["bns_symb"])


def uni_symbol(rec, group, settings):
    s = rec["bns_symb"]
    mt = rec["type"]
    if mt == 1:
        return s + ".1"
    if mt == 2:
        return s[:-2] + ".1'"
    if mt == 3:
        return s
    lat, letter, _ = split_symbol(s, 4)
    if letter == "S":
        letter = "c" if lat == "P" else "I"
    elif letter == "I" and lat == "R":
        letter = "c"
    return lat + s[3:] + ".1'_" + letter + "[" + parent_symbol(rec, group, settings) + "]"


# --- output -----------------------------------------------------------------

def build(path):
    credit, recs = read_groups(path)
    settings = D.spg_settings()
    assert len(recs) == 1651
    rows = []
    for n, rec in enumerate(recs, start=1):
        assert rec["og"][2] == n
        group = group_of(rec)
        if M.magnetic_type(group) != rec["type"]:
            raise ValueError("record %d: type" % n)
        gens = generator_list(rec, group)
        closed = M.closure([M.parse_triplet(x) for x in gens])
        if closed != group:
            raise ValueError("record %d %s: generators %s do not give the operations read"
                             % (n, rec["bns_symb"], ";".join(gens)))
        mhall = magnetic_hall(rec, group, settings)
        if M.read_magnetic_hall(mhall) != group:
            raise ValueError("record %d %s: magnetic Hall symbol %s" % (n, rec["bns_symb"], mhall))
        uni = uni_symbol(rec, group, settings)
        vals = ["%d.%d" % rec["bns"], rec["bns_symb"], "%d.%d.%d" % rec["og"], rec["og_symb"],
                uni, mhall, ";".join(gens)]
        for (name, w), v in zip(WIDTHS, vals):
            if len(v) > w or v.startswith(" "):
                raise ValueError("record %d: field %s %r" % (n, name, v))
        rows.append(vals)
        if n % 100 == 0:
            print("record", n, file=sys.stderr)
    order = sorted(range(1, 1652), key=lambda i: recs[i - 1]["bns"])
    return credit, rows, order


def write(credit, rows, order, out):
    lines = []
    lines.append("// Generated by tools/gen_magnetic_spg_table.py: do not edit.")
    lines.append("//")
    lines.append("// The 1651 magnetic space groups in OG order, one record of 195 characters")
    lines.append("// each (BNS number 7, BNS symbol 12, OG number 11, OG symbol 14, UNI symbol")
    lines.append("// 27, magnetic Hall symbol 20, generators 104, blank-padded), and the BNS-order")
    lines.append("// index. Numbers, symbols and operations from the published magnetic-group")
    lines.append("// data file symm_data_magnetic.sqlite of Debian's python3-pymatgen")
    lines.append("// " + DEB_VERSION + ", SHA-256 of the data file")
    lines.append("// " + DATA_SHA256 + ".")
    lines.append("// UNI symbols, magnetic Hall symbols and generator lists are derived from them")
    lines.append("// (see the script). Settings of the parent groups and standard Hall symbols:")
    lines.append("// tools/data/spg_settings.tsv; python3-gemmi 0.5.7+ds-2+b1.")
    lines.append("// Regenerate: /usr/bin/python3 tools/gen_magnetic_spg_table.py")
    lines.append("//")
    lines.append("// Credit notice shipped with the data:")
    for ln in credit.rstrip("\n").split("\n"):
        lines.append(("// " + ln).rstrip())
    lines.append("#include \"symmetry/vtlo_magnetic_spg_table.h\"")
    lines.append("")
    lines.append("namespace vtlo {")
    lines.append("namespace magnetic_spg_detail {")
    lines.append("")
    lines.append("// Record n occupies characters 195 (n - 1) to 195 n - 1.")
    lines.append("extern const char Magnetic_Spg_Block[Num_Magnetic_Groups * Magnetic_Spg_Rec_Len + 1] =")
    for n, vals in enumerate(rows, start=1):
        rec = "".join(v.ljust(w) for (name, w), v in zip(WIDTHS, vals))
        assert len(rec) == 195
        lines.append("    " + D.c_string(rec) + ("  // %d" % n))
    lines[-1] = lines[-1].replace("  // 1651", ";  // 1651")
    lines.append("")
    lines.append("extern const int32_t BNS_To_OG_Data[Num_Magnetic_Groups] = {")
    for i in range(0, 1651, 12):
        lines.append("    " + " ".join("%d," % v for v in order[i:i + 12]))
    lines.append("};")
    lines.append("")
    lines.append("}  // namespace magnetic_spg_detail")
    lines.append("}  // namespace vtlo")
    text = "\n".join(lines) + "\n"
    with open(out, "w", encoding="ascii", newline="\n") as f:
        f.write(text)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--sqlite", help="the data file, already unpacked")
    ap.add_argument("--output", default=str(OUTPUT))
    a = ap.parse_args()
    if a.sqlite:
        credit, rows, order = build(a.sqlite)
    else:
        with tempfile.TemporaryDirectory() as tmp:
            credit, rows, order = build(fetch_data(tmp))
    write(credit, rows, order, a.output)


if __name__ == "__main__":
    main()
