// Ostrel: Miller indices of every frame of a scan.
//   Ostrel            (no argument; reads ostrel.inp in the working folder)
#include <iostream>

#include "programs/tools/ostrel/ostrel.h"

int main() { return vtlo::Ostrel_Main(std::cout); }
