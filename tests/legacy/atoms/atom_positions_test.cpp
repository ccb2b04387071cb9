// Images of atoms under space-group operators: the expanded atom list, the
// equivalent positions and the positions of a conventional or primitive cell,
// on small groups written out operator by operator.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "legacy/atoms/vtlo_atom_typedef.h"
#include "legacy/runtime/vtlo_units.h"
#include "tests/support/temp_dir.h"

using namespace vtlo_legacy;

namespace {

// Builds small symmetry groups by hand and runs atoms through the routines that generate their
// images, then checks counts, labels, coordinates and listings. Group turns a list of Op_Spec
// values into a group record, and Atoms turns label and coordinate pairs into an atom list. The
// tests pass both to Legacy_Expand_Atom_List, Legacy_Set_Atom_Equiv_List or Legacy_Atoms_In_Cell,
// and Read_Lines fetches any listing written to a temporary file. The records count from 1 while
// the vectors here count from 0, hence the index shifts in the helpers. Errors arrive through a
// shared flag and message, which tests that inspect them clear before the call.
struct Op_Spec {
    std::array<int32_t, 9> rows;  // rotation row by row
    Legacy_Tr tr;
};

const Op_Spec Identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}};
const Op_Spec Inversion{{-1, 0, 0, 0, -1, 0, 0, 0, -1}, {0, 0, 0}};

// A group from its operators in the record's block order (reduced set,
// inversion products, centring copies).
SPACE_GROUP_TYPE Group(const std::vector<Op_Spec>& ops, int32_t numops, int32_t centred,
                       const std::vector<Legacy_Tr>& centrings = {}) {
    SPACE_GROUP_TYPE g;
    // numops counts only the reduced set, while multip counts every operator passed in. For C_Bar1
    // these are 1 and 4.
    g.numops = numops;
    g.centred = centred;
    g.multip = static_cast<int32_t>(ops.size());
    g.symop.Allocate(g.multip);
    for (int32_t k = 1; k <= g.multip; ++k) {
        const Op_Spec& o = ops[static_cast<std::size_t>(k - 1)];
        // Rotations are stored row by row, so element (2, 3) comes from index (2 - 1) * 3 + 3 - 1
        // = 5.
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) g.symop(k).rot(i, j) = o.rows[static_cast<std::size_t>((i - 1) * 3 + j - 1)];
        g.symop(k).tr = o.tr;
    }
    // The count includes the lattice's own zero translation, so one centring vector gives 2. The
    // caller's vectors fill columns 2 onwards: column 2 takes centrings[0].
    g.num_lat = static_cast<int32_t>(centrings.size()) + 1;
    g.lat_tr.Allocate(3, g.num_lat);
    for (int32_t k = 2; k <= g.num_lat; ++k)
        for (int i = 1; i <= 3; ++i) g.lat_tr(i, k) = centrings[static_cast<std::size_t>(k - 2)][static_cast<std::size_t>(i - 1)];
    return g;
}

// C -1: identity and inversion, then both with (1/2, 1/2, 0) added.
SPACE_GROUP_TYPE C_Bar1() {
    // The four operators are 1 reduced operator, times 2 for the inversion, times 2 for the
    // centring. The order matters, because a primitive expansion uses only the leading block.
    SPACE_GROUP_TYPE g = Group({Identity, Inversion, {Identity.rows, {0.5f, 0.5f, 0}}, {Inversion.rows, {0.5f, 0.5f, 0}}},
                               1, 2, {{0.5f, 0.5f, 0}});
    g.spg_lat = "C";
    return g;
}

// Gives every atom the same occupancy, multiplicity, charge and moment, so a test can tell which
// values a routine kept, summed or replaced.
ATOM_LIST_TYPE Atoms(const std::vector<std::pair<std::string, Legacy_Tr>>& sites) {
    ATOM_LIST_TYPE list;
    Legacy_Allocate_Atom_List(static_cast<int32_t>(sites.size()), list);
    for (std::size_t k = 0; k < sites.size(); ++k) {
        ATOM_TYPE& a = list.atoms(static_cast<int32_t>(k + 1));
        a.label = sites[k].first;
        a.chem_symb = sites[k].first.substr(0, 2);
        a.x = sites[k].second;
        // At one half, two images merged on one site show up as an occupancy of 1.0.
        a.occ = 0.5f;
        // Differs from the 1 that later images receive in an expanded list, so the first image can
        // be told apart.
        a.mult = 2;
        a.charge = 2.0f;
        a.moment = 1.25f;
    }
    return list;
}

// The tolerance absorbs single-precision rounding, as when -0.1 is brought into the cell as 0.9.
void Expect_Near3(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-6f) << "component " << i;
}

// Blank lines are kept as empty strings, but a final newline adds no extra entry. A file that
// cannot be opened gives the same empty result as an empty file.
std::vector<std::string> Read_Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string s; std::getline(in, s);) out.push_back(s);
    return out;
}

}  // namespace

TEST(AtomExpansion, InversionAtTheOrigin) {
    const SPACE_GROUP_TYPE p1bar = Group({Identity, Inversion}, 1, 2);
    ATOM_LIST_TYPE atoms = Atoms({{"Fe1", {0.1f, 0.2f, 0.3f}}, {"O1", {0, 0, 0}}, {"Cu1", {-0.25f, 0.5f, 0.5f}}});
    atoms.atoms(1).wyck = "i";
    ATOM_LIST_TYPE out;
    Legacy_Expand_Atom_List(p1bar, atoms, out, false);
    // Fe1 and Cu1 have two images each and O1 sits on the inversion centre with one: 2 + 1 + 2 =
    // 5.
    ASSERT_EQ(out.num_atoms, 5);
    EXPECT_EQ(out.atoms(1).label.Trimmed(), "Fe1");
    EXPECT_EQ(out.atoms(1).mult, 2);  // the first image keeps every field
    EXPECT_EQ(out.atoms(1).wyck.Str(), "i");
    // The suffix starts with the second image; the first keeps the bare label.
    EXPECT_EQ(out.atoms(2).label.Trimmed(), "Fe1_2");
    // Inversion gives (-0.1, -0.2, -0.3), and adding 1 to each component brings it into the cell.
    Expect_Near3(out.atoms(2).x, {0.9f, 0.8f, 0.7f});
    EXPECT_EQ(out.atoms(2).mult, 1);
    // The occupancy is not shared out between distinct images; it only adds up when images
    // coincide.
    EXPECT_EQ(out.atoms(2).occ, 0.5f);
    // On the centre: one image holding twice the occupancy.
    EXPECT_EQ(out.atoms(3).label.Trimmed(), "O1");
    EXPECT_EQ(out.atoms(3).occ, 1.0f);
    // -0.25 lies at 0.75; its inversion image is (0.25, 0.5, 0.5).
    Expect_Near3(out.atoms(4).x, {0.75f, 0.5f, 0.5f});
    Expect_Near3(out.atoms(5).x, {0.25f, 0.5f, 0.5f});
}

TEST(AtomExpansion, InactiveAtomsAreDroppedAndLabelsCount) {
    const SPACE_GROUP_TYPE p1bar = Group({Identity, Inversion}, 1, 2);
    ATOM_LIST_TYPE atoms = Atoms({{"Fe1", {0.1f, 0.2f, 0.3f}}});
    atoms.atoms(1).active = false;
    ATOM_LIST_TYPE out;
    Legacy_Expand_Atom_List(p1bar, atoms, out, false);
    EXPECT_EQ(out.num_atoms, 0);

    // Ten translations along x: the tenth image is labelled Fe1_10.
    std::vector<Op_Spec> ops;
    // Shifts run from 0 to 0.9, so x runs from 0.1 up to about 1.0, which wraps to the cell
    // origin. All ten images stay distinct.
    for (int k = 0; k < 10; ++k) ops.push_back({Identity.rows, {0.1f * k, 0, 0}});
    // With centred 1 and numops equal to the operator count, no inversion doubling is involved.
    const SPACE_GROUP_TYPE shifts = Group(ops, 10, 1);
    atoms.atoms(1).active = true;
    Legacy_Expand_Atom_List(shifts, atoms, out, true);
    ASSERT_EQ(out.num_atoms, 10);
    EXPECT_EQ(out.atoms(10).label.Trimmed(), "Fe1_10");
    EXPECT_TRUE(out.atoms(10).active);

    // A label too long for the image suffix is cut to the field.
    atoms.atoms(1).label = "ABCDEFGHIJKLMNOPQRST";
    Legacy_Expand_Atom_List(shifts, atoms, out, true);
    EXPECT_EQ(out.atoms(10).label.Str(), "ABCDEFGHIJKLMNOPQRST");
}

TEST(AtomExpansion, CentricGroupsUseTheirInversionImages) {
    // C -1 primitive: the reduced set (1 operator) doubled for the inversion;
    // centred 0 (inversion off the origin) is doubled as well.
    SPACE_GROUP_TYPE g = C_Bar1();
    ATOM_LIST_TYPE atoms = Atoms({{"Fe1", {0.1f, 0.2f, 0.3f}}});
    ATOM_LIST_TYPE out;
    Legacy_Expand_Atom_List(g, atoms, out, false);
    EXPECT_EQ(out.num_atoms, 2);
    g.centred = 0;
    Legacy_Expand_Atom_List(g, atoms, out, false);
    EXPECT_EQ(out.num_atoms, 2);
    // With centred 1 the reduced set is not doubled, so only the identity image is left.
    g.centred = 1;
    Legacy_Expand_Atom_List(g, atoms, out, false);
    EXPECT_EQ(out.num_atoms, 1);
    // The last argument true applies every operator whatever centred says. The images are (0.1,
    // 0.2, 0.3), (0.9, 0.8, 0.7), (0.6, 0.7, 0.3) and (0.4, 0.3, 0.7).
    Legacy_Expand_Atom_List(g, atoms, out, true);
    EXPECT_EQ(out.num_atoms, 4);
}

TEST(AtomPositions, ImagesOnEitherSideOfACellFaceAreOne) {
    // x = -1e-6 reduces to just below 1, its inversion image to just above 0.
    const SPACE_GROUP_TYPE p1bar = Group({Identity, Inversion}, 1, 2);
    const ATOM_LIST_TYPE atoms = Atoms({{"Fe1", {-1.0e-6f, 0.0f, 0.5f}}});
    ATOM_LIST_TYPE out;
    Legacy_Expand_Atom_List(p1bar, atoms, out, true);
    // The two x values, about 0.999999 and 0.000001, differ by nearly 1 as numbers but by only
    // 2e-6 across the face. The comparison has to work modulo a lattice translation to merge them.
    EXPECT_EQ(out.num_atoms, 1);
    EXPECT_EQ(out.atoms(1).occ, 1.0f);

    LEGACY_CELL_TYPE cell;
    Legacy_Set_Crystal_Cell({4, 5, 6}, {90, 90, 90}, cell);
    ATOM_EQUIV_LIST_TYPE eq;
    Legacy_Set_Atom_Equiv_List(p1bar, cell, atoms, eq);
    EXPECT_EQ(eq.atoms(1).mult, 1);

    // Legacy_Atoms_In_Cell writes the multiplicities back into the list it is given, so it needs a
    // copy that is not const.
    ATOM_LIST_TYPE copy = atoms;
    ATM_CELL_TYPE cl;
    Legacy_Allocate_Atm_Cell(1, 2, 1.0f, cl);
    Legacy_Atoms_In_Cell(6, false, true, p1bar, copy, cl);
    EXPECT_EQ(cl.nat, 1);
    // The 2 set by Atoms has been replaced by the number of distinct positions.
    EXPECT_EQ(copy.atoms(1).mult, 1);
}

TEST(AtomPositions, EquivalentListRecordAndListing) {
    const SPACE_GROUP_TYPE p1bar = Group({Identity, Inversion}, 1, 2);
    LEGACY_CELL_TYPE cell;
    // With right angles, the Cartesian columns of the listing are fraction times edge: 0.9 * 4 =
    // 3.6, 0.8 * 5 = 4 and 0.7 * 10 = 7.
    Legacy_Set_Crystal_Cell({4, 5, 10}, {90, 90, 90}, cell);
    const ATOM_LIST_TYPE atoms = Atoms({{"Fe1", {0.1f, 0.2f, 0.3f}}, {"O1", {0, 0, 0}}});
    test_support::Temp_Dir dir("vtlo_atom_equiv_");
    const std::string path = dir.file("equiv.txt");
    int32_t unit = 0;
    ASSERT_TRUE(vtlo::Open_Free_Unit(path, vtlo::Unit_Action::Overwrite, unit).ok());
    ATOM_EQUIV_LIST_TYPE eq;
    // The unit is an optional last argument; passing its address asks for the listing as well as
    // the record.
    Legacy_Set_Atom_Equiv_List(p1bar, cell, atoms, eq, &unit);
    vtlo::Close_Unit(unit);
    ASSERT_EQ(eq.num_atoms, 2);
    EXPECT_EQ(eq.atoms(1).mult, 2);
    EXPECT_EQ(eq.atoms(1).chem_symb.Str(), "Fe");
    // Numbering starts at _1 here, unlike the expanded atom list, whose first image has no suffix.
    EXPECT_EQ(eq.atoms(1).labels(1).Trimmed(), "Fe1_1");
    EXPECT_EQ(eq.atoms(1).labels(2).Trimmed(), "Fe1_2");
    EXPECT_NEAR(eq.atoms(1).positions(1, 2), 0.9f, 1e-6f);
    EXPECT_NEAR(eq.atoms(1).positions(3, 2), 0.7f, 1e-6f);
    EXPECT_EQ(eq.atoms(2).mult, 1);

    const std::vector<std::string> lines = Read_Lines(path);
    // The listing is compared whole, so column widths, blank lines and the blanks that pad each
    // label are all part of the expected text.
    const std::vector<std::string> expected = {
        "",
        "     LIST OF ATOMS INSIDE THE CONVENTIONAL UNIT CELL ",
        "     =============================================== ",
        "",
        "",
        " => Equivalent positions of atom: Fe1                 ",
        "                                    x         y         z          Xc        Yc        Zc",
        "       Fe1_1                    0.10000   0.20000   0.30000     0.40000   1.00000   3.00000",
        "       Fe1_2                    0.90000   0.80000   0.70000     3.60000   4.00000   7.00000",
        "",
        " => Equivalent positions of atom: O1                  ",
        "                                    x         y         z          Xc        Yc        Zc",
        "       O1_1                     0.00000   0.00000   0.00000     0.00000   0.00000   0.00000",
        "",
        "",
    };
    EXPECT_EQ(lines, expected);

    // An empty list: the heading and the two closing lines.
    ATOM_LIST_TYPE none;
    ASSERT_TRUE(vtlo::Open_Free_Unit(path, vtlo::Unit_Action::Overwrite, unit).ok());
    // eq still holds the two atoms of the previous call, so this also checks that an empty list
    // resets the record.
    Legacy_Set_Atom_Equiv_List(p1bar, cell, none, eq, &unit);
    vtlo::Close_Unit(unit);
    EXPECT_EQ(eq.num_atoms, 0);
    std::vector<std::string> empty(expected.begin(), expected.begin() + 4);
    empty.insert(empty.end(), {"", ""});
    EXPECT_EQ(Read_Lines(path), empty);
}

TEST(AtomPositions, ConventionalAndPrimitiveCells) {
    const SPACE_GROUP_TYPE g = C_Bar1();
    ATOM_LIST_TYPE atoms = Atoms({{"O2", {-0.25f, 0.2f, 0.3f}}, {"Fe12", {0, 0, 0}}});
    // Charge and moment now differ from those of the first atom, so values stored under the wrong
    // atom would show.
    atoms.atoms(2).charge = -1.5f;
    atoms.atoms(2).moment = 4.0f;
    test_support::Temp_Dir dir("vtlo_atom_cell_");
    const std::string path = dir.file("cell.txt");
    struct Case {
        bool conventional;
        int32_t nat;
        int32_t mult_1;
        int32_t mult_2;
        std::vector<std::string> lines;
    };
    // O2_2 is the inversion image (0.25, 0.8, 0.7). Adding (1/2, 1/2, 0) turns O2_1 into (0.25,
    // 0.7, 0.3) and O2_2 into (0.75, 0.3, 0.7), where y = 1.3 wraps. Fe12 lies on the centre, so
    // inversion adds nothing. The listing cuts position labels to five characters, which is why
    // both Fe12 lines read the same.
    const std::vector<Case> cases = {
        {true, 6, 4, 2,
         {"", "     LIST OF ATOMS INSIDE THE CONVENTIONAL UNIT CELL ", "     =============================================== ", "",
          "", " => Equivalent positions of atom: O2   ",
          "       O2_1     -0.25000   0.20000   0.30000   M =  1.250 Q =  2.000",
          "       O2_2      0.25000   0.80000   0.70000   M =  1.250 Q =  2.000",
          "       O2_3      0.25000   0.70000   0.30000   M =  1.250 Q =  2.000",
          "       O2_4      0.75000   0.30000   0.70000   M =  1.250 Q =  2.000",
          "", " => Equivalent positions of atom: Fe12 ",
          "       Fe12_     0.00000   0.00000   0.00000   M =  4.000 Q = -1.500",
          "       Fe12_     0.50000   0.50000   0.00000   M =  4.000 Q = -1.500", "", ""}},
        {false, 3, 2, 1,
         {"", "     LIST OF ATOMS CONTAINED IN A PRIMITIVE CELL ", "     =========================================== ", "",
          "", " => Equivalent positions of atom: O2   ",
          "       O2_1     -0.25000   0.20000   0.30000   M =  1.250 Q =  2.000",
          "       O2_2      0.25000   0.80000   0.70000   M =  1.250 Q =  2.000",
          "", " => Equivalent positions of atom: Fe12 ",
          "       Fe12_     0.00000   0.00000   0.00000   M =  4.000 Q = -1.500", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.conventional);
        // The same atoms go through every pass, so their multiplicities must be set afresh each
        // time and not accumulate.
        for (const bool listing : {true, false}) {
            ATM_CELL_TYPE cl;
            // There is room for 2 * 4 = 8 positions, more than either case needs, so nat must end
            // as the number found and not the number allocated.
            Legacy_Allocate_Atm_Cell(2, 4, 1.0f, cl);
            int32_t unit = 0;
            ASSERT_TRUE(vtlo::Open_Free_Unit(path, vtlo::Unit_Action::Overwrite, unit).ok());
            // The error flag is shared by all calls, so an earlier failure would otherwise be read
            // as one from this call.
            Legacy_Clear_Atom_Error();
            Legacy_Atoms_In_Cell(unit, listing, c.conventional, g, atoms, cl);
            vtlo::Close_Unit(unit);
            EXPECT_FALSE(atom_error_flag);
            EXPECT_EQ(cl.nat, c.nat);
            EXPECT_EQ(atoms.atoms(1).mult, c.mult_1);
            EXPECT_EQ(atoms.atoms(2).mult, c.mult_2);
            EXPECT_EQ(cl.lab(1).Trimmed(), "O2_1");
            EXPECT_EQ(cl.xyz(1, 1), -0.25f);  // the first position as given
            // The record keeps the full label, although the listing shows only Fe12_.
            EXPECT_EQ(cl.lab(c.nat).Trimmed(), c.conventional ? "Fe12_2" : "Fe12_1");
            EXPECT_EQ(cl.charge(c.nat), -1.5f);
            EXPECT_EQ(cl.moment(c.nat), 4.0f);
            EXPECT_EQ(cl.charge(1), 2.0f);
            // The file is opened in both passes; without the listing it must stay empty.
            EXPECT_EQ(Read_Lines(path), listing ? c.lines : std::vector<std::string>{});
        }
    }
}

TEST(AtomPositions, PositionsBeyondTheCellRecordAreRefused) {
    const SPACE_GROUP_TYPE g = C_Bar1();
    ATOM_LIST_TYPE atoms = Atoms({{"O2", {0.1f, 0.2f, 0.3f}}, {"Fe1", {0.3f, 0.1f, 0.2f}}});
    ATM_CELL_TYPE cl;
    Legacy_Allocate_Atm_Cell(1, 5, 1.0f, cl);  // room for 5 of the 8 positions
    Legacy_Clear_Atom_Error();
    Legacy_Atoms_In_Cell(6, false, true, g, atoms, cl);
    EXPECT_TRUE(atom_error_flag);
    // The message begins with a blank, which Trimmed leaves in place.
    EXPECT_EQ(atom_error_message.Trimmed(), " Too many positions for the cell record");
    EXPECT_EQ(cl.nat, 5);
    // The multiplicity counts all four positions of Fe1, though only the first found room after
    // the four of O2.
    EXPECT_EQ(atoms.atoms(2).mult, 4);
    EXPECT_EQ(cl.lab(5).Trimmed(), "Fe1_1");

    ATM_CELL_TYPE none;  // nothing allocated: nothing stored
    Legacy_Clear_Atom_Error();
    Legacy_Atoms_In_Cell(6, false, true, g, atoms, none);
    EXPECT_TRUE(atom_error_flag);
    EXPECT_EQ(none.nat, 0);
}

TEST(AtomPositions, EquivalentPositionsDuplicateRule) {
    // A translation by 0.001 along x is the same position; by 0.003 it is not.
    const Op_Spec near{Identity.rows, {0.001f, 0, 0}};
    const Op_Spec far{Identity.rows, {0.003f, 0, 0}};
    const SPACE_GROUP_TYPE g = Group({Identity, near, far}, 3, 1);
    LEGACY_CELL_TYPE cell;
    Legacy_Set_Crystal_Cell({4, 4, 4}, {90, 90, 90}, cell);
    const ATOM_LIST_TYPE atoms = Atoms({{"O3", {0.5f, 0.5f, 0.5f}}});
    ATOM_EQUIV_LIST_TYPE eq;
    Legacy_Set_Atom_Equiv_List(g, cell, atoms, eq);
    // Of x = 0.500, 0.501 and 0.503, the middle one is dropped and 0.503 takes the second place
    // with no gap.
    ASSERT_EQ(eq.atoms(1).mult, 2);
    EXPECT_NEAR(eq.atoms(1).positions(1, 2), 0.503f, 1e-6f);

    // A hundred translations: labels O3_10 and O3_100.
    std::vector<Op_Spec> ops;
    // Steps of 0.01 lie well above the duplicate limit, so all hundred images count.
    for (int k = 0; k < 100; ++k) ops.push_back({Identity.rows, {0.01f * k, 0, 0}});
    Legacy_Set_Atom_Equiv_List(Group(ops, 100, 1), cell, atoms, eq);
    ASSERT_EQ(eq.atoms(1).mult, 100);
    EXPECT_EQ(eq.atoms(1).labels(10).Trimmed(), "O3_10");
    EXPECT_EQ(eq.atoms(1).labels(100).Trimmed(), "O3_100");
    // The range is half open. The shift of 0.5 takes x to about 1, which must come back near 0 and
    // never as 1 itself.
    for (int32_t j = 1; j <= 100; ++j) {
        EXPECT_GE(eq.atoms(1).positions(1, j), 0.0f);
        EXPECT_LT(eq.atoms(1).positions(1, j), 1.0f);
    }
}
