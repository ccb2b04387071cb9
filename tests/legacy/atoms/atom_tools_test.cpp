// Tensor constraints at a site, peaks merged into an atom list, the atom
// listing and the extended atom records.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "legacy/atoms/vtlo_atom_typedef.h"
#include "legacy/runtime/vtlo_units.h"
#include "runtime/vtlo_format.h"
#include "tests/support/temp_dir.h"

using namespace vtlo_legacy;

namespace {

// A group from operator texts, the identity first; numops the number given.
SPACE_GROUP_TYPE Group_Of(const std::vector<std::string>& ops) {
    // The operators go in as given: ops counts from 0 and symop from 1, so text k - 1 fills
    // operator k. An inversion is listed like any other operator, as in the P -1 group of the peak
    // tests, and centred stays 1, so numops and multip agree.
    SPACE_GROUP_TYPE g;
    g.multip = static_cast<int32_t>(ops.size());
    g.numops = g.multip;
    g.centred = 1;
    g.num_lat = 1;
    g.symop.Allocate(g.multip);
    for (int32_t k = 1; k <= g.multip; ++k) {
        Legacy_Tr tr{};
        Legacy_Read_Xsym(ops[static_cast<std::size_t>(k - 1)], 1, g.symop(k).rot, &tr);
        g.symop(k).tr = tr;
    }
    // One column, to match num_lat = 1; a group built here has no centring vectors.
    g.lat_tr.Allocate(3, 1);
    return g;
}

// Lines written on a unit by fn.
template <class F>
std::vector<std::string> Listing(F fn) {
    // The directory is removed with dir at the end of the function, so the lines are read into
    // memory before it returns.
    test_support::Temp_Dir dir("atom_tools_");
    const std::string path = (dir.path / "out.txt").string();
    int32_t unit = -1;
    // An EXPECT and not an ASSERT: the ASSERT macros return without a value, which a function
    // returning a vector can't do.
    EXPECT_TRUE(vtlo::Open_Free_Unit(path, vtlo::Unit_Action::Overwrite, unit).ok());
    fn(unit);
    // Closed before the file is read back, so that nothing the unit still buffers is missing from
    // the result.
    vtlo::Close_Unit(unit);
    std::ifstream in(path);
    std::vector<std::string> out;
    // getline drops the line end, so a blank line of the listing comes back as an empty string and
    // still counts in size().
    for (std::string s; std::getline(in, s);) out.push_back(s);
    return out;
}

// One site symmetry and what it must do to a tensor. The six components stand in the order 11, 22,
// 33, 12, 13, 23 throughout.
struct Tensor_Case {
    const char* name;
    std::vector<int32_t> site_ops;  // operators of the group fixing the site
    // One character per component: equal letters are tied to the first component with that letter,
    // 0 is fixed at zero. In "aaca00" components 22 and 12 both follow 11.
    const char* pattern;
    std::array<float, 6> multipliers;
    std::array<int32_t, 6> codes;  // from n_code 10, no codes on entry
};

// The tests refer to these operators by place, counted from 1, so the order must not change: 1 to
// 4 are the identity and the twofolds along z, y and x, and 5 and 9 are the two rotations about
// the body diagonal.
const std::vector<std::string> Cubic_23 = {"x,y,z",  "-x,-y,z", "-x,y,-z", "x,-y,-z", "z,x,y",  "z,-x,-y",
                                           "-z,-x,y", "-z,x,-y", "y,z,x",   "-y,z,-x", "y,-z,-x", "-y,-z,x"};
// Operators 1 to 3 are the identity and the threefold rotations about z; 4 to 6 reverse z and are
// the twofolds across it. The two hexagonal cases take the first three and then all six.
const std::vector<std::string> Hexagonal_321 = {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "y,x,-z", "x-y,-y,-z", "-x,-x+y,-z"};

}  // namespace

// Each case hands over the list of site operators itself. The values, codes and multipliers are
// changed in place and the pattern letters are read from the listing, so one call is checked
// against all four.
TEST(TensorConstraints, PatternsOfTheSiteSymmetry) {
    const SPACE_GROUP_TYPE cubic = Group_Of(Cubic_23);
    const SPACE_GROUP_TYPE hexa = Group_Of(Hexagonal_321);
    const std::vector<std::pair<Tensor_Case, const SPACE_GROUP_TYPE*>> cases = {
        {{"identity only", {1}, "abcdef", {1, 1, 1, 1, 1, 1}, {11, 12, 13, 14, 15, 16}}, &cubic},
        {{"cubic 23", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, "aaa000", {1, 1, 1, 0, 0, 0}, {11, 11, 11, 0, 0, 0}},
         &cubic},
        {{"threefold on the diagonal", {1, 5, 9}, "aaaddd", {1, 1, 1, 1, 1, 1}, {11, 11, 11, 14, 14, 14}}, &cubic},
        {{"twofold along z", {1, 2}, "abcd00", {1, 1, 1, 1, 0, 0}, {11, 12, 13, 14, 0, 0}}, &cubic},
        {{"hexagonal threefold", {1, 2, 3}, "aaca00", {1, 1, 1, 0.5f, 0, 0}, {11, 11, 13, 11, 0, 0}}, &hexa},
        {{"hexagonal 32", {1, 2, 3, 4, 5, 6}, "aaca00", {1, 1, 1, 0.5f, 0, 0}, {11, 11, 13, 11, 0, 0}}, &hexa},
    };
    for (const auto& [c, g] : cases) {
        SCOPED_TRACE(c.name);
        // Six different values, so that a component tied to the wrong source gives a wrong number.
        std::array<float, 6> val{0.11f, 0.13f, 0.17f, 0.019f, 0.023f, 0.029f};
        // The call overwrites val, and the expected values below need the sources as they were.
        const std::array<float, 6> before = val;
        std::array<int32_t, 6> codes{};
        std::array<float, 6> mult{1, 1, 1, 1, 1, 1};
        // Starting at 10 makes the fresh codes 11 to 16, so code minus 11 is the index of the
        // component that first received it.
        int32_t n_code = 10;
        const int32_t n = static_cast<int32_t>(c.site_ops.size());
        const auto lines = Listing([&](int32_t unit) {
            // The point 0.1, 0.2, 0.3 is a general position in both groups, so the ties must come
            // from the operator list passed here and not from the position.
            Legacy_Tensor_Constraint_Codes({0.1f, 0.2f, 0.3f}, val, *g, n_code, codes, mult, &n, c.site_ops, &unit);
        });
        // Fatal, since lines[1] is indexed next.
        ASSERT_EQ(lines.size(), 6u);
        std::string letters;
        // The listing puts a blank after each letter: "aaca00" becomes "a a c a 0 0 ", twelve
        // characters. They begin at offset 29, after 5 blanks, the 22 characters of "Codes and
        // multipliers:" and 2 more blanks.
        for (const char* p = c.pattern; *p; ++p) letters += std::string(1, *p) + " ";
        EXPECT_EQ(lines[1].substr(29, 12), letters);
        EXPECT_EQ(n_code, 16);  // six fresh codes, whatever ties follow
        EXPECT_EQ(codes, c.codes);
        EXPECT_EQ(mult, c.multipliers);
        for (std::size_t k = 0; k < 6; ++k) {
            // a tied component takes m times its source, a fixed one 0
            const std::size_t src = c.codes[k] == 0 ? k : static_cast<std::size_t>(c.codes[k] - 11);
            // For the hexagonal threefold, component 12 has code 11 and so source 0; with
            // multiplier 0.5 it must become 0.5 * 0.11 = 0.055.
            const float want = c.codes[k] == 0 ? 0.0f : c.multipliers[k] * before[src];
            EXPECT_FLOAT_EQ(val[k], want) << "component " << k;
        }
    }
}

TEST(TensorConstraints, StabiliserOfTheGroupAndCodesKept) {
    // Without a site list the stabiliser of x is used: the origin of P 2 3.
    const SPACE_GROUP_TYPE cubic = Group_Of(Cubic_23);
    // The diagonal values differ, so the equal values expected afterwards show that 22 and 33 were
    // overwritten from 11.
    std::array<float, 6> val{0.3f, 0.1f, 0.2f, 0.05f, 0.06f, 0.07f};
    // Components 11 and 12 come in with codes 4 and 7, and n_code is 7, the highest in use, so
    // fresh codes start at 8.
    std::array<int32_t, 6> codes{4, 0, 0, 7, 0, 0};
    std::array<float, 6> mult{1, 0, 1, 1, 1, 1};
    int32_t n_code = 7;
    // With no list, count or unit given, the operators fixing the point have to be found from the
    // group. All twelve leave the origin in place, which gives the aaa000 pattern of the cubic 23
    // case above.
    Legacy_Tensor_Constraint_Codes({0, 0, 0}, val, cubic, n_code, codes, mult);
    // 11 keeps code 4; 22 had no code and multiplier 0 (no fresh code) and is
    // tied to 11; 33 takes 8, 13 and 23 take 9 and 10 before being fixed.
    EXPECT_EQ(n_code, 10);
    // Component 12 loses the code 7 it came in with, because the symmetry fixes it at zero. Codes
    // 8, 9 and 10 are used up as well without appearing here.
    EXPECT_EQ(codes, (std::array<int32_t, 6>{4, 4, 4, 0, 0, 0}));
    EXPECT_EQ(val, (std::array<float, 6>{0.3f, 0.3f, 0.3f, 0, 0, 0}));

    // A general position: abcdef, values kept, fresh codes after n_code.
    val = {0.3f, 0.1f, 0.2f, 0.05f, 0.06f, 0.07f};
    codes = {};
    // The multiplier 0.005 on component 23 is small enough to count as none: no code is given out
    // for it, so n_code stops at 5 and its code stays 0. The multiplier still comes back as 1,
    // since the pattern is a free component.
    mult = {1, 1, 1, 1, 1, 0.005f};
    n_code = 0;
    Legacy_Tensor_Constraint_Codes({0.11f, 0.23f, 0.37f}, val, cubic, n_code, codes, mult);
    EXPECT_EQ(n_code, 5);
    EXPECT_EQ(codes, (std::array<int32_t, 6>{1, 2, 3, 4, 5, 0}));
    EXPECT_EQ(mult, (std::array<float, 6>{1, 1, 1, 1, 1, 1}));
}

TEST(TensorConstraints, Listing) {
    const SPACE_GROUP_TYPE cubic = Group_Of(Cubic_23);
    std::array<float, 6> val{};
    std::array<int32_t, 6> codes{};
    std::array<float, 6> mult{1, 1, 1, 1, 1, 1};
    int32_t n_code = 0;
    // The identity and the two rotations about the body diagonal, on which the point 0.1, 0.1, 0.1
    // lies.
    const std::vector<int32_t> ops = {1, 5, 9};
    const int32_t n = 3;
    const auto lines = Listing([&](int32_t unit) {
        Legacy_Tensor_Constraint_Codes({0.1f, 0.1f, 0.1f}, val, cubic, n_code, codes, mult, &n, ops, &unit);
    });
    ASSERT_EQ(lines.size(), 6u);
    // Codes 1 to 6 are given out first. Then 22 and 33 take code 1 from 11, and 13 and 23 take
    // code 4 from 12, so 2, 3, 5 and 6 don't show.
    EXPECT_EQ(lines[0], "     Codes on TensVal       :      1    1    1    4    4    4");
    EXPECT_EQ(lines[1], "     Codes and multipliers:  a a a d d d   1.000  1.000  1.000  1.000  1.000  1.000");
    EXPECT_EQ(lines[2], "     Tensor_TOT matrix:  ");
    // T0 summed over the three cyclic permutations: 41 on the diagonal, 15 off it
    EXPECT_EQ(lines[3], std::string(22, ' ') + "     41.0000     15.0000     15.0000");
    EXPECT_EQ(lines[5], std::string(22, ' ') + "     15.0000     15.0000     41.0000");
}

// ---- peaks ----

namespace {

// The symbol is just the first two characters of the label, so "Fe1" gives "Fe" but "O1" gives
// "O1", which is what the expected texts below contain. The multiplicity is not set here.
ATOM_LIST_TYPE Atom_List(const std::vector<std::pair<std::string, Legacy_Tr>>& atoms) {
    ATOM_LIST_TYPE list;
    Legacy_Allocate_Atom_List(static_cast<int32_t>(atoms.size()), list);
    for (std::size_t k = 0; k < atoms.size(); ++k) {
        ATOM_TYPE& a = list.atoms(static_cast<int32_t>(k + 1));
        a.label = atoms[k].first;
        a.chem_symb = atoms[k].first.substr(0, 2);
        a.x = atoms[k].second;
        a.occ = 1;
    }
    return list;
}

// One column per peak: rows 1 to 3 are the coordinates and row 4 the value that a new atom gets as
// its occupancy. An empty list gives a matrix of no columns.
vtlo::Col_Matrix<float> Peaks(const std::vector<std::array<float, 4>>& p) {
    vtlo::Col_Matrix<float> m(4, static_cast<int>(p.size()), 0.0f);
    for (std::size_t j = 0; j < p.size(); ++j)
        for (int i = 0; i < 4; ++i) m(i + 1, static_cast<int>(j + 1)) = p[j][static_cast<std::size_t>(i)];
    return m;
}

// The label is trimmed but the symbol keeps its full width, so an atom tagged by peak 1 reads "O1|
// 1", with the blank before the digit.
std::vector<std::string> Labels_And_Symbols(const ATOM_LIST_TYPE& l) {
    std::vector<std::string> out;
    for (int32_t k = 1; k <= l.num_atoms; ++k)
        out.push_back(std::string(l.atoms(k).label.Trimmed()) + "|" + l.atoms(k).chem_symb.Str());
    return out;
}

}  // namespace

// The expected lists pin down both order and naming. An atom on a peak moves to the front with the
// peak number as its symbol, the other atoms follow unchanged, and the peaks left over become
// atoms named after their place in the merged list: a single free peak after two atoms is Pk_3,
// not Pk_1.
TEST(MergePeaks, AtomsOnPeaksFirstThenTheRestThenNewAtoms) {
    LEGACY_CELL_TYPE cell;
    // Edges of 8 make the limit case exact: 0.53125 - 0.5 = 0.03125 has no rounding in binary, and
    // 8 * 0.03125 is exactly 0.25. That peak must still count as lying on O1, so the limit is
    // inclusive.
    Legacy_Set_Crystal_Cell({8, 8, 8}, {90, 90, 90}, cell);
    const SPACE_GROUP_TYPE p1bar = Group_Of({"x,y,z", "-x,-y,-z"});
    const ATOM_LIST_TYPE two = Atom_List({{"Fe1", {0.1f, 0.1f, 0.1f}}, {"O1", {0.5f, 0.25f, 0.25f}}});
    struct Case {
        const char* name;
        std::vector<std::array<float, 4>> peaks;
        std::vector<std::string> want;
    };
    // In the last case "highest" means the peak number, since all three peaks have the same fourth
    // value. Peaks 1 and 3 are both 8 * 0.01 = 0.08 angstrom from O1; the tag is 3, and peaks 1
    // and 2 are added as Pk_3 and Pk_4.
    const std::vector<Case> cases = {
        {"no peaks", {}, {"Fe1|Fe", "O1|O1"}},
        // 0.2 angstrom from O1 through the inversion
        {"one peak on the second atom", {{-0.525f, -0.25f, -0.25f, 3}}, {"O1| 1", "Fe1|Fe"}},
        {"a peak at exactly 0.25 angstrom", {{0.53125f, 0.25f, 0.25f, 3}}, {"O1| 1", "Fe1|Fe"}},
        {"a peak on neither", {{0.3f, 0.3f, 0.3f, 2}}, {"Fe1|Fe", "O1|O1", "Pk_3|**"}},
        // O1 lies within 0.25 angstrom of peaks 1 and 3: tagged 3, peak 1 is new
        {"the highest peak wins",
         {{0.51f, 0.25f, 0.25f, 1}, {0.7f, 0.7f, 0.7f, 1}, {0.49f, 0.25f, 0.25f, 1}},
         {"O1| 3", "Fe1|Fe", "Pk_3|**", "Pk_4|**"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto peaks = Peaks(c.peaks);
        ATOM_LIST_TYPE out;
        // The number of peaks is passed beside the array, and the two agree here; the next test
        // lets them differ.
        Legacy_Merge_Atoms_Peaks(cell, two, static_cast<int32_t>(c.peaks.size()), peaks.view(), p1bar, out);
        EXPECT_EQ(Labels_And_Symbols(out), c.want);
    }
    // folded across the cell face: 0.999 and 0.001 are 0.016 angstrom apart
    ATOM_LIST_TYPE face = Atom_List({{"Fe1", {0.1f, 0.1f, 0.999f}}});
    const auto peak = Peaks({{0.1f, 0.1f, 0.001f, 1}});
    ATOM_LIST_TYPE out;
    // Without the folding the two points would be 8 * 0.998 = 7.984 angstrom apart, and a second
    // atom would be added.
    Legacy_Merge_Atoms_Peaks(cell, face, 1, peak.view(), p1bar, out);
    EXPECT_EQ(Labels_And_Symbols(out), (std::vector<std::string>{"Fe1| 1"}));
}

TEST(MergePeaks, PeaksWithoutAtomsAndShortArrays) {
    LEGACY_CELL_TYPE cell;
    Legacy_Set_Crystal_Cell({5, 5, 5}, {90, 90, 90}, cell);
    const SPACE_GROUP_TYPE p1bar = Group_Of({"x,y,z", "-x,-y,-z"});
    const ATOM_LIST_TYPE none;
    // The third peak lies outside the cell, with x = 1.25, to show whether coordinates are reduced
    // when a peak is copied.
    const auto peaks = Peaks({{0, 0, 0, 0.5f}, {0.1f, 0.2f, 0.3f, 2}, {1.25f, 0.5f, 0.5f, 7}});
    ATOM_LIST_TYPE out;
    Legacy_Merge_Atoms_Peaks(cell, none, 3, peaks.view(), p1bar, out);
    ASSERT_EQ(out.num_atoms, 3);
    EXPECT_EQ(Labels_And_Symbols(out), (std::vector<std::string>{"Pk_1|**", "Pk_2|**", "Pk_3|**"}));
    EXPECT_EQ(out.atoms(1).mult, 1);  // on the centre
    // A general point has two images under the identity and the inversion.
    EXPECT_EQ(out.atoms(2).mult, 2);
    EXPECT_EQ(out.atoms(3).x, (Legacy_Tr{1.25f, 0.5f, 0.5f}));  // as given, not reduced
    EXPECT_EQ(out.atoms(3).occ, 7.0f);
    EXPECT_TRUE(out.atoms(3).active);
    // more peaks announced than the array holds: only those it holds
    Legacy_Merge_Atoms_Peaks(cell, none, 10, peaks.view(), p1bar, out);
    EXPECT_EQ(out.num_atoms, 3);
}

// ---- the atom listing ----

TEST(AtomListing, VariantsAndColumns) {
    // The first label is longer than its space in the table. Its 14 characters start at column 5
    // and would run to column 18; the symbol then covers columns 16 and 17, so "Fe1_long_la" is
    // followed by "Fe" and by the label's last "l".
    ATOM_LIST_TYPE list = Atom_List({{"Fe1_long_label", {0.1f, 0.2f, 0.3f}}, {"O1", {0.5f, 0, 0.25f}}});
    list.atoms(1).mult = 4;
    list.atoms(1).biso = 0.5f;
    list.atoms(2).active = false;
    list.atoms(2).info = "";
    list.atoms(2).m_xyz = {1, -2, 3};
    int32_t v0 = 0, v1 = 1, v2 = 2, v3 = 3;
    const std::string heading = "        Atoms information:";
    // The variant is passed as a pointer so that its absence can be tested too; a null one must
    // give the same lines as variant 0.
    auto table = [&](const int32_t* variant) {
        return Listing([&](int32_t unit) { Legacy_Write_Atom_List(list, variant, &unit); });
    };
    auto l0 = table(&v0);
    EXPECT_EQ(table(nullptr), l0);
    ASSERT_EQ(l0.size(), 8u);
    EXPECT_EQ(l0[1], heading);
    EXPECT_EQ(l0[4].substr(0, 8), "    Atom");
    EXPECT_EQ(l0[5], "    " + std::string(75, '='));
    // label at column 5, cut by the chemical symbol at 16 and the numbers at 21
    EXPECT_EQ(l0[6], "    Fe1_long_laFel  " "    0.1000    0.2000    0.3000    0.5000    1.0000" "        4" "  None");
    // After the coordinates come biso, occupancy and multiplicity. The multiplicity is 0 because
    // it was set for atom 1 alone.
    EXPECT_EQ(l0[7], "    O1         O1   " "    0.5000    0.0000    0.2500    0.0000    1.0000" "        0");
    auto l1 = table(&v1);
    EXPECT_EQ(l1[5], "    " + std::string(102, '='));
    EXPECT_EQ(l1[7].size(), 105u);
    // Atom 2 was made inactive and has a minus sign in this column; atom 1 is active and has a
    // blank.
    EXPECT_EQ(l1[7][95], '-');
    EXPECT_EQ(l1[6][95], ' ');
    EXPECT_EQ(l1[6].substr(105), "  None");
    auto l2 = table(&v2);
    EXPECT_EQ(l2[5], "    " + std::string(111, '='));
    // Offset 79 is where the columns of variant 0 end: 20 characters for label and symbol, five
    // numbers of width 10 and the multiplicity of width 9. The three m_xyz components follow, then
    // the minus sign of an inactive atom.
    EXPECT_EQ(l2[7].substr(79), "    1.0000   -2.0000    3.0000-");
    // Variant 3 prints no atom table, which the next test uses to get the tensors alone.
    auto l3 = table(&v3);
    EXPECT_EQ(l3, (std::vector<std::string>{"", heading, "        ------------------", ""}));

    ATOM_LIST_TYPE empty;
    EXPECT_EQ(Listing([&](int32_t unit) { Legacy_Write_Atom_List(empty, nullptr, &unit); }),
              (std::vector<std::string>{"", "  => No atoms provided!", ""}));
    // A negative count is not taken as an empty list: there is no "No atoms provided" message, and
    // the result is the 8 lines of variant 0 less its two rows.
    list.num_atoms = -1;
    EXPECT_EQ(table(&v0).size(), 6u);  // headings and the column heading only
}

// Three atoms cover a U tensor, a beta tensor and a U tensor with a negative diagonal term. The
// listing is made with and without a cell, because some of the lines depend on the cell constants.
TEST(AtomListing, AnisotropicTensorsAndEllipsoid) {
    LEGACY_CELL_TYPE cell;
    Legacy_Set_Crystal_Cell({5, 5, 5}, {90, 90, 90}, cell);
    ATOM_LIST_TYPE list = Atom_List({{"Cu1", {0, 0, 0}}, {"Cu2", {0.5f, 0.5f, 0.5f}}, {"Cu3", {0, 0.5f, 0}}});
    for (int32_t k = 1; k <= 3; ++k) list.atoms(k).th_type = "aniso";
    list.atoms(1).u_type = "u_ij";
    list.atoms(1).u = {0.01f, 0.01f, 0.01f, 0, 0, 0};
    list.atoms(2).u_type = "beta";
    list.atoms(2).u = {0.002f, 0.003f, 0.004f, 0, 0, 0};
    list.atoms(3).u_type = "u_ij";
    // The tensor is diagonal and the cell cubic, so its eigenvalues are 0.02, 0.01 and -0.005, and
    // exactly one of them is negative.
    list.atoms(3).u = {0.02f, 0.01f, -0.005f, 0, 0, 0};
    int32_t v = 3;
    const auto with_cell = Listing([&](int32_t unit) { Legacy_Write_Atom_List(list, &v, &unit, &cell); });
    const auto no_cell = Listing([&](int32_t unit) { Legacy_Write_Atom_List(list, &v, &unit); });
    const std::vector<std::string> head = {"", "", "    Atom       Type      T_11        T_22        T_33        T_12        T_13        T_23",
                                           "    " + std::string(85, '=')};
    ASSERT_GE(no_cell.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(no_cell.begin() + 4, no_cell.begin() + 8), head);
    // without a cell: u_ij two lines, beta one
    ASSERT_EQ(no_cell.size(), 8u + 2 + 1 + 2);
    EXPECT_EQ(no_cell[8], "    Cu1        u_ij    0.010000    0.010000    0.010000    0.000000    0.000000    0.000000");
    // B is 8 pi^2 U, so 78.9568 * 0.01 = 0.789568. No cell is needed for it.
    EXPECT_EQ(no_cell[9], "               B_ij    0.789568    0.789568    0.789568    0.000000    0.000000    0.000000");
    EXPECT_EQ(no_cell[10].substr(0, 24), "    Cu2        beta    0");

    // the cubic example: three eigenvalues 0.01, r.m.s. 0.1, Ueq 0.0100, Beq 0.7896
    ASSERT_GT(with_cell.size(), 18u);
    // Beta does need the cell: 2 pi^2 U a*^2 = 19.7392 * 0.01 * 0.04 = 0.007896, with a* = 1/5.
    EXPECT_EQ(with_cell[10], "               Beta    0.007896    0.007896    0.007896    0.000000    0.000000    0.000000");
    EXPECT_EQ(with_cell[11],
              "               U-Eigen Value(A**2) ----       Eigen vector(Orth. syst.)     R.M.S (Angstroms)");
    for (int k = 12; k <= 14; ++k) {
        // Just the start and the end of the line are compared. With three equal eigenvalues any
        // set of perpendicular axes is a valid set of eigenvectors, so the numbers in between are
        // not determined.
        EXPECT_EQ(with_cell[static_cast<std::size_t>(k)].substr(0, 39), std::string(15, ' ') + "   0.01000          ---(");
        EXPECT_EQ(with_cell[static_cast<std::size_t>(k)].substr(with_cell[static_cast<std::size_t>(k)].size() - 15),
                  ")       0.10000");
    }
    EXPECT_EQ(with_cell[15], "               Isotropic temperature factor Uequiv(A**2):   0.0100");
    EXPECT_EQ(with_cell[16], "               Isotropic temperature factor Bequiv(A**2):   0.7896");
    EXPECT_EQ(with_cell[17], "");
    // a negative eigenvalue: its line carries the message and no r.m.s.
    int negative = 0;
    // The whole listing is searched, so the count also shows that Cu1 and Cu2 don't get the
    // message.
    for (const std::string& l : with_cell)
        if (l.find("   -> Matrix U non-positive definite!") != std::string::npos) {
            ++negative;
            // The dashes are followed by a blank here, where a positive eigenvalue has the bracket
            // that opens its eigenvector.
            EXPECT_EQ(l.substr(15, 24), "  -0.00500          --- ");
        }
    EXPECT_EQ(negative, 1);
}

// ---- extended records ----

TEST(ExtendedAtoms, InitialValuesAndListAllocation) {
    ATOM_EXT_LIST_TYPE list;
    Legacy_Allocate_Atom_Ext_List(2, list);
    EXPECT_EQ(list.num_atoms, 2);
    EXPECT_FALSE(list.value_given);
    EXPECT_EQ(list.value, 0);
    EXPECT_EQ(list.vector, (std::array<float, 3>{0, 0, 1}));
    ASSERT_EQ(list.atoms.Size(), 2);
    // The last entry is examined, so the initial values must reach beyond the first one.
    const ATOM_EXT_TYPE& a = list.atoms(2);
    EXPECT_EQ(a.mult, 1);
    EXPECT_TRUE(a.active);
    EXPECT_EQ(a.u_type.Str(), "none");
    EXPECT_EQ(a.th_type.Str(), "isotr");
    EXPECT_EQ(a.wyck.Str(), ".");
    EXPECT_EQ(a.ext_type.Str(), "none");
    EXPECT_EQ(a.label.Length(), 12u);
    EXPECT_EQ(a.info.Length(), 40u);
    EXPECT_TRUE(a.info.Blank());

    const int32_t five = 5;
    const std::array<float, 3> three{1, 0, 0};
    // The optional value and vector are now given. value_given tells a value that was passed from
    // the 0 that stands there without one.
    Legacy_Allocate_Atom_Ext_List(0, list, &five, &three);
    EXPECT_EQ(list.num_atoms, 0);
    EXPECT_TRUE(list.value_given);
    EXPECT_EQ(list.value, 5);
    EXPECT_EQ(list.vector, three);
    EXPECT_EQ(list.atoms.Size(), 0);
    // The negative count is stored as it came, while the array is allocated with no entries. Loops
    // must therefore not take num_atoms for the size of the array.
    Legacy_Allocate_Atom_Ext_List(-3, list);
    EXPECT_EQ(list.num_atoms, -3);
    EXPECT_TRUE(list.atoms.Allocated());
    EXPECT_EQ(list.atoms.Size(), 0);
    // Freeing releases the array and leaves the count at -3, so num_atoms doesn't tell whether the
    // array exists.
    Legacy_Free_Array_2(list);
    EXPECT_FALSE(list.atoms.Allocated());
    EXPECT_EQ(list.num_atoms, -3);

    // the initialiser leaves the free-variable multipliers and codes alone
    ATOM_EXT_TYPE b;
    b.var_free_code[3] = 7;
    b.var_free_multiplier[0] = 2.5f;
    b.mult = 9;
    b.label = "Zr1";
    Legacy_Init_Atom_Ext(b);
    EXPECT_EQ(b.mult, 1);
    EXPECT_TRUE(b.label.Blank());
    EXPECT_EQ(b.var_free_code[3], 7);
    EXPECT_EQ(b.var_free_multiplier[0], 2.5f);
}
