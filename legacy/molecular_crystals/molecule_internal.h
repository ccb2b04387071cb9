// Helpers shared by the sources of the molecular-crystal module.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "legacy/molecular_crystals/vtlo_molecular_crystals.h"

namespace vtlo_legacy::molecule_detail {

// mol_error true and mol_error_msg the text, cut or padded to 150.
void Set_Error(std::string_view text);

// Fix_Reference and Fix_Orient_Cartesian with their outcome returned (true on
// success), so that a caller judges the step by its own result.
bool Fix_Reference_Run(MOLECULE_TYPE& molecule, MOLECULE_TYPE* output, std::optional<int32_t> origin_atom,
                       std::optional<int32_t> x_axis_atom, std::optional<int32_t> xy_plane_atom);
bool Fix_Orient_Run(MOLECULE_TYPE& molecule, MOLECULE_TYPE* output, std::optional<int32_t> origin_atom,
                    std::optional<int32_t> x_axis_atom, std::optional<int32_t> xy_plane_atom,
                    Legacy_Mol_Mat3* axes_matrix);

// The frame shared by every conversion: Begin_Conversion empties a given
// output (an output that is the molecule itself means in place) and checks
// the code and the atom count, setting the matching message on failure;
// Store_Conversion moves the working molecule into the output or the input.
bool Begin_Conversion(const MOLECULE_TYPE& molecule, MOLECULE_TYPE*& output, std::string_view code,
                      std::string_view wrong_code, std::string_view no_atoms);
void Store_Conversion(MOLECULE_TYPE& molecule, MOLECULE_TYPE* output, MOLECULE_TYPE& work);

// The conversions between the Cartesian, fractional and spherical forms with
// their outcome returned (true on success).
bool Cartesian_to_Fractional_Run(MOLECULE_TYPE& molecule, const LEGACY_CELL_TYPE& cell, MOLECULE_TYPE* output);
bool Fractional_to_Cartesian_Run(MOLECULE_TYPE& molecule, const LEGACY_CELL_TYPE& cell, MOLECULE_TYPE* output);
bool Cartesian_to_Spherical_Run(MOLECULE_TYPE& molecule, MOLECULE_TYPE* output);
bool Spherical_to_Cartesian_Run(MOLECULE_TYPE& molecule, MOLECULE_TYPE* output);
bool Fractional_to_Spherical_Run(MOLECULE_TYPE& molecule, const LEGACY_CELL_TYPE& cell, MOLECULE_TYPE* output);
bool Spherical_to_Fractional_Run(MOLECULE_TYPE& molecule, const LEGACY_CELL_TYPE& cell, MOLECULE_TYPE* output);

}  // namespace vtlo_legacy::molecule_detail
