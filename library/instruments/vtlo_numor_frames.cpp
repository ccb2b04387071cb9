// A frame of a single-crystal numor laid out as a detector image.
#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"
#include "instruments/vtlo_oxn_instrm_data.h"

namespace vtlo {

namespace {

// Turns one frame of the numor's flat count table, held as one column per frame, into a
// two-dimensional detector image. The Get_Counts overloads share one template that picks the pixel
// order from the instrument name, while Get_Frame_Counts takes it from a mode and the sizes in
// Current_Instrm. Both check the frame and pixel range through frame_holds before reading the
// table, since indices are 1-based and computed by hand. Failures are reported through
// Set_Error_Flag.
bool frame_holds(const SXTAL_NUMOR_TYPE& num, int32_t frame, int64_t pixels) {
    return frame >= 1 && frame <= num.counts.cols() && pixels <= num.counts.rows();
}

template <class T>
void get_counts(int32_t frame, const SXTAL_NUMOR_TYPE& num, std::string_view instrument, Mat_View<T> image) {
    const int R = image.rows(), C = image.cols();
    // Clearing comes before the checks, so a refused instrument, frame or size leaves an image of
    // zeros.
    for (int i = 1; i <= R; ++i)
        for (int j = 1; j <= C; ++j) image(i, j) = T(0);
    const std::string name = Lower_Case(Trim_Right(instrument));
    bool column_order;
    bool truncate;
    if (name == "k5" || name == "k12") {
        // Characters 22 and 23 of the header: the year of the measurement.
        int year = -1;
        if (num.header.size() >= 23) {
            char a = num.header[21], b = num.header[22];
            if (a == ' ' && b >= '0' && b <= '9') year = b - '0';
            else if (a >= '0' && a <= '9' && b >= '0' && b <= '9') year = (a - '0') * 10 + (b - '0');
            else if (a >= '0' && a <= '9' && b == ' ') year = a - '0';
        }
        // A header that is too short or has no readable digits leaves year at -1, which falls
        // outside the range and selects row order.
        column_order = year >= 71 && year <= 98;
        truncate = true;
    } else if (name == "k21_hb" || name == "k21" || name == "km44" || name == "k18" || name == "1") {
        column_order = true;
        truncate = false;
    } else if (name == "k21_vb") {
        Set_Error_Flag(1, "Can't read K21 Vertical Banana Detector data!");
        return;
    } else {
        Set_Error_Flag(1, "Error in Get_Counts: Unknown machine!");
        return;
    }
    if (!frame_holds(num, frame, int64_t(R) * C)) {
        Set_Error_Flag(1, "Error in Get_Counts: image larger than the frame!");
        return;
    }
    for (int i = 1; i <= R; ++i)
        for (int j = 1; j <= C; ++j) {
            // With R = 2 and C = 3, the cell (1, 2) comes from p = 3 in column order and from p =
            // 2 in row order.
            int p = column_order ? (j - 1) * R + i : (i - 1) * C + j;
            float v = num.counts(p, frame);
            if constexpr (std::is_same_v<T, float>) {
                image(i, j) = v;
            } else {
                // A count of 2.7 becomes 2 when truncating and 3 when rounding.
                double d = truncate ? std::trunc(double(v)) : std::round(double(v));
                if (!std::isfinite(d) || d > INT32_MAX || d < INT32_MIN) d = 0;  // no integer holds it
                image(i, j) = static_cast<int32_t>(d);
            }
        }
}

}  // namespace

void Get_Counts(int32_t frame, const SXTAL_NUMOR_TYPE& num, std::string_view instrument, Mat_View<int32_t> image) {
    get_counts(frame, num, instrument, image);
}

void Get_Counts(int32_t frame, const SXTAL_NUMOR_TYPE& num, std::string_view instrument, Mat_View<float> image) {
    get_counts(frame, num, instrument, image);
}

void Get_Frame_Counts(int32_t frame, int32_t mode, const SXTAL_NUMOR_TYPE& num, Mat_View<float> image,
                      std::optional<bool> correct) {
    const int nx = Current_Instrm.nx, nz = Current_Instrm.nz;
    const bool writes = mode >= 1 && mode <= 4;
    const bool corr = correct.value_or(false);
    bool ok = true;
    if (writes)
        ok = nx >= 0 && nz >= 0 && frame_holds(num, frame, int64_t(nx) * nz) && image.rows() >= nx &&
             image.cols() >= nz;
    // The efficiency table is indexed (z, x), the transpose of the image, so its sizes are
    // compared crosswise.
    if (ok && corr)
        ok = Current_Instrm.alphas.rows() == nz && Current_Instrm.alphas.cols() == nx && image.rows() <= nx &&
             image.cols() <= nz;
    if (!ok) {
        Set_Error_Flag(1, "Error in Get_Frame_Counts: sizes do not match the numor or the efficiencies!");
        return;
    }
    if (writes)
        for (int x = 1; x <= nx; ++x)
            for (int z = 1; z <= nz; ++z) {
                int p;
                switch (mode) {
                    // With nx = 3 and nz = 2, cell (1, 1) takes p = 5 in mode 3 and p = 6 in mode
                    // 4; mode 4 is the default order read backwards.
                    case 3: p = (nx - x) * nz + z; break;
                    case 4: p = (nz - z) * nx + (nx + 1 - x); break;
                    default: p = (z - 1) * nx + x; break;  // modes 1 and 2
                }
                image(x, z) = num.counts(p, frame);
            }
    // This also runs for a mode outside 1 to 4, where it scales what the caller already had in the
    // image.
    if (corr)
        for (int i = 1; i <= image.rows(); ++i)
            for (int j = 1; j <= image.cols(); ++j) image(i, j) *= Current_Instrm.alphas(j, i);
}

}  // namespace vtlo
