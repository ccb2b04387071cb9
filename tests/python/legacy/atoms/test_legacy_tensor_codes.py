"""Symmetry constraints of a second-rank tensor at a site (the older atom
module) against cctbx: at the representative position of every Wyckoff
position of the 230 standard settings, the number of free components equals
cctbx's count of independent displacement parameters, and a tensor built from
the codes and multipliers with seeded values is invariant under every
operator of the site symmetry (R T R^T = T)."""
import os

import numpy as np
import pytest
from cctbx import sgtbx

from test_legacy_atom_positions import group_input

GENERIC = (0.1234, 0.2345, 0.3456)
CHUNKS = 5


def numbers():
    if os.environ.get("VTLO_SWEEP_SAMPLE"):
        return [1, 2, 15, 47, 62, 82, 139, 143, 148, 166, 176, 191, 194, 200, 215, 221, 225, 227, 229, 230]
    return list(range(1, 231))


def sites(info):
    g = info.group()
    out = []
    table = info.wyckoff_table()
    for i in range(table.size()):
        wp = table.position(i)
        x = tuple(float(v) % 1.0 for v in wp.special_op() * GENERIC)
        out.append((wp.letter(), x))
    return g, out


def reduced_group_input(symbol):
    """The group as the atom tool reads it, translations brought into [0, 1)
    as the group records hold them."""
    _, lines = group_input(symbol)
    multip = int(lines[0].split()[3])
    for k in range(1, multip + 1):
        f = lines[k].split()
        lines[k] = " ".join(f[:9] + [repr(float(v) % 1.0) for v in f[9:]])
    return lines


def tensor(codes, mult, rng):
    """The symmetric tensor of the codes: component k = multiplier k times the
    value of its code (0 for code 0)."""
    value = {c: rng.uniform(0.5, 2.0) for c in set(codes) if c}
    t6 = [m * value[c] if c else 0.0 for c, m in zip(codes, mult)]
    a, b, c, d, e, f = t6
    return np.array([[a, d, e], [d, b, f], [e, f, c]])


@pytest.mark.sweep
@pytest.mark.parametrize("chunk", range(CHUNKS))
def test_codes_match_cctbx_at_every_wyckoff_position(tool, chunk):
    rng = np.random.default_rng(59 + chunk)
    for number in numbers()[chunk::CHUNKS]:
        info = sgtbx.space_group_info(number)
        g, ws = sites(info)
        lines = reduced_group_input(str(info))
        lines.append(str(len(ws)))
        lines += [f"W{letter} {x[0]!r} {x[1]!r} {x[2]!r} 1" for letter, x in ws]
        out = tool("legacy_atoms_tool", "tensor", input_text="\n".join(lines) + "\n").splitlines()
        assert len(out) == len(ws), number
        cell = info.any_compatible_unit_cell(volume=1000)
        for (letter, x), line in zip(ws, out):
            f = line.split()
            assert f[0] == f"W{letter}"
            n_code = int(f[1])
            codes = [int(v) for v in f[2:8]]
            mult = [float(v) for v in f[8:14]]
            assert n_code == 6, (number, letter)      # six fresh codes, whatever ties follow
            assert all(0 <= c <= 6 for c in codes)
            ss = sgtbx.site_symmetry(cell, g, x, min_distance_sym_equiv=0.001)
            free = len({c for c in codes if c})
            assert free == ss.adp_constraints().n_independent_params(), (number, letter, x, codes, mult)
            t = tensor(codes, mult, rng)
            for op in ss.matrices():
                r = np.array(op.r().as_double()).reshape(3, 3)
                assert np.allclose(r @ t @ r.T, t, atol=1e-6), (number, letter, op.as_xyz())
