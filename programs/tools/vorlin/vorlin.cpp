// Vorlin: the banner of the reciprocal-space reconstruction program (contract
// in vorlin.h).
#include "programs/tools/vorlin/vorlin.h"

#include <cstdlib>
#include <iostream>

#include "foundation/vtlo_strings.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_platform.h"

namespace vtlo {

std::string Vorlin_Message;
std::string Vorlin_Warning;

void Vorlin_Banner(std::ostream& lun) {
    const std::string rule(71, '-');
    lun << rule << '\n'
        << " Vorlin: reciprocal space reconstruction\n"
        << rule << '\n'
        << " Program: vorlin, " << Vorlin_Version << '\n'
        << '\n';
}

// cpu_start must be an earlier reading of Cpu_Time(), since only the difference is printed: 1.5 at
// the start and 3.75 now give 2.2500.
void Vorlin_Stop_Lines(std::ostream& lun, double cpu_start) {
    lun << " => Program stopped!: " << Trim_Right(Vorlin_Message) << '\n'
        << " => Total CPU-time: " << Fmt("(f10.4)", Cpu_Time() - cpu_start) << " seconds\n";
}

// std::exit does not unwind the stack, so destructors of the callers' local objects do not run;
// whatever they must finish has to be done before this call.
void Vorlin_Stop(double cpu_start) {
    Vorlin_Stop_Lines(std::cout, cpu_start);
    std::cout.flush();
    std::exit(1);
}

// Control returns to the caller, unlike Vorlin_Stop, and lun is not flushed here.
void Vorlin_Warn(std::ostream& lun) { lun << " => Warning: " << Trim_Right(Vorlin_Warning) << '\n'; }

int Vorlin_Main() {
    Vorlin_Banner(std::cout);
    return 0;
}

}  // namespace vtlo
