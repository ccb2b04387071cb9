// Parse_Transformation over the setting texts of standard input ("a-b,a+b,c;
// 1/2,0,0"), one a line, for the Python comparisons. For each line:
//   <ierr>|<message>|m11 .. m33|o1 o2 o3
// the rows m the new basis vectors in a, b, c and o the origin (9
// significant digits, enough to tell every float apart).
#include <array>
#include <cstdio>
#include <iostream>
#include <string>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"
#include "runtime/vtlo_text.h"

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::array<std::array<float, 3>, 3> m{};
        std::array<float, 3> o{};
        vtlo::Clear_Error();
        vtlo::Parse_Transformation(line, vtlo::Mat_View<float>(m), vtlo::Vec_View<float>(o));
        std::string msg(vtlo::Trim_Right(vtlo::Lib_Error.msg));
        std::printf("%d|%s|", vtlo::Lib_Error.ierr, msg.c_str());
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) std::printf("%s%.9g", i + j > 0 ? " " : "", static_cast<double>(m[i][j]));
        std::printf("|%.9g %.9g %.9g\n", static_cast<double>(o[0]), static_cast<double>(o[1]), static_cast<double>(o[2]));
    }
    return 0;
}
