"""The older magnetic database: tables, text reader and binary cache.

legacy_magnetic_db_tool runs the module's routines and dumps the tables. The
suite's database is the one the build makes (data/magnetic_data.txt without
its UNI symbols, in <build>/share/vantelo08/Databases, installed beside the
other data), read with MERIDEX as the README gives it and checked against
spglib 2.0.2 and the current generation's built-in table; the routines that
use it run on it. tools/make_legacy_magnetic_db.py, the generator of that
database, also makes a seeded synthetic database with the dump it must give,
and damaged copies of it.
"""
import re
import shutil
import struct
import subprocess
import tempfile

import pytest
import spglib

import magnetic_reference as M2
import test_legacy_magnetic_structure as MS
import test_legacy_shubnikov_group as SG
from conftest import SOURCE_DIR, build_dir, built_meridex, tool_env

DEN = M2.DEN
ENV_MESSAGE = (" => The MERIDEX environment variable is not defined! \\r\\n"
               "    This is needed for localizing the data base: magnetic_data.txt\\r\\n"
               "    that should be within the %MERIDEX%/Databases directory")


@pytest.fixture(scope="module")
def dbs(legacy_test_databases):
    return legacy_test_databases


def run(*actions, meridex=None, cwd=None):
    """The tool's output lines; meridex None leaves MERIDEX undefined."""
    exe = build_dir() / "test-tools" / "legacy_magnetic_db_tool"
    if not exe.exists():
        pytest.fail(f"test tool {exe} was not built")
    env = {k: v for k, v in tool_env().items() if k != "MERIDEX"}
    if meridex is not None:
        env["MERIDEX"] = str(meridex)
    res = subprocess.run([str(exe), *actions], env=env, cwd=cwd, capture_output=True, text=True,
                         encoding="latin-1", check=False)
    assert res.returncode == 0, res.stderr
    return res.stdout.splitlines()


def states(lines):
    return [tuple(l.split("\t")[1:]) for l in lines if l.startswith("R\t")]


def dumps(lines):
    """The dumps of an output, split at its state lines."""
    out, cur = [], None
    for l in lines:
        if l.startswith("R\t"):
            cur = None
            continue
        if cur is None:
            cur = []
            out.append(cur)
        cur.append(l)
    return out


def expected(dbs):
    return (dbs / "synthetic_expected.tsv").read_text(encoding="latin-1").splitlines()


def db_path(folder):
    return f"{folder}/Databases/magnetic_data.txt"


def held(message):
    """The message as the module's 256 characters hold it (in a long temporary
    folder the path is cut)."""
    return message[:256].rstrip()


# --- tables and the synthetic database ----------------------------------------

def test_synthetic_database_fills_every_table_and_reads_again_the_same(dbs):
    want = expected(dbs)
    out = run("read", "dump", "read", "dump", meridex=dbs / "synthetic")
    assert states(out) == [("read", "1", "0", ""), ("read", "1", "0", "")]
    first, second = dumps(out)
    assert first == want
    assert second == want
    # the layout's corners are among the values checked
    groups = {int(l.split("\t")[1]): l.split("\t") for l in want if l.startswith("G\t")}
    assert groups[5][5] == "P_2c,'4\"x/y AB"                 # 16 characters kept as 14
    assert [l for l in want if l.startswith("P\tN\t2\t")][0].split("\t")[3] == "abc     "
    assert groups[777][11:14] == ["1", "96", "27"] and groups[777][14] == "6"
    assert any(l.startswith("X\t777\tB\t1\t96\t") for l in want)
    assert any(g[11] == "4" and g[12] == "0" for g in groups.values())       # no operators
    assert any(l.startswith("S\t") and l.split("\t")[3] == "0" for l in want)  # a site without positions


def test_entries_past_the_counts_read_zero(dbs):
    out = run("read", "beyond", meridex=dbs / "synthetic")
    q = [l for l in out if l.startswith("Q\t")][0].split("\t")[1]
    assert q == "|".join([" " * 8, " " * 10, " " * 14, "0", "0", "0", "0", "0"])
    types = {int(l.split("\t")[1]): l.split("\t")[11] for l in expected(dbs) if l.startswith("G\t")}
    rows = [l.split("\t") for l in out if l.startswith("B\t")]
    assert len(rows) == 1651
    for r in rows:
        g = int(r[1])
        fixed_zero = r[3:4] + r[4:11] + [r[11]]
        assert fixed_zero == ["0"] * 8 + [" |"], r
        if types[g] != "4":
            assert r[2] == "0" and r[12] == "0", r


def test_allocation_and_release():
    out = run("free", "alloc", "alloc", "free", "free", "alloc", "dump")
    assert [s[:2] for s in states(out)] == [("free", "0"), ("alloc", "1"), ("alloc", "1"), ("free", "0"),
                                            ("free", "0"), ("alloc", "1")]
    (dump,) = dumps(out)
    # fresh tables read blank and 0
    assert dump[0] == "\t".join(["P", "N", "1", " " * 8, " " * 10] + ["0"] * 9)
    g1 = [l for l in dump if l.startswith("G\t1\t")][0]
    assert g1 == "\t".join(["G", "1", "0", "0", " " * 12, " " * 14, "0", "0", "0", " " * 12, " " * 14] + ["0"] * 5)
    assert all(l.startswith(("P\t", "G\t")) for l in dump)


def test_read_after_release_reads_again(dbs):
    out = run("read", "free", "alloc", "heads", "read", "dump", meridex=dbs / "synthetic")
    empty, full = dumps(out)
    assert all(not l.startswith(("S\t", "O\t", "L\t", "T\t")) for l in empty)
    assert full == expected(dbs)


# --- the path under MERIDEX and the reader's errors ---------------------------

def test_meridex_paths(dbs, tmp_path):
    syn = dbs / "synthetic"
    # a folder literally named "...\Databases" is where a value ending in "\" leads
    back = tmp_path / "db\\Databases"
    back.mkdir()
    shutil.copy(syn / "Databases" / "magnetic_data.txt", back / "magnetic_data.txt")
    missing = tmp_path / "nowhere"
    cases = [
        (None, ("0", "1", ENV_MESSAGE)),
        ("", ("0", "1", ENV_MESSAGE)),
        ("    ", ("0", "1", ENV_MESSAGE)),
        (str(syn), ("1", "0", "")),
        (str(syn) + "/", ("1", "0", "")),
        (str(syn) + "/   ", ("1", "0", "")),
        (str(tmp_path / "db") + "\\", ("1", "0", "")),
        (str(missing), ("0", "1", held("     Error opening the data base: " + db_path(missing)))),
        (str(missing) + "/", ("0", "1", held("     Error opening the data base: " + db_path(missing)))),
        (str(missing) + "\\",
         ("0", "1", held("     Error opening the data base: " + str(missing) + "\\Databases/magnetic_data.txt"))),
    ]
    for value, want in cases:
        assert states(run("read", meridex=value)) == [("read",) + want], value
    # the folder and the path built from it are held in 512 characters: the
    # path to a database that is there, longer than that, is cut, and the read
    # fails naming the path as it was cut
    deep = tmp_path.joinpath(*["d" * 200] * 3)
    (deep / "Databases").mkdir(parents=True)
    shutil.copy(syn / "Databases" / "magnetic_data.txt", deep / "Databases")
    assert len(str(deep)) > 512
    assert states(run("read", meridex=deep)) == [
        ("read", "0", "1", held("     Error opening the data base: " + db_path(deep)[:512]))]
    # a failed open leaves the allocation as it was
    assert [s[1] for s in states(run("alloc", "read", meridex=missing))] == ["1", "1"]
    assert [s[1] for s in states(run("alloc", "read", meridex="  "))] == ["1", "1"]


def test_numbering_faults_keep_what_was_read(dbs):
    want = expected(dbs)
    points = [l for l in want if l.startswith("P\t")]
    blank = lambda kind, i: "\t".join(["P", kind, str(i), " " * 8, " " * 10] + ["0"] * 9)  # noqa: E731
    for name, kept, message in (("nonhex_numbering", 4, "Error in numbering of nonhexagonal point operators"),
                                ("hex_numbering", 48 + 3, "Error in numbering of hexagonal point operators")):
        out = run("read", "dump", meridex=dbs / "defects" / name)
        assert states(out) == [("read", "1", "1", message)]
        (dump,) = dumps(out)
        got = [l for l in dump if l.startswith("P\t")]
        assert got[:kept] == points[:kept], name
        assert got[kept:] == [blank("N" if i <= 48 else "H", i if i <= 48 else i - 48) for i in range(kept + 1, 73)]
        assert all(l.endswith("\t".join([" " * 12, " " * 14] + ["0"] * 5)) for l in dump if l.startswith("G\t"))


def test_damaged_files_are_reported_with_file_and_line(dbs):
    want = expected(dbs)
    rows = [l.split("\t") for l in (dbs / "defects.tsv").read_text().splitlines()]
    damaged = [r for r in rows if "numbering" not in r[0]]
    assert len(damaged) == 7
    for name, message in damaged:
        folder = dbs / "defects" / name
        out = run("read", "heads", meridex=folder)
        assert states(out) == [("read", "1", "1", held(message.replace("{path}", db_path(folder))))], name
        # the groups before the faulty one hold what was read
        if "limits in group" in message:
            g = int(message.split("group ")[1].split(":")[0])
            heads = [l for l in dumps(out)[0] if l.startswith("G\t")]
            assert heads[:g - 1] == [l for l in want if l.startswith("G\t")][:g - 1], name


def test_the_layout_with_uni_symbols_is_refused(tmp_path):
    (tmp_path / "Databases").mkdir()
    shutil.copy(SOURCE_DIR / "data" / "magnetic_data.txt", tmp_path / "Databases")
    # the first group header holds one text more than this layout: its BNS
    # symbol stands where the first OG number is due
    assert states(run("read", meridex=tmp_path)) == [
        ("read", "1", "1", held(" Error reading the data base: %s, line 73" % db_path(tmp_path)))]


# --- the suite's database: made by the build, installed ------------------------

def test_built_database_is_the_shipped_one_without_uni_symbols():
    built = (built_meridex() / "Databases" / "magnetic_data.txt").read_bytes()
    shipped = (SOURCE_DIR / "data" / "magnetic_data.txt").read_bytes()
    ours, theirs = built.split(b"\n"), shipped.split(b"\n")
    assert len(ours) == len(theirs)
    changed = [k for k, (a, b) in enumerate(zip(ours, theirs)) if a != b]
    assert len(changed) == 1651
    value = re.compile(rb'\s+("[^"]*"|\S+)')
    for k in changed:
        # a group header: the fourth value (the UNI symbol) and the blanks
        # before it are gone, every other byte stands
        spans = [m.span() for m in value.finditer(b" " + theirs[k])]
        assert len(spans) == 10, theirs[k]
        (a, _), (_, b) = spans[3], spans[3]
        line = b" " + theirs[k]
        assert ours[k] == (line[:a] + line[b:])[1:], k


def test_installed_database_reads_as_the_built_one(tmp_path):
    res = subprocess.run(["cmake", "--install", str(build_dir()), "--prefix", str(tmp_path)], capture_output=True,
                         text=True)
    assert res.returncode == 0, res.stderr
    share = tmp_path / "share" / "vantelo08"
    # beside the other data: the current generation's database in its own layout
    assert (share / "magnetic_data.txt").read_bytes() == (SOURCE_DIR / "data" / "magnetic_data.txt").read_bytes()
    installed = share / "Databases" / "magnetic_data.txt"
    assert installed.read_bytes() == (built_meridex() / "Databases" / "magnetic_data.txt").read_bytes()
    # MERIDEX as the README gives it after an install: <prefix>/share/vantelo08
    out = run("read", "heads", meridex=share)
    assert states(out) == [("read", "1", "0", "")]
    assert out == run("read", "heads", meridex=built_meridex())
    assert current_generation_group(5, MERIDEX=share, VANTELO_DB=share) == "0"


def current_generation_group(serial, **variables):
    """The error flag of the current generation's group serial from its own
    database, found with these variables (the others unset)."""
    env = {k: v for k, v in tool_env().items() if k not in ("MERIDEX", "VANTELO_DB")}
    env.update({k: str(v) for k, v in variables.items()})
    with tempfile.TemporaryDirectory() as empty:  # no database in the working folder
        res = subprocess.run([str(build_dir() / "test-tools" / "dbase_group_tool")], input=f"D {serial}\n",
                             capture_output=True, text=True, env=env, cwd=empty, check=False)
    assert res.returncode == 0, res.stderr
    return res.stdout.split("|")[0]


def test_both_generations_read_their_own_database_as_the_readme_says():
    # MERIDEX alone leads the current generation to the older layout, which
    # it refuses; with VANTELO_DB beside it each reads its own
    share = built_meridex()
    assert current_generation_group(5, MERIDEX=share) == "1"
    assert current_generation_group(5, MERIDEX=share, VANTELO_DB=SOURCE_DIR / "data") == "0"
    # after a build, as after an install, both variables name one folder:
    # the build copies the current layout beside the older one's Databases
    assert (share / "magnetic_data.txt").read_bytes() == (SOURCE_DIR / "data" / "magnetic_data.txt").read_bytes()
    assert current_generation_group(5, MERIDEX=share, VANTELO_DB=share) == "0"
    assert states(run("read", meridex=share)) == [("read", "1", "0", "")]


# --- the binary cache -----------------------------------------------------------

def layout_bytes(dump):
    """The cache length from the counts of a dump."""
    n = 48 * 58 + 24 * 58
    heads = {}
    sites = {}
    for l in dump:
        f = l.split("\t")
        if f[0] == "G":
            heads[int(f[1])] = [int(x) for x in f[11:16]]
        elif f[0] == "S":
            sites.setdefault(int(f[1]), []).append(int(f[3]))
    for g, (mtype, nops, nw, nl, onl) in heads.items():
        desc = lambda lat: 4 + 24 * nops + 4 + 16 * lat + 4 + sum(9 + 88 * p for p in sites.get(g, []))  # noqa: E731
        n += 72 + 4 + desc(nl)
        if mtype == 4:
            n += 52 + desc(onl)
    return n


def test_cache_layout_and_read_back(dbs, tmp_path):
    want = expected(dbs)
    out = run("read", "save", "save", meridex=dbs / "synthetic", cwd=tmp_path)
    assert states(out) == [("read", "1", "0", ""), ("save", "1", "0", ""), ("save", "1", "0", "")]
    data = (tmp_path / "magnetic_data.bin").read_bytes()
    assert sorted(p.name for p in tmp_path.iterdir()) == ["magnetic_data.bin"]
    assert len(data) == layout_bytes(want)
    # the first records: point-operator entry 1, then the header of group 1
    number, label, text = struct.unpack_from("<i8s10s", data, 0)
    mat = struct.unpack_from("<9i", data, 22)
    p1 = want[0].split("\t")
    assert (number, label.decode(), text.decode(), list(mat)) == (1, p1[3], p1[4], [int(x) for x in p1[5:]])
    assert struct.unpack_from("<i", data, 58)[0] == 2
    h = struct.unpack_from("<2i12s14s3i12s14si", data, 72 * 58)
    g1 = [l for l in want if l.startswith("G\t1\t")][0].split("\t")
    assert [str(x.decode() if isinstance(x, bytes) else x) for x in h] == g1[2:12]
    # read back in a new process, into tables it allocates itself
    back = run("readbin", "dump", cwd=tmp_path)
    assert states(back) == [("readbin", "1", "0", "")]
    assert dumps(back)[0] == want


def test_published_cache_reads_back_equal(meridex, tmp_path):
    text = run("read", "save", "dump", meridex=meridex, cwd=tmp_path)
    back = run("alloc", "readbin", "dump", cwd=tmp_path)
    assert states(back)[1] == ("readbin", "1", "0", "")
    assert dumps(back)[0] == dumps(text)[0]
    assert (tmp_path / "magnetic_data.bin").stat().st_size == layout_bytes(dumps(text)[0])


def test_cache_failures_are_reported(dbs, tmp_path):
    work = tmp_path / "w"
    work.mkdir()
    assert states(run("readbin", cwd=work)) == [("readbin", "0", "1", "     Error opening the data base: magnetic_data.bin")]
    assert states(run("save", cwd=work))[0][2:] == ("1", " The magnetic database has not been read")
    run("read", "save", meridex=dbs / "synthetic", cwd=work)
    data = (work / "magnetic_data.bin").read_bytes()
    # a short cache
    (work / "magnetic_data.bin").write_bytes(data[:len(data) // 2])
    assert states(run("readbin", cwd=work)) == [
        ("readbin", "1", "1", " Unexpected end of the data base: magnetic_data.bin, byte %d" % (len(data) // 2))]
    # a count beyond the limits: the operator count of group 1
    g1 = [l for l in expected(dbs) if l.startswith("G\t1\t")][0].split("\t")
    at = 72 * 58 + 72 + 4 + (52 if g1[11] == "4" else 0)
    bad = bytearray(data)
    struct.pack_into("<i", bad, at, 97)
    (work / "magnetic_data.bin").write_bytes(bytes(bad))
    assert states(run("readbin", cwd=work)) == [
        ("readbin", "1", "1", " Count beyond the database limits in group 1: magnetic_data.bin, byte %d" % (at + 1))]
    # a folder no file can be made in, and a cache name taken by a folder: no file is left
    out = run("read", "save", meridex=dbs / "synthetic", cwd="/proc")
    assert states(out)[1][2:] == ("1", " Error writing the data base: magnetic_data.bin on unit 7")
    taken = tmp_path / "taken"
    (taken / "magnetic_data.bin").mkdir(parents=True)
    out = run("read", "save", meridex=dbs / "synthetic", cwd=taken)
    assert states(out)[1][2:] == ("1", " Error writing the data base: magnetic_data.bin on unit 7")
    assert [p.name for p in taken.iterdir()] == ["magnetic_data.bin"]
    assert not any((taken / "magnetic_data.bin").iterdir())


# --- the published database against spglib ----------------------------------------

@pytest.fixture(scope="module")
def published():
    groups = {}
    points = {"N": {}, "H": {}}
    # MERIDEX as the README gives it after a build: <build>/share/vantelo08
    for l in run("read", "heads", meridex=built_meridex()):
        f = l.split("\t")
        if f[0] == "R":
            assert f[1:] == ["read", "1", "0", ""]
        elif f[0] == "P":
            # the nine values as stored (first index fastest) are the published
            # matrix row by row
            points[f[1]][int(f[2])] = tuple(int(x) for x in f[5:14])
        elif f[0] == "G":
            groups[int(f[1])] = {"bns": f[4].rstrip(), "bns_symb": f[5].rstrip(), "og": f[9].rstrip(),
                                 "og_symb": f[10].rstrip(), "type": int(f[11]), "bns_parts": int(f[2]),
                                 "ops": [], "lat": []}
        elif f[0] == "O" and f[2] == "B":
            groups[int(f[1])]["ops"].append(tuple(int(x) for x in f[4:10]))
        elif f[0] == "L" and f[2] == "B":
            groups[int(f[1])]["lat"].append(tuple(int(x) for x in f[4:8]))
    assert len(groups) == 1651 and len(points["N"]) == 48 and len(points["H"]) == 24
    return points, groups


@pytest.fixture(scope="module")
def table(tool):
    return M2.load_table(tool)


def frac24(num, den):
    assert den > 0 and (DEN * num) % den == 0, (num, den)
    return (DEN * num // den) % DEN


def full_group(points, gr):
    hexagonal = 143 <= gr["bns_parts"] <= 194
    table = points["H" if hexagonal else "N"]
    ops = {(table[p], (frac24(a, d), frac24(b, d), frac24(c, d)), tr) for p, a, b, c, d, tr in gr["ops"]}
    for v in gr["lat"][3:]:
        c = tuple(frac24(v[i], v[3]) for i in range(3))
        ops |= {(r, tuple((t[i] + c[i]) % DEN for i in range(3)), s) for r, t, s in list(ops)}
    return frozenset(ops)


CHUNKS = 6


@pytest.mark.sweep
@pytest.mark.parametrize("chunk", range(CHUNKS))
def test_published_groups_equal_spglib(published, table, chunk):
    points, groups = published
    recs, bns_to_og = table
    for g in M2.serials()[chunk::CHUNKS]:
        gr = groups[g]
        t = spglib.get_magnetic_spacegroup_type(g)
        assert (gr["bns"], gr["og"], gr["type"]) == (t["bns_number"], t["og_number"], t["type"]), g
        rec = recs[bns_to_og[g]]
        assert (gr["bns_symb"], gr["og_symb"]) == (rec["bns_symb"], rec["og_symb"]), g
        ours = full_group(points, gr)
        d = spglib.get_magnetic_symmetry_from_database(g)
        theirs = frozenset((tuple(int(v) for v in rot.flatten()), tuple(int(round(x * DEN)) % DEN for x in tr),
                            -1 if rev else 1)
                           for rot, tr, rev in zip(d["rotations"], d["translations"], d["time_reversals"]))
        if int(gr["bns"].split(".")[0]) in M2.TWO_ORIGINS:
            theirs = M2.shifted(theirs, M2.origin_1_to_2(int(gr["bns"].split(".")[0])))
        if g in M2.SPGLIB_TIME_REVERSAL_DIFFERS:
            assert M2.spatial(theirs) == M2.spatial(ours) and theirs != ours, g
        else:
            assert theirs == ours, (g, gr["bns_symb"])


# --- the routines that use the database, on the suite's own ----------------------

def test_database_users_run_on_the_built_database(tmp_path):
    """Set_Shubnikov_Group by number, BNS and OG symbol, the SHUBNIKOV line of
    a job file and a database description block of a control file
    (Read_Magnetic_Group_Lines) and a job file's magnetic structure
    (Read_Magnetic_Structure_File), all with MERIDEX as the README gives it
    after a build; the groups against spglib's."""
    folder = built_meridex()
    by_bns = {spglib.get_magnetic_spacegroup_type(u)["bns_number"]: u for u in range(1, 1652)}

    def spglib_set(g):
        uni = by_bns[g["bns_num"]]
        theirs = SG.spglib_set(uni)
        parent = int(g["bns_num"].split(".")[0])
        if parent in M2.TWO_ORIGINS:
            theirs = M2.shifted(theirs, M2.origin_1_to_2(parent))
        if g["type"] == 2:  # listed without the primed copies
            theirs = frozenset(o for o in theirs if o[2] == 1)
        return uni, theirs

    # by number first, for the OG symbol of a group whose symbols differ
    serials = [5, 541, 1023, 1230, 1651]
    by_number = SG.run([SG.request(str(n)) for n in serials], folder)
    og = next(g for g in by_number if g["og_symb"] != g["bns_symb"])
    (tmp_path / "job.txt").write_text("title\nSHUBNIKOV 1023 ! the cell as given\n")
    (tmp_path / "control.txt").write_text("\n".join(["Pnma1'   Magnetic Space Group (BNS)",
                                                    "Transform to standard: a,b,c;0,0,0  <--nonmagnetic setting"]))
    more = SG.run([SG.request("Pn'ma"), SG.request(og["og_symb"]), f"!lines {tmp_path / 'job.txt'} 1 2 vtl",
                   f"!lines {tmp_path / 'control.txt'} 1 2 database"], folder)
    groups = by_number + more
    for g in groups:
        assert not g["error"] and not g["symm_error"], (g["message"], g["symm_message"])
        uni, theirs = spglib_set(g)
        ours = SG.our_set(g)
        if uni in M2.SPGLIB_TIME_REVERSAL_DIFFERS:
            assert M2.spatial(ours) == M2.spatial(theirs), g["shub"]
        else:
            assert ours == theirs, g["shub"]
    assert [g["shub"] for g in groups] == serials + [541, og["shub"], 1023, groups[-1]["shub"]]
    assert groups[-1]["bns_symb"] == "Pnma1'" and groups[-1]["type"] == 2

    # a job file's phase: the group from the database, the atoms' multiplicities
    # from its operators
    (tmp_path / "mag.vtl").write_text("cell 5.5 6.5 7.5 90 90 90\nspgr Pn'ma\n"
                                      "ATOM Mn1 MMN3 0.1 0.25 0.3 0.5 0 Moment: 1 0 2\n"
                                      "ATOM Mn2 MMN3 0.11 0.12 0.13 0.5 -1 Moment: 0.5 0.5 0.5\n")
    (structure,) = MS.run([("mag.vtl",)], folder, tmp_path)
    assert not structure["error"], structure["message"]
    assert (structure["bns_symb"], structure["shub"]) == ("Pn'ma", 541)
    ops = MS.spatial_ops(by_bns[structure["bns_num"]])
    assert structure["multiplicity"] == len(ops)
    assert [a["mult"] for a in structure["atoms"].values()] == [MS.orbit_size(ops, a["x"])
                                                               for a in structure["atoms"].values()] == [4, 8]
