// Vorlin: banner of the reciprocal-space reconstruction program.
//   Vorlin            (no argument)
#include "programs/tools/vorlin/vorlin.h"

int main() { return vtlo::Vorlin_Main(); }
