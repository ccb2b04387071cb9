// Soltren: peak search and peak lists of area-detector scans.
//   Soltren <job>
#include <iostream>
#include <string>
#include <vector>

#include "programs/tools/soltren/soltren.h"
#include "runtime/vtlo_program_exit.h"

int main(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return vtlo::Program_Exit_Status(vtlo::Soltren_Main(args, std::cout), " => Fatal error: ");
}
