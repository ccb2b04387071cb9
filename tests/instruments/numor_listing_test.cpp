// Numor listings (golden texts) and the layout of a frame as a detector image.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "foundation/vtlo_globals.h"
#include "instruments/vtlo_oxn_instrm_data.h"

using namespace vtlo;

namespace {

#include "tests/instruments/numor_listing_golden.inc"

// Each call builds a fresh record, so the tests can change or drop parts of it without affecting
// one another. The table set up here has 25 points in 2 frames.
POWDER_NUMOR_TYPE powder(bool with_counts) {
    POWDER_NUMOR_TYPE p;
    Initialize_Powder_Numor(p, 1, 25, 2);
    p.numor = 42;
    p.instrument = "K2E";
    p.header = "HDR";
    p.title = "T";
    p.scan_type = "2theta";
    p.scans = {1.5f, 0.1f, 0.0f};
    p.monitor = 1000;
    p.time = 60;
    p.conditions = {10, 11, 12, 0.5f, 3};
    p.angles = {1, 2, 3, 4, 5};
    p.calc_type = 1;
    p.manip = 2;
    // Each cell gets its own value, so swapped indices or a mixed-up frame would change the
    // listing: point 3 of frame 2 holds 3 + 200 = 203.
    for (int f = 1; f <= 2; ++f)
        for (int q = 1; q <= 25; ++q) p.counts(q, f) = static_cast<float>(q + 100 * f);
    // These two cells, overwritten after the fill, add an exact half of either sign, so the golden
    // text also fixes how a tie and a minus sign are printed.
    p.counts(1, 1) = 2.5f;
    p.counts(2, 1) = -2.5f;
    if (!with_counts) p.counts = Numor_Table<float>();
    return p;
}

// No pixel count is passed, so a test that wants counts must set npixels and the table itself. The
// scan type is the one input that varies, which lets two listings differ by that alone.
SXTAL_NUMOR_TYPE sxtal(const std::string& scan_type) {
    SXTAL_NUMOR_TYPE s;
    Initialize_Sxtal_Numor(s, 7, std::nullopt, 3);
    s.numor = 42;
    s.instrument = "K21";
    s.header = "EXP1       19-Dec-26";
    s.title = "A title";
    s.scan_type = scan_type;
    s.hkl_min = {1, 2, 3};
    s.hkl_max = {-1, -2.5f, 10};
    s.delta_hkl = {0.01f, 0.02f, 0.03f};
    s.scans = {-0.5f, 0.01f, 1};
    s.conditions = {1.5f, 1.6f, 1.7f, 0, 2};
    s.ub = {{{0.1f, 0.2f, 0.3f}, {-0.4f, 0.5f, 0.6f}, {0.7f, -0.8f, 0.9f}}};
    s.coupling_factor = 2;
    s.angles = {10, 20, 30, 40, 50};
    s.preset = 100000;
    s.calc_type = 1;
    s.manip = 3;
    // Row 3 ends in .5 and the other rows in .25, so a misplaced row stands out: for j = 2, row 3
    // holds 32.5 and row 4 holds 42.25. Both fractions are exact in binary, so no representation
    // error blurs the printed digits.
    for (int j = 1; j <= 3; ++j)
        for (int r = 1; r <= 7; ++r) s.tmc_ang(r, j) = r == 3 ? 30 + j + 0.5f : r * 10 + j + 0.25f;
    return s;
}

// Collects whatever the callable writes to a string stream, so a whole listing can be compared
// with its golden text in one step.
template <class F>
std::string listing(F f) {
    std::ostringstream out;
    f(out);
    return out.str();
}

TEST(NumorListing, PowderForms) {
    EXPECT_EQ(listing([](std::ostream& o) { Write_Powder_Numor(powder(true), o); }), Golden_Powder);
    EXPECT_EQ(listing([](std::ostream& o) { Write_Powder_Numor_Info(powder(true), o); }), Golden_PowderInfo);
    EXPECT_EQ(listing([](std::ostream& o) { Write_Powder_Numor_Info(powder(false), o); }), Golden_PowderInfoNoCounts);
    // Without a stream the listing goes to standard output.
    testing::internal::CaptureStdout();
    Write_Powder_Numor(powder(true));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), Golden_Powder);
}

TEST(NumorListing, SxtalForms) {
    // Current_Instrm is shared by the tests in this program. It is reset first and given its angle
    // unit afterwards, so the result does not depend on which test ran before.
    Init_Current_Instrm();
    Current_Instrm.angl_units = "deg";
    EXPECT_EQ(listing([](std::ostream& o) { Write_Sxtal_Numor_Hkl(sxtal("phi"), o); }), Golden_Hkl_phi);
    EXPECT_EQ(listing([](std::ostream& o) { Write_Sxtal_Numor_Hkl(sxtal("omega"), o); }), Golden_Hkl_omega);
    EXPECT_EQ(listing([](std::ostream& o) { Write_Sxtal_Numor(sxtal("omega"), o); }), Golden_SxtalNoCounts);
    SXTAL_NUMOR_TYPE c = sxtal("omega");
    // The record was built without a pixel count, so the count and a matching 2 x 3 table are set
    // together. Row 1 becomes 1.5, 3.0, 4.5 while row 2 keeps the fill value 2.0.
    c.npixels = 2;
    c.counts = Numor_Table<float>(2, 3, 2.0f);
    for (int j = 1; j <= 3; ++j) c.counts(1, j) = 1.5f * j;
    EXPECT_EQ(listing([&](std::ostream& o) { Write_Sxtal_Numor(c, o); }), Golden_SxtalCounts);
    SXTAL_NUMOR_TYPE r = sxtal("omega");
    // The first three of the seven angle rows are copied to a smaller table before it replaces the
    // old one. The listing then has to cope with fewer rows than the record was set up with.
    Numor_Table<float> three(3, 3);
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i) three(i, j) = r.tmc_ang(i, j);
    r.tmc_ang = three;
    EXPECT_EQ(listing([&](std::ostream& o) { Write_Sxtal_Numor(r, o); }), Golden_SxtalThreeRows);
}

GENERIC_NUMOR_TYPE generic(const std::string& inst) {
    GENERIC_NUMOR_TYPE g;
    g.numor = 42;
    g.header = inst + " EXPERIMENT01-Dec-2026 10:11:12";
    // Each block holds a count, its names and its values, in that order. The blank second name
    // checks how an entry without a label is listed.
    g.sample_info = {2, {"Name", ""}, {"sample one", "blank name"}};
    BASIC_NUMR_TYPE r{3, {"Wavelength", "", "Negative"}, {1.5f, 9.0f, -0.00125f}};
    g.optics = g.mono_motors = g.diff_motors = g.detector_das = g.acq_params = g.sample_status = r;
    // One name stands for all 1600 values, so here the name list is shorter than the count. For
    // K2E the block is replaced below by three separately named counters.
    g.counts_info = {1600, {" N. of Counts"}, std::vector<int32_t>(1600, 1)};
    if (inst == "K2E") {
        g.acq_flags = {2, {"Flag one", ""}, {7, 8}};
        g.acq_params = {2, {"Wavelength", ""}, {1.5f, 2.0f}};
        g.counts_info = {3, {"Monitor", "Time", "Counts"}, {120000, 120000, 120000}};
    }
    return g;
}

TEST(NumorListing, GenericForms) {
    EXPECT_EQ(listing([](std::ostream& o) { Write_Generic_Numor(generic("K24"), o); }), Golden_GenericK24);
    EXPECT_EQ(listing([](std::ostream& o) { Write_Generic_Numor(generic("K2E"), o); }), Golden_GenericK2E);
    EXPECT_EQ(listing([](std::ostream& o) { Write_Generic_Numor(generic("D1B"), o); }), Golden_GenericOther);
    // A K2E record with fewer than three counters writes what it holds.
    GENERIC_NUMOR_TYPE g = generic("K2E");
    g.counts_info = {1, {"Monitor"}, {5}};
    std::string out = listing([&](std::ostream& o) { Write_Generic_Numor(g, o); });
    // Only this block is searched for, as the full K2E text is compared above. The blank line
    // directly after Monitor proves that no second counter is written, and 5 appears with a
    // leading zero as 0.5 times ten to the first.
    EXPECT_NE(out.find("#---- Counts Information ----#\nMonitor:      0.5000E+01\n \n"), std::string::npos);
}

// ---- Frame layout ----

SXTAL_NUMOR_TYPE frame_numor(const std::string& header, int npixels = 6, int nframes = 2) {
    SXTAL_NUMOR_TYPE s;
    Initialize_Sxtal_Numor(s, 3, npixels, nframes);
    s.header = header;
    // The value names its own source: pixel 4 is 4 in frame 1 and 14 in frame 2. This stays
    // unambiguous for up to ten pixels per frame.
    for (int f = 1; f <= nframes; ++f)
        for (int p = 1; p <= npixels; ++p) s.counts(p, f) = static_cast<float>(p + 10 * (f - 1));
    return s;
}

std::string header_year(const char* yy) {
    // The 21 filler characters put the two year digits at zero-based positions 21 and 22 of the
    // header.
    std::string h(21, 'x');
    return h + yy + "rest";
}

TEST(FrameLayout, GetCountsOrders) {
    struct Case {
        const char* inst;
        const char* year;
        std::array<int, 6> pixels;  // row 1 then row 2 of a 2 x 3 image
    };
    // The expected order 1 3 5 / 2 4 6 fills the image column by column, and 1 2 3 / 4 5 6 row by
    // row. For k5 and k12 the header year decides between them, and an unreadable year such as
    // "ab" gives row order for k12. Upper case and trailing blanks in the name are accepted.
    const Case cases[] = {
        {"k5", "95", {1, 3, 5, 2, 4, 6}},  {"k5", "05", {1, 2, 3, 4, 5, 6}}, {"K12  ", "71", {1, 3, 5, 2, 4, 6}},
        {"k12", "99", {1, 2, 3, 4, 5, 6}}, {"k12", "ab", {1, 2, 3, 4, 5, 6}}, {"K21", "05", {1, 3, 5, 2, 4, 6}},
        {"km44", "05", {1, 3, 5, 2, 4, 6}}, {"1", "05", {1, 3, 5, 2, 4, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.inst) + " " + c.year);
        SXTAL_NUMOR_TYPE s = frame_numor(header_year(c.year));
        // No pixel holds -1, so a cell that Get_Counts leaves unwritten fails the comparison.
        Matrix<float> img(2, 3, -1.0f);
        Clear_Error();
        Get_Counts(1, s, c.inst, img);
        EXPECT_EQ(Lib_Error.ierr, 0);
        for (int k = 0; k < 6; ++k) EXPECT_EQ(img(k / 3 + 1, k % 3 + 1), static_cast<float>(c.pixels[static_cast<std::size_t>(k)]));
    }
    // Integer images: k5 truncates, k21 rounds halves away from zero.
    SXTAL_NUMOR_TYPE s = frame_numor(header_year("05"));
    // The value -2.5 separates the rounding rules: truncation gives -2, halves away from zero give
    // -3, and rounding to even would give -2 again.
    s.counts(1, 2) = 2.7f;
    s.counts(2, 2) = -2.5f;
    s.counts(3, 2) = -2.7f;
    for (auto [inst, a, b, c] : {std::tuple{"k5", 2, -2, -2}, std::tuple{"k21", 3, -3, -3}}) {
        // With a single row, column order and row order both read pixels 1, 2, 3, so only the
        // conversion to integers can differ between the two instruments.
        Matrix<int32_t> img(1, 3);
        Get_Counts(2, s, inst, img);
        EXPECT_EQ((std::array<int32_t, 3>{img(1, 1), img(1, 2), img(1, 3)}), (std::array<int32_t, 3>{a, b, c})) << inst;
    }
}

TEST(FrameLayout, GetCountsFailures) {
    SXTAL_NUMOR_TYPE s = frame_numor(header_year("05"));
    struct Case {
        const char* inst;
        int frame, rows, cols;
        const char* msg;
    };
    // Trailing blanks are allowed in the name but a leading one is not, hence " k12". A 3 x 3
    // image needs 9 pixels where the frame has 6, and frames run from 1 to 2, so 0 and 3 are both
    // refused.
    const Case cases[] = {
        {" k12", 1, 2, 3, "Error in Get_Counts: Unknown machine!"},
        {"d20", 1, 2, 3, "Error in Get_Counts: Unknown machine!"},
        {"k21_vb", 1, 2, 3, "Can't read K21 Vertical Banana Detector data!"},
        {"k21", 1, 3, 3, "Error in Get_Counts: image larger than the frame!"},
        {"k21", 3, 2, 3, "Error in Get_Counts: image larger than the frame!"},
        {"k5", 0, 1, 1, "Error in Get_Counts: image larger than the frame!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inst);
        // The fill of 7 shows that a failing Get_Counts sets the whole image to zero, unlike
        // Get_Frame_Counts, which leaves the image as it was.
        Matrix<float> img(c.rows, c.cols, 7.0f);
        Clear_Error();
        Get_Counts(c.frame, s, c.inst, img);
        EXPECT_EQ(Lib_Error.msg, c.msg);
        EXPECT_EQ(Lib_Error.ierr, 1);
        EXPECT_TRUE(Lib_Error.flag);
        for (int i = 1; i <= c.rows; ++i)
            for (int j = 1; j <= c.cols; ++j) EXPECT_EQ(img(i, j), 0.0f);
    }
}

TEST(FrameLayout, GetFrameCountsModes) {
    Init_Current_Instrm();
    struct Case {
        int mode, nx, nz;
        std::vector<int> cells;  // image (x, z) row by row
    };
    // Modes 1 and 2 agree here: cell (x, z) takes pixel (z - 1) * nx + x, so (2, 3) takes 6. Mode
    // 3 runs along z first with x reversed, so (1, 1) takes 4. Mode 4 reverses both directions,
    // and mode 7 changes nothing and raises no error.
    const Case cases[] = {
        {1, 2, 3, {1, 3, 5, 2, 4, 6}},
        {2, 2, 3, {1, 3, 5, 2, 4, 6}},
        {3, 2, 3, {4, 5, 6, 1, 2, 3}},
        {4, 2, 2, {4, 2, 3, 1}},
        {7, 2, 3, {-1, -1, -1, -1, -1, -1}},
    };
    SXTAL_NUMOR_TYPE s = frame_numor("");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        Current_Instrm.nx = c.nx;
        Current_Instrm.nz = c.nz;
        Matrix<float> img(c.nx, c.nz, -1.0f);
        Clear_Error();
        Get_Frame_Counts(1, c.mode, s, img);
        EXPECT_EQ(Lib_Error.ierr, 0);
        for (int k = 0; k < c.nx * c.nz; ++k)
            EXPECT_EQ(img(k / c.nz + 1, k % c.nz + 1), static_cast<float>(c.cells[static_cast<std::size_t>(k)]));
    }
    // A larger image keeps its cells beyond nx and nz.
    Current_Instrm.nx = 2;
    Current_Instrm.nz = 2;
    Matrix<float> big(3, 3, -1.0f);
    Get_Frame_Counts(1, 1, s, big);
    // Pixel 3 comes from (2 - 1) * 2 + 1, using nx = 2. Taking the image's own 3 rows as the step
    // would give pixel 4.
    EXPECT_EQ(big(1, 2), 3.0f);
    EXPECT_EQ(big(3, 3), -1.0f);
}

TEST(FrameLayout, EfficienciesOnANonSquareDetector) {
    Init_Current_Instrm();
    Current_Instrm.nx = 3;
    Current_Instrm.nz = 2;
    // The table is indexed (z, x) while the image is (x, z). Unequal sides make a swap of the two
    // visible, which a square detector could hide.
    Current_Instrm.alphas = Matrix<float>(2, 3);  // nz rows, nx columns
    for (int z = 1; z <= 2; ++z)
        for (int x = 1; x <= 3; ++x) Current_Instrm.alphas(z, x) = static_cast<float>(10 * z + x);
    SXTAL_NUMOR_TYPE s = frame_numor("");
    Matrix<float> img(3, 2);
    Clear_Error();
    Get_Frame_Counts(1, 1, s, img, true);
    EXPECT_EQ(Lib_Error.ierr, 0);
    for (int x = 1; x <= 3; ++x)
        for (int z = 1; z <= 2; ++z) {
            // For x = 3 and z = 2 the pixel is 6 and the efficiency 23, so the image must hold
            // 138.
            float pixel = static_cast<float>((z - 1) * 3 + x);
            EXPECT_EQ(img(x, z), pixel * static_cast<float>(10 * z + x)) << x << "," << z;
        }
    // Mode 7 with the correction: only the correction.
    Matrix<float> ones(3, 2, 1.0f);
    Get_Frame_Counts(1, 7, s, ones, true);
    EXPECT_EQ(ones(3, 1), 13.0f);

    const std::string msg = "Error in Get_Frame_Counts: sizes do not match the numor or the efficiencies!";
    struct Bad {
        const char* what;
        int frame, rows, cols, arows, acols, npixels;
        bool correct;
    };
    // The frame cases switch the correction off and keep a valid table, so the frame number alone
    // causes the failure. A frame of 5 pixels is too short for 3 x 2 cells. An oversized image is
    // refused only with the correction, since the efficiencies must cover it.
    const Bad bad[] = {
        {"efficiencies transposed", 1, 3, 2, 3, 2, 6, true},
        {"no efficiencies", 1, 3, 2, 0, 0, 6, true},
        {"frame 3 of 2", 3, 3, 2, 2, 3, 6, false},
        {"frame 0", 0, 3, 2, 2, 3, 6, false},
        {"frame too short", 1, 3, 2, 2, 3, 5, false},
        {"image too small", 1, 2, 2, 2, 3, 6, false},
        {"image larger than the efficiencies", 1, 4, 2, 2, 3, 6, true},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.what);
        Current_Instrm.alphas = Matrix<float>(b.arows, b.acols, 1.0f);
        SXTAL_NUMOR_TYPE t = frame_numor("", b.npixels);
        Matrix<float> im(b.rows, b.cols, 5.0f);
        Clear_Error();
        Get_Frame_Counts(b.frame, 1, t, im, b.correct);
        EXPECT_EQ(Lib_Error.msg, msg);
        EXPECT_EQ(Lib_Error.ierr, 1);
        EXPECT_EQ(im, Matrix<float>(b.rows, b.cols, 5.0f));
    }
    // Clears the shared instrument, including the efficiency table, so later tests do not inherit
    // the last case's sizes.
    Init_Current_Instrm();
    Current_Instrm.alphas = Matrix<float>();
}

}  // namespace
