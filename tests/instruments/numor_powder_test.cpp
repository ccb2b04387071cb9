// Powder numor readers: K2C, the three K2E layouts, K3E, K8, K24 and the K24
// reader of named values, and the dispatcher. The files are written by the
// tests' numor writer, independently of the readers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "tests/support/held_text.h"
#include "tests/support/numor_writer.h"
#include "tests/support/temp_dir.h"

using namespace vtlo;
using numor_test::header_int;
using numor_test::header_real;
using numor_test::Numor_Writer;

namespace {

// Called afresh for each path, so writing, cleanup and the failure table rely on it giving the
// same folder throughout one run.
std::filesystem::path temp_dir() { return test_support::Temp_Path("vtlo_powder_"); }
// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// environment, so the pointer must never be deleted; it is kept only so that the call can stand at
// namespace scope.
const auto* const cleanup = testing::AddGlobalTestEnvironment(new test_support::Temp_Dir_Cleanup(temp_dir()));

// The name may hold subfolders such as "disp/k8.dat", which are created first. A name used twice
// refers to the same path, so callers that reuse one must have finished reading the earlier file.
std::string write(const Numor_Writer& w, const std::string& name) {
    std::filesystem::path p = temp_dir() / name;
    std::filesystem::create_directories(p.parent_path());
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and cannot be
    // used in a function that returns a string. The path is returned even if the write failed.
    EXPECT_TRUE(w.write(p.string()));
    return p.string();
}

// Cuts as well as fills: text longer than n loses its end, so a code or title handed in is forced
// to exactly n characters.
std::string pad(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

// Value k stands at index k - 1. Expectations can then name a header value by its 1-based
// position, as hr(18) does for the eighteenth real.
std::vector<double> header_reals(int n) {
    std::vector<double> v;
    for (int k = 1; k <= n; ++k) v.push_back(header_real(k));
    return v;
}
// Counted like the reals. Literals expected in the tests follow from it: 1004 is the fourth
// integer, 1009 the ninth and 1031 the thirty-first.
std::vector<long long> header_ints(int n) {
    std::vector<long long> v;
    for (int k = 1; k <= n; ++k) v.push_back(header_int(k));
    return v;
}

// The records are compared as float with exact equality, so the double must be narrowed here
// first; comparing against the double could fail on rounding alone.
float hr(int k) { return static_cast<float>(header_real(k)); }

// ---- Fixtures ----

// K2C: 25 cells, 2 angles, frame records of 29 values in I block 2.
struct K2C_Spec {
    // Four characters wide with its blank, because the experiment name follows it directly in the
    // first A block.
    std::string code = "K2C ";
    long long numor = 54321;
    int ncells = 25, nangles = 2, nframes = 3;
    int f_blocks = 1;
    long long i2_count = -1;  // values in I block 2 (default nframes * record)
    // Empty means the default 31 integers. Given values are used as they are, except that a block
    // of 24 or more still has its angle, frame and cell counts overwritten.
    std::vector<long long> i1 = {};
};

// Gives 1010, 1020 and 1030 for the three frames, so a frame read from the wrong place shows, and
// the mean is 1020.
long long k2c_monitor(int f) { return 1000 + 10 * f; }
// Frame and cell can be read off the value: frame 2, cell 3 is 203. This holds while there are
// fewer than 100 cells.
long long k2c_count(int f, int c) { return 100 * f + c; }

// Builds a well-formed file from the defaults; each field of the spec bends one aspect of it. The
// order of the calls is the order of the blocks in the file.
Numor_Writer k2c_numor(const K2C_Spec& s = {}) {
    Numor_Writer w;
    w.R(s.numor);
    w.A(pad(s.code, 4) + "EXPERIMNT1DATE-AND-TIME-HERE-18ch");
    w.A(pad("K2C title of the numor run 12345678", 80));
    w.S({1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    for (int b = 0; b < s.f_blocks; ++b) w.F(header_reals(50));
    std::vector<long long> i1 = s.i1.empty() ? header_ints(31) : s.i1;
    // The cell count is the 24th integer, so a shorter block cannot take the counts. The test of
    // 23 values relies on the block staying short rather than being written past its end.
    if (i1.size() >= 24) {
        i1[4] = s.nangles;
        i1[6] = s.nframes;
        i1[23] = s.ncells;
    }
    w.I(i1);
    std::vector<long long> i2;
    // Stops as soon as the wanted length is reached. With 2000000000 frames and a length of 29,
    // one frame is built and the loop ends, instead of filling memory and overflowing the int
    // products below.
    for (int f = 1; f <= s.nframes && (s.i2_count < 0 || int64_t(i2.size()) < s.i2_count); ++f) {
        i2.push_back(k2c_monitor(f));
        i2.push_back(2000 * f);        // time x 1000
        i2.push_back(10000 + 50 * f);  // angle x 1000
        i2.push_back(7);               // unused
        for (int c = 1; c <= s.ncells; ++c) i2.push_back(k2c_count(f, c));
        // Zeros for the angles after the first two, which bring the record to ncells + nangles + 2
        // values: 4 + 25 + 0 = 29 by default, 4 + 4 + 1 = 9 for 4 cells and 3 angles. With 1 angle
        // nothing is added and 29 values remain.
        for (int a = 2; a < s.nangles; ++a) i2.push_back(0);
    }
    // Sets the exact length in either direction: 86 drops the last count of the third frame, and a
    // length beyond what was built is filled with zeros.
    if (s.i2_count >= 0) i2.resize(static_cast<std::size_t>(s.i2_count), 0);
    w.I(i2);
    return w;
}

// K3E: nframes frames of nangles + 3 F values and ncells counts.
struct K3E_Spec {
    std::string code = "K3E ";
    long long numor = 42;
    int ncells = 6, nangles = 2, nframes = 3;
    // Kept apart from nframes so that the header can promise more frames than the file holds.
    int frames_written = -1;  // default nframes
    // Frames are counted from 1, so 0 selects none; the same holds for bad_i_frame.
    int bad_f_frame = 0;      // frame whose F block has one value less
    int bad_i_frame = 0;      // frame whose I block has one count less
};

// Frame 2, value 3 is 203. Value 1 is the time, 2 the monitor, and the angles come later in the
// block.
double k3e_f(int f, int k) { return 100.0 * f + k; }

Numor_Writer k3e_numor(const K3E_Spec& s = {}) {
    Numor_Writer w;
    w.R(s.numor);
    w.A(pad(s.code, 4) + "EXPERIMNT1DATE-AND-TIME-HERE-18ch");
    // The scan type takes the last 8 of the 80 characters, so the title must be padded to exactly
    // 72 for it to land there.
    w.A(pad("K3E title", 72) + "omega   ");
    std::vector<long long> i1 = header_ints(31);
    i1[3] = 4;
    i1[4] = s.nangles;
    i1[6] = s.nframes;
    i1[23] = s.ncells;
    w.I(i1);
    w.F(header_reals(50));
    const int nw = s.frames_written < 0 ? s.nframes : s.frames_written;
    for (int f = 1; f <= nw; ++f) {
        w.S({f, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        std::vector<double> fv;
        // The comparison counts as 1 for the chosen frame and 0 otherwise, so that frame gets 4
        // values instead of 5. An angle count of -1 gives 2 values, which is the time and the
        // monitor only.
        for (int k = 1; k <= s.nangles + 3 - (f == s.bad_f_frame); ++k) fv.push_back(k3e_f(f, k));
        w.F(fv);
        std::vector<long long> iv;
        // Frame 1, cell 6 is 16 and frame 2, cell 1 is 21. Frames stay distinct for up to 10
        // cells; a larger ncells would make values repeat.
        for (int c = 1; c <= s.ncells - (f == s.bad_i_frame); ++c) iv.push_back(10 * f + c);
        w.I(iv);
    }
    return w;
}

// K8: nine I blocks of 64 counts.
struct K8_Spec {
    // Lower case on purpose: the test expects the instrument name to come back as "K8".
    std::string code = "k8  ";
    std::string a2 = "Title: Si powder at 300K     Subtitle: standard";
    // Detectors are counted from 1, so 0 leaves all nine complete.
    int short_detector = 0;  // detector whose I block has 63 values
    // 3 stands for the default file, whose second F block holds five values; another number has
    // the file rebuilt with that many values of 1.0.
    int f2_values = 3;
};

// Detector 3, count 64 is 3064, so both the detector and the position can be read off a value.
long long k8_count(int d, int c) { return 1000 * d + c; }

Numor_Writer k8_numor(const K8_Spec& s = {}) {
    Numor_Writer w;
    w.R(8001);
    w.A(pad(s.code, 4) + "EXPERIMNT1DATE-AND-TIME-HERE-18ch");
    w.A(pad(s.a2, 80));
    std::vector<double> f1 = header_reals(40);
    w.F(f1);
    // The first three values are distinct because the reader stores them in reverse: 292.5 is
    // expected in conditions[0] and 290.5 in conditions[2].
    w.F(std::vector<double>{290.5, 291.5, 292.5, 1, 2}, {});
    for (int d = 1; d <= 9; ++d) {
        std::vector<long long> v;
        for (int c = 1; c <= (d == s.short_detector ? 63 : 64); ++c) v.push_back(k8_count(d, c));
        w.I(v);
    }
    if (s.f2_values != 3) {
        // rebuild F block 2 with the given number of values
        Numor_Writer w2;
        w2.R(8001);
        w2.A(pad(s.code, 4) + "EXPERIMNT1DATE-AND-TIME-HERE-18ch");
        w2.A(pad(s.a2, 80));
        w2.F(f1);
        w2.F(std::vector<double>(static_cast<std::size_t>(s.f2_values), 1.0));
        // All nine detectors get 64 counts here, so short_detector has no effect on a rebuilt
        // file.
        for (int d = 1; d <= 9; ++d) {
            std::vector<long long> v;
            for (int c = 1; c <= 64; ++c) v.push_back(k8_count(d, c));
            w2.I(v);
        }
        return w2;
    }
    return w;
}

// K2E layouts.
struct K2E_Spec {
    int layout = 1;
    // The scan step expected by the tests depends on this number: 0.2 for 102576, and 0.1 for
    // 102577.
    long long numor = 102576;
    int ncells = 5, nangles = 2;
    // Unlike i2, an empty list here is written as it is, so an F block without values can be
    // tested.
    std::vector<double> f2 = {3000, 777, 33, 4000, 5000};  // layout 1: time, monitor, third, angles
    std::vector<long long> i2 = {};                        // layout 1 and 2 counts block, default built
    std::vector<double> f2_counts = {1.5, 2.5, 3.5};       // layout 3
    // The code K99 matches no reader, which lets the good read show that K2E accepts a file
    // without checking the code.
    std::string a1 = "K99 EXPERIMNT1DATE-AND-TIME-HERE-18ch";
};

// Everything up to the first F block is the same for the three layouts, so a reader can tell them
// apart only by the blocks after it.
Numor_Writer k2e_numor(const K2E_Spec& s = {}) {
    Numor_Writer w;
    w.R(s.numor);
    w.A(pad(s.a1, 80));
    w.A(pad("K2E title of the sample", 80));
    w.S({1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    std::vector<long long> i1 = header_ints(31);
    i1[4] = s.nangles;
    i1[23] = s.ncells;
    w.I(i1);
    w.F(header_reals(50));
    if (s.layout == 1) {
        w.F(s.f2);
        std::vector<long long> c = s.i2;
        // Empty asks for the default, 10 to 50 for five cells, so a layout 1 or 2 counts block
        // without values cannot be requested through i2.
        if (c.empty())
            for (int i = 1; i <= s.ncells; ++i) c.push_back(10 * i);
        w.I(c);
    } else if (s.layout == 2) {
        std::vector<long long> c = s.i2;
        // Monitor, time x 1000 and start x 1000 come first, then the counts: seven values make
        // four cells, whatever cell count the integer header states.
        if (c.empty()) c = {900, 4500, 12500, 7, 8, 9, 10};
        w.I(c);
    } else {
        w.F(s.f2_counts);
    }
    return w;
}

// K24: A2 with the title and sample labels, six F blocks and a J block.
struct K24_Spec {
    // The labels "Title :", "Local", "SAMPLE             :" and "Experimentalist" mark where the
    // two texts begin and end, so their wording and spacing matter.
    std::string a2 = "Title : Nickel powder Local SAMPLE             : Ni Experimentalist";
    int ncells = 10;
    // The defaults are the accepted numbers of blocks; the failure test changes them one at a time
    // to have the file refused.
    int f_blocks = 6, j_blocks = 1, i_blocks = 0;
    // The first line is not a name line. The names start on the second, in columns of 16
    // characters.
    std::vector<std::string> f1_text = {"F1 line 1", pad("lambda", 16) + pad("slit", 16)};
};

Numor_Writer k24_numor(const K24_Spec& s = {}) {
    Numor_Writer w;
    w.R(24024);
    w.A(pad("K24 EXPERIMNT1DATE-AND-TIME-HERE-18ch", 80));
    // Written without padding, because the generic reader is tested on texts of 60, 160 and 170
    // characters and the spec has to control that length.
    w.A(s.a2);
    w.S({1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    for (int j = 1; j <= s.f_blocks; ++j) {
        std::vector<double> v;
        // Each value shows its block and position: 104 is value 4 of block 1. The fifth block
        // needs 52 values since the monitor and the time are its values 51 and 52, expected as 551
        // and 552.
        for (int k = 1; k <= (j == 5 ? 52 : 6); ++k) v.push_back(100.0 * j + k);
        w.F(v, j == 1 ? s.f1_text : std::vector<std::string>{});
    }
    for (int j = 0; j < s.i_blocks; ++j) w.I({1, 2});
    for (int j = 0; j < s.j_blocks; ++j) {
        std::vector<long long> v;
        // Multiples of 5, so the tenth of ten counts is 50. With no cells the J block is still
        // written, but without values.
        for (int c = 1; c <= s.ncells; ++c) v.push_back(5 * c);
        w.J(v);
    }
    return w;
}

// Describes a record refused before anything was kept. The failure runs fill the title and the
// counts beforehand, so those two checks show that old content was cleared and not merely left
// unset.
void expect_reset(const POWDER_NUMOR_TYPE& n) {
    EXPECT_EQ(n.numor, 0);
    EXPECT_TRUE(n.header.empty());
    EXPECT_TRUE(n.instrument.empty());
    EXPECT_TRUE(n.title.empty());
    EXPECT_EQ(n.npixels, 0);
    EXPECT_EQ(n.nframes, 0);
    EXPECT_TRUE(n.counts.empty());
    EXPECT_TRUE(n.tmc_ang.empty());
}

// ---- K2C ----

TEST(Powder_Readers, K2C_Signature_Numor) {
    POWDER_NUMOR_TYPE n;
    // The lower-case code goes through the dispatcher, so this also checks that the choice of
    // reader ignores case.
    Read_Powder_Numor(write(k2c_numor(), "k2c_good.dat"), "k2c", n);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(n.numor, 54321);
    EXPECT_EQ(n.instrument, "K2C");
    // Ten characters of experiment name, three blanks and eighteen of date and time; the tail
    // "-18ch" is dropped and so is the instrument code.
    EXPECT_EQ(n.header, "EXPERIMNT1   DATE-AND-TIME-HERE");
    // The title is cut at 32 characters, which removes "678" from the text written.
    EXPECT_EQ(n.title, "K2C title of the numor run 12345");
    EXPECT_EQ(n.scan_type, "2theta");
    EXPECT_EQ(n.manip, 1004);
    EXPECT_EQ(n.nangles, 2);
    EXPECT_EQ(n.nframes, 3);
    EXPECT_EQ(n.npixels, 25);
    EXPECT_EQ(n.wave, hr(18));
    EXPECT_EQ(n.conditions[4], hr(50));
    EXPECT_EQ(n.scans[0], 0.0f);  // K2C takes no scan values
    ASSERT_EQ(n.tmc_ang.rows(), 4);
    ASSERT_EQ(n.counts.rows(), 25);
    ASSERT_EQ(n.counts.cols(), 3);
    // Summed in float and in frame order, as exact equality below needs the same rounding as the
    // reader's sum. The values come to a time of 12 and a mean monitor of 3060 / 3 = 1020.
    float time = 0, mon = 0;
    for (int f = 1; f <= 3; ++f) {
        // Written as a float product by 0.001f and not as a division, since the two can round
        // differently and the comparison is exact.
        EXPECT_EQ(n.tmc_ang(1, f), float(2000 * f) * 0.001f);
        EXPECT_EQ(n.tmc_ang(2, f), float(k2c_monitor(f)));
        EXPECT_EQ(n.tmc_ang(3, f), float(10000 + 50 * f) * 0.001f);
        // The table has nangles + 2 rows, but this record carries only one angle, so the row of
        // the second stays zero.
        EXPECT_EQ(n.tmc_ang(4, f), 0.0f);
        for (int c = 1; c <= 25; ++c) EXPECT_EQ(n.counts(c, f), float(k2c_count(f, c)));
        time += n.tmc_ang(1, f);
        mon += n.tmc_ang(2, f);
    }
    EXPECT_EQ(n.time, time);
    EXPECT_EQ(n.monitor, mon / 3.0f);
}

// The frame record is ncells + nangles + 2 long, whatever that is.
TEST(Powder_Readers, K2C_Frame_Record_Of_Other_Length) {
    K2C_Spec s;
    s.ncells = 4;
    s.nangles = 3;  // records of 9 values
    POWDER_NUMOR_TYPE n;
    Read_Numor_K2C(write(k2c_numor(s), "k2c_r9.dat"), n);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    // Three angles and two more rows for time and monitor.
    ASSERT_EQ(n.tmc_ang.rows(), 5);
    for (int f = 1; f <= 3; ++f) {
        // Frame 2 starts at the tenth value. With a wrong record length this monitor, and the
        // counts after it, would be taken from the middle of another record.
        EXPECT_EQ(n.tmc_ang(2, f), float(k2c_monitor(f)));
        for (int c = 1; c <= 4; ++c) EXPECT_EQ(n.counts(c, f), float(k2c_count(f, c)));
    }
}

struct Fail_Row {
    const char* what;
    // Held as a function so that a file is built only when its row runs. The row's path is then
    // known, and with_bad_field reports inside the right trace.
    std::function<Numor_Writer()> file;  // none: a missing file
    std::string msg;                     // "<path>" stands for the file
    // May be nullptr for a row that tests nothing beyond the error itself.
    std::function<void(const POWDER_NUMOR_TYPE&)> check;
};

// Runs each row through the dispatcher, so the code must be one it knows; the expected error is
// then the reader's own.
void run_failures(const char* code, const std::vector<Fail_Row>& rows) {
    int index = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // The running index gives each row a file of its own. A row without a file function
        // therefore names a path that no other row has written.
        std::string path = (temp_dir() / (std::string("fail_") + code + std::to_string(index++) + ".dat")).string();
        // Only the bare name is handed on, because write puts the folder in front again and must
        // arrive at the same path.
        if (r.file) write(r.file(), std::filesystem::path(path).filename().string());
        POWDER_NUMOR_TYPE n;
        // Old content makes a record that was never touched differ from one that was reset.
        n.title = "stale";
        n.counts = Numor_Table<float>(2, 2, 1.0f);
        Read_Powder_Numor(path, code, n);
        std::string msg = r.msg;
        // Replaces the first "<path>" only, six characters long; a message without it is compared
        // as it stands.
        if (auto at = msg.find("<path>"); at != std::string::npos) msg.replace(at, 6, path);
        EXPECT_EQ(Lib_Error.ierr, 1);
        EXPECT_TRUE(Lib_Error.flag);
        EXPECT_EQ(Lib_Error.msg, test_support::Held(msg, Err_Text_Len));  // as the record holds it
        if (r.check) r.check(n);
    }
}

// A header block with a bad fixed field.
Numor_Writer with_bad_field(Numor_Writer w, char letter, int nth = 1) {
    int seen = 0;
    for (std::size_t i = 0; i < w.lines.size(); ++i)
        if (w.lines[i] == std::string(10, letter) && ++seen == nth) {
            // Skips the line of letters and the line of counts to reach the first line of values.
            // This fits a block without text lines; in one with text, such as the first F block of
            // K24, it would hit a name instead.
            std::size_t v = i + 2;
            // Puts a letter inside the first number, so the field can no longer be read as a
            // number while the count line stays right. The errors can then name this exact line.
            w.lines[v].replace(0, 8, letter == 'F' ? "  x.5 " : "   12x4");
            return w;
        }
    // Without this a wrong nth would return the file unchanged, and the row would fail later for a
    // misleading reason.
    ADD_FAILURE() << "no block " << letter;
    return w;
}

TEST(Powder_Readers, K2C_Failures) {
    // A counts error comes after the header is stored, so numor and cell count stay and the table
    // is sized but zero. The 25 rows also show that the 2 by 2 table set beforehand was replaced.
    auto header_kept = [](const POWDER_NUMOR_TYPE& n) {
        EXPECT_EQ(n.numor, 54321);
        EXPECT_EQ(n.npixels, 25);
        ASSERT_EQ(n.counts.rows(), 25);
        for (int c = 1; c <= 25; ++c) EXPECT_EQ(n.counts(c, 1), 0.0f);
    };
    run_failures("K2C", {
        {"missing file", {}, " Problems trying to read the Numor for K2C Instrument in file <path>", expect_reset},
        {"two F blocks",
         [] {
             K2C_Spec s;
             s.f_blocks = 2;
             return k2c_numor(s);
         },
         "This numor does not correspond with K2C Format", expect_reset},
        {"code K3E",
         [] {
             // The numor and the first text block survive this refusal, unlike the refusal for the
             // number of blocks, which leaves an empty record.
             K2C_Spec s;
             s.code = "K3E ";
             return k2c_numor(s);
         },
         "This numor does not correspond with K2C Format",
         [](const POWDER_NUMOR_TYPE& n) {
             EXPECT_EQ(n.numor, 54321);
             EXPECT_EQ(n.instrument, "K3E");
             EXPECT_EQ(n.header, "EXPERIMNT1   DATE-AND-TIME-HERE");
         }},
        {"I2 count",
         [] {
             K2C_Spec s;
             // One value fewer than three records of 29, that is 86.
             s.i2_count = 29 * 3 - 1;
             return k2c_numor(s);
         },
         "Counts problems in Numor format for K2C Instrument", header_kept},
        {"record shorter than a frame's reads (nangles 1)",
         [] {
             K2C_Spec s;
             s.nangles = 1;
             // Three records of 25 + 1 + 2 = 28 values, so the total agrees with the record
             // length. What fails is the frame itself: four leading values and 25 counts need 29.
             s.i2_count = 3 * 28;
             return k2c_numor(s);
         },
         "Counts problems in Numor format for K2C Instrument", header_kept},
        {"I1 of 23 values",
         [] {
             K2C_Spec s;
             // One integer short of the 24th, which holds the cell count.
             s.i1 = header_ints(23);
             return k2c_numor(s);
         },
         " Incomplete header block in file <path>", nullptr},
        {"bad field in F1", [] { return with_bad_field(k2c_numor(), 'F'); }, " Bad number in block F at line 13",
         nullptr},
        {"bad field in I1", [] { return with_bad_field(k2c_numor(), 'I'); }, " Bad number in block I at line 25",
         nullptr},
        {"huge frame count",
         [] {
             K2C_Spec s;
             // Two thousand million frames of 29 values go beyond a 32-bit int, so the sizes have
             // to be refused before a table is made for them.
             s.nframes = 2000000000;
             s.i2_count = 29;
             return k2c_numor(s);
         },
         " Numor sizes out of range in file <path>", nullptr},
    });
}

// ---- K3E ----

TEST(Powder_Readers, K3E_Numor) {
    POWDER_NUMOR_TYPE n;
    Read_Powder_Numor(write(k3e_numor(), "k3e_good.dat"), "K3E", n);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(n.numor, 42);
    EXPECT_EQ(n.instrument, "K3E");
    EXPECT_EQ(n.title, "K3E title");
    EXPECT_EQ(n.scan_type, "omega");
    // Set directly in the fixture, whereas the K2C file leaves the default 1004 in this place.
    EXPECT_EQ(n.manip, 4);
    EXPECT_EQ(n.calc_type, 1009);
    EXPECT_EQ(n.int_header[6], 1031);
    EXPECT_EQ(n.scans[1], hr(37));
    EXPECT_EQ(n.conditions[0], hr(46));
    ASSERT_EQ(n.tmc_ang.rows(), 5);
    ASSERT_EQ(n.tmc_ang.cols(), 3);
    float time = 0, mon = 0;
    for (int f = 1; f <= 3; ++f) {
        EXPECT_EQ(n.tmc_ang(1, f), float(k3e_f(f, 1)) * 0.001f);
        // The monitor and the value after it are stored as written; the time and the last angle
        // are scaled by 0.001.
        EXPECT_EQ(n.tmc_ang(2, f), float(k3e_f(f, 2)));
        EXPECT_EQ(n.tmc_ang(3, f), float(k3e_f(f, 3)));
        EXPECT_EQ(n.tmc_ang(5, f), float(k3e_f(f, 5)) * 0.001f);
        for (int c = 1; c <= 6; ++c) EXPECT_EQ(n.counts(c, f), float(10 * f + c));
        time += n.tmc_ang(1, f);
        mon += n.tmc_ang(2, f);
    }
    EXPECT_EQ(n.time, time);
    // The monitors 102, 202 and 302 give a mean of 202, while the time is a sum.
    EXPECT_EQ(n.monitor, mon / 3.0f);
}

TEST(Powder_Readers, K3E_Edge_Sizes) {
    // no frames: monitor 0, not a division by zero
    K3E_Spec s;
    // The fixture then writes no frame blocks either, so the file ends after the header.
    s.nframes = 0;
    POWDER_NUMOR_TYPE n;
    Read_Numor_K3E(write(k3e_numor(s), "k3e_0.dat"), n);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(n.monitor, 0.0f);
    EXPECT_TRUE(n.counts.empty());
    // nangles -1: frames of two values; the table keeps the three rows
    s = K3E_Spec{};
    s.nangles = -1;
    // The record of the previous read is used again, so the reader has to clear it by itself.
    Read_Numor_K3E(write(k3e_numor(s), "k3e_m1.dat"), n);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    ASSERT_EQ(n.tmc_ang.rows(), 3);
    EXPECT_EQ(n.tmc_ang(2, 2), float(k3e_f(2, 2)));
    // The frames have no third value, so the row exists but keeps its zero.
    EXPECT_EQ(n.tmc_ang(3, 2), 0.0f);
}

TEST(Powder_Readers, K3E_Failures) {
    run_failures("K3E", {
        {"missing file", {}, " Problems trying to read the Numor for K3E Instrument in file <path>", expect_reset},
        {"code K2C",
         [] {
             K3E_Spec s;
             // Here the record is expected empty, numor included, while the K2C reader keeps what
             // it read before refusing a code.
             s.code = "K2C ";
             return k3e_numor(s);
         },
         "This numor does not correspond to K3E Format", expect_reset},
        {"frame 2 F block short",
         [] {
             K3E_Spec s;
             // Four values instead of five. The numor 42 appears in the message as six digits,
             // 000042.
             s.bad_f_frame = 2;
             return k3e_numor(s);
         },
         "Problem reading Time, Monitor, Counts, Angles parameters in Frame: 2 Numor:000042",
         [](const POWDER_NUMOR_TYPE& n) {
             // Frame 1 was complete before the error, so its data stays: 10 * 1 + 6 = 16.
             EXPECT_EQ(n.counts(6, 1), 16.0f);
             EXPECT_EQ(n.counts(1, 2), 0.0f);
             EXPECT_EQ(n.tmc_ang(2, 2), 0.0f);
             EXPECT_EQ(n.monitor, float(k3e_f(1, 2)));  // the running sum
         }},
        {"frame 3 I block short",
         [] {
             K3E_Spec s;
             s.bad_i_frame = 3;
             return k3e_numor(s);
         },
         "Problem reading Counts in Frame: 3",
         [](const POWDER_NUMOR_TYPE& n) {
             EXPECT_EQ(n.tmc_ang(2, 3), float(k3e_f(3, 2)));
             EXPECT_EQ(n.counts(1, 3), 0.0f);
             EXPECT_EQ(n.counts(1, 2), 21.0f);
         }},
        {"more frames than F blocks",
         [] {
             K3E_Spec s;
             // The header still says three frames, so the reader looks for a third F block and
             // reports that frame.
             s.frames_written = 2;
             return k3e_numor(s);
         },
         "Problem reading Time, Monitor, Counts, Angles parameters in Frame: 3 Numor:000042", nullptr},
        {"bad field in F1", [] { return with_bad_field(k3e_numor(), 'F'); }, " Bad number in block F at line 17",
         nullptr},
        {"bad field in frame 1's I block", [] { return with_bad_field(k3e_numor(), 'I', 2); },
         " Bad number in block I at line 34", nullptr},
    });
}

// ---- K8 ----

TEST(Powder_Readers, K8_Numor_And_Title) {
    POWDER_NUMOR_TYPE n;
    // The leading blank in the code must be ignored by the dispatcher.
    Read_Powder_Numor(write(k8_numor(), "k8_good.dat"), " K8", n);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(n.numor, 8001);
    EXPECT_EQ(n.instrument, "K8");  // upper-cased from "k8"
    // The text between the colon and "Subtitle", with its leading blank kept and its trailing
    // blanks dropped.
    EXPECT_EQ(n.title, " Si powder at 300K");
    EXPECT_EQ(n.scan_type, "2Theta");
    // The nine detectors take the place of frames, 64 counts each.
    EXPECT_EQ(n.nframes, 9);
    EXPECT_EQ(n.npixels, 64);
    EXPECT_EQ(n.monitor, hr(1));
    EXPECT_EQ(n.time, hr(2));
    EXPECT_EQ(n.wave, hr(5));
    EXPECT_EQ(n.scans[0], hr(12));
    EXPECT_EQ(n.conditions[2], 290.5f);
    EXPECT_EQ(n.conditions[1], 291.5f);
    EXPECT_EQ(n.conditions[0], 292.5f);
    ASSERT_EQ(n.tmc_ang.rows(), 12);
    ASSERT_EQ(n.tmc_ang.cols(), 9);
    EXPECT_EQ(n.tmc_ang(1, 1), hr(2));
    EXPECT_EQ(n.tmc_ang(2, 1), hr(1));
    EXPECT_EQ(n.tmc_ang(3, 1), hr(11));
    // Rows 4 to 12 of the first column take header values 31 to 39. The other columns are left at
    // zero.
    EXPECT_EQ(n.tmc_ang(4, 1), hr(31));
    EXPECT_EQ(n.tmc_ang(12, 1), hr(39));
    EXPECT_EQ(n.tmc_ang(2, 2), 0.0f);
    for (int d = 1; d <= 9; ++d)
        for (int c = 1; c <= 64; ++c) ASSERT_EQ(n.counts(c, d), float(k8_count(d, c)));

    const struct {
        const char* a2;
        const char* title;
    } titles[] = {
        {"Title: Si  Subtitle", " Si"},
        {"Title: Si powder", ""},           // no "Subtitle": not set
        {"Title Si powder Subtitle", ""},   // no colon
        {"Sample: Si Subtitle", ""},        // no "Title"
        {"TitleSubtitle: x", ""},           // nothing between
        {"Title:   abcdefghijklmnopqrstuvwxyz0123456789 Subtitle", "   abcdefghijklmnopqrstuvwxyz012"},
    };
    // One record serves all the titles, so an expected empty title also shows that the previous
    // one was cleared.
    for (const auto& t : titles) {
        SCOPED_TRACE(t.a2);
        K8_Spec s;
        s.a2 = t.a2;
        Read_Numor_K8(write(k8_numor(s), "k8_title.dat"), n);
        ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
        EXPECT_EQ(n.title, t.title);
    }
}

TEST(Powder_Readers, K8_Failures) {
    run_failures("K8", {
        {"missing file", {}, " Problems trying to read the Numor for K8 Instrument in file <path>", expect_reset},
        {"code K2C",
         [] {
             K8_Spec s;
             s.code = "K2C ";
             return k8_numor(s);
         },
         "This numor does not correspond with K8 Format", expect_reset},
        {"detector 4 of 63 values",
         [] {
             K8_Spec s;
             // Detectors before the short one keep their counts, 3064 for the last of detector 3,
             // and the short one stores none of its 63.
             s.short_detector = 4;
             return k8_numor(s);
         },
         "Problem reading Counts for Detector 4 for K8 Instrument",
         [](const POWDER_NUMOR_TYPE& n) {
             EXPECT_EQ(n.counts(64, 3), float(k8_count(3, 64)));
             EXPECT_EQ(n.counts(1, 4), 0.0f);
         }},
        {"F2 of two values",
         [] {
             K8_Spec s;
             // The reader needs three values from this block for the conditions.
             s.f2_values = 2;
             return k8_numor(s);
         },
         " Incomplete header block in file <path>", nullptr},
        {"bad field in F2", [] { return with_bad_field(k8_numor(), 'F', 2); }, " Bad number in block F at line 21",
         nullptr},
    });
}

// ---- K2E ----

TEST(Powder_Readers, K2E_Layouts) {
    POWDER_NUMOR_TYPE n;
    // Layout 1: F2 of five values, nangles 2: seven rows.
    Read_Powder_Numor(write(k2e_numor(), "k2e_1.dat"), "K2E", n);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(n.numor, 102576);
    EXPECT_EQ(n.instrument, "K99");  // not checked
    EXPECT_EQ(n.title, "K2E title of the sample");
    EXPECT_EQ(n.scan_type, "2theta");
    EXPECT_EQ(n.nframes, 1);
    // This is the last numor tested with a step of 0.2; the next one, 102577, gives 0.1.
    EXPECT_EQ(n.scans[1], 0.2f);
    EXPECT_EQ(n.scans[0], hr(7));
    EXPECT_EQ(n.conditions[3], hr(49));
    EXPECT_EQ(n.calc_type, 1009);
    EXPECT_EQ(n.manip, 1004);
    ASSERT_EQ(n.tmc_ang.rows(), 7);
    EXPECT_EQ(n.tmc_ang(1, 1), 3000.0f * 0.001f);
    EXPECT_EQ(n.tmc_ang(2, 1), 777.0f);
    EXPECT_EQ(n.tmc_ang(3, 1), 33.0f);
    EXPECT_EQ(n.tmc_ang(4, 1), 4000.0f * 0.001f);
    EXPECT_EQ(n.tmc_ang(5, 1), 5000.0f * 0.001f);
    // The five F values fill the first rows. The two rows added for the angles have nothing to
    // take and stay zero.
    EXPECT_EQ(n.tmc_ang(6, 1), 0.0f);
    EXPECT_EQ(n.time, 3000.0f * 0.001f);
    EXPECT_EQ(n.monitor, 777.0f);
    ASSERT_EQ(n.counts.rows(), 5);
    EXPECT_EQ(n.counts(5, 1), 50.0f);

    // numor 102577: step 0.1
    K2E_Spec s;
    s.numor = 102577;
    Read_Numor_K2E(write(k2e_numor(s), "k2e_1b.dat"), n);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(n.scans[1], 0.1f);

    // Layout 2: monitor, time, start and counts in I2.
    s = K2E_Spec{};
    // With no second F block, the angle and cell counts of the integer header are not used:
    // nangles comes back as 0 although the fixture writes 2.
    s.layout = 2;
    Read_Numor_K2E(write(k2e_numor(s), "k2e_2.dat"), n);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(n.int_header[0], 1008);
    EXPECT_EQ(n.manip, 0);
    EXPECT_EQ(n.nangles, 0);
    // Seven values less the leading three.
    EXPECT_EQ(n.npixels, 4);
    EXPECT_EQ(n.monitor, 900.0f);
    EXPECT_EQ(n.time, 4500.0f * 0.001f);
    EXPECT_EQ(n.scans[0], 12500.0f * 0.001f);
    EXPECT_EQ(n.conditions[2], hr(48));
    EXPECT_EQ(n.conditions[3], 0.0f);
    EXPECT_TRUE(n.tmc_ang.empty());
    ASSERT_EQ(n.counts.rows(), 4);
    EXPECT_EQ(n.counts(1, 1), 7.0f);
    EXPECT_EQ(n.counts(4, 1), 10.0f);
    // I2 of exactly three values: no cells, no counts
    s.i2 = {900, 4500, 12500};
    Read_Numor_K2E(write(k2e_numor(s), "k2e_2b.dat"), n);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(n.npixels, 0);
    EXPECT_EQ(n.monitor, 900.0f);
    EXPECT_TRUE(n.counts.empty());

    // Layout 3: counts as reals in F2, monitor and time from F1.
    s = K2E_Spec{};
    s.layout = 3;
    Read_Numor_K2E(write(k2e_numor(s), "k2e_3.dat"), n);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    // The cell count is the length of the F block, not the 5 of the integer header.
    EXPECT_EQ(n.npixels, 3);
    EXPECT_EQ(n.monitor, hr(1));
    EXPECT_EQ(n.time, hr(2));
    EXPECT_EQ(n.scans[0], hr(3));
    EXPECT_EQ(n.conditions[0], hr(15));
    // A count with a fraction shows that the values are kept as reals.
    EXPECT_EQ(n.counts(2, 1), 2.5f);
}

TEST(Powder_Readers, K2E_Failures) {
    // The counts table has already been sized from the header when the F block is found too short,
    // so it has five zero rows.
    auto layout1_header = [](const POWDER_NUMOR_TYPE& n) {
        EXPECT_EQ(n.numor, 102576);
        EXPECT_EQ(n.monitor, 0.0f);
        ASSERT_EQ(n.counts.rows(), 5);
        EXPECT_EQ(n.counts(1, 1), 0.0f);
    };
    run_failures("K2E", {
        {"missing file", {}, " Problems trying to read the Numor for K2E Instrument in file <path>", expect_reset},
        {"a J block",
         [] {
             // The extra block follows an otherwise good file, so its presence alone causes the
             // refusal.
             Numor_Writer w = k2e_numor();
             w.J({1, 2});
             return w;
         },
         "This numor does not correspond with K2E Format", expect_reset},
        {"three A blocks",
         [] {
             Numor_Writer w = k2e_numor();
             w.A("third");
             return w;
         },
         "This numor does not correspond with K2E Format", expect_reset},
        {"layout 1 F2 without values",
         [] {
             K2E_Spec s;
             s.f2 = {};
             return k2e_numor(s);
         },
         "Problem reading Time, Monitor, Counts, Angles parameters in Numor:102576", layout1_header},
        {"layout 1 F2 of two values",
         [] {
             K2E_Spec s;
             // Time, monitor and third value are the least that layout 1 needs.
             s.f2 = {1, 2};
             return k2e_numor(s);
         },
         "Problem reading Time, Monitor, Counts, Angles parameters in Numor:102576", layout1_header},
        {"layout 1 I2 count",
         [] {
             K2E_Spec s;
             // Three counts for five cells. The F block was stored before the counts were checked,
             // hence the monitor of 777 below.
             s.i2 = {1, 2, 3};
             return k2e_numor(s);
         },
         "Problem reading Counts in Numor:102576",
         [](const POWDER_NUMOR_TYPE& n) {
             EXPECT_EQ(n.tmc_ang(2, 1), 777.0f);
             EXPECT_EQ(n.counts(1, 1), 0.0f);
         }},
        {"layout 2 I2 of two values",
         [] {
             K2E_Spec s;
             s.layout = 2;
             // Monitor and time without the start value, one fewer than the three that come before
             // the counts.
             s.i2 = {900, 4500};
             return k2e_numor(s);
         },
         "Problem reading Counts in Numor:102576", nullptr},
        {"layout 1 negative nangles leaves every F2 value a row",
         [] {
             K2E_Spec s;
             // Adding -3 to the five values would leave two rows, fewer than there are values to
             // store. The table must keep five.
             s.nangles = -3;
             // The single count makes the read fail afterwards, so the table is checked as that
             // failure leaves it.
             s.i2 = {1};
             return k2e_numor(s);
         },
         "Problem reading Counts in Numor:102576",
         [](const POWDER_NUMOR_TYPE& n) {
             ASSERT_EQ(n.tmc_ang.rows(), 5);
             EXPECT_EQ(n.tmc_ang(5, 1), 5.0f);
         }},
        {"bad field in I1", [] { return with_bad_field(k2e_numor(), 'I'); }, " Bad number in block I at line 13",
         nullptr},
    });
}

// ---- K24 ----

TEST(Powder_Readers, K24_Numor_And_Title_Joins) {
    POWDER_NUMOR_TYPE n;
    Read_Powder_Numor(write(k24_numor(), "k24_good.dat"), "K24", n);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(n.numor, 24024);
    EXPECT_EQ(n.instrument, "K24");
    EXPECT_EQ(n.header, "EXPERIMNT1   DATE-AND-TIME-HERE");
    // The sample text comes first, then "--" and the title, and each part keeps the blank that
    // followed its colon.
    EXPECT_EQ(n.title, " Ni-- Nickel powder");
    EXPECT_EQ(n.scan_type, "2theta");
    EXPECT_EQ(n.nframes, 1);
    EXPECT_EQ(n.wave, 104.0f);
    EXPECT_EQ(n.monitor, 551.0f);
    EXPECT_EQ(n.time, 552.0f);
    EXPECT_EQ(n.conditions[0], 602.0f);
    EXPECT_EQ(n.conditions[2], 604.0f);
    EXPECT_EQ(n.scans[0], 605.0f);
    EXPECT_EQ(n.npixels, 10);
    // The step falls with the number of counts as 160 divided by it: 160 / 10 = 16 here and 160 /
    // 1600 = 0.1 further down.
    EXPECT_EQ(n.scans[1], 16.0f);
    ASSERT_EQ(n.counts.rows(), 10);
    EXPECT_EQ(n.counts(10, 1), 50.0f);

    const struct {
        std::string a2, title;
    } joins[] = {
        {"Title : Nickel powder Local Contact", " Nickel powder"},
        {"SAMPLE             : Ni Experimentalist", " Ni--"},
        {"Title : abc", ""},  // no "Local": empty
        {"Title : A very long title of more than thirty-two characters Local", " A very long title of more than"},
        {"Title : Ti Local SAMPLE             : sample name of many words Experimentalist",
         " sample name of many words-- Ti"},
        {"SAMPLE             : abcdefghijklmnopqrstuvwxyz0123456789 Experimentalist",
         " abcdefghijklmnopqrstuvwxyz01234"},
    };
    // Results are cut at 32 characters. In the last row the blank, 26 letters and 5 digits fill
    // them, so no room is left for "--", which the short sample text "Ni" still gets.
    for (const auto& j : joins) {
        SCOPED_TRACE(j.a2);
        K24_Spec s;
        s.a2 = j.a2;
        Read_Numor_K24(write(k24_numor(s), "k24_title.dat"), n);
        ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
        EXPECT_EQ(n.title, j.title);
    }
    // 1600 cells: step 0.1
    K24_Spec s;
    s.ncells = 1600;
    Read_Numor_K24(write(k24_numor(s), "k24_1600.dat"), n);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(n.npixels, 1600);
    EXPECT_EQ(n.scans[1], 0.1f);
    EXPECT_EQ(n.counts.rows(), 1600);
    // no J values: no cells and step 0, not a division by zero
    s.ncells = 0;
    Read_Numor_K24(write(k24_numor(s), "k24_0.dat"), n);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(n.npixels, 0);
    EXPECT_EQ(n.scans[1], 0.0f);
    EXPECT_TRUE(n.counts.empty());
}

TEST(Powder_Readers, K24_Failures) {
    // Turns a change to the spec into a function that builds the file. Both lambdas capture by
    // value, since f is gone when the row finally runs.
    auto with = [](std::function<void(K24_Spec&)> f) {
        return [f] {
            K24_Spec s;
            f(s);
            return k24_numor(s);
        };
    };
    // The failure run puts the real path in place of "<path>".
    const std::string bad = "This numor: <path> does not correspond with K24 Format";
    run_failures("K24", {
        {"missing file", {}, " Problems trying to read the numor for K24 Instrument in file <path>", expect_reset},
        {"two J blocks", with([](K24_Spec& s) { s.j_blocks = 2; }), bad, expect_reset},
        {"an I block", with([](K24_Spec& s) { s.i_blocks = 1; }), bad, expect_reset},
        {"five F blocks", with([](K24_Spec& s) { s.f_blocks = 5; }), bad, expect_reset},
        {"bad field in F5", [] { return with_bad_field(k24_numor(), 'F', 5); }, " Bad number in block F at line 31",
         nullptr},
    });
    // The generic reader fills another record type, so its failures are checked by hand and not
    // through the table.
    GENERIC_NUMOR_TYPE g;
    std::string bad_field = write(with_bad_field(k24_numor(), 'F', 5), "k24_gen_field.dat");
    Read_Generic_Numor_K24(bad_field, g);
    EXPECT_EQ(Lib_Error.msg, " Bad number in block F at line 31");
    EXPECT_EQ(g.acq_params.count, 0);
    // Designated initialisers have to follow the order in which the spec declares its fields.
    std::string path = write(k24_numor(K24_Spec{.a2 = "x", .ncells = 3, .f_blocks = 5}), "k24_gen_bad.dat");
    Read_Generic_Numor_K24(path, g);
    EXPECT_EQ(Lib_Error.msg,
              test_support::Held("This numor: " + path + " does not correspond with K24 Format", Err_Text_Len));
    // The same record was used for the read before, so the zero shows it was reset.
    EXPECT_EQ(g.numor, 0);
}

TEST(Powder_Readers, Generic_K24) {
    GENERIC_NUMOR_TYPE g;
    // A2 of 60 characters: four fixed names, the text as the first value.
    K24_Spec s;
    s.a2 = pad("Short sample text of sixty characters", 60);
    // The second line holds five names of 16 columns and the third goes on with two more. There
    // are six values, so "six" is used and "seven" is not.
    s.f1_text = {"names below", pad("lambda", 16) + pad("slit", 16) + pad("temp", 16) + pad("guide", 16) + "shutter",
                 pad("six", 16) + "seven"};
    Read_Generic_Numor_K24(write(k24_numor(s), "k24_gen60.dat"), g);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(g.numor, 24024);
    // Unlike the powder header, this one is the first 32 characters as written, with the
    // instrument code and without added blanks.
    EXPECT_EQ(g.header, "K24 EXPERIMNT1DATE-AND-TIME-HERE");
    EXPECT_EQ(g.title, "Short sample text of sixty characters");
    EXPECT_EQ(g.sample_info.count, 4);
    EXPECT_EQ(g.sample_info.names,
              (std::vector<std::string>{"Name", "Local Contact", "Experimentalist", "Proposal Number"}));
    EXPECT_EQ(g.sample_info.values, (std::vector<std::string>{g.title, "", "", ""}));
    // F1: six values, names from text lines 2 and 3
    EXPECT_EQ(g.optics.count, 6);
    EXPECT_EQ(g.optics.names, (std::vector<std::string>{"lambda", "slit", "temp", "guide", "shutter", "six"}));
    EXPECT_EQ(g.optics.values[5], 106.0f);
    // F2 to F6 without text lines: blank names
    EXPECT_EQ(g.acq_params.count, 52);
    // The names list still has one entry per value, 52 empty strings, so names and values can be
    // walked with one index.
    EXPECT_EQ(g.acq_params.names, std::vector<std::string>(52));
    EXPECT_EQ(g.acq_params.values[51], 552.0f);
    EXPECT_EQ(g.sample_status.values[0], 601.0f);
    EXPECT_EQ(g.counts_info.count, 10);
    EXPECT_EQ(g.counts_info.names, std::vector<std::string>{" N. of Counts"});
    EXPECT_EQ(g.counts_info.values[9], 50);
    EXPECT_EQ(g.acq_flags.count, 0);
    EXPECT_EQ(g.spare_block.count, 0);

    // A2 of 160 characters: two entries from the tab-separated items.
    std::string items = "Name:Nickel\tLocal Contact:J. Doe\tthe rest after the last tab";
    // A tab ends an item, so the text after the last tab is not an entry.
    s.a2 = pad(items, 160);
    Read_Generic_Numor_K24(write(k24_numor(s), "k24_gen160.dat"), g);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(g.sample_info.count, 2);
    EXPECT_EQ(g.sample_info.names, (std::vector<std::string>{"Name", "Local Contact"}));
    EXPECT_EQ(g.sample_info.values, (std::vector<std::string>{"Nickel", "J. Doe"}));
    EXPECT_TRUE(g.title.empty());

    // 170 characters: twelve entries, those after the last tab blank; an
    // item without a colon is a value without a name.
    s.a2 = pad("no colon here\t:starts with colon\tName:x\t", 170);
    Read_Generic_Numor_K24(write(k24_numor(s), "k24_gen170.dat"), g);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    ASSERT_EQ(g.sample_info.count, 12);
    ASSERT_EQ(g.sample_info.names.size(), 12u);
    EXPECT_EQ(g.sample_info.names[0], "");
    EXPECT_EQ(g.sample_info.values[0], "no colon here");
    EXPECT_EQ(g.sample_info.names[1], "");
    EXPECT_EQ(g.sample_info.values[1], "starts with colon");
    EXPECT_EQ(g.sample_info.names[2], "Name");
    EXPECT_EQ(g.sample_info.values[2], "x");
    for (int i = 3; i < 12; ++i) EXPECT_EQ(g.sample_info.values[static_cast<std::size_t>(i)], "");

    // A first A block without characters leaves the header empty; the listing reads the record.
    Numor_Writer w = k24_numor();
    for (std::size_t i = 0; i < w.lines.size(); ++i)
        if (w.lines[i] == "AAAAAAAAAA") {
            // The count line is set to zero characters and the text line below it is removed, so
            // the block agrees with its own counts.
            w.lines[i + 1] = numor_test::ints_line({0, 0}, 8);
            w.lines.erase(w.lines.begin() + static_cast<long>(i) + 2);
            // Stops at the first A block; going on would empty the second one, with the sample
            // text, as well.
            break;
        }
    Read_Generic_Numor_K24(write(w, "k24_gen_noa1.dat"), g);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_TRUE(g.header.empty());
    std::ostringstream out;
    Write_Generic_Numor(g, out);
    EXPECT_NE(out.str().find("#---- Sample Information ----#"), std::string::npos);
    // An empty header must be listed as blank or missing text and not as NUL characters.
    EXPECT_EQ(out.str().find('\0'), std::string::npos);
    POWDER_NUMOR_TYPE n;
    Read_Numor_K24(write(w, "k24_noa1.dat"), n);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_TRUE(n.instrument.empty() && n.header.empty());
}

// ---- Dispatcher, header-only reads ----

TEST(Powder_Readers, Dispatcher_Codes_And_Names) {
    const std::string k8 = write(k8_numor(), "disp/k8.dat");
    // Only the file name should decide whether a file counts as compressed, so ".Z." in a folder
    // name must not stop the read.
    std::filesystem::create_directories(temp_dir() / "with.Z.folder");
    const std::string k8_in_z_folder = write(k8_numor(), "with.Z.folder/k8.dat");
    // A lower-case ".z" is read like any other file.
    const std::string k8_lower_z = write(k8_numor(), "disp/k8.z");
    // a path of more than 80 characters with folders
    const std::string long_path = write(
        k8_numor(), "a_rather_long_folder_name_of_forty_chars/another_long_folder_of_forty_characters/k8_numor_file.dat");
    // Confirms that the path is really long, otherwise the case would pass without testing
    // anything.
    ASSERT_GT(long_path.size(), 80u);
    const std::string compressed = " Numor file is compressed. Please uncompress the numor before to use this routine";
    // An empty msg means no error is expected. The two ".Z" paths are never written, so their
    // message has to come from the name alone, before the file is opened.
    const struct {
        std::string file, code, msg;
    } cases[] = {
        {k8, "K8", ""},
        {k8, " K8", ""},
        {k8, "k8  ", ""},
        {k8, "K24S", " Not Implemented for the Powder Instrument name: K24S"},
        {k8, "K5", " Not Implemented for the Powder Instrument name: K5"},
        {k8 + ".Z", "K8", compressed},
        {temp_dir().string() + "/disp/k8.Z.dat", "K8", compressed},
        {k8_lower_z, "K8", ""},
        {k8_in_z_folder, "K8", ""},
        {long_path, "K8", ""},
        {"", "K8", ""},
        {k8, "   ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file + " / " + c.code);
        POWDER_NUMOR_TYPE n;
        // Set so that the calls which read nothing, with a blank file name or a blank code, are
        // still seen to reset the record.
        n.numor = 5;
        // Two blanks are added to each path, which the dispatcher has to drop; the empty path
        // becomes a blank one.
        Read_Powder_Numor(c.file + "  ", c.code, n);
        EXPECT_EQ(Lib_Error.msg, c.msg);
        EXPECT_EQ(Lib_Error.ierr, c.msg.empty() ? 0 : 1);
        // No error does not mean that a file was read: a blank path or code returns quietly with
        // an empty record.
        const bool read = c.msg.empty() && !Is_Blank(c.file) && !Is_Blank(c.code);
        EXPECT_EQ(n.numor, read ? 8001 : 0);
    }
    // "k2c" selects the K2C reader
    POWDER_NUMOR_TYPE n;
    Read_Powder_Numor(write(k2c_numor(), "disp/k2c.dat"), "k2c", n);
    EXPECT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(n.numor, 54321);
}

TEST(Powder_Readers, Header_Only) {
    POWDER_NUMOR_TYPE n;
    // K2C: no tables, time and monitor zero, the header set.
    Read_Powder_Numor(write(k2c_numor(), "ho_k2c.dat"), "K2C", n, true);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    // The switch is a global, so leaving it set would cut short the next full read.
    EXPECT_FALSE(Numor_Header_Only);
    EXPECT_TRUE(n.counts.empty() && n.tmc_ang.empty());
    EXPECT_EQ(n.time, 0.0f);
    EXPECT_EQ(n.monitor, 0.0f);
    EXPECT_EQ(n.npixels, 25);
    EXPECT_EQ(n.wave, hr(18));
    // K3E: tables sized, frame 1 filled, time and monitor of frame 1.
    Read_Powder_Numor(write(k3e_numor(), "ho_k3e.dat"), "K3E", n, true);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    ASSERT_EQ(n.counts.cols(), 3);
    EXPECT_EQ(n.tmc_ang(2, 1), float(k3e_f(1, 2)));
    EXPECT_EQ(n.tmc_ang(2, 2), 0.0f);
    EXPECT_EQ(n.counts(1, 1), 0.0f);
    // The value of frame 1, 102, and not the mean of 202 that a full read gives.
    EXPECT_EQ(n.monitor, float(k3e_f(1, 2)));
    EXPECT_EQ(n.time, float(k3e_f(1, 1)) * 0.001f);
    // K8: tables sized, tmc_ang column 1, no counts.
    Read_Powder_Numor(write(k8_numor(), "ho_k8.dat"), "K8", n, true);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(n.tmc_ang(3, 1), hr(11));
    EXPECT_EQ(n.counts(1, 1), 0.0f);
    EXPECT_EQ(n.conditions[0], 292.5f);
    // K2E: layout 1 counts zero and tmc_ang filled; layout 2 sizes and
    // values without counts; layout 3 the cell count only.
    Read_Powder_Numor(write(k2e_numor(), "ho_k2e1.dat"), "K2E", n, true);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    ASSERT_EQ(n.counts.rows(), 5);
    EXPECT_EQ(n.counts(5, 1), 0.0f);
    EXPECT_EQ(n.tmc_ang(2, 1), 777.0f);
    K2E_Spec s;
    s.layout = 2;
    Read_Powder_Numor(write(k2e_numor(s), "ho_k2e2.dat"), "K2E", n, true);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(n.npixels, 4);
    EXPECT_EQ(n.monitor, 900.0f);
    EXPECT_EQ(n.scans[0], 12500.0f * 0.001f);
    EXPECT_TRUE(n.counts.empty());
    s.layout = 3;
    Read_Powder_Numor(write(k2e_numor(s), "ho_k2e3.dat"), "K2E", n, true);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(n.npixels, 3);
    EXPECT_TRUE(n.counts.empty());
    // K24: no cells, step 0, the header values set.
    Read_Powder_Numor(write(k24_numor(), "ho_k24.dat"), "K24", n, true);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    // The file has ten counts, but the cell count comes from the J block, which is not read here,
    // so it stays 0 and so does the step.
    EXPECT_EQ(n.npixels, 0);
    EXPECT_EQ(n.scans[1], 0.0f);
    EXPECT_TRUE(n.counts.empty());
    EXPECT_EQ(n.monitor, 551.0f);
    EXPECT_EQ(n.wave, 104.0f);
    EXPECT_EQ(n.scans[0], 605.0f);
    // The switch is cleared after a failed read too.
    Read_Powder_Numor((temp_dir() / "missing.dat").string(), "K8", n, true);
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_FALSE(Numor_Header_Only);
    // K9 names no reader, so the error comes from the dispatcher itself; that way out has to clear
    // the switch too.
    Read_Powder_Numor(write(k8_numor(), "ho_k8.dat"), "K9", n, true);
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_FALSE(Numor_Header_Only);
}

}  // namespace
