"""What a run on a synthetic dataset must give, from its truth.json.

The outcome of each reflection follows from what was placed and from the
rules of the integration (box sizes grown by the job's factors, clipping
against the scan, the masking rule, the normalisation):

  overlap   another reflection within the overlap distance: status 1, not integrated
  STRONG    a strong block: est box 5x5x3, peak box 7x7x5, background box 9x9x7
  WEAK      a weak block or no block: box of its library slot (5x5x3) when the
            slot holds a STRONG peak of the run, else the weak box or 20x20x20
  EDGE      its peak box clipped by the scan: not integrated
"""
import numpy as np

from . import model, placement

FEX_P, FEX_B = 1.1, 1.2
EST_BOX = (5, 5, 3)


def grow(cells, factor):
    """Requested size of a box grown from one of `cells` cells (at least by 2)."""
    out = []
    for p in cells:
        g = int(model.nint(np.float32(p) * np.float32(factor)))
        out.append(g if g - p >= 2 else p + 2)
    return tuple(out)


def cells_of(request):
    return tuple(2 * (s // 2) + 1 for s in request)


def slot_of(gamma, nu):
    i = int(np.trunc(gamma / 3.0)) + 1
    j = int(np.trunc((nu + 15.0) / 3.0)) + 1
    return (i, j) if 1 <= i <= 60 and 1 <= j <= 10 else None


def scan_positions(sc):
    return np.array([[r["z"], r["x"], r["frame"]] for r in sc["reflections"]], dtype=float)


def expected(truth, use_library=True, weak_box=None, monitor=100000.0):
    """Per scan, per reflection (in truth order): a dict of the expected outcome;
    plus the six summary counts and the library's peak count per slot."""
    spec = truth["spec"]
    strong_slots = {}
    per_scan = []
    for sc in truth["scans"]:
        pos = scan_positions(sc)
        n = len(pos)
        d = pos[:, None, :] - pos[None, :, :] if n else np.zeros((0, 0, 3))
        d2 = np.einsum("ijk,ijk->ij", d, d) if n else np.zeros((0, 0))
        over = np.any((d2 <= placement.OVERLAP2) & ~np.eye(n, dtype=bool), axis=1) if n else []
        rows = []
        for i, r in enumerate(sc["reflections"]):
            strong = r["kind"] == "strong" and not over[i]
            rows.append({"overlap": bool(over[i]), "strong": strong, "slot": slot_of(r["gamma"], r["nu"])})
            if strong and rows[-1]["slot"]:
                strong_slots[rows[-1]["slot"]] = strong_slots.get(rows[-1]["slot"], 0) + 1
        per_scan.append(rows)

    summary = dict(total=0, integrated=0, strong=0, weak=0, edge=0, failed=0)
    for sc, rows in zip(truth["scans"], per_scan):
        pos = scan_positions(sc)
        limits = np.array([sc["nz"], sc["nx"], sc["nframes"]])
        summary["total"] += len(rows)
        for i, (r, e) in enumerate(zip(sc["reflections"], rows)):
            centre = model.cell_of(pos[i])
            e["centre"] = centre.tolist()
            e["lorentz"] = float(np.sin(np.radians(r["gamma"])) * np.cos(np.radians(r["nu"])))
            e["F"] = e["lorentz"] * abs(sc["step"]) * monitor / sc["monitor"] / 0.05
            e["I"] = 75.0 * r["amp"]
            e["integrated"] = False
            e["edge"] = False
            if e["overlap"]:
                continue
            if e["strong"]:
                request = grow(EST_BOX, FEX_P)
            elif use_library and e["slot"] in strong_slots:
                request = EST_BOX
            elif weak_box:
                request = tuple(weak_box)
            else:
                request = (20, 20, 20)
            lo, hi, clipped = placement.set_box(request, centre, limits)
            e["peak_box"] = (lo.tolist(), hi.tolist())
            if clipped:
                e["edge"] = True
                summary["edge"] += 1
                continue
            bg_request = grow(cells_of(request), FEX_B)
            blo, bhi, _ = placement.set_box(bg_request, centre, limits)
            e["bg_box"] = (blo.tolist(), bhi.tolist())
            e["bg_request"] = bg_request
            npk, nbg, _ = placement.points(i, request, bg_request, centre, pos, limits)
            e["Np"], e["Nb"] = npk, nbg
            b = spec["background"]
            sp = b * npk + e["I"]
            e["sigma"] = float(np.sqrt(npk * npk * b / nbg + sp))
            e["integrated"] = True
            summary["integrated"] += 1
            summary["strong" if e["strong"] else "weak"] += 1
    return per_scan, summary, strong_slots


def pass2_mask(truth, scan_index, per_scan):
    """Cells (z, x, frame; one-based) the integration pass masks in one scan,
    and the cells too close to a masking limit to be sure of."""
    sc = truth["scans"][scan_index]
    pos = scan_positions(sc)
    masked, unsure = set(), set()
    for i, e in enumerate(per_scan[scan_index]):
        if not e["integrated"]:
            continue
        lo, hi = (np.array(v) for v in e["bg_box"])
        cells, m, margin = placement.box_mask(i, lo, hi, pos)
        masked.update(map(tuple, cells[m]))
        unsure.update(map(tuple, cells[margin < 1e-3]))
    return masked, unsure
