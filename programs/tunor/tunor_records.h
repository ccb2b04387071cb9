// Tunor's program-wide records and its state vector: the run's error state,
// the job file in memory, the geometry and counts of the job, the phases and
// the observed reflections, the working UB matrices and the calculated
// spots, the least-squares state vector and conditions of the fit, and the
// screen-and-log output of the run.
//
// Reals are float (lengths in angstrom or millimetres, angles in degrees
// unless a field says radians), integers int32_t. One instance of each
// record per run; only the thread of the run touches them.
//
// State vector (n_par entries, codes 0 or 1, never tied): "wave",
// "offset_x", "offset_y", "offset_z", "offset_ome", "offset_chi", then per
// phase p its cell "a_p" ... "gamma_p", per propagation vector k the
// components "kv_c_k_p", per twin t the orienting angles "phix_t_p",
// "phiy_t_p", "phiz_t_p" (degrees).
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "runtime/vtlo_arrays.h"

#include "foundation/vtlo_strings.h"
#include "optimization/vtlo_optimization_lsq.h"
#include "reflections/vtlo_metrics.h"

namespace vtlo {

inline constexpr int32_t Tunor_Max_Phases = 5;
inline constexpr int32_t Tunor_Max_Kv = 3;
inline constexpr int32_t Tunor_Max_Twins = 6;

// The run's error state: ierr > 0 when a step failed, msg says why.
struct Tunor_Error_Type {
    int32_t ierr = 0;
    std::string msg;
    void set(std::string text, int32_t code = 1) {
        ierr = code;
        msg = std::move(text);
    }
};
extern Tunor_Error_Type Tunor_Error;

struct Tunor_Phase {
    int32_t nkv = 0;     // propagation vectors (0..3)
    int32_t ntwin = 0;   // twin domains (1..6)
    int32_t nind = 3;    // indices per reflection: nkv + 3
    bool ub_given = false;
    std::array<float, 6> cell{};                              // a, b, c, alpha, beta, gamma
    std::array<std::array<float, Tunor_Max_Twins>, 3> ang{};  // ang[r][t]: phix, phiy, phiz of twin t (radians)
    std::array<Vec3, Tunor_Max_Kv> kv{};                      // kv[j]: propagation vector j
    std::array<Mat3, Tunor_Max_Twins> ub{};                   // UB of each twin
};

struct Tunor_Reflection {
    int32_t phase = 1, twin = 1;
    std::array<int32_t, 6> hkl{};  // h, k, l, one index per propagation vector
    float x = 0, z = 0;            // observed spot on the detector (mm)
    std::array<float, 4> ang{};    // 4c: gamma, omega, chi, phi; nb: gamma, omega, nu
};

extern FILE_TYPE Tunor_Job_Text;
extern std::array<Tunor_Phase, Tunor_Max_Phases> Tunor_Phases;
extern std::vector<Tunor_Reflection> Tunor_Reflections;  // sized to the file
extern std::string Tunor_Geom;                           // "4c" or "nb"
extern int32_t Tunor_Nang, Tunor_Nphases, Tunor_Nref;
extern std::string Tunor_Instrument_File, Tunor_Reflection_File;
// Working UB of twin t of phase p: Tunor_Twin_UB[p-1][t-1].
extern std::array<std::array<Mat3, Tunor_Max_Twins>, Tunor_Max_Phases> Tunor_Twin_UB;
// Calculated x, z (mm) and omega (degrees) of every reflection.
extern std::vector<std::array<float, 3>> Tunor_Spot_Calc;
// Reflections whose setting angles could not be computed at the last prediction.
extern int32_t Tunor_Unreachable;

// Start values given in the job file for entries 1..6 (WAVE, OFFSET_X,
// OFFSET_Y, OFFSET_Z, OFFSET_OME, OFFSET_CHI); they replace the instrument's.
extern std::array<bool, 6> Tunor_Job_Given;
extern std::array<float, 6> Tunor_Job_Value;

extern LM_State_Vector Tunor_State;
extern LM_Conditions Tunor_Cond;
extern int32_t Tunor_Npar;  // Tunor's copy of the parameter count

// Resets every record to its start (tests run several jobs in one process).
void Reset_Tunor_Records();

// ---- State vector ----
// Names and parameter count from the phases; all codes 0.
void Set_State_Vector_Names();
// Start values from Current_Instrm and the phases (angles to degrees).
void Fill_State_Vector();
// Entries 1..6 into Current_Instrm (wavelength, detector offsets, omega and
// chi offsets: the angular offsets of motors 2 and 5).
void State_To_Instrument();
// value(i) = x(j) for the j-th entry with a non-zero code.
void Unpack_Free(Vec_View<const float> x);

// ---- Threads of the loops over the reflections ----
// The predictions, the residuals and the rows of the reflection listing are
// computed reflection by reflection, each into its own slot, on a team of
// OpenMP threads (runtime/vtlo_threads.h); every record is the same for any
// number of threads. A run's regions follow one another at once (one for
// every evaluation of the cost or Jacobian, the driver's work between them
// a few milliseconds at most), so the team's fixed cost, the spell its idle
// threads spin after the last region, falls once on the whole series: the
// run opens a series with the least work it will have and the work that
// follows its every region (Set_Tunor_Series; 0 ends it), and every region
// of the series gets the team of the series' work as far as it is known,
// the larger of that least work and the work of the regions so far plus the
// work that follows, and no more threads than the cores other work left
// idle as the series opened (the processors less the 1-minute load average,
// read once), unless OMP_DYNAMIC says how OpenMP is to adjust its teams.
// Outside a series a region is judged by its own work.
void Set_Tunor_Series(double least_ns, double tail_ns);
// The team of one region: its iterations (the team has no more threads than
// it has iterations) and its work in nanoseconds of one thread.
int Tunor_Team(int64_t iterations, double region_work_ns);
// Reflections a thread takes at a time in those regions.
inline constexpr int Tunor_Chunk = 256;

// ---- Output of the run: the screen, and the log once it is open ----
extern std::ofstream Tunor_Log;
// Writes text to the screen and to the log (when open), as it stands.
void Both(const std::string& text);

}  // namespace vtlo
