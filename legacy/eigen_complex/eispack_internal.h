// Helpers shared by the routines of VTLO_EISPACK (not part of its
// interface): the failure record, the argument check, the in-line
// arithmetic of the iterative routines and the parallel-loop gate.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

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

// The drivers' scaling of input at the ends of the range of the numbers.
// The steps square elements and form products of two and three of them: a
// matrix whose largest element lies far beyond 1 overflowed, and one far
// below 1 underflowed to eigenvalues wrong by their own size with ierr 0.
// A driver whose input's largest element (over the elements it reads) lies
// outside 2^-limit..2^limit works on a copy of it times 2^k, k the power
// that brings that element to [1/2, 1) (even: the next even power below),
// and multiplies its eigenvalues by 2^-k afterwards; a matrix inside the
// range is worked on as given, bit for bit. Range_Shift gives k, 0 inside
// the range and for a zero matrix. Single_Range serves the drivers of one
// matrix, Pair_Range those of two (whose steps form products of both).
inline constexpr int32_t Single_Range = 300;
inline constexpr int32_t Pair_Range = 200;
int32_t Range_Shift(double largest, int32_t limit, bool even = false);
double Largest_Mat(const Eis_Mat& a, int32_t rows, int32_t cols, Stored part = Stored::Full);
double Largest_Vec(const Eis_Vec& v, int32_t first, int32_t last);
// 2^k times the elements of v (first..last; an infinity or 0 where the
// product leaves the range, as for any result).
void Scale_Vec(Eis_Vec v, int32_t first, int32_t last, int32_t k);
void Scale_Mat(Eis_Mat a, int32_t rows, int32_t cols, int32_t k);
// The values of a driver that works on a scaled copy: the steps write n
// values into this scratch, which starts as a NaN that no arithmetic forms
// (a payload of its own), and Carry_Back gives the caller's vector 2^k
// times each value the steps wrote (k: minus the copy's power). The others (a failure ends HQR, COMLR,
// COMQR or FIGI before every value is written, REDUC writes none) keep what
// the caller had there, as on a matrix worked on as given.
class Scaled_Values {
public:
    Scaled_Values(Eis_Vec dest, int32_t n);
    Eis_Vec Vec() { return Eis_Vec(data_.data(), static_cast<int32_t>(data_.size())); }
    void Carry_Back(int32_t k);

private:
    Eis_Vec dest_;
    std::vector<double> data_;
};
// A copy of the rows x cols of a times 2^k (the part named; the rest 0),
// with leading dimension rows.
class Scaled_Copy {
public:
    Scaled_Copy(const Eis_Mat& a, int32_t rows, int32_t cols, int32_t k, Stored part = Stored::Full);
    // A vector of len elements, v(i) for i in first..len, the rest 0.
    Scaled_Copy(const Eis_Vec& v, int32_t first, int32_t len, int32_t k);
    Eis_Mat Mat() { return Eis_Mat(data_.data(), rows_, cols_, 1, rows_); }
    Eis_Vec Vec() { return Eis_Vec(data_.data(), rows_); }

private:
    std::vector<double> data_;
    int32_t rows_, cols_;
};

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
