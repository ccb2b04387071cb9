// Molecule and molecular-crystal records: resets and the module's error state.
#include "legacy/molecular_crystals/molecule_internal.h"
#include "legacy/molecular_crystals/vtlo_molecular_crystals.h"

namespace vtlo_legacy {

// Puts molecule and crystal records into a known starting state and holds the error pair that
// failing operations fill through Set_Error. Both resets assign a default-built record first, then
// size arrays only for counts above 0.
bool mol_error = false;
vtlo::Fixed_String mol_error_msg{150};

void Legacy_Clear_Molecule_Errors() {
    mol_error = false;
    mol_error_msg.Clear();
}

namespace molecule_detail {

// The latest call wins: when a step inside Fractional_to_Zmatrix_Run fails, the outer message
// replaces the step's own.
void Set_Error(std::string_view text) {
    mol_error = true;
    mol_error_msg = text;
}

}  // namespace molecule_detail

void Legacy_Reset_Molecule(MOLECULE_TYPE& molecule, std::optional<int32_t> atom_count) {
    // Also drops conn_set and euler_set, so neither flag can outlive the atoms or angles it
    // described.
    molecule = MOLECULE_TYPE{};
    if (!atom_count || *atom_count <= 0) return;
    const int32_t n = *atom_count;
    // natoms and every array below must share n, since loops over 1..natoms index them without
    // further checks.
    molecule.natoms = n;
    molecule.lab.Allocate(n);
    molecule.species.Allocate(n);
    molecule.z.Allocate(n);
    molecule.tags.Allocate(2, n);
    molecule.coord.Allocate(3, n);
    molecule.m_coord.Allocate(3, n);
    molecule.l_coord.Allocate(3, n);
    molecule.biso.Allocate(n);
    molecule.m_biso.Allocate(n);
    molecule.l_biso.Allocate(n);
    molecule.occ.Allocate(n);
    molecule.m_occ.Allocate(n);
    molecule.l_occ.Allocate(n);
    molecule.aux_count.Allocate(n);
    molecule.aux_list_a.Allocate(10, n);
    molecule.aux_list_b.Allocate(10, n);
    molecule.conn_refs.Allocate(3, n);
}

void Legacy_Reset_Molecular_Crystal(MOLECULAR_CRYSTAL_TYPE& crystal, std::optional<int32_t> free_atom_count,
                                    std::optional<int32_t> molecule_count) {
    crystal = MOLECULAR_CRYSTAL_TYPE{};
    // Must follow the assignment above, which would overwrite the space group's initial state.
    Legacy_Reset_SpaceGroup(crystal.space_group);
    if (molecule_count && *molecule_count > 0) {
        crystal.mol_count = *molecule_count;
        crystal.molecules.Allocate(*molecule_count);
    }
    if (free_atom_count && *free_atom_count > 0) {
        ATOM_TYPE initial;
        Legacy_Init_Atom(initial);
        crystal.free_count = *free_atom_count;
        crystal.free_atoms.Allocate(*free_atom_count, initial);
    }
}

}  // namespace vtlo_legacy
