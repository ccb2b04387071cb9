// Text reports and listings of numors already read into their records.
//
// The writers read only what the records hold: an entry, row or column that
// an array lacks prints blank (texts) or 0 (numbers), and a frame or block
// beyond the arrays is not listed. Rounded counts outside the 4-byte range
// (or NaN) print asterisks in their field.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"
#include "legacy/instruments/vtlo_oxn_unit_lines.h"
#include "runtime/vtlo_format.h"

namespace vtlo_legacy {

namespace {

// A leading blank and 75 dashes, 76 characters in all; the short one below it has 39. The leading
// blank keeps both in line with the report texts, which mostly start with a blank too.
const std::string Rule = " " + std::string(75, '-');
const std::string Short_Rule = " " + std::string(38, '-');


std::string F(float v, int w, int d) {
    return vtlo::Fmt("(F" + std::to_string(w) + "." + std::to_string(d) + ")", v);
}
// Takes 64 bits so that 32-bit record fields and other integer sizes pass through one helper
// without narrowing.
std::string I(int64_t v, int w) { return vtlo::Fmt("(I" + std::to_string(w) + ")", v); }
std::string G(float v, int w, int d) {
    return vtlo::Fmt("(G" + std::to_string(w) + "." + std::to_string(d) + ")", v);
}

// round(x) in an I8 field: halves away from zero; asterisks when the value
// has no 4-byte integer.
std::string rounded_I8(float x) {
    // Every float is exact as a double, and so are both limits below; in float the upper limit
    // 2147483647 would itself round up to 2147483648. std::round takes 2.5 to 3 and -2.5 to -3.
    const double r = std::round(double(x));
    // Written as a negated range test because NaN fails both comparisons and so ends up here. The
    // cast below is defined only for values that pass, so this test has to stay in front of it.
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) return std::string(8, '*');
    return I(static_cast<int32_t>(r), 8);
}

// The index is 1-based. The test i >= 1 comes before the conversion to size_t, which would turn a
// negative index into a huge one. A missing name and a blank one both come back as an empty
// string, so callers cannot tell them apart.
template <class B>
std::string name_of(const B& b, int32_t i) {
    return i >= 1 && std::size_t(i) <= b.names.Size() ? std::string(b.names(std::size_t(i)).Trimmed()) : std::string();
}
// Takes the same 1-based index as name_of, but values is a 0-based container, hence the i - 1. An
// index outside it gives the element type's zero.
template <class V>
auto value_of(const V& values, int32_t i) {
    return i >= 1 && std::size_t(i) <= values.size() ? values[std::size_t(i - 1)] : typename V::value_type{};
}

// The entries of a numeric block with a non-blank name, each value through fmt.
template <class B, class Fn>
void entries(std::vector<std::string>& out, const B& b, Fn fmt) {
    // The limit is the block's own n, which may exceed the length of either array. With n = 3,
    // names "A", "" and "C" and only two values, the output is "A: " with the first value, nothing
    // for the second entry, and "C: " with 0.
    for (int32_t i = 1; i <= b.n; ++i) {
        const std::string name = name_of(b, i);
        if (name.empty()) continue;
        out.push_back(name + ": " + fmt(value_of(b.values, i)));
    }
}

// Bounds-checked read with 1-based row and column. Loops driven by the header sizes can use it
// even when the matrix is smaller or empty, and get 0 for what it lacks.
float at(const vtlo::Col_Matrix<float>& m, int32_t i, int32_t j) {
    return i >= 1 && i <= m.rows() && j >= 1 && j <= m.cols() ? m(i, j) : 0.0f;
}

// The text starts with its own blank, so it is appended directly to a number. Apart from "phi"
// scans, the unit comes from Current_Instrm, which is module state and not part of the record: the
// same numor prints another unit once the current instrument changes.
std::string scan_unit(const vtlo::Fixed_String& scantype) {
    return scantype == "phi" ? std::string(" r.l.u.") : " " + Current_Instrm.angl_units.Str();
}

void heading(std::vector<std::string>& out, int32_t numor, const vtlo::Fixed_String& instrm) {
    out.push_back(Rule);
    out.push_back(" ---  Information about the NUMOR: " + I(numor, 6) + " of instrument " +
                  std::string(instrm.Trimmed()));
    out.push_back(Rule);
    out.push_back(" ");
}

void environment(std::vector<std::string>& out, const std::array<float, 5>& e) {
    out.push_back("    Temp-SETPNT: " + F(e[0], 14, 3) + " Kelvin");
    out.push_back("    Temp-REGUL.: " + F(e[1], 14, 3) + " Kelvin");
    out.push_back("    Temp-SAMPLE: " + F(e[2], 14, 3) + " Kelvin");
    out.push_back("      VOLTMETER: " + F(e[3], 14, 3));
    out.push_back(" Magnetic Field: " + F(e[4], 14, 3));
}

// Indexed in step with the record's angles array, and the scan labels below with its scans array;
// a change of order here would put values under the wrong name. All eight labels are 17 characters
// wide, which keeps the numbers in one column.
const char* const Angle_Labels[5] = {"      ANGLE_PHI: ", "      ANGLE_CHI: ", "    ANGLE_OMEGA: ",
                                     "    ANGLE_GAMMA: ", "      ANGLE_PSI: "};
const char* const Scan_Labels[3] = {"     SCAN_START: ", "     SCAN_STEP : ", "     SCAN_WIDTH: "};

void ub_block(std::vector<std::string>& out, const vtlo::Col_Mat3<float>& ub) {
    out.push_back(" ");
    out.push_back("       ORIENTATION MATRIX  UB");
    out.push_back(Short_Rule);
    out.push_back(" ");
    for (int i = 1; i <= 3; ++i) out.push_back("  " + vtlo::Fmt("(3F12.7)", ub(i, 1), ub(i, 2), ub(i, 3)));
    out.push_back(" ");
}

// A template because the powder and single-crystal records are separate types that share these
// five member names. Renaming one of them in either record breaks this function.
template <class R>
void descriptors(std::vector<std::string>& out, const R& r) {
    out.push_back("  Calc. angl. type: " + I(r.calc_angle_type, 6));
    out.push_back("  Principal  angle: " + I(r.principal_angle, 6));
    out.push_back("  Number of frames: " + I(r.nframes, 6));
    out.push_back("  Number of angles: " + I(r.nangles, 6));
    out.push_back("  Number of pixels: " + I(r.npixels, 6));
}

}  // namespace

// The common part is written for every instrument; the blocks after it depend on the instrument
// name, and a name other than K24 or K2E gets the common part alone. Lines are collected in out
// and handed over in one call at the end.
void Legacy_Write_Generic_Numor(const GENERIC_NUMOR_TYPE& num, std::optional<int32_t> unit) {
    std::vector<std::string> out = {"#### Numor Information ####"};
    out.push_back("Numor: " + vtlo::Fmt("(I6.6)", num.numor));
    std::string l = "Instrument: " + std::string(num.instrm.Trimmed());
    // Pads up to 49 characters, and the substr below cuts anything longer, so "Date: " starts in
    // column 50 either way. "Instrument: K24" has 15 characters and receives 34 blanks.
    l.resize(std::max<std::size_t>(l.size(), 49), ' ');
    out.push_back(l.substr(0, 49) + "Date: " + std::string(num.date.Trimmed()));
    out.push_back("Experimental Name: " + std::string(num.expname.Trimmed()));
    out.push_back(" ");
    out.push_back("#---- Sample Information ----#");
    const BASIC_NUMC_TYPE& s = num.sample_info;
    // Unlike in entries, a sample entry with a blank name is still listed, as ": " and its value.
    // Values here are texts in their own array, checked apart from the names since the two lengths
    // may differ.
    for (int32_t i = 1; i <= s.n; ++i) {
        const std::string v =
            std::size_t(i) <= s.values.Size() ? std::string(s.values(std::size_t(i)).Trimmed()) : std::string();
        out.push_back(name_of(s, i) + ": " + v);
    }
    out.push_back(" ");

    // The comparison is exact and case-sensitive, so "k24" does not select the K24 blocks.
    const std::string instrument(num.instrm.Trimmed());
    if (instrument == "K24") {
        auto g8 = [](float v) { return G(v, 15, 8); };
        // The order of this table is the order of the report. The pointers refer to members of num
        // and are used only within this call.
        const std::pair<const char*, const BASIC_NUMR_TYPE*> blocks[] = {
            {"#---- Diffractometer Optics and Reactor Parameters ----#", &num.diff_optics},
            {"#---- Monochromator Motor Parameters ----#", &num.mono_motors},
            {"#---- Diffractometer Motor Parameters ----#", &num.diff_motors},
            {"#---- Detector and DAS Parameters ----#", &num.detector_das},
            {"#---- Data Acquisition Parameters ----#", &num.acq_params},
            {"#---- Sample Status ----#", &num.sample_status},
        };
        for (const auto& [title, b] : blocks) {
            out.push_back(title);
            entries(out, *b, g8);
            out.push_back(" ");
        }
        out.push_back("#---- Counts Information ----#");
        // Prints the number of entries, n, beside the first name, not one of the block's values.
        out.push_back(name_of(num.counts_info, 1) + ": " + I(num.counts_info.n, 8));
        out.push_back(" ");
    } else if (instrument == "K2E") {
        out.push_back("#---- Data Acquisition Flags ----#");
        entries(out, num.acq_flags, [](int32_t v) { return I(v, 6); });
        out.push_back(" ");
        out.push_back("#---- Data Acquisition Parameters ----#");
        entries(out, num.acq_params, [](float v) { return G(v, 15, 4); });
        out.push_back(" ");
        out.push_back("#---- Counts Information ----#");
        const BASIC_NUMI_TYPE& c = num.counts_info;
        // Converted to float before scaling, so fractions survive: 90000 in the second entry gives
        // 1.5, and 5000 in the third gives 5. Entries that are missing count as 0.
        const float v[3] = {static_cast<float>(value_of(c.values, 1)),
                            static_cast<float>(value_of(c.values, 2)) / 60000.0f,
                            static_cast<float>(value_of(c.values, 3)) * 0.001f};
        // Three lines come out whatever c.n is, with an empty name where the block has none.
        for (int32_t i = 1; i <= 3; ++i) out.push_back(name_of(c, i) + ": " + G(v[i - 1], 15, 4));
        out.push_back(" ");
    }
    Write_Unit_Lines(unit.value_or(vtlo::Unit_Stdout), out);
}

// The short form: two of the three scan values, and the environment without its fourth entry,
// which is why it does not call environment().
void Legacy_Write_Powder_Numor(const POWDER_NUMOR_TYPE& num, std::optional<int32_t> unit) {
    std::vector<std::string> out = {Rule,
                                    " ---  Header Information about the NUMOR: " + I(num.numor, 6) +
                                        " of instrument " + std::string(num.instrm.Trimmed()),
                                    Rule, " "};
    out.push_back("         HEADER: " + std::string(num.header.Trimmed()));
    out.push_back("          TITLE: " + std::string(num.title.Trimmed()));
    out.push_back("      INTRUMENT: " + std::string(num.instrm.Trimmed()));
    out.push_back("      SCAN_TYPE: " + std::string(num.scantype.Trimmed()));
    out.push_back("     SCAN_START: " + F(num.scans[0], 14, 3));
    out.push_back("     SCAN_STEP : " + F(num.scans[1], 14, 3));
    out.push_back("      MONITOR: " + F(num.monitor, 14, 3));
    out.push_back("    TIME(seg): " + F(num.time, 14, 3));
    out.push_back("    Temp-SETPNT: " + F(num.environment[0], 14, 3) + " Kelvin");
    out.push_back("    Temp-REGUL.: " + F(num.environment[1], 14, 3) + " Kelvin");
    out.push_back("    Temp-SAMPLE: " + F(num.environment[2], 14, 3) + " Kelvin");
    out.push_back(" Magnetic Field: " + F(num.environment[4], 14, 3));
    out.push_back(" ");
    Write_Unit_Lines(unit.value_or(vtlo::Unit_Stdout), out);
}

void Legacy_Write_Powder_Numor_Full(const POWDER_NUMOR_TYPE& num, std::optional<int32_t> unit) {
    std::vector<std::string> out;
    heading(out, num.numor, num.instrm);
    out.push_back("         HEADER: " + num.header.Str());
    out.push_back("          TITLE: " + num.title.Str());
    out.push_back("      INTRUMENT: " + num.instrm.Str());
    out.push_back("      SCAN_TYPE: " + num.scantype.Str());
    for (int k = 0; k < 5; ++k) out.push_back(Angle_Labels[k] + F(num.angles[std::size_t(k)], 14, 3));
    for (int k = 0; k < 3; ++k) out.push_back(Scan_Labels[k] + F(num.scans[std::size_t(k)], 14, 3));
    out.push_back("      MONITOR: " + F(num.monitor, 14, 3));
    out.push_back("    TIME(min): " + F(num.time, 14, 3));
    environment(out, num.environment);
    out.push_back(" ");
    descriptors(out, num);
    out.push_back(" ");
    out.push_back("  Profile with all counts in detector: ");
    // the frames the counts hold, npixels values each, ten to a line
    const int32_t frames = std::min(num.nframes, num.counts.cols());
    // Stops at the smaller of the header's frame count and the columns held, so a record with a
    // header but no counts lists no profile.
    for (int32_t i = 1; i <= frames; ++i) {
        std::string l;
        for (int32_t k = 1; k <= num.npixels; ++k) {
            l += rounded_I8(at(num.counts, k, i));
            // Ends a line after ten values or at the last pixel. 23 pixels give lines of 10, 10
            // and 3; with 20, both conditions meet at k = 20 and a single line is pushed, so no
            // empty line follows.
            if (k % 10 == 0 || k == num.npixels) {
                out.push_back(l);
                l.clear();
            }
        }
    }
    Write_Unit_Lines(unit.value_or(vtlo::Unit_Stdout), out);
}

void Legacy_Write_Sxtal_Numor_Hkl(const SXTAL_NUMOR_TYPE& num, std::optional<int32_t> unit) {
    std::vector<std::string> out;
    heading(out, num.numor, num.instrm);
    out.push_back("         HEADER: " + std::string(num.header.Trimmed()));
    out.push_back("          TITLE: " + std::string(num.title.Trimmed()));
    out.push_back("      INTRUMENT: " + std::string(num.instrm.Trimmed()));
    out.push_back("      SCAN_TYPE: " + std::string(num.scantype.Trimmed()));
    out.push_back("      HKL(Min.): " + vtlo::Fmt("(3F8.3)", num.hkl_min));
    out.push_back("      HKL(Max.): " + vtlo::Fmt("(3F8.3)", num.hkl_max));
    const std::string su = scan_unit(num.scantype);
    for (int k = 0; k < 3; ++k) out.push_back(Scan_Labels[k] + F(num.scans[std::size_t(k)], 14, 3) + su);
    environment(out, num.environment);
    ub_block(out, num.ub);
    Write_Unit_Lines(unit.value_or(vtlo::Unit_Stdout), out);
}

void Legacy_Write_Sxtal_Numor_Full(const SXTAL_NUMOR_TYPE& num, std::optional<int32_t> unit) {
    std::vector<std::string> out;
    heading(out, num.numor, num.instrm);
    out.push_back("         HEADER: " + num.header.Str());
    out.push_back("          TITLE: " + std::string(num.title.Trimmed()));
    out.push_back("      INTRUMENT: " + num.instrm.Str());
    out.push_back("      SCAN_TYPE: " + num.scantype.Str());
    out.push_back("  COUPLING_FACT: " + F(num.coupling_fact, 8, 3));
    out.push_back("      HKL(Min.): " + vtlo::Fmt("(3F8.3)", num.hkl_min));
    out.push_back("      HKL(Max.): " + vtlo::Fmt("(3F8.3)", num.hkl_max));
    out.push_back("      DELTA-hkl: " + vtlo::Fmt("(3F8.3)", num.delta_hkl));
    // The five angles carry the instrument's angle unit for every scan type; only the scan lines
    // below go through scan_unit.
    const std::string au = " " + Current_Instrm.angl_units.Str();
    for (int k = 0; k < 5; ++k) out.push_back(Angle_Labels[k] + F(num.angles[std::size_t(k)], 14, 3) + au);
    const std::string su = scan_unit(num.scantype);
    for (int k = 0; k < 3; ++k) out.push_back(Scan_Labels[k] + F(num.scans[std::size_t(k)], 14, 3) + su);
    out.push_back("         PRESET: " + F(num.preset, 14, 3));
    environment(out, num.environment);
    ub_block(out, num.ub);
    descriptors(out, num);
    out.push_back(" ");
    out.push_back("  Profile with all counts in detector: ");
    // time, monitor, the two angles, total counts and the sum of the frame's pixels
    const int32_t frames = std::min(num.nframes, std::max(num.tmc_ang.cols(), num.counts.cols()));
    for (int32_t j = 1; j <= frames; ++j) {
        const vtlo::Col_Matrix<float>& t = num.tmc_ang;
        // Row 3 holds the total counts and is moved behind the angles, which start at row 4. A
        // record with a single angle has no row 5, and at() prints 0 there.
        std::string l = vtlo::Fmt("(4F12.2)", at(t, 1, j), at(t, 2, j), at(t, 4, j), at(t, 5, j)) +
                        rounded_I8(at(t, 3, j));
        // A frame without a counts column keeps its line but has no sum, rather than showing 0.
        // The test also makes the unchecked access to column j below valid.
        if (j <= num.counts.cols()) {
            float s = 0.0f;
            for (int32_t k = 1; k <= num.counts.rows(); ++k) s += num.counts(k, j);
            l += rounded_I8(s);
        }
        out.push_back(l);
    }
    Write_Unit_Lines(unit.value_or(vtlo::Unit_Stdout), out);
}

}  // namespace vtlo_legacy
