// Job file of Ombrix: the command line and the keyword lines of <name>.vtl
// into the job record, with the instrument, the detector parameters, the
// crystal phases, the detector area, the method, the parameters and switches,
// and the scan list. Failures set Ombrix_Program_Error; warnings go to
// standard output as six blanks and the text. A value that cannot be read
// gives the keyword's warning, and one the run cannot use a warning naming
// the keyword and the value as written (a number no field holds, 1e300 or a
// fraction where a whole number is due, is one the run cannot use, never an
// unreadable one); either way the field keeps what it held (the default or
// an earlier line's value). A line that reads but is not its keyword's
// values, one holding more numbers than the keyword takes ("monitor
// 1000,5", a decimal comma) or leaving a value null ("monitor=,70000",
// "monitor /"), stops the reading with its line ("read_vtl: monitor 1000,5
// on line 7 of run.vtl holds more numbers than the one value monitor takes:
// a decimal is written with a point"). A keyword given on lines of other
// values is said, with the line that stands: the last, the first for area
// and crystal_file. The value keywords, their defaults and their rules are
// one table, Ombrix_Job_Values.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/vtlo_strings.h"
#include "programs/ombrix/ombrix_types.h"

namespace vtlo {

// The job file as read into memory by read_vtl (kept for the run).
extern FILE_TYPE Ombrix_Job_File;

// One value keyword of get_parameters: the values its line gives, the fields
// they set, their default, what the run can use and the wording of the
// warnings. Values are passed as written in a job (overlap 3, held as 9).
struct Ombrix_Job_Value {
    std::string_view keyword;      // as matched, lower case
    std::string_view kinds;        // one letter a value: 'R' a real, 'N' a whole number
    std::array<double, 3> defaults;  // what an empty job holds, as a job writes it
    std::string_view unreadable;   // the warning of a line that does not read
    // Why the run cannot use the values (the warning's text after the
    // keyword and the values as written: " must be positive"), "" when it
    // can. reach: the largest sin(theta)/lambda of the instrument's
    // wavelength, 0 where each scan brings its own.
    std::string (*fault)(const std::array<double, 3>& v, float reach);
    void (*store)(OMBRIX_VTL_TYPE& vtl, const std::array<double, 3>& v);
    std::array<double, 3> (*load)(const OMBRIX_VTL_TYPE& vtl);
    // Values the fault names are stored all the same and say so (a box with
    // a size below 1 is held unset: the run chooses the box), instead of
    // keeping the field's value.
    bool stored_with_fault = false;
};

// The value keywords, in the order get_parameters compares them: dmask,
// fex_b, fex_p, monitor, overlap, srang, strong, test_box, weak_box.
extern const std::array<Ombrix_Job_Value, 9> Ombrix_Job_Values;
// The row of a keyword, or null.
const Ombrix_Job_Value* Ombrix_Job_Value_Of(std::string_view keyword);
// The values as a warning names what a field keeps ("5.0 20 2.0"): reals in
// the shortest form that gives them back, with a decimal point.
std::string Ombrix_Values_Text(const Ombrix_Job_Value& row, const std::array<double, 3>& v);

// The whole reading of the job: args are the command-line arguments after
// the program name. Sets Ombrix_Program_Error on a fatal error, the first
// being a job file that cannot be read ("read_vtl: VTL file <name>.vtl not
// found", "... is a folder", "... is not a regular file"); an empty one
// gives no lines. Messages about what the job file lacks name it.
void read_vtl(const std::vector<std::string>& args, OMBRIX_VTL_TYPE& vtl, OMBRIX_PHASES& phases);

// The steps of read_vtl, each working on Ombrix_Job_File.
void get_vtl_filecod(const std::vector<std::string>& args, OMBRIX_VTL_TYPE& vtl);
void get_instrument(OMBRIX_VTL_TYPE& vtl);
void get_area(OMBRIX_VTL_TYPE& vtl);
void get_method(OMBRIX_VTL_TYPE& vtl);
void get_parameters(OMBRIX_VTL_TYPE& vtl);
void get_user_hkl(OMBRIX_VTL_TYPE& vtl);
// The scans n line and its n scan lines (comments among them passed over,
// Is_Comment_Line; a keyword line ends them): a list shorter than its count
// stops the reading naming the count and the job ("get_scans: Error reading
// numors: scans 3 in run.vtl is followed by 2 scan lines"), also where a
// keyword follows one line short (a scan named like a keyword is quoted),
// and so does a line after the list
// that is no keyword and no comment, before the next keyword line: a scan
// added and not counted ("get_scans: scans 1 in run.vtl is followed by more
// lines than it counts: line 13, sG.nxs, is no keyword (count it, or make it
// a comment)").
void get_scans(OMBRIX_VTL_TYPE& vtl);

// The keyword of a line: its first word (text before the first blank, "=",
// ":" or ",", Split_Keyword_Line of runtime/vtlo_text.h) of a lower-cased
// copy, cut or blank-padded to capacity when nothing follows it (length =
// capacity then). The keyword may stand after blanks, in every line of the
// job; a blank line or a comment (Is_Comment_Line: "!" or "#" first after
// the blanks) gives length -1 and leaves word unchanged. A tab is no separator (the rule of text files has
// made every tab of a job file a blank).
void get_keyword(std::string_view line, std::string& word, int32_t& length, std::size_t capacity);
// The values of a keyword line: what follows its keyword and the keyword's
// separator (Split_Keyword_Line: "monitor 5e4", "monitor=5e4", "monitor:
// 5e4", "monitor, 5e4" all give "5e4").
std::string_view Ombrix_Keyword_Values(std::string_view line);
// True when the keyword of line (capacity given) is exactly kw.
bool keyword_is(std::string_view line, std::string_view kw, std::size_t capacity = 100);
// " (instrument_file=F.instr is read as an unknown word: a blank or a tab
// ends a keyword)" for the first line of the job whose first word is kw
// glued to more (Glued_Keyword_Note), put after what is said of kw missing;
// empty for none.
std::string job_glued_note(std::string_view kw);

}  // namespace vtlo
