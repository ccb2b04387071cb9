// Tarvo: integration of single-crystal area-detector numors.
//   Tarvo <code>        (reads <code>.usr; ".usr" is added when absent)
#include <string>
#include <vector>

#include "programs/tarvo/tarvo_setup.h"
#include "runtime/vtlo_program_exit.h"

int main(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return vtlo::Program_Exit_Status(vtlo::Tarvo_Main(args), " => Message Error: ");
}
