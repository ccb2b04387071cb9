// Boxes, overlaps and masks of Ombrix: the box of a reflection clipped to
// the detector area and the scan with its EDGE code, the overlapping
// reflections of a reflection, the cells of a box that belong rather to a
// neighbouring reflection (the box mask, and the scan mask gathering them for
// the whole scan), and the report lines of these steps.
//
// Masking rule. For reflection i (predicted position c) and box B, the
// masking neighbours are the other reflections j with d = c_j - c (float
// differences), d2 = dz^2 + dx^2 + df^2 (float) strictly above the squared
// overlap distance and |dz| <= size z, |dx| <= size x, |df| <= size frame of B.
// Neighbour j masks cell p of B when limit_j < |r.d|, where limit_j =
// 0.01 * dmask * d2 (float), r = p - c and the dot product is evaluated in
// double as (dz*rz + dx*rx) + df*rf with rz = double(z) - double(c_z) and so
// on. A cell is masked when any neighbour masks it; with dmask below 1 nothing
// is masked. Because |r.d| grows monotonically away from the plane r.d = 0
// along every line of x, the unmasked cells of each (z, frame) row of a box
// form one interval: the box mask is kept as one interval per row, and the
// work of a box grows with its rows and its unmasked cells, not with cells
// times neighbours. Neighbours are applied nearest first and dropped once
// they cannot cut what is left.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "programs/ombrix/ombrix_types.h"
#include "runtime/vtlo_platform.h"

namespace vtlo {

// The unmasked cells of the last box given to build_mask: per (z, frame) row
// of the box one interval of x, empty when lo > hi.
struct OMBRIX_BOX_MASK {
    OMBRIX_BOX box{};  // the box the mask was built for
    struct Row {
        int32_t lo = 0, hi = -1;
    };
    std::vector<Row> rows;  // (z - lower z) + size z * (frame - lower frame)

    bool empty() const { return rows.empty(); }
    // The unmasked x interval of row (z, frame) of the box (absolute numbers).
    const Row& row(int32_t z, int32_t f) const {
        return rows[static_cast<std::size_t>(z - box[0]) +
                    static_cast<std::size_t>(box[6]) * static_cast<std::size_t>(f - box[2])];
    }
    // 1 for a masked cell of the box, 0 otherwise (the cell must lie in the box).
    int32_t at(int32_t z, int32_t x, int32_t f) const {
        const Row& r = row(z, f);
        return (x < r.lo || x > r.hi) ? 1 : 0;
    }
    // Number of unmasked cells of the box.
    int64_t unmasked_cells() const;
};

// Fills box (nine integers) and edge_code for a box of the requested sizes
// around centre (z, x, frame), clipped to the job's area and to 1..nframes.
void set_box(const OMBRIX_VTL_TYPE& vtl, int32_t nframes, const std::array<int32_t, 3>& size,
             const std::array<int32_t, 3>& centre, OMBRIX_BOX& box, std::string& edge_code);

// Releases and reallocates the per-scan arrays: the scan mask (all 0; none
// without with_mask, and build_mask then marks nothing) and the calling
// thread's neighbour lists; forgets the spatial index of the last list.
void allocate_scan_arrays(int32_t nz, int32_t nx, int32_t nframes, int32_t nrefl, bool with_mask = true);

// Builds the spatial index of list's positions, which find_overlaps and
// build_mask otherwise build on their first call. Call it before sharing the
// reflections of list out over threads: they then only read the index.
void index_list(const OMBRIX_REFLIST& list);

// Overlap count, list (1-based list positions) and distances of reflection
// i (1-based): every other reflection whose squared centre distance is at
// most overlap2, in list order.
void find_overlaps(float overlap2, OMBRIX_REFLIST& list, int32_t i);

// Neighbour lists of reflection i for box, the box mask of box, and the
// masked cells added to the scan mask. The box mask and the neighbour lists
// are those of the calling thread: threads may build masks of different
// reflections of one list at once (after index_list), each reading back its
// own; the scan mask gathers them all whatever their order.
void build_mask(float dmask, float overlap2, const OMBRIX_REFLIST& list, int32_t i, const OMBRIX_BOX& box);

// The box mask of the calling thread's last build_mask.
const OMBRIX_BOX_MASK& box_mask();

// The masking neighbours of the calling thread's last build_mask, in list order: 1-based list
// positions, their vectors d and limits.
const std::vector<int32_t>& neighbour_index();
const std::vector<std::array<float, 3>>& neighbour_vector();
const std::vector<float>& neighbour_limit();
int32_t neighbour_count();

// The scan mask: 1 for a cell masked for some reflection of the pass, cells
// indexed (z, x, frame) from 1, z fastest, as the counts.
struct OMBRIX_SCAN_MASK {
    int32_t nz = 0, nx = 0, nframes = 0;
    std::vector<uint8_t> cells;
    uint8_t at(int32_t z, int32_t x, int32_t f) const {
        return cells[static_cast<std::size_t>(z - 1) +
                     static_cast<std::size_t>(nz) * (static_cast<std::size_t>(x - 1) +
                                                     static_cast<std::size_t>(nx) * static_cast<std::size_t>(f - 1))];
    }
};
const OMBRIX_SCAN_MASK& scan_mask();

// A run of masked cells x0..x1 of row (z, frame), numbers from 1.
struct OMBRIX_MASK_RUN {
    int32_t f, z, x0, x1;
};
// The scan mask as runs: the maximal runs of masked cells of every row,
// ordered by frame, z and x; none (nullptr) when boxes of the scan's order
// were masked, whose cells scan_mask alone gives.
const std::vector<OMBRIX_MASK_RUN>* scan_mask_runs();

// Report lines. n is the 1-based list position.
void write_started_reflection(std::ostream& out, int32_t n, const TYPE_OMBRIX_REFLECTION& reflection);
void write_overlaps(std::ostream& out, const TYPE_OMBRIX_REFLECTION& reflection, const OMBRIX_REFLIST& list);
void write_mask_report(std::ostream& out, float dmask, const OMBRIX_REFLIST& list);

}  // namespace vtlo
