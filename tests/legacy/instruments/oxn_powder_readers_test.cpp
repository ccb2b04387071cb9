// The K8, K2C, K2E and K3E powder numor readers, on numor files made by the
// tests' numor writer. Header positions hold distinct values: F value k is
// k + 0.25 and I value k is 1000 + k unless it sets a shape.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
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

// Keeps leading blanks, which some of the expected messages begin with.
std::string msg() { return std::string(Instrm_Error_Message.Trimmed()); }

// Also cuts: a text longer than n loses its end.
std::string pad(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

std::vector<double> reals(int n) {
    std::vector<double> v;
    for (int k = 1; k <= n; ++k) v.push_back(k + 0.25);
    return v;
}

std::vector<long long> ints(int n) {
    std::vector<long long> v;
    for (int k = 1; k <= n; ++k) v.push_back(1000 + k);
    return v;
}

// No character occurs twice, so the expected header shows which ones were taken: A to J, 3 blanks,
// the 18 from K to 1, and a closing blank.
const std::string A1_REST = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// Parts of a K8 numor that the cases change.
struct K8_Spec {
    std::string code = "K8  ";
    std::string a2 = "Title of run: silicon powder   Subtitle x";
    // 0 writes a second A block with no characters at all. Any other value leaves the a2 text in
    // use, padded to 80.
    long long a2_chars = -1;
    // The least sizes the reader takes: value 39 of the first block fills the last row of tmc_ang,
    // and value 3 of the second goes to environment[0].
    int f1 = 39, f2 = 3;
    int banks = 9;
    int short_bank = 0;  // this bank holds 63 values
};

Numor_Writer k8_numor(const K8_Spec& s) {
    Numor_Writer w;
    w.R(8123, 7);
    w.A(pad(s.code + A1_REST, 80));
    if (s.a2_chars == 0)
        w.A("", {}, 0);
    else
        w.A(pad(s.a2, 80));
    w.F(reals(s.f1));
    w.F(reals(s.f2));
    for (int b = 1; b <= s.banks; ++b) {
        std::vector<long long> c;
        // Bank b holds 100 b + 1 to 100 b + 64. The ranges do not overlap, so a count tells both
        // its bank and its cell.
        for (int i = 1; i <= (b == s.short_bank ? 63 : 64); ++i) c.push_back(100LL * b + i);
        w.I(c);
    }
    return w;
}

// The readers look at the global header_only, so it is put back after each test, even one that an
// ASSERT cut short.
struct Reader_Test : testing::Test {
    test_support::Temp_Dir tmp{"oxn_powder_"};
    void TearDown() override { header_only = false; }
    // The default name is reused within a test, so the path quoted in an error message can be
    // worked out beforehand.
    std::string write(const Numor_Writer& w, const std::string& name = "008123") {
        const std::string p = (tmp.path / name).string();
        EXPECT_TRUE(w.write(p));
        return p;
    }
};

}  // namespace

TEST_F(Reader_Test, K8EveryHeaderFieldAndTheBanks) {
    POWDER_NUMOR_TYPE n;
    // Leftovers in fields that the K8 reader does not fill from the file. Both must come back as
    // 0.
    n.nangles = 5;
    n.int_desc[3] = 9;
    Legacy_Read_Numor_K8(write(k8_numor({})), n);
    ASSERT_FALSE(Instrm_Error) << msg();
    EXPECT_EQ(n.numor, 8123);
    EXPECT_EQ(n.instrm.Str(), pad("K8", 12));
    EXPECT_EQ(n.header.Str(), "ABCDEFGHIJ   KLMNOPQRSTUVWXYZ01 ");
    // The title is the text between the colon and "Subtitle", with its leading blank kept.
    EXPECT_EQ(n.title.Str(), pad(" silicon powder", 32));
    EXPECT_EQ(n.scantype.Str(), "2Theta  ");
    EXPECT_FLOAT_EQ(n.monitor, 1.25f);
    EXPECT_FLOAT_EQ(n.time, 2.25f);
    EXPECT_FLOAT_EQ(n.wave, 5.25f);
    EXPECT_FLOAT_EQ(n.scans[0], 12.25f);
    EXPECT_EQ(n.scans[1], 0.0f);
    // The second F block is stored in reverse: its values 1, 2, 3 go to environment 2, 1, 0.
    EXPECT_FLOAT_EQ(n.environment[2], 1.25f);
    EXPECT_FLOAT_EQ(n.environment[1], 2.25f);
    EXPECT_FLOAT_EQ(n.environment[0], 3.25f);
    EXPECT_EQ(n.nangles, 0);
    EXPECT_EQ(n.int_desc[3], 0);
    EXPECT_EQ(n.npixels, 64);
    EXPECT_EQ(n.nframes, 9);
    ASSERT_EQ(n.tmc_ang.rows(), 12);
    ASSERT_EQ(n.tmc_ang.cols(), 9);
    // Time comes before monitor here, although the file has the monitor first. Then come F value
    // 11 and values 31 to 39, which makes 12 rows.
    const std::vector<float> col1 = {2.25f, 1.25f, 11.25f, 31.25f, 32.25f, 33.25f, 34.25f, 35.25f,
                                     36.25f, 37.25f, 38.25f, 39.25f};
    for (int r = 1; r <= 12; ++r) {
        EXPECT_FLOAT_EQ(n.tmc_ang(r, 1), col1[static_cast<std::size_t>(r - 1)]) << r;
        // There is one set of angles for the whole numor, so the columns of banks 2 to 9 stay
        // zero.
        for (int c = 2; c <= 9; ++c) EXPECT_EQ(n.tmc_ang(r, c), 0.0f);
    }
    ASSERT_EQ(n.counts.rows(), 64);
    ASSERT_EQ(n.counts.cols(), 9);
    for (int b = 1; b <= 9; ++b)
        for (int i = 1; i <= 64; ++i) ASSERT_EQ(n.counts(i, b), 100.0f * b + i);
}

TEST_F(Reader_Test, K8InstrumentCheckAndTitles) {
    struct Case {
        std::string code, a2;
        long long a2_chars;
        bool ok;
        std::string instrm, title, scantype;
    };
    // The code may be in small letters or follow a blank, and the blank stays in instrm, but K8
    // behind other letters is refused. The title needs "Subtitle" after the colon, otherwise it is
    // blank. With an empty text block the scan type is blank too.
    const std::vector<Case> cases = {
        {"k8  ", "Title: a  Subtitle", -1, true, "K8", " a", "2Theta"},
        {" K8 ", "Title: a  Subtitle", -1, true, " K8", " a", "2Theta"},
        {"D1BK8", "Title: a  Subtitle", -1, false, "", "", ""},
        {"K8  ", "Title: no subtitle key", -1, true, "K8", "", "2Theta"},
        {"K8  ", "Subtitle first Title: b", -1, true, "K8", "", "2Theta"},
        {"K8  ", "", 0, true, "K8", "", ""},
        {"K8  ", "Title:x Subtitle", -1, true, "K8", "x", "2Theta"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code + "|" + c.a2);
        K8_Spec s;
        s.code = c.code;
        s.a2 = c.a2;
        s.a2_chars = c.a2_chars;
        POWDER_NUMOR_TYPE n;
        Legacy_Read_Numor_K8(write(k8_numor(s)), n);
        EXPECT_EQ(Instrm_Error, !c.ok);
        if (!c.ok) {
            EXPECT_EQ(msg(), "This numor does not correspond with K8 Format");
            // A refused format leaves the record empty, numor included, unlike the later failures
            // in K8HeaderOnlyAndFailures, which keep the number.
            EXPECT_EQ(n.counts.size(), 0u);
            EXPECT_EQ(n.tmc_ang.size(), 0u);
            EXPECT_EQ(n.numor, 0);
            continue;
        }
        EXPECT_EQ(n.instrm.Trimmed(), c.instrm);
        EXPECT_EQ(n.title.Trimmed(), c.title);
        EXPECT_EQ(n.scantype.Trimmed(), c.scantype);
    }
}

TEST_F(Reader_Test, K8HeaderOnlyAndFailures) {
    {
        header_only = true;
        POWDER_NUMOR_TYPE n;
        Legacy_Read_Numor_K8(write(k8_numor({})), n);
        // Reset before the first ASSERT, so the cases further down read with counts again.
        header_only = false;
        ASSERT_FALSE(Instrm_Error) << msg();
        // For K8 the count array keeps its full shape in header-only mode and is filled with
        // zeros. The two F blocks are still read.
        ASSERT_EQ(n.counts.rows(), 64);
        for (int b = 1; b <= 9; ++b)
            for (int i = 1; i <= 64; ++i) ASSERT_EQ(n.counts(i, b), 0.0f);
        EXPECT_FLOAT_EQ(n.tmc_ang(12, 1), 39.25f);
        EXPECT_FLOAT_EQ(n.environment[0], 3.25f);
    }
    struct Case {
        std::string name;
        std::function<void(K8_Spec&)> change;
        std::string message;
        // Banks read before the failure keep their counts, and the later ones are zero.
        int banks_kept;
    };
    const std::string path = (tmp.path / "008123").string();
    // A bank of 63 is noticed when it is read, after 4 good banks. A missing ninth bank is noticed
    // after 8. A short F block stops the reading before any bank.
    const std::vector<Case> cases = {
        {"bank 5 of 63", [](K8_Spec& s) { s.short_bank = 5; }, "Problem reading Counts for Detector 5 for K8 Instrument", 4},
        {"eight banks", [](K8_Spec& s) { s.banks = 8; }, " A bad Block I-Type has been found", 8},
        {"F 1 of 38", [](K8_Spec& s) { s.f1 = 38; }, " Incomplete header block in file " + path, 0},
        {"F 2 of 2", [](K8_Spec& s) { s.f2 = 2; }, " Incomplete header block in file " + path, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        K8_Spec s;
        c.change(s);
        POWDER_NUMOR_TYPE n;
        Legacy_Read_Numor_K8(write(k8_numor(s)), n);
        ASSERT_TRUE(Instrm_Error);
        EXPECT_EQ(msg(), Held_Trimmed(c.message, Instrm_Message_Length));
        EXPECT_EQ(n.numor, 8123);
        // The array has its nine columns even when an F block was short, so indexing it here is
        // valid.
        for (int b = 1; b <= 9; ++b) EXPECT_EQ(n.counts(1, b), b <= c.banks_kept ? 100.0f * b + 1 : 0.0f) << b;
    }
    POWDER_NUMOR_TYPE n;
    // A stale number that a file which cannot be opened must reset to 0.
    n.numor = 5;
    Legacy_Read_Numor_K8(path + "_missing", n);
    EXPECT_TRUE(Instrm_Error);
    EXPECT_EQ(msg(),
              Held_Trimmed(" Problems trying to read the Numor for K8 Instrument in file " + path + "_missing",
                           Instrm_Message_Length));
    EXPECT_EQ(n.numor, 0);
}

namespace {

// A K3E numor: I 1 sets nangles (5), nframes (7), npixels (24); frame i has
// F values (1000 i, 500 + i, 10 i, 2000 i + 1000 a) and counts 100 i + c.
struct K3E_Spec {
    // The code is the start of the first text block, with A1_REST behind it.
    std::string code = "K3E ";
    long long numor = 4711;
    int nangles = 2, npixels = 5, nframes = 3;
    int short_f_frame = 0;  // this frame's F block holds nangles + 2 values
    int short_i_frame = 0;  // this frame's I block holds npixels - 1 values
};

// Time and angles are stored in thousandths and the monitor and the third value as they are. Frame
// 2 with two angles gives 2000, 502, 20, 4000, 5000, which the reader turns into 2, 502, 20, 4, 5.
std::vector<double> frame_f(int f, int nangles) {
    std::vector<double> v = {1000.0 * f, 500.0 + f, 10.0 * f};
    for (int a = 0; a < nangles; ++a) v.push_back(2000.0 * f + 1000.0 * a);
    return v;
}

Numor_Writer k3e_numor(const K3E_Spec& s) {
    Numor_Writer w;
    w.R(s.numor, 7);
    w.A(pad(s.code + A1_REST, 80));
    // The inner padding puts "omega" at character 73, where the reader takes the scan type. The
    // title is cut to 32 characters from the front.
    w.A(pad(pad("A title of the K3E run, longer than thirty-two", 72) + "omega", 80));
    std::vector<long long> iv = ints(31);
    iv[4] = s.nangles;
    iv[6] = s.nframes;
    iv[23] = s.npixels;
    w.I(iv);
    w.F(reals(50));
    for (int f = 1; f <= s.nframes; ++f) {
        std::vector<double> fv = frame_f(f, s.nangles);
        if (f == s.short_f_frame) fv.pop_back();
        w.F(fv);
        std::vector<long long> c;
        for (int p = 1; p <= s.npixels - (f == s.short_i_frame ? 1 : 0); ++p) c.push_back(100LL * f + p);
        w.I(c);
    }
    return w;
}

// Rows 1 and 4 onwards are scaled by 0.001, rows 2 and 3 are not. Pass counts as false after a
// header-only reading, where the cells exist but are zero.
void expect_frame(const POWDER_NUMOR_TYPE& n, int f, int nangles, bool counts) {
    EXPECT_FLOAT_EQ(n.tmc_ang(1, f), 1000.0f * f * 0.001f);
    EXPECT_FLOAT_EQ(n.tmc_ang(2, f), 500.0f + f);
    EXPECT_FLOAT_EQ(n.tmc_ang(3, f), 10.0f * f);
    for (int a = 0; a < nangles; ++a) EXPECT_FLOAT_EQ(n.tmc_ang(4 + a, f), (2000.0f * f + 1000.0f * a) * 0.001f);
    for (int p = 1; p <= n.npixels; ++p) EXPECT_EQ(n.counts(p, f), counts ? 100.0f * f + p : 0.0f);
}

}  // namespace

TEST_F(Reader_Test, K3EEveryFieldAndTheFrames) {
    POWDER_NUMOR_TYPE n;
    Legacy_Read_Numor_K3E(write(k3e_numor({})), n);
    ASSERT_FALSE(Instrm_Error) << msg();
    EXPECT_EQ(n.numor, 4711);
    EXPECT_EQ(n.instrm.Str(), pad("K3E", 12));
    EXPECT_EQ(n.header.Str(), "ABCDEFGHIJ   KLMNOPQRSTUVWXYZ01 ");
    EXPECT_EQ(n.title.Str(), "A title of the K3E run, longer t");
    EXPECT_EQ(n.scantype.Str(), "omega   ");
    EXPECT_EQ(n.principal_angle, 1004);
    EXPECT_EQ(n.calc_angle_type, 1009);
    EXPECT_EQ(n.nangles, 2);
    EXPECT_EQ(n.nframes, 3);
    EXPECT_EQ(n.npixels, 5);
    for (int k = 1; k <= 7; ++k) EXPECT_EQ(n.int_desc[static_cast<std::size_t>(k - 1)], 1024 + k);
    EXPECT_EQ(n.int_desc[7], 0);
    EXPECT_FLOAT_EQ(n.scans[0], 36.25f);
    EXPECT_FLOAT_EQ(n.scans[1], 37.25f);
    EXPECT_FLOAT_EQ(n.scans[2], 38.25f);
    EXPECT_FLOAT_EQ(n.wave, 18.25f);
    // F values 46 to 50.
    for (int k = 1; k <= 5; ++k) EXPECT_FLOAT_EQ(n.environment[static_cast<std::size_t>(k - 1)], 45.25f + k);
    // The total time is the sum over the frames, while the monitor is their mean, here 1506 / 3 =
    // 502.
    EXPECT_FLOAT_EQ(n.time, 1.0f + 2.0f + 3.0f);
    EXPECT_FLOAT_EQ(n.monitor, (501.0f + 502.0f + 503.0f) / 3.0f);
    // Time, monitor and the third value plus two angles make 5 rows. That npixels is also 5 is
    // chance.
    ASSERT_EQ(n.tmc_ang.rows(), 5);
    ASSERT_EQ(n.counts.rows(), 5);
    ASSERT_EQ(n.counts.cols(), 3);
    for (int f = 1; f <= 3; ++f) expect_frame(n, f, 2, true);
}

TEST_F(Reader_Test, K3ECodesHeaderOnlyAndFailures) {
    // The last code does contain K3E, but behind another code, and must be refused.
    for (const std::string code : {"k3e ", " K3E", "K2E K3E"}) {
        K3E_Spec s;
        s.code = code;
        POWDER_NUMOR_TYPE n;
        Legacy_Read_Numor_K3E(write(k3e_numor(s)), n);
        EXPECT_EQ(Instrm_Error, code == "K2E K3E") << code;
        if (Instrm_Error) {
            EXPECT_EQ(msg(), "This numor does not correspond to K3E Format");
        }
    }
    {
        header_only = true;
        POWDER_NUMOR_TYPE n;
        Legacy_Read_Numor_K3E(write(k3e_numor({})), n);
        header_only = false;
        ASSERT_FALSE(Instrm_Error) << msg();
        // Header-only mode reads the F block of the first frame and stops there. Time and monitor
        // are those of frame 1 alone, and the column of frame 2 stays zero.
        expect_frame(n, 1, 2, false);
        EXPECT_FLOAT_EQ(n.time, 1.0f);
        EXPECT_FLOAT_EQ(n.monitor, 501.0f);
        EXPECT_EQ(n.tmc_ang(1, 2), 0.0f);
    }
    struct Case {
        std::string name;
        std::function<void(K3E_Spec&)> change;
        std::string message;
        int frames_kept;
        // After a failure this is still the running sum, because the mean is taken once all frames
        // are in: 501 + 502 = 1003.
        float monitor;
    };
    const std::vector<Case> cases = {
        {"frame 3 F short", [](K3E_Spec& s) { s.short_f_frame = 3; },
         "Problem reading Time, Monitor, Counts, Angles parameters in Frame: 3 Numor:004711", 2, 1003.0f},
        {"frame 2 I short", [](K3E_Spec& s) { s.short_i_frame = 2; }, "Problem reading Counts in Frame: 2", 1,
         1003.0f},
        {"numor 1000000", [](K3E_Spec& s) { s.numor = 1000000; s.short_f_frame = 1; },
         "Problem reading Time, Monitor, Counts, Angles parameters in Frame: 1 Numor:******", 0, 0.0f},
        {"no frames", [](K3E_Spec& s) { s.nframes = 0; }, "", 0, 0.0f},
        {"frames beyond the file", [](K3E_Spec& s) { s.npixels = 2000000000; s.nframes = 0; },
         " Numor sizes out of range in file " + (tmp.path / "008123").string(), 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        K3E_Spec s;
        c.change(s);
        POWDER_NUMOR_TYPE n;
        Legacy_Read_Numor_K3E(write(k3e_numor(s)), n);
        EXPECT_EQ(Instrm_Error, !c.message.empty());
        if (!c.message.empty()) {
            EXPECT_EQ(msg(), Held_Trimmed(c.message, Instrm_Message_Length));
        }
        // Frames before the bad one must be complete, angles and counts alike.
        for (int f = 1; f <= c.frames_kept; ++f) expect_frame(n, f, 2, true);
        EXPECT_FLOAT_EQ(n.monitor, c.monitor);
    }
}

namespace {

// A K2C numor: blocks R, A, A, S, F, I 1 (nangles 5, nframes 7, npixels 24),
// I 2 with nframes frames of monitor 700 + f, time 1000 f, two-theta 5000 f,
// nangles - 1 other angles (-1), npixels counts 1000 f + c.
struct K2C_Spec {
    std::string code = "K2C ";
    int nangles = 2, npixels = 25, nframes = 10;
    int drop = 0;  // values dropped from the end of I block 2
};

Numor_Writer k2c_numor(const K2C_Spec& s) {
    Numor_Writer w;
    w.R(2222, 7);
    w.A(pad(s.code + A1_REST, 80));
    w.A(pad("K2C title of the run, longer than thirty-two", 80));
    w.S({1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    w.F(reals(50));
    std::vector<long long> iv = ints(31);
    iv[4] = s.nangles;
    iv[6] = s.nframes;
    iv[23] = s.npixels;
    w.I(iv);
    std::vector<long long> all;
    for (int f = 1; f <= s.nframes; ++f) {
        all.push_back(700 + f);
        all.push_back(1000LL * f);
        all.push_back(5000LL * f);
        // A value that must not turn up in the record: the rows for the other angles are expected
        // to be 0.
        for (int a = 1; a < s.nangles; ++a) all.push_back(-1);
        for (int c = 1; c <= s.npixels; ++c) all.push_back(1000LL * f + c);
    }
    all.resize(all.size() - static_cast<std::size_t>(s.drop));
    w.I(all);
    return w;
}

}  // namespace

TEST_F(Reader_Test, K2CFramesByTheirLength) {
    struct Case {
        int nangles, npixels, nframes;
    };
    // Frames of 29, 34 and 13 values. The last case has three other angles, which would shift the
    // counts if the reader stepped over a fixed number of values.
    for (const Case& c : std::vector<Case>{{2, 25, 10}, {2, 30, 3}, {4, 7, 2}}) {
        SCOPED_TRACE(std::to_string(c.npixels) + " cells, " + std::to_string(c.nangles) + " angles");
        K2C_Spec s;
        s.nangles = c.nangles;
        s.npixels = c.npixels;
        s.nframes = c.nframes;
        POWDER_NUMOR_TYPE n;
        Legacy_Read_Numor_K2C(write(k2c_numor(s)), n);
        ASSERT_FALSE(Instrm_Error) << msg();
        EXPECT_EQ(n.numor, 2222);
        EXPECT_EQ(n.instrm.Str(), pad("K2C", 12));
        EXPECT_EQ(n.title.Str(), "K2C title of the run, longer tha");
        EXPECT_EQ(n.scantype.Str(), "2theta  ");
        EXPECT_EQ(n.principal_angle, 1004);
        EXPECT_EQ(n.calc_angle_type, 0);
        EXPECT_EQ(n.int_desc[0], 0);
        EXPECT_FLOAT_EQ(n.wave, 18.25f);
        EXPECT_FLOAT_EQ(n.environment[4], 50.25f);
        EXPECT_EQ(n.scans[0], 0.0f);
        ASSERT_EQ(n.tmc_ang.rows(), c.nangles + 2);
        ASSERT_EQ(n.counts.rows(), c.npixels);
        ASSERT_EQ(n.counts.cols(), c.nframes);
        float time = 0.0f, mon = 0.0f;
        for (int f = 1; f <= c.nframes; ++f) {
            // The record has time before monitor, the file has them the other way round. Time and
            // two-theta are scaled by 0.001.
            EXPECT_FLOAT_EQ(n.tmc_ang(1, f), 1000.0f * f * 0.001f);
            EXPECT_FLOAT_EQ(n.tmc_ang(2, f), 700.0f + f);
            EXPECT_FLOAT_EQ(n.tmc_ang(3, f), 5000.0f * f * 0.001f);
            for (int r = 4; r <= c.nangles + 2; ++r) EXPECT_EQ(n.tmc_ang(r, f), 0.0f);
            for (int p = 1; p <= c.npixels; ++p) ASSERT_EQ(n.counts(p, f), 1000.0f * f + p);
            time += n.tmc_ang(1, f);
            mon += n.tmc_ang(2, f);
        }
        EXPECT_FLOAT_EQ(n.time, time);
        // The mean over the frames, while the time is their sum. Ten frames give a monitor of
        // 705.5 and a time of 55.
        EXPECT_FLOAT_EQ(n.monitor, mon / c.nframes);
    }
}

TEST_F(Reader_Test, K2CRefusalsAndHeaderOnly) {
    {
        K2C_Spec s;
        // The blocks are right and just the code is wrong, so the refusal comes after the number
        // and the header have been stored.
        s.code = "K2E ";
        POWDER_NUMOR_TYPE n;
        Legacy_Read_Numor_K2C(write(k2c_numor(s)), n);
        ASSERT_TRUE(Instrm_Error);
        EXPECT_EQ(msg(), "This numor does not correspond with K2C Format");
        EXPECT_EQ(n.numor, 2222);
        EXPECT_EQ(n.instrm.Trimmed(), "K2E");
        EXPECT_EQ(n.header.Str(), "ABCDEFGHIJ   KLMNOPQRSTUVWXYZ01 ");
    }
    {
        Numor_Writer w = k2c_numor({});
        // An extra block breaks the format itself. It is refused with the same message but before
        // anything is stored, hence numor 0.
        w.J({1, 2, 3});
        POWDER_NUMOR_TYPE n;
        Legacy_Read_Numor_K2C(write(w), n);
        EXPECT_EQ(msg(), "This numor does not correspond with K2C Format");
        EXPECT_EQ(n.numor, 0);
    }
    {
        header_only = true;
        POWDER_NUMOR_TYPE n;
        Legacy_Read_Numor_K2C(write(k2c_numor({})), n);
        header_only = false;
        EXPECT_FALSE(Instrm_Error);
        EXPECT_EQ(n.npixels, 25);
        EXPECT_EQ(n.counts.size(), 0u);
        EXPECT_EQ(n.tmc_ang.size(), 0u);
    }
    struct Case {
        int nangles, drop;
    };
    // One value dropped leaves 289 in place of 290. With nangles 0 the writer still stores a
    // two-theta in each frame, so the block has 10 x 28 = 280 values, which do not fit the sizes
    // either.
    for (const Case& c : std::vector<Case>{{2, 1}, {0, 0}}) {
        K2C_Spec s;
        s.nangles = c.nangles;
        s.drop = c.drop;
        POWDER_NUMOR_TYPE n;
        Legacy_Read_Numor_K2C(write(k2c_numor(s)), n);
        ASSERT_TRUE(Instrm_Error) << c.nangles;
        EXPECT_EQ(msg(), "Counts problems in Numor format for K2C Instrument");
        // The array is already shaped when the length is found wrong, and no frame is copied into
        // it.
        ASSERT_EQ(n.counts.cols(), 10);
        EXPECT_EQ(n.counts(1, 1), 0.0f);
    }
}

namespace {

// K2E numors of the three layouts.
Numor_Writer k2e_numor(int layout, long long numor, int f2_values = 6, int i2_values = 1603) {
    Numor_Writer w;
    w.R(numor, 7);
    // Not a K2E code on purpose: this reader goes by the blocks and stores the code as it finds
    // it.
    w.A(pad("K5  " + A1_REST, 80));
    w.A(pad("K2E title of the run, longer than thirty-two", 80));
    w.S({1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    w.F(reals(50));
    std::vector<long long> iv = ints(31);
    iv[4] = 2;    // nangles
    iv[23] = 4;   // npixels
    w.I(iv);
    if (layout == 1) {
        std::vector<double> f2 = {12000.0, 34567.0, 89.0, 4000.0, 5000.0, 6000.0, 7000.0};
        // Cuts the list for the failing cases. All 7 values test that the surplus one is ignored.
        f2.resize(static_cast<std::size_t>(f2_values));
        w.F(f2);
        w.I({11, 12, 13, 14});
    } else if (layout == 2) {
        std::vector<long long> i2;
        // Monitor 4444, time 6000 and scan start 12500 come first, then the counts: cell c is
        // value c + 3 and holds 13 + c, so the cells run from 14 to 1613.
        for (int k = 1; k <= i2_values; ++k) i2.push_back(k == 1 ? 4444 : k == 2 ? 6000 : k == 3 ? 12500 : 10 + k);
        w.I(i2);
    } else {
        w.F({1.5, 2.5, 3.5});
    }
    return w;
}

}  // namespace

TEST_F(Reader_Test, K2ELayouts) {
    {
        POWDER_NUMOR_TYPE n;
        Legacy_Read_Numor_K2E(write(k2e_numor(1, 4711, 7)), n);
        ASSERT_FALSE(Instrm_Error) << msg();
        EXPECT_EQ(n.instrm.Trimmed(), "K5");
        EXPECT_EQ(n.title.Str(), "K2E title of the run, longer tha");
        EXPECT_EQ(n.scantype.Str(), "2theta  ");
        EXPECT_EQ(n.nframes, 1);
        EXPECT_EQ(n.nangles, 2);
        EXPECT_EQ(n.npixels, 4);
        EXPECT_EQ(n.principal_angle, 1004);
        EXPECT_EQ(n.calc_angle_type, 1009);
        for (int k = 1; k <= 7; ++k) EXPECT_EQ(n.int_desc[static_cast<std::size_t>(k - 1)], 1024 + k);
        EXPECT_FLOAT_EQ(n.scans[0], 7.25f);
        EXPECT_FLOAT_EQ(n.scans[1], 0.2f);
        EXPECT_FLOAT_EQ(n.wave, 18.25f);
        EXPECT_FLOAT_EQ(n.environment[3], 49.25f);
        EXPECT_FLOAT_EQ(n.time, 12.0f);
        EXPECT_FLOAT_EQ(n.monitor, 34567.0f);
        ASSERT_EQ(n.tmc_ang.rows(), 6);  // the seventh F value has no row
        const std::vector<float> col = {12.0f, 34567.0f, 89.0f, 4.0f, 5.0f, 6.0f};
        for (int r = 1; r <= 6; ++r) EXPECT_FLOAT_EQ(n.tmc_ang(r, 1), col[static_cast<std::size_t>(r - 1)]);
        for (int c = 1; c <= 4; ++c) EXPECT_EQ(n.counts(c, 1), 10.0f + c);
    }
    // The step depends on the numor: 102577 reads as 0.1 and the number just before it as 0.2.
    for (long long numor : {102576LL, 102577LL}) {
        POWDER_NUMOR_TYPE n;
        Legacy_Read_Numor_K2E(write(k2e_numor(2, numor)), n);
        ASSERT_FALSE(Instrm_Error) << msg();
        EXPECT_FLOAT_EQ(n.scans[1], numor == 102577 ? 0.1f : 0.2f);
        EXPECT_EQ(n.npixels, 1600);
        EXPECT_EQ(n.int_desc[0], 1008);
        EXPECT_EQ(n.nangles, 0);
        EXPECT_FLOAT_EQ(n.monitor, 4444.0f);
        EXPECT_FLOAT_EQ(n.time, 6.0f);
        EXPECT_FLOAT_EQ(n.scans[0], 12.5f);
        EXPECT_FLOAT_EQ(n.environment[2], 48.25f);
        // This layout fills three environment values, while layout 1 goes on to F value 49 for the
        // fourth.
        EXPECT_EQ(n.environment[3], 0.0f);
        EXPECT_EQ(n.tmc_ang.size(), 0u);
        ASSERT_EQ(n.counts.rows(), 1600);
        EXPECT_EQ(n.counts(1, 1), 14.0f);
        EXPECT_EQ(n.counts(1600, 1), 1613.0f);
    }
    {
        POWDER_NUMOR_TYPE n;
        // Just the three leading values and no counts. That is a valid empty reading, whereas two
        // values are an error in the test below.
        Legacy_Read_Numor_K2E(write(k2e_numor(2, 5, 0, 3)), n);
        EXPECT_FALSE(Instrm_Error);
        EXPECT_EQ(n.npixels, 0);
        EXPECT_EQ(n.counts.size(), 0u);
    }
    {
        POWDER_NUMOR_TYPE n;
        Legacy_Read_Numor_K2E(write(k2e_numor(3, 5)), n);
        ASSERT_FALSE(Instrm_Error) << msg();
        EXPECT_EQ(n.npixels, 3);
        // Monitor, time and scan start are F values 1, 2 and 3 here, and the environment starts at
        // F value 15.
        EXPECT_FLOAT_EQ(n.monitor, 1.25f);
        EXPECT_FLOAT_EQ(n.time, 2.25f);
        EXPECT_FLOAT_EQ(n.scans[0], 3.25f);
        EXPECT_FLOAT_EQ(n.environment[0], 15.25f);
        EXPECT_FLOAT_EQ(n.environment[2], 17.25f);
        EXPECT_EQ(n.tmc_ang.size(), 0u);
        EXPECT_FLOAT_EQ(n.counts(3, 1), 3.5f);
    }
}

TEST_F(Reader_Test, K2EHeaderOnlyAndFailures) {
    for (int layout : {1, 2, 3}) {
        header_only = true;
        POWDER_NUMOR_TYPE n;
        Legacy_Read_Numor_K2E(write(k2e_numor(layout, 5)), n);
        header_only = false;
        ASSERT_FALSE(Instrm_Error) << layout << msg();
        // Layout 1 gets a zero-filled count array and its angles. The other two get no array, but
        // their cell count is still set from the size of the block.
        if (layout == 1) {
            ASSERT_EQ(n.counts.rows(), 4);
            EXPECT_EQ(n.counts(1, 1), 0.0f);
            EXPECT_FLOAT_EQ(n.tmc_ang(1, 1), 12.0f);
        } else {
            EXPECT_EQ(n.counts.size(), 0u);
            EXPECT_EQ(n.npixels, layout == 2 ? 1600 : 3);
        }
    }
    struct Case {
        std::string name;
        Numor_Writer w;
        std::string message;
    };
    // An R and an A block alone match none of the three layouts.
    Numor_Writer lonely;
    lonely.R(5);
    lonely.A("K2E");
    const std::vector<Case> cases = {
        {"empty F block 2", k2e_numor(1, 4711, 0), "Problem reading Time, Monitor, Counts, Angles parameters in Numor:004711"},
        {"F block 2 of two", k2e_numor(1, 4711, 2), "Problem reading Time, Monitor, Counts, Angles parameters in Numor:004711"},
        {"I block 2 of two", k2e_numor(2, 4711, 0, 2), "Problem reading Counts in Numor:004711"},
        {"no layout", lonely, "This numor does not correspond with K2E Format"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        POWDER_NUMOR_TYPE n;
        Legacy_Read_Numor_K2E(write(c.w), n);
        ASSERT_TRUE(Instrm_Error);
        EXPECT_EQ(msg(), c.message);
    }
    Numor_Writer w = k2e_numor(1, 4711);
    w.lines.resize(w.lines.size() - 2);  // I block 2 with three counts
    w.count_line({3, 0});
    w.lines.push_back(numor_test::ints_line({11, 12, 13}, 8));
    POWDER_NUMOR_TYPE n;
    Legacy_Read_Numor_K2E(write(w), n);
    ASSERT_TRUE(Instrm_Error);
    EXPECT_EQ(msg(), "Problem reading Counts in Numor:004711");
    // The F block came before the faulty counts, so its monitor stays in the record.
    EXPECT_FLOAT_EQ(n.monitor, 34567.0f);
}
