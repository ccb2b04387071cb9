// Small stand-alone utilities of the eigen-solver module: printers of
// vectors and matrices with a title (unit 6), the time stamp, the uniform
// pseudo-random test matrices, and the Sturm count of a symmetric
// tridiagonal block.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "legacy/eigen_real/eispack_real_testing.h"
#include "legacy/eigen_real/vtlo_eispack_real.h"
#include "legacy/runtime/vtlo_units.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

constexpr int32_t kOut = 6;

// Cell buffer of the matrix printers and the AM/PM text of the time stamp,
// in module storage (one thread at a time).
char g_cells[5][14];
char g_ampm[8];

// While this is null, TIME_STAMP reads the local clock; a function installed here replaces it for
// every later stamp until null is set again.
vtlo::Date_Time_Value (*g_clock)() = nullptr;


void Line(std::string_view s) { vtlo::Write_Line(kOut, s); }

// A NaN fails the comparison with its own truncation; an infinity passes that one but fails the
// range test. Callers rely on this before casting to int32_t.
bool Whole_Int32(double v) {
    return v == std::trunc(v) && v >= -2147483648.0 && v <= 2147483647.0;
}

// The cell is blanked first and text beyond 14 characters is cut. No terminator is stored, so
// readers must go by length.
void Fill_Cell(int k, const std::string& text) {
    std::memset(g_cells[k], ' ', 14);
    std::memcpy(g_cells[k], text.data(), text.size() < 14 ? text.size() : 14);
}

}  // namespace

namespace eispack_testing {
void Set_Time_Stamp_Clock(vtlo::Date_Time_Value (*clock)()) { g_clock = clock; }
}  // namespace eispack_testing

void PRINT_INT_VECTOR(int32_t n, Eis_Ivec a, std::string_view title) {
    const std::string_view t = vtlo::Trim_Right(title);
    // A blank title drops the heading here, whereas PRINT_VECTOR still writes an empty title line.
    if (!t.empty()) {
        Line(" ");
        Line(t);
    }
    Line(" ");
    for (int32_t i = 1; i <= n; ++i) Line("  " + vtlo::Fmt_I(i, 8) + ":  " + vtlo::Fmt_I(a(i), 12));
}

void PRINT_VECTOR(int32_t n, Eis_Vec a, std::string_view title) {
    Line("");
    Line(vtlo::Trim_Right(title));
    Line("");
    for (int32_t i = 1; i <= n; ++i) Line("  " + vtlo::Fmt_I(i, 8) + "  " + vtlo::Fmt_G(a(i), 16, 8));
}

void PRINT_VECTOR_PAIR(int32_t n, Eis_Vec a1, Eis_Vec a2, std::string_view title) {
    Line("");
    Line(vtlo::Trim_Right(title));
    Line("");
    if (n < 1) return;
    // The integer layout needs every value integral and within the 4-byte
    // range, so that the conversion is exact; a NaN fails both tests.
    bool integral = true, small = true;
    // The whole table is scanned before anything is printed, so one layout holds for all rows: a
    // single 0.5 moves every row from integers to fixed point, and a further value of 1000000 or
    // more moves them all to the G form.
    for (int32_t i = 1; i <= n; ++i) {
        integral = integral && Whole_Int32(a1(i)) && Whole_Int32(a2(i));
        small = small && std::fabs(a1(i)) < 1000000.0 && std::fabs(a2(i)) < 1000000.0;
    }
    for (int32_t i = 1; i <= n; ++i) {
        if (integral)
            Line(vtlo::Fmt_I(i, 8) + vtlo::Fmt_I(static_cast<int32_t>(a1(i)), 8) +
                 vtlo::Fmt_I(static_cast<int32_t>(a2(i)), 8));
        else if (small)
            Line(vtlo::Fmt_I(i, 8) + vtlo::Fmt_F(a1(i), 14, 6) + vtlo::Fmt_F(a2(i), 14, 6));
        else
            Line(vtlo::Fmt_I(i, 8) + vtlo::Fmt_G(a1(i), 14, 6) + vtlo::Fmt_G(a2(i), 14, 6));
    }
}

void PRINT_MATRIX_PART(int32_t m, int32_t n, Eis_Mat a, int32_t ilo, int32_t jlo, int32_t ihi, int32_t jhi,
                       std::string_view title) {
    Line("");
    Line(vtlo::Trim_Right(title));
    const int32_t j0 = jlo > 1 ? jlo : 1;
    const int32_t j1 = jhi < n ? jhi : n;
    const int32_t i0 = ilo > 1 ? ilo : 1;
    const int32_t i1 = ihi < m ? ihi : m;
    // Columns go out in blocks of five, the row count of g_cells. With n = 7, jlo = 0 and jhi = 9,
    // clipping gives columns 1..7, printed as 1..5 and 6..7. An empty column range prints the
    // title alone.
    for (int64_t b = j0; b <= j1; b += 5) {
        const int32_t first = static_cast<int32_t>(b);
        const int32_t last = first + 4 < j1 ? first + 4 : j1;
        Line("");
        std::string head = "  Col   ";
        for (int32_t j = first; j <= last; ++j) head += vtlo::Fmt_I(j, 8) + "      ";
        Line(head);
        Line("  Row");
        Line("");
        for (int32_t i = i0; i <= i1; ++i) {
            for (int32_t j = first; j <= last; ++j) {
                const double v = a(i, j);
                if (Whole_Int32(v))
                    Fill_Cell(j - first, vtlo::Fmt_F(v, 8, 0) + "      ");
                else
                    Fill_Cell(j - first, vtlo::Fmt_G(v, 14, 6));
            }
            std::string row = vtlo::Fmt_I(i, 5) + " ";
            // The cells lie end to end, so one append takes the used ones: columns 6..7 give 28
            // characters.
            row.append(&g_cells[0][0], static_cast<std::size_t>(14 * (last - first + 1)));
            Line(row);
        }
    }
}

void PRINT_MATRIX(int32_t m, int32_t n, Eis_Mat a, std::string_view title) {
    PRINT_MATRIX_PART(m, n, a, 1, 1, m, n, title);
}

void TIME_STAMP() {
    static const char kMonths[12][10] = {"January  ", "February ", "March    ", "April    ",
                                         "May      ", "June     ", "July     ", "August   ",
                                         "September", "October  ", "November ", "December "};
    const vtlo::Date_Time_Value t = g_clock ? g_clock() : vtlo::Local_Date_Time();
    int hour = t.hour;
    std::memset(g_ampm, ' ', sizeof g_ampm);
    const char* text;
    // Hour 0 is left as 0, so five past midnight reads 0:05 AM; 15 becomes 3 PM. Noon needs zero
    // minutes and seconds, but milliseconds are ignored.
    if (hour < 12) {
        text = "AM";
    } else if (hour == 12) {
        text = (t.minute == 0 && t.second == 0) ? "Noon" : "PM";
    } else {
        text = "PM";
        hour -= 12;
    }
    std::memcpy(g_ampm, text, std::strlen(text));
    // An out-of-range month falls back to January, keeping the table index valid.
    const int month = t.month >= 1 && t.month <= 12 ? t.month : 1;
    std::string line = vtlo::Fmt_I(t.day, 2) + " " + std::string(vtlo::Trim_Right(kMonths[month - 1])) + " " +
                       vtlo::Fmt_I(t.year, 4) + "  " + vtlo::Fmt_I(hour, 2) + ":" + vtlo::Fmt_I(t.minute, 2, 2) +
                       ":" + vtlo::Fmt_I(t.second, 2, 2) + "." + vtlo::Fmt_I(t.millisecond, 3, 3) + " " +
                       std::string(vtlo::Trim_Right(std::string_view(g_ampm, sizeof g_ampm)));
    Line(line);
}

void UNIFORM_MATRIX(int32_t m, int32_t n, int32_t& seed, Eis_Mat r) {
    if (m <= 0 || n <= 0) return;
    for (int32_t j = 1; j <= n; ++j)
        for (int32_t i = 1; i <= m; ++i) {
            // Splitting the seed by 127773 gives 16807 * seed mod 2147483647 without leaving 32
            // bits, for seeds from 1 to 2147483646. Seed 1 gives 16807; seed 127773 gives k = 1,
            // then -2836, which the correction lifts to 2147480811.
            const int32_t k = seed / 127773;
            seed = 16807 * (seed - 127773 * k) - 2836 * k;
            if (seed < 0) seed += 2147483647;
            r(i, j) = static_cast<double>(seed) * 4.656612875e-10;
        }
}

// Counts the negative pivots u in the factorisation of the block minus x1 times the identity. With
// d = (2, 2), squared coupling 1, p = 1 and x1 = 2.5, the pivots are -0.5 and 1.5, so the result
// is 1, matching eigenvalues 1 and 3.
int32_t STURM_COUNT(Eis_Vec d, Eis_Vec e, Eis_Vec e2, int32_t /*n*/, int32_t p, int32_t q, double x1) {
    int32_t s = p - 1;
    double u = 1.0;
    for (int32_t i = p; i <= q; ++i) {
        double v;
        // A zero pivot is not counted and cannot be divided by, so the quotient becomes |e| times
        // 2^52, which makes the next pivot hugely negative and counts it instead. Where e2 is zero
        // the rows are uncoupled and nothing carries over.
        if (u != 0.0)
            v = e2(i) / u;
        else
            v = e2(i) == 0.0 ? 0.0 : std::fabs(e(i)) * 4503599627370496.0;
        u = d(i) - x1 - v;
        if (u < 0.0) ++s;
    }
    return s;
}

}  // namespace vtlo_legacy
