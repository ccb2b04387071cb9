// Polvex: powder patterns from the first frame of 2D NeXus scans, driven by
// "polvex.vtl" in the working folder.
#include "powder/polvex/polvex_run.h"
#include "runtime/vtlo_program_exit.h"

int main() { return vtlo::Program_Exit_Status(vtlo::Polvex_Main(), " => Polvex stopped!: "); }
