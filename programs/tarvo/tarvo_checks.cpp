// Tarvo: the configuration checks both readers end with (contract in
// tarvo_checks.h).
#include "programs/tarvo/tarvo_checks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "programs/tarvo/tarvo_adapter.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_text.h"

namespace vtlo {

std::string numor_search_note;
std::vector<std::string> config_warnings;

namespace {

void Fail(std::string text) {
    err_prog = true;
    if (text.size() > 512) text.resize(512);
    err_prog_mess = std::move(text);
}

bool Positive(float x) { return std::isfinite(x) && x > 0.0f; }

// " in <configuration file>", for a message about what the file lacks.
std::string In_Config_File() {
    const std::string_view name = Trim_Right(config_file);
    return name.empty() ? std::string() : " in " + std::string(name);
}

std::string Real(float x) { return Fmt_As_Written(x, 3); }

// The value of a keyword as the file wrote it; a record that no reader
// filled names the number it holds.
std::string Written(const char* keyword, float x) {
    const auto it = config_written.find(keyword);
    return it != config_written.end() && !it->second.empty() ? it->second : Real(x);
}
std::string Written(const char* keyword, int32_t x) {
    const auto it = config_written.find(keyword);
    return it != config_written.end() && !it->second.empty() ? it->second : std::to_string(x);
}


// A number of the file its field cannot hold (1e300 for a 4-byte real,
// 1.5 or 1e300 for an integer) was replaced by the default as a value that
// does not read; the run says so, or refuses a detector it cannot set up.
// False (err_prog set) for the refusal.
bool Say_Not_Held(bool refusals) {
    const TARVO_CONFIG_TYPE d{};
    for (const Config_Not_Held& n : config_not_held) {
        const std::string& k = n.keyword;
        // the value (none) and why: " 1e300 is beyond ...", " abc cannot be read as a real"
        const std::string value = n.text.empty() ? n.reason : " " + n.text + n.reason;
        if (refusals) {
            if (k == "DET") {
                Fail(n.named ? n.text + "." : "DET: the sample-detector distance" + value + ".");
                return false;
            }
            if (k == "NPI") {
                const bool unread = n.reason.starts_with(" cannot be read");
                Fail(n.named ? n.text + "."
                             : std::string("NPI: the ") +
                                   (unread                                        ? "pixel counts and sizes"
                                    : n.reason.find("whole") != std::string::npos ? "pixel count"
                                                                                  : "pixel size") +
                                   value + ".");
                return false;
            }
            continue;
        }
        if (k == "DET" || k == "NPI") continue;
        std::string used = n.used;
        if (k == "NUM") {
            config_warnings.push_back("NUM " + n.text + " is no interval of numors (whole numbers): the line is "
                                      "passed over");
            continue;
        }
        if (!used.empty()) {
        } else if (k == "WAV") used = "the numors' wavelength used";
        else if (k == "UB_") used = "the numors' UB matrix used";
        else if (k == "TWI") used = "no twin used";
        else if (k == "NEA") used = "no neighbour vectors used";
        else if (k == "YEA" || k == "CYC") used = "no year and cycle used";
        else if (k == "IJK")
            used = Fmt("(A,6(1X,I0),A)", "default", d.i_first, d.i_last, d.j_first, d.j_last, d.k_first, d.k_last,
                       " used");
        else if (k == "INZ" || k == "INX") used = "default 1 used";
        else if (k == "INS") used = "default " + d.instrument + " used";
        else {
            // a field of the tables below: its default
            const std::string def = k == "MON"   ? std::to_string(d.monitor)
                                    : k == "ADD" ? std::to_string(d.fill_library)
                                    : k == "SCA" ? std::to_string(d.scale_to_time)
                                    : k == "REG" ? std::to_string(d.regulation_temp)
                                    : k == "CAR" ? std::to_string(d.hkl_format)
                                    : k == "PRI" ? std::to_string(d.print_level)
                                    : k == "REF" ? std::to_string(d.nudge_ub_every)
                                    : k == "CON" ? Real(d.contour_level)
                                    : k == "DEA" ? Real(d.dead_time)
                                    : k == "ELL" ? Real(d.weak_volume)
                                    : k == "VOL" ? Real(d.strong_factor)
                                    : k == "SIG" ? Real(d.sigbg_limit)
                                    : k == "FIL" ? Real(d.fill_limit)
                                    : k == "DIF" ? Real(d.centre_limit)
                                    : Real(0.0f);  // VER, HOR, OME
            used = "default " + def + " used";
        }
        config_warnings.push_back((n.named ? n.text : k + value) + ": " + used);
    }
    return true;
}

// A value the run cannot use takes its default, as one that does not read
// does, and the run says so, naming it as the file wrote it: a monitor below
// 1 scaled every intensity to 0 or below it, a contour level outside 0 to 1
// or an integration volume not above 0 integrated nothing, a negative Sigbr
// or centre limit or a fill limit outside 0 to 1 made every reflection weak
// or flagged it, a switch other than 0 or 1 was shown as one setting and
// run as the other, a value that is not a number flagged or weakened
// nothing. So does a number no run can mean: an integration volume beyond
// every voxel of the largest detector's frames (the ellipsoid then held the
// whole window and left no background), a dead time of a second or more
// (no frame counts then), an omega offset beyond a turn or a detector
// offset beyond the detector's own extent (every calculated centre off the
// detector), a wavelength below 0.01 or above 100 angstrom.
void Default_Unusable(TARVO_CONFIG_TYPE& c) {
    const TARVO_CONFIG_TYPE d{};
    auto say = [](const std::string& keyword, const std::string& value, const std::string& range,
                  const std::string& used) {
        config_warnings.push_back(keyword + " " + value + " must be " + range + ": default " + used + " used");
    };
    struct Int_Value {
        const char* keyword;
        int32_t& field;
        int32_t def;
        bool (*usable)(int32_t);
        const char* range;
    };
    auto at_least_1 = [](int32_t v) { return v >= 1; };
    auto switch_01 = [](int32_t v) { return v == 0 || v == 1; };
    const Int_Value ints[] = {
        {"MON", c.monitor, d.monitor, +at_least_1, "at least 1"},
        {"SCA", c.scale_to_time, d.scale_to_time, +switch_01, "0 or 1"},
        {"REG", c.regulation_temp, d.regulation_temp, +switch_01, "0 or 1"},
        {"ADD", c.fill_library, d.fill_library, +switch_01, "0 or 1"},
    };
    for (const Int_Value& r : ints) {
        if (r.usable(r.field)) continue;
        say(r.keyword, Written(r.keyword, r.field), r.range, std::to_string(r.def));
        r.field = r.def;
    }
    // a value is usable from lo to hi, each bound included unless open
    struct Real_Value {
        const char* keyword;
        float& field;
        float def;
        float lo, hi;
        bool lo_open, hi_open;
        std::string range;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float volume = static_cast<float>(Tarvo_Max_Volume);
    const std::string voxels = std::to_string(Tarvo_Max_Volume);
    // a detector offset beyond the detector's extent along its rows or
    // columns, where NPI gives one (else the window check refuses NPI)
    auto extent = [&](int32_t pixels, float size, const char* along) {
        const bool known = pixels >= 1 && Positive(size);
        const float e = known ? static_cast<float>(pixels) * size : inf;
        return std::make_pair(e, known ? "a number from " + Real(-e) + " to " + Real(e) + " mm (the detector's " +
                                             std::to_string(pixels) + " " + along + " of " + Real(size) + " mm)"
                                       : std::string("a number"));
    };
    const auto [rows_mm, rows_range] = extent(c.npix_1, c.pix_size_1, "rows");
    const auto [cols_mm, cols_range] = extent(c.npix_2, c.pix_size_2, "columns");
    Real_Value reals[] = {
        {"CON", c.contour_level, d.contour_level, 0.0f, 1.0f, false, true, "from 0 to below 1"},
        {"DEA", c.dead_time, d.dead_time, 0.0f, 1.0f, false, true, "a number from 0 to below 1 (seconds)"},
        {"ELL", c.weak_volume, d.weak_volume, 0.0f, volume, true, false,
         "a number above 0 and at most " + voxels + " (the voxels of the largest detector's " +
             std::to_string(Tarvo_Max_Frames) + " frames)"},
        {"VOL", c.strong_factor, d.strong_factor, 0.0f, inf, true, false, ""},
        {"SIG", c.sigbg_limit, d.sigbg_limit, 0.0f, inf, false, false, "a number not below 0"},
        {"FIL", c.fill_limit, d.fill_limit, 0.0f, 1.0f, false, false, "a number from 0 to 1"},
        {"DIF", c.centre_limit, d.centre_limit, 0.0f, inf, false, false, "a number not below 0"},
        {"VER", c.ver_offset, d.ver_offset, -cols_mm, cols_mm, false, false, cols_range},
        {"HOR", c.hor_offset, d.hor_offset, -rows_mm, rows_mm, false, false, rows_range},
        {"OME", c.omega_offset, d.omega_offset, -360.0f, 360.0f, false, false, "a number from -360 to 360 (degrees)"},
    };
    for (Real_Value& r : reals) {
        if (std::string_view(r.keyword) == "VOL") {
            // the strong volume, the weak one (as used) times the factor
            r.hi = volume / c.weak_volume;
            r.range = "a number above 0 whose strong volume, ELL " + Real(c.weak_volume) +
                      " times it, is at most " + voxels + " voxels";
        }
        const float x = r.field;
        const bool usable = std::isfinite(x) && (r.lo_open ? x > r.lo : x >= r.lo) &&
                            (r.hi_open ? x < r.hi : x <= r.hi);
        if (usable) continue;
        // HOR is held with the sign of the file's value changed
        const float given = std::string_view(r.keyword) == "HOR" ? -r.field : r.field;
        say(r.keyword, Written(r.keyword, given), r.range, Real(r.def));
        r.field = r.def;
    }
    // at or below 0 the numors' own wavelength is used
    const float w = c.wavelength;
    if (!std::isfinite(w) || (w > 0.0f && (w < Tarvo_Min_Wavelength || w > Tarvo_Max_Wavelength))) {
        config_warnings.push_back("WAV " + Written("WAV", w) +
                                  " must be a number, at or below 0 for the numors' own or from 0.01 to 100 "
                                  "(angstrom): the numors' wavelength used");
        c.wavelength = d.wavelength;
    }
}

// The first value that is not a number of n values, or nullptr.
const float* First_Not_Number(const float* v, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return v + i;
    return nullptr;
}

// A UB block or neighbour vectors holding a value that is not a number
// predict or mask nothing: taken as not given (the numor's matrix used).
void Drop_Unusable_Matrices(TARVO_CONFIG_TYPE& c) {
    if (c.ub_given)
        if (const float* v = First_Not_Number(&c.ub[0][0], 9)) {
            config_warnings.push_back("UB_ " + Written("UB_", *v) + " must be a number: the numors' UB matrix used");
            c.ub_given = false;
        }
    if (c.twin_given)
        if (const float* v = First_Not_Number(&c.ub_twin[0][0], 9)) {
            config_warnings.push_back("TWI " + Written("TWI", *v) + " must be a number: no twin used");
            c.twin_given = false;
        }
    const std::size_t given = static_cast<std::size_t>(std::clamp(c.n_neighbours, 0, 6)) * 3;
    if (const float* v = First_Not_Number(&c.neighbours[0][0], given)) {
        config_warnings.push_back("NEA " + Written("NEA", *v) + " must be a number: no neighbour vectors used");
        c.neighbours = {};
        c.n_neighbours = 0;
    }
}

// The detector and the window: false (err_prog set) when the run cannot use
// them; the window is limited to the detector and the frame stacks.
bool Check_Window(TARVO_CONFIG_TYPE& c) {
    if (!Say_Not_Held(true)) return false;
    if (c.npix_1 < 1 || c.npix_2 < 1) {
        Fail(Fmt("(A,I0,A,I0,A)", "NPI: the detector needs at least one pixel in each direction (", c.npix_1, " x ",
                 c.npix_2, ")."));
        return false;
    }
    if (static_cast<int64_t>(c.npix_1) * c.npix_2 > Tarvo_Max_Pixels) {
        Fail(Fmt("(A,I0,A,I0,A,I0,A)", "NPI: a detector of ", c.npix_1, " x ", c.npix_2,
                 " pixels is larger than " + Tarvo_Program_Name() + " handles (at most ", Tarvo_Max_Pixels,
                 " pixels)."));
        return false;
    }
    if (!Positive(c.pix_size_1) || !Positive(c.pix_size_2)) {
        Fail("NPI: the pixel sizes must be above 0 (" + Written("NPI 3", c.pix_size_1) + " x " +
             Written("NPI 4", c.pix_size_2) + " mm).");
        return false;
    }
    if (!Positive(c.sample_det_dist) || c.sample_det_dist > Tarvo_Max_Distance) {
        Fail("DET: the sample-detector distance must be above 0 and at most " +
             std::to_string(static_cast<int32_t>(Tarvo_Max_Distance)) + " mm (" +
             Written("DET", c.sample_det_dist) + ").");
        return false;
    }
    c.i_first = std::max(c.i_first, 1);
    c.i_last = std::min(c.i_last, c.npix_1);
    c.j_first = std::max(c.j_first, 1);
    c.j_last = std::min(c.j_last, c.npix_2);
    c.k_first = std::max(c.k_first, 1);
    c.k_last = std::min(c.k_last, Tarvo_Max_Frames);
    if (!Tarvo_Legacy_Build()) {
        c.k_first_saved = c.k_first;
        c.k_last_saved = c.k_last;
    }
    configured_frames = {c.k_first, c.k_last};
    if (c.i_first > c.i_last || c.j_first > c.j_last || c.k_first > c.k_last) {
        Fail(Fmt("(A,I0,A,I0,A,I0,A,I0,A,I0,A,I0,A)", "IJK: the pixel window is empty (pixels ", c.i_first, " to ",
                 c.i_last, " and ", c.j_first, " to ", c.j_last, ", steps ", c.k_first, " to ", c.k_last, ")."));
        return false;
    }
    return true;
}

// An interval as its line gives it: "1001 1022", or "1005" for one numor.
std::string Interval_Text(const std::array<int32_t, 2>& r) {
    return r[0] == r[1] ? std::to_string(r[0]) : std::to_string(r[0]) + " " + std::to_string(r[1]);
}

// A numor that two intervals both hold: the run would treat it twice (two
// .col lines, the library and the refinement fed twice). The smallest such
// numor with the two intervals in file order; false when none repeats.
bool Numor_Listed_Twice(const std::vector<std::array<int32_t, 2>>& iv, int32_t& numor, std::size_t& a,
                        std::size_t& b) {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < iv.size(); ++i)
        if (iv[i][0] <= iv[i][1]) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return iv[x][0] < iv[y][0]; });
    // the intervals by their first numor: the first that begins at or
    // before the end of one before it overlaps that one at its first numor
    std::size_t reach = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::size_t i = order[k];
        if (k > 0 && iv[i][0] <= iv[reach][1]) {
            numor = iv[i][0];
            a = std::min(reach, i);
            b = std::max(reach, i);
            return true;
        }
        if (k == 0 || iv[i][1] > iv[reach][1]) reach = i;
    }
    return false;
}

}  // namespace

void Check_Config(TARVO_CONFIG_TYPE& c) {
    numor_search_note.clear();
    config_warnings.clear();
    Say_Not_Held(false);
    Default_Unusable(c);
    Drop_Unusable_Matrices(c);
    if (Trim_Right(c.instrument).empty()) {
        Fail("No instrument set" + In_Config_File() + ".");
        return;
    }
    const std::string no_numors = "No numors intervals given" + In_Config_File() + ". No numors to process.";
    if (c.numor_intervals.empty()) {
        Fail(no_numors);
        return;
    }
    int64_t total = 0;
    for (const auto& r : c.numor_intervals)
        total += std::max<int64_t>(0, static_cast<int64_t>(r[1]) - r[0] + 1);
    if (total == 0) {
        Fail(no_numors);
        return;
    }
    if (total > Tarvo_Max_Numors) {
        Fail(Fmt("(A,I0,A,I0,A)", "NUM: the intervals hold ", total, " numors, more than one run takes (",
                 Tarvo_Max_Numors, ")."));
        return;
    }
    int32_t twice = 0;
    std::size_t a = 0, b = 0;
    if (Numor_Listed_Twice(c.numor_intervals, twice, a, b)) {
        Fail("NUM: numor " + std::to_string(twice) + " is listed twice, in the lines " +
             Interval_Text(c.numor_intervals[a]) + " and " + Interval_Text(c.numor_intervals[b]) +
             "; a run takes each numor once.");
        return;
    }
    numor_list.clear();
    numor_list.reserve(static_cast<std::size_t>(total));
    for (const auto& r : c.numor_intervals)
        for (int64_t n = r[0]; n <= r[1]; ++n) numor_list.push_back(static_cast<int32_t>(n));

    if (!Check_Window(c)) return;

    if (Trim_Right(c.data_dir).empty()) {
        // The first numor of the list that is found, plain or unpacked on the
        // way, names the data folder; numors found nowhere are passed over.
        Tarvo_Prepare_Data_Folders();
        const std::string found = Tarvo_Locate_First_Numor(c.numor_intervals, c.instrument, c.year_cycle);
        if (!found.empty())
            c.data_dir = Path_Directory(found);
        else
            numor_search_note = "No numor of the intervals was found " + Tarvo_Numor_Search_Place();
    }
    std::string message;
    if (!Tarvo_Set_Data_Folder(c.data_dir, message)) Fail(message);
}

}  // namespace vtlo
