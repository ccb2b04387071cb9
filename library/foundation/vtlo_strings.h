// VTLO_STRINGS: text utilities, text files held in memory, and the number and
// symbol texts.
//
// Texts follow the library's fixed-length conventions: trailing blanks are
// not significant, "same length" results keep the exact length of their
// argument, positions are 1-based and 0 means "not found". A blank is the
// space character only, unless a routine says otherwise. Texts stored in
// records and word arrays are held without their trailing padding.
//
// Only Get_Words and the file readers touch Lib_Error, and none of them clears
// it on entry: a successful call leaves an earlier error in place, so a caller
// that tests Lib_Error.ierr afterwards clears it before the call.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/vtlo_arrays.h"
#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_text.h"

namespace vtlo {

// ---- String utilities ----

// Same length as the argument; a..z become A..Z, nothing else changes.
std::string Upper_Case(std::string_view text);

// Same length as the argument; A..Z become a..z, nothing else changes.
std::string Lower_Case(std::string_view text);

// The non-blank characters in order, blank-padded to the argument's trimmed
// length.
std::string Pack_String(std::string_view text);

// Non-overlapping occurrences of the trimmed substring in the trimmed text,
// counted from the left. A blank substring gives 0.
int32_t Count_Substring(std::string_view text, std::string_view substr);

// Every start position (overlapping ones included) of the trimmed substring in
// the trimmed line. Every element of pos already there is set to 0 first; pos
// grows when it has no room for a position, so nothing found is lost. A blank
// substring finds nothing.
void Get_Substring_Pos(std::string_view line, std::string_view substr, std::vector<int32_t>& pos,
                       int32_t& count);

// Positions of the character car in the trimmed line outside double-quoted
// stretches (an unclosed quote runs to the end of the line). pos as above.
void Get_Separator_Pos(std::string_view line, char car, std::vector<int32_t>& pos, int32_t& ncar);

// The words of the line into dire, whose size is the number of words it can
// hold: tabs (and sep, when given) count as blanks; a word opening with a
// double quote runs to the next double quote, without the quotes. Each word
// is stored left-adjusted, without trailing blanks, cut to word_len
// characters; elements after the last word keep what they held. An empty
// quoted word ends the split quietly.
// Errors (ierr = 1, msg; flag untouched): "Non balanced quotes!" (the words
// before stay stored and counted) and "Dimension of DIRE exceeded" (dire
// full; ic is then dire.size() + 1).
void Get_Words(std::string_view line, std::vector<std::string>& dire, int32_t& ic,
               std::optional<char> sep = std::nullopt, std::size_t word_len = std::string::npos);

// Moves the first blank-delimited word of the line into *word. The line keeps
// its length: it is left-adjusted, the word taken off, and left-adjusted
// again. *nlong is the trimmed length of what remains, *word_len the word's
// length; on a blank line all are 0 / empty. Double quotes are ordinary
// characters here.
void Cut_Word(std::string& line, int32_t* nlong = nullptr, std::string* word = nullptr,
              int32_t* word_len = nullptr);

// Text of the argument's trimmed length: the part before the last occurrence
// of the trimmed substring, or the trimmed text when it does not occur.
std::string Strip_String(std::string_view text, std::string_view substr);

// The path up to and including its last "/" or "\"; " " when it has none.
std::string Get_Directory(std::string_view path);

// Everything after the last "/" or "\" to the argument's full length; the
// trimmed argument when it has none.
std::string Get_Filename(std::string_view path);

// Everything after the last "." to the argument's full length ("." included
// when dotted is true); "" when the "." is the last character, " " when there
// is no ".".
std::string Get_Extension(std::string_view filename, bool dotted = false);

// "Date: dd/mm/yyyy  Time: hh:mm:ss.sss", 36 characters: from the local clock,
// or from the given date and time. A field whose value does not fit its
// digits is filled with "*", so the text keeps its layout.
std::string Get_Date_Time();
std::string Get_Date_Time(const Date_Time_Value& when);

// False when na /= nb, or when a count exceeds its array's size; true when
// na <= 0; else true when each of the first na elements of a equals (trailing
// blanks ignored) one of the first nb elements of b.
bool Equal_String_Arrays(const std::vector<std::string>& a, int32_t na, const std::vector<std::string>& b,
                         int32_t nb);

// Every occurrence of search in the line replaced by repl; the line keeps its
// length (longer results are cut). warning is " " unless a piece of the line
// had to be cut, then " => Warning! ... string too long to be fetch into the
// splitted_string". A blank search text leaves the line unchanged.
void Replace_Substring(std::string& line, std::string_view search, std::string_view repl,
                       std::string& warning);

// Sorts the texts into ascending order (padded comparison), in place.
void Sort_Strings(std::span<std::string> a);

// One partition step of Sort_Strings on a (Hoare, first element as pivot):
// a(1..split-1) <= pivot <= a(split..n), split 1-based.
void Partition_Strings(std::span<std::string> a, int32_t& split);

// ---- Text files in memory ----

struct STRING_ARRAY_TYPE {
    std::string text;
};

struct FILE_TYPE {
    std::string file_name;                 // the name passed in, trimmed
    int32_t line_count = 0;                // number of lines held
    std::vector<STRING_ARRAY_TYPE> lines;  // line i is lines[i - 1]; empty when line_count is 0

    // Line i (1-based), without trailing blanks.
    const std::string& line(int32_t i) const { return lines[static_cast<std::size_t>(i - 1)].text; }
};

// Length of the lines of a LINE_LIST_TYPE (its record format).
inline constexpr std::size_t Line_List_Len = 256;

struct LINE_LIST_TYPE {
    int32_t line_count = 0;
    std::vector<std::string> lines;  // line i is lines[i - 1], exactly 256 characters

    const std::string& line(int32_t i) const { return lines[static_cast<std::size_t>(i - 1)]; }
};

// The file's lines, each held whole without trailing blanks (leading blanks
// kept). Each call opens the file afresh.
// Errors (ierr = 1, flag = true; line_count 0): "The file: <name> does not exist ",
// "The file: <name> contains no lines ! ", "The file: <name> cannot be read ".
FILE_TYPE Read_File(std::string_view filename);

// Glued_Keyword_Note (vtlo_text.h) for the first of the file's lines, from
// its first, that has it; empty when none has.
std::string Glued_Keyword_Note(std::string_view keyword, const FILE_TYPE& file);

// Number of lines of the file; with a stop text, the number before the first
// line that begins, after its leading blanks and ignoring case, with the
// trimmed stop text (a blank stop text stops at the first line).
// Missing file: 0 and "Number_lines@STRINGS: The file: <name> does not exist ".
int32_t Number_lines(std::string_view filename, std::optional<std::string_view> stop = std::nullopt);

// The first n lines of the file into lines[0..n-1] (lines grows to n when it
// is shorter). With line_len 0 each line is kept whole as read; otherwise it
// is cut or blank-padded to exactly line_len characters (a fixed-width record
// of the caller's format). Elements past the end of a shorter file are set
// blank. Missing file: nothing read and "The file: <name> does not exist ".
void Read_File_Lines(std::string_view filename, int32_t n, std::vector<std::string>& lines,
                     std::size_t line_len = 0);

// The file as 256-character lines. An empty or missing file gives an empty
// record and "The file <name> contains nothing".
LINE_LIST_TYPE File_To_Line_List(std::string_view filename);

// ---- Number and symbol texts ----
//
// Reals are float, integers int32_t. Fixed fields are written through the
// library's formatter (vtlo_format.h), free-form reads go through its
// list-directed reader (vtlo_listread.h). Results are texts of exactly the
// characters produced. None of these routines clears Lib_Error, except
// Get_Num and Get_NumStd; failures set ierr = 1 and msg (flag only where
// said), and a success leaves an earlier failure in place.

// A real as an integer or fraction text: "+2", "-3", "0", "+1/2", "-5/2",
// "+13/24"; values that are neither (within Lib_Epsilon) in fixed point with
// four decimals ("+0.1230", "-0.3000"). Numerators 1..24, denominators 2..24,
// the first match in that order (so lowest terms). Integers too wide for the
// field give asterisks ("+***" for 1000).
std::string Fraction_String(float x);
// The same with numerators and denominators 1..9 / 2..9; fixed point has
// three decimals for positive and four for negative values ("+0.300",
// "-0.3000"); "+**" for 100.
std::string Short_Fraction_String(float x);

// "(1/2,0,-1/4)": the components through Fraction_String (or
// Short_Fraction_String) without their "+".
std::string Vector_String(Vec_View<const float> v);
std::string Short_Vector_String(Vec_View<const float> v);

// The 3x3 matrix as three linear expressions in the letters (three
// characters), joined by ",": "a+b,-a+b,c", "a/2+b/2,,-c". Elements outside a
// smaller view count as 0. Entries that are neither integers nor fractions
// are written as their fixed-point text with the letter after it.
std::string Linear_Symbol_From_Matrix(Mat_View<const float> m, std::string_view letters);

// A number text back into a real: blank -> 0, "+" -> 1, "-" -> -1, "n/d" ->
// n / d (divided as read, then held in single precision), else the decimal
// value. Each number is read whole (a sign, digits with an optional point,
// an optional exponent; blanks around it): "1/4 1/4", "1/2/2", "1 2",
// "nan", "inf" and a value beyond single precision are unreadable.
// Unreadable parts (and a zero denominator) give 0 with ierr = 1 and " The
// provided symbol is illegal: " followed by the offending part (for a zero
// denominator, the whole text).
float Real_From_Fraction_String(std::string_view text);

// True when the whole text is one integer: a sign and digits, with blanks
// or tabs around them and at most a "/" that ends it ("14", " 14 ", "14/");
// the value in value. False for a text that holds more ("14 P21/c", "14,3",
// "14,", "14/c", "1*17", "14 '"), for a number that is no integer ("14.75")
// or does not fit, and for a blank text; value is then untouched.
bool Read_Whole_Integer(std::string_view text, int32_t& value);
bool Read_Whole_Integer(std::string_view text, int64_t& value);

// Every blank-separated number of the line, read digit by digit in single
// precision (digits, ".", a leading "-", an exponent after "E" or "e" with an
// optional "-" or "+"): reals into vet, integer parts (before the point,
// exponent ignored, saturated at the 32-bit limits) into ivet, iv = count.
// Clears Lib_Error first and zeroes both arrays. Errors (ierr = 1; the numbers
// before the bad word stay): "The variable cannot be computed as a number in
// GET_NUM ", "Limits of digit variable exceeded in GET_NUM" (also for a second
// "."), and "Get_Num@STRINGS: More numbers in the line than room in the arrays"
// when the line holds more numbers than min(vet.size(), ivet.size()) (those
// that fit are stored, iv is that capacity).
void Get_Num(std::string_view line, Vec_View<float> vet, Vec_View<int32_t> ivet, int32_t& iv);

// Values with standard uncertainties in parentheses ("1.234(5)" -> 1.234 and
// 0.005, "120(3)" -> 120 and 3, "7.5" -> 7.5 and 0), up to a "!" or "#"
// comment. Clears Lib_Error first and zeroes both arrays. Errors (ierr = 1):
// "Blank line into Get_NumStd procedure", "Wrong format using Standard
// values", "Bad format in Get_NumStd procedure, <directive|numm1..numm4> -> "
// + part + "  Input string:" + line, and "Get_NumStd@STRINGS: More numbers in
// the line than room in the arrays" (capacity min(value.size(), std.size())).
void Get_NumStd(std::string_view line, Vec_View<float> value, Vec_View<float> std, int32_t& ic);

// Three comma-separated terms (commas inside double quotes do not count),
// each through Real_From_Fraction_String. Not exactly two commas: zeros and
// Set_Error(1, "The string don't have a correct format to define a vector: "
// + trimmed text) (flag set).
std::array<float, 3> Vector_From_String(std::string_view text);

// x in exactly w characters, fixed point with as many decimals as fit, or
// exponent form when the integer part does not fit; "NaN" and "INF" right-
// justified; widths 1 and 2 give asterisks; w <= 0 gives "".
std::string Real_To_String(float x, int32_t w);

// " 1.2000(12)": the value with as many decimals as the uncertainty needs for
// one or two significant digits, then those digits in parentheses; a leading
// blank unless the text begins with "-". An uncertainty of magnitude below
// 1.1754944E-38, NaN or infinite gives the value alone (five decimals up to
// 999999); a negative one is taken by its magnitude. At most 40 characters.
std::string Value_Sigma_String(float value, float sigma);

// Total width of a simple parenthesised format list ("(3F10.2,2X,I5)" -> 37);
// 0 when an item holds none of F, I, G, E, X.
int32_t Format_Width(std::string_view format);

// One linear expression in three letters into its three coefficients:
// "a/2-b" -> (0.5, -1, 0). Terms without a letter are skipped; the expression
// is cut into terms at every "+" and "-" but an exponent's (1e-3a is one
// term). A letter met twice: ierr = 1 and " The provided symbol is illegal: "
// + expression (coefficients found before stay); digits after the letter
// ("2a1") or across a blank ("1 2a"): the same with the term; an unreadable
// coefficient: 0 and Real_From_Fraction_String's error.
std::array<float, 3> Coefficients_From_Expression(std::string_view expression, std::string_view letters);

// Three comma-separated expressions into the rows of a 3x3 matrix (row i =
// coefficients of expression i). More than two commas: a zero matrix and
// ierr = 1, " The provided symbol is illegal: " + the trimmed symbol.
Matrix<float> Matrix_From_Linear_Symbol(std::string_view symbol, std::string_view letters);

// A setting transformation "a+b,-a+b,c;1/2,0,0" (the two parts in either
// order, optional parentheses, case ignored) into mat (3x3, zeroed first) and,
// when given, origin (3 components). letters: the three basis letters and the
// separator (default "abc;"). Errors (ierr = 1): " No appropriate separator
// (;) is present in the input string:" + symbol; " Bad matrix setting...: " +
// the basis part's message (also put in front of an error already set on
// entry); " Bad origin setting...: " + origin part; " Bad origing
// setting...: " + message + " :: " + origin part. A basis term is one number
// read whole times one letter (runtime/vtlo_setting_terms.h): a term without
// a letter, digits after the letter or across a blank, an exponent or a
// fraction of a number single precision cannot hold is refused first,
// " => Wrong setting! The basis term <term> <why>: <symbol>", the origin
// left as it was.
void Parse_Transformation(std::string_view symbol, Mat_View<float> mat,
                          std::optional<Vec_View<float>> origin = std::nullopt,
                          std::optional<std::string_view> letters = std::nullopt);

// ---- end of number and symbol texts ----

}  // namespace vtlo
