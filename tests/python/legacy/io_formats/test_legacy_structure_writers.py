"""Structures written by the older structure-file writers, read by cctbx
(SHELX instruction files) and gemmi (CIF files)."""
import math

import gemmi
import numpy as np
from cctbx import adptbx, sgtbx, uctbx, xray

TOOL = "legacy_structure_writers_tool"

# Structures as the tool reads them: a cell, a group, atoms with their
# chemical occupancy and B, anisotropic values of the atom before.
STRUCTURES = {
    "monoclinic": """cell 5.4321 7.6543 9.8765 90 101.25 90 0.0004 0.0005 0.0012 0 0.015 0
spg P 1 21/c 1
atom Fe1 Fe 0.1 0.2 0.3 1 0.7895684
atom Ni1 Ni 0 0 0 1 0.5
atom O1 O 0.3 0.1 0.2 0.5 1.2
atom O2 O 0.35 0.15 0.45 1 1.0
aniso u_ij 0.01 0.015 0.012 0 0.008 0
""",
    "centred acentric": """cell 6.5 6.5 8.25 90 90 120
spg R 3 m
atom Bi1 Bi 0 0 0.25 1 0.6
atom Se1 Se 0 0 0.5 1 0.9
atom Se2 Se 0.16667 0.83333 0.1 1 0.9
""",
    "face-centred": """cell 1000 1000 1000 90 90 90
spg F m -3 m
atom Na1 Na 0 0 0 1 1.1
atom Cl1 Cl 0.5 0.5 0.5 1 0.8
""",
}


def structure_atoms(text):
    """(label, chem, x, chemical occupancy) of each atom line."""
    out = []
    for line in text.splitlines():
        w = line.split()
        if w and w[0] == "atom":
            out.append((w[1], w[2], np.array([float(v) for v in w[3:6]]), float(w[6])))
    return out


def write_shelx(tool, tmp_path, name, text, run_code=2):
    path = tmp_path / f"{name.replace(' ', '_')}.ins"
    out = tool(TOOL, "shelx", path, run_code, name, 0.71073, 4, input_text=text)
    assert out.split()[:2] == ["error", "0"], out
    return path


def test_shelx_file_read_by_cctbx(tool, tmp_path):
    for name, text in STRUCTURES.items():
        path = write_shelx(tool, tmp_path, name, text)
        xs = xray.structure.from_shelx(filename=str(path))
        cell_line = [l for l in text.splitlines() if l.startswith("cell")][0].split()
        expected_cell = [float(v) for v in cell_line[1:7]]
        assert np.allclose(xs.unit_cell().parameters(), expected_cell, atol=1e-3), name
        symbol = [l for l in text.splitlines() if l.startswith("spg")][0][4:]
        group = sgtbx.space_group_info(symbol).group()
        assert xs.space_group() == group, (name, xs.space_group_info(), symbol)
        atoms = structure_atoms(text)
        assert len(xs.scatterers()) == len(atoms)
        sites = xs.site_symmetry_table()
        for k, (sc, (label, chem, x, occ)) in enumerate(zip(xs.scatterers(), atoms)):
            assert sc.label == label[:4].upper()  # cctbx keeps labels in upper case
            assert sc.scattering_type.lower() == chem.lower(), (sc.scattering_type, chem)
            assert np.allclose(sc.site, x, atol=1e-5)
            # the file holds the library's occupancy (the chemical one times
            # the site's share of the general positions, SHELX's own
            # convention) fixed by 10; cctbx gives the chemical occupancy back
            # within the written precision: five decimals of the share
            scale = group.order_z() / sites.get(k).multiplicity()
            assert math.isclose(sc.occupancy, occ, abs_tol=0.5e-5 * scale + 1e-6), (label, sc.occupancy)


def test_shelx_displacement_and_contents(tool, tmp_path):
    text = STRUCTURES["monoclinic"]
    path = write_shelx(tool, tmp_path, "monoclinic", text)
    xs = xray.structure.from_shelx(filename=str(path))
    uc = xs.unit_cell()
    sc = {sc.label.capitalize(): sc for sc in xs.scatterers()}
    assert math.isclose(sc["Fe1"].u_iso, 0.7895684 / (8 * math.pi ** 2), abs_tol=1e-5)
    assert math.isclose(sc["O1"].u_iso, 1.2 / (8 * math.pi ** 2), abs_tol=1e-5)
    # the anisotropic atom in SHELX's anisotropic form: its six U
    assert sc["O2"].flags.use_u_aniso() and not sc["O2"].flags.use_u_iso()
    assert np.allclose(adptbx.u_star_as_u_cif(uc, sc["O2"].u_star), (0.01, 0.015, 0.012, 0, 0.008, 0), atol=1e-6)
    lines = path.read_text().splitlines()
    sfac = [l for l in lines if l.startswith("SFAC")][0].split()[1:]
    unit = [float(v) for v in [l for l in lines if l.startswith("UNIT")][0].split()[1:]]
    assert sfac == ["Fe", "Ni", "O"]
    # atoms in the cell: Fe 4, Ni on -1 (2 sites), O 0.5 x 4 + 4
    assert unit == [4, 2, 6]
    # every atom in the cell counted, by cctbx's expansion of the sites
    counts = {}
    expanded = xs.expand_to_p1()
    for sc in expanded.scatterers():
        counts[sc.scattering_type] = counts.get(sc.scattering_type, 0) + sc.occupancy
    assert [round(counts[s], 4) for s in sfac] == unit


def write_cif(tool, tmp_path, name, text, kind, block="FeO"):
    path = tmp_path / f"{name.replace(' ', '_')}_{kind}.cif"
    out = tool(TOOL, "cif", path, kind, block, input_text=text)
    assert out.split()[:2] == ["error", "0"], out
    return path


def test_every_cif_form_parses_with_gemmi(tool, tmp_path):

    for kind in (-1, 0, 1, 2, 3):
        path = write_cif(tool, tmp_path, "monoclinic", STRUCTURES["monoclinic"], kind, "  iron oxide ")
        doc = gemmi.cif.read_file(str(path))
        names = [b.name for b in doc]
        assert names == (["global", "iron_oxide"] if kind < 2 else ["iron_oxide"]), kind
        block = doc.find_block("iron_oxide")
        assert block.find_value("_cell_length_b") == "7.6543(5)"
        assert block.find_value("_symmetry_space_group_name_Hall") == "'-P 2ybc'"
        assert len(block.find_loop("_atom_site_label")) == 4
        if kind < 2:
            assert block.find_value("_journal_year") is None  # global block only
            assert doc.find_block("global").find_value("_journal_year") == "?"
            assert len(block.find_loop("_geom_hbond_atom_site_label_D")) == 1
    # a blank block name is written as the unknown value, which gemmi reads
    for kind in (0, 2):
        doc = gemmi.cif.read_file(str(write_cif(tool, tmp_path, "blank", STRUCTURES["monoclinic"], kind, "   ")))
        assert [b.name for b in doc] == (["global", "?"] if kind < 2 else ["?"]), kind
        assert len(doc.find_block("?").find_loop("_atom_site_label")) == 4


def test_structural_cif_read_by_gemmi(tool, tmp_path):

    for name, text in STRUCTURES.items():
        path = write_cif(tool, tmp_path, name, text, 2)
        small = gemmi.make_small_structure_from_block(gemmi.cif.read_file(str(path)).sole_block())
        cell_line = [l for l in text.splitlines() if l.startswith("cell")][0].split()
        assert np.allclose(small.cell.parameters, [float(v) for v in cell_line[1:7]], atol=1e-4), name
        symbol = [l for l in text.splitlines() if l.startswith("spg")][0][4:]
        ops = gemmi.cif.read_file(str(path)).sole_block().find_loop("_symmetry_equiv_pos_as_xyz")
        written = {gemmi.Op(o.strip("'")).wrap() for o in ops}
        expected = {op.wrap() for op in gemmi.find_spacegroup_by_name(symbol).operations()}
        assert {o.triplet() for o in written} == {o.triplet() for o in expected}, name
        atoms = structure_atoms(text)
        assert len(small.sites) == len(atoms)
        for site, (label, chem, x, occ) in zip(small.sites, atoms):
            assert site.label == label
            assert site.type_symbol == chem
            assert np.allclose(site.fract.tolist(), x, atol=1e-5)
        # occupancies relative to the first atom's (fully occupied here)
        assert [round(s.occ, 5) for s in small.sites] == [round(a[3], 5) for a in atoms]


def test_structural_cif_u_values(tool, tmp_path):

    text = STRUCTURES["monoclinic"]
    path = write_cif(tool, tmp_path, "monoclinic", text, 2)
    small = gemmi.make_small_structure_from_block(gemmi.cif.read_file(str(path)).sole_block())
    sites = {s.label: s for s in small.sites}
    assert math.isclose(sites["Fe1"].u_iso, 0.7895684 / (8 * math.pi ** 2), abs_tol=1e-5)
    assert math.isclose(sites["O1"].u_iso, 1.2 / (8 * math.pi ** 2), abs_tol=1e-5)
    aniso = sites["O2"].aniso
    assert np.allclose([aniso.u11, aniso.u22, aniso.u33, aniso.u12, aniso.u13, aniso.u23],
                       [0.01, 0.015, 0.012, 0, 0.008, 0], atol=1e-6)
    # U_eq of the oblique cell: a third of the trace of the Cartesian U,
    # not the mean of the diagonal of U_ij

    uc = uctbx.unit_cell((5.4321, 7.6543, 9.8765, 90, 101.25, 90))
    u_eq = sum(adptbx.u_cif_as_u_cart(uc, (0.01, 0.015, 0.012, 0, 0.008, 0))[:3]) / 3
    assert math.isclose(sites["O2"].u_iso, u_eq, abs_tol=1e-5)
    assert abs(sites["O2"].u_iso - (0.01 + 0.015 + 0.012) / 3) > 1e-4
