// Ombrix record types and the program-wide state every module shares: the
// job record, the phase records, the reflection record, the two error states,
// the run's open output files and the per-scan output paths.
//
// Conventions: pixel positions are reals counted from 1 (z the vertical pixel,
// the row of the counts; x the horizontal pixel, the column); frames count
// from 1 and may be fractional; files written for the user count from 0.
// Angles in degrees, detector positions in millimetres.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HDF5/nexus_mod.h"
#include "reflections/vtlo_metrics.h"
#include "reflections/vtlo_reflections.h"
#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_result_file.h"
#include "symmetry/vtlo_gspacegroups.h"

namespace vtlo {

// Limits of the crystal file.
inline constexpr int Ombrix_Max_Phases = 3;
inline constexpr int Ombrix_Max_Domains = 6;
inline constexpr int Ombrix_Max_Kvectors = 6;
inline constexpr int Ombrix_Max_Qsets = 12;

// ---------------------------------------------------------------------------
// Job record (read once by read_vtl, read by every later step)

struct OMBRIX_VTL_TYPE {
    int32_t max_iter = 0;        // most iterations of the strong test's background estimate (5)
    int32_t Size = 0;            // strong: smallest size of a strong peak (20)
    int32_t nscans = 0;          // count read from the scans line (may be <= 0: no scans)
    int32_t nphases = 0;         // phases read from the crystal file, 1..3 after a good read
    int32_t Xmin = 0;            // detector area: first pixel column (1-based)
    int32_t Xmax = 0;            //   last pixel column
    int32_t Zmin = 0;            //   first pixel row
    int32_t Zmax = 0;            //   last pixel row
    std::array<int32_t, 3> test_box{};  // Delta_Z, Delta_X, Delta_F of the strong test's box
    std::array<int32_t, 3> weak_box{};  // Delta_Z, Delta_X, Delta_F of a weak reflection's box
    float fex_p = 0;             // expansion factor of the peak box (1.1)
    float fex_b = 0;             // expansion factor of the background box (1.2)
    float dmask = 0;             // mask distance (50.0)
    float overlap = 0;           // overlap distance, squared (9.0)
    float Nsigma = 0;            // strong: standard deviations of the strong test (5.0)
    float Signoi = 0;            // strong: signal-to-noise threshold (2.0)
    std::array<float, 2> srang{};  // smallest, largest sin(theta)/lambda of the lists (0.0, 1.0)
    float stl_limit = 0;         // largest sin(theta)/lambda of a satellite (1.0, no keyword)
    float monitor = 0;           // monitor to which intensities are normalised (100000.0)
    bool append = false;         // append to <name>.hkl and <name>.qev
    bool integrate = false;      // run the first pass and the integration pass
    bool library_named = false;  // a library line named library_file
    bool test_box_set = false;   // test_box holds a box to use (all three positive)
    bool weak_box_set = false;   // weak_box holds a box to use
    bool use_library = false;    // the peak library is used (no nolib line)
    bool user_hkl = false;       // reflections come from "user.hkl"
    std::string method;          // "box", "ell" or "pro" (first three letters decide), <= 20 chars
    std::string filecod;         // job name: stem of the job file and of the run's files
    std::string instrument_file; // instrument-definition file
    std::string library_file;    // peak-library file (library line)
    std::vector<std::string> scan_files;  // scan file names, max(nscans, 0) entries, whole
};

// ---------------------------------------------------------------------------
// Phase record (filled by get_phase; reflections by generate_reflection_lists)

struct OMBRIX_PHASE_TYPE {
    int32_t ndom = 0;            // twin domains read, 0..6
    int32_t nprop = 0;           // propagation vectors in prop
    std::array<Mat3, Ombrix_Max_Domains> ub{};     // ub[d-1][i-1][j-1]: row i, column j of domain d
    std::array<Mat3, Ombrix_Max_Domains> ubinv{};  // inverse of each domain's UB
    std::vector<Vec3> prop;      // propagation vectors, reciprocal-lattice units, nprop entries
    CELL_G_TYPE cell;            // cell from ub of domain 1
    std::unique_ptr<SPG_TYPE> spg;  // the phase's group (SPG_TYPE or SUPERSPACEGROUP_TYPE); null when unset
    REFLIST_TYPE reflections;    // generated once per run (generate_reflection_lists)
    KVECT_INFO_TYPE kinfo;       // k-vectors and q-coefficient sets as read (nk, kv 3x6, nq, q_coeff nk x 12)
};

using OMBRIX_PHASES = std::array<OMBRIX_PHASE_TYPE, Ombrix_Max_Phases>;

// ---------------------------------------------------------------------------
// Reflection record (one reflection of a scan, from prediction to intensity)

// Box: lower z, lower x, lower frame, upper z, upper x, upper frame (inclusive,
// from 1), then the sizes upper - lower + 1 for z, x and frame.
using OMBRIX_BOX = std::array<int32_t, 9>;

struct TYPE_OMBRIX_REFLECTION {
    int32_t status = 0;          // 0 usable; 1 not integrable after pass 1; 2 integration failed
    int32_t n_overlaps = 0;      // neighbours within the overlap distance
    int32_t phase_index = 0;     // phase 1..3
    int32_t domain_index = 0;    // twin domain 1..6
    int32_t ell_points = 0;      // peak cells of the ellipsoid fit
    int32_t max_count = 0;       // largest unmasked count of the test box
    int32_t bg_points = 0;       // background points of the integration
    int32_t peak_points = 0;     // peak points of the integration
    int32_t test_peak_points = 0;  // peak points of the strong test
    int32_t test_bg_points = 0;    // background points of the strong test
    OMBRIX_BOX peak_box{};       // peak box of the integration
    OMBRIX_BOX bg_box{};         // background box of the integration
    OMBRIX_BOX est_box{};        // estimated peak box of the strong test
    OMBRIX_BOX tst_box{};        // test box of the first pass
    std::vector<int32_t> overlap_list;  // list positions of the overlapping neighbours (empty: unallocated)
    float bg_mean = 0;           // background per pixel = bg_sum / bg_points
    float peak_sum = 0;          // counts of the peak points
    float bg_sum = 0;            // counts of the background points
    float intensity = 0;         // peak_sum - peak_points * bg_mean
    float peak_sum_sig = 0;      // sqrt(peak_sum)
    float bg_sum_sig = 0;        // sqrt(bg_sum)
    float sigma = 0;             // sigma of the intensity
    float norm_intensity = 0;    // intensity * norm_factor
    float norm_sigma = 0;        // sigma * norm_factor
    float sig_noise = 0;         // signal to noise of the strong test
    float test_bg_pixel = 0;     // background per pixel of the strong test
    float test_net = 0;          // net counts of the strong test
    float test_net_sig = 0;      // sigma of test_net
    float z_calc = 0;            // predicted z (markers only)
    float x_calc = 0;            // predicted x (markers only)
    float chi_scan = 0;          // chi of the scan at its first frame
    float phi_scan = 0;          // phi of the scan at its first frame
    float gamma_calc = 0;        // gamma of the reflection
    float gamma_det = 0;         // gamma of the detector during the scan
    float nu_calc = 0;           // nu of the reflection
    float nu_det = 0;            // nu of the detector during the scan
    float omega_calc = 0;        // omega of the reflection
    float scan_angle = 0;        // scanned angle at the frame nearest the observed centroid
    float tth_calc = 0;          // 2theta of the reflection
    float x_mm = 0;              // predicted horizontal detector position, mm
    float x_mm_obs = 0;          // observed horizontal detector position, mm
    float z_mm = 0;              // predicted vertical detector position, mm
    float z_mm_obs = 0;          // observed vertical detector position, mm
    float frame_calc = 0;        // predicted frame (markers only)
    float lorentz = 0;           // sin(gamma) cos(nu)
    float monitor_mean = 0;      // mean monitor over the background box's frames
    float time_mean = 0;         // mean counting time over the background box's frames
    float norm_factor = 0;       // normalisation factor of the intensity
    std::array<float, 3> ell_centroid{};  // ellipsoid centroid z, x, frame
    std::array<float, 3> centroid{};      // observed centroid z, x, frame
    std::array<float, 3> pred_centre{};   // predicted z, x, frame: the centre every later step uses
    std::array<float, 3> ell_radii{};     // radii of the peak ellipsoid, smallest first
    std::array<float, 3> refl_hkl{};      // h k l (fractional for satellites)
    std::vector<float> overlap_dist;      // distances to the overlapping neighbours, as overlap_list
    std::array<std::array<float, 3>, 3> ell_tensor{};  // ellipsoid tensor, ell_tensor[j-1][i-1] column j
    bool is_strong = false;      // STRONG (true) or WEAK
    bool is_edge = false;        // not integrated: the peak box reaches the area or scan limits
    bool is_ell_inside = false;  // the peak ellipsoid lies inside the test box
    std::string edge_code;       // clipped bounds "zd","xd","fd","zu","xu","fu" joined (<= 12 chars); "" blank
    std::string reason;          // text of a failure, "" blank
};

using OMBRIX_REFLIST = std::vector<TYPE_OMBRIX_REFLECTION>;

// ---------------------------------------------------------------------------
// Error states of the run

struct OMBRIX_ERROR_TYPE {
    bool flag = false;
    std::string msg;
    void set(std::string message) {
        flag = true;
        msg = std::move(message);
    }
    void clear() {
        flag = false;
        msg.clear();
    }
};

// The program error: set while the job file and what it names are read, and
// afterwards only when an output file or folder cannot be made, opened or
// written; the run then stops through stop_ombrix (status 1).
extern OMBRIX_ERROR_TYPE Ombrix_Program_Error;
// The scan error: a scan that cannot be loaded or predicted; the run prints
// the message after four blanks, clears it and skips the scan in that pass.
extern OMBRIX_ERROR_TYPE Ombrix_Scan_Error;

// ---------------------------------------------------------------------------
// The run's own files (connected by open_files, closed by close_files)
//
// The log is the run's record and is written as the run goes. The other
// three are result files: their streams write to temporary files beside
// them (the Result_Files below; with append, a copy of the old file), put in
// place by Ombrix_Commit_Results at the end of a run that completes.

struct OMBRIX_FILES_TYPE {
    std::ofstream log;  // <name>.log, the listing (unit 45)
    std::ofstream mrk;  // <name>.mrk, stays empty (unit 46)
    std::ofstream hkl;  // <name>.hkl, result list, only with integrate (unit 43)
    std::ofstream qev;  // <name>.qev, integrated STRONG reflections, only with integrate (unit 70)
    std::string log_name, mrk_name, hkl_name, qev_name;
    std::optional<Result_File> mrk_file, hkl_file, qev_file;
};
extern OMBRIX_FILES_TYPE Ombrix_Files;

// ---------------------------------------------------------------------------
// Result files
//
// Every result file of Ombrix (the .hkl, .qev and .mrk above, the marker,
// box, mask and report files of the scans, the peak library) is written
// through a Result_File and handed, written, to Ombrix_Put_Result. A run
// makes its Result_Set (runtime/vtlo_result_file.h) at its start, before the
// job is read, and hands it down to every routine that writes a result:
// the results wait there and are put in place together by
// Ombrix_Commit_Results at its end, so that a run that stops (a scan-less
// run, a fatal error, a full disk, a signal, a kill) leaves every result of
// the run before it as it was. Given no set (a routine called on its own),
// each is put in place at once.

// Closes the file and hands it to the set (without one, commits it). False,
// with the program error set to `message` and the system's reason (and
// that none of the run's results was put in place), when it was not written
// whole (`written` is the writer's own status).
bool Ombrix_Put_Result(Result_File& file, bool written, const std::string& message, Result_Set* results = nullptr);
// Stops the run for a file that cannot be made or written: the program
// error is `message`, the system's reason (`reason`, else what the disk,
// the process's limits or `error`, errno saved at the failure, say of the
// file `path`: the temporary a result is written to) and that none of the
// run's results was put in place ("write_hkl: cannot write the file
// example.hkl: No space left on device; none of the results of this run was
// put in place"). False, for the caller to return.
bool Ombrix_Write_Failed(const std::string& message, const std::string& path, int error,
                         const std::string& reason = "");
// The path a run's .mrk, .hkl or .qev is written to: its temporary, or the
// name itself while it has none.
std::string Ombrix_Written_Path(const std::optional<Result_File>& file, const std::string& name);
// Puts the set's results and the run's .mrk, .hkl and .qev in place
// together (a later file of a name wins). False, with the program error
// "cannot write the file <name>" and the reason, when one cannot be put in
// place; none is then, unless a rename failed after the first.
bool Ombrix_Commit_Results(Result_Set& results);

// ---------------------------------------------------------------------------
// Per-scan output paths

// folder + "/" + the base name of code + extension, e.g.
// Ombrix_Scan_Path("Markers", "s1", ".mrk") = "Markers/s1.mrk". Only the base
// name of code is used, so no scan name places a file outside its folder.
std::string Ombrix_Scan_Path(std::string_view folder, std::string_view code, std::string_view extension);

// ---------------------------------------------------------------------------
// The clock of the log header and the reports: the local time, or the value
// of OMBRIX_CLOCK ("YYYY MM DD hh mm ss mmm") so that a run can be repeated
// exactly.
Date_Time_Value Ombrix_Report_Clock();

// The Lorentz factor of a reflection seen at the detector angles gamma and nu
// (degrees): sin(gamma) cos(nu).
float Ombrix_Lorentz(float gamma, float nu);

}  // namespace vtlo
