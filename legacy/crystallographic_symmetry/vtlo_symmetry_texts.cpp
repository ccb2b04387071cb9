// Operator texts: the reader, the integer and real writers, basis-change and
// translation texts, and the generator test.
#include <cmath>
#include <string>

#include "legacy/crystallographic_symmetry/vtlo_crystallographic_symmetry.h"
#include "legacy/crystallographic_symmetry/vtlo_symmetry_internal.h"
#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/foundation/vtlo_vector_math.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

// The fraction text of x in a field of len characters, without trailing blanks.
std::string Fraction(float x, std::size_t len) {
    vtlo::Fixed_String f(len);
    Legacy_Fraction_String(x, f);
    return std::string(vtlo::Trim_Right(f.View()));
}

int Digits(long n) {
    int d = 1;
    while (n >= 10) {
        n /= 10;
        ++d;
    }
    return d;
}

// The translation part of an operator text: the fraction text of x, where
// that is a decimal (no fraction up to 24ths) the fraction n/d of no more
// characters that is x, the smallest d first (79/80 for +0.9875, 31/32 for
// +0.9688, which read back as another translation), so that a text reads
// back as the operator it was written from and takes no more room than it
// must. A fraction is x when it is within a few units of single precision of
// it, or else, of a denominator below 1000 (fractions 1e-6 apart at least),
// within the 1.5e-6 that a translation formed from single-precision inputs
// (an origin of 10/3, a translation reduced into the cell as (x + 10) less
// its floor) keeps.
std::string Translation_Fraction(float x, std::size_t len) {
    const std::string s = Fraction(x, len);
    if (s.find('/') != std::string::npos || s.find('.') == std::string::npos || !std::isfinite(x)) return s;
    const double ax = std::fabs(static_cast<double>(x));
    const int room = static_cast<int>(s.size()) - 1;  // without the sign
    struct Pass {
        double tol;
        long max_den;
    };
    for (const Pass pass : {Pass{2.5e-7 * ax, 9999}, Pass{1.5e-6, 999}}) {
        for (long d = 25; d <= pass.max_den && Digits(d) + 2 <= room; ++d) {
            const double nd = std::nearbyint(ax * static_cast<double>(d));
            if (nd < 1.0) continue;
            if (nd > 1.0e6) break;
            const long n = static_cast<long>(nd);
            if (Digits(n) + 1 + Digits(d) > room) break;  // and so for every larger d
            if (std::fabs(nd / static_cast<double>(d) - ax) <= pass.tol)
                return std::string(x > 0.0f ? "+" : "-") + std::to_string(n) + "/" + std::to_string(d);
        }
    }
    return s;
}

}  // namespace

void Legacy_Read_Xsym(std::string_view text, int32_t istart, Legacy_Rot& rot, Legacy_Tr* tr,
                      std::optional<bool> check) {
    Legacy_Clear_Symmetry_Error();
    const int64_t L = static_cast<int64_t>(vtlo::Len_Trim(text));
    rot = Legacy_Rot{};
    if (tr) *tr = Legacy_Tr{};
    // A text is read whole or refused: a letter given twice in a component
    // (overwritten, "-z+3z" read as 3z), a number before a letter that is no
    // single digit ("12x", "0.5x", "1/2x"), a fraction of a letter ("x/2")
    // or a second constant ("x+1/2+1/4") would be read as something else.
    auto unread = [&](std::string_view what) {
        Legacy_Set_Symmetry_Error(std::string(what) + " in operator string: " + std::string(vtlo::Trim_Right(text)));
    };

    int64_t s = istart < 1 ? 1 : istart;
    for (int i = 1; i <= 3; ++i) {
        if (L < s) {
            if (tr) (*tr)[static_cast<std::size_t>(i - 1)] = 0.0f;
            Legacy_Set_Symmetry_Error(" Blank operator field");
            return;
        }
        int32_t sign = 1, multiplier = 1, const_sign = 1;
        float constant = 0.0f, numerator = 0.0f;
        int32_t denominator = 0, decimals = 0;
        bool slash = false, point = false, read = false;
        // The current term (since a sign or a letter): whether a number of
        // the constant was begun in it; whether a constant was begun in the
        // component; whether a sign waits for what it signs; the letters read.
        bool term_number = false, constant_read = false, sign_pending = false;
        bool letter_read[3] = {false, false, false};
        int64_t p = s;
        for (; p <= L; ++p) {
            const char c = text[static_cast<std::size_t>(p - 1)];
            if (c == ' ') continue;
            if (c == ',' || c == '*') break;
            read = true;
            int axis = 0;
            switch (c) {
                case 'x': case 'X': axis = 1; break;
                case 'y': case 'Y': axis = 2; break;
                case 'z': case 'Z': axis = 3; break;
                default: break;
            }
            if (axis != 0) {
                if (letter_read[axis - 1]) {
                    unread(std::string(" Axis letter ") + static_cast<char>(c | 0x20) + " repeated");
                    return;
                }
                if (term_number) {
                    unread(" Coefficient not read whole");
                    return;
                }
                letter_read[axis - 1] = true;
                rot(i, axis) = sign * multiplier;
                sign = 1;
                multiplier = 1;
                sign_pending = false;
                continue;
            }
            switch (c) {
                case '+':
                case '-':
                    sign = c == '+' ? 1 : -1;
                    term_number = false;
                    sign_pending = true;
                    continue;
                case '/':
                    if (!term_number || slash || point) {
                        unread(" Fraction not read whole");
                        return;
                    }
                    numerator = constant;
                    slash = true;
                    continue;
                case '.':
                    if (slash || point) {
                        unread(" Number not read whole");
                        return;
                    }
                    if (!term_number && constant_read) {
                        unread(" Second constant");
                        return;
                    }
                    point = true;
                    term_number = constant_read = true;
                    const_sign = sign;
                    sign_pending = false;
                    continue;
                default: break;
            }
            if (c >= '0' && c <= '9') {
                const int32_t d = c - '0';
                sign_pending = false;
                const char next = p < L ? text[static_cast<std::size_t>(p)] : ' ';
                if (next == 'x' || next == 'X' || next == 'y' || next == 'Y' || next == 'z' || next == 'Z') {
                    if (term_number) {
                        unread(" Coefficient not read whole");
                        return;
                    }
                    multiplier = d;
                    continue;
                }
                if (!term_number && constant_read) {
                    unread(" Second constant");
                    return;
                }
                const_sign = sign;
                term_number = constant_read = true;
                if (slash) {
                    // The denominator is the whole number after the slash.
                    if (denominator < 100000000) denominator = denominator * 10 + d;
                    if (denominator != 0) constant = numerator / static_cast<float>(denominator);
                } else if (point) {
                    ++decimals;
                    constant = constant + static_cast<float>(d) / std::pow(10.0f, static_cast<float>(decimals));
                } else {
                    constant = constant * 10.0f + static_cast<float>(d);
                }
                continue;
            }
            std::string msg = " Invalid character... ";
            msg += c;
            msg += " in operator string";
            Legacy_Set_Symmetry_Error(msg);
            return;
        }
        if (tr) (*tr)[static_cast<std::size_t>(i - 1)] = constant * static_cast<float>(const_sign);
        if (slash && denominator == 0 && read) {
            // A slash without a non-zero number after it divides by nothing.
            std::string msg = " The above operator is wrong: ";
            msg += text;
            Legacy_Set_Symmetry_Error(msg);
            return;
        }
        if (!read) {
            Legacy_Set_Symmetry_Error(" Blank operator field");
            return;
        }
        if (sign_pending) {
            unread(" Sign without a term");
            return;
        }
        s = p + 1;  // past the separator, or past the end of the text
    }

    if (check.value_or(true) && Legacy_Triple_Product_I(rot) == 0) {
        std::string msg = " The above operator is wrong: ";
        msg += text;
        Legacy_Set_Symmetry_Error(msg);
    }
}

namespace {

// One component of an integer matrix row with translation t, built in a
// working text of 30 characters.
std::string Row_Component(const Legacy_Rot& m, int i, float t) {
    static const char letters[3] = {'x', 'y', 'z'};
    std::string comp;
    for (int c = 1; c <= 3; ++c) {
        const int32_t v = m(i, c);
        const char letter = letters[c - 1];
        if (v == 1) {
            comp += '+';
            comp += letter;
        } else if (v == -1) {
            comp += '-';
            comp += letter;
        } else if (v != 0) {
            std::string num(vtlo::Trim_Right(Legacy_Pack_String(vtlo::Fmt_I(v, 3))));
            if (v > 0) num = "+" + num;
            comp += num;
            comp += letter;
        }
    }
    if (std::fabs(t) > 0.0002f) comp += Translation_Fraction(t, 30);
    if (comp.size() > 30) comp.resize(30);
    comp = std::string(vtlo::Trim_Right(Legacy_Pack_String(comp)));
    if (!comp.empty() && comp[0] == '+') comp.erase(0, 1);
    return comp;
}

}  // namespace

void Legacy_Op_String(const Legacy_Rot& rot, const Legacy_Tr& tr, vtlo::Fixed_String& text) {
    text = Row_Component(rot, 1, tr[0]) + "," + Row_Component(rot, 2, tr[1]) + "," + Row_Component(rot, 3, tr[2]);
}

void Legacy_Basis_Change_String(const Legacy_Rot& mat, const Legacy_Tr& origin, vtlo::Fixed_String& text,
                                bool matrix_first) {
    std::string matrix = Row_Component(mat, 1, 0.0f) + "," + Row_Component(mat, 2, 0.0f) + "," +
                         Row_Component(mat, 3, 0.0f);
    if (matrix.size() > 40) matrix.resize(40);
    for (char& c : matrix) {
        if (c == 'x') c = 'a';
        else if (c == 'y') c = 'b';
        else if (c == 'z') c = 'c';
    }
    std::string orig;
    for (float v : origin) orig += Fraction(v, 12) + ",";
    if (orig.size() > 40) orig.resize(40);
    if (!orig.empty() && orig.back() == ',') orig.back() = ';';
    for (char& c : orig)
        if (c == '+') c = ' ';
    orig = std::string(vtlo::Trim_Right(Legacy_Pack_String(orig)));
    if (!matrix_first) {
        text = "(" + orig + " " + matrix + ")";
    } else {
        if (!orig.empty() && orig.back() == ';') orig.pop_back();
        text = "(" + matrix + "; " + orig + ")";
    }
}

void Legacy_Translation_String(const Legacy_Tr& v, vtlo::Fixed_String& text) {
    std::string work;
    for (float c : v) work += Fraction(c, 12) + ",";
    if (work.size() > 40) work.resize(40);
    const std::size_t last = vtlo::Len_Trim(work);
    if (last > 0) work[last - 1] = ' ';
    for (char& c : work)
        if (c == '+') c = ' ';
    text = "(" + std::string(vtlo::Trim_Right(work)) + ")";
}

void Legacy_Real_Op_String(const vtlo::Col_Mat3<float>& m, const Legacy_Tr& t, vtlo::Fixed_String& text) {
    static const char letters[3] = {'x', 'y', 'z'};
    std::string out;
    for (int i = 1; i <= 3; ++i) {
        bool written = false;
        for (int j = 1; j <= 3; ++j) {
            const float v = m(i, j);
            if (!(std::fabs(v) > 0.0f)) continue;
            std::string s = Fraction(v, 20);
            if (std::fabs(std::fabs(v) - 1.0f) <= 0.0002f) {
                if (written) {
                    if (s.size() > 1 && s[1] == '1') s.erase(1, 1);
                } else if (s == "-1") {
                    s = "-";
                } else if (s == "+1") {
                    s.clear();
                }
            } else if (!written && !s.empty() && s[0] == '+') {
                s.erase(0, 1);
            }
            const std::size_t h = s.find('/');
            if (h != std::string::npos) {
                // A numerator of 1 gives way to the letter; a longer one stays whole.
                const bool unit = h >= 1 && s[h - 1] == '1' && (h == 1 || s[h - 2] == '+' || s[h - 2] == '-');
                if (unit) s[h - 1] = letters[j - 1];
                else s.insert(h, 1, letters[j - 1]);
            } else {
                s += letters[j - 1];
            }
            out += s;
            written = true;
        }
        const float c = t[static_cast<std::size_t>(i - 1)];
        if (std::fabs(c) <= 0.0002f && written) {
            if (i < 3) out += ", ";
        } else {
            std::string s = Translation_Fraction(c, 20);
            const float coef = std::fabs(m(i, 1)) + std::fabs(m(i, 2)) + std::fabs(m(i, 3));
            if (coef <= 0.0006f && !s.empty() && s[0] == '+') s.erase(0, 1);
            out += s;
            if (i < 3) out += ", ";
        }
    }
    if (out.size() > text.Length()) out.resize(text.Length());
    text = Legacy_Pack_String(out);
}

void Legacy_Generator_Element(std::string_view text, bool& ok, vtlo::Fixed_String* element) {
    ok = false;
    Legacy_Clear_Symmetry_Error();
    // One reading of the text: the operator reader's, the matrix a group is
    // built from (a text it cannot read whole is no generator).
    Legacy_Rot rot{};
    Legacy_Read_Xsym(text, 1, rot, nullptr, false);
    const bool unread = legacy_symm_error;
    const int32_t d = Legacy_Triple_Product_I(rot);
    if (element) {
        const int32_t t = Legacy_Trace_I(rot);
        const char* name = nullptr;
        if (d == -1) {
            switch (t) {
                case -3: name = "-1"; break;
                case -2: name = "-6"; break;
                case -1: name = "-4"; break;
                case 0: name = "-3"; break;
                case 1: name = "m or g"; break;
                default: break;
            }
        } else if (d == 1) {
            switch (t) {
                case -1: name = "2 or 21"; break;
                case 0: name = "3 or 31/32"; break;
                case 1: name = "4 or 41,42..."; break;
                case 2: name = "6 or 61,62,..."; break;
                case 3: name = "1"; break;
                default: break;
            }
        }
        if (name) *element = name;
        *element = std::string(element->Trimmed()) + "  [undet. loc.]";
    }
    if (unread) return;
    if (d != 1 && d != -1) {
        Legacy_Set_Symmetry_Error(
            "The matrix corresponding to a generator has a determinant with absolute value different of 1.0");
        return;
    }
    if (Legacy_Rotation_Order(rot) == 0) {
        Legacy_Set_Symmetry_Error("The matrix corresponding to a generator has no finite order");
        return;
    }
    ok = true;
}

}  // namespace vtlo_legacy
