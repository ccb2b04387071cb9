// Adds powder numors onto a two-theta grid. Reads whitespace-separated
// values from standard input:
//   instrument (8 or 2) n calib norm_given norm bank_given bank
//   flags(n)
//   per numor: monitor time nframes npixels ncols tmc_ang(3 x nframes, frame
//   by frame) counts(npixels x ncols, column by column)
//   with calib 1: ndet npoints posx(ndet) effic(npoints x ndet) active(...),
//   column by column
// and prints "npts xmin xmax step monitor", then "x y sigma contributions"
// a point with nine significant digits, or "error <message>".
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "legacy/diffraction_patterns/vtlo_diffraction_patterns.h"
#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"

using namespace vtlo_legacy;

int main() {
    int instrument = 0, n = 0, calib_given = 0, norm_given = 0, bank_given = 0, bank = 0;
    float norm = 0.0f;
    if (!(std::cin >> instrument >> n >> calib_given >> norm_given >> norm >> bank_given >> bank) || n < 0) return 2;
    std::vector<bool> active(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        int a = 0;
        std::cin >> a;
        active[static_cast<std::size_t>(i)] = a != 0;
    }
    std::vector<POWDER_NUMOR_TYPE> numors(static_cast<std::size_t>(n));
    int32_t number = 1;
    for (auto& p : numors) {
        p.numor = number++;
        p.instrm = instrument == 8 ? "K8" : "K2C";
        int ncols = 0;
        std::cin >> p.monitor >> p.time >> p.nframes >> p.npixels >> ncols;
        if (p.nframes < 0 || p.npixels < 0 || ncols < 0) return 2;
        p.tmc_ang = vtlo::Col_Matrix<float>(3, p.nframes, 0.0f);
        for (int r = 1; r <= p.nframes; ++r)
            for (int k = 1; k <= 3; ++k) std::cin >> p.tmc_ang(k, r);
        p.counts = vtlo::Col_Matrix<float>(p.npixels, ncols, 0.0f);
        for (int r = 1; r <= ncols; ++r)
            for (int c = 1; c <= p.npixels; ++c) std::cin >> p.counts(c, r);
    }
    CALIBRATION_DETECTOR_TYPE calib;
    if (calib_given) {
        std::cin >> calib.ndet >> calib.npoints;
        if (calib.ndet < 0 || calib.npoints < 0) return 2;
        calib.posx.assign(static_cast<std::size_t>(calib.ndet), 0.0f);
        for (float& x : calib.posx) std::cin >> x;
        calib.effic = vtlo::Col_Matrix<float>(calib.npoints, calib.ndet, 0.0f);
        calib.active = vtlo::Col_Matrix<int32_t>(calib.npoints, calib.ndet, 0);
        for (int d = 1; d <= calib.ndet; ++d)
            for (int k = 1; k <= calib.npoints; ++k) std::cin >> calib.effic(k, d);
        for (int d = 1; d <= calib.ndet; ++d)
            for (int k = 1; k <= calib.npoints; ++k) std::cin >> calib.active(k, d);
    }
    if (!std::cin) return 2;
    DIFFRACTION_PATTERN_TYPE pat;
    const std::optional<float> nm = norm_given ? std::optional<float>(norm) : std::nullopt;
    const CALIBRATION_DETECTOR_TYPE* cp = calib_given ? &calib : nullptr;
    if (instrument == 8) {
        Adding_Numors_K8_DiffPattern(numors, n, active, pat, nm,
                                     bank_given ? std::optional<int32_t>(bank) : std::nullopt, cp);
    } else {
        Adding_Numors_K2C_DiffPattern(numors, n, active, pat, nm, cp);
    }
    if (Instrm_Error) {
        std::printf("error %s\n", std::string(Instrm_Error_Message.Trimmed()).c_str());
        return 0;
    }
    std::printf("%d %.9g %.9g %.9g %.9g\n", pat.Npoints, static_cast<double>(pat.X_Min),
                static_cast<double>(pat.X_Max), static_cast<double>(pat.Step), static_cast<double>(pat.Monitor));
    for (int32_t i = 1; i <= pat.Npoints; ++i)
        std::printf("%.9g %.9g %.9g %d\n", static_cast<double>(pat.X(i)), static_cast<double>(pat.Y(i)),
                    static_cast<double>(pat.Sigma(i)), pat.Point_Contributions(i));
    return 0;
}
