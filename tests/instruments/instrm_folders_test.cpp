// The data root, temporary, instrument and instrument-geometry folders, with
// the environment variables set and unset inside the tests.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "foundation/vtlo_globals.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "tests/instruments/instrm_fixture.h"
#include "tests/support/held_text.h"

using namespace vtlo;
using instrm_test::Instrm_Test;

namespace {

// Sets or unsets variables for one test and puts the old values back.
class Env_Guard {
public:
    // Only the first call for a name saves the old value. The tests set the same variable again in
    // each loop pass, and saving every time would replace the original by a test value.
    void Set(const std::string& name, const std::optional<std::string>& value) {
        if (!saved_.count(name)) {
            // The text is copied into a string at once because the pointer from getenv may become
            // invalid when setenv or unsetenv changes the variable.
            const char* old = ::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        // nullopt removes the variable, while an empty string leaves it defined but empty. The
        // tests use both.
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    // Restoring in the destructor also covers a test that returns early from a failed ASSERT. A
    // variable that did not exist before is removed again, not left empty.
    ~Env_Guard() {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

private:
    // A nullopt value means that the variable was not set before; a name without an entry was
    // never touched.
    std::map<std::string, std::optional<std::string>> saved_;
};

// The inherited SetUp resets the instrument, the orientation and the error record but not the
// folder variables or their flags. These carry over between tests in one process, so each test has
// to set the folders it relies on.
class Folder_Test : public Instrm_Test {
protected:
    // An existing folder inside the test folder, its name without a final "/".
    std::string Folder(const std::string& name) {
        // Missing parents are created too and an existing folder is accepted, so a nested name
        // such as "root/234/k5" works in one call.
        std::filesystem::create_directories(dir_ / name);
        return (dir_ / name).string();
    }
    // msg names a folder under the temporary folder: compared as the record holds it
    void Expect_Error(const std::string& msg) {
        EXPECT_EQ(Lib_Error.ierr, 1);
        EXPECT_TRUE(Lib_Error.flag);
        EXPECT_EQ(Lib_Error.msg, test_support::Held(msg, Err_Text_Len));
    }
    void Expect_No_Error() {
        EXPECT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
        EXPECT_FALSE(Lib_Error.flag);
    }
};

}  // namespace

// Runs first: the state of the module before any setter.
TEST_F(Folder_Test, InitialState) {
    // The data root and the temporary folder both start from the same default, with their flags
    // false because no setter has checked it yet.
    EXPECT_EQ(Default_OXN_Directory().back(), '/');
    EXPECT_EQ(OXN_Directory, Default_OXN_Directory());
    EXPECT_EQ(Temp_Directory, Default_OXN_Directory());
    EXPECT_FALSE(OXN_Directory_Set);
    EXPECT_FALSE(Temp_Directory_Set);
    EXPECT_EQ(Instrm_Directory, "");
    EXPECT_FALSE(Instrm_Directory_Set);
    EXPECT_EQ(Instrm_Geometry_Directory, "");
    EXPECT_FALSE(Instrm_Geometry_Directory_Set);
    // the instrument folder builds on the initial root
    Set_Instrm_Directory(std::nullopt, "k5", 2023, 4);
    // Year 2023 and cycle 4 give the subfolder "234": the last two digits of the year followed by
    // the cycle.
    Expect_Error("The INSTRM directory: '" + Default_OXN_Directory() + "234/k5/' doesn't exist");
    EXPECT_EQ(Instrm_Directory, "");
}

// Trailing blanks are dropped and a "/" is added unless the name already ends in a separator. A
// blank name is accepted as well: it is stored as empty text and the flag becomes true.
TEST_F(Folder_Test, OxnDirectory) {
    const std::string data = Folder("data");
    const struct {
        std::string dir, stored;
        bool set;
    } cases[] = {
        {data, data + "/", true},
        {data + "/", data + "/", true},
        {data + "   ", data + "/", true},
        {data + "\\", data + "\\", true},  // a final "\" is kept and names the same folder
        {"", "", true},
        {"    ", "", true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE("'" + k.dir + "'");
        // The old error is planted so that the check below proves that a successful call clears
        // the record.
        Set_Error(1, "old error");
        Set_OXN_Directory(k.dir);
        EXPECT_EQ(OXN_Directory, k.stored);
        EXPECT_EQ(OXN_Directory_Set, k.set);
        if (k.set) Expect_No_Error();
    }
    const std::string missing = Path("missing");
    Set_OXN_Directory(missing);
    // The name is stored although the folder does not exist, so only OXN_Directory_Set tells
    // whether it can be used. The instrument folder behaves differently and is blanked on failure.
    EXPECT_EQ(OXN_Directory, missing + "/");
    EXPECT_FALSE(OXN_Directory_Set);
    Expect_Error("The OXN directory: '" + missing + "/' doesn't exist");
    // a name longer than 512 characters is kept whole
    const std::string long_name = "/" + std::string(600, 'x');
    Set_OXN_Directory(long_name);
    EXPECT_EQ(OXN_Directory, long_name + "/");
}

// An unset or blank OXNDATA falls back to the default root. A name that does not exist does not:
// it is stored with the flag false. For the default the expected flag is worked out at run time,
// since that folder may or may not exist on the machine.
TEST_F(Folder_Test, DataRootFromTheEnvironment) {
    Env_Guard env;
    const std::string data = Folder("oxndata");
    const struct {
        std::optional<std::string> oxndata;
        std::string root;
        bool set;
    } cases[] = {
        {data, data + "/", true},
        {data + "/", data + "/", true},
        {Path("none"), Path("none") + "/", false},
        {std::nullopt, Default_OXN_Directory(), std::filesystem::is_directory(Default_OXN_Directory())},
        {"   ", Default_OXN_Directory(), std::filesystem::is_directory(Default_OXN_Directory())},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.oxndata.value_or("(unset)"));
        env.Set("OXNDATA", k.oxndata);
        // Starting from an empty record shows that the setter itself stays silent, even for the
        // folder that does not exist.
        Clear_Error();
        Set_Data_Root_Directory();
        EXPECT_EQ(OXN_Directory, k.root);
        EXPECT_EQ(OXN_Directory_Set, k.set);
        Expect_No_Error();  // the environment setters report nothing
    }
}

// The variables are tried in the order TEMP, TMP, USERPROFILE, then the system's temporary folder,
// and a blank value counts as unset. The first one with text decides: a TEMP naming a missing
// folder is stored with the flag false, although TMP names a good one.
TEST_F(Folder_Test, TemporaryFolderFromTheEnvironment) {
    Env_Guard env;
    const std::string t1 = Folder("temp"), t2 = Folder("tmp"), t3 = Folder("profile");
    // Taken before the loop changes the environment, because temp_directory_path itself looks at
    // variables such as TMP on POSIX systems.
    std::string system_temp = std::filesystem::temp_directory_path().string();
    if (system_temp.back() != '/') system_temp += '/';
    using Opt = std::optional<std::string>;
    const struct {
        Opt temp, tmp, profile;
        std::string folder;
        bool set;
    } cases[] = {
        {t1, t2, t3, t1 + "/", true},
        {std::nullopt, t2, t3, t2 + "/", true},
        {"  ", "", t3 + "/", t3 + "/", true},
        {std::nullopt, std::nullopt, std::nullopt, system_temp, true},
        {Path("gone"), t2, t3, Path("gone") + "/", false},
    };
    for (const auto& k : cases) {
        env.Set("TEMP", k.temp);
        env.Set("TMP", k.tmp);
        env.Set("USERPROFILE", k.profile);
        Clear_Error();
        Set_Temp_Directory();
        EXPECT_EQ(Temp_Directory, k.folder);
        EXPECT_EQ(Temp_Directory_Set, k.set);
        Expect_No_Error();
    }
    // both together
    env.Set("OXNDATA", t1);
    env.Set("TEMP", std::nullopt);
    env.Set("TMP", t2);
    // One call has to do the work of both setters: the root comes from OXNDATA and, with TEMP
    // unset, the temporary folder from TMP.
    Set_Data_Directories();
    EXPECT_EQ(OXN_Directory, t1 + "/");
    EXPECT_TRUE(OXN_Directory_Set);
    EXPECT_EQ(Temp_Directory, t2 + "/");
    EXPECT_TRUE(Temp_Directory_Set);
}

// A working folder takes precedence over the instrument name, year and cycle. Without one the path
// is root, subfolder and instrument, where the subfolder is built from year and cycle only when
// both are given and is "data" otherwise.
TEST_F(Folder_Test, InstrumentDirectory) {
    const std::string root = Folder("root") + "/";
    // Only these two instrument folders exist, so the case that leads to "000/k5" must fail while
    // the others succeed.
    Folder("root/234/k5");
    Folder("root/data/k5");
    const std::string work = Folder("work");
    // Kept in a named variable because the table holds string_view members, which do not own their
    // text; a temporary string there would be gone before the loop reads it.
    const std::string work_sep = work + "/  ";
    Set_OXN_Directory(root);
    ASSERT_TRUE(OXN_Directory_Set);
    using OS = std::optional<std::string_view>;
    using OI = std::optional<int32_t>;
    const struct {
        const char* label;
        OS working;
        OS instrm;
        OI year, cycle;
        std::string folder;
    } cases[] = {
        {"year and cycle", std::nullopt, "k5", 2023, 4, root + "234/k5/"},
        {"two-digit year", std::nullopt, "k5", 23, 4, root + "234/k5/"},
        {"year 0 cycle 0 gives 000", std::nullopt, "k5", 0, 0, root + "000/k5/"},
        {"year only", std::nullopt, "k5", 2023, std::nullopt, root + "data/k5/"},
        {"cycle only", std::nullopt, "k5  ", std::nullopt, 4, root + "data/k5/"},
        {"working folder alone", work, "k5", 2023, 4, work + "/"},
        {"working folder with separator", work_sep, std::nullopt, std::nullopt, std::nullopt, work + "/"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        Set_Error(1, "old error");
        Set_Instrm_Directory(k.working, k.instrm, k.year, k.cycle);
        // Year 0 and cycle 0 are valid input and not taken as absent; the call fails only because
        // "000/k5" was not created. Comparing with a std::string compares the text and not the
        // pointers.
        if (k.label == std::string("year 0 cycle 0 gives 000")) {
            Expect_Error("The INSTRM directory: '" + k.folder + "' doesn't exist");
            EXPECT_EQ(Instrm_Directory, "");
            EXPECT_FALSE(Instrm_Directory_Set);
            continue;
        }
        Expect_No_Error();
        EXPECT_EQ(Instrm_Directory, k.folder);
        EXPECT_TRUE(Instrm_Directory_Set);
    }
}

// Bad arguments leave the previous folder in place, except a blank working folder, which empties
// it. In these cases the flag keeps its earlier value, so it can be true while Instrm_Directory is
// empty.
TEST_F(Folder_Test, InstrumentDirectoryErrors) {
    const std::string work = Folder("work");
    using OS = std::optional<std::string_view>;
    using OI = std::optional<int32_t>;
    const struct {
        const char* label;
        OS working;
        OS instrm;
        OI year, cycle;
        std::string msg;
        bool blanks_folder;
    } cases[] = {
        {"blank working folder", "   ", "k5", std::nullopt, std::nullopt, "Provided working directory string is empty",
         true},
        {"nothing given", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
         "A working directory or an instrument name must be at least provided.", false},
        {"blank instrument", std::nullopt, "  ", 2023, 4, "An instrument name must be at least provided", false},
        {"year above 9999", std::nullopt, "k5", 10000, 4, "Invalid year or cycle for the instrument directory", false},
        {"negative year", std::nullopt, "k5", -1, 4, "Invalid year or cycle for the instrument directory", false},
        {"cycle 10", std::nullopt, "k5", 2023, 10, "Invalid year or cycle for the instrument directory", false},
        {"negative cycle", std::nullopt, "k5", 2023, -1, "Invalid year or cycle for the instrument directory", false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        // A valid folder is set again before each case, so that a kept folder can be told from a
        // blanked one.
        Set_Instrm_Directory(work);
        ASSERT_TRUE(Instrm_Directory_Set);
        Set_Instrm_Directory(k.working, k.instrm, k.year, k.cycle);
        Expect_Error(k.msg);
        EXPECT_EQ(Instrm_Directory, k.blanks_folder ? "" : work + "/");
        EXPECT_TRUE(Instrm_Directory_Set);  // the flag is never touched by these
    }
    // Here the argument is well formed but the folder is missing. Unlike the cases above, this
    // both blanks the folder and clears the flag.
    Set_Instrm_Directory(Path("absent"));
    Expect_Error("The INSTRM directory: '" + Path("absent") + "/' doesn't exist");
    EXPECT_EQ(Instrm_Directory, "");
    EXPECT_FALSE(Instrm_Directory_Set);
}

TEST_F(Folder_Test, GeometryDirectory) {
    const std::string geo = Folder("geometry");
    Set_Error(1, "kept");
    // Without an argument the folder becomes empty and the flag true, but an earlier error stays.
    // Passing a blank string further down gives the same folder and flag and also clears the
    // error.
    Set_Instrm_Geometry_Directory();
    EXPECT_EQ(Instrm_Geometry_Directory, "");
    EXPECT_TRUE(Instrm_Geometry_Directory_Set);
    EXPECT_EQ(Lib_Error.msg, "kept");  // the error record is left as it is

    Set_Instrm_Geometry_Directory(geo);
    Expect_No_Error();
    EXPECT_EQ(Instrm_Geometry_Directory, geo + "/");
    EXPECT_TRUE(Instrm_Geometry_Directory_Set);

    // a blank folder is the working folder
    Set_Error(1, "old");
    Set_Instrm_Geometry_Directory("  ");
    Expect_No_Error();
    EXPECT_EQ(Instrm_Geometry_Directory, "");
    EXPECT_TRUE(Instrm_Geometry_Directory_Set);

    // A missing folder falls back to the empty name, the same text as for the working folder. Only
    // the false flag and the error tell the two apart.
    Set_Instrm_Geometry_Directory(Path("nowhere"));
    Expect_Error("The INSTRM Geometry directory doesn't exist, current directory assumed");
    EXPECT_EQ(Instrm_Geometry_Directory, "");
    EXPECT_FALSE(Instrm_Geometry_Directory_Set);
}
