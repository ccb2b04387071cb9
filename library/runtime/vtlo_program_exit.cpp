// The end of a program's run: the exit status and the line of a standard
// output that could not be written (contract in vtlo_program_exit.h).
#include "runtime/vtlo_program_exit.h"

#include <iostream>

#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_result_file.h"

namespace vtlo {

std::string Standard_Output_Failure(bool stopped) {
    const std::string reason = Standard_Output_Reason();
    std::string t = "Error writing standard output";
    if (stopped) return t + Result_Not_Written(reason);
    return reason.empty() ? t : t + ": " + reason;
}

int Program_Exit_Status(int status, std::string_view stop, std::string_view end) {
    const bool stopped = Standard_Output_Failure_Seen();
    if (!Standard_Output_Failed()) return status;
    std::cerr << stop << Standard_Output_Failure(stopped) << end << std::endl;
    return 1;
}

}  // namespace vtlo
