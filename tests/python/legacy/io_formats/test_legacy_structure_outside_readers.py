"""Structures written by the older structure-file writers and read by gemmi
and cctbx, and files written by gemmi and pymatgen's CifWriter read by the
module's CIF reader: random structures of fixed seeds in 20 groups (settings
that are not the standard ones, two origins, rhombohedral axes, a group
outside the tables), special positions, all six U, partial occupancies, long
labels and hydrogens. Cell, operator set, sites, occupancies, U, labels and
atom order agree within the written precision."""
import math
import os
import re

import gemmi
import iotbx.cif
import numpy as np
import pytest
from cctbx import adptbx, sgtbx, uctbx, xray
from pymatgen.core import Lattice, Structure
from pymatgen.io.cif import CifWriter

import legacy_structure_files as L

WRITERS = "legacy_structure_writers_tool"
FIVE = 0.5e-5 * (1 + 1e-3)  # half a unit of the fifth decimal, and the float's own rounding
PER_GROUP = 3


def structures(index):
    symbol, name = L.GROUPS[index]
    for k in range(PER_GROUP):
        rng = np.random.default_rng(9000 + 10 * index + k)
        cell, atoms = L.random_structure(rng, symbol, name)
        yield k, symbol, name, cell, atoms


def write(tool, kind, path, symbol, cell, atoms, *args):
    out = tool(WRITERS, kind, path, *args, input_text=L.tool_lines(symbol, cell, atoms))
    assert out.split()[:2] == ["error", "0"], out
    return path


def close(value_text, expected, what):
    got = gemmi.cif.as_number(value_text)
    assert math.isclose(got, expected, abs_tol=L.decimals_tolerance(value_text)), (what, value_text, expected)


@pytest.mark.parametrize("index", range(len(L.GROUPS)))
def test_cif_read_by_gemmi_and_cctbx(tool, tmp_path, index):
    for k, symbol, name, cell, atoms in structures(index):
        where = f"{symbol} #{k}"
        path = write(tool, "cif", tmp_path / f"s{k}.cif", symbol, cell, atoms, 2, "round_trip")
        block = gemmi.cif.read_file(str(path)).sole_block()
        expected = L.op_set(L.gemmi_ops(name))
        for tag, v in zip(("a", "b", "c", "alpha", "beta", "gamma"), cell):
            name_ = f"_cell_length_{tag}" if len(tag) == 1 else f"_cell_angle_{tag}"
            close(block.find_value(name_), v, (where, name_))
        # the operator loop, the H-M symbol by gemmi's names and the Hall
        # symbol are each the group; "?" for both symbols outside the tables
        ops = [gemmi.cif.as_string(v) for v in block.find_values("_symmetry_equiv_pos_as_xyz")]
        assert L.op_set_of_triplets(ops) == expected, where
        hm = gemmi.cif.as_string(block.find_value("_symmetry_space_group_name_H-M"))
        hall = gemmi.cif.as_string(block.find_value("_symmetry_space_group_name_Hall"))
        if name.startswith("hall:"):
            assert block.find_value("_symmetry_space_group_name_H-M") == "?", where
            assert block.find_value("_symmetry_space_group_name_Hall") == "?", where
        else:
            assert L.op_set(gemmi.find_spacegroup_by_name(hm).operations()) == expected, (where, hm)
            assert L.op_set(gemmi.symops_from_hall(hall)) == expected, (where, hall)

        # sites in the order written: label, type, coordinates, chemical
        # occupancy and U within the decimals written
        small = gemmi.make_small_structure_from_block(block)
        loop = {tag: [v for v in block.find_values(tag)] for tag in
                ("_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z", "_atom_site_occupancy",
                 "_atom_site_U_iso_or_equiv")}
        assert [s.label for s in small.sites] == [a["label"] for a in atoms], where
        aniso_rows = {gemmi.cif.as_string(row[0]): [row[j] for j in range(1, 7)]
                      for row in block.find("_atom_site_aniso_", ["label", "U_11", "U_22", "U_33", "U_12", "U_13",
                                                                  "U_23"])}
        for i, (site, a) in enumerate(zip(small.sites, atoms)):
            assert site.type_symbol == (a["type"] or a["chem"]), (where, site.type_symbol)
            for j, tag in enumerate(("_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z")):
                close(loop[tag][i], a["x"][j], (where, a["label"], tag))
            close(loop["_atom_site_occupancy"][i], a["occ"], (where, a["label"], "occupancy"))
            if a["u_cif"] is None:
                close(loop["_atom_site_U_iso_or_equiv"][i], a["biso"] / L.EIGHT_PI2, (where, a["label"], "U"))
                assert a["label"] not in aniso_rows
            else:
                for t, u in zip(aniso_rows[a["label"]], a["u_cif"]):
                    close(t, u, (where, a["label"], "U_ij"))
                # U_eq: a third of the trace of the Cartesian U
                u_eq = adptbx.u_cart_as_u_iso(adptbx.u_cif_as_u_cart(uctbx.unit_cell(cell), a["u_cif"]))
                close(loop["_atom_site_U_iso_or_equiv"][i], u_eq, (where, a["label"], "U_eq"))

        # cctbx's structure of the same file
        xs = iotbx.cif.reader(file_path=str(path)).build_crystal_structures()["round_trip"]
        assert L.op_set_cctbx(xs.space_group()) == expected, where
        assert np.allclose(xs.unit_cell().parameters(), cell, atol=5e-4), where
        assert [sc.label for sc in xs.scatterers()] == [a["label"] for a in atoms], where
        for sc, a in zip(xs.scatterers(), atoms):
            assert np.allclose(sc.site, a["x"], atol=5e-5), (where, a["label"])
            assert math.isclose(sc.occupancy, a["occ"], abs_tol=FIVE), (where, a["label"])
            if a["u_cif"] is None:
                assert math.isclose(sc.u_iso, a["biso"] / L.EIGHT_PI2, abs_tol=FIVE), (where, a["label"])
            else:
                assert np.allclose(adptbx.u_star_as_u_cif(xs.unit_cell(), sc.u_star), a["u_cif"], atol=5e-5), \
                    (where, a["label"])

        # the module's own reader: the group, and the atoms in the file's
        # order with their chemical occupancies (they were read back with the
        # largest made 1 and a fully occupied atom moved first)
        got = L.read_structure(tool, path)
        assert got["error"].startswith("0"), (where, got["error"])
        assert L.op_set_ours(got["op"]) == expected, where
        assert [r[0] for r in got["atom"]] == [a["label"] for a in atoms], where
        multip = int(got["group"].split()[0])
        for r, a in zip(got["atom"], atoms):
            assert int(r[11]) == a["mult"], (where, a["label"])
            # the written decimals, and the 4-byte real's rounding of the
            # library's occupancy (the chemical one times mult / multip)
            share = multip / a["mult"]
            assert math.isclose(float(r[9]) * share, a["occ"], abs_tol=FIVE + 1e-7 * share), (where, a["label"])


def rem_names(lines):
    """The names a SHELX file's REM lines give: name -> label."""
    out = {}
    for line in lines:
        m = re.match(r"REM   (\S+) is (.*)$", line)
        if m:
            out[m.group(1)] = m.group(2)
    return out


@pytest.mark.parametrize("index", range(len(L.GROUPS)))
def test_shelx_read_by_cctbx(tool, tmp_path, index):
    for k, symbol, name, cell, atoms in structures(index):
        where = f"{symbol} #{k}"
        expected = L.op_set(L.gemmi_ops(name))
        group = sgtbx.space_group(L.hall_of(name))
        path = tmp_path / f"s{k}.ins"
        out = tool(WRITERS, "shelx", path, 2, where, 0.71073, 4, input_text=L.tool_lines(symbol, cell, atoms))
        lines = path.read_text().splitlines()
        if group.is_centric() and not group.is_origin_centric():
            # SHELX needs the inversion at the origin: the writer refuses
            assert out.split()[:2] == ["error", "1"] and lines[-1] == " ERROR: Origin not at -1 ", where
            continue
        assert out.split()[:2] == ["error", "0"], out
        xs = xray.structure.from_shelx(filename=str(path))
        assert np.allclose(xs.unit_cell().parameters()[:3], cell[:3], atol=5e-5), where
        assert np.allclose(xs.unit_cell().parameters()[3:], cell[3:], atol=5e-4), where
        assert L.op_set_cctbx(xs.space_group()) == expected, where
        # names: the label's first four characters, unique whatever their
        # case; where they are not, a name the REM lines give
        renamed = rem_names(lines)
        names = [sc.label for sc in xs.scatterers()]
        assert len({n.upper() for n in names}) == len(names), (where, names)
        sites = xs.site_symmetry_table()
        assert len(names) == len(atoms), where
        for i, (sc, a) in enumerate(zip(xs.scatterers(), atoms)):
            written = next((n for n in renamed if n.upper() == sc.label.upper()), None)
            if written is None:
                assert sc.label == a["label"][:4].upper(), (where, sc.label, a["label"])
            else:
                assert renamed[written] == a["label"], (where, written, renamed[written])
            assert sc.scattering_type.lower() == a["chem"].lower(), (where, sc.scattering_type)
            assert np.allclose(sc.site, a["x"], atol=FIVE), (where, a["label"])
            # the library's occupancy is written, five decimals of the share
            # (cctbx's decoding of the fixed value differs from the written
            # one by up to a unit of the fifth decimal)
            share = sites.get(i).multiplicity() / group.order_z()
            assert math.isclose(sc.occupancy, a["occ"], abs_tol=3 * FIVE / share), (where, a["label"])
            if a["u_cif"] is None:
                assert not sc.flags.use_u_aniso()
                assert math.isclose(sc.u_iso, a["biso"] / L.EIGHT_PI2, abs_tol=FIVE), (where, a["label"])
            else:
                # cctbx makes the U of a special position obey its symmetry,
                # averaging the roundings of the written values
                tol = FIVE if a["mult"] == group.order_z() else 2 * FIVE
                assert sc.flags.use_u_aniso(), (where, a["label"])
                assert np.allclose(adptbx.u_star_as_u_cif(xs.unit_cell(), sc.u_star), a["u_cif"], atol=tol), \
                    (where, a["label"])

        # the module's SHELX reader: the names in the file's order, the group
        # and the six U of the anisotropic atoms as written (betas in the
        # record)
        got = L.read_structure(tool, path, "shx")
        assert got["error"].startswith("0"), (where, got["error"])
        assert L.op_set_ours(got["op"]) == expected, where
        assert [r[0].upper() for r in got["atom"]] == [n.upper() for n in names], where
        for r, a in zip(got["atom"], atoms):
            assert np.allclose([float(v) for v in r[3:6]], a["x"], atol=FIVE), (where, a["label"])
            if a["u_cif"] is None:
                assert r[12] == "isotr", (where, a["label"])
                assert math.isclose(float(r[14]), a["biso"], abs_tol=FIVE * L.EIGHT_PI2), (where, a["label"])
            else:
                assert r[12] == "aniso", (where, a["label"])
                u_star = tuple(float(v) / (2 * math.pi ** 2) for v in r[17:23])
                assert np.allclose(adptbx.u_star_as_u_cif(xs.unit_cell(), u_star), a["u_cif"], atol=FIVE + 1e-7), \
                    (where, a["label"])


# ---- files that other programs wrote, read by the module ------------------------


def gemmi_structure(cell, atoms, label_prefix="", occ_scale=1.0):
    small = gemmi.SmallStructure()
    small.cell = gemmi.UnitCell(*cell)
    uc = uctbx.unit_cell(cell)
    for a in atoms:
        site = gemmi.SmallStructure.Site()
        site.label = label_prefix + a["label"]
        site.type_symbol = a["type"] or a["chem"]
        site.element = gemmi.Element(a["chem"])
        site.fract = gemmi.Fractional(*a["x"])
        site.occ = a["occ"] * occ_scale
        if a["u_cif"] is None:
            site.u_iso = a["biso"] / L.EIGHT_PI2
        else:
            site.u_iso = adptbx.u_cart_as_u_iso(adptbx.u_cif_as_u_cart(uc, a["u_cif"]))
            site.aniso = gemmi.SMat33d(*a["u_cif"])
        small.add_site(site)
    return small


def gemmi_files(tmp_path, k, name, cell, atoms):
    """(what, path) of the files gemmi writes of a structure: the symbol with
    its setting suffix alone; the bare symbol with bare operators, and with
    the Hall symbol; the Hall symbol alone; quoted operators alone (with
    their ids, under the older name); every occupancy below 1 with labels
    that need quotes."""
    sg = None if name.startswith("hall:") else gemmi.find_spacegroup_by_name(name)
    triplets = [op.triplet() for op in L.gemmi_ops(name)]
    out = []

    def save(what, small, hm=None, hall=None, ops=None, old_names=False, spaced=False):
        small.spacegroup_hm = hm or ""
        block = small.make_cif_block()
        block.name = f"g{k}"
        item = block.find_pair_item("_symmetry_space_group_name_H-M")
        if not hm and item is not None:
            item.erase()
        if hall:
            block.set_pair("_space_group_name_Hall", gemmi.cif.quote(hall))
        if ops:
            prefix, tags = ("_symmetry_equiv_pos_", ["site_id", "as_xyz"]) if old_names else \
                ("_space_group_symop_", ["id", "operation_xyz"])
            loop = block.init_loop(prefix, tags)
            for i, t in enumerate(ops, 1):
                loop.add_row([str(i), gemmi.cif.quote(t.replace(",", ", ") if spaced else t)])
        doc = gemmi.cif.Document()
        doc.add_copied_block(block)
        path = tmp_path / f"g{k}_{what}.cif"
        doc.write_file(str(path))
        out.append((what, path))

    if sg is not None:
        save("suffixed symbol", gemmi_structure(cell, atoms), hm=sg.xhm())
        save("bare symbol, bare operators", gemmi_structure(cell, atoms), hm=sg.hm, ops=triplets)
        # a bare symbol of two origins or axes is the Hall symbol's group
        save("bare symbol, Hall symbol", gemmi_structure(cell, atoms), hm=sg.hm, hall=L.hall_of(name))
    save("Hall only", gemmi_structure(cell, atoms), hall=L.hall_of(name))
    save("operators only", gemmi_structure(cell, atoms), ops=triplets, old_names=True, spaced=True)
    save("occupancies below 1, quoted labels", gemmi_structure(cell, atoms, "_", 0.9), hall=L.hall_of(name),
         ops=triplets)
    return out


def ours_against_gemmi(got, path, expected_ops, where):
    """The module's reading of a file against gemmi's."""
    assert got["error"].startswith("0"), (where, got["error"])
    block = gemmi.cif.read_file(str(path)).sole_block()
    small = gemmi.make_small_structure_from_block(block)
    uc = small.cell
    params = [uc.a, uc.b, uc.c, uc.alpha, uc.beta, uc.gamma]
    assert np.allclose([float(v) for v in got["cell"].split()], params, rtol=1e-6), where
    assert L.op_set_ours(got["op"]) == expected_ops, where
    multip = int(got["group"].split()[0])
    assert multip == len(expected_ops), where
    cctbx_cell = uctbx.unit_cell(params)
    assert [a[0] for a in got["atom"]] == [s.label for s in small.sites], where
    for ours, site in zip(got["atom"], small.sites):
        label, chem, sfac = ours[:3]
        assert chem == site.element.name and sfac == site.type_symbol[:4], (where, label, chem, sfac)
        assert np.allclose([float(v) for v in ours[3:6]], list(site.fract), atol=1e-6), (where, label)
        occ, mult, th, biso, ueq = float(ours[9]), int(ours[11]), ours[12], float(ours[14]), float(ours[16])
        # the library's occupancy: the chemical one times mult / multip
        assert math.isclose(occ * multip / mult, site.occ, rel_tol=1e-5), (where, label, occ, mult, site.occ)
        if site.aniso.nonzero():
            assert th == "aniso", (where, label)
            u_star = np.array([float(v) for v in ours[17:23]]) / (2 * math.pi ** 2)
            a = site.aniso
            assert np.allclose(adptbx.u_star_as_u_cif(cctbx_cell, tuple(u_star)),
                               (a.u11, a.u22, a.u33, a.u12, a.u13, a.u23), atol=1e-7), (where, label)
        else:
            assert th == "isotr", (where, label)
            assert math.isclose(ueq, site.u_iso, rel_tol=1e-5), (where, label)
            assert math.isclose(biso, site.u_iso * L.EIGHT_PI2, rel_tol=1e-5), (where, label)


@pytest.mark.parametrize("index", range(len(L.GROUPS)))
def test_gemmi_written_files_read_by_the_module(tool, tmp_path, index):
    for k, symbol, name, cell, atoms in structures(index):
        expected = L.op_set(L.gemmi_ops(name))
        for what, path in gemmi_files(tmp_path, k, name, cell, atoms):
            got = L.read_structure(tool, path)
            ours_against_gemmi(got, path, expected, f"{symbol} #{k}: {what}")
            # the site multiplicities of the group
            assert [int(a[11]) for a in got["atom"]] == [a["mult"] for a in atoms], (symbol, k, what)


def pymatgen_structure(cell, atoms, name):
    """Every site of the cell, partly occupied ones as fractions of their
    species, for pymatgen."""
    ops = list(L.gemmi_ops(name))
    species, coords = [], []
    for a in atoms:
        seen = []
        for op in ops:
            p = np.mod(op.apply_to_xyz(list(a["x"])), 1.0)
            if any(np.allclose(np.mod(p - q + 0.5, 1.0) - 0.5, 0, atol=1e-4) for q in seen):
                continue
            seen.append(p)
            species.append({a["chem"]: a["occ"]})
            coords.append(p)
    return Structure(Lattice.from_parameters(*cell), species, coords)


@pytest.mark.parametrize("index", range(0, len(L.GROUPS), 4))
def test_pymatgen_written_files_read_by_the_module(tool, tmp_path, index):
    for k, symbol, name, cell, atoms in structures(index):
        s = pymatgen_structure(cell, atoms, name)
        for what, writer in (("P 1", CifWriter(s)), ("symmetrized", CifWriter(s, symprec=1e-3))):
            path = tmp_path / f"p{k}_{what.replace(' ', '_')}.cif"
            writer.write_file(str(path))
            block = gemmi.cif.read_file(str(path)).sole_block()
            # the group is the file's operator loop (its symbol is bare and
            # unquoted, and may name another origin)
            file_ops = L.op_set_of_triplets(gemmi.cif.as_string(v)
                                            for v in block.find_values("_symmetry_equiv_pos_as_xyz"))
            got = L.read_structure(tool, path)
            ours_against_gemmi(got, path, file_ops, f"{symbol} #{k}: pymatgen {what}")
            if what == "P 1":
                assert len(got["atom"]) == len(s), (symbol, k)


def table_settings(tool):
    halls = [h for h in tool("legacy_spacegroup_tool", input_text="halltab\n").strip().split("|") if h]
    if os.environ.get("VTLO_SWEEP_SAMPLE"):
        halls = halls[::20]
    return halls


@pytest.mark.sweep
def test_every_setting_of_the_tables_named_for_other_readers(tool, tmp_path):
    # Each setting of the module's tables written as CIF: its H-M symbol
    # names the operators written in gemmi's tables too, wherever gemmi knows
    # the name, and the module reads the symbol alone back to the same group.
    halls = table_settings(tool)
    assert len(halls) > 25
    known = 0
    for i, hall in enumerate(halls):
        text = f"cell 7 8 9 90 90 90\nspg {hall}\natom C1 C 0.1 0.2 0.3 1 1\n"
        path = tmp_path / f"t{i}.cif"
        out = tool(WRITERS, "cif", path, 2, "t", input_text=text)
        assert out.split()[:2] == ["error", "0"], (hall, out)
        block = gemmi.cif.read_file(str(path)).sole_block()
        written = L.op_set_of_triplets(gemmi.cif.as_string(v) for v in block.find_values("_symmetry_equiv_pos_as_xyz"))
        hm = gemmi.cif.as_string(block.find_value("_symmetry_space_group_name_H-M"))
        sg = gemmi.find_spacegroup_by_name(hm)
        if sg is not None:
            known += 1
            assert L.op_set(sg.operations()) == written, (hall, hm, sg.xhm())
        lines = [l for l in path.read_text().splitlines() if not l.startswith("'")]
        alone = tmp_path / f"a{i}.cif"
        alone.write_text("\n".join(lines) + "\n")
        got = L.read_structure(tool, alone)
        assert got["error"].startswith("0"), (hall, hm, got["error"])
        assert L.op_set_ours(got["op"]) == written, (hall, hm)
    assert known > 0.9 * len(halls)
