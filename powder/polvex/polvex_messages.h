// Polvex's console outputs that belong to no single step: the banner, the
// fatal stop with the CPU time, and a one-line warning. The error text they
// print, ERR_MESS, is declared with the calibration readers that fill it too.
#pragma once

#include <ostream>
#include <string>

#include "powder/polvex/polvex_calibration.h"

namespace vtlo {

// A warning text, printed by WRITE_WARNING_MESSAGE; empty at start.
extern std::string WARN_MESS;

// Six lines: a rule of 52 "-", the program's name, the rule, the version,
// the authors, the rule (each behind one blank).
void WRITE_BANNER(std::ostream& out);

// " => Total CPU-time: " + F10.4 of elapsed + " seconds" (ten asterisks when
// the time does not fit).
std::string Cpu_Time_Line(double elapsed);

// " => Polvex stopped!: " + ERR_MESS without trailing blanks, then the CPU
// time since t_ini.
void WRITE_ERROR_MESSAGE(std::ostream& out, double t_ini);

// The stop lines on standard output, then the end of the process with exit
// status 1 (a stopped run is a failed run).
[[noreturn]] void STOP_PROGRAM(double t_ini);

// " => Warning!: " + WARN_MESS without trailing blanks.
void WRITE_WARNING_MESSAGE(std::ostream& out);

}  // namespace vtlo
