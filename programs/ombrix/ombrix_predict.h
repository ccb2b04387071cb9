// Reflection prediction of Ombrix: the reflection list of each phase within
// the job's sin(theta)/lambda range, and for one scan every reflection,
// satellite and twin domain that falls on the detector during the scan,
// sorted by omega.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "programs/ombrix/ombrix_types.h"

namespace vtlo {

// The largest sin(theta)/lambda the instrument's wavelength reaches, 1/lambda;
// 0 when the instrument gives no wavelength (below 0.01) and each scan
// brings its own.
float Ombrix_Reach();
// The largest sin(theta)/lambda of the phase's list: the largest of srang,
// cut, where the instrument gives the wavelength, to the largest that a
// reflection of the list can have when it, or one of its satellites, reaches
// the detector in some twin domain (1/lambda for a phase whose domains all
// have the cell's metric, plus what its propagation vectors add). The
// reflections beyond it are never predicted, so cutting them changes no
// result; the list's size then no longer grows with srang.
float Ombrix_List_Limit(const OMBRIX_VTL_TYPE& vtl, const OMBRIX_PHASE_TYPE& phase);
// The most reflections a phase's list may be asked to hold (its estimate by
// Get_Max_Num_Refl) where the wavelength comes from each scan and nothing
// cuts the list: a job asking more stops before anything is listed.
inline constexpr int32_t Ombrix_Max_Listed = 10000000;
// Fills phases[0..nphases-1].reflections (main reflections only; the origin
// is never listed) up to Ombrix_List_Limit.
void generate_reflection_lists(const OMBRIX_VTL_TYPE& vtl, OMBRIX_PHASES& phases);
// The reflections of a scan that one motor's limits left out: on the
// detector within the scanned range, but with the motor's angle (gamma,
// omega, nu or 2theta) outside its limits by every turn. A reflection
// outside several limits is counted under the last of them, as the
// prediction's reason names it; one count a turn of the scan it lies in.
struct OMBRIX_LIMIT_COUNT {
    std::string motor;      // "gamma", "omega", "nu" or "2theta"
    float lo = 0, hi = 0;   // the motor's limits, degrees
    int64_t count = 0;
};
using OMBRIX_LIMIT_COUNTS = std::vector<OMBRIX_LIMIT_COUNT>;
// "12 reflections of scan sF outside the omega limits -180 to 180 of F.instr"
std::string limit_count_line(const OMBRIX_LIMIT_COUNT& c, std::string_view scan_code, std::string_view instrument_file);
// For an "omega" or "canne" scan predicts the list; otherwise sets
// Ombrix_Scan_Error "Scan type unknown, only omega scans can be treated."
// and leaves the list unchanged. srang_min: the job's smallest sin(theta)/lambda
// (0 makes the origin's satellites candidates). left_out, when given,
// receives the counts of the limits that left reflections out.
void compute_scan_reflections(NEXUS_TYPE& scan, const OMBRIX_PHASES& phases, int32_t nphases, float stl_limit,
                              OMBRIX_REFLIST& list, float srang_min = 0.0f, OMBRIX_LIMIT_COUNTS* left_out = nullptr);
// The prediction itself; adds the omega offset to scan.scan_start. A
// predicted omega (in (-180, 180] as Normal_Beam_Angles answers it) belongs
// to the scan when one of its turns lies within the scanned range widened by
// 0.5 degree; the reflection takes that turn's omega and its frame follows
// from it, and a scan longer than a turn holds one record a turn it covers.
// Motor limits are met modulo 360 likewise.
void predict_reflections(NEXUS_TYPE& scan, const OMBRIX_PHASES& phases, int32_t nphases, float stl_limit,
                         OMBRIX_REFLIST& list, float srang_min = 0.0f, OMBRIX_LIMIT_COUNTS* left_out = nullptr);
// Sets reason to "Outside <name> limits" when a motor of Current_Instrm named
// name (trimmed, lower-cased) limits value out: when no turn of value lies
// within the motor's limits. Answers the position of the last motor that
// does (0-based, in the instrument's order), -1 when none. The prediction
// calls it for gamma, omega, nu and 2theta of each candidate within its
// scan.
int32_t limit_message(std::string_view name, float value, std::string& reason);

}  // namespace vtlo
