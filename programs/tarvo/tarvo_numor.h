// Numor loading: one numor of the run into memory, ready for the integration.
//
// A numor is a raw numor file of the institute, read through the instrument
// layer, or, with config.nexus_numors, a NeXus scan <data_dir><numor>.nxs of
// either layout, read through read_nexus. Load_Numor fills
//   - numor_path, the file read (".nxs" appended for NeXus numors);
//   - current_numor, the numor's header values and its per-frame tmc_ang;
//   - the per-frame lists frame_time, frame_monitor, frame_omega (the
//     scanned angle: omega, or phi for a phi scan) and frame_gamma, entry
//     f - 1 for frame f; entries beyond the numor's frames keep what an
//     earlier numor left there and are not to be read;
//   - frame_counts(row, column, frame): the counts as loaded, raw counts
//     weighted by det_efficiency, every frame corrected for dead time on the
//     instruments k5 and k12;
//   - oriented_counts: frame_counts in the pixel order of invert_z/invert_x.
// Frames run from 1 to current_numor.nframes (at most 128).
//
// A numor that cannot be used sets err_prog with a one-line err_prog_mess
// (" !!! <text> Numor NNNNNN Skipped !!!" or the too-many-frames line); the
// caller prints it, clears both and goes on. The error state of the service
// that failed (Lib_Error, err_nexus) is cleared here. Nothing is read outside
// an array: a numor whose frames do not have det_rows x det_cols pixels is
// skipped, and per-frame values that a scan does not hold count as 0.
//
// Mended cases: a raw numor missing under data_dir whose ".Z" file exists is
// unpacked (no shell) and the copy read; a scan of 0 frames returns with 0
// frames and no error; a scanned angle that does not move gives coupling 0;
// a dead-time divisor or frame time not above 0 leaves that frame
// uncorrected, with one warning line per numor on ".ans"; a normal-beam scan
// takes its second setting angle (nu) from angle row 7; a phi scan takes
// phi as the per-frame scanned angle.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "programs/tarvo/tarvo_adapter.h"
#include "programs/tarvo/tarvo_vtlo_mod.h"

namespace vtlo {

extern std::string numor_path;
extern Tarvo_Numor_View current_numor;
using Tarvo_Frame_List = std::array<float, Tarvo_Max_Frames>;  // frame f at index f - 1
extern Tarvo_Frame_List frame_time;
extern Tarvo_Frame_List frame_monitor;
extern Tarvo_Frame_List frame_omega;
extern Tarvo_Frame_List frame_gamma;

// Loads the numor; err_prog tells whether it was skipped.
void Load_Numor(int32_t numor);

// The numors Load_Numor finds a file for in data_dir, ascending, each once:
// the entries named as the numor in six digits (more when it has more),
// ".nxs" appended for NeXus numors, for raw numors also with ".Z" (whatever
// the entry is: the reader says what is wrong with one that is no numor
// file). The folder is listed once. A folder that is not there holds none;
// false when data_dir is blank or the folder cannot be listed whole (which
// numors are there is then not known).
bool Numors_Found(std::vector<int32_t>& numors);

// Dead-time correction of frame f of frame_counts, with frame time t and
// total count C. False (frame unchanged) when the correction is due but the
// time or a divisor is not above 0.
bool Dead_Time_Correction(int32_t f, float t, float C);

// The numor in six digits with leading zeros.
std::string Numor_Six(int32_t numor);

}  // namespace vtlo
