// Matrices written in axis letters ("a-b,a+b,c", "-y,x-y,z") and settings
// with an origin ("a,b,c;1/2,0,0") for the older text module.
#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "legacy/foundation/vtlo_messages.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_listread.h"
#include "runtime/vtlo_readback.h"
#include "runtime/vtlo_setting_terms.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

constexpr std::string_view Illegal_Symbol = " The provided symbol is illegal: ";

// text(a:b), 1-based and inclusive, clamped to the text (empty when b < a).
std::string_view Sub(std::string_view text, std::size_t a, std::size_t b) {
    if (a < 1) a = 1;
    if (b > text.size()) b = text.size();
    if (b < a) return {};
    return text.substr(a - 1, b - a + 1);
}

std::string_view From(std::string_view text, std::size_t a) { return Sub(text, a, text.size()); }

// These messages keep their leading blank (a nested one shows two).
void Set_Error(std::string_view text) {
    Legacy_Text_Error = true;
    Legacy_Text_Error_Message = text;
}

std::string Packed(std::string_view text) { return std::string(vtlo::Trim_Right(Legacy_Pack_String(text))); }

// One side of a fraction: a signed integer, read in double precision (exact
// up to 2^53) and no larger in size than single precision's largest value.
bool Read_Fraction_Piece(std::string_view text, double& value) {
    std::string_view digits;
    bool negative = false;
    if (!vtlo::Whole_Integer_Digits(text, " \t", digits, negative)) return false;
    double v = 0.0;
    const vtlo::List_Result r = vtlo::List_Read(text, v);
    if (!r.ok() || r.values != 1 || !(std::fabs(v) <= static_cast<double>(FLT_MAX))) return false;
    value = v;
    return true;
}

bool Read_Integer(std::string_view text, int32_t& value) {
    int32_t v = 0;
    const vtlo::List_Result r = vtlo::List_Read(text, v);
    if (!r.ok() || r.values < 1) return false;
    value = v;
    return true;
}

std::string_view Letters_Of(const Axis_Letters& letters) { return std::string_view(letters.data(), letters.size()); }

void Replace_All(std::string& s, std::string_view from, std::string_view to) {
    for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
        s.replace(p, from.size(), to);
}

}  // namespace

void Legacy_Read_Fraction(std::string_view text, float& value) {
    const std::string_view t = vtlo::Trim_Right(text);
    if (t.empty()) {
        value = 1.0f;
        return;
    }
    if (t == "+" || t == "-") {
        value = t == "+" ? 1.0f : -1.0f;
        return;
    }
    // The text is one number, read whole: "1/4 1/4" is no 1/4, "1/2/2" no
    // 1/2 and "1 2" no 1. A text of two "/" is named whole, as no piece of
    // it is the number that failed.
    const std::size_t slash = t.find('/');
    if (slash == std::string_view::npos || t.find('/', slash + 1) != std::string_view::npos) {
        if (slash != std::string_view::npos || !vtlo::Read_Decimal_Whole(t, value)) {
            value = 0.0f;
            Set_Error(std::string(Illegal_Symbol) + std::string(t));
        }
        return;
    }
    const std::string_view num_text = t.substr(0, slash);
    const std::string_view den_text = t.substr(slash + 1);
    double num = 0.0, den = 0.0;
    if (!Read_Fraction_Piece(num_text, num)) {
        value = 0.0f;
        Set_Error(std::string(Illegal_Symbol) + std::string(num_text));
        return;
    }
    // A zero denominator is refused like any other illegal symbol.
    if (!Read_Fraction_Piece(den_text, den) || den == 0.0) {
        value = 0.0f;
        Set_Error(std::string(Illegal_Symbol) + std::string(den_text));
        return;
    }
    // Divided as read, then held in single precision once: a numerator
    // held first (33554431 as 33554432) moved the quotient.
    value = static_cast<float>(num / den);
}

void Legacy_Read_Op_Component(std::string_view text, vtlo::Vec_View<float> row, const Axis_Letters& letters) {
    for (int k = 1; k <= std::min(row.size(), 3); ++k) row(k) = 0.0f;

    // Terms open at every sign (an exponent's excepted); a sign in the first
    // column only opens the first.
    const std::string_view t = vtlo::Trim_Both(text);
    std::vector<std::string_view> terms;
    if (!vtlo::Setting_Vector_Terms(t, Letters_Of(letters), terms, 3)) {
        // More than three terms cannot be a component.
        Set_Error(std::string(Illegal_Symbol) + std::string(t));
        return;
    }
    std::array<bool, 3> found{false, false, false};
    for (const std::string_view raw : terms) {
        // Two numbers apart ("1 2x") are no number: packed, they read as 12.
        if (vtlo::Digits_Across_Blank(raw)) {
            Set_Error(std::string(Illegal_Symbol) + std::string(vtlo::Trim_Both(raw)));
            return;
        }
        const std::string term = Packed(raw);
        std::size_t p = std::string::npos;
        const int k = vtlo::Setting_Term_Letter(term, Letters_Of(letters), p);
        if (k == 0) continue;  // a translation term
        if (found[static_cast<std::size_t>(k - 1)]) {
            Set_Error(std::string(Illegal_Symbol) + std::string(t));
            return;
        }
        found[static_cast<std::size_t>(k - 1)] = true;
        // Digits after the letter ("2x1") are no part of its coefficient:
        // with the letter blanked they read as 21.
        if (vtlo::Digits_After_Letter(term, p)) {
            Set_Error(std::string(Illegal_Symbol) + term);
            return;
        }
        float v = 0.0f;
        Legacy_Read_Fraction(Packed(vtlo::Setting_Term_Coefficient(term, p)), v);
        if (k <= row.size()) row(k) = v;
    }
}

void Legacy_Get_Mat_From_Symb(std::string_view text, vtlo::Mat_View<float> m, const Axis_Letters& letters) {
    Legacy_Clear_String_Error();
    // Each component keeps its inner blanks: its terms are packed once its
    // numbers are known not to run across a blank.
    std::string_view parts[3];
    vtlo::Setting_Basis_Vectors(text, parts);
    for (int i = 1; i <= 3; ++i) {
        std::array<float, 3> row{0.0f, 0.0f, 0.0f};
        Legacy_Read_Op_Component(vtlo::Trim_Both(parts[i - 1]), vtlo::Vec_View<float>(row), letters);
        if (i > m.rows()) continue;
        for (int j = 1; j <= std::min(m.cols(), 3); ++j) m(i, j) = row[static_cast<std::size_t>(j - 1)];
    }
}

void Legacy_Get_Symb_From_Mat(vtlo::Mat_View<const float> m, vtlo::Fixed_String& text, const Axis_Letters& letters) {
    const std::size_t len = text.Length();
    auto entry = [&](int i, int j) { return i <= m.rows() && j <= m.cols() ? m(i, j) : 0.0f; };
    std::array<std::string, 3> comps;
    for (int i = 1; i <= 3; ++i) {
        const std::array<float, 3> v{entry(i, 1), entry(i, 2), entry(i, 3)};
        vtlo::Fixed_String work(len);
        Legacy_Signed_Fraction_String(vtlo::Vec_View<const float>(v), work);
        std::string r(vtlo::Trim_Right(work.View()));
        if (!r.empty() && r.front() == '(') r.erase(0, 1);
        if (!r.empty() && r.back() == ')') r.pop_back();
        const std::size_t q1 = r.find(',');
        const std::size_t q2 = q1 == std::string::npos ? std::string::npos : r.find(',', q1 + 1);
        std::array<std::string, 3> s{
            r.substr(0, q1),
            q1 == std::string::npos ? std::string() : r.substr(q1 + 1, q2 == std::string::npos ? std::string::npos : q2 - q1 - 1),
            q2 == std::string::npos ? std::string() : r.substr(q2 + 1)};
        if (v[1] >= 0.0f) s[0] += "  +";
        if (v[2] >= 0.0f) s[1] += "  +";
        for (std::size_t k = 0; k < 3; ++k) {
            std::string& sk = s[k];
            if (sk == "0" || sk == "0  +") sk.clear();
            if (vtlo::Trim_Right(sk).empty()) continue;
            const char letter = letters[k];
            const std::size_t slash = sk.find('/');
            if (slash == std::string::npos) {
                int32_t n = 0;
                const bool unit = Read_Integer(sk, n) && (n == 1 || n == -1);
                const std::size_t plus = sk.find('+');
                if (unit)
                    sk[sk.find('1')] = letter;
                else if (plus != std::string::npos && plus > 0)
                    sk[plus - 1] = letter;
                else
                    sk = std::string(vtlo::Trim_Right(sk)) + letter;
            } else if (slash > 0 && sk[slash - 1] == '1') {
                int32_t n = 0;
                if (Read_Integer(sk.substr(0, slash), n) && (n == 1 || n == -1))
                    sk[slash - 1] = letter;
                else
                    sk.insert(slash, 1, letter);
            } else {
                sk.insert(slash, 1, letter);
            }
        }
        std::string c = Packed(s[0] + s[1] + s[2]);
        if (!c.empty() && c.back() == '+') c.pop_back();
        comps[static_cast<std::size_t>(i - 1)] = c;
    }
    std::string out = Packed(comps[0] + "," + comps[1] + "," + comps[2]);
    Replace_All(out, "+-", "-");
    Replace_All(out, "-+", "-");
    text = Packed(out);
}

void Legacy_Read_Setting(std::string_view text, vtlo::Mat_View<float> m, vtlo::Vec_View<float> origin,
                         std::optional<std::string_view> descriptor) {
    Legacy_Clear_String_Error();
    // The number reader takes "1*2" as 2 (a repeat count): "a,b,1*2c" would
    // read as a,b,2c and "0,0,2*1/4" as 1/4. A '*' is no part of a setting.
    if (text.find('*') != std::string_view::npos) {
        Set_Error(" => Wrong setting! A '*' is no part of a setting: " + std::string(vtlo::Trim_Both(text)));
        return;
    }
    const std::string desc = descriptor ? vtlo::Fixed_Text(*descriptor, 4) : std::string("abc;");
    const Axis_Letters letters{desc[0], desc[1], desc[2]};
    const char sep = desc[3];

    std::string work(text);
    if (const std::size_t p = work.find('('); p != std::string::npos) work[p] = ' ';
    if (const std::size_t p = work.find(')'); p != std::string::npos) work[p] = ' ';
    for (char& ch : work)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    work = vtlo::Adjust_Left(work);

    const std::size_t p = work.find(sep);
    if (p == std::string::npos) {
        Set_Error(" No appropriate separator (" + std::string(1, sep) +
                                ") is present in the input string:" + std::string(vtlo::Trim_Right(text)));
        return;
    }
    std::string mat_text = work.substr(0, p);
    std::string org_text = work.substr(p + 1);
    const bool exchanged = mat_text.find(letters[0]) == std::string::npos;
    if (exchanged) std::swap(mat_text, org_text);

    // A basis term is a number read whole times one axis letter: a term
    // the matrix reader would pass over or take in part is refused first,
    // naming it, the matrix and origin left as they were. (A matrix without
    // the first letter written first is taken for the origin, whose reading
    // refuses its letters.)
    if (const std::string refusal =
            vtlo::Setting_Basis_Refusal(text, mat_text, org_text, exchanged, Letters_Of(letters), sep, 3);
        !refusal.empty()) {
        Set_Error(refusal);
        return;
    }
    Legacy_Clear_String_Error();
    Legacy_Get_Mat_From_Symb(mat_text, m, letters);
    if (Legacy_Text_Error) {
        Set_Error(" Bad matrix setting...: " + std::string(Legacy_Text_Error_Message.Trimmed()));
        return;
    }
    // A coefficient single precision cannot hold (100030001a reads as
    // 100030000a) is no coefficient of the setting the text gives.
    for (int i = 1; i <= std::min(m.rows(), 3); ++i)
        for (int j = 1; j <= std::min(m.cols(), 3); ++j)
            if (!(std::fabs(m(i, j)) < Legacy_Setting_Coefficient_Limit)) {
                Set_Error(Legacy_Setting_Coefficient_Message(text));
                return;
            }
    std::vector<int32_t> commas;
    int32_t nc = 0;
    Legacy_Split_Quoted(org_text, ',', commas, nc);
    const std::string_view org_trim = vtlo::Trim_Right(org_text);
    if (nc != 2) {
        Set_Error(" Bad origin setting...: " + std::string(org_trim));
        return;
    }
    const auto c1 = static_cast<std::size_t>(commas[0]), c2 = static_cast<std::size_t>(commas[1]);
    const std::array<std::string_view, 3> parts{Sub(org_text, 1, c1 - 1), Sub(org_text, c1 + 1, c2 - 1),
                                                From(org_text, c2 + 1)};
    for (int k = 1; k <= 3; ++k) {
        float v = 0.0f;
        Legacy_Read_Fraction(parts[static_cast<std::size_t>(k - 1)], v);
        if (k <= origin.size()) origin(k) = v;
    }
    if (Legacy_Text_Error)
        Set_Error(" Bad origing setting...: " + std::string(Legacy_Text_Error_Message.Trimmed()) +
                                " :: " + std::string(org_trim));
}

std::string Legacy_Setting_Coefficient_Message(std::string_view setting) {
    return " => Wrong setting! A coefficient of 16777216 or more in size, which single precision cannot hold: " +
           std::string(vtlo::Trim_Both(setting));
}

namespace {

// A value as the setting reader reads it back exactly: an integer with all
// its digits, a fraction p/q (q up to 1000) when p over q in single
// precision is the value, else the shortest decimal without an exponent
// (an exponent's sign would split a term) that reads back as the value.
struct Number_Text {
    std::string numerator;  // digits, or the decimal; no sign
    std::string denominator;  // empty unless a fraction
};

Number_Text Whole_Number_Text(float x) {
    const double a = std::fabs(static_cast<double>(x));
    if (!std::isfinite(x)) return {vtlo::Fmt_As_Written(a, 0), ""};
    if (a == std::nearbyint(a)) return {vtlo::Fmt_As_Written(a, 0), ""};
    if (a < 16777216.0)
        for (int q = 2; q <= 1000; ++q) {
            const double p = std::nearbyint(a * q);
            if (p >= 1.0 && p < 16777216.0 && static_cast<float>(p) / static_cast<float>(q) == static_cast<float>(a))
                return {vtlo::Fmt_As_Written(p, 0), std::to_string(q)};
        }
    std::string d;
    for (int decimals = 1; decimals <= 120; ++decimals) {
        d = vtlo::Fmt_As_Written(a, decimals);
        if (vtlo::Reads_Back_Real(d, a)) break;
    }
    while (d.size() > 1 && d.back() == '0') d.pop_back();
    return {d, ""};
}

}  // namespace

std::string Legacy_Setting_Text(vtlo::Mat_View<const float> m, vtlo::Vec_View<const float> origin) {
    auto entry = [&](int i, int j) { return i <= m.rows() && j <= m.cols() ? m(i, j) : 0.0f; };
    static constexpr char letters[3] = {'a', 'b', 'c'};
    std::string matrix;
    bool first_letter = false;
    for (int i = 1; i <= 3; ++i) {
        std::string comp;
        for (int j = 1; j <= 3; ++j) {
            const float c = entry(i, j);
            if (c == 0.0f) continue;
            if (j == 1) first_letter = true;
            const Number_Text n = Whole_Number_Text(c);
            const bool negative = std::signbit(c);
            if (negative) comp += '-';
            else if (!comp.empty()) comp += '+';
            if (n.numerator != "1") comp += n.numerator;
            comp += letters[j - 1];
            if (!n.denominator.empty()) comp += "/" + n.denominator;
        }
        if (comp.empty()) comp = "0";
        matrix += (i > 1 ? "," : "") + comp;
    }
    std::string shift;
    for (int k = 1; k <= 3; ++k) {
        const float x = k <= origin.size() ? origin(k) : 0.0f;
        const Number_Text n = Whole_Number_Text(x);
        std::string v = x == 0.0f ? "0" : (std::signbit(x) ? "-" : "") + n.numerator;
        if (x != 0.0f && !n.denominator.empty()) v += "/" + n.denominator;
        shift += (k > 1 ? "," : "") + v;
    }
    // The reader takes the part holding the first letter for the matrix: a
    // matrix without it (singular) is written after the origin.
    return first_letter ? matrix + ";" + shift : shift + ";" + matrix;
}

}  // namespace vtlo_legacy
