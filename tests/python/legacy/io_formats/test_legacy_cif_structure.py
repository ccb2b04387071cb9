"""Crystal structures read from CIF files by the older structure-file
module, against gemmi's reading of the same files (cell, group operations,
sites, occupancies, U and B) and cctbx's anisotropic conversions."""
import math

import gemmi
import numpy as np
import pytest
from cctbx import adptbx, uctbx

import legacy_structure_files as L
import group_texts as gt
from group_texts import EXPLICIT_INVERSION

TWO_PI2 = 2 * math.pi ** 2
EIGHT_PI2 = 78.95683


def pytest_approx(v):
    return pytest.approx(v, rel=1e-5, abs=1e-7)


def read(tool, path, mode="cif", *extra):
    return L.read_structure(tool, path, mode, *extra)


op_set_ours = L.op_set_ours


def op_set_gemmi(sg):
    return L.op_set(sg.operations())


def write_block(path, name, items, loops):
    doc = gemmi.cif.Document()
    block = doc.add_new_block(name)
    for tag, value in items:
        block.set_pair(tag, value)
    for prefix, tags, rows in loops:
        loop = block.init_loop(prefix, tags)
        for row in rows:
            loop.add_row(row)
    doc.write_file(str(path))
    return path


MONO_CELL = [("_cell_length_a", "5.4321(3)"), ("_cell_length_b", "7.1234(5)"), ("_cell_length_c", "9.876(12)"),
             ("_cell_angle_alpha", "90"), ("_cell_angle_beta", "104.25(3)"), ("_cell_angle_gamma", "90")]


def test_gemmi_written_block_reads_like_gemmi(tool, tmp_path):
    # general positions in P 21/c, the first atom fully occupied: occupancies
    # pass through unchanged; U and B columns, one anisotropic atom
    sites = [
        ["Fe1", "Fe3+", "0.1234(5)", "0.2345(6)", "0.3456(7)", "0.0123(4)", "1.0"],
        ["O1", "O2-", "0.4100", "0.1200", "0.0700", "0.0210", "0.75"],
        ["C1", "C", "0.8000", "0.6000", "0.9100", "0.0300", "0.5"],
    ]
    aniso = [["Fe1", "0.0110(2)", "0.0120", "0.0150", "0.0010", "0.0030", "-0.0020"]]
    path = write_block(tmp_path / "mono.cif", "mono",
                       MONO_CELL + [("_symmetry_space_group_name_H-M", "'P 1 21/c 1'")],
                       [("_atom_site_", ["label", "type_symbol", "fract_x", "fract_y", "fract_z",
                                         "U_iso_or_equiv", "occupancy"], sites),
                        ("_atom_site_aniso_", ["label", "U_11", "U_22", "U_33", "U_12", "U_13", "U_23"], aniso)])
    got = read(tool, path)
    assert got["error"].startswith("0")

    small = gemmi.make_small_structure_from_block(gemmi.cif.read_file(str(path)).sole_block())
    uc = small.cell
    np.testing.assert_allclose([float(v) for v in got["cell"].split()],
                               [uc.a, uc.b, uc.c, uc.alpha, uc.beta, uc.gamma], rtol=1e-6)
    np.testing.assert_allclose([float(v) for v in got["cell_su"].split()], [3e-4, 5e-4, 1.2e-2, 0, 3e-2, 0],
                               rtol=1e-5)
    sg = gemmi.find_spacegroup_by_name(small.spacegroup_hm)
    assert op_set_ours(got["op"]) == op_set_gemmi(sg)
    assert int(got["group"].split()[0]) == len(op_set_gemmi(sg))

    cctbx_cell = uctbx.unit_cell([uc.a, uc.b, uc.c, uc.alpha, uc.beta, uc.gamma])
    assert [a[0] for a in got["atom"]] == [s.label for s in small.sites]
    for ours, site in zip(got["atom"], small.sites):
        label, chem, sfac = ours[:3]
        assert chem == site.element.name and sfac == site.type_symbol
        np.testing.assert_allclose([float(v) for v in ours[3:6]], list(site.fract), atol=1e-6)
        occ, mult, th, ut, biso, ueq = float(ours[9]), int(ours[11]), ours[12], ours[13], float(ours[14]), float(ours[16])
        assert mult == 4
        assert occ == pytest_approx(site.occ)
        if site.aniso.nonzero():
            a = site.aniso
            u_cif = (a.u11, a.u22, a.u33, a.u12, a.u13, a.u23)
            beta = np.array(adptbx.u_cif_as_u_star(cctbx_cell, u_cif)) * TWO_PI2
            assert th == "aniso" and ut == "beta" and biso == 0
            np.testing.assert_allclose([float(v) for v in ours[17:23]], beta, rtol=1e-5)
        else:
            assert th == "isotr"
            assert ueq == pytest_approx(site.u_iso)
            assert biso == pytest_approx(site.u_iso * EIGHT_PI2)
    # the s.u. of the first atom's coordinates
    np.testing.assert_allclose([float(v) for v in got["atom"][0][6:9]], [5e-4, 6e-4, 7e-4], rtol=1e-5)


def distinct_images(sg, fract):
    """The number of distinct images of a point under gemmi's operations."""
    seen = set()
    for op in sg.operations():
        p = np.mod(op.apply_to_xyz(list(fract)), 1.0)
        seen.add(tuple(np.round(p * 1e4).astype(int) % 10000))
    return len(seen)


def test_special_positions_and_b_column_against_gemmi(tool, tmp_path):
    # Fm-3m: sites on 4a, 8c and a general position; B column; occupancies
    # scaled by mult / multip, mult the number of distinct images by gemmi
    sites = [["Na1", "Na", "0", "0", "0", "1.0(1)", "1"],
             ["F1", "F", "0.25", "0.25", "0.25", "1.5", "1"],
             ["H1", "H", "0.11", "0.23", "0.37", "2.0", "0.5"]]
    path = write_block(tmp_path / "cubic.cif", "cubic",
                       [("_cell_length_a", "5.64"), ("_cell_length_b", "5.64"), ("_cell_length_c", "5.64"),
                        ("_space_group_name_H-M_alt", "'F m -3 m'")],
                       [("_atom_site_", ["label", "type_symbol", "fract_x", "fract_y", "fract_z",
                                         "B_iso_or_equiv", "occupancy"], sites)])
    got = read(tool, path)
    small = gemmi.make_small_structure_from_block(gemmi.cif.read_file(str(path)).sole_block())
    sg = gemmi.find_spacegroup_by_name(small.spacegroup_hm)
    multip = len(list(sg.operations()))
    assert int(got["group"].split()[0]) == multip == 192
    for ours, site in zip(got["atom"], small.sites):
        mult = distinct_images(sg, site.fract)
        assert int(ours[11]) == mult
        assert float(ours[9]) == pytest_approx(site.occ * mult / multip)
        assert float(ours[14]) == pytest_approx(site.u_iso * EIGHT_PI2)
        assert float(ours[16]) == pytest_approx(site.u_iso)
    assert [int(a[11]) for a in got["atom"]] == [4, 8, 192]
    assert float(got["atom"][0][15]) == pytest_approx(0.1)  # s.u. of B kept


# the written symbol, the symbol found, the group gemmi names for it (this
# library takes the second origin of F d -3 m, the one of a "Z" suffix,
# when no origin is given, with or without its blanks, where gemmi takes
# the first; the found symbol carries ":2" where a suffix says so)
SUFFIXES = [
    ("R -3 :H", "R -3"),
    ("R -3 R", "R -3:R"),
    ("R -3 :R", "R -3:R"),
    ("R 3 H", "R 3"),
    ("F d -3 m Z", "F d -3 m:2"),
    ("F d -3 m S", "F d -3 m:2"),
    ("F d -3 m :2", "F d -3 m:2"),
    ("Fd-3mZ", "Fd-3m:2"),
    ("Fd-3m:2", "Fd-3m:2"),
    ("Fd-3m", "Fd-3m"),
    ("P 21/c :2", "P 21/c"),
    ("P 21/c S", "P 21/c"),
    ("P n n n :1", "P n n n:1"),
    ("P n n n S1", "P n n n:1"),
    ("P 1 21 1", "P 1 21 1"),
    ("P212121", "P212121"),
    ("R -3 m HS", "R -3 m"),
    ("R -3 m RZ", "R -3 m:R"),
    ("R-3mRZ", "R-3m:R"),
]


ORIGIN = {"F d -3 m": "F d -3 m:2", "Fd-3m": "Fd-3m:2"}


def test_setting_suffixes_name_the_gemmi_group(tool, tmp_path):
    for written, expected in SUFFIXES:
        path = tmp_path / "sym.cif"
        path.write_text(f"data_s\n_symmetry_space_group_name_H-M '{written}'\n"
                        "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
                        "C1 0.1 0.2 0.3\n")
        got = read(tool, path, "symbol")
        assert got["symbol"] == expected, written
        sg = gemmi.find_spacegroup_by_name(ORIGIN.get(expected, expected))
        assert op_set_ours(got["op"]) == op_set_gemmi(sg), (written, sg.xhm())


# Group texts of no group, and the 20-character edge, in a block's symbols:
# a number with more after it or an empty suffix as the Hermann-Mauguin
# symbol (the older generation took "14:" as P 1 21/c 1), and a Hall symbol
# of no group of its lattice ("P -4 2a" was C -4 2 b), as the Hall symbol
# and as the Hermann-Mauguin symbol, are refused naming the text; texts of
# exactly 20 characters are gemmi's group.
NUMBER_SAMPLE = [form.format(n) for n in (1, 2, 14, 42, 146, 227, 230) for form in gt.NUMBER_FORMS]
NO_GROUP = ("1  The operators of the symbol {} are no group of its lattice (their products hold translations the "
            "lattice lacks)")
NAMES_NONE = "1 Error in the provided symbol/number of the space group: {}"


def test_group_texts_of_no_group_and_of_twenty_characters(tool, tmp_path):
    atoms = [("_atom_site_", ["label", "fract_x", "fract_y", "fract_z"], [["C1", "0.1", "0.2", "0.3"]])]
    # (a trailing Z after a Hall symbol's last word reads as the setting
    # suffix of origin 2, "P 63 2 2z" as P 63 2 2)
    cases = [("_symmetry_space_group_name_H-M", t, NAMES_NONE.format(t.strip(" \t"))) for t in NUMBER_SAMPLE]
    cases += [("_symmetry_space_group_name_H-M", t, "1  Wrong setting suffix: " + t.strip(" \t")) for t in gt.EMPTY_SUFFIX]
    cases += [("_symmetry_space_group_name_Hall", t, NO_GROUP.format(t.strip())) for t in gt.NO_GROUP_OF_LATTICE]
    cases += [("_symmetry_space_group_name_H-M", t, NAMES_NONE.format(t.strip()))
              for t in gt.NO_GROUP_OF_LATTICE if t != "P 63 2 2z"]
    for k, (tag, text, message) in enumerate(cases):
        path = write_block(tmp_path / f"t{k}.cif", "t", [(tag, "'" + text + "'")], atoms)
        got = read(tool, path)
        assert (got["error"], got["group"]) == (message, "0 "), (tag, text)
    for text, name in gt.TWENTY:
        path = write_block(tmp_path / "twenty.cif", "t", [("_symmetry_space_group_name_H-M", "'" + text + "'")], atoms)
        got = read(tool, path)
        assert got["error"] == "0 " and op_set_ours(got["op"]) == op_set_gemmi(gemmi.find_spacegroup_by_name(name)), text


def test_hall_symbol_and_operator_loop_against_gemmi(tool, tmp_path):
    sg = gemmi.find_spacegroup_by_name("P b c a")
    atoms = [("_atom_site_", ["label", "fract_x", "fract_y", "fract_z"], [["C1", "0.1", "0.2", "0.3"]])]
    hall = write_block(tmp_path / "hall.cif", "hall",
                       [("_symmetry_space_group_name_H-M", "Pbca"),  # unquoted: dropped
                        ("_symmetry_space_group_name_Hall", "'" + sg.hall + "'")], atoms)
    assert op_set_ours(read(tool, hall)["op"]) == op_set_gemmi(sg)
    # a Hall symbol that writes its inversion as a word ("P 4 2 3 -1" was
    # refused with " Dimension of Table exceeded (II)"), alone: gemmi's
    # group; one of two inversions a translation of no lattice apart is
    # refused, naming it
    for text in EXPLICIT_INVERSION:
        path = write_block(tmp_path / "inv.cif", "inv", [("_symmetry_space_group_name_Hall", "'" + text + "'")], atoms)
        got = read(tool, path)
        assert got["error"].startswith("0") and op_set_ours(got["op"]) == L.op_set(gemmi.symops_from_hall(text)), text
    path = write_block(tmp_path / "two.cif", "two", [("_symmetry_space_group_name_Hall", "'-P 2 -1n'")], atoms)
    assert read(tool, path)["error"] == ("1  The operators of the symbol -P 2 -1n are no group of its lattice (their "
                                         "products hold translations the lattice lacks)")
    # operators only; the group they generate
    triplets = [op.triplet() for op in sg.operations()]
    ops = write_block(tmp_path / "ops.cif", "ops", [],
                      [("_space_group_symop_", ["operation_xyz"], [["'" + t + "'"] for t in triplets])] + atoms)
    got = read(tool, ops)
    assert got["error"].startswith("0")
    assert op_set_ours(got["op"]) == op_set_gemmi(sg)
