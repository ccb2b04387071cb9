// VTLO_TEXT_UTILITIES (older generation): case, packing, string searches,
// the parts of a text around a separator and the free unit; words and
// numbers from text; text files as arrays of lines and keyword search.
//
// Texts are fixed-length: an argument is the text at its declared length
// (trailing blanks included), only the character with code 32 is a blank, and
// positions count from 1. A routine with an "out" text assigns to it, so the
// result is padded or cut to the caller's declared length. The case, search
// and separator routines report no error; the word, number, file and keyword
// routines use the text module's record Legacy_Text_Error (vtlo_messages.h)
// as each says. Legacy_Add_Data_Lines changes the analyser's line counter.
// Files are read through the numbered units (vtlo_units.h). Nothing prints.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/vtlo_arrays.h"
#include "runtime/vtlo_fixed_string.h"

namespace vtlo_legacy {

// A text file held as its lines: the structure-file module reads whole files
// into it (Legacy_Read_File) and the readers of several modules take their
// input from it.
struct FILE_LIST_TYPE {
    int32_t line_count = 0;          // number of lines held
    std::vector<std::string> lines;  // line i is lines[i - 1]; empty when line_count is 0

    // Line i, 1 <= i <= line_count.
    const std::string& line(int32_t i) const { return lines[static_cast<std::size_t>(i - 1)]; }
};

// Inclusion test of the first na texts of a in the first nb of b: false when
// na /= nb or the element lengths differ; true when na <= 0; else true when
// each a(i) equals some b(j). Counts beyond an array's size give false.
bool Legacy_Equal_String_Arrays(const vtlo::Fixed_String_Array& a, int32_t na, const vtlo::Fixed_String_Array& b,
                                int32_t nb);

// Same length as the argument; only A..Z / a..z change, over the trimmed length.
std::string Legacy_Lower_Case(std::string_view text);
std::string Legacy_Upper_Case(std::string_view text);
void Legacy_Lower_Case_In_Place(std::string& text);
void Legacy_Upper_Case_In_Place(std::string& text);
void Legacy_Lower_Case_In_Place(vtlo::Fixed_String& text);
void Legacy_Upper_Case_In_Place(vtlo::Fixed_String& text);

// The non-blank characters in order, blank-padded to the trimmed length.
std::string Legacy_Pack_String(std::string_view text);

// Non-overlapping occurrences of trim(sub) in trim(text); a blank sub gives 0.
int32_t Legacy_Count_Substring(std::string_view text, std::string_view sub);

// Every start of trim(sub) in trim(text), overlapping ones included; pos is
// replaced by the n positions in increasing order. A blank sub finds nothing.
void Legacy_Substring_Positions(std::string_view text, std::string_view sub, std::vector<int32_t>& pos, int32_t& n);

// Positions of the character c in trim(text) outside double-quoted stretches
// (an unclosed quote runs to the end); pos is replaced by the n positions.
void Legacy_Split_Quoted(std::string_view text, char c, std::vector<int32_t>& pos, int32_t& n);

// Of the trimmed length of text: the part before the last occurrence of
// trim(sub), or trim(text) when there is none (or sub is blank).
std::string Legacy_Text_Before_Last(std::string_view text, std::string_view sub);
// Everything after the first character of the last occurrence of trim(sep),
// or the whole text when there is none (or sep is blank).
void Legacy_Text_After_Last(std::string_view text, std::string_view sep, vtlo::Fixed_String& out);
// The text before its last "/" or "\" (the separator left out), or the whole
// text when it has none.
void Legacy_Path_Directory(std::string_view text, vtlo::Fixed_String& out);
// From the last "." on (without it when keep_dot is false); blank when the
// text has no ".".
void Legacy_File_Extension(std::string_view text, vtlo::Fixed_String& out, std::optional<bool> keep_dot = std::nullopt);

// The first unit of 7..499 with no file connected, -1 when all are.
void Legacy_Get_Free_Unit(int32_t& unit);
// Adds n to Legacy_Data_Line_Number (saturating at the 32-bit limits).
void Legacy_Add_Data_Lines(int32_t n);

// --- Words and numbers -------------------------------------------------------
// The routines below that can fail clear the text module's error record
// (Legacy_Text_Error, vtlo_messages.h) on entry where they say so and set it
// with their message.

// Takes the first blank-separated word off the line (which is shifted left,
// its rest left-aligned). The word is assigned to *word (cut or padded),
// *word_len is its full length, *rest_len the trimmed length of the rest. A
// blank line gives lengths 0 and a blank word. Never fails.
void Legacy_Cut_Word(vtlo::Fixed_String& line, int32_t* rest_len = nullptr, vtlo::Fixed_String* word = nullptr,
                     int32_t* word_len = nullptr);

// The words of the line into words(1..count); a text between double quotes
// is one word (leading blanks kept, an empty one ends the list). Clears the
// error record; "Non balanced quotes!" for an unclosed quote, "Dimension of
// DIRE exceeded" (count one above the capacity) for more words than room.
void Legacy_Get_Words(std::string_view line, vtlo::Fixed_String_Array& words, int32_t& count);

// An array with room for every word Legacy_Get_Words finds in the line, each
// whole: as many elements as it has words (at least one), each as long as
// the longest (at least one character). Only a line that would need more
// than 64 Mi characters so (many words beside one very long quoted word)
// has its longest words cut, to no fewer than 20 characters.
vtlo::Fixed_String_Array Legacy_Word_Room(std::string_view line);

// Every word of the line as a number: values(k) and its integer part
// integers(k) (fraction and exponent ignored; saturating). Clears the error
// record and both arrays. A word of characters other than digits, ".", "-",
// "E" (either case) and a "+" after the first "E": "The variable cannot be
// computed as a number in GETNUM "; a misplaced character: "Limits of digit
// variable exceeded in GETNUM". Numbers before a failing word are kept. At
// most as many numbers as both arrays hold are stored; later words are not
// read and no error is set.
void GETNUM(std::string_view line, vtlo::Vec_View<float> values, vtlo::Vec_View<int32_t> integers, int32_t& count);

// Whether the whole text, blanks at its ends aside, is one integer: digits
// after an optional sign, and at most a "/" after them that ends the list
// ("14", " -5 ", "14/"); "14 junk", "14,", "1*17", "157.00", "227e0" and a
// blank text are not. The value in value, held within +-10^9 (a longer
// number keeps that bound and its sign, so it stays out of any range the
// callers accept); value untouched when false.
bool Legacy_Whole_Integer(std::string_view text, int32_t& value);

// Values written with their uncertainty in brackets (1.234(5) -> 1.234 and
// 0.005) into values(k) and sigmas(k); the line ends at its first "!", or
// else at its first "#". Clears the error record and both arrays. Errors:
// "Blank line", "Wrong format using Standard values" (brackets out of order,
// or ")" without "("), "Bad format" (a part that is not one number). Pairs
// before an error are kept; at most as many as both arrays hold are stored.
void Legacy_Get_Num_Std(std::string_view line, vtlo::Vec_View<float> values, vtlo::Vec_View<float> sigmas,
                        int32_t& count);

// --- Files as lines and keyword search ---------------------------------------
// Files are read through the numbered units (first free unit of 7..499). A
// file already connected to a unit is rewound and read there, and left open.

// n := the number of lines of the file, or of those before the first line
// (left-aligned) whose start equals the trimmed stop text, letters compared
// in upper case (only the first 256 characters of a line take part). A
// missing file, a name that is no regular file (a device or a pipe, which
// may never end), or no free unit, gives 0 without an error.
void Legacy_Read_File_Lines(std::string_view filename, int32_t& n,
                            std::optional<std::string_view> stop = std::nullopt);

// lines(1..n) := the file's first n lines, each cut or padded to the array's
// element length (n is cut to the array's size). Clears the error record.
// A missing file: "The file" + name + " does not exist ", array untouched.
// A file with fewer lines than n: the rest blank and "The file" + name +
// " has fewer lines than asked ". No free unit or a read error: "The file" +
// name + " could not be read ".
void Legacy_Read_File_Lines_Checked(std::string_view filename, const int32_t& n, vtlo::Fixed_String_Array& lines);
// The same with each line kept whole, as read: lines is replaced by the
// first n lines (line i is lines[i - 1]), fewer when the file is shorter.
void Legacy_Read_File_Lines_Checked(std::string_view filename, const int32_t& n, std::vector<std::string>& lines);

// The keyword readers search lines(first .. min(last, size)) (first below 1
// counts as 1) for the keyword, lower case and at its full length (trailing
// blanks must match), in each left-aligned line turned into lower case;
// blank lines and lines starting with "!" or with the comment character
// (the first character of comment, a blank when absent) are skipped. On the
// first hit the rest is the line from the keyword on without its first word.
// first becomes the line's index on a hit (as each routine says).

// text := the rest as written (blank without a hit); first always moves.
void Legacy_Read_Key_StrVal(const vtlo::Fixed_String_Array& lines, int32_t& first, const int32_t& last,
                            std::string_view keyword, vtlo::Fixed_String& text,
                            std::optional<std::string_view> comment = std::nullopt);
// As Legacy_Read_Key_StrVal; with the numbers, GETNUM reads a non-blank rest
// into them (both zero again when it finds no number).
void Legacy_Read_Key_Str(const vtlo::Fixed_String_Array& lines, int32_t& first, const int32_t& last,
                         std::string_view keyword, vtlo::Fixed_String& text,
                         std::optional<std::string_view> comment = std::nullopt);
void Legacy_Read_Key_Str(const vtlo::Fixed_String_Array& lines, int32_t& first, const int32_t& last,
                         std::string_view keyword, vtlo::Fixed_String& text, vtlo::Vec_View<float> values,
                         vtlo::Vec_View<int32_t> integers, int32_t& count,
                         std::optional<std::string_view> comment = std::nullopt);
// GETNUM of the lower-case rest; *rest receives it. first moves only when
// GETNUM left the error flag false.
void Legacy_Read_Key_Value(const vtlo::Fixed_String_Array& lines, int32_t& first, const int32_t& last,
                           std::string_view keyword, vtlo::Vec_View<float> values, vtlo::Vec_View<int32_t> integers,
                           int32_t& count, std::optional<std::string_view> comment = std::nullopt,
                           vtlo::Fixed_String* rest = nullptr);
// Legacy_Get_Num_Std of the lower-case rest; first moves only without error.
void Legacy_Get_Num_Std_Array(const vtlo::Fixed_String_Array& lines, int32_t& first, const int32_t& last,
                              std::string_view keyword, vtlo::Vec_View<float> values, vtlo::Vec_View<float> sigmas,
                              int32_t& count, std::optional<std::string_view> comment = std::nullopt);

// Every occurrence of old (at its declared length) in text replaced by new,
// the result cut or padded to text's length; warning blank, or a warning
// line when a piece between occurrences had to be cut at 1024 characters.
// When new contains old, the string is split at the occurrences of the
// trimmed old (left to right, without overlap) and joined with new, each
// piece without its trailing blanks. A blank old text changes nothing.
void Legacy_Substitute_Text(vtlo::Fixed_String& text, std::string_view old_text, std::string_view new_text,
                            vtlo::Fixed_String& warning);

// --- Fractions and vectors as text ---------------------------------------------
// x as an integer ("+1", "0", "-2"), as the first fraction i/j (i = 1..24
// outer, j = 2..24 inner) within Legacy_Tolerance of |x| ("+1/2", "-2/3"),
// or in F9.4 after "+" (F10.4 when negative), packed; a value too large
// shows asterisks ("+***"). A NaN is written as the fixed field writes it.
void Legacy_Fraction_String(const float& x, vtlo::Fixed_String& text);
// The same with one-digit fractions (1..9 over 2..9), integers in I2 after
// "+" (I3), other values in F7.3 after "+" (F8.4 when negative).
void Legacy_Short_Fraction_String(const float& x, vtlo::Fixed_String& text);
// "(x,y,z)" from the short fraction texts (8-character fields), without "+".
void Legacy_Vector_String(vtlo::Vec_View<const float> v, vtlo::Fixed_String& text);
// "(x,y,z)" from the fraction texts (10-character fields), without "+".
void Legacy_Signed_Fraction_String(vtlo::Vec_View<const float> v, vtlo::Fixed_String& text);
// A 40-character text with x in its first w columns (w taken within 3..40):
// "NaN" or "INF" right-justified, an exponent field when the value is too
// large, otherwise a fixed field keeping one spare column.
std::string Legacy_Real_String(const float& x, const int32_t& w);

// --- Free-format data lines ----------------------------------------------------
// Field letters, one per field (either case): "I" an integer, "F" a real,
// "1".."9" a text of at most 1..9 characters, "A".."E" one of at most 10..14.
// A field kind is -1 for "I", -2 for "F", else the character code of the
// text width's digit ('0' + width).
//
// Legacy_FindFMT_Code (vtlo_messages.h) after a call: 0 no error, -1 end of the data file,
// -100 - s a failed read with unit status s, 1 blank field letters, 3 a point
// in an integer field, 4 a doubled point, sign or exponent letter, 5 an
// exponent letter in an integer field, 6 a field letter outside the set,
// 7 another character in a number field, 8 a field without a character,
// 9 a format text too short, 10 a missing separator, 11 an exponent letter
// without mantissa or after a sign, 12 a sign followed by a blank.

// Analyses the next data line and builds the format that reads its fields
// ("(i2,f5.0,tr1,a3)"; widths written with all their digits). With unit >= 1
// the line is read from the unit: shifted left, with comment_cut and a last
// letter "F" or "I" cut before a "#" and then a "!" not in its first column,
// echoed to echo_unit when positive; blank lines and lines beginning with "!"
// or "#" are skipped and counted in Legacy_Data_Line_Number (which also goes
// up once per call). At end of file: code -1 and the buffer line " => Non
// FATAL End of file !,  logical unit: " with the unit. Otherwise the given
// line is analysed. On a fault the format holds the descriptors built so far
// without its closing bracket, and the message buffer (five lines at most)
// receives the fault, the line, a caret under the column and " => Please
// check your input file at line: " with the line number (an empty number
// field gives code 8 without these lines). When the line ends before the
// last fields, they are appended as one-column fields.
void Legacy_Read_Numbers_Checked(int32_t unit, vtlo::Fixed_String& line, std::string_view field_letters,
                                 vtlo::Fixed_String& format, std::optional<int32_t> echo_unit = std::nullopt,
                                 bool comment_cut = false);
// Buffer lines 1..3 for the current code: the fault, the quoted line and a
// caret under the column (no caret for a column below 1).
void FindFMT(std::string_view line, int32_t column);
// The analyser's steps. Appends one descriptor and its comma after position
// pos of the format (code 9 when it does not fit); count is a number field's
// width or a text field's skip count.
void Legacy_Add_Format_Field(int32_t kind, int32_t count, int32_t& pos, vtlo::Fixed_String& format);
// Steps index to the next of the count letters and gives its kind (code 6
// and kind 0 for a letter outside the set).
void Legacy_Next_Field_Kind(int32_t& kind, std::string_view letters, int32_t& index, int32_t count);
// Scans a text field after the column: its separator, the blanks skipped
// (skip) and up to its width of characters; kind becomes that of the count
// taken. Nothing happens when the column is at or past n.
void Legacy_Scan_Text_Field(int32_t& kind, std::string& line, int32_t n, int32_t& column, int32_t& skip);
// Scans a number field after the column (a tab opening it becomes a blank
// in the line); width is its column count, the column its last character,
// or the offending character on a fault.
void Legacy_Scan_Number_Field(int32_t kind, std::string& line, int32_t n, int32_t& column, int32_t& width);

// --- Matrices in axis letters and settings -----------------------------------
// Component i of a text such as "a-b,a+b,c" or "-y,x-y,z" is row i of a 3x3
// matrix; the three letters (compared exactly) name columns 1, 2 and 3. Terms
// without a letter (translations) are skipped, but not in a setting's basis,
// which refuses them. Failures set the text module's
// error record (Legacy_Text_Error) with the messages below; nothing stops.
using Axis_Letters = std::array<char, 3>;

// One coefficient or origin component, read whole: blank or "+" gives 1,
// "-" gives -1, "p/q" of two integers is p over q (divided as read, then held
// in single precision), else a decimal (sign, digits with an optional point,
// an optional exponent of E or D). Anything
// else ("1/4 1/4", "1/2/2", "1 2", "1.5/2", "1.0+2", "nan", "inf", a value
// beyond single precision) gives 0 and " The provided symbol is illegal: "
// with the piece that failed: the numerator or the denominator (a zero one
// included) of a fraction, else the text. Sets the record on failure, never
// clears it.
void Legacy_Read_Fraction(std::string_view text, float& value);
// One component into row(1..3) (set to zero first): terms split at the signs
// outside double quotes (an exponent's sign excepted: 1e-3x is 0.001x), at
// most three of them ("x-y", "-x/2+z", "2x/3"); blanks between the pieces of
// a term are passed over. A letter found in two terms, or more than three
// terms: the illegal-symbol message with the component; digits after the
// letter ("2x1") or across a blank ("1 2x"): with the term. Sets the record
// on failure, never clears it.
void Legacy_Read_Op_Component(std::string_view text, vtlo::Vec_View<float> row, const Axis_Letters& letters);
// The three comma-separated components (first and last comma) into the rows
// of m; all three are read even after a failure. Clears the record on entry.
void Legacy_Get_Mat_From_Symb(std::string_view text, vtlo::Mat_View<float> m, const Axis_Letters& letters);
// The matrix as such a text ("x,y,z", "x-y,x/2+y/2,2x/3-z"); a coefficient
// that is no fraction up to 24ths stands as a decimal before its letter.
// Leaves the record untouched.
void Legacy_Get_Symb_From_Mat(vtlo::Mat_View<const float> m, vtlo::Fixed_String& text, const Axis_Letters& letters);
// A setting "a,b,c;1/2,0,0" (either part first, brackets and case ignored):
// the matrix and the origin. The descriptor holds the three letters and the
// separator (default "abc;"). Clears the record on entry; messages " No
// appropriate separator (;) is present in the input string:<text>", " Bad
// matrix setting...: ", " Bad origin setting...: " (not two commas) and
// " Bad origing setting...: <message> :: <origin text>"; a text holding a
// '*' is refused first, the matrix and origin left as they were: " => Wrong
// setting! A '*' is no part of a setting: <text>"; a basis term is one number
// read whole times one axis letter, or the setting is refused naming the
// term, the matrix and origin left as they were: " => Wrong setting! The
// basis term <term> <why>: <text>", why "has no axis letter a, b or c (an
// origin shift follows the ';')" (a component that is a lone 0 is a zero
// row), "has digits after its axis letter", "holds an exponent (a
// coefficient is an integer, a fraction or a decimal)", "has digits across
// a blank", "holds a number of 16777216 or more in size, which single
// precision cannot hold" (a side of a fraction), or " => Wrong setting! The
// basis vector <vector> has a sign with no term after it: <text>"; a
// coefficient of 2^24 or more in size (which single precision holds
// rounded) is refused once the matrix is read, the origin left as it was,
// with the line of Legacy_Setting_Coefficient_Message.
void Legacy_Read_Setting(std::string_view text, vtlo::Mat_View<float> m, vtlo::Vec_View<float> origin,
                         std::optional<std::string_view> descriptor = std::nullopt);
// The size from which single precision no longer holds every integer, and
// the refusal of a setting with a coefficient of that size or more, the
// setting named last (trimmed): " => Wrong setting! A coefficient of
// 16777216 or more in size, which single precision cannot hold: <setting>".
// The setting reader and both older setting changes give this line.
inline constexpr float Legacy_Setting_Coefficient_Limit = 16777216.0f;
std::string Legacy_Setting_Coefficient_Message(std::string_view setting);
// A matrix (rows: the new basis vectors in a, b, c) and an origin as the
// setting text Legacy_Read_Setting reads back to the same values, every
// number whole: "a,-4333a+b,c;3/10,0,1/3". An integer is written with all
// its digits, a fraction p/q (q up to 1000) where p over q in single
// precision is the value, else the shortest decimal without an exponent
// that reads back as the value; a matrix without "a" (singular) is written
// after its origin, as the reader then takes it. Used to name a setting
// given as numbers.
std::string Legacy_Setting_Text(vtlo::Mat_View<const float> m, vtlo::Vec_View<const float> origin);

// --- Values with uncertainties, format widths -----------------------------------
// The value and its uncertainty as "1.2346(12)": decimals from the
// uncertainty (two bracket digits when its leading digit is 1), one blank in
// front unless the text starts with "-", cut or padded to text's length. An
// uncertainty below 1.0E-8 (or not finite) gives the value alone in eight
// columns; a negative one the error "A negative standard deviation was
// passed on SetNum_Std procedure!" and a blank text. A value wider than its
// field is written in the width it needs, never as asterisks. The error
// record is not cleared on entry.
void SetNum_Std(const float& value, const float& sigma, vtlo::Fixed_String& text);
// The columns of a number format such as "(2X,3F10.4,I5)" (37); a field
// without F, I, G, E or X, or a sum of 0, gives 0 and the error "Illegal
// format string passed to subroutine:  NumCol_from_NumFmt".
void NumCol_from_NumFmt(std::string_view format, int32_t& columns);

}  // namespace vtlo_legacy
