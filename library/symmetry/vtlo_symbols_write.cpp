// Writing operators and settings as symbols: augmented rational matrices in
// the "xyz", "x1x2x3" and "abc" notations, and 3 x 3 integer or real
// matrices with real translations or origins. Every text is built whole.
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "foundation/vtlo_strings.h"
#include "runtime/vtlo_format.h"
#include "symmetry/vtlo_gspacegroups.h"

namespace vtlo {

namespace {

// Ten letters per notation set the size limit of Get_Symb_From_Mat: a matrix of 11 rows has ten
// axes, and its last column is the translation.
const char* const Letters_Xyz[10] = {"x", "y", "z", "t", "u", "v", "w", "p", "q", "r"};
const char* const Letters_X1[10] = {"x1", "x2", "x3", "x4", "x5", "x6", "x7", "x8", "x9", "x10"};
const char* const Letters_Abc[10] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};

// A component as it is finally written: without blanks and a leading "+".
std::string finish_component(const std::string& s) {
    // Only the first "+" goes; the inner signs separate the terms, so " +x +1/2" ends as "x+1/2".
    std::string c = Without_Blanks(s);
    if (!c.empty() && c[0] == '+') c.erase(0, 1);
    return c;
}

// Appends the text of Rational_String(q) without its padding: the reduced
// value ("-1/3", "2"), or n/0 as given.
void append_value(std::string& out, const RATIONAL& q) {
    if (q.denominator <= 0 || q.numerator == INT64_MIN) {  // the rare forms, as the routine writes them
        out += Trim_Right(Rational_String(q));
        return;
    }
    const RATIONAL r = rational_detail::Reduced_Small(q.numerator, q.denominator);
    char buf[48];
    // A signed 64-bit value takes at most 20 characters, sign included, so numerator, slash and
    // denominator always fit in 48.
    char* end = std::to_chars(buf, buf + 20, r.numerator).ptr;
    if (r.denominator != 1) {
        *end++ = '/';
        end = std::to_chars(end, buf + sizeof buf, r.denominator).ptr;
    }
    out.append(buf, static_cast<std::size_t>(end - buf));
}

// Appends the term of coefficient q and letter L, with its sign (nothing for
// a zero coefficient).
void append_term(std::string& out, const RATIONAL& q, const char* letter) {
    if (Rational_Equal_Int(q, 1)) {
        out += '+';
        out += letter;
        return;
    }
    if (Rational_Equal_Int(q, -1)) {
        out += '-';
        out += letter;
        return;
    }
    if (!Rational_Not_Equal_Int(q, 0)) return;
    // Only a positive value needs its sign added here, since a negative one brings "-" from
    // append_value.
    if (Rational_Greater_Int(q, 0)) out += '+';
    std::string text;
    append_value(text, q);
    // The letter goes between numerator and denominator, and a numerator of 1 is left out: 2/3 of
    // x gives "+2x/3", -1/3 gives "-x/3" and 1/2 gives "+x/2".
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos) {
        out += text;
        out += letter;
        return;
    }
    const std::string_view num = std::string_view(text).substr(0, slash);
    if (num == "-1") {
        out += '-';
    } else if (num != "1") {
        out += num;
    }
    out += letter;
    out += std::string_view(text).substr(slash);
}

// The symbol of a 4 x 4 matrix in the "xyz" notation whose rotation part is
// integral and whose translation has positive denominators, written at once
// as the general loop below writes it; false (nothing written) for any other
// matrix.
bool usual_symbol(Mat_View<const RATIONAL> mat, std::optional<int32_t> time_inv, std::string& symbol) {
    // Column 4 is read below without a check of its own; the caller has already made sure that
    // there are at least as many columns as rows.
    if (mat.rows() != 4) return false;
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) {
            const RATIONAL& e = mat(i, j);
            // The test is on the stored form, not the value: an entry held as 2/2 also goes to the
            // general loop.
            if (e.denominator != 1 || e.numerator == INT64_MIN) return false;
        }
        const RATIONAL& t = mat(i, 4);
        if (t.denominator <= 0 || t.numerator == INT64_MIN) return false;
    }
    // The results of std::to_chars are not tested for overflow, so the buffer must hold the
    // longest text: three components of 103 characters, two commas and 12 for the time inversion
    // make 323.
    char buf[400];  // three components of three 20-digit terms and a 40-digit translation
    char* out = buf;
    char* const end = buf + sizeof buf;
    for (int i = 1; i <= 3; ++i) {
        if (i > 1) *out++ = ',';
        char* const comp = out;
        for (int j = 1; j <= 3; ++j) {
            const int64_t q = mat(i, j).numerator;
            if (q == 0) continue;
            if (q > 0) *out++ = '+';
            // A coefficient of -1 leaves only its sign and 1 only the "+" already written; any
            // other negative number gets its "-" from std::to_chars.
            if (q == -1)
                *out++ = '-';
            else if (q != 1)
                out = std::to_chars(out, end, q).ptr;
            *out++ = "xyz"[j - 1];
        }
        const RATIONAL& t = mat(i, 4);
        if (t.numerator != 0) {
            const RATIONAL r = rational_detail::Reduced_Small(t.numerator, t.denominator);
            if (r.numerator > 0) *out++ = '+';
            out = std::to_chars(out, end, r.numerator).ptr;
            if (r.denominator != 1) {
                *out++ = '/';
                out = std::to_chars(out, end, r.denominator).ptr;
            }
        }
        // the component without a leading "+"
        if (out > comp && *comp == '+') {
            std::memmove(comp, comp + 1, static_cast<std::size_t>(out - comp - 1));
            --out;
        }
    }
    if (time_inv) {
        *out++ = ',';
        if (*time_inv > 0) *out++ = '+';
        out = std::to_chars(out, end, *time_inv).ptr;
    }
    symbol.assign(buf, static_cast<std::size_t>(out - buf));
    return true;
}

}  // namespace

// Returns an empty string when the matrix has fewer than 2 or more than 11 rows, or fewer columns
// than rows. The code is compared without trailing blanks but with its case, and any code other
// than "x1x2x3" and "abc" is written with the xyz letters.
std::string Get_Symb_From_Mat(Mat_View<const RATIONAL> mat, std::string_view code, std::optional<int32_t> time_inv) {
    const int d = mat.rows();
    if (d < 2 || d > 11 || mat.cols() < d) return "";
    const std::string_view c = Trim_Right(code);
    if (c != "x1x2x3" && c != "abc") {
        std::string symbol;
        if (usual_symbol(mat, time_inv, symbol)) return symbol;
    }
    const char* const* letters = Letters_Xyz;
    bool abc = false;
    if (c == "x1x2x3") {
        letters = Letters_X1;
    } else if (c == "abc") {
        letters = Letters_Abc;
        abc = true;
    }
    // Each pass puts a comma before its value, so the text grows as " ,0,1/2,0". As d is at least
    // 2, the loop runs at least once and the later substr(2) stays within the string.
    std::string origin = " ";
    std::string symbol, comp;
    for (int i = 1; i <= d - 1; ++i) {
        comp.clear();
        // For "abc" the matrix is read by columns: a 1 at (2, 1) puts "b" in the first component,
        // while in the other notations it puts the first letter in the second component.
        for (int j = 1; j <= d - 1; ++j) append_term(comp, abc ? mat(j, i) : mat(i, j), letters[j - 1]);
        const RATIONAL& t = mat(i, d);
        const bool nonzero = Rational_Not_Equal_Int(t, 0);
        if (abc) {
            origin += ",";
            if (nonzero)
                append_value(origin, t);
            else
                origin += '0';
        } else if (nonzero) {
            // Remembers where the translation starts, so that "+" can be put before it unless it
            // begins with "-": "x" and 1/2 give "x+1/2".
            const std::size_t at = comp.size();
            append_value(comp, t);
            if (comp.size() == at || comp[at] != '-') comp.insert(at, 1, '+');
        }
        if (i > 1) symbol += ",";
        // the component without a leading "+" (the terms hold no blanks)
        symbol.append(comp, !comp.empty() && comp[0] == '+' ? 1 : 0);
    }
    // The "abc" form ends with the origin, as in "a,b,c;0,0,0", and leaves out time_inv even when
    // one is given.
    if (abc) {
        symbol += ";";
        symbol += origin.substr(2);  // without the blank and the first ","
    } else if (time_inv) {
        // ",+1" or ",-1"
        symbol += ",";
        symbol += *time_inv > 0 ? "+" + std::to_string(*time_inv) : std::to_string(*time_inv);
    }
    return symbol;
}

// With the code "abc" the time inversion of the operator does not appear in the text.
std::string Get_Symb_From_Op(const SYMM_OPER_TYPE& op, std::string_view code) {
    return Get_Symb_From_Mat(op.mat, code, op.time_inv);
}

std::string Get_Symb_From_Mat_Tr_I(Mat_View<const int32_t> mat, Vec_View<const float> tr) {
    std::string symbol;
    for (int i = 1; i <= 3; ++i) {
        std::string comp;
        for (int k = 1; k <= 3; ++k) {
            // Elements beyond the matrix count as zero, as do translations beyond tr, so smaller
            // arguments are accepted.
            const int32_t n = i <= mat.rows() && k <= mat.cols() ? mat(i, k) : 0;
            const std::string letter = Letters_Xyz[k - 1];
            if (n == 1)
                comp += "+" + letter;
            else if (n == -1)
                comp += "-" + letter;
            else if (n != 0)
                comp += (n > 0 ? "+" : "") + std::to_string(n) + letter;
        }
        const float t = i <= tr.size() ? tr(i) : 0.0f;
        // Translations of up to 0.0002 are dropped. No sign is added here, because Fraction_String
        // supplies it.
        if (std::fabs(t) > 0.0002f) comp += Fraction_String(t);
        if (i > 1) symbol += ",";
        symbol += finish_component(comp);
    }
    return symbol;
}

// Unlike the integer routine, this one removes the leading "+" while it builds each component,
// because coefficients may be fractions and their texts need editing.
std::string Get_Symb_From_Mat_Tr_R(Mat_View<const float> mat, Vec_View<const float> tr) {
    std::string symbol;
    for (int i = 1; i <= 3; ++i) {
        // Becomes true once the component has a term; from then on a "+" must be kept as
        // separator.
        bool stands = false;
        float row_sum = 0.0f;
        for (int k = 1; k <= 3; ++k) {
            const float x = i <= mat.rows() && k <= mat.cols() ? mat(i, k) : 0.0f;
            row_sum += std::fabs(x);
            if (x == 0.0f) continue;
            std::string c = Without_Blanks(Fraction_String(x));
            // Within 0.0002 of 1 in size, the digit is dropped and only the sign or nothing
            // remains before the letter.
            if (std::fabs(std::fabs(x) - 1.0f) <= 0.0002f) {
                if (stands) {
                    if (c.size() >= 2) c.erase(1, 1);  // "+1" -> "+", "-1" -> "-"
                } else if (!c.empty() && c[0] == '-') {
                    if (c.size() >= 2) c.erase(1, 1);  // "-1" -> "-"
                } else {
                    c.erase(0, std::min<std::size_t>(2, c.size()));  // "+1" -> ""
                }
            } else if (!stands && !c.empty() && c[0] == '+') {
                c.erase(0, 1);
            }
            const std::string letter = Letters_Xyz[k - 1];
            const std::size_t slash = c.find('/');
            if (slash != std::string::npos) {
                // Skips the sign to compare the bare numerator: "+1/2" becomes "+x/2", while
                // "+2/3" becomes "+2x/3".
                const std::size_t start = (!c.empty() && (c[0] == '+' || c[0] == '-')) ? 1 : 0;
                if (c.substr(start, slash - start) == "1")
                    c.replace(start, 1, letter);
                else
                    c.insert(slash, letter);
            } else {
                c += letter;
            }
            symbol += c;
            stands = true;
        }
        const float t = i <= tr.size() ? tr(i) : 0.0f;
        // A negligible translation is left out only if the component already has a term; otherwise
        // it is written, so that a row of zeros does not give an empty component.
        if (!(std::fabs(t) <= 0.0002f && stands)) {
            std::string c = Without_Blanks(Fraction_String(t));
            // With no real term before it, the translation opens the component and loses its "+":
            // a zero row with 0.5 gives "1/2".
            if (row_sum <= 0.0006f && !c.empty() && c[0] == '+') c.erase(0, 1);
            symbol += c;
        }
        if (i < 3) symbol += ", ";
    }
    return Without_Blanks(symbol);
}

namespace {

// Takes the symbol by value because its letters are replaced in place. The origin comes first,
// closed by ";", or last when origin_last is set.
std::string setting_symbol(std::string s, Vec_View<const float> origin, bool origin_last) {
    for (char& ch : s) {
        if (ch == 'x') ch = 'a';
        else if (ch == 'y') ch = 'b';
        else if (ch == 'z') ch = 'c';
    }
    std::string o;
    for (int i = 1; i <= 3; ++i) o += Fraction_String(i <= origin.size() ? origin(i) : 0.0f) + ",";
    // Turns the comma after the third value into the separator; with the origin last it is removed
    // again by pop_back.
    o.back() = ';';
    std::string packed = Without_Blanks(o, "+ ");
    if (!origin_last) return "(" + packed + " " + s + ")";
    packed.pop_back();
    return "(" + s + "; " + packed + ")";
}

}  // namespace

// The zero translation keeps shifts out of the axes, as the origin is written separately. Here
// rows give the components, whereas "abc" in Get_Symb_From_Mat reads columns.
std::string Get_Setting_Symb_I(Mat_View<const int32_t> mat, Vec_View<const float> origin, bool origin_last) {
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    return setting_symbol(Get_Symb_From_Mat_Tr_I(mat, Vec_View<const float>(zero, 3)), origin, origin_last);
}

// A row of zeros is written as a zero value here, but as an empty component by Get_Setting_Symb_I.
std::string Get_Setting_Symb_R(Mat_View<const float> mat, Vec_View<const float> origin, bool origin_last) {
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    return setting_symbol(Get_Symb_From_Mat_Tr_R(mat, Vec_View<const float>(zero, 3)), origin, origin_last);
}

}  // namespace vtlo
