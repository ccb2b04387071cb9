"""Crystal structures read from SHELX instruction files by the older
structure-file module, against cctbx's reading of the same files (cell,
operators as sets, sites, decoded occupancies, U and betas)."""
import math

import numpy as np
import pytest
from cctbx import xray

TWO_PI2 = 2 * math.pi ** 2
EIGHT_PI2 = 78.95683


def read(tool, path):
    out = {"op": [], "atom": []}
    for line in tool("legacy_structure_readers_tool", "shx", path).splitlines():
        key, _, rest = line.partition(" ")
        if key in ("op", "atom"):
            out[key].append(rest.split())
        else:
            out[key] = rest
    return out


def op_set_ours(rows):
    return {(tuple(int(v) for v in r[:9]), tuple(round((float(v) % 1) * 12) % 12 for v in r[9:12])) for r in rows}


def op_set_cctbx(sg):
    ops = set()
    for op in sg.all_ops():
        r, t = op.r(), op.t()
        rot = tuple(v // r.den() for v in r.num())
        tr = tuple(round((v / t.den() % 1) * 12) % 12 for v in t.num())
        ops.add((rot, tr))
    return ops


def cctbx_structure(path):
    return xray.structure.from_shelx(filename=str(path), strictly_shelxl=False)


# instructions that hold "cell" and "symmetry" in their text, and lines of
# five words (UNIT, L.S., FVAR) that are never atoms
MONOCLINIC = """TITL a cell in the title
CELL 0.71073 5.0 6.0 7.0 90 100 90
ZERR 4 0.001 0.002 0.003 0 0.01 0
LATT 1
REM symmetry -x,-y,1/2+z
SYMM -X, 1/2+Y, 1/2-Z
SFAC C H N O
UNIT 4 8 2 2
L.S. 4 0 0 0
FVAR 1.0 0.7 0.5 0.25
O1 4 0.1 0.2 0.3 11.00000 0.05
C1 1 0.2 0.3 0.4 21 0.01 0.02 =
  0.03 0.004 0.005 0.006
H1 2 0.25 0.35 0.45 -21 -1.2
N1 3 10.5 0.1 0.1 20.5 0.02
O2 4 0.6 0.7 0.8 -31 0.03
C2 1 0.3 0.1 0.6 41.5 0.025
HKLF 4
END
"""


def test_shelx_file_reads_like_cctbx(tool, tmp_path):
    path = tmp_path / "mono.ins"
    path.write_text(MONOCLINIC)
    got = read(tool, path)
    assert got["error"].startswith("0")
    xs = cctbx_structure(path)
    np.testing.assert_allclose([float(v) for v in got["cell"].split()], xs.unit_cell().parameters(), rtol=1e-6)
    np.testing.assert_allclose([float(v) for v in got["cell_su"].split()], [0.001, 0.002, 0.003, 0, 0.01, 0],
                               rtol=1e-5)
    assert op_set_ours(got["op"]) == op_set_cctbx(xs.space_group())
    assert int(got["group"].split()[0]) == xs.space_group().order_z()

    scatterers = list(xs.scatterers())
    assert [a[0] for a in got["atom"]] == [s.label for s in scatterers]
    for ours, s in zip(got["atom"], scatterers):
        assert ours[1].upper() == s.scattering_type.upper()
        np.testing.assert_allclose([float(v) for v in ours[3:6]], s.site, atol=1e-6)
        assert float(ours[9]) == pytest.approx(s.occupancy, rel=1e-5)
        th, ut, biso, ueq = ours[12], ours[13], float(ours[14]), float(ours[16])
        if s.flags.use_u_aniso():
            assert th == "aniso" and ut == "beta"
            np.testing.assert_allclose([float(v) for v in ours[17:23]], np.array(s.u_star) * TWO_PI2, rtol=1e-5)
            u_eq = s.u_iso_or_equiv(xs.unit_cell())
            assert ueq == pytest.approx(u_eq, rel=1e-5)
            assert biso == pytest.approx(u_eq * EIGHT_PI2, rel=1e-5)
        else:
            assert th == "isotr"
            assert ueq == pytest.approx(s.u_iso, rel=1e-5)
            assert biso == pytest.approx(s.u_iso * EIGHT_PI2, rel=1e-5)
        assert int(ours[11]) == xs.site_symmetry_table().get(scatterers.index(s)).multiplicity()


LATTICES = [
    # LATT, SYMM lines, cell
    (1, ["-X, Y, -Z"], "5 6 7 90 100 90"),
    (-1, ["-X, Y, -Z"], "5 6 7 90 100 90"),
    (2, ["-X, Y, -Z"], "5 6 7 90 100 90"),
    (-2, ["-X, -Y, Z"], "5 6 7 90 90 90"),
    (3, ["-Y, X-Y, Z", "-X+Y, -X, Z"], "5 5 14 90 90 120"),
    (-3, ["-Y, X-Y, Z", "-X+Y, -X, Z"], "5 5 14 90 90 120"),
    (4, ["-X, -Y, Z", "-X, Y, -Z"], "6 6 6 90 90 90"),
    (-4, ["-X, -Y, Z", "-X, Y, -Z", "Y, X, Z"], "6 6 6 90 90 90"),
    (5, ["-X, -Y, Z"], "5 6 7 90 90 90"),
    (-5, ["-X, -Y, Z", "-X, Y, Z"], "5 6 7 90 90 90"),
    (6, ["-X, Y, -Z"], "5 6 7 90 100 90"),
    (-6, ["X, -Y, Z"], "5 6 7 90 90 90"),
    (7, ["-X, Y, -Z"], "5 6 7 90 100 90"),
    (-7, ["X, -Y, Z"], "5 6 7 90 100 90"),
]


def test_lattice_codes_and_symm_lines_give_cctbx_groups(tool, tmp_path):
    for latt, symm, cell in LATTICES:
        path = tmp_path / "latt.ins"
        path.write_text(f"TITL latt\nCELL 1.5418 {cell}\nLATT {latt}\n"
                        + "".join(f"SYMM {s}\n" for s in symm)
                        + "SFAC C\nUNIT 8\nC1 1 0.11 0.23 0.37 11.0 0.02\nHKLF 4\nEND\n")
        got = read(tool, path)
        assert got["error"].startswith("0"), latt
        xs = cctbx_structure(path)
        assert op_set_ours(got["op"]) == op_set_cctbx(xs.space_group()), (latt, xs.space_group_info())
        assert int(got["atom"][0][11]) == xs.space_group().order_z()
