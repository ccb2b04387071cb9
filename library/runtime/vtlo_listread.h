// The list-directed ("free-format") reader: every read of "a list of values"
// from a text goes through it.
//
// Two modes:
//  - one line: List_Read(line, items...) reads the items from one text. When
//    the values run out before every item is filled, the status is
//    End_Of_Record; the items read so far keep their new values, the others
//    are left untouched.
//  - a stream of lines: List_Stream::Read(items...) starts on the next line,
//    goes on over as many lines as the items need (blank lines are passed
//    over), and skips the rest of the line on which the record's last value
//    (or its ending "/") stands. End_Of_File when the lines run out. A read
//    of no items consumes one line.
//
// Items: int32_t, int64_t, float, double, bool (a logical) and std::string,
// and std::vector, std::array, Vec_View of those (every element in order), and
// Matrix / Mat_View of those (filled column by column, the first index
// running fastest, as an array is read in a list).
//
// Rules of the values:
//  - Separators are blanks, tabs and commas; a comma with blanks around it is
//    one separator. In stream mode the end of a line counts as a blank.
//  - A null value (nothing between two commas, a comma first in the record, a
//    comma that ends the line in one-line mode, or "r*") leaves its item
//    untouched.
//  - "r*c" stands for r times the value c, "r*" for r null values (r > 0).
//  - Texts may be quoted with " or '; the same quote doubled inside stands for
//    one; blanks, commas and slashes inside quotes are kept. In stream mode a
//    quoted text may continue on the next line (the line end adds nothing).
//    An unquoted text ends at a blank, tab, comma or the end of the line; a
//    "/" inside it belongs to the text ("/data/scan_12" reads whole).
//  - A "/" right after a number, a logical or a quoted text ends the item
//    and the whole list: "14/" reads 14 and leaves the remaining items
//    untouched; so does a lone "/" (a "/" followed by a separator or the end
//    of the line), whatever item is due. Status Ok. A word that begins with
//    "/" and goes on ("/data/d19") is a path: read whole where a text is due,
//    Bad_Value where a number or logical is due.
//  - Integers: optional sign and decimal digits only ("1.5", "14abc" and
//    values outside the item's range are Bad_Value). Reals: the Fortran forms
//    "1", "1.", ".5", "-3", "+2.5", "1e3", "1.0E+02", "1.0D0", "1.0d-3",
//    "1.0+2" (signed exponent without letter), "Inf", "Infinity", "NaN";
//    a value beyond the item's range is Bad_Value. Logicals: an optional
//    ".", then T or F (either case) decides; the characters after it up to
//    the separator are ignored (".TRUE.", "t", ".false", "F").
//  - A value that does not read as its item's kind is Bad_Value, with a
//    message naming the item (1-based, counting the elements of arrays) and
//    the text; the item is left untouched and the read stops.
//
// The reader never touches Lib_Error: the caller turns a failed status into
// its own message.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "runtime/vtlo_arrays.h"

namespace vtlo {

enum class Read_Status { Ok, End_Of_Record, End_Of_File, Bad_Value };

struct List_Result {
    Read_Status status = Read_Status::Ok;
    // Items the read got through before it stopped: values read plus null
    // values passed (the elements of an array count one each). A "/" stops
    // the count where it stands.
    int items = 0;
    // Of those, the items that received a value (null values not counted):
    // "1,,3" gives items 3, values 2; "/" and "," give values 0.
    int values = 0;
    // Where the read stopped in the line it ended on (0-based): after its
    // last value, or on the "/" that ended the list.
    std::size_t end = 0;
    std::string message;  // empty when Ok

    bool ok() const { return status == Read_Status::Ok; }
    // Fortran's iostat: 0 ok, -1 end of file, -2 end of record, 1 bad value.
    int iostat() const {
        switch (status) {
            case Read_Status::Ok: return 0;
            case Read_Status::End_Of_File: return -1;
            case Read_Status::End_Of_Record: return -2;
            case Read_Status::Bad_Value: return 1;
        }
        return 1;
    }
};

namespace listread_detail {

enum class Item_Kind : uint8_t { I32, I64, F32, F64, Logical, Text };

// count items of one kind side by side in memory from p on (the elements of
// a std::vector or std::array of numbers are one reference).
struct Item_Ref {
    Item_Kind kind = Item_Kind::I32;
    void* p = nullptr;
    std::size_t count = 1;
};

// The items of one read. Most reads name a handful of items: those are held
// in place, without an allocation per record.
class Item_List {
public:
    void push_back(const Item_Ref& r) {
        if (n_ < Inline) {
            inline_[n_] = r;
        } else {
            if (n_ == Inline) more_.assign(inline_.begin(), inline_.end());
            more_.push_back(r);
        }
        ++n_;
    }
    void clear() {
        n_ = 0;
        more_.clear();
    }
    std::size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    Item_Ref& back() { return data()[n_ - 1]; }
    const Item_Ref& operator[](std::size_t i) const { return data()[i]; }
    Item_Ref& operator[](std::size_t i) { return data()[i]; }
    const Item_Ref* begin() const { return data(); }
    const Item_Ref* end() const { return data() + n_; }

private:
    static constexpr std::size_t Inline = 8;
    const Item_Ref* data() const { return n_ <= Inline ? inline_.data() : more_.data(); }
    Item_Ref* data() { return n_ <= Inline ? inline_.data() : more_.data(); }
    std::array<Item_Ref, Inline> inline_{};
    std::vector<Item_Ref> more_;  // every item, once there are more than Inline
    std::size_t n_ = 0;
};

inline void Add(Item_List& l, int32_t& x) { l.push_back({Item_Kind::I32, &x}); }
inline void Add(Item_List& l, int64_t& x) { l.push_back({Item_Kind::I64, &x}); }
inline void Add(Item_List& l, float& x) { l.push_back({Item_Kind::F32, &x}); }
inline void Add(Item_List& l, double& x) { l.push_back({Item_Kind::F64, &x}); }
inline void Add(Item_List& l, bool& x) { l.push_back({Item_Kind::Logical, &x}); }
inline void Add(Item_List& l, std::string& x) { l.push_back({Item_Kind::Text, &x}); }

template <class X>
inline constexpr bool Is_Number_Item =
    std::is_same_v<X, int32_t> || std::is_same_v<X, int64_t> || std::is_same_v<X, float> || std::is_same_v<X, double>;

template <class X>
void Add_Run(Item_List& l, X* p, std::size_t count) {
    if (count == 0) return;
    Add(l, *p);
    l.back().count = count;
}
template <class X>
void Add(Item_List& l, std::vector<X>& v) {
    if constexpr (Is_Number_Item<X>) {
        Add_Run(l, v.data(), v.size());
    } else {
        for (auto& x : v) Add(l, x);
    }
}
template <class X, std::size_t N>
void Add(Item_List& l, std::array<X, N>& a) {
    if constexpr (Is_Number_Item<X>) {
        Add_Run(l, a.data(), N);
    } else {
        for (auto& x : a) Add(l, x);
    }
}
template <class X, std::size_t N>
void Add(Item_List& l, X (&a)[N]) {
    for (auto& x : a) Add(l, x);
}
// A view gives access to mutable elements even when the view itself is const
// (a temporary such as m.row(2) or v.slice(1, 3)).
template <class X, class = std::enable_if_t<!std::is_const_v<X>>>
void Add(Item_List& l, const Vec_View<X>& v) {
    for (int i = 1; i <= v.size(); ++i) Add(l, v(i));
}
template <class X, class = std::enable_if_t<!std::is_const_v<X>>>
void Add(Item_List& l, const Mat_View<X>& m) {
    for (int j = 1; j <= m.cols(); ++j)
        for (int i = 1; i <= m.rows(); ++i) Add(l, m(i, j));
}
template <class X>
void Add(Item_List& l, Matrix<X>& m) {
    Add(l, m.view());
}

// Values of one record come from a source of lines.
class Line_Source {
public:
    virtual ~Line_Source() = default;
    // The next line of the record, or false when none is left. In one-line
    // mode there is never a next line.
    virtual bool Next_Line(std::string_view& line) = 0;
    virtual bool Is_Stream() const = 0;
};

List_Result Read_Items(Line_Source& src, std::string_view first_line, const Item_List& items);
List_Result Read_One_Line(std::string_view line, const Item_List& items);

template <class T>
struct Is_View : std::false_type {};
template <class X>
struct Is_View<Vec_View<X>> : std::true_type {};
template <class X>
struct Is_View<Mat_View<X>> : std::true_type {};

// Items are variables (lvalues); only a view may be a temporary.
template <class T>
inline constexpr bool Item_Ok = std::is_lvalue_reference_v<T> || Is_View<std::remove_cvref_t<T>>::value;

}  // namespace listread_detail

// One-line mode (see above).
template <class... T>
List_Result List_Read(std::string_view line, T&&... items) {
    static_assert((listread_detail::Item_Ok<T> && ...), "list-directed items must be variables or views");
    listread_detail::Item_List refs;
    (listread_detail::Add(refs, items), ...);
    return listread_detail::Read_One_Line(line, refs);
}

// The name a line of a list of files gives (the scan list of every
// program's job): its first value, read as a text (a name in double or
// single quotes is taken without them, and a name with blanks needs them; an
// unquoted name runs to the first blank or comma, a "/" being part of it);
// what follows on the line is passed over. False (name empty) for a line
// that names nothing: blank, or no text that reads.
bool List_Line_Name(std::string_view line, std::string& name);

// The file name of a keyword whose value is the rest of its line (a job's
// instrument, crystal, calibration or library file): a name in double or
// single quotes without them, what follows the closing quote passed over;
// else the text without its surrounding blanks, as it stands (so a name
// with blanks reads whole there, quoted or not).
std::string List_Name_Value(std::string_view text);

// What a message about a file named so (List_Name_Value) that cannot be read
// adds where the name holds " !" or " #" (a blank or a tab before the mark):
// " (a comment after a file name is part of it)"; empty otherwise.
std::string List_Name_Comment_Note(std::string_view name);

// A value text that did not read as the items a program holds, looked at
// again: a number the program cannot hold is no unreadable value but one it
// cannot use, and the line that refuses it names it. kinds gives the items
// in order: 'R' a real (float), 'D' a real (double), 'N' a whole number
// (int32).
//  - Unusable: every item is a number in one of the reader's real forms
//    (also one beyond the range of a double), and one does not fit its kind;
//    reason says why (" must be a whole number", " must be written as a
//    whole number" for 4.0, " is beyond the largest whole number,
//    2147483647", " is beyond the largest real, 3.4E+38").
//  - Unreadable: an item is no number (a word, a quoted text counts as its
//    contents) or is missing.
//  - Fits: every item reads as its kind.
//    item is the value that does not fit (0-based) and text that value as
//    the text writes it.
struct List_Number_Check {
    enum class Kind { Fits, Unusable, Unreadable } kind = Kind::Unreadable;
    std::string reason;  // Unusable only, with its leading blank
    std::size_t item = 0;
    std::string text;
    bool unusable() const { return kind == Kind::Unusable; }
};
List_Number_Check List_Check_Numbers(std::string_view values, std::string_view kinds);
namespace listread_detail {
template <class T>
constexpr std::string_view Kinds_Of() {
    if constexpr (std::is_same_v<T, float>) return "R";
    else if constexpr (std::is_same_v<T, int32_t>) return "N";
    else if constexpr (std::is_same_v<T, std::array<float, 2>>) return "RR";
    else if constexpr (std::is_same_v<T, std::array<float, 3>>) return "RRR";
    else return "";
}
}  // namespace listread_detail
// The kinds, as List_Check_Numbers takes them, of the items a reader reads
// the values of a keyword into, in their order: 'R' for a float, 'N' for an
// int32_t, "RR" and "RRR" for two and three floats; "" when an item is of
// another type (a text), whose values are then not looked at again.
template <class... T>
std::string List_Kinds_Of() {
    if ((listread_detail::Kinds_Of<T>().empty() || ...)) return {};
    return (std::string() + ... + std::string(listread_detail::Kinds_Of<T>()));
}
// The line that names a value text that did not read as the kinds: the
// keyword, the values as written (Fmt_As_Written) and why. A number no item
// of its kind holds: "monitor 1e300 is beyond the largest real, 3.4E+38",
// with more values "strong 5 15.5 2 holds 15.5, which must be a whole
// number"; a text that does not read: "box 1 2 3 cannot be read as 4 whole
// numbers", "tol x cannot be read as a real".
std::string List_Fault_Line(std::string_view keyword, std::string_view values, std::string_view kinds,
                            const List_Number_Check& check);

// ---- The values of a keyword line ----
//
// A keyword line gives its keyword exactly its values, or it is refused: the
// values are read (one-line mode) and the read is asked how many values it
// got and what it left. Every keyword reader reads the values of a keyword
// of a fixed number of values through List_Read_Keyword and refuses what
// it answers not ok() with Keyword_Values_Note, in both generations.
//  - null: the read is ok, but a value was left null: a comma right after
//    the keyword's separator ("WAVE=,1.54", "WAVE , , 1.54", "WAVE,,1.54"),
//    two commas, a comma ending the line before the last value, or a "/"
//    before the last value ("WAVE /", "srang 0.1/"): the item keeps what it
//    held, which would stand for a value the line never gave.
//  - left_over: the first number after the values the keyword takes, as
//    written ("WAVE 1,1" leaves "1", "DET_OFF 3,0 6,0 -2,0" leaves "0",
//    "WAVE 1.54/2" leaves "2"): a number the reader would pass over. What
//    is no number (a word, a comment: "DIST_DET 400.0 mm", "WAVE 1.1 ! A")
//    keeps its meaning: it is passed over, and with it all that follows.
//  - decimal_comma: a number is left over and the text writes one like a
//    decimal with a comma, digits on both sides of a comma and no blank
//    ("1,1", "400,5", "0,35").
// A read that is not ok (a value that does not read, too few values) is the
// reader's own failure, as before; null and left_over are then not looked
// at.
struct Keyword_Values {
    List_Result read;           // the read of the items
    int wanted = 0;             // the items the keyword takes (each element counted)
    bool null = false;          // a value left null (see above)
    bool slash = false;         // of null: a "/" ended the values before the last
    std::string left_over;      // the first number left over, as written; empty for none
    bool decimal_comma = false;
    // Every item got a value and no number is left over.
    bool ok() const { return read.ok() && !null && left_over.empty(); }
    // The values read, but they are not the keyword's (null or a number
    // left over): the line is refused with Keyword_Values_Note.
    bool refused() const { return read.ok() && !ok(); }
};

namespace listread_detail {
Keyword_Values Read_Keyword_Items(std::string_view values, const Item_List& items);
}  // namespace listread_detail

// Reads the items from the value text of a keyword line (what follows the
// keyword and its separator, Split_Keyword_Line) and says what the line
// left (see above). The items hold what was read, as List_Read leaves them.
template <class... T>
Keyword_Values List_Read_Keyword(std::string_view values, T&&... items) {
    static_assert((listread_detail::Item_Ok<T> && ...), "list-directed items must be variables or views");
    listread_detail::Item_List refs;
    (listread_detail::Add(refs, items), ...);
    return listread_detail::Read_Keyword_Items(values, refs);
}

// The one line said of a keyword line whose values are refused (v.refused()):
// the line as written (line, trimmed), where it stands (" on line 3" when
// line_number is above 0, " of run.vtl" after it, or " in run.vtl" alone,
// when file is given), and why, keyword named as the reader knows it:
//   "WAVE 1,1 on line 3 holds more numbers than the one value WAVE takes: a
//    decimal is written with a point"
//   "DET_OFF 3 6 -2 5 on line 9 holds more numbers than the 3 values DET_OFF
//    takes"
//   "WAVE=,1.54 on line 3 leaves the value of WAVE empty: a comma with nothing
//    before it gives no value"
//   "srang 0.1 / on line 4 leaves one of the 2 values srang takes empty: a
//    "/" ends the values"
// A reader whose message names the file already gives none.
std::string Keyword_Values_Note(std::string_view line, std::string_view keyword, const Keyword_Values& v,
                                std::size_t line_number = 0, std::string_view file = {});

// Whether two value texts give the same values: item by item as the reader
// splits them (blanks, tabs and commas between them, a quoted item without
// its quotes), each pair the same text or the same number ("1.1" and
// "1.10", "400" and "4e2"), as many items in both.
bool List_Same_Values(std::string_view a, std::string_view b);

// The lines of a file that give one keyword more than once. A reader notes
// each keyword line it takes (Note: the keyword as the reader knows it, its
// line number, the line as written and the values it takes, as a text); a
// keyword whose lines give different values (List_Same_Values) is said,
// naming every line of it and the one the run takes: the last, or the
// first for a keyword of which the reader takes only its first line.
class Keyword_Repeats {
public:
    void Note(std::string_view keyword, std::size_t line_number, std::string_view line, std::string_view values);
    // The same for a keyword whose value is one text taken whole (a file
    // name, a method): two lines differ where their texts do.
    void Note_Text(std::string_view keyword, std::size_t line_number, std::string_view line, std::string_view text);
    // One line for each keyword given on lines of different values, in the
    // order the keywords were first given, file naming the file; keywords in
    // first are taken from their first line:
    //   "WAVE is given twice in F.instr with different values (line 3: WAVE
    //    1.1; line 9: WAVE 1.2): line 9, the last, is taken"
    //   "area is given 3 times in run.vtl with different values (...): line
    //    4, the first, is taken"
    std::vector<std::string> Notes(std::string_view file, std::initializer_list<std::string_view> first = {}) const;
    // The same for one keyword; empty when its lines agree (or it has one).
    std::string Note_Of(std::string_view keyword, std::string_view file, bool first_taken = false) const;
    void Clear() { keywords_.clear(); }

private:
    struct Given {
        std::size_t line_number;
        std::string line, values;
        bool text = false;  // values is one text, compared whole
    };
    struct Keyword {
        std::string name;
        std::vector<Given> lines;
    };
    // The line noted under its keyword, for Note and Note_Text.
    Given& add(std::string_view keyword, std::size_t line_number, std::string_view line, std::string_view values);
    std::vector<Keyword> keywords_;
};

struct FILE_TYPE;

// Stream mode over the lines of a text (see above).
class List_Stream {
public:
    List_Stream() = default;
    explicit List_Stream(const std::vector<std::string>& lines);
    // The lines of a text file in memory (its first line_count lines).
    explicit List_Stream(const FILE_TYPE& file);
    // The lines of a text: split at "\n", a "\r" before it dropped; a last
    // line without "\n" counts, an empty text has no line.
    static List_Stream From_Text(std::string text);
    // Reads a text file through Read_Text by the rule of text files
    // (Text_File_Rule of vtlo_text.h: no byte-order mark, tabs as blanks),
    // keeping its lines whole (a trailing "\r" of each line is dropped). ok is false, and the stream
    // empty, when the file cannot be read (missing, a folder, unreadable).
    static List_Stream Open(const std::string& path, bool& ok);

    template <class... T>
    List_Result Read(T&&... items) {
        static_assert((listread_detail::Item_Ok<T> && ...), "list-directed items must be variables or views");
        listread_detail::Item_List refs;
        (listread_detail::Add(refs, items), ...);
        return Read_List(refs);
    }
    List_Result Read_List(const listread_detail::Item_List& items);

    // The next line as a whole text; false (line untouched) at the end.
    bool Read_Line(std::string& line);
    // The same without a copy: the view holds while the stream lives and is
    // not assigned.
    bool Read_Line_View(std::string_view& line);
    // 1-based number of the last line consumed (0 before the first).
    int Line_Number() const { return next_; }
    bool At_End() const { return next_ >= Line_Count(); }
    int Line_Count() const { return static_cast<int>(spans_.size()); }
    // Line i (1-based, 1..Line_Count()).
    std::string_view Line(int i) const {
        const Span& s = spans_[static_cast<std::size_t>(i - 1)];
        return std::string_view(text_).substr(s.begin, s.size);
    }
    // Line i (1-based) and every line after it, as the text they came from
    // (each line followed by its line end as read).
    std::string_view Text_From(int i) const {
        return i > Line_Count() ? std::string_view() : std::string_view(text_).substr(spans_[static_cast<std::size_t>(i - 1)].begin);
    }
    // With on true, every read of the stream (a line, or the lines a list
    // reads its values from) passes over the comment lines of the job,
    // instrument and crystal files: a line whose first character after its
    // blanks is "!" or "#". Off by default (a list-directed read takes every
    // line).
    void Pass_Over_Comments(bool on) { comments_ = on; }
    // Back to the first line.
    void Rewind() { next_ = 0; }
    // The last consumed line becomes the next one again (Fortran's
    // backspace); false before the first line.
    bool Backspace() {
        if (next_ == 0) return false;
        --next_;
        return true;
    }

private:
    struct Span {
        std::size_t begin;
        std::size_t size;
    };
    void Split();
    void Append_Line(std::string_view line);

    std::string text_;         // the lines, one after the other
    std::vector<Span> spans_;  // where each line stands in text_
    int next_ = 0;             // index of the next line to read (= lines consumed)
    bool comments_ = false;    // comment lines passed over (Pass_Over_Comments)
};

// The values a keyword line gives, as a reader notes them (Keyword_Repeats):
// those of the line itself, then the rows a block keyword read after it,
// each line the stream consumed after the keyword's line (line_number,
// 1-based) up to its last, one blank before each; blank and comment lines
// among them add nothing.
std::string List_Line_And_Rows(const List_Stream& in, std::size_t line_number, std::string_view values);

// The lines that the rows of a block stand on (a matrix after its keyword),
// as a reader that passes over comment lines (List_Stream with
// Pass_Over_Comments) finds them: `rows` reads of `values` reals each, the
// first beginning on the line after line `after` (1-based) of lines. at[r]
// receives, in order, the numbers (1-based) of the lines read r takes its
// values from: every line it reaches that is neither a comment nor blank
// (one line for a row written on one; comments and blank lines among the
// rows stand where they are). The result is that of the first read that
// fails (End_Of_File when the lines end before the rows do, Bad_Value for a
// value that is no number), at then empty; Ok otherwise.
List_Result List_Block_Rows(const std::vector<std::string>& lines, std::size_t after, int rows, int values,
                            std::vector<std::vector<std::size_t>>& at);

}  // namespace vtlo
