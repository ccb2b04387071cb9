// Reads one calibration and prints "ierr <flag>", "msg <ERR_MESS>",
// "shape <rows> <cols>" and "values" followed by EFFICIENCY_INV row by row
// (nine significant digits, enough for a float).
//   polvex_calib_tool ombrix|kestrel|mantid <instrument name> <file> [<path>]
#include <cstdio>
#include <string>

#include "instruments/vtlo_oxn_instrm_data.h"
#include "powder/polvex/polvex_calibration.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: polvex_calib_tool ombrix|kestrel|mantid <instrument> <file> [<path>]\n");
        return 2;
    }
    const std::string kind = argv[1];
    vtlo::Current_Instrm.name = argv[2];
    int32_t ierr = -1;
    if (kind == "ombrix") {
        vtlo::READ_CALIBRATION_OMBRIX(argv[3], ierr);
    } else if (kind == "kestrel") {
        vtlo::READ_CALIBRATION_KESTREL(argv[3], ierr);
    } else if (kind == "mantid" && argc == 5) {
        vtlo::READ_CALIBRATION_MANTID(argv[3], argv[4], ierr);
    } else {
        std::fprintf(stderr, "unknown kind %s\n", kind.c_str());
        return 2;
    }
    const auto& e = vtlo::EFFICIENCY_INV;
    std::printf("ierr %d\nmsg %s\nshape %d %d\nvalues", ierr, ierr ? vtlo::ERR_MESS.c_str() : "", e.rows(), e.cols());
    for (int i = 1; i <= e.rows(); ++i)
        for (int j = 1; j <= e.cols(); ++j) std::printf(" %.9g", double(e(i, j)));
    std::printf("\n");
    return 0;
}
