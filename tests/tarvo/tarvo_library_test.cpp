// The peak library (forms folded to the standard step and back, placing,
// freezing, weak-peak models, the file) and the lines a run writes once:
// twin block, flag legend and header; and a whole run from memory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <sstream>

#include "programs/tarvo/tarvo_adapter.h"
#include "programs/tarvo/tarvo_library.h"
#include "programs/tarvo/tarvo_run.h"
#include "tests/tarvo/tarvo_integrate_fixture.h"
#include "tests/tarvo/tarvo_test_support.h"

using namespace vtlo;
using tarvo_test::Lines;
using tarvo_test::Fixture_Centre;
using tarvo_test::Numor_Fixture;
using tarvo_test::Put;
using tarvo_test::Slurp;
using tarvo_test::Work_Folder;

namespace {

Library_Record Record(float numor, float two_theta) {
    Library_Record r{};
    r[0] = numor;
    r[1] = two_theta;
    r[2] = 1.5f;
    r[3] = -2.25f;
    for (int k = 4; k < 10; ++k) r[std::size_t(k)] = 0.01f * float(k + 1);
    r[10] = 0.875f;
    r[11] = 300.0f;
    r[12] = 0.01f;
    return r;
}

std::vector<float> Column(const Tarvo_Library& lib, int col) {
    std::vector<float> v;
    for (int32_t e = 1; e <= lib.count; ++e) v.push_back(lib.rows(e, col));
    return v;
}

}  // namespace

TEST(TarvoLibrary, FoldAndUnfoldAreInverse) {
    // Any step and coupling; twice the standard step without coupling gives
    // B33 = A33 / 4 and B13 = A13 / 2.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int trial = 0; trial < 20; ++trial) {
        Tarvo_Mat3 A{};
        for (int i = 0; i < 3; ++i)
            for (int j = i; j < 3; ++j) A[std::size_t(i)][std::size_t(j)] = A[std::size_t(j)][std::size_t(i)] = u(rng);
        const float step = 0.02f + 0.2f * std::fabs(u(rng)), coupling = 2.0f * u(rng);
        const auto B = Fold_Form(A, step, coupling, 488.0f, 2.0f);
        const Tarvo_Mat3 back = Unfold_Form(B, step, coupling, 488.0f, 2.0f);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(back[std::size_t(i)][std::size_t(j)], A[std::size_t(i)][std::size_t(j)], 2e-4)
                    << trial << " " << i << j;
    }
    const Tarvo_Mat3 A{{{1, 0.2f, 0.3f}, {0.2f, 2, 0.5f}, {0.3f, 0.5f, 3}}};
    const auto B = Fold_Form(A, 0.1f, 0.0f, 488.0f, 2.0f);
    EXPECT_FLOAT_EQ(B[2], 3.0f / 4.0f);
    EXPECT_FLOAT_EQ(B[4], 0.3f / 2.0f);
    EXPECT_FLOAT_EQ(B[5], 0.5f / 2.0f);
    EXPECT_FLOAT_EQ(B[3], 0.2f);
}

TEST(TarvoLibrary, PlacingAndFreezing) {
    Tarvo_Library lib;
    for (const auto& [numor, tt] : std::vector<std::pair<float, float>>{{10, 30}, {11, 50}, {12, 40}, {13, 40}, {14, 20}})
        ASSERT_TRUE(Place_Library_Entry(lib, Record(numor, tt)));
    // Appended above the last, inserted before the first equal or larger.
    EXPECT_EQ(Column(lib, 1), (std::vector<float>{14, 10, 13, 12, 11}));
    EXPECT_EQ(Column(lib, 2), (std::vector<float>{20, 30, 40, 40, 50}));
    // The same numor below the last 2theta: replaced in place, count kept.
    ASSERT_TRUE(Place_Library_Entry(lib, Record(12, 45)));
    EXPECT_EQ(lib.count, 5);
    EXPECT_EQ(Column(lib, 1), (std::vector<float>{14, 10, 13, 12, 11}));
    EXPECT_EQ(lib.rows(4, 2), 45.0f);
    // Full at 1000 entries: nothing more.
    for (int k = 0; lib.count < Library_Rows; ++k) ASSERT_TRUE(Place_Library_Entry(lib, Record(float(100 + k), float(60 + k))));
    EXPECT_FALSE(Place_Library_Entry(lib, Record(5000, 2000)));
    EXPECT_EQ(lib.count, Library_Rows);
}

TEST(TarvoLibrary, WeakModels) {
    Tarvo_Library lib;
    Library_Model m;
    EXPECT_FALSE(Library_Model_At(lib, 30.0f, m));
    Library_Record a = Record(10, 20), b = Record(11, 40), c = Record(12, 60);
    b[4] = 1.0f;
    b[10] = 0.5f;
    b[12] = 0.04f;
    c[4] = 3.0f;
    c[10] = 0.9f;
    c[12] = 0.03f;
    for (const auto& r : {a, b, c}) Place_Library_Entry(lib, r);
    struct Row {
        float t;
        int kind, n1, n2;
        float b11, core, sigma;
    };
    for (const Row& r : {Row{10, 1, 10, 0, a[4], a[10], a[12]}, Row{20, 1, 10, 0, a[4], a[10], a[12]},
                         Row{70, 2, 12, 0, 3.0f, 0.9f, 0.03f}, Row{60, 2, 12, 0, 3.0f, 0.9f, 0.03f},
                         // Equal to an inner entry: weight 1 on it.
                         Row{40, 3, 11, 12, 1.0f, 0.5f, 0.04f},
                         // A quarter of the way: column 13 by the root of squares.
                         Row{45, 3, 11, 12, 1.5f, 0.6f, float(std::hypot(0.04 * 15, 0.03 * 5) / 20)}}) {
        ASSERT_TRUE(Library_Model_At(lib, r.t, m));
        EXPECT_EQ(m.kind, r.kind) << r.t;
        EXPECT_EQ(m.numor_1, r.n1);
        EXPECT_EQ(m.numor_2, r.n2);
        EXPECT_NEAR(m.form[0], r.b11, 1e-6) << r.t;
        EXPECT_NEAR(m.core_fraction, r.core, 1e-6) << r.t;
        EXPECT_NEAR(m.core_sigma, r.sigma, 1e-6) << r.t;
    }
}

TEST(TarvoLibrary, FileRoundTripDamagedLineAndFailedRewrite) {
    Work_Folder w("library");
    Tarvo_Library lib;
    Library_Record big = Record(1234567, 35.125f);
    big[4] = 1.2345e-5f;
    big[5] = -0.000123f;
    for (const auto& r : {Record(17, 20.5f), big, Record(999, 88.25f)}) Place_Library_Entry(lib, r);
    ASSERT_TRUE(Write_Library("t.lib", lib));
    const auto lines = Lines(Slurp("t.lib"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].substr(0, 7), "1234567");
    EXPECT_EQ(lines[0].size(), 121u);
    Tarvo_Library back;
    Read_Library("t.lib", back);
    ASSERT_EQ(back.count, 3);
    for (int e = 1; e <= 3; ++e)
        for (int k = 1; k <= Library_Cols; ++k) {
            const float want = lib.rows(e, k), got = back.rows(e, k);
            EXPECT_NEAR(got, want, std::fabs(want) * 5e-3 + 5e-4) << e << " " << k;  // G10.3: three digits
        }
    // A damaged middle line is skipped with a warning; later entries stay.
    Put("d.lib", lines[0] + "\n" + lines[1].substr(0, 20) + "x" + lines[1].substr(21) + "\n" + lines[2] + "\n");
    Tarvo_Library part;
    testing::internal::CaptureStdout();
    Read_Library("d.lib", part);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(part.count, 2);
    EXPECT_EQ(part.rows(2, 1), 999.0f);
    EXPECT_NE(out.find("Line 2 of the library d.lib cannot be read"), std::string::npos) << out;
    // A disk that fills on the way (the new library's second line does not
    // fit): false, the old library kept, no temporary file left.
    {
        tarvo_test::File_Size_Limit limit(150);
        EXPECT_FALSE(Write_Library("t.lib", part));
    }
    EXPECT_EQ(Lines(Slurp("t.lib")), lines);
    EXPECT_EQ(tarvo_test::Hidden_Files(), std::vector<std::string>{});
    // A name that is no regular file is not read: a device that never ends
    // (NUL bytes) or a pipe nobody writes to gave one line without end.
    std::filesystem::create_symlink("/dev/zero", "z.lib");
    ASSERT_EQ(::mkfifo("p.lib", 0600), 0);
    for (const char* name : {"z.lib", "p.lib"}) {
        Tarvo_Library none = lib;
        testing::internal::CaptureStdout();
        Read_Library(name, none);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  std::string(" ****Warning... The library ") + name + " is no regular file and is not used ****\n");
        EXPECT_EQ(none.count, 0);
    }
    // A missing file is an empty library, without a word.
    testing::internal::CaptureStdout();
    Read_Library("missing.lib", part);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(part.count, 0);
}

TEST(TarvoLibrary, MergeIsWhatARunThatReadThePresentFileWrites) {
    // The library another run put in place meanwhile (or none, or one with
    // a damaged line, or a full one) takes the records this run learnt, in
    // turn and by the placing rule, as a run that had read it would have
    // placed them; nothing is said of what the reading skips.
    Work_Folder w("library_merge");
    Tarvo_Library other;
    for (const auto& r : {Record(17, 20.5f), Record(999, 88.25f), Record(40, 60.0f)}) Place_Library_Entry(other, r);
    ASSERT_TRUE(Write_Library("other.lib", other));
    const auto lines = Lines(Slurp("other.lib"));
    Put("damaged.lib", lines[0] + "\n" + lines[1].substr(0, 20) + "x" + lines[1].substr(21) + "\n" + lines[2] + "\n");
    Tarvo_Library full;
    for (int k = 0; full.count < Library_Rows; ++k) Place_Library_Entry(full, Record(float(100 + k), float(k) / 10.0f));
    ASSERT_TRUE(Write_Library("full.lib", full));
    // inserted, replacing the entry of its numor in place, appended
    const std::vector<Library_Record> learnt = {Record(12, 40.0f), Record(999, 50.0f), Record(30, 100.0f)};
    struct Case {
        const char* present;
        std::vector<float> numors;  // the merged library's, in order ("": every entry of the full one)
    };
    for (const Case& c : {Case{"other.lib", {17, 12, 40, 999, 30}}, Case{"missing.lib", {12, 999, 30}},
                          Case{"damaged.lib", {17, 12, 999, 30}}, Case{"full.lib", {}}}) {
        SCOPED_TRACE(c.present);
        testing::internal::CaptureStdout();
        std::ostringstream out;
        ASSERT_TRUE(Merge_Library(c.present, learnt, out));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        Put("merged.lib", out.str());
        Tarvo_Library merged, want;
        Read_Library("merged.lib", merged);
        testing::internal::CaptureStdout();
        Read_Library(c.present, want);
        testing::internal::GetCapturedStdout();
        for (const Library_Record& r : learnt) Place_Library_Entry(want, r);
        EXPECT_EQ(Column(merged, 1), Column(want, 1));
        EXPECT_EQ(Column(merged, 2), Column(want, 2));
        if (!c.numors.empty()) EXPECT_EQ(Column(merged, 1), c.numors);
        else EXPECT_EQ(Column(merged, 1), Column(full, 1));
    }
    // the run's own file, as it read it: the library it writes itself
    Tarvo_Library own = other;
    for (const Library_Record& r : learnt) Place_Library_Entry(own, r);
    ASSERT_TRUE(Write_Library("own.lib", own));
    std::ostringstream out;
    ASSERT_TRUE(Merge_Library("other.lib", learnt, out));
    EXPECT_EQ(out.str(), Slurp("own.lib"));
}

TEST(TarvoListings, TwinBlockLegendAndHeader) {
    Numor_Fixture fx("listings");
    config.centre_limit = 0.25f;
    config.i_first = 2;
    config.i_last = 30;
    config.j_first = 3;
    config.j_last = 29;
    config.k_first_saved = 1;
    config.k_last_saved = 40;
    configured_frames = {1, 40};  // where TarvoLegacy keeps the window
    EXPECT_EQ(Twin_Block({{{1, 0, 0}, {0, -1, 0}, {0.5f, 0, -1}}}),
              "\n Masking of Reflections from a Twin Included.\n"
              " Transformation Matrix between the Orientation Matrices: \n"
              "               [  1.000000  0.000000  0.000000]\n"
              " [Twin Ub]-1 = [  0.000000 -1.000000  0.000000][Ub]-1\n"
              "               [  0.500000  0.000000 -1.000000]\n");
    // an element that fills its F10.6 stands after a blank, one too wide
    // for it is written whole
    EXPECT_EQ(Lines(Twin_Block({{{-12.5f, 100, -100.25f}, {0, 1, 0}, {0, 0, 1}}}))[3],
              "               [-12.500000 100.000000 -100.250000]");
    EXPECT_EQ(Flag_Legend(),
              "  Flags Are:\n"
              " F1 - Strong Peak  F2 - Strong Peak Relegated to Weak Channel\n"
              " F3 - Bad Egg  F4 - Fried Egg\n"
              " F5  - Uneven Background\n"
              " F6 - Calculated and Observed Peak Centres differ by more\n"
              "      than   0.25 Deg.\n"
              " F7 - Process and Measurement Wavelengths differ.\n"
              " F8 - Process with Measurement UB-Matrix.\n"
              " F9,F12  - Integration Points for Peak Requested Outside\n"
              "           Nu Data Limits. (Rows  2 To 30)\n"
              " [F10,F13 - Gamma (+,-) (Columns  3 To 29)\n"
              " F11,F14 -  Omega (-,+) (Frames  1 To 40)]\n"
              " F15 - Data Points in peak have been Masked Out\n"
              " F16 - Rotation Angle Sticking\n"
              " F17 - Calculated Centre Outside Data\n");
    EXPECT_EQ(Flag_Column_Header(),
              "  Numor  F1   2   3   4   5   6   7   8   9  10  11  12  13  14  15  16  17");
}

// Integers in a row leave no trace of their running together but their
// count: the omega profile (15I5) of a peak of tens of thousands of counts a
// frame and the two model numors of a weak peak (2I6) read back value by
// value.
TEST(TarvoListings, IntegersInARowStandApart) {
    Numor_Fixture fx("integers");
    config.i_first = 4;
    config.i_last = 19;
    config.j_first = 8;
    config.j_last = 23;
    config.fill_library = 0;
    fx.Fill(0.5f, 4000.0f, Fixture_Centre, {2.5f, 3.0f, 4.0f});
    Numor_Work w;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(Numor_Geometry(fx.num, fx.st, w));
    ASSERT_TRUE(Omega_Profile(fx.num, fx.st, w));
    const auto ans = Lines(fx.Text(".ans"));
    std::size_t at = 0;
    while (at < ans.size() && ans[at].rfind(" Omega Scan with Step=", 0) != 0) ++at;
    ASSERT_LT(at, ans.size());
    std::vector<double> profile;
    for (std::size_t i = at + 1; i < ans.size() && ans[i].rfind(" Maximum Count Of", 0) != 0; ++i) {
        std::istringstream in(ans[i]);
        for (double v; in >> v;) profile.push_back(v);
    }
    ASSERT_EQ(profile.size(), w.S.size());
    double biggest = 0.0;
    for (std::size_t f = 0; f < w.S.size(); ++f) {
        EXPECT_EQ(profile[f], double(Field_Nint(w.S[f]))) << f;
        biggest = std::max(biggest, profile[f]);
    }
    EXPECT_GE(biggest, 10000.0);  // five digits: the I5 field full

    // a weak peak between two library entries of six-digit numors
    Library_Record a = Record(123456, 20.0f), b = Record(654321, 40.0f);
    Place_Library_Entry(fx.st.library, a);
    Place_Library_Entry(fx.st.library, b);
    ASSERT_TRUE(Weak_Model(fx.num, fx.st, w));
    testing::internal::GetCapturedStdout();
    const std::string text = fx.Text(".ans");
    EXPECT_NE(text.find(" Numors Used As Models123456 654321\n"), std::string::npos) << text;
}

TEST(TarvoListings, NumorHeaderNeighboursAndSkipMessages) {
    Numor_Fixture fx("header");
    config.n_neighbours = 4;
    config.neighbours = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {}, {}}};
    Numor_Work w;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(Numor_Geometry(fx.num, fx.st, w));
    testing::internal::GetCapturedStdout();
    const auto ans = Lines(fx.Text(".ans"));
    ASSERT_GE(ans.size(), 14u);
    const std::vector<std::string> head(ans.begin(), ans.begin() + 10);
    EXPECT_EQ(head, (std::vector<std::string>{
                        "",
                        "",
                        "",
                        " Numor=   4711 (  1.00  2.00  3.00)                    Temp=  12.5 K",
                        "  Stang= 0.05 ActVol=  300.0 Stvol=  600.0 VolFac= 4.0 SigBR= 1.00 IAddLib=1",
                        " Scan Centre at:        Chi    Phi  2Theta  Omega",
                        "                       20.00  10.00  30.00  15.00",
                        " Calculated Centre at:  Chi    Phi   Gamma  Omega    Nu     Vert  Horiz  Frame",
                        "                       20.00  10.00  30.00  15.00   0.00   11.50  15.50  21.00",
                        " Vectors to Neighbouring Reflections :"}));
    EXPECT_EQ(ans[10], " (   1.00   0.00   0.00) (   0.00   1.00   0.00) (   0.00   0.00   1.00)");
    // Of a repeated group the literals before the first data item that is
    // not there are still written.
    EXPECT_EQ(ans[12], " (   1.00   1.00   0.00) (");
    // Each displacement line holds three triples "  " 3F7.2 " ".
    EXPECT_EQ(ans[11].size(), 3u * 24u);
    EXPECT_EQ(ans[13].size(), 24u + 2u);
    // The twin line with a twin UB (class text and displacement).
    {
        Numor_Fixture tw("twinline");
        tw.st.have_twin = true;
        config.ub_twin = tw.num.ub;
        tw.st.twin_M = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
        Numor_Work v;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(Numor_Geometry(tw.num, tw.st, v));
        testing::internal::GetCapturedStdout();
        const std::string text = tw.Text(".ans");
        EXPECT_NE(text.find(" Vector to closest Twin Reflection   :           (   1.00   2.00   3.00)\n"
                            " Treat as Superposed" +
                            std::string(28, ' ') + "     0.00   0.00   0.00 \n"),
                  std::string::npos)
            << text;
        EXPECT_EQ(v.twin_class, 3);
    }
    // Skip messages of the run: a numor above 999999 overflows its I6.
    EXPECT_EQ(Fmt("(1X,I6,1X,A)", 1234567, "**** The scan has no Step, Skipped"),
              " ****** **** The scan has no Step, Skipped");
}

TEST(TarvoRunFromMemory, SkipRulesLibraryAndExitStatus) {
    // A run over numors from memory: a load failure, one frame, a step of 0,
    // a good strong peak, and scans of decreasing omega and phi; the library
    // is rewritten with the good one.
    Numor_Fixture fx("run");
    config.i_first = 4;
    config.i_last = 19;
    config.j_first = 8;
    config.j_last = 23;
    config.weak_volume = 200.0f;
    numor_list = {1, 2, 3, 4, 5, 6};
    fx.Fill(0.5f, 400.0f, Fixture_Centre, {2.5f, 3.0f, 4.0f});
    auto loader = [&](int32_t n, Tarvo_Numor& out) {
        if (n == 1) {
            err_prog = true;
            err_prog_mess = " !!! cannot read Numor 000001 Skipped !!!";
            return false;
        }
        out = fx.num;
        out.numor = n;
        if (n == 2) out.nframes = 1;
        if (n == 3) out.step = 0.0f;
        if (n == 5) out.step = -0.1f;
        if (n == 6) {
            out.scan_code = 4;
            out.step = -0.25f;
        }
        return true;
    };
    testing::internal::CaptureStdout();
    const int status = Tarvo_Run(loader);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find(" !!! cannot read Numor 000001 Skipped !!!\n"), std::string::npos);
    // These tests run against TarvoLegacy too, with its own skip texts and
    // no folder for ellipse files.
    const bool legacy = Tarvo_Legacy_Build();
    EXPECT_NE(out.find(legacy ? " !!! The Number of Frames is < 2. Numor      2 Skipped !!!\n"
                              : "      2 **** The Number of Frames is < 2, Skipped\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(legacy ? " !!! The scan has no Step. Numor      3 Skipped !!!\n"
                              : "      3 **** The scan has no Step, Skipped\n"),
              std::string::npos)
        << out;
    // decreasing scans: numor, what the line says of the scan
    // (each build's line names its own program)
    const std::string program = legacy ? "TarvoLegacy" : "Tarvo";
    for (const auto& [numor, said] : std::vector<std::pair<std::string, std::string>>{
             {"5", "the scan's omega decreases (step -0.1): " + program + " takes scans of increasing omega only"},
             {"6", "the scan's phi decreases (step -0.25): " + program + " takes scans of increasing phi only"}})
        EXPECT_NE(out.find(legacy ? " !!! " + said + ". Numor      " + numor + " Skipped !!!\n"
                                  : "      " + numor + " **** " + said + ", Skipped\n"),
                  std::string::npos)
            << out;
    EXPECT_NE(out.find(" => Cpu-Time: "), std::string::npos);
    EXPECT_EQ(std::filesystem::is_directory("Ellipsoids"), !legacy);
    EXPECT_EQ(Lines(fx.Text(".ubm")).size(), 2u);  // the warning: one strong reflection
    // The library is put in place with the other results at the end.
    EXPECT_FALSE(std::filesystem::exists("t.lib"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(Tarvo_End_Output_Files(status), 0);
    testing::internal::GetCapturedStdout();
    const std::string good = Slurp("t.lib");
    const auto lib = Lines(good);
    ASSERT_EQ(lib.size(), 1u);
    EXPECT_EQ(lib[0].substr(0, 7), "     4.");
    // The library cannot be rewritten (the disk fills): status 1, the old
    // file kept.
    numor_list = {4};
    testing::internal::CaptureStdout();
    int failed = 0;
    {
        tarvo_test::File_Size_Limit limit(60);
        failed = Tarvo_Run(loader);
    }
    failed = Tarvo_End_Output_Files(failed);
    const std::string out2 = testing::internal::GetCapturedStdout();
    EXPECT_EQ(failed, 1);
    EXPECT_NE(out2.find("t.lib could not be written"), std::string::npos) << out2;
    EXPECT_EQ(Slurp("t.lib"), good);
}

TEST(TarvoRunFromMemory, ARunThatUsesNoNumorFails) {
    // Numors none of which could be loaded or used (loaded but skipped for
    // their one frame, or for a calculated centre off the window's frames):
    // the run says which after their own lines and ends with status 1, and
    // its end leaves the results of the last good run as they were, with no
    // temporary file; numors loaded and used, though none gives a
    // reflection, are a run that used its numors, and its results replace
    // the old ones.
    struct Case {
        std::vector<int32_t> numors;
        bool loads;
        int32_t frames;      // of a numor loaded; 0: the fixture's
        float omega_offset;  // OME: 1e30 puts the calculated centre off the frames
        const char* said;    // the run's line; "" for a good run
    };
    const Case cases[] = {
        {{1, 2, 3}, false, 1, 0.0f, "No numor of the intervals could be read"},
        {{7}, false, 1, 0.0f, "No numor of the intervals could be read"},
        {{1, 2}, true, 1, 0.0f, "No numor of the intervals could be read"},
        {{1, 2}, true, 0, 1e30f, "No numor of the intervals could be used"},
        {{1, 2}, true, 0, 0.0f, ""},
    };
    const char* results[] = {"t.col", "t.ell", "t.flg", "t.fly", "t.lib", "t.qev", "t.twn", "t.ubm"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.numors.size()) + " numors, frames " + std::to_string(c.frames) + ", OME " +
                     std::to_string(c.omega_offset));
        Numor_Fixture fx("noread");
        for (const char* f : results) Put(f, std::string("last good ") + f + "\n");
        numor_list = c.numors;
        config.omega_offset = c.omega_offset;
        fx.Fill(0.5f, 400.0f, Fixture_Centre, {2.5f, 3.0f, 4.0f});
        auto loader = [&](int32_t n, Tarvo_Numor& out) {
            if (!c.loads) {
                err_prog = true;
                err_prog_mess = " !!! cannot read Numor " + std::to_string(n) + " Skipped !!!";
                return false;
            }
            out = fx.num;
            out.numor = n;
            if (c.frames > 0) out.nframes = c.frames;
            return true;
        };
        testing::internal::CaptureStdout();
        const int status = Tarvo_End_Output_Files(Tarvo_Run(loader));
        const std::string out = testing::internal::GetCapturedStdout();
        const bool fails = *c.said != '\0';
        EXPECT_EQ(status, fails ? 1 : 0) << out;
        const std::size_t said = out.find("No numor of the intervals could be");
        EXPECT_EQ(said, fails ? out.find(c.said) : std::string::npos) << out;
        if (fails && !c.loads) {
            EXPECT_LT(out.find("cannot read Numor " + std::to_string(c.numors.back())), said) << out;
        }
        const auto files = tarvo_test::Folder_Files();
        std::vector<std::string> names;
        for (const auto& [name, text] : files) names.push_back(name);
        EXPECT_EQ(names, (std::vector<std::string>{"debug.inf", "t.ans", "t.col", "t.ell", "t.flg", "t.fly", "t.lib",
                                                   "t.qev", "t.twn", "t.ubm"}));
        for (const char* f : results) {
            const bool kept = files.at(f) == std::string("last good ") + f + "\n";
            EXPECT_EQ(kept, fails) << f;
        }
    }
}

TEST(TarvoRunFromMemory, DebugFileOnAFullDiskFailsTheRun) {
    // debug.inf a link to /dev/full (the open succeeds, the writes fail): the
    // run over a good numor ends with status 1 and names the file.
    Numor_Fixture fx("debugfull");
    config.i_first = 4;
    config.i_last = 19;
    config.j_first = 8;
    config.j_last = 23;
    config.weak_volume = 200.0f;
    numor_list = {4};
    fx.Fill(0.5f, 400.0f, Fixture_Centre, {2.5f, 3.0f, 4.0f});
    auto loader = [&](int32_t n, Tarvo_Numor& out) {
        out = fx.num;
        out.numor = n;
        return true;
    };
    std::filesystem::create_symlink("/dev/full", "debug.inf");
    testing::internal::CaptureStdout();
    const int status = Tarvo_Run(loader);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find(" => Error writing debug.inf: No space left on device\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("could not be written"), std::string::npos) << out;
}

TEST(TarvoRunFromMemory, NumorsThatCannotBeFoundAreSaidAsRanges) {
    // Only the numors the finder gives are loaded; each run of the list's
    // numors, one after the other, that it does not give is one line, in
    // its place among the numors' own lines; after the last numor found
    // nothing is loaded. A finder that does not know leaves every numor to
    // the loader.
    EXPECT_EQ(Missing_Numors_Line(7, 7, "data/"), " !!! Numor 000007 not found in data/ Skipped !!!");
    EXPECT_EQ(Missing_Numors_Line(1004, 9999999, "d"), " !!! Numors 001004 to 9999999 not found in d Skipped !!!");
    auto range = [](int32_t a, int32_t b) {
        std::vector<int32_t> v;
        for (int32_t n = a; n <= b; ++n) v.push_back(n);
        return v;
    };
    auto join = [](std::vector<int32_t> a, const std::vector<int32_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        std::vector<int32_t> numors;
        bool known;
        std::vector<int32_t> found;
        std::vector<int32_t> loaded;
        std::vector<std::string> lines;  // the lines of the numors, in order
    };
    const Case cases[] = {
        {range(1, 2000000), true, {3, 4, 7}, {3, 4, 7},
         {"Numors 000001 to 000002", "load 3", "load 4", "Numors 000005 to 000006", "load 7",
          "Numors 000008 to 2000000"}},
        // two intervals: a run ends where the list jumps
        {join(range(1, 2), range(10, 11)), true, {}, {}, {"Numors 000001 to 000002", "Numors 000010 to 000011"}},
        {{5}, true, {1, 2}, {}, {"Numor 000005"}},
        {{5, 6}, false, {}, {5, 6}, {"load 5", "load 6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.numors.size());
        Numor_Fixture fx("missing");
        config.data_dir = "data/";
        numor_list = c.numors;
        std::vector<int32_t> loaded;
        auto loader = [&](int32_t n, Tarvo_Numor&) {
            loaded.push_back(n);
            std::cout << " !!! load " << n << '\n';
            err_prog = true;
            err_prog_mess = " !!! cannot read Numor " + std::to_string(n) + " Skipped !!!";
            return false;
        };
        auto finder = [&](std::vector<int32_t>& numors) {
            numors = c.found;
            return c.known;
        };
        testing::internal::CaptureStdout();
        Tarvo_Run(loader, {}, finder);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(loaded, c.loaded);
        std::vector<std::string> lines;
        for (const std::string& l : Lines(out)) {
            if (l.rfind(" !!! load ", 0) == 0) lines.push_back(l.substr(5));
            if (l.rfind(" !!! Numor", 0) == 0) {
                EXPECT_TRUE(l.ends_with(" not found in data/ Skipped !!!")) << l;
                lines.push_back(l.substr(5, l.find(" not found") - 5));
            }
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_LT(out.size(), 20000u);
    }
}
