// Crystal structures read from SHELX lines: atom-line shapes, decoding of
// coded values, riding U, lattice codes and the failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "legacy/io_formats/vtlo_io_formats.h"

using namespace vtlo_legacy;

namespace {

vtlo::Fixed_String_Array Lines(const std::vector<std::string>& l, std::size_t len = 180) {
    vtlo::Fixed_String_Array a(l.size(), len);
    for (std::size_t i = 0; i < l.size(); ++i) a(i + 1) = l[i];
    return a;
}

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Read {
    LEGACY_CELL_TYPE cell;
    SPACE_GROUP_TYPE group;
    ATOM_LIST_TYPE atoms;
    explicit Read(const std::vector<std::string>& l) {
        Clear_Format_Error();
        const auto lines = Lines(l);
        Read_Shelx_Structure(lines, static_cast<int32_t>(l.size()), cell, group, atoms);
    }
    const ATOM_TYPE& Atom(int32_t i) const { return atoms.atoms(i); }
    std::vector<std::string> Labels() const {
        std::vector<std::string> v;
        for (int32_t i = 1; i <= atoms.num_atoms; ++i) v.emplace_back(atoms.atoms(i).label.Trimmed());
        return v;
    }
};

const std::vector<std::string> Head = {"TITL t", "CELL 0.71073 5 6 7 90 100 90", "SFAC C H N O"};

std::string T(const vtlo::Fixed_String& s) { return std::string(s.Trimmed()); }

}  // namespace

TEST(ShelxStructure, AtomLineShapes) {
    const Read r(Join(Head, {"O1 4 0.1 0.2 0.3 11.00000 0.05", "Fe123 2 0.1 0.2 0.3", "X1 1 10.5 -10.5 0.3 10.5",
                             "C9 1 0.1 0.2 0.3 11 0.01 0.02 =", "  0.03 0.004 0.005 0.006",
                             "C8 1 0.1 0.2 0.3 11 0.01 0.02 =", "  0.03 0.004 0.005",
                             "W1 1 0.1 0.2 0.3 11 0.01 0.02 0.03 0.04 0.05 0.06 0.07 0.08 0.09 0.1",
                             "Q1 1 0.1 0.2 0.3 11 0.01 0.02 ="}));
    ASSERT_FALSE(io_formats_error) << io_formats_message.Trimmed();
    // the short continuation, the 16-word line and a nine-word last line give no atom
    ASSERT_EQ(r.Labels(), (std::vector<std::string>{"O1", "Fe12", "X1", "C9"}));
    const ATOM_TYPE& o1 = r.Atom(1);
    EXPECT_EQ(o1.chem_symb.View(), "O ");
    EXPECT_FLOAT_EQ(o1.occ, 1.0f);
    EXPECT_FLOAT_EQ(o1.u_equiv, 0.05f);
    EXPECT_NEAR(o1.biso, 3.9478416f, 1e-5);
    EXPECT_FLOAT_EQ(r.Atom(2).occ, 0.0f);
    EXPECT_FLOAT_EQ(r.Atom(2).biso, 0.0f);
    EXPECT_EQ(T(r.Atom(2).chem_symb), "H");
    EXPECT_FLOAT_EQ(r.Atom(3).x[0], 0.5f);
    EXPECT_FLOAT_EQ(r.Atom(3).x[1], -10.5f);
    EXPECT_FLOAT_EQ(r.Atom(3).occ, 0.5f);
    const ATOM_TYPE& c9 = r.Atom(4);
    EXPECT_EQ(T(c9.th_type), "aniso");
    EXPECT_EQ(T(c9.u_type), "beta");
    const auto beta = Legacy_Convert_U_Betas({0.01f, 0.02f, 0.03f, 0.006f, 0.005f, 0.004f}, r.cell);
    for (std::size_t k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(c9.u[k], beta[k]) << k;
    EXPECT_FLOAT_EQ(c9.u_equiv, Legacy_U_Equiv(r.cell, {0.01f, 0.02f, 0.03f, 0.006f, 0.005f, 0.004f}));

    // a Q-peak line (its eighth word the peak height) is an atom of the
    // seven-word shape; an atom line is read in its first 80 columns, so a
    // U beyond them is not seen (the line reads as six words)
    const std::string wide = "N1 3 0.1 0.2 0.3 11" + std::string(61, ' ') + "0.07";
    const Read q(Join(Head, {"Q1 1 0.15 0.25 0.35 11 0.05 1.23", wide}));
    ASSERT_FALSE(io_formats_error) << io_formats_message.Trimmed();
    ASSERT_EQ(q.Labels(), (std::vector<std::string>{"Q1", "N1"}));
    EXPECT_FLOAT_EQ(q.Atom(1).x[2], 0.35f);
    EXPECT_FLOAT_EQ(q.Atom(1).u_equiv, 0.05f);
    EXPECT_EQ(T(q.Atom(1).th_type), "isotr");
    EXPECT_EQ(T(q.Atom(2).chem_symb), "N");
    EXPECT_FLOAT_EQ(q.Atom(2).occ, 1.0f);
    EXPECT_FLOAT_EQ(q.Atom(2).u_equiv, 0.0f);
}

TEST(ShelxStructure, FreeVariablesAndRiding) {
    const Read r(Join(Head, {"FVAR 1.0 0.7", "A1 1 0.1 0.1 0.1 21 0.01", "A2 1 0.1 0.1 0.2 -21 0.01",
                             "A3 1 0.1 0.1 0.3 20.5 0.01", "A4 1 0.1 0.1 0.4 10.5 0.01", "A5 1 0.1 0.1 0.5 31 0.01",
                             "A6 1 0.1 0.1 0.6 -15 0.01", "A7 1 0.1 0.1 0.7 20 0.01",
                             // 10 is SHELX's fixed 0 (it was read as 10)
                             "A8 1 0.1 0.1 0.8 10.00000 0.01", "A9 1 0.1 0.1 0.9 -10 0.01",
                             // no free variable has a number of that size
                             "B1 1 0.1 0.2 0.1 944444444444 0.01", "B2 1 0.1 0.2 0.2 -3e38 0.01"}));
    const std::vector<float> occ = {0.7f, 0.3f, 0.35f, 0.5f, 31, -15, 20, 0, -10, 944444444444.0f, -3e38f};
    ASSERT_EQ(r.atoms.num_atoms, 11);
    for (int32_t i = 1; i <= 11; ++i) EXPECT_NEAR(r.Atom(i).occ, occ[static_cast<std::size_t>(i - 1)], 1e-6) << i;

    // riding over a hydrogen to the anisotropic atom before it; factors out of range
    const Read h(Join({"CELL 0.71073 5 6 7 90 90 90", "SFAC C H"}, {"H0 2 0.1 0.1 0.1 11 -1.2", "C1 1 0.1 0.2 0.3 11 0.04 0.04 =", "  0.04 0 0 0",
                             "H1 2 0.1 0.2 0.35 11 0.02", "H2 2 0.1 0.2 0.4 11 -1.2", "H3 2 0.1 0.2 0.45 11 -0.4",
                             "H4 2 0.1 0.2 0.5 11 -5.5"}));
    ASSERT_EQ(h.atoms.num_atoms, 6);
    EXPECT_FLOAT_EQ(h.Atom(1).u_equiv, -1.2f);  // first atom: nothing to ride on
    EXPECT_LT(h.Atom(1).biso, 0.0f);
    EXPECT_NEAR(h.Atom(2).u_equiv, 0.04f, 1e-6);
    EXPECT_NEAR(h.Atom(4).u_equiv, 0.048f, 1e-6);
    EXPECT_NEAR(h.Atom(4).biso, 3.78993f, 1e-4);
    EXPECT_FLOAT_EQ(h.Atom(5).u_equiv, -0.4f);
    EXPECT_FLOAT_EQ(h.Atom(6).u_equiv, -5.5f);
    EXPECT_LT(h.Atom(6).biso, 0.0f);

    // a long run of riding hydrogens after one atom each ride on it, and the
    // next atom starts a new run (a walk back over the run for each took
    // minutes on a large structure)
    std::vector<std::string> run = {"CELL 0.71073 5 6 7 90 90 90", "SFAC C H", "C1 1 0.1 0.2 0.3 11 0.02"};
    for (int i = 0; i < 20000; ++i) run.push_back("H" + std::to_string(i) + " 2 0.1 0.2 0.3 11 -1.5");
    run.push_back("C2 1 0.3 0.2 0.1 11 0.04");
    run.push_back("H9 2 0.1 0.2 0.3 11 -1.2");
    const Read many(run);
    ASSERT_EQ(many.atoms.num_atoms, 20003);
    for (int32_t i = 2; i <= 20001; ++i) ASSERT_NEAR(many.Atom(i).u_equiv, 0.03f, 1e-7) << i;
    EXPECT_NEAR(many.Atom(20003).u_equiv, 0.048f, 1e-7);
}

TEST(ShelxStructure, InstructionLinesAreNeverAtoms) {
    // FVAR, UNIT, L.S., REM and WGHT lines of atom shape; "cell" in the
    // title and "symmetry" in a remark are not instructions
    const Read r({"TITL a cell 1 2 3 4 5", "CELL 0.71073 5 6 7 90 100 90", "LATT -1",
                  "REM symmetry x,y,z 1", "SFAC C", "UNIT 4 5 6 7", "L.S. 4 0 0 0", "WGHT 0.1 0.2 0.3 0.4",
                  "FVAR 1.0 0.5 0.5 0.5", "C1 1 0.1 0.2 0.3", "C2 7 0.3 0.2 0.1 11 0.02", "HKLF 4 1 0 0 0", "END"});
    ASSERT_FALSE(io_formats_error) << io_formats_message.Trimmed();
    EXPECT_FLOAT_EQ(r.cell.cell[0], 5.0f);
    EXPECT_EQ(r.group.multip, 1);
    EXPECT_EQ(r.Labels(), (std::vector<std::string>{"C1", "C2"}));
    EXPECT_EQ(T(r.Atom(2).chem_symb), "");  // species 7 beyond the SFAC names
    EXPECT_FLOAT_EQ(r.Atom(2).occ, 1.0f);
}

TEST(ShelxStructure, LatticeCodes) {
    struct Case {
        std::string latt;
        int32_t multip;
        int32_t centred;  // 1 acentric, otherwise centric
    };
    const std::vector<Case> cases = {{"", 2, 2}, {"LATT -1", 1, 1}, {"LATT 2 3", 2, 2}, {"LATT -4", 4, 1},
                                     {"LATT 5", 4, 2}, {"LATT 0", 1, 1}, {"LATT 9", 2, 2}};
    for (const Case& c : cases) {
        std::vector<std::string> l = {"CELL 1 5 6 7 90 90 90"};
        if (!c.latt.empty()) l.push_back(c.latt);
        l.push_back("C1 1 0.1 0.2 0.3");
        const Read r(l);
        ASSERT_FALSE(io_formats_error) << c.latt;
        EXPECT_EQ(r.group.multip, c.multip) << c.latt;
        EXPECT_EQ(r.group.centred == 1, c.centred == 1) << c.latt;
        EXPECT_EQ(r.Atom(1).mult, c.multip) << c.latt;
    }

    // more SYMM lines than a group holds: every text is kept, so the mirror
    // after 200 repeats of the two-fold axis still counts; an absurd number
    // of lines gets the group builder's refusal
    for (int repeats : {200, 20000}) {
        std::vector<std::string> l = {"CELL 1 5 6 7 90 90 90", "LATT -1"};
        l.insert(l.end(), static_cast<std::size_t>(repeats), "SYMM -X, -Y, Z");
        l.push_back("SYMM X, Y, -Z");
        l.push_back("C1 1 0.1 0.2 0.3");
        const Read r(l);
        if (repeats == 200) {
            ASSERT_FALSE(io_formats_error) << io_formats_message.Trimmed();
            EXPECT_EQ(r.group.multip, 4);
            EXPECT_EQ(r.Atom(1).mult, 4);
        } else {
            EXPECT_TRUE(io_formats_error);
            EXPECT_EQ(std::string(io_formats_message.Trimmed()), " Too many operators for Set_SpaceGroup");
            EXPECT_EQ(r.atoms.num_atoms, 0);
        }
    }
}

TEST(ShelxStructure, RefusedCellOrGroup) {
    {  // no CELL: the metrics module's message, no atoms
        const Read r({"TITL x", "SFAC C", "C1 1 0.1 0.2 0.3 11 0.02"});
        EXPECT_TRUE(io_formats_error);
        EXPECT_EQ(std::string(io_formats_message.Trimmed()), std::string(Cell_Error_Message.Trimmed()));
        EXPECT_NE(std::string(io_formats_message.View()).find("Bad cell parameters"), std::string::npos);
        EXPECT_EQ(r.atoms.num_atoms, 0);
    }
    {  // a six-number CELL leaves the cell at zeros: refused likewise
        const Read r({"CELL 5 6 7 90 90 90", "C1 1 0.1 0.2 0.3"});
        EXPECT_TRUE(io_formats_error);
        EXPECT_EQ(r.atoms.num_atoms, 0);
    }
    {  // an operator the group builder cannot read
        const Read r({"CELL 1 5 6 7 90 90 90", "SYMM not an operator", "SFAC C", "C1 1 0.1 0.2 0.3"});
        EXPECT_TRUE(io_formats_error);
        EXPECT_FALSE(std::string(io_formats_message.Trimmed()).empty());
        EXPECT_EQ(r.atoms.num_atoms, 0);
    }
}
