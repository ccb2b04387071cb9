// The configuration checks: refusals, the numor list, the pixel window, and
// the data-folder search in a small data tree. The same tests run against
// TarvoLegacy's build (tests/tarvo_legacy, with TARVO_TEST_LEGACY defined):
// there the older instrument module locates the numors and sets the folder,
// and its error record is the one that must be left clear.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>

#include "programs/tarvo/tarvo_adapter.h"
#include "programs/tarvo/tarvo_checks.h"
#include "programs/tarvo/tarvo_vtlo_mod.h"
#include "runtime/vtlo_numor_fields.h"
#include "runtime/vtlo_platform.h"
#include "tests/tarvo/tarvo_test_support.h"

#ifdef TARVO_TEST_LEGACY
#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"
#include "tests/support/legacy_numor_tree.h"

namespace {
void Clear_Library_Error() { vtlo_legacy::Legacy_Init_Err_Instrm_Data(); }
bool Library_Error_Clear() { return !vtlo_legacy::Instrm_Error; }
const std::string& Instrument_Folder() { return vtlo_legacy::Instrm_Directory; }
}  // namespace
#else
#include "foundation/vtlo_globals.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "tests/support/numor_tree.h"

namespace {
void Clear_Library_Error() { vtlo::Clear_Error(); }
bool Library_Error_Clear() { return vtlo::Lib_Error.ierr == 0; }
const std::string& Instrument_Folder() { return vtlo::Instrm_Directory; }
}  // namespace
#endif

using namespace vtlo;
namespace fs = std::filesystem;
using tarvo_test::Put;

class TarvoChecks : public test_support::Numor_Tree_Test {
protected:
    void SetUp() override {
        Reset_Tarvo_State();
        Clear_Library_Error();
        Make_Tree("tarvo_checks_");
        setenv("OXNDATA", root.c_str(), 1);
        setenv("TEMP", tmp.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("OXNDATA");
        unsetenv("TEMP");
        Drop_Tree();
        Reset_Tarvo_State();
    }
    // A configuration for k12 with the given intervals and data folder.
    TARVO_CONFIG_TYPE Base(std::vector<std::array<int32_t, 2>> iv, std::string dir) {
        TARVO_CONFIG_TYPE c;
        c.instrument = "k12";
        c.numor_intervals = std::move(iv);
        c.data_dir = std::move(dir);
        return c;
    }
    // Check_Config of the base configuration (intervals 1000 to 1001, the
    // temporary folder) changed by `change`, from a clear error state.
    TARVO_CONFIG_TYPE Checked(const std::function<void(TARVO_CONFIG_TYPE&)>& change) {
        err_prog = false;
        err_prog_mess.clear();
        TARVO_CONFIG_TYPE c = Base({{1000, 1001}}, tmp);
        change(c);
        Check_Config(c);
        return c;
    }
};

TEST_F(TarvoChecks, Refusals) {
    struct Row {
        const char* name;
        std::function<void(TARVO_CONFIG_TYPE&)> change;
        std::string message;
    };
    const std::vector<Row> rows = {
        {"blank instrument", [](auto& c) { c.instrument = ""; }, "No instrument set."},
        {"blank instrument, no intervals",
         [](auto& c) {
             c.instrument = "";
             c.numor_intervals.clear();
         },
         "No instrument set."},
        {"no intervals", [](auto& c) { c.numor_intervals.clear(); },
         "No numors intervals given. No numors to process."},
        {"a folder that does not exist", [&](auto& c) { c.data_dir = base + "/none/"; },
         "The INSTRM directory: '" + base + "/none/' doesn't exist"},
        {"no pixels", [](auto& c) { c.npix_1 = 0; },
         "NPI: the detector needs at least one pixel in each direction (0 x 32)."},
        {"too many pixels",
         [](auto& c) {
             c.npix_1 = 2048;
             c.npix_2 = 1024;
         },
         "NPI: a detector of 2048 x 1024 pixels is larger than Tarvo handles (at most 1048576 pixels)."},
        {"pixel size 0", [](auto& c) { c.pix_size_2 = 0.0f; },
         "NPI: the pixel sizes must be above 0 (2.000 x 0.000 mm)."},
        {"distance 0", [](auto& c) { c.sample_det_dist = 0.0f; },
         "DET: the sample-detector distance must be above 0 (0.000)."},
        {"empty window",
         [](auto& c) {
             c.i_first = 20;
             c.i_last = 10;
         },
         "IJK: the pixel window is empty (pixels 20 to 10 and 2 to 30, steps 1 to 30)."},
        {"window beyond the detector",
         [](auto& c) {
             c.npix_2 = 16;
             c.j_first = 20;
         },
         "IJK: the pixel window is empty (pixels 2 to 30 and 20 to 16, steps 1 to 30)."},
        {"too many numors", [](auto& c) { c.numor_intervals = {{1, 20000000}}; },
         "NUM: the intervals hold 20000000 numors, more than one run takes (10000000)."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Checked(r.change);
        EXPECT_TRUE(err_prog);
        EXPECT_EQ(err_prog_mess, r.message);
        EXPECT_TRUE(Library_Error_Clear());
    }
}

TEST_F(TarvoChecks, UnusableValuesTakeTheirDefaults) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        const char* name;
        std::function<void(TARVO_CONFIG_TYPE&)> change;
        std::vector<std::string> said;
    };
    const std::vector<Row> rows = {
        {"in range", [](auto& c) { c.monitor = 1; c.contour_level = 0.0f; c.sigbg_limit = -1.0f; }, {}},
        {"monitor 0", [](auto& c) { c.monitor = 0; }, {"MON 0 must be at least 1: default 1000 used"}},
        {"monitor -1000", [](auto& c) { c.monitor = -1000; }, {"MON -1000 must be at least 1: default 1000 used"}},
        {"contour 1", [](auto& c) { c.contour_level = 1.0f; },
         {"CON 1.000 must be from 0 to below 1: default 0.200 used"}},
        {"contour -0.2", [](auto& c) { c.contour_level = -0.2f; },
         {"CON -0.200 must be from 0 to below 1: default 0.200 used"}},
        {"volumes", [](auto& c) { c.weak_volume = 0.0f; c.strong_factor = -4.0f; },
         {"ELL 0.000 must be a number above 0: default 300.000 used",
          "VOL -4.000 must be a number above 0: default 4.000 used"}},
        {"not numbers",
         [&](auto& c) {
             c.sigbg_limit = nan;
             c.fill_limit = nan;
             c.centre_limit = nan;
             c.dead_time = nan;
         },
         {"DEA nan must be a number not below 0: default 0.000 used", "SIG nan must be a number: default 1.000 used",
          "FIL nan must be a number: default 0.800 used", "DIF nan must be a number: default 0.200 used"}},
        {"offsets",
         [&](auto& c) {
             c.hor_offset = -std::numeric_limits<float>::infinity();
             c.omega_offset = nan;
         },
         {"HOR inf must be a number: default 0.000 used", "OME nan must be a number: default 0.000 used"}},
        {"wavelength", [&](auto& c) { c.wavelength = nan; }, {"WAV nan must be a number: the numors' wavelength used"}},
        {"matrices",
         [&](auto& c) {
             c.ub_given = c.twin_given = true;
             c.ub[1][2] = nan;
             c.ub_twin[0][0] = 1.0f;
         },
         {"UB_ holds values that are not numbers: the numors' UB matrix used"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const TARVO_CONFIG_TYPE c = Checked(r.change);
        EXPECT_FALSE(err_prog) << err_prog_mess;
        EXPECT_EQ(config_warnings, r.said);
        // every value the run takes is one it can use
        EXPECT_GE(c.monitor, 1);
        EXPECT_TRUE(c.contour_level >= 0.0f && c.contour_level < 1.0f);
        EXPECT_GT(c.weak_volume, 0.0f);
        EXPECT_GT(c.strong_factor, 0.0f);
        for (float v : {c.sigbg_limit, c.fill_limit, c.centre_limit, c.dead_time, c.hor_offset, c.omega_offset,
                        c.wavelength})
            EXPECT_TRUE(std::isfinite(v));
        if (std::string(r.name) == "matrices") {
            EXPECT_FALSE(c.ub_given);
            EXPECT_TRUE(c.twin_given);
        }
    }
}

TEST_F(TarvoChecks, NumorListAndWindow) {
    TARVO_CONFIG_TYPE c = Base({{1000, 1002}, {1005, 1005}}, tmp);
    c.i_first = 0;
    c.i_last = 40;
    c.j_first = 0;
    c.j_last = 40;
    c.k_first = 1;
    c.k_last = 200;
    c.npix_1 = 16;
    Check_Config(c);
    EXPECT_FALSE(err_prog) << err_prog_mess;
    EXPECT_EQ(numor_list, (std::vector<int32_t>{1000, 1001, 1002, 1005}));
    EXPECT_EQ(c.data_dir, tmp);
    EXPECT_EQ(Instrument_Folder(), tmp);
    EXPECT_EQ((std::array<int32_t, 6>{c.i_first, c.i_last, c.j_first, c.j_last, c.k_first, c.k_last}),
              (std::array<int32_t, 6>{1, 16, 1, 32, 1, 128}));
    // The frame range restored before each numor: kept outside the record
    // in both builds, and copied into the record's saved pair in Tarvo only
    // (TarvoLegacy's record has no use for it).
    EXPECT_EQ(configured_frames, (std::array<int32_t, 2>{1, 128}));
    const TARVO_CONFIG_TYPE d;
    const std::array<int32_t, 2> saved =
        Tarvo_Legacy_Build() ? std::array<int32_t, 2>{d.k_first_saved, d.k_last_saved} : std::array<int32_t, 2>{1, 128};
    EXPECT_EQ((std::array<int32_t, 2>{c.k_first_saved, c.k_last_saved}), saved);
}

TEST_F(TarvoChecks, DataFolderSearch) {
    Put(base + "/src", "numor text\n");
    const std::string cyc = root + "247/k12/";
    struct Row {
        const char* name;
        std::function<void()> make;
        std::string folder;   // expected data folder ("" = the search fails)
    };
    const std::vector<Row> rows = {
        {"first numor plain", [&] { Put(root + "data/k12/001000", "x"); }, root + "data/k12/"},
        {"first numor compressed", [&] { Compress_Into(base + "/src", cyc + "001000.Z"); }, cyc},
        {"first missing, a later one present", [&] { Put(root + "data-1/k12/001002", "x"); }, root + "data-1/k12/"},
        {"first unpack fails, a later one plain",
         [&] {
             Compress_Into(base + "/src", cyc + "001000.Z");
             Put(root + "243/k12/001001", "x");
             Fake_7z("exit 2");
         },
         root + "243/k12/"},
        {"none found", [] {}, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        fs::remove_all(root);
        fs::create_directories(root);
        setenv("PATH", saved_path.c_str(), 1);
        r.make();
        err_prog = false;
        err_prog_mess.clear();
        TARVO_CONFIG_TYPE c = Base({{1000, 1002}}, "");
        testing::internal::CaptureStdout();
        Check_Config(c);
        testing::internal::GetCapturedStdout();
        if (r.folder.empty()) {
            EXPECT_TRUE(err_prog);
            EXPECT_EQ(numor_search_note, "No numor of the intervals was found under " + root);
            EXPECT_EQ(err_prog_mess, "Provided working directory string is empty");
            EXPECT_EQ(c.data_dir, "");
        } else {
            EXPECT_FALSE(err_prog) << err_prog_mess;
            EXPECT_EQ(numor_search_note, "");
            EXPECT_EQ(c.data_dir, r.folder);
            EXPECT_EQ(Instrument_Folder(), r.folder);
        }
        EXPECT_TRUE(Library_Error_Clear());
    }
}

TEST_F(TarvoChecks, NoNumorOfWideIntervals) {
    // TARVO / INS K12 / NUM / 1 999999 under an empty data root: the search
    // ends after the look-ups of its first numor and one listing of each
    // folder (it looked up each numor in each folder: 758 look-ups a numor),
    // says so, and the empty folder's message follows.
    struct Row {
        const char* name;
        std::string oxndata;
        std::string note;
    };
    const std::vector<Row> rows = {
        {"empty root", root, "No numor of the intervals was found under " + root},
        {"no such root", base + "/nowhere",
         "No numor of the intervals was found under " + base + "/nowhere/, which is not a folder"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        setenv("OXNDATA", r.oxndata.c_str(), 1);
        err_prog = false;
        err_prog_mess.clear();
        TARVO_CONFIG_TYPE c = Base({{1, 999999}}, "");
        c.instrument = "K12";
        const uint64_t before = Numor_Lookups;
        Check_Config(c);
        EXPECT_LT(Numor_Lookups - before, 1500u);
        EXPECT_EQ(numor_list.size(), 999999u);
        EXPECT_TRUE(err_prog);
        EXPECT_EQ(numor_search_note, r.note);
        EXPECT_EQ(err_prog_mess, "Provided working directory string is empty");
        EXPECT_EQ(c.data_dir, "");
        EXPECT_TRUE(Library_Error_Clear());
    }
}

TEST_F(TarvoChecks, GivenYearAndCycleAreSearchedFirst) {
    Put(root + "231/k12/001000", "x");
    Put(root + "data/k12/001000", "x");
    TARVO_CONFIG_TYPE c = Base({{1000, 1000}}, "");
    c.year_cycle = 231;
    Check_Config(c);
    EXPECT_FALSE(err_prog) << err_prog_mess;
    EXPECT_EQ(c.data_dir, root + "231/k12/");
    c = Base({{1000, 1000}}, "");
    Check_Config(c);
    EXPECT_EQ(c.data_dir, root + "data/k12/");
}
