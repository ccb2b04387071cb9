// The reflection line with its Lorentz correction and the flag lines, as
// golden text.
#include <gtest/gtest.h>

#include <cmath>

#include "programs/tarvo/tarvo_adapter.h"
#include "programs/tarvo/tarvo_files.h"
#include "programs/tarvo/tarvo_reflection.h"
#include "programs/tarvo/tarvo_vtlo_mod.h"
#include "tests/tarvo/tarvo_test_support.h"

using namespace vtlo;
using tarvo_test::Lines;
using tarvo_test::Slurp;
using tarvo_test::Work_Folder;

namespace {

// The results of one call: the text of its three files and what it printed to the console.
struct Output {
    std::string col, ans, flg, out;
};

// Calls Write_Lorentz_Intensity once for numor 1234 and reads back what it wrote. The files get
// relative names, so a Work_Folder must be alive in the caller. With the default nu, intensity
// 1000 and sigma 10 are expected to come out as 500 and 5.
Output Write(int32_t hkl_format, std::array<float, 3> hkl, float i, float s, const Refl_Flags& f, int32_t nb = 0,
             float nu = 0.0f) {
    Reset_Tarvo_State();
    // Opening the files has its own capture, whose text is dropped, so that out holds only what
    // the call under test prints.
    testing::internal::CaptureStdout();
    for (const char* e : {".col", ".ans", ".flg"}) Open_File_Ext("w", e, "Unknown");
    testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    Write_Lorentz_Intensity(1234, hkl[0], hkl[1], hkl[2], i, s, nu, 30.0f, 295.0f, Output_File(".col"), hkl_format,
                            10.0f, 20.0f, 30.0f, 0.05f, 0.05f, 1.0f, f, nb);
    Output o;
    o.out = testing::internal::GetCapturedStdout();
    // Closed before they are read, or text still buffered could be missing from the strings.
    for (const char* e : {".col", ".ans", ".flg"}) Close_Output_File(e);
    o.col = Slurp("w.col");
    o.ans = Slurp("w.ans");
    o.flg = Slurp("w.flg");
    return o;
}

// The flag constants count from 1 and the array from 0, hence the - 1.
Refl_Flags Strong_Clipped_Masked() {
    Refl_Flags f{};
    f[Flag_Strong - 1] = 1;
    f[Flag_Low_Row - 1] = 1;
    f[Flag_Masked - 1] = 1;
    return f;
}

const std::string Angles = "   15.00   10.00   20.00   30.00";

}  // namespace

TEST(TarvoReflectionLine, Layouts) {
    Work_Folder w("refl");
    const std::string flags = "   S   .   .   .   .   .   .   .   *   .   .   .   .   .   *   .   .";
    struct Row {
        int32_t format;
        std::array<float, 3> hkl;
        std::string col;
    };
    // Formats 0 and 3 print whole indices, halves rounded away from zero (-0.5 gives -1, -1.5
    // gives -2). Formats 1 and 2 keep 2 and 4 decimals, so 1.9999 shows as 2.00 or 1.9999, and
    // print whole intensities.
    for (const Row& r : std::vector<Row>{
             {0, {2.0f, -1.0f, 3.0f}, "  1234   2  -1   3    500.00      5.00" + Angles + "   295.00A\n"},
             {0, {1.9999f, -0.5f, -1.5f}, "  1234   2  -1  -2    500.00      5.00" + Angles + "   295.00A\n"},
             {3, {2.0f, -1.0f, 3.0f}, "  1234   2  -1   3    500.00      5.00" + Angles + "   295.00R\n"},
             {1, {2.0f, -1.0f, 1.9999f}, "  1234  2.00 -1.00  2.00     500   5" + Angles + " 295.0     R\n"},
             {2, {2.0f, -1.0f, 1.9999f}, "  1234   2.0000  -1.0000   1.9999     500   5" + Angles + " 295.0     R\n"},
         }) {
        SCOPED_TRACE(r.format);
        // The flag line ends in this running count, so it starts from 0 for each row to end in 1.
        flag_line_count = 0;
        Output o = Write(r.format, r.hkl, 1000.0f, 10.0f, Strong_Clipped_Masked());
        EXPECT_EQ(o.col, r.col);
        const std::string line = "   1234" + flags + "         1";
        EXPECT_EQ(o.flg, line + "\n");
        EXPECT_EQ(o.out, line + "\n");
        EXPECT_EQ(o.ans, " Lorentz Corrected Intensity is    500 (   5)\n"
                         "  Numor  F1   2   3   4   5   6   7   8   9  10  11  12  13  14  15  16  17         1\n" +
                             line + "\n");
    }
}

TEST(TarvoReflectionLine, NormalBeamAndCorrection) {
    Work_Folder w("refl_nb");
    // nu = 60: the correction halves, and the third angle is nu.
    Output o = Write(0, {1, 0, 0}, 1000.0f, 10.0f, Refl_Flags{}, 1, 60.0f);
    EXPECT_EQ(o.col, "  1234   1   0   0    250.00      2.50   15.00   10.00   60.00   30.00   295.00A\n");
    // The sigma of 2.50 must print as 3 here: the half rounds up, not to the even 2.
    EXPECT_EQ(Lines(o.ans)[0], " Lorentz Corrected Intensity is    250 (   3)");
}

TEST(TarvoReflectionLine, NoNumbersAndLargeValues) {
    Work_Folder w("refl_nan");
    Output o = Write(0, {1, 0, 0}, NAN, 10.0f, Refl_Flags{});
    // TarvoLegacy (these tests run against it too) writes the integer
    // layout whatever its values.
    EXPECT_EQ(o.col, Tarvo_Legacy_Build() ? "  1234   1   0   0**********      5.00" + Angles + "   295.00A\n" : "");
    // The listing still gets its line, with the 7-character intensity field filled with stars.
    EXPECT_EQ(Lines(o.ans)[0], " Lorentz Corrected Intensity is******* (   5)");
    o = Write(1, {1, 0, 0}, 10.0f, NAN, Refl_Flags{});
    EXPECT_EQ(o.col, "  1234  1.00  0.00  0.00       5****" + Angles + " 295.0     R\n");
    // The halved intensity, 2e12, does not fit a 10-character field with two decimals. The line
    // must still keep its 80 columns and show a number, not stars; the tolerance allows for digits
    // lost in a shorter form.
    o = Write(0, {1, 0, 0}, 4e12f, 2e9f, Refl_Flags{});
    const std::string col = Lines(o.col).at(0);
    EXPECT_EQ(col.size(), 80u);
    EXPECT_EQ(col.find('*'), std::string::npos) << col;
    // The intensity starts at offset 18, after the numor (6 characters) and three indices of 4.
    EXPECT_NEAR(std::stod(col.substr(18, 10)), 2e12, 2e12 * 1e-3) << col;
    o = Write(1, {1, 0, 0}, 4e12f, 20.0f, Refl_Flags{});
    EXPECT_EQ(Lines(o.col).at(0).find('*'), std::string::npos) << o.col;
}

TEST(TarvoFlags, CountGrowsAcrossCalls) {
    Work_Folder w("flags");
    Reset_Tarvo_State();
    flag_line_count = 0;
    testing::internal::CaptureStdout();
    Write_Flags_Line(Refl_Flags{}, 7);
    Write_Flags_Line(Refl_Flags{}, 8);
    const std::string out = testing::internal::GetCapturedStdout();
    // With no flag set the first column shows W instead of S, and the other 16 show dots.
    const std::string dots = "   W" + std::string() + [] {
        std::string s;
        for (int i = 0; i < 16; ++i) s += "   .";
        return s;
    }();
    EXPECT_EQ(out, "      7" + dots + "         1\n      8" + dots + "         2\n");
    EXPECT_EQ(flag_line_count, 2);
}
