"""Ombrix phases: the cell of each phase from its UB matrix against cctbx,
the inverse UB against numpy, and database groups against spglib."""
import json

import numpy as np
import pytest
from scipy.spatial.transform import Rotation

import ombrix_files as of
from test_ombrix_predict import reciprocal_basis

CELLS = [
    (100.0, 100.0, 100.0, 90.0, 90.0, 90.0),  # a large cell first: det UB = 1e-6
    (6.0, 8.0, 10.0, 90.0, 100.0, 90.0),
    (5.1, 6.2, 7.3, 81.0, 97.0, 104.0),
    (3.9, 3.9, 12.5, 90.0, 90.0, 120.0),
    (150.0, 60.0, 45.0, 90.0, 93.5, 90.0),
    (9.5, 10.5, 11.5, 70.0, 80.0, 100.0),
]


def test_cell_from_ub(tmp_path):
    from cctbx import uctbx
    for first in (0, 3):
        d = tmp_path / f"set{first}"
        d.mkdir()
        ubs = [(Rotation.random(random_state=40 + i).as_matrix() @ reciprocal_basis(*CELLS[i])).astype(np.float32)
               for i in range(first, first + 3)]
        of.write_instrument(d / "inst.txt")
        of.write_crystal(d / "cry.txt", [dict(ub=[ub], generator="spgr P 1") for ub in ubs])
        of.write_job(d / "job.vtl", [])
        res, err = of.run_tool("job", "job", cwd=d)
        assert res["error"] is None, res["error"]
        assert res["nphases"] == 3
        for ph, ub in zip(res["phases"], ubs):
            # the UB as the crystal file wrote it (nine decimals)
            ub = np.round(ub.astype(np.float64), 9)
            g = np.linalg.inv(ub.T @ ub)
            uc = uctbx.unit_cell(metrical_matrix=(g[0, 0], g[1, 1], g[2, 2], g[0, 1], g[0, 2], g[1, 2]))
            want = uc.parameters()
            np.testing.assert_allclose(ph["cell"], want[:3], atol=1e-3)
            np.testing.assert_allclose(ph["ang"], want[3:], atol=0.01)
            np.testing.assert_allclose(np.asarray(ph["ubinv"][0]) @ ub, np.eye(3), atol=1e-4)


def test_shub_label_case(tmp_path):
    """A BNS label with an upper-case lattice subscript sets that group, not
    its lower-case twin; each number agrees with spglib's table."""
    import spglib
    ub = np.diag([0.1, 0.12, 0.09]).astype(np.float32)
    of.write_instrument(tmp_path / "inst.txt")
    of.write_crystal(tmp_path / "cry.txt", [dict(ub=[ub], generator="SHUB P_C2/c"),
                                            dict(ub=[ub], generator="shub P_c2/c")])
    of.write_job(tmp_path / "job.vtl", [])
    res, _ = of.run_tool("job", "job", cwd=tmp_path)
    assert res["error"] is None, res["error"]
    bns = [p["bns_num"].strip() for p in res["phases"]]
    assert bns == ["13.74", "13.72"]
    # uni_num holds the group's row in the magnetic table, which follows the
    # OG (Litvin) order: spglib's record with that Litvin number
    by_litvin = {}
    for u in range(1, 1652):
        t = spglib.get_magnetic_spacegroup_type(u)
        by_litvin[t["litvin_number"]] = t
    for p in res["phases"]:
        assert by_litvin[int(p["uni_num"])]["bns_number"] == p["bns_num"].strip()


def test_group_lines_against_gemmi(tmp_path):
    """Operator counts and lattice letters of groups set from generator lines
    of several kinds, against gemmi; a second generator line replaces the
    first."""
    import gemmi
    ub = np.diag([0.1, 0.12, 0.09]).astype(np.float32)
    lines = [("Spgr P 21 21 21", "P 21 21 21"), ("SPACEG c 2/c", "C 1 2/c 1"), ("hall -F 4 2 3", "F m -3 m")]
    for i, (line, hm) in enumerate(lines):
        d = tmp_path / str(i)
        d.mkdir()
        of.write_instrument(d / "inst.txt")
        crystal = [dict(ub=[ub], generator="spgr P -1")]
        of.write_crystal(d / "cry.txt", crystal)
        text = (d / "cry.txt").read_text().replace("end_phase", "generator " + line + "\nend_phase")
        (d / "cry.txt").write_text(text)
        of.write_job(d / "job.vtl", [])
        res, _ = of.run_tool("job", "job", cwd=d)
        assert res["error"] is None, res["error"]
        ph = res["phases"][0]
        sg = gemmi.SpaceGroup(hm)
        assert ph["multip"] == len(list(sg.operations())), line
        assert ph["spg_lat"] == sg.centring_type(), line


def _metric(cell):
    a, b, c, al, be, ga = cell
    ca, cb, cg = (np.cos(np.radians(x)) for x in (al, be, ga))
    return np.array([[a * a, a * b * cg, a * c * cb], [a * b * cg, b * b, b * c * ca], [a * c * cb, b * c * ca, c * c]])


def _cell(g):
    l = np.sqrt(np.diag(g))
    return (*l, *(np.degrees(np.arccos(g[j, k] / (l[j] * l[k]))) for j, k in ((1, 2), (0, 2), (0, 1))))


def test_cell_metric_check_agrees_with_gemmi(tool):
    """The check of a phase's cell against its group's metric (ombrix_tool
    misfits: the group from "generator GEN" and its operators, then
    Ombrix_Cell_Misfit) says what gemmi 0.5.7's
    UnitCell.is_compatible_with_spacegroup says, for every setting of gemmi's
    table and three cells: a generic triclinic one, the shipped example's
    orthorhombic one, and the generic one averaged over the group's
    rotations (which has the group's metric). Where these cells miss a
    metric they miss it by far more than either tolerance."""
    import gemmi
    generic = (5.1, 6.3, 7.7, 84.0, 97.0, 103.0)
    example = (6.05, 8.10, 9.95, 90.0, 90.0, 90.0)
    lines, want = [], []
    for sg in gemmi.spacegroup_table():
        ops = sg.operations()
        rots = [np.array(op.rot, dtype=float) / 24.0 for op in ops.sym_ops]
        # the group as a list of its operators and centring translations
        cen = [gemmi.Op("x,y,z").translated(c).triplet() for c in ops.cen_ops if any(c)]
        gen = "GEN " + ";".join([op.triplet() for op in ops.sym_ops] + cen) if len(ops) > 1 else "SPGR P 1"
        g0 = _metric(generic)
        fitting = _cell(sum(w.T @ g0 @ w for w in rots) / len(rots))
        for cell in (generic, example, fitting):
            want.append(gemmi.UnitCell(*cell).is_compatible_with_spacegroup(sg))
            lines.append(" ".join(f"{v:.6f}" for v in cell) + "; generator " + gen)
    got = json.loads(tool("ombrix_tool", "misfits", input_text="".join(l + "\n" for l in lines)))["misfits"]
    assert len(got) == len(lines)
    bad = [(l, w, g) for l, w, g in zip(lines, want, got) if g.get("error") is not None or (g["misfit"] == "") != w]
    assert not bad, (len(bad), bad[:20])
    assert all(want[2::3]) and not all(want[0::3]) and not all(want[1::3])
