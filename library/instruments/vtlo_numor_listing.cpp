// Listings of the numor records for a person to read.
#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/vtlo_strings.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "runtime/vtlo_format.h"

namespace vtlo {

namespace {

// Writes numor records as labelled text to a stream the caller supplies. The small helpers format
// one line or one group of lines, and the Write_ functions call them in a fixed order, so the
// order of calls is the layout of the listing. Table sizes are checked against the data actually
// held before indexing, because a record may state more frames, pixels or names than it carries.
// Write_Sxtal_Numor also depends on the shared Current_Instrm for its angle units.
const std::string Dashes = " " + std::string(75, '-');
const std::string Short_Dashes = " " + std::string(38, '-');

// Cuts characters from1 to to1, counted from 1 and both included, and pads to the full width:
// part("K24", 1, 4) gives "K24" and one blank. A string that ends before from1 gives blanks, so
// short headers need no check by the caller.
std::string part(const std::string& s, std::size_t from1, std::size_t to1) {
    std::string p = s.size() >= from1 ? s.substr(from1 - 1, to1 - from1 + 1) : std::string();
    p.resize(to1 - from1 + 1, ' ');
    return p;
}

// Nearest integer, halves away from zero; 0 for a value no integer holds.
int64_t nint(double v) {
    double r = std::round(v);
    // The bound lies just under the largest 64-bit integer, about 9.22e18, so the cast below stays
    // defined; infinities and NaN are caught by isfinite.
    if (!std::isfinite(r) || std::fabs(r) > 9.0e18) return 0;
    return static_cast<int64_t>(r);
}

void line(std::ostream& out, const std::string& s) { out << s << '\n'; }

// Common opening of the powder and single-crystal listings; only the lead text differs between
// callers. The instrument is trimmed inside the sentence but written as stored on its own line.
void title_lines(std::ostream& out, const std::string& lead, int32_t numor, const std::string& instrument,
                 const std::string& header, const std::string& title, const std::string& scan_type) {
    line(out, Dashes);
    line(out, lead + Fmt_I(numor, 6) + " of instrument " + std::string(Trim_Right(instrument)));
    line(out, Dashes);
    line(out, " ");
    line(out, "         HEADER: " + header);
    line(out, "          TITLE: " + title);
    line(out, "      INTRUMENT: " + instrument);
    line(out, "      SCAN_TYPE: " + scan_type);
}

void f14(std::ostream& out, const char* label, float v, const std::string& tail = "") {
    line(out, std::string(label) + Fmt_F(v, 14, 3) + tail);
}

// Relies on the order the powder readers store: set-point, regulation, sample. Elements 3 and 4
// are left to the callers, which do not all print both.
void temperatures(std::ostream& out, const std::array<float, 5>& c) {
    f14(out, "    Temp-SETPNT: ", c[0], " Kelvin");
    f14(out, "    Temp-REGUL.: ", c[1], " Kelvin");
    f14(out, "    Temp-SAMPLE: ", c[2], " Kelvin");
}

void real_block(std::ostream& out, const char* title, const BASIC_NUMR_TYPE& b) {
    line(out, title);
    // The count, the names and the values are separate fields, so the loop takes the shortest of
    // the three. A negative count is raised to 0 first, as converting it to an unsigned size would
    // make it huge.
    std::size_t n = std::min({static_cast<std::size_t>(std::max(b.count, 0)), b.names.size(), b.values.size()});
    // An entry with a blank name is skipped together with its value.
    for (std::size_t i = 0; i < n; ++i)
        if (!Trim_Right(b.names[i]).empty()) line(out, b.names[i] + ": " + Fmt_E(b.values[i], 15, 8));
    line(out, " ");
}

void sxtal_scan_lines(std::ostream& out, const SXTAL_NUMOR_TYPE& num) {
    std::string tail = Trim_Right(num.scan_type) == "phi" ? " r.l.u." : " ";
    f14(out, "     SCAN_START: ", num.scans[0], tail);
    f14(out, "     SCAN_STEP : ", num.scans[1], tail);
    f14(out, "     SCAN_WIDTH: ", num.scans[2], tail);
}

void ub_lines(std::ostream& out, const SXTAL_NUMOR_TYPE& num) {
    line(out, "       ORIENTATION MATRIX  UB");
    line(out, Short_Dashes);
    line(out, " ");
    for (const auto& row : num.ub) line(out, "  " + Fmt("(3f12.7)", row[0], row[1], row[2]));
    line(out, " ");
}

std::string hkl(const std::array<float, 3>& v) { return Fmt("(3f8.3)", v[0], v[1], v[2]); }

void int_line(std::ostream& out, const char* label, int32_t v) { line(out, std::string(label) + Fmt_I(v, 6)); }

}  // namespace

// Writes the sample section for any instrument, then adds sections for K24 or K2E according to the
// first four header characters. Another code gets just the common part. The header is cut by fixed
// positions: 1-4 instrument, 5-14 experiment, 15-34 date.
void Write_Generic_Numor(const GENERIC_NUMOR_TYPE& num, std::ostream& out) {
    line(out, "#### Numor Information ####");
    line(out, "Numor: " + Fmt_I(num.numor, 6, 6));
    std::string l3 = "Instrument: " + part(num.header, 1, 4);
    // The label and code take 16 characters; padding to 49 makes the date label start in column
    // 50.
    l3.resize(49, ' ');
    line(out, l3 + "Date: " + part(num.header, 15, 34));
    line(out, "Experimental Name: " + part(num.header, 5, 14));
    line(out, " ");
    line(out, "#---- Sample Information ----#");
    {
        const auto& b = num.sample_info;
        std::size_t n = std::min({static_cast<std::size_t>(std::max(b.count, 0)), b.names.size(), b.values.size()});
        // Unlike the parameter blocks, entries with an empty name are printed too, because the K24
        // reader stores sample text without a colon as a value with no name.
        for (std::size_t i = 0; i < n; ++i) line(out, b.names[i] + ": " + b.values[i]);
    }
    line(out, " ");
    // Upper-casing and trimming let a header that starts with "k24 " match "K24".
    std::string inst = Upper_Case(Trim_Right(part(num.header, 1, 4)));
    if (inst == "K24") {
        real_block(out, "#---- Diffractometer Optics and Reactor Parameters ----#", num.optics);
        real_block(out, "#---- Monochromator Motor Parameters ----#", num.mono_motors);
        real_block(out, "#---- Diffractometer Motor Parameters ----#", num.diff_motors);
        real_block(out, "#---- Detector and DAS Parameters ----#", num.detector_das);
        real_block(out, "#---- Data Acquisition Parameters ----#", num.acq_params);
        real_block(out, "#---- Sample Status ----#", num.sample_status);
        line(out, "#---- Counts Information ----#");
        // Prints how many counts were read, not the counts themselves; the K24 reader stores that
        // number in count and a single name beside it.
        if (!num.counts_info.names.empty())
            line(out, num.counts_info.names[0] + ": " + Fmt_I(num.counts_info.count, 8));
        line(out, " ");
    } else if (inst == "K2E") {
        line(out, "#---- Data Acquisition Flags ----#");
        {
            const auto& b = num.acq_flags;
            std::size_t n = std::min({static_cast<std::size_t>(std::max(b.count, 0)), b.names.size(), b.values.size()});
            for (std::size_t i = 0; i < n; ++i)
                if (!Trim_Right(b.names[i]).empty()) line(out, b.names[i] + ": " + Fmt_I(b.values[i], 6));
        }
        line(out, " ");
        line(out, "#---- Data Acquisition Parameters ----#");
        {
            const auto& b = num.acq_params;
            std::size_t n = std::min({static_cast<std::size_t>(std::max(b.count, 0)), b.names.size(), b.values.size()});
            for (std::size_t i = 0; i < n; ++i)
                if (!Trim_Right(b.names[i]).empty()) line(out, b.names[i] + ": " + Fmt_E(b.values[i], 15, 4));
        }
        line(out, " ");
        line(out, "#---- Counts Information ----#");
        const auto& c = num.counts_info;
        // The factors belong to the first three values by position: 120000 in the second place
        // prints as 2, and 2500 in the third as 2.5.
        const double scale[3] = {1.0, 1.0 / 60000.0, 0.001};
        for (std::size_t i = 0; i < 3 && i < c.names.size() && i < c.values.size(); ++i)
            line(out, c.names[i] + ": " + Fmt_E(double(c.values[i]) * scale[i], 15, 4));
        line(out, " ");
    }
    out.flush();
}

// The short powder listing: it omits the angles, the scan width, the voltmeter, the sizes and the
// counts that Write_Powder_Numor_Info prints.
void Write_Powder_Numor(const POWDER_NUMOR_TYPE& num, std::ostream& out) {
    title_lines(out, " ---  Header Information about the NUMOR: ", num.numor, num.instrument, num.header, num.title,
                num.scan_type);
    f14(out, "     SCAN_START: ", num.scans[0]);
    f14(out, "     SCAN_STEP : ", num.scans[1]);
    f14(out, "      MONITOR: ", num.monitor);
    f14(out, "    TIME(seg): ", num.time);
    temperatures(out, num.conditions);
    f14(out, " Magnetic Field: ", num.conditions[4]);
    line(out, " ");
    out.flush();
}

// The long powder listing, ending with the counts of each frame. After a header-only read the
// table may be empty or zero, so the loops below are bounded by what it holds.
void Write_Powder_Numor_Info(const POWDER_NUMOR_TYPE& num, std::ostream& out) {
    title_lines(out, " ---  Information about the NUMOR: ", num.numor, num.instrument, num.header, num.title,
                num.scan_type);
    f14(out, "      ANGLE_PHI: ", num.angles[0]);
    f14(out, "      ANGLE_CHI: ", num.angles[1]);
    f14(out, "    ANGLE_OMEGA: ", num.angles[2]);
    f14(out, "    ANGLE_gamm: ", num.angles[3]);
    f14(out, "      ANGLE_PSI: ", num.angles[4]);
    f14(out, "     SCAN_START: ", num.scans[0]);
    f14(out, "     SCAN_STEP : ", num.scans[1]);
    f14(out, "     SCAN_WIDTH: ", num.scans[2]);
    f14(out, "      MONITOR: ", num.monitor);
    f14(out, "    TIME(min): ", num.time);
    temperatures(out, num.conditions);
    f14(out, "      VOLTMETER: ", num.conditions[3]);
    f14(out, " Magnetic Field: ", num.conditions[4]);
    line(out, " ");
    int_line(out, "  Calc. angl. type: ", num.calc_type);
    int_line(out, "  Principal  angle: ", num.manip);
    int_line(out, "  Number of frames: ", num.nframes);
    int_line(out, "  Number of angles: ", num.nangles);
    int_line(out, "  Number of pixels: ", num.npixels);
    line(out, " ");
    line(out, "  Profile with all counts in detector: ");
    // Only the counts the table holds: frames or pixels it lacks print nothing.
    int nf = std::min(num.nframes, num.counts.cols());
    int np = std::min(num.npixels, num.counts.rows());
    // Each frame starts on a new line and runs ten counts to a line, eight characters each: 23
    // pixels give lines of 10, 10 and 3. No blank line separates frames.
    for (int f = 1; f <= nf; ++f)
        for (int p = 1; p <= np; p += 10) {
            std::string s;
            for (int q = p; q < p + 10 && q <= np; ++q) s += Fmt_I(nint(num.counts(q, f)), 8);
            line(out, s);
        }
    out.flush();
}

// Shorter single-crystal listing with the hkl limits, scan, conditions and UB matrix, but no
// angles, sizes or per-frame table.
void Write_Sxtal_Numor_Hkl(const SXTAL_NUMOR_TYPE& num, std::ostream& out) {
    title_lines(out, " ---  Information about the NUMOR: ", num.numor, num.instrument, num.header, num.title,
                num.scan_type);
    line(out, "      HKL(Min.): " + hkl(num.hkl_min));
    line(out, "      HKL(Max.): " + hkl(num.hkl_max));
    sxtal_scan_lines(out, num);
    temperatures(out, num.conditions);
    f14(out, "      VOLTMETER: ", num.conditions[3]);
    f14(out, " Magnetic Field: ", num.conditions[4]);
    line(out, " ");
    ub_lines(out, num);
    out.flush();
}

// Fullest single-crystal listing: adds coupling factor, hkl step, angles, preset, sizes and one
// line per frame to what Write_Sxtal_Numor_Hkl prints.
void Write_Sxtal_Numor(const SXTAL_NUMOR_TYPE& num, std::ostream& out) {
    title_lines(out, " ---  Information about the NUMOR: ", num.numor, num.instrument, num.header, num.title,
                num.scan_type);
    line(out, "  COUPLING_FACT: " + Fmt_F(num.coupling_factor, 8, 3));
    line(out, "      HKL(Min.): " + hkl(num.hkl_min));
    line(out, "      HKL(Max.): " + hkl(num.hkl_max));
    line(out, "      DELTA-hkl: " + hkl(num.delta_hkl));
    // The units come from the current instrument, not from the numor, so Current_Instrm must
    // describe the instrument that measured it before this call.
    std::string units = " " + part(Current_Instrm.angl_units, 1, 4);
    f14(out, "      ANGLE_PHI: ", num.angles[0], units);
    f14(out, "      ANGLE_CHI: ", num.angles[1], units);
    f14(out, "    ANGLE_OMEGA: ", num.angles[2], units);
    f14(out, "    ANGLE_gamm: ", num.angles[3], units);
    f14(out, "      ANGLE_PSI: ", num.angles[4], units);
    sxtal_scan_lines(out, num);
    f14(out, "         PRESET: ", num.preset);
    temperatures(out, num.conditions);
    f14(out, "      VOLTMETER: ", num.conditions[3]);
    f14(out, " Magnetic Field: ", num.conditions[4]);
    line(out, " ");
    ub_lines(out, num);
    int_line(out, "  Calc. angl. type: ", num.calc_type);
    int_line(out, "  Principal  angle: ", num.manip);
    int_line(out, "  Number of frames: ", num.nframes);
    int_line(out, "  Number of angles: ", num.nangles);
    int_line(out, "  Number of pixels: ", num.npixels);
    line(out, " ");
    line(out, "  Profile with all counts in detector: ");
    // Rows the table lacks print as 0; the count sum only where counts exist.
    int nf = std::min(num.nframes, num.tmc_ang.cols());
    auto t = [&](int r, int j) { return r <= num.tmc_ang.rows() ? num.tmc_ang(r, j) : 0.0f; };
    for (int j = 1; j <= std::max(nf, 0); ++j) {
        // Rows 1, 2, 4 and 5 print as reals and row 3 follows as a rounded integer, so the columns
        // are not in table order.
        std::string s = Fmt("(4f12.2)", t(1, j), t(2, j), t(4, j), t(5, j)) + Fmt_I(nint(t(3, j)), 8);
        // A frame without a counts column ends after the integer, leaving its line one column
        // shorter instead of showing a false zero sum.
        if (num.counts.rows() > 0 && j <= num.counts.cols()) {
            float sum = 0.0f;
            for (int p = 1; p <= num.counts.rows(); ++p) sum += num.counts(p, j);
            s += Fmt_I(nint(sum), 8);
        }
        line(out, s);
    }
    out.flush();
}

}  // namespace vtlo
