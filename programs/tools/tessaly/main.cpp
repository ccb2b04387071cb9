// Tessaly: merging of scans onto a virtual detector.
//   Tessaly    (reads "tessaly.vtl" in the working folder)
#include <iostream>

#include "programs/tools/tessaly/tessaly.h"

int main() { return vtlo::Tessaly_Main(std::cout); }
