// Molecules and molecular crystals turned into atom lists: the conversion
// chosen for every target and coordinate form with and without a cell, the
// fields of each atom, the chemical symbols, crystals with skipped and
// failing molecules, and an error flag left set by an earlier call.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "legacy/cell_metrics/vtlo_cell_metrics.h"
#include "legacy/molecular_crystals/vtlo_molecular_crystals.h"
#include "tests/legacy/molecular_crystals/molecule_support.h"

using namespace vtlo_legacy;
using namespace molecule_test;

namespace {

// Compares the atom lists built from molecules and crystals with lists worked out separately. A
// helper molecule is converted by calling a conversion routine directly, and the result is turned
// field by field into expected atoms, starting from a freshly initialised atom; the list under
// test must match exactly. The crystal test reuses the same atom comparison for free atoms,
// converted molecules and places that were never filled. The conversions report through the shared
// mol_error flag and its message, so the tests clear both before the calls whose outcome they
// check, and a set flag carries over from one call to the next.
LEGACY_CELL_TYPE Triclinic() {
    LEGACY_CELL_TYPE cell;
    // Three different lengths and three different oblique angles, so that swapped axes or angles
    // would change the fractional coordinates.
    Legacy_Set_Crystal_Cell({5, 6, 7}, {80, 95, 100}, cell);
    return cell;
}

// Every field of the two atoms equal.
void Expect_Same_Atom(const ATOM_TYPE& a, const ATOM_TYPE& b) {
    EXPECT_EQ(a.label.Str(), b.label.Str());
    EXPECT_EQ(a.chem_symb.Str(), b.chem_symb.Str());
    EXPECT_EQ(a.sfac_symb.Str(), b.sfac_symb.Str());
    EXPECT_EQ(a.wyck.Str(), b.wyck.Str());
    EXPECT_EQ(a.active, b.active);
    EXPECT_EQ(a.species_code, b.species_code);
    EXPECT_EQ(a.mult, b.mult);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.m_xyz, b.m_xyz);
    EXPECT_EQ(a.x_std, b.x_std);
    EXPECT_EQ(a.m_xyz_std, b.m_xyz_std);
    EXPECT_EQ(a.x_multiplier, b.x_multiplier);
    EXPECT_EQ(a.m_xyz_multiplier, b.m_xyz_multiplier);
    EXPECT_EQ(a.x_code, b.x_code);
    EXPECT_EQ(a.m_xyz_code, b.m_xyz_code);
    EXPECT_EQ(a.occ, b.occ);
    EXPECT_EQ(a.occ_std, b.occ_std);
    EXPECT_EQ(a.occ_multiplier, b.occ_multiplier);
    EXPECT_EQ(a.occ_code, b.occ_code);
    EXPECT_EQ(a.biso, b.biso);
    EXPECT_EQ(a.biso_std, b.biso_std);
    EXPECT_EQ(a.biso_multiplier, b.biso_multiplier);
    EXPECT_EQ(a.biso_code, b.biso_code);
    EXPECT_EQ(a.u_type.Str(), b.u_type.Str());
    EXPECT_EQ(a.th_type.Str(), b.th_type.Str());
    EXPECT_EQ(a.u, b.u);
    EXPECT_EQ(a.u_std, b.u_std);
    EXPECT_EQ(a.u_equiv, b.u_equiv);
    EXPECT_EQ(a.u_multiplier, b.u_multiplier);
    EXPECT_EQ(a.u_code, b.u_code);
    EXPECT_EQ(a.charge, b.charge);
    EXPECT_EQ(a.moment, b.moment);
    EXPECT_EQ(a.ind, b.ind);
    EXPECT_EQ(a.num_var, b.num_var);
    EXPECT_EQ(a.var_free, b.var_free);
    EXPECT_EQ(a.var_free_multiplier, b.var_free_multiplier);
    EXPECT_EQ(a.var_free_code, b.var_free_code);
    EXPECT_EQ(a.info.Str(), b.info.Str());
}

// Gives the baseline for unused places and for fields a molecule does not supply; a new default in
// Legacy_Init_Atom is followed here without changing the tests.
ATOM_TYPE Initial() {
    ATOM_TYPE a;
    Legacy_Init_Atom(a);
    return a;
}

// A placed Cartesian molecule of four atoms (atom 1 at the origin, so that
// the Z-matrix form needs no cell), every per-atom entry distinct.
MOLECULE_TYPE Placed_Cartesian() {
    // Filled_Molecule supplies the per-atom entries; the flags below are cleared because the
    // coordinates and angles it stored are replaced here.
    MOLECULE_TYPE m = Filled_Molecule(4);
    m.conn_set = false;
    m.euler_set = false;
    m.angle_kind = "P";
    m.angles = {20, 40, 60};
    m.centre = {0.25f, 0.5f, 0.75f};
    // A bent chain with successive distances of about 1.40, 1.39 and 1.49. Atom 3 is off the line
    // of atoms 1 and 2, and atom 4 is off the plane of the first three (z = 0.5), so bond angles
    // and the torsion are well defined for the Z-matrix.
    const float pos[4][3] = {{0, 0, 0}, {1.4f, 0, 0}, {1.9f, 1.3f, 0}, {3.3f, 1.4f, 0.5f}};
    for (int32_t i = 1; i <= 4; ++i)
        for (int32_t r = 1; r <= 3; ++r) m.coord(r, i) = pos[i - 1][r - 1];
    return m;
}

// Molecule m as its list must hold it after taking the coordinates of w.
void Expect_Atoms_Of(const ATOM_LIST_TYPE& list, const MOLECULE_TYPE& w) {
    // A failed ASSERT returns from this helper only, not from the calling test; it keeps the loop
    // from indexing past the end of a short list.
    ASSERT_EQ(list.num_atoms, w.natoms);
    ASSERT_EQ(list.atoms.Size(), w.natoms);
    for (int32_t i = 1; i <= w.natoms; ++i) {
        SCOPED_TRACE("atom " + std::to_string(i));
        ATOM_TYPE want = Initial();
        want.label = w.lab(i).View();
        want.sfac_symb = w.species(i).View();
        // Copied from the list itself, so this field can't fail here.
        want.chem_symb = list.atoms(i).chem_symb.View();  // checked on its own below
        want.species_code = w.z(i);
        want.mult = 1;
        for (int32_t r = 1; r <= 3; ++r) {
            // The molecule's arrays take (component, atom) counted from 1, while the atom's arrays
            // count from 0, hence r - 1.
            want.x[static_cast<std::size_t>(r - 1)] = w.coord(r, i);
            want.x_multiplier[static_cast<std::size_t>(r - 1)] = w.m_coord(r, i);
            want.x_code[static_cast<std::size_t>(r - 1)] = w.l_coord(r, i);
        }
        want.occ = w.occ(i);
        want.occ_multiplier = w.m_occ(i);
        want.occ_code = w.l_occ(i);
        want.biso = w.biso(i);
        want.biso_multiplier = w.m_biso(i);
        want.biso_code = w.l_biso(i);
        Expect_Same_Atom(list.atoms(i), want);
    }
}

void Expect_Empty(const ATOM_LIST_TYPE& list) {
    EXPECT_EQ(list.num_atoms, 0);
    // The storage must be released too; a zero count over an allocated array is not accepted as
    // empty.
    EXPECT_FALSE(list.atoms.Allocated());
}

using Convert = std::function<void(MOLECULE_TYPE&, const LEGACY_CELL_TYPE&)>;

}  // namespace

TEST(MoleculeAtomLists, ConversionChosenByTargetAndForm) {
    const LEGACY_CELL_TYPE cell = Triclinic();
    // The molecule in each of its forms.
    std::map<std::string, MOLECULE_TYPE> forms;
    forms["C"] = Placed_Cartesian();
    Legacy_Clear_Molecule_Errors();
    // Passing an output molecule leaves the Cartesian source in place for the next calls. Creating
    // a new key in the same call as a reference to forms["C"] is sound because std::map insertion
    // does not move existing elements; a vector would not allow it.
    Cartesian_to_Fractional(forms["C"], cell, &forms["F"]);
    Cartesian_to_Spherical(forms["C"], &forms["S"]);
    Cartesian_to_Zmatrix(forms["C"], &forms["Z"]);
    ASSERT_FALSE(mol_error) << Message();
    forms[" "] = forms["C"];
    // The blank and lower-case kinds match no known form, and the cases below expect their
    // coordinates to be listed unconverted and without an error, even when no cell is given.
    forms[" "].coord_kind = "";
    forms["c"] = forms["C"];
    forms["c"].coord_kind = "c";

    // Each entry converts in place, and its key is what the case table refers to. The Z-matrix
    // routines with an optional cell appear twice, because the list routine must hand on a cell it
    // was given.
    const std::map<std::string, Convert> conversions = {
        {"Fractional_to_Cartesian", [](MOLECULE_TYPE& m, const LEGACY_CELL_TYPE& c) { Fractional_to_Cartesian(m, c); }},
        {"Spherical_to_Cartesian", [](MOLECULE_TYPE& m, const LEGACY_CELL_TYPE&) { Spherical_to_Cartesian(m); }},
        {"Zmatrix_to_Cartesian", [](MOLECULE_TYPE& m, const LEGACY_CELL_TYPE&) { Zmatrix_to_Cartesian(m); }},
        {"Cartesian_to_Fractional", [](MOLECULE_TYPE& m, const LEGACY_CELL_TYPE& c) { Cartesian_to_Fractional(m, c); }},
        {"Spherical_to_Fractional", [](MOLECULE_TYPE& m, const LEGACY_CELL_TYPE& c) { Spherical_to_Fractional(m, c); }},
        {"Zmatrix_to_Fractional", [](MOLECULE_TYPE& m, const LEGACY_CELL_TYPE& c) { Zmatrix_to_Fractional(m, c); }},
        {"Cartesian_to_Spherical", [](MOLECULE_TYPE& m, const LEGACY_CELL_TYPE&) { Cartesian_to_Spherical(m); }},
        {"Fractional_to_Spherical", [](MOLECULE_TYPE& m, const LEGACY_CELL_TYPE& c) { Fractional_to_Spherical(m, c); }},
        {"Zmatrix_to_Spherical", [](MOLECULE_TYPE& m, const LEGACY_CELL_TYPE&) { Zmatrix_to_Spherical(m); }},
        {"Cartesian_to_Zmatrix, cell passed on",
         [](MOLECULE_TYPE& m, const LEGACY_CELL_TYPE& c) { Cartesian_to_Zmatrix(m, nullptr, &c); }},
        {"Cartesian_to_Zmatrix", [](MOLECULE_TYPE& m, const LEGACY_CELL_TYPE&) { Cartesian_to_Zmatrix(m); }},
        {"Fractional_to_Zmatrix", [](MOLECULE_TYPE& m, const LEGACY_CELL_TYPE& c) { Fractional_to_Zmatrix(m, c); }},
        {"Spherical_to_ZMatrix, cell passed on",
         [](MOLECULE_TYPE& m, const LEGACY_CELL_TYPE& c) { Spherical_to_ZMatrix(m, nullptr, &c); }},
        {"Spherical_to_ZMatrix", [](MOLECULE_TYPE& m, const LEGACY_CELL_TYPE&) { Spherical_to_ZMatrix(m); }},
    };
    struct Case {
        // No value stands for a call without a target, which must act like "F": from form "C" it
        // runs Cartesian_to_Fractional. An empty string is different and converts nothing.
        std::optional<std::string> target;
        std::string form;
        std::string with_cell;     // conversion run when the cell is given ("" none)
        std::string without_cell;  // ... when it is not ("" none, "cell" the cell message)
    };
    const std::optional<std::string> none = std::nullopt;
    // Leading blanks of a target are skipped and only the first letter after them counts, so "  C"
    // acts as "C" and "Fa" as "F". For "Fa" with form "Z", the run with a cell must equal
    // Zmatrix_to_Fractional, and the run without one must end in the cell message.
    const std::vector<Case> cases = {
        {"C", "C", "", ""},
        {"C", "F", "Fractional_to_Cartesian", "cell"},
        {"C", "S", "Spherical_to_Cartesian", "Spherical_to_Cartesian"},
        {"  C", "Z", "Zmatrix_to_Cartesian", "Zmatrix_to_Cartesian"},
        {"C", " ", "", ""},
        {"C", "c", "", ""},
        {none, "C", "Cartesian_to_Fractional", "cell"},
        {"F", "F", "", ""},
        {none, "F", "", ""},
        {"F", "S", "Spherical_to_Fractional", "cell"},
        {"Fa", "Z", "Zmatrix_to_Fractional", "cell"},
        {none, " ", "", ""},
        {"F", "c", "", ""},
        {"S", "C", "Cartesian_to_Spherical", "Cartesian_to_Spherical"},
        {"S", "F", "Fractional_to_Spherical", "cell"},
        {"S", "S", "", ""},
        {"S", "Z", "Zmatrix_to_Spherical", "Zmatrix_to_Spherical"},
        {"Z", "C", "Cartesian_to_Zmatrix, cell passed on", "Cartesian_to_Zmatrix"},
        {"Z", "F", "Fractional_to_Zmatrix", "cell"},
        {" Z", "S", "Spherical_to_ZMatrix, cell passed on", "Spherical_to_ZMatrix"},
        {"Z", "Z", "", ""},
        {"Z", " ", "", ""},
        // targets that are no form: blank, empty, lower case, another letter
        {"", "C", "", ""},
        {"   ", "F", "", ""},
        {"  c", "S", "", ""},
        {"f", "Z", "", ""},
        {"z", "C", "", ""},
        {"X", "F", "", ""},
    };
    for (const Case& c : cases) {
        for (const bool given : {true, false}) {
            SCOPED_TRACE("target '" + c.target.value_or("(none)") + "', form '" + c.form + "', " +
                         (given ? "with" : "without") + " a cell");
            const MOLECULE_TYPE& m = forms.at(c.form);
            // A copy taken before the call, since the routine must convert a working copy and
            // leave its input alone.
            const MOLECULE_TYPE before = m;
            const std::string& run = given ? c.with_cell : c.without_cell;
            ATOM_LIST_TYPE list;
            // Starts with two atoms, so leftovers from an earlier use would show up in the count
            // or in the storage check.
            Legacy_Allocate_Atom_List(2, list);  // emptied first
            Legacy_Clear_Molecule_Errors();
            if (c.target)
                Molecule_to_Atom_List(m, list, *c.target, given ? &cell : nullptr);
            else
                Molecule_to_Atom_List(m, list, std::nullopt, given ? &cell : nullptr);
            EXPECT_TRUE(Same_Molecule(m, before));
            // "cell" is a marker and not a key of conversions, so this case has to be dealt with
            // before the lookup below.
            if (run == "cell") {
                EXPECT_TRUE(mol_error);
                EXPECT_EQ(Message(), "You need the Cell_Type on this routine");
                Expect_Empty(list);
                continue;
            }
            EXPECT_FALSE(mol_error) << Message();
            // The expected coordinates come from running the named conversion on a copy. With the
            // same routine and input, the results can be compared exactly.
            MOLECULE_TYPE want = m;
            if (!run.empty()) {
                // at() throws on a name missing from the table, where operator[] would add an
                // empty function.
                conversions.at(run)(want, cell);
                ASSERT_FALSE(mol_error) << Message();
            }
            Expect_Atoms_Of(list, want);
        }
    }
}

TEST(MoleculeAtomLists, FieldsAndChemicalSymbols) {
    MOLECULE_TYPE m = Filled_Molecule(6);
    m.coord_kind = "F";
    // The element is the leading run of letters after any blanks, with the first in upper case and
    // the second in lower case: " cu2" gives "Cu" and "N1.5" gives "N".
    const std::vector<std::pair<std::string, std::string>> symbols = {
        {"FE3+", "Fe"}, {"O2-", "O"}, {"Cl", "Cl"}, {" cu2", "Cu"}, {"H", "H"}, {"N1.5", "N"}};
    for (std::size_t k = 0; k < symbols.size(); ++k) m.species(static_cast<int32_t>(k + 1)) = symbols[k].first;
    ATOM_LIST_TYPE list;
    Legacy_Clear_Molecule_Errors();
    // With no target the aim is fractional, and m is already in form "F", so no cell is needed and
    // m itself serves as the expected result.
    Molecule_to_Atom_List(m, list);
    ASSERT_FALSE(mol_error) << Message();
    Expect_Atoms_Of(list, m);
    for (std::size_t k = 0; k < symbols.size(); ++k) {
        const ATOM_TYPE& a = list.atoms(static_cast<int32_t>(k + 1));
        // Str() keeps the padding of the two-character field, so "O" is expected as "O" plus one
        // blank. Expected symbols must have one or two letters; a longer one would make the
        // unsigned subtraction wrap.
        EXPECT_EQ(a.chem_symb.Str(), std::string(symbols[k].second).append(2 - symbols[k].second.size(), ' '))
            << symbols[k].first;
        // The scattering symbol keeps the species text as given, charge included.
        EXPECT_EQ(a.sfac_symb, symbols[k].first);
    }
    // A value of each field by hand for one atom (seed 2 of Filled_Molecule).
    const ATOM_TYPE& a = list.atoms(2);
    // Written-out values check the field mapping independently of Expect_Atoms_Of. Multipliers and
    // codes differ between occupancy and B (6 and 52 against 4 and 42), so an exchange of the two
    // would be noticed.
    EXPECT_EQ(a.label, "Atom2");
    EXPECT_EQ(a.species_code, 12);
    EXPECT_EQ(a.x, (std::array<float, 3>{2.25f, 2.5f, 2.75f}));
    EXPECT_EQ(a.x_multiplier, (std::array<float, 3>{201, 202, 203}));
    EXPECT_EQ(a.x_code, (std::array<int32_t, 3>{61, 62, 63}));
    EXPECT_EQ(a.biso, 1.0f);
    EXPECT_EQ(a.biso_multiplier, 4.0f);
    EXPECT_EQ(a.biso_code, 42);
    EXPECT_EQ(a.occ, 0.25f);
    EXPECT_EQ(a.occ_multiplier, 6.0f);
    EXPECT_EQ(a.occ_code, 52);
    EXPECT_EQ(a.mult, 1);
    EXPECT_TRUE(a.active);
    // From here on the values are defaults of the initial atom, which the molecule does not
    // supply.
    EXPECT_EQ(a.wyck.Str(), ".");
    EXPECT_EQ(a.u_type.Str(), "none");
    EXPECT_EQ(a.th_type.Str(), "isotr");
    EXPECT_EQ(a.info.Trimmed(), "None");

    // No atoms: an empty list and no error, whatever the target and cell.
    const LEGACY_CELL_TYPE cell = Triclinic();
    for (const char* target : {"C", "F", "S", "Z", " "})
        for (const bool given : {false, true}) {
            // Form "C" with target "F" and no cell would give the cell message if there were
            // atoms; with none, the routine must finish before it asks for a cell.
            MOLECULE_TYPE empty;
            empty.coord_kind = "C";
            Legacy_Allocate_Atom_List(3, list);
            Molecule_to_Atom_List(empty, list, target, given ? &cell : nullptr);
            EXPECT_FALSE(mol_error) << target;
            Expect_Empty(list);
        }
    // A conversion that fails leaves its own message and an empty list.
    MOLECULE_TYPE unplaced = Placed_Cartesian();
    // The cell is given, so the failure comes from the conversion itself, which refuses a molecule
    // not placed in a crystal.
    unplaced.in_crystal = false;
    Molecule_to_Atom_List(unplaced, list, "F", &cell);
    EXPECT_TRUE(mol_error);
    EXPECT_EQ(Message(), "Error in Cartesian_to_Fractional: the input molecule haven't crystal information");
    Expect_Empty(list);
}

TEST(MoleculeAtomLists, MolecularCrystals) {
    const LEGACY_CELL_TYPE cell = Triclinic();
    MOLECULAR_CRYSTAL_TYPE crystal;
    Legacy_Reset_Molecular_Crystal(crystal, 2, 2);
    crystal.cell = cell;
    crystal.free_atoms(1).label = "Fr1";
    crystal.free_atoms(1).x = {0.1f, 0.2f, 0.3f};
    crystal.free_atoms(2).label = "Fr2";
    crystal.free_atoms(2).chem_symb = "Xe";
    MOLECULE_TYPE first = Filled_Molecule(3);  // Cartesian, placed, with a stored orientation
    crystal.molecules(1) = first;
    MOLECULE_TYPE second = Placed_Cartesian();
    // Not being in the crystal makes this molecule skipped without an error, yet its four places
    // still count.
    second.in_crystal = false;
    crystal.molecules(2) = second;

    ATOM_LIST_TYPE list;
    Legacy_Clear_Molecule_Errors();
    Molecular_Crystal_to_Atom_List(crystal, list);
    ASSERT_FALSE(mol_error) << Message();
    // 2 free atoms + 3 + 4 molecule atoms = 9, the skipped molecule included.
    ASSERT_EQ(list.num_atoms, 9);
    ASSERT_EQ(list.atoms.Size(), 9);
    Expect_Same_Atom(list.atoms(1), crystal.free_atoms(1));
    Expect_Same_Atom(list.atoms(2), crystal.free_atoms(2));
    MOLECULE_TYPE frac;
    // The reference for places 3 to 5: the molecule is made fractional first, so that listing it
    // needs no further conversion.
    Cartesian_to_Fractional(first, cell, &frac);
    ATOM_LIST_TYPE part;
    Molecule_to_Atom_List(frac, part);
    for (int32_t i = 1; i <= 3; ++i) Expect_Same_Atom(list.atoms(2 + i), part.atoms(i));
    // Places 6 to 9 belong to the skipped molecule and stay as initialised.
    for (int32_t p = 6; p <= 9; ++p) Expect_Same_Atom(list.atoms(p), Initial());

    // A flag left set before the call: the molecule is still converted and
    // the flag stays set.
    MOLECULAR_CRYSTAL_TYPE small;
    Legacy_Reset_Molecular_Crystal(small, 1, 1);
    small.cell = cell;
    small.free_atoms(1).label = "Fr1";
    small.molecules(1) = first;
    Legacy_Clear_Molecule_Errors();
    mol_error = true;
    mol_error_msg = "earlier failure";
    Molecular_Crystal_to_Atom_List(small, list);
    EXPECT_TRUE(mol_error);
    EXPECT_EQ(Message(), "earlier failure");
    // 1 free atom + 3 molecule atoms.
    ASSERT_EQ(list.num_atoms, 4);
    EXPECT_EQ(list.atoms(1).label, "Fr1");
    for (int32_t i = 1; i <= 3; ++i) EXPECT_EQ(list.atoms(1 + i).label, "Atom" + std::to_string(i));

    // A molecule whose conversion fails ends the list there: the later
    // molecule is not used and the places keep initial atoms.
    MOLECULAR_CRYSTAL_TYPE failing;
    Legacy_Reset_Molecular_Crystal(failing, 1, 3);
    failing.cell = cell;
    failing.molecules(1) = first;
    MOLECULE_TYPE four = Placed_Cartesian();
    Cartesian_to_Zmatrix(four);
    // Atom 4 now refers to an atom 9 in a molecule of four, which makes the conversion back from
    // the Z-matrix fail.
    four.conn_refs(2, 4) = 9;
    // Must be set, or the molecule would be skipped like the one above instead of failing.
    four.in_crystal = true;
    failing.molecules(2) = four;
    failing.molecules(3) = first;
    // Cleared after the molecule has been prepared, so that the message checked below comes from
    // the list routine.
    Legacy_Clear_Molecule_Errors();
    Molecular_Crystal_to_Atom_List(failing, list);
    EXPECT_TRUE(mol_error);
    // The text names the Cartesian routine although fractional coordinates are wanted, because the
    // Z-matrix goes through Cartesian coordinates on the way.
    EXPECT_EQ(Message(), "Error in Zmatrix_to_Cartesian: the connectivity is wrong for atom: Atom4");
    // 1 + 3 + 4 + 3 = 11: the size is fixed from all molecules before the failure and is not cut
    // back.
    ASSERT_EQ(list.num_atoms, 11);
    for (int32_t i = 1; i <= 3; ++i) EXPECT_EQ(list.atoms(1 + i).label, "Atom" + std::to_string(i));
    // Places 5 to 8 are those of the failing molecule and 9 to 11 those of the third, which would
    // have converted without trouble.
    for (int32_t p = 5; p <= 11; ++p) Expect_Same_Atom(list.atoms(p), Initial());

    // No free atoms and no molecules; counts above the arrays they count.
    MOLECULAR_CRYSTAL_TYPE empty;
    Legacy_Reset_Molecular_Crystal(empty);
    Legacy_Allocate_Atom_List(2, list);
    Molecular_Crystal_to_Atom_List(empty, list);
    Expect_Empty(list);
    // The counts now claim atoms and molecules whose arrays were never allocated. The result must
    // follow the arrays, so the list stays empty.
    empty.free_count = 5;
    empty.mol_count = 3;
    Molecular_Crystal_to_Atom_List(empty, list);
    Expect_Empty(list);
    // The flag is still set from the failing crystal and is shared by the whole process, so it is
    // reset for whatever test runs next.
    Legacy_Clear_Molecule_Errors();
}
