// Passing over the lines of a numor read frame by frame (Skip_Numor_Lines),
// on files mapped into memory and on streams that cannot be mapped, against
// the lines as getline counts them; the mapped view of a file itself; and the
// reals of a field.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "runtime/vtlo_numor_fields.h"
#include "runtime/vtlo_platform.h"

using namespace vtlo;
namespace fs = std::filesystem;

namespace {

fs::path scratch_file(const std::string& tag, const std::string& bytes) {
    const fs::path p = fs::temp_directory_path() / ("vtlo_numor_fields_test_" + std::to_string(::getpid()) + "_" + tag);
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
}

// What passing nlines lines from start gives, the lines taken as getline
// takes them: the offset after the last one, -1 past the end.
long long Reference(const std::string& bytes, long long start, int32_t nlines) {
    if (start < 0 || start > static_cast<long long>(bytes.size())) return -1;
    std::size_t at = static_cast<std::size_t>(start);
    for (int32_t k = 0; k < nlines; ++k) {
        if (at >= bytes.size()) return -1;
        const std::size_t nl = bytes.find('\n', at);
        at = nl == std::string::npos ? bytes.size() : nl + 1;
    }
    return static_cast<long long>(at);
}

std::string Lines(int count, int width, const std::string& eol) {
    std::string s;
    for (int k = 0; k < count; ++k) s += std::string(static_cast<std::size_t>(width), static_cast<char>('a' + k % 26)) + eol;
    return s;
}

}  // namespace

TEST(SkipNumorLines, AgainstTheLinesOfGetline) {
    struct Text {
        std::string name, bytes;
    };
    // Lines of 81 bytes across the 64 KB blocks of the count, empty lines,
    // "\r\n" ends, a NUL byte, and files ending with and without a line end.
    std::string nul = Lines(5, 10, "\n");
    nul[13] = '\0';
    const std::vector<Text> texts = {
        {"empty", ""},
        {"one line without an end", "abc"},
        {"one line", "abc\n"},
        {"empty lines", "\n\n\n\nx\n\n"},
        {"crlf", Lines(300, 40, "\r\n")},
        {"nul", nul},
        {"frames of 81-byte lines", Lines(10000, 80, "\n")},
        {"no final line end", Lines(3000, 80, "\n") + "last line"},
        {"long lines", Lines(40, 70000, "\n")},
    };
    for (const Text& t : texts) {
        SCOPED_TRACE(t.name);
        const fs::path p = scratch_file("skip", t.bytes);
        const long long size = static_cast<long long>(t.bytes.size());
        std::vector<std::pair<long long, int32_t>> cases = {{0, 0}, {0, 1}, {0, 2}, {0, 7}, {0, 4000}, {0, 9999},
                                                            {0, 10000}, {0, 10001}, {size, 0}, {size, 1}, {-1, 1},
                                                            {size + 5, 1}};
        for (long long start : {1LL, 80LL, 81LL, 65535LL, 65536LL, 65537LL, size - 1})
            for (int32_t n : {1, 2, 809, 810, 3000, 3001})
                if (start >= 0 && start <= size) cases.push_back({start, n});
        std::FILE* fp = std::fopen(p.c_str(), "rb");
        ASSERT_NE(fp, nullptr);
        // the same bytes as a stream that cannot be mapped
        std::string copy = t.bytes;
        std::FILE* mem = copy.empty() ? nullptr : ::fmemopen(copy.data(), copy.size(), "rb");
        for (const auto& [start, n] : cases) {
            SCOPED_TRACE("from " + std::to_string(start) + ", " + std::to_string(n) + " lines");
            const long long want = Reference(t.bytes, start, n);
            EXPECT_EQ(Skip_Numor_Lines(fp, start, n), want);
            if (mem) {
                EXPECT_EQ(Skip_Numor_Lines(mem, start, n), want);
            }
        }
        std::fclose(fp);
        if (mem) std::fclose(mem);
        fs::remove(p);
    }
    EXPECT_EQ(Skip_Numor_Lines(nullptr, 0, 1), -1);
}

TEST(FileView, BytesFromAnOffsetToTheEnd) {
    const std::string bytes = Lines(2000, 79, "\n");  // 160000 bytes, pages and a part
    const fs::path p = scratch_file("view", bytes);
    std::FILE* fp = std::fopen(p.c_str(), "rb");
    ASSERT_NE(fp, nullptr);
    for (long long offset : {0LL, 1LL, 4095LL, 4096LL, 4097LL, 100000LL, 159999LL}) {
        SCOPED_TRACE(offset);
        const File_View v(fp, offset);
        ASSERT_EQ(v.size(), bytes.size() - static_cast<std::size_t>(offset));
        EXPECT_EQ(std::string(v.data(), v.size()), bytes.substr(static_cast<std::size_t>(offset)));
    }
    EXPECT_TRUE(File_View(fp, 160000).empty());
    EXPECT_TRUE(File_View(fp, 200000).empty());
    EXPECT_TRUE(File_View(fp, -1).empty());
    EXPECT_TRUE(File_View(nullptr, 0).empty());
    std::fclose(fp);
    std::string copy = bytes;
    std::FILE* mem = ::fmemopen(copy.data(), copy.size(), "rb");
    ASSERT_NE(mem, nullptr);
    EXPECT_TRUE(File_View(mem, 0).empty());  // no file behind it
    std::fclose(mem);
    fs::remove(p);
}

TEST(NumorRealField, ValuesAFourByteRealHolds) {
    // A field whose number no 4-byte real holds is no number of the field
    // (it was taken as infinite); the largest real and the implied decimals
    // are kept.
    struct Case {
        const char* field;
        bool read;
        float value;
    };
    const Case cases[] = {
        {"    3.400000E+38", true, 3.4e38f},   {"    1.000000E+39", false, 0.0f},
        {"          1.0D39", false, 0.0f},     {"   -1.000000E+39", false, 0.0f},
        {"    1.000000E-50", true, 0.0f},      {"        12345678", true, 0.12345678f},
        {"                ", true, 0.0f},      {"      1000.00000", true, 1000.0f},
    };
    for (const Case& c : cases) {
        float v = -7.0f;
        const bool read = Numor_Real_Field(c.field, 16, 8, v);
        EXPECT_EQ(read, c.read) << c.field;
        if (c.read) {
            EXPECT_FLOAT_EQ(v, c.value) << c.field;
        } else {
            EXPECT_EQ(v, -7.0f) << c.field;
        }
    }
}
