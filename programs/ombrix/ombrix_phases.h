// Crystal file of Ombrix: the phase blocks (phase ... end_phase) with their
// UB matrices per twin domain, generator line, k-vectors and q-coefficient
// sets; the cell of each phase and its propagation vectors; the phase block
// of the log. Failures set Ombrix_Program_Error.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "foundation/vtlo_strings.h"
#include "programs/ombrix/ombrix_types.h"

namespace vtlo {

// The crystal file as read into memory by get_phase.
extern FILE_TYPE Ombrix_Crystal_File;

// Finds the crystal_file line of Ombrix_Job_File, reads the file and its
// phases; nphases in and out.
void get_phase(int32_t& nphases, OMBRIX_PHASES& phases);
// Reads every phase block of Ombrix_Crystal_File. A line beyond a limit of
// the phases (a fourth phase, a seventh ubmat or kvec, a thirteenth qcoeff)
// is not read, and the notice of the limit names it; the limits reached
// with no line dropped give no notice.
void read_phase(int32_t& nphases, OMBRIX_PHASES& phases);
// One qcoeff line: nk integers into coeff; false on a read error.
bool get_coeff(int32_t line_index, int32_t nk, std::vector<int32_t>& coeff);
// q is equivalent to -q: 2q is a reciprocal-lattice vector of the group's
// lattice (Is_Kvec_Equiv_Minus_In_Group: the lattice letter where it names
// the group's centring translations, else the translations themselves). No
// group: only integral 2q.
bool kvec_equiv_minus(const Vec3& q, const SPG_TYPE* spg);
// Tolerances of Ombrix_Cell_Misfit: lengths relative, angles in degrees.
inline constexpr double Ombrix_Cell_Length_Tolerance = 0.01;
inline constexpr double Ombrix_Cell_Angle_Tolerance = 0.5;
// Whether the cell has the metric the group's lattice asks: every rotation W
// of the group (the first three rows and columns of each operator) must map
// the cell onto itself, W' G W = G for the direct metric G, within 1 % in
// each length and 0.5 degrees in each angle (so a = b = c and right angles
// for a cubic group, a = b and gamma = 120 for a hexagonal setting, in the
// group's own setting). "" when it has; else the first operator that does
// not keep the cell, as its symbol.
std::string Ombrix_Cell_Misfit(const CELL_G_TYPE& cell, const SPG_TYPE& spg);
// The phase block of the log for phases 1..nphases.
void write_phase_info(std::ostream& out, const OMBRIX_PHASES& phases, int32_t nphases);

}  // namespace vtlo
