// The instrument writer: the file form and the listing column for column,
// and instrument files read, written and read again.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "instruments/vtlo_oxn_instrm_data.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_text.h"
#include "tests/instruments/instrm_fixture.h"

using namespace vtlo;
using instrm_test::Instrm_Test;

namespace {

// Golden texts carry fixed-width fields, so expected values are filled with blanks up to the field
// width.
std::string pad(const std::string& s, std::size_t n) {
    std::string r = s;
    // resize works both ways: it adds blanks to a short text and cuts a long one to n characters.
    // "Flat_rect" with n = 30 becomes 9 characters and 21 blanks.
    r.resize(n, ' ');
    return r;
}

// Ends each line with a newline, the last one too, so a missing or an additional newline at the
// end of the writer's output fails the comparison.
std::string join(const std::vector<std::string>& lines) {
    std::string t;
    for (const auto& l : lines) t += l + "\n";
    return t;
}

// Runs the writer on the global Current_Instrm and Current_Orient and returns its text: the file
// form for true, the listing for false. Tests must set up both globals before the call. A writer
// error is recorded with EXPECT, so the text still comes back and the caller's comparison shows
// how far it got.
std::string written(bool as_file) {
    std::ostringstream out;
    // The error record is global and is cleared here so that an error left by an earlier step is
    // not taken for one of the writer.
    Clear_Error();
    Write_Current_Instrm_Data(out, as_file);
    EXPECT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    return out.str();
}

// One blank and 75 dashes, 76 columns. The listing uses it around its title and under the heading
// of the two matrices.
const std::string Dashes = " " + std::string(75, '-');

// The lines of the listing both built-in instruments share after their
// angular motors.
std::vector<std::string> builtin_listing_tail(bool laue) {
    // The built-in UB shows up here with 6 decimals, while the file form has 9: -0.098945498 is
    // listed as -0.098945. Its inverse stands beside it with 5 decimals. The Laue listing has
    // these rows as well, although its file form carries no UBMAT.
    std::vector<std::string> t = {
        "  DET_OFFSET:     0.00    0.00    0.00",
        "   e1_COMPNT:    1.000   0.000   0.000",
        "   e2_COMPNT:    0.000   1.000   0.000",
        "   e3_COMPNT:    0.000   0.000   1.000",
        " ",
        "       ORIENTATION MATRIX  UB                       INVERSE OF UB-MATRIX",
        Dashes,
        " ",
        "    -0.098945   0.004508  -0.158891           -2.82242    2.33603   -5.60750",
        "     0.067190  -0.148750  -0.046061            0.12858   -5.17163   -3.58273",
        "    -0.100540  -0.064236   0.060786           -4.53237   -1.60141    3.39029",
        " ",
    };
    // A Laue instrument works with a wavelength band, listed earlier as LAMBDA_MIN and LAMBDA_MAX,
    // so the single wavelength line belongs to the four-circle listing alone.
    if (!laue) t.push_back("  WAVELENGTH:  0.7100 angstroms");
    t.push_back("");
    t.push_back(" => No resolution surface has been provided");
    return t;
}

}  // namespace

// Pins both output forms of the built-in four-circle instrument to the exact character. A change
// to a width, a decimal count or the order of lines has to be made here too.
TEST_F(Instrm_Test, FourCircleBuiltInGolden) {
    Init_Current_Instrm();
    // The argument chooses the built-in instrument: false gives the four-circle one, true the Laue
    // one.
    Set_Default_Instrument(false);
    // No efficiency block: the built-in table of 1.0 was never read
    // (alphas_given false).
    EXPECT_EQ(written(true), join({
                                 "INFO " + pad("Default 4-cercles diffractrometer", 80),
                                 "NAME 4C-Diff     ",
                                 "GEOM   2 4C-Diff High-Ch",
                                 "BLFR z-up  ",
                                 "ROT_ORDER xyz",
                                 "DIST_UNITS mm  ",
                                 "ANGL_UNITS deg ",
                                 "DET_TYPE Flat_rect ipsd   2",
                                 "DIST_DET  488.000",
                                 "DIM_XZP       64.000  64.000   32   32",
                                 "GAPS_CA_AN    2.0000  2.0000",
                                 "WAVE         0.71000",
                                 "GN_CENTRE    0.00000 0.00000",
                                 "TILT_ANGLES  0.00000 0.00000 0.00000",
                                 "RESOL        0.50000",
                                 "UBMAT",
                                 "  -0.098945498   0.004507500  -0.158891395",
                                 "   0.067190498  -0.148749694  -0.046060901",
                                 "  -0.100539602  -0.064236499   0.060786098",
                                 "SETTING     1.0   0.0   0.0   0.0   1.0   0.0   0.0   0.0   1.0",
                                 "NUM_ANG     4",
                                 "NUM_DISP    0",
                                 "ANG_LIMITS         Min      Max    Offset  Velocity(deg/s)",
                                 "      2Theta          2.00  130.00    0.0000    1.0000",
                                 "      Omega           1.00   49.00    0.0000    1.0000",
                                 "      Chi            77.00  202.00    0.0000    1.0000",
                                 "      Phi          -180.00  180.00    0.0000    1.0000",
                                 "",
                                 " => No resolution surface has been provided",
                                 "DET_OFF     0.0000    0.0000    0.0000",
                             }));
    // The listing differs from the file form in more than layout: lengths have 3 decimals and a
    // unit, the detector text stands without the appended "ipsd   2", and the resolution limit,
    // tilt angles and wavelength limits are not the same set of lines.
    std::vector<std::string> listing = {
        Dashes,
        " ---   INFORMATION ABOUT THE CURRENT INSTRUMENT AND ORIENTATION MATRIX   ---",
        Dashes,
        " ",
        "        INFO: " + pad("Default 4-cercles diffractrometer", 80),
        "        NAME: 4C-Diff     ",
        "        GEOM: 4C-Diff High-Ch",
        "    BL_FRAME: z-up  ",
        "  DIST_UNITS: mm  ",
        "  ANGL_UNITS: deg ",
        "    DET_TYPE: " + pad("Flat_rect", 30),
        "  DIST_SDETR:  488.000 mm  ",
        "  HORIZ_SIZE:   64.000 mm  ",
        "   VERT_SIZE:   64.000 mm  ",
        "   ANODE_GAP:    2.000 mm  ",
        " CATHODE_GAP:    2.000 mm  ",
        "  HORIZ_PXEL:    32",
        "   VERT_PXEL:    32",
        "   GN_CENTRE:     0.000    0.000",
        "  NUMBER_ANG:     4",
        "  Names of Angular Motors, Limits (Min-Max), Offsets and velocities (deg/s):   ",
        "         2Theta          2.000  130.000    0.000    1.000",
        "         Omega           1.000   49.000    0.000    1.000",
        "         Chi            77.000  202.000    0.000    1.000",
        "         Phi          -180.000  180.000    0.000    1.000",
    };
    // The tail is built with laue = false, which brings in the WAVELENGTH line between the
    // matrices and the resolution surface message.
    for (const auto& l : builtin_listing_tail(false)) listing.push_back(l);
    EXPECT_EQ(written(false), join(listing));
}

// The Laue counterpart of the four-circle test: same motors in count and limits, but a wavelength
// band in both forms and a larger pixel grid, 2560 by 1980, which shows the pixel fields with four
// digits.
TEST_F(Instrm_Test, LaueBuiltInGolden) {
    Init_Current_Instrm();
    Set_Default_Instrument(true);
    // WAVE_LIMITS follows WAVE; no UBMAT and no efficiency block.
    EXPECT_EQ(written(true), join({
                                 "INFO " + pad("Default Laue diffractrometer", 80),
                                 "NAME LaueDiff    ",
                                 "GEOM   3 Laue",
                                 "BLFR z-up  ",
                                 "ROT_ORDER xyz",
                                 "DIST_UNITS mm  ",
                                 "ANGL_UNITS deg ",
                                 "DET_TYPE Flat_rect ipsd   2",
                                 "DIST_DET  488.000",
                                 "DIM_XZP      256.000 198.000 2560 1980",
                                 "GAPS_CA_AN    0.0000  0.0000",
                                 "WAVE         2.00000",
                                 "WAVE_LIMITS    0.700   5.500",
                                 "GN_CENTRE    0.00000 0.00000",
                                 "TILT_ANGLES  0.00000 0.00000 0.00000",
                                 "RESOL        0.50000",
                                 "SETTING     1.0   0.0   0.0   0.0   1.0   0.0   0.0   0.0   1.0",
                                 "NUM_ANG     4",
                                 "NUM_DISP    0",
                                 "ANG_LIMITS         Min      Max    Offset  Velocity(deg/s)",
                                 "      gamm            2.00  175.00    0.0000    1.0000",
                                 "      Omega           1.00   49.00    0.0000    1.0000",
                                 "      Chi            77.00  202.00    0.0000    1.0000",
                                 "      Phi          -180.00  180.00    0.0000    1.0000",
                                 "",
                                 " => No resolution surface has been provided",
                                 "DET_OFF     0.0000    0.0000    0.0000",
                             }));
    // The geometry text is filled to 15 columns here, so "Laue" is followed by 11 blanks, while
    // the GEOM line of the file form ends right after the word.
    std::vector<std::string> listing = {
        Dashes,
        " ---   INFORMATION ABOUT THE CURRENT INSTRUMENT AND ORIENTATION MATRIX   ---",
        Dashes,
        " ",
        "        INFO: " + pad("Default Laue diffractrometer", 80),
        "        NAME: LaueDiff    ",
        "        GEOM: Laue           ",
        "    BL_FRAME: z-up  ",
        "  DIST_UNITS: mm  ",
        "  ANGL_UNITS: deg ",
        "    DET_TYPE: " + pad("Flat_rect", 30),
        "  DIST_SDETR:  488.000 mm  ",
        "  LAMBDA_MIN:    0.700 Angstroms",
        "  LAMBDA_MAX:    5.500 Angstroms",
        "  HORIZ_SIZE:  256.000 mm  ",
        "   VERT_SIZE:  198.000 mm  ",
        "   ANODE_GAP:    0.000 mm  ",
        " CATHODE_GAP:    0.000 mm  ",
        "  HORIZ_PXEL:  2560",
        "   VERT_PXEL:  1980",
        "   GN_CENTRE:     0.000    0.000",
        "  NUMBER_ANG:     4",
        "  Names of Angular Motors, Limits (Min-Max), Offsets and velocities (deg/s):   ",
        "         gamm            2.000  175.000    0.000    1.000",
        "         Omega           1.000   49.000    0.000    1.000",
        "         Chi            77.000  202.000    0.000    1.000",
        "         Phi          -180.000  180.000    0.000    1.000",
    };
    // With laue = true the tail leaves out the WAVELENGTH line, and the matrices are followed
    // directly by the blank line and the resolution message.
    for (const auto& l : builtin_listing_tail(true)) listing.push_back(l);
    EXPECT_EQ(written(false), join(listing));
}

// An instrument with every block the writer knows.
const char* const Full_Instrument =
    "INFO Full test instrument\n"
    "NAME D9\n"
    "GEOM 2 Eulerian_4C\n"
    "DET_TYPE Flat ipsd 3\n"
    "DIST_DET 488.25\n"
    "WAVE 0.84\n"
    "DIM_XZP 60.0 40.0 17 2\n"
    "GAPS_CA_AN 2.5 1.25\n"
    "GN_CENTRE 10.5 -2.25\n"
    "TILT_ANGLES 0.1 -0.2 0.3\n"
    "RESOL 0.75\n"
    "GAM+_LIMITS 2 140\n"
    "GAM-_LIMITS -120 -3\n"
    "NU_LIMITS -20 25\n"
    "X_LIMITS 0 40\n"
    "Z_LIMITS -5.5 40\n"
    "UBMAT\n0.1 0.02 0.0\n0.0 0.12 0.01\n0.03 0.0 0.09\n"
    "SETTING 0 1 0 1 0 0 0 0 1\n"
    "NUM_ANG 2\n"
    "NUM_DISP 1\n"
    "ANG_LIMITS\n 2Theta 2 130 0.125 1.5\n Omega -10 50 -0.05 2\n"
    "DISP_LIMITS\n Xs -5 5 0.5\n"
    "RANGE_TIME\n 2Theta 3\n 5 1\n 0 2\n 10 3\n Omega 1\n 20 4\n"
    "DET_OFF 0.1 -0.2 0.3\n"
    "DET_ALPHAS\n17*1.0\n1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17\n"
    "DET_SIGMA_ALPHAS\n17*0.01\n17*0.02\n"
    "DET_SHIFTS\n1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17\n"
    "RESOLUTION_SURFACE 2 21\n21*0.5\n1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21\n";

// Covers the blocks the built-in instruments lack: the five limit pairs, displacement motors,
// range-time tables, detector tables and a resolution surface. The detector is 17 columns by 2
// rows and the surface 21 points wide, one more than a full output line of 16 or 20 values, so
// every such row must wrap.
TEST_F(Instrm_Test, FullInstrumentGolden) {
    ASSERT_TRUE(Read_Text(Full_Instrument)) << Lib_Error.msg;
    // Builds one output line of consecutive whole numbers, each with 4 decimals in a field of w
    // columns, after the text in lead. row("", 13, 17, 10) gives five fields "   13.0000" to "
    // 17.0000", 50 columns in all.
    auto row = [](const std::string& lead, int from, int to, int w) {
        std::string s = lead;
        for (int v = from; v <= to; ++v) {
            char b[32];
            std::snprintf(b, sizeof b, "%*.4f", w, static_cast<double>(v));
            s += b;
        }
        return s;
    };
    // A full line of the efficiency table: 16 fields of 8 columns. The 17th value of the row goes
    // to the next line, which starts again at column one.
    const std::string half16 = [] {
        std::string s;
        for (int i = 0; i < 16; ++i) s += "  1.0000";
        return s;
    }();
    // A full line of the resolution surface: 12 blanks, then 20 fields of 10 columns. The 21st
    // value follows on a line with the same indent, hence its 16 blanks before "0.5000" (12 of
    // indent, 4 of the field).
    const std::string res_half = [] {
        std::string s(12, ' ');
        for (int i = 0; i < 20; ++i) s += "    0.5000";
        return s;
    }();
    // Limits of 100 and more, and of -10 and less, keep their field width
    // with fewer decimals; a value filling its field gets a blank in front.
    // The range-time pairs are those of range > 1e-4 (the pair of range 0 is
    // left out); UBMAT carries the UB as given, SETTING follows.
    const std::string file_form = join({
        "INFO " + pad("Full test instrument", 80),
        "NAME D9          ",
        "GEOM   2 Eulerian_4C",
        "BLFR z-up  ",
        "ROT_ORDER xyz",
        "DIST_UNITS mm  ",
        "ANGL_UNITS deg ",
        "DET_TYPE Flat ipsd 3",
        "DIST_DET  488.250",
        "DIM_XZP       60.000  40.000   17    2",
        "GAPS_CA_AN    2.5000  1.2500",
        "WAVE         0.84000",
        "GN_CENTRE    10.5000 -2.2500",
        "TILT_ANGLES  0.10000 -.20000 0.30000",
        "RESOL        0.75000",
        "GAM+_LIMITS  2.00000 140.000",
        "GAM-_LIMITS  -120.00 -3.0000",
        "NU_LIMITS    -20.000 25.0000",
        "X_LIMITS     0.00000 40.0000",
        "Z_LIMITS     -5.5000 40.0000",
        "UBMAT",
        "   0.100000001   0.020000000   0.000000000",
        "   0.000000000   0.119999997   0.010000000",
        "   0.029999999   0.000000000   0.090000004",
        "SETTING     0.0   1.0   0.0   1.0   0.0   0.0   0.0   0.0   1.0",
        "NUM_ANG     2",
        "NUM_DISP    1",
        "ANG_LIMITS         Min      Max    Offset  Velocity(deg/s)",
        "      2Theta          2.00  130.00    0.1250    1.5000",
        "      Omega         -10.00   50.00   -0.0500    2.0000",
        "RANGE_TIME",
        "2Theta         2",
        "    5.0000    1.0000",
        "   10.0000    3.0000",
        "Omega          1",
        "   20.0000    4.0000",
        "DISP_LIMITS",
        "      Xs             -5.00    5.00    0.5000",
        "",
        "RESOLUTION SURFACE OF THE INSTRUMENT: D9",
        res_half,
        "                0.5000",
        row(std::string(12, ' '), 1, 20, 10),
        "               21.0000",
        "DET_OFF     0.1000   -0.2000    0.3000",
        "DET_ALPHAS",
        half16,
        "  1.0000",
        row("", 1, 16, 8),
        " 17.0000",
        "DET_SIGMA_ALPHAS",
        [] { std::string s; for (int i = 0; i < 16; ++i) s += "  0.0100"; return s; }(),
        "  0.0100",
        [] { std::string s; for (int i = 0; i < 16; ++i) s += "  0.0200"; return s; }(),
        "  0.0200",
        "DET_SHIFTS",
        row("", 1, 12, 10),
        row("", 13, 17, 10),
    });
    // Eight-column fields keep a blank between values by giving up a character: -0.2 with 5
    // decimals would fill the field as "-0.20000" and is written "-.20000", and 10.5 becomes
    // "10.5000". The UB shows the stored single-precision values, so 0.12 appears as 0.119999997.
    EXPECT_EQ(written(true), file_form);

    // The matrix listed is setting * UB, not the UB of the file form. SETTING 0 1 0 1 0 0 0 0 1
    // swaps the first two rows, so 0.0 0.12 0.01 comes first, and the inverse beside it belongs to
    // this swapped matrix. The gaps also change order: the file gives cathode then anode, 2.5 and
    // 1.25, the listing the anode first. The two values differ so that a mix-up shows.
    const std::string listing = join({
        Dashes,
        " ---   INFORMATION ABOUT THE CURRENT INSTRUMENT AND ORIENTATION MATRIX   ---",
        Dashes,
        " ",
        "        INFO: " + pad("Full test instrument", 80),
        "        NAME: D9          ",
        "        GEOM: Eulerian_4C    ",
        "    BL_FRAME: z-up  ",
        "  DIST_UNITS: mm  ",
        "  ANGL_UNITS: deg ",
        "    DET_TYPE: " + pad("Flat ipsd 3", 30),
        "  DIST_SDETR:  488.250 mm  ",
        "  HORIZ_SIZE:   60.000 mm  ",
        "   VERT_SIZE:   40.000 mm  ",
        "   ANODE_GAP:    1.250 mm  ",
        " CATHODE_GAP:    2.500 mm  ",
        "  HORIZ_PXEL:    17",
        "   VERT_PXEL:     2",
        "   GN_CENTRE:    10.500   -2.250",
        "  NUMBER_ANG:     2",
        "  Names of Angular Motors, Limits (Min-Max), Offsets and velocities (deg/s):   ",
        "         2Theta          2.000  130.000    0.125    1.500",
        "         Omega         -10.000   50.000   -0.050    2.000",
        "  NUMBER_DISP:     1",
        "  Names of Displacement Motors, Limits (Min-Max) and Offsets:   ",
        "         Xs             -5.000    5.000    0.500",
        "  DET_OFFSET:     0.10   -0.20    0.30",
        "   e1_COMPNT:    0.000   1.000   0.000",
        "   e2_COMPNT:    1.000   0.000   0.000",
        "   e3_COMPNT:    0.000   0.000   1.000",
        " ",
        "       ORIENTATION MATRIX  UB                       INVERSE OF UB-MATRIX",
        Dashes,
        " ",
        "     0.000000   0.120000   0.010000           -1.65746    9.94475    0.18416",
        "     0.100000   0.020000   0.000000            8.28729    0.27624   -0.92081",
        "     0.030000   0.000000   0.090000            0.55249   -3.31492   11.04972",
        " ",
        "  WAVELENGTH:  0.8400 angstroms",
        "RANGE_TIME:",
        "            2Theta         2",
        "                5.0000    1.0000",
        "               10.0000    3.0000",
        "            Omega          1",
        "               20.0000    4.0000",
        "",
        "RESOLUTION SURFACE OF THE INSTRUMENT: D9",
        res_half,
        "                0.5000",
        row(std::string(12, ' '), 1, 20, 10),
        "               21.0000",
    });
    // The listing has no lines for the limit pairs, the tilt angles, the resolution limit or the
    // detector tables, so adding one to the listing makes this comparison fail.
    EXPECT_EQ(written(false), listing);
}

// n lines of 32 ones (a row of an efficiency block of up to 32 columns)
std::string rows_of_ones(int n) {
    std::string s;
    // "32*1" is the list-directed repeat form, 32 values of 1. One text line serves as one row of
    // the table.
    for (int i = 0; i < n; ++i) s += "32*1\n";
    return s;
}

// Checks single lines instead of whole texts, so each case stays short and depends only on the
// condition it names.
TEST_F(Instrm_Test, WriterConditions) {
    // Lines that come and go with the instrument's values.
    struct Case {
        const char* label;
        std::string file;
        // Both lists hold plain substrings searched for in the file form. An absent entry must not
        // occur anywhere: "_LIMITS " would also match the heading "ANG_LIMITS  ", so it only suits
        // a case without motors.
        std::vector<std::string> present, absent;
    };
    // Each case sits on one side of a writer condition. 513 rows are one more than the 512 up to
    // which efficiencies are written. In the case of another shape, DIM_XZP follows the table and
    // changes the detector to 2 by 2, so the 32 rows already read no longer fit it. The limits
    // case gives three of the five pairs, and then none is written.
    const Case cases[] = {
        {"lower-case laue is not Laue", "GEOM 1 laue\nUBMAT\n1 0 0\n0 1 0\n0 0 1\n", {"UBMAT\n"}, {"WAVE_LIMITS"}},
        {"no orientation: own wavelength, no UBMAT", "WAVE 1.25\n", {"WAVE         1.25000\n"}, {"UBMAT"}},
        {"513 rows: no efficiency block", "DIM_XZP 1 1 2 513\nDET_ALPHAS\n" + rows_of_ones(513), {"DIM_XZP"}, {"DET_ALPHAS"}},
        {"no motors", "NUM_ANG 0\n", {"NUM_ANG     0\nNUM_DISP    0\n"}, {"ANG_LIMITS", "DISP_LIMITS"}},
        {"table of another shape", "DET_ALPHAS\n" + rows_of_ones(32) + "DIM_XZP 1 1 2 2\n", {"DIM_XZP"}, {"DET_ALPHAS"}},
        {"det_type without ipsd", "DET_TYPE Cyl\n", {"DET_TYPE Cyl ipsd   2\n"}, {}},
        {"limits only when all given", "GAM+_LIMITS 1 2\nNU_LIMITS 1 2\nX_LIMITS 1 2\n", {"RESOL"}, {"_LIMITS "}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        // The orientation outlives the reading of a file that has no UBMAT. Without this reset the
        // matrix of the first case would still be set in the second, which requires that no UBMAT
        // is written.
        Current_Orient = ORIENTATION_TYPE{};
        ASSERT_TRUE(Read_Text(k.file)) << Lib_Error.msg;
        const std::string f = written(true);
        for (const auto& p : k.present) EXPECT_NE(f.find(p), std::string::npos) << p << "\n" << f;
        // The whole output is printed with a failure, since the substring alone does not tell
        // where the writer went another way.
        for (const auto& a : k.absent) EXPECT_EQ(f.find(a), std::string::npos) << a << "\n" << f;
    }
    // The listing leaves out the orientation when none is set.
    Current_Orient = ORIENTATION_TYPE{};
    // A file with nothing but a name gives neither an orientation nor motors.
    ASSERT_TRUE(Read_Text("NAME x\n"));
    EXPECT_EQ(written(false).find("ORIENTATION MATRIX  UB"), std::string::npos);
    // The listing drops the motor count when it is zero, whereas the file form writes "NUM_ANG
    // 0", as the case without motors above requires.
    EXPECT_EQ(written(false).find("NUMBER_ANG"), std::string::npos);
}

// A stream does not throw by default when a write fails, so the writer has to look at its state
// and report through Lib_Error. Three kinds of failure are tried, across both output forms.
TEST_F(Instrm_Test, FailingStreamReportsAnError) {
    Init_Current_Instrm();
    std::ostringstream bad;
    // The stream is bad before the first character, so nothing at all can be written.
    bad.setstate(std::ios::badbit);
    Clear_Error();
    Write_Current_Instrm_Data(bad, true);
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_TRUE(Lib_Error.flag);
    EXPECT_EQ(Lib_Error.msg, "Write_Current_Instrm_Data: error writing the instrument");

    // Inserting into a file stream with no open file sets its error state, and the writer must
    // give the same message as for a bad stream.
    std::ofstream closed;  // never opened
    Clear_Error();
    Write_Current_Instrm_Data(closed, false);
    EXPECT_EQ(Lib_Error.msg, "Write_Current_Instrm_Data: error writing the instrument");

    // On Linux this device can be opened, but writing to it fails for lack of space. A file stream
    // buffers its output, so the failure may appear only when the buffer is flushed; a writer that
    // tests the state without flushing could miss it.
    std::ofstream full("/dev/full");
    // Systems without this device skip the check instead of failing it.
    if (full.is_open()) {
        Clear_Error();
        Write_Current_Instrm_Data(full, true);
        EXPECT_EQ(Lib_Error.ierr, 1);
    }
}

// ---- Round trip: read, write in file form, read again ----

namespace {

// Tolerance of a value written as Fw.d (the lossless form may drop decimals
// of large values).
double tol(double v, int d) {
    // Half a unit of the last decimal, the largest error of correct rounding: 0.0005 for d = 3.
    double t = 0.5 * std::pow(10.0, -d);
    // Allows one decimal less for each power of ten from 100 up, until the tolerance reaches about
    // 0.5. For v = 12345.678 and d = 3 the loop runs at 12345.678, 1234.5678 and 123.45678, taking
    // t from 0.0005 to 0.5, and stops at 12.3.
    for (double a = std::fabs(v); a >= 100.0 && t < 0.5; a /= 10.0) t *= 10.0;
    // The relative part covers single-precision storage, whose spacing is about 1.2e-7 of the
    // value; for 12345.678 it adds about 0.012.
    return t + 1e-6 * std::fabs(v);
}

// Reduces a motor's table to the pairs the writer puts out, in their order, using its threshold of
// 1e-4 on the range. The pairs (5,1), (0,2), (10,3) become (5,1), (10,3). Without it a table
// holding a zero range would differ in length after the round trip.
std::vector<std::array<float, 2>> pairs_written(const Range_Time_Motor& m) {
    std::vector<std::array<float, 2>> p;
    for (const auto& x : m)
        if (x[0] > 1e-4f) p.push_back(x);
    return p;
}

// Compares the first reading (a, oa) with the reading of the written text (b, ob). Texts, counts
// and flags must be equal; numbers may differ by the rounding of the field they were written in.
// If the writer's decimals change, the matching tolerance here must change too.
void expect_same_written_fields(const DIFFRACTOMETER_TYPE& a, const DIFFRACTOMETER_TYPE& b, const ORIENTATION_TYPE& oa,
                                const ORIENTATION_TYPE& ob) {
    // Decided from the first reading, because it governs which blocks the writer put out:
    // WAVE_LIMITS for Laue, UBMAT and detector tables for the others.
    const bool laue = Is_Laue_Instrument(a);
    EXPECT_EQ(b.info, a.info);
    EXPECT_EQ(b.name, a.name);
    EXPECT_EQ(b.geom, a.geom);
    EXPECT_EQ(b.igeom, a.igeom);
    EXPECT_EQ(b.bl_frame, a.bl_frame);
    EXPECT_EQ(b.rot_order, a.rot_order);
    EXPECT_EQ(b.dist_units, a.dist_units);
    EXPECT_EQ(b.angl_units, a.angl_units);
    // A text without the word ipsd comes back with the written " ipsd n".
    std::string det = a.det_type;
    // Repeats what the writer appends: "Curved_vertical" with ipsd 2 becomes "Curved_vertical ipsd
    // 2", the number in three columns.
    if (det.find("ipsd") == std::string::npos) det += " ipsd " + Fmt_I(a.ipsd, 3);
    det = std::string(Trim_Left(det));
    // The expected text is cut to 30 characters, the width of the detector text, because the
    // appended word may push a long text beyond it.
    EXPECT_EQ(b.det_type, det.substr(0, 30));
    EXPECT_EQ(b.ipsd, a.ipsd);
    EXPECT_NEAR(b.dist, a.dist, tol(a.dist, 3));
    EXPECT_NEAR(b.horiz_size, a.horiz_size, tol(a.horiz_size, 3));
    EXPECT_NEAR(b.vert_size, a.vert_size, tol(a.vert_size, 3));
    EXPECT_EQ(b.nx, a.nx);
    EXPECT_EQ(b.nz, a.nz);
    EXPECT_NEAR(b.cathode_gap, a.cathode_gap, tol(a.cathode_gap, 4));
    EXPECT_NEAR(b.anode_gap, a.anode_gap, tol(a.anode_gap, 4));
    // With an orientation set, the WAVE line carries the orientation's wavelength and not the
    // instrument's own, so that is the value to expect back.
    const float wave = oa.orient_set ? oa.wave : a.wave;
    EXPECT_NEAR(b.wave, wave, tol(wave, 5));
    if (laue) {
        EXPECT_NEAR(b.wave_min, a.wave_min, tol(a.wave_min, 3));
        EXPECT_NEAR(b.wave_max, a.wave_max, tol(a.wave_max, 3));
    }
    // Four decimals are allowed for although small positive values get five: a minus sign or a
    // second digit before the point costs one, as in "-2.2500" and "10.5000".
    EXPECT_NEAR(b.ga_d, a.ga_d, tol(a.ga_d, 4));
    EXPECT_NEAR(b.nu_d, a.nu_d, tol(a.nu_d, 4));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(b.tilt_angles[i], a.tilt_angles[i], tol(a.tilt_angles[i], 4));
    EXPECT_EQ(b.tilted, a.tilted);
    EXPECT_NEAR(b.d_min, a.d_min, tol(a.d_min, 5));
    EXPECT_EQ(b.limits_given, a.limits_given);
    // The flag stands for all five pairs together; with it unset the writer puts none of them out
    // and there is nothing to compare.
    if (a.limits_given) {
        for (int i = 0; i < 2; ++i) {
            EXPECT_NEAR(b.gam_plus_limits[i], a.gam_plus_limits[i], tol(a.gam_plus_limits[i], 4));
            EXPECT_NEAR(b.gam_minus_limits[i], a.gam_minus_limits[i], tol(a.gam_minus_limits[i], 4));
            EXPECT_NEAR(b.nu_limits[i], a.nu_limits[i], tol(a.nu_limits[i], 4));
            EXPECT_NEAR(b.x_limits[i], a.x_limits[i], tol(a.x_limits[i], 4));
            EXPECT_NEAR(b.z_limits[i], a.z_limits[i], tol(a.z_limits[i], 4));
        }
    }
    for (int i = 0; i < 3; ++i) {
        // SETTING is written with one decimal, so half of 0.1 is the most that rounding can change
        // a component.
        EXPECT_NEAR(b.e1[i], a.e1[i], 0.05);
        EXPECT_NEAR(b.e2[i], a.e2[i], 0.05);
        EXPECT_NEAR(b.e3[i], a.e3[i], 0.05);
    }
    EXPECT_EQ(b.num_ang, a.num_ang);
    EXPECT_EQ(b.num_disp, a.num_disp);
    for (int i = 0; i < a.num_ang; ++i) {
        EXPECT_EQ(b.ang_names[i], a.ang_names[i]);
        for (int k = 0; k < 2; ++k) EXPECT_NEAR(b.ang_limits[i][k], a.ang_limits[i][k], tol(a.ang_limits[i][k], 2));
        EXPECT_NEAR(b.ang_offsets[i], a.ang_offsets[i], tol(a.ang_offsets[i], 4));
        EXPECT_NEAR(b.ang_velocity[i], a.ang_velocity[i], tol(a.ang_velocity[i], 4));
    }
    for (int i = 0; i < a.num_disp; ++i) {
        EXPECT_EQ(b.disp_names[i], a.disp_names[i]);
        for (int k = 0; k < 2; ++k)
            EXPECT_NEAR(b.disp_limits[i][k], a.disp_limits[i][k], tol(a.disp_limits[i][k], 2));
        EXPECT_NEAR(b.disp_offsets[i], a.disp_offsets[i], tol(a.disp_offsets[i], 4));
    }
    EXPECT_EQ(b.range_time_given, a.range_time_given);
    if (a.range_time_given) {
        // The sizes are asserted because the loops below index both tables. A failed ASSERT leaves
        // this function only; the caller then goes on with its next case.
        ASSERT_EQ(b.range_time.size(), a.range_time.size());
        for (std::size_t m = 0; m < a.range_time.size(); ++m) {
            auto pa = pairs_written(a.range_time[m]), pb = pairs_written(b.range_time[m]);
            // Compares the filtered counts, since pairs of range zero are missing from the second
            // reading by design.
            ASSERT_EQ(pb.size(), pa.size()) << "motor " << m + 1;
            for (std::size_t j = 0; j < pa.size(); ++j)
                for (int k = 0; k < 2; ++k) EXPECT_NEAR(pb[j][k], pa[j][k], tol(pa[j][k], 4));
        }
    }
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(b.det_offsets[i], a.det_offsets[i], tol(a.det_offsets[i], 4));
    // The writer's own condition for the detector tables. The 600 by 520 detector of the round
    // trip exceeds 512 in both directions, so its efficiencies are read from the alpha file but
    // not written, and they are not expected back.
    const bool block = !laue && a.nz <= 512 && a.nx <= 512;
    if (block && a.alphas_given) {
        EXPECT_TRUE(b.alphas_given);
        // The shape is asserted before the elements are read; the table counts its rows and
        // columns from 1.
        ASSERT_EQ(b.alphas.rows(), a.alphas.rows());
        ASSERT_EQ(b.alphas.cols(), a.alphas.cols());
        for (int i = 1; i <= a.alphas.rows(); ++i)
            for (int j = 1; j <= a.alphas.cols(); ++j) EXPECT_NEAR(b.alphas(i, j), a.alphas(i, j), tol(a.alphas(i, j), 4));
    }
    if (block && a.sigma_alphas_given) {
        EXPECT_TRUE(b.sigma_alphas_given);
        for (int i = 1; i <= a.sigma_alphas.rows(); ++i)
            for (int j = 1; j <= a.sigma_alphas.cols(); ++j)
                EXPECT_NEAR(b.sigma_alphas(i, j), a.sigma_alphas(i, j), tol(a.sigma_alphas(i, j), 4));
    }
    if (block && a.shifts_given) {
        EXPECT_TRUE(b.shifts_given);
        ASSERT_EQ(b.shifts.size(), a.shifts.size());
        for (std::size_t j = 0; j < a.shifts.size(); ++j) EXPECT_NEAR(b.shifts[j], a.shifts[j], tol(a.shifts[j], 4));
    }
    // A Laue file has no UBMAT, so its second reading has no matrix to compare even if an
    // orientation was set before writing.
    if (!laue && oa.orient_set) {
        EXPECT_TRUE(ob.orient_set);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                // ub is the matrix after the setting has been applied. It agrees only if the file
                // holds the UB as given: writing the product would make the second reading apply
                // the setting twice, and a swap of two rows would then undo itself.
                EXPECT_NEAR(ob.ub[i][j], oa.ub[i][j], 1e-7) << i << j;
                EXPECT_NEAR(ob.setting[i][j], oa.setting[i][j], 0.05) << i << j;
                // The inverse is computed anew from rounded elements, so its error grows with its
                // size: the tolerance is 1e-5 for an element near zero and 1.2e-4 for one of 11.
                EXPECT_NEAR(ob.ub_inv[i][j], oa.ub_inv[i][j], 1e-5 * (1 + std::fabs(oa.ub_inv[i][j]))) << i << j;
            }
        EXPECT_NEAR(ob.wave, oa.wave, tol(oa.wave, 5));
    }
}

}  // namespace

// Reads a text, writes it in file form, reads that back and compares. Unlike the golden tests this
// does not fix the layout, only that the reader understands what the writer produces.
TEST_F(Instrm_Test, RoundTrip) {
    // A large detector with its efficiencies in an alpha file.
    const int nz = 520, nx = 600;
    // The alpha file opens with a line of title text, ahead of the numbers.
    std::string alpha = "efficiencies of a large detector\n";
    for (int i = 1; i <= nz; ++i) {
        // Values run from 1 to 7, 20 to a line: element (1,1) is 1 + 2 % 7 = 3 and (1,20) is 1 +
        // 21 % 7 = 1. As 600 is a multiple of 20, every detector row fills 30 whole lines and the
        // next one starts on a new line.
        for (int j = 1; j <= nx; ++j) alpha += std::to_string(1 + (i + j) % 7) + (j % 20 == 0 ? "\n" : " ");
    }
    // The path is needed in the ALPHA_FILE line of a case below, so the file must exist before the
    // cases are built.
    const std::string af = File("large.alpha", alpha);

    struct Case {
        const char* label;
        std::string text;
    };
    // The values are chosen to strain the fields: 12345.678 needs 9 columns with 3 decimals, the
    // limits -1000 and 1000 are wide, and one setting holds a -1.0. The Laue case has negative
    // limits beyond -100, and other cases change the units and the beam frame.
    const Case cases[] = {
        {"four-circle with every keyword", Full_Instrument},
        {"four-circle, ipsd appended, long geometry text",
         "INFO four\nNAME D10\nGEOM 12 13_chars_geom\nDET_TYPE Curved_vertical\nBLFR z-down\nDIST_UNITS cm\n"
         "ANGL_UNITS rad\nROT_ORDER zyx\nDIST_DET 12345.678\nWAVE 2.36\nDIM_XZP 100 50 32 16\nGAPS_DET 0.5 0.25\n"
         "UBMAT\n0.031 0.002 -0.004\n-0.003 0.029 0.001\n0.002 0.001 0.041\n"
         "SETTING 0.0 0.0 1.0 0.0 1.0 0.0 -1.0 0.0 0.0\nNUM_ANG 1\nANG_LIMITS\nom -1000 1000 -12.5 0.25\n"},
        {"Laue with limits", "INFO laue\nNAME Laue1\nGEOM 3 Laue\nDET_TYPE Flat\nDIST_DET 200\nWAVE 1.5\n"
                             "WAVE_LIMITS 0.8 3.2\nDIM_XZP 256 198 2560 1980\nGN_CENTRE -120.5 -12.25\n"
                             "GAM+_LIMITS 5 170\nGAM-_LIMITS -170 -5\nNU_LIMITS -45.5 45.5\nX_LIMITS -100 100\n"
                             "Z_LIMITS -100.5 100.25\nRESOL 0.3\nTILT_ANGLES 0 0 0\n"},
        {"large detector with an alpha file",
         "NAME big\nDIM_XZP 600 520 600 520\nALPHA_FILE " + af + "\nWAVE 0.9\n"},
        {"no orientation", "NAME none\nWAVE 1.75\nNUM_DISP 2\nDISP_LIMITS\nx -1 1 0\ny -2 2 0.5\n"},
        // motors announced without names: written as '' and read back blank
        {"blank motor names", "NUM_ANG 2\nNUM_DISP 1\nRANGE_TIME\nm 1\n5 1\nn 0\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        // Keeps the orientation of the previous case from being written into a file whose text has
        // none.
        Current_Orient = ORIENTATION_TYPE{};
        ASSERT_TRUE(Read_Text(k.text, "first.geo")) << Lib_Error.msg;
        // Copies are needed because the second reading overwrites both globals.
        const DIFFRACTOMETER_TYPE first = Current_Instrm;
        const ORIENTATION_TYPE orient = Current_Orient;
        // Must come before the reset below: the writer takes the UB and the wavelength from
        // Current_Orient.
        const std::string text = written(true);
        // Cleared again so that a matrix found after the second reading can only come from the
        // written text, not from the first reading.
        Current_Orient = ORIENTATION_TYPE{};
        // On failure the written text is printed with the reader's message, which makes the line
        // it stumbled over visible. The ASSERT ends the whole test, so later cases do not run.
        ASSERT_TRUE(Read_Text(text, "second.geo")) << Lib_Error.msg << "\n" << text;
        expect_same_written_fields(first, Current_Instrm, orient, Current_Orient);
    }
}
