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

#include "vtlo_arrays.h"
#include "vtlo_fixed_string.h"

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

}  // namespace vtlo_legacy
