// Reading operator and setting symbols into exact augmented matrices:
// "x,y,z", "-y,x,z+1/4,-1", "x1,x2,-x3,x1+x4+1/2", "a-b,a+b,c;1/2,0,0".
// Working storage is local to each call.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_listread.h"
#include "symmetry/vtlo_gspacegroups.h"

namespace vtlo {

namespace {

const char* const Names_Xyz[10] = {"x", "y", "z", "t", "u", "v", "w", "p", "q", "r"};
const char* const Names_X1[10] = {"x1", "x2", "x3", "x4", "x5", "x6", "x7", "x8", "x9", "x10"};
const char* const Names_Abc[10] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
const char* const Names_A1[10] = {"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9", "a10"};

const char* const Prefix = "Get_Mat_From_Symb@SPACEG: ";

void fail(const std::string& msg) { Set_Error_Flag(1, msg); }

// Position of the axis name in the text, npos when absent. An indexed name
// (x1, a1) followed by a digit is part of a longer name (x10) and does not
// count.
std::size_t find_name(const std::string& text, const std::string& name, bool indexed) {
    std::size_t p = text.find(name);
    while (p != std::string::npos && indexed && p + name.size() < text.size() &&
           text[p + name.size()] >= '0' && text[p + name.size()] <= '9')
        p = text.find(name, p + 1);
    return p;
}

// A whole text as an optionally signed integer of 32 bits.
bool read_int32(const std::string& s, int32_t& out) {
    std::size_t k = 0;
    bool neg = false;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) neg = s[k++] == '-';
    if (k == s.size()) return false;
    int64_t v = 0;
    for (; k < s.size(); ++k) {
        if (s[k] < '0' || s[k] > '9') return false;
        v = v * 10 + (s[k] - '0');
        if (v > 2147483648LL) return false;
    }
    if (neg) v = -v;
    if (v > INT32_MAX || v < INT32_MIN) return false;
    out = static_cast<int32_t>(v);
    return true;
}

// An integer or a fraction p/q (q not zero), kept unreduced.
bool rule_f(const std::string& text, RATIONAL& r) {
    const std::string s = Without_Blanks(text);
    const std::size_t slash = s.find('/');
    int32_t n = 0, d = 1;
    if (slash == std::string::npos) {
        if (!read_int32(s, n)) return false;
    } else {
        if (!read_int32(s.substr(0, slash), n) || !read_int32(s.substr(slash + 1), d) || d == 0) return false;
    }
    r = Rational_Set_Int(n, d);
    return true;
}

// Free-format integer (the time-reversal component).
bool free_int(std::string_view text, int32_t& v) {
    if (Is_Blank(text)) return false;
    int32_t x = 0;
    if (!List_Read(text, x).ok()) return false;
    v = x;
    return true;
}

// 1-based positions of every comma of the text. A double quote has no
// meaning in a symbol, so a quoted stretch is not passed over: the same
// count gives the dimension and the component bounds.
std::vector<int32_t> comma_positions(std::string_view w) {
    std::vector<int32_t> pos;
    for (std::size_t k = 0; k < w.size(); ++k)
        if (w[k] == ',') pos.push_back(static_cast<int32_t>(k + 1));
    return pos;
}

// The terms of one component: each starts at a sign (or at the start) and
// runs to the next sign; a trailing sign is dropped. The sign of an exponent
// (1e-3: an E or D after a digit, where no axis name is that letter) opens
// no term: the term is refused whole, never read as 1e and -3.
std::vector<std::string> split_terms(const std::string& comp, const char* const* names, int count) {
    std::vector<std::string> terms;
    if (comp.empty()) return terms;
    auto exponent_letter = [&](char c) {
        if (c != 'e' && c != 'E' && c != 'd' && c != 'D') return false;
        for (int k = 0; k < count; ++k)
            if (names[k][0] == c && names[k][1] == '\0') return false;
        return true;
    };
    std::vector<std::size_t> signs;
    for (std::size_t k = 0; k < comp.size(); ++k)
        if ((comp[k] == '+' || comp[k] == '-') &&
            !(k >= 2 && exponent_letter(comp[k - 1]) && comp[k - 2] >= '0' && comp[k - 2] <= '9'))
            signs.push_back(k);
    if (signs.empty()) {
        terms.push_back(comp);
        return terms;
    }
    if (signs[0] > 0) terms.push_back(comp.substr(0, signs[0]));
    for (std::size_t s = 0; s < signs.size(); ++s) {
        const std::size_t a = signs[s];
        const std::size_t b = s + 1 < signs.size() ? signs[s + 1] : comp.size();
        if (s + 1 == signs.size() && a + 1 == comp.size()) break;  // trailing sign
        terms.push_back(comp.substr(a, b - a));
    }
    return terms;
}

// Whether two digits stand on either side of blanks ("1 2", "x/2 2"): with
// the blanks taken out they were read as one number.
bool digits_across_blank(std::string_view text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9' || text[i + 1] != ' ') continue;
        std::size_t k = i + 1;
        while (k < text.size() && text[k] == ' ') ++k;
        if (k < text.size() && text[k] >= '0' && text[k] <= '9') return true;
    }
    return false;
}

// The 8-character field of one element in the print of a singular matrix.
std::string element_field(const RATIONAL& e) {
    std::string s = std::string(Trim_Right(Rational_String(e))) + " ";
    if (s.size() >= 8) return s.substr(0, 8);
    return std::string(8 - s.size(), ' ') + s;
}

// The usual operator symbol read at once: "x,y,z" notation for a 4 x 4
// matrix, components of terms [sign][digits]x|y|z and [sign]digits[/digits],
// and optionally ",+1", ",1" or ",-1" for the time reversal. Gives what the
// general reading below gives for such a symbol; false (nothing written) for
// any other text, and for a singular matrix, which that reading reports.
bool read_usual_symbol(std::string_view raw, Mat_View<RATIONAL> mat, int32_t* time_inv) {
    if (mat.rows() != 4 || mat.cols() != 4) return false;
    char w[128];
    std::size_t n = 0;
    for (char c : raw) {
        if (c == ' ') continue;
        const bool allowed = (c >= '0' && c <= '9') || c == 'x' || c == 'y' || c == 'z' || c == '+' || c == '-' ||
                             c == '/' || c == ',';
        if (!allowed || n == sizeof w) return false;
        w[n++] = c;
    }
    if (raw.find("x2") != std::string_view::npos) return false;
    const std::string_view text(w, n);
    std::size_t comma[3];
    int ncommas = 0;
    for (std::size_t k = 0; k < n; ++k)
        if (text[k] == ',') {
            if (ncommas == 3) return false;
            comma[ncommas++] = k;
        }
    if (ncommas < 2) return false;
    int32_t tr = 1;
    std::string_view head = text;
    if (ncommas == 3) {
        const std::string_view last = text.substr(comma[2] + 1);
        if (last == "-1")
            tr = -1;
        else if (last != "1" && last != "+1")
            return false;
        head = text.substr(0, comma[2]);
    }
    for (const char* name : {"x", "y", "z"})
        if (head.find(name) == std::string_view::npos) return false;

    RATIONAL m[4][4];
    bool seen[3][4] = {};
    for (int row = 0; row < 3; ++row) {
        const std::size_t from = row == 0 ? 0 : comma[row - 1] + 1;
        const std::size_t to = row < 2 ? comma[row] : (ncommas == 3 ? comma[2] : n);
        std::size_t k = from;
        if (k == to) return false;
        while (k < to) {
            // [sign][digits](axis | /digits)
            bool neg = false;
            const bool signed_term = text[k] == '+' || text[k] == '-';
            if (signed_term) neg = text[k++] == '-';
            else if (k != from) return false;
            int64_t v = 0;
            int digits = 0;
            while (k < to && text[k] >= '0' && text[k] <= '9') {
                v = v * 10 + (text[k++] - '0');
                if (++digits > 9) return false;
            }
            int col = 3;
            int64_t den = 1;
            if (k < to && (text[k] == 'x' || text[k] == 'y' || text[k] == 'z')) {
                col = text[k++] - 'x';
                if (digits == 0) v = 1;
            } else {
                if (digits == 0) return false;
                if (k < to && text[k] == '/') {
                    ++k;
                    den = 0;
                    int ddigits = 0;
                    while (k < to && text[k] >= '0' && text[k] <= '9') {
                        den = den * 10 + (text[k++] - '0');
                        if (++ddigits > 9) return false;
                    }
                    if (ddigits == 0 || den == 0) return false;
                }
            }
            if (k < to && text[k] != '+' && text[k] != '-') return false;
            if (k + 1 == to) return false;  // a sign at the end
            const RATIONAL value{neg ? -v : v, den};
            if (seen[row][col])
                m[row][col] = Rational_Add(m[row][col], value);
            else
                m[row][col] = value;
            seen[row][col] = true;
        }
    }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) mat(i + 1, j + 1) = i < 3 ? m[i][j] : RATIONAL{j == 3 ? 1 : 0, 1};
    Reduce_Translation_Column(mat);
    if (Rational_Determinant(mat).numerator == 0) return false;
    if (time_inv) *time_inv = tr;
    return true;
}

}  // namespace

void Get_Mat_From_Symb(std::string_view symb, Mat_View<RATIONAL> mat, int32_t* time_inv) {
    const int d = mat.rows();
    Clear_Error();
    if (mat.cols() != d) {
        fail(std::string(Prefix) + "Error in the dimension of the symbol operator: the matrix is not square");
        return;
    }
    const std::string raw(symb);
    const std::string input(Trim_Right(symb));
    // A number is read whole: digits apart are no number ("1 2" was 12).
    if (digits_across_blank(symb)) {
        fail(std::string(Prefix) + "Error in the symbol of the operator (digits across a blank): " + input);
        return;
    }
    if (read_usual_symbol(symb, mat, time_inv)) return;

    // notation
    const char* const* names = Names_Xyz;
    bool setting = false, indexed = false;
    if (raw.find("x2") != std::string::npos) {
        names = Names_X1;
        indexed = true;
    }
    if (raw.find("b") != std::string::npos) {
        names = Names_Abc;
        setting = true;
        indexed = false;
    } else if (raw.find("a1") != std::string::npos) {
        names = Names_A1;
        setting = true;
        indexed = true;
    }

    for (int i = 1; i <= d; ++i)
        for (int j = 1; j <= d; ++j) mat(i, j) = Rational_Set_Int(0, 1);

    std::string w;
    if (setting) {
        const std::size_t semi = raw.find(';');
        if (semi == std::string::npos) {
            fail(std::string(Prefix) + "Error in a,b,c,..;0,0,... notation: " + input);
            return;
        }
        const std::string origin = Without_Blanks(raw.substr(semi + 1) + ",0");
        const std::vector<int32_t> oc = comma_positions(origin);
        if (static_cast<int>(oc.size()) != d - 1) {
            fail(std::string(Prefix) + "Error transformation symbol: " + input);
            return;
        }
        std::size_t start = 0;
        for (int i = 1; i <= d - 1; ++i) {
            const std::size_t end = static_cast<std::size_t>(oc[static_cast<std::size_t>(i - 1)] - 1);
            RATIONAL r;
            if (!rule_f(origin.substr(start, end - start), r)) {
                fail(std::string(Prefix) + "Error in the symbol of the operator: " + input);
                return;
            }
            mat(i, d) = r;
            start = end + 1;
        }
        w = Without_Blanks(raw.substr(0, semi) + ",1");
    } else {
        w = Without_Blanks(raw);
    }

    if (w.find('"') != std::string::npos) {
        fail(std::string(Prefix) + "Error in the symbol of the operator: " + input);
        return;
    }
    if (w.find('=') != std::string::npos) {
        fail(std::string(Prefix) + "Error in the symbol of the operator: symbol '=' is forbidden!");
        return;
    }
    if (w.find(';') != std::string::npos) {
        fail(std::string(Prefix) + "Error in the symbol of the operator: symbol ';' is forbidden!");
        return;
    }
    if (w.find('.') != std::string::npos) {
        fail(std::string(Prefix) + "Error in the symbol of the operator: symbol '.' is forbidden!");
        return;
    }

    std::vector<int32_t> commas = comma_positions(w);
    const int n = static_cast<int>(commas.size());
    auto dimension_error = [&]() {
        fail(std::string(Prefix) + "Error in the dimension of the symbol operator: " + std::string(Trim_Right(w)) +
             Fmt_I(n, 3) + Fmt_I(d - 1, 3) + " for n_commas and dimension");
    };
    // at most ten axis names, and at least one
    if (d < 2 || d > 11) {
        dimension_error();
        return;
    }
    if (n == d - 1) {
        const std::string head = w.substr(0, static_cast<std::size_t>(commas.back() - 1));
        for (int k = 0; k < d - 1; ++k)
            if (find_name(head, names[k], indexed) == std::string::npos) {
                fail("Get_Mat_From_Symb_Op@SPACEG: Error in the symbol of the operator: Missing ( " +
                     std::string(names[k]) + " ) => Symbol:" + std::string(Trim_Right(w)));
                return;
            }
    } else if (n == d - 2) {
        for (int k = 0; k < d - 1; ++k)
            if (find_name(w, names[k], indexed) == std::string::npos) {
                fail(std::string(Prefix) + "Error in the symbol of the operator: Missing ( " + std::string(names[k]) +
                     " ) => Symbol:" + std::string(Trim_Right(w)));
                return;
            }
        w += ",1";
        commas = comma_positions(w);
    } else {
        dimension_error();
        return;
    }

    // time reversal: the component after the last comma, +1 or -1; a text
    // that is not an integer is ignored (+1)
    int32_t tr = 1;
    const std::string last = w.substr(static_cast<std::size_t>(commas.back()));
    if (free_int(last, tr) && tr != 1 && tr != -1) {
        fail(std::string(Prefix) + "Error in the time reversal of the operator (+1 or -1 expected): " +
             std::string(Trim_Right(w)));
        return;
    }
    if (time_inv) *time_inv = tr;
    mat(d, d) = Rational_Set_Int(1, 1);

    // components, terms and their coefficients; terms that address the same
    // element add up
    std::size_t start = 0;
    for (int j = 1; j <= d - 1; ++j) {
        const std::size_t end = static_cast<std::size_t>(commas[static_cast<std::size_t>(j - 1)] - 1);
        const std::string comp = w.substr(start, end - start);
        start = end + 1;
        // A basis vector ends in a term ("c+" was read as c).
        if (setting && !comp.empty() && (comp.back() == '+' || comp.back() == '-')) {
            fail(std::string(Prefix) + "Error in the symbol of the operator (a sign with no term after it): " + input);
            return;
        }
        bool seen[12] = {};
        for (const std::string& term : split_terms(comp, names, d - 1)) {
            int axis = 0;
            std::size_t p = std::string::npos;
            for (int k = 0; k < d - 1 && axis == 0; ++k) {
                p = find_name(term, names[k], indexed);
                if (p != std::string::npos) axis = k + 1;
            }
            std::string text;
            int col = d;
            if (axis > 0) {
                col = axis;
                const std::string before = term.substr(0, p);
                const std::string after = term.substr(p + std::string(names[axis - 1]).size());
                // Digits after the name are no part of its coefficient
                // ("2x1" read as 21x).
                if (!after.empty() && after[0] >= '0' && after[0] <= '9') {
                    fail(std::string(Prefix) + "Error in the symbol of the operator (digits after an axis name): " +
                         input);
                    return;
                }
                if (p == 0)
                    text = "1" + after;
                else if (before.back() == '+' || before.back() == '-')
                    text = before + "1" + after;
                else
                    text = before + after;
            } else if (setting) {
                // A basis vector holds no translation: the term took the
                // place of the origin's component ("c+1/2" moved the origin).
                fail(std::string(Prefix) +
                     "Error in the symbol of the operator (a term of a basis vector without an axis name): " + input);
                return;
            } else {
                text = term;
            }
            RATIONAL v;
            if (!rule_f(text, v)) {
                fail(std::string(Prefix) + "Error in the symbol of the operator: " + input);
                return;
            }
            if (seen[col])
                mat(j, col) = Rational_Add(mat(j, col), v);
            else
                mat(j, col) = v;
            seen[col] = true;
        }
    }

    if (setting) {
        for (int i = 1; i <= d - 1; ++i)
            for (int j = i + 1; j <= d - 1; ++j) std::swap(mat(i, j), mat(j, i));
    } else {
        Reduce_Translation_Column(mat);
    }

    const RATIONAL det = Rational_Determinant(mat);
    if (det.numerator == 0) {
        for (int i = 1; i <= d; ++i) {
            std::string line;
            for (int j = 1; j <= d; ++j) line += element_field(mat(i, j));
            line += "\n";
            std::fputs(line.c_str(), stdout);
        }
        std::fflush(stdout);
        fail(std::string(Prefix) + "The matrix of the operator is singular! -> det=" +
             std::string(Trim_Right(Rational_String(det))));
    }
}

int32_t Get_Dimension_From_Symb(std::string_view symb) {
    // The usual forms at once: a last component that is a time reversal
    // ("1", "+1", "-1") or starts with an axis name x, y or z, signed or not
    // (which no list-directed integer can be).
    {
        const std::string_view t = Trim_Right(symb);
        const std::size_t last_comma = t.rfind(',');
        if (last_comma != std::string_view::npos) {
            const std::string_view last = Trim_Left(t.substr(last_comma + 1));
            const bool reversal = last == "1" || last == "+1" || last == "-1";
            const std::string_view name = !last.empty() && (last.front() == '+' || last.front() == '-') ? last.substr(1) : last;
            const bool axis = !name.empty() && (name.front() == 'x' || name.front() == 'y' || name.front() == 'z');
            if (reversal || axis) {
                const int32_t n = static_cast<int32_t>(std::count(t.begin(), t.end(), ','));
                return reversal ? n + 1 : n + 2;
            }
        }
    }
    const std::vector<int32_t> pos = comma_positions(Trim_Right(symb));
    const int32_t n = static_cast<int32_t>(pos.size());
    if (n == 0) return 0;
    const std::string_view last = symb.substr(static_cast<std::size_t>(pos[static_cast<std::size_t>(n - 1)]));
    int32_t v = 0;
    return free_int(last, v) ? n + 1 : n + 2;
}

SYMM_OPER_TYPE Get_Op_From_Symb(std::string_view symb) {
    SYMM_OPER_TYPE op;
    const int d = Get_Dimension_From_Symb(symb);
    op.mat = Rational_Matrix(d, d);
    Get_Mat_From_Symb(symb, op.mat, &op.time_inv);
    if (op.mat.rows() >= 3) {
        const RATIONAL det = Rational_Determinant(op.mat.view().block(1, 1, 3, 3));
        op.dt = Rational_Nint(det);
    } else {
        op.dt = 0;
    }
    return op;
}

std::string Inverse_Setting_Symbol(std::string_view setting, int32_t d) {
    const std::string copy(setting);
    Rational_Matrix m(d, d);
    Get_Mat_From_Symb(setting, m);
    if (Lib_Error.ierr != 0) return copy;
    const Rational_Matrix inv = Rational_Inverse_Matrix(m);
    if (Lib_Error.ierr != 0) return copy;
    return Get_Symb_From_Mat(inv, "abc");
}

}  // namespace vtlo
