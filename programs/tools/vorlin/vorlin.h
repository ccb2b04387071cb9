// Vorlin: the first stage of a reciprocal-space reconstruction program. This
// version prints its banner and ends; it takes no argument and reads and
// writes no file. Its message routines are ready for the stages to come.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace vtlo {

// The program's message and warning texts, set before a message routine is
// called.
extern std::string Vorlin_Message;
extern std::string Vorlin_Warning;

// The version date of the banner (month and year).
inline constexpr std::string_view Vorlin_Version = "December 2026";

// The five banner lines on lun.
void Vorlin_Banner(std::ostream& lun);

// " => Program stopped!: " and the message on one line, then
// " => Total CPU-time: " with the CPU seconds since cpu_start (F10.4) and
// " seconds", on lun.
void Vorlin_Stop_Lines(std::ostream& lun, double cpu_start);
// The same lines on standard output, then the run stops with status 1.
[[noreturn]] void Vorlin_Stop(double cpu_start);
// " => Warning: " and the warning text on lun.
void Vorlin_Warn(std::ostream& lun);

// The run: the banner on standard output; returns the exit status (0).
int Vorlin_Main();

}  // namespace vtlo
