// Bessel functions of the first kind, Debye functions, the error function
// and factorials. The Chebyshev arrays of the Debye functions are in
// vtlo_math_general_debye_table.cpp.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "legacy/foundation/vtlo_math_general.h"

namespace vtlo_legacy {

// B2, B4, ..., B24 as exact fractions.
const std::array<double, 12> Legacy_Bernoulli_Numbers = {
    1.0 / 6.0,          -1.0 / 30.0,        1.0 / 42.0,         -1.0 / 30.0,
    5.0 / 66.0,         -691.0 / 2730.0,    7.0 / 6.0,          -3617.0 / 510.0,
    43867.0 / 798.0,    -174611.0 / 330.0,  854513.0 / 138.0,   -236364091.0 / 2730.0,
};

namespace {

// Records a failure in the error state shared with the rest of the module. It does not leave the
// caller, which has to return its own substitute value.
void Fail(std::string_view text) {
    Legacy_Math_Error = true;
    Legacy_Math_Error_Message = text;
}

}  // namespace

// --- Bessel functions -----------------------------------------------------------

float Legacy_Bessel_J0(const float& x) {
    // J0 is even, so the rest works on |x|. Below 1e-5 the first correction, x^2/4, is under 3e-11
    // and is lost in a float next to 1.
    const float ax = std::fabs(x);
    if (ax < 1.0e-5f) return 1.0f;
    if (ax < 8.0f) {
        // The square is formed in float and widened afterwards, while the polynomials are
        // evaluated in double. Changing either precision can change the last digits of the result.
        const double y = static_cast<double>(x * x);
        const double p = 57568490574.0 +
                         y * (-13362590354.0 + y * (651619640.7 + y * (-11214424.18 + y * (77392.33017 + y * -184.9052456))));
        const double q = 57568490411.0 +
                         y * (1029532985.0 + y * (9494680.718 + y * (59272.64853 + y * (267.8532712 + y * 1.0))));
        return static_cast<float>(p / q);
    }
    // From 8 upwards the value is a decaying amplitude times a phase-shifted cosine and sine, with
    // p and q as corrections in z = 8/|x|, which stays at or below 1.
    const float z = 8.0f / ax, y = z * z, xx = ax - 0.7853982f;
    const double yd = y;
    const double p = 1.0 + yd * (-1.098628627e-3 + yd * (2.734510407e-5 + yd * (-2.073370639e-6 + yd * 2.093887211e-7)));
    const double q =
        -1.562499995e-2 + yd * (1.430488765e-4 + yd * (-6.911147651e-6 + yd * (7.621095161e-7 + yd * -9.34945152e-8)));
    const float c = std::cos(xx), s = std::sin(xx);
    return static_cast<float>(static_cast<double>(std::sqrt(0.63661975f / ax)) *
                              (static_cast<double>(c) * p - static_cast<double>(z) * static_cast<double>(s) * q));
}

float Legacy_Bessel_J1(const float& x) {
    const float ax = std::fabs(x);
    if (ax < 1.0e-5f) return 0.0f;
    if (ax < 8.0f) {
        const double y = static_cast<double>(x * x);
        const double p = 72362614232.0 +
                         y * (-7895059235.0 + y * (242396853.1 + y * (-2972611.439 + y * (15704.4826 + y * -30.16036606))));
        const double q = 144725228442.0 +
                         y * (2300535178.0 + y * (18583304.74 + y * (99447.43394 + y * (376.9991397 + y * 1.0))));
        // J1 is odd. Multiplying by the signed x gives this branch its sign, whereas the
        // large-argument branch works on |x| and sets the sign at its return.
        return static_cast<float>(static_cast<double>(x) * p / q);
    }
    const float z = 8.0f / ax, y = z * z, xx = ax - 2.3561945f;
    const double yd = y;
    const double p = 1.0 + yd * (1.83105e-3 + yd * (-3.516396496e-5 + yd * (2.457520174e-6 + yd * -2.40337019e-7)));
    const double q =
        4.687499995e-2 + yd * (-2.002690873e-4 + yd * (8.449199096e-6 + yd * (-8.8228987e-7 + yd * 1.05787412e-7)));
    const float c = std::cos(xx), s = std::sin(xx);
    const float ans = static_cast<float>(static_cast<double>(std::sqrt(0.63661975f / ax)) *
                                         (static_cast<double>(c) * p - static_cast<double>(z) * static_cast<double>(s) * q));
    return x < 0.0f ? -ans : ans;
}

namespace {

// Jn for n >= 2 (64-bit order: the negation of any 32-bit order fits).
float Bessel_Jn(int64_t n, float x) {
    // Handled first because tox divides by |x|; orders from 2 up are 0 at the origin.
    if (x == 0.0f) return 0.0f;
    const float ax = std::fabs(x), tox = 2.0f / ax;
    float ans;
    // Upward recurrence from J0 and J1 is stable only while the order stays below |x|. Each step
    // forms J(j+1) = (2j/|x|) * J(j) - J(j-1), so n = 2 takes a single step.
    if (ax > static_cast<float>(n)) {
        float bjm = Legacy_Bessel_J0(ax), bj = Legacy_Bessel_J1(ax);
        for (int64_t j = 1; j < n; ++j) {
            const float bjp = static_cast<float>(j) * tox * bj - bjm;
            bjm = bj;
            bj = bjp;
        }
        ans = bj;
    } else if (n > 10000 && static_cast<double>(n) * std::log(static_cast<double>(ax) / 2.0) -
                                    std::lgamma(static_cast<double>(n) + 1.0) <
                                std::log(static_cast<double>(std::numeric_limits<float>::denorm_min()) / 2.0)) {
        // |Jn(x)| <= (|x|/2)^n / n! rounds to 0: the long recurrence would give nothing else
        return 0.0f;
    } else {
        // Otherwise the recurrence runs downwards from an even order m well above n, starting with
        // arbitrary values 0 and 1 that are normalised at the end. For n = 10 the square root is
        // 20 and m is 30. An even m is needed for the on flag to pick out the even orders.
        const int64_t m =
            2 * ((n + static_cast<int64_t>(std::sqrt(40.0f * static_cast<float>(n)))) / 2);
        bool on = false;
        float bjp = 0.0f, bj = 1.0f, sum = 0.0f;
        ans = 0.0f;
        for (int64_t j = m; j > 0; --j) {
            const float bjm = static_cast<float>(j) * tox * bj - bjp;
            bjp = bj;
            bj = bjm;
            // Downward values grow quickly. The four quantities are scaled by the same factor, so
            // the ratio formed at the end is unaffected and float overflow is avoided.
            if (std::fabs(bj) > 1.0e10f) {
                bj *= 1.0e-10f;
                bjp *= 1.0e-10f;
                ans *= 1.0e-10f;
                sum *= 1.0e-10f;
            }
            // After the shift bj has order j - 1 and bjp order j. The flag is false at j = m and
            // alternates, so the sum takes orders m-2, m-4, ..., 0.
            if (on) sum += bj;
            on = !on;
            if (j == n) ans = bjp;
        }
        // Uses the identity J0 + 2*J2 + 2*J4 + ... = 1. The sum already contains J0 once, so
        // doubling it and taking bj, now J0, away once gives the normalising factor.
        sum = 2.0f * sum - bj;
        ans /= sum;
    }
    // Jn(-x) = (-1)^n * Jn(x), so the sign changes for odd orders alone.
    return (x < 0.0f && n % 2 == 1) ? -ans : ans;
}

}  // namespace

float Legacy_Bessel_Jn(const int32_t& n, const float& x) {
    // Widened before negation, since the lowest 32-bit order has no positive 32-bit counterpart.
    const int64_t order = n < 0 ? -static_cast<int64_t>(n) : n;
    float value;
    if (order == 0)
        value = Legacy_Bessel_J0(x);
    else if (order == 1)
        value = Legacy_Bessel_J1(x);
    else
        value = Bessel_Jn(order, x);
    // J(-n) = (-1)^n * J(n): order -3 gives -J3(x), order -4 gives J4(x). This is separate from
    // the sign for negative x, and the two may cancel.
    return (n < 0 && order % 2 == 1) ? -value : value;
}

// --- Debye functions --------------------------------------------------------------

double Legacy_Chebyshev_Sum(const int32_t& n_in, vtlo::Vec_View<const double> a, const double& t) {
    // Evaluates a Chebyshev series in which the first coefficient counts half. A request for more
    // coefficients than the view holds is cut to its size, and an empty view gives 0.
    const int n = std::min(n_in, a.size() - 1);  // a(0..n) is a(1..n+1) of the view
    if (n < 0) return 0.0;
    auto A = [&](int i) { return a(i + 1); };
    // The plain backward recurrence is used away from the ends of [-1, 1]. Near t = 1 and t = -1
    // it loses accuracy by cancellation, so the branches below carry differences or sums of
    // neighbouring terms instead.
    if (std::fabs(t) < 0.6) {
        double u0 = 0, u1 = 0, u2 = 0;
        const double tt = t + t;
        for (int i = n; i >= 0; --i) {
            u2 = u1;
            u1 = u0;
            u0 = tt * u1 + A(i) - u2;
        }
        return (u0 - u2) / 2.0;
    }
    double d1 = 0, d2 = 0, u1 = 0, u2 = 0;
    if (t >= 0.6) {
        // This is 2(t - 1), small near the upper end. At t = 1 it is 0 and d1 becomes a running
        // sum: two coefficients A0 and A1 give (A0 + 2*A1)/2.
        const double tt = 2.0 * ((t - 0.5) - 0.5);
        for (int i = n; i >= 0; --i) {
            d2 = d1;
            u2 = u1;
            d1 = tt * u2 + A(i) + d2;
            u1 = d1 + u2;
        }
        return (d1 + d2) / 2.0;
    }
    // The mirror case with 2(t + 1); the signs of d2 and u2 in the recurrence and in the result
    // are reversed accordingly.
    const double tt = 2.0 * ((t + 0.5) + 0.5);
    for (int i = n; i >= 0; --i) {
        d2 = d1;
        u2 = u1;
        d1 = tt * u2 + A(i) - d2;
        u1 = d1 - u2;
    }
    return (d1 - d2) / 2.0;
}

namespace {

// Limits used by Debye_K, in ascending order apart from kTwoPi, which bounds the power series and
// the general-order function. Below kLowX a quadratic suffices; from kTailX on one exponential
// term is enough; from kXLim on the exponential part is dropped.
constexpr double kLowX = 4.2146848510894035e-8;
constexpr double kXLim = 708.3964185322641;  // -log of the smallest normal double
constexpr double kTailX = 35.35050620855721;
constexpr double kTwoPi = 6.283185307179586;

// Debye function of order k, which must be 1 to 4 because it indexes the coefficient table and the
// limits. Up to x = 4 it sums a Chebyshev series in x^2 and adds the linear term; above that it
// takes the large-x limit and subtracts an exponentially small tail. A negative x sets the error
// state and returns 0.
double Debye_K(int k, double x) {
    if (x < 0.0) {
        Fail("DEBYE" + std::to_string(k) + " doesn't work with negative Argument");
        return 0.0;
    }
    const auto& a = Legacy_Debye_Chebyshev[static_cast<std::size_t>(k - 1)];
    // Trailing coefficients too small to affect a double are skipped; nterms is the index of the
    // last one kept, not a count.
    int nterms = 18;
    while (nterms > 0 && !(std::fabs(a[static_cast<std::size_t>(nterms)]) > 2.220446049250313e-18)) --nterms;
    if (x <= 4.0) {
        if (x < kLowX) {
            switch (k) {
                case 1: return ((x - 9.0) * x + 36.0) / 36.0;
                case 2: return ((x - 8.0) * x + 24.0) / 24.0;
                case 3: return ((x - 7.5) * x + 20.0) / 20.0;
                default: return ((2.5 * x - 18.0) * x + 45.0) / 45.0;
            }
        }
        // Maps x from 0 to 4 onto t from -1 to 1 as x^2/8 - 1: x = 2 gives -0.5 and x = 4 gives 1.
        const double t = ((0.125 * x * x) - 0.5) - 0.5;
        const double cheb = Legacy_Chebyshev_Sum(nterms, vtlo::Vec_View<const double>(a.data(), 19), t);
        switch (k) {
            case 1: return cheb - x / 4.0;
            case 2: return cheb - x / 3.0;
            case 3: return cheb - 0.375 * x;
            default: return cheb - (x + x) / 5.0;
        }
    }
    static constexpr double upper[4] = {std::numeric_limits<double>::infinity(), 1.4700100144297856e154,
                                        9.566689641864532e102, 2.586240004747969e77};
    // Past the limit for its order the result is returned as 0 before the powers of x below can
    // overflow. Order 1 has an infinite limit and does not take this exit.
    if (x > upper[k - 1]) return 0.0;
    double base;
    switch (k) {
        case 1: base = 1.0 / (0.6079271018540267 * x); break;
        case 2: base = 4.808227612638377 / x / x; break;  // x * x would overflow near the limit
        case 3: base = 1.0 / (0.05132991127342167 * x * x * x); break;
        default: base = 99.54506449376352 / (x * x) / (x * x); break;
    }
    // Negated so that a NaN argument also leaves here, as a NaN base, before it can reach the
    // conversion to an integer loop count.
    if (!(x < kXLim)) return base;
    const double e = std::exp(-x);
    double s;
    // With e^-x below 1e-15 the second term of the sum is negligible beside the first, so the
    // first is written out directly.
    if (x > kTailX) {
        switch (k) {
            case 1: s = 1.0 + 1.0 / x; break;
            case 2: s = ((x + 2.0) * x + 2.0) / (x * x); break;
            case 3: s = (((x + 3.0) * x + 6.0) * x + 6.0) / (x * x * x); break;
            default: s = ((((x + 4.0) * x + 12.0) * x + 24.0) * x + 24.0) / (x * x * x * x); break;
        }
    } else {
        s = 0.0;
        // The number of terms is chosen so that e^(-rk*x) is still a normal double; x = 10 gives
        // 70. Going from the last term down, Horner's scheme multiplies by e at each step, and the
        // one factor e still missing is applied in the return statement.
        double rk = std::trunc(kXLim / x);
        double xk = rk * x;
        for (auto i = static_cast<int64_t>(rk); i >= 1; --i) {
            const double xki = 1.0 / xk;
            double term;
            switch (k) {
                case 1: term = xki + 1.0; break;
                case 2: term = 1.0 + 2.0 * xki + 2.0 * xki * xki; break;
                case 3: term = ((6.0 * xki + 6.0) * xki + 3.0) * xki + 1.0; break;
                default: term = (((24.0 * xki + 24.0) * xki + 12.0) * xki + 4.0) * xki + 1.0; break;
            }
            s = s * e + term / rk;
            rk -= 1.0;
            xk = rk * x;  // not a running difference: its rounding would build up to 1e-12
        }
    }
    return base - static_cast<double>(k) * e * s;
}

}  // namespace

// Unlike DEBYEN, these four do not call Legacy_Clear_Math_Error first, so a caller that inspects
// the error state should clear it beforehand.
double DEBYE1(const double& x) { return Debye_K(1, x); }
double DEBYE2(const double& x) { return Debye_K(2, x); }
double DEBYE3(const double& x) { return Debye_K(3, x); }
double DEBYE4(const double& x) { return Debye_K(4, x); }

// Sums twelve terms B(2k) * x^(2k) / ((2k + n) * (2k)!) and combines them with the linear term.
// For n = 1 and x = 1 this is 1 - 0.25 + 0.02778 - 0.00028 + ..., about 0.7775. The error state is
// cleared on entry, also when called through DEBYEN.
double Legacy_Debye_Series(const int32_t& n, const double& x) {
    Legacy_Clear_Math_Error();
    if (std::fabs(x) > kTwoPi) {
        Fail("The absolute value of argument for DEBYEN was greater than 2PI ");
        return 0.0;
    }
    const double dn = n;
    double s = 0.0, fact = 1.0;
    for (int k = 1; k <= 12; ++k) {
        // Extends the factorial by two factors per pass: 2 for k = 1, then 2 * 3 * 4 = 24 for k =
        // 2.
        fact *= static_cast<double>(2 * k - 1) * static_cast<double>(2 * k);
        double power = 1.0;
        for (int e = 0; e < 2 * k; ++e) power *= x;
        s += power * Legacy_Bernoulli_Numbers[static_cast<std::size_t>(k - 1)] / ((dn + 2.0 * k) * fact);
    }
    return 1.0 - (dn / (2.0 * dn + 2.0)) * x + dn * s;
}

namespace {

// D_n(x) = n x times the integral over u in [0, 1] of u^n / (e^(u x) - 1), by
// Gauss-Legendre quadrature. The integrand's nearest poles lie at u = 2 pi i k / x,
// at least a unit from the interval for |x| up to 2 pi, so the rule converges
// geometrically; its node count grows with the order for the factor u^n. This
// serves the arguments beyond 2 where twelve terms of the power series fall short
// of double precision (towards |x| = 2 pi they are wrong in the first digit).
double Debye_Quadrature(int32_t n, double x) {
    // Order 5 uses 42 nodes and order 6 uses 43; the cap of 400 is reached at order 720. The
    // argument must be nonzero, which holds for the callers, as they come here only beyond 2 in
    // magnitude.
    const int points = static_cast<int>(std::min<int64_t>(400, 40 + static_cast<int64_t>(n) / 2));
    double sum = 0.0;
    for (int i = 1; i <= (points + 1) / 2; ++i) {
        // i-th root of P_points by Newton's method from the Chebyshev estimate.
        double z = std::cos(3.141592653589793 * (i - 0.25) / (points + 0.5));
        double dp = 1.0;
        for (int iter = 0; iter < 100; ++iter) {
            double p0 = 1.0, p1 = 0.0;
            // Three-term Legendre recurrence. It leaves p0 and p1 as the polynomials of degree
            // points and points - 1, from which dp, the derivative, follows without a second
            // recurrence.
            for (int j = 1; j <= points; ++j) {
                const double p2 = p1;
                p1 = p0;
                p0 = ((2.0 * j - 1.0) * z * p1 - (j - 1.0) * p2) / j;
            }
            dp = points * (z * p0 - p1) / (z * z - 1.0);
            const double step = p0 / dp;
            z -= step;
            if (std::fabs(step) <= 1e-16) break;
        }
        const double w = 2.0 / ((1.0 - z * z) * dp * dp);
        const bool middle = (points % 2 == 1) && i == (points + 1) / 2;
        // Roots come in pairs z and -z with equal weight, so half of them are computed. With an
        // odd count the middle root is 0 and must be added once only.
        for (const double node : {z, -z}) {
            const double u = 0.5 * (node + 1.0);
            // The factor 0.5 comes from mapping [-1, 1] onto [0, 1]. expm1 keeps its accuracy for
            // the nodes near 0, where e^(u*x) - 1 would cancel.
            sum += 0.5 * w * std::pow(u, n) / std::expm1(u * x);
            if (middle) break;
        }
    }
    return static_cast<double>(n) * x * sum;
}

}  // namespace

// Chooses a method by order and argument. Nonnegative x with orders 1 to 4 goes to Debye_K and has
// no upper limit of 2 pi; other cases need |x| within 2 pi, using the series up to 2 and
// quadrature beyond. Failures set the error state and return 0.
double DEBYEN(const int32_t& n, const double& x) {
    Legacy_Clear_Math_Error();
    if (n <= 0) {
        Fail("The order for Debye function was ZERO!");
        return 0.0;
    }
    if (x < 0.0) {
        if (x < -kTwoPi) {
            Fail("The argument is negative and less than 2Pi");
            return 0.0;
        }
        return x < -2.0 ? Debye_Quadrature(n, x) : Legacy_Debye_Series(n, x);
    }
    if (n <= 4) return Debye_K(n, x);
    if (x > kTwoPi) {
        Fail("The argument was greater then 2Pi and the order >= 5!");
        return 0.0;
    }
    return x > 2.0 ? Debye_Quadrature(n, x) : Legacy_Debye_Series(n, x);
}

float DEBYEN(const int32_t& n, const float& x) {
    // The double overload clears and sets the error state, so its failures remain visible here.
    // The range test must precede the narrowing to float.
    const double value = DEBYEN(n, static_cast<double>(x));
    if (value > 3.4028234663852886e38) {
        Fail("The value is greater than huge value for real case! in Debye Function");
        return 0.0f;
    }
    return static_cast<float>(value);
}

// --- Error function -----------------------------------------------------------------

float Legacy_Erf(const float& x) {
    // NaN is passed through first; it would fail the range tests below and end in the last branch
    // as 1.
    if (std::isnan(x)) return x;
    const double xd = x, ax = std::fabs(xd);
    double r;
    // Small arguments use an odd rational form directly, because 1 minus the complement would
    // cancel near 0. The next two branches compute that complement for |x| and restore the sign
    // afterwards.
    if (ax <= 0.5) {
        const double t = static_cast<double>(x * x);
        const double top = (((7.7105849500132e-5 * t - 1.33733772997339e-3) * t + 3.23076579225834e-2) * t +
                            4.79137145607681e-2) * t + 1.128379167095513;
        const double bot = ((3.01048631703895e-3 * t + 5.38971687740286e-2) * t + 0.375795757275549) * t + 1.0;
        r = xd * top / bot;
    } else if (ax <= 4.0) {
        const double e = static_cast<double>(std::exp(-(x * x)));
        const double top = ((((((-1.36864857382717e-7 * ax + 0.564195517478974) * ax + 7.21175825088309) * ax +
                               43.1622272220567) * ax + 152.98928504694) * ax + 339.320816734344) * ax +
                            451.918953711873) * ax + 300.459261020162;
        const double bot = ((((((ax + 12.7827273196294) * ax + 77.0001529352295) * ax + 277.585444743988) * ax +
                               638.980264465631) * ax + 931.35409485061) * ax + 790.950925327898) * ax +
                           300.459260956983;
        r = 1.0 - e * top / bot;
        if (x < 0.0f) r = -r;
    } else if (ax < 5.8) {
        const double x2 = static_cast<double>(x * x), t = 1.0 / x2, e = std::exp(-x2);
        const double top = (((2.10144126479064 * t + 26.2370141675169) * t + 21.3688200555087) * t +
                            4.6580782871847) * t + 0.282094791773523;
        const double bot = (((94.153775055546 * t + 187.11481179959) * t + 99.0191814623914) * t +
                            18.0124575948747) * t + 1.0;
        // The intermediate is rounded to float on purpose of the arithmetic used here; keeping it
        // in double could alter the result.
        const double w = static_cast<float>((0.564189612865448 - top / (x2 * bot)) / ax);
        r = 1.0 - e * w;
        if (x < 0.0f) r = -r;
    } else {
        // From 5.8 on the distance to 1 is far below float resolution, so the limit is returned.
        r = x < 0.0f ? -1.0 : 1.0;
    }
    return static_cast<float>(r);
}

// --- Factorials -----------------------------------------------------------------------

int32_t Legacy_Factorial_I(const int32_t& n) {
    // 12! = 479001600 is the largest factorial that fits; 13! would overflow, and 0 marks that
    // case. Negative n skips the loop and gives 1, as 0 and 1 do.
    if (n > 12) return 0;
    int32_t f = 1;
    for (int32_t i = 2; i <= n; ++i) f *= i;
    return f;
}

float Legacy_Factorial_R(const int32_t& n) {
    float f = 1.0f;
    // Stops once the product is infinite, which happens at 35!, so a huge n does not run a long
    // loop.
    for (int32_t i = 2; i <= n && !std::isinf(f); ++i) f *= static_cast<float>(i);
    return f;
}

double Legacy_Factorial_D(const int32_t& n) {
    double f = 1.0;
    // The same early stop in double, where 170! is still finite and 171! is infinity.
    for (int32_t i = 2; i <= n && !std::isinf(f); ++i) f *= static_cast<double>(i);
    return f;
}

}  // namespace vtlo_legacy
