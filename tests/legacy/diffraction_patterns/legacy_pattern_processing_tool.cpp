// Runs one of the older pattern processing operations on values read from
// standard input and prints the results, for comparison with numpy and scipy.
// Usage:
//   fwhm <x_peak> <y_peak> <y_background> <search_range>  stdin: "x y" lines
//   merge [norm]   stdin: per pattern "n step y_max sigma_is_variance", then
//                  n lines "x y sigma"
//   poly <origin>  stdin: the count of coefficients, the coefficients, then x values
//   polfile <file> stdin: x values (the background read in mode "POL")
// Prints "error <0|1> <message>" first, then the results, reals with 9
// significant digits.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "legacy/diffraction_patterns/vtlo_diffraction_patterns.h"

using namespace vtlo_legacy;

namespace {

void Print_Error() {
    std::printf("error %d %s\n", Pattern_Error ? 1 : 0, std::string(Pattern_Error_Text.Trimmed()).c_str());
}

DIFFRACTION_PATTERN_TYPE From_X(const std::vector<float>& x) {
    DIFFRACTION_PATTERN_TYPE p;
    Legacy_Allocate_Diffraction_Pattern(p, static_cast<int32_t>(x.size()));
    for (std::size_t i = 0; i < x.size(); ++i) p.X(static_cast<int32_t>(i + 1)) = x[i];
    return p;
}

void Print_Background(const DIFFRACTION_PATTERN_TYPE& p) {
    Print_Error();
    for (int32_t i = 1; i <= p.Background.Size(); ++i) std::printf("%.9g\n", p.Background(i));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: legacy_pattern_processing_tool <operation> ...\n");
        return 2;
    }
    const std::string op = argv[1];
    if (op == "fwhm" && argc == 6) {
        std::vector<float> xs, ys;
        float a = 0.0f, b = 0.0f;
        while (std::cin >> a >> b) {
            xs.push_back(a);
            ys.push_back(b);
        }
        DIFFRACTION_PATTERN_TYPE p = From_X(xs);
        for (std::size_t i = 0; i < ys.size(); ++i) p.Y(static_cast<int32_t>(i + 1)) = ys[i];
        const float w = Fwhm_Of_Peak(p, std::stof(argv[2]), std::stof(argv[3]), std::stof(argv[4]), std::stof(argv[5]));
        Print_Error();
        std::printf("%.9g\n", w);
        return 0;
    }
    if (op == "merge" && (argc == 2 || argc == 3)) {
        std::vector<DIFFRACTION_PATTERN_TYPE> pats;
        int32_t n = 0;
        float step = 0.0f, ymax = 0.0f;
        int var = 1;
        while (std::cin >> n >> step >> ymax >> var) {
            std::vector<float> x(static_cast<std::size_t>(n)), y(x.size()), s(x.size());
            for (std::size_t i = 0; i < x.size(); ++i) std::cin >> x[i] >> y[i] >> s[i];
            DIFFRACTION_PATTERN_TYPE p = From_X(x);
            for (int32_t i = 1; i <= n; ++i) {
                p.Y(i) = y[static_cast<std::size_t>(i - 1)];
                p.Sigma(i) = s[static_cast<std::size_t>(i - 1)];
            }
            p.X_Min = x.front();
            p.X_Max = x.back();
            p.Step = step;
            p.Y_Max = ymax;
            p.Sigma_Is_Variance = var != 0;
            pats.push_back(std::move(p));
        }
        DIFFRACTION_PATTERN_TYPE out;
        const std::vector<bool> active(pats.size(), true);
        if (argc == 3)
            Merge_Patterns(pats, static_cast<int32_t>(pats.size()), active, out, std::stof(argv[2]));
        else
            Merge_Patterns(pats, static_cast<int32_t>(pats.size()), active, out);
        Print_Error();
        std::printf("npoints %d\nxmin %.9g\nxmax %.9g\nstep %.9g\nmonitor %.9g\n", out.Npoints, out.X_Min, out.X_Max,
                    out.Step, out.Monitor);
        for (int32_t i = 1; i <= out.X.Size(); ++i)
            std::printf("%.9g %.9g %.9g %d\n", out.X(i), out.Y(i), out.Sigma(i), out.Point_Contributions(i));
        return 0;
    }
    if ((op == "poly" && argc == 3) || (op == "polfile" && argc == 3)) {
        std::vector<float> c;
        if (op == "poly") {
            int nc = 0;
            std::cin >> nc;
            c.resize(static_cast<std::size_t>(nc));
            for (auto& v : c) std::cin >> v;
        }
        std::vector<float> x;
        float v = 0.0f;
        while (std::cin >> v) x.push_back(v);
        DIFFRACTION_PATTERN_TYPE p = From_X(x);
        Clear_Pattern_Error();
        if (op == "poly")
            Set_Background_Poly(p, std::stof(argv[2]), vtlo::Vec_View<const float>(c), static_cast<int32_t>(c.size()));
        else
            Read_Background_File(argv[2], "pol", p);
        Print_Background(p);
        return 0;
    }
    std::fprintf(stderr, "unknown operation or arguments\n");
    return 2;
}
