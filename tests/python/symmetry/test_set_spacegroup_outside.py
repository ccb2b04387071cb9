"""Set_SpaceGroup against gemmi 0.5.7, spglib 2.0.2 (live, under /usr/bin/python3).

Every path a user can take to a group is compared with the outside libraries:
- Hall symbols of gemmi.spacegroup_table(), as written and lower-cased:
  operations (sym_ops x cen_ops, translations modulo 1), multip, num_lat,
  centred, spg_lat (centring_type()) and numspg;
- Hermann-Mauguin symbols of the 612-setting table, as written and
  lower-cased, against gemmi's reading of the record's Hall symbol; numbers
  1..230 against gemmi's entry of the standard setting;
- gemmi's operations written as one generator text, and as a generator list;
- the 1651 BNS symbols against spglib's magnetic database (time reversal
  included) and magnetic types, with their table labels and mag_pg against
  gemmi's point group of the parent; the magnetic Hall symbols of the table
  and the UNI forms;
- Is_Kvec_Equiv_Minus with the spg_lat of each of gemmi's settings against
  the centring vectors of that setting.
The driver is tests/symmetry/set_spacegroup_tool.cpp. With VTLO_SWEEP_SAMPLE
set, the sweeps take every 25th case.
"""
import functools
import os
from fractions import Fraction

import gemmi
import pytest
import spglib

from magnetic_reference import (SPGLIB_TIME_REVERSAL_DIFFERS, TWO_ORIGINS, load_table,
                                origin_1_to_2, serials, shifted, spatial)

TOOL = "set_spacegroup_tool"
DEN = 24
MINUS_ID = (-1, 0, 0, 0, -1, 0, 0, 0, -1)

# Settings of one crystal class that differ only in the order of directions.
_SAME_CLASS = {"-42m": "-4m2", "-62m": "-6m2", "312": "32", "321": "32",
               "31m": "3m", "3m1": "3m", "-31m": "-3m", "-3m1": "-3m"}


def sample(items):
    return items[::25] if os.environ.get("VTLO_SWEEP_SAMPLE") else items


class Group:
    FIELDS = ["ierr", "msg", "kind", "multip", "num_lat", "centred", "spg_lat", "numspg", "mag_type",
              "magnetic", "spg_symb", "hall", "bns_symb", "uni", "uni_num", "mag_pg", "anticentred",
              "numshu", "bns_num", "symb_op", "ops"]

    def __init__(self, line, warnings):
        f = line.split("|")
        self.warnings = warnings
        self.ierr = int(f[0])
        self.msg = f[1]
        self.kind = f[2]
        if self.kind == "none":
            return
        assert len(f) == len(self.FIELDS), line
        for name, v in zip(self.FIELDS[3:], f[3:]):
            setattr(self, name, v)
        for name in ("multip", "num_lat", "centred", "numspg", "mag_type", "magnetic", "anticentred", "numshu"):
            setattr(self, name, int(getattr(self, name)))
        for name in ("spg_symb", "hall", "bns_symb", "uni", "uni_num"):
            v = getattr(self, name)
            assert v[0] == '"' and v[-1] == '"', line
            setattr(self, name, v[1:-1])
        self.symb_op = self.symb_op.split(";") if self.symb_op else []
        self.op_list = [parse_op(o) for o in self.ops.split(";")] if self.ops else []
        self.op_set = frozenset(self.op_list)


def parse_op(text):
    parts = text.split("/")
    rot = tuple(int(v) for v in parts[0].split())
    # the translation components may themselves be fractions "1/2"
    rest = "/".join(parts[1:])
    tra_text, tau = rest.rsplit("/", 1)
    tra = tuple(int(Fraction(v) * DEN) % DEN for v in tra_text.split())
    assert all((Fraction(v) * DEN).denominator == 1 for v in tra_text.split()), text
    return rot, tra, int(tau)


def run(tool, requests):
    """The answers to the requests, each with the lines printed before it."""
    out = tool(TOOL, input_text="".join(r + "\n" for r in requests)).splitlines()
    answers, pending = [], []
    for line in out:
        if line.startswith("ANS|"):
            answers.append((line[4:], pending))
            pending = []
        else:
            pending.append(line)
    assert len(answers) == len(requests)
    return answers


def groups(tool, requests):
    return [Group(a, w) for a, w in run(tool, requests)]


def gemmi_ops(ops):
    return frozenset((tuple(v // gemmi.Op.DEN for row in op.rot for v in row),
                      tuple((v * DEN // gemmi.Op.DEN) % DEN for v in op.tran), 1) for op in ops)


def centred_code(sg):
    if not sg.is_centrosymmetric():
        return 1
    return 2 if any(o[0] == MINUS_ID and o[1] == (0, 0, 0) for o in gemmi_ops(sg.operations())) else 0


def check_against_entry(g, sg):
    """Differences between a built group and a gemmi entry."""
    ops = sg.operations()
    want = gemmi_ops(ops)
    errs = []
    if g.kind != "spg" or g.ierr != 0:
        return [f"error {g.ierr} {g.msg}"]
    if g.op_set != want or len(g.op_list) != len(want):
        errs.append(f"operations {len(g.op_list)} vs {len(want)}")
    if g.multip != len(want):
        errs.append(f"multip {g.multip}")
    if g.num_lat != len(list(ops.cen_ops)) - 1:
        errs.append(f"num_lat {g.num_lat}")
    if g.centred != centred_code(sg):
        errs.append(f"centred {g.centred} vs {centred_code(sg)}")
    if g.spg_lat != sg.centring_type():
        errs.append(f"spg_lat {g.spg_lat!r} vs {sg.centring_type()}")
    if g.numspg != sg.number:
        errs.append(f"numspg {g.numspg}")
    if g.warnings:
        errs.append(f"warnings {g.warnings}")
    return errs


GEMMI_TABLE = list(gemmi.spacegroup_table())
HALL_ENTRIES = [sg for sg in GEMMI_TABLE if "(" not in sg.hall]


# --- Hall symbols --------------------------------------------------------------------

@pytest.mark.sweep
def test_hall_symbols_of_gemmi_as_written_and_lower_cased(tool):
    # A Hall symbol that is also the Hermann-Mauguin symbol of a setting
    # ("P 2": P 1 1 2 as Hall, P 1 2 1 as HM) is read as that symbol, since
    # the Hermann-Mauguin reading comes first; those are checked below.
    hm_symbols = {hm for _, hm, _ in settings(tool)}
    entries = sample([sg for sg in HALL_ENTRIES if sg.hall.upper() not in hm_symbols])
    reqs = []
    for sg in entries:
        reqs += ["S " + sg.hall, "S " + sg.hall.lower()]
    got = groups(tool, reqs)
    bad = []
    for i, sg in enumerate(entries):
        for text, g in ((sg.hall, got[2 * i]), (sg.hall.lower(), got[2 * i + 1])):
            errs = check_against_entry(g, sg)
            if not errs and g.hall != sg.hall:
                errs.append(f"hall {g.hall!r}")
            if errs:
                bad.append((text, sg.xhm(), errs))
    assert not bad, (len(bad), bad[:60])


def test_hall_symbols_that_are_hermann_mauguin_symbols_are_read_as_those(tool):
    first = {}
    for num, hm, hall in settings(tool):
        first.setdefault(hm, (num, hall))
    cases = [sg for sg in HALL_ENTRIES if sg.hall.upper() in first]
    assert {sg.hall for sg in cases} >= {"P 2", "C 2"}
    got = groups(tool, ["S " + sg.hall.lower() for sg in cases])
    for sg, g in zip(cases, got):
        num, hall = first[sg.hall.upper()]
        assert g.ierr == 0 and g.numspg == num, sg.hall
        assert g.op_set == gemmi_ops(gemmi.symops_from_hall(hall)), sg.hall


def test_hall_symbol_with_origin_shift_in_parentheses_is_refused(tool):
    (g,) = groups(tool, ["S P 31 2 (0 0 4)"])
    assert g.ierr == 1 and g.msg
    assert g.kind == "none" or g.multip == 0


# --- Hermann-Mauguin symbols and numbers --------------------------------------------

@functools.lru_cache(maxsize=None)
def settings(tool):
    rows = []
    for line in tool("identify_tool", "settings").splitlines():
        num, hm, hall = [x.strip() for x in line.split(" | ")]
        rows.append((int(num), hm, hall))
    assert len(rows) == 612
    return rows


@pytest.mark.sweep
def test_hermann_mauguin_symbols_of_every_setting(tool):
    rows = settings(tool)
    first = {}
    for num, hm, hall in rows:
        first.setdefault(hm, (num, hall))
    cases = sample(rows)
    reqs = []
    for _, hm, _ in cases:
        reqs += ["S " + hm, "S " + hm.lower()]
    got = groups(tool, reqs)
    bad = []
    for i, (_, hm, _) in enumerate(cases):
        num, hall = first[hm]
        want = gemmi_ops(gemmi.symops_from_hall(hall))
        for text, g in ((hm, got[2 * i]), (hm.lower(), got[2 * i + 1])):
            if g.ierr != 0 or g.kind != "spg":
                bad.append((text, g.msg))
            elif g.op_set != want or g.multip != len(want) or g.numspg != num or g.warnings:
                bad.append((text, g.multip, len(want), g.numspg, num, g.warnings))
    assert not bad, (len(bad), bad[:60])


def standard_entry(n):
    """gemmi's entry of number n in the standard setting: origin choice 2,
    hexagonal axes, unique axis b with the first cell choice."""
    cands = [sg for sg in GEMMI_TABLE if sg.number == n]
    for pick in (lambda s: s.ext == "2", lambda s: s.ext == "H", lambda s: True):
        for sg in cands:
            if pick(sg):
                return sg


@pytest.mark.sweep
def test_numbers_give_the_standard_setting(tool):
    numbers = sample(list(range(1, 231)))
    got = groups(tool, ["S " + str(n) for n in numbers] + ["S  " + str(n) + " " for n in numbers])
    bad = []
    for i, n in enumerate(numbers):
        sg = standard_entry(n)
        for g in (got[i], got[len(numbers) + i]):
            errs = check_against_entry(g, sg)
            if not errs and (not g.hall or gemmi_ops(gemmi.symops_from_hall(g.hall)) != gemmi_ops(sg.operations())):
                errs.append(f"hall {g.hall!r}")
            if errs:
                bad.append((n, sg.xhm(), errs))
    assert not bad, (len(bad), bad[:60])


# --- generators -----------------------------------------------------------------------

@pytest.mark.sweep
def test_generator_text_and_list_of_every_gemmi_setting(tool):
    entries = sample(GEMMI_TABLE)
    reqs = []
    for sg in entries:
        trip = [op.triplet() for op in sg.operations()]
        # "x,y,z" alone holds no sign of a generator text: it would be read
        # as a symbol.
        reqs.append("S " + ";".join(trip if len(trip) > 1 else trip * 2))
        reqs.append("L " + str(len(trip)) + "||" + "|".join(trip))
    got = groups(tool, reqs)
    bad = []
    for i, sg in enumerate(entries):
        for path, g in (("text", got[2 * i]), ("list", got[2 * i + 1])):
            errs = check_against_entry(g, sg)
            # The list path drops the ",+1" items of a non-magnetic group; the
            # text path keeps the symbols as the builder wrote them.
            if not errs and path == "list" and (g.magnetic or any(s.endswith(("+1", ",1")) for s in g.symb_op)):
                errs.append("magnetic or time items left")
            if errs:
                bad.append((path, sg.xhm(), errs))
    assert not bad, (len(bad), bad[:60])


# --- magnetic groups ------------------------------------------------------------------

magnetic_table = functools.lru_cache(maxsize=None)(load_table)


def spglib_group(s):
    d = spglib.get_magnetic_symmetry_from_database(s)
    ops = set()
    for rot, tr, rev in zip(d["rotations"], d["translations"], d["time_reversals"]):
        ops.add((tuple(int(v) for v in rot.flatten()), tuple(int(round(x * DEN)) % DEN for x in tr), -1 if rev else 1))
    return frozenset(ops)


def point_group_class(pg):
    return _SAME_CLASS.get(pg, pg)


@pytest.mark.sweep
def test_bns_symbols_against_spglib(tool):
    recs, bns_to_og = magnetic_table(tool)
    ss = serials()
    got = groups(tool, ["S " + recs[bns_to_og[s]]["bns_symb"] for s in ss])
    bad = []
    for s, g in zip(ss, got):
        r = bns_to_og[s]
        rec = recs[r]
        if g.ierr != 0 or g.kind != "spg":
            bad.append((s, rec["bns_symb"], g.msg))
            continue
        theirs = spglib_group(s)
        num = int(rec["bns_num"].split(".")[0])
        if num in TWO_ORIGINS:
            theirs = shifted(theirs, origin_1_to_2(num))
        if s in SPGLIB_TIME_REVERSAL_DIFFERS:
            same = spatial(theirs) == spatial(g.op_set) and theirs != g.op_set
        else:
            same = theirs == g.op_set and len(g.op_list) == len(theirs)
        mtype = spglib.get_magnetic_spacegroup_type(s)["type"]
        labels = (g.bns_symb.rstrip(), g.uni.rstrip(), g.uni_num, g.numshu)
        want_labels = (rec["bns_symb"], rec["uni"], f"{r:4d}   ", s)
        plain = g.mag_pg
        if mtype in (2, 4):
            if not plain.endswith("1'"):
                bad.append((s, rec["bns_symb"], f"mag_pg {plain}"))
            plain = plain[:-2]
        plain = plain.replace("'", "") or "1"
        parent_pg = gemmi.find_spacegroup_by_number(num).point_group_hm()
        errs = []
        if not same:
            errs.append("operations")
        if g.mag_type != mtype:
            errs.append(f"mag_type {g.mag_type} vs {mtype}")
        if labels != want_labels:
            errs.append(f"labels {labels} vs {want_labels}")
        if point_group_class(plain) != point_group_class(parent_pg):
            errs.append(f"mag_pg {g.mag_pg} vs {parent_pg}")
        if g.magnetic != (mtype != 1) or (mtype == 4 and g.anticentred != 1):
            errs.append(f"magnetic {g.magnetic} anticentred {g.anticentred}")
        if g.numspg != num or g.warnings:
            errs.append(f"numspg {g.numspg} {g.warnings}")
        if errs:
            bad.append((s, rec["bns_symb"], errs))
    assert not bad, (len(bad), bad[:60])


@pytest.mark.sweep
def test_magnetic_hall_symbols_give_the_groups_of_their_bns_symbols(tool):
    recs, bns_to_og = magnetic_table(tool)
    ss = [s for s in serials() if "(" not in recs[bns_to_og[s]]["mhall"]]
    reqs = []
    for s in ss:
        rec = recs[bns_to_og[s]]
        reqs += ["S " + rec["mhall"], "S " + rec["bns_symb"]]
    got = groups(tool, reqs)
    bad = []
    for i, s in enumerate(ss):
        h, b = got[2 * i], got[2 * i + 1]
        if h.ierr != 0 or h.op_set != b.op_set or h.bns_symb != b.bns_symb or h.mag_type != b.mag_type:
            bad.append((s, recs[bns_to_og[s]]["mhall"], h.msg))
    assert not bad, (len(bad), bad[:60])


def test_upper_case_suffix_of_a_magnetic_hall_symbol_keeps_its_group(tool):
    # After "1'" an upper-case A is the anti-translation (0,1/2,1/2), a
    # lower-case a is (1/2,0,0): the two are different groups.
    recs, _ = magnetic_table(tool)
    pairs = []
    for rec in recs.values():
        h = rec["mhall"]
        if "(" not in h and h[-2:] in ("'A", "'B", "'C"):
            twin = h[:-1] + h[-1].lower()
            if any(r["mhall"] == twin for r in recs.values()):
                pairs.append((h, twin))
    assert pairs
    got = groups(tool, [f"S {h}" for pair in pairs for h in pair])
    by_mhall = {rec["mhall"]: rec for rec in recs.values()}
    for i, (upper, lower) in enumerate(pairs):
        gu, gl = got[2 * i], got[2 * i + 1]
        assert gu.ierr == 0 and gl.ierr == 0, (upper, gu.msg, gl.msg)
        assert gu.bns_symb.rstrip() == by_mhall[upper]["bns_symb"], upper
        assert gl.bns_symb.rstrip() == by_mhall[lower]["bns_symb"], lower
        assert gu.op_set != gl.op_set


def test_uni_symbols(tool):
    recs, bns_to_og = magnetic_table(tool)
    picks = [bns_to_og[s] for s in (1, 86, 235, 1050, 1651)]
    reqs = []
    for r in picks:
        reqs += [f"S {recs[r]['uni']} UNI", f"S UNI {recs[r]['uni']}", f"S {recs[r]['bns_symb']}"]
    reqs.append("S P2_1/c.9' UNI")
    got = groups(tool, reqs)
    for i, r in enumerate(picks):
        a, b, c = got[3 * i: 3 * i + 3]
        assert a.ierr == 0 and b.ierr == 0, (recs[r]["uni"], a.msg, b.msg)
        assert a.op_set == b.op_set == c.op_set, recs[r]["uni"]
        assert a.bns_symb.rstrip() == recs[r]["bns_symb"]
    unknown = got[-1]
    assert unknown.ierr == 1 and unknown.msg


# --- propagation vectors ----------------------------------------------------------

def kgrid():
    steps = [i / 12 for i in range(-12, 13)] + [1.5, 0.499996]
    coarse = [i / 12 for i in range(0, 13, 2)] + [1.5, 0.499996]
    out = []
    for a in steps:
        for b in coarse:
            for c in coarse:
                out.append((a, b, c))
    for a in coarse:
        for b in steps:
            out.append((a, b, 1 / 12))
            out.append((0.5, a, b))
    return out


def oracle(k, cen_ops):
    two_k = [2 * x for x in k]
    if any(abs(x - round(x)) > 1e-5 for x in two_k):
        return False
    h = [round(x) for x in two_k]
    return all(sum(hi * ti for hi, ti in zip(h, t)) % gemmi.Op.DEN == 0 for t in cen_ops)


@pytest.mark.sweep
def test_kvec_minus_with_the_lattice_letter_of_every_setting(tool):
    ks = kgrid()
    entries = sample(HALL_ENTRIES)
    # the settings whose standard-setting letter differs from their own
    entries += [sg for sg in HALL_ENTRIES if sg.xhm() in ("I 1 2/a 1", "A 1 2/m 1", "R -3 m:R")]
    reqs = [f"KGRID {len(ks)}"] + [f"{k[0]!r} {k[1]!r} {k[2]!r}" for k in ks]
    reqs_k = ["K " + sg.hall for sg in entries]
    out = tool(TOOL, input_text="".join(r + "\n" for r in reqs + reqs_k)).splitlines()
    answers = [line[4:] for line in out if line.startswith("ANS|")][1:]
    assert len(answers) == len(entries)
    bad = []
    for sg, a in zip(entries, answers):
        ierr, lat, bits = a.split("|")
        cen = list(sg.operations().cen_ops)
        want = "".join("1" if oracle(k, cen) else "0" for k in ks)
        if ierr != "0" or bits != want:
            wrong = [k for k, x, y in zip(ks, bits, want) if x != y][:3]
            bad.append((sg.xhm(), lat, wrong))
    assert not bad, (len(bad), bad[:60])
