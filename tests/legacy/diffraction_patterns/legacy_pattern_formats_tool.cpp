// Reads a file with one of the older export readers and prints the record:
// "error <flag> <message>", the title, the header values, the four
// conversion constants and one line per point "x y sigma".
// Usage: legacy_pattern_formats_tool <reader> <file>, the reader one of uxd,
// csv, jcp, udf, xrdml, cif. Points print "x y sigma ycalc background".
#include <cstdio>
#include <string>

#include "legacy/diffraction_patterns/vtlo_diffraction_patterns.h"
#include "legacy/runtime/vtlo_units.h"

using namespace vtlo_legacy;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: legacy_pattern_formats_tool <reader> <file>\n");
        return 2;
    }
    const std::string reader = argv[1];
    int32_t unit = -1;
    if (!vtlo::Open_Free_Unit(argv[2], vtlo::Unit_Action::Read, unit).ok()) {
        std::fprintf(stderr, "cannot open %s\n", argv[2]);
        return 2;
    }
    DIFFRACTION_PATTERN_TYPE p;
    if (reader == "uxd") Read_Socabim_Pattern(unit, p);
    else if (reader == "csv") Read_Csv_Pattern(unit, p);
    else if (reader == "jcp") Read_Jcp_Pattern(unit, p);
    else if (reader == "udf") Read_Udf_Pattern(unit, p);
    else if (reader == "xrdml") Read_Xrdml_Pattern(unit, p);
    else if (reader == "cif") Read_Cif_Pattern(unit, p);
    else {
        std::fprintf(stderr, "unknown reader %s\n", reader.c_str());
        return 2;
    }
    (void)vtlo::Close_Unit(unit);
    std::printf("error %d %s\n", Pattern_Error ? 1 : 0, std::string(Pattern_Error_Text.Trimmed()).c_str());
    std::printf("title %s\n", std::string(p.Title.Trimmed()).c_str());
    std::printf("kind %s\n", std::string(p.Pattern_Kind.Trimmed()).c_str());
    std::printf("npoints %d\nstep %.9g\nxmin %.9g\nxmax %.9g\nymin %.9g\nymax %.9g\nconstant %d\n", p.Npoints,
                p.Step, p.X_Min, p.X_Max, p.Y_Min, p.Y_Max, p.Constant_Step ? 1 : 0);
    std::printf("conversion %.9g %.9g %.9g %.9g\n", p.Conversion(1), p.Conversion(2), p.Conversion(3),
                p.Conversion(4));
    for (int32_t i = 1; i <= p.Npoints && i <= p.Y.Size(); ++i)
        std::printf("%.9g %.9g %.9g %.9g %.9g\n", p.X(i), p.Y(i), p.Sigma(i), p.Ycalc(i), p.Background(i));
    return 0;
}
