// The configuration checks that both readers end with: a configuration
// without an instrument or without numors is refused, and so is one whose
// intervals list a numor twice ("NUM: numor 1005 is listed twice, in the
// lines 1001 1022 and 1005; a run takes each numor once."), the numor intervals
// become numor_list, the pixel and frame window is limited to the detector,
// and the data folder (found by a numor search when the file gave none)
// becomes the instrument's data folder. Failures set err_prog and
// err_prog_mess and print nothing; on success they are left untouched. A
// search that found no numor says so in numor_search_note, which the set-up
// prints before err_prog_mess.
#pragma once

#include <string>
#include <vector>

#include "programs/tarvo/tarvo_vtlo_mod.h"

namespace vtlo {

// Most numors one run takes (the intervals' total).
inline constexpr int64_t Tarvo_Max_Numors = 10000000;
// Most pixels of a detector (rows times columns).
inline constexpr int64_t Tarvo_Max_Pixels = 1048576;
// The largest integration volume a run can mean (ELL, and ELL times VOL):
// every voxel of the largest detector's frame stack.
inline constexpr int64_t Tarvo_Max_Volume = Tarvo_Max_Pixels * Tarvo_Max_Frames;
// The farthest detector (DET, mm) and the wavelengths a WAV above 0 may
// give (angstrom).
inline constexpr float Tarvo_Max_Distance = 100000.0f;
inline constexpr float Tarvo_Min_Wavelength = 0.01f, Tarvo_Max_Wavelength = 100.0f;

// Set by Check_Config (blank when there was no search or it found a numor):
// "No numor of the intervals was found under <data root>".
extern std::string numor_search_note;

// Set by Check_Config: a line for each value of the configuration the run
// cannot use and replaced by its default ("MON 0 must be at least 1: default
// 1000 used"; "ELL 1e30 must be a number above 0 and at most 134217728 (the
// voxels of the largest detector's 128 frames): default 300.000 used"; a DET
// at or below 0 or beyond Tarvo_Max_Distance is refused), a number the
// readers could not hold among them ("ELL 1e300 is
// beyond the largest real, 3.4E+38: default 300.000 used"), each named
// as the file wrote it; the set-up prints them after the banner. A
// detector distance or pixel value the readers could not hold is refused as
// 0 is.
extern std::vector<std::string> config_warnings;

void Check_Config(TARVO_CONFIG_TYPE& cfg);

}  // namespace vtlo
