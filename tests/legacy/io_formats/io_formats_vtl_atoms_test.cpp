// ATOM lines of job files: records and messages of single lines, the charge
// of a species, anisotropic lines and the scan over a range.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "legacy/io_formats/vtlo_io_formats.h"

using namespace vtlo_legacy;

namespace {

std::string T(const vtlo::Fixed_String& s) { return std::string(s.Trimmed()); }
std::string Message() { return std::string(io_formats_message.Trimmed()); }

vtlo::Fixed_String_Array Lines(const std::vector<std::string>& l) {
    std::size_t w = 1;
    for (const std::string& s : l) w = std::max(w, s.size());
    vtlo::Fixed_String_Array a(l.size(), w);
    std::size_t i = 1;
    for (const std::string& s : l) a(i++) = s;
    return a;
}

}  // namespace

TEST(LegacyVtlAtomLine, RecordsOfGoodLines) {
    struct Case {
        const char* line;
        const char* label;
        const char* chem;
        const char* sfac;
        std::array<float, 3> x;
        float biso, occ, moment, charge;
        std::array<float, 3> m;
        const char* info;
    };
    const Case cases[] = {
        {"ATOM Fe1_site2 Fe 0.1 0.2 0.3", "Fe1_s", "Fe", "Fe", {0.1f, 0.2f, 0.3f}, 0, 0, 0, 0, {}, "None"},
        {"atom O1 O2- 0 0 0.25 0.5", "O1", "O", "O2-", {0, 0, 0.25f}, 0.5f, 0, 0, -2, {}, "None"},
        {"ATOM Fe1 Fe 0.5 0.5 0.5 0.3 1.0 0 2.0", "Fe1", "Fe", "Fe", {0.5f, 0.5f, 0.5f}, 0.3f, 1, 0, 2, {}, "None"},
        // further numbers are counted but not used
        {"ATOM Fe1 FE3+ 0.5 0.5 0.5 0.3 1.0 1.5 2.0 9 9 9 9", "Fe1", "Fe", "FE3+", {0.5f, 0.5f, 0.5f}, 0.3f, 1, 1.5f, 2,
         {}, "None"},
        {"ATOM Mn1 MMN2 0 0 0 0.3 1.0 Moment: 0 0 4.5", "Mn1", "Mn", "MMN2", {0, 0, 0}, 0.3f, 1, 4.5f, 0, {0, 0, 4.5f},
         "None"},
        // the largest component, not the length
        {"ATOM Mn1 MMN2 0 0 0 0.3 1.0 Moment: 3 -4 0", "Mn1", "Mn", "MMN2", {0, 0, 0}, 0.3f, 1, 4, 0, {3, -4, 0},
         "None"},
        {"ATOM Mn1 jmn2+ 0 0 0 0.3 1.0 -1 Moment: 1 2 0.5", "Mn1", "Mn", "jmn2", {0, 0, 0}, 0.3f, 1, 2, 0, {1, 2, 0.5f},
         "None"},
        // "Moment:" after "#" belongs to the comment, its leading blank kept
        {"ATOM Fe1 MFE3 0 0 0 # Moment: 1 0 0", "Fe1", "Mf", "MFE3", {0, 0, 0}, 0, 0, 0, 0, {}, " Moment: 1 0 0"},
        // the number reader ends the text at "!"
        {"ATOM Fe1 Fe 0 0 0 ! a note 5 6", "Fe1", "Fe", "Fe", {0, 0, 0}, 0, 0, 0, 0, {}, "None"},
        {"ATOM O2 O 0.1(2) 0.2541(3) 1.5 0.8(1)", "O2", "O", "O", {0.1f, 0.2541f, 1.5f}, 0.8f, 0, 0, 0, {}, "None"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ATOM_TYPE a;
        a.mult = 7;
        Read_VTL_Atom_Line(c.line, a);
        EXPECT_FALSE(io_formats_error) << Message();
        EXPECT_EQ(T(a.label), c.label);
        EXPECT_EQ(a.chem_symb.Str(), std::string(c.chem).append(2 - std::string(c.chem).size(), ' '));
        EXPECT_EQ(T(a.sfac_symb), c.sfac);
        EXPECT_EQ(a.x, c.x);
        EXPECT_EQ(a.biso, c.biso);
        EXPECT_EQ(a.occ, c.occ);
        EXPECT_EQ(a.moment, c.moment);
        EXPECT_EQ(a.charge, c.charge);
        EXPECT_EQ(a.m_xyz, c.m);
        EXPECT_EQ(T(a.info), c.info);
        EXPECT_EQ(a.mult, 0);  // reset, not set
        EXPECT_EQ(T(a.th_type), "isotr");
    }
    // s.u. of coordinates and B
    ATOM_TYPE a;
    Read_VTL_Atom_Line("ATOM O2 O 0.1(2) 0.2541(3) 1.5 0.8(1) 0.5(12)", a);
    EXPECT_FLOAT_EQ(a.x_std[0], 0.2f);
    EXPECT_FLOAT_EQ(a.x_std[1], 0.0003f);
    EXPECT_EQ(a.x_std[2], 0.0f);
    EXPECT_FLOAT_EQ(a.biso_std, 0.1f);
    EXPECT_FLOAT_EQ(a.occ_std, 1.2f);
}

TEST(LegacyVtlAtomLine, ChargeOfTheSpecies) {
    const std::pair<const char*, float> cases[] = {{"Fe3+", 3},  {"O2-", -2}, {"Cl-1", -1}, {"K+1", 1},  {"Na+", 0},
                                                   {"O-12", -1}, {"Fe", 0},   {"+Fe", 0},   {"Fe+-3", 0}, {"C4-", -4},
                                                   {"Cu+", 0},   {"Mn2+", 2}, {"Cs+x", 0}};
    for (const auto& [species, charge] : cases) {
        SCOPED_TRACE(species);
        ATOM_TYPE a;
        Read_VTL_Atom_Line(std::string("ATOM X1 ") + species + " 0 0 0", a);
        EXPECT_FALSE(io_formats_error);
        EXPECT_EQ(a.charge, charge);
    }
    // a charge given as a number wins; one given as 0 is taken from the species
    ATOM_TYPE a;
    Read_VTL_Atom_Line("ATOM X1 Fe3+ 0 0 0 0 1 0 0", a);
    EXPECT_EQ(a.charge, 3.0f);
}

TEST(LegacyVtlAtomLine, Messages) {
    const std::pair<const char*, std::string> cases[] = {
        {"ATO Fe1 Fe 0 0 0", " Error reading the ATOM keyword"},
        {"  cell 5 5 5", " Error reading the ATOM keyword"},
        {"ATOM Fe1 FE3 0 0 0 Moment: 1 0 0", " Error reading the magnetic form factor of ATOM: Fe1"},
        {"ATOM Fe1 Fe", "Error reading parameters of atom:Fe1"},
        {"ATOM Fe1 Fe 0.5 0.5", "Error reading Coordinates of atom:Fe1"},
        // a word that is no number ends the numbers
        {"ATOM O1 O 0.1 abc 0.3", "Error reading Coordinates of atom:O1"},
        {"ATOM Fe1 MFE3 0 0 0 Moment: 1 0", "Error reading magnetic moment components of atom:Fe1"},
    };
    for (const auto& [line, message] : cases) {
        SCOPED_TRACE(line);
        io_formats_error = false;
        ATOM_TYPE a;
        Read_VTL_Atom_Line(line, a);
        EXPECT_TRUE(io_formats_error);
        EXPECT_EQ(Message(), message);
    }
    // the state is cleared on entry
    ATOM_TYPE a;
    Read_VTL_Atom_Line("ATOM Fe1 Fe 0 0 0", a);
    EXPECT_FALSE(io_formats_error);
    EXPECT_EQ(Message(), "");
}

TEST(LegacyVtlAtomLine, LongLinesKeepTheirWholeText) {
    // a 300-character line: numbers far to the right still count
    std::string line = "ATOM Fe1 Fe 0.1 0.2 0.3" + std::string(250, ' ') + "0.7 0.9";
    ASSERT_GT(line.size(), 270u);
    ATOM_TYPE a;
    Read_VTL_Atom_Line(line, a);
    EXPECT_FALSE(io_formats_error);
    EXPECT_FLOAT_EQ(a.biso, 0.7f);
    EXPECT_FLOAT_EQ(a.occ, 0.9f);
    // an anisotropic line whose last number ends at the line's end
    Read_VTL_Aniso_Line("U_ij 0.01 0.02 0.03 0.004 0.005 0.00678", a, "u_ij");
    EXPECT_FALSE(io_formats_error);
    EXPECT_FLOAT_EQ(a.u[5], 0.00678f);
}

TEST(LegacyVtlAnisoLine, CountsAndKinds) {
    ATOM_TYPE a;
    Read_VTL_Atom_Line("ATOM Fe1 Fe 0 0 0", a);
    Read_VTL_Aniso_Line("  u_ij 0.01 0.01 0.02 0 0 0", a, "u_ij");
    EXPECT_FALSE(io_formats_error);
    EXPECT_EQ(T(a.th_type), "aniso");
    EXPECT_EQ(T(a.u_type), "u_ij");
    EXPECT_EQ(a.u, (Legacy_Aniso6{0.01f, 0.01f, 0.02f, 0, 0, 0}));
    Read_VTL_Aniso_Line("BETA 0.001(2) 0.002 0.003 0.0004(1) 0 0", a, "beta");
    EXPECT_FLOAT_EQ(a.u_std[0], 0.002f);
    EXPECT_FLOAT_EQ(a.u_std[3], 0.0001f);
    for (const char* bad : {"B_IJ 1 2 3 4 5", "B_IJ 1 2 3 4 5 6 7", "B_IJ"}) {
        SCOPED_TRACE(bad);
        ATOM_TYPE b;
        Read_VTL_Atom_Line("ATOM Fe1 Fe 0 0 0", b);
        Read_VTL_Aniso_Line(bad, b, "b_ij");
        EXPECT_TRUE(io_formats_error);
        EXPECT_EQ(Message(), "  Error reading the anisotropic thermal parameters of atom:Fe1");
        // the kind is set, the values and th_type are not
        EXPECT_EQ(T(b.u_type), "b_ij");
        EXPECT_EQ(T(b.th_type), "isotr");
        EXPECT_EQ(b.u, Legacy_Aniso6{});
    }
}

TEST(LegacyVtlAtoms, ScanOfARange) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        int32_t first, last;
        std::vector<std::string> labels;
        bool error;
    };
    const Case cases[] = {
        {"plain", {"ATOM A1 Fe 0 0 0", "ATOM A2 O 0.5 0 0"}, 1, 2, {"A1", "A2"}, false},
        {"bad then good", {"ATOM A1 Fe 0 0", "ATOM A2 O 0.5 0 0"}, 1, 2, {"A2"}, false},
        {"good then bad", {"ATOM A1 Fe 0 0 0", "ATOM A2 O 0.5 0"}, 1, 2, {"A1"}, true},
        // an indented ATOM line is not read
        {"indented", {" ATOM A1 Fe 0 0 0", "ATOM A2 O 0.5 0 0"}, 1, 2, {"A2"}, false},
        // an atom whose anisotropic line fails is dropped
        {"bad aniso", {"ATOM A1 Fe 0 0 0", "u_ij 1 2 3", "ATOM A2 O 0.5 0 0"}, 1, 3, {"A2"}, false},
        {"empty range", {"ATOM A1 Fe 0 0 0"}, 2, 1, {}, false},
        {"range beyond the lines", {"ATOM A1 Fe 0 0 0"}, 0, 9, {"A1"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto a = Lines(c.lines);
        ATOM_LIST_TYPE list;
        Legacy_Allocate_Atom_List(3, list);
        Read_VTL_Atoms(a, c.first, c.last, list);
        ASSERT_EQ(list.num_atoms, static_cast<int32_t>(c.labels.size()));
        for (std::size_t i = 0; i < c.labels.size(); ++i) EXPECT_EQ(T(list.atoms(static_cast<int32_t>(i + 1)).label), c.labels[i]);
        EXPECT_EQ(io_formats_error, c.error);
        EXPECT_EQ(list.atoms.Size(), 3);
    }
}

TEST(LegacyVtlAtoms, AnisotropicLineLookAheadAndGrowth) {
    // the last line of the range is an ATOM line: the line after the range is its anisotropic line
    const auto a = Lines({"ATOM A1 Fe 0 0 0", "ATOM A2 Fe 0.5 0.5 0.5", "  B_IJ 0.1 0.2 0.3 0 0 0"});
    ATOM_LIST_TYPE list;
    Legacy_Allocate_Atom_List(1, list);
    Read_VTL_Atoms(a, 2, 2, list);
    ASSERT_EQ(list.num_atoms, 1);
    EXPECT_EQ(T(list.atoms(1).th_type), "aniso");
    EXPECT_EQ(T(list.atoms(1).u_type), "b_ij");
    // a list with too little room grows instead of being written past its end
    ATOM_LIST_TYPE none;
    Read_VTL_Atoms(a, 1, 3, none);
    ASSERT_EQ(none.num_atoms, 2);
    ASSERT_GE(none.atoms.Size(), 2);
    EXPECT_EQ(T(none.atoms(1).label), "A1");
    EXPECT_EQ(T(none.atoms(2).label), "A2");
    EXPECT_FLOAT_EQ(none.atoms(2).u[2], 0.3f);
}

// Comment lines ("!" or "#" first after blanks) and blank lines between an
// ATOM line and its anisotropic line are passed over, as the job file's
// readers pass over comments everywhere: the atom is read as without them.
TEST(LegacyVtlAtoms, CommentsBeforeTheAnisotropicLine) {
    const std::string atom = "ATOM O1 O 0.2 0.3 0.4 0.5 0.5";
    struct Kind {
        const char* line;
        const char* u_type;
    };
    const Kind kinds[] = {{"U_IJ 0.01 0.02 0.03 0.004 0.005 0.006", "u_ij"},
                          {"B_IJ 0.01 0.02 0.03 0.004 0.005 0.006", "b_ij"},
                          {"  beta 0.01 0.02 0.03 0.004 0.005 0.006", "beta"}};
    const std::vector<std::vector<std::string>> between = {
        {"! the atom's displacement"},
        {"# the atom's displacement"},
        {""},
        {"   ! indented", "", "#", "   "},
    };
    for (const Kind& k : kinds) {
        ATOM_LIST_TYPE plain;
        Read_VTL_Atoms(Lines({atom, k.line, "ATOM O2 O 0 0 0"}), 1, 3, plain);
        ASSERT_FALSE(io_formats_error) << Message();
        ASSERT_EQ(plain.num_atoms, 2);
        ASSERT_EQ(T(plain.atoms(1).th_type), "aniso");
        ASSERT_EQ(T(plain.atoms(1).u_type), k.u_type);
        for (const auto& b : between) {
            std::vector<std::string> l{atom};
            l.insert(l.end(), b.begin(), b.end());
            l.push_back(k.line);
            l.push_back("ATOM O2 O 0 0 0");
            SCOPED_TRACE(std::string(k.line) + " after " + b.front());
            const auto a = Lines(l);
            ATOM_LIST_TYPE list;
            Read_VTL_Atoms(a, 1, static_cast<int32_t>(l.size()), list);
            EXPECT_FALSE(io_formats_error) << Message();
            ASSERT_EQ(list.num_atoms, 2);
            const ATOM_TYPE& o1 = list.atoms(1);
            EXPECT_EQ(T(o1.th_type), "aniso");
            EXPECT_EQ(T(o1.u_type), k.u_type);
            EXPECT_EQ(o1.u, plain.atoms(1).u);
            EXPECT_EQ(o1.u_std, plain.atoms(1).u_std);
            EXPECT_EQ(T(list.atoms(2).th_type), "isotr");
        }
    }
    // past the range's end, comments passed over too
    ATOM_LIST_TYPE last;
    Read_VTL_Atoms(Lines({"ATOM A1 Fe 0 0 0", "! note", "B_IJ 0.1 0.2 0.3 0 0 0"}), 1, 1, last);
    ASSERT_EQ(last.num_atoms, 1);
    EXPECT_EQ(T(last.atoms(1).u_type), "b_ij");
    // the comments do not reach past a bad anisotropic line: the atom is dropped
    ATOM_LIST_TYPE bad;
    Read_VTL_Atoms(Lines({"ATOM A1 Fe 0 0 0", "# note", "U_IJ 1 2 3", "ATOM A2 O 0 0 0"}), 1, 4, bad);
    ASSERT_EQ(bad.num_atoms, 1);
    EXPECT_EQ(T(bad.atoms(1).label), "A2");
}

// An anisotropic line whose line before it (comments and blank lines passed
// over) is no ATOM line belongs to no atom: it is refused, naming it, and
// the read ends there with the atoms before it.
TEST(LegacyVtlAtoms, AnisotropicLineThatFollowsNoAtom) {
    const std::string refused = " Error reading an anisotropic line that follows no ATOM line: ";
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::string> labels;
        std::string message;  // empty: no error
    };
    const Case cases[] = {
        {"after a cell line", {"cell 5 5 5 90 90 90", "U_IJ 0.01 0.02 0.03 0 0 0", "ATOM A1 Fe 0 0 0"}, {},
         refused + "U_IJ 0.01 0.02 0.03 0 0 0"},
        {"first line", {"  b_ij 1 2 3 0 0 0", "ATOM A1 Fe 0 0 0"}, {}, refused + "b_ij 1 2 3 0 0 0"},
        {"a second one", {"ATOM A1 Fe 0 0 0", "BETA 1 2 3 0 0 0", "! note", "BETA 4 5 6 0 0 0", "ATOM A2 O 0 0 0"},
         {"A1"}, refused + "BETA 4 5 6 0 0 0"},
        // an ATOM line this scan does not read (indented), or one that fails,
        // still has its anisotropic line
        {"after an indented ATOM line", {" ATOM A1 Fe 0 0 0", "U_IJ 1 2 3 0 0 0", "ATOM A2 O 0 0 0"}, {"A2"}, ""},
        {"after a bad ATOM line",
         {"ATOM A1 Fe 0 0", "# note", "U_IJ 1 2 3 0 0 0"},
         {},
         "Error reading Coordinates of atom:A1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto a = Lines(c.lines);
        ATOM_LIST_TYPE list;
        Legacy_Allocate_Atom_List(3, list);
        Read_VTL_Atoms(a, 1, static_cast<int32_t>(c.lines.size()), list);
        EXPECT_EQ(io_formats_error, !c.message.empty());
        EXPECT_EQ(Message(), c.message);
        ASSERT_EQ(list.num_atoms, static_cast<int32_t>(c.labels.size()));
        for (std::size_t i = 0; i < c.labels.size(); ++i)
            EXPECT_EQ(T(list.atoms(static_cast<int32_t>(i + 1)).label), c.labels[i]);
    }
}
