// Summation of powder numors into one numor and its conversion into an
// older diffraction pattern.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "legacy/diffraction_patterns/vtlo_diffraction_patterns.h"
#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"

using namespace vtlo_legacy;

namespace {

// Legacy routines report through the globals Instrm_Error and Instrm_Error_Message, so a text read
// here belongs to the latest call that set it. Only trailing blanks are trimmed: several expected
// messages start with a space, and that space is part of the comparison.
std::string msg() { return std::string(Instrm_Error_Message.Trimmed()); }

// Builds a numor whose cells all hold 1 count, except cell 10, which holds count10. A sum or a
// rescaling can then be followed at that one cell while its neighbours act as controls.
POWDER_NUMOR_TYPE numor(int cells, float count10, float monitor, float time, float wave = 2.0f,
                        float start = 0.0f) {
    POWDER_NUMOR_TYPE p;
    p.numor = 4711;
    p.title = "title";
    p.instrm = "K24";
    p.header = "header";
    p.wave = wave;
    // First the start angle, then the step: the conversion places cell i at start + (i - 1) * 0.1.
    p.scans = {start, 0.1f, 0.0f};
    p.monitor = monitor;
    p.time = time;
    p.environment = {10.0f, 11.0f, 12.0f, 0.0f, 0.0f};
    p.npixels = cells;
    p.nframes = 1;
    p.tmc_ang = vtlo::Col_Matrix<float>(3, 1, 7.0f);
    p.counts = vtlo::Col_Matrix<float>(cells, 1, 1.0f);
    // Indices count from 1. Numors below 10 cells have no cell 10, so count10 is ignored for them.
    if (cells >= 10) p.counts(10, 1) = count10;
    return p;
}

// Neutral calibration: efficiency 1 and every cell active, so a test changes only the cells it is
// about. Its matrices are indexed (point, cell), the reverse of counts, which is (cell, frame).
CALIBRATION_DETECTOR_TYPE calibration(int cells) {
    CALIBRATION_DETECTOR_TYPE c;
    c.name = "K24";
    c.ndet = cells;
    c.npoints = 1;
    c.posx.assign(static_cast<std::size_t>(cells), 0.0f);
    c.effic = vtlo::Col_Matrix<float>(1, cells, 1.0f);
    c.active = vtlo::Col_Matrix<int32_t>(1, cells, 1);
    return c;
}

}  // namespace

TEST(Powder_Sum, TwoNumorsCellByCell) {
    // The second numor is longer on purpose. The sum takes the 1600 cells of the first and leaves
    // out the other 100; a later numor that is shorter is refused instead.
    std::vector<POWDER_NUMOR_TYPE> list = {numor(1600, 3.0f, 1000.0f, 60.0f), numor(1700, 5.0f, 2000.0f, 60.0f)};
    list[1].title = "other";
    list[1].tmc_ang(1, 1) = 99.0f;
    POWDER_NUMOR_TYPE s;
    Legacy_Sum_Powder_Numors(list, 2, {true, true}, s);
    ASSERT_FALSE(Instrm_Error) << msg();
    EXPECT_EQ(s.npixels, 1600);
    ASSERT_EQ(s.counts.rows(), 1600);
    EXPECT_EQ(s.counts(10, 1), 8.0f);
    EXPECT_EQ(s.counts(1, 1), 2.0f);
    EXPECT_EQ(s.monitor, 3000.0f);
    EXPECT_EQ(s.time, 120.0f);
    EXPECT_EQ(s.title.Trimmed(), "title");
    EXPECT_EQ(s.tmc_ang(1, 1), 7.0f);
    // Both inputs hold 12 here; adding them like monitor and time would give 24.
    EXPECT_EQ(s.environment[2], 12.0f);

    CALIBRATION_DETECTOR_TYPE c = calibration(1600);
    // The summed 3 + 5 = 8 counts are divided by the efficiency, giving 4.
    c.effic(1, 10) = 2.0f;
    c.effic(1, 20) = 0.0f;   // no efficiency: adds nothing
    c.active(1, 30) = 0;     // inactive: adds nothing
    c.effic(1, 30) = -1.0f;
    // s still holds the previous sum. Cell 31 must come out as 2 again, not 4, so the routine has
    // to start from zero.
    Legacy_Sum_Powder_Numors(list, 2, {true, true}, s, &c);
    ASSERT_FALSE(Instrm_Error) << msg();
    EXPECT_EQ(s.counts(10, 1), 4.0f);
    EXPECT_EQ(s.counts(20, 1), 0.0f);
    EXPECT_EQ(s.counts(30, 1), 0.0f);
    EXPECT_EQ(s.counts(31, 1), 2.0f);
    // Dividing by the zero efficiency of cell 20 would leave an infinity or NaN here.
    for (int c2 = 1; c2 <= 1600; ++c2) ASSERT_TRUE(std::isfinite(s.counts(c2, 1)));
}

TEST(Powder_Sum, ChecksAndMends) {
    struct Case {
        std::string name;
        std::vector<POWDER_NUMOR_TYPE> list;
        int32_t n;
        std::vector<bool> active;
        bool with_calib;
        // Empty means the sum must succeed.
        std::string message;
    };
    const std::string wave = "Impossible to add the numors selected. Not all Numors have the same Wavelength!";
    const std::string angle = "Impossible to add the numors selected. Not all Numors have the same initial Angle!";
    const std::string shape = "Impossible to add the numors selected. Not all Numors have the same number of cells!";
    POWDER_NUMOR_TYPE no_counts = numor(20, 1.0f, 1.0f, 1.0f);
    // npixels stays 20 while the matrix is empty, so comparing npixels alone would not catch this
    // numor.
    no_counts.counts = vtlo::Col_Matrix<float>();
    POWDER_NUMOR_TYPE no_frames = numor(20, 1.0f, 1.0f, 1.0f);
    no_frames.nframes = 0;
    const auto a = [](float w, float s) { return numor(20, 1.0f, 1.0f, 1.0f, w, s); };
    // The accepted and refused pairs lie on either side of 0.1f. 0.1f - 0.0f equals it and passes,
    // while 1.1f - 1.0f rounds to about 0.10000002 and fails; for wavelengths 0.09375 passes and
    // 0.125 fails. Where wavelength and start both differ, the wavelength message wins. A flag
    // missing from a short list counts as inactive, otherwise wavelength 3.0 would be refused.
    const std::vector<Case> cases = {
        {"empty list", {}, 0, {}, false, " Number of Numors in the List was zero!"},
        {"starts 0.0 and 0.1", {a(2.0f, 0.0f), a(2.0f, 0.1f)}, 2, {true, true}, false, ""},
        {"starts 1.0 and 1.1", {a(2.0f, 1.0f), a(2.0f, 1.1f)}, 2, {true, true}, false, angle},
        {"waves 2.0 and 2.09375", {a(2.0f, 0.0f), a(2.09375f, 0.0f)}, 2, {true, true}, false, ""},
        {"waves 2.0 and 2.125, starts not looked at", {a(2.0f, 0.0f), a(2.125f, 5.0f)}, 2, {true, true}, false, wave},
        {"inactive numors differ", {a(2.0f, 0.0f), a(3.0f, 5.0f)}, 2, {true, false}, false, ""},
        {"no active entry", {a(2.0f, 0.0f)}, 1, {false}, false, ""},
        {"flags shorter than n", {a(2.0f, 0.0f), a(3.0f, 0.0f)}, 2, {true}, false, ""},
        {"a shorter numor", {numor(20, 1, 1, 1), numor(19, 1, 1, 1)}, 2, {true, true}, false, shape},
        {"a numor without counts", {numor(20, 1, 1, 1), no_counts}, 2, {true, true}, false, shape},
        {"a first numor without frames", {no_frames, numor(20, 1, 1, 1)}, 2, {true, true}, false, shape},
        {"a short calibration", {numor(30, 1, 1, 1)}, 1, {true}, true,
         "Impossible to add the numors selected. The calibration has fewer cells than the numors!"},
    };
    const CALIBRATION_DETECTOR_TYPE c = calibration(20);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Filled beforehand, so the checks below show that old contents are cleared even when the
        // sum is refused.
        POWDER_NUMOR_TYPE s = numor(5, 1, 1, 1);
        Legacy_Sum_Powder_Numors(k.list, k.n, k.active, s, k.with_calib ? &c : nullptr);
        EXPECT_EQ(Instrm_Error, !k.message.empty());
        EXPECT_EQ(msg(), k.message);
        // Having no active entry is no error, yet it leaves an empty record. The case is
        // recognised by its name, so renaming it changes what is expected.
        const bool summed = k.message.empty() && k.name.find("no active") == std::string::npos;
        EXPECT_EQ(s.npixels, summed ? 20 : 0);
        if (!summed) {
            EXPECT_EQ(s.counts.size(), 0u);
            EXPECT_TRUE(s.title.Blank());
            EXPECT_EQ(s.numor, 0);
        }
    }
}

TEST(Powder_Sum, ConversionAndNormalisation) {
    std::vector<POWDER_NUMOR_TYPE> list = {numor(1600, 3.0f, 1000.0f, 60.0f, 2.0f, 5.0f),
                                           numor(1600, 5.0f, 2000.0f, 60.0f, 2.0f, 5.0f)};
    POWDER_NUMOR_TYPE s;
    Legacy_Sum_Powder_Numors(list, 2, {true, true}, s);
    ASSERT_FALSE(Instrm_Error);
    struct Case {
        // Positive scales to a monitor, negative to a time, and absent leaves the counts alone.
        std::optional<float> norm;
        float y10, sigma10, norm_monitor;
    };
    // Sigma holds a variance, so it scales with the square of the factor. For -60 the factor is 60
    // / 120 = 0.5: Y goes from 8 to 4, Sigma from 8 to 2, and the monitor from 3000 to 1500.
    for (const Case& k : std::vector<Case>{{std::nullopt, 8.0f, 8.0f, 3000.0f},
                                          {1000.0f, 8.0f * (1000.0f / 3000.0f),
                                           8.0f * ((1000.0f / 3000.0f) * (1000.0f / 3000.0f)), 1000.0f},
                                          {-60.0f, 4.0f, 2.0f, 1500.0f},
                                          {0.0f, 0.0f, 0.0f, 0.0f}}) {
        SCOPED_TRACE(k.norm ? *k.norm : 99999.0f);
        DIFFRACTION_PATTERN_TYPE p;
        Legacy_Powder_Numor_To_DiffPattern(s, p, k.norm);
        ASSERT_FALSE(Instrm_Error) << msg();
        ASSERT_EQ(p.Npoints, 1600);
        ASSERT_EQ(p.X.Size(), 1600);
        for (int i = 1; i <= 1600; ++i) {
            // Exact equality needs the same float formula as the conversion; adding up the step
            // point by point would drift.
            ASSERT_EQ(p.X(i), static_cast<float>(i - 1) * 0.1f + 5.0f) << i;
            ASSERT_EQ(p.Point_Contributions(i), 1);
        }
        EXPECT_FLOAT_EQ(p.Y(10), k.y10);
        EXPECT_FLOAT_EQ(p.Sigma(10), k.sigma10);
        EXPECT_FLOAT_EQ(p.Norm_Monitor, k.norm_monitor);
        EXPECT_EQ(p.X_Min, 5.0f);
        EXPECT_EQ(p.X_Max, p.X(1600));
        EXPECT_EQ(p.Y_Min, 2.0f);  // raw counts, before any normalisation
        EXPECT_EQ(p.Y_Max, 8.0f);
        EXPECT_EQ(p.Monitor, 3000.0f);
        EXPECT_EQ(p.Count_Time, 120.0f);
        EXPECT_EQ(p.Step, 0.1f);
        EXPECT_EQ(p.Conversion(1), 2.0f);
        EXPECT_EQ(p.Sample_Temperature, 12.0f);
        EXPECT_EQ(p.Setpoint_Temperature, 10.0f);
        EXPECT_EQ(p.Pattern_Kind.Trimmed(), "neutrons_cw");
        EXPECT_EQ(p.Scattering_Variable.Trimmed(), "2theta");
        // The text is blank-padded to 20 characters.
        EXPECT_EQ(p.Instrument_Text.Str(), std::string("K24") + std::string(17, ' '));
        EXPECT_EQ(p.Title.Trimmed(), "title, Instr: K24, Header:header");
    }
    // A zero monitor or time: the points stay as they are, with an error.
    for (float norm : {1000.0f, -60.0f}) {
        // The conversion does not clear an earlier error, so without this the second pass could
        // succeed on the flag left by the first.
        Legacy_Init_Err_Instrm_Data();
        POWDER_NUMOR_TYPE z = s;
        z.monitor = 0.0f;
        // Norm 1000 meets the zero monitor and -60 the infinite time; both must give the same
        // error.
        z.time = std::numeric_limits<float>::infinity();
        DIFFRACTION_PATTERN_TYPE p;
        Legacy_Powder_Numor_To_DiffPattern(z, p, norm);
        ASSERT_TRUE(Instrm_Error);
        EXPECT_EQ(msg(), " Legacy_Powder_Numor_To_DiffPattern: zero monitor or time, pattern not normalised");
        EXPECT_EQ(p.Y(10), 8.0f);
        EXPECT_EQ(p.Sigma(10), 8.0f);
    }
}

TEST(Powder_Sum, CalibratedOrderAndTitle) {
    POWDER_NUMOR_TYPE s = numor(4, 0.0f, 1.0f, 1.0f, 2.0f, 1.0f);
    for (int c = 1; c <= 4; ++c) s.counts(c, 1) = 10.0f * c;
    CALIBRATION_DETECTOR_TYPE cal = calibration(4);
    cal.posx = {30.0f, 10.0f, 40.0f, 20.0f};
    // Cell numbers from 1, by ascending posx: cells 2, 4, 1, 3 lie at 10, 20, 30, 40. Adding the
    // start angle 1 gives the x values below, and the counts follow in the same order.
    calibration_order = {2, 4, 1, 3};
    Legacy_Init_Err_Instrm_Data();  // the conversion sets the error state only on its own failures
    {
        DIFFRACTION_PATTERN_TYPE p;
        Legacy_Powder_Numor_To_DiffPattern(s, p, std::nullopt, &cal, true);
        ASSERT_FALSE(Instrm_Error) << msg();
        const float x[] = {11.0f, 21.0f, 31.0f, 41.0f}, y[] = {20.0f, 40.0f, 10.0f, 30.0f};
        for (int k = 1; k <= 4; ++k) {
            EXPECT_EQ(p.X(k), x[k - 1]);
            EXPECT_EQ(p.Y(k), y[k - 1]);
        }
        // The minimum is the scan start, not the first point at 11, whereas the maximum is the
        // last point.
        EXPECT_EQ(p.X_Min, 1.0f);
        EXPECT_EQ(p.X_Max, 41.0f);
    }
    {
        DIFFRACTION_PATTERN_TYPE p;
        // The last argument reorders the counts although it is false: its presence decides. X
        // keeps the regular grid, so point 2 is 1 + 0.1 with the 40 counts of cell 4.
        Legacy_Powder_Numor_To_DiffPattern(s, p, std::nullopt, &cal, std::nullopt, false);
        ASSERT_FALSE(Instrm_Error) << msg();
        EXPECT_EQ(p.X(2), 1.1f);
        EXPECT_EQ(p.Y(2), 40.0f);
        Legacy_Powder_Numor_To_DiffPattern(s, p, std::nullopt, &cal);  // no switch: cell order
        EXPECT_EQ(p.Y(2), 20.0f);
        Legacy_Powder_Numor_To_DiffPattern(s, p, std::nullopt, nullptr, true);  // no calibration: cell order
        EXPECT_EQ(p.Y(2), 20.0f);
    }
    // Empty, too short, a cell above 4 and a cell below 1.
    for (const std::vector<int32_t>& order : std::vector<std::vector<int32_t>>{{}, {2, 4, 1}, {2, 4, 1, 5}, {0, 1, 2, 3}}) {
        calibration_order = order;
        DIFFRACTION_PATTERN_TYPE p;
        Legacy_Powder_Numor_To_DiffPattern(s, p, std::nullopt, &cal, std::nullopt, true);
        ASSERT_TRUE(Instrm_Error);
        EXPECT_EQ(msg(), " Legacy_Powder_Numor_To_DiffPattern: the calibration cell order does not match the numor");
        Legacy_Init_Err_Instrm_Data();
        // The order is checked before the pattern is allocated.
        EXPECT_FALSE(p.X.Allocated());
    }
    // This global outlives the test, so it is emptied for whatever runs next.
    calibration_order.clear();
    // A numor without cells: the header only, xmax the start.
    POWDER_NUMOR_TYPE empty;
    empty.scans[0] = 3.0f;
    empty.monitor = 5.0f;
    DIFFRACTION_PATTERN_TYPE p;
    Instrm_Error = false;
    Legacy_Powder_Numor_To_DiffPattern(empty, p, 100.0f);
    EXPECT_FALSE(Instrm_Error);
    EXPECT_EQ(p.Npoints, 0);
    EXPECT_FALSE(p.X.Allocated());
    EXPECT_EQ(p.X_Max, 3.0f);
    EXPECT_EQ(p.Monitor, 5.0f);
    // 32 + 9 + 3 + 9 + 32 characters of title.
    s.title = std::string(32, 't');
    s.header = std::string(32, 'h');
    Legacy_Powder_Numor_To_DiffPattern(s, p);
    EXPECT_EQ(p.Title.Str(), std::string(32, 't') + ", Instr: K24, Header:" + std::string(32, 'h') + std::string(180 - 85, ' '));
}
