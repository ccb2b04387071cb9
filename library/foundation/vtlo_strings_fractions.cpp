// Fractions and symbol strings: reals as integer or fraction texts, vectors
// and matrices as symbol texts, and number texts read back.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_maths.h"
#include "foundation/vtlo_strings.h"
#include "runtime/vtlo_convert.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_listread.h"
#include "runtime/vtlo_setting_terms.h"

namespace vtlo {

namespace {

struct Fraction_Forms {
    int max_num, max_den;
    int int_pos_w, int_neg_w;         // integer fields after "+" / without sign
    int fix_pos_w, fix_pos_d;         // fixed point after "+"
    int fix_neg_w, fix_neg_d;         // fixed point of negative values
    bool two_digit_fields;            // numbers of 10 or more in fields of 2
};

constexpr Fraction_Forms Long_Form{24, 24, 3, 4, 9, 4, 10, 4, true};
constexpr Fraction_Forms Short_Form{9, 9, 2, 3, 7, 3, 8, 4, false};

std::string fraction_text(float x, const Fraction_Forms& f) {
    std::string t;
    if (Is_Integer_Value(x)) {
        int32_t k = 0;
        Checked_Nint(double(x), k);  // succeeds: an integral value is a 32-bit integer
        t = x > 0.0f ? "+" + Fmt_I(k, f.int_pos_w) : Fmt_I(k, f.int_neg_w);
        return Without_Blanks(t);
    }
    const float ax = std::fabs(x);
    for (int n = 1; n <= f.max_num; ++n) {
        for (int d = 2; d <= f.max_den; ++d) {
            const float diff = static_cast<float>(n) / static_cast<float>(d) - ax;
            if (!Is_Zero_R(diff)) continue;
            auto field = [&](int v) { return Fmt_I(v, f.two_digit_fields && v >= 10 ? 2 : 1); };
            t = (x > 0.0f ? "+" : "-") + field(n) + "/" + field(d);
            return Without_Blanks(t);
        }
    }
    t = x > 0.0f ? "+" + Fmt_F(x, f.fix_pos_w, f.fix_pos_d) : Fmt_F(x, f.fix_neg_w, f.fix_neg_d);
    return Without_Blanks(t);
}

// The text without its first "+".
std::string without_plus(std::string s) {
    const auto p = s.find('+');
    if (p != std::string::npos) s.erase(p, 1);
    return s;
}

std::string vector_text(Vec_View<const float> v, std::string (*writer)(float)) {
    std::string t = "(";
    for (int i = 1; i <= v.size(); ++i) {
        if (i > 1) t += ",";
        t += without_plus(writer(v(i)));
    }
    t += ")";
    return Without_Blanks(t);
}

// True when the text reads in free form as the integer 1 or -1 (the read
// stops at the first blank or comma).
bool reads_as_unit(std::string_view s) {
    int32_t k = 0;
    const List_Result r = List_Read(s, k);
    return r.ok() && r.values >= 1 && (k == 1 || k == -1);
}

// One term text of a row with its letter placed.
void place_letter(std::string& t, char letter) {
    const auto slash = t.find('/');
    if (slash != std::string::npos) {
        if (slash >= 1 && t[slash - 1] == '1' && reads_as_unit(std::string_view(t).substr(0, slash)))
            t[slash - 1] = letter;
        else
            t.insert(slash, 1, letter);
        return;
    }
    if (reads_as_unit(t)) {
        t[t.find('1')] = letter;
        return;
    }
    const auto plus = t.find('+');
    if (plus != std::string::npos && plus >= 1) {
        t[plus - 1] = letter;
        return;
    }
    t += letter;
}

// The first occurrence of the pair loses its "+".
void drop_plus_of_first(std::string& s, std::string_view pair) {
    const auto p = s.find(pair);
    if (p == std::string::npos) return;
    s.erase(p + (pair[0] == '+' ? 0 : 1), 1);
}

// One decimal number read whole (blanks around it): false for a text that
// holds more ("1 2", "2/2") or a value beyond single precision.
bool read_real(std::string_view s, double& x) {
    x = 0.0;
    if (!Decimal_Text_Shape(s)) return false;
    double v = 0.0;
    const List_Result r = List_Read(s, v);
    if (!r.ok() || r.values != 1 || !(std::fabs(v) <= static_cast<double>(FLT_MAX))) return false;
    x = v;
    return true;
}

void illegal(std::string_view part) { Set_Error_Msg(1, std::string(" The provided symbol is illegal: ") + std::string(part)); }

}  // namespace

std::string Fraction_String(float x) { return fraction_text(x, Long_Form); }

std::string Short_Fraction_String(float x) { return fraction_text(x, Short_Form); }

std::string Vector_String(Vec_View<const float> v) { return vector_text(v, Fraction_String); }

std::string Short_Vector_String(Vec_View<const float> v) { return vector_text(v, Short_Fraction_String); }

std::string Linear_Symbol_From_Matrix(Mat_View<const float> m, std::string_view letters) {
    auto at = [&](int i, int j) { return i <= m.rows() && j <= m.cols() ? m(i, j) : 0.0f; };
    const std::string abc = Fixed_Text(letters, 3);
    std::string symbol;
    for (int i = 1; i <= 3; ++i) {
        std::string term[3];
        for (int j = 1; j <= 3; ++j) {
            term[j - 1] = without_plus(Fraction_String(at(i, j)));
            if (j < 3 && at(i, j + 1) >= 0.0f) term[j - 1] += "  +";
            if (term[j - 1] == "0" || term[j - 1] == "0  +") term[j - 1].clear();
        }
        for (int j = 0; j < 3; ++j)
            if (!term[j].empty()) place_letter(term[j], abc[static_cast<std::size_t>(j)]);
        std::string row = Without_Blanks(term[0] + term[1] + term[2]);
        if (!row.empty() && row.back() == '+') row.pop_back();
        if (i > 1) symbol += ",";
        symbol += row;
    }
    symbol = Without_Blanks(symbol);
    drop_plus_of_first(symbol, "+-");
    drop_plus_of_first(symbol, "-+");
    return Without_Blanks(symbol);
}

float Real_From_Fraction_String(std::string_view text) {
    const std::string_view t = Trim_Right(text);
    if (t.empty()) return 0.0f;
    if (t == "+") return 1.0f;
    if (t == "-") return -1.0f;
    // Each number is read whole ("1/4 1/4" is no 1/4, "1/2/2" no 1/2, "1 2"
    // no 1), a fraction divided as read and held in single precision once.
    const auto slash = t.find('/');
    if (slash != std::string_view::npos) {
        const std::string_view num_part = t.substr(0, slash), den_part = t.substr(slash + 1);
        double num = 0.0, den = 0.0;
        if (!read_real(num_part, num)) {
            illegal(num_part);
            return 0.0f;
        }
        if (!read_real(den_part, den)) {
            illegal(den_part);
            return 0.0f;
        }
        // A zero denominator is no number text of ours: refused rather than
        // turned into an infinity or a NaN.
        if (den == 0.0 || !(std::fabs(num / den) <= static_cast<double>(FLT_MAX))) {
            illegal(t);
            return 0.0f;
        }
        return static_cast<float>(num / den);
    }
    // (a decimal read as single precision reads it, at once)
    float x = 0.0f;
    if (!Read_Decimal_Whole(t, x)) {
        illegal(t);
        return 0.0f;
    }
    return x;
}

}  // namespace vtlo
