// Molecular crystals written as job-file lines: golden texts of the free-atom
// and molecule blocks (no free atoms, no molecules, a molecule without atoms,
// each coordinate kind, a blank name, codes held as reals), a failing unit,
// and molecule blocks read back by the molecule block reader.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/io_formats/vtlo_io_formats.h"
#include "legacy/runtime/vtlo_units.h"
#include "tests/support/temp_dir.h"

using namespace vtlo_legacy;

namespace {

using Lines = std::vector<std::string>;

// Runs write against a unit opened on a fresh temporary file and returns the file's lines. A
// failed open is checked with EXPECT, since ASSERT needs a function returning void. std::getline
// drops only the line end, so trailing blanks stay in the result and take part in the comparisons.
template <class F>
Lines Written(F write) {
    test_support::Temp_Dir dir("vtlo_vtlm_");
    const std::string path = dir.file("out.vtl");
    // The number is fixed, so write must not call Written itself.
    const int32_t unit = 43;
    EXPECT_TRUE(vtlo::Open_Unit(unit, path, vtlo::Unit_Action::Overwrite).ok());
    write(unit);
    // Must come before the file is read, or output still buffered for the unit could be missing
    // from the lines.
    vtlo::Close_Unit(unit);
    std::ifstream in(path);
    Lines out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// Pads with blanks up to n characters, and cuts a longer string: Padded("C1", 20) is C1 and 18
// blanks.
std::string Padded(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

// Builds a molecule whose values the golden texts below depend on: a change here must be carried
// into Orientation, Codes and the expected atom lines. With n = 0 the loop does not run and the
// molecule has no atoms.
MOLECULE_TYPE Molecule(const std::string& name, const std::string& kind, int32_t n) {
    MOLECULE_TYPE m;
    Legacy_Reset_Molecule(m, n);
    m.name = name;
    m.coord_kind = kind;
    m.angle_kind = "P";
    m.tls_kind = "N";  // no tensor in use
    m.centre = {0.25f, 0.5f, -0.125f};
    m.angles = {30, 45.5f, -60};
    // Codes are held as reals but written as whole numbers; 2.6 and -1.4 are chosen to show
    // rounding, to 3 and -1 in Codes.
    m.m_centre = {1, 0, 2.6f};
    m.m_angles = {0, -1.4f, 11};
    for (int32_t i = 1; i <= n; ++i) {
        m.lab(i) = "C" + std::to_string(i);
        m.species(i) = "C";
        m.coord(1, i) = 1.5f * i;
        m.coord(2, i) = 109.5f;
        m.coord(3, i) = -120.0f + i;
        // Each atom refers to up to three earlier ones, nearest first, and 0 means no reference:
        // atom 1 has 0 0 0, atom 2 has 1 0 0, atom 4 has 3 2 1.
        m.conn_refs(1, i) = i - 1;
        m.conn_refs(2, i) = i > 2 ? i - 2 : 0;
        m.conn_refs(3, i) = i > 3 ? i - 3 : 0;
        m.biso(i) = 1.25f;
        m.occ(i) = 1.0f;
    }
    return m;
}

// Builds a monoclinic crystal of n_free atoms and the given molecules. The reset comes first
// because the loops below index atoms and molecules from 1 up to the counts passed to it.
MOLECULAR_CRYSTAL_TYPE Crystal(int32_t n_free, std::vector<MOLECULE_TYPE> mols) {
    MOLECULAR_CRYSTAL_TYPE c;
    // An absent part is passed as no count at all, not as a count of 0.
    Legacy_Reset_Molecular_Crystal(c, n_free > 0 ? std::optional<int32_t>(n_free) : std::nullopt,
                                   mols.empty() ? std::nullopt : std::optional<int32_t>(static_cast<int32_t>(mols.size())));
    Legacy_Set_Crystal_Cell({5, 6, 7}, {90, 100, 90}, c.cell);
    Legacy_Set_SpaceGroup("P 1 21/c 1", c.space_group);
    for (int32_t i = 1; i <= n_free; ++i) {
        ATOM_TYPE& a = c.free_atoms(i);
        a.label = i == 1 ? "Fe1" : "O" + std::to_string(i);
        a.chem_symb = i == 1 ? "Fe" : "O";
        // Differs from chem_symb on purpose: the expected atom lines show Fe and O, so a writer
        // that took this symbol instead would fail.
        a.sfac_symb = i == 1 ? "FE3+" : "O2-";
        a.x = {0.1f * i, 0.2f, 0.3f};
        a.biso = 0.5f;
        a.occ = 1;
    }
    // The vector counts from 0, the crystal's molecules from 1.
    for (std::size_t k = 0; k < mols.size(); ++k) c.molecules(static_cast<int32_t>(k + 1)) = mols[k];
    return c;
}

const std::string Mol_Comment =
    "!    Xc         Yc          Zc        Phi        Theta      Chi     TypeAngles TypeThermal";
// The centre and angles set in Molecule, in fields of 11 characters with five decimals, then its
// angle and tensor kinds.
const std::string Orientation = "    0.25000    0.50000   -0.12500   30.00000   45.50000  -60.00000      P          N  ";
const std::string Codes = "         1         0         3         0        -1        11   ! Refinemencodes";
const std::string Z_Heading = "!Atom   Type    distance  Bond-Angle Torsion-Ang  N1  N2  N3      Biso        Occ ";

}  // namespace

TEST(LegacyWriteVtlMolecular, HeaderFreeAtomsAndMolecules) {
    const MOLECULAR_CRYSTAL_TYPE c = Crystal(2, {Molecule("benzene", "Z", 2)});
    const Lines l = Written([&](int32_t u) { Write_VTL(u, c, "mol crystal"); });
    // The whole file, trailing blanks included: each atom line ends with 76 blanks after None, and
    // an empty line parts the free atoms from the molecule.
    const Lines expected{
        "TITLE mol crystal",
        "!  Automatically generated VTL file (Write_VTL)",
        "!         a               b               c            alpha           beta            gamma",
        "Cell  5.00000         6.00000         7.00000         90.0000         100.000         90.0000        ",
        "!     Space Group #  14",
        "Spgr  P 1 21/c 1          ",
        "!      Atom  Type     x/a           y/b           z/c           Biso          Occ           Spin    Charge    Info",
        "Atom     Fe1  Fe    0.10000       0.20000       0.30000       0.50000       1.00000          0.00    0.00   # None" + std::string(76, ' '),
        "Atom      O2  O     0.20000       0.20000       0.30000       0.50000       1.00000          0.00    0.00   # None" + std::string(76, ' '),
        "",
        "MOLEX    2  benzene  Z",
        Mol_Comment,
        Orientation,
        Codes,
        Z_Heading,
        Padded("C1", 20) + "  C        1.50000   109.50000  -119.00000   0   0   0     1.25000     1.00000",
        Padded("C2", 20) + "  C        3.00000   109.50000  -118.00000   1   0   0     1.25000     1.00000",
    };
    // Stops the test on a wrong line count, so the loop cannot index past either list.
    ASSERT_EQ(l.size(), expected.size());
    for (std::size_t k = 0; k < l.size(); ++k) EXPECT_EQ(l[k], expected[k]) << "line " << k + 1;
}

TEST(LegacyWriteVtlMolecular, EdgeCasesOfTheBlocks) {
    // no free atoms: the molecule block follows the Spgr line; the free-atom
    // block alone says so
    const MOLECULAR_CRYSTAL_TYPE no_free = Crystal(0, {Molecule("", "q", 0)});
    Lines l = Written([&](int32_t u) { Write_VTL(u, no_free); });
    // The blank name leaves just the blanks around it, hence four between 0 and q. The unknown
    // kind q gets the general Coor headings.
    const Lines empty_molecule{
        "", "MOLEX    0    q", Mol_Comment, Orientation, Codes,
        "!Atom   Type      Coor1       Coor2       Coor3   N1  N2  N3      Biso        Occ "};
    // Without a title there is no TITLE line, so the header has five lines and Spgr is at index 4.
    ASSERT_EQ(l.size(), 5u + empty_molecule.size());
    EXPECT_EQ(l[4], "Spgr  P 1 21/c 1          ");
    EXPECT_EQ(Lines(l.begin() + 5, l.end()), empty_molecule);
    EXPECT_EQ(Written([&](int32_t u) { Write_VTL_Free_Atom_Block(no_free, u); }), Lines{"!  No atoms ..."});

    // no molecules: the free atoms and nothing more
    const MOLECULAR_CRYSTAL_TYPE no_mols = Crystal(1, {});
    l = Written([&](int32_t u) { Write_VTL_Molecular_Block(no_mols, u); });
    // The heading and one atom line.
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[1].substr(0, 12), "Atom     Fe1");
    EXPECT_EQ(Written([&](int32_t u) { Write_VTL_Free_Atom_Block(no_mols, u); }), l);

    // the heading of each coordinate kind
    const std::vector<std::pair<std::string, std::string>> kinds{
        {"C", "!Atom   Type        XC          YC          ZC    N1  N2  N3      Biso        Occ "},
        {"f", "!Atom   Type        X           Y           Z     N1  N2  N3      Biso        Occ "},
        {"S", "!Atom   Type    distance      Theta       Phi     N1  N2  N3      Biso        Occ "},
        {"z", Z_Heading},
        {"Q", "!Atom   Type      Coor1       Coor2       Coor3   N1  N2  N3      Biso        Occ "},
    };
    for (const auto& [kind, heading] : kinds) {
        const MOLECULAR_CRYSTAL_TYPE c = Crystal(0, {Molecule("m", kind, 1)});
        l = Written([&](int32_t u) { Write_VTL_Molecular_Block(c, u); });
        // Six lines precede the atoms (empty, MOLEX, comment, orientation, codes, heading), and
        // one atom makes seven. Lower-case kinds choose the same headings but are written as
        // given.
        ASSERT_EQ(l.size(), 7u) << kind;
        EXPECT_EQ(l[1], "MOLEX    1  m  " + kind);
        EXPECT_EQ(l[5], heading) << kind;
        EXPECT_EQ(heading.size(), 82u);
    }

    // a count beyond the per-atom arrays writes only the atoms they hold
    MOLECULE_TYPE short_arrays = Molecule("m", "C", 2);
    // The arrays still hold two atoms: six lines and two atoms give eight, while the MOLEX line
    // states the count of 5.
    short_arrays.natoms = 5;
    l = Written([&](int32_t u) { Write_VTL_Molecular_Block(Crystal(0, {short_arrays}), u); });
    EXPECT_EQ(l.size(), 8u);
    EXPECT_EQ(l[1], "MOLEX    5  m  C");
}

TEST(LegacyWriteVtlMolecular, UnitThatCannotBeWritten) {
    const MOLECULAR_CRYSTAL_TYPE c = Crystal(1, {Molecule("m", "C", 1)});
    (void)vtlo::Close_Unit(97);
    // Cleared before each call, so that an error left by an earlier one cannot satisfy the check.
    io_formats_error = false;
    Write_VTL(97, c);
    EXPECT_TRUE(io_formats_error);
    // Trimmed keeps the leading blank of the message.
    EXPECT_EQ(io_formats_message.Trimmed(), " Error writing on unit 97");
    io_formats_error = false;
    Write_VTL_Molecular_Block(c, 98);
    EXPECT_TRUE(io_formats_error);
}

TEST(LegacyWriteVtlMolecular, MoleculeBlocksReadBack) {
    const MOLECULAR_CRYSTAL_TYPE c = Crystal(1, {Molecule("first", "Z", 3), Molecule("second", "F", 2)});
    test_support::Temp_Dir dir("vtlo_vtlr_");
    const std::string path = dir.file("mol.vtl");
    ASSERT_TRUE(vtlo::Open_Unit(44, path, vtlo::Unit_Action::Overwrite).ok());
    Write_VTL(44, c, "round trip");
    vtlo::Close_Unit(44);
    FILE_LIST_TYPE file;
    Legacy_Read_File(path, file);
    const vtlo::Fixed_String_Array lines = File_List_Lines(file);
    int32_t current = 1;
    for (int32_t k = 1; k <= 2; ++k) {
        const MOLECULE_TYPE& w = c.molecules(k);
        MOLECULE_TYPE r;
        Legacy_Read_Molecule(lines, current, file.line_count, r);
        ASSERT_FALSE(mol_error) << mol_error_msg.Trimmed();
        EXPECT_EQ(r.name.Trimmed(), w.name.Trimmed());
        EXPECT_EQ(r.coord_kind.Str(), w.coord_kind.Str());
        ASSERT_EQ(r.natoms, w.natoms);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(r.centre[i], w.centre[i]);
            EXPECT_FLOAT_EQ(r.angles[i], w.angles[i]);
            // The codes were rounded when written, so 2.6 comes back as 3.
            EXPECT_FLOAT_EQ(r.m_centre[i], std::round(w.m_centre[i]));
            EXPECT_FLOAT_EQ(r.m_angles[i], std::round(w.m_angles[i]));
        }
        for (int32_t i = 1; i <= w.natoms; ++i) {
            EXPECT_EQ(r.lab(i).Trimmed(), w.lab(i).Trimmed());
            EXPECT_EQ(r.species(i).Trimmed(), w.species(i).Trimmed());
            for (int32_t j = 1; j <= 3; ++j) {
                // Half a unit of the fifth decimal, the last one written.
                EXPECT_NEAR(r.coord(j, i), w.coord(j, i), 5e-6f);
                EXPECT_EQ(r.conn_refs(j, i), w.conn_refs(j, i));
            }
            EXPECT_FLOAT_EQ(r.biso(i), w.biso(i));
            EXPECT_FLOAT_EQ(r.occ(i), w.occ(i));
        }
        // The search for the second block starts one line beyond where the reader stopped.
        ++current;
    }
}
