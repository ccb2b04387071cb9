// Calibration files of the multidetector powder instruments K2C, K3E, K8
// and K24 and the reader chosen by instrument name.
//
// K2C, K3E and K8 files are read whole as lines (kept whole) and their
// numbers taken word by word by GETNUM, which is always given room for every
// word of the line, so the count it returns is the line's true count. K24
// files are read in free format through a unit of their own, closed on every
// path. Every index taken from a file is checked against the record's arrays
// before it is used.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"
#include "legacy/runtime/vtlo_units.h"
#include "runtime/vtlo_listread.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

// The largest number of K24 cells a file may announce.
constexpr int32_t Max_K24_Cells = 1000000;

void reset(CALIBRATION_DETECTOR_TYPE& c) {
    c.name.Clear();
    c.ndet = 0;
    c.npoints = 0;
    c.posx = std::vector<float>();
    c.effic = vtlo::Col_Matrix<float>();
    c.active = vtlo::Col_Matrix<int32_t>();
}

// Releases the three arrays; name and counts stay.
void release_arrays(CALIBRATION_DETECTOR_TYPE& c) {
    c.posx = std::vector<float>();
    c.effic = vtlo::Col_Matrix<float>();
    c.active = vtlo::Col_Matrix<int32_t>();
}

void size_record(CALIBRATION_DETECTOR_TYPE& c, std::string_view name, int32_t ndet, int32_t npoints,
                 bool active) {
    c.name = name;
    c.ndet = ndet;
    c.npoints = npoints;
    c.posx.assign(static_cast<std::size_t>(ndet), 0.0f);
    c.effic = vtlo::Col_Matrix<float>(npoints, ndet, 1.0f);
    c.active = vtlo::Col_Matrix<int32_t>(npoints, ndet, active ? 1 : 0);
}

// Efficiencies below 0.0 mark their points inactive (exactly 0.0 stays active).
void deactivate_negative(CALIBRATION_DETECTOR_TYPE& c) {
    for (int32_t d = 1; d <= c.effic.cols(); ++d)
        for (int32_t p = 1; p <= c.effic.rows(); ++p)
            if (c.effic(p, d) < 0.0f) c.active(p, d) = 0;
}

// The numbers of a line by GETNUM, with room for every word of it.
struct Line_Numbers {
    std::vector<float> v;
    std::vector<int32_t> i;
    int32_t n = 0;
    float real(int32_t k) const { return v[static_cast<std::size_t>(k - 1)]; }
    int32_t integer(int32_t k) const { return i[static_cast<std::size_t>(k - 1)]; }
};

Line_Numbers numbers(std::string_view line) {
    std::size_t words = 0;
    bool in_word = false;
    for (char ch : line) {
        const bool sep = ch == ' ' || ch == '\t';
        if (!sep && !in_word) ++words;
        in_word = !sep;
    }
    Line_Numbers r;
    r.v.assign(words + 1, 0.0f);
    r.i.assign(words + 1, 0);
    GETNUM(line, vtlo::Vec_View<float>(r.v), vtlo::Vec_View<int32_t>(r.i), r.n);
    return r;
}

// Shared steps: reset, error state cleared, the lines read whole. False (with
// the missing-file message) when the file has no line.
bool read_lines(std::string_view file_name, CALIBRATION_DETECTOR_TYPE& c, std::string_view missing,
                std::vector<std::string>& lines) {
    reset(c);
    Legacy_Init_Err_Instrm_Data();
    int32_t n = 0;
    Legacy_Read_File_Lines(file_name, n);
    lines.clear();
    if (n >= 1) Legacy_Read_File_Lines_Checked(file_name, n, lines);
    if (n < 1 || lines.empty()) {
        Legacy_Set_Instrm_Error(missing);
        return false;
    }
    return true;
}

// Index (1-based) of the first line holding the keyword (case-sensitive), 0 if none.
std::size_t keyword_line(const std::vector<std::string>& lines, std::string_view key) {
    for (std::size_t k = 0; k < lines.size(); ++k)
        if (lines[k].find(key) != std::string::npos) return k + 1;
    return 0;
}

}  // namespace

void Legacy_Read_Calibration_File_K2C(std::string_view file_name, CALIBRATION_DETECTOR_TYPE& cal) {
    std::vector<std::string> lines;
    if (!read_lines(file_name, cal, " Problems reading Calibration File for K2C Instrument", lines)) return;
    size_record(cal, "K2C", 25, 1, true);
    const Line_Numbers pos = numbers(lines.size() >= 2 ? std::string_view(lines[1]) : std::string_view());
    if (lines.size() < 2 || pos.n != 25) {
        Legacy_Set_Instrm_Error(" Problems reading Positions of Detectors for K2C Instrument");
        return;
    }
    for (int32_t d = 1; d <= 25; ++d) cal.posx[static_cast<std::size_t>(d - 1)] = pos.real(d);
    const Line_Numbers eff = numbers(lines.size() >= 3 ? std::string_view(lines[2]) : std::string_view());
    if (lines.size() < 3 || eff.n != 25) {
        Legacy_Set_Instrm_Error(" Problems reading Efficiency values for Detectors of K2C Instrument");
        return;
    }
    for (int32_t d = 1; d <= 25; ++d) cal.effic(1, d) = eff.real(d);
    deactivate_negative(cal);
}

void Legacy_Read_Calibration_File_K3E(std::string_view file_name, CALIBRATION_DETECTOR_TYPE& cal) {
    std::vector<std::string> lines;
    if (!read_lines(file_name, cal, " Problems reading Calibration File for K3E Instrument", lines)) return;
    size_record(cal, "K3E", 128, 128, false);
    auto fail = [&](std::string_view message) {
        Legacy_Set_Instrm_Error(message);
        release_arrays(cal);
    };
    const std::size_t nl = lines.size();

    // Angles: one to six numbers a line, 128 positions at most.
    const std::string_view angles_msg = " Problems reading Angles positions for Detectors in K3E Instrument";
    std::size_t at = keyword_line(lines, "angles");
    if (at == 0) return fail(angles_msg);
    int32_t taken = 0;
    for (std::size_t k = at + 1; k <= nl && taken < 128; ++k) {
        const Line_Numbers v = numbers(lines[k - 1]);
        if (v.n < 1 || v.n > 6 || taken + v.n > 128) return fail(angles_msg);
        for (int32_t j = 1; j <= v.n; ++j) cal.posx[static_cast<std::size_t>(taken++)] = v.real(j);
    }

    // Zones: four integers a line, one line per pair of detectors.
    at = keyword_line(lines, "zones");
    if (at == 0) return fail(" Problems reading Zones values for Detectors in K3E Instrument");
    int32_t pair = 0;
    for (std::size_t k = at + 1; k <= nl && pair < 64; ++k) {
        const Line_Numbers v = numbers(lines[k - 1]);
        const std::string_view zones_msg = " Problems reading active zones for Detectors in K3E Instrument";
        if (v.n != 4) return fail(zones_msg);
        const int32_t a1 = v.integer(1), a2 = v.integer(2), a3 = v.integer(3), a4 = v.integer(4);
        if (a1 < 1 || a2 > 128 || a3 < 129 || a4 > 256) return fail(zones_msg);
        ++pair;
        for (int32_t p = a1; p <= a2; ++p) cal.active(p, 2 * pair - 1) = 1;
        // numbers 129..256 run backwards along the even detector: q is point 257 - q
        for (int32_t p = 257 - a4; p <= 257 - a3; ++p) cal.active(p, 2 * pair) = 1;
    }

    // Efficiencies: lines of six gathered until a line of two closes a detector.
    const std::string_view effic_msg = " Problems reading Efficiencies values for Detectors in K3E Instrument";
    at = keyword_line(lines, "efficiencies");
    if (at == 0) return fail(effic_msg);
    std::vector<float> buffer(128, 1.0f);
    int32_t fill = 0, det = 0;
    for (std::size_t k = at + 1; k <= nl && det < 128; ++k) {
        const Line_Numbers v = numbers(lines[k - 1]);
        if ((v.n != 6 && v.n != 2) || fill + v.n > 128) return fail(effic_msg);
        for (int32_t j = 1; j <= v.n; ++j) buffer[static_cast<std::size_t>(fill++)] = v.real(j);
        if (v.n == 2) {
            ++det;
            for (int32_t p = 1; p <= 128; ++p)
                cal.effic(p, det) = buffer[static_cast<std::size_t>((det % 2 == 1 ? p : 129 - p) - 1)];
            buffer.assign(128, 1.0f);
            fill = 0;
        }
    }
    deactivate_negative(cal);
}

void Legacy_Read_Calibration_File_K8(std::string_view file_name, CALIBRATION_DETECTOR_TYPE& cal) {
    std::vector<std::string> lines;
    if (!read_lines(file_name, cal, " Problems reading Calibration File for K8 Instrument", lines)) return;
    size_record(cal, "K8", 9, 64, true);
    auto fail = [&](std::string_view message) {
        Legacy_Set_Instrm_Error(message);
        release_arrays(cal);
    };
    // A data line left-adjusted and cut to its first 80 characters; blank
    // and "#" lines give false.
    auto prepare = [](const std::string& raw, std::string& out) {
        const std::string_view s = vtlo::Trim_Left(raw);
        out.assign(s.substr(0, s.size() < 80 ? s.size() : 80));
        return !vtlo::Trim_Right(out).empty() && out.front() != '#';
    };
    const std::size_t nl = lines.size();
    std::string line;

    const std::string_view angles_msg = " Problems reading Angles positions for Detectors in K8 Instrument";
    std::size_t at = keyword_line(lines, "angles");
    if (at == 0) return fail(angles_msg);
    int32_t det = 0;
    for (std::size_t k = at + 1; k <= nl && det < 9; ++k) {
        if (!prepare(lines[k - 1], line)) continue;
        const Line_Numbers v = numbers(line);
        if (v.n != 2) return fail(angles_msg);
        cal.posx[static_cast<std::size_t>(det++)] = v.real(2);
    }

    const std::string_view effic_msg = " Problems reading Efficiencies values for Detectors in K8 Instrument";
    at = keyword_line(lines, "effic");
    if (at == 0) return fail(effic_msg);
    for (std::size_t k = at + 1; k <= nl; ++k) {
        if (!prepare(lines[k - 1], line)) continue;
        const Line_Numbers v = numbers(line);
        if (v.n != 3) return fail(effic_msg);
        const int32_t d = v.integer(1), p = v.integer(2);
        if (d < 1 || d > 9 || p < 1 || p > 64) return fail(effic_msg);
        cal.effic(p, d) = v.real(3);
    }
    deactivate_negative(cal);
}

void Legacy_Read_Calibration_File_K24(std::string_view file_name, CALIBRATION_DETECTOR_TYPE& cal) {
    reset(cal);
    Legacy_Init_Err_Instrm_Data();
    const std::string name(vtlo::Trim_Right(file_name));
    int32_t unit = -1;
    if (!vtlo::Open_Free_Unit(name, vtlo::Unit_Action::Read, unit).ok()) {
        Legacy_Set_Instrm_Error(" Problems reading Calibration File: " + name + ", for K24 Instrument");
        return;
    }
    // The unit is closed on every path from here.
    struct Closer {
        int32_t u;
        ~Closer() { vtlo::Close_Unit(u); }
    } closer{unit};

    const std::string count_msg =
        " Problem reading the number of points of the K24 detector in calibration file: " + name;
    std::string first;
    if (!vtlo::Read_Line(unit, first).ok()) {
        Legacy_Set_Instrm_Error(count_msg);
        return;
    }
    // The count: the first value between the first "(" and the first ")" of
    // the line's first 160 characters (from the start without a "(").
    const std::string_view head = std::string_view(first).substr(0, first.size() < 160 ? first.size() : 160);
    const std::size_t close = head.find(')');
    const std::size_t open = head.find('(');
    int32_t n = 0;
    if (close == std::string_view::npos || (open != std::string_view::npos && open > close) ||
        !vtlo::List_Read(open == std::string_view::npos ? head.substr(0, close) : head.substr(open + 1, close - open - 1),
                         n)
             .ok() ||
        n < 1 || n > Max_K24_Cells) {
        Legacy_Set_Instrm_Error(count_msg);
        return;
    }

    size_record(cal, "K24", n, 1, true);
    calibration_order.assign(static_cast<std::size_t>(n), 0);

    std::vector<std::string> rest;
    std::string line;
    while (vtlo::Read_Line(unit, line).ok()) rest.push_back(line);
    vtlo::List_Stream in(rest);
    if (!in.Read(cal.posx).ok()) {
        Legacy_Set_Instrm_Error(" Problem reading cell positions of K24 detector in calibration file: " + name);
        return;
    }
    std::vector<float> e(static_cast<std::size_t>(n), 1.0f);
    if (!in.Read(e).ok()) {
        Legacy_Set_Instrm_Error(" Problem reading efficiencies of K24 detector in calibration file: " + name);
        return;
    }
    for (int32_t d = 1; d <= n; ++d) cal.effic(1, d) = e[static_cast<std::size_t>(d - 1)];
    Legacy_SORT_R(vtlo::Vec_View<const float>(cal.posx), n, vtlo::Vec_View<int32_t>(calibration_order));
    for (int32_t d = 1; d <= n; ++d) {
        const float v = cal.effic(1, d);
        if (v <= 0.0f)
            cal.active(1, d) = 0;
        else
            cal.effic(1, d) = 1.0f / v;
    }
}

void Legacy_Read_Calibration_File(std::string_view file_name, std::string_view instrument,
                                  CALIBRATION_DETECTOR_TYPE& cal) {
    reset(cal);
    Legacy_Init_Err_Instrm_Data();
    const std::string given(vtlo::Trim_Right(instrument));
    const std::string key = Legacy_Upper_Case(given);
    if (key == "K2C")
        Legacy_Read_Calibration_File_K2C(file_name, cal);
    else if (key == "K3E")
        Legacy_Read_Calibration_File_K3E(file_name, cal);
    else if (key == "K8")
        Legacy_Read_Calibration_File_K8(file_name, cal);
    else if (key == "K24")
        Legacy_Read_Calibration_File_K24(file_name, cal);
    else
        Legacy_Set_Instrm_Error(" Problems reading Calibration File for " + given + " Instrument");
}

}  // namespace vtlo_legacy
