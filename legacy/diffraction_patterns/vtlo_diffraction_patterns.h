// VTLO_DIFFRACTION_PATTERNS (older generation): one powder diffraction
// pattern in a DIFFRACTION_PATTERN_TYPE record, the module's error state, the
// readers of pattern files and the pattern writers.
//
// The record holds texts (fixed length, blank-padded), scalar header values
// (single precision), the point count Npoints and seven per-point arrays
// indexed from 1 to Npoints: X (scattering variable: 2theta in degrees, TOF in
// micro-seconds or a distance in Angstroms), Y (observed intensity), Sigma
// (variances while Sigma_Is_Variance is true, else standard deviations),
// Point_Status, Ycalc, Background and Point_Contributions. Flags tell which
// arrays are allocated and filled; they serve the module's callers.
//
// Errors: every operation that fails sets Pattern_Error true, writes one
// fixed message into Pattern_Error_Text (150 characters, longer messages cut)
// and returns; nothing throws and nothing stops the process. The allocation
// and release routines do not clear the error state; the readers and writers
// below say whether they do.
//
// Readers read from a numbered unit (vtlo_units.h) that the caller opened on
// the file and positioned at its first line; they read only, never rewind to
// another file and never close it. A reader leaves variances in Sigma and
// never touches Sigma_Is_Variance. Every point count a reader forms from its
// header or reads from it is checked before anything is allocated: it must be
// a finite value from 1 to the file's size in bytes.
//
// The module keeps its error state (and some work values) in process-wide
// storage: its operations run on one thread at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/vtlo_arrays.h"
#include "runtime/vtlo_fixed_string.h"

namespace vtlo_legacy {

// A per-point array: absent until allocated, then n elements indexed 1..n.
template <class T>
class Pattern_Array {
public:
    bool Allocated() const { return !v_.empty(); }
    int32_t Size() const { return static_cast<int32_t>(v_.size()); }
    T& operator()(int32_t i) { return v_[static_cast<std::size_t>(i - 1)]; }
    const T& operator()(int32_t i) const { return v_[static_cast<std::size_t>(i - 1)]; }
    vtlo::Vec_View<T> View() { return vtlo::Vec_View<T>(v_); }
    vtlo::Vec_View<const T> View() const { return vtlo::Vec_View<const T>(v_); }
    std::vector<T>& Data() { return v_; }
    const std::vector<T>& Data() const { return v_; }
    void Release() { std::vector<T>().swap(v_); }

private:
    std::vector<T> v_;
};

// Conversion constants, indexed 1..4.
struct Conversion_Constants {
    std::array<float, 4> c{0.0f, 0.0f, 0.0f, 0.0f};
    float& operator()(int i) { return c[static_cast<std::size_t>(i - 1)]; }
    float operator()(int i) const { return c[static_cast<std::size_t>(i - 1)]; }
};

struct DIFFRACTION_PATTERN_TYPE {
    vtlo::Fixed_String Title{180};               // title of the pattern
    vtlo::Fixed_String Pattern_Kind{20};         // kind of experiment ("neutrons_cw", ...)
    vtlo::Fixed_String Scattering_Variable{20};  // "2theta", "TOF", "Distance" or the file's text
    vtlo::Fixed_String X_Label{40};              // axis text of the scattering variable
    vtlo::Fixed_String Y_Label{40};              // axis text of the intensity
    vtlo::Fixed_String Instrument_Text{20};      // code of the instrument or format
    vtlo::Fixed_String File_Name{512};           // file read, without its folder
    vtlo::Fixed_String File_Folder{512};         // its folder, ending in a separator, or "./"
    float X_Min = 0.0f;                          // scattering variable of the first point
    float X_Max = 0.0f;                          // of the last point
    float Y_Min = 0.0f;                          // smallest intensity
    float Y_Max = 0.0f;                          // largest intensity
    float Scale_Factor = 0.0f;                   // scale factor of the pattern
    float Monitor = 0.0f;                        // monitor count
    float Norm_Monitor = 0.0f;                   // monitor to which intensities are normalised
    float Count_Time = 0.0f;                     // counting time
    float Step = 0.0f;                           // step of the scattering variable
    float Sample_Temperature = 0.0f;             // sample temperature (K)
    float Setpoint_Temperature = 0.0f;           // set-point temperature (K)
    int32_t Npoints = 0;                         // number of points
    bool Constant_Step = false;                  // point i at X_Min + (i - 1) * Step
    bool Y_Given = false;
    bool Ycalc_Given = false;
    bool Background_Given = false;
    bool Sigma_Given = false;
    bool Sigma_Is_Variance = true;               // Sigma holds variances
    bool X_Allocated = false;
    bool Y_Allocated = false;
    bool Ycalc_Allocated = false;
    bool Background_Allocated = false;
    bool Sigma_Allocated = false;
    bool Status_Allocated = false;
    // Constant wavelength: (1) lambda1, (2) lambda2, (3) I2/I1, (4) K-beta;
    // time of flight: (1) Dtt1, (2) Dtt2.
    Conversion_Constants Conversion;
    Pattern_Array<float> X;                      // scattering variable of each point
    Pattern_Array<float> Y;                      // observed intensity
    Pattern_Array<float> Sigma;                  // variance or standard deviation
    Pattern_Array<int32_t> Point_Status;         // status (1 after allocation)
    Pattern_Array<float> Ycalc;                  // calculated intensity
    Pattern_Array<float> Background;             // background
    Pattern_Array<int32_t> Point_Contributions;  // values summed into each point
};

// ---- Error state ----

inline constexpr std::size_t Pattern_Error_Text_Len = 150;
extern bool Pattern_Error;                   // true after a failed operation
extern vtlo::Fixed_String Pattern_Error_Text;  // its message, 150 characters

// Pattern_Error := false, Pattern_Error_Text all blanks.
void Clear_Pattern_Error();

// ---- Record ----

// Allocates all seven arrays with count elements (count stored in Npoints),
// or Npoints elements without a count: reals 0, Point_Status 1,
// Point_Contributions 0, every allocation and given flag true. A count below
// 1 fails with " Attempt to allocate Diffraction_Pattern with 0-dimension "
// and memory that cannot be obtained with " Not enough memory to allocate
// Diffraction_Pattern"; the arrays then stay as they were. Nothing else is
// touched; an earlier error stays set.
void Legacy_Allocate_Diffraction_Pattern(DIFFRACTION_PATTERN_TYPE& pat, std::optional<int32_t> count = std::nullopt);

// Releases arrays by keyword (any case, trailing blanks ignored): "DATA"
// Ycalc, Background, Sigma, Point_Status; "DATAS" Ycalc, Background,
// Point_Status; "RIETV" Point_Status; "GRAPH" Ycalc, Background; their flags
// false. Any other mode changes nothing. X, Y and Point_Contributions stay.
void Legacy_Release_Diffraction_Pattern(DIFFRACTION_PATTERN_TYPE& pat, std::string_view mode);

// ---- Readers ----
// Each reads from the unit, open on the file and positioned at its first
// line, clears the error state on entry and fills the record: the title and
// header values of its format, Npoints, X, Y, Sigma (variances) and the
// ranges. Failures set the error state with the reader's messages; what was
// set before stays and the unit stays open.

// Constant-step file: header, "first step last" line (or a BANK line), the
// intensities in free form; extension ".MDI" selects that variant.
void Read_Free_Pattern(int32_t unit, DIFFRACTION_PATTERN_TYPE& pat,
                       std::optional<std::string_view> extension = std::nullopt);

// Columns x, y, sigma (and ycalc): the plain, "XYDATA" and, with
// pair_distribution, the ".gr" layout. header_text, when given, receives the
// header lines, each followed by a NUL.
void Read_XYSigma_Pattern(int32_t unit, DIFFRACTION_PATTERN_TYPE& pat, bool pair_distribution = false,
                          vtlo::Fixed_String* header_text = nullptr);

// Fixed-column files of K2E and K24.
void Read_K2E_K24_Pattern(int32_t unit, DIFFRACTION_PATTERN_TYPE& pat);
// Fixed-column files of K2C, K3E, 3T2 and G42 (ten pairs a line up to a
// -1000 marker).
void Read_K2C_K3E_Pattern(int32_t unit, DIFFRACTION_PATTERN_TYPE& pat);
// Scans of points counted for different times, normalised to the mean time.
void Read_Time_Variable_Pattern(int32_t unit, DIFFRACTION_PATTERN_TYPE& pat);
// The old K2C/K3E format: range and step, then pairs of divisor and intensity.
void Read_Old_K2C_Pattern(int32_t unit, DIFFRACTION_PATTERN_TYPE& pat);

// One bank of a GSAS raw file. Without tof_text: constant wavelength in
// centidegrees, bank 1; with it: time of flight, the bank from its fourth
// character on ("TOF3"), bank 1 when it has none.
void Read_Gsas_Pattern(int32_t unit, DIFFRACTION_PATTERN_TYPE& pat,
                       std::optional<std::string_view> tof_text = std::nullopt);

// DMC and HRPT files: title, a free line, range and step, ten intensities a
// line, optionally as many sigmas.
void Read_Dmc_Hrpt_Pattern(int32_t unit, DIFFRACTION_PATTERN_TYPE& pat);
// NLS files: "!" comments, range and step, blocks of ten intensities and ten
// sigmas.
void Read_Nls_Pattern(int32_t unit, DIFFRACTION_PATTERN_TYPE& pat);
// G41 files (the INSTRM5 layout): header with count, temperatures, a sigma
// switch and two monitors, then range, intensities and sigmas in free form.
void Read_G41_Pattern(int32_t unit, DIFFRACTION_PATTERN_TYPE& pat);

// Socabim UXD files: "_KEY=value" header lines (start, step, step time, point
// count, wavelengths), a kind line ("_COUNTS", "_CPS", "_2THETACOUNTS",
// "_2THETACPS") and the intensities, blank-, tab-, ";"- or ","-separated.
// The arrays grow past the header's count when the file holds more values;
// Npoints is the number of values read. Counts per second need "_STEPTIME".
void Read_Socabim_Pattern(int32_t unit, DIFFRACTION_PATTERN_TYPE& pat);

// Diffractometer text exports. CSV: keyed header lines up to "[Scan
// points]", then one "x, y" (or "x y") point a line, Npoints the points
// read. JCP: "##" keys, data blocks after "## XYDATA= X++<Y..Y>" of an x and
// five intensities a line (fixed columns), up to "## END="; Npoints is the
// header's count. UDF: keyed lines, the count from the angle range and the
// step, eight intensities a line after "RawScan". Sigma is |Y|.
void Read_Csv_Pattern(int32_t unit, DIFFRACTION_PATTERN_TYPE& pat);
void Read_Jcp_Pattern(int32_t unit, DIFFRACTION_PATTERN_TYPE& pat);
void Read_Udf_Pattern(int32_t unit, DIFFRACTION_PATTERN_TYPE& pat);

// XRDML files, read line by line for fixed tag texts (no XML parsing): the
// wavelengths, the first two-theta range and every scan's intensities (or
// counts), summed point by point; lines of any length are read whole. X is
// built from X_Min and Step, so Constant_Step becomes true.
void Read_Xrdml_Pattern(int32_t unit, DIFFRACTION_PATTERN_TYPE& pat);

// CIF powder profiles: "_pd_proc_number_of_points", "_pd_block_id" (title),
// "_diffrn_radiation_probe" and the column list after the first "loop_"
// (ended by a blank line or by the first line that is no data name); one
// point a data line, Sigma the square of the observed value's uncertainty,
// Ycalc and Background when given; the free chi-square is appended to the
// title.
void Read_Cif_Pattern(int32_t unit, DIFFRACTION_PATTERN_TYPE& pat);
// The chi-square text of that title, twelve characters.
std::string Cif_Chi2_Field(float chi2);

// ---- One pattern by mode ----

// Opens the file and reads one pattern with the reader of the mode keyword
// (any case, compared on its first 12 characters; no mode: the free-format
// reader): "CIF", "K2E"/"K24", "NLS", "G41", "K2C"/"K3E"/"3T2"/"G42", the old
// K2C names, "DMC"/"HRPT", "SOCABIM", "XYSIGMA" (the pair-distribution layout
// for a name whose extension begins with ".gr"), "GSAS", "GSASTOF" followed by
// an optional bank character, "PANALYTICAL" (the reader of the extension
// ".CSV", ".UDF", ".JCP" or ".XRDML", none for another) and "TIMEVARIABLE".
// File_Name and File_Folder come from the name split at its last "/" or ""
// ("./" without one); the mode's texts are set around the reader, with
// Instrument_Text its code followed by the mode as written. After a reader
// Sigma_Is_Variance is true; with deviation given (its value is not looked
// at) the variances become standard deviations and the flag false. The error
// state is cleared on entry; a missing file leaves the record untouched.
// header_text goes to the XY-sigma reader only.
void Read_Pattern_File(std::string_view filename, DIFFRACTION_PATTERN_TYPE& pat,
                       std::optional<std::string_view> mode = std::nullopt,
                       vtlo::Fixed_String* header_text = nullptr, std::optional<bool> deviation = std::nullopt);

// ---- Several patterns from one file ----

// Opens the file, reads its patterns by mode ("ISIS": every bank of an ISIS
// profile file; "XYSIGMA", "GSAS" or no mode: nothing) into pats(1..npats)
// and closes it. On entry npats is the most patterns the caller accepts (at
// most pats.size()); after an ISIS read it is the number of banks. Every
// element filled gets Sigma_Is_Variance true. File_Name and File_Folder are
// set on every element: the name split at its last "/" or "\", the folder
// "./" when it has none.
void Read_Pattern_File_Multi(std::string_view filename, std::vector<DIFFRACTION_PATTERN_TYPE>& pats, int32_t& npats,
                             std::optional<std::string_view> mode = std::nullopt);
// The banks of an ISIS profile file on an open unit, into pats(1..npats).
void Read_Isis_Banks(int32_t unit, std::vector<DIFFRACTION_PATTERN_TYPE>& pats, int32_t& npats);

// Splits a path at its last "/" or "\": the folder with its separator
// ("./" when there is none) and the name without trailing blanks.
void Split_Pattern_Path(std::string_view path, std::string& folder, std::string& name);

// ---- Writers ----
// Each clears the error state and writes a new file (replacing one of that
// name) in its layout, restricted to the points from the first with X >=
// lower to the last with X <= upper when limits are given. The file is
// written under a temporary name in the target's folder and renamed over the
// target only when complete; an open that fails gives " Error opening the
// file: " + name + " for writing!", a write or close that fails " Error
// writing the file: " + name, and no file is left. Values that a reader needs
// (x, intensities, deviations) never print as asterisks: a value too wide
// for its field is written in the most precise form that fits it, and a
// value that fills its field is set apart from the one before by a blank.
// The step, from which the free-format and G41 readers rebuild every
// abscissa, is written with as many more decimals as its field holds where
// the layout's own do not give it back; an intensity of the free format,
// which its reader takes as a list, that no form of its eight columns gives
// back is written whole in a wider field.
// (*excluded)[i - 1] true excludes point i; points past the end of a shorter
// list are not excluded. The first two writers replace the intensity of an
// excluded point by the mean of its nearest kept neighbours, in pat.Y.

// First x, step, last x and the title, then the intensities as integers,
// ten to a line.
void Legacy_Write_Pattern_FreeFormat(std::string_view filename, DIFFRACTION_PATTERN_TYPE& pat,
                                     const std::vector<bool>* excluded = nullptr,
                                     std::optional<float> lower = std::nullopt,
                                     std::optional<float> upper = std::nullopt);
// The INSTRM5 layout; with sigma_request (its value is not looked at) the
// standard deviations follow the intensities.
void Legacy_Write_Pattern_INSTRM5(std::string_view filename, DIFFRACTION_PATTERN_TYPE& pat,
                                  const std::vector<bool>* excluded = nullptr,
                                  std::optional<float> lower = std::nullopt,
                                  std::optional<float> upper = std::nullopt,
                                  std::optional<bool> sigma_request = std::nullopt);
// The "XYDATA" layout: keyword header, "!" lines, then x, y and the standard
// deviation of each point kept.
void Legacy_Write_Pattern_XYSig(std::string_view filename, const DIFFRACTION_PATTERN_TYPE& pat,
                                const std::vector<bool>* excluded = nullptr,
                                std::optional<float> lower = std::nullopt,
                                std::optional<float> upper = std::nullopt);

// ---- Processing ----
// Serial apart from the two polynomial loops, which are OpenMP loops with
// the static schedule giving the one-thread result bit for bit.

// Full width at half maximum of the peak at x_peak (height y_peak over
// y_background): the half-level crossings searched within search_range (x
// units, 0.5 when absent) on each side and interpolated linearly. Clears the
// error state. Fails with -1.0 and "The half level is not crossed inside the
// pattern!" when a crossing would need a point outside 1..Npoints (or the
// pattern has fewer than two points), "The first step of the pattern is
// zero!" when X(2) = X(1).
float Fwhm_Of_Peak(const DIFFRACTION_PATTERN_TYPE& pat, float x_peak, float y_peak, float y_background,
                   std::optional<float> search_range = std::nullopt);

// Averages the active patterns among patterns(1..n_patterns) onto one grid
// spanning them all with their smallest step: each is interpolated by its
// cubic spline and scaled by norm / its Y_Max (norm: norm_value, else the
// largest Y_Max), at the grid points within its own first and last abscissa
// only. Sigma(i) is the sum of the patterns' variances at the located points,
// each times the square of its scale, over the square of the contributions;
// Point_Contributions(i) their number; a point no pattern covers gets Y 0 and
// Sigma 1.0. pat is emptied first; the error state is cleared. No active
// pattern leaves pat empty without an error.
void Merge_Patterns(const std::vector<DIFFRACTION_PATTERN_TYPE>& patterns, int32_t n_patterns,
                    const std::vector<bool>& active, DIFFRACTION_PATTERN_TYPE& pat,
                    std::optional<float> norm_value = std::nullopt);

// Background over the points with x_low <= X(i) <= x_high (X_Min, X_Max when
// absent): intensities clipped at mean + 2 (mean - minimum), then
// n_iterations passes of the mean of half_window neighbours on each side,
// never above Y; 0 outside the range. Clears the error state; on a failure
// Background is untouched.
void Estimate_Background(DIFFRACTION_PATTERN_TYPE& pat, int32_t n_iterations, int32_t half_window,
                         std::optional<float> x_low = std::nullopt, std::optional<float> x_high = std::nullopt);

// Background interpolated linearly between the points (bgr_x(k), bgr_y(k)),
// k = 1..n_bgr, ascending: constant bgr_y(1) up to the first, constant at and
// after the last. When the last abscissa is not beyond X_Max the point
// (X_Max, bgr_y(n_bgr)) is appended to both lists (enlarged when needed).
// The error state is not touched; n_bgr below 1 does nothing.
void Set_Background_From_Points(DIFFRACTION_PATTERN_TYPE& pat, std::vector<float>& bgr_y,
                                std::vector<float>& bgr_x, int32_t n_bgr);

// Lists the isolated upward spikes of Y, replaces each by the mean of its two
// neighbours and counts them in n_noisy; with write_listing true the analysis
// goes to "NoisyPoints.inf" in the working folder. Clears the error state.
void Correct_Noisy_Points(DIFFRACTION_PATTERN_TYPE& pat, int32_t& n_noisy,
                          std::optional<bool> write_listing = std::nullopt);

// Background from a file of (x, value) lines ("!" or "#" as the first
// non-blank character marks a comment): mode "POL" takes the first column as
// polynomial coefficients about the origin 50.0, mode "INT" interpolates
// between the points as Set_Background_From_Points does (Background must
// exist with Npoints elements). Mode in any case, first three characters.
// Clears the error state; the caller tests Pattern_Error.
void Read_Background_File(std::string_view filename, std::string_view mode, DIFFRACTION_PATTERN_TYPE& pat);

// Background(i) = sum over k of coefficients(k + 1) t^k, t = X(i) / origin - 1,
// for the first n coefficients; Background is created anew with Npoints
// elements. The error state is only set (never cleared), by an origin of 0
// or a failed allocation, the background then unchanged.
void Set_Background_Poly(DIFFRACTION_PATTERN_TYPE& pat, float origin, vtlo::Vec_View<const float> coefficients,
                         int32_t n);

}  // namespace vtlo_legacy
