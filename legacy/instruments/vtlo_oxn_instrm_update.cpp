// The wavelength and UB matrix written into an instrument file in place.
//
// The WAVE and UBMAT lines are found by the rule of Read_Current_Instrm (a
// keyword line may be indented; of each keyword the last line is the one it
// keeps, so that one is rewritten); the UBMAT rows by the shared rule of
// instrument files (List_Block_Rows): comment and blank lines among them
// stay where they are.
//
// The file is read once, by the text rule of its reader (a byte-order mark
// passed over, a tab a blank): the whole new content is built first, the old
// file copied to the backup byte for byte, and the new content written to a
// file beside the old one that is then renamed over it: a failure at any
// step leaves the file as it was and the orientation unchanged.
//
// Every number stands apart from the one before it, so that the reader
// takes the rows back: a UB value that would fill its F16.9 (-98765.43,
// 100000 or more) is written one column narrower after a blank; a value that
// is no finite number is refused.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"
#include "legacy/runtime/vtlo_units.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_listread.h"
#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_readback.h"
#include "runtime/vtlo_result_file.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

constexpr std::size_t Line_Width = 120;

// Shorter lines are padded to 120 characters; longer ones are kept whole.
std::string padded(std::string s) {
    if (s.size() < Line_Width) s.resize(Line_Width, ' ');
    return s;
}

// The keyword of a line by the rule of Read_Current_Instrm: the line
// without its leading blanks, its text before the first blank, at most 20
// characters, upper-cased; none for an empty line or a comment line (its
// first character after its blanks "!" or "#"). end is the column after
// the keyword.
std::string keyword(const std::string& line, std::size_t& end) {
    const std::string_view adj = vtlo::Trim_Left(line);
    if (adj.empty() || vtlo::Is_Comment_Line(adj)) return "";
    const std::size_t at = line.size() - adj.size();
    end = std::min(line.find(' ', at), line.size());
    std::string w = line.substr(at, std::min<std::size_t>(end - at, 20));
    return Legacy_Upper_Case(w);
}

// The first value of the wavelength and the UB matrix that is no finite
// number; none: true.
bool finite_values(const vtlo::Col_Mat3<float>& ub, float wave, std::string& what) {
    if (!std::isfinite(wave)) {
        what = "the wavelength " + vtlo::Fmt_Short(wave);
        return false;
    }
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            if (!std::isfinite(ub(i, j))) {
                what = "the UB-matrix value " + vtlo::Fmt_Short(ub(i, j));
                return false;
            }
    return true;
}

// Every line written as it stands; false at the first that fails (its
// 1-based number in failed).
bool write_all(int32_t unit, const std::vector<std::string>& lines, std::size_t& failed) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (!vtlo::Write_Line(unit, lines[i]).ok()) {
            failed = i + 1;
            return false;
        }
    return true;
}

}  // namespace

void Legacy_Update_Current_Instrm_File(std::string_view file_name, const vtlo::Col_Mat3<float>& ub, float wave) {
    if (!Current_Instrm_Set) {
        Legacy_Set_Instrm_Error(" Current Instrument not set! (call subroutine: Read_Current_Instrm) ");
        return;
    }
    const std::string file(vtlo::Trim_Right(file_name));
    if (std::string what; !finite_values(ub, wave, what)) {
        Legacy_Set_Instrm_Error("Error updating the file: " + file + " => " + what + " is no finite number");
        return;
    }
    if (!vtlo::File_Exists(file)) {
        Legacy_Set_Instrm_Error("Error opening the file: " + file + " => ZERO lines found!");
        return;
    }
    // the file's bytes, for the backup, and its lines as its reader reads them
    std::string old_bytes;
    if (!vtlo::Read_File_Bytes(file, old_bytes)) {
        Legacy_Set_Instrm_Error("Error opening the file: " + file);
        return;
    }
    std::vector<std::string> lines = vtlo::Text_Lines_Of(old_bytes);
    if (lines.empty()) {
        Legacy_Set_Instrm_Error("Error opening the file: " + file + " => ZERO lines found!");
        return;
    }
    for (std::string& l : lines) l = padded(std::move(l));

    // the WAVE line and the UBMAT line the reader keeps: the last of each
    std::size_t wave_at = 0, ub_at = 0, wave_end = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::size_t end = 0;
        const std::string k = keyword(lines[i], end);
        if (k == "WAVE") {
            wave_at = i + 1;
            wave_end = end;
        } else if (k == "UBMAT") {
            ub_at = i + 1;
        }
    }
    // the rows of the UBMAT block: the lines three reads take their values
    // from, comments and blank lines among them passed over (and kept)
    std::vector<std::vector<std::size_t>> rows_at;
    if (ub_at != 0) {
        const vtlo::List_Result r = vtlo::List_Block_Rows(lines, ub_at, 3, 3, rows_at);
        if (!r.ok()) {
            Legacy_Set_Instrm_Error("Error updating the file: " + file +
                                    (r.status == vtlo::Read_Status::Bad_Value
                                         ? " => UBMAT block unreadable (" + r.message + ")"
                                         : std::string(" => UBMAT block incomplete")));
            return;
        }
    }

    // the backup: the old file as it was, put in place whole
    if (const std::string name = file + ".bak"; !vtlo::Write_Result_File(name, old_bytes)) {
        Legacy_Set_Instrm_Error("Error opening the backup file: " + name);
        return;
    }

    // the new content
    const std::string value = vtlo::Fmt("(F10.5)", vtlo::Fmt_Lossless(wave));
    if (wave_at != 0) {
        std::string& l = lines[wave_at - 1];
        // the keyword as written, with its indent, a blank and the value
        l = padded(l.substr(0, wave_end) + " " + value);
    } else {
        lines.push_back(padded("WAVE " + value));
    }
    std::vector<std::string> rows;
    for (int i = 1; i <= 3; ++i)
        rows.push_back(padded(vtlo::Fmt_Apart(ub(i, 1), 16, 9) + vtlo::Fmt_Apart(ub(i, 2), 16, 9) +
                              vtlo::Fmt_Apart(ub(i, 3), 16, 9)));
    if (ub_at != 0) {
        // each old row replaced on its first line, the further lines of a row
        // spread over more than one left blank: the block keeps its line count
        for (std::size_t i = 0; i < 3; ++i)
            for (std::size_t k = 0; k < rows_at[i].size(); ++k)
                lines[rows_at[i][k] - 1] = k == 0 ? rows[i] : padded("");
    } else {
        lines.push_back(padded("UBMAT"));
        lines.insert(lines.end(), rows.begin(), rows.end());
    }

    // written beside the file, then put in place whole
    vtlo::Result_File result(file);
    int32_t out = -1;
    if (!result.Open_With([&out](const std::string& path) {
            return vtlo::Open_Free_Unit(path, vtlo::Unit_Action::Overwrite, out).ok();
        })) {
        Legacy_Set_Instrm_Error("Error updating the file: " + file);
        return;
    }
    std::size_t failed = 0;
    const bool written = write_all(out, lines, failed);
    const bool closed = vtlo::Close_Unit(out).ok();
    if (!written) {
        result.Discard();
        Legacy_Set_Instrm_Error("Error updating the file: " + file + " at line:" + vtlo::Fmt("(I4)", failed));
        return;
    }
    if (!result.Commit(closed)) {
        Legacy_Set_Instrm_Error("Error updating the file: " + file);
        return;
    }

    // the orientation, once the file holds it
    const DIFFRACTOMETER_TYPE& c = Current_Instrm;
    vtlo::Col_Mat3<float> s{};
    for (int i = 1; i <= 3; ++i) {
        s(i, 1) = c.e1[std::size_t(i - 1)];
        s(i, 2) = c.e2[std::size_t(i - 1)];
        s(i, 3) = c.e3[std::size_t(i - 1)];
    }
    Legacy_Set_Current_Orient(wave, ub, s);
}

}  // namespace vtlo_legacy
