// Reads UB matrices (nine numbers a line, row by row) from standard input,
// stores each as the current orientation and prints ierr and the inverse
// (row by row) on one line.
#include <cstdio>
#include <iostream>
#include <string>

#include "foundation/vtlo_globals.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "runtime/vtlo_listread.h"

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        vtlo::Instrm_Mat3 ub{};
        if (!vtlo::List_Read(line, ub[0], ub[1], ub[2]).ok()) {
            std::fprintf(stderr, "bad line: %s\n", line.c_str());
            return 1;
        }
        vtlo::Clear_Error();
        vtlo::Set_Current_Orient(1.0f, ub);
        std::printf("%d", vtlo::Lib_Error.ierr);
        for (const auto& row : vtlo::Current_Orient.ub_inv)
            for (float v : row) std::printf(" %.9g", static_cast<double>(v));
        std::printf("\n");
    }
    return 0;
}
