// Location of numor files in the data tree and the unpacking of ".Z" copies.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/vtlo_globals.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "runtime/vtlo_platform.h"
#include "tests/support/numor_tree.h"

using namespace vtlo;
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, the same as an empty file, so callers
// compare against text that is not empty.
std::string slurp(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void put(const std::string& p, const std::string& text) { test_support::Put_File(p, text); }

class NumorLocation : public test_support::Numor_Tree_Test {
protected:
    void SetUp() override { Make_Tree("vtlo_loc_"); }
    void TearDown() override { Drop_Tree(); }
    // The path starts as "junk", so an empty result proves that Get_Numor_Path cleared it instead
    // of leaving it alone. The year and cycle come last here, but before the found pointer in the
    // call.
    std::string locate(int32_t numor, std::string_view inst, std::string* found, std::optional<int32_t> y = {},
                       std::optional<int32_t> c = {}) {
        std::string path = "junk";
        Get_Numor_Path(numor, inst, path, y, c, found);
        return path;
    }
};

// All four candidates exist at the start, and deleting each winner uncovers the next. The order is
// the folder of the given year and cycle, then data, then data-1, then the walk back through the
// cycle folders.
TEST_F(NumorLocation, CandidateOrder) {
    const std::string cyc = root + "234/k21/k21_0/001234";
    const std::string data = root + "data/k21/k21_0/001234";
    const std::string data1 = root + "data-1/k21/k21_0/001234";
    const std::string walk = root + "237/k21/k21_0/001234";
    for (const auto& p : {cyc, data, data1, walk}) put(p, p);
    std::string found;
    // Year 23 and cycle 4 join to the folder name 234. Leading blanks and upper case in the
    // instrument name do not matter.
    EXPECT_EQ(locate(1234, "  k21", &found, 23, 4), cyc);
    EXPECT_EQ(found, cyc);
    EXPECT_EQ(locate(1234, "K21", &found, 2023, 4), cyc);  // four-digit year
    EXPECT_EQ(locate(1234, "K21", &found, 23), data);        // year alone: no cycle folder
    fs::remove(data);
    EXPECT_EQ(locate(1234, "K21", &found), data1);
    fs::remove(data1);
    EXPECT_EQ(locate(1234, "K21", &found), walk);  // 247 ... 241, then 237 across the year boundary
    fs::remove(walk);
    EXPECT_EQ(locate(1234, "K21", &found), cyc);  // the explicit folder, met again in the walk
    fs::remove(cyc);
    EXPECT_EQ(locate(1234, "K21", &found), "");
    EXPECT_EQ(found, "");
    // File names have six digits, so 1000000 does not fit, and negative numbers are refused too.
    EXPECT_EQ(locate(-1, "K21", &found), "");
    EXPECT_EQ(locate(1000000, "K21", &found), "");
}

TEST_F(NumorLocation, SubFolders) {
    struct Case {
        int32_t numor;
        const char* inst;
        const char* rel;
    };
    // Where there is a numbered subfolder, its digit is the ten-thousands digit of the numor:
    // 234567 goes to k18_3 and 12345 to k21_1. K12, K21_HB and the long name have no such level,
    // and the long name is cut to eight characters.
    const Case cases[] = {
        {12345, "K21", "data/k21/k21_1/012345"}, {12345, "K12", "data/k12/012345"},
        {5, "K21_HB", "data/k21_hb/000005"},     {5, "k2e", "data/k2e/k2e_0/000005"},
        {234567, "K18", "data/k18/k18_3/234567"}, {7, "LONGNAMEXYZ", "data/longname/000007"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inst);
        put(root + c.rel, "x");
        std::string found;
        EXPECT_EQ(locate(c.numor, c.inst, &found), root + c.rel);
    }
}

// The label is two year digits followed by a cycle from 7 down to 1. Passing true starts again at
// the clock year, omitting the flag steps back one cycle, and passing false returns the current
// label without moving. The position is kept between calls, so their order matters.
TEST_F(NumorLocation, CycleLabels) {
    std::string label;
    Set_Cycle_Clock_Year(2024);
    Get_Cycle_Label(label, true);
    EXPECT_EQ(label, "247");
    std::vector<std::string> got;
    for (int i = 0; i < 8; ++i) {
        Get_Cycle_Label(label);
        got.push_back(label);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"246", "245", "244", "243", "242", "241", "237", "236"}));
    Get_Cycle_Label(label, false);
    EXPECT_EQ(label, "236");

    Set_Cycle_Clock_Year(2000);
    Get_Cycle_Label(label, true);
    // Six steps lead from 007 to 001, and the next one crosses the century to 997.
    for (int i = 0; i < 6; ++i) Get_Cycle_Label(label);
    EXPECT_EQ(label, "001");
    Get_Cycle_Label(label);
    EXPECT_EQ(label, "997");

    Set_Cycle_Clock_Year(2072);
    Get_Cycle_Label(label, true);
    EXPECT_EQ(label, "");
    // The folder exists, so the empty result below shows that the search skips it, not that the
    // file is absent.
    put(root + "721/k5/k5_0/000001", "x");
    std::string found;
    EXPECT_EQ(locate(1, "K5", &found), "");  // no cycle folder searched in 2072

    Set_Cycle_Clock_Year(2073);
    int n = 0;
    // An empty label ends the walk. Starting in 2073 it stops after that year's seven cycles,
    // because 2072 yields no label.
    for (Get_Cycle_Label(label, true); !label.empty(); Get_Cycle_Label(label)) ++n;
    EXPECT_EQ(n, 7);  // 737 ... 731
}

TEST_F(NumorLocation, CompressedCopies) {
    const std::string dir = root + "241/k12/";
    put(base + "/src", "RRRRRRRRRR\n     777\n");
    Compress_Into(base + "/src", dir + "000777.Z");
    std::string found;
    // For a compressed numor the two results differ: found names the ".Z" file in the data tree,
    // and path names the unpacked copy to read.
    std::string path = locate(777, "K12", &found);
    EXPECT_EQ(found, dir + "000777.Z");
    EXPECT_NE(path, found);
    EXPECT_EQ(fs::path(path).filename(), "000777");
    EXPECT_EQ(fs::path(path).parent_path().parent_path(), fs::path(tmp).parent_path());
    EXPECT_EQ(slurp(path), "RRRRRRRRRR\n     777\n");
    struct stat st{};
    ASSERT_EQ(::stat(fs::path(path).parent_path().c_str(), &st), 0);
    // The mask drops the file type bits. What remains must be access for the owner alone on the
    // folder that holds the unpacked copy.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A ".Z" copy in the data folders is never found.
    Compress_Into(base + "/src", root + "data/k12/000778.Z");
    EXPECT_EQ(locate(778, "K12", &found), "");

    // Plain file and ".Z" both present: the plain file, nothing unpacked.
    put(dir + "000777", "plain");
    path = locate(777, "K12", &found);
    EXPECT_EQ(path, dir + "000777");
    EXPECT_EQ(found, path);
}

TEST_F(NumorLocation, FailedUnpack) {
    const std::string z = root + "243/k12/000042.Z";
    put(z, "not really compressed");
    struct Case {
        const char* what;
        std::string body;
        int status;
    };
    // An exit status of 0 is not enough: without an output file the unpacking still counts as
    // failed. The failure is reported by empty results and a line on standard output, while
    // Lib_Error stays clear.
    for (const Case& c : {Case{"exit 2", "exit 2", 2}, Case{"exit 0 writing nothing", "exit 0", 0}}) {
        SCOPED_TRACE(c.what);
        Fake_7z(c.body);
        Clear_Error();
        std::string found = "junk";
        testing::internal::CaptureStdout();
        std::string path = locate(42, "K12", &found);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(path, "");
        EXPECT_EQ(found, "");
        EXPECT_EQ(out, " => Unpacking failed: " + z + " (exit status " + std::to_string(c.status) + ")\n");
        EXPECT_EQ(Lib_Error.ierr, 0);
    }
    // The real 7z refuses a file that is not compressed: nothing is left behind.
    setenv("PATH", saved_path.c_str(), 1);
    std::string out_path;
    int status = 0;
    EXPECT_FALSE(Unpack_Numor_File(z, "000042", out_path, status));
    EXPECT_NE(status, 0);
    EXPECT_EQ(out_path, "");
    for (const auto& e : fs::recursive_directory_iterator(tmp)) EXPECT_FALSE(e.is_regular_file()) << e.path();
    EXPECT_FALSE(Unpack_Numor_File(z, "../escape", out_path, status));
}

TEST_F(NumorLocation, ShellCharactersInFolderNames) {
    // If a shell interpreted this folder name, the embedded touch commands would create files in
    // the working directory. The checks at the end look for exactly those files, and the unpacked
    // contents show that the odd path was still usable.
    const std::string odd = base + "/d;$(touch PWNED) `touch PWNED2` 'q\" x/";
    fs::create_directories(odd);
    Set_OXN_Directory(odd);
    ASSERT_TRUE(OXN_Directory_Set);
    put(base + "/src", "contents of the numor\n");
    Compress_Into(base + "/src", odd + "245/k21/k21_0/000099.Z");
    std::string found;
    std::string path = locate(99, "K21", &found);
    EXPECT_EQ(found, odd + "245/k21/k21_0/000099.Z");
    EXPECT_EQ(slurp(path), "contents of the numor\n");
    EXPECT_FALSE(fs::exists("PWNED"));
    EXPECT_FALSE(fs::exists("PWNED2"));
    EXPECT_FALSE(fs::exists(odd + "PWNED"));
}

TEST_F(NumorLocation, FoldersFromTheEnvironment) {
    put(root + "data/k5/k5_0/000003", "x");
    const char* vars[] = {"OXNDATA", "TEMP", "TMP", "USERPROFILE"};
    std::vector<std::optional<std::string>> saved;
    // An optional keeps an unset variable apart from an empty one, so the loop at the end can
    // unset it again instead of leaving it empty.
    for (const char* v : vars) saved.push_back(Get_Env(v));
    unsetenv("TEMP");
    unsetenv("TMP");
    unsetenv("USERPROFILE");
    setenv("OXNDATA", root.c_str(), 1);
    // With both flags cleared, the next lookup has to take its folders from the environment again,
    // not from those the fixture set.
    OXN_Directory_Set = false;
    Temp_Directory_Set = false;
    std::string found;
    EXPECT_EQ(locate(3, "K5", &found), root + "data/k5/k5_0/000003");
    EXPECT_TRUE(Temp_Directory_Set);  // the system's temporary folder

    setenv("OXNDATA", (base + "/missing").c_str(), 1);
    OXN_Directory_Set = false;
    EXPECT_EQ(locate(3, "K5", &found), "");
    EXPECT_EQ(found, "");

    setenv("TEMP", (base + "/no-such-temp").c_str(), 1);
    // The root is valid again and the numor is there as a plain file, so the empty result comes
    // from the temporary folder. Even a numor that needs no unpacking is not located without one.
    setenv("OXNDATA", root.c_str(), 1);
    OXN_Directory_Set = false;
    EXPECT_EQ(locate(3, "K5", &found), "");  // the temporary folder is not usable

    // The expectations above do not abort the test when they fail, so this restoring loop is still
    // reached. The bound of 4 must match the number of names in vars.
    for (std::size_t i = 0; i < 4; ++i) {
        if (saved[i]) setenv(vars[i], saved[i]->c_str(), 1);
        else unsetenv(vars[i]);
    }
}

TEST_F(NumorLocation, FirstNumorOfIntervals) { Check_First_Numor_Layouts(); }

TEST_F(NumorLocation, FirstNumorWorkDoesNotGrowWithTheWidth) { Check_First_Numor_Work(); }

}  // namespace
