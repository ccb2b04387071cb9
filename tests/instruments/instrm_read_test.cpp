// Reading instrument-definition files: every keyword group, the alpha files,
// the failures with their exact messages, and what stays set after them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <sstream>
#include <string>

#include "instruments/vtlo_oxn_instrm_data.h"
#include "runtime/vtlo_format.h"
#include "tests/instruments/instrm_fixture.h"
#include "tests/support/held_text.h"
#include "tests/support/split_text.h"

using namespace vtlo;
using instrm_test::Identity;
using instrm_test::Instrm_Test;

namespace {

using Mat3 = Instrm_Mat3;

}  // namespace

TEST_F(Instrm_Test, TextKeywords) {
    ASSERT_TRUE(Read_Text(
        "! a comment line\n"
        "   # an indented comment\n"
        "\n"
        "INFO   Test instrument, free text ! kept with its comment\n"
        "name D19_long_name_21ch\n"
        "GEOM 4 ABCDEFGHIJKLMNOPQRST\n"
        "BLFR z-down-long\n"
        "DIST_UNITS cm\n"
        "ANGL_UNITS rad\n"
        "ROT_ORDER zyxw\n"
        "DATA_ORDERING top_left_horizontal\n"
        "NOT_A_KEYWORD 1 2 3\n"
        "DET_TYPE Flat_rect ipsd 3\n"))
        << Lib_Error.msg;
    const DIFFRACTOMETER_TYPE& c = Current_Instrm;
    EXPECT_EQ(c.info, "Test instrument, free text ! kept with its comment");
    EXPECT_EQ(c.name, "D19_long_nam");
    EXPECT_EQ(c.igeom, 4);
    EXPECT_EQ(c.geom, "ABCDEFGHIJKLM");
    EXPECT_EQ(c.bl_frame, "z-down");
    EXPECT_EQ(c.dist_units, "cm");
    EXPECT_EQ(c.angl_units, "rad");
    EXPECT_EQ(c.rot_order, "zyx");
    EXPECT_EQ(c.data_ordering, "top_left_horizontal");
    EXPECT_EQ(c.det_type, "Flat_rect ipsd 3");
    EXPECT_EQ(c.ipsd, 3);
    EXPECT_TRUE(Current_Instrm_Set);
}

TEST_F(Instrm_Test, GeometryAndDetectorTypeForms) {
    const struct {
        const char* line;
        int igeom;
        const char* geom;
        int ipsd;
        const char* det_type;
    } cases[] = {
        {"GEOM 2 Eulerian_4C", 2, "Eulerian_4C", 0, ""},
        {"GEOM   3   Laue  ", 3, "Laue", 0, ""},
        {"GEOM 1", 1, "", 0, ""},
        {"DET_TYPE Flat_rect", 0, "Eulerian_4C", 2, "Flat_rect"},
        {"DET_TYPE Flat_rect IPSD 3", 0, "Eulerian_4C", 2, "Flat_rect IPSD 3"},
        {"DET_TYPE Cyl ipsd 3 more", 0, "Eulerian_4C", 3, "Cyl ipsd 3 more"},
        {"DET_TYPE  A-thirty-five-character-detector-text", 0, "Eulerian_4C", 2, "A-thirty-five-character-detect"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.line);
        ASSERT_TRUE(Read_Text(std::string(k.line) + "\n")) << Lib_Error.msg;
        EXPECT_EQ(Current_Instrm.igeom, k.igeom);
        EXPECT_EQ(Current_Instrm.geom, k.geom);
        EXPECT_EQ(Current_Instrm.ipsd, k.ipsd);
        EXPECT_EQ(Current_Instrm.det_type, k.det_type);
    }
}

TEST_F(Instrm_Test, NumbersOnTheKeywordLine) {
    ASSERT_TRUE(Read_Text(
        "DIST_DET 488.5 mm is the distance\n"
        "WAVE 2.0\n"
        "WAVE_LIMITS 0.7, 5.5\n"
        "DIM_XZ 256.0 128.0 640 256\n"
        "GAPS_DET 2.5 1.5\n"
        "gamm_NU_CENTRE 10 2\n"
        "TILT_ANGLES 0 0.0002 0\n"
        "RESOL 0.8\n"
        "GAM+_LIMITS 2 150\n"
        "NU_LIMITS -20 25\n"
        "X_LIMITS 1 41\n"
        "Z_LIMITS 2 42\n"
        "DISP_CENTRE 0.1 0.2 0.3\n"))
        << Lib_Error.msg;
    const DIFFRACTOMETER_TYPE& c = Current_Instrm;
    EXPECT_EQ(c.dist, 488.5f);
    EXPECT_EQ(c.wave, 2.0f);
    EXPECT_EQ(c.wave_min, 0.7f);
    EXPECT_EQ(c.wave_max, 5.5f);
    EXPECT_EQ(c.horiz_size, 256.0f);
    EXPECT_EQ(c.vert_size, 128.0f);
    EXPECT_EQ(c.nx, 640);
    EXPECT_EQ(c.nz, 256);
    EXPECT_EQ(c.cathode_gap, 2.5f);
    EXPECT_EQ(c.anode_gap, 1.5f);
    EXPECT_EQ(c.ga_d, 10.0f);
    EXPECT_EQ(c.nu_d, 2.0f);
    EXPECT_TRUE(c.tilted);
    EXPECT_EQ(c.tilt_angles[1], 0.0002f);
    EXPECT_EQ(c.d_min, 0.8f);
    EXPECT_EQ(c.gam_plus_limits, (std::array<float, 2>{2, 150}));
    EXPECT_EQ(c.nu_limits, (std::array<float, 2>{-20, 25}));
    EXPECT_EQ(c.x_limits, (std::array<float, 2>{1, 41}));
    EXPECT_EQ(c.z_limits, (std::array<float, 2>{2, 42}));
    EXPECT_TRUE(c.limits_given);
    EXPECT_EQ(c.det_offsets, (std::array<float, 3>{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(c.alphas.rows(), 0);  // DIM_XZP alone sizes nothing
}

TEST_F(Instrm_Test, WavelengthLinesAndAliases) {
    const struct {
        const char* text;
        float wave, wmin, wmax;
    } cases[] = {
        {"wave 1.54\n", 1.54f, 1.54f, 1.54f},
        {"WAVE 2.0\nWAVE_LIMITS 0.7 5.5\n", 2.0f, 0.7f, 5.5f},
        {"WAV_LIMITS 0.7 5.5\nWAVE 2.0\n", 2.0f, 2.0f, 2.0f},
        {"DIST_DET 1\n", 0.5f, 0.5f, 0.5f},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.text);
        ASSERT_TRUE(Read_Text(k.text)) << Lib_Error.msg;
        EXPECT_EQ(Current_Instrm.wave, k.wave);
        EXPECT_EQ(Current_Instrm.wave_min, k.wmin);
        EXPECT_EQ(Current_Instrm.wave_max, k.wmax);
    }
    // aliases of the detector keywords
    for (const char* key : {"DIM_XZP", "DIM_XY", "DIM_XZ"}) {
        ASSERT_TRUE(Read_Text(std::string(key) + " 1 2 3 4\n"));
        EXPECT_EQ(Current_Instrm.nx, 3) << key;
        EXPECT_EQ(Current_Instrm.nz, 4) << key;
    }
    for (const char* key : {"GN_CENTRE", "GAMM_NU_CENTRE", "Gamm_Nu_Centre"}) {
        ASSERT_TRUE(Read_Text(std::string(key) + " 10 2\n"));
        EXPECT_EQ(Current_Instrm.ga_d, 10.0f) << key;
        EXPECT_EQ(Current_Instrm.nu_d, 2.0f) << key;
    }
}

// Each second name of a keyword reads as its first: the instrument of a file
// that writes it is that of the file that writes the first name, and not
// that of the file without the line (a second name the reader's table lost
// would read as an unknown word, the line passed over).
TEST_F(Instrm_Test, SecondNamesReadAsTheirFirst) {
    const struct {
        const char *second, *first, *values;
    } names[] = {
        {"WAV_LIMITS", "WAVE_LIMITS", "0.7 5.5"},     {"DIM_XY", "DIM_XZP", "256.0 128.0 640 256"},
        {"DIM_XZ", "DIM_XZP", "256.0 128.0 640 256"}, {"GAPS_DET", "GAPS_CA_AN", "2.5 1.5"},
        {"gamm_NU_CENTRE", "GN_CENTRE", "10 2"},      {"DISP_CENTRE", "DET_OFF", "0.1 0.2 0.3"},
    };
    auto instrument = [&](const std::string& line) {
        Current_Instrm = DIFFRACTOMETER_TYPE{};
        EXPECT_TRUE(Read_Text("NAME D19\nWAVE 2.0\n" + line + "DIST_DET 400\n")) << Lib_Error.msg;
        std::ostringstream out;
        Write_Current_Instrm_Data(out, true);
        out << "wave limits " << Current_Instrm.wave_min << " " << Current_Instrm.wave_max;
        return out.str();
    };
    const std::string without = instrument("");
    for (const auto& n : names) {
        SCOPED_TRACE(n.second);
        const std::string want = instrument(std::string(n.first) + " " + n.values + "\n");
        EXPECT_NE(want, without);
        EXPECT_EQ(instrument(std::string(n.second) + " " + n.values + "\n"), want);
    }
}

TEST_F(Instrm_Test, LimitsGivenNeedsGammaNuXAndZ) {
    const struct {
        const char* text;
        bool given;
    } cases[] = {
        {"GAM+_LIMITS 0 100\nNU_LIMITS -1 1\nX_LIMITS 0 1\nZ_LIMITS 0 1\n", true},
        {"GAM-_LIMITS -100 0\nNU_LIMITS -1 1\nX_LIMITS 0 1\nZ_LIMITS 0 1\n", true},
        {"GAM+_LIMITS 0 100\nNU_LIMITS -1 1\nX_LIMITS 0 1\n", false},
        {"NU_LIMITS -1 1\nX_LIMITS 0 1\nZ_LIMITS 0 1\n", false},
        {"! only comments\nRESOL 1.0\n", false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.text);
        ASSERT_TRUE(Read_Text(k.text)) << Lib_Error.msg;
        EXPECT_EQ(Current_Instrm.limits_given, k.given);
    }
}

// A file from which no instrument keyword was read (empty, comments only,
// random bytes, a text of other keywords) is an error naming the file: the
// instrument is not marked as set and the orientation is left alone.
TEST_F(Instrm_Test, NoInstrumentKeywordIsAnError) {
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"comments and blank lines", "! nothing\n\n   \n# at all\n"},
        {"random bytes", std::string("\x8f\x01\xff 7 \x00\x13\nq\xe9\xe9 ,,/\r\n\x7f", 19)},
        {"other keywords only", "TITLE a crystal\nCELL 5 5 5 90 90 90\nWAVELENGTH 1.2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Set_Current_Orient(3.0f, Identity());
        Current_Instrm_Set = false;
        const ORIENTATION_TYPE before = Current_Orient;
        EXPECT_FALSE(Read_Text(c.text));
        EXPECT_EQ(Lib_Error.ierr, 1);
        EXPECT_TRUE(Lib_Error.flag);
        EXPECT_EQ(Lib_Error.msg, test_support::Held("Error reading the instrument: no instrument keyword found in " +
                                                        Path("instr.geo"),
                                                    Err_Text_Len));
        EXPECT_FALSE(Current_Instrm_Set);
        EXPECT_EQ(Current_Orient.wave, before.wave);
        EXPECT_EQ(Current_Orient.ub, before.ub);
    }
    // One known keyword among comments and unknown ones is enough.
    ASSERT_TRUE(Read_Text("! only\nTITLE x\nRESOL 2.5\n")) << Lib_Error.msg;
    EXPECT_EQ(Current_Instrm.d_min, 2.5f);
    EXPECT_EQ(Current_Instrm.info, "Current_Instrument");
    EXPECT_TRUE(Current_Instrm_Set);
}

TEST_F(Instrm_Test, UBMatrixAndSetting) {
    const Mat3 ub = {{{0.1f, 0.02f, 0.0f}, {0.0f, 0.12f, 0.01f}, {0.03f, 0.0f, 0.09f}}};
    // rows may run over lines and skip blank lines; the rest of a row's line
    // is ignored
    const std::string block =
        "UBMAT\n"
        "0.1 0.02 0.0  ! row 1\n"
        "\n"
        "0.0 0.12\n"
        "0.01\n"
        "0.03, 0.0, 0.09\n";
    ASSERT_TRUE(Read_Text("WAVE 1.1\n" + block)) << Lib_Error.msg;
    EXPECT_TRUE(Current_Orient.orient_set);
    EXPECT_EQ(Current_Orient.wave, 1.1f);
    EXPECT_EQ(Current_Orient.ub, ub);
    EXPECT_EQ(Current_Orient.setting, Identity());

    // a setting that swaps x and y is applied from the left
    ASSERT_TRUE(Read_Text(block + "SETTING 0 1 0  1 0 0  0 0 1\nWAVE 0.8\n")) << Lib_Error.msg;
    EXPECT_EQ(Current_Instrm.e1, (std::array<float, 3>{0, 1, 0}));
    EXPECT_EQ(Current_Instrm.e2, (std::array<float, 3>{1, 0, 0}));
    const Mat3 swap = {{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}};
    EXPECT_EQ(Current_Orient.setting, swap);
    EXPECT_EQ(Current_Orient.ub[0], ub[1]);
    EXPECT_EQ(Current_Orient.ub[1], ub[0]);
    EXPECT_EQ(Current_Orient.wave, 0.8f);

    // the orientation's wavelength is the instrument's own: after WAVE_LIMITS
    // too, and the default 0.5 with no wavelength line at all
    ASSERT_TRUE(Read_Text("WAVE 2.0\nWAVE_LIMITS 1.0 4.0\n" + block));
    EXPECT_EQ(Current_Orient.wave, 2.0f);
    ASSERT_TRUE(Read_Text(block));
    EXPECT_EQ(Current_Orient.wave, 0.5f);
}

TEST_F(Instrm_Test, MotorTables) {
    ASSERT_TRUE(Read_Text(
        "NUM_ANG 3\n"
        "ANG_LIMITS         Min      Max    Offset  Velocity(deg/s)\n"
        "      2Theta        2.00  130.00    0.1000    1.5000\n"
        "      Omega_Long_Name -10 50 0.2 2\n"
        "      Chi 77 202,\n"
        "   0.3 3\n"
        "NUM_DISP 2\n"
        "DISP_LIMITS\n"
        " X -5 5 1\n"
        " Y -6 6 2\n"))
        << Lib_Error.msg;
    const DIFFRACTOMETER_TYPE& c = Current_Instrm;
    EXPECT_EQ(c.num_ang, 3);
    EXPECT_EQ(c.ang_names[0], "2Theta");
    EXPECT_EQ(c.ang_names[1], "Omega_Long_N");
    EXPECT_EQ(c.ang_names[2], "Chi");
    EXPECT_EQ(c.ang_limits[1], (std::array<float, 2>{-10, 50}));
    EXPECT_EQ(c.ang_limits[2], (std::array<float, 2>{77, 202}));
    EXPECT_EQ(c.ang_offsets[0], 0.1f);
    EXPECT_EQ(c.ang_offsets[2], 0.3f);
    EXPECT_EQ(c.ang_velocity[0], 1.5f);
    EXPECT_EQ(c.ang_velocity[2], 3.0f);
    EXPECT_EQ(c.ang_velocity[3], 1.0f);
    EXPECT_EQ(c.num_disp, 2);
    EXPECT_EQ(c.disp_names[1], "Y");
    EXPECT_EQ(c.disp_limits[0], (std::array<float, 2>{-5, 5}));
    EXPECT_EQ(c.disp_offsets[0], 1.0f);
    EXPECT_EQ(c.disp_offsets[1], 2.0f);

    // a negative count reads nothing (the next line is a keyword again)
    ASSERT_TRUE(Read_Text("NUM_ANG -1\nANG_LIMITS\nNUM_DISP -2\nDISP_LIMITS\nRESOL 0.7\n")) << Lib_Error.msg;
    EXPECT_EQ(Current_Instrm.num_ang, -1);
    EXPECT_EQ(Current_Instrm.ang_names[0], "");
    EXPECT_EQ(Current_Instrm.d_min, 0.7f);
    // the largest counts the tables hold
    std::string full = "NUM_ANG 15\nANG_LIMITS\n";
    for (int i = 1; i <= 15; ++i) full += "m" + std::to_string(i) + " 0 " + std::to_string(i) + " 0 1\n";
    ASSERT_TRUE(Read_Text(full)) << Lib_Error.msg;
    EXPECT_EQ(Current_Instrm.ang_names[14], "m15");
    EXPECT_EQ(Current_Instrm.ang_limits[14][1], 15.0f);
}

TEST_F(Instrm_Test, RangeTimeBlocks) {
    ASSERT_TRUE(Read_Text(
        "NUM_ANG 2\n"
        "RANGE_TIME\n"
        "  first 2\n"
        "  5.0 10.0\n"
        "  15.0, 20.0\n"
        "! between the motors\n"
        "\n"
        "   # another comment\n"
        "second_name_not_checked 1 trailing words\n"
        "  1.5\n"
        "  2.5\n"
        "RESOL 1.0\n"))
        << Lib_Error.msg;
    const DIFFRACTOMETER_TYPE& c = Current_Instrm;
    ASSERT_TRUE(c.range_time_given);
    ASSERT_EQ(c.range_time.size(), 2u);
    EXPECT_EQ(c.range_time[0][0], (std::array<float, 2>{5, 10}));
    EXPECT_EQ(c.range_time[0][1], (std::array<float, 2>{15, 20}));
    EXPECT_EQ(c.range_time[0][2], (std::array<float, 2>{0, 0}));
    EXPECT_EQ(c.range_time[1][0], (std::array<float, 2>{1.5f, 2.5f}));
    EXPECT_EQ(c.range_time[1][9], (std::array<float, 2>{0, 0}));
    EXPECT_EQ(c.d_min, 1.0f);

    // ten pairs fit
    std::string ten = "NUM_ANG 1\nRANGE_TIME\nm 10\n";
    for (int j = 1; j <= 10; ++j) ten += std::to_string(j) + " " + std::to_string(2 * j) + "\n";
    ASSERT_TRUE(Read_Text(ten)) << Lib_Error.msg;
    EXPECT_EQ(Current_Instrm.range_time[0][9], (std::array<float, 2>{10, 20}));
}

TEST_F(Instrm_Test, EfficiencyBlocksAndDetectorSize) {
    // Without DIM_XZP the tables are 32 x 32 and the pixel counts stay 0.
    std::string square = "DET_ALPHAS\n";
    for (int i = 1; i <= 32; ++i) square += "32*" + std::to_string(i) + "\n";
    ASSERT_TRUE(Read_Text(square)) << Lib_Error.msg;
    EXPECT_EQ(Current_Instrm.alphas.rows(), 32);
    EXPECT_EQ(Current_Instrm.alphas.cols(), 32);
    EXPECT_EQ(Current_Instrm.alphas(17, 32), 17.0f);
    EXPECT_EQ(Current_Instrm.nx, 0);
    EXPECT_EQ(Current_Instrm.nz, 0);
    EXPECT_TRUE(Current_Instrm.alphas_given);

    // A 3-row by 5-column detector: rows run over lines, blank lines between
    // are passed over; a block before DIM_XZP keeps the 32 x 32 size.
    std::string text = "DET_SHIFTS\n1 2 3\nDIM_XZP 50 30 5 3\nDET_ALPHAS\n";
    text += "1.1 1.2 1.3\n1.4 1.5  ! rest ignored\n\n2.1 2.2 2.3 2.4 2.5\n3.1 3.2 3.3 3.4 3.5\n";
    text += "DET_SIGMA_ALPHAS\n3*0.1 2*0.2\n5*0.3\n5*0.4\nDET_SHIFTS\n-1 -2 -3 -4 -5\n";
    ASSERT_TRUE(Read_Text(text)) << Lib_Error.msg;
    const DIFFRACTOMETER_TYPE& c = Current_Instrm;
    EXPECT_EQ(c.nx, 5);
    EXPECT_EQ(c.nz, 3);
    ASSERT_EQ(c.alphas.rows(), 3);
    ASSERT_EQ(c.alphas.cols(), 5);
    EXPECT_EQ(c.alphas(1, 5), 1.5f);
    EXPECT_EQ(c.alphas(2, 1), 2.1f);
    EXPECT_EQ(c.alphas(3, 5), 3.5f);
    EXPECT_TRUE(c.sigma_alphas_given);
    EXPECT_EQ(c.sigma_alphas(1, 4), 0.2f);
    EXPECT_EQ(c.sigma_alphas(3, 1), 0.4f);
    EXPECT_TRUE(c.shifts_given);
    EXPECT_EQ(c.shifts, (std::vector<float>{-1, -2, -3, -4, -5}));

    // DET_SHIFTS with no efficiencies before it is ignored
    ASSERT_TRUE(Read_Text("DIM_XZP 1 1 3 1\nDET_SHIFTS\n1 2 3\n")) << Lib_Error.msg;
    EXPECT_FALSE(Current_Instrm.shifts_given);
    EXPECT_EQ(Current_Instrm.shifts.size(), 5u);  // the table of the last reading, kept
}

TEST_F(Instrm_Test, WideEfficiencyRowsReadBackExactly) {
    // 256 rows of 640 values, 16 values of F8.4 on each 128-column line.
    const int nz = 256, nx = 640;
    std::string text = "DIM_XZP 640 256 640 256\nDET_ALPHAS\n";
    std::string line;
    for (int i = 1; i <= nz; ++i)
        for (int j = 1; j <= nx; ++j) {
            line += Fmt_F(0.5 + ((i * 7919 + j * 104729) % 10000) * 1.0e-4, 8, 4);
            if (j % 16 == 0) {
                ASSERT_EQ(line.size(), 128u);
                text += line + "\n";
                line.clear();
            }
        }
    ASSERT_TRUE(Read_Text(text)) << Lib_Error.msg;
    const Matrix<float>& a = Current_Instrm.alphas;
    ASSERT_EQ(a.rows(), nz);
    ASSERT_EQ(a.cols(), nx);
    for (int i = 1; i <= nz; ++i)
        for (int j = 1; j <= nx; ++j) {
            const float expected = std::stof(Fmt_F(0.5 + ((i * 7919 + j * 104729) % 10000) * 1.0e-4, 8, 4));
            ASSERT_EQ(a(i, j), expected) << i << "," << j;
        }
}

TEST_F(Instrm_Test, ResolutionSurface) {
    ASSERT_TRUE(Read_Text("RESOLUTION_SURFACE 2 3\n1 2 3\n4 5\n6\n")) << Lib_Error.msg;
    const DIFFRACTOMETER_TYPE& c = Current_Instrm;
    EXPECT_TRUE(c.resol_surface_given);
    EXPECT_EQ(c.resol_surface_rows, 2);
    EXPECT_EQ(c.resol_surface_cols, 3);
    EXPECT_EQ(c.resol_surface(2, 3), 6.0f);
    // the sizes are kept by the next reading; a size below 1 gives no rows
    ASSERT_TRUE(Read_Text("RESOL 1\n"));
    EXPECT_FALSE(Current_Instrm.resol_surface_given);
    EXPECT_EQ(Current_Instrm.resol_surface_rows, 2);
    ASSERT_TRUE(Read_Text("RESOLUTION_SURFACE -1 4\nRESOL 0.9\n")) << Lib_Error.msg;
    EXPECT_EQ(Current_Instrm.resol_surface.rows(), 0);
    EXPECT_EQ(Current_Instrm.d_min, 0.9f);
}

TEST_F(Instrm_Test, AlphaFiles) {
    const std::string rows = "1 2 3\n4 5 6\n";
    const struct {
        const char* label;
        std::string text;
        bool sigma, shifts;
    } cases[] = {
        {"efficiencies only", "title\n" + rows, false, false},
        {"with sigma", "title\n" + rows + "Sigma of alphas\nanother title\n7 8 9\n10 11 12\n", true, false},
        {"with sigma and shifts",
         "title\n" + rows + "sigma\nx\n7 8 9\n10 11 12\nPixel SHIFTS follow\n-1 -2 -3\n", true, true},
        {"with shifts only", "title\n" + rows + "shifts\n-1 -2 -3\n", false, true},
        {"unknown trailer", "title\n" + rows + "nothing of interest\n", false, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        const std::string af = File("alphas.dat", k.text);
        ASSERT_TRUE(Read_Text("DIM_XZP 3 2 3 2\nALPHA_FILE   " + af + "\nRESOL 0.9\n")) << Lib_Error.msg;
        const DIFFRACTOMETER_TYPE& c = Current_Instrm;
        EXPECT_TRUE(c.alphas_given);
        EXPECT_EQ(c.alpha_file, af);
        ASSERT_EQ(c.alphas.rows(), 2);
        EXPECT_EQ(c.alphas(2, 3), 6.0f);
        EXPECT_EQ(c.sigma_alphas_given, k.sigma);
        if (k.sigma) {
            EXPECT_EQ(c.sigma_alphas(2, 1), 10.0f);
        }
        EXPECT_EQ(c.shifts_given, k.shifts);
        if (k.shifts) {
            EXPECT_EQ(c.shifts, (std::vector<float>{-1, -2, -3}));
        }
        EXPECT_EQ(c.d_min, 0.9f);  // the reading goes on after the alpha file
    }
    // With sigmas given earlier in the instrument file, the line after the
    // efficiencies is passed over and the next one looked at for "shift".
    const std::string af = File("alphas.dat", "title\n" + rows + "skipped\nshift\n-1 -2 -3\n");
    ASSERT_TRUE(Read_Text("DIM_XZP 3 2 3 2\nDET_SIGMA_ALPHAS\n3*0.5\n3*0.5\nALPHA_FILE " + af + "\n")) << Lib_Error.msg;
    EXPECT_TRUE(Current_Instrm.shifts_given);
    EXPECT_EQ(Current_Instrm.shifts[2], -3.0f);
    // a name of more than 512 characters (a deep data folder) is the file read
    const std::string deep = std::string(200, 'a') + "/" + std::string(200, 'b') + "/" + std::string(200, 'c');
    std::filesystem::create_directories(Path(deep));
    const std::string long_af = File(deep + "/alphas.dat", "title\n" + rows);
    ASSERT_GT(long_af.size(), 600u);
    ASSERT_TRUE(Read_Text("DIM_XZP 3 2 3 2\nALPHA_FILE " + long_af + "\n")) << Lib_Error.msg;
    EXPECT_EQ(Current_Instrm.alpha_file, long_af);
    EXPECT_EQ(Current_Instrm.alphas(2, 3), 6.0f);
}

TEST_F(Instrm_Test, CrlfLinesRead) {
    ASSERT_TRUE(Read_Text("NAME D10\r\nWAVE 2.36\r\nDET_TYPE Flat ipsd 3\r\nNUM_ANG 1\r\nANG_LIMITS\r\nom 1 2 3 4\r\n"))
        << Lib_Error.msg;
    EXPECT_EQ(Current_Instrm.name, "D10");
    EXPECT_EQ(Current_Instrm.wave, 2.36f);
    EXPECT_EQ(Current_Instrm.ipsd, 3);
    EXPECT_EQ(Current_Instrm.ang_velocity[0], 4.0f);
}

TEST_F(Instrm_Test, TabsMarksAndCommentsReadAsThePlainFile) {
    // A file as people write them (a tab for a blank, a byte-order mark from
    // an editor, comment lines inside the blocks) reads to the instrument of
    // the plain file.
    const std::string plain =
        "INFO a diffractometer\n"
        "NAME D19\n"
        "GEOM 4 Eulerian 4-circles\n"
        "DET_TYPE Flat ipsd 2\n"
        "WAVE 1.4567\n"
        "DIST_DET 400.0\n"
        "DIM_XZP 120.0 60.0 4 2\n"
        "GAPS_DET 0.5 0.4\n"
        "UBMAT\n"
        " 0.1 0.0 0.0\n"
        " 0.0 0.2 0.0\n"
        " 0.0 0.0 0.3\n"
        "NUM_ANG 3\n"
        "ANG_LIMITS\n"
        " gamma 2.0 130.0 0.1 1.5\n"
        " omega -10 50 0.2 2\n"
        " nu -5 25 0 1\n"
        "NUM_DISP 1\n"
        "DISP_LIMITS\n"
        " X -5 5 1\n"
        "DET_ALPHAS\n"
        " 1 2 3 4\n"
        " 5 6 7 8\n";
    ASSERT_TRUE(Read_Text(plain)) << Lib_Error.msg;
    std::ostringstream want;
    Write_Current_Instrm_Data(want, true);
    ASSERT_NE(want.str().find("400"), std::string::npos);

    auto replace_all = [](std::string text, const std::string& from, const std::string& to) {
        for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
            text.replace(at, from.size(), to);
        return text;
    };
    auto tab_after_keywords = [&](std::string text) {
        for (const char* key : {"NAME ", "WAVE ", "DIST_DET ", "DIM_XZP ", "NUM_ANG ", "NUM_DISP ", "DET_TYPE "})
            text = replace_all(text, key, std::string(key, std::strlen(key) - 1) + "\t");
        return text;
    };
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"DIST_DET<TAB>400.0", replace_all(plain, "DIST_DET 400.0", "DIST_DET\t400.0")},
        {"NUM_ANG<TAB>5", replace_all(plain, "NUM_ANG 3", "NUM_ANG\t3")},
        {"a tab after every keyword", tab_after_keywords(plain)},
        {"tabs for every blank", replace_all(plain, " ", "\t")},
        {"byte-order mark", "\xEF\xBB\xBF" + plain},
        {"comment inside ANG_LIMITS",
         replace_all(plain, " omega -10 50 0.2 2\n", " omega -10 50 0.2 2\n  ! nu row next\n")},
        {"comments inside every block",
         replace_all(replace_all(replace_all(replace_all(plain, " 0.0 0.2 0.0\n", "# second row\n 0.0 0.2 0.0\n"),
                                             " gamma", "\t! the motors\n gamma"),
                                 " X -5", "! x\n X -5"),
                     " 5 6 7 8", "# row 2\n 5 6 7 8")},
        {"all of them", "\xEF\xBB\xBF" + replace_all(replace_all(plain, " omega", "  ! nu row next\n omega"), " ", "\t")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Current_Instrm = DIFFRACTOMETER_TYPE{};
        ASSERT_TRUE(Read_Text(c.text)) << Lib_Error.msg;
        std::ostringstream got;
        Write_Current_Instrm_Data(got, true);
        EXPECT_EQ(got.str(), want.str());
    }
}

TEST_F(Instrm_Test, KeywordsFollowedByTheirSeparatorsReadAsThePlainFile) {
    // A keyword followed at once by "=", ":" or "," (and KEY = value) is the
    // keyword: every keyword line of a file written each way reads to the
    // instrument of the plain file, text keywords, numbers and blocks alike.
    const std::vector<std::string> plain = {
        "INFO a diffractometer", "NAME D19", "GEOM 4 Eulerian 4-circles", "DET_TYPE Flat ipsd 2",
        "DATA_ORDERING bottom-left col-major", "WAVE 1.4567", "DIST_DET 400.0", "DIM_XZP 120.0 60.0 4 2",
        "GAPS_DET 0.5 0.4", "DET_OFF 3.0 6.0 -2.0", "GN_CENTRE 10 2", "UBMAT", " 0.1 0.0 0.0", " 0.0 0.2 0.0",
        " 0.0 0.0 0.3", "SETTING 1 0 0 0 1 0 0 0 1", "NUM_ANG 3", "ANG_LIMITS", " gamma 2.0 130.0 0.1 1.5",
        " omega -10 50 0.2 2", " nu -5 25 0 1", "NUM_DISP 1", "DISP_LIMITS", " X -5 5 1", "DET_ALPHAS", " 1 2 3 4",
        " 5 6 7 8"};
    auto file = [&](std::size_t at, const std::string& sep) { return vtlo_test::Text_With_Separator(plain, at, sep); };
    ASSERT_TRUE(Read_Text(file(plain.size(), ""))) << Lib_Error.msg;
    std::ostringstream want;
    Write_Current_Instrm_Data(want, true);
    ASSERT_EQ(Current_Instrm.wave, 1.4567f);
    ASSERT_EQ(Current_Instrm.det_offsets[2], -2.0f);
    ASSERT_EQ(Current_Instrm.data_ordering, "bottom-left col-major");
    for (std::size_t at = 0; at < plain.size(); ++at) {
        if (plain[at][0] == ' ' || plain[at].find(' ') == std::string::npos) continue;
        for (const std::string sep : {"=", ": ", ", ", ",", " = "}) {
            SCOPED_TRACE(plain[at] + " written with [" + sep + "]");
            Current_Instrm = DIFFRACTOMETER_TYPE{};
            ASSERT_TRUE(Read_Text(file(at, sep))) << Lib_Error.msg;
            std::ostringstream got;
            Write_Current_Instrm_Data(got, true);
            EXPECT_EQ(got.str(), want.str());
            // the texts the listing leaves out, as read
            EXPECT_EQ(Current_Instrm.data_ordering, "bottom-left col-major");
            EXPECT_EQ(Current_Instrm.info, "a diffractometer");
            EXPECT_EQ(Current_Instrm.name, "D19");
            EXPECT_EQ(Current_Instrm.geom, "Eulerian 4-ci");  // 15 characters with its code
        }
    }
    // a block keyword with a separator and nothing after it
    std::string blocks = file(plain.size(), "");
    for (const char* key : {"UBMAT\n", "ANG_LIMITS\n", "DISP_LIMITS\n", "DET_ALPHAS\n"})
        blocks.replace(blocks.find(key), std::strlen(key) - 1, std::string(key, std::strlen(key) - 1) + ":");
    Current_Instrm = DIFFRACTOMETER_TYPE{};
    ASSERT_TRUE(Read_Text(blocks)) << Lib_Error.msg;
    std::ostringstream got;
    Write_Current_Instrm_Data(got, true);
    EXPECT_EQ(got.str(), want.str());
}

TEST_F(Instrm_Test, MissingFileChangesNothing) {
    Current_Instrm.name = "kept";
    Clear_Error();
    const std::string missing = Path("nothing.geo");
    Read_Current_Instrm(missing + "   ");
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_TRUE(Lib_Error.flag);
    EXPECT_EQ(Lib_Error.msg, test_support::Held("Error opening the file: " + missing, Err_Text_Len));
    EXPECT_EQ(Current_Instrm.name, "kept");
    EXPECT_FALSE(Current_Instrm_Set);
}

TEST_F(Instrm_Test, BrokenLines) {
    // Each row: the broken part of the file and the message suffix. Every file
    // starts with a NAME line and a UBMAT block and ends with a RESOL line, so
    // that what was read before the failure, and nothing after it, shows.
    const struct {
        const char* broken;
        const char* suffix;
    } cases[] = {
        {"GEOM Eulerian_4C", ", reading the geometry code (igeom) (GEOM Eulerian_4C cannot be read as a whole number)"},
        {"GEOM", ", reading the geometry code (igeom)"},
        {"DET_TYPE Flat ipsd x", ", reading the type of detector (ipsd) (DET_TYPE x cannot be read as a whole number)"},
        {"DET_TYPE Flat ipsd", ", reading the type of detector (ipsd)"},
        {"DIST_DET far", ", reading the distance sample-detector (DIST_DET far cannot be read as a real)"},
        {"WAVE", ", reading the wavelength"},
        {"WAVE 1.2.3", ", reading the wavelength (WAVE 1.2.3 cannot be read as a real)"},
        {"WAVE_LIMITS 1.0", ", reading the wavelength limits (WAVE_LIMITS 1.0 cannot be read as 2 reals)"},
        {"DIM_XZP 256 128 640", ", reading the dimensions of the detector (DIM_XZP 256 128 640 cannot be read as 4 numbers)"},
        // a number no value of its kind holds is named, with its line as written
        {"DIM_XY 256 128 640.5 256",
         ", reading the dimensions of the detector (DIM_XY 256 128 640.5 256 holds 640.5, which must be a whole "
         "number)"},
        {"DIM_XZP 256 128 1e10 256",
         ", reading the dimensions of the detector (DIM_XZP 256 128 1e10 256 holds 1e10, which is beyond the largest "
         "whole number, 2147483647)"},
        {"WAVE 1e300", ", reading the wavelength (WAVE 1e300 is beyond the largest real, 3.4E+38)"},
        {"dist_det  1E39 ", ", reading the distance sample-detector (DIST_DET 1E39 is beyond the largest real, 3.4E+38)"},
        {"DET_OFF 0 -1e300 0",
         ", reading the detector offsets (DET_OFF 0 -1e300 0 holds -1e300, which is beyond the largest real, 3.4E+38)"},
        {"NUM_ANG 2.0", ", reading the number of angular motors (NUM_ANG 2.0 must be written as a whole number)"},
        {"UBMAT\n1 0 0\n0 1e39 0\n0 0 1",
         ", reading the UB-matrix (UBMAT 0 1e39 0 holds 1e39, which is beyond the largest real, 3.4E+38)"},
        {"NUM_ANG 2\nANG_LIMITS\nom 1 2 3 4\nchi 1 2 1e300 4",
         ", reading the angular names, limits, offsets and velocities (ANG_LIMITS chi 1 2 1e300 4 holds 1e300, which "
         "is beyond the largest real, 3.4E+38)"},
        {"GAPS_CA_AN 1",
         ", reading the gaps between anodes and between cathodes (GAPS_CA_AN 1 cannot be read as 2 reals)"},
        {"GN_CENTRE x y", ", reading gamm and Nu of detector centre (GN_CENTRE x y cannot be read as 2 reals)"},
        {"TILT_ANGLES 1 2", ", reading the Tilt Angles (TILT_ANGLES 1 2 cannot be read as 3 reals)"},
        {"RESOL r", ", reading the resolution d_min value (RESOL r cannot be read as a real)"},
        {"GAM+_LIMITS 1", ", reading the gamm(positive) limits (GAM+_LIMITS 1 cannot be read as 2 reals)"},
        {"GAM-_LIMITS", ", reading the gamm(negative) limits"},
        {"NU_LIMITS a b", ", reading the Nu limits (NU_LIMITS a b cannot be read as 2 reals)"},
        {"X_LIMITS 1", ", reading the X limits (X_LIMITS 1 cannot be read as 2 reals)"},
        {"Z_LIMITS 1", ", reading the Z limits (Z_LIMITS 1 cannot be read as 2 reals)"},
        {"UBMAT\n1 0 0\n0 1 0", ", reading the UB-matrix (UBMAT RESOL 2.5 cannot be read as 3 reals)"},
        {"UBMAT\n1 0 0\n0 x 0\n0 0 1", ", reading the UB-matrix (UBMAT 0 x 0 cannot be read as 3 reals)"},
        {"SETTING 1 0 0 0 1 0 0 0", ", reading the setting vectors (SETTING 1 0 0 0 1 0 0 0 cannot be read as 9 reals)"},
        {"NUM_ANG three", ", reading the number of angular motors (NUM_ANG three cannot be read as a whole number)"},
        {"NUM_ANG 16", ", Number of angular motors above 15!"},
        {"NUM_DISP", ", reading the number of displacement motors"},
        {"NUM_DISP 11", ", Number of displacement motors above 10!"},
        {"ANG_LIMITS\nom 1 2 3 4", ", Number of angular motors missing!"},
        // a keyword glued to its value by a character that is no separator
        // ("=", ":" and "," are) is an unknown word, and named
        {"NUM_ANG;1\nANG_LIMITS\nom 1 2 3 4",
         ", Number of angular motors missing! (NUM_ANG;1 is read as an unknown word: a blank or a tab ends a keyword)"},
        {"num_ang-1\nANG_LIMITS\nom 1 2 3 4",
         ", Number of angular motors missing! (num_ang-1 is read as an unknown word: a blank or a tab ends a keyword)"},
        {"NUM_ANGLES 1\nANG_LIMITS\nom 1 2 3 4", ", Number of angular motors missing!"},
        {"NUM_DISP;1\nDISP_LIMITS\nx 1 2 3",
         ", Number of displacement motors missing! (NUM_DISP;1 is read as an unknown word: a blank or a tab ends a "
         "keyword)"},
        {"NUM_ANG 2\nANG_LIMITS\nom 1 2 3 4\nchi 1 x 3 4",
         ", reading the angular names, limits, offsets and velocities (ANG_LIMITS chi 1 x 3 4 cannot be read as 4 reals)"},
        {"DISP_LIMITS\nx 1 2 3", ", Number of displacement motors missing!"},
        {"NUM_DISP 1\nDISP_LIMITS\nx 1 2", ", reading the displacement limits (DISP_LIMITS x 1 2 cannot be read as 3 reals)"},
        {"DET_OFF 1 2", ", reading the detector offsets (DET_OFF 1 2 cannot be read as 3 reals)"},
        {"RANGE_TIME\nom 1\n1 2", ", the number of angular motors is needed before giving range_time values"},
        {"NUM_ANG 1\nRANGE_TIME\nom many\n1 2",
         ", reading name of motor and number of pairs range - time (om many cannot be read as a whole number)"},
        {"NUM_ANG 1\nRANGE_TIME\nomega\n1 2", ", reading name of motor and number of pairs range - time"},
        {"NUM_ANG 1\nRANGE_TIME\n  om 11  \n1 2", ", more than 10 pairs range - time for motor: om 11"},
        {"NUM_ANG 1\nRANGE_TIME\n  om 2 ! two pairs  \n1 2\n3 x", ", reading pairs range - time for motor: om 2 ! two pairs"},
        {"DIM_XZP 2 2 2 2\nDET_ALPHAS\n1 2\n3", ", reading the efficiency of 2D-detector"},
        {"DIM_XZP 2 2 2 2\nDET_SIGMA_ALPHAS\n1 2\nx 4", ", reading the sigma of efficiencies of 2D-detector"},
        {"DIM_XZP 2 2 2 2\nDET_ALPHAS\n1 2\n3 4\nDET_SHIFTS\n1", ", reading the pixel-shifts of 2D-detector"},
        {"DIM_XZP 1 1 100000 100000\nDET_ALPHAS\n1", ", reading the efficiency of 2D-detector"},
        {"RESOLUTION_SURFACE 2", ", reading the dimension of resolution surface of the 2D-detector (RESOLUTION_SURFACE 2 "
                                 "cannot be read as 2 whole numbers)"},
        {"RESOLUTION_SURFACE 100000 100000", ", reading the dimension of resolution surface of the 2D-detector"},
        {"RESOLUTION_SURFACE 2 2\n1 2\n3 y", ", reading the resolution surface of 2D-detector"},
        // a keyword line gives its keyword exactly its values: more numbers
        // than it takes (a decimal comma above all), or a value left null
        // (a comma after the separator, two commas, a lone "/"), is named
        // with its line
        {"WAVE 1,1",
         ", WAVE 1,1 on line 6 holds more numbers than the one value WAVE takes: a decimal is written with a point"},
        {"DIST_DET 400,5", ", DIST_DET 400,5 on line 6 holds more numbers than the one value DIST_DET takes: a decimal "
                           "is written with a point"},
        {"DET_OFF 3,0 6,0 -2,0", ", DET_OFF 3,0 6,0 -2,0 on line 6 holds more numbers than the 3 values DET_OFF takes: "
                                 "a decimal is written with a point"},
        {"wave 1.1 1.2", ", wave 1.1 1.2 on line 6 holds more numbers than the one value WAVE takes"},
        {"DIM_XZP 256,0 128,0 640 256", ", DIM_XZP 256,0 128,0 640 256 on line 6 holds more numbers than the 4 values "
                                        "DIM_XZP takes: a decimal is written with a point"},
        {"NUM_ANG 2 5", ", NUM_ANG 2 5 on line 6 holds more numbers than the one value NUM_ANG takes"},
        {"RESOLUTION_SURFACE 2 2 2\n1 2\n3 4", ", RESOLUTION_SURFACE 2 2 2 on line 6 holds more numbers than the 2 "
                                                "values RESOLUTION_SURFACE takes"},
        {"WAVE=,1.54", ", WAVE=,1.54 on line 6 leaves the value of WAVE empty: a comma with nothing before it gives no "
                       "value"},
        {"WAVE , , 1.54", ", WAVE , , 1.54 on line 6 leaves the value of WAVE empty: a comma with nothing before it "
                          "gives no value"},
        {"WAVE,,1.54", ", WAVE,,1.54 on line 6 leaves the value of WAVE empty: a comma with nothing before it gives no "
                       "value"},
        {"WAVE /", ", WAVE / on line 6 leaves the value of WAVE empty: a \"/\" ends the values"},
        {"DIST_DET=,487.5", ", DIST_DET=,487.5 on line 6 leaves the value of DIST_DET empty: a comma with nothing "
                            "before it gives no value"},
        {"DIST_DET /", ", DIST_DET / on line 6 leaves the value of DIST_DET empty: a \"/\" ends the values"},
        {"GAPS_CA_AN=,1.5 1.5", ", GAPS_CA_AN=,1.5 1.5 on line 6 leaves one of the 2 values GAPS_CA_AN takes empty: a "
                                "comma with nothing before it gives no value"},
        {"DET_OFF=,0.5 0.5 0.5", ", DET_OFF=,0.5 0.5 0.5 on line 6 leaves one of the 3 values DET_OFF takes empty: a "
                                 "comma with nothing before it gives no value"},
        {"WAVE_LIMITS 0.7 /", ", WAVE_LIMITS 0.7 / on line 6 leaves one of the 2 values WAVE_LIMITS takes empty: a "
                              "\"/\" ends the values"},
        // a value read in part (a unit glued to it) is a value that does not
        // read, named as written
        {"WAVE 1.1x", ", reading the wavelength (WAVE 1.1x cannot be read as a real)"},
        {"WAVE 1.0A", ", reading the wavelength (WAVE 1.0A cannot be read as a real)"},
        {"DIST_DET 400mm", ", reading the distance sample-detector (DIST_DET 400mm cannot be read as a real)"},
        {"DET_OFF 3.0 6.0 -2.0x", ", reading the detector offsets (DET_OFF 3.0 6.0 -2.0x cannot be read as 3 reals)"},
        {"NUM_ANG 2x", ", reading the number of angular motors (NUM_ANG 2x cannot be read as a whole number)"},
        {"GN_CENTRE 10 2.5x", ", reading gamm and Nu of detector centre (GN_CENTRE 10 2.5x cannot be read as 2 reals)"},
        // a row after the rows a block holds (a line of numbers cannot be a
        // keyword; a motor's row after the motors NUM_ANG counts) is named
        {"UBMAT\n1 0 0\n0 1 0\n0 0 1\n0 0 2",
         ", UBMAT takes 3 rows: line 10, 0 0 2, after them is no keyword (remove it, or make it a comment)"},
        {"UBMAT\n1 0 0\n! the second\n0 1 0\n0 0 1\n\n  # more\n  0.5 0 0 ! a fourth",
         ", UBMAT takes 3 rows: line 13, 0.5 0 0, after them is no keyword (remove it, or make it a comment)"},
        // named by its first values, one blank between
        {"NUM_ANG 1\nANG_LIMITS\nom 1 2 3 4\n  chi     -180.0   180.0   0.0  1.0 ! next",
         ", NUM_ANG 1 is followed by more lines than it counts: line 9, chi -180.0 180.0 0.0 1.0, is no keyword (count "
         "it, or make it a comment)"},
        {"NUM_ANG 2\nANG_LIMITS\nom 1 2 3 4\nchi 1 2 3 4\nphi -180 180 0 1",
         ", NUM_ANG 2 is followed by more lines than it counts: line 10, phi -180 180 0 1, is no keyword (count it, or "
         "make it a comment)"},
        {"NUM_DISP 1\nDISP_LIMITS\nx 1 2 3\n! y\ny 1 2 3",
         ", NUM_DISP 1 is followed by more lines than it counts: line 10, y 1 2 3, is no keyword (count it, or make it "
         "a comment)"},
        {"NUM_ANG 1\nRANGE_TIME\nom 1\n1 2\n3 4",
         ", RANGE_TIME motor line om 1 is followed by more lines than it counts: line 10, 3 4, is no keyword (count it, "
         "or make it a comment)"},
        {"DIM_XZP 2 2 2 2\nDET_ALPHAS\n1 2\n3 4\n5 6",
         ", DET_ALPHAS (2 x 2) takes 2 rows: line 10, 5 6, after them is no keyword (remove it, or make it a comment)"},
        {"DIM_XZP 2 2 2 2\nDET_SIGMA_ALPHAS\n1 2\n3 4\n5 6",
         ", DET_SIGMA_ALPHAS (2 x 2) takes 2 rows: line 10, 5 6, after them is no keyword (remove it, or make it a "
         "comment)"},
        {"DIM_XZP 2 2 2 2\nDET_ALPHAS\n1 2\n3 4\nDET_SHIFTS\n1 2\n3 4",
         ", DET_SHIFTS takes 1 row: line 12, 3 4, after it is no keyword (remove it, or make it a comment)"},
        {"RESOLUTION_SURFACE 1 2\n1 2\n3 4",
         ", RESOLUTION_SURFACE 1 2 takes 1 row: line 8, 3 4, after it is no keyword (remove it, or make it a comment)"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.broken);
        Current_Instrm_Set = false;
        Current_Orient = ORIENTATION_TYPE{};
        const std::string text =
            std::string("NAME before\nUBMAT\n1 0 0\n0 1 0\n0 0 1\n") + k.broken + "\nRESOL 2.5\n";
        EXPECT_FALSE(Read_Text(text));
        EXPECT_EQ(Lib_Error.ierr, 1);
        EXPECT_TRUE(Lib_Error.flag);
        // the error record holds 180 characters of the message
        EXPECT_EQ(Lib_Error.msg, ("Error in file: " + Path("instr.geo") + k.suffix).substr(0, 180));
        EXPECT_EQ(Current_Instrm.name, "before");
        EXPECT_EQ(Current_Instrm.d_min, 0.5f);
        EXPECT_FALSE(Current_Orient.orient_set);
        EXPECT_FALSE(Current_Instrm_Set);
    }
    // the file ends where the next motor's line should stand
    EXPECT_FALSE(Read_Text("NAME before\nNUM_ANG 2\nRANGE_TIME\nom 1\n1 2\n! only a comment left\n\n"));
    EXPECT_EQ(Lib_Error.msg,
              test_support::Held("Error in file: " + Path("instr.geo") + ", reading section of pairs range - time",
                                 Err_Text_Len));
    EXPECT_FALSE(Current_Instrm.range_time_given);
    EXPECT_EQ(Current_Instrm.range_time[0][0], (std::array<float, 2>{1, 2}));
}

TEST_F(Instrm_Test, NumbersUsedMustBeFinite) {
    // Each row: the line (or block) with a value that is not finite, and the
    // refusal after "Instrument file <file> gives ". As for a line that does
    // not read, the reading stops there: what came before stays, the value
    // and what follows are not taken, and neither the orientation nor
    // Current_Instrm_Set is touched.
    const struct {
        const char* broken;
        const char* refusal;
    } cases[] = {
        {"WAVE nan", "a wavelength that is not a finite number (WAVE nan)"},
        {"wave -inf", "a wavelength that is not a finite number (WAVE -inf)"},
        {"DIST_DET inf", "a detector distance that is not a finite number (DIST_DET inf)"},
        {"GAPS_CA_AN 2 NaN", "pixel sizes that are not finite numbers (GAPS_CA_AN 2 nan)"},
        {"GAPS_DET inf 2", "pixel sizes that are not finite numbers (GAPS_DET inf 2)"},
        {"GN_CENTRE nan 0", "detector centre angles that are not finite numbers (GN_CENTRE nan 0)"},
        {"GAMM_NU_CENTRE 10 inf", "detector centre angles that are not finite numbers (GAMM_NU_CENTRE 10 inf)"},
        {"DET_OFF 0 nan 0", "detector offsets that are not finite numbers (DET_OFF 0 nan 0)"},
        {"DISP_CENTRE inf 0 0", "detector offsets that are not finite numbers (DISP_CENTRE inf 0 0)"},
        {"SETTING 1 0 0 0 1 0 0 0 nan", "setting vectors that are not finite numbers (SETTING 1 0 0 0 1 0 0 0 nan)"},
        {"UBMAT\n0.1 0 0\nnan nan nan\n0 0 0.1", "a UB matrix that is not finite numbers (UBMAT nan nan nan)"},
        {"UBMAT\ninf 0 0\n0 0.1 0\n0 0 0.1", "a UB matrix that is not finite numbers (UBMAT inf 0 0)"},
        {"NUM_ANG 2\nANG_LIMITS\nomega -180 180 0 1\n chi -90 90 nan 1",
         "a motor offset that is not a finite number (ANG_LIMITS chi -90 90 nan 1)"},
        {"NUM_ANG 1\nANG_LIMITS\nomega -180 180 -inf 1",
         "a motor offset that is not a finite number (ANG_LIMITS omega -180 180 -inf 1)"},
        // a UB matrix (or a setting) that cannot be inverted gives no
        // orientation: refused once the file is read
        {"UBMAT\n0 0 0\n0 0.1 0\n0 0 0.1", "a singular UB matrix (UBMAT 0 0 0, 0 0.1 0, 0 0 0.1)"},
        {"SETTING 1 0 0 1 0 0 0 0 1\nUBMAT\n0.1 0 0\n0 0.1 0\n0 0 0.1",
         "singular setting vectors (SETTING 1 0 0 1 0 0 0 0 1)"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.broken);
        Current_Instrm_Set = false;
        Current_Orient = ORIENTATION_TYPE{};
        const bool last = std::string(k.refusal).find("singular") != std::string::npos;
        const std::string text = std::string("NAME before\n") + k.broken + "\nRESOL 2.5\n";
        EXPECT_FALSE(Read_Text(text));
        EXPECT_EQ(Lib_Error.ierr, 1);
        EXPECT_TRUE(Lib_Error.flag);
        // held to the message's 180 characters (a long temporary folder)
        EXPECT_EQ(Lib_Error.msg,
                  ("Instrument file " + Path("instr.geo") + " gives " + k.refusal).substr(0, Err_Text_Len));
        EXPECT_EQ(Current_Instrm.name, "before");
        EXPECT_EQ(Current_Instrm.d_min, last ? 2.5f : 0.5f);  // a singular matrix is found at the end
        EXPECT_TRUE(std::isfinite(Current_Instrm.wave) && std::isfinite(Current_Instrm.dist) &&
                    std::isfinite(Current_Instrm.cathode_gap) && std::isfinite(Current_Instrm.anode_gap) &&
                    std::isfinite(Current_Instrm.ga_d) && std::isfinite(Current_Instrm.nu_d));
        for (float v : Current_Instrm.det_offsets) EXPECT_TRUE(std::isfinite(v));
        for (float v : Current_Instrm.ang_offsets) EXPECT_TRUE(std::isfinite(v));
        EXPECT_FALSE(Current_Orient.orient_set);
        EXPECT_FALSE(Current_Instrm_Set);
    }
    // Zero and negative values are numbers: the reader takes them, and what a
    // program cannot use of them is its own check (Detector_Problem).
    ASSERT_TRUE(Read_Text("WAVE -1\nDIST_DET 0\nGAPS_CA_AN -1 0\nGN_CENTRE -1 0\nDET_OFF -1 0 -1\nNUM_ANG 1\n"
                          "ANG_LIMITS\nomega -180 180 -1 1\nUBMAT\n-1 -1 -1\n0 0.1 0\n0 0 0.1\n"))
        << Lib_Error.msg;
    EXPECT_EQ(Current_Instrm.wave, -1.0f);
    EXPECT_EQ(Current_Instrm.dist, 0.0f);
    EXPECT_EQ(Current_Instrm.cathode_gap, -1.0f);
    EXPECT_EQ(Current_Instrm.ga_d, -1.0f);
    EXPECT_EQ(Current_Instrm.ang_offsets[0], -1.0f);
    EXPECT_EQ(Current_Orient.ub[0], (std::array<float, 3>{-1, -1, -1}));
    EXPECT_TRUE(Current_Instrm_Set);
    // the test of the matrix leaves the error record as the caller had it
    Set_Error_Msg(1, "left over");
    Read_Current_Instrm(File("instr.geo", "UBMAT\n0.1 0 0\n0 0.1 0\n0 0 0.1\n"));
    EXPECT_EQ(Lib_Error.msg, "left over");
    EXPECT_TRUE(Current_Orient.orient_set);
    // values that are not used by any program may be anything the reader reads
    ASSERT_TRUE(Read_Text("WAVE_LIMITS nan inf\nTILT_ANGLES nan 0 0\nRESOL inf\nNU_LIMITS -inf inf\n"))
        << Lib_Error.msg;
}

TEST_F(Instrm_Test, DetectorProblemNamesKeywordAndValues) {
    auto base = [] {
        DIFFRACTOMETER_TYPE d;
        d.ipsd = 2;
        d.dist = 500;
        d.cathode_gap = 2;
        d.anode_gap = 1.5f;
        d.horiz_size = 128;
        d.vert_size = 48;
        d.nx = 64;
        d.nz = 32;
        return d;
    };
    const std::string head = "Instrument file i.instr gives ";
    const struct {
        std::function<void(DIFFRACTOMETER_TYPE&)> spoil;
        unsigned uses;
        std::string said;  // empty: usable
    } cases[] = {
        {[](DIFFRACTOMETER_TYPE&) {}, Detector_Uses_All, ""},
        {[](DIFFRACTOMETER_TYPE& d) { d.ipsd = 1; }, Detector_Uses_All,
         "no flat (ipsd 2) or cylindrical (ipsd 3) detector (DET_TYPE)"},
        {[](DIFFRACTOMETER_TYPE& d) { d.ipsd = 1; }, Detector_Uses_Distance, ""},
        {[](DIFFRACTOMETER_TYPE& d) { d.dist = 0; }, Detector_Uses_All, "no positive detector distance (DIST_DET 0)"},
        {[](DIFFRACTOMETER_TYPE& d) { d.dist = -1; }, Detector_Uses_Distance,
         "no positive detector distance (DIST_DET -1)"},
        {[](DIFFRACTOMETER_TYPE& d) { d.cathode_gap = 0; }, Detector_Uses_All,
         "no positive pixel sizes (GAPS_CA_AN 0 1.5)"},
        {[](DIFFRACTOMETER_TYPE& d) { d.cathode_gap = 0; }, Detector_Uses_Pixel_Height, ""},
        {[](DIFFRACTOMETER_TYPE& d) { d.anode_gap = -1; }, Detector_Uses_Pixel_Height,
         "no positive pixel sizes (GAPS_CA_AN 2 -1)"},
        {[](DIFFRACTOMETER_TYPE& d) { d.anode_gap = -1; }, Detector_Uses_Distance | Detector_Uses_Pixel_Width, ""},
        {[](DIFFRACTOMETER_TYPE& d) { d.nz = 0; }, Detector_Uses_All,
         "no positive pixel counts (DIM_XZP 128 48 64 0)"},
        {[](DIFFRACTOMETER_TYPE& d) { d.det_offsets = {0, std::numeric_limits<float>::infinity(), 0}; },
         Detector_Uses_All, "detector offsets that are not finite numbers (DET_OFF 0 inf 0)"},
        {[](DIFFRACTOMETER_TYPE& d) { d.det_offsets = {-1, 0, -1}; }, Detector_Uses_All, ""},
    };
    for (const auto& k : cases) {
        DIFFRACTOMETER_TYPE d = base();
        k.spoil(d);
        EXPECT_EQ(Detector_Problem(d, "i.instr", k.uses), k.said.empty() ? "" : head + k.said) << k.said;
    }
}

TEST_F(Instrm_Test, DetectorProblemNamesAKeywordGluedToItsValue) {
    // The file read last: its unknown words that are a detector keyword glued
    // to more by a character no keyword holds are named after the value.
    const std::string glued = " is read as an unknown word: a blank or a tab ends a keyword)";
    const struct {
        const char* lines;
        unsigned uses;
        std::string said;  // after "Instrument file <file> gives "
    } cases[] = {
        {"DIST_DET;400.0\n", Detector_Uses_Distance, "no positive detector distance (DIST_DET 0; DIST_DET;400.0" + glued},
        {"dist_det-400\nDIST_DET -2\n", Detector_Uses_Distance,
         "no positive detector distance (DIST_DET -2; dist_det-400" + glued},
        {"DIST_DETECTOR 400\n", Detector_Uses_Distance, "no positive detector distance (DIST_DET 0)"},
        {"DIST_DET 400\nGAPS_CA_AN;2,1.5\n", Detector_Uses_Distance | Detector_Uses_Pixel_Width,
         "no positive pixel sizes (GAPS_CA_AN 0 0; GAPS_CA_AN;2,1.5" + glued},
        {"DIST_DET 400\nGAPS_CA_AN 2 1.5\nDIM_XZP;128 48 64 32\n", Detector_Uses_All & ~Detector_Uses_Kind,
         "no positive pixel counts (DIM_XZP 0 0 0 0; DIM_XZP;128" + glued},
        {"DIST_DET;400\nDIST_DET 400\n", Detector_Uses_Distance, ""},
        // "=", ":" and "," separate a keyword from its values: read
        {"DIST_DET=400.0\nGAPS_CA_AN: 2, 1.5\n", Detector_Uses_Distance | Detector_Uses_Pixel_Width, ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.lines);
        ASSERT_TRUE(Read_Text(std::string("NAME glued\n") + k.lines)) << Lib_Error.msg;
        EXPECT_EQ(Detector_Problem(Current_Instrm, Path("instr.geo"), k.uses),
                  k.said.empty() ? "" : "Instrument file " + Path("instr.geo") + " gives " + k.said);
    }
    // another file than the one read last: its words are not known
    ASSERT_TRUE(Read_Text("NAME glued\nDIST_DET;400.0\n"));
    EXPECT_EQ(Detector_Problem(Current_Instrm, "other.instr", Detector_Uses_Distance),
              "Instrument file other.instr gives no positive detector distance (DIST_DET 0)");
}

TEST_F(Instrm_Test, WavelengthBelowTheLimitIsSaid) {
    const struct {
        float wave;
        const char* note;
    } cases[] = {
        {1.2f, ""},
        {0.01f, ""},
        {0.0f, ""},  // WAVE 0: each scan's own, as documented, without a word
        {-0.0f, ""},
        {-1.0f, "Instrument file i.instr gives WAVE -1, below 0.01: each scan's own wavelength is taken, as for WAVE 0"},
        {0.005f,
         "Instrument file i.instr gives WAVE 0.005, below 0.01: each scan's own wavelength is taken, as for WAVE 0"},
    };
    for (const auto& k : cases) {
        DIFFRACTOMETER_TYPE d;
        d.wave = k.wave;
        EXPECT_EQ(Instrument_Wave_Note(d, "i.instr"), k.note) << k.wave;
    }
}

TEST_F(Instrm_Test, FileWithoutWaveSaysTheWavelengthTaken) {
    // without a WAVE line (WAVE_LIMITS leaves the wavelength) the default is
    // taken, and said once by the programs that take it, naming the file
    const std::string file = Path("instr.geo");
    const std::string none = "Instrument file " + file + " gives no WAVE: the wavelength taken is its default, 0.5 angstrom";
    const struct {
        const char* lines;
        bool given;
    } cases[] = {
        {"NAME d19\nDIST_DET 400\n", false},
        {"NAME d19\nWAVE_LIMITS 0.7 5.5\n", false},
        {"NAME d19\n! WAVE 1.2\n", false},
        {"NAME d19\nwave 1.2\n", true},
        {"NAME d19\nWAVE 0\n", true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.lines);
        ASSERT_TRUE(Read_Text(k.lines)) << Lib_Error.msg;
        EXPECT_EQ(Instrument_File_Gave_Wave(file), k.given);
        EXPECT_EQ(Instrument_No_Wave_Note(Current_Instrm, file), k.given ? "" : none);
        EXPECT_EQ(Instrument_Wave_Note(Current_Instrm, file),
                  k.given ? "" : none + ", not each scan's own (WAVE 0 takes those)");
        const std::string source = k.given ? "the WAVE of " + file : "the default of " + file + ", which gives no WAVE";
        EXPECT_EQ(Instrument_Wave_Source(file), source);
        EXPECT_EQ(Instrument_Wave_Source(), source);  // the file last read
    }
    // of another file than the one read last nothing is known: no line
    ASSERT_TRUE(Read_Text("NAME d19\n"));
    EXPECT_FALSE(Instrument_File_Gave_Wave("other.instr"));
    EXPECT_EQ(Instrument_No_Wave_Note(Current_Instrm, "other.instr"), "");
    EXPECT_EQ(Instrument_Wave_Source("other.instr"), "the WAVE of other.instr");
}

TEST_F(Instrm_Test, RowsOfABlockEndedByAKeywordOrAnUnknownWordRead) {
    // what follows the rows a block holds and is no row of it: a keyword, a
    // comment, an unknown word, the end of the file
    const char* files[] = {
        "UBMAT\n1 0 0\n0 1 0\n0 0 1\nRESOL 2\n",
        "UBMAT\n1 0 0\n0 1 0\n0 0 1\n! 0 0 2\n",
        "UBMAT\n1 0 0\n0 1 0\n0 0 1\nMONOCHROMATOR Cu 220\n",
        "UBMAT\n1 0 0\n0 1 0\n0 0 1",
        "NUM_ANG 1\nANG_LIMITS\nom 1 2 3 4\nRANGE_TIME\nom 1\n1 2\n",
        "NUM_ANG 1\nANG_LIMITS\nom 1 2 3 4\nMONOCHROMATOR Cu 220\n",
        "DIM_XZP 2 2 2 2\nDET_ALPHAS\n1 2\n3 4\nDET_SHIFTS\n1 2\n",
    };
    for (const char* text : files) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(Read_Text(text)) << Lib_Error.msg;
    }
}

TEST_F(Instrm_Test, KeywordsGluedToTheirValuesAreSaidWhereTheirDefaultsAreTaken) {
    // A keyword glued to its values by a character that is no separator is
    // an unknown word: a keyword the file then gives on no line of its own
    // takes its default, and the programs say so.
    const std::string file = Path("instr.geo");
    const std::string glued = " is read as an unknown word: a blank or a tab ends a keyword): its default is taken";
    const struct {
        const char* lines;
        std::vector<std::string> notes;  // after "Instrument file <file> gives no "
        std::string no_wave;             // Instrument_No_Wave_Note after "... gives no WAVE"
    } cases[] = {
        {"DET_OFF;3.0 6.0 -2.0\nWAVE 1.1\n", {"DET_OFF (DET_OFF;3.0" + glued}, ""},
        {"DATA_ORDERING;bottom-left col-major\nwave 1.1\n", {"DATA_ORDERING (DATA_ORDERING;bottom-left" + glued}, ""},
        {"disp_centre-1\nGN_CENTRE/10 0\nWAVE 1.1\n",
         {"DISP_CENTRE (disp_centre-1" + glued, "GN_CENTRE (GN_CENTRE/10" + glued}, ""},
        // given on a line of its own: that line's values, nothing said
        {"DET_OFF;3.0 6.0 -2.0\nDET_OFF 3 6 -2\nWAVE 1.1\n", {}, ""},
        {"DISP_CENTRE 3 6 -2\nDET_OFF.3\nWAVE 1.1\n", {}, ""},
        // the wavelength by the notes of the wavelength
        {"WAVE;1.1\n", {},
         " (WAVE;1.1 is read as an unknown word: a blank or a tab ends a keyword): the wavelength taken is its "
         "default, 0.5 angstrom"},
        // words that only begin like a keyword, and keywords read with
        // their separators, are no glued keywords
        {"DET_OFFSETS 1 2 3\nWAVELENGTH 1.1\nDET_OFF=3 6 -2\nWAVE: 1.1\n", {}, ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.lines);
        ASSERT_TRUE(Read_Text(std::string("NAME glued\n") + k.lines)) << Lib_Error.msg;
        std::vector<std::string> want;
        for (const std::string& n : k.notes) want.push_back("Instrument file " + file + " gives no " + n);
        EXPECT_EQ(Instrument_Glued_Notes(file), want);
        EXPECT_EQ(Instrument_No_Wave_Note(Current_Instrm, file),
                  k.no_wave.empty() ? "" : "Instrument file " + file + " gives no WAVE" + k.no_wave);
    }
    // what a program says after reading the file: the wavelength's line
    // first, then the glued keywords in the file's order
    ASSERT_TRUE(Read_Text("NAME glued\nGN_CENTRE/10 0\nDET_OFF;3\n"));
    EXPECT_EQ(Instrument_Read_Notes(Current_Instrm, file),
              (std::vector<std::string>{"Instrument file " + file +
                                            " gives no WAVE: the wavelength taken is its default, 0.5 angstrom, not "
                                            "each scan's own (WAVE 0 takes those)",
                                        "Instrument file " + file + " gives no GN_CENTRE (GN_CENTRE/10" + glued,
                                        "Instrument file " + file + " gives no DET_OFF (DET_OFF;3" + glued}));
    ASSERT_TRUE(Read_Text("NAME glued\nWAVE 1.1\n"));
    EXPECT_EQ(Instrument_Read_Notes(Current_Instrm, file), std::vector<std::string>{});
    // another file than the one read last: nothing is known of it
    ASSERT_TRUE(Read_Text("NAME glued\nDET_OFF;3\n"));
    EXPECT_EQ(Instrument_Glued_Notes("other.instr"), std::vector<std::string>{});
}

// The forms the docs write read as meant: numbers parted by commas, a
// comment or a unit after the values.
TEST_F(Instrm_Test, ValuesAsTheDocsWriteThemRead) {
    ASSERT_TRUE(Read_Text("DIM_XZP 204.8,112.0,128,80\nWAVE 1.1 ! A\nDIST_DET 400.0 mm\nDET_OFF 0.5, 0.5,0.5\n"
                          "WAVE_LIMITS 0.7, 5.5/\n"))
        << Lib_Error.msg;
    const DIFFRACTOMETER_TYPE& c = Current_Instrm;
    EXPECT_EQ(c.horiz_size, 204.8f);
    EXPECT_EQ(c.vert_size, 112.0f);
    EXPECT_EQ(c.nx, 128);
    EXPECT_EQ(c.nz, 80);
    EXPECT_EQ(c.wave, 1.1f);
    EXPECT_EQ(c.dist, 400.0f);
    EXPECT_EQ(c.det_offsets, (std::array<float, 3>{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(c.wave_max, 5.5f);
    EXPECT_EQ(Instrument_Twice_Notes(Path("instr.geo")), std::vector<std::string>{});
}

// A keyword given again with other values takes the later line's, and the
// programs say so, naming every line of it; the same values twice (written
// otherwise), a keyword given once and blocks given once are not said.
TEST_F(Instrm_Test, KeywordGivenTwiceIsSaidWithTheLineTaken) {
    const std::string file = Path("instr.geo");
    const std::string head = "WAVE is given twice in " + file + " with different values (line ";
    const struct {
        const char* text;
        float wave, dist;
        std::vector<std::string> notes;
    } cases[] = {
        {"WAVE 1.1\nDIST_DET 400\nWAVE 1.2\n", 1.2f, 400,
         {head + "1: WAVE 1.1; line 3: WAVE 1.2): line 3, the last, is taken"}},
        {"WAVE 1.1\nwave=1.10 ! the same\nDIST_DET 400\ndist_det 4e2 mm\n", 1.1f, 400, {}},
        {"DIST_DET 400\nWAVE 1.1\nDIST_DET 500\nDIST_DET 400\n", 1.1f, 400,
         {"DIST_DET is given 3 times in " + file +
              " with different values (line 1: DIST_DET 400; line 3: DIST_DET 500; line 4: DIST_DET 400): line 4, "
              "the last, is taken"}},
        // a second name gives its first
        {"WAVE 1.1\nGAPS_CA_AN 1 1\nGAPS_DET 2 2\n", 1.1f, 0,
         {"GAPS_CA_AN is given twice in " + file +
          " with different values (line 2: GAPS_CA_AN 1 1; line 3: GAPS_DET 2 2): line 3, the last, is taken"}},
        // a block with its rows
        {"WAVE 1.1\nUBMAT\n1 0 0\n0 1 0\n0 0 1\nUBMAT\n2 0 0\n0 2 0\n0 0 2\n", 1.1f, 0,
         {"UBMAT is given twice in " + file +
          " with different values (line 2: UBMAT; line 6: UBMAT): line 6, the last, is taken"}},
        {"WAVE 1.1\nUBMAT\n1 0 0\n0 1 0\n! the last row\n0 0 1\nUBMAT\n1 0 0\n0 1 0\n0 0 1\n", 1.1f, 0, {}},
        {"NAME one\nNAME two\nWAVE 1.1\n", 1.1f, 0,
         {"NAME is given twice in " + file +
          " with different values (line 1: NAME one; line 2: NAME two): line 2, the last, is taken"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.text);
        ASSERT_TRUE(Read_Text(k.text)) << Lib_Error.msg;
        EXPECT_EQ(Current_Instrm.wave, k.wave);
        EXPECT_EQ(Current_Instrm.dist, k.dist);
        EXPECT_EQ(Instrument_Twice_Notes(file), k.notes);
        // what a program says after reading the file holds them, last
        const std::vector<std::string> said = Instrument_Read_Notes(Current_Instrm, file);
        EXPECT_EQ(std::vector<std::string>(said.end() - static_cast<std::ptrdiff_t>(k.notes.size()), said.end()),
                  k.notes);
    }
    EXPECT_EQ(Current_Orient.ub[0][0], 1.0f);
    EXPECT_EQ(Instrument_Twice_Notes("other.instr"), std::vector<std::string>{});
}

TEST_F(Instrm_Test, FailureKeepsEarlierStateAndRowsRead) {
    // A failing re-read leaves Current_Instrm_Set true over the part read,
    // and the orientation of the earlier reading.
    ASSERT_TRUE(Read_Text("WAVE 1.5\nUBMAT\n1 0 0\n0 1 0\n0 0 1\n"));
    const ORIENTATION_TYPE before = Current_Orient;
    EXPECT_FALSE(Read_Text("NUM_ANG 3\nANG_LIMITS\nm1 1 2 3 4\nm2 5 6 7 8\nm3 9 x 11 12\nUBMAT\n2 0 0\n0 2 0\n0 0 2\n"));
    EXPECT_TRUE(Current_Instrm_Set);
    EXPECT_EQ(Current_Orient.ub, before.ub);
    EXPECT_EQ(Current_Instrm.ang_names[1], "m2");
    EXPECT_EQ(Current_Instrm.ang_velocity[1], 8.0f);
    EXPECT_EQ(Current_Instrm.ang_names[2], "");
    EXPECT_EQ(Current_Instrm.wave, 0.5f);  // the new reading started from the defaults
}

TEST_F(Instrm_Test, BrokenAlphaFiles) {
    const std::string eff = ", reading the efficiency of 2D-detector, efficiencies not applied!";
    const std::string sig = ", reading the sigma of efficiency of 2D-detector, sigma-efficiencies not applied!";
    const struct {
        const char* label;
        std::string text;
        std::string suffix;
    } cases[] = {
        {"empty", "", eff},
        {"title only", "title\n", eff},
        {"bad row", "title\n1 2 3\n4 x 6\n", eff},
        {"sigma line last", "title\n1 2 3\n4 5 6\nsigma\n", sig},
        {"short sigma", "title\n1 2 3\n4 5 6\nsigma\nt\n1 2 3\n", sig},
        {"bad shift row", "title\n1 2 3\n4 5 6\nshift\n1 2 z\n", ", reading the pixel-shifts of 2D-detector"},
        {"missing shift row", "title\n1 2 3\n4 5 6\nshift\n", ", reading the pixel-shifts of 2D-detector"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        const std::string af = File("alphas.dat", k.text);
        EXPECT_FALSE(Read_Text("DIM_XZP 3 2 3 2\nALPHA_FILE " + af + "\nRESOL 2.5\n"));
        EXPECT_EQ(Lib_Error.msg, ("Error in file: " + af + k.suffix).substr(0, Err_Text_Len));  // held to its 180
        EXPECT_TRUE(Lib_Error.flag);
        EXPECT_FALSE(Current_Instrm.alphas_given);
        EXPECT_FALSE(Current_Instrm.shifts_given);
        EXPECT_EQ(Current_Instrm.d_min, 0.5f);
    }
    const std::string missing = Path("no_alphas.dat");
    EXPECT_FALSE(Read_Text("ALPHA_FILE " + missing + "\n"));
    EXPECT_EQ(Lib_Error.msg,
              test_support::Held("Error the alpha file: " + missing + ", does not exist!", Err_Text_Len));
    EXPECT_EQ(Lib_Error.ierr, 1);
}
