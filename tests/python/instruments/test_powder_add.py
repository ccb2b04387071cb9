"""Powder-numor summation and addition against numpy and scipy.

- Sum_Powder_Numors: the summed counts, monitor and time equal numpy's
  float32 accumulation over the active entries in list order (the same
  additions in the same order, so exactly), with efficiencies that include
  zeros and inactive cells; the header is that of the first active entry.
- Powder_Numor_To_DiffPattern: points and normalisation equal numpy's float32
  arithmetic for random norm_value of both signs.
- K8 addition: on one bank a smooth profile equals, at the grid points,
  scipy's CubicSpline with first-derivative ends equal to the end-interval
  slopes, within float32 rounding.
- K24S rejection: the kept mean and the variance of the mean equal the rule
  worked in numpy float32 on seeded random collected values.
"""
import random

import numpy as np
from scipy.interpolate import CubicSpline

f32 = np.float32


def run(tool, text):
    out = tool("powder_add_tool", input_text=text)
    blocks, cur = [], {}
    for line in out.splitlines():
        if line == "end":
            blocks.append(cur)
            cur = {}
            continue
        key, *vals = line.split()
        cur[key] = vals
    return blocks


def floats(vals):
    return np.array(vals, dtype=np.float32)


def test_summation_and_pattern_against_numpy(tool):
    rng = random.Random(7301)
    cases, text = [], []
    for case in range(40):
        n = rng.randint(3, 10)
        ncells = rng.randint(1, 40)
        with_cal = case % 2 == 1
        active = [rng.random() < 0.6 for _ in range(n)]
        if not any(active):
            active[rng.randrange(n)] = True
        numors = []
        for i in range(n):
            numors.append(dict(
                numor=100000 + case * 100 + i,
                wave=f32(1.5 + rng.uniform(-0.04, 0.04)), start=f32(10 + rng.uniform(-0.04, 0.04)),
                step=f32(rng.choice([0.05, 0.1, 0.125])), monitor=f32(rng.uniform(100, 1e5)),
                time=f32(rng.uniform(1, 600)),
                counts=np.array([rng.uniform(0, 1e5) for _ in range(ncells)], dtype=np.float32)))
        eff = np.array([rng.choice([0.0, -0.7, rng.uniform(0.5, 2.0)]) for _ in range(ncells)], dtype=np.float32)
        cal_active = [rng.random() < 0.85 for _ in range(ncells)]
        norm = rng.choice([None, f32(rng.uniform(1, 1e5)), f32(-rng.uniform(1, 600))])
        code = "K2E" if case % 4 < 2 else "K24"
        lines = [f"sum {code} {n} {int(with_cal)} {int(norm is not None)} {norm if norm is not None else 0:.9g}"]
        for a, r in zip(active, numors):
            lines.append(f"{int(a)} {r['numor']} {r['wave']:.9g} {r['start']:.9g} {r['step']:.9g} "
                         f"{r['monitor']:.9g} {r['time']:.9g} {ncells} " + " ".join(f"{c:.9g}" for c in r["counts"]))
        if with_cal:
            lines.append(" ".join(f"{e:.9g}" for e in eff) + " " + " ".join(str(int(a)) for a in cal_active))
        text.append("\n".join(lines))
        cases.append((active, numors, with_cal, eff, cal_active, norm, ncells))
    blocks = run(tool, "\n".join(text) + "\n")
    assert len(blocks) == len(cases)
    for (active, numors, with_cal, eff, cal_active, norm, ncells), out in zip(cases, blocks):
        assert out["ierr"] == ["0"]
        act = [r for a, r in zip(active, numors) if a]
        mon, tim = f32(0), f32(0)
        counts = np.zeros(ncells, dtype=np.float32)
        for r in act:
            mon = f32(mon + r["monitor"])
            tim = f32(tim + r["time"])
            for c in range(ncells):
                if with_cal:
                    if not cal_active[c] or eff[c] == 0:
                        continue
                    counts[c] = f32(counts[c] + f32(r["counts"][c] / abs(eff[c])))
                else:
                    counts[c] = f32(counts[c] + r["counts"][c])
        assert int(out["numor"][0]) == act[0]["numor"]
        assert f32(out["sum_monitor"][0]) == mon
        assert f32(out["sum_time"][0]) == tim
        assert np.array_equal(floats(out["counts"]), counts)

        first = act[0]
        x = np.array([f32(first["start"] + f32(f32(i) * first["step"])) for i in range(ncells)], dtype=np.float32)
        y = counts.copy()
        sigma = counts.copy()
        norm_monitor = mon
        if norm is not None:
            if norm < 0:
                q = f32(f32(abs(norm)) / tim)
                norm_monitor = f32(mon * q)
            else:
                norm_monitor = norm
                q = f32(norm / mon)
            y = (y * q).astype(np.float32)
            sigma = (sigma * f32(q * q)).astype(np.float32)
        assert out["ierr2"] == ["0"]
        assert np.array_equal(floats(out["x"]), x)
        assert np.array_equal(floats(out["y"]), y)
        assert np.array_equal(floats(out["sigma"]), sigma)
        assert f32(out["norm_monitor"][0]) == norm_monitor


def test_k8_bank_spline_against_scipy(tool):
    # Bank 1 shifted by half a cell puts the grid between the nodes of bank 2.
    a, shift = 12.5, 0.0625
    m = np.arange(64)
    angles = np.array([f32(f32(f32(f32(15) + f32(a)) + f32(0)) + f32(f32(k) * f32(0.125))) for k in m],
                      dtype=np.float32)
    counts = (1000 + 400 * np.sin(0.21 * m) + 3 * m * m).astype(np.float32)
    out = run(tool, f"k8 {a} {shift} " + " ".join(f"{c:.9g}" for c in counts) + "\n")[0]
    assert out["ierr"] == ["0"]
    x = floats(out["x"])
    y = floats(out["y"])
    contrib = np.array(out["contributions"], dtype=int)
    xs = angles.astype(np.float64)
    ys = counts.astype(np.float64)  # M equals the numor's monitor: weight 1
    slopes = ((ys[1] - ys[0]) / (xs[1] - xs[0]), (ys[-1] - ys[-2]) / (xs[-1] - xs[-2]))
    spline = CubicSpline(xs, ys, bc_type=((1, slopes[0]), (1, slopes[1])))
    on_bank = contrib == 1
    assert on_bank.sum() == 63  # the grid points strictly inside bank 2
    assert np.all((x[on_bank] > xs[0]) & (x[on_bank] < xs[-1]))
    frac = (x[on_bank].astype(np.float64) - xs[0]) / 0.125 % 1.0
    assert np.allclose(frac, 0.5, atol=1e-3)  # half-way between nodes
    ref = spline(x[on_bank].astype(np.float64))
    assert np.allclose(y[on_bank], ref, rtol=2e-6, atol=1e-3)
    assert np.all(y[~on_bank] == 0)


def rejection_rule(values, r=f32(3)):
    v = np.array(values, dtype=np.float32)
    o = len(v)
    keep = np.ones(o, dtype=bool)
    if o > 2:
        h, g = int(np.argmin(v)), int(np.argmax(v))
        s = f32(0)
        cnt = 0
        for k in range(o):
            if k not in (h, g):
                s = f32(s + v[k])
                cnt += 1
        m = f32(s / f32(cnt))
        keep = ~(np.abs(v - m) > f32(r * m))
    s = f32(0)
    for k in range(o):
        if keep[k]:
            s = f32(s + v[k])
    n = int(keep.sum())
    return f32(s / f32(n)), f32(s / f32(f32(n) * f32(n))), n


def test_k24s_rejection_against_numpy(tool):
    rng = random.Random(515)
    lists = [[10, 11, 12, 100], [5, 5, 5], [3, 400], [7]]
    for _ in range(60):
        j = rng.randint(1, 12)
        base = rng.uniform(10, 1000)
        vals = [round(rng.gauss(base, base * 0.3), 2) for _ in range(j)]
        if rng.random() < 0.5:
            vals[rng.randrange(j)] = round(base * rng.uniform(4, 20), 2)
        lists.append(vals)
    text = "".join(f"k24s {len(v)} " + " ".join(f"{x:.9g}" for x in v) + "\n" for v in lists)
    for vals, out in zip(lists, run(tool, text)):
        assert out["ierr"] == ["0"]
        y, var, n = rejection_rule(vals)
        assert f32(out["y1"][0]) == y, vals
        assert f32(out["sigma1"][0]) == var, vals
        assert int(out["n1"][0]) == n, vals
