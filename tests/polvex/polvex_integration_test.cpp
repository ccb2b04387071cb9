// Powder integration of frame 1: where a cell lands and how it is shared,
// the band, the column order, the axis kept by align, the monitor, skipped
// scans, and patterns from reused geometry equal to fresh ones.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>
#include <functional>
#include <span>

#include "instruments/vtlo_oxn_instrm_data.h"
#include "powder/polvex/polvex_integration.h"

using namespace vtlo;

namespace {

// Degrees per radian, 180 / pi: dividing by it gives radians, multiplying gives degrees.
constexpr double Deg = 57.29577951308232;

// With these defaults the row centres lie at heights -31 to 31 and the 40 columns span 39 * 2 /
// 1000 = 0.078 rad, about 4.47 degrees. Centred on gamma 40, that runs from about 37.77 to 42.23.
struct Det_Setup {
    int nz = 32, nx = 40;
    float dist = 1000.0f, gap_x = 2.0f, gap_z = 2.0f;
    float gamma = 40.0f;
};

// Writes the global Current_Instrm, which stays as set until the next call. The horizontal spacing
// goes into cathode_gap and the vertical one into anode_gap; exchanging them would break the
// agreement with Cell_Tth as soon as a test uses unequal gaps.
void Set_Instrument(const Det_Setup& s, const char* ordering = "bottom-left", const char* frame = "z-up") {
    Current_Instrm.dist = s.dist;
    Current_Instrm.cathode_gap = s.gap_x;
    Current_Instrm.anode_gap = s.gap_z;
    Current_Instrm.nz = s.nz;
    Current_Instrm.nx = s.nx;
    Current_Instrm.data_ordering = ordering;
    Current_Instrm.bl_frame = frame;
    Current_Instrm.wave = 2.5f;
}

// Arrays are indexed from 1, and gamma sits in the fourth angle of frame 1. The default fill of -1
// marks cells as unused, so a test can set one cell and know that nothing else contributes; a fill
// of 0 adds nothing to the sums either.
NEXUS_TYPE Make_Scan(const Det_Setup& s, int32_t fill = -1, float monitor = 1000.0f) {
    NEXUS_TYPE n;
    n.nz = s.nz;
    n.nx = s.nx;
    n.nframes = 1;
    n.monitor.allocate({1});
    n.monitor(1) = monitor;
    n.angles.allocate({8, 1});
    n.angles(4, 1) = s.gamma;
    n.counts.allocate({s.nz, s.nx, 1});
    for (int32_t& c : std::span<int32_t>(n.counts.data(), n.counts.size())) c = fill;
    n.filcod = "012345";
    n.temperature = 10.0f;
    n.setp_temp = 12.0f;
    return n;
}

// The monitor of 1000 equals Make_Scan's default, so intensities are unscaled unless a test passes
// another monitor. Height 10 at centre 16 is expected to give rows 11 to 20, and height 32 at
// centre 16 the whole 32-row detector.
VTL_TYPE Job(int height, int centre) {
    VTL_TYPE v;
    v.rect_height = height;
    v.rect_centre = centre;
    v.monitor = 1000.0f;
    return v;
}

// Two-theta of cell (row j, column i) by the detector model, in double.
double Cell_Tth(const Det_Setup& s, int j, int i, bool flip = false) {
    // Height of the centre of row 1, with the detector centred on the beam plane: -0.5 * (32 * 2 -
    // 2) = -31. Rows 16 and 17 then lie at -1 and +1.
    const double z0 = -0.5 * (double(s.nz) * s.gap_z - s.gap_z);
    const double nu = std::atan2(z0 + (j - 1) * double(s.gap_z), double(s.dist));
    const double w = (s.nx - 1) * double(s.gap_x) / s.dist;
    // Steps from the low-angle edge. Unflipped, column 3 is 2 steps in; flipped, it is 40 - 3 = 37
    // steps in.
    const int k = flip ? s.nx - i : i - 1;
    // Gamma points at the middle of the detector, so half the span is taken off before the column
    // steps are added. Column 3 gives 37.77 + 2 * 0.1146, about 37.99 degrees.
    const double g = s.gamma / Deg - 0.5 * w + k * double(s.gap_x) / s.dist;
    // Combines the angle out of the plane with the angle in it. A row away from the middle gets a
    // slightly larger two theta: at row 1, column 1 the rise over 37.77 is about 0.04 degrees.
    const double t = std::acos(std::cos(nu) * std::cos(g)) * Deg;
    // acos gives no negative angle, so the side of the beam has to come back from the sign of g.
    return g < 0 ? -t : t;
}

// The intensities before the normalisation: y times the point's weight.
std::vector<double> Raw_Y(const DIFFPAT_E_TYPE& p, double monitor_factor) {
    // Undoes y = raw * monitor_factor / weight. Last_Point_Weights holds the weights of the latest
    // integration, so this must run before GET_POWDER_PATTERN is called again, and on the pattern
    // that call filled.
    std::vector<double> raw(p.y.size());
    for (std::size_t k = 0; k < raw.size(); ++k)
        raw[k] = p.y[k] > 0 ? double(p.y[k]) * Last_Point_Weights()[k] / monitor_factor : 0.0;
    return raw;
}

}  // namespace

// A single cell of 1000 counts makes the sharing visible: the two axis points around its two theta
// take 1 - f and f of it. The corner cells test the ends of the axis, where the tilt of the outer
// rows shifts two theta upwards.
TEST(PolvexIntegration, HotCellLandsAndIsShared) {
    Det_Setup s;
    Set_Instrument(s);
    Set_Geometry_Reuse(true);
    for (auto [j, i] : {std::pair{16, 20}, std::pair{1, 1}, std::pair{32, 40}, std::pair{5, 33}}) {
        NEXUS_TYPE scan = Make_Scan(s, 0);
        scan.counts(j, i, 1) = 1000;
        VTL_TYPE vtl = Job(32, 16);
        DIFFPAT_E_TYPE p;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(GET_POWDER_PATTERN(vtl, scan, p));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "    Vertical Integration between cells:    1  32\n");
        const double t = Cell_Tth(s, j, i);
        // Position in steps from the first point. The whole part selects the pair of points, the
        // fraction f how the count is split.
        const double pos = (t - p.xmin) / p.step;
        const auto raw = Raw_Y(p, 1.0);
        // A cell at or past the last point has no right-hand neighbour to share with, so it must
        // be dropped whole, not added to the end point. Row 32, column 40 is raised about 0.03
        // degrees above its gamma of 42.23, which can carry it past the end.
        if (pos < 0 || pos >= p.num_points - 1) {
            EXPECT_EQ(std::accumulate(raw.begin(), raw.end(), 0.0), 0.0) << j << " " << i;
            continue;
        }
        // Number of the lower point counted from 1, so the pair has indices k - 1 and k. For pos
        // 0.3, k is 1 and points 0 and 1 receive 700 and 300 counts.
        const int k = int(pos) + 1;
        const double f = pos - std::floor(pos);
        EXPECT_NEAR(raw[std::size_t(k - 1)], (1 - f) * 1000, 0.5) << j << " " << i;
        EXPECT_NEAR(raw[std::size_t(k)], f * 1000, 0.5) << j << " " << i;
        EXPECT_NEAR(std::accumulate(raw.begin(), raw.end(), 0.0), 1000.0, 1e-2);
        // the variances: (1 - f)^2 and f^2 of the count, scaled as y
        const double s1 = 1.0 / Last_Point_Weights()[std::size_t(k - 1)];
        // The variance of a count is the count itself, so a share enters squared: f = 0.3 gives
        // 0.49 * 1000 = 490 before scaling. The weight also enters squared, because y is divided
        // by it once.
        EXPECT_NEAR(p.sigma[std::size_t(k - 1)], (1 - f) * (1 - f) * 1000 * s1 * s1, 1e-2 * p.sigma[std::size_t(k - 1)]);
        // points that received nothing positive
        for (std::size_t q = 0; q < p.y.size(); ++q)
            if (int(q) != k - 1 && int(q) != k) {
                EXPECT_EQ(p.y[q], 0.0f);
                // The variance of an empty point is 1, not 0, so dividing by it stays defined.
                EXPECT_EQ(p.sigma[q], 1.0f);
            }
        // The title comes from the scan's filcod and the wavelength from Current_Instrm. The
        // numbers must arrive unchanged, hence the exact comparisons.
        EXPECT_EQ(p.title, "Integration of scan 012345");
        EXPECT_EQ(p.conversion[0], 2.5f);
        EXPECT_EQ(p.sample_temp, 10.0f);
        EXPECT_EQ(p.setpoint_temp, 12.0f);
    }
}

// Adds up by hand the cells that should count, then demands the same total from the pattern.
// Sharing between points may move intensity but must neither lose nor create it.
TEST(PolvexIntegration, SumOfCountedCellsNegativeCountsAndMonitor) {
    Det_Setup s;
    Set_Instrument(s);
    // The fixed seed gives the same counts on every run.
    std::mt19937 rng(35);
    NEXUS_TYPE scan = Make_Scan(s, 0, 500.0f);
    double total = 0;
    for (int i = 1; i <= s.nx; ++i)
        for (int j = 1; j <= s.nz; ++j) {
            // Range -20 to 179.
            int c = int(rng() % 200) - 20;  // some negative: not used
            scan.counts(j, i, 1) = c;
            if (j >= 11 && j <= 20 && c >= 0) total += c;
        }
    // a user axis wide enough for every cell
    VTL_TYPE vtl = Job(10, 16);
    // The flag makes the integration take the shared TTH_AXIS filled by the next line instead of
    // an axis derived from the detector. Both are needed.
    vtl.is_tth_axis = true;
    // The maximum comes first, then the minimum and the step: (60 - 20) / 0.1 + 1 = 401 points.
    // The cells lie near 38 to 42 degrees, so none falls off an end and the totals can match.
    GET_TTH_AXIS(60.0f, 20.0f, 0.1f);
    DIFFPAT_E_TYPE p;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(GET_POWDER_PATTERN(vtl, scan, p));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "    Vertical Integration between cells:   11  20\n");
    // monitor factor 1000 / 500
    const auto raw = Raw_Y(p, 2.0);
    EXPECT_NEAR(std::accumulate(raw.begin(), raw.end(), 0.0), total, 1e-4 * total);
    EXPECT_EQ(p.num_points, 401);
    EXPECT_EQ(p.xmin, 20.0f);
    EXPECT_EQ(p.x, TTH_AXIS);
}

// One counted cell in column 3 shows the order: it appears near 37.99 degrees when column 1 is at
// the low end and near 42.01 when the columns are turned.
TEST(PolvexIntegration, ColumnOrder) {
    Det_Setup s;
    struct Case {
        const char* ordering;
        const char* frame;
        bool flip;
    };
    // The stored column 1 is the left one only when the ordering names
    // "left" (in any case): "unknown", an empty text or one of neither side
    // count as right, as in the programs that turn the counts; a z-down
    // frame turns the columns once more.
    const Case cases[] = {{"bottom-left", "z-up", false},  {"bottom-right", "z-up", true},
                          {"bottom-right", "z-down", false}, {"top-left", "z-down", true},
                          {"unknown", "z-up", true},         {"unknown", "z-down", false},
                          {"", "z-up", true},                {"top row-major", "z-up", true},
                          {"Bottom-Left", "z-up", false},    {"BOTTOM-RIGHT", "Z-DOWN", false}};
    for (const Case& c : cases) {
        Set_Instrument(s, c.ordering, c.frame);
        NEXUS_TYPE scan = Make_Scan(s, -1);
        scan.counts(16, 3, 1) = 100;  // column 3 near the low end unless flipped
        VTL_TYPE vtl = Job(32, 16);
        vtl.is_tth_axis = true;
        // The fine step puts the two possible places about 400 points apart, so a wrong order
        // leaves the tested points at zero.
        GET_TTH_AXIS(60.0f, 20.0f, 0.01f);
        DIFFPAT_E_TYPE p;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(GET_POWDER_PATTERN(vtl, scan, p));
        testing::internal::GetCapturedStdout();
        const double t = Cell_Tth(s, 16, 3, c.flip);
        // For 37.995 degrees this is int(1799.5) + 1 = 1800, so indices 1799 and 1800 are tested.
        // Their sum is used because the split between them does not matter here.
        const int k = int((t - 20.0) / 0.01) + 1;
        EXPECT_GT(p.y[std::size_t(k - 1)] + p.y[std::size_t(k)], 0.0f) << c.ordering << " " << c.frame;
    }
}

TEST(PolvexIntegration, AlignKeepsTheFirstAxis) {
    Det_Setup s;
    Set_Instrument(s);
    for (bool align : {false, true}) {
        // The same job object goes through both integrations, since the axis kept from the first
        // scan is signalled through it.
        VTL_TYPE vtl = Job(4, 16);
        vtl.align = align;
        DIFFPAT_E_TYPE p1, p2;
        Det_Setup s2 = s;
        s2.gamma = 45.0f;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(GET_POWDER_PATTERN(vtl, Make_Scan(s, 1), p1));
        EXPECT_EQ(vtl.is_tth_axis, align);
        ASSERT_TRUE(GET_POWDER_PATTERN(vtl, Make_Scan(s2, 1), p2));
        testing::internal::GetCapturedStdout();
        // Done partly in single precision so that the limits agree to within EXPECT_FLOAT_EQ:
        // 0.078 rad is about 4.469 degrees, and the first axis starts near 37.766 with one point
        // for each of the 40 columns.
        const float w = float(double(float(39) * 2.0f / 1000.0f) * Deg);
        EXPECT_FLOAT_EQ(p1.xmin, 40.0f - 0.5f * w);
        EXPECT_EQ(p1.num_points, 40);
        if (align) {
            // The second scan is centred 5 degrees higher, yet its points must be identical to the
            // first scan's; otherwise the patterns could not be added point by point.
            EXPECT_EQ(p2.x, p1.x);
        } else {
            EXPECT_FLOAT_EQ(p2.xmin, 45.0f - 0.5f * w);
        }
    }
}

TEST(PolvexIntegration, SkippedScans) {
    Det_Setup s;
    // The spoil function may change the scan, the job or the global instrument, and each case
    // breaks one condition.
    struct Case {
        const char* what;
        std::function<void(NEXUS_TYPE&, VTL_TYPE&)> spoil;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"rows", [](NEXUS_TYPE& n, VTL_TYPE&) { n.nz = 31; },
         "    Detector rows of the scan differ from the instrument (31 rows, not 32): scan skipped\n"},
        {"monitor zero", [](NEXUS_TYPE& n, VTL_TYPE&) { n.monitor(1) = 0; },
         "    Monitor of frame 1 missing or zero: scan skipped\n"},
        {"no monitor", [](NEXUS_TYPE& n, VTL_TYPE&) { n.monitor.release(); },
         "    Monitor of frame 1 missing or zero (entry0/data_scan/scanned_variables/variables_names/name holds no "
         "Monitor1 or monitor_1): scan skipped\n"},
        {"one column", [](NEXUS_TYPE& n, VTL_TYPE&) {
             // One column has no angular span, as nx - 1 is 0. The counts are resized too, so that
             // the array still matches the header.
             n.nx = 1;
             n.counts.allocate({32, 1, 1});
         }, "    Detector geometry gives no two theta axis: scan skipped\n"},
        {"zero distance", [](NEXUS_TYPE&, VTL_TYPE&) { Current_Instrm.dist = 0; },
         "    Detector geometry gives no two theta axis: scan skipped\n"},
        {"zero spacing", [](NEXUS_TYPE&, VTL_TYPE&) { Current_Instrm.cathode_gap = 0; },
         "    Detector geometry gives no two theta axis: scan skipped\n"},
        {"band above", [](NEXUS_TYPE&, VTL_TYPE& v) { v.rect_centre = 80; },
         "    Integration area outside the detector (rectangle 4 80: rows 78 to 81, the detector's 1 to 32): scan "
         "skipped\n"},
        // a band below the detector is no band of its first row
        {"band below", [](NEXUS_TYPE&, VTL_TYPE& v) { v.rect_centre = -1000; },
         "    Integration area outside the detector (rectangle 4 -1000: rows -1002 to -999, the detector's 1 to 32): "
         "scan skipped\n"},
        {"band ending below row 1", [](NEXUS_TYPE&, VTL_TYPE& v) { v.rect_centre = -1; },
         "    Integration area outside the detector (rectangle 4 -1: rows -3 to 0, the detector's 1 to 32): scan "
         "skipped\n"},
    };
    for (const Case& c : cases) {
        // Must run for every case, because some spoil functions put zeros into the shared
        // instrument.
        Set_Instrument(s);
        NEXUS_TYPE scan = Make_Scan(s, 1);
        VTL_TYPE vtl = Job(4, 16);
        c.spoil(scan, vtl);
        DIFFPAT_E_TYPE p;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(GET_POWDER_PATTERN(vtl, scan, p)) << c.what;
        // The whole output is compared, so a second message or the usual band line would fail as
        // well.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line) << c.what;
        EXPECT_EQ(p.num_points, 0) << c.what;
        // A skipped scan must not fix the axis for the scans after it.
        EXPECT_FALSE(vtl.is_tth_axis);
    }
}

// Scans a and b share gamma 40 and c is at 52, so the reusing pass meets both an unchanged and a
// changed geometry. A stale geometry would show up in the third pattern.
TEST(PolvexIntegration, ReusedGeometryEqualsFresh) {
    Det_Setup s;
    s.nz = 64;
    s.nx = 128;
    Set_Instrument(s);
    std::mt19937 rng(7);
    // The generator is captured by reference and moves on with each call, so a and b share their
    // geometry but not their counts.
    auto scan_of = [&](float gamma) {
        Det_Setup t = s;
        t.gamma = gamma;
        NEXUS_TYPE n = Make_Scan(t, 0);
        for (int32_t& c : std::span<int32_t>(n.counts.data(), n.counts.size())) c = int32_t(rng() % 1000) - 5;
        return n;
    };
    const NEXUS_TYPE a = scan_of(40.0f), b = scan_of(40.0f), c = scan_of(52.0f);
    testing::internal::CaptureStdout();
    std::vector<DIFFPAT_E_TYPE> reused(3), fresh(3);
    for (bool reuse : {true, false}) {
        // A process-wide switch, so it is put back on after the loops for later tests.
        Set_Geometry_Reuse(reuse);
        auto& out = reuse ? reused : fresh;
        const NEXUS_TYPE* scans[] = {&a, &b, &c};
        for (int k = 0; k < 3; ++k) {
            // A new job for each scan, so that no axis can pass from one pattern to the next
            // through it.
            VTL_TYPE vtl = Job(40, 30);
            ASSERT_TRUE(GET_POWDER_PATTERN(vtl, *scans[k], out[std::size_t(k)]));
        }
    }
    testing::internal::GetCapturedStdout();
    Set_Geometry_Reuse(true);
    for (int k = 0; k < 3; ++k) {
        // Exact equality, without tolerance: reuse may save work but must not change a single bit
        // of the values.
        EXPECT_EQ(reused[std::size_t(k)].x, fresh[std::size_t(k)].x);
        EXPECT_EQ(reused[std::size_t(k)].y, fresh[std::size_t(k)].y);
        EXPECT_EQ(reused[std::size_t(k)].sigma, fresh[std::size_t(k)].sigma);
    }
}
