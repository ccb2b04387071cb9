"""Magnetic CIF files written by gemmi's CIF writer, in each of its layouts
(blank lines between items, none, the PDBx layout with "#" lines, aligned
values), read by the older structure-file module's magnetic CIF reader:
the group's items and the atoms with their moments agree with gemmi's own
reading of the same files."""
import re

import gemmi
from gemmi import cif
import pytest

EIGHT_PI2 = 78.95683

STYLES = {
    "simple": cif.Style.Simple,
    "no_blank_lines": cif.Style.NoBlankLines,
    "pdbx": cif.Style.Pdbx,
    "aligned": cif.Style.Aligned,
}

# Item names of each data-name generation: (BNS number, BNS name, OG
# number, OG name, point group, parent name, parent number, setting, from
# parent, to standard, cell prefix).
GENERATIONS = {
    "dotted": ("_space_group_magn.number_BNS", "_space_group_magn.name_BNS", "_space_group_magn.number_OG",
               "_space_group_magn.name_OG", "_space_group_magn.point_group", "_parent_space_group.name_H-M",
               "_parent_space_group.IT_number", "_magnetic_space_group.standard_setting",
               "_magnetic_space_group.transform_from_parent_Pp_abc",
               "_magnetic_space_group.transform_to_standard_Pp_abc", "_cell_"),
    "dotted_other": ("_space_group.magn_number_BNS", "_space_group.magn_name_BNS", "_space_group.magn_number_OG",
                     "_space_group.magn_name_OG", "_space_group.magn_point_group", "_parent_space_group.name_H-M_alt",
                     "_parent_space_group.IT_number", "_magnetic_space_group.standard_setting",
                     "_parent_space_group.child_transform_Pp_abc", "_space_group_magn.transform_BNS_Pp_abc",
                     "_cell_"),
    "underscore": ("_magnetic_space_group_BNS_number", "_magnetic_space_group_BNS_name",
                   "_magnetic_space_group_OG_number", "_magnetic_space_group_OG_name",
                   "_magnetic_space_group_point_group", "_parent_space_group_name_H-M",
                   "_parent_space_group_IT_number", "_magnetic_space_group_standard_setting",
                   "_magnetic_space_group_transform_from_parent_Pp_abc",
                   "_magnetic_space_group_transform_to_standard_Pp_abc", "_magnetic_cell_"),
}

LONG_LABEL = "Fe_site_label_longer_than_twenty"


def write_document(path, generation, style, quote_setting):
    names = GENERATIONS[generation]
    doc = cif.Document()
    b = doc.add_new_block("magnetic")
    values = {
        names[0]: "14.79", names[1]: cif.quote("P_c 2_1/c"), names[2]: cif.quote("14.3.90"),
        names[3]: cif.quote("P_2b 2_1/c"), names[4]: cif.quote("2/m1'"), names[5]: cif.quote("P 2_1/c"),
        names[6]: "14", names[7]: "'yes'" if quote_setting else "yes",
        names[8]: cif.quote("a, 2b, c; 0, 0, 0"), names[9]: cif.quote("a,b,c;0,0,1/4"),
    }
    for k, v in values.items():
        b.set_pair(k, v)
    cell = names[10]
    for k, v in (("length_a", "5.1(2)"), ("length_b", "10.25"), ("length_c", "7.5(1)"),
                 ("angle_alpha", "90"), ("angle_beta", "101.5(3)"), ("angle_gamma", "90")):
        b.set_pair(cell + k, v)
    ops = b.init_loop("_space_group_symop_magn_operation.", ["id", "xyz", "mxmymz"])
    ops.add_row(["1", "x,y,z,+1", "mx,my,mz"])
    ops.add_row(["2", "-x,-y,-z,+1", "mx,my,mz"])
    sites = b.init_loop("_atom_site_", ["label", "type_symbol", "fract_x", "fract_y", "fract_z",
                                        "adp_type", "U_iso_or_equiv", "occupancy",
                                        "symmetry_multiplicity", "Wyckoff_label"])
    sites.add_row(["Fe1", "Fe3+", "0.25", "0", "0.5", "Uiso", "0.0100(5)", "1", "2", "e"])
    sites.add_row([LONG_LABEL, "Fe3+", "0", "0", "0", "Uiso", "0.012", "0.5(1)", "1", "a"])
    sites.add_row(["O1", "O", "0.1", "0.2", "0.3", "Uiso", "0.02", "1", "2", "e"])
    moments = b.init_loop("_atom_site_moment.", ["label", "crystalaxis_x", "crystalaxis_y", "crystalaxis_z",
                                                 "symmform"])
    moments.add_row(["Fe1", "1.5(1)", "0", "-2.25(2)", "mx,0,mz"])
    moments.add_row([LONG_LABEL, "0", "3", "0", "mx,my,mz"])
    b.set_pair("_exptl_crystal_magnetic_properties_details", cif.quote("written by gemmi"))
    doc.write_file(str(path), STYLES[style])
    return cif.read_file(str(path)).sole_block()


def read(tool, path):
    out = {"A": [], "O": []}
    for line in tool("legacy_mcif_reader_tool", str(path)).splitlines():
        tag, *fields = line.split("\t")
        if tag in ("A", "O"):
            out[tag].append(fields)
        else:
            out[tag] = fields
    return out


def text(block, name):
    return cif.as_string(block.find_value(name))


def packed(s):
    return s.replace(" ", "")


@pytest.mark.parametrize("style", sorted(STYLES))
@pytest.mark.parametrize("generation", sorted(GENERATIONS))
def test_gemmi_documents_read_as_gemmi_reads_them(tool, tmp_path, generation, style):
    path = tmp_path / "m.mcif"
    block = write_document(path, generation, style, quote_setting=(style != "simple"))
    names = GENERATIONS[generation]
    got = read(tool, path)
    assert got["E"][0] == "0", got["E"]
    g = got["G"]
    assert g[0] == text(block, names[0])
    assert g[1] == packed(text(block, names[1]))
    assert g[2] == text(block, names[2])
    assert g[3] == packed(text(block, names[3]))
    assert g[4] == packed(text(block, names[4]))
    assert g[5] == text(block, names[5])  # the parent name keeps its blanks
    assert int(g[6]) == int(text(block, names[6]))
    assert g[7] == "1"  # quoted or not, yes sets the standard setting
    assert g[8] == "1"  # the cell length a was given
    assert g[11] == packed(text(block, names[8]))
    assert g[12] == packed(text(block, names[9]))

    cell = names[10]
    expected_cell = [cif.as_number(block.find_value(cell + k)) for k in
                     ("length_a", "length_b", "length_c", "angle_alpha", "angle_beta", "angle_gamma")]
    assert [float(v) for v in got["C"][:6]] == pytest.approx(expected_cell, rel=1e-6)
    assert [float(v) for v in got["C"][6:]] == pytest.approx([0.2, 0, 0.1, 0, 0.3, 0], abs=1e-6)
    assert int(g[13]) == 2
    assert {tuple(o[:9]) for o in got["O"]} == {("1", "0", "0", "0", "1", "0", "0", "0", "1"),
                                               ("-1", "0", "0", "0", "-1", "0", "0", "0", "-1")}

    sites = block.find("_atom_site_", ["label", "type_symbol", "fract_x", "fract_y", "fract_z",
                                       "U_iso_or_equiv", "occupancy", "symmetry_multiplicity", "Wyckoff_label"])
    moments = {row.str(0): [cif.as_number(row[i]) for i in (1, 2, 3)]
               for row in block.find("_atom_site_moment.", ["label", "crystalaxis_x", "crystalaxis_y",
                                                            "crystalaxis_z"])}
    n_ops = len(block.find_loop("_space_group_symop_magn_operation.id"))
    atoms = got["A"]
    assert len(atoms) == len(sites)
    for a, row in zip(atoms, sites):
        label = row.str(0)
        assert a[0] == label[:20]  # the record holds 20 characters; the moment still finds it
        assert a[1] == row.str(1)[:2]
        for i in range(3):
            assert float(a[4 + i]) == pytest.approx(cif.as_number(row[2 + i]), abs=1e-6)
        u = cif.as_number(row[5])
        assert float(a[10]) == pytest.approx(u, rel=1e-6)
        assert float(a[11]) == pytest.approx(EIGHT_PI2 * u, rel=1e-6)
        mult = int(row.str(7))
        assert int(a[15]) == mult
        assert float(a[13]) == pytest.approx(mult * cif.as_number(row[6]) / n_ops, rel=1e-6)
        assert a[16] == row.str(8)
        if label in moments:
            assert [float(v) for v in a[17:20]] == pytest.approx(moments[label], abs=1e-6)
            assert float(a[23]) == 99.0
        else:
            assert [float(v) for v in a[17:20]] == [0.0, 0.0, 0.0]
            assert float(a[23]) == 0.0


@pytest.mark.parametrize("style", sorted(STYLES))
def test_unquoted_yes_and_unquoted_parent(tool, tmp_path, style):
    doc = cif.Document()
    b = doc.add_new_block("m")
    b.set_pair("_magnetic_space_group.standard_setting", "yes")
    b.set_pair("_parent_space_group.name_H-M", "P4/mmm")
    b.set_pair("_space_group.magn_name_BNS", cif.quote("P_I 4/m m m"))
    ops = b.init_loop("_space_group_symop_magn_operation.", ["id", "xyz"])
    ops.add_row(["1", "x,y,z,+1"])
    ops.add_row(["2", "-x,-y,-z,+1"])
    path = tmp_path / "u.mcif"
    doc.write_file(str(path), STYLES[style])
    got = read(tool, path)
    assert got["E"][0] == "0", got["E"]
    assert got["G"][7] == "1"
    assert got["G"][5] == "P4/mmm"
    assert got["G"][1] == "P_I4/mmm"
    assert got["G"][8] == "0"  # no cell length a
    assert got["A"] == []


def constrained(text, m):
    """The moment m under a constraint text such as "mx,2mx,mz": each
    component's expression evaluated at m (blanks or commas between the
    three)."""
    parts = [p for p in re.split(r"[,\s]+", text.strip()) if p]
    assert len(parts) == 3, text
    values = dict(zip(("mx", "my", "mz"), m))
    return [eval(re.sub(r"(\d)(m[xyz])", r"\1*\2", p), {"__builtins__": {}}, values) for p in parts]


# label, moment row, constraint text (None: no constraint row)
CONSTRAINED = [
    ("Fe1", (1.5, -0.5, 2.0), "mx,2mx,mz"),      # not symmetric: applied transposed it gives (0.5, 0, 2)
    ("Fe2", (0.25, 1.0, -3.0), "2mz, mx, -my"),  # blanks inside: a quoted value
    ("Fe3", (1.0, 2.0, 4.0), "-my mx+mz 0"),     # three words, no commas
    ("Fe4", (1.0, 2.0, 3.0), "0,0,mz"),
    ("Fe5", (0.5, 0.5, 0.5), None),
]


@pytest.mark.parametrize("style", sorted(STYLES))
def test_moment_constraints_as_an_independent_transform_gives_them(tool, tmp_path, style):
    doc = cif.Document()
    b = doc.add_new_block("constrained")
    for k, v in (("length_a", "5"), ("length_b", "6"), ("length_c", "7"), ("angle_alpha", "90"),
                 ("angle_beta", "90"), ("angle_gamma", "90")):
        b.set_pair("_cell_" + k, v)
    ops = b.init_loop("_space_group_symop_magn_operation.", ["id", "xyz"])
    ops.add_row(["1", "x,y,z,+1"])
    ops.add_row(["2", "-x,-y,-z,+1"])  # two rows: one would be written as a pair in some layouts
    # (a loop is filled before the next is made: making one moves the others)
    sites = b.init_loop("_atom_site_", ["label", "type_symbol", "fract_x", "fract_y", "fract_z"])
    for k, (label, _, _) in enumerate(CONSTRAINED):
        sites.add_row([label, "Fe", str(0.1 * k), "0", "0"])
    moments = b.init_loop("_atom_site_moment.", ["label", "crystalaxis_x", "crystalaxis_y", "crystalaxis_z"])
    for label, m, _ in CONSTRAINED:
        moments.add_row([label] + [repr(v) for v in m])
    rows = b.init_loop("_", ["magnetic_atom_site_moment_symmetry_constraints_label",
                             "atom_site_magnetic_moment_symmetry_constraints_mxmymz"])
    for label, _, text in CONSTRAINED:
        if text is not None:
            rows.add_row([label, cif.quote(text)])
    path = tmp_path / "c.mcif"
    doc.write_file(str(path), STYLES[style])
    got = read(tool, path)
    assert got["E"][0] == "0", got["E"]
    assert got["G"][9] == "1"  # the group has moment constraints
    back = cif.read_file(str(path)).sole_block()
    texts = dict(zip(back.find_values("_magnetic_atom_site_moment_symmetry_constraints_label"),
                     (cif.as_string(v) for v in back.find_values(
                         "_atom_site_magnetic_moment_symmetry_constraints_mxmymz"))))
    for (label, m, text), a in zip(CONSTRAINED, got["A"]):
        assert a[0] == label
        want = constrained(texts[label], m) if text is not None else list(m)
        assert [float(v) for v in a[17:20]] == pytest.approx(want, abs=1e-6), label
        if text is not None:
            assert a[24] == f"{label} {cif.quote(text)}", label  # the row as read
