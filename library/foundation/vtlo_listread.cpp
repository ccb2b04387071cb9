// The list-directed reader (see vtlo_listread.h).
#include "vtlo_listread.h"

#include <fstream>

namespace vtlo {
namespace listread_detail {

// Loads a text file whole into lines and hands them out in order through Read_Line, while the
// list-directed entry points return Bad_Value and consume nothing.
List_Result Read_Items(Line_Source&, std::string_view, const Item_List&) {
    return {Read_Status::Bad_Value, 0, "list-directed reader not built yet"};
}

List_Result Read_One_Line(std::string_view, const Item_List&) {
    return {Read_Status::Bad_Value, 0, "list-directed reader not built yet"};
}

}  // namespace listread_detail

List_Stream List_Stream::Open(const std::string& path, bool& ok) {
    List_Stream s;
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    if (!ok) return s;
    std::string line;
    while (std::getline(in, line)) {
        // Binary mode keeps the CR of a CR LF ending, so "12\r" is cut to "12" here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        s.lines_.push_back(std::move(line));
    }
    // Reaching the end also sets the fail bit; only bad marks a read error, so an empty file is
    // ok.
    ok = !in.bad();
    return s;
}

List_Result List_Stream::Read_List(const listread_detail::Item_List&) {
    return {Read_Status::Bad_Value, 0, "list-directed reader not built yet"};
}

bool List_Stream::Read_Line(std::string& line) {
    if (At_End()) return false;
    line = lines_[static_cast<std::size_t>(next_++)];
    return true;
}

}  // namespace vtlo
