"""Magnetic space groups built from the older magnetic database by number or
symbol, checked against spglib 2.0.2's magnetic groups (matched by BNS
number) and, for a change of setting, against numpy. The database is the
one the build makes (<build>/share/vantelo08 for MERIDEX)."""
import subprocess
from fractions import Fraction

import numpy as np
import pytest
import spglib

import magnetic_reference as M2
from conftest import build_dir, tool_env

DEN = M2.DEN
ID = (1, 0, 0, 0, 1, 0, 0, 0, 1)
MINUS_ID = (-1, 0, 0, 0, -1, 0, 0, 0, -1)
ENV_MESSAGE = (" => The MERIDEX environment variable is not defined! \\r\\n"
               "    This is needed for localizing the data base: magnetic_data.txt\\r\\n"
               "    that should be within the %MERIDEX%/Databases directory")
HEAD = ["shub", "bns_num", "og_num", "bns_symb", "og_symb", "pg", "type", "parent_num", "parent_symb", "std",
        "mcif", "cell", "constr", "trn_from_parent", "trn_to_std", "trn_from_std", "system", "lattice_type",
        "lattice_symbol", "num_lat", "num_alat", "centred", "centre_text", "centre", "num_ops", "multiplicity"]


def run(lines, meridex=None):
    """One group per request line: (error flag, message, symmetry flag, head, lattice, anti, ops)."""
    exe = build_dir() / "test-tools" / "legacy_shubnikov_group_tool"
    if not exe.exists():
        pytest.fail(f"test tool {exe} was not built")
    env = {k: v for k, v in tool_env().items() if k != "MERIDEX"}
    if meridex is not None:
        env["MERIDEX"] = str(meridex)
    res = subprocess.run([str(exe)], input="\n".join(lines) + "\n", capture_output=True, text=True, env=env,
                         check=False)
    assert res.returncode == 0, res.stderr
    groups, cur = [], None
    for line in res.stdout.splitlines():
        f = line.split("\t")
        if f[0] == "E":
            cur = {"error": f[1] == "1", "message": f[2], "symm_error": f[3] == "1", "symm_message": f[4],
                   "lat": [], "alat": [], "ops": []}
        elif f[0] == "H":
            cur.update(dict(zip(HEAD, f[1:])))
            for k in ("shub", "type", "parent_num", "num_lat", "num_alat", "centred", "num_ops", "multiplicity"):
                cur[k] = int(cur[k])
            cur["centre"] = tuple(float(x) for x in cur["centre"].split())
        elif f[0] == "L":
            cur["lat"].append(tuple(float(x) for x in f[2].split()))
        elif f[0] == "A":
            cur["alat"].append(tuple(float(x) for x in f[2].split()))
        elif f[0] == "O":
            cur["ops"].append({"rot": tuple(int(x) for x in f[2].split()), "tr": tuple(float(x) for x in f[3].split()),
                               "phas": float(f[4]), "mrot": tuple(int(x) for x in f[5].split()),
                               "xyz": f[6], "mxyz": f[7]})
        elif f[0] == "END":
            groups.append(cur)
    return groups


def request(text, setting="", parent="-", mcif="", to_std=""):
    return "\t".join([text, setting, parent, mcif, to_std])


def t24(tr):
    return tuple(int(round(x * DEN)) % DEN for x in tr)


def our_set(g):
    return frozenset((o["rot"], t24(o["tr"]), int(round(o["phas"]))) for o in g["ops"])


def spglib_set(uni):
    d = spglib.get_magnetic_symmetry_from_database(uni)
    return frozenset((tuple(int(v) for v in r.flatten()), t24(t), -1 if rev else 1)
                     for r, t, rev in zip(d["rotations"], d["translations"], d["time_reversals"]))


@pytest.fixture(scope="module")
def by_bns():
    return {spglib.get_magnetic_spacegroup_type(u)["bns_number"]: u for u in range(1, 1652)}


@pytest.mark.sweep
def test_groups_equal_spglib(meridex, by_bns):
    serials = M2.serials()
    groups = run([request(str(f)) for f in serials], meridex)
    systems = [(7, "Triclinic"), (98, "Monoclinic"), (660, "Orthorhombic"), (1230, "Tetragonal"),
               (1338, "Trigonal"), (1502, "Hexagonal"), (1651, "Cubic")]
    for f, g in zip(serials, groups):
        assert not g["error"], (f, g["message"])
        uni = by_bns[g["bns_num"]]
        t = spglib.get_magnetic_spacegroup_type(uni)
        assert (g["shub"], g["type"], g["og_num"]) == (f, t["type"], t["og_number"]), f
        assert g["system"] == next(name for top, name in systems if f <= top), f
        theirs = spglib_set(uni)
        parent = int(g["bns_num"].split(".")[0])
        if parent in M2.TWO_ORIGINS:
            theirs = M2.shifted(theirs, M2.origin_1_to_2(parent))
        ours = our_set(g)
        assert len(g["ops"]) == g["multiplicity"] and len(ours) == g["multiplicity"], f
        if g["type"] == 2:
            # listed once each, without time reversal; the primed copies are implied
            assert g["multiplicity"] * 2 == len(theirs) and g["num_alat"] == 0, f
            theirs = frozenset(o for o in theirs if o[2] == 1)
        if uni in M2.SPGLIB_TIME_REVERSAL_DIFFERS:
            assert M2.spatial(ours) == M2.spatial(theirs), f
        else:
            assert ours == theirs, (f, g["bns_symb"])
        pure = [o for o in theirs if o[0] == ID and o[1] != (0, 0, 0) and o[2] == 1]
        anti = [o for o in theirs if o[0] == ID and o[2] == -1]
        assert g["num_lat"] - 1 == len(pure), f
        assert {t24(v) for v in g["lat"][1:]} == {o[1] for o in pure}, f
        if g["type"] != 2 and uni not in M2.SPGLIB_TIME_REVERSAL_DIFFERS:
            assert g["num_alat"] == len(anti) and {t24(v) for v in g["alat"]} == {o[1] for o in anti}, f
        inversions = {o[1] for o in theirs if o[0] == MINUS_ID and o[2] == 1}
        v = g["multiplicity"] // g["num_lat"]
        if g["centred"] == 2:
            assert (0, 0, 0) in inversions and g["num_ops"] == v // 2 and g["centre"] == (0, 0, 0), f
            assert g["centre_text"] == "Centrosymmetric, -1@the origin", f
        elif g["centred"] == 0:
            assert t24(2 * c for c in g["centre"]) in inversions and g["num_ops"] == v, f
            assert g["centre_text"] == "Centrosymmetric, -1 not @the origin", f
        else:
            assert g["centred"] == 1 and not inversions and g["num_ops"] == v, f
            assert g["centre_text"] == "Non-Centrosymmetric", f


def test_numbers_symbols_and_messages(meridex):
    cases = [
        ("5", None), ("62", None), ("P2_1'/c'", None), ("P6_3/mmc", None), ("Fd-3m", None), ("Pnma1'", None),
        ("P_a2_1/c", None),
        ("0", " => The number of the Shubnikov group:    0 is illegal!"),
        ("1652", " => The number of the Shubnikov group: 1652 is illegal!"),
        ("-7", " => The number of the Shubnikov group:   -7 is illegal!"),
        ("Xyz", " => The BNS symbol: Xyz is illegal!"),
        ("14.75", " => The BNS symbol: 14.75 is illegal!"),
        (" Pnma", " => The BNS symbol:  Pnma is illegal!"),
        ("pnma", " => The BNS symbol: pnma is illegal!"),
    ]
    groups = run([request(t) for t, _ in cases], meridex)
    by = {t: g for (t, _), g in zip(cases, groups)}
    for (t, msg), g in zip(cases, groups):
        if msg is None:
            assert not g["error"] and g["message"] == "", t
        else:
            assert g["error"] and g["message"] == msg, t
            assert g["shub"] == 0 and g["cell"] == "1" and g["ops"] == [] and g["multiplicity"] == 0, t
    assert by["5"]["shub"] == 5 and by["5"]["system"] == "Triclinic"
    assert by["62"]["shub"] == 62 and by["62"]["system"] == "Monoclinic"
    pg = {t: by[t]["pg"] for t in ("P2_1'/c'", "P6_3/mmc", "Fd-3m", "Pnma1'", "P_a2_1/c")}
    assert pg == {"P2_1'/c'": "2'/m'", "P6_3/mmc": "6/mmm", "Fd-3m": "m-3m", "Pnma1'": "mmm1'",
                  "P_a2_1/c": "2/m1'"}
    grey = by["Pnma1'"]
    assert (grey["type"], grey["parent_symb"], grey["parent_num"], grey["num_alat"]) == (2, "Pnma", 62, 0)
    four = by["P_a2_1/c"]
    assert four["type"] == 4 and four["lattice_type"] == "P_a" and four["lattice_symbol"] == "P_a"
    assert four["parent_num"] == int(four["og_num"].split(".")[0]) and four["num_alat"] >= 1
    for g in groups[:7]:
        assert (g["std"], g["mcif"], g["cell"], g["constr"]) == ("1", "0", "1", "0")
        assert (g["trn_to_std"], g["trn_from_std"], g["trn_from_parent"]) == ("a,b,c;0,0,0", "a,b,c;0,0,0", "")


def test_parent_texts_settings_and_operator_texts(meridex):
    groups = run([request("Pnma", parent="Pnma 62 a,b,c;0,0,0"), request("Pnma", parent="  Pnma  a,b,c;0,0,0"),
                  request("Pnma", setting="a,b,c;0,0,0   "), request("Pnma", setting=" a,b,c;0,0,0"),
                  request("Pnma", mcif="1"), request("Pnma", mcif="0")], meridex)
    a, b, same, lead, mcif, plain = groups
    assert (a["parent_symb"], a["parent_num"], a["trn_from_parent"]) == ("Pnma", 62, "a,b,c;0,0,0")
    assert (b["parent_symb"], b["parent_num"], b["trn_from_parent"]) == ("Pnma", 0, "a,b,c;0,0,0")
    assert same["std"] == "1" and our_set(same) == our_set(plain)
    # a leading blank counts as a change of setting, here to the same cell
    assert not lead["error"] and our_set(lead) == our_set(plain)
    assert mcif["mcif"] == "1" and our_set(mcif) == our_set(plain)
    for m, p in zip(mcif["ops"], plain["ops"]):
        assert m["xyz"] == p["xyz"] and " " not in m["xyz"]
        assert m["mxyz"] == p["mxyz"].replace("u", "mx").replace("v", "my").replace("w", "mz")
    assert plain["ops"][0]["xyz"] == "x,y,z" and plain["ops"][0]["mxyz"] == "u,v,w"


def test_setting_change_transforms_the_operators(meridex):
    plain, new = run([request("P4/mmm"), request("P4/mmm", setting="a-b,a+b,c;0,0,0")], meridex)
    assert not new["error"] and not new["symm_error"], new["symm_message"]
    p = np.array([[1, 1, 0], [-1, 1, 0], [0, 0, 1]])  # columns: the new basis vectors
    q = np.linalg.inv(p)
    want = set()
    centrings = [np.array(v) for v in ([0, 0, 0], [0.5, 0.5, 0])]  # old lattice points in the new cell
    for o in plain["ops"]:
        w = np.array(o["rot"]).reshape(3, 3)
        rot = tuple(int(round(x)) for x in (q @ w @ p).flatten())
        for c in centrings:
            want.add((rot, t24(q @ np.array(o["tr"]) + c), int(round(o["phas"]))))
    assert our_set(new) == frozenset(want)
    assert new["multiplicity"] == 2 * plain["multiplicity"]


def test_database_read_once_and_missing(meridex):
    g = run([request("5"), "!unset", request("62"), "!free", request("5")], meridex)
    assert not g[0]["error"] and not g[1]["error"] and g[1]["shub"] == 62
    # the database module's message, cut to the module's 150 characters
    cut = ENV_MESSAGE.replace("\\r", "\r").replace("\\n", "\n")[:150].rstrip()
    assert g[2]["error"] and g[2]["message"] == cut.replace("\r", "\\r").replace("\n", "\\n")
    assert g[2]["ops"] == [] and g[2]["cell"] == "1"


def test_entries_that_do_not_fit_fail_cleanly(legacy_test_databases):
    # The seeded synthetic database holds entries whose general position
    # has fewer operators than its positions times its lattice points, or no
    # positions at all: each such entry fails and nothing is written past the
    # operators allocated; every other entry has its operators whole.
    synthetic = legacy_test_databases / "synthetic"
    groups = run([request(str(f)) for f in range(1, 1652)], synthetic)
    failed = 0
    for f, g in enumerate(groups, start=1):
        if g["error"]:
            failed += 1
            assert g["message"] == f" => Inconsistent database entry: {f}", f
            assert g["ops"] == [] and g["multiplicity"] == 0, f
        else:
            assert len(g["ops"]) == g["multiplicity"] >= g["num_lat"] * (g["num_ops"] or 1), f
    assert 0 < failed < 1651
