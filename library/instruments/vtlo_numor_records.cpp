// Numor records: initialisers, arrays of records and the open K21 file that a
// single-crystal record may hold.
#include <cstdio>
#include <utility>

#include "instruments/vtlo_oxn_instrm_data.h"

namespace vtlo {

// Moves ownership of an open numor file between records and resets records, singly or in arrays,
// to known sizes. The stream handle has one owner at a time: a move nulls the source's pointer,
// and Close drops the handle with the path, stamps and frame offsets that describe it. The array
// allocators discard the old records, then pass each new one through the matching initialiser.
Numor_Open_File::Numor_Open_File(Numor_Open_File&& o) noexcept
    : fp_(std::exchange(o.fp_, nullptr)),
      path_(std::move(o.path_)),
      size_(o.size_),
      mtime_ns_(o.mtime_ns_),
      frame_start_(std::move(o.frame_start_)) {}

Numor_Open_File& Numor_Open_File::operator=(Numor_Open_File&& o) noexcept {
    // Without this test, self-assignment would close the file and wipe its own state.
    if (this != &o) {
        // The handle held so far must be closed before it is overwritten, or it would leak.
        Close();
        fp_ = std::exchange(o.fp_, nullptr);
        path_ = std::move(o.path_);
        size_ = o.size_;
        mtime_ns_ = o.mtime_ns_;
        frame_start_ = std::move(o.frame_start_);
    }
    return *this;
}

// Can be called repeatedly: a null handle skips fclose, and the -1 stamps match no real file size.
void Numor_Open_File::Close() {
    if (fp_) std::fclose(fp_);
    fp_ = nullptr;
    path_.clear();
    size_ = -1;
    mtime_ns_ = -1;
    frame_start_.clear();
}

void Initialize_Sxtal_Numor(SXTAL_NUMOR_TYPE& num, std::optional<int32_t> nangles, std::optional<int32_t> npixels,
                            std::optional<int32_t> nframes) {
    num.file.Close();
    SXTAL_NUMOR_TYPE fresh;
    fresh.file = std::move(num.file);  // closed: keeps nothing open
    num = std::move(fresh);
    num.nangles = nangles.value_or(0);
    num.npixels = npixels.value_or(0);
    num.nframes = nframes.value_or(0);
    // Counts given without nframes are stored, but both tables stay empty.
    if (!nframes) return;
    if (nangles && num.nframes > 0 && num.nangles > 0) num.tmc_ang = Numor_Table<float>(num.nangles, num.nframes, 0.0f);
    if (npixels && num.nframes > 0 && num.npixels > 0) num.counts = Numor_Table<float>(num.npixels, num.nframes, 0.0f);
}

void Initialize_Powder_Numor(POWDER_NUMOR_TYPE& num, std::optional<int32_t> nangles, std::optional<int32_t> npixels,
                             std::optional<int32_t> nframes) {
    num = POWDER_NUMOR_TYPE{};
    num.nangles = nangles.value_or(0);
    num.npixels = npixels.value_or(0);
    num.nframes = nframes.value_or(0);
    if (!nframes) return;
    // nangles + 3 rows, computed in 64 bits so that a huge count cannot wrap.
    if (nangles && num.nframes > 0 && num.nangles > 0 && int64_t(num.nangles) + 3 <= INT32_MAX)
        num.tmc_ang = Numor_Table<float>(num.nangles + 3, num.nframes, 0.0f);
    if (npixels && num.nframes > 0 && num.npixels > 0) num.counts = Numor_Table<float>(num.npixels, num.nframes, 0.0f);
}

void Allocate_Powder_Numors(int32_t count, int32_t cells, int32_t angles, int32_t frames,
                            std::vector<POWDER_NUMOR_TYPE>& records) {
    // Old records go first, so a count below 1 leaves the vector empty.
    records.clear();
    records.shrink_to_fit();
    if (count < 1) return;
    records.resize(static_cast<std::size_t>(count));
    // Angles and cells swap places in this call: cells=100, angles=5, frames=10 gives an 8 x 10
    // tmc_ang and a 100 x 10 counts.
    for (auto& r : records) Initialize_Powder_Numor(r, angles, cells, frames);
}

void Allocate_Sxtal_Numors(int32_t count, int32_t pixels, int32_t angles, int32_t frames,
                           std::vector<SXTAL_NUMOR_TYPE>& records) {
    records.clear();
    records.shrink_to_fit();
    if (count < 1) return;
    records.resize(static_cast<std::size_t>(count));
    for (auto& r : records) Initialize_Sxtal_Numor(r, angles, pixels, frames);
}

}  // namespace vtlo
