// Tarvo: the per-reflection routines on voxels (contract in tarvo_voxels.h).
#include "programs/tarvo/tarvo_voxels.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "programs/tarvo/tarvo_adapter.h"
#include "runtime/vtlo_format.h"

namespace vtlo {

// Works on one reflection in voxels of the data window: it converts index shifts to pixels and
// frames, boxes an ellipsoid, sorts voxels into classes and estimates the background.
// Ellipsoid_Box and Classify_Voxels read a scale the same way, as a factor on volume, so a box
// made for the largest scale encloses the smaller ellipsoids too. Classes 1 to 3 run from the
// innermost ellipsoid outwards and 4 is masked. Background_Ellipsoid reads these classes, so they
// must be set first. Problems are reported through the flags, whose numbers count from 1 while the
// array counts from 0.
Refl_Flags refl_flags{};

// Rotates the order of the 14 flags: positions 1 to 8 give flags 7 to 14, and positions 9 to 14
// give flags 1 to 6, the box flags of Ellipsoid_Box. Any other position comes back unchanged.
int32_t Flag_At_Position(int p) {
    if (p >= 1 && p <= 8) return p + 6;
    if (p >= 9 && p <= 14) return p - 8;
    return p;
}

void Hkl_Shift_To_Pixels(const std::array<float, 3>& shift, const Tarvo_Mat3& J, float nu, float coupling,
                         float step, std::array<float, 3>& offsets, std::array<float, 3>& dangles) {
    // The products are angles in radians; they are turned into degrees below only where nu or step
    // needs it.
    for (std::size_t i = 0; i < 3; ++i) dangles[i] = J[i][0] * shift[0] + J[i][1] * shift[1] + J[i][2] * shift[2];
    const float dgamma = dangles[0], domega = dangles[1], dnu = dangles[2];
    const double deg = 180.0 / 3.14159265358979323846;
    const float dist = config.sample_det_dist;
    // Small-angle arc over pixel size: at distance 400, a dnu of 0.001 on rows of size 2 moves the
    // spot by 0.2 pixel.
    offsets[0] = dist * dnu / row_pixel_size;
    const float c = static_cast<float>(Tarvo_Cosd(nu + dnu * deg));
    offsets[1] = (coupling * domega - c * dgamma) * dist / col_pixel_size;
    // A shift of 0.001 rad is 0.0573 degrees, or 0.573 frame at a step of 0.1. A zero step has no
    // frame scale, so the offset is 0 instead of a division by zero.
    offsets[2] = step != 0.0f ? static_cast<float>(domega * deg / step) : 0.0f;
}

void Ellipsoid_Box(const Tarvo_Mat3& M, const std::array<int32_t, 3>& limits, const std::array<float, 3>& centre,
                   float scale, std::array<int32_t, 3>& upper, std::array<int32_t, 3>& lower, Refl_Flags& flags) {
    for (int k = 0; k < 6; ++k) flags[std::size_t(k)] = 0;
    // The scale multiplies the volume, so each axis grows by its cube root: a scale of 8 doubles
    // the axes.
    const float s = std::cbrt(scale);
    Tarvo_Matrix3 m{}, inv{};
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j) m[i][j] = M[i][j];
    std::string message;
    bool ok = Tarvo_Invert3(m, inv, message);
    std::array<float, 3> w{};
    for (std::size_t i = 0; i < 3 && ok; ++i) {
        // The half-width of the ellipsoid along an axis comes from the diagonal of the inverse,
        // which allows for tilt; the diagonal of M alone would cut a tilted ellipsoid short. A
        // negative diagonal gives NaN, which the next line turns into a failure.
        w[i] = s * std::sqrt(inv[i][i]);
        ok = std::isfinite(w[i]) && std::isfinite(centre[i]) && std::isfinite(centre[i] + w[i] + 1.0f);
    }
    for (std::size_t i = 0; i < 3; ++i) {
        // Without a usable ellipsoid the box is the whole window, and all six edge flags are
        // raised.
        if (!ok) {
            lower[i] = 1;
            upper[i] = limits[i];
            flags[i] = 1;
            flags[i + 3] = 1;
            continue;
        }
        // Adding 1 before the cut rounds the lower edge up: centre 10.3 and half-width 2.5 give
        // voxels 8 to 12.
        const float lo = std::trunc(centre[i] - w[i] + 1.0f);
        const float hi = std::trunc(centre[i] + w[i]);
        if (lo < 1.0f) {
            lower[i] = 1;
            flags[i] = 1;
        } else {
            // A box wholly beyond the window becomes an empty range, limits + 1 here or 0 for the
            // upper end below, so loops over it do nothing. Comparing as floats first keeps a huge
            // value out of the integer cast.
            lower[i] = lo > static_cast<float>(limits[i]) ? limits[i] + 1 : static_cast<int32_t>(lo);
        }
        if (hi > static_cast<float>(limits[i])) {
            upper[i] = limits[i];
            flags[i + 3] = 1;
        } else {
            upper[i] = hi < 0.0f ? 0 : static_cast<int32_t>(hi);
        }
    }
}

namespace {

// The window pixels (row, column, window positions) whose detector pixel is
// masked, built once for a mask and window.
struct Masked_List {
    // The list is recognised by the mask's address, its shape and the window, not by its values.
    // After the mask is changed in place, Reset_Masked_Pixels must be called or the old list stays
    // in use.
    const int32_t* mask_data = nullptr;
    int32_t i_first = 0, i_last = -1, j_first = 0, j_last = -1, rows = 0, cols = 0;
    std::vector<std::array<int32_t, 2>> pixels;
    bool valid = false;
} masked;

const std::vector<std::array<int32_t, 2>>& Masked_Pixels(const Matrix<int32_t>& mask) {
    const TARVO_CONFIG_TYPE& c = config;
    if (!masked.valid || masked.mask_data != mask.data() || masked.i_first != c.i_first ||
        masked.i_last != c.i_last || masked.j_first != c.j_first || masked.j_last != c.j_last ||
        masked.rows != mask.rows() || masked.cols != mask.cols()) {
        masked = Masked_List{mask.data(), c.i_first, c.i_last, c.j_first, c.j_last, mask.rows(), mask.cols(), {}, true};
        for (int32_t col = 1; col <= c.j_last - c.j_first + 1; ++col)
            for (int32_t row = 1; row <= c.i_last - c.i_first + 1; ++row) {
                // Window positions count from 1: with i_first 5, row 1 is detector row 5.
                const int32_t dr = row + c.i_first - 1, dc = col + c.j_first - 1;
                if (dr >= 1 && dr <= mask.rows() && dc >= 1 && dc <= mask.cols() && mask(dr, dc) == 0)
                    masked.pixels.push_back({row, col});
            }
    }
    return masked.pixels;
}

}  // namespace

void Reset_Masked_Pixels() { masked = Masked_List{}; }

void Classify_Voxels(const Tarvo_Mat3& M, const std::array<float, 3>& centre, const std::array<float, 3>& scales,
                     Tarvo_Stack<int32_t>& classes, const std::array<int32_t, 3>& upper,
                     const std::array<int32_t, 3>& lower, const Matrix<int32_t>& mask, Refl_Flags& flags) {
    float t[3];
    // The quadratic form grows with the square of the axes, so its limit is the cube root squared:
    // scales 1, 8 and 27 give limits 1, 4 and 9.
    for (std::size_t l = 0; l < 3; ++l) t[l] = std::pow(scales[l], 2.0f / 3.0f);
    const int32_t r0 = std::max(lower[0], 1), r1 = std::min(upper[0], classes.rows());
    const int32_t c0 = std::max(lower[1], 1), c1 = std::min(upper[1], classes.cols());
    const int32_t f0 = std::max(lower[2], 1), f1 = std::min(upper[2], classes.frames());
    int32_t& masked_flag = flags[Flag_Masked - 1];
    for (int32_t c = c0; c <= c1; ++c)
        for (int32_t r = r0; r <= r1; ++r)
            for (int32_t f = f0; f <= f1; ++f) {
                const float d[3] = {float(r) - centre[0], float(c) - centre[1], float(f) - centre[2]};
                float q = 0.0f;
                for (int i = 0; i < 3; ++i) {
                    float row = 0.0f;
                    for (int j = 0; j < 3; ++j) row += M[std::size_t(i)][std::size_t(j)] * d[j];
                    q += d[i] * row;
                }
                int32_t& v = classes(r, c, f);
                // The tests go from the outer ellipsoid to the inner, each overwriting the last:
                // with limits 1, 4 and 9, a q of 3 is set to 3 and then to 2. Voxels outside all
                // three keep the class they had.
                if (q < t[2] && v != 4) v = 3;
                if (q < t[1]) {
                    // A voxel already masked keeps class 4 and raises the flag only inside the two
                    // inner ellipsoids; one in the outer shell is merely left out of the
                    // background.
                    if (v == 4)
                        masked_flag = 1;
                    else
                        v = 2;
                }
                if (q < t[0]) {
                    if (v == 4)
                        masked_flag = 1;
                    else
                        v = 1;
                }
            }
    // Masked pixels, over the window's frames.
    const int32_t frames = std::min(config.k_last - config.k_first + 1, classes.frames());
    for (const auto& p : Masked_Pixels(mask)) {
        if (p[0] > classes.rows() || p[1] > classes.cols()) continue;
        for (int32_t f = 1; f <= frames; ++f) {
            int32_t& v = classes(p[0], p[1], f);
            // This catches voxels classed just above and not masked before; the test must come
            // before the 4 is written, which would hide the class.
            if (v == 1 || v == 2) masked_flag = 1;
            v = 4;
        }
    }
}

// A row out of range, or a library with too few columns, is passed over silently and nothing is
// written.
void Store_Library_Row(Matrix<float>& library, const Library_Record& record, int32_t row) {
    if (row < 1 || row > library.rows() || library.cols() < Library_Cols) return;
    for (int k = 1; k <= Library_Cols; ++k) library(row, k) = record[std::size_t(k - 1)];
}

void Background_Ellipsoid(const std::array<int32_t, 3>& first, const std::array<int32_t, 3>& last,
                          const Tarvo_Stack<int32_t>& classes, Matrix<float>& background, Matrix<float>& sigma,
                          Refl_Flags& flags) {
    const int32_t r0 = std::max(first[0], 1), r1 = std::min({last[0], classes.rows(), background.rows()});
    const int32_t c0 = std::max(first[1], 1), c1 = std::min({last[1], classes.cols(), background.cols()});
    const int32_t f0 = std::max(first[2], 1), f1 = std::min({last[2], classes.frames(), work_counts.frames()});
    // When the counts do not cover the box nothing is summed, and the case ends like an empty
    // shell, with background and sigma left as they came in.
    const bool rows_ok = r1 <= work_counts.rows() && c1 <= work_counts.cols();
    Tarvo_File* ans = Output_File(".ans");
    int32_t n = 0;
    float W = 0.0f, Q = 0.0f;
    if (rows_ok)
        for (int32_t r = r0; r <= r1; ++r)
            for (int32_t c = c0; c <= c1; ++c)
                for (int32_t f = f0; f <= f1; ++f)
                    if (classes(r, c, f) == 3) {
                        const float x = work_counts(r, c, f);
                        ++n;
                        W += x;
                        Q += x * x;
                    }
    if (n == 0) {
        if (ans) ans->Write_Line(" *** No points in background ellipsoid. Approximate background used (from above) ***");
        flags[Flag_Uneven_Bg - 1] = 1;
        return;
    }
    const float fn = static_cast<float>(n);
    const float m = W / fn;
    const float s = std::sqrt(std::max(W, 0.0f)) / fn;
    // Variance over mean, about 1 for pure counting statistics. Counts 4, 6 and 8 give a mean of
    // 6, a variance of 2.67 and a ratio of 0.44, so one level serves for the whole box.
    const float d = (Q / fn - m * m) / m;
    for (int32_t r = r0; r <= r1; ++r)
        for (int32_t c = c0; c <= c1; ++c) background(r, c) = 0.0f;
    if (d <= 1.5f) {
        for (int32_t r = r0; r <= r1; ++r)
            for (int32_t c = c0; c <= c1; ++c) {
                background(r, c) = m;
                sigma(r, c) = s;
            }
        return;
    }
    flags[Flag_Uneven_Bg - 1] = 1;
    if (ans) ans->Write_Line(Fmt("(A,F4.1)", " **Sig(Bg)/Bg=", d));
    for (int32_t r = r0; r <= r1; ++r)
        for (int32_t c = c0; c <= c1; ++c) {
            int32_t k = 0;
            float w = 0.0f;
            for (int32_t f = f0; f <= f1; ++f) {
                const int32_t v = classes(r, c, f);
                // Wider than the first sum: voxels outside all the ellipsoids count here along
                // with class 3, as a single pixel may have few frames in the shell.
                if (v == 1 || v == 2 || v == 4) continue;
                ++k;
                w += work_counts(r, c, f);
            }
            // Fewer than five frames are too few for a level of the pixel's own, so it takes the
            // shell's mean and error. With ten frames summing to 50 it gets 5 and an error of
            // 0.71.
            if (k < 5) {
                background(r, c) = m;
                sigma(r, c) = s;
            } else {
                background(r, c) = w / static_cast<float>(k);
                sigma(r, c) = std::sqrt(std::max(w, 0.0f)) / static_cast<float>(k);
            }
        }
}

}  // namespace vtlo
