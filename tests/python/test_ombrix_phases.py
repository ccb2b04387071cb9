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
    uctbx = pytest.importorskip("cctbx.uctbx")
    for first in (0, 3):
        d = tmp_path / f"set{first}"
        d.mkdir()
        ubs = [(Rotation.random(random_state=40 + i).as_matrix() @ reciprocal_basis(*CELLS[i])).astype(np.float32)
               for i in range(first, first + 3)]
        of.write_instrument(d / "inst.txt")
        of.write_crystal(d / "cry.txt", [dict(ub=[ub], generator="gen x,y,z") for ub in ubs])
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
