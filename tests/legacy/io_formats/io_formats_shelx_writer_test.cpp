// SHELX instruction files: golden files of each kind of run, the lattice
// codes, the refused group, numbers that fill their fields, species, and the
// file handling (overwritten whole, a file open on a unit, a file that cannot
// be written).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/io_formats/vtlo_io_formats.h"
#include "legacy/runtime/vtlo_units.h"
#include "tests/support/held_text.h"
#include "tests/support/legacy_atom_list.h"
#include "tests/support/temp_dir.h"

using namespace vtlo_legacy;
using test_support::Held_Trimmed;

namespace {

std::vector<std::string> Lines_Of(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

ATOM_TYPE Atom(const std::string& label, const std::string& chem, std::array<float, 3> x, float occ) {
    ATOM_TYPE a;
    a.label = label;
    a.chem_symb = chem;
    a.x = x;
    a.occ = occ;
    return a;
}

using test_support::Atom_List;

LEGACY_CELL_TYPE Cell(Legacy_Cell_Vec3 c, Legacy_Cell_Vec3 a, Legacy_Cell_Vec3 sc = {}, Legacy_Cell_Vec3 sa = {}) {
    LEGACY_CELL_TYPE cell;
    Legacy_Set_Crystal_Cell(c, a, cell, std::nullopt, sc, sa);
    return cell;
}

SPACE_GROUP_TYPE Group(const std::string& symbol) {
    SPACE_GROUP_TYPE spg;
    Legacy_Set_SpaceGroup(symbol, spg);
    return spg;
}

std::string Padded(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

// A monoclinic structure in P 21/c: two species, a label longer than four
// characters and one shorter, an atom on a half-occupied general position.
ATOM_TYPE With_B(ATOM_TYPE a, float b) {
    a.biso = b;
    return a;
}

ATOM_TYPE With_U(ATOM_TYPE a, const std::string& kind, Legacy_Aniso6 u) {
    a.th_type = "aniso";
    a.u_type = kind;
    a.u = u;
    return a;
}

struct Fixture {
    LEGACY_CELL_TYPE cell = Cell({5.4321f, 7.6543f, 9.8765f}, {90, 101.25f, 90}, {0.0004f, 0.0005f, 0.0012f},
                                 {0, 0.015f, 0});
    SPACE_GROUP_TYPE spg = Group("P 1 21/c 1");
    // U of 0.01 and 0.025 as B; U_ij (0.01, 0.015, 0.012, 0, 0.002, 0), whose
    // U_eq in this cell is 0.012353 (a third of the trace of its Cartesian U).
    ATOM_LIST_TYPE atoms = Atom_List({With_B(Atom("Fe1", "Fe", {0.1f, 0.2f, 0.3f}, 1.0f), 0.7895684f),
                                 With_B(Atom("O12345", "O", {0.25f, 0.5f, 0.75f}, 1.0f), 1.973921f),
                                 With_U(Atom("Fe2x", "Fe", {-0.125f, 0.0625f, 0.5f}, 0.5f), "u_ij",
                                        {0.01f, 0.015f, 0.012f, 0, 0.002f, 0})});
};

const std::vector<std::string> Head{
    "TITL Iron oxide",
    "CELL  0.71073   5.4321   7.6543   9.8765 90.000 101.250 90.000",
    "ZERR   4       0.0004  0.0005  0.0012  0.000  0.015  0.000",
    "LATT  1",
    Padded("SYMM -X,Y+1/2,-Z+1/2", 55),
    "SFAC Fe O",
    "UNIT 6 4",
};

}  // namespace

TEST(LegacyWriteShelx, GoldenFileOfEachRunCode) {
    const Fixture f;
    const std::vector<std::string> atoms_block{
        "L.S. 10",
        "FVAR 1.0",
        "WGHT 0.2",
        "FMAP 2",
        "Fe1   1    0.10000    0.20000    0.30000   11.00000    0.01000",
        "O123  2    0.25000    0.50000    0.75000   11.00000    0.02500",
        // anisotropic: U11 U22 and U33 U23 U13 U12 on the continuation line
        "Fe2x  1   -0.12500    0.06250    0.50000   10.50000    0.01000    0.01500 =",
        "        0.01200    0.00000    0.00200    0.00000",
    };
    const std::vector<std::pair<int32_t, std::vector<std::string>>> cases{
        {0, {"PATT "}}, {1, {"TREF "}}, {2, atoms_block}, {3, {}}, {-1, {}}};
    test_support::Temp_Dir dir("vtlo_shxw_");
    for (const auto& [code, run] : cases) {
        const std::string path = dir.file("run" + std::to_string(code + 1) + ".ins");
        io_formats_error = false;
        Write_SHELX_File(path, code, "Iron oxide   ", 0.71073f, 4, f.cell, f.spg, f.atoms);
        EXPECT_FALSE(io_formats_error) << code;
        std::vector<std::string> expected = Head;
        expected.insert(expected.end(), run.begin(), run.end());
        expected.push_back("HKLF 4");
        expected.push_back("END ");
        EXPECT_EQ(Lines_Of(path), expected) << "run code " << code;
    }
}

TEST(LegacyWriteShelx, LatticeCodes) {
    struct Case {
        std::string lat;
        int32_t centred;
        std::string latt;
    };
    const std::vector<Case> cases{
        {"P", 1, "LATT -1"}, {"P", 2, "LATT  1"}, {"I", 1, "LATT -2"}, {"I", 2, "LATT  2"}, {"R", 1, "LATT -3"},
        {"R", 2, "LATT  3"}, {"F", 1, "LATT -4"}, {"F", 2, "LATT  4"}, {"A", 1, "LATT -5"}, {"A", 2, "LATT  5"},
        {"B", 1, "LATT -6"}, {"B", 2, "LATT  6"}, {"C", 1, "LATT -7"}, {"C", 2, "LATT  7"}, {"Z", 1, "LATT -1"},
        {"Z", 2, "LATT  1"}, {"C", 5, "LATT  7"},
    };
    const LEGACY_CELL_TYPE cell = Cell({4, 4, 4}, {90, 90, 90});
    const ATOM_LIST_TYPE none;
    test_support::Temp_Dir dir("vtlo_shxl_");
    const std::string path = dir.file("latt.ins");
    for (const Case& c : cases) {
        SPACE_GROUP_TYPE spg;
        spg.spg_lat = c.lat;
        spg.centred = c.centred;
        spg.numops = 1;
        spg.multip = 1;
        io_formats_error = false;
        Write_SHELX_File(path, 3, "", 1.5f, 1, cell, spg, none);
        const std::vector<std::string> lines = Lines_Of(path);
        ASSERT_EQ(lines.size(), 8u) << c.lat << c.centred;
        EXPECT_EQ(lines[0], "TITL ");
        EXPECT_EQ(lines[3], c.latt) << c.lat << " " << c.centred;
        EXPECT_EQ(lines[4], "SFAC ");
        EXPECT_EQ(lines[5], "UNIT ");
        EXPECT_FALSE(io_formats_error);
    }
}

TEST(LegacyWriteShelx, GroupWithInversionOffTheOriginIsRefused) {
    const Fixture f;
    SPACE_GROUP_TYPE spg = f.spg;
    spg.centred = 0;
    test_support::Temp_Dir dir("vtlo_shxr_");
    const std::string path = dir.file("refused.ins");
    io_formats_error = false;
    Write_SHELX_File(path, 2, "Iron oxide", 0.71073f, 4, f.cell, spg, f.atoms);
    const std::vector<std::string> expected{Head[0], Head[1], Head[2], " ERROR: Origin not at -1 "};
    EXPECT_EQ(Lines_Of(path), expected);
    EXPECT_TRUE(io_formats_error);
    EXPECT_EQ(io_formats_message.Trimmed(), " ERROR: Origin not at -1");
}

TEST(LegacyWriteShelx, NumbersThatFillOrOverflowTheirFields) {
    // 1000 A fills F9.4 and 10000 A overflows it; a wavelength of 10 A fills
    // F8.5; a Z of 1000 overflows I3. Each stays readable as a number apart
    // from the one before it, with all the decimals of its field.
    const LEGACY_CELL_TYPE cell = Cell({1000, 10000, 5}, {90, 90, 90});
    const SPACE_GROUP_TYPE spg = Group("P 1");
    const ATOM_LIST_TYPE atoms = Atom_List({Atom("C1", "C", {123.5f, -10.25f, 0}, 1.0f)});
    test_support::Temp_Dir dir("vtlo_shxn_");
    const std::string path = dir.file("wide.ins");
    Write_SHELX_File(path, 2, "wide", 10.0f, 1000, cell, spg, atoms);
    const std::vector<std::string> lines = Lines_Of(path);
    ASSERT_GE(lines.size(), 10u);
    EXPECT_EQ(lines[1], "CELL  10.00000 1000.0000 10000.0000   5.0000 90.000 90.000 90.000");
    EXPECT_EQ(lines[2], "ZERR  1000       0.0000  0.0000  0.0000  0.000  0.000  0.000");
    EXPECT_EQ(lines[3], "LATT -1");
    EXPECT_EQ(lines[4], "SFAC C");
    EXPECT_EQ(lines[5], "UNIT 1");
    EXPECT_EQ(lines[10], "C1    1  123.50000  -10.25000    0.00000   11.00000    0.00000");
}

TEST(LegacyWriteShelx, SpeciesAndCellContents) {
    // Occupancies in the library's convention: an atom on a special position of
    // multiplicity 2 in P 21/c (4 general positions) holds 0.5; half of
    // that site 0.25. An atom without a chemical symbol has species 0; its
    // label Q1 is no atom name (Q names the peaks of a difference map), so it
    // is written XQ1 and a REM line says so.
    const Fixture f;
    const ATOM_LIST_TYPE atoms = Atom_List({Atom("Ni1", "Ni", {0, 0, 0}, 0.5f), Atom("O1", "O", {0.1f, 0.1f, 0.1f}, 1.0f),
                                       Atom("Co1", "Co", {0, 0, 0}, 0.125f), Atom("Ni2", "Ni", {0.5f, 0, 0}, 0.25f),
                                       Atom("Q1", "", {0.3f, 0.3f, 0.3f}, 1.0f)});
    test_support::Temp_Dir dir("vtlo_shxs_");
    const std::string path = dir.file("species.ins");
    Write_SHELX_File(path, 2, "species", 1.0f, 2, f.cell, f.spg, atoms);
    const std::vector<std::string> lines = Lines_Of(path);
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines[1], "REM Atoms whose labels are no SHELX names, or the names of atoms before them:");
    EXPECT_EQ(lines[2], "REM   XQ1 is Q1");
    EXPECT_EQ(lines[7], "SFAC Ni O Co");
    EXPECT_EQ(lines[8], "UNIT 3 4 0.5");
    EXPECT_EQ(lines[13].substr(0, 7), "Ni1   1");
    EXPECT_EQ(lines[14].substr(0, 7), "O1    2");
    EXPECT_EQ(lines[15].substr(0, 7), "Co1   3");
    EXPECT_EQ(lines[16].substr(0, 7), "Ni2   1");
    EXPECT_EQ(lines[17].substr(0, 7), "XQ1   0");
}

TEST(LegacyWriteShelx, ExistingFileAndFileOpenOnAUnitAreOverwrittenFromTheStart) {
    const Fixture f;
    test_support::Temp_Dir dir("vtlo_shxo_");
    const std::string path = dir.file("old.ins");
    test_support::Write_Text(path, std::string(5000, 'x') + "\n");
    Write_SHELX_File(path, 1, "Iron oxide", 0.71073f, 4, f.cell, f.spg, f.atoms);
    EXPECT_EQ(Lines_Of(path).front(), "TITL Iron oxide");
    EXPECT_EQ(Lines_Of(path).size(), 10u);

    // The same file still connected to unit 77, and another file held on 61.
    ASSERT_TRUE(vtlo::Open_Unit(77, path, vtlo::Unit_Action::Append).ok());
    ASSERT_TRUE(vtlo::Write_Line(77, "a line left by an earlier writer").ok());
    const std::string other = dir.file("other.txt");
    ASSERT_TRUE(vtlo::Open_Unit(61, other, vtlo::Unit_Action::Overwrite).ok());
    io_formats_error = false;
    Write_SHELX_File(path, 0, "again", 0.71073f, 4, f.cell, f.spg, f.atoms);
    EXPECT_FALSE(io_formats_error);
    EXPECT_FALSE(vtlo::Unit_Connected(77));
    EXPECT_TRUE(vtlo::Unit_Connected(61));
    const std::vector<std::string> lines = Lines_Of(path);
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines.front(), "TITL again");
    EXPECT_EQ(lines.back(), "END ");
    (void)vtlo::Close_Unit(61);
    // Nothing but the two files is left in the folder.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path)) ++entries;
    EXPECT_EQ(entries, 2u);
}

TEST(LegacyWriteShelx, FileThatCannotBeWrittenLeavesNothing) {
    const Fixture f;
    test_support::Temp_Dir dir("vtlo_shxf_");
    const std::string missing = dir.file("no_such_folder/a.ins");
    const std::string folder = dir.file("a_folder");
    std::filesystem::create_directory(folder);
    // a pipe (a device likewise) is not replaced by the file
    const std::string pipe = dir.file("a_pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& name : {missing, folder, pipe}) {
        io_formats_error = false;
        Write_SHELX_File(name, 2, "x", 0.71073f, 4, f.cell, f.spg, f.atoms);
        EXPECT_TRUE(io_formats_error) << name;
        EXPECT_EQ(io_formats_message.Trimmed(),
                  Held_Trimmed("Error writing the file: " + name,
                               IO_Formats_Message_Len));
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("no_such_folder")));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status(pipe)));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path)) ++entries;
    EXPECT_EQ(entries, 2u);
}

TEST(LegacyWriteShelx, AtomNamesUniqueAndLegal) {
    // Labels cut to 4 characters collided (Fe1a_x and Fe1a_y both Fe1a, two
    // atoms of one name): a later one gets a counter in its last characters.
    // A label that gives no SHELX name (a blank, characters SHELX does not
    // take, a leading digit, a Q of the difference peaks, an instruction
    // name) is made one. REM lines after the title list every atom renamed.
    struct Case {
        std::vector<std::string> labels, names, notes;
    };
    const std::vector<Case> cases{
        {{"Fe1a_x", "Fe1a_y", "Fe1a_z"}, {"Fe1a", "Fe10", "Fe11"}, {"REM   Fe10 is Fe1a_y", "REM   Fe11 is Fe1a_z"}},
        // names differ in their letter case only: one name to SHELX
        {{"C1", "c1", "C1"}, {"C1", "c10", "C11"}, {"REM   c10 is c1", "REM   C11 is C1"}},
        {{"", "1C", "Q1", "C 1", "END", "Symm", "O1!"},
         {"X", "X1C", "XQ1", "C1", "END0", "Sym0", "O1"},
         {"REM   X is an atom without label", "REM   X1C is 1C", "REM   XQ1 is Q1", "REM   C1 is C 1",
          "REM   END0 is END", "REM   Sym0 is Symm", "REM   O1 is O1!"}},
        // a label holding "cell" is not repeated above the CELL line (a reader
        // takes the first line holding it as the cell)
        {{"Cell", "Cellx"}, {"Cel0", "Cel1"}, {"REM   Cel0 is an atom of a longer label", "REM   Cel1 is an atom of a longer label"}},
        {{"O12345", "O1"}, {"O123", "O1"}, {}},
    };
    const LEGACY_CELL_TYPE cell = Cell({5, 6, 7}, {90, 108.139f, 90});
    const SPACE_GROUP_TYPE spg = Group("P 1 21/c 1");
    test_support::Temp_Dir dir("vtlo_shxa_");
    const std::string path = dir.file("names.ins");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.labels[0]);
        std::vector<ATOM_TYPE> list;
        for (std::size_t k = 0; k < c.labels.size(); ++k)
            list.push_back(Atom(c.labels[k], "C", {0.1f * static_cast<float>(k), 0.2f, 0.3f}, 1.0f));
        Write_SHELX_File(path, 2, "names", 0.71073f, 4, cell, spg, Atom_List(list));
        const std::vector<std::string> lines = Lines_Of(path);
        // an angle of 100 degrees or more keeps its three decimals
        EXPECT_EQ(lines[1 + (c.notes.empty() ? 0 : c.notes.size() + 1)],
                  "CELL  0.71073   5.0000   6.0000   7.0000 90.000 108.139 90.000");
        if (!c.notes.empty()) {
            EXPECT_EQ(lines[1], "REM Atoms whose labels are no SHELX names, or the names of atoms before them:");
            EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.begin() + 2 + static_cast<std::ptrdiff_t>(c.notes.size())),
                      c.notes);
        }
        const std::size_t first = static_cast<std::size_t>(std::find(lines.begin(), lines.end(), "FMAP 2") - lines.begin()) + 1;
        ASSERT_GE(lines.size(), first + c.names.size());
        for (std::size_t k = 0; k < c.names.size(); ++k)
            EXPECT_EQ(lines[first + k].substr(0, 4), Padded(c.names[k], 4)) << k;
    }
}

TEST(LegacyWriteShelx, AtomsSHELXReadsOtherwiseAreReported) {
    // SHELX reads a coordinate of 10 or more as a fixed value, an occupancy
    // (written plus 10) outside 10 to 20 as a free variable, a negative U as a
    // riding one: the file is written, and the first such atom named in the
    // module's error state.
    struct Case {
        ATOM_TYPE atom;
        bool reported;
    };
    ATOM_TYPE riding = Atom("C3", "C", {0.1f, 0.2f, 0.3f}, 0.5f);
    riding.biso = -1.0f;
    const std::vector<Case> cases{
        {Atom("C1", "C", {10.5f, 0.2f, 0.3f}, 1.0f), true}, {Atom("C1", "C", {0.1f, -10.0f, 0.3f}, 1.0f), true},
        {Atom("C1", "C", {0.1f, 0.2f, 0.3f}, -0.25f), true}, {Atom("C1", "C", {0.1f, 0.2f, 0.3f}, 10.0f), true},
        {riding, true},
        {Atom("C1", "C", {9.99f, -9.99f, 0.3f}, 0.0f), false}, {Atom("C1", "C", {0.1f, 0.2f, 0.3f}, 9.5f), false},
    };
    const LEGACY_CELL_TYPE cell = Cell({5, 6, 7}, {90, 100, 90});
    const SPACE_GROUP_TYPE spg = Group("P 1");
    test_support::Temp_Dir dir("vtlo_shxu_");
    const std::string path = dir.file("u.ins");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.atom.label.Trimmed());
        io_formats_error = false;
        Write_SHELX_File(path, 2, "t", 0.71073f, 1, cell, spg, Atom_List({Atom("O1", "O", {0, 0, 0}, 1.0f), c.atom}));
        EXPECT_EQ(io_formats_error, c.reported);
        if (c.reported) {
            EXPECT_EQ(io_formats_message.Trimmed(),
                      " SHELX has no form for atom " + std::string(c.atom.label.Trimmed()) +
                          ": a coordinate beyond 10, an occupancy outside 0 to 10 or a negative U");
        }
        EXPECT_EQ(Lines_Of(path).back(), "END ");
    }
}
