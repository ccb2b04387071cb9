// The CIF powder profile reader on small hand-made files.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/legacy/diffraction_patterns/pattern_files.h"

using namespace vtlo_legacy;
using pattern_test::Expect_Error;
using pattern_test::Expect_No_Error;

namespace {

// Writes short CIF texts to a file, runs Read_Cif_Pattern on them and compares the resulting
// record with numbers worked out by hand. Head and Five_Names supply the header and the usual
// column names, the tests add the data rows, and Read opens the text and hands back the filled
// record. Read sets Sigma_Is_Variance before the call, so the record enters the reader with a
// known flag. Expect_No_Error and Expect_Error receive no record: they look at error state shared
// between reads, so they must come after the Read they judge and before the next one.
struct Cif : pattern_test::Pattern_Files {
    DIFFRACTION_PATTERN_TYPE Read(const std::string& text) {
        DIFFRACTION_PATTERN_TYPE p;
        p.Sigma_Is_Variance = true;
        Read_Cif_Pattern(Open(text, "p.cif"), p);
        return p;
    }
};

const std::string Five_Names =
    "loop_\n_pd_proc_point_id\n_pd_proc_2theta_corrected\n_pd_proc_intensity_total\n"
    "_pd_calc_intensity_total\n_pd_proc_intensity_bkg_calc\n";

// The declared count n is independent of the rows a test appends, which lets a case announce three
// points and supply one.
std::string Head(int n, const std::string& block = "_pd_block_id sample_0001") {
    return "data_p\n" + block + "\n_diffrn_radiation_probe x-ray\n_pd_proc_number_of_points " + std::to_string(n) +
           "\n# comment\n";
}

}  // namespace

// The field is 12 characters wide with four significant digits, and the form is chosen after
// rounding. 0.09995 rounds up to 0.1000 and stays in plain form while 0.0999 takes an exponent;
// 9999.5 rounds to 10000 and becomes 0.1000E+05 while 9999.4 still fits as 9999.
TEST(CifChi2, Field) {
    struct Case {
        float v;
        const char* text;
    } cases[] = {{0.0f, "   0.000    "},  {0.5f, "  0.5000    "},   {1.2346f, "   1.235    "},
                 {0.09995f, "  0.1000    "}, {0.0999f, "  0.9990E-01"}, {0.1f, "  0.1000    "}, {9999.4f, "   9999.    "},
                 {9999.5f, "  0.1000E+05"}, {12346.0f, "  0.1235E+05"}, {12.5f, "   12.50    "}};
    for (const Case& c : cases) EXPECT_EQ(Cif_Chi2_Field(c.v), c.text) << c.v;
}

TEST_F(Cif, FiveColumnsAndTitle) {
    const DIFFRACTION_PATTERN_TYPE p =
        Read(Head(3) + Five_Names + "\n1 10.000 1234(35) 1200.5 30.2\n2 10.020 1300(40) 1300 31\n"
                                    "3 10.040 1100 1000 32\n");
    Expect_No_Error();
    ASSERT_EQ(p.Npoints, 3);
    EXPECT_FLOAT_EQ(p.X(1), 10.0f);
    EXPECT_FLOAT_EQ(p.Y(1), 1234.0f);
    EXPECT_FLOAT_EQ(p.Sigma(1), 35.0f * 35.0f);  // the variance
    EXPECT_FLOAT_EQ(p.Ycalc(1), 1200.5f);
    EXPECT_FLOAT_EQ(p.Background(1), 30.2f);
    EXPECT_EQ(p.Sigma(3), 0.0f);  // no brackets: nothing added to the sum
    // Just the first point adds to the sum: the second has equal observed and calculated values,
    // and the third has no sigma. The divisor is still the full count of 3, so 33.5/35 squared,
    // over 3, gives about 0.3054.
    const float q = (1234.0f - 1200.5f) / 35.0f;
    const float chi2 = q * q / 3.0f;
    EXPECT_EQ(p.Title.Trimmed(), " sample_0001   Chi2(free) = " + std::string(vtlo::Trim_Right(Cif_Chi2_Field(chi2))));
    EXPECT_EQ(p.Pattern_Kind.Trimmed(), "x-ray");
    EXPECT_EQ(p.Scattering_Variable.Trimmed(), "2theta");
    EXPECT_EQ(p.X_Label.Trimmed(), "2theta(degrees)");
    EXPECT_FLOAT_EQ(p.X_Max, 10.04f);
    // The text holds no step, so it comes from the positions. Floats near 10 lie about 1e-6 apart,
    // which makes the difference too coarse for EXPECT_FLOAT_EQ at 0.02.
    EXPECT_NEAR(p.Step, 0.02f, 1e-6f);
    EXPECT_FLOAT_EQ(p.Y_Min, 1100.0f);
    EXPECT_FLOAT_EQ(p.Scale_Factor, 1.0f);
    EXPECT_TRUE(p.Ycalc_Given && p.Background_Given && p.Y_Given);
}

TEST_F(Cif, LayoutCases) {
    struct Case {
        const char* name;
        std::string text;
        int32_t n;
        std::vector<float> x, y, sigma;  // of the points
    } cases[] = {
        {"no blank line after the names", Head(2) + Five_Names + "1 10.0 5(2) 4 1\n2 10.5 6(1) 5 1\n", 2,
         {10.0f, 10.5f}, {5, 6}, {4, 1}},
        {"unknown name takes a column", Head(1) + "loop_\n_pd_proc_2theta_corrected\n_pd_other\n"
                                                  "_pd_proc_intensity_total\n\n7.5 99 12(3)\n",
         1, {7.5f}, {12}, {9}},
        {"one number ends the data", Head(3) + Five_Names + "\n1 10 5(1) 0 0\n7\n3 11 9(1) 0 0\n", 3, {10, 0, 0},
         {5, 0, 0}, {1, 0, 0}},
        {"short line", Head(1) + "loop_\n_pd_proc_2theta_corrected\n_pd_proc_point_id\n"
                                 "_pd_proc_intensity_total\n\n8.0 1\n",
         1, {8.0f}, {0}, {0}},
        {"more points declared", Head(3) + Five_Names + "\n1 10 5(1) 0 0\n", 3, {10, 0, 0}, {5, 0, 0}, {1, 0, 0}},
        {"one point", Head(1) + Five_Names + "\n1 10 5(1) 0 0\n", 1, {10}, {5}, {1}},
        {"a long line", Head(1) + "loop_\n_pd_proc_point_id\n_a\n_b\n_c\n_d\n_e\n_pd_proc_2theta_corrected\n"
                                  "_pd_proc_intensity_total\n\n" + std::string(120, ' ') + "1 2 3 4 5 6 12.5 77(7)\n",
         1, {12.5f}, {77}, {49}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DIFFRACTION_PATTERN_TYPE p = Read(c.text);
        Expect_No_Error();
        ASSERT_EQ(p.Npoints, c.n);
        // Points are numbered from 1 in the record and from 0 in the expected vectors. Where rows
        // are missing or cut short, Npoints keeps the declared count and the unread values are
        // expected to be 0.
        for (int32_t i = 1; i <= c.n; ++i) {
            EXPECT_FLOAT_EQ(p.X(i), c.x[static_cast<std::size_t>(i - 1)]) << i;
            EXPECT_FLOAT_EQ(p.Y(i), c.y[static_cast<std::size_t>(i - 1)]) << i;
            EXPECT_FLOAT_EQ(p.Sigma(i), c.sigma[static_cast<std::size_t>(i - 1)]) << i;
        }
        // Matters for the one-point cases, where a range divided by the number of intervals would
        // be 0/0.
        EXPECT_FALSE(std::isnan(p.Step));
    }
    // d-spacing replaces the probe's kind; the later block id gives the title.
    const DIFFRACTION_PATTERN_TYPE d =
        Read(Head(2) + "_pd_block_id second\nloop_\n_pd_proc_d_spacing\n_pd_proc_intensity_total\n\n"
                       "2.5 10(1)\n2.0 20(2)\n");
    Expect_No_Error();
    EXPECT_EQ(d.Pattern_Kind.Trimmed(), "Neutrons (TOF)");
    EXPECT_EQ(d.Scattering_Variable.Trimmed(), "d-spacing");
    EXPECT_EQ(d.X_Label.Trimmed(), "d-spacing(Angstroms)");
    // Compares eight characters, the block id with a blank on both sides, and leaves the rest of
    // the title unchecked.
    EXPECT_EQ(d.Title.Trimmed().substr(0, 8), " second ");
}

TEST_F(Cif, Failures) {
    // Nine lines is one short of the least the reader accepts, so adding a single line moves a
    // case on to the checks of the point count.
    const std::string nine = "a\nb\nc\nd\ne\nf\ng\nh\ni\n";
    struct Case {
        std::string text;
        const char* message;
    } cases[] = {
        {nine, " Number of lines too small to hold a diffraction pattern, check your CIF file!"},
        {nine + "j\n", " No line with the number of points in the pattern, check your CIF file!"},
        {nine + "_pd_proc_number_of_points many\n",
         " Error reading the number of points in the pattern, check your CIF file!"},
        {nine + "_pd_proc_number_of_points 99999999\n",
         " Error reading the number of points in the pattern, check your CIF file!"},
        {nine + "_pd_proc_number_of_points 0\n", " Attempt to allocate Diffraction_Pattern with 0-dimension "},
        {Head(1) + "loop_\n_atom_site_label\n_atom_site_x\n\nO1 0.1\n" + Five_Names + "\n1 10 5 0 0\n",
         " Error: experimental data are lacking, check your CIF file!"},
    };
    // The cases follow the reader's stages: line count, presence of the point count, its value,
    // allocation, data. A count of 99999999 is reported as a reading error, whereas 0 gets as far
    // as the allocation message. In the last case an atom loop stands before the profile loop, and
    // the data are reported as lacking.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Read(c.text);
        Expect_Error(c.message);
    }
    // Ten lines pass the line count.
    Read(nine + "_pd_proc_number_of_points 1\n");
    Expect_Error(" Error: experimental data are lacking, check your CIF file!");
}
