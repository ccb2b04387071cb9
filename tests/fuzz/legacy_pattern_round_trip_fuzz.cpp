// Round trips of the older pattern files: a pattern that the reader of a
// mode accepts from any file is written by each pattern writer (free format,
// INSTRM5 with its deviations, "XYDATA") and read back by that layout's
// reader (no mode, "G41", "XYSIGMA"). A finding is a written file its reader
// refuses, or a point count, an abscissa, an intensity or a deviation that
// comes back otherwise than written (beyond the decimals of its field and
// single precision), the readers' own conventions applied: the free format
// holds whole intensities and abscissae from its first value and step (it is
// written only for a pattern of constant step and of more than ten points),
// the INSTRM5 abscissae come from the first and the step, both readers of
// deviations take a variance below 1e-6 as 1, and the XY-sigma reader ends
// its data at a zero point after the tenth.
// The input's first line is the mode keyword and, after a blank, the
// extension of the file's name; the rest is the file.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "legacy/diffraction_patterns/vtlo_diffraction_patterns.h"
#include "runtime/vtlo_format.h"
#include "tests/fuzz/fuzz_util.h"

using namespace vtlo_legacy;

namespace {

[[noreturn]] void Finding(const std::string& what) {
    std::fprintf(stderr, "pattern round trip: %s\n", what.c_str());
    __builtin_trap();
}

// Whether the reader accepted the pattern: no error, points its arrays hold.
bool Accepted(const DIFFRACTION_PATTERN_TYPE& p) {
    if (Pattern_Error || p.Npoints < 1) return false;
    if (p.X.Size() < p.Npoints || p.Y.Size() < p.Npoints || p.Sigma.Size() < p.Npoints) return false;
    // finite values, and no negative variance (which a file's negative
    // monitor gives some readers)
    for (int32_t i = 1; i <= p.Npoints; ++i) {
        if (!std::isfinite(p.X(i)) || !std::isfinite(p.Y(i)) || !std::isfinite(p.Sigma(i))) return false;
        if (p.Sigma_Is_Variance && p.Sigma(i) < 0.0f) return false;
    }
    return std::isfinite(p.Step);
}

double Ulp(double v) {
    const float f = static_cast<float>(std::fabs(v));
    return double(std::nextafter(f, std::numeric_limits<float>::infinity()) - f);
}

double Deviation(const DIFFRACTION_PATTERN_TYPE& p, int32_t i) {
    return p.Sigma_Is_Variance ? std::sqrt(std::fabs(double(p.Sigma(i)))) : std::fabs(double(p.Sigma(i)));
}

DIFFRACTION_PATTERN_TYPE Read_Back(const std::string& path, std::string_view mode, const char* what) {
    DIFFRACTION_PATTERN_TYPE r;
    Read_Pattern_File(path, r, mode.empty() ? std::nullopt : std::optional<std::string_view>(mode));
    if (Pattern_Error) Finding(std::string(what) + " refused: " + std::string(Pattern_Error_Text.Trimmed()));
    return r;
}

// Abscissa i from the first and the step, as the free-format and INSTRM5
// files hold them, and its tolerance: the digits written of the first and of
// the step (w columns, d decimals, or fewer where the value is wider), the
// readers' sums in single precision.
double Grid(const DIFFRACTION_PATTERN_TYPE& p, int32_t i) { return double(p.X(1)) + double(i - 1) * p.Step; }
double Grid_Tolerance(const DIFFRACTION_PATTERN_TYPE& p, int32_t i, int w, int d) {
    const double first = vtlo_fuzz::Text_Tolerance(vtlo::Fmt_F_Lossless(p.X(1), w, d), p.X(1));
    const double step = vtlo_fuzz::Text_Tolerance(vtlo::Fmt_F_Lossless(p.Step, w, d), p.Step);
    return first + double(i - 1) * step +
           1e-6 * (std::fabs(double(p.X(1))) + double(i - 1) * std::fabs(double(p.Step)));
}

void Near(double got, double want, double tol, const std::string& what) {
    if (!(std::fabs(got - want) <= tol))
        Finding(what + ": " + std::to_string(got) + " for " + std::to_string(want));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vtlo_fuzz::Work_Dir();
    const std::string_view input = vtlo_fuzz::As_Text(data, size);
    const std::size_t eol = std::min(input.find('\n'), input.size());
    const std::string_view head = input.substr(0, std::min<std::size_t>(eol, 40));
    const std::size_t blank = head.find(' ');
    const std::string mode(head.substr(0, blank));
    std::string ext = blank == std::string_view::npos ? ".dat" : std::string(head.substr(blank + 1));
    for (char& c : ext)
        if (c == '/' || c == '\0') c = '_';
    const std::string dir = vtlo_fuzz::Fresh_Dir();
    const std::string file = dir + "/p" + ext;
    vtlo_fuzz::Write_File(file, eol < input.size() ? input.substr(eol + 1) : std::string_view());
    DIFFRACTION_PATTERN_TYPE p;
    Read_Pattern_File(file, p, mode.empty() ? std::nullopt : std::optional<std::string_view>(mode));
    if (!Accepted(p)) {
        vtlo_fuzz::Remove_Dir(dir);
        return 0;
    }
    const int32_t n = p.Npoints;

    // the free format holds a pattern of constant step, of more than ten
    // points, whose step is above 1e-6 and not beyond its last abscissa (its
    // reader refuses any other)
    // (and whose point count its first abscissa, step and last abscissa give
    // back: abscissae of 1e5 hold no step of 1e-4)
    const double counted = (double(p.X(n)) - double(p.X(1))) / double(p.Step) + 1.0;
    const bool free_holds = p.Constant_Step && n > 10 && p.Step > 1.0e-6f && p.X(1) <= p.X(n) &&
                            p.Step <= p.X(n) && std::fabs(counted - n) < 0.25;
    if (free_holds) {  // whole intensities, abscissae from the first and the step
        DIFFRACTION_PATTERN_TYPE w = p;
        const std::string f = dir + "/w_free.dat";
        Legacy_Write_Pattern_FreeFormat(f, w);
        if (!Pattern_Error) {
            const DIFFRACTION_PATTERN_TYPE r = Read_Back(f, "", "free format");
            if (r.Npoints != n) Finding("free format: " + std::to_string(r.Npoints) + " points of " + std::to_string(n));
            for (int32_t i = 1; i <= n; ++i) {
                const double y = std::round(double(p.Y(i)));
                Near(r.Y(i), y, 4 * Ulp(y), "free format, intensity " + std::to_string(i));
                if (p.Constant_Step)
                    Near(r.X(i), Grid(p, i), Grid_Tolerance(p, i, 14, 6), "free format, abscissa " + std::to_string(i));
            }
        }
    }
    {  // INSTRM5 with its deviations, read as G41
        DIFFRACTION_PATTERN_TYPE w = p;
        const std::string f = dir + "/w_instrm5.dat";
        Legacy_Write_Pattern_INSTRM5(f, w, nullptr, std::nullopt, std::nullopt, true);
        const bool written = !Pattern_Error || p.Y_Max > 1.0e9f;  // too high counts: a warning
        if (written) {
            const DIFFRACTION_PATTERN_TYPE r = Read_Back(f, "G41", "INSTRM5");
            if (r.Npoints != n) Finding("INSTRM5: " + std::to_string(r.Npoints) + " points of " + std::to_string(n));
            for (int32_t i = 1; i <= n; ++i) {
                Near(r.Y(i), p.Y(i), 0.005 + 2 * Ulp(p.Y(i)), "INSTRM5, intensity " + std::to_string(i));
                // two decimals of a deviation written; one written as 0 reads
                // as 1 (a variance below 1e-6)
                const double s = Deviation(p, i);
                if (s >= 0.0051)
                    Near(std::sqrt(std::fabs(double(r.Sigma(i)))), s, 0.005 + 2 * Ulp(s),
                         "INSTRM5, deviation " + std::to_string(i));
                if (p.Constant_Step)
                    Near(r.X(i), Grid(p, i), Grid_Tolerance(p, i, 12, 5), "INSTRM5, abscissa " + std::to_string(i));
            }
        }
    }
    {  // XYDATA: each point on its line
        const std::string f = dir + "/w_xy.dat";
        Legacy_Write_Pattern_XYSig(f, p);
        if (!Pattern_Error) {
            const DIFFRACTION_PATTERN_TYPE r = Read_Back(f, "XYSIGMA", "XYDATA");
            // the reader ends the data at a zero point after the tenth
            int32_t want = n;
            for (int32_t i = 11; i <= n; ++i) {
                const double s = Deviation(p, i);
                if (std::fabs(p.X(i)) < 5e-6 && p.Y(i) < 5e-6 && s < 5e-6) {
                    want = -1;  // rounded to zero or not: either count
                    break;
                }
            }
            if (want >= 0 && r.Npoints != want)
                Finding("XYDATA: " + std::to_string(r.Npoints) + " points of " + std::to_string(want));
            const int32_t m = std::min(r.Npoints, n);
            double var_sum = 0.0;
            for (int32_t i = 1; i <= m; ++i) var_sum += Deviation(p, i) * Deviation(p, i);
            for (int32_t i = 1; i <= m; ++i) {
                Near(r.X(i), p.X(i), 5e-6 + Ulp(p.X(i)), "XYDATA, abscissa " + std::to_string(i));
                Near(r.Y(i), p.Y(i), 5e-6 + Ulp(p.Y(i)), "XYDATA, intensity " + std::to_string(i));
                // a variance below 1e-6 reads as 1, every one as |y| when
                // they sum below it
                const double s = Deviation(p, i);
                const double got = std::sqrt(std::fabs(double(r.Sigma(i))));
                const double tol = 5e-6 + 2 * Ulp(s);
                if (var_sum < 2e-6 || s < 1.1e-3) continue;  // near the reader's limits: either reading
                Near(got, s, tol, "XYDATA, deviation " + std::to_string(i));
            }
        }
    }
    vtlo_fuzz::Remove_Dir(dir);
    return 0;
}
