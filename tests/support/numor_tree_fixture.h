// The fixture of the tests that locate numors in a data tree and unpack their
// compressed copies, over either library generation: a folder
// "<prefix><process id>" of its own holding the tree (root) and the temporary
// folder (tmp), the instrument module pointed at both; PATH, the clock and the
// folder are put back after each test. The checks of the search for a run's
// first numor are written once here for both generations.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "runtime/vtlo_numor_fields.h"
#include "runtime/vtlo_platform.h"

namespace test_support {

// Writes text to the file p byte for byte, making its folder.
inline void Put_File(const std::string& p, const std::string& text) {
    const std::filesystem::path path(p);
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Library::Point(root, tmp) points the generation's instrument module at the
// tree and the temporary folder, its unpack command reset and the cycle clock
// at 2024; Library::Reset() puts the clock (and the module's state) back;
// Library::Locate and Library::Find_First are the generation's numor locator
// and its search for the first numor of intervals.
template <class Library>
class Numor_Tree_Fixture : public testing::Test {
protected:
    std::string base, root, tmp, saved_path;

    // Called first by SetUp.
    void Make_Tree(const std::string& prefix) {
        namespace fs = std::filesystem;
        base = (fs::temp_directory_path() / (prefix + std::to_string(::getpid()))).string();
        fs::remove_all(base);
        root = base + "/tree/";
        tmp = base + "/tmp/";
        fs::create_directories(root);
        fs::create_directories(tmp);
        Library::Point(root, tmp);
        saved_path = vtlo::Get_Env("PATH").value_or("/usr/bin:/bin");
    }
    // Called by TearDown.
    void Drop_Tree() {
        setenv("PATH", saved_path.c_str(), 1);
        Library::Reset();
        std::error_code ec;
        std::filesystem::remove_all(base, ec);
    }
    // The plain file compressed by compress(1) into z.
    void Compress_Into(const std::string& plain, const std::string& z) {
        std::filesystem::create_directories(std::filesystem::path(z).parent_path());
        ASSERT_EQ(vtlo::Run_Program({"compress", "-c", plain}, z), 0);
    }
    // A 7z of its own first on PATH: a shell script of the given body.
    void Fake_7z(const std::string& body) {
        const std::string bin = base + "/bin";
        std::filesystem::create_directories(bin);
        const std::string p = bin + "/7z";
        Put_File(p, "#!/bin/sh\n" + body + "\n");
        ::chmod(p.c_str(), 0755);
        setenv("PATH", (bin + ":" + saved_path).c_str(), 1);
    }

    // The first numor of the intervals in data trees of several layouts:
    // Library::Find_First against the search of each numor in turn
    // (Library::Locate), which it must match in numor, path and found.
    void Check_First_Numor_Layouts() {
        namespace fs = std::filesystem;
        using Intervals = std::vector<std::array<int32_t, 2>>;
        Put_File(base + "/src", "RRRRRRRRRR\n");
        struct Row {
            const char* name;
            const char* instrument;
            std::vector<std::string> plain;       // files made under the root
            std::vector<std::string> compressed;  // ".Z" copies made under the root
            Intervals intervals;
            std::optional<int32_t> year, cycle;
            int32_t numor;  // the one found, -1 for none
            bool failing_7z = false;
            // a folder under the root made a link to itself: it is there but
            // cannot be listed, also for root
            const char* unlisted = nullptr;
        };
        const std::vector<Row> rows = {
            {"first numor in data", "k12", {"data/k12/001000", "243/k12/001001"}, {}, {{1000, 1005}}, {}, {}, 1000},
            {"first missing, a later one in the oldest cycle", "k12", {"731/k12/001003"}, {}, {{1000, 1005}}, {}, {},
             1003},
            {"the intervals' order, not the tree's", "k12", {"data/k12/002000", "243/k12/001004"}, {},
             {{1999, 2000}, {1000, 1010}}, {}, {}, 2000},
            {"an interval backwards adds none", "k12", {"data/k12/001004", "data/k12/001500"}, {},
             {{1010, 1001}, {1499, 1500}}, {}, {}, 1500},
            {"compressed in a cycle folder, unpacked", "k12", {"241/k12/001003"}, {"242/k12/001002"}, {{1000, 1005}},
             {}, {}, 1002},
            {"compressed in data is never found", "k12", {"245/k12/001003"}, {"data/k12/001001"}, {{1000, 1005}}, {},
             {}, 1003},
            {"failed unpacking, a later one plain", "k12", {"243/k12/001002"}, {"247/k12/001001"}, {{1000, 1005}}, {},
             {}, 1002, true},
            {"sub-folders by the second digit", "K21", {"data/k21/k21_0/010000", "237/k21/k21_1/012345"}, {},
             {{9999, 10001}, {12345, 12345}}, {}, {}, 12345},
            {"year and cycle first", "k12", {"data/k12/001001", "231/k12/001001"}, {}, {{1000, 1001}}, 23, 1, 1001},
            {"a folder named as a numor", "k12", {"data/k12/001001/x", "244/k12/001002"}, {}, {{1000, 1005}}, {}, {},
             1002},
            {"numors without six digits", "k12", {"data/k12/999999", "data/k12/0001000"}, {},
             {{-5, -1}, {999999, 1000005}}, {}, {}, 999999},
            {"none found", "k12", {"data/k12/000999", "data/k13/001000", "data/k12/001000.Z"}, {}, {{1000, 1005}}, {},
             {}, -1},
            // a folder that cannot be listed: every numor of the intervals is
            // looked up in turn, each interval's last among them
            {"a folder not listed, the interval's last", "k12", {"243/k12/001005"}, {}, {{1000, 1005}}, {}, {}, 1005,
             false, "data/k12"},
            {"a folder not listed, a later interval's last", "k12", {"243/k12/002003"}, {},
             {{1000, 1002}, {2000, 2003}}, {}, {}, 2003, false, "data/k12"},
            {"a folder not listed, none found", "k12", {"243/k12/002004"}, {}, {{1000, 1002}, {2000, 2003}}, {}, {},
             -1, false, "data-1/k12"},
        };
        for (const Row& r : rows) {
            SCOPED_TRACE(r.name);
            fs::remove_all(root);
            fs::create_directories(root);
            setenv("PATH", saved_path.c_str(), 1);
            for (const std::string& p : r.plain) Put_File(root + p, "x");
            for (const std::string& p : r.compressed) Compress_Into(base + "/src", root + p + ".Z");
            if (r.unlisted) {
                const fs::path link(root + r.unlisted);
                fs::create_directories(link.parent_path());
                fs::create_symlink(link.filename(), link);
                // the search's listing fails on it
                std::vector<int32_t> present;
                ASSERT_FALSE(vtlo::Numors_In_Folders({{link.string(), "", false}}, vtlo::Numor_File_Test::Regular,
                                                     present));
            }
            if (r.failing_7z) Fake_7z("exit 2");
            // the search of each numor in turn
            std::string want_path, want_found;
            int32_t want = -1;
            testing::internal::CaptureStdout();
            for (const auto& iv : r.intervals) {
                for (int64_t n = iv[0]; want < 0 && n <= iv[1]; ++n) {
                    Library::Locate(static_cast<int32_t>(n), r.instrument, want_path, r.year, r.cycle, &want_found);
                    if (!want_path.empty()) want = static_cast<int32_t>(n);
                }
            }
            std::cout.flush();
            std::fflush(stdout);
            const std::string want_out = testing::internal::GetCapturedStdout();
            std::string path = "junk", found = "junk";
            int32_t numor = -1;
            testing::internal::CaptureStdout();
            const bool ok = Library::Find_First(r.intervals, r.instrument, path, r.year, r.cycle, &found, &numor);
            std::cout.flush();
            std::fflush(stdout);
            EXPECT_EQ(testing::internal::GetCapturedStdout(), want_out);
            EXPECT_EQ(want, r.numor);
            EXPECT_EQ(ok, r.numor >= 0);
            EXPECT_EQ(numor, want);
            EXPECT_EQ(path, want_path);
            EXPECT_EQ(found, want_found);
        }
    }

    // The work of a search that finds nothing does not grow with the
    // intervals' width: a run's numors 1 to 999999 under an empty root take
    // the look-ups of 1 to 10, fewer than the search of two numors in turn.
    void Check_First_Numor_Work() {
        using Intervals = std::vector<std::array<int32_t, 2>>;
        auto lookups = [&](const Intervals& iv) {
            const uint64_t before = vtlo::Numor_Lookups;
            std::string path, found;
            EXPECT_FALSE(Library::Find_First(iv, "K12", path, std::nullopt, std::nullopt, &found, nullptr));
            EXPECT_EQ(path, "");
            EXPECT_EQ(found, "");
            return vtlo::Numor_Lookups - before;
        };
        const uint64_t one_by_one = [&] {
            const uint64_t before = vtlo::Numor_Lookups;
            std::string path;
            for (int32_t n : {1, 2}) Library::Locate(n, "K12", path, std::nullopt, std::nullopt, nullptr);
            return vtlo::Numor_Lookups - before;
        }();
        const uint64_t narrow = lookups({{1, 10}});
        const uint64_t wide = lookups({{1, 999999}});
        EXPECT_EQ(wide, narrow);
        EXPECT_LT(wide, one_by_one);
        EXPECT_GT(one_by_one, 700u);  // 2 x (data, data-1 and two tests in each of 364 cycles)
        // numors of the tree outside the intervals are listed, not looked up
        for (int32_t n = 200000; n < 200500; ++n) Put_File(root + "data/k12/" + std::to_string(n), "x");
        EXPECT_EQ(lookups({{1, 199999}, {200500, 999999}}), wide);
    }
};

}  // namespace test_support
