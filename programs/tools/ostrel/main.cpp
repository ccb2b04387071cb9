// Ostrel: Miller indices of every frame of a scan.
//   Ostrel            (no argument; reads ostrel.inp in the working folder)
#include <iostream>

#include "programs/tools/ostrel/ostrel.h"
#include "runtime/vtlo_platform.h"

int main() { return vtlo::Program_Exit_Status(vtlo::Ostrel_Main(std::cout)); }
