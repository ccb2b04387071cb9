// Calibration record of the multi-cell powder detectors and the text
// calibration readers of K2C, K3E, K8 and K24.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "tests/support/held_text.h"
#include "tests/support/temp_dir.h"

using namespace vtlo;

namespace {

// Called anew for the cleanup and for every file written, so the code relies on getting the same
// path back each time.
std::filesystem::path temp_dir() { return test_support::Temp_Path("vtlo_calib_"); }
// The initializer registers the cleanup before main runs, as gtest needs environments to be added
// before RUN_ALL_TESTS. gtest owns the object, so it must not be deleted here.
const auto* const cleanup = testing::AddGlobalTestEnvironment(new test_support::Temp_Dir_Cleanup(temp_dir()));

using Lines = std::vector<std::string>;

// An empty list still creates a file, which sets the "empty" cases apart from the "missing" ones.
// The stream is closed by its destructor on return, so the text is on disk before a reader opens
// the path.
std::string write_file(const std::string& name, const Lines& lines) {
    std::filesystem::create_directories(temp_dir());
    std::string path = (temp_dir() / name).string();
    std::ofstream f(path);
    for (const auto& l : lines) f << l << "\n";
    return path;
}

// %g keeps six significant digits, so the exact comparisons in the tests hold only for fixture
// values that fit: 163.75, the last K3E angle, does.
std::string numbers(const std::vector<double>& v) {
    std::string s;
    char buf[64];
    for (double x : v) {
        std::snprintf(buf, sizeof buf, " %g", x);
        s += buf;
    }
    return s;
}

// The last value is a + b * (n - 1), so ramp(25, 10.0, 2.5) ends at 70; a step of 0 gives n equal
// values.
std::vector<double> ramp(int n, double a, double b) {
    std::vector<double> v;
    for (int i = 0; i < n; ++i) v.push_back(a + b * i);
    return v;
}

// ---- Fixtures, one per reader ----

Lines k2c_file() {
    // These indices start at 0 and those of the record at 1: eff[4] and eff[6] are detectors 5 and
    // 7, the two the K2C test treats apart.
    std::vector<double> eff = ramp(25, 1.0, 0.125);
    eff[4] = 0.0;   // stays active
    eff[6] = -0.5;  // inactive, value kept
    return {"K2C calibration of the test", numbers(ramp(25, 10.0, 2.5)), numbers(eff)};
}

// Positions as lines of six and a closing line; the values in order.
void add_six_lines(Lines& l, const std::vector<double>& v) {
    // min cuts the last slice at the end of the values. A length that divides by six gets no
    // shorter closing line; 128 values give 22 lines, a number the offsets in the failure table
    // count on.
    for (std::size_t i = 0; i < v.size(); i += 6)
        l.push_back(numbers(std::vector<double>(v.begin() + static_cast<long>(i),
                                                v.begin() + static_cast<long>(std::min(v.size(), i + 6)))));
}

// Describes a K3E file by its departures from a valid one; the defaults give a file that the
// reader accepts. Clearing a flag removes a whole section together with its heading.
struct K3E_Spec {
    // One line serves two detectors: index i holds detectors 2i + 1 and 2i + 2, so 64 lines cover
    // 128. The first pair, within 0..127, is for the odd detector and the second, within 128..255,
    // for the even one.
    std::vector<std::string> zone_lines = std::vector<std::string>(64, " 0 127 128 255");
    // The argument is the detector number from 1 to 128, not an index from 0. The default block is
    // constant within a detector, 1.5 for the first and 128.5 for the last.
    std::function<std::vector<double>(int)> effic = [](int d) { return ramp(128, 0.5 + d, 0.0); };
    bool positions = true, zones = true, efficiencies = true;
};

// Sections come in the order angles, zones, efficiencies. The title holds none of the words
// "angles", "zones" and "efficiencies", because k3e_replace takes the first line that contains its
// key as the heading.
Lines k3e_file(const K3E_Spec& s = {}) {
    Lines l{"K3E detector calibration"};
    if (s.positions) {
        l.push_back("cell angles of the 128 detectors");
        add_six_lines(l, ramp(128, 5.0, 1.25));
    }
    if (s.zones) {
        l.push_back("active zones");
        for (const auto& z : s.zone_lines) l.push_back(z);
    }
    if (s.efficiencies) {
        l.push_back("efficiencies");
        for (int d = 1; d <= 128; ++d) add_six_lines(l, s.effic(d));
    }
    return l;
}

// Without comments the layout is fixed and the failure table indexes into it: 0 title, 1 angle
// heading, 2 to 10 the banks, 11 efficiency heading, 12 the first efficiency line. A line added
// before those shifts the cases onto other lines.
Lines k8_file(bool comments) {
    Lines l{"K8 banks", "detector angles"};
    for (int d = 1; d <= 9; ++d) {
        if (comments) l.push_back("   # bank " + std::to_string(d));
        if (comments && d == 3) l.push_back("   ");
        l.push_back("   " + std::to_string(d) + " " + std::to_string(0.25 * d));
    }
    l.push_back("cell efficiencies");
    if (comments) l.push_back("# detector cell efficiency");
    // The order is detector, cell, value, the reverse of the table's (cell, detector): " 3 7 -1.5"
    // is checked as effic(7, 3).
    l.push_back(" 1 1 0.5");
    l.push_back(" 9 64 2.0");
    l.push_back(" 3 7 -1.5");
    l.push_back(" 3 8 0.75");
    l.push_back(" 3 8 0.25");  // a later line replaces the earlier one
    return l;
}

// ---- The record ----

// A record never passed to a reader: no name, no sizes, no positions, no
// tables; a copy of a filled record is independent of it.
TEST(Calibration_Record, Reset_State_And_Copies) {
    CALIBRATION_DETECTOR_TYPE cal;
    EXPECT_TRUE(cal.name_instrm.empty());
    EXPECT_EQ(cal.ndet, 0);
    EXPECT_EQ(cal.ncells, 0);
    EXPECT_FALSE(cal.posx_set);
    EXPECT_TRUE(cal.posx.empty());
    EXPECT_TRUE(cal.effic.empty());
    EXPECT_TRUE(cal.active.empty());

    cal.effic = Numor_Table<float>(64, 9, 1.0f);
    cal.effic(64, 9) = 2.0f;
    // (cell, detector) with the cell varying fastest: detector 9's column
    // is the last 64 values.
    EXPECT_EQ(cal.effic.data()[64 * 9 - 1], 2.0f);
    EXPECT_EQ(cal.effic.column(9)[63], 2.0f);
    CALIBRATION_DETECTOR_TYPE copy = cal;
    // Writing to the copy and then reading the original would expose storage shared between the
    // two.
    copy.effic(64, 9) = 3.0f;
    EXPECT_EQ(cal.effic(64, 9), 2.0f);
}

// A record filled by one reader and passed to another keeps nothing.
TEST(Calibration_Record, Reused_Across_Readers_Keeps_Nothing) {
    CALIBRATION_DETECTOR_TYPE cal;
    Read_Calibration_File_K8(write_file("reuse_k8.cal", k8_file(false)), cal);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    // Shows that the first read filled the record; without it the checks for an empty record below
    // could pass with nothing to clear.
    ASSERT_EQ(cal.ndet, 9);
    // This file was never written, so the second reader has no values of its own to store and what
    // remains shows the reset alone. The reset thus happens even when the file cannot be opened.
    Read_Calibration_File_K2C((temp_dir() / "missing.cal").string(), cal);
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_TRUE(cal.posx.empty() && cal.effic.empty() && cal.active.empty());
    EXPECT_EQ(cal.ndet, 0);
    EXPECT_EQ(cal.ncells, 0);
    EXPECT_TRUE(cal.name_instrm.empty());
    EXPECT_FALSE(cal.posx_set);
    EXPECT_FALSE(Calibration_Loaded);
}

// ---- One fixture per reader ----

TEST(Calibration_Readers, K2C) {
    CALIBRATION_DETECTOR_TYPE cal;
    Read_Calibration_File_K2C(write_file("k2c.cal", k2c_file()), cal);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_TRUE(Calibration_Loaded);
    EXPECT_EQ(cal.name_instrm, "K2C");
    EXPECT_EQ(cal.ndet, 25);
    EXPECT_EQ(cal.ncells, 1);
    EXPECT_TRUE(cal.posx_set);
    // Sizes are asserted, not expected, because the loop below indexes these tables and has to be
    // skipped when they are too small.
    ASSERT_EQ(cal.posx.size(), 25u);
    ASSERT_EQ(cal.effic.rows(), 1);
    ASSERT_EQ(cal.effic.cols(), 25);
    for (int j = 1; j <= 25; ++j) {
        // Exact equality is meant: steps of 2.5 and 0.125 are exact in binary, and their decimal
        // text in the file is not rounded.
        EXPECT_EQ(cal.posx[static_cast<std::size_t>(j - 1)], 10.0f + 2.5f * float(j - 1));
        if (j == 5) {
            // K2C keeps efficiencies as read, without inverting them, and only a negative value
            // switches a detector off. Zero stays active, unlike in the K3E and K24 files.
            EXPECT_EQ(cal.effic(1, j), 0.0f);
            EXPECT_TRUE(cal.active(1, j));
        } else if (j == 7) {
            EXPECT_EQ(cal.effic(1, j), -0.5f);
            EXPECT_FALSE(cal.active(1, j));
        } else {
            EXPECT_EQ(cal.effic(1, j), 1.0f + 0.125f * float(j - 1));
            EXPECT_TRUE(cal.active(1, j));
        }
    }
}

TEST(Calibration_Readers, K3E_Zones_And_Efficiencies) {
    K3E_Spec s;
    s.zone_lines[0] = " 0 127 130 200";              // detectors 1 and 2
    // A pair whose start lies above its end names no cell and is not an error: 5 4 empties
    // detector 3 and 130 129 empties detector 4.
    s.zone_lines[1] = " 5 4 130 129 * nothing on";   // detectors 3 and 4: no cell
    s.zone_lines[2] = " 0 127 128 255 * all cells";  // detectors 5 and 6
    s.zone_lines[3] = " 0 63 192 255";               // detectors 7 and 8: halves
    // Detectors 5 and 6: ten lines of six and a closing pair, 62 values.
    const std::vector<double> short_block = ramp(62, 1.0, 1.0);
    // Captures short_block by reference, which is fine as k3e_file calls it while the block is in
    // scope. The reader stores the inverse of these values, so 4.0 is checked as 0.25 and 0.5 as
    // 2.0.
    s.effic = [&](int d) {
        if (d == 5 || d == 6) return short_block;
        if (d == 7) return ramp(128, 0.5, 0.0);
        return ramp(128, 4.0, 0.0);
    };
    CALIBRATION_DETECTOR_TYPE cal;
    Read_Calibration_File_K3E(write_file("k3e.cal", k3e_file(s)), cal);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_TRUE(Calibration_Loaded);
    EXPECT_EQ(cal.name_instrm, "K3E");
    ASSERT_EQ(cal.ndet, 128);
    ASSERT_EQ(cal.ncells, 128);
    EXPECT_TRUE(cal.posx_set);
    EXPECT_EQ(cal.posx[0], 5.0f);
    EXPECT_EQ(cal.posx[127], 5.0f + 1.25f * 127);  // 21 lines of six and one of two

    for (int c = 1; c <= 128; ++c) {
        SCOPED_TRACE(c);
        // detector 1: every cell; detector 2: cells 56 to 126
        EXPECT_TRUE(cal.active(c, 1));
        EXPECT_EQ(cal.effic(c, 1), 0.25f);
        // Even detectors run backwards: zone number z is cell 256 - z. The zone 130..200 thus
        // gives cells 256 - 200 = 56 to 256 - 130 = 126. For odd detectors it is z + 1, so 0..63
        // gives cells 1 to 64.
        const bool in2 = c >= 56 && c <= 126;
        EXPECT_EQ(bool(cal.active(c, 2)), in2);
        EXPECT_EQ(cal.effic(c, 2), in2 ? 0.25f : -1.0f);
        // detectors 3 and 4: no cell; outside every zone -1.0
        EXPECT_FALSE(cal.active(c, 3));
        EXPECT_FALSE(cal.active(c, 4));
        EXPECT_EQ(cal.effic(c, 3), -1.0f);
        // detector 5: 62 values then 66 of 1.0; detector 6 reversed (its cell
        // 128 takes the first value)
        const float v5 = c <= 62 ? 1.0f / float(c) : 1.0f;
        EXPECT_EQ(cal.effic(c, 5), v5);
        // The efficiencies of an even detector are reversed in the same way as its zones: value k
        // of the block goes to cell 129 - k, so the 62 values fill cells 128 down to 67 and cells
        // 1 to 66 stay at 1.0.
        EXPECT_EQ(cal.effic(129 - c, 6), v5);
        EXPECT_TRUE(cal.active(c, 5) && cal.active(c, 6));
        // detector 7: 0.5 becomes 2.0, cells 1 to 64 active
        EXPECT_EQ(bool(cal.active(c, 7)), c <= 64);
        EXPECT_EQ(cal.effic(c, 7), c <= 64 ? 2.0f : -1.0f);
        // detector 8: zone 192..255 is cells 1 to 64 of the even detector
        EXPECT_EQ(bool(cal.active(c, 8)), c <= 64);
    }
}

// A zero efficiency inside a zone switches the cell off and keeps the value
// only until the inactive cells get -1.0.
TEST(Calibration_Readers, K3E_Zero_Efficiency) {
    K3E_Spec s;
    s.effic = [](int d) {
        auto v = ramp(128, 2.0, 0.0);
        // Detector 1 is odd and so not reversed, which makes v[9] its cell 10.
        if (d == 1) v[9] = 0.0;
        return v;
    };
    CALIBRATION_DETECTOR_TYPE cal;
    Read_Calibration_File_K3E(write_file("k3e_zero.cal", k3e_file(s)), cal);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_FALSE(cal.active(10, 1));
    EXPECT_EQ(cal.effic(10, 1), -1.0f);
    // The neighbour is unaffected and holds the inverse of 2.0.
    EXPECT_EQ(cal.effic(11, 1), 0.5f);
}

TEST(Calibration_Readers, K8_With_And_Without_Comment_Lines) {
    for (bool comments : {false, true}) {
        SCOPED_TRACE(comments);
        CALIBRATION_DETECTOR_TYPE cal;
        // Goes through the dispatcher with a lower-case instrument name and blanks after the path;
        // both have to be accepted, and the record still gets the name "K8".
        Read_Calibration_File(write_file("k8.cal", k8_file(comments)) + "  ", "k8", cal);
        ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
        EXPECT_TRUE(Calibration_Loaded);
        EXPECT_EQ(cal.name_instrm, "K8");
        ASSERT_EQ(cal.ndet, 9);
        ASSERT_EQ(cal.ncells, 64);
        EXPECT_TRUE(cal.posx_set);
        for (int d = 1; d <= 9; ++d) EXPECT_EQ(cal.posx[static_cast<std::size_t>(d - 1)], 0.25f * float(d));
        EXPECT_EQ(cal.effic(1, 1), 0.5f);
        EXPECT_EQ(cal.effic(64, 9), 2.0f);
        // A negative value switches the cell off but is kept as read, neither inverted nor
        // replaced by -1.0 as K3E does.
        EXPECT_EQ(cal.effic(7, 3), -1.5f);
        EXPECT_FALSE(cal.active(7, 3));
        EXPECT_EQ(cal.effic(8, 3), 0.25f);
        EXPECT_EQ(cal.effic(2, 1), 1.0f);  // named by no line
        // Counting over all 576 cells shows that no cell besides (7, 3) was switched off, which
        // the single checks above could not.
        int inactive = 0;
        for (int d = 1; d <= 9; ++d)
            for (int c = 1; c <= 64; ++c) inactive += !cal.active(c, d);
        EXPECT_EQ(inactive, 1);
    }
}

TEST(Calibration_Readers, K24_Example_And_Cell_Order) {
    CALIBRATION_DETECTOR_TYPE cal;
    // The count comes from the parentheses in the title. Positions may spread over several lines,
    // and commas and blanks both separate values. The blank after the instrument name is dropped.
    Read_Calibration_File(write_file("k24.cal", {"K24 multidetector (3)", "10.0 12.5", "20.0", "0.5, 0 2"}), "K24 ",
                          cal);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_TRUE(Calibration_Loaded);
    EXPECT_EQ(cal.name_instrm, "K24");
    EXPECT_EQ(cal.ndet, 3);
    EXPECT_EQ(cal.ncells, 1);
    EXPECT_TRUE(cal.posx_set);
    EXPECT_EQ(cal.posx, (std::vector<float>{10.0f, 12.5f, 20.0f}));
    // K24 efficiencies are stored inverted: 0.5 becomes 2.0 and 2 becomes 0.5. A zero stays 0.0
    // and switches the cell off, where K3E would leave -1.0.
    EXPECT_EQ(cal.effic(1, 1), 2.0f);
    EXPECT_EQ(cal.effic(1, 2), 0.0f);
    EXPECT_EQ(cal.effic(1, 3), 0.5f);
    EXPECT_TRUE(cal.active(1, 1));
    EXPECT_FALSE(cal.active(1, 2));
    EXPECT_TRUE(cal.active(1, 3));
    // The positions already rise, so the order is the identity; the second file below is the one
    // that tests the sorting.
    EXPECT_EQ(Cell_Order, (std::vector<int32_t>{1, 2, 3}));

    Read_Calibration_File_K24(write_file("k24b.cal", {"cells (3) of a test", "3.0 1.0 2.0", "1 1 1"}), cal);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    // Cell_Order lists cell numbers, counted from 1, by rising position: 1.0 is cell 2, 2.0 is
    // cell 3 and 3.0 is cell 1. The ranks of the cells would read 3, 1, 2 instead, so the two
    // meanings cannot be confused here.
    EXPECT_EQ(Cell_Order, (std::vector<int32_t>{2, 3, 1}));
}

// ---- Failures ----

enum class Tables { None, Kept };

// One row of the failure table: the input, the exact message and the state the record is left in.
struct Fail_Case {
    const char* what;
    const char* instrument;  // through Read_Calibration_File
    std::function<Lines()> file;  // no file when empty
    std::string msg;              // "<file>" stands for the path
    // None expects all three tables to be empty. Kept expects them sized to ndet and ncells,
    // whatever values they hold.
    Tables tables;
    // Tells how far the reader got: it is true in the rows where the positions were complete and a
    // later section failed.
    bool posx_set;
};

// Takes the lines by value, so the caller's fixture stays intact for the next case. The index is
// not checked and has to lie within the file.
Lines with_line(Lines l, std::size_t at, const std::string& text) {
    l[at] = text;
    return l;
}

// The offset counts from the heading that contains the key, so 1 is the first data line of that
// section. With insert the text goes in before the line at that offset and the rest moves down;
// otherwise it takes that line's place. A key that is not found returns the valid file unchanged,
// and the failure case would then fail.
Lines k3e_replace(const std::string& key, int offset, const std::string& text, bool insert = false) {
    Lines l = k3e_file();
    for (std::size_t i = 0; i < l.size(); ++i)
        if (l[i].find(key) != std::string::npos) {
            if (insert)
                l.insert(l.begin() + static_cast<long>(i) + offset, text);
            else
                l[i + static_cast<std::size_t>(offset)] = text;
            break;
        }
    return l;
}

TEST(Calibration_Readers, Failure_Table) {
    const std::string k2c_pos = " Problems reading Positions of Detectors for K2C Instrument";
    const std::string k2c_eff = " Problems reading Efficiency values for Detectors of K2C Instrument";
    const std::string k3e_pos = " Problems reading Angles positions for Detectors in K3E Instrument";
    const std::string k3e_zon = " Problems reading Zones values for Detectors in K3E Instrument";
    const std::string k3e_act = " Problems reading active zones for Detectors in K3E Instrument";
    const std::string k3e_eff = " Problems reading Efficiencies values for Detectors in K3E Instrument";
    const std::string k8_pos = " Problems reading Angles positions for Detectors in K8 Instrument";
    const std::string k8_eff = " Problems reading Efficiencies values for Detectors in K8 Instrument";
    const std::string k24_pts = " Problem reading the number of points of the K24 detector in calibration file: <file>";
    const std::string k24_pos = " Problem reading cell positions of K24 detector in calibration file: <file>";
    const std::string k24_eff = " Problem reading efficiencies of K24 detector in calibration file: <file>";
    auto k2c = [] { return k2c_file(); };
    // One value short of and one above the 25 that K2C requires; both have to be refused, so a
    // surplus is not cut off silently.
    const std::string n24 = numbers(ramp(24, 1, 1)), n26 = numbers(ramp(26, 1, 1));
    Lines k8 = k8_file(false);
    // The inner lambda copies its captures because at and t are parameters of the outer one and
    // are gone by the time the test loop calls it.
    auto k8_with = [&](std::size_t at, const std::string& t) { return [=] { return with_line(k8, at, t); }; };
    // Two K3E rows overrun 128 by arithmetic. For the positions, offset 22 is the closing pair,
    // and six values there give 21 * 6 + 6 = 132. For the efficiencies, an inserted line of six
    // makes 22 full lines, again 132, before the pair is reached. K8 rows expect empty tables
    // after any failure, while K2C and K3E rows keep theirs once the file has yielded a line.
    const std::vector<Fail_Case> cases = {
        {"unknown instrument K9", "K9", k2c, " Problems reading Calibration File for K9 Instrument", Tables::None, false},
        {"leading blank", " K8", k2c, " Problems reading Calibration File for  K8 Instrument", Tables::None, false},
        {"lower-case name kept", "k9 ", k2c, " Problems reading Calibration File for k9 Instrument", Tables::None, false},
        {"K2C missing", "K2C", {}, " Problems reading Calibration File for K2C Instrument", Tables::None, false},
        {"K3E missing", "K3E", {}, " Problems reading Calibration File for K3E Instrument", Tables::None, false},
        {"K8 missing", "K8", {}, " Problems reading Calibration File for K8 Instrument", Tables::None, false},
        {"K2C empty", "K2C", [] { return Lines{}; }, " Problems reading Calibration File for K2C Instrument",
         Tables::None, false},
        {"K2C 24 positions", "K2C", [&] { return with_line(k2c_file(), 1, n24); }, k2c_pos, Tables::Kept, false},
        {"K2C 26 positions", "K2C", [&] { return with_line(k2c_file(), 1, n26); }, k2c_pos, Tables::Kept, false},
        {"K2C 24 efficiencies", "K2C", [&] { return with_line(k2c_file(), 2, n24); }, k2c_eff, Tables::Kept, true},
        {"K2C 26 efficiencies", "K2C", [&] { return with_line(k2c_file(), 2, n26); }, k2c_eff, Tables::Kept, true},
        {"K2C one line", "K2C", [] { return Lines{"title"}; }, k2c_pos, Tables::Kept, false},
        {"K2C two lines", "K2C", [] { return Lines{k2c_file()[0], k2c_file()[1]}; }, k2c_eff, Tables::Kept, true},
        {"K3E no angles", "K3E", [] { K3E_Spec s; s.positions = false; return k3e_file(s); }, k3e_pos, Tables::Kept,
         false},
        {"K3E positions line without numbers", "K3E", [] { return k3e_replace("angles", 3, "  "); }, k3e_pos,
         Tables::Kept, false},
        {"K3E positions line of seven", "K3E", [] { return k3e_replace("angles", 1, numbers(ramp(7, 1, 1))); },
         k3e_pos, Tables::Kept, false},
        {"K3E positions past 128", "K3E", [] { return k3e_replace("angles", 22, numbers(ramp(6, 1, 1))); }, k3e_pos,
         Tables::Kept, false},
        {"K3E no zones", "K3E", [] { K3E_Spec s; s.zones = false; return k3e_file(s); }, k3e_zon, Tables::Kept, true},
        {"K3E zone of three", "K3E", [] { return k3e_replace("zones", 5, " 0 127 128"); }, k3e_act, Tables::Kept,
         true},
        {"K3E zone b 128", "K3E", [] { return k3e_replace("zones", 5, " 0 128 128 255"); }, k3e_act, Tables::Kept,
         true},
        {"K3E zone a -1", "K3E", [] { return k3e_replace("zones", 5, " -1 127 128 255"); }, k3e_act, Tables::Kept,
         true},
        {"K3E zone c 127", "K3E", [] { return k3e_replace("zones", 5, " 0 127 127 255"); }, k3e_act, Tables::Kept,
         true},
        {"K3E zone d 256", "K3E", [] { return k3e_replace("zones", 5, " 0 127 128 256"); }, k3e_act, Tables::Kept,
         true},
        {"K3E zone of seven", "K3E", [] { return k3e_replace("zones", 5, numbers(ramp(7, 0, 1))); }, k3e_act,
         Tables::Kept, true},
        {"K3E 63 zone lines", "K3E",
         [] {
             K3E_Spec s;
             s.zone_lines.pop_back();
             // Without this section the file ends after the 63rd zone line, so the reader meets
             // the end of the file and not a heading where a zone is due.
             s.efficiencies = false;
             Lines l = k3e_file(s);
             return l;
         },
         k3e_act, Tables::Kept, true},
        {"K3E no efficiencies", "K3E", [] { K3E_Spec s; s.efficiencies = false; return k3e_file(s); }, k3e_eff,
         Tables::Kept, true},
        {"K3E efficiency line of three", "K3E", [] { return k3e_replace("efficiencies", 4, " 1 2 3"); }, k3e_eff,
         Tables::Kept, true},
        {"K3E efficiency line without numbers", "K3E", [] { return k3e_replace("efficiencies", 4, ""); }, k3e_eff,
         Tables::Kept, true},
        {"K3E efficiency block past 128", "K3E",
         [] { return k3e_replace("efficiencies", 1, numbers(ramp(6, 1, 1)), true); }, k3e_eff, Tables::Kept, true},
        {"K8 no angles", "K8", k8_with(1, "detector positions"), k8_pos, Tables::None, false},
        {"K8 position line of three", "K8", k8_with(3, " 2 0.5 7"), k8_pos, Tables::None, false},
        {"K8 position line of seven", "K8", k8_with(3, numbers(ramp(7, 1, 1))), k8_pos, Tables::None, false},
        {"K8 no effic", "K8", k8_with(11, "cell values"), k8_eff, Tables::None, false},
        {"K8 efficiency line of two", "K8", k8_with(12, " 1 1"), k8_eff, Tables::None, false},
        {"K8 detector 10", "K8", k8_with(12, " 10 1 1.0"), k8_eff, Tables::None, false},
        {"K8 detector 0", "K8", k8_with(12, " 0 1 1.0"), k8_eff, Tables::None, false},
        {"K8 cell 65", "K8", k8_with(12, " 1 65 1.0"), k8_eff, Tables::None, false},
        {"K8 cell 0", "K8", k8_with(12, " 1 0 1.0"), k8_eff, Tables::None, false},
        {"K24 missing", "K24", {}, " Problems reading Calibration File: <file>, for K24 Instrument", Tables::None,
         false},
        {"K24 empty", "K24", [] { return Lines{}; }, k24_pts, Tables::None, false},
        {"K24 no parentheses", "K24", [] { return Lines{"cells 3", "1 2 3", "1 1 1"}; }, k24_pts, Tables::None,
         false},
        {"K24 ) before (", "K24", [] { return Lines{"cells )3(", "1 2 3", "1 1 1"}; }, k24_pts, Tables::None, false},
        {"K24 not a number", "K24", [] { return Lines{"cells (three)", "1 2 3", "1 1 1"}; }, k24_pts, Tables::None,
         false},
        {"K24 zero cells", "K24", [] { return Lines{"cells (0)", "1 2 3", "1 1 1"}; }, k24_pts, Tables::None, false},
        {"K24 too many cells", "K24", [] { return Lines{"cells (1000001)", "1"}; }, k24_pts, Tables::None, false},
        {"K24 too few positions", "K24", [] { return Lines{"cells (4)", "1 2 3"}; }, k24_pos, Tables::Kept, false},
        {"K24 bad position", "K24", [] { return Lines{"cells (3)", "1 x 3", "1 1 1"}; }, k24_pos, Tables::Kept,
         false},
        {"K24 too few efficiencies", "K24", [] { return Lines{"cells (3)", "1 2 3", "1 1"}; }, k24_eff, Tables::Kept,
         true},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The index advances for every row, also for those without a file, so a "missing" row
        // never finds a file written by another row.
        std::string path = (temp_dir() / ("fail_" + std::to_string(index++) + ".cal")).string();
        if (c.file) path = write_file(std::filesystem::path(path).filename().string(), c.file());
        CALIBRATION_DETECTOR_TYPE cal;
        // Both globals get a value no reader would leave by chance, so the checks below can tell
        // "cleared" from "not touched". Set again for each row, since the previous one may have
        // changed them.
        Calibration_Loaded = true;
        Cell_Order = {7};
        Read_Calibration_File(path, c.instrument, cal);
        std::string msg = c.msg;
        if (auto at = msg.find("<file>"); at != std::string::npos) msg.replace(at, 6, path);
        EXPECT_EQ(Lib_Error.ierr, 1);
        EXPECT_TRUE(Lib_Error.flag);
        EXPECT_EQ(Lib_Error.msg, test_support::Held(msg, Err_Text_Len));  // as the record holds it
        // These rows are recognised by their description, so rewording one of them changes what is
        // expected of Calibration_Loaded. They also show that trailing blanks of the name are
        // dropped while a leading blank is not.
        const bool unknown = std::string(c.what).find("unknown") == 0 || std::string(c.what) == "leading blank" ||
                             std::string(c.what) == "lower-case name kept";
        EXPECT_EQ(Calibration_Loaded, unknown);  // an unknown instrument does not touch it
        EXPECT_EQ(cal.posx_set, c.posx_set);
        if (c.tables == Tables::None) {
            EXPECT_TRUE(cal.posx.empty() && cal.effic.empty() && cal.active.empty());
        } else {
            // Checks shapes, not values: a failed read may leave sized tables that are only partly
            // filled. The last check keeps a record with no sizes at all from passing.
            EXPECT_EQ(cal.posx.size(), static_cast<std::size_t>(cal.ndet));
            EXPECT_EQ(cal.effic.cols(), cal.ndet);
            EXPECT_EQ(cal.active.rows(), cal.ncells);
            EXPECT_GT(cal.ndet, 0);
        }
        // the K24 reader sizes Cell_Order once it knows the count
        if (c.instrument == std::string("K24") && c.tables == Tables::Kept)
            EXPECT_EQ(Cell_Order.size(), static_cast<std::size_t>(cal.ndet));
        else
            EXPECT_EQ(Cell_Order, std::vector<int32_t>{7});
    }
}

// What a failure leaves in the tables: the K2C positions read before a bad
// efficiency line, the K3E positions and zones before a bad efficiency line.
TEST(Calibration_Readers, Tables_Kept_After_A_Failure) {
    CALIBRATION_DETECTOR_TYPE cal;
    Read_Calibration_File_K2C(write_file("k2c_kept.cal", with_line(k2c_file(), 2, "1 2")), cal);
    ASSERT_EQ(Lib_Error.ierr, 1);
    // The last position is there, so the whole positions line was stored before the bad line was
    // met.
    EXPECT_EQ(cal.posx[24], 10.0f + 2.5f * 24);
    EXPECT_EQ(cal.effic(1, 1), 1.0f);
    // Uses the record left by the failed K2C read. The very first efficiency line is the bad one,
    // so no efficiency block is completed.
    Read_Calibration_File_K3E(write_file("k3e_kept.cal", k3e_replace("efficiencies", 1, "1 2 3")), cal);
    ASSERT_EQ(Lib_Error.ierr, 1);
    EXPECT_EQ(cal.posx[127], 5.0f + 1.25f * 127);
    EXPECT_TRUE(cal.active(1, 1));
    EXPECT_EQ(cal.effic(1, 1), 1.0f);  // not yet inverted
}

// A word that is not a number ends Get_Num's reading with its own report;
// when the count is still the one required the reader goes on, and the K3E
// reader then stops at its next test of the error record.
TEST(Calibration_Readers, Stale_Get_Num_Error) {
    // The blank at the end belongs to the message, and the comparison is exact.
    const std::string get_num = "The variable cannot be computed as a number in GET_NUM ";
    CALIBRATION_DETECTOR_TYPE cal;
    // last zone line: four numbers and a word
    K3E_Spec s;
    // It has to be the last zone line: on an earlier one, the Get_Num call for the next line would
    // replace the report. The four numbers are complete, so the zone itself is accepted.
    s.zone_lines[63] = " 0 127 128 255 abc";
    Read_Calibration_File_K3E(write_file("k3e_word.cal", k3e_file(s)), cal);
    EXPECT_EQ(Lib_Error.ierr, 1);
    // The flag tells this report apart from a reader's own: the rows of the failure table have it
    // set along with ierr 1.
    EXPECT_FALSE(Lib_Error.flag);
    EXPECT_EQ(Lib_Error.msg, get_num);
    EXPECT_FALSE(Calibration_Loaded);
    // Detector 128 is the even one of the last line, so the line with the word took effect as
    // well.
    EXPECT_TRUE(cal.active(1, 128));     // the zones were set
    // Reading the first block would have left the inverse of 1.5 here.
    EXPECT_EQ(cal.effic(1, 1), 1.0f);    // the efficiencies were not read

    // a word on a positions line is forgotten by the next Get_Num
    Read_Calibration_File_K3E(write_file("k3e_word2.cal", k3e_replace("angles", 1, " 1 2 3 4 5 6 x")), cal);
    EXPECT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_TRUE(Calibration_Loaded);
    // The replaced line was used, as the fixture itself has 5 + 1.25 * 5 = 11.25 here. The next
    // check shows that the line after it followed on at the seventh detector.
    EXPECT_EQ(cal.posx[5], 6.0f);
    EXPECT_EQ(cal.posx[6], 5.0f + 1.25f * 6);

    // K2C: a word after the 25 efficiencies stays reported after a complete read
    Read_Calibration_File_K2C(write_file("k2c_word.cal", with_line(k2c_file(), 2, numbers(ramp(25, 1, 0)) + " x")),
                              cal);
    // Loaded and ierr 1 occur together here: the efficiencies are the last thing read, so no later
    // Get_Num call clears the report. A caller that looks at ierr alone would take this complete
    // record for a failed one.
    EXPECT_TRUE(Calibration_Loaded);
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_EQ(Lib_Error.msg, get_num);
}

}  // namespace
