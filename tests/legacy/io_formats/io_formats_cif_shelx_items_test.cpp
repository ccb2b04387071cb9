// Single items of CIF and SHELX files read from arrays of lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "legacy/io_formats/vtlo_io_formats.h"

using namespace vtlo_legacy;

namespace {

vtlo::Fixed_String_Array Lines(const std::vector<std::string>& l, std::size_t len = 80) {
    vtlo::Fixed_String_Array a(l.size(), len);
    for (std::size_t i = 0; i < l.size(); ++i) a(i + 1) = l[i];
    return a;
}

// The order is a, b, c, alpha, beta, gamma, for the values and their uncertainties alike. The
// index goes into the failure message so that a mismatch names its component.
void Expect_Six(const Job_Cell_Parameters& got, const Job_Cell_Parameters& want) {
    for (std::size_t i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(got[i], want[i]) << i;
}

// The count n comes from the reader under test, not from the size of the array, so the array must
// hold at least n entries. Trimming removes the blank padding of the fixed-length strings before
// they are compared.
std::vector<std::string> Texts(const vtlo::Fixed_String_Array& a, int32_t n) {
    std::vector<std::string> t;
    for (int32_t k = 1; k <= n; ++k) t.emplace_back(a(static_cast<std::size_t>(k)).Trimmed());
    return t;
}

}  // namespace

TEST(CifItems, CellWithUncertainties) {
    struct Case {
        std::vector<std::string> lines;
        Job_Cell_Parameters cell, su;
        int32_t first;  // after the call, from 2
    };
    // The digits in parentheses count in the last decimal place of their number: 5.4321(3) gives
    // 0.0003, 7.01(2) gives 0.02, and 6.2(12) gives 1.2. Lengths that are not read become 1,
    // angles 90, and their uncertainties 0.
    const std::vector<Case> cases = {
        {{"data_x", "_cell_length_a 5.4321(3)", "_cell_length_b 6.2(12)", "_cell_length_c 7.01(2)",
          "_cell_angle_alpha 90", "_cell_angle_beta 101.5", "_cell_angle_gamma 90"},
         {5.4321f, 6.2f, 7.01f, 90, 101.5f, 90},
         {0.0003f, 1.2f, 0.02f, 0, 0, 0},
         7},
        // no beta; gamma unreadable: first stays; two values: default kept
        {{"x", "_CELL_LENGTH_A 3 4", "_cell_length_b 3.5", "_cell_angle_gamma ?"},
         {1, 3.5f, 1, 90, 90, 90},
         {0, 0, 0, 0, 0, 0},
         2},
    };
    for (const Case& c : cases) {
        // Starts from zeros, so the 1 and 90 expected for missing items must come from the reader.
        Job_Cell_Parameters cell{}, su{};
        int32_t first = 2;
        // The last line, 99, lies far beyond the array on purpose: the reader has to stop at the
        // lines there are.
        Cif_Get_Cell(Lines(c.lines), first, 99, cell, &su);
        Expect_Six(cell, c.cell);
        Expect_Six(su, c.su);
        EXPECT_EQ(first, c.first);
    }
}

TEST(CifItems, TextItems) {
    struct Case {
        std::vector<std::string> lines;
        std::string name, hall, title;
    };
    // In the second case the common name has no value before the next data name, so the systematic
    // name is taken. An unquoted Hall symbol gives a blank, while an unquoted name is accepted. A
    // quoted '; ?' is ordinary text, but the same characters unquoted on the line after the
    // title's tag give no title. Of "Quoted" title only the quoted part counts.
    const std::vector<Case> cases = {
        {{"_chemical_name_common 'iron oxide'", "_symmetry_space_group_name_Hall '-P 2ybc'",
          "_publ_section_title 'A title'"},
         "iron oxide", "-P 2ybc", "A title"},
        {{"_chemical_name_common", "_chemical_name_systematic plain words", "_symmetry_space_group_name_Hall -P 2ybc",
          "_publ_section_title", ";", "The title line", ";"},
         "plain words", "", "The title line"},
        {{"_chemical_name_common '; ?'", "_space_group_name_Hall", "'P 2c -2'", "_publ_section_title", "; ?"},
         "; ?", "P 2c -2", ""},
        {{"_chemical_name_common #", "_space_group_name_Hall ?", "_publ_section_title \"Quoted\" title"}, "", "",
         "Quoted"},
        {{"nothing here"}, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.front());
        const auto lines = Lines(c.lines);
        // Each string starts as "x", so a blank result shows that the reader clears its output
        // when it finds no value.
        vtlo::Fixed_String name(40, "x"), hall(40, "x"), title(60, "x");
        // Each reader gets its own cursor, so the search of one cannot shift the start of the
        // next.
        int32_t f1 = 1, f2 = 1, f3 = 1;
        Cif_Get_Chemical_Name(lines, f1, 99, name);
        Cif_Get_Hall_Symbol(lines, f2, 99, hall);
        Cif_Get_Title(lines, f3, 99, title);
        EXPECT_EQ(name.Trimmed(), c.name);
        EXPECT_EQ(hall.Trimmed(), c.hall);
        EXPECT_EQ(title.Trimmed(), c.title);
    }
}

TEST(CifItems, Formula) {
    struct Case {
        std::string line;
        std::vector<std::string> symbols;
        std::vector<float> counts;
    };
    // An element without a number counts as 1: 'Se Te2.5 Ce K0.5' gives 1, 2.5, 1 and 0.5. Only
    // the text in single quotes is read as a formula here; bare words, double quotes and "?" give
    // no elements.
    const std::vector<Case> cases = {
        {"_chemical_formula_sum 'C6 H12 O6'", {"C", "H", "O"}, {6, 12, 6}},
        {"_chemical_formula_sum 'Fe2 O3'", {"Fe", "O"}, {2, 3}},
        {"_chemical_formula_sum 'Na Cl'", {"Na", "Cl"}, {1, 1}},
        {"_chemical_formula_sum 'Se Te2.5 Ce K0.5'", {"Se", "Te", "Ce", "K"}, {1, 2.5f, 1, 0.5f}},
        {"_chemical_formula_sum C6 H12 O6", {}, {}},
        {"_chemical_formula_sum \"C6 H12\"", {}, {}},
        {"_chemical_formula_sum ?", {}, {}},
        // more words than the caller's arrays hold
        {"_chemical_formula_sum 'H2 He Li3 Be B C N O F Ne Na Mg Al Si P S Cl2'",
         {"H", "He", "Li", "Be", "B", "C", "N", "O", "F", "Ne", "Na", "Mg", "Al", "Si", "P", "S", "Cl"},
         {2, 1, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        int32_t n = -1, first = 1;
        // Room for three elements only. The case of 17 elements passes only if the reader enlarges
        // both the symbols and the counts.
        vtlo::Fixed_String_Array symbols(3, 4);
        std::vector<float> counts(3, 9.0f);
        Cif_Get_Formula(Lines({c.line}), first, 1, n, symbols, &counts);
        // Must stop the test on a mismatch, because the loop below uses n to index the expected
        // counts.
        ASSERT_EQ(n, static_cast<int32_t>(c.symbols.size()));
        EXPECT_EQ(Texts(symbols, n), c.symbols);
        for (int32_t k = 0; k < n; ++k) EXPECT_FLOAT_EQ(counts[static_cast<std::size_t>(k)], c.counts[static_cast<std::size_t>(k)]);
        // With no formula the counts keep their length of three, but the 9s put in beforehand are
        // replaced by zeros.
        if (n == 0) {
            EXPECT_EQ(counts, std::vector<float>(3, 0.0f));
        }
    }
    // the formula on the line after its tag
    int32_t n = 0, first = 1;
    vtlo::Fixed_String_Array symbols(0, 2);
    // The counts are left out here, as a caller may want the symbols alone, and the symbol array
    // starts with no entries.
    Cif_Get_Formula(Lines({"_chemical_formula_sum", "'Si O2'"}), first, 2, n, symbols);
    EXPECT_EQ(Texts(symbols, n), (std::vector<std::string>{"Si", "O"}));
}

TEST(CifItems, NumbersWithDefaults) {
    struct Case {
        std::vector<std::string> lines;
        float lambda;
        int32_t z;
        float p, dp, t, dt;
    };
    // Pressures are scaled by 1e-6, and so are their uncertainties: 2.5(3) becomes 2.5e-6 and
    // 0.3e-6. An item with two values counts as missing, so "5(1) 6" gives the default pressure 0
    // with 1e-5, and "4 8" gives Z = 0. Z drops its decimals, 2.7 to 2. A wavelength on the line
    // after its tag is not taken: 0.71073 is expected, not 0.5.
    const std::vector<Case> cases = {
        {{"_diffrn_radiation_wavelength 1.5406", "_cell_formula_units_Z 4", "_diffrn_ambient_pressure 101.325",
          "_diffrn_ambient_temperature 150(2)"},
         1.5406f, 4, 101.325e-6f, 0, 150, 2},
        {{"_diffrn_radiation_wavelength 0.71073(2)", "_cell_formula_units_Z 4 8", "_diffrn_ambient_pressure 5(1) 6",
          "_diffrn_ambient_temperature ?"},
         0.71073f, 0, 0, 1.0e-5f, 298, 1},
        {{"_diffrn_radiation_wavelength", "0.5", "_cell_formula_units_Z 2.7", "_diffrn_ambient_pressure 2.5(3)"},
         0.71073f, 2, 2.5e-6f, 0.3e-6f, 298, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.front());
        const auto lines = Lines(c.lines);
        float lambda = 0, p = 0, dp = 0, t = 0, dt = 0;
        int32_t z = -1, f = 1;
        Cif_Get_Wavelength(lines, f = 1, 9, lambda);
        Cif_Get_Z(lines, f = 1, 9, z);
        Cif_Get_Pressure(lines, f = 1, 9, p, dp);
        Cif_Get_Temperature(lines, f = 1, 9, t, dt);
        EXPECT_FLOAT_EQ(lambda, c.lambda);
        EXPECT_EQ(z, c.z);
        EXPECT_FLOAT_EQ(p, c.p);
        EXPECT_FLOAT_EQ(dp, c.dp);
        EXPECT_FLOAT_EQ(t, c.t);
        EXPECT_FLOAT_EQ(dt, c.dt);
    }
}

TEST(CifItems, SymmetryOperators) {
    struct Case {
        std::vector<std::string> lines;
        std::vector<std::string> ops;
        int32_t first;  // after the call, from 1
    };
    // The expected cursor depends on the case. It lies past the values where
    // _symmetry_equiv_pos_as_xyz is the only column (9, 6 and 5), on the line of the data name in
    // the other cases with operators (2, 3 and 3), and stays at 1 when there is no such name.
    const std::vector<Case> cases = {
        {{"loop_", "_symmetry_equiv_pos_as_xyz", "'x, y, z'", "'-x, y+1/2, -z+1/2'", "# comment 'no'",
          "'-x, -y, -z'", "'x, -y+1/2, z+1/2'", "", "_cell_length_a 5"},
         {"x, y, z", "-x, y+1/2, -z+1/2", "-x, -y, -z", "x, -y+1/2, z+1/2"},
         9},
        // bare words are values as much as quoted texts (formerly skipped)
        {{"loop_", "_space_group_symop_operation_xyz", "x,y,z", "-x,-y,-z", "'x,y,-z'"},
         {"x,y,z", "-x,-y,-z", "x,y,-z"},
         2},
        {{"loop_", "_symmetry_equiv_pos_as_xyz", "x,y,z", "-x+1/2,y+1/2,-z+1/2", ""}, {"x,y,z", "-x+1/2,y+1/2,-z+1/2"}, 6},
        // the column of the data name in a loop of several: an id before it
        // (bare or quoted, as gemmi and pymatgen write them), a row over two
        // lines, "?" values and a trailing comment
        {{"loop_", "_space_group_symop_id", "_space_group_symop_operation_xyz", "1 x,y,z", "2 '-x, y+1/2, -z'",
          "3", "x,-y,z # a mirror", "4 ?", "_cell_length_a 5"},
         {"x,y,z", "-x, y+1/2, -z", "x,-y,z"},
         3},
        {{"loop_", "_symmetry_equiv_pos_site_id", "_symmetry_equiv_pos_as_xyz", "_symmetry_equiv_pos_note",
          "1 'x, y, z' a", "2 '-x, -y, -z' b", "loop_", "_atom_site_label"},
         {"x, y, z", "-x, -y, -z"},
         3},
        {{"_symmetry_equiv_pos_as_xyz 'x,y,z'", "? ", "'-x,-y,z'", ""}, {"x,y,z", "-x,-y,z"}, 5},
        {{"_cell_length_a 5", "nothing"}, {}, 1},
    };
    for (const Case& c : cases) {
        // Traces the second line, since the first is "loop_" in most cases. Each case therefore
        // needs at least two lines.
        SCOPED_TRACE(c.lines[1]);
        int32_t n = -1, first = 1;
        // Two entries are fewer than several cases return, so the reader must enlarge the array.
        vtlo::Fixed_String_Array ops(2, 30);
        Cif_Get_Symmetry_Operators(Lines(c.lines), first, 99, n, ops);
        EXPECT_EQ(Texts(ops, n), c.ops);
        EXPECT_EQ(first, c.first);
    }
}

TEST(ShelxItems, Instructions) {
    const auto lines = Lines({
        "TITL Fe2O3 in R-3c, cell from the literature",
        "REM symmetry x,y,z and a cell 1 2 3 4 5 6 7",
        "CELL 0.71073 5.0356 5.0356 13.7489 90 90 120",
        "ZERR 6 0.0002 0.0002 0.0005 0 0 0",
        "LATT -3",
        "SYMM -Y, X-Y, Z",
        "symm -x+y, -x, z",
        "SYMM Y, X, -Z+1/2",
        "SFAC Fe O",
        "UNIT 12 18",
        "FVAR 0.5 0.25",
        "HKLF 4",
    });
    Job_Cell_Parameters cell{}, su{};
    float wave = 0;
    int32_t z = 0, first = 1;
    Shelx_Get_Cell(lines, first, 99, cell, &su, &wave, &z);
    Expect_Six(cell, {5.0356f, 5.0356f, 13.7489f, 90, 90, 120});
    Expect_Six(su, {0.0002f, 0.0002f, 0.0005f, 0, 0, 0});
    EXPECT_FLOAT_EQ(wave, 0.71073f);
    EXPECT_EQ(z, 6);
    EXPECT_EQ(first, 4);

    int32_t latt = 0, n = 0;
    Shelx_Get_Lattice(lines, first = 1, 99, latt);
    EXPECT_EQ(latt, -3);
    vtlo::Fixed_String_Array ops(1, 40);
    Shelx_Get_Symmetry(lines, first = 1, 99, n, ops);
    // The keyword is matched in either case, but the operator text keeps its own letters and
    // blanks.
    EXPECT_EQ(Texts(ops, n), (std::vector<std::string>{"-Y, X-Y, Z", "-x+y, -x, z", "Y, X, -Z+1/2"}));
    EXPECT_EQ(first, 9);
    vtlo::Fixed_String_Array sfac(0, 4);
    std::vector<float> unit;
    Shelx_Get_Content(lines, first = 1, 99, n, sfac, &unit);
    EXPECT_EQ(Texts(sfac, n), (std::vector<std::string>{"Fe", "O"}));
    // The empty vector comes back with 15 entries, zeros after the two values of UNIT.
    std::vector<float> want_unit(15, 0.0f);
    want_unit[0] = 12;
    want_unit[1] = 18;
    EXPECT_EQ(unit, want_unit);
    std::vector<float> fvar;
    Shelx_Get_Free_Variables(lines, first = 1, 99, n, fvar);
    EXPECT_EQ(n, 2);
    // Checked with an assertion because the entries are indexed next.
    ASSERT_EQ(fvar.size(), 15u);
    EXPECT_FLOAT_EQ(fvar[0], 0.5f);
    EXPECT_FLOAT_EQ(fvar[1], 0.25f);
    EXPECT_EQ(fvar[2], 0.0f);
    vtlo::Fixed_String title(80);
    Shelx_Get_Title(lines, first = 1, 99, title);
    EXPECT_EQ(title.Trimmed(), "Fe2O3 in R-3c, cell from the literature");
}

TEST(ShelxItems, EdgeCases) {
    // "TITL ... cell" and "REM ... symm" are not instructions
    const auto tricky = Lines({"TITL a cell of 1 2 3 4 5 6 7", "REM symm x,y,z", "rem latt 2", "CELL 1 2 3 90 90 90"});
    // Everything starts at 9, so the zeros expected below show that the reader resets its outputs
    // even when it takes no values.
    Job_Cell_Parameters cell{9, 9, 9, 9, 9, 9}, su{9, 9, 9, 9, 9, 9};
    float wave = 9;
    int32_t z = 9, first = 1, n = 9, latt = 0;
    Shelx_Get_Cell(tricky, first, 99, cell, &su, &wave, &z);  // six numbers only, no ZERR
    Expect_Six(cell, {0, 0, 0, 0, 0, 0});
    Expect_Six(su, {0, 0, 0, 0, 0, 0});
    EXPECT_EQ(wave, 0.0f);
    EXPECT_EQ(z, 0);
    // The cursor still moves to the CELL line although its numbers were not accepted.
    EXPECT_EQ(first, 4);
    vtlo::Fixed_String_Array ops(2, 20);
    Shelx_Get_Symmetry(tricky, first = 1, 99, n, ops);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(first, 1);
    Shelx_Get_Lattice(tricky, first = 1, 99, latt);
    EXPECT_EQ(latt, 1);
    // Two numbers after LATT are not taken as a lattice: the result is the default 1, as when the
    // instruction is absent.
    Shelx_Get_Lattice(Lines({"LATT 2 3"}), first = 1, 1, latt);
    EXPECT_EQ(latt, 1);

    // an empty SYMM ends the list
    Shelx_Get_Symmetry(Lines({"SYMM x,-y,z", "SYMM", "SYMM -x,y,z"}), first = 1, 9, n, ops);
    EXPECT_EQ(Texts(ops, n), (std::vector<std::string>{"x,-y,z"}));
    EXPECT_EQ(first, 2);

    // no FVAR: one variable of 1; more than fifteen: all kept, zeros after none
    std::vector<float> fvar(20, 5.0f);
    Shelx_Get_Free_Variables(tricky, first = 1, 99, n, fvar);
    EXPECT_EQ(n, 1);
    // All 20 entries the caller supplied become 1, although the count is 1.
    EXPECT_EQ(fvar, std::vector<float>(20, 1.0f));
    std::string many = "FVAR";
    // Builds "FVAR 1 2 ... 17", 46 characters, which fits the line length of 80.
    for (int k = 1; k <= 17; ++k) many += " " + std::to_string(k);
    Shelx_Get_Free_Variables(Lines({many}), first = 1, 1, n, fvar);
    EXPECT_EQ(n, 17);
    for (int k = 1; k <= 17; ++k) EXPECT_EQ(fvar[static_cast<std::size_t>(k - 1)], static_cast<float>(k));
    // The 18th entry still has the 1 from the call before: entries beyond the values read are left
    // alone.
    EXPECT_EQ(fvar[17], 1.0f);

    // SFAC words with numbers on the line count; UNIT missing: contents 0
    vtlo::Fixed_String_Array sfac(1, 8);
    std::vector<float> unit(3, 4.0f);
    // The vector of three 4s must come back as 15 zeros, so it is both enlarged and cleared.
    Shelx_Get_Content(Lines({"SFAC C H 1.2 N"}), first = 1, 1, n, sfac, &unit);
    EXPECT_EQ(Texts(sfac, n), (std::vector<std::string>{"C", "H", "1.2", "N"}));
    EXPECT_EQ(unit, std::vector<float>(15, 0.0f));
    // a title reader finds nothing: blank
    vtlo::Fixed_String title(10, "old");
    Shelx_Get_Title(Lines({"REM TITL x"}), first = 1, 1, title);
    EXPECT_TRUE(title.Blank());
}
