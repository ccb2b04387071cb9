// Tarvo: the configuration checks both readers end with (contract in
// tarvo_checks.h).
#include "programs/tarvo/tarvo_checks.h"

#include <algorithm>
#include <cmath>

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

// The detector and the window: false (err_prog set) when the run cannot use
// them; the window is limited to the detector and the frame stacks.
bool Check_Window(TARVO_CONFIG_TYPE& c) {
    if (c.npix_1 < 1 || c.npix_2 < 1) {
        Fail(Fmt("(A,I0,A,I0,A)", "NPI: the detector needs at least one pixel in each direction (", c.npix_1, " x ",
                 c.npix_2, ")."));
        return false;
    }
    if (static_cast<int64_t>(c.npix_1) * c.npix_2 > Tarvo_Max_Pixels) {
        Fail(Fmt("(A,I0,A,I0,A,I0,A)", "NPI: a detector of ", c.npix_1, " x ", c.npix_2,
                 " pixels is larger than Tarvo handles (at most ", Tarvo_Max_Pixels, " pixels)."));
        return false;
    }
    if (!Positive(c.pix_size_1) || !Positive(c.pix_size_2)) {
        Fail("NPI: the pixel sizes must be above 0 (" + Real(c.pix_size_1) + " x " + Real(c.pix_size_2) + " mm).");
        return false;
    }
    if (!Positive(c.sample_det_dist)) {
        Fail("DET: the sample-detector distance must be above 0 (" + Real(c.sample_det_dist) + ").");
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

// A value the run cannot use takes its default, as one that does not read
// does, and the run says so: a monitor below 1 scaled every intensity to 0
// or below it, a contour level outside 0 to 1 or an integration volume not
// above 0 integrated nothing, a value that is not a number flagged or
// weakened nothing.
void Default_Unusable(TARVO_CONFIG_TYPE& c) {
    const TARVO_CONFIG_TYPE d{};
    auto say = [](const std::string& keyword, const std::string& value, const std::string& range,
                  const std::string& used) {
        config_warnings.push_back(keyword + " " + value + " must be " + range + ": default " + used + " used");
    };
    if (c.monitor < 1) {
        say("MON", std::to_string(c.monitor), "at least 1", std::to_string(d.monitor));
        c.monitor = d.monitor;
    }
    struct Real_Value {
        const char* keyword;
        float& field;
        float def;
        bool (*usable)(float);
        const char* range;
    };
    auto finite = [](float x) { return std::isfinite(x); };
    auto fraction = [](float x) { return std::isfinite(x) && x >= 0.0f && x < 1.0f; };
    auto positive = [](float x) { return Positive(x); };
    auto not_negative = [](float x) { return std::isfinite(x) && x >= 0.0f; };
    const Real_Value reals[] = {
        {"CON", c.contour_level, d.contour_level, +fraction, "from 0 to below 1"},
        {"DEA", c.dead_time, d.dead_time, +not_negative, "a number not below 0"},
        {"ELL", c.weak_volume, d.weak_volume, +positive, "a number above 0"},
        {"VOL", c.strong_factor, d.strong_factor, +positive, "a number above 0"},
        {"SIG", c.sigbg_limit, d.sigbg_limit, +finite, "a number"},
        {"FIL", c.fill_limit, d.fill_limit, +finite, "a number"},
        {"DIF", c.centre_limit, d.centre_limit, +finite, "a number"},
        {"VER", c.ver_offset, d.ver_offset, +finite, "a number"},
        {"HOR", c.hor_offset, d.hor_offset, +finite, "a number"},
        {"OME", c.omega_offset, d.omega_offset, +finite, "a number"},
    };
    for (const Real_Value& r : reals) {
        if (r.usable(r.field)) continue;
        // HOR is held with the sign of the file's value changed
        const float given = std::string_view(r.keyword) == "HOR" ? -r.field : r.field;
        say(r.keyword, Real(given), r.range, Real(r.def));
        r.field = r.def;
    }
    if (std::isfinite(c.wavelength)) return;
    config_warnings.push_back("WAV " + Real(c.wavelength) + " must be a number: the numors' wavelength used");
    c.wavelength = d.wavelength;
}

// A UB block holding a value that is not a number predicts nothing: it is
// taken as not given, and the numor's matrix is used.
void Drop_Unusable_Matrices(TARVO_CONFIG_TYPE& c) {
    auto finite = [](const Tarvo_Mat3& m) {
        for (const auto& row : m)
            for (float v : row)
                if (!std::isfinite(v)) return false;
        return true;
    };
    if (c.ub_given && !finite(c.ub)) {
        config_warnings.push_back("UB_ holds values that are not numbers: the numors' UB matrix used");
        c.ub_given = false;
    }
    if (c.twin_given && !finite(c.ub_twin)) {
        config_warnings.push_back("TWI holds values that are not numbers: no twin used");
        c.twin_given = false;
    }
}

}  // namespace

void Check_Config(TARVO_CONFIG_TYPE& c) {
    numor_search_note.clear();
    config_warnings.clear();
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
