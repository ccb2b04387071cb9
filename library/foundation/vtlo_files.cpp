// Text files read whole into memory. Each routine opens its own read stream
// and closes it before it returns, so a stream the caller holds on the same
// file is never moved.
#include <algorithm>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"

namespace vtlo {

namespace {

// The file "exists" for these readers when it is there and is not a folder.
bool file_there(const std::string& name) { return File_Exists(name); }

}  // namespace

FILE_TYPE Read_File(std::string_view filename) {
    FILE_TYPE f;
    f.file_name = std::string(Trim_Right(filename));
    f.line_count = 0;
    if (!file_there(f.file_name)) {
        Set_Error_Flag(1, "The file: " + f.file_name + " does not exist ");
        return f;
    }
    std::vector<std::string> lines;
    if (!Read_Text_Lines(f.file_name, lines)) {
        Set_Error_Flag(1, "The file: " + f.file_name + " cannot be read ");
        return f;
    }
    if (lines.empty()) {
        Set_Error_Flag(1, "The file: " + f.file_name + " contains no lines ! ");
        return f;
    }
    f.lines.reserve(lines.size());
    for (auto& l : lines) {
        l.resize(Len_Trim(l));
        f.lines.push_back(STRING_ARRAY_TYPE{std::move(l)});
    }
    f.line_count = static_cast<int32_t>(f.lines.size());
    return f;
}

std::string Glued_Keyword_Note(std::string_view keyword, const FILE_TYPE& file) {
    const std::size_t n = std::min(file.lines.size(), static_cast<std::size_t>(std::max(file.line_count, 0)));
    for (std::size_t i = 0; i < n; ++i)
        if (std::string note = Glued_Keyword_Note(keyword, file.lines[i].text); !note.empty()) return note;
    return {};
}

int32_t Number_lines(std::string_view filename, std::optional<std::string_view> stop) {
    std::string name(Trim_Right(filename));
    if (!file_there(name)) {
        Set_Error_Flag(1, "Number_lines@STRINGS: The file: " + name + " does not exist ");
        return 0;
    }
    std::vector<std::string> lines;
    if (!Read_Text_Lines(name, lines)) {
        Set_Error_Flag(1, "Number_lines@STRINGS: The file: " + name + " cannot be read ");
        return 0;
    }
    if (!stop) return static_cast<int32_t>(lines.size());

    const std::size_t k = Len_Trim(*stop);
    const std::string key = Upper_Case(stop->substr(0, k));
    int32_t count = 0;
    for (const auto& l : lines) {
        // Prefix test on the left-adjusted line, ignoring case; a line shorter
        // than the key compares as if padded with blanks.
        std::string head = Upper_Case(Fixed_Text(Adjust_Left(l), k));
        if (head == key) break;
        ++count;
    }
    return count;
}

namespace {

// Read_File_Lines, telling whether the lines were read.
bool read_file_lines(const std::string& name, int32_t n, std::vector<std::string>& lines, std::size_t line_len) {
    if (!file_there(name)) {
        Set_Error_Flag(1, "The file: " + name + " does not exist ");
        return false;
    }
    if (n <= 0) return true;
    std::vector<std::string> all;
    if (!Read_Text_Lines(name, all)) {
        Set_Error_Flag(1, "The file: " + name + " cannot be read ");
        return false;
    }
    const std::size_t count = static_cast<std::size_t>(n);
    if (lines.size() < count) lines.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::string text = i < all.size() ? std::move(all[i]) : std::string();
        lines[i] = line_len > 0 ? Fixed_Text(text, line_len) : std::move(text);
    }
    return true;
}

}  // namespace

void Read_File_Lines(std::string_view filename, int32_t n, std::vector<std::string>& lines, std::size_t line_len) {
    read_file_lines(std::string(Trim_Right(filename)), n, lines, line_len);
}

LINE_LIST_TYPE File_To_Line_List(std::string_view filename) {
    LINE_LIST_TYPE list;
    std::string name(Trim_Right(filename));
    int32_t n = Number_lines(name);
    if (n == 0) {
        Set_Error_Flag(1, "The file " + name + " contains nothing");
        return list;
    }
    std::vector<std::string> lines;
    if (!read_file_lines(name, n, lines, Line_List_Len)) return list;  // message set by the reader
    list.line_count = n;
    list.lines = std::move(lines);
    return list;
}

}  // namespace vtlo
