// VTLO_OXN_INSTRM_DATA: the instrument module. The process's current
// instrument and orientation, the instrument-definition files (reading,
// writing, in-place update), the data, temporary and instrument folders, and
// the raw numor files of the instruments.
//
// Texts of the records are held without their blank padding and cut at the
// field lengths below (an empty text is an all-blank field). Variable-sized
// tables are vectors or Matrix (1-based), empty when not allocated, so every
// record is a plain copyable value.
//
// Errors go to Lib_Error (vtlo_globals.h): flag true, ierr 1 and msg.
#pragma once

#include <array>
#include <cstdint>
#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "vtlo_arrays.h"

namespace vtlo {

// =====================================================================
// Instrument record, current instrument and current orientation
// =====================================================================

using Instrm_Mat3 = std::array<std::array<float, 3>, 3>;  // m[i-1][j-1] is (row i, column j)

// Room of the record's motor tables.
inline constexpr int Max_Ang_Motors = 15;
inline constexpr int Max_Disp_Motors = 10;
inline constexpr int Max_Range_Time_Pairs = 10;

// Field lengths of the record's texts (a longer value is cut there).
inline constexpr std::size_t Instrm_Info_Len = 80;
inline constexpr std::size_t Instrm_Name_Len = 12;
inline constexpr std::size_t Instrm_Geom_Len = 15;
inline constexpr std::size_t Instrm_Frame_Len = 6;
inline constexpr std::size_t Instrm_Units_Len = 4;
inline constexpr std::size_t Instrm_Rot_Order_Len = 3;
inline constexpr std::size_t Instrm_Det_Type_Len = 30;
inline constexpr std::size_t Instrm_Ordering_Len = 30;
inline constexpr std::size_t Instrm_Motor_Name_Len = 12;
inline constexpr std::size_t Instrm_Alpha_File_Len = 512;

// Up to 10 (range, time) pairs of one angular motor: pair j (1-based) is
// [j-1][0] (range) and [j-1][1] (time).
using Range_Time_Motor = std::array<std::array<float, 2>, Max_Range_Time_Pairs>;

// One instrument as its definition file describes it. A default-made record
// is zero-filled (numbers 0, texts blank, no tables); Init_Current_Instrm puts
// in the defaults.
struct DIFFRACTOMETER_TYPE {
    std::string info;           // 80
    std::string name;           // 12
    std::string geom;           // 15; "Laue" in it marks a Laue instrument
    std::string bl_frame;       // 6
    std::string dist_units;     // 4
    std::string rot_order;      // 3
    std::string angl_units;     // 4
    std::string det_type;       // 30
    std::string data_ordering;  // 30
    float dist = 0;             // sample-detector distance
    float wave = 0, wave_min = 0, wave_max = 0;
    float vert_size = 0, horiz_size = 0;
    float anode_gap = 0, cathode_gap = 0;  // vertical and horizontal pixel sizes
    int32_t nz = 0, nx = 0;                // vertical and horizontal pixel counts
    bool tilted = false;
    Instrm_Mat3 det_rotation{};
    float ga_d = 0, nu_d = 0;               // gamma and nu of the detector centre
    std::array<float, 3> tilt_angles{};
    int32_t igeom = 0;
    int32_t ipsd = 0;                       // 1 curved about x, 2 flat, 3 curved about z
    std::array<float, 3> e1{}, e2{}, e3{};  // setting vectors (columns of the setting matrix)
    bool limits_given = false;
    std::array<float, 2> gam_plus_limits{};   // min, max of positive gamma
    std::array<float, 2> gam_minus_limits{};  // min, max of negative gamma
    std::array<float, 2> nu_limits{};
    float d_min = 0;
    std::array<float, 2> x_limits{};
    std::array<float, 2> z_limits{};
    int32_t num_ang = 0;
    std::array<std::string, Max_Ang_Motors> ang_names{};
    std::array<std::array<float, 2>, Max_Ang_Motors> ang_limits{};  // [i-1][0] min, [i-1][1] max of motor i
    std::array<float, Max_Ang_Motors> ang_offsets{};
    std::array<float, Max_Ang_Motors> ang_velocity{};  // degrees per second
    int32_t num_disp = 0;
    std::array<std::string, Max_Disp_Motors> disp_names{};
    std::array<std::array<float, 2>, Max_Disp_Motors> disp_limits{};
    std::array<float, Max_Disp_Motors> disp_offsets{};
    int32_t reserved = 0;
    std::array<float, 3> det_offsets{};
    bool range_time_given = false;
    std::vector<Range_Time_Motor> range_time;  // one entry per angular motor
    Matrix<float> alphas;                      // nz rows by nx columns
    Matrix<float> sigma_alphas;
    bool shifts_given = false;
    std::vector<float> shifts;  // one per horizontal pixel
    bool alphas_given = false;
    bool sigma_alphas_given = false;
    std::string alpha_file;  // 512
    bool resol_surface_given = false;
    int32_t resol_surface_cols = 0;
    int32_t resol_surface_rows = 0;
    Matrix<float> resol_surface;  // resol_surface_rows by resol_surface_cols
};

// The current orientation of the crystal on the diffractometer.
struct ORIENTATION_TYPE {
    bool orient_set = false;
    float wave = 0;
    Instrm_Mat3 ub{};       // setting times the given UB
    Instrm_Mat3 ub_inv{};   // inverse of ub
    Instrm_Mat3 setting{};  // identity when none was given
};

extern DIFFRACTOMETER_TYPE Current_Instrm;
extern bool Current_Instrm_Set;
extern ORIENTATION_TYPE Current_Orient;

// True when geom contains "Laue" (case-sensitive).
bool Is_Laue_Instrument(const DIFFRACTOMETER_TYPE& instrm);

// Every fixed-size field of Current_Instrm to its default. Tables, the two
// resolution-surface sizes, Current_Instrm_Set and Current_Orient are left
// as they are.
void Init_Current_Instrm();

// Loads a built-in instrument: the Laue one when laue is true (wave_min and
// wave_max from wlimits, else 0.7 and 5.5), else the four-circle one (wlimits
// then unused). Stores the built-in orientation and sets Current_Instrm_Set.
void Set_Default_Instrument(bool laue = false, std::optional<std::array<float, 2>> wlimits = std::nullopt);

// Overwrites Current_Orient: ub = setting * given ub (setting the identity
// when absent), ub_inv its inverse (scale-aware; a singular ub leaves ierr 1
// and "MATINV3_R@MATHS: Determinant is zero, singular matrix!", and is stored
// all the same). Does not clear Lib_Error.
void Set_Current_Orient(float wave, const Instrm_Mat3& ub);
void Set_Current_Orient(float wave, const Instrm_Mat3& ub, const Instrm_Mat3& setting);

// Reads an instrument-definition file into Current_Instrm (from the defaults)
// and, when it holds a UBMAT block, sets the current orientation. Does not
// clear Lib_Error; on failure flag, ierr 1 and msg are set and the reading
// stops at the failing line.
void Read_Current_Instrm(std::string_view file_name);

// Writes Current_Instrm and Current_Orient to out, as an instrument file
// (as_file) or as a listing. A failing stream leaves ierr 1, flag and
// "Write_Current_Instrm_Data: error writing the instrument".
void Write_Current_Instrm_Data(std::ostream& out = std::cout, bool as_file = false);

// Rewrites the WAVE line and the three rows after UBMAT of an instrument file
// (appending them when missing), keeping the old content in file + ".bak",
// and then sets the current orientation from ub, wave and the setting
// vectors of Current_Instrm. The new content replaces the file only whole:
// on failure the file and the orientation are unchanged. Does not clear
// Lib_Error.
void Update_Current_Instrm_File(std::string_view file, const Instrm_Mat3& ub, float wave);

// =====================================================================
// Data, temporary and instrument folders
// =====================================================================
//
// A folder name that is set ends in "/"; an empty name stands for the
// working folder. Each flag tells whether its folder was set and exists.

extern std::string OXN_Directory;
extern bool OXN_Directory_Set;
extern std::string Temp_Directory;
extern bool Temp_Directory_Set;
extern std::string Instrm_Directory;
extern bool Instrm_Directory_Set;
extern std::string Instrm_Geometry_Directory;
extern bool Instrm_Geometry_Directory_Set;

// The build's default data root (also the initial temporary folder and the
// root used when OXNDATA is unset), ending in "/".
const std::string& Default_OXN_Directory();

// Clears Lib_Error; a blank dir gives an empty root, set, without a test.
void Set_OXN_Directory(std::string_view dir);
// OXN_Directory from OXNDATA, else the build's default root.
void Set_Data_Root_Directory();
// Temp_Directory from TEMP, TMP, USERPROFILE (first not blank), else the
// system's temporary folder.
void Set_Temp_Directory();
// Set_Data_Root_Directory, then Set_Temp_Directory.
void Set_Data_Directories();
// Clears Lib_Error. The working folder alone when given; else the root, the
// cycle label (year and cycle both given: last three digits of year*10+cycle,
// year 0..9999, cycle 0..9) or "data", and the instrument.
void Set_Instrm_Directory(std::optional<std::string_view> working_dir = std::nullopt,
                          std::optional<std::string_view> instrm = std::nullopt,
                          std::optional<int32_t> year = std::nullopt, std::optional<int32_t> cycle = std::nullopt);
// No dir: empty folder, set. A dir: Lib_Error cleared, the folder tested.
void Set_Instrm_Geometry_Directory(std::optional<std::string_view> dir = std::nullopt);

// =====================================================================
// Raw numor files (their section follows)
// =====================================================================

}  // namespace vtlo
