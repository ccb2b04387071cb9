"""Symmetry-element symbols of the older module against cctbx (live, under
/usr/bin/python3), every operator of every gemmi setting: kind, order and
sense agree with rt_mx.r().info(), the intrinsic (screw or glide) part with
sgtbx.translation_part_info, and seeded points of the location text are
fixed by the operator without its intrinsic part (for rotoinversions: the
axis by the operator's square, the point by the operator). With
VTLO_SWEEP_SAMPLE set, every 25th setting. The driver is
tests/legacy/crystallographic_symmetry/legacy_spacegroup_tool.cpp.
"""
import os
import random
import re
from fractions import Fraction

import gemmi
import pytest
from cctbx import sgtbx

TOOL = "legacy_spacegroup_tool"
GLIDE = {"a": (Fraction(1, 2), 0, 0), "b": (0, Fraction(1, 2), 0), "c": (0, 0, Fraction(1, 2))}


def point(text):
    return tuple(Fraction(x) for x in text.split(","))


def evaluate(text, params):
    """The point of a location text ("-x+1/4,0,z", "2y,y-1/2,0") at the parameters."""
    out = []
    for comp in text.split(","):
        value = Fraction(0)
        for sign, coef, var, const in re.findall(r"([+-]?)(?:(\d+(?:/\d+)?)?([xyz])|(\d+(?:/\d+)?))", comp):
            s = -1 if sign == "-" else 1
            if var:
                value += s * (Fraction(coef) if coef else 1) * params["xyz".index(var)]
            else:
                value += s * Fraction(const)
        out.append(value)
    return tuple(out)


def apply(rot, tr, p):
    return tuple(sum(rot[3 * i + j] * p[j] for j in range(3)) + tr[i] for i in range(3))


def settings():
    table = list(gemmi.spacegroup_table())
    return table[::25] if os.environ.get("VTLO_SWEEP_SAMPLE") else table


@pytest.mark.sweep
def test_every_operator_of_every_setting(tool):
    rng = random.Random(152)
    ops = {}
    for sg in settings():
        for op in sg.operations():
            ops.setdefault(op.triplet(), op)
    names = sorted(ops)
    out = tool(TOOL, input_text="".join(f"elemsym|{t}\n" for t in names)).splitlines()
    assert len(out) == len(names)
    for name, sym in zip(names, out):
        mx = sgtbx.rt_mx(name)
        info = mx.r().info()
        rot = mx.r().num()
        tr = tuple(Fraction(x, mx.t().den()) for x in mx.t().num())
        tpi = sgtbx.translation_part_info(mx)
        intrinsic = tuple(Fraction(x, tpi.intrinsic_part().den()) for x in tpi.intrinsic_part().num())
        head, _, rest = sym.partition(" ")
        params = [Fraction(rng.randint(-9, 9), 7) for _ in range(3)]
        if info.type() == 1:
            assert head == ("1" if not any(tr) else "t"), (name, sym)
            continue
        if info.type() == -1:
            assert head == "-1", (name, sym)
            c = point(rest)
            assert apply(rot, tr, c) == c, (name, sym)
            continue
        if info.type() == -2:
            letter = head
            if letter in ("n", "d", "g"):
                m = re.match(r"\(([^)]*)\) (.*)", rest)
                g, loc = point(m.group(1)), m.group(2)
            elif letter == "m":
                g, loc = (0, 0, 0), rest
            else:
                g, loc = GLIDE[letter], rest
            # The glide vector equals cctbx's intrinsic part modulo the lattice.
            assert all((a - b).denominator == 1 for a, b in zip(g, intrinsic)), (name, sym, intrinsic)
            p = evaluate(loc, params)
            t0 = tuple(t - gi for t, gi in zip(tr, g))
            assert apply(rot, t0, p) == p, (name, sym)
            continue
        m = re.match(r"(-?\d)([+-]?)", head)
        assert m and int(m.group(1)) == info.type(), (name, sym)
        loc = rest.split(") ")[-1].split("; ")[0]
        if abs(info.type()) != 2:
            # The sense is taken about the axis direction of the location text
            # (from parameters 0 to 1), cctbx's about its own eigenvector.
            one, zero = evaluate(loc, (1, 1, 1)), evaluate(loc, (0, 0, 0))
            dot = sum((a - b) * e for a, b, e in zip(one, zero, info.ev()))
            assert dot != 0, (name, sym)
            want = info.sense() if dot > 0 else -info.sense()
            assert m.group(2) == ("+" if want > 0 else "-"), (name, sym, info.sense(), info.ev())
        if info.type() > 0:
            s = (0, 0, 0)
            if rest.startswith("("):
                inner, rest = re.match(r"\(([^)]*)\) (.*)", rest).groups()
                s = point(inner)
            assert s == intrinsic, (name, sym, intrinsic)
            p = evaluate(rest, params)
            assert apply(rot, tuple(t - si for t, si in zip(tr, s)), p) == p, (name, sym)
        else:
            axis, c = rest.split("; ")
            c = point(c)
            assert apply(rot, tr, c) == c, (name, sym)
            p = evaluate(axis, params)
            r2 = tuple(sum(rot[3 * i + k] * rot[3 * k + j] for k in range(3)) for i in range(3) for j in range(3))
            t2 = apply(rot, tr, tr)
            assert apply(r2, t2, p) == p, (name, sym)
