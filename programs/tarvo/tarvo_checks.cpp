// Tarvo: the configuration checks both readers end with (contract in
// tarvo_checks.h).
#include "programs/tarvo/tarvo_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "programs/tarvo/tarvo_adapter.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_text.h"

namespace vtlo {

std::string numor_search_note;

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

std::string Real(float x) {
    char b[64];
    std::snprintf(b, sizeof b, "%.3f", static_cast<double>(x));
    return b;
}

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

}  // namespace

void Check_Config(TARVO_CONFIG_TYPE& c) {
    numor_search_note.clear();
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
