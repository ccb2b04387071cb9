// The lines of an integrated reflection: the Lorentz-corrected line of the
// ".col" file (".twn" for the twin), its note on ".ans", and the flag lines
// on ".flg", ".ans" (with their header) and the console.
#pragma once

#include <cstdint>
#include <string>

#include "programs/tarvo/tarvo_voxels.h"
#include "programs/tarvo/tarvo_vtlo_mod.h"

namespace vtlo {

// Flag lines written in this run (the count at the end of each flag line).
extern int32_t flag_line_count;

// The flag line of the numor: " ", I6, the 17 fields in printed order, 4X,
// I6 count (the count raised first).
std::string Flags_Line(const Refl_Flags& flags, int32_t numor);

// The header of the flag lines on ".ans" for the current count.
std::string Flags_Header();

// Raises the count and writes the flag line to ".flg", the header and the
// line to ".ans", and the line to standard output.
void Write_Flags_Line(const Refl_Flags& flags, int32_t numor);

// The reflection line after the Lorentz correction c = step sin(gamma)
// cos(nu) / divisor * factor, by hkl_format (1: two decimals, 2: four, else
// integer indices rounded to the nearest); the integer layout is skipped
// when the corrected intensity or deviation is no number. Then the ".ans"
// note and the flag lines. A value that is no number prints asterisks; an
// intensity too large for its field is written in the most precise form
// that fits.
void Write_Lorentz_Intensity(int32_t numor, float h, float k, float l, float intensity, float sigma, float nu,
                             float gamma, float temperature, Tarvo_File* unit, int32_t hkl_format, float omega,
                             float chi, float phi, float step, float divisor, float factor, const Refl_Flags& flags,
                             int32_t normal_beam);

}  // namespace vtlo
