"""Groups of propagation vectors against independent counts made with gemmi
0.5.7, spglib 2.0.2 and cctbx (live, under /usr/bin/python3).

For each of gemmi's 559 settings (the parent set from its Hall symbol, or
from its Hermann-Mauguin symbol for the six Hall symbols with an origin shift
in parentheses) and each propagation vector of KS:
- n_little is the number of gemmi's point operations R (sym_ops, the
  products with -1 included) for which k.R - k is a reciprocal-lattice vector:
  integral, and integral in its product with every centring vector of
  cen_ops; n_arms is the number of distinct images of k modulo that lattice;
  k_equiv_neg and neg_k_in_star follow the same test;
- the record's own identities hold (n_little x n_arms = n, closure of G_k,
  distinct arms, full columns of arm_ops, each arm the image under its coset
  representative);
- the little group (and with the request G(k,-k)) holds exactly gemmi's
  operations whose rotation keeps k (sends k to k or -k) with their centring
  copies, modulo lattice translations, and its number is spglib's for those
  operations.
Parents whose lattice letter does not name their centrings (transformed with
cctbx's change of basis, or with the letter lower-cased) are checked in the
same way with their own centring vectors, the listing's "Eqv. -K" prefixes
included. The driver is tests/symmetry/set_spacegroup_tool.cpp. With
VTLO_SWEEP_SAMPLE set, the sweep takes every 23rd setting.
"""
import os
from fractions import Fraction

import gemmi
import numpy as np
import pytest
import spglib
from cctbx import sgtbx

from test_set_spacegroup_outside import DEN, parse_op
from test_set_spacegroup_outside import settings as hm_settings

TOOL = "set_spacegroup_tool"

KS = ["0 0 0", "1/2 0 0", "0 1/2 0", "0 0 1/2", "1/2 1/2 0", "1/2 0 1/2", "0 1/2 1/2", "1/2 1/2 1/2",
      "1/3 1/3 0", "0 0 1/3", "1/3 1/3 1/3", "2/3 1/3 1/2", "0.17 0 0", "0 0 0.17", "0.17 0.17 0",
      "0.13 0.27 0.41"]

FIELDS = ["ierr", "msg", "n_little", "n_arms", "k_equiv_neg", "neg_k_in_star", "extended", "op_num",
          "arm_ops", "arms", "k_images", "x_extended", "x_op_num", "num_lat", "lat_tr", "ops", "centred",
          "numops", "spg_lat", "l_ierr", "l_numspg", "l_spg_lat", "l_ops", "x_ierr", "x_numspg", "x_spg_lat",
          "x_ops", "listing"]


def kvec(text):
    return tuple(Fraction(v) for v in text.split())


def vectors(text):
    return [tuple(float(v) for v in item.split()) for item in text.split(";")] if text else []


class Record:
    def __init__(self, line):
        f = line.split("|")
        assert len(f) == len(FIELDS), line[:300]
        for name, v in zip(FIELDS, f):
            setattr(self, name, v)
        for name in ("ierr", "n_little", "n_arms", "k_equiv_neg", "neg_k_in_star", "extended", "x_extended",
                     "num_lat", "centred", "numops", "l_ierr", "l_numspg", "x_ierr", "x_numspg"):
            setattr(self, name, int(getattr(self, name)))
        self.op_num = [int(v) for v in self.op_num.split()]
        self.x_op_num = [int(v) for v in self.x_op_num.split()]
        self.arm_ops = [[int(v) for v in col.split()] for col in self.arm_ops.split(";")]
        self.arms = vectors(self.arms)
        self.k_images = vectors(self.k_images)
        self.cens = [tuple(Fraction(v) for v in c.split()) for c in self.lat_tr.split(";")] if self.lat_tr else []
        self.parent_ops = [parse_op(o) for o in self.ops.split(";")]
        self.l_ops = frozenset(parse_op(o) for o in self.l_ops.split(";")) if self.l_ops else frozenset()
        self.x_ops = frozenset(parse_op(o) for o in self.x_ops.split(";")) if self.x_ops else frozenset()
        self.listing = self.listing.split("~")


def run(tool, requests):
    out = tool(TOOL, input_text="".join(r + "\n" for r in requests)).splitlines()
    answers = [line[4:] for line in out if line.startswith("ANS|")]
    assert len(answers) == len(requests)
    return answers


# --- The independent count ------------------------------------------------------------

def times(k, rot):
    """The row vector k.R."""
    return tuple(sum(k[m] * rot[3 * m + j] for m in range(3)) for j in range(3))


def is_reciprocal(h, cens):
    """h integral and h.t integral for every centring vector t."""
    if any(Fraction(v).denominator != 1 for v in h):
        return False
    return all(sum(Fraction(a) * b for a, b in zip(h, t)).denominator == 1 for t in cens)


def near_reciprocal(h, cens, tol=1e-4):
    """The same test for real vectors (the record's arms)."""
    if any(abs(v - round(v)) > tol for v in h):
        return False
    n = [round(v) for v in h]
    return all(abs(s - round(s)) <= tol for s in (sum(a * float(b) for a, b in zip(n, t)) for t in cens))


def equiv(a, b, cens):
    return is_reciprocal(tuple(x - y for x, y in zip(a, b)), cens)


class Reference:
    """What gemmi's (or cctbx's) operations say of k: the point operations,
    the centring vectors, and the full operation list."""

    def __init__(self, k, rotations, cens, operations):
        self.k = k
        self.cens = cens
        self.n = len(rotations)
        minus = tuple(-v for v in k)
        self.keeps = [r for r in rotations if equiv(times(k, r), k, cens)]
        self.n_little = len(self.keeps)
        arms = []
        for r in rotations:
            h = times(k, r)
            if not any(equiv(h, a, cens) for a in arms):
                arms.append(h)
        self.n_arms = len(arms)
        self.k_equiv_neg = equiv(minus, k, cens)
        self.neg_k_in_star = any(equiv(a, minus, cens) for a in arms)
        keep = frozenset(self.keeps)
        keep_pm = frozenset(r for r in rotations if equiv(times(k, r), k, cens) or equiv(times(k, r), minus, cens))
        self.operations = operations
        self.little = frozenset(o for o in operations if o[0] in keep)
        self.little_pm = frozenset(o for o in operations if o[0] in keep_pm)


def gemmi_reference(k, sg):
    ops = sg.operations()
    rotations = sorted({tuple(v // gemmi.Op.DEN for row in op.rot for v in row) for op in ops.sym_ops})
    assert len(rotations) == len(list(ops.sym_ops))
    cens = [tuple(Fraction(v, gemmi.Op.DEN) for v in c) for c in ops.cen_ops if any(c)]
    operations = frozenset((tuple(v // gemmi.Op.DEN for row in op.rot for v in row),
                            tuple((v * DEN // gemmi.Op.DEN) % DEN for v in op.tran), 1) for op in ops)
    return Reference(k, rotations, cens, operations)


def cctbx_reference(k, symbol, setting):
    g = sgtbx.space_group_info(symbol).group().change_basis(sgtbx.change_of_basis_op(setting.split(";")[0]))
    operations = set()
    for op in g.all_ops():
        r = tuple(int(v) for v in op.r().num())
        t = tuple(int(Fraction(str(v)) * DEN) % DEN for v in op.t().as_rational())
        operations.add((r, t, 1))
    rotations = sorted({o[0] for o in operations})
    cens = [c for c in (tuple(Fraction(str(v)) for v in t.as_rational()) for t in g.ltr()) if any(c)]
    assert len(rotations) == g.order_p()
    return Reference(k, rotations, cens, frozenset(operations))


def spglib_number(operations):
    ops = sorted(operations)
    rot = np.array([np.reshape(o[0], (3, 3)) for o in ops], dtype="intc")
    tra = np.array([[v / DEN for v in o[1]] for o in ops], dtype="double")
    return spglib.get_spacegroup_type_from_symmetry(rot, tra)["number"]


# --- The checks -----------------------------------------------------------------------

def rotation_of(rec, p):
    return rec.parent_ops[p - 1][0]


def compose(a, b):
    return tuple(sum(a[3 * i + m] * b[3 * m + j] for m in range(3)) for i in range(3) for j in range(3))


def differences(rec, ref, cens):
    """Everything in which the record disagrees with the reference or with
    its own identities."""
    errs = []
    if rec.ierr != 0:
        return [f"error {rec.msg}"]
    n = rec.numops if rec.centred == 1 else 2 * rec.numops
    for name in ("n_little", "n_arms", "k_equiv_neg", "neg_k_in_star"):
        if int(getattr(rec, name)) != int(getattr(ref, name)):
            errs.append(f"{name} {getattr(rec, name)} vs {getattr(ref, name)}")
    if n != ref.n or rec.n_little * rec.n_arms != n:
        errs.append(f"n {n} vs {ref.n}, {rec.n_little} x {rec.n_arms}")
    little = rec.op_num[:rec.n_little]
    if little[0] != 1 or little != sorted(little) or any(rec.op_num[rec.n_little:192 - rec.n_arms]):
        errs.append(f"op_num {rec.op_num}")
    rots = {rotation_of(rec, p) for p in little}
    if any(compose(rotation_of(rec, a), rotation_of(rec, b)) not in rots for a in little for b in little):
        errs.append("G_k not closed")
    if any(near_reciprocal(tuple(x - y for x, y in zip(a, b)), cens)
           for i, a in enumerate(rec.arms) for b in rec.arms[:i]):
        errs.append("equivalent arms")
    col1 = rec.arm_ops[0]
    if col1[0] != 0 or [p for p in col1[1:] if p] != little[1:] or any(col1[rec.n_little:]):
        errs.append(f"arm_ops column 1 {col1}")
    seen = sorted(p for col in rec.arm_ops for p in col if p) + [1]
    if sorted(seen) != list(range(1, n + 1)):
        errs.append("operators of the columns")
    k = [float(v) for v in ref.k]
    for j in range(1, rec.n_arms + 1):
        col = rec.arm_ops[j - 1]
        rep = rec.op_num[192 - j]
        if j >= 2 and (col[0] != rep or sum(1 for p in col if p) != rec.n_little or any(col[rec.n_little:])):
            errs.append(f"arm_ops column {j} {col}")
        want = times(k, rotation_of(rec, rep))
        if any(abs(a - b) > 1e-5 for a, b in zip(rec.arms[j - 1], want)):
            errs.append(f"arm {j} {rec.arms[j - 1]} vs {want}")
        if any(not near_reciprocal(tuple(x - y for x, y in zip(times(k, rotation_of(rec, p)), rec.arms[j - 1])), cens)
               for p in col if p):
            errs.append(f"column {j} does not lead to its arm")
    for r in range(2, rec.n_little + 1):
        want = times(k, rotation_of(rec, col1[r - 1]))
        if any(abs(a - b) > 1e-5 for a, b in zip(rec.k_images[r - 1], want)):
            errs.append(f"k_image {r}")
    if any(any(v) for v in rec.k_images[max(rec.n_little, 1):]):
        errs.append("k_images beyond G_k")
    # The little groups, as operator sets.
    if rec.l_ierr != 0 or rec.l_ops != ref.little:
        errs.append(f"little group {rec.l_ierr} {len(rec.l_ops)} vs {len(ref.little)}")
    if rec.x_ierr != 0 or rec.x_ops != ref.little_pm:
        errs.append(f"G(k,-k) {rec.x_ierr} {len(rec.x_ops)} vs {len(ref.little_pm)}")
    if rec.x_extended != int(not ref.k_equiv_neg and ref.neg_k_in_star):
        errs.append(f"extended {rec.x_extended}")
    return errs


def settings():
    table = list(gemmi.spacegroup_table())
    if os.environ.get("VTLO_SWEEP_SAMPLE"):
        return table[::23]
    return table


def parent_text(sg, hm_symbols):
    """The Hall symbol; the Hermann-Mauguin symbol where the Hall symbol has an
    origin shift in parentheses (read as generator text). A Hall symbol that is
    also a Hermann-Mauguin symbol of the table ("P 2", read as P 1 2 1) is
    written with the axis of its first operator made explicit ("P 2z"), which
    no table search matches and the Hall reading reads as the same operator
    (with blanks doubled instead it would name two groups, and be refused)."""
    if "(" in sg.hall:
        return sg.hm
    if sg.hall.upper() in hm_symbols:
        lattice, first, *rest = sg.hall.split(" ")
        order = 2 if first.startswith("-") else 1
        return " ".join([lattice, first[:order] + "z" + first[order:], *rest])
    return sg.hall


@pytest.mark.sweep
@pytest.mark.parametrize("kt", KS)
def test_groups_of_gemmi_settings_and_vectors(tool, kt):
    hm_symbols = {hm for _, hm, _ in hm_settings(tool)}
    table = settings()
    assert sum("(" in sg.hall for sg in gemmi.spacegroup_table()) == 6
    requests = [f"GK |{kt}||{parent_text(sg, hm_symbols)}" for sg in table]
    bad = []
    numbers = {}
    for sg, line in zip(table, run(tool, requests)):
        rec = Record(line)
        ref = gemmi_reference(kvec(kt), sg)
        if frozenset(rec.parent_ops) != ref.operations:
            bad.append((sg.xhm(), "parent operations"))
            continue
        errs = differences(rec, ref, ref.cens)
        if not errs:
            # The number of the little group, against spglib's for the same
            # operations (one spglib call per distinct operation set).
            for ops, got in ((ref.little, rec.l_numspg), (ref.little_pm, rec.x_numspg)):
                if ops not in numbers:
                    numbers[ops] = spglib_number(ops)
                if got != numbers[ops]:
                    errs.append(f"numspg {got} vs spglib {numbers[ops]}")
        if errs:
            bad.append((sg.xhm(), errs[:4]))
    assert not bad, (len(bad), bad[:40])


def test_literature_values_for_pm3m_and_the_x_point_little_group(tool):
    # (k, n_little, n_arms) of the points and lines of the Brillouin zone of Pm-3m.
    table = [("0 0 0", 48, 1), ("1/2 1/2 1/2", 48, 1), ("0 1/2 0", 16, 3), ("1/2 1/2 0", 16, 3),
             ("0 0.23 0", 8, 6), ("0.23 0.23 0", 4, 12), ("0.23 0.23 0.23", 6, 8), ("0.13 0.27 0.41", 1, 48)]
    recs = [Record(a) for a in run(tool, [f"GK |{k}||P m -3 m" for k, _, _ in table])]
    assert [(r.n_little, r.n_arms) for r in recs] == [(n, m) for _, n, m in table]
    # X: the little group P4/mmm (spglib's number for gemmi's 16 operations).
    x = recs[2]
    ref = gemmi_reference(kvec("0 1/2 0"), gemmi.find_spacegroup_by_name("P m -3 m"))
    assert x.l_ops == ref.little and x.l_numspg == spglib_number(ref.little) == 123


# Parents whose lattice letter does not name their centring vectors: the
# reverse rhombohedral setting keeps R, P4/mmm in a doubled cell keeps P
# (three centring vectors) or becomes X (seven), and Fm-3m with a lower-case
# letter.
LETTER_CASES = [("R -3 m :H", "-R 3 2\"", "-a,-b,c;0,0,0", "", "R"),
                ("P 4/m m m", "-P 4 2", "2a,2b,c;0,0,0", "", "P"),
                ("P 4/m m m", "-P 4 2", "2a,2b,2c;0,0,0", "", "X"),
                ("F m -3 m", "-F 4 2 3", "", "l", "f")]


@pytest.mark.parametrize("symbol,hall,setting,flags,letter", LETTER_CASES)
def test_parents_whose_letter_does_not_name_their_centrings(tool, symbol, hall, setting, flags, letter):
    requests = [f"GK {flags}p|{kt}|{setting}|{hall}" for kt in KS]
    bad = []
    for kt, line in zip(KS, run(tool, requests)):
        rec = Record(line)
        assert rec.spg_lat == letter, (kt, rec.spg_lat)
        ref = cctbx_reference(kvec(kt), symbol, setting or "a,b,c")
        assert sorted(rec.cens) == sorted(ref.cens), (rec.cens, ref.cens)
        errs = differences(rec, ref, ref.cens)
        # The little group keeps the parent's centring translations.
        for ops in (rec.l_ops, rec.x_ops):
            pure = {o[1] for o in ops if o[0] == (1, 0, 0, 0, 1, 0, 0, 0, 1)}
            if pure != {tuple(int(v * DEN) % DEN for v in c) for c in ref.cens} | {(0, 0, 0)}:
                errs.append(f"centrings of the little group {sorted(pure)}")
        # The listing marks exactly the arms equivalent to -k.
        k = [float(v) for v in kvec(kt)]
        arm_lines = [ln for ln in rec.listing if ln[11:13] == "k_" and " = (" in ln]
        assert len(arm_lines) == rec.n_arms
        for arm, ln in zip(rec.arms, arm_lines):
            eqv = near_reciprocal(tuple(-a - b for a, b in zip(k, arm)), ref.cens)
            if ln.startswith("  Eqv. -K: ") != eqv or (not eqv and not ln.startswith(" " * 11)):
                errs.append(f"prefix {ln!r}")
        if errs:
            bad.append((kt, errs[:4]))
    assert not bad, bad


def test_letter_x_parent_and_minus_k(tool):
    # P1 with the seven centring vectors of a cell doubled along each axis:
    # the reciprocal lattice is that of even integers only.
    text = "x,y,z;x+1/2,y,z;x,y+1/2,z;x,y,z+1/2"
    cens = [tuple(Fraction(v) for v in c.split()) for c in
            ["1/2 0 0", "0 1/2 0", "0 0 1/2", "1/2 1/2 0", "1/2 0 1/2", "0 1/2 1/2", "1/2 1/2 1/2"]]
    ks = ["0 0 0", "1/2 0 0", "1/2 1/2 1/2", "1 0 0"]
    for kt, line in zip(ks, run(tool, [f"GK n|{kt}||{text}" for kt in ks])):
        rec = Record(line)
        assert rec.ierr == 0 and rec.spg_lat == "X" and rec.num_lat == 7
        k = kvec(kt)
        want = is_reciprocal(tuple(2 * v for v in k), cens)
        assert rec.k_equiv_neg == want, kt
        assert want == (kt in ("0 0 0", "1 0 0"))
