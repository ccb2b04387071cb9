// Writers over the point-operation tables: Seitz symbols of operators and of
// magnetic operators, symmetry-element symbols of rotations with their h
// numbers, the moment texts of rotations and operator lines.
#include <cmath>
#include <string>
#include <string_view>

#include "legacy/crystallographic_symmetry/vtlo_legacy_symmetry_symbols.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/runtime/vtlo_units.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

constexpr std::string_view try_rewrite = " Try to re-write your S.O. using a rotational part";
constexpr std::string_view cubic_group = " identical to a S.O. of the space group P m -3 m";
constexpr std::string_view hexagonal_group = " identical to a S.O. of the space group P 6/m m m";

// Writes s into text from position pos (1-based) as far as text reaches.
void Put(vtlo::Fixed_String& text, std::size_t pos, std::string_view s) {
    // Characters past the end of text are dropped, and those of text that s does not reach keep
    // their old value; nothing is padded with blanks.
    for (std::size_t k = 0; k < s.size(); ++k)
        if (pos + k <= text.Length()) text(pos + k) = s[k];
}

Legacy_Rot Negated(const Legacy_Rot& r) {
    Legacy_Rot n = r;
    for (int32_t& e : n.e) e = -e;
    return n;
}

// The row of the table of the given kind whose proper rotation is m (row n)
// or minus m (row n + half); 0 when none is.
int32_t Find_Row(const Legacy_Rot& m, bool hexagonal) {
    // Only the first half of the table is compared. The second half holds the negatives in the
    // same order, so a match with -m at row n means that m itself is row n + half. With cubic axes
    // the inversion has the identity as its negative, found at row 1, which gives 1 + 24 = 25.
    const auto table = Legacy_Point_Op_Table(hexagonal);
    const int32_t half = static_cast<int32_t>(table.size() / 2);
    for (int32_t n = 1; n <= half; ++n)
        if (table[static_cast<std::size_t>(n - 1)].rot == m) return n;
    const Legacy_Rot minus = Negated(m);
    for (int32_t n = 1; n <= half; ++n)
        if (table[static_cast<std::size_t>(n - 1)].rot == minus) return n + half;
    return 0;
}

void Set_Rewrite_Error(bool hexagonal) {
    // Both messages share their first part; the ending names the group whose operations were
    // searched, so the flag has to be the one given to Find_Row.
    Legacy_Set_Symmetry_Error(std::string(try_rewrite) + std::string(hexagonal ? hexagonal_group : cubic_group));
}

// The Seitz text "{...|...}" of table row r (the row exists).
std::string Seitz_Text(int32_t r, bool hexagonal, const Legacy_Tr& t) {
    const auto& row = Legacy_Point_Op_Table(hexagonal)[static_cast<std::size_t>(r - 1)];
    std::string s = "{";
    // Drops the opening and closing brackets of the Jones symbol, since the braces take their
    // place.
    s += row.jones.substr(1, row.jones.size() - 2);
    s += "|";
    for (float c : t) {
        for (const auto& f : Legacy_Seitz_Fractions()) {
            // Compares absolute values and puts the sign in front: 0.5 gives " 1/2" and -0.25
            // gives "-1/4". The tolerance lets rounded thirds such as 0.3333 match. A component
            // near no table value adds nothing to the text.
            if (std::fabs(f.value - std::fabs(c)) < 0.0002f) {
                s += c < 0.0f ? '-' : ' ';
                s += f.text;
                break;
            }
        }
    }
    s += "}";
    return s;
}

// Pads on the left to three characters, so " h5" and "h12" line up in a listing.
std::string H_Text(int32_t h) {
    std::string n = std::to_string(h);
    std::string s = "h" + n;
    while (s.size() < 3) s = " " + s;
    return s;
}

}  // namespace

void Legacy_Seitz_Symbol(int32_t j, const Legacy_Tr& t, vtlo::Fixed_String& text) {
    const auto table = Legacy_Point_Op_Table(legacy_hexa);
    // j is a row number of the table picked by legacy_hexa, not an h number. Out of range, text is
    // left as it was and no error is set.
    if (j < 1 || j > static_cast<int32_t>(table.size())) return;
    Put(text, 1, Seitz_Text(j, legacy_hexa, t));
}

void Legacy_Magnetic_Seitz_Symbol(int32_t h, int32_t tr, const Legacy_Tr& t, vtlo::Fixed_String& text) {
    const std::string_view rot = Legacy_Seitz_Rotation_Text(legacy_hexa, h);
    // An unknown h leaves text unchanged, again without setting an error.
    if (rot.empty()) return;
    vtlo::Fixed_String parts(25);
    for (float c : t) {
        vtlo::Fixed_String comp(12);
        Legacy_Fraction_String(c, comp);
        parts = std::string(parts.Trimmed()) + std::string(comp.Trimmed()) + ",";
    }
    std::string work = parts.Str();
    const std::size_t last = parts.Trimmed_Length();
    // The loop puts a comma after every component, so the last non-blank character is one comma
    // too many. It is blanked here, before the closing bracket is added.
    if (last > 0) work[last - 1] = ' ';
    for (char& c : work)
        if (c == '+') c = ' ';
    std::string out(vtlo::Trim_Right(Legacy_Pack_String("(" + std::string(vtlo::Trim_Right(rot)) + " | " +
                                                        std::string(vtlo::Trim_Right(work)) + ")")));
    // The prime marks an operator with tr equal to -1; other values of tr add nothing.
    if (tr == -1) out += "'";
    text = out;
}

void Legacy_Rotation_Symbol(const Legacy_Rot& m, vtlo::Fixed_String& text) {
    // The error state is shared, so it is cleared first; afterwards an error can only come from
    // this call. On failure text is blanked as well, so a symbol from an earlier call cannot be
    // mistaken for the result.
    Legacy_Clear_Symmetry_Error();
    const int32_t r = Find_Row(m, legacy_hexa);
    if (r == 0) {
        text.Clear();
        Set_Rewrite_Error(legacy_hexa);
        return;
    }
    text = Legacy_Point_Op_Table(legacy_hexa)[static_cast<std::size_t>(r - 1)].symbol;
}

void Legacy_Rotation_Symbol_Code(const Legacy_Rot& m, vtlo::Fixed_String& text) {
    Legacy_Clear_Symmetry_Error();
    const int32_t r = Find_Row(m, legacy_hexa);
    if (r == 0) {
        text.Clear();
        Set_Rewrite_Error(legacy_hexa);
        return;
    }
    const auto& row = Legacy_Point_Op_Table(legacy_hexa)[static_cast<std::size_t>(r - 1)];
    // The same lookup as Legacy_Rotation_Symbol with the h number appended: the cubic twofold axis
    // along z ends in " ->  h4", with the extra blank coming from H_Text.
    text = std::string(row.symbol) + " -> " + H_Text(row.h);
}

// ---------------------------------------------------------------------------
// Moment texts

const vtlo::Fixed_String_Array& legacy_moment_texts() {
    // The 72 texts are built once, on the first call. They come in four blocks: 1-24 cubic, 25-48
    // their negatives, 49-60 hexagonal, 61-72 their negatives. Other methods here compute indices
    // from these offsets, so the blocks cannot be moved on their own.
    static const vtlo::Fixed_String_Array texts = [] {
        vtlo::Fixed_String_Array t(72, 19);
        const auto& rm = legacy_rot_mat();
        auto sign = [](int32_t c) { return c < 0 ? '-' : ' '; };
        // Cubic layout: one signed term per component.
        auto cubic = [&](const Legacy_Rot& r) {
            // With one non-zero entry per row each component takes three characters and a comma or
            // bracket, 13 in all. The identity gives "( Mx, My, Mz)".
            std::string s = "(";
            for (int i = 1; i <= 3; ++i) {
                for (int j = 1; j <= 3; ++j) {
                    if (r(i, j) != 0) {
                        s += sign(r(i, j));
                        s += "M";
                        s += static_cast<char>('x' + j - 1);
                    }
                }
                s += i < 3 ? "," : ")";
            }
            return s;
        };
        // Hexagonal layout: an Mx slot and an My slot in each of the first
        // two components, a term in Mz in the third.
        auto hexagonal = [&](const Legacy_Rot& r) {
            std::string s = "(";
            for (int i = 1; i <= 2; ++i) {
                const int32_t a = r(i, 1);
                const int32_t b = r(i, 2);
                // Empty slots are filled with three blanks, so the text is always 19 characters,
                // the full width of the array. A plus sign is written only between two terms: the
                // row (1,-1) gives " Mx-My", while (0,1) gives three blanks and " My".
                s += a == 0 ? std::string("   ") : std::string(1, sign(a)) + "Mx";
                if (b == 0) s += "   ";
                else if (a != 0) s += std::string(1, b < 0 ? '-' : '+') + "My";
                else s += std::string(1, sign(b)) + "My";
                s += ",";
            }
            s += std::string(1, sign(r(3, 3))) + "Mz)";
            return s;
        };
        for (std::size_t k = 1; k <= 24; ++k) {
            t(k) = cubic(rm[k - 1]);
            t(24 + k) = cubic(Negated(rm[k - 1]));
        }
        // rm counts from 0, so the hexagonal matrices start at rm[24], which is 23 + m for m = 1.
        for (std::size_t m = 1; m <= 12; ++m) {
            t(48 + m) = hexagonal(rm[23 + m]);
            t(60 + m) = hexagonal(Negated(rm[23 + m]));
        }
        return t;
    }();
    return texts;
}

void Legacy_Moment_Op_String(vtlo::Fixed_String& out, std::string_view op_text, bool moment_letters) {
    std::string s;
    // Blanks are dropped and the letters x, y, z replaced; signs, digits and commas pass through,
    // so "-x, y" becomes "-u,v" or "-mx,my".
    for (char c : vtlo::Trim_Right(op_text)) {
        if (c == ' ') continue;
        if (c == 'x') s += moment_letters ? "mx" : "u";
        else if (c == 'y') s += moment_letters ? "my" : "v";
        else if (c == 'z') s += moment_letters ? "mz" : "w";
        else s += c;
    }
    out = s;
}

void Legacy_Moment_Rotation_String(const Legacy_Rot& rot, vtlo::Fixed_String& out) {
    Legacy_Clear_Symmetry_Error();
    const auto& rm = legacy_rot_mat();
    int32_t found = 0;
    // The 24 cubic matrices come before the 12 hexagonal ones, so a matrix present in both sets
    // gets its cubic text. Unlike the other lookups, this one does not depend on legacy_hexa.
    for (int32_t k = 1; k <= 36 && found == 0; ++k)
        if (rm[static_cast<std::size_t>(k - 1)] == rot) found = k;
    const Legacy_Rot minus = Negated(rot);
    // The negative is tried only when the direct search found nothing; a negative value of found
    // records that case.
    for (int32_t k = 1; k <= 36 && found == 0; ++k)
        if (rm[static_cast<std::size_t>(k - 1)] == minus) found = -k;
    if (found == 0) {
        out.Clear();
        Legacy_Set_Symmetry_Error(std::string(try_rewrite) +
                                  " identical to a S.O. of the space group P m -3 m or P 6/m m m");
        return;
    }
    const int32_t k = found > 0 ? found : -found;
    std::size_t index = 0;
    // Turns the match into a block of the text table. A match at 26 gives 48 + 2 = 50, and a match
    // of the negative at 26 gives 60 + 2 = 62.
    if (k <= 24) index = static_cast<std::size_t>(found > 0 ? k : 24 + k);
    else index = static_cast<std::size_t>(found > 0 ? 48 + (k - 24) : 60 + (k - 24));
    out = legacy_moment_texts()(index).View();
}

// ---------------------------------------------------------------------------
// Operator line

void Legacy_Write_Operator_Line(int32_t unit, int32_t number, const Legacy_Rot& rotation, const Legacy_Tr& translation,
                                float phase, bool magnetic) {
    Legacy_Clear_Symmetry_Error();
    const bool hexagonal = legacy_hexa;
    // The lookup comes before any output, so a rotation missing from the table sets the error and
    // writes no line at all.
    const int32_t r = Find_Row(rotation, hexagonal);
    if (r == 0) {
        Set_Rewrite_Error(hexagonal);
        return;
    }
    const auto& row = Legacy_Point_Op_Table(hexagonal)[static_cast<std::size_t>(r - 1)];
    vtlo::Fixed_String op(35);
    Legacy_Op_String(rotation, translation, op);
    vtlo::Fixed_String seitz(40);
    seitz = Seitz_Text(r, hexagonal, translation);
    std::string line = vtlo::Fmt("(i4)", number);
    line += " :: " + std::string(vtlo::Trim_Right(row.symbol));
    line += " :: " + H_Text(row.h);
    line += " :: " + std::string(op.Trimmed());
    line += " :: " + std::string(seitz.Trimmed());
    vtlo::Write_Line(unit, line);
    if (!magnetic) return;
    // Row r of a table is moment text r (cubic) or 48 + r (hexagonal).
    const std::size_t index = static_cast<std::size_t>(hexagonal ? 48 + r : r);
    std::string_view moment = legacy_moment_texts()(index).View();
    // Cubic texts fill only 13 of the 19 columns; the cut keeps their padding out of the line.
    moment = moment.substr(0, hexagonal ? 19 : 13);
    vtlo::Write_Line(unit, "      (" + vtlo::Fmt("(i2)", number) + "): " + std::string(moment) + " MPhas: " +
                               vtlo::Fmt("(f12.4)", phase));
}

}  // namespace vtlo_legacy
