"""TarvoLegacy: the 22 omega scans of the Tarvo example written as raw
numors of the instrument K5 (the older text block format), a uniform
"alphas.dat", and the configuration r.usr in fixed-order mode (data lines
1 to 4, the detector line, the instrument line with the data folder, the
numor interval). The known answer, as for Tarvo: the strong intensities in
r.col and the refined UB in r.ubm."""
from . import common, tarvo  # noqa: F401 (common: the generators' folders on the import path)

import legacy_numors as gen  # noqa: E402


def make(folder):
    data = folder / "data"
    data.mkdir()
    truth = gen.write_run(str(data), n_strong=tarvo.N_STRONG, n_weak=tarvo.N_WEAK, seed=tarvo.SEED)
    (data / "truth.json").unlink()
    gen.write_alphas(folder / "alphas.dat")
    first, last = truth["numors"][0]["numor"], truth["numors"][-1]["numor"]
    (folder / "r.usr").write_text(gen.fixed_config("data", first, last, add=1, ref=-1))
    return dict(inputs=["r.usr", "alphas.dat", "data"], truth=truth)


def check(folder, out, rc, v, answer):
    tarvo.check_run(folder, rc, v, answer, "TarvoLegacy")
