// Ombrix: 3D integration of Bragg reflections in 2D detectors.
//   Ombrix <job>[.vtl]
#include <string>
#include <vector>

#include "programs/ombrix/ombrix_run.h"
#include "runtime/vtlo_program_exit.h"

int main(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return vtlo::Program_Exit_Status(vtlo::Ombrix_Main(args), " => Ombrix stopped!: ");
}
