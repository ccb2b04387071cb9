// Character predicates of Hermann-Mauguin symbols, their syntax check, the
// Laue-class and point-group lookups, and the lattice letter of a list of
// centring vectors.
#include <string>

#include "legacy/crystallographic_symmetry/vtlo_crystallographic_symmetry.h"
#include "legacy/crystallographic_symmetry/vtlo_symmetry_internal.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

// Trailing blanks are ignored but leading ones count: "A " matches "A", " A" does not.
bool One_Of(std::string_view text, std::initializer_list<std::string_view> set) {
    const std::string_view t = vtlo::Trim_Right(text);
    for (std::string_view s : set)
        if (t == s) return true;
    return false;
}

bool Rotation_Digit(char c) { return c >= '1' && c <= '6'; }
// Upper case only, so a symbol must be in capitals before its planes are recognised.
bool Plane_Letter(char c) {
    return c == 'A' || c == 'B' || c == 'C' || c == 'D' || c == 'M' || c == 'N';
}

// The first five characters of the left-adjusted symbol, blank-padded.
std::string Key5(std::string_view symbol) {
    std::string k(vtlo::Trim_Left(symbol).substr(0, 5));
    k.resize(5, ' ');
    return k;
}

// Returns the position counted from 1 of the first match, or 0 if there is none. The comparison is
// exact, case and padding included, so table entries must be five characters wide; a longer symbol
// is judged by its first five.
int32_t Lookup(std::string_view symbol, const vtlo::Fixed_String_Array& table) {
    const std::string key = Key5(symbol);
    for (std::size_t k = 1; k <= table.Size(); ++k)
        if (table(k).Str() == key) return static_cast<int32_t>(k);
    return 0;
}

}  // namespace

bool Legacy_Is_Rotation_Digit(std::string_view text) { return One_Of(text, {"1", "2", "3", "4", "5", "6"}); }
bool Legacy_Is_Plane_Letter(std::string_view text) { return One_Of(text, {"A", "B", "C", "D", "M", "N"}); }
bool Legacy_Is_Axis_Letter(std::string_view text) { return One_Of(text, {"x", "X", "y", "Y", "z", "Z"}); }
bool Legacy_Is_Digit(std::string_view text) {
    return std::string_view("0123456789").find(text) != std::string_view::npos;
}

// Takes three directions of four characters each and stops at the first rule broken, leaving its
// message in the module's error state. The order matters: later passes rely on the character set
// and on repeats having been refused already.
void Legacy_Check_HM_Syntax(const Legacy_HM_Directions& s) {
    Legacy_Clear_Symmetry_Error();
    static const std::string_view allowed = "123456ABCDMNP/- ";
    auto S = [&](int d, int p) { return s[static_cast<std::size_t>(d - 1)][static_cast<std::size_t>(p - 1)]; };
    for (int d = 1; d <= 3; ++d)
        for (int p = 1; p <= 4; ++p) {
            const char c = S(d, p);
            if (allowed.find(c) == std::string_view::npos) {
                Legacy_Set_Symmetry_Error(std::string(" The symbol: ") + c + " is not allowed");
                return;
            }
            // A 5 is refused only in first place, since further on it can be the subscript of a
            // screw axis, as in 65.
            if (c == '5' && p == 1) {
                Legacy_Set_Symmetry_Error(" The fivefold axis is not allowed");
                return;
            }
        }
    const std::string tail = std::string(1, '\r') + " within the same symmetry direction";
    for (int d = 1; d <= 3; ++d)
        for (int p = 1; p <= 3; ++p) {
            const char c = S(d, p);
            if (c == ' ') continue;
            // Looks at all later places, not just the next, so "2/2" is refused as well as "22";
            // blanks were skipped above because they may repeat.
            for (int q = p + 1; q <= 4; ++q)
                if (S(d, q) == c) {
                    Legacy_Set_Symmetry_Error(std::string(" The symbol: ") + c +
                                              " has been repeated within the same symmetry direction");
                    return;
                }
            // Only direct neighbours are compared, so "2M" is refused while "2/M" passes, the
            // slash standing between axis and plane.
            if (Rotation_Digit(c) && Plane_Letter(S(d, p + 1))) {
                Legacy_Set_Symmetry_Error(" A rotation axis cannot be immediately followed by a plane" + tail);
                return;
            }
            if (Plane_Letter(c) && Rotation_Digit(S(d, p + 1))) {
                Legacy_Set_Symmetry_Error(" A mirror plane cannot be immediately followed by a rotation axis" + tail);
                return;
            }
        }
    for (int d = 1; d <= 3; ++d) {
        int planes = 0;
        // Catches different plane letters in one direction, such as "MN"; equal ones were refused
        // as a repeat.
        for (int p = 1; p <= 4; ++p) planes += Plane_Letter(S(d, p)) ? 1 : 0;
        if (planes > 1) {
            Legacy_Set_Symmetry_Error(" There is more than one plane within the same symmetry direction");
            return;
        }
    }
    for (int d = 1; d <= 3; ++d) {
        int digits = 0;
        for (int p = 1; p <= 4; ++p) digits += Rotation_Digit(S(d, p)) ? 1 : 0;
        // A screw subscript must be smaller than its axis: "21" and "65" pass, "23" is refused.
        // Equal digits never get here, having failed the repeat check.
        if (digits > 1 && S(d, 1) < S(d, 2)) {
            Legacy_Set_Symmetry_Error(std::string(" Screw axis: ") + S(d, 1) + " " + S(d, 2) + " not allowed");
            return;
        }
    }
}

int32_t Legacy_Laue_Num(std::string_view symbol) {
    const int32_t k = Lookup(symbol, legacy_laue_class());
    // Positions 15 and 16 of the table share the numbers 13 and 14, so callers never receive 15 or
    // 16. These constants are tied to the order of the table and must change with it.
    if (k == 15) return 13;
    if (k == 16) return 14;
    return k;
}

int32_t Legacy_Point_Group_Num(std::string_view symbol) {
    const int32_t k = Lookup(symbol, legacy_point_group());
    // The same folding for three positions of the point-group table: 40, 41 and 42 are returned as
    // 36, 39 and 23. An unknown symbol stays 0.
    if (k == 40) return 36;
    if (k == 41) return 39;
    if (k == 42) return 23;
    return k;
}

// The zero vector is not expected among the n vectors: none means P, and more than three cannot be
// a conventional lattice and give Z.
void Legacy_Lattice_Symbol_From_Vectors(int32_t n, vtlo::Mat_View<const float> vectors, vtlo::Fixed_String& letter) {
    if (n > 3) {
        letter = "Z";
        return;
    }
    if (n <= 0) {
        letter = "P";
        return;
    }
    bool sel[5] = {};  // A B C I R
    // Never reads more columns than the view holds, even if n is larger.
    const int32_t m = n < vectors.cols() ? n : vectors.cols();
    for (int32_t j = 1; j <= m; ++j) {
        // Comparing whole twelfths avoids float equality: a half becomes 6.
        const Legacy_Vec3I v = Legacy_To_Twelfths({vectors(1, j), vectors(2, j), vectors(3, j)});
        int32_t hit = -1;
        for (int32_t p = 0; p < 6 && hit < 0; ++p)
            if (v == Legacy_Centring_Patterns[p].v) hit = p;
        // One vector that fits no pattern makes the whole lattice Z, whatever the others are.
        if (hit < 0) {
            letter = "Z";
            return;
        }
        // The last two patterns both set the R flag.
        sel[hit < 5 ? hit : 4] = true;
    }
    // Two face centrings imply the third: (0,6,6) + (6,0,6) = (6,6,12), which is (6,6,0) modulo
    // 12. Two flags are therefore enough for F.
    if ((sel[0] ? 1 : 0) + (sel[1] ? 1 : 0) + (sel[2] ? 1 : 0) >= 2) {
        letter = "F";
        return;
    }
    char l = 'P';
    static const char names[] = "ABCIR";
    for (int f = 0; f < 5; ++f)
        if (sel[f]) l = names[f];
    letter = std::string(1, l);
}

}  // namespace vtlo_legacy
