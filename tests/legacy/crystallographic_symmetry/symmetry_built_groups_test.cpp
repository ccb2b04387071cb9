// Groups made by the older space-group constructor, through the routines
// that take a whole group: the binary writer read back by its reader field
// by field (special positions included), the description in a new basis
// (its error state and working lists), and the symbol tables that follow
// the last group built. The comparisons of the new basis with cctbx and
// gemmi are in tests/python/legacy/crystallographic_symmetry/test_legacy_similar_group.py.
#include <gtest/gtest.h>

#include <string>

#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/crystallographic_symmetry/vtlo_legacy_symmetry_symbols.h"
#include "legacy/runtime/vtlo_units.h"
#include "tests/support/temp_dir.h"

using namespace vtlo_legacy;

namespace {

// Copies the blank-padded global message into a string of its own, so a text already taken does
// not change when a later call rewrites the global. Reading it clears neither the message nor the
// flag.
std::string Message() { return std::string(legacy_symm_error_mess.Trimmed()); }

// Takes the nine values row after row, so {1, 0, 1, 0, 1, 0, 0, 0, 1} puts its second 1 at m(1, 3)
// and not at m(3, 1). The iterator is not checked against the end of the list: exactly nine values
// have to be given.
vtlo::Col_Mat3<float> Rows(std::initializer_list<float> v) {
    vtlo::Col_Mat3<float> m;
    auto it = v.begin();
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) m(i, j) = *it++;
    return m;
}

// EXPECT and not ASSERT, because ASSERT needs a function that returns void. The record therefore
// comes back even when the description was refused, and the caller goes on with it.
SPACE_GROUP_TYPE Built(std::string_view description) {
    SPACE_GROUP_TYPE g;
    Legacy_Set_SpaceGroup(description, g);
    EXPECT_FALSE(legacy_symm_error) << description << Message();
    return g;
}

}  // namespace

TEST(BuiltGroups, BinaryRecordsReadBackFieldByField) {
    test_support::Temp_Dir dir("vtlo_ls_built_bin_");
    const std::string path = dir.file("groups.bin");
    const char* descriptions[] = {"F d -3 m", "P 4/n:1", "R -3 m", "C 2/c", "P 1"};
    std::vector<SPACE_GROUP_TYPE> groups;
    for (const char* d : descriptions) groups.push_back(Built(d));
    // Without this the loop over special positions further down could run zero times and still
    // pass.
    ASSERT_EQ(groups[0].wyckoff.num_orbit, 8);
    // The same variable serves both openings: each call of Open_Free_Unit sets the unit that the
    // calls after it use.
    int32_t unit = 0;
    ASSERT_TRUE(vtlo::Open_Free_Unit(path, vtlo::Unit_Action::Overwrite, unit, vtlo::Unit_Form::Unformatted).ok());
    Legacy_Clear_Symmetry_Error();
    // The records follow one another without a name or an index, so the reading loop has to take
    // the groups in this same order.
    for (const SPACE_GROUP_TYPE& g : groups) Legacy_Write_Bin_SpaceGroup(g, unit);
    EXPECT_FALSE(legacy_symm_error) << Message();
    // The file is closed before the same path is opened again for reading.
    ASSERT_TRUE(vtlo::Close_Unit(unit).ok());

    ASSERT_TRUE(vtlo::Open_Free_Unit(path, vtlo::Unit_Action::Read, unit, vtlo::Unit_Form::Unformatted).ok());
    for (const SPACE_GROUP_TYPE& g : groups) {
        SCOPED_TRACE(g.spg_symb.Str());
        // A fresh record for each group: a field that the reader leaves out cannot pass on a value
        // left from the group before.
        SPACE_GROUP_TYPE back;
        bool ok = false;
        Legacy_Read_Binary_SpaceGroup(back, unit, ok);
        // ASSERT leaves the whole test here, as the comparisons below would only repeat one failed
        // read for every field.
        ASSERT_TRUE(ok);
        EXPECT_EQ(back.numspg, g.numspg);
        // The pairs hold pointers, so no fixed-width text is copied. Str() gives the full width
        // with its trailing blanks, which makes the padding part of the comparison.
        for (auto [a, b] : {std::pair{&back.spg_symb, &g.spg_symb}, {&back.hall, &g.hall},
                            {&back.crystalsys, &g.crystalsys}, {&back.laue, &g.laue}, {&back.pg, &g.pg},
                            {&back.info, &g.info}, {&back.setting, &g.setting}, {&back.spg_lat, &g.spg_lat},
                            {&back.lattice_symbol, &g.lattice_symbol}, {&back.bravais, &g.bravais},
                            {&back.centre, &g.centre}})
            EXPECT_EQ(a->Str(), b->Str());
        EXPECT_EQ(back.hexagonal, g.hexagonal);
        // The counters are compared as one array, which also prints all five when a single one
        // differs.
        EXPECT_EQ((std::array{back.num_lat, back.centred, back.numops, back.multip, back.num_gen}),
                  (std::array{g.num_lat, g.centred, g.numops, g.multip, g.num_gen}));
        EXPECT_EQ(back.centre_coord, g.centre_coord);
        // The loops run to the counts of the written group, and lat_tr, symop and symb_op count
        // from 1.
        for (int32_t c = 1; c <= g.num_lat; ++c)
            for (int i = 1; i <= 3; ++i) EXPECT_EQ(back.lat_tr(i, c), g.lat_tr(i, c));
        for (int32_t k = 1; k <= g.multip; ++k) {
            // Exact comparison, without a tolerance: the values are to come back from the binary
            // record unchanged.
            EXPECT_EQ(back.symop(k).rot, g.symop(k).rot);
            EXPECT_EQ(back.symop(k).tr, g.symop(k).tr);
            EXPECT_EQ(back.symb_op(k).Str(), g.symb_op(k).Str());
        }
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 2; ++j) EXPECT_EQ(back.asym_unit(i, j), g.asym_unit(i, j));
        EXPECT_EQ(back.wyckoff.num_orbit, g.wyckoff.num_orbit);
        for (int32_t k = 0; k < g.wyckoff.num_orbit; ++k) {
            // The orbit list counts from 0, while the texts of one orbit, str_orbit, count from 1.
            // Hence the two different loop ranges.
            const ORBIT_TYPE& a = back.wyckoff.orbit[static_cast<std::size_t>(k)];
            const ORBIT_TYPE& b = g.wyckoff.orbit[static_cast<std::size_t>(k)];
            EXPECT_EQ(a.norb, b.norb);
            EXPECT_EQ(a.orbit_text.Str(), b.orbit_text.Str());
            for (int32_t j = 1; j <= b.norb; ++j)
                EXPECT_EQ(a.str_orbit(static_cast<std::size_t>(j)).Str(), b.str_orbit(static_cast<std::size_t>(j)).Str());
        }
    }
    vtlo::Close_Unit(unit);
}

TEST(BuiltGroups, NewBasisStateAndWorkingLists) {
    const SPACE_GROUP_TYPE p21c = Built("P 21/c");
    const vtlo::Col_Mat3<float> unit_matrix = Rows({1, 0, 0, 0, 1, 0, 0, 0, 1});
    SPACE_GROUP_TYPE out;

    // An earlier failure does not stand after a successful description.
    Legacy_Set_Symmetry_Error(" an earlier message");
    // The record handed in is p21c and the result goes to out, which the next call uses again to
    // see whether old contents survive.
    similar_SG(unit_matrix, {0, 0, 0}, p21c, out);
    EXPECT_FALSE(legacy_symm_error);
    EXPECT_EQ(out.multip, 4);
    EXPECT_EQ(out.numspg, 14);
    // Two generators are enough for the four operators: the screw axis followed by the inversion
    // gives the glide plane, and the identity is not listed.
    EXPECT_EQ(legacy_similar_ngen, 2);
    EXPECT_EQ(std::string(legacy_similar_gen_texts(1).Trimmed()), "-x,y+1/2,-z+1/2");
    EXPECT_EQ(std::string(legacy_similar_gen_texts(2).Trimmed()), "-x,-y,-z");
    EXPECT_EQ(std::string(out.setting.Trimmed()), "a'=a, b'=b, c'=c  -> Origin: (0,0,0)");

    // A second call starts from fresh working lists and a fresh record.
    similar_SG(Rows({1, 0, 0, 0, 1, 0, 1, 0, 0}), {0, 0, 0}, p21c, out);
    // Rows one and three of the matrix are equal, so its determinant is 0 and no inverse exists.
    EXPECT_TRUE(legacy_symm_error);
    EXPECT_EQ(Message(), "Inversion Matrix Failed on: similar_SG");
    // out still held the four operators of the successful call, so these values show that the
    // failed call emptied it. The same goes for the generator count, which was 2.
    EXPECT_EQ(out.multip, 0);
    EXPECT_FALSE(out.symop.Allocated());
    EXPECT_TRUE(out.setting.Blank());
    EXPECT_EQ(legacy_similar_ngen, 0);
    EXPECT_TRUE(legacy_similar_gen_texts(1).Blank());

    // An absent kind reads the rows, "IT" the columns: a' = a + c is a
    // monoclinic cell of the same lattice either way, but not the same one.
    SPACE_GROUP_TYPE rows, columns;
    similar_SG(Rows({1, 0, 1, 0, 1, 0, 0, 0, 1}), {0, 0, 0}, p21c, rows);
    similar_SG(Rows({1, 0, 1, 0, 1, 0, 0, 0, 1}), {0, 0, 0}, p21c, columns, "IT");
    // The 1 off the diagonal stands in row 1, column 3. Read by rows it adds c to a' (first row 1
    // 0 1), read by columns it adds a to c' (third column 1 0 1).
    EXPECT_EQ(std::string(rows.setting.Trimmed()), "a'=a+c, b'=b, c'=c  -> Origin: (0,0,0)");
    EXPECT_EQ(std::string(columns.setting.Trimmed()), "a'=a, b'=b, c'=a+c  -> Origin: (0,0,0)");
    // The determinant is 1 for both readings, so the cell keeps its volume and the group its four
    // operators.
    EXPECT_EQ(rows.multip, 4);
    EXPECT_EQ(columns.multip, 4);

    // A group record that holds fewer operators than its counters say is
    // read only as far as it holds them.
    SPACE_GROUP_TYPE cut = p21c;
    // Only the operator array shrinks to one entry. The counters copied from p21c, among them
    // multip = 4, stay as they were.
    cut.symop.Allocate(1);
    similar_SG(unit_matrix, {0, 0, 0}, cut, out);
    EXPECT_EQ(out.multip, 1);
    // With one operator read there is nothing left to serve as a generator.
    EXPECT_EQ(legacy_similar_ngen, 0);
}

TEST(BuiltGroups, SymbolTablesFollowTheLastGroupBuilt) {
    // x-y in the 6-fold needs hexagonal axes, and the 4-fold exists only in the cubic table. Each
    // operator is thus found in one table and missing from the other.
    Legacy_Rot six{}, four{};
    Legacy_Read_Xsym("x-y,x,z", 1, six);
    Legacy_Read_Xsym("-y,x,z", 1, four);
    const std::string hexagonal_table =
        " Try to re-write your S.O. using a rotational part identical to a S.O. of the space group P 6/m m m";
    const std::string cubic_table =
        " Try to re-write your S.O. using a rotational part identical to a S.O. of the space group P m -3 m";
    struct Case {
        const char* group;
        bool hexagonal;
    };
    // The groups alternate between the two kinds of axes, so every build has to switch the table
    // and none passes on the state left by the one before.
    for (const Case& c : {Case{"P 63/m m c", true}, Case{"F d -3 m", false}, Case{"R -3 m", true}, Case{"P 4/n:1", false}}) {
        SCOPED_TRACE(c.group);
        // From the second turn on the error flag is still set by the failed lookup that ends the
        // loop body. Built expects no error, so it also checks that a new description clears it.
        const SPACE_GROUP_TYPE g = Built(c.group);
        EXPECT_EQ(legacy_hexa, c.hexagonal);
        vtlo::Fixed_String found(14), missing(14);
        // The operator that belongs to the current table goes first, while no error stands. The
        // one from the other table then has to set the error and leave a blank symbol.
        Legacy_Rotation_Symbol(c.hexagonal ? six : four, found);
        EXPECT_FALSE(legacy_symm_error) << Message();
        EXPECT_FALSE(found.Blank());
        Legacy_Rotation_Symbol(c.hexagonal ? four : six, missing);
        EXPECT_TRUE(legacy_symm_error);
        EXPECT_EQ(Message(), c.hexagonal ? hexagonal_table : cubic_table);
        EXPECT_TRUE(missing.Blank());
    }
}
