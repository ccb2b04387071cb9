// The older symmetry records: initial states, the magnetic initialiser, the
// copy of a non-conventional group and the reset of the error state.
#include <gtest/gtest.h>

#include <string>

#include "legacy/crystallographic_symmetry/vtlo_crystallographic_symmetry.h"

using namespace vtlo_legacy;

namespace {

// Blank alone says nothing about the width, so the length is compared too. The records hold
// fixed-length texts, and a changed width would shift whatever is printed from them at full
// length.
bool All_Blank(const vtlo::Fixed_String& s, std::size_t len) { return s.Length() == len && s.Blank(); }

// The one definition of the initial state, used for a new record, for a reset one and for the
// destination of a refused copy. A field added to the record belongs here too, or a leftover in it
// goes unnoticed.
void Expect_Initial(const SPACE_GROUP_TYPE& g) {
    EXPECT_EQ(g.numspg, 0);
    EXPECT_TRUE(All_Blank(g.spg_symb, 20));
    EXPECT_TRUE(All_Blank(g.hall, 16));
    EXPECT_TRUE(All_Blank(g.generalized_hall, 90));
    EXPECT_TRUE(All_Blank(g.crystalsys, 12));
    EXPECT_TRUE(All_Blank(g.laue, 5));
    EXPECT_TRUE(All_Blank(g.pg, 5));
    EXPECT_TRUE(All_Blank(g.info, 5));
    EXPECT_TRUE(All_Blank(g.setting, 90));
    EXPECT_FALSE(g.hexagonal);
    EXPECT_TRUE(All_Blank(g.spg_lat, 1));
    EXPECT_TRUE(All_Blank(g.lattice_symbol, 2));
    EXPECT_EQ(g.num_lat, 0);
    EXPECT_FALSE(g.lat_tr.Allocated());
    EXPECT_TRUE(All_Blank(g.bravais, 51));
    EXPECT_TRUE(All_Blank(g.centre, 80));
    EXPECT_EQ(g.centred, 0);
    EXPECT_EQ(g.centre_coord, (Legacy_Tr{0, 0, 0}));
    EXPECT_EQ(g.numops, 0);
    EXPECT_EQ(g.multip, 0);
    EXPECT_EQ(g.num_gen, 0);
    // Unallocated is a state of its own and differs from an array of size 0, which an empty copy
    // produces further down.
    EXPECT_FALSE(g.symop.Allocated());
    EXPECT_FALSE(g.symb_op.Allocated());
    // The text length belongs to the array type and is known before anything is allocated.
    EXPECT_EQ(g.symb_op.Element_Length(), 50u);
    EXPECT_EQ(g.wyckoff.num_orbit, 0);
    EXPECT_EQ(g.asym_unit.rows(), 3);
    EXPECT_EQ(g.asym_unit.cols(), 2);
    for (int j = 1; j <= 2; ++j)
        for (int i = 1; i <= 3; ++i) EXPECT_EQ(g.asym_unit(i, j), 0.0f);
}

// Sets values that differ from the initial ones, from scalars and flags to arrays and nested
// texts, so that whatever a reset or copy leaves behind shows up. The hexagonal flag is such a
// marker and does not describe the symbol beside it.
SPACE_GROUP_TYPE Filled_Group() {
    SPACE_GROUP_TYPE g;
    g.numspg = 14;
    g.spg_symb = "P 21/c";
    g.hexagonal = true;
    g.num_lat = 1;
    g.lat_tr.Allocate(3, 1);
    g.multip = 4;
    g.symop.Allocate(4);
    g.symb_op.Allocate(4);
    g.symb_op(2) = "-x,y+1/2,-z+1/2";
    g.wyckoff.num_orbit = 1;
    g.wyckoff.orbit[0].str_orbit(1) = "0,0,0";
    g.asym_unit(3, 2) = 0.5f;
    return g;
}

}  // namespace

TEST(SymmetryRecords, NewAndResetSpaceGroupsHoldTheInitialValues) {
    Expect_Initial(SPACE_GROUP_TYPE{});
    SPACE_GROUP_TYPE g = Filled_Group();
    Legacy_Reset_SpaceGroup(g);
    Expect_Initial(g);
}

TEST(SymmetryRecords, CopyingAGroupCopiesItsArrays) {
    const SPACE_GROUP_TYPE a = Filled_Group();
    SPACE_GROUP_TYPE b = a;
    // Both a text in an allocated array and one nested in the orbit table are changed in the copy.
    // The source must keep its own, so the two records share no storage.
    b.symb_op(2) = "x,y,z";
    b.wyckoff.orbit[0].str_orbit(1) = "x,0,0";
    EXPECT_EQ(a.symb_op(2).Trimmed(), "-x,y+1/2,-z+1/2");
    EXPECT_EQ(a.wyckoff.orbit[0].str_orbit(1).Trimmed(), "0,0,0");
    // Element 1 was never given a text, and its fixed length of 50 survives the copy all the same.
    EXPECT_EQ(b.symb_op(1).Length(), 50u);
    EXPECT_EQ(b.spg_symb.Length(), 20u);
}

TEST(SymmetryRecords, OrbitRecordsHoldTheirTextFields) {
    const ORBIT_TYPE o;
    EXPECT_EQ(o.multp, 0);
    EXPECT_EQ(o.norb, 0);
    EXPECT_TRUE(All_Blank(o.orbit_text, 40));
    // The 48 texts are there from the start while norb is 0, so norb and not the array size says
    // how many positions count.
    EXPECT_EQ(o.str_orbit.Size(), 48u);
    EXPECT_EQ(o.str_orbit.Element_Length(), 40u);
}

TEST(SymmetryRecords, NonConventionalAndMagneticRecordsStartAsDefined) {
    const NS_SPACE_GROUP_TYPE ns;
    // Starts at 1, the null vector counted, where the conventional record starts at 0. The copy of
    // an empty group below therefore ends with num_lat 1.
    EXPECT_EQ(ns.num_lat, 1);
    EXPECT_EQ(ns.numspg, 0);
    EXPECT_EQ(ns.multip, 0);
    EXPECT_FALSE(ns.lat_tr.Allocated());
    EXPECT_FALSE(ns.symop.Allocated());
    EXPECT_FALSE(ns.symb_op.Allocated());
    EXPECT_TRUE(All_Blank(ns.setting, 90));

    const MAGNETIC_SPACE_GROUP_TYPE m;
    EXPECT_EQ(m.shubnikov_number, 0);
    EXPECT_TRUE(All_Blank(m.bns_number, 15));
    EXPECT_TRUE(All_Blank(m.og_symbol, 34));
    EXPECT_TRUE(All_Blank(m.magnetic_point_group, 34));
    EXPECT_TRUE(All_Blank(m.parent_symbol, 20));
    EXPECT_FALSE(m.standard_setting);
    // This flag and cell_given start with the opposite of what Legacy_Init_Magnetic_SpaceGroup
    // gives them, so a new record and an initialised one are not in the same state.
    EXPECT_FALSE(m.mxmymz_notation);
    EXPECT_TRUE(m.cell_given);
    EXPECT_FALSE(m.moment_constraints);
    EXPECT_TRUE(All_Blank(m.trn_from_standard, 80));
    EXPECT_TRUE(All_Blank(m.lattice_type, 3));
    EXPECT_TRUE(All_Blank(m.lattice_symbol, 4));
    EXPECT_EQ(m.num_lattice, 0);
    EXPECT_EQ(m.num_anti_lattice, 0);
    EXPECT_FALSE(m.lattice_trans.Allocated());
    EXPECT_FALSE(m.anti_lattice_trans.Allocated());
    EXPECT_EQ(m.multiplicity, 0);
    EXPECT_EQ(m.num_kvec, 0);
    EXPECT_FALSE(m.irrep_dim.Allocated());
    EXPECT_FALSE(m.kvec.Allocated());
    EXPECT_EQ(m.symop_symbol.Element_Length(), 40u);
    EXPECT_EQ(m.irrep_id.Element_Length(), 15u);
    EXPECT_EQ(m.irrep_action.Element_Length(), 20u);
    EXPECT_FALSE(m.sym_op.Allocated());
    EXPECT_FALSE(m.msym_op.Allocated());
    EXPECT_EQ(MSYM_OPER_TYPE{}.phas, 0.0f);
}

TEST(SymmetryRecords, InitMagneticGroupSetsItsFieldsAndLeavesTheRest) {
    MAGNETIC_SPACE_GROUP_TYPE m;
    // The fields that the initialiser clears and those it keeps are all moved away from their
    // starting values first; otherwise a field that was never touched would look as if it had been
    // reset or kept.
    m.shubnikov_number = 7;
    m.magnetic_type = 3;
    m.parent_number = 14;
    m.multiplicity = 4;
    m.num_kvec = 1;
    m.bns_number = "14.79";
    m.og_number = "14.4.98";
    m.bns_symbol = "P2_1'/c";
    m.og_symbol = "P2_1'/c";
    m.parent_symbol = "P 21/c";
    m.trn_to_parent = "a,b,c;0,0,0";
    m.trn_from_parent = "a,b,c;0,0,0";
    m.trn_to_standard = "a,b,c;0,0,0";
    m.trn_from_standard = "a,b,c;0,0,0";
    m.standard_setting = true;
    // Already true in a new record. Being false afterwards is thus the work of the initialiser.
    m.cell_given = true;
    m.moment_constraints = true;
    m.magnetic_point_group = "2'/m";
    m.crystal_system = "Monoclinic";
    m.num_lattice = 1;
    m.num_ops = 2;
    m.num_gen = 2;
    m.num_irreps = 1;
    m.sym_op.Allocate(4);
    m.msym_op.Allocate(4);
    m.lattice_trans.Allocate(3, 1);

    Legacy_Init_Magnetic_SpaceGroup(m);
    EXPECT_EQ(m.shubnikov_number, 0);
    EXPECT_EQ(m.magnetic_type, 0);
    EXPECT_EQ(m.parent_number, 0);
    EXPECT_EQ(m.multiplicity, 0);
    EXPECT_EQ(m.num_kvec, 0);
    // Pointers are listed so that the fields themselves are checked, without copying the texts.
    for (const vtlo::Fixed_String* s : {&m.bns_number, &m.og_number, &m.bns_symbol, &m.og_symbol, &m.parent_symbol,
                                        &m.trn_to_parent, &m.trn_from_parent, &m.trn_to_standard,
                                        &m.trn_from_standard})
        EXPECT_TRUE(s->Blank());
    EXPECT_FALSE(m.standard_setting);
    // The one flag of the four that is switched on and not off.
    EXPECT_TRUE(m.mxmymz_notation);
    EXPECT_FALSE(m.cell_given);
    EXPECT_FALSE(m.moment_constraints);
    // kept
    EXPECT_EQ(m.magnetic_point_group.Trimmed(), "2'/m");
    EXPECT_EQ(m.crystal_system.Trimmed(), "Monoclinic");
    EXPECT_EQ(m.num_lattice, 1);
    EXPECT_EQ(m.num_ops, 2);
    EXPECT_EQ(m.num_gen, 2);
    EXPECT_EQ(m.num_irreps, 1);
    // The operator arrays keep their four elements while multiplicity is back to 0, so after the
    // initialiser the array size no longer agrees with the count. The reduced count num_ops also
    // keeps its old value.
    EXPECT_EQ(m.sym_op.Size(), 4);
    EXPECT_EQ(m.msym_op.Size(), 4);
    EXPECT_TRUE(m.lattice_trans.Allocated());
}

TEST(SymmetryRecords, CopyOfANonConventionalGroup) {
    struct Case {
        float element;   // put in rotation element (1,2) of operator 2
        bool copied;
        int32_t expected;  // the destination's element when copied
    };
    // The rotation goes from real to integer elements. Sizes close to 0 or close to 1 are accepted
    // and rounded, those from 0.006 to 0.99 are refused, and larger ones pass with halves rounded
    // away from zero: 1.5 gives 2 and -2.5 gives -3.
    const Case cases[] = {{0.004f, true, 0}, {-0.004f, true, 0}, {0.995f, true, 1},  {-0.995f, true, -1},
                          {1.5f, true, 2},   {-2.5f, true, -3},  {0.5f, false, 0},   {0.99f, false, 0},
                          {-0.3f, false, 0}, {0.006f, false, 0}};
    for (const Case& c : cases) {
        // Adds the element to a failure message, as the checks below are the same for all cases.
        SCOPED_TRACE(c.element);
        NS_SPACE_GROUP_TYPE ns;
        ns.numspg = 5;
        ns.spg_symb = "C 1 2 1";
        ns.setting = "Non-conventional";
        ns.spg_lat = "C";
        ns.num_lat = 2;
        ns.lat_tr.Allocate(3, 2);
        // Column 2 becomes the C vector (1/2, 1/2, 0); column 1 is the null vector and is not
        // written.
        ns.lat_tr(1, 2) = 0.5f;
        ns.lat_tr(2, 2) = 0.5f;
        ns.centred = 1;
        ns.numops = 2;
        ns.multip = 2;
        ns.num_gen = 1;
        ns.symop.Allocate(2);
        ns.symb_op.Allocate(2);
        ns.symb_op(1) = "x,y,z";
        ns.symb_op(2) = "-x,y,-z";
        ns.symop(1).rot = vtlo::Col_Mat3<float>::Rows({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
        // Rows takes the matrix row by row, so the element under test lands in row 1, column 2.
        // The other elements are whole numbers, and it alone decides whether the group can be
        // copied.
        ns.symop(2).rot = vtlo::Col_Mat3<float>::Rows({{{-1, c.element, 0}, {0, 1, 0}, {0, 0, -1}}});
        ns.symop(2).tr = {0.25f, 0.5f, 0.0f};

        SPACE_GROUP_TYPE dest = Filled_Group();
        // Raised beforehand, so that a successful copy has to clear the flag and cannot pass by
        // leaving it alone.
        legacy_symm_error = true;
        Legacy_Copy_NS_SpaceGroup(ns, dest);
        if (!c.copied) {
            EXPECT_TRUE(legacy_symm_error);
            EXPECT_EQ(legacy_symm_error_mess.Trimmed(), "No copy was possible for SpgN to Spg");
            // The message has 36 characters, and the 37th is a blank because the text is padded to
            // its fixed length.
            EXPECT_EQ(legacy_symm_error_mess.Str().substr(0, 37), "No copy was possible for SpgN to Spg ");
            // A refused copy leaves neither the old contents nor half of the new ones: the
            // destination is back in its initial state.
            Expect_Initial(dest);
            continue;
        }
        EXPECT_FALSE(legacy_symm_error);
        EXPECT_EQ(dest.numspg, 5);
        EXPECT_EQ(dest.spg_symb.Trimmed(), "C 1 2 1");
        EXPECT_EQ(dest.setting.Trimmed(), "Non-conventional");
        EXPECT_EQ(dest.spg_lat.Trimmed(), "C");
        EXPECT_FALSE(dest.hexagonal);
        EXPECT_EQ(dest.num_lat, 2);
        // Asserted, because the columns are read next.
        ASSERT_TRUE(dest.lat_tr.Allocated());
        EXPECT_EQ(dest.lat_tr.Cols(), 2);
        EXPECT_EQ(dest.lat_tr(2, 2), 0.5f);
        EXPECT_EQ(dest.centred, 1);
        EXPECT_EQ(dest.numops, 2);
        EXPECT_EQ(dest.multip, 2);
        EXPECT_EQ(dest.num_gen, 1);
        ASSERT_EQ(dest.symop.Size(), 2);
        EXPECT_EQ(dest.symop(2).rot(1, 1), -1);
        EXPECT_EQ(dest.symop(2).rot(1, 2), c.expected);
        EXPECT_EQ(dest.symop(2).tr, (Legacy_Tr{0.25f, 0.5f, 0.0f}));
        ASSERT_EQ(dest.symb_op.Size(), 2);
        EXPECT_EQ(dest.symb_op(2).Trimmed(), "-x,y,-z");
        // The orbit and the limit 0.5 that Filled_Group had put in are gone. The copy leaves
        // initial values here and not the destination's old ones.
        EXPECT_EQ(dest.wyckoff.num_orbit, 0);
        EXPECT_EQ(dest.asym_unit(3, 2), 0.0f);
    }
}

TEST(SymmetryRecords, CopyEdgeCasesOfEmptyAndAbsentArrays) {
    NS_SPACE_GROUP_TYPE ns;  // multip 0, lat_tr absent, num_lat 1
    SPACE_GROUP_TYPE dest = Filled_Group();
    Legacy_Copy_NS_SpaceGroup(ns, dest);
    EXPECT_FALSE(legacy_symm_error);
    EXPECT_EQ(dest.num_lat, 1);
    EXPECT_FALSE(dest.lat_tr.Allocated());
    EXPECT_EQ(dest.multip, 0);
    // With multip 0 the operators are allocated with no elements, while the symbols, absent in the
    // source, stay unallocated. Code that uses the result has to tell these two states apart.
    EXPECT_TRUE(dest.symop.Allocated());
    EXPECT_EQ(dest.symop.Size(), 0);
    EXPECT_FALSE(dest.symb_op.Allocated());

    // A source claiming more operators than it holds: only those held are read.
    ns.multip = 3;
    // The claim is three operators and the array holds one; the symbols are still absent. The
    // destination of the first copy is used again, so a second copy has to replace its arrays.
    ns.symop.Allocate(1);
    ns.symop(1).rot = vtlo::Col_Mat3<float>::Rows({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
    Legacy_Copy_NS_SpaceGroup(ns, dest);
    EXPECT_FALSE(legacy_symm_error);
    ASSERT_EQ(dest.symop.Size(), 3);
    EXPECT_EQ(dest.symop(1).rot(3, 3), 1);
    // The destination gets the claimed size, and the operators without a source are zero matrices,
    // not identities.
    EXPECT_EQ(dest.symop(3).rot(3, 3), 0);
}

TEST(SymmetryRecords, ClearingTheErrorStateLeaves150Blanks) {
    // Longer than the field on purpose: 200 characters are cut to the 150 that the message holds.
    Legacy_Set_Symmetry_Error(std::string(200, 'x'));
    EXPECT_TRUE(legacy_symm_error);
    EXPECT_EQ(legacy_symm_error_mess.Str(), std::string(150, 'x'));
    Legacy_Clear_Symmetry_Error();
    EXPECT_FALSE(legacy_symm_error);
    // Cleared means filled with blanks at full length, so comparing the message with an empty
    // string is no test for it; the flag is.
    EXPECT_EQ(legacy_symm_error_mess.Str(), std::string(150, ' '));
}

TEST(SymmetryRecords, ModuleTables) {
    // The first pair of parentheses fetches the table and the second picks an element, counted
    // from 1.
    EXPECT_EQ(legacy_sys_names().Size(), 7u);
    EXPECT_EQ(legacy_sys_names()(3).Str(), "Orthorhombic");
    // Str keeps the padding: the names are 12 wide, which Orthorhombic fills exactly and Cubic
    // reaches with seven blanks.
    EXPECT_EQ(legacy_sys_names()(7).Str(), "Cubic       ");
    // Trimmed takes off trailing blanks only, so the two in front of the letter stay.
    EXPECT_EQ(legacy_lat_texts()(7).Trimmed(), "  F: { 000;  0  1/2 1/2; 1/2  0  1/2; 1/2 1/2  0 }+");
    EXPECT_EQ(legacy_lat_texts()(8).Length(), 51u);
    // This entry has 26 characters and fills the width of its table, so Str shows no padding. The
    // third entry has 22 and is compared trimmed.
    EXPECT_EQ(legacy_centro_texts()(1).Str(), "Centric (-1 not at origin)");
    EXPECT_EQ(legacy_centro_texts()(3).Trimmed(), "Centric (-1 at origin)");
}
