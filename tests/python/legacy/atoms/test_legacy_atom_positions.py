"""Images of atoms under space-group operators (the older atom module)
against cctbx: the expanded list, the equivalent positions and the positions
of the conventional and primitive cells, as sets modulo 1, with the
multiplicities and the occupancies summed on special positions."""
from fractions import Fraction

import numpy as np
import pytest
from cctbx import sgtbx, uctbx

# Groups: triclinic, monoclinic, centred, cubic F, hexagonal and a centric
# group whose inversion lies off the origin.
GROUPS = ["P -1", "P 1 21/c 1", "C 1 2/c 1", "F m -3 m", "P 6/m m m", "P 4/n :1"]

# Sites: a general position and special ones of the groups above.
SITES = [
    ("Ga1", (0.1234, 0.2345, 0.3456), 1.0),
    ("Sp0", (0.0, 0.0, 0.0), 0.5),
    ("Sp1", (0.25, 0.25, 0.25), 1.0),
    ("Sp2", (0.5, 0.0, 0.5), 1.0),
    ("Sp3", (-0.25, 0.75, 0.1), 0.75),
    ("Sp4", (1.0 / 3.0, 2.0 / 3.0, 0.5), 1.0),
]


def group_input(symbol):
    """The group in block order (reduced set, inversion products, centring
    copies) as the tool reads it, with the cctbx group."""
    g = sgtbx.space_group_info(symbol).group()
    n_inv = 2 if g.is_centric() else 1
    ops = []
    for i_ltr in range(g.n_ltr()):
        for i_inv in range(n_inv):
            for i_smx in range(g.n_smx()):
                ops.append(g(i_ltr, i_inv, i_smx))
    centred = 1 if not g.is_centric() else (2 if g.is_origin_centric() else 0)
    lines = [f"{g.n_smx()} {centred} {g.n_ltr()} {len(ops)} {g.conventional_centring_type_symbol()}"]
    for op in ops:
        r = op.r().as_double()
        t = op.t().as_double()
        lines.append(" ".join(str(int(v)) for v in r) + " " + " ".join(repr(float(v)) for v in t))
    for i_ltr in range(1, g.n_ltr()):
        lines.append(" ".join(repr(float(v)) for v in g(i_ltr, 0, 0).t().as_double()))
    return g, lines


def tool_input(symbol):
    g, lines = group_input(symbol)
    lines.append(str(len(SITES)))
    for label, x, occ in SITES:
        lines.append(f"{label} {x[0]!r} {x[1]!r} {x[2]!r} {occ!r}")
    return g, "\n".join(lines) + "\n"


def cctbx_orbit(g, x):
    """The distinct positions of x, reduced into [0, 1)."""
    cell = sgtbx.space_group_info(group=g).any_compatible_unit_cell(volume=1000)
    ss = sgtbx.site_symmetry(cell, g, x, min_distance_sym_equiv=0.001)
    sites = [np.mod(np.array(c), 1.0) for c in sgtbx.sym_equiv_sites(ss).coordinates()]
    return ss.multiplicity(), sites


def same_set(a, b, lattice=((0.0, 0.0, 0.0),)):
    """Whether the point sets agree modulo 1 and modulo the lattice: each
    point of one lies on a point of the other (the counts are checked apart:
    a primitive set holds one point of every lattice orbit)."""
    def has(points, p):
        for q in points:
            for t in lattice:
                d = np.asarray(p) - np.asarray(q) - np.asarray(t)
                if np.all(np.abs(d - np.round(d)) < 2e-4):
                    return True
        return False
    return all(has(b, p) for p in a) and all(has(a, q) for q in b)


def ltr_vectors(g):
    return [tuple(float(v) for v in g(i, 0, 0).t().as_double()) for i in range(g.n_ltr())]


def parse_positions(lines):
    out = []
    for line in lines:
        f = line.split()
        out.append((f[0], tuple(float(v) for v in f[1:4]), [float(v) for v in f[4:]]))
    return out


def images_under(g, x, n_ltr):
    """The distinct images modulo 1 of x under the operators of the first
    n_ltr centring blocks, each with the number of operators reaching it."""
    found = []
    for i_ltr in range(n_ltr):
        for i_inv in range(2 if g.is_centric() else 1):
            for i_smx in range(g.n_smx()):
                p = np.mod(np.array(g(i_ltr, i_inv, i_smx) * x), 1.0)
                for entry in found:
                    d = p - entry[0]
                    if np.all(np.abs(d - np.round(d)) < 2e-4):
                        entry[1] += 1
                        break
                else:
                    found.append([p, 1])
    return found


@pytest.mark.parametrize("symbol", GROUPS)
def test_expansion_matches_cctbx(tool, symbol):
    """The conventional expansion is cctbx's orbit; without it the images are
    those of the reduced set and its inversion products (the first centring
    block), which cover every lattice orbit of the site."""
    g, text = tool_input(symbol)
    for mode in ("conv", "prim"):
        got = parse_positions(tool("legacy_atoms_tool", "expand", mode, input_text=text).splitlines())
        by_atom = {}
        for label, x, rest in got:
            by_atom.setdefault(label.split("_")[0], []).append((label, x, rest[0]))
        for label, x, occ in SITES:
            mult, sites = cctbx_orbit(g, x)
            images = by_atom[label]
            expected = images_under(g, x, g.n_ltr() if mode == "conv" else 1)
            if mode == "conv":
                assert len(images) == mult, (symbol, label)
                assert same_set([p for _, p, _ in images], sites), (symbol, label)
            else:
                assert same_set([p for _, p, _ in images], sites, ltr_vectors(g)), (symbol, label)
            assert len(images) == len(expected), (symbol, mode, label)
            # Each image carries the occupancy once for every operator that
            # reaches it.
            for _, p, o in images:
                hits = [n for q, n in expected if np.all(np.abs((np.array(p) - q) - np.round(np.array(p) - q)) < 2e-4)]
                assert hits and o == pytest.approx(occ * hits[0], rel=1e-6), (symbol, mode, label, p)
            assert [lab for lab, _, _ in images] == [label] + [f"{label}_{k}" for k in range(2, len(images) + 1)]
            assert all(0.0 <= c < 1.0 for _, p, _ in images for c in p)


@pytest.mark.parametrize("symbol", GROUPS)
def test_equivalent_positions_match_cctbx(tool, symbol):
    g, text = tool_input(symbol)
    out = tool("legacy_atoms_tool", "equiv", input_text=text).splitlines()
    atoms = []
    for line in out:
        if line.startswith("atom "):
            atoms.append((int(line.split()[3]), []))
        else:
            atoms[-1][1].append(parse_positions([line])[0])
    assert len(atoms) == len(SITES)
    for (mult, positions), (label, x, _) in zip(atoms, SITES):
        cmult, sites = cctbx_orbit(g, x)
        assert mult == cmult == len(positions), (symbol, label)
        assert same_set([p for _, p, _ in positions], sites), (symbol, label)
        assert [lab for lab, _, _ in positions] == [f"{label}_{k}" for k in range(1, mult + 1)]


@pytest.mark.parametrize("symbol", GROUPS)
def test_cell_positions_match_cctbx(tool, symbol):
    g, text = tool_input(symbol)
    for mode, lattice in (("conv", [(0.0, 0.0, 0.0)]), ("prim", ltr_vectors(g))):
        out = tool("legacy_atoms_tool", "cell", mode, input_text=text).splitlines()
        nat = int(out[0].split()[1])
        entries = parse_positions(out[1:1 + nat])
        mults = [int(line.split()[1]) for line in out[1 + nat:]]
        start = 0
        for (label, x, _), mult in zip(SITES, mults):
            cmult, sites = cctbx_orbit(g, x)
            expected = cmult if mode == "conv" else cmult // len(lattice)
            assert mult == expected, (symbol, mode, label)
            mine = entries[start:start + mult]
            start += mult
            assert [lab for lab, _, _ in mine] == [f"{label}_{k}" for k in range(1, mult + 1)]
            # The first position is the atom's own, unreduced.
            assert mine[0][1] == pytest.approx(x, abs=1e-6)
            assert same_set([p for _, p, _ in mine], sites, lattice), (symbol, mode, label)
        assert start == nat


def test_fcc_general_position_counts(tool):
    """A general atom of F m -3 m: 192 positions in the conventional cell,
    48 in a primitive one."""
    g, text = tool_input("F m -3 m")
    assert g.order_z() == 192
    conv = tool("legacy_atoms_tool", "cell", "conv", input_text=text).splitlines()
    prim = tool("legacy_atoms_tool", "cell", "prim", input_text=text).splitlines()
    assert conv[-len(SITES)] == "mult 192"
    assert prim[-len(SITES)] == "mult 48"
