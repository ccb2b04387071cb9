// Helpers shared by the item readers of the older structure-file module.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <optional>

#include "legacy/atoms/vtlo_atom_typedef.h"
#include "legacy/cell_metrics/vtlo_cell_metrics.h"
#include "legacy/crystallographic_symmetry/vtlo_crystallographic_symmetry.h"
#include "legacy/io_formats/vtlo_io_formats.h"
#include "runtime/vtlo_fixed_string.h"

namespace vtlo_legacy::io_formats_detail {

// Sets io_formats_error and the message (cut or padded to 150).
void Set_Format_Error(std::string_view text);

// Room for every number a text of len characters can hold (numbers are
// separated by blanks), so that counts are never cut by the storage.
inline std::size_t Number_Room(std::size_t len) { return len / 2 + 2; }

// Numbers read by GETNUM with room for all of them.
struct Numbers {
    std::vector<float> values;
    std::vector<int32_t> integers;
    int32_t count = 0;
    explicit Numbers(std::size_t len) : values(Number_Room(len)), integers(Number_Room(len)) {}
};

// Values with their s.u., with room for all of them.
struct Std_Numbers {
    std::vector<float> values;
    std::vector<float> sigmas;
    int32_t count = 0;
    explicit Std_Numbers(std::size_t len) : values(Number_Room(len)), sigmas(Number_Room(len)) {}
};

// A blank text as long as a line of the array (at least one character).
inline vtlo::Fixed_String Line_Text(const vtlo::Fixed_String_Array& lines) {
    return vtlo::Fixed_String(lines.Element_Length() > 0 ? lines.Element_Length() : 1);
}

// The quoted part: between the first and last apostrophe when they lie at two
// places, else between the first and last double quote; found false otherwise.
std::string Quoted_Part(std::string_view text, bool& found);

// A value of a CIF line: its text, and whether it was quoted.
struct Cif_Word {
    std::string text;
    bool quoted = false;
};

// The values of a CIF line as CIF reads them: words between blanks and
// tabs; a word that begins with a quote (' or ") runs to the same quote
// followed by a blank, a tab or the line's end, and loses both quotes; a word
// that begins with "#" is a comment to the line's end. A quote that is not
// closed ends the words there (complete false; the words before it kept).
std::vector<Cif_Word> Cif_Line_Words(std::string_view line, bool* complete = nullptr);

// Whether a word is CIF's unknown ("?") or inapplicable (".") value: a bare
// "?" or ".".
bool Cif_Null(const Cif_Word& w);

// A text (its trailing blanks dropped, not its tabs) as one value of a CIF
// line: blank
// when empty; quoted when CIF would read it as something else (a blank or
// tab in it; a first character of ' " _ # $ ; [ ] ?; a word beginning with
// data_, save_, loop_, stop_ or global_ in any case; "?" or "." alone): in
// apostrophes when it holds none, else in double quotes when it holds none,
// else in the quote that CIF reads as its end only at its end (none of it
// followed by a blank or tab, none last); bare when neither quote can.
std::string Cif_Value(std::string_view text, std::string_view blank = "?");

// The six U values of an atom and their s.u. from its u and u_std by its
// u_type ("beta", "u_ij" or "b_ij"); false for any other kind.
bool Atom_U_Set(const ATOM_TYPE& a, const LEGACY_CELL_TYPE& cell, Legacy_Aniso6& u, Legacy_Aniso6& s);

// The Hermann-Mauguin symbol of a group of the tables, with its setting
// suffix where the group has more than one setting of that symbol (":1" or
// ":2" for the origin choices, ":H" or ":R" for the axes of a rhombohedral
// group); blank for a group outside the tables (no number 1 to 230, or a
// blank or "unknown" symbol).
std::string Table_Symbol(const SPACE_GROUP_TYPE& g);

// Whether the group builder finds a symbol in its tables: a group number
// (a setting suffix after a colon aside), or a Hermann-Mauguin or Hall
// symbol of one of the settings, in any letter case, the Hermann-Mauguin
// symbol also without its blanks ('P21/c', 'Fd-3m:2'). The builder reads
// any other text as a Hall symbol, which a Hermann-Mauguin symbol is not.
bool Names_Table_Setting(std::string_view symbol);

// The operators 1..multip of a group's texts, each once: a record that
// holds an operator twice (a centring by a whole lattice vector) has it at
// its first place only; all when the record holds texts only.
std::vector<int32_t> Distinct_Operators(const SPACE_GROUP_TYPE& g);
// The text a writer gives operator i of a group (1..multip): its text, or,
// when a translation of the operator lies outside [0, 1), the text of the
// operator with its translation reduced into the cell (a text such as
// "x+1,y,z" reads back as a centring, and one of 1000 or more is written
// "x+***,y,z"). Trailing blanks removed; the text alone when the record
// holds texts only.
std::string Written_Op_Text(const SPACE_GROUP_TYPE& g, int32_t i);

// Whether two groups hold the same operators (rotations equal, translations
// equal modulo lattice translations) as sets: in any order, an operator a
// record holds twice counted once.
bool Same_Operators(const SPACE_GROUP_TYPE& a, const SPACE_GROUP_TYPE& b);

// Whether a group's operators hold the identity and are closed under
// products modulo lattice translations.
bool Whole_Group(const SPACE_GROUP_TYPE& g);

// The group of operator texts 1..n: the group they generate (mode "gen"),
// or, when the generator builder refuses them and they are with the
// identity a whole group (closed under products modulo lattice
// translations), the group of these operators, each once (mode "fix"). The symmetry module's error state tells the
// outcome; the generator builder's message when neither holds.
void Group_From_Texts(const vtlo::Fixed_String_Array& ops, int32_t n, SPACE_GROUP_TYPE& g,
                      std::string_view mode = "gen");

// The words of a text as the older word splitter takes them (a text
// between double quotes one word), each whole and without trailing blanks.
std::vector<std::string> Text_Words(std::string_view text);

// The lines of a cached list (its count, or the lines it holds when it
// holds fewer), else of the file, which the list then receives. False (the
// error state set) for a missing or empty file.
bool Obtain_Lines(std::string_view file_name, FILE_LIST_TYPE* file_list, FILE_LIST_TYPE& work);

// Whether File_List_Lines can hold the lines: an array of texts as long as
// the longest line, 1 Gi characters at most (a file of many lines and one
// very long line would need the product of the two). False with the error
// " The lines of the file cannot be held: " + their number and the longest
// length.
bool Array_Holds_Lines(const FILE_LIST_TYPE& work);

// The first three characters of file_kind, blank-padded, in lower case.
std::string Kind_Code(std::optional<std::string_view> file_kind);

// The line without its leading blanks, lower-cased.
std::string Lower_Adjusted(std::string_view line);

// Whether text begins with key.
inline bool Line_Starts(std::string_view text, std::string_view key) { return text.starts_with(key); }

// 8 pi squared in single precision: B = Eight_Pi2 U.
inline constexpr float Eight_Pi2 = 78.95683f;

// Value and s.u. of a word; 0 and 0 when it does not read as a number.
void Word_Value(std::string_view word, float& v, float& s);

// The value when GETNUM reads the text as exactly one number, with its
// integer part in *integer when asked.
bool One_Number(std::string_view text, float& v, int32_t* integer = nullptr);

// The isotropic displacement of an atom from the word of a U column (kind
// 'U') or of a B column (kind 'B'), with its s.u.; any other kind gives 0.
// u_type becomes "u_ij".
void Isotropic_From_Word(ATOM_TYPE& a, char kind, std::string_view word);

// True, with the cell module's message as the error, when the cell module
// refused the cell just built.
bool Cell_Refused();

// The ATOM lines of lines first..last read into atom_list, sized to their
// count; false when there is none or the read failed.
bool Read_Phase_Atoms(const vtlo::Fixed_String_Array& lines, int32_t first, int32_t last, ATOM_LIST_TYPE& atom_list);

// The u_ij or b_ij values of an anisotropic atom as betas of the cell
// (u_type "beta").
void Job_Betas(ATOM_TYPE& a, const LEGACY_CELL_TYPE& cell);

// The last line of a range: last, cut to the array (0 when below 1).
int32_t Range_End(const vtlo::Fixed_String_Array& lines, int32_t last);

// Whether a keyword reader called with first = before (and left at after)
// found the key: it moved, or the line it began with holds the key.
bool Key_Found(const vtlo::Fixed_String_Array& lines, int32_t before, int32_t after, int32_t last,
               std::string_view key);

// First and last line of phase p (at least 1) of a job file's lines
// 1..n_lines: phase k runs from the k-th line whose text, after its leading
// blanks, begins with "phase_" in any case to the next such line, both
// included, the last phase to line n_lines; without such lines phase 1 is
// lines 1..n_lines, and a phase beyond those found is line n_lines alone.
// Without lines (n_lines 0) every phase is the empty range 1..0.
std::array<int32_t, 2> Job_Phase_Range(const vtlo::Fixed_String_Array& lines, int32_t n_lines, int64_t p);

// Element i of a growable array of texts, grown with blank elements first.
inline vtlo::Fixed_String& Grown_Element(vtlo::Fixed_String_Array& a, std::size_t i) {
    if (a.Size() < i) a.Resize(i);
    return a(i);
}

// ---- Names the writers give ----
// The SHELX name of each of atoms 1..n: its label cut to 4 characters; a cut
// label that is no SHELX name (1 to 4 letters, digits and ' _ - + * ., a
// letter other than Q first, no instruction name) or that an atom before it
// holds (whatever the letter case) is replaced by a name of its legal
// characters (after an "X" when they do not begin one) whose last
// characters are a counter. renamed receives (name, label) of each.
std::vector<std::string> Shelx_Atom_Names(const ATOM_LIST_TYPE& atoms, int32_t n,
                                          std::vector<std::pair<std::string, std::string>>& renamed);
// A label or species as one word of a job file's ATOM line: "?" when blank;
// a blank, tab or "#" (which would split the line or end it in a comment)
// becomes "_", and so does the colon of a "Moment:" in it.
std::string Job_Word(std::string_view text);

// ---- Job-file writers on a caller's unit ----
// One record; false (and io_formats_error set with " Error writing on unit "
// and the number) when it cannot be written.
bool Put_VTL_Line(int32_t unit, std::string_view line);
// The header lines of Write_VTL (title, comments, cell, group); false after a
// failed write.
bool Write_VTL_Header(int32_t unit, const LEGACY_CELL_TYPE& cell, const SPACE_GROUP_TYPE& spg,
                      std::optional<std::string_view> title);
// The atom block of Write_VTL_Atom_Block; false after a failed write.
bool Write_VTL_Atoms(const ATOM_LIST_TYPE& atoms, int32_t unit, const LEGACY_CELL_TYPE* cell, bool use_sfacsymb);

}  // namespace vtlo_legacy::io_formats_detail
