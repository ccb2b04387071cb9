// Counts kept between the passes: the cells of a kept box, its 2- or 4-byte
// form, what it covers; an integration from kept boxes gives the same
// report, .hkl and .qev text as one from the scan's counts; a library grown
// after the first pass beyond the kept boxes is noticed; the budget.
#include "programs/ombrix/ombrix_kept.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "programs/ombrix/ombrix_first_pass.h"
#include "programs/ombrix/ombrix_integration.h"
#include "tests/ombrix/ombrix_fixtures.h"

using namespace vtlo;
using namespace ombrix_test;

TEST(OmbrixKept, BoxCellsFormsAndCover) {
    Scan scan(12, 10, 8, 3);
    for (int32_t f = 1; f <= 8; ++f)
        for (int32_t x = 1; x <= 10; ++x)
            for (int32_t z = 1; z <= 12; ++z) scan.s.counts(z, x, f) = z + 100 * x + 1000 * f;
    struct Case {
        OMBRIX_BOX request;
        int32_t poke;  // a count set at the box's low corner first (0: none)
        OMBRIX_BOX kept;
        bool small;
    };
    const Case cases[] = {
        {{2, 3, 4, 5, 6, 7, 4, 4, 4}, 0, {2, 3, 4, 5, 6, 7, 4, 4, 4}, true},
        // clipped to the scan
        {{-2, 8, 6, 3, 14, 11, 6, 7, 6}, 0, {1, 8, 6, 3, 10, 8, 3, 3, 3}, true},
        // counts outside 0..65535 keep the 4-byte form
        {{1, 1, 1, 2, 2, 2, 2, 2, 2}, 70000, {1, 1, 1, 2, 2, 2, 2, 2, 2}, false},
        {{1, 1, 1, 2, 2, 2, 2, 2, 2}, -1, {1, 1, 1, 2, 2, 2, 2, 2, 2}, false},
        // wholly outside: nothing kept
        {{13, 1, 1, 15, 2, 2, 3, 2, 2}, 0, {}, true},
    };
    for (const Case& c : cases) {
        Scan s = scan;
        if (c.poke != 0) s.s.counts(c.request[0], c.request[1], c.request[2]) = c.poke;
        OMBRIX_KEPT_BOX k;
        keep_box(s.s, c.request, k);
        EXPECT_EQ(k.box, c.kept);
        if (c.kept[6] == 0) {
            EXPECT_TRUE(k.empty());
            EXPECT_FALSE(k.covers(c.request));
            continue;
        }
        EXPECT_EQ(k.wide.empty(), c.small);
        EXPECT_EQ(k.bytes(), static_cast<std::size_t>(c.kept[6] * c.kept[7] * c.kept[8]) * (c.small ? 2u : 4u));
        for (int32_t f = c.kept[2]; f <= c.kept[5]; ++f)
            for (int32_t x = c.kept[1]; x <= c.kept[4]; ++x)
                for (int32_t z = c.kept[0]; z <= c.kept[3]; ++z) ASSERT_EQ(k.at(z, x, f), s.s.counts(z, x, f));
        EXPECT_TRUE(k.covers(c.kept));
        OMBRIX_BOX wider = c.kept;
        --wider[0];
        ++wider[6];
        EXPECT_FALSE(k.covers(wider));
        OMBRIX_BOX inner = c.kept;
        inner[3] = inner[0];
        inner[6] = 1;
        EXPECT_TRUE(k.covers(inner));
        OMBRIX_BOX none = inner;
        none[6] = 0;
        EXPECT_FALSE(k.covers(none));
    }
}

namespace {

// A scan of strong blocks and weak reflections, its first pass and library.
struct Passed {
    Scan scan{60, 60, 30, 4};
    OMBRIX_VTL_TYPE v = job(60, 60);
    TYPE_LIBRARY library;
    OMBRIX_REFLIST list;
    Passed() {
        instrument("D99", 60, 60);
        scan.monitor(1000.0f);
        scan.block(10, 14, 10, 14, 9, 11, 100);
        scan.block(40, 43, 20, 25, 15, 18, 80);
        for (int32_t f = 1; f <= 30; ++f)
            for (int32_t x = 1; x <= 60; ++x)
                for (int32_t z = 1; z <= 60; ++z) scan.s.counts(z, x, f) += (z * 7 + x * 13 + f * 3) % 5;
        v.test_box = {20, 20, 10};
        v.test_box_set = true;
        create_library("job", library);
        list = {reflection(12, 12, 10), reflection(41.5f, 22.5f, 16.5f, {2, 0, 0}), reflection(30, 45, 20, {0, 3, 1}),
                reflection(50, 8, 6, {1, 1, 1}), reflection(58, 58, 28, {4, 4, 0}),
                // predicted just before the first frame: an edge reflection
                // whose background box lies wholly outside the scan
                reflection(30, 20, -3.6f, {5, 0, 0})};
        OMBRIX_PHASES phases;
        std::ostringstream first;
        first_pass_report(first, v, scan.s, phases, library, list);
    }
    std::string integrate(const std::vector<OMBRIX_KEPT_BOX>* kept, const NEXUS_TYPE& record) const {
        OMBRIX_PHASES phases;
        OMBRIX_REFLIST l = list;
        std::ostringstream report, hkl, qev;
        const OMBRIX_PASS_COUNTERS c =
            integrate_scan_to(report, hkl, qev, v, record, phases, library, l, false, kept);
        std::ostringstream all;
        all << c[0] << ' ' << c[1] << ' ' << c[2] << ' ' << c[3] << ' ' << c[4] << '\n'
            << report.str() << hkl.str() << qev.str();
        return all.str();
    }
};

}  // namespace

TEST(OmbrixKept, IntegrationFromKeptBoxesEqualsTheScans) {
    setenv("OMBRIX_CLOCK", "2026 1 2 3 4 5 600", 1);  // the reports' time stamps
    Passed p;
    ASSERT_TRUE(p.list[0].is_strong);
    ASSERT_FALSE(p.list[2].is_strong);
    ASSERT_EQ(p.list[5].status, 0);
    average_library(p.library);
    const std::string from_scan = p.integrate(nullptr, p.scan.s);
    int64_t budget = 1 << 30;
    OMBRIX_KEPT_SCAN kept;
    keep_scan(p.v, p.library, p.scan.s, p.list, budget, kept);
    ASSERT_TRUE(kept.valid);
    ASSERT_TRUE(kept.boxes_kept);
    EXPECT_FALSE(kept.record.counts.allocated());
    EXPECT_TRUE(p.scan.s.counts.allocated());  // the scan's counts are left in place
    EXPECT_LT(budget, 1 << 30);
    EXPECT_TRUE(kept_boxes_suffice(p.v, p.library, kept, p.list));
    // The record alone (no counts): every cell comes from the kept boxes.
    const std::string from_kept = p.integrate(&kept.boxes, kept.record);
    EXPECT_EQ(from_kept, from_scan);
    EXPECT_NE(from_scan.find("This reflection was classified as WEAK"), std::string::npos);

    // A slot grown past the kept boxes of its WEAK reflections by later
    // peaks: noticed, and the scan's counts are then needed.
    TYPE_LIBRARY grown = p.library;
    for (TYPE_SLOT& s : grown.slots)
        if (s.npeaks >= 1) s.slot_box = {24, 24, 12};
    EXPECT_FALSE(kept_boxes_suffice(p.v, grown, kept, p.list));

    // A budget too small keeps the record only.
    int64_t small = 100;
    OMBRIX_KEPT_SCAN none;
    keep_scan(p.v, p.library, p.scan.s, p.list, small, none);
    EXPECT_TRUE(none.valid);
    EXPECT_FALSE(none.boxes_kept);
    EXPECT_TRUE(none.boxes.empty());
    EXPECT_EQ(small, 100);
    EXPECT_FALSE(kept_boxes_suffice(p.v, p.library, none, p.list));

    // Methods without box integration need no counts at all.
    OMBRIX_VTL_TYPE ell = p.v;
    ell.method = "ell";
    int64_t b2 = 1 << 30;
    OMBRIX_KEPT_SCAN e;
    keep_scan(ell, p.library, p.scan.s, p.list, b2, e);
    EXPECT_FALSE(e.boxes_kept);
    EXPECT_TRUE(kept_boxes_suffice(ell, p.library, e, p.list));
}
