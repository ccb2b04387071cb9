// The job-line reader of the frame tools.
//
// A job file holds one keyword a line: the text before the line's first blank
// (space or tab), "=", ":" or ",", turned to lower case and compared whole by
// the tool; the rest of the line after the blanks, at most one "=", ":" or
// "," and the blanks after it (Split_Keyword_Line of runtime/vtlo_text.h:
// "threshold 40", "threshold=40", "threshold: 40", "threshold, 40" alike) is
// the value text, read list-directed (vtlo_listread.h) from that line alone.
// A line that is blank is no job line. A keyword line may be indented, in
// every tool's job: the keyword is taken after the line's leading blanks.
// A line without a blank is a keyword without values, unless the tool asks
// otherwise:
//  - bare_word_is_value: a line of its keyword alone (no blank, no
//    separator) is also its own value text.
// Lines and values are kept whole, whatever their length.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/vtlo_listread.h"

namespace vtlo {

struct Job_Line_Options {
    bool bare_word_is_value = false;  // a line without a blank is its own value text too
};

struct Job_Line {
    std::string keyword;  // lower case
    std::string values;   // the value text (or the whole word, see above)
};

// Splits one line. False for a line that is empty or blank (out untouched).
bool Split_Job_Line(std::string_view line, Job_Line& out, const Job_Line_Options& options = {});

// Whether line is one of keywords (lower case) of a job split with options:
// what a scan list tells a job line from a scan that it does not count.
bool Job_Line_Is_Keyword(std::string_view line, std::initializer_list<std::string_view> keywords,
                         const Job_Line_Options& options = {});

// The line said of a job line whose first word glues one of keywords to its
// value by a character that is no separator ("threshold;40 is read as an
// unknown word: a blank or a tab ends a keyword", Glued_Keyword_Note of
// runtime/vtlo_text.h): such a line is no keyword line, and a tool says it
// as a value it cannot read (or stops). Empty for any other line, a
// keyword line among them; split with options.
std::string Job_Glued_Note(std::string_view line, std::initializer_list<std::string_view> keywords,
                           const Job_Line_Options& options = {});

// Whether line is a keyword line of the job, one of keywords written plainly
// or glued to its value (Job_Line_Is_Keyword, Job_Glued_Note, split with
// options): a list of lines (a scan list) ends before it.
bool Job_Line_Ends_List(std::string_view line, std::initializer_list<std::string_view> keywords,
                        const Job_Line_Options& options = {});

// Reads items from the value text of one line. True only when every item was
// read (a null value or a "/" that ends the list counts as read and leaves its
// item as it was); a short line or a value that does not read is false.
template <class... T>
bool Read_Job_Values(std::string_view values, T&&... items) {
    return List_Read(values, std::forward<T>(items)...).ok();
}

// The keyword and the first n values of a job line as the job writes them:
// how a tool's line names a value it refuses or replaces ("min_size 0").
std::string Job_Value_Text(const Job_Line& line, std::size_t n = 1);

// Why the value text of a job line does not read as the kinds
// (List_Check_Numbers: 'N' a whole number, 'R' a real): unusable when it is
// a number no item of its kind holds (1e300, 2.5 for a whole number), which
// a tool never takes as a value it cannot read; line names the keyword, the
// values as written and why (List_Fault_Line: "width 1e300 is beyond the
// largest whole number, 2147483647", "box 1 2 3 cannot be read as 4 whole
// numbers").
struct Job_Value_Fault {
    bool unusable = false;
    std::string line;
};
Job_Value_Fault Job_Value_Fault_Of(const Job_Line& line, std::string_view kinds);

// The lines of a job file, whole. False when the file cannot be read.
bool Read_Job_File(std::string_view path, std::vector<std::string>& lines);

}  // namespace vtlo
