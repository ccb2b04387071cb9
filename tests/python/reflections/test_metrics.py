"""Cell records compared field by field with gemmi, cctbx and numpy; the
two-fold axes and conventional cells with spglib.

Runs the metrics_tool test program; every comparison is relative to the
size of the quantity (4-byte reals: 1e-5)."""
import math

import gemmi
import numpy as np
import pytest
import spglib
from cctbx import uctbx

CELLS = {
    "cubic": (10, 10, 10, 90, 90, 90),
    "tetragonal": (4, 4, 6, 90, 90, 90),
    "hexagonal": (3, 3, 5, 90, 90, 120),
    "rhombohedral": (5, 5, 5, 60, 60, 60),
    "monoclinic": (5, 6, 7, 90, 100, 90),
    "triclinic": (5, 6, 7, 80, 95, 100),
    "flat_triclinic": (4, 5, 6, 60, 70, 129),
    "cubic_8000": (20, 20, 20, 90, 90, 90),
    "ortho_8000": (16, 25, 20, 90, 90, 90),
}
FRAMES = ("CA", "AB", "BC", "BA")
REL = 1e-5


def parse(out):
    rec = {}
    for line in out.splitlines():
        key, _, rest = line.partition(" ")
        if key in ("CarType", "text"):
            rec[key] = rest
        elif key == "ierr":
            code, _, msg = rest.partition(" ")
            rec["ierr"], rec["msg"] = int(code), msg
        else:
            vals = np.array([float(x) for x in rest.split()])
            rec[key] = vals.reshape(3, 3) if vals.size == 9 else vals
    return rec


def cell_record(tool, params, frame=None):
    args = ["cell", *params] + ([frame] if frame else [])
    return parse(tool("metrics_tool", *args))


def close(got, want, rel=REL):
    got, want = np.asarray(got, float), np.asarray(want, float)
    scale = max(np.max(np.abs(want)), 1e-30)
    assert np.allclose(got, want, rtol=0, atol=rel * scale), (got, want)


def smat(m):
    """gemmi SMat33 or cctbx (g11, g22, g33, g12, g13, g23) as a matrix."""
    if hasattr(m, "u11"):
        m = (m.u11, m.u22, m.u33, m.u12, m.u13, m.u23)
    a11, a22, a33, a12, a13, a23 = m
    return np.array([[a11, a12, a13], [a12, a22, a23], [a13, a23, a33]])


@pytest.mark.parametrize("name", CELLS)
def test_cell_against_gemmi_and_cctbx(tool, name):
    p = CELLS[name]
    g = gemmi.UnitCell(*p)
    cc = uctbx.unit_cell(p)
    rec = cell_record(tool, p)
    assert rec["ierr"] == 0, rec["msg"]
    assert rec["CarType"] == "CA"
    assert rec["vol"][0] == pytest.approx(g.volume, rel=REL)
    assert rec["vol"][0] == pytest.approx(cc.volume(), rel=REL)
    assert rec["rvol"][0] == pytest.approx(1 / g.volume, rel=REL)
    r = g.reciprocal()
    close(rec["rcell"], [r.a, r.b, r.c])
    close(rec["rang"], [r.alpha, r.beta, r.gamma])
    close(rec["GD"], smat(g.metric_tensor()))
    close(rec["GR"], smat(g.reciprocal_metric_tensor()))
    close(rec["GD"], smat(cc.metrical_matrix()))
    close(rec["GR"], smat(cc.reciprocal_metrical_matrix()))
    # B is the transposed Cholesky factor L of the reciprocal metric, and the
    # "CA" Cartesian matrix the inverse of L
    chol = np.linalg.cholesky(smat(g.reciprocal_metric_tensor()))
    b = chol.T
    close(rec["BL_M"], b)
    close(rec["Cr_Orth_cel"], np.linalg.inv(chol))
    close(rec["BL_Minv"], np.linalg.inv(b))
    # "AB" is gemmi's orthogonalisation
    ab = cell_record(tool, p, "AB")
    assert ab["ierr"] == 0
    close(ab["Cr_Orth_cel"], np.array(g.orth.mat.tolist()))
    close(ab["Orth_Cr_cel"], np.array(g.frac.mat.tolist()))
    # B from the reciprocal cell in the other frames
    for frame in FRAMES[1:]:
        other = cell_record(tool, p, frame)
        assert other["ierr"] == 0 and other["CarType"] == frame
        close(other["BL_M"], b)
        cr = other["Cr_Orth_cel"]
        close(cr.T @ cr, smat(g.metric_tensor()))


def volume(p):
    ca, cb, cg = (math.cos(math.radians(x)) for x in p[3:])
    return p[0] * p[1] * p[2] * math.sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg)


@pytest.mark.parametrize("name", CELLS)
def test_volume_uncertainty_is_first_order_propagation(tool, name):
    p = np.array(CELLS[name], float)
    su = np.array([0.01, 0.02, 0.015, 0.1, 0.05, 0.2])
    grad = np.empty(6)
    for k in range(6):
        h = np.zeros(6)
        h[k] = 1e-5
        grad[k] = (volume(p + h) - volume(p - h)) / 2e-5
    want = math.sqrt(np.sum((grad * su) ** 2))
    out = parse(tool("metrics_tool", "su", *p, *su))
    assert out["ierr"] == 0
    assert out["svol"][0] == pytest.approx(want, rel=1e-5)


def test_volume_uncertainty_worked_example(tool):
    out = parse(tool("metrics_tool", "su", 5, 6, 7, 80, 95, 100, 0.01, 0.01, 0.01, 0.1, 0.1, 0.1))
    assert out["svol"][0] == pytest.approx(0.60990, abs=1e-5)


@pytest.mark.parametrize("name", CELLS)
def test_reciprocal_lengths_are_inverse_spacings(tool, name):
    p = CELLS[name]
    g = gemmi.UnitCell(*p)
    for hkl in ([1, 0, 0], [1, 2, 3], [-2, 1, 4], [0, 3, -1]):
        for code in ("R", "BL"):
            v = parse(tool("metrics_tool", "cart", code, *hkl, *p))["vec"]
            assert np.linalg.norm(v) == pytest.approx(1 / g.calculate_d(hkl), rel=REL)


def lattice_rotations(lattice):
    """Two-fold rotations (det 1, trace -1) of a one-atom lattice."""
    sym = spglib.get_symmetry((lattice, [[0, 0, 0]], [1]), symprec=1e-3)
    rots = sym["rotations"]
    return sum(1 for r in rots if round(np.linalg.det(r)) == 1 and np.trace(r) == -1)


def primitive_of(params, centring):
    """The reduced primitive cell of a centred lattice, as six parameters."""
    g = gemmi.UnitCell(*params)
    orth = np.array(g.orth.mat.tolist())
    t = {
        "P": np.eye(3),
        "F": np.array([[0.5, 0.5, 0], [0, 0.5, 0.5], [0.5, 0, 0.5]]),
        "I": np.array([[1, 0, 0.5], [0, 1, 0.5], [0, 0, 0.5]]),
        "C": np.array([[0.5, -0.5, 0], [0.5, 0.5, 0], [0, 0, 1]]),
        "R": np.array([[2, -1, -1], [1, 1, -2], [1, 1, 1]]) / 3,
    }[centring]
    vecs = (orth @ t).T
    lengths = np.linalg.norm(vecs, axis=1)
    ang = [math.degrees(math.acos(np.dot(vecs[j], vecs[k]) / (lengths[j] * lengths[k])))
           for j, k in ((1, 2), (0, 2), (0, 1))]
    return [*lengths, *ang], vecs


LATTICES = [
    ("triclinic", (5, 6, 7, 80, 95, 100), "P"),
    ("monoclinic", (5, 6, 7, 90, 100, 90), "P"),
    ("orthorhombic", (5, 6, 7, 90, 90, 90), "P"),
    ("rhombohedral", (5, 5, 5, 70, 70, 70), "P"),
    ("tetragonal", (4, 4, 6, 90, 90, 90), "P"),
    ("hexagonal", (3, 3, 5, 90, 90, 120), "P"),
    ("cubic", (5, 5, 5, 90, 90, 90), "P"),
    ("cF", (5, 5, 5, 90, 90, 90), "F"),
    ("cI", (5, 5, 5, 90, 90, 90), "I"),
]


@pytest.mark.parametrize("name,params,centring", LATTICES)
def test_twofold_axes_against_spglib(tool, name, params, centring):
    prim, vecs = primitive_of(params, centring)
    out = parse(tool("metrics_tool", "axes", *(f"{x:.9g}" for x in prim), 3.0))
    assert out["n_axes"][0] == lattice_rotations(vecs)


CENTRED = [
    ("cF", (5, 5, 5, 90, 90, 90), "F", "Cubic, F-centred cell"),
    ("cI", (5, 5, 5, 90, 90, 90), "I", "Cubic, I-centred cell"),
    ("tI", (4, 4, 7, 90, 90, 90), "I", "Tetragonal, I-centred cell"),
    ("oC", (5, 7, 9, 90, 90, 90), "C", "Orthorhombic, C-centred cell"),
    ("oF", (5, 7, 9, 90, 90, 90), "F", "Orthorhombic, F-centred cell"),
    ("oI", (5, 7, 9, 90, 90, 90), "I", "Orthorhombic, I-centred cell"),
    ("mC", (9, 5, 7, 90, 105, 90), "C", None),
    ("hR", (4, 4, 11, 90, 90, 120), "R", "Rhombohedral, obverse setting cell"),
]


@pytest.mark.parametrize("name,params,centring,text", CENTRED)
def test_conventional_cell_against_spglib(tool, name, params, centring, text):
    prim, vecs = primitive_of(params, centring)
    out = parse(tool("metrics_tool", "conv", *(f"{x:.9g}" for x in prim), 3.0))
    assert out["ierr"] == 0, out["msg"]
    if text:
        assert out["text"] == text
    else:
        assert out["text"].startswith("Monoclinic, ")
    std_lattice, _, _ = spglib.standardize_cell((vecs, [[0, 0, 0]], [1]), to_primitive=False,
                                                no_idealize=True, symprec=1e-3)
    std_vol = abs(np.linalg.det(std_lattice))
    assert out["vol"][0] == pytest.approx(std_vol, rel=1e-4)
    assert out["det"][0] == round(std_vol / abs(np.linalg.det(vecs)))
