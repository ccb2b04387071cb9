// VTLO_TEXT: the fixed-length text helpers and the one reader of text files,
// shared by both library generations.
//
// Texts follow the fixed-length conventions: trailing blanks are not
// significant, "same length" results keep the exact length of their argument.
// A blank is the space character only; the trims that take a set of
// characters say which. Nothing here touches an error record.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vtlo {

// ---- Fixed-length text helpers ----

// Length without trailing blanks (0 for an empty or all-blank text).
std::size_t Len_Trim(std::string_view text);

// Whether the text is empty or all blanks.
inline bool Is_Blank(std::string_view text) { return Len_Trim(text) == 0; }

// The text without its trailing blanks.
std::string_view Trim_Right(std::string_view text);

// The text without its leading blanks.
std::string_view Trim_Left(std::string_view text);

// The text without its leading and trailing blanks.
std::string_view Trim_Both(std::string_view text);

// The text without its trailing (Trim_Right) or leading (Trim_Left)
// characters of set, for a text padded with more than blanks (tabs, the NULs
// of a C buffer, a carriage return); the blank is trimmed only when set holds
// it. A set with a NUL is given with its length: std::string_view(" \0", 2).
std::string_view Trim_Right(std::string_view text, std::string_view set);
std::string_view Trim_Left(std::string_view text, std::string_view set);

// The text with every blank removed: its other characters, in order.
std::string Without_Blanks(std::string_view text);

// The text with every character of set removed (tabs with the blanks, the
// signs of a number text); the blank is removed only when set holds it.
std::string Without_Blanks(std::string_view text, std::string_view set);

// The shape of a text that is one whole integer, read by both library
// generations: the characters of set at its ends, an optional sign, digits,
// and at most a "/" that ends the text (characters of set may stand before
// it). True for "14", " -5 ", "14/"; false for a blank text, a sign alone and
// a text that holds more ("14 junk", "14,", "1*17", "157.00", "227e0"). On
// true, digits holds the digits (no sign) and negative whether the sign was a
// "-"; both untouched when false. The caller turns the digits into a value
// with its own bound.
bool Whole_Integer_Digits(std::string_view text, std::string_view set, std::string_view& digits, bool& negative);

// Leading blanks moved to the end; the length stays.
std::string Adjust_Left(std::string_view text);

// The text cut or blank-padded to exactly len characters (assignment to a
// text of that length).
std::string Fixed_Text(std::string_view text, std::size_t len);

// The text blank-padded to at least len characters (never cut).
std::string Padded_Text(std::string_view text, std::size_t len);

// Comparison of two texts as if the shorter were padded with blanks, by
// character code (unsigned): <0, 0 or >0.
int Compare_Padded(std::string_view a, std::string_view b);
inline bool Equal_Padded(std::string_view a, std::string_view b) { return Compare_Padded(a, b) == 0; }

// ---- Text files ----
//
// Every text file the programs read as input (jobs, instrument, crystal and
// configuration files, lists, tables) is read by one rule, whichever reader
// opens it: a UTF-8 byte-order mark at the start of the file is passed over,
// and each tab reads as a blank, so that a tab separates keywords, words and
// values wherever a blank does (none of these files gives a tab a meaning of
// its own; the text blocks of a numor do, and numors are read as they stand). Comments and quotes are the readers' own (the readers of job,
// instrument and crystal files take a line whose first character after its
// blanks is "!" or "#" as a comment, inside blocks too).

// Whether a line of a job, instrument or crystal file is a comment: its
// first character after its blanks is "!" or "#" (a blank line is none).
bool Is_Comment_Line(std::string_view line);

// ---- Keyword lines ----
//
// Every keyword file (the programs' jobs, the instrument and crystal files,
// Tarvo's configuration in keyword mode) splits a keyword line by one rule:
// the keyword is the line's first word, after its blanks, ended by a blank
// or by "=", ":" or "," (no keyword holds one of them); its values are the
// rest of the line, past the blanks after the keyword, at most one "=", ":"
// or "," and the blanks after that. So "WAVE 1.1", "WAVE=1.1", "WAVE = 1.1",
// "WAVE: 1.1", "WAVE, 1.1" and "WAVE,1.1" are one line: the keyword WAVE and
// the values "1.1" (a comma separates free-format values, the keyword being
// the first of them). A blank is the space (the rule of text files has made
// every tab one); the keyword keeps its case, the caller matches it.
// What may stand between a keyword and its values, besides blanks: at most
// one of them (the rule above).
inline constexpr std::string_view Keyword_Separators = "=:,";

struct Keyword_Line {
    std::string_view keyword;  // empty for a blank line (or one that begins with a separator)
    std::string_view values;   // from the first character of the first value; empty for none
    bool alone = true;         // nothing followed the keyword: no blank and no separator
};
Keyword_Line Split_Keyword_Line(std::string_view line);

// Whether the first word of line (after its blanks) is keyword, matched in
// any case, glued to more by a character no keyword holds (neither a letter,
// a digit nor '_') that is no separator of the rule above ("=", ":" and ","
// separate a keyword from its values): then that word, which the readers
// take as an unknown one, is named in what is said of the keyword:
// "DIST_DET;400.0 is read as an unknown word: a blank or a tab ends a
// keyword". Empty otherwise.
std::string Glued_Keyword_Note(std::string_view keyword, std::string_view line);
// The same for the first of lines that has it.
std::string Glued_Keyword_Note(std::string_view keyword, const std::vector<std::string>& lines);

// The lines of a block that holds n lines (a scan list): the numbers of the
// first n lines from number first to last that are no comments, in the
// caller's numbering (line(k) gives line k); fewer when the lines end first,
// or when a line is a keyword line of the file (is_keyword true, where the
// caller gives it): a block one line short never takes the keyword after it
// for one of its lines (a scan named "monitor 50000"), and the reader says
// that the count asks more lines than follow it.
std::vector<std::size_t> Text_Block_Lines(std::size_t first, std::size_t last, std::size_t n,
                                          const std::function<std::string_view(std::size_t)>& line,
                                          const std::function<bool(std::string_view)>& is_keyword = {});

// The first line left over after a counted block (a scan list, the rows of
// a phase): from line first to line last, in the caller's numbering, blank
// lines and comments passed over, the first line that is no keyword
// (is_keyword false) before the first that is one. True, with its number in
// at, when there is such a line: the block counts fewer lines than follow
// it. A line after the block's lines that is neither a keyword nor a comment
// belongs to no keyword: the readers refuse it, naming the count and the
// line, rather than drop it unsaid.
bool Text_Block_Left_Over(std::size_t first, std::size_t last,
                          const std::function<std::string_view(std::size_t)>& line,
                          const std::function<bool(std::string_view)>& is_keyword, std::size_t& at);
// What is said of that line: "scans 1 in run.vtl is followed by more lines
// than it counts: line 13, sG.nxs, is no keyword (count it, or make it a
// comment)", count being the counting line as the reader names it (its
// keyword, its count as written, and where the reader names it, its file),
// line_number the line's number in the file and line its text (trimmed).
std::string Text_Block_Left_Over_Note(std::string_view count, std::size_t line_number, std::string_view line);
// The same for a block of a fixed number of rows (a UB matrix of three, the
// rows of an efficiency table as the detector counts them), whose line
// after its rows reads as one more row of it (a line of numbers cannot be a
// keyword): "UBMAT in i.instr takes 3 rows: line 9, 0.1 0.2 0.3, after them
// is no keyword (remove it, or make it a comment)"; the readers find that
// line with Text_Block_Left_Over, a line that does not read as a row
// counting as a keyword there.
std::string Text_Block_Rows_Note(std::string_view block, std::size_t rows, std::size_t line_number,
                                 std::string_view line);

// The rule above applied to a text read from a file: at_file_start says that
// the text begins at the file's first byte (only there is a byte-order mark
// passed over).
void Text_File_Rule(std::string& text, bool at_file_start);

// The one reader of text files: every line of the file, whole, in order,
// without its end-of-line characters ("\n", or "\r\n"), read by the rule
// above (Text_File_Rule); a last line without "\n" counts. False when the file cannot be opened for reading (missing, a
// folder, no permission) or the name is no regular file (a device or a pipe,
// which may never end: nothing is read from it); lines is then empty. Never
// touches Lib_Error.
// With Text_Tabs::Kept the tabs stay as written, for the one format that
// gives a tab a meaning: Ortel's job, whose reflection-source line is a file
// name when a tab stands in its first ten characters (its number lines read
// a tab as a blank themselves).
enum class Text_Tabs { As_Blanks, Kept };
bool Read_Text_Lines(std::string_view path, std::vector<std::string>& lines, Text_Tabs tabs = Text_Tabs::As_Blanks);

// The whole content of a text file, as its bytes, but for a byte-order mark
// at its start, passed over (tabs are kept: a numor's text blocks give them a
// meaning; the readers of job and instrument files apply Text_File_Rule, as
// Read_Text_Lines and List_Stream::Open do). False when the file cannot
// be opened for reading or is no regular file (as above); text is then
// empty. Never touches Lib_Error.
bool Read_Text(std::string_view path, std::string& text);

// The file's bytes exactly as it holds them (a byte-order mark, tabs and
// line ends included), for a copy of it (a backup); the same refusals as
// Read_Text. Never touches Lib_Error.
bool Read_File_Bytes(std::string_view path, std::string& bytes);

// The lines of a file's whole content (its bytes, from its first), read as
// Read_Text_Lines reads the file: the rule above, the end-of-line characters
// left out, a last line without "\n" counted.
std::vector<std::string> Text_Lines_Of(std::string bytes, Text_Tabs tabs = Text_Tabs::As_Blanks);

}  // namespace vtlo
