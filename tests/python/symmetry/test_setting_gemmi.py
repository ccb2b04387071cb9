"""Point-group symbols, propagation-vector tests and multiplicities against
gemmi 0.5.7, spglib 2.0.2 and cctbx (live, through the setting_tool driver).
"""
import functools

import gemmi
import pytest
import spglib

# Settings of one crystal class that differ only in the order of the
# directions: -4m2 and -42m, -6m2 and -62m, and the "1" of 312, 321, 31m, 3m1.
_SAME_CLASS = {"-42m": "-4m2", "-62m": "-6m2", "312": "32", "321": "32",
               "31m": "3m", "3m1": "3m", "-31m": "-3m", "-3m1": "-3m"}


def _class(pg):
    return _SAME_CLASS.get(pg, pg)


@functools.lru_cache(maxsize=None)
def _bns_rows(run):
    rows = []
    for line in run("setting_tool", input_text="BNS\n").splitlines():
        num, symb, pg = line.split("|")
        rows.append((num, symb, pg))
    return rows


def test_magnetic_point_group_of_every_bns_symbol(tool):
    rows = _bns_rows(tool)
    assert len(rows) == 1651
    bad = []
    for serial, (num, symb, pg) in enumerate(rows, start=1):
        mtype = spglib.get_magnetic_spacegroup_type(serial)["type"]
        assert spglib.get_magnetic_spacegroup_type(serial)["bns_number"] == num
        # Types 2 and 4 carry the time reversal as a final "1'"; the tool
        # writes type 4 through the lattice-letter form only.
        plain = pg
        if mtype in (2, 4):
            assert plain.endswith("1'"), (serial, symb, pg)
            plain = plain[:-2]
        plain = plain.replace("'", "") or "1"
        parent = gemmi.find_spacegroup_by_number(int(num.split(".")[0]))
        if _class(plain) != _class(parent.point_group_hm()):
            bad.append((serial, symb, pg, parent.point_group_hm()))
    assert not bad, bad[:20]


def _first_setting(letter):
    """gemmi's first setting with that centring letter (R: hexagonal axes)."""
    return next(sg for sg in gemmi.spacegroup_table() if sg.centring_type() == letter)


def _grid():
    steps = [i / 12 for i in range(-6, 13)] + [1.5, 0.499996, -0.499996]
    coarse = [i / 12 for i in range(0, 12, 2)] + [1.5, 0.499996]
    for a in steps:
        for b in coarse:
            for c in coarse:
                yield (a, b, c)
    for a in coarse:
        for b in steps:
            yield (a, b, 1 / 12)
            yield (0.5, a, b)


def _oracle(k, cen_ops):
    """2k integral, and 2k.t integral for every centring vector t."""
    two_k = [2 * x for x in k]
    if any(abs(x - round(x)) > 1e-5 for x in two_k):
        return False
    h = [round(x) for x in two_k]
    for t in cen_ops:
        dot = sum(hi * ti for hi, ti in zip(h, t)) / gemmi.Op.DEN
        if abs(dot - round(dot)) > 1e-9:
            return False
    return True


@pytest.mark.parametrize("letter", list("PABCIFR"))
def test_kvec_minus_against_centring_vectors(tool, letter):
    sg = _first_setting(letter)
    assert sg.centring_type() == letter
    cen = list(sg.operations().cen_ops)
    ks = list(_grid())
    lines = "".join(f"K {letter} {k[0]!r} {k[1]!r} {k[2]!r}\n" for k in ks)
    lower = "".join(f"K {letter.lower()} {k[0]!r} {k[1]!r} {k[2]!r}\n" for k in ks)
    got = tool("setting_tool", input_text=lines).split()
    got_lower = tool("setting_tool", input_text=lower).split()
    assert got == got_lower
    bad = [(k, g) for k, g in zip(ks, got) if (g == "1") != _oracle(k, cen)]
    assert not bad, bad[:10]


_MULTIPLICITY_GROUPS = ["P -1", "C 1 2/c 1", "F m -3 m", "P m -3 m", "I a -3 d", "R -3 m:H"]
_POINTS = [(0, 0, 0), (0.5, 0.5, 0.5), (0, 0.5, 0), (0.25, 0.25, 0.25), (0.125, 0.125, 0.125),
           (0, 0.3, 0.25), (0.1, 0.1, 0.1), (0.3, 0.3, 0), (0.1, 0.2, 0.3), (0.999999, 0, 0)]


def test_position_multiplicity_against_cctbx(tool):
    from cctbx import sgtbx, uctbx
    cells = {"P -1": (5, 6, 7, 80, 85, 95), "C 1 2/c 1": (5, 6, 7, 90, 100, 90),
             "R -3 m:H": (5, 5, 13, 90, 90, 120)}
    for name in _MULTIPLICITY_GROUPS:
        gsg = gemmi.SpaceGroup(name)
        gen = ";".join(op.triplet() for op in gsg.operations())
        sg = sgtbx.space_group_info(symbol="Hall: " + gsg.hall).group()
        cell = uctbx.unit_cell(cells.get(name, (8, 8, 8, 90, 90, 90)))
        lines = "".join(f"M {p[0]!r} {p[1]!r} {p[2]!r}|{gen}\n" for p in _POINTS)
        got = tool("setting_tool", input_text=lines).splitlines()
        for p, g in zip(_POINTS, got):
            site = sgtbx.site_symmetry(unit_cell=cell, space_group=sg, original_site=p,
                                       min_distance_sym_equiv=0.001)
            expected = site.multiplicity() // sg.n_ltr()
            assert g == str(expected), (name, p, g, expected)
