// Tunor's listings: the banner, the detector and geometry line, the
// refinement conditions, the initial state vector, the optimizer header, and
// the per-cycle instrument, phase and reflection tables, each written to the
// stream it is given, in fixed columns.
#pragma once

#include <ostream>
#include <string>

namespace vtlo {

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
