// Peak library of Ombrix: a gamma-by-nu grid of detector directions, 3 by 3
// degrees, whose slots keep the five STRONG peaks of largest signal to noise
// met in that direction and a box size derived from them. The first pass adds
// STRONG peaks, the box method averages the slots after it, and the
// integration pass gives a WEAK reflection the box of its slot. The library
// lives on between runs in a text file (<name>.lib by default).
//
// A library read from its file at the start of a run (the job's `library`)
// is written back to it whole; runs at once in one folder that read one
// library each learn into it: the commit takes this run's peaks into the
// file as other runs left it meanwhile (merge_library), so that every run's
// peaks stand as if the runs had committed in turn.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "programs/ombrix/ombrix_types.h"
#include "runtime/vtlo_platform.h"

namespace vtlo {

inline constexpr int Ombrix_Slot_Peaks = 5;

struct TYPE_SLOT {
    int32_t npeaks = 0;                  // stored peaks, 0..5
    int32_t iweakest = 0;                // place (1..npeaks) of the smallest ratio; 0 when empty
    std::array<int32_t, 3> slot_box{};   // box sizes z, x, frames of the slot
    std::array<std::array<int32_t, 3>, Ombrix_Slot_Peaks> peak_size{};  // peak_size[p-1]: z, x, frames of place p
    std::array<float, Ombrix_Slot_Peaks> peak_sn{};  // signal to noise of each place
};

// A STRONG peak offered to the library (add_to_library): its direction
// (gamma_calc, nu_calc), the sizes of its est_box and its sig_noise.
struct Ombrix_Library_Offer {
    float gamma = 0, nu = 0;
    std::array<int32_t, 3> size{};
    float sig_noise = 0;
};

// A library file as the run read it: its name and what Result_Read_Mark
// found before the reading.
struct Ombrix_Library_Read {
    std::string file;
    File_Node node;
};

struct TYPE_LIBRARY {
    int32_t ngamma = 0;
    int32_t nnu = 0;
    float gamma_step = 0;
    float nu_step = 0;
    float gamma_max = 0;  // not stored in the file: 0 after reading
    float gamma_min = 0;
    float nu_max = 0;     // not stored in the file: 0 after reading
    float nu_min = 0;
    bool read_error = false;
    std::string lib_file;
    std::vector<TYPE_SLOT> slots;  // ngamma x nnu, gamma index fastest

    // Not in the file: what the commit needs to take the run's peaks into
    // lib_file as other runs left it. `read` is the file read_library read
    // (or tried to: missing or damaged) as it found it before reading; while
    // it is set, `learnt` holds every peak add_to_library was offered, in
    // turn, and a library written back to that file (lib_file the same) is
    // merged. `averaged`: whether average_library ran.
    std::optional<Ombrix_Library_Read> read;
    std::vector<Ombrix_Library_Offer> learnt;
    bool averaged = false;

    // Slot (i, j), 1-based: i the gamma slot, j the nu slot.
    TYPE_SLOT& slot(int32_t i, int32_t j) {
        return slots[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(ngamma) * static_cast<std::size_t>(j - 1)];
    }
    const TYPE_SLOT& slot(int32_t i, int32_t j) const {
        return slots[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(ngamma) * static_cast<std::size_t>(j - 1)];
    }
};

// A new, empty library of 60 x 10 slots, its file <job name>.lib.
void create_library(std::string_view job_name, TYPE_LIBRARY& library);

// Reads a library file. read_error stays true when the file is missing (it
// is not created), cannot be read as the layout's numbers, ends early, or
// holds counts out of range: npeaks outside 0..5, iweakest outside 1..npeaks
// (0 for an empty slot), a negative slot count, a step of 0 or less with a
// positive count, or more slots than the file has lines for. A file whose
// header gives 0 slots is valid.
void read_library(std::string_view file_name, TYPE_LIBRARY& library);

// The slot (i, j) of a direction (degrees): i = trunc((gamma - gamma_min) /
// gamma_step) + 1, j likewise for nu, truncated toward zero; none when out of
// 1..ngamma, 1..nnu or not convertible.
std::optional<std::pair<int32_t, int32_t>> find_slot(const TYPE_LIBRARY& library, float gamma, float nu);

// Offers a STRONG peak (gamma_calc, nu_calc, the sizes of est_box and
// sig_noise) to the slot of its direction.
void add_to_library(const TYPE_OMBRIX_REFLECTION& reflection, TYPE_LIBRARY& library);

// Each slot with peaks takes as its box the mean of their sizes, rounded.
void average_library(TYPE_LIBRARY& library);

// The lines of the library file.
std::vector<std::string> library_lines(const TYPE_LIBRARY& library);

// What a run that had read the file `present` at its start would write back
// with the peaks `library` learnt: the file read by read_library (a new,
// empty library where it cannot be read: missing or damaged), each peak of
// library.learnt offered in turn, the slots averaged when library.averaged,
// its lines into `out`. The merge of the run's library at its commit
// (Result_Merge); true.
bool merge_library(const TYPE_LIBRARY& library, const std::string& present, std::ostream& out);

// Writes the library to lib_file through a temporary file beside it, renamed
// over the old one (with the run's set, at its commit; a library written
// back to the file it was read from is merged there, merge_library, when the
// file is no longer as the run read it). False, with
// Ombrix_Program_Error naming the file, when it cannot be written; the old
// file is then left as it was.
bool write_library(const TYPE_LIBRARY& library, Result_Set* results = nullptr);

}  // namespace vtlo
