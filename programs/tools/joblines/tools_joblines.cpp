// The job-line reader of the frame tools (contract in tools_joblines.h).
#include "programs/tools/joblines/tools_joblines.h"

#include "foundation/vtlo_strings.h"
#include "runtime/vtlo_format.h"

namespace vtlo {

namespace {
bool Is_Blank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

bool Split_Job_Line(std::string_view line, Job_Line& out, const Job_Line_Options& options) {
    std::size_t first = 0;
    while (first < line.size() && (Is_Blank(line[first]) || line[first] == '\r')) ++first;
    if (first == line.size()) return false;
    if (options.left_adjust) line.remove_prefix(first);
    std::size_t blank = 0;
    while (blank < line.size() && !Is_Blank(line[blank])) ++blank;
    out.keyword = Lower_Case(line.substr(0, blank));
    if (blank < line.size()) {
        out.values = std::string(line.substr(blank + 1));
    } else {
        out.values = options.bare_word_is_value ? std::string(line) : std::string();
    }
    return true;
}

std::string Job_Value_Text(const Job_Line& line, std::size_t n) {
    const std::string written = Fmt_As_Written(line.values, n);
    return written.empty() ? line.keyword : line.keyword + " " + written;
}

Job_Value_Fault Job_Value_Fault_Of(const Job_Line& line, std::string_view kinds) {
    const List_Number_Check c = List_Check_Numbers(line.values, kinds);
    return {c.unusable(), List_Fault_Line(line.keyword, line.values, kinds, c)};
}

bool Read_Job_File(std::string_view path, std::vector<std::string>& lines) {
    return Read_Text_Lines(path, lines);
}

}  // namespace vtlo
