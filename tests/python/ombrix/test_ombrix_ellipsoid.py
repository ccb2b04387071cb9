"""Ombrix peak ellipsoid against numpy: the inertia tensor of the peak cells
diagonalised by numpy.linalg.eigh (eigenvalues, eigenvectors up to sign), and
the half-widths as the square roots of the diagonal of numpy.linalg.inv(E)."""
import numpy as np
import pytest


def solid_ellipsoid(axes, angles, centre):
    a = np.asarray(axes, float)
    t1, t2 = angles
    rz = np.array([[np.cos(t1), -np.sin(t1), 0], [np.sin(t1), np.cos(t1), 0], [0, 0, 1]])
    rx = np.array([[1, 0, 0], [0, np.cos(t2), -np.sin(t2)], [0, np.sin(t2), np.cos(t2)]])
    r = rz @ rx
    g = np.stack(np.meshgrid(np.arange(1, 41), np.arange(1, 41), np.arange(1, 41), indexing="ij"), -1).reshape(-1, 3)
    u = (g - np.asarray(centre)) @ r
    return g[((u / a) ** 2).sum(1) <= 1.0]


def inertia(cells, step):
    s = abs(step) / 0.01
    p = (cells - 1 + 1).astype(float)  # test box from 1: z' = z, x' = x, f' = f * S
    p[:, 2] *= s
    c = p.mean(0)
    q = p - c
    cov = q.T @ q / len(p)
    return np.trace(cov) * np.eye(3) - cov


def parse(out):
    lines = out.splitlines()
    vals = next(l for l in lines if "Eigenvalues:" in l).split(":")[1].split()
    vecs = [next(l for l in lines if f"Eigenvector {i}:" in l).split(":")[1].split() for i in (1, 2, 3)]
    e = next(l for l in lines if l.startswith("E ")).split()[1:]
    h = next(l for l in lines if l.startswith("H ")).split()[1:]
    return (np.array(vals, float), np.array(vecs, float).T, np.array(e, float).reshape(3, 3),
            np.array(h, float))


@pytest.mark.parametrize("axes,angles,centre,step", [
    ((6, 4, 3), (0.5, 0.8), (20.3, 19.6, 20.2), 0.01),
    ((7, 5, 2.5), (1.1, -0.4), (19.5, 20.5, 21.0), 0.01),
    ((5, 4, 3), (0.3, 0.2), (20.0, 20.0, 20.0), 0.02),
])
def test_ellipsoid_against_numpy(tool, axes, angles, centre, step):
    cells = solid_ellipsoid(axes, angles, centre)
    text = f"{step}\n" + "\n".join(f"{z} {x} {f}" for z, x, f in cells) + "\n"
    vals, vecs, e, h = parse(tool("ombrix_ellipsoid_tool", input_text=text))
    w, v = np.linalg.eigh(inertia(cells, step))
    order = np.argsort(w)[::-1]
    w, v = w[order], v[:, order]
    np.testing.assert_allclose(vals, w, rtol=1e-5, atol=1e-5)
    for i in range(3):
        assert abs(abs(np.dot(vecs[:, i], v[:, i])) - 1.0) < 1e-4
    np.testing.assert_allclose(h, np.sqrt(np.diag(np.linalg.inv(e))), rtol=1e-5)
    assert np.all(np.linalg.eigvalsh(e) > 0)
