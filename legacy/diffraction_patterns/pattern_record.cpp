// The pattern record's allocation and release, and the module's error state.
#include <new>

#include "legacy/diffraction_patterns/pattern_internal.h"
#include "legacy/diffraction_patterns/pattern_testing.h"
#include "legacy/diffraction_patterns/vtlo_diffraction_patterns.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

// Sizes the pattern's arrays together, drops chosen groups of them by mode, and keeps one error
// flag with its text for the module. Failures are reported through that shared state and not by a
// return value, so a caller clears it first and tests the flag after allocating. A successful
// allocation leaves the flag untouched, so an error set earlier would still show.
bool Pattern_Error = false;
vtlo::Fixed_String Pattern_Error_Text(Pattern_Error_Text_Len);

namespace {
// One-shot switch, used up by the next allocation that gets past the size check.
bool fail_next_allocation = false;
}

namespace pattern_testing {
void Fail_Next_Allocation() { fail_next_allocation = true; }
}  // namespace pattern_testing

void Clear_Pattern_Error() {
    Pattern_Error = false;
    Pattern_Error_Text.Clear();
}

void Set_Pattern_Error(std::string_view text) {
    Pattern_Error = true;
    Pattern_Error_Text = text;
}

// Without a count the size is taken from Npoints, which the readers set beforehand.
void Legacy_Allocate_Diffraction_Pattern(DIFFRACTION_PATTERN_TYPE& pat, std::optional<int32_t> count) {
    if (count) pat.Npoints = *count;
    const int32_t n = pat.Npoints;
    if (n < 1) {
        Set_Pattern_Error(" Attempt to allocate Diffraction_Pattern with 0-dimension ");
        return;
    }
    // Every array is obtained before any is replaced, so a failure leaves the
    // record as it was.
    std::vector<float> x, y, sigma, ycalc, bgr;
    std::vector<int32_t> status, contributions;
    try {
        // Thrown inside the try block, so the simulated failure takes the same path as real
        // exhaustion. The switch is reset first, so the allocation after it works again.
        if (fail_next_allocation) {
            fail_next_allocation = false;
            throw std::bad_alloc();
        }
        const auto un = static_cast<std::size_t>(n);
        y.assign(un, 0.0f);
        ycalc.assign(un, 0.0f);
        bgr.assign(un, 0.0f);
        x.assign(un, 0.0f);
        sigma.assign(un, 0.0f);
        status.assign(un, 1);
        contributions.assign(un, 0);
    } catch (const std::bad_alloc&) {
        Set_Pattern_Error(" Not enough memory to allocate Diffraction_Pattern");
        return;
    }
    // The swaps obtain no memory, so nothing can fail halfway. The old arrays end up in the locals
    // and are freed on return.
    pat.Y.Data().swap(y);
    pat.Ycalc.Data().swap(ycalc);
    pat.Background.Data().swap(bgr);
    pat.X.Data().swap(x);
    pat.Sigma.Data().swap(sigma);
    pat.Point_Status.Data().swap(status);
    pat.Point_Contributions.Data().swap(contributions);
    pat.Y_Given = pat.Y_Allocated = true;
    pat.Ycalc_Given = pat.Ycalc_Allocated = true;
    pat.Background_Given = pat.Background_Allocated = true;
    pat.X_Allocated = true;
    pat.Sigma_Given = pat.Sigma_Allocated = true;
    pat.Status_Allocated = true;
}

// The mode is matched without regard to case, and an unknown one releases nothing. X, Y and
// Point_Contributions stay in every mode.
void Legacy_Release_Diffraction_Pattern(DIFFRACTION_PATTERN_TYPE& pat, std::string_view mode) {
    const std::string key = Legacy_Upper_Case(mode);
    const auto drop_calc = [&pat] {
        pat.Ycalc.Release();
        pat.Ycalc_Given = pat.Ycalc_Allocated = false;
        pat.Background.Release();
        pat.Background_Given = pat.Background_Allocated = false;
    };
    const auto drop_status = [&pat] {
        pat.Point_Status.Release();
        pat.Status_Allocated = false;
    };
    if (vtlo::Equal_Padded(key, "DATA")) {
        drop_calc();
        pat.Sigma.Release();
        pat.Sigma_Given = pat.Sigma_Allocated = false;
        drop_status();
    } else if (vtlo::Equal_Padded(key, "DATAS")) {
        // Differs from DATA only in keeping Sigma and its flags.
        drop_calc();
        drop_status();
    } else if (vtlo::Equal_Padded(key, "RIETV")) {
        drop_status();
    } else if (vtlo::Equal_Padded(key, "GRAPH")) {
        drop_calc();
    }
}

}  // namespace vtlo_legacy
