// Older setting changes of groups to cells of many lattice points: each
// magnetic setting change (Setting_Change_MagGroup) of the heaviest cells of
// cubic groups, of their grey groups (every operator also with time
// reversal: the largest cells a setting can ask, 128 and 108 lattice points
// of I m -3 m 1' and F m -3 m 1', some 12000 operators) and of P 1, and the
// same cells through Setting_Change_NonConv (the group without time
// reversal); then a cell of more lattice points than a cell can hold, which
// is refused. Targets: every change under a second, and the magnetic change
// at most 3 times the identity setting of the group it gives (the same
// operators and lattice translations, without a new cell to search),
// measured in the same run.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/crystallographic_symmetry/vtlo_legacy_symmetry_symbols.h"

using namespace vtlo_legacy;

namespace {

// The space group as a magnetic group of type 1 (every operator without time
// reversal) or, grey, of type 2 (every operator also with it), its whole
// list of operators and its centring.
MAGNETIC_SPACE_GROUP_TYPE Magnetic_Of(const SPACE_GROUP_TYPE& s, bool grey) {
    MAGNETIC_SPACE_GROUP_TYPE g;
    Legacy_Init_Magnetic_SpaceGroup(g);
    g.num_lattice = s.num_lat;
    g.lattice_trans.Allocate(3, s.num_lat);
    for (int32_t c = 1; c <= s.num_lat; ++c)
        for (int i = 1; i <= 3; ++i) g.lattice_trans(i, c) = s.lat_tr(i, c);
    const int32_t times = grey ? 2 : 1;
    g.multiplicity = times * s.multip;
    g.num_ops = s.numops;
    g.sym_op.Allocate(g.multiplicity);
    g.msym_op.Allocate(g.multiplicity);
    for (int32_t t = 0; t < times; ++t)
        for (int32_t k = 1; k <= s.multip; ++k) {
            g.sym_op(t * s.multip + k) = s.symop(k);
            g.msym_op(t * s.multip + k).phas = t == 0 ? 1.0f : -1.0f;
        }
    return g;
}

struct Case {
    const char* group;
    bool grey;
    const char* setting;
    float mat[9];  // rows: the new basis vectors
};

}  // namespace

int main() {
    const Case cases[] = {
        {"F m -3 m", false, "3a,3b,3c;0,0,0", {3, 0, 0, 0, 3, 0, 0, 0, 3}},
        {"P m -3 m", false, "5a,5b,5c;0,0,0", {5, 0, 0, 0, 5, 0, 0, 0, 5}},
        {"I m -3 m", false, "4a,4b,4c;0,0,0", {4, 0, 0, 0, 4, 0, 0, 0, 4}},
        {"F m -3 m", true, "3a,3b,3c;0,0,0", {3, 0, 0, 0, 3, 0, 0, 0, 3}},
        {"I m -3 m", true, "4a,4b,4c;0,0,0", {4, 0, 0, 0, 4, 0, 0, 0, 4}},
        {"F m -3 m", true, "-2a+2b+2c,2a-2b+2c,2a+2b-2c;0,0,0", {-2, 2, 2, 2, -2, 2, 2, 2, -2}},
        {"P m -3 m", true, "5a,5b,5c;0,0,0", {5, 0, 0, 0, 5, 0, 0, 0, 5}},
        {"P 1", false, "a,b,192c;0,0,0", {1, 0, 0, 0, 1, 0, 0, 0, 192}},
        {"P 1", false, "a,b,a+b+192c;0,0,0", {1, 0, 0, 0, 1, 0, 1, 1, 192}},
        {"F m -3 m", false, "3b/2+3c/2,3a/2+3c/2,3a/2+3b/2;0,0,0", {0, 1.5f, 1.5f, 1.5f, 0, 1.5f, 1.5f, 1.5f, 0}},
    };
    bool failed = false;
    double worst = 0.0, worst_ratio = 0.0;
    for (const Case& c : cases) {
        SPACE_GROUP_TYPE s;
        Legacy_Set_SpaceGroup(c.group, s);
        if (legacy_symm_error) {
            std::printf("%s: not built\n", c.group);
            return 1;
        }
        const MAGNETIC_SPACE_GROUP_TYPE g = Magnetic_Of(s, c.grey);
        MAGNETIC_SPACE_GROUP_TYPE out;
        const double seconds = vtlo_bench::Best_Of(3, [&] { Setting_Change_MagGroup(c.setting, g, out); });
        if (legacy_symm_error || out.multiplicity < 1) failed = true;
        const MAGNETIC_SPACE_GROUP_TYPE result = out;
        MAGNETIC_SPACE_GROUP_TYPE same;
        const double identity = vtlo_bench::Best_Of(3, [&] { Setting_Change_MagGroup("a,b,c;0,0,0", result, same); });
        if (legacy_symm_error || same.multiplicity != out.multiplicity) failed = true;
        const double ratio = seconds / identity;
        const std::string name = std::string(c.group) + (c.grey ? " 1'" : "");
        std::printf("magnetic %-11s %-37s %6d operators %.4f s (its result's identity setting %.4f s, ratio %.2f)%s\n",
                    name.c_str(), c.setting, out.multiplicity, seconds, identity, ratio, vtlo_bench::Above(seconds, 1.0));
        vtlo::Col_Mat3<float> mat;
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) mat(i, j) = c.mat[(i - 1) * 3 + (j - 1)];
        NS_SPACE_GROUP_TYPE ns;
        const double nonconv = vtlo_bench::Best_Of(3, [&] { Setting_Change_NonConv(mat, Legacy_Tr{}, s, ns); });
        if (legacy_symm_error || ns.multip < 1) failed = true;
        std::printf("non-conv %-11s %-37s %6d operators %.4f s%s\n", c.group, c.setting, ns.multip, nonconv,
                    vtlo_bench::Above(nonconv, 1.0));
        worst = std::max({worst, seconds, nonconv});
        worst_ratio = std::max(worst_ratio, ratio);
    }
    // A cell of more lattice points than a cell can hold (256 of F m -3 m 1'
    // on 4a,4b,4c) is refused before any is searched.
    {
        SPACE_GROUP_TYPE s;
        Legacy_Set_SpaceGroup("F m -3 m", s);
        const MAGNETIC_SPACE_GROUP_TYPE g = Magnetic_Of(s, true);
        MAGNETIC_SPACE_GROUP_TYPE out;
        const double seconds = vtlo_bench::Best_Of(3, [&] { Setting_Change_MagGroup("4a,4b,4c;0,0,0", g, out); });
        if (!legacy_symm_error) failed = true;
        std::printf("magnetic %-11s %-37s refused in %.4f s%s\n", "F m -3 m 1'", "4a,4b,4c;0,0,0", seconds,
                    vtlo_bench::Above(seconds, 1.0));
        worst = std::max(worst, seconds);
    }
    std::printf("slowest change %.4f s (target < 1)%s; largest ratio %.2f (target <= 3)%s\n", worst,
                vtlo_bench::Above(worst, 1.0), worst_ratio, vtlo_bench::Above(worst_ratio, 3.0));
    return failed ? 1 : 0;
}
