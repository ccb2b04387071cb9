"""Tarvo: 22 omega scans (NeXus files of the institute's layout, one
reflection each: 16 strong, 6 weak) made from a known UB matrix, with
uniform ellipsoidal peaks of known integrated counts on a flat background;
the scans record a measurement UB a quarter of a degree and a small strain
away from the true one. The configuration r.usr is in keyword mode, fills
the peak library (ADD 1: strong reflections only) and refines the UB matrix
once at the end (REF -1). The known answer: every strong reflection in r.col
with its indices and its injected counts times the Lorentz factor, and the
refined UB of r.ubm within a tenth of the measurement UB's distance from the
true one."""
import numpy as np

from . import common  # noqa: F401 (the generators' folders on the import path)

from synth import tarvo as gen  # noqa: E402

N_STRONG, N_WEAK, SEED = 16, 6, 3


def make(folder, layout="oxn"):
    data = folder / "data"
    data.mkdir()
    truth = gen.write_run(str(data), layout=layout, n_strong=N_STRONG, n_weak=N_WEAK, seed=SEED)
    (data / "truth.json").unlink()
    first, last = truth["numors"][0]["numor"], truth["numors"][-1]["numor"]
    (folder / "r.usr").write_text(gen.config_text("data", first, last, add=1, ref=-1, extra="DIF 2.0"))
    return dict(inputs=["r.usr", "data"], truth=truth)


def check_run(folder, rc, v, answer, program):
    v.check(rc == 0, f"{program} exit status {rc}")
    truth = answer["truth"]
    for ext in ("ans", "col", "lib", "ubm", "flg"):
        if not v.check((folder / f"r.{ext}").exists(), f"r.{ext} written"):
            return
    col = gen.col_lines(folder / "r.col")
    strong = [n for n in truth["numors"] if n["kind"] == "strong"]
    v.check(sorted(col) == sorted(n["numor"] for n in strong),
            f"r.col holds the {len(strong)} strong numors ({len(col)} lines)")
    worst, agree = 0.0, 0
    for n in strong:
        if n["numor"] not in col:
            continue
        h, k, l, i, s, _ = col[n["numor"]]
        want = n["counts"] * gen.lorentz(n, truth, 1.0)
        rel = abs(i - want) / want
        worst = max(worst, rel)
        ok = (h, k, l) == tuple(int(x) for x in n["hkl"]) and abs(i - want) <= max(1e-5 * want, 0.011) and s > 0
        agree += ok
        if not ok:
            v.check(False, f"numor {n['numor']}: ({h} {k} {l}) I {i:.2f} ({s:.2f}); known "
                           f"{tuple(int(x) for x in n['hkl'])} I {want:.2f}")
    v.check(agree == len(strong), f"{agree} of {len(strong)} strong intensities equal the injected counts times "
                                  f"the Lorentz factor (largest relative difference {worst:.1e})")
    _, ub, _ = gen.ubm_solution(folder / "r.ubm")
    ub_true, ub_meas = np.array(truth["ub_true"]), np.array(truth["ub_meas"])
    d, d0 = np.linalg.norm(ub - ub_true), np.linalg.norm(ub_meas - ub_true)
    v.check(d < 0.1 * d0, f"refined UB {d:.2e} from the true one (the scans' UB {d0:.2e})")


def check(folder, out, rc, v, answer):
    check_run(folder, rc, v, answer, "Tarvo")
