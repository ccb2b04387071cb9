"""Multiplicities and unique-reflection counts against cctbx, with gemmi's
groups and counts beside them (the test tool builds the groups from gemmi's
operator lists and fills numspg, crystalsys and laue from gemmi's data)."""
import numpy as np
import pytest

gemmi = pytest.importorskip("gemmi")
cctbx_miller = pytest.importorskip("cctbx.miller")
from cctbx import crystal, sgtbx  # noqa: E402

from test_reflections_gemmi import (TOOL, cell_for, cell_line, group_line, off_radius, parse_list,  # noqa: E402
                                    reference_settings, run, sample)


def cctbx_set(sg, c, smax, anomalous, smin=0.0):
    cs = crystal.symmetry(unit_cell=c, space_group_info=sgtbx.space_group_info("Hall: " + sg.hall))
    d_max = None if smin <= 0 else 1.0 / (2 * smin)
    return cctbx_miller.build_set(cs, anomalous_flag=anomalous, d_min=1.0 / (2 * smax), d_max=d_max)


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
        assert len(hkl) == len(want), sg.xhm()
        asu = ms.customized_copy(anomalous_flag=anomalous)
        for v, m in zip(hkl, mult):
            # the representative of our merged list is mapped into cctbx's asymmetric unit
            mapped = asu.customized_copy(indices=cctbx_miller.flex.miller_index([tuple(int(x) for x in v)]))
            mapped = mapped.map_to_asu().indices()[0]
            assert want[tuple(mapped)] == m, (sg.xhm(), tuple(v), m, want[tuple(mapped)])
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
            for v, m in zip(hs[::7], ms_[::7]):
                mapped = anom.customized_copy(indices=cctbx_miller.flex.miller_index([tuple(int(x) for x in v)]))
                assert wa[tuple(mapped.map_to_asu().indices()[0])] == m, (sg.xhm(), tuple(v))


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
        anom = cctbx_set(sg, c, smax, True).size()
        asu_f, _, _, _ = parse_list(blocks[6 * gi + 2])
        asu_nf, _, _, _ = parse_list(blocks[6 * gi + 3])
        assert len(asu_f) == len(uniq), sg.xhm()
        assert len(asu_nf) == anom, sg.xhm()
        _, _, _, imag_f = parse_list(blocks[6 * gi + 4])
        _, _, _, imag_nf = parse_list(blocks[6 * gi + 5])
        assert (imag_f != 1).sum() == len(uniq), sg.xhm()
        assert (imag_nf != 1).sum() == anom, sg.xhm()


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
        assert mult.sum() == len(full), sg.xhm()
        assert np.all(np.diff(s) >= 0)
