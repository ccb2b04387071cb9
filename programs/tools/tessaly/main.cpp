// Tessaly: merging of scans onto a virtual detector.
//   Tessaly    (reads "tessaly.vtl" in the working folder)
#include <iostream>

#include "programs/tools/tessaly/tessaly.h"
#include "runtime/vtlo_program_exit.h"

int main() {
    return vtlo::Program_Exit_Status(vtlo::Tessaly_Main(std::cout), "     => Tessaly stopped!: ");
}
