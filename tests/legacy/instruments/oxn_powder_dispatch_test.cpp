// The powder numor dispatch and the two K24 readers, on numor files made by
// the tests' numor writer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"
#include "tests/support/held_text.h"
#include "tests/support/numor_writer.h"
#include "tests/support/temp_dir.h"

using namespace vtlo_legacy;
using test_support::Held_Trimmed;
using numor_test::Numor_Writer;

namespace {

// Trailing blanks are dropped and leading ones kept, so expected texts such as " No instrument
// name given" keep their first blank.
std::string msg() { return std::string(Instrm_Error_Message.Trimmed()); }

// Works both ways: a shorter text is filled with blanks up to n, and a longer one would be cut to
// n characters.
std::string pad(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

// F block b of a K24 numor: value k is 100 b + k.
std::vector<double> f_values(int b, int n) {
    std::vector<double> v;
    for (int k = 1; k <= n; ++k) v.push_back(100.0 * b + k);
    return v;
}

// The defaults give a numor that both K24 readers accept, so a test changes just the part it is
// about.
struct K24_Spec {
    std::string a2 = "Title : a powder run Local SAMPLE             :  Si powder  Experimentalist: Bob";
    int f_blocks = 6;
    bool i_block = false;
    // With 1600 cells the expected step is 160 / 1600 = 0.1. Zero gives an empty J block.
    int cells = 1600;
    // 52 is the least the powder reader takes, because it reads the monitor from value 51 and the
    // time from value 52 of this block.
    int f5 = 52;
    // Entry 0 belongs to F block 1. Blocks past the end of the vector are written without text
    // lines.
    std::vector<std::vector<std::string>> f_text;  // text lines of F blocks 1.. when given
};

Numor_Writer k24_numor(const K24_Spec& s) {
    Numor_Writer w;
    w.R(24680, 7);
    // The code takes 4 characters and the experiment name 10, so the date starts at character 15.
    w.A(pad("K24 EXPNAME-01" + std::string("19-Dec-2026 12:00:00"), 80));
    // This text is written at its own length, unlike the padded block above, because the generic
    // reader treats a 60-character text differently from the longer ones.
    w.A(s.a2);
    w.S({1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    for (int b = 1; b <= s.f_blocks; ++b) {
        // Block 5 takes its size from the spec and block 6 has 8 values. The others have 12, a
        // seventh block included.
        const int n = b == 5 ? s.f5 : b == 6 ? 8 : 12;
        w.F(f_values(b, n), static_cast<std::size_t>(b) <= s.f_text.size() ? s.f_text[static_cast<std::size_t>(b - 1)]
                                                                         : std::vector<std::string>{});
    }
    if (s.i_block) w.I({1, 2, 3});
    std::vector<long long> c;
    // Cell i holds 3 i, so a shifted or repeated cell shows up as a wrong count.
    for (int i = 1; i <= s.cells; ++i) c.push_back(3LL * i);
    w.J(c);
    return w;
}

// header_only is a global shared with the readers. TearDown resets it even when an ASSERT leaves a
// test early, so that the next test does not start in header-only mode.
struct Dispatch_Test : testing::Test {
    test_support::Temp_Dir tmp{"oxn_powder_dispatch_"};
    void TearDown() override { header_only = false; }
    // Repeated calls with the default name write to the same path, which lets a test work out the
    // path in an error message before the file exists.
    std::string write(const Numor_Writer& w, const std::string& name = "024680") {
        const std::string p = (tmp.path / name).string();
        EXPECT_TRUE(w.write(p));
        return p;
    }
};

}  // namespace

TEST_F(Dispatch_Test, K24PowderRecord) {
    POWDER_NUMOR_TYPE n;
    // A value left over from earlier use, which the reader has to clear: 0 is expected below.
    n.nangles = 4;
    Legacy_Read_Numor_K24(write(k24_numor({})), n);
    ASSERT_FALSE(Instrm_Error) << msg();
    EXPECT_EQ(n.numor, 24680);
    EXPECT_EQ(n.instrm.Str(), pad("K24", 12));
    // The 32 characters are the 10 of the name, 3 blanks, the first 18 of the date and a closing
    // blank, so the seconds are lost.
    EXPECT_EQ(n.header.Str(), "EXPNAME-01   19-Dec-2026 12:00: ");
    // The sample text comes first, then "--", then the text between "Title :" and "Local". The
    // blanks that follow each key's colon are kept.
    EXPECT_EQ(n.title.Str(), pad("  Si powder-- a powder run", 32));
    EXPECT_EQ(n.scantype.Str(), "2theta  ");
    EXPECT_EQ(n.nframes, 1);
    EXPECT_EQ(n.nangles, 0);
    // The value names its source, as F block b holds 100 b + k: 104 is value 4 of block 1, 551 and
    // 552 are values 51 and 52 of block 5, and 602 to 605 are values 2 to 5 of block 6.
    EXPECT_FLOAT_EQ(n.wave, 104.0f);
    EXPECT_FLOAT_EQ(n.monitor, 551.0f);
    EXPECT_FLOAT_EQ(n.time, 552.0f);
    EXPECT_FLOAT_EQ(n.environment[0], 602.0f);
    EXPECT_FLOAT_EQ(n.environment[1], 603.0f);
    EXPECT_FLOAT_EQ(n.environment[2], 604.0f);
    EXPECT_FLOAT_EQ(n.scans[0], 605.0f);
    EXPECT_EQ(n.scans[1], 160.0f / 1600.0f);
    EXPECT_EQ(n.npixels, 1600);
    EXPECT_EQ(n.tmc_ang.size(), 0u);
    ASSERT_EQ(n.counts.rows(), 1600);
    ASSERT_EQ(n.counts.cols(), 1);
    for (int i = 1; i <= 1600; ++i) ASSERT_EQ(n.counts(i, 1), 3.0f * i);
}

TEST_F(Dispatch_Test, K24TitleJoins) {
    struct Case {
        std::string a2, title;
    };
    // The "--" appears when there is a sample part, even with no title after it, and is absent
    // when there is only a title. In the long case 13 characters of sample, 2 of "--" and 17 of
    // title fill the 32, and the rest is cut.
    const std::vector<Case> cases = {
        {"Title : a powder run Local", " a powder run"},
        {"Title : abc", ""},  // no "Local": nothing between the keys
        {"SAMPLE             :  Si  Experimentalist", "  Si--"},
        {"Title : a long title of the powder run Local SAMPLE             :  sample name  Experimentalist",
         "  sample name-- a long title of "},
        {"no keys at all", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a2);
        K24_Spec s;
        s.a2 = c.a2;
        POWDER_NUMOR_TYPE n;
        Legacy_Read_Numor_K24(write(k24_numor(s)), n);
        ASSERT_FALSE(Instrm_Error) << msg();
        EXPECT_EQ(n.title.Str(), pad(c.title, 32));
    }
}

// Runs both K24 readers on the same bad files. They share the check of the blocks, but a short F
// block 5 stops the powder reader alone.
TEST_F(Dispatch_Test, K24Failures) {
    struct Case {
        std::string name;
        K24_Spec spec;
        std::string message;
    };
    // The same path that write() gives for its default name, needed here because the messages
    // quote it.
    const std::string path = (tmp.path / "024680").string();
    std::vector<Case> cases;
    K24_Spec seven;
    seven.f_blocks = 7;
    cases.push_back({"seven F blocks", seven, "This numor: " + path + " does not correspond with K24 Format"});
    K24_Spec with_i;
    with_i.i_block = true;
    cases.push_back({"an I block", with_i, "This numor: " + path + " does not correspond with K24 Format"});
    K24_Spec short_f5;
    // Leaves value 51, the monitor, in place but takes away value 52, the time.
    short_f5.f5 = 51;
    cases.push_back({"F block 5 of 51", short_f5, " Incomplete header block in file " + path});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string p = write(k24_numor(c.spec));
        POWDER_NUMOR_TYPE n;
        Legacy_Read_Numor_K24(p, n);
        ASSERT_TRUE(Instrm_Error);
        EXPECT_EQ(msg(), Held_Trimmed(c.message, Instrm_Message_Length));
        GENERIC_NUMOR_TYPE g;
        Legacy_Read_Numor_Generic_K24(p, g);
        // Searching backwards from position 0 can match only at the start, so this is a "starts
        // with" test. It separates refused formats from the incomplete header.
        const bool signature = c.message.rfind("This numor: ", 0) == 0;
        // For the short F block 5 this also shows that the generic reader clears the error flag
        // the powder reader has just set.
        EXPECT_EQ(Instrm_Error, signature);  // the named-value reader reads no header position
        if (signature) {
            EXPECT_EQ(msg(), Held_Trimmed(c.message, Instrm_Message_Length));
            EXPECT_EQ(g.numor, 0);
        }
    }
    POWDER_NUMOR_TYPE n;
    // No file has this name, so opening it fails. The two readers give the same message.
    Legacy_Read_Numor_K24(path + "x", n);
    EXPECT_EQ(msg(),
              Held_Trimmed(" Problems trying to read the numor for K24 Instrument in file " + path + "x",
                           Instrm_Message_Length));
    GENERIC_NUMOR_TYPE g;
    Legacy_Read_Numor_Generic_K24(path + "x", g);
    EXPECT_EQ(msg(),
              Held_Trimmed(" Problems trying to read the numor for K24 Instrument in file " + path + "x",
                           Instrm_Message_Length));
    // An empty J block: no cells, no step.
    K24_Spec empty;
    empty.cells = 0;
    Legacy_Read_Numor_K24(write(k24_numor(empty)), n);
    ASSERT_FALSE(Instrm_Error) << msg();
    EXPECT_EQ(n.npixels, 0);
    // Dividing 160 by zero cells would give an infinite step, so 0 is expected.
    EXPECT_EQ(n.scans[1], 0.0f);
    EXPECT_EQ(n.counts.size(), 0u);
}

TEST_F(Dispatch_Test, GenericK24Blocks) {
    K24_Spec s;
    // At 60 characters the text is taken whole: it becomes the title and the value of the first of
    // four fixed entries. Longer texts are split at tabs, as GenericK24SampleEntries shows.
    s.a2 = pad("A sixty-character sample text", 60);
    // The first text line of a block is skipped. The next two carry five names each in fields of
    // 16 characters, which is why the names are padded.
    s.f_text = {{"first line unused", pad("alpha", 16) + pad("beta", 16) + pad("gamma", 16) + pad("delta", 16) +
                                                pad("epsilon", 16),
                 pad("zeta", 16) + pad("eta", 16) + pad("theta", 16) + pad("iota", 16) + pad("kappa", 16)},
                {}, {}, {}, {},
                {"unused", pad("s1", 16) + pad("s2", 16) + pad("s3", 16) + pad("s4", 16) + pad("s5", 16),
                 pad("s6", 16) + pad("s7", 16) + pad("s8", 16) + pad("s9", 16) + pad("s10", 16)}};
    GENERIC_NUMOR_TYPE g;
    // A stale count, to show that a block kind absent from the K24 numor is emptied and not left
    // as it was.
    g.extra_reals.n = 3;
    Legacy_Read_Numor_Generic_K24(write(k24_numor(s)), g);
    ASSERT_FALSE(Instrm_Error) << msg();
    EXPECT_EQ(g.numor, 24680);
    EXPECT_EQ(g.instrm.Str(), "K24 ");
    EXPECT_EQ(g.expname.Str(), "EXPNAME-01");
    EXPECT_EQ(g.date.Str(), pad("19-Dec-2026 12:00:", 20));
    EXPECT_EQ(g.title.Trimmed(), "A sixty-character sample text");
    ASSERT_EQ(g.sample_info.n, 4);
    const char* fixed[] = {"Name", "Local Contact", "Experimentalist", "Proposal Number"};
    for (std::size_t k = 1; k <= 4; ++k) {
        EXPECT_EQ(g.sample_info.names(k).Trimmed(), fixed[k - 1]);
        EXPECT_EQ(g.sample_info.values(k).Trimmed(), k == 1 ? "A sixty-character sample text" : "");
    }
    // F block 1: 12 values, names 1-10 from text lines 2 and 3, 11 and 12 blank.
    const BASIC_NUMR_TYPE& d = g.diff_optics;
    ASSERT_EQ(d.n, 12);
    ASSERT_EQ(d.values.size(), 12u);
    const char* names[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta", "iota", "kappa"};
    for (std::size_t k = 1; k <= 12; ++k) {
        EXPECT_EQ(d.names(k).Trimmed(), k <= 10 ? names[k - 1] : "") << k;
        EXPECT_EQ(d.values[k - 1], 100.0f + k);
    }
    // F blocks 2 to 6 in file order, so block b is at index b - 2 here and in the sizes.
    const BASIC_NUMR_TYPE* blocks[] = {&g.mono_motors, &g.diff_motors, &g.detector_das, &g.acq_params, &g.sample_status};
    const int sizes[] = {12, 12, 12, 52, 8};
    for (int b = 2; b <= 6; ++b) {
        const BASIC_NUMR_TYPE& r = *blocks[b - 2];
        ASSERT_EQ(r.n, sizes[b - 2]) << b;
        EXPECT_EQ(r.values.front(), 100.0f * b + 1);
        // The name list is as long as the value list even for the blocks written without text,
        // where the names are blank.
        EXPECT_EQ(r.names.Size(), static_cast<std::size_t>(sizes[b - 2]));
        EXPECT_EQ(r.names(1).Trimmed(), b == 6 ? "s1" : "");
    }
    EXPECT_EQ(g.sample_status.names(8).Trimmed(), "s8");  // names 9 and 10 have no value
    // n counts the cells, but there is a single name for the whole block, so the two sizes differ
    // here.
    EXPECT_EQ(g.counts_info.n, 1600);
    ASSERT_EQ(g.counts_info.names.Size(), 1u);
    EXPECT_EQ(g.counts_info.names(1).Trimmed(), " N. of Counts");
    EXPECT_EQ(g.counts_info.values[1599], 4800);
    EXPECT_EQ(g.acq_flags.n, 0);
    EXPECT_EQ(g.extra_reals.n, 0);
    EXPECT_EQ(g.extra_reals.names.Size(), 0u);
}

TEST_F(Dispatch_Test, GenericK24SampleEntries) {
    // Pieces are separated by tabs, and the first colon of a piece parts its name from its value.
    // The blank after the colon stays in the value, as in " Si".
    const std::string tabbed = "Name: Si\tLocal Contact: Ann\tExperimentalist:Bob\tProposal Number: 1-23";
    struct Case {
        std::string text;
        std::vector<std::pair<std::string, std::string>> entries;
    };
    // A piece without a colon, or with nothing before it, gets a blank name. The padding after the
    // last tab makes no entry: "Name: Si", "no colon here" and ":leading" give three entries, not
    // four.
    const std::vector<Case> cases = {
        {pad(tabbed, 160),
         {{"Name", " Si"}, {"Local Contact", " Ann"}, {"Experimentalist", "Bob"}, {"Proposal Number", " 1-23"}}},
        {pad(tabbed, 170),
         {{"Name", " Si"}, {"Local Contact", " Ann"}, {"Experimentalist", "Bob"}, {"Proposal Number", " 1-23"}}},
        {pad("Name: Si\tno colon here\t:leading\t", 160), {{"Name", " Si"}, {"", "no colon here"}, {"", "leading"}}},
        {pad("no tab at all", 90), {{"", "no tab at all"}}},
        // a carriage return left in the text ends no value, and a last piece
        // of line ends and blanks is no entry
        {pad("Name: Si \r\tProposal Number: 1-23\r", 160), {{"Name", " Si"}, {"Proposal Number", " 1-23"}}},
        {pad("Name: Si\t\r ", 160), {{"Name", " Si"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 30) + " / " + std::to_string(c.text.size()));
        K24_Spec s;
        s.a2 = c.text;
        GENERIC_NUMOR_TYPE g;
        Legacy_Read_Numor_Generic_K24(write(k24_numor(s)), g);
        ASSERT_FALSE(Instrm_Error) << msg();
        EXPECT_TRUE(g.title.Blank());
        // Must stop the case on a mismatch, since the loop below indexes the entries by the
        // expected count.
        ASSERT_EQ(g.sample_info.n, static_cast<int32_t>(c.entries.size()));
        for (std::size_t k = 1; k <= c.entries.size(); ++k) {
            EXPECT_EQ(g.sample_info.names(k).Trimmed(), c.entries[k - 1].first) << k;
            EXPECT_EQ(g.sample_info.values(k).Trimmed(), c.entries[k - 1].second) << k;
        }
    }
}

TEST_F(Dispatch_Test, DispatchByCode) {
    const std::string k24 = write(k24_numor({}));
    // Never written, so the open error that comes back tells which reader the code led to.
    const std::string none = (tmp.path / "000001").string();
    struct Case {
        std::string instrument, path, message;
    };
    // Leading blanks and letter case do not matter in a code, but extra letters do: K24X is
    // refused. The refusal quotes the name as the caller spelled it. A path counts as compressed
    // by a capital ".Z" at its very end, so a directory called x.Z or a small ".z" goes on to the
    // reader and fails on opening.
    const std::vector<Case> cases = {
        {"  k24", k24, ""},
        {"K24", k24, ""},
        {"K24X", k24, " Not Implemented for the Powder Instrument name: K24X"},
        {"  d1b  ", k24, " Not Implemented for the Powder Instrument name:   d1b"},
        {"K2C", none, " Problems trying to read the Numor for K2C Instrument in file " + none},
        {"k2e", none, " Problems trying to read the Numor for K2E Instrument in file " + none},
        {" K3E", none, " Problems trying to read the Numor for K3E Instrument in file " + none},
        {"K8", none, " Problems trying to read the Numor for K8 Instrument in file " + none},
        {"K24", none, " Problems trying to read the numor for K24 Instrument in file " + none},
        {"", k24, " No instrument name given"},
        {"K24", "   ", " No numor file name given"},
        {"K24", "/data/012345.Z", " Numor file is compressed. Please uncompress the numor before to use this routine"},
        {"K24", "C:\\data\\012345.Z", " Numor file is compressed. Please uncompress the numor before to use this routine"},
        {"K24", (tmp.path / "x.Z" / "012345").string(),
         " Problems trying to read the numor for K24 Instrument in file " + (tmp.path / "x.Z" / "012345").string()},
        {"K24", none + ".z", " Problems trying to read the numor for K24 Instrument in file " + none + ".z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.instrument + " | " + c.path);
        POWDER_NUMOR_TYPE n;
        // The stale number and message must not survive: a failed call leaves numor 0, and a good
        // one leaves an empty message.
        n.numor = 77;
        Instrm_Error_Message = "stale";
        Legacy_Read_Powder_Numor(c.path, c.instrument, n);
        EXPECT_EQ(Instrm_Error, !c.message.empty());
        EXPECT_EQ(msg(), Held_Trimmed(c.message, Instrm_Message_Length));
        EXPECT_EQ(n.numor, c.message.empty() ? 24680 : 0);
    }
}

TEST_F(Dispatch_Test, DispatchPathsAndHeaderOnly) {
    // A file part of more than 80 characters is read whole.
    const std::string long_name(100, 'n');
    const std::string p = write(k24_numor({}), long_name);
    POWDER_NUMOR_TYPE n;
    // The blanks after the path have to be trimmed, or the file would not be found.
    Legacy_Read_Powder_Numor(p + "   ", "K24", n);
    ASSERT_FALSE(Instrm_Error) << msg();
    EXPECT_EQ(n.npixels, 1600);
    // The header-only switch holds for one reading only.
    Legacy_Read_Powder_Numor(p, "K24", n, true);
    ASSERT_FALSE(Instrm_Error) << msg();
    EXPECT_FALSE(header_only);
    EXPECT_EQ(n.npixels, 0);
    EXPECT_EQ(n.scans[1], 0.0f);
    EXPECT_EQ(n.counts.size(), 0u);
    // The F blocks are still read in header-only mode. What is left out is the J block, and with
    // it the cell count and the step.
    EXPECT_FLOAT_EQ(n.monitor, 551.0f);
    // K2X is not a known code. The switch has to go back to false on this failing path too.
    Legacy_Read_Powder_Numor(p, "K2X", n, true);
    EXPECT_TRUE(Instrm_Error);
    EXPECT_FALSE(header_only);
    header_only = true;  // set by the caller and left alone without the argument
    Legacy_Read_Powder_Numor(p, "K24", n);
    EXPECT_TRUE(header_only);
    // The caller's own setting still takes effect, so the counts are skipped although the call has
    // no fourth argument.
    EXPECT_EQ(n.counts.size(), 0u);
    header_only = false;
}
