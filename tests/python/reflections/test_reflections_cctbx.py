"""Multiplicities and unique reflections against cctbx (each representative
in its own orbit, every orbit met), with gemmi's groups and counts beside
them (the test tool builds the groups from gemmi's operator lists and fills
numspg, crystalsys and laue from gemmi's data)."""
import numpy as np
import pytest

import gemmi
from cctbx import miller as cctbx_miller
from cctbx import crystal, sgtbx  # noqa: E402

from test_reflections_gemmi import (TOOL, cell_for, cell_line, group_line, off_radius, parse_list,  # noqa: E402
                                    reference_settings, run, sample)


def cctbx_set(sg, c, smax, anomalous, smin=0.0):
    cs = crystal.symmetry(unit_cell=c, space_group_info=sgtbx.space_group_info("Hall: " + sg.hall))
    d_max = None if smin <= 0 else 1.0 / (2 * smin)
    return cctbx_miller.build_set(cs, anomalous_flag=anomalous, d_min=1.0 / (2 * smax), d_max=d_max)


def mapped_to_asu(ms, hkl):
    """Our index vectors mapped into the asymmetric unit of cctbx's set ms
    (its group and its anomalous flag), in the order given."""
    idx = cctbx_miller.flex.miller_index([tuple(int(x) for x in v) for v in hkl])
    return [tuple(h) for h in ms.customized_copy(indices=idx).map_to_asu().indices()]


def assert_same_orbits(ms, hkl, what):
    """Each representative lies in a distinct orbit and every orbit of ms is met."""
    mapped = mapped_to_asu(ms, hkl)
    assert len(set(mapped)) == len(mapped), (what, "two representatives of one orbit")
    assert set(mapped) == set(map(tuple, ms.indices())), what


# Centric settings with the centre off the origin, acentric groups with centric zones, and others.
MULT_GROUPS = ["P n n n:1", "F d -3 m:1", "P 1 2 1", "P 2 2 2", "P 4", "P -1", "P 1 21/c 1", "P 31", "P 6 2 2",
               "I -4 2 d", "R 3:H", "P 21 3", "F d d d:1", "P 4/n:1"]


@pytest.mark.parametrize("anomalous", [False, True])
def test_multiplicities_against_cctbx(tool, anomalous):
    groups = [gemmi.find_spacegroup_by_name(n) for n in MULT_GROUPS]
    lines, meta = [], []
    for sg in groups:
        c = cell_for(sg)
        smax = off_radius(gemmi.UnitCell(*c), 0.3)
        lines += [group_line(sg), cell_line(c), f"U 0 {smax} {0 if anomalous else 1}", f"S 0 {smax}"]
        meta.append((sg, c, smax))
    blocks = run(tool, lines)
    for gi, (sg, c, smax) in enumerate(meta):
        ms = cctbx_set(sg, c, smax, anomalous)
        want = {tuple(h): m for h, m in zip(ms.indices(), ms.multiplicities().data())}
        hkl, mult, _, _ = parse_list(blocks[4 * gi + 2])
        assert_same_orbits(ms, hkl, sg.xhm())
        # each representative of our merged list, mapped into cctbx's
        # asymmetric unit, has cctbx's multiplicity
        for v, mapped, m in zip(hkl, mapped_to_asu(ms, hkl), mult):
            assert want[mapped] == m, (sg.xhm(), tuple(v), m, want[mapped])
        # sum of the multiplicities is the unmerged count
        full = cctbx_set(sg, c, smax, True).expand_to_p1()
        assert mult.sum() == full.size(), sg.xhm()
        if anomalous:
            # full-sphere list: multiplicities of the anomalous set
            hs, ms_, _, _ = parse_list(blocks[4 * gi + 3])
            anom = cctbx_set(sg, c, smax, True)
            wa = {tuple(h): m for h, m in zip(anom.indices(), anom.multiplicities().data())}
            assert len(hs) == full.size(), sg.xhm()
            ref = gemmi.make_miller_array(gemmi.UnitCell(*c), sg, 1.0 / (2 * smax), 0.0, unique=False)
            assert set(map(tuple, hs)) == set(map(tuple, ref)), sg.xhm()
            for v, mapped, m in zip(hs, mapped_to_asu(anom, hs), ms_):
                assert wa[mapped] == m, (sg.xhm(), tuple(v))


def check_unique_counts(tool, groups):
    lines, meta = [], []
    for sg in groups:
        c = cell_for(sg)
        smax = off_radius(gemmi.UnitCell(*c), 0.3)
        lines += [group_line(sg), cell_line(c), f"Q 1 0 {smax}", f"Q 0 0 {smax}", f"W {smax} 1", f"W {smax} 0"]
        meta.append((sg, c, smax))
    blocks = run(tool, lines)
    for gi, (sg, c, smax) in enumerate(meta):
        cell = gemmi.UnitCell(*c)
        uniq = gemmi.make_miller_array(cell, sg, 1.0 / (2 * smax), 0.0, unique=True)
        plain, anom = cctbx_set(sg, c, smax, False), cctbx_set(sg, c, smax, True)
        assert plain.size() == len(uniq), sg.xhm()
        asu_f, _, _, _ = parse_list(blocks[6 * gi + 2])
        asu_nf, _, _, _ = parse_list(blocks[6 * gi + 3])
        assert_same_orbits(plain, asu_f, (sg.xhm(), "asu, Friedel"))
        assert_same_orbits(anom, asu_nf, (sg.xhm(), "asu, no Friedel"))
        # the unique lists: the rows not marked absent (imag 1) are the orbits
        hkl_f, _, _, imag_f = parse_list(blocks[6 * gi + 4])
        hkl_nf, _, _, imag_nf = parse_list(blocks[6 * gi + 5])
        assert_same_orbits(plain, hkl_f[imag_f != 1], (sg.xhm(), "unique, Friedel"))
        assert_same_orbits(anom, hkl_nf[imag_nf != 1], (sg.xhm(), "unique, no Friedel"))


@pytest.mark.sweep
def test_unique_counts_reference_settings(tool):
    check_unique_counts(tool, sample(reference_settings()))


def test_unique_counts_table(tool):
    names = ["P 1", "P -1", "P 1 21 1", "C 1 2/c 1", "P 21 21 21", "P 4 2 2", "P -3", "P 3 1 2", "P 3 2 1",
             "P 6 3 m c", "F m -3 m", "P 2 3"]
    check_unique_counts(tool, [gemmi.find_spacegroup_by_name(n) for n in names])


def test_merged_counts_match_gemmi(tool):
    names = ["P 1", "P 1 21/c 1", "P 4 3 2", "R -3 m:H", "I 41/a m d:2", "P 63/m m c"]
    lines, meta = [], []
    for nm in names:
        sg = gemmi.find_spacegroup_by_name(nm)
        c = cell_for(sg)
        smax = off_radius(gemmi.UnitCell(*c), 0.35)
        lines += [group_line(sg), cell_line(c), f"U 0 {smax} 1", f"L 0 {smax}"]
        meta.append((sg, c, smax))
    blocks = run(tool, lines)
    for gi, (sg, c, smax) in enumerate(meta):
        uniq = gemmi.make_miller_array(gemmi.UnitCell(*c), sg, 1.0 / (2 * smax), 0.0, unique=True)
        hkl, mult, s, _ = parse_list(blocks[4 * gi + 2])
        full, _, _, _ = parse_list(blocks[4 * gi + 3])
        assert len(hkl) == len(uniq), sg.xhm()
        assert_same_orbits(cctbx_set(sg, c, smax, False), hkl, sg.xhm())
        assert mult.sum() == len(full), sg.xhm()
        assert np.all(np.diff(s) >= 0)
