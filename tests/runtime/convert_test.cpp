// Checked real-to-integer conversions: nint rounds halves away from zero,
// int truncates; NaN, infinities and results outside 32 bits are refused and
// leave the output untouched.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "runtime/vtlo_convert.h"

using namespace vtlo;

namespace {

const double pinf = std::numeric_limits<double>::infinity();
const double qnan = std::numeric_limits<double>::quiet_NaN();
// No row expects -777, so a conversion that reports success without writing its result fails as
// surely as one that writes on refusal.
constexpr int32_t untouched = -777;

struct Case {
    double x;
    bool ok;
    int32_t value;  // when ok
};

// Runs one conversion over a table of inputs. The output is reset before each row, so no result
// carries over to the next.
void check(bool (*conv)(double, int32_t&), const char* name, const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        int32_t out = untouched;
        EXPECT_EQ(conv(c.x, out), c.ok) << name << "(" << c.x << ")";
        // A refused row's value field is ignored: the output must still hold the sentinel, which
        // is why those rows can carry a plain 0.
        EXPECT_EQ(out, c.ok ? c.value : untouched) << name << "(" << c.x << ")";
    }
}

}  // namespace

TEST(CheckedConversions, Nint) {
    // The range applies to the rounded result, not to the input: 2147483647.4 rounds to 2147483647
    // and passes, while 2147483647.5 rounds away from zero to 2147483648 and is refused. The value
    // just below 0.5 catches rounding done by adding 0.5 and truncating, since that sum becomes
    // 1.0 in double arithmetic.
    check(Checked_Nint, "Checked_Nint",
          {{0.0, true, 0},
           {-0.0, true, 0},
           {0.49999999999999994, true, 0},  // the largest double below 0.5
           {0.5, true, 1},
           {-0.5, true, -1},
           {2.5, true, 3},
           {-2.5, true, -3},
           {1.4999999, true, 1},
           {-1.5000001, true, -2},
           {2147483647.4, true, 2147483647},
           {2147483647.5, false, 0},
           {-2147483648.4, true, -2147483647 - 1},
           {-2147483648.5, false, 0},
           {1e10, false, 0},
           {-1e300, false, 0},
           {pinf, false, 0},
           {-pinf, false, 0},
           {qnan, false, 0}});
}

TEST(CheckedConversions, IntFloorCeiling) {
    // Truncation comes before the range check, so -2147483648.99 still gives the lowest 32-bit
    // integer, and -2147483649.0 is the first refused value listed below it.
    check(Checked_Int, "Checked_Int",
          {{2.9, true, 2},
           {-2.9, true, -2},
           {-0.9, true, 0},
           {2147483647.99, true, 2147483647},
           {2147483648.0, false, 0},
           {-2147483648.99, true, -2147483647 - 1},
           {-2147483649.0, false, 0},
           {pinf, false, 0},
           {qnan, false, 0}});
    // Rounding down shifts both limits: 2147483647.5 drops into range, but -2147483648.5 drops to
    // -2147483649 and out of it.
    check(Checked_Floor, "Checked_Floor",
          {{2.9, true, 2}, {-2.1, true, -3}, {-2147483648.5, false, 0}, {2147483647.5, true, 2147483647}, {qnan, false, 0}});
    // Rounding up refuses 2147483647.5, which the floor accepts.
    check(Checked_Ceiling, "Checked_Ceiling",
          {{2.1, true, 3}, {-2.9, true, -2}, {2147483646.5, true, 2147483647}, {2147483647.5, false, 0}, {-pinf, false, 0}});
    // a float converts through double exactly
    int32_t out = untouched;
    EXPECT_TRUE(Checked_Nint(2.5f, out));
    EXPECT_EQ(out, 3);
    // The output is deliberately not reset here: the 3 left by the call above must survive the
    // refusal.
    EXPECT_FALSE(Checked_Nint(std::numeric_limits<float>::max(), out));
    EXPECT_EQ(out, 3);
}
