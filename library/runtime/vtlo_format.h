// The one Fortran-style formatter of the suite: every fixed-format line of
// every program is written through it.
//
//   Fmt("(1x,a,i6.6,3f10.3,2x,es12.4)", name, numor, x, y, z, intensity)
//
// writes the items through a Fortran format text (outer parentheses optional,
// letters in either case, blanks outside quoted texts ignored, commas optional
// where no ambiguity arises) and returns the record; "/" ends a record and the
// records are joined with "\n" (no newline after the last one).
//
// Edit descriptors:
//   Iw Iw.m          integers (Iw.0 of 0 is a blank field; I0 is minimal width)
//   Fw.d             fixed point (F0.d is minimal width)
//   Ew.d Ew.dEe Dw.d exponent form 0.ddddE+xx (kP shifts the mantissa)
//   ESw.d[Ee]        scientific, one non-zero digit before the point
//   ENw.d[Ee]        engineering, exponent a multiple of 3
//   Gw.d[Ee]         Fortran 2008 generalised form for reals: F form followed by
//                    4 (e+2) blanks when 0.1 <= |x| < 10**d after rounding to d
//                    significant digits, else E form; an integer item under G
//                    is written as Iw, a logical as Lw, a text as Aw
//   Lw               logicals (T or F, right-justified)
//   A Aw             texts: Aw of a longer text keeps its first w characters,
//                    of a shorter one right-justifies it
//   nX TRn TLn Tn    positioning (skipped positions are filled with blanks only
//                    when something is written after them)
//   /  n/            new record;  ':' stops when no item remains
//   'text' "text"    literals (a doubled delimiter inside stands for one), nHtext
//   kP               scale factor; SP, SS, S sign control; BN, BZ, RC, RP, DP
//                    accepted and without effect on output
//   n(...)           repeat counts and nested groups
// When the format ends and items remain, a new record begins and the format
// reverts to the last top-level group (with its repeat count), or to its start
// when it has none. Writing stops at the first data descriptor for which no
// item remains (the literals and positioning before it are still written), or
// at the end of the format when no item remains.
//
// Numbers follow Fortran's rules: the exact decimal value of the binary number
// is rounded half away from zero (F6.2 of 0.125 is "  0.13", F5.1 of 0.25 is
// "  0.3"); no "+" unless SP; a negative value, also one that rounds to zero
// and negative zero, keeps its "-" ("-0.00"); the optional leading zero of
// "0." is dropped only when the field is otherwise one character too narrow;
// a value that does not fit, or an exponent that does not fit its field,
// fills the whole field with asterisks. NaN is written "NaN", infinities
// "Infinity"/"Inf" (with their sign), right-justified, or asterisks when even
// that does not fit.
//
// Items are made implicitly from integers, reals, bool, char (a one-character
// text), const char*, std::string and std::string_view; a std::vector,
// std::array or Vec_View of those (or of Fmt_Arg) expands into its elements in
// order (so does a C array, but for a char array, which is a text). An
// integer item under F, E, ES, EN, D is written as its real value.
// Fmt_Lossless(x) marks a real whose field, where it would print asterisks, is
// written in the most precise form that fits the same width instead.
//
// Errors (an invalid format text, an item of a kind its descriptor cannot
// write, items left over with no data descriptor to take them): the record
// written up to that point is returned and nothing more; nothing throws and
// Lib_Error is not touched. Fmt_Checked reports the error in a Fmt_Status.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "runtime/vtlo_arrays.h"

namespace vtlo {

// One item of a formatted write.
class Fmt_Arg {
public:
    enum class Kind : uint8_t { Integer, Real, Logical, Text };

    Fmt_Arg() = default;
    // every integer type but bool and char
    template <class T,
              std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>,
                               int> = 0>
    Fmt_Arg(T v) : kind_(Kind::Integer), bits_(static_cast<uint8_t>(8 * sizeof(T))) {
        if constexpr (std::is_signed_v<T>) {
            neg_ = v < 0;
            mag_ = neg_ ? uint64_t(0) - static_cast<uint64_t>(static_cast<int64_t>(v)) : static_cast<uint64_t>(v);
        } else {
            mag_ = static_cast<uint64_t>(v);
        }
    }
    Fmt_Arg(float v) : kind_(Kind::Real), real_(v) {}
    Fmt_Arg(double v) : kind_(Kind::Real), real_(v) {}
    Fmt_Arg(long double v) : kind_(Kind::Real), real_(static_cast<double>(v)) {}
    Fmt_Arg(bool v) : kind_(Kind::Logical), neg_(v) {}
    Fmt_Arg(char c) : kind_(Kind::Text), text_(1, c) {}
    Fmt_Arg(const char* s) : kind_(Kind::Text), text_(s ? s : "") {}
    Fmt_Arg(const std::string& s) : kind_(Kind::Text), text_(s) {}
    Fmt_Arg(std::string_view s) : kind_(Kind::Text), text_(s) {}
    // any other pointer would silently become a logical: refused
    template <class T>
    Fmt_Arg(const T*) = delete;

    Kind kind() const { return kind_; }
    bool lossless() const { return lossless_; }
    double real() const { return real_; }
    bool logical() const { return neg_; }
    // integer items: magnitude and sign (covers every int64_t and uint64_t)
    uint64_t magnitude() const { return mag_; }
    bool negative() const { return neg_; }
    // size in bits of the integer type the item was made from (B, O, Z write
    // a negative value's two's complement of that size)
    int bits() const { return bits_; }
    const std::string& text() const { return text_; }

private:
    friend Fmt_Arg Fmt_Lossless(double v);
    Kind kind_ = Kind::Text;
    bool lossless_ = false;
    bool neg_ = false;  // sign of an integer, value of a logical
    uint8_t bits_ = 64;
    uint64_t mag_ = 0;
    double real_ = 0.0;
    std::string text_;
};

// A real whose field, where it would print asterisks, is written instead in
// the most precise form that fits the same width, right-justified, so columns
// stay aligned and the value can be read back: under F the same width with
// fewer decimals (F10.3 of 1234567.891 is "1234567.89"), then, under every
// real descriptor, ESw.d' with as many decimals as fit ("1.2346E+10"), then,
// for fields too narrow for that, an integer mantissa and exponent ("123E3").
// Under I it is written as an integer when it holds one exactly, else in the
// most precise F form that fits, with the same fallback. NaN and infinities
// are written as always.
inline Fmt_Arg Fmt_Lossless(double v) {
    Fmt_Arg a(v);
    a.lossless_ = true;
    return a;
}

// Outcome of a formatted write.
struct Fmt_Status {
    bool ok = true;
    std::string message;  // empty when ok
};

// The formatter proper, over a list of items. status may be null.
std::string Fmt_List(std::string_view format, const Fmt_Arg* items, std::size_t n, Fmt_Status* status = nullptr);
inline std::string Fmt_List(std::string_view format, const std::vector<Fmt_Arg>& items,
                            Fmt_Status* status = nullptr) {
    return Fmt_List(format, items.data(), items.size(), status);
}

namespace fmt_detail {

template <class T>
struct is_expanded : std::false_type {};
template <class T, class Al>
struct is_expanded<std::vector<T, Al>> : std::true_type {};
template <class T, std::size_t N>
struct is_expanded<std::array<T, N>> : std::true_type {};
template <class T, std::size_t N>
struct is_expanded<T[N]> : std::bool_constant<!std::is_same_v<std::remove_cv_t<T>, char>> {};
template <class T>
struct is_expanded<Vec_View<T>> : std::true_type {};

template <class T>
inline constexpr bool is_expanded_v = is_expanded<std::remove_cv_t<T>>::value;

template <class T>
struct is_view : std::false_type {};
template <class T>
struct is_view<Vec_View<T>> : std::true_type {};

template <class T>
void add(std::vector<Fmt_Arg>& out, const T& v) {
    if constexpr (is_view<std::remove_cv_t<T>>::value) {
        for (int i = 1; i <= v.size(); ++i) add(out, v(i));
    } else if constexpr (is_expanded_v<T>) {
        for (const auto& e : v) add(out, e);
    } else {
        out.emplace_back(v);
    }
}

}  // namespace fmt_detail

// Writes the items through the format and returns the record(s).
template <class... A>
std::string Fmt(std::string_view format, const A&... args) {
    if constexpr ((fmt_detail::is_expanded_v<A> || ...)) {
        std::vector<Fmt_Arg> items;
        (fmt_detail::add(items, args), ...);
        return Fmt_List(format, items.data(), items.size(), nullptr);
    } else if constexpr (sizeof...(A) == 0) {
        return Fmt_List(format, nullptr, 0, nullptr);
    } else {
        const Fmt_Arg items[] = {Fmt_Arg(args)...};
        return Fmt_List(format, items, sizeof...(A), nullptr);
    }
}

// Same as Fmt, and tells whether the write was complete (status.ok) or why
// it stopped.
// A line of a listing that people read (console, .log, .ans, .lpt): as Fmt,
// but no number runs into a number before it. A number that its field would
// print as asterisks is written whole in a wider field (a real under F with
// its decimals, Fmt_F_Too_Wide: 123456 under F6.2 "123456.00"; an
// integer's digits), a real under another descriptor in its lossless form;
// and a number whose text fills its field (or is too wide for it), written
// right after a digit or a decimal point of the record, gets
// a blank before it, the rest of the record moving one column to the right
// (F8.4 of 90 and 104: "90.0000 104.0000", not "90.0000104.0000"). A line
// whose fields all hold their values is written as Fmt writes it. Files
// that other programs read keep Fmt's fixed columns.
std::string Fmt_Listing_List(std::string_view format, const Fmt_Arg* items, std::size_t n);
template <class... A>
std::string Fmt_Listing(std::string_view format, const A&... args) {
    std::vector<Fmt_Arg> items;
    (fmt_detail::add(items, args), ...);
    return Fmt_Listing_List(format, items.data(), items.size());
}

template <class... A>
std::string Fmt_Checked(Fmt_Status& status, std::string_view format, const A&... args) {
    std::vector<Fmt_Arg> items;
    (fmt_detail::add(items, args), ...);
    return Fmt_List(format, items.data(), items.size(), &status);
}

// Single fields, exactly as the descriptor of the same name writes them
// (processor defaults: no scale factor, no "+").
std::string Fmt_I(int64_t v, int w, int m = -1);                   // Iw, Iw.m
void Append_I(std::string& out, int64_t v, int w, int m = -1);     // out += Fmt_I(v, w, m)
std::string Fmt_F(double v, int w, int d);                          // Fw.d
std::string Fmt_E(double v, int w, int d, int e = 0);               // Ew.d, Ew.dEe
std::string Fmt_ES(double v, int w, int d, int e = 0);              // ESw.d[Ee]
std::string Fmt_EN(double v, int w, int d, int e = 0);              // ENw.d[Ee]
std::string Fmt_G(double v, int w, int d, int e = 0);               // Gw.d[Ee]
std::string Fmt_A(std::string_view s, int w);                       // Aw (w < 0: A)
std::string Fmt_L(bool v, int w);                                   // Lw
// Fw.d with the lossless fallback of Fmt_Lossless.
std::string Fmt_F_Lossless(double v, int w, int d);
// A real too wide for its field Fw.d (which would print asterisks) as every
// line people read writes it, Fmt_Listing's and Fmt_Echo's alike: whole,
// with the field's d decimals and no padding (123456 under F6.2:
// "123456.00"; -1234567 under F8.1: "-1234567.0").
std::string Fmt_F_Too_Wide(double v, int d);
// A value as a message names it: the shortest of six significant digits,
// no padding, no trailing zeros ("0", "-1.2", "1e-09", "nan", "inf"; C's %g).
std::string Fmt_Short(double v);
// A job's value as written, for the line that names it ("monitor 1e300 must
// be positive"): the first n items of a value text (what follows the
// keyword) as the list-directed reader splits them (blanks, commas and tabs
// between items, a quoted item without its quotes, a lone "/" ends the
// list), each exactly as the text writes it, one blank between them; items
// the text does not hold (or null ones) are left out. Every program names a
// value it refuses or replaces through this one routine.
std::string Fmt_As_Written(std::string_view values, std::size_t n = 1);
// The same for a value of which a program keeps only the number it read (a
// check of a record filled by two readers): fixed point with that many
// decimals ("1.500", "-300.000"), "nan", "inf" or "-inf".
std::string Fmt_As_Written(double v, int decimals);

}  // namespace vtlo
