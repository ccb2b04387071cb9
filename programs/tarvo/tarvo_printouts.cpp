// Tarvo: the per-reflection pictures and the background flattening of a
// numor's window (contract in tarvo_printouts.h).
#include "programs/tarvo/tarvo_printouts.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>

#include "programs/tarvo/tarvo_adapter.h"
#include "programs/tarvo/tarvo_files.h"
#include "programs/tarvo/tarvo_numor.h"
#include "runtime/vtlo_convert.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_result_file.h"

namespace vtlo {

namespace {

constexpr float Pi = 3.14159265358979323846f;
// Bins count from 1, so the arrays hold Bins + 1 elements and element 0 stays unused. With
// Bin_Width the profile covers about 40 degrees at most.
constexpr int Bins = 400;
constexpr float Bin_Width = 0.1f;

// A failed ellipse file stops the run in the form of every failed write:
// the file, the system's reason, and that none of the results was put in
// place (said once a run: not again after a result that failed before).
[[noreturn]] void Ellipse_File_Failed(const std::string& name, const std::string& reason) {
    // Either sign of an earlier failure shortens the message to the bare reason, so the sentence
    // about the results is not repeated.
    const bool said = output_failed || Tarvo_Result_Failure_Said();
    std::cout << " => Error writing " << name
              << (said ? (reason.empty() ? std::string() : ": " + reason) : Result_Not_Written(reason)) << std::endl;
    throw Tarvo_Exit{1};
}

}  // namespace

// Works in two passes over work_counts, changed in place: the first averages the outer shell into
// bins of two-theta, the second takes each voxel's bin off its count. Both use the same two_theta
// and the same low, or the bins would not match. Every early return comes before the second pass,
// so a window that cannot be treated keeps its counts.
void Flatten_Two_Theta_Background(const Tarvo_Stack<int32_t>& classes, float gamma0, float nu0, float r0, float c0,
                                  float f0, float coupling, float step) {
    const TARVO_CONFIG_TYPE& cf = config;
    // The window in detector rows, columns and numor frames, clipped to the
    // arrays (window position = detector position - first + 1).
    const int32_t i0 = cf.i_first, j0 = cf.j_first, k0 = cf.k_first;
    // An array of n rows ends at detector row i0 - 1 + n: with i0 = 5 and 10 rows that is 14. The
    // classes are clipped against too, because both stacks are read at the same positions.
    const int32_t i1 = std::min({cf.i_last, i0 - 1 + work_counts.rows(), i0 - 1 + classes.rows()});
    const int32_t j1 = std::min({cf.j_last, j0 - 1 + work_counts.cols(), j0 - 1 + classes.cols()});
    const int32_t k1 = std::min({cf.k_last, k0 - 1 + work_counts.frames(), k0 - 1 + classes.frames()});
    if (i0 < 1 || j0 < 1 || k0 < 1 || i1 < i0 || j1 < j0 || k1 < k0) return;

    // The scattering angle at the centre, from cos(2theta) = cos(gamma) cos(nu).
    const float tt0 = Tarvo_Acosd_Sp(Tarvo_Cosd_Sp(gamma0) * Tarvo_Cosd_Sp(nu0));
    const float s2t = Tarvo_Sind_Sp(tt0);
    // Written as a negated comparison so that a NaN returns as well; the next lines divide by s2t.
    if (!(std::fabs(s2t) >= 1.0e-6f)) return;
    // F is the slope of two-theta against gamma, found by differentiating the cosine relation; v
    // below is the slope against nu, taken per detector row. At gamma0 = 30 and nu0 = 0, F is 1
    // and v is 0, so two-theta then changes with column and frame only.
    const float F = Tarvo_Sind_Sp(gamma0) * Tarvo_Cosd_Sp(nu0) / s2t;
    // Turns a length on the detector into degrees by the small-angle rule, so the pixel sizes must
    // be in the unit of sample_det_dist.
    const float to_deg = 180.0f / (Pi * cf.sample_det_dist);
    const float v = Tarvo_Cosd_Sp(gamma0) * Tarvo_Sind_Sp(nu0) / s2t * row_pixel_size * to_deg;
    const float u = col_pixel_size * to_deg;
    const float t = coupling * step;
    // Two-theta of a voxel, tt0 + (r - r0) v + ((c - c0) u - (f - f0) t) F,
    // from its three terms taken once per row, column and frame: the same
    // operations in the same order as the whole expression.
    const int32_t nr = i1 - i0 + 1, nc = j1 - j0 + 1, nf = k1 - k0 + 1;
    std::vector<float> row_term(static_cast<std::size_t>(nr)), col_term(static_cast<std::size_t>(nc)),
        frame_term(static_cast<std::size_t>(nf));
    for (int32_t r = i0; r <= i1; ++r) row_term[std::size_t(r - i0)] = tt0 + (float(r) - r0) * v;
    for (int32_t c = j0; c <= j1; ++c) col_term[std::size_t(c - j0)] = (float(c) - c0) * u;
    for (int32_t f = k0; f <= k1; ++f) frame_term[std::size_t(f - k0)] = (float(f) - f0) * t;
    auto two_theta = [&](int32_t r, int32_t c, int32_t f) {
        return row_term[std::size_t(r - i0)] + (col_term[std::size_t(c - j0)] - frame_term[std::size_t(f - k0)]) * F;
    };

    // Two-theta is linear in row, column and frame, so its extremes lie at the eight corners and
    // no other voxel need be looked at.
    float low = 180.0f, high = 0.0f;
    for (int32_t r : {i0, i1})
        for (int32_t c : {j0, j1})
            for (int32_t f : {k0, k1}) {
                const float x = two_theta(r, c, f);
                if (!std::isfinite(x)) return;
                low = std::min(low, x);
                high = std::max(high, x);
            }
    // A window spanning 2.55 degrees gives 26.5, hence L = 26. The limit is tested before the
    // conversion to an integer, and it keeps L within the arrays.
    const float span = (high - low) / Bin_Width + 1.0f;
    if (!(span < float(Bins + 1))) return;
    const int32_t L = static_cast<int32_t>(span);

    std::array<float, Bins + 1> sum{}, value{};
    std::array<int32_t, Bins + 1> number{};
    auto quarter = [](int32_t first, int32_t last, int32_t& q1, int32_t& q3) {
        // Integer quarter points: 1 to 41 gives 11 and 31, and positions 11 to 31 inclusive form
        // the inner part on that axis.
        q1 = (3 * first + last) / 4;
        q3 = (first + 3 * last) / 4;
    };
    int32_t qi1, qi3, qj1, qj3, qk1, qk3;
    // The quarters follow the configured last row, column and frame, not the clipped i1, j1 and
    // k1.
    quarter(i0, cf.i_last, qi1, qi3);
    quarter(j0, cf.j_last, qj1, qj3);
    quarter(k0, cf.k_last, qk1, qk3);
    // Rows of the window in the stacks: window position (wr, wc, wf) is
    // element wc - 1 of row (wr, wf).
    const auto counts_row = [&](int32_t wr, int32_t wf) { return &work_counts(wr, 1, wf); };
    const auto class_row = [&](int32_t wr, int32_t wf) { return &classes(wr, 1, wf); };
    for (int32_t f = k0; f <= k1; ++f)
        for (int32_t r = i0; r <= i1; ++r) {
            const int32_t wr = r - i0 + 1, wf = f - k0 + 1;
            const float* counts = counts_row(wr, wf);
            const int32_t* cls = class_row(wr, wf);
            // A voxel belongs to the shell when at least one of its three coordinates lies outside
            // the inner part. Row and frame settle this for a whole row; the column is tested only
            // when they do not.
            const bool row_shell = r < qi1 || r > qi3 || f < qk1 || f > qk3;
            for (int32_t c = j0; c <= j1; ++c) {
                if (!row_shell && c >= qj1 && c <= qj3) continue;
                const int32_t wc = c - j0 + 1;
                // Class 4 is the mask: such a voxel neither feeds the profile nor is changed by
                // the second pass.
                if (cls[wc - 1] == 4) continue;
                // The lowest corner falls at 1.0, and truncation picks the bin: 0.25 degree above
                // low gives 3.5, counted in bin 3.
                const float x = (two_theta(r, c, f) - low) / Bin_Width + 1.0f;
                if (!(x >= 1.0f && x < float(Bins + 1))) continue;
                const auto b = static_cast<std::size_t>(x);
                sum[b] += counts[wc - 1];
                ++number[b];
            }
        }

    int32_t first_filled = 0, last_filled = 0, filled = 0;
    float mean = 0.0f;
    // Each filled bin weighs the same in the mean, however many voxels it holds. Empty bins are
    // left out, which is why the gaps are filled only after the mean is taken.
    for (int32_t b = 1; b <= L; ++b) {
        const auto k = static_cast<std::size_t>(b);
        if (number[k] <= 0) continue;
        value[k] = sum[k] / float(number[k]);
        mean += value[k];
        ++filled;
        if (first_filled == 0) first_filled = b;
        last_filled = b;
    }
    if (filled == 0) return;
    mean /= float(filled);
    // Bins before the first filled one and after the last take the value of that nearest end;
    // nothing is extrapolated.
    for (int32_t b = 1; b < first_filled; ++b) value[std::size_t(b)] = value[std::size_t(first_filled)];
    for (int32_t b = last_filled + 1; b <= L; ++b) value[std::size_t(b)] = value[std::size_t(last_filled)];
    // Gaps between filled bins are interpolated linearly: 10 in bin 4 and 16 in bin 7 give 12 and
    // 14 in bins 5 and 6. The inner search stops at last_filled at the latest, since that bin has
    // a number above 0.
    for (int32_t a = first_filled; a < last_filled;) {
        int32_t b = a + 1;
        while (number[std::size_t(b)] <= 0) ++b;
        const float va = value[std::size_t(a)], vb = value[std::size_t(b)];
        for (int32_t j = 1; j < b - a; ++j) value[std::size_t(a + j)] = va + (vb - va) * float(j) / float(b - a);
        a = b;
    }

    // The nearest bin of a voxel, halves away from zero, kept when it is one
    // of 1..L: y >= 0.5 and y < L + 0.5, and then the bin is y + 0.5
    // truncated (exact: y is a float below 401 held in a double).
    const double y_high = double(L) + 0.5;
    for (int32_t f = k0; f <= k1; ++f)
        for (int32_t r = i0; r <= i1; ++r) {
            const int32_t wr = r - i0 + 1, wf = f - k0 + 1;
            float* counts = counts_row(wr, wf);
            const int32_t* cls = class_row(wr, wf);
            for (int32_t c = j0; c <= j1; ++c) {
                const int32_t wc = c - j0 + 1;
                if (cls[wc - 1] == 4) continue;
                // Here the bin is the nearest one, unlike the truncation of the first pass: a
                // voxel at 3.5 takes the value of bin 4.
                const double y = (two_theta(r, c, f) - low) / Bin_Width + 1.0f;
                if (!(y >= 0.5 && y < y_high)) continue;
                const auto b = static_cast<std::size_t>(y + 0.5);
                // Adding the mean back keeps the general level of the counts: with a mean of 12, a
                // bin of 15 lowers its voxels by 3. The result may be negative or fractional.
                counts[wc - 1] += mean - value[b];
            }
        }
}

// Cuts each ellipsoid at a fixed frame. With the frame offset s held, the quadratic form of M is
// least at a shifted centre (drow, dcol); what the squared radius has left above that minimum,
// qmin, sizes the ellipse in the plane.
void Write_Ellipses_2D(int32_t numor, float h, float k, float l, const Tarvo_Mat3& M, float col0, float row0,
                       float f0, float q1, float q2, float q3) {
    const std::string name = Join_Path("Ellipsoids", Numor_Six(numor) + "_2d.elp");
    std::string why;
    std::unique_ptr<Tarvo_File> opened = Open_Tarvo_File(name, "Unknown", false, &why);
    if (!opened) Ellipse_File_Failed(name, why);
    Tarvo_File& file = *opened;
    file.Write_Line(Fmt("(3(A6,2X),A6,1X,2(A10,1X),6(A10,1X),A)", "h", "k", "l", "frame", "x", "y", "eval_1",
                        "eval_2", "xvec_1", "zvec_1", "xvec_2", "zvec_2", "type"));
    // A volume grows as the cube of the radius, so the power 2/3 gives the squared radius: a scale
    // of 8 gives 4. A negative scale gives NaN, which the comparisons below reject.
    const float t[3] = {std::pow(q1, 2.0f / 3.0f), std::pow(q2, 2.0f / 3.0f), std::pow(q3, 2.0f / 3.0f)};
    // Only the upper triangle is read, so M has to be symmetric.
    const float M11 = M[0][0], M12 = M[0][1], M13 = M[0][2], M22 = M[1][1], M23 = M[1][2], M33 = M[2][2];
    const float det = M11 * M22 - M12 * M12;
    // drow and dcol solve the two-by-two row and column block for the point where the form is
    // least at offset s. They divide by det, so they may be called only when it is not 0.
    auto drow = [&](float s) { return (M12 * M23 - M22 * M13) * s / det; };
    auto dcol = [&](float s) { return (M12 * M13 - M11 * M23) * s / det; };
    auto qmin = [&](float s) {
        const float dr = drow(s), dc = dcol(s);
        return M33 * s * s - (M11 * dr * dr + 2.0f * M12 * dr * dc + M22 * dc * dc);
    };
    // An empty range to start with, so that a shape failing the tests below leaves just the
    // header.
    int32_t first = 0, last = -1;
    const float q1min = det != 0.0f ? qmin(1.0f) : 0.0f;
    if (det > 0.0f && q1min > 0.0f) {
        // qmin grows as the square of s, so its value at s = 1 gives the reach in frames, the
        // square root of w2. With f0 = 10.2 and w2 = 4 the ends 8.2 and 12.2 round to frames 8 and
        // 12.
        const float w2 = t[2] / q1min;
        int32_t a = 0, b = 0;
        if (w2 >= 0.0f && Checked_Nint(f0 - std::sqrt(w2), a) && Checked_Nint(f0 + std::sqrt(w2), b)) {
            first = std::max(a, config.k_first);
            last = std::min(b, config.k_last);
        }
    }
    static const char* const type[3] = {"Core", "Peak", "Back"};
    for (int32_t f = first; f <= last; ++f) {
        const float s = float(f) - f0;
        for (int lv = 0; lv < 3; ++lv) {
            const float r = t[lv] - qmin(s);
            // Rounding can let in a frame just beyond the reach, such as 8 in that example, 2.2
            // frames from the centre; it is dropped here, as are smaller ellipsoids that end
            // sooner. It also guards the division by r.
            if (!(r > 0.0f)) continue;
            // M is ordered row then column, the file x (column) then y (row), hence M22 comes
            // first. Dividing by r makes the ellipse the curve where the form equals 1, so an
            // eigenvalue is one over a squared semi-axis.
            const Tarvo_Matrix3 A = {{{M22 / r, M12 / r, 0.0f}, {M12 / r, M11 / r, 0.0f}, {0.0f, 0.0f, 0.0f}}};
            std::array<float, 3> ev{};
            Tarvo_Matrix3 V{};
            Tarvo_Eigen_Symm(A, 2, ev, V);
            // The frame is written counting from 0, one less than the numor frame. The vectors are
            // taken down the columns of V.
            file.Write_Line(Fmt("(3(F6.2,2X),I6,1X,2(F10.3,1X),6(F10.5,1X),A)", h, k, l, f - 1, col0 + dcol(s),
                                row0 + drow(s), ev[0], ev[1], V[0][0], V[1][0], V[0][1], V[1][1], type[lv]));
        }
    }
    if (!file.Close()) Ellipse_File_Failed(name, file.reason());
}

void Print_Frame(const std::array<int32_t, 3>& lower, const std::array<int32_t, 3>& upper,
                 const Tarvo_Stack<int32_t>& classes) {
    Tarvo_File* ans = Output_File(".ans");
    if (!ans) return;
    ans->Write_Line("");
    ans->Write_Line("");
    const int32_t r0 = std::max(lower[0], 1), r1 = std::min({upper[0], work_counts.rows(), classes.rows()});
    const int32_t c0 = std::max(lower[1], 1), c1 = std::min({upper[1], work_counts.cols(), classes.cols()});
    const int32_t f0 = std::max(lower[2], 1), f1 = std::min({upper[2], work_counts.frames(), classes.frames()});
    // The counts in I3, a grid of one column a pixel; where a count of the
    // box does not stand apart in three columns (100 or more, -10 or less)
    // every count of the box takes a column more, as many as the widest
    // needs after a blank, so that no count runs into the one before it and
    // the grid keeps its columns. A count that is no number prints
    // asterisks.
    int width = 3;
    // The whole box is scanned before anything of it is printed, so all its frames share one
    // width.
    for (int32_t f = f0; f <= f1; ++f)
        for (int32_t r = r0; r <= r1; ++r)
            for (int32_t c = c0; c <= c1; ++c) {
                int32_t n = 0;
                if (Checked_Nint(work_counts(r, c, f), n))
                    width = std::max(width, static_cast<int>(std::to_string(n).size()) + 1);
            }
    std::string line;
    for (int32_t f = f0; f <= f1; ++f) {
        ans->Write_Line("");
        // The heading is built from the limits as passed in, whereas the grid below shows the
        // clipped box.
        ans->Write_Line(Fmt("(A,I4,A,I4,A,I4,A,I4,A,I4,A)", "  Frame  ", f, "  rows run down page from", upper[0] + 7,
                            "  to", lower[0] + 7, "   columns from ", lower[1] + 7, " To ", upper[1] + 7,
                            " across page."));
        // Rows run from the highest down, so the row number rises up the page.
        for (int32_t r = r1; r >= r0; --r) {
            line = "   ";
            for (int32_t c = c0; c <= c1; ++c) {
                int32_t n = 0;
                if (Checked_Nint(work_counts(r, c, f), n))
                    Append_I(line, n, width);
                else
                    line.append(static_cast<std::size_t>(width), '*');
            }
            line += ' ';
            // The classes follow on the same line in the same column order, one character each, so
            // they can be read against the counts.
            for (int32_t c = c0; c <= c1; ++c) Append_I(line, classes(r, c, f), 1);
            ans->Write_Line(line);
        }
    }
}

void Print_Count_Map(Tarvo_File* unit) {
    if (!unit) return;
    const int32_t rows = std::min(det_rows, work_counts.rows()), cols = std::min(det_cols, work_counts.cols());
    const int32_t frames = std::min(config.k_last - config.k_first + 1, work_counts.frames());
    // The sums of the pixels, element (r - 1) * cols + c - 1, frame after
    // frame (each pixel's terms in frame order).
    std::vector<float> S(std::size_t(std::max(rows, 0)) * std::size_t(std::max(cols, 0)), 0.0f);
    if (!S.empty())
        for (int32_t f = 1; f <= frames; ++f)
        for (int32_t r = 1; r <= rows; ++r) {
            // The row is read through a pointer to its first element, which relies on the columns
            // of a row being adjacent in the stack.
            const float* x = &work_counts(r, 1, f);
            float* s = &S[std::size_t(r - 1) * std::size_t(cols)];
            for (int32_t c = 0; c < cols; ++c)
                if (std::isfinite(x[c])) s[c] += std::fabs(x[c]);
        }
    float biggest = 0.0f;
    // Finite counts can still add up to infinity; such a sum must not become the scale, or every
    // finite pixel would fall to 0.
    for (float s : S)
        if (std::isfinite(s)) biggest = std::max(biggest, s);
    std::vector<char> digits(S.size(), '0');
    if (biggest > 0.0f)
        for (std::size_t k = 0; k < S.size(); ++k) {
            int32_t n = 0;
            // With a biggest sum of 200, a pixel of 50 gives 2.25 and prints 2. One that cannot be
            // converted keeps the '0' it was filled with.
            if (Checked_Nint(9.0f * S[k] / biggest, n)) digits[k] = static_cast<char>('0' + std::clamp(n, 0, 9));
        }
    auto digit = [&](int32_t r, int32_t c) { return digits[std::size_t(r - 1) * std::size_t(cols) + std::size_t(c - 1)]; };
    for (int32_t r = 1; r <= rows; ++r) {
        std::string line = "  ";
        for (int32_t c = 1; c <= cols; ++c) line += digit(r, c);
        unit->Write_Line(line);
    }
    unit->Write_Line("");
    // The same digits transposed: one line for each detector column, rows running across.
    for (int32_t c = 1; c <= cols; ++c) {
        std::string line = "  ";
        for (int32_t r = 1; r <= rows; ++r) line += digit(r, c);
        unit->Write_Line(line);
    }
}

// The box comes as upper then lower, the reverse of Print_Frame; both have the same type, so
// exchanged arguments would compile.
void Print_Omega_Scan(const std::vector<float>& P, const std::vector<float>& sigma, const std::vector<float>& B,
                      const std::array<int32_t, 3>& upper, const std::array<int32_t, 3>& lower) {
    Tarvo_File* ans = Output_File(".ans");
    if (!ans) return;
    ans->Write_Line("");
    ans->Write_Line(" Omega scan of frames in integration . = Background Box, * = Peak Ellipsoid");
    ans->Write_Line(" Step  Omega");
    const int32_t n_list = static_cast<int32_t>(std::min({P.size(), sigma.size(), B.size()}));
    const int32_t f0 = std::max(lower[2], 1), f1 = std::min(upper[2], n_list);
    auto at = [](const std::vector<float>& v, int32_t f) { return v[std::size_t(f - 1)]; };
    // Starting both limits at 0 keeps the zero line inside the plotted range, whatever the sign of
    // the values.
    float low = 0.0f, high = 0.0f;
    for (int32_t f = f0; f <= f1; ++f)
        for (float x : {at(P, f), at(B, f)})
            if (std::isfinite(x)) {
                low = std::min(low, x);
                high = std::max(high, x);
            }
    // The range takes 50 columns: from -10 to 40 the scale is 1, zero stands in column 11 and 40
    // in column 51. The rest of the 55 leaves some room for error bars.
    const float s = high > low ? 50.0f / (high - low) : 0.0f;
    int32_t z = 1;
    if (!Checked_Nint(-low * s, z)) z = 0;
    z += 1;
    for (int32_t f = f0; f <= f1; ++f) {
        std::string plot(55, ' ');
        auto put = [&](int32_t pos, char ch) {
            // Marks beyond the 55 columns are dropped, so a long bar cannot write outside the
            // string.
            if (pos >= 1 && pos <= 55) plot[std::size_t(pos - 1)] = ch;
        };
        // Later marks replace earlier ones in the same column, so the order matters: zero line,
        // background, bar, bar ends, and the peak last so that it stays visible.
        put(z, '!');
        int32_t d = 0;
        if (Checked_Int(s * at(B, f), d)) put(z + d, '.');
        int32_t pd = 0;
        // A P that cannot be placed loses its star and its bar, but the background point and the
        // line itself are still printed.
        const bool p_ok = Checked_Int(s * at(P, f), pd);
        const int32_t p = z + pd;
        int32_t n = 0;
        if (p_ok && Checked_Nint(s * at(sigma, f), n)) {
            for (int32_t i = 1; i <= n; ++i) {
                if (p + i <= 55) put(p + i, '-');
                if (p - i >= 1) put(p - i, '-');
            }
            put(p + n, 'I');
            put(p - n, 'I');
        }
        if (p_ok) put(p, '*');
        // Turns the box position into a numor frame: with k_first = 3, position 1 is frame 3.
        // frame_omega is indexed from the numor's first frame, and a step outside it prints an
        // omega of 0.
        const int32_t step = f + config.k_first - 1;
        const float omega = step >= 1 && step <= Tarvo_Max_Frames ? frame_omega[std::size_t(step - 1)] : 0.0f;
        int32_t np = 0;
        const std::string count = Checked_Nint(at(P, f), np) ? Fmt_I(np, 10) : std::string(10, '*');
        ans->Write_Line(Fmt_Listing("(1X,I3,F8.2,1X,A,1X,A)", step, omega, count, plot));
    }
}

}  // namespace vtlo
