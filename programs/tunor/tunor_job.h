// Tunor's job file and reflection file.
//
// The job file (held in memory as lines) has one keyword a line, indented
// or not: the text before the first blank, "=", ":" or "," after the line's
// leading blanks (Split_Keyword_Line of runtime/vtlo_text.h), upper-cased; values are read
// list-directed from the rest of the line after the keyword and its
// separator ("TOL 1e-6", "TOL=1e-6", "TOL: 1e-6", "TOL, 1e-6"). A first pass
// takes
// GEOMETRY, INSTRUMENT_FILE, OFFSET_X/Y/Z/OME/CHI, WAVE, PHASE (with its
// block of data lines) and REFLECTION_FILE; after the reflection file is
// read, a second pass takes BOXP, CORRMAX, MAXFUN, TOL and VARY. The first
// error ends the parse with its message in Tunor_Error; a value the fit
// cannot use is such an error, named with the value as the line writes it:
//   "Error! TOL <t> must be a number above 0"   (0, negative, NaN, infinite)
//   "Error! WAVE <w> must be a number above 0"
//   "Error! OFFSET_X <x> must be a number"      (also Y, Z, OME, CHI)
//   "Error! MAXFUN <n> must be at least 1"
//   "Error! BOXP <b> must be a number not below 0"
//   "Error! CORRMAX <c> must be from 0 to 100"
// and so is a number its item cannot hold, which is no unreadable value:
//   "Error! TOL 1e300 is beyond the largest real, 3.4E+38"
//   "Error! CORRMAX 1.5 must be a whole number"
// while a value that does not read is named as written after its message:
//   "Error while reading wavelength: WAVE 1.2A cannot be read as a real"
//   "Error reading parameter TOL: TOL abc cannot be read as a real"
// and a line that reads but is not the values it gives (a keyword's, the
// PHASE counts, a line of a phase block), one holding more numbers than it
// takes or leaving a value null (Keyword_Values_Note):
//   "Error! WAVE 1,2 on line 9 of job.vtl holds more numbers than the one
//    value WAVE takes: a decimal is written with a point"
//   "Error! WAVE / on line 9 of job.vtl leaves the value of WAVE empty: a
//    "/" ends the values"
// A keyword of a value (or a file, or GEOMETRY) given again with another
// is said among the parse's warnings, the last line taken.
// A phase needs a twin domain ("Error! Number of twins for phase 1 is 0,
// below 1") and no negative count of k-vectors; a line of its block holding
// a number a real cannot hold is named after the block's read message
// ("Error while reading cell parameters for phase 1: 1e300 is beyond the
// largest real, 3.4E+38"); the end of the job or a keyword line where a
// line of the block is due names the count ("Error reading UB matrix for
// twin 1 of phase 1: PHASE 1 1 T in job.vtl is followed by 3 of the 5
// lines it counts"), and so does a line after the block that is no
// keyword ("Error! PHASE 0 1 T in job.vtl is followed by more lines than it
// counts: line 9, 0.1 0.2 0.3, is no keyword (count it, or make it a
// comment)"). A keyword the job misses names a line where it is glued to
// its value by another character (Glued_Keyword_Note: "Error! Instrument was
// not given in job.vtl (INSTRUMENT_FILE;inst.txt is read as an unknown word:
// a blank or a tab ends a keyword)"); a keyword of a value so glued (WAVE,
// the offsets, BOXP, CORRMAX, MAXFUN, TOL, VARY), which would leave its
// default or its parameter unrefined unsaid, stops the parse at its line
// ("Error! TOL;1e-6 is read as an unknown word: a blank or a tab ends a
// keyword"). A reflection's observed x, z and angles are
// numbers ("Error while reading reflection file <f> at line    3: nan must
// be a number"), and a reflection file that ends inside a record is
// refused ("... at line    3: the file ends inside this record, after 2 of
// its 8 values") rather than fitted on the records before it.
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
