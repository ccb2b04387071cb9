// Molecule blocks and free-atom blocks read from an open file, block after
// block, with the file left after the last line read.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "legacy/molecular_crystals/vtlo_molecular_crystals.h"
#include "legacy/runtime/vtlo_units.h"
#include "tests/legacy/molecular_crystals/molecule_support.h"
#include "tests/support/temp_dir.h"

using namespace vtlo_legacy;
using namespace molecule_test;

namespace {

// The expected messages are compared whole with Message(), so a change of wording, case or final
// punctuation in the readers must be repeated here.
const std::string Lines_Out = "Error reading Molecule information!";
const std::string Not_Found = "Molecule not found in file!";
const std::string Bad_Header =
    "Instruction: MOLE[X] N_Atoms Molecule_Name Coordinates_Type, not found in file!";
// Only the start of the message: a case appends the rejected header line as the reader reports it,
// left-adjusted. The header "  MOLE 0 m C" is expected back as "MOLE 0 m C".
const std::string Bad_Count = "Error reading the number of atoms in a molecule: ";
// Also only a start; the molecule name from the header follows it, so a molecule called m gives a
// message ending in ": m".
const std::string Mol_Codes = "Error reading the refinement codes of atoms in the molecule: ";
const std::string No_Atoms = "Atoms Information not found in file!";
const std::string No_Count = "Number of Free atoms not found in file!";
const std::string Incomplete = "Free atoms Information was incomplete";
const std::string Free_Codes = "Error reading the refinement codes of free atoms";
const std::string Short_Array = "The atom array holds fewer atoms than the free atoms of the file";

// A file holding text, open for reading on a unit of its own.
class Text_File {
public:
    // The serial number gives each object its own file name, so several files can share one
    // Temp_Dir without overwriting each other. The open is checked with EXPECT because the ASSERT
    // macros return from the function, which a constructor does not allow.
    Text_File(const test_support::Temp_Dir& dir, const std::string& text) {
        const std::string path = dir.file("block" + std::to_string(++serial_) + ".txt");
        test_support::Write_Text(path, text);
        EXPECT_TRUE(vtlo::Open_Free_Unit(path, vtlo::Unit_Action::Read, unit).ok());
    }
    // In these tests the directory is declared before the file object, and destruction runs in
    // reverse order, so the unit is closed while the Temp_Dir object is still alive.
    ~Text_File() { vtlo::Close_Unit(unit); }
    // The next line of the file, "<end>" at its end.
    std::string Next() const {
        // Reading consumes the line, so a call both shows where a reader stopped and moves the
        // file on by one. Every failed read returns "<end>", not just one at the end of the file.
        std::string line;
        return vtlo::Read_Line(unit, line).ok() ? line : "<end>";
    }
    // Set by Open_Free_Unit in the constructor; tests pass it straight to the readers, which share
    // the file position with Next().
    int32_t unit = -1;

private:
    // Shared by all objects of the program and raised before use, so the first file is block1.txt.
    static inline int serial_ = 0;
};

// Coordinates are stored by component first and atom second, both counted from 1. The comparison
// allows the few units of rounding of EXPECT_FLOAT_EQ.
void Expect_Coord(const MOLECULE_TYPE& m, int32_t i, float x, float y, float z) {
    EXPECT_FLOAT_EQ(m.coord(1, i), x);
    EXPECT_FLOAT_EQ(m.coord(2, i), y);
    EXPECT_FLOAT_EQ(m.coord(3, i), z);
}

// ---- Molecule blocks ----

struct Molecule_Case {
    // Names the case in the failure output, as the loop puts it in a SCOPED_TRACE.
    const char* what;
    std::string text;
    std::string message;  // without its padding; empty for success
    std::string next;     // the line that follows the reader's last one
    // Runs last and may be left null when message and file position are all that matters.
    std::function<void(const MOLECULE_TYPE&)> check = nullptr;
};

// 145 blanks leave five of the 150 columns, just enough for "A1 C ". Label and species survive the
// cut while the three numbers fall beyond it.
const std::string Long_Indent(145, ' ');

// Each case gives the whole file, the expected message and the line that must come next. That last
// check proves how much was consumed: a rejected header uses up its own line only, so "rest" is
// still there, while a missing header uses up the whole file.
TEST(MoleculeFileInput, BlocksAndTheirMessages) {
    const std::vector<Molecule_Case> cases = {
        {"lines before the header pass unchecked",
         "! a comment\nATOM 3\nC1 C 1 2 3 vary\nx\nMOLE 2 water C\nO1 O 0 0 0\nH1 H 1 0 0\nafter\n", "", "after",
         [](const MOLECULE_TYPE& m) {
             // The ATOM block and its marked line come before the header and add nothing: the
             // count of 2 and both atoms come from the MOLE block alone.
             EXPECT_EQ(m.natoms, 2);
             EXPECT_EQ(m.name, "water");
             EXPECT_EQ(m.lab(2), "H1");
             Expect_Coord(m, 2, 1, 0, 0);
         }},
        {"the file ends after two of four atoms", "MOLE 4 chain C\nA1 C 0 0 0\n! note\nA2 C 1 0 0\n", Lines_Out,
         "<end>",
         [](const MOLECULE_TYPE& m) {
             // A truncated block keeps the count of its header and the atoms read so far. The
             // comment line between the atoms takes no place, so A2 is atom 2, and atom 3 still
             // has an empty label.
             EXPECT_EQ(m.natoms, 4);
             EXPECT_EQ(m.lab(1), "A1");
             EXPECT_EQ(m.lab(2), "A2");
             EXPECT_EQ(m.lab(3), "");
             Expect_Coord(m, 2, 1, 0, 0);
         }},
        {"no header", "ATOM 1\nC1 C 0 0 0\n", Not_Found, "<end>",
         [](const MOLECULE_TYPE& m) { EXPECT_TRUE(Is_Empty(m)); }},
        {"an empty file", "", Not_Found, "<end>", [](const MOLECULE_TYPE& m) { EXPECT_TRUE(Is_Empty(m)); }},
        {"a header of three words", "molex 2 name\nrest\n", Bad_Header, "rest",
         [](const MOLECULE_TYPE& m) { EXPECT_TRUE(Is_Empty(m)); }},
        {"a count that is a word", "MOLE two m C\nrest\n", Bad_Count + "MOLE two m C", "rest",
         [](const MOLECULE_TYPE& m) { EXPECT_TRUE(Is_Empty(m)); }},
        {"a count below 1", "  MOLE 0 m C\nrest\n", Bad_Count + "MOLE 0 m C", "rest", nullptr},
        {"the file ends where the codes are due", "MOLE 1 m C\nA1 C 1 2 3 vary\n", Mol_Codes + "m", "<end>",
         [](const MOLECULE_TYPE& m) { Expect_Coord(m, 1, 1, 2, 3); }},
        {"a code line of four numbers", "MOLE 1 m C\nA1 C 1 2 3 vary\n1 2 3 4\nrest\n", Mol_Codes + "m", "rest",
         nullptr},
        {"the codes of a marked last atom are read", "MOLE 1 m C\nA1 C 1 2 3 vary\n! c\n11 12 13\nrest\n", "",
         "rest",
         [](const MOLECULE_TYPE& m) {
             // Three codes fill the coordinate codes only, and the one for B stays 0. The comment
             // line between the atom and its codes is passed over.
             EXPECT_EQ(m.m_coord(3, 1), 13.0f);
             EXPECT_EQ(m.m_biso(1), 0.0f);
         }},
        // A file line is cut to 150 columns before it is left-adjusted: the
        // numbers past column 150 are lost.
        {"a long indented line is cut first", "MOLE 1 m C\n" + Long_Indent + "A1 C 1 2 3\nrest\n", "", "rest",
         [](const MOLECULE_TYPE& m) {
             // The label and species lie in columns 146 to 149 and are read; without numbers the
             // coordinates are 0, and no error is raised.
             EXPECT_EQ(m.lab(1), "A1");
             EXPECT_EQ(m.species(1), "C");
             Expect_Coord(m, 1, 0, 0, 0);
         }},
        {"torsions outside the Z-matrix form stay", "MOLE 1 m C\nA1 C 0 0 200\n", "", "<end>",
         [](const MOLECULE_TYPE& m) { Expect_Coord(m, 1, 0, 0, 200); }},
    };
    test_support::Temp_Dir dir("vtlo_molfile_");
    for (const Molecule_Case& c : cases) {
        SCOPED_TRACE(c.what);
        Text_File f(dir, c.text);
        // Starting from Filled_Molecule instead of a default record makes the Is_Empty checks
        // meaningful: a reader that failed without resetting its argument would leave the earlier
        // contents behind.
        MOLECULE_TYPE m = Filled_Molecule(2);
        mol_error = true;  // cleared by the reader
        Legacy_Read_Molecule_File(f.unit, m);
        // The flag and the text must agree: an error is set exactly when the case expects a
        // message.
        EXPECT_EQ(mol_error, !c.message.empty());
        EXPECT_EQ(Message(), c.message);
        // Has to follow the reader call, since it takes the next line from the same unit.
        EXPECT_EQ(f.Next(), c.next);
        if (c.check) c.check(m);
    }
}

// One record is passed to three calls in a row on the same unit. Each call goes on from where the
// last one stopped and skips lines such as "between" until a header turns up, so the calls cannot
// be reordered.
TEST(MoleculeFileInput, TwoBlocksInTurnThenNoneLeft) {
    test_support::Temp_Dir dir("vtlo_molfile_turn_");
    Text_File f(dir,
                "title\nMOLE 1 first F\nA1 C 0.1 0.2 0.3\nbetween\n"
                "MOLEX 2 second C\n0.5 0.5 0.5 10 20 30 Euler none\n1 1 1 0 0 0\nB1 O 0 0 0\nB2 H 1 0 0\ntail\n");
    MOLECULE_TYPE m;
    Legacy_Read_Molecule_File(f.unit, m);
    EXPECT_FALSE(mol_error);
    EXPECT_EQ(m.name, "first");
    EXPECT_EQ(m.coord_kind, "F");
    EXPECT_EQ(m.natoms, 1);
    // The record still holds the first molecule here; name, count and atoms must all be replaced
    // by those of the second.
    Legacy_Read_Molecule_File(f.unit, m);
    EXPECT_FALSE(mol_error) << Message();
    EXPECT_EQ(m.name, "second");
    EXPECT_EQ(m.natoms, 2);
    // Set by the MOLEX header, whose block has a line of position and angles and a line of codes
    // ahead of the atoms. The angle kind keeps only the first letter of "Euler".
    EXPECT_TRUE(m.in_crystal);
    EXPECT_EQ(m.angle_kind, "E");
    EXPECT_EQ(m.lab(2), "B2");
    // Only "tail" is left. Searching for a header runs to the end of the file, and the record that
    // held the second molecule comes back empty.
    Legacy_Read_Molecule_File(f.unit, m);
    EXPECT_TRUE(mol_error);
    EXPECT_EQ(Message(), Not_Found);
    EXPECT_TRUE(Is_Empty(m));
    EXPECT_EQ(f.Next(), "<end>");
}

// The same nine lines are read twice, once from a file and once from an array of lines. Both must
// load without error, but only the file reader changes torsions outside -180 to 180.
TEST(MoleculeFileInput, ZmatrixTorsionsFoldedOnceFromAFileOnly) {
    const std::vector<std::string> text = {
        "MOLE 9 zmat Z",
        "A1 C 0 0 0",
        "A2 C 1.5 0 0",
        "A3 C 1.5 109 0 2 1 0",
        "A4 C 1.5 109 200 3 2 1",
        "A5 C 1.5 109 -190 4 3 2",
        "A6 C 1.5 109 540 5 4 3",
        "A7 C 1.5 109 600 6 5 4",
        "A8 C 1.5 109 180 7 6 5",
        "A9 C 1.5 109 -900 8 7 6",
    };
    // Torsions of atoms 4 to 9 as written in the text, which the array reader returns unchanged.
    const std::vector<float> read = {200, -190, 540, 600, 180, -900};
    // The same torsions after a single shift by 360 towards zero: 200 becomes -160 and -190
    // becomes 170. Being shifted only once, 600 stops at 240 and -900 at -540, both still out of
    // range. 180 lies on the limit and stays.
    const std::vector<float> folded = {-160, 170, 180, 240, 180, -540};
    std::string joined;
    for (const std::string& line : text) joined += line + "\n";
    test_support::Temp_Dir dir("vtlo_molfile_z_");
    Text_File f(dir, joined);
    MOLECULE_TYPE from_file;
    Legacy_Read_Molecule_File(f.unit, from_file);
    ASSERT_FALSE(mol_error) << Message();

    // Lines are counted from 1 and are 150 characters wide, the width to which the file reader
    // cuts its lines.
    vtlo::Fixed_String_Array lines(text.size(), 150);
    for (std::size_t i = 0; i < text.size(); ++i) lines(i + 1) = text[i];
    MOLECULE_TYPE from_lines;
    // The reader starts at this line and takes it by name, so a variable is needed, not a literal.
    int32_t current = 1;
    Legacy_Read_Molecule(lines, current, static_cast<int32_t>(text.size()), from_lines);
    ASSERT_FALSE(mol_error) << Message();
    // Atom i is at index i - 4 of the two lists. The comparison is exact because these whole
    // numbers and their shift by 360 have no rounding in float.
    for (int32_t i = 4; i <= 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(from_file.coord(3, i), folded[static_cast<std::size_t>(i - 4)]);
        EXPECT_EQ(from_lines.coord(3, i), read[static_cast<std::size_t>(i - 4)]);
    }
    EXPECT_EQ(from_file.conn_refs(1, 2), 1);  // the default reference of atom 2
    // The third atom has a torsion of 0 in the text, which folding leaves at 0.
    EXPECT_EQ(from_file.coord(3, 3), 0.0f);
}

TEST(MoleculeFileInput, ManyAtomsGrowTheRecordAsTheyAreRead) {
    // A count far beyond the file's lines allocates for the lines read only;
    // a long block beyond the first allocation keeps every atom.
    test_support::Temp_Dir dir("vtlo_molfile_grow_");
    {
        // The count still fits in 32 bits, so it is accepted as a number and the failure comes
        // from the missing lines, not from the header.
        Text_File f(dir, "MOLE 2000000000 huge C\nA1 C 1 2 3\n");
        MOLECULE_TYPE m;
        Legacy_Read_Molecule_File(f.unit, m);
        EXPECT_EQ(Message(), Lines_Out);
        // Bounds the record by what was allocated and not by the header. In the short case above,
        // by contrast, the count of 4 is kept after the error.
        EXPECT_LE(m.natoms, 2048);
        EXPECT_EQ(m.lab(1), "A1");
    }
    std::string text = "MOLE 2500 long C\n";
    // Each line has seven numbers: the atom number as x, five zeros, and i % 7, which must arrive
    // as B. Every 500th atom is marked and followed by a code line, so the block has 2505 lines
    // for 2500 atoms.
    for (int i = 1; i <= 2500; ++i)
        text += "L" + std::to_string(i) + " C " + std::to_string(i) + " 0 0 0 0 0 " + std::to_string(i % 7) +
                (i % 500 == 0 ? " vary\n1 2 3\n" : "\n");
    Text_File f(dir, text + "tail\n");
    MOLECULE_TYPE m;
    Legacy_Read_Molecule_File(f.unit, m);
    ASSERT_FALSE(mol_error) << Message();
    // Stops the test before atom 2500 is indexed if the record is shorter.
    ASSERT_EQ(m.natoms, 2500);
    // Atoms on both sides of 1024 and 2048, plus the first and the last, to catch a value lost or
    // shifted when the record grows. Of these only 2500 is a multiple of 500, so it alone expects
    // codes.
    for (int32_t i : {1, 1024, 1025, 2048, 2049, 2500}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m.lab(i), "L" + std::to_string(i));
        EXPECT_EQ(m.coord(1, i), static_cast<float>(i));
        EXPECT_EQ(m.biso(i), static_cast<float>(i % 7));
        EXPECT_EQ(m.m_coord(3, i), i % 500 == 0 ? 3.0f : 0.0f);
    }
    // Proves that the five code lines were consumed along with the atoms.
    EXPECT_EQ(f.Next(), "tail");
}

// ---- Free atoms ----

// An atom of the caller's array before the call: every field set.
ATOM_TYPE Old_Atom() {
    // The values differ from those the cases expect to be read, so a field the reader skipped can
    // be told from one it wrote.
    ATOM_TYPE a;
    a.label = "old";
    a.chem_symb = "XX";
    a.sfac_symb = "Xx9+";
    a.wyck = "b";
    a.species_code = 5;
    a.mult = 4;
    a.x = {9, 9, 9};
    a.x_std = {0.5f, 0.5f, 0.5f};
    a.x_multiplier = {7, 7, 7};
    a.x_code = {3, 3, 3};
    a.occ = 0.25f;
    a.occ_multiplier = 8;
    a.biso = 6;
    a.biso_multiplier = 9;
    a.info = "kept";
    return a;
}

// Filled by position in the case table, so the order of the fields matters: B comes before the
// occupation, as on an atom line.
struct Free_Atom {
    const char* label;
    const char* symbol;
    std::array<float, 3> x;
    float biso, occ;
    std::array<float, 5> codes;  // x, y, z, B, occ codes
};

// The fields the reader writes are those given; the others are Old_Atom's.
void Expect_Free_Atom(const ATOM_TYPE& a, const Free_Atom& want) {
    SCOPED_TRACE(want.label);
    EXPECT_EQ(a.label, want.label);
    EXPECT_EQ(a.chem_symb, want.symbol);
    // Exact equality is intended: a decimal such as 0.1 in the text must give the same float as
    // the literal 0.1f.
    EXPECT_EQ(a.x, want.x);
    EXPECT_EQ(a.biso, want.biso);
    EXPECT_EQ(a.occ, want.occ);
    // Codes end up in the multiplier fields; x_code must keep its old value, as checked below.
    EXPECT_EQ(a.x_multiplier, (std::array<float, 3>{want.codes[0], want.codes[1], want.codes[2]}));
    EXPECT_EQ(a.biso_multiplier, want.codes[3]);
    EXPECT_EQ(a.occ_multiplier, want.codes[4]);
    // The remaining fields have no source in the block, so the reader has to leave the caller's
    // values in place.
    const ATOM_TYPE old = Old_Atom();
    EXPECT_EQ(a.sfac_symb, old.sfac_symb);
    EXPECT_EQ(a.wyck, old.wyck);
    EXPECT_EQ(a.species_code, old.species_code);
    EXPECT_EQ(a.mult, old.mult);
    EXPECT_EQ(a.x_std, old.x_std);
    EXPECT_EQ(a.x_code, old.x_code);
    EXPECT_EQ(a.info, old.info);
}

// Expected whenever no codes are read, and its last two values also after a line of three codes,
// which leaves B and occupation alone: 21 22 23 gives 21, 22, 23, 9, 8.
constexpr std::array<float, 5> Kept = {7, 7, 7, 9, 8};  // Old_Atom's codes

struct Free_Case {
    const char* what;
    std::string text;
    // 0 leaves the array unallocated, which must give the same error as one that is too short.
    int32_t room;         // atoms in the caller's array
    std::string message;  // without its padding; empty for success
    // Not simply the number of atoms read: a count of -1 comes back as -1 without an error, a
    // truncated block keeps its header count, and a short array gives 0.
    int32_t count;
    std::vector<Free_Atom> atoms;  // the atoms expected from 1 on; the rest stay old
    std::string next;
};

// Besides messages and file position, the cases fix what the reader may touch. With a short array
// or a bad count it stops after the keyword line and changes no atom; with bad codes the atom's
// own numbers are kept and its old codes stay.
TEST(FreeAtomsFileInput, BlocksAndTheirMessages) {
    // The visible part is 12 characters long and padded to 80, so the third number starts in
    // column 82. The cut leaves two numbers, and an atom with fewer than three gets coordinates of
    // 0.
    const std::string past_80 = "C1 C 0.1 0.2" + std::string(80 - 12, ' ') + " 0.3";
    // Three numbers on an atom line set x, with B 0 and occupation 1; a fourth sets B, a fifth the
    // occupation, and further ones are ignored. Labels are cut to six characters and symbols to
    // two, so "! note 4 5 6" becomes an atom "!" of symbol "no": comment lines are passed over
    // before codes, but not between atoms. The marker counts in either case and even inside a
    // word. A code line needs three or five numbers; four or none is an error.
    const std::vector<Free_Case> cases = {
        {"indented lower-case keyword with a letter more, lines before it",
         "title\nMOLE 1 m C\n   atoms 2\nFe1 FE3+ 0.1 0.2 0.3\nO1 o 0.5 0.5 0.5 1.5 0.75\nnext\n", 3, "", 2,
         {{"Fe1", "FE", {0.1f, 0.2f, 0.3f}, 0, 1, Kept}, {"O1", "o", {0.5f, 0.5f, 0.5f}, 1.5f, 0.75f, Kept}},
         "next"},
        {"a count followed by a comment", "ATOM 2 ! two atoms\nA B 1 2 3\nC D 4 5 6 7\n", 2, "", 2,
         {{"A", "B", {1, 2, 3}, 0, 1, Kept}, {"C", "D", {4, 5, 6}, 7, 1, Kept}}, "<end>"},
        {"two numbers on the keyword line", "ATOM 2 3\nA B 1 2 3\n", 3, No_Count, 0, {}, "A B 1 2 3"},
        {"a word for the count", "ATOM two\nA B 1 2 3\n", 3, No_Count, 0, {}, "A B 1 2 3"},
        {"a count of 0", "ATOM 0\nA B 1 2 3\n", 3, "", 0, {}, "A B 1 2 3"},
        {"a count of -1", "ATOM -1\nA B 1 2 3\n", 3, "", -1, {}, "A B 1 2 3"},
        {"no keyword line", "MOLE 1 m C\nA B 1 2 3\n", 3, No_Atoms, 0, {}, "<end>"},
        {"long labels, charged symbols, two and three numbers",
         "ATOM 3\nOxygen12 Cu2+ 1 2\nHydrogen H 1 2 3\nN1 N 1 2 3 4 5 6 7\n", 3, "", 3,
         {{"Oxygen", "Cu", {0, 0, 0}, 0, 1, Kept},
          {"Hydrog", "H", {1, 2, 3}, 0, 1, Kept},
          {"N1", "N", {1, 2, 3}, 4, 5, Kept}},
         "<end>"},
        {"five numbers, a lower-case marker and five codes after comment lines",
         "ATOM 1\nC1 C 0.1 0.2 0.3 1.5 0.5 vary\n! codes\n   ! more\n11 12 13 14 15\nnext\n", 1, "", 1,
         {{"C1", "C", {0.1f, 0.2f, 0.3f}, 1.5f, 0.5f, {11, 12, 13, 14, 15}}}, "next"},
        {"a number after the marker is dropped", "ATOM 1\nC1 C 0.1 0.2 0.3 VARY 4\n21 22 23\n", 1, "", 1,
         {{"C1", "C", {0.1f, 0.2f, 0.3f}, 0, 1, {21, 22, 23, 9, 8}}}, "<end>"},
        {"the marker inside a word", "ATOM 1\nC1 C 0.1 0.2 0.3 1 xvaryx\n1 2 3\n", 1, "", 1,
         {{"C1", "C", {0.1f, 0.2f, 0.3f}, 1, 1, {1, 2, 3, 9, 8}}}, "<end>"},
        {"a comment line among the atoms is an atom", "ATOM 2\nC1 C 1 2 3\n! note 4 5 6\n", 2, "", 2,
         {{"C1", "C", {1, 2, 3}, 0, 1, Kept}, {"!", "no", {4, 5, 6}, 0, 1, Kept}}, "<end>"},
        {"columns past 80 are lost", "ATOM 1\n" + past_80 + "\n", 1, "", 1, {{"C1", "C", {0, 0, 0}, 0, 1, Kept}},
         "<end>"},
        {"a code line of four numbers", "ATOM 2\nA1 C 1 2 3\nA2 O 4 5 6 vary\n1 2 3 4\nnext\n", 2, Free_Codes, 2,
         {{"A1", "C", {1, 2, 3}, 0, 1, Kept}, {"A2", "O", {4, 5, 6}, 0, 1, Kept}}, "next"},
        {"a blank code line", "ATOM 1\nA1 C 1 2 3 vary\n\nnext\n", 1, Free_Codes, 1,
         {{"A1", "C", {1, 2, 3}, 0, 1, Kept}}, "next"},
        {"the file ends where codes are due", "ATOM 1\nA1 C 1 2 3 vary\n! only a comment\n", 1, Free_Codes, 1,
         {{"A1", "C", {1, 2, 3}, 0, 1, Kept}}, "<end>"},
        {"the file ends after one of two atoms", "ATOM 2\nA1 C 1 2 3\n", 2, Incomplete, 2,
         {{"A1", "C", {1, 2, 3}, 0, 1, Kept}}, "<end>"},
        {"an array shorter than the count", "ATOM 3\nA1 C 1 2 3\n", 2, Short_Array, 0, {}, "A1 C 1 2 3"},
        {"no array", "ATOM 1\nA1 C 1 2 3\n", 0, Short_Array, 0, {}, "A1 C 1 2 3"},
    };
    test_support::Temp_Dir dir("vtlo_freefile_");
    for (const Free_Case& c : cases) {
        SCOPED_TRACE(c.what);
        Text_File f(dir, c.text);
        Legacy_Alloc_Array<ATOM_TYPE> atoms;
        if (c.room > 0) atoms.Allocate(c.room, Old_Atom());
        // An arbitrary start value no case expects, so a count of 0 shows that the reader set it.
        int32_t count = 77;
        mol_error = true;  // cleared by the reader
        Legacy_Read_Free_Atoms_File(f.unit, atoms, count);
        EXPECT_EQ(mol_error, !c.message.empty());
        EXPECT_EQ(Message(), c.message);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(f.Next(), c.next);
        for (int32_t i = 1; i <= atoms.Size(); ++i) {
            // Atoms are counted from 1 but the expected list from 0. Atoms beyond the list, such
            // as the second of a truncated block, must still be the old ones.
            if (static_cast<std::size_t>(i) <= c.atoms.size()) {
                Expect_Free_Atom(atoms(i), c.atoms[static_cast<std::size_t>(i - 1)]);
            } else {
                const ATOM_TYPE old = Old_Atom();
                EXPECT_EQ(atoms(i).label, old.label) << "atom " << i << " untouched";
                EXPECT_EQ(atoms(i).x, old.x);
            }
        }
    }
}

// The two readers alternate on one unit, which works only because each stops right after its own
// block. The blocks must be asked for in file order: a reader passes over lines it does not want
// and does not go back.
TEST(FreeAtomsFileInput, BlocksOfAFileReadInTurn) {
    test_support::Temp_Dir dir("vtlo_freefile_turn_");
    Text_File f(dir, "ATOM 1\nA1 C 1 2 3\nMOLE 1 m C\nM1 O 0 0 0\nATOMS 1\nB1 N 4 5 6\nend\n");
    Legacy_Alloc_Array<ATOM_TYPE> atoms;
    atoms.Allocate(1);
    int32_t count = 0;
    Legacy_Read_Free_Atoms_File(f.unit, atoms, count);
    EXPECT_FALSE(mol_error);
    EXPECT_EQ(atoms(1).label, "A1");
    MOLECULE_TYPE m;
    Legacy_Read_Molecule_File(f.unit, m);
    EXPECT_FALSE(mol_error);
    EXPECT_EQ(m.lab(1), "M1");
    // Reads into the same single-element array, so B1 replaces A1.
    Legacy_Read_Free_Atoms_File(f.unit, atoms, count);
    EXPECT_FALSE(mol_error);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(atoms(1).label, "B1");
    EXPECT_EQ(atoms(1).x, (std::array<float, 3>{4, 5, 6}));
    EXPECT_EQ(f.Next(), "end");
    // Next() has taken "end", so the search meets the end of the file at once, and the count drops
    // from 1 to 0.
    Legacy_Read_Free_Atoms_File(f.unit, atoms, count);
    EXPECT_EQ(Message(), No_Atoms);
    EXPECT_EQ(count, 0);
}

}  // namespace

namespace {

TEST(MoleculeFileInput, AUnitWithoutAFileHoldsNoBlock) {
    const int32_t unit = vtlo::Free_Unit();
    // Precondition of the test: if the unit were connected, the readers would search a real file.
    ASSERT_FALSE(vtlo::Unit_Connected(unit));
    // Record and count start with contents, so the checks show that both readers clear their
    // results even when there is nothing to read.
    MOLECULE_TYPE m = Filled_Molecule(1);
    Legacy_Read_Molecule_File(unit, m);
    EXPECT_EQ(Message(), Not_Found);
    EXPECT_TRUE(Is_Empty(m));
    Legacy_Alloc_Array<ATOM_TYPE> atoms;
    atoms.Allocate(1);
    int32_t count = 5;
    Legacy_Read_Free_Atoms_File(unit, atoms, count);
    EXPECT_EQ(Message(), No_Atoms);
    EXPECT_EQ(count, 0);
}

}  // namespace
