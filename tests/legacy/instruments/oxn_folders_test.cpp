// The older instrument module's data root, temporary, instrument and
// geometry folders, on a temporary tree with the environment set inside the
// tests.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"
#include "tests/support/held_text.h"
#include "tests/support/temp_dir.h"

using namespace vtlo_legacy;
using test_support::Held_Trimmed;
namespace fs = std::filesystem;

namespace {

// Runs the folder setters against a temporary tree and then reads the module's globals: the folder
// names with their closing separator, the flags that say whether they exist, and the error flag
// with its message. These globals outlive a test, so the tests plant values first and compare
// afterwards. Env puts environment variables back at the end of a test, and Tree supplies the real
// folders. The setters that read the environment leave the error state alone, while those given a
// folder or an instrument name write it.
std::string Message() { return std::string(Instrm_Error_Message.Trimmed()); }

// Sets or unsets environment variables for one test, restoring them after.
class Env {
public:
    ~Env() {
        // newest first, so that each variable ends as it was before the test
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            const auto& [name, value] = *it;
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    }
    void Set(const std::string& name, std::optional<std::string> value) {
        // getenv points into the environment, which setenv may overwrite, so the old value is
        // copied into saved_ before the change.
        const char* old = std::getenv(name.c_str());
        // Saved at every call, even for a name set before. With TEMP unset at the start and then
        // set to a and b, the list holds "unset", then a; undoing from the end puts back a first
        // and unsets TEMP last.
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value) ::setenv(name.c_str(), value->c_str(), 1);
        else ::unsetenv(name.c_str());
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A tree with data/, data/k21/, 183/k21/ and geometry/.
struct Tree {
    // Declared before root, which is built from its path: members are initialised in the order
    // they are declared.
    test_support::Temp_Dir dir{"vtlo_oxn_folders_"};
    std::string root = dir.path.string() + "/";
    Tree() {
        for (const char* d : {"data/k21", "183/k21", "geometry"}) fs::create_directories(dir.path / d);
    }
};

}  // namespace

TEST(OxnFolders, DataRootFromTheCaller) {
    Tree t;
    struct Case {
        std::string text, folder;
        bool exists;
        std::string message;
    };
    const std::string missing = t.root + "nothere";
    // A separator is added when the trimmed text has none, and a closing backslash counts as one.
    // Blank text gives a blank folder that counts as existing, without an error; a missing folder
    // keeps its name.
    const std::vector<Case> cases = {
        {t.root + "data", t.root + "data/", true, ""},
        {t.root + "data/", t.root + "data/", true, ""},
        {t.root + "data/   ", t.root + "data/", true, ""},
        {t.root + "data\\", t.root + "data\\", true, ""},
        {"", "", true, ""},
        {"    ", "", true, ""},
        {missing, missing + "/", false, "The OXN directory: '" + missing + "/' doesn't exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.text + "'");
        Legacy_Set_Instrm_Error("an earlier failure");
        // Planted as the opposite of what the case expects, so a setter that left the flag alone
        // would fail the check below.
        OXN_Dir_Exists = !c.exists;
        Legacy_Set_OXN_Directory(c.text);
        EXPECT_EQ(OXN_Directory, c.folder);
        EXPECT_EQ(OXN_Dir_Exists, c.exists);
        EXPECT_EQ(Instrm_Error, !c.message.empty());
        EXPECT_EQ(Message(), Held_Trimmed(c.message, Instrm_Message_Length));  // as the module's message holds it
    }
}

TEST(OxnFolders, DataRootAndTemporaryFolderFromTheEnvironment) {
    Tree t;
    Env env;
    Legacy_Set_Instrm_Error("untouched");
    env.Set("OXNDATA", t.root + "data");
    Legacy_Set_Root_Directory();
    EXPECT_EQ(OXN_Directory, t.root + "data/");
    EXPECT_TRUE(OXN_Dir_Exists);
    // Unset and blank lead to the same default folder. Whether that exists depends on the machine,
    // so the flag is compared with the disk.
    for (std::optional<std::string> unset : {std::optional<std::string>(), std::optional<std::string>("  ")}) {
        env.Set("OXNDATA", unset);
        Legacy_Set_Root_Directory();
        EXPECT_EQ(OXN_Directory, Legacy_Default_OXN_Directory());
        EXPECT_EQ(OXN_Dir_Exists, fs::is_directory(Legacy_Default_OXN_Directory()));
    }

    // The three are set at once and then removed one by one, which shows the order: TEMP, then
    // TMP, then USERPROFILE.
    env.Set("TEMP", t.root + "geometry");
    env.Set("TMP", t.root + "data");
    env.Set("USERPROFILE", t.root + "183");
    Legacy_Set_Temp_Directory();
    EXPECT_EQ(Temp_Directory, t.root + "geometry/");
    EXPECT_TRUE(Temp_Dir_Exists);
    env.Set("TEMP", std::nullopt);
    Legacy_Set_Temp_Directory();
    EXPECT_EQ(Temp_Directory, t.root + "data/");
    env.Set("TMP", std::nullopt);
    Legacy_Set_Temp_Directory();
    EXPECT_EQ(Temp_Directory, t.root + "183/");
    env.Set("USERPROFILE", std::nullopt);
    // A folder named by TEMP is taken even when it is missing: its name stays and the flag turns
    // false.
    env.Set("TEMP", t.root + "nothere");
    Legacy_Set_Temp_Directory();
    EXPECT_EQ(Temp_Directory, t.root + "nothere/");
    EXPECT_FALSE(Temp_Dir_Exists);
    // none of the three: the system's temporary folder
    env.Set("TEMP", std::nullopt);
    // Asked after TEMP and TMP are gone, because the standard library may look at such variables
    // itself. The path may come with or without a closing separator.
    std::string sys = fs::temp_directory_path().string();
    if (sys.back() != '/') sys += '/';
    Legacy_Set_Temp_Directory();
    EXPECT_EQ(Temp_Directory, sys);
    EXPECT_TRUE(Temp_Dir_Exists);

    env.Set("OXNDATA", t.root + "183");
    env.Set("TEMP", t.root + "data");
    Legacy_Set_Data_Directories();
    EXPECT_EQ(OXN_Directory, t.root + "183/");
    EXPECT_EQ(Temp_Directory, t.root + "data/");
    EXPECT_TRUE(OXN_Dir_Exists && Temp_Dir_Exists);
    // the environment routines report nothing
    EXPECT_TRUE(Instrm_Error);
    EXPECT_EQ(Message(), "untouched");
}

TEST(OxnFolders, InstrumentFolder) {
    Tree t;
    using O = std::optional<std::string>;
    using N = std::optional<int32_t>;
    struct Case {
        const char* what;
        O working_dir, instrument;
        N year, cycle;
        std::string folder;  // Instrm_Directory afterwards
        bool exists;         // its flag afterwards
        std::string message;
    };
    const std::string work = t.root + "geometry";
    // With both year and cycle the folder is root, label, instrument: 2018 and 3 give 183/k21/.
    // With one of them missing, data/ takes the label's place. A working folder goes before the
    // instrument name. A folder that is not on disk blanks Instrm_Directory, an empty or absent
    // instrument name leaves the previous one, and a blank working folder blanks the name but
    // leaves the flag true.
    const std::vector<Case> cases = {
        {"year 2018, cycle 3", {}, "k21", 2018, 3, t.root + "183/k21/", true, ""},
        {"year 18, cycle 3", {}, "k21  ", 18, 3, t.root + "183/k21/", true, ""},
        {"year alone", {}, "k21", 2018, {}, t.root + "data/k21/", true, ""},
        {"cycle alone", {}, "k21", {}, 3, t.root + "data/k21/", true, ""},
        {"working folder and instrument", work, "k21", 2018, 3, work + "/", true, ""},
        {"working folder with its separator", work + "/", {}, {}, {}, work + "/", true, ""},
        {"letter case of the name kept", {}, "K21", {}, {}, "", false,
         "The INSTRM directory: '" + t.root + "data/K21/' doesn't exist"},
        {"year 10000", {}, "k21", 10000, 3, "", false, "The INSTRM directory: '" + t.root + "**3/k21/' doesn't exist"},
        {"missing working folder", t.root + "none", {}, {}, {}, "", false,
         "The INSTRM directory: '" + t.root + "none/' doesn't exist"},
        {"empty working folder", "  ", "k21", {}, {}, "", true, "Provided working directory string is empty"},
        {"empty instrument name", {}, "", 2018, 3, "previous/", true, "An instrument name must be at least provided"},
        {"neither", {}, {}, 2018, 3, "previous/", true,
         "A working directory or an instrument name must be at least provided."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OXN_Directory = t.root;
        OXN_Dir_Exists = false;  // taken whatever its flag says
        // Planted values tell a global that was left alone from one that was written: "previous/"
        // survives in the cases that end before a folder is formed.
        Instrm_Directory = "previous/";
        Instrm_Directory_Exists = true;
        Legacy_Set_Instrm_Error("an earlier failure");
        // The views point into the strings of c, which lives through the call. An absent optional
        // stays absent, which is not the same as an empty string.
        const std::optional<std::string_view> w = c.working_dir, i = c.instrument;
        Legacy_Set_Instrm_Directory(w, i, c.year, c.cycle);
        EXPECT_EQ(Instrm_Directory, c.folder);
        EXPECT_EQ(Instrm_Directory_Exists, c.exists);
        EXPECT_EQ(Instrm_Error, !c.message.empty());
        EXPECT_EQ(Message(), Held_Trimmed(c.message, Instrm_Message_Length));  // as the module's message holds it
    }
}

TEST(OxnFolders, InstrumentFolderBelowABlankRootIsRelative) {
    Tree t;
    const fs::path here = fs::current_path();
    // The working folder belongs to the whole process; it is moved to the tree so that the
    // relative 183/k21/ can be found on disk.
    fs::current_path(t.dir.path);
    Legacy_Set_OXN_Directory("");
    Legacy_Set_Instrm_Directory(std::nullopt, "k21", 2018, 3);
    EXPECT_EQ(Instrm_Directory, "183/k21/");
    EXPECT_TRUE(Instrm_Directory_Exists);
    EXPECT_FALSE(Instrm_Error);
    // Restored before t is destroyed. The checks above are EXPECT, which go on after a failure, so
    // this line is still reached.
    fs::current_path(here);
}

TEST(OxnFolders, GeometryFolder) {
    Tree t;
    // without a folder: blank, counted as existing, the error state untouched
    Legacy_Set_Instrm_Error("untouched");
    Instrm_Geometry_Directory = "x/";
    Instrm_Geometry_Directory_Exists = false;
    Legacy_Set_Instrm_Geometry_Directory();
    EXPECT_EQ(Instrm_Geometry_Directory, "");
    EXPECT_TRUE(Instrm_Geometry_Directory_Exists);
    EXPECT_TRUE(Instrm_Error);
    EXPECT_EQ(Message(), "untouched");
    // an existing folder clears it
    Legacy_Set_Instrm_Geometry_Directory(t.root + "geometry");
    EXPECT_EQ(Instrm_Geometry_Directory, t.root + "geometry/");
    EXPECT_TRUE(Instrm_Geometry_Directory_Exists);
    EXPECT_FALSE(Instrm_Error);
    EXPECT_EQ(Message(), "");
    // a missing one is blanked
    for (const std::string& missing : {t.root + "nothere", std::string()}) {
        // An empty string counts as a missing folder here, unlike a call without an argument.
        Legacy_Set_Instrm_Geometry_Directory(missing);
        EXPECT_EQ(Instrm_Geometry_Directory, "");
        EXPECT_FALSE(Instrm_Geometry_Directory_Exists);
        EXPECT_TRUE(Instrm_Error);
        EXPECT_EQ(Message(), "The INSTRM Geometry directory doesn't exist, current directory assumed");
    }
}
