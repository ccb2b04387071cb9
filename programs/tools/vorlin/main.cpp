// Vorlin: banner of the reciprocal-space reconstruction program.
//   Vorlin            (no argument)
#include "programs/tools/vorlin/vorlin.h"
#include "runtime/vtlo_platform.h"

int main() { return vtlo::Program_Exit_Status(vtlo::Vorlin_Main()); }
