// Backgrounds from a file of points (polynomial coefficients or points to
// interpolate between) and polynomial backgrounds.
#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "legacy/diffraction_patterns/pattern_internal.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/runtime/vtlo_units.h"
#include "runtime/vtlo_text.h"
#include "runtime/vtlo_threads.h"

namespace vtlo_legacy {

namespace {

const char* const Msg_Alloc = " Allocation error reading background points";

// A line that holds data: neither blank nor a comment ("!" or "#" as its
// first non-blank character).
bool Data_Line(std::string_view line) {
    const std::size_t k = line.find_first_not_of(" \t");
    return k != std::string_view::npos && line[k] != '!' && line[k] != '#';
}

// Background(i) = sum of c(k + 1) t^k, t = X(i) / origin - 1, over i = 1..n
// in parallel where the points repay it (a term costs about a nanosecond on
// one thread, runtime/vtlo_threads.h); each point is written by one thread
// only.
void Fill_Poly(DIFFRACTION_PATTERN_TYPE& pat, float origin, vtlo::Vec_View<const float> c, int32_t nc) {
    const int32_t n = pat.Background.Size();
    const float* x = pat.X.Data().data();
    float* b = pat.Background.Data().data();
#pragma omp parallel for schedule(static) num_threads(vtlo::Team_Size(n, double(n) * std::max(nc, 1)))
    for (int32_t i = 0; i < n; ++i) {
        const float t = x[i] / origin - 1.0f;
        float sum = 0.0f;
        float power = 1.0f;
        for (int32_t k = 0; k < nc; ++k) {
            sum += c(k + 1) * power;
            power *= t;
        }
        b[i] = sum;
    }
}

// Background created anew with Npoints elements and filled with the
// polynomial; false when it cannot be allocated (the old one then stays).
bool Poly_Background(DIFFRACTION_PATTERN_TYPE& pat, float origin, vtlo::Vec_View<const float> c, int32_t nc) {
    const int32_t n = pat.Npoints > 0 ? std::min(pat.Npoints, pat.X.Size()) : 0;
    std::vector<float> fresh;
    try {
        fresh.assign(static_cast<std::size_t>(n), 0.0f);
    } catch (const std::bad_alloc&) {
        return false;
    }
    pat.Background.Data().swap(fresh);
    Fill_Poly(pat, origin, c, std::max(nc, 0));
    return true;
}

}  // namespace

void Set_Background_Poly(DIFFRACTION_PATTERN_TYPE& pat, float origin, vtlo::Vec_View<const float> coefficients,
                         int32_t n) {
    if (origin == 0.0f) {
        Set_Pattern_Error(" The origin of the polynomial background is zero");
        return;
    }
    if (!Poly_Background(pat, origin, coefficients, std::min(n, coefficients.size()))) Set_Pattern_Error(Msg_Alloc);
}

void Read_Background_File(std::string_view filename, std::string_view mode, DIFFRACTION_PATTERN_TYPE& pat) {
    Clear_Pattern_Error();
    const std::string name(vtlo::Trim_Right(filename));
    int32_t unit = -1;
    if (!Open_Pattern_Input(name, " Error opening the file: ", unit)) return;
    auto fail = [&](const std::string& text) {
        (void)vtlo::Close_Unit(unit);
        Set_Pattern_Error(text);
    };
    std::string line;
    int64_t nb = 0;
    while (Next_Line(unit, line))
        if (Data_Line(line)) ++nb;
    (void)vtlo::Rewind_Unit(unit);
    std::vector<float> bx, by;
    try {
        by.assign(static_cast<std::size_t>(nb + 1), 0.0f);
        bx.assign(static_cast<std::size_t>(nb + 1), 0.0f);
    } catch (const std::bad_alloc&) {
        fail(Msg_Alloc);
        return;
    }
    int64_t j = 0;
    while (Next_Line(unit, line)) {
        if (!Data_Line(line)) continue;
        if (++j > nb) break;
        float a = 0.0f, v = 0.0f;
        const vtlo::List_Result r = vtlo::List_Read(line, a, v);
        if (!r.ok() || r.values < 2) {
            fail(" Error reading background file!");
            return;
        }
        bx[static_cast<std::size_t>(j - 1)] = a;
        by[static_cast<std::size_t>(j - 1)] = v;
    }
    const int32_t count = static_cast<int32_t>(std::min<int64_t>(j, nb));
    const std::string m = Legacy_Upper_Case(mode.substr(0, std::min<std::size_t>(mode.size(), 3)));
    if (m == "POL") {
        if (!Poly_Background(pat, 50.0f, vtlo::Vec_View<const float>(bx), count)) {
            fail(Msg_Alloc);
            return;
        }
    } else if (m == "INT") {
        if (count < 1) {
            fail(" No background points in the file: " + name);
            return;
        }
        for (int32_t k = 2; k <= count; ++k) {
            if (bx[static_cast<std::size_t>(k - 1)] < bx[static_cast<std::size_t>(k - 2)]) {
                fail(" Background points are not in ascending order");
                return;
            }
        }
        if (pat.Npoints < 1 || pat.Background.Size() < pat.Npoints || pat.X.Size() < pat.Npoints) {
            fail(" The pattern has no background array");
            return;
        }
        Set_Background_From_Points(pat, by, bx, count);
    } else {
        fail(" Not a valid mode");
        return;
    }
    if (!vtlo::Close_Unit(unit).ok()) Set_Pattern_Error(" Problems closing data file");
}

}  // namespace vtlo_legacy
