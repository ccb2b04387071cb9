// Helpers of the instrument-module tests: a fresh folder per test, files
// written and read back whole, and the module state reset between tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/vtlo_globals.h"
#include "instruments/vtlo_oxn_instrm_data.h"

namespace instrm_test {

// The 3 x 3 identity.
inline vtlo::Instrm_Mat3 Identity() {
    vtlo::Instrm_Mat3 m{};
    for (int i = 0; i < 3; ++i) m[i][i] = 1;
    return m;
}

inline std::string Read_Whole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void Write_Whole(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// A test whose files live in a folder of its own, with the current
// instrument and orientation back at their start values.
class Instrm_Test : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() /
               ("vtlo_instrm_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        vtlo::Current_Instrm = vtlo::DIFFRACTOMETER_TYPE{};
        vtlo::Current_Instrm_Set = false;
        vtlo::Current_Orient = vtlo::ORIENTATION_TYPE{};
        vtlo::Clear_Error();
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    // Writes a file in the test folder and returns its path.
    std::string File(const std::string& name, const std::string& text) const {
        std::string p = Path(name);
        Write_Whole(p, text);
        return p;
    }
    // Reads an instrument file given as text; true when no error was left.
    bool Read_Text(const std::string& text, const std::string& name = "instr.geo") {
        std::string p = File(name, text);
        vtlo::Clear_Error();
        vtlo::Read_Current_Instrm(p);
        return vtlo::Lib_Error.ierr == 0;
    }

    std::filesystem::path dir_;
};

}  // namespace instrm_test
