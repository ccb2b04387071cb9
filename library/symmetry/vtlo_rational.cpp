// Rational numbers: reduction, arithmetic and comparisons in 128-bit
// intermediates, conversions and the text form.
#include "symmetry/vtlo_rational.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <string>

#include "foundation/vtlo_globals.h"
#include "runtime/vtlo_convert.h"
#include "symmetry/vtlo_rational_work.h"

namespace vtlo {

namespace {

// Callers test this separately from Lib_Error, whose message a later routine may clear. Relaxed
// ordering is enough because the flag publishes no other data.
std::atomic<bool> overflow_flag{false};
// Serialises the Set_Error_Msg calls made from Report, so that two threads failing at once do not
// write the message together.
std::mutex report_mutex;

}  // namespace

namespace rational_detail {

// Common exit for every failure here: the flag goes up first, then the text "routine: what" is
// stored with code 1. It does not stop the caller, which must still return its own 0 or 0/1.
void Report(const char* routine, const char* what) {
    overflow_flag.store(true, std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(report_mutex);
    Set_Error_Msg(1, std::string(routine) + ": " + what);
}

void Report_Overflow(const char* routine) { Report(routine, "overflow of the 64-bit rational range"); }

// n/d reduced to lowest terms with a positive denominator, n/0 (n /= 0) as
// 1/0 and 0/0 unchanged; ok false when the reduced value does not fit.
RATIONAL Reduce(i128 n, i128 d, bool& ok) {
    // The sign of n is lost here: -5/0 and 5/0 both become 1/0.
    if (d == 0) {
        if (n != 0) n = 1;
        return RATIONAL{static_cast<int64_t>(n), 0};
    }
    // The sign has to move to the numerator before the 64-bit branch, since Reduced_Small requires
    // d > 0.
    if (d < 0) {
        n = -n;
        d = -d;
    }
    if (n == 0) return RATIONAL{0, 1};
    if (Fits64(n) && Fits64(d))  // the usual case: 64 bits only
        return Reduced_Small(static_cast<int64_t>(n), static_cast<int64_t>(d));
    // Operands too wide for 64 bits may still reduce to a value that fits: 2^70/2^68 has gcd 2^68
    // and gives 4/1. The range is therefore judged only after the division.
    const u128 g = Gcd_U128(static_cast<u128>(n < 0 ? -n : n), static_cast<u128>(d));
    if (g > 1) {
        n /= static_cast<i128>(g);
        d /= static_cast<i128>(g);
    }
    if (!Fits64(n) || !Fits64(d)) {
        // ok is only ever lowered, never set to true, so the caller must start it as true.
        ok = false;
        return RATIONAL{0, 1};
    }
    return RATIONAL{static_cast<int64_t>(n), static_cast<int64_t>(d)};
}

// The routine name passed in is what appears in the message, so each caller gives its public name
// even when it is reached through an inline wrapper.
RATIONAL Reduce_Or_Report(i128 n, i128 d, const char* routine) {
    bool ok = true;
    const RATIONAL r = Reduce(n, d, ok);
    if (!ok) Report_Overflow(routine);
    return r;
}

}  // namespace rational_detail

using namespace rational_detail;

bool Rational_Overflow_Raised() { return overflow_flag.load(std::memory_order_relaxed); }
// The exchange reads and clears in one atomic step; a separate load and store could wipe out an
// overflow raised by another thread in between.
bool Rational_Clear_Overflow() { return overflow_flag.exchange(false, std::memory_order_relaxed); }

// ---- Conversions ----------------------------------------------------------------

RATIONAL Rational_From_Real(float x) {
    // Must come before the loop, whose cast to int32_t is undefined for a NaN or a value of 2^31
    // or more. The isfinite test is needed for NaN, which fails every magnitude comparison.
    if (!std::isfinite(x) || std::fabs(x) >= 2147483648.0f) {
        Report("Rational_From_Real", "the real is not finite or its magnitude is 2^31 or more");
        return RATIONAL{0, 1};
    }
    const int64_t s = x < 0.0f ? -1 : 1;
    float e = std::fabs(x);
    // p1/q1 is the latest convergent and p2/q2 the one before it; the next is a*p1+p2 over
    // a*q1+q2. For 2.5, the first term a = 2 gives 2/1, the remainder 0.5 inverts to 2, and the
    // second term gives (2*2+1)/(2*1+0) = 5/2.
    int64_t p2 = 0, p1 = 1, q2 = 1, q1 = 0;
    int64_t p = 0, q = 1;
    for (;;) {
        const int64_t a = static_cast<int32_t>(e);  // e < 2^31 here
        const int64_t qk = a * q1 + q2;
        // Leaves before p and q are replaced, so they keep the last accepted convergent. The first
        // pass has qk = 1, so at least the integer part is always taken.
        if (qk > 999) break;
        const int64_t pk = a * p1 + p2;
        p2 = p1;
        p1 = pk;
        q2 = q1;
        q1 = qk;
        p = pk;
        q = qk;
        const float f = e - static_cast<float>(a);
        // A remainder this small counts as zero. Inverting it would turn rounding noise into a
        // huge term, and the bound also keeps the next e near 10^6 at most, within the cast's
        // range.
        if (std::fabs(f) < 1.0e-6f) break;
        e = 1.0f / f;
        if (!(e < 2147483648.0f)) break;  // cannot happen for f >= 1e-6
    }
    return RATIONAL{s * p, q};
}

float Rational_To_Real(const RATIONAL& r) {
    // Each field is rounded to float on its own, so integers above 2^24 can lose digits:
    // 16777217/1 gives 16777216. The nearest-integer routines below work from this value and
    // inherit that rounding.
    return static_cast<float>(r.numerator) / static_cast<float>(r.denominator);
}

int32_t Rational_Nint(const RATIONAL& r) {
    const float x = Rational_To_Real(r);
    int32_t out = 0;
    if (!Checked_Nint(static_cast<double>(x), out)) {
        Report("Rational_Nint", "the nearest integer lies outside the 32-bit range");
        return 0;
    }
    return out;
}

int64_t Rational_Nint_Int64(const RATIONAL& r) {
    const float x = Rational_To_Real(r);
    int32_t out = 0;
    // The check is against 32 bits although the return type is wider: 3000000000/1 is reported and
    // gives 0 here, while Rational_Rint returns it.
    if (!Checked_Nint(static_cast<double>(x), out)) {
        Report("Rational_Nint_Int64", "the nearest integer lies outside the 32-bit range");
        return 0;
    }
    return out;
}

int64_t Rational_Rint(const RATIONAL& r) {
    const float x = Rational_To_Real(r);
    // A float below 2^63 in magnitude is at most 2^63 - 2^39, so its rounded
    // value fits a 64-bit integer.
    if (!std::isfinite(x) || std::fabs(x) >= 9.2233720368547758e18f) {
        Report("Rational_Rint", "the nearest integer lies outside the 64-bit range");
        return 0;
    }
    return static_cast<int64_t>(std::round(static_cast<double>(x)));  // halves away from zero
}

int64_t Rational_Int(const RATIONAL& r) {
    if (r.denominator == 0) {
        Report("Rational_Int", "zero denominator");
        return 0;
    }
    // Divided in 128 bits because -2^63 / -1 is 2^63, which a 64-bit division cannot represent.
    // The quotient truncates, so -7/2 gives -3.
    const i128 q = static_cast<i128>(r.numerator) / static_cast<i128>(r.denominator);
    if (!Fits64(q)) {
        Report_Overflow("Rational_Int");
        return 0;
    }
    return static_cast<int64_t>(q);
}

RATIONAL Rational_Abs(const RATIONAL& r) {
    i128 n = r.numerator < 0 ? -static_cast<i128>(r.numerator) : static_cast<i128>(r.numerator);
    // Giving the numerator the denominator's sign makes the quotient non-negative without touching
    // the denominator: -3/-2 becomes 3 and then -3, so the result is -3/-2, of value 3/2.
    if (r.denominator < 0) n = -n;
    if (!Fits64(n)) {
        Report_Overflow("Rational_Abs");
        return RATIONAL{0, 1};
    }
    return RATIONAL{static_cast<int64_t>(n), r.denominator};
}

RATIONAL Rational_Reciprocal(const RATIONAL& r) {
    if (r.numerator == 0) return RATIONAL{0, 1};
    // The denominator may come out negative: -1/1 gives 1/-1, which Rational_Equal_Int does not
    // match with -1 until it has been simplified.
    return RATIONAL{r.denominator, r.numerator};
}

int64_t Rational_Modulo(const RATIONAL& r) {
    if (r.denominator == 0) {
        Report("Rational_Modulo", "zero denominator");
        return 0;
    }
    // Works on the stored fields, not on the value, so an unreduced operand changes the answer:
    // 4/6 gives 4 but 2/3 gives 2. For -7/3 the result is 2.
    return static_cast<int64_t>(Floored_Mod(r.numerator, r.denominator));
}

int32_t Rational_Mod(const RATIONAL& r) {
    if (r.denominator == 0) {
        Report("Rational_Mod", "zero denominator");
        return 0;
    }
    // Same fields as Rational_Modulo but truncated, so -7/3 gives -1. The remainder can be nearly
    // as large as the denominator, hence the 32-bit check.
    const i128 m = static_cast<i128>(r.numerator) % static_cast<i128>(r.denominator);
    if (m < INT32_MIN || m > INT32_MAX) {
        Report("Rational_Mod", "the remainder lies outside the 32-bit range");
        return 0;
    }
    return static_cast<int32_t>(m);
}

namespace {

// Remainder of the value n/d by p: floored (sign of p) or truncated (sign of
// the value), exact.
RATIONAL remainder_by(const RATIONAL& r, int64_t p, bool floored, const char* routine) {
    if (p == 0) {
        Report(routine, "zero divisor");
        return RATIONAL{0, 1};
    }
    if (r.denominator == 0) {
        Report(routine, "zero denominator");
        return RATIONAL{0, 1};
    }
    i128 n = r.numerator, d = r.denominator;
    // With d positive, m below has the sign of p, which the floored correction relies on.
    if (d < 0) {
        n = -n;
        d = -d;
    }
    // (n/d) mod p equals (n mod d*p)/d, which keeps the work in integers. For -7/2 by 3, m is 6
    // and the remainder -1: truncated gives -1/2, floored adds 6 and gives 5/2.
    const i128 m = d * static_cast<i128>(p);  // |m| < 2^126
    i128 rem = n % m;
    if (floored && rem != 0 && ((rem < 0) != (m < 0))) rem += m;
    return Reduce_Or_Report(rem, d, routine);
}

}  // namespace

RATIONAL Rational_Modulo_Int(const RATIONAL& r, int64_t p) { return remainder_by(r, p, true, "Rational_Modulo_Int"); }
RATIONAL Rational_Mod_Int(const RATIONAL& r, int64_t p) { return remainder_by(r, p, false, "Rational_Mod_Int"); }

RATIONAL Rational_Simplify(const RATIONAL& r) { return Reduce_Or_Report(r.numerator, r.denominator, "Rational_Simplify"); }

int64_t Rational_GCD(int64_t a, int64_t b) {
    // Floored remainders keep every value of the chain within the range of
    // its divisor, so nothing here can overflow (INT64_MIN % -1 is 0).
    i128 x = a, y = b;
    // For (4, -6) the first remainder 4 is shifted to -2, then -6 mod -2 is 0 and the result is
    // -2. Two zeros skip the loop and give 0.
    while (y != 0) {
        i128 m = x % y;
        if (m != 0 && ((m < 0) != (y < 0))) m += y;
        x = y;
        y = m;
    }
    return static_cast<int64_t>(x);
}

std::string Rational_String(const RATIONAL& r) {
    RATIONAL v = r;
    // A zero denominator skips the reduction, so -5/0 is written with its own numerator and not as
    // 1/0.
    if (r.denominator != 0) {
        bool ok = true;
        // Reduce is called directly rather than through Reduce_Or_Report, so writing a number
        // never raises the overflow flag.
        v = Reduce(r.numerator, r.denominator, ok);
        if (!ok) {
            // only -2^63 over a negative denominator: written from 128 bits
            i128 n = r.numerator, d = r.denominator;
            n = -n;
            d = -d;
            const u128 g = Gcd_U128(static_cast<u128>(n < 0 ? -n : n), static_cast<u128>(d));
            n /= static_cast<i128>(g);
            d /= static_cast<i128>(g);
            std::string s = I128_Text(n);
            if (d != 1) s += "/" + I128_Text(d);
            s.resize(80, ' ');
            return s;
        }
    }
    std::string s = std::to_string(v.numerator);
    if (v.denominator != 1) s += "/" + std::to_string(v.denominator);
    // Two 64-bit numbers and the slash take at most 41 characters, so the text is always padded
    // and never cut.
    if (s.size() < 80) s.resize(80, ' ');
    return s;
}

// ---- Arithmetic ------------------------------------------------------------------

RATIONAL rational_detail::Negate_Exact(const RATIONAL& a) {
    // Reached from Rational_Negate for a denominator that is not positive or a numerator of -2^63,
    // whose negation exists only in 128 bits.
    return Reduce_Or_Report(-static_cast<i128>(a.numerator), a.denominator, "Rational_Negate");
}

RATIONAL rational_detail::Add_Exact(const RATIONAL& a, const RATIONAL& b) {
    if (a.denominator == b.denominator && a.denominator == 1) {
        int64_t s;
        // A sum of exactly -2^63 is refused although it fits int64_t, because results must stay
        // within +-(2^63-1); the general path below then judges it.
        if (!__builtin_add_overflow(a.numerator, b.numerator, &s) && s != INT64_MIN) return RATIONAL{s, 1};
    }
    // Zero denominators pass through the cross products: 1/0 + 1/2 gives 2/0 and so 1/0, while 1/0
    // + 1/0 gives 0/0.
    return Reduce_Or_Report(static_cast<i128>(a.numerator) * b.denominator + static_cast<i128>(b.numerator) * a.denominator,
                            static_cast<i128>(a.denominator) * b.denominator, "Rational_Add");
}

RATIONAL Rational_Add_Int(const RATIONAL& a, int64_t i) {
    // The integer is scaled to the existing denominator, so no cross product is needed: 3/4 + 2 is
    // (3 + 4*2)/4 = 11/4.
    return Reduce_Or_Report(static_cast<i128>(a.numerator) + static_cast<i128>(a.denominator) * i, a.denominator,
                            "Rational_Add_Int");
}

RATIONAL Rational_Int_Add(int64_t i, const RATIONAL& b) {
    return Reduce_Or_Report(static_cast<i128>(i) * b.denominator + b.numerator, b.denominator, "Rational_Int_Add");
}

RATIONAL rational_detail::Subtract_Exact(const RATIONAL& a, const RATIONAL& b) {
    if (a.denominator == b.denominator && a.denominator == 1) {
        int64_t s;
        if (!__builtin_sub_overflow(a.numerator, b.numerator, &s) && s != INT64_MIN) return RATIONAL{s, 1};
    }
    return Reduce_Or_Report(static_cast<i128>(a.numerator) * b.denominator - static_cast<i128>(b.numerator) * a.denominator,
                            static_cast<i128>(a.denominator) * b.denominator, "Rational_Subtract");
}

RATIONAL Rational_Subtract_Int(const RATIONAL& a, int64_t i) {
    return Reduce_Or_Report(static_cast<i128>(a.numerator) - static_cast<i128>(a.denominator) * i, a.denominator,
                            "Rational_Subtract_Int");
}

RATIONAL Rational_Int_Subtract(int64_t i, const RATIONAL& b) {
    return Reduce_Or_Report(static_cast<i128>(i) * b.denominator - b.numerator, b.denominator,
                            "Rational_Int_Subtract");
}

RATIONAL rational_detail::Multiply_Exact(const RATIONAL& a, const RATIONAL& b) {
    if (a.denominator == 1 && b.denominator == 1) {
        int64_t s;
        if (!__builtin_mul_overflow(a.numerator, b.numerator, &s) && s != INT64_MIN) return RATIONAL{s, 1};
    }
    return Reduce_Or_Report(static_cast<i128>(a.numerator) * b.numerator,
                            static_cast<i128>(a.denominator) * b.denominator, "Rational_Multiply");
}

RATIONAL Rational_Multiply_Int(const RATIONAL& a, int64_t i) {
    return Reduce_Or_Report(static_cast<i128>(a.numerator) * i, a.denominator, "Rational_Multiply_Int");
}

RATIONAL Rational_Int_Multiply(int64_t i, const RATIONAL& b) {
    return Reduce_Or_Report(static_cast<i128>(i) * b.numerator, b.denominator, "Rational_Int_Multiply");
}

RATIONAL rational_detail::Divide_Exact(const RATIONAL& a, const RATIONAL& b) {
    const i128 den = static_cast<i128>(a.denominator) * b.numerator;
    // True for a zero divisor and also for a dividend with a zero denominator. Both give 0/1
    // without raising the flag.
    if (den == 0) return RATIONAL{0, 1};
    return Reduce_Or_Report(static_cast<i128>(a.numerator) * b.denominator, den, "Rational_Divide");
}

RATIONAL Rational_Divide_Int(const RATIONAL& a, int64_t i) {
    if (i == 0) return RATIONAL{0, 1};
    const i128 den = static_cast<i128>(a.denominator) * i;
    // i is non-zero by now, so this catches only a zero denominator in a.
    if (den == 0) return RATIONAL{0, 1};
    return Reduce_Or_Report(a.numerator, den, "Rational_Divide_Int");
}

RATIONAL Rational_Int_Divide(int64_t i, const RATIONAL& b) {
    // Only the numerator needs testing: a divisor n/0 with n not 0 makes the product 0, and the
    // result is 0/1.
    if (b.numerator == 0) return RATIONAL{0, 1};
    return Reduce_Or_Report(static_cast<i128>(i) * b.denominator, b.numerator, "Rational_Int_Divide");
}

// ---- Comparisons -------------------------------------------------------------------

bool Rational_Equal(const RATIONAL& a, const RATIONAL& b) {
    // With zero denominators both products can vanish: 1/0 equals 5/0 and -1/0, and 0/0 equals
    // every value.
    return static_cast<i128>(a.numerator) * b.denominator == static_cast<i128>(a.denominator) * b.numerator;
}
bool Rational_Equal_Int(const RATIONAL& a, int64_t i) { return a.denominator == 1 && a.numerator == i; }
bool Rational_Int_Equal(int64_t i, const RATIONAL& b) { return b.denominator == 1 && b.numerator == i; }
bool Rational_Not_Equal(const RATIONAL& a, const RATIONAL& b) { return !Rational_Equal(a, b); }
bool Rational_Not_Equal_Int(const RATIONAL& a, int64_t i) {
    return static_cast<i128>(a.denominator) * i != static_cast<i128>(a.numerator);
}
bool Rational_Int_Not_Equal(int64_t i, const RATIONAL& b) {
    return static_cast<i128>(b.denominator) * i != static_cast<i128>(b.numerator);
}

// The ordering tests compare cross products of the reduced operands; the
// reduction only fixes the signs (positive denominators, n/0 as 1/0), since
// dividing by a common factor does not change the order.
bool Rational_Less(const RATIONAL& a, const RATIONAL& b) {
    // Without the sign fix, 1/-2 < 1/3 would compare 3 with -2 and fail; normalised it compares -3
    // with 2. Any n/0 with n not 0 ranks above every finite value, even -1/0.
    const Norm x = Normalise(a), y = Normalise(b);
    return x.n * y.d < x.d * y.n;
}
bool Rational_Less_Int(const RATIONAL& a, int64_t i) {
    const Norm x = Normalise(a);
    // The integer stands for i/1, so one product is enough; multiplying through by x.d keeps the
    // direction because x.d is not negative.
    return x.n < x.d * i;
}
bool Rational_Int_Less(int64_t i, const RATIONAL& b) {
    const Norm y = Normalise(b);
    return y.d * i < y.n;
}
bool Rational_Greater(const RATIONAL& a, const RATIONAL& b) {
    const Norm x = Normalise(a), y = Normalise(b);
    return x.n * y.d > x.d * y.n;
}
bool Rational_Greater_Int(const RATIONAL& a, int64_t i) {
    const Norm x = Normalise(a);
    return x.n > x.d * i;
}
bool Rational_Int_Greater(int64_t i, const RATIONAL& b) {
    const Norm y = Normalise(b);
    return y.d * i > y.n;
}
bool Rational_Greater_Equal(const RATIONAL& a, const RATIONAL& b) {
    // Two infinite operands compare 0 with 0, so 1/0 >= 1/0 holds while the strict tests are
    // false.
    const Norm x = Normalise(a), y = Normalise(b);
    return x.n * y.d >= x.d * y.n;
}
bool Rational_Greater_Equal_Int(const RATIONAL& a, int64_t i) {
    const Norm x = Normalise(a);
    return x.n >= x.d * i;
}
bool Rational_Int_Greater_Equal(int64_t i, const RATIONAL& b) {
    const Norm y = Normalise(b);
    // For 3 >= 5/2 this compares 2*3 = 6 with 5.
    return y.d * i >= y.n;
}

}  // namespace vtlo
