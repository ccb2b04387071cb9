// Magnetic CIF files read, written and read again: the group (numbers,
// symbols, parent, settings, operators as a set), the cell, the
// representations, the propagation vectors, the constraint rows, the atoms
// and their moments come back equal, numbers within the written precision.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "legacy/io_formats/vtlo_io_formats.h"
#include "legacy/io_formats/vtlo_magnetic_formats.h"
#include "legacy/runtime/vtlo_units.h"
#include "tests/support/temp_dir.h"

using namespace vtlo_legacy;

namespace {

// Pn'ma' in the older loop names (operators with the time reversal as a
// fourth part, a centring loop), with long labels, constraints and irreps.
const char* Fixture_Old_Names = R"(# a hand-written magnetic structure
data_pnma

_parent_space_group.name_H-M_alt  'P n m a'
_parent_space_group.IT_number  62
_parent_space_group.child_transform_Pp_abc  'a,b,c;0,0,0'
_space_group_magn.transform_BNS_Pp_abc  'a,b,c;0,0,0'
_space_group_magn.number_BNS  62.446
_space_group_magn.name_BNS  "Pn'ma'"
_space_group_magn.number_OG  62.7.509
_space_group_magn.name_OG  "Pn'ma'"
_magnetic_space_group_standard_setting  'yes'

loop_
_irrep_id
_irrep_dimension
_irrep_small_dimension
_irrep_direction_type
_irrep_action
_irrep_modes_number
mGM4+  1  1  general  primary  2
mGM2-  1  0  special  secondary  0

_cell_length_a  5.4321(3)
_cell_length_b  7.6543(5)
_cell_length_c  5.3456(12)
_cell_angle_alpha  90
_cell_angle_beta  90
_cell_angle_gamma  90

loop_
_magnetic_propagation_vector_seq_id
_magnetic_propagation_vector_kxkykz
k1 '0,0,0'
k2 '1/2,0,1/3'

loop_
_space_group_symop_magn_operation.id
_space_group_symop_magn_operation.xyz
1 x,y,z,+1
2 -x+1/2,-y,z+1/2,-1
3 -x,y+1/2,-z,+1
4 x+1/2,-y+1/2,-z+1/2,-1
5 -x,-y,-z,+1
6 x+1/2,y,-z+1/2,-1
7 x,-y+1/2,z,+1
8 -x+1/2,y+1/2,z+1/2,-1

loop_
_space_group_symop_magn_centering.id
_space_group_symop_magn_centering.xyz
1 x,y,z,+1

loop_
_atom_site_label
_atom_site_type_symbol
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
_atom_site_U_iso_or_equiv
_atom_site_occupancy
_atom_site_symmetry_multiplicity
_atom_site_Wyckoff_label
Mn1_long_label Mn3+ 0.0512(3) 0.25 0.9876(4) 0.0051(2) 1.0 4 c
O1 O2- 0.4821(5) 0.25 0.0812(6) 0.0075(4) 0.5(1) 4 c
O2 O2- 0.2987(4) 0.0389(3) 0.7213(4) 0.0081(3) 1.0 8 d

loop_
_atom_site_moment_label
_atom_site_moment_crystalaxis_x
_atom_site_moment_crystalaxis_y
_atom_site_moment_crystalaxis_z
Mn1_long_label 0.0 3.87(4) 0.0

loop_
_magnetic_atom_site_moment_symmetry_constraints_label
_atom_site_magnetic_moment_symmetry_constraints_mxmymz
Mn1_long_label 0,my,0
)";

// A grey group in the newer names with its moment columns: its operators
// and its time-reversed centring.
const char* Fixture_Grey = R"(data_grey
_parent_space_group.name_H-M_alt  'P -1'
_parent_space_group.IT_number  2
_space_group_magn.number_BNS  2.5
_space_group_magn.name_BNS  "P-11'"
_cell_length_a  4.1
_cell_length_b  5.2
_cell_length_c  6.3
_cell_angle_alpha  80
_cell_angle_beta  95.5(2)
_cell_angle_gamma  101
loop_
_space_group_symop_magn_operation.id
_space_group_symop_magn_operation.xyz
_space_group_symop_magn_operation.mxmymz
1 x,y,z,+1 mx,my,mz
2 -x,-y,-z,+1 mx,my,mz
loop_
_space_group_symop_magn_centering.id
_space_group_symop_magn_centering.xyz
_space_group_symop_magn_centering.mxmymz
1 x,y,z,+1 mx,my,mz
2 x,y,z,-1 -mx,-my,-mz
loop_
_atom_site_label
_atom_site_type_symbol
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
Cu1 Cu2+ 0.1 0.2 0.3
Cu2 Cu2+ 0 0 0
)";

// Returns the path so that the call can be nested in Read. The temporary stream closes the file at
// the end of the statement, before Read opens it.
std::string Write_Text(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
    return path;
}

// Read fills the three members together and hands them out by value, so the results of successive
// reads stand side by side for Expect_Same.
struct Structure {
    LEGACY_CELL_TYPE cell;
    MAGNETIC_SPACE_GROUP_TYPE group;
    ATOM_LIST_TYPE atoms;
};

// Clears the shared error flag first, so a failure reported here belongs to this path. The check
// is an EXPECT because gtest's ASSERT macros return without a value; after a failure the caller
// still gets whatever was read.
Structure Read(const std::string& path) {
    Structure s;
    io_formats_error = false;
    Read_Magnetic_CIF(path, s.cell, s.group, s.atoms);
    EXPECT_FALSE(io_formats_error) << path << ": " << io_formats_message.Trimmed();
    return s;
}

// Opens the unit, writes, and closes it before the caller reads the path again. If the open fails,
// the ASSERT leaves only this function and the test goes on.
void Write(const std::string& path, const Structure& s) {
    const int32_t unit = 44;
    ASSERT_TRUE(vtlo::Open_Unit(unit, path, vtlo::Unit_Action::Overwrite).ok());
    io_formats_error = false;
    Write_Magnetic_CIF(unit, s.cell, s.group, s.atoms);
    // The close comes before the check, so the unit is released for the next Write, which uses the
    // same number, even when the writer reports an error.
    vtlo::Close_Unit(unit);
    EXPECT_FALSE(io_formats_error);
}

// An operator: rotation, translation in 1/24 reduced into [0, 24), time
// reversal, moment matrix.
using Op = std::tuple<std::vector<int>, std::vector<int>, int, std::vector<int>>;

// Collects the operators as a set, so that two structures may list them in different orders and
// still agree. Equal ones would merge, which is why the multiplicity has to be compared as well.
std::set<Op> Operators(const MAGNETIC_SPACE_GROUP_TYPE& g) {
    std::set<Op> out;
    for (int32_t k = 1; k <= g.multiplicity; ++k) {
        std::vector<int> r, t, m;
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) {
                r.push_back(g.sym_op(k).rot(i, j));
                m.push_back(g.msym_op(k).rot(i, j));
            }
        // Rounds first and then reduces. In C++ the remainder keeps the sign, hence the added 24:
        // a translation of -0.5 gives -12, stays -12 after % 24 and ends as 12; 1.0 gives 24 and
        // ends as 0.
        for (int i = 0; i < 3; ++i) t.push_back(((static_cast<int>(std::lround(g.sym_op(k).tr[i] * 24)) % 24) + 24) % 24);
        out.insert({r, t, static_cast<int>(std::lround(g.msym_op(k).phas)), m});
    }
    return out;
}

// Compares field by field, exactly for texts, counts and flags, and within a tolerance where a
// number passes through decimal digits. The counts of irreps, vectors and atoms are ASSERTs placed
// before their loops, because the loops index both sides up to the count of the first.
void Expect_Same(const Structure& a, const Structure& b) {
    const MAGNETIC_SPACE_GROUP_TYPE& g = a.group;
    const MAGNETIC_SPACE_GROUP_TYPE& h = b.group;
    EXPECT_EQ(g.bns_number, h.bns_number);
    EXPECT_EQ(g.og_number, h.og_number);
    EXPECT_EQ(g.bns_symbol, h.bns_symbol);
    EXPECT_EQ(g.og_symbol, h.og_symbol);
    EXPECT_EQ(g.parent_number, h.parent_number);
    EXPECT_EQ(g.parent_symbol, h.parent_symbol);
    EXPECT_EQ(g.standard_setting, h.standard_setting);
    EXPECT_EQ(g.trn_from_parent, h.trn_from_parent);
    EXPECT_EQ(g.trn_to_standard, h.trn_to_standard);
    EXPECT_EQ(g.cell_given, h.cell_given);
    EXPECT_EQ(g.moment_constraints, h.moment_constraints);
    EXPECT_EQ(g.magnetic_type, h.magnetic_type);
    EXPECT_EQ(g.num_lattice, h.num_lattice);
    EXPECT_EQ(g.num_anti_lattice, h.num_anti_lattice);
    EXPECT_EQ(g.centred, h.centred);
    EXPECT_EQ(g.num_ops, h.num_ops);
    EXPECT_EQ(g.multiplicity, h.multiplicity);
    EXPECT_EQ(Operators(g), Operators(h));

    ASSERT_EQ(g.num_irreps, h.num_irreps);
    for (int32_t i = 1; i <= g.num_irreps; ++i) {
        EXPECT_EQ(g.irrep_id(i), h.irrep_id(i)) << i;
        EXPECT_EQ(g.irrep_dim(i), h.irrep_dim(i)) << i;
        EXPECT_EQ(g.small_irrep_dim(i), h.small_irrep_dim(i)) << i;
        EXPECT_EQ(g.irrep_modes_number(i), h.irrep_modes_number(i)) << i;
        EXPECT_EQ(g.irrep_direction(i), h.irrep_direction(i)) << i;
        EXPECT_EQ(g.irrep_action(i), h.irrep_action(i)) << i;
    }
    ASSERT_EQ(g.num_kvec, h.num_kvec);
    for (int32_t i = 1; i <= g.num_kvec; ++i) {
        EXPECT_EQ(g.kvec_label(i), h.kvec_label(i)) << i;
        // The component is the first index. The tolerance is tight enough to refuse a rounded
        // third: 1/3 written as 0.33333 would be off by 3.3e-6.
        for (int c = 1; c <= 3; ++c) EXPECT_NEAR(g.kvec(c, i), h.kvec(c, i), 1e-6) << i;  // fractions written exactly
    }

    for (int k = 0; k < 3; ++k) {
        // five digits past the point at least, or the digits of the s.u.
        EXPECT_NEAR(a.cell.cell[k], b.cell.cell[k], 1e-4);
        EXPECT_NEAR(a.cell.ang[k], b.cell.ang[k], 1e-4);
        EXPECT_NEAR(a.cell.scell[k], b.cell.scell[k], 1e-6);
    }

    ASSERT_EQ(a.atoms.num_atoms, b.atoms.num_atoms);
    for (int32_t i = 1; i <= a.atoms.num_atoms; ++i) {
        const ATOM_TYPE& p = a.atoms.atoms(i);
        const ATOM_TYPE& q = b.atoms.atoms(i);
        EXPECT_EQ(p.label, q.label) << i;
        EXPECT_EQ(p.sfac_symb, q.sfac_symb) << i;
        // (the chemical symbol is taken from the type symbol, which the
        // reader replaces by the scattering-table name: MMN3 for Mn3+ with a
        // moment, read again as "Mm")
        EXPECT_EQ(p.wyck, q.wyck) << i;
        EXPECT_EQ(p.mult, q.mult) << i;
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(p.x[k], q.x[k], 1e-5) << i;
            EXPECT_NEAR(p.x_std[k], q.x_std[k], 1e-6) << i;
            EXPECT_NEAR(p.m_xyz[k], q.m_xyz[k], 1e-4) << i;
            EXPECT_NEAR(p.m_xyz_std[k], q.m_xyz_std[k], 1e-5) << i;
        }
        // O1 is given as 0.5(1) on 4 positions out of 8 operators, so it is held as 0.25 with
        // 0.05. A writer that put out 0.25 would make the next read give 0.125.
        EXPECT_NEAR(p.occ, q.occ, 1e-5) << i;
        // the reader scales occupancy and s.u. by mult / operators, the
        // writer scales both back
        EXPECT_NEAR(p.occ_std, q.occ_std, 1e-5) << i;
        // 78.95683 is 8 * pi^2, the factor from U to B. A step of 1e-5 in U is thus about 0.0008
        // in B, and this is the allowance.
        EXPECT_NEAR(p.biso, q.biso, 78.95683 * 1e-5) << i;  // U written with five decimals
        EXPECT_NEAR(p.biso_std, q.biso_std, 78.95683 * 1e-5) << i;
        EXPECT_EQ(p.moment, q.moment) << i;
        EXPECT_EQ(p.info, q.info) << i;
    }
}

}  // namespace

// Round trip for a group whose operators come in pairs that share rotation and translation. The
// fixture has no occupancy, displacement or moment columns, so values the file never gave must
// also come back equal.
TEST(McifRoundTrip, GreyGroup) {
    test_support::Temp_Dir dir("vtlo_mcifrt_");
    const Structure first = Read(Write_Text(dir.file("first.mcif"), Fixture_Grey));
    EXPECT_EQ(first.group.magnetic_type, 2);
    // Two operators times two centrings. The second centring is x,y,z,-1 without a shift, so
    // Operators tells the copies apart only by the reversal and the moment matrix.
    EXPECT_EQ(first.group.multiplicity, 4);
    Write(dir.file("second.mcif"), first);
    const Structure second = Read(dir.file("second.mcif"));
    Expect_Same(first, second);
}

// The first assertions tie the structure to the fixture text, since a value lost in the first read
// would be equal on both sides of Expect_Same.
TEST(McifRoundTrip, FixtureReadWrittenAndReadAgain) {
    test_support::Temp_Dir dir("vtlo_mcifrt_");
    const Structure first = Read(Write_Text(dir.file("first.mcif"), Fixture_Old_Names));
    // the fixture read as written
    ASSERT_EQ(first.group.multiplicity, 8);
    ASSERT_EQ(first.atoms.num_atoms, 3);
    EXPECT_EQ(first.atoms.atoms(1).label.Trimmed(), "Mn1_long_label");
    EXPECT_NEAR(first.atoms.atoms(1).m_xyz[1], 3.87f, 1e-6);
    EXPECT_EQ(first.group.num_kvec, 2);
    EXPECT_EQ(first.group.num_irreps, 2);
    EXPECT_TRUE(first.group.moment_constraints);

    Write(dir.file("second.mcif"), first);
    const Structure second = Read(dir.file("second.mcif"));
    Expect_Same(first, second);

    // and once more, from what this writer wrote
    Write(dir.file("third.mcif"), second);
    // Compared with the second reading, not with the first, so each step is held to the tolerances
    // on its own. This step starts from the names and digits that the writer chose.
    Expect_Same(second, Read(dir.file("third.mcif")));
}
