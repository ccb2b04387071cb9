// Corvane: z-correction of detector scans by a mask of row boundaries.
//   Corvane <job>
#include <iostream>
#include <string>
#include <vector>

#include "programs/tools/corvane/corvane.h"
#include "runtime/vtlo_program_exit.h"

int main(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return vtlo::Program_Exit_Status(vtlo::Corvane_Main(args, std::cout));
}
