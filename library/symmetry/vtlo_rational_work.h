// Internal helpers of the rational routines: 128-bit integers, exact
// reduction and the overflow report. Not part of the public interface.
#pragma once

#include <cstdint>
#include <string>

#include "symmetry/vtlo_rational.h"

namespace vtlo::rational_detail {

using i128 = __int128;
using u128 = unsigned __int128;

inline bool Fits64(i128 v) { return v >= -static_cast<i128>(INT64_MAX) && v <= static_cast<i128>(INT64_MAX); }

inline u128 Gcd_U128(u128 a, u128 b) {
    if ((a >> 64) == 0 && (b >> 64) == 0) {
        uint64_t x = static_cast<uint64_t>(a), y = static_cast<uint64_t>(b);
        while (y != 0) {
            const uint64_t t = x % y;
            x = y;
            y = t;
        }
        return x;
    }
    while (b != 0) {
        const u128 t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// a - b*floor(a/b) for b /= 0, without overflow.
inline i128 Floored_Mod(i128 a, i128 b) {
    i128 m = a % b;
    if (m != 0 && ((m < 0) != (b < 0))) m += b;
    return m;
}

// Signs of a value as its reduced form has them: positive denominator, n/0
// (n /= 0) as 1/0, 0/0 kept.
struct Norm {
    i128 n, d;
};
inline Norm Normalise(const RATIONAL& r) {
    i128 n = r.numerator, d = r.denominator;
    if (d == 0) return Norm{n != 0 ? 1 : 0, 0};
    if (d < 0) return Norm{-n, -d};
    return Norm{n, d};
}

inline std::string I128_Text(i128 v) {
    if (v == 0) return "0";
    const bool neg = v < 0;
    u128 u = neg ? static_cast<u128>(-v) : static_cast<u128>(v);
    std::string s;
    while (u != 0) {
        s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(u % 10)));
        u /= 10;
    }
    if (neg) s.insert(s.begin(), '-');
    return s;
}

// Raises the overflow flag and sets ierr 1 with "routine: what".
void Report(const char* routine, const char* what);
void Report_Overflow(const char* routine);
// n/d reduced; ok set false (and 0/1 returned) when it does not fit 64 bits.
RATIONAL Reduce(i128 n, i128 d, bool& ok);
RATIONAL Reduce_Or_Report(i128 n, i128 d, const char* routine);

}  // namespace vtlo::rational_detail

namespace vtlo::rational_detail {

// Checked arithmetic for the matrix routines: ok becomes false on overflow,
// nothing is reported (the caller reports once under its own name).
inline RATIONAL Add_C(const RATIONAL& a, const RATIONAL& b, bool& ok) {
    return Reduce(static_cast<i128>(a.numerator) * b.denominator + static_cast<i128>(b.numerator) * a.denominator,
                  static_cast<i128>(a.denominator) * b.denominator, ok);
}
inline RATIONAL Sub_C(const RATIONAL& a, const RATIONAL& b, bool& ok) {
    return Reduce(static_cast<i128>(a.numerator) * b.denominator - static_cast<i128>(b.numerator) * a.denominator,
                  static_cast<i128>(a.denominator) * b.denominator, ok);
}
inline RATIONAL Mul_C(const RATIONAL& a, const RATIONAL& b, bool& ok) {
    return Reduce(static_cast<i128>(a.numerator) * b.numerator, static_cast<i128>(a.denominator) * b.denominator, ok);
}
// 0/1 for a zero divisor, as Rational_Divide.
inline RATIONAL Div_C(const RATIONAL& a, const RATIONAL& b, bool& ok) {
    const i128 den = static_cast<i128>(a.denominator) * b.numerator;
    if (den == 0) return RATIONAL{0, 1};
    return Reduce(static_cast<i128>(a.numerator) * b.denominator, den, ok);
}
inline bool Is_Zero(const RATIONAL& a) { return a.numerator == 0; }

}  // namespace vtlo::rational_detail
