// The check of a setting change's result as held: its lattice points and
// operators a group modulo the new lattice (Setting_Change_MagGroup,
// Setting_Change_NonConv).
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_symmetry_internal.h"

namespace vtlo_legacy {

// Tests a held set of operators and lattice points in stages and returns the text of the first
// fault, or an empty string when the set closes. Each stage leans on the ones before: the lattice
// must close before operators are sorted into cosets, and one representative per coset then stands
// for its mates in the product test. Two grids find nearby translations, one for the lattice and
// one keyed by operator kind. Entry 0 of lattice must be the null translation, as the later loops
// start from 1.
std::string Legacy_Closure_Fault(const std::vector<Legacy_Closure_Op>& ops, const std::vector<Legacy_Tr>& lattice,
                                 int64_t points, const std::function<int32_t(std::size_t, std::size_t)>& product_kind) {
    constexpr float reach = 0.0002f;
    constexpr int64_t lattice_key = -1;
    if (static_cast<int64_t>(lattice.size()) != points) return "lattice points lost or added";
    auto reduced = [](const std::array<double, 3>& v) {
        Legacy_Tr t{};
        // A tiny negative such as -1e-12 becomes just under 1 in double and rounds to 1.0f, so the
        // result still goes through Legacy_Translation_In_Cell.
        for (std::size_t i = 0; i < 3; ++i) t[i] = static_cast<float>(v[i] - std::floor(v[i]));
        return Legacy_Translation_In_Cell(t);
    };
    Legacy_Translation_Grid cell(reach);
    auto on_lattice = [&](const Legacy_Tr& w) {
        return cell.Any(lattice_key, w, [&](std::size_t k) { return Legacy_Same_Modulo_1(lattice[k], w); });
    };
    for (std::size_t k = 0; k < lattice.size(); ++k) {
        if (on_lattice(lattice[k])) return "two lattice points equal";
        cell.Add(lattice_key, lattice[k], k);
    }
    // Sums commute, so b starts at a, which also tests doubling. With 0, (1/2,1/2,0) and
    // (1/2,0,1/2), the pair 1,2 gives (0,1/2,1/2), which is not held.
    for (std::size_t a = 1; a < lattice.size(); ++a)
        for (std::size_t b = a; b < lattice.size(); ++b) {
            std::array<double, 3> v{};
            for (std::size_t i = 0; i < 3; ++i) v[i] = static_cast<double>(lattice[a][i]) + lattice[b][i];
            if (!on_lattice(reduced(v))) return "lattice points that do not close";
        }

    Legacy_Translation_Grid grid(reach);
    for (std::size_t k = 0; k < ops.size(); ++k) grid.Add(ops[k].kind, ops[k].tr, k);
    // Each operator not yet met stands for its coset: shifted by every
    // lattice point, it gives operators held once each and met once.
    std::vector<char> met(ops.size(), 0);
    std::vector<std::size_t> reps;
    for (std::size_t k = 0; k < ops.size(); ++k) {
        if (met[k]) continue;
        reps.push_back(k);
        for (const Legacy_Tr& w : lattice) {
            std::array<double, 3> v{};
            for (std::size_t i = 0; i < 3; ++i) v[i] = static_cast<double>(ops[k].tr[i]) + w[i];
            const Legacy_Tr t = reduced(v);
            int found = 0;
            std::size_t which = 0;
            grid.Any(ops[k].kind, t, [&](std::size_t j) {
                if (Legacy_Same_Modulo_1(ops[j].tr, t)) {
                    ++found;
                    which = j;
                }
                // False keeps the search going, so that duplicates are counted too.
                return false;
            });
            // which is meaningful only when found is 1, hence the order of the two tests.
            if (found != 1 || met[which]) return "operators missing or repeated modulo the lattice";
            met[which] = 1;
        }
    }
    for (std::size_t a = 0; a < reps.size(); ++a)
        for (std::size_t l = 1; l < lattice.size(); ++l) {
            const vtlo::Col_Mat3<double>& r = ops[reps[a]].rot;
            std::array<double, 3> v{};
            for (int i = 1; i <= 3; ++i)
                for (int j = 1; j <= 3; ++j)
                    v[static_cast<std::size_t>(i - 1)] += r(i, j) * lattice[l][static_cast<std::size_t>(j - 1)];
            if (!on_lattice(reduced(v))) return "a rotation that moves a lattice point off the lattice";
        }
    // Representatives suffice: lattice shifts of x and y change the product by w1 + R w2, which
    // the loop above has shown to be a lattice point. The product may be any member of its coset,
    // so the search covers all of ops.
    for (std::size_t a = 0; a < reps.size(); ++a)
        for (std::size_t b = 0; b < reps.size(); ++b) {
            const Legacy_Closure_Op& x = ops[reps[a]];
            const Legacy_Closure_Op& y = ops[reps[b]];
            std::array<double, 3> v{};
            for (int i = 1; i <= 3; ++i) {
                v[static_cast<std::size_t>(i - 1)] = x.tr[static_cast<std::size_t>(i - 1)];
                for (int j = 1; j <= 3; ++j)
                    v[static_cast<std::size_t>(i - 1)] += x.rot(i, j) * y.tr[static_cast<std::size_t>(j - 1)];
            }
            const int32_t kind = product_kind(reps[a], reps[b]);
            const Legacy_Tr t = reduced(v);
            if (kind < 0 || !grid.Any(kind, t, [&](std::size_t j) { return Legacy_Same_Modulo_1(ops[j].tr, t); }))
                return "operators that do not close modulo the lattice";
        }
    return std::string();
}


}  // namespace vtlo_legacy
