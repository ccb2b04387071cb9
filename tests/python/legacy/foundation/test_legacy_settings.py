"""Matrices in axis letters against gemmi: the rotation part of every operator
of every Hall setting in gemmi's table, read with the letters x, y, z, equals
op.rot / 24; the matrix written back reads to the same matrix; the same texts
in the letters a, b, c read to the same rows."""
import os

import gemmi
import pytest


def hall_rotations():
    halls = sorted({sg.hall for sg in gemmi.spacegroup_table()})
    if os.environ.get("VTLO_SWEEP_SAMPLE"):
        halls = halls[::20]
    cases = {}
    for hall in halls:
        for op in gemmi.symops_from_hall(hall):
            cases.setdefault(op.triplet(), op.rot)
    return cases


def run(tool, letters, texts):
    out = tool("legacy_settings_tool", input_text="".join(f"{letters} {t}\n" for t in texts))
    rows = []
    for line in out.strip("\n").split("\n"):
        parts = line.split(" ")
        rows.append((parts[0] == "1", [float(v) for v in parts[1:10]], parts[10] if len(parts) > 10 else ""))
    assert len(rows) == len(texts)
    return rows


@pytest.mark.sweep
def test_hall_setting_rotations(tool):
    cases = hall_rotations()
    assert len(cases) > 40
    triplets = list(cases)
    got = run(tool, "xyz", triplets)
    written = []
    for triplet, (err, m, text) in zip(triplets, got):
        want = [v / 24.0 for row in cases[triplet] for v in row]
        assert not err, triplet
        assert m == want, triplet
        written.append(text)
    # The written texts read back to the same matrices.
    for triplet, (err, m, _) in zip(triplets, run(tool, "xyz", written)):
        assert not err and m == [v / 24.0 for row in cases[triplet] for v in row], triplet
    # The same texts in the letters a, b, c.
    abc = [t.translate(str.maketrans("xyz", "abc")) for t in triplets]
    for triplet, (err, m, text) in zip(triplets, run(tool, "abc", abc)):
        assert not err and m == [v / 24.0 for row in cases[triplet] for v in row], triplet
        assert set(text) <= set("abc+-/,0123456789"), text
