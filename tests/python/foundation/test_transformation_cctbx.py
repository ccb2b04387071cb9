"""The library's setting transformations (Parse_Transformation, which
CELL_FROM_SETTING_STRING reads) against cctbx's change-of-basis symbols
(cctbx.sgtbx.change_of_basis_op of Debian's cctbx), on the bases of the older
setting reader's comparison: a basis it accepts is the basis cctbx reads; a
text cctbx cannot parse it refuses; the texts cctbx reads that it refuses
are those it names (an exponent, a term without a letter, a number single
precision cannot hold) or no number of its own (2c/2/2, 2*c). Read by
tests/foundation/transformation_tool.cpp."""
import numpy as np

from test_legacy_magnetic_setting import BASIS_TERMS
from test_legacy_setting_basis import BASES, REFUSED_HERE, cctbx_basis

# The reasons the library names where the older reader does.
NAMED = ("holds an exponent", "has no axis letter", "holds a number of 16777216 or more")


def read(tool, texts):
    out = tool("transformation_tool", input_text="".join(t + "\n" for t in texts)).splitlines()
    assert len(out) == len(texts)
    got = []
    for line in out:
        ierr, message, rows, origin = line.split("|")
        got.append((int(ierr), message, np.array([float(v) for v in rows.split()], dtype=np.float32).reshape(3, 3)))
    return got


def test_transformations_read_as_cctbx_reads_them(tool):
    texts = BASES + list(REFUSED_HERE)
    accepted = 0
    for text, (ierr, message, rows) in zip(texts, read(tool, [t + ";0,0,0" for t in texts])):
        theirs = cctbx_basis(text)
        if text in REFUSED_HERE:
            assert ierr == 1, (text, rows)
            reason = REFUSED_HERE[text]
            if reason in NAMED:
                assert message.startswith(" => Wrong setting! The basis term ") and reason in message, message
        elif isinstance(theirs, str):
            assert ierr == 1, (text, "cctbx cannot parse it", rows)
        else:
            assert ierr == 0, (text, message)
            accepted += 1
            if theirs is not None:
                assert np.allclose(rows, theirs, rtol=1e-6, atol=1e-7), (text, rows, theirs)
    assert accepted == 20
    # the older reader's faults, refused here with the same line
    for (setting, term, why), (ierr, message, _) in zip(BASIS_TERMS, read(tool, [s for s, _, _ in BASIS_TERMS])):
        assert ierr == 1 and message == f" => Wrong setting! The basis term {term} {why}: {setting}", message
