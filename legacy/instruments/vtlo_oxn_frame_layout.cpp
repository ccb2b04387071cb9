// One frame of a single-crystal numor laid out as a detector image: by the
// instrument's name (Get_Counts) or by an orientation code with the current
// instrument's pixel counts and efficiencies (Legacy_Get_Oriented_Frame).
// Sizes are checked before anything is written: a frame the numor does not
// hold, or an image that needs more pixels than a frame has, is an error and
// leaves the image as it was.
#include <cmath>
#include <cstdint>
#include <string>

#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"
#include "runtime/vtlo_numor_fields.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

enum class Layout { natural, transposed, none };
enum class Convert { truncate, round };

// Whether the frame holds nx * ny pixels of the numor.
bool frame_fits(int32_t frame, const SXTAL_NUMOR_TYPE& num, int64_t pixels) {
    return frame >= 1 && frame <= num.counts.cols() && num.counts.size() > 0 && pixels <= num.counts.rows();
}

int32_t to_int(float v, Convert c) {
    double d = c == Convert::truncate ? std::trunc(double(v)) : std::round(double(v));  // halves away from zero
    if (std::isnan(d)) return 0;
    if (d >= 2147483647.0) return INT32_MAX;
    if (d <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(d);
}

// The layout and conversion that go with the instrument name; the error set
// for a name that has none.
Layout choose(const SXTAL_NUMOR_TYPE& num, std::string_view instrument, Convert& conv) {
    const std::string name = Legacy_Lower_Case(vtlo::Trim_Right(instrument));
    conv = Convert::round;
    if (name == "k5" || name == "k12") {
        conv = Convert::truncate;
        int32_t year = 0;
        const std::string& h = num.header.Str();
        char f[2] = {h.size() > 21 ? h[21] : ' ', h.size() > 22 ? h[22] : ' '};
        if (!vtlo::Numor_Int_Field(f, 2, year)) return Layout::transposed;
        return year >= 71 && year <= 98 ? Layout::natural : Layout::transposed;
    }
    if (name == "k21_vb") {
        Legacy_Set_Instrm_Error("Can't read K21 Vertical Banana Detector data!");
        return Layout::none;
    }
    if (name == "k21_hb" || name == "k21" || name == "km44" || name == "k18" || name == "1") return Layout::natural;
    Legacy_Set_Instrm_Error("Error in Get_Counts: Unknown machine!");
    return Layout::none;
}

template <class T>
void get_counts(int32_t frame, const SXTAL_NUMOR_TYPE& num, std::string_view instrument, vtlo::Mat_View<T> image) {
    const int nx = image.rows(), ny = image.cols();
    if (nx > 0 && ny > 0 && !frame_fits(frame, num, int64_t(nx) * ny)) {
        Legacy_Set_Instrm_Error("Error in Get_Counts: image larger than the frame!");
        return;
    }
    for (int j = 1; j <= ny; ++j)
        for (int i = 1; i <= nx; ++i) image(i, j) = T{};
    Convert conv;
    const Layout layout = choose(num, instrument, conv);
    if (layout == Layout::none || nx <= 0 || ny <= 0) return;
    const float* c = &num.counts(1, frame);
    for (int j = 1; j <= ny; ++j)
        for (int i = 1; i <= nx; ++i) {
            const float v = layout == Layout::natural ? c[(i - 1) + std::ptrdiff_t(j - 1) * nx]
                                                      : c[(j - 1) + std::ptrdiff_t(i - 1) * ny];
            if constexpr (std::is_same_v<T, float>)
                image(i, j) = v;
            else
                image(i, j) = to_int(v, conv);
        }
}

}  // namespace

void Get_Counts(int32_t frame, const SXTAL_NUMOR_TYPE& num, std::string_view instrument,
                vtlo::Mat_View<int32_t> image) {
    get_counts(frame, num, instrument, image);
}

void Get_Counts(int32_t frame, const SXTAL_NUMOR_TYPE& num, std::string_view instrument, vtlo::Mat_View<float> image) {
    get_counts(frame, num, instrument, image);
}

void Legacy_Get_Oriented_Frame(int32_t frame, int32_t code, const SXTAL_NUMOR_TYPE& num, vtlo::Mat_View<float> image,
                               std::optional<bool> apply_efficiency) {
    const int nh = Current_Instrm.horiz_pixels, nv = Current_Instrm.vert_pixels;
    const bool eff = apply_efficiency.value_or(false);
    const bool writes = code >= 1 && code <= 4;
    bool ok = nh >= 0 && nv >= 0 && image.rows() >= nh && image.cols() >= nv;
    if (ok && writes && nh > 0 && nv > 0) ok = frame_fits(frame, num, int64_t(nh) * nv);
    if (ok && eff) ok = Current_Instrm.alphas.rows() == nv && Current_Instrm.alphas.cols() == nh;
    if (!ok) {
        Legacy_Set_Instrm_Error("Error in Legacy_Get_Oriented_Frame: sizes do not match the numor or the efficiencies!");
        return;
    }
    if (writes && nh > 0 && nv > 0) {
        const float* c = &num.counts(1, frame);
        for (int v = 1; v <= nv; ++v)
            for (int h = 1; h <= nh; ++h) {
                std::ptrdiff_t k = 0;  // 1-based index into the frame
                switch (code) {
                    case 1:
                    case 2: k = std::ptrdiff_t(v - 1) * nh + h; break;
                    case 3: k = std::ptrdiff_t(nh - h) * nv + v; break;
                    default: k = std::ptrdiff_t(nv - v) * nh + nh + 1 - h; break;
                }
                image(h, v) = c[k - 1];
            }
    }
    if (eff) {
        // each pixel with its own efficiency: alphas holds the vertical pixel first
        for (int v = 1; v <= nv; ++v)
            for (int h = 1; h <= nh; ++h) image(h, v) *= Current_Instrm.alphas(v, h);
    }
}

}  // namespace vtlo_legacy
