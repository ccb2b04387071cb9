// Fixtures of the older pattern readers' tests: pattern files written into a
// scratch folder and opened on a unit, and the fixed-column fields their
// layouts are made of (written here, never by the module's writers).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "legacy/diffraction_patterns/vtlo_diffraction_patterns.h"
#include "legacy/runtime/vtlo_units.h"
#include "tests/support/held_text.h"
#include "tests/support/temp_dir.h"

namespace pattern_test {

// A right-aligned field of w columns.
inline std::string Field(const std::string& text, std::size_t w) {
    return text.size() >= w ? text.substr(0, w) : std::string(w - text.size(), ' ') + text;
}
inline std::string Int_Field(long long v, std::size_t w) { return Field(std::to_string(v), w); }
// A real with a written point, d decimals.
inline std::string Real_Field(double v, std::size_t w, int d) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", d, v);
    return Field(buf, w);
}

// Lines of groups, per_line groups to a line.
inline std::string Grouped(const std::vector<std::string>& groups, std::size_t per_line) {
    std::string s;
    for (std::size_t k = 0; k < groups.size(); ++k) {
        s += groups[k];
        if ((k + 1) % per_line == 0 || k + 1 == groups.size()) s += "\n";
    }
    return s;
}

struct Pattern_Files : ::testing::Test {
    test_support::Temp_Dir dir{"vtlo_patterns_"};
    std::vector<int32_t> units;

    void SetUp() override { vtlo_legacy::Clear_Pattern_Error(); }
    void TearDown() override {
        for (int32_t u : units) (void)vtlo::Close_Unit(u);
    }
    // The text as a file, opened for reading at its first line.
    int32_t Open(const std::string& text, const std::string& name = "pattern.dat") {
        const std::string path = dir.file(name);
        test_support::Write_Text(path, text);
        int32_t unit = -1;
        EXPECT_TRUE(vtlo::Open_Free_Unit(path, vtlo::Unit_Action::Read, unit).ok());
        units.push_back(unit);
        return unit;
    }
    // The next line the unit would give (to see where a reader left it).
    static std::string Next(int32_t unit) {
        std::string line;
        (void)vtlo::Read_Line(unit, line);
        return line;
    }
};

// The text as the module's message of 150 characters holds it (a text naming
// a file under the temporary folder may be longer).
inline void Expect_Error(const char* text) {
    EXPECT_TRUE(vtlo_legacy::Pattern_Error);
    EXPECT_TRUE(vtlo_legacy::Pattern_Error_Text == test_support::Held(text, vtlo_legacy::Pattern_Error_Text_Len))
        << "got '" << vtlo_legacy::Pattern_Error_Text.Trimmed() << "'";
}

inline void Expect_No_Error() {
    EXPECT_FALSE(vtlo_legacy::Pattern_Error) << vtlo_legacy::Pattern_Error_Text.Trimmed();
}

}  // namespace pattern_test
