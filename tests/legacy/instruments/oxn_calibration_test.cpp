// Calibration files of the multidetector powder instruments: the K2C, K3E,
// K8 and K24 readers on small files made here, every failure with its
// message and what the record holds afterwards, and the dispatch by
// instrument name.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"
#include "legacy/runtime/vtlo_units.h"
#include "tests/support/held_text.h"
#include "tests/support/temp_dir.h"

using namespace vtlo_legacy;
using test_support::Held_Trimmed;

namespace {

std::string msg() { return std::string(Instrm_Error_Message.Trimmed()); }

// Every line gets a newline, the last one too, so joined blocks can be put one after another
// without running together.
std::string join(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

// n numbers first, first + step, ... separated by blanks.
std::string run(int n, double first, double step = 1.0) {
    // std::to_string writes six decimals, so run(3, 10.0, 2.0) gives "10.000000 12.000000
    // 14.000000". Finer steps would be rounded away in the file.
    std::string s;
    for (int k = 0; k < n; ++k) s += (k ? " " : "") + std::to_string(first + k * step);
    return s;
}

// True only for a record with blank name, zero sizes and empty arrays, the state expected when a
// calibration file is missing or empty.
bool reset_record(const CALIBRATION_DETECTOR_TYPE& c) {
    return c.name.Blank() && c.ndet == 0 && c.npoints == 0 && c.posx.empty() && c.effic.size() == 0 &&
           c.active.size() == 0;
}

// A record holding something, so that each reader's reset shows.
CALIBRATION_DETECTOR_TYPE held() {
    CALIBRATION_DETECTOR_TYPE c;
    c.name = "OLD";
    c.ndet = 3;
    c.npoints = 2;
    c.posx = {1, 2, 3};
    c.effic = vtlo::Col_Matrix<float>(2, 3, 5.0f);
    c.active = vtlo::Col_Matrix<int32_t>(2, 3, 1);
    return c;
}

// How a failed read leaves the record. With reset everything is cleared; with kept the name, sizes
// and arrays of the new instrument remain; with released the name and sizes remain but the three
// arrays are empty.
enum class After { reset, kept, released };

// Gives each test its own temporary folder, with write() to put a calibration file there and
// expect_failure() to check what a failed read leaves.
struct Calibration : testing::Test {
    test_support::Temp_Dir tmp{"oxn_calib_"};
    std::string write(const std::string& text, const std::string& name = "calib.dat") {
        const std::string p = tmp.file(name);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a reader opens it. Writing again under the same name replaces the
        // content, which lets loops reuse calib.dat. Binary mode keeps the newlines as they are
        // given.
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    // After a failed read: the flag, the message and the record's state.
    void expect_failure(const CALIBRATION_DETECTOR_TYPE& c, const std::string& message, After after,
                        const std::string& name, int32_t ndet, int32_t npoints) {
        EXPECT_TRUE(Instrm_Error);
        EXPECT_EQ(msg(), message);
        // For reset the name and sizes passed in are not looked at, since reset_record() already
        // demands blank and zero.
        if (after == After::reset) {
            EXPECT_TRUE(reset_record(c));
            return;
        }
        EXPECT_EQ(c.name, name);
        EXPECT_EQ(c.ndet, ndet);
        EXPECT_EQ(c.npoints, npoints);
        if (after == After::released) {
            EXPECT_TRUE(c.posx.empty());
            EXPECT_EQ(c.effic.size(), 0u);
            EXPECT_EQ(c.active.size(), 0u);
        } else {
            EXPECT_EQ(c.posx.size(), std::size_t(ndet));
            // Efficiencies and active flags have one row per point and one column per detector, so
            // element (p, d) is point p of detector d.
            EXPECT_EQ(c.effic.rows(), npoints);
            EXPECT_EQ(c.effic.cols(), ndet);
            EXPECT_EQ(c.active.rows(), npoints);
            EXPECT_EQ(c.active.cols(), ndet);
        }
    }
};

// ---- K2C ---------------------------------------------------------------------

std::string k2c(const std::string& pos, const std::string& eff, const std::string& more = "") {
    return "K2C calibration, cycle 3\n" + pos + "\n" + eff + "\n" + more;
}

TEST_F(Calibration, K2cReadsPositionsAndEfficiencies) {
    // efficiencies 0.5 .. : detector 4 exactly 0.0, detector 7 -0.5; text after
    // the 25 positions ends the scan; a fourth line is never read
    std::string eff;
    // The values are written as short text rather than through run(), so that exactly 0.0 and -0.5
    // stand in the file at detectors 4 and 7.
    for (int d = 1; d <= 25; ++d) eff += (d > 1 ? " " : "") + std::string(d == 4 ? "0.0" : d == 7 ? "-0.5" : "1.25");
    const std::string p = write(k2c(run(25, 10.0, 2.0) + " degrees", eff, "not numbers at all, 1 2\n"));
    CALIBRATION_DETECTOR_TYPE c = held();
    Legacy_Read_Calibration_File_K2C(p, c);
    ASSERT_FALSE(Instrm_Error) << msg();
    EXPECT_TRUE(Instrm_Error_Message.Blank());
    // Str() gives the name with its padding, twelve characters in all; the comparisons with c.name
    // elsewhere do not show the width.
    EXPECT_EQ(c.name.Str(), "K2C" + std::string(9, ' '));
    EXPECT_EQ(c.ndet, 25);
    EXPECT_EQ(c.npoints, 1);
    ASSERT_EQ(c.posx.size(), 25u);
    ASSERT_EQ(c.effic.rows(), 1);
    ASSERT_EQ(c.effic.cols(), 25);
    for (int d = 1; d <= 25; ++d) {
        EXPECT_FLOAT_EQ(c.posx[std::size_t(d - 1)], 10.0f + 2.0f * float(d - 1));
        const float want = d == 4 ? 0.0f : d == 7 ? -0.5f : 1.25f;
        EXPECT_EQ(c.effic(1, d), want);
        // Only a negative efficiency switches a K2C detector off: detector 4 with 0.0 stays
        // active. The K24 test expects the opposite for 0.0.
        EXPECT_EQ(c.active(1, d), d == 7 ? 0 : 1) << d;
    }
}

TEST_F(Calibration, K2cFailures) {
    const std::string pos_msg = " Problems reading Positions of Detectors for K2C Instrument";
    const std::string eff_msg = " Problems reading Efficiency values for Detectors of K2C Instrument";
    const std::string ok25 = run(25, 1.0);
    struct Case {
        const char* what;
        std::string text;  // file content; "-" for no file at all
        std::string message;
        After after;
        bool positions_read;  // posx holds line 2
    };
    const Case cases[] = {
        {"missing file", "-", " Problems reading Calibration File for K2C Instrument", After::reset, false},
        {"empty file", "", " Problems reading Calibration File for K2C Instrument", After::reset, false},
        {"title only", "title\n", pos_msg, After::kept, false},
        {"no efficiency line", "title\n" + ok25 + "\n", eff_msg, After::kept, true},
        {"24 positions", k2c(run(24, 1.0), ok25), pos_msg, After::kept, false},
        {"26 positions", k2c(run(26, 1.0), ok25), pos_msg, After::kept, false},
        {"commas", k2c("1.0,2.0,3.0", ok25), pos_msg, After::kept, false},
        {"text first", k2c("pos " + ok25, ok25), pos_msg, After::kept, false},
        {"24 efficiencies", k2c(ok25, run(24, 1.0)), eff_msg, After::kept, true},
        {"26 efficiencies", k2c(ok25, run(26, 1.0)), eff_msg, After::kept, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::string p = k.text == "-" ? tmp.file("none.dat") : write(k.text);
        CALIBRATION_DETECTOR_TYPE c = held();
        Legacy_Read_Calibration_File_K2C(p, c);
        expect_failure(c, k.message, k.after, "K2C", 25, 1);
        // After a reset the arrays are empty, so the element checks below would index out of
        // range.
        if (k.after != After::kept) continue;
        for (int d = 1; d <= 25; ++d) {
            EXPECT_EQ(c.posx[std::size_t(d - 1)], k.positions_read ? float(d) : 0.0f);
            EXPECT_EQ(c.effic(1, d), 1.0f);
            EXPECT_EQ(c.active(1, d), 1);
        }
    }
}

// ---- K3E ---------------------------------------------------------------------

// A K3E file: each block as its list of data lines after its keyword line.
struct K3e_File {
    // The lists and keywords stay open to change until text() is called, so a failure case can
    // spoil one detail of an otherwise good file.
    std::vector<std::string> angles, zones, effic;
    // text() puts these words at different places in their lines, because the reader has to find
    // them anywhere in a line. Case and full spelling count: "Angles" and "effic" are not found.
    std::string angles_key = "angles", zones_key = "zones", effic_key = "efficiencies";
    std::string text() const {
        std::vector<std::string> l = {"K3E calibration"};
        l.push_back("positions: " + angles_key);
        l.insert(l.end(), angles.begin(), angles.end());
        l.push_back("--- " + zones_key);
        l.insert(l.end(), zones.begin(), zones.end());
        l.push_back(effic_key + " follow");
        l.insert(l.end(), effic.begin(), effic.end());
        return join(l);
    }
};

// The lines of six and the closing pair holding the values first, first + 1, ...
std::vector<std::string> six_and_two(int sixes, double first) {
    // With 21 lines of six this makes 21 x 6 + 2 = 128 values, one full K3E detector; the pair
    // holds first + 126 and first + 127.
    std::vector<std::string> l;
    for (int k = 0; k < sixes; ++k) l.push_back(run(6, first + 6 * k));
    l.push_back(run(2, first + 6 * sixes));
    return l;
}

// Positions 0.5, 1.5, ... (21 lines of six and a pair), every zone whole,
// detector d's efficiencies 1..128 (odd) or their values as given per point.
K3e_File k3e_full() {
    K3e_File f;
    f.angles = six_and_two(21, 0.5);
    // One zone line serves two detectors: line l gives start and end for detector 2l - 1 within 1
    // to 128, then for detector 2l within 129 to 256. So 64 lines cover the 128 detectors.
    for (int l = 1; l <= 64; ++l) f.zones.push_back("1 128 129 256");
    for (int d = 1; d <= 128; ++d) {
        // Each detector takes 22 lines, so detector d starts at index 22(d - 1) of effic. Tests
        // that replace lines of one detector count on this.
        auto det = six_and_two(21, 1.0);
        f.effic.insert(f.effic.end(), det.begin(), det.end());
    }
    return f;
}

TEST_F(Calibration, K3eBlocksZonesAndEfficiencies) {
    K3e_File f = k3e_full();
    f.zones[1] = "10 120 140 250";            // detectors 3 and 4
    f.zones[2] = "  20.7 10 200 129";        // detectors 5 and 6: both ranges empty
    f.effic[0] = "1 2 -1.0 4 5 6";             // detector 1 point 3 at -1.0
    // detector 3 closed after ten lines of six: 62 values, the rest 1.0
    std::vector<std::string> short3 = six_and_two(10, 1.0);
    // Indices 44 to 65 are the 22 lines of detector 3. They give way to 11 lines, ten of six and a
    // pair. The line of two closes the detector, so the following lines still belong to detector
    // 4.
    f.effic.erase(f.effic.begin() + 44, f.effic.begin() + 66);
    f.effic.insert(f.effic.begin() + 44, short3.begin(), short3.end());
    const std::string p = write(f.text());
    CALIBRATION_DETECTOR_TYPE c = held();
    Legacy_Read_Calibration_File_K3E(p, c);
    ASSERT_FALSE(Instrm_Error) << msg();
    EXPECT_EQ(c.name, "K3E");
    EXPECT_EQ(c.ndet, 128);
    EXPECT_EQ(c.npoints, 128);
    ASSERT_EQ(c.effic.rows(), 128);
    ASSERT_EQ(c.effic.cols(), 128);
    for (int d = 1; d <= 128; ++d) EXPECT_EQ(c.posx[std::size_t(d - 1)], float(d) - 0.5f);
    // detector 1 in file order, detector 2 reversed along the pair
    for (int p2 = 1; p2 <= 128; ++p2) {
        EXPECT_EQ(c.effic(p2, 1), p2 == 3 ? -1.0f : float(p2));
        // Even detectors are stored backwards: the k-th value in the file goes to point 129 - k,
        // so the file's first value 1 ends up at point 128.
        EXPECT_EQ(c.effic(p2, 2), float(129 - p2));
    }
    EXPECT_EQ(c.effic(1, 2), 128.0f);
    EXPECT_EQ(c.effic(128, 2), 1.0f);
    for (int p3 = 1; p3 <= 128; ++p3) EXPECT_EQ(c.effic(p3, 3), p3 <= 62 ? float(p3) : 1.0f) << p3;
    // zones: all of 1 and 2 (but the -1.0 point), 10-120 of 3, 7-117 of 4, none of 5 and 6
    for (int q = 1; q <= 128; ++q) {
        EXPECT_EQ(c.active(q, 1), q == 3 ? 0 : 1);
        EXPECT_EQ(c.active(q, 2), 1);
        EXPECT_EQ(c.active(q, 3), q >= 10 && q <= 120 ? 1 : 0) << q;
        // Zone numbers of an even detector run backwards too, as point = 257 - number. The range
        // 140 to 250 becomes 117 down to 7.
        EXPECT_EQ(c.active(q, 4), q >= 7 && q <= 117 ? 1 : 0) << q;
        EXPECT_EQ(c.active(q, 5), 0);
        EXPECT_EQ(c.active(q, 6), 0);
    }
}

TEST_F(Calibration, K3eShortBlocksAndSharedKeywordLine) {
    const K3e_File full = k3e_full();
    const std::vector<std::string> zones64(64, "1 128 129 256");
    // The same record is used for all the reads of this test without clearing it in between, so
    // values left from one read would show in the next.
    CALIBRATION_DETECTOR_TYPE c;
    // a title naming angles and zones: both blocks read from line 2, the
    // angles taking the zone lines' numbers until 128 are taken
    Legacy_Read_Calibration_File_K3E(
        write("angles and zones of K3E\n" + join(zones64) + "efficiencies\n" + join(full.effic)), c);
    ASSERT_FALSE(Instrm_Error) << msg();
    for (int d = 1; d <= 128; d += 4) {
        // Every line "1 128 129 256" supplies four positions, so 32 of the 64 zone lines fill the
        // 128 detectors and the pattern repeats every fourth position. The rest of the lines are
        // not an error for the angles.
        EXPECT_EQ(c.posx[std::size_t(d - 1)], 1.0f);
        EXPECT_EQ(c.posx[std::size_t(d)], 128.0f);
        EXPECT_EQ(c.posx[std::size_t(d + 2)], 256.0f);
    }
    EXPECT_EQ(c.active(1, 128), 1);
    // naming all three: the efficiencies also start on line 2, on a zone line
    Legacy_Read_Calibration_File_K3E(write("angles, zones and efficiencies\n" + join(zones64)), c);
    // The efficiencies now start on lines of four numbers, while the good blocks built here have
    // six or two to a line.
    EXPECT_EQ(msg(), " Problems reading Efficiencies values for Detectors in K3E Instrument");
    // the angles block last and short: accepted, the other positions 0.0
    Legacy_Read_Calibration_File_K3E(
        write("zones\n" + join(zones64) + "efficiencies\n" + join(full.effic) + "angles\n1.5 2.5 3.5\n"), c);
    // A short angles block passes here because the file ends after it. The same shortage followed
    // by another block is an error, as in "short angles before zones" below.
    ASSERT_FALSE(Instrm_Error) << msg();
    EXPECT_EQ(c.posx[2], 3.5f);
    for (int d = 4; d <= 128; ++d) EXPECT_EQ(c.posx[std::size_t(d - 1)], 0.0f);
    // the zones block last after ten lines: detectors 21 to 128 stay inactive
    Legacy_Read_Calibration_File_K3E(write("angles\n" + join(full.angles) + "efficiencies\n" + join(full.effic) +
                                           "zones\n" + join(std::vector<std::string>(10, "1 128 129 256"))),
                                     c);
    ASSERT_FALSE(Instrm_Error) << msg();
    for (int d = 1; d <= 128; ++d)
        for (int q : {1, 64, 128}) EXPECT_EQ(c.active(q, d), d <= 20 ? 1 : 0) << d;
    // an efficiencies block that ends before detector 128: the rest stay 1.0
    Legacy_Read_Calibration_File_K3E(write("angles\n" + join(full.angles) + "zones\n" + join(zones64) +
                                           "efficiencies\n" + join(six_and_two(21, 2.0))),
                                     c);
    ASSERT_FALSE(Instrm_Error) << msg();
    // The block holds one detector only, with values from 2.0 up. Detector 2 keeps its starting
    // 1.0 at point 1.
    EXPECT_EQ(c.effic(1, 1), 2.0f);
    EXPECT_EQ(c.effic(1, 2), 1.0f);
}

TEST_F(Calibration, K3eFailures) {
    const std::string ang = " Problems reading Angles positions for Detectors in K3E Instrument";
    const std::string zon = " Problems reading active zones for Detectors in K3E Instrument";
    const std::string eff = " Problems reading Efficiencies values for Detectors in K3E Instrument";
    struct Case {
        const char* what;
        std::function<void(K3e_File&)> change;
        std::string message;
    };
    // Each case spoils one thing in a full file and names the block that must be blamed. Two of
    // them rest on the count of values: a closing line of six after 21 lines of six makes 132
    // angles instead of 128, and an extra line of six in front gives detector 1 its 132 values
    // before its closing pair. The zone cases step just outside 1 to 128 for the odd detector and
    // 129 to 256 for the even one.
    const Case cases[] = {
        {"capitalised angles keyword", [](K3e_File& f) { f.angles_key = "Angles"; }, ang},
        {"blank line in the angles", [](K3e_File& f) { f.angles[3] = ""; }, ang},
        {"seven angles on a line", [](K3e_File& f) { f.angles[0] += " 9.5"; }, ang},
        {"angles passing 128", [](K3e_File& f) { f.angles.back() = run(6, 1.0); }, ang},
        {"short angles before zones", [](K3e_File& f) { f.angles.resize(5); }, ang},
        {"no zones keyword", [](K3e_File& f) { f.zones_key = "Zones"; },
         " Problems reading Zones values for Detectors in K3E Instrument"},
        {"three zone values", [](K3e_File& f) { f.zones[7] = "1 128 129"; }, zon},
        {"zone start 0", [](K3e_File& f) { f.zones[0] = "0 128 129 256"; }, zon},
        {"zone end 129", [](K3e_File& f) { f.zones[0] = "1 129 129 256"; }, zon},
        {"even zone start 128", [](K3e_File& f) { f.zones[0] = "1 128 128 256"; }, zon},
        {"even zone end 257", [](K3e_File& f) { f.zones[0] = "1 128 129 257"; }, zon},
        {"ten zone lines before efficiencies", [](K3e_File& f) { f.zones.resize(10); }, zon},
        {"no efficiencies keyword", [](K3e_File& f) { f.effic_key = "effic"; }, eff},
        {"seven efficiencies", [](K3e_File& f) { f.effic[30] += " 1"; }, eff},
        {"comment line in efficiencies", [](K3e_File& f) { f.effic[1] = "! note"; }, eff},
        {"22 lines of six", [](K3e_File& f) { f.effic.insert(f.effic.begin(), run(6, 1.0)); }, eff},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        K3e_File f = k3e_full();
        k.change(f);
        const std::string p = write(f.text());
        CALIBRATION_DETECTOR_TYPE c = held();
        Legacy_Read_Calibration_File_K3E(p, c);
        // Whichever block fails, the arrays are released, even those already read, while the name
        // and the sizes 128 x 128 stay.
        expect_failure(c, k.message, After::released, "K3E", 128, 128);
    }
    CALIBRATION_DETECTOR_TYPE c = held();
    Legacy_Read_Calibration_File_K3E(tmp.file("none.dat"), c);
    // A file that cannot be opened fails earlier, before the record gets its new name and sizes,
    // so it is fully reset.
    expect_failure(c, " Problems reading Calibration File for K3E Instrument", After::reset, "", 0, 0);
}

// ---- K8 ------------------------------------------------------------------------

std::vector<std::string> k8_angles() {
    std::vector<std::string> l;
    // Gives "1 10.5" to "9 90.5", one line for each of the nine detectors.
    for (int k = 1; k <= 9; ++k) l.push_back(std::to_string(k) + " " + std::to_string(10 * k) + ".5");
    return l;
}

std::string k8(const std::vector<std::string>& angles, const std::vector<std::string>& effic) {
    // The two keywords stand in longer lines, with the title before them, so the reader has to
    // search for them.
    return "K8 calibration\nangles of the banks\n" + join(angles) + "effic d p e\n" + join(effic);
}

TEST_F(Calibration, K8AnglesAndSinglePoints) {
    std::vector<std::string> a = k8_angles();
    // The insertions are made in order and each index counts the lines added before it. The result
    // has a comment after the second angle, and an indented comment and a blank line after the
    // third, all of which must be skipped.
    a.insert(a.begin() + 2, "# a comment");
    a.insert(a.begin() + 4, "     # indented comment");
    a.insert(a.begin() + 5, "   ");
    a[0] = "7 10.5";  // the first number is not used
    // a number ending in column 80 (after left-adjusting) is kept
    const std::string pad78 = "  3 10" + std::string(74, ' ') + "-1";  // columns 79-80 once left-adjusted
    const std::string p = write(k8(a, {"# points", pad78, "", "2 64 0.0", "9 1 0.25", "9 1 0.75"}));
    CALIBRATION_DETECTOR_TYPE c = held();
    Legacy_Read_Calibration_File_K8(p, c);
    ASSERT_FALSE(Instrm_Error) << msg();
    EXPECT_EQ(c.name, "K8");
    EXPECT_EQ(c.ndet, 9);
    EXPECT_EQ(c.npoints, 64);
    for (int d = 1; d <= 9; ++d) EXPECT_FLOAT_EQ(c.posx[std::size_t(d - 1)], 10.0f * float(d) + 0.5f);
    for (int d = 1; d <= 9; ++d)
        for (int q = 1; q <= 64; ++q) {
            // Points that no effic line names stay at 1.0 and active. Only the negative value at
            // detector 3, point 10 turns a point off; the 0.0 at detector 2, point 64 does not.
            float want = 1.0f;
            if (d == 3 && q == 10) want = -1.0f;
            if (d == 2 && q == 64) want = 0.0f;
            if (d == 9 && q == 1) want = 0.75f;  // the later line holds
            EXPECT_EQ(c.effic(q, d), want);
            EXPECT_EQ(c.active(q, d), d == 3 && q == 10 ? 0 : 1);
        }
}

TEST_F(Calibration, K8Failures) {
    const std::string ang = " Problems reading Angles positions for Detectors in K8 Instrument";
    const std::string eff = " Problems reading Efficiencies values for Detectors in K8 Instrument";
    std::vector<std::string> eight = k8_angles();
    eight.pop_back();
    std::vector<std::string> three = k8_angles();
    three[4] += " 1";
    struct Case {
        const char* what;
        std::string text;
        std::string message;
    };
    // An effic line must hold exactly three numbers: detector 1 to 9, point 1 to 64 and a value.
    // Other text in that block, even a second angles heading, is an error and not the start of
    // something new. An angles line must hold exactly two numbers, and nine of them are needed
    // before the effic line.
    const Case cases[] = {
        {"no angles keyword", "title\nANGLES\n" + join(k8_angles()) + "effic\n1 1 1\n", ang},
        {"three numbers in an angles line", k8(three, {"1 1 1"}), ang},
        {"eight angles before effic", k8(eight, {"1 1 1"}), ang},
        {"no effic keyword", "title\nangles\n" + join(k8_angles()) + "Effic\n1 1 1\n", eff},
        {"text line in effic", k8(k8_angles(), {"1 1 1", "end"}), eff},
        {"two numbers", k8(k8_angles(), {"1 1"}), eff},
        {"four numbers", k8(k8_angles(), {"1 1 1 1"}), eff},
        {"third number past column 80", k8(k8_angles(), {"  3 10" + std::string(76, ' ') + "-1"}), eff},
        {"second angles block", k8(k8_angles(), {"1 1 1", "angles", "1 2.5"}), eff},
        {"detector 0", k8(k8_angles(), {"0 1 1"}), eff},
        {"detector 10", k8(k8_angles(), {"10 1 1"}), eff},
        {"point 0", k8(k8_angles(), {"1 0 1"}), eff},
        {"point 65", k8(k8_angles(), {"1 65 1"}), eff},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::string p = write(k.text);
        CALIBRATION_DETECTOR_TYPE c = held();
        Legacy_Read_Calibration_File_K8(p, c);
        // Arrays are released on these failures even if all angles and some points were read
        // before the bad line.
        expect_failure(c, k.message, After::released, "K8", 9, 64);
    }
    CALIBRATION_DETECTOR_TYPE c = held();
    Legacy_Read_Calibration_File_K8(write(""), c);
    expect_failure(c, " Problems reading Calibration File for K8 Instrument", After::reset, "", 0, 0);
}

// ---- K24 -----------------------------------------------------------------------

TEST_F(Calibration, K24CountsPositionsAndEfficiencies) {
    // positions: one to a line with commas, a repeat count, a "/" leaving the
    // rest at 0.0, ... in three files of the same 6 cells
    struct Case {
        const char* what;
        std::string text;
        std::vector<float> posx;
    };
    // K24 stores the inverse of each positive efficiency: 4 becomes 0.25 and 0.5 becomes 2.0. The
    // values 0.0 and -1.0 are kept as they are and switch their cells off.
    const std::string eff = "2.0 0.0 -1.0 4 0.5 1\n";
    // The numbers follow the rules of Fortran list-directed input: blanks or commas separate them,
    // lists may go over several lines, 3*5 means three fives, and a slash ends the list early. In
    // the last case the sixth position is found in mid-line; the 99 and 98 behind it are dropped
    // and the efficiencies start on the next line.
    const Case cases[] = {
        {"ten to a line", "(6) title\n30.0 10.0 20.0 5 6 7\n" + eff, {30, 10, 20, 5, 6, 7}},
        {"one to a line with commas", "(6)\n30.0,\n10.0,\n20.0\n5\n6\n7\n" + eff, {30, 10, 20, 5, 6, 7}},
        {"repeat count", "6) cells\n30.0 10.0 20.0 3*5\n" + eff, {30, 10, 20, 5, 5, 5}},
        {"slash", "(6 cells) x\n30.0 10.0 20.0 /\n" + eff, {30, 10, 20, 0, 0, 0}},
        {"last position mid-line", "(6)\n30 10 20\n5 6 7 99 98\n" + eff, {30, 10, 20, 5, 6, 7}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::string p = write(k.text);
        CALIBRATION_DETECTOR_TYPE c = held();
        Legacy_Read_Calibration_File_K24(p, c);
        ASSERT_FALSE(Instrm_Error) << msg();
        EXPECT_EQ(vtlo::Unit_Of_File(p), -1);  // closed
        EXPECT_EQ(c.name, "K24");
        EXPECT_EQ(c.ndet, 6);
        EXPECT_EQ(c.npoints, 1);
        EXPECT_EQ(c.posx, k.posx);
        const std::vector<float> effic = {0.5f, 0.0f, -1.0f, 0.25f, 2.0f, 1.0f};
        const std::vector<int32_t> active = {1, 0, 0, 1, 1, 1};
        for (int d = 1; d <= 6; ++d) {
            EXPECT_EQ(c.effic(1, d), effic[std::size_t(d - 1)]);
            EXPECT_EQ(c.active(1, d), active[std::size_t(d - 1)]);
        }
        ASSERT_EQ(calibration_order.size(), 6u);
        // ascending positions: cell 2 (10) and 3 (20) before 1 (30)
        std::vector<float> sorted;
        for (int32_t j : calibration_order) sorted.push_back(c.posx[std::size_t(j - 1)]);
        // calibration_order holds cell numbers counted from 1, while posx stays in file order. The
        // repeat count and slash cases have equal positions, whose order among themselves is not
        // fixed here, so only the ascending order is checked.
        EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
    }
    // three cells, the Part's order
    const std::string p = write("(3)\n30.0 10.0 20.0\n1 1 1\n");
    CALIBRATION_DETECTOR_TYPE c;
    Legacy_Read_Calibration_File_K24(p, c);
    ASSERT_FALSE(Instrm_Error) << msg();
    // Cell 2 at 10 comes first, then cell 3 at 20, then cell 1 at 30.
    EXPECT_EQ(calibration_order, (std::vector<int32_t>{2, 3, 1}));
    EXPECT_EQ(c.posx, (std::vector<float>{30, 10, 20}));
}

TEST_F(Calibration, K24LargeCount) {
    std::string text = "(1600) K24 cells\n";
    // 160 lines of ten positions, 0.1 apart, give 0.0 to 159.9. They already ascend, so the order
    // must be 1 to 1600 unchanged; the efficiencies come one to a line.
    for (int k = 0; k < 160; ++k) text += run(10, 0.1 * (10 * k), 0.1) + "\n";
    for (int k = 0; k < 1600; ++k) text += "2.0\n";
    CALIBRATION_DETECTOR_TYPE c;
    Legacy_Read_Calibration_File_K24(write(text), c);
    ASSERT_FALSE(Instrm_Error) << msg();
    EXPECT_EQ(c.ndet, 1600);
    EXPECT_FLOAT_EQ(c.posx[1599], 159.9f);
    EXPECT_EQ(c.effic(1, 1600), 0.5f);
    EXPECT_EQ(calibration_order.size(), 1600u);
    EXPECT_EQ(calibration_order[0], 1);
    EXPECT_EQ(calibration_order[1599], 1600);
}

TEST_F(Calibration, K24Failures) {
    const std::string count_tail = " Problem reading the number of points of the K24 detector in calibration file: ";
    const std::string pos_tail = " Problem reading cell positions of K24 detector in calibration file: ";
    const std::string eff_tail = " Problem reading efficiencies of K24 detector in calibration file: ";
    struct Case {
        const char* what;
        std::string text;  // "-": no file
        std::string head;  // message without the file name
        After after;
    };
    // The count is the number before the closing bracket, which must lie within the first 160
    // columns. After 158 blanks the 3 is in column 160 and its bracket in 161, so that title
    // fails. Counts below 1 or above a million are refused before the record is set up, hence
    // reset; a later failure leaves it set up for the three cells, hence kept.
    const Case cases[] = {
        {"missing file", "-", "", After::reset},
        {"empty file", "", count_tail, After::reset},
        {"no closing bracket", "(3 title\n1 2 3\n1 1 1\n", count_tail, After::reset},
        {"word before the count", "(cells 3)\n1 2 3\n1 1 1\n", count_tail, After::reset},
        {"empty brackets", "() 3\n1 2 3\n1 1 1\n", count_tail, After::reset},
        {"opening bracket after the closing one", "3) (x\n1 2 3\n1 1 1\n", count_tail, After::reset},
        {"count 0", "(0)\n", count_tail, After::reset},
        {"count -2", "(-2)\n1 2\n", count_tail, After::reset},
        {"count above a million", "(1000001)\n", count_tail, After::reset},
        {"count past column 160", std::string(158, ' ') + "(3)\n1 2 3\n1 1 1\n", count_tail, After::reset},
        {"short positions", "(3)\n1 2\n", pos_tail, After::kept},
        {"a position not a number", "(3)\n1 x 3\n1 1 1\n", pos_tail, After::kept},
        {"short efficiencies", "(3)\n1 2 3\n1 1\n", eff_tail, After::kept},
        {"an efficiency not a number", "(3)\n1 2 3\n1 one 1\n", eff_tail, After::kept},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::string p = k.text == "-" ? tmp.file("none.dat") : write(k.text);
        CALIBRATION_DETECTOR_TYPE c = held();
        // Old content of another length, so that the check below shows whether the reader sized
        // the order anew.
        calibration_order = {7, 7};
        Legacy_Read_Calibration_File_K24(p, c);
        // The file must be closed after a failure too, or its unit would stay connected to this
        // path.
        EXPECT_EQ(vtlo::Unit_Of_File(p), -1);
        const std::string want =
            k.text == "-" ? " Problems reading Calibration File: " + p + ", for K24 Instrument" : k.head + p;
        // The message holds 150 characters, so a long temporary path is cut off and the expected
        // text is cut the same way.
        expect_failure(c, want.substr(0, 150), k.after, "K24", 3, 1);
        if (k.after == After::kept) {
            // nothing inverted, every cell active, the order sized but not filled
            for (int d = 1; d <= 3; ++d) EXPECT_EQ(c.active(1, d), 1);
            EXPECT_EQ(calibration_order, (std::vector<int32_t>{0, 0, 0}));
        }
    }
}

// ---- Dispatch ------------------------------------------------------------------

TEST_F(Calibration, DispatchByInstrumentName) {
    const std::string k3e_missing = " Problems reading Calibration File for K3E Instrument";
    struct Case {
        std::string instrument;
        std::string message;
    };
    // Case and trailing blanks in the instrument name do not matter, but a leading blank or an
    // extra character does: "K3E  " reaches its reader, while " K2C" and "K24S" get the general
    // message with the name as given.
    const Case cases[] = {
        {"k3e", k3e_missing},
        {"K3E  ", k3e_missing},
        {"k2c", " Problems reading Calibration File for K2C Instrument"},
        {"K8", " Problems reading Calibration File for K8 Instrument"},
        {"k24", ""},  // its own message, naming the file
        {"K24S", " Problems reading Calibration File for K24S Instrument"},
        {" K2C", " Problems reading Calibration File for  K2C Instrument"},
        {"k3e1", " Problems reading Calibration File for k3e1 Instrument"},
        {"", " Problems reading Calibration File for  Instrument"},
        {"    ", " Problems reading Calibration File for  Instrument"},
    };
    // The file never exists, so every call fails and the message alone tells which reader was
    // reached.
    const std::string none = tmp.file("none.dat");
    for (const Case& k : cases) {
        SCOPED_TRACE("[" + k.instrument + "]");
        CALIBRATION_DETECTOR_TYPE c = held();
        Legacy_Read_Calibration_File(none, k.instrument, c);
        EXPECT_TRUE(Instrm_Error);
        // a message naming the file (under the temporary folder) as its 150 characters hold it
        EXPECT_EQ(msg(), k.message.empty() ? Held_Trimmed(" Problems reading Calibration File: " + none +
                                                              ", for K24 Instrument", Instrm_Message_Length)
                                           : k.message);
        EXPECT_TRUE(reset_record(c));
    }
    // a good file through the dispatch, in lower case
    const std::string p = write(k2c(run(25, 1.0), run(25, 1.0)));
    CALIBRATION_DETECTOR_TYPE c = held();
    // The flag is raised by hand, so the good read has to lower it again on its way through the
    // dispatch.
    Instrm_Error = true;
    Legacy_Read_Calibration_File(p, "k2c ", c);
    EXPECT_FALSE(Instrm_Error) << msg();
    EXPECT_TRUE(Instrm_Error_Message.Blank());
    EXPECT_EQ(c.name, "K2C");
    EXPECT_EQ(c.posx[24], 25.0f);
}

}  // namespace
