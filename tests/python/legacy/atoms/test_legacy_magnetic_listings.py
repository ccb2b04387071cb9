"""Listings of one group of the older magnetic database, on the database the
build makes (data/magnetic_data.txt without its UNI symbols): the report in the standard setting, in a
non-standard setting (numpy transformation of the tabulated positions), the
compact form line by line and the unformatted records decoded with struct.
Literal texts are compared exactly; the operator, translation and position
texts are read back and compared with the tables."""
import re
import struct
import subprocess
from fractions import Fraction

import numpy as np
import pytest

from conftest import build_dir, tool_env

ENTRY_OP = re.compile(r"   #(.{3}): (.{25})")
ENTRY_LAT = re.compile(r"   #(.{3}): (.{20})")
ENTRY_POS = re.compile(r"   #(.{3}): (.{35})")


@pytest.fixture(scope="module")
def pub(meridex):
    return meridex, Tables(run(meridex, "read", "dump"))


def run(folder, *actions, cwd=None):
    exe = build_dir() / "test-tools" / "legacy_magnetic_db_tool"
    if not exe.exists():
        pytest.fail(f"test tool {exe} was not built")
    env = dict(tool_env(), MERIDEX=str(folder))
    res = subprocess.run([str(exe), *actions], env=env, cwd=cwd, capture_output=True, text=True, check=False)
    assert res.returncode == 0, res.stderr
    return res.stdout.split("\n")[:-1]


class Tables:
    """The dump of the tool: groups with their operators, lattice
    translations, sites and positions."""

    def __init__(self, lines):
        self.points = {"N": {}, "H": {}}
        self.groups = {}
        for l in lines:
            f = l.split("\t")
            if f[0] == "P":
                self.points[f[1]][int(f[2])] = f[3].strip()
            elif f[0] == "G":
                self.groups[int(f[1])] = {"head": f, "type": int(f[11]), "nops": int(f[12]), "nw": int(f[13]),
                                          "nl": int(f[14]), "onl": int(f[15]), "T": None, "sites": [],
                                          "O": {"B": [], "O": []}, "L": {"B": [], "O": []}, "X": {}}
            elif f[0] == "T":
                self.groups[int(f[1])]["T"] = [int(v) for v in f[2:]]
            elif f[0] == "S":
                self.groups[int(f[1])]["sites"].append((int(f[3]), int(f[4]), f[5]))
            elif f[0] == "O":
                self.groups[int(f[1])]["O"][f[2]].append([int(v) for v in f[4:10]])
            elif f[0] == "L":
                self.groups[int(f[1])]["L"][f[2]].append([int(v) for v in f[4:8]])
            elif f[0] == "X":
                self.groups[int(f[1])]["X"].setdefault((f[2], int(f[3])), []).append([int(v) for v in f[5:27]])

    def pick(self, mtype, nops_min, need=lambda g: True):
        return next(g for g, d in sorted(self.groups.items())
                    if d["type"] == mtype and d["nops"] >= nops_min and need(d))


# --- reading texts back ------------------------------------------------------------

def frac(text):
    return Fraction(text.strip().replace(" ", "") or "0")


def triplet(text):
    """'x-y,-x,z+1/2' (or in u, v, w) -> (rows of R, t)."""
    rows, t = [], []
    for comp in text.split(","):
        row = [0, 0, 0]
        const = Fraction(0)
        for sign, num, letter, c in re.findall(r"([+-]?)(\d*)([xyzuvw])|([+-]?\d+(?:/\d+)?)", comp):
            if letter:
                row["xyzuvw".index(letter) % 3] += (-1 if sign == "-" else 1) * int(num or 1)
            else:
                const += Fraction(c)
        rows.append(row)
        t.append(const)
    return rows, t


def position(text):
    m = re.fullmatch(r"\((.*);(.*)\)", text.strip())
    assert m, text
    r, t = triplet(m.group(1))
    mom, _ = triplet(m.group(2))
    return r, t, mom


def stored_position(v):
    """22 values: offset (3), denominator, matrix and moment first index fastest."""
    r = [[v[4 + i + 3 * j] for j in range(3)] for i in range(3)]
    m = [[v[13 + i + 3 * j] for j in range(3)] for i in range(3)]
    return r, [Fraction(v[k], v[3]) for k in range(3)], m


def check_op(text, op, labels):
    m = re.fullmatch(r"\((\S+)\|([^,]+),([^,]+),([^)]+)\)('?)", text.strip())
    assert m, text
    point, a, b, c, den, tr = op
    assert m.group(1) == labels[point], (text, op)
    assert [frac(m.group(k)) for k in (2, 3, 4)] == [Fraction(a, den), Fraction(b, den), Fraction(c, den)], text
    assert (m.group(5) == "'") == (tr == -1), text


def check_lattice(text, v):
    m = re.fullmatch(r"\((.*)\)", text.strip())
    assert m, text
    assert [frac(x) for x in m.group(1).split(",")] == [Fraction(v[k], v[3]) for k in range(3)], text


def symbol_line(head, og):
    f = head
    s = (" OG:" + f[9] + " " + f[10].rstrip()) if og else ("BNS:" + f[4] + " " + f[5].rstrip())
    return s[:34].ljust(34)


def header_lines(g, d):
    return [" ", "", " Group Ordering Number (BNS): %4d" % g, "         Magnetic Group type: %4d" % d["type"],
            "      Magnetic Group Symbols: " + symbol_line(d["head"], False) + symbol_line(d["head"], True)]


def heading(dashes, title):
    dash = "   " + "-" * dashes + " "
    return ["", dash, title, dash, ""]


class Reader:
    def __init__(self, lines):
        self.lines = lines
        self.i = 0

    def take(self, want=None):
        line = self.lines[self.i]
        self.i += 1
        if want is not None:
            assert line == want, (self.i, line, want)
        return line

    def entries(self, rx, n, per, closing):
        """n entries, per to a line each line ending in "  "; closing: whether
        a last partial line is closed by "  " (else by the next output)."""
        got = []
        while len(got) < n:
            line = self.take()
            pos = 0
            while len(got) < n and line.startswith("   #", pos):
                m = rx.match(line, pos)
                assert m and int(m.group(1)) == len(got) + 1, (line, pos)
                got.append(m.group(2))
                pos = m.end()
                if (len(got)) % per == 0:
                    break
            rest = line[pos:]
            if len(got) % per == 0 or closing:
                assert rest == "  ", (line, rest)
            else:
                self.i -= 1
                self.lines[self.i] = rest   # what closed the open line is read next
        return got


def check_standard(pub_db, g, lines, lun, desc, hexa=False):
    d = pub_db.groups[g]
    labels = pub_db.points["H" if hexa else "N"]
    t4 = d["type"] == 4
    chosen = (desc[:3].ljust(3) if desc is not None else "BNS") if t4 else "BNS"
    r = Reader(lines)
    for want in header_lines(g, d):
        r.take(want)
    if t4:
        r.take("       OG-BNS transformation: " + ogbns_text(d["T"]))
        heads = heading(35, "   Belov-Neronova-Smirnova Description ")
    else:
        heads = heading(25, "   Common BNS-OG Description ")
    for want in heads:
        r.take(want)

    def operators(tag, desc_key):
        r.take(tag + "%3d" % d["nops"])
        got = r.entries(ENTRY_OP, d["nops"], 4, True)
        for text, op in zip(got, d["O"][desc_key]):
            check_op(text, op, labels)
        if d["nops"] % 4 == 0:
            r.take("  ")

    def lattice(tag, desc_key, n):
        r.take(tag + "%3d" % n)
        if lun:
            for k, v in enumerate(d["L"][desc_key], 1):
                line = r.take()
                m = ENTRY_LAT.match(line)
                assert m and int(m.group(1)) == k
                check_lattice(m.group(2), v)
                comps = line[m.end():]
                assert comps[:4] == "    " and len(comps) == 28, line
                assert [float(comps[4 + 8 * i:12 + 8 * i]) for i in range(3)] == \
                    pytest.approx([v[i] / v[3] for i in range(3)], abs=6e-5)
        else:
            for text, v in zip(r.entries(ENTRY_LAT, n, 4, False), d["L"][desc_key]):
                check_lattice(text, v)

    def sites(tag, desc_key):
        r.take("  ")
        r.take(tag + "%3d" % d["nw"])
        for s, (npos, mult, letter) in enumerate(d["sites"], 1):
            r.take("  ")
            r.take("   Wyckoff site #%3d: %4d%4d%s" % (s, npos, mult, letter))
            stored = d["X"].get((desc_key, s), [])
            if lun:
                got = []
                for p in range(1, npos + 1):
                    line = r.take()
                    head = "   #%3d: " % p
                    assert line.startswith(head)
                    text = line[len(head):]
                    if desc_key == "O":
                        assert len(text) == 35
                    else:
                        assert text == text.rstrip()
                    got.append(text)
            else:
                got = r.entries(ENTRY_POS, npos, 3, False)
            for text, v in zip(got, stored):
                assert position(text) == stored_position(v), (g, s, text)

    operators("   Number of BNS operators: " if t4 else "   Number of operators: ", "B")
    lattice("  Number of BNS lattice translations: " if t4 else "  Number of lattice translations: ", "B", d["nl"])
    if chosen == "BNS":
        sites("  Number of BNS Wyckoff positions: " if t4 else "  Number of Wyckoff positions: ", "B")
    if t4:
        r.take("  ")
        for want in heading(31, "   Opechowski-Guccione Description "):
            r.take(want)
        operators("   Number of OG operators: ", "O")
        lattice("  Number of OG lattice translations: ", "O", d["onl"])
        if chosen == "OG ":
            sites("  Number of OG Wyckoff positions: ", "O")
        r.take("  ")
    r.take("<end>")
    assert r.i == len(lines) - 1 and lines[-1].startswith("R\tlist\t1\t0")


def ogbns_text(t):
    """The short form "(origin; basis)" read back below; returned as read."""
    return OGBNS[tuple(t)]


OGBNS = {}


def read_ogbns(line, t):
    """Checks "(o1,o2,o3; a-b,a+b,c)" against the transformation and keeps it."""
    text = line[len("       OG-BNS transformation: "):]
    m = re.fullmatch(r"\((.*); (.*)\)", text)
    assert m, text
    origin = [frac(x) for x in m.group(1).split(",")]
    assert origin == [Fraction(t[9 + k], t[12]) for k in range(3)], text
    basis = m.group(2).split(",")
    rows, _ = triplet(",".join(b.replace("a", "x").replace("b", "y").replace("c", "z") for b in basis))
    stored = [[t[i + 3 * j] for j in range(3)] for i in range(3)]
    assert rows == stored, text
    OGBNS[tuple(t)] = text


# --- the tests ----------------------------------------------------------------------

CASES = [("-", "-"), ("6", "-"), ("-", "OG"), ("6", "OG"), ("-", "bns"), ("6", "BNS")]


@pytest.mark.parametrize("mtype", [1, 3, 4])
def test_standard_listing(pub, mtype):
    folder, db = pub
    g = db.pick(mtype, 8, lambda d: any(n >= 4 for n, _, _ in d["sites"]) and d["nl"] >= 4)
    d = db.groups[g]
    for lun, desc in CASES:
        lines = run(folder, "read", f"list:{g}:{lun}:{desc}")[1:]
        if d["type"] == 4:
            read_ogbns(lines[5], d["T"])
        check_standard(db, g, lines, lun == "6", None if desc == "-" else desc)


def test_hexagonal_symbols_follow_the_last_group(pub):
    folder, db = pub
    g = db.pick(1, 6, lambda d: int(d["head"][2]) >= 168)   # a hexagonal group
    for hexa in (0, 1):
        lines = run(folder, "read", f"hexa:{hexa}", f"list:{g}:-:-")[1:]
        check_standard(db, g, lines, False, None, hexa=bool(hexa))


def test_listing_refuses_unread_tables_and_numbers(pub):
    folder, _ = pub
    out = run(folder, "list:5:-:-", "read", "list:0:-:-", "list:1652:6:-", "compact:1652")
    assert out == ["<end>", "R\tlist\t0\t1\t The magnetic database has not been read",
                   "R\tread\t1\t0\t",
                   "<end>", "R\tlist\t1\t1\t Magnetic group number out of range: 0",
                   "<end>", "R\tlist\t1\t1\t Magnetic group number out of range: 1652",
                   "R\tcompact\t1\t1\t Magnetic group number out of range: 1652"]


def transformed(v, p, o, direct, reduce):
    """A stored position in the setting (P, o), with numpy."""
    r, t, m = stored_position(v)
    r, m = np.array(r, float), np.array(m, float)
    t = np.array([float(x) for x in t])
    q = np.linalg.inv(p)
    if direct:
        r2 = np.rint(q @ r @ p)
        m2 = np.rint(q @ m @ p)
        t2 = q @ (t - (np.eye(3) - r2) @ o)
    else:
        r2 = np.rint(p @ r @ q)
        m2 = np.rint(p @ m @ q)
        t2 = p @ (t + (np.eye(3) - r2) @ o)
    if reduce:
        t2 = (t2 + 10) - np.floor(t2 + 10)
    return r2, t2, m2


@pytest.mark.parametrize("mtype,desc", [(1, "-"), (4, "OG"), (4, "-")])
def test_non_standard_setting(pub, mtype, desc):
    folder, db = pub
    g = db.pick(mtype, 4, lambda d: d["nw"] >= 2)
    d = db.groups[g]
    t4 = mtype == 4
    for matrix, origin, direct in (("1,0,0,0,1,0,0,0,1", "0,0,0", "1"), ("2,0,0,0,1,0,0,0,1", "0.5,0,0.25", "1"),
                                   ("2,0,0,0,1,0,0,0,1", "0.5,0,0.25", "0")):
        p = np.array([float(x) for x in matrix.split(",")]).reshape(3, 3)
        o = np.array([float(x) for x in origin.split(",")])
        lines = run(folder, "read", f"list:{g}:6:{desc}:{matrix}:{origin}:{direct}")[1:]
        r = Reader(lines)
        for want in header_lines(g, d):
            r.take(want)
        og = t4 and desc == "OG"
        if og:
            heads = heading(57, "   Opechowski-Guccione Description in a non-standard setting ")
        elif t4:
            heads = heading(59, "   Belov-Neronova-Smirnova Description in non-standard setting ")
        else:
            heads = heading(59, "   Common BNS/OG Description in non-standard setting ")
        for want in heads:
            r.take(want)
        setting = r.take()
        assert setting.startswith("   The operators are transformed from the standard setting to: (")
        r.take("  ")
        r.take(("  Number of OG Wyckoff positions: " if og else
                "  Number of BNS Wyckoff positions: " if t4 else "  Number of Wyckoff positions: ") + "%3d" % d["nw"])
        key = "O" if og else "B"
        for s, (npos, mult, letter) in enumerate(d["sites"], 1):
            r.take("  ")
            r.take("   Wyckoff site #%3d: %4d%4d%s" % (s, npos, mult, letter))
            for p_i, v in enumerate(d["X"].get((key, s), []), 1):
                line = r.take()
                rr, tt, mm = position(line[len("   #%3d: " % p_i):])
                r2, t2, m2 = transformed(v, p, o, direct == "1", not og)
                assert np.array_equal(np.array(rr, float), r2) and np.array_equal(np.array(mm, float), m2), line
                assert np.allclose([float(x) for x in tt], t2, atol=1e-4), (line, t2)
        if t4:
            r.take("  ")
        r.take("<end>")
    # the identity with the origin kept gives the tabulated positions, the BNS
    # constants reduced into [0, 1); a singular matrix writes one line only
    lines = run(folder, "read", f"list:{g}:6:{desc}:0,0,0,0,1,0,0,0,1:0,0,0:1")[1:]
    assert lines == [" => Inversion Matrix Failed in: write_magnetic_data!", "<end>", "R\tlist\t1\t0\t"]
    # a matrix without an origin: the standard listing
    lines = run(folder, "read", f"list:{g}:-:{desc}:2,0,0,0,1,0,0,0,1:-:1")[1:]
    if t4:
        read_ogbns(lines[5], d["T"])
    check_standard(db, g, lines, False, None if desc == "-" else desc)


def test_compact_and_binary_forms(pub, tmp_path):
    folder, db = pub
    for mtype in (1, 4):
        g = db.pick(mtype, 4, lambda d: d["nw"] >= 2)
        d = db.groups[g]
        t4 = mtype == 4
        lines = run(folder, "read", f"compact:{g}")[1:]
        h = d["head"]
        r = Reader(lines)
        r.take("Group Number:%5d " % g + ("BNS:" + h[4].rstrip() + " " + h[5].rstrip()) + " " +
               (" OG:" + h[9].rstrip() + " " + h[10].rstrip()))
        r.take("Group Type:%5d" % mtype)
        if t4:
            line = r.take()
            read_ogbns("       OG-BNS transformation: " + line, d["T"])
        texts = {}
        for key in ("B", "O") if t4 else ("B",):
            og = key == "O"
            r.take(("# Operators (OG) :" if og else "# Operators:") + "%4d" % d["nops"])
            for op in d["O"][key]:
                line = r.take()
                check_op(line, op, db.points["N"])
                texts.setdefault(key, []).append(line)
            nl = d["onl"] if og else d["nl"]
            r.take(("# Lattice vectors (OG):" if og else "# Lattice vectors:") + "%4d" % nl)
            for v in d["L"][key]:
                line = r.take()
                check_lattice(line, v)
                texts[key].append(line)
            r.take(("# Wyckoff sites (OG):" if og else "# Wyckoff sites:") + "%4d" % d["nw"])
            for s, (npos, mult, letter) in enumerate(d["sites"], 1):
                r.take("Wyckoff site #%3d: %4d%4d%s" % (s, npos, mult, letter))
                for v in d["X"].get((key, s), []):
                    line = r.take()
                    assert line == line.rstrip() and position(line) == stored_position(v)
                    texts[key].append(line)
        assert r.i == len(lines) - 1 and lines[-1] == "R\tcompact\t1\t0\t"

        # the records: framed by their lengths, texts at their widths
        path = tmp_path / f"g{g}.bin"
        assert run(folder, "read", f"binary:{g}:{path}:u")[1] == "R\tbinary\t1\t0\t"
        data = path.read_bytes()
        recs, at = [], 0
        while at < len(data):
            (n,) = struct.unpack_from("<i", data, at)
            recs.append(data[at + 4:at + 4 + n])
            assert struct.unpack_from("<i", data, at + 4 + n)[0] == n
            at += 8 + n
        it = iter(recs)
        assert struct.unpack("<i", next(it))[0] == g
        assert struct.unpack("<i", next(it))[0] == mtype
        assert next(it).decode() == symbol_line(h, False)
        assert next(it).decode() == symbol_line(h, True)
        if t4:
            assert next(it).decode() == OGBNS[tuple(d["T"])]
        for key in ("B", "O") if t4 else ("B",):
            want = iter(texts[key])
            assert struct.unpack("<i", next(it))[0] == d["nops"]
            for _ in range(d["nops"]):
                rec = next(it)
                assert len(rec) == 30 and rec.decode().rstrip() == next(want)
            nl = d["onl"] if key == "O" else d["nl"]
            assert struct.unpack("<i", next(it))[0] == nl
            for _ in range(nl):
                rec = next(it)
                assert len(rec) == 30 and rec.decode().rstrip() == next(want)
            assert struct.unpack("<i", next(it))[0] == d["nw"]
            for npos, mult, letter in d["sites"]:
                assert struct.unpack("<ii1s", next(it)) == (npos, mult, letter.encode())
                for _ in range(npos):
                    rec = next(it)
                    assert len(rec) == 35 and rec.decode().rstrip() == next(want)
        assert next(it, None) is None
        # on a stream unit the same bytes without frames
        spath = tmp_path / f"g{g}.stream"
        run(folder, "read", f"binary:{g}:{spath}:s")
        assert spath.read_bytes() == b"".join(recs)
    # a unit that is not open for writing
    assert run(folder, "read", f"binary:1:{tmp_path}:u")[1] == \
        "R\tbinary\t1\t1\t Error writing the magnetic group records on unit -1"
