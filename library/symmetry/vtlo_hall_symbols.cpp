// Generators of a Hall symbol, or of a magnetic Hall symbol (primes for time
// reversal on operator words and an anti-translation suffix after "1'").
//
// The symbol is read in one pass that records its parts (origin shift, centre,
// lattice letter, anti-translation suffix, operator words); the generators are
// written afterwards. Translations inside the grammar are counted in twelfths.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"
#include "symmetry/vtlo_gspacegroups.h"

namespace vtlo {

namespace {

const std::string Hall_Tag = "Get_Generators_from_Hall@GSPACEGROUPS: ";

using Vec12 = std::array<int, 3>;

// Upper bound on the words left once origin shift, lattice symbol and anti-translation suffix are
// gone; a symbol with none, or with more than this, is refused.
constexpr int Max_Operator_Words = 5;

// Direction vector of each axis code (0 has none).
constexpr Vec12 Axis_Direction[11] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 1},
                                      {0, 1, 1}, {1, -1, 0}, {1, 0, -1}, {0, 1, -1}, {1, 1, 1}};

// One proper rotation. The order is unsigned and the axis is an index into Axis_Direction; m is
// stored row by row, so element (i, j), counted from 1, is m[(i - 1) * 3 + (j - 1)]. Improper
// operators have no rows of their own: the writer negates m.
struct Rotation_Entry {
    int order, axis;
    int m[9];
};
// This table also decides which pairs of order and axis are legal, since a pair without a row is
// refused when the generators are written: "4*" parses as order 4 on axis 10 and fails there.
// Order 1 has rows for axes 0 to 3 because a first word without an axis symbol gets axis 3, while
// a later one keeps 0.
constexpr Rotation_Entry Rotation_Table[] = {
    {1, 0, {1, 0, 0, 0, 1, 0, 0, 0, 1}},     {1, 1, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
    {1, 2, {1, 0, 0, 0, 1, 0, 0, 0, 1}},     {1, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
    {2, 1, {1, 0, 0, 0, -1, 0, 0, 0, -1}},   {2, 2, {-1, 0, 0, 0, 1, 0, 0, 0, -1}},
    {2, 3, {-1, 0, 0, 0, -1, 0, 0, 0, 1}},   {2, 4, {0, 1, 0, 1, 0, 0, 0, 0, -1}},
    {2, 5, {0, 0, 1, 0, -1, 0, 1, 0, 0}},    {2, 6, {-1, 0, 0, 0, 0, 1, 0, 1, 0}},
    {2, 7, {0, -1, 0, -1, 0, 0, 0, 0, -1}},  {2, 8, {0, 0, -1, 0, -1, 0, -1, 0, 0}},
    {2, 9, {-1, 0, 0, 0, 0, -1, 0, -1, 0}},  {3, 1, {1, 0, 0, 0, 0, -1, 0, 1, -1}},
    {3, 2, {-1, 0, 1, 0, 1, 0, -1, 0, 0}},   {3, 3, {0, -1, 0, 1, -1, 0, 0, 0, 1}},
    {3, 10, {0, 0, 1, 1, 0, 0, 0, 1, 0}},    {4, 1, {1, 0, 0, 0, 0, -1, 0, 1, 0}},
    {4, 2, {0, 0, 1, 0, 1, 0, -1, 0, 0}},    {4, 3, {0, -1, 0, 1, 0, 0, 0, 0, 1}},
    {6, 1, {1, 0, 0, 0, 1, -1, 0, 1, 0}},    {6, 2, {0, 0, 1, 0, 1, 0, -1, 0, 1}},
    {6, 3, {1, -1, 0, 1, 0, 0, 0, 0, 1}},
};

// Centring vectors of each lattice letter of "PABCIRSTFHX" (numerator over
// denominator per component).
struct Centring_Vector {
    int n[3], d[3];
};
// The index counts from 1 in the order of the letters above, so R is 6 and F is 9; Suffix_Vector
// tests those same numbers, and reordering the letters would break both. P and X have empty lists
// and add no generator. The identity translation is never listed.
const std::vector<Centring_Vector>& Lattice_Centring(int index) {
    static const std::vector<Centring_Vector> table[11] = {
        {},
        {{{0, 1, 1}, {1, 2, 2}}},
        {{{1, 0, 1}, {2, 1, 2}}},
        {{{1, 1, 0}, {2, 2, 1}}},
        {{{1, 1, 1}, {2, 2, 2}}},
        {{{2, 1, 1}, {3, 3, 3}}, {{1, 2, 2}, {3, 3, 3}}},
        {{{1, 1, 2}, {3, 3, 3}}, {{2, 2, 1}, {3, 3, 3}}},
        {{{1, 2, 1}, {3, 3, 3}}, {{2, 1, 2}, {3, 3, 3}}},
        {{{0, 1, 1}, {1, 2, 2}}, {{1, 0, 1}, {2, 1, 2}}, {{1, 1, 0}, {2, 2, 1}}},
        {{{2, 1, 0}, {3, 3, 1}}, {{1, 2, 0}, {3, 3, 1}}},
        {},
    };
    return table[index - 1];
}

// Knows lower-case letters only, so callers with upper-cased text must lower it first. In
// twelfths, 6 is a half and 3 a quarter. An unknown letter gives zero and adds nothing to a sum.
Vec12 Letter_Vector(char c) {
    switch (c) {
        case 'a': return {6, 0, 0};
        case 'b': return {0, 6, 0};
        case 'c': return {0, 0, 6};
        case 'n': return {6, 6, 6};
        case 'u': return {3, 0, 0};
        case 'v': return {0, 3, 0};
        case 'w': return {0, 0, 3};
        case 'd': return {3, 3, 3};
        default: return {0, 0, 0};
    }
}

// Takes both strings by value because it sorts them; the caller's text keeps its order.
bool Same_Letters(std::string a, std::string b) {
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

// Vector of an anti-translation suffix symbol (twelfths); (0,0,0) when the
// symbol is not one of the accepted combinations.
Vec12 Suffix_Vector(const std::string& sym, int lattice_index) {
    if (sym == "A") return {0, 6, 6};
    if (sym == "B") return {6, 0, 6};
    if (sym == "C") return {6, 6, 0};
    if (sym == "I") return lattice_index == 6 ? Vec12{0, 0, 6} : Vec12{6, 6, 6};
    if (sym == "S") return lattice_index == 9 ? Vec12{6, 6, 6} : Vec12{0, 0, 6};
    // Letters may come in any order, so "ca" matches "ac". The vector is the sum of the letters:
    // "ad" gives (6,0,0) + (3,3,3) = (9,3,3). No listed combination sums to zero, which lets the
    // caller read (0,0,0) as not accepted.
    static const char* const combos[] = {"a",  "b",  "c",  "u",  "v",  "w",  "n",  "abc", "d",  "uvw", "ab",
                                         "ac", "bc", "uv", "uw", "vw", "ad", "bd", "cd",  "nd", "au",  "bu",
                                         "cu", "av", "bv", "cv", "aw", "bw", "cw", "nu",  "nv", "nw",  "avw",
                                         "ubw", "uvc"};
    for (const char* c : combos) {
        if (sym.size() != std::char_traits<char>::length(c) || !Same_Letters(sym, c)) continue;
        Vec12 t{0, 0, 0};
        for (char l : sym) {
            const Vec12 v = Letter_Vector(l);
            for (int i = 0; i < 3; ++i) t[i] += v[i];
        }
        return t;
    }
    return {0, 0, 0};
}

// A parsed operator word, kept until the whole symbol has been accepted. A negative order marks an
// improper rotation, and t is in twelfths. Later words look back at the order and axis stored here
// to find their own default axis.
struct Operator_Word {
    int order = 0;   // signed
    int axis = 0;
    Vec12 t{0, 0, 0};
    bool time_reversal = false;
};

// Forms S(v) m S(-v), where S(v) is the pure translation by v. The rotation part R stays as it is
// and the translation becomes t + v - Rv, then is reduced modulo one. For an inversion with v =
// 1/4 along x, that is 1/4 + 1/4 = 1/2.
Rational_Matrix Shift_Conjugate(const Rational_Matrix& m, const std::array<RATIONAL, 3>& v) {
    Rational_Matrix sp = Rational_Matrix::identity(4), sm = Rational_Matrix::identity(4);
    for (int i = 1; i <= 3; ++i) {
        sp(i, 4) = v[static_cast<std::size_t>(i - 1)];
        sm(i, 4) = Rational_Negate(v[static_cast<std::size_t>(i - 1)]);
    }
    Rational_Matrix r = Rational_MatMul(Rational_MatMul(sp.view(), m.view()).view(), sm.view());
    for (int i = 1; i <= 3; ++i) r(i, 4) = Rational_Mod_One(r(i, 4));
    return r;
}

}  // namespace

// Fills gen with one operator string per generator: operator words first, then the centre, the
// anti-translation and the centring vectors. Parsing errors are reported through Set_Error_Msg and
// return with gen empty and ngen zero, because nothing is written until every word has been read.
void Get_Generators_from_Hall(std::string_view symbol, std::vector<std::string>& gen, int32_t& ngen,
                              std::optional<bool> fractional_shift) {
    gen.clear();
    ngen = 0;
    std::string w(symbol);
    for (char& c : w)
        if (c == '\t') c = ' ';
    std::array<RATIONAL, 3> v{RATIONAL{0, 1}, RATIONAL{0, 1}, RATIONAL{0, 1}};
    bool shifted = false;
    Vec12 t{0, 0, 0};

    // Origin shift "(x y z)", wherever it stands.
    const std::size_t p0 = w.find('('), q0 = w.find(')');
    // Positions counted from 1, with 0 for not found. The same number is therefore the zero-based
    // index just after the bracket: in "P 2 (0 0 3)" p is 5 and q is 11, so the text inside starts
    // at 5 and has q - p - 1 = 5 characters.
    const std::size_t p = p0 == std::string::npos ? 0 : p0 + 1, q = q0 == std::string::npos ? 0 : q0 + 1;
    if (p != 0 || q != 0) {
        // Refuses a lone bracket and a closing bracket that comes before the opening one; without
        // this the length q - p - 1 below would wrap around.
        if (p == 0 || q == 0 || p > q) {
            Set_Error_Msg(1, Hall_Tag + "Error with shift origin format!");
            return;
        }
        float real[8] = {};
        int32_t ints[8] = {};
        int32_t nnum = 0;
        Get_Num(std::string_view(w).substr(p, q - p - 1), Vec_View<float>(real), Vec_View<int32_t>(ints), nnum);
        if (nnum != 3) {
            Set_Error_Msg(1, Hall_Tag + "Error with shift origin format!");
            return;
        }
        for (int k = 0; k < 3; ++k) {
            // A count of twelfths is a whole number: "1.5" is not read as 1.
            if (!fractional_shift.value_or(false) && real[k] != static_cast<float>(ints[k])) {
                Set_Error_Msg(1, Hall_Tag + "Error with shift origin format!");
                return;
            }
            if (fractional_shift.value_or(false)) {
                v[static_cast<std::size_t>(k)] = Rational_From_Real(real[k]);
            } else {
                // Adding 24 first brings negative counts down to -24 into 0..11, as % keeps the
                // sign of its left operand: -1 becomes 23 % 12 = 11. The sum is done in 64 bits so
                // that a large count can't overflow.
                const int64_t m = (static_cast<int64_t>(ints[k]) + 24) % 12;
                v[static_cast<std::size_t>(k)] = Rational_From_Real(static_cast<float>(m) / 12.0f);
            }
        }
        shifted = true;
        const std::size_t last = Len_Trim(w);
        // Text after the shift is joined back with a blank in place of the brackets, so that the
        // words on either side don't run together.
        if (q < last)
            w = w.substr(0, p - 1) + " " + w.substr(q);
        else
            w = w.substr(0, p - 1);
    }

    // Centre and lattice letter.
    bool centre = false;
    // The leading minus belongs to the whole symbol and adds an inversion generator. It must go
    // before the lattice letter is read; a minus on an operator word is handled separately in the
    // word loop.
    if (!w.empty() && w[0] == '-') {
        centre = true;
        w.erase(0, 1);
    }
    static const std::string lattice_letters = "PABCIRSTFHX";
    const std::size_t li = w.empty() ? std::string::npos : lattice_letters.find(Upper_Case(w.substr(0, 1))[0]);
    if (li == std::string::npos) {
        Set_Error_Msg(1, Hall_Tag + "Unknown lattice translational symmetry!");
        return;
    }
    // Lattice_Centring and Suffix_Vector count lattices from 1.
    const int lattice_index = static_cast<int>(li) + 1;
    w.erase(0, 1);
    // The lattice symbol is a word of its own: "P212121" is no Hall symbol
    // (read so, it gave a two-fold and dropped the rest).
    if (!w.empty() && w[0] != ' ') {
        Set_Error_Msg(1, Hall_Tag + "The lattice symbol must be followed by a blank!");
        return;
    }

    // Anti-translation suffix after a free-standing "1'".
    const std::size_t k0 = w.find("1'");
    if (k0 != std::string::npos) {
        const std::size_t k = k0 + 1;
        // k is the position of the 1 counted from 1, so w[k - 2] is the character before it and k
        // + 1 is the position of the prime. A "1'" with nothing after it is left in place and read
        // below as an ordinary operator word, the identity with time reversal.
        if (k >= 2 && w[k - 2] == ' ' && Len_Trim(w) > k + 1) {
            // The suffix ends the symbol and is one of the tabulated
            // combinations: a longer text or an untabulated one ("1'aa",
            // which gave no anti-translation) is refused.
            std::string sym = w.substr(k + 1);
            sym.resize(Len_Trim(sym));
            static const std::string allowed = "abcnuvwdABCIS";
            bool known = sym.size() <= 3;
            for (char c : sym)
                if (allowed.find(c) == std::string::npos) known = false;
            if (known) {
                // Must run before the text is upper-cased, because case tells an axis letter from
                // a centring letter here. For "P 2 2 1'c" the suffix is "c" and t becomes (0,0,6).
                t = Suffix_Vector(sym, lattice_index);
                known = t[0] != 0 || t[1] != 0 || t[2] != 0;
            }
            if (!known) {
                Set_Error_Msg(1, Hall_Tag + "Unknown translation symbol for 1' or -1'!");
                return;
            }
            // Cuts off the "1'" together with its suffix; the two become a single generator, so
            // the "1'" is not counted as an operator word.
            w = w.substr(0, k - 1);
        }
    }

    // Operator words.
    std::vector<std::string> words(35), written(35);
    int32_t nwords = 0, nwritten = 0;
    Get_Words(Upper_Case(w), words, nwords);
    if (nwords < 1 || nwords > Max_Operator_Words) {
        Set_Error_Msg(1, Hall_Tag + "Hall symbol format is wrong, please check it!");
        return;
    }
    Get_Words(w, written, nwritten);  // the words as given, for the messages
    auto not_read_whole = [&](int i) {
        Set_Error_Msg(1, Hall_Tag + "The operator word " + written[static_cast<std::size_t>(i)] +
                             " is not a word of the Hall notation!");
    };
    // Sized once before the loop, so the reference to the current word stays valid and the
    // previous words can be read by index.
    std::vector<Operator_Word> ops(static_cast<std::size_t>(nwords));
    static const std::string orders = "123406";
    static const std::string axis_symbols = "XYZ^\"*";
    static const std::string translation_chars = "ABCNUVWD12345";
    for (int i = 0; i < nwords; ++i) {
        std::string word = words[static_cast<std::size_t>(i)];
        Operator_Word& op = ops[static_cast<std::size_t>(i)];
        int sign = 1;
        if (!word.empty() && word[0] == '-') {
            sign = -1;
            word.erase(0, 1);
        }
        const std::size_t oi = word.empty() ? std::string::npos : orders.find(word[0]);
        // The digit's place in "123406" gives the order: 0 to 3 mean orders 1 to 4, and 5 means 6.
        // The 0 at place 4 is a filler and is refused, as is 5, which is not in the string.
        if (oi == std::string::npos || oi == 4) {
            Set_Error_Msg(1, Hall_Tag + "Wrong proper/improper rotation symbol!");
            return;
        }
        const int n = oi == 5 ? 6 : static_cast<int>(oi) + 1;
        word.erase(0, 1);
        // The prime is taken out before the axis and translations are read, so it may stand
        // anywhere after the order digit. Only the first is removed; another one reaches the
        // translation loop and refuses the word.
        const std::size_t prime = word.find('\'');
        if (prime != std::string::npos) {
            op.time_reversal = true;
            word.erase(prime, 1);
        }
        const std::size_t ai = word.empty() ? std::string::npos : axis_symbols.find(word[0]);
        int axis = 0;
        if (ai != std::string::npos) {
            word.erase(0, 1);
            const int prev = i > 0 ? ops[static_cast<std::size_t>(i - 1)].axis : 0;
            switch (ai) {
                case 0: axis = 1; break;
                case 1: axis = 2; break;
                case 2: axis = 3; break;
                case 3:
                case 4:
                    if (n != 2) {
                        Set_Error_Msg(1, Hall_Tag + "The rotation order of the operator should be 2!");
                        return;
                    }
                    // These two symbols mean a diagonal perpendicular to the previous word's axis:
                    // after z (3), ^ gives axis 7 (1,-1,0) and the double quote gives axis 4
                    // (1,1,0). In the first word, or after a diagonal axis, the axis stays 0 and
                    // is refused below.
                    if (i > 0) {
                        if (ai == 3)
                            axis = prev == 1 ? 9 : prev == 2 ? 8 : prev == 3 ? 7 : 0;
                        else
                            axis = prev == 1 ? 6 : prev == 2 ? 5 : prev == 3 ? 4 : 0;
                    }
                    break;
                default: axis = 10; break;
            }
        } else if (i == 0) {
            axis = 3;
        } else if (i == 1 && n == 2) {
            // Default axes depend on position. In "P 2 2 3" the first word gets z (3), the
            // two-fold after a 2 gets x (1), and the three-fold in third place gets the body
            // diagonal (10). After a 3 or 6 the two-fold gets (1,-1,0) instead. The absolute value
            // lets an improper first word such as "-4" count the same.
            const int n1 = std::abs(ops[0].order);
            if (n1 == 2 || n1 == 4)
                axis = 1;
            else if (n1 == 3 || n1 == 6)
                axis = 7;
            else {
                Set_Error_Msg(1, Hall_Tag + "The axis symbol (A) in Hall is wrong!");
                return;
            }
        } else if (i == 2 && n == 3) {
            axis = 10;
        }
        // Order 1 may go without an axis, since the identity and the inversion have no direction.
        if (axis == 0 && n != 1) {
            Set_Error_Msg(1, Hall_Tag + "The axis symbol (A) in Hall is wrong!");
            return;
        }
        // Translation letters and at most one screw digit, which must be
        // smaller than the order; any other character (a letter of no
        // translation, a second prime, a second digit as in "212121" or
        // "22") refuses the word, which was read up to it before.
        Vec12 tr{0, 0, 0};
        bool screw = false;
        while (!Is_Blank(word)) {
            const std::size_t ti = translation_chars.find(word[0]);
            if (ti == std::string::npos) {
                not_read_whole(i);
                return;
            }
            if (ti < 8) {
                // The words were upper-cased for parsing, while Letter_Vector expects lower case.
                // Letters add up, so "AB" gives (6,6,0).
                const Vec12 lv = Letter_Vector(static_cast<char>(std::tolower(static_cast<unsigned char>(word[0]))));
                for (int c = 0; c < 3; ++c) tr[static_cast<std::size_t>(c)] += lv[static_cast<std::size_t>(c)];
            } else {
                // Place 8 in the list is the digit 1, hence the 7. For order 1 each digit fails s
                // >= n, so such a word can't carry a screw.
                const int s = static_cast<int>(ti) - 7;
                if (screw || s >= n) {
                    not_read_whole(i);
                    return;
                }
                screw = true;
                // The product s * 12 is formed before the division, which is exact because 2, 3, 4
                // and 6 divide 12. "61" on z gives 1 * 12 / 6 = 2, so (0,0,2), a sixth of the
                // cell; "42" gives 2 * 12 / 4 = 6, a half.
                for (int c = 0; c < 3; ++c)
                    tr[static_cast<std::size_t>(c)] += s * 12 / n * Axis_Direction[axis][static_cast<std::size_t>(c)];
            }
            word.erase(0, 1);
        }
        op.order = sign * n;
        op.axis = axis;
        op.t = tr;
    }

    // Count and list.
    const bool anti = t[0] > 0 || t[1] > 0 || t[2] > 0;
    const std::vector<Centring_Vector>& centring = Lattice_Centring(lattice_index);
    // Must agree with the writes below, since write stores by index into a vector of this length.
    // "-F 4 2 3" gives 3 words + 1 centre + 3 centring vectors = 7.
    const int count = nwords + (centre ? 1 : 0) + (anti ? 1 : 0) + static_cast<int>(centring.size());
    gen.assign(static_cast<std::size_t>(count), std::string());

    SYMM_OPER_TYPE rec;
    Init_Symm_Oper(4, rec);
    // One record is reused for all generators, so both the matrix and the time-reversal sign are
    // set on each call. ngen serves as the next free index.
    auto write = [&](const Rational_Matrix& m, int tau) {
        rec.mat = m;
        rec.time_inv = tau;
        gen[static_cast<std::size_t>(ngen)] = Get_Symb_From_Op(rec);
        ++ngen;
    };
    auto twelfths = [](int k) { return Rational_From_Real(static_cast<float>(k) / 12.0f); };

    for (const Operator_Word& op : ops) {
        const int n = std::abs(op.order);
        const Rotation_Entry* entry = nullptr;
        for (const Rotation_Entry& e : Rotation_Table)
            if (e.order == n && e.axis == op.axis) entry = &e;
        if (entry == nullptr) {
            Set_Error_Msg(1, Hall_Tag + "Rotation order " + std::to_string(n) + ", Incompatible axis!");
            return;
        }
        Rational_Matrix m = Rational_Matrix::identity(4);
        // The sign multiplies the rotation part only; the translation is taken as parsed.
        const int sgn = op.order < 0 ? -1 : 1;
        for (int i = 1; i <= 3; ++i) {
            for (int j = 1; j <= 3; ++j) m(i, j) = Rational_Assign_Int(sgn * entry->m[(i - 1) * 3 + (j - 1)]);
            m(i, 4) = twelfths(op.t[static_cast<std::size_t>(i - 1)]);
        }
        if (shifted) m = Shift_Conjugate(m, v);
        write(m, op.time_reversal ? -1 : 1);
    }
    if (centre) {
        Rational_Matrix m = Rational_Matrix::identity(4);
        for (int i = 1; i <= 3; ++i) m(i, i) = RATIONAL{-1, 1};
        // With an origin shift v the inversion gains the translation 2v modulo one, so it no
        // longer sits at the origin.
        if (shifted) m = Shift_Conjugate(m, v);
        write(m, 1);
    }
    if (anti) {
        // No conjugation is needed here: for a pure translation the shift cancels, v - v = 0. The
        // -1 passed to write makes it an anti-translation.
        Rational_Matrix m = Rational_Matrix::identity(4);
        for (int i = 1; i <= 3; ++i) m(i, 4) = twelfths(t[static_cast<std::size_t>(i - 1)]);
        write(m, -1);
    }
    for (const Centring_Vector& c : centring) {
        Rational_Matrix m = Rational_Matrix::identity(4);
        for (int i = 1; i <= 3; ++i) m(i, 4) = Rational_Set_Int(c.n[i - 1], c.d[i - 1]);
        // The shift cancels for centring vectors too, so this can do no more than reduce them
        // modulo one.
        if (shifted) m = Shift_Conjugate(m, v);
        write(m, 1);
    }
}

}  // namespace vtlo
