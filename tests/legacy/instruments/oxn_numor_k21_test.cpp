// The K21 numor reader on files of the tests' numor writer: header fields,
// frame selections, the failure table, the header kept between calls and
// read again when it failed or the file changed, and open files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"
#include "tests/support/held_text.h"
#include "tests/support/numor_writer.h"
#include "tests/support/temp_dir.h"

using namespace vtlo_legacy;
using numor_test::header_int;
using numor_test::header_real;
using numor_test::Numor_Writer;
using numor_test::Sxtal_Numor_Spec;
using test_support::Held_Trimmed;

namespace {

// Gives an empty string while the flag is down, since an old message can outlive the failure it
// belongs to. Comparing with an empty string therefore tests for success.
std::string Message() { return Instrm_Error ? std::string(Instrm_Error_Message.Trimmed()) : std::string(); }

// Without a selection the two-argument reader is called, which takes all frames. An empty list
// still goes through as a selection of nothing, which is a different case. The span refers to this
// function's own copy of the list, which lives until the call is over.
void Read(const std::string& f, SXTAL_NUMOR_TYPE& num, std::optional<std::vector<int32_t>> frames = std::nullopt) {
    if (frames) {
        Legacy_Read_Numor_K21(f, num, std::span<const int32_t>(*frames));
    } else {
        Legacy_Read_Numor_K21(f, num);
    }
}

Sxtal_Numor_Spec Spec(int nframes) {
    Sxtal_Numor_Spec s;
    s.nframes = nframes;
    s.nangles = 2;
    s.npixels = 12;  // two I-block lines per frame
    s.calc_type = 1009;
    return s;
}

// Uses EXPECT because the ASSERT macros of gtest need a function returning void. The path comes
// back even when writing failed, and the test goes on with it.
std::string Write(const test_support::Temp_Dir& dir, const std::string& name, const Numor_Writer& w) {
    const std::string f = dir.file(name);
    EXPECT_TRUE(w.write(f));
    return f;
}

// The values the writer puts into frame f (time and angles in thousandths).
void Expect_Frame(const SXTAL_NUMOR_TYPE& num, int col, int f, const Sxtal_Numor_Spec& s) {
    // The qualifier is needed: the plain name Message is the function above, while this is the
    // stream class of gtest.
    SCOPED_TRACE(testing::Message() << "column " << col << " frame " << f);
    const std::vector<double> fv = numor_test::default_frame_f(s, f);
    // The time goes through a factor of 0.001, so it is compared with a small tolerance. The next
    // two values are stored unscaled and must match exactly.
    EXPECT_FLOAT_EQ(num.tmc_ang(1, col), static_cast<float>(fv[0] * 0.001));
    EXPECT_EQ(num.tmc_ang(2, col), static_cast<float>(fv[1]));
    EXPECT_EQ(num.tmc_ang(3, col), static_cast<float>(fv[2]));
    // Rows count from 1 and the value list from 0, and the angles follow three other values. Angle
    // 1 is thus row 4 and list element 3.
    for (int a = 1; a <= s.nangles; ++a)
        EXPECT_FLOAT_EQ(num.tmc_ang(3 + a, col), static_cast<float>(fv[static_cast<std::size_t>(2 + a)] * 0.001));
    const std::vector<long long> cv = numor_test::default_frame_counts(s, f);
    for (int p = 1; p <= s.npixels; ++p) EXPECT_EQ(num.counts(p, col), static_cast<float>(cv[static_cast<std::size_t>(p - 1)]));
}

void Expect_Zero_Column(const vtlo::Col_Matrix<float>& m, int col) {
    for (int r = 1; r <= m.rows(); ++r) EXPECT_EQ(m(r, col), 0.0f) << "row " << r << " column " << col;
}

// The directory iterator has a descriptor of its own that is counted too. It is there on each
// call, so the tests compare results with an earlier count and not with a fixed number.
int Open_Descriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

}  // namespace

TEST(OxnNumorK21, EveryHeaderFieldAndAllFrames) {
    test_support::Temp_Dir dir("vtlo_k21_header_");
    const Sxtal_Numor_Spec s = Spec(3);
    const std::string f = Write(dir, "004711", numor_test::make_sxtal_numor(s));
    SXTAL_NUMOR_TYPE num;
    // The blanks behind the name must be dropped, both for opening the file and in the name that
    // the record keeps.
    Read(f + "   ", num);
    ASSERT_EQ(Message(), "");
    EXPECT_EQ(num.filename.Trimmed(), f);
    EXPECT_EQ(num.numor, 4711);
    EXPECT_EQ(num.instrm, "K21 ");
    EXPECT_EQ(num.header.Str(), "EXPERIMNT1   DATE-AND-TIME-HERE ");
    EXPECT_EQ(num.title, "A title of the run");
    EXPECT_EQ(num.scantype, "omega");
    EXPECT_EQ(num.principal_angle, s.manip);  // I value 4
    EXPECT_EQ(num.nangles, 2);
    EXPECT_EQ(num.nframes, 3);
    EXPECT_EQ(num.calc_angle_type, 1009);
    EXPECT_EQ(num.npixels, 12);
    // The header has 31 integers. Numbers 25 to 31 fill the first seven places of int_desc, and
    // the remaining four have no source and stay 0.
    for (int k = 1; k <= 7; ++k) EXPECT_EQ(num.int_desc[static_cast<std::size_t>(k - 1)], header_int(24 + k));
    for (int k = 8; k <= 11; ++k) EXPECT_EQ(num.int_desc[static_cast<std::size_t>(k - 1)], 0);
    // Takes the position of a real in the F block, counted from 1, and narrows it to float as the
    // record stores it, so that exact comparison works.
    auto r = [](int k) { return static_cast<float>(header_real(k)); };
    for (int k = 0; k < 3; ++k) {
        const std::size_t u = static_cast<std::size_t>(k);
        EXPECT_EQ(num.hkl_min[u], r(1 + k));
        EXPECT_EQ(num.hkl_max[u], r(22 + k));
        EXPECT_EQ(num.delta_hkl[u], r(25 + k));
        EXPECT_EQ(num.scans[u], r(36 + k));
        // The matrix lies in the file row by row from position 9 on: row 2, column 3 has k = 1 and
        // j = 2 and so comes from 9 + 3 + 2 = 14. Reading it by columns would fail here.
        for (int j = 0; j < 3; ++j) EXPECT_EQ(num.ub(k + 1, j + 1), r(9 + 3 * k + j)) << k << j;
    }
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(num.angles[static_cast<std::size_t>(k)], r(4 + k));
        EXPECT_EQ(num.environment[static_cast<std::size_t>(k)], r(46 + k));
    }
    EXPECT_EQ(num.wave, r(18));
    EXPECT_EQ(num.fblock30, r(30));
    EXPECT_EQ(num.preset, r(39));
    EXPECT_EQ(num.coupling_fact, r(43));
    // header: R 2, A 3, A 3, I 2 + 4, F 2 + 10 lines; a frame: S 2, F 3, I 4
    EXPECT_EQ(num.header_lines, 26);
    EXPECT_EQ(num.frame_lines, 9);
    EXPECT_EQ(num.selected_frames, (std::vector<int32_t>{1, 2, 3}));
    // Five rows are the time, the two unscaled values and the two angles. The sizes are asserted
    // because the element checks below index into these arrays.
    ASSERT_EQ(num.tmc_ang.rows(), 5);
    ASSERT_EQ(num.tmc_ang.cols(), 3);
    ASSERT_EQ(num.counts.rows(), 12);
    ASSERT_EQ(num.counts.cols(), 3);
    for (int c = 1; c <= 3; ++c) Expect_Frame(num, c, c, s);
}

TEST(OxnNumorK21, FrameSelections) {
    test_support::Temp_Dir dir("vtlo_k21_select_");
    const Sxtal_Numor_Spec s = Spec(5);
    const std::string f = Write(dir, "004711", numor_test::make_sxtal_numor(s));
    struct Case {
        const char* what;
        std::optional<std::vector<int32_t>> frames;
        std::vector<int32_t> read;  // frames in column order
        std::string message;
    };
    // Order and repeats are kept, one column for each entry. Frame numbers outside 1 to 5 are
    // dropped without a message, so (9, 2) puts frame 2 into column 1. It becomes an error when
    // nothing is left, and an empty list is such a case while no list means all frames.
    const std::vector<Case> cases = {
        {"(3, 1)", std::vector<int32_t>{3, 1}, {3, 1}, ""},
        {"(2, 2)", std::vector<int32_t>{2, 2}, {2, 2}, ""},
        {"(9, 2)", std::vector<int32_t>{9, 2}, {2}, ""},
        {"(5, 4, 3, 2, 1)", std::vector<int32_t>{5, 4, 3, 2, 1}, {5, 4, 3, 2, 1}, ""},
        {"none", std::nullopt, {1, 2, 3, 4, 5}, ""},
        {"(0, 7)", std::vector<int32_t>{0, 7}, {}, " Invalid frames selection."},
        {"empty", std::vector<int32_t>{}, {}, " Invalid frames selection."},
    };
    // each selection on a fresh record and, in turn, on one record that keeps
    // the file open between the calls
    SXTAL_NUMOR_TYPE kept;
    for (bool fresh : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (fresh ? " fresh" : " kept"));
            SXTAL_NUMOR_TYPE local;
            // The second pass runs the whole table on one record, so each selection must replace
            // the columns of the one before, whatever their number and order.
            SXTAL_NUMOR_TYPE& num = fresh ? local : kept;
            Read(f, num, c.frames);
            EXPECT_EQ(Message(), c.message);
            if (!c.message.empty()) {
                EXPECT_TRUE(num.selected_frames.empty());
                continue;
            }
            EXPECT_EQ(num.selected_frames, c.read);
            // The column count is asserted first, because a selection with dropped frames gives
            // fewer columns than were asked for.
            ASSERT_EQ(num.counts.cols(), static_cast<int>(c.read.size()));
            for (std::size_t i = 0; i < c.read.size(); ++i) Expect_Frame(num, static_cast<int>(i + 1), c.read[i], s);
        }
    }
}

TEST(OxnNumorK21, NoFramesInTheHeader) {
    test_support::Temp_Dir dir("vtlo_k21_noframes_");
    Sxtal_Numor_Spec s = Spec(1);
    Numor_Writer w = numor_test::make_sxtal_numor(s);
    // the header says 0 frames; the file still holds one
    Sxtal_Numor_Spec z = s;
    z.nframes = 0;
    Numor_Writer h = numor_test::make_sxtal_numor(z);
    // The header made for 0 frames is as long as the other one, so the lines of w behind that
    // length are its one frame. They are needed because a file without an S marker is refused
    // before the frame count matters.
    h.lines.insert(h.lines.end(), w.lines.begin() + static_cast<long>(h.lines.size()), w.lines.end());
    const std::string f = Write(dir, "000000", h);
    SXTAL_NUMOR_TYPE num;
    Read(f, num);
    // Zero frames with no selection is a valid result with empty arrays, in contrast to a
    // selection that matches nothing.
    EXPECT_EQ(Message(), "");
    EXPECT_EQ(num.nframes, 0);
    EXPECT_TRUE(num.selected_frames.empty());
    EXPECT_EQ(num.counts.cols(), 0);
    EXPECT_EQ(num.tmc_ang.cols(), 0);
}

TEST(OxnNumorK21, FrameValuesInThousandths) {
    test_support::Temp_Dir dir("vtlo_k21_units_");
    Sxtal_Numor_Spec s = Spec(1);
    // The first value and the angles are stored in thousandths: 1500 becomes 1.5 and 45000 becomes
    // 45. The second and third values, 12000 and 77, are taken as they are. The negative angle
    // shows that the sign survives.
    s.frame_f = {{1500, 12000, 77, 45000, -90000}};
    const std::string f = Write(dir, "000001", numor_test::make_sxtal_numor(s));
    SXTAL_NUMOR_TYPE num;
    Read(f, num);
    ASSERT_EQ(Message(), "");
    EXPECT_EQ(num.tmc_ang(1, 1), 1.5f);
    EXPECT_EQ(num.tmc_ang(2, 1), 12000.0f);
    EXPECT_EQ(num.tmc_ang(3, 1), 77.0f);
    EXPECT_EQ(num.tmc_ang(4, 1), 45.0f);
    EXPECT_EQ(num.tmc_ang(5, 1), -90.0f);
}

TEST(OxnNumorK21, InstrumentCode) {
    test_support::Temp_Dir dir("vtlo_k21_code_");
    struct Case {
        const char* code;
        bool passes;
    };
    // Letter case and a leading blank do not matter for the match, but a blank inside the code
    // does. On success the record keeps the code exactly as the file has it.
    for (const Case& c : {Case{"k21 ", true}, Case{" K21", true}, Case{"K 21", false}, Case{"K12 ", false}}) {
        SCOPED_TRACE(c.code);
        Sxtal_Numor_Spec s = Spec(2);
        s.code = c.code;
        const std::string f = Write(dir, "000002", numor_test::make_sxtal_numor(s));
        SXTAL_NUMOR_TYPE num;
        // The old title is there so that the refused cases can show that the record was emptied.
        num.title = "old";
        Read(f, num);
        if (c.passes) {
            EXPECT_EQ(Message(), "");
            EXPECT_EQ(num.instrm, c.code);
            continue;
        }
        EXPECT_EQ(Message(), "This numor does not match with K21 Format");
        // emptied, with the file name and the line counts set
        EXPECT_EQ(num.filename.Trimmed(), f);
        EXPECT_EQ(num.header_lines, 26);
        EXPECT_EQ(num.frame_lines, 9);
        EXPECT_TRUE(num.title.Blank());
        EXPECT_EQ(num.numor, 0);
        EXPECT_EQ(num.counts.size(), 0u);
    }
}

TEST(OxnNumorK21, HeaderOnly) {
    test_support::Temp_Dir dir("vtlo_k21_headeronly_");
    const std::string f = Write(dir, "004711", numor_test::make_sxtal_numor(Spec(3)));
    SXTAL_NUMOR_TYPE num;
    // This switch is a global that affects later reads in the same process, so it has to be
    // lowered again before the test ends. The checks up to that point are EXPECTs, which do not
    // leave the function early.
    header_only = true;
    Read(f, num);
    EXPECT_EQ(Message(), "");
    EXPECT_EQ(num.numor, 4711);
    EXPECT_EQ(num.nframes, 3);
    EXPECT_EQ(num.counts.size(), 0u);
    EXPECT_EQ(num.tmc_ang.size(), 0u);
    EXPECT_TRUE(num.selected_frames.empty());
    // The changed title serves as a mark: reading the header again would put the title of the file
    // back.
    num.title = "changed";
    Read(f, num);  // nothing read again
    EXPECT_EQ(num.title, "changed");
    EXPECT_EQ(num.counts.size(), 0u);
    header_only = false;
    // With the switch down the same record gets its three frames, and the mark is still there, so
    // the header read earlier was used for them.
    Read(f, num);  // the frames of the header kept
    EXPECT_EQ(Message(), "");
    EXPECT_EQ(num.title, "changed");
    EXPECT_EQ(num.counts.cols(), 3);
}

TEST(OxnNumorK21, FailureTable) {
    test_support::Temp_Dir dir("vtlo_k21_fail_");
    const Sxtal_Numor_Spec s = Spec(3);
    const Numor_Writer good = numor_test::make_sxtal_numor(s);
    const std::string ok = Write(dir, "good", good);

    {  // a missing file leaves the record as it was
        SXTAL_NUMOR_TYPE num;
        // The good read comes first so that there is something to lose: afterwards the name and
        // the three columns must still be those of the good file.
        Read(ok, num);
        const std::string f = dir.file("missing");
        Read(f + "  ", num);
        EXPECT_EQ(Message(), Held_Trimmed(" The file " + f + " does not exist.", Instrm_Message_Length));
        EXPECT_EQ(num.filename.Trimmed(), ok);
        EXPECT_EQ(num.counts.cols(), 3);
    }
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::string tail;  // message after " " + name
        int32_t header_lines, frame_lines;
    };
    const std::string S10(10, 'S');
    // The header count is the number of lines before the first S marker, or of all lines if there
    // is none. The frame length is 1 in each of these failures.
    const std::vector<Case> cases = {
        {"empty file", {}, " has no header.", 0, 1},
        {"first line an S marker", {S10, "       1", "x"}, " has no header.", 0, 1},
        {"nothing after the first S marker", {"RRRRRRRRRR", "       1", S10}, " has no frame.", 2, 1},
        {"no S marker", {"RRRRRRRRRR", "       1"}, " has no frame.", 2, 1},
        {"S markers back to back", {"RRRRRRRRRR", S10, S10, "x"}, " has no frame.", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Numor_Writer w;
        w.lines = c.lines;
        const std::string f = Write(dir, "bad", w);
        SXTAL_NUMOR_TYPE num;
        // The record is filled from the good file first, so a numor of 0 and empty counts prove
        // that the failed read cleared it. The file pointer must be null too, so a refused file is
        // not kept open.
        Read(ok, num);
        Read(f, num);
        EXPECT_EQ(Message(), Held_Trimmed(" " + f + c.tail, Instrm_Message_Length));
        EXPECT_EQ(num.filename.Trimmed(), f);
        EXPECT_EQ(num.header_lines, c.header_lines);
        EXPECT_EQ(num.frame_lines, c.frame_lines);
        EXPECT_EQ(num.numor, 0);
        EXPECT_EQ(num.counts.size(), 0u);
        EXPECT_EQ(num.k21.file, nullptr);
    }

    {  // an invalid selection keeps the header and the old arrays
        SXTAL_NUMOR_TYPE num;
        Read(ok, num, std::vector<int32_t>{2});
        // Both numbers lie outside 1 to 3. The list of selected frames is emptied while the counts
        // still hold frame 2 from the call before, so the arrays say nothing about the latest call
        // unless the flag is checked first.
        Read(ok, num, std::vector<int32_t>{-1, 4});
        EXPECT_EQ(Message(), " Invalid frames selection.");
        EXPECT_EQ(num.numor, 4711);
        EXPECT_TRUE(num.selected_frames.empty());
        ASSERT_EQ(num.counts.cols(), 1);
        Expect_Frame(num, 1, 2, s);
    }
    {  // frame 2's F block announces one value too few
        Sxtal_Numor_Spec b = s;
        // Two angles need 3 + 2 = 5 values, and this block has four. Reading stops at the failing
        // frame, so column 3 stays zero as well, while frame 1 is kept.
        b.frame_f = {numor_test::default_frame_f(s, 1), {2000, 502, 20, 4000}};
        const std::string f = Write(dir, "badf", numor_test::make_sxtal_numor(b));
        SXTAL_NUMOR_TYPE num;
        Read(f, num);
        EXPECT_EQ(Message(), "Problem reading Time, Monitor, Counts, Angles parameters in the Frame: 2, Numor:004711");
        Expect_Frame(num, 1, 1, s);
        Expect_Zero_Column(num.tmc_ang, 2);
        Expect_Zero_Column(num.tmc_ang, 3);
        Expect_Zero_Column(num.counts, 2);
    }
    {  // frame 3's I block announces one count too many
        Sxtal_Numor_Spec b = s;
        // Thirteen counts still fit on two lines, so the frame keeps its length of nine and it is
        // the count, 13 against 12, that is refused.
        b.frame_counts = {numor_test::default_frame_counts(s, 1), numor_test::default_frame_counts(s, 2),
                          std::vector<long long>(13, 5)};
        const std::string f = Write(dir, "badi", numor_test::make_sxtal_numor(b));
        SXTAL_NUMOR_TYPE num;
        Read(f, num);
        EXPECT_EQ(Message(), "Problem reading Counts in the Frame: 3");
        Expect_Frame(num, 2, 2, s);
        EXPECT_EQ(num.tmc_ang(1, 3), 3.0f);
        Expect_Zero_Column(num.counts, 3);
    }
}

TEST(OxnNumorK21, CountsOfEveryIBlockLayout) {
    test_support::Temp_Dir dir("vtlo_k21_layouts_");
    const Sxtal_Numor_Spec s = Spec(2);
    const Numor_Writer good = numor_test::make_sxtal_numor(s);
    // frame 1 holds lines 27 to 35 (1-based), its I block 32 to 35; frame 2
    // starts at line 36: S 36, F 38, I 41, its data 43 and 44
    auto frame2 = [&](auto edit) {
        Numor_Writer w = good;
        edit(w.lines);
        return w;
    };
    using L = std::vector<std::string>;
    struct Case {
        const char* what;
        Numor_Writer w;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"count line of two fields", frame2([](L& l) { l[41] = "      12       0"; }), true},
        {"a text line in both frames", frame2([](L& l) {
             // The later frame is edited first, so that the inserted line does not shift the index
             // for frame 1. Both need the extra line because the frame length is measured on the
             // first frame and used to find the others.
             for (std::size_t count_line : {41u, 32u}) {  // frames keep one length
                 l[count_line] = "      12       1";
                 l.insert(l.begin() + static_cast<long>(count_line) + 1, "a text line");
             }
         }), true},
        {"a blank line after the values", frame2([](L& l) { l.push_back(""); }), true},
        {"last line short of its values", frame2([](L& l) { l[43].resize(14); }), true},
        {"a field that is not a number", frame2([](L& l) { l[42][20] = 'x'; }), false},
        {"a count of 11", frame2([](L& l) { l[41] = "      11       0"; }), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string f = Write(dir, "layout", c.w);
        SXTAL_NUMOR_TYPE num;
        Read(f, num);
        // Frame 1 has to be right in all cases, also in those where frame 2 fails, since frames
        // read before a failure are kept.
        Expect_Frame(num, 1, 1, s);
        if (!c.ok) {
            EXPECT_EQ(Message(), "Problem reading Counts in the Frame: 2");
            Expect_Zero_Column(num.counts, 2);
            continue;
        }
        EXPECT_EQ(Message(), "");
        if (std::string(c.what) == "last line short of its values") {
            // the field cut short reads as far as it goes, the one after it as 0
            std::vector<long long> cv = numor_test::default_frame_counts(s, 2);
            // The last line holds two fields of eight columns, and the cut to 14 characters leaves
            // the first one whole. Count 11 is therefore complete and count 12 loses its last two
            // digits.
            EXPECT_EQ(num.counts(11, 2), 211.0f);
            EXPECT_EQ(num.counts(12, 2), 2.0f);  // "     2" of "     212"
            for (int p = 1; p <= 10; ++p) EXPECT_EQ(num.counts(p, 2), static_cast<float>(cv[static_cast<std::size_t>(p - 1)]));
        } else {
            Expect_Frame(num, 2, 2, s);
        }
    }
}

TEST(OxnNumorK21, LaterCallsKeepTheHeaderOfAnUnchangedFile) {
    test_support::Temp_Dir dir("vtlo_k21_again_");
    const Sxtal_Numor_Spec s = Spec(4);
    const std::string f = Write(dir, "004711", numor_test::make_sxtal_numor(s));
    SXTAL_NUMOR_TYPE num;
    // Starting with the last frame leaves the open file near its end, so the selections that
    // follow have to go back in it.
    Read(f, num, std::vector<int32_t>{4});
    ASSERT_EQ(Message(), "");
    num.title = "not read again";
    // after the last frame, backwards, and everything again
    for (const std::vector<int32_t>& sel : {std::vector<int32_t>{1, 3}, std::vector<int32_t>{4, 4},
                                            std::vector<int32_t>{2, 1}, std::vector<int32_t>{1, 2, 3, 4}}) {
        // The selections go forward with a gap, repeat one frame, run backwards and take
        // everything. The title set by hand must survive them all, which shows that the header is
        // not read again.
        Read(f, num, sel);
        EXPECT_EQ(Message(), "");
        EXPECT_EQ(num.title, "not read again");
        EXPECT_EQ(num.selected_frames, sel);
        for (std::size_t i = 0; i < sel.size(); ++i) Expect_Frame(num, static_cast<int>(i + 1), sel[i], s);
    }
    Read(f, num);
    EXPECT_EQ(num.counts.cols(), 4);
    Expect_Frame(num, 4, 4, s);
}

TEST(OxnNumorK21, FailedHeaderAndChangedFileAreReadAgain) {
    test_support::Temp_Dir dir("vtlo_k21_retry_");
    Numor_Writer w;
    w.lines = {std::string(10, 'S'), "       1"};
    const std::string f = Write(dir, "000007", w);
    SXTAL_NUMOR_TYPE num;
    // The second call has the same name as the failed first one. It must report the failure again
    // and not take the remembered name as a sign that the header is already there.
    for (int call = 1; call <= 2; ++call) {
        Read(f, num);
        EXPECT_EQ(Message(), Held_Trimmed(" " + f + " has no header.", Instrm_Message_Length)) << "call " << call;
    }
    // the file rewritten under the same name: its new header is read
    Sxtal_Numor_Spec s = Spec(2);
    s.numor = 7;
    ASSERT_TRUE(numor_test::make_sxtal_numor(s).write(f));
    Read(f, num);
    EXPECT_EQ(Message(), "");
    EXPECT_EQ(num.numor, 7);
    // This time the earlier read succeeded, so the same name alone would allow the kept header to
    // be used. The new numor and the third frame show that the change of the file was noticed.
    s.numor = 123456;
    s.nframes = 3;
    ASSERT_TRUE(numor_test::make_sxtal_numor(s).write(f));
    Read(f, num);
    EXPECT_EQ(Message(), "");
    EXPECT_EQ(num.numor, 123456);
    EXPECT_EQ(num.counts.cols(), 3);
    Expect_Frame(num, 3, 3, s);
}

TEST(OxnNumorK21, FramesPastTheEndOfTheFile) {
    test_support::Temp_Dir dir("vtlo_k21_short_");
    Sxtal_Numor_Spec s = Spec(5);
    Numor_Writer w = numor_test::make_sxtal_numor(s);
    // A frame has nine lines, so two frames are cut off while the header still announces five. The
    // line added after them stands where frame 4 would start.
    w.lines.resize(w.lines.size() - 2 * 9);  // frames 4 and 5 are missing
    w.lines.push_back("some trailing line");
    const std::string f = Write(dir, "1234567", w);
    SXTAL_NUMOR_TYPE num;
    Read(f, num, std::vector<int32_t>{5});
    // The numor in the message comes from the header and is filled up to six digits with zeros.
    // The file name, 1234567, plays no part in it.
    EXPECT_EQ(Message(), "Problem reading Time, Monitor, Counts, Angles parameters in the Frame: 5, Numor:004711");
    // Frame 2 is read into column 1 before frame 4 fails. Frame 1 is in the file, but it comes
    // after the failure in the list, so its column stays zero.
    Read(f, num, std::vector<int32_t>{2, 4, 1});
    EXPECT_EQ(Message(), "Problem reading Time, Monitor, Counts, Angles parameters in the Frame: 4, Numor:004711");
    Expect_Frame(num, 1, 2, s);
    Expect_Zero_Column(num.tmc_ang, 2);
    Expect_Zero_Column(num.tmc_ang, 3);
    // The same record is usable after two failed calls, as long as the frames asked for are in the
    // file.
    Read(f, num, std::vector<int32_t>{3, 1});
    EXPECT_EQ(Message(), "");
    Expect_Frame(num, 1, 3, s);
    Expect_Frame(num, 2, 1, s);
    // a numor of seven digits prints as asterisks
    s.numor = 1234567;
    // A single value in frame 2 makes its F block fail, which is needed because the numor is
    // printed in the message of such a failure. Seven digits do not fit the six places.
    s.frame_f = {numor_test::default_frame_f(s, 1), {1}};
    Read(Write(dir, "big", numor_test::make_sxtal_numor(s)), num);
    EXPECT_EQ(Message(), "Problem reading Time, Monitor, Counts, Angles parameters in the Frame: 2, Numor:******");
}

TEST(OxnNumorK21, IncompleteHeaderAndSizesOutOfRange) {
    test_support::Temp_Dir dir("vtlo_k21_incomplete_");
    const Sxtal_Numor_Spec s = Spec(2);
    const Numor_Writer good = numor_test::make_sxtal_numor(s);
    // block starts in the header of the writer: R 1, A 3, A 6, I 9, F 15
    auto without = [&](std::size_t from, std::size_t count) {
        Numor_Writer w = good;
        w.lines.erase(w.lines.begin() + static_cast<long>(from), w.lines.begin() + static_cast<long>(from + count));
        return w;
    };
    auto with_line = [&](std::size_t at, const std::string& line) {
        Numor_Writer w = good;
        w.lines[at] = line;
        return w;
    };
    struct Case {
        const char* what;
        Numor_Writer w;
        std::string message;  // "@" stands for the file name
    };
    // Without the A blocks there is no instrument code, so the format message appears instead of
    // the one for an incomplete header. A count of 30 or 49 is one short of the 31 integers or 50
    // reals needed. A bad number keeps the parser's own message.
    const std::vector<Case> cases = {
        {"no R block", without(0, 2), " Incomplete header block in file @"},
        {"no A block", without(2, 6), "This numor does not match with K21 Format"},
        {"no I block", without(8, 6), " Incomplete header block in file @"},
        {"no F block", without(14, 12), " Incomplete header block in file @"},
        {"I block of 30 values", with_line(9, numor_test::ints_line({30, 0}, 8)), " Incomplete header block in file @"},
        {"F block of 49 values", with_line(15, numor_test::ints_line({49, 0}, 8)),
         " Incomplete header block in file @"},
        {"bad number in the R block", with_line(1, "    12x4"), " Bad number in block R at line 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string f = Write(dir, "incomplete", c.w);
        std::string want = c.message;
        if (const std::size_t at = want.find('@'); at != std::string::npos) want.replace(at, 1, f);
        SXTAL_NUMOR_TYPE num;
        // Both calls use one record, so the second shows that a header that failed is not taken as
        // read.
        for (int call = 1; call <= 2; ++call) {
            Read(f, num);
            EXPECT_EQ(Message(), Held_Trimmed(want, Instrm_Message_Length)) << "call " << call;
            EXPECT_EQ(num.counts.size(), 0u);
        }
    }
    struct Sizes {
        int npixels, nangles, nframes;
    };
    // Each case spoils one of the three sizes, once with a negative number and once with a huge
    // one, and leaves the other two valid. The arrays must still be empty after the refusal.
    for (const Sizes& z : {Sizes{-1, 2, 2}, Sizes{12, -4, 2}, Sizes{12, 2, -2}, Sizes{12, 2, 2000000000},
                           Sizes{2000000000, 2, 2}, Sizes{12, 2000000000, 2}}) {
        SCOPED_TRACE(testing::Message() << z.npixels << " " << z.nangles << " " << z.nframes);
        Numor_Writer w = good;
        std::vector<long long> iv;
        for (int k = 1; k <= 31; ++k) iv.push_back(header_int(k));
        iv[4] = z.nangles;
        iv[6] = z.nframes;
        iv[23] = z.npixels;
        w.lines[9] = numor_test::ints_line({31, 0}, 8);
        for (int l = 0; l < 4; ++l) {
            // The 31 values go on lines of 10, 10, 10 and 1. The minimum stops the last part at
            // the end of the list, where 30 + 10 would run past it.
            std::vector<long long> part(iv.begin() + l * 10, iv.begin() + std::min(31, l * 10 + 10));
            w.lines[static_cast<std::size_t>(10 + l)] = numor_test::ints_line(part, 8);
        }
        const std::string f = Write(dir, "sizes", w);
        SXTAL_NUMOR_TYPE num;
        Read(f, num);
        EXPECT_EQ(Message(), Held_Trimmed(" Numor sizes out of range in file " + f, Instrm_Message_Length));
        EXPECT_EQ(num.counts.size(), 0u);
        EXPECT_TRUE(num.selected_frames.empty());
    }
}

TEST(OxnNumorK21, RecordCopiesAndTheirFiles) {
    test_support::Temp_Dir dir("vtlo_k21_copy_");
    const Sxtal_Numor_Spec s = Spec(2);
    const std::string f = Write(dir, "004711", numor_test::make_sxtal_numor(s));
    const int before = Open_Descriptors();
    {
        SXTAL_NUMOR_TYPE num;
        Read(f, num);
        // After a successful read the record holds its file open for the next call, which accounts
        // for the one extra descriptor.
        EXPECT_EQ(Open_Descriptors(), before + 1);
        SXTAL_NUMOR_TYPE copy = num;  // the data, not the file
        EXPECT_EQ(copy.k21.file, nullptr);
        EXPECT_EQ(copy.counts, num.counts);
        EXPECT_EQ(Open_Descriptors(), before + 1);
        // The copy has the data but no file, so this read opens a second one of its own. Both
        // records then hold a descriptor until the block ends and their destructors give them
        // back.
        Read(f, copy, std::vector<int32_t>{2});  // the copy reads the header again
        EXPECT_EQ(Message(), "");
        Expect_Frame(copy, 1, 2, s);
        EXPECT_EQ(Open_Descriptors(), before + 2);
    }
    EXPECT_EQ(Open_Descriptors(), before);
}

TEST(OxnNumorK21, LongRunKeepsOneFileOpen) {
    test_support::Temp_Dir dir("vtlo_k21_many_");
    Sxtal_Numor_Spec s = Spec(1);
    s.npixels = 2;
    const int before = Open_Descriptors();
    SXTAL_NUMOR_TYPE num;
    for (int k = 1; k <= 2000; ++k) {
        s.numor = k;
        const std::string f = dir.file(std::to_string(k));
        ASSERT_TRUE(numor_test::make_sxtal_numor(s).write(f));
        // Each round gives the one record a new name, so the file of the round before must be
        // closed when the next is opened. The assertion on the descriptors ends the run at the
        // first round that keeps more than one.
        Read(f, num);
        ASSERT_EQ(Message(), "") << k;
        ASSERT_EQ(num.numor, k);
        ASSERT_LE(Open_Descriptors(), before + 1) << k;
    }
    // Initializing the record also closes the file it still holds, without waiting for its
    // destructor.
    Legacy_Initialize_Sxtal_Numor(num);
    EXPECT_EQ(Open_Descriptors(), before);
}
