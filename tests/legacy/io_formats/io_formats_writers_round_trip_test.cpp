// Structures written as SHELX, structural CIF and job files and read back by
// the module's readers: the same cell, group and atoms within the written
// precision; structures whose texts are blank or would read as something
// else, and groups outside the tables, as each writer writes them. The
// operator lists of each reader (job-file Gen and Symm lines, CIF loops,
// SHELX SYMM lines): refused, or the group of the operators with their
// translations in the cell, each operator once.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/io_formats/vtlo_io_formats.h"
#include "legacy/runtime/vtlo_units.h"
#include "runtime/vtlo_text.h"
#include "tests/support/legacy_group_checks.h"
#include "tests/support/temp_dir.h"

using namespace vtlo_legacy;

namespace {

struct Structure {
    LEGACY_CELL_TYPE cell;
    SPACE_GROUP_TYPE spg;
    ATOM_LIST_TYPE atoms;
};

// Atoms in the library's convention: occupancy times mult / multip.
Structure Make() {
    Structure s;
    Legacy_Set_Crystal_Cell({5.4321f, 7.6543f, 9.8765f}, {90, 101.25f, 90}, s.cell);
    Legacy_Set_SpaceGroup("P 1 21/c 1", s.spg);
    struct A {
        const char* label;
        const char* chem;
        Legacy_Tr x;
        float occ, biso;
    };
    const std::vector<A> atoms{{"Fe1", "Fe", {0.1f, 0.2f, 0.3f}, 1.0f, 0.8f},
                               {"Ni1", "Ni", {0, 0, 0}, 1.0f, 0.5f},
                               {"O1", "O", {0.3f, 0.1f, 0.2f}, 0.5f, 1.2f},
                               {"O2", "O", {0.35f, 0.15f, 0.45f}, 1.0f, 0}};
    Legacy_Allocate_Atom_List(static_cast<int32_t>(atoms.size()), s.atoms);
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        ATOM_TYPE& a = s.atoms.atoms(static_cast<int32_t>(i + 1));
        a.label = atoms[i].label;
        a.chem_symb = atoms[i].chem;
        a.sfac_symb = atoms[i].chem;
        a.x = atoms[i].x;
        a.mult = Legacy_Get_Multip_Pos(a.x, s.spg);
        a.occ = atoms[i].occ * static_cast<float>(a.mult) / static_cast<float>(s.spg.multip);
        a.biso = atoms[i].biso;
    }
    ATOM_TYPE& o2 = s.atoms.atoms(4);
    o2.th_type = "aniso";
    o2.u_type = "u_ij";
    // all six components non-zero
    o2.u = {0.01f, 0.015f, 0.012f, 0.0021f, 0.008f, -0.0017f};
    return s;
}

FILE_LIST_TYPE Read(const std::string& path) {
    FILE_LIST_TYPE f;
    Legacy_Read_File(path, f);
    return f;
}

std::set<std::string> Operators(const SPACE_GROUP_TYPE& g) {
    std::set<std::string> out;
    for (int32_t i = 1; i <= g.multip; ++i) out.insert(std::string(g.symb_op(i).Trimmed()));
    return out;
}

void Expect_Same_Frame(const Structure& w, const LEGACY_CELL_TYPE& cell, const SPACE_GROUP_TYPE& spg) {
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(cell.cell[k], w.cell.cell[k], 5e-5f);
        EXPECT_NEAR(cell.ang[k], w.cell.ang[k], 5e-4f);
    }
    EXPECT_EQ(spg.multip, w.spg.multip);
    EXPECT_EQ(Operators(spg), Operators(w.spg));
}

}  // namespace

TEST(LegacyWritersRoundTrip, ShelxFileReadBack) {
    const Structure w = Make();
    test_support::Temp_Dir dir("vtlo_rtsx_");
    const std::string path = dir.file("s.ins");
    io_formats_error = false;
    Write_SHELX_File(path, 2, "round trip", 0.71073f, 4, w.cell, w.spg, w.atoms);
    ASSERT_FALSE(io_formats_error);
    const FILE_LIST_TYPE f = Read(path);
    Structure r;
    Read_Shelx_Structure(File_List_Lines(f), f.line_count, r.cell, r.spg, r.atoms);
    ASSERT_FALSE(io_formats_error) << io_formats_message.Trimmed();
    Expect_Same_Frame(w, r.cell, r.spg);
    ASSERT_EQ(r.atoms.num_atoms, w.atoms.num_atoms);
    constexpr float eight_pi2 = 78.956835f;
    for (int32_t i = 1; i <= w.atoms.num_atoms; ++i) {
        const ATOM_TYPE& a = w.atoms.atoms(i);
        const ATOM_TYPE& b = r.atoms.atoms(i);
        EXPECT_EQ(b.label.Trimmed(), a.label.Trimmed());
        EXPECT_EQ(b.chem_symb.Trimmed(), a.chem_symb.Trimmed());
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(b.x[k], a.x[k], 5e-6f) << i;
        EXPECT_NEAR(b.occ, a.occ, 5e-6f) << i;
        EXPECT_EQ(b.mult, a.mult) << i;
        if (a.th_type.View() == "aniso") {
            // the six U of SHELX's anisotropic form, read back as betas
            EXPECT_EQ(b.th_type.Trimmed(), "aniso");
            const Legacy_Aniso6 betas = Legacy_Convert_U_Betas(a.u, w.cell);
            const Legacy_Aniso6 su = Legacy_Convert_U_Betas({5e-6f, 5e-6f, 5e-6f, 5e-6f, 5e-6f, 5e-6f}, w.cell);
            for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(b.u[k], betas[k], su[k] * 1.01f) << i << " " << k;
        } else {
            EXPECT_NEAR(b.biso, a.biso, 5e-6f * eight_pi2) << i;
        }
    }
}

TEST(LegacyWritersRoundTrip, StructuralCifReadBack) {
    const Structure w = Make();
    test_support::Temp_Dir dir("vtlo_rtcf_");
    const std::string path = dir.file("s.cif");
    io_formats_error = false;
    Write_CIF_Form(path, 2, "round_trip", w.cell, w.spg, w.atoms);
    ASSERT_FALSE(io_formats_error);
    const FILE_LIST_TYPE f = Read(path);
    Structure r;
    Read_CIF_Structure(File_List_Lines(f), f.line_count, r.cell, r.spg, r.atoms);
    ASSERT_FALSE(io_formats_error) << io_formats_message.Trimmed();
    Expect_Same_Frame(w, r.cell, r.spg);
    ASSERT_EQ(r.atoms.num_atoms, w.atoms.num_atoms);
    constexpr float eight_pi2 = 78.956835f;
    for (int32_t i = 1; i <= w.atoms.num_atoms; ++i) {
        const ATOM_TYPE& a = w.atoms.atoms(i);
        const ATOM_TYPE& b = r.atoms.atoms(i);
        EXPECT_EQ(b.label.Trimmed(), a.label.Trimmed());
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(b.x[k], a.x[k], 5e-6f) << i;
        EXPECT_NEAR(b.occ, a.occ, 5e-6f) << i;
        if (a.th_type.View() == "aniso") {
            EXPECT_EQ(b.th_type.Trimmed(), "aniso");
            const Legacy_Aniso6 betas = Legacy_Convert_U_Betas(a.u, w.cell);
            for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(b.u[k], betas[k], 1e-5f) << i << " " << k;
        } else {
            EXPECT_NEAR(b.biso, a.biso, 5e-6f * eight_pi2) << i;
        }
    }
}

namespace {

// The structure a reader makes of lines of the given kind ("cif", "shx",
// "vtl", "mdx").
Structure From_Lines(const std::vector<std::string>& lines, const std::string& kind) {
    FILE_LIST_TYPE f;
    f.lines = lines;
    f.line_count = static_cast<int32_t>(lines.size());
    Structure s;
    Read_Structure_File_Atom_List("", s.cell, s.spg, s.atoms, kind, std::nullopt, nullptr, &f);
    return s;
}

std::vector<std::string> Lines_Of(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// The file a writer makes of a structure: "cif" (the structural CIF), "shx"
// (a least-squares run) or "vtl" (a job file).
std::vector<std::string> Written(const Structure& s, const std::string& kind) {
    test_support::Temp_Dir dir("vtlo_rtin_");
    const std::string path = dir.file("s." + kind);
    Clear_Format_Error();
    if (kind == "cif") {
        Write_CIF_Form(path, 2, "round_trip", s.cell, s.spg, s.atoms);
    } else if (kind == "shx") {
        Write_SHELX_File(path, 2, "round trip", 0.71073f, 4, s.cell, s.spg, s.atoms);
    } else {
        EXPECT_TRUE(vtlo::Open_Unit(44, path, vtlo::Unit_Action::Overwrite).ok());
        Write_VTL(44, s.cell, s.spg, s.atoms, "round trip");
        vtlo::Close_Unit(44);
    }
    EXPECT_FALSE(io_formats_error) << kind << ": " << io_formats_message.Trimmed();
    return Lines_Of(path);
}

std::string T(const vtlo::Fixed_String& s) { return std::string(s.Trimmed()); }

bool Has_Line(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace

TEST(LegacyWritersRoundTrip, BlankTypeSymbolWrittenAsAValue) {
    // The SHELX reader leaves the type symbol blank: the CIF row held 8
    // values under 9 names and read back with x := y, y := z, z := U. The
    // chemical symbol stands for it now.
    const Structure first = From_Lines(
        {"TITL t", "CELL 0.71073 5 6 7 90 100 90", "LATT -1", "SFAC C", "C1 1 0.1 0.2 0.3", "END"}, "shx");
    ASSERT_FALSE(io_formats_error) << io_formats_message.Trimmed();
    ASSERT_EQ(first.atoms.num_atoms, 1);
    ASSERT_TRUE(first.atoms.atoms(1).sfac_symb.Blank());
    const std::vector<std::string> cif = Written(first, "cif");
    const Structure back = From_Lines(cif, "cif");
    ASSERT_FALSE(io_formats_error) << io_formats_message.Trimmed();
    ASSERT_EQ(back.atoms.num_atoms, 1);
    const ATOM_TYPE& c1 = back.atoms.atoms(1);
    EXPECT_EQ(T(c1.label), "C1");
    EXPECT_EQ(T(c1.chem_symb), "C");
    EXPECT_FLOAT_EQ(c1.x[0], 0.1f);
    EXPECT_FLOAT_EQ(c1.x[1], 0.2f);
    EXPECT_FLOAT_EQ(c1.x[2], 0.3f);

    // neither symbol: "?", CIF's unknown value, read back as no symbol
    Structure none = first;
    none.atoms.atoms(1).chem_symb.Clear();
    const Structure back2 = From_Lines(Written(none, "cif"), "cif");
    ASSERT_EQ(back2.atoms.num_atoms, 1);
    EXPECT_TRUE(back2.atoms.atoms(1).sfac_symb.Blank());
    EXPECT_TRUE(back2.atoms.atoms(1).chem_symb.Blank());
    EXPECT_FLOAT_EQ(back2.atoms.atoms(1).x[2], 0.3f);
}

TEST(LegacyWritersRoundTrip, SpeciesBeyondTheSfacNamesInAJobFile) {
    // species number 2 of one SFAC name: no chemical symbol. The job file
    // held a blank species word and read x as the species; "?" stands for it.
    const Structure first = From_Lines(
        {"TITL t", "CELL 0.71073 5 6 7 90 100 90", "LATT -1", "SFAC C", "C1 2 0.1 0.2 0.3 11 0.01", "END"}, "shx");
    ASSERT_EQ(first.atoms.num_atoms, 1);
    ASSERT_TRUE(first.atoms.atoms(1).chem_symb.Blank());
    const std::vector<std::string> vtl = Written(first, "vtl");
    const Structure back = From_Lines(vtl, "vtl");
    ASSERT_FALSE(io_formats_error) << io_formats_message.Trimmed();
    ASSERT_EQ(back.atoms.num_atoms, 1);
    const ATOM_TYPE& c1 = back.atoms.atoms(1);
    EXPECT_EQ(T(c1.label), "C1");
    EXPECT_EQ(T(c1.chem_symb), "?");
    EXPECT_EQ(T(c1.sfac_symb), "?");
    EXPECT_FLOAT_EQ(c1.x[0], 0.1f);
    EXPECT_FLOAT_EQ(c1.x[1], 0.2f);
    EXPECT_FLOAT_EQ(c1.x[2], 0.3f);
    EXPECT_NEAR(c1.biso, 0.01f * 78.95683f, 1e-4f);
    EXPECT_FLOAT_EQ(c1.occ, 1.0f);
}

TEST(LegacyWritersRoundTrip, TextsCifWouldReadAsSomethingElse) {
    // Labels (and type symbols) that CIF reads as a data name, a comment, a
    // quoted text, an unknown or inapplicable value, a reserved word or two
    // values: written quoted, read back whole. "_C1" was written bare and
    // read back as a data name, and the atom was lost.
    struct Case {
        std::string label, written;
    };
    const std::vector<Case> cases{
        {"_C1", "'_C1'"},     {"#C1", "'#C1'"},       {"'C1", "\"'C1\""},       {"\"C1", "'\"C1'"},
        {"?", "'?'"},         {".", "'.'"},           {"$C1", "'$C1'"},         {"[C1", "'[C1'"},
        {";C1", "';C1'"},     {"loop_", "'loop_'"},   {"DATA_x", "'DATA_x'"},   {"Fe 1", "'Fe 1'"},
        {"Fe' 1", "\"Fe' 1\""}, {"C'1", "C'1"},       {"", "''"},               {"?1", "'?1'"},         {"Fe1\t", "'Fe1\t'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Structure first = Make();
        first.atoms.atoms(1).label = c.label;
        first.atoms.atoms(1).sfac_symb = c.label.substr(0, 4);
        const std::vector<std::string> cif = Written(first, "cif");
        bool row = false;
        for (const std::string& l : cif) row = row || l.rfind(" " + c.written + " ", 0) == 0;
        EXPECT_TRUE(row) << "no row of " << c.written;
        const Structure back = From_Lines(cif, "cif");
        ASSERT_FALSE(io_formats_error) << io_formats_message.Trimmed();
        ASSERT_EQ(back.atoms.num_atoms, 4);
        EXPECT_EQ(T(back.atoms.atoms(1).label), c.label);
        EXPECT_EQ(T(back.atoms.atoms(2).label), "Ni1");
        EXPECT_NEAR(back.atoms.atoms(1).x[2], 0.3f, 5e-6f);
        const std::string sfac(vtlo::Trim_Right(c.label.substr(0, 4)));
        EXPECT_EQ(T(back.atoms.atoms(1).sfac_symb), sfac.empty() ? "Fe" : sfac);
    }
}

TEST(LegacyWritersRoundTrip, GroupsOutsideTheTablesWrittenByTheirOperators) {
    // A Hall symbol the table lacks, and a group from a generator: the job
    // file held only "Spgr" and its symbol, read back with " Problems reading
    // the Space Group symbol/number"; the CIF held 'unknown' before the
    // operators and read back with " IBRAVL is Equal Zero".
    // A centring no lattice letter stands for ("Z", from a translation among
    // the generators): SHELX's LATT added none, and the SHELX file read back
    // as another group; its translations go to the SYMM lines.
    for (const std::string& group : {std::string("Spgr P 2yb (0 0 3)"), std::string("Gen -x+1/4,y,-z"),
                                     std::string("Gen x,y+1/2,z\nGen -x,y,-z"), std::string("cif")}) {
        SCOPED_TRACE(group);
        std::vector<std::string> job{"Cell 5 6 7 90 100 90", "Atom C1 C 0.1 0.2 0.3 0.5 1.0", "Atom O1 O 0 0.25 0 0.5 0"};
        for (std::size_t at = 0; at != std::string::npos;) {
            const std::size_t end = group.find('\n', at);
            job.insert(job.begin() + 1, group.substr(at, end == std::string::npos ? end : end - at));
            at = end == std::string::npos ? end : end + 1;
        }
        // a whole group whose operators the generator builder refuses (" the
        // generators imply a centring translation not given among them": a
        // three-fold whose cube is the centring), from a CIF operator loop:
        // the readers take the whole list
        const Structure first =
            group != "cif"
                ? From_Lines(job, "vtl")
                : From_Lines({"data_x", "_cell_length_a 5", "_cell_length_b 6", "_cell_length_c 7",
                              "_cell_angle_beta 100", "loop_", "_symmetry_equiv_pos_as_xyz", "x,y,z",
                              "-x+z+11/12,y+1/2,-x+1/3", "-z+1/3,y,x-z+5/12", "x,y+1/2,z", "-x+z+11/12,y,-x+1/3",
                              "-z+1/3,y+1/2,x-z+5/12", "", "loop_", "_atom_site_label", "_atom_site_fract_x",
                              "_atom_site_fract_y", "_atom_site_fract_z", "_atom_site_occupancy", "C1 0.1 0.2 0.3 1",
                              "O1 0 0.25 0 0.5"},
                             "cif");
        ASSERT_FALSE(io_formats_error) << io_formats_message.Trimmed();
        ASSERT_GE(first.spg.multip, 2);
        if (group == "cif") {
            ASSERT_EQ(first.spg.multip, 6);
        }
        const std::vector<std::string> vtl = Written(first, "vtl");
        EXPECT_TRUE(Has_Line(vtl, "!     Space group given by its operators"));
        EXPECT_TRUE(Has_Line(vtl, "Gen  x,y,z"));
        const std::vector<std::string> cif = Written(first, "cif");
        EXPECT_TRUE(Has_Line(cif, "_symmetry_space_group_name_H-M       ?"));
        EXPECT_TRUE(Has_Line(cif, "_symmetry_space_group_name_Hall      ?"));
        const std::vector<std::string> shx = Written(first, "shx");
        for (const auto& [kind, lines] : {std::pair{"vtl", vtl}, std::pair{"cif", cif}, std::pair{"shx", shx}}) {
            const Structure back = From_Lines(lines, kind);
            ASSERT_FALSE(io_formats_error) << kind << ": " << io_formats_message.Trimmed();
            EXPECT_EQ(Operators(back.spg), Operators(first.spg)) << kind;
            ASSERT_EQ(back.atoms.num_atoms, 2) << kind;
            EXPECT_EQ(back.atoms.atoms(2).mult, first.atoms.atoms(2).mult) << kind;
            EXPECT_FLOAT_EQ(back.atoms.atoms(2).occ, first.atoms.atoms(2).occ) << kind;
        }
    }
    // a CIF of the older writers: 'unknown' symbols before the operators
    const Structure older = From_Lines({"data_x", "_symmetry_space_group_name_H-M       'unknown'",
                                        "_symmetry_space_group_name_Hall      'unknown'", "loop_",
                                        "    _symmetry_equiv_pos_as_xyz", "'x,y,z'", "'-x+1/4,y,-z'", " ", "loop_",
                                        "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y",
                                        "_atom_site_fract_z", "C1 0.1 0.2 0.3"},
                                       "cif");
    ASSERT_FALSE(io_formats_error) << io_formats_message.Trimmed();
    EXPECT_EQ(older.spg.multip, 2);
    EXPECT_EQ(Operators(older.spg), (std::set<std::string>{"x,y,z", "-x+1/4,y,-z"}));
}

TEST(LegacyWritersRoundTrip, GroupSymbolsWithTheirSettingWritten) {
    // The Hermann-Mauguin symbol with its setting where the symbol has more
    // than one: a bare symbol of a group with two origins reads as origin 1
    // in other programs, as origin 2 here. Outside the tables, "?" for both.
    struct Case {
        std::string set_from, hm, hall;
    };
    const std::vector<Case> cases{
        {"P 1 21/c 1", "'P 1 21/c 1'", "'-P 2ybc'"},     {"F d -3 m", "'F d -3 m:2'", "'-F 4vw 2vw 3'"},
        {"F d -3 m:1", "'F d -3 m:1'", "'F 4d 2 3 -1d'"}, {"P 4/n", "'P 4/n:2'", "'-P 4a'"},
        {"I 41/a m d", "'I 41/a m d:2'", "'-I 4bd 2'"},   {"P n n n:1", "'P n n n:1'", "'P 2 2 -1n'"},
        {"P c n a", "'P c n a:2'", "'-P 2a 2c'"},       {"R -3", "'R -3:H'", "'-R 3'"},
        {"R -3:R", "'R -3:R'", "'-P 3*'"},               {"227", "'F d -3 m:2'", "'-F 4vw 2vw 3'"},
        {"P 2yb (0 0 3)", "?", "?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set_from);
        Structure s = Make();
        Legacy_Reset_SpaceGroup(s.spg);
        Legacy_Set_SpaceGroup(c.set_from, s.spg);
        ASSERT_GT(s.spg.multip, 0);
        const std::vector<std::string> cif = Written(s, "cif");
        EXPECT_TRUE(Has_Line(cif, "_symmetry_space_group_name_H-M       " + c.hm));
        EXPECT_TRUE(Has_Line(cif, "_symmetry_space_group_name_Hall      " + c.hall));
        const Structure back = From_Lines(cif, "cif");
        ASSERT_FALSE(io_formats_error) << io_formats_message.Trimmed();
        EXPECT_EQ(Operators(back.spg), Operators(s.spg));
        // the symbol alone, without the operators, gives the group too
        std::vector<std::string> symbol_only;
        for (const std::string& l : cif)
            if (l.empty() || l[0] != '\'') symbol_only.push_back(l);
        if (c.hm != "?") {
            const Structure alone = From_Lines(symbol_only, "cif");
            ASSERT_FALSE(io_formats_error) << io_formats_message.Trimmed();
            EXPECT_EQ(Operators(alone.spg), Operators(s.spg));
        }
    }
}

TEST(LegacyWritersRoundTrip, NegativeUncertaintiesWrittenWithoutThem) {
    // a negative s.u. has no text (the value text was left blank, and the
    // row or line was a number short): the value is written alone
    Structure s = Make();
    s.atoms.atoms(1).x_std = {-0.001f, 0.002f, -1.0f};
    s.atoms.atoms(1).occ_std = -0.1f;
    for (const std::string kind : {"cif", "vtl"}) {
        SCOPED_TRACE(kind);
        const Structure back = From_Lines(Written(s, kind), kind);
        ASSERT_FALSE(io_formats_error) << io_formats_message.Trimmed();
        ASSERT_EQ(back.atoms.num_atoms, 4);
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(back.atoms.atoms(1).x[k], s.atoms.atoms(1).x[k], 5e-6f) << k;
        EXPECT_FLOAT_EQ(back.atoms.atoms(1).x_std[0], 0.0f);
        EXPECT_FLOAT_EQ(back.atoms.atoms(1).x_std[1], 0.002f);
        EXPECT_NEAR(back.atoms.atoms(1).occ, s.atoms.atoms(1).occ, 5e-6f);
    }
}

TEST(LegacyWritersRoundTrip, GroupRecordOfAnOperatorGivenTwice) {
    // A SYMM line of the identity moved by a lattice vector made a record
    // that held each operator twice (lattice "Z" with the vector (0,0,1));
    // it is the identity, and the record holds each operator once: written
    // with each once, read back, the group is the same set.
    const Structure first = From_Lines({"TITL t", "CELL 0.71073 5 6 7 90 100 90", "LATT -1", "SYMM X,Y,Z+1",
                                        "SYMM -X,Y+1/2,-Z", "SFAC C", "C1 1 0.1 0.2 0.3 11 0.01", "END"},
                                       "shx");
    ASSERT_FALSE(io_formats_error) << io_formats_message.Trimmed();
    ASSERT_EQ(first.spg.multip, 2);
    EXPECT_EQ(first.spg.spg_lat.Str(), "P");
    for (const std::string kind : {"cif", "shx", "vtl"}) {
        SCOPED_TRACE(kind);
        const std::vector<std::string> lines = Written(first, kind);
        // each operator written once
        const auto count = std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return kind == "cif" ? l.rfind("'", 0) == 0 : kind == "vtl" ? l.rfind("Gen  ", 0) == 0 : l.rfind("SYMM ", 0) == 0;
        });
        // the group is P 1 21 1: the job file gives its symbol
        EXPECT_EQ(count, kind == "shx" ? 1 : kind == "cif" ? 2 : 0);
        const Structure back = From_Lines(lines, kind);
        ASSERT_FALSE(io_formats_error) << io_formats_message.Trimmed();
        EXPECT_EQ(Operators(back.spg), Operators(first.spg));
        EXPECT_EQ(back.spg.numspg, 4);
        ASSERT_EQ(back.atoms.num_atoms, 1);
        EXPECT_NEAR(back.atoms.atoms(1).x[2], 0.3f, 5e-6f);
    }
}

namespace {

std::vector<std::string> Job(const std::vector<std::string>& ops) {
    std::vector<std::string> l{"Cell 5 6 7 90 100 90"};
    l.insert(l.end(), ops.begin(), ops.end());
    l.push_back("Atom C1 C 0.1 0.2 0.3");
    return l;
}

std::vector<std::string> Cif(const std::vector<std::string>& ops) {
    std::vector<std::string> l{"data_x", "_cell_length_a 5", "_cell_length_b 6", "_cell_length_c 7",
                               "_cell_angle_beta 100", "loop_", "_symmetry_equiv_pos_as_xyz"};
    for (const std::string& o : ops) l.push_back("'" + o + "'");
    for (const char* r : {"", "loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y",
                          "_atom_site_fract_z", "C1 0.1 0.2 0.3"})
        l.emplace_back(r);
    return l;
}

std::vector<std::string> Shelx(int latt, const std::vector<std::string>& ops) {
    std::vector<std::string> l{"TITL t", "CELL 0.71073 5 6 7 90 100 90", "LATT " + std::to_string(latt)};
    for (const std::string& o : ops) l.push_back("SYMM " + o);
    for (const char* r : {"SFAC C", "C1 1 0.1 0.2 0.3 11 0.01", "END"}) l.emplace_back(r);
    return l;
}

}  // namespace

TEST(LegacyReadersOperatorLists, RefusedOrEachOperatorOnceInTheCell) {
    // A coefficient before a letter given again (-z+3z) passed the generator
    // test as -z and was built as 3z: the closure overflowed, or ended in
    // " Dimension of Table exceeded (II):    25" (-z+2z). A translation by a
    // whole cell was taken for a centring: x,y,z twice, a group twice its
    // size. Each reader now refuses the first and gives the second once.
    const std::string twice = " Axis letter z repeated in operator string: ";
    struct Case {
        std::string name, kind;
        std::vector<std::string> lines;
        int32_t multip;       // 0: refused
        std::string message;  // of a refusal
        int32_t numspg = 0;
        bool warned = false;  // operators given twice: the symmetry module says so
    };
    const std::vector<Case> cases{
        {"Gen -z+3z", "vtl", Job({"Gen x,y,-z+3z"}), 0, twice + "x,y,-z+3z"},
        {"Gen z+5z", "vtl", Job({"Gen x,y,z+5z"}), 0, twice + "x,y,z+5z"},
        {"Gen -x+3x", "vtl", Job({"Gen -x+3x,y,z"}), 0, " Axis letter x repeated in operator string: -x+3x,y,z"},
        {"Gen -z+2z", "vtl", Job({"Gen -x,-y,z", "Gen x,y,-z+2z"}), 0, twice + "x,y,-z+2z"},
        {"Gen 3z", "vtl", Job({"Gen x,y,3z"}), 0,
         "The matrix corresponding to a generator has a determinant with absolute value different of 1.0"},
        {"Gen shear", "vtl", Job({"Gen x+y,y,z"}), 0, "The matrix corresponding to a generator has no finite order"},
        {"Symm -z+3z", "vtl", Job({"Symm x,y,z", "Symm x,y,-z+3z"}), 0, twice + "x,y,-z+3z"},
        {"Symm 3z", "vtl", Job({"Symm x,y,z", "Symm x,y,3z"}), 0,
         " The operator x,y,3z is no symmetry operator: the determinant of its rotation part is 3"},
        {"CIF -z+3z", "cif", Cif({"x,y,z", "x,y,-z+3z"}), 0, twice + "x,y,-z+3z"},
        {"SHELX -Z+3Z", "shx", Shelx(-1, {"X,Y,-Z+3Z"}), 0, twice + "X,Y,-Z+3Z"},
        // whole-cell translations
        {"Gen x+1", "vtl", Job({"Gen x+1,y,z"}), 1, "", 1, true},
        {"Gen x+1 and -1", "vtl", Job({"Gen x+1,y,z", "Gen -x,-y,-z"}), 2, "", 2, true},
        {"Gen C -1", "vtl", Job({"Gen x+1/2,y+1/2,z+1", "Gen -x,-y,-z"}), 4, "", 2},
        {"Symm -1 twice", "vtl", Job({"Symm x,y,z", "Symm -x,-y,-z", "Symm -x,-y,-z"}), 2, "", 0, true},
        {"Symm x+1", "vtl", Job({"Symm x+1,y,z", "Symm -x,-y+2,-z"}), 2, ""},
        {"CIF x+1 and -1", "cif", Cif({"x+1,y,z", "-x,-y,-z"}), 2, "", 2, true},
        {"SHELX Z+1", "shx", Shelx(-1, {"X,Y,Z+1"}), 1, "", 1, true},
        {"SHELX z 1", "shx", Shelx(-1, {"x,y,z 1"}), 1, "", 1, true},
        {"SHELX Z+1 with -1", "shx", Shelx(1, {"X,Y,Z+1", "-X,Y+1/2,-Z"}), 4, "", 11, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Structure s = From_Lines(c.lines, c.kind);
        if (c.multip == 0) {
            EXPECT_TRUE(io_formats_error);
            EXPECT_EQ(T(io_formats_message), c.message);
            EXPECT_EQ(s.spg.multip, 0);
            // no atom completed against a group (a CIF reads its atoms first)
            for (int32_t i = 1; i <= s.atoms.num_atoms; ++i) EXPECT_EQ(s.atoms.atoms(i).mult, 0);
            continue;
        }
        ASSERT_FALSE(io_formats_error) << T(io_formats_message);
        EXPECT_EQ(s.spg.multip, c.multip);
        EXPECT_EQ(s.spg.numspg, c.numspg);
        EXPECT_TRUE(test_support::Legacy_Operators_Distinct(s.spg));
        EXPECT_FALSE(legacy_symm_error);
        EXPECT_EQ(T(legacy_symm_error_mess).rfind(" Warning! Operators equal modulo lattice translations", 0) == 0,
                  c.warned)
            << T(legacy_symm_error_mess);
        for (int32_t i = 1; i <= s.spg.multip; ++i)
            for (float t : s.spg.symop(i).tr) EXPECT_TRUE(t >= 0.0f && t < 1.0f) << T(s.spg.symb_op(i));
        ASSERT_EQ(s.atoms.num_atoms, 1);
        EXPECT_EQ(s.atoms.atoms(1).mult, c.multip);
    }
}

TEST(LegacyWritersRoundTrip, OperatorsWrittenInTheCell) {
    // A Symm list was kept as given: "x+1,y,z" written, and read back as a
    // centring (two operators became four); from 1000 on written
    // 'x+***,y,z' (read back: " Axis rotation wrong").
    const Structure first = From_Lines(Job({"Symm x+1,y,z", "Symm -x+1000,y,-z+1/2"}), "vtl");
    ASSERT_FALSE(io_formats_error) << T(io_formats_message);
    ASSERT_EQ(first.spg.multip, 2);
    EXPECT_EQ(Operators(first.spg), (std::set<std::string>{"x,y,z", "-x,y,-z+1/2"}));
    // a record a caller filled with translations out of the cell
    Structure filled = first;
    filled.spg.symop(1).tr = {1.0f, 0.0f, -2.0f};
    filled.spg.symb_op(1) = "x+1,y,z-2";
    filled.spg.symop(2).tr = {1000.0f, 0.0f, 0.5f};
    filled.spg.symb_op(2) = "-x+***,y,-z+1/2";
    for (const Structure* s : {&first, static_cast<const Structure*>(&filled)})
        for (const std::string kind : {"cif", "shx", "vtl"}) {
            SCOPED_TRACE(kind);
            const std::vector<std::string> lines = Written(*s, kind);
            std::vector<std::string> ops;
            for (const std::string& l : lines) {
                EXPECT_EQ(l.find("***"), std::string::npos) << l;
                if (kind == "cif" && l.rfind("'", 0) == 0) ops.push_back(l);
                if (kind == "vtl" && l.rfind("Gen  ", 0) == 0) ops.push_back(l);
                if (kind == "shx" && l.rfind("SYMM ", 0) == 0) ops.emplace_back(vtlo::Trim_Right(l));
            }
            const std::vector<std::string> want =
                kind == "cif"   ? std::vector<std::string>{"'x,y,z'", "'-x,y,-z+1/2'"}
                : kind == "vtl" ? std::vector<std::string>{"Gen  x,y,z", "Gen  -x,y,-z+1/2"}
                                : std::vector<std::string>{"SYMM -X,Y,-Z+1/2"};
            EXPECT_EQ(ops, want);
            const Structure back = From_Lines(lines, kind);
            ASSERT_FALSE(io_formats_error) << T(io_formats_message);
            EXPECT_EQ(Operators(back.spg), Operators(first.spg));
        }
}
