"""Crystal structures for the tests of the older structure-file module:
random structures of fixed seeds (a cell of their group's metric, general
and special positions, six U of the site's symmetry, partial occupancies,
long labels, hydrogens) as the lines the writers' test tool reads, what the
readers' test tool prints of a file, and operator sets to compare."""
import math

import gemmi
import numpy as np
from cctbx import adptbx, sgtbx, uctbx

EIGHT_PI2 = 8 * math.pi ** 2

# The module's symbol of each group, and the group it stands for as gemmi
# names it (a bare symbol of two origins is origin 2 here) or, outside the
# tables, its Hall symbol.
GROUPS = [
    ("P 1", "P 1"), ("P -1", "P -1"), ("P 1 21/c 1", "P 1 21/c 1"), ("P 1 1 21/a", "P 1 1 21/a"),
    ("C 1 2/c 1", "C 1 2/c 1"), ("A 1 2/n 1", "A 1 2/n 1"), ("P n m a", "P n m a"), ("P b n m", "P b n m"),
    ("P n n n:1", "P n n n:1"), ("P n n n", "P n n n:2"), ("F d d d", "F d d d:2"), ("P 4/n", "P 4/n:2"),
    ("I 41/a m d", "I 41/a m d:2"), ("I 41/a m d:1", "I 41/a m d:1"), ("R -3 m", "R -3 m:H"), ("R 3 c:R", "R 3 c:R"),
    ("P 63/m m c", "P 63/m m c"), ("F d -3 m", "F d -3 m:2"), ("F d -3 m:1", "F d -3 m:1"),
    ("P 2yb (0 0 3)", "hall:P 2yb (0 0 3)"),
]

ELEMENTS = ["Fe", "O", "Ni", "C", "N", "Mn", "Co", "Cu", "Si", "Al", "H"]


def gemmi_ops(name):
    """The gemmi operations of a GROUPS entry."""
    if name.startswith("hall:"):
        return gemmi.symops_from_hall(name[5:])
    return gemmi.find_spacegroup_by_name(name).operations()


def hall_of(name):
    return name[5:] if name.startswith("hall:") else gemmi.find_spacegroup_by_name(name).hall


def t24(v):
    return int(round((float(v) % 1) * 24)) % 24


def op_set(ops):
    """(rotation by rows, translation in 24ths) of gemmi operations."""
    out = set()
    for op in ops:
        rot = tuple(v // op.DEN for row in op.rot for v in row)
        out.add((rot, tuple(t24(v / op.DEN) for v in op.tran)))
    return out


def op_set_of_triplets(triplets):
    return op_set(gemmi.Op(t) for t in triplets)


def op_set_ours(rows):
    """The operator rows the readers' tool prints."""
    return {(tuple(int(v) for v in r[:9]), tuple(t24(v) for v in r[9:12])) for r in rows}


def op_set_cctbx(group):
    out = set()
    for op in group:
        r = op.r().as_double()
        out.add((tuple(int(round(v)) for v in r), tuple(t24(v) for v in op.t().as_double())))
    return out


def read_structure(tool, path, mode="cif", *extra):
    """What the readers' tool prints: "op" and "atom" rows split into words,
    the other lines by their first word."""
    out = {"op": [], "atom": []}
    for line in tool("legacy_structure_readers_tool", mode, path, *extra).splitlines():
        key, _, rest = line.partition(" ")
        if key in ("op", "atom"):
            out[key].append(rest.split())
        else:
            out[key] = rest
    return out


def decimals_tolerance(text):
    """Half a unit of the last decimal a value is written with."""
    v = text.split("(")[0]
    d = len(v.split(".")[1]) if "." in v else 0
    return 0.5 * 10.0 ** -d + 1e-9


def random_structure(rng, symbol, group_name, n_atoms=5):
    """A structure of the group: its cell parameters, and per atom a dict of
    label, chem, type (or None), x, occ (chemical), biso, u_cif (or None) and
    the site multiplicity."""
    group = sgtbx.space_group(hall_of(group_name))
    params = [rng.uniform(4.0, 12.0) for _ in range(3)] + [rng.uniform(80.0, 100.0) for _ in range(3)]
    cell = group.average_unit_cell(uctbx.unit_cell(params))
    wyckoff = sgtbx.space_group_info(group=group).wyckoff_table()
    partial_first = rng.random() < 0.5
    all_below_one = rng.random() < 0.3
    atoms = []
    for k in range(n_atoms):
        chem = ELEMENTS[int(rng.integers(len(ELEMENTS)))] if k != n_atoms - 1 else "H"
        # a label of up to 20 characters; two atoms sharing the first four
        label = f"{chem}{k + 1}"
        if k == 1:
            label = f"{chem}1a_site_{k}_long"[:20]
        if k == 2:
            label = f"{atoms[1]['label'][:4]}_y" if len(atoms[1]["label"]) >= 4 else f"{chem}{k + 1}b"
        # a special position for atoms 1 and 4, else a general one; each half
        # an angstrom or more from any more special position (readers move
        # atoms nearer than that onto it)
        special = k in (0, 3) and wyckoff.size() > 1
        while True:
            x = rng.uniform(-0.5, 1.0, 3)
            if special:
                x = np.array(wyckoff.position(int(rng.integers(1, wyckoff.size()))).special_op() * tuple(x))
            moved = sgtbx.site_symmetry(cell, group, tuple(x), 0.5, False).exact_site()
            if np.allclose(moved, x, atol=1e-9):
                break
        site = sgtbx.site_symmetry(cell, group, tuple(x))
        occ = float(rng.uniform(0.2, 1.0)) if (rng.random() < 0.5 or all_below_one) else 1.0
        if k == 0 and partial_first:
            occ = float(rng.uniform(0.2, 0.9))
        if all_below_one:
            occ = min(occ, 0.95)
        u_cif = None
        if rng.random() < 0.6 and chem != "H":
            m = rng.normal(size=(3, 3)) * 0.05
            u = m @ m.T + 0.005 * np.eye(3)
            u_cart = (u[0, 0], u[1, 1], u[2, 2], u[0, 1], u[0, 2], u[1, 2])
            u_star = site.average_u_star(adptbx.u_cart_as_u_star(cell, u_cart))
            u_cif = adptbx.u_star_as_u_cif(cell, u_star)
        # the values as the tool reads them
        atoms.append({"label": label, "chem": chem, "type": f"{chem}2+" if chem in ("Fe", "Ni", "Co") else None,
                      "x": np.round(x, 6), "occ": round(occ, 6), "biso": round(float(rng.uniform(0.3, 3.0)), 6),
                      "u_cif": None if u_cif is None else tuple(round(v, 7) for v in u_cif),
                      "mult": site.multiplicity()})
    return tuple(round(v, 6) for v in cell.parameters()), atoms


def tool_lines(symbol, cell, atoms):
    """The structure as the writers' tool reads it."""
    lines = ["cell " + " ".join(f"{v:.6f}" for v in cell), "spg " + symbol]
    for a in atoms:
        x = " ".join(f"{v:.6f}" for v in a["x"])
        lines.append(f"atom {a['label']} {a['chem']} {x} {a['occ']:.6f} {a['biso']:.6f}")
        if a["type"]:
            lines.append(f"type {a['type']}")
        if a["u_cif"] is not None:
            lines.append("aniso u_ij " + " ".join(f"{v:.7f}" for v in a["u_cif"]))
    return "\n".join(lines) + "\n"
