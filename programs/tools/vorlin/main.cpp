// Vorlin: banner of the reciprocal-space reconstruction program.
//   Vorlin            (no argument)
#include "programs/tools/vorlin/vorlin.h"
#include "runtime/vtlo_program_exit.h"
#include "runtime/vtlo_result_file.h"

int main() {
    // a reader of its output that has gone fails the run, as in every program
    vtlo::Guard_Result_Files();
    return vtlo::Program_Exit_Status(vtlo::Vorlin_Main(), " => Program stopped!: ");
}
