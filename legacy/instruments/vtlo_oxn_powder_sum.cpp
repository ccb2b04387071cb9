// Summation of powder numors cell by cell into one numor, and the
// conversion of a powder numor into an older diffraction pattern with one
// point per detector cell.
#include <cmath>
#include <string>
#include <vector>

#include "legacy/diffraction_patterns/vtlo_diffraction_patterns.h"
#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"

namespace vtlo_legacy {

// Cell order shared at namespace scope: element k-1 holds the 1-based number of the cell that
// supplies point k. With {3, 1, 2}, point 1 comes from cell 3. The conversion to a pattern only
// reads it, so it has to be filled before an ordered conversion.
std::vector<int32_t> calibration_order;

namespace {

const char* const Shape_Message = "Impossible to add the numors selected. Not all Numors have the same number of cells!";

// The tolerance is absolute and serves both wavelengths and angles: 1.30 and 1.35 count as equal,
// 1.30 and 1.45 do not.
bool differ(float a, float b) { return std::fabs(a - b) > 0.1f; }

// Entry i (1-based) of the list takes part.
bool takes_part(const std::vector<POWDER_NUMOR_TYPE>& numors, const std::vector<bool>& active, int32_t i) {
    // Both lengths are tested before active[k] is read, so an n larger than either list merely
    // adds entries that take no part.
    const std::size_t k = static_cast<std::size_t>(i - 1);
    return k < active.size() && k < numors.size() && active[k];
}

// The efficiency by which cell c is divided; 0 for a cell that adds nothing.
float cell_efficiency(const CALIBRATION_DETECTOR_TYPE& calib, int32_t c) {
    // An inactive cell and a cell whose efficiency is exactly 0 give the same result, which lets
    // the caller use 0 as its single "skip" mark and never divide by it.
    if (calib.active(1, c) == 0) return 0.0f;
    return calib.effic(1, c);
}

}  // namespace

// Sums frame 1 of the active numors among the first n. All checks run before summed receives any
// data, so a refused sum leaves it in its initialized state with the error set.
void Legacy_Sum_Powder_Numors(const std::vector<POWDER_NUMOR_TYPE>& numors, int32_t n, const std::vector<bool>& active,
                              POWDER_NUMOR_TYPE& summed, const CALIBRATION_DETECTOR_TYPE* calib) {
    summed = POWDER_NUMOR_TYPE{};
    Legacy_Init_Err_Instrm_Data();
    Legacy_Initialize_Powder_Numor(summed);
    if (n < 1) {
        Legacy_Set_Instrm_Error(" Number of Numors in the List was zero!");
        return;
    }
    int32_t first = 0;
    for (int32_t i = 1; i <= n; ++i)
        if (takes_part(numors, active, i)) {
            first = i;
            break;
        }
    // A list with no active entry is not an error: summed stays initialized and no message is set.
    if (first == 0) return;
    const POWDER_NUMOR_TYPE& f = numors[static_cast<std::size_t>(first - 1)];
    // Each numor is compared with the first active one, not with its neighbour, so small steps
    // cannot build up into a drift along the list.
    for (int32_t i = first; i <= n; ++i)
        if (takes_part(numors, active, i) && differ(f.wave, numors[static_cast<std::size_t>(i - 1)].wave)) {
            Legacy_Set_Instrm_Error("Impossible to add the numors selected. Not all Numors have the same Wavelength!");
            return;
        }
    for (int32_t i = first; i <= n; ++i)
        if (takes_part(numors, active, i) && differ(f.scans[0], numors[static_cast<std::size_t>(i - 1)].scans[0])) {
            Legacy_Set_Instrm_Error(
                "Impossible to add the numors selected. Not all Numors have the same initial Angle!");
            return;
        }
    // Every active numor must hold frame 1 of the first one's cells, and a
    // calibration an efficiency for each of them.
    const int32_t cells = f.npixels > 0 ? f.npixels : 0;
    // The sum is allocated with f.nframes columns and written in column 1, so at least one frame
    // must exist.
    if (f.nframes < 1) {
        Legacy_Set_Instrm_Error(Shape_Message);
        return;
    }
    // The first active numor fixes the cell count. A numor with more cells passes, and its extra
    // cells are left out of the sum.
    for (int32_t i = first; i <= n; ++i) {
        if (!takes_part(numors, active, i) || cells == 0) continue;
        const POWDER_NUMOR_TYPE& p = numors[static_cast<std::size_t>(i - 1)];
        if (p.npixels < cells || p.counts.rows() < cells || p.counts.cols() < 1) {
            Legacy_Set_Instrm_Error(Shape_Message);
            return;
        }
    }
    if (calib && cells > 0 &&
        (calib->effic.rows() < 1 || calib->effic.cols() < cells || calib->active.rows() < 1 ||
         calib->active.cols() < cells)) {
        Legacy_Set_Instrm_Error(
            "Impossible to add the numors selected. The calibration has fewer cells than the numors!");
        return;
    }
    // The copy brings over the first numor's header and scan values. Its counts are then replaced
    // by zeros, because the loop below starts at that same numor and would otherwise add it twice.
    summed = f;
    summed.counts = vtlo::Col_Matrix<float>(cells, f.nframes, 0.0f);
    float monitor = 0.0f, time = 0.0f;
    for (int32_t i = first; i <= n; ++i) {
        if (!takes_part(numors, active, i)) continue;
        const POWDER_NUMOR_TYPE& p = numors[static_cast<std::size_t>(i - 1)];
        monitor += p.monitor;
        time += p.time;
        summed.monitor = monitor;
        summed.time = time;
        for (int32_t c = 1; c <= cells; ++c) {
            if (!calib) {
                summed.counts(c, 1) += p.counts(c, 1);
                continue;
            }
            // Each numor is divided before it is added: counts of 100 and 140 with efficiency 0.8
            // give 125 + 175 = 300. A skipped cell stays at 0.
            const float e = cell_efficiency(*calib, c);
            if (e != 0.0f) summed.counts(c, 1) += p.counts(c, 1) / e;
        }
    }
}

void Legacy_Powder_Numor_To_DiffPattern(const POWDER_NUMOR_TYPE& num, DIFFRACTION_PATTERN_TYPE& pat,
                                        std::optional<float> norm, const CALIBRATION_DETECTOR_TYPE* calib,
                                        std::optional<bool> use_positions, std::optional<bool> use_order) {
    pat = DIFFRACTION_PATTERN_TYPE{};
    const int32_t npts = num.npixels > 0 ? num.npixels : 0;
    const float start = num.scans[0], step = num.scans[1];
    const bool positions = calib && use_positions.has_value();
    // Positions imply the cell order, since each position is looked up through calibration_order.
    const bool ordered = calib && (positions || use_order.has_value());

    // The header, whatever the points.
    pat.Title = std::string(num.title.Trimmed()) + ", Instr: " + std::string(num.instrm.Trimmed()) + ", Header:" +
                std::string(num.header.Trimmed());
    pat.Pattern_Kind = "neutrons_cw";
    pat.Scattering_Variable = "2theta";
    pat.Instrument_Text = num.instrm.View();
    pat.Monitor = num.monitor;
    pat.Count_Time = num.time;
    pat.Step = step;
    pat.Conversion(1) = num.wave;
    pat.Sample_Temperature = num.environment[2];
    pat.Setpoint_Temperature = num.environment[0];
    // Both limits start at the first angle, so a return before the points are filled still leaves
    // them defined.
    pat.X_Min = start;
    pat.X_Max = start;
    pat.Norm_Monitor = num.monitor;

    if (npts > 0 && (num.counts.rows() < npts || num.counts.cols() < 1)) {
        Legacy_Set_Instrm_Error(" Legacy_Powder_Numor_To_DiffPattern: the numor holds no counts for its cells");
        return;
    }
    // Every index is checked before allocation, because the fill loop uses it unchecked on the
    // counts and, with positions, on posx.
    if (ordered && npts > 0) {
        bool fits = static_cast<int32_t>(calibration_order.size()) >= npts;
        for (int32_t k = 1; fits && k <= npts; ++k) {
            const int32_t j = calibration_order[static_cast<std::size_t>(k - 1)];
            fits = j >= 1 && j <= npts && (!positions || j <= static_cast<int32_t>(calib->posx.size()));
        }
        if (!fits) {
            Legacy_Set_Instrm_Error(
                " Legacy_Powder_Numor_To_DiffPattern: the calibration cell order does not match the numor");
            return;
        }
    }
    Legacy_Allocate_Diffraction_Pattern(pat, npts);
    if (npts < 1 || pat.X.Size() < npts) return;
    for (int32_t k = 1; k <= npts; ++k) {
        const int32_t j = ordered ? calibration_order[static_cast<std::size_t>(k - 1)] : k;
        // Calibrated positions are offsets from the start angle. Otherwise the grid is regular:
        // start 10, step 0.1 and k = 3 give 10.2.
        pat.X(k) = positions ? calib->posx[static_cast<std::size_t>(j - 1)] + start
                             : static_cast<float>(k - 1) * step + start;
        pat.Y(k) = num.counts(j, 1);
        // Sigma holds the variance, which for counting statistics equals the count itself. This is
        // why normalisation multiplies it by the factor squared.
        pat.Sigma(k) = pat.Y(k);
        pat.Point_Contributions(k) = 1;
    }
    pat.X_Max = pat.X(npts);
    pat.Y_Min = pat.Y(1);
    pat.Y_Max = pat.Y(1);
    for (int32_t k = 2; k <= npts; ++k) {
        pat.Y_Min = std::min(pat.Y_Min, pat.Y(k));
        pat.Y_Max = std::max(pat.Y_Max, pat.Y(k));
    }
    pat.Npoints = npts;
    if (!norm) return;
    // The sign of norm picks the divisor: zero or positive scales to the monitor, negative to the
    // counting time.
    const float divisor = *norm >= 0.0f ? num.monitor : num.time;
    // The points are already filled here, so on this error the caller keeps an unnormalised
    // pattern.
    if (divisor == 0.0f || !std::isfinite(divisor)) {
        Legacy_Set_Instrm_Error(
            " Legacy_Powder_Numor_To_DiffPattern: zero monitor or time, pattern not normalised");
        return;
    }
    // With norm 1000 and monitor 4000 the factor is 0.25: a count of 200 becomes 50 and its
    // variance 12.5. With norm -60, time 120 and monitor 5000 it is 0.5, and Norm_Monitor becomes
    // 2500.
    const float factor = std::fabs(*norm) / divisor;
    pat.Norm_Monitor = *norm >= 0.0f ? *norm : num.monitor * factor;
    for (int32_t k = 1; k <= npts; ++k) {
        pat.Y(k) *= factor;
        pat.Sigma(k) *= factor * factor;
    }
}

}  // namespace vtlo_legacy
