// Helpers shared by the sources of the molecular-crystal module.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "vtlo_molecular_crystals.h"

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

}  // namespace vtlo_legacy::molecule_detail
