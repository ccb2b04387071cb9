// A known space group described in another basis and origin: the centring of
// the new cell worked out, a short list of generators gathered (centring
// translations, the transformed operators whose rotations stay integral and
// whose translations pass the windows of the crystal system, the inversion),
// the group closed by the constructor, generators that bring in translations
// foreign to the lattice dropped from the end, and the result identified.
#include <cmath>
#include <string>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/crystallographic_symmetry/vtlo_legacy_symmetry_symbols.h"
#include "legacy/crystallographic_symmetry/vtlo_symmetry_internal.h"
#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/foundation/vtlo_vector_math.h"

namespace vtlo_legacy {

// Rewrites a group in a new basis by passing generator texts, not operators, to the constructor.
// similar_SG finds the centring letter, fills this array, filters it in two passes and then
// shortens the list until the closed group has no foreign translation. The letter and a crystal
// system choose the window that the translations must pass, first by the source group's system
// name and then by the system number found from the surviving rotations. The array and its count
// are shared state that each call overwrites, so calls must not overlap; texts beyond the count
// are not part of the result.
vtlo::Fixed_String_Array legacy_similar_gen_texts(Legacy_Similar_Max_Generators, 40);
int32_t legacy_similar_ngen = 0;

namespace {

using Mat3 = vtlo::Col_Mat3<float>;

// Q (t - (I - W) o), reduced into [0, 1).
Legacy_Tr New_Translation(const Mat3& Q, const Legacy_Rot& W, const Legacy_Tr& t, const Legacy_Tr& o) {
    // With old x = P x' + o, the operator W x + t becomes Q W P x' + Q (t - (I - W) o). For an
    // inversion with t = 0, Q the identity and o = (1/4,0,0), u is (-1/2,0,0), which reduces to
    // (1/2,0,0).
    const Legacy_Tr Wo = Legacy_Mat3_Apply(Legacy_Mat3_Real(W), o);
    Legacy_Tr u{};
    for (std::size_t i = 0; i < 3; ++i) u[i] = t[i] - (o[i] - Wo[i]);
    return Legacy_Reduce_Mod_Lattice(Legacy_Mat3_Apply(Q, u));
}

// Equal bounds admit a single value besides 0: {0.5, 0.5} passes 1/2 and rejects 1/4. The
// comparison has no tolerance.
struct Window {
    float lower = 0.0f;
    float upper = 1.0f;
    // A component passes when it is 0 (or below) or lies within the bounds.
    bool Passes(const Legacy_Tr& t) const {
        for (float v : t)
            if (v > 0.0f && (v < lower || v > upper)) return false;
        return true;
    }
};

constexpr float kSixth = 0.16666667f;
constexpr float kFiveSixths = 0.8333333f;

// Matches the whole name with exact case. A name not listed gets the narrow window of 0 and 1/2.
Window System_Text_Window(std::string_view system, char letter) {
    if (system == "Triclinic") return {0.0f, 1.0f};
    if (system == "Monoclinic") return {0.5f, 0.5f};
    if (system == "Orthorhombic") return letter == 'F' ? Window{0.25f, 0.75f} : Window{0.5f, 0.5f};
    if (system == "Tetragonal" || system == "Cubic") return {0.25f, 0.75f};
    if (system == "Rhombohedral" || system == "Hexagonal" || system == "Trigonal") return {kSixth, kFiveSixths};
    return {0.5f, 0.5f};
}

// Gives the same windows by number, but here a number outside 1 to 7 gets the open window from 0
// to 1.
Window System_Number_Window(int32_t system, char letter) {
    switch (system) {
        case 1: return {0.0f, 1.0f};
        case 2: return {0.5f, 0.5f};
        case 3: return letter == 'F' ? Window{0.25f, 0.75f} : Window{0.5f, 0.5f};
        case 4:
        case 7: return {0.25f, 0.75f};
        case 5:
        case 6: return {kSixth, kFiveSixths};
        default: return {0.0f, 1.0f};
    }
}

bool Contains_Any(std::string_view text, std::string_view letters) {
    return text.find_first_of(letters) != std::string_view::npos;
}

// Whether a generator text mixes axes that the crystal system keeps apart:
// for systems 1 to 3 each component may name only its own axis, for 4 to 6
// the c axis may not mix with a and b.
bool Mixes_Axes(std::string_view text, int32_t system) {
    const std::size_t c1 = text.find(',');
    const std::size_t c2 = text.rfind(',');
    // A text without a comma has no components to compare and counts as unmixed. For system 2,
    // "-x,y+1/2,-z" is unmixed and "y,x,z" is mixed; for system 4, "-y,x,z+1/4" is unmixed.
    if (c1 == std::string_view::npos) return false;
    if (system >= 1 && system <= 3)
        return Contains_Any(text.substr(0, c1 + 1), "yz") || Contains_Any(text.substr(c1, c2 - c1 + 1), "xz") ||
               Contains_Any(text.substr(c2), "xy");
    if (system >= 4 && system <= 6) return Contains_Any(text.substr(0, c2 + 1), "z") || Contains_Any(text.substr(c2), "xy");
    return false;
}

}  // namespace

// On a singular matrix or a centring list that overflows, new_spg stays reset and the symmetry
// error is set. new_spg is reset before spg is read, so the two must be different objects.
void similar_SG(const vtlo::Col_Mat3<float>& mat, const Legacy_Tr& origin, const SPACE_GROUP_TYPE& spg,
                SPACE_GROUP_TYPE& new_spg, std::optional<std::string_view> mat_kind,
                std::optional<std::string_view> fixed_lattice) {
    Legacy_Reset_SpaceGroup(new_spg);
    legacy_symm_error = false;
    for (std::size_t k = 1; k <= legacy_similar_gen_texts.Size(); ++k) legacy_similar_gen_texts(k).Clear();
    legacy_similar_ngen = 0;

    vtlo::Fixed_String setting(80);
    // The setting text and the packed symbol are prepared here but stored at the very end, after
    // the constructor has filled new_spg.
    Legacy_Setting_String(mat, origin, setting, mat_kind);
    const vtlo::Fixed_String packed(80, Legacy_Pack_String(spg.spg_symb.Trimmed()));

    bool columns = false;
    if (mat_kind) {
        const std::string_view k = mat_kind->substr(0, 2);
        columns = k == "it" || k == "IT";
    }
    Mat3 P;
    // The columns of P are the new basis vectors in the old axes, so by default, when mat holds
    // them as rows, it is transposed. Q, its inverse, carries old coordinates into new ones.
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) P(i, j) = columns ? mat(i, j) : mat(j, i);

    const float det = Legacy_Determ3D_R(mat);
    // Truncated toward zero; a value beyond any list counts as too large.
    const int32_t d = std::fabs(det) < 1.0e6f ? static_cast<int32_t>(det) : (det > 0.0f ? 1000000 : -1000000);

    Mat3 Q{};
    int32_t ifail = 0;
    Legacy_Invert_3x3(P, Q, ifail);
    if (ifail != 0) {
        Legacy_Set_Symmetry_Error("Inversion Matrix Failed on: similar_SG");
        return;
    }

    constexpr std::string_view too_many = " Too many centring vectors in similar_SG";
    char letter = 'P';
    if (fixed_lattice) {
        // A lattice given by the caller is taken by its first letter, and the search for centring
        // vectors is skipped. An empty text gives a blank, which adds no centring generator.
        letter = fixed_lattice->empty() ? ' ' : (*fixed_lattice)[0];
        if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    } else {
        constexpr int32_t capacity = Legacy_Max_Centring;
        vtlo::Col_Matrix<float> list(3, capacity);
        int32_t count = 0;
        bool overflow = false;
        auto column = [&](int32_t c) { return Legacy_Tr{list(1, c), list(2, c), list(3, c)}; };
        // A full list raises the flag instead of writing past the end; the flag is turned into an
        // error after the search.
        auto append = [&](const Legacy_Tr& v) {
            if (count >= capacity) {
                overflow = true;
                return;
            }
            ++count;
            for (int i = 1; i <= 3; ++i) list(i, count) = v[static_cast<std::size_t>(i - 1)];
        };
        // The components are already reduced and not negative, so their sum is near 0 only for a
        // point of the new lattice itself.
        auto counts = [](const Legacy_Tr& v) { return v[0] + v[1] + v[2] >= 0.0002f; };
        const int32_t nlat_in = spg.lat_tr.Allocated() ? std::min(spg.num_lat, spg.lat_tr.Cols()) : 1;
        // Column 1 is taken as the null translation and skipped. Without an allocated table the
        // count is 1 and the loop does not run.
        for (int32_t c = 2; c <= nlat_in; ++c) {
            const Legacy_Tr v =
                Legacy_Reduce_Mod_Lattice(Legacy_Mat3_Apply(Q, Legacy_Tr{spg.lat_tr(1, c), spg.lat_tr(2, c), spg.lat_tr(3, c)}));
            if (counts(v)) append(v);
        }
        // The old unit translations are the columns of Q. For a'=a-b, b'=a+b, c'=c the old a
        // becomes (1/2,1/2,0), which centres the new cell.
        for (int k = 1; k <= 3; ++k) {
            const Legacy_Tr v = Legacy_Reduce_Mod_Lattice(Legacy_Tr{Q(1, k), Q(2, k), Q(3, k)});
            if (counts(v)) append(v);
        }
        if (d >= 2) {
            // d - 1 new vectors cannot fit beyond the list's end.
            if (d - 1 > capacity - count) overflow = true;
            const int32_t stop = count + d - 1;
            // For an integral matrix of determinant d, d times an old lattice vector lies in the
            // new lattice, so indices from 0 to d - 1 reach every class of old points. The search
            // can stop early because only d - 1 classes are not null.
            for (int32_t i = 0; i < d && !overflow && count < stop; ++i)
                for (int32_t j = 0; j < d && !overflow && count < stop; ++j)
                    for (int32_t k = 0; k < d && !overflow && count < stop; ++k) {
                        if (i == 0 && j == 0 && k == 0) continue;
                        const Legacy_Tr v = Legacy_Reduce_Mod_Lattice(
                            Legacy_Mat3_Apply(Q, Legacy_Tr{static_cast<float>(i), static_cast<float>(j), static_cast<float>(k)}));
                        if (!counts(v)) continue;
                        bool listed = false;
                        for (int32_t c = 1; c <= count && !listed; ++c) {
                            const Legacy_Tr w = column(c);
                            listed = std::fabs(w[0] - v[0]) + std::fabs(w[1] - v[1]) + std::fabs(w[2] - v[2]) < 0.0002f;
                        }
                        if (!listed) append(v);
                    }
        }
        vtlo::Fixed_String found(1);
        if (!overflow) {
            Legacy_Complete_Centring(count, vtlo::Col_View(list.data(), 3, capacity), found);
            // The flag was cleared at the start of the call, so an error here comes from the
            // completion and is reported as too many vectors.
            overflow = legacy_symm_error;
        }
        if (overflow) {
            Legacy_Reset_SpaceGroup(new_spg);
            Legacy_Set_Symmetry_Error(too_many);
            return;
        }
        letter = found(1);
        // Z covers vectors that fit no single letter, so the nearest usual centring is picked from
        // the patterns found among them.
        if (letter == 'Z') {
            if (count == 0) {
                letter = 'P';
            } else {
                bool fa = false, fb = false, fc = false, fi = false, fr = false;
                for (int32_t c = 1; c <= count; ++c) {
                    const Legacy_Vec3I n = Legacy_To_Twelfths(column(c));
                    for (const Legacy_Twelfths_Pattern& p : Legacy_Centring_Patterns)
                        if (p.v == n) {
                            switch (p.letter) {
                                case 'A': fa = true; break;
                                case 'B': fb = true; break;
                                case 'C': fc = true; break;
                                case 'I': fi = true; break;
                                default: fr = true; break;
                            }
                            break;
                        }
                }
                // Two different face centrings imply the third: (1/2,1/2,0) and (1/2,0,1/2) add up
                // to (0,1/2,1/2). F is assigned last and so wins over the other letters; below it
                // R comes before I, then C, B and A.
                const bool face = (fa ? 1 : 0) + (fb ? 1 : 0) + (fc ? 1 : 0) >= 2;
                if (face) fa = fb = fc = fi = false;
                letter = 'P';
                if (fa) letter = 'A';
                if (fb) letter = 'B';
                if (fc) letter = 'C';
                if (fi) letter = 'I';
                if (fr) letter = 'R';
                if (face) letter = 'F';
            }
        }
    }

    vtlo::Fixed_String_Array& gens = legacy_similar_gen_texts;
    int32_t ngen = 0;
    auto add = [&](std::string_view text) {
        // Texts beyond the capacity are dropped silently. The centring generators are added first,
        // so they keep their places.
        if (ngen >= Legacy_Similar_Max_Generators) return;
        gens(static_cast<std::size_t>(++ngen)) = text;
    };
    switch (letter) {
        case 'A': add("x,y+1/2,z+1/2"); break;
        case 'B': add("x+1/2,y,z+1/2"); break;
        case 'C': add("x+1/2,y+1/2,z"); break;
        case 'F':
            // Two translations are enough, as the constructor obtains the third face centring from
            // their sum.
            add("x+1/2,y+1/2,z");
            add("x+1/2,y,z+1/2");
            break;
        case 'I': add("x+1/2,y+1/2,z+1/2"); break;
        case 'R': add("x+2/3,y+1/3,z+1/3"); break;
        default: break;
    }

    const Window first = System_Text_Window(spg.crystalsys.Trimmed(), letter);
    const int32_t held = spg.symop.Allocated() ? spg.symop.Size() : 0;
    const int32_t nops = std::min(spg.numops, held);
    vtlo::Fixed_String text(80);
    // Operator 1 is taken as the identity, which adds nothing as a generator.
    for (int32_t k = 2; k <= nops; ++k) {
        const SYM_OPER_TYPE& op = spg.symop(k);
        const Mat3 W = Legacy_Mat3_Product(Q, Legacy_Mat3_Product(Legacy_Mat3_Real(op.rot), P));
        Legacy_Rot Wi{};
        bool unit = true;
        for (std::size_t q = 0; q < 9; ++q) {
            Wi.e[q] = Legacy_Nint(W.e[q]);
            unit = unit && std::abs(Wi.e[q]) <= 1;
        }
        // The new basis may not suit a rotation of the old group. Entries that are not integers,
        // or that exceed 1 in size, leave the operator out.
        if (!unit || !Legacy_Is_Integer_Matrix(W)) continue;
        const Legacy_Tr t = New_Translation(Q, op.rot, op.tr, origin);
        if (!first.Passes(t)) continue;
        Legacy_Op_String(Wi, t, text);
        // The text is cut to the 40 characters that a generator slot holds.
        add(text.View().substr(0, 40));
    }

    // The second window from the crystal system of the generators' rotations.
    int32_t system = 0;
    {
        std::vector<Legacy_Rot> rots(static_cast<std::size_t>(ngen));
        for (int32_t k = 1; k <= ngen; ++k)
            Legacy_Read_Xsym(gens(static_cast<std::size_t>(k)).View(), 1, rots[static_cast<std::size_t>(k - 1)]);
        char family = ' ';
        Legacy_Crystal_System_From_Rotations(ngen, rots, system, family);
    }
    const Window second = System_Number_Window(system, letter);
    int32_t kept = 0;
    for (int32_t k = 1; k <= ngen; ++k) {
        // A copy, because the list is compacted in place. kept never passes k, so no unread text
        // is overwritten. The centring generators go through this filter as well.
        const std::string g(gens(static_cast<std::size_t>(k)).View());
        Legacy_Rot r{};
        Legacy_Tr t{};
        Legacy_Read_Xsym(g, 1, r, &t);
        if (!second.Passes(t) || Mixes_Axes(g, system)) continue;
        gens(static_cast<std::size_t>(++kept)) = g;
    }
    // The slots freed by the filter are blanked, so that no rejected text remains behind the
    // shortened list.
    for (int32_t k = kept + 1; k <= ngen; ++k) gens(static_cast<std::size_t>(k)).Clear();
    ngen = kept;

    // For a centred group the inversion is read from the place just after the numops operators. It
    // is added after the filters, and being last it is also the first to go if the closed group
    // has a foreign translation.
    if (spg.centred != 1 && spg.numops + 1 <= held && spg.numops >= 0) {
        const SYM_OPER_TYPE& inv = spg.symop(spg.numops + 1);
        Legacy_Tr t = New_Translation(Q, inv.rot, inv.tr, origin);
        // A shift by a lattice vector is the same as none, so the inversion is written at the
        // origin and need not pass the window as a fraction.
        if (Legacy_Lattice_Trans(t, std::string_view(&letter, 1))) t = {0.0f, 0.0f, 0.0f};
        if (second.Passes(t)) {
            // Minus the identity is the same matrix in every basis, so the old rotation is used
            // unchanged.
            Legacy_Op_String(inv.rot, t, text);
            add(text.View().substr(0, 40));
        }
    }
    legacy_similar_ngen = ngen;

    // Generated again without the last generator while a pure translation
    // outside the lattice remains.
    vtlo::Fixed_String symbol(80);
    while (true) {
        Legacy_Set_SpaceGroup(" ", new_spg, &gens, ngen, "GEN");
        bool foreign = false;
        const int32_t m = new_spg.symop.Allocated() ? std::min(new_spg.multip, new_spg.symop.Size()) : 0;
        for (int32_t j = 1; j <= m && !foreign; ++j) {
            Legacy_Symmetry_Element_Symbol(new_spg.symop(j).rot, new_spg.symop(j).tr, symbol);
            const std::string_view s = symbol.View();
            const std::size_t first_char = s.find_first_not_of(' ');
            // A symbol beginning with t denotes a pure translation, which is acceptable only as a
            // vector of the lattice that the constructor settled on.
            foreign = first_char != std::string_view::npos && s[first_char] == 't' &&
                      !Legacy_Lattice_Trans(new_spg.symop(j).tr, new_spg.spg_lat.View());
        }
        // Each further round has one generator fewer, so the loop ends at the latest with an empty
        // list.
        if (!foreign || ngen == 0) break;
        --ngen;
        legacy_similar_ngen = ngen;
    }

    std::string from = "From(" + std::string(packed.Trimmed()) + ")";
    // The lattice is quoted as the caller wrote it, not as the capital letter used above.
    if (fixed_lattice) from += " Lat:" + std::string(*fixed_lattice);
    new_spg.spg_symb = from;
    Legacy_Hall_From_Operators(new_spg);
    new_spg.setting = setting.View();
}

}  // namespace vtlo_legacy
