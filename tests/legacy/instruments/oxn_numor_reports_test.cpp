// Text reports and listings of numors: golden text of each over records
// that reach the edge cases (blank names, empty and short blocks, rounding,
// counts beyond 32 bits), records whose arrays are missing or short, and
// the unit's errors.
#include <gtest/gtest.h>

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

// Drops the blanks that fill the fixed-length message; a leading blank stays and is part of the
// expected text.
std::string msg() { return std::string(Instrm_Error_Message.Trimmed()); }

// Fixed_String_Array counts from 1 and the vector from 0. The block's n is not touched, so a test
// can make n disagree with the number of names.
template <class B>
void names(B& b, const std::vector<std::string>& n) {
    b.names = vtlo::Fixed_String_Array(n.size(), 40);
    for (std::size_t i = 0; i < n.size(); ++i) b.names(i + 1) = n[i];
}

// A record whose blocks each reach one edge of the K24 report; Golden_K24 holds the result. The
// monochromator block is left at its default, so that only its title is printed.
inline GENERIC_NUMOR_TYPE k24_generic() {
    GENERIC_NUMOR_TYPE g;
    g.numor = 123;
    g.instrm = "K24";
    g.expname = "exp-1";
    g.date = "12-Mar-24 10:11:12";
    g.sample_info.n = 2;
    // A blank name in the sample block still prints its line, as ": no name". In the number blocks
    // below, an entry with a blank name is skipped.
    names(g.sample_info, {"Title", ""});
    g.sample_info.values = vtlo::Fixed_String_Array(2, 80);
    g.sample_info.values(1) = "Silicon powder   ";
    g.sample_info.values(2) = "no name";
    g.diff_optics.n = 3;
    names(g.diff_optics, {"Wavelength", "", "Zero"});
    // The 9.0 belongs to the blank name and must not appear in the report.
    g.diff_optics.values = {1.5f, 9.0f, 0.0f};
    g.diff_motors.n = 2;
    names(g.diff_motors, {"Small", "Big"});
    // Values chosen on either side of the range that a G15.8 edit prints without an exponent, from
    // 0.1 up to 10 to the 8th. 0.001 becomes 0.10000000E-02, and 123456789 becomes 0.12345679E+09.
    g.diff_motors.values = {0.001f, 123456789.0f};
    g.detector_das.n = 1;
    names(g.detector_das, {"Half"});
    g.detector_das.values = {0.5f};
    g.acq_params.n = 2;
    names(g.acq_params, {"Mid", "Short"});  // values for one entry only
    // n is 2 but one value is stored, so the entry "Short" has to print 0 rather than read beyond
    // the vector.
    g.acq_params.values = {1234.5f};
    g.sample_status.n = 1;
    names(g.sample_status, {"Neg"});
    g.sample_status.values = {-0.25f};
    // The K24 report prints n itself on this line, 1600, and needs no values.
    g.counts_info.n = 1600;  // one name for all values, the values not held here
    names(g.counts_info, {" N. of Counts"});
    return g;
}

inline GENERIC_NUMOR_TYPE k2e_generic() {
    GENERIC_NUMOR_TYPE g;
    // Seven digits do not fit the six-digit field, which the report fills with asterisks.
    g.numor = 1234567;
    g.instrm = "K2E";
    g.expname = "long-exp-1";
    g.acq_flags.n = 2;
    names(g.acq_flags, {"Flag", ""});
    // The second flag has a blank name, so its 7 is not printed.
    g.acq_flags.values = {5, 7};
    g.acq_params.n = 2;
    names(g.acq_params, {"A", "B"});
    g.acq_params.values = {2.0f, 2.5f};
    g.counts_info.n = 3;
    names(g.counts_info, {"Monitor", "Time", "Counts"});
    // The K2E report scales two of the three: Monitor stays 5000, Time is divided by 60000, giving
    // 120000 / 60000 = 2.000, and Counts by 1000, giving 2500 / 1000 = 2.500.
    g.counts_info.values = {5000, 120000, 2500};
    return g;
}

// Five angles, three scan values and five environment values all differ within their group, so a
// listing that takes the wrong index prints a visibly wrong number.
inline POWDER_NUMOR_TYPE powder() {
    POWDER_NUMOR_TYPE p;
    p.numor = 123;
    p.header = "User";
    p.instrm = "D1B";
    p.title = "Test";
    p.scantype = "2theta";
    p.angles = {1, 2, 3, 4, 5};
    p.scans = {10.0f, 0.1f, -0.25f};
    p.monitor = 100000.0f;
    p.time = 60.5f;
    p.environment = {300.0f, 299.5f, 301.25f, 1.5f, -0.25f};
    p.calc_angle_type = 1;
    p.principal_angle = 2;
    p.nangles = 0;
    p.npixels = 25;
    p.nframes = 2;
    // 25 pixels do not fill whole lines of ten, so a frame takes lines of 10, 10 and 5 values.
    p.counts = vtlo::Col_Matrix<float>(25, 2, 0.0f);
    for (int k = 1; k <= 25; ++k) {
        p.counts(k, 1) = float(k);
        p.counts(k, 2) = 1000.0f * float(k);
    }
    // The first four pixels of frame 1 test the rounding to whole numbers, halves going away from
    // zero: 0.5 prints 1, -0.5 prints -1 and 1234.4 prints 1234. 3.0e9 has ten digits, is beyond
    // 32 bits, and fills its eight-character field with asterisks.
    p.counts(1, 1) = 0.5f;
    p.counts(2, 1) = -0.5f;
    p.counts(3, 1) = 1234.4f;
    p.counts(4, 1) = 3.0e9f;
    return p;
}

inline SXTAL_NUMOR_TYPE sxtal() {
    SXTAL_NUMOR_TYPE s;
    s.numor = 123;
    s.header = "User";
    s.instrm = "D9";
    s.title = "Test";
    // With this exact spelling the scan lines are given in r.l.u.; ListingEdgeCases shows what
    // another spelling does.
    s.scantype = "phi";
    s.hkl_min = {1, 2, 3};
    s.hkl_max = {-1, -2.5f, 10};
    s.delta_hkl = {0.01f, 0.02f, 0.03f};
    s.angles = {10, 20, 30, 40, 50};
    s.scans = {1.5f, 0.05f, 3.0f};
    s.preset = 1000.0f;
    s.coupling_fact = 0.5f;
    s.environment = {2, 2.5f, 3, 0.125f, 5};
    s.ub = vtlo::Col_Mat3<float>::Rows({{{0.0123456f, -1.5f, 0}, {0, 0.1f, 0}, {0, 0, 0.2f}}});
    s.calc_angle_type = 3;
    s.principal_angle = 4;
    s.nframes = 2;
    s.nangles = 2;
    s.npixels = 3;
    // Five rows although nangles is 2: the frame lines take their five values from the rows of
    // tmc_ang, not from nangles.
    s.tmc_ang = vtlo::Col_Matrix<float>(5, 2, 0.0f);
    // A frame line prints rows 1, 2, 4 and 5 with two decimals and then row 3 as a whole number.
    // So 2.5 comes fifth, as 3, and the 3.0e9 of the second frame overflows to asterisks.
    const float f1[5] = {60.0f, 1000.0f, 2.5f, 12.5f, -3.25f};
    const float f2[5] = {1.0f, 2.0f, 3.0e9f, 0.0f, 0.0f};
    for (int i = 1; i <= 5; ++i) {
        s.tmc_ang(i, 1) = f1[i - 1];
        s.tmc_ang(i, 2) = f2[i - 1];
    }
    s.counts = vtlo::Col_Matrix<float>(3, 2, 0.0f);
    // The last number on a frame line is the sum of the frame's counts: 2 + 5 + 0.49 = 7.49 prints
    // 7, and the -0.5 of the second frame prints -1.
    s.counts(1, 1) = 2.0f;
    s.counts(2, 1) = 5.0f;
    s.counts(3, 1) = 0.49f;
    s.counts(1, 2) = -0.5f;
    return s;
}


// Blanks at line ends belong to the expected text: an empty line of the report holds one blank,
// and numbers printed without an exponent are followed by four. An editor that strips trailing
// blanks breaks these constants. The text starts right behind the opening bracket, so no line
// break precedes it.
const char* const Golden_K24 = R"G(#### Numor Information ####
Numor: 000123
Instrument: K24                                  Date: 12-Mar-24 10:11:12
Experimental Name: exp-1
 
#---- Sample Information ----#
Title: Silicon powder
: no name
 
#---- Diffractometer Optics and Reactor Parameters ----#
Wavelength:   1.5000000    
Zero:   0.0000000    
 
#---- Monochromator Motor Parameters ----#
 
#---- Diffractometer Motor Parameters ----#
Small:  0.10000000E-02
Big:  0.12345679E+09
 
#---- Detector and DAS Parameters ----#
Half:  0.50000000    
 
#---- Data Acquisition Parameters ----#
Mid:   1234.5000    
Short:   0.0000000    
 
#---- Sample Status ----#
Neg: -0.25000000    
 
#---- Counts Information ----#
 N. of Counts:     1600
 
)G";
// A K2E record has its own, shorter set of blocks, and its numbers have four significant digits
// where K24 has eight. The blank date leaves "Date: " with its final blank.
const char* const Golden_K2E = R"G(#### Numor Information ####
Numor: ******
Instrument: K2E                                  Date: 
Experimental Name: long-exp-1
 
#---- Sample Information ----#
 
#---- Data Acquisition Flags ----#
Flag:      5
 
#---- Data Acquisition Parameters ----#
A:       2.000    
B:       2.500    
 
#---- Counts Information ----#
Monitor:       5000.    
Time:       2.000    
Counts:       2.500    
 
)G";
// An instrument that is neither K24 nor K2E gets the head and the sample block only.
const char* const Golden_Default = R"G(#### Numor Information ####
Numor: 000000
Instrument:                                      Date: 
Experimental Name: 
 
#---- Sample Information ----#
 
)G";
// The short listing trims its texts and leaves out the angles, the scan width and the voltmeter.
// The field is the fifth environment value, -0.25.
const char* const Golden_Powder_Header = R"G( ---------------------------------------------------------------------------
 ---  Header Information about the NUMOR:    123 of instrument D1B
 ---------------------------------------------------------------------------
 
         HEADER: User
          TITLE: Test
      INTRUMENT: D1B
      SCAN_TYPE: 2theta
     SCAN_START:         10.000
     SCAN_STEP :          0.100
      MONITOR:     100000.000
    TIME(seg):         60.500
    Temp-SETPNT:        300.000 Kelvin
    Temp-REGUL.:        299.500 Kelvin
    Temp-SAMPLE:        301.250 Kelvin
 Magnetic Field:         -0.250
 
)G";
// Here the texts keep the full width of their fields, so the blanks after them count. Profile
// values are eight characters wide, ten to a line, and the second frame starts on a new line.
const char* const Golden_Powder_Full = R"G( ---------------------------------------------------------------------------
 ---  Information about the NUMOR:    123 of instrument D1B
 ---------------------------------------------------------------------------
 
         HEADER: User                            
          TITLE: Test                            
      INTRUMENT: D1B         
      SCAN_TYPE: 2theta  
      ANGLE_PHI:          1.000
      ANGLE_CHI:          2.000
    ANGLE_OMEGA:          3.000
    ANGLE_GAMMA:          4.000
      ANGLE_PSI:          5.000
     SCAN_START:         10.000
     SCAN_STEP :          0.100
     SCAN_WIDTH:         -0.250
      MONITOR:     100000.000
    TIME(min):         60.500
    Temp-SETPNT:        300.000 Kelvin
    Temp-REGUL.:        299.500 Kelvin
    Temp-SAMPLE:        301.250 Kelvin
      VOLTMETER:          1.500
 Magnetic Field:         -0.250
 
  Calc. angl. type:      1
  Principal  angle:      2
  Number of frames:      2
  Number of angles:      0
  Number of pixels:     25
 
  Profile with all counts in detector: 
       1      -1    1234********       5       6       7       8       9      10
      11      12      13      14      15      16      17      18      19      20
      21      22      23      24      25
    1000    2000    3000    4000    5000    6000    7000    8000    9000   10000
   11000   12000   13000   14000   15000   16000   17000   18000   19000   20000
   21000   22000   23000   24000   25000
)G";
const char* const Golden_Sxtal_Hkl = R"G( ---------------------------------------------------------------------------
 ---  Information about the NUMOR:    123 of instrument D9
 ---------------------------------------------------------------------------
 
         HEADER: User
          TITLE: Test
      INTRUMENT: D9
      SCAN_TYPE: phi
      HKL(Min.):    1.000   2.000   3.000
      HKL(Max.):   -1.000  -2.500  10.000
     SCAN_START:          1.500 r.l.u.
     SCAN_STEP :          0.050 r.l.u.
     SCAN_WIDTH:          3.000 r.l.u.
    Temp-SETPNT:          2.000 Kelvin
    Temp-REGUL.:          2.500 Kelvin
    Temp-SAMPLE:          3.000 Kelvin
      VOLTMETER:          0.125
 Magnetic Field:          5.000
 
       ORIENTATION MATRIX  UB
 --------------------------------------
 
     0.0123456  -1.5000000   0.0000000
     0.0000000   0.1000000   0.0000000
     0.0000000   0.0000000   0.2000000
 
)G";
// Only the title is trimmed here; header, instrument and scan type keep their fill of blanks.
const char* const Golden_Sxtal_Full = R"G( ---------------------------------------------------------------------------
 ---  Information about the NUMOR:    123 of instrument D9
 ---------------------------------------------------------------------------
 
         HEADER: User                            
          TITLE: Test
      INTRUMENT: D9          
      SCAN_TYPE: phi     
  COUPLING_FACT:    0.500
      HKL(Min.):    1.000   2.000   3.000
      HKL(Max.):   -1.000  -2.500  10.000
      DELTA-hkl:    0.010   0.020   0.030
      ANGLE_PHI:         10.000 deg 
      ANGLE_CHI:         20.000 deg 
    ANGLE_OMEGA:         30.000 deg 
    ANGLE_GAMMA:         40.000 deg 
      ANGLE_PSI:         50.000 deg 
     SCAN_START:          1.500 r.l.u.
     SCAN_STEP :          0.050 r.l.u.
     SCAN_WIDTH:          3.000 r.l.u.
         PRESET:       1000.000
    Temp-SETPNT:          2.000 Kelvin
    Temp-REGUL.:          2.500 Kelvin
    Temp-SAMPLE:          3.000 Kelvin
      VOLTMETER:          0.125
 Magnetic Field:          5.000
 
       ORIENTATION MATRIX  UB
 --------------------------------------
 
     0.0123456  -1.5000000   0.0000000
     0.0000000   0.1000000   0.0000000
     0.0000000   0.0000000   0.2000000
 
  Calc. angl. type:      3
  Principal  angle:      4
  Number of frames:      2
  Number of angles:      2
  Number of pixels:      3
 
  Profile with all counts in detector: 
       60.00     1000.00       12.50       -3.25       3       7
        1.00        2.00        0.00        0.00********      -1
)G";

// Each report goes through a real file on a numbered unit and is read back, so the tests compare
// what a user of the writers would find on disk.
struct Reports : testing::Test {
    test_support::Temp_Dir tmp{"oxn_reports_"};
    // Puts the current instrument back to its start state, so that nothing set by an earlier test
    // in the process can reach a report.
    void SetUp() override { Legacy_Init_Current_Instrm(); }
    // What a writer puts on a unit connected to a file.
    std::string text(const std::function<void(int32_t)>& write) {
        const std::string p = tmp.file("report.txt");
        int32_t unit = -1;
        EXPECT_TRUE(vtlo::Open_Free_Unit(p, vtlo::Unit_Action::Overwrite, unit).ok());
        // The flag is module state and stays up once raised; without the reset, an error from
        // elsewhere would be blamed on this writer.
        Instrm_Error = false;
        write(unit);
        EXPECT_FALSE(Instrm_Error) << msg();
        // The unit must be closed before the file is read, or output still in a buffer could be
        // missing.
        vtlo::Close_Unit(unit);
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // getline drops the line ends, and a final line end adds no empty entry, so the size of the
    // result is the number of lines written.
    std::vector<std::string> lines(const std::function<void(int32_t)>& write) {
        std::vector<std::string> l;
        std::istringstream in(text(write));
        for (std::string s; std::getline(in, s);) l.push_back(s);
        return l;
    }
};

}  // namespace

TEST_F(Reports, GoldenText) {
    EXPECT_EQ(text([](int32_t u) { Legacy_Write_Generic_Numor(k24_generic(), u); }), Golden_K24);
    EXPECT_EQ(text([](int32_t u) { Legacy_Write_Generic_Numor(k2e_generic(), u); }), Golden_K2E);
    EXPECT_EQ(text([](int32_t u) { Legacy_Write_Generic_Numor(GENERIC_NUMOR_TYPE{}, u); }), Golden_Default);
    EXPECT_EQ(text([](int32_t u) { Legacy_Write_Powder_Numor(powder(), u); }), Golden_Powder_Header);
    EXPECT_EQ(text([](int32_t u) { Legacy_Write_Powder_Numor_Full(powder(), u); }), Golden_Powder_Full);
    EXPECT_EQ(text([](int32_t u) { Legacy_Write_Sxtal_Numor_Hkl(sxtal(), u); }), Golden_Sxtal_Hkl);
    EXPECT_EQ(text([](int32_t u) { Legacy_Write_Sxtal_Numor_Full(sxtal(), u); }), Golden_Sxtal_Full);
}

TEST_F(Reports, GenericNumorEdgeCases) {
    // the instrument compared case-sensitively: "k24 " ends after the sample block
    GENERIC_NUMOR_TYPE g = k24_generic();
    g.instrm = "k24 ";
    std::vector<std::string> l = lines([&](int32_t u) { Legacy_Write_Generic_Numor(g, u); });
    // Four lines of head, a blank one, the sample title, its two entries and the closing blank
    // line make nine.
    ASSERT_EQ(l.size(), 9u);
    // The trailing blank of the name is trimmed and the gap refilled: 12 characters of label, 3 of
    // name and 34 blanks put "Date:" at column 49, as in the K24 report.
    EXPECT_EQ(l[2], "Instrument: k24" + std::string(34, ' ') + "Date: 12-Mar-24 10:11:12");
    EXPECT_EQ(l[2].find("Date:"), 49u);
    EXPECT_EQ(l[8], " ");
    // G15.8 and G15.4 as the report writes them
    l = lines([](int32_t u) { Legacy_Write_Generic_Numor(k24_generic(), u); });
    EXPECT_NE(std::find(l.begin(), l.end(), "Zero:   0.0000000    "), l.end());
    EXPECT_NE(std::find(l.begin(), l.end(), "Half:  0.50000000    "), l.end());
    EXPECT_NE(std::find(l.begin(), l.end(), "Mid:   1234.5000    "), l.end());
    EXPECT_NE(std::find(l.begin(), l.end(), "Small:  0.10000000E-02"), l.end());
    EXPECT_NE(std::find(l.begin(), l.end(), "Big:  0.12345679E+09"), l.end());
    EXPECT_EQ(l[l.size() - 2], " N. of Counts:     1600");
    // a K2E record whose counts block is short: blank names and 0 values, three lines
    GENERIC_NUMOR_TYPE e = k2e_generic();
    // Starts again from a default block, so only the first of the three entries is present.
    e.counts_info = BASIC_NUMI_TYPE{};
    e.counts_info.n = 1;
    names(e.counts_info, {"Monitor"});
    e.counts_info.values = {8000};
    l = lines([&](int32_t u) { Legacy_Write_Generic_Numor(e, u); });
    // The K2E counts block has three lines however few entries are stored; the last five lines are
    // its title, those three and the closing blank.
    const std::vector<std::string> tail(l.end() - 5, l.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"#---- Counts Information ----#", "Monitor:       8000.    ",
                                              ":       0.000    ", ":       0.000    ", " "}));
    // a K24 record of default blocks: every title, the counts line with no name
    GENERIC_NUMOR_TYPE d;
    d.instrm = "K24";
    l = lines([&](int32_t u) { Legacy_Write_Generic_Numor(d, u); });
    // Seven lines for the head and the empty sample block, a title and a blank for each of six
    // number blocks, and three for the counts: title, the line with n = 0, and a blank, 22 in all.
    ASSERT_EQ(l.size(), 7u + 6u * 2u + 3u);
    EXPECT_EQ(l[l.size() - 2], ":        0");
    // sample entries beyond the arrays print blank
    g = k24_generic();
    // The names and values hold two entries, so the third prints as a bare ": ".
    g.sample_info.n = 3;
    l = lines([&](int32_t u) { Legacy_Write_Generic_Numor(g, u); });
    EXPECT_EQ(l[8], ": ");
}

TEST_F(Reports, ListingEdgeCases) {
    // "PHI" is no phi scan: the angle unit as stored
    SXTAL_NUMOR_TYPE s = sxtal();
    s.scantype = "PHI";
    std::vector<std::string> l = lines([&](int32_t u) { Legacy_Write_Sxtal_Numor_Full(s, u); });
    EXPECT_EQ(l[17], "     SCAN_START:          1.500 deg ");
    EXPECT_EQ(l[4].size(), 49u);  // HEADER untrimmed: 17 + 32
    EXPECT_EQ(l[5], "          TITLE: Test");
    // frame lines: 64 characters with counts, 56 without
    EXPECT_EQ(l[41], "       60.00     1000.00       12.50       -3.25       3       7");
    // With no counts there is nothing to sum: the last eight-character field is left out instead
    // of printing 0, and 64 characters become 56.
    s.counts = vtlo::Col_Matrix<float>();
    l = lines([&](int32_t u) { Legacy_Write_Sxtal_Numor_Full(s, u); });
    ASSERT_EQ(l.size(), 43u);
    EXPECT_EQ(l[41], "       60.00     1000.00       12.50       -3.25       3");
    EXPECT_EQ(l[42], "        1.00        2.00        0.00        0.00********");
    // tmc_ang of three rows: the rows it lacks print 0; more frames than
    // columns list the columns there are
    s.tmc_ang = vtlo::Col_Matrix<float>(3, 1, 7.0f);
    s.nframes = 5;
    l = lines([&](int32_t u) { Legacy_Write_Sxtal_Numor_Full(s, u); });
    // 41 lines come before the frames, so one frame is listed although nframes is 5: tmc_ang has a
    // single column.
    ASSERT_EQ(l.size(), 42u);
    // Rows 4 and 5 are lacking and print 0.00; the whole number at the end is row 3, still 7.
    EXPECT_EQ(l[41], "        7.00        7.00        0.00        0.00       7");
    // nframes 0: the listing ends with the profile heading
    s.nframes = 0;
    l = lines([&](int32_t u) { Legacy_Write_Sxtal_Numor_Full(s, u); });
    EXPECT_EQ(l.back(), "  Profile with all counts in detector: ");
    POWDER_NUMOR_TYPE p = powder();
    p.nframes = 0;
    l = lines([&](int32_t u) { Legacy_Write_Powder_Numor_Full(p, u); });
    ASSERT_EQ(l.size(), 31u);
    EXPECT_EQ(l.back(), "  Profile with all counts in detector: ");
    // the powder profile: 25 pixels in 2 frames on six lines, frames beyond
    // the counts not listed, pixels beyond them 0
    p = powder();
    l = lines([&](int32_t u) { Legacy_Write_Powder_Numor_Full(p, u); });
    // 31 lines up to the profile heading, then two frames of three lines each.
    ASSERT_EQ(l.size(), 37u);
    EXPECT_EQ(l[31].substr(0, 32), "       1      -1    1234********");
    // The last line of a frame holds the 5 values left after two lines of ten: 5 * 8 = 40
    // characters.
    EXPECT_EQ(l[33].size(), 40u);
    EXPECT_EQ(l[36].size(), 40u);
    p.npixels = 12;
    p.nframes = 3;
    // Smaller than the sizes in the record on both sides: 11 of 12 pixels and 1 of 3 frames.
    p.counts = vtlo::Col_Matrix<float>(11, 1, 2.0f);
    l = lines([&](int32_t u) { Legacy_Write_Powder_Numor_Full(p, u); });
    // One frame of 12 pixels takes two lines, 31 + 2 = 33. The second has pixel 11 with its count
    // of 2 and pixel 12, which is not stored, as 0.
    ASSERT_EQ(l.size(), 33u);
    EXPECT_EQ(l[32], "       2       0");
    p.counts = vtlo::Col_Matrix<float>();
    l = lines([&](int32_t u) { Legacy_Write_Powder_Numor_Full(p, u); });
    // Counts without columns list no frames, so the text ends with the heading even though nframes
    // is 3.
    EXPECT_EQ(l.size(), 31u);
    // the short listing trims all four texts
    s = sxtal();
    l = lines([&](int32_t u) { Legacy_Write_Sxtal_Numor_Hkl(s, u); });
    ASSERT_EQ(l.size(), 26u);
    EXPECT_EQ(l[4], "         HEADER: User");
    EXPECT_EQ(l[22], "     0.0123456  -1.5000000   0.0000000");
}

TEST_F(Reports, UnitThatIsNotOpen) {
    // The records are default ones, so the unit, which no test here opens, is the only cause left
    // for an error.
    const std::function<void()> writers[] = {
        [] { Legacy_Write_Generic_Numor(GENERIC_NUMOR_TYPE{}, 91); },
        [] { Legacy_Write_Powder_Numor(POWDER_NUMOR_TYPE{}, 91); },
        [] { Legacy_Write_Powder_Numor_Full(POWDER_NUMOR_TYPE{}, 91); },
        [] { Legacy_Write_Sxtal_Numor_Hkl(SXTAL_NUMOR_TYPE{}, 91); },
        [] { Legacy_Write_Sxtal_Numor_Full(SXTAL_NUMOR_TYPE{}, 91); },
    };
    for (const auto& w : writers) {
        // Clears flag and message before each writer; otherwise the error of the first would let
        // the others pass without raising their own.
        Legacy_Init_Err_Instrm_Data();
        w();
        EXPECT_TRUE(Instrm_Error);
        EXPECT_EQ(msg(), " Error writing on unit 91");
    }
}
