// The older GSAS pattern reader: finding the bank, the STD, ESD and ALT
// records, early stops and its failures.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/legacy/diffraction_patterns/pattern_files.h"

using namespace vtlo_legacy;
using namespace pattern_test;

namespace {

using Gsas = Pattern_Files;

// STD constant-wavelength records: NCOUNT in 2 columns (blank when 0) and the
// intensity in 6, ten to a record.
std::string Std_Cw(const std::vector<long>& y, const std::vector<int>& ncount = {}) {
    // ncount may be shorter than y; the points beyond it get the blank NCOUNT. Ten groups of 2 + 6
    // columns make an 80-column record.
    std::vector<std::string> g;
    for (std::size_t i = 0; i < y.size(); ++i) {
        const int c = i < ncount.size() ? ncount[i] : 0;
        g.push_back((c ? Int_Field(c, 2) : std::string(2, ' ')) + Int_Field(y[i], 6));
    }
    return Grouped(g, 10);
}
// Fields of 8 columns, per_line to a record.
std::string Eights(const std::vector<long>& v, std::size_t per_line) {
    // These fields serve two layouts: plain intensities, and ESD records, where the vector
    // alternates intensity and deviation, so that ten fields hold five points.
    std::vector<std::string> g;
    for (long x : v) g.push_back(Int_Field(x, 8));
    return Grouped(g, per_line);
}
// ALT records: x (8), intensity (7), deviation (5), four to a record.
std::string Alt(const std::vector<long>& x, const std::vector<long>& y, const std::vector<long>& s) {
    std::vector<std::string> g;
    // y and s are indexed by the length of x, so they must be at least as long. Four groups of 20
    // columns fill 80. A number too long for its width would lose its last digits in Field.
    for (std::size_t i = 0; i < x.size(); ++i) g.push_back(Int_Field(x[i], 8) + Int_Field(y[i], 7) + Int_Field(s[i], 5));
    return Grouped(g, 4);
}
std::vector<long> Ramp(int n, long first, long step) {
    std::vector<long> v;
    for (int i = 0; i < n; ++i) v.push_back(first + step * i);
    return v;
}

// The start and step on the BANK line are in hundredths for constant-wavelength data: 1000 and 5
// become 10.0 and 0.05, and 24 steps lead to 11.2. Without a TYPE word the records are read as
// STD. The variance is |Y| / NCOUNT: 100 / 2 = 50 and 106 / 4 = 26.5.
TEST_F(Gsas, StdConstantWavelengthFromAnEightWordBankLine) {
    std::vector<long> y = Ramp(25, 100, 3);
    y[4] = -20;
    DIFFRACTION_PATTERN_TYPE p;
    p.Monitor = 9.0f;
    Read_Gsas_Pattern(Open("GSAS title\ncomment\nBANK 1 25 3 CONST 1000 5 0 0\n" + Std_Cw(y, {2, 0, 4})), p);
    Expect_No_Error();
    EXPECT_EQ(p.Title.Trimmed(), "GSAS title");
    ASSERT_EQ(p.Npoints, 25);
    EXPECT_TRUE(p.Constant_Step);
    EXPECT_EQ(p.X_Min, 10.0f);
    EXPECT_EQ(p.Step, 0.05f);
    EXPECT_FLOAT_EQ(p.X_Max, 11.2f);
    EXPECT_EQ(p.Monitor, 0.0f);
    EXPECT_EQ(p.Sigma(1), 50.0f);   // NCOUNT 2
    EXPECT_EQ(p.Sigma(2), 103.0f);  // blank NCOUNT reads 0, taken as 1
    EXPECT_EQ(p.Sigma(3), 26.5f);   // NCOUNT 4
    EXPECT_EQ(p.Sigma(5), 20.0f);   // |Y|
    EXPECT_EQ(p.Y_Min, -20.0f);
    EXPECT_EQ(p.Y_Max, 172.0f);
    EXPECT_EQ(p.X(25), 10.0f + 24 * 0.05f);
}

// The three banks have different starts, so X_Min tells which one was read. The digits after TOF
// choose the bank, and reaching bank 2 means passing over the record of bank 1.
TEST_F(Gsas, BankChoiceByTofText) {
    const std::string file = "title\nBANK 1 10 1 CONST 1000 10 0 0 STD\n" + Eights(Ramp(10, 1, 1), 10) +
                             "BANK 2 25 3 CONST 2000 4 0 0 STD\n" + Eights(Ramp(25, 50, 1), 10) +
                             "BANK 3 10 1 CONST 3000 10 0 0 STD\n" + Eights(Ramp(10, 9, 0), 10);
    DIFFRACTION_PATTERN_TYPE p;
    Read_Gsas_Pattern(Open(file), p, "TOF2");
    Expect_No_Error();
    ASSERT_EQ(p.Npoints, 25);  // three records of 10, 10 and 5
    EXPECT_EQ(p.X_Min, 2000.0f);  // time of flight: no divisor
    EXPECT_EQ(p.Step, 4.0f);
    EXPECT_EQ(p.Y(1), 50.0f);
    EXPECT_EQ(p.Y(25), 74.0f);
    EXPECT_EQ(p.Sigma(25), 74.0f);
    // The reader stops right after the third record and does not take the next bank's line.
    EXPECT_EQ(Next(units.back()), "BANK 3 10 1 CONST 3000 10 0 0 STD");

    // "TOF " and "TOF" read bank 1; an unreadable bank text reads bank 1.
    for (const char* t : {"TOF ", "TOF", "TOFx"}) {
        DIFFRACTION_PATTERN_TYPE q;
        Read_Gsas_Pattern(Open(file), q, t);
        Expect_No_Error();
        EXPECT_EQ(q.X_Min, 1000.0f) << t;
    }
    struct Missing {
        const char* tof;
        const char* message;
    };
    // The number is written at least two columns wide: 9 gets a blank in front and 123 stands
    // whole. The title is read before the search, so it is set even though the bank is missing.
    for (const auto& m : {Missing{"TOF9", " Error in Intensity file, BANK number:  9 not found!"},
                          Missing{"TOF123", " Error in Intensity file, BANK number: 123 not found!"}}) {
        DIFFRACTION_PATTERN_TYPE q;
        Read_Gsas_Pattern(Open(file), q, m.tof);
        Expect_Error(m.message);
        EXPECT_EQ(q.Title.Trimmed(), "title");
        EXPECT_FALSE(q.Y.Allocated());
    }
}

// The next BANK line stops the reading after 20 points, yet Npoints stays at the declared 30: the
// remaining Y and Sigma are zero and X is still filled. The 3 on the BANK line is no limit on the
// records, as 20 pairs take four records of five.
TEST_F(Gsas, FirstLineBankAndEarlyStop) {
    // The BANK line as line 1 is the title too; 30 declared, 20 given.
    const std::string bank = "BANK 1 30 3 CONST 1000 5 0 0 ESD";
    std::vector<long> ys;
    for (int i = 0; i < 20; ++i) {
        ys.push_back(100 + i);
        ys.push_back(10);
    }
    DIFFRACTION_PATTERN_TYPE p;
    Read_Gsas_Pattern(Open(bank + "\n" + Eights(ys, 10) + "BANK 2 5 1 CONST 0 1 0 0 ESD\n"), p);
    Expect_No_Error();
    EXPECT_EQ(p.Title.Trimmed(), bank);
    ASSERT_EQ(p.Npoints, 30);
    EXPECT_EQ(p.Y(20), 119.0f);
    EXPECT_EQ(p.Sigma(20), 100.0f);  // deviation 10
    EXPECT_EQ(p.Y(21), 0.0f);
    EXPECT_EQ(p.Sigma(30), 0.0f);
    EXPECT_FLOAT_EQ(p.X(30), 10.0f + 29 * 0.05f);
    EXPECT_EQ(Next(units.back()), "BANK 2 5 1 CONST 0 1 0 0 ESD");
}

// With RALF, X is in units of 1/32: 32000 / 32 = 1000 and 320 / 32 = 10. Of four points three
// remain; the fourth X, 1030, is stored but lies past Npoints, so X_Max is 1020. At this interval
// of 10, Y grows by a factor of 100 and the variance by its square.
TEST_F(Gsas, AltRecords) {
    const std::vector<long> x = {32000, 32320, 32640, 32960};
    DIFFRACTION_PATTERN_TYPE p;
    Read_Gsas_Pattern(Open("t\nBANK 1 4 1 RALF 32000 320 0 0 ALT\n" + Alt(x, {5, 6, 7, 8}, {1, 2, 3, 4})), p);
    Expect_No_Error();
    EXPECT_FALSE(p.Constant_Step);
    ASSERT_EQ(p.Npoints, 3);
    EXPECT_EQ(p.X(1), 1000.0f);
    EXPECT_EQ(p.X(4), 1030.0f);
    EXPECT_EQ(p.X_Max, 1020.0f);
    EXPECT_EQ(p.X_Min, 1000.0f);
    EXPECT_EQ(p.Step, 10.0f);
    EXPECT_EQ(p.Y(1), 500.0f);
    EXPECT_EQ(p.Y(3), 700.0f);
    EXPECT_EQ(p.Sigma(2), 40000.0f);  // (2 * 100)^2

    // With CONST the last point is kept, and intensities and deviations are not scaled: Y(2) stays
    // 6 and the fourth variance is 4 * 4 = 16.
    DIFFRACTION_PATTERN_TYPE c;
    Read_Gsas_Pattern(Open("t\nBANK 1 4 1 CONST 32000 320 0 0 ALT\n" + Alt(x, {5, 6, 7, 8}, {1, 2, 3, 4}), "c.dat"), c);
    Expect_No_Error();
    EXPECT_TRUE(c.Constant_Step);
    ASSERT_EQ(c.Npoints, 4);
    EXPECT_EQ(c.X(2), 1010.0f);
    EXPECT_EQ(c.X_Min, 32000.0f);  // BCOEF1 and BCOEF2 as they stand
    EXPECT_EQ(c.Step, 320.0f);
    EXPECT_EQ(c.X_Max, 1030.0f);
    EXPECT_EQ(c.Y(2), 6.0f);
    EXPECT_EQ(c.Sigma(4), 16.0f);

    // One RALF point: no point left, X_Max = X_Min.
    DIFFRACTION_PATTERN_TYPE one;
    Read_Gsas_Pattern(Open("t\nBANK 1 1 1 RALF 32000 320 0 0 ALT\n" + Alt({32000}, {5}, {1}), "one.dat"), one);
    Expect_No_Error();
    EXPECT_EQ(one.Npoints, 0);
    EXPECT_EQ(one.X_Max, one.X_Min);
    // An early stop in RALF records leaves zeros: no interval, no NaN.
    DIFFRACTION_PATTERN_TYPE early;
    // Six points are declared and four given, so the end of the file stops the data. The steps in
    // X past the fourth point must not lead to a NaN or a negative variance.
    Read_Gsas_Pattern(Open("t\nBANK 1 6 1 RALF 32000 320 0 0 ALT\n" + Alt(x, {5, 6, 7, 8}, {1, 2, 3, 4}), "e.dat"), early);
    Expect_No_Error();
    for (int i = 1; i <= early.Npoints; ++i) {
        EXPECT_FALSE(std::isnan(early.Y(i))) << i;
        EXPECT_FALSE(std::isnan(early.Sigma(i))) << i;
        EXPECT_GE(early.Sigma(i), 0.0f) << i;
    }
}

// Npoints and Y separate three stages. A BANK line not found or not complete leaves Npoints at 0.
// A refused count, such as -4, is stored but nothing is allocated. BINTYP and TYPE are judged
// after the allocation, so those cases keep 10 points and a Y of zeros.
TEST_F(Gsas, Failures) {
    const std::string data = Eights(Ramp(10, 1, 1), 10);
    struct Case {
        const char* name;
        std::string text;
        const char* message;
        int32_t npoints;
        bool allocated;
        bool constant_step;
    };
    const Case cases[] = {
        {"BANK on line 8", "t\n2\n3\n4\n5\n6\n7\nBANK 1 10 1 CONST 0 1 0 0 STD\n" + data,
         " => Error in the input GSAS-file: BANK not found!", 0, false, false},
        {"end among lines 1-7", "t\n2\n", " => Error in the input GSAS-file: BANK not found!", 0, false, false},
        {"NCHAN 0", "t\nBANK 1 0 1 CONST 0 1 0 0 STD\n", " Error in Intensity file, check your instr parameter!", 0,
         false, false},
        {"NCHAN -4", "t\nBANK 1 -4 1 CONST 0 1 0 0 STD\n", " Error in Intensity file, check your instr parameter!",
         -4, false, false},
        {"NCHAN 2147483647", "t\nBANK 1 2147483647 1 CONST 0 1 0 0 STD\n" + data,
         " Error in Intensity file, check your instr parameter!", 2147483647, false, false},
        {"STD not CONST", "t\nBANK 1 10 1 RALF 0 1 0 0 STD\n" + data, " => Only BINTYP=CONST is allowed for STD data",
         10, true, true},
        {"ESD not CONST", "t\nBANK 1 10 1 RALF 0 1 0 0 ESD\n" + data, " => Only BINTYP=CONST is allowed for ESD data",
         10, true, false},
        {"ALT neither", "t\nBANK 1 10 1 LOG6 0 1 0 0 ALT\n" + data,
         " =>  Only BINTYP=RALF or CONST is allowed for ALT data", 10, true, false},
        {"unknown TYPE", "t\nBANK 1 10 1 CONST 0 1 0 0 FXYE\n" + data, " => Unknown TYPE in the GSAS BANK line", 10,
         true, false},
        {"five words", "t\nBANK 1 10 1 CONST 0\n" + data, " => Error in the input GSAS-file: incomplete BANK line", 0,
         false, false},
        {"a word that does not read", "t\nBANK 1 ten 1 CONST 0 1 0 0 STD\n" + data,
         " => Error in the input GSAS-file: incomplete BANK line", 0, false, false},
        {"lower-case bank", "t\nbank 1 10 1 CONST 0 1 0 0 STD\n" + data,
         " => Error in the input GSAS-file: BANK not found!", 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DIFFRACTION_PATTERN_TYPE p;
        Read_Gsas_Pattern(Open(c.text), p);
        Expect_Error(c.message);
        EXPECT_EQ(p.Title.Trimmed(), "t");
        EXPECT_EQ(p.Npoints, c.npoints);
        EXPECT_EQ(p.Y.Allocated(), c.allocated);
        EXPECT_EQ(p.Constant_Step, c.constant_step);
        // Y has elements to look at just in the cases that allocated it.
        if (c.allocated) {
            EXPECT_EQ(p.Y(1), 0.0f);
        }
    }
}

}  // namespace
