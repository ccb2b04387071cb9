// The K5, K12 and K18 numor readers, on numor files made by the tests'
// numor writer.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"
#include "tests/support/held_text.h"
#include "tests/support/numor_writer.h"
#include "tests/support/temp_dir.h"

using namespace vtlo_legacy;
using test_support::Held_Trimmed;
using numor_test::header_int;
using numor_test::header_real;
using numor_test::Numor_Writer;
using numor_test::Sxtal_Numor_Spec;

namespace {

// The reader of an instrument code.
void read(const std::string& path, const std::string& code, SXTAL_NUMOR_TYPE& n) {
    // A code other than these three calls no reader, so n and the module's error state stay as
    // they were.
    if (code == "K5") Legacy_Read_Numor_K5(path, n);
    if (code == "K12") Legacy_Read_Numor_K12(path, n);
    if (code == "K18") Legacy_Read_Numor_K18(path, n);
}

// The message is module state that a later reader call can replace, so it has to be read before
// the next one. Its leading blank is kept and belongs to the expected texts, as in " Incomplete
// header block in file ".
std::string msg() { return std::string(Instrm_Error_Message.Trimmed()); }

// Each test has its own fixture object and so its own temporary folder. Within a test, writes
// under the default name 004567 replace each other, and a path returned earlier then leads to the
// newer numor.
struct Reader_Test : testing::Test {
    test_support::Temp_Dir tmp{"oxn_sxtal_"};
    std::string write(const Numor_Writer& w, const std::string& name = "004567") {
        const std::string p = (tmp.path / name).string();
        // The ASSERT_ macros return without a value and can't be used in a function that returns a
        // string, so a failed write is reported and the path is still returned.
        EXPECT_TRUE(w.write(p));
        return p;
    }
    std::string write(const Sxtal_Numor_Spec& s, const std::string& name = "004567") {
        return write(numor_test::make_sxtal_numor(s), name);
    }
};

// The base numor from which tests change single fields. point is 2 because K12 and K18 refuse
// another value, and nangles 2 gives tmc_ang 2 + 3 = 5 rows. Frame values not set here or by a
// test are the writer's defaults.
Sxtal_Numor_Spec spec(const std::string& code) {
    Sxtal_Numor_Spec s;
    s.code = code;
    s.numor = 4567;
    s.point = 2;
    s.nangles = 2;
    s.npixels = 6;
    s.nframes = 3;
    s.a1_rest = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    s.title = "Title of the run";
    s.scan_type = "omega";
    return s;
}

// Index of a line of the writer's lines that starts block (letter, k).
std::size_t block_start(const Numor_Writer& w, char letter, int k) {
    // k goes down only on a line that begins with ten copies of letter, since && skips the
    // decrement on the others. For 'I' and k 3, two markers bring k to 1 and the third one's
    // index, counted from 0, is returned.
    for (std::size_t i = 0; i < w.lines.size(); ++i)
        if (w.lines[i].rfind(std::string(10, letter), 0) == 0 && --k == 0) return i;
    // With fewer than k such blocks the result is an index past the last line, so a caller that
    // indexes with it must ask for a block the numor has.
    return w.lines.size();
}

}  // namespace

TEST_F(Reader_Test, EveryHeaderFieldOfTheTable) {
    for (const char* code : {"K5", "K12", "K18"}) {
        SCOPED_TRACE(code);
        Sxtal_Numor_Spec s = spec(code);
        // Three angles make 3 + 3 = 6 values a frame, the one count that K18 accepts for this
        // header, so the same frames serve all three readers.
        s.nangles = 3;
        s.frame_f.clear();
        for (int f = 1; f <= s.nframes; ++f) s.frame_f.push_back({1500.0 * f, 20000.0, 37.0, 12345.0, 500.0, 250.0});
        const std::string p = write(s);
        SXTAL_NUMOR_TYPE n;
        // Leftovers set on purpose: the checks below expect the reader to have emptied both
        // fields.
        n.selected_frames = {9};
        n.filename = "stale";
        read(p, code, n);
        ASSERT_FALSE(Instrm_Error) << msg();
        EXPECT_EQ(n.numor, 4567);
        EXPECT_EQ(n.instrm.Trimmed(), std::string(code));
        // The text is 32 characters long: A to J, three blanks, the eighteen characters from K to
        // 1, and a blank. As no character of a1_rest repeats, a shift by one column would show.
        EXPECT_EQ(n.header.Str(), "ABCDEFGHIJ   KLMNOPQRSTUVWXYZ01 ");
        EXPECT_EQ(n.title.Trimmed(), "Title of the run");
        EXPECT_EQ(n.scantype.Trimmed(), std::string(code) == "K18" ? "omega" : "q-scan");  // six frame values
        EXPECT_EQ(n.principal_angle, 3);
        EXPECT_EQ(n.nangles, 3);
        EXPECT_EQ(n.nframes, 3);
        EXPECT_EQ(n.calc_angle_type, header_int(9));
        EXPECT_EQ(n.npixels, 6);
        for (int k = 1; k <= 7; ++k) EXPECT_EQ(n.int_desc[std::size_t(k - 1)], header_int(24 + k));
        for (int k = 8; k <= 11; ++k) EXPECT_EQ(n.int_desc[std::size_t(k - 1)], 0);
        // k is the position in the header's F block, counted from 1. The cast brings the written
        // value to float precision, so that the checks can ask for exact equality.
        auto F = [](int k) { return float(header_real(k)); };
        for (int k = 1; k <= 3; ++k) {
            EXPECT_EQ(n.hkl_min[std::size_t(k - 1)], F(k));
            EXPECT_EQ(n.hkl_max[std::size_t(k - 1)], F(21 + k));
            EXPECT_EQ(n.delta_hkl[std::size_t(k - 1)], F(24 + k));
            EXPECT_EQ(n.scans[std::size_t(k - 1)], F(35 + k));
            // The matrix is stored row by row in F values 9 to 17: k = 1, j = 1 gives 5 + 3 + 1 =
            // 9 and k = 3, j = 3 gives 17, just before the wavelength at 18.
            for (int j = 1; j <= 3; ++j) EXPECT_EQ(n.ub(k, j), F(5 + 3 * k + j));
        }
        for (int k = 1; k <= 5; ++k) {
            EXPECT_EQ(n.angles[std::size_t(k - 1)], F(3 + k));
            EXPECT_EQ(n.environment[std::size_t(k - 1)], F(45 + k));
        }
        EXPECT_EQ(n.wave, F(18));
        EXPECT_EQ(n.fblock30, F(30));
        EXPECT_EQ(n.preset, F(39));
        EXPECT_EQ(n.coupling_fact, F(43));
        EXPECT_TRUE(n.filename.Blank());
        EXPECT_TRUE(n.selected_frames.empty());
        ASSERT_EQ(n.tmc_ang.rows(), 6);
        ASSERT_EQ(n.tmc_ang.cols(), 3);
        ASSERT_EQ(n.counts.rows(), 6);
        for (int f = 1; f <= 3; ++f) {
            // Rows 1, 4 and 6 hold the file's values times 0.001, so 1500 becomes 1.5, while rows
            // 2 and 3 are unscaled. This row is compared with a tolerance because 1.5f * f is not
            // computed as the reader's product is and may round differently.
            EXPECT_FLOAT_EQ(n.tmc_ang(1, f), 1.5f * f);
            EXPECT_EQ(n.tmc_ang(2, f), 20000.0f);
            EXPECT_EQ(n.tmc_ang(3, f), 37.0f);
            EXPECT_EQ(n.tmc_ang(4, f), 12345.0f * 0.001f);
            EXPECT_EQ(n.tmc_ang(6, f), 250.0f * 0.001f);
            // The expected count names its own place, 203 for pixel 3 of frame 2, so swapped rows
            // and columns would be noticed.
            for (int p = 1; p <= 6; ++p) EXPECT_EQ(n.counts(p, f), float(100 * f + p));
        }
    }
}

TEST_F(Reader_Test, DifferencesBetweenTheReaders) {
    // a frame with an empty F block: a zero column for K5 and K12, E3 for K18
    for (const char* code : {"K5", "K12", "K18"}) {
        SCOPED_TRACE(code);
        Sxtal_Numor_Spec s = spec(code);
        s.frame_f = {{1000, 500, 10, 2000, 3000}, {}, {3000, 503, 30, 6000, 7000}};
        SXTAL_NUMOR_TYPE n;
        read(write(s), code, n);
        if (std::string(code) == "K18") {
            EXPECT_EQ(msg(), "Problem reading Time, Monitor, Counts, Angles parameters in the Frame: 2, Numor:004567");
        } else {
            ASSERT_FALSE(Instrm_Error) << msg();
            for (int r = 1; r <= 5; ++r) EXPECT_EQ(n.tmc_ang(r, 2), 0.0f);
            // The empty F block doesn't disturb the counts of the same frame: 201 is 100 * 2 + 1,
            // pixel 1 of frame 2.
            EXPECT_EQ(n.counts(1, 2), 201.0f);
            EXPECT_EQ(n.scantype.Trimmed(), "omega");  // two angles: no q-scan
        }
    }
    // K18 takes only nangles + 3 values; K5 takes four or more, the rows it has
    struct Case {
        const char* code;
        std::vector<double> f;
        bool good;
    };
    // nangles is 2 in all of these, so K18 accepts five values and refuses four or six.
    const Case cases[] = {
        {"K18", {1, 2, 3, 4}, false},      {"K18", {1, 2, 3, 4, 5}, true},
        {"K18", {1, 2, 3, 4, 5, 6}, false}, {"K5", {1, 2, 3}, false},
        {"K5", {1, 2, 3, 4}, true},         {"K12", {1, 2, 3, 4, 5, 6, 7, 8}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " with " << c.f.size() << " values");
        Sxtal_Numor_Spec s = spec(c.code);
        s.nframes = 1;
        s.frame_f = {c.f};
        SXTAL_NUMOR_TYPE n;
        read(write(s), c.code, n);
        // The flag is module state. The good K18 case follows a refused one, so it also shows that
        // a successful read clears the flag.
        EXPECT_EQ(Instrm_Error, !c.good) << msg();
        if (c.good) {
            // The row count follows nangles and not the values present: it is 5 for four values
            // and for eight.
            EXPECT_EQ(n.tmc_ang.rows(), 5);
            EXPECT_EQ(n.tmc_ang(2, 1), 2.0f);
            if (c.f.size() == 8) {
                EXPECT_EQ(n.scantype.Trimmed(), "q-scan");  // the values without a row ignored
            }
        } else {
            EXPECT_EQ(msg(), "Problem reading Time, Monitor, Counts, Angles parameters in the Frame: 1, Numor:004567");
        }
    }
    // a point detector (I value 2 other than 2) for K12 and K18 only
    for (const char* code : {"K5", "K12", "K18"}) {
        Sxtal_Numor_Spec s = spec(code);
        s.point = 1;
        SXTAL_NUMOR_TYPE n;
        read(write(s), code, n);
        if (std::string(code) == "K5") {
            EXPECT_FALSE(Instrm_Error);
        } else {
            EXPECT_EQ(msg(), "This numor was made using Point detector in the " + std::string(code) + " Instrument");
            // The title is already stored when the detector is refused, but the frame count is
            // still 0 and no array has been sized.
            EXPECT_EQ(n.title.Trimmed(), "Title of the run");
            EXPECT_EQ(n.nframes, 0);
            EXPECT_EQ(n.tmc_ang.size(), 0u);
        }
    }
}

TEST_F(Reader_Test, Failures) {
    // One n serves all the calls below, so a check after a later call also relies on the reader
    // replacing what an earlier call left.
    SXTAL_NUMOR_TYPE n;
    const std::string missing = (tmp.path / "nothing").string();
    Legacy_Read_Numor_K12(missing, n);
    // messages naming a file under the temporary folder: as the module's 150 characters hold them
    EXPECT_EQ(msg(), Held_Trimmed(" Problems trying to read the Numor for K12 Instrument in file " + missing,
                                  Instrm_Message_Length));
    // A writer without lines makes an empty file, which gets the same message as a file that
    // doesn't exist.
    Legacy_Read_Numor_K5(write(Numor_Writer{}, "empty"), n);
    EXPECT_EQ(msg(), Held_Trimmed(" Problems trying to read the Numor for K5 Instrument in file " +
                                      (tmp.path / "empty").string(), Instrm_Message_Length));
    // the code must stand in the first four characters
    for (const auto& [code, good] : std::vector<std::pair<std::string, bool>>{{"K5", true}, {" K5 ", true}, {"xxxxK5", false}}) {
        Sxtal_Numor_Spec s = spec("K5");
        s.code = code.substr(0, 4);
        // For "xxxxK5" the code field holds "xxxx" and "K5" goes in front of a1_rest, just outside
        // the four characters searched.
        if (code.size() > 4) s.a1_rest = code.substr(4) + s.a1_rest;
        Legacy_Read_Numor_K5(write(s), n);
        EXPECT_EQ(Instrm_Error, !good) << code;
        if (!good) {
            EXPECT_EQ(msg(), "This numor does not correspond with K5 Format");
        }
    }
    // frame 3 one pixel short: E4 with frames 1 and 2 complete
    Sxtal_Numor_Spec s = spec("K12");
    s.frame_counts = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}, {1, 2, 3, 4, 5}};
    Legacy_Read_Numor_K12(write(s), n);
    EXPECT_EQ(msg(), "Problem reading Counts in the Frame: 3");
    EXPECT_EQ(n.counts(6, 2), 12.0f);
    // The F block of frame 3 is stored before its counts are read, so its monitor value is there
    // although the frame failed.
    EXPECT_EQ(n.tmc_ang(2, 3), 503.0f);
    EXPECT_EQ(n.scantype.Trimmed(), "omega");
}

TEST_F(Reader_Test, MissingAndShortBlocks) {
    struct Case {
        const char* what;
        char letter;  // the block to remove, or to shorten to its marker and count line
        int k;
        bool shorten;
        std::string message;
    };
    const std::string name = (tmp.path / "004567").string();
    const Case cases[] = {
        {"second A block missing", 'A', 2, false, " A bad Block A-Type has been found"},
        {"R block missing", 'R', 1, false, " Incomplete header block in file " + name},
        {"header I block missing", 'I', 1, false, " Incomplete header block in file " + name},
        {"header F block missing", 'F', 1, false, " Incomplete header block in file " + name},
        // blocks are taken by their number: the I block after the missing one serves
        // frame 2, and frame 3 finds none
        {"frame 2 I block missing", 'I', 3, false, "Problem reading Counts in the Frame: 3"},
        {"frame 3 F block missing", 'F', 4, false,
         "Problem reading Time, Monitor, Counts, Angles parameters in the Frame: 3, Numor:004567"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Numor_Writer w = numor_test::make_sxtal_numor(spec("K5"));
        // The block runs from its marker at a up to e, which is not included. The search starts
        // after the marker and stops at the next line whose first ten characters are all the same.
        std::size_t a = block_start(w, c.letter, c.k), e = a + 1;
        while (e < w.lines.size() && w.lines[e].substr(0, 10).find_first_not_of(w.lines[e][0]) != std::string::npos) ++e;
        w.lines.erase(w.lines.begin() + long(a), w.lines.begin() + long(e));
        SXTAL_NUMOR_TYPE n;
        Legacy_Read_Numor_K5(write(w), n);
        EXPECT_TRUE(Instrm_Error);
        EXPECT_EQ(msg(), Held_Trimmed(c.message, Instrm_Message_Length));
    }
    // header blocks holding fewer values than the positions read
    for (char letter : {'I', 'F'}) {
        Numor_Writer w;
        Numor_Writer full = numor_test::make_sxtal_numor(spec("K5"));
        w.lines = full.lines;
        std::size_t a = block_start(w, letter, 1);
        w.lines[a + 1] = letter == 'I' ? "      30       0" : "      49       0";
        SXTAL_NUMOR_TYPE n;
        Legacy_Read_Numor_K5(write(w), n);
        EXPECT_EQ(msg(), Held_Trimmed(" Incomplete header block in file " + name, Instrm_Message_Length)) << letter;
    }
    // a parser's failure ends the reading with its message
    Numor_Writer w = numor_test::make_sxtal_numor(spec("K5"));
    // F block 2 is the one of frame 1, and two lines after its marker come the first values. The
    // new text is 16 characters long like the one it replaces, so the other columns stay in place.
    w.lines[block_start(w, 'F', 2) + 2].replace(0, 16, "   not a number ");
    SXTAL_NUMOR_TYPE n;
    Legacy_Read_Numor_K5(write(w), n);
    // Lines in the message count from 1, so index + 2 in the vector is line index + 3.
    EXPECT_EQ(msg(), " Bad number in block F at line " + std::to_string(block_start(w, 'F', 2) + 3));
    // sizes the file cannot hold are refused before anything is sized
    Numor_Writer big = numor_test::make_sxtal_numor(spec("K5"));
    std::size_t i1 = block_start(big, 'I', 1);
    big.lines[i1 + 4].replace(24, 8, "99999999");  // I value 24: npixels
    Legacy_Read_Numor_K5(write(big), n);
    EXPECT_EQ(msg(), Held_Trimmed(" Numor sizes out of range in file " + name, Instrm_Message_Length));
    EXPECT_EQ(n.counts.size(), 0u);
}

TEST_F(Reader_Test, CarriageReturnsAndLongLines) {
    // CRLF line ends and text past column 80 of a marker line read as the plain file
    Numor_Writer w = numor_test::make_sxtal_numor(spec("K5"));
    SXTAL_NUMOR_TYPE plain, crlf;
    Legacy_Read_Numor_K5(write(w, "plain"), plain);
    ASSERT_FALSE(Instrm_Error) << msg();
    for (auto& l : w.lines)
        if (l.rfind("IIIIIIIIII", 0) == 0) l += std::string(80, 'I') + " anything";
    const std::string p = (tmp.path / "crlf").string();
    // The marker lines were lengthened after the plain file was written, so only this file has
    // both the long lines and the CRLF ends.
    ASSERT_TRUE(w.write(p, "\r\n"));
    Legacy_Read_Numor_K5(p, crlf);
    ASSERT_FALSE(Instrm_Error) << msg();
    EXPECT_EQ(crlf.title, plain.title);
    EXPECT_EQ(crlf.scantype, plain.scantype);
    EXPECT_EQ(crlf.counts, plain.counts);
    EXPECT_EQ(crlf.tmc_ang, plain.tmc_ang);
}

TEST_F(Reader_Test, HeaderOnlyAndNoFrames) {
    const std::string p = write(spec("K12"));
    SXTAL_NUMOR_TYPE n;
    // header_only is shared by all readers. It is set back right after the call, before any check,
    // so that the later reads load their frames again.
    header_only = true;
    Legacy_Read_Numor_K12(p, n);
    header_only = false;
    EXPECT_FALSE(Instrm_Error);
    // The frame count still comes from the header, although no frame is stored.
    EXPECT_EQ(n.nframes, 3);
    EXPECT_EQ(n.wave, float(header_real(18)));
    EXPECT_EQ(n.tmc_ang.size(), 0u);
    EXPECT_EQ(n.counts.size(), 0u);
    Sxtal_Numor_Spec s = spec("K12");
    s.nframes = 0;
    // This replaces the file at p, because both writes use the default name.
    Legacy_Read_Numor_K12(write(s), n);
    EXPECT_FALSE(Instrm_Error);
    EXPECT_EQ(n.counts.cols(), 0);
    // a reset leaves blank texts, not NUL characters
    Legacy_Read_Numor_K18(p, n);
    // p now holds a K12 numor, which the K18 reader refuses, and the texts left from the K12 read
    // above must be gone.
    EXPECT_TRUE(Instrm_Error);
    EXPECT_EQ(n.instrm.Str(), std::string(12, ' '));
    EXPECT_EQ(n.title.Str(), std::string(60, ' '));
}

