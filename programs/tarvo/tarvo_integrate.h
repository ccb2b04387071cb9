// The work of a Tarvo run on one numor, after it is loaded: the processing
// indices and the calculated centre, the matrices that turn an index change
// into angle and detector changes, the twin class, the region of the IJK
// window in work_counts with its domain marks in voxel_class and its
// normalisation; the omega profile with the strong test; the ellipsoid of a
// strong peak or the library model of a weak one; the integration and its
// output lines; the refinement sums and the library update of a strong
// peak.
//
// Coordinates: a voxel is (c1, c2, f), first detector coordinate (rows),
// second (columns) and frame, counted from 1 as in the numor; the region
// holds the window, region position = detector position - i_first + 1 (and
// likewise for columns and frames). Centres C (calculated) and O (observed)
// are detector coordinates. Pixel size P1 = row_pixel_size belongs to the
// first coordinate, P2 = col_pixel_size to the second.
//
// Every step writes its listing lines as it goes and returns false when the
// numor ends there; nothing here stops the run. The run state (library,
// refinement sums, wavelength, the flags of the run) is passed in.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "programs/tarvo/tarvo_library.h"
#include "programs/tarvo/tarvo_voxels.h"
#include "programs/tarvo/tarvo_vtlo_mod.h"

namespace vtlo {

using Vec3f = std::array<float, 3>;

// A loaded numor as the run reads it.
struct Tarvo_Numor {
    int32_t numor = 0;
    int32_t geometry = 0;   // 2 or -2: normal beam
    int32_t scan_code = 0;  // 2, 18: omega-type scans; 4: phi scans
    Vec3f hkl{};
    std::array<float, 5> angles{};  // phi, chi (nu in normal beam), omega, 2theta, psi
    Tarvo_Mat3 ub{};                // ub[i][j]: row i + 1, column j + 1
    float step = 0.0f;
    float wave = 0.0f;
    float coupling = 0.0f;
    float reg_temp = 0.0f;
    float sample_temp = 0.0f;
    int32_t nframes = 0;
    // Per frame f (index f - 1): counting time, monitor, 2theta and the
    // scanned angle.
    std::vector<float> time, monitor, gamma, scan;
    // The counts (row, column, frame), at least det_rows x det_cols x nframes.
    const Tarvo_Stack<float>* counts = nullptr;
};

// The refinement sums of a run, kept in double.
struct Refinement_Sums {
    std::array<std::array<double, 12>, 12> G{};  // upper triangle used
    std::array<double, 12> r{};
    double Q = 0.0;       // sum of squared angle differences since the last solution
    int32_t w = 0;        // strong reflections since the last solution
    int32_t last_numor = 0;
    int32_t normal_beam = 0;  // switch of the last strong reflection
};

// Adds one strong reflection: (dG, dW, dN) observed minus calculated angles
// in radians, hp its indices, D its matrix (coupling-corrected).
void Accumulate_Refinement(Refinement_Sums& s, const std::array<double, 3>& d, const Vec3f& hp,
                           const std::array<std::array<double, 3>, 3>& D);

// Writes a solution from copies of G and r (the sums keep accumulating);
// false when the system is singular (Write_UB_Offsets printed why).
bool Write_Refinement(const Refinement_Sums& s);

// The nudged test before each numor (REF >= 0 and w > max(REF - 1, 12)).
void Nudged_Refinement(Refinement_Sums& s);

// The end-of-run solution or warning (REF < 0).
void End_Refinement(Refinement_Sums& s);

// The routines of a numor that other modules provide; an empty one is not
// called.
struct Tarvo_Numor_Hooks {
    // Flatten_Two_Theta_Background(gamma', nu', calculated centre, coupling, step)
    std::function<void(float, float, const Vec3f&, float, float)> flatten;
    // Print_Frame(lower, upper)
    std::function<void(const std::array<int32_t, 3>&, const std::array<int32_t, 3>&)> print_frame;
    // Print_Omega_Scan(P, sigma, B, upper, lower)
    std::function<void(const std::vector<float>&, const std::vector<float>&, const std::vector<float>&,
                       const std::array<int32_t, 3>&, const std::array<int32_t, 3>&)>
        print_omega_scan;
    // Print_Count_Map(unit)
    std::function<void(Tarvo_File*)> print_count_map;
    // Write_Ellipses_2D(numor, hp, A, centre (second, first, frame), factors)
    std::function<void(int32_t, const Vec3f&, const Tarvo_Mat3&, const Vec3f&, const Vec3f&)> write_ellipses;
};

// What lasts from numor to numor.
struct Tarvo_Run_State {
    Tarvo_Library library;
    // every record the run offered the library, in turn (also those a full
    // library refused): what it learnt, which its commit takes into the
    // library as other runs may have left it meanwhile
    std::vector<Library_Record> learnt;
    Refinement_Sums sums;
    bool have_twin = false;
    Tarvo_Mat3 twin_M{};   // (twin UB)^-1 x (processing UB)
    Tarvo_File* debug = nullptr;  // "debug.inf"
    Tarvo_File* ell = nullptr;    // <code>.ell
    bool f7 = false, f8 = false;
    // the numor whose wavelength the run takes where the configuration gives
    // no WAV (said once, as it is taken); 0: the WAV's, or none taken yet
    int32_t wave_numor = 0;
    Tarvo_Numor_Hooks hooks;
};

// The values of one numor, kept for its later steps.
struct Numor_Work {
    Vec3f hp{}, dh{};
    float phi = 0, chi = 0, omega = 0, gamma = 0, nu = 0;
    bool nb = false;
    float temperature = 0;
    float step = 0, wave = 0;
    // degrees of 2theta per degree of the scanned angle: measured over the
    // frames 1 to last, or the numor's recorded factor where the two differ
    // by more than 0.05
    float coupling = 0;
    int32_t first = 1, last = 1;  // frame range of the region
    int32_t R1 = 0, R2 = 0, W = 0;  // region size
    float C1 = 0, C2 = 0, CF = 0;
    float gammap = 0, omegap = 0, nup = 0;
    std::array<std::array<double, 3>, 3> D{}, N{};
    int32_t n_vectors = 3;
    std::array<Vec3f, 6> vectors{}, displacements{};
    int32_t twin_class = 1;
    Vec3f twin_hkl{}, twin_disp{};
    float twin_q = 0;
    float VS = 0;
    std::vector<float> factor;  // normalisation factor per region frame
    float scale = 1;            // output scale factor
    // Profile.
    std::vector<double> S;
    std::vector<int32_t> n;
    double Cmax = 0;
    int32_t a = 1, b = 1, Np = 1, np = 0, nb_frames = 0;
    double B = 0, Ia = 0, sa = 0, Bp = 0, sBp = 0, R = 0;
    // Model.
    bool strong = false;   // modelled as strong
    bool observed = false; // an observed centre was determined
    float O1 = 0, O2 = 0, OF = 0;
    Vec3f m{};              // observed centre in region positions
    double fill = 0;        // filling fraction (0 for weak)
    Tarvo_Mat3 A{};         // standard ellipsoid
    float core_fraction = 0, core_sigma = 0;
    std::string qev;        // the .qev line, when built
    Refl_Flags flags{};
};

// 12 steps of the run on a numor, each false when the numor ends there.
// Geometry, domain marks and normalisation: fills w, work_counts (region,
// normalised) and voxel_class (0 domain, 4 excluded).
bool Numor_Geometry(const Tarvo_Numor& num, Tarvo_Run_State& st, Numor_Work& w);
// Profile, strong test and centre test (F1, F17).
bool Omega_Profile(const Tarvo_Numor& num, Tarvo_Run_State& st, Numor_Work& w);
// The ellipsoid of a strong candidate; false when the numor ends; w.strong
// false when it is relegated.
bool Strong_Ellipsoid(const Tarvo_Numor& num, Tarvo_Run_State& st, Numor_Work& w);
// The library model of a weak reflection; false when the numor ends.
bool Weak_Model(const Tarvo_Numor& num, Tarvo_Run_State& st, Numor_Work& w);
// Integration, output lines, refinement sums and library update.
bool Integrate_Reflection(const Tarvo_Numor& num, Tarvo_Run_State& st, Numor_Work& w);

// The whole work on a loaded numor (the flags of the run set in w.flags).
// True when the numor was used: its reflection was classified strong or weak
// (false: it was skipped with its line, by the geometry, the window, the
// normalisation or the calculated centre).
bool Process_Numor(const Tarvo_Numor& num, Tarvo_Run_State& st, Numor_Work& w);

// Writes the reflection with the approximate intensity of the profile.
void Write_Approximate(const Tarvo_Numor& num, Numor_Work& w);

// The twin class of a squared twin displacement q: 3 superposed (q < 0.5),
// 2 twinned (q < 100), 1 resolved.
int32_t Twin_Class(float q);

// The nearest integer of a value for a listing field (a value that is no
// number or too large prints asterisks).
int64_t Field_Nint(double v);

}  // namespace vtlo
