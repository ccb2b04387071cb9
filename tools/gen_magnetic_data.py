#!/usr/bin/python3
"""Generates data/magnetic_data.txt, the text database of the 1651 magnetic space groups.

Inputs:   the published magnetic space-group data file
          pymatgen/symmetry/symm_data_magnetic.sqlite (tables point_operators and
          space_groups), shipped in Debian 12's python3-pymatgen
          2022.11.7+dfsg1-11+deb12u2 (amd64):
            .deb SHA-256        4eb2b2523f21acf6fb5ab39e7ab5bf62e68838139e00cddad3b7ad2e586fe8d1
            data file SHA-256   347e158f7b0743c7661de147ea0df9f33becde9dfa2a80e3872e4abeb3ba317d
          Only this data file is used: the package is fetched with
          "apt-get download python3-pymatgen" and unpacked with "dpkg-deb -x" into a
          temporary folder; it is never installed.
          The UNI symbol of each group: the committed built-in table
          library/symmetry/vtlo_magnetic_spg_table.cpp (made by
          tools/gen_magnetic_spg_table.py), characters 45 to 71 of the record whose
          index is the group's OG serial; its BNS and OG numbers must agree.
Packages: Debian python3 3.11 with its sqlite3 module; nothing else.
Run:      /usr/bin/python3 tools/gen_magnetic_data.py [--deb FILE.deb] [--table FILE.cpp]
          Without --deb the package is downloaded as above (the Debian archive must
          still carry the version named here). The .deb and data-file SHA-256 must be
          the ones named here. The output is deterministic: a rerun reproduces the
          committed file byte for byte. Regeneration is a manual step, not part of CI.

Layout written (one record per line unless said otherwise; texts in double quotes):
  72 point operators: the 48 non-hexagonal ones (hex 0) then the 24 hexagonal ones,
  each: its number idx + 1, the symbol (8), the text (10), the nine matrix elements
  row by row as the published matrix text gives them.
  Per group, in BNS order (BNS1, BNS2):
    BNS1 BNS2 "G.S" "UNI" "BNS_label" OG1 OG2 OG3 "G.K.N" "OG_label"
    the magnetic type;
    type 4 only: the 13 integers of OG_BNS_transform in the published order;
    the operator count N, then the operators, one line each (6 integers; an empty
    line when N is 0); the lattice-vector count L, then the L vectors on one line
    (an empty line when L is 0); the Wyckoff-site count W, then per site the line
    "P multiplicity letter" followed by its P positions, one line each
    (22 integers): all from the BNS_* blobs;
    type 4 only: the same from the OG_* blobs.
  The blobs are signed bytes. The Wyckoff blob holds the site count, then per site
  the positions listed P, the centring factor f and 22 values per position. The
  file holds multiplicity = P x f; the script checks f = L - 2. Site s of W gets
  letter number W - s + 1 (a = 1); the 27th letter is written "A".
Checks before anything is written (the script stops instead of writing a file the
reader would refuse): the count limits (96 operators, 6 lattice vectors, 27 sites,
96 positions), f = L - 2 for every site, OG counts equal to the BNS counts, the
point-operator numbering, text widths, 230/230/674/517 groups by type, the
table's numbers and the hexagonal point operators used exactly by groups 1231
to 1502.

Credit notice shipped with the data (table credit):
  Database parsed from raw data from:
  ISO-MAG, ISOTROPY Software Suite, iso.byu.edu
  http://stokes.byu.edu/iso/magnetic_data.txt
  Used with kind permission from Professor Branton Campbell, BYU
  This was based on data from:
  Daniel B. Litvin, Magnetic Group Tables (International Union of Crystallography,
  2013) www.iucr.org/publ/978-0-9553602-2-0.
  C. J. Bradley and A. P. Cracknell, The Mathematical Theory of Symmetry in Solids
  (Clarendon Press, Oxford, 1972).
"""
import argparse
import hashlib
import pathlib
import re
import sqlite3
import struct
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
DEB_VERSION = "2022.11.7+dfsg1-11+deb12u2"
DEB_SHA256 = "4eb2b2523f21acf6fb5ab39e7ab5bf62e68838139e00cddad3b7ad2e586fe8d1"
DATA_SHA256 = "347e158f7b0743c7661de147ea0df9f33becde9dfa2a80e3872e4abeb3ba317d"
DATA_PATH = "usr/lib/python3/dist-packages/pymatgen/symmetry/symm_data_magnetic.sqlite"
TABLE = ROOT / "library" / "symmetry" / "vtlo_magnetic_spg_table.cpp"
OUTPUT = ROOT / "data" / "magnetic_data.txt"

LIMITS = {"operators": 96, "lattice vectors": 6, "sites": 27, "positions": 96}
LETTERS = "abcdefghijklmnopqrstuvwxyzA"


def fail(msg):
    sys.exit("gen_magnetic_data: " + msg)


def sha256(path):
    return hashlib.sha256(pathlib.Path(path).read_bytes()).hexdigest()


def fetch_deb(tmp):
    subprocess.run(["apt-get", "download", "python3-pymatgen=" + DEB_VERSION], cwd=tmp, check=True)
    debs = sorted(pathlib.Path(tmp).glob("python3-pymatgen_*.deb"))
    if len(debs) != 1:
        fail("apt-get download gave no single .deb")
    return debs[0]


def extract_data(deb, tmp):
    if sha256(deb) != DEB_SHA256:
        fail(f"{deb}: SHA-256 is not {DEB_SHA256}")
    out = pathlib.Path(tmp) / "x"
    subprocess.run(["dpkg-deb", "-x", str(deb), str(out)], check=True)
    data = out / DATA_PATH
    if sha256(data) != DATA_SHA256:
        fail(f"{data}: SHA-256 is not {DATA_SHA256}")
    return data


def table_records(path):
    """Record n of the built-in table (195 characters), from its generated source."""
    recs = {}
    for m in re.finditer(r'^\s*"((?:[^"\\]|\\.)*)";?\s*//\s*(\d+)\s*$', pathlib.Path(path).read_text(), re.M):
        text = re.sub(r"\\(.)", r"\1", m.group(1))  # C escapes: \" and \\
        if len(text) != 195:
            fail(f"{path}: record {m.group(2)} is not 195 characters")
        recs[int(m.group(2))] = text
    if sorted(recs) != list(range(1, 1652)):
        fail(f"{path}: not 1651 records")
    return recs


def signed(blob):
    return list(struct.unpack(f"{len(blob)}b", blob)) if blob else []


def quoted(text):
    if '"' in text:
        fail(f"text {text!r} holds a double quote")
    return '"' + text + '"'


def fields_line(values):
    return " ".join(str(v) for v in values)


def description(g, ops_blob, lat_blob, wyck_blob, what):
    """Lines of records 4 to 9 and the counts (N, L, [P per site])."""
    ops = signed(ops_blob)
    lat = signed(lat_blob)
    wy = signed(wyck_blob)
    if len(ops) % 6 or len(lat) % 4:
        fail(f"group {g} {what}: operator or lattice blob of odd length")
    n, nlat = len(ops) // 6, len(lat) // 4
    if n > LIMITS["operators"] or nlat > LIMITS["lattice vectors"]:
        fail(f"group {g} {what}: {n} operators, {nlat} lattice vectors")
    lines = [str(n)]
    lines += [fields_line(ops[6 * j:6 * j + 6]) for j in range(n)] or [""]
    lines.append(str(nlat))
    lines.append(fields_line(lat))
    if not wy:
        fail(f"group {g} {what}: no Wyckoff data")
    w = wy[0]
    if not 1 <= w <= LIMITS["sites"]:
        fail(f"group {g} {what}: {w} sites")
    lines.append(str(w))
    at = 1
    npos_list = []
    for s in range(1, w + 1):
        npos, factor = wy[at], wy[at + 1]
        at += 2
        if not 0 <= npos <= LIMITS["positions"]:
            fail(f"group {g} {what} site {s}: {npos} positions")
        if factor != nlat - 2:
            fail(f"group {g} {what} site {s}: centring factor {factor}, {nlat} lattice vectors")
        lines.append(f"{npos} {npos * factor} {LETTERS[w - s]}")
        for _ in range(npos):
            lines.append(fields_line(wy[at:at + 22]))
            at += 22
        npos_list.append(npos)
    if at != len(wy):
        fail(f"group {g} {what}: Wyckoff blob of {len(wy)} values, {at} used")
    return lines, (n, w, npos_list), ops


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--deb", help="the python3-pymatgen .deb (downloaded when not given)")
    ap.add_argument("--table", default=str(TABLE), help="generated source of the built-in table")
    ap.add_argument("--output", default=str(OUTPUT))
    args = ap.parse_args()

    recs = table_records(args.table)
    with tempfile.TemporaryDirectory() as tmp:
        deb = pathlib.Path(args.deb) if args.deb else fetch_deb(tmp)
        data = extract_data(deb, tmp)
        con = sqlite3.connect(str(data))
        points = con.execute("select idx, hex, symbol, matrix, string from point_operators "
                             "order by hex, idx").fetchall()
        groups = con.execute("select magtype, BNS1, BNS2, BNS_label, OG1, OG2, OG3, OG_label, OG_BNS_transform, "
                             "BNS_symops, BNS_lattice, BNS_Wyckoff, OG_symops, OG_lattice, OG_Wyckoff "
                             "from space_groups order by BNS1, BNS2").fetchall()
        con.close()

    out = []
    for table, count in ((0, 48), (1, 24)):
        rows = [p for p in points if p[1] == table]
        if [p[0] for p in rows] != list(range(count)):
            fail(f"point operators of hex {table}: not numbered 0 to {count - 1}")
        for idx, _, symbol, matrix, text in rows:
            mat = [int(x) for x in matrix.split(",")]
            if len(mat) != 9 or len(symbol) > 8 or len(text) > 10:
                fail(f"point operator {idx} of hex {table}: {symbol!r} {text!r} {matrix!r}")
            out.append(fields_line([idx + 1, quoted(symbol), quoted(text)] + mat))

    if len(groups) != 1651:
        fail(f"{len(groups)} groups")
    types = {1: 0, 2: 0, 3: 0, 4: 0}
    for g, row in enumerate(groups, 1):
        (mtype, b1, b2, bns_label, o1, o2, o3, og_label, trans,
         bns_ops, bns_lat, bns_wy, og_ops, og_lat, og_wy) = row
        rec = recs[o3]
        bns_num, og_num = f"{b1}.{b2}", f"{o1}.{o2}.{o3}"
        uni = rec[44:71].rstrip()
        if rec[0:7].rstrip() != bns_num or rec[19:30].rstrip() != og_num:
            fail(f"group {g}: table record {o3} is {rec[0:7]!r} {rec[19:30]!r}")
        if len(bns_num) > 12 or len(og_num) > 12 or len(bns_label) > 14 or len(og_label) > 14 or not uni:
            fail(f"group {g}: a header text is too long")
        types[mtype] += 1
        out.append(fields_line([b1, b2, quoted(bns_num), quoted(uni), quoted(bns_label), o1, o2, o3,
                                quoted(og_num), quoted(og_label)]))
        out.append(str(mtype))
        if mtype == 4:
            t = signed(trans)
            if len(t) != 13:
                fail(f"group {g}: transformation of {len(t)} values")
            out.append(fields_line(t))
        lines, counts, ops = description(g, bns_ops, bns_lat, bns_wy, "BNS")
        hexagonal = 1231 <= g <= 1502
        for j in range(len(ops) // 6):
            if not 1 <= ops[6 * j] <= (24 if hexagonal else 48):
                fail(f"group {g}: point operator {ops[6 * j]}")
        out += lines
        if mtype == 4:
            og_lines, og_counts, _ = description(g, og_ops, og_lat, og_wy, "OG")
            if og_counts != counts:
                fail(f"group {g}: OG counts {og_counts} differ from BNS counts {counts}")
            out += og_lines
        elif og_ops or og_lat or og_wy:
            fail(f"group {g}: OG blobs in a group of type {mtype}")
    if types != {1: 230, 2: 230, 3: 674, 4: 517}:
        fail(f"groups by type: {types}")
    pathlib.Path(args.output).write_text("\n".join(out) + "\n", encoding="ascii", newline="\n")


if __name__ == "__main__":
    main()
