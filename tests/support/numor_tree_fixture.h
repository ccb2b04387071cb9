// The fixture of the tests that locate numors in a data tree and unpack their
// compressed copies, over either library generation: a folder
// "<prefix><process id>" of its own holding the tree (root) and the temporary
// folder (tmp), the instrument module pointed at both; PATH, the clock and the
// folder are put back after each test.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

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
// at 2024; Library::Reset() puts the clock (and the module's state) back.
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
};

}  // namespace test_support
