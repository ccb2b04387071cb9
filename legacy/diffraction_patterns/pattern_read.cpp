// Reading one pattern from a named file: the reader chosen by mode keyword
// (and for two modes by the file's extension), the descriptive texts of the
// mode set around it, the variances turned into deviations on request.
#include <cmath>
#include <string>

#include "legacy/diffraction_patterns/pattern_internal.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/runtime/vtlo_units.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

const char* const Intensity_Label = "Intensity (arb. units)";
const char* const Two_Theta_Label = "2theta(degrees)";

// The text cut or blank-padded to n characters.
std::string Padded(std::string_view text, std::size_t n) {
    std::string s(text.substr(0, std::min(n, text.size())));
    s.resize(n, ' ');
    return s;
}

// The upper-cased extension of a base name, from its last "." to its end, cut
// or padded to six characters; blank without a ".".
std::string Extension_Text(std::string_view base) {
    const std::size_t k = base.find_last_of('.');
    if (k == std::string_view::npos) return std::string(6, ' ');
    return Padded(Legacy_Upper_Case(base.substr(k)), 6);
}

bool Is(std::string_view mode_text, std::initializer_list<const char*> keys) {
    for (const char* k : keys) {
        if (vtlo::Equal_Padded(mode_text, k)) return true;
    }
    return false;
}

// The texts of a mode's row: kind, variable and x label (nullptr leaves a
// field), the intensity label, the instrument text and the step flag.
struct Row_Texts {
    const char* kind;
    const char* variable;
    const char* x_label;
    const char* instrument_prefix;
    int constant_step;  // 1 true, 0 false, -1 left
};

void Set_Row(DIFFRACTION_PATTERN_TYPE& pat, const Row_Texts& row, std::string_view mode) {
    if (row.kind) pat.Pattern_Kind = row.kind;
    if (row.variable) pat.Scattering_Variable = row.variable;
    if (row.x_label) pat.X_Label = row.x_label;
    pat.Y_Label = Intensity_Label;
    pat.Instrument_Text = std::string(row.instrument_prefix) + std::string(mode);
    if (row.constant_step >= 0) pat.Constant_Step = row.constant_step == 1;
}

// The last abscissa, when the record holds points.
bool Last_X(const DIFFRACTION_PATTERN_TYPE& pat, float& x) {
    if (pat.Npoints < 1 || pat.Npoints > pat.X.Size()) return false;
    x = pat.X(pat.Npoints);
    return true;
}

}  // namespace

void Read_Pattern_File(std::string_view filename, DIFFRACTION_PATTERN_TYPE& pat, std::optional<std::string_view> mode,
                       vtlo::Fixed_String* header_text, std::optional<bool> deviation) {
    Clear_Pattern_Error();
    const std::string name(vtlo::Trim_Right(filename));
    int32_t unit = -1;
    if (!Open_Pattern_Input(name, " Error opening the file: ", unit)) return;
    std::string folder, base;
    Split_Pattern_Path(name, folder, base);
    pat.File_Name = base;
    pat.File_Folder = folder;

    // The 12-character mode text and the GSAS bank text.
    std::string mode_text = "DEFAULT";
    std::string bank_text = "TOF ";
    const std::string_view mode_arg = mode ? *mode : std::string_view();
    if (mode) {
        mode_text = Padded(Legacy_Upper_Case(*mode), 12);
        if (mode_text.compare(0, 7, "GSASTOF") == 0) {
            if (vtlo::Len_Trim(mode_text) > 7) bank_text = std::string("TOF") + mode_text[7];
            mode_text = "GSASTOF";
        }
    }

    bool reader_called = true;
    auto row = [&](const char* kind, const char* prefix, int constant_step) {
        Set_Row(pat, Row_Texts{kind, "2theta", Two_Theta_Label, prefix, constant_step}, mode_arg);
    };
    if (Is(mode_text, {"CIF"})) {
        Read_Cif_Pattern(unit, pat);
        Set_Row(pat, Row_Texts{nullptr, nullptr, nullptr, "  XY  - ", 0}, mode_arg);
    } else if (Is(mode_text, {"K2E", "K24"})) {
        Read_K2E_K24_Pattern(unit, pat);
        row("neutrons_cw", "  3  - ", 1);
    } else if (Is(mode_text, {"NLS"})) {
        Read_Nls_Pattern(unit, pat);
        row("xrays_cw", "  4  - ", 1);
    } else if (Is(mode_text, {"G41"})) {
        Read_G41_Pattern(unit, pat);
        row("neutrons_cw", "  5  - ", 1);
    } else if (Is(mode_text, {"K2C", "K3E", "3T2", "G42"})) {
        Read_K2C_K3E_Pattern(unit, pat);
        row("neutrons_cw", "  6  - ", 1);
    } else if (Is(mode_text, {"K2COLD", "K3EOLD", "OLDK2C", "OLDK3E"})) {
        Read_Old_K2C_Pattern(unit, pat);
        row("neutrons_cw", "  1  - ", 1);
    } else if (Is(mode_text, {"DMC", "HRPT"})) {
        Read_Dmc_Hrpt_Pattern(unit, pat);
        row("neutrons_cw", "  8  - ", 1);
    } else if (Is(mode_text, {"SOCABIM"})) {
        Read_Socabim_Pattern(unit, pat);
        row("xrays_cw", "  9  - ", 1);
    } else if (Is(mode_text, {"XYSIGMA"})) {
        // The pair-distribution layout for a stored name whose extension
        // begins with ".gr", in lower case only.
        const std::string stored(pat.File_Name.Trimmed());
        const std::size_t dot = stored.find_last_of('.');
        const bool gr = dot != std::string::npos && stored.compare(dot, 3, ".gr") == 0 && stored.size() - dot >= 3;
        Read_XYSigma_Pattern(unit, pat, gr, header_text);
        if (!gr) {
            pat.Pattern_Kind = "unknown";
            pat.Instrument_Text = " 10  - " + std::string(mode_arg);
        }
        float x = 0.0f;
        if (pat.Scattering_Variable.Blank() && Last_X(pat, x)) pat.Scattering_Variable = x > 180.0f ? "TOF" : "2theta";
    } else if (Is(mode_text, {"GSAS"})) {
        Read_Gsas_Pattern(unit, pat);
        row("constant_wavelength", " 12  - ", -1);
    } else if (Is(mode_text, {"GSASTOF"})) {
        Read_Gsas_Pattern(unit, pat, bank_text);
        Set_Row(pat, Row_Texts{"neutrons_tof", "TOF", "TOF(micro-seconds)", " 12  - ", -1}, mode_arg);
    } else if (Is(mode_text, {"PANALYTICAL"})) {
        row("xrays_cw", " 13  - ", -1);
        const std::string ext = Extension_Text(base);
        if (vtlo::Equal_Padded(ext, ".CSV")) {
            Read_Csv_Pattern(unit, pat);
        } else if (vtlo::Equal_Padded(ext, ".UDF")) {
            Read_Udf_Pattern(unit, pat);
        } else if (vtlo::Equal_Padded(ext, ".JCP")) {
            Read_Jcp_Pattern(unit, pat);
        } else if (vtlo::Equal_Padded(ext, ".XRDML")) {
            Read_Xrdml_Pattern(unit, pat);
        } else {
            reader_called = false;  // the points stay as they were
        }
    } else if (Is(mode_text, {"TIMEVARIABLE"})) {
        Read_Time_Variable_Pattern(unit, pat);
        row("xrays_cw", " 11  - ", -1);
    } else {
        const std::string ext = Extension_Text(base);
        Read_Free_Pattern(unit, pat, ext);
        if (!Pattern_Error) {
            pat.Pattern_Kind = "unknown";
            pat.Instrument_Text = "  0  - Free format";
            pat.Constant_Step = true;
            if (pat.Y_Label.Blank()) pat.Y_Label = Intensity_Label;
            if (pat.X_Label.Blank()) {
                float x = 0.0f;
                if (Last_X(pat, x) && x > 180.0f) {
                    pat.X_Label = "TOF(micro-seconds)";
                    pat.Scattering_Variable = "TOF";
                } else {
                    pat.X_Label = Two_Theta_Label;
                    pat.Scattering_Variable = "2theta";
                }
            } else if (pat.Scattering_Variable.Blank()) {
                pat.Scattering_Variable = "2theta";
            }
        }
    }
    // Every reader leaves variances in Sigma, whatever it reported.
    if (reader_called) pat.Sigma_Is_Variance = true;

    const bool closed = vtlo::Close_Unit(unit).ok();
    // Deviations on request; a record that already holds deviations (no reader
    // called) is not rooted twice.
    if (deviation && pat.Sigma.Allocated() && pat.Sigma_Is_Variance) {
        for (float& s : pat.Sigma.Data()) s = std::sqrt(s);
        pat.Sigma_Is_Variance = false;
    }
    if (!closed) Set_Pattern_Error(" Problems closing the data file: " + name);
}

}  // namespace vtlo_legacy
