// The CIF powder profile reader: a line scanner over the whole file for a
// few data names and the profile loop's column list, one point a data line
// with the standard uncertainties in brackets.
#include <cmath>
#include <string>
#include <vector>

#include "legacy/diffraction_patterns/pattern_internal.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/runtime/vtlo_units.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

// Columns first.. of the line (1-based) to its end.
std::string_view From_Column(std::string_view line, std::size_t first) {
    return first > line.size() ? std::string_view() : line.substr(first - 1);
}

}  // namespace

// The free chi-square in twelve columns: four significant digits in fixed
// form for magnitudes from 0.09995 to below 9999.5 (eight columns and four
// blanks), zero as 0.000, the exponent form otherwise.
std::string Cif_Chi2_Field(float chi2) {
    const double v = static_cast<double>(chi2);
    const double a = std::fabs(v);
    if (v == 0.0) return vtlo::Fmt_F(0.0, 8, 3) + "    ";
    if (a >= 0.09995 && a < 9999.5) {
        int d = 4;
        if (a >= 999.95) d = 0;
        else if (a >= 99.995) d = 1;
        else if (a >= 9.9995) d = 2;
        else if (a >= 0.99995) d = 3;
        return vtlo::Fmt_F(v, 8, d) + "    ";
    }
    return vtlo::Fmt_E(v, 12, 4);
}

void Read_Cif_Pattern(int32_t unit, DIFFRACTION_PATTERN_TYPE& pat) {
    Clear_Pattern_Error();
    std::vector<std::string> text;
    std::string line;
    int64_t nlines = 0;
    while (Next_Line(unit, line)) ++nlines;
    if (nlines < 10) {
        Set_Pattern_Error(" Number of lines too small to hold a diffraction pattern, check your CIF file!");
        return;
    }
    (void)vtlo::Rewind_Unit(unit);
    text.reserve(static_cast<std::size_t>(nlines));
    while (static_cast<int64_t>(text.size()) < nlines && Next_Line(unit, line)) text.push_back(line);
    const int64_t nl = static_cast<int64_t>(text.size());
    auto L = [&](int64_t i) -> const std::string& { return text[static_cast<std::size_t>(i - 1)]; };
    int64_t block = 0, probe = 0, loop = 0, count_line = 0;
    for (int64_t i = 1; i <= nl; ++i) {
        if (Holds(L(i), "_pd_block_id")) block = i;
        if (Holds(L(i), "_diffrn_radiation_probe")) probe = i;
        if (loop == 0 && Holds(L(i), "loop_")) loop = i;
        if (Holds(L(i), "_pd_proc_number_of_points")) count_line = i;
    }
    if (count_line == 0) {
        Set_Pattern_Error(" No line with the number of points in the pattern, check your CIF file!");
        return;
    }
    int32_t npoints = 0;
    const vtlo::List_Result r = vtlo::List_Read(From_Column(L(count_line), 27), npoints);
    if (!r.ok() || r.values < 1 || (npoints > 0 && !Count_Fits_File(npoints, unit))) {
        Set_Pattern_Error(" Error reading the number of points in the pattern, check your CIF file!");
        return;
    }
    pat.Npoints = npoints;
    Legacy_Allocate_Diffraction_Pattern(pat);
    if (Pattern_Error) return;
    if (block) pat.Title = From_Column(L(block), 13);
    if (probe) pat.Pattern_Kind = vtlo::Trim_Left(From_Column(L(probe), 24));
    pat.Scale_Factor = 1.0f;
    pat.Monitor = pat.Sample_Temperature = pat.Setpoint_Temperature = 0.0f;
    int32_t xcol = 0, ocol = 0, ccol = 0, bcol = 0;
    // The column list: up to ten lines after "loop_", ended by a blank line
    // (the data start after it) or by a line that is no data name (the data
    // start there).
    const int64_t first = loop ? loop + 1 : 1;
    int64_t data = first + 10;
    int32_t c = 0;
    for (int64_t i = first; i <= nl && i < first + 10; ++i) {
        ++c;
        const std::string& t = L(i);
        if (Holds(t, "_pd_proc_point_id")) {
        } else if (Holds(t, "_pd_proc_2theta_corrected")) {
            xcol = c;
            pat.Scattering_Variable = "2theta";
            pat.X_Label = "2theta(degrees)";
        } else if (Holds(t, "_pd_proc_d_spacing")) {
            xcol = c;
            pat.Scattering_Variable = "d-spacing";
            pat.X_Label = "d-spacing(Angstroms)";
            pat.Pattern_Kind = "Neutrons (TOF)";
        } else if (Holds(t, "_pd_proc_intensity_total")) {
            ocol = c;
        } else if (Holds(t, "_pd_calc_intensity_total")) {
            ccol = c;
        } else if (Holds(t, "_pd_proc_intensity_bkg_calc")) {
            bcol = c;
        } else if (vtlo::Is_Blank(t)) {
            data = i + 1;
            break;
        } else if (vtlo::Trim_Left(t).substr(0, 1) != "_") {
            data = i;
            break;
        }
    }
    if (xcol == 0 || ocol == 0) {
        Set_Pattern_Error(" Error: experimental data are lacking, check your CIF file!");
        return;
    }
    float sum = 0.0f;
    std::vector<float> v, s;
    for (int32_t i = 1; i <= npoints && data + i - 1 <= nl; ++i) {
        const std::string& t = L(data + i - 1);
        // Room for every number the line can hold.
        const std::size_t room = t.size() / 2 + 2;
        v.assign(room, 0.0f);
        s.assign(room, 0.0f);
        int32_t k = 0;
        Legacy_Get_Num_Std(t, vtlo::Vec_View<float>(v), vtlo::Vec_View<float>(s), k);
        if (k < 2) break;
        auto V = [&](int32_t col) { return col >= 1 && col <= k ? v[static_cast<std::size_t>(col - 1)] : 0.0f; };
        auto S = [&](int32_t col) { return col >= 1 && col <= k ? s[static_cast<std::size_t>(col - 1)] : 0.0f; };
        pat.X(i) = V(xcol);
        pat.Y(i) = V(ocol);
        const float su = S(ocol);
        pat.Sigma(i) = su * su;
        if (ccol) pat.Ycalc(i) = V(ccol);
        if (bcol) pat.Background(i) = V(bcol);
        if (su > 0.001f) {
            const float q = (pat.Y(i) - pat.Ycalc(i)) / su;
            sum += q * q;
        }
    }
    const float chi2 = sum / static_cast<float>(npoints);
    std::string title(vtlo::Trim_Right(pat.Title.Trimmed()));
    pat.Title = title + " " + "  Chi2(free) = " + Cif_Chi2_Field(chi2);
    pat.Y_Given = pat.Ycalc_Given = pat.Background_Given = true;
    pat.X_Min = pat.X(1);
    pat.X_Max = pat.X(npoints);
    pat.Step = npoints > 1 ? (pat.X(npoints) - pat.X(1)) / static_cast<float>(npoints - 1) : 0.0f;
    Set_Y_Range(pat, npoints);
}

}  // namespace vtlo_legacy
