// Folder lookup of the magnetic database: the caller's folder, the caller's
// variable, the working folder, VANTELO_DB, MERIDEX and, last, the suite's data
// folders; the failure message when none gives a folder.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "symmetry/vtlo_magnetic_database.h"

using namespace vtlo;
namespace fs = std::filesystem;

namespace {

// Checks the order in which Locate_Database_Folder tries its sources and the exact folder text it
// returns. The fixture builds a scratch tree, moves the process into it and clears the environment
// variables involved, so that each case sets up its own sources. One table then drives the lookup
// through its successes and failures, and two further tests cover long variable names and the
// readers that depend on the lookup. Working folder, environment, data-folder list and Lib_Error
// belong to the whole process, so these tests cannot run at the same time as others in one
// process.
const std::string Fail_Msg =
    " => The MERIDEX environment variable is not defined! \n"
    "    This is needed for localizing the data base: magnetic_data.txt\n"
    "    that should be within the %MERIDEX% directory";

// An empty optional removes the variable, while an empty or blank string defines it with that
// value. The cases need both, since unset and blank are separate rows.
void Set_Var(const char* name, const std::optional<std::string>& value) {
    if (value) {
        setenv(name, value->c_str(), 1);
    } else {
        unsetenv(name);
    }
}

// Creates the file or overwrites an existing one. A bare name lands in the current working folder,
// which the table test relies on.
void Touch(const fs::path& p) { std::ofstream(p) << "x\n"; }

// A scratch working folder with two data folders, one holding both database
// files and one holding none; the environment and the data-folder list are
// restored afterwards.
class Folder_Lookup : public ::testing::Test {
protected:
    // The old working folder and data-folder list are saved before anything changes, since
    // TearDown puts them back. The process id in the name keeps parallel test processes apart, and
    // remove_all clears a tree left by an earlier run with the same id.
    void SetUp() override {
        old_cwd_ = fs::current_path();
        old_folders_ = Mdb_Data_Folders();
        root_ = fs::temp_directory_path() / ("vtlo_mdb_lookup_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "work");
        fs::create_directories(root_ / "with");
        fs::create_directories(root_ / "without");
        Touch(root_ / "with" / "magnetic_data.txt");
        Touch(root_ / "with" / "magnetic_data.bin");
        fs::current_path(root_ / "work");
        // VTLO_TEST_MDB_UNDEFINED is cleared here and set by none of the tests, so it can serve as
        // the undefined variable in the table.
        for (const char* v : {"VANTELO_DB", "MERIDEX", "VTLO_TEST_MDB_VAR", "VTLO_TEST_MDB_UNDEFINED"}) {
            const char* x = getenv(v);
            // The value is copied into a string before unsetenv, because the pointer from getenv
            // need not stay valid once the variable is removed.
            saved_.push_back({v, x ? std::optional<std::string>(x) : std::nullopt});
            unsetenv(v);
        }
    }
    void TearDown() override {
        // The process leaves the scratch tree before the tree is deleted, otherwise its working
        // folder would vanish under it.
        fs::current_path(old_cwd_);
        fs::remove_all(root_);
        for (const auto& [name, value] : saved_) Set_Var(name.c_str(), value);
        Set_Mdb_Data_Folders(old_folders_);
    }
    std::string With() const { return (root_ / "with").string(); }
    std::string Without() const { return (root_ / "without").string(); }

    fs::path root_, old_cwd_;
    std::vector<std::string> old_folders_;
    // An empty optional records that the variable was not defined, so restoring it removes it
    // again instead of setting it to blank.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

struct Case {
    const char* name;
    // Empty means that the argument is not passed, which differs from a blank text: a blank folder
    // is still the caller's choice and gives "", even with VANTELO_DB set.
    std::optional<std::string> folder;
    std::optional<std::string> variable;
    std::optional<std::string> vantelo;
    std::optional<std::string> meridex;
    bool txt_in_work = false;  // "magnetic_data.txt" in the working folder
    int data = 0;              // data folders: 0 none, 1 [without], 2 [without, with]
    const char* file = "magnetic_data.txt";
    bool ok = true;
    std::string dir;           // expected folder ("@" stands for the data folder holding the file)
};

}  // namespace

TEST_F(Folder_Lookup, EveryPath) {
    const std::string long_folder = "/" + std::string(599, 'L');  // 600 characters
    // An expected "" means a path relative to the working folder. Trailing blanks are dropped and
    // a missing final slash is added, but leading blanks stay: "  /data/db  " gives "  /data/db/".
    // MERIDEX gets "/Databases/" appended as it stands, so "/opt/mx/" gives "/opt/mx//Databases/".
    // The folders named by arguments and variables are not created here, whereas a data folder
    // must hold the requested file to be taken.
    const std::vector<Case> cases = {
        {"folder without /", "/data/db", {}, "/v", "/m", false, 0, "magnetic_data.txt", true, "/data/db/"},
        {"folder with /", "/data/db/", {}, {}, {}, false, 0, "magnetic_data.txt", true, "/data/db/"},
        {"blank folder, VANTELO_DB set", "", {}, "/v", "/m", false, 0, "magnetic_data.txt", true, ""},
        {"all-blank folder", "    ", {}, "/v", "/m", false, 0, "magnetic_data.txt", true, ""},
        {"leading blanks kept", "  /data/db  ", {}, {}, {}, false, 0, "magnetic_data.txt", true, "  /data/db/"},
        {"folder wins over working folder", "/data", {}, {}, {}, true, 0, "magnetic_data.txt", true, "/data/"},
        {"600-character folder kept whole", long_folder, {}, {}, {}, false, 0, "magnetic_data.txt", true,
         long_folder + "/"},
        {"blank variable", {}, "   ", "/v", "/m", false, 0, "magnetic_data.txt", true, ""},
        {"variable defined", {}, "VTLO_TEST_MDB_VAR", "/v", "/m", false, 0, "magnetic_data.txt", true, "/var/db/"},
        {"variable undefined: MERIDEX", {}, "VTLO_TEST_MDB_UNDEFINED", "/v", "/m", false, 0, "magnetic_data.txt",
         true, "/m/Databases/"},
        {"variable given: working folder not consulted", {}, "VTLO_TEST_MDB_VAR", {}, {}, true, 0,
         "magnetic_data.txt", true, "/var/db/"},
        {"file in working folder", {}, {}, "/v", "/m", true, 0, "magnetic_data.txt", true, ""},
        {"VANTELO_DB without /", {}, {}, "/srv/db", "/m", false, 0, "magnetic_data.txt", true, "/srv/db/"},
        {"VANTELO_DB with /", {}, {}, "/srv/db/", {}, false, 0, "magnetic_data.txt", true, "/srv/db/"},
        {"VANTELO_DB trailing blanks", {}, {}, "/srv/db  ", {}, false, 0, "magnetic_data.txt", true, "/srv/db/"},
        {"VANTELO_DB blank: MERIDEX", {}, {}, "   ", "/opt/mx", false, 0, "magnetic_data.txt", true,
         "/opt/mx/Databases/"},
        {"MERIDEX with /", {}, {}, {}, "/opt/mx/", false, 0, "magnetic_data.txt", true, "/opt/mx//Databases/"},
        {"variables win over data folder", {}, {}, "/srv/db", {}, false, 2, "magnetic_data.txt", true, "/srv/db/"},
        {"both unset: data folder", {}, {}, {}, {}, false, 2, "magnetic_data.txt", true, "@"},
        {"both blank: data folder", {}, {}, "  ", " ", false, 2, "magnetic_data.txt", true, "@"},
        {"variable undefined, MERIDEX unset: data folder", {}, "VTLO_TEST_MDB_UNDEFINED", {}, {}, false, 2,
         "magnetic_data.txt", true, "@"},
        {"both unset: data folder lacks the file", {}, {}, {}, {}, false, 1, "magnetic_data.txt", false, ""},
        {"both unset: no data folder", {}, {}, {}, {}, false, 0, "magnetic_data.txt", false, ""},
        {"binary: text file in working folder does not count", {}, {}, "/v", {}, true, 0, "magnetic_data.bin",
         true, "/v/"},
        {"binary: data folder", {}, {}, {}, {}, false, 2, "magnetic_data.bin", true, "@"},
        {"binary: failure names the text file", {}, {}, {}, {}, false, 1, "magnetic_data.bin", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Set_Var("VANTELO_DB", c.vantelo);
        Set_Var("MERIDEX", c.meridex);
        Set_Var("VTLO_TEST_MDB_VAR", std::string("/var/db"));
        // Both branches are needed because the rows share one working folder, and a file made for
        // an earlier row would decide a later one. Removing a file that is not there is no error.
        if (c.txt_in_work) {
            Touch("magnetic_data.txt");
        } else {
            fs::remove("magnetic_data.txt");
        }
        if (c.data == 0) Set_Mdb_Data_Folders({});
        if (c.data == 1) Set_Mdb_Data_Folders({Without()});
        // The folder without the files comes first, so a match shows that the search goes on past
        // it.
        if (c.data == 2) Set_Mdb_Data_Folders({Without(), With()});
        Clear_Error();
        // A leftover text in the output shows whether the call really sets it: the failing rows
        // expect "" and not "stale".
        std::string dir = "stale";
        // The view points into the table's own string, which outlives the call.
        const std::optional<std::string_view> folder =
            c.folder ? std::optional<std::string_view>(*c.folder) : std::nullopt;
        const std::optional<std::string_view> variable =
            c.variable ? std::optional<std::string_view>(*c.variable) : std::nullopt;
        const bool ok = Locate_Database_Folder(folder, variable, c.file, dir);
        EXPECT_EQ(ok, c.ok);
        EXPECT_FALSE(Lib_Error.flag);
        if (c.ok) {
            EXPECT_EQ(dir, c.dir == "@" ? With() + "/" : c.dir);
            EXPECT_EQ(Lib_Error.ierr, 0);
        } else {
            EXPECT_EQ(dir, "");
            EXPECT_EQ(Lib_Error.ierr, 1);
            EXPECT_EQ(Lib_Error.msg, Fail_Msg);
        }
    }
}

// A variable name is held in a 40-character field: a longer name is cut.
TEST_F(Folder_Lookup, VariableNameCutTo40) {
    // The prefix has 14 characters, and 26 more make 40.
    const std::string name40 = "VTLO_TEST_MDB_" + std::string(26, 'N');
    ASSERT_EQ(name40.size(), 40u);
    setenv(name40.c_str(), "/cut/db", 1);
    std::string dir;
    Clear_Error();
    // The name passed has 45 characters and is itself not defined. The folder can come from this
    // variable only if the last five are dropped.
    EXPECT_TRUE(Locate_Database_Folder(std::nullopt, name40 + "EXTRA", "magnetic_data.txt", dir));
    EXPECT_EQ(dir, "/cut/db/");
    // This name is not in the fixture's saved list, so the test removes it itself.
    unsetenv(name40.c_str());
}

// The readers stop at the lookup's failure: nothing is opened, the state stays.
TEST_F(Folder_Lookup, ReadersStopAtLookupFailure) {
    // SetUp has cleared the variables and the working folder is empty, so this folder without
    // files is the last source left and the lookup must fail.
    Set_Mdb_Data_Folders({Without()});
    // Starting from a released database gives the checks for "not loaded" below their meaning.
    Deallocate_Magnetic_DBase();
    Read_Magnetic_Data();
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_EQ(Lib_Error.msg, Fail_Msg);
    EXPECT_FALSE(mdb_loaded());
    Read_Magnetic_Binary();
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_EQ(Lib_Error.msg, Fail_Msg);
    EXPECT_FALSE(mdb_loaded());
}
