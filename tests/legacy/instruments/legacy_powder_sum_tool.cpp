// Reads lines "m cells e flags(m) effic(cells) then, per numor, monitor time
// counts(cells)" (e 0: no calibration, the efficiencies still given) and
// prints the summed numor: "monitor time counts(cells)" with nine
// significant digits, or "error <message>".
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"

using namespace vtlo_legacy;

// Each input line is one independent case. A line whose first three numbers cannot be read, or
// that has a negative count, is skipped with no output, so results then no longer match input
// lines one to one.
int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        int m = 0, cells = 0, e = 0;
        if (!(in >> m >> cells >> e) || m < 0 || cells < 0) continue;
        std::vector<bool> active(static_cast<std::size_t>(m));
        for (int i = 0; i < m; ++i) {
            int a = 0;
            in >> a;
            active[static_cast<std::size_t>(i)] = a != 0;
        }
        CALIBRATION_DETECTOR_TYPE calib;
        calib.ndet = cells;
        calib.npoints = 1;
        calib.posx.assign(static_cast<std::size_t>(cells), 0.0f);
        calib.effic = vtlo::Col_Matrix<float>(1, cells, 1.0f);
        calib.active = vtlo::Col_Matrix<int32_t>(1, cells, 1);
        // The efficiencies are read even when e is 0, because the stream must stand at the first
        // numor's monitor before the numors are read; e only decides whether the calibration is
        // passed on.
        for (int c = 1; c <= cells; ++c) in >> calib.effic(1, c);
        std::vector<POWDER_NUMOR_TYPE> numors(static_cast<std::size_t>(m));
        for (auto& p : numors) {
            p.npixels = cells;
            p.nframes = 1;
            p.counts = vtlo::Col_Matrix<float>(cells, 1, 0.0f);
            in >> p.monitor >> p.time;
            for (int c = 1; c <= cells; ++c) in >> p.counts(c, 1);
        }
        POWDER_NUMOR_TYPE sum;
        Legacy_Sum_Powder_Numors(numors, m, active, sum, e ? &calib : nullptr);
        if (Instrm_Error) {
            std::printf("error %s\n", std::string(Instrm_Error_Message.Trimmed()).c_str());
            // One failing case prints its message and the loop goes on with the next line.
            continue;
        }
        std::printf("%.9g %.9g", static_cast<double>(sum.monitor), static_cast<double>(sum.time));
        // The loop follows the rows of the sum, not cells, so a result of another size shows in
        // the output.
        for (int c = 1; c <= sum.counts.rows(); ++c) std::printf(" %.9g", static_cast<double>(sum.counts(c, 1)));
        std::printf("\n");
    }
    return 0;
}
