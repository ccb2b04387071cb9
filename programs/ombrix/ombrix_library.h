// Peak library of Ombrix: a gamma-by-nu grid of detector directions, 3 by 3
// degrees, whose slots keep the five STRONG peaks of largest signal to noise
// met in that direction and a box size derived from them. The first pass adds
// STRONG peaks, the box method averages the slots after it, and the
// integration pass gives a WEAK reflection the box of its slot. The library
// lives on between runs in a text file (<name>.lib by default).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "programs/ombrix/ombrix_types.h"

namespace vtlo {

inline constexpr int Ombrix_Slot_Peaks = 5;

struct TYPE_SLOT {
    int32_t npeaks = 0;                  // stored peaks, 0..5
    int32_t iweakest = 0;                // place (1..npeaks) of the smallest ratio; 0 when empty
    std::array<int32_t, 3> slot_box{};   // box sizes z, x, frames of the slot
    std::array<std::array<int32_t, 3>, Ombrix_Slot_Peaks> peak_size{};  // peak_size[p-1]: z, x, frames of place p
    std::array<float, Ombrix_Slot_Peaks> peak_sn{};  // signal to noise of each place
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

// Writes the library to lib_file through a temporary file beside it, renamed
// over the old one (with the run's set, at its commit). False, with
// Ombrix_Program_Error naming the file, when it cannot be written; the old
// file is then left as it was.
bool write_library(const TYPE_LIBRARY& library, Result_Set* results = nullptr);

}  // namespace vtlo
