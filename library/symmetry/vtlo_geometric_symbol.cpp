// Geometric symbols of symmetry operations (kind, order, sense, screw or
// glide vector and location), the rotation-order code of an integer rotation
// part, the lookup of a rotation part among the rotations of P m -3 m and
// P 6/m m m, and symmetry codes such as "_2.655".
//
// Single precision throughout; a real v equals c when |v - c| <= 0.0002.
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_maths.h"
#include "foundation/vtlo_strings.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_listread.h"
#include "symmetry/vtlo_gspacegroups.h"
#include "symmetry/vtlo_identify_work.h"

namespace vtlo {

// Entries 1 to 24 are the cubic rotations and 25 to 36 the hexagonal ones. Each matrix has
// determinant +1, so an improper part is found only as minus an entry. Four matrices stand in both
// halves: 25 equals 1, 28 equals 2, 31 equals 13 and 34 equals 14. The index a search returns
// therefore depends on the range searched, and the order must stay as it is.
const std::array<std::array<std::array<int32_t, 3>, 3>, 36> Cubic_Hexagonal_Rotations = {{
    {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},   //  1  x,y,z
    {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}},   //  2  -x,-y,z
    {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}},   //  3  -x,y,-z
    {{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}},   //  4  x,-y,-z
    {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}},   //  5  z,x,y
    {{{0, 0, 1}, {-1, 0, 0}, {0, -1, 0}}},   //  6  z,-x,-y
    {{{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}},   //  7  -z,-x,y
    {{{0, 0, -1}, {1, 0, 0}, {0, -1, 0}}},   //  8  -z,x,-y
    {{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}},   //  9  y,z,x
    {{{0, -1, 0}, {0, 0, 1}, {-1, 0, 0}}},   // 10  -y,z,-x
    {{{0, 1, 0}, {0, 0, -1}, {-1, 0, 0}}},   // 11  y,-z,-x
    {{{0, -1, 0}, {0, 0, -1}, {1, 0, 0}}},   // 12  -y,-z,x
    {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}},   // 13  y,x,-z
    {{{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}}},   // 14  -y,-x,-z
    {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}},   // 15  y,-x,z
    {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}},   // 16  -y,x,z
    {{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}},   // 17  x,z,-y
    {{{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}},   // 18  -x,z,y
    {{{-1, 0, 0}, {0, 0, -1}, {0, -1, 0}}},   // 19  -x,-z,-y
    {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}},   // 20  x,-z,y
    {{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}},   // 21  z,y,-x
    {{{0, 0, 1}, {0, -1, 0}, {1, 0, 0}}},   // 22  z,-y,x
    {{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}},   // 23  -z,y,x
    {{{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}},   // 24  -z,-y,-x
    {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},   // 25  x,y,z
    {{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}},   // 26  -y,x-y,z
    {{{-1, 1, 0}, {-1, 0, 0}, {0, 0, 1}}},   // 27  -x+y,-x,z
    {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}},   // 28  -x,-y,z
    {{{0, 1, 0}, {-1, 1, 0}, {0, 0, 1}}},   // 29  y,-x+y,z
    {{{1, -1, 0}, {1, 0, 0}, {0, 0, 1}}},   // 30  x-y,x,z
    {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}},   // 31  y,x,-z
    {{{1, -1, 0}, {0, -1, 0}, {0, 0, -1}}},   // 32  x-y,-y,-z
    {{{-1, 0, 0}, {-1, 1, 0}, {0, 0, -1}}},   // 33  -x,-x+y,-z
    {{{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}}},   // 34  -y,-x,-z
    {{{-1, 1, 0}, {0, 1, 0}, {0, 0, -1}}},   // 35  -x+y,y,-z
    {{{1, 0, 0}, {1, -1, 0}, {0, 0, -1}}},   // 36  x,x-y,-z
}};

namespace {

using Int3x3 = std::array<std::array<int32_t, 3>, 3>;
using Real3 = std::array<float, 3>;
using Int3 = std::array<int32_t, 3>;

constexpr float Eps = 0.0002f;

// Both tests include the bound itself; a NaN fails them, since a comparison with it is false.
bool Zero(float v) { return std::fabs(v) <= Eps; }
bool Equals(float v, float c) { return std::fabs(v - c) <= Eps; }

// Moves from the 1-based view to a 0-based array. Rows or columns the view lacks become 0, so a
// small matrix is never read out of bounds.
Int3x3 Copy_Rotation(Mat_View<const int32_t> w) {
    Int3x3 m{};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) m[i - 1][j - 1] = (i <= w.rows() && j <= w.cols()) ? w(i, j) : 0;
    return m;
}

// Matrix product a b, that is, b applied first; integer arithmetic keeps the powers of W exact.
Int3x3 Mul(const Int3x3& a, const Int3x3& b) {
    Int3x3 m{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) m[i][j] += a[i][k] * b[k][j];
    return m;
}

// Rotation part alone; callers that want the image of a point add t themselves.
Real3 Apply(const Int3x3& w, const Real3& v) {
    Real3 r{};
    for (int i = 0; i < 3; ++i)
        r[i] = static_cast<float>(w[i][0]) * v[0] + static_cast<float>(w[i][1]) * v[1] + static_cast<float>(w[i][2]) * v[2];
    return r;
}

Int3x3 Minus_Identity(Int3x3 w) {
    for (int i = 0; i < 3; ++i) w[i][i] -= 1;
    return w;
}

// Solution in parametric form, with free holding 1-based coordinate numbers and 0 for a fixed
// component. The line x,-x+1/2,0 has base (0,1/2,0), coef (1,-1,0) and free (1,1,0).
struct Location {
    Real3 base{}, coef{};
    Int3 free{};
};

// Points v with (W - I) v = -t.
Location Solve_Location(const Int3x3& w, const Real3& t) {
    // A fixed point has W v + t = v, which gives this system. For an inversion with t = (1/2,0,0)
    // the first row reads -2x = -1/2, so x = 1/4. Callers take the screw or glide part out of t
    // first, as with it no point is fixed.
    const Int3x3 a = Minus_Identity(w);
    const Real3 b{-t[0], -t[1], -t[2]};
    Location loc;
    RESOLV_SIST_3x3(Mat_View<const int32_t>(a), Vec_View<const float>(b), Vec_View<float>(loc.base),
                    Vec_View<float>(loc.coef), Vec_View<int32_t>(loc.free));
    return loc;
}

std::string Location_Text(const Location& loc) {
    return std::string(Trim_Right(Get_Location_String(Vec_View<const float>(loc.base), Vec_View<const float>(loc.coef),
                                       Vec_View<const int32_t>(loc.free))));
}

// Zero coefficients make each component print as a plain constant, so a vector shares the number
// format of the locations.
std::string Vector_Text(const Real3& g) {
    const Real3 zero{0.0f, 0.0f, 0.0f};
    const Int3 none{0, 0, 0};
    return std::string(Trim_Right(Get_Location_String(Vec_View<const float>(g), Vec_View<const float>(zero),
                                       Vec_View<const int32_t>(none))));
}

// Sense of rotation about the solved axis, seen along the direction in which
// its free coordinate grows: "+" counter-clockwise. For a rotoinversion the
// image of -R is taken, so the rule is reversed. An axis with no positive
// component of its second point (only from a degenerate or inconsistent
// system) gives "+".
std::string Sense(const Location& axis, const Int3x3& w, const Real3& t, bool rotoinversion) {
    // q and u become two points of the axis, with the free coordinate at 0 and at 1. The loop
    // updates them in place: a component after the free one reads the value already computed,
    // which is still 0 or 1 when the free component has base 0 and coefficient 1.
    Real3 q{0.0f, 0.0f, 0.0f}, u{1.0f, 1.0f, 1.0f};
    for (int i = 0; i < 3; ++i) {
        const int f = axis.free[i];
        if (f < 1 || f > 3) {
            q[i] = axis.base[i];
            u[i] = axis.base[i];
        } else {
            q[i] = axis.base[i] + axis.coef[i] * q[f - 1];
            u[i] = axis.base[i] + axis.coef[i] * u[f - 1];
        }
    }
    // The first positive component of u is the divisor below, so the division by zero is excluded
    // before c is built.
    int k = 0;
    for (int i = 0; i < 3 && k == 0; ++i)
        if (u[i] > 0.0f) k = i + 1;
    if (k == 0) return "+";
    // c is a third point with c.u = 0 in plain coordinates: two components are scaled by unequal
    // factors and the one numbered k is solved for.
    Real3 c{};
    if (k == 1) {
        c[1] = 0.7f * u[1];
        c[2] = 0.5f * u[2];
        c[0] = (c[1] * u[1] + c[2] * u[2]) / (-u[0]);
    } else if (k == 2) {
        c[0] = 0.5f * u[0];
        c[2] = 0.7f * u[2];
        c[1] = (c[0] * u[0] + c[2] * u[2]) / (-u[1]);
    } else {
        c[0] = 0.5f * u[0];
        c[1] = 0.7f * u[1];
        c[2] = (c[0] * u[0] + c[1] * u[1]) / (-u[2]);
    }
    // Components that coincide with q are moved away, each by another constant, or c could lie on
    // the axis and the determinant would vanish. For the axis 0,0,z, c starts as (0,0,0) and
    // becomes (0.5,1,1.5).
    if (std::fabs(c[0] - q[0]) <= Eps) c[0] = c[0] * c[0] + 0.5f;
    if (std::fabs(c[1] - q[1]) <= Eps) c[1] = c[1] * c[1] + 1.0f;
    if (std::fabs(c[2] - q[2]) <= Eps) c[2] = c[2] * c[2] + 1.5f;
    // The image takes the full t. A screw part only adds a multiple of the axis direction, the
    // first row of the determinant, and so leaves its value unchanged.
    Real3 ci = Apply(w, c);
    for (int i = 0; i < 3; ++i) ci[i] += t[i];
    float m[3][3];
    for (int j = 0; j < 3; ++j) {
        m[0][j] = u[j] - q[j];
        m[1][j] = c[j] - q[j];
        m[2][j] = ci[j] - q[j];
    }
    // The sign tells on which side of the plane through the axis and c the image falls. For -y,x,z
    // about 0,0,z, c = (0.5,1,1.5) goes to (-1,0.5,1.5) and d = 1.25, hence "+". A two-fold
    // rotation gives d near 0, so its sign means nothing and the caller drops it.
    const float d = Determ3D_R(Mat_View<const float>(m));
    if (rotoinversion) return d > 0.0f ? "-" : "+";
    return d > 0.0f ? "+" : "-";
}

// d patterns: +1 for 1/4, -1 for -1/4, 2 for either sign, 0 for 0.
constexpr int D_Patterns[9][3] = {{1, 2, 0}, {0, 1, 2}, {2, 0, 1}, {1, 1, 2}, {2, 1, 1},
                                  {1, 2, 1}, {-1, 1, 2}, {2, -1, 1}, {1, 2, -1}};

// Code 2 reaches the default branch, which compares the absolute value and so takes 1/4 and -1/4
// alike.
bool Quarter_Matches(float r, int code) {
    switch (code) {
        case 0: return Equals(r, 0.0f);
        case 1: return Equals(r, 0.25f);
        case -1: return Equals(r, -0.25f);
        default: return Equals(std::fabs(r), 0.25f);
    }
}

// Starts from 'g', the letter for a vector that fits no other pattern. The a, b, c and n tests use
// the vector as given, the d test its components reduced by whole translations.
char Glide_Letter(const Real3& g) {
    auto is = [&](float a, float b, float c) { return Equals(g[0], a) && Equals(g[1], b) && Equals(g[2], c); };
    char letter = 'g';
    if (is(0.5f, 0.0f, 0.0f)) letter = 'a';
    if (is(0.0f, 0.5f, 0.0f)) letter = 'b';
    if (is(0.0f, 0.0f, 0.5f)) letter = 'c';
    if (is(0.5f, 0.5f, 0.0f) || is(0.0f, 0.5f, 0.5f) || is(0.5f, 0.0f, 0.5f) || is(0.5f, 0.5f, 0.5f) ||
        is(-0.5f, 0.5f, 0.5f) || is(0.5f, -0.5f, 0.5f) || is(0.5f, 0.5f, -0.5f))
        letter = 'n';
    // Brings each component into the range above -1/2 up to 1/2. Adding 10 first makes trunc act
    // as floor for components above -10: 0.75 gives 10.75, then 0.75, then -0.25, so 3/4 matches
    // the pattern for -1/4.
    Real3 r{};
    for (int i = 0; i < 3; ++i) {
        const float x = g[i] + 10.0f;
        const float f = x - std::trunc(x);
        r[i] = f > 0.5f ? f - 1.0f : f;
    }
    for (const auto& p : D_Patterns)
        if (Quarter_Matches(r[0], p[0]) && Quarter_Matches(r[1], p[1]) && Quarter_Matches(r[2], p[2])) letter = 'd';
    return letter;
}

// For a number that opens a component; one that follows an axis letter keeps its "+" as the
// operator, as in "-x+1/2".
std::string Without_Plus(std::string s) {
    if (!s.empty() && s[0] == '+') s.erase(0, 1);
    return s;
}

}  // namespace

int32_t Get_Rotation_Order(Mat_View<const int32_t> w) {
    if (w.rows() < 3 || w.cols() < 3) return 0;
    const Int3x3 m = Copy_Rotation(w);
    return identify_detail::rotation_order_code(Determ3D_I(Mat_View<const int32_t>(m)),
                                                Trace_I(Mat_View<const int32_t>(m)));
}

// The first match wins, with the whole range tried as a proper rotation before its negatives. Over
// 1..36 the identity gives 1, not 25, and the inversion gives -1.
int32_t Check_Rotation_Part(Mat_View<const int32_t> w, int32_t first, int32_t last) {
    Clear_Error();
    const Int3x3 m = Copy_Rotation(w);
    const int lo = first < 1 ? 1 : first, hi = last > 36 ? 36 : last;
    if (w.rows() >= 3 && w.cols() >= 3) {
        for (int sign : {1, -1}) {
            for (int i = lo; i <= hi; ++i) {
                bool equal = true;
                for (int r = 0; r < 3 && equal; ++r)
                    for (int c = 0; c < 3 && equal; ++c)
                        if (m[r][c] != sign * Cubic_Hexagonal_Rotations[static_cast<std::size_t>(i - 1)][r][c]) equal = false;
                if (equal) return sign * i;
            }
        }
    }
    // The wording follows the arguments as passed, not the clamped limits: 0..24 searches entries
    // 1 to 24 but gets the message naming both groups.
    std::string msg = " Try to re-write your S.O. using a rotational part";
    if (first == 1 && last == 24)
        msg += " identical to a S.O. of the space group P m -3 m";
    else if (first == 25 && last == 36)
        msg += " identical to a S.O. of the space group P 6/m m m";
    else
        msg += " identical to a S.O. of the space group P m -3 m or P 6/m m m";
    Set_Error_Msg(1, msg);
    return 0;
}

std::string Get_Location_String(Vec_View<const float> base, Vec_View<const float> coef,
                                Vec_View<const int32_t> free, std::size_t len) {
    Real3 b{}, cf{};
    Int3 fr{};
    for (int i = 1; i <= 3; ++i) {
        b[i - 1] = i <= base.size() ? base(i) : 0.0f;
        cf[i - 1] = i <= coef.size() ? coef(i) : 0.0f;
        fr[i - 1] = i <= free.size() ? free(i) : 0;
    }
    // Doubling rescales the free parameter, so the base stays as it is: coefficients 1/2 and 1 on
    // y become "y" and "2y". All three are doubled together to keep their ratios, and the break
    // stops a second doubling.
    for (int i = 0; i < 3; ++i)
        if (Fraction_String(cf[i]).find("1/2") != std::string::npos) {
            for (float& c : cf) c *= 2.0f;
            break;
        }
    std::string text;
    for (int j = 0; j < 3; ++j) {
        if (std::fabs(cf[j]) <= Eps) {
            text += Without_Plus(Fraction_String(b[j]));
        } else {
            // A coefficient of 1 or -1 shows only its sign, so -1 on the first coordinate is "-x",
            // while 2 is "2x".
            if (std::fabs(std::fabs(cf[j]) - 1.0f) <= Eps)
                text += cf[j] < 0.0f ? "-" : "";
            else
                text += Without_Plus(Fraction_String(cf[j]));
            if (fr[j] == 1) text += "x";
            if (fr[j] == 2) text += "y";
            if (fr[j] == 3) text += "z";
            if (std::fabs(b[j]) > 0.0f) text += Fraction_String(b[j]);
        }
        if (j < 2) text += ", ";
    }
    return Fixed_Text(Trim_Right(Pack_String(text)), len);
}

std::string Get_Symmetry_Symbol(Mat_View<const int32_t> w, Vec_View<const float> t_in) {
    const Int3x3 m = Copy_Rotation(w);
    Real3 t{};
    for (int i = 1; i <= 3; ++i) t[i - 1] = i <= t_in.size() ? t_in(i) : 0.0f;
    // Takes the caller's view rather than the padded copy, so a matrix smaller than 3 x 3 has
    // order 0 and falls through to the empty symbol.
    const int32_t n = Get_Rotation_Order(w);
    Clear_Error();
    std::string symbol;
    switch (n) {
        case 1:
            // The bound is on the sum of three components, hence three times Eps.
            if (std::fabs(t[0]) + std::fabs(t[1]) + std::fabs(t[2]) <= 0.0006f)
                symbol = "1";
            else
                symbol = "t (" + Vector_Text(t) + ")";
            break;
        case -1:
            // The centre solves -x + t = x, so it lies at t/2: (1/2,0,1/2) gives 1/4,0,1/4.
            symbol = "-1 " + Vector_Text({t[0] * 0.5f, t[1] * 0.5f, t[2] * 0.5f});
            break;
        case 2:
        case 3:
        case 4:
        case 6: {
            // s becomes t + W t + ... + W^(n-1) t, the translation of the n-th power, with p
            // holding W^k at the top of pass k. For -x,y,-z with t = (0,1/2,1/2), s = (0,1,0), so
            // the screw part g is (0,1/2,0). What remains, tp = (0,0,1/2), places the axis at
            // 0,y,1/4.
            Real3 s = t;
            Int3x3 p = m;
            for (int k = 1; k <= n - 1; ++k) {
                const Real3 pt = Apply(p, t);
                for (int i = 0; i < 3; ++i) s[i] += pt[i];
                p = Mul(p, m);
            }
            // Without a screw part tp stays exactly t, so rounding left in s does not reach the
            // location.
            const bool pure = Zero(s[0]) && Zero(s[1]) && Zero(s[2]);
            Real3 g{}, tp = t;
            if (!pure) {
                const float inv = 1.0f / static_cast<float>(n);
                for (int i = 0; i < 3; ++i) {
                    g[i] = s[i] * inv;
                    tp[i] = t[i] - g[i];
                }
            }
            const Location axis = Solve_Location(m, tp);
            const std::string loc = Location_Text(axis);
            const std::string sense = Sense(axis, m, t, false);
            symbol = std::to_string(n) + (n != 2 ? sense : "") + " ";
            if (!pure) symbol += "(" + Vector_Text(g) + ") ";
            symbol += loc;
            break;
        }
        case -2: {
            // The square of a reflection has no rotation, so W t + t is twice the glide vector.
            // For x,-y,z with t = (0,1/2,1/2) it is (0,0,1): g = (0,0,1/2) and tp = (0,1/2,0),
            // which gives "c x,1/4,z".
            const Real3 wt = Apply(m, t);
            const Real3 s{wt[0] + t[0], wt[1] + t[1], wt[2] + t[2]};
            if (Zero(s[0]) && Zero(s[1]) && Zero(s[2])) {
                symbol = "m " + Location_Text(Solve_Location(m, t));
            } else {
                const Real3 g{s[0] * 0.5f, s[1] * 0.5f, s[2] * 0.5f};
                const Real3 tp{t[0] - g[0], t[1] - g[1], t[2] - g[2]};
                const std::string loc = Location_Text(Solve_Location(m, tp));
                const char letter = Glide_Letter(g);
                // The letters a, b and c already fix their vector; n, d and g do not, so the
                // vector is written out for them.
                if (letter == 'a' || letter == 'b' || letter == 'c')
                    symbol = std::string(1, letter) + " " + loc;
                else
                    symbol = std::string(1, letter) + " (" + Vector_Text(g) + ") " + loc;
            }
            break;
        }
        case -3:
        case -4:
        case -6: {
            const std::string point = Location_Text(Solve_Location(m, t));
            const Int3x3 w2 = Mul(m, m);
            const Real3 wt = Apply(m, t);
            const Location axis = Solve_Location(w2, {wt[0] + t[0], wt[1] + t[1], wt[2] + t[2]});
            symbol = std::to_string(n) + Sense(axis, m, t, true) + " " + Location_Text(axis) + "; " + point;
            break;
        }
        default:
            break;
    }
    // Cut before the trim, so that blanks exposed by the cut go too.
    if (symbol.size() > 80) symbol.resize(80);
    return std::string(Trim_Right(symbol));
}

void Read_Symmetry_Code(std::string_view code, int32_t& n, Vec_View<float> tr) {
    n = 1;
    for (int i = 1; i <= tr.size(); ++i) tr(i) = 0.0f;
    const std::string text = Fixed_Text(Trim_Left(code), 20);
    const std::size_t last = Trim_Right(text).size();   // 1-based position of the last non-blank
    if (last == 0) return;
    const std::size_t under = text.find('_');
    // i is the 0-based start of the operator number and j the 1-based position of the "." or of
    // the end, so the number has j - 1 - i characters. In "_2.655", i = 1 and j = 3 select "2".
    const std::size_t i = under == std::string::npos ? 0 : under + 1;
    const std::size_t dot = text.find('.');
    const std::size_t j = dot == std::string::npos ? last + 1 : dot + 1;
    if (j > i + 1) {
        // Read into a copy, so a field that fails to read leaves n at 1.
        int32_t value = n;
        if (List_Read(std::string_view(text).substr(i, j - 1 - i), value).ok()) n = value;
    }
    if (dot == std::string::npos) return;
    const std::size_t k = dot + 1;
    if (last <= k) return;
    int32_t c = 0;
    const List_Result res = List_Read(std::string_view(text).substr(k, last - k), c);
    if (!res.ok() || res.values < 1) return;
    // The digits are read as one number and split by division: 655 gives 6, 5, 5 and the
    // translation (1,0,0). A shorter field therefore fills from the right: 55 counts as 055 and
    // gives (-5,0,0).
    const int32_t r = c % 100;
    const float v[3] = {static_cast<float>(c / 100 - 5), static_cast<float>(r / 10 - 5), static_cast<float>(r % 10 - 5)};
    for (int q = 1; q <= 3 && q <= tr.size(); ++q) tr(q) = v[q - 1];
}

std::string Write_Symmetry_Code(int32_t n, Vec_View<const float> tr) {
    if (n <= 0) return " ";
    const std::string code = "_" + std::string(Trim_Both(Fmt_I(n, 3)));
    char digit[3];
    bool none = true;
    for (int i = 0; i < 3; ++i) {
        const float x = i < tr.size() ? tr(i + 1) : 0.0f;
        digit[i] = '*';
        // The range test comes before lround, whose result is unspecified for a value that does
        // not fit or is not finite; such a value keeps its '*'.
        if (std::isfinite(x) && std::fabs(x) < 1.0e6f) {
            const long d = std::lround(x) + 5;
            if (d >= 0 && d <= 9) digit[i] = static_cast<char>('0' + d);
        }
        // A '*' also counts as a translation, so an unwritable component still shows in the code.
        // One digit holds -5 to 4: operator 2 with (1,0,0) gives "_2.655".
        if (digit[i] != '5') none = false;
    }
    if (none) return code == "_1" ? " " : code;
    return code + "." + std::string(digit, 3);
}

}  // namespace vtlo
