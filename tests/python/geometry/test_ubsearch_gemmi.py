"""UB search from scattering vectors against synthetic reflections.

A known UB = U B (random rotation U from scipy, Busing-Levy B written here
from gemmi's reciprocal cell) turns indices that gemmi's
`is_systematically_absent` allows into observed vectors q = U B h, given to
the search in shuffled order through the ubsearch_tool program. The best UB
found must index every vector (R-factor) and differ from the true one only by
a lattice symmetry: UB_true^-1 UB_found is an integer matrix M with det M = 1
and M^T G* M = G*.
"""
import gemmi
import numpy as np
import pytest
from scipy.spatial.transform import Rotation

SEED = 20261219


def b_matrix(cell):
    """Busing-Levy B: a* along x, b* in the xy plane, B(3,3) = 1/c."""
    r = cell.reciprocal()
    ca, cb, cg = (np.cos(np.radians(x)) for x in (r.alpha, r.beta, r.gamma))
    sb, sg = np.sin(np.radians(r.beta)), np.sin(np.radians(r.gamma))
    cos_alpha = np.cos(np.radians(cell.alpha))
    return np.array([[r.a, r.b * cg, r.c * cb],
                     [0.0, r.b * sg, -r.c * sb * cos_alpha],
                     [0.0, 0.0, 1.0 / cell.c]])


def allowed_indices(cell, sg, s_max):
    """Every index vector with 0 < s <= s_max that the group allows."""
    ops = sg.operations()
    lim = [int(np.ceil(2 * s_max * x)) + 1 for x in (cell.a, cell.b, cell.c)]
    out = []
    for h in range(-lim[0], lim[0] + 1):
        for k in range(-lim[1], lim[1] + 1):
            for l in range(-lim[2], lim[2] + 1):
                if (h, k, l) == (0, 0, 0) or ops.is_systematically_absent([h, k, l]):
                    continue
                if 0.5 / cell.calculate_d([h, k, l]) <= s_max:
                    out.append((h, k, l))
    return np.array(out, dtype=float)


def run_search(tool, spg, cell, q, nqmax=20, npairs_max=3, nubs_max=20, angle_min=40.0, rtol=0.2, rfac_max=0.2):
    lines = [f"spg {spg}", "cell " + " ".join(map(str, cell)),
             f"opts {nqmax} {npairs_max} {nubs_max} {angle_min} {rtol} {rfac_max}"]
    lines += ["q %.9g %.9g %.9g" % tuple(v) for v in q]
    out = tool("ubsearch_tool", input_text="\n".join(lines) + "\n").splitlines()
    ierr = int(out[0].split()[1])
    msg = out[1][4:]
    ubs = [np.array([float(x) for x in l.split()[1:]]) for l in out[2:]]
    return ierr, msg, [u[0] for u in ubs], [u[1:].reshape(3, 3) for u in ubs]


def synthetic(cell_par, number, s_max, n, seed, noise=0.0):
    rng = np.random.default_rng(seed)
    cell = gemmi.UnitCell(*cell_par)
    sg = gemmi.find_spacegroup_by_number(number)
    hkl = allowed_indices(cell, sg, s_max)
    pick = hkl[rng.choice(len(hkl), size=n, replace=False)]
    ub = Rotation.random(random_state=seed).as_matrix() @ b_matrix(cell)
    q = (ub @ pick.T).T + rng.normal(scale=noise, size=(n, 3))
    return cell, ub, q.astype(np.float32)


def check_lattice_symmetry(cell, ub_true, ub_found, tol):
    m = np.linalg.solve(ub_true, ub_found)
    mi = np.rint(m)
    np.testing.assert_allclose(m, mi, atol=tol)
    assert round(np.linalg.det(mi)) == 1
    gs = np.array(cell.reciprocal_metric_tensor().as_mat33().tolist())
    np.testing.assert_allclose(mi.T @ gs @ mi, gs, rtol=1e-6, atol=1e-9)


CASES = [
    # name, cell, group number, s_max of the picked reflections, rtol
    ("cubic 10 A, I a -3", (10, 10, 10, 90, 90, 90), 206, 0.25, 0.01),
    ("monoclinic 3100 A^3, P 21/c", (12, 15, 18, 90, 105, 90), 14, 0.12, 0.002),
    ("cubic 50 A (1.25e5 A^3), F d -3 m", (50, 50, 50, 90, 90, 90), 227, 0.06, 0.0005),
]


@pytest.mark.parametrize("name,cell_par,number,s_max,rtol", CASES, ids=[c[0] for c in CASES])
def test_search_recovers_the_true_ub(tool, name, cell_par, number, s_max, rtol):
    cell, ub, q = synthetic(cell_par, number, s_max, 30, SEED + number)
    ierr, msg, rfacs, ubs = run_search(tool, str(number), cell_par, q, rtol=rtol)
    assert ierr == 0, msg
    assert msg == ""
    assert 1 <= len(ubs) <= 20 and rfacs == sorted(rfacs)
    assert rfacs[0] < 1e-4
    check_lattice_symmetry(cell, ub, ubs[0], 1e-3)


def test_search_with_noise_on_the_10_A_cell(tool):
    cell_par = (10, 10, 10, 90, 90, 90)
    cell, ub, q = synthetic(cell_par, 206, 0.25, 30, SEED, noise=1e-3)
    ierr, msg, rfacs, ubs = run_search(tool, "206", cell_par, q, rtol=0.01)
    assert ierr == 0, msg
    assert rfacs[0] < 0.05
    check_lattice_symmetry(cell, ub, ubs[0], 0.05)
