// Ortel: the program frame. Ortel [job] reads the job file (default
// "PROGRAM_QEV_UB.dat"), writes the listing <job up to its last ".">lpt and
// the scratch file "PROGRAM_QEV_UB.tmp" in the working folder.
//
// Exit status: 0 after an accepted job has been handled to its end; 1 for a
// rejected job, a missing job file, a refused output name (one that would
// overwrite the job file), an end of file or I/O error and every stop.
#pragma once

#include <string>
#include <vector>

#include "programs/ortel/ortel_state.h"

namespace vtlo {

// The banner line of the screen and the listing header.
std::string Ortel_Banner();

// Start-up: scratch file, banner, job file, listing and its header. Returns
// false (after its message) when the run cannot start; status is then 1.
bool Ortel_Start(Ortel_Job& s, const std::vector<std::string>& args, int& status);

int Ortel_Main(const std::vector<std::string>& args);

}  // namespace vtlo
