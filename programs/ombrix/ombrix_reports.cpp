// Scan and reflection reports of Ombrix.
#include "programs/ombrix/ombrix_reports.h"

#include <cmath>

#include "foundation/vtlo_strings.h"
#include "geometry/vtlo_sxtal_geom.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "runtime/vtlo_format.h"

namespace vtlo {

namespace {

// Row and frame are 1-based. An unallocated array, a frame outside 1 to extent(2) or too few rows
// gives 0, so a scan without angles still gets its report, with 0.00 in those fields. A row below
// 1 is not tested; the calls here pass 1, 2 and 4.
float angle_at(const NEXUS_TYPE& scan, int row, int32_t frame) {
    if (!scan.angles.allocated() || frame < 1 || frame > scan.angles.extent(2) || scan.angles.extent(1) < row) return 0.0f;
    return scan.angles(row, frame);
}

}  // namespace

// The RANGE column holds entry 8 of est_box only for a strong reflection in the integration form,
// otherwise "?". I8 and A8 are equally wide, so both forms take 66 characters and the columns stay
// in line. The indices are written as F7.2 because satellites have fractional ones.
std::string scan_report_entry(int32_t number, const TYPE_OMBRIX_REFLECTION& r, bool integration_form) {
    // one record, so that no value runs into the one before it
    if (integration_form && r.is_strong)
        return Fmt_Listing("(I5,3F7.2,3F8.2,I8,2I4)", number, r.refl_hkl, r.gamma_calc, r.omega_calc, r.nu_calc,
                           r.est_box[8], r.phase_index, r.domain_index);
    return Fmt_Listing("(I5,3F7.2,3F8.2,A8,2I4)", number, r.refl_hkl, r.gamma_calc, r.omega_calc, r.nu_calc, "?",
                       r.phase_index, r.domain_index);
}

// Besides its arguments this reads the globals Current_Instrm and Stored_PSD, so both must still
// hold the values of this scan's instrument when it is called.
void write_scan_report(std::ostream& out, const NEXUS_TYPE& scan, const OMBRIX_PHASES& phases, int32_t nphases,
                       const OMBRIX_REFLIST& list, bool integration_form) {
    const std::string rule = Fmt("(1X,132('-'))");
    out << rule << '\n';
    // The words are looked for anywhere in scan_type, so padding blanks do not matter. A scan of
    // another type gets the rule alone.
    if (scan.scan_type.find("omega") == std::string::npos && scan.scan_type.find("canne") == std::string::npos) return;
    // The mean of the motor's first and last readings, without ang_offsets[0], which the
    // prediction adds to its own detector gamma.
    const float gam = 0.5f * (angle_at(scan, 4, 1) + angle_at(scan, 4, scan.nframes));
    out << Fmt_Listing("(A,F7.2,2X,A,F7.2,2X,A,F7.2,2X,A,F7.2,2X,A,F7.2,2X,A,F7.2)", " Omega range from : ", scan.scan_start,
               " to ", scan.scan_start + scan.scan_width, " with step : ", scan.scan_step, " Fixed angles GamM : ", gam,
               "  ChiM : ", angle_at(scan, 2, 1), "  PhiM : ", angle_at(scan, 1, 1))
        << '\n';
    // The omega offset shown is the one predict_reflections adds to scan.scan_start in place, so
    // after a prediction the range printed above already contains it.
    out << Fmt_Listing("(A,F5.2,A,F5.2)", " Offsets OmeM : ", Current_Instrm.ang_offsets[2], " ChiM : ",
               Current_Instrm.ang_offsets[3])
        << '\n';
    out << rule << '\n';
    out << Fmt_Listing("(A,F7.4)", " Wavelength : ", Current_Instrm.wave) << '\n';
    // Clamped at both ends, as ndom is below: a negative count prints no matrix, and one too large
    // cannot index past the fixed maximum.
    const int32_t np = std::min<int32_t>(std::max(nphases, 0), Ombrix_Max_Phases);
    for (int32_t i = 1; i <= np; ++i) {
        const OMBRIX_PHASE_TYPE& ph = phases[static_cast<std::size_t>(i - 1)];
        const int32_t nd = std::min<int32_t>(std::max(ph.ndom, 0), Ombrix_Max_Domains);
        for (int32_t j = 1; j <= nd; ++j) {
            const Mat3& ub = ph.ub[static_cast<std::size_t>(j - 1)];
            out << Fmt_Listing("(A,I2,A,I2,A,9(F10.7,1X))", " UB matrix, phase ", i, ",domain ", j, ":", ub[0], ub[1], ub[2])
                << '\n';
        }
    }
    // The stored detector values in the frame x across the beam, y along it,
    // z up: the x offset (along gamma), the z offset (along nu), the
    // sample-detector distance and the y offset (radial).
    out << Fmt_Listing("(A,F6.2,A,F6.2,A,F7.2,A,F6.2,A)", " PSD parameters : XZ (along Gamma) = ", Stored_PSD.det_offsets[0],
               " mm.   ZZ (along Nu) = ", Stored_PSD.det_offsets[2], " mm.   RADIUS = ", Stored_PSD.dist_samp_detector,
               " mm.   YZ (radially) = ", Stored_PSD.det_offsets[1])
        << '\n';
    // The headings are given twice because the table has two entries a line; the widths and the 9X
    // must match scan_report_entry and the nine blanks between entries.
    out << Fmt("(A5,3A7,4A8,2A4,9X,A5,3A7,4A8,2A4)", "N", "H", "K", "L", "GAMMA", "OMEGA", "NU", "RANGE", "PH", "DM", "N",
               "H", "K", "L", "GAMMA", "OMEGA", "NU", "RANGE", "PH", "DM")
        << '\n';
    const int32_t n = static_cast<int32_t>(list.size());
    // The numbering runs down the left half, then down the right. With n = 7, half is 3: the lines
    // pair 1 with 4, 2 with 5 and 3 with 6, and 7 stands alone on a last line.
    const int32_t half = n / 2;
    for (int32_t i = 1; i <= half; ++i)
        out << scan_report_entry(i, list[static_cast<std::size_t>(i - 1)], integration_form) << std::string(9, ' ')
            << scan_report_entry(half + i, list[static_cast<std::size_t>(half + i - 1)], integration_form) << '\n';
    if (n % 2 == 1) out << scan_report_entry(n, list[static_cast<std::size_t>(n - 1)], integration_form) << '\n';
    if (integration_form)
        out << Fmt_Listing("(/,I5,A)", n, " reflections generated") << '\n';
    else
        out << Fmt_Listing("(1X,I5,A,I5)", n, " reflections generated") << '\n';
}

void report_box_integration(std::ostream& out, const TYPE_OMBRIX_REFLECTION& r) {
    out << Fmt("(/,4X,A)", "INTEGRATION:") << '\n';
    out << Fmt("(8X,A)", "Method: Box") << '\n';
    // pred_centre is stored in the order z, x, frame, hence index 1 before index 0.
    out << Fmt_Listing("(8X,A,F8.2,A,F8.2,A,F8.2)", "Box centered at x = ", r.pred_centre[1], ", z = ", r.pred_centre[0],
               ", frame = ", r.pred_centre[2])
        << '\n';
    // A box holds its lower z, x and frame in 0 to 2, the upper ones in 3 to 5 and the three sizes
    // in 6 to 8.
    auto box_line = [&](const char* title, const OMBRIX_BOX& b) {
        out << Fmt_Listing("(8X,A,I5,A,I5,2X,A,I5,A,I5,2X,A,I5,A,I5,4X,A10,3I4)", title, b[0], " <-> ", b[3], "x = ", b[1],
                           " <-> ", b[4], "frame = ", b[2], " <-> ", b[5], "Box Size: ", b[6], b[7], b[8])
            << '\n';
    };
    box_line("Peak box limits:       z = ", r.peak_box);
    box_line("Background box limits: z = ", r.bg_box);
    out << Fmt("(8X,A)", "Integration results:") << '\n';
    out << Fmt_Listing("(8X,A,I9)", "Number of peak points                    :", r.peak_points) << '\n';
    out << Fmt_Listing("(8X,A,I9)", "Number of background points              :", r.bg_points) << '\n';
    const float np = static_cast<float>(r.peak_points), nb = static_cast<float>(r.bg_points);
    // a deviation that fills its field or is too wide for it is set apart
    // from the "+-" by a blank, so that it never reads as a signed number
    auto value_line = [&](const char* label, float v, float e) {
        // For example 999999.99 takes nine of the ten places and leaves a leading blank, while
        // 1234567.89 fills all ten and needs the extra one.
        const bool fills = Fmt_F(e, 10, 2).front() != ' ';
        out << Fmt_Listing("(8X,A,F10.2,A,F10.2)", label, v, fills ? " +- " : " +-", e) << '\n';
    };
    value_line("Total intensity in peak box              :", r.peak_sum, r.peak_sum_sig);
    value_line("Total intensity in background box        :", r.bg_sum, r.bg_sum_sig);
    value_line("Average counts / pixel in peak box       :", r.peak_sum / np, r.peak_sum_sig / np);
    // The background mean is taken as stored in r, whereas the peak average above is worked out
    // here from the sum and the number of points.
    value_line("Average counts / pixel in background box :", r.bg_mean, r.bg_sum_sig / nb);
    value_line("Integrated intensity                     :", r.intensity, r.sigma);
    value_line("Normalized integrated intensity          :", r.norm_intensity, r.norm_sigma);
    out << Fmt_Listing("(8X,A,F10.2)", "Lorentz factor                           :", r.lorentz) << '\n';
    // The box edges line up by counted widths: 36X puts the first corner under the "!" that ends
    // the 37-character label, and F12.3 with " !" closes the 15-character frame. A changed field
    // width needs the dashes and X counts changed with it. The framed values are the normalized
    // intensity and its sigma.
    out << Fmt_Listing("(/,36X,A,10X,A,18X,A,/,A,F12.3,A,A,F10.3,A,12X,A,3F8.3,4X,A,/,36X,A,10X,A,18X,A)", "!-------------!",
               "!-----------!", "!----------------------------!", " Final result for peak is  !F!**2 = !",
               r.norm_intensity, " !", "  Sigma = !", r.norm_sigma, " !", "HKL = !", r.refl_hkl, "!", "!-------------!",
               "!-----------!", "!----------------------------!")
        << '\n';
}

// Nothing here tests whether r is an edge reflection; the caller decides that, and this only
// writes the note and the code held in r.
void write_edge(std::ostream& out, const TYPE_OMBRIX_REFLECTION& r) {
    out << Fmt("(/,4X,A)", "EDGE reflection! Reflection will not be integrated.") << '\n';
    out << Fmt("(/,4X,2A)", "EDGE code: ", Trim_Right(r.edge_code)) << '\n';
}

}  // namespace vtlo
