"""Where Tarvo and TarvoLegacy predict a numor's reflection (its calculated
centre), against runs of known truth: raw K5 numors in the block format
(tests/tarvo/synth/legacy_numors.py) of a monoclinic crystal, with strong,
weak and absent reflections, Poisson counts through a detector efficiency
matrix (alphas.dat), and the true UB as the processing UB (UB_), a quarter
of a degree off the numors' own; two runs, ADD 1 and then ADD 0 with the
library of the first.

A configuration's HOR and VER are calibrations against the calculated
centre ((N1 - 1)/2 - HOR/P1, (N2 - 1)/2 + VER/P2) in rows and columns
counted from 1 (HOR as a .usr writes it). So the same outcome is due to
numors whose setting angles point at that centre of HOR and VER 0, and to
numors whose setting angles point at the detector's middle ((N + 1)/2)
run with the HOR -P1 and VER P2 docs/file-formats.md gives for it: each run
refines offsets within a tenth of a pixel of those it was given, no
reflection gets F6 (calculated and observed centres within DIF 0.2
degree), and the z-scores of the strong and of the weak (and absent)
intensities have a mean within 0.2 of 0 and a spread of 0.7 to 1.5."""
import math
import pathlib
import sys

import numpy as np
import pytest

import lab_geometry as lg
import program_runs

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tarvo" / "synth"))
import legacy_numors as gen  # noqa: E402

from test_tarvo_run import col_lines, flag_lines, lorentz, ubm_solution  # noqa: E402

S = gen.Setup
BUILDS = ["Tarvo", "TarvoLegacy"]
MIDDLE = lg.tarvo_middle_offsets(S.p1, S.p2)
# (where the setting angles point, the HOR and VER of the configuration)
CENTRES = {
    "calculated centre, HOR VER 0": (lg.tarvo_centre(S.rows, S.cols, S.p1, S.p2), 0.0, 0.0),
    "detector middle, HOR -P1 VER P2": (lg.tarvo_centre(S.rows, S.cols, S.p1, S.p2, *MIDDLE), *MIDDLE),
}


@pytest.fixture(scope="module", params=list(CENTRES))
def numors(request, tmp_path_factory):
    """The numors of one centre, the truth and the efficiencies."""
    centre, hor, ver = CENTRES[request.param]
    folder = tmp_path_factory.mktemp("centre")
    data = folder / "data"
    data.mkdir()
    efficiency = np.random.default_rng(20261230).uniform(0.9, 1.1, size=(S.rows, S.cols))
    truth = gen.write_run(str(data), n_strong=300, n_weak=250, n_absent=50, seed=17, poisson=True, index_limit=6,
                          centre=centre, efficiency=efficiency)
    return dict(name=request.param, data=data, truth=truth, efficiency=efficiency, hor=hor, ver=ver)


def z_scores(col, truth):
    """kind -> (I - the injected counts times the Lorentz factor) / sigma of
    every reflection in the .col lines, the weak ones with the absent."""
    z = {"strong": [], "weak": []}
    for n in truth["numors"]:
        if n["numor"] in col:
            _, _, _, i, s, _ = col[n["numor"]]
            want = n["counts"] * lorentz(n, truth, 1.0, true_angles=True)
            z["strong" if n["kind"] == "strong" else "weak"].append((i - want) / s)
    return {k: np.array(v) for k, v in z.items()}


@pytest.mark.parametrize("build", BUILDS)
def test_offsets_flags_and_intensities_of_the_centre(numors, build, tmp_path):
    truth, hor, ver = numors["truth"], numors["hor"], numors["ver"]
    gen.write_alphas(tmp_path / "alphas.dat", value=numors["efficiency"])
    first, last = truth["numors"][0]["numor"], truth["numors"][-1]["numor"]
    ub_true = np.array(truth["ub_true"])
    kinds = {n["numor"]: n["kind"] for n in truth["numors"]}
    for add in (1, 0):
        (tmp_path / "r.col").unlink(missing_ok=True)
        (tmp_path / "r.usr").write_text(gen.keyword_config(str(numors["data"]), first, last, add=add, ref=-1,
                                                           ub=ub_true, dif=0.2, extra=f"HOR {hor}\nVER {ver}"))
        out = program_runs.run_ok(build, tmp_path, ["r"])
        what = f"{numors['name']}, ADD {add}"
        (_, yoff, xoff, zoff), _, _ = ubm_solution(tmp_path / "r.ubm")
        assert abs(yoff - ver) < 0.1 * S.p2 and abs(xoff - hor) < 0.1 * S.p1, (what, yoff, xoff)
        assert abs(zoff) < 0.1 * S.step, (what, zoff)
        flags = flag_lines(out)
        assert [n for n, f in flags.items() if f[5] == "*"] == [], what  # F6
        col = col_lines(tmp_path / "r.col")
        written = [n for n, k in kinds.items() if k == "strong" or add == 0]
        assert len(col) >= 0.95 * len(written), (what, len(col))
        z = z_scores(col, truth)
        for kind, v in z.items():
            if add == 1 and kind == "weak":
                assert len(v) == 0, what
                continue
            assert len(v) > 0.9 * sum(1 for k in kinds.values() if (k == "strong") == (kind == "strong")), what
            assert abs(v.mean()) < 0.2 and 0.7 < v.std() < 1.5, (what, kind, v.mean(), v.std())
        assert math.isfinite(sum(v.sum() for v in z.values()))
