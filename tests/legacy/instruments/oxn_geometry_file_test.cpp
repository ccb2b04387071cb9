// The instrument geometry file reader: the keywords in any letter case, the
// failing values with their messages, and the edge cases of the format.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"
#include "tests/support/held_text.h"
#include "tests/support/temp_dir.h"

using namespace vtlo_legacy;
using test_support::Held_Trimmed;

namespace {

// Writes short geometry files, reads them with Read_Current_Instrm and checks the globals it
// fills: Current_Instrm, Current_Orient, Current_Instrm_Set and the error flag with its message.
// The fixture's read writes the text, clears the error state and returns the path, which the
// messages quote. A file that reads well fills the record starting from its defaults, though
// efficiencies from an earlier reading stay. A bad line ends the reading there and does not raise
// the set flag. The orientation changes when a UB matrix is given and is kept otherwise.
std::string msg() { return std::string(Instrm_Error_Message.Trimmed()); }

// The fixture is built anew for each test, so each has its own folder. A second write under the
// same name replaces the file, which lets read be called many times in one test.
struct Geometry : testing::Test {
    test_support::Temp_Dir tmp{"oxn_geom_"};
    std::string write(const std::string& text, const std::string& name = "inst.geom") {
        const std::string p = (tmp.path / name).string();
        // Binary mode keeps the line ends as given. The stream is a temporary that closes at the
        // end of this statement, so the file is complete before it is read.
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    // Reads text as a geometry file after clearing the error state.
    std::string read(const std::string& text) {
        const std::string p = write(text);
        Legacy_Init_Err_Instrm_Data();
        Read_Current_Instrm(p);
        return p;
    }
};

// A how of 0 keeps the key, 1 lowers it all and 2 lowers the characters at odd offsets, so WAVE
// becomes WaVe. Signs such as + and _ have no lower case and stay.
std::string cased(const std::string& key, int how) {
    std::string k = key;
    for (std::size_t i = 0; i < k.size(); ++i) {
        char& ch = k[i];
        // tolower needs the value of an unsigned char; a negative char would be undefined
        // behaviour.
        if (how == 1) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (how == 2 && i % 2) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    return k;
}

}  // namespace

TEST_F(Geometry, KeywordsInEveryCase) {
    for (int how = 0; how < 3; ++how) {
        SCOPED_TRACE(how);
        auto k = [&](const char* key) { return cased(key, how); };
        // The order of the lines counts: NUM_ANG stands before ANG_LIMITS and RANGE_TIME, NUM_DISP
        // before DISP_LIMITS, and DIM_XZP before DET_ALPHAS, because those counts and sizes tell
        // how much the blocks hold. Comments, blank lines, commas between values and a quoted name
        // occur as well.
        const std::string text =
            "! a comment\n# another\n\n" + k("INFO") + "   An instrument  \n" + k("NAME") + " D19\n" + k("GEOM") +
            " 2 Eulerian_4C\n" + k("BLFR") + " y-up\n" + k("DIST_UNITS") + " cm\n" + k("ANGL_UNITS") + " rad\n" +
            k("DET_TYPE") + " flat ipsd 3\n" + k("DIST_DET") + " 768.5 ! after the value\n" + k("WAVE") + " 1.2\n" +
            k("DIM_XZP") + " 120.0 64.0 3 2\n" + k("GAPS_CA_AN") + " 1.5 2.5\n" + k("GN_CENTRE") + " 10 -5\n" +
            k("ROT_ORDER") + " zyx\n" + k("TILT_ANGLES") + " 0 0.5 0\n" + k("RESOL") + " 0.7\n" + k("GAM+_LIMITS") +
            " 5 120\n" + k("GAM-_LIMITS") + " -100 -5\n" + k("NU_LIMITS") + " -10 10\n" + k("X_LIMITS") +
            " 1 39\n" + k("Z_LIMITS") + " 2 38\n" + k("NUM_ANG") + " 2\n" + k("ANG_LIMITS") +
            "\nomega -180 180 0.5 2.0\nchi, -10, 10, 0.25, 1.5\n" + k("NUM_DISP") + " 1\n" + k("DISP_LIMITS") +
            "\n'x tr' -5 5 0.1\n" + k("DET_OFF") + " 0.1 0.2 0.3\n" + k("RANGE_TIME") +
            "\nomega 2\n1 10\n2 20\n! between blocks\nchi 1\n5 50\n" + k("DET_ALPHAS") + "\n1 2 3\n4 5 6\n" +
            k("RESOLUTION_SURFACE") + " 2 3\n1 2 3\n4 5 6\n" + k("UBMAT") + "\n0.1 0 0\n0 0.2 0\n0 0 0.3\n" +
            k("SETTING") + " 0 1 0 1 0 0 0 0 1\n";
        read(text);
        ASSERT_FALSE(Instrm_Error) << msg();
        const DIFFRACTOMETER_TYPE& c = Current_Instrm;
        EXPECT_EQ(c.info.Trimmed(), "An instrument");
        EXPECT_EQ(c.name.Trimmed(), "D19");
        EXPECT_EQ(c.igeom, 2);
        EXPECT_EQ(c.geom.Trimmed(), "Eulerian_4C");
        EXPECT_EQ(c.bl_frame.Trimmed(), "y-up");
        EXPECT_EQ(c.dist_units.Trimmed(), "cm");
        EXPECT_EQ(c.angl_units.Trimmed(), "rad");
        EXPECT_EQ(c.det_type.Trimmed(), "flat ipsd 3");
        // The number after the word ipsd in the DET_TYPE line; det_type keeps the whole text too.
        EXPECT_EQ(c.ipsd, 3);
        EXPECT_EQ(c.dist_det, 768.5f);
        EXPECT_EQ(c.wave, 1.2f);
        // There is no WAVE_LIMITS line, so WAVE has set the lower limit as well.
        EXPECT_EQ(c.wave_min, 1.2f);
        // DIM_XZP gives horizontal size, vertical size, horizontal pixels and vertical pixels, in
        // this order.
        EXPECT_EQ(c.horiz_size, 120.0f);
        EXPECT_EQ(c.vert_size, 64.0f);
        EXPECT_EQ(c.horiz_pixels, 3);
        EXPECT_EQ(c.vert_pixels, 2);
        EXPECT_EQ(c.cathode_gap, 1.5f);
        EXPECT_EQ(c.anode_gap, 2.5f);
        EXPECT_EQ(c.ga_d, 10.0f);
        EXPECT_EQ(c.nu_d, -5.0f);
        EXPECT_EQ(c.rot_order.Trimmed(), "zyx");
        // One angle of 0.5 among the three is enough.
        EXPECT_TRUE(c.tilted);
        EXPECT_EQ(c.d_min, 0.7f);
        EXPECT_EQ(c.gamma_pos_limits, (std::array<float, 2>{5, 120}));
        EXPECT_EQ(c.gamma_neg_limits, (std::array<float, 2>{-100, -5}));
        EXPECT_EQ(c.nu_limits, (std::array<float, 2>{-10, 10}));
        EXPECT_EQ(c.x_limits, (std::array<float, 2>{1, 39}));
        EXPECT_EQ(c.z_limits, (std::array<float, 2>{2, 38}));
        // Needs the GAM-, NU, X and Z limits; EdgeCases leaves them out one at a time.
        EXPECT_TRUE(c.limits_given);
        EXPECT_EQ(c.num_ang, 2);
        // The chi line is written with commas, which separate as blanks do.
        EXPECT_EQ(c.ang_names(2).Trimmed(), "chi");
        EXPECT_EQ(c.ang_limits(1, 1), -180.0f);
        EXPECT_EQ(c.ang_limits(2, 2), 10.0f);
        // The offsets and velocities are indexed from 0, names and limits from 1: offset [1] and
        // name (2) both belong to chi.
        EXPECT_EQ(c.ang_offsets[1], 0.25f);
        EXPECT_EQ(c.ang_velocity[0], 2.0f);
        // No third motor is given, so this is the default velocity.
        EXPECT_EQ(c.ang_velocity[2], 1.0f);
        // The quotes keep the blank inside the name and are not part of it.
        EXPECT_EQ(c.disp_names(1).Trimmed(), "x tr");
        EXPECT_EQ(c.disp_offsets[0], 0.1f);
        EXPECT_EQ(c.det_offsets, (std::array<float, 3>{0.1f, 0.2f, 0.3f}));
        EXPECT_TRUE(c.range_time_given);
        // The indices are the value in the pair, the pair and the motor: (2,2,1) is the second
        // value of omega's pair "2 20". The comment between the blocks is passed over, and omega's
        // third pair, not given, reads as 0.
        EXPECT_EQ(c.range_time(2, 2, 1), 20.0f);
        EXPECT_EQ(c.range_time(1, 1, 2), 5.0f);
        EXPECT_EQ(c.range_time(1, 3, 1), 0.0f);
        // One row for each vertical pixel and one column for each horizontal one. ASSERT stops the
        // test here, so the elements below are not read from a matrix of another shape.
        ASSERT_EQ(c.alphas.rows(), 2);
        ASSERT_EQ(c.alphas.cols(), 3);
        EXPECT_EQ(c.alphas(2, 1), 4.0f);
        EXPECT_TRUE(c.alphas_given);
        EXPECT_EQ(c.resol_nrows, 2);
        EXPECT_EQ(c.resol_ncols, 3);
        EXPECT_EQ(c.resol_surface(1, 3), 3.0f);
        EXPECT_TRUE(c.resol_given);
        // The nine numbers of SETTING are three vectors. The first, 0 1 0, picks the second row of
        // the UB matrix, so its 0.2 moves up to ub(1,2).
        EXPECT_EQ(c.e1, (std::array<float, 3>{0, 1, 0}));
        EXPECT_TRUE(Current_Instrm_Set);
        EXPECT_TRUE(Current_Orient.orient_set);
        EXPECT_EQ(Current_Orient.wave, 1.2f);
        EXPECT_EQ(Current_Orient.ub(1, 2), 0.2f);  // the setting exchanges the first two rows
        EXPECT_EQ(Current_Orient.ub(2, 1), 0.1f);
    }
}

TEST_F(Geometry, FailingValues) {
    struct Case {
        std::string text;
        std::string tail;  // the message after "Error in file: <file>, "
        bool last = false;  // the failing lines end the file
    };
    // A message names what was being read and, where the text after a keyword would not convert,
    // quotes it as written; a bare DIST_DET has nothing to quote. Comments are not skipped inside
    // UBMAT, so its first case fails although three good rows follow. The bounds are 15 angular
    // motors, 10 displacement motors and 10 range - time pairs; 16, 11 and 11 go just past them.
    const Case cases[] = {
        {"GEOM Eulerian\n", "reading the geometry code (igeom) (GEOM Eulerian cannot be read as a whole number)"},
        {"DET_TYPE ipsd x\n", "reading the type of detector (ipsd) (DET_TYPE x cannot be read as a whole number)"},
        {"DIST_DET\n", "reading the distance sample-detector"},
        {"WAVE\n", "reading the wavelength"},
        {"WAVE_LIMITS 1.0\n", "reading the wavelength limits (WAVE_LIMITS 1.0 cannot be read as 2 reals)"},
        {"WAV_LIMITS a b\n", "reading the wavelength limits (WAV_LIMITS a b cannot be read as 2 reals)"},
        {"DIM_XY 1 2 3.5 4\n", "reading the dimensions of the detector (DIM_XY 1 2 3.5 4 holds 3.5, which must be a whole number)"},
        {"GAPS_DET 1\n", "reading the gaps between anodes and between cathodes (GAPS_DET 1 cannot be read as 2 reals)"},
        {"GAMMA_NU_CENTRE x 1\n", "reading Gamma and Nu of detector centre (GAMMA_NU_CENTRE x 1 cannot be read as 2 reals)"},
        {"TILT_ANGLES 0 0\n", "reading the Tilt Angles (TILT_ANGLES 0 0 cannot be read as 3 reals)"},
        {"RESOL r\n", "reading the resolution d_min value (RESOL r cannot be read as a real)"},
        {"GAM+_LIMITS 1\n", "reading the Gamma(positive) limits (GAM+_LIMITS 1 cannot be read as 2 reals)"},
        {"GAM-_LIMITS 1\n", "reading the Gamma(negative) limits (GAM-_LIMITS 1 cannot be read as 2 reals)"},
        {"NU_LIMITS 1\n", "reading the Nu limits (NU_LIMITS 1 cannot be read as 2 reals)"},
        {"X_LIMITS 1\n", "reading the X limits (X_LIMITS 1 cannot be read as 2 reals)"},
        {"Z_LIMITS 1\n", "reading the Z limits (Z_LIMITS 1 cannot be read as 2 reals)"},
        {"UBMAT\n! comment\n1 0 0\n0 1 0\n0 0 1\n", "reading the UB-matrix"},
        {"UBMAT\n1 0 0\n0 1 0\n", "reading the UB-matrix"},
        {"SETTING 1 0 0 0 1 0 0 0\n", "reading the setting vectors (SETTING 1 0 0 0 1 0 0 0 cannot be read as 9 reals)"},
        {"ANG_LIMITS\nom 0 1 0 1\n", "Number of angular motors missing!"},
        // a count that does not read is passed over, and named where it is missing
        {"NUM_ANG 5x\nANG_LIMITS\nom 0 1 0 1\n",
         "Number of angular motors missing! (NUM_ANG 5x cannot be read as a whole number)"},
        {"NUM_DISP two\nDISP_LIMITS\nx 0 1 0\n",
         "Number of displacement motors missing! (NUM_DISP two cannot be read as a whole number)"},
        {"NUM_ANG 1\nANG_LIMITS\nom 0 x 0 1\n", "reading the angular names, limits, offsets and velocities"},
        {"DISP_LIMITS\n", "Number of displacement motors missing!"},
        {"NUM_DISP 1\nDISP_LIMITS\n", "reading the displacement limits"},
        {"DET_OFF 1 2\n", "reading the detector offsets (DET_OFF 1 2 cannot be read as 3 reals)"},
        {"DISP_CENTRE 1 2\n", "reading the detector offsets (DISP_CENTRE 1 2 cannot be read as 3 reals)"},
        {"RANGE_TIME\n", "the number of angular motors is needed before giving range_time values"},
        {"NUM_ANG 1\nRANGE_TIME\n! only comments\n", "reading section of pairs range - time", true},
        {"NUM_ANG 1\nRANGE_TIME\nomega\n", "reading name of motor and number of pairs range - time"},
        {"NUM_ANG 1\nRANGE_TIME\nomega 3\n1 2\n3 4\nWAVE 1.0\n", "reading pairs range - time for motor: omega 3"},
        {"NUM_ANG 1\nRANGE_TIME\nomega 11\n", "more than 10 pairs range - time for motor: omega 11"},
        // a unit glued to a number: the text named as written
        {"WAVE 1.1A\n", "reading the wavelength (WAVE 1.1A cannot be read as a real)"},
        {"DIST_DET 400mm\n", "reading the distance sample-detector (DIST_DET 400mm cannot be read as a real)"},
        {"NUM_ANG 16\n", "Number of angular motors above 15!"},
        {"NUM_DISP 11\n", "Number of displacement motors above 10!"},
        {"DIM_XZP 1 1 2 2\nDET_ALPHAS\n1 2\n3\n", "reading the efficiency of 2D-detector"},
        {"RESOLUTION_SURFACE 2\n",
         "reading the dimension of resolution surface of the 2D-detector (RESOLUTION_SURFACE 2 cannot be read as 2 whole "
         "numbers)"},
        {"RESOLUTION_SURFACE 2 2\n1 2\n", "reading the resolution surface of 2D-detector"},
        {"DIM_XZP 1 1 100000 100000\nDET_ALPHAS\n1\n", "reading the efficiency of 2D-detector"},
        // a keyword line gives its keyword exactly its values, as the
        // current library's reader takes them: more numbers than it takes
        // (a decimal comma above all) or a value left null is named
        {"WAVE 1,1\n", "WAVE 1,1 on line 2 holds more numbers than the one value WAVE takes: a decimal is written "
                       "with a point"},
        {"DIST_DET 400,5\n", "DIST_DET 400,5 on line 2 holds more numbers than the one value DIST_DET takes: a "
                             "decimal is written with a point"},
        {"DET_OFF 3,0 6,0 -2,0\n", "DET_OFF 3,0 6,0 -2,0 on line 2 holds more numbers than the 3 values DET_OFF "
                                   "takes: a decimal is written with a point"},
        {"NUM_ANG 2 5\n", "NUM_ANG 2 5 on line 2 holds more numbers than the one value NUM_ANG takes"},
        {"WAVE , , 1.54\n", "WAVE , , 1.54 on line 2 leaves the value of WAVE empty: a comma with nothing before it "
                            "gives no value"},
        {"GAPS_CA_AN ,1.5 1.5\n", "GAPS_CA_AN ,1.5 1.5 on line 2 leaves one of the 2 values GAPS_CA_AN takes empty: a "
                                  "comma with nothing before it gives no value"},
        {"WAVE /\n", "WAVE / on line 2 leaves the value of WAVE empty: a \"/\" ends the values"},
        {"DIST_DET /\n", "DIST_DET / on line 2 leaves the value of DIST_DET empty: a \"/\" ends the values"},
    };
    // The last cases tell too many numbers from a value left empty. A comma separates, so 1,1 is
    // two numbers; the hint about the decimal point comes with such a comma and not with NUM_ANG 2
    // 5.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Both start cleared, so the checks below can tell that a failed reading does not set
        // them.
        Current_Instrm_Set = false;
        Current_Orient = ORIENTATION_TYPE{};
        const std::string p = read("X_LIMITS 1 2\n" + c.text + (c.last ? "" : "NAME after\n"));
        EXPECT_TRUE(Instrm_Error);
        // held to the message's 150 characters (a long temporary folder), as msg() trims it
        EXPECT_EQ(msg(), Held_Trimmed("Error in file: " + p + ", " + c.tail, Instrm_Message_Length));
        EXPECT_FALSE(Current_Instrm_Set);
        EXPECT_FALSE(Current_Orient.orient_set);
        EXPECT_FALSE(Current_Instrm.limits_given);
        EXPECT_TRUE(Current_Instrm.name.Blank());  // the reading ended at the failing line
    }
    // the files themselves
    Legacy_Init_Err_Instrm_Data();
    // A file that cannot be opened leaves the record alone, unlike a failing line, after which the
    // name is blank.
    Current_Instrm.name = "kept";
    const std::string missing = (tmp.path / "missing.geom").string();
    // The blanks at the end are not part of the name: the message shows it without them.
    Read_Current_Instrm(missing + "  ");
    EXPECT_EQ(msg(), Held_Trimmed("Error opening the file: " + missing, Instrm_Message_Length));
    EXPECT_EQ(Current_Instrm.name.Trimmed(), "kept");
    const std::string no_alpha = (tmp.path / "no_alpha").string();
    read("ALPHA_FILE " + no_alpha + "\n");
    EXPECT_EQ(msg(), Held_Trimmed("Error the alpha file: " + no_alpha + ", does not exist!", Instrm_Message_Length));
    const std::string short_alpha = write("1 2\n3\n", "short_alpha");
    // 2 x 2 pixels need four efficiencies and the file holds three. The message names the alpha
    // file, not the geometry file that asks for it.
    read("DIM_XZP 1 1 2 2\nALPHA_FILE " + short_alpha + "\n");
    EXPECT_EQ(msg(), Held_Trimmed("Error in file: " + short_alpha + ", reading the efficiency of 2D-detector",
                                  Instrm_Message_Length));
    // a long file name: the message cut at 150 characters
    const std::string long_name = std::string(140, 'n');
    // The fixed start of the message has 15 characters and the name 140, together already above
    // 150, so the cut falls inside the path and the reason for the failure does not fit.
    const std::string p = write("WAVE\n", long_name);
    Read_Current_Instrm(p);
    EXPECT_EQ(Instrm_Error_Message.Str(), ("Error in file: " + p + ", reading the wavelength").substr(0, 150));
}

TEST_F(Geometry, EdgeCases) {
    // empty and comment-only files: the defaults, no limits, the orientation kept
    Legacy_Set_Current_Orient(2.5f, vtlo::Col_Mat3<float>::Rows({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
    for (const char* text : {"", "! one\n#two\n\n   \n"}) {
        // Cleared to show that a file without a single keyword still sets it.
        Current_Instrm_Set = false;
        read(text);
        EXPECT_FALSE(Instrm_Error);
        EXPECT_TRUE(Current_Instrm_Set);
        EXPECT_EQ(Current_Instrm.info.Trimmed(), "Current_Instrument");
        EXPECT_EQ(Current_Instrm.wave, 0.5f);
        EXPECT_FALSE(Current_Instrm.limits_given);
        EXPECT_EQ(Current_Orient.wave, 2.5f);
    }
    // WAVE then WAVE_LIMITS; the orientation takes the record's wave
    read("WAVE 1.2\nWAVE_LIMITS 1.0 3.0\nUBMAT\n1 0 0\n0 1 0\n0 0 1\n");
    // WAVE_LIMITS changes the two limits and not the wave itself.
    EXPECT_EQ(Current_Instrm.wave, 1.2f);
    EXPECT_EQ(Current_Instrm.wave_min, 1.0f);
    EXPECT_EQ(Current_Instrm.wave_max, 3.0f);
    EXPECT_EQ(Current_Orient.wave, 1.2f);
    read("WAVE_LIMITS 1.0 3.0\nUBMAT\n1 0 0\n0 1 0\n0 0 1\n");
    // Without WAVE the record keeps its default 0.5, and that is what the orientation gets.
    EXPECT_EQ(Current_Orient.wave, 0.5f);
    // SETTING without UBMAT: the vectors only
    Current_Orient.wave = 9.0f;
    read("SETTING 0 0 1 0 1 0 1 0 0\n");
    EXPECT_EQ(Current_Instrm.e3, (std::array<float, 3>{1, 0, 0}));
    EXPECT_EQ(Current_Orient.wave, 9.0f);
    // GEOM: the 15 characters of the code and the text
    read("GEOM 1 Normal_Beam_Geometry\n");
    EXPECT_EQ(Current_Instrm.igeom, 1);
    // The code 1, a blank and these 13 characters make up the 15; the rest of the text is cut.
    EXPECT_EQ(Current_Instrm.geom.Trimmed(), "Normal_Beam_G");
    // DET_TYPE
    read("DET_TYPE flat\n");
    // 2 is the value when no ipsd number is found. Unlike a keyword, the word ipsd depends on its
    // letter case, so IPSD 3 below leaves 2 as well.
    EXPECT_EQ(Current_Instrm.ipsd, 2);
    read("DET_TYPE IPSD 3\n");
    EXPECT_EQ(Current_Instrm.ipsd, 2);
    read("DET_TYPE ipsd 3\n");
    EXPECT_EQ(Current_Instrm.ipsd, 3);
    // tilts
    read("TILT_ANGLES 0 0 1.0E-4\n");
    // An angle of 1.0E-4 still counts as none, while 2.0E-4 counts as a tilt.
    EXPECT_FALSE(Current_Instrm.tilted);
    // The flag goes up at the first line, and the zeros of the second do not take it down.
    read("TILT_ANGLES 0 0 2.0E-4\nTILT_ANGLES 0 0 0\n");
    EXPECT_TRUE(Current_Instrm.tilted);
    // the four limit groups
    const std::string groups[] = {"GAM-_LIMITS -1 0\n", "NU_LIMITS -1 1\n", "X_LIMITS 0 1\n", "Z_LIMITS 0 1\n"};
    std::string all;
    for (const auto& g : groups) all += g;
    read(all);
    EXPECT_TRUE(Current_Instrm.limits_given);
    // Three of the four are not enough. The flag was true after the reading above, so this also
    // shows that a new reading starts it again from false.
    for (int leave = 0; leave < 4; ++leave) {
        std::string some;
        for (int g = 0; g < 4; ++g)
            if (g != leave) some += groups[g];
        read(some);
        EXPECT_FALSE(Current_Instrm.limits_given) << leave;
    }
    // NUM_ANG -1: ANG_LIMITS reads nothing, its lines are keyword lines
    read("NUM_ANG -1\nANG_LIMITS\nNAME after\n");
    EXPECT_FALSE(Instrm_Error);
    EXPECT_EQ(Current_Instrm.name.Trimmed(), "after");
    // No block asks for the count here. With ANG_LIMITS after it, a count that does not read is an
    // error, as FailingValues shows.
    read("NUM_ANG x\n");  // passed over
    EXPECT_FALSE(Instrm_Error);
    // NUM_DISP 2 with one offset each
    read("NUM_DISP 2\nDISP_LIMITS\nx -1 1 0.5\ny -2 2 0.75\n");
    EXPECT_EQ(Current_Instrm.disp_offsets[0], 0.5f);
    EXPECT_EQ(Current_Instrm.disp_offsets[1], 0.75f);
    EXPECT_EQ(Current_Instrm.disp_limits(2, 1), -2.0f);
    // ALPHA_FILE before and after DIM_XZP
    std::string rows32;
    // 32*1.5 is a repeat count in the manner of Fortran list input: 32 values on a line, 1024 in
    // the file.
    for (int i = 0; i < 32; ++i) rows32 += "32*1.5\n";
    const std::string a32 = write(rows32, "eff32");
    // Without DIM_XZP the shape is taken as 32 x 32, while vert_pixels stays 0: the efficiencies
    // do not set the detector size.
    read("ALPHA_FILE " + a32 + "\n");
    ASSERT_FALSE(Instrm_Error) << msg();
    EXPECT_EQ(Current_Instrm.alphas.rows(), 32);
    EXPECT_EQ(Current_Instrm.alphas.cols(), 32);
    EXPECT_EQ(Current_Instrm.vert_pixels, 0);
    const std::string a43 = write("1 2 3\n4 5 6\n7 8 9\n10 11 12\n", "eff 43");  // a blank inside the name
    // 3 horizontal and 4 vertical pixels make 4 rows of 3. The blanks before the file name are
    // dropped, but the one inside it does not end it.
    read("DIM_XZP 10 20 3 4\nALPHA_FILE   " + a43 + "\n");
    ASSERT_FALSE(Instrm_Error) << msg();
    EXPECT_EQ(Current_Instrm.alphas.rows(), 4);
    EXPECT_EQ(Current_Instrm.alphas.cols(), 3);
    EXPECT_EQ(Current_Instrm.alphas(4, 1), 10.0f);
    EXPECT_EQ(Current_Instrm.alpha_file.Trimmed(), a43);
    // a second reading without efficiencies keeps them, not given
    read("NAME second\n");
    // The 4 rows come from the reading before, so alphas_given, and not the size of alphas, tells
    // whether this file brought efficiencies.
    EXPECT_EQ(Current_Instrm.alphas.rows(), 4);
    EXPECT_FALSE(Current_Instrm.alphas_given);
    EXPECT_TRUE(Current_Instrm.alpha_file.Blank());
    // a tab separates as a blank does; a word of more than 120 characters is no keyword
    read("WAVE\t1.7\nNAME " + std::string(200, 'x') + "\n" + std::string(130, 'W') + "\n");
    EXPECT_FALSE(Instrm_Error);
    EXPECT_EQ(Current_Instrm.wave, 1.7f);
    // The name is held in 12 characters; the other 188 are cut without an error.
    EXPECT_EQ(Current_Instrm.name.Str(), std::string(12, 'x'));
    // lines longer than 120 characters are kept whole
    read("INFO" + std::string(120, ' ') + "far right\n");
    // The text starts at column 125, beyond 120, and is still found.
    EXPECT_EQ(Current_Instrm.info.Trimmed(), "far right");
}

// The forms the docs write read as meant, as by the current library's
// reader; a keyword given again with other values takes the later line's,
// and the reader keeps the line that says so.
TEST_F(Geometry, ValuesAsWrittenAndKeywordsGivenTwice) {
    // Commas separate, an exclamation mark starts a comment, and a unit after a blank is passed
    // over, where the glued 400mm fails in FailingValues. WAVE comes twice, but 1.10 and 1.1 are
    // the same number, so no note is kept.
    std::string p = read("DIM_XZP 204.8,112.0,128,80\nWAVE 1.1 ! A\nDIST_DET 400.0 mm\nWAVE 1.10\n");
    EXPECT_FALSE(Instrm_Error) << msg();
    EXPECT_EQ(Current_Instrm.horiz_size, 204.8f);
    EXPECT_EQ(Current_Instrm.vert_pixels, 80);
    EXPECT_EQ(Current_Instrm.wave, 1.1f);
    EXPECT_EQ(Current_Instrm.dist_det, 400.0f);
    EXPECT_EQ(Legacy_Instrument_Twice_Notes(), std::vector<std::string>{});
    // GAPS_DET and GAPS_CA_AN set the same two values, so they count as one keyword given twice,
    // and the note bears the name of the later line. DIST_DET is repeated with the same 400 and
    // gives no note.
    p = read("WAVE 1.1\nDIST_DET 400\nGAPS_DET 1 1\nWAVE 1.2\nGAPS_CA_AN 2 2\nDIST_DET 400\n");
    EXPECT_FALSE(Instrm_Error) << msg();
    EXPECT_EQ(Current_Instrm.wave, 1.2f);
    EXPECT_EQ(Current_Instrm.cathode_gap, 2.0f);
    // Notes quote both lines as written, with line numbers counted from 1.
    EXPECT_EQ(Legacy_Instrument_Twice_Notes(),
              (std::vector<std::string>{
                  "WAVE is given twice in " + p +
                      " with different values (line 1: WAVE 1.1; line 4: WAVE 1.2): line 4, the last, is taken",
                  "GAPS_CA_AN is given twice in " + p +
                      " with different values (line 3: GAPS_DET 1 1; line 5: GAPS_CA_AN 2 2): line 5, the last, is "
                      "taken"}));
    // a reading that fails keeps no note
    read("WAVE 1.1\nWAVE 1.2\nWAVE 1,3\n");
    EXPECT_TRUE(Instrm_Error);
    EXPECT_EQ(Legacy_Instrument_Twice_Notes(), std::vector<std::string>{});
}
