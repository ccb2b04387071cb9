// VTLO_RATIONAL: exact rational numbers, their vectors and matrices, and the
// row echelon and Smith normal forms.
//
// A RATIONAL is two signed 64-bit integers. Every product, sum and cross
// product is formed in 128-bit integers, so no comparison is ever wrong and no
// result wraps: a reduced result whose numerator or denominator lies outside
// +-(2^63-1) is an overflow. So are Rational_From_Real of a NaN, an infinity or
// a real of magnitude 2^31 or more, a nearest-integer or integer-part result
// outside its integer type, and a zero divisor in the integer-part and
// remainder routines. An overflow returns 0/1 (or 0), sets Lib_Error.ierr = 1
// with a message naming the routine (flag untouched), and raises a
// process-wide overflow flag that stays raised until Rational_Clear_Overflow
// reads and clears it; group builders test it, so an overflow cannot be lost
// when a later routine clears Lib_Error.
//
// The routines keep no state besides that flag; they do not clear Lib_Error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/vtlo_arrays.h"

namespace vtlo {

// ---- The number ------------------------------------------------------------

struct RATIONAL {
    int64_t numerator = 0;
    int64_t denominator = 1;
};

// ---- Overflow flag -----------------------------------------------------------

// True while an overflow of a rational routine has not been cleared.
bool Rational_Overflow_Raised();
// Reads and clears the flag: true when an overflow happened since the last call.
bool Rational_Clear_Overflow();

// ---- Construction, assignment and conversion ----------------------------------

// n/d as given, not reduced.
inline RATIONAL Rational_Set(int64_t n, int64_t d) { return RATIONAL{n, d}; }
inline RATIONAL Rational_Set_Int(int32_t n, int32_t d) { return RATIONAL{n, d}; }
inline RATIONAL Rational_Assign_Int64(int64_t n) { return RATIONAL{n, 1}; }
inline RATIONAL Rational_Assign_Int(int32_t n) { return RATIONAL{n, 1}; }

// Continued-fraction approximation in single precision keeping the last
// convergent whose denominator does not exceed 999 (0.001 gives 1/999).
RATIONAL Rational_From_Real(float x);
// Nearest integer of the single-precision value, halves away from zero.
int32_t Rational_Nint(const RATIONAL& r);
int64_t Rational_Nint_Int64(const RATIONAL& r);   // the 32-bit value widened
int64_t Rational_Rint(const RATIONAL& r);         // 64-bit result
// Numerator and denominator each converted to float, then divided.
float Rational_To_Real(const RATIONAL& r);
inline float Rational_Real(const RATIONAL& r) { return Rational_To_Real(r); }
// numerator / denominator truncated toward zero.
int64_t Rational_Int(const RATIONAL& r);
// |numerator| carrying the sign of the denominator; not reduced (1/-2 gives -1/-2).
RATIONAL Rational_Abs(const RATIONAL& r);
// 0/1 for a zero numerator, else denominator/numerator, not reduced.
RATIONAL Rational_Reciprocal(const RATIONAL& r);
// Floored remainder of the numerator by the denominator (sign of the denominator).
int64_t Rational_Modulo(const RATIONAL& r);
// Truncated remainder of the numerator by the denominator (sign of the numerator).
int32_t Rational_Mod(const RATIONAL& r);
// x - p*floor(x/p) and the truncated remainder of the value x by p, exact and
// reduced; p = 0 is an overflow.
RATIONAL Rational_Modulo_Int(const RATIONAL& r, int64_t p);
RATIONAL Rational_Mod_Int(const RATIONAL& r, int64_t p);
// Reduced form: positive denominator, 0/d -> 0/1, n/0 -> 1/0, 0/0 unchanged.
RATIONAL Rational_Simplify(const RATIONAL& r);
// Signed gcd by Euclid with floored remainders: gcd(a, 0) = a, otherwise the
// sign of b.
int64_t Rational_GCD(int64_t a, int64_t b);
// Reduced text ("-1/3", "2", "5/0"), left-aligned in 80 characters.
std::string Rational_String(const RATIONAL& r);

// ---- Arithmetic (every result reduced) ------------------------------------------

inline RATIONAL Rational_Negate(const RATIONAL& a);
inline RATIONAL Rational_Add(const RATIONAL& a, const RATIONAL& b);
RATIONAL Rational_Add_Int(const RATIONAL& a, int64_t i);
RATIONAL Rational_Int_Add(int64_t i, const RATIONAL& b);
inline RATIONAL Rational_Subtract(const RATIONAL& a, const RATIONAL& b);
RATIONAL Rational_Subtract_Int(const RATIONAL& a, int64_t i);
RATIONAL Rational_Int_Subtract(int64_t i, const RATIONAL& b);
inline RATIONAL Rational_Multiply(const RATIONAL& a, const RATIONAL& b);
RATIONAL Rational_Multiply_Int(const RATIONAL& a, int64_t i);
RATIONAL Rational_Int_Multiply(int64_t i, const RATIONAL& b);
// Division by zero gives 0/1.
inline RATIONAL Rational_Divide(const RATIONAL& a, const RATIONAL& b);
RATIONAL Rational_Divide_Int(const RATIONAL& a, int64_t i);
RATIONAL Rational_Int_Divide(int64_t i, const RATIONAL& b);

// The sum, difference and product in line: operands of positive
// denominators whose result can be formed in 64 bits are reduced there (the
// exact value and its one reduced form, as the 128-bit routines give them);
// every other case goes to those routines.
namespace rational_detail {

RATIONAL Negate_Exact(const RATIONAL& a);
RATIONAL Divide_Exact(const RATIONAL& a, const RATIONAL& b);
RATIONAL Add_Exact(const RATIONAL& a, const RATIONAL& b);
RATIONAL Subtract_Exact(const RATIONAL& a, const RATIONAL& b);
RATIONAL Multiply_Exact(const RATIONAL& a, const RATIONAL& b);

// Binary gcd of two values, not both 0.
inline uint64_t Gcd_Small(uint64_t a, uint64_t b) {
    if (a == 0) return b;
    if (b == 0) return a;
    const int shift = __builtin_ctzll(a | b);
    a >>= __builtin_ctzll(a);
    do {
        b >>= __builtin_ctzll(b);
        if (a > b) {
            const uint64_t t = a;
            a = b;
            b = t;
        }
        b -= a;
    } while (b != 0);
    return a << shift;
}

// n/d reduced, d > 0 and n above INT64_MIN.
inline RATIONAL Reduced_Small(int64_t n, int64_t d) {
    if (n == 0) return RATIONAL{0, 1};
    if (d == 1) return RATIONAL{n, 1};
    const uint64_t g = Gcd_Small(static_cast<uint64_t>(n < 0 ? -n : n), static_cast<uint64_t>(d));
    if (g == 1) return RATIONAL{n, d};
    return RATIONAL{n / static_cast<int64_t>(g), d / static_cast<int64_t>(g)};
}

// a + b (a - b when minus) formed and reduced in 64 bits, both denominators
// positive; false when it cannot be formed so.
inline bool Sum_Small(const RATIONAL& a, const RATIONAL& b, bool minus, RATIONAL& out) {
    const int64_t ad = a.denominator, bd = b.denominator;
    if (ad <= 0 || bd <= 0) return false;
    int64_t n, d;
    if (ad == bd) {
        d = ad;
        if (minus ? __builtin_sub_overflow(a.numerator, b.numerator, &n)
                  : __builtin_add_overflow(a.numerator, b.numerator, &n))
            return false;
    } else {
        int64_t x, y;
        if (__builtin_mul_overflow(a.numerator, bd, &x) || __builtin_mul_overflow(b.numerator, ad, &y) ||
            __builtin_mul_overflow(ad, bd, &d))
            return false;
        if (minus ? __builtin_sub_overflow(x, y, &n) : __builtin_add_overflow(x, y, &n)) return false;
    }
    if (n == INT64_MIN) return false;
    out = Reduced_Small(n, d);
    return true;
}

}  // namespace rational_detail

inline RATIONAL Rational_Add(const RATIONAL& a, const RATIONAL& b) {
    RATIONAL c;
    if (rational_detail::Sum_Small(a, b, false, c)) return c;
    return rational_detail::Add_Exact(a, b);
}

inline RATIONAL Rational_Subtract(const RATIONAL& a, const RATIONAL& b) {
    RATIONAL c;
    if (rational_detail::Sum_Small(a, b, true, c)) return c;
    return rational_detail::Subtract_Exact(a, b);
}

inline RATIONAL Rational_Negate(const RATIONAL& a) {
    if (a.denominator > 0 && a.numerator != INT64_MIN) return rational_detail::Reduced_Small(-a.numerator, a.denominator);
    return rational_detail::Negate_Exact(a);
}

inline RATIONAL Rational_Divide(const RATIONAL& a, const RATIONAL& b) {
    int64_t n, d;
    if (a.denominator > 0 && b.numerator != 0 && b.denominator > 0 &&
        !__builtin_mul_overflow(a.numerator, b.denominator, &n) &&
        !__builtin_mul_overflow(a.denominator, b.numerator, &d) && n != INT64_MIN && d != INT64_MIN) {
        if (d < 0) {
            n = -n;
            d = -d;
        }
        return rational_detail::Reduced_Small(n, d);
    }
    return rational_detail::Divide_Exact(a, b);
}

inline RATIONAL Rational_Multiply(const RATIONAL& a, const RATIONAL& b) {
    int64_t n, d;
    if (a.denominator > 0 && b.denominator > 0 && !__builtin_mul_overflow(a.numerator, b.numerator, &n) &&
        !__builtin_mul_overflow(a.denominator, b.denominator, &d) && n != INT64_MIN)
        return rational_detail::Reduced_Small(n, d);
    return rational_detail::Multiply_Exact(a, b);
}

// ---- Comparisons -----------------------------------------------------------------
// == and /= of two RATIONALs compare cross products without reducing (2/4 ==
// 1/2). == with an integer needs the denominator to be exactly 1, /= with an
// integer compares cross products: for 2/2 both 2/2 == 1 and 2/2 /= 1 are
// false. <, > and >= reduce first. There is no <=.

bool Rational_Equal(const RATIONAL& a, const RATIONAL& b);
bool Rational_Equal_Int(const RATIONAL& a, int64_t i);
bool Rational_Int_Equal(int64_t i, const RATIONAL& b);
bool Rational_Not_Equal(const RATIONAL& a, const RATIONAL& b);
bool Rational_Not_Equal_Int(const RATIONAL& a, int64_t i);
bool Rational_Int_Not_Equal(int64_t i, const RATIONAL& b);
bool Rational_Less(const RATIONAL& a, const RATIONAL& b);
bool Rational_Less_Int(const RATIONAL& a, int64_t i);
bool Rational_Int_Less(int64_t i, const RATIONAL& b);
bool Rational_Greater(const RATIONAL& a, const RATIONAL& b);
bool Rational_Greater_Int(const RATIONAL& a, int64_t i);
bool Rational_Int_Greater(int64_t i, const RATIONAL& b);
bool Rational_Greater_Equal(const RATIONAL& a, const RATIONAL& b);
bool Rational_Greater_Equal_Int(const RATIONAL& a, int64_t i);
bool Rational_Int_Greater_Equal(int64_t i, const RATIONAL& b);

// Operator forms of the routines above (integer operands are 64-bit).
inline RATIONAL operator-(const RATIONAL& a) { return Rational_Negate(a); }
inline RATIONAL operator+(const RATIONAL& a, const RATIONAL& b) { return Rational_Add(a, b); }
inline RATIONAL operator+(const RATIONAL& a, int64_t i) { return Rational_Add_Int(a, i); }
inline RATIONAL operator+(int64_t i, const RATIONAL& b) { return Rational_Int_Add(i, b); }
inline RATIONAL operator-(const RATIONAL& a, const RATIONAL& b) { return Rational_Subtract(a, b); }
inline RATIONAL operator-(const RATIONAL& a, int64_t i) { return Rational_Subtract_Int(a, i); }
inline RATIONAL operator-(int64_t i, const RATIONAL& b) { return Rational_Int_Subtract(i, b); }
inline RATIONAL operator*(const RATIONAL& a, const RATIONAL& b) { return Rational_Multiply(a, b); }
inline RATIONAL operator*(const RATIONAL& a, int64_t i) { return Rational_Multiply_Int(a, i); }
inline RATIONAL operator*(int64_t i, const RATIONAL& b) { return Rational_Int_Multiply(i, b); }
inline RATIONAL operator/(const RATIONAL& a, const RATIONAL& b) { return Rational_Divide(a, b); }
inline RATIONAL operator/(const RATIONAL& a, int64_t i) { return Rational_Divide_Int(a, i); }
inline RATIONAL operator/(int64_t i, const RATIONAL& b) { return Rational_Int_Divide(i, b); }
inline bool operator==(const RATIONAL& a, const RATIONAL& b) { return Rational_Equal(a, b); }
inline bool operator==(const RATIONAL& a, int64_t i) { return Rational_Equal_Int(a, i); }
inline bool operator==(int64_t i, const RATIONAL& b) { return Rational_Int_Equal(i, b); }
inline bool operator!=(const RATIONAL& a, const RATIONAL& b) { return Rational_Not_Equal(a, b); }
inline bool operator!=(const RATIONAL& a, int64_t i) { return Rational_Not_Equal_Int(a, i); }
inline bool operator!=(int64_t i, const RATIONAL& b) { return Rational_Int_Not_Equal(i, b); }
inline bool operator<(const RATIONAL& a, const RATIONAL& b) { return Rational_Less(a, b); }
inline bool operator<(const RATIONAL& a, int64_t i) { return Rational_Less_Int(a, i); }
inline bool operator<(int64_t i, const RATIONAL& b) { return Rational_Int_Less(i, b); }
inline bool operator>(const RATIONAL& a, const RATIONAL& b) { return Rational_Greater(a, b); }
inline bool operator>(const RATIONAL& a, int64_t i) { return Rational_Greater_Int(a, i); }
inline bool operator>(int64_t i, const RATIONAL& b) { return Rational_Int_Greater(i, b); }
inline bool operator>=(const RATIONAL& a, const RATIONAL& b) { return Rational_Greater_Equal(a, b); }
inline bool operator>=(const RATIONAL& a, int64_t i) { return Rational_Greater_Equal_Int(a, i); }
inline bool operator>=(int64_t i, const RATIONAL& b) { return Rational_Int_Greater_Equal(i, b); }

// ---- Rational matrices ---------------------------------------------------------
// Owning matrix of RATIONAL with 1-based (i, j) access, row-major. Up to
// Inline_Capacity elements (every operator up to 7 x 7) live inside the
// object, so products of operators allocate nothing; larger matrices use the
// heap. New elements are 0/1. Converts to the library's matrix views.

class Rational_Matrix {
public:
    static constexpr int Inline_Capacity = 49;

    Rational_Matrix() = default;
    Rational_Matrix(int rows, int cols) { resize(rows, cols); }
    // Copies and moves carry the elements in use only (a 4 x 4 operator's 16,
    // not the whole inline store).
    Rational_Matrix(const Rational_Matrix& o) : r_(o.r_), c_(o.c_), big_(o.big_) {
        if (big_.empty()) copy_small(o);
    }
    // A matrix moved from keeps its elements when they were inline, and is
    // left empty (0 x 0) when they were not.
    Rational_Matrix(Rational_Matrix&& o) noexcept : r_(o.r_), c_(o.c_), big_(std::move(o.big_)) {
        if (big_.empty())
            copy_small(o);
        else
            o.r_ = o.c_ = 0;
        o.big_.clear();
    }
    Rational_Matrix& operator=(const Rational_Matrix& o) {
        if (this == &o) return *this;
        r_ = o.r_;
        c_ = o.c_;
        big_ = o.big_;
        if (big_.empty()) copy_small(o);
        return *this;
    }
    Rational_Matrix& operator=(Rational_Matrix&& o) noexcept {
        if (this == &o) return *this;
        r_ = o.r_;
        c_ = o.c_;
        big_ = std::move(o.big_);
        o.big_.clear();
        if (big_.empty())
            copy_small(o);
        else
            o.r_ = o.c_ = 0;
        return *this;
    }
    explicit Rational_Matrix(Mat_View<const RATIONAL> v) {
        resize(v.rows(), v.cols());
        for (int i = 1; i <= r_; ++i)
            for (int j = 1; j <= c_; ++j) (*this)(i, j) = v(i, j);
    }
    // n x n identity
    static Rational_Matrix identity(int n) {
        Rational_Matrix m(n, n);
        for (int i = 1; i <= m.rows(); ++i) m(i, i) = RATIONAL{1, 1};
        return m;
    }

    // New shape, every element 0/1 (the old content is not kept).
    void resize(int rows, int cols) {
        r_ = rows > 0 && cols > 0 ? rows : 0;
        c_ = rows > 0 && cols > 0 ? cols : 0;
        const std::size_t n = static_cast<std::size_t>(r_) * static_cast<std::size_t>(c_);
        if (n <= static_cast<std::size_t>(Inline_Capacity)) {
            big_.clear();
            big_.shrink_to_fit();
            for (std::size_t k = 0; k < n; ++k) small_.r[k] = RATIONAL{};
        } else {
            big_.assign(n, RATIONAL{});
        }
    }
    void clear() { resize(0, 0); }

    int rows() const { return r_; }
    int cols() const { return c_; }
    bool empty() const { return r_ == 0; }
    RATIONAL* data() { return big_.empty() ? small_.r : big_.data(); }
    const RATIONAL* data() const { return big_.empty() ? small_.r : big_.data(); }
    RATIONAL& operator()(int i, int j) { return data()[(i - 1) * c_ + (j - 1)]; }
    const RATIONAL& operator()(int i, int j) const { return data()[(i - 1) * c_ + (j - 1)]; }

    Mat_View<RATIONAL> view() { return Mat_View<RATIONAL>(data(), r_, c_, c_, 1); }
    Mat_View<const RATIONAL> view() const { return Mat_View<const RATIONAL>(data(), r_, c_, c_, 1); }
    operator Mat_View<RATIONAL>() { return view(); }
    operator Mat_View<const RATIONAL>() const { return view(); }

    // Same shape and identical numerators and denominators (no reduction);
    // value equality is Rational_Equal_Matrix.
    bool same_fields(const Rational_Matrix& o) const {
        if (r_ != o.r_ || c_ != o.c_) return false;
        const RATIONAL* a = data();
        const RATIONAL* b = o.data();
        for (int k = 0; k < r_ * c_; ++k)
            if (a[k].numerator != b[k].numerator || a[k].denominator != b[k].denominator) return false;
        return true;
    }

private:
    void copy_small(const Rational_Matrix& o) {
        const int n = r_ * c_;
        for (int k = 0; k < n; ++k) small_.r[k] = o.small_.r[k];
    }

    // The inline store: only the elements in use are ever written or read.
    union Store {
        Store() {}
        RATIONAL r[Inline_Capacity];
    };

    int r_ = 0, c_ = 0;
    Store small_;
    std::vector<RATIONAL> big_;
};

// ---- Vectors and matrices -------------------------------------------------------
// Vectors and matrices are passed as 1-based views; results are new values.
// Elements of a matrix are visited column by column where the order matters.

RATIONAL Rational_Dot_Product(Vec_View<const RATIONAL> u, Vec_View<const RATIONAL> v);
std::vector<RATIONAL> Rational_MatVec(Mat_View<const RATIONAL> m, Vec_View<const RATIONAL> v);
Rational_Matrix Rational_MatMul(Mat_View<const RATIONAL> a, Mat_View<const RATIONAL> b);
RATIONAL Rational_Sum(Vec_View<const RATIONAL> v);
// Extremes: running value from -(2^63-1)/1 (greatest) or (2^63-1)/1
// (smallest), replaced only by a strictly greater (smaller) element; an empty
// array gives the starting value and position 0.
RATIONAL Rational_Maxval(Vec_View<const RATIONAL> v);
RATIONAL Rational_Minval(Vec_View<const RATIONAL> v);
RATIONAL Rational_Maxval_Matrix(Mat_View<const RATIONAL> m);
RATIONAL Rational_Minval_Matrix(Mat_View<const RATIONAL> m);
int32_t Rational_Maxloc(Vec_View<const RATIONAL> v);
int32_t Rational_Minloc(Vec_View<const RATIONAL> v);
struct Rational_Position {
    int32_t row = 0;
    int32_t col = 0;
};
Rational_Position Rational_Maxloc_Matrix(Mat_View<const RATIONAL> m);
Rational_Position Rational_Minloc_Matrix(Mat_View<const RATIONAL> m);

bool Rational_Equal_Vector(Vec_View<const RATIONAL> u, Vec_View<const RATIONAL> v);
bool Rational_Equal_Matrix(Mat_View<const RATIONAL> a, Mat_View<const RATIONAL> b);
inline bool Rational_Is_Integer(const RATIONAL& r) { return r.denominator == 1; }
bool Rational_Is_Integer_Vector(Vec_View<const RATIONAL> v);
bool Rational_Is_Integer_Matrix(Mat_View<const RATIONAL> m);
bool Rational_Is_Null_Vector(Vec_View<const RATIONAL> v);
bool Rational_Is_Diagonal_Matrix(Mat_View<const RATIONAL> m);
// u and v proportional over their first n elements (all of them, equal lengths
// required, without n). False for vectors without a non-zero element and for
// a count beyond either vector.
bool Rational_Collinear(Vec_View<const RATIONAL> u, Vec_View<const RATIONAL> v,
                        std::optional<int32_t> n = std::nullopt);

// Every element 0/1, the diagonal 1/1 when the matrix is square.
void Rational_Identity(Mat_View<RATIONAL> m);
// Exact determinant of the leading n x n block, n the number of rows (order 1:
// the element as stored; order 0: 0/1).
RATIONAL Rational_Determinant(Mat_View<const RATIONAL> m);
// Exact inverse by elimination. Not square: ierr 1, "Error: the provided
// matrix is not square!"; smaller than 2 x 2 or singular: the code and message
// Inverse_Matrix sets for a real matrix of that order. On failure the result
// is the zero matrix; success leaves Lib_Error as it was.
Rational_Matrix Rational_Inverse_Matrix(Mat_View<const RATIONAL> m);
// Sum of the diagonal; not square: ierr 1, "Error in Rational_Trace: matrix is
// not a square matrix!" and 0/1.
RATIONAL Rational_Trace(Mat_View<const RATIONAL> m);
// The value brought into [0, 1) by whole steps; a value already there comes
// back unchanged (unreduced).
RATIONAL Rational_Mod_One(const RATIONAL& r);
// Elements (i, n), i = 1..n-1, of an n-row matrix brought into [0, 1).
void Reduce_Translation_Column(Mat_View<RATIONAL> m);

// ---- Row echelon and Smith normal forms -------------------------------------------

void Rational_RowEchelon(Mat_View<RATIONAL> m);
// The same, with every row operation repeated on the rows of p.
void Rational_RowEchelon_Trans(Mat_View<RATIONAL> m, Mat_View<RATIONAL> p);
int32_t Rational_Rank(Mat_View<const RATIONAL> m);
// D = P A Q with D diagonal, by alternating row and column eliminations.
// d is made the shape of a, p R x R and q C x C. Failure after 101 passes:
// ierr 1, "Error in Rational_SmithNormalForm. Unable to diagonalize matrix."
void Rational_SmithNormalForm(Mat_View<const RATIONAL> a, Rational_Matrix& d, Rational_Matrix& p,
                              Rational_Matrix& q);

// ===========================================================================
// Integer diagonal form (unimodular steps)
// ===========================================================================

// D = L A R for a matrix A of integer values (elements whose numerator is a
// multiple of the denominator), by integer row and column steps only, so L
// (R x R) and R (C x C) are integer matrices of determinant +-1 and D is
// diagonal with integer elements. Returns false, leaving the outputs
// undefined and Lib_Error untouched, when an element is not an integer or a
// step would leave the 64-bit range.
bool Integer_SmithNormalForm(Mat_View<const RATIONAL> a, Rational_Matrix& d, Rational_Matrix& l,
                             Rational_Matrix& r);

}  // namespace vtlo
