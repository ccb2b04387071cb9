// Molecule blocks read from the lines of a job file held in memory.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "legacy/molecular_crystals/vtlo_molecular_crystals.h"
#include "tests/legacy/molecular_crystals/molecule_support.h"

using namespace vtlo_legacy;
using namespace molecule_test;

namespace {

// Feeds small job-file texts to Legacy_Read_Molecule and compares the error flag and message, the
// line number it leaves and the molecule it fills. Run_Cases does this for tables of Case rows. It
// packs each row's text into a 1-based string array, puts old data in the molecule and the error
// globals, reads, and then runs the row's own check. The tables cover headers, atom lines,
// Z-matrix references, and placement with tensors. The last test calls the reader directly because
// its lines are wider than those Run_Cases builds. The message constants are either whole messages
// or prefixes that a row completes.
const std::string Lines_Out = "Error reading Molecule information!";
const std::string Bad_Header = "Instruction: MOLE[X] N_Atoms Molecule_Name Coordinates_Type, not found!";
// Completed with the header line, left-adjusted and without its comment: "MOLE 0 m c   ! none" is
// reported as "MOLE 0 m c".
const std::string Bad_Count = "Error reading the number of atoms in a molecule: ";
const std::string Bad_Kind = "Coordinates Type for Molecule Unknown!";
// Completed with the molecule name, as are the atom and refinement code messages, so the header
// must have been read first.
const std::string Bad_Placement = "Error reading the position and angles of the molecule: ";
const std::string Bad_Atom = "Error reading the atoms in the molecule: ";
// Completed with the numbers of the atom line only. For "C2 C 1.5 0 0 2 vary" the text is "1.5 0 0
// 2", without label, species or marker.
const std::string Bad_Zmatrix = "The Z-matrix connectivity is wrong: ";
const std::string Bad_Codes = "Error reading the refinement codes of atoms in the molecule: ";

// The string array counts from 1 and the vector from 0, hence the shifted index. Line numbers in
// the cases therefore match positions in the list plus one.
vtlo::Fixed_String_Array Lines(const std::vector<std::string>& text, std::size_t width) {
    vtlo::Fixed_String_Array lines(text.size(), width);
    for (std::size_t i = 0; i < text.size(); ++i) lines(i + 1) = text[i];
    return lines;
}

using Check = std::function<void(const MOLECULE_TYPE&)>;

// Rows are filled by position, so a row that sets current or last must also give a check, if only
// nullptr.
struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::string message;  // without its padding; empty for success
    int32_t after;        // the current line on return
    Check check = nullptr;
    int32_t current = 1;
    // Given only where the limit should differ from the text, either to hide lines that exist or
    // to point beyond the array.
    std::optional<int32_t> last = std::nullopt;  // default: the last line
};

// Coordinates come from decimal text, so they are compared with a float tolerance; the references
// in Expect_Conn are integers and must match exactly.
void Expect_Coord(const MOLECULE_TYPE& m, int32_t i, float x, float y, float z) {
    EXPECT_FLOAT_EQ(m.coord(1, i), x);
    EXPECT_FLOAT_EQ(m.coord(2, i), y);
    EXPECT_FLOAT_EQ(m.coord(3, i), z);
}
void Expect_Conn(const MOLECULE_TYPE& m, int32_t i, int32_t a, int32_t b, int32_t c) {
    EXPECT_EQ(m.conn_refs(1, i), a);
    EXPECT_EQ(m.conn_refs(2, i), b);
    EXPECT_EQ(m.conn_refs(3, i), c);
}
// The five values follow the order of a code line: x, y, z, Biso, occupancy. Exact comparison
// works because the codes used here are small whole numbers, which float holds exactly.
void Expect_Codes(const MOLECULE_TYPE& m, int32_t i, std::array<float, 5> c) {
    EXPECT_EQ(m.m_coord(1, i), c[0]);
    EXPECT_EQ(m.m_coord(2, i), c[1]);
    EXPECT_EQ(m.m_coord(3, i), c[2]);
    EXPECT_EQ(m.m_biso(i), c[3]);
    EXPECT_EQ(m.m_occ(i), c[4]);
}
// Numbers as read from the text, within 4 units in the last place.
template <std::size_t N>
void Expect_Floats(const std::array<float, N>& got, const std::array<float, N>& want) {
    // The position is printed from 1, to agree with the 1-based accessors used elsewhere.
    for (std::size_t k = 0; k < N; ++k) EXPECT_FLOAT_EQ(got[k], want[k]) << "element " << k + 1;
}
// What a plain block leaves in the placement fields.
void Expect_Unplaced(const MOLECULE_TYPE& m) {
    EXPECT_FALSE(m.in_crystal);
    EXPECT_FALSE(m.euler_set);
    EXPECT_TRUE(m.angle_kind.Blank());
    EXPECT_TRUE(m.tls_kind.Blank());
    // Empty braces value-initialise the array, so this asks for three zeros.
    EXPECT_EQ(m.centre, (std::array<float, 3>{}));
    EXPECT_EQ(m.euler_matrix, Legacy_Mol_Mat3{});
}
// The state after the early failures: defaults and no arrays.
const Check Empty = [](const MOLECULE_TYPE& m) { EXPECT_TRUE(Is_Empty(m)); };

const std::string O1 = "O1 O 0.0 0.0 0.0";
const std::string H1 = "H1 H 0.96 0.0 0.0";
const std::string H2 = "H2 H -0.24 0.93 0.0";
// Three centre values and three angles. A caller must append the angle kind and the tensor kind,
// since a placement line needs eight words; one with seven is refused.
const std::string Placed = "0.1 0.2 0.3 10 20 30";

// Each row gets its own molecule and its own values in the error globals, so the order of rows
// does not matter.
void Run_Cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const vtlo::Fixed_String_Array lines = Lines(c.lines, 150);
        // Starting from two filled atoms shows whether old arrays or fields survive, which a fresh
        // molecule would hide.
        MOLECULE_TYPE m = Filled_Molecule(2);  // released by the read
        int32_t current = c.current;
        const int32_t last = c.last.value_or(static_cast<int32_t>(c.lines.size()));
        // Starting with a raised flag and an old message makes the successful rows fail if the
        // read does not reset both.
        mol_error = true;  // cleared by the read
        mol_error_msg = "old";
        Legacy_Read_Molecule(lines, current, last, m);
        // An empty expected message stands for success, so the flag and the text are tied together
        // by the same field.
        EXPECT_EQ(mol_error, !c.message.empty());
        EXPECT_EQ(Message(), c.message);
        EXPECT_EQ(current, c.after);
        // Rows without a check test only the flag, the message and the line number.
        if (c.check) c.check(m);
    }
}

TEST(MoleculeBlock, HeaderLines) {
    const std::string long_word(100, 'x');
    // The prefix has 49 characters and this header 109, together 158, so the expected message
    // loses its last 8 characters at the limit of 150.
    const std::string long_header = "MOLE " + long_word + " m c";
    Run_Cases({
        {"lower-case indented header", {"   mole 3 water c", O1, H1, H2}, "", 4,
         [](const MOLECULE_TYPE& m) {
             EXPECT_EQ(m.natoms, 3);
             EXPECT_EQ(m.name, "water");
             // The header says "c" and the stored kind is upper case. Longer words are reduced to
             // their first letter, as "cartesian" gives C and "zmat" gives Z.
             EXPECT_EQ(m.coord_kind, "C");
             Expect_Unplaced(m);
             EXPECT_EQ(m.lab(2), "H1");
             EXPECT_EQ(m.species(1), "O");
             Expect_Coord(m, 3, -0.24f, 0.93f, 0.0f);
             for (int32_t i = 1; i <= 3; ++i) {
                 // The atom lines stop after the coordinates, so these are the defaults for Biso
                 // and occupancy.
                 EXPECT_EQ(m.biso(i), 0.5f);
                 EXPECT_EQ(m.occ(i), 1.0f);
                 EXPECT_EQ(m.z(i), 0);
                 EXPECT_EQ(m.l_coord(1, i), 0);
             }
             EXPECT_FALSE(m.conn_set);  // three atoms without connectivity numbers
         }},
        {"MOLECULE opens a plain block", {"MOLECULE 1 m f", "C1 C 0.1 0.2 0.3"}, "", 2,
         [](const MOLECULE_TYPE& m) {
             EXPECT_EQ(m.coord_kind, "F");
             Expect_Unplaced(m);
             // A single atom needs no references, so the connectivity counts as set even though
             // the line gives none.
             EXPECT_TRUE(m.conn_set);
         }},
        {"molexyz opens an extended block", {"molexyz 1 m s", Placed + " polar iso", "0 0 0 0 0 0", "C1 C 1 90 0"},
         "", 4,
         [](const MOLECULE_TYPE& m) {
             // The keyword is matched by its beginning: "molexyz" starts with MOLEX and opens an
             // extended block, while MOLECULE has C in that place and stays plain.
             EXPECT_TRUE(m.in_crystal);
             EXPECT_TRUE(m.euler_set);
             EXPECT_EQ(m.coord_kind, "S");
             EXPECT_EQ(m.angle_kind, "P");
         }},
        {"a header comment", {"MOLE 1 m c ! one atom", "C1 C 1 2 3"}, "", 2,
         [](const MOLECULE_TYPE& m) { EXPECT_EQ(m.name, "m"); }},
        {"a fifth word", {"MOLE 1 m c extra", "C1 C 1 2 3"}, Bad_Header, 1, Empty},
        {"three words", {"MOLE 1 m", "C1 C 1 2 3"}, Bad_Header, 1, Empty},
        {"count 0", {"MOLE 0 m c   ! none", "C1 C 1 2 3"}, Bad_Count + "MOLE 0 m c", 1, Empty},
        {"count two", {"   mole two m c", "C1 C 1 2 3"}, Bad_Count + "mole two m c", 1, Empty},
        {"count 1.5", {"MOLE 1.5 m c", "C1 C 1 2 3"}, Bad_Count + "MOLE 1.5 m c", 1, Empty},
        {"count -2", {"MOLE -2 m c", "C1 C 1 2 3"}, Bad_Count + "MOLE -2 m c", 1, Empty},
        {"a message cut at 150", {long_header, "C1 C 1 2 3"}, (Bad_Count + long_header).substr(0, 150), 1, Empty},
        {"cartesian", {"MOLE 1 m cartesian", "C1 C 1 2 3"}, "", 2,
         [](const MOLECULE_TYPE& m) { EXPECT_EQ(m.coord_kind, "C"); }},
        {"zmat", {"MOLE 1 m zmat", "C1 C"}, "", 2, [](const MOLECULE_TYPE& m) { EXPECT_EQ(m.coord_kind, "Z"); }},
        {"quaternion", {"MOLE 2 ring quaternion", "C1 C 1 2 3", "C2 C 1 2 3"}, Bad_Kind, 1,
         [](const MOLECULE_TYPE& m) {
             // The kind is judged after the count and name are stored and the arrays are made.
             // This failure thus leaves a sized molecule of default atoms, unlike the earlier
             // header errors, which leave it empty.
             EXPECT_EQ(m.natoms, 2);
             EXPECT_EQ(m.name, "ring");
             EXPECT_TRUE(m.coord_kind.Blank());
             // A fatal assertion, because the next lines index the array.
             ASSERT_TRUE(m.lab.Allocated());
             EXPECT_TRUE(m.lab(1).Blank());
             EXPECT_EQ(m.coord(1, 1), 0.0f);
         }},
        {"a name of 25 characters", {"MOLE 1 abcdefghijklmnopqrstuvwxy c", "C1 C"}, "", 2,
         [](const MOLECULE_TYPE& m) { EXPECT_EQ(m.name.Trimmed(), "abcdefghijklmnopqrst"); }},
        {"a quoted name", {"MOLE 1 \"my  mol\" c", "C1 C"}, "", 2,
         [](const MOLECULE_TYPE& m) { EXPECT_EQ(m.name.Trimmed(), "my  mol"); }},
        {"no header", {"TITLE x", "CELL 1 2 3"}, "Not found Molecule", 3, Empty},
        {"current one past the last", {"MOLE 1 m c", "C1 C"}, "Not found Molecule", 3, Empty, 3},
        {"current far past the last", {"MOLE 1 m c", "C1 C"}, "Not found Molecule", 40, Empty, 40},
        {"a header after the last line", {"x", "MOLE 1 m c", "C1 C"}, "Not found Molecule", 2, Empty, 1, 1},
        {"a header after the current line", {"MOLE 1 a c", "C1 C", "MOLE 1 b c", "C2 C"}, "", 4,
         [](const MOLECULE_TYPE& m) { EXPECT_EQ(m.name, "b"); }, 2},
        {"current below 1 and last beyond the array", {"MOLE 1 m c", "C1 C"}, "", 2,
         [](const MOLECULE_TYPE& m) { EXPECT_EQ(m.lab(1), "C1"); }, -5, 99},
        {"lines running out beyond the array", {"MOLE 2 m c", "C1 C"}, Lines_Out, 3, nullptr, 1, 99},
        {"a count beyond the lines left", {"MOLE 2000000000 m c", "C1 C 1 2 3"}, Lines_Out, 3,
         [](const MOLECULE_TYPE& m) {
             // The header asks for 2000000000 atoms but one line is left, so the molecule is sized
             // for one. The read still fails when it looks for the second atom, and the first one
             // is kept.
             EXPECT_EQ(m.natoms, 1);
             EXPECT_EQ(m.lab(1), "C1");
         }},
    });
}

TEST(MoleculeBlock, AtomLines) {
    // An atom line takes at most eight numbers: three coordinates, three references, Biso and
    // occupancy. Twelve is well past that, with or without the marker.
    const std::string twelve = "C1 C 1 2 3 4 5 6 7 8 9 10 11 12";
    Run_Cases({
        {"comment lines between atoms", {"MOLE 2 m c", "! first", "C1 C 0 0 0", "   ! indented", "C2 C 1 0 0 ! end"},
         "", 5,
         [](const MOLECULE_TYPE& m) {
             EXPECT_EQ(m.lab(2), "C2");
             Expect_Coord(m, 2, 1, 0, 0);
         }},
        {"a blank line read as an atom", {"MOLE 2 m c", "", "C2 C 1 0 0"}, "", 3,
         [](const MOLECULE_TYPE& m) {
             // Unlike a comment line, a blank line uses up one of the counted atoms and leaves it
             // with default values.
             EXPECT_TRUE(m.lab(1).Blank());
             EXPECT_TRUE(m.species(1).Blank());
             Expect_Coord(m, 1, 0, 0, 0);
             EXPECT_EQ(m.biso(1), 0.5f);
             EXPECT_EQ(m.occ(1), 1.0f);
         }},
        {"the next block's header read as an atom", {"MOLE 2 a c", "C1 C 0 0 0", "MOLE 1 b c", "C1 C 0 0 0"}, "", 3,
         [](const MOLECULE_TYPE& m) {
             // The header's count alone decides how many atom lines are taken. "MOLE 1 b c" gives
             // label "MOLE" and species "1", and as "b c" holds no numbers the coordinates stay
             // zero without an error.
             EXPECT_EQ(m.lab(2), "MOLE");
             EXPECT_EQ(m.species(2), "1");
             Expect_Coord(m, 2, 0, 0, 0);
         }},
        {"too few atom lines", {"MOLE 3 m c", "C1 C 0 0 0", "C2 C 1 0 0"}, Lines_Out, 4,
         [](const MOLECULE_TYPE& m) {
             EXPECT_EQ(m.natoms, 2);  // sized for the lines that were left
             EXPECT_EQ(m.lab(2), "C2");
         }},
        {"too few atom lines before the last", {"MOLE 2 m c", "C1 C 0 0 0", "C2 C 1 0 0"}, Lines_Out, 3,
         [](const MOLECULE_TYPE& m) { EXPECT_EQ(m.lab(1), "C1"); }, 1, 2},
        {"long labels and species", {"MOLE 1 m c", "Carbon_atom_number_one_x Carb 1 2 3"}, "", 2,
         [](const MOLECULE_TYPE& m) {
             // Labels keep 20 characters, so "Carbon_atom_number_one_x" ends after the "o" of
             // "one"; the four-letter species fits whole.
             EXPECT_EQ(m.lab(1).Str(), "Carbon_atom_number_o");
             EXPECT_EQ(m.species(1).Str(), "Carb");
         }},
        {"numbers, connectivity, Biso and occupancy", {"MOLE 2 m c", "C1 C 1 2 3", "C2 C 4 5 6 1 0 0 1.25 0.75"}, "", 3,
         [](const MOLECULE_TYPE& m) {
             // Numbers are taken by position, so Biso and occupancy can be given only after all
             // three references, here 1 0 0.
             Expect_Coord(m, 2, 4, 5, 6);
             Expect_Conn(m, 2, 1, 0, 0);
             EXPECT_FLOAT_EQ(m.biso(2), 1.25f);
             EXPECT_FLOAT_EQ(m.occ(2), 0.75f);
             EXPECT_TRUE(m.conn_set);  // two atoms: valid without references
         }},
        {"two Cartesian atoms without connectivity numbers", {"MOLE 2 m c", "C1 C 0 0 0", "C2 C 1 0 0"}, "", 3,
         [](const MOLECULE_TYPE& m) {
             EXPECT_TRUE(m.conn_set);
             Expect_Conn(m, 2, 0, 0, 0);
         }},
        {"fewer than three numbers", {"MOLE 2 m c", "C1 C 1", "C2 C 4 5"}, "", 3,
         [](const MOLECULE_TYPE& m) {
             // Numbers left out at the end of the line count as zero and raise no error.
             Expect_Coord(m, 1, 1, 0, 0);
             Expect_Coord(m, 2, 4, 5, 0);
         }},
        {"a Cartesian atom naming a later atom", {"MOLE 2 m c", "C1 C 1 2 3 2", "C2 C 4 5 6 1"}, "", 3,
         [](const MOLECULE_TYPE& m) {
             // For Cartesian atoms a reference to a later atom only clears conn_set; the number is
             // still stored and the read succeeds. The same fault in a Z-matrix stops the read.
             EXPECT_FALSE(m.conn_set);
             Expect_Conn(m, 1, 2, 0, 0);
         }},
        {"vary with three codes", {"MOLE 1 m c", "C1 C 1 2 3 vary", "1 2 3", "C9 C"}, "", 3,
         [](const MOLECULE_TYPE& m) {
             Expect_Coord(m, 1, 1, 2, 3);
             // Three codes cover the coordinates, and the codes of Biso and occupancy stay zero.
             // The "C9 C" line after them is not read because the count of one is reached.
             Expect_Codes(m, 1, {1, 2, 3, 0, 0});
         }},
        {"vary with five codes", {"MOLE 2 m c", "C1 C 1 2 3 0 0 0 1.5 0.9 VARYing", "11 21 31 41 51", "C2 C 0 1 0"},
         "", 4,
         [](const MOLECULE_TYPE& m) {
             EXPECT_FLOAT_EQ(m.biso(1), 1.5f);
             EXPECT_FLOAT_EQ(m.occ(1), 0.9f);
             // The marker is recognised by its first letters in either case, so "VARYing" also
             // calls for a code line.
             Expect_Codes(m, 1, {11, 21, 31, 41, 51});
             // The second atom has no marker and must not take over the codes of the first.
             Expect_Codes(m, 2, {0, 0, 0, 0, 0});
         }},
        {"the marker alone", {"MOLE 1 m c", "C1 C vary", "1 2 3"}, "Error reading Molecule information (II)!", 2,
         [](const MOLECULE_TYPE& m) {
             // Label and species are stored before the missing numbers are noticed.
             EXPECT_EQ(m.lab(1), "C1");
             EXPECT_EQ(m.species(1), "C");
         }},
        {"the marker not last", {"MOLE 1 m c", "C1 C 1 2 3 vary 4 5", "7 7 7"}, "", 2,
         [](const MOLECULE_TYPE& m) {
             // Numbers after the marker are dropped: 4 and 5 do not become references. The marker
             // is not the last word, so no code line is expected and "7 7 7" stays unread, leaving
             // the line number at 2.
             Expect_Coord(m, 1, 1, 2, 3);
             Expect_Conn(m, 1, 0, 0, 0);
             Expect_Codes(m, 1, {0, 0, 0, 0, 0});
         }},
        {"a code line of four numbers", {"MOLE 1 m c", "C1 C 1 2 3 vary", "1 2 3 4"}, Bad_Codes + "m", 3,
         [](const MOLECULE_TYPE& m) { Expect_Coord(m, 1, 1, 2, 3); }},
        {"a missing code line", {"MOLE 1 m c", "C1 C 1 2 3 vary"}, Bad_Codes + "m", 3,
         [](const MOLECULE_TYPE& m) { EXPECT_EQ(m.biso(1), 0.5f); }},
        {"nine numbers", {"MOLE 1 m c", "C1 C 1 2 3 0 0 0 1 1 1"}, Bad_Atom + "m", 2,
         [](const MOLECULE_TYPE& m) {
             // The label is already in place when the surplus number is found, but none of the
             // numbers are stored.
             EXPECT_EQ(m.lab(1), "C1");
             Expect_Coord(m, 1, 0, 0, 0);
         }},
        {"a line of twelve numbers", {"MOLE 1 m c", twelve}, Bad_Atom + "m", 2},
        {"twelve numbers and a marker", {"MOLE 1 m c", twelve + " vary", "1 1 1"}, Bad_Atom + "m", 2},
        {"the current line after a marked last atom", {"MOLE 1 m c", "C1 C 0 0 0 vary", "1 1 1", "MOLE 1 n c"}, "",
         3},
    });
}

TEST(MoleculeBlock, ZmatrixConnectivity) {
    Run_Cases({
        {"a valid Z-matrix", {"MOLE 4 z z", "N1 N", "C2 C 1.5", "C3 C 1.4 109.5 0 2 1", "C4 C 1.3 120 180 3 2 1"}, "",
         5,
         [](const MOLECULE_TYPE& m) {
             EXPECT_TRUE(m.conn_set);
             Expect_Conn(m, 1, 0, 0, 0);
             Expect_Conn(m, 2, 1, 0, 0);  // atom 2 with a distance only is bonded to atom 1
             // The references start at the fourth number, so the line for atom 3 has to carry a 0
             // in third place before its "2 1".
             Expect_Conn(m, 3, 2, 1, 0);
             Expect_Conn(m, 4, 3, 2, 1);
             // In a Z-matrix the three coordinate places hold the distance and the angles, in the
             // order written.
             Expect_Coord(m, 4, 1.3f, 120, 180);
         }},
        {"atom 3 with one reference", {"MOLE 3 z z", "N1 N", "C2 C 1.5", "C3 C 1.4 109.5 0 2"},
         Bad_Zmatrix + "1.4 109.5 0 2", 4,
         [](const MOLECULE_TYPE& m) {
             // The numbers of the failing atom are stored before its references are judged. Atom 3
             // needs two references and has one, so the read stops here with the values still
             // visible.
             Expect_Coord(m, 3, 1.4f, 109.5f, 0);
             Expect_Conn(m, 3, 2, 0, 0);
             EXPECT_EQ(m.biso(3), 0.5f);
         }},
        {"an atom naming itself", {"MOLE 2 z z", "N1 N", "C2 C 1.5 0 0 2 vary", "1 1 1"}, Bad_Zmatrix + "1.5 0 0 2", 3},
        {"atom 4 without a third reference", {"MOLE 4 z z", "N1 N", "C2 C 1.5", "C3 C 1.4 109.5 0 2 1", "C4 C 1 2 3 3 2"},
         Bad_Zmatrix + "1 2 3 3 2", 5},
        {"a negative reference passes", {"MOLE 2 z z", "N1 N", "C2 C 1.5 0 0 -1"}, "", 3,
         [](const MOLECULE_TYPE& m) {
             Expect_Conn(m, 2, -1, 0, 0);
             EXPECT_TRUE(m.conn_set);
         }},
    });
}

TEST(MoleculeBlock, PlacementAndTensors) {
    // The six values all differ, so a shifted or swapped element shows up. The same codes c6 serve
    // for both T and L.
    const std::string t6 = "0.11 0.22 0.33 0.12 0.13 0.23", c6 = "1 2 3 4 5 6";
    const std::string l6 = "1.1 2.2 3.3 1.2 1.3 2.3";
    // Each value of s9 is ten times its row plus its column, which lets the check compute what
    // belongs at every place.
    const std::string s9 = "11 12 13 21 22 23 31 32 33", c9 = "1 2 3 4 5 6 7 8 9";
    const std::string head = "MOLEX 1 m c";
    const std::string atom = "C1 C 1 2 3";
    Run_Cases({
        {"euler and TLS", {head, Placed + " euler TLS", "11 12 13 21 22 23", t6, c6, l6, c6, s9, c9, atom}, "", 10,
         [](const MOLECULE_TYPE& m) {
             EXPECT_EQ(m.angle_kind, "E");
             EXPECT_EQ(m.tls_kind, "TLS");
             EXPECT_TRUE(m.in_crystal);
             EXPECT_TRUE(m.euler_set);
             // The centre is compared with a tolerance because 0.1 and the like are rounded in
             // float; the angles below are whole numbers and can be compared exactly.
             Expect_Floats(m.centre, std::array<float, 3>{0.1f, 0.2f, 0.3f});
             EXPECT_EQ(m.angles, (std::array<float, 3>{10, 20, 30}));
             // One line carries six codes, the first three for the centre and the last three for
             // the angles.
             EXPECT_EQ(m.m_centre, (std::array<float, 3>{11, 12, 13}));
             EXPECT_EQ(m.m_angles, (std::array<float, 3>{21, 22, 23}));
             Expect_Floats(m.tls_t, std::array<float, 6>{0.11f, 0.22f, 0.33f, 0.12f, 0.13f, 0.23f});
             EXPECT_EQ(m.m_tls_t, (std::array<float, 6>{1, 2, 3, 4, 5, 6}));
             Expect_Floats(m.tls_l, std::array<float, 6>{1.1f, 2.2f, 3.3f, 1.2f, 1.3f, 2.3f});
             EXPECT_EQ(m.m_tls_l, (std::array<float, 6>{1, 2, 3, 4, 5, 6}));
             for (int i = 1; i <= 3; ++i)
                 for (int j = 1; j <= 3; ++j) {
                     // S is filled row by row. For row 2, column 3 the value is 10 * 2 + 3 = 23
                     // and the code 3 * (2 - 1) + 3 = 6.
                     EXPECT_EQ(m.tls_s(i, j), static_cast<float>(10 * i + j));
                     EXPECT_EQ(m.m_tls_s(i, j), static_cast<float>(3 * (i - 1) + j));
                 }
             Legacy_Mol_Mat3 e;
             // The expected matrix comes from the library routine, so this checks that the reader
             // passes the kind and angles on in the right order, not the matrix formula itself.
             Legacy_Euler_Matrix("E", 10.0f, 20.0f, 30.0f, e);
             EXPECT_EQ(m.euler_matrix, e);
             Expect_Coord(m, 1, 1, 2, 3);
         }},
        {"polar and T", {head, Placed + " polar T", "0 0 0 0 0 0", t6, c6, atom}, "", 6,
         [](const MOLECULE_TYPE& m) {
             EXPECT_EQ(m.angle_kind, "P");
             EXPECT_EQ(m.tls_kind, "T");
             // The six-element tensors are plain arrays counted from 0, so [2] is the third
             // number; tls_s is indexed from 1.
             EXPECT_FLOAT_EQ(m.tls_t[2], 0.33f);
             // Kind T reads one line of values and one of codes, then goes straight to the atoms,
             // leaving L at zero.
             EXPECT_EQ(m.tls_l, (std::array<float, 6>{}));
             Legacy_Mol_Mat3 e;
             Legacy_Euler_Matrix("P", 10.0f, 20.0f, 30.0f, e);
             EXPECT_EQ(m.euler_matrix, e);
         }},
        {"TL", {head, Placed + " e TL", "0 0 0 0 0 0", t6, c6, l6, c6, atom}, "", 8,
         [](const MOLECULE_TYPE& m) {
             EXPECT_EQ(m.angle_kind, "E");
             EXPECT_FLOAT_EQ(m.tls_l[0], 1.1f);
             // The kind TL has no lines for S, so S must stay zero.
             EXPECT_EQ(m.tls_s, Legacy_Mol_Mat3{});
         }},
        {"NLS", {head, Placed + " P nls", "0 0 0 0 0 0", l6, c6, s9, c9, atom}, "", 8,
         [](const MOLECULE_TYPE& m) {
             EXPECT_EQ(m.tls_kind, "NLS");
             // NLS has no T lines: the first tensor line after the placement codes is already L,
             // followed by S.
             EXPECT_EQ(m.tls_t, (std::array<float, 6>{}));
             EXPECT_FLOAT_EQ(m.tls_l[5], 2.3f);
             EXPECT_EQ(m.tls_s(2, 1), 21.0f);
         }},
        {"ISO", {head, Placed + " Polar ISO", "0 0 0 0 0 0", atom}, "", 4,
         [](const MOLECULE_TYPE& m) { EXPECT_EQ(m.tls_kind, "ISO"); }},
        {"a T value line of five numbers", {head, Placed + " E T", "0 0 0 0 0 0", "1 2 3 4 5", c6, atom},
         "Error reading the tensor T of the molecule: m", 4,
         [](const MOLECULE_TYPE& m) {
             // The placement is complete before any tensor is read, so both flags stay set when a
             // tensor line fails.
             EXPECT_TRUE(m.in_crystal);
             EXPECT_TRUE(m.euler_set);
         }},
        {"a T code line of seven numbers", {head, Placed + " E T", "0 0 0 0 0 0", t6, "1 2 3 4 5 6 7", atom},
         "Error reading the codes of tensor T of the molecule: m", 5},
        {"an L value line of five numbers", {head, Placed + " E TL", "0 0 0 0 0 0", t6, c6, "1 2 3 4 5", c6, atom},
         "Error reading the tensor L of the molecule: m", 6},
        {"an L code line of five numbers", {head, Placed + " E TL", "0 0 0 0 0 0", t6, c6, l6, "1 2 3 4 5", atom},
         "Error reading the codes of the tensor L of the molecule: m", 7},
        {"an S value line of six numbers", {head, Placed + " E TLS", "0 0 0 0 0 0", t6, c6, l6, c6, t6, c9, atom},
         "Error reading the tensor S of the molecule: m", 8},
        {"an S code line of six numbers", {head, Placed + " E TLS", "0 0 0 0 0 0", t6, c6, l6, c6, s9, c6, atom},
         "Error reading the code of tensor S of the molecule: m", 9},
        {"a missing tensor line", {head, Placed + " E T", "0 0 0 0 0 0", t6}, Lines_Out, 5},
        {"placement with seven words", {head, "0.1 0.2 0.3 10 20 30 E", "0 0 0 0 0 0", atom}, Bad_Placement + "m", 2,
         [](const MOLECULE_TYPE& m) { EXPECT_FALSE(m.in_crystal); }},
        {"a centre word that is no number", {head, "0.1 x 0.3 10 20 30 E ISO", "0 0 0 0 0 0", atom},
         Bad_Placement + "m", 2},
        {"an angle word that is no number", {head, "0.1 0.2 0.3 10 a 30 E ISO", "0 0 0 0 0 0", atom},
         Bad_Placement + "m", 2,
         [](const MOLECULE_TYPE& m) { Expect_Floats(m.centre, std::array<float, 3>{0.1f, 0.2f, 0.3f}); }},
        {"placement codes of five numbers", {head, Placed + " E ISO", "0 0 0 0 0", atom}, Bad_Placement + "m", 3,
         [](const MOLECULE_TYPE& m) {
             // Both flags wait for a good code line, although the angle kind from the line before
             // is already stored. A set flag therefore means that the centre, the angles and their
             // codes were all read.
             EXPECT_FALSE(m.in_crystal);
             EXPECT_FALSE(m.euler_set);
             EXPECT_EQ(m.angle_kind, "E");
         }},
        {"placement codes of twelve numbers", {head, Placed + " E ISO", "0 0 0 0 0 0 0 0 0 0 0 0", atom},
         Bad_Placement + "m", 3},
        {"a missing placement line", {head}, Lines_Out, 2},
        {"a missing code line of the placement", {head, Placed + " E ISO"}, Lines_Out, 3},
        {"comment lines inside the placement", {head, "! centre", Placed + " E ISO", "!", "0 0 0 0 0 0", atom}, "", 6},
    });
}

TEST(MoleculeBlock, LinesWiderThanTheWorkingCopy) {
    // a line is left-adjusted before it is cut to 150 characters
    const std::string first = std::string(60, ' ') + "C1 C 1 2 3" + std::string(100, ' ') + "4";
    // Ten characters and 140 blanks fill the 150 kept, so the final 1 is character 151 and is
    // lost. In the first line the 4 is character 171 as written but 111 once the 60 leading blanks
    // are gone, so it is kept.
    const std::string second = "C2 C 4 5 6" + std::string(140, ' ') + "1";
    // A width of 200 holds both lines whole; the 150 used by Run_Cases would cut them before the
    // reader saw them.
    const vtlo::Fixed_String_Array lines = Lines({"MOLE 2 m c", first, second}, 200);
    MOLECULE_TYPE m;
    int32_t current = 1;
    Legacy_Read_Molecule(lines, current, 3, m);
    ASSERT_FALSE(mol_error) << Message();
    Expect_Coord(m, 1, 1, 2, 3);
    // The surviving 4 is the fourth number of the line and so becomes the first reference.
    Expect_Conn(m, 1, 4, 0, 0);
    Expect_Coord(m, 2, 4, 5, 6);
    Expect_Conn(m, 2, 0, 0, 0);
    // Atom 1 now refers to atom 4, which is not an earlier atom, so the connectivity is not
    // accepted, yet a Cartesian block reads without error.
    EXPECT_FALSE(m.conn_set);
}

}  // namespace
