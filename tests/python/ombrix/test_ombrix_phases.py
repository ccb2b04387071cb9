"""Ombrix phases: the cell of each phase from its UB matrix against cctbx,
the inverse UB against numpy, and database groups against spglib."""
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
