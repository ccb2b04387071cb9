// First pass and strong test on small in-memory scans: a flat background and
// top-hat blocks give closed-form backgrounds, peak points, boxes and S/N.
#include "programs/ombrix/ombrix_first_pass.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <sstream>

#include "programs/ombrix/ombrix_boxes.h"
#include "tests/ombrix/ombrix_fixtures.h"
#include "tests/support/thread_share.h"

using namespace vtlo;
using namespace ombrix_test;

namespace {

struct Outcome {
    TYPE_OMBRIX_REFLECTION r;
    std::string report;
    TYPE_LIBRARY library;
};

// The first pass over one reflection at (z, x, f) of the scan, test box 20.
Outcome run(Scan& scan, OMBRIX_VTL_TYPE v, OMBRIX_REFLIST list, std::size_t which = 0) {
    instrument("D99", scan.s.nz, scan.s.nx);
    if (!v.test_box_set) {
        v.test_box = {20, 20, 10};
        v.test_box_set = true;
    }
    Outcome o;
    create_library("job", o.library);
    OMBRIX_PHASES phases;
    std::ostringstream out;
    first_pass_report(out, v, scan.s, phases, o.library, list);
    o.r = list[which];
    o.report = out.str();
    return o;
}

}  // namespace

TEST(OmbrixStrongTest, TopHatOnFlatBackground) {
    Scan scan(40, 40, 20, 4);
    scan.block(18, 22, 18, 22, 9, 11, 100);  // 5 x 5 x 3 cells of 104 on 4
    // predicted on the centre of pixel 20 (19.5: pixel k spans k - 1 to k)
    const Outcome o = run(scan, job(40, 40), {reflection(19.5f, 19.5f, 10)});
    const TYPE_OMBRIX_REFLECTION& r = o.r;
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.is_strong);
    EXPECT_EQ(r.tst_box, (OMBRIX_BOX{10, 10, 5, 30, 30, 15, 21, 21, 11}));
    EXPECT_EQ(r.test_peak_points, 75);
    EXPECT_EQ(r.test_bg_points, 11 * 441 - 75);
    EXPECT_EQ(r.max_count, 104);
    EXPECT_FLOAT_EQ(r.test_bg_pixel, 4.0f);
    EXPECT_FLOAT_EQ(r.test_net, 7500.0f);
    EXPECT_FLOAT_EQ(r.test_net_sig, std::sqrt(7500.0f + 4.0f * 11 * 441));
    EXPECT_FLOAT_EQ(r.sig_noise, 25.0f);
    EXPECT_EQ(r.est_box, (OMBRIX_BOX{18, 18, 9, 22, 22, 11, 5, 5, 3}));
    EXPECT_EQ(r.centroid, (std::array<float, 3>{20, 20, 10}));
    // The STRONG peak went into its library slot.
    const TYPE_SLOT& slot = o.library.slot(14, 6);
    EXPECT_EQ(slot.npeaks, 1);
    EXPECT_EQ(slot.peak_size[0], (std::array<int32_t, 3>{5, 5, 3}));
    EXPECT_FLOAT_EQ(slot.peak_sn[0], 25.0f);

    // The strong test's section of the report.
    const std::string from = o.report.substr(o.report.find("\n    STRONG TEST:"));
    const char* expected =
        "\n    STRONG TEST:\n"
        "                                  Nsigmas  Min_Size     Z_min     Z_max     X_min     X_max     F_min     F_max\n"
        "        Strong test parameters:      5.00        20        10        30        10        30         5        15    "
        "Box Size:   21  21  11\n"
        "\n"
        "                                         <Z>      <X>    Peak-points    Bg-points    Intensity    Sig(I)    "
        "Background    Threshold    No of cells\n";
    ASSERT_EQ(from.substr(0, std::string(expected).size()), expected);
    EXPECT_NE(from.find("        Frame    5  Angle    10.40      0.00     0.00              0          441         0.00"
                        "     42.00          4.00        10.00            441\n"),
              std::string::npos);
    EXPECT_NE(from.find("        Frame   10  Angle    10.90     20.00    20.00             25          416      2500.00"
                        "     65.30          4.00        10.00            441\n"),
              std::string::npos);
    const std::size_t results = from.find("\n        Test results:");
    ASSERT_NE(results, std::string::npos);
    EXPECT_EQ(from.substr(results),
              "\n        Test results:\n"
              "            Estimated peak size:\n"
              "                Zmin, Zmax, Delta_Z:                         18        22         5\n"
              "                Xmin, Xmax, Delta_X:                         18        22         5\n"
              "                Fmin, Fmax, Delta_F:                          9        11         3\n"
              "            Number of peak points:                           75\n"
              "            Number of background points:                   4776\n"
              "            Total peak counts (background corrected):   7500.00\n"
              "            Total background counts:                   19404.00\n"
              "            Total counts (background corrected):        7500.00 +-     164.02\n"
              "            Background / pixel:                            4.00\n"
              "            Observed centroid:                            20.00     20.00     10.00\n"
              "            Expected centroid:                            19.50     19.50     10.00\n"
              "            Signal / Noise:                               25.00\n"
              "\n"
              "            Signal to noise ratio large enough. Reflection will be treated as STRONG\n");
}

TEST(OmbrixStrongTest, ReportKeepsLargeCountsApart) {
    // a frame of 2.5e7 counts needs more than its F9.2, and the totals of
    // 7.5e7 their F10.2: each is written whole, apart from the number before
    // it, where its field would have held asterisks
    Scan scan(40, 40, 20, 4);
    scan.block(18, 22, 18, 22, 9, 11, 1000000);
    const Outcome o = run(scan, job(40, 40), {reflection(19.5f, 19.5f, 10)});
    EXPECT_TRUE(o.r.is_strong);
    EXPECT_NE(o.report.find("        Frame   10  Angle    10.90     20.00    20.00             25          416    "
                            "25000000.00   5000.18          4.00        10.00            441\n"),
              std::string::npos)
        << o.report;
    EXPECT_NE(o.report.find("            Total counts (background corrected):     75000000.00 +-    8661.37\n"),
              std::string::npos)
        << o.report;
    EXPECT_NE(o.report.find("            Signal / Noise:                           250000.00\n"), std::string::npos)
        << o.report;
    EXPECT_EQ(o.report.find('*'), std::string::npos) << o.report;
}

TEST(OmbrixStrongTest, Thresholds) {
    struct Case {
        const char* what;
        int32_t z1, x1;   // the block's upper z and x (from 18), frames 9..11
        int32_t Size;
        float Signoi;
        bool hole;        // the block's centre cell of each frame left out
        bool scatter;     // lone peak cells far from the block
        bool strong;
        const char* verdict;
    };
    const Case cases[] = {
        {"9 cells a frame", 20, 20, 20, 2.0f, false, false, false, "Peak size cannot be estimated"},
        {"10 cells a frame", 19, 22, 20, 2.0f, false, false, true, "large enough"},
        {"S/N equal to Signoi", 22, 22, 20, 25.0f, false, false, true, "large enough"},
        {"S/N just below", 22, 22, 20, 25.01f, false, false, false, "too low"},
        {"volume 18", 19, 20, 20, 2.0f, false, true, false, "Estimated peak size is too small"},
        {"volume 27", 20, 20, 20, 2.0f, false, true, true, "large enough"},
        {"fewer points than Size", 22, 22, 73, 2.0f, true, false, false, "less than minimum size"},
    };
    for (const Case& c : cases) {
        Scan scan(40, 40, 20, 4);
        scan.block(18, c.z1, 18, c.x1, 9, 11, 100);
        if (c.hole) scan.block(20, 20, 20, 20, 9, 11, -100);
        if (c.scatter) {
            // four lone peak cells a frame, each in a row and column of its own
            const int32_t free_lines[12] = {10, 11, 12, 13, 14, 15, 16, 17, 23, 24, 25, 26};
            for (int32_t k = 0; k < 12; ++k) {
                const int32_t f = 9 + k / 4;
                scan.block(free_lines[k], free_lines[k], free_lines[11 - k], free_lines[11 - k], f, f, 100);
            }
        }
        OMBRIX_VTL_TYPE v = job(40, 40);
        v.Size = c.Size;
        v.Signoi = c.Signoi;
        const Outcome o = run(scan, v, {reflection(20, 20, 10)});
        EXPECT_EQ(o.r.is_strong, c.strong) << c.what;
        EXPECT_EQ(o.r.status, 0) << c.what;
        EXPECT_NE(o.report.find(c.verdict), std::string::npos) << c.what;
        EXPECT_FLOAT_EQ(o.r.test_bg_pixel, 4.0f) << c.what;
    }
}

TEST(OmbrixStrongTest, ZeroBackgroundIsUnboundedAndStrong) {
    Scan scan(40, 40, 20, 0);
    scan.block(18, 22, 18, 22, 9, 11, 100);
    const Outcome o = run(scan, job(40, 40), {reflection(20, 20, 10)});
    EXPECT_TRUE(std::isinf(o.r.sig_noise));
    EXPECT_GT(o.r.sig_noise, 0.0f);
    EXPECT_TRUE(o.r.is_strong);
    EXPECT_EQ(o.r.test_peak_points, 75);
}

TEST(OmbrixStrongTest, MaskedCells) {
    // A neighbour 10 frames on: frames more than 5 away are masked whole.
    {
        Scan scan(40, 40, 30, 4);
        scan.block(18, 22, 18, 22, 9, 11, 100);
        OMBRIX_VTL_TYPE v = job(40, 40);
        v.test_box = {20, 20, 20};
        v.test_box_set = true;
        const Outcome o = run(scan, v, {reflection(20, 20, 10), reflection(20, 20, 20, {0, 0, 1})});
        EXPECT_NE(o.report.find("        Frame    4  Angle    10.30      0.00     0.00              0            0         "
                                "0.00      0.00          0.00         1.00              0\n"),
                  std::string::npos);
        EXPECT_NE(o.report.find("        Frame   15  Angle    11.40      0.00     0.00              0          441"),
                  std::string::npos);
        EXPECT_TRUE(o.r.is_strong);
    }
    // A whole test box masked: no cell left, status 1.
    {
        Scan scan(40, 40, 30, 4);
        OMBRIX_VTL_TYPE v = job(40, 40);
        v.dmask = 1.0f;
        const Outcome o = run(scan, v, {reflection(20.5f, 20, 10), reflection(30.5f, 20, 10, {0, 0, 1})});
        EXPECT_EQ(o.r.status, 1);
        EXPECT_FALSE(o.r.is_strong);
        EXPECT_NE(o.report.find("\n            Number of total points is zero. Integration aborted.\n"), std::string::npos);
    }
    // Overlapping reflections are aborted before the test box.
    {
        Scan scan(40, 40, 30, 4);
        const Outcome o = run(scan, job(40, 40), {reflection(20, 20, 10), reflection(22, 20, 10)});
        EXPECT_EQ(o.r.status, 1);
        EXPECT_EQ(o.r.reason, "Overlaps");
        EXPECT_NE(o.report.find("\n    Overlapping reflections. Integration ABORTED.\n"), std::string::npos);
        EXPECT_EQ(o.report.find("TEST BOX:"), std::string::npos);
    }
}

TEST(OmbrixFirstPass, TestBoxOfTheInstrument) {
    Scan scan(256, 8, 5, 1);
    OMBRIX_VTL_TYPE v = job(256, 8);
    for (const char* name : {"K12", "k5  "}) {
        instrument(name, 256, 8);
        EXPECT_EQ(test_box_sizes(v, scan.s), (std::array<int32_t, 3>{256, 8, 5})) << name;
    }
    instrument("K12", 256, 8);
    OMBRIX_BOX b{};
    std::string code;
    std::array<int32_t, 3> c{};
    ASSERT_TRUE(centre_of({10.0f, 4.0f, 3.0f}, c));
    set_box(v, 5, test_box_sizes(v, scan.s), c, b, code);
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[3], 138);
    instrument("K21", 256, 8);
    EXPECT_EQ(test_box_sizes(v, scan.s), (std::array<int32_t, 3>{40, 40, 40}));
    v.test_box = {7, 9, 11};
    v.test_box_set = true;
    EXPECT_EQ(test_box_sizes(v, scan.s), (std::array<int32_t, 3>{7, 9, 11}));

    ASSERT_TRUE(centre_of({100.5f, -0.5f, 2.49f}, c));
    EXPECT_EQ(c, (std::array<int32_t, 3>{101, -1, 2}));
    EXPECT_FALSE(centre_of({std::nanf(""), 1.0f, 1.0f}, c));
    EXPECT_FALSE(centre_of({3e9f, 1.0f, 1.0f}, c));
}

TEST(OmbrixFirstPass, NolibAndMethods) {
    Scan scan(40, 40, 20, 4);
    scan.block(18, 22, 18, 22, 9, 11, 100);
    OMBRIX_VTL_TYPE v = job(40, 40);
    v.use_library = false;
    Outcome o = run(scan, v, {reflection(20, 20, 10)});
    EXPECT_TRUE(o.r.is_strong);
    for (const TYPE_SLOT& s : o.library.slots) ASSERT_EQ(s.npeaks, 0);
    EXPECT_EQ(o.report.find("FINDING ELLIPSOID:"), std::string::npos);
    v.method = "pro";
    o = run(scan, v, {reflection(20, 20, 10)});
    EXPECT_EQ(o.report.find("FINDING ELLIPSOID:"), std::string::npos);
    v.method = "ell";
    o = run(scan, v, {reflection(20, 20, 10)});
    EXPECT_NE(o.report.find("FINDING ELLIPSOID:"), std::string::npos);
    EXPECT_EQ(o.r.ell_points, 75);
}

// A box of large frames is tested frame by frame on several threads: the
// report and the results are the same bytes for any number of threads.
TEST(OmbrixFirstPass, LargeFramesGiveTheSameResultOnAnyThreadCount) {
    Scan scan(256, 128, 12, 3);
    scan.block(100, 108, 60, 68, 5, 8, 90);
    scan.block(30, 33, 10, 14, 2, 3, 40);
    OMBRIX_VTL_TYPE v = job(256, 128);
    v.test_box = {256, 128, 12};
    v.test_box_set = true;
    const int before = omp_get_max_threads();
    // The report's time stamps come from a fixed clock, so only the work differs.
    ::setenv("OMBRIX_CLOCK", "2026 12 19 6 5 4 321", 1);
    // Each frame a thread's share, however few cells it has.
    const vtlo_test::Thread_Share_Scope share(0);
    std::vector<Outcome> got;
    for (int threads : {1, 2, 8, 16}) {
        omp_set_num_threads(threads);
        got.push_back(run(scan, v, {reflection(104, 64, 6)}));
    }
    ::unsetenv("OMBRIX_CLOCK");
    omp_set_num_threads(before);
    ASSERT_TRUE(got[0].r.is_strong);
    for (std::size_t k = 1; k < got.size(); ++k) {
        EXPECT_EQ(got[k].report, got[0].report) << k;
        EXPECT_EQ(got[k].r.max_count, got[0].r.max_count);
        EXPECT_EQ(got[k].r.est_box, got[0].r.est_box);
        EXPECT_EQ(std::memcmp(&got[k].r.centroid, &got[0].r.centroid, sizeof got[0].r.centroid), 0);
        EXPECT_EQ(std::memcmp(&got[k].r.sig_noise, &got[0].r.sig_noise, sizeof got[0].r.sig_noise), 0);
        EXPECT_EQ(std::memcmp(&got[k].r.test_net, &got[0].r.test_net, sizeof got[0].r.test_net), 0);
    }
}

// The line of a scan whose strong reflections lie far from their
// predictions: the mean offset along an axis beyond half the mean estimated
// box along it, of the STRONG reflections the pass kept; the centroid
// counts pixel k at k, the prediction from k - 1 to k.
TEST(OmbrixFirstPass, StrongReflectionsFarFromTheirPredictions) {
    // a strong reflection predicted at z, x, f (centred on the cell whose
    // centroid reads z + 0.5) with an estimated box of 5 x 5 x 3, its
    // centroid moved by dz, dx, df
    auto strong = [](float dz, float dx, float df) {
        TYPE_OMBRIX_REFLECTION r = reflection(20.0f, 30.0f, 10.0f);
        r.is_strong = true;
        r.est_box[6] = 5, r.est_box[7] = 5, r.est_box[8] = 3;
        r.centroid = {20.5f + dz, 30.5f + dx, 10.0f + df};
        return r;
    };
    struct Case {
        const char* what;
        OMBRIX_REFLIST list;
        const char* line;  // "": silent
    };
    // far away, but weak, and given up by the pass (an overlap): not counted
    OMBRIX_REFLIST others = {strong(9, 9, 9), strong(9, 9, 9), strong(0, 0, 0)};
    others[0].is_strong = false;
    others[1].status = 1;
    const std::string far = "the strong reflections of scan sF lie ";
    const std::string tail = " from their predictions on average: check the UB and the instrument's offsets";
    const Case cases[] = {
        {"on the prediction", {strong(0, 0, 0), strong(0.5f, -0.4f, 0.3f)}, ""},
        {"at half the box along z: within", {strong(2.5f, 0, 0)}, ""},
        {"beyond half the box along z", {strong(2.6f, 0, 0)}, "2.6 pixels and 0.0 frames"},
        {"beyond half the box along the frames", {strong(0, 0, 1.6f)}, "0.0 pixels and 1.6 frames"},
        {"on average over the scan", {strong(6.0f, 8.0f, 4.0f), strong(0, 0, 0)}, "5.0 pixels and 2.0 frames"},
        {"a weak reflection and one given up are not counted", others, ""},
        {"no strong reflection", {reflection(20, 30, 10)}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(strong_offset_line(c.list, "sF  "), *c.line ? far + c.line + tail : std::string()) << c.what;
}
