// Helpers the numor loaders share (raw numors and NeXus scans).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vtlo {

// Loads the NeXus scan of the numor (numor_path + ".nxs").
void Load_Nexus_Numor(int32_t numor);

namespace numor_detail {

// Frames of the current numor whose dead-time correction was left out.
extern int32_t uncorrected_frames;

std::size_t At(int32_t f);

// Sets err_prog with the skip line of the numor.
void Skip(const std::string& text, int32_t numor);
void Skip_Too_Many(int32_t nframes, int32_t numor);
std::string Size_Text(int64_t a, int64_t b);

}  // namespace numor_detail
}  // namespace vtlo
