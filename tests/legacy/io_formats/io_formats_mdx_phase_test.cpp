// Crystal phases read from the lines of control files: the two header
// layouts, phase starts, cell, group, atom count and atom lines with their
// codes and betas lines, and the failures with their messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "legacy/io_formats/vtlo_io_formats.h"

using namespace vtlo_legacy;

namespace {

using Text = std::vector<std::string>;

// Takes a by value, so shared constants such as One_Head and Atoms1 stay unchanged when a block is
// appended to them.
Text Join(Text a, const Text& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Follows an atom line and also a betas line. It has to stay above Atoms1 and Atoms2, which copy
// it: globals of one source file are initialised in the order of their definitions.
const std::string Codes = "                 0.00     0.00     0.00     0.00      0.00";

// One phase block: heading, name, atom count, group, atoms, profile and cell.
Text Phase(int number, const std::string& nat, const std::string& group, const Text& atoms,
           const std::string& cell = "   5.0000   5.0000  13.0000  90.0000  90.0000 120.0000   # the cell") {
    // Ten lines stand before the atoms and seven after them. Two tests cut blocks by such counts:
    // without the last seven lines a block with no atoms ends on the atom heading, and without the
    // last two a block ends on the cell heading. A line added or removed here shifts those cuts.
    Text t = {"!-------------------------------------------------------------------",
              "!  Data for PHASE number:   " + std::to_string(number) + "  ==> Current R_Bragg:     3.23",
              "!-------------------------------------------------------------------",
              "Phase " + std::to_string(number) + " name",
              "!",
              "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More",
              nat + "   0   0 0.0 0.0 1.0   0   0   0   0   0     123.4     0   5   0",
              "!",
              group + "                 <--Space group symbol",
              "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes"};
    t = Join(t, atoms);
    return Join(t, {"!-------> Profile Parameters for Pattern #  1",
                    "!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model",
                    "  1.0 0.0 0.1 0.2 0.3 0.4 0.5 0",
                    "     0.00000     0.000     0.000     0.000     0.000     0.000",
                    "!     a          b         c        alpha      beta       gamma      #Cell Info", cell,
                    "    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000"});
}

// Three atoms in eight lines. The 2 in the N_t column of O1 announces a betas line, so this atom
// takes four lines (atom, codes, betas, codes) while Fe1 and C1 take two each. A reader that
// missed the 2 would take the betas line for the third atom.
const Text Atoms1 = {"Fe1    FE+3   0.00000  0.00000  0.00000  0.50000  0.08333   0   0   0    0  # on the axis",
                     Codes,
                     "O1     O2-    0.30000  0.00000  0.25000  0.70000  0.25000   0   0   2    0",
                     Codes,
                     "  0.001 0.002 0.003 0.0001 0.0002 0.0003      <-- betas",
                     Codes,
                     "C1     C      0.10000  0.20000  0.30000  1.00000  1.00000   0   0   0    0",
                     Codes};

// The phase count is the third number of the last line, here 2. One_Head has the same layout
// without the comment line before the numbers.
const Text Single_Head = {"COMM two phases", "! Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut",
                          "   0   5   2   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   1"};
const Text One_Head = {"COMM one phase", "   0   5   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   1"};
// With an NPATT line the phase count is the first number of its own line, not the third.
const Text Multi_Head = {"COMM two phases, two patterns", "NPATT   2   1   1",
                         "!Nph Dum Ias Nre Cry Opt Aut", "   2   0   0   0   0   0   1"};

// Reads one phase in its constructor and keeps the results. The error flag and the message are
// globals, cleared by the next Read, so a test has to check them before it builds another one;
// Message() on an older object gives the text of the latest read.
struct Read {
    LEGACY_CELL_TYPE cell;
    SPACE_GROUP_TYPE group;
    ATOM_LIST_TYPE atoms;
    explicit Read(const Text& l, std::optional<int32_t> phase = std::nullopt) {
        Clear_Format_Error();
        vtlo::Fixed_String_Array a(l.size(), 180);
        // The array counts from 1 and the vector from 0, so l[0] goes to a(1). An empty text
        // leaves an array of no lines, which the first failure case relies on.
        for (std::size_t i = 0; i < l.size(); ++i) a(i + 1) = l[i];
        Read_MDX_Phase(a, static_cast<int32_t>(l.size()), cell, group, atoms, std::nullopt, phase);
    }
    std::string Message() const { return std::string(io_formats_message.Trimmed()); }
    const ATOM_TYPE& Atom(int32_t i) const { return atoms.atoms(i); }
};

std::string T(const vtlo::Fixed_String& s) { return std::string(s.Trimmed()); }

const Text Atoms2 = {"Si1    SI     0.12500  0.12500  0.12500  0.40000  1.00000   0   0   0    0", Codes};

}  // namespace

// Puts the same two phases behind either header and expects the same values, so the layouts may
// differ only in where the phase count is found.
TEST(MdxPhase, BothLayoutsReadBothPhases) {
    for (const Text& head : {Single_Head, Multi_Head}) {
        const Text file = Join(Join(head, Phase(1, "   3", "P 63/m m c", Atoms1)),
                               Phase(2, "   1", "F d -3 m", Atoms2, "   5.4300   5.4300   5.4300  90.0000  90.0000  90.0000"));
        const Read r1(file, 1);
        ASSERT_FALSE(io_formats_error) << r1.Message();
        EXPECT_FLOAT_EQ(r1.cell.cell[2], 13.0f);
        EXPECT_FLOAT_EQ(r1.cell.ang[2], 120.0f);
        EXPECT_EQ(T(r1.group.spg_symb), "P 63/m m c");
        ASSERT_EQ(r1.atoms.num_atoms, 3);
        const ATOM_TYPE& fe = r1.Atom(1);
        EXPECT_EQ(T(fe.label), "Fe1");
        // FE+3 is cut to its first two characters, and the second is put in lower case.
        EXPECT_EQ(T(fe.chem_symb), "Fe");
        EXPECT_FLOAT_EQ(fe.biso, 0.5f);
        EXPECT_FLOAT_EQ(fe.occ, 0.08333f);
        // The occupancy 0.08333 on the atom line is 2/24: this multiplicity over the 24 general
        // positions of P 63/m m c.
        EXPECT_EQ(fe.mult, 2);
        EXPECT_EQ(T(fe.th_type), "isotr");
        EXPECT_EQ(T(fe.u_type), "beta");
        const ATOM_TYPE& o = r1.Atom(2);
        EXPECT_EQ(T(o.chem_symb), "O2");  // the second character whatever it is
        EXPECT_EQ(T(o.th_type), "aniso");
        // The six betas are kept in the order of their line. They do not feed u_equiv, which stays
        // zero.
        const std::array<float, 6> betas = {0.001f, 0.002f, 0.003f, 0.0001f, 0.0002f, 0.0003f};
        for (std::size_t k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(o.u[k], betas[k]);
        EXPECT_FLOAT_EQ(o.u_equiv, 0.0f);
        EXPECT_EQ(T(r1.Atom(3).label), "C1");  // after the betas and their codes line
        EXPECT_FLOAT_EQ(r1.Atom(3).x[2], 0.3f);

        const Read r2(file, 2);
        ASSERT_FALSE(io_formats_error) << r2.Message();
        EXPECT_FLOAT_EQ(r2.cell.cell[0], 5.43f);
        // F d -3 m has 48 point operations and 4 lattice points per cell, which makes 192.
        EXPECT_EQ(r2.group.multip, 192);
        ASSERT_EQ(r2.atoms.num_atoms, 1);
        EXPECT_EQ(T(r2.Atom(1).chem_symb), "Si");
        EXPECT_EQ(r2.Atom(1).mult, 8);  // 8a of the second origin

        // a phase beyond the file's: the last line alone
        const Read r3(file, 3);
        // Asking for a missing phase raises no error, so a caller has to look at num_atoms or
        // multip to see that nothing was read.
        EXPECT_FALSE(io_formats_error);
        EXPECT_FLOAT_EQ(r3.cell.cell[0], 0.0f);
        EXPECT_EQ(r3.group.multip, 0);
        EXPECT_EQ(r3.atoms.num_atoms, 0);
    }
}

TEST(MdxPhase, AtomCountAndWalk) {
    {  // more atoms announced than lines: later data lines of the phase fill them
        const Read r(Join(One_Head, Phase(1, "   5", "P 63/m m c", Atoms1)));
        ASSERT_FALSE(io_formats_error) << r.Message();
        ASSERT_EQ(r.atoms.num_atoms, 5);
        EXPECT_EQ(T(r.Atom(4).label), "1.0");  // the profile line: its first two words
        EXPECT_FLOAT_EQ(r.Atom(4).x[0], 0.1f);
        EXPECT_FLOAT_EQ(r.Atom(4).occ, 0.5f);
        EXPECT_FLOAT_EQ(r.Atom(5).x[0], 0.0f);
    }
    {  // a six-digit count is read from its first five
        const Read r(Join(One_Head, Phase(1, "123456", "P 1", Atoms2)));
        ASSERT_FALSE(io_formats_error) << r.Message();
        // The announced count is kept although the block has a single atom line, so num_atoms does
        // not tell how many atoms the file really gives.
        EXPECT_EQ(r.atoms.num_atoms, 12345);
        EXPECT_EQ(T(r.Atom(1).label), "Si1");
    }
    {  // no atom count: no atoms, no error
        const Read r(Join(One_Head, Phase(1, "  ab", "P 1", Atoms2)));
        EXPECT_FALSE(io_formats_error);
        EXPECT_EQ(r.atoms.num_atoms, 0);
        // The group stands below the unreadable count and is still read.
        EXPECT_EQ(r.group.multip, 1);
    }
}

TEST(MdxPhase, Failures) {
    struct Case {
        Text file;
        std::string message;
    };
    // N_t is 2, but the file ends after the codes line, where the betas line should come.
    const Text aniso_last = {"O1     O      0.30000  0.00000  0.25000  0.70000  0.25000   0   0   2    0", Codes};
    Text no_betas = Join(One_Head, Phase(1, "   1", "P 1", {}));
    no_betas.resize(no_betas.size() - 7);  // the file ends on the atom header
    no_betas = Join(no_betas, aniso_last);
    // A count of 0 gives no phase information, while 3 announced phases with one block present
    // fail when the phases are located. A cell line with five numbers cannot be read; one with
    // three angles of 170 degrees can, but they add up to 510, and the angles of a cell must stay
    // below 360 in sum.
    const std::vector<Case> cases = {
        {{}, " No Phase information was found in this MDX file. Please, check it!"},
        {Join({"COMM x", "NPATT 2 1", "!Nph", "   1"}, Phase(1, "   1", "P 1", Atoms2)),
         " No Phase information was found in this MDX file. Please, check it!"},
        {Join({"COMM x", "   0 5 0 0"}, Phase(1, "   1", "P 1", Atoms2)),
         " No Phase information was found in this MDX file. Please, check it!"},
        {Join({"COMM x", "   0 5 3 0"}, Phase(1, "   1", "P 1", Atoms2)),
         " Locating Phases failed in this MDX. Please, check it!"},
        {Join(One_Head, Phase(1, "   1", "P 1", Atoms2, "   5.0 5.0 13.0 90.0 90.0")),
         " => Problems reading Cell Parameters on MDX file"},
        {Join(One_Head, Phase(1, "   1", "   ", Atoms2)), " => Problems reading Space group on MDX file"},
        {Join(One_Head, Phase(1, "   1", "Q 7 x", Atoms2)),
         " Neither a space-group symbol nor a Hall symbol: Q 7 x"},  // the symmetry module's message
        // the whole text, not its first 20 characters (P 1 21/c 1)
        {Join(One_Head, Phase(1, "   1", "P 21/c              junk", Atoms2)),
         " The space-group symbol has more than 20 characters: P 21/c              junk"},
        {Join(One_Head, Phase(1, "   1", "P 1", Atoms2, "   5.0 5.0 13.0 170.0 170.0 170.0")),
         " Bad cell parameters"},
        {no_betas, " => Betas line missing for atom O1 on MDX file"},
    };
    for (const Case& c : cases) {
        const Read r(c.file);
        EXPECT_TRUE(io_formats_error) << c.message;
        EXPECT_EQ(r.Message(), c.message);
    }
    const Read r(Join(One_Head, Phase(1, "   1", "P 1", Atoms2)), 0);
    EXPECT_EQ(r.Message(), " Phase number out of range: 0");

    // a header that announces more phases than the file has lines sizes no
    // table: the phases are not found
    for (const std::string count : {"2147483647", "99999999"}) {
        // The count is the third number here and the first in the NPATT layout below. 2147483647
        // is the largest int32_t, so adding even one to it would overflow.
        const Read huge(Join({"COMM x", "   0   5 " + count + "   0"}, Phase(1, "   1", "P 1", Atoms2)));
        EXPECT_EQ(huge.Message(), " Locating Phases failed in this MDX. Please, check it!") << count;
        const Read multi(Join({"COMM x", "NPATT 2 1 1", "!Nph Dum", count + " 0 0"}, Phase(1, "   1", "P 1", Atoms2)));
        EXPECT_EQ(multi.Message(), " Locating Phases failed in this MDX. Please, check it!") << count;
    }
    // a phase far beyond those of the file is its last line alone: no atoms
    const Read beyond(Join(One_Head, Phase(1, "   1", "P 1", Atoms2)), 2147483647);
    EXPECT_FALSE(io_formats_error) << beyond.Message();
    EXPECT_EQ(beyond.atoms.num_atoms, 0);
}

TEST(MdxPhase, CellHeadingOnTheLastLineIsNotRead) {
    Text file = Join(One_Head, Phase(1, "   1", "P 1", Atoms2));
    file.resize(file.size() - 2);  // ends on the heading that names alpha and gamma
    const Read r(file);
    // A cell line that is absent is no error, unlike one with too few numbers, and the atoms above
    // it are still read.
    EXPECT_FALSE(io_formats_error) << r.Message();
    EXPECT_FLOAT_EQ(r.cell.cell[0], 0.0f);
    EXPECT_EQ(r.atoms.num_atoms, 1);
}
