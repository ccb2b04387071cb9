// VTLO_DIFFPATT: diffraction-pattern records and their sizing.
//
// DIFFPAT_TYPE <- DIFFPAT_E_TYPE <- DIFFPAT_G_TYPE, handled by reference to
// the base and told apart by dynamic kind. Per-point arrays are std::vector
// (element i of the pattern at index i-1); a released array is empty. Text
// fields are held without their blank padding.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/vtlo_result_file.h"

namespace vtlo {

struct DIFFPAT_TYPE {
    DIFFPAT_TYPE() = default;
    DIFFPAT_TYPE(const DIFFPAT_TYPE&) = default;
    DIFFPAT_TYPE(DIFFPAT_TYPE&&) = default;
    DIFFPAT_TYPE& operator=(const DIFFPAT_TYPE&) = default;
    DIFFPAT_TYPE& operator=(DIFFPAT_TYPE&&) = default;
    virtual ~DIFFPAT_TYPE() = default;

    std::string title;        // 180
    std::string radiation;    // 20: "neutrons_cw", "neutron", ...
    std::string scat_var;     // 20: "2theta"
    float xmin = 0.0f;
    float xmax = 0.0f;
    float ymin = 0.0f;
    float ymax = 0.0f;
    float step = 0.0f;
    int32_t num_points = 0;
    bool sigma_is_variance = true;
    std::array<float, 3> conversion{0.0f, 0.0f, 0.0f};  // wavelengths, or Dtt1, Dtt2
    std::array<int32_t, 3> reserved{0, 0, 0};           // unused header words
    std::vector<float> x;
    std::vector<float> y;
    std::vector<float> sigma;
};

struct DIFFPAT_E_TYPE : DIFFPAT_TYPE {
    std::string instrument;    // 30
    std::string instr_text;    // 80, unused
    std::string info;          // 512
    float info_value = 1.0f;   // unused
    float monitor = 0.0f;
    float norm_monitor = 0.0f;
    float count_time = 0.0f;
    float sample_temp = 298.0f;
    float setpoint_temp = 0.0f;
    bool interpolate = false;
    bool x_in_use = false;
    bool y_in_use = false;
    bool sigma_in_use = false;
    bool curve_a_in_use = false;
    bool curve_b_in_use = false;
    bool status_in_use = false;
    std::vector<float> rietv_curve_a;
    std::vector<float> rietv_curve_b;
    std::vector<int32_t> point_status;
    std::vector<int32_t> contributions;
};

struct DIFFPAT_G_TYPE : DIFFPAT_E_TYPE {
    std::array<uint8_t, 80> graph_header{};   // unused
    int32_t graph_switch_1 = 0;
    int32_t graph_switch_2 = 0;
    int32_t graph_switch_3 = 0;
    int32_t graph_switch_4 = 0;
};

// Sizes every array of the record's kind to npoints (or num_points) with its
// start values (0; point_status 1) and sets the in-use flags. A size below 1:
// "Allocate_Pattern@DIFFPATT: Failed the attempt to allocate a DiffPat_Type!"
// (flag, ierr 1) and the record unchanged. Clears Lib_Error first.
void Allocate_Pattern(DIFFPAT_TYPE& pattern, std::optional<int32_t> npoints = std::nullopt);

// ---- Pattern writers ----
//
// Each writes the points i1..i2 of the pattern into a text file (replacing a
// file of that name): i1 the first point with xmin <= x(i) (1 when xmin is
// absent or no point qualifies), i2 the last with x(i) <= xmax (num_points
// when absent or none qualifies). excl, when given, flags excluded points by
// point number (entry i - 1; entries past its end are not excluded).
// Every number (abscissae, intensities and their deviations, temperatures,
// monitors, wavelengths, counts and point numbers) is written in the
// formatter's lossless form where its field would print asterisks (a count
// or a point number whole), and a value that fills its field gets a blank
// before it where it would run into the text before it (the readers split
// values at blanks); values that fit their fields are written as the
// layouts give them. The step, from which the readers rebuild every abscissa
// as x(i1) + (i - i1) * step, is the mean step of the range,
// (x(i2) - x(i1)) / (i2 - i1) (0 for one point), written with the fewest
// decimals from the layout's own on, within its field, that rebuild the last
// abscissa within half a unit of the layout's last decimal and one unit of
// its last place as a 4-byte real.
//
// Every writer clears Lib_Error first and reports a failure with ierr 1 and
// msg, never the flag: a pattern of which a value it would write is not a
// finite number is refused before anything is opened ("<writer>@DIFFPATT:
// <name> would hold the intensity inf at point 12 (27.2517), which is not a
// finite number: nothing written"; a header's temperatures, monitors and
// wavelengths are named so), "<writer>@DIFFPATT: Problems opening the file: <name>"
// (nothing written, nothing created), "<writer>@DIFFPATT: Problems writing the
// file: <name>" (the stream failed: an incomplete regular file is removed; a
// device or anything else under the name is left alone).

// Each writer puts its file in place once it is written whole; given a
// Result_Set (runtime/vtlo_result_file.h), it hands the file to the set
// instead, which puts it in place with the run's other results.
//
// Mode: upper-cased and taken to three characters, "XYS" XYDATA, "INS"
// INSTRM5, "FRE" free format; anything else
// "Write_Pattern@DIFFPATT: Type of format not available at this moment!".
// The first value of a pattern that a writer may write and that is not a
// finite number, said as the writers' refusals say it ("the intensity inf at
// point 12 (27.2517)", "the sample temperature nan"): every point's
// abscissa, intensity and standard deviation, and the header's wavelengths,
// temperatures and monitors; empty when every one is finite.
std::string Pattern_Not_Finite(const DIFFPAT_TYPE& pat);

void Write_Pattern(std::string_view filename, DIFFPAT_TYPE& pat, std::string_view mode,
                   const std::vector<bool>* excl = nullptr, std::optional<float> xmin = std::nullopt,
                   std::optional<float> xmax = std::nullopt, Result_Set* set = nullptr);

// XYDATA: header (its block of file lines for a plain pattern, of TEMP, INTER,
// INFO and NORM. MONITOR lines for an extended one; the INTER line's StepIn
// is the step of the range when interpolate is set, else 0; the NORM.
// MONITOR's monitor as a listing echoes it, Fmt_Echo of F12.2, so that a
// small one reads as itself, not 0.00), then x, y and
// the standard deviation (sqrt(sigma) when sigma_is_variance) per point not
// excluded, 3F14.5.
void Write_Pattern_XYSig(std::string_view filename, const DIFFPAT_TYPE& pat, const std::vector<bool>* excl = nullptr,
                         std::optional<float> xmin = std::nullopt, std::optional<float> xmax = std::nullopt,
                         Result_Set* set = nullptr);

// INSTRM5: a plain DIFFPAT_TYPE is refused before any file is opened
// ("Write_Pattern_INSTRM5@DIFFPATT: Pattern class is not compatible!"). A ymax
// above 1e9 writes the header and its warning line, keeps that file and sets
// "Write_Pattern_INSTRM5@DIFFPATT: Too high counts ... format error in the file: <name>".
// Excluded points inside the range take the mean of their nearest free
// neighbours (below, down to point 1; above, up to i2), the one free
// neighbour's value when only one exists, and keep their own with none;
// the new values are stored in pat.y. With variance, a block of deviations
// follows the intensities and the variance code is 1.
void Write_Pattern_INSTRM5(std::string_view filename, DIFFPAT_TYPE& pat, const std::vector<bool>* excl = nullptr,
                           std::optional<float> xmin = std::nullopt, std::optional<float> xmax = std::nullopt,
                           bool variance = false, Result_Set* set = nullptr);

// Free format: one line of first x, step and last x (3(1X,F14.6)), two
// blanks and the title, then the intensities rounded to integers, 10I8. The
// reader takes the intensities as a list: one that no form of eight columns
// gives back as the 4-byte value is written whole in a wider field
// (102507216, not 1.03E+08), set apart by a blank; NaN and infinities are
// asterisks.
// Excluded points as for INSTRM5.
void Write_Pattern_FreeFormat(std::string_view filename, DIFFPAT_TYPE& pat, const std::vector<bool>* excl = nullptr,
                              std::optional<float> xmin = std::nullopt, std::optional<float> xmax = std::nullopt,
                              Result_Set* set = nullptr);

// Releases the arrays a mode does not use: "DATA", "DATAS", "RIETV", "GRAPH"
// (first five characters, case and leading blanks ignored). No failure.
void Init_Pattern(DIFFPAT_TYPE& pattern, std::string_view mode);

}  // namespace vtlo
