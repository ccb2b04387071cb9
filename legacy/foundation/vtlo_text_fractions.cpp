// Numbers as fractions, vectors as text and the fixed-width real writer of
// the older text module.
#include <algorithm>
#include <cmath>
#include <string>

#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "runtime/vtlo_format.h"

namespace vtlo_legacy {

namespace {

// Writes reals as short text by trying a whole number, then a small fraction, then a fixed
// decimal, with this rule giving the widths and bounds. Fraction_Text makes that choice; the
// single-value routines call it directly and the vector routines through Triple_Text, which joins
// three results in brackets. Legacy_Real_String works apart from the rules and chooses between
// fixed and exponent notation by the size of the value.
struct Fraction_Rule {
    int int_pos_w, int_neg_w;  // integer fields: after "+" for x > 0, otherwise
    int max_num, max_den;      // fraction bounds
    int fix_pos_w, fix_pos_d;  // fixed fields: after "+" for x > 0
    int fix_neg_w, fix_neg_d;  // and for x < 0
};
constexpr Fraction_Rule Long_Rule{3, 4, 24, 24, 9, 4, 10, 4};
constexpr Fraction_Rule Short_Rule{2, 3, 9, 9, 7, 3, 8, 4};

std::string Fraction_Text(float x, const Fraction_Rule& r) {
    if (std::isnan(x)) return Legacy_Pack_String(vtlo::Fmt_F(x, r.fix_neg_w, r.fix_neg_d));  // never an integer
    if (Legacy_Is_Integer(x)) {
        const long n = std::lround(x);
        if (x > 0.0f) return Legacy_Pack_String("+" + vtlo::Fmt_I(n, r.int_pos_w));
        return Legacy_Pack_String(vtlo::Fmt_I(n, r.int_neg_w));
    }
    const float ax = std::abs(x);
    // Numerators rise in the outer loop, so the first match has the smallest one: 0.5 gives 1/2
    // and never reaches 2/4. Denominators start at 2 because whole numbers have already returned.
    for (int i = 1; i <= r.max_num; ++i)
        for (int j = 2; j <= r.max_den; ++j)
            if (Legacy_Is_Zero_R(static_cast<float>(i) / static_cast<float>(j) - ax))
                return std::string(x > 0.0f ? "+" : "-") + std::to_string(i) + "/" + std::to_string(j);
    if (x > 0.0f) return Legacy_Pack_String("+" + vtlo::Fmt_F(x, r.fix_pos_w, r.fix_pos_d));
    return Legacy_Pack_String(vtlo::Fmt_F(x, r.fix_neg_w, r.fix_neg_d));
}

// "(a,b,c)" from three fields of the given width, their first "+" dropped.
std::string Triple_Text(vtlo::Vec_View<const float> v, int width, const Fraction_Rule& r) {
    std::string work = "(";
    for (int k = 1; k <= 3; ++k) {
        // A view shorter than three elements is filled up with zeros.
        std::string field = vtlo::Fixed_Text(Fraction_Text(k <= v.size() ? v(k) : 0.0f, r), static_cast<std::size_t>(width));
        const std::size_t plus = field.find('+');
        if (plus != std::string::npos) field[plus] = ' ';
        work += field;
        work += k < 3 ? "," : ")";
    }
    return Legacy_Pack_String(work);
}

}  // namespace

void Legacy_Fraction_String(const float& x, vtlo::Fixed_String& text) {
    text.Clear();
    text = Fraction_Text(x, Long_Rule);
}

void Legacy_Short_Fraction_String(const float& x, vtlo::Fixed_String& text) {
    text.Clear();
    text = Fraction_Text(x, Short_Rule);
}

void Legacy_Vector_String(vtlo::Vec_View<const float> v, vtlo::Fixed_String& text) {
    text = Triple_Text(v, 8, Short_Rule);
}

void Legacy_Signed_Fraction_String(vtlo::Vec_View<const float> v, vtlo::Fixed_String& text) {
    text = Triple_Text(v, 10, Long_Rule);
}

std::string Legacy_Real_String(const float& x, const int32_t& w_in) {
    // The lower bound keeps w - 3 from going negative, and the upper one is the length of the
    // result.
    const int w = std::clamp<int32_t>(w_in, 3, 40);
    std::string out(40, ' ');
    std::string field;
    if (std::isnan(x) || std::isinf(x)) {
        field = std::string(static_cast<std::size_t>(w - 3), ' ') + (std::isnan(x) ? "NaN" : "INF");
    } else {
        // The shifted value serves only to choose the layout; x itself is written. The shift makes
        // zero count as positive and keeps it out of the sign branch.
        float e = x + 0.001f;
        int s = 0;
        double limit;
        if (e <= 0.0f) {
            s = 1;
            e = std::abs(e);
            // One column goes to the point and one to the sign: at w = 8 the limit is 999999 here,
            // against 9999999 for a positive value.
            limit = std::pow(10.0, w - 2) - 1.0;
        } else {
            limit = std::pow(10.0, w - 1) - 1.0;
        }
        if (static_cast<double>(e) > limit) {
            int d = w - s - 6;
            if (d < 0) d = 1;
            field = vtlo::Fmt_E(x, w, d);
        } else {
            // Counts the integer digits plus two. For 123.4 at w = 8, three divisions bring t to
            // 5, leaving 3 decimals.
            int t = 2;
            do {
                e /= 10.0f;
                ++t;
            } while (e > 1.0f);
            field = vtlo::Fmt_F(x, w, std::max(w - s - t, 0));
        }
    }
    out.replace(0, field.size() < 40 ? field.size() : 40, field.substr(0, 40));
    return out;
}

}  // namespace vtlo_legacy
