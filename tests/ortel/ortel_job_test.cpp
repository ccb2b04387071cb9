// Ortel's number-line reader, orienting-pair search and listings of
// calculated angles, on job states set up in memory.
#include <gtest/gtest.h>

#include <cmath>

#include "programs/ortel/ortel_geometry.h"
#include "programs/ortel/ortel_job.h"
#include "programs/ortel/ortel_listings.h"
#include "runtime/vtlo_text.h"
#include "tests/ortel/ortel_test_job.h"

namespace vtlo {
namespace {

// In the error cases status and caret are the same column, counted from 1 after leading blanks are
// dropped. Status 0 means the line was read, and -1 that it held no numbers, in which case count
// is not compared.
struct Numbers_Case {
    std::string line;
    int32_t expected;
    int32_t status;
    int32_t count;
    std::vector<float> values;  // the first stored values
    int32_t caret;              // column of "^" in the arrow line, 0 for none
};

// The rows fix several rules. A bad character sets all expected values to 0, even those before it.
// Missing numbers become 0 while count tells how many were there, as in "1 // 2" with count 1.
// Surplus numbers are counted but not stored: sixteen numbers with 15 expected give count 16. The
// reported column need not be the first odd character: "1..2 3" gives 6, though the second point
// is at 3.
TEST(OrtelReadFreeNumbers, Table) {
    const std::string sixteen = "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16";
    const std::string far = std::string(139, ' ') + "7";  // a number at column 140
    const std::vector<Numbers_Case> cases = {
        {"1 2 3 ! comment", 3, 0, 3, {1, 2, 3}, 0},
        {"# text", 3, -1, 0, {}, 0},
        {"", 3, -1, 0, {}, 0},
        {"1 2 x 4", 4, 5, 4, {0, 0, 0, 0}, 5},
        {"x 1 2", 3, 1, 3, {0, 0, 0}, 1},
        {"1..2 3", 2, 6, 2, {0, 0}, 6},
        {"\t \t", 2, -1, 0, {}, 0},
        {"\t1\t2", 2, 0, 2, {1, 2}, 0},
        {"+.5 -3.", 2, 0, 2, {0.5f, -3.0f}, 0},
        {"1.5-3", 1, 5, 1, {0}, 5},
        {"+", 1, 1, 1, {0}, 1},
        {".", 1, 1, 1, {0}, 1},
        {sixteen, 15, 0, 16, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 0},
        {far, 1, 0, 1, {7}, 0},
        {"1 // 2", 2, 0, 1, {1, 0}, 0},
        {"1 ! 2 # 3", 3, 0, 1, {1, 0, 0}, 0},
        {"   12.5   -7  ", 3, 0, 2, {12.5f, -7.0f, 0.0f}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // A new job for each case keeps the screen and listing free of output from earlier rows.
        Test_Job t;
        t.Lines({c.line});
        std::array<float, 15> v;
        // No case expects 99, so a zero that the reader stored can be told from an entry it left
        // alone.
        v.fill(99.0f);
        int32_t count = -9, status = -9;
        Read_Free_Numbers(t.s, 2, c.expected, v, count, status);
        EXPECT_EQ(status, c.status);
        if (c.status >= 0) {
            EXPECT_EQ(count, c.count);
        }
        for (std::size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(v[i], c.values[i]) << i;
        // A line without numbers must leave the caller's values as they were, unlike an error,
        // which zeroes them.
        if (c.status == -1) {
            EXPECT_EQ(v[0], 99.0f);
        }
        auto screen = t.Screen();
        auto listing = t.Listing();
        if (c.caret > 0) {
            // Rebuilds the echoed line: the part from "!" on is cut, then leading blanks go. The
            // echo and the arrow line both start with one blank, so caret 5 for "1 2 x 4" puts
            // four more blanks before "^" and the arrow lands under x.
            std::string cut = c.line;
            std::size_t bang = cut.find('!');
            if (bang != std::string::npos) cut.resize(bang);
            cut = std::string(Trim_Left(cut));
            const std::vector<std::string> want = {
                " @@@ ERROR @@@ Invalid character at up-arrow position on the following line :", " " + cut,
                " " + std::string(static_cast<std::size_t>(c.caret - 1), ' ') + "^"};
            EXPECT_EQ(screen, want);
            EXPECT_EQ(listing, want);
        } else {
            // Blank and comment lines are passed over silently, with no message on either output.
            EXPECT_TRUE(screen.empty());
            EXPECT_TRUE(listing.empty());
        }
    }
    // the end of the file
    Test_Job t;
    // With no line left the status is -1, the same as for a blank line, so the status alone does
    // not tell the two apart.
    t.Lines({});
    std::array<float, 15> v{};
    int32_t count = 0, status = 0;
    Read_Free_Numbers(t.s, 2, 3, v, count, status);
    EXPECT_EQ(status, -1);
}

TEST(OrtelReadFreeNumbers, WholeLineShownOnError) {
    Test_Job t;
    // Columns count from the first non-blank character: q is at 155 in the raw line but is
    // reported at 5.
    std::string line = std::string(150, ' ') + "1 2 q";
    t.Lines({line});
    std::array<float, 15> v{};
    int32_t count = 0, status = 0;
    Read_Free_Numbers(t.s, 2, 3, v, count, status);
    EXPECT_EQ(status, 5);
    EXPECT_EQ(t.Listing()[1], " 1 2 q");
}

// The extension replaces whatever follows the last point in the whole string, directories
// included, and a name without a point gives the bare extension. Ortel_Trunc cuts toward zero,
// holds 1e20 at the largest int32_t and turns NaN into 0, cases where a plain C++ cast would be
// undefined.
TEST(OrtelNames, ListingAndTrunc) {
    EXPECT_EQ(Ortel_Sibling_Name("run.2024.dat", "lpt"), "run.2024.lpt");
    EXPECT_EQ(Ortel_Sibling_Name("job", "lpt"), "lpt");
    EXPECT_EQ(Ortel_Sibling_Name("old.d/run", "lpt"), "old.lpt");
    EXPECT_EQ(Ortel_Sibling_Name("sample.dat", "hkl"), "sample.hkl");
    EXPECT_EQ(Ortel_Trunc(2.9f), 2);
    EXPECT_EQ(Ortel_Trunc(-0.5f), 0);
    EXPECT_EQ(Ortel_Trunc(-2.9f), -2);
    EXPECT_EQ(Ortel_Trunc(1e20f), 2147483647);
    EXPECT_EQ(Ortel_Trunc(std::nanf("")), 0);
    EXPECT_EQ(Lower_Case_Copy("Test K12-NB x"), "test k12-nb x");
}

// ---------------------------------------------------------------------------
// Orienting-pair search

struct Search_Case {
    // Pairs are numbered from 1 and compared only when status is 0, so {0, 0} in a refused case is
    // a filler. The angle is compared in refused cases too.
    std::string name;
    int32_t geometry;
    std::vector<Ortel_Vec3> hkl;
    std::vector<float> nu_deg;
    float anmi;
    bool first;
    int32_t n;
    int32_t status;
    std::array<int32_t, 2> pair;
    float angle_deg;
};

TEST(OrtelSearchOrientingPair, Table) {
    // The vectors 1 0 0 and -1 0 1 are 135 degrees apart, which folds to 45: enough for a minimum
    // of 43, too little for 50. Among equal angles the later pair wins, so three pairs at 90 give
    // {2, 3}. With first set, the search stops at {1, 2} with 45 although 90 is to be had. Only
    // the first n reflections count, which is why "parallel first two" fails despite its third
    // one. The index 0.8391 is tan 40, just under the limit of 43.
    const std::vector<Search_Case> cases = {
        {"cubic 90", 3, {{1, 0, 0}, {0, 1, 0}}, {0, 0}, 43, false, 2, 0, {1, 2}, 90},
        {"fold 45 accepted", 3, {{1, 0, 0}, {-1, 0, 1}}, {0, 0}, 43, false, 2, 0, {1, 2}, 45},
        {"fold 45 refused", 3, {{1, 0, 0}, {-1, 0, 1}}, {0, 0}, 50, false, 2, 1, {0, 0}, 45},
        {"nu 60/60 refused", 4, {{1, 0, 0}, {0, 1, 0}}, {60, 60}, 43, false, 2, 1, {0, 0}, 90},
        {"nu 60/30 accepted", 4, {{1, 0, 0}, {0, 1, 0}}, {60, 30}, 43, false, 2, 0, {1, 2}, 90},
        {"parallel first two", 3, {{2, 0, 0}, {4, 0, 0}, {0, 1, 0}}, {0, 0, 0}, 43, true, 2, 1, {0, 0}, 0},
        {"ties to the later pair", 3, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 0}, 43, false, 3, 0, {2, 3}, 90},
        {"first acceptable", 3, {{1, 0, 0}, {1, 1, 0}, {0, 0, 1}}, {0, 0, 0}, 43, true, 3, 0, {1, 2}, 45},
        {"40 apart", 3, {{1, 0, 0}, {1, 0.83909963f, 0}}, {0, 0}, 43, false, 2, 1, {0, 0}, 40},
        {"one reflection", 3, {{1, 0, 0}}, {0}, 43, false, 1, 1, {0, 0}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Test_Job t;
        t.s.job.GeometryCode = c.geometry;
        // In a cubic cell the angle between two reflections follows from their indices alone, so
        // the expected angles can be checked by hand.
        t.s.job.Cell = {5, 5, 5, 90, 90, 90};
        Set_Reciprocal_Cell(t.s);
        t.s.refl.HKL = c.hkl;
        std::vector<float> third;
        // Ortel_Rad is degrees per radian: dividing gives the radians the search takes, and
        // multiplying below turns its angle back.
        for (float d : c.nu_deg) third.push_back(d / Ortel_Rad);
        // pair works both ways: on entry a 1 in the first element asks for the first acceptable
        // pair, and on return it holds the reflection numbers.
        std::array<int32_t, 2> pair = {c.first ? 1 : 0, 0};
        float angle = -1;
        int32_t cs = 7;
        Search_Orienting_Pair(t.s, third, c.n, c.anmi, pair, angle, cs);
        EXPECT_EQ(cs, c.status);
        if (c.status == 0) {
            EXPECT_EQ(pair, c.pair);
        }
        EXPECT_NEAR(angle * Ortel_Rad, c.angle_deg, 2e-3);
    }
}

TEST(OrtelSearchOrientingPair, Printout) {
    Test_Job t;
    t.s.job.GeometryCode = 3;
    // Unequal right-angled axes give 1/5, 1/4 and 1/2 on the diagonal of B, so swapped axes would
    // show.
    t.s.job.Cell = {5, 4, 2, 90, 90, 90};
    Set_Reciprocal_Cell(t.s);
    t.s.refl.HKL = {{1, 0, 0}, {0, 1, 0}};
    std::array<int32_t, 2> pair{};
    float angle = 0;
    int32_t cs = 7;
    Search_Orienting_Pair(t.s, {0, 0}, 2, 43, pair, angle, cs);
    // The first reflection has no earlier partner and stops after its length. The second adds the
    // cross product (0.2, 0, 0) x (0, 0.25, 0) = (0, 0, 0.05), its length and the angle of 90. The
    // "+" in column one is Fortran carriage control for printing over the previous line.
    const std::vector<std::string> want = {
        "        /     0.2000    0.0000    0.0000 \\",
        " MAT.B=|      0.0000    0.2500   -0.0000  |",
        "        \\     0.0000    0.0000    0.5000 /",
        "     I  H1 OU 2               V                /V/              V3                /V3/      PHI0     IC(I)",
        " " + std::string(110, '-'),
        "",
        "",
        "   1   1.  0.  0.    0.2000  0.0000  0.0000    0.2000",
        "   2   0.  1.  0.    0.0000  0.2500  0.0000    0.2500    0.0000  0.0000  0.0500    0.0500    90.0000",
        "+" + std::string(103, ' ') + "    2",
    };
    EXPECT_EQ(t.Listing(), want);
}

// ---------------------------------------------------------------------------
// Listings of calculated angles

void Cubic(Test_Job& t, int32_t geometry) {
    t.s.job.GeometryCode = geometry;
    t.s.job.Wavelength = 1.0f;
    t.s.job.Cell = {5, 5, 5, 90, 90, 90};
    Set_Reciprocal_Cell(t.s);
    Set_B_Matrix(t.s, t.s.ori.BMatrix);
    // Taking UB equal to B means an identity orientation, so the crystal axes lie along the
    // instrument axes and the angles stay simple.
    t.s.ori.UB = t.s.ori.BMatrix;
}

TEST(OrtelListCentredAngles, ZeroEndsAndSigns) {
    Test_Job t;
    Cubic(t, 3);
    // The 0 0 0 entry ends the list even though 4 is passed, so 0 0 1 is not printed: five heading
    // lines and two rows make 7. With wavelength 1 and axis 5, sin theta = 1 / (2 * 5) = 0.1, so
    // theta is 5.7392 and 2theta 11.4783.
    t.s.refl.HKL = {{1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 1}};
    t.s.refl.ReflectionSign = {1, -1, 1, 1};
    int32_t st = -1;
    List_Centred_Angles(t.s, 4, st);
    auto l = t.Listing();
    ASSERT_EQ(l.size(), 7u);
    EXPECT_EQ(l[0], "");
    EXPECT_EQ(l[1], "  Diffraction angles for centered reflections. *** Without zero shifts ***");
    EXPECT_EQ(l[2], "");
    EXPECT_EQ(l[3], "      H     K     L       2THETA       OMEGA       CHI       PHI");
    EXPECT_EQ(l[4], " " + std::string(63, '-'));
    EXPECT_EQ(l[5], "    1.0   0.0   0.0     11.4783     5.7392     0.0000     0.0000");
    // sign -1: negative 2theta and omega, phi 90 turned by 180
    EXPECT_EQ(l[6], "    0.0   1.0   0.0    -11.4783    -5.7392    -0.0000   -90.0000");
    EXPECT_EQ(st, 2);
    // outside the Ewald sphere
    Test_Job u;
    Cubic(u, 4);
    // Here sin theta would be 11 * 0.1 = 1.1, so no angle exists and a message takes the place of
    // the angles.
    u.s.refl.HKL = {{11, 0, 0}};
    u.s.refl.ReflectionSign = {1};
    List_Centred_Angles(u.s, 1, st);
    EXPECT_EQ(u.Listing().back(), "   11.0   0.0   0.0   Reflection hors limites = Ewald sph.");
}

TEST(OrtelListGivenReflections, Fragments) {
    for (int32_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        Test_Job t;
        Cubic(t, 5);
        t.s.job.PositionMode = mode;
        t.s.job.DiskOutput = 1;
        t.s.det.DS0 = 500;
        t.s.det.IPSD = 1;
        // 1 0 0 with the arm at its gamma: at the detector centre
        float th = std::asin(0.1f);
        // Again 0 0 0 stops the list before 0 1 0. The 8 lines are five of heading, the two rows
        // and the theta record.
        t.s.refl.HKL = {{1, 0, 0}, {11, 0, 0}, {0, 0, 0}, {0, 1, 0}};
        // The setting angles are in radians: 0.5, 0.25 and -0.5 come out as 28.6479, 14.3239 and
        // -28.6479 degrees in the row for 11 0 0.
        t.s.refl.SettingAngles = {{2 * th, 0, 0}, {0.5f, 0.25f, -0.5f}, {0, 0, 0}, {0, 0, 0}};
        t.s.refl.ReflectionSign = {1, 1, 1, 1};
        int32_t st = -1;
        List_Given_Reflections(t.s, 4, st);
        auto l = t.Listing();
        ASSERT_EQ(l.size(), 8u);
        EXPECT_EQ(l[0], mode == 0 ? "  Diffraction angles & parameters for given reflections. *** Zero shifts on X0 Y0 "
                                    "& Z0 are considered only ***"
                                  : "  Diffraction angles & parameters for given reflections. *** Zero shifts on X0 Z0 "
                                    "& DS0 are considered only ***");
        EXPECT_EQ(l[1], "");
        EXPECT_EQ(l[2], "");
        EXPECT_EQ(l[4], " " + std::string(131, '-'));
        const std::string row = l[5];
        // Mode 0 is compared as text, while mode 1 expects zeros and is compared as numbers, so a
        // small rounding remainder or a printed -0 does not fail the test. The offsets depend on
        // the column layout of the row.
        if (mode == 0) {
            EXPECT_EQ(row.substr(19, 23), "    255.5000     7.5000");
        } else {
            EXPECT_NEAR(std::stof(row.substr(20, 11)), 0.0f, 1e-3f);  // X
            EXPECT_NEAR(std::stof(row.substr(42, 11)), 0.0f, 1e-3f) << row;  // Z
        }
        EXPECT_EQ(l[6], "   11.0   0.0   0.0  Ref. outside limits : EWALD SPH.    28.6479    14.3239   -28.6479");
        // The minimum and maximum agree because 11 0 0 has no theta and so 1 0 0 alone
        // contributes. The same record must also reach the ubfrom stream.
        EXPECT_EQ(l[7], " min & max theta:    5.739    5.739");
        EXPECT_EQ(t.ubfrom.str(), " min & max theta:    5.739    5.739\n");
        EXPECT_EQ(st, 5);
    }
    // geometries 1 and 2: no theta record
    for (int32_t g : {1, 2}) {
        Test_Job t;
        Cubic(t, g);
        t.s.det.DS0 = 500;
        t.s.refl.HKL = {{1, 0, 0}};
        t.s.refl.SettingAngles = {{0.2f, 0, 0}};
        t.s.refl.ReflectionSign = {1};
        int32_t st = -1;
        List_Given_Reflections(t.s, 1, st);
        // Five heading lines and one row; a theta record would make it 7.
        EXPECT_EQ(t.Listing().size(), 6u);
        EXPECT_EQ(st, 0);
    }
}

}  // namespace
}  // namespace vtlo
