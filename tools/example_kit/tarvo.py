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


def col_lines(path):
    """numor -> (h, k, l, I, sigma) of a .col file with integer indices
    (I6, 3I4, 2F10.2, ...)."""
    out = {}
    for line in path.read_text().splitlines():
        out[int(line[:6])] = (int(line[6:10]), int(line[10:14]), int(line[14:18]), float(line[18:28]),
                              float(line[28:38]))
    return out


def refined_ub(path):
    """The UB matrix of the last solution block of a .ubm file."""
    lines = path.read_text().splitlines()
    i = max(k for k, l in enumerate(lines) if "! Dist. sample-detector" in l)
    return np.array([[float(v) for v in lines[i + r][:45].split()] for r in (1, 2, 3)])


def lorentz(n, setup):
    """The Lorentz and scale factor at the measurement's angles (monitor of
    the scan equal to the configuration's, steps of `step` degrees)."""
    return setup["step"] * np.sin(np.radians(n["gamma"])) * np.cos(np.radians(n["nu"])) / 0.05


def check_run(folder, rc, v, answer, program):
    v.check(rc == 0, f"{program} exit status {rc}")
    truth = answer["truth"]
    for ext in ("ans", "col", "lib", "ubm", "flg"):
        if not v.check((folder / f"r.{ext}").exists(), f"r.{ext} written"):
            return
    col = col_lines(folder / "r.col")
    strong = [n for n in truth["numors"] if n["kind"] == "strong"]
    v.check(sorted(col) == sorted(n["numor"] for n in strong),
            f"r.col holds the {len(strong)} strong numors ({len(col)} lines)")
    worst, agree = 0.0, 0
    for n in strong:
        if n["numor"] not in col:
            continue
        h, k, l, i, s = col[n["numor"]]
        want = n["counts"] * lorentz(n, truth["setup"])
        rel = abs(i - want) / want
        worst = max(worst, rel)
        ok = (h, k, l) == tuple(int(x) for x in n["hkl"]) and abs(i - want) <= max(1e-5 * want, 0.011) and s > 0
        agree += ok
        if not ok:
            v.check(False, f"numor {n['numor']}: ({h} {k} {l}) I {i:.2f} ({s:.2f}); known "
                           f"{tuple(int(x) for x in n['hkl'])} I {want:.2f}")
    v.check(agree == len(strong), f"{agree} of {len(strong)} strong intensities equal the injected counts times "
                                  f"the Lorentz factor (largest relative difference {worst:.1e})")
    ub = refined_ub(folder / "r.ubm")
    ub_true, ub_meas = np.array(truth["ub_true"]), np.array(truth["ub_meas"])
    d, d0 = np.linalg.norm(ub - ub_true), np.linalg.norm(ub_meas - ub_true)
    v.check(d < 0.1 * d0, f"refined UB {d:.2e} from the true one (the scans' UB {d0:.2e})")


def check(folder, out, rc, v, answer):
    check_run(folder, rc, v, answer, "Tarvo")
