// UB search from scattering vectors: failure rows, pair selection, the UB
// store, the listing (file, standard output, none). The search against
// synthetic reflections of real groups is in test_ubsearch_gemmi.py.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "geometry/vtlo_sxtal_geom.h"
#include "reflections/vtlo_metrics.h"
#include "tests/support/temp_dir.h"

using namespace vtlo;
namespace fs = std::filesystem;

namespace {

using Opt_I = std::optional<int32_t>;
using Opt_F = std::optional<float>;
using Opt_S = std::optional<std::string_view>;

// Vectors given as rows, handed over as the columns of a 3 x n view.
struct Vectors {
    std::vector<float> data;
    explicit Vectors(std::initializer_list<Vec3> v) {
        for (const Vec3& x : v) data.insert(data.end(), x.begin(), x.end());
    }
    Mat_View<const float> view() const { return {data.data(), 3, int(data.size() / 3), 1, 3}; }
};

struct Search_Args {
    std::string spg = "47";
    std::array<float, 6> cell{2, 4, 8, 90, 90, 90};
    Opt_I nqmax, npairs_max, nubs_max;
    Opt_F angle_min, rtol = 0.001f, rfac_max;
};

struct Result {
    std::vector<Mat3> ubs;
    std::vector<float> rfacs;
};

Result Search(const Search_Args& a, const Vectors& q, Opt_S filename = std::nullopt) {
    Result r;
    // Junk from an earlier call: the outputs are replaced on every call.
    r.ubs.assign(2, Mat3{});
    r.rfacs.assign(2, 7.0f);
    Lib_Error.ierr = 99;
    ubfrqcel(a.spg, q.view(), a.cell, r.ubs, r.rfacs, a.nqmax, a.npairs_max, a.nubs_max, a.angle_min, a.rtol,
             a.rfac_max, filename);
    return r;
}

std::string Read_Text(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

// The three reciprocal axes of the 2 x 4 x 8 A orthorhombic cell (exact in
// binary), c* shortest.
const Vectors Axes{{0.5f, 0, 0}, {0, 0.25f, 0}, {0, 0, 0.125f}};

const std::string Step_Bound = "The search would take more than " + std::to_string(Ubfrqcel_Max_Steps) +
                               " steps (about two seconds): narrow it with a smaller rtol, fewer vectors or pairs, "
                               "or a smaller cell";

bool Near(const Mat3& a, const Mat3& b, double tol) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (std::fabs(double(a[i][j]) - b[i][j]) > tol) return false;
    return true;
}

}  // namespace

// Every failure row: code, flag, message, empty outputs, and the last line of
// the listing (the listing file holds exactly what precedes the failure).
TEST(UbSearch, FailureRows) {
    const test_support::Temp_Dir dir("vtlo_ubsearch_");
    struct Case {
        const char* name;
        Search_Args args;
        Vectors q;
        const char* msg;
        const char* last_line;
    };
    Search_Args bad_cell;
    bad_cell.cell = {2, 4, 8, 90, 200, 90};
    Search_Args narrow;
    narrow.angle_min = 40.0f;
    const double c30 = std::cos(std::numbers::pi / 6), s30 = std::sin(std::numbers::pi / 6);
    const std::vector<Case> cases = {
        {"one vector", {}, Vectors{{0.5f, 0, 0}}, "ubfrqcel: At least two reflections must be given",
         "    Error:  At least two reflections must be given"},
        {"no vector", {}, Vectors{}, "ubfrqcel: At least two reflections must be given",
         "    Error:  At least two reflections must be given"},
        {"non-finite vector", {}, Vectors{{0.5f, 0, 0}, {0, NAN, 0}}, "ubfrqcel: The scattering vectors must be finite",
         "    Error: The scattering vectors must be finite"},
        // a null vector has no direction and every UB indexes it: refused,
        // the first named
        {"a zero vector", {}, Vectors{{0.5f, 0, 0}, {0, 0, 0}, {0, 0.25f, 0}, {0, 0, 0}},
         "ubfrqcel: Scattering vector 2 (0 0 0) is null (length 1e-05 or less): remove it",
         "    Error: Scattering vector 2 (0 0 0) is null (length 1e-05 or less): remove it"},
        {"a vector of length 1e-05", {}, Vectors{{0.5f, 0, 0}, {0, 0, 1e-5f}},
         "ubfrqcel: Scattering vector 2 (0 0 1e-05) is null (length 1e-05 or less): remove it",
         "    Error: Scattering vector 2 (0 0 1e-05) is null (length 1e-05 or less): remove it"},
        {"one vector given twice", {}, Vectors{{0.5f, 0, 0}, {0.5f, 0, 0}},
         "ubfrqcel: At least two different reflections must be given: vector 2 repeats vector 1",
         "    Error: At least two different reflections must be given: vector 2 repeats vector 1"},
        // The second vector (s = 0.09) lies between the shells 0.0625 and 0.125.
        {"one indexed vector", {}, Vectors{{0, 0, 0.125f}, {0, 0.18f, 0}},
         "ubfrqcel: Number of indexed reflections is less than two. UB matrix cannot be determined.",
         "    Error: Number of indexed reflections is less than two. UB matrix cannot be determined."},
        // Both vectors indexed ({001} and {010}/{002}), 30 degrees apart.
        {"vectors 30 degrees apart", narrow, Vectors{{0, 0, 0.125f}, {0, float(0.25 * s30), float(0.25 * c30)}},
         "ubfrqcel: No valid pair found for testing cell", "    Error: No valid pair found for testing cell."},
        // q and -q: selected as a pair (180 degrees), every UB fails.
        {"q and -q", {}, Vectors{{0, 0.25f, 0}, {0, -0.25f, 0}}, "ubfrqcel: No UB-matrix found. Increase rtol or rfac.",
         "    Error: No UB-matrix found. Increase rtol or rfac."},
        {"bad cell", bad_cell, Axes, "SET_CRYSTAL_CELL@METRICS: Wrong cell parameters. Please, check it!",
         "    Error: SET_CRYSTAL_CELL@METRICS: Wrong cell parameters. Please, check it!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir.path / "fail.lis";
        const Result r = Search(c.args, c.q, file.string());
        EXPECT_NE(Lib_Error.ierr, 0);
        EXPECT_EQ(Lib_Error.msg, c.msg);
        if (std::string(c.msg).rfind("ubfrqcel:", 0) == 0) {
            EXPECT_EQ(Lib_Error.ierr, -1);
            EXPECT_TRUE(Lib_Error.flag);
        }
        EXPECT_TRUE(r.ubs.empty());
        EXPECT_TRUE(r.rfacs.empty());
        const auto lines = Lines(Read_Text(file));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.last_line);
        EXPECT_EQ(lines.front(), " => Input parameters:");
    }
}

// A search beyond a bound of its work is refused before that work: the list
// of the window is neither built nor walked, no candidate is listed and no
// pair is tested; the listing ends with the bound's line after the stage
// that found it.
TEST(UbSearch, BoundsRefuseBeforeTheirWork) {
    const test_support::Temp_Dir dir("vtlo_ubsearch_");
    struct Case {
        const char* name;
        float a, rtol, length;
        std::string text, stage;
    };
    const std::string list_bound = "The reflection list of the search window would hold more than " +
                                   std::to_string(Ubfrqcel_Max_Reflections) +
                                   " reflections: reduce rtol or use shorter vectors";
    const std::string walk_bound = "The reflection list of the search window would take more than " +
                                   std::to_string(Ubfrqcel_Max_Walk) +
                                   " index triples to build: reduce rtol or use shorter vectors";
    const std::string step_bound = Step_Bound;
    const std::vector<Case> cases = {
        {"a large cell", 100, 0.1f, 1.6f, list_bound, " => Generating reflections"},
        {"a very large cell", 1000, 0.1f, 1.6f, list_bound, " => Generating reflections"},
        {"a thin shell of a large cell", 1000, 1e-6f, 1.6f, walk_bound, " => Generating reflections"},
        {"a wide tolerance", 20, 0.2f, 0.6f, step_bound, " => Setting candidates"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Search_Args a;
        a.spg = "1";
        a.cell = {c.a, c.a, c.a, 90, 90, 90};
        a.rtol = c.rtol;
        const fs::path file = dir.path / "bound.lis";
        const Result r = Search(a, Vectors{{c.length, 0, 0}, {0, c.length, 0}}, file.string());
        EXPECT_EQ(Lib_Error.ierr, -1);
        EXPECT_TRUE(Lib_Error.flag);
        EXPECT_EQ(Lib_Error.msg, "ubfrqcel: " + c.text);
        EXPECT_TRUE(r.ubs.empty() && r.rfacs.empty());
        const auto lines = Lines(Read_Text(file));
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2], c.stage);
        EXPECT_EQ(lines.back(), "    Error: " + c.text);
    }
    // Without a listing the same bounds hold: no candidate is listed, the
    // pairs alone are counted.
    Search_Args a;
    a.spg = "1";
    a.cell = {20, 20, 20, 90, 90, 90};
    a.rtol = 0.2f;
    Search(a, Vectors{{0.6f, 0, 0}, {0, 0.6f, 0}});
    EXPECT_EQ(Lib_Error.msg, "ubfrqcel: " + step_bound);
}

TEST(UbSearch, OneVectorListsTheEchoThenTheError) {
    const test_support::Temp_Dir dir("vtlo_ubsearch_");
    const fs::path file = dir.path / "one.lis";
    Search({}, Vectors{{0.5f, 0, 0}}, file.string());
    const auto lines = Lines(Read_Text(file));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3], "");
    EXPECT_EQ(lines[lines.size() - 2], " => Building q and s arrays");
    EXPECT_EQ(lines.size(), 15u);
}

// A group the space-group routine refuses keeps that routine's error.
TEST(UbSearch, GroupFailureKeepsItsError) {
    const test_support::Temp_Dir dir("vtlo_ubsearch_");
    Search_Args a;
    a.spg = "Q 9 z";
    const fs::path file = dir.path / "group.lis";
    const Result r = Search(a, Axes, file.string());
    EXPECT_NE(Lib_Error.ierr, 0);
    EXPECT_FALSE(Lib_Error.msg.empty());
    EXPECT_TRUE(r.ubs.empty());
    EXPECT_EQ(Lines(Read_Text(file)).back(), "    Error: " + Lib_Error.msg);
}

// Limits below 1: refused before anything is written or opened.
TEST(UbSearch, LimitsBelowOneAreRefused) {
    const test_support::Temp_Dir dir("vtlo_ubsearch_");
    for (int which = 0; which < 3; ++which) {
        SCOPED_TRACE(which);
        Search_Args a;
        (which == 0 ? a.nqmax : which == 1 ? a.npairs_max : a.nubs_max) = 0;
        const fs::path file = dir.path / "limits.lis";
        const Result r = Search(a, Axes, file.string());
        EXPECT_EQ(Lib_Error.ierr, -1);
        EXPECT_TRUE(Lib_Error.flag);
        EXPECT_EQ(Lib_Error.msg, "ubfrqcel: nqmax, npairs_max and nubs_max must be at least 1");
        EXPECT_TRUE(r.ubs.empty() && r.rfacs.empty());
        EXPECT_FALSE(fs::exists(file));
    }
}

TEST(UbSearch, UnopenableListingFile) {
    const Result r = Search({}, Axes, std::string_view("/nonexistent-folder/x.lis   "));
    EXPECT_EQ(Lib_Error.ierr, -1);
    EXPECT_TRUE(Lib_Error.flag);
    EXPECT_EQ(Lib_Error.msg, "ubfrqcel: Cannot open output file /nonexistent-folder/x.lis");
    EXPECT_TRUE(r.ubs.empty() && r.rfacs.empty());
}

// A listing that cannot be written whole (a full disk: the open succeeds,
// the writes fail) fails a search that finds its matrices, with the file's
// name; a search that fails keeps its own error. The same search with a
// listing that is written succeeds.
TEST(UbSearch, ListingOnAFullDisk) {
    ASSERT_TRUE(Search({}, Axes, std::string_view("/dev/null")).ubs.size() > 0);
    ASSERT_EQ(Lib_Error.ierr, 0);
    const Result r = Search({}, Axes, std::string_view("/dev/full  "));
    EXPECT_EQ(Lib_Error.ierr, -1);
    EXPECT_TRUE(Lib_Error.flag);
    EXPECT_EQ(Lib_Error.msg, "ubfrqcel: Error writing output file /dev/full");
    EXPECT_TRUE(r.ubs.empty() && r.rfacs.empty());
    Search({}, Vectors{{0.5f, 0, 0}}, std::string_view("/dev/full"));
    EXPECT_EQ(Lib_Error.msg, "ubfrqcel: At least two reflections must be given");
}

// The three axes: pairs (c*, b*) and (b*, a*) each give the four proper
// rotations of the lattice; the second pair's copies are dropped as
// duplicates. Wrong index pairs (b* taken as 002, a* as 020 or 004) are
// accepted with larger R. Results are sorted, the best is a lattice rotation.
TEST(UbSearch, DuplicatesAreDroppedAndResultsSorted) {
    Result r = Search({}, Axes);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_FALSE(Lib_Error.flag);
    ASSERT_EQ(r.ubs.size(), r.rfacs.size());
    EXPECT_TRUE(std::is_sorted(r.rfacs.begin(), r.rfacs.end()));
    int exact = 0;
    for (std::size_t k = 0; k < r.ubs.size(); ++k) {
        for (std::size_t l = 0; l < k; ++l) EXPECT_FALSE(Near(r.ubs[k], r.ubs[l], 1e-5)) << k << " " << l;
        if (r.rfacs[k] < 1e-6f) ++exact;
    }
    EXPECT_EQ(exact, 4);
    EXPECT_EQ(r.ubs.size(), 16u);
    const Mat3& b = r.ubs.front();
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(std::fabs(b[i][i]), (i == 0 ? 0.5 : i == 1 ? 0.25 : 0.125), 1e-7);
}

// A vector given again is searched once: the answer of the vectors each
// given once, and the listing says which repeat which.
TEST(UbSearch, RepeatedVectorsAreSearchedOnce) {
    const test_support::Temp_Dir dir("vtlo_ubsearch_");
    const Vectors once{{0.5f, 0, 0}, {0, 0.25f, 0}, {0.003f, 0, 0.125f}};
    const Vectors again{{0.5f, 0, 0}, {0, 0.25f, 0}, {0.5f, 0, 0}, {0.003f, 0, 0.125f}, {0, 0.25f, 0}, {0.5f, 0, 0}};
    Search_Args a;
    a.nubs_max = 100;
    const Result want = Search(a, once);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    const fs::path file = dir.path / "again.lis";
    const Result got = Search(a, again, file.string());
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(got.rfacs, want.rfacs);
    ASSERT_EQ(got.ubs.size(), want.ubs.size());
    for (std::size_t k = 0; k < got.ubs.size(); ++k) EXPECT_TRUE(Near(got.ubs[k], want.ubs[k], 0)) << k;
    const auto lines = Lines(Read_Text(file));
    const auto at = std::find(lines.begin(), lines.end(), " => Building q and s arrays");
    ASSERT_NE(at, lines.end());
    EXPECT_EQ(std::vector<std::string>(at + 1, at + 4),
              (std::vector<std::string>{"    Vector 3 repeats vector 1: searched once",
                                        "    Vector 5 repeats vector 2: searched once",
                                        "    Vector 6 repeats vector 1: searched once"}));
    EXPECT_EQ(at[4], "    List of scattering vectors that will be used in the search");
}

// The step bound weighs each part of the work: the store's comparisons
// count when it may hold as many UBs as are tried, the listing's lines when
// there is a listing, and the angles the choice of the pairs may test; each
// search below is refused before that work.
TEST(UbSearch, StepBoundWeighsEachPart) {
    const test_support::Temp_Dir dir("vtlo_ubsearch_");
    // Two vectors of 270 candidates each in a thin shell of a 10 A cell:
    // 7.3e4 UB matrices, each offered to the store.
    Search_Args thin;
    thin.spg = "1";
    thin.cell = {10, 10, 10, 90, 90, 90};
    thin.rtol = 0.015f;
    thin.rfac_max = 10.0f;  // every UB accepted
    const Vectors two{{0.6f, 0, 0}, {0, 0.6f, 0}};
    Search(thin, two);
    EXPECT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    thin.nubs_max = 1'000'000'000;  // a store that may hold every one: their comparisons count
    Search(thin, two);
    EXPECT_EQ(Lib_Error.msg, "ubfrqcel: " + Step_Bound);

    // No pair possible (no angle above 180 degrees): without a listing the
    // search ends without a pair; with one, the lines of 20 vectors' 2e5 or
    // more candidates each are beyond the bound.
    Search_Args wide;
    wide.spg = "1";
    wide.cell = {25, 25, 25, 90, 90, 90};
    wide.rtol = 0.5f;
    wide.angle_min = 180.0f;
    wide.nqmax = 20;
    std::vector<Vec3> twenty;
    for (int k = 0; k < 20; ++k) twenty.push_back({0.5f + 0.001f * float(k), 0.1f * float(k % 3), 0});
    Vectors many{};
    for (const Vec3& v : twenty) many.data.insert(many.data.end(), v.begin(), v.end());
    Search(wide, many);
    EXPECT_EQ(Lib_Error.msg, "ubfrqcel: No valid pair found for testing cell");
    const fs::path file = dir.path / "wide.lis";
    Search(wide, many, file.string());
    EXPECT_EQ(Lib_Error.msg, "ubfrqcel: " + Step_Bound);
    const auto lines = Lines(Read_Text(file));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], " => Setting candidates");

    // 13000 indexed vectors along one line: the choice of the pairs would
    // test every two of them, 8.4e7 angles.
    Search_Args line;
    line.spg = "1";
    line.cell = {5, 5, 5, 90, 90, 90};
    line.rtol = 0.2f;
    line.nqmax = 20000;
    Vectors along{};
    for (int k = 0; k < 13000; ++k) along.data.insert(along.data.end(), {0.2f + 1e-5f * float(k), 0, 0});
    Search(line, along);
    EXPECT_EQ(Lib_Error.msg, "ubfrqcel: " + Step_Bound);
}

// A full store keeps its entry against an equal R and gives it up to a
// smaller one.
TEST(UbSearch, FullStoreReplacement) {
    // One pair of exact axes: four UBs of exactly equal R; the first built
    // stays (c* indexed as 00-1, b* as 0-10).
    Search_Args one;
    one.nubs_max = 1;
    one.npairs_max = 1;
    Result r = Search(one, Axes);
    ASSERT_EQ(Lib_Error.ierr, 0);
    ASSERT_EQ(r.ubs.size(), 1u);
    const Mat3 first{{{0.5f, 0, 0}, {0, -0.25f, 0}, {0, 0, -0.125f}}};
    EXPECT_TRUE(Near(r.ubs[0], first, 1e-7));

    // c* tilted: the UBs of the first pair (built along the tilted vector)
    // are worse than those of the second pair (b*, a*), which replace them.
    const Vectors tilted{{0.5f, 0, 0}, {0, 0.25f, 0}, {0.003f, 0, 0.125f}};
    Search_Args all;
    all.nubs_max = 100;
    const Result every = Search(all, tilted);
    ASSERT_EQ(Lib_Error.ierr, 0);
    one.npairs_max = std::nullopt;
    r = Search(one, tilted);
    ASSERT_EQ(Lib_Error.ierr, 0);
    ASSERT_EQ(r.ubs.size(), 1u);
    EXPECT_EQ(r.rfacs[0], every.rfacs[0]);
    EXPECT_GT(every.rfacs.back(), 10 * every.rfacs[0]);
    bool among_best = false;
    for (std::size_t k = 0; k < every.ubs.size() && every.rfacs[k] == every.rfacs[0]; ++k)
        among_best = among_best || Near(r.ubs[0], every.ubs[k], 0);
    EXPECT_TRUE(among_best);
}

// Pair selection: one pair per vector, its nearest later partner, stopped
// at npairs_max.
TEST(UbSearch, PairSelectionInTheListing) {
    const test_support::Temp_Dir dir("vtlo_ubsearch_");
    struct Case {
        Opt_I npairs_max;
        std::vector<std::string> pair_lines;
        bool max_reached;
    };
    const std::vector<Case> cases = {
        {std::nullopt, {"    Pair  1   2", "    Pair  2   3"}, false},
        {1, {"    Pair  1   2"}, true},
        {2, {"    Pair  1   2", "    Pair  2   3"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.npairs_max.value_or(-1));
        Search_Args a;
        a.npairs_max = c.npairs_max;
        const fs::path file = dir.path / "pairs.lis";
        Search(a, Axes, file.string());
        ASSERT_EQ(Lib_Error.ierr, 0);
        const auto lines = Lines(Read_Text(file));
        std::vector<std::string> pairs;
        for (const auto& l : lines)
            if (l.rfind("    Pair", 0) == 0) pairs.push_back(l);
        EXPECT_EQ(pairs, c.pair_lines);
        const auto sel = std::find(lines.begin(), lines.end(), " => Selecting pairs");
        ASSERT_NE(sel, lines.end());
        EXPECT_EQ(*(sel + 1) == "    Maximum number of pairs reached.", c.max_reached);
    }
}

// nqmax: only the shortest vectors take part (a long one cannot spoil R),
// and the reflections are generated for [s(1) - rtol, s(nqmax) + rtol].
TEST(UbSearch, OnlyTheShortestVectorsAreKept) {
    const test_support::Temp_Dir dir("vtlo_ubsearch_");
    const Vectors q{{0.5f, 0, 0}, {0.3f, 0.7f, 0.9f}, {0, 0.25f, 0}, {0, 0, 0.125f}};
    // Reflections of the primitive 2 x 4 x 8 cell in the window.
    auto count = [](double lo, double hi) {
        int n = 0;
        for (int h = -20; h <= 20; ++h)
            for (int k = -40; k <= 40; ++k)
                for (int l = -80; l <= 80; ++l) {
                    const double s = 0.5 * std::sqrt(h * h / 4.0 + k * k / 16.0 + l * l / 64.0);
                    if ((h || k || l) && s >= lo && s <= hi) ++n;
                }
        return n;
    };
    auto generated = [](const fs::path& file) {
        for (const auto& l : Lines(Read_Text(file)))
            if (l.rfind("    Number of generated reflections:", 0) == 0) return std::stoi(l.substr(36));
        return -1;
    };
    const double long_s = 0.5 * std::sqrt(0.09 + 0.49 + 0.81);
    Search_Args a;
    a.nqmax = 3;
    a.rtol = 0.0005f;
    Result r = Search(a, q, (dir.path / "three.lis").string());
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_LT(r.rfacs.front(), 1e-6f);
    EXPECT_EQ(generated(dir.path / "three.lis"), count(0.0625 - 0.0005, 0.25 + 0.0005));
    a.nqmax = 4;
    r = Search(a, q, (dir.path / "four.lis").string());
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_GT(r.rfacs.front(), 0.01f);
    EXPECT_EQ(generated(dir.path / "four.lis"), count(0.0625 - 0.0005, long_s + 0.0005));
}

// The whole listing of a triclinic cell (one best UB, the identity
// orientation) as golden text.
TEST(UbSearch, ListingGoldenText) {
    const test_support::Temp_Dir dir("vtlo_ubsearch_");
    CELL_G_TYPE cell;
    Clear_Error();
    SET_CRYSTAL_CELL(Vec3{5, 6, 7}, Vec3{80, 95, 105}, cell);
    ASSERT_EQ(Lib_Error.ierr, 0);
    auto col = [&](int h, int k, int l) {
        Vec3 v{};
        for (int i = 0; i < 3; ++i) v[i] = cell.BL_M[i][0] * h + cell.BL_M[i][1] * k + cell.BL_M[i][2] * l;
        return v;
    };
    const Vectors q{col(1, 0, 0), col(0, 1, 0), col(0, 0, 1), col(1, 1, 0)};
    Search_Args a;
    a.spg = "1";
    a.cell = {5, 6, 7, 80, 95, 105};
    a.rtol = 0.002f;
    a.nubs_max = 3;
    const fs::path file = dir.path / "golden.lis";
    Result r = Search(a, q, file.string());
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_LT(r.rfacs[0], 1e-6f);
    EXPECT_TRUE(Near(r.ubs[0], cell.BL_M, 1e-6));
    const std::string golden = R"( => Input parameters:
    CELL =     5.0000    6.0000    7.0000   80.0000   95.0000  105.0000
         NQMAX =       20 ! Maximum number of q-vectors used in the search
    NPAIRS_MAX =        3 ! Maximum number of reflections pairs to be tested
      NUBS_MAX =        3 ! Maximum number of ub-matrices
     ANGLE_MIN =  40.0000 ! Minimum angle between selected pairs
          RTOL =   0.0020 ! Indexing tolerance in reciprocal space
      RFAC_MAX =   0.2000 ! Maximum allowed R-factor

 => Units:
    Length: angstrom
    Angle:  degrees

 => Building q and s arrays
    List of scattering vectors that will be used in the search
         N         q_x         q_y         q_z    s = sin(theta)/lambda
@q 1
@q 2
@q 3
@q 4

 => Generating reflections
    Space group: P 1
    Number of generated reflections:     24

 => Setting candidates
    List of reflections that can be indexed: 
         N         q_x         q_y         q_z           s     H     K     L           s
@c 1
@h 0 0 -1
@h 0 0 1
@c 2
@h 0 -1 0
@h 0 1 0
@c 3
@h -1 0 0
@h 0 -1 -1
@h 0 1 1
@h 1 0 0
@c 4
@h -1 -1 0
@h 1 1 0

 => Selecting pairs

 => Testing pairs
    Pair  1   2
    Pair  2   3
 => Best UB matrix found:
@ub 1
@ub 2
@ub 3
    R-Fac:    0.000
)";
    // The text lines as written; each value line ("@" above) is compared
    // number by number with the value the inputs give: the observed vectors
    // and s = |q|/2 (in order of s), the s of each candidate index from the
    // cell, and the cell's B matrix found again as the best UB. The widths
    // of the value lines are those of their formats.
    const Vec3 qs[4] = {col(1, 0, 0), col(0, 1, 0), col(0, 0, 1), col(1, 1, 0)};
    std::vector<int> order{0, 1, 2, 3};
    auto s_of = [](const Vec3& v) {
        return 0.5 * std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
    };
    std::sort(order.begin(), order.end(), [&](int i, int j) { return s_of(qs[i]) < s_of(qs[j]); });
    auto lines_of = [](const std::string& t) {
        std::vector<std::string> out;
        std::istringstream in(t);
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    };
    const std::vector<std::string> got = lines_of(Read_Text(file)), want = lines_of(golden);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(got[i]);
        if (want[i].empty() || want[i][0] != '@') {
            EXPECT_EQ(got[i], want[i]);
            continue;
        }
        std::istringstream w(want[i].substr(1));
        std::string kind;
        w >> kind;
        std::vector<double> expect;
        std::size_t width = 0;
        if (kind == "q" || kind == "c") {
            int n = 0;
            w >> n;
            const Vec3& v = qs[order[n - 1]];
            expect = {double(n), v[0], v[1], v[2], s_of(v)};
            width = kind == "q" ? 71 : 58;
        } else if (kind == "h") {
            int h = 0, k = 0, l = 0;
            w >> h >> k >> l;
            expect = {double(h), double(k), double(l), s_of(col(h, k, l))};
            width = 88;
        } else {
            int row = 0;
            w >> row;
            expect = {cell.BL_M[row - 1][0], cell.BL_M[row - 1][1], cell.BL_M[row - 1][2]};
            width = 48;
        }
        EXPECT_EQ(got[i].size(), width);
        std::istringstream g(got[i]);
        std::vector<double> have;
        for (double x; g >> x;) have.push_back(x);
        ASSERT_EQ(have.size(), expect.size());
        const double tol = kind == "ub" ? 2e-6 : 6e-7;
        for (std::size_t j = 0; j < have.size(); ++j) EXPECT_NEAR(have[j], expect[j], tol) << j;
    }
}

// "stdout" writes the same listing to standard output and leaves it open;
// without a file name nothing is written at all, failures included.
TEST(UbSearch, StandardOutputAndNoListing) {
    const test_support::Temp_Dir dir("vtlo_ubsearch_");
    const fs::path file = dir.path / "same.lis";
    Search({}, Axes, file.string());
    const std::string text = Read_Text(file);

    testing::internal::CaptureStdout();
    Search({}, Axes, std::string_view("stdout  "));
    EXPECT_EQ(Lib_Error.ierr, 0);
    std::cout << "after the call" << std::endl;
    std::printf("printf too\n");
    std::fflush(stdout);
    const std::string captured = testing::internal::GetCapturedStdout();
    EXPECT_EQ(captured, text + "after the call\nprintf too\n");
    EXPECT_TRUE(std::cout.good());
    EXPECT_NE(::fcntl(STDOUT_FILENO, F_GETFD), -1);

    testing::internal::CaptureStdout();
    Search({}, Axes);
    Search({}, Vectors{{0.5f, 0, 0}});
    Search({}, Vectors{{0, 0.25f, 0}, {0, -0.25f, 0}});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}
