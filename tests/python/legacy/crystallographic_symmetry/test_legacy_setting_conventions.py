"""The older module's change of setting convention against numpy: for every
space-group number (gemmi's first setting of it) and each code, the
operators equal the conjugation by the table's transformation (read by
gemmi.Op from the text the routine reports) in 24ths modulo 1; IT to X and
back restores them, X to Y equals the two steps; codes in lower case; the
pinned inversions, group 1 and the failures. The driver is
tests/legacy/crystallographic_symmetry/legacy_spacegroup_tool.cpp.
"""
import os
from fractions import Fraction

import gemmi
import numpy as np
import pytest

TOOL = "legacy_spacegroup_tool"
DEN = 24
CODES = ["ML", "KO", "BC", "ZA"]


def run(tool, requests):
    out = tool(TOOL, input_text="".join(r + "\n" for r in requests)).splitlines()
    assert len(out) == len(requests)
    return out


def parse(line):
    f = line.split("|")
    ops = []
    if f[5]:
        for o in f[5].split(";"):
            v = o.split()
            ops.append(aug([int(x) for x in v[:9]], [round(float(x) * DEN) for x in v[9:]]))
    return {"err": f[0] == "1", "message": f[1], "setting": f[2], "trans": f[3], "inv": f[4], "ops": ops,
            "texts": f[6].split(";") if f[6] else []}


def aug(rot, tr24):
    m = np.eye(4, dtype=np.int64)
    m[:3, :3] = np.array(rot).reshape(3, 3)
    m[:3, 3] = tr24
    return m


def reduced(m):
    m = m.copy()
    m[:3, 3] %= DEN
    return m


def from_op(op):
    return aug([x // DEN for r in op.rot for x in r], [x % DEN for x in op.tran])


def groups():
    first = {}
    for sg in gemmi.spacegroup_table():
        first.setdefault(sg.number, sg)
    nums = sorted(first)
    return [first[n] for n in (nums[::10] if os.environ.get("VTLO_SWEEP_SAMPLE") else nums)]


def request(frm, to, number, ops):
    return f"convention|{frm}|{to}|{number}|{';'.join(op.triplet() for op in ops)}"


def conj(t, g):
    """t g t^-1 with t a real affine matrix in 24ths, rounded back to integers."""
    ti = np.linalg.inv(t)
    z = t @ g @ ti
    return reduced(np.rint(z).astype(np.int64))


def t24(text):
    """The affine map of a transformation text ("-2x+y,z+1/4,..."), translations in 24ths."""
    m = np.eye(4)
    for row, comp in enumerate(text.replace(" ", "").split(",")):
        m[row, :] = 0
        term = ""
        for ch in comp + "+":
            if ch in "+-" and term and term[-1] not in "+-":
                add_term(m, row, term)
                term = ""
            term += ch
    m[3] = (0, 0, 0, 1)
    return m


def add_term(m, row, term):
    sign = -1 if term.startswith("-") else 1
    body = term.lstrip("+-")
    if body[-1] in "xyz":
        coef = body[:-1]
        m[row, "xyz".index(body[-1])] += sign * (float(Fraction(coef)) if coef else 1.0)
    else:
        m[row, 3] += sign * float(Fraction(body)) * DEN


def unimodular(text):
    return abs(round(np.linalg.det(t24(text)[:3, :3]))) == 1


@pytest.mark.sweep
def test_every_group_and_code_against_numpy(tool):
    reqs, meta = [], []
    for sg in groups():
        ops = list(sg.operations())
        for c in CODES:
            reqs += [request("IT", c, sg.number, ops), request(c, "it", sg.number, ops)]
            meta.append((sg, ops, c))
    out = [parse(x) for x in run(tool, reqs)]
    for k, (sg, ops, c) in enumerate(meta):
        to_x, to_it = out[2 * k], out[2 * k + 1]
        assert not to_x["err"] and not to_it["err"], (sg.number, c, to_x["message"], to_it["message"])
        assert to_x["setting"] == f"Changed from IT to {c}"
        assert to_it["setting"] == f"Changed from {c} to IT"
        assert to_x["trans"] == to_it["trans"] and to_x["inv"] == "x,y,z"
        t = t24(to_x["trans"])
        ti = np.linalg.inv(t)
        for g, a, b in zip(ops, to_x["ops"], to_it["ops"]):
            gm = from_op(g).astype(float)
            assert (a == conj(t, gm)).all(), (sg.number, c, g.triplet())
            assert (b == conj(ti, gm)).all(), (sg.number, c, g.triplet())
        # The renewed texts read back to the new operators.
        for text, a in zip(to_x["texts"], to_x["ops"]):
            assert (t24(text) == a).all(), (sg.number, c, text)


@pytest.mark.sweep
def test_round_trips_and_changes_between_conventions(tool):
    reqs, meta = [], []
    for sg in groups()[::3]:
        ops = list(sg.operations())
        for c in CODES:
            reqs.append(request("IT", c, sg.number, ops))
            meta.append((sg, c))
    forward = [parse(x) for x in run(tool, reqs)]
    back_reqs, pair_reqs, pair_meta = [], [], []
    for (sg, c), res in zip(meta, forward):
        if not unimodular(res["trans"]):
            # A primitive cell of a centred lattice: its operators keep the
            # centring translations only modulo its own cell.
            continue
        texts = ";".join(res["texts"])
        back_reqs.append(f"convention|{c.lower()}|IT|{sg.number}|{texts}")
        for d in CODES:
            if d != c:
                pair_reqs.append(f"convention|{c}|{d}|{sg.number}|{texts}")
                pair_meta.append((sg, c, d, res))
    kept = [(sg, c) for (sg, c), res in zip(meta, forward) if unimodular(res["trans"])]
    assert len(kept) > len(meta) // 2
    for (sg, c), res in zip(kept, (parse(x) for x in run(tool, back_reqs))):
        want = {tuple(reduced(from_op(op)).flatten()) for op in sg.operations()}
        assert {tuple(m.flatten()) for m in res["ops"]} == want, (sg.number, c)
    direct = {(sg.number, d): r for (sg, d), r in zip(meta, forward)}
    for (sg, c, d, _), res in zip(pair_meta, (parse(x) for x in run(tool, pair_reqs))):
        assert not res["err"]
        # X to Y equals IT to Y applied to the IT operators, operator by operator.
        assert [tuple(m.flatten()) for m in res["ops"]] == \
            [tuple(m.flatten()) for m in direct[(sg.number, d)]["ops"]], (sg.number, c, d)




def test_pinned_cases_and_failures(tool):
    out = [x.split("|") for x in run(tool, [
        "convention|it|ml|1|x,y,z;x+0.1,y+1/3,z-1",
        "convention|IT|IT|5|x,y,z+0.1",
        "convention|KO|ko|5|x,y,z+0.1",
        "convention|QQ|QQ|5|x,y,z+0.1",
        "convention|ML|QQ|5|x,y,z+0.1",
        "convention|IT|QQ|5|x,y,z+0.1",
        "convention| |ML|5|x,y,z",
        "convention|IT|  |5|x,y,z",
        "convention|IT|ML|0|x,y,z",
        "convention|IT|ML|231|x,y,z",
        "invert|0 -1 0 1 -1 0 0 0 1|0 0 0.3333333333",
        "invert|1 0 0 0 1 0 0 0 0|0.5 0 0",
        "invert|0 0 1 1 0 0 0 1 0|0.25 0.5 0",
    ])]
    # Group 1: operators kept, translations in [0, 1) and in 24ths.
    assert out[0][:5] == ["0", "", "Changed from IT to ML", "x,y,z", "x,y,z"]
    assert out[0][6] == "x,y,z;x+1/12,y+1/3,z"
    # The same code: only the setting text changes; unknown codes: 24ths only.
    assert out[1][2:7] == ["Changed from IT to IT", "", "", "1 0 0 0 1 0 0 0 1 0 0 0.100000001", "x,y,z+0.1"]
    assert out[2][2] == "Changed from KO to KO" and out[2][6] == "x,y,z+0.1"
    for o in out[3:5]:
        assert o[0] == "0" and o[6] == "x,y,z+1/12" and o[4] == "x,y,z"
    assert out[5][:3] == ["1", "Inversion Matrix Failed", "Changed from IT to QQ"] and out[5][6] == "x,y,z+0.1"
    for o, msg in zip(out[6:10], [" Blank Option"] * 2 + [" Space Group Not Defined..."] * 2):
        assert o[:3] == ["1", msg, "as built"] and o[6].startswith("x,y,z")
    assert out[10] == ["0", "", "-1 1 0 -1 0 0 0 0 1 -0 -0 -0.333333343"]
    assert out[11] == ["1", "Inversion Matrix Failed", "0 0 0 0 0 0 0 0 0 0 0 0"]
    inv = [float(x) for x in out[12][2].split()]
    m = np.array([[0, 0, 1], [1, 0, 0], [0, 1, 0]])
    assert (np.array(inv[:9]).reshape(3, 3) == np.linalg.inv(m)).all()
    assert np.allclose(inv[9:], -np.linalg.inv(m) @ [0.25, 0.5, 0])
