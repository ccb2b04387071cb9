// Location of numor files in a data tree made by the test, and the
// unpacking of ".Z" copies by the real 7z, by gzip and by fake extractors.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"
#include "runtime/vtlo_platform.h"
#include "tests/support/legacy_numor_tree.h"

using namespace vtlo_legacy;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps line ends as written. A file that cannot be opened gives an empty string, so a
// match with non-empty text also shows that the file exists.
std::string slurp(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Parent folders come first because an ofstream does not create them. An existing file is
// replaced.
void put(const std::string& p, const std::string& text) {
    fs::create_directories(fs::path(p).parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

class OxnLocation : public testing::Test {
protected:
    std::string base, root, tmp, saved_path;
    void SetUp() override {
        // The process id keeps test processes that run side by side in separate trees; remove_all
        // clears what a broken run with the same id left.
        base = (fs::temp_directory_path() / ("oxn_loc_" + std::to_string(::getpid()))).string();
        fs::remove_all(base);
        root = base + "/tree/";
        tmp = base + "/tmp/";
        fs::create_directories(root);
        fs::create_directories(tmp);
        use_root(root);
        // With an empty command the unpacking runs 7z, which is why fake_7z can stand in for it.
        Legacy_Set_Uncompress_Command("");
        // A fixed clock makes the walk start at folder 187 whatever the real date is.
        Legacy_Set_Cycle_Clock_Year(2018);
        saved_path = vtlo::Get_Env("PATH").value_or("/usr/bin:/bin");
    }
    void TearDown() override {
        setenv("PATH", saved_path.c_str(), 1);
        Legacy_Set_Cycle_Clock_Year(std::nullopt);
        std::error_code ec;
        fs::remove_all(base, ec);
    }
    void use_root(const std::string& r) {
        OXN_Directory = r;
        // Both flags are set so that the lookup takes these folders as given instead of reading
        // the environment.
        OXN_Dir_Exists = true;
        Temp_Directory = tmp;
        Temp_Dir_Exists = true;
    }
    std::string locate(int32_t numor, std::string_view inst, std::string* found = nullptr,
                       std::optional<int32_t> y = {}, std::optional<int32_t> c = {}) {
        // The start value shows that a failed lookup clears path rather than leaving it alone.
        std::string path = "junk";
        Legacy_Get_Numor_Path(numor, inst, path, y, c, found);
        return path;
    }
    void compress_into(const std::string& plain, const std::string& z) {
        fs::create_directories(fs::path(z).parent_path());
        // A fatal assertion leaves only this helper; the calling test goes on and then fails at
        // its own checks.
        ASSERT_EQ(vtlo::Run_Program({"compress", "-c", plain}, z), 0);
    }
    // A program named 7z first on PATH, running the shell text body.
    void fake_7z(const std::string& body) {
        const std::string bin = base + "/bin";
        fs::create_directories(bin);
        put(bin + "/7z", "#!/bin/sh\n" + body + "\n");
        ::chmod((bin + "/7z").c_str(), 0755);
        // Built from saved_path, not from the current PATH, so a second call does not add the
        // folder twice.
        setenv("PATH", (bin + ":" + saved_path).c_str(), 1);
    }
};

}  // namespace

TEST_F(OxnLocation, CandidateOrder) {
    const std::string cyc = root + "174/k21/k21_0/001234";
    const std::string data = root + "data/k21/k21_0/001234";
    const std::string data1 = root + "data-1/k21/k21_0/001234";
    const std::string walk = root + "181/k21/k21_0/001234";
    const std::string older = root + "177/k21/k21_0/001234";
    // All five candidates exist at once and are removed from the front, so a lookup shows which
    // one is next in order.
    for (const auto& p : {cyc, data, data1, walk, older}) put(p, p);
    std::string found;
    // Year 17 and cycle 4 give folder 174. Leading blanks and the case of the name do not matter,
    // and 17 and 2017 mean the same year.
    EXPECT_EQ(locate(1234, "  k21", &found, 17, 4), cyc);
    EXPECT_EQ(found, cyc);
    EXPECT_EQ(locate(1234, "K21", &found, 2017, 4), cyc);
    EXPECT_EQ(locate(1234, "K21", &found, 2017), data);  // only one of year and cycle
    fs::remove(data);
    EXPECT_EQ(locate(1234, "K21", &found), data1);
    fs::remove(data1);
    // a ".Z" copy in data or data-1 is never looked for
    put(data + ".Z", "z");
    put(data1 + ".Z", "z");
    EXPECT_EQ(locate(1234, "K21", &found), walk);  // 187 ... 181
    fs::remove(walk);
    EXPECT_EQ(locate(1234, "K21", &found), older);  // 177 after 181
    fs::remove(older);
    // The file first found through year and cycle is now reached by the walk, which passes 174
    // after 177.
    EXPECT_EQ(locate(1234, "K21", &found), cyc);
    fs::remove(cyc);
    EXPECT_EQ(locate(1234, "K21", &found), "");
    EXPECT_EQ(found, "");
    EXPECT_EQ(Cycle_Year, 72);  // the walk ran to its end
    // File names have six digits, so these are the nearest values outside 0 to 999999.
    for (int32_t bad : {-1, 1000000}) EXPECT_EQ(locate(bad, "K21", &found), "");
}

TEST_F(OxnLocation, FoldersOfInstrumentsAndNumors) {
    struct Case {
        int32_t numor;
        const char* inst;
        const char* rel;
    };
    // Names are lowered and cut to eight characters: LONGNAMEXYZ becomes longname. K21 and K5 have
    // a further folder numbered by the ten-thousands digit of the numor: 123456 / 10000 = 12,
    // whose last digit gives k21_2, and 42 gives k21_0. K12 and K21_HB keep their numors directly
    // in the instrument folder.
    const Case cases[] = {
        {123456, "K21", "data/k21/k21_2/123456"}, {42, "k21", "data/k21/k21_0/000042"},
        {12345, " K5", "data/k5/k5_1/012345"},   {12345, "K12", "data/k12/012345"},
        {5, "K21_HB", "data/k21_hb/000005"},     {7, "LONGNAMEXYZ", "data/longname/000007"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inst);
        put(root + c.rel, "x");
        std::string found;
        EXPECT_EQ(locate(c.numor, c.inst, &found), root + c.rel);
        EXPECT_EQ(found, root + c.rel);
    }
    // names that are no plain folder name give no candidate
    put(root + "data/000009", "x");
    // An empty folder name would make data//000009, which is the file just written, so an empty
    // result shows that the name itself was refused.
    for (const char* inst : {"", "   ", "..", "a/b", "../k21"}) EXPECT_EQ(locate(9, inst), "") << inst;
}

// Started in 1972 the walk has no year to visit: neither the packed file in 727 nor the plain one
// in 717 is found.
TEST_F(OxnLocation, WalkInAYear72) {
    put(root + "727/k12/000001.Z", "z");
    put(root + "717/k12/000001", "x");
    Legacy_Set_Cycle_Clock_Year(1972);
    EXPECT_EQ(locate(1, "K12"), "");
}

TEST_F(OxnLocation, UnpacksWithTheRealTools) {
    const std::string plain = base + "/plain";
    put(plain, "RRRRRRRRRR\n   12345\n");
    compress_into(plain, root + "181/k5/k5_1/012345.Z");
    std::string found;
    const std::string got = locate(12345, "K5", &found);
    // found names the packed source, while the returned path is the unpacked copy in a folder of
    // its own below tmp.
    EXPECT_EQ(found, root + "181/k5/k5_1/012345.Z");
    EXPECT_EQ(fs::path(got).filename(), "012345");
    EXPECT_EQ(fs::path(got).parent_path().parent_path().string() + "/", tmp);
    EXPECT_EQ(slurp(got), slurp(plain));
    struct stat st{};
    ASSERT_EQ(::stat(fs::path(got).parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // gzip reads the same file after the command is changed
    fs::remove(got);
    Legacy_Set_Uncompress_Command("gzip -dc");
    // The earlier unpacked copy is gone, so this text can only come from the gzip run.
    EXPECT_EQ(slurp(locate(12345, "K5")), slurp(plain));
    // a plain file before its ".Z"
    put(root + "181/k5/k5_1/012345", "plain copy");
    EXPECT_EQ(locate(12345, "K5"), root + "181/k5/k5_1/012345");
}

TEST_F(OxnLocation, FailedUnpacking) {
    put(root + "186/k12/000077.Z", "z");
    // Exit status 2 is an open failure; status 0 without an unpacked file must count as one too.
    // Both are told on standard output and leave Instrm_Error alone.
    for (const char* body : {"exit 2", "exit 0"}) {
        SCOPED_TRACE(body);
        fake_7z(body);
        Instrm_Error = false;
        std::string found = "junk";
        testing::internal::CaptureStdout();
        const std::string got = locate(77, "K12", &found);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(got, "");
        EXPECT_EQ(found, "");
        EXPECT_EQ(out, " => Unpacking failed: " + root + "186/k12/000077.Z (exit status " +
                           (std::string(body) == "exit 2" ? "2" : "0") + ")\n");
        EXPECT_FALSE(Instrm_Error);
    }
}

TEST_F(OxnLocation, ShellCharactersInTheRootRunNothing) {
    // If a shell read this path, touch would leave a file named pwned, looked for below in the
    // working folder and in base.
    const std::string odd = base + "/a;b $(touch pwned) 'q\" x/";
    fs::create_directories(odd);
    use_root(odd);
    const std::string plain = base + "/plain";
    put(plain, "numor text\n");
    compress_into(plain, odd + "187/k12/000003.Z");
    const std::string got = locate(3, "K12");
    EXPECT_EQ(slurp(got), "numor text\n");
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(fs::exists(base + "/pwned"));
}

TEST_F(OxnLocation, SetUpFromTheEnvironment) {
    const std::string plain = root + "data/k12/000011";
    put(plain, "x");
    // Clearing the flags makes the next lookup set up its folders from the environment.
    OXN_Dir_Exists = false;
    Temp_Dir_Exists = false;
    for (const char* v : {"OXNDATA", "TEMP", "TMP", "USERPROFILE"}) unsetenv(v);
    // nothing set: the build's default root, which this machine lacks
    EXPECT_EQ(locate(11, "K12"), "");
    EXPECT_EQ(OXN_Directory, Legacy_Default_OXN_Directory());
    setenv("OXNDATA", (base + "/tree").c_str(), 1);  // no final "/"
    EXPECT_EQ(locate(11, "K12"), plain);
    // The missing final "/" has been added. The failed lookup before did not fix the default root
    // for good.
    EXPECT_EQ(OXN_Directory, root);
    EXPECT_TRUE(Temp_Dir_Exists);  // the system's temporary folder
    // TearDown restores PATH but not this variable, so it is removed here.
    unsetenv("OXNDATA");
}

// The search for a run's first numor, over the fixture shared with the
// current generation's tests.
class OxnFirstNumor : public test_support::Numor_Tree_Test {
protected:
    void SetUp() override { Make_Tree("oxn_first_"); }
    void TearDown() override { Drop_Tree(); }
};

TEST_F(OxnFirstNumor, FirstNumorOfIntervals) { Check_First_Numor_Layouts(); }

TEST_F(OxnFirstNumor, FirstNumorWorkDoesNotGrowWithTheWidth) { Check_First_Numor_Work(); }
