// Soltren's rows: a peak whose rows would hold a value that is not a finite
// number is said, value by value, so that its scan is refused before any row
// is written.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "HDF5/nexus_mod.h"
#include "programs/tools/soltren/soltren.h"

using namespace vtlo;

TEST(Soltren_Rows, A_Value_That_Is_No_Number) {
    NEXUS_TYPE scan;
    INITIALIZE_NEXUS(scan, {4, 5, 3});
    for (int f = 1; f <= 3; ++f) scan.angles(4, f) = 35.0f;
    struct Case {
        const char* what;
        std::function<void(Soltren_Peak&, NEXUS_TYPE&)> spoil;
        std::string said;  // "" when every value is finite
    };
    const std::string P = "the peak at z 2, x 3, frame 2";
    const std::vector<Case> cases = {
        {"good", [](auto&, auto&) {}, ""},
        {"q_y nan", [](auto& p, auto&) { p.q[1] = NAN; }, P + " gives q_y nan"},
        {"intensity inf", [](auto& p, auto&) { p.intensity = INFINITY; }, P + " gives intensity inf"},
        {"l -inf", [](auto& p, auto&) { p.hkl[2] = -INFINITY; }, P + " gives l -inf"},
        {"the frame's detector angle", [](auto&, auto& s) { s.angles(4, 2) = NAN; }, P + " gives detector angle nan"},
        {"a frame not its own", [](auto&, auto& s) { s.angles(4, 3) = NAN; }, ""},
        {"the centroid", [](auto& p, auto&) { p.x = NAN; }, "the peak at z 2, x nan, frame 2"},
    };
    for (const Case& c : cases) {
        Soltren_Peak p;
        p.z = 2;
        p.x = 3;
        p.frame = 2;
        NEXUS_TYPE s = scan;
        c.spoil(p, s);
        EXPECT_EQ(Soltren_Peak_Unwritable(p, s, 4), c.said) << c.what;
    }
}
