// The tabulated settings by their operator sets: the operators of every
// entry of the settings table (its Hall symbol read, expanded by the
// inversion and the centring), built once, so that a group is known as a
// tabulated setting whatever its Hall symbol is spelt like.
#include <algorithm>
#include <span>
#include <vector>
#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/crystallographic_symmetry/vtlo_symmetry_internal.h"
#include "legacy/symmetry_tables/vtlo_space_group_tables.h"

namespace vtlo_legacy {

Legacy_Op_Key Legacy_Op_Key_Of(const Legacy_Rot& r, const Legacy_Vec3I& t12) {
    Legacy_Op_Key k{};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) k[static_cast<std::size_t>((i - 1) * 3 + (j - 1))] = r(i, j);
    for (std::size_t i = 0; i < 3; ++i) k[9 + i] = Legacy_Mod12(t12[i]);
    return k;
}

namespace {

void Sort_Unique(std::vector<Legacy_Op_Key>& v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

struct Setting_Set {
    char lattice = ' ';
    std::vector<Legacy_Op_Key> ops;
};

// The centring vectors of a conventional lattice letter, in twelfths; none
// for any other letter.
std::vector<Legacy_Vec3I> Centring_Of(char letter) {
    switch (letter) {
        case 'P': return {{0, 0, 0}};
        case 'A': return {{0, 0, 0}, {0, 6, 6}};
        case 'B': return {{0, 0, 0}, {6, 0, 6}};
        case 'C': return {{0, 0, 0}, {6, 6, 0}};
        case 'I': return {{0, 0, 0}, {6, 6, 6}};
        case 'R': return {{0, 0, 0}, {8, 4, 4}, {4, 8, 8}};
        case 'F': return {{0, 0, 0}, {0, 6, 6}, {6, 0, 6}, {6, 6, 0}};
        default: return {};
    }
}

// The full set of a reduced list: with the inversion (centro 0 at centre,
// 2 at the origin) and the centring of the lattice letter. Empty when a
// translation is not a whole number of twelfths or the letter names no
// conventional lattice.
std::vector<Legacy_Op_Key> Expanded_Set(int32_t n, std::span<const Legacy_Rot> rot, std::span<const Legacy_Tr> tr,
                                        int32_t centro, const Legacy_Tr& centre, char letter) {
    const std::vector<Legacy_Vec3I> centring = Centring_Of(letter);
    if (centring.empty() || n < 1) return {};
    const Legacy_Tr twice = {2.0f * centre[0], 2.0f * centre[1], 2.0f * centre[2]};
    if (centro == 0 && !Legacy_In_Twelfths(twice)) return {};
    const Legacy_Vec3I c = Legacy_To_Twelfths(twice);
    std::vector<std::pair<Legacy_Rot, Legacy_Vec3I>> reduced;
    for (int32_t k = 0; k < n; ++k) {
        if (!Legacy_In_Twelfths(tr[static_cast<std::size_t>(k)])) return {};
        reduced.emplace_back(rot[static_cast<std::size_t>(k)], Legacy_To_Twelfths(tr[static_cast<std::size_t>(k)]));
    }
    if (centro == 0 || centro == 2)
        for (int32_t k = 0; k < n; ++k) {
            Legacy_Rot m = reduced[static_cast<std::size_t>(k)].first;
            for (int32_t& v : m.e) v = -v;
            Legacy_Vec3I t = reduced[static_cast<std::size_t>(k)].second;
            for (std::size_t i = 0; i < 3; ++i) t[i] = (centro == 0 ? c[i] : 0) - t[i];
            reduced.emplace_back(m, t);
        }
    std::vector<Legacy_Op_Key> out;
    for (const Legacy_Vec3I& v : centring)
        for (const auto& [r, t] : reduced) out.push_back(Legacy_Op_Key_Of(r, {t[0] + v[0], t[1] + v[1], t[2] + v[2]}));
    Sort_Unique(out);
    return out;
}

// Entry k - 1 holds the set of table entry k (empty when its symbol could
// not be read). The module's centring and error state are kept as they were.
const std::vector<Setting_Set>& Setting_Sets() {
    static std::vector<Setting_Set> sets;
    static bool built = false;
    if (built) return sets;
    built = true;
    const bool had_error = legacy_symm_error;
    const vtlo::Fixed_String message = legacy_symm_error_mess;
    const char letter = legacy_lat_letter;
    const int32_t index = legacy_lat_index, num = legacy_num_lat;
    const vtlo::Col_Matrix<float> vectors = legacy_lat_tr;

    Legacy_Set_Spg_Settings_Table();
    sets.resize(static_cast<std::size_t>(Num_Spg_Settings));
    std::vector<Legacy_Rot> rot(48);
    std::vector<Legacy_Tr> tr(48);
    for (int e = 1; e <= Num_Spg_Settings; ++e) {
        int32_t system = 0, centro = 1, lat = 0, n = 0, gens = 0;
        vtlo::Fixed_String bravais(2);
        Legacy_Tr centre{};
        Legacy_Operators_From_Hall(system, centro, lat, n, rot, tr, bravais, centre, gens, Spg_Settings(e).hall.View());
        if (legacy_symm_error || n < 1) continue;
        Setting_Set& s = sets[static_cast<std::size_t>(e - 1)];
        s.lattice = bravais.Length() > 1 ? bravais(2) : ' ';
        s.ops = Expanded_Set(n, rot, tr, centro, centre, s.lattice);
    }

    legacy_symm_error = had_error;
    legacy_symm_error_mess = message;
    legacy_lat_letter = letter;
    legacy_lat_index = index;
    legacy_num_lat = num;
    legacy_lat_tr = vectors;
    return sets;
}

}  // namespace

std::vector<Legacy_Op_Key> Legacy_Operator_Set(const SPACE_GROUP_TYPE& spg) {
    const int32_t n = spg.symop.Allocated() ? std::min(spg.numops, spg.symop.Size()) : 0;
    if (n < 1) return {};
    std::vector<Legacy_Rot> rot;
    std::vector<Legacy_Tr> tr;
    for (int32_t k = 1; k <= n; ++k) {
        rot.push_back(spg.symop(k).rot);
        tr.push_back(spg.symop(k).tr);
    }
    return Expanded_Set(n, rot, tr, spg.centred, spg.centre_coord, spg.spg_lat.Length() > 0 ? spg.spg_lat(1) : ' ');
}

std::vector<int> Legacy_Settings_Of_Operators(const std::vector<Legacy_Op_Key>& ops, char lattice) {
    std::vector<int> out;
    if (ops.empty()) return out;
    const std::vector<Setting_Set>& sets = Setting_Sets();
    for (std::size_t e = 0; e < sets.size(); ++e)
        if (sets[e].lattice == lattice && sets[e].ops == ops) out.push_back(static_cast<int>(e + 1));
    return out;
}

bool Legacy_Is_Group_Set(const std::vector<Legacy_Op_Key>& ops) {
    for (const Legacy_Op_Key& a : ops)
        for (const Legacy_Op_Key& b : ops) {
            Legacy_Op_Key p{};
            for (std::size_t i = 0; i < 3; ++i) {
                for (std::size_t j = 0; j < 3; ++j) {
                    int32_t e = 0;
                    for (std::size_t k = 0; k < 3; ++k) e += a[3 * i + k] * b[3 * k + j];
                    p[3 * i + j] = e;
                }
                int32_t t = a[9 + i];
                for (std::size_t k = 0; k < 3; ++k) t += a[3 * i + k] * b[9 + k];
                p[9 + i] = Legacy_Mod12(t);
            }
            if (!std::binary_search(ops.begin(), ops.end(), p)) return false;
        }
    return true;
}

bool Legacy_Set_Of_Lattice(const std::vector<Legacy_Op_Key>& ops, int32_t num_lat) {
    // The keys sort by rotation first: each rotation is one run of them.
    auto same_rotation = [](const Legacy_Op_Key& a, const Legacy_Op_Key& b) {
        return std::equal(a.begin(), a.begin() + 9, b.begin());
    };
    for (std::size_t i = 0; i < ops.size();) {
        std::size_t j = i + 1;
        while (j < ops.size() && same_rotation(ops[i], ops[j])) ++j;
        if (static_cast<int64_t>(j - i) != num_lat) return false;
        i = j;
    }
    return true;
}

}  // namespace vtlo_legacy
