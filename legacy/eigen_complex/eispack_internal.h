// Helpers shared by the routines of VTLO_EISPACK (not part of its
// interface): the failure record, the argument check, the in-line
// arithmetic of the iterative routines and the parallel-loop gate.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "legacy/eigen_complex/vtlo_eispack.h"
#include "runtime/vtlo_threads.h"

namespace vtlo_legacy::eispack_detail {

// Sets the flag and assigns the message, padded or cut to 150 characters.
void Record_Failure(std::string_view message);

// The argument check: each returns true, and records
// " <routine> - Fatal error!: <arg> too small for the order", when the view
// is smaller than asked for (a count below 1 asks for nothing).
bool Short_Mat(std::string_view routine, std::string_view arg, const Eis_Mat& a, int32_t rows, int32_t cols);
bool Short_Vec(std::string_view routine, std::string_view arg, const Eis_Vec& v, int32_t len);
bool Short_Ivec(std::string_view routine, std::string_view arg, const Eis_Ivec& v, int32_t len);
bool Short_Sel(std::string_view routine, std::string_view arg, const Eis_Sel& v, int32_t len);
// Records " <routine> - Fatal error!: <arg> out of range for the order".
void Out_Of_Range(std::string_view routine, std::string_view arg);
// True (and recorded) when low..igh is a non-empty block not inside 1..n.
bool Bad_Bounds(std::string_view routine, int32_t n, int32_t low, int32_t igh);

// The drivers' refusal of input that is not finite: each returns true, and
// records " <routine> - Fatal error!: <arg> holds a non-finite value", when
// an element that the routine reads is a NaN or an infinity. Only the
// elements named are looked at: a triangle the routine never reads may hold
// anything. Rows or columns below 1 ask for nothing.
enum class Stored { Full, Lower, Upper };
bool Nonfinite_Mat(std::string_view routine, std::string_view arg, const Eis_Mat& a, int32_t rows, int32_t cols,
                   Stored part = Stored::Full);
// Elements first..last of v.
bool Nonfinite_Vec(std::string_view routine, std::string_view arg, const Eis_Vec& v, int32_t first, int32_t last);
// Records the refusal for an array whose elements the caller has looked at.
void Record_Nonfinite(std::string_view routine, std::string_view arg);

// The overflow-safe modulus of a + ib, by the iteration with u = 1 + 2s. A
// NaN part gives NaN and an infinite one infinity (the iteration would not
// end on them).
inline double Hyp(double a, double b) {
    const double fa = std::fabs(a), fb = std::fabs(b);
    if (std::isnan(fa) || std::isnan(fb)) return fa + fb;
    if (std::isinf(fa) || std::isinf(fb)) return HUGE_VAL;
    double p = fa > fb ? fa : fb;
    if (p == 0.0) return 0.0;
    double q = (fa > fb ? fb : fa) / p;
    double r = q * q;
    for (;;) {
        const double t = 4.0 + r;
        if (t == 4.0) break;
        const double s = r / t;
        const double u = 1.0 + 2.0 * s;
        p = u * p;
        const double su = s / u;
        r = su * su * r;
    }
    return p;
}

// The scaled complex division, with no zero guard.
inline void Cdiv(double ar, double ai, double br, double bi, double& cr, double& ci) {
    const double s = std::fabs(br) + std::fabs(bi);
    const double ars = ar / s, ais = ai / s, brs = br / s, bis = bi / s;
    const double d = brs * brs + bis * bis;
    cr = (brs * ars + bis * ais) / d;
    ci = (brs * ais - bis * ars) / d;
}

// The principal square root, reading both inputs before writing.
inline void Csqrt(double xr, double xi, double& yr, double& yi) {
    const double tr = xr, ti = xi;
    const double p = Hyp(tr, ti);
    double s = std::sqrt(0.5 * (p + std::fabs(tr)));
    if (tr >= 0.0) yr = s;
    if (ti < 0.0) s = -s;
    if (tr <= 0.0) yi = s;
    if (tr < 0.0)
        yr = 0.5 * (ti / yi);
    else if (tr > 0.0)
        yi = 0.5 * (ti / yr);
}

// The team of a loop of `iterations` iterations of about `inner`
// multiply-adds each (a nanosecond apiece on one thread of this machine):
// one thread inside a running team and wherever the loop is too small to
// repay more (runtime/vtlo_threads.h), which for these reductions means
// matrices of order about 3000 and more.
inline int Eis_Team(int64_t iterations, int64_t inner) {
    return vtlo::Team_Size(iterations,
                           static_cast<double>(iterations) * static_cast<double>(std::max<int64_t>(inner, 1)));
}

// A driver's message built on the one a failed step left in the record:
// the prefix, then that message without its trailing blanks, padded or cut
// to 150 characters.
void Record_Composite(std::string_view prefix);

// The closing selection sort of TQL2 and IMTQL2: for i = 1..n-1 the first
// smallest of d(i..n) moves to i, its column of z with it.
void Sort_Values_Vectors(int32_t n, Eis_Vec& d, Eis_Mat& z);

// The scaled-rotation reduction of a symmetric band matrix (n x mb, the
// diagonal in column mb) to tridiagonal d, e, e2 (e(1) = e2(1) = 0), with
// the transformation accumulated in z when matz. Arguments already checked.
void Band_Reduce(int32_t n, int32_t mb, Eis_Mat& a, Eis_Vec& d, Eis_Vec& e, Eis_Vec& e2, bool matz, Eis_Mat& z);

// Iteration limit per eigenvalue of the QL routines (TQL2, TQLRAT, TQL1 and
// the implicit QL routines) and per singular value of SVD and MINFIT, and
// the steps per order of the one budget of a call of the LR, QR and QZ
// iterations (30 each; lowered only by tests).
extern int32_t Ql_Iteration_Limit;
extern int32_t Iteration_Budget_Per_Order;
// The growth that the fifth solve of the tridiagonal inverse iteration
// (TINVIT, TSTURM) must reach (1/8; raised only by tests).
extern double Last_Solve_Growth;

}  // namespace vtlo_legacy::eispack_detail
