// Fortran-style formatter.
//
// Numbers are written from the exact decimal expansion of the binary value
// (a small base-10^9 big integer: a double m*2^q is m*5^-q / 10^-q), so that
// rounding half away from zero is decided on the true digits: the value
// rounds up exactly when the first dropped digit is 5 or more.
//
// A format text is compiled once into a flat list of nodes (groups as
// open/close pairs) and kept in a small per-thread cache; the writer walks
// the nodes with a stack of group repeat counters.
#include "runtime/vtlo_format.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "runtime/vtlo_listread.h"
#include "runtime/vtlo_text.h"

namespace vtlo {

namespace {

// ---------------------------------------------------------------------------
// Exact decimal digits

// value = 0.d[0]d[1]...d[n-1] x 10^exp10, d[0] != '0', no trailing zeros.
// n == 0 stands for zero.
struct Decimal {
    // A finite double has at most 767 significant decimal digits, and the largest have 309 digits
    // before the point, so 800 places hold any expansion made here.
    char d[800];
    int n = 0;
    int exp10 = 0;
};

// Exact decimal expansion of a finite, non-negative double.
void exact_decimal(double a, Decimal& x) {
    // Turns a into one big integer N and reads off its digits. For 2.5: m = 5 and q = -1 once the
    // factors of two are gone, N = 5 * 5 = 25, two digits, exp10 = 2 - 1 = 1, hence 0.25 x 10^1.
    x.n = 0;
    x.exp10 = 0;
    if (a == 0.0) return;
    int e2 = 0;
    double fr = std::frexp(a, &e2);  // a = fr * 2^e2, fr in [0.5, 1)
    // Scaling by 2^53 is exact, since a double carries 53 significant bits. frexp normalizes
    // subnormals too, so m starts in [2^52, 2^53) for them as well.
    uint64_t m = static_cast<uint64_t>(std::ldexp(fr, 53));
    int q = e2 - 53;  // a = m * 2^q
    // Each factor of two removed saves a multiplication by five below: 0.5 goes from m = 2^52, q =
    // -53 to m = 1, q = -1. Stopping at q == 0 leaves whole numbers alone.
    while ((m & 1u) == 0 && q < 0) {
        m >>= 1;
        ++q;
    }
    // N = m * 2^q (q >= 0) or m * 5^-q (q < 0), little-endian base 10^9 limbs.
    constexpr uint32_t base = 1000000000u;
    // 96 limbs of nine digits give room for 864 digits, more than the longest expansion needs.
    uint32_t limb[96];
    int nl = 0;
    while (m > 0) {
        limb[nl++] = static_cast<uint32_t>(m % base);
        m /= base;
    }
    // Multiplies the big integer by f in place. A limb is below 10^9 and f below 2^31, so product
    // plus carry fits 64 bits. The last carry can exceed 10^9 (2^30 and 5^13 both do), so it may
    // need two new limbs and is split in a loop.
    auto mul = [&](uint32_t f) {
        uint64_t carry = 0;
        for (int i = 0; i < nl; ++i) {
            uint64_t t = static_cast<uint64_t>(limb[i]) * f + carry;
            limb[i] = static_cast<uint32_t>(t % base);
            carry = t / base;
        }
        while (carry > 0) {
            limb[nl++] = static_cast<uint32_t>(carry % base);
            carry /= base;
        }
    };
    if (q >= 0) {
        int k = q;
        while (k >= 30) {
            mul(1u << 30);
            k -= 30;
        }
        if (k > 0) mul(1u << k);
    } else {
        int k = -q;
        while (k >= 13) {
            // The largest power of five that fits 32 bits, so the exponent is used up in the
            // fewest multiplications.
            mul(1220703125u);  // 5^13
            k -= 13;
        }
        uint32_t f = 1;
        while (k-- > 0) f *= 5;
        if (f > 1) mul(f);
    }
    // digits, most significant first
    int n = 0;
    {
        // The top limb is non-zero and is written without leading zeros, which gives d[0] != '0'.
        // The lower limbs must each give exactly nine digits, zeros included, or the digits after
        // them would shift.
        uint32_t top = limb[nl - 1];
        char tmp[10];
        int t = 0;
        while (top > 0) {
            tmp[t++] = static_cast<char>('0' + top % 10);
            top /= 10;
        }
        while (t > 0) x.d[n++] = tmp[--t];
    }
    for (int i = nl - 2; i >= 0; --i) {
        uint32_t v = limb[i];
        for (int j = 8; j >= 0; --j) {
            x.d[n + j] = static_cast<char>('0' + v % 10);
            v /= 10;
        }
        n += 9;
    }
    // For q < 0 the value is N * 10^q, so the point moves q places left from the end of N. This
    // needs the full digit count and must come before the trailing zeros are dropped.
    x.exp10 = q >= 0 ? n : n + q;
    while (n > 0 && x.d[n - 1] == '0') --n;
    x.n = n;
}

// The value rounded, half away from zero, to `keep` significant digits
// (keep may be zero or negative: rounding at a position left of the first
// digit). Digits past cnt are zeros; cnt == 0 is zero.
struct Rounded {
    char d[800];
    int cnt = 0;
    int exp10 = 0;
    // Any position outside the kept digits reads as '0', negative ones included. The field writers
    // rely on this for zeros after the point and for padding up to the asked number of decimals.
    char at(int i) const { return i >= 0 && i < cnt ? d[i] : '0'; }
};

void round_decimal(const Decimal& x, int keep, Rounded& r) {
    r.cnt = 0;
    r.exp10 = x.exp10;
    if (x.n == 0) return;
    if (keep <= 0) {
        // With no digit kept, the value is compared with half a unit just left of its first digit:
        // 0.07 at one decimal has keep = 0 and a first digit 7, so it becomes 0.1. With keep < 0
        // the value is below a tenth of the unit and rounds to zero.
        if (keep == 0 && x.d[0] >= '5') {
            r.d[0] = '1';
            r.cnt = 1;
            r.exp10 = x.exp10 + 1;
        }
        return;
    }
    if (keep >= x.n) {
        std::memcpy(r.d, x.d, static_cast<std::size_t>(x.n));
        r.cnt = x.n;
        return;
    }
    std::memcpy(r.d, x.d, static_cast<std::size_t>(keep));
    r.cnt = keep;
    // A carry turns trailing nines into zeros and raises the digit before them. If all the digits
    // were nines, the result is a single 1 one place higher: 999 kept to two digits becomes "1"
    // with exp10 = 4, that is 1000.
    if (x.d[keep] >= '5') {
        int i = keep - 1;
        while (i >= 0 && r.d[i] == '9') r.d[i--] = '0';
        if (i >= 0) {
            ++r.d[i];
        } else {
            r.d[0] = '1';
            r.cnt = 1;
            r.exp10 = x.exp10 + 1;
            return;
        }
    }
    while (r.cnt > 0 && r.d[r.cnt - 1] == '0') --r.cnt;
}

// ---------------------------------------------------------------------------
// Fields

struct Num_Mode {
    // Both modes are changed by format nodes and hold for all later items of the same write, also
    // after the format starts over.
    int scale = 0;      // kP
    bool plus = false;  // SP
};

// A zero or negative width writes nothing.
void put_stars(std::string& out, int w) { out.append(static_cast<std::size_t>(w > 0 ? w : 0), '*'); }

// Appends s right-justified in w (w == 0: as it stands); asterisks when it
// does not fit. Returns false on asterisks.
bool put_field(std::string& out, const std::string& s, int w) {
    // Width 0 must be handled before the size test, since any text would count as too wide for it.
    if (w == 0) {
        out += s;
        return true;
    }
    if (static_cast<int>(s.size()) > w) {
        put_stars(out, w);
        return false;
    }
    out.append(static_cast<std::size_t>(w) - s.size(), ' ');
    out += s;
    return true;
}

// The real writers pass the sign bit and not a comparison with zero, so -0.0 keeps its minus, and
// so does a value that rounds to zero: -0.04 under F5.1 is " -0.0".
void sign_into(std::string& s, bool neg, const Num_Mode& md) {
    if (neg)
        s += '-';
    else if (md.plus)
        s += '+';
}

// NaN and infinities, as every real descriptor writes them.
bool put_special(std::string& out, double v, int w, const Num_Mode& md) {
    // The long form needs eight places, plus one when a sign is written. Width 0 gives the short
    // form, and put_field then takes it at its own length. A minus infinity in three places
    // becomes asterisks.
    std::string s;
    if (std::isnan(v)) {
        s = "NaN";
    } else {
        bool neg = std::signbit(v);
        bool sign = neg || md.plus;
        if (w >= 8 + (sign ? 1 : 0))  // F0.d: the short form
            s = "Infinity";
        else
            s = "Inf";
        if (sign) s.insert(s.begin(), neg ? '-' : '+');
    }
    return put_field(out, s, w);
}

// Fw.d
bool put_F(std::string& out, double v, int w, int d, const Num_Mode& md, std::string& s) {
    // Rounds first and lays out the digits afterwards. The text is built in s, a scratch string
    // the caller supplies so that its storage is reused between fields; its old content is lost.
    if (!std::isfinite(v)) return put_special(out, v, w, md);
    Decimal x;
    exact_decimal(std::fabs(v), x);
    // A scale factor k multiplies the value by 10^k under F. Moving the exponent does this
    // exactly: 0.125 under 2P becomes 12.5. Zero has no digits to move.
    if (x.n > 0) x.exp10 += md.scale;
    Rounded r;
    // The digits to keep are those before the point plus d decimals: 12.345 with d = 1 has exp10 =
    // 2, keeps three digits and gives 12.3. For small values the sum can be zero or negative.
    round_decimal(x, x.exp10 + d, r);
    // Taken from the rounded value, because a carry can add a digit: 9.96 with d = 1 rounds to "1"
    // with exp10 = 2, which is written 10.0.
    int ip = r.cnt > 0 ? r.exp10 : 0;  // digits before the point
    s.clear();
    sign_into(s, std::signbit(v), md);
    bool lead_zero = ip <= 0;
    if (lead_zero) {
        s += '0';
    } else {
        for (int i = 0; i < ip; ++i) s += r.at(i);
    }
    s += '.';
    // ip is negative for values below 0.1, and at() then supplies the zeros after the point: 0.05
    // with d = 2 has ip = -1, so the decimals are at(-1) = '0' and at(0) = '5'.
    for (int j = 0; j < d; ++j) s += r.cnt > 0 ? r.at(ip + j) : '0';
    // the optional zero goes when the field is one too narrow, and in F0.d
    if (lead_zero && d > 0 && (w == 0 || static_cast<int>(s.size()) == w + 1)) {
        // The index counts back over the d decimals and the point, so it finds the zero whether or
        // not a sign precedes it: in "-0.25" it is 5 - 2 - 2 = 1. With d == 0 the zero stays, or
        // no digit would be left.
        s.erase(s.size() - 2 - static_cast<std::size_t>(d), 1);
    }
    return put_field(out, s, w);
}

// The decimal digits of v, least significant first (one "0" for 0), into
// digs (room for 20); returns their number.
int reversed_digits(uint64_t v, char* digs) {
    int nd = 0;
    // The loop body runs once even for 0, which yields its single digit. The largest 64-bit value
    // has 20 digits.
    do {
        digs[nd++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0);
    return nd;
}

// Exponent part; false when the exponent does not fit.
bool exponent_into(std::string& s, int expo, int e, char letter) {
    // With e == 0 the part takes four characters either way: expo 5 gives E+05 and -120 gives -120
    // without the letter. With e given, the exponent is padded to e digits, and one that needs
    // more is refused.
    const char sg = expo < 0 ? '-' : '+';
    char digs[24];
    int nd = reversed_digits(expo < 0 ? uint64_t(0) - static_cast<uint64_t>(expo) : static_cast<uint64_t>(expo), digs);
    int width;
    if (e > 0) {
        if (nd > e) return false;
        s += letter;
        width = e;
    } else if (nd <= 2) {
        s += letter;
        width = 2;
    } else if (nd == 3) {
        width = 3;  // E+100 .. E+999 are written +100 .. +999
    } else {
        return false;
    }
    s += sg;
    for (int i = nd; i < width; ++i) s += '0';
    while (nd > 0) s += digs[--nd];
    return true;
}

// The kinds differ in where the point stands: E places it by the scale factor, ES after one digit,
// EN after one to three digits so that the exponent is a multiple of three.
enum class E_Kind { E, ES, EN };

// Ew.dEe, Dw.dEe (letter 'D'), ESw.dEe, ENw.dEe. Returns 1 written, 0
// asterisks, -1 invalid scale factor for E/D (nothing written).
int put_E(std::string& out, double v, int w, int d, int e, E_Kind kind, char letter, const Num_Mode& md,
          std::string& s) {
    int k = md.scale;
    // Outside this range the layout would have no significant digit or a negative count of
    // decimals. With d = 0 only a scale factor of 1 passes. The test comes before the one for NaN
    // and infinities, so a bad format is reported for these too.
    if (kind == E_Kind::E && !(k > -d && k < d + 2)) return -1;
    if (!std::isfinite(v)) return put_special(out, v, w, md) ? 1 : 0;
    Decimal x;
    exact_decimal(std::fabs(v), x);
    Rounded r;
    int before = 0;  // digits before the point
    int after = d;   // digits after
    int expo = 0;
    bool zero = x.n == 0;
    if (kind == E_Kind::E) {
        // For k <= 0 the -k zeros after the point use up decimals; for k > 0 one digit more is
        // kept. 1234.5 with d = 3 gives 0.123E+04 for k = 0, 1.235E+03 for k = 1 and 0.012E+05 for
        // k = -1.
        int keep = k <= 0 ? d + k : d + 1;
        round_decimal(x, keep, r);
        before = k > 0 ? k : 0;
        after = k > 0 ? d - k + 1 : d;
        expo = zero ? 0 : r.exp10 - k;
    } else if (kind == E_Kind::ES) {
        // The exponent is read after rounding, so a carry moves it: 9.996 with d = 2 keeps three
        // digits, rounds up to a power of ten and is written 1.00E+01.
        round_decimal(x, d + 1, r);
        before = 1;
        expo = zero ? 0 : r.exp10 - 1;
    } else {
        if (zero) {
            before = 1;
            expo = 0;
        } else {
            // The largest multiple of three not above the exponent of the first digit. Integer
            // division cuts toward zero, so negative exponents need their own formula: for 0.5, t
            // = -1 gives -3, and the number is written as 500 with exponent -3.
            auto exp3 = [](int ex) {
                int t = ex - 1;
                int f = t >= 0 ? t / 3 : -((-t + 2) / 3);
                return 3 * f;
            };
            int e3 = exp3(x.exp10);
            round_decimal(x, x.exp10 - e3 + d, r);
            // 999.96 with d = 1 starts with e3 = 0 and keeps four digits, then rounds up to 1000.
            // Without the new exponent it would show four digits before the point; with it the
            // result is 1.0E+03.
            if (r.exp10 != x.exp10) e3 = exp3(r.exp10);  // carried to a power of ten
            before = r.exp10 - e3;
            expo = e3;
        }
    }
    s.clear();
    sign_into(s, std::signbit(v), md);
    bool lead_zero = false;
    if (before == 0) {
        lead_zero = true;
        s += '0';
        s += '.';
        // kP with k < 0: -k zeros after the point before the digits
        int zeros = (kind == E_Kind::E && k < 0) ? -k : 0;
        for (int j = 0; j < after; ++j) s += (j < zeros || zero) ? '0' : r.at(j - zeros);
    } else {
        for (int i = 0; i < before; ++i) s += zero ? '0' : r.at(i);
        s += '.';
        for (int j = 0; j < after; ++j) s += zero ? '0' : r.at(before + j);
    }
    // The exponent needs more digits than the descriptor allows, so the whole field is asterisks
    // even if w had room.
    if (!exponent_into(s, expo, e, letter)) {
        put_stars(out, w);
        return 0;
    }
    // The zero before the point is given up only when that makes the field fit: 0.123E+04 has nine
    // characters and goes into width 8 as .123E+04. With w == 0 it stays, unlike under F.
    if (lead_zero && static_cast<int>(s.size()) == w + 1) {
        std::size_t at = s.find('.');
        s.erase(at - 1, 1);
    }
    return put_field(out, s, w) ? 1 : 0;
}

// Gw.dEe for a real. Returns as put_E.
int put_G(std::string& out, double v, int w, int d, int e, const Num_Mode& md, std::string& s) {
    // The width of the exponent part: four places, or e digits with the letter and the sign. The F
    // form leaves as many blanks on its right, so that its digits line up with those of the E
    // form.
    int n = e > 0 ? e + 2 : 4;
    if (!std::isfinite(v)) return put_special(out, v, w, md) ? 1 : 0;
    Num_Mode fm = md;
    // The scale factor does not apply when G picks the F form; the E form below still gets md with
    // its scale.
    fm.scale = 0;
    auto f_form = [&](int dd) {
        std::string f;
        bool ok = put_F(f, v, w - n, dd, fm, s);
        // A width of w - n == 0 would make put_F write at full length, so a field with no room
        // beside the blanks is turned into asterisks here.
        if (!ok || w - n <= 0) {
            put_stars(out, w);
            return 0;
        }
        out += f;
        out.append(static_cast<std::size_t>(n), ' ');
        return 1;
    };
    if (v == 0.0) return f_form(d > 0 ? d - 1 : 0);
    if (d == 0) return -1;
    Decimal x;
    exact_decimal(std::fabs(v), x);
    Rounded r;
    // The form is chosen from the value as rounded to d digits. With G10.3, 12.34 has exp10 = 2
    // and is written as F6.1 with four blanks, while 999.6 rounds to 1000, exp10 = 4 > 3, and goes
    // to the E form as 0.100E+04.
    round_decimal(x, d, r);
    if (r.exp10 >= 0 && r.exp10 <= d) return f_form(d - r.exp10);
    return put_E(out, v, w, d, e, E_Kind::E, 'E', md, s);
}

// Iw.m for an integer of magnitude mag.
bool put_I(std::string& out, uint64_t mag, bool neg, int w, int m, const Num_Mode& md, std::string& s) {
    s.clear();
    // A minimum of zero digits writes the number 0 as blanks only, without a sign.
    if (m == 0 && mag == 0) {
        out.append(static_cast<std::size_t>(w), ' ');
        return true;
    }
    char digs[24];
    int nd = reversed_digits(mag, digs);
    sign_into(s, neg, md);
    // Zeros up to m digits go between the sign and the digits: -12 under I6.4 is " -0012". With m
    // = -1 none are added.
    for (int i = nd; i < m; ++i) s += '0';
    while (nd > 0) s += digs[--nd];
    return put_field(out, s, w);
}

// A negative w means no width was given. A longer text keeps its first w characters and a shorter
// one is right-justified: "abcdef" under A3 is "abc", "ab" under A4 is "  ab". A text is never
// replaced by asterisks.
bool put_A(std::string& out, std::string_view t, int w) {
    if (w < 0) {
        out += t;
    } else if (static_cast<int>(t.size()) >= w) {
        out += t.substr(0, static_cast<std::size_t>(w));
    } else {
        out.append(static_cast<std::size_t>(w) - t.size(), ' ');
        out += t;
    }
    return true;
}

bool put_L(std::string& out, bool v, int w) {
    // The letter needs at least one place. Without one nothing is written, and the caller decides
    // what to show.
    if (w <= 0) return false;
    out.append(static_cast<std::size_t>(w - 1), ' ');
    out += v ? 'T' : 'F';
    return true;
}

// Bw.m, Ow.m, Zw.m of the two's-complement bits of a 64-bit integer.
bool put_BOZ(std::string& out, uint64_t bits, int radix_shift, int w, int m, std::string& s) {
    s.clear();
    if (m == 0 && bits == 0) {
        out.append(static_cast<std::size_t>(w), ' ');
        return true;
    }
    char digs[70];
    int nd = 0;
    // Each digit takes radix_shift bits: 1 for binary, 3 for octal, 4 for hexadecimal. Binary is
    // the longest, 64 digits, which digs has room for.
    uint64_t mask = (uint64_t(1) << radix_shift) - 1;
    do {
        digs[nd++] = "0123456789ABCDEF"[bits & mask];
        bits >>= radix_shift;
    } while (bits > 0);
    for (int i = nd; i < m; ++i) s += '0';
    while (nd > 0) s += digs[--nd];
    return put_field(out, s, w);
}

// Most precise form of v that fits w characters, for the lossless fallback:
// F w.d' for d' < fdec (fdec < 0: none; with the scale factor, which a reader
// of the same format undoes), then ESw.d', then the compact "mmmE[-]x" form
// with as many digits as fit (forms with an exponent are unscaled, as a
// reader takes them).
void put_best(std::string& out, double v, int w, int fdec, const Num_Mode& md, std::string& s) {
    // Each try goes into f, because the writers append asterisks to their output when they fail.
    // out gets only the form that fits.
    std::string f;
    Num_Mode m0 = md;
    m0.scale = 0;
    // an F field of d' decimals takes at least d' + 1 characters, so the
    // search starts at the largest count that can fit
    for (int dd = std::min(fdec, w) - 1; dd >= 0; --dd) {
        // The caller has already failed with fdec decimals, so the search begins below it:
        // 12345.678 under F7.3 tries two decimals, eight characters, then one, and 12345.7 fits.
        f.clear();
        if (put_F(f, v, w, dd, md, s)) {
            out += f;
            return;
        }
    }
    // exponent form: ESw.d' with the most decimals that fit
    for (int dd = w; dd >= 0; --dd) {
        f.clear();
        if (put_E(f, v, w, dd, 0, E_Kind::ES, 'E', m0, s) == 1) {
            out += f;
            return;
        }
    }
    // narrower than any ES form: "mmmE[-]x" with as many digits as fit
    Decimal x;
    // Here the digits form a whole number and the exponent makes up the rest. 123456789 in five
    // places: ES needs at least six ("1.E+08"), 12346E4 and 1235E5 are too long, and 123E6 fits,
    // its exponent being 9 - 3 = 6.
    exact_decimal(std::fabs(v), x);
    for (int p = w; p >= 1; --p) {
        Rounded r;
        round_decimal(x, p, r);
        f.clear();
        sign_into(f, std::signbit(v), md);
        for (int i = 0; i < p; ++i) f += r.at(i);
        f += 'E';
        f += std::to_string(x.n == 0 ? 0 : r.exp10 - p);
        if (static_cast<int>(f.size()) <= w) {
            out.append(static_cast<std::size_t>(w) - f.size(), ' ');
            out += f;
            return;
        }
    }
    // Not even one digit with its exponent fits.
    put_stars(out, w);
}

// ---------------------------------------------------------------------------
// Compiled formats

enum class Op : uint8_t { Data, Literal, X, T, TL, Slash, Colon, Scale, Sign, Open, Close, Error };
enum class Desc : uint8_t { I, F, E, ES, EN, D, G, L, A, B, O, Z };

// One struct serves all operations, and op tells which fields count. Nodes refer to each other and
// to literal text by index or offset, since both containers grow during parsing and would leave
// pointers dangling.
struct Node {
    Op op = Op::Error;
    Desc desc = Desc::I;
    int rep = 1;     // repeat count (data, slash, group)
    int w = -1;      // width (A: -1 when absent)
    int d = -1;      // decimals, or m of Iw.m (-1 absent)
    int e = 0;       // exponent digits (0 absent)
    int arg = 0;     // literal offset, position, scale, sign mode, matching node
    int len = 0;     // literal length
};

// Not changed once compile has returned it, so several writes can share it. A faulty format is
// still a valid Compiled: its node list ends in an Error node, so the part before the error is
// written and the message appears only if the writer gets that far.
struct Compiled {
    std::vector<Node> nodes;
    std::string lits;
    std::string error;    // message of the Error node, if any
    // The opening node of the last group at the top level, or 0 when there is none. The repeat
    // count of that group therefore applies again.
    int reversion = 0;    // node where format reversion restarts
    // Tells whether a data node lies at or after the restart point. Without one, a write with
    // items left would add records forever.
    bool any_data = false;
};

// The limit on any count, width or position in a format. It is tested after each digit, so v stays
// far from overflow and the later casts to int lose nothing.
constexpr long Max_Number = 1000000;

const char* desc_name(Desc d) {
    switch (d) {
        case Desc::I: return "I";
        case Desc::F: return "F";
        case Desc::E: return "E";
        case Desc::ES: return "ES";
        case Desc::EN: return "EN";
        case Desc::D: return "D";
        case Desc::G: return "G";
        case Desc::L: return "L";
        case Desc::A: return "A";
        case Desc::B: return "B";
        case Desc::O: return "O";
        case Desc::Z: return "Z";
    }
    return "?";
}

// A recursive-descent parser over f_, with i_ as the read position. Its methods append nodes to
// the Compiled as they go and return false once fail has recorded an error; callers must then stop
// at once, so that the Error node stays the last one.
class Parser {
public:
    Parser(std::string_view f, Compiled& c) : f_(f), c_(c) {}

    void run() {
        skip_blanks();
        // outer parentheses are optional
        const std::size_t end = Len_Trim(f_);
        // The first and last parentheses may belong to different groups: in "(I3),(F5.1)" the
        // first closes early, so nothing is removed and both remain groups.
        bool outer = i_ < end && f_[i_] == '(' && end > 0 && f_[end - 1] == ')' && matches_outer(i_, end - 1);
        if (outer) {
            ++i_;
            // Only the tail is cut and i_ steps over the opening parenthesis, so positions in
            // messages still count from the start of the format as given.
            f_ = f_.substr(0, end - 1);
        }
        int last_top_group = -1;
        if (!list(0, last_top_group)) return;
        c_.reversion = last_top_group >= 0 ? last_top_group : 0;
        // Only nodes that can run again matter. With "(I3,(1X))" and two items the restart group
        // has no data descriptor, so the writer reports the leftover item.
        for (std::size_t k = static_cast<std::size_t>(c_.reversion); k < c_.nodes.size(); ++k)
            if (c_.nodes[k].op == Op::Data) c_.any_data = true;
    }

private:
    std::string_view f_;
    Compiled& c_;
    std::size_t i_ = 0;

    // true when the ')' at close matches the '(' at open (quotes skipped)
    bool matches_outer(std::size_t open, std::size_t close) const {
        int depth = 0;
        for (std::size_t k = open; k <= close; ++k) {
            char ch = f_[k];
            // A parenthesis inside quotes must not count, as in "(')')". A doubled quote stands
            // for one quote character and does not end the text.
            if (ch == '\'' || ch == '"') {
                std::size_t j = k + 1;
                while (j < f_.size()) {
                    if (f_[j] == ch) {
                        if (j + 1 < f_.size() && f_[j + 1] == ch) {
                            j += 2;
                            continue;
                        }
                        break;
                    }
                    ++j;
                }
                k = j;
                continue;
            }
            if (ch == '(') ++depth;
            if (ch == ')') {
                --depth;
                if (depth == 0) return k == close;
            }
        }
        return false;
    }

    // Returns false so that callers can report and leave in one statement. The position is where
    // reading stopped, counted from 1, which may lie after the start of the faulty item.
    bool fail(const std::string& msg) {
        Node n;
        n.op = Op::Error;
        c_.nodes.push_back(n);
        c_.error = "Fmt: " + msg + " at position " + std::to_string(i_ + 1) + " of the format";
        return false;
    }

    void skip_blanks() {
        while (i_ < f_.size() && (f_[i_] == ' ' || f_[i_] == '\t')) ++i_;
    }
    // Steps over blanks for good, then gives the next character in upper case without consuming
    // it. '\0' stands for the end of the text.
    char peek() {
        skip_blanks();
        return i_ < f_.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(f_[i_]))) : '\0';
    }
    bool is_digit() {
        skip_blanks();
        return i_ < f_.size() && f_[i_] >= '0' && f_[i_] <= '9';
    }
    // unsigned number (blanks inside ignored, as Fortran does)
    bool number(long& v) {
        if (!is_digit()) return false;
        v = 0;
        while (is_digit()) {
            v = v * 10 + (f_[i_] - '0');
            if (v > Max_Number) return false;
            ++i_;
        }
        return true;
    }

    void push(const Node& n) { c_.nodes.push_back(n); }

    // Expects i_ on the opening quote and leaves it after the closing one. Blanks count here, so
    // the characters are read directly and not through peek.
    bool literal(char q) {
        ++i_;
        Node n;
        n.op = Op::Literal;
        n.arg = static_cast<int>(c_.lits.size());
        for (;;) {
            if (i_ >= f_.size()) return fail("unterminated quoted text");
            char ch = f_[i_++];
            if (ch == q) {
                // Two quotes in a row give one: 'it''s' is stored as it's.
                if (i_ < f_.size() && f_[i_] == q) {
                    c_.lits += q;
                    ++i_;
                    continue;
                }
                break;
            }
            c_.lits += ch;
        }
        n.len = static_cast<int>(c_.lits.size()) - n.arg;
        push(n);
        return true;
    }

    // Matches without regard to case and with blanks allowed between the letters. i_ moves only on
    // a full match, so the caller can try one name after another from the same place.
    bool keyword(const char* k) {
        skip_blanks();
        std::size_t j = i_;
        for (const char* p = k; *p; ++p) {
            while (j < f_.size() && f_[j] == ' ') ++j;
            if (j >= f_.size() || std::toupper(static_cast<unsigned char>(f_[j])) != *p) return false;
            ++j;
        }
        i_ = j;
        return true;
    }

    // w[.d][Ee] after the descriptor letters
    bool data(Desc d, int rep) {
        Node n;
        n.op = Op::Data;
        n.desc = d;
        n.rep = rep;
        long v = 0;
        bool need_w = d != Desc::A;
        if (is_digit()) {
            if (!number(v)) return fail("number too large");
            n.w = static_cast<int>(v);
        } else if (need_w) {
            return fail(std::string("missing width after ") + desc_name(d));
        }
        // For these descriptors a width of 0 asks for the shortest form; the others need a real
        // width.
        bool zero_w_ok = d == Desc::I || d == Desc::F || d == Desc::B || d == Desc::O || d == Desc::Z;
        if (n.w == 0 && !zero_w_ok) return fail(std::string("zero width for ") + desc_name(d));
        bool has_d = d == Desc::F || d == Desc::E || d == Desc::ES || d == Desc::EN || d == Desc::D || d == Desc::G;
        bool has_m = d == Desc::I || d == Desc::B || d == Desc::O || d == Desc::Z;
        if ((has_d || has_m) && peek() == '.') {
            ++i_;
            if (!number(v)) return fail("missing or too large number after '.'");
            n.d = static_cast<int>(v);
            if (has_m && n.w > 0 && n.d > n.w) return fail("minimum digits larger than the width");
        } else if (has_d && d != Desc::G) {
            return fail(std::string("missing decimals after ") + desc_name(d) + std::to_string(n.w));
        }
        bool has_e = d == Desc::E || d == Desc::ES || d == Desc::EN || d == Desc::D || d == Desc::G;
        // Reads an exponent width only after decimals were given. In "E10.3ES12.4" the E after the
        // 3 is followed by S and not by a digit, so i_ goes back and the next pass reads ES.
        if (has_e && n.d >= 0 && peek() == 'E') {
            std::size_t save = i_;
            ++i_;
            if (is_digit()) {
                if (!number(v) || v == 0) return fail("bad exponent width");
                n.e = static_cast<int>(v);
            } else {
                i_ = save;  // an E descriptor that follows without a comma
            }
        }
        push(n);
        return true;
    }

    // item list up to ')' (depth > 0) or the end of the text
    bool list(int depth, int& last_top_group) {
        // Each pass reads one item. Commas are skipped wherever they stand between items, so they
        // are optional: "1PE12.4" gives a scale node and then a data node. A nested call returns
        // with i_ still on its ')'.
        for (;;) {
            skip_blanks();
            while (i_ < f_.size() && (f_[i_] == ',' || f_[i_] == ' ' || f_[i_] == '\t')) ++i_;
            if (i_ >= f_.size()) {
                if (depth > 0) return fail("missing ')'");
                return true;
            }
            char ch = f_[i_];
            char up = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            if (ch == ')') {
                if (depth == 0) return fail("unexpected ')'");
                return true;
            }
            if (ch == '\'' || ch == '"') {
                if (!literal(ch)) return false;
                continue;
            }
            if (ch == '/') {
                ++i_;
                Node n;
                n.op = Op::Slash;
                push(n);
                continue;
            }
            if (ch == ':') {
                ++i_;
                Node n;
                n.op = Op::Colon;
                push(n);
                continue;
            }
            long rep = 1;
            bool has_rep = false;
            bool negative = false;
            // A sign is legal only in front of a scale factor, so anything but P after the number
            // is an error.
            if (ch == '-' || ch == '+') {
                negative = ch == '-';
                ++i_;
                if (!number(rep)) return fail("sign not followed by a scale factor");
                if (peek() != 'P') return fail("signed number not followed by P");
                has_rep = true;
            } else if (ch >= '0' && ch <= '9') {
                if (!number(rep)) return fail("number too large");
                has_rep = true;
            }
            up = peek();
            if (has_rep && up == 'P') {
                ++i_;
                Node n;
                n.op = Op::Scale;
                n.arg = static_cast<int>(negative ? -rep : rep);
                push(n);
                continue;
            }
            // This test must come after the one for P, since 0P is valid and sets the scale factor
            // back to zero.
            if (has_rep && rep == 0) return fail("zero repeat count");
            if (up == '(') {
                // Bounds the recursion and keeps the nesting below the 64 frames of the writer's
                // stack.
                if (depth >= 60) return fail("groups nested too deeply");
                ++i_;
                // Kept as an index, because the inner list may move the nodes before the group is
                // closed.
                int open = static_cast<int>(c_.nodes.size());
                Node n;
                n.op = Op::Open;
                n.rep = static_cast<int>(rep);
                push(n);
                int inner = -1;
                if (!list(depth + 1, inner)) return false;
                ++i_;  // ')'
                Node cl;
                cl.op = Op::Close;
                cl.arg = open;
                push(cl);
                c_.nodes[static_cast<std::size_t>(open)].arg = static_cast<int>(c_.nodes.size()) - 1;
                // Each later group at the top level replaces the earlier one, so the last one
                // remains for the restart.
                if (depth == 0) last_top_group = open;
                continue;
            }
            if (up == '/') {
                ++i_;
                Node n;
                n.op = Op::Slash;
                n.rep = static_cast<int>(rep);
                push(n);
                continue;
            }
            if (has_rep && up == 'X') {
                ++i_;
                Node n;
                n.op = Op::X;
                n.arg = static_cast<int>(rep);
                push(n);
                continue;
            }
            if (has_rep && up == 'H') {
                // The characters counted by nH are taken as they stand, right after the H: blanks,
                // commas and quotes among them are text.
                ++i_;
                if (i_ + static_cast<std::size_t>(rep) > f_.size()) return fail("Hollerith text runs past the end");
                Node n;
                n.op = Op::Literal;
                n.arg = static_cast<int>(c_.lits.size());
                n.len = static_cast<int>(rep);
                c_.lits.append(f_.substr(i_, static_cast<std::size_t>(rep)));
                i_ += static_cast<std::size_t>(rep);
                push(n);
                continue;
            }
            if (!descriptor(static_cast<int>(rep), has_rep)) return false;
        }
    }

    bool position(Op op, bool allow_zero) {
        long v = 0;
        if (!number(v)) return fail("missing or too large position");
        // Positions of T count from 1, and the writer subtracts one without a check. For TL and TR
        // a zero just means no move.
        if (v == 0 && !allow_zero) return fail("zero position");
        Node n;
        n.op = op;
        n.arg = static_cast<int>(v);
        push(n);
        return true;
    }

    bool descriptor(int rep, bool has_rep) {
        auto control = [&](Op op, int arg) {
            if (has_rep) return fail("repeat count before a control descriptor");
            Node n;
            n.op = op;
            n.arg = arg;
            push(n);
            return true;
        };
        // The order of these tests matters, as keyword accepts a name that is only the start of a
        // longer one: T before TL would take the T and then miss its number. Two-letter names
        // therefore precede their first letter: SP and SS before S, ES and EN before E, BN and BZ
        // before B, DP and DC before D.
        if (keyword("X")) {  // X without a count: one position
            if (has_rep) return fail("bad X");
            Node n;
            n.op = Op::X;
            n.arg = 1;
            push(n);
            return true;
        }
        if (keyword("TL")) return !has_rep ? position(Op::TL, true) : fail("repeat count before TL");
        // TR moves right like X, so it uses the same node.
        if (keyword("TR")) return !has_rep ? position(Op::X, true) : fail("repeat count before TR");
        if (keyword("T")) return !has_rep ? position(Op::T, false) : fail("repeat count before T");
        if (keyword("SP")) return control(Op::Sign, 1);
        if (keyword("SS")) return control(Op::Sign, 0);
        if (keyword("S")) return control(Op::Sign, 0);
        if (keyword("BN") || keyword("BZ") || keyword("DP") || keyword("RC") || keyword("RP")) {
            if (has_rep) return fail("repeat count before a control descriptor");
            return true;  // no effect on output
        }
        // These would change the decimal mark or the rounding, which the number writers do not
        // offer, so they are refused and not silently skipped.
        if (keyword("DC") || keyword("RN") || keyword("RU") || keyword("RD") || keyword("RZ"))
            return fail("unsupported control descriptor");
        if (keyword("ES")) return data(Desc::ES, rep);
        if (keyword("EN")) return data(Desc::EN, rep);
        if (keyword("E")) return data(Desc::E, rep);
        if (keyword("F")) return data(Desc::F, rep);
        if (keyword("D")) return data(Desc::D, rep);
        if (keyword("G")) return data(Desc::G, rep);
        if (keyword("I")) return data(Desc::I, rep);
        if (keyword("L")) return data(Desc::L, rep);
        if (keyword("A")) return data(Desc::A, rep);
        if (keyword("B")) return data(Desc::B, rep);
        if (keyword("O")) return data(Desc::O, rep);
        if (keyword("Z")) return data(Desc::Z, rep);
        if (i_ >= f_.size()) return fail("missing edit descriptor at the end of the format");
        return fail(std::string("unknown edit descriptor '") + f_[i_] + "'");
    }
};

std::shared_ptr<const Compiled> compile(std::string_view format) {
    // formats are nearly always a few literal texts: keep them per thread
    thread_local std::unordered_map<std::string, std::shared_ptr<const Compiled>> cache;
    // Reusing one string per thread means a lookup usually allocates nothing, as the key keeps its
    // storage.
    thread_local std::string key;
    key.assign(format.data(), format.size());
    auto it = cache.find(key);
    // Faulty formats are cached too and give the same message each time.
    if (it != cache.end()) return it->second;
    auto c = std::make_shared<Compiled>();
    Parser p(format, *c);
    p.run();
    // Emptying the whole cache keeps it at 512 formats or fewer. Formats in use survive this,
    // since their callers hold a shared_ptr.
    if (cache.size() >= 512) cache.clear();
    cache.emplace(key, c);
    return c;
}

// ---------------------------------------------------------------------------
// Writer

class Writer {
public:
    // Keeps a position within the current record, which is the part of out_ from start_ on. Moves
    // change only pos_; blanks are filled in when text is put there, so a move at the end of a
    // record leaves no trailing blanks.
    explicit Writer(std::string& out) : out_(out) {}

    // the field text goes at the current position of the record
    void put(std::string_view s) {
        // Text put at an earlier position replaces what is there and extends the record if it runs
        // past the end: 'abcdef',T3,'XY' gives abXYef.
        std::size_t at = start_ + pos_;
        if (at > out_.size()) out_.append(at - out_.size(), ' ');
        if (at == out_.size()) {
            out_ += s;
        } else {
            std::size_t over = std::min(s.size(), out_.size() - at);
            out_.replace(at, over, s.data(), over);
            if (over < s.size()) out_.append(s.substr(over));
        }
        pos_ += s.size();
    }
    // the character of the record just before the current position; a blank
    // at its start or past its end
    char before() const {
        // At pos_ == 0 the character before would belong to the previous record, or would not
        // exist.
        const std::size_t at = start_ + pos_;
        return pos_ == 0 || at - 1 >= out_.size() ? ' ' : out_[at - 1];
    }
    void skip(long n) { pos_ += static_cast<std::size_t>(n); }
    // A move left stops at the start of the record, so it cannot reach into an earlier one.
    void back(long n) { pos_ = static_cast<std::size_t>(n) >= pos_ ? 0 : pos_ - static_cast<std::size_t>(n); }
    void tab(long n) { pos_ = static_cast<std::size_t>(n - 1); }
    void new_record() {
        out_ += '\n';
        start_ = out_.size();
        pos_ = 0;
    }

private:
    std::string& out_;
    std::size_t start_ = 0;
    std::size_t pos_ = 0;
};

const char* kind_name(Fmt_Arg::Kind k) {
    switch (k) {
        case Fmt_Arg::Kind::Integer: return "an integer";
        case Fmt_Arg::Kind::Real: return "a real";
        case Fmt_Arg::Kind::Logical: return "a logical";
        case Fmt_Arg::Kind::Text: return "a text";
    }
    return "?";
}

// Integers may be written with the real descriptors. Above 2^53 the conversion can round them.
double as_real(const Fmt_Arg& a) {
    if (a.kind() == Fmt_Arg::Kind::Real) return a.real();
    double m = static_cast<double>(a.magnitude());
    return a.negative() ? -m : m;
}

// Writes one item through one data descriptor into field. Returns an error
// text, empty when written.
std::string write_item(const Node& n, const Fmt_Arg& a, const Num_Mode& md, std::string& field, std::string& s) {
    using K = Fmt_Arg::Kind;
    K k = a.kind();
    auto mismatch = [&]() { return std::string(kind_name(k)) + " cannot be written with " + desc_name(n.desc); };
    auto lossless_real = [&](double v, int fdec) {
        // Runs after the normal write and replaces a field only if it failed, so a value that fits
        // looks the same with or without the lossless mark. NaN and infinities keep their
        // asterisks.
        if (a.lossless() && std::isfinite(v) && field.find_first_not_of('*') == std::string::npos && n.w > 0) {
            field.clear();
            put_best(field, v, n.w, fdec, md, s);
        }
    };
    switch (n.desc) {
        case Desc::I: {
            if (k == K::Integer) {
                put_I(field, a.magnitude(), a.negative(), n.w, n.d, md, s);
                return {};
            }
            if (k == K::Real && a.lossless()) {
                double v = a.real();
                if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1.8e19) {
                    double mag = std::fabs(v);
                    // A negative zero is written as plain 0.
                    put_I(field, static_cast<uint64_t>(mag), std::signbit(v) && mag != 0.0, n.w, n.d, md, s);
                } else {
                    put_stars(field, n.w);
                }
                // For a real with a fraction, the asterisks above trigger the search for the best
                // form: 2.5 under I4 becomes 2.50.
                lossless_real(v, n.w);
                return {};
            }
            return mismatch();
        }
        case Desc::F: {
            if (k != K::Real && k != K::Integer) return mismatch();
            double v = as_real(a);
            put_F(field, v, n.w, n.d, md, s);
            lossless_real(v, n.d);
            return {};
        }
        case Desc::E:
        case Desc::D:
        case Desc::ES:
        case Desc::EN: {
            if (k != K::Real && k != K::Integer) return mismatch();
            double v = as_real(a);
            E_Kind ek = n.desc == Desc::ES ? E_Kind::ES : n.desc == Desc::EN ? E_Kind::EN : E_Kind::E;
            if (put_E(field, v, n.w, n.d, n.e, ek, n.desc == Desc::D ? 'D' : 'E', md, s) < 0)
                return "scale factor " + std::to_string(md.scale) + " out of range for " + desc_name(n.desc) +
                       std::to_string(n.w) + "." + std::to_string(n.d);
            // The -1 skips the F forms, so an exponent descriptor falls back to another form with
            // an exponent.
            lossless_real(v, -1);
            return {};
        }
        case Desc::G: {
            if (k == K::Integer) {
                // Under G an integer uses only the width; its decimals and exponent digits are
                // ignored.
                put_I(field, a.magnitude(), a.negative(), n.w, -1, md, s);
                return {};
            }
            if (k == K::Logical) {
                put_L(field, a.logical(), n.w);
                return {};
            }
            if (k == K::Text) {
                put_A(field, a.text(), n.w);
                return {};
            }
            if (n.d < 0) return "G" + std::to_string(n.w) + " needs decimals for a real";
            if (put_G(field, a.real(), n.w, n.d, n.e, md, s) < 0)
                return "G" + std::to_string(n.w) + ".0 cannot write a non-zero real";
            lossless_real(a.real(), -1);
            return {};
        }
        case Desc::L:
            if (k != K::Logical) return mismatch();
            put_L(field, a.logical(), n.w);
            return {};
        case Desc::A:
            if (k != K::Text) return mismatch();
            put_A(field, a.text(), n.w);
            return {};
        case Desc::B:
        case Desc::O:
        case Desc::Z: {
            if (k != K::Integer) return mismatch();
            uint64_t bits = a.negative() ? uint64_t(0) - a.magnitude() : a.magnitude();
            // Cuts the two's complement to the item's own size: -1 with bits() == 8 gives FF under
            // Z and not sixteen F's. A 64-bit item is left out because a shift by 64 is undefined.
            if (a.bits() < 64) bits &= (uint64_t(1) << a.bits()) - 1;
            int shift = n.desc == Desc::B ? 1 : n.desc == Desc::O ? 3 : 4;
            put_BOZ(field, bits, shift, n.w, n.d, s);
            return {};
        }
    }
    return "bad descriptor";
}

// The one rule of a real too wide for its field Fw.d in a line people read
// (Fmt_Listing, Fmt_Echo): written whole, with the field's d decimals.
void put_F_Too_Wide(std::string& out, double v, int d, const Num_Mode& md, std::string& s) {
    // Width 0 cannot fail, so a finite value is shown in full. The scale factor in md still
    // applies, as in the field this replaces.
    put_F(out, v, 0, d < 0 ? 0 : d, md, s);
}

}  // namespace

namespace {

// The formatted write of Fmt_List; listing: the rules of Fmt_Listing.
std::string Write_List(std::string_view format, const Fmt_Arg* items, std::size_t n_items, Fmt_Status* status,
                       bool listing) {
    std::string out;
    std::string error;
    // cp must stay alive for the whole write: c, nodes and the literal text all refer into it, and
    // the cache may drop its own reference.
    std::shared_ptr<const Compiled> cp = compile(format);
    const Compiled& c = *cp;
    const std::vector<Node>& nodes = c.nodes;
    Writer wr(out);
    Num_Mode md;
    std::size_t next = 0;  // next item
    std::string field, scratch;
    struct Frame {
        std::size_t open;
        int left;
    };
    // Each frame holds an open group: its opening node and the passes still to do, the current one
    // included.
    Frame stack[64];
    int depth = 0;
    std::size_t p = 0;
    bool done = false;
    while (!done) {
        // The format is used up. With items left it goes on in a new record from the restart
        // point: two items under "I3" give two lines. Scale factor and sign mode carry over.
        if (p >= nodes.size()) {
            if (next >= n_items) break;
            if (!c.any_data) {
                error = "Fmt: items left with no data edit descriptor to take them";
                break;
            }
            wr.new_record();
            p = static_cast<std::size_t>(c.reversion);
            depth = 0;
            continue;
        }
        const Node& nd = nodes[p];
        switch (nd.op) {
            case Op::Error:
                error = c.error;
                done = true;
                continue;
            case Op::Open:
                if (depth == 64) {
                    error = "Fmt: groups nested too deeply";
                    done = true;
                    continue;
                }
                stack[depth++] = Frame{p, nd.rep};
                break;
            case Op::Close:
                // p goes back to the opening node and the ++p at the end of the loop steps past
                // it, so a further pass does not push a second frame. For a repeat of 2, left goes
                // 2, 1, 0, and the group runs twice.
                if (depth > 0 && --stack[depth - 1].left > 0) {
                    p = stack[depth - 1].open;
                } else if (depth > 0) {
                    --depth;
                }
                break;
            case Op::Literal:
                wr.put(std::string_view(c.lits).substr(static_cast<std::size_t>(nd.arg), static_cast<std::size_t>(nd.len)));
                break;
            case Op::X: wr.skip(nd.arg); break;
            case Op::TL: wr.back(nd.arg); break;
            case Op::T: wr.tab(nd.arg); break;
            case Op::Slash:
                for (int r = 0; r < nd.rep; ++r) wr.new_record();
                break;
            case Op::Colon:
                // Ends the output before any text that should only stand between items:
                // "3(I2,:,',')" with 1 and 2 gives " 1, 2" with no comma at the end.
                if (next >= n_items) done = true;
                break;
            case Op::Scale: md.scale = nd.arg; break;
            case Op::Sign: md.plus = nd.arg != 0; break;
            case Op::Data:
                for (int r = 0; r < nd.rep && !done; ++r) {
                    // A data descriptor without an item ends the write. Literals before it are
                    // already out, those after it are not: "I3,' of ',I3" with the item 1 gives "
                    // 1 of ".
                    if (next >= n_items) {
                        done = true;
                        break;
                    }
                    field.clear();
                    const Fmt_Arg& item = items[next];
                    const bool number = item.kind() == Fmt_Arg::Kind::Real || item.kind() == Fmt_Arg::Kind::Integer;
                    // a listing's real under F widens where it does not fit
                    // (below); under the other descriptors, its lossless form
                    const bool widen = listing && item.kind() == Fmt_Arg::Kind::Real && nd.desc == Desc::F;
                    std::string msg = write_item(nd, listing && item.kind() == Fmt_Arg::Kind::Real && !widen
                                                         ? Fmt_Lossless(item.real())
                                                         : item,
                                                 md, field, scratch);
                    if (!msg.empty()) {
                        // Items are counted from 1. The text written so far stays in the result.
                        error = "Fmt: item " + std::to_string(next + 1) + ": " + msg;
                        done = true;
                        break;
                    }
                    ++next;
                    if (listing && number) {
                        // a number too wide for its field, whole: an
                        // integer's digits, a real under F with its decimals
                        const bool stars = !field.empty() && field.find_first_not_of('*') == std::string::npos;
                        if (stars && item.kind() == Fmt_Arg::Kind::Integer) {
                            field.clear();
                            // Width 0 writes the digits without a limit and m = -1 adds no zeros.
                            put_I(field, item.magnitude(), item.negative(), 0, -1, md, scratch);
                        } else if (stars && widen && std::isfinite(item.real())) {
                            field.clear();
                            put_F_Too_Wide(field, item.real(), nd.d, md, scratch);
                        }
                        // Keeps neighbouring numbers apart in a listing: 100 and 200 under 2I3
                        // come out as "100 200" and not "100200". The character must be read
                        // before put moves the position. The added blank shifts what follows by
                        // one place.
                        const char before = wr.before();
                        if (!field.empty() && field[0] != ' ' &&
                            ((before >= '0' && before <= '9') || before == '.'))
                            field.insert(field.begin(), ' ');
                    }
                    wr.put(field);
                }
                break;
        }
        ++p;
    }
    // The caller may pass no status; the text up to the error is then all it gets.
    if (status) {
        status->ok = error.empty();
        status->message = error;
    }
    return out;
}

}  // namespace

std::string Fmt_List(std::string_view format, const Fmt_Arg* items, std::size_t n_items, Fmt_Status* status) {
    return Write_List(format, items, n_items, status, false);
}

std::string Fmt_Listing_List(std::string_view format, const Fmt_Arg* items, std::size_t n) {
    return Write_List(format, items, n, nullptr, true);
}

std::string Fmt_I(int64_t v, int w, int m) {
    std::string out, s;
    // Negating in unsigned arithmetic also works for the smallest int64_t, whose magnitude 2^63
    // has no signed form.
    uint64_t mag = v < 0 ? uint64_t(0) - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    put_I(out, mag, v < 0, w, m, Num_Mode{}, s);
    return out;
}

void Append_I(std::string& out, int64_t v, int w, int m) {
    uint64_t mag = v < 0 ? uint64_t(0) - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    // A minimum digit count or a width without a limit needs the general path; the short one below
    // handles plain Iw only.
    if (m >= 0 || w <= 0) {
        std::string s;
        put_I(out, mag, v < 0, w, m, Num_Mode{}, s);
        return;
    }
    // Iw: the digits and the sign right-justified, asterisks when they do
    // not fit (the form put_I writes, without its scratch text).
    char digs[24];
    int nd = reversed_digits(mag, digs);
    // The digits are stored backwards, so the sign goes last to come out first. At most 20
    // characters are used of the 24.
    if (v < 0) digs[nd++] = '-';
    if (nd > w) {
        put_stars(out, w);
        return;
    }
    out.append(static_cast<std::size_t>(w - nd), ' ');
    while (nd > 0) out += digs[--nd];
}

std::string Fmt_F(double v, int w, int d) {
    std::string out, s;
    put_F(out, v, w, d < 0 ? 0 : d, Num_Mode{}, s);
    return out;
}

std::string Fmt_E(double v, int w, int d, int e) {
    std::string out, s;
    // The scale factor is 0 here, so put_E refuses d < 1 and the result is w asterisks.
    if (put_E(out, v, w, d, e, E_Kind::E, 'E', Num_Mode{}, s) < 0) put_stars(out, w);
    return out;
}

std::string Fmt_ES(double v, int w, int d, int e) {
    std::string out, s;
    // The result can be ignored: -1 arises only for the E kind, and on failure the asterisks are
    // already in out.
    put_E(out, v, w, d < 0 ? 0 : d, e, E_Kind::ES, 'E', Num_Mode{}, s);
    return out;
}

std::string Fmt_EN(double v, int w, int d, int e) {
    std::string out, s;
    put_E(out, v, w, d < 0 ? 0 : d, e, E_Kind::EN, 'E', Num_Mode{}, s);
    return out;
}

std::string Fmt_G(double v, int w, int d, int e) {
    std::string out, s;
    // Only a non-zero value with d <= 0 is refused; zero itself can be written without decimals.
    if (put_G(out, v, w, d < 0 ? 0 : d, e, Num_Mode{}, s) < 0) put_stars(out, w);
    return out;
}

std::string Fmt_A(std::string_view t, int w) {
    std::string out;
    put_A(out, t, w);
    return out;
}

std::string Fmt_L(bool v, int w) {
    std::string out;
    // With w <= 0 neither call writes anything, so the result is empty.
    if (!put_L(out, v, w)) put_stars(out, w);
    return out;
}

std::string Fmt_F_Too_Wide(double v, int d) {
    std::string out, s;
    put_F_Too_Wide(out, v, d, Num_Mode{}, s);
    return out;
}

std::string Fmt_F_Lossless(double v, int w, int d) {
    std::string out, s;
    if (d < 0) d = 0;
    if (!put_F(out, v, w, d, Num_Mode{}, s) && std::isfinite(v) && w > 0) {
        // Removes the asterisks put_F has just written, since put_best appends.
        out.clear();
        put_best(out, v, w, d, Num_Mode{}, s);
    }
    return out;
}

std::string Fmt_Short(double v) {
    char buf[32];
    // %g gives at most six significant digits, so even a signed value with a three-digit exponent
    // fits the buffer easily.
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

std::string Fmt_As_Written(std::string_view values, std::size_t n) {
    std::vector<std::string> items(n);
    List_Read(values, items);
    std::string text;
    for (const std::string& item : items) {
        // Items that are empty after the read add nothing, not even a blank, so the values are
        // joined by single blanks with none at either end.
        if (item.empty()) continue;
        if (!text.empty()) text += ' ';
        text += item;
    }
    return text;
}

std::string Fmt_As_Written(double v, int decimals) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    const int d = decimals < 0 ? 0 : decimals;
    // The first call only measures the text; the extra place takes the terminating zero that
    // snprintf writes, and the resize afterwards drops it. Rounding here is that of the C library,
    // not the half-away rule of put_F.
    std::string out(static_cast<std::size_t>(std::snprintf(nullptr, 0, "%.*f", d, v)) + 1, '\0');
    out.resize(static_cast<std::size_t>(std::snprintf(out.data(), out.size(), "%.*f", d, v)));
    return out;
}

}  // namespace vtlo
