// The scan of magnetic CIF files: single items of every data-name
// generation, the loop kinds with their header rules and errors, the ends of
// loop rows, and the file steps of the reader.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "legacy/io_formats/io_formats_mcif.h"
#include "legacy/io_formats/vtlo_io_formats.h"
#include "legacy/io_formats/vtlo_magnetic_formats.h"
#include "tests/support/held_text.h"
#include "tests/support/temp_dir.h"

using namespace vtlo_legacy;
using test_support::Held_Trimmed;
using io_formats_detail::MCIF_SCAN_STATE;

namespace {

std::string T(const vtlo::Fixed_String& s) { return std::string(s.Trimmed()); }

// Runs the scan on lines held in memory, with no file involved, and keeps what it leaves behind:
// the state with the raw rows and counts, the group with the decoded items, and the returned flag.
// The error message is not kept but looked up in the shared io_formats_message, so it has to be
// read before the next Scan.
struct Scan {
    MCIF_SCAN_STATE state;
    MAGNETIC_SPACE_GROUP_TYPE group;
    bool ok = false;
    explicit Scan(const std::vector<std::string>& lines) {
        // The group has to be initialised before the scan, because many cases check what stays in
        // place when an item is not accepted: an empty number, multiplicity 0, setting false.
        Legacy_Init_Magnetic_SpaceGroup(group);
        // The flag outlives a single scan; left over from a failing case it would break the
        // comparison with ok below.
        Clear_Format_Error();
        ok = io_formats_detail::Mcif_Scan(lines, state, group);
        // The returned value and the shared flag must agree, on success and on failure, and this
        // is checked for each Scan made in these tests.
        EXPECT_EQ(ok, !io_formats_error);
    }
    std::string Message() const { return std::string(io_formats_message.Trimmed()); }
};

using Rows = std::vector<std::string>;

}  // namespace

TEST(McifScan, SingleItemsOfEveryGeneration) {
    struct Case {
        std::string line;
        std::function<std::string(const MAGNETIC_SPACE_GROUP_TYPE&)> field;
        std::string expected;
    };
    const auto bns_n = [](const MAGNETIC_SPACE_GROUP_TYPE& g) { return T(g.bns_number); };
    const auto bns_s = [](const MAGNETIC_SPACE_GROUP_TYPE& g) { return T(g.bns_symbol); };
    const auto og_n = [](const MAGNETIC_SPACE_GROUP_TYPE& g) { return T(g.og_number); };
    const auto og_s = [](const MAGNETIC_SPACE_GROUP_TYPE& g) { return T(g.og_symbol); };
    const auto pg = [](const MAGNETIC_SPACE_GROUP_TYPE& g) { return T(g.magnetic_point_group); };
    const auto from_p = [](const MAGNETIC_SPACE_GROUP_TYPE& g) { return T(g.trn_from_parent); };
    const auto to_p = [](const MAGNETIC_SPACE_GROUP_TYPE& g) { return T(g.trn_to_parent); };
    const auto to_s = [](const MAGNETIC_SPACE_GROUP_TYPE& g) { return T(g.trn_to_standard); };
    const auto parent = [](const MAGNETIC_SPACE_GROUP_TYPE& g) { return T(g.parent_symbol); };
    const auto parent_n = [](const MAGNETIC_SPACE_GROUP_TYPE& g) { return std::to_string(g.parent_number); };
    // A boolean shown as T or F. The expected F is also the initial value, so the 'no' and ? cases
    // show only that the setting is not switched on.
    const auto std_set = [](const MAGNETIC_SPACE_GROUP_TYPE& g) { return std::string(g.standard_setting ? "T" : "F"); };
    // Quotes are removed as a pair around the value, not wherever they occur: Pn'ma' without
    // surrounding quotes keeps both primes, and "m' m m'" loses the double quotes and the blanks
    // but keeps the primes.
    const std::vector<Case> cases = {
        {"_magnetic_space_group_BNS_number  62.448", bns_n, "62.448"},
        {"_space_group.magn_number_BNS \"62.448\"", bns_n, "62.448"},
        {"_space_group_magn.number_BNS '14.75'", bns_n, "14.75"},
        {"_magnetic_space_group_BNS_name 'P_I 4/m m m'", bns_s, "P_I4/mmm"},
        {"_space_group_magn.name_BNS \"P_I 4/m m m\"", bns_s, "P_I4/mmm"},
        {"_space_group.magn_name_BNS  Pn'ma'", bns_s, "Pn'ma'"},
        {"_magnetic_space_group_OG_number 62.8.509", og_n, "62.8.509"},
        {"_space_group_magn.number_OG '62.8.509'", og_n, "62.8.509"},
        {"_space_group.magn_number_OG 62.8.509", og_n, "62.8.509"},
        {"_magnetic_space_group_point_group \"m' m m'\"", pg, "m'mm'"},
        {"_space_group_magn.point_group 'm m m 1'", pg, "mmm1"},
        {"_space_group.magn_point_group 4/mmm1'", pg, "4/mmm1'"},
        {"_magnetic_space_group_OG_name 'P_2c 4/m m m'", og_s, "P_2c4/mmm"},
        {"_space_group_magn.name_OG \"Pn'm'a\"", og_s, "Pn'm'a"},
        {"_space_group.magn_name_OG Pnma", og_s, "Pnma"},
        {"_magnetic_space_group.transform_from_parent_Pp_abc 'a, b, 2c;0,0,0'", from_p, "a,b,2c;0,0,0"},
        {"_magnetic_space_group_transform_from_parent_Pp_abc a,b,c;0,0,0", from_p, "a,b,c;0,0,0"},
        {"_parent_space_group.child_transform_Pp_abc \"2a,b,c;1/2,0,0\"", from_p, "2a,b,c;1/2,0,0"},
        {"_parent_space_group.transform_Pp_abc 'a, b, c; 0, 0, 1/4'", to_p, "a,b,c;0,0,1/4"},
        {"_magnetic_space_group.transform_to_standard_Pp_abc 'b, c, a;0,0,0'", to_s, "b,c,a;0,0,0"},
        {"_magnetic_space_group_transform_to_standard_Pp_abc -b,a,c;0,0,0", to_s, "-b,a,c;0,0,0"},
        {"_space_group_magn.transform_BNS_Pp_abc 'a,b,c; 0,0,0'", to_s, "a,b,c;0,0,0"},
        // the parent name unquoted only when quoted, its blanks kept
        {"_parent_space_group.name_H-M \"P 4/m m m\"", parent, "P 4/m m m"},
        {"_parent_space_group_name_H-M 'P n m a'", parent, "P n m a"},
        {"_parent_space_group.name_H-M_alt P4/mmm", parent, "P4/mmm"},
        {"_parent_space_group.IT_number 123", parent_n, "123"},
        {"_parent_space_group_IT_number   62", parent_n, "62"},
        // the standard setting: unquoted, then a first letter y or Y
        {"_magnetic_space_group_standard_setting 'yes'", std_set, "T"},
        {"_magnetic_space_group.standard_setting \"YES\"", std_set, "T"},
        {"_magnetic_space_group.standard_setting yes", std_set, "T"},
        {"_magnetic_space_group.standard_setting Y", std_set, "T"},
        {"_magnetic_space_group.standard_setting 'no'", std_set, "F"},
        {"_magnetic_space_group.standard_setting ' yes'", std_set, "T"},
        {"_magnetic_space_group.standard_setting ?", std_set, "F"},
        // names are matched in any case, indented, only as the first word
        {"   _SPACE_GROUP.MAGN_NUMBER_BNS 2.4", bns_n, "2.4"},
        {"#_space_group.magn_number_BNS 2.4", bns_n, ""},
        {"!_space_group.magn_number_BNS 2.4", bns_n, ""},
        {"x _space_group.magn_number_BNS 2.4", bns_n, ""},
        {"_space_group.magn_number_BNS_extra 2.4", bns_n, ""},
        {"_space_group.magn_number_BNS", bns_n, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Scan s({"data_x", c.line});
        // Names that do not match, lines behind # or ! and a text item without a value are no
        // errors here: the scan succeeds and the field stays empty. A failed ASSERT ends the whole
        // test, not only this case.
        ASSERT_TRUE(s.ok) << s.Message();
        EXPECT_EQ(c.field(s.group), c.expected);
    }
}

// A repeated item simply replaces the earlier value, so 2.4 takes the place of 1.1. The setting is
// different: a value starting with y turns it on and the later 'no' does not turn it off again.
TEST(McifScan, LaterItemOverwritesAndSettingIsNeverCleared) {
    const Scan s({"_space_group.magn_number_BNS 1.1", "_magnetic_space_group.standard_setting 'yes'",
                  "_space_group_magn.number_BNS 2.4", "_magnetic_space_group.standard_setting 'no'"});
    EXPECT_EQ(T(s.group.bns_number), "2.4");
    EXPECT_TRUE(s.group.standard_setting);
}

TEST(McifScan, CellItems) {
    const Scan s({"_CELL_LENGTH_A 5.1(2)", "_magnetic_cell_length_b 6.25", "_cell_length_c 7.0(12)",
                  "_magnetic_cell_angle_alpha 90", "_cell_angle_beta 100.5(3)", "_magnetic_cell_angle_gamma 120"});
    ASSERT_TRUE(s.ok);
    const std::array<float, 6> v{5.1f, 6.25f, 7.0f, 90.0f, 100.5f, 120.0f};
    // The digits in parentheses are scaled to the last decimal place: 7.0(12) gives 12 * 0.1 = 1.2
    // and 100.5(3) gives 0.3. Without parentheses the uncertainty is 0.
    const std::array<float, 6> su{0.2f, 0.0f, 1.2f, 0.0f, 0.3f, 0.0f};
    for (std::size_t k = 0; k < 6; ++k) {
        EXPECT_FLOAT_EQ(s.state.cell_values[k], v[k]) << k;
        EXPECT_NEAR(s.state.cell_sus[k], su[k], 1e-6) << k;
    }
    EXPECT_TRUE(s.group.cell_given);

    // only the length a makes the cell given
    const Scan b({"_cell_length_b 6.25"});
    // The value of b is still kept in the state; only the flag tells that the cell was not given.
    EXPECT_FALSE(b.group.cell_given);
    EXPECT_FLOAT_EQ(b.state.cell_values[1], 6.25f);
}

// Numeric items, unlike the text items above, fail when the value is absent or has characters that
// do not belong to a number. The beta case ends in the letter O, and (3) has an uncertainty with
// no value before it.
TEST(McifScan, ItemErrors) {
    struct Case {
        std::string line, message;
    };
    const std::vector<Case> cases = {
        {"_parent_space_group.IT_number P4", " Error reading the number of the parent space group"},
        {"_parent_space_group_IT_number", " Error reading the number of the parent space group"},
        {"_cell_length_a 5.1x", " Error reading the magnetic unit cell parameter 'a' -> "},
        {"_magnetic_cell_length_b", " Error reading the magnetic unit cell parameter 'b' -> "},
        {"_cell_length_c (3)", " Error reading the magnetic unit cell parameter 'c' -> "},
        {"_cell_angle_alpha abc", " Error reading the magnetic unit cell parameter 'alpha' -> "},
        {"_magnetic_cell_angle_beta 9O", " Error reading the magnetic unit cell parameter 'beta' -> "},
        {"_cell_angle_gamma x", " Error reading the magnetic unit cell parameter 'gamma' -> "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The second line is a valid item that serves as a probe: its field stays empty only if
        // the scan ends at the faulty line.
        const Scan s({c.line, "_space_group.magn_number_BNS 2.4"});
        EXPECT_FALSE(s.ok);
        const std::string m = s.Message();
        // A trailing blank in the table marks a message known only in its first part. The cell
        // messages end in one after the arrow and are compared as prefixes; the parent number
        // message ends in a letter and must match whole.
        if (c.message.back() == ' ') {
            // the cell errors name the strings module's message after the arrow
            EXPECT_EQ(m.substr(0, c.message.size()), c.message);
            EXPECT_GT(m.size(), c.message.size());
        } else {
            EXPECT_EQ(m, c.message);
        }
        EXPECT_EQ(T(s.group.bns_number), "");  // the scan stopped there
    }
}

// One loop per case, each with a check on the table it should fill. The scan stores most loop rows
// as text and counts them; splitting these rows into fields is not part of what is checked here.
TEST(McifScan, LoopKindsAndTheirTables) {
    struct Case {
        std::string name;
        Rows loop;
        std::function<void(const Scan&)> check;
    };
    const std::vector<Case> cases = {
        {"old operators",
         {"loop_", "_magnetic_space_group_symop_id", "_magnetic_space_group_symop_operation_xyz",
          "_magnetic_space_group_symop_operation_mxmymz", "_magnetic_space_group_symop_operation_timereversal",
          "1 x,y,z mx,my,mz +1", "2 -x,-y,-z mx,my,mz +1"},
         [](const Scan& s) {
             // The operator families count separately: this one in op_count_a, which also gives
             // the multiplicity, the _space_group_symop.magn_id family in op_count_b.
             EXPECT_EQ(s.state.op_count_a, 2);
             EXPECT_EQ(s.state.op_count_b, 0);
             EXPECT_EQ(s.group.multiplicity, 2);
             EXPECT_EQ(s.state.op_rows.at(1), "2 -x,-y,-z mx,my,mz +1");
         }},
        {"dotted operators",
         {"loop_", "_space_group_symop_magn_operation.id", "_space_group_symop_magn_operation.xyz",
          "1 x,y,z,+1", "2 -x,y,-z,-1", "3 x+1/2,y,z,+1"},
         [](const Scan& s) {
             EXPECT_EQ(s.state.op_count_a, 3);
             EXPECT_EQ(s.group.multiplicity, 3);
             EXPECT_EQ(s.state.op_rows.at(0), "1 x,y,z,+1");
         }},
        {"dotted operators with the moment column",
         {"loop_", "_space_group_symop_magn.id", "_space_group_symop_magn_operation.xyz",
          "_space_group_symop_magn_operation.mxmymz", "1 x,y,z,+1 mx,my,mz", "2 -x,-y,z,-1 mx,my,-mz"},
         [](const Scan& s) {
             EXPECT_EQ(s.state.op_count_a, 2);
             EXPECT_EQ(s.state.op_rows.at(0), "1 x,y,z,+1 mx,my,mz");
         }},
        {"second family, one header line",
         {"loop_", "_space_group_symop.magn_id", "_space_group_symop.magn_operation_xyz", "1 x,y,z,+1",
          "2 x,-y,z,-1"},
         [](const Scan& s) {
             EXPECT_EQ(s.state.op_count_b, 2);
             EXPECT_EQ(s.state.op_count_a, 0);
             // Rows of the second family are counted but do not set the multiplicity, which keeps
             // its initial 0. The rows themselves go to the same op_rows as those of the first
             // family.
             EXPECT_EQ(s.group.multiplicity, 0);
             EXPECT_EQ(s.state.op_rows.at(0), "1 x,y,z,+1");
         }},
        {"second family, moment header line",
         {"loop_", "_space_group_symop.magn_id", "_space_group_symop_magn_operation_xyz",
          "_space_group_symop_magn_operation_mxmymz", "1 x,y,z,+1 mx,my,mz"},
         [](const Scan& s) {
             EXPECT_EQ(s.state.op_count_b, 1);
             EXPECT_EQ(s.state.op_rows.at(0), "1 x,y,z,+1 mx,my,mz");
         }},
        {"underscore family",
         {"loop_", "_space_group_symop_magn_id", "_space_group_symop_magn_operation_xyz", "1 x,y,z,+1"},
         [](const Scan& s) { EXPECT_EQ(s.state.op_count_b, 1); }},
        {"old centring loop without moments",
         {"loop_", "_space_group_symop.magn_centering_id", "_space_group_symop.magn_centering_xyz",
          "1 x,y,z,+1", "2 x+1/2,y+1/2,z,-1"},
         [](const Scan& s) {
             EXPECT_EQ(s.state.cent_count, 2);
             // Set when the centring loop has no moment header line; the same family with that
             // line, and the dotted loop with it, leave it false.
             EXPECT_TRUE(s.state.four_column_ops);
             EXPECT_EQ(s.state.cent_rows.at(1), "2 x+1/2,y+1/2,z,-1");
         }},
        {"old centring loop with moments",
         {"loop_", "_space_group_symop.magn_centering_id", "_space_group_symop_magn_centering_xyz",
          "_space_group_symop_magn_centering_mxmymz", "1 x,y,z,+1 mx,my,mz"},
         [](const Scan& s) {
             EXPECT_EQ(s.state.cent_count, 1);
             EXPECT_FALSE(s.state.four_column_ops);
         }},
        {"dotted centring loop",
         {"loop_", "_space_group_symop_magn_centering.id", "_space_group_symop_magn_centering.xyz",
          "_space_group_symop_magn_centering.mxmymz", "1 x,y,z,+1 mx,my,mz", "2 x+1/2,y+1/2,z,-1 -mx,-my,-mz"},
         [](const Scan& s) {
             EXPECT_EQ(s.state.cent_count, 2);
             EXPECT_FALSE(s.state.four_column_ops);
             EXPECT_EQ(s.state.cent_rows.at(0), "1 x,y,z,+1 mx,my,mz");
         }},
        {"propagation vectors, kxkykz",
         {"loop_", "_magnetic_propagation_vector_seq_id", "_magnetic_propagation_vector_kxkykz", "k1 [0,0,1/2]",
          "k2 '1/2,0,0'"},
         [](const Scan& s) {
             EXPECT_TRUE(s.state.kxkykz_form);
             EXPECT_EQ(s.state.kvec_count, 2);
             EXPECT_EQ(s.group.num_kvec, 2);
             // The array in the group is sized from the row count, three components by two
             // vectors, while the vectors stay as text in kvec_rows with their quotes or brackets.
             EXPECT_EQ(s.group.kvec.Rows(), 3);
             EXPECT_EQ(s.group.kvec.Cols(), 2);
             EXPECT_EQ(s.group.kvec_label.Size(), 2);
             EXPECT_EQ(s.state.kvec_rows.at(1), "k2 '1/2,0,0'");
         }},
        {"propagation vectors, components",
         {"loop_", "_magnetic_propagation_vector_seq_id", "_magnetic_propagation_vector_kx",
          "_magnetic_propagation_vector_ky", "_magnetic_propagation_vector_kz", "k1 0 0 1/2"},
         [](const Scan& s) {
             EXPECT_FALSE(s.state.kxkykz_form);
             EXPECT_EQ(s.state.kvec_count, 1);
             EXPECT_EQ(s.state.kvec_rows.at(0), "k1 0 0 1/2");
         }},
        {"irreps in the written order",
         {"loop_", "_irrep_id", "_irrep_dimension", "_small_irrep_dimension", "_irrep_direction_type",
          "_irrep_action", "_irrep_modes_number", "_irrep_presence", "mGM1+ 1 1 (a) primary 1 yes"},
         [](const Scan& s) {
             // Each slot holds the column of one item within the row, 0 for an item that the
             // header does not have. The slots stand for id, dimension, small dimension,
             // direction, action, modes number and presence, in this order.
             EXPECT_EQ(s.state.irrep_columns, (std::array<int32_t, 7>{1, 2, 3, 4, 5, 6, 7}));
             EXPECT_EQ(s.state.irrep_count, 1);
             EXPECT_EQ(s.state.irrep_rows.at(0), "mGM1+ 1 1 (a) primary 1 yes");
         }},
        {"irreps, a few columns in another order",
         {"loop_", "_irrep_id", "_irrep_action", "_irrep_small_dimension", "mX1 primary 2", "mX2 secondary 1"},
         [](const Scan& s) {
             // The action is the second column and goes to slot 5, the small dimension is the
             // third and goes to slot 3: the map follows the header, not a fixed order.
             EXPECT_EQ(s.state.irrep_columns, (std::array<int32_t, 7>{1, 0, 3, 0, 2, 0, 0}));
             EXPECT_EQ(s.state.irrep_count, 2);
         }},
        {"atom types",
         {"loop_", "_atom_type_symbol", "_atom_type_symbol_a", "_atom_type_symbol_b", "_atom_type_symbol_c",
          "Fe Fe3+ . .", "O . . ."},
         [](const Scan& s) {
             EXPECT_EQ(s.state.atype_count, 2);
             EXPECT_EQ(s.state.atype_rows.at(0), "Fe Fe3+ . .");
         }},
        {"moment constraints",
         {"loop_", "_magnetic_atom_site_moment_symmetry_constraints_label",
          "_atom_site_magnetic_moment_symmetry_constraints_mxmymz", "Fe1 mx,mx,0", "Fe2 mx my 0"},
         [](const Scan& s) {
             EXPECT_EQ(s.state.constraint_count, 2);
             EXPECT_TRUE(s.group.moment_constraints);
             EXPECT_EQ(s.state.constraint_rows.at(1), "Fe2 mx my 0");
         }},
        {"old moment loop",
         {"loop_", "_magnetic_atom_site_moment_label", "_magnetic_atom_site_moment_crystalaxis_mx",
          "_magnetic_atom_site_moment_crystalaxis_my", "_magnetic_atom_site_moment_crystalaxis_mz",
          "Fe1 1.0 0.0 2.5(1)"},
         [](const Scan& s) {
             EXPECT_EQ(s.state.moment_count, 1);
             EXPECT_FALSE(s.state.spherical_column);
             EXPECT_FALSE(s.state.symmform_column);
         }},
        {"dotted moment loop with modulus and symmform",
         {"loop_", "_atom_site_moment.label", "_atom_site_moment.crystalaxis_x", "_atom_site_moment.crystalaxis_y",
          "_atom_site_moment.crystalaxis_z", "_atom_site_moment.spherical_modulus", "_atom_site_moment.symmform",
          "Fe1 1 0 0 1 mx,0,0"},
         [](const Scan& s) {
             EXPECT_EQ(s.state.moment_count, 1);
             // The optional lines after the three components set one flag each; the next case has
             // symmform without the modulus, so neither depends on the other.
             EXPECT_TRUE(s.state.spherical_column);
             EXPECT_TRUE(s.state.symmform_column);
         }},
        {"moment loop with symmform only",
         {"loop_", "_atom_site_moment_label", "_atom_site_moment_crystalaxis_x", "_atom_site_moment_crystalaxis_y",
          "_atom_site_moment_crystalaxis_z", "_atom_site_moment.symmform", "Fe1 1 0 0 mx,0,0"},
         [](const Scan& s) {
             EXPECT_FALSE(s.state.spherical_column);
             EXPECT_TRUE(s.state.symmform_column);
         }},
        {"transforms loop",
         {"loop_", "_space_group_magn_transforms.id", "_space_group_magn_transforms.Pp_abc",
          "_space_group_magn_transforms.source", "1 a,b,2c;0,0,0 BNS", "2 a,b,c;0,0,0 OG",
          "_space_group.magn_number_BNS 2.4"},
         [](const Scan& s) {
             // Only the first row counts: BNS there gives the transformation to the standard
             // setting. In the next case the BNS row comes second and the field stays empty.
             EXPECT_EQ(T(s.group.trn_to_standard), "a,b,2c;0,0,0");
             EXPECT_EQ(T(s.group.bns_number), "2.4");
         }},
        {"transforms loop, not BNS",
         {"loop_", "_space_group_magn_transforms.id", "_space_group_magn_transforms.Pp_abc",
          "_space_group_magn_transforms.source", "1 a,b,2c;0,0,0 OG", "2 a,b,c;0,0,0 BNS"},
         [](const Scan& s) { EXPECT_EQ(T(s.group.trn_to_standard), ""); }},
        {"unknown loop: its lines scanned one by one",
         {"loop_", "_atom_site_aniso_label", "_space_group.magn_number_BNS 3.1", "Fe1 0.01"},
         [](const Scan& s) {
             // The header of this loop starts none of the kinds tested above, so the item further
             // down is still found as a single item. The aniso label must not pass for the start
             // of an atom site loop.
             EXPECT_EQ(T(s.group.bns_number), "3.1");
             EXPECT_EQ(s.state.atom_count, 0);
         }},
        {"loop_ on the last line", {"_space_group.magn_number_BNS 3.1", "loop_"},
         [](const Scan& s) { EXPECT_EQ(T(s.group.bns_number), "3.1"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Scan s(c.loop);
        ASSERT_TRUE(s.ok) << s.Message();
        c.check(s);
    }
}

TEST(McifScan, LoopHeaderErrors) {
    struct Case {
        Rows loop;
        std::string message;
    };
    // The names of the atom site columns are matched with their exact capitals: _atom_site_Fract_x
    // is refused, although single items are accepted in any case. The transforms loop needs its
    // third line, the source.
    const std::vector<Case> cases = {
        {{"loop_", "_space_group_magn_transforms.id", "_space_group_magn_transforms.Pp_abc", "1 a,b,c;0,0,0 BNS"},
         " Error reading _space_group_magn_transforms in loop"},
        {{"loop_", "_magnetic_propagation_vector_seq_id", "k1 0 0 1/2"}, " Error reading the propagation vector loop"},
        {{"loop_", "_magnetic_propagation_vector_seq_id", "_magnetic_propagation_vector_kx", "k1 0 0 1/2"},
         " Error reading the propagation vector loop"},
        {{"loop_", "_atom_type_symbol", "_atom_type_symbol_a", "_atom_type_symbol_b", "_atom_type_radius"},
         " Error reading the _atom_type_symbol in loop"},
        {{"loop_", "_magnetic_atom_site_moment_symmetry_constraints_label", "Fe1 mx,my,mz"},
         " Error reading the magnetic_atom_site_moment_symmetry_constraints loop"},
        {{"loop_", "_magnetic_space_group_symop_id", "_magnetic_space_group_symop_operation_xyz",
          "_magnetic_space_group_symop_operation_mxmymz", "1 x,y,z mx,my,mz +1"},
         " Error reading the _magnetic_space_group_symop_operation loop"},
        {{"loop_", "_space_group_symop_magn_operation.id", "_space_group_symop_magn_operation.mxmymz",
          "1 x,y,z,+1"},
         " Error reading the _space_group_symop_magn_operation loop"},
        {{"loop_", "_space_group_symop.magn_id", "1 x,y,z,+1"},
         " Error reading the _space_group_symop_magn_operation loop"},
        {{"loop_", "_space_group_symop_magn_id", "_space_group_symop.magn_id_xyz", "1 x,y,z,+1"},
         " Error reading the _space_group_symop.magn_operation loop"},
        {{"loop_", "_space_group_symop.magn_centering_id", "1 x,y,z,+1"},
         " Error reading the _space_group_symop_magn_centering loop"},
        {{"loop_", "_space_group_symop_magn_centering.id", "_space_group_symop_magn_centering.mxmymz"},
         " Error reading the _space_group_symop_magn_centering.xyz loop"},
        {{"loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y", "Fe1 0 0"},
         " Error reading the asymmetric unit of magnetic atoms"},
        {{"loop_", "_magnetic_atom_site_label", "_atom_site_Fract_x", "_atom_site_fract_y", "_atom_site_fract_z",
          "Fe1 0 0 0"},
         " Error reading the asymmetric unit of magnetic atoms"},
        {{"loop_", "_atom_site_moment.label", "_atom_site_moment.crystalaxis_x", "_atom_site_moment.crystalaxis_y",
          "Fe1 1 0"},
         " Error reading the magnetic_atom_site_moment loop"},
        {{"loop_", "_atom_site_moment_label"}, " Error reading the magnetic_atom_site_moment loop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Rows lines = c.loop;
        // The blank line would end the rows of a loop and the item after it would be picked up by
        // a scan that went on, so an empty number shows that the header error was final.
        lines.push_back("");
        lines.push_back("_space_group.magn_number_BNS 2.4");
        const Scan s(lines);
        EXPECT_FALSE(s.ok);
        EXPECT_EQ(s.Message(), vtlo::Trim_Right(c.message));
        EXPECT_EQ(T(s.group.bns_number), "");
    }
}

TEST(McifScan, AtomSiteHeaderColumns) {
    struct Case {
        std::string name;
        Rows header;
        // Slots counted from 0: label, type symbol, x, y, z, U, B, occupancy, multiplicity,
        // Wyckoff label; 0 means not in the header. In the second case the adp type takes column 6
        // without a slot, so the occupancy is at 7.
        std::array<int32_t, 10> columns;
    };
    // In the third case u in lower case is not taken for U, so its slot stays 0 and B is found in
    // column 6. In the last, eight unknown lines fill columns 5 to 12 and the occupancy is column
    // 13, so the header is not limited to ten lines.
    const std::vector<Case> cases = {
        {"written header",
         {"_atom_site_type_symbol", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z",
          "_atom_site_U_iso_or_equiv", "_atom_site_occupancy", "_atom_site_symmetry_multiplicity",
          "_atom_site_Wyckoff_label"},
         {1, 2, 3, 4, 5, 6, 0, 7, 8, 9}},
        // an unrecognised line takes its column and hides nothing after it
        {"adp type before the occupancy",
         {"_atom_site_type_symbol", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z",
          "_atom_site_adp_type", "_atom_site_occupancy"},
         {1, 2, 3, 4, 5, 0, 0, 7, 0, 0}},
        {"U in lower case",
         {"_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z", "_atom_site_u_iso_or_equiv",
          "_atom_site_B_iso_or_equiv", "_atom_site_occupancy"},
         {1, 0, 2, 3, 4, 0, 6, 7, 0, 0}},
        {"indented, more than ten lines",
         {"  _atom_site_fract_x", "  _atom_site_fract_y", "  _atom_site_fract_z", "_a1", "_a2", "_a3", "_a4",
          "_a5", "_a6", "_a7", "_a8", "_atom_site_occupancy"},
         {1, 0, 2, 3, 4, 0, 0, 13, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rows lines = {"loop_", "_atom_site_label"};
        lines.insert(lines.end(), c.header.begin(), c.header.end());
        // The same rows serve for headers of different lengths, which works because the scan does
        // not compare the number of fields with the number of columns.
        lines.push_back("   Fe1 Fe3+ 0 0 0 0.01 1 1 a   ");
        lines.push_back("O1 O 0.5 0.5 0.5 0.01 1 1 b");
        const Scan s(lines);
        ASSERT_TRUE(s.ok) << s.Message();
        EXPECT_EQ(s.state.atom_columns, c.columns);
        ASSERT_EQ(s.state.atom_count, 2);
        EXPECT_EQ(s.state.atom_rows.at(0), "Fe1 Fe3+ 0 0 0 0.01 1 1 a");  // left-adjusted
    }
}

TEST(McifScan, EndsOfLoopRows) {
    // The common start already has one row, so an expected count of 1 means that nothing after it
    // was taken.
    const Rows ops = {"loop_", "_space_group_symop_magn_operation.id", "_space_group_symop_magn_operation.xyz",
                      "1 x,y,z,+1"};
    struct Case {
        std::string name;
        Rows after;
        int32_t rows;
        std::string bns;
        int32_t centrings = 0;
    };
    // A blank line, a data name, data_ and loop_ close the rows, and a data name or loop_ that
    // does so is itself still scanned. Comment lines neither count nor close. After a close, a
    // further row such as "3 x,-y,z,+1" is ignored without an error.
    const std::vector<Case> cases = {
        {"blank line", {"2 -x,-y,-z,+1", "", "3 x,-y,z,+1", "_space_group.magn_number_BNS 2.4"}, 2, "2.4"},
        {"end of file", {"2 -x,-y,-z,+1"}, 2, ""},
        {"data name right after", {"2 -x,-y,-z,+1", "_space_group.magn_number_BNS 2.4"}, 2, "2.4"},
        {"indented data name", {"  _space_group.magn_number_BNS 2.4", "2 -x,-y,-z,+1"}, 1, "2.4"},
        {"comment lines among rows", {"# a comment", "2 -x,-y,-z,+1", "   # another", "!", "3 x,y,-z,+1"}, 3, ""},
        {"data_ line", {"data_next", "2 -x,-y,-z,+1"}, 1, ""},
        {"loop_ right after",
         {"2 -x,-y,-z,+1", "LOOP_", "_space_group_symop_magn_centering.id", "_space_group_symop_magn_centering.xyz",
          "1 x,y,z,+1", "2 x+1/2,y+1/2,z,+1"},
         2, "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rows lines = ops;
        lines.insert(lines.end(), c.after.begin(), c.after.end());
        const Scan s(lines);
        ASSERT_TRUE(s.ok) << s.Message();
        EXPECT_EQ(s.state.op_count_a, c.rows);
        EXPECT_EQ(s.group.multiplicity, c.rows);
        EXPECT_EQ(T(s.group.bns_number), c.bns);
        EXPECT_EQ(s.state.cent_count, c.centrings);
    }
}

// Both operator families write into op_rows from its first element, and the counts stay apart.
// Three rows followed by a two-row loop of the other family leave three elements: the first two
// from the later loop, the third from the earlier.
TEST(McifScan, SharedOperatorTableAndRepeatedLoops) {
    const Scan s({"loop_", "_space_group_symop_magn_operation.id", "_space_group_symop_magn_operation.xyz",
                  "1 x,y,z,+1", "2 -x,-y,-z,+1", "3 x,y,-z,+1", "", "loop_", "_space_group_symop.magn_id",
                  "_space_group_symop.magn_operation_xyz", "1 x,y,z,+1", "2 -x,y,z,-1", "", "loop_",
                  "_magnetic_propagation_vector_seq_id", "_magnetic_propagation_vector_kxkykz", "k1 [0,0,0]",
                  "k2 [0,0,1/2]", "", "loop_", "_magnetic_propagation_vector_seq_id",
                  "_magnetic_propagation_vector_kxkykz", "k1 [1/2,0,0]"});
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.state.op_count_a, 3);
    EXPECT_EQ(s.state.op_count_b, 2);
    EXPECT_EQ(s.group.multiplicity, 3);
    ASSERT_EQ(s.state.op_rows.size(), 3u);
    EXPECT_EQ(s.state.op_rows[1], "2 -x,y,z,-1");  // the later loop from the first element
    EXPECT_EQ(s.state.op_rows[2], "3 x,y,-z,+1");
    // A repeated loop of the same kind starts afresh: the two earlier vectors are gone and the
    // array in the group shrinks to one column.
    EXPECT_EQ(s.state.kvec_rows, (Rows{"k1 [1/2,0,0]"}));
    EXPECT_EQ(s.group.num_kvec, 1);
    EXPECT_EQ(s.group.kvec.Cols(), 1);
}

// Looks for limits on the number and length of rows: 500 short rows and one with a label of 300
// characters must be counted as 501 and come back uncut.
TEST(McifScan, ManyRowsAndLongLinesKeptWhole) {
    Rows lines = {"loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z"};
    for (int k = 1; k <= 500; ++k) lines.push_back("A" + std::to_string(k) + " 0.1 0.2 0.3");
    const std::string long_label(300, 'L');
    lines.push_back(long_label + " 0.1 0.2 0.3");
    lines.push_back("");
    // The 90 blanks stand before the value inside the quotes; cutting the text to a short field
    // before removing them would lose the transformation.
    lines.push_back("_parent_space_group.transform_Pp_abc '" + std::string(90, ' ') + "a,b,c;0,0,0'");
    const Scan s(lines);
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.state.atom_count, 501);
    EXPECT_EQ(s.state.atom_rows.back(), long_label + " 0.1 0.2 0.3");
    EXPECT_EQ(T(s.group.trn_to_parent), "a,b,c;0,0,0");  // the value is not cut before it is packed
}

namespace {

std::string Write(const test_support::Temp_Dir& dir, const std::string& name, const std::string& text) {
    const std::string path = dir.file(name);
    std::ofstream(path) << text;
    return path;
}

}  // namespace

// Calls the reader three times on the same records: an empty file, a path that does not exist, and
// a file that fails in the scan. The records are filled beforehand, so a value that survives can
// be told from one that is reset.
TEST(McifReader, FileStepsAndRecordsOnEntry) {
    test_support::Temp_Dir dir("vtlo_mcif_scan_");
    LEGACY_CELL_TYPE cell;
    cell.cell = {3, 4, 5};
    MAGNETIC_SPACE_GROUP_TYPE group;
    group.shubnikov_number = 7;
    group.bns_symbol = "P1";
    ATOM_LIST_TYPE atoms;
    // Three atoms are allocated so that the check on Allocated can show the list was released and
    // not just counted as 0.
    Legacy_Allocate_Atom_List(3, atoms);

    const std::string empty = Write(dir, "empty.mcif", "");
    // The blanks at the end of the path are not part of the file name, and the message shows the
    // path without them.
    Read_Magnetic_CIF(empty + "   ", cell, group, atoms);
    EXPECT_TRUE(io_formats_error);
    EXPECT_EQ(T(io_formats_message), Held_Trimmed("The file " + empty + " contains nothing", IO_Formats_Message_Len));
    EXPECT_EQ(atoms.num_atoms, 0);
    EXPECT_FALSE(atoms.atoms.Allocated());
    // The group goes back to its initial values even when nothing can be read, 7 to 0 and P1 to
    // empty.
    EXPECT_EQ(group.shubnikov_number, 0);
    EXPECT_EQ(T(group.bns_symbol), "");
    EXPECT_TRUE(group.mxmymz_notation);
    EXPECT_FALSE(group.cell_given);
    // The cell, in contrast, keeps what the caller put in; it also serves as input for files that
    // give no length a.
    EXPECT_FLOAT_EQ(cell.cell[0], 3.0f);

    // A file that does not exist gets the same message as an empty one; there is no separate text
    // for a failed open.
    Read_Magnetic_CIF(dir.file("missing.mcif"), cell, group, atoms);
    EXPECT_EQ(T(io_formats_message),
              Held_Trimmed("The file " + dir.file("missing.mcif") + " contains nothing",
                           IO_Formats_Message_Len));

    // TABs are blanks; a scan error returns with the fields written so far
    const std::string tabs = Write(dir, "tabs.mcif",
                                   "data_x\n_space_group.magn_number_BNS\t62.448\n\t_space_group.magn_name_BNS\t"
                                   "\"P n m a\"\n_parent_space_group.IT_number\tx\n");
    // The last line fails the scan, but the number and the symbol before it stay in the group.
    // Both reach their fields only if the tabs before and after the names count as blanks.
    Read_Magnetic_CIF(tabs, cell, group, atoms);
    EXPECT_TRUE(io_formats_error);
    EXPECT_EQ(T(io_formats_message), " Error reading the number of the parent space group");
    EXPECT_EQ(T(group.bns_number), "62.448");
    EXPECT_EQ(T(group.bns_symbol), "Pnma");
    EXPECT_EQ(atoms.num_atoms, 0);
}
