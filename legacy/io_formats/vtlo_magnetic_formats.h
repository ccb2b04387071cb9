// Magnetic structures of the older structure-file module: the symmetry
// constraints of a magnetic moment at a site of a magnetic space group.
//
// Derive_Free_Parameters takes a real n x n matrix that projects onto an
// allowed subspace and a vector of that subspace. The eigenvectors of
// eigenvalue 1 (real part within 1e-6 of 1, imaginary part below 1e-6, in
// the solver's order) are the free parameters: count is their number k.
// - k = 1: the eigenvector is scaled so that its component of smallest
//   magnitude (at least 1e-6; the first of equal ones) is +1; value i is
//   e(i) times the vector's value there, multiplier i is e(i), and letter
//   i is "a" where |e(i)| exceeds 1e-6 (a vector perpendicular to the free
//   direction gives values 0 with the letters of the direction).
// - k >= 2: the eigenvectors are reduced (Gauss-Jordan, pivots taken
//   left to right) so that each has +1 at its own pivot component and 0
//   at the others; the j-th reduced vector is the j-th letter. A pivot
//   component takes its vector's letter and multiplier 1, another
//   component the letter of the first vector non-zero there with that
//   entry as multiplier, a component zero in every vector "0" and
//   multiplier 0. Values are the vector's where a letter is given.
// Letters are "a".."z" in the first character, "*" from the 27th on. When
// the eigen-solver fails, nothing is derived: count 0, letters "0",
// multipliers 0, values the vector as given. The matrix is overwritten
// with the solver's working values.
//
// Derive_Moment_Constraints treats one site. Codes whose magnitudes add up
// to less than 1e-6 mean nothing to derive: the call returns at once. The
// stabiliser is the caller's when order, operators and translations are
// all given (operator numbers outside 1..multiplicity are passed over),
// else it is searched (Legacy_Get_Stabilizer_2). A general position (order
// 1 or less) gets letters a, b, c and codes 10 |o + i| + 1 (o the counter
// on entry) and the counter o + 3, the moment kept. At a special position
// the msym_op rotations of the stabiliser are averaged; a null average or
// a grey group (magnetic_type 2) makes the moment and codes zero, the
// counter unchanged. Otherwise the moment is projected by the average and
// Derive_Free_Parameters gives k, letters, multipliers and values: the
// moment becomes the values, a component of letter L the integer code o +
// (place of L in the alphabet), its code sign(m) (10 |code| + |m|) where
// |m| exceeds 1e-6, else 0, and the counter o + k. A component tied to two
// parameters is coded with the first, and the listing says so. After a
// failure of the eigen-solver moment, codes and counter stay as they were.
// With a listing unit the derivation is written to it; a write that fails
// sets io_formats_error with " Error writing on unit " and the number and
// ends the listing. The error state is not cleared on entry.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "vtlo_arrays.h"
#include "vtlo_crystallographic_symmetry.h"
#include "vtlo_fixed_string.h"

namespace vtlo_legacy {

void Derive_Free_Parameters(int32_t n, vtlo::Vec_View<const float> vector, vtlo::Mat_View<double> matrix,
                            int32_t& count, vtlo::Vec_View<float> multipliers, vtlo::Fixed_String_Array& letters,
                            vtlo::Vec_View<float> values);

void Derive_Moment_Constraints(const Legacy_Tr& position, Legacy_Tr& moment, const MAGNETIC_SPACE_GROUP_TYPE& group,
                               int32_t& counter, Legacy_Tr& codes, std::optional<int32_t> stabiliser_order = std::nullopt,
                               std::optional<std::span<const int32_t>> stabiliser_ops = std::nullopt,
                               std::optional<vtlo::Mat_View<const float>> stabiliser_trans = std::nullopt,
                               std::optional<int32_t> listing = std::nullopt);

}  // namespace vtlo_legacy
