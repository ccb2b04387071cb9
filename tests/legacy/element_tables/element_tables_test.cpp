// The element-table module: lookups by symbol, species labels, table
// lifecycles and the labels of magnetic species with the reader's search.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "legacy/element_tables/vtlo_element_tables.h"

using namespace vtlo_legacy;

namespace {

// Position of the first Mag_Form_J0 record whose label is the first four
// characters of label (0 when none), as the magnetic reader searches.
int Find_J0(const std::string& label) {
    // Filling the tables on each call keeps the search independent of test order, since other
    // tests free or spoil them.
    Legacy_Set_Scattering_Tables();
    // Labels built from species have six characters but the records four. "MFE32 " is therefore
    // searched as "MFE3" and found at 27, and "MFE10 " as "MFE1" at 25.
    const std::string key = label.substr(0, 4);
    for (std::size_t i = 1; i <= 119; ++i) {
        if (Mag_Form_J0(i).Label.Str() == key) return static_cast<int>(i);
    }
    return 0;
}

}  // namespace

// The key is the first two characters, in either case, so "Fe3+" reads as iron. The lookups differ
// on a second character that is no letter: covalent radius, scattering length and absorption blank
// it, so "O2" finds oxygen, while weight and volume take it as it is and return 0. An unknown
// symbol gives 0, except for the covalent radius, which falls back to 1.4. A row that is present
// but holds no radius, such as "FR", still gives 0. A leading blank is not skipped.
TEST(ElementLookups, EdgeCasesOverTheSevenLookups) {
    // No expected absorption is negative, so -1 can mark the rows where the value merely has to be
    // positive.
    constexpr float kUnchecked = -1.0f;
    struct Case {
        std::string symbol;
        float weight, volume, covalent, scatt, incoh, absorb;
    };
    const std::vector<Case> cases = {
        {"fe", 55.847f, 7.1f, 1.17f, 0.945f, 0.4f, 2.56f},
        {"Fe", 55.847f, 7.1f, 1.17f, 0.945f, 0.4f, 2.56f},
        {"FE", 55.847f, 7.1f, 1.17f, 0.945f, 0.4f, 2.56f},
        {"Fe3+", 55.847f, 7.1f, 1.17f, 0.945f, 0.4f, 2.56f},
        {"O2", 0.0f, 0.0f, 0.73f, 0.5803f, 0.0f, kUnchecked},
        {"C_", 0.0f, 0.0f, 0.77f, 0.6646f, 0.0f, kUnchecked},
        {"C\xe9", 0.0f, 0.0f, 0.77f, 0.6646f, 0.0f, kUnchecked},  // a byte above 127 is blanked too
        {"c.", 0.0f, 0.0f, 0.77f, 0.6646f, 0.0f, kUnchecked},
        {"QQ", 0.0f, 0.0f, 1.4f, 0.0f, 0.0f, 0.0f},
        {" C", 0.0f, 0.0f, 1.4f, 0.0f, 0.0f, 0.0f},
        {"FR", 223.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {"YB", 173.04f, 24.8f, 0.0f, 1.243f, 0.0f, kUnchecked},
        {"ZE", 0.0f, 4.6f, 0.82f, 0.0f, 0.0f, 0.0f},
        {"D1", 0.0f, 0.0f, 0.32f, 0.6671f, 0.0f, 0.0f},
        {"", 0.0f, 0.0f, 1.4f, 0.0f, 0.0f, 0.0f},
        {"  ", 0.0f, 0.0f, 1.4f, 0.0f, 0.0f, 0.0f},
        {"U", 238.029f, 12.5f, 1.42f, 0.8417f, 0.0f, kUnchecked},  // one character: read as "U "
        {"H", 1.00797f, 14.1f, 0.32f, -0.3739f, 80.26f, 0.3326f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("symbol [" + c.symbol + "]");
        EXPECT_EQ(Legacy_Element_Weight(c.symbol), c.weight);
        EXPECT_EQ(Legacy_Element_Volume(c.symbol), c.volume);
        EXPECT_EQ(Legacy_Element_Covalent_Radius(c.symbol), c.covalent);
        EXPECT_EQ(Legacy_Element_Scatt_Length(c.symbol), c.scatt);
        // incoherent values outside the stated rows are not held (0)
        EXPECT_EQ(Legacy_Element_Incoh_XS(c.symbol), c.incoh);
        // absorptions of the generated rows are compared with cctbx in Python
        if (c.absorb != kUnchecked) EXPECT_EQ(Legacy_Element_Absorb_XS(c.symbol), c.absorb);
        else EXPECT_GT(Legacy_Element_Absorb_XS(c.symbol), 0.0f);
    }
    // "C " finds carbon in every lookup that blanks nothing.
    EXPECT_GT(Legacy_Element_Weight("C "), 12.0f);
    EXPECT_GT(Legacy_Element_Volume("C "), 0.0f);
    EXPECT_EQ(Legacy_Element_Covalent_Radius("C "), 0.77f);
}

// The radius is picked by symbol and oxidation state together. CL has 1.81 for -1 and 0.26 for 7,
// while states 1 and 2 give 0. A return of 0 thus means that no radius is held for that state, and
// state 0 or an unknown symbol gives the same. The symbol is read as in the other lookups, so
// "Cl-" and "fe" work.
TEST(ElementLookups, IonicRadiiBySlot) {
    struct Case {
        const char* symbol;
        int32_t state;
        float radius;
    };
    const Case cases[] = {
        {"CL", -1, 1.81f}, {"CL", 7, 0.26f}, {"CL", 1, 0.0f}, {"CL", 2, 0.0f}, {"FE", 2, 0.76f},
        {"FE", 3, 0.64f},  {"FE", 0, 0.0f},  {"H", -1, 2.08f}, {"H", 1, 0.0f},  {"H", 2, 0.0f},
        {"C", 2, 0.0f},    {"C", -4, 2.60f}, {"C", 4, 0.15f},  {"S", 6, 0.29f},  {"S", 2, 0.0f},
        {"S", 4, 0.0f},    {"NB", 3, 0.70f}, {"NB", 5, 0.0f},  {"SI", -4, 2.71f}, {"MN", 6, 0.46f},
        {"MN", 7, 0.46f},  {"CO", 2, 0.74f}, {"NI", 2, 0.74f}, {"CO", 3, 0.63f}, {"NI", 3, 0.63f},
        {"D", -1, 2.08f},  {"D", 1, 0.0f},   {"BS", 3, 0.20f}, {"B", 3, 0.20f},  {"EU", 3, 0.0f},
        {"EU", 2, 1.12f},  {"GE", -4, 0.0f}, {"SN", -4, 0.0f}, {"TC", 7, 0.0f},  {"HE", 2, 0.0f},
        {"he", 0, 0.0f},   {"Cl-", -1, 1.81f}, {"QQ", 1, 0.0f},  {"CL", 0, 0.0f},  {"FE", -1, 0.0f},
        {"FE", 7, 0.0f},   {"FE", 1, 0.0f},   {"fe", 2, 0.76f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.symbol) + " " + std::to_string(c.state));
        EXPECT_EQ(Legacy_Element_Ionic_Radius(c.symbol, c.state), c.radius);
    }
}

TEST(ElementLookups, ChemInfoOfSpeciesLabels) {
    struct Case {
        std::string label;
        const char* symbol;
        int32_t z;  // -7: not written
    };
    // Leading blanks are dropped here, so "   C" is carbon, unlike in the weight lookup. The first
    // letter is raised and the second lowered. A digit, sign or point in second place becomes a
    // blank, but "_" and "*" stay: "C_1" gives "C_", which matches no element and leaves the
    // number unwritten.
    const std::vector<Case> cases = {
        {"Fe3+", "Fe", 26}, {"O2-", "O ", 8},   {"D1", "D ", 1},  {"CL", "Cl", 17}, {"ZE", "Ze", 1},
        {"C_1", "C_", -7},  {" C", "C ", 6},    {"   C", "C ", 6}, {"QQ", "Qq", -7}, {" ", "  ", -7},
        {"", "  ", -7},     {"fe", "Fe", 26},   {"H", "H ", 1},   {"u.", "U ", 92}, {"Ku", "Ku", 104},
        {"C*", "C*", -7},   {"Na+1", "Na", 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("label [" + c.label + "]");
        // Both start values are ones no case expects as a result, apart from -7, which stands for
        // a number left alone. They are set afresh for each case, so nothing carries over from the
        // one before.
        vtlo::Fixed_String sym(2, "xx");
        int32_t z = -7;
        Legacy_Get_Chem_Info(c.label, sym, z);
        EXPECT_EQ(sym.Str(), c.symbol);
        EXPECT_EQ(z, c.z);
        // A longer target is padded with blanks over its whole length, so nothing of "wxyz"
        // remains; a shorter one keeps just the first character of the symbol.
        vtlo::Fixed_String longer(4, "wxyz");
        Legacy_Get_Chem_Info(c.label, longer);
        EXPECT_EQ(longer.Str(), std::string(c.symbol) + "  ");
        vtlo::Fixed_String shorter(1, "w");
        Legacy_Get_Chem_Info(c.label, shorter);
        EXPECT_EQ(shorter.Str(), std::string(c.symbol).substr(0, 1));
    }
}

TEST(ElementLookups, ChemInfoSearchesTheSymbolAsWritten) {
    // the atomic number is that of the symbol as it stands in the caller's
    // text: a one-character text holds "F" of "Fe3+", which finds fluorine
    vtlo::Fixed_String one(1);
    int32_t z = 0;
    // With a two-character text the same label gives "Fe" and 26, so the length of the caller's
    // text decides which element is found.
    Legacy_Get_Chem_Info("Fe3+", one, z);
    EXPECT_EQ(one.Str(), "F");
    EXPECT_EQ(z, 9);
}

TEST(ElementTables, ChemInfoWithoutAtomicNumberLeavesTheTableAlone) {
    // Earlier tests may have left the table in place; without this the check for its absence would
    // depend on the test order.
    Legacy_Free_Chem_Tables();
    vtlo::Fixed_String sym(2);
    Legacy_Get_Chem_Info("Fe3+", sym);
    EXPECT_FALSE(Chem_Elements.Allocated());
    int32_t z = 0;
    // Asking for the atomic number needs the table, so this form of the call creates it.
    Legacy_Get_Chem_Info("Fe3+", sym, z);
    EXPECT_TRUE(Chem_Elements.Allocated());
    EXPECT_EQ(z, 26);
}

TEST(ElementTables, ElementTableLifecycle) {
    Legacy_Free_Chem_Tables();
    Legacy_Free_Chem_Tables();  // absent: nothing happens
    EXPECT_FALSE(Chem_Elements.Allocated());
    EXPECT_EQ(Chem_Elements.Size(), 0u);
    EXPECT_EQ(Legacy_Element_Weight("FE"), 55.847f);  // the first lookup creates the table
    ASSERT_TRUE(Chem_Elements.Allocated());
    EXPECT_EQ(Chem_Elements.Size(), 108u);
    // The address is kept to show that a refill writes into the existing storage, so pointers to
    // the records stay valid across it.
    const CHEM_ELEMENT_TYPE* storage = Chem_Elements.Data();
    Chem_Elements(26).Atomic_Weight = 1.0f;
    Chem_Elements(26).Symbol = "XX";
    Chem_Elements(1).Oxidation_States[4] = 9;
    // A lookup creates a missing table but does not refresh one that is present: row 26 is now
    // called "XX", so "FE" is no longer found and the weight is 0.
    EXPECT_EQ(Legacy_Element_Weight("FE"), 0.0f);
    Legacy_Set_Chem_Tables();
    EXPECT_EQ(Chem_Elements.Data(), storage);
    EXPECT_EQ(Chem_Elements(26).Symbol.Str(), "FE");
    EXPECT_EQ(Chem_Elements(26).Atomic_Weight, 55.847f);
    // The refill also puts back entries whose proper value is 0, not just the ones that hold data.
    EXPECT_EQ(Chem_Elements(1).Oxidation_States[4], 0);
    Legacy_Free_Chem_Tables();
    EXPECT_FALSE(Chem_Elements.Allocated());
    // After a release the next lookup builds the table again, here through the ionic radius
    // instead of the weight.
    EXPECT_EQ(Legacy_Element_Ionic_Radius("FE", 2), 0.76f);
    EXPECT_TRUE(Chem_Elements.Allocated());
}

TEST(ElementTables, EveryRemoverFreesOnlyItsOwnTables) {
    // All the tables must exist before the first remover runs, since the loop expects each one not
    // yet freed to be present.
    Legacy_Set_Chem_Tables();
    Legacy_Set_Dispersion_Table();
    Legacy_Set_Scattering_Tables();
    Legacy_Set_Xray_Coeff_Table();
    struct Remover {
        // A remover is paired with the probes of the tables it owns; the magnetic one owns four.
        void (*free)();
        std::vector<bool (*)()> own;
    };
    auto chem = [] { return Chem_Elements.Allocated(); };
    auto disp = [] { return Dispersion_Terms.Allocated(); };
    auto j0 = [] { return Mag_Form_J0.Allocated(); };
    auto j2 = [] { return Mag_Form_J2.Allocated(); };
    auto j4 = [] { return Mag_Form_J4.Allocated(); };
    auto j6 = [] { return Mag_Form_J6.Allocated(); };
    auto xray = [] { return Xray_Coeff_Table.Allocated(); };
    // Probes are told apart by function address, so this list and the removers must use the same
    // named lambdas. A second lambda with the same body would be a different function and would
    // not be found in freed.
    const std::vector<bool (*)()> all = {chem, disp, j0, j2, j4, j6, xray};
    const std::vector<Remover> removers = {{Legacy_Free_Xray_Form_Table, {xray}},
                                           {Legacy_Free_Dispersion_Table, {disp}},
                                           {Legacy_Free_Mag_Form_Tables, {j0, j2, j4, j6}},
                                           {Legacy_Free_Chem_Tables, {chem}}};
    std::vector<bool (*)()> freed;
    for (const Remover& r : removers) {
        r.free();
        r.free();  // a second call on absent tables does nothing
        freed.insert(freed.end(), r.own.begin(), r.own.end());
        // Every table is probed after each remover, so both a table left behind and one freed too
        // early show up. After the second remover, for example, xray and disp must be gone and the
        // other five still there.
        for (auto present : all) {
            const bool gone = std::find(freed.begin(), freed.end(), present) != freed.end();
            EXPECT_EQ(present(), !gone);
        }
    }
}

// Each part follows one pattern: note the storage address, spoil a record, fill again, then check
// that the address is unchanged and the value is back.
TEST(ElementTables, FillersRestoreInPlaceAndRecreateAfterFree) {
    Legacy_Free_Dispersion_Table();
    Legacy_Set_Dispersion_Table();
    const auto* d = Dispersion_Terms.Data();
    Dispersion_Terms(26).F_Prime[0] = 99.0f;
    Legacy_Set_Dispersion_Table();
    EXPECT_EQ(Dispersion_Terms.Data(), d);
    EXPECT_EQ(Dispersion_Terms(26).F_Prime[0], -1.339f);
    EXPECT_EQ(Dispersion_Terms.Size(), 98u);

    Legacy_Free_Xray_Form_Table();
    Legacy_Set_Xray_Coeff_Table();
    const auto* x = Xray_Coeff_Table.Data();
    // Record 214 is the last of the table, so its return shows that the refill runs to the end.
    Xray_Coeff_Table(214).symbol = "zz";
    Legacy_Set_Xray_Coeff_Table();
    EXPECT_EQ(Xray_Coeff_Table.Data(), x);
    EXPECT_EQ(Xray_Coeff_Table(214).symbol.Str(), "d   ");
    Legacy_Free_Xray_Form_Table();
    EXPECT_FALSE(Xray_Coeff_Table.Allocated());
    Legacy_Set_Xray_Coeff_Table();
    EXPECT_EQ(Xray_Coeff_Table.Size(), 214u);
    EXPECT_EQ(Xray_Coeff_Table(52).symbol.Str(), "fe  ");

    // the magnetic tables are tested each by itself: one absent table is
    // created while the others are refilled in place
    Legacy_Set_Scattering_Tables();
    const auto* j0 = Mag_Form_J0.Data();
    Mag_Form_J0(27).Coeff[0] = 5.0f;
    // One table is released alone while J0 stays allocated with a spoiled coefficient, so a single
    // fill has to create the one and restore the other.
    Mag_Form_J6.Release();
    Legacy_Set_Scattering_Tables();
    EXPECT_EQ(Mag_Form_J0.Data(), j0);
    EXPECT_EQ(Mag_Form_J0(27).Coeff[0], 0.3972f);
    ASSERT_TRUE(Mag_Form_J6.Allocated());
    EXPECT_EQ(Mag_Form_J6(39).Label.Str(), "PR3 ");
}

TEST(MagneticLabels, SearchOfTheFirstTable) {
    // Positions count from 1 and 0 means not found. The comparison is exact, case included: "MV0 "
    // is record 8, while "mv0 " matches nothing.
    const std::pair<const char*, int> cases[] = {{"JHO2", 111}, {"JHO3", 113}, {"MMO1", 50}, {"MO1 ", 98},
                                                 {"MV0 ", 8},   {"mv0 ", 0},   {"MXX1", 99}, {"MXX2", 100},
                                                 {"MFE3", 27},  {"JO1 ", 119}, {"MV0", 0}};
    for (const auto& [label, pos] : cases) {
        SCOPED_TRACE(label);
        if (std::string(label).size() == 4) {
            EXPECT_EQ(Find_J0(label), pos);
        }
    }
    // The first table is the longest, and its 119 records are the bound used in Find_J0. The
    // others are shorter, so a position found here, such as 111 for "JHO2", is no index into them.
    EXPECT_EQ(Mag_Form_J0.Size(), 119u);
    EXPECT_EQ(Mag_Form_J2.Size(), 97u);
    EXPECT_EQ(Mag_Form_J4.Size(), 97u);
    EXPECT_EQ(Mag_Form_J6.Size(), 39u);
}

// A label is "M", or "J" for a rare earth, then the symbol and the charge. Without a sign the
// charge defaults to 2, or 3 for a rare earth: "Fe" gives "MFE2" and "Ce" gives "JCE3". In "Fe3"
// the digit stays in the text and the default follows it, giving "MFE32 ", which still finds 27
// through its first four characters; "V3" becomes "MV32" and finds nothing.
TEST(MagneticLabels, EdgeTableWithTheRecordFound) {
    struct Case {
        std::string text, label;
        // 0 does not mean a malformed label: "JSM3  " is built as it should be, but the first
        // table has no such record.
        int position;
    };
    const std::vector<Case> cases = {
        {"Fe3+", "MFE3  ", 27}, {"fe3+", "MFE3  ", 27}, {"FE3+", "MFE3  ", 27}, {"Fe", "MFE2  ", 26},
        {"Fe0+", "MFE0  ", 24}, {"Fe3", "MFE32 ", 27},  {"V3", "MV32  ", 0},    {"U3+", "MU3   ", 80},
        {"Ce3+", "JCE3  ", 102}, {"Ce+3", "JCE3  ", 102}, {"Ce+", "JCE3  ", 102}, {"Ce", "JCE3  ", 102},
        {"Ce4+", "JCE4  ", 0},  {"Dy2+", "JDY2  ", 109}, {"Dy2", "JDY3  ", 110}, {"Ho2+", "JHO2  ", 111},
        {"Sm3+", "JSM3  ", 0},  {"La3+", "MLA3  ", 0},   {"Fe+3", "MF  33", 0},  {"Fe2-", "MFE2-2", 26},
        {"O2-", "MO2-2 ", 0},   {"    ", "M2    ", 0},   {"Ce3-", "JCE3  ", 102}, {"fe10+", "MFE10 ", 25},
        {"Fe+", "MF3   ", 0},   {"ce10+", "JCE*  ", 0},  {"O1+", "MO1   ", 98},  {"Xx1+", "MXX1  ", 99},
        {"Xx2+", "MXX2  ", 100}, {"Xx", "MXX2  ", 100}, {"Fe3+abcdef", "MFE  A", 0}, {"", "M2    ", 0},
        // choices: a lone sign or a first comma or slash does not read (charge 3)
        {"Ce+-", "JCE3  ", 102}, {"Ce+,2", "JCE3  ", 102}, {"Ce+/2", "JCE3  ", 102}, {"Ce+ 2", "JCE2  ", 101},
        // choice: a first "+" is only blanked, the charge is 3
        {"+Fe", "M FE3 ", 0}, {"+", "M3    ", 0},
        // choice: a label longer than six characters is cut to six
        {"abfghk", "MABFGH", 0}, {"fe12+x", "MFE1  ", 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("text [" + c.text + "]");
        const std::string label = Legacy_Element_Symbols(c.text);
        EXPECT_EQ(label, c.label);
        EXPECT_EQ(Find_J0(label), c.position);
    }
}

// The expected position is worked out apart from Legacy_Element_Symbols, from a label put together
// here, so both ways must agree for every element and charge, including those without a record.
TEST(MagneticLabels, WhichSpeciesTheReaderFinds) {
    Legacy_Set_Scattering_Tables();
    std::vector<std::string> labels;
    for (std::size_t i = 1; i <= 119; ++i) labels.push_back(Mag_Form_J0(i).Label.Str());
    // Returns the position counted from 1, to compare directly with Find_J0.
    auto first = [&](const std::string& l) {
        for (std::size_t i = 0; i < labels.size(); ++i)
            if (labels[i] == l) return static_cast<int>(i) + 1;
        return 0;
    };
    // The symbols are run together and searched as one text, with case respected. The length test
    // at the use is needed because "Y" alone would be found inside "Yb" and get the wrong prefix.
    const std::string rare = "CePrNdSmEuGdTbDyHoErTmYb";
    const char* elements[] = {"Sc", "Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Y",  "Zr", "Nb", "Mo",
                              "Tc", "Ru", "Rh", "Pd", "U",  "Np", "Pu", "Am", "Ce", "Pr", "Nd", "Gd", "Tb",
                              "Dy", "Ho", "Er", "Tm", "Yb", "Sm", "Eu", "La", "Pm", "Lu", "O",  "Xx"};
    int found = 0;
    for (const char* el : elements) {
        const std::string sym = el;
        const bool j = rare.find(sym) != std::string::npos && sym.size() == 2;
        std::string upper = sym;
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        auto expected = [&](int charge) {
            std::string l = std::string(j ? "J" : "M") + upper + static_cast<char>('0' + charge);
            // Padding brings the label to the record width, "MV3" to "MV3 ". The longest label is
            // 1 + 2 + 1 = 4 characters, so the subtraction cannot go below zero.
            return first(l.append(4 - l.size(), ' '));
        };
        for (int q = 0; q <= 7; ++q) {
            SCOPED_TRACE(sym + std::to_string(q) + "+");
            const int pos = Find_J0(Legacy_Element_Symbols(sym + std::to_string(q) + "+"));
            EXPECT_EQ(pos, expected(q));
            if (pos) {
                ++found;
                // The two families do not overlap in the table: labels with "J" start at record
                // 101 and those found with "M" end by 100.
                EXPECT_TRUE(j ? pos >= 101 : pos <= 100);
            }
        }
        SCOPED_TRACE(sym);
        EXPECT_EQ(Find_J0(Legacy_Element_Symbols(sym)), expected(j ? 3 : 2));
        // A sign without a number counts as charge 3 for a rare earth. For the others the second
        // letter is lost, as in "Fe+" giving "MF3   ", and no record matches.
        EXPECT_EQ(Find_J0(Legacy_Element_Symbols(sym + "+")), j ? expected(3) : 0);
    }
    // 3d 43, 4d 15, actinides 17, J 17, then O1+, Xx1+ and Xx2+
    EXPECT_EQ(found, 43 + 15 + 17 + 17 + 1 + 2);
    EXPECT_EQ(Find_J0(Legacy_Element_Symbols("O1-")), 0);
    EXPECT_EQ(Find_J0(Legacy_Element_Symbols("O")), 0);
    EXPECT_EQ(Find_J0(Legacy_Element_Symbols("Sm")), 0);
    EXPECT_EQ(Find_J0(Legacy_Element_Symbols("Eu2+")), 0);
    // A bare symbol outside the rare earths is searched with charge 2. There is no "MU2 " record,
    // although "U3+" is found at 80, while "MAM2" exists at 91.
    EXPECT_EQ(Find_J0(Legacy_Element_Symbols("U")), 0);
    EXPECT_EQ(Find_J0(Legacy_Element_Symbols("Am")), 91);
    EXPECT_EQ(Find_J0(Legacy_Element_Symbols("Gd2+")), 0);
    EXPECT_EQ(Find_J0(Legacy_Element_Symbols("Yb2+")), 0);
}

TEST(MagneticLabels, EveryResultIsSixUpperCaseCharacters) {
    // The texts run from empty to ten characters, so both the padding and the cut to six are
    // covered.
    const char* texts[] = {"fe3+", "Fe", "ce", "dY2+", "x", "", "abcdefghij", "o2-", "mn+", "\xe9z", "a b+", "tm2+"};
    for (const char* t : texts) {
        const std::string l = Legacy_Element_Symbols(t);
        EXPECT_EQ(l.size(), 6u) << t;
        // The range is tested directly instead of with islower, so blanks, digits, signs and the
        // byte above 127 pass whatever the locale.
        for (char ch : l) EXPECT_FALSE(ch >= 'a' && ch <= 'z') << t;
    }
}
