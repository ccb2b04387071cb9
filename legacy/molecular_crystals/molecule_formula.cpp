// Chemical formulas and formula weights of atom lists, molecular crystals and
// molecules: elements counted against the element table, written in the
// table's record order with their counts.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "legacy/element_tables/vtlo_element_tables.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/molecular_crystals/vtlo_molecular_crystals.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

// Counts per table record and whether this call loaded the table.
class Formula_Counter {
public:
    Formula_Counter() {
        loaded_here_ = !Chem_Elements.Allocated();
        Legacy_Set_Chem_Tables();
    }

    // One atom of the two-character symbol (upper-cased here); a symbol of no
    // record is left out.
    void Count(std::string_view symbol) {
        const vtlo::Fixed_String upper(2, Legacy_Upper_Case(vtlo::Fixed_String(2, symbol).View()));
        for (int32_t k = 1; k <= Num_Chem_Info; ++k) {
            if (Chem_Elements(static_cast<std::size_t>(k)).Symbol.View() == upper.View()) {
                ++counts_[static_cast<std::size_t>(k - 1)];
                return;
            }
        }
    }

    // The formula into the caller's text and the weight; the table released
    // when this call loaded it.
    void Finish(vtlo::Fixed_String& formula, float* weight) {
        float sum = 0.0f;
        for (int32_t k = 1; k <= Num_Chem_Info; ++k) {
            const int32_t count = counts_[static_cast<std::size_t>(k - 1)];
            if (count <= 0) continue;
            const CHEM_ELEMENT_TYPE& record = Chem_Elements(static_cast<std::size_t>(k));
            std::string symbol = record.Symbol.Str();
            symbol[1] = Legacy_Lower_Case(symbol.substr(1, 1))[0];
            const std::string field = vtlo::Adjust_Left(vtlo::Fmt("(i5)", count));
            formula = std::string(formula.Trimmed()) + std::string(vtlo::Trim_Right(symbol)) + field;
            sum += static_cast<float>(count) * record.Atomic_Weight;
        }
        if (loaded_here_) Legacy_Free_Chem_Tables();
        if (weight) *weight = sum;
    }

private:
    std::array<int32_t, Num_Chem_Info> counts_{};
    bool loaded_here_ = false;
};

// The chemical symbol of a molecule atom's species.
std::string Species_Symbol(const vtlo::Fixed_String& species) {
    vtlo::Fixed_String symbol(2);
    Legacy_Get_Chem_Info(species.View(), symbol);
    return symbol.Str();
}

void Empty_Result(vtlo::Fixed_String& formula, float* weight) {
    formula.Clear();
    if (weight) *weight = 0.0f;
}

}  // namespace

void Formula_of_Atom_List(const ATOM_LIST_TYPE& list, vtlo::Fixed_String& formula, float* weight) {
    Empty_Result(formula, weight);
    const int32_t n = list.atoms.Allocated() ? std::min(list.num_atoms, list.atoms.Size()) : 0;
    if (n <= 0) return;
    Formula_Counter counter;
    for (int32_t i = 1; i <= n; ++i) counter.Count(list.atoms(i).chem_symb.View());
    counter.Finish(formula, weight);
}

void Formula_of_Molecule(const MOLECULE_TYPE& molecule, vtlo::Fixed_String& formula, float* weight) {
    Empty_Result(formula, weight);
    const int32_t n = molecule.species.Allocated() ? std::min(molecule.natoms, molecule.species.Size()) : 0;
    if (n <= 0) return;
    Formula_Counter counter;
    for (int32_t i = 1; i <= n; ++i) counter.Count(Species_Symbol(molecule.species(i)));
    counter.Finish(formula, weight);
}

void Formula_of_Molecular_Crystal(const MOLECULAR_CRYSTAL_TYPE& crystal, vtlo::Fixed_String& formula,
                                  float* weight) {
    Empty_Result(formula, weight);
    if (crystal.free_count <= 0 && crystal.mol_count <= 0) return;
    Formula_Counter counter;
    const int32_t n_free = crystal.free_atoms.Allocated() ? std::min(crystal.free_count, crystal.free_atoms.Size()) : 0;
    for (int32_t i = 1; i <= n_free; ++i) counter.Count(crystal.free_atoms(i).chem_symb.View());
    const int32_t n_mol = crystal.molecules.Allocated() ? std::min(crystal.mol_count, crystal.molecules.Size()) : 0;
    for (int32_t j = 1; j <= n_mol; ++j) {
        const MOLECULE_TYPE& molecule = crystal.molecules(j);
        const int32_t n = molecule.species.Allocated() ? std::min(molecule.natoms, molecule.species.Size()) : 0;
        for (int32_t i = 1; i <= n; ++i) counter.Count(Species_Symbol(molecule.species(i)));
    }
    counter.Finish(formula, weight);
}

}  // namespace vtlo_legacy
