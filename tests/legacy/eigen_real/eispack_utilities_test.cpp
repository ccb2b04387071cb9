// The eigen-solver module's small utilities: exact printer layouts on unit 6,
// the time stamp from a fixed clock, the test matrices and the Sturm count.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "legacy/eigen_real/eispack_real_testing.h"
#include "legacy/eigen_real/vtlo_eispack_real.h"
#include "legacy/runtime/vtlo_colmajor.h"
#include "legacy/runtime/vtlo_units.h"

using namespace vtlo_legacy;
using vtlo::Col_Matrix;

namespace {

// Everything print sends to stdout comes back as one string per line. Blank lines survive as empty
// strings, so {"", "", ""} stands for three empty lines, while the newline that ends the last line
// adds no further entry.
std::vector<std::string> Printed(const std::function<void()>& print) {
    testing::internal::CaptureStdout();
    print();
    // The flush has to come before the capture is read: text still held by unit 6 would be missing
    // here and could turn up in the next capture.
    vtlo::Flush_Unit(6);
    std::istringstream in(testing::internal::GetCapturedStdout());
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

using Lines = std::vector<std::string>;

// One call with the exact lines it must print; what names the case when the comparison fails.
struct Layout_Case {
    const char* what;
    std::function<void()> print;
    Lines expected;
};

TEST(EispackUtilities, PrinterLayouts) {
    // These are static because the lambdas below capture nothing, and such a lambda can name a
    // local variable only when it has static storage.
    static std::vector<int32_t> iv{3, -45};
    static std::vector<double> v{2.5, -0.001}, p1{1, 2}, p2{3, -4}, f1{0.5}, f2{2}, g1{1000000.5}, g2{1},
        b1{3e9}, b2{1};
    static Col_Matrix<double> a(2, 7);
    // Row 1 holds whole numbers and row 2 halves, so one matrix shows both the "4." and the
    // "4.50000" form of an entry.
    for (int j = 1; j <= 7; ++j) {
        a(1, j) = j;
        a(2, j) = j + 0.5;
    }
    a(1, 2) = 2.0;
    a(2, 2) = 2.5;
    a(1, 3) = 3e9;  // integral, beyond the 4-byte range: general field
    a(2, 7) = 123456789;  // integral, too wide for the fixed field
    // Titles lose their trailing blanks. A blank title shrinks the integer printer's heading to a
    // single " " line, whereas PRINT_VECTOR keeps its three empty lines. One value can change the
    // layout of a whole pair: 1000000.5 also turns its partner 1 into 1.00000. The clipped part
    // asks for rows 2 to 9 and columns 6 to 99 of a 2 by 7 matrix and gets row 2, columns 6 and 7.
    const std::vector<Layout_Case> cases = {
        {"int vector with title", [] { PRINT_INT_VECTOR(2, iv, "Ints   "); },
         {" ", "Ints", " ", "         1:             3", "         2:           -45"}},
        {"int vector, blank title", [] { PRINT_INT_VECTOR(1, iv, "   "); }, {" ", "         1:             3"}},
        {"int vector, n = 0", [] { PRINT_INT_VECTOR(0, iv, "T"); }, {" ", "T", " "}},
        {"vector", [] { PRINT_VECTOR(2, v, "Vec "); },
         {"", "Vec", "", "         1     2.5000000    ", "         2   -0.10000000E-02"}},
        {"vector, blank title, n = 0", [] { PRINT_VECTOR(0, v, ""); }, {"", "", ""}},
        {"pair, integers", [] { PRINT_VECTOR_PAIR(2, p1, p2, "P"); },
         {"", "P", "", "       1       1       3", "       2       2      -4"}},
        {"pair, fixed", [] { PRINT_VECTOR_PAIR(1, f1, f2, "P"); }, {"", "P", "", "       1      0.500000      2.000000"}},
        {"pair, 1000000.5 forces the general layout", [] { PRINT_VECTOR_PAIR(1, g1, g2, "P"); },
         {"", "P", "", "       1  0.100000E+07   1.00000    "}},
        {"pair, integral beyond the 4-byte range", [] { PRINT_VECTOR_PAIR(1, b1, b2, "P"); },
         {"", "P", "", "       1  0.300000E+10   1.00000    "}},
        {"pair, n = 0", [] { PRINT_VECTOR_PAIR(0, b1, b2, "P"); }, {"", "P", ""}},
        {"matrix, seven columns in two blocks", [] { PRINT_MATRIX(2, 7, a, "Mat  "); },
         {"", "Mat", "",
          "  Col          1             2             3             4             5      ",
          "  Row", "",
          "    1       1.            2.        0.300000E+10      4.            5.      ",
          "    2    1.50000       2.50000       3.50000       4.50000       5.50000    ",
          "",
          "  Col          6             7      ",
          "  Row", "",
          "    1       6.            7.      ",
          "    2    6.50000    ********      "}},
        {"matrix, n = 0", [] { PRINT_MATRIX(2, 0, a, "M"); }, {"", "M"}},
        {"matrix, m = 0", [] { PRINT_MATRIX(0, 2, a, "M"); },
         {"", "M", "", "  Col          1             2      ", "  Row", ""}},
        {"matrix part, clipped", [] { PRINT_MATRIX_PART(2, 7, a, 2, 6, 9, 99, ""); },
         {"", "", "", "  Col          6             7      ", "  Row", "", "    2    6.50000    ********      "}},
        {"matrix part, empty column range", [] { PRINT_MATRIX_PART(2, 7, a, 1, 5, 2, 4, "M"); }, {"", "M"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Printed(c.print), c.expected) << c.what;
}

// The clock hook is given a plain function, which carries no state, so the time it reports lives
// here and is set before each print.
vtlo::Date_Time_Value g_now;
vtlo::Date_Time_Value Fixed_Clock() { return g_now; }

// The hour is written on a 12-hour scale on which midnight stays 0: 0:30 prints as "0:30 AM" and
// 23:59:59 as "11:59:59 PM". Exactly 12:00:00.000 is "Noon", and 12:00:01.005 is already PM.
TEST(EispackUtilities, TimeStampFromAFixedClock) {
    struct Case {
        vtlo::Date_Time_Value t;
        const char* line;
    };
    const Case cases[] = {
        {{2019, 3, 5, 9, 7, 3, 42}, " 5 March 2019   9:07:03.042 AM"},
        {{2020, 12, 31, 12, 0, 0, 0}, "31 December 2020  12:00:00.000 Noon"},
        {{2020, 1, 1, 12, 0, 1, 5}, " 1 January 2020  12:00:01.005 PM"},
        {{2021, 9, 10, 0, 30, 0, 999}, "10 September 2021   0:30:00.999 AM"},
        {{2021, 2, 28, 23, 59, 59, 0}, "28 February 2021  11:59:59.000 PM"},
    };
    eispack_testing::Set_Time_Stamp_Clock(Fixed_Clock);
    for (const auto& c : cases) {
        g_now = c.t;
        EXPECT_EQ(Printed(TIME_STAMP), Lines{c.line});
    }
    // The fixed clock is taken out again so that it does not outlive this test.
    eispack_testing::Set_Time_Stamp_Clock(nullptr);
    const Lines real = Printed(TIME_STAMP);
    ASSERT_EQ(real.size(), 1u);
    // The real time is unknown, so the length alone is checked. The shortest stamp has a
    // three-letter month: 2 + 1 + 3 + 1 + 4 for the date, 2 blanks, 12 for the time and 3 for "
    // AM" make 28.
    EXPECT_GE(real[0].size(), 28u);
}

TEST(EispackUtilities, TestMatrices) {
    // The fill of 7.0 shows that the zeros off the diagonal are really written.
    Col_Matrix<double> a(3, 3, 7.0);
    IDENTITY_MATRIX(3, a);
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i) EXPECT_EQ(a(i, j), i == j ? 1.0 : 0.0);
    // Order 0 must touch nothing, so the 1 from the call before is still there.
    IDENTITY_MATRIX(0, a);
    EXPECT_EQ(a(1, 1), 1.0);

    // The minimal standard generator: seed 1 gives 16807 first, and after
    // 10000 draws the state is 1043618065.
    int32_t seed = 1;
    Col_Matrix<double> r(2, 5000);
    // 2 x 5000 entries take exactly 10000 draws, one each, which is what makes the final seed
    // comparable with the known state.
    UNIFORM_MATRIX(2, 5000, seed, r);
    EXPECT_EQ(r(1, 1), 16807 * 4.656612875e-10);
    EXPECT_EQ(seed, 1043618065);
    // column order: the second value is in row 2 of column 1
    int32_t s2 = 1;
    Col_Matrix<double> r2(3, 1);
    UNIFORM_MATRIX(3, 1, s2, r2);
    EXPECT_EQ(r2(2, 1), r(2, 1));
    // The third draw is row 3 of the 3-row matrix but row 1 of column 2 in the 2-row one.
    EXPECT_EQ(r2(3, 1), r(1, 2));
    for (int j = 1; j <= 5000; ++j)
        for (int i = 1; i <= 2; ++i) {
            EXPECT_GT(r(i, j), 0.0);
            EXPECT_LT(r(i, j), 1.0);
        }
    // Zero is a fixed point of a multiplicative generator: the seed stays 0 and the earlier draws
    // in r2 are overwritten with 0.0.
    int32_t zero = 0;
    UNIFORM_MATRIX(3, 1, zero, r2);
    EXPECT_EQ(zero, 0);
    EXPECT_EQ(r2(1, 1), 0.0);
    // Without rows nothing is drawn, so the seed must not advance.
    int32_t keep = 5;
    UNIFORM_MATRIX(0, 4, keep, r2);
    EXPECT_EQ(keep, 5);
}

TEST(EispackUtilities, SturmCountCountsEigenvaluesBelow) {
    // d = (1, 2, 3), e = 1: eigenvalues 2 - sqrt 3, 2, 2 + sqrt 3; row 4 stands
    // alone with eigenvalue 10.
    std::vector<double> d{1, 2, 3, 10}, e{0, 1, 1, 0}, e2{0, 1, 1, 0};
    struct Case {
        // Rows p to q, counted from 1, form the block examined. The p - 1 rows before it are added
        // to the result: for p = q = 4, x = 9 gives 3 + 0 and x = 11 gives 3 + 1.
        int32_t p, q;
        double x;
        int32_t count;
    };
    const Case cases[] = {
        {1, 3, 0.0, 0}, {1, 3, 0.5, 1}, {1, 3, 2.5, 3 - 1}, {1, 3, 4.0, 3},
        {1, 4, 11.0, 4}, {4, 4, 11.0, 4}, {4, 4, 9.0, 3},
        {3, 2, 5.0, 2},  // q < p: p - 1
    };
    for (const auto& c : cases) EXPECT_EQ(STURM_COUNT(d, e, e2, 4, c.p, c.q, c.x), c.count) << c.p << c.q << c.x;
    // a zero pivot: d - x = 0 in row 1 is replaced so that the count goes on
    std::vector<double> dz{2, 2}, ez{0, 1}, e2z{0, 1};
    EXPECT_EQ(STURM_COUNT(dz, ez, e2z, 2, 1, 2, 2.0), 1);  // eigenvalues 1 and 3
    // random symmetric tridiagonals: the count at x is the number of
    // eigenvalues below x, as IMTQL1 finds them
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int t = 0; t < 20; ++t) {
        const int n = 6;
        std::vector<double> dd(n), ee(n), ee2(n), w(n), wd(n), we(n);
        for (int i = 0; i < n; ++i) {
            dd[i] = u(gen);
            // ee[i] couples row i to the row before it, so the first entry has no partner and is
            // 0.
            ee[i] = i == 0 ? 0 : u(gen);
            ee2[i] = ee[i] * ee[i];
        }
        // IMTQL1 works in place and leaves the eigenvalues in wd, so it gets copies; the count
        // below still needs the original matrix.
        wd = dd;
        we = ee;
        // Starting from -1 shows that the 0 was set by the call.
        int32_t ierr = -1;
        IMTQL1(n, wd, we, ierr);
        ASSERT_EQ(ierr, 0);
        for (int k = 0; k < 5; ++k) {
            const double x = 2 * u(gen);
            int32_t below = 0;
            // The comparison is strict, to match a count of eigenvalues below x.
            for (double l : wd) below += l < x;
            EXPECT_EQ(STURM_COUNT(dd, ee, ee2, n, 1, n, x), below);
        }
    }
}

}  // namespace
