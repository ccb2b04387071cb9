// Peak ellipsoid of Ombrix.
#include "programs/ombrix/ombrix_ellipsoid.h"

#include <cmath>

#include "foundation/vtlo_maths.h"
#include "programs/ombrix/ombrix_boxes.h"
#include "runtime/vtlo_format.h"

namespace vtlo {

// Only the upper triangle of E is read, so E must be symmetric, and it must be positive definite
// for the roots to exist. Each diagonal element of the inverse is its cofactor over the
// determinant. For E = diag(1/4, 1/9, 1/16) the first is (1/144) / (1/576) = 4, so the half-widths
// come out as 2, 3 and 4.
std::array<float, 3> ellipsoid_half_widths(const std::array<std::array<float, 3>, 3>& E) {
    const double a = E[0][0], b = E[0][1], c = E[0][2], d = E[1][1], e = E[1][2], f = E[2][2];
    const double det = a * (d * f - e * e) - b * (b * f - e * c) + c * (b * e - d * c);
    return {static_cast<float>(std::sqrt((d * f - e * e) / det)), static_cast<float>(std::sqrt((a * f - c * c) / det)),
            static_cast<float>(std::sqrt((a * d - b * b) / det))};
}

// The comparisons are strict and made in float, so an ellipsoid that just touches a limit still
// counts as inside.
int ellipsoid_in_box(const std::array<float, 3>& emin, const std::array<float, 3>& emax,
                     const std::array<int32_t, 6>& bounds) {
    for (int k = 0; k < 3; ++k) {
        if (static_cast<float>(bounds[static_cast<std::size_t>(k)]) > emin[static_cast<std::size_t>(k)] ||
            emax[static_cast<std::size_t>(k)] > static_cast<float>(bounds[static_cast<std::size_t>(k + 3)]))
            return -1;
    }
    return 0;
}

// Must run after build_mask and strong_test for the same reflection on the same thread: it reads
// that thread's box mask and the background per cell left in test_bg_pixel. Both early returns
// leave ell_centroid at zero and the ellipsoid flag as it was.
void find_ellipsoid(std::ostream& out, const NEXUS_TYPE& scan, const OMBRIX_VTL_TYPE& vtl, TYPE_OMBRIX_REFLECTION& r) {
    out << Fmt("(/,4X,A)", "FINDING ELLIPSOID:") << '\n';
    r.ell_centroid = {0, 0, 0};
    const OMBRIX_BOX& tb = r.tst_box;
    // Frame distances are stretched by S so that they can be mixed with cell distances; a step of
    // 0.02 gives S = 2, and one frame then counts as two units.
    const double S = std::fabs(static_cast<double>(scan.scan_step)) / 0.01;
    const double b = r.test_bg_pixel;
    // The threshold is a multiple of the background itself, not of its square root as in
    // strong_test. With Nsigma 3 and b = 2 it is 8 above background, so cells of 10 counts or more
    // are taken.
    const double thr = (static_cast<double>(vtl.Nsigma) + 1.0) * b;
    const OMBRIX_BOX_MASK& bm = box_mask();
    int64_t n = 0;
    double m1[3] = {0, 0, 0}, zz = 0, xx = 0, ff = 0, zx = 0, zf = 0, xf = 0;
    // A mask built for another box would give wrong rows, so without a match no cell is gathered
    // and the n == 0 branch ends the work.
    if (!bm.empty() && bm.box == tb && scan.counts.allocated()) {
        for (int32_t f = tb[2]; f <= tb[5]; ++f)
            for (int32_t z = tb[0]; z <= tb[3]; ++z) {
                const OMBRIX_BOX_MASK::Row& row = bm.row(z, f);
                for (int32_t x = row.lo; x <= row.hi; ++x) {
                    const double c = scan.counts(z, x, f);
                    // Written as a negation so that a NaN background rejects the cell as well.
                    if (!(c - b >= thr)) continue;
                    // Positions are counted from 1 at the lower corner of the box, which keeps the
                    // sums of squares small; the shift is undone when the centroid is stored.
                    const double zp = z - tb[0] + 1, xp = x - tb[1] + 1, fp = (f - tb[2] + 1) * S;
                    ++n;
                    m1[0] += zp, m1[1] += xp, m1[2] += fp;
                    zz += zp * zp, xx += xp * xp, ff += fp * fp;
                    zx += zp * xp, zf += zp * fp, xf += xp * fp;
                }
            }
    }
    r.ell_points = static_cast<int32_t>(n);
    if (n == 0) {
        out << Fmt("(/,8X,A)", "WARNING: No peak cells found for the ellipsoid") << '\n';
        return;
    }
    const double cz = m1[0] / n, cx = m1[1] / n, cf = m1[2] / n;
    const double mzz = zz / n, mxx = xx / n, mff = ff / n;
    std::array<std::array<float, 3>, 3> I{};
    // Each cell has mass 1/n, so a diagonal element is the sum of the variances along the other
    // two axes, each taken as mean square less squared mean. Variances 1, 4 and 9 in z, x and f
    // give the diagonal 13, 10, 5. The off-diagonal elements are the negated covariances.
    I[0][0] = static_cast<float>(mxx + mff - cx * cx - cf * cf);
    I[1][1] = static_cast<float>(mzz + mff - cz * cz - cf * cf);
    I[2][2] = static_cast<float>(mzz + mxx - cz * cz - cx * cx);
    I[0][1] = I[1][0] = static_cast<float>(-(zx / n - cz * cx));
    I[0][2] = I[2][0] = static_cast<float>(-(zf / n - cz * cf));
    I[1][2] = I[2][1] = static_cast<float>(-(xf / n - cx * cf));
    out << Fmt_Listing("(8X,A,6X,I16)", "Inertia mass:", r.ell_points) << '\n';
    out << Fmt("(27X,3A16)", "Z", "X", "Frame") << '\n';
    out << Fmt_Listing("(8X,A,4X,3F16.6)", "Inertia tensor:", I[0]) << '\n';
    out << Fmt_Listing("(27X,3F16.6)", I[1]) << '\n';
    out << Fmt_Listing("(27X,3F16.6)", I[2]) << '\n';

    std::array<float, 3> l{};
    std::array<std::array<float, 3>, 3> V{};
    DIAGONALIZE_SYMM(Mat_View<const float>(I), 3, Vec_View<float>(l), Mat_View<float>(V));
    out << Fmt_Listing("(8X,A,7X,3F16.6)", "Eigenvalues:", l) << '\n';
    // The eigenvectors are the columns of V, hence the fixed second index here; the sum building E
    // relies on the same layout.
    for (int i = 1; i <= 3; ++i)
        out << Fmt_Listing("(8X,A,1X,I1,A1,5X,3F16.6)", "Eigenvector", i, ":", V[0][static_cast<std::size_t>(i - 1)],
                   V[1][static_cast<std::size_t>(i - 1)], V[2][static_cast<std::size_t>(i - 1)])
            << '\n';

    const char axis[3] = {'z', 'x', 'f'};
    const float lsum = l[0] + l[1] + l[2];
    for (int i = 0; i < 3; ++i) {
        // A uniform solid ellipsoid of unit mass has l_i = (sum of r^2 - r_i^2) / 5, which solved
        // for r_i^2 gives this line. Eigenvalues 5, 4 and 2.6 sum to 11.6, so q is 29 - 25 = 4, 29
        // - 20 = 9 and 29 - 13 = 16, the radii being 2, 3 and 4.
        const float q = 2.5f * lsum - 5.0f * l[static_cast<std::size_t>(i)];
        // Peak cells lying in one plane have no extent across it and give q = 0 or, by rounding,
        // slightly less. The radius slot then holds q itself, not a root, and the tensor is not
        // stored.
        if (q <= 0.0f) {
            r.ell_radii[static_cast<std::size_t>(i)] = q;
            out << Fmt("(/,8X,A,A1)", "WARNING: Negative radius found for dimension ", axis[i]) << '\n';
            return;
        }
        r.ell_radii[static_cast<std::size_t>(i)] = std::sqrt(q);
    }
    std::array<std::array<float, 3>, 3> E{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // E is V diag(1/r^2) V', the ellipsoid turned back from its principal axes to z, x and
            // scaled frame.
            double s = 0;
            for (int k = 0; k < 3; ++k) {
                const double rk = r.ell_radii[static_cast<std::size_t>(k)];
                s += static_cast<double>(V[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)]) *
                     V[static_cast<std::size_t>(j)][static_cast<std::size_t>(k)] / (rk * rk);
            }
            E[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = static_cast<float>(s);
        }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.ell_tensor[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)] =
                E[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
    out << Fmt_Listing("(8X,A,2X,3F16.6)", "Ellipsoid tensor:", E[0]) << '\n';
    out << Fmt_Listing("(27X,3F16.6)", E[1]) << '\n';
    out << Fmt_Listing("(27X,3F16.6)", E[2]) << '\n';
    // Only the printed third radius is divided by S; ell_radii keeps the scaled value.
    out << Fmt_Listing("(8X,A,13X,3F16.6)", "Radii:", r.ell_radii[0], r.ell_radii[1], static_cast<float>(r.ell_radii[2] / S))
        << '\n';

    std::array<float, 3> h = ellipsoid_half_widths(E);
    h[2] = static_cast<float>(h[2] / S);
    // Undoes the shift and the scaling of the sums. With S = 2 and a box starting at frame 10, cf
    // = 6 gives 6 / 2 - 1 + 10 = frame 12.
    r.ell_centroid = {static_cast<float>(cz + tb[0] - 1), static_cast<float>(cx + tb[1] - 1),
                      static_cast<float>(cf / S - 1 + tb[2])};
    const std::array<float, 3> emin{r.ell_centroid[0] - h[0], r.ell_centroid[1] - h[1], r.ell_centroid[2] - h[2]};
    const std::array<float, 3> emax{r.ell_centroid[0] + h[0], r.ell_centroid[1] + h[1], r.ell_centroid[2] + h[2]};
    out << Fmt_Listing("(8X,A,3F16.6)", "Ellipsoid centroid:", r.ell_centroid) << '\n';
    out << Fmt("(27X,6A16)", "Z_min", "Z_max", "X_min", "X_max", "F_min", "F_max") << '\n';
    out << Fmt_Listing("(8X,A,2X,6F16.6)", "Ellipsoid limits:", emin[0], emax[0], emin[1], emax[1], emin[2], emax[2]) << '\n';
    out << Fmt_Listing("(8X,A,8X,6I16)", "Box limits:", tb[0], tb[3], tb[1], tb[4], tb[2], tb[5]) << '\n';
    if (ellipsoid_in_box(emin, emax, {tb[0], tb[1], tb[2], tb[3], tb[4], tb[5]}) != 0)
        out << Fmt("(/,8X,A)", "WARNING! Ellipsoid out of limits") << '\n';
    else
        r.is_ell_inside = true;
}

}  // namespace vtlo
