// Banner, fatal stop and warning line of Polvex.
#include "powder/polvex/polvex_messages.h"

#include <cstdlib>
#include <iostream>

#include "foundation/vtlo_strings.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_platform.h"

namespace vtlo {

// Prints Polvex's console texts, taking the message from the shared ERR_MESS or WARN_MESS, which
// the caller fills first; the fatal stop goes through the error message and its CPU-time line.
std::string WARN_MESS;

void WRITE_BANNER(std::ostream& out) {
    const std::string rule = " " + std::string(52, '-');
    out << rule << '\n'
        << std::string(13, ' ') << " Polvex" << '\n'
        << rule << '\n'
        << " " << " Program: polvex, " << "December 2026" << '\n'
        << " " << " Authors: the Vantelo08 developers" << '\n'
        << rule << '\n';
}

// Width 10 with 4 decimals: 12.5 is padded with three blanks to "   12.5000".
std::string Cpu_Time_Line(double elapsed) { return " => Total CPU-time: " + Fmt_F(elapsed, 10, 4) + " seconds"; }

void WRITE_ERROR_MESSAGE(std::ostream& out, double t_ini) {
    const double now = Cpu_Time();
    out << " => Polvex stopped!: " << Trim_Right(ERR_MESS) << '\n' << Cpu_Time_Line(now - t_ini) << '\n';
}

void STOP_PROGRAM(double t_ini) {
    WRITE_ERROR_MESSAGE(std::cout, t_ini);
    std::cout.flush();
    // Exit unwinds no stack, so the callers' locals, such as Polvex_Main's Result_Set, are not
    // destroyed.
    std::exit(1);
}

void WRITE_WARNING_MESSAGE(std::ostream& out) { out << " => Warning!: " << Trim_Right(WARN_MESS) << '\n'; }

}  // namespace vtlo
