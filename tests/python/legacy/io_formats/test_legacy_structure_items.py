"""Phases and single items of structure files read by the older
structure-file module, against gemmi's reading of the same CIF files and
cctbx's reading of the same SHELX files."""
import re

import gemmi
import numpy as np
from cctbx import sgtbx
from iotbx import builders
from iotbx.shelx import atom_parser, command_stream, crystal_symmetry_parser, wavelength_parser


def parse(out):
    rows = {}
    for line in out.splitlines():
        key, _, rest = line.partition(" ")
        rows.setdefault(key, []).append(rest)
    return rows


def value_and_su(text):
    """A CIF number with its s.u. in brackets, in units of its last digit."""
    m = re.fullmatch(r"([-+0-9.]+)(?:\((\d+)\))?", text)
    value = float(m.group(1))
    decimals = len(m.group(1).partition(".")[2])
    su = float(m.group(2)) / 10 ** decimals if m.group(2) else 0.0
    return value, su


def test_cif_phases_agree_with_gemmi_blocks(tool, tmp_path):
    long_name = "b" * 160
    lines = [f"# line {i}" for i in range(1, 121)]
    for at, text in {1: "DATA_upper", 3: "data_first", 20: "data_global", 40: "data_second",
                     90: "data_" + long_name}.items():
        lines[at - 1] = text
    # items inside the blocks, one per line, each tag once per block
    for i in range(4, 120):
        if not lines[i - 1].startswith(("data_", "DATA_")):
            lines[i - 1] = f"_item_{i} {i}" if i % 3 else f"#data_in_comment {i}"
    lines[1] = "_header_item 1"  # inside the upper-case block only
    lines[60] = "  data_indented"
    path = tmp_path / "phases.cif"
    path.write_text("\n".join(lines) + "\n")

    out = tool("legacy_io_formats_tool", "locate", path).splitlines()
    assert out[0] == "n 3 0 "
    got = [row.split(" ", 3)[1:] for row in out[1:]]
    # gemmi: every block; those opened in lower case in column 1 are phases
    names = [b.name for b in gemmi.cif.read_file(str(path))]
    assert "upper" in names and "global" in names and "indented" in names
    column1 = {ln[5:] for ln in lines if ln.startswith("data_")}
    phases = [n for n in names if n in column1 and n != "global"]
    assert [g[2] for g in got] == phases
    assert [(int(g[0]), int(g[1])) for g in got] == [(3, 39), (40, 89), (90, 120)]


def gemmi_document():
    doc = gemmi.cif.Document()
    b = doc.add_new_block("fe2o3")
    cell = {"_cell_length_a": "5.0356(2)", "_cell_length_b": "5.0356(2)", "_cell_length_c": "13.7489(15)",
            "_cell_angle_alpha": "90", "_cell_angle_beta": "90.00", "_cell_angle_gamma": "120.0(1)"}
    for k, v in cell.items():
        b.set_pair(k, v)
    b.set_pair("_chemical_name_common", gemmi.cif.quote("iron oxide"))
    b.set_pair("_chemical_formula_sum", "'Fe2 O3'")
    b.set_pair("_symmetry_space_group_name_Hall", gemmi.cif.quote('-R 3 2"c'))
    b.set_pair("_publ_section_title", gemmi.cif.quote("A study\nof hematite"))
    b.set_pair("_diffrn_radiation_wavelength", "0.5")
    b.set_pair("_diffrn_ambient_temperature", "150(2)")
    b.set_pair("_diffrn_ambient_pressure", "101.325")
    b.set_pair("_cell_formula_units_Z", "6")
    loop = b.init_loop("_symmetry_equiv_pos_", ["as_xyz"])
    for op in ["x, y, z", "-y, x-y, z", "-x+y, -x, z", "y, x, -z+1/2"]:
        loop.add_row([gemmi.cif.quote(op)])
    b.set_pair("_atom_type_symbol", "Fe")
    return doc


def test_cif_items_agree_with_gemmi(tool, tmp_path):
    doc = gemmi_document()
    path = tmp_path / "items.cif"
    doc.write_file(str(path))
    text = path.read_text()
    assert "\n\n_atom_type_symbol" in text  # the writer ends the loop with a blank line
    got = parse(tool("legacy_io_formats_tool", "cif", path))
    block = gemmi.cif.read_file(str(path)).sole_block()

    tags = ["_cell_length_a", "_cell_length_b", "_cell_length_c",
            "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"]
    cell = [float(x) for x in got["cell"][0].split()]
    su = [float(x) for x in got["cell_su"][0].split()]
    for k, tag in enumerate(tags):
        raw = block.find_value(tag)
        value, s = value_and_su(raw)
        assert abs(cell[k] - gemmi.cif.as_number(raw)) <= 1e-6 * abs(value)
        assert abs(su[k] - s) <= 1e-6 * max(s, 1e-3)

    assert got["name"] == [gemmi.cif.as_string(block.find_value("_chemical_name_common"))]
    assert got["hall"] == [gemmi.cif.as_string(block.find_value("_symmetry_space_group_name_Hall"))]
    formula = gemmi.cif.as_string(block.find_value("_chemical_formula_sum")).split()
    assert got["formula"] == [re.sub(r"([A-Za-z]+)(.*)", lambda m: f"{m[1]} {float(m[2] or 1):g}", w)
                              for w in formula]
    ops = [gemmi.cif.as_string(v) for v in block.find_loop("_symmetry_equiv_pos_as_xyz")]
    assert got["op"] == ops
    assert float(got["wavelength"][0]) == 0.5
    assert [float(x) for x in got["temperature"][0].split()] == [150.0, 2.0]
    p, dp = (float(x) for x in got["pressure"][0].split())
    assert abs(p - 101.325e-6) < 1e-11 and dp == 0.0
    assert got["z"] == [str(int(gemmi.cif.as_number(block.find_value("_cell_formula_units_Z"))))]
    # a text field as the writer makes it: its first line, ";" included
    # (the reader expects the ";" alone on its line)
    assert got["title"] == [";A study"]


SHELX_FILE = """TITL hematite in R-3c, a cell of 1 2 3 4 5 6 7
REM symmetry -x,-y,-z and no cell
CELL 0.71073 {cell}
ZERR 6 0.0002 0.0002 0.0005 0 0 0
LATT {latt}
{symm}
SFAC Fe O
UNIT 12 18
FVAR 1.0
Fe1 1 0 0 0.3553 11.0 0.01
O1 2 0.3059 0 0.25 10.5 0.01
HKLF 4
END
"""

# LATT codes as SHELX defines them: the centring, and a centre of symmetry
# when positive
CENTRING = {1: [], 2: ["x+1/2,y+1/2,z+1/2"], 3: ["x+2/3,y+1/3,z+1/3", "x+1/3,y+2/3,z+2/3"],
            4: ["x,y+1/2,z+1/2", "x+1/2,y,z+1/2", "x+1/2,y+1/2,z"], 5: ["x,y+1/2,z+1/2"],
            6: ["x+1/2,y,z+1/2"], 7: ["x+1/2,y+1/2,z"]}


def cctbx_read(path):
    b = builders.crystal_structure_builder()
    st = command_stream(filename=str(path))
    st = crystal_symmetry_parser(st, b)
    st = atom_parser(st.filtered_commands(), b, True)
    st = wavelength_parser(st.filtered_commands(), b)
    st.parse()
    return b


def test_shelx_items_agree_with_cctbx(tool, tmp_path):
    hexagonal, monoclinic = "5.0356 5.0356 13.7489 90 90 120", "5.1 6.2 7.3 90 101.5 90"
    cases = [(-3, hexagonal, ["SYMM -Y, X-Y, Z", "SYMM -X+Y, -X, Z", "SYMM Y, X, -Z+1/2"]),
             (1, monoclinic, ["SYMM -X, Y+1/2, -Z+1/2"]),
             (-7, monoclinic, ["SYMM -X, Y, 1/2-Z"])]
    for latt, cell_text, symm in cases:
        path = tmp_path / f"s{latt}.ins"
        path.write_text(SHELX_FILE.format(latt=latt, cell=cell_text, symm="\n".join(symm)))
        got = parse(tool("legacy_io_formats_tool", "shelx", path))
        ref = cctbx_read(path)
        uc = ref.structure.unit_cell().parameters()
        cell = [float(x) for x in got["cell"][0].split()]
        assert all(abs(a - b) < 1e-5 * abs(b) for a, b in zip(cell, uc))
        assert abs(float(got["wavelength"][0]) - ref.wavelength_in_angstrom) < 1e-6
        assert got["z"] == ["6"]
        assert np.allclose([float(x) for x in got["cell_su"][0].split()], [0.0002, 0.0002, 0.0005, 0, 0, 0],
                           rtol=1e-6, atol=0)
        # the group from the LATT code and the SYMM texts read equals cctbx's
        assert got["latt"] == [str(latt)]
        sg = sgtbx.space_group()
        for t in CENTRING[abs(latt)] + got["symm"]:
            sg.expand_smx(sgtbx.rt_mx(t))
        if latt > 0:
            sg.expand_inv(sgtbx.tr_vec((0, 0, 0)))
        assert sg == ref.structure.space_group()
        assert got["sfac"] == ["Fe", "O"]
        # "TITL ... cell" and "REM symmetry" are neither a cell nor an operator
        assert got["title"] == ["hematite in R-3c, a cell of 1 2 3 4 5 6 7"]
        assert len(got["symm"]) == len(symm)
