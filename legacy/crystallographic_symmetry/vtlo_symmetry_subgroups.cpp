// Subgroups built with the constructor's generator mode: the
// translationengleiche subgroups of a group (its centring with one or two
// further operators, and the inversion), with their membership table, and
// the largest group common to a list of groups.
#include <algorithm>
#include <string>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "runtime/vtlo_threads.h"

namespace vtlo_legacy {

// Working list of generator texts shared by every call of Get_T_SubGroups, which clears and
// refills it, so two of those calls must not run at the same time.
vtlo::Fixed_String_Array legacy_gen_texts(192, 40);
int32_t legacy_subgroup_parallel_minimum = 16;

// Tries generator lists in a fixed order: the centring alone, then with one further operator, then
// with two, each accepted one again with the inversion when g is centric. Only the first nsg
// entries of subg are results; the slot after them may still hold a dropped candidate.
void Get_T_SubGroups(const SPACE_GROUP_TYPE& g, std::span<SPACE_GROUP_TYPE> subg, int32_t& nsg,
                     std::optional<vtlo::Mat_View<bool>> point) {
    for (SPACE_GROUP_TYPE& s : subg) Legacy_Reset_SpaceGroup(s);
    const int32_t size = static_cast<int32_t>(subg.size());
    int32_t i = 0;
    nsg = 0;
    const bool centric = g.centred != 1;
    // Operators per lattice vector. With numops 4 and an inversion t is 8, so the blocks of the
    // centring vectors start at operators 9, 17 and 25.
    const int32_t t = centric ? 2 * g.numops : g.numops;
    auto text = [&](int32_t k) -> std::string_view {
        if (k < 1 || k > g.multip || k > g.symb_op.Size()) return {};
        return g.symb_op(k).View();
    };
    const std::string inversion(text(g.numops + 1));
    for (vtlo::Fixed_String& s : legacy_gen_texts) s.Clear();
    int32_t d = 0;
    // Stopping at 189 leaves room in the 192 texts for two further operators and the inversion.
    for (int32_t k = 1; k <= g.num_lat - 1 && d < 189; ++k) legacy_gen_texts(static_cast<std::size_t>(++d)) = text(k * t + 1);

    bool full = false;
    // One candidate: 1 accepted, 0 dropped, -1 no room left.
    auto attempt = [&](int32_t ngen, int stage) {
        if (i + 1 > size) {
            full = true;
            return -1;
        }
        // The candidate is built in the next free slot, and i moves on only when it is accepted,
        // so a dropped one is overwritten by the next.
        SPACE_GROUP_TYPE& c = subg[static_cast<std::size_t>(i)];
        Legacy_Set_SpaceGroup(" ", c, &legacy_gen_texts, ngen, "gen");
        bool ok = true;
        // The order of a subgroup divides the order of the group: with t = 8, a pair whose closure
        // has numops 3 is dropped.
        if (stage == 2) ok = c.multip != 0;
        else if (stage == 3) ok = c.numops != 0 && t % c.numops == 0 && c.multip != 0;
        for (int32_t j = 0; ok && j < i; ++j) {
            const SPACE_GROUP_TYPE& o = subg[static_cast<std::size_t>(j)];
            if (c.multip != 0 && o.multip != 0 && c.multip == o.multip &&
                Legacy_Equal_String_Arrays(c.symb_op.Array(), c.multip, o.symb_op.Array(), o.multip))
                ok = false;
        }
        if (!ok) return 0;
        ++i;
        // Left until the candidate is accepted, so that dropped ones do not cost a Hall symbol.
        Legacy_Hall_From_Operators(c);
        return 1;
    };
    auto candidate = [&](int32_t ngen, int stage) {
        const int r = attempt(ngen, stage);
        if (r < 0) return false;
        // A dropped list is not tried with the inversion.
        if (r == 1 && centric) {
            legacy_gen_texts(static_cast<std::size_t>(ngen + 1)) = inversion;
            if (attempt(ngen + 1, stage) < 0) return false;
        }
        return true;
    };

    bool go = candidate(d, 1);
    // Operator 1 is passed over as the identity, which adds nothing as a generator.
    for (int32_t j = 2; go && j <= t; ++j) {
        legacy_gen_texts(static_cast<std::size_t>(d + 1)) = text(j);
        go = candidate(d + 1, 2);
    }
    // Unordered pairs only, as the order of two generators does not change the group: t = 8 gives
    // 7 single operators above and 21 pairs here.
    for (int32_t a = 2; go && a <= t - 1; ++a)
        for (int32_t b = a + 1; go && b <= t; ++b) {
            legacy_gen_texts(static_cast<std::size_t>(d + 1)) = text(a);
            legacy_gen_texts(static_cast<std::size_t>(d + 2)) = text(b);
            go = candidate(d + 2, 3);
        }
    // The array ran out while candidates remained: nsg is its size and the membership table is
    // left unwritten.
    if (full) {
        nsg = size;
        return;
    }
    nsg = i;
    if (!point) return;
    vtlo::Mat_View<bool> p = *point;
    // The whole table is cleared first, as the search below only sets true and may cover fewer
    // rows and columns than the view has.
    for (int c = 1; c <= p.cols(); ++c)
        for (int r = 1; r <= p.rows(); ++r) p(r, c) = false;
    const int32_t ncols = std::min<int32_t>(nsg, p.cols());
    const int32_t nrows = std::min<int32_t>(g.multip, p.rows());
    // A comparison of two operator texts costs about 20 ns on one thread of
    // this machine: a team only where the comparisons repay it
    // (runtime/vtlo_threads.h).
    double compares = 0;
    // An upper bound, since each search stops at its first match: 20 subgroups of 8 operators in a
    // group of 16 count as 2560 comparisons.
    for (int32_t j = 1; j <= ncols; ++j)
        compares += static_cast<double>(nrows) * subg[static_cast<std::size_t>(j - 1)].multip;
    const int team = ncols >= legacy_subgroup_parallel_minimum ? vtlo::Team_Size(ncols, 20.0 * compares) : 1;
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1)
    // Row k is an operator of g and column j a subgroup. Each pass writes its own column alone, so
    // the threads need no lock.
    for (int32_t j = 1; j <= ncols; ++j) {
        // Every operator text of the subgroup is searched: the subgroup need
        // not list its operators in the order of g.
        const SPACE_GROUP_TYPE& s = subg[static_cast<std::size_t>(j - 1)];
        for (int32_t k = 1; k <= nrows; ++k)
            for (int32_t u = 1; u <= s.multip; ++u)
                if (s.symb_op(u) == g.symb_op(k)) {
                    p(k, j) = true;
                    break;
                }
    }
}

// Intersects the operator lists by text, so an operator counts as common only where the groups
// spell it alike. If nothing but the identity is shared, the generator list is just x,y,z.
void Legacy_Common_SpaceGroup(std::span<const SPACE_GROUP_TYPE> groups, SPACE_GROUP_TYPE& common) {
    Legacy_Reset_SpaceGroup(common);
    if (groups.empty()) {
        Legacy_Set_Symmetry_Error(" No space groups given to Legacy_Common_SpaceGroup");
        return;
    }
    std::vector<int32_t> multip;
    for (const SPACE_GROUP_TYPE& s : groups) multip.push_back(s.multip);
    // The group with the fewest operators supplies the candidates, as the common part cannot be
    // larger than it; the index returned counts from 1.
    const std::size_t c = static_cast<std::size_t>(Legacy_Min_Index_I(vtlo::Vec_View<const int32_t>(multip)) - 1);
    vtlo::Fixed_String_Array list(192, 40);
    int32_t g = 1;
    list(1) = "x,y,z";
    const SPACE_GROUP_TYPE& small = groups[c];
    for (int32_t k = 2; k <= small.multip && k <= small.symb_op.Size(); ++k) {
        if (g >= 192) break;
        // Both sides of the comparison are brought to 40 characters, the width of the generator
        // list.
        const vtlo::Fixed_String cand(40, small.symb_op(k).View());
        bool all = true;
        for (std::size_t j = 0; j < groups.size() && all; ++j) {
            // The source group need not be searched for its own operator; with a single group
            // every candidate is therefore kept.
            if (j == c) continue;
            const SPACE_GROUP_TYPE& o = groups[j];
            bool found = false;
            for (int32_t q = 2; q <= o.multip && q <= o.symb_op.Size() && !found; ++q)
                found = vtlo::Fixed_String(40, o.symb_op(q).View()) == cand;
            all = found;
        }
        if (all) list(static_cast<std::size_t>(++g)) = cand.View();
    }
    Legacy_Set_SpaceGroup(" ", common, &list, g, "GEN");
}

}  // namespace vtlo_legacy
