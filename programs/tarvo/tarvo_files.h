// The stop routines and the output files of a run.
//
// Fatal_Error_Stop writes the error report of the start of a run; with
// stop_now it also ends the run after one console line (read only when
// standard input is a terminal). End_Program ends the run. Both unwind as
// Tarvo_Exit to Tarvo_Main, except TarvoLegacy's stop on the console, which
// ends the process with status 1 in the library's report routine.
//
// Open_File_Ext opens <file_code><ext> in the working folder in one of four
// modes and keeps it in output_files under its extension:
//   "Unknown" creates the file or truncates it; "New" creates it and fails
//   when it exists; "Old" opens an existing file at its start for reading and
//   writing; "Append" opens an existing file at its end. Any other mode text
//   fails. Every open is reported on standard output.
// The run's results (Tarvo_Result_Ext) open or fail as their mode says, but
// are written through a Result_File under a temporary name beside them (an
// appended one starting with a copy of the old lines, its last line
// completed; one made "New" where "Append" found none is appended to as
// well, so that at the commit the run's lines go after those another run
// put there meanwhile) that the end of a run that completes puts in their
// place, all together through the run's Result_Set (Tarvo_Place_Output_Files): until
// then, and after a run that fails, the files of the names are the last
// good run's. A link in a result's place is replaced by the result; a
// device or a pipe there is never replaced, and the run that would fails.
//
// The pixel mask file <file_code>.msk holds one line per detector row, row 1
// first: one blank, then one digit per column.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "programs/tarvo/tarvo_vtlo_mod.h"

namespace vtlo {

// " => Error in: <routine>" (TarvoLegacy: " => Error in Subroutine: ",
// through the library's report routine on standard output) (when given) and " => Message Error: <message>"
// on the unit (standard output when null); with stop_now true the run ends
// with status 1 after the prompt " => Press <enter> to finish ".
void Fatal_Error_Stop(std::string_view message, Tarvo_File* unit = nullptr,
                      std::optional<std::string_view> routine = std::nullopt,
                      std::optional<bool> stop_now = std::nullopt);

// Ends the run with exit status 0: Tarvo writes nothing; TarvoLegacy writes
// an empty line and " => Press <enter> to finish " and reads one console
// line, only when standard input is a terminal.
[[noreturn]] void End_Program();
// Its two steps, for the end of a run that puts its results in place
// between them: the prompt (TarvoLegacy), and the wait for the line.
void End_Program_Prompt();
void End_Program_Wait();

// Opens the file; true on success. A file already open under the extension
// is closed first.
bool Open_File_Ext(std::string_view code, std::string_view ext, std::string_view mode);

// Opens the file in the mode `first`, else in `second` (when not empty),
// for a run that stops when it can open it in neither: true on success,
// reported as Open_File_Ext reports each mode tried. A file it cannot open
// is said in one line, with the system's reason and that none of the run's
// results was put in place ("  -> Cannot Open r.col as Mode: New: No space
// left on device; none of the results of this run was put in place"): the
// mode and reason of the second, unless the second refused only a name
// that exists (New), where they are the first's.
bool Open_File_Ext_Or_Stop(std::string_view code, std::string_view ext, std::string_view first,
                           std::string_view second = {});

// The file of that name opened in a mode as Open_File_Ext opens it (as a
// result when `result`), reported nowhere and kept by the caller; nullptr
// when the mode refuses it or it cannot be made, with why in *why (when
// given): the system's reason, "File exists" for New over an existing name.
std::unique_ptr<Tarvo_File> Open_Tarvo_File(const std::string& name, std::string_view mode, bool result,
                                            std::string* why = nullptr);

// The output set of the set-up: ".ans" (and the banner into it), ".col",
// ".qev", ".lib", ".flg", ".ubm", ".fly", then the mask file read, completed,
// written back and finished. A file that opens in none of its modes ends the
// run with status 1.
void Open_Output_Set();

// The mask file part of the set: pixel_mask (all 0 before) from the open file
// when it existed (rows before the first unreadable line; the others stay 0;
// a name that is no regular file, which may never end, is not read and is
// reported on standard output),
// all 1 when it sums to 0, then the file rewritten from its start and
// finished (a result stays under its temporary name until it is put in
// place). False when the rewrite failed.
bool Read_Write_Pixel_Mask(Tarvo_File& mask, bool existing);

}  // namespace vtlo
