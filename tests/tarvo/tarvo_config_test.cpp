// The two readers of the configuration file, one small text per case, the
// whole record compared with the expected one. The same cases run against
// TarvoLegacy's build too (tests/tarvo_legacy), with that build's rules: no
// NeXus keywords or pixel orders, no echo of the numor intervals, the frame
// window not copied into the record, data line 3 of four values, a year and
// cycle on a folder line only when the line has three words.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "programs/tarvo/tarvo_adapter.h"
#include "programs/tarvo/tarvo_config.h"
#include "programs/tarvo/tarvo_vtlo_mod.h"
#include "tests/tarvo/tarvo_test_support.h"

using namespace vtlo;
using tarvo_test::Describe;
using tarvo_test::Lines;

namespace {

// A case states what differs from default_config: Run_Case starts two records from it, lets the
// reader fill one and lets expect edit the other. In TarvoLegacy's build legacy then edits the
// same expected record, so it can take back or replace what expect has set. An empty expect
// therefore says that the text leaves the record at its defaults.
struct Case {
    const char* name;
    std::string text;
    std::function<void(TARVO_CONFIG_TYPE&)> expect;
    std::string out = "";  // standard output of the reader (Tarvo; TarvoLegacy writes nothing)
    std::function<void(TARVO_CONFIG_TYPE&)> legacy = nullptr;  // TarvoLegacy's differences, after expect
};

// Compares the record and the output, not err_prog, so a case here may be a text the reader also
// stops on: "UB block cut by the file end" pins the record, and the test of the counted blocks
// pins the message for the same text.
void Run_Case(const Case& k, bool keyword) {
    SCOPED_TRACE(k.name);
    // The readers report through globals such as err_prog and err_prog_mess, which outlive a call;
    // without the reset one case would start with what the last one left.
    Reset_Tarvo_State();
    TARVO_CONFIG_TYPE c = default_config;
    // The capture must be ended by GetCapturedStdout before the next case begins one, as
    // googletest allows one capture of standard output at a time.
    testing::internal::CaptureStdout();
    if (keyword)
        Parse_Config_Keywords(Lines(k.text), c);
    else
        Parse_Config_Fixed(Lines(k.text), c);
    const std::string out = testing::internal::GetCapturedStdout();
    TARVO_CONFIG_TYPE e = default_config;
    k.expect(e);
    const bool legacy = Tarvo_Legacy_Build();
    // Runs after expect by design: a legacy function such as the one that sets year_cycle to 0
    // relies on the other fields being in place.
    if (legacy && k.legacy) k.legacy(e);
    EXPECT_EQ(Describe(c), Describe(e));
    EXPECT_EQ(out, legacy ? std::string() : k.out);
}

// One "/" and 299 letters make 300 characters. The expected folder is this text plus the
// separator, 301 characters, so a reader that cuts long names fails the case.
const std::string Long_Folder = "/" + std::string(299, 'f');

// Takes the limits as they stand after the reader has raised them, not as written: IJK -3 30 -1 30
// 0 40 is expected as 0, 30, 0, 30, 1, 40, since i and j begin at 0 and k at 1. The order is first
// and last of i, then of j, then of k.
void Window(TARVO_CONFIG_TYPE& e, int a, int b, int c, int d, int f, int l) {
    e.i_first = a;
    e.i_last = b;
    e.j_first = c;
    e.j_last = d;
    e.k_first = f;
    e.k_last = l;
    // The copies hold the raised limits too: for a k range written 0 40 both k_first and
    // k_first_saved are 1.
    if (!Tarvo_Legacy_Build()) {
        e.k_first_saved = f;
        e.k_last_saved = l;
    }
}

}  // namespace

// A value that can't be read puts the default back instead of keeping an earlier good one: after
// MON 500 and MON abc the monitor is the default, not 500. The cases of failed, empty and short
// values all rest on this.
TEST(TarvoKeywordReader, Table) {
    const std::vector<Case> cases = {
        {"monitor, lower case", "TARVO\nmon 500\n", [](auto& e) { e.monitor = 500; }},
        {"monitor, long word", "TARVO\nMONITOR 500\n", [](auto& e) { e.monitor = 500; }},
        {"monitor, comment", "TARVO\nMon 500 ! the monitor\n", [](auto& e) { e.monitor = 500; }},
        {"two letters ignored", "TARVO\nMO 500\n", [](auto&) {}},
        {"comment lines skipped", "TARVO\n# MON 500\n! MON 600\n", [](auto&) {}},
        {"blank then comment", "TARVO\n   ! MON 600\n", [](auto&) {}},
        {"later failed value restores", "TARVO\nMON 500\nMON abc\n", [](auto&) {}},
        {"later empty value restores", "TARVO\nMON 500\nMON\n", [](auto&) {}},
        {"integer refuses a point", "TARVO\nMON 500.5\n", [](auto&) {}},
        {"horizontal offset sign", "TARVO\nHOR 1.5\nVER 1.5\n",
         [](auto& e) {
             // HOR is stored with its sign turned, VER as written, so the same 1.5 gives -1.5 here
             // and 1.5 below. The fixed-order detector line follows the same rule.
             e.hor_offset = -1.5f;
             e.ver_offset = 1.5f;
         }},
        {"horizontal offset failed", "TARVO\nHOR 1.5\nHOR x\n", [](auto& e) { e.hor_offset = 0.0f; }},
        {"window raised", "TARVO\nIJK -3 30 -1 30 0 40\n", [](auto& e) { Window(e, 0, 30, 0, 30, 1, 40); }},
        {"window short", "TARVO\nIJK 5 20 5 20 5 20\nIJK 1 2 3\n", [](auto&) {}},
        {"window saved copies", "TARVO\nIJK 2 30 2 30 5 20\n", [](auto& e) { Window(e, 2, 30, 2, 30, 5, 20); }},
        {"neighbours, 14 words", "TARVO\nNEA\n1 0 0 0 1 0 0 0 1 1 1 0 9 9\n",
         [](auto& e) {
             // The words are taken in threes, and an unfinished vector is dropped: 14 words give 4
             // vectors from the first 12, and the two 9s are lost. Twelve numbers are the least
             // that count; the case of 11 words leaves the record untouched.
             e.n_neighbours = 4;
             e.neighbours[0] = {1, 0, 0};
             e.neighbours[1] = {0, 1, 0};
             e.neighbours[2] = {0, 0, 1};
             e.neighbours[3] = {1, 1, 0};
         }},
        {"neighbours, 15 and 18 words", "TARVO\nNEA\n1 2 3 4 5 6 7 8 9 10 11 12 13 14 15\n",
         [](auto& e) {
             // Word i goes to vector i / 3, component i % 3: the number 8 is word 7, so it lands
             // in neighbours[2][1].
             e.n_neighbours = 5;
             for (int i = 0; i < 15; ++i) e.neighbours[std::size_t(i / 3)][std::size_t(i % 3)] = float(i + 1);
         }},
        {"neighbours, 18 words", "TARVO\nNEA\n1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19\n",
         [](auto& e) {
             // Six vectors are the most a line gives: the 19th number is passed over and is no
             // error.
             e.n_neighbours = 6;
             for (int i = 0; i < 18; ++i) e.neighbours[std::size_t(i / 3)][std::size_t(i % 3)] = float(i + 1);
         }},
        {"neighbours, 11 words", "TARVO\nNEA\n1 0 0 0 1 0 0 0 1 1 1\n", [](auto&) {}},
        {"neighbours, bad value", "TARVO\nNEA\n1 0 0 0 1 0 0 0 1 1 1 x\n", [](auto&) {}},
        {"neighbours, file ends", "TARVO\nMON 7\nNEA\n", [](auto& e) { e.monitor = 7; }},
        {"numors, two passes", "TARVO\nNUM\n1000 1010\n1020\n1030 1025\nMON 500\n",
         [](auto& e) {
             // A single number is an interval of itself, 1020 to 1020, and a pair written high to
             // low is turned round, 1030 1025 to 1025 1030. The echo shows the intervals after
             // this, two columns of 12 characters.
             e.numor_intervals = {{1000, 1010}, {1020, 1020}, {1025, 1030}};
             // The line that ends the list is itself read as a keyword line; a reader that used it
             // up while looking for the end of the list would lose MON 500.
             e.monitor = 500;
         },
         "        1000        1010\n        1020        1020\n        1025        1030\n"},
        {"numors, last line", "TARVO\nNUM\n", [](auto&) {}},
        {"numors, comment ends", "TARVO\nNUM\n1000 1010\n! more\n1020\n",
         [](auto& e) { e.numor_intervals = {{1000, 1010}}; }, "        1000        1010\n"},
        {"numors, a later list replaces", "TARVO\nNUM\n5\nNUM\n7 8\n",
         [](auto& e) { e.numor_intervals = {{7, 8}}; }, "           5           5\n           7           8\n"},
        {"year and cycle", "TARVO\nYEA 23\nCYC 1\n", [](auto& e) { e.year_cycle = 231; }},
        {"year alone", "TARVO\nYEA 23\n", [](auto&) {}},
        {"cycle 0", "TARVO\nYEA 23\nCYC 0\n", [](auto&) {}},
        {"year 0", "TARVO\nCYC 5\nYEA 0\n", [](auto& e) { e.year_cycle = 5; }},
        {"folder gets its separator", "TARVO\nDAT /data\n", [](auto& e) { e.data_dir = "/data/"; }},
        {"folder keeps its separator", "TARVO\nDAT /data/\n", [](auto& e) { e.data_dir = "/data/"; }},
        {"folder with a backslash", "TARVO\nDAT C:\\data\\\n", [](auto& e) { e.data_dir = "C:\\data\\"; }},
        {"folder blank", "TARVO\nDAT /data\nDAT\n", [](auto&) {}},
        {"folder of 300 characters", "TARVO\nDAT " + Long_Folder + "\n",
         [](auto& e) { e.data_dir = Long_Folder + "/"; }},
        {"instrument lower-cased", "TARVO\nINS K12\n", [](auto& e) { e.instrument = "k12"; }},
        {"instrument cut to 8", "TARVO\nINS ABCDEFGHIJ\n", [](auto& e) { e.instrument = "abcdefgh"; }},
        {"instrument empty text", "TARVO\nINS ''\n", [](auto& e) { e.instrument = ""; }},
        {"instrument missing value", "TARVO\nINS K12\nINS\n", [](auto&) {}},
        {"switches", "TARVO\nNXS\nINX\nINZ\n",
         [](auto& e) {
             // These three keywords take no value; their presence alone sets the field.
             // TarvoLegacy knows none of them, so its function puts the whole default record back.
             e.nexus_numors = true;
             e.invert_x = -1;
             e.invert_z = -1;
         },
         "", [](auto& e) { e = default_config; }},
        {"NeXus, long word", "TARVO\nNEXUS\nMON 7\n", [](auto& e) {
             // The long word sets the same field as NXS. The monitor is read in both builds, so
             // here legacy takes back just the one field, not the record.
             e.nexus_numors = true;
             e.monitor = 7;
         },
         "", [](auto& e) { e.nexus_numors = false; }},
        {"folder of 200 characters", "TARVO\nDAT /" + std::string(199, 'g') + "/\n",
         [](auto& e) { e.data_dir = "/" + std::string(199, 'g') + "/"; }},
        {"detector", "TARVO\nNPI 16 24 1.5 0.75\n",
         [](auto& e) {
             // The four values stand or fall together: with NPI 16 24 the two pixel counts are not
             // kept either, as the next case shows.
             e.npix_1 = 16;
             e.npix_2 = 24;
             e.pix_size_1 = 1.5f;
             e.pix_size_2 = 0.75f;
         }},
        {"detector short", "TARVO\nNPI 16 24\n", [](auto&) {}},
        {"scalars", "TARVO\nADD 1\nCAR 2\nCON 0.3\nDEA 1e-6\nDET 500\nDIF 0.5\nELL 200\nFIL 0.7\nOME 0.1\nPRI 1\n"
                    "REF -1\nREG 1\nSCA 1\nSIG 2\nVOL 3\nWAV 1.2\n",
         [](auto& e) {
             // The fields follow the order of the keywords in the text, ADD to WAV, so the pairs
             // can be read off in step: CAR 2 is hkl_format, DIF 0.5 centre_limit, REF -1
             // nudge_ub_every, VOL 3 strong_factor. Keep the two lists in step when adding one.
             e.fill_library = 1;
             e.hkl_format = 2;
             e.contour_level = 0.3f;
             e.dead_time = 1e-6f;
             e.sample_det_dist = 500.0f;
             e.centre_limit = 0.5f;
             e.weak_volume = 200.0f;
             e.fill_limit = 0.7f;
             e.omega_offset = 0.1f;
             e.print_level = 1;
             e.nudge_ub_every = -1;
             e.regulation_temp = 1;
             e.scale_to_time = 1;
             e.sigbg_limit = 2.0f;
             e.strong_factor = 3.0f;
             e.wavelength = 1.2f;
         }},
        {"UB block", "TARVO\nUB_\n0.1 0 0\n0 0.2 0\n0 0 0.3\n",
         [](auto& e) {
             // A file row becomes an inner array, with no transposing. A diagonal matrix alone
             // would not show a swap of rows and columns; the unequal values do show a change in
             // the order of the rows.
             e.ub = {{{0.1f, 0, 0}, {0, 0.2f, 0}, {0, 0, 0.3f}}};
             e.ub_given = true;
         }},
        // comments and blank lines among the lines of a block are passed
        // over, as in every block of the suite
        {"UB and twin blocks with comments and blank lines",
         "TARVO\nUB_\n! the rows\n0.1 0 0\n\n  # the second\n0 0.2 0 ! y\n0 0 0.3\nTWI\n\n1 0 0\n0 1 0\n! z\n0 0 1\n",
         [](auto& e) {
             // TWI follows the third UB row directly: the reader must stop after three rows that
             // hold values, not after three lines, or the twin's keyword would be taken for a row.
             e.ub = {{{0.1f, 0, 0}, {0, 0.2f, 0}, {0, 0, 0.3f}}};
             e.ub_given = true;
             e.ub_twin = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
             e.twin_given = true;
         }},
        {"neighbours after a comment", "TARVO\nNEA\n! the vectors\n\n1 0 0 0 1 0 0 0 1 1 1 1\n",
         [](auto& e) {
             // The comment and the blank line don't use up the one line NEA counts; the 12 numbers
             // after them make the four vectors.
             e.neighbours[0] = {1, 0, 0};
             e.neighbours[1] = {0, 1, 0};
             e.neighbours[2] = {0, 0, 1};
             e.neighbours[3] = {1, 1, 1};
             e.n_neighbours = 4;
         }},
        // "=", ":" and "," separate a keyword from its values as a blank
        // does (another character glues them into an unknown word)
        {"keywords and their separators",
         "TARVO\nHOR=2.0\nMON: 500\nVER, 1.5\nWAV,1.2\nDET = 500\nIJK=5,20,9,24,1,40\nNPI: 16 24 1.5 0.75\n"
         "INS=k12\nDAT: data\nUB_:\n0.1 0 0\n0 0.2 0\n0 0 0.3\nNUM=\n1001,1022\n1030\nELL;150\n",
         [](auto& e) {
             // The sign is turned after the separator is dealt with: HOR=2.0 gives -2, the same as
             // HOR 2.0.
             e.hor_offset = -2.0f;
             e.monitor = 500;
             e.ver_offset = 1.5f;
             e.wavelength = 1.2f;
             e.sample_det_dist = 500.0f;
             Window(e, 5, 20, 9, 24, 1, 40);
             e.npix_1 = 16;
             e.npix_2 = 24;
             e.pix_size_1 = 1.5f;
             e.pix_size_2 = 0.75f;
             e.instrument = "k12";
             // The separator rule for folders holds for a relative name too: data becomes data/.
             e.data_dir = "data/";
             e.ub = {{{0.1f, 0, 0}, {0, 0.2f, 0}, {0, 0, 0.3f}}};
             e.ub_given = true;
             // NUM= has no value on its own line; the comma in 1001,1022 parts the two ends of one
             // interval. ELL;150 is one unknown word, so it ends the list and weak_volume stays at
             // its default, which is why it isn't set here.
             e.numor_intervals = {{1001, 1022}, {1030, 1030}};
         },
         "        1001        1022\n        1030        1030\n"},
        {"UB block cut by the file end", "TARVO\nUB_\n0.1 0 0\n", [](auto&) {}},
        {"UB good, twin bad", "TARVO\nUB_\n0.1 0 0\n0 0.2 0\n0 0 0.3\nTWI\n1 0 0\n0 x 0\n0 0 1\n",
         [](auto& e) {
             // The blocks are judged apart: the x in the twin's second row drops the whole twin,
             // with twin_given left false, while the UB read before it stands.
             e.ub = {{{0.1f, 0, 0}, {0, 0.2f, 0}, {0, 0, 0.3f}}};
             e.ub_given = true;
         }},
        {"twin good, UB bad", "TARVO\nTWI\n1 0 0\n0 1 0\n0 0 1\nUB_\n1 0\n0 1 0\n0 0 1\n",
         [](auto& e) {
             // The reverse order: the first UB row has two numbers, so that block is dropped, and
             // the good twin before it is not undone.
             e.ub_twin = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
             e.twin_given = true;
         }},
    };
    for (const auto& k : cases) Run_Case(k, true);
}

// A block and its lines agree or the reader stops the run through
// err_prog, naming the block, the file and the line: a line after the block
// that no keyword reads (a fourth UB row, an interval after a comment that
// ended the list), the end of the file or a keyword where a row is due.
TEST(TarvoKeywordReader, CountedBlocksStopOnLinesLeftOverOrMissing) {
    const std::string left = " is followed by more lines than it counts: ";
    const std::string end = ", is no keyword (count it, or make it a comment)";
    const struct {
        std::string text, stop;  // stop: "" for none
    } cases[] = {
        {"TARVO\nUB_\n0.1 0 0\n0 0.2 0\n0 0 0.3\nMON 5\n", ""},
        {"TARVO\nUB_\n0.1 0 0\n0 0.2 0\n0 0 0.3\n0 0 0.4\n", "UB_ in r.usr" + left + "line 6, 0 0 0.4" + end},
        {"TARVO\nTWI\n1 0 0\n0 1 0\n0 0 1\n! the next\n\n1 1 1\n", "TWI in r.usr" + left + "line 8, 1 1 1" + end},
        {"TARVO\nNUM\n1000 1010\n! more\n1020 1030\n", "NUM in r.usr" + left + "line 5, 1020 1030" + end},
        {"TARVO\nNUM\n1000 1010\n1020x\nMON 5\n", "NUM in r.usr" + left + "line 4, 1020x" + end},
        {"TARVO\nNUM\n1000 1010\n! more\nMON 5\n1020\n", ""},  // after a keyword: its lines
        {"TARVO\nNEA\n! the vectors\n1 0 0 0 1 0 0 0 1 1 1 1\n", ""},
        {"TARVO\nNEA\n! the vectors\n1 0 0 0 1 0 0 0 1 1 1 1\n\n2 0 0 0 2 0 0 0 2 1 1 1\n",
         "NEA in r.usr" + left + "line 6, 2 0 0 0 2 0 0 0 2 1 1 1" + end},
        {"TARVO\nUB_\n0.1 0 0\n! b\n0 0.2 0\n\n0 0 0.3\n# c\n0 0 0.4\n", "UB_ in r.usr" + left + "line 9, 0 0 0.4" + end},
        {"TARVO\nUB_\n0.1 0 0\n", "UB_ in r.usr is followed by 1 of the 3 lines it counts"},
        {"TARVO\nUB_\n0.1 0 0\n0 0.2 0\nMON 5\n", "UB_ in r.usr is followed by 2 of the 3 lines it counts"},
        {"TARVO\nNEA\n", "NEA in r.usr is followed by 0 of the 1 line it counts"},
        // a blank line or a comment among the rows is passed over: the rows
        // the file then lacks are said
        {"TARVO\nUB_\n0.1 0 0\n0 0.2 0\n\n", "UB_ in r.usr is followed by 2 of the 3 lines it counts"},
        {"TARVO\nTWI\n1 0 0\n! a\n0 1 0\nMON 5\n0 0 1\n", "TWI in r.usr is followed by 2 of the 3 lines it counts"},
        {"TARVO\nNEA\n! none\n\n", "NEA in r.usr is followed by 0 of the 1 line it counts"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.text);
        Reset_Tarvo_State();
        // The messages take the file's name from this global. The lines are handed to the reader
        // directly, and no r.usr is written here.
        config_file = "r.usr";
        TARVO_CONFIG_TYPE c = default_config;
        testing::internal::CaptureStdout();
        Parse_Config_Keywords(Lines(k.text), c);
        // The text is dropped: the capture just keeps the echo of the NUM lists out of the test's
        // own output.
        testing::internal::GetCapturedStdout();
        // Flag and message are both checked, so a case with an empty stop also demands that no
        // message is left without the flag.
        EXPECT_EQ(err_prog, !k.stop.empty());
        EXPECT_EQ(err_prog_mess, k.stop);
    }
    // Reset by hand, as the last case ends in a stop: the globals would otherwise carry err_prog
    // and the name r.usr into whatever runs next in the same program.
    config_file.clear();
    err_prog = false;
    err_prog_mess.clear();
}

// A line gives its keyword exactly its values: more numbers than it takes
// (a decimal comma above all, on any word of the line) or a value left null
// stops the run, named with its line; a keyword given again with other
// values is said, with the line taken, the last (its record the last's).
TEST(TarvoKeywordReader, ValuesLeftOverNullOrGivenTwice) {
    // The hint is added where a comma stands between digits, as in DET 488,5, which reads as the
    // two numbers 488 and 5. MON 500 600 has too many values as well, but no comma, and gets no
    // hint.
    const std::string point = ": a decimal is written with a point";
    const struct {
        std::string text, stop;
        // The notes expected in config_twice, in order; a repeated keyword is noted there and does
        // not stop the run.
        std::vector<std::string> twice;
        // Used for the cases that don't stop; the default leaves the expected record at
        // default_config.
        std::function<void(TARVO_CONFIG_TYPE&)> expect = [](auto&) {};
    } cases[] = {
        {"TARVO\nDET 488,5\n", "DET 488,5 on line 2 of r.usr holds more numbers than the one value DET takes" + point, {}},
        {"TARVO\nNPI 24 32 1,5 2,0\n",
         "NPI 24 32 1,5 2,0 on line 2 of r.usr holds more numbers than the 4 values NPI takes" + point, {}},
        {"TARVO\nSIG 2,5 ! the limit\n",
         "SIG 2,5 on line 2 of r.usr holds more numbers than the one value SIG takes" + point, {}},
        {"TARVO\nMON 500 600\n", "MON 500 600 on line 2 of r.usr holds more numbers than the one value MON takes", {}},
        {"TARVO\nHOR 1,5\n", "HOR 1,5 on line 2 of r.usr holds more numbers than the one value HOR takes" + point, {}},
        {"TARVO\nIJK 5 20 9 24 1 40 7\n",
         "IJK 5 20 9 24 1 40 7 on line 2 of r.usr holds more numbers than the 6 values IJK takes", {}},
        {"TARVO\nWAV=,1.2\n",
         "WAV=,1.2 on line 2 of r.usr leaves the value of WAV empty: a comma with nothing before it gives no value", {}},
        {"TARVO\nWAV /\n", "WAV / on line 2 of r.usr leaves the value of WAV empty: a \"/\" ends the values", {}},
        {"TARVO\nUB_\n0,1 0 0\n0 0.2 0\n0 0 0.3\n",
         "0,1 0 0 on line 3 of r.usr holds more numbers than the 3 values a row of UB_ takes" + point, {}},
        // a word after the value, the values parted by commas: read as meant
        {"TARVO\nDET 488.5 mm\nIJK 5,20,9,24,1,40\n", "", {},
         [](auto& e) {
             // The word mm is no number, so DET still has one value; the six limits parted by
             // commas are six values, not decimals.
             e.sample_det_dist = 488.5f;
             Window(e, 5, 20, 9, 24, 1, 40);
         }},
        {"TARVO\nDET 488\nWAV 1.1\nDET 500 ! moved\nWAV 1.10\n", "",
         {"DET is given twice in r.usr with different values (line 2: DET 488; line 4: DET 500): line 4, the last, "
          "is taken"},
         [](auto& e) {
             // DET differs between its two lines, 488 and 500, and is noted; WAV is not, since 1.1
             // and 1.10 are the same value though not the same text. The note quotes DET 500
             // without its comment.
             e.sample_det_dist = 500;
             e.wavelength = 1.1f;
         }},
        {"TARVO\nNUM\n1000 1010\nNUM\n1020\n", "",
         {"NUM is given twice in r.usr with different values (line 2: NUM; line 4: NUM): line 4, the last, is taken"},
         [](auto& e) { e.numor_intervals = {{1020, 1020}}; }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.text);
        Reset_Tarvo_State();
        config_file = "r.usr";
        TARVO_CONFIG_TYPE c = default_config;
        testing::internal::CaptureStdout();
        Parse_Config_Keywords(Lines(k.text), c);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(err_prog, !k.stop.empty());
        EXPECT_EQ(err_prog_mess, k.stop);
        // For a block the values compared are those of its lines: both NUM lines read the same,
        // yet the lists 1000 1010 and 1020 differ and the repeat is noted.
        EXPECT_EQ(config_twice, k.twice);
        // After a stop the message is what counts; the half-read record is not pinned, so a change
        // in what it holds at that point goes unseen here.
        if (!k.stop.empty()) continue;
        TARVO_CONFIG_TYPE e = default_config;
        k.expect(e);
        EXPECT_EQ(Describe(c), Describe(e));
    }
    config_file.clear();
    err_prog = false;
    err_prog_mess.clear();
}

// The keyword mode needs TARVO as the one word of the first line; blanks around it and the case of
// its letters don't matter. An empty list of lines gives false, so the test must come before a
// look at the first element.
TEST(TarvoKeywordReader, ModeOfTheFirstLine) {
    EXPECT_TRUE(Is_Keyword_Config({"TARVO"}));
    EXPECT_TRUE(Is_Keyword_Config({"   tArVo  "}));
    EXPECT_FALSE(Is_Keyword_Config({"TARVO run"}));
    // A tab is no blank at this level. The file reader turns tabs into blanks before the lines get
    // here, so the same text read from a file gives true, as the last test shows.
    EXPECT_FALSE(Is_Keyword_Config({"TARVO\t"}));
    EXPECT_FALSE(Is_Keyword_Config({"0.2 1000"}));
    EXPECT_FALSE(Is_Keyword_Config({}));
}

// Pins the order of the comment marks: "!" is looked for first and "#" cuts a line just when there
// is no "!", so MON 5 # x ! y keeps its # x. The blanks before a cut comment go, leading ones
// stay, and a skipped line is handed back whole.
TEST(TarvoKeywordReader, ConfigLine) {
    struct Row {
        const char* line;
        const char* work;
        bool skip;
    };
    for (const Row& r : std::vector<Row>{{"MON 5 ! x", "MON 5", false},
                                         {"MON 5 # x", "MON 5", false},
                                         {"MON 5 # x ! y", "MON 5 # x", false},
                                         {"!MON", "!MON", true},
                                         {"#MON", "#MON", true},
                                         {"   ", "   ", true},
                                         // a comment after blanks is one, by the rule of every keyword file
                                         {"  ! note", "  ! note", true},
                                         {"  MON 5 ! x", "  MON 5", false}}) {
        std::string work;
        bool skip = false;
        Read_Config_Line(r.line, work, skip);
        EXPECT_EQ(skip, r.skip) << r.line;
        EXPECT_EQ(work, r.work) << r.line;
    }
}

namespace {

// A fixed-mode file from its parts: data lines 1 to 4, then the rest.
std::string Fixed(const std::string& rest, const std::string& l1 = "0.2 1000 0.0 0 0",
                  const std::string& l3 = "0 100 3 0", const std::string& l4 = "2 30 2 30 1 30") {
    return l1 + "\n300 4 1 0.8 0.2\n" + l3 + "\n" + l4 + "\n" + rest;
}

// The detector line, the instrument line and one interval. The detector values are the defaults as
// well, so just the last two lines leave a mark on the record.
const char* Tail = "488.0 0.0 0.0\nk12 231\n1000 1010\n";

// What Tail's last two lines do to the default record. Cases call it first and then correct it, so
// a case whose instrument line gives no cycle has to set year_cycle back to its default, -1.
void K12(TARVO_CONFIG_TYPE& e) {
    e.instrument = "k12";
    e.year_cycle = 231;
    e.numor_intervals = {{1000, 1010}};
}

}  // namespace

// This reader goes by position: a data line that can't be read leaves its fields at their defaults
// but still uses up its place, so the lines after it keep their meaning. Comments don't count as
// data lines.
TEST(TarvoFixedReader, Table) {
    const std::vector<Case> cases = {
        {"plain file", Fixed(Tail), K12},
        // lines that begin with "#" are comments, as in keyword mode, and a
        // data line ends before its "!" or, without one, its "#"
        {"hash comments", "# the run\n" + Fixed("# detector\n488.0 0.0 0.0 # mm\nk12 231\n#\n1000 1010\n"), K12},
        {"!NPIX anywhere", "! a note\n" + Fixed(std::string(Tail) + "!NPIX 64 64 1.0 1.0\n"),
         [](auto& e) {
             // The one line read in spite of its "!": it is found before the data lines or after
             // them, in capitals and with all four values. The two cases below show that short or
             // lower-case ones do nothing.
             K12(e);
             e.npix_1 = e.npix_2 = 64;
             e.pix_size_1 = e.pix_size_2 = 1.0f;
         }},
        {"!NPIX short", "!NPIX 64 64\n" + Fixed(Tail), K12},
        {"!npix is a comment", "!npix 64 64 1.0 1.0\n" + Fixed(Tail), K12},
        {"title line shifts", "My title\n" + Fixed(Tail),
         [](auto& e) {
             // The title is data line 1 (bad: all five default) and every
             // later line is read one position early.
             e.weak_volume = 0.2f;
             e.strong_factor = 1000.0f;
             e.sigbg_limit = 0.0f;
             e.fill_limit = 0.0f;
             e.centre_limit = 0.0f;
             Window(e, 0, 100, 3, 0, 1, 30);  // line 3 (300 4 1 0.8 0.2) is bad twice
             // The detector line is now 2 30 2 30 1 30: distance 2, vertical offset 30, horizontal
             // offset 2 with its sign turned, omega offset 30, wavelength 1. The sixth number is
             // passed over.
             e.sample_det_dist = 2.0f;
             e.ver_offset = 30.0f;
             e.hor_offset = -2.0f;
             e.omega_offset = 30.0f;
             e.wavelength = 1.0f;
             e.instrument = "488.0";  // 0.0 is no integer: split into words
             e.data_dir = "k12/";     // the folder line ends the intervals at once
         },
         "",
         // The older number reader takes word 3, 0.0, as the integer 0.
         [](auto& e) { e.year_cycle = 0; }},
        {"line 1 short", Fixed(Tail, "0.3 2000"),
         [](auto& e) {
             // A short line gives the fields it has values for, here the first two. A word that is
             // no number spoils the line instead: for 0.3 abc not even the 0.3 is kept.
             K12(e);
             e.contour_level = 0.3f;
             e.monitor = 2000;
         }},
        {"line 1 bad", Fixed(Tail, "0.3 abc"), K12},
        {"line 3 of four values", Fixed(Tail, "0.2 1000 0.0 0 0", "1 100 3 0"),
         [](auto& e) {
             K12(e);
             e.fill_library = 1;
         }},
        {"line 3 of six values", Fixed(Tail, "0.2 1000 0.0 0 0", "1 100 3 2 -1 -1"),
         [](auto& e) {
             K12(e);
             e.fill_library = 1;
             e.hkl_format = 2;
             e.invert_x = e.invert_z = -1;
         },
         "", [](auto& e) { e.invert_x = e.invert_z = 1; }},
        {"line 3 read again for four", Fixed(Tail, "0.2 1000 0.0 0 0", "1 50 2 1 x -1"),
         [](auto& e) {
             // The x spoils the reading of six values, so the line is read again for its first
             // four. Those are kept, and the -1 at the end is lost with the x: invert_z stays 1.
             K12(e);
             e.fill_library = 1;
             e.nudge_ub_every = 50;
             e.print_level = 2;
             e.hkl_format = 1;
         }},
        {"line 3 bad twice", Fixed(Tail, "0.2 1000 0.0 0 0", "1 x 2 1 -1 -1"), K12},
        {"line 4 raised", Fixed(Tail, "0.2 1000 0.0 0 0", "0 100 3 0", "-3 30 -1 30 0 40"),
         [](auto& e) {
             K12(e);
             Window(e, 0, 30, 0, 30, 1, 40);
         }},
        {"line 4 short", Fixed(Tail, "0.2 1000 0.0 0 0", "0 100 3 0", "5 20"),
         [](auto& e) {
             // Unlike IJK, which takes six limits or none, the fixed line keeps what a short line
             // gives: 5 20 sets the i limits and leaves the rest.
             K12(e);
             e.i_first = 5;
             e.i_last = 20;
         }},
        {"line 4 bad", Fixed(Tail, "0.2 1000 0.0 0 0", "0 100 3 0", "5 20 x"), K12},
        {"neighbour line", Fixed("1 0 0 0 1 0 0 0 1 1 1 0 7\n" + std::string(Tail)),
         [](auto& e) {
             K12(e);
             e.n_neighbours = 4;
             e.neighbours[0] = {1, 0, 0};
             e.neighbours[1] = {0, 1, 0};
             e.neighbours[2] = {0, 0, 1};
             e.neighbours[3] = {1, 1, 0};
         }},
        {"detector line by word count", Fixed("488 1.5 -2.0\nk12 231\n1000 1010\n"),
         [](auto& e) {
             // Three words are distance, vertical and horizontal offset; the -2.0 is stored as 2
             // by the rule of HOR. The distance, 488, is the default.
             K12(e);
             e.ver_offset = 1.5f;
             e.hor_offset = 2.0f;
         }},
        {"detector line of five", Fixed("400 1 2 3 1.25\nk12 231\n1000 1010\n"),
         [](auto& e) {
             K12(e);
             e.sample_det_dist = 400.0f;
             e.ver_offset = 1.0f;
             e.hor_offset = -2.0f;
             e.omega_offset = 3.0f;
             e.wavelength = 1.25f;
         }},
        {"detector line bad", Fixed("400 x\nk12 231\n1000 1010\n"), K12},
        {"UB and twin blocks", Fixed("488\n0.1 0 0\n0 0.2 0\n0 0 0.3\n1 0 0\n0 1 0\n0 0 1\nk12 231\n1000 1010\n"),
         [](auto& e) {
             // Six rows of three after the detector line: the first three are the UB, the next
             // three the twin. A block with a bad row is still passed over whole, so the
             // instrument line after it is found.
             K12(e);
             e.ub = {{{0.1f, 0, 0}, {0, 0.2f, 0}, {0, 0, 0.3f}}};
             e.ub_given = true;
             e.ub_twin = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
             e.twin_given = true;
         }},
        {"UB block not read", Fixed("488\n0.1 0 0\n0.1 abc 0.3\n0 0 0.3\nk12 231\n1000 1010\n"), K12},
        {"no UB block", Fixed("488\nk12 231\n1 2 3\n0 0 1\n1000 1010\n"),
         [](auto& e) {
             K12(e);
             // Behind the instrument line rows of three are interval lines, not a matrix: 1 2 3
             // gives 1 to 2 with the 3 dropped, and 0 0 1 begins with two zeros and gives no
             // interval.
             e.numor_intervals = {{1, 2}, {1000, 1010}};
         }},
        {"instrument line with a folder", Fixed("488\nK12 /data 231 nxs\n1000 1010\n"),
         [](auto& e) {
             K12(e);
             e.data_dir = "/data/";
             e.nexus_numors = true;
         },
         "",
         [](auto& e) {
             e.year_cycle = -1;  // four words: left as it was
             e.nexus_numors = false;
         }},
        {"instrument line, folder and cycle", Fixed("488\nK12 /data 231\n1000 1010\n"),
         [](auto& e) {
             K12(e);
             e.data_dir = "/data/";
         }},
        // Word 3 goes through the build's number reader: list-directed in
        // Tarvo, the older number reader in TarvoLegacy.
        {"instrument line, cycle with a point", Fixed("488\nK12 /data 231.7\n1000 1010\n"),
         [](auto& e) {
             // 231.7 is no integer, so Tarvo leaves the cycle at -1; TarvoLegacy takes the digits
             // before the point, 231. The folder is kept in both.
             K12(e);
             e.year_cycle = -1;
             e.data_dir = "/data/";
         },
         "", [](auto& e) { e.year_cycle = 231; }},
        {"instrument line, cycle with a plus sign", Fixed("488\nK12 /data +231\n1000 1010\n"),
         [](auto& e) {
             K12(e);
             e.data_dir = "/data/";
         },
         "", [](auto& e) { e.year_cycle = -1; }},
        {"instrument line, cycle and a comma", Fixed("488\nK12 /data 231,5\n1000 1010\n"),
         [](auto& e) {
             // The comma ends the first value, so Tarvo reads 231 and ignores the 5; TarvoLegacy
             // refuses the whole word.
             K12(e);
             e.data_dir = "/data/";
         },
         "", [](auto& e) { e.year_cycle = -1; }},
        {"instrument line, cycle in exponent form", Fixed("488\nK12 /data 2.31E2\n1000 1010\n"),
         [](auto& e) {
             // Though 2.31E2 equals 231, an integer is not read from exponent form. TarvoLegacy
             // stops at the point and takes 2.
             K12(e);
             e.year_cycle = -1;
             e.data_dir = "/data/";
         },
         "", [](auto& e) { e.year_cycle = 2; }},
        {"instrument line, cycle with a letter", Fixed("488\nK12 /data 23a\n1000 1010\n"),
         [](auto& e) {
             K12(e);
             e.year_cycle = -1;
             e.data_dir = "/data/";
         }},
        {"instrument line, negative cycle", Fixed("488\nK12 /data -231\n1000 1010\n"),
         [](auto& e) {
             // A minus sign is read by both builds, and the negative number is stored as it is,
             // unlike the plus sign, which TarvoLegacy refuses.
             K12(e);
             e.year_cycle = -231;
             e.data_dir = "/data/";
         }},
        {"instrument line, folder only", Fixed("488\nk12 /data\n1000 1010\n"),
         [](auto& e) {
             K12(e);
             e.year_cycle = -1;
             e.data_dir = "/data/";
         }},
        {"instrument line, relative folder", Fixed("488\nk12 231/k12/\n1000 1010\n"),
         [](auto& e) {
             // The slash makes the second word a folder, and this must be decided before a number
             // is tried: a list-directed read ends at a slash and would find 231 in it.
             K12(e);
             e.year_cycle = -1;
             e.data_dir = "231/k12/";
         }},
        {"instrument line, one word", Fixed("488\nk21\n1000 1010\n"),
         [](auto& e) {
             K12(e);
             e.instrument = "k21";
             e.year_cycle = -1;
         }},
        {"instrument line, empty name", Fixed("488\n'' 231\n1000 1010\n"),
         [](auto& e) {
             // A pair of quotes holds the place of the name, so 231 is still the second word and
             // the cycle is read.
             K12(e);
             e.instrument = "";
         }},
        {"interval lines", Fixed("488\nk12 231\n1000 1010\n0 0\n1020\n"),
         [](auto& e) {
             K12(e);
             e.numor_intervals = {{1000, 1010}, {1020, 1020}};
         }},
        {"intervals end at the folder line", Fixed("488\nk12 231\n1000 1010\n/data\n1020 1030\n"),
         [](auto& e) {
             // The folder line is the last one read; 1020 1030 below it is ignored.
             K12(e);
             e.data_dir = "/data/";
         }},
        {"relative folder line", Fixed("488\nk12 231\n1010 1000\n231/k12/\n"),
         [](auto& e) {
             // Interval ends are put in order here as well, 1010 1000 to 1000 1010. The last line
             // begins with digits but is a folder by its slashes.
             K12(e);
             e.data_dir = "231/k12/";
         }},
        {"folder of 300 characters", Fixed("488\nk12 231\n1000 1010\n" + Long_Folder + "\n"),
         [](auto& e) {
             K12(e);
             e.data_dir = Long_Folder + "/";
         }},
        {"no interval line", Fixed("488\nk12 231\n"),
         [](auto& e) {
             K12(e);
             e.numor_intervals = {};
         }},
        {"file ends before the instrument line", Fixed("488\n"), [](auto&) {}},
    };
    for (const auto& k : cases) Run_Case(k, false);
}

// A configuration file as people write it (a tab for every blank, a UTF-8
// byte-order mark) reads through the file reader to the record of the plain
// file, in either mode; the line and comment rules of each mode stay.
TEST(TarvoConfigFile, TabsAndMarkReadAsThePlainFile) {
    tarvo_test::Work_Folder folder("config_tabs");
    const std::string keyword_text = "TARVO\nMON 500\n# MON 600\nHOR 1.5\nNUM\n1000 1010\n";
    const std::string fixed_text = "! a note\n" + Fixed(Tail);
    for (const bool keyword : {true, false}) {
        const std::string plain = keyword ? keyword_text : fixed_text;
        // Writes the text, reads it back through Tarvo_Read_Config_File and returns the record as
        // Describe gives it, so the three variants below differ from the plain text in nothing but
        // the bytes of the file.
        auto read = [&](const std::string& text) {
            tarvo_test::Put("r.usr", text);
            std::vector<std::string> lines;
            std::string message;
            // EXPECT, not ASSERT: googletest's ASSERT returns without a value, which a function
            // that returns a string can't do.
            EXPECT_TRUE(Tarvo_Read_Config_File("r.usr", lines, message)) << message;
            Reset_Tarvo_State();
            TARVO_CONFIG_TYPE c = default_config;
            testing::internal::CaptureStdout();
            if (keyword)
                Parse_Config_Keywords(lines, c);
            else
                Parse_Config_Fixed(lines, c);
            testing::internal::GetCapturedStdout();
            return Describe(c);
        };
        const std::string want = read(plain);
        // Guards the comparisons below: if the plain text left the record at its defaults, a
        // variant that was not read at all would match it too.
        ASSERT_NE(want, Describe(default_config));
        std::string tabs = plain;
        // The blanks inside the comments change as well, so in fixed mode the note line must still
        // be seen as a comment.
        std::replace(tabs.begin(), tabs.end(), ' ', '\t');
        SCOPED_TRACE(keyword ? "keyword mode" : "fixed mode");
        EXPECT_EQ(read(tabs), want) << "tabs";
        EXPECT_EQ(read("\xEF\xBB\xBF" + plain), want) << "byte-order mark";
        EXPECT_EQ(read("\xEF\xBB\xBF" + tabs), want) << "both";
    }
    // a tab after "TARVO" is a blank there too: the keyword reader; a word
    // after it, also after a tab, the fixed-order one
    for (const auto& [first, keyword] : {std::pair<std::string, bool>{"TARVO\t", true}, {"\xEF\xBB\xBF TARVO", true},
                                         {"TARVO\trun", false}}) {
        // The mode is judged from lines that went through the file reader; by then the byte-order
        // mark is gone and a tab is a blank, so TARVO with a tab behind it counts as the word
        // alone.
        tarvo_test::Put("r.usr", first + "\nMON 500\n");
        std::vector<std::string> lines;
        std::string message;
        ASSERT_TRUE(Tarvo_Read_Config_File("r.usr", lines, message)) << message;
        EXPECT_EQ(Is_Keyword_Config(lines), keyword) << first;
    }
}
