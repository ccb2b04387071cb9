// Magnetic operator texts written and read, symmetry codes, the equivalent
// texts of an operator in a group and products of operator texts.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/crystallographic_symmetry/vtlo_legacy_symmetry_symbols.h"
#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/foundation/vtlo_vector_math.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_listread.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

// Converts magnetic and ordinary symmetry operators between text and integer rotation plus
// translation, and builds new texts from group operators and products. The writers and readers
// lean on helpers that turn a rotation and translation into x,y,z text and back, so the functions
// here mostly assemble, split or compare such pieces. Reading failures go into a symmetry error
// state shared by the whole module, which is why several functions clear, save or restore it
// around a read. Translations in symmetry codes are stored as digits offset by 5.
std::string Cut(std::string s, std::size_t n) {
    if (s.size() > n) s.resize(n);
    return s;
}

// Empty components of a comma-separated text become "0": a leading comma,
// a trailing comma (a blank text too) and the first ",,". The text is kept
// whole: a position part longer than 40 characters (-3x-2y+2z+17/20,...)
// is the caller's to refuse or cut, never cut here inside a component.
std::string Fill_Empty_Components(std::string s) {
    // Trailing blanks go first so that a comma followed only by blanks counts as a trailing one.
    // The leading "0" is added before the last comma is looked up, so "," becomes "0," and then
    // "0,0".
    s = std::string(vtlo::Trim_Right(s));
    if (!s.empty() && s[0] == ',') s = "0" + s;
    const std::size_t last_comma = s.rfind(',');
    if (s.empty() || (last_comma != std::string::npos && last_comma + 1 == s.size())) s += "0";
    const std::size_t pair = s.find(",,");
    if (pair != std::string::npos) s = s.substr(0, pair + 1) + "0" + s.substr(pair + 1);
    return s;
}

}  // namespace

// Writes the position part from rotation and translation, and the moment part from moment_rotation
// with a null translation, its x, y, z renamed u, v, w.
void Legacy_Magnetic_Op_String(const Legacy_Rot& rotation, const Legacy_Rot& moment_rotation,
                               const Legacy_Tr& translation, vtlo::Fixed_String& text, std::optional<bool> mxmymz,
                               int32_t* time_reversal) {
    // (each component is at most 30 characters: the texts hold them whole)
    vtlo::Fixed_String pos(132);
    vtlo::Fixed_String mom(132);
    Legacy_Op_String(rotation, translation, pos);
    Legacy_Op_String(moment_rotation, Legacy_Tr{}, mom);
    std::string m(mom.Trimmed());
    for (char& c : m) {
        if (c == 'x') c = 'u';
        else if (c == 'y') c = 'v';
        else if (c == 'z') c = 'w';
    }
    const std::string p(vtlo::Trim_Right(Legacy_Pack_String(Fill_Empty_Components(pos.Str()))));
    m = std::string(vtlo::Trim_Right(Legacy_Pack_String(Fill_Empty_Components(m))));

    // The time reversal is deduced, not passed in: it is +1 when moment_rotation equals the
    // determinant times rotation in all nine entries, and -1 for anything else. For -x,-y,-z the
    // determinant is -1 and the product is the identity, so u,v,w gives +1 and -u,-v,-w gives -1.
    const int32_t d = Legacy_Triple_Product_I(rotation);
    bool same = true;
    for (std::size_t k = 0; k < 9; ++k)
        if (d * rotation.e[k] - moment_rotation.e[k] != 0) same = false;
    const std::string sign = same ? "+1" : "-1";

    // The form depends on whether mxmymz is given at all, not on its value: a given false also
    // takes the mx, my, mz form.
    if (!mxmymz) {
        text = "(" + p + ";" + m + ")";
    } else {
        std::string longer;
        for (char c : m) {
            if (c == 'u') longer += "mx";
            else if (c == 'v') longer += "my";
            else if (c == 'w') longer += "mz";
            else longer += c;
        }
        text = p + " " + Cut(longer, 40) + " " + sign;
    }
    if (time_reversal) *time_reversal = same ? 1 : -1;
}

// Reads a moment operator such as "msym -v,u-v,w,+1": the last comma splits off the phase, here 1,
// and the three fields before it fill the rows (0,-1,0), (1,-1,0), (0,0,1). Indices are 1-based.
// Without a comma the moment part is empty and the first row reports a blank field.
void Legacy_Read_Msym(std::string_view text, Legacy_Rot& rot, float& phas, std::optional<bool> check) {
    Legacy_Clear_Symmetry_Error();
    const std::string copy = Legacy_Lower_Case(vtlo::Trim_Left(text));
    const std::size_t comma = copy.rfind(',');
    const int64_t c = comma == std::string::npos ? 0 : static_cast<int64_t>(comma) + 1;  // 1-based, 0 none
    phas = 0.0f;
    {
        float value = 0.0f;
        if (vtlo::List_Read(std::string_view(copy).substr(static_cast<std::size_t>(c)), value).ok()) phas = value;
    }
    rot = Legacy_Rot{};
    int64_t start = 1;
    // Skips the four-letter keyword and the one character after it.
    if (copy.rfind("msym", 0) == 0 || copy.rfind("dsym", 0) == 0) start = 6;
    const int64_t end = c - 1;  // last character of the moment part
    const std::string whole(text);
    for (int row = 1; row <= 3; ++row) {
        if (start > end) {
            Legacy_Set_Symmetry_Error(" Blank operator field " + whole);
            return;
        }
        int32_t sign = 1;
        bool seen = false;
        int64_t k = start;
        for (; k <= end; ++k) {
            const char ch = copy[static_cast<std::size_t>(k - 1)];
            if (ch == ' ') continue;
            if (ch == ',' || ch == '*') break;
            // A lone sign also counts as content, so such a field passes as not blank but leaves
            // its row zero; the optional determinant test can catch that.
            seen = true;
            if (ch == '+') {
                sign = 1;
            } else if (ch == '-') {
                sign = -1;
            } else if (ch == 'u' || ch == 'v' || ch == 'w') {
                rot(row, ch - 'u' + 1) = sign;
                // The sign holds for one letter only, so in "-u v" the v is positive.
                sign = 1;
            } else {
                Legacy_Set_Symmetry_Error(std::string(" Invalid character... ") + ch + " in Sym. Op.");
                return;
            }
        }
        if (!seen) {
            Legacy_Set_Symmetry_Error(" Blank operator field " + whole);
            return;
        }
        start = k + 1;
    }
    if (check.value_or(false) && Legacy_Triple_Product_I(rot) == 0)
        Legacy_Set_Symmetry_Error(" The above operator is wrong " + whole);
}

// Reads codes such as "_3.564": operator 3 with translation (0,1,-1), each digit less 5. A blank
// text means operator 1 without translation, and n = 0 signals a number that could not be read.
// The underscore may be absent.
void Legacy_Read_Symmetry_Code(std::string_view text, int32_t& n, Legacy_Tr& t) {
    n = 1;
    t = Legacy_Tr{};
    const std::string_view left = vtlo::Trim_Left(text);
    if (vtlo::Trim_Right(left).empty()) return;
    const std::string work(vtlo::Trim_Right(left.substr(0, left.size() < 20 ? left.size() : 20)));
    const std::size_t under = work.find('_');
    const std::size_t a = under == std::string::npos ? 0 : under + 1;  // 1-based
    const std::size_t dot = work.find('.');
    const std::size_t b = dot == std::string::npos ? work.size() + 1 : dot + 1;
    int32_t number = 0;
    const std::string number_text = b > a + 1 ? work.substr(a, b - a - 1) : std::string();
    if (!vtlo::List_Read(number_text, number).ok()) {
        n = 0;
        return;
    }
    n = number;
    if (dot == std::string::npos) return;
    int32_t k = 0;
    if (!vtlo::List_Read(std::string_view(work).substr(b), k).ok()) {
        n = 0;
        return;
    }
    t = {static_cast<float>(k / 100 - 5), static_cast<float>((k % 100) / 10 - 5), static_cast<float>(k % 10 - 5)};
}

void Legacy_Symmetry_Code(int32_t number, const Legacy_Tr& translation, vtlo::Fixed_String& code) {
    code.Clear();
    if (number < 1) return;
    std::string s = "_" + std::string(vtlo::Trim_Both(vtlo::Fmt("(i3)", number)));
    int32_t digit[3];
    bool all_five = true;
    for (int i = 0; i < 3; ++i) {
        const float v = std::round(translation[static_cast<std::size_t>(i)]);
        // The size test keeps the conversion to integer defined; a huge or NaN component becomes
        // 1000, which cannot pass for the null digit 5.
        digit[i] = std::fabs(v) < 1.0e6f ? static_cast<int32_t>(v) + 5 : 1000;
        if (digit[i] != 5) all_five = false;
    }
    if (all_five) {
        // The identity without translation leaves the code blank, which Legacy_Read_Symmetry_Code
        // reads back as operator 1.
        if (s != "_1") code = s;
        return;
    }
    s += ".";
    for (int32_t d : digit) s += vtlo::Fmt("(i1)", d);
    code = s;
}

// Lists op_text itself first, then its product with each further group operator, skipping those
// whose text is already listed, directly or after a centring shift.
void Legacy_Equivalent_Op_Texts(const SPACE_GROUP_TYPE& spg, std::string_view op_text, int32_t& count,
                                vtlo::Fixed_String_Array& list) {
    for (auto& e : list) e.Clear();
    count = 0;
    if (vtlo::Trim_Right(op_text).empty()) return;
    const int32_t cap = static_cast<int32_t>(list.Size());
    if (cap < 1) return;
    count = 1;
    list(1) = vtlo::Trim_Left(op_text);
    Legacy_Rot r0{};
    Legacy_Tr t0{};
    Legacy_Read_Xsym(op_text, 1, r0, &t0);
    Legacy_Clear_Symmetry_Error();
    // Dividing by the number of lattice points leaves the operators without centring; the floor of
    // 1 avoids division by zero.
    const int32_t nlat = spg.num_lat > 0 ? spg.num_lat : 1;
    int32_t m = spg.multip / nlat;
    if (m > spg.symop.Size()) m = spg.symop.Size();
    if (m < 2) return;
    // Brings a translation of -10 or more into [0,1): -0.25 becomes 9.75, then 0.75.
    auto reduce = [](float x) { return (x + 10.0f) - std::trunc(x + 10.0f); };
    auto text_of = [](const Legacy_Rot& r, const Legacy_Tr& t) {
        vtlo::Col_Mat3<float> rf;
        for (std::size_t k = 0; k < 9; ++k) rf.e[k] = static_cast<float>(r.e[k]);
        vtlo::Fixed_String s(40);
        Legacy_Real_Op_String(rf, t, s);
        return std::string(s.Trimmed());
    };
    // The candidate is first held at the list's element length, so a text that was cut on storing
    // still matches itself.
    auto listed = [&](const std::string& s) {
        for (int32_t k = 1; k <= count; ++k)
            if (list(static_cast<std::size_t>(k)).Trimmed() ==
                vtlo::Trim_Right(vtlo::Fixed_String(list.Element_Length(), s).View()))
                return true;
        return false;
    };
    const int32_t ncols = spg.lat_tr.Allocated() ? spg.lat_tr.Cols() : 0;
    for (int32_t g = 2; g <= m; ++g) {
        const SYM_OPER_TYPE& op = spg.symop(g);
        Legacy_Rot r{};
        Legacy_Tr t{};
        for (int i = 1; i <= 3; ++i) {
            float s = op.tr[static_cast<std::size_t>(i - 1)];
            for (int j = 1; j <= 3; ++j) {
                // in double and held to 32 bits: a group read from a damaged
                // file may hold rotation entries of any size
                double v = 0.0;
                for (int k = 1; k <= 3; ++k) v += static_cast<double>(op.rot(i, k)) * static_cast<double>(r0(k, j));
                r(i, j) = static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
                s += static_cast<float>(op.rot(i, j)) * t0[static_cast<std::size_t>(j - 1)];
            }
            t[static_cast<std::size_t>(i - 1)] = reduce(s);
        }
        const std::string text = text_of(r, t);
        bool duplicate = listed(text);
        // Starts at column 2, since the unshifted text was tested just above.
        for (int32_t c = 2; !duplicate && c <= spg.num_lat && c <= ncols; ++c) {
            Legacy_Tr tc{};
            for (int i = 1; i <= 3; ++i)
                tc[static_cast<std::size_t>(i - 1)] = reduce(t[static_cast<std::size_t>(i - 1)] + spg.lat_tr(i, c));
            duplicate = listed(text_of(r, tc));
        }
        // Once the list is full, further texts are dropped and count stays at the capacity.
        if (duplicate || count >= cap) continue;
        ++count;
        list(static_cast<std::size_t>(count)) = text;
    }
}

// Forms first times second, so second acts first: the rotation is r1 r2 and the translation t1 +
// r1 t2. For -x,-y,z+1/2 and x+1/2,y,z the translation is (-1/2,0,1/2) before reduction, which
// happens unless reduce is false.
void Legacy_Op_Product_Text(std::string_view first, std::string_view second, vtlo::Fixed_String& product,
                            std::optional<bool> reduce) {
    Legacy_Rot r1{}, r2{};
    Legacy_Tr t1{}, t2{};
    Legacy_Read_Xsym(first, 1, r1, &t1);
    // Both reads report through the same error state, so the first outcome is saved and restored
    // if only the first text failed; if both failed, the second message stands.
    const bool first_failed = legacy_symm_error;
    const vtlo::Fixed_String first_message = legacy_symm_error_mess;
    Legacy_Read_Xsym(second, 1, r2, &t2);
    if (first_failed && !legacy_symm_error) Legacy_Set_Symmetry_Error(first_message.View());
    Legacy_Rot r{};
    Legacy_Tr t{};
    for (int i = 1; i <= 3; ++i) {
        float s = t1[static_cast<std::size_t>(i - 1)];
        for (int j = 1; j <= 3; ++j) {
            s += static_cast<float>(r1(i, j)) * t2[static_cast<std::size_t>(j - 1)];
            int32_t v = 0;
            for (int k = 1; k <= 3; ++k) v += r1(i, k) * r2(k, j);
            r(i, j) = v;
        }
        t[static_cast<std::size_t>(i - 1)] = s;
    }
    if (reduce.value_or(true)) t = Legacy_Reduce_Mod_Lattice(t);
    Legacy_Op_String(r, t, product);
}

void Legacy_Symmetry_Symbol_Op(const SYM_OPER_TYPE& op, vtlo::Fixed_String& symbol) {
    Legacy_Symmetry_Element_Symbol(op.rot, op.tr, symbol);
}

void Legacy_Symmetry_Symbol_Text(std::string_view op_text, vtlo::Fixed_String& symbol) {
    Legacy_Rot r{};
    Legacy_Tr t{};
    Legacy_Read_Xsym(op_text, 1, r, &t);
    Legacy_Symmetry_Element_Symbol(r, t, symbol);
}

}  // namespace vtlo_legacy
