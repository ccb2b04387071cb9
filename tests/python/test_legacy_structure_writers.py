"""Structures written by the older structure-file writers, read by cctbx
(SHELX instruction files) and gemmi (CIF files)."""
import math

import numpy as np
from cctbx import adptbx, sgtbx, xray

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
aniso u_ij 0.01 0.015 0.012 0 0.002 0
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
    iso = {sc.label.capitalize(): sc.u_iso for sc in xs.scatterers()}
    assert math.isclose(iso["Fe1"], 0.7895684 / (8 * math.pi ** 2), abs_tol=1e-5)
    assert math.isclose(iso["O1"], 1.2 / (8 * math.pi ** 2), abs_tol=1e-5)
    # U_eq of the anisotropic atom: a third of the trace of its Cartesian U
    u_cart = adptbx.u_cif_as_u_cart(uc, (0.01, 0.015, 0.012, 0, 0.002, 0))
    assert math.isclose(iso["O2"], adptbx.u_cart_as_u_iso(u_cart), abs_tol=1e-5)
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
