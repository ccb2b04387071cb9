// The job-line reader of the frame tools (contract in tools_joblines.h).
#include "programs/tools/joblines/tools_joblines.h"

#include <algorithm>

#include "foundation/vtlo_strings.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_text.h"

namespace vtlo {

namespace {
bool Is_Blank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

bool Split_Job_Line(std::string_view line, Job_Line& out, const Job_Line_Options& options) {
    // A carriage return is skipped here as well, so the "\r" left on an empty line of a CRLF file
    // still counts as blank and gives false.
    std::size_t first = 0;
    while (first < line.size() && (Is_Blank(line[first]) || line[first] == '\r')) ++first;
    if (first == line.size()) return false;
    line.remove_prefix(first);  // a keyword line may be indented
    // the keyword and its values by the rule of every keyword file, a tab
    // being a blank (the values keep theirs)
    std::string text(line);
    // One character replaces one, so every offset in text is the same offset in line; the copy of
    // the values below depends on it.
    std::replace(text.begin(), text.end(), '\t', ' ');
    const Keyword_Line kl = Split_Keyword_Line(text);
    out.keyword = Lower_Case(kl.keyword);
    // Stored even when empty, since callers reuse one Job_Line and would otherwise keep the values
    // of the line before. With bare_word_is_value the word "S1.nxs" gives keyword "s1.nxs" and
    // values "S1.nxs", its case kept.
    if (kl.values.empty())
        out.values = kl.alone && options.bare_word_is_value ? std::string(line) : std::string();
    else
        out.values = std::string(line.substr(static_cast<std::size_t>(kl.values.data() - text.data()), kl.values.size()));
    return true;
}

bool Job_Line_Is_Keyword(std::string_view line, std::initializer_list<std::string_view> keywords,
                         const Job_Line_Options& options) {
    Job_Line jl;
    if (!Split_Job_Line(line, jl, options)) return false;
    // Only jl.keyword is lowered, so an entry of keywords with a capital would never match.
    return std::find(keywords.begin(), keywords.end(), jl.keyword) != keywords.end();
}

std::string Job_Glued_Note(std::string_view line, std::initializer_list<std::string_view> keywords,
                           const Job_Line_Options& options) {
    if (line.empty() || Job_Line_Is_Keyword(line, keywords, options)) return {};
    std::string text(line);
    std::replace(text.begin(), text.end(), '\t', ' ');
    // The first keyword in list order that yields a note decides.
    for (const std::string_view kw : keywords)
        if (std::string note = Glued_Keyword_Note(kw, text); !note.empty()) return note;
    return {};
}

bool Job_Line_Ends_List(std::string_view line, std::initializer_list<std::string_view> keywords,
                        const Job_Line_Options& options) {
    return Job_Line_Is_Keyword(line, keywords, options) || !Job_Glued_Note(line, keywords, options).empty();
}

std::string Job_Value_Text(const Job_Line& line, std::size_t n) {
    const std::string written = Fmt_As_Written(line.values, n);
    // Without a written value the keyword stands alone, with no trailing blank.
    return written.empty() ? line.keyword : line.keyword + " " + written;
}

Job_Value_Fault Job_Value_Fault_Of(const Job_Line& line, std::string_view kinds) {
    const List_Number_Check c = List_Check_Numbers(line.values, kinds);
    // One check result feeds both fields, so the flag and the text agree.
    return {c.unusable(), List_Fault_Line(line.keyword, line.values, kinds, c)};
}

bool Read_Job_File(std::string_view path, std::vector<std::string>& lines) {
    return Read_Text_Lines(path, lines);
}

}  // namespace vtlo
