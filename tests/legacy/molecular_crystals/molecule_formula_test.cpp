// Chemical formulas and formula weights of atom lists, molecules and
// molecular crystals.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "legacy/element_tables/vtlo_element_tables.h"
#include "legacy/molecular_crystals/vtlo_molecular_crystals.h"

using namespace vtlo_legacy;

namespace {

// Sets chem_symb directly, the field from which list formulas are built. Atoms are counted from 1,
// the vector from 0.
ATOM_LIST_TYPE Atom_List(const std::vector<std::string>& symbols) {
    ATOM_LIST_TYPE list;
    Legacy_Allocate_Atom_List(static_cast<int32_t>(symbols.size()), list);
    for (std::size_t i = 0; i < symbols.size(); ++i) list.atoms(static_cast<int32_t>(i + 1)).chem_symb = symbols[i];
    return list;
}

// Sets only the species of each atom, so a formula has to derive the chemical symbol from it.
MOLECULE_TYPE Molecule(const std::vector<std::string>& species) {
    MOLECULE_TYPE m;
    Legacy_Reset_Molecule(m, static_cast<int32_t>(species.size()));
    for (std::size_t i = 0; i < species.size(); ++i) m.species(static_cast<int32_t>(i + 1)) = species[i];
    return m;
}

// The weight starts at -1, a value no formula can have, so a weight that was never written shows
// up.
struct Formula_Result {
    std::string formula;
    float weight = -1.0f;
};

// The text is filled beforehand, so anything left of "stale text" would appear in the result. The
// length sets where a formula is cut.
Formula_Result Of_List(const std::vector<std::string>& symbols, std::size_t length = 60) {
    vtlo::Fixed_String f(length, "stale text");
    Formula_Result r;
    Formula_of_Atom_List(Atom_List(symbols), f, r.weight);
    // The formula must fit itself to the caller's text, not resize it.
    EXPECT_EQ(f.Length(), length);
    r.formula = std::string(f.Trimmed());
    return r;
}

Formula_Result Of_Molecule(const std::vector<std::string>& species, std::size_t length = 60) {
    vtlo::Fixed_String f(length, "stale text");
    Formula_Result r;
    Formula_of_Molecule(Molecule(species), f, r.weight);
    r.formula = std::string(f.Trimmed());
    return r;
}

// Looks up the expected weight in the table itself, loading it first. The table stays loaded
// afterwards, so a test that then checks for its release must free it beforehand. An unknown
// symbol fails the test and returns 0.
float Weight(const char* symbol) {
    Legacy_Set_Chem_Tables();
    for (int32_t k = 1; k <= Num_Chem_Info; ++k)
        if (Chem_Elements(static_cast<std::size_t>(k)).Symbol == symbol)
            return Chem_Elements(static_cast<std::size_t>(k)).Atomic_Weight;
    ADD_FAILURE() << symbol;
    return 0;
}

// The element table is global state. Freeing it before and after each test makes every test start
// without it, whatever the previous one did or wherever it stopped.
class Formula_Test : public ::testing::Test {
protected:
    void SetUp() override { Legacy_Free_Chem_Tables(); }
    void TearDown() override { Legacy_Free_Chem_Tables(); }
};

TEST_F(Formula_Test, AtomListFormulasInRecordOrder) {
    struct Case {
        std::vector<std::string> symbols;
        const char* formula;
    };
    // Elements follow the order of the table, not of the atoms: D comes after Ze, and Ku before
    // Ha. Case is ignored, a count of 1 is written out, and blank or unknown symbols are left out
    // without an error.
    const std::vector<Case> cases = {
        {{"Li", "H"}, "H1Li1"},
        {{"li", "LI", "Li", "lI"}, "Li4"},
        {{"O", "H", "h", "C", "XX", "  ", "o"}, "H2C1O2"},
        {{"ZE", "D", "H", "BS", "B"}, "H1B1Bs1Ze1D1"},
        {{"FE", "fe", "Fe", "Ha", "Ku"}, "Fe3Ku1Ha1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        EXPECT_EQ(Of_List(c.symbols).formula, c.formula);
        // The table was absent before the call, so the call must have released what it loaded.
        EXPECT_FALSE(Chem_Elements.Allocated());
    }
    EXPECT_EQ(Of_List({"Li", "H"}).weight, 1.00797f + 6.941f);
}

TEST_F(Formula_Test, WeightSumsTheTableWeightsInRecordOrder) {
    // A fixed seed makes the 200 atoms the same in each run.
    std::mt19937 rng(29118);
    const char* symbols[] = {"O", "C", "H", "FE", "U", "D", "N", "CL"};
    std::vector<std::string> atoms;
    std::vector<int32_t> count(8, 0);
    for (int i = 0; i < 200; ++i) {
        const std::size_t k = rng() % 8;
        atoms.push_back(symbols[k]);
        ++count[k];
    }
    // record order: H C N O CL FE U ... D
    const int order[] = {2, 1, 6, 0, 7, 3, 4, 5};
    // Summed in float and in table order on purpose. Float addition depends on the order, and the
    // comparison below is exact, so another order could differ in the last digit.
    float sum = 0.0f;
    std::string formula;
    for (int k : order) {
        if (count[static_cast<std::size_t>(k)] == 0) continue;
        sum += static_cast<float>(count[static_cast<std::size_t>(k)]) * Weight(symbols[k]);
        std::string s = symbols[k];
        // The formula writes the second letter in lower case, so FE becomes Fe.
        if (s.size() == 2) s[1] = static_cast<char>(s[1] - 'A' + 'a');
        formula += s + std::to_string(count[static_cast<std::size_t>(k)]);
    }
    // Weight() has loaded the table; freeing it lets the formula start from the absent state.
    Legacy_Free_Chem_Tables();
    const Formula_Result r = Of_List(atoms, 200);
    EXPECT_EQ(r.formula, formula);
    EXPECT_EQ(r.weight, sum);
}

TEST_F(Formula_Test, NoElementOrNoAtomGivesBlankAndZero) {
    // Symbols of no element: blank, 0, the table released again.
    const Formula_Result none = Of_List({"XX", "  ", "Q"});
    EXPECT_EQ(none.formula, "");
    EXPECT_EQ(none.weight, 0.0f);
    EXPECT_FALSE(Chem_Elements.Allocated());

    // Records without atoms: blank, 0, the table left as it was in either state.
    for (bool loaded : {false, true}) {
        SCOPED_TRACE(loaded ? "table loaded" : "table absent");
        // The absent state has to come first, because the table loaded here stays for the rest of
        // the pass.
        if (loaded) Legacy_Set_Chem_Tables();
        // Comparing the storage address, and not just whether the table is allocated, also notices
        // a table that was moved elsewhere.
        const CHEM_ELEMENT_TYPE* before = Chem_Elements.Data();
        vtlo::Fixed_String f(10, "stale");
        float w = -1.0f;
        ATOM_LIST_TYPE list;
        Formula_of_Atom_List(list, f, w);
        EXPECT_TRUE(f.Blank());
        EXPECT_EQ(w, 0.0f);
        MOLECULE_TYPE m;
        // Text and weight are spoilt again before each call; otherwise a result left by the
        // previous call would pass the checks.
        f = "stale";
        w = -1.0f;
        Formula_of_Molecule(m, f, w);
        EXPECT_TRUE(f.Blank());
        EXPECT_EQ(w, 0.0f);
        MOLECULAR_CRYSTAL_TYPE crystal;
        f = "stale";
        w = -1.0f;
        Formula_of_Molecular_Crystal(crystal, f, w);
        EXPECT_TRUE(f.Blank());
        EXPECT_EQ(w, 0.0f);
        EXPECT_EQ(Chem_Elements.Data(), before);
        // A list whose count says atoms but which holds no array reads as empty.
        list.num_atoms = 3;
        // The weight argument may be omitted.
        Formula_of_Atom_List(list, f);
        EXPECT_TRUE(f.Blank());
        EXPECT_EQ(Chem_Elements.Data(), before);
    }
}

// The caller's table must survive each call, even one that finds no element, while a table loaded
// by the call itself must be gone afterwards. The first half loads it once and follows its
// address; the second frees it first and looks for a release after each call.
TEST_F(Formula_Test, TableKeptWhenLoadedBeforeAndReleasedOtherwise) {
    Legacy_Set_Chem_Tables();
    const CHEM_ELEMENT_TYPE* before = Chem_Elements.Data();
    EXPECT_EQ(Of_List({"H", "O", "H"}).formula, "H2O1");
    EXPECT_EQ(Chem_Elements.Data(), before);
    EXPECT_EQ(Of_Molecule({"O2-"}).formula, "O1");
    EXPECT_EQ(Chem_Elements.Data(), before);
    EXPECT_EQ(Of_List({"XX"}).formula, "");
    EXPECT_EQ(Chem_Elements.Data(), before);

    Legacy_Free_Chem_Tables();
    EXPECT_EQ(Of_List({"H", "O", "H"}).formula, "H2O1");
    EXPECT_FALSE(Chem_Elements.Allocated());
    EXPECT_EQ(Of_Molecule({"O2-"}).formula, "O1");
    EXPECT_FALSE(Chem_Elements.Allocated());
}

// Unlike list symbols, species may carry a charge or a digit: "Fe3+", "fe2+" and "FE" count as one
// element, and so do "H1" and "H". A leading blank does no harm.
TEST_F(Formula_Test, MoleculeSpeciesGoThroughTheirChemicalSymbol) {
    struct Case {
        std::vector<std::string> species;
        const char* formula;
    };
    const std::vector<Case> cases = {
        {{"Fe3+", "fe2+", "FE"}, "Fe3"},
        {{" fe", "FE3+", "fE"}, "Fe3"},
        {{"O2-", "o", "H1", "Na+"}, "H1O2Na1"},
        {{"C", "C", "C", "C", "C", "C", "O", "O", "O", "O", "O", "O",
          "H", "H", "H", "H", "H", "H", "H", "H", "H", "H", "H", "H"}, "H12C6O6"},
        {{"Xx", "  "}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        EXPECT_EQ(Of_Molecule(c.species).formula, c.formula);
        EXPECT_FALSE(Chem_Elements.Allocated());
    }
    const Formula_Result water = Of_Molecule({"H", "O", "H"});
    // H comes before O in the table, so the expected sum is built in that order.
    EXPECT_EQ(water.weight, 2.0f * Weight("H ") + Weight("O "));
}

TEST_F(Formula_Test, CrystalCountsFreeAtomsAndEveryMolecule) {
    MOLECULAR_CRYSTAL_TYPE crystal;
    Legacy_Reset_Molecular_Crystal(crystal, 2, 3);
    crystal.free_atoms(1).chem_symb = "FE";
    crystal.free_atoms(2).chem_symb = "fe";
    crystal.molecules(1) = Molecule({"O2-", "H", "H"});
    // Only molecule 1 is marked as placed in the crystal, yet the atoms of molecule 2 must count
    // as well.
    crystal.molecules(1).in_crystal = true;
    crystal.molecules(2) = Molecule({"Fe3+", "O2-", " c"});  // no crystal information
    // molecule 3 has no atoms
    vtlo::Fixed_String f(30);
    float w = 0;
    Formula_of_Molecular_Crystal(crystal, f, w);
    // Iron adds up over both sources: two free atoms and one Fe3+ in molecule 2 give Fe3. Each
    // molecule has one O, which gives O2.
    EXPECT_EQ(f.Trimmed(), "H2C1O2Fe3");
    EXPECT_EQ(w, 2.0f * Weight("H ") + Weight("C ") + 2.0f * Weight("O ") + 3.0f * Weight("FE"));
    // Weight() left the table loaded; without this call the release check at the end of the test
    // would fail.
    Legacy_Free_Chem_Tables();

    // The same molecule alone gives the same formula.
    MOLECULAR_CRYSTAL_TYPE single;
    // No free atoms at all, so the formula comes from the single molecule.
    Legacy_Reset_Molecular_Crystal(single, std::nullopt, 1);
    single.molecules(1) = crystal.molecules(2);
    Formula_of_Molecular_Crystal(single, f);
    vtlo::Fixed_String g(30);
    Formula_of_Molecule(crystal.molecules(2), g);
    EXPECT_EQ(f.Trimmed(), "C1O1Fe1");
    // Both texts are 30 long, so this compares the padding too.
    EXPECT_EQ(f, g);

    // Free atoms keep their chem_symb: a species-like symbol there is no element.
    MOLECULAR_CRYSTAL_TYPE free_only;
    Legacy_Reset_Molecular_Crystal(free_only, 2, std::nullopt);
    free_only.free_atoms(1).chem_symb = "O2";
    free_only.free_atoms(2).chem_symb = "N";
    // The text still holds the previous formula, which N1 has to replace completely. O2 would be
    // oxygen as a species, but here it is skipped.
    Formula_of_Molecular_Crystal(free_only, f);
    EXPECT_EQ(f.Trimmed(), "N1");
    EXPECT_FALSE(Chem_Elements.Allocated());
}

TEST_F(Formula_Test, FormulaCutAtTheTextLengthAndWideCounts) {
    // Four characters hold "H2O1" exactly. With three the last count is lost without a sign, and
    // with none the result is empty.
    EXPECT_EQ(Of_List({"H", "O", "H"}, 4).formula, "H2O1");
    EXPECT_EQ(Of_List({"H", "O", "H"}, 3).formula, "H2O");
    EXPECT_EQ(Of_List({"H", "O", "H"}, 0).formula, "");
    // The count field is five characters: one count too wide for it is asterisks.
    std::vector<std::string> many(100000, "C");
    // H comes first in the formula and shows that an overflowing count spoils only its own field:
    // 100000 needs six characters.
    many.push_back("H");
    EXPECT_EQ(Of_Molecule(many).formula, "H1C*****");
    // Drops the H and one C from the 100001 atoms, leaving 99999 C, the largest count that five
    // characters can hold.
    many.resize(99999);
    EXPECT_EQ(Of_Molecule(many).formula, "C99999");
}

}  // namespace
