// Writing a new wavelength and UB matrix into an instrument file in place.
//
// The WAVE line and the UBMAT block are found as the reader finds them:
// comment lines (first character after the blanks "!" or "#") are never
// keyword lines, a keyword line may be indented and its keyword ends at a
// blank, "=", ":" or "," (Split_Keyword_Line: "WAVE=1.1", "UBMAT:"), and
// of each keyword the last line is the one the reader keeps, so it is the
// one rewritten; comments and blank lines among the rows of the block stay
// where they are while each row is replaced.
//
// The old content goes to "<file>.bak" first, the old file byte for byte (its
// byte-order mark, tabs and line ends as they were). The new content is written as
// a result file (a temporary beside it, renamed over it), so the file is
// either replaced whole or left as it was; the current orientation changes only
// after the file was replaced.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"
#include "instruments/vtlo_instrm_text.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "runtime/vtlo_listread.h"
#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_result_file.h"
#include "runtime/vtlo_text.h"

namespace vtlo {

using namespace instrm_detail;

namespace {

constexpr std::size_t Record_Len = 120;

// Writes the lines as the file path, each padded to 120 characters, put in
// place whole; false (and the file as it was) when any write fails.
bool write_lines(const std::string& path, const std::vector<std::string>& lines) {
    Result_File file(path);
    std::ostream& out = file.stream();
    for (const auto& l : lines) {
        std::string rec = padded_min(l, Record_Len);
        rec += '\n';
        out.write(rec.data(), static_cast<std::streamsize>(rec.size()));
    }
    return file.Commit();
}

// The first value of the wavelength and the UB matrix that is no finite
// number (the reader refuses such a file); none: true.
bool finite_values(const Instrm_Mat3& ub, float wave, std::string& what) {
    if (!std::isfinite(wave)) {
        what = "the wavelength " + Fmt_Short(wave);
        return false;
    }
    for (const auto& row : ub)
        for (float v : row)
            if (!std::isfinite(v)) {
                what = "the UB-matrix value " + Fmt_Short(v);
                return false;
            }
    return true;
}

// 3F16.9; the reader takes the rows back as lists of values.
std::string ub_row(const std::array<float, 3>& r) {
    return file_real(r[0], 16, 9) + file_real(r[1], 16, 9) + file_real(r[2], 16, 9);
}

}  // namespace

void Update_Current_Instrm_File(std::string_view file_name, const Instrm_Mat3& ub, float wave) {
    if (!Current_Instrm_Set) {
        Set_Error_Flag(1, " Current Instrument not set! (call subroutine: Read_Current_Instrm) ");
        return;
    }
    const std::string file(Trim_Right(file_name));
    // a value the reader would refuse is not written
    if (std::string what; !finite_values(ub, wave, what)) {
        Set_Error_Flag(1, "Error updating the file: " + file + " => " + what + " is no finite number");
        return;
    }
    if (!File_Exists(file)) {
        Set_Error_Flag(1, "Error opening the file: " + file + " => ZERO lines found!");
        return;
    }
    // the file read once: its bytes go to the backup, its lines (by the
    // reader's text rule) are updated
    std::string old_bytes;
    if (!Read_File_Bytes(file, old_bytes)) {
        Set_Error_Flag(1, "Error opening the file: " + file);
        return;
    }
    std::vector<std::string> lines = Text_Lines_Of(old_bytes);
    if (lines.empty()) {
        Set_Error_Flag(1, "Error opening the file: " + file + " => ZERO lines found!");
        return;
    }
    for (auto& l : lines)
        if (!l.empty() && l.back() == '\r') l.pop_back();

    // The WAVE and UBMAT lines the reader keeps: the last of each, their
    // keywords split by the rule of every keyword file.
    int wave_line = -1, ub_line = -1;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        const std::string& l = lines[static_cast<std::size_t>(i)];
        if (Is_Blank(l) || Is_Comment_Line(l)) continue;
        const std::string key = Upper_Case(Split_Keyword_Line(l).keyword);
        if (key == "WAVE")
            wave_line = i;
        else if (key == "UBMAT")
            ub_line = i;
    }
    // The rows of the UBMAT block, found as the reader finds them: the lines
    // its three reads take their values from, comments and blank lines among
    // them passed over (and kept where they stand).
    std::vector<std::vector<std::size_t>> rows;
    if (ub_line >= 0) {
        const List_Result r = List_Block_Rows(lines, static_cast<std::size_t>(ub_line) + 1, 3, 3, rows);
        if (!r.ok()) {
            Set_Error_Flag(1, "Error updating the file: " + file +
                                  (r.status == Read_Status::Bad_Value ? " => UBMAT block unreadable (" + r.message + ")"
                                                                      : std::string(" => UBMAT block incomplete")));
            return;
        }
    }

    if (!Write_Result_File(file + ".bak", old_bytes)) {
        Set_Error_Flag(1, "Error opening the backup file: " + file + ".bak");
        return;
    }

    const std::string wave_text = file_real(wave, 10, 5);
    if (wave_line >= 0) {
        // the keyword as written (with its indent, and its "=", ":" or ","
        // where the line has one), then the new value
        std::string& l = lines[static_cast<std::size_t>(wave_line)];
        const std::string_view kw = Split_Keyword_Line(l).keyword;
        const std::size_t end = static_cast<std::size_t>(kw.data() - l.data()) + kw.size();
        const std::size_t sep = l.find_first_not_of(' ', end);
        std::string head = l.substr(0, end);
        head += sep != std::string::npos && Keyword_Separators.find(l[sep]) != std::string_view::npos
                    ? l.substr(end, sep + 1 - end)
                    : std::string(" ");
        l = head + wave_text;
    } else {
        lines.push_back("WAVE " + wave_text);
    }
    if (ub_line >= 0) {
        // each old row replaced on its first line, the further lines of a row
        // the file spread over more than one left blank: the block keeps its
        // line count
        for (std::size_t i = 0; i < 3; ++i)
            for (std::size_t k = 0; k < rows[i].size(); ++k)
                lines[rows[i][k] - 1] = k == 0 ? ub_row(ub[i]) : std::string();
    } else {
        lines.push_back("UBMAT");
        for (int i = 0; i < 3; ++i) lines.push_back(ub_row(ub[i]));
    }

    if (!write_lines(file, lines)) {
        Set_Error_Flag(1, "Error updating the file: " + file);
        return;
    }

    const DIFFRACTOMETER_TYPE& c = Current_Instrm;
    Instrm_Mat3 s{};
    for (int i = 0; i < 3; ++i) {
        s[i][0] = c.e1[i];
        s[i][1] = c.e2[i];
        s[i][2] = c.e3[i];
    }
    Set_Current_Orient(wave, ub, s);
}

}  // namespace vtlo
