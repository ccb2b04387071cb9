// Counts of a scan kept from the first pass for the integration pass, so
// that a scan's counts are read once per run: the scan record without its
// counts, and per reflection the cells of a box around it that holds every
// cell its integration can read (the background box of a STRONG peak
// exactly; for a WEAK one, the box its slot of the library can give at most
// as far as the library is known, with a margin). The integration reads a
// reflection's counts from its kept box when the box covers the background
// box; when one does not (a slot grown beyond the margin by a later scan),
// the scan's counts are read again and used instead: results never depend on
// what was kept. Boxes are kept while their total stays within a budget of
// one scan's counts; a scan beyond it keeps its record only.
#pragma once

#include <cstdint>
#include <vector>

#include "programs/ombrix/ombrix_library.h"
#include "programs/ombrix/ombrix_types.h"

namespace vtlo {

// The counts of one box of a scan: 2-byte cells when every count is in
// 0..65535, else 4-byte cells; z fastest, then x, then frame.
struct OMBRIX_KEPT_BOX {
    OMBRIX_BOX box{};  // all 0 (no cell) when nothing is kept
    std::vector<uint16_t> small;
    std::vector<int32_t> wide;

    bool empty() const { return small.empty() && wide.empty(); }
    // True when every cell of b lies in the kept box (and b holds a cell).
    bool covers(const OMBRIX_BOX& b) const;
    // The count of cell (z, x, f), which must lie in the box.
    int32_t at(int32_t z, int32_t x, int32_t f) const {
        const std::size_t i = static_cast<std::size_t>(z - box[0]) +
                              static_cast<std::size_t>(box[6]) *
                                  (static_cast<std::size_t>(x - box[1]) +
                                   static_cast<std::size_t>(box[7]) * static_cast<std::size_t>(f - box[2]));
        return small.empty() ? wide[i] : static_cast<int32_t>(small[i]);
    }
    std::size_t bytes() const { return small.size() * sizeof(uint16_t) + wide.size() * sizeof(int32_t); }
};

struct OMBRIX_KEPT_SCAN {
    bool valid = false;       // record kept (the scan was read and passed the first pass)
    NEXUS_TYPE record;        // the scan as the integration needs it, counts not allocated
    bool boxes_kept = false;  // boxes kept for the integration of every reflection
    std::vector<OMBRIX_KEPT_BOX> boxes;  // per reflection of the list (empty: none needed)
};

// The cells of box b (clipped to the scan) copied from the scan's counts.
void keep_box(const NEXUS_TYPE& scan, const OMBRIX_BOX& b, OMBRIX_KEPT_BOX& kept);

// What the integration pass of the scan will need of it, after the scan's
// first pass: the record, and for method box the kept boxes of list when their
// bytes fit in budget (which is lowered by what they take). The scan's counts
// must be loaded; they are moved out of the record while it is copied and
// back, unchanged.
void keep_scan(const OMBRIX_VTL_TYPE& vtl, const TYPE_LIBRARY& library, NEXUS_TYPE& scan,
               const OMBRIX_REFLIST& list, int64_t& budget, OMBRIX_KEPT_SCAN& kept);

// True when the kept boxes cover the background box of every reflection the
// integration pass integrates, with the library as it now is.
bool kept_boxes_suffice(const OMBRIX_VTL_TYPE& vtl, const TYPE_LIBRARY& library, const OMBRIX_KEPT_SCAN& kept,
                        const OMBRIX_REFLIST& list);

}  // namespace vtlo
