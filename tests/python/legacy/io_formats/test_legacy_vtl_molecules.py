"""Molecules of job files placed by their XYZ_FRAME lines, read through the
older structure-file dispatch (legacy_vtl_molecules_tool), against a numpy
construction of the frame on gemmi's orthogonalisation matrix and scipy's
rotations (4-byte reals)."""
import gemmi
import numpy as np
from scipy.spatial.transform import Rotation

CELLS = {
    "triclinic": (5.0, 6.0, 7.0, 80.0, 95.0, 100.0),
    "monoclinic": (6.5, 7.25, 8.0, 90.0, 105.5, 90.0),
}


def f32(v):
    return repr(float(np.float32(v)))


def read(tool, path, *args):
    out = {"mol": []}
    for line in tool("legacy_vtl_molecules_tool", path, *args).splitlines():
        key, _, rest = line.partition(" ")
        if key == "mol":
            w = rest.split()
            out["mol"].append({
                "name": w[0], "in_crystal": w[1] == "1", "euler_set": w[2] == "1", "kind": w[3],
                "natoms": int(w[4]), "centre": np.array(w[5:8], float), "angles": np.array(w[8:11], float),
                "matrix": np.array(w[11:20], float).reshape(3, 3),
            })
        else:
            out[key] = rest
    return out


def frame(orth, p1, p2, p3):
    """Columns x, y, z: z from P3 towards P1, y = z x (P2 - P3), x = y x z."""
    z = orth @ (p1 - p3)
    z /= np.linalg.norm(z)
    y = np.cross(z, orth @ (p2 - p3))
    y /= np.linalg.norm(y)
    x = np.cross(y, z)
    return np.column_stack([x, y, z])


def job_file(path, cell, molecules):
    """molecules: (name, kind or None for a MOLE block, three points)."""
    lines = ["TITLE frames", "cell " + " ".join(str(v) for v in cell), "spgr P 1",
             "ATOM Fe1 Fe 0.1 0.2 0.3"]
    for name, kind, pts in molecules:
        if kind is None:
            lines.append(f"MOLE 2 {name} C")
        else:
            lines += [f"MOLEX 2 {name} C", f"0.5 0.5 0.5 10 20 30 {kind} N", "0 0 0 0 0 0"]
        lines += ["C1 C 0 0 0", "C2 C 1.4 0 0",
                  "XYZ_FRAME " + "  ".join(" ".join(f32(v) for v in p) for p in pts)]
    path.write_text("\n".join(lines) + "\n")


def random_frames(rng, orth, n):
    """Points whose frame has 0 < theta < pi well away from both ends, and
    whose P2 stands well off the z axis."""
    out = []
    while len(out) < n:
        p3 = rng.uniform(-1, 1, 3).astype(np.float32)
        p1 = (p3 + rng.uniform(-1, 1, 3)).astype(np.float32)
        p2 = (p3 + rng.uniform(-1, 1, 3)).astype(np.float32)
        d1, d2 = orth @ (p1 - p3), orth @ (p2 - p3)
        sin = np.linalg.norm(np.cross(d1, d2)) / np.linalg.norm(d1) / np.linalg.norm(d2)
        r = frame(orth, *(p.astype(np.float64) for p in (p1, p2, p3)))
        if sin > 0.2 and abs(r[2, 2]) < 0.98:
            out.append((p1, p2, p3))
    return out


def test_frames_against_numpy_and_scipy(tool, tmp_path):
    rng = np.random.default_rng(3209)
    for label, cell in CELLS.items():
        orth = np.array(gemmi.UnitCell(*cell).orth.mat.tolist())
        frames = random_frames(rng, orth, 12)
        kinds = [None, "Polar", "Euler"]
        mols = [(f"m{k}", kinds[k % 3], pts) for k, pts in enumerate(frames)]
        path = tmp_path / f"{label}.vtl"
        job_file(path, cell, mols)
        got = read(tool, path)
        assert got["error"].strip() == "0", got["error"]
        # the cell's matrix is gemmi's (a along x, c* along z)
        np.testing.assert_allclose(np.array(got["orth"].split(), float).reshape(3, 3), orth,
                                   atol=2e-5, err_msg=label)
        assert got["counts"] == f"1 {len(mols)}"
        for (name, kind, pts), m in zip(mols, got["mol"]):
            p1, p2, p3 = (p.astype(np.float64) for p in pts)
            r = frame(orth, p1, p2, p3)
            assert m["name"] == name
            assert m["in_crystal"] and m["euler_set"], name
            np.testing.assert_allclose(m["centre"], p3, atol=1e-7, err_msg=name)
            # the angles are scipy's ZYZ angles of the frame
            want = Rotation.from_matrix(r).as_euler("ZYZ", degrees=True)
            np.testing.assert_allclose(m["angles"], want, atol=2e-3, err_msg=f"{label} {name}")
            a1, a2, a3 = m["angles"]
            if kind == "Euler":
                assert m["kind"] == "E"
                euler = Rotation.from_euler("ZYZ", [a1 + 90, a2, a3 - 90], degrees=True).as_matrix()
            else:
                assert m["kind"] == ("-" if kind is None else "P")
                euler = Rotation.from_euler("ZYZ", [a1, a2, a3], degrees=True).as_matrix()
                np.testing.assert_allclose(m["matrix"], r, atol=2e-5, err_msg=f"{label} {name}")
            np.testing.assert_allclose(m["matrix"], euler, atol=2e-5, err_msg=f"{label} {name}")


def test_points_that_fix_no_frame_leave_the_molecule_unplaced(tool, tmp_path):
    cell = CELLS["triclinic"]
    p = np.float32([0.1, 0.2, 0.3])
    d = np.float32([0.3, -0.1, 0.2])
    mols = [
        ("coincident", None, (p, p + d, p)),
        ("p2_on_p3", None, (p + d, p, p)),
        ("collinear", None, (p + d, p + 2 * d, p)),
        ("opposite", "Polar", (p + d, p - 3 * d, p)),
        ("placed", None, (p + d, p + np.float32([0, 0.5, 0]), p)),
    ]
    path = tmp_path / "degenerate.vtl"
    job_file(path, cell, mols)
    got = read(tool, path)
    assert got["error"].strip() == "0", got["error"]
    assert [m["name"] for m in got["mol"]] == [m[0] for m in mols]
    for m in got["mol"][:3]:
        assert not m["euler_set"], m["name"]
        assert m["in_crystal"]  # marked by the dispatch: the cell has lengths
        assert not m["centre"].any() and not m["angles"].any(), m["name"]
    # a MOLEX block keeps its own placement
    keep = got["mol"][3]
    assert keep["euler_set"]
    np.testing.assert_allclose(keep["centre"], [0.5, 0.5, 0.5])
    np.testing.assert_allclose(keep["angles"], [10, 20, 30])
    np.testing.assert_allclose(keep["matrix"], Rotation.from_euler("ZYZ", [10, 20, 30], degrees=True).as_matrix(),
                               atol=2e-6)
    placed = got["mol"][4]
    assert placed["euler_set"]
    np.testing.assert_allclose(placed["centre"], p, atol=1e-7)
