"""The older setting reader's basis vectors against cctbx's change-of-basis
symbols (cctbx.sgtbx.change_of_basis_op of Debian's cctbx): a basis the
reader accepts is the basis cctbx reads, and a text cctbx cannot parse the
reader refuses; the texts cctbx reads that the reader refuses are those the
reader names (an exponent, a term without a letter, a number single precision
cannot hold). Every setting the writer (Legacy_Setting_Text) writes of
gemmi's settings and of the settings the setting changes' tests give reads
back as its numbers, and its basis is the one cctbx reads. The driver is
tests/legacy/foundation/legacy_setting_text_tool.cpp."""
import os
from fractions import Fraction

import gemmi
import numpy as np
import pytest
from cctbx import sgtbx

from test_legacy_magnetic_setting import BASIS_TERMS, LARGE_COEFFICIENTS, PRIMITIVE, settings_of
from test_legacy_nonconv_setting import TRANSFORMS

TOOL = "legacy_setting_text_tool"


def parse_read(line):
    f = line.split("|")
    assert len(f) == 5, line
    # (numbers of single precision, written to read back as such)
    return {"err": f[0] == "1", "message": f[1],
            "rows": np.array([float(v) for v in f[2].split()], dtype=np.float32).reshape(3, 3),
            "origin": np.array([float(v) for v in f[3].split()], dtype=np.float32), "written": f[4]}


def read(tool, texts):
    out = tool(TOOL, input_text="".join(f"read|{t}\n" for t in texts)).splitlines()
    assert len(out) == len(texts)
    return [parse_read(line) for line in out]


def cctbx_basis(text):
    """The rows of the basis cctbx reads (its c_inv rotation, transposed:
    row i the i-th new basis vector), "parse" for a text it cannot parse, or
    None for one it parses but cannot hold (a singular basis, a denominator
    beyond its rational range)."""
    for r_den in (12, 24, 60, 120, 240, 720, 5040):
        try:
            cb = sgtbx.change_of_basis_op(text, "", r_den, 12 * r_den)
        except (RuntimeError, ValueError) as e:
            if str(e).startswith("Parse error"):
                return "parse"
            continue
        return np.array(cb.c_inv().r().as_double()).reshape(3, 3).T
    return None


# Bases written as people and the writer write them, and near misses cctbx
# cannot parse either.
BASES = [
    "a,b,c", "a,b,2c", "a-b,a+b,c", "b,c,a", "-a,-b,c", "a/2-b/2,a/2+b/2,c", "1/2a+1/2b,-1/2a+1/2b,c",
    "2a/3+b/3+c/3,-a/3+b/3+c/3,-a/3-2b/3+c/3", "0.25a+b,a-b,c", "a, b, 2 c", "a - b , a + b , - c / 2",
    "a,b,c /2", "a,b,c/ 2", "+a,+b,+c", "a,-4333a+b,c", "a,b,-10000a+c", "A,B,2C", "0.5a,b,1.25c",
    "a,b,16777213c/3", "a,0,c",
    "a,b,c1", "a,b,c/", "a,b,/2c", "a,b,c+", "ab,b,c", "a,b,cc", "a,b,c/2 2", "a,b,1 2c", "a,b,2c1",
]
# Bases cctbx reads that the reader refuses, and the reason it names: an
# exponent, a term without a letter (cctbx reads it as a shift of the
# origin, which a setting writes after its ";"), a number single precision
# cannot hold, a fraction of two "/" and a "*".
REFUSED_HERE = {
    "a,b,1e-3c": "holds an exponent", "a,b,1.5e-1c": "holds an exponent", "a,b,1E3C": "holds an exponent",
    "a,b,c+1/2": "has no axis letter", "a,b,2c+3": "has no axis letter", "a,b,c+0": "has no axis letter",
    "a,b,33554431c/3": "holds a number of 16777216 or more", "a,b,33554432c/3": "holds a number of 16777216 or more",
    "a,b,2c/2/2": "The provided symbol is illegal: 2/2/2", "a,b,2*c": "A '*' is no part of a setting",
}


def test_bases_read_as_cctbx_reads_them(tool):
    texts = BASES + list(REFUSED_HERE)
    got = read(tool, [b + ";0,0,0" for b in texts])
    accepted = 0
    for text, ours in zip(texts, got):
        theirs = cctbx_basis(text)
        if text in REFUSED_HERE:
            assert not isinstance(theirs, str), text
            assert ours["err"] and REFUSED_HERE[text] in ours["message"], (text, ours["message"])
        elif isinstance(theirs, str):
            assert ours["err"], (text, "cctbx cannot parse it", ours["rows"])
        else:
            # read as cctbx reads it (a singular basis, which cctbx does not
            # hold, read as its rows)
            assert not ours["err"], (text, ours["message"])
            accepted += 1
            if theirs is not None:
                assert np.allclose(ours["rows"], theirs, rtol=1e-6, atol=1e-7), (text, ours["rows"], theirs)
    assert accepted == 20
    # the faults met, every one refused naming its term; those cctbx reads
    # for a reason of those above
    for (setting, term, why), ours in zip(BASIS_TERMS, read(tool, [s for s, _, _ in BASIS_TERMS])):
        assert ours["err"] and ours["message"] == f" => Wrong setting! The basis term {term} {why}: {setting}"
        if not isinstance(cctbx_basis(setting.split(";")[0]), str):
            assert any(reason in why for reason in set(REFUSED_HERE.values())), setting


def abc_rows(op):
    """The rows (new basis vectors) and the origin of the setting of a gemmi
    change-of-basis operator: column j of its rotation, its translation."""
    rot = [[Fraction(v, gemmi.Op.DEN) for v in row] for row in op.rot]
    return [[rot[i][j] for i in range(3)] for j in range(3)], [Fraction(v, gemmi.Op.DEN) for v in op.tran]


def code_base_settings():
    """Settings as numbers: those of every gemmi setting (the transformation
    from its reference setting), of the change to a non-conventional setting's
    tests, and of the magnetic change's primitive cells; and setting texts of
    the magnetic change's tests."""
    numbers = []
    table = list(gemmi.spacegroup_table())
    if os.environ.get("VTLO_SWEEP_SAMPLE"):
        table = table[::23]
    for sg in table:
        numbers.append(abc_rows(sg.basisop.inverse()))
    for _, rows, origin in TRANSFORMS:
        if rows is not None:
            numbers.append(([[Fraction(v) for v in r] for r in rows], [Fraction(v) for v in origin]))
    texts = [s for _, s in PRIMITIVE] + [s for _, s, _, _ in LARGE_COEFFICIENTS if "*" not in s] + settings_of([])
    return numbers, texts


@pytest.mark.sweep
def test_written_settings_read_back(tool):
    numbers, texts = code_base_settings()
    assert len(numbers) > 20 and len(texts) > 10
    requests = "".join("write|" + " ".join(repr(float(v)) for r in rows for v in r) + "|" +
                       " ".join(repr(float(v)) for v in origin) + "\n" for rows, origin in numbers)
    out = tool(TOOL, input_text=requests).splitlines()
    assert len(out) == len(numbers)
    for (rows, origin), line in zip(numbers, out):
        written, *back = line.split("|")
        ans = parse_read("|".join(back + [written]))
        want_rows = np.array([[float(v) for v in r] for r in rows], dtype=np.float32)
        want_origin = np.array([float(v) for v in origin], dtype=np.float32)
        assert not ans["err"], (written, ans["message"])
        assert (ans["rows"] == want_rows).all() and (ans["origin"] == want_origin).all(), written
        basis = written.split(";")[0] if "a" in written.split(";")[0] else written.split(";")[1]
        theirs = cctbx_basis(basis)
        assert not isinstance(theirs, str), written
        if np.linalg.det(want_rows) != 0:
            assert theirs is not None and np.allclose(theirs, want_rows, rtol=1e-6, atol=1e-7), written
    # the texts read, written and read again give the same numbers
    first = read(tool, texts)
    again = read(tool, [a["written"] for a in first])
    for text, a, b in zip(texts, first, again):
        assert not a["err"] and not b["err"], (text, a["message"], b["message"])
        assert (a["rows"] == b["rows"]).all() and (a["origin"] == b["origin"]).all(), (text, a["written"])
        assert b["written"] == a["written"], text
