// The run of Tunor: the job name and the job file, the log, the stop with
// the CPU time, the order of the steps from parsing to the fit, and the
// final block with the fit's result.
//
//   Tunor <job>        the log is <job without its extension>.log, beside it
//
// Exit status 1 after a stop on an error (a fit that cannot run, for want of
// a parameter to refine or of observations, among them, and a log that
// cannot be written whole: a full disk, a file-size limit, which ends no
// run without a word), 0 for a run whose fit ran (whatever its verdict).
#pragma once

#include <string>
#include <vector>

namespace vtlo {

// The job name from the argument: the extension is cut from the base name
// only ("../data/job" stays whole, "run.1.vtl" gives "run.1", ".vtl" gives "").
std::string Tunor_Job_Name(const std::string& arg);
// Reads the job file named by args[0]; the job name into job_name.
void Get_Tunor_Job(const std::vector<std::string>& args, std::string& job_name);
// Creates <job_name>.log (replacing an old one); false when it cannot.
bool Open_Tunor_Log(const std::string& job_name);
// The stop lines and the CPU time; closes the log; returns the exit status.
int Stop_Tunor();
// The final block: verdict, chi2, singular warning, parameters with their
// deviations and codes, unreachable reflections, a refused trial cell.
void Write_Final_Block(std::ostream& out, const std::string& info_text, float chi2);

// Why LM_DIF gave its improper-input text info_text: no parameter to refine
// (none varied, or none of those varied determined by the data, named), or
// the text itself (fewer observations than refined parameters).
std::string Fit_Not_Run_Reason(const std::string& info_text);

// The whole run; args are the command-line arguments after the program name.
int Tunor_Main(const std::vector<std::string>& args);

}  // namespace vtlo
