// Single-crystal numor readers: K5, K12, K18 read whole, K21 frame by frame.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "runtime/vtlo_text.h"
#include "tests/support/held_text.h"
#include "tests/support/numor_writer.h"
#include "tests/support/temp_dir.h"

using namespace vtlo;
using numor_test::header_int;
using numor_test::header_real;
using numor_test::make_sxtal_numor;
using numor_test::Numor_Writer;
using numor_test::Sxtal_Numor_Spec;
using test_support::Held;

namespace {

// The test program's folder, made at its first use (a run that only lists
// the tests makes none).
std::string temp_dir() {
    static std::string d = [] {
        auto p = test_support::Temp_Path("vtlo_sxtal_");
        std::filesystem::create_directories(p);
        return p.string();
    }();
    return d;
}

std::string write_numor(const std::string& name, const Numor_Writer& w) {
    std::string f = temp_dir() + "/" + name;
    EXPECT_TRUE(w.write(f));
    return f;
}

// Removes the test folder when the program ends.
const auto* const cleanup =
    testing::AddGlobalTestEnvironment(new test_support::Temp_Dir_Cleanup(test_support::Temp_Path("vtlo_sxtal_")));

int open_fds() {
    int n = 0;
    DIR* d = opendir("/proc/self/fd");
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') ++n;
    closedir(d);
    return n;
}

// Every header field from its position of the I and F header blocks.
void expect_header(const SXTAL_NUMOR_TYPE& n, const Sxtal_Numor_Spec& s) {
    EXPECT_EQ(n.numor, s.numor);
    EXPECT_EQ(n.instrument, Trim_Right(s.code.substr(0, 4)));
    // characters 5 to 14, three blanks, 15 to 32
    EXPECT_EQ(n.header, s.a1_rest.substr(0, 10) + "   " + s.a1_rest.substr(10, 18));
    EXPECT_EQ(n.title, s.title);
    EXPECT_EQ(n.manip, s.manip);
    EXPECT_EQ(n.nangles, s.nangles);
    EXPECT_EQ(n.nframes, s.nframes);
    EXPECT_EQ(n.calc_type, header_int(9));
    EXPECT_EQ(n.npixels, s.npixels);
    for (int k = 0; k < 7; ++k) EXPECT_EQ(n.int_header[static_cast<std::size_t>(k)], header_int(25 + k));
    for (int k = 7; k < 11; ++k) EXPECT_EQ(n.int_header[static_cast<std::size_t>(k)], 0);
    auto r = [](int k) { return static_cast<float>(header_real(k)); };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(n.hkl_min[static_cast<std::size_t>(i)], r(1 + i));
        EXPECT_EQ(n.hkl_max[static_cast<std::size_t>(i)], r(22 + i));
        EXPECT_EQ(n.delta_hkl[static_cast<std::size_t>(i)], r(25 + i));
        EXPECT_EQ(n.scans[static_cast<std::size_t>(i)], r(36 + i));
        for (int j = 0; j < 3; ++j) EXPECT_EQ(n.ub[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)], r(9 + 3 * i + j));
    }
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(n.angles[static_cast<std::size_t>(i)], r(4 + i));
        EXPECT_EQ(n.conditions[static_cast<std::size_t>(i)], r(46 + i));
    }
    EXPECT_EQ(n.wave, r(18));
    EXPECT_EQ(n.spare_value, r(30));
    EXPECT_EQ(n.preset, r(39));
    EXPECT_EQ(n.coupling_factor, r(43));
}

// Frame f of the default generator in column k.
void expect_frame(const SXTAL_NUMOR_TYPE& n, const Sxtal_Numor_Spec& s, int k, int f) {
    auto fv = numor_test::default_frame_f(s, f);
    ASSERT_EQ(n.tmc_ang.rows(), s.nangles + 3);
    EXPECT_FLOAT_EQ(n.tmc_ang(1, k), fv[0] * 0.001f);
    EXPECT_FLOAT_EQ(n.tmc_ang(2, k), fv[1]);
    EXPECT_FLOAT_EQ(n.tmc_ang(3, k), fv[2]);
    for (int j = 4; j <= s.nangles + 3; ++j) EXPECT_FLOAT_EQ(n.tmc_ang(j, k), fv[static_cast<std::size_t>(j - 1)] * 0.001f);
    auto cv = numor_test::default_frame_counts(s, f);
    for (int p = 1; p <= s.npixels; ++p) EXPECT_EQ(n.counts(p, k), static_cast<float>(cv[static_cast<std::size_t>(p - 1)]));
}

TEST(SxtalNumor, EveryHeaderFieldFromItsPosition) {
    for (const char* inst : {"K5", "K12", "K18", "K21"}) {
        SCOPED_TRACE(inst);
        Sxtal_Numor_Spec s;
        s.code = inst;
        s.nframes = 3;
        std::string f = write_numor(std::string("hdr_") + inst, make_sxtal_numor(s));
        SXTAL_NUMOR_TYPE n;
        testing::internal::CaptureStdout();
        Read_Sxtal_Numor(f, inst, n);
        std::string out = testing::internal::GetCapturedStdout();
        ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
        EXPECT_EQ(out, std::string(inst) == "K21" ? " => Reading ASCII files\n" : "");
        expect_header(n, s);
        EXPECT_EQ(n.scan_type, "omega");
        ASSERT_EQ(n.counts.cols(), 3);
        for (int k = 1; k <= 3; ++k) expect_frame(n, s, k, k);
    }
}

TEST(SxtalNumor, InstrumentDifferences) {
    struct Case {
        const char* inst;
        std::string code;  // characters 1 to 4 of A block 1
        int point;         // I value 2
        std::string scan_type;
        int frame_f_count;  // values of every frame's F block (nangles 2: 5 is exact)
        std::string msg;
        std::string want_scan;
    };
    const std::string p = "Problem reading Time, Monitor, Counts, Angles parameters in the Frame: 1, Numor:004711";
    const Case cases[] = {
        {"K5", " K5 ", 2, "omega", 5, "", "omega"},  // code in characters 2 and 3
        {"K5", "k5  ", 2, "omega", 5, "This numor does not correspond with K5 Format", ""},
        {"K12", "K12 ", 2, "omega", 5, "", "omega"},
        {"K18", "K18 ", 2, "omega", 5, "", "omega"},
        {"K21", "k21 ", 2, "omega", 5, "", "omega"},  // K21 upper-cases the code
        {"K12", "K5  ", 2, "omega", 5, "This numor does not correspond with K12 Format", ""},
        {"K18", "K12 ", 2, "omega", 5, "This numor does not correspond with K18 Format", ""},
        {"K21", "K18 ", 2, "omega", 5, "This numor does not match with K21 Format", ""},
        {"K5", "K5  ", 1, "omega", 5, "", "omega"},  // K5 and K21 do not test I value 2
        {"K21", "K21 ", 1, "omega", 5, "", "omega"},
        {"K12", "K12 ", 1, "omega", 5, "This numor was made using Point detector in the K12 Instrument", "omega"},
        {"K18", "K18 ", 1, "omega", 5, "This numor was made using Point detector in the K18 Instrument", "omega"},
        {"K5", "K5  ", 2, "", 5, "", "q-scan"},  // blank scan type
        {"K12", "K12 ", 2, "", 5, "", "q-scan"},
        {"K18", "K18 ", 2, "", 5, "", "q-scan"},
        {"K21", "K21 ", 2, "", 5, "", ""},
        {"K5", "K5  ", 2, "omega", 6, "", "q-scan"},  // 6 values: a q-scan
        {"K12", "K12 ", 2, "omega", 4, "", "omega"},
        {"K18", "K18 ", 2, "omega", 6, p, "omega"},
        {"K21", "K21 ", 2, "omega", 6, p, "omega"},
        {"K5", "K5  ", 2, "omega", 3, p, "omega"},
        {"K18", "K18 ", 2, "omega", 4, p, "omega"},
        {"K21", "K21 ", 2, "omega", 4, p, "omega"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.inst) + " code '" + c.code + "' point " + std::to_string(c.point) + " scan '" +
                     c.scan_type + "' m " + std::to_string(c.frame_f_count));
        Sxtal_Numor_Spec s;
        s.code = c.code;
        s.point = c.point;
        s.scan_type = c.scan_type;
        s.nframes = 2;
        for (int f = 1; f <= 2; ++f) {
            auto v = numor_test::default_frame_f(s, f);
            v.resize(static_cast<std::size_t>(c.frame_f_count), 3000.0 * f);
            s.frame_f.push_back(v);
        }
        std::string file = write_numor("diff.dat", make_sxtal_numor(s));
        SXTAL_NUMOR_TYPE n;
        testing::internal::CaptureStdout();
        Read_Sxtal_Numor(file, c.inst, n);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(Lib_Error.msg, c.msg);
        EXPECT_EQ(Lib_Error.ierr, c.msg.empty() ? 0 : 1);
        EXPECT_EQ(n.scan_type, c.want_scan);
        if (c.msg.empty()) {
            EXPECT_FLOAT_EQ(n.tmc_ang(2, 2), 502.0f);
            // nangles 2: five rows; a sixth value has no row and is ignored.
            EXPECT_EQ(n.tmc_ang.rows(), 5);
            if (c.frame_f_count >= 5) {
                EXPECT_FLOAT_EQ(n.tmc_ang(5, 1), 3.0f);  // value 5 x 0.001
            }
        }
    }
}

TEST(SxtalNumor, FrameFailuresKeepWhatWasRead) {
    // K5 frame 2 with 3 F values: frame 1 stays filled.
    Sxtal_Numor_Spec s;
    s.code = "K5";
    s.nframes = 3;
    s.frame_f = {numor_test::default_frame_f(s, 1), {1, 2, 3}};
    SXTAL_NUMOR_TYPE n;
    Read_Numor_K5(write_numor("k5f2.dat", make_sxtal_numor(s)), n);
    EXPECT_EQ(Lib_Error.msg, "Problem reading Time, Monitor, Counts, Angles parameters in the Frame: 2, Numor:004711");
    expect_frame(n, s, 1, 1);
    EXPECT_EQ(n.tmc_ang(1, 3), 0.0f);

    // K5 frame with an empty F block: column 0, counts still read.
    s.frame_f = {numor_test::default_frame_f(s, 1), {}};
    Read_Numor_K5(write_numor("k5empty.dat", make_sxtal_numor(s)), n);
    EXPECT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(n.tmc_ang(2, 2), 0.0f);
    EXPECT_EQ(n.counts(1, 2), 201.0f);

    // One pixel count short.
    s.frame_f.clear();
    s.frame_counts = {numor_test::default_frame_counts(s, 1), {1, 2, 3}};
    Read_Numor_K12(write_numor("k12c.dat", (s.code = "K12", make_sxtal_numor(s))), n);
    EXPECT_EQ(Lib_Error.msg, "Problem reading Counts in the Frame: 2");
    EXPECT_EQ(n.tmc_ang(2, 2), 502.0f);  // the failing frame's column is filled

    // A numor above six digits is written whole.
    s.code = "K5";
    s.numor = 1234567;
    s.frame_counts.clear();
    s.frame_f = {{1, 2}};
    Read_Numor_K5(write_numor("k5big.dat", make_sxtal_numor(s)), n);
    EXPECT_EQ(Lib_Error.msg, "Problem reading Time, Monitor, Counts, Angles parameters in the Frame: 1, Numor:1234567");

    // A truncated header block.
    Numor_Writer w;
    w.R(5);
    w.A("K5  something");
    w.I({1, 2, 3});
    Read_Numor_K5(write_numor("k5inc.dat", w), n);
    // a file under the temporary folder: its messages compared as the record holds them
    EXPECT_EQ(Lib_Error.msg, Held(" Incomplete header block in file " + temp_dir() + "/k5inc.dat", Err_Text_Len));
    EXPECT_EQ(Lib_Error.ierr, 1);

    // A short R block is reported, not taken as read.
    Numor_Writer bad;
    bad.marker('R');
    bad.count_line({5, 3});
    bad.A("K5  x");
    Read_Numor_K5(write_numor("k5r.dat", bad), n);
    EXPECT_EQ(Lib_Error.msg, "  Impossible to read a line for this block!");

    Read_Numor_K18(temp_dir() + "/missing.dat", n);
    EXPECT_EQ(Lib_Error.msg,
              Held(" Problems trying to read the Numor for K18 Instrument in file " + temp_dir() + "/missing.dat",
                   Err_Text_Len));
    Read_Numor_K12(write_numor("empty.dat", Numor_Writer{}), n);
    EXPECT_EQ(Lib_Error.msg,
              Held(" Problems trying to read the Numor for K12 Instrument in file " + temp_dir() + "/empty.dat",
                   Err_Text_Len));
}

TEST(SxtalNumor, Dispatcher) {
    Sxtal_Numor_Spec s;
    s.code = "K12";
    std::string f = write_numor("disp.dat", make_sxtal_numor(s));
    SXTAL_NUMOR_TYPE n;
    n.numor = 77;
    Read_Sxtal_Numor("   ", "K12", n);
    EXPECT_EQ(Lib_Error.ierr, 0);
    EXPECT_EQ(n.numor, 77);
    Read_Sxtal_Numor(f, "  ", n);
    EXPECT_EQ(n.numor, 77);
    Read_Sxtal_Numor(f, "K24  ", n);
    EXPECT_EQ(Lib_Error.msg, " Not Implemented for the SXTAL Instrument name: K24");
    EXPECT_EQ(n.numor, 77);
    Read_Sxtal_Numor(f + ".Z", "K12", n);
    EXPECT_EQ(Lib_Error.msg, " Numor file is compressed. Please uncompress the numor before to use this routine");
    EXPECT_EQ(n.numor, 77);
    Read_Sxtal_Numor(f, " k12", n);
    EXPECT_EQ(Lib_Error.ierr, 0);
    EXPECT_EQ(n.numor, 4711);

    // A folder with ".Z" in its name is not a compressed file.
    std::filesystem::create_directories(temp_dir() + "/old.Zone");
    Numor_Writer w = make_sxtal_numor(s);
    std::string g = temp_dir() + "/old.Zone/disp.dat";
    w.write(g);
    Read_Sxtal_Numor(g, "K12", n);
    EXPECT_EQ(Lib_Error.ierr, 0);

    // Header only: fields filled, tables released, the switch off afterwards.
    for (const char* inst : {"K12", "K21_HB"}) {
        s.code = inst;
        std::string h = write_numor(std::string("ho_") + inst, make_sxtal_numor(s));
        SXTAL_NUMOR_TYPE m;
        testing::internal::CaptureStdout();
        Read_Sxtal_Numor(h, inst, m, true);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(Lib_Error.ierr, 0);
        EXPECT_EQ(m.numor, 4711);
        EXPECT_EQ(m.counts.rows(), 0);
        EXPECT_EQ(m.tmc_ang.rows(), 0);
        EXPECT_FALSE(Numor_Header_Only);
    }
}

class K21Numor : public testing::Test {
protected:
    Sxtal_Numor_Spec s;
    SXTAL_NUMOR_TYPE n;
    void SetUp() override {
        s.code = "K21";
        s.nframes = 4;
        s.npixels = 25;
    }
};

TEST_F(K21Numor, FrameSelections) {
    std::string f = write_numor("k21sel.dat", make_sxtal_numor(s));
    Read_Numor_K21(f, n, std::vector<int32_t>{3, 1, 0, 3, 5});
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(n.header_lines, 2 + 3 + 3 + 6 + 12);  // R, two A blocks, I block 1 (31 values), F block 1 (50)
    EXPECT_EQ(n.frame_lines, 2 + 3 + 5);            // S, F (5 values), I (25 values)
    EXPECT_EQ(n.selected_frames, (std::vector<int32_t>{3, 1, 3}));
    ASSERT_EQ(n.counts.cols(), 3);
    expect_frame(n, s, 1, 3);
    expect_frame(n, s, 2, 1);
    expect_frame(n, s, 3, 3);

    // Another selection: the header is kept (a changed field stays changed).
    n.title = "kept";
    Read_Numor_K21(f, n, std::vector<int32_t>{4, 2});
    ASSERT_EQ(Lib_Error.ierr, 0);
    EXPECT_EQ(n.title, "kept");
    EXPECT_EQ(n.selected_frames, (std::vector<int32_t>{4, 2}));
    expect_frame(n, s, 1, 4);
    expect_frame(n, s, 2, 2);

    Read_Numor_K21(f, n);
    EXPECT_EQ(n.selected_frames, (std::vector<int32_t>{1, 2, 3, 4}));
    for (int k = 1; k <= 4; ++k) expect_frame(n, s, k, k);

    for (const auto& sel : {std::vector<int32_t>{}, std::vector<int32_t>{0, 5}}) {
        Read_Numor_K21(f, n, sel);
        EXPECT_EQ(Lib_Error.msg, " Invalid frames selection.");
        EXPECT_EQ(Lib_Error.ierr, 1);
        EXPECT_TRUE(n.selected_frames.empty());
    }
}

TEST_F(K21Numor, ReplacedFileIsReadAgain) {
    std::string f = write_numor("k21rep.dat", make_sxtal_numor(s));
    Read_Numor_K21(f, n, std::vector<int32_t>{1});
    ASSERT_EQ(Lib_Error.ierr, 0);
    n.title = "stale";
    Sxtal_Numor_Spec t = s;
    t.numor = 815;
    t.nframes = 2;
    t.title = "Another run";
    std::filesystem::remove(f);
    write_numor("k21rep.dat", make_sxtal_numor(t));
    Read_Numor_K21(f, n, std::vector<int32_t>{2});
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(n.numor, 815);
    EXPECT_EQ(n.title, "Another run");
    EXPECT_EQ(n.nframes, 2);
    expect_frame(n, t, 1, 2);
}

TEST_F(K21Numor, HeaderOnlyAndHeaderErrors) {
    std::string f = write_numor("k21ho.dat", make_sxtal_numor(s));
    Numor_Header_Only = true;
    Read_Numor_K21(f, n);
    Numor_Header_Only = false;
    EXPECT_EQ(Lib_Error.ierr, 0);
    expect_header(n, s);
    EXPECT_EQ(n.counts.rows(), 0);
    EXPECT_EQ(n.tmc_ang.rows(), 0);
    Read_Numor_K21(f, n, std::vector<int32_t>{2});  // the frames of the file already held
    EXPECT_EQ(Lib_Error.ierr, 0);
    expect_frame(n, s, 1, 2);

    Numor_Writer nohead;
    nohead.S({1});
    nohead.F({1, 2, 3});
    std::string g = write_numor("k21nohead.dat", nohead);
    Read_Numor_K21(g, n);
    // a file under the temporary folder: its messages compared as the record holds them
    EXPECT_EQ(Lib_Error.msg, Held(" " + g + " has no header.", Err_Text_Len));
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_TRUE(n.filename.empty());
    EXPECT_EQ(n.header_lines, 0);
    EXPECT_FALSE(n.file.Is_Open());

    Numor_Writer noframe = make_sxtal_numor(s);
    noframe.lines.resize(static_cast<std::size_t>(26));  // the header alone
    noframe.marker('S');
    std::string h = write_numor("k21noframe.dat", noframe);
    Read_Numor_K21(h, n);
    EXPECT_EQ(Lib_Error.msg, Held(" " + h + " has no frame.", Err_Text_Len));
    EXPECT_EQ(Lib_Error.ierr, 1);
    // After a failure the name is not kept: the next call reads the header again.
    Read_Numor_K21(h, n);
    EXPECT_EQ(Lib_Error.msg, Held(" " + h + " has no frame.", Err_Text_Len));

    Read_Numor_K21(temp_dir() + "/none.dat", n);
    EXPECT_EQ(Lib_Error.msg, Held(" The file " + temp_dir() + "/none.dat does not exist.", Err_Text_Len));
}

TEST_F(K21Numor, FramesOfAnotherLengthOrPastTheEnd) {
    // Frame 2 has one line more than frame 1.
    Numor_Writer w = make_sxtal_numor(s);
    auto pos = std::find(w.lines.begin() + 27, w.lines.end(), std::string("SSSSSSSSSS"));  // frame 2 marker
    w.lines.insert(pos + 1, "an extra line");
    std::string f = write_numor("k21len.dat", w);
    const std::string msg = "Problem reading Time, Monitor, Counts, Angles parameters in the Frame: ";
    for (int32_t u : {2, 3, 4}) {
        SCOPED_TRACE(u);
        Read_Numor_K21(f, n, std::vector<int32_t>{1, u});
        EXPECT_EQ(Lib_Error.msg, msg + std::to_string(u) + ", Numor:004711");
        EXPECT_EQ(Lib_Error.ierr, 1);
        expect_frame(n, s, 1, 1);
    }
    // nframes says 6, the file holds 4.
    s.nframes = 6;
    Numor_Writer v = make_sxtal_numor(s);
    v.lines.resize(v.lines.size() - 2 * (2 + 2 + 1 + 2 + 3));
    std::string g = write_numor("k21short.dat", v);
    Read_Numor_K21(g, n, std::vector<int32_t>{4, 5});
    EXPECT_EQ(Lib_Error.msg, msg + "5, Numor:004711");
    expect_frame(n, s, 1, 4);
    Read_Numor_K21(g, n, std::vector<int32_t>{6});
    EXPECT_EQ(Lib_Error.msg, msg + "6, Numor:004711");
}

// Frames of several hundred kilobytes (more than one read block each), in
// files with "\n" or "\r\n" line ends, with and without a line end after
// the last line, with characters past column 80 on the count lines: every
// frame in order, in reverse, and one frame alone read the same counts. A
// header that promises more frames than the file holds fails as before.
TEST_F(K21Numor, LargeFramesAndLineEnds) {
    s.nframes = 5;
    s.npixels = 40000;  // 4000 count lines a frame
    for (int f = 1; f <= s.nframes; ++f) {
        std::vector<long long> c(static_cast<std::size_t>(s.npixels));
        for (int p = 0; p < s.npixels; ++p) c[static_cast<std::size_t>(p)] = (p % 7 == 3) ? -(p % 1000) : (p * 131 + f * 977) % 99999999;
        s.frame_counts.push_back(std::move(c));
    }
    Numor_Writer w = make_sxtal_numor(s);
    for (std::string& l : w.lines)
        if (l.size() == 80 && l.find_first_not_of(" -0123456789") == std::string::npos) l += "   77777777 past column 80";
    std::vector<int32_t> all, reverse;
    for (int f = 1; f <= s.nframes; ++f) all.push_back(f);
    for (int f = s.nframes; f >= 1; --f) reverse.push_back(f);
    int variant = 0;
    for (const char* eol : {"\n", "\r\n"}) {
        for (bool final_eol : {true, false}) {
            SCOPED_TRACE(std::string(eol == std::string("\n") ? "LF" : "CRLF") + (final_eol ? "" : ", no final line end"));
            std::string text;
            for (const auto& l : w.lines) text += l + eol;
            if (!final_eol) text.resize(text.size() - std::strlen(eol));
            const std::string f = temp_dir() + "/k21big" + std::to_string(variant++) + ".dat";
            std::ofstream(f, std::ios::binary) << text;
            SXTAL_NUMOR_TYPE m;
            for (const auto& sel : {all, reverse, std::vector<int32_t>{5}, std::vector<int32_t>{3, 1}}) {
                Read_Numor_K21(f, m, sel);
                ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
                for (std::size_t k = 0; k < sel.size(); ++k) {
                    const auto& cv = s.frame_counts[static_cast<std::size_t>(sel[k] - 1)];
                    for (int p = 1; p <= s.npixels; ++p)
                        ASSERT_EQ(m.counts(p, static_cast<int>(k) + 1), static_cast<float>(cv[static_cast<std::size_t>(p - 1)]))
                            << "frame " << sel[k] << ", pixel " << p;
                    EXPECT_FLOAT_EQ(m.tmc_ang(2, static_cast<int>(k) + 1), numor_test::default_frame_f(s, sel[k])[1]);
                }
            }
        }
    }
    // nframes says 7, the file holds 5 and ends without a line end.
    Sxtal_Numor_Spec t = s;
    t.nframes = 7;
    Numor_Writer v = make_sxtal_numor(t);
    v.lines.resize(w.lines.size());
    std::string text;
    for (const auto& l : v.lines) text += l + "\n";
    text.pop_back();
    const std::string g = temp_dir() + "/k21bigshort.dat";
    std::ofstream(g, std::ios::binary) << text;
    const std::string msg = "Problem reading Time, Monitor, Counts, Angles parameters in the Frame: ";
    for (int32_t u : {6, 7}) {
        Read_Numor_K21(g, n, std::vector<int32_t>{5, u});
        EXPECT_EQ(Lib_Error.msg, msg + std::to_string(u) + ", Numor:004711");
        EXPECT_EQ(n.counts(1, 1), static_cast<float>(s.frame_counts[4][0]));
    }
}

TEST_F(K21Numor, CopiesAndResetsHoldNoOpenFile) {
    std::string f = write_numor("k21copy.dat", make_sxtal_numor(s));
    int before = open_fds();
    Read_Numor_K21(f, n, std::vector<int32_t>{1});
    EXPECT_TRUE(n.file.Is_Open());
    EXPECT_EQ(open_fds(), before + 1);
    SXTAL_NUMOR_TYPE c = n;
    EXPECT_FALSE(c.file.Is_Open());
    EXPECT_EQ(c.counts, n.counts);
    EXPECT_EQ(open_fds(), before + 1);
    // The copy reads its frames from a file of its own.
    Read_Numor_K21(f, c, std::vector<int32_t>{2});
    EXPECT_EQ(Lib_Error.ierr, 0);
    expect_frame(c, s, 1, 2);
    Initialize_Sxtal_Numor(c);
    Initialize_Sxtal_Numor(n);
    EXPECT_EQ(open_fds(), before);
}

TEST(K21NumorRun, LongRunKeepsAtMostOneFileOpen) {
    Sxtal_Numor_Spec s;
    s.code = "K21";
    s.npixels = 3;
    std::vector<std::string> files;
    for (int i = 0; i < 2000; ++i) {
        s.numor = 100000 + i;
        s.nframes = 1 + i % 2;
        files.push_back(write_numor("run_" + std::to_string(i), make_sxtal_numor(s)));
    }
    int before = open_fds();
    {
        SXTAL_NUMOR_TYPE n;
        for (int i = 0; i < 2000; ++i) {
            Read_Numor_K21(files[static_cast<std::size_t>(i)], n);
            ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
            ASSERT_EQ(n.numor, 100000 + i);
            ASSERT_EQ(n.counts.cols(), 1 + i % 2);
        }
        EXPECT_LE(open_fds(), before + 1);
    }
    EXPECT_EQ(open_fds(), before);
    for (const auto& f : files) std::filesystem::remove(f);
}

}  // namespace

namespace {

TEST(SxtalNumorCrlf, LinesEndingInCrlf) {
    for (const char* inst : {"K5", "K21"}) {
        SCOPED_TRACE(inst);
        Sxtal_Numor_Spec s;
        s.code = inst;
        s.nframes = 3;
        std::string f = temp_dir() + "/crlf_" + inst;
        ASSERT_TRUE(make_sxtal_numor(s).write(f, "\r\n"));
        SXTAL_NUMOR_TYPE n;
        testing::internal::CaptureStdout();
        Read_Sxtal_Numor(f, inst, n, std::nullopt, std::vector<int32_t>{3, 2});
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
        expect_header(n, s);
        if (std::string(inst) == "K21") {
            expect_frame(n, s, 1, 3);
            expect_frame(n, s, 2, 2);
        } else {
            expect_frame(n, s, 3, 3);  // the selection is the K21 reader's alone
        }
    }
}

}  // namespace
