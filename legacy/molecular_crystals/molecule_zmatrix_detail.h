// Connectivity and the Z-matrix conversions with their outcome returned (true
// on success), so that a caller judges each step by its own result and not by
// an error flag an earlier call may have left set.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "legacy/molecular_crystals/vtlo_molecular_crystals.h"

namespace vtlo_legacy::molecule_detail {

// The pairs (i, j), i < j, that Connectivity counts as bonded, in the order
// of i, then j.
std::vector<std::pair<int32_t, int32_t>> Bonded_Pairs(const MOLECULE_TYPE& molecule, std::optional<float> min_distance,
                                                      std::optional<float> max_distance);

bool Connectivity_Run(MOLECULE_TYPE& molecule, std::optional<float> min_distance, std::optional<float> max_distance);

bool Zmatrix_to_Cartesian_Run(MOLECULE_TYPE& molecule, MOLECULE_TYPE* output);
bool Cartesian_to_Zmatrix_Run(MOLECULE_TYPE& molecule, MOLECULE_TYPE* output, const LEGACY_CELL_TYPE* cell,
                              std::optional<float> min_distance, std::optional<float> max_distance);
bool Fractional_to_Zmatrix_Run(MOLECULE_TYPE& molecule, const LEGACY_CELL_TYPE& cell, MOLECULE_TYPE* output);
bool Spherical_to_ZMatrix_Run(MOLECULE_TYPE& molecule, MOLECULE_TYPE* output, const LEGACY_CELL_TYPE* cell);
bool Zmatrix_to_Fractional_Run(MOLECULE_TYPE& molecule, const LEGACY_CELL_TYPE& cell, MOLECULE_TYPE* output);
bool Zmatrix_to_Spherical_Run(MOLECULE_TYPE& molecule, MOLECULE_TYPE* output);

// A torsion within 0.001 of -180 as 180, every other one as it is.
float Fold_Zmatrix_Torsion(float tau);

}  // namespace vtlo_legacy::molecule_detail
