// One numor frame laid out as a detector image: by instrument name and
// header year, by orientation code with the current instrument's sizes and
// efficiencies, and the size errors.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"

using namespace vtlo_legacy;

namespace {

// Builds small numors with known counts, lays a frame out as an image and compares which count
// landed on which pixel. Get_Counts picks the layout from the instrument name, for K5 and K12 also
// from the year in the header; Legacy_Get_Oriented_Frame takes a code and reads the detector size
// and efficiencies from the global Current_Instrm, which must be set first. Both report through
// Instrm_Error, which a good Get_Counts call does not clear, so it has to be reset before a check
// of success means anything. Frames and pixels are counted from 1.
std::string msg() { return std::string(Instrm_Error_Message.Trimmed()); }

// A numor of one or two frames whose counts are c(k) = k + 10 * (frame - 1),
// or the values given for frame 1.
SXTAL_NUMOR_TYPE numor(int npixels, int nframes, const std::vector<float>& first = {}) {
    SXTAL_NUMOR_TYPE n;
    n.npixels = npixels;
    n.nframes = nframes;
    n.counts = vtlo::Col_Matrix<float>(npixels, nframes);
    // numor(6, 2) holds 1 to 6 in frame 1 and 11 to 16 in frame 2, so a count tells its frame and
    // place. A list in first must hold at least npixels values, as it is indexed by k - 1.
    for (int f = 1; f <= nframes; ++f)
        for (int k = 1; k <= npixels; ++k)
            n.counts(k, f) = f == 1 && !first.empty() ? first[static_cast<std::size_t>(k - 1)] : float(k + 10 * (f - 1));
    return n;
}

void set_header_year(SXTAL_NUMOR_TYPE& n, const std::string& yy) {
    std::string h(32, ' ');
    // Offset 21 puts the two characters in columns 22 and 23, counted from 1. A yy of two
    // characters keeps the header at 32.
    h.replace(21, 2, yy);
    n.header = h;
}

}  // namespace

TEST(OxnGetCounts, K5AndK12FollowTheHeaderYear) {
    struct Case {
        std::string year;
        bool natural;
    };
    // Years 71 to 98 take the natural order, tried at both ends; 70, 99, 05, blanks and text that
    // is no number take the other.
    const Case cases[] = {{"95", true}, {"05", false}, {"  ", false}, {"70", false}, {"71", true},
                          {"98", true}, {"99", false}, {"x1", false}};
    for (const char* name : {"K5", "k12"})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(name) + " year '" + c.year + "'");
            SXTAL_NUMOR_TYPE n = numor(6, 2);
            set_header_year(n, c.year);
            vtlo::Col_Matrix<int32_t> img(2, 3, -1);
            Instrm_Error = false;
            Get_Counts(2, n, name, img);
            EXPECT_FALSE(Instrm_Error);
            for (int i = 1; i <= 2; ++i)
                for (int j = 1; j <= 3; ++j) {
                    // The natural order runs down the first index, the other along the second. In
                    // the 2 x 3 image pixel (2,1) gets count 2 in the first and 1 + 1 * 3 = 4 in
                    // the second; frame 2 adds 10.
                    int k = c.natural ? i + (j - 1) * 2 : j + (i - 1) * 3;
                    EXPECT_EQ(img(i, j), k + 10) << i << "," << j;
                }
        }
}

TEST(OxnGetCounts, ConversionByInstrument) {
    SXTAL_NUMOR_TYPE n = numor(2, 1, {2.5f, -2.5f});
    set_header_year(n, "95");
    struct Case {
        const char* name;
        int32_t a, b;
    };
    // In an integer image 2.5 and -2.5 become 3 and -3, halves going away from zero, but 2 and -2
    // for K5 and K12. Letter case and trailing blanks in the name make no difference.
    const Case cases[] = {{"K21", 3, -3}, {"k21_hb", 3, -3}, {"km44", 3, -3}, {"k18", 3, -3}, {"1", 3, -3},
                          {"k21  ", 3, -3}, {"k5", 2, -2}, {"K12", 2, -2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Instrm_Error = false;
        vtlo::Col_Matrix<int32_t> img(2, 1);
        Get_Counts(1, n, c.name, img);
        EXPECT_FALSE(Instrm_Error);
        EXPECT_EQ(img(1, 1), c.a);
        EXPECT_EQ(img(2, 1), c.b);
        // A real image takes the counts unchanged, whatever the instrument's integer rule.
        vtlo::Col_Matrix<float> real(2, 1);
        Get_Counts(1, n, c.name, real);
        EXPECT_EQ(real(1, 1), 2.5f);
        EXPECT_EQ(real(2, 1), -2.5f);
    }
    // names without a layout: zero image and the error, never cleared by a later call
    const std::pair<const char*, const char*> bad[] = {{" k21", "Error in Get_Counts: Unknown machine!"},
                                                       {"k21_vb", "Can't read K21 Vertical Banana Detector data!"},
                                                       {"d19", "Error in Get_Counts: Unknown machine!"}};
    // The leading blank in the first name is not trimmed away, so it matches no machine. The image
    // starts at 7, so the zeros come from the call.
    for (const auto& [name, text] : bad) {
        SCOPED_TRACE(name);
        Instrm_Error = false;
        vtlo::Col_Matrix<float> img(2, 1, 7.0f);
        Get_Counts(1, n, name, img);
        EXPECT_TRUE(Instrm_Error);
        EXPECT_EQ(msg(), text);
        EXPECT_EQ(img(1, 1), 0.0f);
        EXPECT_EQ(img(2, 1), 0.0f);
        Get_Counts(1, n, "k21", img);
        EXPECT_TRUE(Instrm_Error);  // a stale flag stays
        EXPECT_EQ(img(1, 1), 2.5f);
    }
    // a NaN or a huge count never becomes an undefined integer
    SXTAL_NUMOR_TYPE odd = numor(2, 1, {std::nanf(""), 1e30f});
    vtlo::Col_Matrix<int32_t> img(2, 1);
    Get_Counts(1, odd, "k21", img);
    // NaN becomes 0, and 1e30 stops at the largest 32-bit integer.
    EXPECT_EQ(img(1, 1), 0);
    EXPECT_EQ(img(2, 1), INT32_MAX);
}

TEST(OxnGetCounts, SizesThatDoNotFit) {
    SXTAL_NUMOR_TYPE n = numor(6, 2);
    struct Case {
        int32_t frame;
        int nx, ny;
    };
    // The numor has frames 1 and 2 of 6 pixels. Frames 0, 3 and -1 lie outside, 3 x 3 asks for 9
    // pixels and 7 x 1 for 7. One message covers both bad frames and bad sizes.
    const Case cases[] = {{0, 2, 3}, {3, 2, 3}, {-1, 1, 1}, {1, 3, 3}, {1, 7, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame << " " << c.nx << "x" << c.ny);
        Instrm_Error = false;
        vtlo::Col_Matrix<float> img(c.nx, c.ny, 5.0f);
        Get_Counts(c.frame, n, "k21", img);
        EXPECT_TRUE(Instrm_Error);
        EXPECT_EQ(msg(), "Error in Get_Counts: image larger than the frame!");
        EXPECT_EQ(img(1, 1), 5.0f);  // left as it was
    }
    // A numor with nothing filled in fails as well, even for an image of one pixel.
    SXTAL_NUMOR_TYPE empty;
    vtlo::Col_Matrix<float> img(1, 1);
    Instrm_Error = false;
    Get_Counts(1, empty, "k21", img);
    EXPECT_TRUE(Instrm_Error);
}

TEST(OxnOrientedFrame, CodesOnANonSquareDetector) {
    // The two directions differ in size, so swapping h and v would change the result.
    Current_Instrm.horiz_pixels = 3;
    Current_Instrm.vert_pixels = 2;
    SXTAL_NUMOR_TYPE n = numor(6, 1);
    // expected frame index k of image(h, v) per code
    const std::array<std::array<int, 2>, 3> code1 = {{{1, 4}, {2, 5}, {3, 6}}};
    // Code 3 follows k = v + (3 - h) * 2, so image(1,1) is 1 + 4 = 5, while code 1 follows k = h +
    // (v - 1) * 3.
    const std::array<std::array<int, 2>, 3> code3 = {{{5, 6}, {3, 4}, {1, 2}}};
    // Code 1 turned by half a turn: image(1,1) takes what code 1 puts at (3,2), count 6.
    const std::array<std::array<int, 2>, 3> code4 = {{{6, 3}, {5, 2}, {4, 1}}};
    const std::pair<int, const std::array<std::array<int, 2>, 3>*> cases[] = {
        {1, &code1}, {2, &code1}, {3, &code3}, {4, &code4}};
    for (const auto& [code, want] : cases) {
        SCOPED_TRACE(code);
        Instrm_Error = false;
        vtlo::Col_Matrix<float> img(3, 2, -1.0f);
        Legacy_Get_Oriented_Frame(1, code, n, img);
        EXPECT_FALSE(Instrm_Error);
        for (int h = 1; h <= 3; ++h)
            for (int v = 1; v <= 2; ++v)
                EXPECT_EQ(img(h, v), float((*want)[std::size_t(h - 1)][std::size_t(v - 1)])) << h << "," << v;
    }
    // Codes next to the range 1 to 4 leave the image as it was; the fill of -1 is no count, so a
    // write would show.
    for (int code : {0, 5}) {
        vtlo::Col_Matrix<float> img(3, 2, -1.0f);
        Legacy_Get_Oriented_Frame(1, code, n, img, false);
        for (float v : std::vector<float>(img.data(), img.data() + img.size())) EXPECT_EQ(v, -1.0f);
    }
    // efficiencies: alphas is vertical x horizontal; each pixel gets its own
    Current_Instrm.alphas = vtlo::Col_Matrix<float>(2, 3);
    // The efficiency 10 * v + h differs from pixel to pixel, so one taken from the wrong place
    // shows. image(3,2) becomes 6 * 23 = 138.
    for (int v = 1; v <= 2; ++v)
        for (int h = 1; h <= 3; ++h) Current_Instrm.alphas(v, h) = float(10 * v + h);
    vtlo::Col_Matrix<float> img(4, 3, 1.0f);  // larger than the detector: the rest kept
    Legacy_Get_Oriented_Frame(1, 1, n, img, true);
    EXPECT_FALSE(Instrm_Error);
    for (int h = 1; h <= 3; ++h)
        for (int v = 1; v <= 2; ++v) EXPECT_EQ(img(h, v), float(code1[std::size_t(h - 1)][std::size_t(v - 1)] * (10 * v + h)));
    EXPECT_EQ(img(4, 1), 1.0f);
    EXPECT_EQ(img(1, 3), 1.0f);
    vtlo::Col_Matrix<float> keep(3, 2, 2.0f);
    Legacy_Get_Oriented_Frame(1, 0, n, keep, true);  // nothing written, still corrected
    // The old content 2 is multiplied by the efficiency at v = 2, h = 3, giving 46.
    EXPECT_EQ(keep(3, 2), 2.0f * 23.0f);
}

TEST(OxnOrientedFrame, SizeErrors) {
    Current_Instrm.horiz_pixels = 3;
    Current_Instrm.vert_pixels = 2;
    Current_Instrm.alphas = vtlo::Col_Matrix<float>(3, 2, 1.0f);  // transposed: not vert x horiz
    SXTAL_NUMOR_TYPE n = numor(6, 1);
    SXTAL_NUMOR_TYPE small = numor(5, 1);
    struct Case {
        const char* what;
        const SXTAL_NUMOR_TYPE* num;
        int32_t frame;
        int rows, cols;
        bool eff;
    };
    // The transposed efficiencies matter in the last case alone, where eff is true. The small
    // numor has 5 counts for the 6 detector pixels.
    const Case cases[] = {
        {"frame 0", &n, 0, 3, 2, false},         {"frame 2 of 1", &n, 2, 3, 2, false},
        {"frame smaller than the detector", &small, 1, 3, 2, false},
        {"image smaller than the detector", &n, 1, 2, 2, false},
        {"efficiencies of the wrong shape", &n, 1, 3, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Instrm_Error = false;
        vtlo::Col_Matrix<float> img(c.rows, c.cols, 4.0f);
        // Code 1 is valid, so the sizes are what fails. Count 1 times efficiency 1 would be 1, so
        // the 4 that stays shows that the checks come before the writing.
        Legacy_Get_Oriented_Frame(c.frame, 1, *c.num, img, c.eff);
        EXPECT_TRUE(Instrm_Error);
        EXPECT_EQ(msg(), "Error in Legacy_Get_Oriented_Frame: sizes do not match the numor or the efficiencies!");
        EXPECT_EQ(img(1, 1), 4.0f);
    }
}
