// Drives the older built-in instruments and the K24 calibration reader for
// the Python comparisons:
//   legacy_oxn_instrm_tool builtin [laue]  -> ub and ubinv of the orientation, rows first
//   legacy_oxn_instrm_tool k24 FILE        -> calibration_order, then the positions
#include <cstdio>
#include <string>

#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"

using namespace vtlo_legacy;

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "builtin") {
        if (argc > 2)
            Legacy_Set_Default_Instrument(true);
        else
            Legacy_Set_Default_Instrument();
        for (const auto* m : {&Current_Orient.ub, &Current_Orient.ubinv}) {
            for (int i = 1; i <= 3; ++i)
                for (int j = 1; j <= 3; ++j) std::printf("%.9g ", double((*m)(i, j)));
            std::printf("\n");
        }
        return 0;
    }
    if (what == "k24" && argc > 2) {
        CALIBRATION_DETECTOR_TYPE c;
        Legacy_Read_Calibration_File_K24(argv[2], c);
        if (Instrm_Error) {
            std::printf("error %s\n", std::string(Instrm_Error_Message.Trimmed()).c_str());
            return 1;
        }
        for (int32_t j : calibration_order) std::printf("%d ", j);
        std::printf("\n");
        for (float x : c.posx) std::printf("%.9g ", double(x));
        std::printf("\n");
        return 0;
    }
    std::fprintf(stderr, "usage: legacy_oxn_instrm_tool builtin [laue] | k24 FILE\n");
    return 2;
}
