// The module record, the argument check and the scalar routines.
#include <algorithm>
#include <cmath>
#include <string>

#include "legacy/eigen_complex/eispack_internal.h"
#include "legacy/eigen_complex/eispack_testing.h"

namespace vtlo_legacy {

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

}  // namespace eispack_detail

namespace eispack_testing {
void Set_Ql_Iteration_Limit(int32_t limit) { eispack_detail::Ql_Iteration_Limit = limit; }
void Reset_Ql_Iteration_Limit() { eispack_detail::Ql_Iteration_Limit = 30; }
void Set_Iteration_Budget(int32_t per_order) { eispack_detail::Iteration_Budget_Per_Order = per_order; }
void Reset_Iteration_Budget() { eispack_detail::Iteration_Budget_Per_Order = 30; }
void Set_Last_Solve_Growth(double growth) { eispack_detail::Last_Solve_Growth = growth; }
void Reset_Last_Solve_Growth() { eispack_detail::Last_Solve_Growth = 0.125; }
}  // namespace eispack_testing

void COMPLEX_DIVIDE(double ar, double ai, double br, double bi, double& cr, double& ci) {
    eispack_detail::Cdiv(ar, ai, br, bi, cr, ci);
}

void COMPLEX_SQUARE_ROOT(const double& xr, const double& xi, double& yr, double& yi) {
    eispack_detail::Csqrt(xr, xi, yr, yi);
}

}  // namespace vtlo_legacy
