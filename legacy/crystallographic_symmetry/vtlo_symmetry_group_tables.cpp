// Services on centring vectors and built groups: the lattice letter of a
// list of centring vectors, and the multiplication table of a group.
#include <algorithm>
#include <string>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/crystallographic_symmetry/vtlo_symmetry_internal.h"
#include "legacy/foundation/vtlo_math_general.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

void Legacy_Lattice_Symbol_From_Vectors_2(int32_t n, vtlo::Mat_View<const float> vectors,
                                          vtlo::Fixed_String& letter) {
    // With fewer than three rows no vector can be read, so the count is 0 and the letter stays P.
    const int32_t count = std::min(n, static_cast<int32_t>(vectors.rows() >= 3 ? vectors.cols() : 0));
    bool seen[5] = {false, false, false, false, false};  // A B C I R
    for (int32_t k = 1; k <= count; ++k) {
        const Legacy_Tr t{vectors(1, k), vectors(2, k), vectors(3, k)};
        const Legacy_Vec3I v = Legacy_To_Twelfths(t);
        for (const Legacy_Twelfths_Pattern& p : Legacy_Centring_Patterns)
            if (p.v == v) {
                // The letter is turned into its slot in seen, so every pattern letter has to be
                // one of these five; find would otherwise give an index outside the array.
                seen[std::string_view("ABCIR").find(p.letter)] = true;
                break;
            }
    }
    char l = 'P';
    if (static_cast<int>(seen[0]) + static_cast<int>(seen[1]) + static_cast<int>(seen[2]) >= 2) {
        l = 'F';
    } else {
        for (int k = 0; k < 5; ++k)
            if (seen[k]) l = "ABCIR"[k];
    }
    letter = std::string_view(&l, 1);
}

namespace {

const Legacy_Tr kA[] = {{0.0f, 0.5f, 0.5f}};
const Legacy_Tr kB[] = {{0.5f, 0.0f, 0.5f}};
const Legacy_Tr kC[] = {{0.5f, 0.5f, 0.0f}};
const Legacy_Tr kI[] = {{0.5f, 0.5f, 0.5f}};
const Legacy_Tr kR[] = {{2.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f}, {1.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f}};
const Legacy_Tr kF[] = {{0.0f, 0.5f, 0.5f}, {0.5f, 0.0f, 0.5f}, {0.5f, 0.5f, 0.0f}};

bool Integer3(const Legacy_Tr& d) { return Legacy_Is_Integer_Vector(vtlo::Vec_View<const float>(d)); }

}  // namespace

// Entry (i, j) becomes the number of the operator equal to operator i times operator j modulo the
// lattice. The table is cleared first, so entries outside the n by n block, or not reached after a
// failure, read 0.
void Legacy_Multiplication_Table(const SPACE_GROUP_TYPE& spg, vtlo::Mat_View<int32_t> table,
                                 std::optional<bool> full) {
    for (int j = 1; j <= table.cols(); ++j)
        for (int i = 1; i <= table.rows(); ++i) table(i, j) = 0;
    char lat = spg.spg_lat.View().empty() ? ' ' : spg.spg_lat.View()[0];
    int32_t n = spg.centred == 1 ? spg.numops : 2 * spg.numops;
    if (full.value_or(false)) {
        // The full list carries the centring translations as operators of their own. Treating it
        // as primitive lets only whole-cell differences match; otherwise a product could be given
        // the number of a centred copy.
        lat = 'P';
        n = spg.multip;
    }
    // Never beyond the operators held or the table given.
    n = std::min<int32_t>({n, spg.symop.Allocated() ? spg.symop.Size() : 0, static_cast<int32_t>(table.rows()),
                  static_cast<int32_t>(table.cols())});
    std::span<const Legacy_Tr> centring;
    std::vector<Legacy_Tr> current;
    switch (lat) {
        case 'A': case 'a': centring = kA; break;
        case 'B': case 'b': centring = kB; break;
        case 'C': case 'c': centring = kC; break;
        case 'I': case 'i': centring = kI; break;
        case 'R': case 'r': centring = kR; break;
        case 'F': case 'f': centring = kF; break;
        case 'Z':
            // These vectors come from the shared lattice state, which must still be that of spg
            // when this is called. A difference without any centring is already covered by the
            // first Integer3 test.
            for (int32_t k = 2; k <= legacy_num_lat && k <= legacy_lat_tr.cols(); ++k)
                current.push_back({legacy_lat_tr(1, k), legacy_lat_tr(2, k), legacy_lat_tr(3, k)});
            // Set only after the last push_back, because growth could move the storage the span
            // points to.
            centring = current;
            break;
        default: break;
    }
    for (int32_t i = 1; i <= n; ++i)
        for (int32_t j = 1; j <= n; ++j) {
            const SYM_OPER_TYPE x = Legacy_Product_Symop(spg.symop(i), spg.symop(j));
            int32_t found = 0;
            for (int32_t k = 1; k <= n && found == 0; ++k) {
                const SYM_OPER_TYPE& o = spg.symop(k);
                if (x.rot != o.rot) continue;
                const Legacy_Tr d{x.tr[0] - o.tr[0], x.tr[1] - o.tr[1], x.tr[2] - o.tr[2]};
                bool same = Integer3(d);
                for (const Legacy_Tr& c : centring) {
                    if (same) break;
                    // For C and d = (-0.5,0.5,1) the difference is (1,0,-1), all integers, so d is
                    // the centring vector up to whole cells.
                    same = Integer3({c[0] - d[0], c[1] - d[1], c[2] - d[2]});
                }
                if (same) found = k;
            }
            // The product matches no operator, so the list is not closed under this lattice and
            // the numbering stops here.
            if (found == 0) {
                Legacy_Set_Symmetry_Error(" Problems constructing the multiplication Table of the space group: " +
                                          std::string(spg.spg_symb.Trimmed()));
                return;
            }
            table(i, j) = found;
        }
}

}  // namespace vtlo_legacy
