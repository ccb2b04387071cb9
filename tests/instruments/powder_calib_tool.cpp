// Reads a calibration file (instrument and file name as arguments) and
// prints: "ierr <code>", "posx <values>", "effic <values, (cell, detector)
// with the cell fastest>", "active <0/1 ...>" and, for K24, "order <Cell_Order>".
// Reals are printed with nine significant digits, enough to hold a float.
#include <cstdio>
#include <string>

#include "foundation/vtlo_globals.h"
#include "instruments/vtlo_oxn_instrm_data.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: powder_calib_tool <instrument> <file>\n");
        return 2;
    }
    vtlo::CALIBRATION_DETECTOR_TYPE cal;
    vtlo::Read_Calibration_File(argv[2], argv[1], cal);
    std::printf("ierr %d\n", vtlo::Lib_Error.ierr);
    std::printf("posx");
    for (float v : cal.posx) std::printf(" %.9g", static_cast<double>(v));
    std::printf("\neffic");
    const int n = cal.effic.rows() * cal.effic.cols();
    for (int i = 0; i < n; ++i) std::printf(" %.9g", static_cast<double>(cal.effic.data()[i]));
    std::printf("\nactive");
    for (int i = 0; i < n; ++i) std::printf(" %d", int(cal.active.data()[i]));
    std::printf("\n");
    if (std::string(argv[1]) == "K24") {
        std::printf("order");
        for (int32_t k : vtlo::Cell_Order) std::printf(" %d", k);
        std::printf("\n");
    }
    return 0;
}
