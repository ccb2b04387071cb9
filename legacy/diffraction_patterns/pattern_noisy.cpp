// Isolated upward spikes of a pattern's intensities, replaced by the mean of
// their neighbours, with an optional listing.
#include <cmath>
#include <string>
#include <vector>

#include "legacy/diffraction_patterns/pattern_internal.h"
#include "legacy/runtime/vtlo_units.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

// The nearest integer, halves away from zero (for values within the 64-bit
// range only).
int64_t Nearest(double v) { return static_cast<int64_t>(std::round(v)); }

const char* const Listing_Name = "NoisyPoints.inf";

// A count as the nearest integer in six columns, asterisks when it does not
// fit (or is no number).
std::string Count6(float v) {
    // Testing the size before rounding keeps NaN, infinities and huge values away from Nearest,
    // whose conversion to int64_t would be undefined for them.
    if (!std::isfinite(v) || std::fabs(v) >= 1.0e6f) return std::string(6, '*');
    return vtlo::Fmt_I(Nearest(static_cast<double>(v)), 6);
}

// Lines of the listing; the first failed write stops the writing.
struct Listing {
    // Stays at -1 until a unit is opened; Correct_Noisy_Points closes the unit only when it is
    // above zero.
    int32_t unit = -1;
    // Starts false, so Line writes nothing until the listing has been opened successfully.
    bool ok = false;
    void Line(const std::string& text) {
        if (ok && !vtlo::Write_Line(unit, text).ok()) ok = false;
    }
};

}  // namespace

// Corrects pat.Y through a working copy of its first n values, testing a five-point window around
// each inner point. The listing is a side product: if it cannot be opened, written or closed, an
// error is set at the end but the correction is still made. Sigma is not adjusted for replaced
// points.
void Correct_Noisy_Points(DIFFRACTION_PATTERN_TYPE& pat, int32_t& n_noisy, std::optional<bool> write_listing) {
    Clear_Pattern_Error();
    const bool listing = write_listing.value_or(false);
    n_noisy = 0;
    // The smaller of the stored size and Npoints bounds the copy out of Y and the copy back.
    const int32_t n = pat.Y.Size() < pat.Npoints ? pat.Y.Size() : pat.Npoints;
    if (n < 1) {
        Set_Pattern_Error("No Pattern points are defined");
        return;
    }
    Listing out;
    if (listing) {
        out.ok = vtlo::Open_Free_Unit(Listing_Name, vtlo::Unit_Action::Overwrite, out.unit).ok();
        out.Line(" => Analysis of Noisy points of Pattern " + std::string(pat.Title.Trimmed()));
        for (const char* l : {"", "", " => A Noisy point means the following:", "",
                              "        NoMono .and. Iosci = .true. ", "", " where:", "",
                              "     ci2 : counts at          left-left position",
                              "     ci1 : counts at               left position",
                              "     cc  : counts at            current position",
                              "     cd1 : counts at              right position",
                              "     cd2 : counts at              right position",
                              "     sc  : 8.0*sqrt((ci1+ci2+cd1+cd2)/4.0)", "     dif1: cc -2.0*ci1+ci2",
                              "     dif2: cc -2.0*cd1+cd2", "    Iosci: .not.(dif1 < sc .or. dif2 < sc)",
                              "   NoMono: Non monotonic ci2,ci1,cc,cd1,cd2", "  cc(new): 0.5*(ci1+cd1)", ""})
            out.Line(l);
    }
    std::vector<float> w(pat.Y.Data().begin(), pat.Y.Data().begin() + n);
    auto W = [&](int32_t i) -> float& { return w[static_cast<std::size_t>(i - 1)]; };
    // Two neighbours are needed on each side, so the first two and last two points are never
    // changed, and a pattern of fewer than five points passes through unaltered.
    for (int32_t i = 3; i <= n - 2; ++i) {
        // W(i - 2) and W(i - 1) may already have been corrected in earlier turns, so a replaced
        // spike no longer disturbs the tests of the points after it.
        const float ci2 = W(i - 2), ci1 = W(i - 1), cc = W(i), cd1 = W(i + 1), cd2 = W(i + 2);
        if (ci2 <= 0.0f || ci1 <= 0.0f || cc <= 0.0f || cd1 <= 0.0f || cd2 <= 0.0f) continue;
        const float sum = ((ci2 + ci1) + cd1) + cd2;
        // Both tests are strict, so one pair of equal neighbours is enough to make the window
        // count as non-monotonic.
        const bool rising = ci2 < ci1 && ci1 < cc && cc < cd1 && cd1 < cd2;
        const bool falling = ci2 > ci1 && ci1 > cc && cc > cd1 && cd1 > cd2;
        if (rising || falling) continue;
        // This equals the listing's 8.0*sqrt(sum/4.0). With four neighbours of 100 the sum is 400
        // and sc is 80; both differences are cc - 100, so only a count above 180 is replaced, here
        // by 100.
        const float sc = 4.0f * std::sqrt(sum);
        const float dif1 = (cc - 2.0f * ci1) + ci2;
        const float dif2 = (cc - 2.0f * cd1) + cd2;
        // The spike must stand out against both sides. The negated form also skips the point when
        // a difference is NaN.
        if (!(dif1 > sc && dif2 > sc)) continue;
        if (listing) {
            // Written before the replacement, so the count shown is the old one and the value in
            // brackets is the new one.
            out.Line("   Counts-left: " + Count6(ci2) + Count6(ci1) + " Counts: " + Count6(cc) + " (" +
                     Count6(0.5f * (ci1 + cd1)) + ")" + " Counts-right: " + Count6(cd1) + Count6(cd2));
        }
        ++n_noisy;
        W(i) = (W(i - 1) + W(i + 1)) * 0.5f;
    }
    if (listing) {
        out.Line("");
        if (n_noisy == 0) {
            out.Line(" => No noisy points were found for this Pattern!");
        } else if (n_noisy == 1) {
            out.Line(" => Only one noisy point was found for this Pattern!");
        } else {
            out.Line(" => A " + vtlo::Fmt_I(n_noisy, 3) + " noisy points were found for this Pattern!");
        }
        if (out.unit > 0 && !vtlo::Close_Unit(out.unit).ok()) out.ok = false;
        // One message covers a failed open, write or close, since each of them leaves ok false.
        if (!out.ok) Set_Pattern_Error(std::string(" Error writing the file: ") + Listing_Name);
    }
    std::copy(w.begin(), w.end(), pat.Y.Data().begin());
}

}  // namespace vtlo_legacy
