// Listings of free atoms, molecules and molecular crystals, line by line.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_legacy_symmetry_symbols.h"
#include "legacy/molecular_crystals/vtlo_molecular_crystals.h"
#include "legacy/runtime/vtlo_units.h"
#include "tests/support/temp_dir.h"

using namespace vtlo_legacy;

namespace {

using Lines = std::vector<std::string>;

// Blank runs are given by length so that columns can be counted: Sp(40) is the 28 blanks of
// Atom_Cols plus the 12 that label and symbol take in an atom line.
std::string Sp(std::size_t n) { return std::string(n, ' '); }

// The lines that write(unit) puts on a fresh unit.
Lines Listed(const std::function<void(int32_t)>& write) {
    // The counter lives as long as the process, so successive calls ask for different directory
    // prefixes (vtlo_mollist_1_, vtlo_mollist_2_ and so on) and one listing cannot be read back as
    // another.
    static int serial = 0;
    test_support::Temp_Dir dir("vtlo_mollist_" + std::to_string(++serial) + "_");
    const std::string path = dir.file("listing.txt");
    int32_t unit = -1;
    EXPECT_TRUE(vtlo::Open_Free_Unit(path, vtlo::Unit_Action::Overwrite, unit).ok());
    write(unit);
    // Closing comes before reading: text still held in the unit's buffer would otherwise be
    // missing from the file that the stream opens.
    vtlo::Close_Unit(unit);
    std::ifstream in(path);
    Lines lines;
    // getline drops the line end, so an empty line comes back as "" and a line holding one blank
    // as " ". The expected listings depend on that difference.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A wrong line count does not stop the comparison. The common part is still compared line by line,
// so a missing line shows up both in the count and at the first place where the texts diverge.
void Expect_Lines(const Lines& got, const Lines& want) {
    EXPECT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i)
        EXPECT_EQ(got[i], want[i]) << "line " << i + 1;
}

// Three atoms are allocated, but the callers ask for two or none. The third one's label would
// appear in the listing if the array size were used in place of the count.
Legacy_Alloc_Array<ATOM_TYPE> Free_Atoms() {
    Legacy_Alloc_Array<ATOM_TYPE> atoms;
    atoms.Allocate(3);
    atoms(1).label = "Fe1";
    atoms(1).chem_symb = "Fe";
    atoms(1).x = {0.1f, 0.2f, 0.3f};
    atoms(1).occ = 1.0f;
    atoms(1).biso = 0.5f;
    // With 19 characters this label runs through the symbol and into the numbers. Characters 1 to
    // 11 stay, "el" gives way to the two-character symbol, "_12" stays in columns 18 to 20, and
    // "345" is lost under the first number.
    atoms(2).label = "VeryLongLabel_12345";
    atoms(2).chem_symb = "O";
    atoms(2).x = {0.5f, -0.25f, 1.0f};
    atoms(2).occ = 0.5f;
    atoms(2).biso = 12.3456f;
    atoms(3).label = "not listed";
    return atoms;
}

// The first five lines are the heading and do not depend on the atoms, except for the count in the
// second. The FreeAtoms test cuts them off by that number, so a new heading line must be matched
// there.
const Lines Free_Atom_Listing = {
    " ",
    " => Number of Free Atoms:    2",
    " ",
    Sp(4) + " Atom      Chem        x/a        y/b        z/c       Occ     Biso",
    Sp(4) + std::string(68, '='),
    // label from column 5, symbol over it at 16, numbers over it from 21
    Sp(4) + "Fe1" + Sp(8) + "Fe" + Sp(3) + "     0.1000     0.2000     0.3000     1.0000     0.5000",
    Sp(4) + "VeryLongLab" + "O " + "_12" + "     0.5000    -0.2500     1.0000     0.5000    12.3456",
};

// Placed, Cartesian, Euler angles, tensors T and S, four atoms: a long label,
// codes of m_occ only, codes at the threshold, a "ZE" atom.
MOLECULE_TYPE Placed_Molecule() {
    MOLECULE_TYPE m;
    // Sizes and blanks the arrays for four atoms. What is not set below stays zero, which is why
    // the codes of the T tensor are listed as 0.00000.
    Legacy_Reset_Molecule(m, 4);
    m.name = "mol one";
    m.coord_kind = "C";
    // This flag brings in the centre, the orientation, the tensors, the codes lines and the Biso
    // and Occ columns. Free_Listing shows the same listing without them.
    m.in_crystal = true;
    m.angle_kind = "E";
    // Tensors are chosen by the letters in this text. With "T S" the L tensor must be skipped,
    // although it holds values.
    m.tls_kind = "T S";
    m.centre = {0.25f, 0.5f, 0.75f};
    m.m_centre = {1, 0, 0};
    m.angles = {10, 20, 30};
    m.m_angles = {0, 0, 2};
    m.tls_t = {0.01f, 0.02f, 0.03f, 0.04f, 0.05f, 0.06f};
    // Nonzero on purpose of the check: an L tensor listed by mistake would show nines, and the
    // case "tensors L only" expects exactly these.
    m.tls_l = {9, 9, 9, 9, 9, 9};
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) {
            // Row and column can be read off the value, so swapped indices show: element (2, 3) is
            // 0.23 and its code is 23, while (3, 2) is 0.32 with code 32.
            m.tls_s(r, c) = 0.1f * static_cast<float>(r) + 0.01f * static_cast<float>(c);
            m.m_tls_s(r, c) = static_cast<float>(10 * r + c);
            // The matrix is not symmetric either. Row 1 is 1, -1, -1.5 and column 1 is 1, -0.5,
            // -0.5, so a transposed listing fails.
            m.euler_matrix(r, c) = r == c ? 1.0f : -0.5f * static_cast<float>(c);
        }
    // The first label has 12 characters, but the four-character symbol starts at the ninth.
    // "LongLabel123" with symbol "C" is therefore listed as "LongLabeC" and three blanks.
    const char* labels[] = {"LongLabel123", "H1", "C3", "Z4"};
    const char* species[] = {"C", "H", "C", "ZE"};
    // The fourth atom lies far from the others, so counting it in the centre moves the mean
    // clearly: x is 0.5 without it and 25.375 with it.
    const float coords[4][3] = {{1, 2, 3}, {-1.5f, 0, 0.25f}, {2, 4, -6}, {100, 100, 100}};
    for (int32_t i = 1; i <= 4; ++i) {
        m.lab(i) = labels[i - 1];
        m.species(i) = species[i - 1];
        for (int r = 1; r <= 3; ++r) {
            m.coord(r, i) = coords[i - 1][r - 1];
            // Atom i refers to the atoms just before it, and 0 stands where there is none: atom 2
            // gets 1 0 0, atom 3 gets 2 1 0, atom 4 gets 3 2 1.
            m.conn_refs(r, i) = i > r ? i - r : 0;
        }
    }
    m.biso(1) = 0.5f;
    m.occ(1) = 1.0f;
    m.biso(2) = 1.25f;
    m.occ(2) = 0.5f;
    // One code is enough for a second line under the atom, and that line then carries all five
    // codes, the zeros included.
    m.m_occ(2) = 1.0f;
    // Atom 3 has codes that are not zero, yet Placed_Listing has no codes line below it. A plain
    // comparison with zero in the listing would add one.
    m.m_coord(1, 3) = 0.00001f;
    m.m_biso(3) = -0.00001f;
    return m;
}

const std::string Atom_Cols = Sp(28);
// Angles are listed in degrees and again in radians, 10 as 0.17453. The codes line of atom 2
// leaves 12 blanks where the three connectivity numbers would stand, which keeps the codes under
// their values. The centre in x is (1 - 1.5 + 2) / 3 = 0.5.
const Lines Placed_Listing = {
    "",
    "",
    " =>  MOLECULE of name :  mol one",
    "            Type of Molecular description: CARTESIAN COORDINATES",
    "                          Number of atoms:   4",
    "         Fractional coordinates of centre:     0.25000    0.50000    0.75000",
    "                         Refinement codes:     1.00000    0.00000    0.00000",
    "   Orientation EULER angles (alp,bet,gam):    10.00000   20.00000   30.00000 (radians:  0.17453  0.34907  0.52360)",
    "                         Refinement codes:     0.00000    0.00000    2.00000",
    "       T-tensor (T11,T22,T33,T12,T13,T23):     0.01000    0.02000    0.03000    0.04000    0.05000    0.06000",
    "                         Refinement codes:     0.00000    0.00000    0.00000    0.00000    0.00000    0.00000",
    "       S-tensor             (S11,S12,S13):     0.11000    0.12000    0.13000" + Sp(5) +
        "   11.00000   12.00000   13.00000",
    "     + Refinement codes     (S21,S22,S23):     0.21000    0.22000    0.23000" + Sp(5) +
        "   21.00000   22.00000   23.00000",
    "                            (S31,S32,S33):     0.31000    0.32000    0.33000" + Sp(5) +
        "   31.00000   32.00000   33.00000",
    Atom_Cols + "Atom    Type        XC          YC          ZC    N1  N2  N3      Biso        Occ ",
    Atom_Cols + "LongLabeC   " + "     1.00000     2.00000     3.00000   0   0   0     0.50000     1.00000",
    Atom_Cols + "H1      H   " + "    -1.50000     0.00000     0.25000   1   0   0     1.25000     0.50000",
    Sp(40) + "     0.00000     0.00000     0.00000" + Sp(12) + "     0.00000     1.00000",
    Atom_Cols + "C3      C   " + "     2.00000     4.00000    -6.00000   2   1   0     0.00000     0.00000",
    Atom_Cols + "Z4      ZE  " + "   100.00000   100.00000   100.00000   3   2   1     0.00000     0.00000",
    "",
    "",
    // the mean of the three atoms other than "ZE"
    "  => Geometrical centre of molecule ( mol one ):   0.50000   2.00000  -0.91667",
    "",
    "  => Euler Matrix of molecule ( mol one ):",
    Atom_Cols + "   1.00000  -1.00000  -1.50000",
    Atom_Cols + "  -0.50000   1.00000  -1.50000",
    Atom_Cols + "  -0.50000  -1.00000   1.00000",
};

// Not placed, fractional given in lower case, a "DU" atom left out of the centre.
MOLECULE_TYPE Free_Molecule() {
    MOLECULE_TYPE m;
    Legacy_Reset_Molecule(m, 3);
    m.name = "two";
    m.coord_kind = "f";
    m.angle_kind = "E";
    // Angle kind and tensor letters are set here although the molecule is not placed, and
    // Free_Listing shows neither orientation nor tensors: the crystal flag decides before these
    // letters do.
    m.tls_kind = "TLS";
    // The centre is the mean of atoms 1 and 3, (0.1 + 0.3) / 2 = 0.2 in x. With the "DU" atom at 9
    // it would be 3.13333.
    const char* species[] = {"C", "DU", "N"};
    const float coords[3][3] = {{0.1f, 0.2f, 0.3f}, {9, 9, 9}, {0.3f, 0.4f, 0.5f}};
    for (int32_t i = 1; i <= 3; ++i) {
        m.lab(i) = std::string(1, static_cast<char>('A' + i - 1));
        m.species(i) = species[i - 1];
        for (int r = 1; r <= 3; ++r) m.coord(r, i) = coords[i - 1][r - 1];
        m.m_coord(1, i) = 5;  // codes are not listed without crystal information
        m.biso(i) = 7;
    }
    m.conn_refs(1, 2) = 1;
    return m;
}

// Connectivity is listed even without crystal information. The matrix is printed too, as the zeros
// that the reset left in it.
const Lines Free_Listing = {
    "",
    "",
    " =>  MOLECULE of name :  two",
    "            Type of Molecular description: FRACTIONAL COORDINATES",
    "                          Number of atoms:   3",
    Atom_Cols + "Atom    Type        X           Y           Z     N1  N2  N3 ",
    Atom_Cols + "A       C   " + "     0.10000     0.20000     0.30000   0   0   0",
    Atom_Cols + "B       DU  " + "     9.00000     9.00000     9.00000   1   0   0",
    Atom_Cols + "C       N   " + "     0.30000     0.40000     0.50000   0   0   0",
    "",
    "",
    "  => Geometrical centre of molecule ( two ):   0.20000   0.30000   0.40000",
    "",
    "  => Euler Matrix of molecule ( two ):",
    Atom_Cols + "   0.00000   0.00000   0.00000",
    Atom_Cols + "   0.00000   0.00000   0.00000",
    Atom_Cols + "   0.00000   0.00000   0.00000",
};

TEST(MoleculeListings, FreeAtoms) {
    const Legacy_Alloc_Array<ATOM_TYPE> atoms = Free_Atoms();
    Expect_Lines(Listed([&](int32_t u) { Legacy_List_Free_Atoms(atoms, 2, u); }), Free_Atom_Listing);
    // A count of zero still gives the full heading, with 0 in the count line and no atom lines
    // after it.
    const Lines none = Listed([&](int32_t u) { Legacy_List_Free_Atoms(atoms, 0, u); });
    Lines head(Free_Atom_Listing.begin(), Free_Atom_Listing.begin() + 5);
    head[1] = " => Number of Free Atoms:    0";
    Expect_Lines(none, head);
}

TEST(MoleculeListings, PlacedAndFreeMolecules) {
    Expect_Lines(Listed([](int32_t u) { Legacy_List_Molecule(Placed_Molecule(), u); }), Placed_Listing);
    Expect_Lines(Listed([](int32_t u) { Legacy_List_Molecule(Free_Molecule(), u); }), Free_Listing);
}

// Each case starts from the placed molecule, changes a few fields and checks just the lines that
// the change affects. The rest of the layout is fixed by the full comparisons in
// PlacedAndFreeMolecules.
TEST(MoleculeListings, FormsAnglesTensorsAndCentre) {
    struct Case {
        const char* what;
        std::function<void(MOLECULE_TYPE&)> change;
        std::vector<std::string> present;  // lines that must be there
        std::vector<std::string> absent;   // line beginnings that must not
    };
    const std::string centre = "  => Geometrical centre";
    const std::string t_tensor = "       T-tensor";
    const std::string l_tensor = "       L-tensor";
    const std::string s_tensor = "       S-tensor";
    // Some rules seen in these cases: the letter L is found after a leading blank, while
    // lower-case "tls" selects no tensor; a number that needs more than its 12 characters, such as
    // 123456789.00000 with 15, turns into 12 asterisks and leaves the columns after it in place.
    const std::vector<Case> cases = {
        {"Z-matrix placed, lower-case e angles",
         [](MOLECULE_TYPE& m) {
             m.coord_kind = "Z";
             // Upper and lower case differ here: "e" is listed as polar angles, "E" as Euler
             // angles. The coordinate kind is more lenient, since "s", "c" and "f" are listed like
             // their capitals.
             m.angle_kind = "e";
         },
         {"            Type of Molecular description: Z-MATRIX",
          Atom_Cols +
              "Atom    Type    distance  Bond-Angle Torsion-Ang  N1  N2  N3      Biso        Occ ",
          "   Orientation POLAR angles (PHI,THE,CHI):    10.00000   20.00000   30.00000 (radians:  0.17453  0.34907  0.52360)"},
         {centre}},
        {"spherical, not placed",
         [](MOLECULE_TYPE& m) {
             m.coord_kind = "s";
             // Without crystal information no line may begin with 40 blanks, which is how a codes
             // line starts. Atom 2 still has its code for the occupancy, so such a line would
             // appear if the flag were ignored.
             m.in_crystal = false;
         },
         {"            Type of Molecular description: SPHERICAL COORDINATES",
          Atom_Cols + "Atom    Type    distance      Theta       Phi     N1  N2  N3 ",
          Atom_Cols + "H1      H   " + "    -1.50000     0.00000     0.25000   1   0   0",
          "  => Euler Matrix of molecule ( mol one ):"},
         {centre, "   Orientation", "         Fractional", Sp(40)}},
        {"spherical placed", [](MOLECULE_TYPE& m) { m.coord_kind = "S"; },
         {Atom_Cols + "Atom    Type    distance      Theta       Phi     N1  N2  N3      Biso        Occ "}, {centre}},
        {"fractional placed", [](MOLECULE_TYPE& m) { m.coord_kind = "F"; },
         {Atom_Cols + "Atom    Type        X           Y           Z     N1  N2  N3      Biso        Occ ",
          "  => Geometrical centre of molecule ( mol one ):   0.50000   2.00000  -0.91667"},
         {}},
        {"Cartesian in lower case, not placed: the ZE atom counts",
         [](MOLECULE_TYPE& m) {
             m.coord_kind = "c";
             // Here the "ZE" atom enters the mean: (1 - 1.5 + 2 + 100) / 4 = 25.375. In the placed
             // listing the same atom is left out.
             m.in_crystal = false;
         },
         {Atom_Cols + "Atom    Type        XC          YC          ZC    N1  N2  N3 ",
          "  => Geometrical centre of molecule ( mol one ):  25.37500  26.50000  24.31250"},
         {}},
        {"an unknown form",
         [](MOLECULE_TYPE& m) { m.coord_kind = "Q"; },
         {"            Type of Molecular description: UNKNOWN ",
          Atom_Cols + "Atom    Type      Coor1       Coor2       Coor3   N1  N2  N3      Biso        Occ "},
         {centre}},
        {"a blank form, not placed",
         [](MOLECULE_TYPE& m) {
             m.coord_kind = " ";
             m.in_crystal = false;
         },
         {Atom_Cols + "Atom    Type      Coor1       Coor2       Coor3   N1  N2  N3 "}, {centre}},
        {"tensors L only", [](MOLECULE_TYPE& m) { m.tls_kind = " L"; },
         {"       L-tensor (L11,L22,L33,L12,L13,L23):     9.00000    9.00000    9.00000    9.00000    9.00000    9.00000"},
         {t_tensor, s_tensor}},
        {"tensor kind in lower case lists none", [](MOLECULE_TYPE& m) { m.tls_kind = "tls"; }, {},
         {t_tensor, l_tensor, s_tensor}},
        {"a value too wide for its field", [](MOLECULE_TYPE& m) { m.coord(1, 1) = 123456789.0f; },
         {Atom_Cols + "LongLabeC   " + "************     2.00000     3.00000   0   0   0     0.50000     1.00000"},
         {}},
        {"every atom ZE: no centre",
         [](MOLECULE_TYPE& m) {
             // With all atoms left out there is nothing to average, so the whole centre line is
             // dropped and no division by zero atoms arises.
             for (int32_t i = 1; i <= 4; ++i) m.species(i) = "ZE";
         },
         {}, {centre}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh molecule for each case keeps one change from leaking into the next.
        MOLECULE_TYPE m = Placed_Molecule();
        c.change(m);
        const Lines got = Listed([&](int32_t u) { Legacy_List_Molecule(m, u); });
        for (const std::string& line : c.present)
            EXPECT_NE(std::find(got.begin(), got.end(), line), got.end()) << "missing: " << line;
        // Searching backwards from position 0 can match at the start of the line alone, so a
        // result of 0 means that the line begins with this text.
        for (const std::string& start : c.absent)
            for (const std::string& line : got) EXPECT_NE(line.rfind(start, 0), 0u) << "present: " << line;
    }

    // A molecule without atoms: its heading, the header and the matrix.
    MOLECULE_TYPE empty;
    // This molecule was not reset and has no arrays, so the listing must not touch them when the
    // atom count is 0. The centre line is gone together with the empty lines around it.
    empty.name = "none";
    empty.coord_kind = "C";
    Expect_Lines(Listed([&](int32_t u) { Legacy_List_Molecule(empty, u); }),
                 {"", "", " =>  MOLECULE of name :  none",
                  "            Type of Molecular description: CARTESIAN COORDINATES",
                  "                          Number of atoms:   0",
                  Atom_Cols + "Atom    Type        XC          YC          ZC    N1  N2  N3 ", "",
                  "  => Euler Matrix of molecule ( none ):", Atom_Cols + "   0.00000   0.00000   0.00000",
                  Atom_Cols + "   0.00000   0.00000   0.00000", Atom_Cols + "   0.00000   0.00000   0.00000"});
}

TEST(MoleculeListings, MolecularCrystal) {
    MOLECULAR_CRYSTAL_TYPE crystal;
    Legacy_Reset_Molecular_Crystal(crystal);
    Legacy_Set_Crystal_Cell({5, 6, 7}, {90, 100, 90}, crystal.cell);
    // Cell and space group are listed by their own writers first and reused as the expected text.
    // What is tested below is thus the order and framing of the blocks, not their contents.
    const Lines cell = Listed([&](int32_t u) { Legacy_Write_Crystal_Cell(crystal.cell, u); });
    const Lines group = Listed([&](int32_t u) { Legacy_Write_SpaceGroup(crystal.space_group, u); });
    // A fatal check, because the next line indexes the second element.
    ASSERT_GT(cell.size(), 2u);
    EXPECT_EQ(cell[1], "        Metric information:");
    ASSERT_GT(group.size(), 2u);

    Lines want = {"", "", "      Molecular Crystal Information  ", "      ----------------------------- ", " "};
    want.insert(want.end(), cell.begin(), cell.end());
    want.insert(want.end(), {" ", " "});
    want.insert(want.end(), group.begin(), group.end());
    want.push_back(" ");
    // With both counts at zero the listing ends after the space group. Neither a heading for free
    // atoms nor one for molecules is expected.
    Expect_Lines(Listed([&](int32_t u) { Legacy_List_Molecular_Crystal(crystal, u); }), want);

    // The count is 2 while the array holds three atoms, so here again the count must decide what
    // is listed.
    crystal.free_count = 2;
    crystal.free_atoms = Free_Atoms();
    crystal.mol_count = 2;
    crystal.molecules.Allocate(2);
    crystal.molecules(1) = Placed_Molecule();
    crystal.molecules(2) = Free_Molecule();
    // The expected text is extended, not rebuilt: the first part must stay the same once atoms and
    // molecules are present. This blank comes on top of the one that opens the free-atom listing.
    want.push_back(" ");
    want.insert(want.end(), Free_Atom_Listing.begin(), Free_Atom_Listing.end());
    want.push_back(" ");
    // Molecules follow the free atoms in index order, each framed by a line with one blank before
    // and after it.
    for (const Lines* mol : {&Placed_Listing, &Free_Listing}) {
        want.push_back(" ");
        want.insert(want.end(), mol->begin(), mol->end());
        want.push_back(" ");
    }
    Expect_Lines(Listed([&](int32_t u) { Legacy_List_Molecular_Crystal(crystal, u); }), want);
}

TEST(MoleculeListings, StandardOutputWithoutAUnit) {
    testing::internal::CaptureStdout();
    Legacy_List_Free_Atoms(Free_Atoms(), 2);
    // Text may still wait in the unit's buffer. Without the flush it could reach standard output
    // after the capture has ended and be missing from the comparison.
    vtlo::Flush_Unit(vtlo::Unit_Stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    std::string want;
    for (const std::string& line : Free_Atom_Listing) want += line + "\n";
    EXPECT_EQ(out, want);
}

}  // namespace
