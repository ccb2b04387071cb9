// First pass of Ombrix over one scan: overlaps, the test box, the masks of
// neighbours and the strong test of every reflection (STRONG or WEAK, with
// the estimated peak box), the peak library fed with STRONG peaks and, for
// method ell, their ellipsoids; everything reported in
// Info/<code>_first_pass.dat.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "programs/ombrix/ombrix_library.h"
#include "programs/ombrix/ombrix_types.h"

namespace vtlo {

// The pass with its report file, handed to the run's set when given one. A
// report file that cannot be written sets Ombrix_Program_Error (the file is
// removed); the run then stops.
void first_pass(const OMBRIX_VTL_TYPE& vtl, const NEXUS_TYPE& scan, const OMBRIX_PHASES& phases,
                TYPE_LIBRARY& library, OMBRIX_REFLIST& list, Result_Set* results = nullptr);
// The same pass writing its report to out.
void first_pass_report(std::ostream& out, const OMBRIX_VTL_TYPE& vtl, const NEXUS_TYPE& scan,
                       const OMBRIX_PHASES& phases, TYPE_LIBRARY& library, OMBRIX_REFLIST& list);

// The strong test of one reflection whose test box and box mask are set.
void strong_test(std::ostream& out, const NEXUS_TYPE& scan, const OMBRIX_VTL_TYPE& vtl, TYPE_OMBRIX_REFLECTION& r);

// Test box sizes of the job: test_box when set, the scan's dimensions on the
// instruments k5 and k12, else 40 40 40.
std::array<int32_t, 3> test_box_sizes(const OMBRIX_VTL_TYPE& vtl, const NEXUS_TYPE& scan);

// Where the first pass found the centres of a scan's STRONG reflections
// against their predictions: "" unless, on average over them, the observed
// centroids lie more than half the estimated peak box from the predicted
// positions along z, x or the frames (the UB of another crystal, detector
// offsets or a wavelength far off: a good UB puts each centroid within its
// box); then the one line that says so, of the scan's file code: "the strong
// reflections of scan sF lie 9.4 pixels and 6.1 frames from their
// predictions on average: check the UB and the instrument's offsets" (the
// mean distance on the detector, and the mean in frames). The predicted z
// and x count pixel k from k - 1 to k, the centroid pixel k at k: half a
// pixel apart for one position.
std::string strong_offset_line(const OMBRIX_REFLIST& list, std::string_view code);

// Nearest integers of a position (halves away from zero); false when one is
// not a 32-bit integer. For an observed centroid (z, x, frame), counted from
// 1 with pixel k centred at k: the cell that holds it.
bool centre_of(const std::array<float, 3>& p, std::array<int32_t, 3>& c);
// The cell that holds a predicted position (z, x, frame): its z and x count
// pixel k from k - 1 to k (the cell floor(p) + 1), its frame is centred on
// the frame's number (the nearest integer); false as centre_of.
bool predicted_cell_of(const std::array<float, 3>& p, std::array<int32_t, 3>& c);

}  // namespace vtlo
