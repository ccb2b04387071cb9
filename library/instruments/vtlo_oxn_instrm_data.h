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
#include <cstdio>
#include <cstdint>
#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "reflections/vtlo_diffpatt.h"
#include "runtime/vtlo_arrays.h"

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
    std::string alpha_file;  // the efficiency file, its name whole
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

// The laboratory-frame text of an instrument (BLFR) as every program and
// module reads it: z-down when it holds "down" in any letter case ("z-down",
// "Z-Down"), z-up for any other text (the default "z-up", a blank one).
bool Instrm_Z_Down(std::string_view bl_frame);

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
// stops at the failing line. The numbers the programs use are finite after
// a reading that succeeds: a line of WAVE, DIST_DET, GAPS_CA_AN, GN_CENTRE,
// DET_OFF, SETTING, a UBMAT row or an ANG_LIMITS motor offset that is not
// finite fails with "Instrument file i.instr gives a wavelength that is not
// a finite number (WAVE inf)", and a UB matrix or setting that cannot be
// inverted with "Instrument file i.instr gives a singular UB matrix (UBMAT
// 0 0 0, 0 1 0, 0 0 1)"; none of it is stored. A keyword line gives its
// keyword exactly its values: one that leaves a value null ("WAVE=,1.54",
// "WAVE /") or holds more numbers than its keyword takes ("WAVE 1,1", a
// decimal comma) fails with the line (List_Read_Keyword, Keyword_Values_Note
// of runtime/vtlo_listread.h): "Error in file: i.instr, WAVE 1,1 on line 3
// holds more numbers than the one value WAVE takes: a decimal is written
// with a point"; a word after the values ("DIST_DET 400.0 mm") is passed
// over.
void Read_Current_Instrm(std::string_view file_name);

// What a program takes of the instrument's detector, for Detector_Problem.
inline constexpr unsigned Detector_Uses_Kind = 1;          // DET_TYPE: flat (ipsd 2) or cylindrical (ipsd 3)
inline constexpr unsigned Detector_Uses_Distance = 2;      // DIST_DET above 0
inline constexpr unsigned Detector_Uses_Pixel_Width = 4;   // GAPS_CA_AN, first value, above 0
inline constexpr unsigned Detector_Uses_Pixel_Height = 8;  // GAPS_CA_AN, second value, above 0
inline constexpr unsigned Detector_Uses_Pixel_Counts = 16; // DIM_XZP pixel counts above 0
inline constexpr unsigned Detector_Uses_Offsets = 32;      // DET_OFF finite
inline constexpr unsigned Detector_Uses_All = 63;

// Empty when the instrument describes a detector that the pixel-angle
// conversion can use: a flat (ipsd 2) or cylindrical (ipsd 3) detector with a
// positive distance, positive pixel sizes, positive pixel counts and
// finite detector offsets; uses limits the test to what a program takes.
// Else the message, naming the instrument file, the keyword at fault and
// its values ("Instrument file i.instr gives no positive detector distance
// (DIST_DET 0)"). The programs that turn pixels into angles stop on it
// after reading the instrument.
std::string Detector_Problem(const DIFFRACTOMETER_TYPE& instrm, std::string_view file,
                             unsigned uses = Detector_Uses_All);

// An instrument WAVE below this (WAVE 0) makes Ombrix, Polvex, Soltren and
// Tessaly take each scan's own wavelength.
inline constexpr float Instrument_Own_Wave_Limit = 0.01f;

// Whether the instrument file last read by Read_Current_Instrm, named as it
// was given there (trailing blanks ignored), had a WAVE line; false for any
// other file.
bool Instrument_File_Gave_Wave(std::string_view file);

// Where the wavelength of the instrument file comes from, as a line that
// compares a scan's own with it says (HDF5/nexus_mod.h, Nexus_Scan_Use):
// "the WAVE of i.instr", or "the default of i.instr, which gives no WAVE"
// for the file last read when it had no WAVE line. Without a name, of the
// file last read.
std::string Instrument_Wave_Source(std::string_view file = {});

// Empty unless the instrument file last read is file and had no WAVE line:
// its wavelength is then the record's default, and a program that takes
// the instrument's wavelength says so once: "Instrument file i.instr gives
// no WAVE: the wavelength taken is its default, 0.5 angstrom" (instrm's
// wave named), with a line where WAVE is glued to its value by a character
// that is no separator named: "... gives no WAVE (WAVE;1.1 is read as an
// unknown word: a blank or a tab ends a keyword): ...".
std::string Instrument_No_Wave_Note(const DIFFRACTOMETER_TYPE& instrm, std::string_view file);

// The lines a program says after reading the instrument file (the file
// last read, else none), one for each keyword the file glues to its value
// by a character that is no separator ("DET_OFF;3.0 6.0 -2.0", an unknown
// word) and gives on no line of its own, so that its default is taken:
// "Instrument file i.instr gives no DET_OFF (DET_OFF;3.0 is read as an
// unknown word: a blank or a tab ends a keyword): its default is taken".
// WAVE is said by the wavelength's notes, and a detector value no program
// can use by Detector_Problem, which names the glued word too.
std::vector<std::string> Instrument_Glued_Notes(std::string_view file);

// The line a program that takes each scan's own wavelength below WAVE 0.01
// prints first, once; empty when there is none. For a file without a WAVE
// line, Instrument_No_Wave_Note's, and ", not each scan's own (WAVE 0 takes
// those)"; for a WAVE below 0.01 and not 0 (a negative one, or one too
// short for any wavelength), which takes each scan's own as WAVE 0 does:
// "Instrument file i.instr gives WAVE -1, below 0.01: each scan's own
// wavelength is taken, as for WAVE 0".
std::string Instrument_Wave_Note(const DIFFRACTOMETER_TYPE& instrm, std::string_view file);

// The lines a program says after reading the instrument file (the file
// last read, else none), one for each keyword the file gives on lines of
// different values, naming them and the one taken, the last (Keyword_Repeats
// of runtime/vtlo_listread.h): "WAVE is given twice in i.instr with
// different values (line 3: WAVE 1.1; line 9: WAVE 1.2): line 9, the last,
// is taken"; a keyword of a block gives its rows too.
std::vector<std::string> Instrument_Twice_Notes(std::string_view file);

// What a program that takes each scan's own wavelength below WAVE 0.01 says
// after reading the instrument file, in order: Instrument_Wave_Note's line
// (where there is one), then each of Instrument_Glued_Notes and of
// Instrument_Twice_Notes. The program gives each its own prefix and stream.
std::vector<std::string> Instrument_Read_Notes(const DIFFRACTOMETER_TYPE& instrm, std::string_view file);

// Empty when a scan's own wavelength (taken where the instrument's WAVE is
// below 0.01) can be used: a finite number from 0.01 to Scan_Wave_Max
// angstrom whose reciprocal is finite in single precision. Else what is
// wrong with it: "is not above 0" (0 lists no reflection, a negative one
// mirrors them), "is not a finite number", "has no finite reciprocal in
// single precision" (1e-45, a denormal: every scattering vector infinite),
// "is below 0.01 angstrom" (1e-30: every reflection at 0, none on a
// detector), "is above 100 angstrom" (every reflection beyond reach). The
// scan check (HDF5/nexus_mod.h, Nexus_Scan_Check) says it with the dataset
// and value.
inline constexpr float Scan_Wave_Max = 100.0f;
std::string Scan_Wavelength_Problem(float scan_wave);

// Writes Current_Instrm and Current_Orient to out, as an instrument file
// (as_file) or as a listing. A failing stream leaves ierr 1, flag and
// "Write_Current_Instrm_Data: error writing the instrument".
void Write_Current_Instrm_Data(std::ostream& out = std::cout, bool as_file = false);

// Rewrites the WAVE line and the three rows after UBMAT of an instrument file
// (appending them when missing), keeping the old file in file + ".bak", byte
// for byte; a wavelength or UB value that is no finite number (which the
// reader refuses) is not written ("Error updating the file: " + file +
// " => the UB-matrix value nan is no finite number", nothing touched);
// the lines are those the reader keeps: keyword lines found by its rule (an
// indented line too, the keyword ended by a blank, "=", ":" or ",":
// Split_Keyword_Line), the last WAVE line and the last UBMAT block of the
// file (a WAVE line keeps its keyword, its indent and its "=", ":" or ","
// as written, then the new value); the rows are those the reader takes
// (List_Block_Rows): comment lines and
// blank lines among them stay where they are, each old row is replaced (a
// row spread over more lines by the new row on its first, the others left
// blank), and the block
// keeps its line count. A block whose rows the lines do not hold is refused
// ("Error updating the file: " + file + " => UBMAT block incomplete", or
// " => UBMAT block unreadable (...)" naming the value that is no number),
// and then sets the current orientation from ub, wave and the setting
// vectors of Current_Instrm. The wavelength is written F10.5, each row 3F16.9,
// in the formatter's lossless form where a field would print asterisks (a
// value that fills its field one column narrower after a blank), so that the
// reader takes the values back. The new content replaces the file only
// whole: on failure the file and the orientation are unchanged. Does not
// clear Lib_Error.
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

// =====================================================================
// Raw numors: records, blocks, location and unpacking, single-crystal
// readers, frame layout and listings
// =====================================================================

// Field lengths of the numor records' texts.
inline constexpr std::size_t Numor_Filename_Len = 512;
inline constexpr std::size_t Numor_Header_Len = 32;
inline constexpr std::size_t Numor_Instrument_Len = 12;
inline constexpr std::size_t Sxtal_Title_Len = 60;
inline constexpr std::size_t Powder_Title_Len = 32;
inline constexpr std::size_t Numor_Scan_Type_Len = 8;

// The per-frame tables of the numor records and the cell tables of the
// detector calibrations: 1-based (i, j), stored column by column (the first
// index varies fastest), so that one frame's or one detector's column is
// contiguous. Empty (0 x 0) when not allocated.
template <class T>
class Numor_Table {
public:
    Numor_Table() = default;
    Numor_Table(int rows, int cols, T value = T{})
        : r_(rows > 0 && cols > 0 ? rows : 0),
          c_(rows > 0 && cols > 0 ? cols : 0),
          a_(static_cast<std::size_t>(r_) * static_cast<std::size_t>(c_), value) {}
    int rows() const { return r_; }
    int cols() const { return c_; }
    bool empty() const { return a_.empty(); }
    T& operator()(int i, int j) { return a_[index(i, j)]; }
    const T& operator()(int i, int j) const { return a_[index(i, j)]; }
    T* column(int j) { return a_.data() + index(1, j); }
    const T* column(int j) const { return a_.data() + index(1, j); }
    T* data() { return a_.data(); }
    const T* data() const { return a_.data(); }
    Mat_View<T> view() { return Mat_View<T>(a_.data(), r_, c_, 1, r_); }
    Mat_View<const T> view() const { return Mat_View<const T>(a_.data(), r_, c_, 1, r_); }
    bool operator==(const Numor_Table& o) const { return r_ == o.r_ && c_ == o.c_ && a_ == o.a_; }

private:
    std::size_t index(int i, int j) const {
        return static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(r_) + static_cast<std::size_t>(i - 1);
    }
    int r_ = 0, c_ = 0;
    std::vector<T> a_;
};

// =====================================================================
// Calibration of multi-cell powder detectors
// =====================================================================
//
// A cell is addressed as (cell, detector): cell 1..ncells, detector
// 1..ndet. Every reader of a calibration (the text readers below, the HDF5
// calibration reader) first returns the record to its reset state, a
// default-made record: empty name, no sizes, posx_set false, no tables.

inline constexpr std::size_t Calib_Name_Len = 12;

struct CALIBRATION_DETECTOR_TYPE {
    std::string name_instrm;       // 12: "K2C", "K3E", "K8", "K24", or the HDF5 reader's instrument
    int32_t ndet = 0;              // detectors: size of posx, columns of effic and active
    int32_t ncells = 0;            // cells per detector: rows of effic and active
    bool posx_set = false;         // the positions have been read into posx
    std::vector<float> posx;       // posx[j-1]: angle of detector j, degrees
    Numor_Table<float> effic;      // (cell, detector); what it holds depends on the reader
    Numor_Table<uint8_t> active;   // (cell, detector): 1 the cell is used, 0 not
};

// Set false by each text reader at its start, true when it has read its
// file completely; the HDF5 calibration reader leaves it alone.
extern bool Calibration_Loaded;
// K24: Cell_Order[k-1] is the number of the cell with the k-th position in
// ascending order of posx. Sized by the K24 reader alone.
extern std::vector<int32_t> Cell_Order;

// The text calibration files. Each reader returns the record to its reset
// state, clears Lib_Error and fills the record; on failure flag, ierr 1 and
// msg are set, and the record keeps what was read before the failure (K8:
// its tables released). Calibration_Loaded is true only after a complete
// read. What effic holds: K2C and K8 the file's values (a negative one marks
// the cell inactive); K3E and K24 the reciprocal of the file's value, the
// inactive cells keeping their value at or below 0 (K3E: -1.0).
//
// Read_Calibration_File picks the reader by the instrument code, trailing
// blanks dropped and upper-cased ("K2C", "K3E", "K8", "K24").
void Read_Calibration_File(std::string_view file_name, std::string_view instrument, CALIBRATION_DETECTOR_TYPE& cal);
// Line 1 free text, line 2 the 25 positions, line 3 the 25 efficiencies.
void Read_Calibration_File_K2C(std::string_view file_name, CALIBRATION_DETECTOR_TYPE& cal);
// Sections after lines containing "angles" (128 positions, up to six a
// line), "zones" (64 lines of four zero-based cell numbers per detector pair)
// and "efficiencies" (per detector lines of six values and a closing pair).
void Read_Calibration_File_K3E(std::string_view file_name, CALIBRATION_DETECTOR_TYPE& cal);
// Sections after lines containing "angles" (nine lines: unused value,
// position) and "effic" (to the end: detector, cell, efficiency); lines are
// taken from their first non-blank character, 80 characters, and blank ones
// or those beginning with "#" are skipped.
void Read_Calibration_File_K8(std::string_view file_name, CALIBRATION_DETECTOR_TYPE& cal);
// First line: a text with the cell count (1 to 1000000) between its first
// "(" and ")"; then the positions and the efficiencies, free-format. Sets
// Cell_Order.
void Read_Calibration_File_K24(std::string_view file_name, CALIBRATION_DETECTOR_TYPE& cal);

// The open numor file of a K21 record: at most one per record. It is closed
// when the record reads another file, is reset or is destroyed; copying a
// record copies its data and leaves the copy without an open file.
class Numor_Open_File {
public:
    Numor_Open_File() = default;
    Numor_Open_File(const Numor_Open_File&) {}
    Numor_Open_File& operator=(const Numor_Open_File& o) {
        if (this != &o) Close();
        return *this;
    }
    Numor_Open_File(Numor_Open_File&& o) noexcept;
    Numor_Open_File& operator=(Numor_Open_File&& o) noexcept;
    ~Numor_Open_File() { Close(); }

    bool Is_Open() const { return fp_ != nullptr; }
    void Close();

    // Implementation state of the K21 reader (not for callers).
    std::FILE* fp_ = nullptr;
    std::string path_;
    long long size_ = -1;           // size and modification time when opened
    long long mtime_ns_ = -1;
    std::vector<long> frame_start_;  // byte offset of the start of frame k (index k-1), as passed
};

struct SXTAL_NUMOR_TYPE {
    std::string filename;  // 512; the file whose header the record holds
    int32_t numor = 0;
    int32_t manip = 0;
    int32_t calc_type = 0;
    std::string header;      // 32
    std::string instrument;  // 12
    std::string title;       // 60
    std::string scan_type;   // 8
    std::array<float, 3> hkl_min{};
    std::array<float, 3> hkl_max{};
    std::array<float, 5> angles{};  // phi, chi, omega, gamma, psi
    Instrm_Mat3 ub{};                // ub[i-1][j-1] is row i, column j
    std::array<float, 3> delta_hkl{};
    std::array<float, 3> scans{};  // start, step, width
    float preset = 0;
    float wave = 0;
    float spare_value = 0;
    float coupling_factor = 0;
    std::array<float, 5> conditions{};  // set-point, regulation, sample temperature, voltmeter, field
    int32_t npixels = 0;
    int32_t nframes = 0;
    int32_t nangles = 0;
    std::array<int32_t, 11> int_header{};
    int32_t header_lines = 0;  // K21: lines before the first frame marker
    int32_t frame_lines = 0;   // K21: lines of one frame, its marker included
    Numor_Open_File file;      // K21: the open numor file
    int32_t next_frame = 0;    // K21: the last frame read from the open file (0: none)
    std::vector<int32_t> selected_frames;
    Numor_Table<float> tmc_ang;  // (row, frame): time, monitor, total counts, angles
    Numor_Table<float> counts;   // (pixel, frame)
};

struct POWDER_NUMOR_TYPE {
    int32_t numor = 0;
    int32_t manip = 0;
    int32_t calc_type = 0;
    std::string header;      // 32
    std::string instrument;  // 12
    std::string title;       // 32
    std::string scan_type;   // 8
    std::array<float, 5> angles{};
    std::array<float, 3> scans{};
    float monitor = 0;
    float time = 0;
    float wave = 0;
    std::array<float, 5> conditions{};
    int32_t npixels = 0;
    int32_t nframes = 0;
    int32_t nangles = 0;
    std::array<int32_t, 11> int_header{};
    Numor_Table<float> tmc_ang;  // nangles + 3 rows, one column per frame
    Numor_Table<float> counts;   // (cell, frame)
};

struct BASIC_NUMC_TYPE {
    int32_t count = 0;
    std::vector<std::string> names;   // 40
    std::vector<std::string> values;  // 80
};
struct BASIC_NUMR_TYPE {
    int32_t count = 0;
    std::vector<std::string> names;
    std::vector<float> values;
};
struct BASIC_NUMI_TYPE {
    int32_t count = 0;
    std::vector<std::string> names;
    std::vector<int32_t> values;
};

struct GENERIC_NUMOR_TYPE {
    int32_t numor = 0;
    std::string header;  // 34: instrument 1-4, experiment 5-14, date 15-34
    std::string title;   // 80
    BASIC_NUMC_TYPE sample_info;
    BASIC_NUMR_TYPE optics;
    BASIC_NUMR_TYPE mono_motors;
    BASIC_NUMR_TYPE diff_motors;
    BASIC_NUMR_TYPE detector_das;
    BASIC_NUMI_TYPE acq_flags;
    BASIC_NUMR_TYPE acq_params;
    BASIC_NUMR_TYPE sample_status;
    BASIC_NUMI_TYPE counts_info;
    BASIC_NUMR_TYPE spare_block;
};

// Reset the record (closing a K21 file it holds) and size its two per-frame
// tables when nframes and the matching size are given and positive:
// tmc_ang (nangles, nframes) for a single-crystal record, (nangles + 3,
// nframes) for a powder one; counts (npixels, nframes).
void Initialize_Sxtal_Numor(SXTAL_NUMOR_TYPE& num, std::optional<int32_t> nangles = std::nullopt,
                            std::optional<int32_t> npixels = std::nullopt,
                            std::optional<int32_t> nframes = std::nullopt);
void Initialize_Powder_Numor(POWDER_NUMOR_TYPE& num, std::optional<int32_t> nangles = std::nullopt,
                             std::optional<int32_t> npixels = std::nullopt,
                             std::optional<int32_t> nframes = std::nullopt);

// count records, each initialised with the given sizes (none when count < 1).
void Allocate_Powder_Numors(int32_t count, int32_t cells, int32_t angles, int32_t frames,
                            std::vector<POWDER_NUMOR_TYPE>& records);
void Allocate_Sxtal_Numors(int32_t count, int32_t pixels, int32_t angles, int32_t frames,
                           std::vector<SXTAL_NUMOR_TYPE>& records);

// ---- Blocks of the numor text format ----
//
// Letters in block order: 1 R, 2 A, 3 S, 4 F, 5 I, 6 J, 7 V.
inline constexpr std::array<char, 7> Numor_Block_Letters{'R', 'A', 'S', 'F', 'I', 'J', 'V'};

// Where each block of the file last scanned begins (end 1) and ends (end 2).
struct Numor_Block_Table {
    int32_t max_blocks = 0;       // largest count of the seven letters; 0: absent
    std::vector<int32_t> lines;   // 7 x max_blocks x 2
    bool allocated() const { return max_blocks > 0; }
    // 0 for a block beyond the table or a letter with fewer blocks.
    int32_t operator()(int letter, int block, int end) const {
        if (letter < 1 || letter > 7 || block < 1 || block > max_blocks || end < 1 || end > 2) return 0;
        return lines[static_cast<std::size_t>(((block - 1) * 7 + (letter - 1)) * 2 + (end - 1))];
    }
    int32_t& at(int letter, int block, int end) {
        return lines[static_cast<std::size_t>(((block - 1) * 7 + (letter - 1)) * 2 + (end - 1))];
    }
};

// Process-wide block state (single-threaded), replaced by each call that
// sets it.
extern std::array<int32_t, 7> Block_Count;
extern Numor_Block_Table Block_Lines;
extern std::vector<std::string> Block_Text;  // 80-character lines of the last block read
extern int32_t Block_Text_Count;
extern std::vector<int32_t> Block_Ints;  // values of the last I or J block
extern int32_t Block_Int_Count;
extern std::vector<float> Block_Reals;  // values of the last F block
extern int32_t Block_Real_Count;
extern bool Numor_Header_Only;

// nlines < 0 (or beyond the vector): every line of the vector.
void Count_Numor_Blocks(const std::vector<std::string>& lines, int32_t nlines = -1);
void Find_Numor_Blocks(const std::vector<std::string>& lines, int32_t nlines = -1);

// The block readers clear Lib_Error on entry. A block that the file lacks
// (first 0 or past the file) and a marker on the file's last line read as
// empty blocks without error. Line numbers are bounded by the block's last
// line and the file; value lines beyond those the count needs are ignored.
// A fixed field that is not a number fails with
// " Bad number in block " + letter + " at line " + n.
void Read_R_Block(const std::vector<std::string>& lines, int32_t first, int32_t last, int32_t& numor,
                  int32_t& third);
// value: exactly value_len characters.
void Read_A_Block(const std::vector<std::string>& lines, int32_t first, int32_t last, int32_t& nchars,
                  std::string& value, std::size_t value_len = 80);
void Read_F_Block(const std::vector<std::string>& lines, int32_t first, int32_t last);
void Read_I_Block(const std::vector<std::string>& lines, int32_t first, int32_t last);
void Read_J_Block(const std::vector<std::string>& lines, int32_t first, int32_t last);
void Read_S_Block(const std::vector<std::string>& lines, int32_t first, int32_t last, int32_t& value1,
                  int32_t& value2, int32_t& value3, int32_t& value4, int32_t& value6);
// The text is every line after the marker up to the block's last line.
void Read_V_Block(const std::vector<std::string>& lines, int32_t first, int32_t last);

// Header lines (before the first S marker) and lines of the first frame of a
// numor file on disk; the file is closed before returning. " has no
// header." and " has no frame." carry ierr 1.
void Get_Numor_Frames(std::string_view file_name, int32_t& header_lines, int32_t& frame_lines);

// The lines of a numor file cut at 80 columns and blank-padded to 80 (a
// carriage return before the line end dropped). False when it cannot be read.
bool Read_Numor_Lines(std::string_view file_name, std::vector<std::string>& lines);

// ---- Single-crystal readers ----

void Read_Sxtal_Numor(std::string_view file_name, std::string_view instrument, SXTAL_NUMOR_TYPE& num,
                      std::optional<bool> header_only = std::nullopt,
                      const std::optional<std::vector<int32_t>>& frames = std::nullopt);
void Read_Numor_K5(std::string_view file_name, SXTAL_NUMOR_TYPE& num);
void Read_Numor_K12(std::string_view file_name, SXTAL_NUMOR_TYPE& num);
void Read_Numor_K18(std::string_view file_name, SXTAL_NUMOR_TYPE& num);
// Keeps the file open in the record between calls for the same file (same
// name, size and modification time); the header is read once per file.
void Read_Numor_K21(std::string_view file_name, SXTAL_NUMOR_TYPE& num,
                    const std::optional<std::vector<int32_t>>& frames = std::nullopt);

// ---- Powder readers ----
//
// Each reader resets the record (Initialize_Powder_Numor), clears Lib_Error
// and fills the record; a failure sets flag, ierr 1 and msg and ends the
// read, the record keeping what was stored before. A block that the file
// lacks reads as empty; a block that cannot be read (a bad marker, a bad
// fixed field, text lines past the block) stops the reader with the block
// reader's message. A header block with values but fewer than the reader
// takes from it fails with " Incomplete header block in file " + path;
// tables larger than the file could fill fail with " Numor sizes out of
// range in file " + path. While Numor_Header_Only is set the counts are left
// out (each reader stops at its own point).
//
// tmc_ang: K2C (max(nangles + 2, 3), nframes) time, monitor, angle; K3E
// (max(nangles + 3, 3), nframes) time, monitor, third value, angles; K8
// (12, 9) with column 1 only (time, monitor, first detector angle, F1 values
// 31 to 39); K2E layout 1 (n + nangles, 1) from the n values of its second
// F block. scans is (start, step, width), conditions (set-point,
// regulation, sample, voltmeter, field).

// Picks the reader by the code (leading blanks dropped, upper-cased, first
// four characters: "K2C", "K2E", "K3E", "K8", "K24"). A blank name or code
// returns the reset record. A base name (after the last "/" or "") holding
// ".Z" is refused as compressed. header_only true sets Numor_Header_Only
// for this read and clears it on every return.
void Read_Powder_Numor(std::string_view file_name, std::string_view instrument, POWDER_NUMOR_TYPE& num,
                       std::optional<bool> header_only = std::nullopt);
void Read_Numor_K2C(std::string_view file_name, POWDER_NUMOR_TYPE& num);
// Three layouts told by the block counts (R A S F I J V): 1 2 1 2 2 0 0,
// 1 2 1 1 2 0 0 and 1 2 1 2 1 0 0; always one frame; the scan step 0.2
// below numor 102577, else 0.1.
void Read_Numor_K2E(std::string_view file_name, POWDER_NUMOR_TYPE& num);
void Read_Numor_K3E(std::string_view file_name, POWDER_NUMOR_TYPE& num);
// Nine detectors of 64 cells: detector d is column d of counts.
void Read_Numor_K8(std::string_view file_name, POWDER_NUMOR_TYPE& num);
// One frame of many cells (block counts 1 2 1 6 0 1 0); the scan step is
// 160 / cells (0 without cells).
void Read_Numor_K24(std::string_view file_name, POWDER_NUMOR_TYPE& num);
// The whole header of a K24 numor as named values: header (instrument,
// experiment, date), title (the sample text of at most 80 characters),
// sample_info from A block 2, optics, mono_motors, diff_motors,
// detector_das, acq_params and sample_status from F blocks 1 to 6 (names
// from their text lines), counts_info from the J block.
void Read_Generic_Numor_K24(std::string_view file_name, GENERIC_NUMOR_TYPE& num);

// ---- Powder numors into one diffraction pattern ----
//
// A list is numors[0 .. n_numors-1] with active_list of the same indices
// (n_numors larger than either fails with " Number of Numors larger than
// the list given"); the active numors are those within the first n_numors
// entries. Every routine resets its output and clears Lib_Error; failures
// set flag, ierr 1 and msg. A calibration (nullptr: none) must cover the
// cells a routine reads, else " Impossible to add the numors selected. The
// calibration does not cover the detector cells"; a calibrated cell is in
// use when it is active and its efficiency is not 0, and counts are divided
// by the magnitude of the efficiency. Patterns hold variances in sigma.

// The active numors (one detector position) summed into one record: the
// header of the first active numor, monitors and times summed, column 1 of
// the counts summed cell by cell. Wavelengths and first angles must agree
// within 0.1 with the first active numor's. No active entry: the reset
// record and no error.
void Sum_Powder_Numors(const std::vector<POWDER_NUMOR_TYPE>& numors, int32_t n_numors,
                       const std::vector<bool>& active_list, POWDER_NUMOR_TYPE& summed_numor,
                       const CALIBRATION_DETECTOR_TYPE* calibration = nullptr);

// One point per cell of column 1 of the counts at scan start + (i-1) * step;
// with a calibration the points may follow Cell_Order, at the calibrated
// positions (use_positions) or on the regular axis (use_order). norm_value
// >= 0 normalises to that monitor, < 0 to the counting time |norm_value|.
void Powder_Numor_To_DiffPattern(const POWDER_NUMOR_TYPE& num, DIFFPAT_E_TYPE& pattern,
                                 std::optional<float> norm_value = std::nullopt,
                                 const CALIBRATION_DETECTOR_TYPE* calibration = nullptr, bool use_positions = false,
                                 bool use_order = false);

// Spline addition of K8 numors (nine banks of 64 cells, 15 degrees apart,
// cells 0.125 apart) on a grid of 0.125 degrees; detector restricts the
// points to one bank. The K8 compaction runs on several threads.
void Adding_Numors_K8_DiffPattern(const std::vector<POWDER_NUMOR_TYPE>& numors, int32_t n_numors,
                                  const std::vector<bool>& active_list, DIFFPAT_E_TYPE& pattern,
                                  std::optional<float> norm_value = std::nullopt,
                                  std::optional<int32_t> detector = std::nullopt,
                                  const CALIBRATION_DETECTOR_TYPE* calibration = nullptr);
// Spline addition of K2C numors (cells 6 degrees apart, or at the calibrated
// offsets, in reverse order), on the step of the first active numor's first
// two frame angles. The calibrated normalisation runs on several threads.
void Adding_Numors_K2C_DiffPattern(const std::vector<POWDER_NUMOR_TYPE>& numors, int32_t n_numors,
                                   const std::vector<bool>& active_list, DIFFPAT_E_TYPE& pattern,
                                   std::optional<float> norm_value = std::nullopt,
                                   const CALIBRATION_DETECTOR_TYPE* calibration = nullptr);
// Frames of K24 numors on a grid of 0.05 degrees: per point the intensity of
// the frame at or below it from every cell curve, values further than
// reject_factor (3.0) times the trimmed mean from it rejected, the rest
// averaged. The calibrated normalisation runs on several threads.
void Adding_Numors_K24S_DiffPattern(const std::vector<POWDER_NUMOR_TYPE>& numors, int32_t n_numors,
                                    const std::vector<bool>& active_list, DIFFPAT_E_TYPE& pattern,
                                    std::optional<float> norm_value = std::nullopt,
                                    const CALIBRATION_DETECTOR_TYPE* calibration = nullptr,
                                    std::optional<float> reject_factor = std::nullopt);
// By the code of the first active numor: K2E and K24 summed and converted,
// K2C, K8 and K24S (also K24 whose list's first entry has several frames)
// added; the title then names the first and last active numors.
void Adding_Numors_DiffPattern(const std::vector<POWDER_NUMOR_TYPE>& numors, int32_t n_numors,
                               const std::vector<bool>& active_list, DIFFPAT_E_TYPE& pattern,
                               std::optional<float> norm_value = std::nullopt,
                               std::optional<int32_t> detector = std::nullopt,
                               const CALIBRATION_DETECTOR_TYPE* calibration = nullptr, bool use_positions = false,
                               bool use_order = false, std::optional<float> reject_factor = std::nullopt);

// ---- Location and unpacking ----

extern std::string Uncompress_Command;  // blank: "7z e -y -so"
extern int32_t Cycle_Year;
extern int32_t Cycle_Number;

void Set_Uncompress_Command(std::string_view command);
// The year the cycle walk starts from: a fixed one (tests), or the clock's
// when none is set.
void Set_Cycle_Clock_Year(std::optional<int32_t> year);
// label: three characters, or empty when the walk has ended. Stepping back
// before any restart restarts from the current date.
void Get_Cycle_Label(std::string& label, std::optional<bool> restart = std::nullopt);
// Path of the numor's file (blank when nothing was found); found the file
// found on disk (the ".Z" copy when it was unpacked into path).
void Get_Numor_Path(int32_t numor, std::string_view instrument, std::string& path,
                    std::optional<int32_t> year = std::nullopt, std::optional<int32_t> cycle = std::nullopt,
                    std::string* found = nullptr);
// The first numor of the intervals (each from its first to its last, in the
// intervals' order) that Get_Numor_Path finds, with the path and found it
// gives for it and the numor in *numor: the numor, folder and unpacking of a
// search of each numor in turn, in a time set by the tree's folders and the
// numor files in them, not by the intervals' width. The first numor is looked
// up as Get_Numor_Path does; then each folder that Get_Numor_Path looks in
// is listed once and only the numors found there are looked up (or, when a
// folder that is there cannot be listed, every numor in turn). False, path
// and found blank, when none is found.
bool Find_First_Numor(const std::vector<std::array<int32_t, 2>>& intervals, std::string_view instrument,
                      std::string& path, std::optional<int32_t> year = std::nullopt,
                      std::optional<int32_t> cycle = std::nullopt, std::string* found = nullptr,
                      int32_t* numor = nullptr);
// Unpacks one compressed file with Uncompress_Command (default "7z e -y -so")
// into a private folder made once per process under Temp_Directory; the
// result is that folder + base name. True when the program exited 0 and
// wrote something; otherwise the target is removed, status holds the exit
// status (-1: not started) and error a reason.
bool Unpack_Numor_File(const std::string& compressed, std::string_view base_name, std::string& unpacked,
                       int& status, std::string* error = nullptr);

// ---- Frame layout ----

void Get_Counts(int32_t frame, const SXTAL_NUMOR_TYPE& num, std::string_view instrument, Mat_View<int32_t> image);
void Get_Counts(int32_t frame, const SXTAL_NUMOR_TYPE& num, std::string_view instrument, Mat_View<float> image);
void Get_Frame_Counts(int32_t frame, int32_t mode, const SXTAL_NUMOR_TYPE& num, Mat_View<float> image,
                      std::optional<bool> correct = std::nullopt);

// ---- Listings ----

void Write_Generic_Numor(const GENERIC_NUMOR_TYPE& num, std::ostream& out = std::cout);
void Write_Powder_Numor(const POWDER_NUMOR_TYPE& num, std::ostream& out = std::cout);
void Write_Powder_Numor_Info(const POWDER_NUMOR_TYPE& num, std::ostream& out = std::cout);
void Write_Sxtal_Numor_Hkl(const SXTAL_NUMOR_TYPE& num, std::ostream& out = std::cout);
void Write_Sxtal_Numor(const SXTAL_NUMOR_TYPE& num, std::ostream& out = std::cout);

}  // namespace vtlo
