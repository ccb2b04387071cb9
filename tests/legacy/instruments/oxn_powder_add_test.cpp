// Addition of powder numors into one pattern: the K8 and K2C spline adders on
// hand-made numors and calibrations, the dispatcher by instrument, the shapes
// and values refused, and the parallel loops against one thread.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "legacy/diffraction_patterns/vtlo_diffraction_patterns.h"
#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"
#include "tests/support/thread_share.h"

using namespace vtlo_legacy;

namespace {

// A K8 numor: module m, cell k counts 100 m + k; the first cell of module 1
// at two-theta a.
POWDER_NUMOR_TYPE K8_Numor(int32_t numor, float a, float monitor = 1000.0f, const char* instrm = "K8") {
    // The counts name their origin: 308 can only be module 3, cell 8. This lets a test read from a
    // pattern value which cell landed on a grid point.
    POWDER_NUMOR_TYPE p;
    p.numor = numor;
    p.instrm = instrm;
    p.title = "k8 title";
    p.header = "k8 header";
    p.monitor = monitor;
    p.time = 60.0f;
    p.wave = 2.52f;
    p.environment = {300.0f, 299.0f, 298.0f, 0.0f, 0.0f};
    p.npixels = 64;
    p.nframes = 9;
    p.tmc_ang = vtlo::Col_Matrix<float>(3, 1, 0.0f);
    // Row 3 of tmc_ang holds two-theta. The matrices are indexed from 1, row first, so this is the
    // third row of the single column.
    p.tmc_ang(3, 1) = a;
    p.counts = vtlo::Col_Matrix<float>(64, 9, 0.0f);
    for (int m = 1; m <= 9; ++m)
        for (int k = 1; k <= 64; ++k) p.counts(k, m) = static_cast<float>(100 * m + k);
    return p;
}

// A neutral calibration: no offsets, efficiency 1, all cells in use. Tests change single entries
// to isolate one effect. posx is a vector indexed from 0, while effic and active are indexed from
// 1 as (cell, module).
CALIBRATION_DETECTOR_TYPE K8_Calibration() {
    CALIBRATION_DETECTOR_TYPE c;
    c.name = "K8";
    c.ndet = 9;
    c.npoints = 64;
    c.posx.assign(9, 0.0f);
    c.effic = vtlo::Col_Matrix<float>(64, 9, 1.0f);
    c.active = vtlo::Col_Matrix<int32_t>(64, 9, 1);
    return c;
}

// A K2C numor of nc detectors and nf frames from two-theta t0 by dt: detector
// c, frame r counts 1000 c + r, frame monitor 500 + r.
POWDER_NUMOR_TYPE K2C_Numor(int32_t numor, int nc, int nf, float t0, float dt) {
    POWDER_NUMOR_TYPE p;
    p.numor = numor;
    p.instrm = "K2C";
    p.title = "k2c";
    p.header = "h";
    p.time = 10.0f;
    p.npixels = nc;
    p.nframes = nf;
    p.tmc_ang = vtlo::Col_Matrix<float>(3, nf, 0.0f);
    p.counts = vtlo::Col_Matrix<float>(nc, nf, 0.0f);
    // Unlike K8, each frame carries its own monitor in row 2 and its own two-theta in row 3; the
    // numor's monitor field is not set here.
    for (int r = 1; r <= nf; ++r) {
        p.tmc_ang(1, r) = 1.0f;
        p.tmc_ang(2, r) = static_cast<float>(500 + r);
        p.tmc_ang(3, r) = t0 + static_cast<float>(r - 1) * dt;
        for (int c = 1; c <= nc; ++c) p.counts(c, r) = static_cast<float>(1000 * c + r);
    }
    return p;
}

// Each detector counts as one cell, so effic and active have a single row and are addressed as (1,
// detector).
CALIBRATION_DETECTOR_TYPE K2C_Calibration(int nc) {
    CALIBRATION_DETECTOR_TYPE c;
    c.name = "K2C";
    c.ndet = nc;
    c.npoints = 1;
    c.posx.assign(static_cast<std::size_t>(nc), 0.0f);
    c.effic = vtlo::Col_Matrix<float>(1, nc, 1.0f);
    c.active = vtlo::Col_Matrix<int32_t>(1, nc, 1);
    return c;
}

// Only trailing padding is trimmed. Many of the messages begin with a blank, and the expected
// texts must include it.
void Expect_Message(const std::string& text) {
    EXPECT_TRUE(Instrm_Error);
    EXPECT_EQ(Instrm_Error_Message.Trimmed(), text);
}

// A grid point that no curve reached has Sigma 1, not 0, so zero contributions is what tells it
// from a measured point.
void Expect_Empty_Point(const DIFFRACTION_PATTERN_TYPE& p, int32_t i) {
    EXPECT_EQ(p.Y(i), 0.0f) << i;
    EXPECT_EQ(p.Sigma(i), 1.0f) << i;
    EXPECT_EQ(p.Point_Contributions(i), 0) << i;
}

// The grid point of two-theta x on a K8 grid from 10.0.
int32_t K8_Point(float x) { return static_cast<int32_t>(std::lround((x - 10.0f) / 0.125f)) + 1; }

}  // namespace

// The grid runs from the first cell of module 1 to the last cell of module 9: 10 + 8 * 15 + 63 *
// 0.125 = 137.875, which gives 127.875 / 0.125 + 1 = 1024 points.
TEST(K8Addition, OneNumorOnItsCells) {
    const std::vector<POWDER_NUMOR_TYPE> list{K8_Numor(4711, 10.0f)};
    DIFFRACTION_PATTERN_TYPE p;
    p.Title = "old";
    Adding_Numors_K8_DiffPattern(list, 1, {true}, p);
    ASSERT_FALSE(Instrm_Error) << Instrm_Error_Message.Trimmed();
    ASSERT_EQ(p.Npoints, 1024);
    EXPECT_EQ(p.X_Min, 10.0f);
    EXPECT_EQ(p.X_Max, 137.875f);
    EXPECT_EQ(p.Step, 0.125f);
    EXPECT_EQ(p.Title.Trimmed(), "k8 title, Instr: K8, Header:k8 header");
    EXPECT_EQ(p.Instrument_Text.Trimmed(), "K8");
    EXPECT_EQ(p.Pattern_Kind.Trimmed(), "neutrons_cw");
    EXPECT_EQ(p.Scattering_Variable.Trimmed(), "2theta");
    EXPECT_EQ(p.Monitor, 1000.0f);
    EXPECT_EQ(p.Count_Time, 60.0f);
    EXPECT_EQ(p.Conversion(1), 2.52f);
    // The sample temperature comes from the third environment value and the setpoint from the
    // first; the second, 299, is not used for either.
    EXPECT_EQ(p.Sample_Temperature, 298.0f);
    EXPECT_EQ(p.Setpoint_Temperature, 300.0f);
    EXPECT_EQ(p.Norm_Monitor, 0.0f);
    for (int m = 1; m <= 9; ++m) {
        for (int k = 1; k <= 64; ++k) {
            // Modules start 15 degrees apart and cells 0.125 apart. Module 3, cell 8 lies at
            // 40.875, which is point 247 + 1 = 248 and must hold 308.
            const int32_t i = K8_Point(10.0f + 15.0f * static_cast<float>(m - 1) + 0.125f * static_cast<float>(k - 1));
            EXPECT_EQ(p.X(i), static_cast<float>(i - 1) * 0.125f + 10.0f);
            EXPECT_FLOAT_EQ(p.Y(i), static_cast<float>(100 * m + k)) << m << " " << k;
            // Sigma holds a variance, not a standard deviation: for a raw count it equals the
            // count itself.
            EXPECT_FLOAT_EQ(p.Sigma(i), static_cast<float>(100 * m + k));
            EXPECT_EQ(p.Point_Contributions(i), 1);
        }
    }
    // A module covers 7.875 degrees of its 15, so gaps remain. Module 1 ends at 17.875 and module
    // 2 starts at 25, which makes 18.0 and 24.875 the first and last empty points between them;
    // 33.0 follows the end of module 2 at 32.875.
    for (const float x : {18.0f, 24.875f, 33.0f}) Expect_Empty_Point(p, K8_Point(x));
    // The minimum is 0 because the empty gap points take part in it, although the smallest count
    // is 101. The maximum is module 9, cell 64.
    EXPECT_FLOAT_EQ(p.Y_Min, 0.0f);
    EXPECT_FLOAT_EQ(p.Y_Max, 964.0f);

    // Listed twice: two contributions a covered point, sigma halved.
    const std::vector<POWDER_NUMOR_TYPE> twice{K8_Numor(1, 10.0f), K8_Numor(2, 10.0f)};
    // The same pattern object is used again, so the results also show that nothing of the first
    // addition is carried over. Counting times add up, while the intensities are averaged.
    Adding_Numors_K8_DiffPattern(twice, 2, {true, true}, p);
    ASSERT_EQ(p.Npoints, 1024);
    EXPECT_EQ(p.Count_Time, 120.0f);
    const int32_t i = K8_Point(10.0f + 15.0f * 2 + 0.125f * 7);
    EXPECT_EQ(p.Point_Contributions(i), 2);
    EXPECT_FLOAT_EQ(p.Y(i), 308.0f);
    // The variance of a mean of two: (308 + 308) / 4 = 154.
    EXPECT_FLOAT_EQ(p.Sigma(i), 154.0f);
}

// Uses a numor monitor of 2000, so that a norm of 1000 gives a factor of 0.5 and a norm of 2000
// leaves the counts as they are.
TEST(K8Addition, BankNormalisationAndCalibration) {
    const std::vector<POWDER_NUMOR_TYPE> list{K8_Numor(1, 10.0f, 2000.0f)};
    // One module by bank; 0 and 10 select none, the grid the same.
    for (const int32_t bank : {3, 0, 10}) {
        SCOPED_TRACE(bank);
        DIFFRACTION_PATTERN_TYPE p;
        Adding_Numors_K8_DiffPattern(list, 1, {true}, p, std::nullopt, bank);
        ASSERT_FALSE(Instrm_Error);
        ASSERT_EQ(p.Npoints, 1024);
        for (int m = 1; m <= 9; ++m) {
            // One degree above the module's start is eight cells on, hence cell 9 and a count of
            // 100 m + 9.
            const int32_t i = K8_Point(10.0f + 15.0f * static_cast<float>(m - 1) + 1.0f);
            if (m == bank) {
                EXPECT_FLOAT_EQ(p.Y(i), static_cast<float>(100 * m + 9));
            } else {
                Expect_Empty_Point(p, i);
            }
        }
    }
    // norm 1000 on a monitor of 2000: counts halved, their variances alike.
    DIFFRACTION_PATTERN_TYPE q;
    Adding_Numors_K8_DiffPattern(list, 1, {true}, q, 1000.0f);
    EXPECT_EQ(q.Monitor, 1000.0f);
    EXPECT_FLOAT_EQ(q.Y(K8_Point(10.0f)), 50.5f);
    // The factor enters the variance squared: 101 * 0.5 * 0.5 = 25.25, against an intensity of
    // 50.5.
    EXPECT_FLOAT_EQ(q.Sigma(K8_Point(10.0f)), 25.25f);

    // A calibration: module offsets, an efficiency, a cell out of use.
    CALIBRATION_DETECTOR_TYPE c = K8_Calibration();
    c.posx[1] = 0.25f;       // module 2 two cells higher
    c.effic(3, 1) = 2.0f;    // cell 3 of module 1 counts double
    c.active(5, 1) = 0;      // cell 5 of module 1 not in use
    c.effic(10, 1) = 0.0f;   // an efficiency of 0: not in use either
    DIFFRACTION_PATTERN_TYPE r;
    // The norm equals the numor's monitor, so the monitor factor is 1 and every change from the
    // raw counts comes from the calibration.
    Adding_Numors_K8_DiffPattern(list, 1, {true}, r, 2000.0f, std::nullopt, &c);
    ASSERT_FALSE(Instrm_Error);
    EXPECT_FLOAT_EQ(r.Y(K8_Point(10.25f)), 103.0f / 2.0f);
    // Its variance weight takes the efficiency of the cell the bisection finds:
    // on the angle of cell 3 that is cell 2.
    EXPECT_FLOAT_EQ(r.Sigma(K8_Point(10.25f)), 103.0f / 2.0f);
    // Cell 4 has efficiency 1 and an intensity of 104, but on its angle the bisection finds cell
    // 3, whose efficiency of 2 halves the variance to 52.
    EXPECT_FLOAT_EQ(r.Sigma(K8_Point(10.375f)), 104.0f / 2.0f);
    // Above cell 5 and not above cell 6: nothing from module 1.
    Expect_Empty_Point(r, K8_Point(10.625f));
    Expect_Empty_Point(r, K8_Point(11.25f));  // above cell 10, on cell 11
    // Cell 5 itself lies between cells 4 and 6 of the spline.
    EXPECT_EQ(r.Point_Contributions(K8_Point(10.5f)), 1);
    // The spline passes through cells 4 and 6, and evenly rising counts would give 105 between
    // them. Cell 3, lowered to 51.5 by its efficiency, bends the curve away from that value.
    EXPECT_NE(r.Y(K8_Point(10.5f)), 105.0f);
    EXPECT_FLOAT_EQ(r.Y(K8_Point(25.25f)), 201.0f);  // module 2 moved by 0.25
    // Moving module 2 does not touch the end of the grid, which module 9 sets with an offset of 0.
    EXPECT_EQ(r.X_Max, 137.875f);
}

// Each bad input differs from a good one in one respect. In narrow, nframes still says 9 while
// counts has 8 columns; short_tmc lacks the row that holds two-theta.
TEST(K8Addition, Refusals) {
    const POWDER_NUMOR_TYPE good = K8_Numor(7, 10.0f);
    POWDER_NUMOR_TYPE narrow = good;
    narrow.counts = vtlo::Col_Matrix<float>(64, 8, 1.0f);
    POWDER_NUMOR_TYPE short_tmc = good;
    short_tmc.tmc_ang = vtlo::Col_Matrix<float>(2, 1, 0.0f);
    POWDER_NUMOR_TYPE silent = K8_Numor(8, 10.0f, 0.0f);
    CALIBRATION_DETECTOR_TYPE eight = K8_Calibration();
    eight.posx.resize(8);
    CALIBRATION_DETECTOR_TYPE none = K8_Calibration();
    none.active = vtlo::Col_Matrix<int32_t>(64, 9, 0);
    none.active(3, 4) = 1;  // one cell of a module is no curve
    const std::string shape = " Impossible to add the numors selected. Numor 7 does not have the shape of its instrument";
    // Only the first n entries count, and an entry without a flag is inactive, so {false, true}
    // with n = 1 and {false} with n = 2 both leave nothing to add. In "eight modules" the fitting
    // numor is inactive and the active one behind it must be the one refused.
    struct Case {
        const char* name;
        std::vector<POWDER_NUMOR_TYPE> list;
        std::vector<bool> active;
        int32_t n;
        const CALIBRATION_DETECTOR_TYPE* calib;
        std::string message;
    } cases[] = {
        {"n 0", {good}, {true}, 0, nullptr, " Number of Numors in the List was zero!"},
        {"no active entry", {good, good}, {false, false}, 2, nullptr, " Number of active Numors in the List was zero!"},
        {"flags beyond n", {good, good}, {false, true}, 1, nullptr, " Number of active Numors in the List was zero!"},
        {"short flag list", {good, good}, {false}, 2, nullptr, " Number of active Numors in the List was zero!"},
        {"eight modules", {good, narrow}, {false, true}, 2, nullptr, shape},
        {"two rows of tmc_ang", {short_tmc}, {true}, 1, nullptr, shape},
        {"zero monitor", {good, silent}, {true, true}, 2, nullptr,
         " Impossible to add the numors selected. Numor 8 has a zero monitor"},
        {"eight positions", {good}, {true}, 1, &eight,
         " Impossible to add the numors selected. The calibration does not fit the instrument"},
        {"no cell in use", {good}, {true}, 1, &none, " No detector cell in use"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DIFFRACTION_PATTERN_TYPE p;
        // The old title shows that a refused addition still resets the pattern, leaving it without
        // points or allocated arrays.
        p.Title = "old";
        Adding_Numors_K8_DiffPattern(c.list, c.n, c.active, p, std::nullopt, std::nullopt, c.calib);
        Expect_Message(c.message);
        EXPECT_TRUE(p.Title.Blank());
        EXPECT_EQ(p.Npoints, 0);
        EXPECT_FALSE(p.X.Allocated());
    }
}

TEST(K2CAddition, DetectorsBelowTheFrameAngle) {
    // 25 detectors, five frames from 150 by 0.5: the numor's detector 25 at
    // the frame's two-theta, detector 1 144 degrees below it.
    const std::vector<POWDER_NUMOR_TYPE> list{K2C_Numor(1, 25, 5, 150.0f, 0.5f)};
    // The step is the difference of the first two frame angles, 0.5. From 150 - 144 = 6 up to the
    // last frame angle, 152, that makes 146 / 0.5 + 1 = 293 points.
    DIFFRACTION_PATTERN_TYPE p;
    Adding_Numors_K2C_DiffPattern(list, 1, {true}, p);
    ASSERT_FALSE(Instrm_Error) << Instrm_Error_Message.Trimmed();
    EXPECT_EQ(p.X_Min, 6.0f);
    EXPECT_EQ(p.X_Max, 152.0f);
    EXPECT_EQ(p.Step, 0.5f);
    ASSERT_EQ(p.Npoints, 293);
    EXPECT_EQ(p.Instrument_Text.Trimmed(), "K2C");
    EXPECT_EQ(p.Monitor, 501.0f);  // the first frame's monitor, counts raw
    for (int r = 1; r <= 5; ++r) {
        // Detector 1 starts at the first grid point, so frame r falls on point r. Detector 25 lies
        // 144 degrees higher, which is 288 steps.
        const int32_t low = r, high = 288 + r;
        EXPECT_FLOAT_EQ(p.Y(low), static_cast<float>(1000 + r));
        EXPECT_FLOAT_EQ(p.Y(high), static_cast<float>(25000 + r));
        EXPECT_FLOAT_EQ(p.Sigma(high), static_cast<float>(25000 + r));
        EXPECT_EQ(p.Point_Contributions(high), 1);
    }
    Expect_Empty_Point(p, 6);  // 8.5: between detectors 1 and 2
    // An inactive first entry still gives the detector count.
    std::vector<POWDER_NUMOR_TYPE> two{K2C_Numor(1, 25, 5, 150.0f, 0.5f), K2C_Numor(2, 30, 3, 100.0f, 1.0f)};
    // The flags switch off the 25-detector entry, yet its count still applies: 24 detector steps
    // below 100 give the start at -44, and detector 25 of the second numor takes the frame angle.
    // Step and monitor come from the active numor.
    Adding_Numors_K2C_DiffPattern(two, 2, {false, true}, p);
    ASSERT_FALSE(Instrm_Error);
    EXPECT_EQ(p.X_Min, 100.0f - 144.0f);
    EXPECT_EQ(p.Step, 1.0f);
    EXPECT_EQ(p.Monitor, 501.0f);
    EXPECT_FLOAT_EQ(p.Y(p.Npoints), 25003.0f);  // the numor's detector 25 of 30
    // A later numor of one frame draws no curve and adds nothing.
    two = {two[1], K2C_Numor(3, 30, 1, 200.0f, 0.0f)};
    // The one-frame numor is acceptable only because it is not the first active one, which has to
    // supply the step. Its angle of 200 does not stretch the grid either: the end stays at 102.
    Adding_Numors_K2C_DiffPattern(two, 2, {true, true}, p);
    ASSERT_FALSE(Instrm_Error) << Instrm_Error_Message.Trimmed();
    EXPECT_EQ(p.X_Max, 102.0f);
    EXPECT_FLOAT_EQ(p.Y(p.Npoints), 30003.0f);  // all 30 detectors now
    EXPECT_EQ(p.Point_Contributions(p.Npoints), 1);
}

// The detector counts differ from each other in efficiency and offset so that a mix-up of the two
// numberings changes a checked value. With three detectors, the numor's detector c is d = 4 - c.
TEST(K2CAddition, CalibrationIndexing) {
    // Three detectors: posx(1) moves every detector, posx(d) detectors 2 on
    // (d counted from the numor's last detector); effic in the numor's
    // numbering; active in d's.
    const std::vector<POWDER_NUMOR_TYPE> list{K2C_Numor(1, 3, 3, 100.0f, 0.5f)};
    CALIBRATION_DETECTOR_TYPE c = K2C_Calibration(3);
    // The offsets place d 1 at the frame angle + 0.5, d 2 at + 0.5 - 5 and d 3 at + 0.5 - 10. Over
    // frames from 100 to 101 the grid therefore runs from 90.5 to 101.5.
    c.posx = {0.5f, -5.0f, -10.0f};
    c.effic(1, 1) = 2.0f;  // the numor's detector 1 = d 3
    c.effic(1, 3) = 4.0f;  // the numor's detector 3 = d 1
    DIFFRACTION_PATTERN_TYPE p;
    Adding_Numors_K2C_DiffPattern(list, 1, {true}, p, 1000.0f, &c);
    ASSERT_FALSE(Instrm_Error) << Instrm_Error_Message.Trimmed();
    EXPECT_EQ(p.X_Min, 90.5f);
    EXPECT_EQ(p.X_Max, 101.5f);
    EXPECT_EQ(p.Monitor, 1000.0f);
    // Turns a two-theta into a point number on this grid; 95.5 gives 10 + 1 = 11. It holds for the
    // later additions too, because d 3 stays in use and keeps the start at 90.5.
    auto at = [&](float x) { return static_cast<int32_t>(std::lround((x - 90.5f) / 0.5f)) + 1; };
    for (int r = 1; r <= 3; ++r) {
        // The variance weight takes the monitor of the frame the point's
        // bisection finds: frame r - 1 on an inner frame angle, the end frame
        // at either end.
        const float fm = static_cast<float>(500 + r), rf = static_cast<float>(r - 1) * 0.5f;
        // For frames 1, 2 and 3 this gives the monitors 501, 501 and 503: frame 2 takes its left
        // neighbour's, the end frames their own.
        const float fp = static_cast<float>(500 + (r == 3 ? 3 : std::max(r - 1, 1)));
        // d 1: the numor's detector 3 at the frame angle + 0.5.
        const float y3 = (static_cast<float>(3000 + r) * 1000.0f) / (4.0f * fm);
        EXPECT_FLOAT_EQ(p.Y(at(100.5f + rf)), y3);
        // The intensity uses the point's own frame monitor, the variance weight the monitor found
        // by the bisection. For r = 2 these are 502 and 501, so the two must not be merged into
        // one factor.
        EXPECT_FLOAT_EQ(p.Sigma(at(100.5f + rf)), 1000.0f / (4.0f * fp) * y3);
        // d 3: the numor's detector 1 at the frame angle + 0.5 - 10.
        const float y1 = (static_cast<float>(1000 + r) * 1000.0f) / (2.0f * fm);
        EXPECT_FLOAT_EQ(p.Y(at(90.5f + rf)), y1);
        EXPECT_FLOAT_EQ(p.Y(at(95.5f + rf)), (static_cast<float>(2000 + r) * 1000.0f) / fm);
    }
    // active(1, 1) false: d 1, the numor's detector 3, is out of use.
    c.active(1, 1) = 0;
    Adding_Numors_K2C_DiffPattern(list, 1, {true}, p, 1000.0f, &c);
    ASSERT_FALSE(Instrm_Error);
    // A detector out of use does not extend the grid: the upper end is now d 2 at 101 + 0.5 - 5 =
    // 96.5.
    EXPECT_EQ(p.X_Max, 96.5f);
    // So is a detector of efficiency 0 (the numor's detector 2).
    c.active(1, 1) = 1;
    // Detector 2 is the middle one in both numberings, so here the efficiency and the active flag
    // speak of the same detector.
    c.effic(1, 2) = 0.0f;
    Adding_Numors_K2C_DiffPattern(list, 1, {true}, p, 1000.0f, &c);
    ASSERT_FALSE(Instrm_Error);
    Expect_Empty_Point(p, at(95.5f));
}

// The good numor is 5 and the faulty ones are 6, so the number in a message shows that the faulty
// one was named.
TEST(K2CAddition, Refusals) {
    const POWDER_NUMOR_TYPE good = K2C_Numor(5, 4, 3, 50.0f, 1.0f);
    POWDER_NUMOR_TYPE one_frame = K2C_Numor(6, 4, 1, 50.0f, 1.0f);
    POWDER_NUMOR_TYPE same_angles = K2C_Numor(6, 4, 3, 50.0f, 0.0f);
    POWDER_NUMOR_TYPE few_cells = K2C_Numor(6, 3, 3, 50.0f, 1.0f);
    POWDER_NUMOR_TYPE short_tmc = good;
    short_tmc.numor = 6;
    short_tmc.tmc_ang = vtlo::Col_Matrix<float>(3, 2, 1.0f);
    POWDER_NUMOR_TYPE silent = good;
    silent.numor = 6;
    silent.tmc_ang(2, 3) = 0.0f;
    CALIBRATION_DETECTOR_TYPE cal = K2C_Calibration(4);
    CALIBRATION_DETECTOR_TYPE three = K2C_Calibration(3);
    CALIBRATION_DETECTOR_TYPE off = K2C_Calibration(4);
    off.active = vtlo::Col_Matrix<int32_t>(1, 4, 0);
    const std::string shape = " Impossible to add the numors selected. Numor 6 does not have the shape of its instrument";
    const std::string step = " No grid step: the first active numor needs two different frame angles";
    // The step error concerns the first active numor alone, hence one_frame stands first in its
    // case. Having fewer detectors than the first entry is refused, while more are accepted, as
    // the 30-detector numor in DetectorsBelowTheFrameAngle shows.
    struct Case {
        const char* name;
        std::vector<POWDER_NUMOR_TYPE> list;
        const CALIBRATION_DETECTOR_TYPE* calib;
        std::string message;
    } cases[] = {
        {"one frame", {one_frame, good}, nullptr, step},
        {"two equal first angles", {same_angles}, nullptr, step},
        {"fewer detectors", {good, few_cells}, nullptr, shape},
        {"frames without tmc_ang", {good, short_tmc}, nullptr, shape},
        {"zero frame monitor", {good, silent}, &cal, " Impossible to add the numors selected. Numor 6 has a zero monitor"},
        {"short calibration", {good}, &three,
         " Impossible to add the numors selected. The calibration does not fit the instrument"},
        {"no detector in use", {good}, &off, " No detector cell in use"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DIFFRACTION_PATTERN_TYPE p;
        const std::vector<bool> all(c.list.size(), true);
        Adding_Numors_K2C_DiffPattern(c.list, static_cast<int32_t>(c.list.size()), all, p, std::nullopt, c.calib);
        Expect_Message(c.message);
        EXPECT_EQ(p.Npoints, 0);
    }
    // Without a calibration the counts are raw: a zero frame monitor is no error.
    DIFFRACTION_PATTERN_TYPE p;
    // The same two numors as in the "zero frame monitor" case. There the calibration brings in a
    // division by the frame monitors; here neither a calibration nor a norm is given.
    Adding_Numors_K2C_DiffPattern({good, silent}, 2, {true, true}, p);
    EXPECT_FALSE(Instrm_Error);
}

TEST(NumorAddition, Dispatcher) {
    // The numbers are right-aligned in seven columns, and they are those of the first and last
    // active numor. The inactive 123455 at the head of the list must not appear.
    const std::string suffix = " Numors added from  123456 to  123460";
    std::vector<POWDER_NUMOR_TYPE> k8{K8_Numor(123455, 10.0f), K8_Numor(123456, 10.0f), K8_Numor(123460, 10.0f)};
    // The name is taken from the first four characters, then trimmed and put in capitals. Two
    // leading blanks still leave "K8", but with three only "K" remains and the instrument is
    // unknown.
    struct Case {
        const char* instrm;
        std::string message;  // empty: added as K8
    } cases[] = {
        {"K8", ""},
        {"k8", ""},
        {"  k8", ""},
        {"   k8", " Not Implemented for the Powder Instrument name: K"},
        {"K24S", " Not Implemented for the Powder Instrument name: K24S"},
        {"k3e", " Not Implemented for the Powder Instrument name: K3E"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.instrm);
        for (auto& p : k8) p.instrm = c.instrm;
        DIFFRACTION_PATTERN_TYPE pat;
        Legacy_Adding_Numors_DiffPattern(k8, 3, {false, true, true}, pat);
        if (c.message.empty()) {
            EXPECT_FALSE(Instrm_Error) << Instrm_Error_Message.Trimmed();
            EXPECT_EQ(pat.Npoints, 1024);
            // The title keeps the name as written, with its case and leading blanks; the capitals
            // used for choosing the adder do not reach it.
            EXPECT_EQ(pat.Title.Trimmed(), "k8 title, Instr: " + std::string(vtlo::Trim_Right(c.instrm)) +
                                               ", Header:k8 header " + suffix);
            EXPECT_EQ(pat.Point_Contributions(1), 2);
        } else {
            Expect_Message(c.message);
            EXPECT_EQ(pat.Npoints, 0);
            // An unknown instrument is refused after the pattern was reset but still gets the
            // suffix, so the title consists of the suffix alone.
            EXPECT_EQ(pat.Title.Trimmed(), " " + suffix);
        }
    }
    // Failures before the instrument is known leave no suffix.
    for (auto& p : k8) p.instrm = "    ";
    DIFFRACTION_PATTERN_TYPE pat;
    pat.Title = "old";
    // With the name blank, the list empty or no entry active, the dispatcher stops before it
    // writes a title, and the old one is gone all the same.
    Legacy_Adding_Numors_DiffPattern(k8, 3, {true, true, true}, pat);
    Expect_Message(" The Instrument name for the first active numor was empty!");
    EXPECT_TRUE(pat.Title.Blank());
    Legacy_Adding_Numors_DiffPattern(k8, 0, {true}, pat);
    Expect_Message(" Number of Numors in the List was zero!");
    EXPECT_TRUE(pat.Title.Blank());
    Legacy_Adding_Numors_DiffPattern(k8, 3, {false, false, false}, pat);
    Expect_Message(" Number of active Numors in the List was zero!");
    // A failed addition keeps the suffix; numbers past seven digits are asterisks.
    k8[0] = K8_Numor(12345678, 10.0f, 0.0f);
    // The title's seven-column field cannot hold eight digits and is filled with asterisks, while
    // the error message prints the number in full.
    Legacy_Adding_Numors_DiffPattern(k8, 1, {true}, pat);
    Expect_Message(" Impossible to add the numors selected. Numor 12345678 has a zero monitor");
    EXPECT_EQ(pat.Title.Trimmed(), "  Numors added from ******* to *******");
}

// Here the numors are summed cell by cell on one common axis, without splines: counts and monitors
// are added up first and then scaled.
TEST(NumorAddition, DispatcherSumsK2EAndK24) {
    auto numor = [](int32_t n, float wave, std::vector<float> counts) {
        POWDER_NUMOR_TYPE p;
        p.numor = n;
        p.instrm = " K2E";
        p.title = "k2e";
        p.header = "h";
        p.monitor = 100.0f;
        p.time = 5.0f;
        p.wave = wave;
        // The first scan value is the starting angle and the second the step, so the third cell
        // lies at 20 + 2 * 0.1 = 20.2.
        p.scans = {20.0f, 0.1f, 0.0f};
        p.npixels = static_cast<int32_t>(counts.size());
        p.nframes = 1;
        p.tmc_ang = vtlo::Col_Matrix<float>(3, 1, 0.0f);
        p.counts = vtlo::Col_Matrix<float>(p.npixels, 1, 0.0f);
        for (int c = 1; c <= p.npixels; ++c) p.counts(c, 1) = counts[static_cast<std::size_t>(c - 1)];
        return p;
    };
    const std::vector<POWDER_NUMOR_TYPE> list{numor(10, 2.0f, {1, 2, 3}), numor(11, 2.0f, {3, 4, 5})};
    DIFFRACTION_PATTERN_TYPE pat;
    Legacy_Adding_Numors_DiffPattern(list, 2, {true, true}, pat, 100.0f);
    ASSERT_FALSE(Instrm_Error) << Instrm_Error_Message.Trimmed();
    ASSERT_EQ(pat.Npoints, 3);
    EXPECT_FLOAT_EQ(pat.X(3), 20.2f);
    // The cell sums are divided by the summed monitors: (1 + 3) * 100 / (100 + 100) = 2. Scaling
    // to the norm therefore happens once, for the whole sum.
    EXPECT_FLOAT_EQ(pat.Y(1), 4.0f * 100.0f / 200.0f);
    EXPECT_FLOAT_EQ(pat.Y(3), 8.0f * 0.5f);
    EXPECT_EQ(pat.Title.Trimmed(), "k2e, Instr:  K2E, Header:h  Numors added from      10 to      11");
    // The cell order of a calibration, with the positions switch.
    CALIBRATION_DETECTOR_TYPE c = K2C_Calibration(3);
    c.posx = {0.0f, 1.0f, 2.0f};
    // A module-wide variable, not an argument. With the order reversed, the first point is cell 3:
    // its position is 20 + 2 = 22 and its sum is 3 + 5 = 8.
    calibration_order = {3, 2, 1};
    Legacy_Adding_Numors_DiffPattern(list, 2, {true, true}, pat, std::nullopt, std::nullopt, &c, true);
    ASSERT_FALSE(Instrm_Error) << Instrm_Error_Message.Trimmed();
    EXPECT_FLOAT_EQ(pat.X(1), 22.0f);
    EXPECT_FLOAT_EQ(pat.Y(1), 8.0f);
    // Emptied again because the order would otherwise apply to later additions in the same
    // process.
    calibration_order.clear();
    // A failed summation stops there, with its message and the suffix.
    const std::vector<POWDER_NUMOR_TYPE> mixed{numor(10, 2.0f, {1, 2, 3}), numor(11, 2.125f, {3, 4, 5})};
    // Wavelengths of 2.0 and 2.125 cannot share one axis. The numors are otherwise compatible, so
    // the wavelength is the only ground for the refusal.
    Legacy_Adding_Numors_DiffPattern(mixed, 2, {true, true}, pat);
    Expect_Message("Impossible to add the numors selected. Not all Numors have the same Wavelength!");
    EXPECT_EQ(pat.Npoints, 0);
    EXPECT_EQ(pat.Title.Trimmed(), "  Numors added from      10 to      11");
}

TEST(NumorAddition, ParallelLoopsGiveTheOneThreadPattern) {
    // A fixed seed makes the input repeatable from run to run, so a difference between thread
    // counts can be reproduced.
    std::mt19937 rng(20261219);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::vector<POWDER_NUMOR_TYPE> k8;
    for (int f = 0; f < 200; ++f) {
        // The start angles shift by up to 0.12, just under one grid step, so the numors do not
        // share their cell angles and grid points fall between cells.
        POWDER_NUMOR_TYPE p = K8_Numor(1000 + f, 10.0f + 0.01f * static_cast<float>(f % 13), 900.0f + 5.0f * u(rng));
        for (int m = 1; m <= 9; ++m)
            for (int k = 1; k <= 64; ++k) p.counts(k, m) = 1000.0f * u(rng);
        k8.push_back(p);
    }
    CALIBRATION_DETECTOR_TYPE c8 = K8_Calibration();
    for (int m = 1; m <= 9; ++m) {
        c8.posx[static_cast<std::size_t>(m - 1)] = 0.05f * u(rng);
        for (int k = 1; k <= 64; ++k) {
            c8.effic(k, m) = 0.8f + 0.4f * u(rng);
            // About one cell in twenty is out of use, which gives the modules splines of different
            // lengths and holes in different places.
            c8.active(k, m) = u(rng) > 0.05f;
        }
    }
    POWDER_NUMOR_TYPE k2c = K2C_Numor(9, 64, 2000, 5.0f, 0.05f);
    for (int r = 1; r <= 2000; ++r) {
        // Frame monitors stay between 400 and 600 and so never reach the zero that would be
        // refused.
        k2c.tmc_ang(2, r) = 400.0f + 200.0f * u(rng);
        for (int d = 1; d <= 64; ++d) k2c.counts(d, r) = 500.0f * u(rng);
    }
    CALIBRATION_DETECTOR_TYPE c2 = K2C_Calibration(64);
    for (int d = 1; d <= 64; ++d) {
        // The first offset moves every detector and the others are added to it, as in
        // CalibrationIndexing. The jitter stays below 0.1 against a spacing of 2.5, so the
        // detectors keep their order.
        c2.posx[static_cast<std::size_t>(d - 1)] = d == 1 ? 0.1f : -2.5f * static_cast<float>(d - 1) + 0.1f * u(rng);
        c2.effic(1, d) = 0.8f + 0.4f * u(rng);
    }
    const std::vector<bool> all(200, true);
    const vtlo_test::Thread_Share_Scope share(0);  // the loops split however small
    // Both runs get the same inputs and a new pattern; only the thread count differs. The K2C case
    // passes a norm, so the random frame monitors take part in the result.
    auto run = [&](int threads, bool k8_case) {
        omp_set_num_threads(threads);
        DIFFRACTION_PATTERN_TYPE p;
        if (k8_case) {
            Adding_Numors_K8_DiffPattern(k8, 200, all, p, std::nullopt, std::nullopt, &c8);
        } else {
            Adding_Numors_K2C_DiffPattern({k2c}, 1, {true}, p, 1000.0f, &c2);
        }
        EXPECT_FALSE(Instrm_Error) << Instrm_Error_Message.Trimmed();
        return p;
    };
    for (const bool k8_case : {true, false}) {
        SCOPED_TRACE(k8_case ? "K8" : "K2C");
        const DIFFRACTION_PATTERN_TYPE one = run(1, k8_case), four = run(4, k8_case);
        // Two refused additions would give equal empty patterns, so a real grid is demanded before
        // the comparison.
        ASSERT_GT(one.Npoints, 100);
        EXPECT_EQ(one.Npoints, four.Npoints);
        EXPECT_EQ(one.X_Min, four.X_Min);
        EXPECT_EQ(one.X_Max, four.X_Max);
        // Exact equality, with no tolerance, is intended. Floating-point sums depend on the order
        // of their terms, so a loop that gathered partial sums per thread could differ in the last
        // digits and fail here.
        EXPECT_TRUE(one.X.Data() == four.X.Data());
        EXPECT_TRUE(one.Y.Data() == four.Y.Data());
        EXPECT_TRUE(one.Sigma.Data() == four.Sigma.Data());
        EXPECT_TRUE(one.Point_Contributions.Data() == four.Point_Contributions.Data());
    }
    // The thread count set by run would outlast this test, so it is put to the number of
    // processors for whatever runs next.
    omp_set_num_threads(omp_get_num_procs());
}
