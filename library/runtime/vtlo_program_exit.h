// The end of a program's run: its exit status, standard output being the
// run's output too. A run whose standard output could not be written ends
// with status 1 and one line on standard error, in the program's own stop
// form, with the system's reason and, where the run stopped before it put
// its results in place, that none of them was:
//   " => Ombrix stopped!: Error writing standard output: No space left on
//   device; none of the results of this run was put in place"
// Nothing here touches Lib_Error.
#pragma once

#include <string>
#include <string_view>

namespace vtlo {

// "Error writing standard output", ": " and the system's reason
// (Standard_Output_Reason, when told), then, with `stopped` (the run stopped
// for it before its results were put in place), "; none of the results of
// this run was put in place" (Result_Not_Written's words). A program that
// says the failure in its own records (a log) says it so.
std::string Standard_Output_Failure(bool stopped);

// The exit status of a program whose run ended with `status`: standard
// output is flushed, and when a write to it failed (Standard_Output_Failed)
// the line stop + Standard_Output_Failure(...) + end goes to standard
// error, the words of a stopped run there when the run asked
// Standard_Output_Failed before its commit and was told so
// (Standard_Output_Failure_Seen), and the status is 1. `stop` and `end`
// are the program's stop form (" => Polvex stopped!: "; Ortel's " !!! " and
// " !!!"). main() returns it.
int Program_Exit_Status(int status, std::string_view stop = " => ", std::string_view end = "");

}  // namespace vtlo
