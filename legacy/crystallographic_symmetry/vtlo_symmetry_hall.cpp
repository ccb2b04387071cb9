// The Hall-symbol interpreter: matrix symbols read into Seitz generators in
// twelfths, the origin shift applied, the table closed modulo the centring.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/crystallographic_symmetry/vtlo_symmetry_internal.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

using Seitz = Legacy_Seitz;

int32_t& At(Seitz& s, int i, int j) { return s[static_cast<std::size_t>((j - 1) * 4 + (i - 1))]; }
int32_t At(const Seitz& s, int i, int j) { return s[static_cast<std::size_t>((j - 1) * 4 + (i - 1))]; }

using Rows3 = std::array<std::array<int32_t, 3>, 3>;

// Rotation matrices of the Hall notation by order (2, 3, 4, 6) and axis
// (x, y, z), rows as written.
const Rows3 kRot[4][3] = {
    {{{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}, {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}},
     {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}},
    {{{{1, 0, 0}, {0, 0, -1}, {0, 1, -1}}}, {{{-1, 0, 1}, {0, 1, 0}, {-1, 0, 0}}},
     {{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}}},
    {{{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}}, {{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}},
     {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}}},
    {{{{1, 0, 0}, {0, 1, -1}, {0, 1, 0}}}, {{{0, 0, 1}, {0, 1, 0}, {-1, 0, 1}}},
     {{{1, -1, 0}, {1, 0, 0}, {0, 0, 1}}}},
};
const Rows3 kBodyDiagonal3 = {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}};
// Face-diagonal 2-folds by the first axis (x, y, z): ' then ".
const Rows3 kPrime[3] = {{{{-1, 0, 0}, {0, 0, -1}, {0, -1, 0}}},
                         {{{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}},
                         {{{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}}}};
const Rows3 kDoublePrime[3] = {{{{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}},
                               {{{0, 0, 1}, {0, -1, 0}, {1, 0, 0}}},
                               {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}}};
const int32_t kOrders[5] = {1, 2, 3, 4, 6};
constexpr std::string_view kLattices = "PABCIRF";
constexpr std::string_view kTranslationLetters = "ABCNUVWD";
const Legacy_Vec3I kTranslationVectors[8] = {{6, 0, 0}, {0, 6, 0}, {0, 0, 6}, {6, 6, 6},
                                             {3, 0, 0}, {0, 3, 0}, {0, 0, 3}, {3, 3, 3}};

// The rotation of order index d (1..5) on axis a (1..6) given the first
// symbol's axis; false for a pair that is not allowed.
bool Rotation_For(int d, int a, int first_axis, Rows3& m) {
    const int order = kOrders[d - 1];
    if (order == 1) {
        if (a < 1 || a > 3) return false;
        m = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
        return true;
    }
    if (a >= 1 && a <= 3) {
        const int oi = order == 2 ? 0 : order == 3 ? 1 : order == 4 ? 2 : 3;
        m = kRot[oi][a - 1];
        return true;
    }
    if (a == 6) {
        if (order != 3) return false;
        m = kBodyDiagonal3;
        return true;
    }
    if (order != 2) return false;
    // ' and " take their matrices from the first axis; * counts as z, and
    // " is not defined there.
    int f = first_axis == 6 ? 3 : first_axis;
    if (f < 1 || f > 3) return false;
    if (a == 5 && first_axis == 6) return false;
    m = a == 4 ? kPrime[f - 1] : kDoublePrime[f - 1];
    return true;
}

int Axis_Of(char c) {
    switch (c) {
        case 'X': return 1;
        case 'Y': return 2;
        case 'Z': return 3;
        case '\'': return 4;
        case '"': return 5;
        case '*': return 6;
        default: return 0;
    }
}

Legacy_Rot Rotation_Of(const Seitz& s) {
    Legacy_Rot r{};
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i) r(i, j) = At(s, i, j);
    return r;
}

// The centring vectors of lattice index 1 to 7 (P A B C I R F) in twelfths.
std::vector<Legacy_Vec3I> Centring_Twelfths(int32_t index) {
    switch (index) {
        case 2: return {{0, 6, 6}};
        case 3: return {{6, 0, 6}};
        case 4: return {{6, 6, 0}};
        case 5: return {{6, 6, 6}};
        case 6: return {{8, 4, 4}, {4, 8, 8}};
        case 7: return {{0, 6, 6}, {6, 0, 6}, {6, 6, 0}};
        default: return {};
    }
}

int32_t Determinant_Of(const Seitz& s) {
    return At(s, 1, 1) * (At(s, 2, 2) * At(s, 3, 3) - At(s, 2, 3) * At(s, 3, 2)) -
           At(s, 1, 2) * (At(s, 2, 1) * At(s, 3, 3) - At(s, 2, 3) * At(s, 3, 1)) +
           At(s, 1, 3) * (At(s, 2, 1) * At(s, 3, 2) - At(s, 2, 2) * At(s, 3, 1));
}

bool Is_Axis(char c) { return Axis_Of(c) != 0; }
bool Is_Translation(char c) { return c != ' ' && kTranslationLetters.find(c) != std::string_view::npos; }

}  // namespace

std::string Legacy_Hall_Unread_Word(std::string_view hall, bool strict, bool* no_axis) {
    if (no_axis) *no_axis = false;
    // The words of the text as given (the tests on their upper case).
    const std::string_view t = vtlo::Trim_Both(hall);
    if (t.empty()) return std::string();
    // Read only up to its 16th character: a longer text would lose its end.
    if (t.size() > 16) return std::string(t);
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    const std::size_t paren = t.find('(');
    const std::string_view symbol = vtlo::Trim_Right(t.substr(0, paren));
    // Forms the interpreter refuses by itself (an order character outside
    // "12346", a doubled blank, a screw digit on a 1- or 2-fold, a fifth
    // matrix symbol, a fourth shift component) are words of no Hall symbol
    // only when strict; otherwise they are left to it.
    std::vector<std::string_view> words;
    for (std::size_t at = 0; at <= symbol.size();) {
        const std::size_t b = symbol.find(' ', at);
        words.push_back(symbol.substr(at, b == std::string_view::npos ? std::string_view::npos : b - at));
        if (b == std::string_view::npos) break;
        at = b + 1;
    }
    // The lattice word: the letter, after a "-" for the inversion.
    const std::string_view lat = words.front();
    const std::size_t letter = lat.size() >= 1 && lat[0] == '-' ? 1 : 0;
    if (lat.size() != letter + 1) {
        if (lat.size() > letter + 1) return std::string(lat);
        return strict ? std::string(lat) : std::string();
    }
    if (kLattices.find(up(lat[letter])) == std::string_view::npos) return strict ? std::string(lat) : std::string();
    const std::size_t matrices = words.size() - 1;
    if (matrices > 4) return strict ? std::string(words[5]) : std::string();
    // The order and axis of the first matrix symbol, and the axis of the one
    // before the symbol read (0 for an order 1 without an axis symbol).
    int first_order = 0, first_axis = 0, previous_axis = 0;
    auto without_axis = [&](std::string_view w) {
        if (no_axis) *no_axis = true;
        return std::string(w);
    };
    for (std::size_t k = 1; k < words.size(); ++k) {
        const std::string_view w = words[k];
        std::size_t j = w.size() >= 1 && w[0] == '-' ? 1 : 0;
        if (j >= w.size() || std::string_view("12346").find(w[j]) == std::string_view::npos)
            return strict ? std::string(w) : std::string();
        const int order = kOrders[std::string_view("12346").find(w[j])];
        ++j;
        if (j < w.size() && w[j] >= '1' && w[j] <= '5') {
            if (order < 3) return strict ? std::string(w) : std::string();
            if (w[j] - '0' >= order) return std::string(w);  // a whole turn or more: "33", "44"
            ++j;
        }
        int axes = 0, axis = 0;
        bool letters = false;
        for (; j < w.size(); ++j) {
            const char c = up(w[j]);
            if (Is_Axis(c)) {
                if (++axes > 1) return std::string(w);
                axis = Axis_Of(c);
            } else if (Is_Translation(c)) {
                letters = true;
            } else if (c >= '1' && c <= '5' && order < 3) {
                return strict ? std::string(w) : std::string();
            } else {
                return std::string(w);
            }
        }
        // An inversion off the origin ends the matrix symbols: what follows
        // it is not read.
        if (order == 1 && w[0] == '-' && letters && k + 1 < words.size()) return std::string(w);
        // The axis of a symbol without an axis symbol is the notation's only
        // where it gives one: z for the first; for the second a two-fold
        // after a 2 or 4 along x, after a 3 or 6 along z or the body
        // diagonal the face diagonal ' across z; for the third a three-fold
        // along the body diagonal. Anywhere else ("C 1 1 2", "-B 1 2",
        // "P 4 -2 2", "C 2 2 2a", the third word of "P 41 2 2 1") only an
        // order 1 needs none. A face diagonal ' or " is taken across the
        // axis before it, which must be the first symbol's x, y or z.
        if (axis == 0) {
            if (k == 1)
                axis = 3;
            else if (k == 2 && order == 2 && (first_order == 2 || first_order == 4))
                axis = 1;
            else if (k == 2 && order == 2 && (first_order == 3 || first_order == 6) &&
                     (first_axis == 3 || first_axis == 6))
                axis = 4;
            else if (k == 3 && order == 3)
                axis = 6;
            else if (order != 1)
                return without_axis(w);
        } else if ((axis == 4 || axis == 5) && order == 2) {
            // first, or " after a first *: the interpreter's own refusals
            if (k == 1 || (axis == 5 && first_axis == 6)) {
                if (strict) return std::string(w);
            } else if (previous_axis < 1 || previous_axis > 3 || previous_axis != first_axis) {
                return without_axis(w);
            }
        }
        if (k == 1) {
            first_order = order;
            first_axis = axis;
        }
        previous_axis = axis;
    }
    if (paren == std::string_view::npos) return std::string();
    // The origin shift: three components of twelfths, each 0 or a digit 1
    // to 5 with an optional "-", and the text ends with it.
    const std::string_view shift = t.substr(paren);
    if (shift.size() < 2 || shift.back() != ')') return std::string(shift);
    int components = 0;
    for (std::size_t j = 1; j + 1 < shift.size(); ++j) {
        const char c = shift[j];
        if (c == ' ') continue;
        if (c == '-') {
            if (j + 2 >= shift.size() || shift[j + 1] < '1' || shift[j + 1] > '5') return std::string(shift);
            continue;
        }
        if (c < '0' || c > '5') return std::string(shift);
        ++components;
    }
    if (components > 3) return strict ? std::string(shift) : std::string();
    if (components < 3) return std::string(shift);
    return std::string();
}

void Legacy_Operators_From_Hall(int32_t& system, int32_t& centro, int32_t& lat_index, int32_t& n,
                                std::span<Legacy_Rot> rot, std::span<Legacy_Tr> tr, vtlo::Fixed_String& bravais,
                                Legacy_Tr& centre, int32_t& generators, std::string_view hall) {
    system = 0;
    centro = 1;
    lat_index = 0;
    n = 0;
    for (Legacy_Rot& r : rot) r = Legacy_Rot{};
    for (Legacy_Tr& t : tr) t = Legacy_Tr{};
    bravais = "  ";
    centre = {0.0f, 0.0f, 0.0f};
    generators = 1;
    Legacy_Clear_Symmetry_Error();
    // Every word is read whole, or the symbol is refused.
    bool no_axis = false;
    if (const std::string word = Legacy_Hall_Unread_Word(hall, false, &no_axis); !word.empty()) {
        const std::string text(vtlo::Trim_Both(hall));
        if (word == text && text.size() > 16)
            Legacy_Set_Symmetry_Error(" A Hall symbol has at most 16 characters: " + text);
        else if (no_axis)
            Legacy_Set_Symmetry_Error(" The Hall notation gives no axis to the word " + word + " in " + text);
        else
            Legacy_Set_Symmetry_Error(" No word of a Hall symbol: " + word + " in " + text);
        return;
    }

    // Work text: 16 characters, upper case, left-adjusted; positions 1-based.
    std::string w(hall.substr(0, std::min<std::size_t>(hall.size(), 16)));
    Legacy_Upper_Case_In_Place(w);
    w = std::string(vtlo::Trim_Both(w));
    const int full_len = static_cast<int>(w.size());
    int L = full_len;
    auto ch = [&](int p) -> char { return p >= 1 && p <= full_len ? w[static_cast<std::size_t>(p - 1)] : ' '; };

    // Inversion: a leading "-" (at the origin), or the last "-1" before the
    // origin shift, off the origin when translation letters follow it.
    int lat_pos = 1;
    Legacy_Vec3I inversion_t{0, 0, 0};
    bool leading_inversion = false;
    bool stated_inversion = false;  // the symbol's own inversion, at inversion_t (twelfths)
    const std::size_t paren = w.find('(');
    const int shift_pos = paren == std::string::npos ? 0 : static_cast<int>(paren) + 1;
    if (ch(1) == '-') {
        centro = 2;
        lat_pos = 2;
        leading_inversion = true;
        stated_inversion = true;
    } else {
        const int p = shift_pos != 0 ? shift_pos : L;
        int k = 0;
        for (int q = 1; q + 1 <= p; ++q)
            if (ch(q) == '-' && ch(q + 1) == '1') k = q;
        if (k != 0) {
            Legacy_Vec3I t{0, 0, 0};
            for (int q = k + 2; q <= L; ++q) {
                const std::size_t li = kTranslationLetters.find(ch(q));
                if (li == std::string_view::npos) continue;
                for (std::size_t c = 0; c < 3; ++c) t[c] += kTranslationVectors[li][c];
            }
            for (int32_t& c : t) c = Legacy_Mod12(c);
            if (t[0] != 0 || t[1] != 0 || t[2] != 0) {
                centro = 0;
                inversion_t = t;
                L = k - 2;
                stated_inversion = true;
            } else {
                centro = 2;
            }
        }
    }

    const std::size_t li = kLattices.find(ch(lat_pos));
    if (ch(lat_pos) == ' ' || li == std::string_view::npos) {
        lat_index = 0;
        Legacy_Set_Symmetry_Error(" IBRAVL is Equal Zero");
        return;
    }
    const int32_t index = static_cast<int32_t>(li) + 1;
    lat_index = index;

    auto fail = [&] {
        Legacy_Set_Symmetry_Error("");
        n = 0;
    };

    // Matrix symbols into generator slots.
    std::array<Seitz, 4> slot{};
    std::array<int, 4> slot_order{};
    for (Seitz& s : slot) {
        s = Seitz{};
        At(s, 4, 4) = 1;
    }
    int i = 0;
    int first_axis = 0;
    bool shift_read = false;
    Legacy_Vec3I v{0, 0, 0};

    auto read_shift = [&](int q) -> bool {
        int comp = 0;
        int sign = 1;
        for (int c = q + 1; c <= full_len - 1; ++c) {
            const char x = ch(c);
            if (x == ' ') continue;
            if (x == '-') {
                sign = -1;
                continue;
            }
            ++comp;
            if (comp > 3) return false;
            if (x >= '1' && x <= '5') {
                v[static_cast<std::size_t>(comp - 1)] = sign * (x - '0');
                sign = 1;
            }
        }
        shift_read = true;
        return true;
    };

    int q = lat_pos + 2;
    while (q <= L) {
        int r = q;
        if (ch(q) != ' ') {
            r = q;
            while (r + 1 <= L && ch(r + 1) != ' ') ++r;
        }
        if (ch(q) == '(') {
            if (!read_shift(q)) return fail();
            break;
        }
        int sign = 1;
        if (ch(q) == '-') {
            sign = -1;
            ++q;
        }
        const char oc = ch(q);
        const std::size_t d0 = std::string_view("12346").find(oc);
        if (oc == ' ' || d0 == std::string_view::npos) return fail();
        const int d = static_cast<int>(d0) + 1;
        const int order = kOrders[d - 1];
        if (i == 4) return fail();  // a fifth matrix symbol
        int axis = i == 0 ? 3 : 0;
        for (int c = std::min(q + 1, r); c <= r; ++c) {
            const int a = Axis_Of(ch(c));
            if (a != 0) axis = a;
        }
        if (axis == 0) {
            if (i == 1)
                axis = (slot_order[0] == 3 || slot_order[0] == 6) && order == 2 ? 4 : 1;
            else if (i == 2)
                axis = order == 3 ? 6 : 1;
            else
                axis = 1;
        }
        Legacy_Vec3I t{0, 0, 0};
        for (int c = q + 1; c <= r; ++c) {
            const char x = ch(c);
            const std::size_t tl = kTranslationLetters.find(x);
            if (x != ' ' && tl != std::string_view::npos) {
                for (std::size_t k = 0; k < 3; ++k) t[k] += kTranslationVectors[tl][k];
            } else if (x >= '1' && x <= '5') {
                if (order < 3 || axis > 3) return fail();
                t = {0, 0, 0};
                t[static_cast<std::size_t>(axis - 1)] = 12 * (x - '0') / order;
            }
        }
        if (i == 0) first_axis = axis;
        Rows3 m{};
        if (!Rotation_For(d, axis, first_axis, m)) return fail();
        Seitz& s = slot[static_cast<std::size_t>(i)];
        for (int a = 1; a <= 3; ++a) {
            for (int b = 1; b <= 3; ++b) At(s, a, b) = sign * m[static_cast<std::size_t>(a - 1)][static_cast<std::size_t>(b - 1)];
            At(s, a, 4) = t[static_cast<std::size_t>(a - 1)];
        }
        slot_order[static_cast<std::size_t>(i)] = order;
        ++i;
        q = r + 2;
    }
    // The shift after a cut "-1" with translation letters is read all the same.
    if (!shift_read && shift_pos > L) {
        if (!read_shift(shift_pos)) return fail();
    }

    // Origin shift: t -> t + v - R v on every generator and on the inversion.
    auto shifted = [&](Seitz& s) {
        for (int a = 1; a <= 3; ++a) {
            int32_t rv = 0;
            for (int b = 1; b <= 3; ++b) rv += At(s, a, b) * v[static_cast<std::size_t>(b - 1)];
            At(s, a, 4) += v[static_cast<std::size_t>(a - 1)] - rv;
        }
    };
    if (v[0] != 0 || v[1] != 0 || v[2] != 0) {
        for (int k = 0; k < i; ++k) shifted(slot[static_cast<std::size_t>(k)]);
        if (leading_inversion || centro == 0) {
            Legacy_Vec3I t{};
            for (std::size_t c = 0; c < 3; ++c) t[c] = Legacy_Mod12(inversion_t[c] + 2 * v[c]);
            inversion_t = t;
            centro = t[0] == 0 && t[1] == 0 && t[2] == 0 ? 2 : 0;
        }
    }
    if (centro == 0)
        for (std::size_t c = 0; c < 3; ++c) centre[c] = static_cast<float>(inversion_t[c]) / 24.0f;

    // The inversion. A symbol states one with its leading "-" or its last
    // "-1" with translation letters; others follow from its words ("-1",
    // "P 2 2 -1", or improper words whose products hold it). Each is the
    // stated one modulo the lattice, or the symbol names two inversions and
    // with them a translation its lattice lacks ("-P 2 -1n", "-C 2x -1c"): no
    // group of its lattice. The improper words are then taken times the
    // inversion, so that the table holds the proper half alone (a word "-1"
    // of an m-3m group, "P 4 2 3 -1" or "-F 4 2 3 -1ab", made 48 entries of
    // a table of 24).
    const std::string symbol_text(vtlo::Trim_Both(hall));
    auto no_group_of_lattice = [&] {
        Legacy_Set_Symmetry_Error(" The operators of the symbol " + symbol_text +
                                  " are no group of its lattice (their products hold translations the lattice "
                                  "lacks)");
        n = 0;
    };
    auto lattice_vector = [&](const Legacy_Vec3I& d) {
        const Legacy_Vec3I r{Legacy_Mod12(d[0]), Legacy_Mod12(d[1]), Legacy_Mod12(d[2])};
        if (r == Legacy_Vec3I{0, 0, 0}) return true;
        for (const Legacy_Vec3I& c : Centring_Twelfths(index))
            if (r == c) return true;
        return false;
    };
    Seitz minus_one{};
    for (int a = 1; a <= 3; ++a) At(minus_one, a, a) = -1;
    At(minus_one, 4, 4) = 1;
    auto is_inversion = [&](const Seitz& e) { return Legacy_Same_Rotation(e, minus_one); };
    // an inversion implied by the words: the products of their rotations
    // (one translation kept for each), a point group of at most 48
    std::optional<Legacy_Vec3I> implied;
    bool point_group = false;
    {
        std::vector<Seitz> words, found;
        for (int k = 0; k < i; ++k) words.push_back(slot[static_cast<std::size_t>(k)]);
        Seitz one{};
        for (int a = 1; a <= 4; ++a) At(one, a, a) = 1;
        found.push_back(one);
        for (std::size_t f = 0; f < found.size() && found.size() <= 48; ++f)
            for (const Seitz& wd : words) {
                const Seitz p = Legacy_Seitz_Product(found[f], wd);
                if (std::none_of(found.begin(), found.end(), [&](const Seitz& e) { return Legacy_Same_Rotation(e, p); }))
                    found.push_back(p);
            }
        point_group = found.size() <= 48;
        if (point_group)
            for (const Seitz& e : found)
                if (is_inversion(e)) implied = Legacy_Vec3I{At(e, 1, 4), At(e, 2, 4), At(e, 3, 4)};
    }
    if (stated_inversion && implied) {
        Legacy_Vec3I d{};
        for (std::size_t c = 0; c < 3; ++c) d[c] = (*implied)[c] - inversion_t[c];
        if (!lattice_vector(d)) return no_group_of_lattice();
    } else if (implied) {
        inversion_t = *implied;
        stated_inversion = true;
        centro = inversion_t == Legacy_Vec3I{0, 0, 0} ? 2 : 0;
        if (centro == 0)
            for (std::size_t c = 0; c < 3; ++c) centre[c] = static_cast<float>(inversion_t[c]) / 24.0f;
    }
    if (stated_inversion) {
        Seitz inv = minus_one;
        for (int a = 1; a <= 3; ++a) At(inv, a, 4) = inversion_t[static_cast<std::size_t>(a - 1)];
        for (int k = 0; k < i; ++k) {
            Seitz& s = slot[static_cast<std::size_t>(k)];
            if (Determinant_Of(s) >= 0) continue;
            if (is_inversion(s)) {
                Legacy_Vec3I d{};
                for (int a = 1; a <= 3; ++a)
                    d[static_cast<std::size_t>(a - 1)] = At(s, a, 4) - inversion_t[static_cast<std::size_t>(a - 1)];
                if (!lattice_vector(d)) return no_group_of_lattice();
            }
            s = Legacy_Seitz_Product(inv, s);
            slot_order[static_cast<std::size_t>(k)] = Legacy_Rotation_Order(Rotation_Of(s));
        }
    }

    // Table: the identity, then the generators (a lone order-1 symbol adds
    // none unless it carries a translation: "P 1n" is not P 1).
    std::vector<Seitz> gens;
    const bool lone_unit = i == 1 && slot_order[0] == 1 && At(slot[0], 1, 4) % 12 == 0 &&
                           At(slot[0], 2, 4) % 12 == 0 && At(slot[0], 3, 4) % 12 == 0;
    if (!lone_unit)
        for (int k = 0; k < i; ++k) {
            Seitz s = slot[static_cast<std::size_t>(k)];
            for (int a = 1; a <= 3; ++a) At(s, a, 4) = Legacy_Mod12(At(s, a, 4));
            // A symbol repeated ("P 2 2 2": the third 2 takes x again), or
            // one that is an earlier operator or the identity moved by a
            // centring vector ("1dd" of "I 2 1dd"), would stand twice in the
            // table; it adds nothing to the group.
            Seitz id{};
            for (int a = 1; a <= 4; ++a) At(id, a, a) = 1;
            auto same_coset = [&](const Seitz& e) {
                for (int a = 1; a <= 3; ++a)
                    for (int b = 1; b <= 3; ++b)
                        if (At(s, a, b) != At(e, a, b)) return false;
                Legacy_Vec3I d{};
                for (int a = 1; a <= 3; ++a)
                    d[static_cast<std::size_t>(a - 1)] = Legacy_Mod12(At(s, a, 4) - At(e, a, 4));
                if (d == Legacy_Vec3I{0, 0, 0}) return true;
                for (const Legacy_Vec3I& c : Centring_Twelfths(index))
                    if (d == c) return true;
                return false;
            };
            if (same_coset(id) || std::any_of(gens.begin(), gens.end(), same_coset)) continue;
            gens.push_back(s);
        }
    generators = i;
    Legacy_Seitz_Table table;
    if (!Legacy_Close_Generator_Table(gens, index, std::span<const int32_t>(), table)) {
        // With the inversion taken out, the table of a group holds at most the
        // 24 operators of its proper half: a closing beyond it met
        // translations of no lattice, or rotations of no point group.
        constexpr std::string_view closing = " Dimension of Table exceeded (II)";
        if (legacy_symm_error_mess.View().substr(0, closing.size()) == closing) {
            if (point_group) return no_group_of_lattice();
            Legacy_Set_Symmetry_Error(" The operators of the symbol " + symbol_text +
                                      " are no group (their rotations make no point group of a lattice)");
        }
        n = 0;
        return;
    }

    // Where the inversion was generated, the proper half in table order.
    int inversion = 0;
    for (int m = 1; m <= table.count && inversion == 0; ++m)
        if (Legacy_Is_Minus_Identity(Rotation_Of(table.entry[static_cast<std::size_t>(m - 1)]))) inversion = m;
    std::vector<int> order;
    for (int m = 1; m <= table.count; ++m)
        if (inversion == 0 || Legacy_Rotation_Type(Rotation_Of(table.entry[static_cast<std::size_t>(m - 1)])) > 0)
            order.push_back(m);
    if (static_cast<std::size_t>(order.size()) > rot.size() || order.size() > tr.size()) {
        Legacy_Set_Symmetry_Error(" Legacy_Operators_From_Hall: the group has more operators than the arrays hold");
        return;
    }
    if (inversion != 0) {
        const Seitz& s = table.entry[static_cast<std::size_t>(inversion - 1)];
        const Legacy_Vec3I t{At(s, 1, 4), At(s, 2, 4), At(s, 3, 4)};
        if (t[0] == 0 && t[1] == 0 && t[2] == 0) {
            centro = 2;
            centre = {0.0f, 0.0f, 0.0f};
        } else {
            centro = 0;
            for (std::size_t c = 0; c < 3; ++c) centre[c] = static_cast<float>(t[c]) / 24.0f;
        }
    }
    n = static_cast<int32_t>(order.size());
    for (int m = 1; m <= n; ++m) {
        const Seitz& s = table.entry[static_cast<std::size_t>(order[static_cast<std::size_t>(m - 1)] - 1)];
        rot[static_cast<std::size_t>(m - 1)] = Rotation_Of(s);
        for (int a = 1; a <= 3; ++a)
            tr[static_cast<std::size_t>(m - 1)][static_cast<std::size_t>(a - 1)] = static_cast<float>(At(s, a, 4)) / 12.0f;
    }
    char family = ' ';
    Legacy_Crystal_System_From_Rotations(n, std::span<const Legacy_Rot>(rot.data(), static_cast<std::size_t>(n)),
                                         system, family);
    std::string b(2, ' ');
    b[0] = family;
    b[1] = kLattices[static_cast<std::size_t>(index - 1)];
    bravais = b;
    Legacy_Set_Lattice(std::string_view(&b[1], 1));
}

}  // namespace vtlo_legacy
