// Brethil: detector efficiencies from a vanadium scan.
//   Brethil <job>
#include <iostream>
#include <string>
#include <vector>

#include "programs/tools/brethil/brethil.h"
#include "runtime/vtlo_program_exit.h"

int main(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return vtlo::Program_Exit_Status(vtlo::Brethil_Main(args, std::cout), " => Brethil: ");
}
