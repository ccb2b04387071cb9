// Counts of a scan kept from the first pass for the integration pass.
#include "programs/ombrix/ombrix_kept.h"

#include <algorithm>
#include <string>

#include "programs/ombrix/ombrix_boxes.h"
#include "programs/ombrix/ombrix_first_pass.h"
#include "programs/ombrix/ombrix_integration.h"
#include "runtime/vtlo_threads.h"

namespace vtlo {

bool OMBRIX_KEPT_BOX::covers(const OMBRIX_BOX& b) const {
    if (empty() || b[6] <= 0 || b[7] <= 0 || b[8] <= 0) return false;
    for (int a = 0; a < 3; ++a)
        if (b[static_cast<std::size_t>(a)] < box[static_cast<std::size_t>(a)] ||
            b[static_cast<std::size_t>(a + 3)] > box[static_cast<std::size_t>(a + 3)])
            return false;
    return true;
}

void keep_box(const NEXUS_TYPE& scan, const OMBRIX_BOX& b, OMBRIX_KEPT_BOX& kept) {
    kept = OMBRIX_KEPT_BOX{};
    if (!scan.counts.allocated()) return;
    const std::array<int32_t, 3> top{scan.nz, scan.nx, scan.nframes};
    OMBRIX_BOX k{};
    for (int a = 0; a < 3; ++a) {
        const auto i = static_cast<std::size_t>(a);
        k[i] = std::max(b[i], 1);
        k[i + 3] = std::min(b[i + 3], top[i]);
        if (k[i] > k[i + 3]) return;
        k[i + 6] = k[i + 3] - k[i] + 1;
    }
    kept.box = k;
    const std::size_t n = static_cast<std::size_t>(k[6]) * static_cast<std::size_t>(k[7]) * static_cast<std::size_t>(k[8]);
    bool fits = true;
    for (int32_t f = k[2]; f <= k[5] && fits; ++f)
        for (int32_t x = k[1]; x <= k[4] && fits; ++x) {
            const int32_t* col = &scan.counts(k[0], x, f);
            for (int32_t z = 0; z < k[6]; ++z)
                if (col[z] < 0 || col[z] > 65535) fits = false;
        }
    if (fits)
        kept.small.reserve(n);
    else
        kept.wide.reserve(n);
    for (int32_t f = k[2]; f <= k[5]; ++f)
        for (int32_t x = k[1]; x <= k[4]; ++x) {
            const int32_t* col = &scan.counts(k[0], x, f);
            if (fits)
                for (int32_t z = 0; z < k[6]; ++z) kept.small.push_back(static_cast<uint16_t>(col[z]));
            else
                kept.wide.insert(kept.wide.end(), col, col + k[6]);
        }
}

namespace {

// Sizes a slot of the library can give a WEAK reflection by the end of the
// first pass, as far as can be told now: the largest peak the library holds,
// half as large again and 2 more for peaks still to come, and the weak box.
std::array<int32_t, 3> weak_request_bound(const OMBRIX_VTL_TYPE& vtl, const TYPE_LIBRARY& library) {
    std::array<int32_t, 3> s = vtl.weak_box_set ? vtl.weak_box : std::array<int32_t, 3>{20, 20, 20};
    if (!vtl.use_library) return s;
    std::array<int64_t, 3> most{0, 0, 0};
    for (const TYPE_SLOT& slot : library.slots)
        for (int32_t p = 0; p < std::clamp(slot.npeaks, 0, Ombrix_Slot_Peaks); ++p)
            for (std::size_t a = 0; a < 3; ++a)
                most[a] = std::max<int64_t>(most[a], slot.peak_size[static_cast<std::size_t>(p)][a]);
    for (std::size_t a = 0; a < 3; ++a)
        s[a] = static_cast<int32_t>(std::clamp<int64_t>(std::max<int64_t>(s[a], most[a] + most[a] / 2 + 2), 0, 1 << 30));
    return s;
}

constexpr double Keep_Ns_Per_Cell = 1.0;

}  // namespace

void keep_scan(const OMBRIX_VTL_TYPE& vtl, const TYPE_LIBRARY& library, NEXUS_TYPE& scan,
               const OMBRIX_REFLIST& list, int64_t& budget, OMBRIX_KEPT_SCAN& kept) {
    kept = OMBRIX_KEPT_SCAN{};
    {
        // The record without the counts (not copied, not allocated).
        Nexus_Array<int32_t> counts = std::move(scan.counts);
        scan.counts = Nexus_Array<int32_t>{};
        kept.record = scan;
        scan.counts = std::move(counts);
        kept.record.counts.release();
        kept.valid = true;
    }
    if (vtl.method.compare(0, 3, "box") != 0 || !scan.counts.allocated()) return;
    OMBRIX_VTL_TYPE weak_job = vtl;
    weak_job.use_library = false;
    weak_job.weak_box_set = true;
    weak_job.weak_box = weak_request_bound(vtl, library);
    kept.boxes.resize(list.size());
    // The boxes as the integration will make them: exact for a STRONG
    // reflection, the largest a slot can give for a WEAK one. A box larger
    // than the one the integration will make may reach an edge the other does
    // not: kept whole all the same. (A box wholly outside the scan keeps
    // nothing and needs nothing.)
    std::vector<OMBRIX_BOX> wanted(list.size(), OMBRIX_BOX{});
    int64_t least = 0;  // bytes at 2 bytes a cell
    for (std::size_t k = 0; k < list.size(); ++k) {
        const TYPE_OMBRIX_REFLECTION& r = list[k];
        if (r.status != 0) continue;
        TYPE_OMBRIX_REFLECTION t = r;
        bool at_edge = false;
        if (integration_boxes(r.is_strong ? vtl : weak_job, library, scan, t, at_edge, true) ==
            OMBRIX_BOX_STEP::out_of_range)
            continue;
        wanted[k] = t.bg_box;
        least += 2 * static_cast<int64_t>(std::max(t.bg_box[6], 0)) * std::max(t.bg_box[7], 0) *
                 std::max(t.bg_box[8], 0);
        if (least > budget) {
            std::vector<OMBRIX_KEPT_BOX>().swap(kept.boxes);
            return;
        }
    }
    // The copies, independent of each other, on the threads their cells
    // repay (runtime/vtlo_threads.h; a cell costs about 1 ns on one thread of
    // this machine).
    const int64_t n = static_cast<int64_t>(list.size());
    const int team = Team_Size(n, static_cast<double>(least / 2) * Keep_Ns_Per_Cell);
#pragma omp parallel for schedule(dynamic, 16) num_threads(team) if (team > 1)
    for (int64_t k = 0; k < n; ++k)
        keep_box(scan, wanted[static_cast<std::size_t>(k)], kept.boxes[static_cast<std::size_t>(k)]);
    int64_t used = 0;
    for (const OMBRIX_KEPT_BOX& b : kept.boxes) used += static_cast<int64_t>(b.bytes());
    if (used > budget) {
        std::vector<OMBRIX_KEPT_BOX>().swap(kept.boxes);
        return;
    }
    budget -= used;
    kept.boxes_kept = true;
}

bool kept_boxes_suffice(const OMBRIX_VTL_TYPE& vtl, const TYPE_LIBRARY& library, const OMBRIX_KEPT_SCAN& kept,
                        const OMBRIX_REFLIST& list) {
    if (vtl.method.compare(0, 3, "box") != 0) return true;
    if (!kept.boxes_kept || kept.boxes.size() != list.size()) return false;
    for (std::size_t k = 0; k < list.size(); ++k) {
        const TYPE_OMBRIX_REFLECTION& r = list[k];
        if (r.status != 0) continue;
        TYPE_OMBRIX_REFLECTION t = r;
        bool at_edge = false;
        if (integration_boxes(vtl, library, kept.record, t, at_edge) != OMBRIX_BOX_STEP::ready) continue;
        if (!kept.boxes[k].covers(t.bg_box)) return false;
    }
    return true;
}

}  // namespace vtlo
