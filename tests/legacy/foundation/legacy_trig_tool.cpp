// Reads lines "<function> <x> [<x2>]" from standard input (for atan2d_sp the
// ordinate, then the abscissa) and prints the result of the older
// generation's single-precision degree function with 9 significant digits.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "legacy/foundation/vtlo_math_general.h"

using namespace vtlo_legacy;

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string f;
        double x = 0, y = 0;
        if (!(in >> f >> x)) continue;
        in >> y;
        const float xs = static_cast<float>(x), ys = static_cast<float>(y);
        float r = 0;
        if (f == "acosd_sp") r = Legacy_Acosd_Sp(xs);
        else if (f == "asind_sp") r = Legacy_Asind_Sp(xs);
        else if (f == "atand_sp") r = Legacy_Atand_Sp(xs);
        else if (f == "atan2d_sp") r = Legacy_Atan2d_Sp(xs, ys);
        else if (f == "cosd_sp") r = Legacy_Cosd_Sp(xs);
        else if (f == "sind_sp") r = Legacy_Sind_Sp(xs);
        else if (f == "tand_sp") r = Legacy_Tand_Sp(xs);
        else {
            std::fprintf(stderr, "unknown function %s\n", f.c_str());
            return 2;
        }
        std::printf("%.9g\n", static_cast<double>(r));
    }
    return 0;
}
