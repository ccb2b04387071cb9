// The head of every run's listing: the banner with the detector size, and the
// parameter summary, which says in words how the configuration was
// understood. Both are read by people only.
#pragma once

#include <string>
#include <vector>

#include "programs/tarvo/tarvo_vtlo_mod.h"

namespace vtlo {

// The banner lines (without line ends).
std::vector<std::string> Banner_Lines();

// The banner on the unit (standard output when null).
void Print_Banner(Tarvo_File* unit = nullptr);

// The summary lines of config (without line ends); twin_end (when given)
// receives the index of the first line after the twin block, where the
// ".twn" file is opened. The file is not touched here.
std::vector<std::string> Summary_Lines(std::size_t* twin_end = nullptr);

// The summary, each line to standard output and then to ".ans"; with a twin
// UB it opens ".twn" ("Append", else "New"), ending the run with status 1
// when neither works.
void Print_Summary();

}  // namespace vtlo
