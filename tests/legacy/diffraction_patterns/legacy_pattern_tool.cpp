// Reads a pattern file with one of the older pattern readers and prints the
// record: "error <flag> <message>", the header values and one line per point
// "x y sigma". Usage: legacy_pattern_tool <reader> <file>, the reader one of
// free, xysigma, gr, k2e, k2c, timevar, oldk2c, gsas, gsastof<n>, dmc, nls,
// g41.
#include <cstdio>
#include <string>

#include "legacy/diffraction_patterns/vtlo_diffraction_patterns.h"
#include "legacy/runtime/vtlo_units.h"

using namespace vtlo_legacy;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: legacy_pattern_tool <reader> <file>\n");
        return 2;
    }
    const std::string reader = argv[1];
    int32_t unit = -1;
    if (!vtlo::Open_Free_Unit(argv[2], vtlo::Unit_Action::Read, unit).ok()) {
        std::fprintf(stderr, "cannot open %s\n", argv[2]);
        return 2;
    }
    DIFFRACTION_PATTERN_TYPE p;
    if (reader == "free") Read_Free_Pattern(unit, p);
    else if (reader == "xysigma") Read_XYSigma_Pattern(unit, p);
    else if (reader == "gr") Read_XYSigma_Pattern(unit, p, true);
    else if (reader == "k2e") Read_K2E_K24_Pattern(unit, p);
    else if (reader == "k2c") Read_K2C_K3E_Pattern(unit, p);
    else if (reader == "timevar") Read_Time_Variable_Pattern(unit, p);
    else if (reader == "oldk2c") Read_Old_K2C_Pattern(unit, p);
    else if (reader == "gsas") Read_Gsas_Pattern(unit, p);
    else if (reader.rfind("gsastof", 0) == 0) Read_Gsas_Pattern(unit, p, "TOF" + reader.substr(7));
    else if (reader == "dmc") Read_Dmc_Hrpt_Pattern(unit, p);
    else if (reader == "nls") Read_Nls_Pattern(unit, p);
    else if (reader == "g41") Read_G41_Pattern(unit, p);
    else {
        std::fprintf(stderr, "unknown reader %s\n", reader.c_str());
        return 2;
    }
    (void)vtlo::Close_Unit(unit);
    std::printf("error %d %s\n", Pattern_Error ? 1 : 0, std::string(Pattern_Error_Text.Trimmed()).c_str());
    std::printf("npoints %d\nstep %.9g\nxmin %.9g\nxmax %.9g\nymin %.9g\nymax %.9g\nconstant %d\n", p.Npoints,
                p.Step, p.X_Min, p.X_Max, p.Y_Min, p.Y_Max, p.Constant_Step ? 1 : 0);
    for (int32_t i = 1; i <= p.Npoints && i <= p.Y.Size(); ++i)
        std::printf("%.9g %.9g %.9g\n", p.X(i), p.Y(i), p.Sigma(i));
    return 0;
}
