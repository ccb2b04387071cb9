// The constant tables of the point operations of m-3m (48, cubic axes) and
// 6/mmm (24, hexagonal axes): Jones symbols, symmetry-element symbols and the
// numbers of the same matrices in the magnetic database's point-operator
// lists (h numbers), the Seitz rotation symbols by h number and the
// translation fractions of Seitz symbols.
#include <array>
#include <string_view>

#include "legacy/crystallographic_symmetry/vtlo_legacy_symmetry_symbols.h"

namespace vtlo_legacy {

namespace {

// One point operation as text. The matrix is not stored but parsed from jones, so that text has to
// stay in the form Jones_Matrix understands. The views refer to string literals, which live as
// long as the program.
struct Row {
    std::string_view jones;
    std::string_view symbol;
    int32_t h;
};

// Entry j is element j - 1; entries 25-48 are minus entries 1-24.
constexpr std::array<Row, 48> cubic_rows{{
    {"( x, y, z)", "  1           ", 1},
    {"(-x,-y, z)", "  2 ( 0, 0, z)", 4},
    {"(-x, y,-z)", "  2 ( 0, y, 0)", 3},
    {"( x,-y,-z)", "  2 ( x, 0, 0)", 2},
    {"( z, x, y)", " 3+ ( x, x, x)", 9},
    {"( z,-x,-y)", " 3+ (-x, x,-x)", 10},
    {"(-z,-x, y)", " 3+ ( x,-x,-x)", 12},
    {"(-z, x,-y)", " 3+ (-x,-x, x)", 11},
    {"( y, z, x)", " 3- ( x, x, x)", 5},
    {"(-y, z,-x)", " 3- ( x,-x,-x)", 7},
    {"( y,-z,-x)", " 3- (-x,-x, x)", 6},
    {"(-y,-z, x)", " 3- (-x, x,-x)", 8},
    {"( y, x,-z)", "  2 ( x, x, 0)", 16},
    {"(-y,-x,-z)", "  2 ( x,-x, 0)", 13},
    {"( y,-x, z)", " 4- ( 0, 0, z)", 15},
    {"(-y, x, z)", " 4+ ( 0, 0, z)", 14},
    {"( x, z,-y)", " 4- ( x, 0, 0)", 20},
    {"(-x, z, y)", "  2 ( 0, y, y)", 18},
    {"(-x,-z,-y)", "  2 ( 0, y,-y)", 17},
    {"( x,-z, y)", " 4+ ( x, 0, 0)", 19},
    {"( z, y,-x)", " 4+ ( 0, y, 0)", 24},
    {"( z,-y, x)", "  2 ( x, 0, x)", 23},
    {"(-z, y, x)", " 4- ( 0, y, 0)", 22},
    {"(-z,-y,-x)", "  2 (-x, 0, x)", 21},
    {"(-x,-y,-z)", " -1           ", 25},
    {"( x, y,-z)", "  m ( x, y, 0)", 28},
    {"( x,-y, z)", "  m ( x, 0, z)", 27},
    {"(-x, y, z)", "  m ( 0, y, z)", 26},
    {"(-z,-x,-y)", "-3+ ( x, x, x)", 33},
    {"(-z, x, y)", "-3+ (-x, x,-x)", 34},
    {"( z, x,-y)", "-3+ ( x,-x,-x)", 36},
    {"( z,-x, y)", "-3+ (-x,-x, x)", 35},
    {"(-y,-z,-x)", "-3- ( x, x, x)", 29},
    {"( y,-z, x)", "-3- ( x,-x,-x)", 31},
    {"(-y, z, x)", "-3- (-x,-x, x)", 30},
    {"( y, z,-x)", "-3- (-x, x,-x)", 32},
    {"(-y,-x, z)", "  m ( x,-x, z)", 40},
    {"( y, x, z)", "  m ( x, x, z)", 37},
    {"(-y, x,-z)", "-4- ( 0, 0, z)", 39},
    {"( y,-x,-z)", "-4+ ( 0, 0, z)", 38},
    {"(-x,-z, y)", "-4- ( x, 0, 0)", 44},
    {"( x,-z,-y)", "  m ( x, y,-y)", 42},
    {"( x, z, y)", "  m ( x, y, y)", 41},
    {"(-x, z,-y)", "-4+ ( x, 0, 0)", 43},
    {"(-z,-y, x)", "-4+ ( 0, y, 0)", 48},
    {"(-z, y,-x)", "  m (-x, y, x)", 47},
    {"( z,-y,-x)", "-4- ( 0, y, 0)", 46},
    {"( z, y, x)", "  m ( x, y, x)", 45},
}};

// Entries 13-24 are minus entries 1-12. The twofold axes and mirrors carry
// the numbers of their matrices in the database's hexagonal list (whose
// entry 7, "2x", is x-y,-y,-z).
constexpr std::array<Row, 24> hexagonal_rows{{
    {"( x  ,   y, z)", "  1           ", 1},
    {"(  -y, x-y, z)", " 3+ ( 0, 0, z)", 3},
    {"(-x+y,-x  , z)", " 3- ( 0, 0, z)", 5},
    {"(-x  ,  -y, z)", "  2 ( 0, 0, z)", 4},
    {"(   y,-x+y, z)", " 6- ( 0, 0, z)", 6},
    {"( x-y, x  , z)", " 6+ ( 0, 0, z)", 2},
    {"(   y, x  ,-z)", "  2 ( x, x, 0)", 9},
    {"( x-y,  -y,-z)", "  2 ( x, 0, 0)", 7},
    {"(-x  ,-x+y,-z)", "  2 ( 0, y, 0)", 11},
    {"(  -y,-x  ,-z)", "  2 ( x,-x, 0)", 12},
    {"(-x+y,   y,-z)", "  2 ( x,2x, 0)", 10},
    {"( x  , x-y,-z)", "  2 (2x, x, 0)", 8},
    {"(-x  ,  -y,-z)", " -1           ", 13},
    {"(   y,-x+y,-z)", "-3+ ( 0, 0, z)", 15},
    {"( x-y, x  ,-z)", "-3- ( 0, 0, z)", 17},
    {"( x  ,   y,-z)", "  m ( x, y, 0)", 16},
    {"(  -y, x-y,-z)", "-6- ( 0, 0, z)", 18},
    {"(-x+y,-x  ,-z)", "-6+ ( 0, 0, z)", 14},
    {"(  -y,-x  , z)", "  m ( x,-x, z)", 21},
    {"(-x+y,   y, z)", "  m ( x,2x, z)", 19},
    {"( x  , x-y, z)", "  m (2x, x, z)", 23},
    {"(   y, x  , z)", "  m ( x, x, z)", 24},
    {"( x-y,  -y, z)", "  m ( x, 0, z)", 22},
    {"(-x  ,-x+y, z)", "  m ( 0, y, z)", 20},
}};

// Indexed by h - 1, not by position in cubic_rows. Row 2 of that table, (-x,-y, z), has h = 4 and
// so takes the fourth text, "2z". Entry h + 24 is the text for minus the matrix of entry h, such
// as "mx" at 26 for "2x" at 2.
constexpr std::array<std::string_view, 48> cubic_seitz{
    "1",       "2x",       "2y",       "2z",       "3xyz-1",   "3xy-z",    "3-xyz",    "3x-yz",
    "3xyz",    "3x-yz-1",  "3xy-z-1",  "3-xyz-1",  "2-xy",     "4z",       "4z-1",     "2xy",
    "2-yz",    "2yz",      "4x",       "4x-1",     "2-xz",     "4y-1",     "2xz",      "4y",
    "-1",      "mx",       "my",       "mz",       "-3xyz-1",  "-3xy-z",   "-3-xyz",   "-3x-yz",
    "-3xyz",   "-3x-yz-1", "-3xy-z-1", "-3-xyz-1", "m-xy",     "-4z",      "-4z-1",    "mxy",
    "m-yz",    "myz",      "-4x",      "-4x-1",    "m-xz",     "-4y-1",    "mxz",      "-4y"};

// Also in h order, with minus the matrix 12 entries further on. The second row of hexagonal_rows,
// a 3+ axis along z, has h = 3 and takes "3z"; its negative has h = 15 and takes "-3z".
constexpr std::array<std::string_view, 24> hexagonal_seitz{
    "1",  "6z",  "3z",  "2z",    "3z-1",  "6z-1", "2x", "21", "2xy", "22", "2y", "23",
    "-1", "-6z", "-3z", "mz",    "-3z-1", "-6z-1", "mx", "m1", "mxy", "m2", "my", "m3"};

constexpr std::array<Legacy_Fraction_Entry, 16> fractions{{
    {0.0f, " 0 "},        {0.5f, "1/2"},        {1.0f / 3.0f, "1/3"}, {2.0f / 3.0f, "2/3"},
    {0.25f, "1/4"},       {0.75f, "3/4"},       {1.0f / 6.0f, "1/6"}, {5.0f / 6.0f, "5/6"},
    {0.125f, "1/8"},      {0.375f, "3/8"},      {0.625f, "5/8"},      {0.875f, "7/8"},
    {1.0f, "1  "},        {2.0f, "2  "},        {3.0f, "3  "},        {4.0f, "4  "}}};

// The matrix of a Jones symbol: row i holds the coefficients of x, y, z in
// component i.
Legacy_Rot Jones_Matrix(std::string_view jones) {
    // Starts from all zeros, so a letter that does not occur in a component keeps the coefficient
    // 0.
    Legacy_Rot r{};
    int row = 1;
    int sign = 1;
    for (char c : jones) {
        if (c == ',') {
            ++row;
            // A sign left over from one component must not reach the next.
            sign = 1;
        } else if (c == '-') {
            sign = -1;
        } else if (c == '+') {
            sign = 1;
        } else if (c == 'x' || c == 'y' || c == 'z') {
            // The letter gives the column: x is 1, y is 2, z is 3. The sign goes back to plus
            // after use, as a letter without a sign counts as positive. For "( x-y,  -y,-z)" the
            // rows become (1,-1,0), (0,-1,0) and (0,0,-1). Blanks and brackets match no branch and
            // are skipped; digits would be skipped too, so a coefficient such as 2x cannot be
            // expressed here.
            r(row, c - 'x' + 1) = sign;
            sign = 1;
        }
    }
    return r;
}

template <std::size_t N>
std::array<Legacy_Point_Op, N> Build(const std::array<Row, N>& rows) {
    // Rows keep their positions, because Find_Row depends on the second half of the table being
    // minus the first half in the same order.
    std::array<Legacy_Point_Op, N> out{};
    for (std::size_t k = 0; k < N; ++k)
        out[k] = Legacy_Point_Op{rows[k].jones, rows[k].symbol, rows[k].h, Jones_Matrix(rows[k].jones)};
    return out;
}

}  // namespace

// Returns the 24 hexagonal or the 48 cubic operations. A row number is only meaningful together
// with the flag it was found with, as the same number means another operation in the other table.
std::span<const Legacy_Point_Op> Legacy_Point_Op_Table(bool hexagonal) {
    // Both tables are built on the first call, whichever is asked for, and then kept. Being
    // static, they outlive the call, so the returned span stays valid.
    static const std::array<Legacy_Point_Op, 48> cubic = Build(cubic_rows);
    static const std::array<Legacy_Point_Op, 24> hexa = Build(hexagonal_rows);
    if (hexagonal) return hexa;
    return cubic;
}

// An h outside the list, such as 0 or 25 with hexagonal axes, gives an empty view.
// Legacy_Magnetic_Seitz_Symbol uses that as its test for an unknown number, so no entry of the two
// lists may be empty.
std::string_view Legacy_Seitz_Rotation_Text(bool hexagonal, int32_t h) {
    if (hexagonal) return h >= 1 && h <= 24 ? hexagonal_seitz[static_cast<std::size_t>(h - 1)] : std::string_view{};
    return h >= 1 && h <= 48 ? cubic_seitz[static_cast<std::size_t>(h - 1)] : std::string_view{};
}

std::span<const Legacy_Fraction_Entry> Legacy_Seitz_Fractions() { return fractions; }

}  // namespace vtlo_legacy
