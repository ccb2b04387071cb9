// Crystal structures read from CIF lines: data blocks, cell, group sources,
// the atom-site and anisotropic loops, occupancy scaling and the failures.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/io_formats/vtlo_io_formats.h"

using namespace vtlo_legacy;

namespace {

vtlo::Fixed_String_Array Lines(const std::vector<std::string>& l, std::size_t len = 80) {
    vtlo::Fixed_String_Array a(l.size(), len);
    for (std::size_t i = 0; i < l.size(); ++i) a(i + 1) = l[i];
    return a;
}

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<std::string> Xyz_Loop = {"loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y",
                                           "_atom_site_fract_z", "C1 0.1 0.2 0.3"};
const std::string P1 = "_symmetry_space_group_name_H-M 'P 1'";

struct Read {
    LEGACY_CELL_TYPE cell;
    SPACE_GROUP_TYPE group;
    ATOM_LIST_TYPE atoms;
    explicit Read(const std::vector<std::string>& l, std::optional<int32_t> phase = std::nullopt) {
        Clear_Format_Error();
        const auto lines = Lines(l);
        Read_CIF_Structure(lines, static_cast<int32_t>(l.size()), cell, group, atoms, std::nullopt, phase);
    }
    std::string Message() const { return std::string(io_formats_message.Trimmed()); }
    const ATOM_TYPE& Atom(int32_t i) const { return atoms.atoms(i); }
};

// The atom loops alone over every line.
ATOM_LIST_TYPE Loops(const std::vector<std::string>& l) {
    Clear_Format_Error();
    const auto lines = Lines(l);
    int32_t first = 1, n = -1;
    ATOM_LIST_TYPE atoms;
    Read_CIF_Atom_Loops(lines, first, static_cast<int32_t>(l.size()), n, atoms);
    EXPECT_EQ(n, atoms.num_atoms);
    return atoms;
}

std::string T(const vtlo::Fixed_String& s) { return std::string(s.Trimmed()); }

}  // namespace

TEST(CifStructure, DataBlocksFromTheFirstThatIsNotGlobal) {
    // data_global on line 1, blocks on lines 20 and 80; each region its own a
    std::vector<std::string> l(100, "# comment");
    l[0] = "data_global";
    l[4] = "_cell_length_a 9.0";
    l[19] = "  DATA_first";
    l[24] = "_cell_length_a 2.0";
    l[79] = "data_second";
    l[84] = "_cell_length_a 3.0";
    l[99] = "_cell_length_a 4.5";
    for (std::size_t k = 0; k < Xyz_Loop.size(); ++k) {
        l[30 + k] = Xyz_Loop[k];
        l[86 + k] = Xyz_Loop[k];
    }
    l[40] = P1;
    l[93] = P1;
    const Read one(l, 1), two(l, 2), three(l, 3);
    EXPECT_FLOAT_EQ(one.cell.cell[0], 2.0f);
    EXPECT_FLOAT_EQ(two.cell.cell[0], 3.0f);
    EXPECT_EQ(one.atoms.num_atoms, 1);
    // phase 3 is the last line alone: its cell item, and no atom loop
    EXPECT_FLOAT_EQ(three.cell.cell[0], 4.5f);
    EXPECT_TRUE(io_formats_error);
    EXPECT_EQ(three.Message(), " Error reading atoms");
}

TEST(CifStructure, BlockLimitAndPhaseRange) {
    for (int blocks : {249, 250}) {
        std::vector<std::string> l = Join({"data_global", "data_b0", P1}, Xyz_Loop);
        for (int k = 1; k < blocks; ++k) l.push_back("data_b" + std::to_string(k));
        const Read r(l);
        EXPECT_EQ(io_formats_error, blocks == 250) << blocks;
        if (blocks == 250) {
            EXPECT_EQ(r.Message(), " => Too many phases in this file");
            EXPECT_EQ(r.atoms.num_atoms, 0);
            EXPECT_FLOAT_EQ(r.cell.cell[0], 0.0f);  // the caller's cell untouched
        } else {
            EXPECT_EQ(r.atoms.num_atoms, 1);
        }
    }
    const std::vector<std::string> l = Join({"data_x", P1}, Xyz_Loop);
    for (int p : {0, -3, 250}) {
        const Read r(l, p);
        EXPECT_TRUE(io_formats_error);
        EXPECT_EQ(r.Message(), " Phase number out of range: " + std::to_string(p));
    }
}

TEST(CifStructure, CellItems) {
    struct Case {
        std::vector<std::string> items;
        std::array<float, 6> cell;
        float su_a;
    };
    const std::vector<Case> cases = {
        {{"_cell_length_a 5.4321(3)", "_cell_length_b 6", "_cell_length_c 7", "_cell_angle_beta 101.5"},
         {5.4321f, 6, 7, 90, 101.5f, 90}, 0.0003f},
        {{"_cell_length_a 5.4321 5.4"}, {1, 1, 1, 90, 90, 90}, 0},
        {{}, {1, 1, 1, 90, 90, 90}, 0},
    };
    for (const Case& c : cases) {
        const Read r(Join(Join(Join({"data_x"}, c.items), {P1}), Xyz_Loop));
        ASSERT_FALSE(io_formats_error) << r.Message();
        for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(r.cell.cell[static_cast<std::size_t>(k)], c.cell[static_cast<std::size_t>(k)]);
        for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(r.cell.ang[static_cast<std::size_t>(k)], c.cell[static_cast<std::size_t>(k + 3)]);
        EXPECT_NEAR(r.cell.scell[0], c.su_a, 1e-9);
    }
}

TEST(CifStructure, GroupSources) {
    struct Case {
        std::vector<std::string> items;
        std::string symbol;  // of the group built
        int32_t multip;
    };
    const std::vector<Case> cases = {
        // unquoted and "?" H-M values are dropped for the Hall symbol
        {{"_symmetry_space_group_name_H-M P21/c", "_symmetry_space_group_name_Hall '-P 2ybc'"}, "", 4},
        {{"_symmetry_space_group_name_H-M ?", "_symmetry_space_group_name_Hall '-P 2ybc'"}, "", 4},
        // the alternative name alone on its line, the value on the next
        {{"_space_group_name_H-M_alt", "'P 21/c'"}, "P 21/c", 4},
        // neither symbol: the operators
        {{"_symmetry_space_group_name_H-M P-1", "loop_", "_symmetry_equiv_pos_as_xyz", "'x,y,z'", "'-x,-y,-z'", ""},
         "", 2},
    };
    for (const Case& c : cases) {
        const Read r(Join(Join({"data_x"}, c.items), Xyz_Loop));
        ASSERT_FALSE(io_formats_error) << r.Message();
        EXPECT_EQ(r.group.multip, c.multip) << c.items[0];
        if (!c.symbol.empty()) {
            vtlo::Fixed_String s(20);
            const auto lines = Lines(c.items);
            int32_t first = 1;
            Find_CIF_Group_Symbol(lines, first, static_cast<int32_t>(c.items.size()), s);
            EXPECT_EQ(T(s), c.symbol);
        }
        EXPECT_EQ(r.Atom(1).mult, c.multip);
    }

    // an operator loop of more texts than a group holds: every text is kept,
    // so the inversion after 200 repeats of the identity still counts; an
    // absurd number of texts gets the group builder's refusal
    for (int repeats : {200, 20000}) {
        std::vector<std::string> l = {"data_x", "loop_", "_symmetry_equiv_pos_as_xyz"};
        l.insert(l.end(), static_cast<std::size_t>(repeats), "'x,y,z'");
        l.push_back("'-x,-y,-z'");
        l.push_back("");
        const Read r(Join(l, Xyz_Loop));
        if (repeats == 200) {
            ASSERT_FALSE(io_formats_error) << r.Message();
            EXPECT_EQ(r.group.multip, 2);
            EXPECT_EQ(r.Atom(1).mult, 2);
        } else {
            EXPECT_TRUE(io_formats_error);
            EXPECT_EQ(r.Message(), " Too many operators for Set_SpaceGroup");
            EXPECT_EQ(r.Atom(1).mult, 0);
        }
    }
}

namespace {

// The operators of a group as texts of its symop, translations in [0, 1).
std::set<std::string> Op_Set(const SPACE_GROUP_TYPE& g) {
    std::set<std::string> out;
    for (int32_t i = 1; i <= g.multip; ++i) {
        const SYM_OPER_TYPE& op = g.symop(i);
        std::string t;
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c) t += std::to_string(op.rot(r, c)) + " ";
        for (float v : op.tr) t += std::to_string(static_cast<int>(std::lround((v - std::floor(v)) * 24.0)) % 24) + " ";
        out.insert(t);
    }
    return out;
}

SPACE_GROUP_TYPE Group_Of(const std::string& symbol) {
    SPACE_GROUP_TYPE g;
    Legacy_Set_SpaceGroup(symbol, g);
    return g;
}

std::vector<std::string> Operator_Loop(const SPACE_GROUP_TYPE& g, bool quoted) {
    std::vector<std::string> l = {"loop_", "_space_group_symop_operation_xyz"};
    for (int32_t i = 1; i <= g.multip; ++i) {
        const std::string t(g.symb_op(i).Trimmed());
        l.push_back(quoted ? "'" + t + "'" : t);
    }
    return l;
}

}  // namespace

TEST(CifStructure, SettingSuffixesAndTheOperatorsThatHold) {
    // 'F d -3 m:2' and 'I 41/a m d:2' ended the read with " Error in the
    // provided symbol/number of the space group", even beside their Hall
    // symbol and operators: ":2" is the origin a bare symbol gives here.
    const SPACE_GROUP_TYPE fd2 = Group_Of("F d -3 m"), fd1 = Group_Of("F d -3 m:1"), i2 = Group_Of("I 41/a m d"),
                           p2 = Group_Of("P n n n"), r_h = Group_Of("R -3"), p21c = Group_Of("P 21/c");
    const std::vector<std::string> loop_r_h = Operator_Loop(r_h, false);
    const std::vector<std::string> rows_r_h(loop_r_h.begin() + 2, loop_r_h.end());
    struct Case {
        std::vector<std::string> items;
        const SPACE_GROUP_TYPE* group;
    };
    const std::vector<Case> cases{
        {{"_symmetry_space_group_name_H-M 'F d -3 m:2'", "_symmetry_space_group_name_Hall '-F 4vw 2vw 3'"}, &fd2},
        {Join({"_symmetry_space_group_name_H-M 'I 41/a m d:2'", "_symmetry_space_group_name_Hall '-I 4bd 2'"},
              Operator_Loop(i2, true)),
         &i2},
        {{"_space_group_name_H-M_alt 'P n n n :2'"}, &p2},
        {{"_symmetry_space_group_name_H-M 'F d -3 m:1'"}, &fd1},
        {{"_symmetry_space_group_name_H-M 'R -3:H'"}, &r_h},
        // a bare symbol of two origins beside the operators of origin 1 (the
        // origin other programs give it): the operators hold
        {Join({"_symmetry_space_group_name_H-M 'F d -3 m'"}, Operator_Loop(fd1, false)), &fd1},
        // a refused symbol: the Hall symbol, then the operators
        {{"_symmetry_space_group_name_H-M 'F d -3 m:3'", "_symmetry_space_group_name_Hall '-F 4vw 2vw 3'"}, &fd2},
        {Join({"_symmetry_space_group_name_H-M 'Fd-3m'", "_symmetry_space_group_name_Hall 'unknown'"},
              Operator_Loop(fd1, true)),
         &fd1},
        // a refused symbol and a refused Hall symbol: the operators
        {Join({"_symmetry_space_group_name_H-M 'F d -3 m:3'", "_symmetry_space_group_name_Hall 'F 4d 2 3 -1q'"},
              Operator_Loop(fd1, false)),
         &fd1},
        // a bare symbol of two origins beside the Hall symbol of origin 1
        // (formerly origin 2): the Hall symbol holds; a symbol without its
        // blanks (formerly built as the Hall symbol 'P21/C', P 1) beside its
        // Hall symbol, and alone: the setting it names (a bare one of two
        // origins origin 2, as with its blanks)
        {{"_symmetry_space_group_name_H-M 'F d -3 m'", "_symmetry_space_group_name_Hall 'F 4d 2 3 -1d'"}, &fd1},
        {{"_symmetry_space_group_name_H-M 'P21/c'", "_symmetry_space_group_name_Hall '-P 2ybc'"}, &p21c},
        {{"_symmetry_space_group_name_H-M 'P 21/c'", "_symmetry_space_group_name_Hall '-P 2ybc'"}, &p21c},
        {{"_symmetry_space_group_name_H-M 'P21/c'"}, &p21c},
        {{"_symmetry_space_group_name_H-M 'Fd-3m'"}, &fd2},
        {{"_symmetry_space_group_name_H-M 'Fd-3m:2'"}, &fd2},
        {{"_symmetry_space_group_name_H-M 'R-3'"}, &r_h},
        // what the tables name: a number, with its origin; a Hall symbol of
        // the tables
        {{"_symmetry_space_group_name_H-M '227'"}, &fd2},
        {{"_symmetry_space_group_name_H-M '227:1'"}, &fd1},
        {{"_symmetry_space_group_name_H-M '-p 2ybc'"}, &p21c},
        // bare operators under either name (formerly " => No Space
        // Group/No Symmetry information in this file")
        {Operator_Loop(i2, false), &i2},
        {Join({"loop_", "_symmetry_equiv_pos_as_xyz"}, rows_r_h), &r_h},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items[0]);
        const Read r(Join(Join({"data_x", "_cell_length_a 10", "_cell_length_b 10", "_cell_length_c 10"}, c.items),
                          Join({""}, Xyz_Loop)));
        ASSERT_FALSE(io_formats_error) << r.Message();
        EXPECT_EQ(r.group.multip, c.group->multip);
        EXPECT_EQ(Op_Set(r.group), Op_Set(*c.group));
    }
    ASSERT_NE(Op_Set(fd1), Op_Set(fd2));
}

TEST(CifStructure, FailuresLeaveWhatWasRead) {
    {  // no group at all: cell and atoms read, atoms not completed
        const Read r(Join({"data_x", "_cell_length_a 4"}, Xyz_Loop));
        EXPECT_TRUE(io_formats_error);
        EXPECT_EQ(r.Message(), " => No Space Group/No Symmetry information in this file");
        EXPECT_FLOAT_EQ(r.cell.cell[0], 4.0f);
        ASSERT_EQ(r.atoms.num_atoms, 1);
        EXPECT_EQ(r.Atom(1).mult, 0);
        EXPECT_EQ(T(r.Atom(1).u_type), "u_ij");
    }
    // a symbol of CIF's unknown or inapplicable value is none (it was
    // refused as a symbol naming no setting)
    for (const char* none : {"?", ".", "'?'"}) {
        const Read r(Join({"data_x", "_cell_length_a 4", std::string("_symmetry_space_group_name_H-M ") + none},
                          Xyz_Loop));
        EXPECT_TRUE(io_formats_error) << none;
        EXPECT_EQ(r.Message(), " => No Space Group/No Symmetry information in this file") << none;
    }
    {  // a symbol the group builder refuses, and no Hall symbol or operators:
       // its message, atoms not completed
        const Read r(Join({"data_x", "_symmetry_space_group_name_H-M 'P n n n :3'"}, Xyz_Loop));
        EXPECT_TRUE(io_formats_error);
        EXPECT_EQ(r.Message(), " Wrong setting suffix: P n n n :3");
        EXPECT_EQ(r.group.multip, 0);
        EXPECT_EQ(r.Atom(1).mult, 0);
    }
    {  // symbols that name no setting of the tables, alone: refused, named
       // (the builder read them as Hall symbols: 'P2_1/c' and 'P 21/n 21/m
       // 21/a' as groups of the characters they could read, with no error;
       // the refusal named no symbol)
        for (const std::string symbol : {"P2_1/c", "P 21/n 21/m 21/a", "P 2yb (0 0 3)", "P2(1)/c", "14 junk"}) {
            const Read r(Join({"data_x", "_symmetry_space_group_name_H-M '" + symbol + "'"}, Xyz_Loop));
            EXPECT_TRUE(io_formats_error) << symbol;
            EXPECT_EQ(r.Message(), "Error in the provided symbol/number of the space group: " + symbol) << symbol;
            EXPECT_EQ(r.group.multip, 0) << symbol;
            EXPECT_EQ(r.Atom(1).mult, 0) << symbol;
        }
    }
    {  // operators the group builder refuses, no symbol: its message
        const Read r(Join({"data_x", "loop_", "_symmetry_equiv_pos_as_xyz", "'x,y,z'", "'-x,q,z'", ""}, Xyz_Loop));
        EXPECT_TRUE(io_formats_error);
        EXPECT_FALSE(r.Message().empty());
        EXPECT_EQ(r.Atom(1).mult, 0);
    }
    {  // a cell the metrics module refuses
        const Read r(Join({"data_x", "_cell_angle_alpha 150", "_cell_angle_beta 150", "_cell_angle_gamma 150", P1},
                          Xyz_Loop));
        EXPECT_TRUE(io_formats_error);
        EXPECT_EQ(r.Message(), std::string(Cell_Error_Message.Trimmed()));
        EXPECT_NE(r.Message().find("Bad cell parameters"), std::string::npos);
        EXPECT_EQ(r.atoms.num_atoms, 0);
    }
    {  // no fract_z
        const Read r({"data_x", P1, "loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y",
                      "C1 0.1 0.2"});
        EXPECT_TRUE(io_formats_error);
        EXPECT_EQ(r.Message(), " Error reading atoms");
        EXPECT_EQ(r.atoms.num_atoms, 0);
        EXPECT_EQ(r.group.multip, 0);
    }
    {  // an empty file: no atom loop, and no line looked at outside the array
        const Read r({});
        EXPECT_TRUE(io_formats_error);
        EXPECT_EQ(r.Message(), " Error reading atoms");
        EXPECT_EQ(r.atoms.num_atoms, 0);
    }
    {  // the loop reader from a cursor beyond the last line
        Clear_Format_Error();
        const auto lines = Lines(Xyz_Loop);
        int32_t first = 40, n = -1;
        ATOM_LIST_TYPE atoms;
        Read_CIF_Atom_Loops(lines, first, 60, n, atoms);
        EXPECT_TRUE(io_formats_error);
        EXPECT_EQ(std::string(io_formats_message.Trimmed()), " Error reading atoms");
        EXPECT_EQ(n, 0);
    }
}

TEST(CifStructure, OccupancyAndDisplacementCompletion) {
    // P 1 21/c 1: general position (mult 4) and the centre (mult 2)
    const Read r({"data_x", "_cell_length_a 5", "_cell_length_b 6", "_cell_length_c 7", "_cell_angle_beta 100",
                  "_symmetry_space_group_name_H-M 'P 1 21/c 1'", "loop_", "_atom_site_label", "_atom_site_fract_x",
                  "_atom_site_fract_y", "_atom_site_fract_z", "_atom_site_U_iso_or_equiv", "_atom_site_occupancy",
                  "Fe1 0.1 0.2 0.3 0.01 1", "Fe2 0 0 0 0.01 1", "O1 0.3 0.1 0.2 0.02 ?", "O2 0.4 0.1 0.2 0.02 1",
                  "loop_", "_atom_site_aniso_label", "_atom_site_aniso_U_11", "_atom_site_aniso_U_22",
                  "_atom_site_aniso_U_33", "_atom_site_aniso_U_12", "_atom_site_aniso_U_13", "_atom_site_aniso_U_23",
                  "O2 0.01 0.02 0.03 0 0.004 0"});
    ASSERT_FALSE(io_formats_error) << r.Message();
    ASSERT_EQ(r.atoms.num_atoms, 4);
    EXPECT_EQ(r.Atom(1).mult, 4);
    EXPECT_FLOAT_EQ(r.Atom(1).occ, 1.0f);
    EXPECT_EQ(r.Atom(2).mult, 2);
    EXPECT_FLOAT_EQ(r.Atom(2).occ, 0.5f);
    EXPECT_FLOAT_EQ(r.Atom(3).occ, 1.0f);  // "?" reads 0: a full site
    EXPECT_FLOAT_EQ(r.Atom(1).biso, 0.7895683f);
    EXPECT_EQ(T(r.Atom(1).th_type), "isotr");
    const ATOM_TYPE& o2 = r.Atom(4);
    EXPECT_EQ(T(o2.th_type), "aniso");
    EXPECT_EQ(T(o2.u_type), "beta");
    const auto beta = Legacy_Convert_U_Betas({0.01f, 0.02f, 0.03f, 0, 0.004f, 0}, r.cell);
    for (std::size_t k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(o2.u[k], beta[k]) << k;
    EXPECT_FLOAT_EQ(o2.biso, 0.0f);
}

TEST(CifAtomLoops, Columns) {
    // the occupancy in the 8th column after an unused one; species from the type
    const ATOM_LIST_TYPE a = Loops({"loop_", "_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x",
                                    "_atom_site_fract_y", "_atom_site_fract_z", "_atom_site_U_iso_or_equiv",
                                    "_atom_site_adp_type", "_atom_site_occupancy",
                                    "Fe1 Fe3+ 0.1(2) 0.2 0.3 0.01 Uiso 1.0", "O1 O2- 0.4 0.5 0.6 0.02 Uiso 0.5",
                                    "# a comment row", "O2 O2- 0.4 0.5 0.6 0.02 Uiso 0.25", "", "O3 O 0 0 0 0 Uiso 1"});
    ASSERT_FALSE(io_formats_error);
    ASSERT_EQ(a.num_atoms, 3);
    EXPECT_EQ(T(a.atoms(1).sfac_symb), "Fe3+");
    EXPECT_EQ(T(a.atoms(1).chem_symb), "Fe");
    EXPECT_EQ(T(a.atoms(2).sfac_symb), "O2-");
    EXPECT_EQ(T(a.atoms(2).chem_symb), "O");
    EXPECT_FLOAT_EQ(a.atoms(1).x_std[0], 0.2f);
    EXPECT_FLOAT_EQ(a.atoms(2).occ, 0.5f);
    EXPECT_FLOAT_EQ(a.atoms(3).occ, 0.25f);
    EXPECT_FLOAT_EQ(a.atoms(1).biso, 0.7895683f);
    EXPECT_EQ(T(a.atoms(1).u_type), "u_ij");

    // no type column: species from the label; a B column
    const ATOM_LIST_TYPE b = Loops({"loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y",
                                    "_atom_site_fract_z", "_atom_site_B_iso_or_equiv", "O1 0 0 0 1.0(2)",
                                    "Cu12 0.5 0.5 0.5 2.0", "_next_item 1"});
    ASSERT_EQ(b.num_atoms, 2);
    EXPECT_EQ(T(b.atoms(1).chem_symb), "O");
    EXPECT_EQ(T(b.atoms(1).sfac_symb), "O");
    EXPECT_EQ(T(b.atoms(2).chem_symb), "Cu");
    EXPECT_EQ(T(b.atoms(2).sfac_symb), "Cu");
    EXPECT_FLOAT_EQ(b.atoms(1).biso, 1.0f);
    EXPECT_FLOAT_EQ(b.atoms(1).biso_std, 0.2f);
    EXPECT_NEAR(b.atoms(1).u_equiv, 0.0126651f, 1e-7);
    EXPECT_FLOAT_EQ(b.atoms(1).occ, 1.0f);
}

TEST(CifAtomLoops, OccupanciesAndOrderAsInTheFile) {
    auto occ_loop = [](const std::vector<std::string>& rows) {
        return Loops(Join({"loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y",
                           "_atom_site_fract_z", "_atom_site_occupancy"},
                          rows));
    };
    struct Case {
        std::vector<std::string> rows;
        std::vector<std::string> labels;
        std::vector<float> occ;
    };
    const std::vector<Case> cases{
        // every occupancy below 1 (formerly divided by the largest, the
        // full one moved to the front)
        {{"A1 0 0 0 0.25", "B1 0 0 0 0.5"}, {"A1", "B1"}, {0.25f, 0.5f}},
        {{"N1 0 0 0 0.3229", "C2 0 0 0 1.0", "H1 0 0 0 0.5"}, {"N1", "C2", "H1"}, {0.3229f, 1.0f, 0.5f}},
        // above 1 as written; "?" reads 0
        {{"A1 0 0 0 3.10(3)", "B1 0 0 0 ?"}, {"A1", "B1"}, {3.1f, 0.0f}},
    };
    for (const Case& c : cases) {
        const ATOM_LIST_TYPE a = occ_loop(c.rows);
        ASSERT_EQ(a.num_atoms, static_cast<int32_t>(c.labels.size())) << c.rows[0];
        for (int32_t i = 1; i <= a.num_atoms; ++i) {
            EXPECT_EQ(T(a.atoms(i).label), c.labels[static_cast<std::size_t>(i - 1)]) << c.rows[0];
            EXPECT_FLOAT_EQ(a.atoms(i).occ, c.occ[static_cast<std::size_t>(i - 1)]) << c.rows[0];
        }
    }
    {  // a row shorter than the highest column used: the missing word is 0,
       // not the word of the row before
        const ATOM_LIST_TYPE a =
            Loops({"loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z",
                   "_atom_site_calc_flag", "_atom_site_occupancy", "A1 0.1 0.2 0.3 d 1", "B1 0.4 0.5 0.6 d"});
        ASSERT_EQ(a.num_atoms, 2);
        EXPECT_FLOAT_EQ(a.atoms(2).occ, 0.0f);
        EXPECT_FLOAT_EQ(a.atoms(2).x[2], 0.6f);
    }
}

TEST(CifAtomLoops, AnisotropicRows) {
    const std::vector<std::string> sites = {"loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y",
                                            "_atom_site_fract_z", "_atom_site_U_iso_or_equiv",
                                            "C1 0 0 0 0.01", "C1 0.5 0.5 0.5 0.02", "N1 0.2 0.2 0.2 0.03", ""};
    const std::vector<std::string> head = {"loop_", "_atom_site_aniso_label", "_atom_site_aniso_U_11",
                                           "_atom_site_aniso_U_22", "_atom_site_aniso_U_33", "_atom_site_aniso_U_12",
                                           "_atom_site_aniso_U_13", "_atom_site_aniso_U_23"};
    const ATOM_LIST_TYPE a = Loops(Join(Join(sites, head), {"X9 1 1 1 1 1 1", "C1 0.1 0.2 0.3 0.4 0.5 0.6(1)",
                                                            "C1 0.7 0.8 0.9 1.0 1.1 1.2"}));
    ASSERT_EQ(a.num_atoms, 3);
    for (int32_t i = 1; i <= 2; ++i) {
        EXPECT_EQ(T(a.atoms(i).th_type), "aniso") << i;
        EXPECT_FLOAT_EQ(a.atoms(i).biso, 0.0f);
    }
    EXPECT_FLOAT_EQ(a.atoms(1).u[5], 0.6f);
    EXPECT_FLOAT_EQ(a.atoms(1).u_std[5], 0.1f);
    EXPECT_FLOAT_EQ(a.atoms(2).u[0], 0.7f);
    EXPECT_EQ(T(a.atoms(3).th_type), "isotr");  // X9 matched nobody
    EXPECT_FLOAT_EQ(a.atoms(3).u[0], 0.0f);

    // a loop header that runs to the last line: no rows, nothing changed
    const ATOM_LIST_TYPE b = Loops(Join(sites, head));
    EXPECT_EQ(T(b.atoms(1).th_type), "isotr");
    const ATOM_LIST_TYPE c = Loops({"loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y",
                                    "_atom_site_fract_z"});
    EXPECT_FALSE(io_formats_error);
    EXPECT_EQ(c.num_atoms, 0);

    // a large structure with its anisotropic rows in the reverse order, the
    // label of the first two atoms repeated: each row finds its atom at once
    // (a search of every atom for each row took minutes)
    const int n = 20000;
    std::vector<std::string> big = {"loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y",
                                    "_atom_site_fract_z", "A 0.1 0.1 0.1", "A 0.2 0.2 0.2"};
    for (int i = 3; i <= n; ++i) big.push_back("A" + std::to_string(i) + " 0.3 0.3 0.3");
    big.push_back("");
    big.insert(big.end(), head.begin(), head.end());
    for (int i = n; i >= 3; --i) big.push_back("A" + std::to_string(i) + " 0." + std::to_string(i) + " 0 0 0 0 0");
    big.push_back("A 0.01 0 0 0 0 0");
    big.push_back("A 0.02 0 0 0 0 0");
    const ATOM_LIST_TYPE d = Loops(big);
    ASSERT_EQ(d.num_atoms, n);
    for (int i = 1; i <= n; ++i) {
        const ATOM_TYPE& at = d.atoms(i);
        ASSERT_EQ(T(at.th_type), "aniso") << i;
        const float u11 = i == 1 ? 0.01f : i == 2 ? 0.02f : std::stof("0." + std::to_string(i));
        ASSERT_FLOAT_EQ(at.u[0], u11) << i;
    }
}
