"""Transform_SpaceGroup against the settings of gemmi 0.5.7.

For every one of gemmi's 559 settings: the reference setting of its number (the
one whose change-of-basis operator basisop is x,y,z) is built by Set_SpaceGroup
from its Hall symbol (from its Hermann-Mauguin symbol for the six Hall symbols
with an origin shift in parentheses, which Set_SpaceGroup reads as generator
text) and transformed
with the setting text of P = basisop^-1. gemmi's basisop B takes the reference
operations W to the setting's, B W B^-1; as the augmented matrix P (columns the
new basis vectors in the old basis, last column the origin shift) the
transformation writes W as P^-1 W P, so P = B^-1. The result's operator set
must equal the setting's operations(), its number of centring translations
gemmi's, and its lattice letter gemmi's centring_type().
"""
import os
from fractions import Fraction

import gemmi
import pytest

from test_dbase_groups import DEN, run


def op_tuple(op):
    return (tuple(v // gemmi.Op.DEN for row in op.rot for v in row),
            tuple((v * DEN // gemmi.Op.DEN) % DEN for v in op.tran), 1)


def fraction_text(q):
    q = Fraction(q)
    return str(q.numerator) if q.denominator == 1 else "%d/%d" % (q.numerator, q.denominator)


def term(q, letter):
    """The abc term of coefficient q: "+a", "-a", "+2a", "+a/3", "-2a/3"."""
    q = Fraction(q)
    if q == 0:
        return ""
    sign = "+" if q > 0 else "-"
    n, d = abs(q.numerator), q.denominator
    body = (letter if n == 1 else "%d%s" % (n, letter)) + ("" if d == 1 else "/%d" % d)
    return sign + body


def abc_text(op):
    """The setting text of the augmented matrix of a gemmi operator: column j
    of its rotation part is the j-th new basis vector, its translation the
    origin shift."""
    rot = [[Fraction(v, gemmi.Op.DEN) for v in row] for row in op.rot]
    vectors = []
    for j in range(3):
        t = "".join(term(rot[i][j], "abc"[i]) for i in range(3))
        vectors.append(t[1:] if t.startswith("+") else t)
    origin = [fraction_text(Fraction(v, gemmi.Op.DEN)) for v in op.tran]
    return ",".join(vectors) + ";" + ",".join(origin)


def settings():
    table = list(gemmi.spacegroup_table())
    if os.environ.get("VTLO_SWEEP_SAMPLE"):
        return table[::23]
    return table


def test_abc_text():
    assert abc_text(gemmi.Op("x,y,z")) == "a,b,c;0,0,0"
    assert abc_text(gemmi.Op("-z,y,x")) == "c,b,-a;0,0,0"
    assert abc_text(gemmi.Op("x-y,x+y,z+1/4")) == "a+b,-a+b,c;0,0,1/4"
    assert abc_text(gemmi.Op("2/3*x-1/3*y,1/3*x+1/3*y,z")) == "2a/3+b/3,-a/3+b/3,c;0,0,0"


@pytest.mark.sweep
def test_settings_of_gemmi(tool):
    table = settings()
    reference = {sg.number: sg for sg in gemmi.spacegroup_table() if sg.basisop.triplet() == "x,y,z"}
    assert len(reference) == 230
    requests = []
    for sg in table:
        ref = reference[sg.number]
        text = ref.hm if "(" in ref.hall else ref.hall
        requests.append("H " + abc_text(sg.basisop.inverse()) + "|" + text)
    assert sum("(" in r.hall for r in reference.values()) == 6
    for sg, grp in zip(table, run(tool, requests)):
        assert grp["ierr"] == 0, (sg.xhm(), grp["msg"])
        want = frozenset(op_tuple(o) for o in sg.operations())
        assert frozenset(grp["ops"]) == want and len(grp["ops"]) == len(want), sg.xhm()
        assert grp["num_lat"] == len(sg.operations().cen_ops) - 1, sg.xhm()
        assert grp["spg_lat"] == sg.centring_type(), sg.xhm()
