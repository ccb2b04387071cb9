"""The .col lines of configurations calibrated for the program as it
stands, against the lines an earlier build of it wrote for the same inputs
(tests/data/tarvo_col): the shipped examples of Tarvo (NeXus numors) and
TarvoLegacy (raw K5 numors), and the raw K5 numors of that example with
their peaks about the calculated centre of HOR 1.2 and VER -0.8, run with
ADD 1 and then ADD 0 (the true UB as UB_) by both builds, so that their
weak reflections are integrated about that centre. Every line is as it was
written, byte for byte, but the omega (columns 47-54) of the NeXus numors of
40 frames, half a step higher: their setting angles are those of the frame
nframes div 2 + 1, where the reflection is predicted."""
import sys

import numpy as np
import pytest

import lab_geometry as lg
import program_runs
from conftest import SOURCE_DIR

sys.path.insert(0, str(SOURCE_DIR / "tools"))
sys.path.insert(0, str(SOURCE_DIR / "tests" / "tarvo" / "synth"))
from example_kit import tarvo as tarvo_example  # noqa: E402
from example_kit import tarvo_legacy as tarvo_legacy_example  # noqa: E402
import legacy_numors as gen  # noqa: E402

KEPT = SOURCE_DIR / "tests" / "data" / "tarvo_col"
HOR, VER = 1.2, -0.8


def example(build, folder):
    (tarvo_example if build == "Tarvo" else tarvo_legacy_example).make(folder)
    program_runs.run_ok(build, folder, ["r"])
    return KEPT / f"example_{build}.col"


def offsets(build, folder):
    s = gen.Setup
    data = folder / "data"
    data.mkdir()
    centre = lg.tarvo_centre(s.rows, s.cols, s.p1, s.p2, HOR, VER)
    truth = gen.write_run(str(data), n_strong=16, n_weak=6, seed=3, centre=centre)
    gen.write_alphas(folder / "alphas.dat")
    first, last = truth["numors"][0]["numor"], truth["numors"][-1]["numor"]
    for add, ub in ((1, None), (0, np.array(truth["ub_true"]))):
        (folder / "r.usr").write_text(gen.keyword_config("data", first, last, add=add, ref=-1, ub=ub,
                                                         extra=f"HOR {HOR}\nVER {VER}"))
        program_runs.run_ok(build, folder, ["r"])
    return KEPT / "offsets.col"


@pytest.mark.parametrize("build", ["Tarvo", "TarvoLegacy"])
@pytest.mark.parametrize("case", [example, offsets], ids=["shipped example", "HOR and VER not 0"])
def test_col_lines_as_written_before(tmp_path, build, case):
    kept = case(build, tmp_path).read_text().splitlines()
    got = (tmp_path / "r.col").read_text().splitlines()
    assert len(got) == len(kept)
    half_step = build == "Tarvo" and case is example  # NeXus numors of 40 frames
    for new, old in zip(got, kept):
        if half_step:
            assert abs(float(new[46:54]) - float(old[46:54]) - 0.05) < 0.006, (new, old)
            new, old = new[:46] + new[54:], old[:46] + old[54:]
        assert new == old
