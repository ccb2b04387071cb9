// Molecules and molecular crystals turned into atom lists: each atom of a
// molecule, brought into the asked coordinate form, becomes an initial atom
// with the label, species, atomic number, coordinates, occupancy and B of the
// molecule's atom and their refinement codes and numbers.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "legacy/element_tables/vtlo_element_tables.h"
#include "legacy/molecular_crystals/molecule_internal.h"
#include "legacy/molecular_crystals/molecule_zmatrix_detail.h"
#include "legacy/molecular_crystals/vtlo_molecular_crystals.h"

namespace vtlo_legacy {

namespace {

using molecule_detail::Set_Error;

// Releases the array and resets the count together, so that num_atoms never describes atoms that
// are gone.
void Empty_List(ATOM_LIST_TYPE& list) {
    list.atoms.Deallocate();
    list.num_atoms = 0;
}

// The conversion of a molecule of code `from` into the form `to`, run on the
// working molecule in place; false with the module's message when it failed.
// needs_cell tells whether it cannot run without a cell; none means that the
// coordinates are taken as they are.
struct Conversion {
    bool none = true;
    bool needs_cell = false;
    // Null as long as none is true, so none has to be tested before the call. The functions stored
    // here capture nothing, which is what lets them convert to a plain pointer.
    bool (*run)(MOLECULE_TYPE&, const LEGACY_CELL_TYPE*) = nullptr;
};

// Picks the conversion by target and source letter, both compared in upper case only. For example,
// 'F' from 'Z' gives Zmatrix_to_Fractional_Run with needs_cell set, while 'C' from 'C' matches no
// branch and gives none.
Conversion Choose(char to, char from) {
    using namespace molecule_detail;
    switch (to) {
        case 'C':
            if (from == 'F')
                return {false, true, [](MOLECULE_TYPE& m, const LEGACY_CELL_TYPE* c) {
                            // The cell is dereferenced here without a test, as in the other
                            // entries with needs_cell set; the caller must have refused a null
                            // cell before running them.
                            return Fractional_to_Cartesian_Run(m, *c, nullptr);
                        }};
            if (from == 'S')
                return {false, false,
                        [](MOLECULE_TYPE& m, const LEGACY_CELL_TYPE*) { return Spherical_to_Cartesian_Run(m, nullptr); }};
            if (from == 'Z')
                return {false, false,
                        [](MOLECULE_TYPE& m, const LEGACY_CELL_TYPE*) { return Zmatrix_to_Cartesian_Run(m, nullptr); }};
            break;
        case 'F':
            if (from == 'C')
                return {false, true, [](MOLECULE_TYPE& m, const LEGACY_CELL_TYPE* c) {
                            return Cartesian_to_Fractional_Run(m, *c, nullptr);
                        }};
            if (from == 'S')
                return {false, true, [](MOLECULE_TYPE& m, const LEGACY_CELL_TYPE* c) {
                            return Spherical_to_Fractional_Run(m, *c, nullptr);
                        }};
            if (from == 'Z')
                return {false, true, [](MOLECULE_TYPE& m, const LEGACY_CELL_TYPE* c) {
                            return Zmatrix_to_Fractional_Run(m, *c, nullptr);
                        }};
            break;
        case 'S':
            if (from == 'C')
                return {false, false,
                        [](MOLECULE_TYPE& m, const LEGACY_CELL_TYPE*) { return Cartesian_to_Spherical_Run(m, nullptr); }};
            if (from == 'F')
                return {false, true, [](MOLECULE_TYPE& m, const LEGACY_CELL_TYPE* c) {
                            return Fractional_to_Spherical_Run(m, *c, nullptr);
                        }};
            if (from == 'Z')
                return {false, false,
                        [](MOLECULE_TYPE& m, const LEGACY_CELL_TYPE*) { return Zmatrix_to_Spherical_Run(m, nullptr); }};
            break;
        case 'Z':
            if (from == 'C')
                return {false, false, [](MOLECULE_TYPE& m, const LEGACY_CELL_TYPE* c) {
                            // The cell goes on as a pointer and may be null, so this entry does
                            // not ask for one, though a cell that was given is still handed over.
                            // The same holds for 'Z' from 'S'.
                            return Cartesian_to_Zmatrix_Run(m, nullptr, c, std::nullopt, std::nullopt);
                        }};
            if (from == 'F')
                return {false, true, [](MOLECULE_TYPE& m, const LEGACY_CELL_TYPE* c) {
                            return Fractional_to_Zmatrix_Run(m, *c, nullptr);
                        }};
            if (from == 'S')
                return {false, false, [](MOLECULE_TYPE& m, const LEGACY_CELL_TYPE* c) {
                            return Spherical_to_ZMatrix_Run(m, nullptr, c);
                        }};
            break;
        default:
            break;
    }
    // Reached when both forms are the same or when a letter is unknown; the default Conversion
    // then leaves the coordinates untouched.
    return {};
}

// The first character of the target text after its leading blanks; "F"
// without a text, a blank for an empty or blank one.
char Target_Form(std::optional<std::string_view> target) {
    if (!target) return 'F';
    const std::size_t first = target->find_first_not_of(' ');
    // The letter keeps its case, and a blank matches no target in Choose, so an empty text means
    // no conversion, whereas a missing one means fractional.
    return first == std::string_view::npos ? ' ' : (*target)[first];
}

// Atom i of the working molecule as an atom of the list (an initial atom).
void Fill_Atom(ATOM_TYPE& atom, const MOLECULE_TYPE& w, int32_t i) {
    atom.label = w.lab(i).View();
    atom.sfac_symb = w.species(i).View();
    // The chemical symbol is looked up from sfac_symb, so the species has to be assigned before
    // this call.
    Legacy_Get_Chem_Info(atom.sfac_symb.View(), atom.chem_symb);
    atom.active = true;
    atom.species_code = w.z(i);
    // No space group is consulted here, so the multiplicity is a plain 1 and not that of the site.
    atom.mult = 1;
    for (int32_t r = 1; r <= 3; ++r) {
        // The molecule's matrices count rows from 1, the atom's arrays from 0.
        const std::size_t k = static_cast<std::size_t>(r - 1);
        atom.x[k] = w.coord(r, i);
        // The s.u. of coordinates, occupancy and B are set to zero rather than left as they were;
        // nothing is taken from the molecule for them.
        atom.x_std[k] = 0.0f;
        atom.x_multiplier[k] = w.m_coord(r, i);
        atom.x_code[k] = w.l_coord(r, i);
    }
    atom.occ = w.occ(i);
    atom.occ_std = 0.0f;
    atom.occ_multiplier = w.m_occ(i);
    atom.occ_code = w.l_occ(i);
    atom.biso = w.biso(i);
    atom.biso_std = 0.0f;
    atom.biso_multiplier = w.m_biso(i);
    atom.biso_code = w.l_biso(i);
    atom.u_type = "none";
    // Marked isotropic, so the tensor fields of the atom are not set here and Aniso_Lines writes
    // no tensor line for it.
    atom.th_type = "isotr";
}

bool Allocate(int32_t n, ATOM_LIST_TYPE& list, std::string_view message) {
    int32_t status = 0;
    Legacy_Allocate_Atom_List(n, list, &status);
    // Success needs a zero status and an array of exactly n atoms, since the callers write to
    // entries 1 to n without further tests. On failure the list is emptied and the caller's
    // message set.
    if (status == 0 && list.atoms.Allocated() && list.atoms.Size() == n) return true;
    Empty_List(list);
    Set_Error(message);
    return false;
}

// Does the work for both public functions and tells by its result whether it failed. A molecule
// without atoms is a success with an empty list.
bool Molecule_to_Atom_List_Run(const MOLECULE_TYPE& molecule, ATOM_LIST_TYPE& list,
                               std::optional<std::string_view> target, const LEGACY_CELL_TYPE* cell) {
    // Emptied before any test, so that each early return leaves an empty list and not the atoms of
    // an earlier call.
    Empty_List(list);
    const int32_t n = molecule.natoms;
    if (n <= 0) return true;
    const char to = Target_Form(target);
    const std::string_view code = molecule.coord_kind.View();
    // A coord_kind that is not exactly one character long becomes a null character, which matches
    // no source form, so the coordinates are taken as they stand.
    const Conversion conversion = Choose(to, code.size() == 1 ? code[0] : '\0');
    // Tested before the conversion runs, because the entries of Choose that need a cell
    // dereference it. A conversion that is not needed asks for no cell.
    if (!conversion.none && conversion.needs_cell && !cell) {
        Set_Error("You need the Cell_Type on this routine");
        return false;
    }
    // The conversion rewrites its molecule in place, so it works on a copy and the caller's
    // molecule keeps its own coordinate form.
    MOLECULE_TYPE w = molecule;
    if (!conversion.none && !conversion.run(w, cell)) return false;
    if (!Allocate(w.natoms, list, "Error in Molecule_to_Atom_List: the atom list cannot be allocated")) return false;
    for (int32_t i = 1; i <= w.natoms; ++i) Fill_Atom(list.atoms(i), w, i);
    return true;
}

}  // namespace

void Molecule_to_Atom_List(const MOLECULE_TYPE& molecule, ATOM_LIST_TYPE& list,
                           std::optional<std::string_view> target, const LEGACY_CELL_TYPE* cell) {
    // The result is dropped; a caller learns of a failure from the module's error state.
    Molecule_to_Atom_List_Run(molecule, list, target, cell);
}

// Joins the free atoms and the molecules' atoms in one list. The total is counted first so that
// the list is allocated once, then the free atoms are copied, and then each placed molecule is
// converted to fractional coordinates and appended.
void Molecular_Crystal_to_Atom_List(const MOLECULAR_CRYSTAL_TYPE& crystal, ATOM_LIST_TYPE& list) {
    Empty_List(list);
    // Counts are taken no further than the arrays they describe.
    const int32_t free_count =
        crystal.free_atoms.Allocated() ? std::clamp(crystal.free_count, 0, crystal.free_atoms.Size()) : 0;
    const int32_t mol_count =
        crystal.molecules.Allocated() ? std::clamp(crystal.mol_count, 0, crystal.molecules.Size()) : 0;
    // Summed in 64 bits so that the sum itself cannot overflow: two molecules of 2000000000 atoms
    // give 4000000000, which the test against the int32_t limit below then refuses.
    int64_t total = free_count;
    for (int32_t k = 1; k <= mol_count; ++k) total += std::max(crystal.molecules(k).natoms, 0);
    if (total <= 0) return;
    constexpr std::string_view no_list = "Error in Molecular_Crystal_to_Atom_List: the atom list cannot be allocated";
    if (total > std::numeric_limits<int32_t>::max()) {
        Set_Error(no_list);
        return;
    }
    if (!Allocate(static_cast<int32_t>(total), list, no_list)) return;
    // Free atoms are copied whole and without conversion, so they keep their s.u. and thermal
    // parameters, unlike the atoms made by Fill_Atom.
    for (int32_t k = 1; k <= free_count; ++k) list.atoms(k) = crystal.free_atoms(k);
    // The next entry to fill, counted from 1. With two free atoms and placed molecules of three
    // and four atoms it goes from 3 to 6 to 10.
    int32_t next = free_count + 1;
    ATOM_LIST_TYPE part;
    for (int32_t k = 1; k <= mol_count; ++k) {
        const MOLECULE_TYPE& m = crystal.molecules(k);
        // Molecules not marked in_crystal add no atoms; Place_Molecule sets that mark once a frame
        // has fixed the centre and angles.
        if (m.natoms <= 0 || !m.in_crystal) continue;
        if (!Molecule_to_Atom_List_Run(m, part, "F", &crystal.cell)) break;
        // Never more than the entries left: with a total of 9 and next at 6, at most four atoms
        // are copied.
        const int32_t count = std::min(part.num_atoms, static_cast<int32_t>(total) - next + 1);
        for (int32_t i = 1; i <= count; ++i) list.atoms(next + i - 1) = part.atoms(i);
        next += count;
        Legacy_Free_Array(part);
    }
    // Also reached after a break, when the release at the end of the loop body was passed over.
    Empty_List(part);
}

}  // namespace vtlo_legacy
