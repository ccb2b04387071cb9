// Vorlin: banner of the reciprocal-space reconstruction program.
//   Vorlin            (no argument)
#include "vorlin.h"

int main() { return vtlo::Vorlin_Main(); }
