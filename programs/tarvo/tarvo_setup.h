// The start of a Tarvo run: the command line, the configuration file in
// either mode and its checks, the pixel arrays, the output files with the
// pixel mask, the detector efficiencies, the banner and the summary.
#pragma once

#include <string>
#include <vector>

namespace vtlo {

// The file code of a command-line argument: its base name (after the last
// "/" or "\") cut before its first ".".
std::string Config_File_Code(const std::string& argument);

// The configuration file of an argument: the argument itself when it holds
// ".usr" (case counts), else the argument with ".usr" appended.
std::string Config_File_Name(const std::string& argument);

// Prepares the run from the first of the arguments (the program's command
// line without the program name). Returns only when every step succeeded (a
// failure of the efficiency file apart); otherwise the report is written and
// Tarvo_Exit{1} unwinds to the caller.
void Tarvo_Setup(const std::vector<std::string>& args);

// The program: the set-up, then the run; the exit status. The run's results
// are put in place, together, only when it is 0 (Tarvo_Place_Output_Files):
// it is 1 also when a write to standard output failed.
int Tarvo_Main(const std::vector<std::string>& args);

}  // namespace vtlo
