// The two readers of the configuration file <code>.usr: keyword mode (the
// first line reads "TARVO") and fixed-order mode. Both fill the working
// record, already a copy of default_config, never stop on a bad value (the
// field goes back to its value in default_config) and end with Check_Config,
// which reports what makes the run impossible through err_prog.
//
// A value that does not read (a word, a number read in part, no value after
// its keyword; in fixed order a value of a data line that does not read,
// whose line then takes its defaults) is noted in config_not_held for the
// checks to say with what the field takes instead ("MON abc cannot be read
// as a whole number: default 1000 used", "CON 0.3x cannot be read as a real:
// the defaults of data line 1 used"); a distance or a detector's pixels
// that do not read refuse the configuration, as numbers no field holds do.
// A keyword whose word glues it to more by a character no keyword holds and
// gives it no value ("HOR;2.0") is noted the same way ("HOR;2.0 is read as
// HOR without a value: a blank or a tab ends a keyword: default 0.000
// used").
//
// A value that reads as a number but not as its field (1e300 for a 4-byte
// real, a number beyond 32 bits for an integer) is no unreadable value: the
// field takes its default all the same (in fixed order the other values of
// its line are read), and the reader notes it in config_not_held, with the
// text of every value as written in config_written, for the checks to say.
// A real where an integer is due keeps the rule of a value that does not
// read, and is noted too; an interval line of such numbers is passed over.
//
// In keyword mode a line gives its keyword exactly its values (counted
// from the whole line, not from its second word alone): one holding more
// numbers than the keyword takes ("DET 488,5", a decimal comma; "MON 500
// 600") or leaving a value null ("WAV=,1.2", "WAV /"), and a row of UB_ or
// TWI holding more than its three, stops the run through err_prog, before
// the checks, naming the line (Keyword_Values_Note: "DET 488,5 on line 3 of
// r.usr holds more numbers than the one value DET takes: a decimal is
// written with a point"); NEA and the intervals of NUM keep their own
// counts. A keyword given again with other values (a NUM list among them)
// is said in config_twice, the last line taken.
//
// A keyword line is split by the rule of every keyword file
// (Split_Keyword_Line of runtime/vtlo_text.h): the keyword ends at a blank,
// "=", ":" or ",", so "HOR 2.0", "HOR=2.0", "HOR: 2.0" and "HOR, 2.0" are
// one line. The line of NEA and the rows of UB_ and TWI are the next lines
// that are neither blank nor a comment (Is_Comment_Line), as in every block
// of the suite; the intervals of NUM end at a blank line or a comment, as
// they always did. A line after a block (up to the line that ends NUM's)
// that no keyword reads and that is no comment stops the run through
// err_prog, before the checks (Text_Block_Left_Over_Note: "UB_ in r.usr is
// followed by more lines than it counts: line 9, 0.1 0.2 0.3, is no keyword
// (count it, or make it a comment)"), and so does the end of the file or a
// keyword line where a line of NEA, UB_ or TWI is due ("UB_ in r.usr is
// followed by 2 of the 3 lines it counts"). Fixed-order mode passes over
// the lines keyword mode passes over (blank, or "!" or "#" first after the
// blanks) and cuts its data lines as it does (Read_Config_Line).
//
// Lines and words are kept whole. Folder texts get a trailing "/" when they
// end in neither "/" nor "\"; a blank folder stays blank, so that the checks
// derive it from the numor search. A line that a keyword or a fixed-mode
// position needs past the end of the file counts as a blank line.
#pragma once

#include <string>
#include <vector>

#include "programs/tarvo/tarvo_vtlo_mod.h"

namespace vtlo {

// work := the line; skip when it is blank or a comment (Is_Comment_Line of
// runtime/vtlo_text.h: "!" or "#" first after the blanks, the rule of every
// keyword file); else work is cut before its first "!" (or, when it has
// none, before its first "#") and trailing blanks are dropped.
void Read_Config_Line(const std::string& line, std::string& work, bool& skip);

// The readers without the closing checks (the tests compare records).
void Parse_Config_Keywords(const std::vector<std::string>& lines, TARVO_CONFIG_TYPE& cfg);
void Parse_Config_Fixed(const std::vector<std::string>& lines, TARVO_CONFIG_TYPE& cfg);

// The readers: parse, then Check_Config.
void Read_Config_Keywords(const std::vector<std::string>& lines, TARVO_CONFIG_TYPE& cfg);
void Read_Config_Fixed(const std::vector<std::string>& lines, TARVO_CONFIG_TYPE& cfg);

// True when the first line selects keyword mode: leading blanks removed,
// upper-cased, trailing blanks dropped, it is exactly "TARVO".
bool Is_Keyword_Config(const std::vector<std::string>& lines);

// The folder rule: "/" appended when the text is not blank and ends in
// neither "/" nor "\".
std::string End_Folder(std::string folder);

}  // namespace vtlo
