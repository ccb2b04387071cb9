// CIF files of a structure: the block order and record counts of each kind
// of form, the line rules, the structural CIF's golden text, occupancies,
// displacement columns, block names and the file handling.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/io_formats/vtlo_io_formats.h"
#include "tests/support/held_text.h"
#include "tests/support/legacy_atom_list.h"
#include "tests/support/temp_dir.h"

using namespace vtlo_legacy;
using test_support::Held_Trimmed;

namespace {

using Lines = std::vector<std::string>;

using test_support::Read_Lines;

// chem_symb is cut to two characters: "Fe3+" gives "Fe", and a one-letter symbol such as "O" stays
// whole because substr stops at the end of the text.
ATOM_TYPE Atom(const std::string& label, const std::string& sfac, std::array<float, 3> x, float occ, int32_t mult,
               float biso) {
    ATOM_TYPE a;
    a.label = label;
    a.chem_symb = sfac.substr(0, 2);
    a.sfac_symb = sfac;
    a.x = x;
    a.occ = occ;
    a.mult = mult;
    a.biso = biso;
    return a;
}

// Works on a copy, so the atom passed in stays isotropic. u is in the order 11, 22, 33, 12, 13,
// 23, as the golden text shows: the fifth value of O2, 0.002, is printed under U_13. kind tells
// the writer how to convert u.
ATOM_TYPE Aniso(ATOM_TYPE a, const std::string& kind, Legacy_Aniso6 u) {
    a.th_type = "aniso";
    a.u_type = kind;
    a.u = u;
    return a;
}

using test_support::Atom_List;

// c and a are the lengths and angles, sc and sa their standard uncertainties. Left out, they are
// zero, and a zero s.u. prints without brackets, as in "90.0000".
LEGACY_CELL_TYPE Cell(Legacy_Cell_Vec3 c, Legacy_Cell_Vec3 a, Legacy_Cell_Vec3 sc = {}, Legacy_Cell_Vec3 sa = {}) {
    LEGACY_CELL_TYPE cell;
    Legacy_Set_Crystal_Cell(c, a, cell, std::nullopt, sc, sa);
    return cell;
}

// The group decides how many operators are written and the multip by which occupancies are scaled:
// 4 for "P 1 21/c 1" and 8 for "C 1 2/c 1".
SPACE_GROUP_TYPE Group(const std::string& symbol) {
    SPACE_GROUP_TYPE spg;
    Legacy_Set_SpaceGroup(symbol, spg);
    return spg;
}

// The default structure has one atom for each form of row: Fe1 isotropic and fully occupied, O1
// with a negative coordinate and half occupied, O2 anisotropic. The B of Fe1 is 8 pi^2 * 0.01, so
// that its U prints as 0.01000. Changing a value here changes the golden text and can change the
// record counts.
struct Structure {
    LEGACY_CELL_TYPE cell = Cell({5.4321f, 7.6543f, 9.8765f}, {90, 101.25f, 90}, {0.0004f, 0.0005f, 0.0012f},
                                 {0, 0.015f, 0});
    SPACE_GROUP_TYPE spg = Group("P 1 21/c 1");
    ATOM_LIST_TYPE atoms = Atom_List({Atom("Fe1", "Fe3+", {0.1f, 0.2f, 0.3f}, 1.0f, 4, 0.7895684f),
                                 Atom("O1", "O2-", {-0.3f, 0.1f, 0.2f}, 0.5f, 4, 1.2f),
                                 Aniso(Atom("O2", "O", {0.35f, 0.15f, 0.45f}, 1.0f, 4, 0),
                                       "u_ij", {0.01f, 0.015f, 0.012f, 0, 0.002f, 0})});
};

// The file is read back while dir is still in scope, so callers get plain lines and need no file
// of their own.
Lines Written(int32_t kind, const Structure& s = Structure(), const std::string& block = "FeO") {
    test_support::Temp_Dir dir("vtlo_cifw_");
    const std::string path = dir.file("out.cif");
    Write_CIF_Form(path, kind, block, s.cell, s.spg, s.atoms);
    return Read_Lines(path);
}

// Only a whole line matches, trailing blanks included. If none does, the result is l.size(), one
// past the last index.
std::size_t Index_Of(const Lines& l, const std::string& text) {
    return static_cast<std::size_t>(std::find(l.begin(), l.end(), text) - l.begin());
}

// The lines that name the blocks of a file, in order.
Lines Headings(const Lines& l) {
    // A section heading is "# ", a digit and ". " no later than index 4, which leaves room for two
    // digits: the point is at index 3 in "# 7. " and at 4 in "# 10. ". The size test comes first
    // so that s[2] exists.
    Lines out;
    for (const std::string& s : l)
        if (s.rfind("data_", 0) == 0 || (s.size() > 4 && s[0] == '#' && s[1] == ' ' && std::isdigit(s[2]) &&
                                         s.find(". ") != std::string::npos && s.find(". ") <= 4) ||
            s.rfind("# PROCESSING", 0) == 0 || s.rfind("###    CIF", 0) == 0)
            out.push_back(s);
    return out;
}

// The sizes are checked without stopping, and the common part is then compared line by line, so a
// lost or extra line also shows where the texts begin to differ.
void Expect_Lines(const Lines& got, const Lines& expected) {
    EXPECT_EQ(got.size(), expected.size());
    for (std::size_t k = 0; k < std::min(got.size(), expected.size()); ++k)
        EXPECT_EQ(got[k], expected[k]) << "line " << k + 1;
}

// Each banner is as wide as the row of '#' that opens its file: 78 characters for the forms and 66
// for the structural CIF.
const std::string Form_Banner = "###    CIF submission form for molecular structure report (Acta Cryst. C)  ###";
const std::string Structural_Banner = "###    CIF file from Vantelo, contains only structural data    ###";

}  // namespace

// The lists are compared whole, so an extra heading fails as a missing one does. Kinds -1, 0 and 1
// differ only in section 6, which -1 leaves out, while kinds 2 and 3 have the other banner and no
// form sections.
TEST(LegacyWriteCifForm, BlockOrderOfEachKind) {
    const Lines form_start{Form_Banner,   "data_global",     "# PROCESSING SUMMARY (IUCr Office Use Only)",
                           "# 1. SUBMISSION DETAILS", "# 3. TITLE AND AUTHOR LIST", "# 4. TEXT", "data_FeO",
                           "# 5. CHEMICAL DATA"};
    const Lines form_end{"# 7. EXPERIMENTAL DATA", "# 8. REFINEMENT DATA",
                         "# 9. ATOMIC COORDINATES AND DISPLACEMENT PARAMETERS", "# 10. MOLECULAR GEOMETRY"};
    // Builds a form's list around its section 6 heading. An empty text means that the form has
    // none.
    auto form = [&](const std::string& six) {
        Lines l = form_start;
        if (!six.empty()) l.push_back(six);
        l.insert(l.end(), form_end.begin(), form_end.end());
        return l;
    };
    const std::vector<std::pair<int32_t, Lines>> cases{
        {-1, form("")},
        {0, form("# 6. CRYSTAL DATA")},
        {1, form("# 6. POWDER SPECIMEN AND CRYSTAL DATA")},
        {2, {Structural_Banner, "data_FeO", "# 6. CRYSTAL DATA", "# 9. ATOMIC COORDINATES AND DISPLACEMENT PARAMETERS"}},
        {3, {Structural_Banner, "data_FeO", "# 9. ATOMIC COORDINATES AND DISPLACEMENT PARAMETERS"}},
    };
    for (const auto& [kind, headings] : cases) EXPECT_EQ(Headings(Written(kind)), headings) << "form_kind " << kind;
}

TEST(LegacyWriteCifForm, RecordCountsOfTheSections) {
    // Records from each section opening to the next, the note lines with
    // section 10, and the closing lines.
    struct Case {
        int32_t kind;
        // The number of lines from the opening of section 7 to that of section 8, and from there
        // to section 9.
        std::size_t seven, eight;
    };
    for (const Case& c : {Case{0, 49, 51}, Case{1, 56, 83}, Case{-1, 23, 47}}) {
        const Lines l = Written(c.kind);
        // A section opens three lines before its heading, with a blank line, a rule of '=' and
        // another blank line, so the heading's index less 3 is where the section before it ends.
        const std::size_t s7 = Index_Of(l, "# 7. EXPERIMENTAL DATA") - 3;
        const std::size_t s8 = Index_Of(l, "# 8. REFINEMENT DATA") - 3;
        const std::size_t s9 = Index_Of(l, "# 9. ATOMIC COORDINATES AND DISPLACEMENT PARAMETERS") - 3;
        EXPECT_EQ(s8 - s7, c.seven) << c.kind;
        EXPECT_EQ(s9 - s8, c.eight) << c.kind;
        // section 9 ends with the anisotropic row of O2
        const std::size_t notes = static_cast<std::size_t>(
            std::find_if(l.rbegin(), l.rend(), [](const std::string& s) { return s.rfind(" O2  ", 0) == 0; }) -
            l.rbegin());
        // The search runs backwards, so it meets the anisotropic row of O2 before the atom row,
        // which begins with the same five characters. notes is the number of lines after that row.
        EXPECT_EQ(l[l.size() - notes - 1].substr(0, 12), " O2  0.01000");
        // 65 lines of section 10 with its notes, then 12 closing lines. The next check looks at
        // the fifth of these 12.
        EXPECT_EQ(notes, 65u + 12u) << c.kind;
        EXPECT_EQ(l[l.size() - 12 + 4], "# Additional structures (last six sections and associated data_? identifiers) ");
    }
    // the first blocks: banner to the data line, section 5, and section 6 of each form
    const Lines l0 = Written(0), l1 = Written(1);
    // An index from 0 equals the number of lines ahead, so the sum says that 120 lines come before
    // the data line.
    EXPECT_EQ(Index_Of(l0, "data_FeO"), 8u + 31 + 20 + 23 + 30 + 7 + 1);
    // Counts from the heading itself up to the opening of section 7, 47 lines in all. The powder
    // form below differs in one term, 33 for 14, which makes 66.
    EXPECT_EQ(Index_Of(l0, "# 7. EXPERIMENTAL DATA") - Index_Of(l0, "# 6. CRYSTAL DATA") - 3,
              1u + 1 + 1 + 2 + 3 + 4 + 1 + 7 + 5 + 14 + 8);
    EXPECT_EQ(Index_Of(l1, "# 7. EXPERIMENTAL DATA") - Index_Of(l1, "# 6. POWDER SPECIMEN AND CRYSTAL DATA") - 3,
              1u + 1 + 1 + 2 + 3 + 4 + 1 + 7 + 5 + 33 + 8);
    EXPECT_EQ(Index_Of(l0, "# 6. CRYSTAL DATA") - Index_Of(l0, "data_FeO"), 1u + 27 + 3 + 1);
}

TEST(LegacyWriteCifForm, LineRules) {
    for (int32_t kind : {-1, 0, 1, 2, 3}) {
        const Lines l = Written(kind);
        std::size_t long_rules = 0;
        for (const std::string& s : l) {
            // A blank record is one space and not an empty line, so each line of the file has at
            // least one character.
            EXPECT_FALSE(s.empty()) << kind;
            if (s.find_first_not_of(' ') == std::string::npos) { EXPECT_EQ(s, " ") << kind; }
            if (s.rfind("#=", 0) == 0) {
                EXPECT_TRUE(s.size() == 78 || s.size() == 79) << s;
                // The search starts at index 1, after the '#', so a rule may hold nothing but '='
                // from there to its end.
                EXPECT_EQ(s.find_first_not_of('=', 1), std::string::npos);
                long_rules += s.size() == 79;
            }
            // placeholders: "?" in column 38 or 35, nothing after it but a comment
            if (s[0] == '_' && s.back() == '?') { EXPECT_TRUE(s.size() == 38 || s.size() == 35) << s; }
            // q is the index of the blank, so the '?' has the index q + 1 and, counting from 1,
            // the column q + 2.
            const std::size_t q = s.find(" ?");
            if (s[0] == '_' && q != std::string::npos && s.size() > q + 2) {
                EXPECT_TRUE(q + 2 == 38 || q + 2 == 35) << s;
                // What follows the '?' must be blanks up to a '#'. If only blanks follow, both
                // searches give npos and the check holds as well.
                EXPECT_EQ(s.find_first_not_of(' ', q + 2), s.find('#', q + 2)) << s;
            }
        }
        // A form has exactly one rule of 79 characters, the others having 78. The structural kinds
        // 2 and 3 have none of that length.
        EXPECT_EQ(long_rules, kind < 2 ? 1u : 0u) << kind;
        if (kind < 2) {
            // The last line ends with a blank that is part of the 35 characters, so trimming it on
            // writing or reading would fail here.
            EXPECT_EQ(l.back().size(), 35u);
            EXPECT_EQ(l.back(), "# !@#$%^&*()_+{}:\"~<>?|\\-=[];'`,./ ");
            // Covers the seven lines before the last one. Comment lines among them are filled up
            // to 78 characters, while rules and blank records are passed over.
            for (std::size_t k = l.size() - 8; k < l.size() - 1; ++k)
                if (l[k][0] == '#' && l[k][1] != '=') { EXPECT_EQ(l[k].size(), 78u) << l[k]; }
            EXPECT_EQ(l.front(), std::string(78, '#'));
            EXPECT_EQ(l[1], Form_Banner);
        }
    }
}

TEST(LegacyWriteCifForm, StructuralCifGoldenText) {
    const Lines expected{
        std::string(66, '#'),
        Structural_Banner,
        std::string(66, '#'),
        " ",
        "data_FeO",
        " ",
        " ",
        "#" + std::string(77, '='),
        " ",
        "# 6. CRYSTAL DATA",
        " ",
        "_symmetry_cell_setting               ?",
        "_symmetry_space_group_name_H-M       'P 1 21/c 1'",
        "_symmetry_space_group_name_Hall      '-P 2ybc'",
        " ",
        "loop_",
        "    _symmetry_equiv_pos_as_xyz",
        "'x,y,z'",
        "'-x,y+1/2,-z+1/2'",
        "'-x,-y,-z'",
        "'x,-y+1/2,z+1/2'",
        " ",
        "_cell_length_a                       5.4321(4)",
        "_cell_length_b                       7.6543(5)",
        "_cell_length_c                       9.8765(12)",
        "_cell_angle_alpha                    90.0000",
        "_cell_angle_beta                     101.250(15)",
        "_cell_angle_gamma                    90.0000",
        "_cell_volume                         402.7636",
        " ",
        "#" + std::string(77, '='),
        " ",
        "# 9. ATOMIC COORDINATES AND DISPLACEMENT PARAMETERS",
        " ",
        "loop_",
        "    _atom_site_label",
        "    _atom_site_type_symbol",
        "    _atom_site_fract_x",
        "    _atom_site_fract_y",
        "    _atom_site_fract_z",
        "    _atom_site_U_iso_or_equiv",
        "    _atom_site_occupancy",
        "    _atom_site_adp_type",
        "    _atom_site_label_component_0",
        " Fe1                   Fe3+  0.10000  0.20000  0.30000  0.01000  1.00000 Uiso Fe3+",
        " O1                    O2- -0.3000  0.10000  0.20000  0.01520  0.50000 Uiso O2- ",
        " O2                    O  0.35000  0.15000  0.45000  0.01235  1.00000 Uani O   ",
        " ",
        "loop_",
        "    _atom_site_aniso_label ",
        "    _atom_site_aniso_U_11  ",
        "    _atom_site_aniso_U_22  ",
        "    _atom_site_aniso_U_33  ",
        "    _atom_site_aniso_U_12  ",
        "    _atom_site_aniso_U_13  ",
        "    _atom_site_aniso_U_23  ",
        "    _atom_site_aniso_type_symbol",
        " O2  0.01000  0.01500  0.01200  0.00000  0.00200  0.00000  O   ",
    };
    Expect_Lines(Written(2), expected);
    // kind 3: the same without the section-6 header line
    Lines three = expected;
    // Index 9 is "# 6. CRYSTAL DATA". The cell and symmetry records after it stay, so kind 3 loses
    // the heading and not the data. A line added above it in the list would move this index.
    three.erase(three.begin() + 9);
    Expect_Lines(Written(3), three);
}

TEST(LegacyWriteCifForm, OccupanciesAreChemical) {
    // Each atom's chemical occupancy (occ over mult / multip, multip 4 here)
    // and its s.u., whatever the first atom holds: outside readers take the
    // column as the chemical occupancy.
    struct Case {
        std::vector<ATOM_TYPE> atoms;
        // The expected text of the occupancy column for each atom, in the order of atoms.
        std::vector<std::string> occupancies;
    };
    // Multiplicity 4 of 4 gives the factor 1, so 0.3 with s.u. 0.03 is written unchanged as
    // 0.30(3).
    ATOM_TYPE one = Atom("A", "Fe", {0.1f, 0.1f, 0.1f}, 0.3f, 4, 0);
    one.occ_std = 0.03f;
    // a partly occupied first atom: N1 0.3229, C2 1.00(1) (formerly "1.00000"
    // and "3.10(3)"); Fe1 0.75(1), H1 0.5 (formerly "1.000(13)" and "0.66667")
    ATOM_TYPE c2 = Atom("C2", "C", {0.4f, 0.1f, 0.2f}, 1.0f, 4, 0);
    c2.occ_std = 0.01f;
    ATOM_TYPE fe1 = Atom("Fe1", "Fe", {0.1f, 0.2f, 0.3f}, 0.75f, 4, 0);
    fe1.occ_std = 0.01f;
    // on a special position (multiplicity 2 of 4) the s.u. scales with the
    // value: the library's 0.500(10) is 1.000(20) ("1.000(10)" kept the s.u.)
    ATOM_TYPE special = Atom("A", "Fe", {0, 0, 0}, 0.5f, 2, 0);
    // The factor is 4 / 2 = 2 for both numbers: 0.5 becomes 1.0 and 0.01 becomes 0.02, written
    // 1.000(20).
    special.occ_std = 0.01f;
    const std::vector<Case> cases{
        {{one}, {"0.30(3)"}},
        {{Atom("N1", "N", {0.1f, 0.2f, 0.3f}, 0.3229f, 4, 0), c2}, {"0.32290", "1.000(10)"}},
        {{fe1, Atom("H1", "H", {0.3f, 0.1f, 0.2f}, 0.5f, 4, 0)}, {"0.750(10)", "0.50000"}},
        // a special position: the site's share of the general positions
        {{Atom("A", "Fe", {0, 0, 0}, 0.5f, 2, 0), Atom("B", "O", {0.2f, 0.2f, 0.2f}, 0.25f, 4, 0)}, {"1.00000", "0.25000"}},
        {{Atom("A", "Fe", {0, 0, 0}, 0.125f, 2, 0), Atom("B", "O", {0.2f, 0.2f, 0.2f}, 0.125f, 4, 0)},
         {"0.25000", "0.12500"}},
        {{special}, {"1.000(20)"}},
        {{special, c2}, {"1.000(20)", "1.000(10)"}},
        // two atoms sharing a place keep their own occupancies
        {{Atom("A", "Fe", {0.1f, 0.2f, 0.3f}, 0.6f, 4, 0), Atom("B", "Co", {0.1f, 0.2f, 0.3f}, 0.4f, 4, 0)},
         {"0.60000", "0.40000"}},
        // a zero multiplicity leaves the value as it is
        {{Atom("A", "Fe", {0.1f, 0.2f, 0.3f}, 0.5f, 4, 0), Atom("B", "Co", {0.5f, 0.2f, 0.3f}, 0.4f, 0, 0)},
         {"0.50000", "0.40000"}},
        {{Atom("A", "Fe", {0.1f, 0.2f, 0.3f}, 0.0f, 4, 0), Atom("B", "Co", {0.5f, 0.2f, 0.3f}, 0.4f, 4, 0)},
         {"0.00000", "0.40000"}},
    };
    for (const Case& c : cases) {
        Structure s;
        s.atoms = Atom_List(c.atoms);
        const Lines l = Written(2, s);
        // The rows start right after the last column name of the atom loop.
        const std::size_t first = Index_Of(l, "    _atom_site_label_component_0") + 1;
        // Without an anisotropic atom the file ends with the atom rows. The check stops the test
        // on a wrong size, because the loop below indexes the rows directly.
        ASSERT_EQ(l.size(), first + c.atoms.size());
        for (std::size_t k = 0; k < c.atoms.size(); ++k) {
            std::istringstream words(l[first + k]);
            std::vector<std::string> w;
            for (std::string t; words >> t;) w.push_back(t);
            // Nine words for the nine columns of the loop, so that word 6, counted from 0, is the
            // occupancy. This holds as long as no label or symbol has a blank inside.
            ASSERT_EQ(w.size(), 9u) << l[first + k];
            EXPECT_EQ(w[6], c.occupancies[k]) << l[first + k];
        }
    }
}

TEST(LegacyWriteCifForm, DisplacementColumns) {
    // Orthogonal cell: U_eq is the mean of the diagonal; betas and B_ij
    // converted to U; a displacement model of neither kind gives "?" and ".".
    Structure s;
    // With right angles no cross term enters U_eq, so B, C and E, which hold the same tensor in
    // three notations, must all give (0.01 + 0.02 + 0.03) / 3 = 0.02.
    s.cell = Cell({4, 5, 6}, {90, 90, 90});
    const float c = 19.739208f;  // 2 pi^2
    // Squares of the reciprocal lengths 1/4, 1/5 and 1/6. A beta is 2 pi^2 * U * a*^2, so the
    // betas of atom C are built from the U values that the writer has to find again.
    const float a2 = 1.0f / 16, b2 = 1.0f / 25, c2 = 1.0f / 36;
    ATOM_TYPE upper = Atom("D", "Ni", {0.4f, 0, 0}, 1, 4, 0.5f);
    // The keyword is matched in lower case. "ANISO" therefore counts as no known model: the atom
    // gets "?" and "." and no row in the anisotropic loop, and its biso of 0.5 is not used.
    upper.th_type = "ANISO";
    s.atoms = Atom_List({Atom("A", "Fe", {0, 0, 0}, 1, 4, 0.7895684f),
                    Aniso(Atom("B", "Fe", {0.1f, 0, 0}, 1, 4, 0), "u_ij", {0.01f, 0.02f, 0.03f, 0, 0, 0}),
                    Aniso(Atom("C", "Co", {0.2f, 0, 0}, 1, 4, 0), "beta", {c * 0.01f * a2, c * 0.02f * b2, c * 0.03f * c2, 0, 0, 0}),
                    Aniso(Atom("E", "Mn", {0.3f, 0, 0}, 1, 4, 0), "b_ij", {0.7895684f, 1.579137f, 2.368705f, 0, 0, 0}),
                    upper,
                    Aniso(Atom("F", "Cu", {0.5f, 0, 0}, 1, 4, 0), "none", {})});
    const Lines l = Written(2, s);
    const std::size_t first = Index_Of(l, "    _atom_site_label_component_0") + 1;
    const Lines rows(l.begin() + static_cast<std::ptrdiff_t>(first), l.begin() + static_cast<std::ptrdiff_t>(first + 6));
    // Gives word k of a row, counted from 0: 5 is the U column and 7 the displacement type.
    auto word = [](const std::string& row, std::size_t k) {
        std::istringstream in(row);
        std::string t;
        for (std::size_t i = 0; i <= k; ++i) in >> t;
        return t;
    };
    // In the order of the atom list, where D comes fifth, after E. F is "aniso" with an unknown
    // kind, so it keeps Uani although its value is "?".
    const std::vector<std::pair<std::string, std::string>> u_type{{"0.01000", "Uiso"}, {"0.02000", "Uani"},
                                                                  {"0.02000", "Uani"}, {"0.02000", "Uani"},
                                                                  {"?", "."},          {"?", "Uani"}};
    for (std::size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(word(rows[k], 5), u_type[k].first) << rows[k];
        EXPECT_EQ(word(rows[k], 7), u_type[k].second) << rows[k];
    }
    const std::size_t aniso = Index_Of(l, "    _atom_site_aniso_type_symbol") + 1;
    const Lines expected{" B  0.01000  0.02000  0.03000  0.00000  0.00000  0.00000  Fe  ",
                         " C  0.01000  0.02000  0.03000  0.00000  0.00000  0.00000  Co  ",
                         " E  0.01000  0.02000  0.03000  0.00000  0.00000  0.00000  Mn  ",
                         " F  ?  ?  ?  ?  ?  ?  Cu  "};
    // Compares everything up to the end of the file, so a row for A or D or any line after the
    // loop would fail. F has a row, with "?" for all six values.
    EXPECT_EQ(Lines(l.begin() + static_cast<std::ptrdiff_t>(aniso), l.end()), expected);

    // no anisotropic atom: no anisotropic loop; no atom: no row
    s.atoms = Atom_List({Atom("A", "Fe", {0, 0, 0}, 1, 4, 0.5f)});
    EXPECT_EQ(Written(2, s).back().substr(0, 4), " A  ");
    s.atoms = ATOM_LIST_TYPE{};
    // Without atoms the loop heading is still written, and its last column name ends the file.
    EXPECT_EQ(Written(2, s).back(), "    _atom_site_label_component_0");
}

TEST(LegacyWriteCifForm, OperatorsBlockNamesAndFiles) {
    // every general position, centring images included; none for multip 0
    Structure s;
    // This group has 8 general positions, 4 and their images under the C centring.
    s.spg = Group("C 1 2/c 1");
    Lines l = Written(2, s);
    std::size_t ops = 0;
    // Operator lines begin and end with a quote. The group symbols are quoted too, but their lines
    // begin with '_' and are not counted.
    for (const std::string& t : l) ops += t.size() > 2 && t.front() == '\'' && t.back() == '\'';
    EXPECT_EQ(ops, 8u);
    s.spg.multip = 0;
    l = Written(2, s);
    // With multip 0 the blank record follows the column name directly.
    EXPECT_EQ(l[Index_Of(l, "    _symmetry_equiv_pos_as_xyz") + 1], " ");

    // Blanks around a name are dropped and a blank inside becomes '_'. A name with nothing left
    // gives "data_?".
    for (const auto& [name, line] : std::vector<std::pair<std::string, std::string>>{
             {"", "data_?"}, {"     ", "data_?"}, {"  Fe2O3  ", "data_Fe2O3"}, {"iron oxide", "data_iron_oxide"}}) {
        EXPECT_EQ(Written(2, Structure(), name)[4], line) << "'" << name << "'";
    }

    test_support::Temp_Dir dir("vtlo_cifo_");
    const std::string path = dir.file("old.cif");
    // The old file is far longer than the CIF. If it were not cut on opening, its x characters
    // would remain at the end and the check of the last line would fail.
    test_support::Write_Text(path, std::string(100000, 'x') + "\n");
    Write_CIF_Form(path, 3, "new", s.cell, s.spg, s.atoms);
    l = Read_Lines(path);
    EXPECT_EQ(l.front(), std::string(66, '#'));
    EXPECT_EQ(l.back().substr(0, 4), " O2 ");

    const std::string missing = dir.file("no/such/folder.cif");
    // Cleared first, so that the flag can only come from the call below.
    io_formats_error = false;
    Write_CIF_Form(missing, 0, "x", s.cell, s.spg, s.atoms);
    EXPECT_TRUE(io_formats_error);
    EXPECT_EQ(io_formats_message.Trimmed(), Held_Trimmed("Error writing the file: " + missing, IO_Formats_Message_Len));
    // The writer must not create the folders that the path lacks.
    EXPECT_FALSE(std::filesystem::exists(dir.file("no")));
}
