// Hall and magnetic Hall symbols of a group given by its generators, and the
// operator words they are made of.
//
// The operators of the group are classified by rotation order and axis, their
// translations spelled in twelfths with Hall's letters; one candidate is kept
// per (order, axis) pair and the generators are chosen by a fixed priority.
// The symbol is assembled from the lattice part, the words (adjusted per
// crystal system), the time-reversal word, the anti-translation suffix and
// the origin shift, and is returned only once it has been read back into the
// same group.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"
#include "runtime/vtlo_format.h"
#include "symmetry/vtlo_gspacegroups.h"
#include "symmetry/vtlo_identify_work.h"

namespace vtlo {

namespace {

const std::string Tag = "Get_Hall_from_SpG@GSPACEGROUPS: ";

using Int3 = std::array<int32_t, 3>;

bool Contains(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }

// ---- Operator words ------------------------------------------------------------

struct Hall_Entry {
    // The sign carries meaning: the absolute value is the rotation order, a negative code is an
    // improper operation, and -1 is the inversion.
    int32_t order = 0;      // rotation-order code
    char axis = ' ';        // x y z ^ " * or blank
    std::string letters;    // translation letters and screw digits, at most five
    char prime = ' ';       // "'" for an operator with time reversal
};

char Axis_Symbol(const std::array<RATIONAL, 3>& a) {
    // Directions must match exactly. Only the face diagonals with mixed signs are listed both ways
    // round, so (-1, 0, 0) or (1, -1, 1) falls through to a blank.
    auto is = [&](int x, int y, int z) {
        return Rational_Equal(a[0], RATIONAL{x, 1}) && Rational_Equal(a[1], RATIONAL{y, 1}) &&
               Rational_Equal(a[2], RATIONAL{z, 1});
    };
    if (is(1, 0, 0)) return 'x';
    if (is(0, 1, 0)) return 'y';
    if (is(0, 0, 1)) return 'z';
    if (is(1, -1, 0) || is(1, 0, -1) || is(0, 1, -1) || is(-1, 1, 0) || is(-1, 0, 1) || is(0, -1, 1)) return '^';
    if (is(1, 1, 0) || is(1, 0, 1) || is(0, 1, 1)) return '"';
    if (is(1, 1, 1)) return '*';
    return ' ';
}

struct Letter_Vector {
    char letter;
    Int3 v;
};
// Components are in twelfths, so 6 is 1/2 and 3 is 1/4. Order matters, because the first vector
// that fits is taken: (6, 6, 6) comes out as "abc" and (3, 3, 3) as "uvw", which
// Get_Hall_Generators later contracts to n and d.
constexpr Letter_Vector Letter_Vectors[8] = {{'a', {6, 0, 0}}, {'b', {0, 6, 0}}, {'c', {0, 0, 6}},
                                             {'n', {6, 6, 6}}, {'u', {3, 0, 0}}, {'v', {0, 3, 0}},
                                             {'w', {0, 0, 3}}, {'d', {3, 3, 3}}};

struct Screw_Row {
    int32_t steps;   // multiple of the axis unit vector subtracted
    char digit;
};
// Larger steps come first, so that 8 twelfths (2/3) along a three-fold axis is written 2 rather
// than as two steps of 4.
constexpr Screw_Row Three_Fold_Screws[2] = {{8, '2'}, {4, '1'}};
// A shift of 6 twelfths has no row of its own. It is taken as 4 and then 2, giving "21", which
// Get_Hall_Generators turns into c.
constexpr Screw_Row Six_Fold_Screws[4] = {{10, '5'}, {8, '4'}, {4, '2'}, {2, '1'}};

// Writes tau (twelfths) as letters; false when it cannot be written.
bool Spell_Translation(int32_t n, char axis, Int3 tau, std::string& letters) {
    // tau is a private copy that is used up greedily. For a two-fold with tau = (6, 0, 3), a
    // leaves (0, 0, 3) and w leaves zero, giving "aw". The components must not be negative, or no
    // row can bring them to zero.
    letters.clear();
    auto append = [&](char c) {
        if (letters.size() < 5) letters += c;
    };
    auto fits = [&](const Int3& v) { return tau[0] >= v[0] && tau[1] >= v[1] && tau[2] >= v[2]; };
    auto letter_step = [&]() {
        for (const Letter_Vector& l : Letter_Vectors)
            if (fits(l.v)) {
                for (int i = 0; i < 3; ++i) tau[i] -= l.v[i];
                append(l.letter);
                return true;
            }
        return false;
    };
    auto screw_step = [&](std::span<const Screw_Row> rows) {
        // Screw digits exist only along x, y or z. For other axes, and for what no digit can take,
        // the step falls back to letters.
        const int e = axis == 'x' ? 0 : axis == 'y' ? 1 : axis == 'z' ? 2 : -1;
        if (e >= 0)
            for (const Screw_Row& r : rows) {
                Int3 v{0, 0, 0};
                v[static_cast<std::size_t>(e)] = r.steps;
                if (fits(v)) {
                    tau[static_cast<std::size_t>(e)] -= r.steps;
                    append(r.digit);
                    return true;
                }
            }
        return letter_step();
    };
    auto all_multiple = [&](int32_t m) { return tau[0] % m == 0 && tau[1] % m == 0 && tau[2] % m == 0; };
    // The loop ends because each successful step lowers tau by a positive amount, and a round in
    // which nothing fits returns false.
    while (tau[0] != 0 || tau[1] != 0 || tau[2] != 0) {
        bool ok = false;
        if (n == 3) {
            // Thirds and quarters are handled apart, and a mixture of them is refused. For a
            // three-fold along z, (8, 4, 0) has no component for a digit, so a is taken; the
            // remaining (2, 4, 0) is a multiple of neither 4 nor 3 and the spelling fails.
            if (all_multiple(4))
                ok = screw_step(Three_Fold_Screws);
            else if (all_multiple(3))
                ok = letter_step();
        } else if (n == 6) {
            if (all_multiple(2))
                ok = screw_step(Six_Fold_Screws);
            else if (all_multiple(3))
                ok = letter_step();
        } else {
            ok = letter_step();
        }
        if (!ok) return false;
    }
    return true;
}

void Replace_First(std::string& s, std::string_view group, char by) {
    const std::size_t p = s.find(group);
    if (p != std::string::npos) s.replace(p, group.size(), 1, by);
}

std::string Word_Of(const Hall_Entry& e, char axis) {
    // The axis is passed separately from the entry, so the caller can leave it blank where its
    // position in the symbol already implies it.
    std::string w(Trim_Right(Fmt_I(e.order, 2)));
    if (axis != ' ') w += axis;
    w += e.letters;
    if (e.prime != ' ') w += e.prime;
    return w;
}

// ---- Symbol assembly -------------------------------------------------------------

struct Translation_Symbol {
    const char* symbol;
    // Numerators and denominators of the three components: "dn" is (3/4, 3/4, 3/4) and "ub" is
    // (1/4, 1/2, 0).
    int n[3], d[3];
};
// Rows 2 to 34 of the translation symbols (the blank row is never matched).
constexpr Translation_Symbol Translation_Symbols[33] = {
    {"a", {1, 0, 0}, {2, 1, 1}},   {"b", {0, 1, 0}, {1, 2, 1}},   {"c", {0, 0, 1}, {1, 1, 2}},
    {"n", {1, 1, 1}, {2, 2, 2}},   {"u", {1, 0, 0}, {4, 1, 1}},   {"v", {0, 1, 0}, {1, 4, 1}},
    {"w", {0, 0, 1}, {1, 1, 4}},   {"d", {1, 1, 1}, {4, 4, 4}},   {"ab", {1, 1, 0}, {2, 2, 1}},
    {"ac", {1, 0, 1}, {2, 1, 2}},  {"bc", {0, 1, 1}, {1, 2, 2}},  {"uv", {1, 1, 0}, {4, 4, 1}},
    {"uw", {1, 0, 1}, {4, 1, 4}},  {"vw", {0, 1, 1}, {1, 4, 4}},  {"da", {3, 1, 1}, {4, 4, 4}},
    {"db", {1, 3, 1}, {4, 4, 4}},  {"dc", {1, 1, 3}, {4, 4, 4}},  {"dn", {3, 3, 3}, {4, 4, 4}},
    {"ua", {3, 0, 0}, {4, 1, 1}},  {"ub", {1, 1, 0}, {4, 2, 1}},  {"uc", {1, 0, 1}, {4, 1, 2}},
    {"va", {1, 1, 0}, {2, 4, 1}},  {"vb", {0, 3, 0}, {1, 4, 1}},  {"vc", {0, 1, 1}, {1, 4, 2}},
    {"wa", {1, 0, 1}, {2, 1, 4}},  {"wb", {0, 1, 1}, {1, 2, 4}},  {"wc", {0, 0, 3}, {1, 1, 4}},
    {"avw", {1, 1, 1}, {2, 4, 4}}, {"ubw", {1, 1, 1}, {4, 2, 4}}, {"uvc", {1, 1, 1}, {4, 4, 2}},
    {"nu", {3, 1, 1}, {4, 2, 2}},  {"nv", {1, 3, 1}, {2, 4, 2}},  {"nw", {1, 1, 3}, {2, 2, 4}},
};

bool Is_Vector(const std::array<RATIONAL, 3>& v, int n0, int d0, int n1, int d1, int n2, int d2) {
    return Rational_Equal(v[0], RATIONAL{n0, d0}) && Rational_Equal(v[1], RATIONAL{n1, d1}) &&
           Rational_Equal(v[2], RATIONAL{n2, d2});
}

bool Identity_Block(Mat_View<const RATIONAL> m) {
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            if (!Rational_Equal(m(i, j), RATIONAL{i == j ? 1 : 0, 1})) return false;
    return true;
}

std::array<RATIONAL, 3> Translation_Mod_One(Mat_View<const RATIONAL> m) {
    const int c = m.cols();
    // The last column is used rather than column 4, so larger matrices work too. The reduction
    // lets a translation of -1/2 match a table entry of 1/2.
    return {Rational_Mod_One(m(1, c)), Rational_Mod_One(m(2, c)), Rational_Mod_One(m(3, c))};
}

// True when every pure translation among the generators (time reversal +1,
// non-null translation) is one of Hall's S set (1/3,1/3,2/3), (2/3,2/3,1/3),
// and there is at least one.
bool Hall_S_Centring(int32_t count, std::span<const std::string> gen) {
    int found = 0;
    for (int k = 0; k < count; ++k) {
        const SYMM_OPER_TYPE op = Get_Op_From_Symb(gen[static_cast<std::size_t>(k)]);
        if (op.time_inv != 1 || op.mat.rows() < 4 || op.mat.cols() < 4 || !Identity_Block(op.mat.view())) continue;
        const int c = op.mat.cols();
        const std::array<RATIONAL, 3> t{op.mat(1, c), op.mat(2, c), op.mat(3, c)};
        if (Rational_Is_Null_Vector(Vec_View<const RATIONAL>(t))) continue;
        // A single pure translation outside the set decides the answer, whatever the other
        // generators are.
        if (!Is_Vector(t, 1, 3, 1, 3, 2, 3) && !Is_Vector(t, 2, 3, 2, 3, 1, 3)) return false;
        ++found;
    }
    return found > 0;
}

// Operator key for set comparisons: rotation block, translation modulo 1
// (reduced fractions) and time reversal.
using Op_Key = std::array<int64_t, 25>;

Op_Key Key_Of(const SYMM_OPER_TYPE& op) {
    // Nine rotation entries and three translations take two slots each, 24 in all, and time
    // reversal takes the last one. Adding a field means enlarging the array.
    Op_Key k{};
    std::size_t p = 0;
    auto put = [&](const RATIONAL& x) {
        // Reducing first gives equal values equal keys: 2/4 and 1/2 both become 1, 2.
        const RATIONAL r = Rational_Simplify(x);
        k[p++] = r.numerator;
        k[p++] = r.denominator;
    };
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) put(op.mat(i, j));
    for (int i = 1; i <= 3; ++i) put(Rational_Mod_One(op.mat(i, op.mat.cols())));
    k[p] = op.time_inv;
    return k;
}

bool Same_Operator_Set(const SPG_TYPE& a, const SPG_TYPE& b) {
    if (a.multip != b.multip || a.multip < 1) return false;
    auto keys = [](const SPG_TYPE& g) {
        std::vector<Op_Key> k;
        const int n = std::min<int>(g.multip, static_cast<int>(g.op.size()));
        for (int i = 0; i < n; ++i) {
            const SYMM_OPER_TYPE& op = g.op[static_cast<std::size_t>(i)];
            // An operator too small for a three-dimensional key empties the whole list, which the
            // final test reads as not the same.
            if (op.mat.rows() < 4 || op.mat.cols() < 4) return std::vector<Op_Key>{};
            k.push_back(Key_Of(op));
        }
        // Sorting makes the comparison independent of the order in which the two groups list their
        // operators.
        std::sort(k.begin(), k.end());
        return k;
    };
    const std::vector<Op_Key> ka = keys(a), kb = keys(b);
    // The size test also rejects a group whose operator list is shorter than its stated
    // multiplicity.
    return !ka.empty() && ka.size() == static_cast<std::size_t>(a.multip) && ka == kb;
}

}  // namespace

std::string Get_Hall_Generators(const SPG_TYPE& grp, std::optional<std::array<int32_t, 3>> shift) {
    Rational_Matrix p_shift = Rational_Matrix::identity(4), q_shift = Rational_Matrix::identity(4);
    if (shift)
        for (int i = 1; i <= 3; ++i) {
            const int64_t s = (*shift)[static_cast<std::size_t>(i - 1)];
            // The shift is given in twelfths. Multiplying by p_shift on the right and q_shift on
            // the left turns the translation w into w + W s - s. An inversion at the origin with
            // shift (3, 0, 0) gets -1/4 - 1/4 = -1/2.
            p_shift(i, 4) = Rational_Set(s, 12);
            q_shift(i, 4) = Rational_Set(-s, 12);
        }

    std::vector<Hall_Entry> list;
    const int nops = std::min<int>(grp.multip, static_cast<int>(grp.op.size()));
    for (int k = 0; k < nops; ++k) {
        SYMM_OPER_TYPE op = grp.op[static_cast<std::size_t>(k)];
        if (op.mat.rows() != 4 || op.mat.cols() != 4) continue;
        if (shift) op.mat = Rational_MatMul(q_shift.view(), Rational_MatMul(op.mat.view(), p_shift.view()).view());
        const std::array<RATIONAL, 3> t{op.mat(1, 4), op.mat(2, 4), op.mat(3, 4)};
        // These operators are left to the other parts of the symbol: the lattice letter, its minus
        // sign, the time-reversal word and the anti-translation suffix. An inversion is dropped
        // only when its translation is null; otherwise it needs a word of its own.
        if ((Is_Inversion_Centre_Op(op) && Rational_Is_Null_Vector(Vec_View<const RATIONAL>(t))) ||
            Is_Lattice_Centring_Op(op) || Is_Time_Reversal_Op(op) || Is_Anti_Centre_Op(op) || Is_Anti_Lattice_Op(op))
            continue;
        const Rational_Matrix r = identify_detail::rotation_block(op);
        const int32_t o = Get_Rotation_Order(r.view());
        const int32_t n = std::abs(o);
        char axis = ' ';
        // Identity and inversion have no axis, so they keep the blank one.
        if (n > 1) {
            const std::array<RATIONAL, 3> a = Get_Rotation_Axis(r.view());
            if (Lib_Error.ierr != 0) {
                // An operator whose axis cannot be found is simply passed over. The error state is
                // shared, so leaving it set would make later checks fail.
                Clear_Error();
                continue;
            }
            axis = Axis_Symbol(a);
        }
        Int3 tau{};
        bool readable = true;
        for (int i = 0; i < 3; ++i) {
            const float x = 12.0f * Rational_To_Real(t[static_cast<std::size_t>(i)]);
            // The range is checked before rounding, because a non-finite or huge value has no
            // meaningful conversion to an integer.
            if (!std::isfinite(x) || std::fabs(x) > 1.0e6f) {
                readable = false;
                break;
            }
            // Adding 24 keeps the remainder non-negative for translations down to -2: a
            // translation of -1/2 gives -6, then 18, then 6.
            tau[static_cast<std::size_t>(i)] = static_cast<int32_t>((std::lround(x) + 24) % 12);
        }
        Hall_Entry e;
        // Leaving here, before anything is recorded, lets a later operator with the same order and
        // axis but a spellable translation take the place.
        if (!readable || !Spell_Translation(n, axis, tau, e.letters)) continue;
        e.order = o;
        e.axis = axis;
        e.prime = op.time_inv == -1 ? '\'' : ' ';
        bool repeated = false;
        // The first operator kept for an order and axis wins, so the operator order of the group
        // influences the symbol. Time reversal is not part of the key, so a primed and an unprimed
        // operator compete for the same place.
        for (const Hall_Entry& old : list)
            if (old.order == o && old.axis == axis) repeated = true;
        if (repeated) continue;
        // These contractions undo the greedy spelling of Spell_Translation: three halves become n,
        // three quarters become d, and the 4 + 2 of a six-fold screw becomes c.
        Replace_First(e.letters, "abc", 'n');
        Replace_First(e.letters, "uvw", 'd');
        Replace_First(e.letters, "21", 'c');
        if ((n == 1 && e.prime == '\'') || (o == -1 && e.letters.empty())) continue;
        list.push_back(e);
    }

    // Choice of the generators.
    const std::size_t count = list.size();
    // A default entry keeps list[principal] and code[0] valid when nothing was found. The count
    // was taken before and stays 0, so the selection loops ignore it.
    if (list.empty()) list.emplace_back();
    // Zero marks a free entry; 1 to 4 give the place taken in the symbol. Non-trivial operators
    // along z all get 1, so none of them can be picked again for a later place.
    std::vector<int> code(list.size(), 0);
    for (std::size_t i = 0; i < count; ++i)
        if (std::abs(list[i].order) != 1 && list[i].axis == 'z') code[i] = 1;
    std::size_t principal = 0;
    bool any_z = false;
    for (std::size_t i = 0; i < count; ++i)
        if (code[i] == 1 && (!any_z || std::abs(list[i].order) > std::abs(list[principal].order))) {
            principal = i;
            any_z = true;
        }
    // With no rotation along z, the first entry becomes the principal one.
    if (!any_z) code[0] = 1;
    auto first_free = [&](auto pred) -> int {
        for (std::size_t i = 0; i < count; ++i)
            if (code[i] == 0 && pred(list[i])) return static_cast<int>(i);
        return -1;
    };
    int second = -1, third = -1, fourth = -1;
    if (count > 1) {
        const int32_t pn = std::abs(list[principal].order);
        // The preferred second direction depends on the principal order: x beside 2 or 4, the face
        // diagonal beside 3 or 6. If there is none, the next free entry is taken.
        if (pn == 2 || pn == 4)
            second = first_free([](const Hall_Entry& e) { return std::abs(e.order) != 1 && e.axis == 'x'; });
        else if (pn == 3 || pn == 6)
            second = first_free([](const Hall_Entry& e) { return std::abs(e.order) != 1 && e.axis == '^'; });
        if (second < 0) second = first_free([](const Hall_Entry&) { return true; });
        if (second >= 0) code[static_cast<std::size_t>(second)] = 2;
    }
    if (count > 2) {
        // A three-fold along the body diagonal, as in cubic groups, has priority over an inversion
        // with a translation. Without either, the third place stays empty.
        third = first_free([](const Hall_Entry& e) { return std::abs(e.order) == 3 && e.axis == '*'; });
        if (third < 0) third = first_free([](const Hall_Entry& e) { return e.order == -1; });
        if (third >= 0) code[static_cast<std::size_t>(third)] = 3;
    }
    if (count > 3) {
        fourth = first_free([](const Hall_Entry& e) { return e.order == -1 && e.prime == ' '; });
        if (fourth >= 0) code[static_cast<std::size_t>(fourth)] = 4;
    }

    const Hall_Entry& pe = list[principal];
    // Hall notation implies certain axes by position: z for the first word, x or the diagonal for
    // the second, the body diagonal for the third. Those are left out and others are spelled, so
    // two-folds along z and x give the words 2 and 2.
    std::string result = Word_Of(pe, pe.axis == 'z' ? ' ' : pe.axis);
    auto add = [&](int idx, auto blanked) {
        if (idx < 0) return;
        const Hall_Entry& e = list[static_cast<std::size_t>(idx)];
        result = std::string(Trim_Right(result)) + "  " + Word_Of(e, blanked(e.axis) ? ' ' : e.axis);
    };
    add(second, [](char a) { return a == 'x' || a == '^'; });
    add(third, [](char a) { return a == '*'; });
    add(fourth, [](char) { return false; });
    return result;
}

std::string Get_Hall_from_SpG(int32_t count, std::span<const std::string> gen,
                              std::optional<std::array<int32_t, 3>> shift) {
    // Returned on each failure together with an error message, so callers must look at Lib_Error
    // rather than at the text.
    const std::string failed = "  ";
    if (count < 1) {
        Set_Error_Msg(1, Tag + "Number of generators is zero!");
        return failed;
    }
    if (static_cast<std::size_t>(count) > gen.size()) {
        Set_Error_Msg(1, Tag + "Number of generators larger than the list given");
        return failed;
    }
    const std::span<const std::string> used = gen.first(static_cast<std::size_t>(count));

    // Generators that no legal Hall symbol can hold.
    int flagged = -1;
    if (!shift) {
        std::string tail;
        for (int i = 0; i < count; ++i) {
            const SYMM_OPER_TYPE op = Get_Op_From_Symb(used[static_cast<std::size_t>(i)]);
            if (op.mat.rows() < 4 || op.mat.cols() < 4) continue;
            int32_t w[3][3];
            float t[3];
            bool identity = true;
            for (int r = 1; r <= 3; ++r) {
                for (int c = 1; c <= 3; ++c) {
                    w[r - 1][c - 1] = Rational_Nint(op.mat(r, c));
                    if (w[r - 1][c - 1] != (r == c ? 1 : 0)) identity = false;
                }
                t[r - 1] = Rational_To_Real(op.mat(r, op.mat.cols()));
            }
            const std::string s = Get_Symmetry_Symbol(Mat_View<const int32_t>(w), Vec_View<const float>(t));
            const std::size_t comma = s.rfind(',');
            if (comma != std::string::npos) tail = s.substr(comma + 1);
            // A non-identity generator is flagged when its third component has no z and a third or
            // sixth occurs anywhere in it, as in z,x,y+1/3. Only the first one is kept.
            if (flagged < 0 && !identity && !Contains(tail, "z") && (Contains(s, "/3") || Contains(s, "/6")))
                flagged = i;
        }
        // The work goes on after the warning, but a flagged generator switches off the final
        // comparison with the group.
        if (flagged >= 0) {
            std::printf(" => Warning! operator: %s  cannot be written with a legal Hall symbol\n",
                        std::string(Trim_Right(used[static_cast<std::size_t>(flagged)])).c_str());
            std::printf("    A different setting of the group will be generateded.\n");
            std::fflush(stdout);
        }
    }

    // Pure translations among the generators, as lattice and anti-translation words.
    std::vector<std::string> lattice_words, anti_words;
    for (int i = 0; i < count; ++i) {
        Rational_Matrix m(4, 4);
        int32_t tinv = 1;
        Get_Mat_From_Symb(used[static_cast<std::size_t>(i)], m.view(), &tinv);
        if (Lib_Error.ierr != 0 || !Identity_Block(m.view())) continue;
        // A translation (1/2, 0, 0) gives the word "1a", or "1'a" with time reversal. One that
        // matches no row of the table gives no word.
        const std::array<RATIONAL, 3> t = Translation_Mod_One(m.view());
        for (const Translation_Symbol& row : Translation_Symbols) {
            if (!Is_Vector(t, row.n[0], row.d[0], row.n[1], row.d[1], row.n[2], row.d[2])) continue;
            (tinv == 1 ? lattice_words : anti_words).push_back((tinv == 1 ? "1" : "1'") + std::string(row.symbol));
            break;
        }
    }

    // The group and its classification.
    SPG_TYPE grp;
    // These steps work on the same record in turn, and the first error stops them. The centred, op
    // and crystalsys fields used below are what they leave behind.
    Init_SpaceGroup(grp);
    Set_Group_From_Generators(gen, grp);
    if (Lib_Error.ierr != 0) return failed;
    Identify_Crystallographic_PG(grp);
    if (Lib_Error.ierr != 0) return failed;
    Identify_Laue_Class(grp);
    if (Lib_Error.ierr != 0) return failed;
    Identify_Crystal_System(grp);
    if (Lib_Error.ierr != 0) return failed;

    // Lattice part, in Hall's letters.
    std::string letter(Trim_Right(Get_Lattice_Type_From_Generators(count, used)));
    // The S found here is written T, and X becomes S only if Hall_S_Centring confirms the
    // translations. The else keeps that new S from being renamed in turn.
    if (letter == "S")
        letter = "T";
    else if (letter == "X" && Hall_S_Centring(count, used))
        letter = "S";
    std::string lattice_part;
    if (!letter.empty()) {
        // A value of centred other than 0, 1 or 2 leaves the part empty and ends in the error
        // below.
        if (grp.centred == 0 || grp.centred == 1) lattice_part = letter;
        if (grp.centred == 2) lattice_part = "-" + letter;
    }
    if (lattice_part.empty()) {
        Set_Error_Msg(1, Tag + "Impossible to determine the Lattice symbol!");
        return failed;
    }

    // Anti-translation letter.
    char anti = ' ';
    const int nops = std::min<int>(grp.multip, static_cast<int>(grp.op.size()));
    for (int k = 0; k < nops; ++k) {
        const SYMM_OPER_TYPE& op = grp.op[static_cast<std::size_t>(k)];
        if (op.mat.rows() < 4 || !Is_Anti_Lattice_Op(op)) continue;
        const std::array<RATIONAL, 3> t = Translation_Mod_One(op.mat.view());
        char found = 0;
        bool stop = false;
        if (Is_Vector(t, 1, 2, 0, 1, 0, 1)) {
            found = 'a';
        } else if (Is_Vector(t, 0, 1, 1, 2, 0, 1)) {
            found = 'b';
        } else if (Is_Vector(t, 0, 1, 0, 1, 1, 2)) {
            found = letter == "R" ? 'I' : 'c';
        } else if (Is_Vector(t, 0, 1, 1, 2, 1, 2)) {
            // An anti-translation equal to the centring of the lattice adds nothing as a letter,
            // so the search moves on to the next operator.
            if (letter != "A" && letter != "F") found = 'A';
        } else if (Is_Vector(t, 1, 2, 0, 1, 1, 2)) {
            if (letter != "B" && letter != "F") found = 'B';
        } else if (Is_Vector(t, 1, 2, 1, 2, 0, 1)) {
            if (letter != "C" && letter != "F") found = 'C';
        } else if (Is_Vector(t, 1, 2, 1, 2, 1, 2)) {
            if (letter == "P")
                found = 'I';
            else if (letter == "F")
                found = 'n';
            else
                stop = true;
        }
        if (found != 0) anti = found;
        if (found != 0 || stop) break;
    }

    // Operator words per crystal system.
    const int32_t trcode = Find_Time_Reversal_Element(grp);
    const std::string system = Upper_Case(Trim_Right(grp.crystalsys));
    std::vector<std::string> words(35);
    int32_t nwords = 0;
    std::string trword;
    auto prime_rule = [&](std::string& w) {
        const std::size_t minus = w.find('-');
        // When the group contains -1', an improper operator may be replaced by its product with
        // it, which is the proper one with time reversal: "-2a" becomes "2a'". Words already
        // primed are left alone.
        if (trcode == -1 && minus != std::string::npos && !Contains(w, "'"))
            w = std::string(Trim_Right(std::string_view(w).substr(minus + 1))) + "'";
    };
    // The position is one-based. With keep_inversions set, words containing "-1" survive beyond
    // it.
    auto blank_from = [&](int first, bool keep_inversions) {
        for (std::size_t i = static_cast<std::size_t>(first - 1); i < words.size(); ++i)
            if (!keep_inversions || !Contains(words[i], "-1")) words[i].clear();
    };
    if (system == "TRICLINIC") {
        if (trcode == -1)
            trword = "-1'";
        else if (trcode == 1)
            trword = "1'";
        else
            words[0] = "1";
    } else if (system == "MONOCLINIC" || system == "ORTHORHOMBIC" || system == "TETRAGONAL" ||
               system == "TRIGONAL" || system == "HEXAGONAL" || system == "CUBIC") {
        const bool hexagonal_axes = system == "TRIGONAL" || system == "HEXAGONAL";
        const std::string text = Get_Hall_Generators(grp, hexagonal_axes ? shift : std::nullopt);
        Get_Words(text, words, nwords);
        // An error from splitting the text is discarded; only the number of words decides whether
        // to go on.
        Clear_Error();
        // Fewest words the system can be described with: an orthorhombic group with a single word
        // is refused, while a monoclinic one passes.
        const int32_t minimum = system == "ORTHORHOMBIC" ? 2 : system == "CUBIC" ? 3 : 1;
        if (nwords < minimum) {
            const std::string name = system == "MONOCLINIC"     ? "Monoclinic"
                                     : system == "ORTHORHOMBIC" ? "Orthorhombic"
                                     : system == "TETRAGONAL"   ? "Tetragonal"
                                     : system == "TRIGONAL"     ? "Trigonal"
                                     : system == "HEXAGONAL"    ? "Hexagonal"
                                                                : "Cubic";
            Set_Error_Msg(1, Tag + "Not operators for " + name + " spacegroup!");
            return failed;
        }
        for (int i = nwords; i < static_cast<int>(words.size()); ++i) words[static_cast<std::size_t>(i)].clear();
        trword = trcode == -1 ? "-1'" : trcode == 1 ? "1'" : "";
        if (system == "MONOCLINIC") {
            prime_rule(words[0]);
            blank_from(2, false);
        } else if (system == "ORTHORHOMBIC" || system == "TETRAGONAL") {
            prime_rule(words[0]);
            prime_rule(words[1]);
            blank_from(3, true);
        } else if (system == "TRIGONAL") {
            prime_rule(words[0]);
            prime_rule(words[1]);
            if (words[1].empty() && words[0] == "3" && trcode == -1) {
                // The cube of -3' is -1', so this one word already generates the time-reversal
                // word, which is therefore removed.
                words[0] = "-3'";
                trword.clear();
            }
            blank_from(3, false);
        } else if (system == "HEXAGONAL") {
            prime_rule(words[0]);
            prime_rule(words[1]);
            blank_from(3, false);
        } else {
            prime_rule(words[0]);
            prime_rule(words[1]);
            prime_rule(words[2]);
            blank_from(4, true);
        }
    }

    // Assembly.
    std::string symbol = lattice_part;
    // A leading minus already supplies the inversion, so unprimed inversion words are dropped.
    // Only the first four words matter, as no others are written.
    if (symbol[0] == '-')
        for (int i = 0; i < 4; ++i)
            if (Contains(words[static_cast<std::size_t>(i)], "-1") && !Contains(words[static_cast<std::size_t>(i)], "-1'"))
                words[static_cast<std::size_t>(i)].clear();
    symbol.resize(Len_Trim(symbol));
    for (std::size_t i = 0; i < 4; ++i) {
        if (i == 3 && Is_Blank(words[i])) break;
        symbol += ' ';
        symbol += Trim_Right(words[i]);
    }
    // The letter X does not say which centring translations are present, so they are written out
    // one by one.
    if (Contains(lattice_part, "X"))
        for (const std::string& w : lattice_words) symbol = std::string(Trim_Right(symbol)) + " " + w;
    symbol = std::string(Trim_Right(symbol)) + " " + trword;
    // A letter found from the group's operators replaces the words collected from the generators;
    // writing both would repeat the same information.
    if (anti == ' ')
        for (const std::string& w : anti_words) symbol = std::string(Trim_Right(symbol)) + " " + w;
    else
        symbol = std::string(Trim_Right(symbol)) + " 1'" + anti;
    if (shift && ((*shift)[0] != 0 || (*shift)[1] != 0 || (*shift)[2] != 0)) {
        const std::string s = Fmt_I((*shift)[0], 3) + Fmt_I((*shift)[1], 3) + Fmt_I((*shift)[2], 3);
        symbol = std::string(Trim_Right(symbol)) + " (" + std::string(Trim_Both(s)) + ")";
    }

    // The symbol must give the group back (unless a generator was flagged:
    // the symbol then names another setting, as announced).
    if (flagged < 0) {
        // Errors left from earlier steps are cleared first, so that the test below reflects only
        // the reading back.
        Clear_Error();
        std::vector<std::string> back_gen;
        int32_t back_n = 0;
        Get_Generators_from_Hall(symbol, back_gen, back_n);
        bool same = Lib_Error.ierr == 0 && back_n > 0;
        if (same) {
            SPG_TYPE back;
            Set_Group_From_Generators(back_gen, back);
            // Full operator sets are compared, with translations modulo 1, so a symbol for the
            // same group type in another setting or origin is rejected.
            same = Lib_Error.ierr == 0 && Same_Operator_Set(grp, back);
        }
        if (!same) {
            Set_Error_Msg(1, Tag + "The Hall symbol found does not generate the group: " +
                                 std::string(Trim_Right(symbol)));
            return failed;
        }
    }
    // A symbol is returned with no error pending, which is how callers tell success from failure.
    Clear_Error();
    return symbol;
}

}  // namespace vtlo
