// Tunor's job file and reflection file.
//
// The job file (held in memory as lines) has one keyword a line: the text
// before the line's first blank, upper-cased; values are read list-directed
// from the line, the keyword itself read first. A first pass takes
// GEOMETRY, INSTRUMENT_FILE, OFFSET_X/Y/Z/OME/CHI, WAVE, PHASE (with its
// block of data lines) and REFLECTION_FILE; after the reflection file is
// read, a second pass takes BOXP, CORRMAX, MAXFUN, TOL and VARY. The first
// error ends the parse with its message in Tunor_Error; a value the fit
// cannot use is such an error, named with the value as the line writes it:
//   "Error! TOL <t> must be a number above 0"   (0, negative, NaN, infinite)
//   "Error! WAVE <w> must be a number above 0"
//   "Error! MAXFUN <n> must be at least 1"
#pragma once

#include <string>
#include <vector>

namespace vtlo {

// Parses Tunor_Job_Text into the records, Current_Instrm, the state vector's
// names and codes and Tunor_Cond. Writes " => Parsing input file" (left open)
// and, on success, "        Ok" to the screen and the log, then any
// warnings of the VARY lines.
void Read_Tunor_Input();

// Warnings of the last parse (unknown VARY names, parameters no reflection
// depends on), one line each.
extern std::vector<std::string> Tunor_Parse_Warnings;

// The job left maxfun to its default, 100 x nfree + 100 (no MAXFUN line, or
// only MAXFUN lines without a value).
extern bool Tunor_Maxfun_Default;

}  // namespace vtlo
