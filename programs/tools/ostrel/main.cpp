// Ostrel: Miller indices of every frame of a scan.
//   Ostrel            (no argument; reads ostrel.inp in the working folder)
#include <iostream>

#include "programs/tools/ostrel/ostrel.h"
#include "runtime/vtlo_program_exit.h"
#include "runtime/vtlo_result_file.h"

int main() {
    // What a killed run left of its results in this folder is put in place
    // before anything is read here (it writes no result of its own); a
    // folder holding such results that this run cannot finish is not
    // written.
    const std::string blocked = vtlo::Result_Folder_Problem(".");
    if (!blocked.empty()) {
        std::cout << " => Ostrel: " << blocked << std::endl;
        return 1;
    }
    return vtlo::Program_Exit_Status(vtlo::Ostrel_Main(std::cout), " => Ostrel: ");
}
