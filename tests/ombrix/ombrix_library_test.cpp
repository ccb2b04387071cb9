// Peak library: slots, replacement, averaging, the file and its reading.
#include "programs/ombrix/ombrix_library.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

#include "runtime/vtlo_result_file.h"
#include "tests/support/privilege.h"

namespace fs = std::filesystem;
using namespace vtlo;

namespace {

// A folder of its own per test, removed afterwards.
class LibraryFiles : public ::testing::Test {
protected:
    // The folder name joins the process id and the test's name, so test processes running side by
    // side do not meet in one folder. Anything left there under the same name is removed first,
    // because some tests count the files in the folder. The program error is global state and is
    // cleared so that a test sees only errors raised by its own calls.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               ("ombrix_lib_" + std::to_string(::getpid()) + "_" + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        Ombrix_Program_Error.clear();
    }
    // Owner permissions come back before the removal, since entries cannot be deleted from a
    // folder the user may not write. The error_code forms keep a failed cleanup from throwing out
    // of the teardown.
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir_, fs::perms::owner_all, ec);
        fs::remove_all(dir_, ec);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the caller reads the file.
    static void write_file(const std::string& p, const std::string& text) {
        std::ofstream(p) << text;
    }
    // A file that cannot be opened gives an empty vector, and the newline ending the last line
    // adds no empty entry, so the size is the number of text lines.
    static std::vector<std::string> lines_of(const std::string& p) {
        std::vector<std::string> v;
        std::ifstream in(p);
        for (std::string l; std::getline(in, l);) v.push_back(l);
        return v;
    }
    fs::path dir_;
};

// Builds a reflection with just the values these tests vary: the direction that picks the slot,
// the ratio that ranks the peak, and the box sizes. The sizes go in elements 6 to 8 of est_box, in
// the order z, x, frame; the other members keep their defaults.
TYPE_OMBRIX_REFLECTION peak(float gamma, float nu, float sn, int32_t sz = 5, int32_t sx = 6, int32_t sf = 7) {
    TYPE_OMBRIX_REFLECTION r;
    r.gamma_calc = gamma;
    r.nu_calc = nu;
    r.sig_noise = sn;
    r.est_box[6] = sz;
    r.est_box[7] = sx;
    r.est_box[8] = sf;
    return r;
}

// The default grid has 60 gamma slots of 3 degrees from 0 and 10 nu slots of 3 degrees from -15,
// and the slot indices expected below rest on it.
TYPE_LIBRARY new_library() {
    TYPE_LIBRARY lib;
    create_library("job", lib);
    return lib;
}

}  // namespace

TEST(OmbrixLibrary, SlotsOfDirections) {
    const TYPE_LIBRARY lib = new_library();
    struct Case {
        float gamma, nu;
        // Slot indices count from 1, which leaves 0 free to mean that no slot is expected.
        int32_t i, j;  // 0: no slot
    };
    // The expected index is the offset from the minimum divided by the step, cut toward zero, plus
    // 1. Gamma 179.9 gives 59.97, so slot 60, while 180.0 gives 61 and falls off the grid. Cutting
    // toward zero also lets the first slot reach almost one step below the minimum: -2.9 gives
    // -0.97, cut to 0, so slot 1, but -3.0 gives index 0 and no slot. NaN and 1e30 have no valid
    // integer index and must be refused.
    const Case cases[] = {
        {179.9f, 0.0f, 60, 6}, {180.0f, 0.0f, 0, 0},  {-2.9f, 0.0f, 1, 6},  {-3.0f, 0.0f, 0, 0},
        {0.0f, -16.5f, 1, 1},  {0.0f, -18.0f, 0, 0},  {0.0f, 14.99f, 1, 10}, {0.0f, 15.0f, 0, 0},
        {1.5f, -13.5f, 1, 1},  {90.0f, 0.0f, 31, 6}, {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0, 0},
        {1e30f, 0.0f, 0, 0},
    };
    for (const Case& c : cases) {
        auto s = find_slot(lib, c.gamma, c.nu);
        if (c.i == 0) {
            EXPECT_FALSE(s.has_value()) << c.gamma << " " << c.nu;
        } else {
            ASSERT_TRUE(s.has_value()) << c.gamma << " " << c.nu;
            EXPECT_EQ(s->first, c.i) << c.gamma;
            EXPECT_EQ(s->second, c.j) << c.nu;
        }
    }
}

TEST(OmbrixLibrary, SlotsOfALibraryPastHalfATurn) {
    // A library of gamma 150 to 210: a reflection whose gamma is answered a
    // turn below (-170 for 190) takes the slot of its turn within it.
    TYPE_LIBRARY lib = new_library();
    lib.gamma_min = 150.0f;
    lib.gamma_step = 3.0f;
    lib.ngamma = 20;
    // The slot array has to match the changed grid, as it still has the size of the default one;
    // each index pair needs an element of its own.
    lib.slots.assign(static_cast<std::size_t>(lib.ngamma * lib.nnu), TYPE_SLOT{});
    struct Case {
        float gamma;
        int32_t i;  // 0: no slot
    };
    // With the minimum at 150, 190 gives 40 / 3 = 13.3 and so slot 14; -170 and 550 are the same
    // direction one turn away and must agree. -150.5 is 209.5, the last slot, and -150 is 210,
    // just past it. The reach below the minimum holds here too: 149 still takes slot 1, while 146
    // gives -1.33, cut to -1, and has none.
    const Case cases[] = {{170.0f, 7}, {190.0f, 14}, {-170.0f, 14}, {550.0f, 14}, {-150.5f, 20},
                          {-150.0f, 0}, {149.0f, 1}, {146.0f, 0}, {100.0f, 0}, {1e30f, 0}};
    for (const Case& c : cases) {
        auto s = find_slot(lib, c.gamma, 0.0f);
        if (c.i == 0) {
            EXPECT_FALSE(s.has_value()) << c.gamma;
        } else {
            ASSERT_TRUE(s.has_value()) << c.gamma;
            EXPECT_EQ(s->first, c.i) << c.gamma;
        }
    }
}

TEST(OmbrixLibrary, ReplacementKeepsTheFiveLargestRatios) {
    struct Case {
        float offered;
        std::array<float, 5> ratios;
        // The place of the smallest ratio, counted from 1, whereas the arrays are indexed from 0.
        int32_t iweakest;
    };
    const Case cases[] = {
        {6.0f, {4, 9, 6, 7, 5}, 1},  // replaces place 3, weakest becomes place 1
        {2.0f, {4, 9, 2, 7, 5}, 3},  // equal to the weakest: not stored
        {3.0f, {4, 9, 3, 7, 5}, 3},  // replaces place 3, which stays the weakest
    };
    for (const Case& c : cases) {
        TYPE_LIBRARY lib = new_library();
        for (float sn : {4.0f, 9.0f, 2.0f, 7.0f, 5.0f}) add_to_library(peak(10.0f, 0.0f, sn), lib);
        // Gamma 10 gives 10 / 3 = 3.3, so index 4, and nu 0 gives 15 / 3 = 5, so index 6. Most
        // tests here use this slot. Holding a reference lets the checks after the next offer see
        // the changed slot.
        const TYPE_SLOT& s = lib.slot(4, 6);
        ASSERT_EQ(s.npeaks, 5);
        EXPECT_EQ(s.iweakest, 3);
        // The offered peak has sizes 1, 2, 3 instead of the default 5, 6, 7, so the sizes show
        // whether it was stored even where the ratio alone could not.
        add_to_library(peak(10.0f, 0.0f, c.offered, 1, 2, 3), lib);
        for (int p = 0; p < 5; ++p) EXPECT_EQ(s.peak_sn[static_cast<std::size_t>(p)], c.ratios[static_cast<std::size_t>(p)]);
        EXPECT_EQ(s.iweakest, c.iweakest) << c.offered;
        const bool stored = c.offered != 2.0f;
        // Index 2 is place 3, the weakest before the offer. Sizes must be replaced together with
        // the ratio, or the average would mix values of different peaks.
        EXPECT_EQ(s.peak_size[2], (stored ? std::array<int32_t, 3>{1, 2, 3} : std::array<int32_t, 3>{5, 6, 7}));
    }
}

TEST(OmbrixLibrary, EqualSmallestRatiosAndNoSlot) {
    TYPE_LIBRARY lib = new_library();
    add_to_library(peak(10.0f, 0.0f, 3.0f), lib);
    EXPECT_EQ(lib.slot(4, 6).iweakest, 1);
    add_to_library(peak(10.0f, 0.0f, 8.0f), lib);
    // This ratio ties with the first peak's. The earlier place stays the weakest, so a tie does
    // not move iweakest.
    add_to_library(peak(10.0f, 0.0f, 3.0f), lib);
    EXPECT_EQ(lib.slot(4, 6).npeaks, 3);
    EXPECT_EQ(lib.slot(4, 6).iweakest, 1);
    // A peak without a slot is dropped; a weak one is stored while there is room.
    add_to_library(peak(180.0f, 0.0f, 50.0f), lib);
    // Four of the five places are now filled. The ratio is compared with the stored ones only when
    // the slot is full, so even 0.001 enters, and as the smallest it becomes the weakest at place
    // 4.
    add_to_library(peak(10.0f, 0.0f, 0.001f), lib);
    EXPECT_EQ(lib.slot(4, 6).npeaks, 4);
    EXPECT_EQ(lib.slot(4, 6).iweakest, 4);
    // Summing over the whole grid shows that the peak at gamma 180 was not put in some
    // neighbouring slot either.
    int stored = 0;
    for (const TYPE_SLOT& s : lib.slots) stored += s.npeaks;
    EXPECT_EQ(stored, 4);
}

TEST(OmbrixLibrary, AveragingRoundsHalvesUpAndIsIdempotent) {
    TYPE_LIBRARY lib = new_library();
    add_to_library(peak(10.0f, 0.0f, 3.0f, 10, 12, 5), lib);
    add_to_library(peak(10.0f, 0.0f, 4.0f, 11, 12, 6), lib);
    average_library(lib);
    // The z sizes 10 and 11 average to 10.5, giving 11, and the frame sizes 5 and 6 average to
    // 5.5, giving 6.
    EXPECT_EQ(lib.slot(4, 6).slot_box, (std::array<int32_t, 3>{11, 12, 6}));
    const TYPE_LIBRARY once = lib;
    average_library(lib);
    EXPECT_EQ(library_lines(lib), library_lines(once));
    // A slot without peaks keeps a zero box; there is nothing to divide by.
    EXPECT_EQ(lib.slot(1, 1).slot_box, (std::array<int32_t, 3>{0, 0, 0}));
}

TEST_F(LibraryFiles, NewLibraryFileLayout) {
    TYPE_LIBRARY lib;
    create_library(path("run7") + "   ", lib);
    EXPECT_EQ(lib.lib_file, path("run7.lib"));
    ASSERT_TRUE(write_library(lib));
    const auto l = lines_of(lib.lib_file);
    // Two header lines, then 60 x 10 slots of seven lines each: SLOT, BOX and five peak places,
    // which are written even when empty. That is 2 + 4200 = 4202.
    ASSERT_EQ(l.size(), 4202u);
    EXPECT_EQ(l[0], "    0.00     3.00   60");
    EXPECT_EQ(l[1], "  -15.00     3.00   10");
    // A slot is labelled with its centre, half a step above its lower edge: 0 + 1.5 and -15 + 1.5.
    EXPECT_EQ(l[2], "SLOT     1.50   -13.50   0   0");
    EXPECT_EQ(l[3], "  BOX         0         0         0");
    EXPECT_EQ(l[4], "              0         0         0      0.00");
    // Seven lines on, nu has moved by one step and gamma has not, so nu runs fastest in the file.
    EXPECT_EQ(l[9], "SLOT     1.50   -10.50   0   0");
    EXPECT_EQ(l[4202 - 7], "SLOT   178.50    13.50   0   0");
    EXPECT_EQ(l[4201], "              0         0         0      0.00");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1) << "a temporary file is left";
}

TEST_F(LibraryFiles, WriteReadRoundTrip) {
    TYPE_LIBRARY lib = new_library();
    lib.lib_file = path("a.lib");
    add_to_library(peak(10.0f, 0.0f, 3.14159f, 10, 12, 5), lib);
    add_to_library(peak(10.0f, 0.0f, 123456.0f, 11, 12, 6), lib);
    // An infinite ratio has to survive the text form as well. Gamma 100 gives index 34 and nu -14
    // gives index 1, the slot checked after reading.
    add_to_library(peak(100.0f, -14.0f, std::numeric_limits<float>::infinity(), 7, 8, 9), lib);
    average_library(lib);
    ASSERT_TRUE(write_library(lib));
    const auto l = lines_of(lib.lib_file);
    // 123456.0 does not fit F8.2: written in the same eight columns, not asterisks.
    EXPECT_NE(std::find(l.begin(), l.end(), "             11        12         6  123456.0"), l.end());
    EXPECT_NE(std::find(l.begin(), l.end(), "              7         8         9  Infinity"), l.end());

    TYPE_LIBRARY back;
    read_library(lib.lib_file, back);
    ASSERT_FALSE(back.read_error);
    // The header holds minimum, step and count only, so the maxima stay at zero after a read.
    EXPECT_EQ(back.gamma_max, 0.0f);
    EXPECT_EQ(back.nu_max, 0.0f);
    EXPECT_EQ(back.lib_file, lib.lib_file);
    ASSERT_EQ(back.slots.size(), lib.slots.size());
    // Ratios are written with two decimals, so 3.14159 comes back as 3.14. The round trip is
    // therefore exact for the text, not for the values first stored.
    EXPECT_FLOAT_EQ(back.slot(4, 6).peak_sn[0], 3.14f);
    EXPECT_EQ(back.slot(4, 6).peak_sn[1], 123456.0f);
    EXPECT_TRUE(std::isinf(back.slot(34, 1).peak_sn[0]));
    // Written again, the library gives the same file.
    back.lib_file = path("b.lib");
    ASSERT_TRUE(write_library(back));
    EXPECT_EQ(lines_of(back.lib_file), l);
}

// A count of zero is legal, unlike a negative one: 0 x 10 slots means the file ends after its two
// header lines. Searching such a library finds nothing, an offered peak has nowhere to go, and
// writing gives the two lines again.
TEST_F(LibraryFiles, ZeroSlotHeaderIsValid) {
    write_file(path("z.lib"), "    0.00     3.00    0\n  -15.00     3.00   10\n");
    TYPE_LIBRARY lib;
    read_library(path("z.lib"), lib);
    ASSERT_FALSE(lib.read_error);
    EXPECT_TRUE(lib.slots.empty());
    EXPECT_FALSE(find_slot(lib, 10.0f, 0.0f).has_value());
    add_to_library(peak(10.0f, 0.0f, 5.0f), lib);
    ASSERT_TRUE(write_library(lib));
    EXPECT_EQ(lines_of(path("z.lib")).size(), 2u);
}

TEST_F(LibraryFiles, BadFilesAreFailedReads) {
    // One good slot of 1 x 1, then variations of it.
    const std::string head = "0 3 1\n-15 3 1\n";
    // The numbers are separated by single blanks, so the reader must not depend on the column
    // layout that the writer uses.
    const std::string slot = "SLOT 1.5 -13.5 1 1\nBOX 1 2 3\n1 2 3 4.5\n0 0 0 0\n0 0 0 0\n0 0 0 0\n0 0 0 0\n";
    {
        // The unchanged text must read well first; otherwise the failures below could come from
        // the base text instead of the variation.
        write_file(path("good.lib"), head + slot);
        TYPE_LIBRARY lib;
        read_library(path("good.lib"), lib);
        ASSERT_FALSE(lib.read_error);
        EXPECT_EQ(lib.slot(1, 1).slot_box, (std::array<int32_t, 3>{1, 2, 3}));
    }
    struct Case {
        const char* what;
        std::string text;
    };
    // The slot cases fix the rule that npeaks lies in 0 to 5 and iweakest in 1 to npeaks, or is 0
    // for an empty slot. The truncated case cuts the last 8 characters, exactly one peak line, so
    // the slot has four places instead of five. A million by a million slots is 10^12, more than a
    // 32-bit product can hold, and must end as a failed read.
    const Case cases[] = {
        {"truncated", head + slot.substr(0, slot.size() - 8)},
        {"word for a number", head + "SLOT 1.5 -13.5 one 1\n" + slot.substr(slot.find("BOX"))},
        {"npeaks 6", head + "SLOT 1.5 -13.5 6 1\n" + slot.substr(slot.find("BOX"))},
        {"npeaks -1", head + "SLOT 1.5 -13.5 -1 0\n" + slot.substr(slot.find("BOX"))},
        {"iweakest 2 of 1", head + "SLOT 1.5 -13.5 1 2\n" + slot.substr(slot.find("BOX"))},
        {"iweakest 0 of 1", head + "SLOT 1.5 -13.5 1 0\n" + slot.substr(slot.find("BOX"))},
        {"iweakest 1 of empty", head + "SLOT 1.5 -13.5 0 1\n" + slot.substr(slot.find("BOX"))},
        {"negative count", "0 3 -1\n-15 3 1\n"},
        {"zero step", "0 0 1\n-15 3 1\n" + slot},
        {"negative step", "0 3 1\n-15 -3 1\n" + slot},
        {"more slots than lines", "0 3 1000000\n-15 3 1000000\n" + slot},
        {"empty file", ""},
        {"asterisks", "******** 3.00 1\n-15 3 1\n" + slot},
    };
    for (const Case& c : cases) {
        write_file(path("bad.lib"), c.text);
        TYPE_LIBRARY lib;
        read_library(path("bad.lib"), lib);
        EXPECT_TRUE(lib.read_error) << c.what;
    }
}

TEST_F(LibraryFiles, MissingFileIsNotCreated) {
    TYPE_LIBRARY lib;
    read_library(path("missing.lib"), lib);
    EXPECT_TRUE(lib.read_error);
    EXPECT_FALSE(fs::exists(path("missing.lib")));
}

TEST_F(LibraryFiles, FailedWriteKeepsTheOldLibrary) {
    // The write fails at its commit (the result files' seam, for every user)
    // and, where permissions bind the user (not root), in a folder the user
    // may not write, whose line gives the system's reason.
    struct Case {
        const char* what;
        bool unwritable_folder;
        std::string reason;
    };
    // The commit failure carries no system reason, so its message has nothing between the file
    // name and the closing words.
    std::vector<Case> cases = {{"the commit fails", false, ""}};
    if (test_support::Permissions_Bind())
        cases.push_back({"an unwritable folder", true, ": Permission denied"});
    const std::string sub = path("ro");
    fs::create_directories(sub);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TYPE_LIBRARY lib = new_library();
        lib.lib_file = sub + "/old.lib";
        // A good library must be in place before the failure is set up, so that there is old
        // content to compare with.
        ASSERT_TRUE(write_library(lib));
        const auto before = lines_of(lib.lib_file);
        // Read and execute rights still let the test list the folder and read the old file, but no
        // new entry can be made in it.
        if (c.unwritable_folder)
            fs::permissions(sub, fs::perms::owner_read | fs::perms::owner_exec);
        else
            vtlo::Result_File_Fail_Target(lib.lib_file);
        // The library now differs from the file, so a write that went through by mistake would
        // show up in the final comparison.
        add_to_library(peak(10.0f, 0.0f, 5.0f), lib);
        Ombrix_Program_Error.clear();
        EXPECT_FALSE(write_library(lib));
        // Both failures are lifted before the checks. The seam's target is global and would reach
        // later writes, and the teardown restores the rights of the outer folder only, not of this
        // one.
        vtlo::Result_File_Fail_Target("");
        fs::permissions(sub, fs::perms::owner_all);
        EXPECT_TRUE(Ombrix_Program_Error.flag);
        EXPECT_EQ(Ombrix_Program_Error.msg, "write_library: cannot write the library file " + lib.lib_file +
                                                c.reason + "; none of the results of this run was put in place");
        EXPECT_EQ(lines_of(lib.lib_file), before);
    }
}

TEST_F(LibraryFiles, WriteIntoMissingFolderFails) {
    TYPE_LIBRARY lib = new_library();
    lib.lib_file = path("no/such/folder/x.lib");
    EXPECT_FALSE(write_library(lib));
    EXPECT_TRUE(Ombrix_Program_Error.flag);
    // The write must not create the missing folders on its way to failing.
    EXPECT_FALSE(fs::exists(path("no")));
}

TEST_F(LibraryFiles, MergeIsWhatARunThatReadThePresentFileWrites) {
    // A run read its library and learnt peaks; at its commit the file holds
    // another run's library (or none, or a damaged one): the merge is the
    // library a run that had read that file at its start writes back, the
    // same peaks offered in turn and averaged as the run averaged its own.
    TYPE_LIBRARY other = new_library();
    add_to_library(peak(10.0f, 0.0f, 4.0f, 10, 12, 5), other);
    add_to_library(peak(100.0f, -14.0f, 9.0f, 7, 8, 9), other);
    average_library(other);
    other.lib_file = path("other.lib");
    ASSERT_TRUE(write_library(other));
    // a library of other slots: one, nu from -30 to -18
    write_file(path("wide.lib"), "0 3 1\n-30 12 1\nSLOT 1.5 -24 0 0\nBOX 0 0 0\n"
                                 "0 0 0 0\n0 0 0 0\n0 0 0 0\n0 0 0 0\n0 0 0 0\n");
    write_file(path("damaged.lib"), "0 3 60\nword\n");

    // the run: its library read (so it keeps what it learns), three peaks
    // offered, one of them of no slot of its own library
    TYPE_LIBRARY run;
    read_library(path("other.lib"), run);
    ASSERT_FALSE(run.read_error);
    ASSERT_TRUE(run.read.has_value());
    // On the default grid the first peak goes to slot (4, 6) and the second to (17, 7). The third
    // has nu -20, which gives -5 / 3 cut to -1, so index 0 and no slot.
    const std::vector<TYPE_OMBRIX_REFLECTION> learnt = {peak(10.0f, 0.0f, 6.0f, 14, 12, 7),
                                                        peak(50.0f, 3.0f, 2.0f, 3, 3, 3),
                                                        peak(1.0f, -20.0f, 5.0f, 9, 9, 9)};
    for (const TYPE_OMBRIX_REFLECTION& r : learnt) add_to_library(r, run);
    // The peak without a slot is remembered too, because the file found at the commit may have a
    // grid that does take it.
    ASSERT_EQ(run.learnt.size(), 3u);
    for (const bool averaged : {false, true}) {
        // The flag is set by hand, so one run serves for both forms of the merge. It shows in slot
        // (4, 6) of other.lib: without averaging the box stays 10, 12, 5 as read, and with it the
        // box becomes 12, 12, 6 from the sizes 10, 12, 5 and 14, 12, 7.
        run.averaged = averaged;
        for (const char* present : {"other.lib", "missing.lib", "damaged.lib", "wide.lib"}) {
            SCOPED_TRACE(std::string(present) + (averaged ? ", averaged" : ""));
            TYPE_LIBRARY want;
            read_library(path(present), want);
            // A missing or damaged file counts as no library: the merge then starts from an empty
            // default grid instead of failing.
            if (want.read_error) create_library("job", want);
            // The order of the offers matters, since it decides the places the peaks take and
            // which one is replaced in a full slot.
            for (const TYPE_OMBRIX_REFLECTION& r : learnt) add_to_library(r, want);
            if (averaged) average_library(want);
            std::ostringstream out;
            ASSERT_TRUE(merge_library(run, path(present), out));
            std::string lines;
            for (const std::string& l : library_lines(want)) lines += l + "\n";
            EXPECT_EQ(out.str(), lines);
        }
    }
    // the run's own file, as it read it: its own library again
    run.averaged = false;
    // The flag had to go back to false, as the loop leaves it true while the run's own slots were
    // never averaged.
    std::ostringstream same;
    ASSERT_TRUE(merge_library(run, path("other.lib"), same));
    std::string own;
    for (const std::string& l : library_lines(run)) own += l + "\n";
    EXPECT_EQ(same.str(), own);
    // the peak no slot of the default grid takes stands in the wide one
    std::ostringstream wide;
    ASSERT_TRUE(merge_library(run, path("wide.lib"), wide));
    // In the wide grid, nu -20 gives 10 / 12, cut to 0, so slot 1, whose centre is -24. The
    // trailing 1 1 are npeaks and iweakest. The other two peaks, at nu 0 and 3, lie above this
    // grid and are dropped.
    EXPECT_NE(wide.str().find("SLOT     1.50   -24.00   1   1"), std::string::npos) << wide.str();
    // a library made anew in the run, read from no file, learns nothing to merge
    TYPE_LIBRARY fresh = new_library();
    add_to_library(peak(10.0f, 0.0f, 6.0f), fresh);
    // Learnt peaks are recorded only when a read has filled the read member.
    EXPECT_FALSE(fresh.read.has_value());
    EXPECT_TRUE(fresh.learnt.empty());
}

TEST_F(LibraryFiles, AWrittenLibraryReadFromItsFileIsMergedAtTheCommit) {
    // Two runs read one library at once and learn a peak each: the second
    // commit takes its peak into the first's library.
    TYPE_LIBRARY start = new_library();
    start.lib_file = path("job.lib");
    ASSERT_TRUE(write_library(start));
    TYPE_LIBRARY a, b;
    read_library(path("job.lib"), a);
    // Both reads come before either write, so b knows nothing of a's peak and can only get it from
    // the file at its own commit.
    read_library(path("job.lib"), b);
    add_to_library(peak(10.0f, 0.0f, 6.0f, 14, 12, 7), a);
    add_to_library(peak(10.0f, 0.0f, 3.0f, 10, 10, 5), b);
    average_library(a);
    average_library(b);
    ASSERT_TRUE(write_library(a));
    ASSERT_TRUE(write_library(b));
    TYPE_LIBRARY both;
    read_library(path("job.lib"), both);
    ASSERT_FALSE(both.read_error);
    const TYPE_SLOT& s = both.slot(4, 6);
    // Had the second write simply put its own library in place, one peak would remain here. The
    // order 6 then 3 shows that b's peak was added to what a had written.
    EXPECT_EQ(s.npeaks, 2);
    EXPECT_EQ(s.peak_sn[0], 6.0f);
    EXPECT_EQ(s.peak_sn[1], 3.0f);
    // The box is averaged again over both peaks, (14 + 10) / 2, (12 + 10) / 2 and (7 + 5) / 2;
    // neither run's own average would give it.
    EXPECT_EQ(s.slot_box, (std::array<int32_t, 3>{12, 11, 6}));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1) << "a temporary file is left";
}
