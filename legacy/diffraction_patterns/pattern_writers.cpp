// The pattern writers: the free-format, INSTRM5 and "XYDATA" layouts, each
// written completely under a temporary name and then renamed over the target.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "legacy/diffraction_patterns/pattern_internal.h"
#include "legacy/diffraction_patterns/pattern_testing.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/runtime/vtlo_units.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_readback.h"
#include "runtime/vtlo_result_file.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

// -1: no failure injected; 0: the close fails; n: the write of line n fails.
int fail_write = -1;

// A new file written under a temporary name in the target's folder.
class Pattern_Output {
public:
    explicit Pattern_Output(std::string name) : name_(std::move(name)), file_(name_) {
        fail_ = fail_write;
        fail_write = -1;
        if (!file_.ok()) return;
        Legacy_Get_Free_Unit(unit_);
        if (unit_ < 0 || !file_.Open_With([this](const std::string& path) {
                return vtlo::Open_Unit(unit_, path, vtlo::Unit_Action::Overwrite).ok();
            })) {
            Remove();
            unit_ = -1;
        }
    }
    ~Pattern_Output() {
        if (!done_) Remove();
    }
    bool Opened() const { return unit_ >= 0; }
    void Line(std::string_view text) {
        if (!ok_) return;
        ++lines_;
        if (fail_ == lines_ || !vtlo::Write_Line(unit_, text).ok()) ok_ = false;
    }
    // Closes and renames; false (and no file left) when anything failed.
    bool Finish() {
        const bool closed = vtlo::Close_Unit(unit_).ok() && fail_ != 0;
        unit_ = -1;
        if (!file_.Commit(ok_ && closed)) return false;
        done_ = true;
        return true;
    }

private:
    void Remove() {
        if (unit_ >= 0) (void)vtlo::Close_Unit(unit_);
        unit_ = -1;
        file_.Discard();
    }
    std::string name_;
    vtlo::Result_File file_;
    int32_t unit_ = -1;
    int fail_ = -1;
    int lines_ = 0;
    bool ok_ = true;
    bool done_ = false;
};

void Open_Error(const std::string& name) { Set_Pattern_Error(" Error opening the file: " + name + " for writing!"); }
void Write_Error(const std::string& name) { Set_Pattern_Error(" Error writing the file: " + name); }

// A value that a reader needs, in a field of w columns with d decimals (an
// integer field when d < 0), in the most precise form that fits the field
// where the descriptor would print asterisks. A value that fills its whole
// field gets one blank before it, so that it never runs into the value
// before it (the readers of these layouts split values at blanks).
std::string Value(double v, int w, int d) {
    return vtlo::Set_Apart(d < 0 ? vtlo::Fmt("(I" + std::to_string(w) + ")", vtlo::Fmt_Lossless(v))
                                 : vtlo::Fmt_F_Lossless(v, w, d));
}

// A value of a layout whose reader takes a list of values (the free-format
// intensities) and not columns: the text that gives it back, in a wider
// field where no form of w columns does (an intensity of 102507216 is
// " 102507216", not "1.03E+08" in the eight columns of its field).
std::string List_Value(double v, int w, int d) { return vtlo::Set_Apart(vtlo::Fmt_Readback(v, w, d)); }

// The step, from which the readers rebuild every abscissa: with the
// decimals that give it back within its field.
std::string Step_Text(double step, int w, int d) { return vtlo::Fmt_Step(step, w, d); }

// Lines of values, per_line to a line; one empty line when there is none.
// A reader of the values as a list takes them as List_Value writes them.
void Value_Lines(Pattern_Output& out, const std::vector<double>& v, int per_line, int w, int d, bool empty_line,
                 bool as_list = false) {
    if (v.empty()) {
        if (empty_line) out.Line("");
        return;
    }
    std::string line;
    for (std::size_t k = 0; k < v.size(); ++k) {
        line += as_list ? List_Value(v[k], w, d) : Value(v[k], w, d);
        if ((k + 1) % static_cast<std::size_t>(per_line) == 0 || k + 1 == v.size()) {
            out.Line(line);
            line.clear();
        }
    }
}

bool Excluded(const std::vector<bool>* excluded, int32_t i) {
    return excluded && i >= 1 && static_cast<std::size_t>(i) <= excluded->size() && (*excluded)[static_cast<std::size_t>(i - 1)];
}

// The range i1..n of points within the limits.
void Point_Range(const DIFFRACTION_PATTERN_TYPE& pat, std::optional<float> lower, std::optional<float> upper,
                 int32_t& i1, int32_t& n) {
    // Never past the arrays the record holds, whatever Npoints says.
    const int32_t np = std::min({pat.Npoints, pat.X.Size(), pat.Y.Size(), pat.Sigma.Size()});
    i1 = 1;
    n = std::max(np, 0);
    if (np < 1) return;
    if (lower) {
        for (int32_t i = 1; i <= np; ++i) {
            if (pat.X(i) >= *lower) {
                i1 = i;
                break;
            }
        }
    }
    if (upper) {
        for (int32_t i = np; i >= 1; --i) {
            if (pat.X(i) <= *upper) {
                n = i;
                break;
            }
        }
    }
}

// An excluded point inside the range takes the mean of its nearest kept
// neighbours (the one neighbour there is when a side has none).
void Smooth_Excluded(DIFFRACTION_PATTERN_TYPE& pat, const std::vector<bool>* excluded, int32_t i1, int32_t n) {
    if (!excluded || i1 >= n - 1) return;
    for (int32_t j = i1 + 1; j <= n - 1; ++j) {
        if (!Excluded(excluded, j)) continue;
        int32_t p = 0, q = 0;
        for (int32_t k = j - 1; k >= 1; --k) {
            if (!Excluded(excluded, k)) {
                p = k;
                break;
            }
        }
        for (int32_t k = j + 1; k <= n; ++k) {
            if (!Excluded(excluded, k)) {
                q = k;
                break;
            }
        }
        if (p && q) {
            pat.Y(j) = (pat.Y(p) + pat.Y(q)) * 0.5f;
        } else if (p || q) {
            pat.Y(j) = pat.Y(p ? p : q);
        }
    }
}

// The standard deviation of point i.
double Deviation(const DIFFRACTION_PATTERN_TYPE& pat, int32_t i) {
    return pat.Sigma_Is_Variance ? std::sqrt(double(pat.Sigma(i))) : double(pat.Sigma(i));
}

double X_At(const DIFFRACTION_PATTERN_TYPE& pat, int32_t i) {
    return i >= 1 && i <= pat.X.Size() ? double(pat.X(i)) : 0.0;
}

}  // namespace

namespace pattern_testing {
void Fail_Next_Write(int line) { fail_write = line; }
}  // namespace pattern_testing

void Legacy_Write_Pattern_FreeFormat(std::string_view filename, DIFFRACTION_PATTERN_TYPE& pat,
                                     const std::vector<bool>* excluded, std::optional<float> lower,
                                     std::optional<float> upper) {
    Clear_Pattern_Error();
    const std::string name(vtlo::Trim_Right(filename));
    Pattern_Output out(name);
    if (!out.Opened()) {
        Open_Error(name);
        return;
    }
    int32_t i1 = 1, n = 0;
    Point_Range(pat, lower, upper, i1, n);
    Smooth_Excluded(pat, excluded, i1, n);
    out.Line(" " + vtlo::Fmt_F_Lossless(X_At(pat, i1), 14, 6) + " " + Step_Text(pat.Step, 14, 6) + " " +
             vtlo::Fmt_F_Lossless(X_At(pat, n), 14, 6) + "  " + std::string(pat.Title.Trimmed()));
    std::vector<double> y;
    for (int32_t i = i1; i <= n; ++i) y.push_back(std::round(double(pat.Y(i))));
    Value_Lines(out, y, 10, 8, -1, false, true);
    if (!out.Finish()) Write_Error(name);
}

void Legacy_Write_Pattern_INSTRM5(std::string_view filename, DIFFRACTION_PATTERN_TYPE& pat,
                                  const std::vector<bool>* excluded, std::optional<float> lower,
                                  std::optional<float> upper, std::optional<bool> sigma_request) {
    Clear_Pattern_Error();
    const std::string name(vtlo::Trim_Right(filename));
    Pattern_Output out(name);
    if (!out.Opened()) {
        Open_Error(name);
        return;
    }
    int32_t i1 = 1, n = 0;
    Point_Range(pat, lower, upper, i1, n);
    Smooth_Excluded(pat, excluded, i1, n);
    const int32_t m = n - i1 + 1;
    out.Line(pat.Title.Trimmed());
    out.Line(std::string(pat.Pattern_Kind.Trimmed()) + " " + std::string(pat.Scattering_Variable.Trimmed()) +
             ", Wavelength (angstroms): " + vtlo::Fmt_F(pat.Conversion(1), 10, 5));
    out.Line("! Npoints TSample  TSetting Variance    Norm-Monitor           Monitor");
    if (pat.Y_Max > 1.0e9f) {
        out.Line("!  Warning! Maximum number of counts above the allowed format " + vtlo::Fmt_F(pat.Y_Max, 16, 1));
        Set_Pattern_Error(" Too high counts ... format error in the file: " + name + " at writing!");
    }
    // (I6,1X,2F10.3,I5,2F18.1); the reader takes the six values as a list.
    out.Line(vtlo::Fmt_I(m, 6) + " " + vtlo::Fmt_F_Lossless(pat.Sample_Temperature, 10, 3) +
             Value(pat.Setpoint_Temperature, 10, 3) + vtlo::Fmt_I(sigma_request ? 1 : 0, 5) +
             Value(pat.Norm_Monitor, 18, 1) + Value(pat.Monitor, 18, 1));
    const std::string step = Step_Text(pat.Step, 12, 5);
    out.Line(Value(X_At(pat, i1), 12, 5) + (step[0] != ' ' ? " " + step : step) + Value(X_At(pat, n), 12, 5));
    std::vector<double> y, s;
    for (int32_t i = i1; i <= n; ++i) {
        y.push_back(pat.Y(i));
        s.push_back(Deviation(pat, i));
    }
    Value_Lines(out, y, 8, 14, 2, true);
    if (sigma_request) Value_Lines(out, s, 8, 14, 2, true);
    if (!out.Finish()) Write_Error(name);
}

void Legacy_Write_Pattern_XYSig(std::string_view filename, const DIFFRACTION_PATTERN_TYPE& pat,
                                const std::vector<bool>* excluded, std::optional<float> lower,
                                std::optional<float> upper) {
    Clear_Pattern_Error();
    const std::string name(vtlo::Trim_Right(filename));
    Pattern_Output out(name);
    if (!out.Opened()) {
        Open_Error(name);
        return;
    }
    int32_t i1 = 1, n = 0;
    Point_Range(pat, lower, upper, i1, n);
    // Every excluded index, and the number of them within the range.
    std::string listed;
    int32_t e = 0;
    if (excluded) {
        for (std::size_t i = 1; i <= excluded->size(); ++i) {
            if (!(*excluded)[i - 1]) continue;
            listed += vtlo::Fmt_I(static_cast<int64_t>(i), 6);
            if (static_cast<int64_t>(i) >= i1 && static_cast<int64_t>(i) <= n) ++e;
        }
    }
    const int32_t m = n - i1 + 1;
    out.Line("XYDATA");
    out.Line("TITLE " + std::string(pat.Title.Trimmed()));
    out.Line("COND: " + std::string(pat.Pattern_Kind.Trimmed()) + "-" + std::string(pat.Scattering_Variable.Trimmed()) +
             "-" + std::string(pat.Instrument_Text.Trimmed()));
    const std::string var = Legacy_Upper_Case(pat.Scattering_Variable.View());
    if (Holds(var, "THET")) {
        out.Line("FILE: " + name + "   Wavelengths: " +
                 vtlo::Fmt("(3F9.5)", pat.Conversion(1), pat.Conversion(2), pat.Conversion(3)));
    } else if (Holds(var, "TOF")) {
        out.Line("FILE: " + name + "   TOF Dtt1, Dtt2: " + vtlo::Fmt("(2F9.5)", pat.Conversion(1), pat.Conversion(2)));
    } else {
        out.Line("FILE: " + name);
    }
    out.Line("TEMP" + Value(pat.Sample_Temperature, 10, 3) + Value(pat.Setpoint_Temperature, 10, 3));
    // A step of 10 or more fills its field and gets a blank before it, so
    // that it does not run into the interpolation code.
    out.Line("INTER " + vtlo::Fmt("(2F8.4,I3)", 1.0, 1.0, pat.Constant_Step ? 2 : 0) +
             Value(pat.Constant_Step ? pat.Step : 0.0f, 8, 5) +
             " <- internal multipliers for X, Y-Sigma, Interpol, StepIn");
    out.Line("! MONITOR & N POINTS " + vtlo::Fmt("(F12.2,I8)", pat.Monitor, m - e));
    out.Line("! Scatt. Var., Profile Intensity, Standard Deviation ");
    if (excluded) out.Line("! Excluded points (absent in the file):" + listed);
    out.Line("!     " + vtlo::Fmt("(A10)", pat.Scattering_Variable.Str()) + "        Y          Sigma ");
    for (int32_t i = i1; i <= n; ++i) {
        if (Excluded(excluded, i)) continue;
        out.Line(Value(pat.X(i), 14, 5) + Value(pat.Y(i), 14, 5) + Value(Deviation(pat, i), 14, 5));
    }
    if (!out.Finish()) Write_Error(name);
}

}  // namespace vtlo_legacy
