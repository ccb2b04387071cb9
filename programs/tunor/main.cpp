// Tunor: refinement of the wavelength, the detector and angle offsets, and
// the cells and orientations of up to five phases from observed spots.
//   Tunor <job>
#include <iostream>
#include <string>
#include <vector>

#include "programs/tunor/tunor_main.h"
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
        std::cout << " => Tunor stopped!: " << blocked << std::endl;
        return 1;
    }
    return vtlo::Program_Exit_Status(vtlo::Tunor_Main(args), " => Tunor stopped!: ");
}
