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
#include "programs/tarvo/tarvo_config.h"
#include "programs/tarvo/tarvo_vtlo_mod.h"
#include "runtime/vtlo_numor_fields.h"
#include "runtime/vtlo_platform.h"
#include "tests/support/held_text.h"
#include "tests/tarvo/tarvo_test_support.h"

#ifdef TARVO_TEST_LEGACY
#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"
#include "tests/support/legacy_numor_tree.h"

namespace {
void Clear_Library_Error() { vtlo_legacy::Legacy_Init_Err_Instrm_Data(); }
bool Library_Error_Clear() { return !vtlo_legacy::Instrm_Error; }
const std::string& Instrument_Folder() { return vtlo_legacy::Instrm_Directory; }
// A message of the library's error record, as its 150 characters hold it.
std::string Held_Library_Message(const std::string& text) {
    return test_support::Held_Trimmed(text, vtlo_legacy::Instrm_Message_Length);
}
}  // namespace
#else
#include "foundation/vtlo_globals.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "tests/support/numor_tree.h"

namespace {
void Clear_Library_Error() { vtlo::Clear_Error(); }
bool Library_Error_Clear() { return vtlo::Lib_Error.ierr == 0; }
const std::string& Instrument_Folder() { return vtlo::Instrm_Directory; }
// A message of the library's error record, as its 180 characters hold it.
std::string Held_Library_Message(const std::string& text) { return test_support::Held(text, vtlo::Err_Text_Len); }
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
        config_written.clear();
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
         std::string("NPI: a detector of 2048 x 1024 pixels is larger than ") +
             (Tarvo_Legacy_Build() ? "TarvoLegacy" : "Tarvo") + " handles (at most 1048576 pixels)."},
        {"pixel size 0", [](auto& c) { c.pix_size_2 = 0.0f; },
         "NPI: the pixel sizes must be above 0 (2.000 x 0.000 mm)."},
        {"distance 0", [](auto& c) { c.sample_det_dist = 0.0f; },
         "DET: the sample-detector distance must be above 0 and at most 100000 mm (0.000)."},
        // farther than any detector: every pixel at one angle
        {"distance 1e30",
         [](auto& c) {
             c.sample_det_dist = 1e30f;
             config_written["DET"] = "1e30";
         },
         "DET: the sample-detector distance must be above 0 and at most 100000 mm (1e30)."},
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
        // a library message naming a folder under the temporary folder: as its record holds it
        EXPECT_EQ(err_prog_mess, Held_Library_Message(r.message));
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
        {"in range",
         [](auto& c) {
             c.monitor = 1;
             c.contour_level = 0.0f;
             c.sigbg_limit = 0.0f;
             c.fill_limit = 1.0f;
             c.centre_limit = 0.0f;
             c.fill_library = 1;
             c.hkl_format = -1;
             c.print_level = 0;
             c.nudge_ub_every = 0;
         },
         {}},
        {"monitor 0", [](auto& c) { c.monitor = 0; }, {"MON 0 must be at least 1: default 1000 used"}},
        {"monitor -1000", [](auto& c) { c.monitor = -1000; }, {"MON -1000 must be at least 1: default 1000 used"}},
        {"contour 1", [](auto& c) { c.contour_level = 1.0f; },
         {"CON 1.000 must be from 0 to below 1: default 0.200 used"}},
        {"contour -0.2", [](auto& c) { c.contour_level = -0.2f; },
         {"CON -0.200 must be from 0 to below 1: default 0.200 used"}},
        {"volumes", [](auto& c) { c.weak_volume = 0.0f; c.strong_factor = -4.0f; },
         {"ELL 0.000 must be a number above 0 and at most 134217728 (the voxels of the largest detector's 128 "
          "frames): default 300.000 used",
          "VOL -4.000 must be a number above 0 whose strong volume, ELL 300.000 times it, is at most 134217728 "
          "voxels: default 4.000 used"}},
        // volumes beyond every voxel: the ellipsoid held the whole window
        {"volumes beyond the frames",
         [](auto& c) {
             c.weak_volume = 1e30f;
             c.strong_factor = 1e38f;
             config_written["ELL"] = "1e30";
             config_written["VOL"] = "1E38";
         },
         {"ELL 1e30 must be a number above 0 and at most 134217728 (the voxels of the largest detector's 128 "
          "frames): default 300.000 used",
          "VOL 1E38 must be a number above 0 whose strong volume, ELL 300.000 times it, is at most 134217728 "
          "voxels: default 4.000 used"}},
        {"volumes at their bounds",
         [](auto& c) {
             c.weak_volume = 134217728.0f;
             c.strong_factor = 1.0f;
         },
         {}},
        {"strong volume one step beyond",
         [](auto& c) {
             c.weak_volume = 1000.0f;
             c.strong_factor = 134218.0f;
         },
         {"VOL 134218.000 must be a number above 0 whose strong volume, ELL 1000.000 times it, is at most 134217728 "
          "voxels: default 4.000 used"}},
        {"not numbers",
         [&](auto& c) {
             c.sigbg_limit = nan;
             c.fill_limit = nan;
             c.centre_limit = nan;
             c.dead_time = nan;
         },
         {"DEA nan must be a number from 0 to below 1 (seconds): default 0.000 used",
          "SIG nan must be a number not below 0: default 1.000 used",
          "FIL nan must be a number from 0 to 1: default 0.800 used",
          "DIF nan must be a number not below 0: default 0.200 used"}},
        // limits that weaken or flag every reflection, switches that are
        // neither 0 nor 1 (shown as one setting, run as the other)
        {"limits below 0",
         [&](auto& c) {
             c.sigbg_limit = -1.0f;
             c.fill_limit = 1.5f;
             c.centre_limit = -1.0f;
         },
         {"SIG -1.000 must be a number not below 0: default 1.000 used",
          "FIL 1.500 must be a number from 0 to 1: default 0.800 used",
          "DIF -1.000 must be a number not below 0: default 0.200 used"}},
        {"switches",
         [&](auto& c) {
             c.fill_library = -1;
             c.scale_to_time = 2;
             c.regulation_temp = -1;
         },
         {"SCA 2 must be 0 or 1: default 0 used", "REG -1 must be 0 or 1: default 0 used",
          "ADD -1 must be 0 or 1: default 0 used"}},
        {"offsets",
         [&](auto& c) {
             c.hor_offset = -std::numeric_limits<float>::infinity();
             c.omega_offset = nan;
         },
         {"HOR inf must be a number from -64.000 to 64.000 mm (the detector's 32 rows of 2.000 mm): default 0.000 "
          "used",
          "OME nan must be a number from -360 to 360 (degrees): default 0.000 used"}},
        // beyond a turn, beyond the detector: every calculated centre off it;
        // at the bounds, and below 0 where a negative is an offset, taken
        {"offsets beyond the detector",
         [&](auto& c) {
             c.npix_2 = 16;
             c.pix_size_2 = 1.5f;
             c.ver_offset = 24.5f;
             c.hor_offset = -1e30f;  // held with the sign of the file's changed
             c.omega_offset = -361.0f;
             config_written["HOR"] = "1e30";
         },
         {"VER 24.500 must be a number from -24.000 to 24.000 mm (the detector's 16 columns of 1.500 mm): default "
          "0.000 used",
          "HOR 1e30 must be a number from -64.000 to 64.000 mm (the detector's 32 rows of 2.000 mm): default 0.000 "
          "used",
          "OME -361.000 must be a number from -360 to 360 (degrees): default 0.000 used"}},
        {"offsets at the bounds",
         [&](auto& c) {
             c.ver_offset = -64.0f;
             c.hor_offset = 64.0f;
             c.omega_offset = 360.0f;
             c.dead_time = 0.999f;
         },
         {}},
        {"dead time of a second", [&](auto& c) { c.dead_time = 1.0f; },
         {"DEA 1.000 must be a number from 0 to below 1 (seconds): default 0.000 used"}},
        {"wavelength", [&](auto& c) { c.wavelength = nan; },
         {"WAV nan must be a number, at or below 0 for the numors' own or from 0.01 to 100 (angstrom): the numors' "
          "wavelength used"}},
        {"wavelengths no beam has",
         [&](auto& c) {
             c.wavelength = 1e30f;
             config_written["WAV"] = "1e30";
         },
         {"WAV 1e30 must be a number, at or below 0 for the numors' own or from 0.01 to 100 (angstrom): the "
          "numors' wavelength used"}},
        {"wavelength below 0.01", [&](auto& c) { c.wavelength = 0.005f; },
         {"WAV 0.005 must be a number, at or below 0 for the numors' own or from 0.01 to 100 (angstrom): the "
          "numors' wavelength used"}},
        {"wavelengths taken", [&](auto& c) { c.wavelength = 100.0f; }, {}},
        {"the numors' own wavelength", [&](auto& c) { c.wavelength = -1e30f; }, {}},
        {"matrices",
         [&](auto& c) {
             c.ub_given = c.twin_given = true;
             c.ub[1][2] = nan;
             c.ub_twin[0][0] = 1.0f;
         },
         {"UB_ nan must be a number: the numors' UB matrix used"}},
        {"twin and neighbours",
         [&](auto& c) {
             c.twin_given = true;
             c.ub_twin[2][2] = std::numeric_limits<float>::infinity();
             c.n_neighbours = 4;
             c.neighbours[3][1] = nan;
         },
         {"TWI inf must be a number: no twin used", "NEA nan must be a number: no neighbour vectors used"}},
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
        for (int32_t v : {c.fill_library, c.scale_to_time, c.regulation_temp}) EXPECT_TRUE(v == 0 || v == 1);
        EXPECT_TRUE(c.sigbg_limit >= 0.0f && c.centre_limit >= 0.0f && c.fill_limit >= 0.0f && c.fill_limit <= 1.0f);
        if (std::string(r.name) == "matrices") {
            EXPECT_FALSE(c.ub_given);
            EXPECT_TRUE(c.twin_given);
        }
        if (std::string(r.name) == "twin and neighbours") {
            EXPECT_FALSE(c.twin_given);
            EXPECT_EQ(c.n_neighbours, 0);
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

// A numor that two interval lines both hold would be treated twice (two
// .col lines, the library and the refinement fed twice): refused, the
// smallest such numor named with both lines; intervals that only meet are
// taken.
TEST_F(TarvoChecks, NumorListedTwice) {
    struct Row {
        std::vector<std::array<int32_t, 2>> intervals;
        std::string message;  // empty: taken
    };
    const Row rows[] = {
        {{{1001, 1022}, {1005, 1005}},
         "NUM: numor 1005 is listed twice, in the lines 1001 1022 and 1005; a run takes each numor once."},
        {{{1010, 1020}, {1000, 1012}},
         "NUM: numor 1010 is listed twice, in the lines 1010 1020 and 1000 1012; a run takes each numor once."},
        {{{7, 7}, {3, 4}, {7, 7}}, "NUM: numor 7 is listed twice, in the lines 7 and 7; a run takes each numor once."},
        {{{1000, 1002}, {1003, 1003}, {990, 999}}, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.message);
        numor_list = {42};
        Checked([&](auto& c) { c.numor_intervals = r.intervals; });
        EXPECT_EQ(err_prog, !r.message.empty());
        EXPECT_EQ(err_prog_mess, r.message);
        if (!r.message.empty()) {
            EXPECT_EQ(numor_list, std::vector<int32_t>{42});
        } else {
            std::vector<int32_t> want = {1000, 1001, 1002, 1003};
            for (int32_t n = 990; n <= 999; ++n) want.push_back(n);
            EXPECT_EQ(numor_list, want);
        }
    }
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

// Every numeric keyword of both forms of the file at 0, -1, NaN, inf and
// 1e300, read by the readers and checked: a value is taken (t: the field
// holds it, no line names the keyword), or takes its default with one line
// that names the keyword and the value as the file writes it (d), or
// refuses the configuration with a message naming it (r); never a value
// the run cannot use without its line.
TEST_F(TarvoChecks, EveryKeywordAtValuesNoRunMeans) {
    const bool legacy = Tarvo_Legacy_Build();
    const std::vector<std::string> values = {"0", "-1", "nan", "inf", "1e300"};
    using Get = std::function<double(const TARVO_CONFIG_TYPE&)>;
    struct Row {
        const char* key;
        std::string keyword_text;  // lines after the base, "@" the value ("": not in keyword mode)
        int fixed_line;            // fixed order: the line of the base holding it (0: not in fixed order)
        int fixed_item;            // its value on that line (1-based)
        std::string fixed_extra;   // fixed order: lines put before the detector line, or after it with a
                                   // leading "+" ("@" the value)
        const char* keyword_codes;  // per value: t, d or r
        const char* fixed_codes;
        Get field;  // the field's value (nullptr: not compared)
        double def;
    };
    const std::vector<Row> rows = {
        {"MON", "MON @", 2, 2, "", "ddddd", "ddddd", [](auto& c) { return c.monitor; }, 1000},
        {"SCA", "SCA @", 2, 4, "", "tdddd", "tdddd", [](auto& c) { return c.scale_to_time; }, 0},
        {"REG", "REG @", 2, 5, "", "tdddd", "tdddd", [](auto& c) { return c.regulation_temp; }, 0},
        {"ADD", "ADD @", 4, 1, "", "tdddd", "tdddd", [](auto& c) { return c.fill_library; }, 0},
        {"REF", "REF @", 4, 2, "", "ttddd", "ttddd", [](auto& c) { return c.nudge_ub_every; }, 100},
        {"PRI", "PRI @", 4, 3, "", "ttddd", "ttddd", [](auto& c) { return c.print_level; }, 3},
        {"CAR", "CAR @", 4, 4, "", "ttddd", "ttddd", [](auto& c) { return c.hkl_format; }, 0},
        {"INZ", "", legacy ? 0 : 4, 5, "", "", "ttddd", [](auto& c) { return c.invert_z; }, 1},
        {"INX", "", legacy ? 0 : 4, 6, "", "", "ttddd", [](auto& c) { return c.invert_x; }, 1},
        {"YEA", "YEA @\nCYC 1", 0, 0, "", "ttddd", "", nullptr, 0},
        {"CYC", "YEA 23\nCYC @", 0, 0, "", "ttddd", "", nullptr, 0},
        {"CON", "CON @", 2, 1, "", "tdddd", "tdddd", [](auto& c) { return c.contour_level; }, 0.2},
        {"DEA", "DEA @", 2, 3, "", "tdddd", "tdddd", [](auto& c) { return c.dead_time; }, 0},
        {"ELL", "ELL @", 3, 1, "", "ddddd", "ddddd", [](auto& c) { return c.weak_volume; }, 300},
        {"VOL", "VOL @", 3, 2, "", "ddddd", "ddddd", [](auto& c) { return c.strong_factor; }, 4},
        {"SIG", "SIG @", 3, 3, "", "tdddd", "tdddd", [](auto& c) { return c.sigbg_limit; }, 1},
        {"FIL", "FIL @", 3, 4, "", "tdddd", "tdddd", [](auto& c) { return c.fill_limit; }, 0.8},
        {"DIF", "DIF @", 3, 5, "", "tdddd", "tdddd", [](auto& c) { return c.centre_limit; }, 0.2},
        {"DET", "DET @", 6, 1, "", "rrrrr", "rrrrr", nullptr, 0},
        {"VER", "VER @", 6, 2, "", "ttddd", "ttddd", [](auto& c) { return c.ver_offset; }, 0},
        {"HOR", "HOR @", 6, 3, "", "ttddd", "ttddd", [](auto& c) { return -c.hor_offset; }, 0},
        {"OME", "OME @", 6, 4, "", "ttddd", "ttddd", [](auto& c) { return c.omega_offset; }, 0},
        {"WAV", "WAV @", 6, 5, "", "ttddd", "ttddd", [](auto& c) { return c.wavelength; }, -1},
        {"NPI", "NPI @ 32 2.0 2.0", 1, 2, "", "rrrrr", "rrrrr", nullptr, 0},
        {"NPI", "NPI 32 32 @ 2.0", 1, 4, "", "rrrrr", "rrrrr", nullptr, 0},
        {"IJK", "IJK 2 @ 2 30 1 30", 5, 2, "", "rrddd", "rrddd", [](auto& c) { return c.i_last; }, 30},
        {"NEA", "NEA\n@ 1 0 0 0 1 0 0 0 1 1 1", 0, 0, "@ 1 0 0 0 1 0 0 0 1 1 1", "ttddd", "ttddd",
         [](auto& c) { return c.n_neighbours == 4 ? c.neighbours[0][0] : 99.0; }, 99},
        // the fixed-order blocks follow the detector line
        {"UB_", "UB_\n@ 0 0\n0 0.25 0\n0 0 0.25", 0, 0, "+@ 0 0\n0 0.25 0\n0 0 0.25", "ttddd", "ttddd",
         [](auto& c) { return c.ub_given ? c.ub[0][0] : 99.0; }, 99},
        {"TWI", "UB_\n0.25 0 0\n0 0.25 0\n0 0 0.25\nTWI\n0 0.25 0\n@ 0 0\n0 0 0.25", 0, 0,
         "+0.25 0 0\n0 0.25 0\n0 0 0.25\n0 0.25 0\n@ 0 0\n0 0 0.25", "ttddd", "ttddd",
         [](auto& c) { return c.twin_given ? c.ub_twin[1][0] : 99.0; }, 99},
        // an interval beside the base's, which lists no numor twice
        {"NUM", "NUM\n1000 1001\n999 @", 8, 0, "", "ttddd", "ttddd",
         [](auto& c) { return c.numor_intervals.size() == 2 ? c.numor_intervals[1][0] : 99.0; }, 99},
    };
    // The fixed-order base: !NPIX, data lines 1 to 4, the detector line,
    // the instrument line with the folder, the intervals.
    auto fixed_base = [&]() {
        return std::vector<std::string>{"!NPIX 32 32 2.0 2.0", "0.2 1000 0.0 0 0", "300 4 1 0.8 0.2",
                                        legacy ? "0 100 3 0" : "0 100 3 0 1 1", "2 30 2 30 1 30", "488 0 0 0 -1",
                                        "k12 " + tmp, "1000 1001"};
    };
    auto with = [](std::string text, const std::string& v) {
        for (std::size_t p; (p = text.find('@')) != std::string::npos;) text.replace(p, 1, v);
        return text;
    };
    for (const Row& r : rows)
        for (int mode = 0; mode < 2; ++mode) {
            const char* codes = mode == 0 ? r.keyword_codes : r.fixed_codes;
            if (*codes == '\0' || (mode == 1 && r.fixed_line == 0 && r.fixed_extra.empty())) continue;
            for (std::size_t vi = 0; vi < values.size(); ++vi) {
                const std::string& v = values[vi];
                const char code = codes[vi];
                SCOPED_TRACE(std::string(r.key) + (mode == 0 ? " keyword " : " fixed ") + v);
                std::vector<std::string> lines;
                if (mode == 0) {
                    lines = tarvo_test::Lines("TARVO\nINS k12\nDAT " + tmp + "\nNUM\n1000 1001\n" +
                                              with(r.keyword_text, v) + "\n");
                } else {
                    lines = fixed_base();
                    if (r.fixed_line == 8) {
                        lines.push_back("999 " + v);
                    } else if (r.fixed_line > 0) {
                        // value k of the base line replaced
                        std::string& l = lines[std::size_t(r.fixed_line - 1)];
                        std::size_t at = 0;
                        for (int k = 1; k <= r.fixed_item; ++k) {
                            at = l.find_first_not_of(' ', at);
                            if (k < r.fixed_item) at = l.find(' ', at);
                        }
                        const std::size_t end = std::min(l.find(' ', at), l.size());
                        l.replace(at, end - at, v);
                    }
                    if (!r.fixed_extra.empty()) {
                        const bool after = r.fixed_extra[0] == '+';
                        const auto extra = tarvo_test::Lines(with(r.fixed_extra.substr(after ? 1 : 0), v));
                        lines.insert(lines.begin() + (after ? 6 : 5), extra.begin(), extra.end());
                    }
                }
                Reset_Tarvo_State();
                Clear_Library_Error();
                TARVO_CONFIG_TYPE c = default_config;
                testing::internal::CaptureStdout();
                if (mode == 0)
                    Read_Config_Keywords(lines, c);
                else
                    Read_Config_Fixed(lines, c);
                testing::internal::GetCapturedStdout();
                // the warnings naming the value (not those of a keyword given
                // twice: the base gives NUM, its row gives it again)
                std::vector<std::string> naming;
                for (const std::string& w : config_warnings)
                    if (w.rfind(std::string(r.key) + " ", 0) == 0 &&
                        std::find(config_twice.begin(), config_twice.end(), w) == config_twice.end())
                        naming.push_back(w);
                if (code == 'r') {
                    EXPECT_TRUE(err_prog);
                    EXPECT_NE(err_prog_mess.find(r.key), std::string::npos) << err_prog_mess;
                    // the value whole, as written
                    bool named = false;
                    for (std::size_t at = err_prog_mess.find(v); at != std::string::npos && !named;
                         at = err_prog_mess.find(v, at + 1)) {
                        auto part = [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)) || ch == '.'; };
                        const std::size_t end = at + v.size();
                        named = (at == 0 || !part(err_prog_mess[at - 1])) &&
                                (end == err_prog_mess.size() || !part(err_prog_mess[end]));
                    }
                    EXPECT_TRUE(named) << err_prog_mess;
                    continue;
                }
                EXPECT_FALSE(err_prog) << err_prog_mess;
                if (code == 't') {
                    EXPECT_EQ(naming, std::vector<std::string>{});
                    if (r.field) {
                        EXPECT_EQ(r.field(c), std::stod(v));
                    }
                } else {
                    EXPECT_EQ(naming.size(), 1u) << testing::PrintToString(config_warnings);
                    if (naming.size() != 1) continue;
                    EXPECT_EQ(naming[0].rfind(std::string(r.key) + " " + (r.key == std::string("NUM") ? "999 " : "") +
                                                  v + " ",
                                              0),
                              0u)
                        << naming[0];
                    if (r.field) {
                        EXPECT_EQ(r.field(c), double(float(r.def)));  // the fields are 4-byte
                    }
                }
            }
        }
}

// A value that does not read (a word, a number read in part, no value, a
// keyword glued to its value by a character no keyword holds) takes its
// default, or the defaults of its fixed-order line, and is said with what
// the run takes instead; a detector distance or pixel value that does not
// read refuses the configuration, as one no field holds does. In both
// readers and both builds.
TEST_F(TarvoChecks, ValuesThatDoNotReadAreSaid) {
    const struct {
        const char* name;
        bool keyword;
        std::string lines;  // keyword mode: after the base; fixed order: the whole file, "@" the folder
        std::vector<std::string> said;
        std::string refusal;  // "" for none
    } cases[] = {
        {"words", true, "MON abc\nCON x\nHOR 2.0mm\nWAV one\nPRI\n",
         {"MON abc cannot be read as a whole number: default 1000 used",
          "CON x cannot be read as a real: default 0.200 used", "HOR 2.0mm cannot be read as a real: default 0.000 used",
          "WAV one cannot be read as a real: the numors' wavelength used",
          "PRI cannot be read as a whole number: default 3 used"},
         ""},
        {"read in part", true, "MON 5e4x\nELL 150,\n", {"MON 5e4x cannot be read as a whole number: default 1000 used"},
         ""},
        {"glued", true, "HOR;2.0\nMON/500\n",
         {"HOR;2.0 is read as HOR without a value: a blank or a tab ends a keyword: default 0.000 used",
          "MON/500 is read as MON without a value: a blank or a tab ends a keyword: default 1000 used"},
         ""},
        {"a later line that reads", true, "MON abc\nMON 500\n", {}, ""},
        {"window, neighbours, blocks", true,
         "IJK 2 30 x 30 1 30\nNEA\n1 0 0 0 1 0 0 0 1 1 1\nUB_\n0.1 0 0\n0 abc 0\n0 0 0.1\nINS\n",
         {"IJK 2 30 x 30 1 30 cannot be read as 6 whole numbers: default 2 30 2 30 1 30 used",
          "NEA 1 0 0 0 1 0 0 0 1 1 1 cannot be read as 12, 15 or 18 reals: no neighbour vectors used",
          "UB_ 0 abc 0 cannot be read as 3 reals: the numors' UB matrix used", "INS gives no instrument name: default k5 used"},
         ""},
        {"distance", true, "DET far\n", {}, "DET: the sample-detector distance far cannot be read as a real."},
        {"distance glued", true, "DET;488\n", {},
         "DET;488 is read as DET without a value: a blank or a tab ends a keyword."},
        {"pixels", true, "NPI 32 32 two 2\n", {}, "NPI: the pixel counts and sizes 32 32 two 2 cannot be read as 4 numbers."},
        // fixed order: the line's value that does not read, and its defaults
        {"fixed line 1", false,
         "!NPIX 32 32 2.0 2.0\n0.3 abc 0.0 0 0\n300 4 1 0.8 0.2\n0 100 3 0\n2 30 2 30 1 30\n488 0 0 0 -1\nk12 @\n1000 1001\n",
         {"MON abc cannot be read as a whole number: the defaults of data line 1 used"}, ""},
        {"fixed line 2 in part", false,
         "!NPIX 32 32 2.0 2.0\n0.2 1000 0.0 0 0\n300 4x 1 0.8 0.2\n0 100 3 0\n2 30 2 30 1 30\n488 0 0 0 -1\nk12 @\n"
         "1000 1001\n",
         {"VOL 4x cannot be read as a real: the defaults of data line 2 used"}, ""},
        {"fixed detector line", false,
         "!NPIX 32 32 2.0 2.0\n0.2 1000 0.0 0 0\n300 4 1 0.8 0.2\n0 100 3 0\n2 30 2 30 1 30\n488 1.5 x 0 -1\nk12 @\n"
         "1000 1001\n",
         {"HOR x cannot be read as a real: the defaults of the detector line used"}, ""},
        {"fixed UB row", false,
         "!NPIX 32 32 2.0 2.0\n0.2 1000 0.0 0 0\n300 4 1 0.8 0.2\n0 100 3 0\n2 30 2 30 1 30\n488 0 0 0 -1\n0.1 0 0\n"
         "0 0.1 abc\n0 0 0.1\nk12 @\n1000 1001\n",
         {"UB_ 0 0.1 abc cannot be read as 3 reals: the numors' UB matrix used"}, ""},
        {"fixed pixels", false,
         "!NPIX 32 32 two 2.0\n0.2 1000 0.0 0 0\n300 4 1 0.8 0.2\n0 100 3 0\n2 30 2 30 1 30\n488 0 0 0 -1\nk12 @\n"
         "1000 1001\n",
         {}, "NPI: the pixel counts and sizes 32 32 two 2.0 cannot be read as 4 numbers."},
        // an indented comment is no data line
        {"fixed indented comment", false,
         "!NPIX 32 32 2.0 2.0\n  ! the monitor line\n0.2 1000 0.0 0 0\n300 4 1 0.8 0.2\n0 100 3 0\n2 30 2 30 1 30\n"
         "488 0 0 0 -1\nk12 @\n1000 1001\n",
         {}, ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        std::string text = k.keyword ? "TARVO\nINS k12\nDAT " + tmp + "\nNUM\n1000 1001\n" + k.lines : k.lines;
        if (const std::size_t at = text.find('@'); at != std::string::npos) text.replace(at, 1, tmp);
        Reset_Tarvo_State();
        Clear_Library_Error();
        TARVO_CONFIG_TYPE c = default_config;
        testing::internal::CaptureStdout();
        if (k.keyword)
            Read_Config_Keywords(tarvo_test::Lines(text), c);
        else
            Read_Config_Fixed(tarvo_test::Lines(text), c);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(err_prog, !k.refusal.empty()) << err_prog_mess;
        if (!k.refusal.empty()) {
            EXPECT_EQ(err_prog_mess, k.refusal);
            continue;
        }
        EXPECT_EQ(config_warnings, k.said);
        if (std::string(k.name) == "fixed indented comment") {
            EXPECT_EQ(c.monitor, 1000);
            EXPECT_EQ(c.weak_volume, 300.0f);
        }
    }
}
