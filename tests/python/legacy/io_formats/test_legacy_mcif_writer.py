"""Magnetic CIF files written by the older structure-file module, read by
gemmi: every loop holds as many values as names, the operators of groups
built from the older magnetic database the build makes (<build>/share/vantelo08
for MERIDEX) equal spglib 2.0.2's magnetic operations and read
back through the module's magnetic CIF reader, and the cell, sites,
occupancies, moments, representations and propagation vectors read back
within the written precision."""
import math
import subprocess

import gemmi
import numpy as np
import pytest
import spglib

import magnetic_reference as M2
import test_legacy_mcif_group as MG
from conftest import build_dir, tool_env

# one group of each type, centred and grey ones, every crystal system, two
# origins, and groups where spglib's time reversal differs from the symbol
SAMPLE = [1, 2, 3, 4, 7, 13, 31, 101, 118, 139, 235, 500, 661, 700, 1230, 1242, 1300, 1338, 1402, 1450, 1502,
          1600, 1651]


@pytest.fixture(scope="module")
def by_bns():
    return {spglib.get_magnetic_spacegroup_type(u)["bns_number"]: u for u in range(1, 1652)}


def write(path, commands, meridex=None):
    """Writes the structure the tool commands describe; gemmi's block of it."""
    exe = build_dir() / "test-tools" / "legacy_mcif_writer_tool"
    if not exe.exists():
        pytest.fail(f"test tool {exe} was not built")
    env = {k: v for k, v in tool_env().items() if k != "MERIDEX"}
    if meridex is not None:
        env["MERIDEX"] = str(meridex)
    res = subprocess.run([str(exe), str(path)], input="\n".join(commands + ["write"]) + "\n", capture_output=True,
                         text=True, env=env, check=False)
    assert res.returncode == 0, res.stderr
    assert res.stdout.splitlines()[-1] == "error 0 ", res.stdout
    doc = gemmi.cif.read(str(path))  # refuses a loop whose values do not fill its rows
    assert len(doc) == 1
    block = doc.sole_block()
    for item in block:
        if item.loop is not None:
            assert len(item.loop.values) == item.loop.width() * item.loop.length(), item.loop.tags
    return block


def column(block, tag):
    return [gemmi.cif.as_string(v) for v in block.find_values(tag)]


def numbers(block, tag):
    return [gemmi.cif.as_number(v) for v in block.find_values(tag)]


def value(block, tag):
    return gemmi.cif.as_string(block.find_value(tag))


def t24(tr):
    return tuple(int(round(x * M2.DEN)) % M2.DEN for x in tr)


def spglib_set(uni):
    d = spglib.get_magnetic_symmetry_from_database(uni)
    return frozenset((tuple(int(v) for v in r.flatten()), t24(t), -1 if rev else 1)
                     for r, t, rev in zip(d["rotations"], d["translations"], d["time_reversals"]))


def written_operators(block):
    """(R, t, T) of each .xyz value, and the moment matrix of its .mxmymz value."""
    ops = []
    for xyz, mxyz in zip(column(block, "_space_group_symop_magn_operation.xyz"),
                         column(block, "_space_group_symop_magn_operation.mxmymz")):
        op = M2.triplet(xyz)
        m = M2.triplet(mxyz.replace("mx", "x").replace("my", "y").replace("mz", "z") + ",1")
        ops.append((op, m[0]))
    return ops


def test_group_operators_equal_spglib(meridex, by_bns, tmp_path):
    for serial in SAMPLE:
        block = write(tmp_path / f"g{serial}.mcif", [f"group {serial}"], meridex)
        bns = value(block, "_space_group.magn_number_BNS")
        uni = by_bns[bns]
        t = spglib.get_magnetic_spacegroup_type(uni)
        assert value(block, "_space_group.magn_number_OG") == t["og_number"], serial
        assert int(value(block, "_parent_space_group.IT_number")) > 0
        assert value(block, "_magnetic_space_group_standard_setting") == "yes"
        ids = column(block, "_space_group_symop_magn_operation.id")
        assert ids == [str(i) for i in range(1, len(ids) + 1)], serial
        ops = written_operators(block)
        for (r, _, s), m in ops:
            # the moment part is the time reversal times det(R) times R; a
            # grey group allows no moment (0,0,0)
            rot = np.array(r).reshape(3, 3)
            want = 0 * rot if t["type"] == 2 else s * round(np.linalg.det(rot)) * rot
            assert tuple(want.flatten()) == m, (serial, r, s, m)
        ours = frozenset(op for op, _ in ops)
        assert len(ours) == len(ops), serial
        if serial == 1300:
            # R3c1' (BNS 161.70), a grey group: its 18 operators and their
            # 18 time-reversed copies (the 18 alone were written before)
            assert bns == "161.70" and len(ops) == 36 == len(spglib_set(uni))
        theirs = spglib_set(uni)
        parent = int(bns.split(".")[0])
        if parent in M2.TWO_ORIGINS:
            theirs = M2.shifted(theirs, M2.origin_1_to_2(parent))
        if uni in M2.SPGLIB_TIME_REVERSAL_DIFFERS:
            assert M2.spatial(ours) == M2.spatial(theirs), serial
        else:
            assert ours == theirs, (serial, bns)


# a cell of each crystal system, by the database's sequence numbers
SYSTEM_CELLS = [(7, "5.1 6.2 7.3 81 97 103"), (98, "5.1 6.2 7.3 90 97 90"), (660, "5.1 6.2 7.3 90 90 90"),
                (1230, "5.1 5.1 7.3 90 90 90"), (1502, "5.1 5.1 7.3 90 90 120"), (1651, "5.1 5.1 5.1 90 90 90")]


def read_back(tool, path):
    """What Read_Magnetic_CIF gives for a file: E, G, C fields and the operators."""
    out = {"O": []}
    for line in tool("legacy_mcif_reader_tool", str(path)).splitlines():
        tag, *f = line.split("\t")
        if tag == "O":
            out["O"].append(((tuple(int(v) for v in f[0:9]), t24(float(v) for v in f[9:12]), int(f[21])),
                             tuple(int(v) for v in f[12:21])))
        else:
            out[tag] = f
    return out


def test_database_groups_read_back(meridex, by_bns, tool, tmp_path):
    # each group written with a cell of its system and read again: numbers,
    # symbols, parent, cell and the operators with their moment parts
    for serial in SAMPLE:
        cell = next(c for top, c in SYSTEM_CELLS if serial <= top)
        path = tmp_path / f"r{serial}.mcif"
        block = write(path, [f"group {serial}", f"mcell {cell}"], meridex)
        back = read_back(tool, path)
        assert back["E"] == ["0", ""], (serial, back["E"])
        g = back["G"]
        assert g[0] == value(block, "_space_group.magn_number_BNS") and g[2] == value(block, "_space_group.magn_number_OG")
        assert g[1] == value(block, "_space_group.magn_name_BNS") and g[3] == value(block, "_space_group.magn_name_OG")
        assert g[5] == value(block, "_parent_space_group.name_H-M") and g[6] == value(block, "_parent_space_group.IT_number")
        assert g[7] == "1" and g[8] == "1", serial
        assert np.allclose([float(v) for v in back["C"][:6]], [float(v) for v in cell.split()])
        written = written_operators(block)
        assert int(g[13]) == len(written) == len(back["O"]), serial
        t = spglib.get_magnetic_spacegroup_type(by_bns[g[0]])["type"]
        assert int(g[16]) == t, serial
        if t == 2:
            # a grey group is written whole, each operator also with the time
            # reversal; its moment parts, zero in the file as in the
            # database, are made again by the reader
            assert {op for op, _ in back["O"]} == {op for op, _ in written}, serial
        else:
            assert set(back["O"]) == set(written), serial


STRUCTURE = [
    "group 62",
    "mcell 10.5 6.25 7.125 90 101.5 90 0.001 0.0005 0.002 0 0.03 0",
    "cell 4 4 4 90 90 90",
    "set moment_constraints 1",
    "irrep mGM1+ 1 0 general primary 0",
    "irrep mY2 2 1 special~axis secondary 3",
    "irrep - 4 0 - - 0",
    "kvec k1 0.5 0 0",
    "kvec k2 0.333333 -0.25 1",
    # label sfac wyck mult, x, s.u., occ socc biso sbiso moment, m, s.u., info
    "atom Fe1_extra_long Fe3+ c 4 0.1 0.25 -0.3 0.001 0 0.002 0.5 0.01 0.8 0.05 99 1.5 0 -2 0.1 0 0.05"
    " Fe1_extra_long mx,0,mz",
    "atom O1 O - 8 0.2 0.1 0.4 0 0 0 0.5 0 1.2 0 0 0 0 0 0 0 0 None",
    "atom Mn2 Mn b 0 -0.125 0.5 0 0 0 0 0.75 0 0 0 2 0 0 -3.5 0 0 -1 Mn2  mx my 0",
]


def test_structure_read_back_by_gemmi(meridex, tmp_path):
    block = write(tmp_path / "s.mcif", STRUCTURE, meridex)
    assert block.name in ("", "#")  # gemmi's name of the empty "data_" block
    # the magnetic cell, since the group came with one
    cell = [numbers(block, f"_cell_length_{x}")[0] for x in "abc"] + \
           [numbers(block, f"_cell_angle_{x}")[0] for x in ("alpha", "beta", "gamma")]
    assert np.allclose(cell, [10.5, 6.25, 7.125, 90, 101.5, 90], atol=1e-6)
    assert value(block, "_cell_length_a").strip() == "10.5000(10)"

    # representations: a "?" wherever a column has no positive value
    assert list(block.find_values("_irrep_id")) == ["mGM1+", "mY2", "?"]
    assert list(block.find_values("_small_irrep_dimension")) == ["?", "1", "?"]
    assert list(block.find_values("_irrep_modes_number")) == ["?", "3", "?"]
    assert list(block.find_values("_irrep_direction_type")) == ["general", "'special axis'", "?"]
    assert list(block.find_values("_irrep_action")) == ["primary", "secondary", "?"]
    assert numbers(block, "_irrep_dimension") == [1, 2, 4]

    assert column(block, "_magnetic_propagation_vector_seq_id") == ["k1", "k2"]
    assert column(block, "_magnetic_propagation_vector_kxkykz") == ["1/2,0,0", "1/3,-1/4,1"]

    # constraint rows of the atoms whose text has at least 8 characters; a
    # row of three words is joined by commas
    assert column(block, "_magnetic_atom_site_moment_symmetry_constraints_label") == ["Fe1_extra_long", "Mn2"]
    assert column(block, "_atom_site_magnetic_moment_symmetry_constraints_mxmymz") == ["mx,0,mz", "mx,my,0"]

    labels = column(block, "_atom_site_label")
    assert labels == ["Fe1_extra_long", "O1", "Mn2"]
    assert column(block, "_atom_site_type_symbol") == ["Fe3+", "O", "Mn"]
    xyz = np.array([numbers(block, f"_atom_site_fract_{c}") for c in "xyz"]).T
    assert np.allclose(xyz, [[0.1, 0.25, -0.3], [0.2, 0.1, 0.4], [-0.125, 0.5, 0]], atol=1e-6)
    u = numbers(block, "_atom_site_U_iso_or_equiv")
    assert np.allclose(u, [0.8 / (8 * math.pi ** 2), 1.2 / (8 * math.pi ** 2), 0], atol=1e-4)
    # the chemical occupancy: the library's times 8 operators over mult; mult 0 unscaled
    assert np.allclose(numbers(block, "_atom_site_occupancy"), [1.0, 0.5, 0.75], atol=1e-6)
    assert numbers(block, "_atom_site_symmetry_multiplicity") == [4, 8, 0]
    assert list(block.find_values("_atom_site_Wyckoff_label")) == ["c", "?", "b"]

    # moments of the atoms whose moment is not below 0.01
    assert column(block, "_atom_site_moment_label") == ["Fe1_extra_long", "Mn2"]
    m = np.array([numbers(block, f"_atom_site_moment_crystalaxis_{c}") for c in "xyz"]).T
    assert np.allclose(m[0], [1.5, 0, -2], atol=1e-6)
    assert np.allclose(m[1, :2], [0, 0], atol=1e-6) and math.isnan(m[1, 2])  # a negative s.u.: "?"


def test_edge_structures_parse(tmp_path):
    # no group at all, no cell; blank and awkward texts in every loop
    cases = {
        "empty": ["set cell_given 0"],
        "cell only": ["set cell_given 0", "cell 3 4 5 90 90 120 -0.1 0 0 0 0 0"],
        "texts": ["set cell_given 1", "mcell 5 5 5 90 90 90", "set moment_constraints 1",
                  "irrep loop_ 1 0 data_x _name 0", "irrep #1 2 2 'a~b' ;x 2", "kvec - 0.123456 0 0",
                  "kvec data_k 0 0 0", "atom - - - 0 0 0 0 0 0 0 1 0 0 0 1 1 1 1 0 0 0 x",
                  "atom Mn~2 Mn - 2 0 0 0 0 0 0 1 0 0 0 1 0 0 1 0 0 0 Mn2~~mx~my~mz",
                  "atom 'quoted' Fe - 1 1e6 -1e6 0 0 0 0 1 0 0 0 1 -1e6 1e6 0 0 0 0 onlyoneword",
                  "atom Fe-1 Fe3+ a 1 -0.1234567 -0.5 -0.5 0.0000001 0.0000001 0 1 0 0 0 1 -1 -1 -1 0 0 0"],
    }
    blocks = {name: write(tmp_path / f"{name.replace(' ', '_')}.mcif", commands) for name, commands in cases.items()}
    for name, block in blocks.items():
        assert value(block, "_magnetic_space_group_standard_setting") == "no", name
        assert list(block.find_values("_space_group_symop_magn_operation.xyz")) == [], name
    empty = blocks["empty"]
    assert empty.find_value("_cell_length_a") is None
    assert list(empty.find_values("_irrep_modes_number")) == ["?"]
    assert list(empty.find_values("_atom_site_label")) == [] and list(empty.find_values("_atom_site_moment_label")) == []
    # texts that would read as something else are quoted, blank ones "?"
    texts = blocks["texts"]
    assert list(texts.find_values("_irrep_id")) == ["'loop_'", "'#1'"]
    assert list(texts.find_values("_irrep_direction_type")) == ["'data_x'", "\"'a b'\""]
    assert list(texts.find_values("_irrep_action")) == ["'_name'", "';x'"]
    assert list(texts.find_values("_irrep_modes_number")) == ["?", "2"]
    labels = ["?", "'Mn 2'", "\"'quoted'\"", "Fe-1"]
    assert list(texts.find_values("_atom_site_label")) == labels
    assert list(texts.find_values("_atom_site_moment_label")) == labels
    assert list(texts.find_values("_magnetic_propagation_vector_seq_id")) == ["?", "'data_k'"]
    assert column(texts, "_magnetic_propagation_vector_kxkykz") == ["0.1235,0,0", "0,0,0"]
    # a value text longer than its field is written whole
    assert numbers(texts, "_atom_site_fract_x")[3] == pytest.approx(-0.1234567, abs=1e-9)
    assert list(texts.find_values("_atom_site_fract_x"))[3] == "-0.12345670(10)"
    assert column(texts, "_magnetic_atom_site_moment_symmetry_constraints_label") == ["Mn2", "onlyoneword"]
    assert list(texts.find_values("_atom_site_magnetic_moment_symmetry_constraints_mxmymz")) == ["mx,my,mz", "?"]
    # a negative s.u. leaves no value text: "?"
    cell = blocks["cell only"]
    assert list(cell.find_values("_cell_length_a")) == ["?"] and numbers(cell, "_cell_length_b") == [4.0]


# spglib groups of every type (700 grey, 101 and 1651 with time-reversed
# operators, 118, 1242 and 1338 with anti-translations)
ROUND_TRIP = [101, 118, 661, 700, 1242, 1338, 1600, 1651]
ROUND_TRIP_ATOMS = [("Fe1", (0.1, 0.2, 0.3), (1.5, -0.25, 2.0)), ("Mn_site_2", (0.5, 0.0, 0.25), (0.0, 3.0, 0.0)),
                    ("O1", (0.3, 0.15, 0.05), None)]


def gemmi_mcif(path, uni):
    """A magnetic CIF of spglib's group uni written by gemmi: the operators
    up to the centrings, the centring loop, a cell, sites and moments."""
    ops = MG.spglib_ops(uni)
    cents = sorted({(t, s) for r, t, s in ops if r == MG.ID}, key=lambda c: (c != ((0, 0, 0), 1), c))
    reps, covered = [], set()
    for r, t, s in sorted(ops, key=lambda o: (o[0] != MG.ID, o[1], o[2] != 1)):
        if (r, t, s) not in covered:
            reps.append((r, t, s))
            covered |= {(r, tuple((a + b) % M2.DEN for a, b in zip(t, tc)), s * sc) for tc, sc in cents}
    doc = gemmi.cif.Document()
    b = doc.add_new_block(f"g{uni}")
    # (each loop filled before the next is made: making one moves the others)
    for k, v in zip(("length_a", "length_b", "length_c", "angle_alpha", "angle_beta", "angle_gamma"),
                    SYSTEM_CELLS[-1][1].split()):
        b.set_pair("_cell_" + k, v)
    for loop, rows in (("_space_group_symop_magn_operation.", reps), ("_space_group_symop_magn_centering.",
                                                                    [(MG.ID, t, s) for t, s in cents])):
        lp = b.init_loop(loop, ["id", "xyz", "mxmymz"])
        for k, (r, t, s) in enumerate(rows, 1):
            lp.add_row([str(k), f"{MG.op_text(r, t)},{s:+d}", MG.op_text(MG.moment_rot(r, s), prefix="m")])
    sites = b.init_loop("_atom_site_", ["label", "type_symbol", "fract_x", "fract_y", "fract_z"])
    for label, x, _ in ROUND_TRIP_ATOMS:
        sites.add_row([label, label[:2].rstrip("_"), *map(repr, x)])
    moments = b.init_loop("_atom_site_moment.", ["label", "crystalaxis_x", "crystalaxis_y", "crystalaxis_z"])
    for label, _, m in ROUND_TRIP_ATOMS:
        if m is not None:
            moments.add_row([label, *map(repr, m)])
    doc.write_file(str(path))
    return frozenset(ops)


@pytest.mark.parametrize("uni", ROUND_TRIP)
def test_magnetic_cif_read_written_and_read_by_gemmi(uni, tmp_path):
    given = gemmi_mcif(tmp_path / "in.mcif", uni)
    block = write(tmp_path / "out.mcif", [f"read {tmp_path / 'in.mcif'}"])
    grey = spglib.get_magnetic_spacegroup_type(uni)["type"] == 2
    ops = written_operators(block)
    written = frozenset(op for op, _ in ops)
    assert len(written) == len(ops), uni
    # every operator written is one of the group's, each spatial operation is
    # there; a group that is not grey comes back whole (a grey one may be
    # written without its time-reversed copies)
    assert written <= given and M2.spatial(written) == M2.spatial(given), uni
    if not grey:
        assert written == given, uni
        for (r, _, s), m in ops:
            rot = np.array(r).reshape(3, 3)
            assert m == tuple((s * round(np.linalg.det(rot)) * rot).flatten()), (uni, r, s)
    assert column(block, "_atom_site_label") == [label for label, _, _ in ROUND_TRIP_ATOMS]
    xyz = np.array([numbers(block, f"_atom_site_fract_{c}") for c in "xyz"]).T
    assert np.allclose(xyz, [x for _, x, _ in ROUND_TRIP_ATOMS], atol=1e-6)
    with_moment = [(label, m) for label, _, m in ROUND_TRIP_ATOMS if m is not None]
    assert column(block, "_atom_site_moment_label") == [label for label, _ in with_moment]
    m = np.array([numbers(block, f"_atom_site_moment_crystalaxis_{c}") for c in "xyz"]).T
    assert np.allclose(m, [v for _, v in with_moment], atol=1e-6)


def test_operator_text_of_40_characters_written_whole(meridex, tmp_path):
    """Group 671 in the setting -a-b-c,a,-2a-2b-c;5/4,1/5,3/2 holds an
    operator whose position text fills the 40 characters of symop_symbol:
    its .xyz value holds it whole, and the written operators are those of the
    group in that setting, in exact fractions."""
    from fractions import Fraction

    from test_legacy_magnetic_setting import exact_change, group_of, read_op_text
    setting = "-a-b-c,a,-2a-2b-c;5/4,1/5,3/2"
    text = "3x-y+4z+11/20,-2x+y-4z+2/5,-2x+y-3z+7/10"
    assert len(text) == 40
    block = write(tmp_path / "g671.mcif", [f"group 671 {setting}"], meridex)
    xyz = column(block, "_space_group_symop_magn_operation.xyz")
    assert text + ",-1" in xyz, xyz
    _, group = exact_change(setting, False, *group_of(671))
    written = set()
    for value in xyz:
        position, sign = value.rsplit(",", 1)
        r, t = read_op_text(position)
        written.add((tuple(int(v) for row in r for v in row), tuple(Fraction(v) % 1 for v in t), int(sign)))
    assert written == group
