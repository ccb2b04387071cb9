// Calibration of the multi-cell powder detectors: the module's calibration
// state and the readers of the text calibration files of K2C, K3E, K8 and
// K24.
#include <array>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_maths.h"
#include "foundation/vtlo_strings.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "runtime/vtlo_listread.h"

namespace vtlo {

// The four instrument readers clear this first and set it as their last step, so an early return
// from one of them leaves it false. A caller can test it instead of inspecting the tables.
bool Calibration_Loaded = false;
// Filled by the K24 reader alone: sized to the cell count, then replaced by the result of sorting
// the positions. The other readers leave its content as it was.
std::vector<int32_t> Cell_Order;

namespace {

// Line_Numbers::Read recognises an overfull line by comparing message text, so this must stay
// identical to what Get_Num reports, apart from trailing blanks.
constexpr const char* Get_Num_Overflow = "Get_Num@STRINGS: More numbers in the line than room in the arrays";

// Largest cell count a K24 calibration may state.
constexpr int32_t K24_Max_Cells = 1000000;

// The numbers of one line, with room for N of them. False when the line
// holds more numbers than that (Get_Num's report of it). A word that is not
// a number leaves Get_Num's own report in Lib_Error, as Get_Num does.
template <std::size_t N>
struct Line_Numbers {
    // Get_Num fills both arrays from the same line, so a caller takes indices from i and measured
    // values from r.
    std::array<float, N> r{};
    std::array<int32_t, N> i{};
    int32_t count = 0;
    // True does not mean that the line was well formed: a word that is not a number also gives
    // true. Callers therefore check count as well, and K3E looks at Lib_Error after its sections.
    bool Read(std::string_view line) {
        Get_Num(line, Vec_View<float>(r), Vec_View<int32_t>(i), count);
        return !(Lib_Error.ierr != 0 && Trim_Right(Lib_Error.msg) == Get_Num_Overflow);
    }
};

void fail(const std::string& msg) { Set_Error_Flag(1, msg); }

// Returns the record to its reset state.
void reset(CALIBRATION_DETECTOR_TYPE& cal) { cal = CALIBRATION_DETECTOR_TYPE{}; }

// Sizes, code and start values of the tables (positions 0, efficiencies 1.0,
// cells active as given).
void start_record(CALIBRATION_DETECTOR_TYPE& cal, const char* code, int32_t ndet, int32_t ncells, bool active) {
    cal.name_instrm = code;
    cal.ndet = ndet;
    cal.ncells = ncells;
    cal.posx.assign(static_cast<std::size_t>(ndet), 0.0f);
    cal.effic = Numor_Table<float>(ncells, ndet, 1.0f);
    cal.active = Numor_Table<uint8_t>(ncells, ndet, active ? 1 : 0);
    cal.posx_set = false;
}

// 1-based number of the first line that contains the keyword, 0 when none.
int32_t find_keyword(const std::vector<std::string>& lines, int32_t n, std::string_view key) {
    for (int32_t i = 1; i <= n; ++i)
        if (lines[static_cast<std::size_t>(i - 1)].find(key) != std::string::npos) return i;
    return 0;
}

// The common start of the K2C, K3E and K8 readers: the file's lines, or
// false after the reader's failure.
bool read_lines(std::string_view file, const char* code, CALIBRATION_DETECTOR_TYPE& cal,
                std::vector<std::string>& lines, int32_t& n) {
    // The error state is cleared before reading because the test after Read_File_Lines takes a
    // nonzero ierr as a failure of this file.
    reset(cal);
    Clear_Error();
    Calibration_Loaded = false;
    n = Number_lines(file);
    if (n < 1) {
        fail(std::string(" Problems reading Calibration File for ") + code + " Instrument");
        return false;
    }
    Read_File_Lines(file, n, lines);
    if (Lib_Error.ierr != 0) {
        fail(std::string(" Problems reading Calibration File for ") + code + " Instrument");
        return false;
    }
    return true;
}

// A K8 data line: leading blanks off, its first 80 characters; skipped when
// that is blank or begins with "#".
bool k8_data_line(const std::string& line, std::string& text) {
    // The 80 characters are counted after the leading blanks are gone, so indentation uses up none
    // of them.
    std::string_view s = Trim_Left(line);
    text = std::string(s.substr(0, 80));
    return !Is_Blank(text) && text[0] != '#';
}

// Name and counts stay in the record, so after a K8 failure ndet is still 9 although posx is
// empty. Check the tables or Calibration_Loaded before looping over the counts.
void release_tables(CALIBRATION_DETECTOR_TYPE& cal) {
    cal.posx.clear();
    cal.effic = Numor_Table<float>();
    cal.active = Numor_Table<uint8_t>();
    cal.posx_set = false;  // the positions went with the table
}

}  // namespace

void Read_Calibration_File(std::string_view file_name, std::string_view instrument, CALIBRATION_DETECTOR_TYPE& cal) {
    // The readers reset the record again themselves, as they can be called directly; this reset
    // serves the branch for an unknown instrument.
    reset(cal);
    Clear_Error();
    std::string name(Trim_Right(instrument));
    std::string code = Upper_Case(name);
    if (code == "K2C")
        Read_Calibration_File_K2C(file_name, cal);
    else if (code == "K3E")
        Read_Calibration_File_K3E(file_name, cal);
    else if (code == "K8")
        Read_Calibration_File_K8(file_name, cal);
    else if (code == "K24")
        Read_Calibration_File_K24(file_name, cal);
    else
        fail(" Problems reading Calibration File for " + name + " Instrument");
}

void Read_Calibration_File_K2C(std::string_view file_name, CALIBRATION_DETECTOR_TYPE& cal) {
    std::vector<std::string> lines;
    int32_t n = 0;
    if (!read_lines(file_name, "K2C", cal, lines, n)) return;
    start_record(cal, "K2C", 25, 1, true);

    const char* pos_msg = " Problems reading Positions of Detectors for K2C Instrument";
    const char* eff_msg = " Problems reading Efficiency values for Detectors of K2C Instrument";
    Line_Numbers<25> num;
    if (n < 2 || !num.Read(lines[1]) || num.count != 25) return fail(pos_msg);
    for (int j = 0; j < 25; ++j) cal.posx[static_cast<std::size_t>(j)] = num.r[static_cast<std::size_t>(j)];
    // Set before the efficiencies are read, so a failure there still leaves the positions marked
    // as present.
    cal.posx_set = true;

    if (n < 3 || !num.Read(lines[2]) || num.count != 25) return fail(eff_msg);
    for (int j = 1; j <= 25; ++j) {
        float e = num.r[static_cast<std::size_t>(j - 1)];
        cal.effic(1, j) = e;
        if (e < 0.0f) cal.active(1, j) = 0;
    }
    Calibration_Loaded = true;
}

void Read_Calibration_File_K3E(std::string_view file_name, CALIBRATION_DETECTOR_TYPE& cal) {
    std::vector<std::string> lines;
    int32_t n = 0;
    if (!read_lines(file_name, "K3E", cal, lines, n)) return;
    // Cells start inactive here because the zones section switches on the ones in use.
    start_record(cal, "K3E", 128, 128, false);
    auto line = [&](int32_t i) -> const std::string& { return lines[static_cast<std::size_t>(i - 1)]; };

    // Positions.
    const char* pos_msg = " Problems reading Angles positions for Detectors in K3E Instrument";
    int32_t k = find_keyword(lines, n, "angles");
    if (k == 0) return fail(pos_msg);
    Line_Numbers<6> num;
    int placed = 0;
    for (int32_t i = k + 1; i <= n && placed < 128; ++i) {
        // Lines may hold one to six angles, but must end exactly on 128: after 21 lines of six
        // (126), a line of two completes the table and another six is refused.
        if (!num.Read(line(i)) || num.count < 1 || placed + num.count > 128) return fail(pos_msg);
        for (int m = 0; m < num.count; ++m) cal.posx[static_cast<std::size_t>(placed++)] = num.r[static_cast<std::size_t>(m)];
    }
    cal.posx_set = true;

    // Zones: line k of the section sets the cells of detectors 2k+1 and 2k+2.
    k = find_keyword(lines, n, "zones");
    if (k == 0) return fail(" Problems reading Zones values for Detectors in K3E Instrument");
    const char* zone_msg = " Problems reading active zones for Detectors in K3E Instrument";
    for (int32_t z = 0; z < 64; ++z) {
        int32_t i = k + 1 + z;
        if (i > n) return fail(zone_msg);
        std::string text = line(i);
        std::size_t star = text.find('*');
        // Text from the asterisk on is cut off, so numbers in it cannot disturb the count of four.
        if (star != std::string::npos) text.resize(star);
        if (!num.Read(text) || num.count != 4) return fail(zone_msg);
        int32_t a = num.i[0], b = num.i[1], c = num.i[2], d = num.i[3];
        // These bounds keep both loops inside cells 1 to 128. The second range runs mirrored: 10
        // 117 138 245 opens cells 11 to 118 in both detectors. A reversed pair passes and opens no
        // cell.
        if (!(a >= 0 && b <= 127 && c >= 128 && d <= 255)) return fail(zone_msg);
        for (int32_t cell = a + 1; cell <= b + 1; ++cell) cal.active(cell, 2 * z + 1) = 1;
        for (int32_t cell = 256 - d; cell <= 256 - c; ++cell) cal.active(cell, 2 * z + 2) = 1;
    }
    // Read lets a word that is not a number through, so a report still standing in Lib_Error ends
    // the reading here.
    if (Lib_Error.ierr == 1) return;

    // Efficiencies: per detector lines of six values and a closing pair; an
    // even detector lists its cells from 128 down.
    const char* eff_msg = " Problems reading Efficiencies values for Detectors in K3E Instrument";
    k = find_keyword(lines, n, "efficiencies");
    if (k == 0) return fail(eff_msg);
    std::array<float, 128> buffer;
    buffer.fill(1.0f);
    int p = 0;
    int32_t det = 0;
    for (int32_t i = k + 1; i <= n && det < 128; ++i) {
        if (!num.Read(line(i)) || num.count < 1) return fail(eff_msg);
        if (num.count != 6 && num.count != 2) return fail(eff_msg);
        if (p + num.count > 128) return fail(eff_msg);
        for (int m = 0; m < num.count; ++m) buffer[static_cast<std::size_t>(p++)] = num.r[static_cast<std::size_t>(m)];
        // The pair is what closes a detector, normally after 21 lines of six (126 + 2 = 128). If
        // it comes earlier, the unread places keep 1.0. For an even detector the first value read
        // goes to cell 128.
        if (num.count == 2) {
            ++det;
            for (int c = 1; c <= 128; ++c)
                cal.effic(c, det) = (det % 2 == 1) ? buffer[static_cast<std::size_t>(c - 1)]
                                                   : buffer[static_cast<std::size_t>(128 - c)];
            buffer.fill(1.0f);
            p = 0;
        }
    }
    if (Lib_Error.ierr == 1) return;

    for (int32_t d = 1; d <= 128; ++d)
        for (int32_t c = 1; c <= 128; ++c) {
            // The table ends up holding reciprocals, so 0.5 becomes 2.0. Testing for values up to
            // 0 first avoids the division, and -1.0 then marks cells switched off here or never
            // opened by a zone.
            float& e = cal.effic(c, d);
            if (e <= 0.0f)
                cal.active(c, d) = 0;
            else
                e = 1.0f / e;
            if (!cal.active(c, d)) e = -1.0f;
        }
    Calibration_Loaded = true;
}

void Read_Calibration_File_K8(std::string_view file_name, CALIBRATION_DETECTOR_TYPE& cal) {
    std::vector<std::string> lines;
    int32_t n = 0;
    if (!read_lines(file_name, "K8", cal, lines, n)) return;
    start_record(cal, "K8", 9, 64, true);
    // Unlike the other readers, K8 drops its tables on failure, so no partly filled values remain.
    auto failed_k8 = [&](const char* msg) {
        release_tables(cal);
        fail(msg);
    };

    const char* pos_msg = " Problems reading Angles positions for Detectors in K8 Instrument";
    int32_t k = find_keyword(lines, n, "angles");
    if (k == 0) return failed_k8(pos_msg);
    Line_Numbers<6> num;
    std::string text;
    int placed = 0;
    for (int32_t i = k + 1; i <= n && placed < 9; ++i) {
        if (!k8_data_line(lines[static_cast<std::size_t>(i - 1)], text)) continue;
        if (!num.Read(text) || num.count != 2) return failed_k8(pos_msg);
        // Positions go in by order of the data lines; the first number of the pair is not used as
        // an index.
        cal.posx[static_cast<std::size_t>(placed++)] = num.r[1];
    }
    cal.posx_set = true;

    const char* eff_msg = " Problems reading Efficiencies values for Detectors in K8 Instrument";
    k = find_keyword(lines, n, "effic");
    if (k == 0) return failed_k8(eff_msg);
    // This loop runs to the end of the file, so the efficiencies must be the last section: a later
    // data line without three numbers fails. Lines may come in any order, a repeated pair keeps
    // its last value, and unlisted cells keep 1.0.
    for (int32_t i = k + 1; i <= n; ++i) {
        if (!k8_data_line(lines[static_cast<std::size_t>(i - 1)], text)) continue;
        if (!num.Read(text) || num.count != 3) return failed_k8(eff_msg);
        int32_t d = num.i[0], c = num.i[1];
        // Detector and cell come from the file and index the table directly, so they are checked
        // first.
        if (d < 1 || d > 9 || c < 1 || c > 64) return failed_k8(eff_msg);
        cal.effic(c, d) = num.r[2];
    }
    // Negative values alone switch a cell off; efficiencies are not inverted as they are for K3E
    // and K24.
    for (int32_t d = 1; d <= 9; ++d)
        for (int32_t c = 1; c <= 64; ++c)
            if (cal.effic(c, d) < 0.0f) cal.active(c, d) = 0;
    Calibration_Loaded = true;
}

void Read_Calibration_File_K24(std::string_view file_name, CALIBRATION_DETECTOR_TYPE& cal) {
    reset(cal);
    Clear_Error();
    Calibration_Loaded = false;
    std::string file(Trim_Right(file_name));
    bool ok = false;
    List_Stream in = List_Stream::Open(file, ok);
    if (!ok) return fail(" Problems reading Calibration File: " + file + ", for K24 Instrument");

    // The cell count stands between the first "(" and the first ")" of the
    // first line.
    const std::string npts_msg = " Problem reading the number of points of the K24 detector in calibration file: " + file;
    std::string first;
    if (!in.Read_Line(first)) return fail(npts_msg);
    std::size_t lp = first.find('('), rp = first.find(')');
    std::string inside;
    if (lp != std::string::npos && rp != std::string::npos && rp > lp) inside = first.substr(lp + 1, rp - lp - 1);
    int32_t ncell = 0;
    // A line such as "cells (1200)" gives 1200. With missing or reversed brackets the text is
    // empty and ncell starts at 0, below the accepted range. The upper limit is applied before any
    // table is sized from the count.
    if (!List_Read(inside, ncell).ok() || ncell < 1 || ncell > K24_Max_Cells) return fail(npts_msg);

    cal.ndet = ncell;
    Cell_Order.assign(static_cast<std::size_t>(ncell), 0);
    // Each cell counts as a detector with one cell. This must precede the reads below, since the
    // size of posx sets how many positions are requested.
    start_record(cal, "K24", ncell, 1, true);

    if (!in.Read(cal.posx).ok())
        return fail(" Problem reading cell positions of K24 detector in calibration file: " + file);
    cal.posx_set = true;
    // Reads straight into the table's storage, which works because one cell per detector makes it
    // a single run in detector order.
    Vec_View<float> eff(cal.effic.data(), ncell);
    if (!in.Read(eff).ok())
        return fail(" Problem reading efficiencies of K24 detector in calibration file: " + file);

    // The sort gets a read-only view, so positions and efficiencies stay in file order and
    // Cell_Order carries the sorted order.
    Cell_Order = SORT_R(Vec_View<const float>(cal.posx.data(), ncell), ncell);
    if (Lib_Error.ierr != 0) return;  // the sort's own report
    for (int32_t j = 1; j <= ncell; ++j) {
        // Usable efficiencies become reciprocals, as 0.8 becomes 1.25. A value of 0 or less stays
        // as read and is marked by active alone, without the -1.0 used for K3E.
        float& e = cal.effic(1, j);
        if (e <= 0.0f)
            cal.active(1, j) = 0;
        else
            e = 1.0f / e;
    }
    Calibration_Loaded = true;
}

}  // namespace vtlo
