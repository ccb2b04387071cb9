"""Peak placement: configurations drawn until every predicted reflection is
unambiguous, kinds of peaks, the deliberate close pairs, and the checks by the
masking rule that keep every intensity exact.

Kinds of predicted reflections:
  "strong" a block of +amplitude over 5 (z) x 5 (x) x 3 frames, well above the
           strong threshold;
  "weak"   the same block with a small amplitude;
  "empty"  no block: a reflection within 12 pixels or frames of an edge of the
           scan (EDGE when its integration box is clipped, else integrated to 0).

Blocks are centred on the cell that holds the prediction (model.cell_of):
(floor(z) + 1, floor(x) + 1, nint(frame)).
"""
import numpy as np

from . import model

HALF_BLOCK = np.array([2, 2, 1])          # z, x, frame half sizes of a block
MARGIN = 12                               # pixels and frames from every edge
SEPARATION = 15.0                         # overlap-metric distance between peaks
OVERLAP2 = 9.0                            # the job's overlap distance 3, squared
MASK_FACTOR = 0.5                         # 0.01 x dmask with dmask 50
TEST_BOX = (40, 40, 40)
STRONG_BOXES = ((7, 7, 5), (9, 9, 7))     # peak and background box of a 5x5x3 peak
WEAK_BOXES = {"slot": ((5, 5, 3), (7, 7, 5)), "default": ((20, 20, 20), (25, 25, 25))}


def positions(pred):
    """(n, 3) predicted positions z, x, frame."""
    return np.stack([pred.pz, pred.px, pred.frame], axis=1)


def set_box(sizes, centre, limits):
    """Box bounds (lower, upper, clipped) of requested sizes around a centre cell.

    limits: the last cell of each axis (the first is 1)."""
    half = np.asarray(sizes) // 2
    lo = np.asarray(centre) - half
    hi = np.asarray(centre) + half
    clipped = bool(np.any(lo < 1) or np.any(hi > np.asarray(limits)))
    return np.maximum(lo, 1), np.minimum(hi, limits), clipped


def box_mask(i, lo, hi, pos, cells=None):
    """The masking rule for box [lo, hi] of reflection i.

    cells: the cells to judge (default: every cell of the box).
    Returns (cells (m, 3), masked (m,), margin (m,)): margin is, per cell, the
    smallest distance of a projection from its limit over the masking
    neighbours (infinite without neighbours)."""
    sizes = hi - lo + 1
    if np.any(sizes <= 0):
        return np.zeros((0, 3), int), np.zeros(0, bool), np.zeros(0)
    if cells is None:
        cells = np.stack(np.meshgrid(*[np.arange(lo[a], hi[a] + 1) for a in range(3)],
                                     indexing="ij"), axis=-1).reshape(-1, 3)
    d = pos - pos[i]
    d2 = np.einsum("ij,ij->i", d, d)
    nb = (d2 > OVERLAP2) & np.all(np.abs(d) <= sizes, axis=1)
    nb[i] = False
    if not nb.any():
        return cells, np.zeros(len(cells), bool), np.full(len(cells), np.inf)
    r = cells - pos[i]
    dots = np.abs(r @ d[nb].T)
    lim = MASK_FACTOR * d2[nb]
    masked = np.any(dots > lim, axis=1)
    return cells, masked, np.min(np.abs(dots - lim), axis=1)


BLOCK_OFFSETS = np.stack(np.meshgrid(*[np.arange(-h, h + 1) for h in (2, 2, 1)], indexing="ij"),
                         axis=-1).reshape(-1, 3)


def set_box_cells(lo, hi):
    return np.stack(np.meshgrid(*[np.arange(lo[a], hi[a] + 1) for a in range(3)], indexing="ij"),
                    axis=-1).reshape(-1, 3)


def in_block(cells, centre):
    return np.all(np.abs(cells - centre) <= HALF_BLOCK, axis=1)


class Rejected(Exception):
    pass


def check_box(i, sizes, centre, pos, centres, has_block, limits, mask_margin=False):
    """A box of reflection i keeps its own block whole and sees no other block.

    mask_margin: also require every cell of the box to lie clear of its masking
    limits, so that the mask comes out the same in 4-byte arithmetic.
    Returns (clipped, lower, upper) or raises Rejected."""
    lo, hi, clipped = set_box(sizes, centre, limits)
    if mask_margin:
        _, _, margin = box_mask(i, lo, hi, pos)
        if np.any(margin < 1e-3):
            raise Rejected("a cell lies on a masking limit")
    for j in np.nonzero(has_block)[0]:
        cells = centres[j] + BLOCK_OFFSETS
        cells = cells[np.all((cells >= lo) & (cells <= hi), axis=1)]
        if not len(cells):
            continue
        _, masked, margin = box_mask(i, lo, hi, pos, cells)
        if np.any(margin < 0.01):
            raise Rejected("a block cell lies on a masking limit")
        if j == i and np.any(masked):
            raise Rejected("own block masked")
        if j != i and not np.all(masked):
            raise Rejected("a neighbour's block in the box")
    return clipped, lo, hi


def scan_limits(det, nframes):
    return np.array([det.nz, det.nx, nframes])


def verify_scan(pred, kinds, det, nframes, pairs=(), mask_margin=False):
    """Raises Rejected unless every reflection of the scan has a clean outcome.

    pairs: list positions (i, j) of deliberate close pairs, exempt from the
    separation rule."""
    pos = positions(pred)
    centres = model.cell_of(pos)
    limits = scan_limits(det, nframes)
    has_block = np.array([k != "empty" for k in kinds])
    n = len(pos)
    d = pos[:, None, :] - pos[None, :, :]
    d2 = np.einsum("ijk,ijk->ij", d, d)
    allowed = np.zeros((n, n), bool)
    for i, j in pairs:
        allowed[i, j] = allowed[j, i] = True
    np.fill_diagonal(allowed, True)
    if np.any((d2 <= SEPARATION ** 2) & ~allowed):
        raise Rejected("peaks too close")
    if np.any(np.abs(d2 - OVERLAP2) < 1e-3):
        raise Rejected("a pair on the overlap distance")
    overlapped = np.any((d2 <= OVERLAP2) & ~np.eye(n, dtype=bool), axis=1)
    for i in range(n):
        if overlapped[i]:
            continue
        _, lo, hi = check_box(i, TEST_BOX, centres[i], pos, centres, has_block, limits, mask_margin)
        if kinds[i] == "strong":
            # the strong test must remove the block from the background of its frames
            for f in range(centres[i][2] - 1, centres[i][2] + 2):
                flo, fhi = lo.copy(), hi.copy()
                flo[2] = fhi[2] = f
                _, masked, _ = box_mask(i, lo, hi, pos, set_box_cells(flo, fhi))
                if int(np.sum(~masked)) < 60:
                    raise Rejected("too few background cells in a frame of the test box")
            # the integration sums leave out what the background box's mask holds
            if check_box(i, STRONG_BOXES[1], centres[i], pos, centres, has_block, limits, mask_margin)[0]:
                raise Rejected("a strong box clipped")
        else:
            for peak, bg in WEAK_BOXES.values():
                if not set_box(peak, centres[i], limits)[2]:
                    check_box(i, bg, centres[i], pos, centres, has_block, limits, mask_margin)
    return overlapped


def interior(pred, det, nframes):
    c = model.cell_of(positions(pred))
    lim = scan_limits(det, nframes)
    return np.all((c - MARGIN >= 1) & (c + MARGIN <= lim), axis=1)


def points(i, peak_sizes, bg_sizes, centre, pos, limits):
    """Peak and background points of reflection i by the masking rule (background box mask)."""
    plo, phi, _ = set_box(peak_sizes, centre, limits)
    blo, bhi, _ = set_box(bg_sizes, centre, limits)
    cells, masked, _ = box_mask(i, blo, bhi, pos)
    inside = np.all((cells >= plo) & (cells <= phi), axis=1)
    return int(np.sum(~masked & inside)), int(np.sum(~masked & ~inside)), cells[masked]
