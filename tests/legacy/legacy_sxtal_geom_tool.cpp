// Drives the older diffractometer geometry module for the Python tests. Each
// line of standard input is one command; its output ends with a line "end".
// Matrices are given and printed row by row, reals with 9 significant digits.
//
//   cell u11..u33 [list FILE] [nodirect] [norecip]
//       Cell_From_UB_Matrix; "list FILE" opens FILE on a unit for the
//       listing; prints "direct ..." and "recip ..." for the outputs asked.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "vtlo_diffractometer_geometry.h"
#include "vtlo_units.h"

using namespace vtlo_legacy;

namespace {

void Put(const char* key, const float* v, int n) {
    std::printf("%s", key);
    for (int k = 0; k < n; ++k) std::printf(" %.9g", static_cast<double>(v[k]));
    std::printf("\n");
}

Sxtal_Mat3 Read_Mat(std::istringstream& in) {
    Sxtal_Mat3 m;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) in >> m(i, j);
    return m;
}

void Cell(std::istringstream& in) {
    const Sxtal_Mat3 ub = Read_Mat(in);
    std::optional<int32_t> unit;
    bool want_direct = true, want_recip = true;
    std::string word;
    while (in >> word) {
        if (word == "list") {
            std::string file;
            in >> file;
            int32_t u = 0;
            if (vtlo::Open_Free_Unit(file, vtlo::Unit_Action::Overwrite, u).iostat != 0) {
                std::printf("open failed\n");
                return;
            }
            unit = u;
        } else if (word == "nodirect") {
            want_direct = false;
        } else if (word == "norecip") {
            want_recip = false;
        }
    }
    Sxtal_Cell6 d{}, r{};
    Cell_From_UB_Matrix(ub, unit, want_direct ? &d : nullptr, want_recip ? &r : nullptr);
    if (unit) vtlo::Close_Unit(*unit);
    if (want_direct) Put("direct", d.data(), 6);
    if (want_recip) Put("recip", r.data(), 6);
}

}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string cmd;
        in >> cmd;
        if (cmd == "cell") Cell(in);
        else std::printf("unknown command %s\n", cmd.c_str());
        std::printf("end\n");
        std::fflush(stdout);
    }
    return 0;
}
