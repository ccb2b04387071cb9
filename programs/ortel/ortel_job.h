// Ortel: the job reader. A job is a title line holding an instrument or
// geometry code, then lines of free-format numbers whose meaning follows
// from their position and the geometry: options, detector (area
// geometries), wavelength, zero offsets, cell; then the reflection source and
// the reflections; then the choice of the two orienting reflections.
//
// Every message about the job goes to the listing and then to the screen; a
// data error ends with " STOP : @@@ FATAL ERROR IN DATA @@@  !!" and
// rejects the job (reject = 1). An end of file where a line must be, and an
// IPSD or IORD out of range, stop the run (Ortel_Stop, status 1). A header
// line holding more numbers than its place takes for the geometry (option
// line 9 or 10, detector line at most 9, wavelength line 2, zero line 6 or
// 10, cell line 12: a line of another geometry, or one that took a value of
// the next) is such a data error, after the line " @@@ ERROR @@@ The option
// line of j.dat holds 10 numbers, where geometry f2d-4c takes 9 :" and the
// line as read; fewer numbers read the missing ones as 0, as ever.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "programs/ortel/ortel_state.h"

namespace vtlo {

// Reads one line of numbers from channel 2 (job) or 3 (reflection file).
// Tabs become blanks, the text after "!", "#", "//" is cut, the rest moved
// left. status: 0 success, -1 end of data (end of file, blank or comment
// line), p > 0 error at column p of the cut line (a character that is not
// one of " 0123456789.+-", or the last column when a word is not a number
// of the form [+-](digits[.digits] | digits. | .digits)); the error prints
// three lines on the screen and the listing. count is the number of words;
// the first `expected` values are zeroed first, at most 15 are stored.
void Read_Free_Numbers(Ortel_Job& s, int32_t channel, int32_t expected, std::array<float, 15>& values,
                       int32_t& count, int32_t& status);

// Copy of a text with A-Z replaced by a-z.
std::string Lower_Case_Copy(const std::string& text);

// The listing's name: the job file's name up to and including its last "."
// (searched in the whole name), followed by ext ("lpt", "hkl").
std::string Ortel_Sibling_Name(const std::string& job_file, const std::string& ext);

// Truncation toward zero of a value read as an integer option (clamped to
// the int32 range; a non-number gives 0).
int32_t Ortel_Trunc(float v);

// Reads the whole job; sets reject to 1 when it must not be refined.
void Read_Job(Ortel_Job& s, int32_t& reject);

// Reads the reflection-source line and opens the reflection file; status 0
// or 3 (missing or unreadable file).
void Read_Hkl_File(Ortel_Job& s, int32_t& status);

// The orienting-pair search over the first n reflections: third[i] is the
// third observed angle (rad) of reflection i+1. pair[0] non-zero on entry
// asks for the first acceptable pair. chan_status: in the channel of the
// printout, out 0 when a pair was chosen, 1 when none. angle: of the chosen
// pair, or the largest met (radians).
void Search_Orienting_Pair(Ortel_Job& s, const std::vector<float>& third, int32_t n, float anmi_deg,
                           std::array<int32_t, 2>& pair, float& angle, int32_t& chan_status);

// Observed scattering vectors of the orienting pair, into u (u1, u2).
void Orienting_Vectors_Area(Ortel_Job& s, std::array<float, 6>& u);
void Orienting_Vectors_Point(Ortel_Job& s, std::array<float, 6>& u);

// Checks on the header values that later steps divide by (DS0, wavelength,
// cell); false with the message written.
bool Ortel_Cell_Valid(const std::array<float, 6>& cell);

}  // namespace vtlo
