// The molecules of job files: the phase ranges, which lines count as
// molecules, the blocks and their failures, the frame lines that place a
// molecule (and those that do not), and the molecular-crystal form of the
// structure-file dispatch, with a round trip through the job-file writer.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/io_formats/vtlo_io_formats.h"
#include "legacy/runtime/vtlo_units.h"
#include "tests/support/held_text.h"
#include "tests/support/temp_dir.h"

using namespace vtlo_legacy;
using test_support::Held_Trimmed;

namespace {

using Lines = std::vector<std::string>;

vtlo::Fixed_String_Array Array_Of(const Lines& l) {
    FILE_LIST_TYPE list;
    list.lines = l;
    list.line_count = static_cast<int32_t>(l.size());
    return File_List_Lines(list);
}

// A one-atom block named name ("MOLE", or "MOLEX" with its placement lines).
Lines Block(const std::string& name, bool extended = false, const std::string& kind = "F") {
    Lines b{std::string(extended ? "MOLEX" : "MOLE") + " 1 " + name + " " + kind};
    if (extended) {
        b.push_back("0.1 0.2 0.3 10 20 30 Polar N");
        b.push_back("0 0 0 0 0 0");
    }
    b.push_back("C1 C 0.5 0.5 0.5");
    return b;
}

Lines Join(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

MOLECULAR_CRYSTAL_TYPE Cubic(float a = 10.0f) {
    MOLECULAR_CRYSTAL_TYPE c;
    Legacy_Reset_Molecular_Crystal(c);
    Legacy_Set_Crystal_Cell({a, a, a}, {90, 90, 90}, c.cell);
    return c;
}

MOLECULAR_CRYSTAL_TYPE Read(const Lines& l, std::optional<int32_t> phase = std::nullopt,
                            MOLECULAR_CRYSTAL_TYPE c = Cubic()) {
    Clear_Format_Error();
    Read_VTL_Molecules_In_Phase(Array_Of(l), static_cast<int32_t>(l.size()), c, phase);
    return c;
}

std::vector<std::string> Names(const MOLECULAR_CRYSTAL_TYPE& c) {
    std::vector<std::string> n;
    for (int32_t j = 1; j <= c.mol_count; ++j) n.emplace_back(c.molecules(j).name.Trimmed());
    return n;
}

std::string Message() { return std::string(io_formats_message.Trimmed()); }

bool Placed(const MOLECULE_TYPE& m) { return m.in_crystal && m.euler_set; }

std::string Write(const test_support::Temp_Dir& dir, const std::string& name, const Lines& l) {
    const std::string path = dir.file(name);
    std::ofstream out(path);
    for (const auto& s : l) out << s << "\n";
    return path;
}

}  // namespace

TEST(VtlMolecules, PhaseRanges) {
    // a 60-line file with "phase_" lines at 5 and 40 and one block in each
    // part of it; lines 1 to 4 belong to no phase
    Lines l(60, "! filler");
    const auto put = [&](int32_t at, const Lines& b) {
        for (std::size_t k = 0; k < b.size(); ++k) l[static_cast<std::size_t>(at) - 1 + k] = b[k];
    };
    put(1, Block("before"));
    l[4] = "  Phase_1 first";
    put(10, Block("one"));
    l[39] = "PHASE_2 second";
    put(45, Block("two"));
    put(58, Block("three"));
    struct Case {
        std::optional<int32_t> phase;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases = {
        {std::nullopt, {"one"}},
        {1, {"one"}},
        {2, {"two", "three"}},
        {3, {}},  // a phase beyond those found: the last line alone
        {1000000, {}},
    };
    for (const Case& c : cases) {
        const MOLECULAR_CRYSTAL_TYPE m = Read(l, c.phase);
        EXPECT_FALSE(io_formats_error) << Message();
        EXPECT_EQ(Names(m), c.names) << c.phase.value_or(-1);
    }
    // phase 3 of two is the single line line_count: a block there is read
    // (it then runs out of lines)
    l[59] = "MOLE 1 last F";
    const MOLECULAR_CRYSTAL_TYPE last = Read(l, 3);
    EXPECT_TRUE(io_formats_error);
    EXPECT_EQ(Message(), "Error reading Molecule information!");
    EXPECT_EQ(last.mol_count, 0);

    // no "phase_" line: the whole file is phase 1
    const Lines plain = Join({{"TITLE plain"}, Block("a"), {"cell 1 2 3 90 90 90"}, Block("b")});
    EXPECT_EQ(Names(Read(plain)), (std::vector<std::string>{"a", "b"}));
    Clear_Format_Error();
    MOLECULAR_CRYSTAL_TYPE c = Cubic();
    Read_VTL_Molecules_First_Phase(Array_Of(plain), 4, c);  // a count below the lines held
    EXPECT_EQ(Names(c), (std::vector<std::string>{"a"}));

    // no line to read (none held, or a count of 0): every phase is empty,
    // the crystal and the error state left as they were
    for (const Lines& held : {Lines{}, plain})
        for (int32_t p : {1, 2, 5}) {
            SCOPED_TRACE(std::to_string(held.size()) + " lines held, phase " + std::to_string(p));
            Clear_Format_Error();
            MOLECULAR_CRYSTAL_TYPE none = Cubic();
            Read_VTL_Molecules_In_Phase(Array_Of(held), 0, none, p);
            EXPECT_FALSE(io_formats_error) << Message();
            EXPECT_EQ(none.mol_count, 0);
        }

    // a phase below 1 is refused and nothing is read
    for (int32_t p : {0, -3}) {
        const MOLECULAR_CRYSTAL_TYPE r = Read(plain, p);
        EXPECT_TRUE(io_formats_error);
        EXPECT_EQ(Message(), " Phase number out of range: " + std::to_string(p));
        EXPECT_EQ(r.mol_count, 0);
    }
}

TEST(VtlMolecules, LinesThatCountAsMolecules) {
    // "!" lines mentioning MOLE do not count, a MOLEX line counts once, a
    // title holding MOLECULE counts as one more molecule, which keeps its
    // default
    const Lines l = Join({{"TITLE a MOLECULE test", "! MOLE 3 comment C", "  ! MOLEX"}, Block("w", true),
                          {""}, Block("v")});
    const MOLECULAR_CRYSTAL_TYPE c = Read(l);
    EXPECT_FALSE(io_formats_error) << Message();
    ASSERT_EQ(c.mol_count, 3);
    EXPECT_EQ(Names(c), (std::vector<std::string>{"w", "v", ""}));
    EXPECT_TRUE(c.molecules(1).in_crystal);  // the MOLEX block's own placement
    EXPECT_FLOAT_EQ(c.molecules(1).centre[2], 0.3f);
    EXPECT_EQ(c.molecules(3).natoms, 0);
    EXPECT_FALSE(c.molecules(3).in_crystal);

    // a phase without instructions changes nothing, not even the error state
    MOLECULAR_CRYSTAL_TYPE kept = Cubic();
    Legacy_Reset_Molecular_Crystal(kept, std::nullopt, 2);
    kept.molecules(2).name = "kept";
    io_formats_error = true;
    io_formats_message = "old";
    Read_VTL_Molecules_In_Phase(Array_Of({"cell 1 1 1 90 90 90", "! MOLE", "ATOM C1 C 0 0 0"}), 3, kept);
    EXPECT_TRUE(io_formats_error);
    EXPECT_EQ(Message(), "old");
    EXPECT_EQ(kept.mol_count, 2);
    EXPECT_EQ(kept.molecules(2).name.Trimmed(), "kept");
}

TEST(VtlMolecules, FailedBlocksAndTheErrorState) {
    struct Case {
        Lines lines;
        int32_t count;     // molecules kept
        std::string message;
    };
    const std::vector<Case> cases = {
        {Join({Block("a"), {"MOLE 1 b Q", "C1 C 0 0 0"}}), 1, "Coordinates Type for Molecule Unknown!"},
        {Join({{"MOLE 0 a F"}, Block("b")}), 0, "Error reading the number of atoms in a molecule: MOLE 0 a F"},
        {Join({Block("a"), {"MOLE 2 b F", "C1 C 0 0 0"}}), 1, "Error reading Molecule information!"},
        // a title line mentioning MOLE after which no block begins
        {{"TITLE MOLE", "C1 C 0 0 0"}, 0, "Not found Molecule"},
    };
    for (const Case& c : cases) {
        const MOLECULAR_CRYSTAL_TYPE m = Read(c.lines);
        EXPECT_TRUE(io_formats_error) << c.message;
        EXPECT_EQ(Message(), c.message);
        EXPECT_EQ(m.mol_count, c.count) << c.message;
    }
    // a block read cleanly replaces an earlier error
    MOLECULAR_CRYSTAL_TYPE c = Cubic();
    io_formats_error = true;
    io_formats_message = "old";
    const Lines good = Block("a");
    Read_VTL_Molecules_In_Phase(Array_Of(good), 2, c);
    EXPECT_FALSE(io_formats_error);
    EXPECT_TRUE(io_formats_message.Blank());
}

TEST(VtlMolecules, FrameLines) {
    struct Case {
        const char* what;
        Lines lines;
        bool placed;  // molecule 1
    };
    const std::vector<Case> cases = {
        {"plain", Join({Block("m"), {"XYZ_FRAME 0 0 1  1 0 0  0 0 0"}}), true},
        {"lower case, leading blanks, commas", Join({Block("m"), {"   xyz_Frame 0,0,1, 1,0,0, 0,0,0"}}), true},
        {"after an atom's comment line", Join({Block("m"), {"! note", "XYZ_FRAME 0 0 1 1 0 0 0 0 0"}}), true},
        {"before the first block", Join({{"XYZ_FRAME 0 0 1 1 0 0 0 0 0"}, Block("m")}), false},
        {"after the next block", Join({Block("m"), Block("n"), {"XYZ_FRAME 0 0 1 1 0 0 0 0 0"}}), false},
        {"eight numbers", Join({Block("m"), {"XYZ_FRAME 0 0 1 1 0 0 0 0"}}), false},
        {"a word", Join({Block("m"), {"XYZ_FRAME 0 0 1 1 0 0 0 0 x"}}), false},
        {"no blank after the keyword", Join({Block("m"), {"XYZ_FRAME0 0 1 1 0 0 0 0 0"}}), true},
        {"P2 a thousandth off the z axis", Join({Block("m"), {"XYZ_FRAME 0 0 1  0.001 0 1  0 0 0"}}), true},
        // points that fix no frame
        {"P1 on P3", Join({Block("m"), {"XYZ_FRAME 0 0 0  1 0 0  0 0 0"}}), false},
        {"P2 on P3", Join({Block("m"), {"XYZ_FRAME 0 0 1  0 0 0  0 0 0"}}), false},
        {"collinear", Join({Block("m"), {"XYZ_FRAME 0 0 1  0 0 2  0 0 0"}}), false},
        {"collinear in decimals", Join({Block("m"), {"XYZ_FRAME 0.4 0.1 0.5  0.7 0.0 0.7  0.1 0.2 0.3"}}), false},
        {"within rounding of a line", Join({Block("m"), {"XYZ_FRAME 0 0 1  0.000004 0 1  0 0 0"}}), false},
        {"all one point", Join({Block("m"), {"XYZ_FRAME .5 .5 .5 .5 .5 .5 .5 .5 .5"}}), false},
        {"not a number", Join({Block("m"), {"XYZ_FRAME 0 0 NaN 1 0 0 0 0 0"}}), false},
    };
    for (const Case& c : cases) {
        const MOLECULAR_CRYSTAL_TYPE r = Read(c.lines);
        EXPECT_FALSE(io_formats_error) << c.what << ": " << Message();
        ASSERT_GE(r.mol_count, 1) << c.what;
        const MOLECULE_TYPE& m = r.molecules(1);
        EXPECT_EQ(Placed(m), c.placed) << c.what;
        EXPECT_EQ(m.in_crystal, m.euler_set) << c.what;
        if (c.placed) {
            for (std::size_t i = 0; i < 3; ++i) {
                EXPECT_FLOAT_EQ(m.centre[i], 0.0f) << c.what;
                EXPECT_NEAR(m.angles[i], 0.0f, 1e-4f) << c.what;
            }
            for (int i = 1; i <= 3; ++i)
                for (int j = 1; j <= 3; ++j)
                    EXPECT_NEAR(m.euler_matrix(i, j), i == j ? 1.0f : 0.0f, 1e-6f) << c.what;
        } else {
            EXPECT_EQ(m.centre, (std::array<float, 3>{})) << c.what;
            EXPECT_EQ(m.angles, (std::array<float, 3>{})) << c.what;
        }
    }

    // a second frame line after one block is ignored; a MOLEX block keeps its
    // own placement when its frame line does not read or fixes no frame, and
    // takes the frame's when it does
    const Lines two = Join({Block("m"), {"XYZ_FRAME 0 0 1 1 0 0 0.5 0 0", "XYZ_FRAME 0 0 1 1 0 0 0.25 0 0"}});
    EXPECT_FLOAT_EQ(Read(two).molecules(1).centre[0], 0.5f);
    for (const std::string frame : {"XYZ_FRAME 1 2 3", "XYZ_FRAME 0 0 1  0 0 1  0 0 1"}) {
        const MOLECULE_TYPE m = Read(Join({Block("x", true), {frame}})).molecules(1);
        EXPECT_TRUE(Placed(m)) << frame;
        EXPECT_EQ(m.centre, (std::array<float, 3>{0.1f, 0.2f, 0.3f})) << frame;
        EXPECT_EQ(m.angles, (std::array<float, 3>{10, 20, 30})) << frame;
    }
    // z along a and P2 along b: the frame has the rows (0 0 1), (1 0 0),
    // (0 1 0) and the angles (0, 90, 90); a block of polar angles takes that
    // frame as its matrix, one of Euler angles the matrix of (phi + 90,
    // theta, chi - 90), with the rows (0 -1 0), (0 0 1), (-1 0 0)
    for (const std::string kind : {"Polar", "Euler"}) {
        Lines l = Join({Block("x", true), {"XYZ_FRAME 1.5 0 0.5  0.5 1 0.5  0.5 0 0.5"}});
        l[1] = "0.1 0.2 0.3 10 20 30 " + kind + " N";
        const MOLECULE_TYPE e = Read(l).molecules(1);
        EXPECT_EQ(e.centre, (std::array<float, 3>{0.5f, 0.0f, 0.5f}));
        EXPECT_NEAR(e.angles[0], 0.0f, 1e-4f);
        EXPECT_NEAR(e.angles[1], 90.0f, 1e-4f);
        EXPECT_NEAR(e.angles[2], 90.0f, 1e-4f);
        const std::array<std::array<float, 3>, 3> rows =
            kind == "Polar" ? std::array<std::array<float, 3>, 3>{{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}}
                            : std::array<std::array<float, 3>, 3>{{{0, -1, 0}, {0, 0, 1}, {-1, 0, 0}}};
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j)
                EXPECT_NEAR(e.euler_matrix(i, j), rows[i - 1][j - 1], 1e-6f) << kind << " " << i << j;
    }

    // a cell without its matrix fixes no frame
    MOLECULAR_CRYSTAL_TYPE bare;
    const MOLECULE_TYPE b = Read(cases[0].lines, std::nullopt, bare).molecules(1);
    EXPECT_FALSE(Placed(b));
}

TEST(VtlMolecules, MolecularCrystalDispatch) {
    test_support::Temp_Dir dir("vtlo_vtl_mols_");
    const Lines job = Join({{"TITLE two blocks", "cell 6 7 8 90 95 90", "spgr P 1 21/c 1",
                             "ATOM Fe1 Fe 0.1 0.2 0.3 0.5", "ATOM O1 O 0.3 0.2 0.1"},
                            Block("first"), {"XYZ_FRAME 0 0 1  1 0 0  0 0 0"}, Block("second")});
    const std::string vtl = Write(dir, "two.cif", job);
    {  // a job file, whatever its name: free atoms, two molecules, both in the crystal
        MOLECULAR_CRYSTAL_TYPE c;
        JOB_INFO_TYPE info;
        FILE_LIST_TYPE list;
        Read_Structure_File_Mol_Crystal(vtl, c, std::nullopt, std::nullopt, &info, &list);
        ASSERT_FALSE(io_formats_error) << Message();
        EXPECT_EQ(c.space_group.multip, 4);
        EXPECT_FLOAT_EQ(c.cell.ang[1], 95.0f);
        ASSERT_EQ(c.free_count, 2);
        EXPECT_EQ(c.free_atoms(2).label.Trimmed(), "O1");
        EXPECT_FLOAT_EQ(c.free_atoms(2).occ, 1.0f);  // completed by the reader: mult / multip
        ASSERT_EQ(c.mol_count, 2);
        EXPECT_EQ(Names(c), (std::vector<std::string>{"first", "second"}));
        EXPECT_TRUE(Placed(c.molecules(1)));
        EXPECT_TRUE(c.molecules(2).in_crystal);  // marked: the cell has lengths
        EXPECT_FALSE(c.molecules(2).euler_set);
        EXPECT_EQ(info.title.Trimmed(), "TWO BLOCKS");
        EXPECT_EQ(list.line_count, static_cast<int32_t>(job.size()));

        // the same lines again from the list, for a phase beyond the file's
        MOLECULAR_CRYSTAL_TYPE again;
        Read_Structure_File_Mol_Crystal(dir.file("gone"), again, "vtl", 2, nullptr, &list);
        EXPECT_TRUE(io_formats_error);  // the last line alone has no cell
        EXPECT_EQ(again.mol_count, 0);
    }
    {  // a CIF file: the atoms, no molecules
        const std::string cif = Write(dir, "s.cif", {"data_x", "MOLE 1 m F", "C1 C 0 0 0", "_cell_length_a 5.0", "_cell_length_b 5.0",
                                                     "_cell_length_c 5.0", "_symmetry_space_group_name_H-M 'P m -3 m'",
                                                     "loop_", "_atom_site_label", "_atom_site_fract_x",
                                                     "_atom_site_fract_y", "_atom_site_fract_z", "Na1 0 0 0"});
        MOLECULAR_CRYSTAL_TYPE c;
        JOB_INFO_TYPE info;
        info.title = "left";
        Read_Structure_File_Mol_Crystal(cif, c, "CIF", std::nullopt, &info);
        ASSERT_FALSE(io_formats_error) << Message();
        EXPECT_EQ(c.mol_count, 0);
        EXPECT_EQ(c.space_group.multip, 48);
        ASSERT_EQ(c.free_count, 1);
        EXPECT_EQ(c.free_atoms(1).label.Trimmed(), "Na1");
        EXPECT_TRUE(info.title.Blank());
    }
    // a structure that fails followed by good molecule blocks reports the
    // failure: no molecules, no free atoms
    struct Bad {
        Lines head;
        std::string message;
    };
    const std::vector<Bad> bad = {
        {{"cell 6 7 x 90 90 90", "spgr P 1"}, " Bad Cell Parameters..."},
        {{"cell 6 0 8 90 90 90", "spgr P 1"}, " Bad cell parameters"},
        {{"cell 6 7 8 90 90 90"}, " Problems reading the Space Group symbol/number"},
    };
    for (const Bad& b : bad) {
        Lines l = b.head;
        l.push_back("ATOM Fe1 Fe 0.1 0.2 0.3");
        const Lines mols = Join({Block("first"), Block("second")});
        l.insert(l.end(), mols.begin(), mols.end());
        MOLECULAR_CRYSTAL_TYPE c;
        Read_Structure_File_Mol_Crystal(Write(dir, "bad.vtl", l), c);
        EXPECT_TRUE(io_formats_error) << b.message;
        EXPECT_EQ(Message(), b.message);
        EXPECT_EQ(c.mol_count, 0) << b.message;
        EXPECT_EQ(c.free_count, 0) << b.message;
    }
    {  // a failed molecule block: the molecules before it, no free atoms copied
        const Lines l = Join({{"cell 6 7 8 90 90 90", "spgr P 1", "ATOM Fe1 Fe 0.1 0.2 0.3"}, Block("a"),
                              {"MOLE 1 b Q", "C1 C 0 0 0"}});
        MOLECULAR_CRYSTAL_TYPE c;
        Read_Structure_File_Mol_Crystal(Write(dir, "badmol.vtl", l), c);
        EXPECT_TRUE(io_formats_error);
        EXPECT_EQ(Message(), "Coordinates Type for Molecule Unknown!");
        EXPECT_EQ(c.mol_count, 1);
        EXPECT_EQ(c.free_count, 0);
        EXPECT_FALSE(c.molecules(1).in_crystal);
    }
    {  // a missing file
        MOLECULAR_CRYSTAL_TYPE c;
        Read_Structure_File_Mol_Crystal(dir.file("missing.vtl"), c);
        EXPECT_TRUE(io_formats_error);
        EXPECT_EQ(Message(),
                  Held_Trimmed("The file " + dir.file("missing.vtl") + " contains nothing",
                               IO_Formats_Message_Len));
    }
}

TEST(VtlMolecules, WrittenJobFileReadsBack) {
    // a molecular crystal written as a job file and read back through the
    // dispatch: cell, group, free atoms and both molecules within the
    // written precision
    MOLECULAR_CRYSTAL_TYPE w;
    Legacy_Reset_Molecular_Crystal(w, 1, 2);
    Legacy_Set_Crystal_Cell({5, 6, 7}, {90, 100, 90}, w.cell);
    Legacy_Set_SpaceGroup("P 1 21/c 1", w.space_group);
    ATOM_TYPE& fe = w.free_atoms(1);
    fe.label = "Fe1";
    fe.chem_symb = "Fe";
    fe.x = {0.1f, 0.2f, 0.3f};
    fe.biso = 0.5f;
    fe.occ = 1;
    const char* kinds[] = {"Z", "F"};
    for (int32_t k = 1; k <= 2; ++k) {
        MOLECULE_TYPE& m = w.molecules(k);
        Legacy_Reset_Molecule(m, k + 1);
        m.name = "mol" + std::to_string(k);
        m.coord_kind = kinds[k - 1];
        m.angle_kind = k == 1 ? "E" : "P";
        m.tls_kind = "N";
        m.centre = {0.25f, 0.5f * k, -0.125f};
        m.angles = {30.0f * k, 45.5f, -60};
        m.m_centre = {1, 0, 2};
        m.m_angles = {0, -1, 11};
        for (int32_t i = 1; i <= m.natoms; ++i) {
            m.lab(i) = "C" + std::to_string(i);
            m.species(i) = "C";
            m.coord(1, i) = 1.5f * i;
            m.coord(2, i) = 109.5f;
            m.coord(3, i) = -120.0f + i;
            m.conn_refs(1, i) = i - 1;
            m.conn_refs(2, i) = i > 2 ? i - 2 : 0;
            m.biso(i) = 1.25f;
            m.occ(i) = 0.5f * i;
        }
    }
    test_support::Temp_Dir dir("vtlo_vtl_mols_rt_");
    const std::string path = dir.file("mol.vtl");
    ASSERT_TRUE(vtlo::Open_Unit(45, path, vtlo::Unit_Action::Overwrite).ok());
    Write_VTL(45, w, "round trip");
    vtlo::Close_Unit(45);

    MOLECULAR_CRYSTAL_TYPE r;
    Read_Structure_File_Mol_Crystal(path, r);
    ASSERT_FALSE(io_formats_error) << Message();
    EXPECT_EQ(r.space_group.multip, 4);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(r.cell.cell[i], w.cell.cell[i]);
        EXPECT_FLOAT_EQ(r.cell.ang[i], w.cell.ang[i]);
    }
    ASSERT_EQ(r.free_count, 1);
    EXPECT_EQ(r.free_atoms(1).label.Trimmed(), "Fe1");
    EXPECT_FLOAT_EQ(r.free_atoms(1).x[2], 0.3f);
    ASSERT_EQ(r.mol_count, 2);
    for (int32_t k = 1; k <= 2; ++k) {
        const MOLECULE_TYPE &a = w.molecules(k), &b = r.molecules(k);
        EXPECT_EQ(b.name.Trimmed(), a.name.Trimmed());
        EXPECT_EQ(b.coord_kind.Str(), a.coord_kind.Str());
        EXPECT_EQ(b.angle_kind.Str(), a.angle_kind.Str());
        EXPECT_TRUE(Placed(b));
        ASSERT_EQ(b.natoms, a.natoms);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(b.centre[i], a.centre[i]);
            EXPECT_FLOAT_EQ(b.angles[i], a.angles[i]);
            EXPECT_FLOAT_EQ(b.m_centre[i], a.m_centre[i]);
            EXPECT_FLOAT_EQ(b.m_angles[i], a.m_angles[i]);
        }
        Legacy_Mol_Mat3 e;
        Legacy_Euler_Matrix(a.angle_kind.View(), a.angles[0], a.angles[1], a.angles[2], e);
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) EXPECT_NEAR(b.euler_matrix(i, j), e(i, j), 1e-6f);
        for (int32_t i = 1; i <= a.natoms; ++i) {
            EXPECT_EQ(b.lab(i).Trimmed(), a.lab(i).Trimmed());
            for (int32_t j = 1; j <= 3; ++j) {
                EXPECT_NEAR(b.coord(j, i), a.coord(j, i), 5e-6f);
                EXPECT_EQ(b.conn_refs(j, i), a.conn_refs(j, i));
            }
            EXPECT_FLOAT_EQ(b.biso(i), a.biso(i));
            EXPECT_FLOAT_EQ(b.occ(i), a.occ(i));
        }
    }
}
