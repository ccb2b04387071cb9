"""The library's setting symbols against cctbx's change-of-basis symbols
(cctbx.sgtbx.change_of_basis_op of Debian's cctbx), on the bases of the
older setting reader's comparison: a basis the library reads is the basis
cctbx reads, exactly; a text cctbx cannot parse the library refuses; and the
texts cctbx reads that the library refuses are those it names (a term without
an axis name, which cctbx reads as a shift of the origin and a setting
writes after its ";", a decimal, an exponent, a fraction of two "/", a
"*"). Read by tests/symmetry/symbols_tool.cpp ("setting" lines)."""
from fractions import Fraction

from test_legacy_setting_basis import BASES, REFUSED_HERE, cctbx_basis
from test_legacy_magnetic_setting import BASIS_TERMS

P = "Get_Mat_From_Symb@SPACEG: Error in the symbol of the operator"
NO_NAME = P + " (a term of a basis vector without an axis name)"
# The library's refusals of texts cctbx reads: (text, the start of its message).
REFUSED = {
    "0.25a+b,a-b,c": P + ": symbol '.' is forbidden!", "0.5a,b,1.25c": P + ": symbol '.' is forbidden!",
    "a,b,1.5e-1c": P + ": symbol '.' is forbidden!", "a,b,1e-3c": P + ":", "a,b,1E3C": P + ":",
    "A,B,2C": P + ":", "a,b,2c/2/2": P + ":", "a,b,2*c": P + ":",
    "a,b,c+1/2": NO_NAME, "a,b,2c+3": NO_NAME, "a,b,c+0": NO_NAME,
}


def read(tool, texts):
    out = tool("symbols_tool", input_text="".join(f"setting {t};0,0,0\n" for t in texts)).splitlines()
    assert len(out) == len(texts)
    got = []
    for line in out:
        ierr, message, rows, origin = (f.strip() for f in line.split(" | "))
        q = [Fraction(*map(int, v.split("/"))) for v in rows.split()]
        got.append((int(ierr), message, [q[0:3], q[3:6], q[6:9]]))
    return got


def test_setting_bases_read_as_cctbx_reads_them(tool):
    texts = BASES + list(REFUSED_HERE)
    accepted = 0
    for text, (ierr, message, rows) in zip(texts, read(tool, texts)):
        theirs = cctbx_basis(text)
        want = REFUSED.get(text, "")
        if isinstance(theirs, str):
            assert ierr == 1, (text, "cctbx cannot parse it", rows)
        elif ierr:
            # a singular basis neither holds; any other refusal is named
            assert theirs is None or (want and message.startswith(want)), (text, message)
        elif theirs is not None:
            # (a basis beyond cctbx's rational range is read here exactly)
            accepted += 1
            assert all(abs(float(rows[i][j]) - theirs[i][j]) <= 1e-9 * max(1.0, abs(theirs[i][j]))
                       for i in range(3) for j in range(3)), (text, rows, theirs)
    assert accepted == 17
    # the older reader's faults: refused here too, the translation terms
    # named (c+1/2 took the place of the origin's third component), but for
    # a fraction single precision cannot hold, which is read exactly
    for (setting, term, why), (ierr, message, rows) in zip(BASIS_TERMS, read(tool, [s.split(";")[0] for s, _, _ in
                                                                                   BASIS_TERMS])):
        if why.startswith("holds a number of 16777216"):
            assert ierr == 0 and rows[2][2] == Fraction(33554431, 3), (setting, message)
            continue
        assert ierr == 1, setting
        if why.startswith("has no axis letter") and term[0] in "0123456789-":
            assert message.startswith(NO_NAME), (setting, message)
