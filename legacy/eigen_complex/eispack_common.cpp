// The module record, the argument check, the scalar routines and the
// identity matrix.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "legacy/eigen_complex/eispack_internal.h"
#include "legacy/eigen_complex/eispack_testing.h"

namespace vtlo_legacy {

// Keeps the failure record, refuses arguments that are too small, out of range or not finite, and
// scales input at the ends of the number range. A check returns true once it has recorded a
// failure, so callers can chain checks with || and stop at the first. For scaling, the largest
// element goes through Range_Shift to a power of two, Scaled_Copy holds the scaled input, and
// Scaled_Values carries the results back with the opposite power. The record and the limits are
// global state, and no routine here clears the flag.
bool Legacy_Eispack_Error = false;
vtlo::Fixed_String Legacy_Eispack_Message(Eispack_Message_Len);

namespace eispack_detail {

int32_t Ql_Iteration_Limit = 30;
int32_t Iteration_Budget_Per_Order = 30;
double Last_Solve_Growth = 0.125;

void Record_Failure(std::string_view message) {
    Legacy_Eispack_Error = true;
    Legacy_Eispack_Message = message;
}

void Record_Composite(std::string_view prefix) {
    std::string text(prefix);
    // The old message is copied out before Record_Failure overwrites it.
    text.append(Legacy_Eispack_Message.Trimmed());
    Record_Failure(text);
}

namespace {
void Record_Short(std::string_view routine, std::string_view arg) {
    std::string text = " ";
    text.append(routine).append(" - Fatal error!: ").append(arg).append(" too small for the order");
    Record_Failure(text);
}
}  // namespace

bool Short_Mat(std::string_view routine, std::string_view arg, const Eis_Mat& a, int32_t rows, int32_t cols) {
    if (rows < 1 || cols < 1) return false;
    // A larger view passes, since only its leading rows x cols block is wanted.
    if (a.data() != nullptr && a.rows() >= rows && a.cols() >= cols) return false;
    Record_Short(routine, arg);
    return true;
}

bool Short_Vec(std::string_view routine, std::string_view arg, const Eis_Vec& v, int32_t len) {
    if (len < 1 || (v.data() != nullptr && v.size() >= len)) return false;
    Record_Short(routine, arg);
    return true;
}

bool Short_Ivec(std::string_view routine, std::string_view arg, const Eis_Ivec& v, int32_t len) {
    if (len < 1 || (v.data() != nullptr && v.size() >= len)) return false;
    Record_Short(routine, arg);
    return true;
}

bool Short_Sel(std::string_view routine, std::string_view arg, const Eis_Sel& v, int32_t len) {
    if (len < 1 || (v.data() != nullptr && v.size() >= len)) return false;
    Record_Short(routine, arg);
    return true;
}

void Out_Of_Range(std::string_view routine, std::string_view arg) {
    std::string text = " ";
    text.append(routine).append(" - Fatal error!: ").append(arg).append(" out of range for the order");
    Record_Failure(text);
}

bool Bad_Bounds(std::string_view routine, int32_t n, int32_t low, int32_t igh) {
    // An empty block passes whatever its bounds, so n = 4, low = 6, igh = 5 is accepted. Past the
    // two tests below, 1 <= low <= igh <= n holds.
    if (low > igh) return false;
    if (igh > n) {
        Out_Of_Range(routine, "IGH");
        return true;
    }
    if (low < 1) {
        Out_Of_Range(routine, "LOW");
        return true;
    }
    return false;
}

void Record_Nonfinite(std::string_view routine, std::string_view arg) {
    std::string text = " ";
    text.append(routine).append(" - Fatal error!: ").append(arg).append(" holds a non-finite value");
    Record_Failure(text);
}

bool Nonfinite_Mat(std::string_view routine, std::string_view arg, const Eis_Mat& a, int32_t rows, int32_t cols,
                   Stored part) {
    for (int32_t j = 1; j <= cols; ++j) {
        const int32_t first = part == Stored::Lower ? j : 1;
        // The upper part stops at the diagonal or at the last row: in a 2 x 3 matrix, column 3
        // reads rows 1 and 2.
        const int32_t last = part == Stored::Upper ? std::min(j, rows) : rows;
        for (int32_t i = first; i <= last; ++i)
            if (!std::isfinite(a(i, j))) {
                Record_Nonfinite(routine, arg);
                return true;
            }
    }
    return false;
}

bool Nonfinite_Vec(std::string_view routine, std::string_view arg, const Eis_Vec& v, int32_t first, int32_t last) {
    for (int32_t i = first < 1 ? 1 : first; i <= last; ++i)
        if (!std::isfinite(v(i))) {
            Record_Nonfinite(routine, arg);
            return true;
        }
    return false;
}

int32_t Range_Shift(double largest, int32_t limit, bool even) {
    // The negated comparison also catches a NaN, which compares false with everything.
    if (!(largest > 0.0) || !std::isfinite(largest)) return 0;
    int e = 0;
    std::frexp(largest, &e);  // largest in [2^(e-1), 2^e)
    // With limit 300 the accepted range is 2^-300 up to but not including 2^300. The value 2^300
    // itself has e = 301 and gives k = -301.
    if (e - 1 >= -limit && e <= limit) return 0;
    int32_t k = -e;
    // The remainder of a negative odd k is -1, hence the test against 0. For k = -301 the result
    // is -302, which brings 2^300 to 1/4.
    if (even && k % 2 != 0) --k;
    return k;
}

double Largest_Mat(const Eis_Mat& a, int32_t rows, int32_t cols, Stored part) {
    double big = 0.0;
    for (int32_t j = 1; j <= cols; ++j) {
        const int32_t first = part == Stored::Lower ? j : 1;
        const int32_t last = part == Stored::Upper ? std::min(j, rows) : rows;
        // std::max keeps big when the element is a NaN, so a NaN goes unnoticed here and the
        // finiteness check has to come first.
        for (int32_t i = first; i <= last; ++i) big = std::max(big, std::fabs(a(i, j)));
    }
    return big;
}

double Largest_Vec(const Eis_Vec& v, int32_t first, int32_t last) {
    double big = 0.0;
    for (int32_t i = first < 1 ? 1 : first; i <= last; ++i) big = std::max(big, std::fabs(v(i)));
    return big;
}

void Scale_Vec(Eis_Vec v, int32_t first, int32_t last, int32_t k) {
    // ldexp changes only the exponent, so the scaling is exact unless the result overflows or
    // becomes subnormal.
    for (int32_t i = first < 1 ? 1 : first; i <= last; ++i) v(i) = std::ldexp(v(i), k);
}

void Scale_Mat(Eis_Mat a, int32_t rows, int32_t cols, int32_t k) {
    for (int32_t j = 1; j <= cols; ++j)
        for (int32_t i = 1; i <= rows; ++i) a(i, j) = std::ldexp(a(i, j), k);
}

namespace {
// A quiet NaN with a payload of its own: arithmetic on the finite input
// the drivers accept forms only NaNs of the default payload.
constexpr std::uint64_t Unwritten_Bits = 0x7ff8'0000'5ca1'ed00ULL;
}  // namespace

Scaled_Values::Scaled_Values(Eis_Vec dest, int32_t n)
    : dest_(dest), data_(static_cast<std::size_t>(std::max(n, 0)), std::bit_cast<double>(Unwritten_Bits)) {}

void Scaled_Values::Carry_Back(int32_t k) {
    // The bits are compared because a NaN is unequal even to itself. Slot i of the scratch belongs
    // to element i + 1 of the 1-based destination.
    for (std::size_t i = 0; i < data_.size(); ++i)
        if (std::bit_cast<std::uint64_t>(data_[i]) != Unwritten_Bits)
            dest_(static_cast<int32_t>(i) + 1) = std::ldexp(data_[i], k);
}

Scaled_Copy::Scaled_Copy(const Eis_Mat& a, int32_t rows, int32_t cols, int32_t k, Stored part)
    : data_(static_cast<std::size_t>(std::max(rows, 0)) * static_cast<std::size_t>(std::max(cols, 0)), 0.0),
      rows_(rows),
      cols_(cols) {
    for (int32_t j = 1; j <= cols; ++j) {
        const int32_t first = part == Stored::Lower ? j : 1;
        const int32_t last = part == Stored::Upper ? std::min(j, rows) : rows;
        // Storage is by columns: with 3 rows, element (2,3) lands at index 2 * 3 + 1 = 7. The
        // index is formed in size_t so that a large order does not overflow 32 bits.
        for (int32_t i = first; i <= last; ++i)
            data_[static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(rows) + static_cast<std::size_t>(i - 1)] =
                std::ldexp(a(i, j), k);
    }
}

Scaled_Copy::Scaled_Copy(const Eis_Vec& v, int32_t first, int32_t len, int32_t k)
    : data_(static_cast<std::size_t>(std::max(len, 0)), 0.0), rows_(len), cols_(1) {
    // Element i keeps its index, so the copy is addressed exactly like v, with zeros before first.
    for (int32_t i = first < 1 ? 1 : first; i <= len; ++i) data_[static_cast<std::size_t>(i - 1)] = std::ldexp(v(i), k);
}

}  // namespace eispack_detail

namespace eispack_testing {
void Set_Ql_Iteration_Limit(int32_t limit) { eispack_detail::Ql_Iteration_Limit = limit; }
// The reset value repeats the initializer at the definition, so the two must be changed together;
// the same holds for the resets below.
void Reset_Ql_Iteration_Limit() { eispack_detail::Ql_Iteration_Limit = 30; }
void Set_Iteration_Budget(int32_t per_order) { eispack_detail::Iteration_Budget_Per_Order = per_order; }
void Reset_Iteration_Budget() { eispack_detail::Iteration_Budget_Per_Order = 30; }
void Set_Last_Solve_Growth(double growth) { eispack_detail::Last_Solve_Growth = growth; }
void Reset_Last_Solve_Growth() { eispack_detail::Last_Solve_Growth = 0.125; }
}  // namespace eispack_testing

void COMPLEX_DIVIDE(double ar, double ai, double br, double bi, double& cr, double& ci) {
    // For (3 + 4i) / 2i the scale is 2 and the scaled denominator 1, which gives 2 - 1.5i.
    eispack_detail::Cdiv(ar, ai, br, bi, cr, ci);
}

void COMPLEX_SQUARE_ROOT(const double& xr, const double& xi, double& yr, double& yi) {
    // The larger part comes from the root and the other from a division, which avoids
    // cancellation: -3 + 4i has modulus 5, so yi = sqrt(8 / 2) = 2 and yr = 0.5 * 4 / 2 = 1.
    eispack_detail::Csqrt(xr, xi, yr, yi);
}

void IDENTITY_MATRIX(int32_t n, Eis_Mat a) {
    if (n <= 0) return;
    for (int32_t j = 1; j <= n; ++j)
        for (int32_t i = 1; i <= n; ++i) a(i, j) = i == j ? 1.0 : 0.0;
}

}  // namespace vtlo_legacy
