// Tunor's listings: the banner, the detector and geometry line, the
// refinement conditions, the initial state vector, the optimizer header, and
// the per-cycle instrument, phase and reflection tables, each written to the
// stream it is given, in fixed columns. The values the job and the
// instrument give (the conditions, the start values of the state vector, the
// wavelength, offsets, cells and propagation vectors of the per-cycle
// tables) are echoed as given (Fmt_Echo, runtime/vtlo_readback.h: a value
// the field's decimals would lose in exponent form, an integer too wide for
// its field whole); every other value in its field's lossless form, never
// as asterisks.
#pragma once

#include <ostream>
#include <string>

namespace vtlo {

// Nanoseconds of one thread for the row of one reflection in the listing of
// Write_Reflections, on this machine.
inline constexpr double Tunor_Row_Ns = 2500.0;

void write_banner_tunor(std::ostream& out);
void Write_Detector_Geometry(std::ostream& out);
void Write_Conditions(std::ostream& out);
void Write_Initial_State(std::ostream& out);
void Write_LM_Header(std::ostream& out);
void Write_Cycle(std::ostream& out);
void Write_Instrument_Parameters(std::ostream& out);
void Write_Phases(std::ostream& out);
void Write_Reflections(std::ostream& out);

}  // namespace vtlo
