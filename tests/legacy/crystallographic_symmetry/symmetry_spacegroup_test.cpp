// The older space-group constructor: the routes of recognition with their
// pinned records, the setting suffixes, every failure, the fixed and
// generated routes, the special positions, and the Hall symbol of groups
// given by operators. Every setting by every route is compared with gemmi in
// tests/python/legacy/crystallographic_symmetry/test_legacy_set_spacegroup.py.
#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/symmetry_tables/vtlo_space_group_tables.h"
#include "tests/support/legacy_group_checks.h"

using namespace vtlo_legacy;

namespace {

struct Built {
    SPACE_GROUP_TYPE g;
    bool error = false;
    std::string message;
};

Built Build(const std::string& desc, std::optional<std::string> mode = std::nullopt,
            const std::vector<std::string>* texts = nullptr, std::optional<bool> prefer = std::nullopt) {
    Built b;
    b.g.numspg = 99;  // stale values the constructor resets
    b.g.symop.Allocate(3);
    vtlo::Fixed_String_Array gen(texts ? texts->size() : 0, 40);
    for (std::size_t k = 0; texts && k < texts->size(); ++k) gen(k + 1) = (*texts)[k];
    std::optional<std::string_view> m;
    if (mode) m = *mode;
    Legacy_Set_SpaceGroup(desc, b.g, texts ? &gen : nullptr,
                          texts ? std::optional<int32_t>(static_cast<int32_t>(texts->size())) : std::nullopt, m,
                          prefer);
    b.error = legacy_symm_error;
    b.message = std::string(legacy_symm_error_mess.Trimmed());
    return b;
}

std::string S(const vtlo::Fixed_String& f) { return std::string(f.Trimmed()); }

std::vector<std::string> Texts(const SPACE_GROUP_TYPE& g) {
    std::vector<std::string> out;
    for (int32_t k = 1; k <= g.multip; ++k) out.push_back(S(g.symb_op(k)));
    return out;
}

// The record of a failed call: the initial state.
void Expect_Initial(const SPACE_GROUP_TYPE& g) {
    EXPECT_EQ(g.numspg, 0);
    EXPECT_EQ(g.multip, 0);
    EXPECT_FALSE(g.symop.Allocated());
    EXPECT_TRUE(g.spg_symb.Blank());
    EXPECT_TRUE(g.setting.Blank());
    EXPECT_EQ(g.asym_unit(1, 2), 1.0f);
}

TEST(Set_SpaceGroup, Routes_Pinned) {
    struct Case {
        const char* desc;
        std::optional<std::string> mode;
        int32_t numspg;
        const char* spg_symb;
        const char* hall;
        const char* info;
        const char* setting;
        int32_t num_gen, multip;
    };
    const Case cases[] = {
        {"P 21/c", std::nullopt, 14, "P 21/c", "-P 2ybc", "b1", "IT (Generated from Hermann-Mauguin symbol)", 1, 4},
        {"p 21/c", "hms", 14, "P 21/c", "-P 2ybc", "b1", "IT (Generated from Hermann-Mauguin symbol)", 1, 4},
        {"227", std::nullopt, 227, "F d -3 m", "-F 4vw 2vw 3", "2", "Generated from Hall symbol", 3, 192},
        {"227:1", std::nullopt, 227, "F d -3 m:1", "F 4d 2 3 -1d", "1", "Generated from Hall symbol", 3, 192},
        {"227:2", std::nullopt, 227, "F d -3 m", "-F 4vw 2vw 3", "2", "Generated from Hall symbol", 3, 192},
        {"227:1", "itc", 227, "F d -3 m:1", "F 4d 2 3 -1d", "1", "Generated from Hall symbol", 3, 192},
        {"146", std::nullopt, 146, "R 3", "R 3", "H", "Generated from Hall symbol", 1, 9},
        {"146:H", std::nullopt, 146, "R 3", "R 3", "H", "Generated from Hall symbol", 1, 9},
        {"146:R", std::nullopt, 146, "R 3:R", "P 3*", "R", "Generated from Hall symbol", 1, 3},
        {"146:r", "ITC", 146, "R 3:R", "P 3*", "R", "Generated from Hall symbol", 1, 3},
        {"146:h", "ITC", 146, "R 3", "R 3", "H", "Generated from explicit IT generators", 1, 9},
        {"227", "ITC", 227, "F d -3 m", "-F 4vw 2vw 3", "2", "Generated from explicit IT generators", 4, 192},
        {"-p 2ybc", "HAL", 14, "P 1 21/c 1", "-P 2ybc", "b1", "Generated from Hall symbol", 1, 4},
        {"-P 2YBC", std::nullopt, 14, "P 1 21/c 1", "-P 2ybc", "b1", "Generated from Hall symbol", 1, 4},
        // A Hall symbol outside the table keeps the working symbol, in upper case.
        {"p 2 2 (1 2 3)", std::nullopt, 0, "", "P 2 2 (1 2 3)", "", "Generated from Hall symbol", 2, 4},
        {"P 21/c", std::nullopt, 14, "P 21/c", "-P 2ybc", "b1", "IT (Generated from Hermann-Mauguin symbol)", 1, 4},
        // The settings read through their Hall symbols without an option.
        {"P N M 21", std::nullopt, 31, "P n m 21", "P 2bc -2bc", "ba-c", "Generated from Hall symbol", 2, 4},
        {"P 4/n:1", std::nullopt, 85, "P 4/n:1", "P 4ab -1ab", "1", "Generated from Hall symbol", 1, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.desc) + " " + c.mode.value_or("-"));
        const Built b = Build(c.desc, c.mode);
        ASSERT_FALSE(b.error) << b.message;
        EXPECT_EQ(b.g.numspg, c.numspg);
        EXPECT_EQ(S(b.g.spg_symb), c.spg_symb);
        EXPECT_EQ(S(b.g.hall), c.hall);
        EXPECT_EQ(S(b.g.info), c.info);
        EXPECT_EQ(S(b.g.setting), c.setting);
        EXPECT_EQ(b.g.num_gen, c.num_gen);
        EXPECT_EQ(b.g.multip, c.multip);
        EXPECT_TRUE(b.g.generalized_hall.Blank());
    }
    // 146:r through "ITC" gives rhombohedral axes, as without an option.
    EXPECT_FALSE(Build("146:r", "ITC").g.hexagonal);
    EXPECT_FALSE(Build("146:R").g.hexagonal);
    EXPECT_TRUE(Build("146").g.hexagonal);
    const Built p21c = Build("P 21/c");
    EXPECT_EQ(S(p21c.g.crystalsys), "Monoclinic");
    EXPECT_EQ(S(p21c.g.laue), "2/m");
    EXPECT_EQ(S(p21c.g.pg), "2/m");
    EXPECT_EQ(S(p21c.g.lattice_symbol), "mP");
    EXPECT_EQ(S(p21c.g.bravais), "  P: { 000 }");
    EXPECT_EQ(S(p21c.g.centre), "Centric (-1 at origin)");
    EXPECT_EQ(Texts(p21c.g), (std::vector<std::string>{"x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2"}));
    EXPECT_EQ(p21c.g.asym_unit(2, 2), 0.25f);
    EXPECT_FALSE(legacy_hexa);
    EXPECT_TRUE(Build("P 63/m m c").g.hexagonal);
    EXPECT_TRUE(legacy_hexa);
    // prefer_hall present (whatever its value): the Hall route.
    EXPECT_EQ(S(Build("P 21/c", std::nullopt, nullptr, false).g.setting), "Generated from Hall symbol");
}

TEST(Set_SpaceGroup, Suffixes_And_Failures) {
    struct Case {
        const char* desc;
        std::optional<std::string> mode;
        const char* message;
    };
    const std::vector<std::string> four = {"x,y,z", "-x,-y,z"};
    const Case cases[] = {
        {"227:3", std::nullopt, " Wrong setting suffix: 227:3"},
        {"14:2", std::nullopt, " Wrong setting suffix: 14:2"},
        {"146:1", std::nullopt, " Wrong setting suffix: 146:1"},
        {"227:R", std::nullopt, " Wrong setting suffix: 227:R"},
        {"227:3", "ITC", " Wrong setting suffix: 227:3"},
        {"231", std::nullopt, " Number of Space Group out of limits"},
        {"0", std::nullopt, " Number of Space Group out of limits"},
        {"0", "ITC", " The number of the space group should be in the interval [1,230]"},
        {"231", "ITC", " The number of the space group should be in the interval [1,230]"},
        {"Q 9 9", "ITC", " Problems in SpaceGroup: Q 9 9 => the HM symbol or the number is incorrect"},
        {"P 21/c", "XY", " Problems in SpaceGroup"},
        {"P 21/c", "   ", " Problems in SpaceGroup"},
        {"P 21/c", "FIX", " Generators should be provided if FIX option is Used"},
        {"P 21/c", "GEN", " Generators should be provided in GEN calling Set_SpaceGroup"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.desc) + " " + c.mode.value_or("-"));
        const Built b = Build(c.desc, c.mode);
        EXPECT_TRUE(b.error);
        EXPECT_EQ(b.message, c.message);
        Expect_Initial(b.g);
    }
    // A generator its check rejects ends the call with its message.
    const std::vector<std::string> bad = {"x,y,z", "2x,y,z"};
    const Built g = Build(" ", "GEN", &bad);
    EXPECT_TRUE(g.error);
    Expect_Initial(g.g);
    // More than the 384 work operators are refused.
    const std::vector<std::string> many(385, "x,y,z");
    for (const char* mode : {"FIX", "GEN"}) {
        const Built m = Build(" ", mode, &many);
        EXPECT_TRUE(m.error);
        EXPECT_EQ(m.message, " Too many operators for Set_SpaceGroup");
        Expect_Initial(m.g);
    }
    // An analysis that fails: its message, the analysis fields, no operators.
    const Built h = Build("P 7", "HAL");
    EXPECT_TRUE(h.error);
    EXPECT_EQ(h.g.multip, 0);
    EXPECT_FALSE(h.g.symop.Allocated());
    const Built w = Build("P 21/e", "HMS");
    EXPECT_EQ(w.message, " The symbol: E is not allowed");
    EXPECT_EQ(w.g.multip, 0);
}

TEST(Set_SpaceGroup, Symbols_Whose_Operators_Are_No_Group_Refused) {
    // Symbols the table lacks: a centring the rotations do not keep (F or C
    // with a six-fold, I or C with a three-fold on hexagonal axes, R with a
    // four-fold) or an inversion that with a screw implies a translation of
    // no lattice (-C 4w) gave operator sets that were no group, without a
    // word. Groups of symbols the table lacks are built as before. ("C -3m"
    // was read as the Hall symbol C -3, its m passed over: it is now no
    // symbol at all.)
    struct Case {
        const char* desc;
        std::optional<std::string> mode;
        int32_t multip;  // 0: refused
    };
    const Case cases[] = {
        {"F 6", std::nullopt, 0},   {"C 6", std::nullopt, 0},   {"I 31", std::nullopt, 0},
        {"R -4", std::nullopt, 0},  {"C -3", std::nullopt, 0},  {"F 32", std::nullopt, 0},
        {"-C 4w", "HAL", 0},        {"-F 6", "HAL", 0},         {"C 4w", "HAL", 8},
        {"C 4 2 21", std::nullopt, 16}, {"C 4", std::nullopt, 8}, {"-C 4", "HAL", 16},
        {"F 2 2 2", std::nullopt, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desc);
        const Built b = Build(c.desc, c.mode);
        if (c.multip == 0) {
            EXPECT_TRUE(b.error);
            EXPECT_EQ(b.message, " The operators of the symbol " + std::string(c.desc) +
                                     " are no group (a product of two is missing)");
            Expect_Initial(b.g);
        } else {
            EXPECT_FALSE(b.error) << b.message;
            EXPECT_EQ(b.g.multip, c.multip);
        }
    }
}

TEST(Set_SpaceGroup, Fixed_And_Generated_Operators) {
    const std::vector<std::string> ops = {"x,y,z", "-x,-y,z", "x+1/2,y+1/2,z", "-x+1/2,-y+1/2,z"};
    const Built f = Build(" ", "FIX", &ops);
    ASSERT_FALSE(f.error) << f.message;
    EXPECT_EQ(f.g.numops, 4);
    EXPECT_EQ(f.g.multip, 4);
    EXPECT_EQ(f.g.num_gen, 3);
    EXPECT_EQ(S(f.g.info), "Fixed");
    EXPECT_EQ(S(f.g.spg_symb), "unknown");
    EXPECT_EQ(S(f.g.hall), "unknown");
    EXPECT_EQ(S(f.g.setting), "Non-Conventional (user-given operators)");
    EXPECT_TRUE(f.g.crystalsys.Blank());
    EXPECT_EQ(f.g.wyckoff.num_orbit, 0);
    EXPECT_EQ(Texts(f.g), ops);

    // The centre off the origin: its text and the first inversion image.
    const std::vector<std::string> gens = {"-x+1/2,-y+1/2,-z+1/2", "-x,y,-z"};
    const Built c = Build(" ", "GEN", &gens);
    ASSERT_FALSE(c.error) << c.message;
    EXPECT_EQ(c.g.centred, 0);
    EXPECT_EQ(S(c.g.centre), "Centric (-1 not at origin)  Gen(-1):" + S(c.g.symb_op(c.g.numops + 1)));
    EXPECT_EQ(c.g.symb_op(c.g.numops + 1).Trimmed().substr(0, 3), "-x+");
    // A description that is neither a number nor in the table, with
    // generators given: the generators build the group.
    const std::vector<std::string> p2 = {"-x,y,-z"};
    const Built d = Build("not a symbol", std::nullopt, &p2);
    ASSERT_FALSE(d.error) << d.message;
    EXPECT_EQ(S(d.g.setting), "Tabulated Setting");
    EXPECT_EQ(d.g.numspg, 3);
    EXPECT_EQ(S(d.g.spg_symb), "P 1 2 1");
    // "P 2 -1" reads the inversion once: the group of "-P 2".
    const Built a = Build("P 2 -1", "HAL");
    const Built b = Build("-P 2", "HAL");
    EXPECT_EQ(a.g.multip, 4);
    EXPECT_EQ(Texts(a.g), Texts(b.g));
}

TEST(Set_SpaceGroup, Generators_Off_The_Twelfths_Refused) {
    // The group is closed in twelfths: a translation that is none is refused
    // at the first operator holding one, and nothing is built.
    const std::string tail = " is not a whole number of twelfths: space groups hold translations in twelfths";
    struct Case {
        std::vector<std::string> gens;
        const char* named;
    };
    const Case cases[] = {
        // P -3 with its origin at (3/4,3/8,1/8): 1/8 turned into 1/12 gave 144
        // centring vectors.
        {{"x,y,z", "-y+1/8,x-y,z", "-x+y+3/4,-x+3/8,z", "-x+1/2,-y+3/4,-z+1/4", "y+3/8,-x+y+3/8,-z+1/4",
          "x-y+3/4,x+3/8,-z+1/4"},
         "-y+1/8,x-y,z"},
        {{"x,y,z", "x+1/1000,y,z", "-x,-y,-z"}, "x+1/1000,y,z"},
        {{"-x,-y,-z", "-y,x,z+0.125"}, "-y,x,z+0.125"},
        {{"-x+1/24,-y,-z"}, "-x+1/24,-y,-z"},
        {{"x,y,z", "-x,-y,z+0.34"}, "-x,-y,z+0.34"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        const Built b = Build(" ", "GEN", &c.gens);
        EXPECT_TRUE(b.error);
        EXPECT_EQ(b.message, " Translation of the operator " + std::string(c.named) + tail);
        Expect_Initial(b.g);
    }
    // Three decimals and more read as the twelfth they round to.
    for (const char* third : {"-y,x-y,z+0.333", "-y,x-y,z+0.3333", "-y,x-y,z+1/3"}) {
        SCOPED_TRACE(third);
        const std::vector<std::string> gens = {third};
        const Built b = Build(" ", "GEN", &gens);
        ASSERT_FALSE(b.error) << b.message;
        EXPECT_EQ(b.g.numspg, 144);
        EXPECT_EQ(Texts(b.g), (std::vector<std::string>{"x,y,z", "-y,x-y,z+1/3", "-x+y,-x,z+2/3"}));
    }
}

TEST(Set_SpaceGroup, Settings_Known_By_Their_Operators) {
    // Another spelling of a tabulated Hall symbol is that setting, with the
    // table's symbol and its special positions.
    struct Case {
        const char* desc;
        std::optional<std::string> mode;
        int32_t numspg;
        const char* hall;
        const char* spg_symb;
        int32_t num_orbit;
    };
    const Case cases[] = {
        {"-C 2ac 2", "HAL", 64, "-C 2bc 2", "C m c a", 6},
        {"-C 2ac 2", std::nullopt, 64, "-C 2bc 2", "C m c a", 6},
        {"P 61 2 (0 0 5)", "HAL", 178, "P 61 2 (0 0 -1)", "P 61 2 2", 2},
        {"-P 2ybc", "HAL", 14, "-P 2ybc", "P 1 21/c 1", 4},
        {"14", std::nullopt, 14, "-P 2ybc", "P 1 21/c 1", 4},
        {"P 21/c", std::nullopt, 14, "-P 2ybc", "P 21/c", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desc);
        const Built b = Build(c.desc, c.mode);
        ASSERT_FALSE(b.error) << b.message;
        EXPECT_EQ(b.g.numspg, c.numspg);
        EXPECT_EQ(S(b.g.hall), c.hall);
        EXPECT_EQ(S(b.g.spg_symb), c.spg_symb);
        EXPECT_EQ(b.g.wyckoff.num_orbit, c.num_orbit);
    }
    // The same orbits whatever the route.
    const Built a = Build("-P 2ybc", "HAL"), h = Build("P 21/c");
    for (int k = 0; k < 4; ++k) {
        const ORBIT_TYPE &x = a.g.wyckoff.orbit[static_cast<std::size_t>(k)], &y = h.g.wyckoff.orbit[static_cast<std::size_t>(k)];
        EXPECT_EQ(x.norb, y.norb);
        EXPECT_EQ(x.multp, y.multp);
        for (int32_t j = 1; j <= x.norb; ++j) EXPECT_EQ(S(x.str_orbit(static_cast<std::size_t>(j))), S(y.str_orbit(static_cast<std::size_t>(j))));
    }
    // A Hall symbol of no tabulated setting stays unnamed, without positions.
    const Built n = Build("C 4 2", "HAL");
    ASSERT_FALSE(n.error) << n.message;
    EXPECT_EQ(n.g.numspg, 0);
    EXPECT_EQ(S(n.g.hall), "C 4 2");
    EXPECT_TRUE(n.g.spg_symb.Blank());
    EXPECT_EQ(n.g.wyckoff.num_orbit, 0);
    // The module's centring is the group's, not the last setting compared.
    EXPECT_EQ(legacy_lat_letter, 'C');
    EXPECT_EQ(legacy_num_lat, 2);
}

TEST(Set_SpaceGroup, Special_Positions) {
    const Built p1 = Build("P -1");
    ASSERT_EQ(p1.g.wyckoff.num_orbit, 8);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(p1.g.wyckoff.orbit[static_cast<std::size_t>(k)].norb, 1);
        EXPECT_EQ(p1.g.wyckoff.orbit[static_cast<std::size_t>(k)].multp, 1);
    }
    // The expected determinant failures of the special positions leave no
    // error behind: neither the flag nor their message (" The above operator
    // is wrong: ..." stood after a success).
    EXPECT_FALSE(p1.error);
    EXPECT_EQ(p1.message, "");
    const Built c2m = Build("C 2/m");
    ASSERT_GT(c2m.g.wyckoff.num_orbit, 0);
    for (int k = 0; k < c2m.g.wyckoff.num_orbit; ++k) {
        const ORBIT_TYPE& o = c2m.g.wyckoff.orbit[static_cast<std::size_t>(k)];
        EXPECT_EQ(o.multp, 2 * o.norb);
    }
    EXPECT_EQ(S(c2m.g.wyckoff.orbit[0].str_orbit(1)), "0,0,0");
    EXPECT_EQ(c2m.g.wyckoff.orbit[0].norb, 1);
    const std::vector<std::string> ops = {"x,y,z", "-x,-y,-z"};
    EXPECT_EQ(Build(" ", "FIX", &ops).g.wyckoff.num_orbit, 0);
}

// A record holding a reduced list for the Hall symbol of its operators.
SPACE_GROUP_TYPE Reduced(const char* lat, int32_t centred, const std::vector<std::string>& texts,
                         Legacy_Tr centre = {}) {
    SPACE_GROUP_TYPE g;
    g.spg_lat = lat;
    g.centred = centred;
    g.centre_coord = centre;
    g.numops = static_cast<int32_t>(texts.size());
    g.multip = g.numops;
    g.symop.Allocate(g.numops);
    for (int32_t k = 1; k <= g.numops; ++k)
        Legacy_Read_Xsym(texts[static_cast<std::size_t>(k - 1)], 1, g.symop(k).rot, &g.symop(k).tr, false);
    return g;
}

TEST(Hall_From_Operators, Texts_And_Identification) {
    Legacy_Set_Spg_Settings_Table();
    struct Case {
        const char* lat;
        int32_t centred;
        std::vector<std::string> ops;
        Legacy_Tr centre;
        const char* text;
        int32_t numspg;
    };
    const float q = 0.25f;
    const std::vector<Case> cases = {
        {"P", 1, {"x,y,z"}, {}, " P 1", 1},
        {"P", 1, {}, {}, " P 1", 0},  // numops 0 fails the count check
        {"P", 0, {"x,y,z"}, {q, q, q}, " P 1 -1n", 0},
        {"P", 1, {"x,y,z", "-y,x,z+1/4", "-x,-y,z+1/2", "y,-x,z+3/4", "x,-y,-z+1/2", "-x,y,-z", "y,x,-z+3/4",
                  "-y,-x,-z+1/4"}, {}, " P 4w 2c", 91},
        {"P", 1, {"x,y,z", "x+1/2,-y+1/2,-z", "-x,y+1/2,-z+1/2", "-x+1/2,-y,z+1/2"}, {}, " P 2ac 2ab", 19},
        {"P", 1, {"x,y,z", "-y,x-y,z+1/3", "-x+y,-x,z+2/3"}, {}, " P 31", 144},
        {"P", 1, {"x,y,z", "-y,x-y,z+2/3", "-x+y,-x,z+1/3"}, {}, " P 32", 145},
        {"P", 1, {"x,y,z", "x-y,x,z+1/2", "-y,x-y,z", "-x,-y,z+1/2", "-x+y,-x,z", "y,-x+y,z+1/2"}, {}, " P 6c", 173},
        // Both face-diagonal two-folds perpendicular to z: the double quote
        // goes. The list is no group (the two make a six-fold), so the text
        // names P 3 1 2 but the operators are not its own: not identified.
        {"P", 1, {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "-y,-x,-z", "y,x,-z"}, {}, " P 3 2", 0},
        {"P", 1, {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "-y,-x,-z", "-x+y,y,-z", "x,x-y,-z"}, {}, " P 3 2", 149},
        // An improper four-fold about x.
        {"P", 1, {"x,y,z", "-x,z,-y"}, {}, " P -4x", 0},
        // 0.9999 reduces to 0; a C-centred two-fold about y with (1/2,1/2,1/2) gets c.
        {"P", 1, {"x,y,z", "-x,-y,z+0.9999"}, {}, " P 2", 3},
        {"C", 1, {"x,y,z", "-x+1/2,y+1/2,-z+1/2"}, {}, " C 2yc", 0},
        {"P", 1, {"x,y,z", "-x,y,-z"}, {}, " P 2y", 3},
        // Signs kept in acentric texts, all later ones dropped after a leading one.
        {"P", 1, {"x,y,z", "y,-x,-z", "-x,-y,z", "-y,x,-z", "-x,y,z", "-y,-x,-z", "x,-y,z", "y,x,-z"}, {},
         " P -4 -2", 115},
        {"P", 1, {"x,y,z", "y,-x,-z", "-x,-y,z", "-y,x,-z", "-x,y,z+1/2", "-y,-x,-z+1/2", "x,-y,z+1/2", "y,x,-z+1/2"},
         {}, " P -4 -2c", 116},
        // The same texts from lists that are no group (diagonal mirrors where
        // the two-folds belong): the symbols are tabulated, the operators not.
        {"P", 1, {"x,y,z", "y,-x,-z", "-x,-y,z", "-y,x,-z", "-x,y,z", "x,-y,z", "-y,-x,z", "y,x,z"}, {},
         " P -4 -2", 0},
        {"P", 1, {"x,y,z", "y,-x,-z", "-x,-y,z", "-y,x,-z", "-x,y,z+1/2", "x,-y,z+1/2", "-y,-x,z+1/2", "y,x,z+1/2"}, {},
         " P -4 -2c", 0},
        {"P", 1, {"x,y,z", "-y,x-y,-z", "-x+y,-x,z", "x,y,-z", "-y,x-y,z", "-x+y,-x,-z"}, {}, " P -6", 174},
        {"P", 2, {"x,y,z", "y,-x,-z", "-x,-y,z", "-y,x,-z", "x,-y,-z", "-x,y,-z", "-y,-x,-z", "y,x,-z"}, {},
         "-P 4 2", 123},
        // Rhombohedral axes: of the three face-diagonal two-folds only -y,-x,-z
        // is a generator.
        {"P", 1, {"x,y,z", "z,x,y", "y,z,x", "-y,-x,-z", "-x,-z,-y", "-z,-y,-x"}, {}, " P 3* 2", 155},
        {"P", 2,
         {"x,y,z", "z,x,y", "y,z,x", "-y+1/2,-x+1/2,-z+1/2", "-x+1/2,-z+1/2,-y+1/2", "-z+1/2,-y+1/2,-x+1/2"}, {},
         "-P 3* 2n", 167},
        // R -3 m:R with its origin moved by (5/6,1/3,1/3): an inversion entry
        // and two generators, no fifth; a setting of no table entry.
        {"P", 0,
         {"x,y,z", "z+1/2,x+1/2,y", "y+1/2,z,x+1/2", "-y+1/6,-x+1/6,-z+2/3", "-x+2/3,-z+2/3,-y+2/3",
          "-z+1/6,-y+2/3,-x+1/6"},
         {1.0f / 3, 1.0f / 3, 1.0f / 3}, " P 3*ab 2c -1n", 0},
        // A text that is tabulated from operators away from its origin: the
        // translations of 1/12 have no symbol, the operators are not P 2 2 2's.
        {"P", 1, {"x,y,z", "x,-y+1/6,-z", "-x+1/6,y,-z", "-x+1/6,-y+1/6,z"}, {}, " P 2 2", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SPACE_GROUP_TYPE g = Reduced(c.lat, c.centred, c.ops, c.centre);
        vtlo::Fixed_String text(40);
        legacy_symm_error = false;
        Legacy_Hall_From_Operators(g, &text);
        EXPECT_FALSE(legacy_symm_error) << S(legacy_symm_error_mess);
        EXPECT_EQ(S(text), c.text);
        EXPECT_EQ(g.numspg, c.numspg);
        if (c.numspg > 0) {
            EXPECT_EQ(S(g.setting), "Tabulated Setting");
        } else {
            EXPECT_EQ(S(g.setting), "Non-standard Setting");
            EXPECT_EQ(S(g.spg_symb), "Unknown");
            EXPECT_EQ(std::string(g.info.View()), "Gen. ");
        }
    }
    // P 2y is the first of the entries sharing it.
    SPACE_GROUP_TYPE p2 = Reduced("P", 1, {"x,y,z", "-x,y,-z"});
    Legacy_Hall_From_Operators(p2);
    EXPECT_EQ(S(p2.spg_symb), "P 1 2 1");
    EXPECT_EQ(S(p2.info), "b");
    // Five generators are refused; the record stays as it was.
    SPACE_GROUP_TYPE five = Reduced("P", 1, {"-x,-y,z", "-x,-y,z+1/2", "x,-y,-z", "x+1/2,-y,-z", "-x+1/2,-y,z"});
    five.spg_symb = "kept";
    vtlo::Fixed_String text(40, "kept");
    legacy_symm_error = false;
    Legacy_Hall_From_Operators(five, &text);
    EXPECT_TRUE(legacy_symm_error);
    EXPECT_EQ(S(legacy_symm_error_mess), " Error in generators");
    EXPECT_EQ(S(five.spg_symb), "kept");
    EXPECT_EQ(S(text), "kept");
}

TEST(Hall_From_Operators, Mended_Minus_Signs) {
    // P -4 m 2, P -4 c 2 and P -6 2 m keep their signs and are identified.
    struct Case {
        const char* hm;
        int32_t numspg;
    };
    for (const Case& c : {Case{"P -4 m 2", 115}, Case{"P -4 c 2", 116}, Case{"P -6 2 m", 189}}) {
        SCOPED_TRACE(c.hm);
        const Built h = Build(c.hm, "HMS");
        ASSERT_FALSE(h.error) << h.message;
        std::vector<std::string> texts = Texts(h.g);
        texts.resize(static_cast<std::size_t>(h.g.numops));
        const Built g = Build(" ", "GEN", &texts);
        EXPECT_EQ(g.g.numspg, c.numspg);
        EXPECT_EQ(S(g.g.hall), S(h.g.hall));
    }
}

}  // namespace

namespace {

struct Subgroups {
    std::vector<SPACE_GROUP_TYPE> sub;
    int32_t nsg = -1;
    std::vector<char> point;  // column-major, multip rows
};

Subgroups T_Subgroups(const SPACE_GROUP_TYPE& g, std::size_t room, int32_t cols = 64, bool fill = false) {
    Subgroups s;
    s.sub.resize(room);
    std::unique_ptr<bool[]> p(new bool[static_cast<std::size_t>(g.multip * cols)]);
    for (int32_t i = 0; i < g.multip * cols; ++i) p[static_cast<std::size_t>(i)] = fill;
    Get_T_SubGroups(g, s.sub, s.nsg, vtlo::Mat_View<bool>(p.get(), g.multip, cols, 1, g.multip));
    for (int32_t i = 0; i < g.multip * cols; ++i) s.point.push_back(p[static_cast<std::size_t>(i)] ? 1 : 0);
    return s;
}

TEST(T_SubGroups, Edge_Cases) {
    const std::vector<std::string> id = {"x,y,z"};
    const Built p1 = Build(" ", "GEN", &id);
    ASSERT_EQ(p1.g.multip, 1);
    EXPECT_EQ(T_Subgroups(p1.g, 4).nsg, 1);

    const Built pm1 = Build("P -1");
    const Subgroups s = T_Subgroups(pm1.g, 4, 2);
    ASSERT_EQ(s.nsg, 2);
    EXPECT_EQ(s.sub[0].multip, 1);
    EXPECT_EQ(s.sub[1].multip, 2);
    EXPECT_EQ(s.sub[1].numspg, 2);
    EXPECT_EQ(s.point, (std::vector<char>{1, 0, 1, 1}));
    // Room for fewer records than stage 1 writes: nothing beyond the array.
    for (std::size_t room : {std::size_t{0}, std::size_t{1}, std::size_t{2}}) {
        const Subgroups r = T_Subgroups(pm1.g, room, 2, true);
        EXPECT_EQ(r.nsg, static_cast<int32_t>(room));
        EXPECT_EQ(r.point, (std::vector<char>{1, 1, 1, 1}));  // untouched when full
    }
    const Built pmmm = Build("P m m m");
    const Subgroups three = T_Subgroups(pmmm.g, 3, 8, true);
    EXPECT_EQ(three.nsg, 3);
    EXPECT_EQ(three.point, std::vector<char>(static_cast<std::size_t>(8 * 8), 1));

    // A C-centred group: the lattice subgroup holds the two centring operators.
    const Built c2m = Build("C 2/m");
    const Subgroups c = T_Subgroups(c2m.g, 64);
    ASSERT_GE(c.nsg, 2);
    EXPECT_EQ(Texts(c.sub[0]), (std::vector<std::string>{"x,y,z", "x+1/2,y+1/2,z"}));
    EXPECT_EQ(c.sub[0].multip, 2);
    bool has_group = false;
    for (int32_t j = 0; j < c.nsg; ++j) has_group = has_group || Texts(c.sub[static_cast<std::size_t>(j)]).size() == 8;
    EXPECT_TRUE(has_group);
}

TEST(T_SubGroups, Membership_Independent_Of_Threads) {
    const int32_t saved = legacy_subgroup_parallel_minimum;
    legacy_subgroup_parallel_minimum = 1;
    const Built g = Build("P 4/m m m");
    omp_set_num_threads(1);
    const Subgroups one = T_Subgroups(g.g, 200, 200);
    omp_set_num_threads(4);
    const Subgroups four = T_Subgroups(g.g, 200, 200);
    legacy_subgroup_parallel_minimum = saved;
    EXPECT_GT(one.nsg, 20);
    EXPECT_EQ(one.nsg, four.nsg);
    EXPECT_EQ(one.point, four.point);
}

TEST(Common_SpaceGroup, Cases) {
    const Built p21c = Build("P 21/c");
    SPACE_GROUP_TYPE c;
    std::vector<SPACE_GROUP_TYPE> one = {p21c.g};
    Legacy_Common_SpaceGroup(one, c);
    EXPECT_EQ(c.multip, 4);
    EXPECT_EQ(c.numspg, 14);
    std::vector<SPACE_GROUP_TYPE> pair = {Build("P m m m").g, Build("P 2 2 2").g};
    Legacy_Common_SpaceGroup(pair, c);
    EXPECT_EQ(c.multip, 4);
    EXPECT_EQ(c.numspg, 16);
    // Texts compared as written: x+1 is not x. Operators given are held
    // with their translations in the cell, so such a text is one a caller
    // wrote into the record.
    const std::vector<std::string> a = {"x,y,z", "-x,-y,z"}, b = {"x,y,z", "-x+1,-y,z"};
    std::vector<SPACE_GROUP_TYPE> fixed = {Build(" ", "FIX", &a).g, Build(" ", "FIX", &b).g};
    ASSERT_EQ(S(fixed[1].symb_op(2)), "-x,-y,z");
    Legacy_Common_SpaceGroup(fixed, c);
    EXPECT_EQ(c.multip, 2);
    fixed[1].symb_op(2) = "-x+1,-y,z";
    Legacy_Common_SpaceGroup(fixed, c);
    EXPECT_EQ(c.multip, 1);
    c.numspg = 5;
    Legacy_Common_SpaceGroup(std::span<const SPACE_GROUP_TYPE>(), c);
    EXPECT_TRUE(legacy_symm_error);
    EXPECT_EQ(S(legacy_symm_error_mess), " No space groups given to Legacy_Common_SpaceGroup");
    EXPECT_EQ(c.numspg, 0);
    EXPECT_FALSE(c.symop.Allocated());
}

}  // namespace

namespace {

TEST(Set_SpaceGroup, Generators_Of_Built_Groups) {
    // The directional symbols of the record's own symbol find their operators.
    struct Case {
        const char* desc;
        int32_t count;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"P 1 21/c 1", 2, {"-x,y+1/2,-z+1/2", "x,-y+1/2,z+1/2"}},
        {"85:2", 2, {"-y+1/2,x,z", "x+1/2,y+1/2,-z"}},
        {"P 1", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desc);
        const Built b = Build(c.desc);
        ASSERT_FALSE(b.error) << b.message;
        vtlo::Fixed_String_Array texts(6, 40);
        std::vector<int32_t> numbers(6, -1);
        int32_t count = -1;
        Legacy_Generators_From_HM_Symbol(b.g, texts, numbers, count);
        EXPECT_EQ(count, c.count);
        for (std::size_t k = 0; k < c.texts.size(); ++k) {
            EXPECT_EQ(std::string(texts(k + 1).Trimmed()), c.texts[k]);
            EXPECT_EQ(S(b.g.symb_op(numbers[k])), c.texts[k]);
        }
    }
}

}  // namespace

TEST(Set_SpaceGroup, Symbols_Without_Blanks_Name_Their_Settings) {
    // Each was read as a Hall symbol, its first letter the lattice and what
    // could be read of the rest a matrix symbol: "P2" gave P 1, "P-3" P 3,
    // "R-3c" 18 operators of no table group, all without an error. They name
    // the settings gemmi reads them as, but for a bare symbol of two origins,
    // which names origin choice 2 as the symbol written with blanks does
    // (gemmi reads it as origin choice 1); one of two axes names its
    // hexagonal axes. Built from the Hall symbol of the setting.
    struct Case {
        const char* text;
        int32_t numspg;
        const char* hall;
        int32_t multip;
    };
    const Case cases[] = {
        {"P2", 3, "P 2y", 2},
        {"P21", 4, "P 2yb", 2},
        {"Pm", 6, "P -2y", 2},
        {"Pc", 7, "P -2yc", 2},
        {"Pn", 7, "P -2yac", 2},
        {"C2", 5, "C 2y", 4},
        {"Cm", 8, "C -2y", 4},
        {"Cc", 9, "C -2yc", 4},
        {"I4", 79, "I 4", 8},
        {"I41/a", 88, "-I 4ad", 16},
        {"P-3", 147, "-P 3", 6},
        {"R-3c", 167, "-R 3 2\"c", 36},
        {"P63/mmc", 194, "-P 6c 2c", 24},
        {"P212121", 19, "P 2ac 2ab", 4},
        {"  p212121 ", 19, "P 2ac 2ab", 4},
        {"P21/c", 14, "-P 2ybc", 4},
        {"Pnma", 62, "-P 2ac 2n", 8},
        {"Fd-3m", 227, "-F 4vw 2vw 3", 192},
        {"Fd-3m:1", 227, "F 4d 2 3 -1d", 192},
        {"Fd-3m:2", 227, "-F 4vw 2vw 3", 192},
        {"F d -3 m :2", 227, "-F 4vw 2vw 3", 192},
        {"R-3c:H", 167, "-R 3 2\"c", 36},
        {"R-3c:r", 167, "-P 3* 2n", 12},
        {"I41/amd", 141, "-I 4bd 2", 32},
        {"P4/nbm:1", 125, "P 4 2 -1ab", 16},
        {"P 21 /c", 14, "-P 2ybc", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Built b = Build(c.text);
        ASSERT_FALSE(b.error) << b.message;
        EXPECT_EQ(b.g.numspg, c.numspg);
        EXPECT_EQ(S(b.g.hall), c.hall);
        EXPECT_EQ(b.g.multip, c.multip);
        EXPECT_EQ(S(b.g.setting), "Generated from Hall symbol");
        EXPECT_TRUE(test_support::Legacy_Operators_Distinct(b.g));
    }
    // Spaced symbols read as before: the table's symbol by the fixed rules
    // (a bare symbol of two origins, origin choice 2).
    const std::pair<const char*, const char*> spaced[] = {
        {"P 21/c", "-P 2ybc"}, {"P 1 21/n 1", "-P 2yn"}, {"F d -3 m", "-F 4vw 2vw 3"},
        {"I 41/a m d", "-I 4bd 2"}, {"p 21 21 21", "P 2ac 2ab"}};
    for (const auto& [text, hall] : spaced) {
        SCOPED_TRACE(text);
        const Built b = Build(text);
        ASSERT_FALSE(b.error) << b.message;
        EXPECT_EQ(S(b.g.hall), hall);
        EXPECT_EQ(S(b.g.setting), "IT (Generated from Hermann-Mauguin symbol)");
    }
}

TEST(Set_SpaceGroup, Texts_That_Name_No_Group_Refused) {
    // Each built a group of the characters the Hall interpreter could read
    // ("P 2/m 2/m 2/m" as P 2 2 2), or one whose setting suffix was read as
    // part of a symbol ("P 4/n:2" as P 42).
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"P2(1)2(1)2(1)", " Neither a space-group symbol nor a Hall symbol: P2(1)2(1)2(1)"},
        {"P 2/m 2/m 2/m", " Neither a space-group symbol nor a Hall symbol: P 2/m 2/m 2/m"},
        {"-P 2ybcq", " Neither a space-group symbol nor a Hall symbol: -P 2ybcq"},
        {"P 22 2c", " Neither a space-group symbol nor a Hall symbol: P 22 2c"},
        {"P 5", " Neither a space-group symbol nor a Hall symbol: P 5"},
        {"H32", " Neither a space-group symbol nor a Hall symbol: H32"},
        {"P21/c:1", " Wrong setting suffix: P21/c:1"},
        {"Fd-3m:3", " Wrong setting suffix: Fd-3m:3"},
        {"P 4/n:3", " Wrong setting suffix: P 4/n:3"},
        // without its blanks a table symbol, as it stands a Hall symbol of
        // another group (P 1 1 2, read as such before)
        {"P 2 1", " Ambiguous space-group symbol P 2 1: P 21 without its blanks, a Hall symbol of another group"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Built b = Build(c.text);
        EXPECT_TRUE(b.error);
        EXPECT_EQ(b.message, c.message);
        Expect_Initial(b.g);
    }
    // The same texts as Hall symbols: a word not read whole.
    const Built h = Build("-P 2ybcq", "HAL");
    EXPECT_TRUE(h.error);
    EXPECT_EQ(h.message, " No word of a Hall symbol: 2YBCQ in -P 2YBCQ");
    EXPECT_EQ(h.g.multip, 0);
    // Generators given: the description is not used.
    const std::vector<std::string> gen = {"-x,-y,z"};
    const Built g = Build("P2(1)2(1)2(1)", std::nullopt, &gen);
    EXPECT_FALSE(g.error) << g.message;
    EXPECT_EQ(g.g.multip, 2);
}

TEST(Set_SpaceGroup, Operator_Texts_Refused_Before_Any_Closure) {
    // The generator test read -z+3z as -z (determinant -1) and the build as
    // 3z: the closure multiplied its powers until a signed overflow, or
    // ended in " Dimension of Table exceeded (II):    25" (-z+2z). One
    // reading serves both, a letter given twice is refused (not summed:
    // -z+2z would be z), and so is a rotation part of no finite group.
    struct Case {
        std::vector<std::string> texts;
        std::string gen, fix;  // the messages of "GEN" and "FIX"
    };
    const std::string det = "The matrix corresponding to a generator has a determinant with absolute value different of 1.0";
    const std::vector<Case> cases{
        {{"x,y,-z+3z"}, " Axis letter z repeated in operator string: x,y,-z+3z", ""},
        {{"x,y,z+5z"}, " Axis letter z repeated in operator string: x,y,z+5z", ""},
        {{"-x+3x,y,z"}, " Axis letter x repeated in operator string: -x+3x,y,z", ""},
        {{"-x,-y,z", "x,y,-z+2z"}, " Axis letter z repeated in operator string: x,y,-z+2z", ""},
        {{"x,y,3z"}, det, " The operator x,y,3z is no symmetry operator: the determinant of its rotation part is 3"},
        {{"x+y,y,-z"}, "The matrix corresponding to a generator has no finite order",
         " The operator x+y,y,-z is no symmetry operator: its rotation part has no finite order"},
        {{"x+y,y,z"}, "The matrix corresponding to a generator has no finite order",
         " The operator x+y,y,z is no symmetry operator: its rotation part has no finite order"},
        {{"x/2,y,z"}, " Fraction not read whole in operator string: x/2,y,z", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texts.back());
        const Built g = Build(" ", "GEN", &c.texts);
        EXPECT_TRUE(g.error);
        EXPECT_EQ(g.message, c.gen);
        Expect_Initial(g.g);
        std::vector<std::string> list = {"x,y,z"};
        list.insert(list.end(), c.texts.begin(), c.texts.end());
        const Built f = Build(" ", "FIX", &list);
        EXPECT_TRUE(f.error);
        EXPECT_EQ(f.message, c.fix.empty() ? c.gen : c.fix);
        EXPECT_EQ(f.g.multip, 0);
    }
    // "FIX": the first text refused ends the call (the next read cleared it).
    const std::vector<std::string> list = {"x,y,z", "x,y,q", "-x,-y,-z"};
    const Built f = Build(" ", "FIX", &list);
    EXPECT_TRUE(f.error);
    EXPECT_EQ(f.message, " Invalid character... q in operator string");
}

TEST(Set_SpaceGroup, Translations_Modulo_The_Cell) {
    // A whole-cell translation was taken for a centring: x+1,y,z gave x,y,z
    // twice (lattice "Z"), a group twice its size; a "FIX" list was taken
    // with its repeats and texts as given. A group holds each operator once.
    const std::string warning = " Warning! Operators equal modulo lattice translations to one given before, kept once:";
    struct Case {
        std::string mode;
        std::vector<std::string> texts;
        int32_t multip, numspg;
        std::string spg_lat, message;
        std::vector<std::string> ops;  // checked when given
    };
    const std::vector<Case> cases{
        {"GEN", {"x+1,y,z"}, 1, 1, "P", warning + " x+1,y,z", {"x,y,z"}},
        {"GEN", {"x+1,y,z", "-x,-y,-z"}, 2, 2, "P", warning + " x+1,y,z", {"x,y,z", "-x,-y,-z"}},
        {"GEN", {"x+1/2,y+1/2,z+1", "-x,-y,-z"}, 4, 2, "C", "", {}},
        {"GEN", {"x,y+1/2,z+1/2", "-x,-y,z", "-x+1,-y,z-1"}, 4, 5, "A", warning + " -x+1,-y,z-1", {}},
        {"GEN", {"x+1,y+1/2,z+1/2", "-x,y,-z"}, 4, 5, "A", "", {}},
        {"FIX", {"x,y,z", "-x,-y,-z", "-x,-y,-z"}, 2, 0, "P", warning + " -x,-y,-z", {"x,y,z", "-x,-y,-z"}},
        {"FIX", {"x+1,y,z", "-x+2,-y,-z-1/2"}, 2, 0, "P", "", {"x,y,z", "-x,-y,-z+1/2"}},
        {"FIX", {"x,y,z", "x+1,y,z", "-x,-y,z", "-x,-y,z+3"}, 2, 0, "P", warning + " x+1,y,z -x,-y,z+3",
         {"x,y,z", "-x,-y,z"}},
        {"FIX", {"x,y,z", "x+3/2,y+1/2,z"}, 2, 0, "Z", "", {"x,y,z", "x+1/2,y+1/2,z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode + " " + c.texts.back());
        const Built b = Build(" ", c.mode, &c.texts);
        ASSERT_FALSE(b.error) << b.message;
        if (!c.message.empty()) EXPECT_EQ(b.message, c.message);
        else EXPECT_EQ(b.message.find("Warning"), std::string::npos) << b.message;
        EXPECT_EQ(b.g.multip, c.multip);
        EXPECT_EQ(b.g.numspg, c.numspg);
        EXPECT_EQ(S(b.g.spg_lat), c.spg_lat);
        EXPECT_TRUE(test_support::Legacy_Operators_Distinct(b.g));
        if (!c.ops.empty()) {
            EXPECT_EQ(Texts(b.g), c.ops);
        }
    }
    // A Hall generator that is a centring translation adds nothing: I 2 and
    // C 2 of four operators (six before, x,y,z and -x,-y,z twice).
    for (const auto& [moved, plain] : {std::pair{"I 2 1dd", "I 2"}, std::pair{"C 2 1ab", "C 2"}}) {
        SCOPED_TRACE(moved);
        const Built m = Build(moved);
        const Built p = Build(plain, "HAL");
        ASSERT_FALSE(m.error) << m.message;
        EXPECT_EQ(m.g.multip, 4);
        EXPECT_EQ(Texts(m.g), Texts(p.g));
        EXPECT_TRUE(test_support::Legacy_Operators_Distinct(m.g));
    }
}
