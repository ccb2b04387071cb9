// Whole magnetic CIF files read by Read_Magnetic_CIF: one fixture per
// data-name generation, the loop layouts that end without blank lines, and
// the failures that name the file.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "legacy/io_formats/vtlo_io_formats.h"
#include "legacy/io_formats/vtlo_magnetic_formats.h"
#include "tests/support/held_text.h"
#include "tests/support/temp_dir.h"

using namespace vtlo_legacy;
using test_support::Held_Trimmed;

namespace {

// Returns a std::string copy without the blanks on the right, so a field compares with a plain
// literal. A leading blank stays: the messages expected below begin with one.
std::string T(const vtlo::Fixed_String& s) { return std::string(s.Trimmed()); }

// Writes the text to structure.mcif and reads it back in the constructor, so the members hold the
// result as soon as the object exists. A later Read on the same directory overwrites the file, but
// the earlier object keeps its own records.
struct Read {
    LEGACY_CELL_TYPE cell;
    MAGNETIC_SPACE_GROUP_TYPE group;
    ATOM_LIST_TYPE atoms;
    std::string path;
    Read(const test_support::Temp_Dir& dir, const std::string& text) {
        path = dir.file("structure.mcif");
        // The stream is a temporary destroyed at the end of this statement, which flushes and
        // closes the file before the reader opens it. A named stream could still hold text in its
        // buffer.
        std::ofstream(path) << text;
        Read_Magnetic_CIF(path, cell, group, atoms);
    }
    // Looks at the shared io_formats_message at the moment of the call, not at a copy taken by the
    // constructor. It has to be asked before the next read replaces the text.
    std::string Message() const { return T(io_formats_message); }
    const ATOM_TYPE& Atom(int32_t i) const { return atoms.atoms(i); }
    // operators as (rotation, translation in 24ths, time reversal)
    std::set<std::tuple<std::array<int32_t, 9>, std::array<int, 3>, int>> Ops() const {
        // A set, because the order in which the reader lists the operators does not matter here.
        // Equal operators would merge, so the multiplicity has to be checked apart from the set.
        std::set<std::tuple<std::array<int32_t, 9>, std::array<int, 3>, int>> s;
        for (int32_t k = 1; k <= group.multiplicity; ++k) {
            std::array<int32_t, 9> r{};
            std::array<int, 3> t{};
            for (int i = 1; i <= 3; ++i) {
                for (int j = 1; j <= 3; ++j) r[static_cast<std::size_t>(3 * (i - 1) + j - 1)] = group.sym_op(k).rot(i, j);
                const float x = group.sym_op(k).tr[static_cast<std::size_t>(i - 1)];
                // Subtracting the floor brings the translation into [0, 1): -0.5 becomes 0.5 and
                // gives 12. The last remainder is for values that round up to a whole cell, as
                // 0.99 does: 23.76 rounds to 24 and becomes 0.
                t[static_cast<std::size_t>(i - 1)] = static_cast<int>(std::lround((x - std::floor(x)) * 24)) % 24;
            }
            s.insert({r, t, static_cast<int>(std::lround(group.msym_op(k).phas))});
        }
        return s;
    }
};

constexpr std::array<int32_t, 9> I3{1, 0, 0, 0, 1, 0, 0, 0, 1};
constexpr std::array<int32_t, 9> Minus_I3{-1, 0, 0, 0, -1, 0, 0, 0, -1};

// P-1 with the anti-centring (1/2, 1/2, 0)', in the dotted names; the loops
// follow each other without blank lines, as CIF writers give them.
const std::string Dotted =
    "data_dotted\n"
    "_space_group_magn.number_BNS 2.7\n"
    "_space_group_magn.name_BNS \"P_C -1\"\n"
    "_parent_space_group.name_H-M \"P -1\"\n"
    "_parent_space_group.IT_number 2\n"
    "_magnetic_space_group.standard_setting yes\n"
    "_cell_length_a 5.0(1)\n_cell_length_b 6.0\n_cell_length_c 7.0\n"
    "_cell_angle_alpha 90\n_cell_angle_beta 95.5(2)\n_cell_angle_gamma 90\n"
    "loop_\n_space_group_symop_magn_operation.id\n_space_group_symop_magn_operation.xyz\n"
    "_space_group_symop_magn_operation.mxmymz\n1 x,y,z,+1 mx,my,mz\n2 -x,-y,-z,+1 mx,my,mz\n"
    "loop_\n_space_group_symop_magn_centering.id\n_space_group_symop_magn_centering.xyz\n"
    "_space_group_symop_magn_centering.mxmymz\n1 x,y,z,+1 mx,my,mz\n2 x+1/2,y+1/2,z,-1 -mx,-my,-mz\n"
    "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
    "_atom_site_fract_z\n_atom_site_adp_type\n_atom_site_U_iso_or_equiv\n_atom_site_occupancy\n"
    "Fe1 Fe3+ 0.1 0.2 0.3 Uiso 0.01 1\nFe2 Fe3+ 0 0 0 Uiso 0.01 1.0\n"
    "loop_\n_atom_site_moment.label\n_atom_site_moment.crystalaxis_x\n_atom_site_moment.crystalaxis_y\n"
    "_atom_site_moment.crystalaxis_z\nFe1 1 2 3\nFe2 0 0 1.5(1)\n"
    "_exptl_crystal_magnetic_properties_details ?\n";

// The same structure in the older underscore names and loop families.
const std::string Older =
    "data_older\n"
    "_magnetic_space_group_BNS_number 2.7\n"
    "_magnetic_space_group_BNS_name 'P_C -1'\n"
    "_parent_space_group_name_H-M 'P -1'\n"
    "_magnetic_cell_length_a 5.0(1)\n_magnetic_cell_length_b 6.0\n_magnetic_cell_length_c 7.0\n"
    "_magnetic_cell_angle_beta 95.5(2)\n"
    "\n"
    "loop_\n_space_group_symop.magn_id\n_space_group_symop.magn_operation_xyz\n"
    "_space_group_symop.magn_operation_mxmymz\n1 x,y,z,+1 mx,my,mz\n2 -x,-y,-z,+1 mx,my,mz\n"
    "\n"
    "loop_\n_space_group_symop.magn_centering_id\n_space_group_symop.magn_centering_xyz\n"
    "_space_group_symop.magn_centering_mxmymz\n1 x,y,z,+1 mx,my,mz\n2 x+1/2,y+1/2,z,-1 -mx,-my,-mz\n"
    "\n"
    "loop_\n_magnetic_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
    "_atom_site_fract_z\n_atom_site_B_iso_or_equiv\n_atom_site_occupancy\n"
    "Fe1 Fe3+ 0.1 0.2 0.3 0.7895683 1\nFe2 Fe3+ 0 0 0 0.7895683 1.0\n"
    "\n"
    "loop_\n_magnetic_atom_site_moment_label\n_magnetic_atom_site_moment_crystalaxis_mx\n"
    "_magnetic_atom_site_moment_crystalaxis_my\n_magnetic_atom_site_moment_crystalaxis_mz\nFe1 1 2 3\n"
    "Fe2 0 0 1.5(1)\n";

}  // namespace

TEST(McifReader, OneStructureInEachGeneration) {
    test_support::Temp_Dir dir("vtlo_mcif_reader_");
    for (const std::string* text : {&Dotted, &Older}) {
        SCOPED_TRACE(text->substr(0, 12));
        const Read r(dir, *text);
        ASSERT_FALSE(io_formats_error) << r.Message();
        EXPECT_EQ(T(r.group.bns_number), "2.7");
        // The symbol loses the blank inside its quotes, 'P_C -1' to P_C-1, while the parent symbol
        // in the next check keeps its own.
        EXPECT_EQ(T(r.group.bns_symbol), "P_C-1");
        EXPECT_EQ(T(r.group.parent_symbol), "P -1");
        EXPECT_TRUE(r.group.cell_given);
        EXPECT_FLOAT_EQ(r.cell.cell[0], 5.0f);
        EXPECT_NEAR(r.cell.scell[0], 0.1f, 1e-6);
        EXPECT_FLOAT_EQ(r.cell.cell[2], 7.0f);
        EXPECT_FLOAT_EQ(r.cell.ang[1], 95.5f);
        // Only Dotted gives alpha; for Older the 90 has to be there without an item in the file.
        EXPECT_FLOAT_EQ(r.cell.ang[0], 90.0f);
        // the two operators and their copies under the anti-centring
        ASSERT_EQ(r.group.multiplicity, 4);
        // The halves of the centring appear as 12 of 24. Combined with -x,-y,-z it gives
        // -x+1/2,-y+1/2,-z, also with reversal -1.
        EXPECT_EQ(r.Ops(), (std::set<std::tuple<std::array<int32_t, 9>, std::array<int, 3>, int>>{
                               {I3, {0, 0, 0}, 1},
                               {Minus_I3, {0, 0, 0}, 1},
                               {I3, {12, 12, 0}, -1},
                               {Minus_I3, {12, 12, 0}, -1}}));
        EXPECT_EQ(r.group.num_anti_lattice, 1);
        ASSERT_EQ(r.atoms.num_atoms, 2);
        const ATOM_TYPE& fe1 = r.Atom(1);
        // (0.1, 0.2, 0.3) is moved by each operator except the identity, so the four give four
        // positions and the occupancy is scaled by 4 / 4 = 1.
        EXPECT_EQ(fe1.mult, 4);
        EXPECT_FLOAT_EQ(fe1.occ, 1.0f);
        // Dotted gives U = 0.01 and Older gives B directly; both must end as B, with 8 * pi^2 *
        // 0.01 = 0.7895683.
        EXPECT_NEAR(fe1.biso, 0.7895683f, 1e-6);
        EXPECT_EQ(fe1.m_xyz, (std::array<float, 3>{1, 2, 3}));
        EXPECT_FLOAT_EQ(fe1.moment, 99.0f);
        const ATOM_TYPE& fe2 = r.Atom(2);
        EXPECT_EQ(fe2.mult, 2);  // on the centre: itself and its centred copy
        // The occupancy 1.0 is scaled by multiplicity over operators: 1.0 * 2 / 4.
        EXPECT_FLOAT_EQ(fe2.occ, 0.5f);
        EXPECT_NEAR(fe2.m_xyz_std[2], 0.1f, 1e-6);
        EXPECT_EQ(T(fe2.sfac_symb), "MFE3");
    }
}

TEST(McifReader, StandardSettingAndCellAsGiven) {
    test_support::Temp_Dir dir("vtlo_mcif_reader_");
    const Read dotted(dir, Dotted);
    EXPECT_TRUE(dotted.group.standard_setting);  // yes without quotes
    EXPECT_EQ(dotted.group.parent_number, 2);

    // no length a: the cell passed in is kept
    std::string no_a = Dotted;
    // The count 22 is the length of this line with its newline; another count would damage the
    // next item or leave a rest behind. If the line is not found, erase throws on npos.
    no_a.erase(no_a.find("_cell_length_a 5.0(1)\n"), 22);
    const std::string path = dir.file("no_a.mcif");
    std::ofstream(path) << no_a;
    LEGACY_CELL_TYPE cell;
    // The lengths differ from the file's 6.0 and 7.0, so the check on cell[1] shows that b is not
    // taken either when a is absent.
    cell.cell = {3, 3, 3};
    MAGNETIC_SPACE_GROUP_TYPE group;
    ATOM_LIST_TYPE atoms;
    Read_Magnetic_CIF(path, cell, group, atoms);
    ASSERT_FALSE(io_formats_error) << io_formats_message.Trimmed();
    EXPECT_FALSE(group.cell_given);
    EXPECT_FLOAT_EQ(cell.cell[1], 3.0f);
    EXPECT_EQ(atoms.num_atoms, 2);
}

TEST(McifReader, FailuresNameTheFile) {
    test_support::Temp_Dir dir("vtlo_mcif_reader_");
    // The cell item stands behind a # and counts as a comment, so the file offers no operator and
    // the read ends with the error about them.
    const Read comments(dir, "# only comments\n!\n\n#_cell_length_a 5\n   \n");
    EXPECT_TRUE(io_formats_error);
    EXPECT_EQ(comments.Message(),
              Held_Trimmed(" No symmetry operators have been provided in the MCIF file " + comments.path,
                           IO_Formats_Message_Len));
    EXPECT_EQ(comments.atoms.num_atoms, 0);

    // an operator loop whose coordinate line is missing
    const Read wrong(dir, "loop_\n_space_group_symop_magn_operation.id\n_space_group_symop_magn_operation.mxmymz\n"
                          "1 x,y,z,+1\n");
    EXPECT_EQ(wrong.Message(), " Error reading the _space_group_symop_magn_operation loop");

    // a scan failure after the atoms loop: no atoms
    const Read late(dir, Dotted + "_cell_angle_gamma x\n");
    // The bad angle is appended after the loops, so the atom rows have been scanned by the time it
    // fails. The list must still come back empty.
    EXPECT_TRUE(io_formats_error);
    EXPECT_EQ(late.atoms.num_atoms, 0);
    const std::string prefix = " Error reading the magnetic unit cell parameter 'gamma' -> ";
    EXPECT_EQ(late.Message().substr(0, prefix.size()), prefix);
}
