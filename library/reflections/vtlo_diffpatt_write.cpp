// Pattern writers: XYDATA, INSTRM5 and free-format text files.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <typeinfo>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"
#include "reflections/vtlo_diffpatt.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_readback.h"
#include "runtime/vtlo_result_file.h"

namespace vtlo {

namespace {

// Number of points the pattern really holds.
int32_t Points(const DIFFPAT_TYPE& pat) {
    int64_t n = pat.num_points;
    n = std::min<int64_t>(n, int64_t(pat.x.size()));
    n = std::min<int64_t>(n, int64_t(pat.y.size()));
    n = std::min<int64_t>(n, int64_t(pat.sigma.size()));
    return int32_t(std::max<int64_t>(n, 0));
}

struct Range {
    int32_t i1 = 1, i2 = 0;
};

Range Point_Range(const DIFFPAT_TYPE& pat, int32_t n, std::optional<float> xmin, std::optional<float> xmax) {
    Range r{1, n};
    if (xmin) {
        for (int32_t i = 1; i <= n; ++i)
            if (*xmin <= pat.x[std::size_t(i - 1)]) {
                r.i1 = i;
                break;
            }
    }
    if (xmax) {
        for (int32_t i = n; i >= 1; --i)
            if (pat.x[std::size_t(i - 1)] <= *xmax) {
                r.i2 = i;
                break;
            }
    }
    return r;
}

bool Excluded(const std::vector<bool>* excl, int32_t i) {
    return excl && i >= 1 && std::size_t(i) <= excl->size() && (*excl)[std::size_t(i - 1)];
}

// The intensities a writer that keeps excluded points writes: excluded
// points strictly inside the range take the mean of their nearest free
// neighbours (one neighbour alone gives its value; none keeps y), the
// others their own.
std::vector<float> Interpolated_Y(const DIFFPAT_TYPE& pat, const std::vector<bool>* excl, Range r) {
    std::vector<float> out = pat.y;
    if (!excl || !(r.i1 < r.i2 - 1)) return out;
    for (int32_t j = r.i1 + 1; j < r.i2; ++j) {
        if (!Excluded(excl, j)) continue;
        int32_t p = j - 1, q = j + 1;
        while (p >= 1 && Excluded(excl, p)) --p;
        while (q <= r.i2 && Excluded(excl, q)) ++q;
        const bool has_p = p >= 1, has_q = q <= r.i2;
        float& y = out[std::size_t(j - 1)];
        if (has_p && has_q)
            y = (pat.y[std::size_t(p - 1)] + pat.y[std::size_t(q - 1)]) * 0.5f;
        else if (has_p)
            y = pat.y[std::size_t(p - 1)];
        else if (has_q)
            y = pat.y[std::size_t(q - 1)];
    }
    return out;
}

// The step of the range in a field of w columns with d decimals; 0 for a
// range of one point. The readers of these layouts rebuild every abscissa as
// x(i1) + (i - i1) * step: the step written is the mean step of the range,
// (x(i2) - x(i1)) / (i2 - i1), which is the step of a pattern of constant
// step (the first difference of abscissae held to single precision is not:
// from x = 10 in steps of 0.0012345 it is 0.00123405, and the 500th abscissa
// rebuilt from it falls 0.18 steps short), with the fewest decimals from d on
// that rebuild the last abscissa within half a unit of the d-th decimal and
// one unit of its last place as a 4-byte real.
std::string Step_Field(const DIFFPAT_TYPE& pat, Range r, int w, int d) {
    if (r.i2 <= r.i1) return Fmt_F(0.0, w, d);
    const double x1 = pat.x[std::size_t(r.i1 - 1)], x2 = pat.x[std::size_t(r.i2 - 1)];
    const double intervals = double(r.i2 - r.i1);
    const float last = std::fabs(float(x2));
    const float above = std::nextafter(last, std::numeric_limits<float>::infinity());
    const double tol = 0.5 * std::pow(10.0, -d) + double(above - last);
    return Fmt_Step((x2 - x1) / intervals, w, d,
                    [&](float step) { return std::fabs(x1 + intervals * double(step) - x2) <= tol; });
}

float X_At(const DIFFPAT_TYPE& pat, int32_t n, int32_t i) {
    return i >= 1 && i <= n ? pat.x[std::size_t(i - 1)] : 0.0f;
}

float Deviation(const DIFFPAT_TYPE& pat, int32_t i) {
    const float s = pat.sigma[std::size_t(i - 1)];
    return pat.sigma_is_variance ? std::sqrt(s) : s;
}

// An output file: a result file written through line() and put in place
// whole by finish(), which reports a failed write; a file not finished (or
// not written whole) leaves the file of that name as it was. A folder or a
// pipe of the name cannot be opened as a file.
class Pattern_File {
public:
    Pattern_File(std::string_view filename, std::string_view prefix, Result_Set* set = nullptr)
        : name_(Trim_Right(filename)), prefix_(prefix), file_(name_), out_(file_.stream()), set_(set) {
        if (!out_ || !file_.Target_Replaceable()) {
            file_.Discard();
            Set_Error_Msg(1, prefix_ + "Problems opening the file: " + name_ + Reason(file_.reason()));
        }
    }
    bool is_open() const { return file_.ok(); }
    const std::string& name() const { return name_; }
    void line(const std::string& text) { out_ << text << '\n'; }
    // True when every line reached the file and it is in place (or, given a
    // set, held by it).
    bool finish() {
        if (set_ ? set_->Add(std::move(file_)) : file_.Commit()) return true;
        Set_Error_Msg(1, prefix_ + "Problems writing the file: " + name_ +
                             Reason(set_ ? set_->failed_reason() : file_.reason()));
        return false;
    }

private:
    // ": " and the system's reason of a failure, when it was told
    static std::string Reason(const std::string& why) { return why.empty() ? std::string() : ": " + why; }

    std::string name_;
    std::string prefix_;
    Result_File file_;
    std::ostream& out_;
    Result_Set* set_;
};

// The numbers of these files are read back as lists of values, split at
// blanks: a value is written in the formatter's lossless form (never as
// asterisks; the numbers of the comment lines too, which people read), and
// one that fills its field gets a blank before it where it would run into
// the text before it.
void Append(std::string& line, const std::string& text) {
    line += !line.empty() && line.back() != ' ' ? Set_Apart(text) : text;
}

// Iw of a count the reader takes as an integer: whole where it does not fit.
std::string Count(int64_t v, int w) {
    const std::string text = Fmt_I(v, w);
    return text.find('*') == std::string::npos ? text : Fmt_I(v, 0);
}

// Fw.d in its lossless form.
std::string F(double v, int w, int d) { return Fmt_F_Lossless(v, w, d); }

// An intensity or a deviation in Fw.d's lossless form, in the exponent form
// where the decimals would show a value not 0 as 0 (a fit takes a point of
// 0 +- 0 as one of no counts, of unbounded weight).
std::string Point_Value(double v, int w, int d) { return Fmt_Not_Zero(v, w, F(v, w, d)); }

// What of the pattern a writer writes besides the points' abscissae and
// intensities.
struct Written {
    bool deviation = true;  // the points' standard deviations
    int wavelengths = 0;    // the first conversion values
    bool temperatures = false, monitors = false, norm_monitor = false;  // of an extended pattern
    bool tof = false;       // the conversion values are a time-of-flight pattern's Dtt1 and Dtt2
};

// The first value of the points r (and of the header) that a writer would
// write and that is not finite, said; empty when none is. The points excl
// marks are not written; y: the intensities written, where they are not the
// pattern's (excluded points given their neighbours' mean).
std::string Not_Finite(const DIFFPAT_TYPE& pat, Range r, const std::vector<bool>* excl, Written w,
                       const std::vector<float>* y_written = nullptr) {
    auto said = [](const std::string& what, double v) { return what + " " + Fmt_Short(v); };
    for (int k = 0; k < w.wavelengths && k < int(pat.conversion.size()); ++k)
        if (!std::isfinite(pat.conversion[std::size_t(k)]))
            return said(!w.tof ? "the wavelength" : k == 0 ? "the TOF Dtt1" : "the TOF Dtt2",
                        pat.conversion[std::size_t(k)]);
    if (const auto* e = dynamic_cast<const DIFFPAT_E_TYPE*>(&pat)) {
        if (w.temperatures && !std::isfinite(e->sample_temp)) return said("the sample temperature", e->sample_temp);
        if (w.temperatures && !std::isfinite(e->setpoint_temp))
            return said("the set-point temperature", e->setpoint_temp);
        if (w.monitors && !std::isfinite(e->monitor)) return said("the monitor", e->monitor);
        if ((w.monitors || w.norm_monitor) && !std::isfinite(e->norm_monitor))
            return said("the normalisation monitor", e->norm_monitor);
    }
    for (int32_t i = r.i1; i <= r.i2; ++i) {
        if (Excluded(excl, i)) continue;
        const float x = pat.x[std::size_t(i - 1)], y = (y_written ? *y_written : pat.y)[std::size_t(i - 1)];
        const std::string at = " at point " + std::to_string(i);
        if (!std::isfinite(x)) return said("the abscissa", x) + at;
        const std::string of = at + " (" + Fmt_Short(x) + ")";
        if (!std::isfinite(y)) return said("the intensity", y) + of;
        if (w.deviation && !std::isfinite(Deviation(pat, i))) return said("the standard deviation", Deviation(pat, i)) + of;
    }
    return std::string();
}

// The refusal of a pattern whose file would hold a value that is not
// finite: true (Lib_Error set, nothing opened) when it is refused.
bool Refused(const char* writer, std::string_view filename, const DIFFPAT_TYPE& pat, Range r,
             const std::vector<bool>* excl, Written w, const std::vector<float>* y_written = nullptr) {
    const std::string bad = Not_Finite(pat, r, excl, w, y_written);
    if (bad.empty()) return false;
    Set_Error_Msg(1, std::string(writer) + "@DIFFPATT: " + std::string(Trim_Right(filename)) + " would hold " + bad +
                         ", which is not a finite number: nothing written");
    return true;
}

}  // namespace

std::string Pattern_Not_Finite(const DIFFPAT_TYPE& pat) {
    const int32_t n = Points(pat);
    Written w;
    w.wavelengths = int(pat.conversion.size());
    w.temperatures = w.monitors = true;
    return Not_Finite(pat, Range{1, n}, nullptr, w);
}

void Write_Pattern(std::string_view filename, DIFFPAT_TYPE& pat, std::string_view mode, const std::vector<bool>* excl,
                   std::optional<float> xmin, std::optional<float> xmax, Result_Set* set) {
    Clear_Error();
    const std::string m = Upper_Case(mode.substr(0, 3));
    if (m == "FRE") {
        Write_Pattern_FreeFormat(filename, pat, excl, xmin, xmax, set);
    } else if (m == "XYS") {
        Write_Pattern_XYSig(filename, pat, excl, xmin, xmax, set);
    } else if (m == "INS") {
        Write_Pattern_INSTRM5(filename, pat, excl, xmin, xmax, false, set);
    } else {
        Set_Error_Msg(1, "Write_Pattern@DIFFPATT: Type of format not available at this moment!");
    }
}

void Write_Pattern_XYSig(std::string_view filename, const DIFFPAT_TYPE& pat, const std::vector<bool>* excl,
                         std::optional<float> xmin, std::optional<float> xmax, Result_Set* set) {
    Clear_Error();
    const int32_t n = Points(pat);
    const Range r = Point_Range(pat, n, xmin, xmax);
    {
        Written w;
        const bool plain = typeid(pat) == typeid(DIFFPAT_TYPE);
        const std::string var = Upper_Case(pat.scat_var);
        w.wavelengths = !plain ? 0 : var.find("THET") != std::string::npos ? int(pat.conversion.size())
                                  : var.find("TOF") != std::string::npos  ? 2
                                                                           : 0;
        w.tof = var.find("THET") == std::string::npos && var.find("TOF") != std::string::npos;
        w.temperatures = w.norm_monitor = !plain;
        if (Refused("Write_Pattern_XYSig", filename, pat, r, excl, w)) return;
    }
    Pattern_File f(filename, "Write_Pattern_XYSig@DIFFPATT: ", set);
    if (!f.is_open()) return;
    int32_t nexcl = 0;
    if (excl)
        for (bool e : *excl) nexcl += e;
    const int32_t npoints = r.i2 - r.i1 + 1 - nexcl;
    const std::string& name = f.name();

    f.line("XYDATA");
    f.line("TITLE " + std::string(Trim_Right(pat.title)));
    f.line("COND: " + std::string(Trim_Right(pat.radiation)) + "-" + std::string(Trim_Right(pat.scat_var)));
    if (typeid(pat) == typeid(DIFFPAT_TYPE)) {
        f.line("FILE: " + name);
        f.line("!N POINTS " + Count(npoints, 8));
        const std::string var = Upper_Case(pat.scat_var);
        std::string line = "FILE: " + name;
        if (var.find("THET") != std::string::npos) {
            line += "   Wavelengths: ";
            for (float c : pat.conversion) Append(line, F(c, 9, 5));
        } else if (var.find("TOF") != std::string::npos) {
            line += "   TOF Dtt1, Dtt2: ";
            for (int k = 0; k < 2; ++k) Append(line, F(pat.conversion[std::size_t(k)], 9, 5));
        }
        f.line(line);
    } else if (const auto* e = dynamic_cast<const DIFFPAT_E_TYPE*>(&pat)) {
        std::string temp = "TEMP";
        Append(temp, F(e->sample_temp, 10, 3));
        Append(temp, F(e->setpoint_temp, 10, 3));
        f.line(temp);
        const int32_t interp = e->interpolate ? 2 : 0;
        std::string inter = "INTER " + Fmt("(2f8.4,i3)", 1.0f, 1.0f, interp);
        Append(inter, e->interpolate ? Step_Field(pat, r, 8, 5) : Fmt_F(0.0, 8, 5));
        f.line(inter + " <- internal multipliers for X, Y-Sigma, Interpol, StepIn");
        f.line("! INFO: " + std::string(Trim_Right(e->info)));
        // the monitor as people read it: a small one that F12.2 would show as
        // 0.00 in its exponent form (1e-9: "    1.00E-09")
        std::string norm = "! NORM. MONITOR & N-POINTS " + Fmt_Echo(e->norm_monitor, 12, 2);
        Append(norm, Count(npoints, 8));
        f.line(norm);
    }
    f.line("! Scatt. Var., Profile Intensity, Standard Deviation ");
    if (excl) {
        std::string list;
        for (std::size_t i = 0; i < excl->size(); ++i)
            if ((*excl)[i]) list += Set_Apart(Count(int64_t(i + 1), 6));
        if (list.size() > 256) list.resize(256);
        f.line("! Excluded points (absent in the file):" + list);
    }
    f.line("!     " + Padded_Text(pat.scat_var, 10) + "        Y          Sigma ");
    for (int32_t i = r.i1; i <= r.i2; ++i) {
        if (Excluded(excl, i)) continue;
        std::string point = F(pat.x[std::size_t(i - 1)], 14, 5);
        Append(point, Point_Value(pat.y[std::size_t(i - 1)], 14, 5));
        Append(point, Point_Value(Deviation(pat, i), 14, 5));
        f.line(point);
    }
    f.finish();
}

void Write_Pattern_INSTRM5(std::string_view filename, DIFFPAT_TYPE& pat, const std::vector<bool>* excl,
                           std::optional<float> xmin, std::optional<float> xmax, bool variance, Result_Set* set) {
    Clear_Error();
    const auto* e = dynamic_cast<const DIFFPAT_E_TYPE*>(&pat);
    if (!e) {
        Set_Error_Msg(1, "Write_Pattern_INSTRM5@DIFFPATT: Pattern class is not compatible!");
        return;
    }
    const int32_t n = Points(pat);
    const Range r = Point_Range(pat, n, xmin, xmax);
    std::vector<float> y;
    {
        Written w;
        w.deviation = variance;
        w.wavelengths = 1;
        w.temperatures = w.monitors = true;
        // the excluded points inside the range take their neighbours' values
        y = Interpolated_Y(pat, excl, r);
        if (Refused("Write_Pattern_INSTRM5", filename, pat, r, nullptr, w, &y)) return;
    }
    Pattern_File f(filename, "Write_Pattern_INSTRM5@DIFFPATT: ", set);
    if (!f.is_open()) return;
    pat.y = std::move(y);

    f.line(std::string(Trim_Right(pat.title)));
    f.line(std::string(Trim_Right(pat.radiation)) + " " + std::string(Trim_Right(pat.scat_var)) +
           ", Wavelength (angstroms): " + F(pat.conversion[0], 10, 5));
    f.line("! Npoints TSample  TSetting Variance    Norm-Monitor           Monitor");
    if (pat.ymax > 1.0e9f) {
        f.line("!  Warning! Maximum number of counts above the allowed format " + F(pat.ymax, 16, 1));
        if (f.finish())
            Set_Error_Msg(1, "Write_Pattern_INSTRM5@DIFFPATT: Too high counts ... format error in the file: " + f.name());
        return;
    }
    // (i6,1x,2f10.3,i5,2f18.1): a count too wide for its field whole
    std::string numbers = Count(r.i2 - r.i1 + 1, 6) + " ";
    Append(numbers, F(e->sample_temp, 10, 3));
    Append(numbers, F(e->setpoint_temp, 10, 3));
    Append(numbers, Fmt_I(variance ? 1 : 0, 5));
    Append(numbers, F(e->monitor, 18, 1));
    Append(numbers, F(e->norm_monitor, 18, 1));
    f.line(numbers);
    // (3f12.5); the reader rebuilds every abscissa from the step
    std::string range = F(X_At(pat, n, r.i1), 12, 5);
    Append(range, Step_Field(pat, r, 12, 5));
    Append(range, F(X_At(pat, n, r.i2), 12, 5));
    f.line(range);
    auto block = [&](auto value) {
        std::string text;
        int in_line = 0;
        for (int32_t i = r.i1; i <= r.i2; ++i) {
            Append(text, Point_Value(value(i), 14, 2));
            if (++in_line == 8) {
                f.line(text);
                text.clear();
                in_line = 0;
            }
        }
        if (in_line > 0) f.line(text);
    };
    block([&](int32_t i) { return pat.y[std::size_t(i - 1)]; });
    if (variance) block([&](int32_t i) { return Deviation(pat, i); });
    f.finish();
}

void Write_Pattern_FreeFormat(std::string_view filename, DIFFPAT_TYPE& pat, const std::vector<bool>* excl,
                              std::optional<float> xmin, std::optional<float> xmax, Result_Set* set) {
    Clear_Error();
    const int32_t n = Points(pat);
    const Range r = Point_Range(pat, n, xmin, xmax);
    // the excluded points inside the range take their neighbours' values
    std::vector<float> y = Interpolated_Y(pat, excl, r);
    {
        Written w;
        w.deviation = false;
        if (Refused("Write_Pattern_FreeFormat", filename, pat, r, nullptr, w, &y)) return;
    }
    Pattern_File f(filename, "Write_Pattern_FreeFormat@DIFFPATT: ", set);
    if (!f.is_open()) return;
    pat.y = std::move(y);
    // 3(1x,f14.6),2x,a; the reader rebuilds every abscissa from the step
    f.line(" " + F(X_At(pat, n, r.i1), 14, 6) + " " + Step_Field(pat, r, 14, 6) + " " +
           F(X_At(pat, n, r.i2), 14, 6) + "  " + std::string(Trim_Right(pat.title)));
    std::string text;
    int in_line = 0;
    for (int32_t i = r.i1; i <= r.i2; ++i) {
        // nint, halves away from zero (+ 0.0: no negative zero); 10i8, a
        // value that no form of eight columns gives back written whole, and
        // one not 0 that rounds to 0 in its exponent form
        const double y = pat.y[std::size_t(i - 1)];
        const double v = std::round(y) + 0.0;
        Append(text, Fmt_Not_Zero(y, 8, Fmt_Readback(v, 8, -1)));
        if (++in_line == 10) {
            f.line(text);
            text.clear();
            in_line = 0;
        }
    }
    if (in_line > 0) f.line(text);
    f.finish();
}

}  // namespace vtlo
