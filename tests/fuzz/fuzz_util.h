// Helpers of the fuzz targets: a private working folder per process, the
// input written as a file, and standard output sent to /dev/null (the
// readers print warnings; libFuzzer reports on standard error).
#pragma once

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "runtime/vtlo_text.h"

namespace vtlo_fuzz {

inline std::string& Work_Dir_Name() {
    static std::string d;
    return d;
}

inline void Remove_Work_Dir() {
    std::error_code ec;
    if (!Work_Dir_Name().empty()) std::filesystem::remove_all(Work_Dir_Name(), ec);
}

// The working folder of this process, made on first use and removed when the
// process ends normally.
inline const std::string& Work_Dir() {
    static const std::string dir = [] {
        std::string d = (std::filesystem::temp_directory_path() / ("vtlo_fuzz_" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(d);
        Work_Dir_Name() = d;
        std::atexit(Remove_Work_Dir);
        if (!std::freopen("/dev/null", "w", stdout)) std::perror("freopen");
        return d;
    }();
    return dir;
}

inline void Write_File(const std::string& path, std::string_view bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A fresh folder for one input (a new name each time, so that readers that
// keep what they read per file never take an input for one seen before).
inline std::string Fresh_Dir() {
    static uint64_t n = 0;
    const std::string d = Work_Dir() + "/in" + std::to_string(n++);
    std::filesystem::remove_all(d);
    std::filesystem::create_directories(d);
    return d;
}

inline void Remove_Dir(const std::string& d) {
    std::error_code ec;
    std::filesystem::remove_all(d, ec);
}

// Half a unit of the last digit of a number as written ("0.12345(6)",
// "-1.5", "0.12E+21"), with the rounding of single precision.
inline double Text_Tolerance(std::string_view text, double v) {
    std::string t(vtlo::Trim_Both(text));
    if (const std::size_t k = t.find('('); k != std::string::npos) t.resize(k);
    int exponent = 0;
    if (const std::size_t e = t.find_first_of("EeDd"); e != std::string::npos) {
        exponent = std::atoi(t.c_str() + e + 1);
        t.resize(e);
    }
    const std::size_t point = t.find('.');
    const int decimals = point == std::string::npos ? 0 : static_cast<int>(t.size() - point - 1);
    return 0.5 * std::pow(10.0, exponent - decimals) + 2.5e-7 * std::fabs(v) + 1e-30;
}

// Every value of a range of reals (an array, a vector, a row) is finite as
// a 4-byte real.
template <class T>
bool All_Finite(const T& values) {
    for (float v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// Splits the input at its first byte 0: a selector text and a body.
inline std::string_view As_Text(const uint8_t* data, size_t size) {
    return std::string_view(reinterpret_cast<const char*>(data), size);
}

}  // namespace vtlo_fuzz
