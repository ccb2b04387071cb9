// The rule of a setting's basis terms: number shapes, the terms of a basis
// vector and the faults a setting reader refuses, with their words.
#include "runtime/vtlo_setting_terms.h"

#include <algorithm>
#include <cmath>

#include "runtime/vtlo_listread.h"
#include "runtime/vtlo_text.h"

namespace vtlo {

namespace {

bool Digit(char c) { return c >= '0' && c <= '9'; }

bool Number_Char(char c) { return Digit(c) || c == '.'; }

bool Blank_Or_Tab(char c) { return c == ' ' || c == '\t'; }

// Only the first three characters of `letters` count as axis letters; anything after them is
// ignored.
bool Is_Letter(char c, std::string_view letters) { return letters.substr(0, 3).find(c) != std::string_view::npos; }

// Whether the sign at 0-based position i belongs to an exponent: it follows
// an exponent letter (E or D, when no axis letter) that follows a digit or a
// point.
bool Exponent_Sign(std::string_view t, std::size_t i, std::string_view letters) {
    // Two characters must stand before the sign, or the reads at i - 1 and i - 2 would leave the
    // text. With axis letters x, y, z the minus of "1e-3x" belongs to the exponent; were e an axis
    // letter, the same minus would open a new term.
    if (i < 2) return false;
    const char e = t[i - 1];
    return (e == 'e' || e == 'E' || e == 'd' || e == 'D') && !Is_Letter(e, letters) && Number_Char(t[i - 2]);
}

// A packed term that is a lone zero ("0", "0.0", "-0").
bool Lone_Zero(std::string_view term) {
    std::size_t k = !term.empty() && (term[0] == '+' || term[0] == '-') ? 1 : 0;
    bool zero = false;
    int points = 0;
    for (; k < term.size(); ++k) {
        // At least one zero has to be seen, so an empty term, a bare sign or "." is not a zero; a
        // second point or any other character ends the test.
        if (term[k] == '0')
            zero = true;
        else if (term[k] != '.' || ++points > 1)
            return false;
    }
    return zero;
}

// A text that is an integer (a sign and digits, blanks around) of 2^24 or
// more in size, which single precision holds rounded.
bool Integer_Beyond_Single(std::string_view text) {
    std::string_view digits;
    bool negative = false;
    if (!Whole_Integer_Digits(text, " \t", digits, negative)) return false;
    // Without its leading zeros the number's length gives its size, and two texts of eight digits
    // compare as text just as they do as numbers: "016777216" is caught, "16777215" is not.
    digits = Trim_Left(digits, "0");
    return digits.size() > 8 || (digits.size() == 8 && digits >= "16777216");
}

// The fault of one basis term, with the number of terms of its vector.
std::string Term_Fault(std::string_view raw, std::size_t terms, std::string_view letters, char separator) {
    const std::string named(Trim_Left(Trim_Right(raw, " \t"), " \t"));
    const auto fault = [&](std::string_view why) { return "The basis term " + named + " " + std::string(why); };
    // This has to come before the blanks are taken out: "1 2x" would otherwise turn into "12x" and
    // pass as a coefficient of twelve.
    if (Digits_Across_Blank(raw)) return fault("has digits across a blank");
    const std::string term = Without_Blanks(raw, " \t");
    std::size_t p = std::string::npos;
    if (Setting_Term_Letter(term, letters, p) == 0) {
        // A zero may stand only as the whole vector: "0" is accepted, while the second term of
        // "x+0" is refused. Both ways out of this branch return, so `p` is a real position in all
        // that follows.
        if (terms == 1 && Lone_Zero(term)) return {};
        return fault(std::string("has no axis letter ") + letters[0] + ", " + letters[1] + " or " + letters[2] +
                     " (an origin shift follows the '" + separator + "')");
    }
    if (Digits_After_Letter(term, p)) return fault("has digits after its axis letter");
    std::string_view coefficient = std::string_view(term).substr(0, p);
    if (!coefficient.empty() && (coefficient[0] == '+' || coefficient[0] == '-')) coefficient.remove_prefix(1);
    // The search for an exponent letter is needed beside the shape test, since a plain "12" has a
    // decimal shape too.
    if (coefficient.find_first_of("eEdD") != std::string_view::npos && Decimal_Text_Shape(coefficient))
        return fault("holds an exponent (a coefficient is an integer, a fraction or a decimal)");
    const std::string_view after = std::string_view(term).substr(p + 1);
    std::string_view pieces[2];
    // The slash may stand on either side of the axis letter: "3/4x" and "3x/4" both give the
    // pieces 3 and 4, and "x/4" gives an empty piece and 4. Without a slash both pieces stay
    // empty.
    if (const std::size_t slash = coefficient.find('/'); slash != std::string_view::npos) {
        pieces[0] = coefficient.substr(0, slash);
        pieces[1] = coefficient.substr(slash + 1);
    } else if (!after.empty() && after[0] == '/') {
        pieces[0] = coefficient;
        pieces[1] = after.substr(1);
    }
    for (const std::string_view piece : pieces)
        if (Integer_Beyond_Single(piece))
            return fault("holds a number of 16777216 or more in size, which single precision cannot hold");
    return {};
}

}  // namespace

bool Decimal_Text_Shape(std::string_view text) {
    const std::string_view t = Trim_Left(Trim_Right(text, " \t"), " \t");
    std::size_t k = 0;
    if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
    std::size_t digits = 0;
    for (; k < t.size() && Digit(t[k]); ++k) ++digits;
    if (k < t.size() && t[k] == '.')
        for (++k; k < t.size() && Digit(t[k]); ++k) ++digits;
    // Digits are counted on both sides of the point together, so "5." and ".5" pass while "", "+"
    // and "." do not.
    if (digits == 0) return false;
    if (k < t.size() && (t[k] == 'e' || t[k] == 'E' || t[k] == 'd' || t[k] == 'D')) {
        ++k;
        if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
        std::size_t exponent = 0;
        for (; k < t.size() && Digit(t[k]); ++k) ++exponent;
        if (exponent == 0) return false;
    }
    // Everything must have been used up: "1.2.3" stops at its second point and is refused.
    return k == t.size();
}

// `value` is written only once every check has passed, so on false the caller's number is as it
// was; an infinity or NaN is never handed out.
bool Read_Decimal_Whole(std::string_view text, float& value) {
    if (!Decimal_Text_Shape(text)) return false;
    float v = 0.0f;
    const List_Result r = List_Read(text, v);
    if (!r.ok() || r.values != 1 || !std::isfinite(v)) return false;
    value = v;
    return true;
}

bool Digits_Across_Blank(std::string_view text) {
    // Written as i + 1 < size because size - 1 would wrap round on an empty text.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (!Number_Char(text[i]) || !Blank_Or_Tab(text[i + 1])) continue;
        std::size_t k = i + 1;
        while (k < text.size() && Blank_Or_Tab(text[k])) ++k;
        if (k < text.size() && Number_Char(text[k])) return true;
    }
    return false;
}

// The terms are views into `vector` and live no longer than its text. A minus stays with its term
// and a plus is dropped: "x-y+1/2z" gives "x", "-y" and "1/2z". An empty vector gives one empty
// term, and a `most` of 0 sets no limit.
bool Setting_Vector_Terms(std::string_view vector, std::string_view letters, std::vector<std::string_view>& terms,
                          std::size_t most) {
    terms.clear();
    const std::string_view t = Trim_Both(vector);
    // 0-based positions of the signs that open terms, outside double quotes
    std::vector<std::size_t> signs;
    bool quoted = false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '"') quoted = !quoted;
        else if (!quoted && (t[i] == '+' || t[i] == '-') && !Exponent_Sign(t, i, letters)) signs.push_back(i);
    }
    std::vector<std::size_t> starts;  // a sign's position, or npos for the text's start
    // The npos marks a first term without a sign, keeping it apart from a sign at position 0;
    // "-x+y" needs no such entry.
    if (signs.empty() || signs.front() != 0) starts.push_back(std::string_view::npos);
    starts.insert(starts.end(), signs.begin(), signs.end());
    // Tested before any term is stored, so a vector with too many terms returns false with `terms`
    // empty.
    if (most > 0 && starts.size() > most) return false;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : t.size();
        std::size_t first = starts[i] == std::string_view::npos ? 0 : starts[i];
        if (starts[i] != std::string_view::npos && t[first] == '+') ++first;  // a "+" is dropped
        terms.push_back(t.substr(first, end - first));
    }
    return true;
}

// The letters are tried in the order of `letters`, not of the text: with "xyz" the term "zx" gives
// 1 and the position of x. The result counts from 1, and 0 goes with a `p` of npos.
int Setting_Term_Letter(std::string_view term, std::string_view letters, std::size_t& p) {
    for (std::size_t l = 0; l < 3 && l < letters.size(); ++l) {
        p = term.find(letters[l]);
        if (p != std::string_view::npos) return static_cast<int>(l) + 1;
    }
    p = std::string_view::npos;
    return 0;
}

// `p` must be a position that was found; npos + 1 wraps to 0 and would test the term's first
// character instead.
bool Digits_After_Letter(std::string_view term, std::size_t p) { return p + 1 < term.size() && Number_Char(term[p + 1]); }

std::string Setting_Term_Coefficient(std::string_view term, std::size_t p) {
    std::string coefficient(term);
    const bool slash_after = p + 1 < term.size() && term[p + 1] == '/';
    // The letter becomes a 1 where a number would otherwise be missing: "x" gives "1", "x/4" gives
    // "1/4" and "-x/4" gives "-1/4". Elsewhere it becomes a blank, so "3x/4" gives "3 /4" and "-x"
    // keeps just its sign.
    const bool one = p == 0 ? (term.size() == 1 || slash_after) : (term[p - 1] == '-' && slash_after);
    coefficient[p] = one ? '1' : ' ';
    return coefficient;
}

// Splits at the first and the last comma: a text without a comma is the third vector alone, one
// comma fills the first and third, and with more than two the middle vector keeps the extra
// commas.
void Setting_Basis_Vectors(std::string_view basis, std::string_view (&vectors)[3]) {
    const std::size_t c1 = basis.find(','), c2 = basis.rfind(',');
    vectors[0] = vectors[1] = vectors[2] = std::string_view();
    if (c1 == std::string_view::npos) {
        vectors[2] = basis;
    } else {
        vectors[0] = basis.substr(0, c1);
        if (c2 > c1) vectors[1] = basis.substr(c1 + 1, c2 - c1 - 1);
        vectors[2] = basis.substr(c2 + 1);
    }
}

std::string Setting_Basis_Fault(std::string_view basis, std::string_view letters, char separator, std::size_t most) {
    std::string_view vectors[3];
    Setting_Basis_Vectors(basis, vectors);
    std::vector<std::string_view> terms;
    for (const std::string_view v : vectors) {
        const std::string_view vector = Trim_Both(v);
        // Empty vectors and those with more than `most` terms are passed over without a fault. The
        // split also fills `terms` for the loop below, so it has to run before it.
        if (vector.empty() || !Setting_Vector_Terms(vector, letters, terms, most)) continue;
        for (const std::string_view raw : terms) {
            // A plus with nothing after it leaves an empty term, as in "x+"; a lone minus is kept
            // in its term and goes on to Term_Fault.
            if (Trim_Left(Trim_Right(raw, " \t"), " \t").empty())
                return "The basis vector " + std::string(vector) + " has a sign with no term after it";
            std::string why = Term_Fault(raw, terms.size(), letters, separator);
            if (!why.empty()) return why;
        }
    }
    return {};
}

std::string Setting_Basis_Refusal(std::string_view setting, std::string_view basis, std::string_view origin,
                                  bool exchanged, std::string_view letters, char separator, std::size_t most) {
    const auto has_letter = [&](std::string_view part) {
        return part.find_first_of(letters.substr(0, 3)) != std::string_view::npos;
    };
    // With `exchanged` set, a basis without axis letters beside an origin that has them is let
    // through; this must precede the fault search, which would refuse a basis term such as "1/2"
    // for its missing letter.
    if (exchanged && !has_letter(basis) && has_letter(origin)) return {};
    const std::string why = Setting_Basis_Fault(basis, letters, separator, most);
    if (why.empty()) return {};
    return " => Wrong setting! " + why + ": " + std::string(Trim_Both(setting));
}

}  // namespace vtlo
