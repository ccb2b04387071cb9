// Integration pass, result files and reports: closed-form integrals of
// noise-free top hats, box growth, normalisation, failures, EDGE handling,
// the .hkl/.qev/box/mask lines and the report layouts.
#include "programs/ombrix/ombrix_integration.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "programs/ombrix/ombrix_boxes.h"
#include "programs/ombrix/ombrix_first_pass.h"
#include "programs/ombrix/ombrix_reports.h"
#include "programs/ombrix/ombrix_results.h"
#include "runtime/vtlo_listread.h"
#include "tests/ombrix/ombrix_fixtures.h"

namespace fs = std::filesystem;
using namespace vtlo;
using namespace ombrix_test;

namespace {

// What a run of both passes leaves behind. The counters hold, in order, the reflections seen, the
// STRONG ones integrated, the WEAK ones integrated, the EDGE ones and the failed ones; the texts
// are what the integration pass wrote to its three streams.
struct Pass {
    OMBRIX_PASS_COUNTERS counters{};
    OMBRIX_REFLIST list;
    std::string report, hkl, qev;
};

// Both passes over a scan.
Pass both_passes(Scan& scan, const OMBRIX_VTL_TYPE& v, OMBRIX_REFLIST list, TYPE_LIBRARY* lib = nullptr,
                 bool files = false) {
    // This library serves when the caller passes none, so that each such run starts without strong
    // peaks from an earlier one.
    TYPE_LIBRARY own;
    create_library("job", own);
    TYPE_LIBRARY& library = lib ? *lib : own;
    OMBRIX_PHASES phases;
    std::ostringstream first;
    // The test box goes into a copy, because only the first pass is meant to see this default. The
    // integration pass gets the caller's job unchanged.
    OMBRIX_VTL_TYPE v1 = v;
    if (!v1.test_box_set) {
        v1.test_box = {20, 20, 10};
        v1.test_box_set = true;
    }
    // The order matters: the first pass marks the STRONG reflections and collects their boxes in
    // the library, the averages are formed from these, and only then can the integration pass look
    // up sizes for the WEAK ones.
    first_pass_report(first, v1, scan.s, phases, library, list);
    if (v.method == "box") average_library(library);
    Pass p;
    std::ostringstream report, hkl, qev;
    // With files false the results stay in the string streams; with files true the box and mask
    // files are written as well, relative to the working folder.
    p.counters = integrate_scan_to(report, hkl, qev, v, scan.s, phases, library, list, files);
    p.list = list;
    p.report = report.str();
    p.hkl = hkl.str();
    p.qev = qev.str();
    return p;
}

// A block of 5 * 5 * 3 cells at 104 on a background of 4, centred on z 20, x 20, frame 10. The net
// sum is 75 * 100 = 7500, with no noise, so the integrals can be compared exactly.
Scan top_hat(float step = 0.1f) {
    Scan scan(40, 40, 20, 4, step);
    scan.block(18, 22, 18, 22, 9, 11, 100);
    scan.monitor(1000.0f);
    return scan;
}

}  // namespace

// The observed position of a STRONG reflection, as the .qev of K21 gives
// it: x and z in mm from the detector centre ((n + 1) / 2, the centroid
// counted from 1), the scan angle at the centroid's frame, between frames.
TEST(OmbrixIntegration, ObservedPositionFromTheCentre) {
    // With 40 pixels the centre is 20.5. The x gap is 2 and the z gap 3, so a centroid at z 20
    // gives -0.5 * 3 = -1.5 mm and one at x 20 gives -0.5 * 2 = -1.0 mm.
    instrument("K21", 40, 40);
    struct Case {
        int32_t x0, x1, z0, z1, f0, f1;
        float x_mm, z_mm, omega;
    };
    const Case cases[] = {
        {19, 22, 18, 22, 9, 11, 0.0f, -1.5f, 10.9f},      // centroid x 20.5 (the centre), z 20, frame 10
        {18, 22, 19, 22, 9, 12, -1.0f, 0.0f, 10.95f},     // frame 10.5: omega halfway between two frames
        {18, 23, 18, 23, 10, 13, 0.0f, 0.0f, 11.05f},     // frame 11.5
    };
    for (const Case& c : cases) {
        Scan scan(40, 40, 20, 4);
        scan.block(c.z0, c.z1, c.x0, c.x1, c.f0, c.f1, 100);
        scan.monitor(1000.0f);
        // The prediction is the middle of the inclusive block limits, for example (19 + 22) / 2 =
        // 20.5, so it coincides with the centroid that a uniform block must give.
        const float cx = 0.5f * float(c.x0 + c.x1), cz = 0.5f * float(c.z0 + c.z1),
                    cf = 0.5f * float(c.f0 + c.f1);
        const Pass p = both_passes(scan, job(40, 40), {reflection(cz, cx, cf)});
        ASSERT_EQ(p.list.size(), 1u);
        const TYPE_OMBRIX_REFLECTION& r = p.list[0];
        // The observed position is checked for a STRONG reflection, so a change that made the
        // block WEAK has to stop here instead of failing on the numbers below.
        ASSERT_TRUE(r.is_strong) << c.x0;
        EXPECT_FLOAT_EQ(r.centroid[2], cf);
        EXPECT_FLOAT_EQ(r.x_mm_obs, c.x_mm) << c.x0;
        EXPECT_FLOAT_EQ(r.z_mm_obs, c.z_mm) << c.x0;
        // The angle is interpolated and not taken from the nearest frame: frame 10.5 gives 10 +
        // 0.1 * 9.5 = 10.95, between 10.9 and 11.0.
        EXPECT_FLOAT_EQ(r.scan_angle, c.omega) << c.x0;
    }
}

// The requested size is the product in whole cells, but at least s + 2: 21 * 1.2 = 25.2 gives 25,
// while 5 * 1.1 = 5.5 gives 7. A factor that is not a number falls back to s + 2, so 4 gives 6.
// set_box then makes an even size odd, so that the box has a middle cell: 10 becomes 11.
TEST(OmbrixIntegration, BoxGrowth) {
    struct Case {
        int32_t s;
        float factor;
        int32_t requested, cells;
    };
    const Case cases[] = {
        {5, 1.1f, 7, 7},   {3, 1.1f, 5, 5},   {5, 2.0f, 10, 11}, {3, 2.0f, 6, 7},
        {21, 1.2f, 25, 25}, {11, 1.2f, 13, 13}, {5, 1.2f, 7, 7},
        {4, std::nanf(""), 6, 7},
    };
    // An area of 400 with the centre at 200 keeps the largest box, 25 cells, far from the limits,
    // so the cell count is that of an uncut box.
    const OMBRIX_VTL_TYPE v = job(400, 400);
    for (const Case& c : cases) {
        const int32_t g = grown_size(c.s, c.factor);
        EXPECT_EQ(g, c.requested) << c.s << " " << c.factor;
        OMBRIX_BOX b{};
        std::string code;
        set_box(v, 400, {g, g, g}, {200, 200, 200}, b, code);
        // Element 6 is the size along z; a box holds the three lower limits, the three upper
        // limits and then the three sizes, each in the order z, x, frame.
        EXPECT_EQ(b[6], c.cells);
    }
    // A product beyond the int32_t range has to end at its largest value, since converting such a
    // float to an integer is undefined in C++.
    EXPECT_EQ(grown_size(5, 1e30f), std::numeric_limits<int32_t>::max());
}

// The numbers follow from the boxes. The block of 5 x 5 x 3 grows to a peak box of 7 x 7 x 5 = 245
// cells, and this to 9 x 9 x 7 = 567 cells, which leaves 567 - 245 = 322 for the background. The
// peak sum is 245 * 4 + 7500 = 8480, and taking off 245 * 4 gives back 7500.
TEST(OmbrixIntegration, TopHatClosedForm) {
    instrument("D99", 40, 40);
    Scan scan = top_hat();
    const Pass p = both_passes(scan, job(40, 40), {reflection(20, 20, 10)});
    ASSERT_EQ(p.list.size(), 1u);
    const TYPE_OMBRIX_REFLECTION& r = p.list[0];
    ASSERT_TRUE(r.is_strong);
    EXPECT_EQ(r.peak_box, (OMBRIX_BOX{17, 17, 8, 23, 23, 12, 7, 7, 5}));
    EXPECT_EQ(r.bg_box, (OMBRIX_BOX{16, 16, 7, 24, 24, 13, 9, 9, 7}));
    EXPECT_EQ(r.peak_points, 245);
    EXPECT_EQ(r.bg_points, 322);
    EXPECT_EQ(r.peak_sum, 8480.0f);
    EXPECT_EQ(r.bg_sum, 1288.0f);
    EXPECT_EQ(r.bg_mean, 4.0f);
    EXPECT_EQ(r.intensity, 7500.0f);
    // The variance is the peak sum plus that of the subtracted background, 245 * 245 * 4 / 322,
    // which is about 745.7; sigma is then about 96.05.
    EXPECT_FLOAT_EQ(r.sigma, static_cast<float>(std::sqrt(245.0 * 245.0 * 4.0 / 322.0 + 8480.0)));
    // The Lorentz factor 0.5, the step 0.1, the job monitor 100000 and the scan monitor 1000 make
    // this 100 in round numbers. The comparison below is exact, so the order of the float
    // operations matters too.
    const float F = 0.5f * (0.1f * 100000.0f) / 1000.0f / 0.05f;
    EXPECT_EQ(r.norm_factor, F);
    EXPECT_EQ(r.norm_intensity, 7500.0f * F);
    EXPECT_EQ(r.monitor_mean, 1000.0f);
    EXPECT_EQ(p.counters, (OMBRIX_PASS_COUNTERS{1, 1, 0, 0, 0}));
    // centroid 20 on 40 pixels: half a pixel below the centre, 20.5
    EXPECT_EQ(r.x_mm_obs, -0.5f * Current_Instrm.cathode_gap);
    EXPECT_EQ(r.z_mm_obs, -0.5f * Current_Instrm.anode_gap);
    EXPECT_FLOAT_EQ(r.scan_angle, 10.9f);
    EXPECT_EQ(p.hkl, hkl_line(r, "s1") + "\n");
    EXPECT_EQ(p.qev, "");  // instrument D99 writes no .qev line

    // A decreasing scan gives the same intensities as its increasing twin.
    Scan down = top_hat(-0.1f);
    // The .hkl line holds the intensity and the predicted frame but no scan angle, so both
    // directions can give the same text. This also requires the normalisation to use the size of
    // the step without its sign.
    const Pass q = both_passes(down, job(40, 40), {reflection(20, 20, 10)});
    EXPECT_EQ(q.hkl, p.hkl);
}

// The monitor comes first, then the time. A monitor whose mean is 1 counts as not measured, so
// with a time of 2 the divisor is 2 and the factor is 0.5 * 10000 / 2 / 0.05 = 50000 instead of
// twice that.
TEST(OmbrixIntegration, NormalisationAndFailures) {
    instrument("D99", 40, 40);
    struct Case {
        const char* what;
        bool monitor, time;
        float m, t;
        int32_t status;
        const char* reason;
        float divisor;
    };
    const Case cases[] = {
        {"monitor", true, true, 1000.0f, 2.0f, 0, "", 1000.0f},
        {"monitor of mean 1 uses the time", true, true, 1.0f, 2.0f, 0, "", 2.0f},
        {"time only", false, true, 0.0f, 4.0f, 0, "", 4.0f},
        {"neither", false, false, 0.0f, 0.0f, 2, "Integration FAILED. Neither monitor nor time found.", 0},
        {"both zero", true, true, 0.0f, 0.0f, 2, "Integration FAILED. Monitor and time are zero.", 0},
    };
    for (const Case& c : cases) {
        Scan scan(40, 40, 20, 4);
        scan.block(18, 22, 18, 22, 9, 11, 100);
        // Without these calls the scan has no monitor or time at all, which gives another message
        // than values that are present but zero.
        if (c.monitor) scan.monitor(c.m);
        if (c.time) scan.time(c.t);
        const Pass p = both_passes(scan, job(40, 40), {reflection(20, 20, 10)});
        const TYPE_OMBRIX_REFLECTION& r = p.list[0];
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.reason, c.reason) << c.what;
        if (c.status == 0) {
            EXPECT_EQ(r.norm_factor, 0.5f * (0.1f * 100000.0f) / c.divisor / 0.05f) << c.what;
            EXPECT_EQ(p.counters[4], 0);
        } else {
            // A failed reflection is counted as seen and as failed, not as STRONG, although the
            // block is the same one that integrates in the other cases. It also leaves no line in
            // the .hkl text.
            EXPECT_EQ(p.counters, (OMBRIX_PASS_COUNTERS{1, 0, 0, 0, 1})) << c.what;
            EXPECT_EQ(p.hkl, "") << c.what;
        }
    }
}

// Ten background points are the least that an integration accepts. With 10 the status stays 0;
// with 9 it becomes 2, here with an empty reason, unlike the failures of monitor and time.
TEST(OmbrixIntegration, TenBackgroundPointsIntegrateNineFail) {
    for (int32_t bg : {10, 9}) {
        Scan scan(5, 20, 1, 3);
        scan.monitor(100.0f);
        OMBRIX_REFLIST list{reflection(5, 2, 1)};
        // The boxes have to be set on the list's own element, since build_mask receives the list
        // and finds the reflection there by its number, 1.
        TYPE_OMBRIX_REFLECTION& r = list[0];
        r.peak_box = {5, 1, 1, 5, 3, 1, 1, 3, 1};
        // Both boxes lie in row z 5 and start at x 1. The peak box covers x 1..3 and the
        // background box x 1..3 + bg, so exactly bg cells are left outside the peak: 13 - 3 = 10
        // or 12 - 3 = 9.
        r.bg_box = {5, 1, 1, 5, 3 + bg, 1, 1, 3 + bg, 1};
        // The three steps depend on each other: the arrays get the shape of the scan, 5 x 20 x 1,
        // the mask is marked in them, and the sums are then taken over the marked cells.
        allocate_scan_arrays(5, 20, 1, 1);
        build_mask(50.0f, 9.0f, list, 1, r.bg_box);
        get_monitor_time(scan.s, job(5, 20), r);
        EXPECT_EQ(r.bg_points, bg);
        EXPECT_EQ(r.peak_points, 3);
        EXPECT_EQ(r.status, bg == 10 ? 0 : 2);
        EXPECT_EQ(r.reason, "");
    }
}

// One strong peak at gamma 40 fills a single slot of the library with the size 9, 11, 5. A WEAK
// reflection takes its size from its slot if that holds peaks, then from weak_box if this is set,
// and else gets 20 in each direction.
TEST(OmbrixIntegration, WeakBoxes) {
    OMBRIX_VTL_TYPE v = job(400, 400);
    TYPE_LIBRARY lib;
    create_library("job", lib);
    TYPE_OMBRIX_REFLECTION strong = reflection(0, 0, 0);
    strong.gamma_calc = 40.0f;
    strong.sig_noise = 5.0f;
    strong.est_box[6] = 9, strong.est_box[7] = 11, strong.est_box[8] = 5;
    add_to_library(strong, lib);
    // The average has to be formed after the last peak is added and before the first request,
    // which reads the averaged sizes.
    average_library(lib);
    struct Case {
        const char* what;
        float gamma;
        bool use_library, weak_box_set;
        std::array<int32_t, 3> size;
    };
    const Case cases[] = {
        {"from the slot", 41.0f, true, true, {9, 11, 5}},
        {"slot without peaks, weak_box", 100.0f, true, true, {6, 7, 8}},
        {"slot without peaks, 20", 100.0f, true, false, {20, 20, 20}},
        {"nolib", 41.0f, false, false, {20, 20, 20}},
        {"one slot below gamma_min", -2.5f, true, false, {20, 20, 20}},
    };
    v.weak_box = {6, 7, 8};
    for (const Case& c : cases) {
        v.use_library = c.use_library;
        v.weak_box_set = c.weak_box_set;
        // Each prediction is rounded to the nearest cell, a half going up: z 100.5 gives 101, x
        // 50.5 gives 51 and frame 7.4 gives 7.
        TYPE_OMBRIX_REFLECTION r = reflection(100.5f, 50.5f, 7.4f);
        r.gamma_calc = c.gamma;
        std::array<int32_t, 3> centre{}, size{};
        bool ok = false;
        peak_box_request(v, lib, r, centre, size, ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(centre, (std::array<int32_t, 3>{101, 51, 7})) << c.what;
        EXPECT_EQ(size, c.size) << c.what;
    }
    // A gamma below the grid is not refused: it is given the first slot, counted from 1. That slot
    // holds no peaks here, so the last case above ends at 20.
    EXPECT_EQ(find_slot(lib, -2.5f, 0.0f)->first, 1);
}

// On k12 the reflection whose indices are those of the scan is integrated even when its box leaves
// the detector. It keeps its edge code but is not marked EDGE. The other reflection, and both on
// D99, are skipped.
TEST(OmbrixIntegration, EdgeSkippingAndTheOwnReflectionOfK12) {
    for (const char* name : {"D99", "k12"}) {
        instrument(name, 40, 40);
        // No block is added: on a flat background neither reflection is STRONG, so both take the
        // weak_box set below, the library being empty of peaks.
        Scan scan(40, 40, 20, 4);
        scan.monitor(1000.0f);
        scan.s.hkl = {1, 2, 3};
        OMBRIX_VTL_TYPE v = job(40, 40);
        v.test_box = {10, 10, 10};
        v.test_box_set = true;
        v.weak_box = {4, 4, 4};
        v.weak_box_set = true;
        // Two WEAK reflections at the lower z edge, in pixel 2: the scan's own
        // and another.
        const Pass p =
            both_passes(scan, v, {reflection(1.5f, 10, 10, {1, 2, 3}), reflection(1.5f, 30, 10, {1, 2, 4})});
        const bool k12 = std::string(name) == "k12";
        EXPECT_EQ(p.list[0].edge_code, "zd");
        EXPECT_EQ(p.list[0].is_edge, !k12) << name;
        EXPECT_TRUE(p.list[1].is_edge) << name;
        // On D99 both reflections count as EDGE. On k12 one counts as WEAK and integrated and the
        // other as EDGE, so the two always add up to the number seen.
        EXPECT_EQ(p.counters, (OMBRIX_PASS_COUNTERS{2, 0, k12 ? 1 : 0, k12 ? 1 : 2, 0})) << name;
        EXPECT_NE(p.report.find("\n    EDGE reflection! Reflection will not be integrated.\n\n    EDGE code: zd\n"),
                  std::string::npos);
        // The intensity over a flat background is zero, yet the integrated reflection still gets
        // its .hkl line.
        EXPECT_EQ(p.hkl.empty(), !k12) << name;
        // The first line is the heading and EDGE reflections are left out, so one line means that
        // there was nothing to list.
        const auto bxp = box_lines(p.list, "box", false);
        EXPECT_EQ(bxp.size(), k12 ? 2u : 1u) << name;
    }
}

// With these methods the pass still reports the class from the first pass, but it builds no mask
// and integrates nothing. Only the first counter moves, and the box file has its heading alone.
TEST(OmbrixIntegration, OtherMethodsWriteOnlyHeadings) {
    instrument("D99", 40, 40);
    for (const char* method : {"ell", "pro"}) {
        Scan scan = top_hat();
        OMBRIX_VTL_TYPE v = job(40, 40);
        v.method = method;
        // The first reflection sits on the block and the second on bare background, so that both
        // classes appear in the report.
        const Pass p = both_passes(scan, v, {reflection(20, 20, 10), reflection(30, 5, 3)});
        EXPECT_EQ(p.hkl, "");
        EXPECT_EQ(p.counters, (OMBRIX_PASS_COUNTERS{2, 0, 0, 0, 0}));
        EXPECT_NE(p.report.find("\n    This reflection was classified as STRONG in first pass\n"), std::string::npos);
        EXPECT_NE(p.report.find("\n    This reflection was classified as WEAK in first pass\n"), std::string::npos);
        EXPECT_EQ(p.report.find("INTEGRATION:"), std::string::npos);
        EXPECT_EQ(p.report.find("MASK:"), std::string::npos);
        EXPECT_EQ(box_lines(p.list, method, false).size(), 1u);
    }
}

// The box and mask files of a scan, in a folder of their own.
TEST(OmbrixIntegration, BoxAndMaskFiles) {
    // The process number keeps test programs that run at the same time out of each other's folder;
    // what an earlier process with the same number left there is removed first.
    const fs::path dir = fs::temp_directory_path() / ("ombrix_int_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const fs::path here = fs::current_path();
    for (const char* method : {"box", "pro"}) {
        fs::create_directories(dir / "Boxes");
        // No Masks folder is made for "pro", so a pass that tried to write a mask would fail and
        // set the error flag checked below.
        if (std::string(method) != "pro") fs::create_directories(dir / "Masks");
        // The file names are relative, as in Boxes/s1.bxp, so the working folder decides where
        // they go.
        fs::current_path(dir);
        instrument("D99", 40, 40);
        Scan scan = top_hat();
        OMBRIX_VTL_TYPE v = job(40, 40);
        v.method = method;
        Ombrix_Program_Error.clear();
        const Pass p = both_passes(scan, v, {reflection(20, 20, 10), reflection(20, 27, 10, {4, 5, 6})}, nullptr, true);
        EXPECT_FALSE(Ombrix_Program_Error.flag) << Ombrix_Program_Error.msg;
        EXPECT_TRUE(fs::exists("Boxes/s1.bxp"));
        EXPECT_TRUE(fs::exists("Boxes/s1.bxb"));
        EXPECT_EQ(fs::exists("Masks/s1.msk"), std::string(method) == "box");
        if (std::string(method) == "box") {
            // The mask file decoded equals the scan mask.
            std::ifstream in("Masks/s1.msk");
            std::string line;
            std::getline(in, line);
            EXPECT_EQ(line, "OMBRIX Mask");
            // This is the mask the pass just left in shared storage, so it has to be compared
            // before another pass replaces it.
            const OMBRIX_SCAN_MASK& m = scan_mask();
            std::vector<uint8_t> decoded(m.cells.size(), 0);
            int lines = 0;
            // Each line holds a frame and a z, both counted from 0, followed by pairs of x limits
            // of which the second is excluded: "9 12" marks 9, 10 and 11. The cells are stored
            // with z running fastest, then x, then the frame.
            while (std::getline(in, line)) {
                std::istringstream ws(line);
                int f = 0, z = 0, a = 0, b = 0;
                ws >> f >> z;
                while (ws >> a >> b)
                    for (int x = a; x < b; ++x)
                        decoded[static_cast<std::size_t>(z + m.nz * (x + static_cast<int64_t>(m.nx) * f))] = 1;
                ++lines;
            }
            // Without this check an empty file would match an empty mask and the comparison would
            // prove nothing.
            EXPECT_GT(lines, 0);
            EXPECT_EQ(decoded, m.cells);
        }
        // The old folder is restored before the removal, as the process would otherwise be left in
        // a folder that no longer exists and relative names would fail.
        fs::current_path(here);
        fs::remove_all(dir);
    }
    // A box file that cannot be written stops the run.
    Ombrix_Program_Error.clear();
    OMBRIX_REFLIST none;
    // Only the part after the slash goes into the file name, hence Boxes/such.bxp. The failure
    // relies on the working folder having no Boxes folder, since the empty list alone is no reason
    // to fail.
    EXPECT_FALSE(write_boxes("no/such", none, "box"));
    EXPECT_TRUE(Ombrix_Program_Error.flag);
    EXPECT_EQ(Ombrix_Program_Error.msg, "write_boxes: cannot write the file Boxes/such.bxp: No such file or directory"
                                        "; none of the results of this run was put in place");
}

TEST(OmbrixResults, HklLines) {
    TYPE_OMBRIX_REFLECTION r = reflection(12.5f, 100.25f, 3.0f, {1, -2, 3});
    r.is_strong = true;
    r.norm_intensity = 1234.5f;
    r.norm_sigma = 12.25f;
    r.phase_index = 2;
    r.domain_index = 3;
    EXPECT_EQ(hkl_line(r, "scan_7  "),
              "   1.000  -2.000   3.000 1234.50   12.25   2   3    11.500     99.250      2.000 scan_7     S");
    // a file code with a blank ("my data/scan F.nxs") quoted, as user.hkl
    // reads a name: the line splits into its twelve values, the name read
    // back whole by the list-directed reader
    {
        const std::string line = hkl_line(r, "scan F");
        EXPECT_EQ(line, "   1.000  -2.000   3.000 1234.50   12.25   2   3    11.500     99.250      2.000 \"scan F\"     S");
        std::array<float, 3> hkl{};
        float i = 0, sig = 0, z = 0, x = 0, f = 0;
        int32_t phase = 0, domain = 0;
        std::string name, kind;
        ASSERT_TRUE(List_Read(line, hkl, i, sig, phase, domain, z, x, f, name, kind).ok()) << line;
        EXPECT_EQ(name, "scan F");
        EXPECT_EQ(kind, "S");
    }
    r.is_strong = false;
    // A WEAK reflection without a positive intensity is written as 0.00 with a sigma of 1.00,
    // whatever its own sigma; here that is 12.25.
    for (float i : {-3.5f, 0.0f}) {
        r.norm_intensity = i;
        EXPECT_EQ(hkl_line(r, "s"), "   1.000  -2.000   3.000    0.00    1.00   2   3    11.500     99.250      2.000 s     W");
    }
    // The intensity and sigma keep their eight columns and never fill them:
    // a value F8.2 writes in all eight is written in the most precise form
    // of seven, after a blank, so that the line splits at blanks into its
    // twelve fields and each value reads back.
    struct Case {
        float value;
        const char* field;
    };
    // The width is judged after rounding: 9999.996 would become 10000.00, eight characters, so one
    // decimal is dropped. 99999.96 with one decimal would still fill eight, so it loses all of
    // them. 1234567 with its point also fills eight and goes to five digits and an exponent,
    // 12346E2; a two-digit exponent leaves room for four digits.
    const Case cases[] = {
        {9999.99f, " 9999.99"},  {9999.996f, " 10000.0"},  {11619.54f, " 11619.5"}, {99999.96f, " 100000."},
        {123456.789f, " 123457."}, {1234567.0f, " 12346E2"}, {12345678.0f, " 12346E3"}, {1.5e9f, " 15000E5"},
        {3.0e38f, " 3000E35"},     {INFINITY, "     Inf"},
    };
    for (const Case& c : cases) {
        r.norm_intensity = c.value;
        r.norm_sigma = c.value;
        const std::string line = hkl_line(r, "s");
        EXPECT_EQ(line, std::string("   1.000  -2.000   3.000") + c.field + c.field +
                            "   2   3    11.500     99.250      2.000 s     W")
            << c.value;
        std::istringstream in(line);
        std::vector<std::string> fields;
        for (std::string f; in >> f;) fields.push_back(f);
        ASSERT_EQ(fields.size(), 12u) << line;
        // This index stands right before the intensity, so it would no longer read 3.000 if the
        // two numbers ran together.
        EXPECT_EQ(fields[2], "3.000");
        // Infinity is left out because the difference of two infinities is not a number and no
        // tolerance accepts it. For the others five digits suffice: 12346E2 is 1234600, about
        // 2.7e-5 away from 1234567 in relative terms.
        if (std::isfinite(c.value)) {
            EXPECT_NEAR(std::stod(fields[3]), c.value, 5e-5 * c.value) << line;
        }
    }
}

// The instrument and the geometry together choose the layout: x and z in mm for the first two
// cases, the centroid in pixels, z before x, for the next two. The K5 line has nu and a zero in
// place of chi and phi. Other pairs give no line, and a blank after the instrument name does no
// harm.
TEST(OmbrixResults, QevLayouts) {
    TYPE_OMBRIX_REFLECTION r = reflection(12.5f, 100.25f, 3.0f, {1, -2, 3});
    r.x_mm_obs = -11.5f, r.z_mm_obs = 4.25f, r.gamma_det = 45.0f, r.scan_angle = 12.3f, r.chi_scan = 90.0f,
    r.phi_scan = -30.0f, r.nu_det = 7.5f, r.centroid = {13.0f, 101.5f, 3.2f};
    r.norm_intensity = 123456.789f, r.norm_sigma = 99.5f;
    NEXUS_TYPE scan;
    scan.filcod = "sc1";
    struct Case {
        const char* name;
        const char* geometry;
        const char* line;  // nullptr: none
    };
    const Case cases[] = {
        // an intensity that F8.2 does not give back is written whole, in a
        // wider field, set apart from the file code
        {"K21", "MT", "   1.000  -2.000   3.000  -11.50    4.25   45.00   12.30   90.00  -30.00 sc1 123456.79   99.50"},
        {"Calbrin ", "NB", "   1.000  -2.000   3.000  -11.50    4.25   45.00   12.30   90.00  -30.00 sc1 123456.79   99.50"},
        {"k12", "4C", "   1.000  -2.000   3.000   13.00  101.50   45.00   12.30   90.00  -30.00 sc1 123456.79   99.50"},
        {"K5", "NB", "   1.000  -2.000   3.000   13.00  101.50   45.00   12.30    7.50    0.00 sc1 123456.79   99.50"},
        {"k12", "MT", nullptr},
        {"D19", "4C", nullptr},
    };
    for (const Case& c : cases) {
        scan.geometry = c.geometry;
        std::string line;
        // The return value tells whether the pair has a layout; the text is compared only when one
        // is expected.
        const bool written = qev_line(r, scan, c.name, line);
        EXPECT_EQ(written, c.line != nullptr) << c.name << " " << c.geometry;
        if (c.line) {
            EXPECT_EQ(line, c.line) << c.name << " " << c.geometry;
        }
    }
    // Values the readers of reflection lines take back (numbers split at
    // blanks, no exponent): one that fills its field set apart, one F8.2
    // cannot hold written whole, one that fits as it stands.
    struct Tail {
        float intensity, sigma;
        const char* tail;
    };
    // a file code with a blank, quoted: the intensity and sigma still read
    // after it
    {
        // The quoted name goes into a copy, so that scan keeps the three-letter code on which the
        // column count of the last loop rests.
        NEXUS_TYPE blank = scan;
        blank.filcod = "scan F";
        blank.geometry = "MT";
        std::string line;
        ASSERT_TRUE(qev_line(r, blank, "K21", line));
        EXPECT_EQ(line,
                  "   1.000  -2.000   3.000  -11.50    4.25   45.00   12.30   90.00  -30.00 \"scan F\" 123456.79   99.50");
    }
    // 54321.50 takes all eight columns, so one more blank goes in front, as it does for -1234.50.
    // 1234.50 takes seven and needs none, its column already starting with a blank.
    const Tail tails[] = {{12345678.0f, 54321.5f, " 12345678. 54321.50"},
                          {1234.5f, 12.25f, " 1234.50   12.25"},
                          {-1234.5f, 3.5f, " -1234.50    3.50"}};
    scan.geometry = "4C";
    for (const Tail& t : tails) {
        r.norm_intensity = t.intensity;
        r.norm_sigma = t.sigma;
        std::string line;
        ASSERT_TRUE(qev_line(r, scan, "K21", line));
        // The tail starts after nine fields of eight columns and the four characters of " sc1": 9
        // * 8 + 4 = 76.
        EXPECT_EQ(line.substr(76), std::string(t.tail)) << t.intensity;
    }
}

// Limits are written counted from 0 and regrouped by axis: the z limits 90 and 110 become 89 and
// 109, side by side. Reflections that failed, with status 2, or that are EDGE get no line, so one
// of the three remains under the heading.
TEST(OmbrixResults, BoxAndMaskLines) {
    OMBRIX_REFLIST list{reflection(100, 100, 5, {1, 2, 3}), reflection(1, 1, 1), reflection(1, 1, 1)};
    list[0].peak_box = {90, 80, 3, 110, 120, 7, 21, 41, 5};
    list[0].bg_box = {88, 78, 2, 112, 122, 8, 25, 45, 7};
    list[1].status = 2;
    list[2].is_edge = true;
    const auto p = box_lines(list, "box", false), b = box_lines(list, "box", true);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0], "       Z_i        Z_f        X_i        X_f    Frame_i    Frame_f      h      k      l");
    EXPECT_EQ(p[1], "        89        109         79        119          2          6   1.00   2.00   3.00");
    EXPECT_EQ(b[1], "        87        111         77        121          1          7   1.00   2.00   3.00");

    OMBRIX_SCAN_MASK m;
    m.nz = 3, m.nx = 256, m.nframes = 2;
    m.cells.assign(3 * 256 * 2, 0);
    // Turns positions counted from 1 into the flat index, z running fastest: z 2, x 10, frame 1 is
    // cell 1 + 3 * 9 = 28.
    auto set = [&](int z, int x, int f) { m.cells[static_cast<std::size_t>((z - 1) + 3 * ((x - 1) + 256 * (f - 1)))] = 1; };
    for (int x : {10, 11, 12, 20}) set(2, x, 1);
    // A run that ends in the last column has no empty cell after it to close it, yet it must give
    // the pair 249 256.
    for (int x = 250; x <= 256; ++x) set(3, x, 2);
    const auto l = mask_lines(m);
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[1], "    0     1     9    12    19    20");
    EXPECT_EQ(l[2], "    1     2   249   256");
    // An empty mask still gives its heading, so the file is never empty.
    m.cells.assign(m.cells.size(), 0);
    EXPECT_EQ(mask_lines(m), (std::vector<std::string>{"OMBRIX Mask"}));
}

// The entries fill two columns downwards: five reflections give the rows 1 and 3, 2 and 4, then 5
// alone. One domain in the first phase and three in the second make the four UB lines, which puts
// the table at index 11.
TEST(OmbrixReports, ScanReportTable) {
    NEXUS_TYPE scan;
    INITIALIZE_NEXUS(scan, {4, 4, 3});
    scan.scan_type = "omega";
    scan.scan_start = 10.0f, scan.scan_step = 0.1f, scan.scan_width = 0.2f;
    OMBRIX_PHASES phases;
    phases[0].ndom = 1;
    phases[1].ndom = 3;
    for (std::size_t n : {5u, 1u, 0u}) {
        OMBRIX_REFLIST list;
        for (std::size_t k = 0; k < n; ++k) {
            list.push_back(reflection(1, 1, 1, {float(k + 1), 0, 0}));
            list.back().est_box[8] = 7;
            list.back().is_strong = k == 0;
        }
        for (bool integration : {false, true}) {
            std::ostringstream out;
            write_scan_report(out, scan, phases, 2, list, integration);
            std::vector<std::string> lines;
            std::istringstream in(out.str());
            for (std::string s; std::getline(in, s);) lines.push_back(s);
            // rule, range, offsets, rule, wavelength, 4 UB lines, PSD, heading
            ASSERT_GE(lines.size(), 11u);
            std::string ub = " UB matrix, phase  1,domain  1:";
            for (int k = 0; k < 9; ++k) ub += k == 0 ? " 0.0000000" : "  0.0000000";
            EXPECT_EQ(lines[5], ub);
            EXPECT_EQ(lines[8].substr(0, 31), " UB matrix, phase  2,domain  3:");
            EXPECT_EQ(lines[10], "    N      H      K      L   GAMMA   OMEGA      NU   RANGE  PH  DM             N      H      K"
                                 "      L   GAMMA   OMEGA      NU   RANGE  PH  DM");
            // The stand-alone reflection only keeps an empty list from being indexed; with no
            // entries this text is compared with nothing.
            const std::string e1 = scan_report_entry(1, list.empty() ? reflection(0, 0, 0) : list[0], integration);
            std::vector<std::string> table(lines.begin() + 11, lines.end());
            if (n == 5) {
                // The three rows are followed by the count line, and after integration by a blank
                // line as well, hence 4 or 5.
                ASSERT_EQ(table.size(), integration ? 5u : 4u);
                EXPECT_EQ(table[0], e1 + std::string(9, ' ') + scan_report_entry(3, list[2], integration));
                EXPECT_EQ(table[1], scan_report_entry(2, list[1], integration) + std::string(9, ' ') +
                                        scan_report_entry(4, list[3], integration));
                EXPECT_EQ(table[2], scan_report_entry(5, list[4], integration));
                // The range is the frame size of the estimated box, 7, but only for a STRONG
                // reflection after integration. Before that, and for the WEAK ones, a question
                // mark stands in its place.
                EXPECT_EQ(e1, integration ? "    1   1.00   0.00   0.00   40.00    0.00    0.00       7   1   1"
                                          : "    1   1.00   0.00   0.00   40.00    0.00    0.00       ?   1   1");
                EXPECT_EQ(scan_report_entry(2, list[1], integration).substr(50, 8), "       ?");
            } else if (n == 1) {
                EXPECT_EQ(table[0], e1);
            }
            EXPECT_EQ(lines.back(), integration ? std::string("    ") + std::to_string(n) + " reflections generated"
                                                : std::string("     ") + std::to_string(n) + " reflections generated");
            if (integration) {
                EXPECT_EQ(lines[lines.size() - 2], "");
            }
        }
    }
}

TEST(OmbrixReports, WideValuesOfTheScanReportWrittenWhole) {
    // a wavelength F7.4 cannot hold, and angles F7.2 cannot: whole, never
    // asterisks
    NEXUS_TYPE scan;
    INITIALIZE_NEXUS(scan, {4, 4, 3});
    scan.scan_type = "omega";
    // The end of the range is start plus width, 10 + 123456 = 123466.00, which is nine characters
    // where F7.2 has seven.
    scan.scan_start = 10.0f, scan.scan_step = 0.1f, scan.scan_width = 123456.0f;
    // The wavelength belongs to the global instrument, so it is put back right after the report
    // for the tests that follow.
    const float wave = Current_Instrm.wave;
    Current_Instrm.wave = 1234.5f;
    OMBRIX_PHASES phases;
    std::ostringstream out;
    write_scan_report(out, scan, phases, 0, OMBRIX_REFLIST{}, false);
    Current_Instrm.wave = wave;
    EXPECT_NE(out.str().find("\n Wavelength : 1234.5000\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find(" to 123466.00   with step :"), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find('*'), std::string::npos) << out.str();
}

// The result line is framed by bars whose columns, counted from 1, have to line up with those of
// the rules above and below. The bars at 28 and 30 belong to the text !F! and so are missing from
// the rules.
TEST(OmbrixReports, FramedResultAndEdgeNote) {
    TYPE_OMBRIX_REFLECTION r = reflection(20, 21, 10, {1, 2, 3});
    r.peak_points = 245, r.bg_points = 322, r.peak_sum = 8480, r.bg_sum = 1288, r.bg_mean = 4;
    r.intensity = 7500, r.sigma = 100, r.norm_intensity = 12345678.0f, r.norm_sigma = 10.5f;
    r.peak_sum_sig = std::sqrt(8480.0f), r.bg_sum_sig = std::sqrt(1288.0f);
    r.peak_box = {17, 17, 8, 23, 23, 12, 7, 7, 5};
    r.bg_box = {16, 16, 7, 24, 24, 13, 9, 9, 7};
    std::ostringstream out;
    report_box_integration(out, r);
    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string s; std::getline(in, s);) lines.push_back(s);
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines[3], "        Box centered at x =    21.00, z =    20.00, frame =    10.00");
    EXPECT_EQ(lines[4], "        Peak box limits:       z =    17 <->    23  x =    17 <->    23  frame =     8 <->    12    "
                        "Box Size:    7   7   5");
    // a value too wide for its field written whole, as the .hkl holds it
    EXPECT_EQ(lines[14], "        Normalized integrated intensity          :12345678.00 +-     10.50");
    const std::string& result = lines[18];
    for (std::size_t col : {28u, 30u, 37u, 51u, 62u, 74u, 93u, 122u}) EXPECT_EQ(result[col - 1], '!') << col;
    // Together with the listed columns this shows that no other bar is in the line, and the length
    // below that the last bar closes it.
    EXPECT_EQ(std::count(result.begin(), result.end(), '!'), 8);
    EXPECT_EQ(result.size(), 122u);
    for (const std::string& rule : {lines[17], lines[19]}) {
        for (std::size_t col : {37u, 51u, 62u, 74u, 93u, 122u}) EXPECT_EQ(rule[col - 1], '!') << col;
    }
    EXPECT_EQ(result, " Final result for peak is  !F!**2 = !12345678.000 !  Sigma = !    10.500 !            HKL = !"
                      "   1.000   2.000   3.000    !");

    // The nearest float to 1.0e12 is 999999995904, which is why the expected texts do not show a
    // round number; 2.5e9 is held exactly.
    r.norm_intensity = 1.0e12f, r.norm_sigma = 2.5e9f;
    std::ostringstream wide;
    report_box_integration(wide, r);
    const std::string text = wide.str();
    // The text before the deviation is 68 characters long: 50 up to the colon, 15 for the number
    // and 3 for " +-". The check that follows cuts there.
    const std::size_t at = text.find("\n        Normalized integrated intensity          :999999995904.00 +-");
    ASSERT_NE(at, std::string::npos) << text;
    // the deviation written whole is set apart from its "+-", so that the
    // line never reads as a signed number
    EXPECT_EQ(text.substr(at + 1, text.find('\n', at + 1) - at - 1).substr(68), " 2500000000.00") << text;
    EXPECT_NE(text.find("!F!**2 = !999999995904.000 !  Sigma = !2500000000.000 !"), std::string::npos) << text;

    // one that fills its field as well; one that fits keeps the columns
    r.norm_intensity = 2.0e6f, r.norm_sigma = 1234567.875f;
    std::ostringstream filled;
    report_box_integration(filled, r);
    EXPECT_NE(filled.str().find("\n        Normalized integrated intensity          :2000000.00 +- 1234567.88\n"),
              std::string::npos)
        << filled.str();
    EXPECT_NE(filled.str().find("\n        Integrated intensity                     :   7500.00 +-    100.00\n"),
              std::string::npos)
        << filled.str();

    // The note takes over the code letters as they stand and needs nothing else from the
    // reflection.
    r.edge_code = "zdfu";
    std::ostringstream e;
    write_edge(e, r);
    EXPECT_EQ(e.str(), "\n    EDGE reflection! Reflection will not be integrated.\n\n    EDGE code: zdfu\n");
}

TEST(OmbrixResults, FailedWritesStopTheRun) {
    // .hkl and .qev: the pass reports the stream's failure, the file kept.
    Ombrix_Files.hkl_name = "job.hkl";
    Ombrix_Files.qev_name = "job.qev";
    // One stream at a time is broken, so each message has to name the file that belongs to it; the
    // names come from Ombrix_Files, not from the streams.
    for (const bool hkl_fails : {true, false}) {
        instrument("D99", 40, 40);
        Scan top = top_hat();
        const OMBRIX_VTL_TYPE v = job(40, 40);
        OMBRIX_VTL_TYPE v1 = v;
        v1.test_box = {20, 20, 10};
        v1.test_box_set = true;
        OMBRIX_PHASES phases;
        TYPE_LIBRARY lib;
        create_library("job", lib);
        OMBRIX_REFLIST list{reflection(20, 20, 10)};
        std::ostringstream first, report, hkl, qev;
        // The library is not averaged here: the only reflection sits on the block and is STRONG,
        // so no WEAK size is looked up.
        first_pass_report(first, v1, top.s, phases, lib, list);
        (hkl_fails ? hkl : qev).setstate(std::ios::badbit);
        // The error record is global, so it is emptied after the first pass and before the call
        // under test; the message can then only come from the integration.
        Ombrix_Program_Error.clear();
        integrate_scan_to(report, hkl, qev, v, top.s, phases, lib, list, false);
        // a stream of no file: no system's reason to give
        EXPECT_EQ(Ombrix_Program_Error.msg, std::string(hkl_fails ? "write_hkl: cannot write the file job.hkl"
                                                                  : "write_qev: cannot write the file job.qev") +
                                                "; none of the results of this run was put in place");
    }

    // The report files of both passes, without their folder.
    const fs::path dir = fs::temp_directory_path() / ("ombrix_fail_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path here = fs::current_path();
    // The new folder holds no Info folder, so opening either report fails and the message carries
    // the system's reason, unlike that of the string streams above.
    fs::current_path(dir);
    instrument("D99", 40, 40);
    Scan scan = top_hat();
    OMBRIX_VTL_TYPE v = job(40, 40);
    OMBRIX_PHASES phases;
    TYPE_LIBRARY lib;
    create_library("job", lib);
    OMBRIX_REFLIST list{reflection(20, 20, 10)};
    Ombrix_Program_Error.clear();
    first_pass(v, scan.s, phases, lib, list);
    EXPECT_EQ(Ombrix_Program_Error.msg, "first_pass: cannot write the file Info/s1_first_pass.dat: No such file or "
                                        "directory; none of the results of this run was put in place");
    // Without this the message of the first pass would still be in the record when the second one
    // is checked.
    Ombrix_Program_Error.clear();
    integrate_scan(v, scan.s, phases, lib, list);
    EXPECT_EQ(Ombrix_Program_Error.msg, "integrate_scan: cannot write the file Info/s1_integration.dat: No such file "
                                        "or directory; none of the results of this run was put in place");
    // The working folder and the error record are shared by the whole test program, so both are
    // put back for the tests that run later.
    fs::current_path(here);
    fs::remove_all(dir);
    Ombrix_Program_Error.clear();
}
