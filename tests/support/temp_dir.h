// Scratch folders of the C++ tests, under the system's temporary folder and
// named "<prefix><process id>", so test programs running side by side never
// share one.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace test_support {

// The folder "<prefix><process id>" under the temporary folder (not made).
inline std::filesystem::path Temp_Path(const std::string& prefix) {
    return std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()));
}

// The bytes of the file ("" when it cannot be read).
inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the file with the bytes of `text` (made or truncated).
inline void put(const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// The names under the folder and its sub folders that begin with "." (the
// temporaries, commit records and lock files a run leaves hidden), relative
// to it, sorted.
inline std::vector<std::string> hidden_in(const std::filesystem::path& dir) {
    std::vector<std::string> v;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (e.path().filename().string()[0] == '.') v.push_back(std::filesystem::relative(e.path(), dir).string());
    std::sort(v.begin(), v.end());
    return v;
}

// A folder of one test: made at construction, removed with all it holds at
// destruction.
struct Temp_Dir {
    std::filesystem::path path;
    explicit Temp_Dir(const std::string& prefix) : path(Temp_Path(prefix)) {
        std::filesystem::create_directories(path);
    }
    ~Temp_Dir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    Temp_Dir(const Temp_Dir&) = delete;
    Temp_Dir& operator=(const Temp_Dir&) = delete;
    std::string file(const std::string& name) const { return (path / name).string(); }
};

// Removes a folder that a whole test program shares once its last test has
// run; registered at namespace scope:
//   const auto* const cleanup = testing::AddGlobalTestEnvironment(new Temp_Dir_Cleanup(temp_dir()));
struct Temp_Dir_Cleanup : testing::Environment {
    std::filesystem::path path;
    explicit Temp_Dir_Cleanup(std::filesystem::path p) : path(std::move(p)) {}
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// Writes text to the file path byte for byte.
inline void Write_Text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The lines of the file path, without their line ends.
inline std::vector<std::string> Read_Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

}  // namespace test_support
