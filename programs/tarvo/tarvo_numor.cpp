// Tarvo: one numor of the run loaded into memory, ready for the integration
// (contract in tarvo_numor.h).
#include "programs/tarvo/tarvo_numor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "programs/tarvo/tarvo_adapter.h"
#include "programs/tarvo/tarvo_numor_detail.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_text.h"

namespace vtlo {

std::string numor_path;
Tarvo_Numor_View current_numor;
Tarvo_Frame_List frame_time{};
Tarvo_Frame_List frame_monitor{};
Tarvo_Frame_List frame_omega{};
Tarvo_Frame_List frame_gamma{};

namespace numor_detail {

int32_t uncorrected_frames = 0;

// Serves rows, columns and angle rows as well as frames. The argument must be at least 1, as 0
// would wrap to a huge index.
std::size_t At(int32_t f) { return static_cast<std::size_t>(f - 1); }

void Skip(const std::string& text, int32_t numor) {
    err_prog = true;
    err_prog_mess = " !!! " + std::string(Trim_Right(text)) + " Numor " + Numor_Six(numor) + " Skipped !!!";
}

void Skip_Too_Many(int32_t nframes, int32_t numor) {
    err_prog = true;
    err_prog_mess = " !!! Too Many Points In Numor : " + Fmt_I(nframes, 5) + "Points (Max = " +
                    Fmt_I(Tarvo_Max_Frames, 5) + "). Numor " + Numor_Six(numor) + " Skipped !!!";
}

std::string Size_Text(int64_t a, int64_t b) { return std::to_string(a) + " x " + std::to_string(b); }

}  // namespace numor_detail

using namespace numor_detail;

namespace {

// The raw numor file to read: numor_path, or its ".Z" file unpacked when the
// plain file is missing. False with the numor skipped when the unpack failed.
bool Raw_File(int32_t numor, std::string& file) {
    file = numor_path;
    if (Trim_Right(config.data_dir).empty()) return true;
    std::error_code ec;
    const std::string z = numor_path + ".Z";
    // When neither file exists this still returns true: the missing path is left to the reader,
    // whose message then goes into the skip line. Through ec, a failed file query gives false
    // instead of throwing.
    if (std::filesystem::exists(numor_path, ec) || !std::filesystem::is_regular_file(z, ec)) return true;
    std::string unpacked, reason;
    int status = 0;
    if (!Tarvo_Unpack_Numor(z, Numor_Six(numor), unpacked, status, reason)) {
        Skip("Unpacking " + z + " failed (exit status " + std::to_string(status) + ").", numor);
        return false;
    }
    file = unpacked;
    return true;
}

// Every check stands before this function's first write to the frame lists and frame_counts, so a
// refused numor does not overwrite them here. The frame limit matters because the lists hold just
// Tarvo_Max_Frames entries.
void Load_Raw_Numor(int32_t numor) {
    std::string file;
    if (!Raw_File(numor, file)) return;
    std::string message;
    if (!Tarvo_Read_Raw_Numor(std::string(Trim_Right(file)), Trim_Right(config.instrument), current_numor, message)) {
        Skip(message, numor);
        return;
    }
    const int32_t nframes = current_numor.nframes;
    if (nframes > Tarvo_Max_Frames) {
        Skip_Too_Many(nframes, numor);
        return;
    }
    if (nframes <= 0) return;
    const int32_t pixels = det_rows * det_cols;
    const auto& counts = current_numor.counts;
    const auto& tm = current_numor.tmc_ang;
    // The loops below walk the counts with bare pointers, so this test is what keeps them inside
    // the block: one column of det_rows * det_cols values for each frame.
    if (counts.rows() != pixels || counts.cols() < nframes || current_numor.npixels != pixels) {
        Skip("Frames of " + std::to_string(current_numor.npixels) + " pixels, configured detector " +
                 Size_Text(det_rows, det_cols) + ".",
             numor);
        return;
    }
    if (tm.rows() < 3 || tm.cols() < nframes) {
        Skip("Frames without time, monitor and total counts.", numor);
        return;
    }
    // A count below 0, which no detector gives, refuses the numor, as it
    // refuses a scan: the first, counted from 1 in its frame's I block.
    {
        int64_t below = 0;
        int32_t first_frame = 0, first_pixel = 0;
        float first_value = 0.0f;
        for (int32_t f = 1; f <= nframes; ++f) {
            const float* p = counts.column(f);
            for (int32_t k = 0; k < pixels; ++k)
                if (p[k] < 0.0f && below++ == 0) {
                    first_frame = f;
                    first_pixel = k + 1;
                    first_value = p[k];
                }
        }
        if (below > 0) {
            Skip("Numor file " + std::string(Trim_Right(file)) + ": the I block of frame " +
                     std::to_string(first_frame) + " holds " + Fmt_Short(first_value) + " counts at pixel " +
                     std::to_string(first_pixel) + ", below 0 (" + std::to_string(below) +
                     (below == 1 ? " such pixel)" : " such pixels)"),
                 numor);
            return;
        }
    }
    const int32_t n = current_numor.nangles;
    const bool row_order = config.year_cycle >= 702 && config.year_cycle <= 990;
    for (int32_t f = 1; f <= nframes; ++f) {
        const float t = tm(1, f);
        frame_time[At(f)] = t;
        frame_monitor[At(f)] = tm(2, f);
        const float C = tm(3, f);
        // Without a scanned angle, or without a row for it, each frame gets the same header angle.
        // With nangles 1 and four rows, omega comes from row 4 while gamma stays at angles[3].
        frame_omega[At(f)] = n < 1 || tm.rows() < 4 ? current_numor.angles[2] : tm(4, f);
        frame_gamma[At(f)] = n < 2 || tm.rows() < 5 ? current_numor.angles[3] : tm(5, f);
        const float* p = counts.column(f);
        if (row_order) {
            for (int32_t i = 1; i <= det_rows; ++i)
                for (int32_t j = 1; j <= det_cols; ++j) frame_counts(i, j, f) = *p++ * det_efficiency(i, j);
        } else {
            // Column after column in the file; written row by row.
            for (int32_t i = 1; i <= det_rows; ++i) {
                // Pixel (i, j) lies at (i - 1) + (j - 1) * det_rows: with 4 rows, pixel (2, 3) is
                // value 1 + 8 = 9, counted from 0. Writing through `to` needs the columns of a row
                // to lie next to one another in frame_counts.
                float* to = &frame_counts(i, 1, f);
                const float* from = p + (i - 1);
                for (int32_t j = 1; j <= det_cols; ++j)
                    to[j - 1] = from[std::ptrdiff_t(j - 1) * det_rows] * det_efficiency(i, j);
            }
        }
        // The correction works in place on frame_counts, so it has to follow the fill. C is the
        // total from the file, not weighted by the efficiency.
        if (!Dead_Time_Correction(f, t, C)) ++uncorrected_frames;
    }
}

void Orient_Frames() {
    const int32_t nframes = std::clamp(current_numor.nframes, 0, Tarvo_Max_Frames);
    const int32_t x = config.invert_x, z = config.invert_z;
    // x = -1 with z = 1 reverses the columns only, x = 1 with z = -1 the rows only, and -1 for
    // both reverses both. A value other than 1 or -1 in either one also reverses both: x = 1 with
    // z = 0 fails both tests.
    const bool keep_rows = z == 1 && (x == 1 || x == -1);
    const bool keep_cols = x == 1 && (z == 1 || z == -1);
    const bool flip_rows = !keep_rows, flip_cols = !keep_cols;
    for (int32_t f = 1; f <= nframes; ++f)
        for (int32_t i = 1; i <= det_rows; ++i) {
            const int32_t si = flip_rows ? det_rows + 1 - i : i;
            for (int32_t j = 1; j <= det_cols; ++j)
                oriented_counts(i, j, f) = frame_counts(si, flip_cols ? det_cols + 1 - j : j, f);
        }
}

}  // namespace

std::string Numor_Six(int32_t numor) { return Fmt_I(numor, 6, 6); }

// For k12 the whole frame is divided by one figure taken from C; for k5 each pixel has its own
// divisor from its row and column sums, and C is not used. True also means that no correction was
// due. The tests are written as !(x > 0) so that a NaN fails them too.
bool Dead_Time_Correction(int32_t f, float t, float C) {
    const float tau = config.dead_time;
    if (!(tau > 0.0f)) return true;
    const std::string inst(Trim_Right(config.instrument));
    if (inst != "k5" && inst != "k12") return true;
    if (!(t > 0.0f)) return false;
    const float q = tau / t;
    if (inst == "k12") {
        // With C = 10000, tau = 0.00001 and t = 1 the divisor is 0.9, and a count of 90 becomes
        // 100.
        const float d = 1.0f - C * q;
        if (!(d > 0.0f)) return false;
        for (int32_t i = 1; i <= det_rows; ++i)
            for (int32_t j = 1; j <= det_cols; ++j) frame_counts(i, j, f) /= d;
        return true;
    }
    // The sums are completed before a pixel changes; dividing on the way would feed corrected
    // counts into later sums.
    std::vector<float> R(static_cast<std::size_t>(det_rows), 0.0f), S(static_cast<std::size_t>(det_cols), 0.0f);
    for (int32_t i = 1; i <= det_rows; ++i)
        for (int32_t j = 1; j <= det_cols; ++j) {
            const float v = frame_counts(i, j, f);
            R[At(i)] += v;
            S[At(j)] += v;
        }
    // The largest sum gives the smallest divisor, so one test covers the whole frame before its
    // first pixel is changed. With q = 0.001, a row sum of 100 and a column sum of 200, the pixel
    // is divided by 0.8.
    float largest = 0.0f;
    for (float r : R) largest = std::max(largest, r);
    for (float s : S) largest = std::max(largest, s);
    if (!(1.0f - largest * q > 0.0f)) return false;
    for (int32_t i = 1; i <= det_rows; ++i)
        for (int32_t j = 1; j <= det_cols; ++j) frame_counts(i, j, f) /= 1.0f - std::max(R[At(i)], S[At(j)]) * q;
    return true;
}

bool Numors_Found(std::vector<int32_t>& numors) {
    namespace fs = std::filesystem;
    numors.clear();
    const std::string dir(Trim_Right(config.data_dir));
    if (dir.empty()) return false;
    // Load_Numor's file names are data_dir followed by the numor: the folder
    // the system opens them in ends at its last "/", and the names begin with
    // what follows it.
    const std::size_t slash = dir.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : dir.substr(0, slash + 1);
    const std::string prefix = slash == std::string::npos ? dir : dir.substr(slash + 1);
    const bool nexus = config.nexus_numors && Tarvo_Reads_Nexus();
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory;
    // A failed increment sets ec and ends the loop, so the test after it tells a broken listing
    // from a complete one.
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string_view rest = std::string_view(name).substr(prefix.size());
        // A name of digits alone gives npos, which the minimum turns into the full length. After
        // the prefix, "012345.Z" gives 6 digits and the suffix ".Z".
        const std::size_t digits = std::min(rest.find_first_not_of("0123456789"), rest.size());
        const std::string_view suffix = rest.substr(digits);
        if (!(nexus ? suffix == ".nxs" : suffix.empty() || suffix == ".Z")) continue;
        // Six digits, or more without a leading zero, within the numbers of
        // the list.
        if (digits < 6 || digits > 10 || (digits > 6 && rest[0] == '0')) continue;
        // At most ten digits get here, which 64 bits hold; values past INT32_MAX are dropped
        // before the cast. "0123456" was refused above, because Load_Numor would write that numor
        // as "123456".
        int64_t n = 0;
        for (std::size_t i = 0; i < digits; ++i) n = n * 10 + (rest[i] - '0');
        if (n > INT32_MAX) continue;
        numors.push_back(static_cast<int32_t>(n));
    }
    if (ec) return false;
    // A numor present both plain and as ".Z" is in the list twice. unique drops only equal
    // neighbours, so the sort must come first.
    std::sort(numors.begin(), numors.end());
    numors.erase(std::unique(numors.begin(), numors.end()), numors.end());
    return true;
}

// err_prog is not cleared here, so it must be false on entry: a leftover true would end the load
// before the frames are oriented.
void Load_Numor(int32_t numor) {
    uncorrected_frames = 0;
    if (Trim_Right(config.data_dir).empty()) {
        numor_path = Tarvo_Numor_Path(numor, Trim_Right(config.instrument));
    } else {
        char digits[16];
        // Pads to six digits and lets a longer numor grow. No separator is added: "/data/run_" and
        // 12345 give "/data/run_012345".
        std::snprintf(digits, sizeof digits, "%06d", static_cast<int>(numor));
        numor_path = std::string(Trim_Right(config.data_dir)) + digits;
    }
    if (config.nexus_numors && Tarvo_Reads_Nexus())
        Load_Nexus_Numor(numor);
    else
        Load_Raw_Numor(numor);
    if (err_prog) return;
    // Reads the corrected frame_counts, so it has to follow the loader. A legacy build does not
    // fill oriented_counts here.
    if (!Tarvo_Legacy_Build()) Orient_Frames();
    if (uncorrected_frames > 0) {
        if (Tarvo_File* ans = Output_File(".ans"))
            ans->Write_Line(" !!! Dead time correction left out on " + std::to_string(uncorrected_frames) +
                            " frame(s) of Numor " + Numor_Six(numor) +
                            ": frame time or dead-time divisor not above 0 !!!");
    }
}

}  // namespace vtlo
