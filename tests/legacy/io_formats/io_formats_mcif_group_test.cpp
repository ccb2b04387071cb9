// Magnetic CIF reader, build of the group from the scanned rows: the
// operator rows of both forms with and without moment columns, centrings,
// the operator count check, time inversions that do not read, the cell and
// a refused cell, irreducible representations and propagation vectors.
// The rows are put into the working storage by hand, as the scan leaves
// them.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "legacy/cell_metrics/vtlo_cell_metrics.h"
#include "legacy/io_formats/io_formats_mcif.h"
#include "legacy/io_formats/vtlo_io_formats.h"
#include "runtime/vtlo_text.h"

using namespace vtlo_legacy;
using vtlo_legacy::io_formats_detail::MCIF_SCAN_STATE;

namespace {

// An operator as a comparable key: rotation row by row, translation in
// 24ths modulo 1, time reversal, moment rotation row by row.
using Key = std::tuple<std::array<int, 9>, std::array<int, 3>, int, std::array<int, 9>>;

std::array<int, 9> Rows(const Legacy_Rot& r) {
    std::array<int, 9> a{};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) a[static_cast<std::size_t>(3 * (i - 1) + j - 1)] = r(i, j);
    return a;
}

std::array<int, 9> Rows(const std::string& xyz) {
    Legacy_Rot r{};
    Legacy_Read_Xsym(xyz, 1, r, nullptr, false);
    return Rows(r);
}

Key K(const std::string& xyz, std::array<int, 3> tr24, int t, const std::string& mxyz) {
    return {Rows(xyz), tr24, t, Rows(mxyz)};
}

std::set<Key> Ops(const MAGNETIC_SPACE_GROUP_TYPE& g) {
    std::set<Key> s;
    for (int32_t i = 1; i <= g.sym_op.Size(); ++i) {
        std::array<int, 3> t{};
        for (int c = 0; c < 3; ++c)
            t[static_cast<std::size_t>(c)] =
                ((static_cast<int>(std::lround(g.sym_op(i).tr[static_cast<std::size_t>(c)] * 24)) % 24) + 24) % 24;
        s.insert({Rows(g.sym_op(i).rot), t, static_cast<int>(std::lround(g.msym_op(i).phas)),
                  Rows(g.msym_op(i).rot)});
    }
    return s;
}

std::string Message() { return std::string(vtlo::Trim_Right(io_formats_message.View())); }

// The group built from the scan as the reader builds it: reset and
// initialised, no cell read, the error state cleared.
bool Build(const MCIF_SCAN_STATE& scan, MAGNETIC_SPACE_GROUP_TYPE& g, LEGACY_CELL_TYPE* cell = nullptr) {
    Legacy_Reset_Magnetic_SpaceGroup(g);
    Legacy_Init_Magnetic_SpaceGroup(g);
    Clear_Format_Error();
    LEGACY_CELL_TYPE local;
    return io_formats_detail::Mcif_Build_Group(scan, "dir/some file.mcif  ", cell ? *cell : local, g);
}

MCIF_SCAN_STATE Standard(std::vector<std::string> ops, std::vector<std::string> cent = {}) {
    MCIF_SCAN_STATE s;
    s.op_count_a = static_cast<int32_t>(ops.size());
    s.op_rows = std::move(ops);
    s.cent_count = static_cast<int32_t>(cent.size());
    s.cent_rows = std::move(cent);
    return s;
}

TEST(McifGroup, OperatorRowsWithAndWithoutMomentColumns) {
    struct Case {
        std::vector<std::string> rows;
        std::set<Key> want;
    };
    const std::vector<Case> cases = {
        // no moment column: the moment rotation is det(R) t R
        {{"1 x,y,z,+1", "2 -x,-y,-z,+1"},
         {K("x,y,z", {0, 0, 0}, 1, "x,y,z"), K("-x,-y,-z", {0, 0, 0}, 1, "x,y,z")}},
        {{"1 x,y,z,+1", "3 -x,y+1/2,-z,-1"},
         {K("x,y,z", {0, 0, 0}, 1, "x,y,z"), K("-x,y,-z", {0, 12, 0}, -1, "x,-y,z")}},
        // a moment column is read as written
        {{"1 x,y,z,+1 mx,my,mz", "2 -x,-y,z+1/2,-1 mx,my,-mz", "  3   x,-y,z,+1   -mx,my,-mz  "},
         {K("x,y,z", {0, 0, 0}, 1, "x,y,z"), K("-x,-y,z", {0, 0, 12}, -1, "x,y,-z"),
          K("x,-y,z", {0, 0, 0}, 1, "-x,y,-z")}},
    };
    for (const Case& c : cases) {
        MAGNETIC_SPACE_GROUP_TYPE g;
        ASSERT_TRUE(Build(Standard(c.rows), g)) << Message();
        EXPECT_FALSE(io_formats_error);
        EXPECT_EQ(g.multiplicity, static_cast<int32_t>(c.rows.size()));
        EXPECT_EQ(Ops(g), c.want) << c.rows[1];
    }
    // the identity's moment text
    MAGNETIC_SPACE_GROUP_TYPE g;
    ASSERT_TRUE(Build(Standard({"1 x,y,z,+1", "2 -x,-y,-z,+1"}), g));
    EXPECT_EQ(g.msymop_symbol(1).Trimmed(), "mx,my,mz");
    EXPECT_EQ(g.symop_symbol(1).Trimmed(), "x,y,z");
}

TEST(McifGroup, CentringRowsMultiplyTheOperators) {
    MAGNETIC_SPACE_GROUP_TYPE g;
    ASSERT_TRUE(Build(Standard({"1 x,y,z,+1", "2 -x,-y+1/2,z,-1"}, {"1 x,y,z,+1", "2 x+1/2,y+1/2,z,-1"}), g))
        << Message();
    EXPECT_EQ(g.multiplicity, 4);
    EXPECT_EQ(Ops(g), (std::set<Key>{K("x,y,z", {0, 0, 0}, 1, "x,y,z"), K("-x,-y,z", {0, 12, 0}, -1, "x,y,-z"),
                                     K("x,y,z", {12, 12, 0}, -1, "-x,-y,-z"),
                                     K("-x,-y,z", {12, 0, 0}, 1, "-x,-y,z")}));
    // a centring loop holding the identity row alone adds nothing
    for (const std::vector<std::string>& cent :
         {std::vector<std::string>{"1 x,y,z,+1"}, std::vector<std::string>{"1 x,y,z,+1 mx,my,mz"}}) {
        MAGNETIC_SPACE_GROUP_TYPE h;
        ASSERT_TRUE(Build(Standard({"1 x,y,z,+1", "2 -x,-y,-z,-1"}, cent), h)) << Message();
        EXPECT_EQ(h.multiplicity, 2);
        EXPECT_EQ(Ops(h), (std::set<Key>{K("x,y,z", {0, 0, 0}, 1, "x,y,z"),
                                         K("-x,-y,-z", {0, 0, 0}, -1, "-x,-y,-z")}));
    }
}

TEST(McifGroup, BothOperatorFamiliesTakeTheRowsReadLast) {
    // op_rows holds the rows of the loop read last (two rows, family b);
    // family a announced three
    MCIF_SCAN_STATE s = Standard({"1 x,y,z,+1", "2 -x,-y,-z,-1"});
    s.op_count_a = 3;
    s.op_count_b = 2;
    MAGNETIC_SPACE_GROUP_TYPE g;
    ASSERT_TRUE(Build(s, g)) << Message();
    EXPECT_EQ(g.multiplicity, 2);
    s.op_count_a = 0;
    ASSERT_TRUE(Build(s, g)) << Message();
    EXPECT_EQ(g.multiplicity, 2);
}

TEST(McifGroup, FourColumnForm) {
    MCIF_SCAN_STATE s = Standard({"1 x,y,z mx,my,mz +1", "2 -x,-y,z+1/2 mx,my,-mz -1"},
                                 {"1 x,y,z,+1", "2 x+1/2,y+1/2,z,+1"});
    s.four_column_ops = true;
    MAGNETIC_SPACE_GROUP_TYPE g;
    ASSERT_TRUE(Build(s, g)) << Message();
    // the centring rows are not applied in this form
    EXPECT_EQ(g.multiplicity, 2);
    EXPECT_EQ(Ops(g), (std::set<Key>{K("x,y,z", {0, 0, 0}, 1, "x,y,z"), K("-x,-y,z", {0, 0, 12}, -1, "x,y,-z")}));
}

TEST(McifGroup, Failures) {
    struct Case {
        const char* what;
        MCIF_SCAN_STATE scan;
        std::string message;
    };
    MCIF_SCAN_STATE four_b = Standard({"1 x,y,z mx,my,mz +1"});
    four_b.four_column_ops = true;
    four_b.op_count_b = four_b.op_count_a;
    four_b.op_count_a = 0;
    MCIF_SCAN_STATE four_t = Standard({"1 x,y,z mx,my,mz +1", "2 -x,-y,-z mx,my,mz"});
    four_t.four_column_ops = true;
    MCIF_SCAN_STATE short_rows = Standard({"1 x,y,z,+1"});
    short_rows.op_count_a = 2;  // a row announced that the table does not hold
    const std::vector<Case> cases = {
        {"no operator", Standard({}), " No symmetry operators have been provided in the MCIF file dir/some file.mcif"},
        {"four columns, only the other family", four_b,
         " No symmetry operators have been provided in the MCIF file dir/some file.mcif"},
        {"no time inversion", Standard({"1 x,y,z"}), " Error reading the time inversion in line: 1 x,y,z"},
        {"time inversion not a number", Standard({"1 x,y,z,+1", "2 -x,-y,-z,a mx,my,mz   "}),
         " Error reading the time inversion in line: 2 -x,-y,-z,a mx,my,mz"},
        {"time inversion not +1 or -1", Standard({"1 x,y,z,+1", "2 -x,-y,-z,2147483647"}),
         " Error reading the time inversion in line: 2 -x,-y,-z,2147483647"},
        {"centring time inversion 0", Standard({"1 x,y,z,+1"}, {"1 x,y,z,+1", "2 x+1/2,y+1/2,z,0"}),
         " Error reading the time inversion in line: 2 x+1/2,y+1/2,z,0"},
        {"centring row", Standard({"1 x,y,z,+1"}, {"1 x,y,z,+1", "2 x+1/2,y+1/2,z"}),
         " Error reading the time inversion in line: 2 x+1/2,y+1/2,z"},
        {"four columns, no time inversion", four_t,
         " Error reading the time inversion in line: 2 -x,-y,-z mx,my,mz"},
        {"missing row", short_rows, " Error reading the time inversion in line:"},
        {"no identity", Standard({"1 -x,-y,-z,+1", "2 x,y,z+1/2,+1"}),
         "The identity operator is not provided in the mCIF file"},
    };
    for (const Case& c : cases) {
        MAGNETIC_SPACE_GROUP_TYPE g;
        EXPECT_FALSE(Build(c.scan, g)) << c.what;
        EXPECT_TRUE(io_formats_error) << c.what;
        EXPECT_EQ(Message(), c.message) << c.what;
    }
    // a count the completion does not recover ends the build before the
    // representations and vectors
    MCIF_SCAN_STATE missing = Standard({"1 x,y,z,+1", "2 x+1/2,y+1/2,z,+1", "3 -x,-y,z,+1"});
    missing.irrep_columns = {1, 2, 0, 0, 0, 0, 0};
    missing.irrep_rows = {"mGM1 1"};
    missing.irrep_count = 1;
    missing.kvec_rows = {"k1 0 0 0"};
    missing.kvec_count = 1;
    MAGNETIC_SPACE_GROUP_TYPE h;
    EXPECT_FALSE(Build(missing, h));
    EXPECT_EQ(Message(), " Warning! Multip=   3 Calculated Multip:    4");
    EXPECT_EQ(h.num_irreps, 0);
    EXPECT_FALSE(h.kvec.Allocated());

    // a failed row leaves the rows before it
    MAGNETIC_SPACE_GROUP_TYPE g;
    ASSERT_FALSE(Build(Standard({"1 x,y,z,+1", "2 -x,y,-z,-1", "3 x,y,-z,?"}), g));
    ASSERT_EQ(g.sym_op.Size(), 3);
    EXPECT_EQ(Rows(g.sym_op(2).rot), Rows("-x,y,-z"));
    EXPECT_EQ(g.msym_op(2).phas, -1.0f);
    EXPECT_TRUE(g.symop_symbol(3).Blank());
}

TEST(McifGroup, TooManyOperatorsAreRefusedBeforeAllocating) {
    MCIF_SCAN_STATE s = Standard({"1 x,y,z,+1"});
    s.op_count_a = 5000;
    s.cent_count = 5000;
    MAGNETIC_SPACE_GROUP_TYPE g;
    EXPECT_FALSE(Build(s, g));
    EXPECT_EQ(Message(), " The MCIF file gives more symmetry operators than can be held: 25000000");
    EXPECT_FALSE(g.sym_op.Allocated());
}

// The 48 signed permutations of x, y, z (the rotations of m-3m) as operator
// rows "id xyz,+1", the identity first.
std::vector<std::string> Cubic_Rows() {
    std::vector<std::string> rows;
    const std::array<std::array<int, 3>, 6> perms = {{{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}}};
    for (const auto& p : perms)
        for (int signs = 0; signs < 8; ++signs) {
            std::string xyz;
            for (int c = 0; c < 3; ++c) {
                if (c > 0) xyz += ",";
                if (signs & (1 << c)) xyz += "-";
                xyz += "xyz"[p[static_cast<std::size_t>(c)]];
            }
            rows.push_back(std::to_string(rows.size() + 1) + " " + xyz + ",+1");
        }
    return rows;
}

TEST(McifGroup, LargeGroupsCompleteAndHostileListsAreRefusedQuickly) {
    // P m -3 m in a 4x4x4 cell: 48 rotations times 64 centrings, the largest
    // list a file may give, rebuilt as 24 operators, -1 at the origin and the
    // 64 lattice translations.
    std::vector<std::string> cent;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                cent.push_back(std::to_string(cent.size() + 1) + " x+" + std::to_string(i) + "/4,y+" +
                               std::to_string(j) + "/4,z+" + std::to_string(k) + "/4,+1");
    MAGNETIC_SPACE_GROUP_TYPE g;
    ASSERT_TRUE(Build(Standard(Cubic_Rows(), cent), g)) << Message();
    EXPECT_EQ(g.multiplicity, 3072);
    EXPECT_EQ(g.num_lattice, 64);
    EXPECT_EQ(g.num_anti_lattice, 0);
    EXPECT_EQ(g.num_ops, 24);
    EXPECT_EQ(g.centred, 2);
    EXPECT_EQ(g.magnetic_type, 1);
    EXPECT_EQ(Ops(g).size(), 3072u);

    struct Case {
        const char* what;
        MCIF_SCAN_STATE scan;
        std::string message;
    };
    // Half the rows pure translations, half one rotation at translations
    // none of them relates: every pair of the second half would be tested
    // against every translation.
    auto unrelated = [](int n) {
        std::vector<std::string> rows = {"1 x,y,z,+1"};
        for (int i = 1; i < n / 2; ++i) rows.push_back("0 x+" + std::to_string(i) + "/9973,y,z,+1");
        for (int i = 0; i < n / 2; ++i)
            rows.push_back("0 -x+" + std::to_string(i) + "/9967,y+" + std::to_string(i) + "/9949,z,+1");
        return rows;
    };
    MCIF_SCAN_STATE four = Standard(std::vector<std::string>(3073, "1 x,y,z mx,my,mz +1"));
    four.four_column_ops = true;
    const std::vector<Case> cases = {
        {"rows times centrings over the limit", Standard(std::vector<std::string>(1000, "1 x,y,z,+1"),
                                                         std::vector<std::string>(1000, "1 x,y,z,+1")),
         " The MCIF file gives more symmetry operators than can be held: 1000000"},
        {"one row more than the limit", Standard(std::vector<std::string>(3073, "1 x,y,z,+1")),
         " The MCIF file gives more symmetry operators than can be held: 3073"},
        {"four-column rows over the limit", four,
         " The MCIF file gives more symmetry operators than can be held: 3073"},
        {"pairs of unrelated operators", Standard(unrelated(3072)),
         " Too many operators to complete the magnetic group: 3072"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(Build(c.scan, g));
        EXPECT_EQ(Message(), c.message);
    }
}

TEST(McifGroup, CellFromTheScanAndARefusedCell) {
    MCIF_SCAN_STATE s = Standard({"1 x,y,z,+1"});
    s.cell_values = {5.4321f, 6.0f, 7.0f, 90.0f, 100.5f, 0.0f};
    s.cell_sus = {0.0003f, 0.0f, 0.01f, 0.0f, 0.2f, 0.0f};
    MAGNETIC_SPACE_GROUP_TYPE g;
    LEGACY_CELL_TYPE cell;
    // not given: the cell is left as passed
    cell.cell = {1.0f, 2.0f, 3.0f};
    ASSERT_TRUE(Build(s, g, &cell));
    EXPECT_EQ(cell.cell, (Legacy_Cell_Vec3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(cell.vol, 0.0f);

    auto build_given = [&](const MCIF_SCAN_STATE& scan) {
        Legacy_Reset_Magnetic_SpaceGroup(g);
        Legacy_Init_Magnetic_SpaceGroup(g);
        g.cell_given = true;
        Clear_Format_Error();
        return io_formats_detail::Mcif_Build_Group(scan, "x.mcif", cell, g);
    };
    ASSERT_TRUE(build_given(s)) << Message();
    EXPECT_EQ(cell.cell, (Legacy_Cell_Vec3{5.4321f, 6.0f, 7.0f}));
    EXPECT_EQ(cell.ang, (Legacy_Cell_Vec3{90.0f, 100.5f, 90.0f}));  // a zero angle is 90
    EXPECT_EQ(cell.scell, (Legacy_Cell_Vec3{0.0003f, 0.0f, 0.01f}));
    EXPECT_EQ(cell.sang, (Legacy_Cell_Vec3{0.0f, 0.2f, 0.0f}));
    const double beta = 100.5 * M_PI / 180.0;
    EXPECT_NEAR(cell.vol, 5.4321 * 6.0 * 7.0 * std::sin(beta), 1e-3);

    // only a given: b and c are 0 and the cell is refused with the cell
    // module's message; no operator is read after it
    MCIF_SCAN_STATE only_a = s;
    only_a.cell_values = {5.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_FALSE(build_given(only_a));
    EXPECT_TRUE(io_formats_error);
    EXPECT_EQ(Message(), std::string(vtlo::Trim_Right(Cell_Error_Message.View())));
    EXPECT_FALSE(Message().empty());
    EXPECT_FALSE(g.sym_op.Allocated());
}

TEST(McifGroup, IrreducibleRepresentations) {
    MCIF_SCAN_STATE s = Standard({"1 x,y,z,+1"});
    // id, dimension, small dimension, direction type, action, modes number, presence
    s.irrep_columns = {1, 2, 3, 4, 5, 6, 7};
    s.irrep_rows = {"mGM1+ 1 1 ? primary 2 yes", "mX2 2 ? (a,0) secondary x", "mZ1 4"};
    s.irrep_count = 3;
    MAGNETIC_SPACE_GROUP_TYPE g;
    ASSERT_TRUE(Build(s, g)) << Message();
    ASSERT_EQ(g.num_irreps, 3);
    EXPECT_EQ(g.irrep_id(1).Trimmed(), "mGM1+");
    EXPECT_EQ((std::array<int32_t, 3>{g.irrep_dim(1), g.small_irrep_dim(1), g.irrep_modes_number(1)}),
              (std::array<int32_t, 3>{1, 1, 2}));
    EXPECT_EQ(g.irrep_direction(1).Trimmed(), "?");
    EXPECT_EQ(g.irrep_action(1).Trimmed(), "primary");
    // unreadable numbers read 0; words missing from a short row are blank or 0
    EXPECT_EQ((std::array<int32_t, 3>{g.irrep_dim(2), g.small_irrep_dim(2), g.irrep_modes_number(2)}),
              (std::array<int32_t, 3>{2, 0, 0}));
    EXPECT_EQ(g.irrep_direction(2).Trimmed(), "(a,0)");
    EXPECT_EQ(g.irrep_dim(3), 4);
    EXPECT_TRUE(g.irrep_action(3).Blank());

    // columns in another order: the direction and action are not given
    s.irrep_columns = {1, 3, 2, 0, 0, 4, 0};
    s.irrep_rows = {"mM3 2 4 7"};
    s.irrep_count = 1;
    ASSERT_TRUE(Build(s, g));
    EXPECT_EQ((std::array<int32_t, 3>{g.irrep_dim(1), g.small_irrep_dim(1), g.irrep_modes_number(1)}),
              (std::array<int32_t, 3>{4, 2, 7}));
    EXPECT_TRUE(g.irrep_direction(1).Blank());

    // an id of "?" means none are described
    s.irrep_columns = {1, 2, 3, 4, 5, 6, 7};
    s.irrep_rows = {"? ? ? ? ? ? ?", "mX1 1 1 a b 1 y"};
    s.irrep_count = 2;
    ASSERT_TRUE(Build(s, g));
    EXPECT_EQ(g.num_irreps, 0);
    s.irrep_count = 0;
    s.irrep_rows.clear();
    ASSERT_TRUE(Build(s, g));
    EXPECT_EQ(g.num_irreps, 0);
}

TEST(McifGroup, PropagationVectors) {
    struct Case {
        std::string row;
        bool kxkykz;
        std::string label;
        std::array<float, 3> k;
    };
    const std::vector<Case> cases = {
        {"k1 0 1/2 0", false, "k1", {0.0f, 0.5f, 0.0f}},
        {"k1 0 0 1/2", false, "k1", {0.0f, 0.0f, 0.5f}},
        {"k1  0  0  1/2  ", false, "k1", {0.0f, 0.0f, 0.5f}},  // runs of blanks separate
        {"k2 0.25, -1/3, 0", false, "k2", {0.25f, -1.0f / 3.0f, 0.0f}},
        {"k3 1/2 1/2", false, "k3", {0.5f, 0.5f, 0.0f}},  // a missing component reads 0
        {"k1 [0,0,1/2]", true, "k1", {0.0f, 0.0f, 0.5f}},
        {"k1   [1/2, 0,  -1/4]", true, "k1", {0.5f, 0.0f, -0.25f}},
        {"k4 '0.1,0.2,0.3'", true, "k4", {0.1f, 0.2f, 0.3f}},
        {"k5 [0,,1/2]", true, "k5", {0.0f, 0.0f, 0.5f}},  // an empty component reads 0
        {"k6 [1 0 1/2]", true, "k6", {1.0f, 0.0f, 0.5f}},
        {"a_very_long_vector_label 1 2 3", false, "a_very_long_vector_label", {1.0f, 2.0f, 3.0f}},
        // an exponent read whole (its sign split the component: 1e-1 read -1)
        {"k7 0 0 1e-1", false, "k7", {0.0f, 0.0f, 0.1f}},
        {"k8 [2.5E-1,0,-1d-2]", true, "k8", {0.25f, 0.0f, -0.01f}},
    };
    for (const Case& c : cases) {
        MCIF_SCAN_STATE s = Standard({"1 x,y,z,+1"});
        s.kvec_rows = {"k0 0 0 0", c.row};
        s.kvec_count = 2;
        s.kxkykz_form = c.kxkykz;
        MAGNETIC_SPACE_GROUP_TYPE g;
        ASSERT_TRUE(Build(s, g)) << Message();
        ASSERT_EQ(g.num_kvec, 2);
        ASSERT_EQ(g.kvec.Cols(), 2);
        EXPECT_EQ(g.kvec_label(2).Trimmed(), c.label.substr(0, 15)) << c.row;
        for (int j = 1; j <= 3; ++j)
            EXPECT_NEAR(g.kvec(j, 2), c.k[static_cast<std::size_t>(j - 1)], 1e-6) << c.row << " component " << j;
    }
}

}  // namespace
