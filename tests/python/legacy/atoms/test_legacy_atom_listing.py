"""The anisotropic part of the older atom listing against cctbx and numpy, in
an oblique cell: the U, B and beta conventions of each tensor against cctbx's
adptbx conversions, and the principal axes against numpy's eigh of the
Cartesian tensor (eigenvalues, orthonormal eigenvectors, r.m.s. the root of
each eigenvalue, Ueq the mean eigenvalue and Beq 8 pi^2 Ueq)."""
import math

import numpy as np
from cctbx import adptbx, uctbx

from test_legacy_atom_positions import group_input

CELL = (5.1, 6.2, 7.3, 80.0, 95.0, 105.0)


def six(line):
    return [float(line[19 + 12 * i:31 + 12 * i]) for i in range(6)]


def test_tensor_conventions_and_principal_axes(tool):
    uc = uctbx.unit_cell(CELL)
    rng = np.random.default_rng(108)
    atoms = []
    for kind in ("u_ij", "b_ij", "beta", "u_ij"):
        a = rng.normal(size=(3, 3)) * 0.08
        u_cart = a @ a.T + np.eye(3) * 0.004
        u_cart = tuple(u_cart[i, j] for i, j in ((0, 0), (1, 1), (2, 2), (0, 1), (0, 2), (1, 2)))
        u_cif = adptbx.u_cart_as_u_cif(uc, u_cart)
        given = {"u_ij": u_cif, "b_ij": tuple(8 * math.pi ** 2 * v for v in u_cif),
                 "beta": adptbx.u_cart_as_beta(uc, u_cart)}[kind]
        atoms.append((kind, u_cart, u_cif, given))
    _, lines = group_input("P 1")
    lines.append(str(len(atoms)))
    lines += [f"A{k} 0.1 0.2 0.3 1" for k in range(1, len(atoms) + 1)]
    lines += [kind + " " + " ".join("%.9g" % v for v in given) for kind, _, _, given in atoms]
    out = tool("legacy_atoms_tool", "listing", *CELL, input_text="\n".join(lines) + "\n").splitlines()
    start = next(i for i, l in enumerate(out) if l.startswith("    Atom       Type")) + 2
    i = start
    for k, (kind, u_cart, u_cif, given) in enumerate(atoms, 1):
        first = out[i]
        assert first.startswith(f"    A{k}") and first[15:19] == kind
        np.testing.assert_allclose(six(first), given, atol=6e-6)
        tagged = {out[i + 1][15:19]: six(out[i + 1]), out[i + 2][15:19]: six(out[i + 2])}
        beta = adptbx.u_cif_as_beta(uc, u_cif)
        want = {"u_ij": {"B_ij": [8 * math.pi ** 2 * v for v in u_cif], "Beta": beta},
                "b_ij": {"U_ij": u_cif, "Beta": beta},
                "beta": {"U_ij": u_cif, "B_ij": [8 * math.pi ** 2 * v for v in u_cif]}}[kind]
        assert set(tagged) == set(want)
        for name, values in want.items():
            np.testing.assert_allclose(tagged[name], values, atol=2e-6, err_msg=f"{kind} {name}")
        assert out[i + 3].startswith("               U-Eigen Value(A**2) ----")
        u = np.array([[u_cart[0], u_cart[3], u_cart[4]], [u_cart[3], u_cart[1], u_cart[5]],
                      [u_cart[4], u_cart[5], u_cart[2]]])
        w = np.linalg.eigvalsh(u)
        vals, vecs = [], []
        for line in out[i + 4:i + 7]:
            assert line[25:39] == "          ---("
            vals.append(float(line[15:25]))
            vecs.append([float(line[39 + 11 * j:50 + 11 * j]) for j in range(3)])
            assert line[72] == ")"
            assert abs(float(line[73:87]) - math.sqrt(vals[-1])) < 1e-4
        np.testing.assert_allclose(sorted(vals), w, atol=2e-5)
        vecs = np.array(vecs)
        np.testing.assert_allclose(vecs @ vecs.T, np.eye(3), atol=3e-4)
        ueq = float(out[i + 7].split(":")[1])
        beq = float(out[i + 8].split(":")[1])
        assert abs(ueq - np.trace(u) / 3) < 1e-4 and abs(ueq - adptbx.u_cart_as_u_iso(u_cart)) < 1e-4
        assert abs(beq - 8 * math.pi ** 2 * np.trace(u) / 3) < 2e-4
        assert out[i + 9] == ""
        i += 10
    assert i == len(out)
