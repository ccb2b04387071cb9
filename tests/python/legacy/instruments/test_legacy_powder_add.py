"""Addition of older K8 and K2C powder numors onto a two-theta grid, against
scipy's CubicSpline: each grid point is the mean over the curves that cover
it of the clamped spline (end slopes those of the end intervals) through the
normalised counts, and sigma the matching sum of weighted values over the
square of the count. Angles, normalised counts and weights are formed in
single precision as the adders form them; the spline itself in double."""
import numpy as np
from scipy.interpolate import CubicSpline

f32 = np.float32


def _num(v):
    return repr(float(v)) if isinstance(v, (float, np.floating)) else str(int(v))


def _locate(a, x):
    """1-based: 1 at or below a[0], n at or above a[-1], else the largest j
    with a(j) < x."""
    if x <= a[0]:
        return 1
    if x >= a[-1]:
        return len(a)
    return int(np.searchsorted(a, x, side="left"))


def _spline(x, y):
    x = np.asarray(x, dtype=np.float64)
    y = np.asarray(y, dtype=np.float64)
    s0 = (y[1] - y[0]) / (x[1] - x[0])
    sn = (y[-1] - y[-2]) / (x[-1] - x[-2])
    return CubicSpline(x, y, bc_type=((1, s0), (1, sn)))


def _run(tool, instrument, flags, numors, calib, norm, bank):
    parts = [instrument, len(flags), int(calib is not None), int(norm is not None),
             f32(0) if norm is None else f32(norm), int(bank is not None), 0 if bank is None else bank]
    parts += [int(a) for a in flags]
    for nm in numors:
        parts += [nm["monitor"], nm["time"], nm["tmc"].shape[1], *nm["counts"].shape]
        parts += list(nm["tmc"].T.ravel())
        parts += list(nm["counts"].T.ravel())
    if calib is not None:
        effic, active, posx = calib
        parts += [effic.shape[1], effic.shape[0], *posx, *effic.T.ravel(), *active.T.ravel().astype(int)]
    out = tool("legacy_powder_add_tool", input_text=" ".join(_num(v) for v in parts) + "\n").splitlines()
    assert not out[0].startswith("error"), out[0]
    head = out[0].split()
    pts = np.array([line.split() for line in out[1:]], dtype=np.float64)
    return int(head[0]), [f32(v) for v in head[1:]], pts


def _compare(pts, curves, grid):
    """curves: lists of (x_nodes, y_nodes, lo, hi, accept(x) -> weight or
    None); grid: float32 abscissae."""
    assert pts.shape[0] == len(grid)
    np.testing.assert_array_equal(pts[:, 0].astype(f32), grid)
    ys, ss, js = [], [], []
    for x in grid:
        y = s = 0.0
        j = 0
        for xn, yn, lo, hi, spline, accept in curves:
            w = accept(x)
            if w is None or x < lo or x > hi:
                continue
            v = float(spline(float(x)))
            j += 1
            y += v
            s += float(w) * v
        if j:
            ys.append(y / j)
            ss.append(abs(s) / (j * j))
        else:
            ys.append(0.0)
            ss.append(1.0)
        js.append(j)
    np.testing.assert_array_equal(pts[:, 3].astype(int), js)
    ys, ss = np.array(ys), np.array(ss)
    assert sum(js) > 0
    np.testing.assert_allclose(pts[:, 1], ys, rtol=2e-4, atol=2e-5 * np.abs(ys).max())
    np.testing.assert_allclose(pts[:, 2], ss, rtol=2e-4, atol=2e-5 * np.abs(ss).max())


def test_k8_numors_with_calibration_offsets_follow_the_clamped_spline(tool):
    rng = np.random.default_rng(20261219)
    for case in range(12):
        nn = int(rng.integers(1, 4))
        flags = [bool(v) for v in rng.integers(0, 2, nn)]
        flags[int(rng.integers(0, nn))] = True
        numors = []
        for _ in range(nn):
            tmc = np.zeros((3, 1), dtype=f32)
            tmc[2, 0] = f32(rng.uniform(5.0, 12.0))
            numors.append({"monitor": f32(rng.uniform(5e3, 2e4)), "time": f32(rng.uniform(10, 100)),
                           "tmc": tmc, "counts": rng.integers(0, 5000, (64, 9)).astype(f32)})
        use_calib = case % 3 != 0
        calib = None
        if use_calib:
            effic = rng.uniform(0.7, 1.3, (64, 9)).astype(f32)
            active = rng.uniform(size=(64, 9)) > 0.1
            posx = rng.uniform(-0.3, 0.3, 9).astype(f32)
            calib = (effic, active, posx)
        norm = None if case % 2 else f32(rng.uniform(1e3, 1e4))
        bank = int(rng.integers(1, 10)) if case % 4 == 3 else None
        npts, (xmin, xmax, step, monitor), pts = _run(tool, 8, flags, numors, calib, norm, bank)

        act = [nm for a, nm in zip(flags, numors) if a]
        M = norm if norm is not None else act[0]["monitor"]
        use = active if use_calib else np.ones((64, 9), dtype=bool)
        curves, lo_all, hi_all = [], np.inf, -np.inf
        for nm in act:
            s = f32(M / nm["monitor"])
            w0 = f32(M / nm["monitor"])
            for m in range(9):
                p = posx[m] if use_calib else f32(0)
                base = f32(f32(f32(m) * f32(15.0) + nm["tmc"][2, 0]) + p)
                ang = (np.arange(64, dtype=f32) * f32(0.125) + base).astype(f32)
                cnt = (nm["counts"][:, m] * s).astype(f32)
                if use_calib:
                    cnt = (cnt * (f32(1) / np.abs(effic[:, m]))).astype(f32)
                sel = use[:, m]
                if sel.sum() < 2:
                    continue
                lo_all, hi_all = min(lo_all, ang[sel].min()), max(hi_all, ang[sel].max())
                if bank is not None and bank != m + 1:
                    continue

                def accept(x, ang=ang, m=m, w0=w0):
                    k = _locate(ang, x)
                    if use_calib and not use[k - 1, m]:
                        return None
                    return f32(w0 / abs(effic[k - 1, m])) if use_calib else w0

                curves.append((ang[sel], cnt[sel], ang[sel][0], ang[sel][-1], _spline(ang[sel], cnt[sel]), accept))
        assert xmin == lo_all and xmax == hi_all and step == f32(0.125) and monitor == M
        assert npts == int(np.floor(f32((xmax - xmin) / f32(0.125)) + 0.5)) + 1
        grid = (np.arange(npts, dtype=f32) * f32(0.125) + xmin).astype(f32)
        _compare(pts, curves, grid)


def test_k2c_numors_follow_the_clamped_spline_along_the_frames(tool):
    rng = np.random.default_rng(7)
    for case in range(12):
        nn = int(rng.integers(1, 4))
        nc = int(rng.integers(3, 7))
        flags = [bool(v) for v in rng.integers(0, 2, nn)]
        flags[int(rng.integers(0, nn))] = True
        use_calib = case % 2 == 0
        numors = []
        for _ in range(nn):
            nf = int(rng.integers(4, 25))
            dt = f32(rng.uniform(0.1, 0.4))
            t0 = f32(rng.uniform(30.0, 60.0))
            tmc = np.zeros((3, nf), dtype=f32)
            tmc[0] = 1.0
            tmc[1] = rng.uniform(400, 600, nf).astype(f32)
            tmc[2] = (t0 + np.arange(nf, dtype=f32) * dt).astype(f32)
            numors.append({"monitor": f32(0), "time": f32(rng.uniform(1, 10)), "tmc": tmc,
                           "counts": rng.integers(10, 3000, (nc + int(rng.integers(0, 2)), nf)).astype(f32)})
        nc = numors[0]["counts"].shape[0]
        for nm in numors:  # every numor at least nc detectors
            if nm["counts"].shape[0] < nc:
                nm["counts"] = np.vstack([nm["counts"], np.full((1, nm["counts"].shape[1]), 5, dtype=f32)])
        calib = None
        if use_calib:
            effic = rng.uniform(0.7, 1.3, (1, nc)).astype(f32)
            active = rng.uniform(size=(1, nc)) > 0.15
            active[0, 0] = True
            posx = np.array([rng.uniform(-0.2, 0.2)] + [-2.0 * d + rng.uniform(-0.1, 0.1) for d in range(1, nc)],
                            dtype=f32)
            calib = (effic, active, posx)
        norm = f32(1000.0) if case % 3 == 0 else None
        npts, (xmin, xmax, step, monitor), pts = _run(tool, 2, flags, numors, calib, norm, None)

        act = [nm for a, nm in zip(flags, numors) if a]
        M = norm if norm is not None else act[0]["tmc"][1, 0]
        curves, lo_all, hi_all = [], np.inf, -np.inf
        for nm in act:
            tt = nm["tmc"][2]
            fm = nm["tmc"][1]
            ang = np.zeros((len(tt), nc), dtype=f32)
            for r in range(len(tt)):
                a = np.full(nc, tt[r], dtype=f32)
                if use_calib:
                    a = (a + posx[0]).astype(f32)
                    for d in range(1, nc):
                        a[d] = f32(a[0] + posx[d])
                else:
                    for d in range(1, nc):
                        a[d] = f32(a[d - 1] - f32(6.0))
                ang[r] = a
            for d in range(nc):
                cell = nc - 1 - d  # the numor's detector nc + 1 - d
                cnt = nm["counts"][cell].astype(f32)
                if use_calib:
                    if not active[0, d] or effic[0, cell] == 0:
                        continue
                    cnt = ((cnt * M).astype(f32) / (effic[0, cell] * fm).astype(f32)).astype(f32)
                col = ang[:, d]
                lo_all, hi_all = min(lo_all, col.min()), max(hi_all, col.max())

                def accept(x, col=col, cell=cell, fm=fm):
                    if not use_calib:
                        return f32(1)
                    p = _locate(col, x)
                    return f32(M / f32(abs(effic[0, cell]) * fm[p - 1]))

                curves.append((col, cnt, col.min(), col.max(), _spline(col, cnt), accept))
        first = act[0]["tmc"][2]
        gstep = f32(abs(first[0] - first[1]))
        assert xmin == lo_all and xmax == hi_all and step == gstep and monitor == M
        assert npts == int(np.floor(f32((xmax - xmin) / gstep) + 0.5)) + 1
        grid = (np.arange(npts, dtype=f32) * gstep + xmin).astype(f32)
        _compare(pts, curves, grid)
