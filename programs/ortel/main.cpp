// Ortel: refinement of a crystal's UB matrix, and on request the wavelength,
// the cell and the diffractometer's zero offsets, from observed reflections.
//   Ortel [job]        (default job file PROGRAM_QEV_UB.dat)
#include <iostream>
#include <string>
#include <vector>

#include "programs/ortel/ortel_run.h"
#include "runtime/vtlo_program_exit.h"
#include "runtime/vtlo_result_file.h"

int main(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    // What a killed run left of its results in this folder is put in place
    // before anything is read here (it writes no set of its own); a folder
    // holding such results that this run cannot finish is not written.
    const std::string blocked = vtlo::Result_Folder_Problem(".");
    if (!blocked.empty()) {
        std::cout << " !!! " << blocked << " !!!" << std::endl;
        return 1;
    }
    return vtlo::Program_Exit_Status(vtlo::Ortel_Main(args), " !!! ", " !!!");
}
