"""The older module's space-group record read back from unformatted files
written here with struct in the writer's layout: records framed by their
4-byte little-endian length before and after; record 1 numspg to num_gen
with lat_tr inside; each operator as two records (9 integers and 3 reals,
then its 50-character text); asym_unit; num_orbit; per orbit norb, its
40-character text and one record per position. Every field read back, extra
items of a record skipped, and truncated files and bad counts refused with
what was read kept. The driver is tests/legacy/crystallographic_symmetry/legacy_spacegroup_tool.cpp.
"""
import struct

import pytest

TOOL = "legacy_spacegroup_tool"


def frame(payload):
    return struct.pack("<i", len(payload)) + payload + struct.pack("<i", len(payload))


def text(s, n):
    return s.ljust(n)[:n].encode("ascii")


P21C = {
    "numspg": 14, "spg_symb": "P 1 21/c 1", "hall": "-P 2ybc", "crystalsys": "Monoclinic", "laue": "2/m",
    "pg": "2/m", "info": "b1", "setting": "Generated from Hall symbol", "hexagonal": False, "spg_lat": "P",
    "lattice_symbol": "mP", "lat_tr": [(0.0, 0.0, 0.0)], "bravais": "Primitive Lattice",
    "centre": "Centrosymmetric, -1 at origin", "centred": 2, "centre_coord": (0.0, 0.0, 0.0), "numops": 2,
    "num_gen": 1,
    "ops": [((1, 0, 0, 0, 1, 0, 0, 0, 1), (0.0, 0.0, 0.0), "x,y,z"),
            ((-1, 0, 0, 0, 1, 0, 0, 0, -1), (0.0, 0.5, 0.5), "-x,y+1/2,-z+1/2"),
            ((-1, 0, 0, 0, -1, 0, 0, 0, -1), (0.0, 0.0, 0.0), "-x,-y,-z"),
            ((1, 0, 0, 0, -1, 0, 0, 0, 1), (0.0, 0.5, 0.5), "x,-y+1/2,z+1/2")],
    "asym_unit": (0.0, 0.0, 0.0, 1.0, 0.25, 1.0),
    "orbits": [("4e", ["x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2"]),
               ("2d", ["1/2,0,1/2", "1/2,1/2,0"]), ("2a", ["0,0,0", "0,1/2,1/2"])],
}


def records(g, extra1=b"", true_value=-1, **override):
    """The records of g as a list of framed byte strings; override replaces
    a count as written (num_lat, multip, num_orbit, norb of orbit 1)."""
    num_lat = override.get("num_lat", len(g["lat_tr"]))
    multip = override.get("multip", len(g["ops"]))
    r1 = struct.pack("<i", g["numspg"]) + text(g["spg_symb"], 20) + text(g["hall"], 16) + \
        text(g["crystalsys"], 12) + text(g["laue"], 5) + text(g["pg"], 5) + text(g["info"], 5) + \
        text(g["setting"], 90) + struct.pack("<i", true_value if g["hexagonal"] else 0) + \
        text(g["spg_lat"], 1) + text(g["lattice_symbol"], 2) + struct.pack("<i", num_lat)
    for v in g["lat_tr"]:
        r1 += struct.pack("<3f", *v)
    r1 += text(g["bravais"], 51) + text(g["centre"], 80) + struct.pack("<i", g["centred"]) + \
        struct.pack("<3f", *g["centre_coord"]) + struct.pack("<3i", g["numops"], multip, g["num_gen"]) + extra1
    out = [r1]
    for rot, tr, t in g["ops"]:
        # Column by column.
        cols = [rot[3 * i + j] for j in range(3) for i in range(3)]
        out.append(struct.pack("<9i3f", *cols, *tr))
        out.append(text(t, 50))
    out.append(struct.pack("<6f", *g["asym_unit"]))
    out.append(struct.pack("<i", override.get("num_orbit", len(g["orbits"]))))
    for k, (label, pos) in enumerate(g["orbits"]):
        out.append(struct.pack("<i", override.get("norb", len(pos)) if k == 0 else len(pos)))
        out.append(text(label, 40))
        out += [text(p, 40) for p in pos]
    return [frame(r) for r in out]


def read(tool, tmp_path, recs, name="spg.bin"):
    path = tmp_path / name
    path.write_bytes(b"".join(recs) if isinstance(recs, list) else recs)
    line = tool(TOOL, input_text=f"readbin|{path}\n").rstrip("\n")
    return dict(item.split("=", 1) for item in line.split("\t") if item)


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def floats(s):
    return [f32(float(x)) for x in s.split()] if s else []


def check_scalars(res, g):
    assert int(res["numspg"]) == g["numspg"]
    for k in ("spg_symb", "hall", "crystalsys", "laue", "pg", "info", "setting", "spg_lat", "lattice_symbol"):
        assert res[k] == g[k], k
    assert res["hexagonal"] == ("1" if g["hexagonal"] else "0")
    assert res["generalized_hall"] == ""


def check_record(res, g):
    check_scalars(res, g)
    for k in ("bravais", "centre"):
        assert res[k] == g[k], k
    assert int(res["num_lat"]) == len(g["lat_tr"])
    assert floats(res["lat_tr"]) == [f32(x) for v in g["lat_tr"] for x in v]
    assert (int(res["centred"]), int(res["numops"]), int(res["num_gen"])) == (g["centred"], g["numops"], g["num_gen"])
    assert tuple(floats(res["centre_coord"])) == g["centre_coord"]
    assert int(res["multip"]) == len(g["ops"]) == int(res["symop_size"])
    got = [tuple(int(float(x)) if i < 9 else float(x) for i, x in enumerate(o.split()))
           for o in res["symop"].split(";")] if res["symop"] else []
    assert got == [rot + tr for rot, tr, _ in g["ops"]]
    assert res["symb_op"].split(";") == [t for _, _, t in g["ops"]] or not g["ops"]
    assert tuple(floats(res["asym_unit"])) == g["asym_unit"]


def check_orbits(res, g):
    assert int(res["num_orbit"]) == len(g["orbits"])
    got = [o.split("#") for o in res["orbits"].split(";")] if res["orbits"] else []
    assert got == [["0", str(len(pos)), label, *pos] for label, pos in g["orbits"]]


def test_record_read_back_field_by_field(tool, tmp_path):
    res = read(tool, tmp_path, records(P21C))
    assert res["ok"] == "1" and res["error"] == "0"
    check_record(res, P21C)
    check_orbits(res, P21C)


@pytest.mark.parametrize("variant", ["centred", "no operators", "no orbits", "extra items", "logical 1"])
def test_layout_variants(tool, tmp_path, variant):
    g = dict(P21C)
    kw = {}
    if variant == "centred":
        g.update(spg_lat="R", hexagonal=True, lat_tr=[(0, 0, 0), (2 / 3, 1 / 3, 1 / 3), (1 / 3, 2 / 3, 2 / 3)])
    elif variant == "no operators":
        g.update(ops=[])
    elif variant == "no orbits":
        g.update(orbits=[])
    elif variant == "extra items":
        # More items in record 1 than it holds fields: skipped.
        kw["extra1"] = b"\x01\x02\x03\x04 trailing items"
    elif variant == "logical 1":
        g.update(hexagonal=True)
        kw["true_value"] = 1
    res = read(tool, tmp_path, records(g, **kw))
    assert res["ok"] == "1"
    check_record(res, g)
    check_orbits(res, g)


def test_even_logical_reads_false_and_negative_orbit_count_ends(tool, tmp_path):
    g = dict(P21C, hexagonal=True)
    res = read(tool, tmp_path, records(g, true_value=2, num_orbit=-3)[:-10])
    assert res["ok"] == "1" and res["hexagonal"] == "0" and res["num_orbit"] == "0" and res["orbits"] == ""


def test_truncated_files_keep_what_was_read(tool, tmp_path):
    recs = records(P21C)
    # Cut after record 1: scalars and centring filled, operators allocated.
    res = read(tool, tmp_path, recs[:1])
    assert res["ok"] == "0"
    check_scalars(res, P21C)
    assert res["bravais"] == P21C["bravais"] and res["multip"] == "4" and res["symop_size"] == "4"
    assert res["symop"].split(";")[0] == "0 0 0 0 0 0 0 0 0 0 0 0"
    # Cut inside an operator text, after the first operator, before the orbits,
    # inside the orbits, and inside one record's bytes.
    whole = b"".join(recs)
    for cut in (recs[:4], recs[:2], recs[:10], recs[:13], whole[:len(whole) - 5], whole[:3], b""):
        res = read(tool, tmp_path, cut)
        assert res["ok"] == "0"
    res = read(tool, tmp_path, recs[:14])
    check_record(res, P21C)
    assert res["num_orbit"] == "3"
    assert res["orbits"].split(";")[0].split("#")[:4] == ["0", "4", "4e", "x,y,z"]
    # Short records: an operator record of 44 bytes, a text of 49.
    short = list(recs)
    short[1] = frame(struct.pack("<9i2f", 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0))
    assert read(tool, tmp_path, short)["ok"] == "0"
    short = list(recs)
    short[2] = frame(text("x,y,z", 49))
    assert read(tool, tmp_path, short)["ok"] == "0"
    # Length marks that differ.
    bad = bytearray(whole)
    bad[len(recs[0]) - 1] ^= 1
    res = read(tool, tmp_path, bytes(bad))
    assert res["ok"] == "0" and res["numspg"] == "0"


@pytest.mark.parametrize("override", [
    {"num_lat": 2}, {"num_lat": -1}, {"num_lat": 2 ** 31 - 1}, {"multip": -1}, {"multip": 49},
    {"multip": 2 ** 31 - 1}, {"num_orbit": 27}, {"norb": 49}, {"norb": -1},
])
def test_bad_counts_refused(tool, tmp_path, override):
    res = read(tool, tmp_path, records(P21C, **override))
    assert res["ok"] == "0"
    check_scalars(res, P21C)
    if "num_lat" in override:
        assert res["lat_tr"] == "absent" and res["symop_size"] == "absent"
    elif "multip" in override:
        assert res["symop_size"] == "absent" and res["bravais"] == P21C["bravais"]
    else:
        check_record(res, P21C)
