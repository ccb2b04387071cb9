// The instrument writer: golden text of both forms for the built-in
// instruments and for an instrument read from a file with every keyword,
// round trips through the instrument file reader, and the unit's errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"
#include "legacy/runtime/vtlo_units.h"
#include "tests/support/temp_dir.h"

using namespace vtlo_legacy;

namespace {

// Trailing blanks of the message are dropped but a leading blank stays, which is why
// UnitThatIsNotOpen expects its text to begin with a space.
std::string msg() { return std::string(Instrm_Error_Message.Trimmed()); }

// Opened in binary so that line ends reach the golden comparisons byte for byte. A file that
// cannot be opened gives an empty string and no error of its own, so the failure shows up as a
// mismatch in the caller.
std::string slurp(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Line ends are removed, and the newline that ends the text adds no extra element, while empty
// lines inside it are kept. The checks that count lines or step a fixed number of lines past a
// heading depend on this.
std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> l;
    std::istringstream in(text);
    std::string s;
    while (std::getline(in, s)) l.push_back(s);
    return l;
}

// An instrument file with every keyword: a four-circle instrument with a
// setting, a RANGE_TIME block with comments, efficiencies and a resolution
// surface with a row of 45 values.
const char* const Every_Keyword = R"(! every keyword of an instrument file
INFO   Four-circle with a 2D detector
NAME Diff-12char-
GEOM 1 Normal_Beam_Geo
BLFR y-up
DIST_UNITS cm
ANGL_UNITS deg
DET_TYPE flat ipsd 3
DIST_DET 768.5
WAVE 1.2
DIM_XZP 120.0 64.0 3 2
GAPS_CA_AN 1.5 2.5
GN_CENTRE 10 -5
ROT_ORDER zyx
TILT_ANGLES 0 0.5 0
RESOL 0.7
GAM+_LIMITS 0 140
GAM-_LIMITS -100 -5
NU_LIMITS -15 15
X_LIMITS 1 39
Z_LIMITS 2 38
NUM_ANG 3
ANG_LIMITS
omega -180 180 0.5 2.0
Twelve_chars -1000 1000 0.25 1.5
chi -10 10 0 1
NUM_DISP 1
DISP_LIMITS
xtr -5 5 0.1
DET_OFF 0.1 0.2 0.3
RANGE_TIME
! ranges of omega
omega 3
0.5 10
0.00005 20
2.0 30
# next motor
Twelve_chars 1
5 50
chi 0
DET_ALPHAS
1 2 100
0.5 -10.5 6
RESOLUTION_SURFACE 2 45
1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 33 34 35 36 37 38 39 40 41 42 43 44 45
45*0.5
UBMAT
0.1 0.02 0
0 0.2 0.01
0.03 0 0.3
SETTING 0 1 0 -1 0 0 0 0 1
)";

// GoogleTest builds a new fixture, and with it a new temporary directory, for each test. The
// instrument, the orientation and the error flag are globals that the fixture does not reset, so a
// test has to set the state it needs before it writes.
struct Writer : testing::Test {
    test_support::Temp_Dir tmp{"oxn_write_"};
    // The unnamed stream is destroyed at the end of its statement, so the text is flushed and
    // closed before the path is returned. A second call with the same name replaces the earlier
    // file.
    std::string file(const std::string& name, const std::string& text) {
        const std::string p = tmp.file(name);
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    // What the writer puts on a unit connected to a file.
    std::string written(bool file_form, const std::string& name = "out.txt") {
        const std::string p = tmp.file(name);
        int32_t unit = -1;
        // The unit number comes back through the last argument. Overwrite lets a test call this
        // several times under the default name, each call replacing the previous output.
        EXPECT_TRUE(vtlo::Open_Free_Unit(p, vtlo::Unit_Action::Overwrite, unit).ok());
        // Cleared here so that the check after the write reports only an error raised by this
        // write.
        Instrm_Error = false;
        // The listing is asked for by leaving the second argument out, so these tests also pin its
        // default value.
        if (file_form)
            Legacy_Write_Current_Instrm_Data(unit, true);
        else
            Legacy_Write_Current_Instrm_Data(unit);
        EXPECT_FALSE(Instrm_Error) << msg();
        // The unit must be closed before the file is read back, or output still held in a buffer
        // could be absent from the returned text.
        vtlo::Close_Unit(unit);
        return slurp(p);
    }
    // The fatal assertion leaves only this helper, not the test that called it. A caller that
    // cannot go on after a failed read has to check Instrm_Error itself, as RoundTrips does after
    // its setup.
    void read_every_keyword() {
        Legacy_Init_Err_Instrm_Data();
        Read_Current_Instrm(file("every.geom", Every_Keyword));
        ASSERT_FALSE(Instrm_Error) << msg();
    }
};

// Compared byte for byte, so the blanks that pad INFO, NAME, BLFR and the units to their full
// width are part of the expected text, as is the spelling of the INFO line. An editor that strips
// trailing blanks would break the test. DET_TYPE ends in "ipsd   2" although the stored type is
// just Flat_rect: the writer adds the code when the type does not hold it.
const char* const Golden_Four_Circle_File = R"G(INFO Default 4-cercles diffractrometer                                               
NAME 4C-Diff     
GEOM 2 4C-Diff High-Ch
BLFR z-up  
ROT_ORDER xyz
DIST_UNITS mm  
ANGL_UNITS deg 
DET_TYPE Flat_rect ipsd   2
DIST_DET  488.000
DIM_XZP       64.000  64.000   32   32
GAPS_CA_AN    2.0000  2.0000
WAVE         0.71000
GN_CENTRE    0.00000 0.00000
TILT_ANGLES  0.00000 0.00000 0.00000
RESOL        0.50000
UBMAT
  -0.098945498   0.004507500  -0.158891395
   0.067190498  -0.148749694  -0.046060901
  -0.100539602  -0.064236499   0.060786098
SETTING     1.0   0.0   0.0   0.0   1.0   0.0   0.0   0.0   1.0
NUM_ANG     4
NUM_DISP    0
ANG_LIMITS         Min      Max    Offset  Velocity(deg/s)
      2Theta          2.00  130.00    0.0000    1.0000
      Omega           1.00   49.00    0.0000    1.0000
      Chi            77.00  202.00    0.0000    1.0000
      Phi          -180.00  180.00    0.0000    1.0000

 => No resolution surface has been provided
DET_OFF     0.0000    0.0000    0.0000
)G";
// The same instrument in the listing form. The numeric geometry code and the ipsd code are left
// out, units follow the lengths, and the inverse of UB is printed beside it. The wavelength has
// four decimals here against five in the file form.
const char* const Golden_Four_Circle_Listing = R"G( ---------------------------------------------------------------------------
 ---   INFORMATION ABOUT THE CURRENT INSTRUMENT AND ORIENTATION MATRIX   ---
 ---------------------------------------------------------------------------
 
        INFO: Default 4-cercles diffractrometer                                               
        NAME: 4C-Diff     
        GEOM: 4C-Diff High-Ch
    BL_FRAME: z-up  
  DIST_UNITS: mm  
  ANGL_UNITS: deg 
    DET_TYPE: Flat_rect                     
  DIST_SDETR:  488.000 mm  
  HORIZ_SIZE:   64.000 mm  
   VERT_SIZE:   64.000 mm  
   ANODE_GAP:    2.000 mm  
 CATHODE_GAP:    2.000 mm  
  HORIZ_PXEL:    32
   VERT_PXEL:    32
   GN_CENTRE:     0.000    0.000
  NUMBER_ANG:     4
  Names of Angular Motors, Limits (Min-Max), Offsets and velocities (deg/s):   
         2Theta          2.000  130.000    0.000    1.000
         Omega           1.000   49.000    0.000    1.000
         Chi            77.000  202.000    0.000    1.000
         Phi          -180.000  180.000    0.000    1.000
  DET_OFFSET:     0.00    0.00    0.00
   e1_COMPNT:    1.000   0.000   0.000
   e2_COMPNT:    0.000   1.000   0.000
   e3_COMPNT:    0.000   0.000   1.000
 
       ORIENTATION MATRIX  UB                       INVERSE OF UB-MATRIX
 ---------------------------------------------------------------------------
 
    -0.098945   0.004508  -0.158891           -2.82242    2.33603   -5.60750
     0.067190  -0.148750  -0.046061            0.12858   -5.17163   -3.58273
    -0.100540  -0.064236   0.060786           -4.53237   -1.60141    3.39029
 
  WAVELENGTH:  0.7100 angstroms

 => No resolution surface has been provided
)G";

// A Laue geometry adds WAVE_LIMITS and has no UBMAT block, although an orientation is set and the
// listing below still prints it.
const char* const Golden_Laue_File = R"G(INFO Default Laue diffractrometer                                                    
NAME LaueDiff    
GEOM 3 Laue
BLFR z-up  
ROT_ORDER xyz
DIST_UNITS mm  
ANGL_UNITS deg 
DET_TYPE Flat_rect ipsd   2
DIST_DET  488.000
DIM_XZP      256.000 198.000 2560 1980
GAPS_CA_AN    0.0000  0.0000
WAVE         2.00000
WAVE_LIMITS    0.700   5.500
GN_CENTRE    0.00000 0.00000
TILT_ANGLES  0.00000 0.00000 0.00000
RESOL        0.50000
SETTING     1.0   0.0   0.0   0.0   1.0   0.0   0.0   0.0   1.0
NUM_ANG     4
NUM_DISP    0
ANG_LIMITS         Min      Max    Offset  Velocity(deg/s)
      Gamma           2.00  175.00    0.0000    1.0000
      Omega           1.00   49.00    0.0000    1.0000
      Chi            77.00  202.00    0.0000    1.0000
      Phi          -180.00  180.00    0.0000    1.0000

 => No resolution surface has been provided
DET_OFF     0.0000    0.0000    0.0000
)G";
// The band limits take the place of the WAVELENGTH line, which leaves two lines together after the
// matrices: one holding a single blank and one empty.
const char* const Golden_Laue_Listing = R"G( ---------------------------------------------------------------------------
 ---   INFORMATION ABOUT THE CURRENT INSTRUMENT AND ORIENTATION MATRIX   ---
 ---------------------------------------------------------------------------
 
        INFO: Default Laue diffractrometer                                                    
        NAME: LaueDiff    
        GEOM: Laue           
    BL_FRAME: z-up  
  DIST_UNITS: mm  
  ANGL_UNITS: deg 
    DET_TYPE: Flat_rect                     
  DIST_SDETR:  488.000 mm  
  LAMBDA_MIN:    0.700 Angstroms
  LAMBDA_MAX:    5.500 Angstroms
  HORIZ_SIZE:  256.000 mm  
   VERT_SIZE:  198.000 mm  
   ANODE_GAP:    0.000 mm  
 CATHODE_GAP:    0.000 mm  
  HORIZ_PXEL:  2560
   VERT_PXEL:  1980
   GN_CENTRE:     0.000    0.000
  NUMBER_ANG:     4
  Names of Angular Motors, Limits (Min-Max), Offsets and velocities (deg/s):   
         Gamma           2.000  175.000    0.000    1.000
         Omega           1.000   49.000    0.000    1.000
         Chi            77.000  202.000    0.000    1.000
         Phi          -180.000  180.000    0.000    1.000
  DET_OFFSET:     0.00    0.00    0.00
   e1_COMPNT:    1.000   0.000   0.000
   e2_COMPNT:    0.000   1.000   0.000
   e3_COMPNT:    0.000   0.000   1.000
 
       ORIENTATION MATRIX  UB                       INVERSE OF UB-MATRIX
 ---------------------------------------------------------------------------
 
    -0.098945   0.004508  -0.158891           -2.82242    2.33603   -5.60750
     0.067190  -0.148750  -0.046061            0.12858   -5.17163   -3.58273
    -0.100540  -0.064236   0.060786           -4.53237   -1.60141    3.39029
 

 => No resolution surface has been provided
)G";

// Not a copy of the input. The reader keeps 15 characters of "1 Normal_Beam_Geo", so the text ends
// at Normal_Beam_G. The omega range starting at 0.00005 is below the threshold and is dropped, so
// the count goes from 3 to 2. UBMAT shows single-precision values, 0.1 becoming 0.100000001. The
// 45 values of a resolution row wrap at 20 to a line, giving 20, 20 and 5, and a limit of -1000
// gives up a decimal to fit its column.
const char* const Golden_Every_File = R"G(INFO Four-circle with a 2D detector                                                  
NAME Diff-12char-
GEOM 1 Normal_Beam_G
BLFR y-up  
ROT_ORDER zyx
DIST_UNITS cm  
ANGL_UNITS deg 
DET_TYPE flat ipsd 3
DIST_DET  768.500
DIM_XZP      120.000  64.000    3    2
GAPS_CA_AN    1.5000  2.5000
WAVE         1.20000
GN_CENTRE    10.0000 -5.0000
TILT_ANGLES  0.00000 0.50000 0.00000
RESOL        0.70000
GAM+_LIMITS  0.00000 140.000
GAM-_LIMITS  -100.00 -5.0000
NU_LIMITS    -15.000 15.0000
X_LIMITS     1.00000 39.0000
Z_LIMITS     2.00000 38.0000
UBMAT
   0.100000001   0.020000000   0.000000000
   0.000000000   0.200000003   0.010000000
   0.029999999   0.000000000   0.300000012
SETTING     0.0   1.0   0.0  -1.0   0.0   0.0   0.0   0.0   1.0
NUM_ANG     3
NUM_DISP    1
ANG_LIMITS         Min      Max    Offset  Velocity(deg/s)
      omega        -180.00  180.00    0.5000    2.0000
      Twelve_chars -1000.0 1000.00    0.2500    1.5000
      chi           -10.00   10.00    0.0000    1.0000
RANGE_TIME
omega          2
    0.5000   10.0000
    2.0000   30.0000
Twelve_chars   1
    5.0000   50.0000
chi            0
DISP_LIMITS
      xtr            -5.00    5.00    0.1000

RESOLUTION SURFACE OF THE INSTRUMENT: Diff-12char-
                1.0000    2.0000    3.0000    4.0000    5.0000    6.0000    7.0000    8.0000    9.0000   10.0000   11.0000   12.0000   13.0000   14.0000   15.0000   16.0000   17.0000   18.0000   19.0000   20.0000
               21.0000   22.0000   23.0000   24.0000   25.0000   26.0000   27.0000   28.0000   29.0000   30.0000   31.0000   32.0000   33.0000   34.0000   35.0000   36.0000   37.0000   38.0000   39.0000   40.0000
               41.0000   42.0000   43.0000   44.0000   45.0000
                0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000
                0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000
                0.5000    0.5000    0.5000    0.5000    0.5000
DET_OFF     0.1000    0.2000    0.3000
DET_ALPHAS
  1.0000  2.0000 100.000
  0.5000 -10.500  6.0000
)G";
const char* const Golden_Every_Listing = R"G( ---------------------------------------------------------------------------
 ---   INFORMATION ABOUT THE CURRENT INSTRUMENT AND ORIENTATION MATRIX   ---
 ---------------------------------------------------------------------------
 
        INFO: Four-circle with a 2D detector                                                  
        NAME: Diff-12char-
        GEOM: Normal_Beam_G  
    BL_FRAME: y-up  
  DIST_UNITS: cm  
  ANGL_UNITS: deg 
    DET_TYPE: flat ipsd 3                   
  DIST_SDETR:  768.500 cm  
  HORIZ_SIZE:  120.000 cm  
   VERT_SIZE:   64.000 cm  
   ANODE_GAP:    2.500 cm  
 CATHODE_GAP:    1.500 cm  
  HORIZ_PXEL:     3
   VERT_PXEL:     2
   GN_CENTRE:    10.000   -5.000
  NUMBER_ANG:     3
  Names of Angular Motors, Limits (Min-Max), Offsets and velocities (deg/s):   
         omega        -180.000  180.000    0.500    2.000
         Twelve_chars-1000.000 1000.000    0.250    1.500
         chi           -10.000   10.000    0.000    1.000
  NUMBER_DISP:     1
  Names of Displacement Motors, Limits (Min-Max) and Offsets:   
         xtr            -5.000    5.000    0.100
  DET_OFFSET:     0.10    0.20    0.30
   e1_COMPNT:    0.000   1.000   0.000
   e2_COMPNT:   -1.000   0.000   0.000
   e3_COMPNT:    0.000   0.000   1.000
 
       ORIENTATION MATRIX  UB                       INVERSE OF UB-MATRIX
 ---------------------------------------------------------------------------
 
     0.000000  -0.200000  -0.010000            0.99900    9.99001    0.03330
     0.100000   0.020000   0.000000           -4.99500    0.04995   -0.16650
     0.030000   0.000000   0.300000           -0.09990   -0.99900    3.33000
 
  WAVELENGTH:  1.2000 angstroms
RANGE_TIME:
            omega          2
                0.5000   10.0000
                2.0000   30.0000
            Twelve_chars   1
                5.0000   50.0000
            chi            0

RESOLUTION SURFACE OF THE INSTRUMENT: Diff-12char-
                1.0000    2.0000    3.0000    4.0000    5.0000    6.0000    7.0000    8.0000    9.0000   10.0000   11.0000   12.0000   13.0000   14.0000   15.0000   16.0000   17.0000   18.0000   19.0000   20.0000
               21.0000   22.0000   23.0000   24.0000   25.0000   26.0000   27.0000   28.0000   29.0000   30.0000   31.0000   32.0000   33.0000   34.0000   35.0000   36.0000   37.0000   38.0000   39.0000   40.0000
               41.0000   42.0000   43.0000   44.0000   45.0000
                0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000
                0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000    0.5000
                0.5000    0.5000    0.5000    0.5000    0.5000
)G";


// The instrument as it stands, with the orientation.
struct Snapshot {
    // Both members are held by value, not by reference, because the round trip resets and refills
    // the globals before the comparison is made.
    DIFFRACTOMETER_TYPE c;
    ORIENTATION_TYPE o;
};
// Has to be called after the setup of a case and before the globals are reset, since it is the
// only record of what was written.
Snapshot now() { return {Current_Instrm, Current_Orient}; }

// Within the precision of a field written with d decimals (the lossless form
// of a wide value keeps fewer decimals, never fewer than its width allows).
void near(double got, double want, int d, const std::string& what) {
    // The first term is a little over half a unit of the last decimal; the second allows for wide
    // values that lose decimals. For 12345.678 with d = 3 the allowance is 0.0006 + 0.7407, so a
    // field holding 12345.7 passes, while for 0.5 with d = 4 it is only 0.00009.
    EXPECT_NEAR(got, want, 0.6 * std::pow(10.0, -d) + 6e-5 * std::fabs(want)) << what;
}
template <std::size_t N>
void near(const std::array<float, N>& got, const std::array<float, N>& want, int d, const std::string& what) {
    // Goes through the scalar overload for each element and adds the index to the label, counted
    // from 0, so that a failure names the element.
    for (std::size_t k = 0; k < N; ++k) near(got[k], want[k], d, what + "[" + std::to_string(k) + "]");
}

// The match is case-sensitive and finds the word anywhere in the text: "Laue_flat" is a Laue
// geometry, "laue" and "laue_like" are not.
bool laue_geom(const DIFFRACTOMETER_TYPE& c) { return c.geom.Str().find("Laue") != std::string::npos; }

// Range-time pairs of motor m above the threshold.
std::vector<std::array<float, 2>> passing(const DIFFRACTOMETER_TYPE& c, int32_t m) {
    std::vector<std::array<float, 2>> p;
    // A motor beyond the third extent counts as having no ranges instead of being read out of
    // bounds. The case with a table for two motors and an instrument of four needs this.
    if (!c.range_time.Allocated() || m > c.range_time.Extent(3)) return p;
    // All ten slots are looked at, so a slot below the threshold is skipped and does not end the
    // list. Starts of 0.5, 0.00005 and 2.0 give two pairs, the first and the third.
    for (int32_t k = 1; k <= 10; ++k)
        if (c.range_time(1, k, m) > 1.0e-4f) p.push_back({c.range_time(1, k, m), c.range_time(2, k, m)});
    return p;
}

// After a read of what was written from a: every field the file form carries.
void compare_round_trip(const Snapshot& a) {
    // The expected side is the snapshot and the other is the global instrument as the reader left
    // it, so this must run straight after the read. A fatal assertion in here ends only this
    // comparison, and the caller goes on to its next case.
    const DIFFRACTOMETER_TYPE& c = a.c;
    const DIFFRACTOMETER_TYPE& r = Current_Instrm;
    const bool laue = laue_geom(c);
    // INFO is written in an 80-character field, so the expected text is first cut to that length.
    // Trailing blanks are then ignored on both sides.
    EXPECT_EQ(r.info.Trimmed(), vtlo::Fixed_String(80, std::string(c.info.Trimmed())).Trimmed());
    EXPECT_EQ(r.name, c.name);
    for (auto f : {&DIFFRACTOMETER_TYPE::bl_frame, &DIFFRACTOMETER_TYPE::rot_order, &DIFFRACTOMETER_TYPE::dist_units,
                   &DIFFRACTOMETER_TYPE::angl_units})
        EXPECT_EQ(r.*f, c.*f);
    // the code and the text share the reader's 15 characters
    const std::string g = (std::to_string(c.igeom) + " " + std::string(c.geom.Trimmed())).substr(0, 15);
    EXPECT_EQ(r.igeom, c.igeom);
    // For code 12 and "Eulerian_cradle" the joined text "12 Eulerian_cradle" is cut to "12
    // Eulerian_cra", and what follows the first blank, "Eulerian_cra", is expected back. A longer
    // code leaves less room for the text.
    EXPECT_EQ(r.geom, g.substr(g.find(' ') + 1));
    const bool has_ipsd = c.det_type.Str().find("ipsd") != std::string::npos;
    std::string det = std::string(c.det_type.Trimmed());
    // Mirrors what the writer does when the type has no ipsd code: Flat_rect with code 2 becomes
    // "Flat_rect ipsd   2", the number being right-aligned in three columns.
    if (!has_ipsd) det += " ipsd " + vtlo::Fmt("(I3)", c.ipsd);
    // A blank type would give " ipsd   0", and the leading blank does not survive the read. The
    // search cannot fail because the text holds "ipsd" by now.
    EXPECT_EQ(r.det_type, det.substr(det.find_first_not_of(' ')));
    EXPECT_EQ(r.ipsd, c.ipsd);
    near(r.dist_det, c.dist_det, 3, "dist_det");
    // WAVE carries the wavelength of the orientation when one is set and the instrument's own
    // otherwise, so the expected value has to follow the same choice.
    const float wave = a.o.orient_set ? a.o.wave : c.wave;
    near(r.wave, wave, 5, "wave");
    // Without a Laue geometry no WAVE_LIMITS line is written, and both limits are expected back
    // equal to the single wavelength. With one they come from the band, which is written with
    // three decimals, hence the looser tolerance.
    near(r.wave_min, laue ? c.wave_min : wave, laue ? 3 : 5, "wave_min");
    near(r.wave_max, laue ? c.wave_max : wave, laue ? 3 : 5, "wave_max");
    near(r.horiz_size, c.horiz_size, 3, "horiz_size");
    near(r.vert_size, c.vert_size, 3, "vert_size");
    EXPECT_EQ(r.horiz_pixels, c.horiz_pixels);
    EXPECT_EQ(r.vert_pixels, c.vert_pixels);
    near(r.cathode_gap, c.cathode_gap, 4, "cathode_gap");
    near(r.anode_gap, c.anode_gap, 4, "anode_gap");
    near(r.ga_d, c.ga_d, 5, "ga_d");
    near(r.nu_d, c.nu_d, 5, "nu_d");
    near(r.tilt_angles, c.tilt_angles, 5, "tilt_angles");
    near(r.d_min, c.d_min, 5, "d_min");
    EXPECT_EQ(r.limits_given, c.limits_given);
    // The limit lines appear in the file only when limits were given. Otherwise there is nothing
    // to compare beyond the flag.
    if (c.limits_given) {
        near(r.gamma_pos_limits, c.gamma_pos_limits, 5, "gam+");
        near(r.gamma_neg_limits, c.gamma_neg_limits, 5, "gam-");
        near(r.nu_limits, c.nu_limits, 5, "nu");
        near(r.x_limits, c.x_limits, 5, "x");
        near(r.z_limits, c.z_limits, 5, "z");
    }
    // SETTING has a single decimal, so components may differ by about 0.06 after the trip.
    near(r.e1, c.e1, 1, "e1");
    near(r.e2, c.e2, 1, "e2");
    near(r.e3, c.e3, 1, "e3");
    EXPECT_EQ(r.num_ang, c.num_ang);
    for (int32_t m = 1; m <= std::min<int32_t>(c.num_ang, 15); ++m) {
        // Names and limits are indexed from 1, offsets and velocities from 0, so both indices are
        // kept side by side.
        const std::size_t k = std::size_t(m - 1);
        EXPECT_EQ(r.ang_names(std::size_t(m)), c.ang_names(std::size_t(m)));
        near(r.ang_limits(m, 1), c.ang_limits(m, 1), 2, "ang min");
        near(r.ang_limits(m, 2), c.ang_limits(m, 2), 2, "ang max");
        near(r.ang_offsets[k], c.ang_offsets[k], 4, "ang offset");
        near(r.ang_velocity[k], c.ang_velocity[k], 4, "ang velocity");
    }
    EXPECT_EQ(r.num_disp, c.num_disp);
    for (int32_t m = 1; m <= std::min<int32_t>(c.num_disp, 10); ++m) {
        EXPECT_EQ(r.disp_names(std::size_t(m)), c.disp_names(std::size_t(m)));
        near(r.disp_limits(m, 1), c.disp_limits(m, 1), 2, "disp min");
        near(r.disp_limits(m, 2), c.disp_limits(m, 2), 2, "disp max");
        near(r.disp_offsets[std::size_t(m - 1)], c.disp_offsets[std::size_t(m - 1)], 4, "disp offset");
    }
    near(r.det_offsets, c.det_offsets, 4, "det_offsets");
    // With no motors the writer leaves out RANGE_TIME even when the flag is set, and the flag is
    // then expected to come back false.
    EXPECT_EQ(r.range_time_given, c.range_time_given && c.num_ang != 0);
    if (r.range_time_given)
        for (int32_t m = 1; m <= c.num_ang; ++m) {
            const auto want = passing(c, m);
            const auto got = passing(r, m);
            // Fatal because the next loop indexes got by the size of want. Only the filtered lists
            // are compared: a dropped pair moves later ones up, so slot numbers need not agree.
            ASSERT_EQ(got.size(), want.size()) << m;
            for (std::size_t k = 0; k < want.size(); ++k) near(got[k], want[k], 4, "range_time");
        }
    // The conditions under which DET_ALPHAS is written: efficiencies given, no Laue geometry, both
    // pixel counts from 1 to 512, and a matrix of exactly vert_pixels rows by horiz_pixels
    // columns. If one fails, the block is left out without an error and the flag is expected to be
    // false after the read.
    const bool alphas = c.alphas_given && !laue && c.vert_pixels >= 1 && c.vert_pixels <= 512 &&
                        c.horiz_pixels >= 1 && c.horiz_pixels <= 512 && c.alphas.rows() == c.vert_pixels &&
                        c.alphas.cols() == c.horiz_pixels;
    EXPECT_EQ(r.alphas_given, alphas);
    if (alphas) {
        // The shapes must agree before the flat element loop below, which uses the size of the
        // written matrix to index the one read back.
        ASSERT_EQ(r.alphas.rows(), c.alphas.rows());
        ASSERT_EQ(r.alphas.cols(), c.alphas.cols());
        for (std::size_t k = 0; k < c.alphas.size(); ++k) near(r.alphas.data()[k], c.alphas.data()[k], 4, "alphas");
    }
    EXPECT_EQ(r.resol_given, false);  // the listing block is passed over
    // the orientation: as it was (written only when set, and not for Laue)
    const ORIENTATION_TYPE& o = Current_Orient;
    // In the other branch nothing in the file sets an orientation, so the flag stays false only
    // because the caller blanked Current_Orient before the read.
    if (a.o.orient_set && !laue) {
        EXPECT_TRUE(o.orient_set);
        near(o.wave, a.o.wave, 5, "orientation wave");
        for (std::size_t k = 0; k < 9; ++k) {
            near(o.ub.e[k], a.o.ub.e[k], 8, "ub");
            near(o.setting.e[k], a.o.setting.e[k], 1, "setting");
        }
    } else {
        EXPECT_FALSE(o.orient_set);
    }
}

}  // namespace

// The instrument is initialised first because earlier tests in the same process may have left
// other values in the globals. Both forms are written from one state before the switch to Laue.
TEST_F(Writer, GoldenBuiltIns) {
    Legacy_Init_Current_Instrm();
    Legacy_Set_Default_Instrument();
    EXPECT_EQ(written(true), Golden_Four_Circle_File);
    EXPECT_EQ(written(false), Golden_Four_Circle_Listing);
    Legacy_Set_Default_Instrument(true);
    EXPECT_EQ(written(true), Golden_Laue_File);
    EXPECT_EQ(written(false), Golden_Laue_Listing);
}

// Both forms come from a single read, so the listing also shows that writing the file form left
// the instrument as it was.
TEST_F(Writer, GoldenEveryKeyword) {
    read_every_keyword();
    EXPECT_EQ(written(true), Golden_Every_File);
    EXPECT_EQ(written(false), Golden_Every_Listing);
}

TEST_F(Writer, RoundTrips) {
    // A setup only changes the globals; the loop at the end does the writing, the reading and the
    // comparison. The order of the cases should not matter.
    struct Case {
        const char* what;
        std::function<void()> setup;
    };
    auto blank_orientation = [] { Current_Orient = ORIENTATION_TYPE{}; };
    const Case cases[] = {
        {"four-circle built-in", [] { Legacy_Set_Default_Instrument(); }},
        {"Laue built-in with a band", [] { Legacy_Set_Default_Instrument(true, std::array<float, 2>{1.25f, 3.5f}); }},
        {"every keyword", [this] { read_every_keyword(); }},
        {"every keyword, read back once more", [this] {
             // Here the setup is itself a full trip, so the loop performs a second one on an
             // instrument that came from the writer's own output.
             read_every_keyword();
             const std::string p = file("again.geom", written(true, "again.txt"));
             // Blanked so that the orientation used by the second trip can come only from the file
             // just written.
             Current_Orient = ORIENTATION_TYPE{};
             Read_Current_Instrm(p);
         }},
        {"lower-case laue, no limits, no motors, no orientation",
         [&] {
             Legacy_Init_Current_Instrm();
             blank_orientation();
             // Not a Laue geometry because of the lower-case letter, so the wavelength limits are
             // expected to equal 1.75 and no band is written.
             Current_Instrm.geom = "laue_like";
             Current_Instrm.wave = 1.75f;
             // An empty type checks that "ipsd   0" comes back without its leading blank.
             Current_Instrm.det_type = "";
             Current_Instrm.vert_pixels = 2;
             Current_Instrm.horiz_pixels = 2;
             Current_Instrm.alphas = vtlo::Col_Matrix<float>(2, 2, 0.75f);  // not read from a file
         }},
        {"defaults 140 and -15 given as limits, a 15-character geometry text",
         [&] {
             Legacy_Init_Current_Instrm();
             blank_orientation();
             Current_Instrm.limits_given = true;
             // Together with the two-digit code this overruns the reader's 15 characters, so the
             // text returns shortened.
             Current_Instrm.geom = "Eulerian_cradle";
             Current_Instrm.igeom = 12;
             Current_Instrm.det_type = "banana ipsd 4";
             Current_Instrm.ipsd = 4;
             // Needs nine characters with three decimals, which tests a value that has to give up
             // decimals to fit.
             Current_Instrm.dist_det = 12345.678f;
         }},
        {"512 pixels with efficiencies",
         [&] {
             Legacy_Set_Default_Instrument();
             // 512 is the largest count for which efficiencies are written; the next case goes one
             // above it.
             Current_Instrm.vert_pixels = 512;
             Current_Instrm.horiz_pixels = 512;
             Current_Instrm.alphas = vtlo::Col_Matrix<float>(512, 512, 0.0f);
             // The values change along rows and columns, so a shifted or transposed matrix is
             // noticed. Element (1,1) is 8 * 0.0625 = 0.5, and (512,512) is 4096 % 2000 = 96,
             // giving 6.0.
             for (int32_t i = 1; i <= 512; ++i)
                 for (int32_t j = 1; j <= 512; ++j) Current_Instrm.alphas(i, j) = float((i * 7 + j) % 2000) * 0.0625f;
             Current_Instrm.alphas_given = true;
         }},
        {"513 pixels",
         [&] {
             Legacy_Set_Default_Instrument();
             Current_Instrm.vert_pixels = 2;
             Current_Instrm.horiz_pixels = 513;
             Current_Instrm.alphas = vtlo::Col_Matrix<float>(2, 513, 1.0f);
             Current_Instrm.alphas_given = true;
         }},
        {"efficiencies of another shape",
         [&] {
             Legacy_Set_Default_Instrument();
             // The built-in instrument has 32 by 32 pixels, so a 4 by 4 matrix does not match and
             // no DET_ALPHAS block is expected, although the flag is set.
             Current_Instrm.alphas = vtlo::Col_Matrix<float>(4, 4, 1.0f);
             Current_Instrm.alphas_given = true;
         }},
        {"blank and two-word motor names, a range table of fewer motors",
         [&] {
             Legacy_Set_Default_Instrument();
             Current_Instrm.ang_names(2) = "";
             Current_Instrm.ang_names(3) = "two words";
             // The table covers two motors and the instrument has four, so motors 3 and 4 must be
             // written with no ranges. The only pair belongs to motor 2, the one with the blank
             // name.
             Current_Instrm.range_time.Allocate(2, 10, 2, 0.0f);
             Current_Instrm.range_time(1, 1, 2) = 0.5f;
             Current_Instrm.range_time(2, 1, 2) = 5.0f;
             Current_Instrm.range_time_given = true;
         }},
        {"a singular UB", [&] {
             Legacy_Set_Default_Instrument();
             // The second row is twice the first, so the matrix has no inverse. The file form
             // holds only UB itself, which must still come back with the orientation set.
             Legacy_Set_Current_Orient(1.5f, vtlo::Col_Mat3<float>::Rows({{{1, 2, 3}, {2, 4, 6}, {0, 0, 1}}}));
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Legacy_Init_Err_Instrm_Data();
        // Emptied before each setup so that a matrix left by one case cannot reach the next.
        Current_Instrm.alphas = vtlo::Col_Matrix<float>();
        k.setup();
        // Catches a setup whose own read failed, since the assertion inside read_every_keyword
        // does not stop this test.
        ASSERT_FALSE(Instrm_Error) << msg();
        const Snapshot before = now();
        const std::string p = file("trip.geom", written(true, "trip.txt"));
        // The globals still hold the values that were written. Unless they are reset here, a
        // keyword missing from the file or passed over by the reader would go unnoticed, because
        // the old value would compare equal.
        Current_Orient = ORIENTATION_TYPE{};
        Current_Instrm.alphas = vtlo::Col_Matrix<float>();
        Legacy_Init_Current_Instrm();
        Read_Current_Instrm(p);
        // The text of the file is added to the message, as the temporary directory may be gone by
        // the time the failure is looked at.
        ASSERT_FALSE(Instrm_Error) << msg() << "\n" << slurp(p);
        compare_round_trip(before);
    }
}

// The blocks of this test build on one another: each changes the globals left by the one before,
// so moving or removing one can alter what the later ones see.
TEST_F(Writer, FormEdgeCases) {
    // lower-case laue is no Laue geometry: UBMAT and DET_ALPHAS stay, no band
    Legacy_Set_Default_Instrument();
    Current_Instrm.geom = "laue";
    Current_Instrm.alphas_given = true;
    std::string f = written(true);
    // The newlines on both sides make this a match of a whole line, not of the word inside another
    // one.
    EXPECT_NE(f.find("\nUBMAT\n"), std::string::npos);
    EXPECT_NE(f.find("\nDET_ALPHAS\n"), std::string::npos);
    EXPECT_EQ(f.find("WAVE_LIMITS"), std::string::npos);
    EXPECT_NE(written(false).find("  WAVELENGTH:  0.7100 angstroms\n"), std::string::npos);
    // 512 x 512 efficiencies: 512 rows of 512 values; a count of 513 writes none
    Current_Instrm.vert_pixels = Current_Instrm.horiz_pixels = 512;
    Current_Instrm.alphas = vtlo::Col_Matrix<float>(512, 512, 1.0f);
    std::vector<std::string> l = split(written(true));
    auto at = std::find(l.begin(), l.end(), "DET_ALPHAS");
    ASSERT_NE(at, l.end());
    // The heading and 512 rows make 513 lines, counted to the end of the text, so this also
    // requires DET_ALPHAS to be the last block.
    EXPECT_EQ(l.end() - at, 513);
    // Each value takes eight columns and the row is not wrapped, unlike the rows of the resolution
    // surface, so a line is 4096 characters long.
    EXPECT_EQ(at[1].size(), 512u * 8u);
    EXPECT_EQ(at[1].substr(0, 16), "  1.0000  1.0000");
    Current_Instrm.horiz_pixels = 513;
    EXPECT_EQ(written(true).find("DET_ALPHAS"), std::string::npos);
    // no orientation: no UBMAT, the instrument's wavelength; no motors: no
    // ANG_LIMITS header and no RANGE_TIME; DET_TYPE blank
    Legacy_Init_Current_Instrm();
    // The orientation is a separate global and is blanked on its own. If it stayed set, UBMAT
    // would be written and WAVE would take the orientation's wavelength.
    Current_Orient = ORIENTATION_TYPE{};
    Current_Instrm.range_time_given = true;
    f = written(true);
    EXPECT_EQ(f.find("UBMAT"), std::string::npos);
    EXPECT_NE(f.find("\nWAVE         0.50000\n"), std::string::npos);
    // The neighbouring lines are matched as one piece, so neither an ANG_LIMITS header nor
    // anything else can stand between the motor counts and the resolution line.
    EXPECT_NE(f.find("\nNUM_ANG     0\nNUM_DISP    0\n\n => No resolution"), std::string::npos) << f;
    // The blank after the keyword and the one before ipsd meet because the type between them is
    // empty, hence two blanks.
    EXPECT_NE(f.find("\nDET_TYPE  ipsd   0\n"), std::string::npos);
    EXPECT_EQ(f.find("RANGE_TIME"), std::string::npos);
    // the listing: no NUMBER_ANG block, no orientation block; limits given at
    // their defaults print asterisks there and never in the file form
    const std::string listing = written(false);
    EXPECT_EQ(listing.find("NUMBER_ANG"), std::string::npos);
    EXPECT_EQ(listing.find("ORIENTATION MATRIX  UB"), std::string::npos);
    Current_Instrm.limits_given = true;
    f = written(true);
    EXPECT_NE(f.find("\nGAM+_LIMITS  0.00000 140.000\n"), std::string::npos) << f;
    EXPECT_NE(f.find("\nNU_LIMITS    -15.000 15.0000\n"), std::string::npos);
    // Asterisks are what a Fortran edit descriptor prints when a number does not fit its width.
    // One in the file form would be a value lost to the reader.
    EXPECT_EQ(f.find('*'), std::string::npos);
    // a singular UB is listed beside a zero inverse
    Legacy_Set_Current_Orient(1.0f, vtlo::Col_Mat3<float>::Rows({{{1, 2, 3}, {2, 4, 6}, {0, 0, 1}}}));
    l = split(written(false));
    auto ub = std::find(l.begin(), l.end(), "       ORIENTATION MATRIX  UB                       INVERSE OF UB-MATRIX");
    ASSERT_NE(ub, l.end());
    // Index 3 because the heading is followed by a dashed line and a line with a single blank. A
    // matrix with no inverse raises no error: written() has already checked the flag.
    EXPECT_EQ(ub[3], "     1.000000   2.000000   3.000000            0.00000    0.00000    0.00000");
    EXPECT_EQ(ub[4], "     2.000000   4.000000   6.000000            0.00000    0.00000    0.00000");
    // a resolution row of no values gives an empty line; rows beyond the
    // array are not read
    Current_Instrm.resol_given = true;
    // Three rows are claimed but the array has one, and a count of zero columns leaves that row
    // without values. One empty line is therefore expected, not three, with DET_OFF right after
    // it.
    Current_Instrm.resol_nrows = 3;
    Current_Instrm.resol_ncols = 0;
    Current_Instrm.resol_surface = vtlo::Col_Matrix<float>(1, 1, 2.0f);
    l = split(written(true));
    auto rs = std::find(l.begin(), l.end(), "RESOLUTION SURFACE OF THE INSTRUMENT: ");
    ASSERT_NE(rs, l.end());
    EXPECT_EQ(rs[1], "");
    EXPECT_EQ(rs[2].substr(0, 7), "DET_OFF");
}

// Nothing in this test connects unit 77, so both forms must set the error flag and name the unit.
// The state is initialised again inside the loop so that the second form cannot pass on the error
// left by the first.
TEST_F(Writer, UnitThatIsNotOpen) {
    Legacy_Set_Default_Instrument();
    for (bool file_form : {true, false}) {
        Legacy_Init_Err_Instrm_Data();
        if (file_form)
            Legacy_Write_Current_Instrm_Data(77, true);
        else
            Legacy_Write_Current_Instrm_Data(77);
        EXPECT_TRUE(Instrm_Error);
        EXPECT_EQ(msg(), " Error writing on unit 77");
    }
    // A Fortran runtime commonly creates a file of this name when a program writes to an
    // unconnected unit. The writer must report the error without leaving such a file in the
    // working directory.
    EXPECT_FALSE(std::filesystem::exists("fort.77"));
}

TEST_F(Writer, LaueInstrumentFromAFile) {
    // the every-keyword file as a Laue instrument with a band: the file form
    // gains WAVE_LIMITS after WAVE and loses UBMAT and DET_ALPHAS, the listing
    // gains the band and loses the wavelength line
    std::string text = Every_Keyword;
    // The number is the length of the text being replaced and must change with it. If the text is
    // not found, replace throws std::out_of_range, so an edit to Every_Keyword cannot silently
    // disable this step.
    text.replace(text.find("GEOM 1 Normal_Beam_Geo"), 22, "GEOM 3 Laue_flat");
    text.replace(text.find("WAVE 1.2\n"), 9, "WAVE 1.2\nWAVE_LIMITS 0.8 3.25\n");
    Legacy_Init_Err_Instrm_Data();
    Read_Current_Instrm(file("laue.geom", text));
    ASSERT_FALSE(Instrm_Error) << msg();
    std::string want = Golden_Every_File;
    want.replace(want.find("GEOM 1 Normal_Beam_G\n"), 21, "GEOM 3 Laue_flat\n");
    want.replace(want.find("WAVE         1.20000\n"), 21, "WAVE         1.20000\nWAVE_LIMITS    0.800   3.250\n");
    const std::size_t ub = want.find("UBMAT\n");
    // Removes the UBMAT heading and its three rows, up to the start of SETTING, which the file
    // form keeps for a Laue instrument too.
    want.erase(ub, want.find("SETTING") - ub);
    // With no length given this erases to the end of the string, which is correct only while
    // DET_ALPHAS is the last block of the golden text.
    want.erase(want.find("DET_ALPHAS\n"));
    EXPECT_EQ(written(true), want);
    std::string listing = Golden_Every_Listing;
    // The listing pads the geometry to 15 characters, so the shorter name is followed by six
    // blanks and the line keeps its length.
    listing.replace(listing.find("GEOM: Normal_Beam_G  \n"), 22, "GEOM: Laue_flat      \n");
    // A length of 0 makes this an insertion: the two band lines go in front of HORIZ_SIZE and
    // nothing is removed.
    listing.replace(listing.find("  HORIZ_SIZE:"), 0,
                    "  LAMBDA_MIN:    0.800 Angstroms\n  LAMBDA_MAX:    3.250 Angstroms\n");
    listing.erase(listing.find("  WAVELENGTH:"), std::string("  WAVELENGTH:  1.2000 angstroms\n").size());
    EXPECT_EQ(written(false), listing);
}
