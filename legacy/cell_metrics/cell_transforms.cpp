// Cells from a metric tensor, changes of axes, primitive cells and the
// integer basis change between two cells.
#include <cmath>

#include "legacy/cell_metrics/cell_metrics_internal.h"
#include "legacy/cell_metrics/vtlo_cell_metrics.h"
#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/foundation/vtlo_vector_math.h"

namespace vtlo_legacy {

namespace cell_detail {

// Computes T G T^T, the metric of the axes given by the rows of t. The second loop reads t(j, k)
// and so needs no separate transpose. With g the identity, a row (1, 1, 0) gets the squared length
// 2.
Legacy_Cell_Mat3 Row_Metric(const Legacy_Cell_Mat3& t, const Legacy_Cell_Mat3& g) {
    Legacy_Cell_Mat3 tg, r;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            float s = 0.0f;
            for (int k = 1; k <= 3; ++k) s += t(i, k) * g(k, j);
            tg(i, j) = s;
        }
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            float s = 0.0f;
            for (int k = 1; k <= 3; ++k) s += tg(i, k) * t(j, k);
            r(i, j) = s;
        }
    return r;
}

// Lengths are the roots of the diagonal; each angle, in degrees, comes from the off-diagonal
// element of the other two axes. With a = b = 2 and g(1, 2) = -2 the cosine is -0.5 and the third
// angle 120. The diagonal must be positive, since the lengths are divisors.
void Metric_Params(const Legacy_Cell_Mat3& g, Legacy_Cell_Vec3& cellv, Legacy_Cell_Vec3& angl) {
    const float a = std::sqrt(g(1, 1)), b = std::sqrt(g(2, 2)), c = std::sqrt(g(3, 3));
    cellv = {a, b, c};
    angl = {Legacy_Acosd_Sp(g(2, 3) / (b * c)), Legacy_Acosd_Sp(g(1, 3) / (a * c)), Legacy_Acosd_Sp(g(1, 2) / (a * b))};
}

// Tries the integer matrices with elements from -2 to 2, up to 5^9 = 1953125 of them, and stops at
// the first whose cell matches the target. That is the first in search order, not the closest. On
// failure mat is left alone.
bool Search_Transformation(const Legacy_Cell_Mat3& g, const LEGACY_CELL_TYPE& target, float tol,
                           Legacy_Cell_Mat3& mat, Legacy_Cell_Mat3* last) {
    vtlo::Col_Mat3<int32_t> m;
    LEGACY_CELL_TYPE work;
    // M(1,1) outermost, then M(2,1), M(3,1), M(1,2), ... with M(3,3)
    // innermost: the column-major elements from first to last.
    std::array<int32_t, 9> idx;
    idx.fill(-2);
    for (;;) {
        for (int k = 0; k < 9; ++k) m.e[static_cast<std::size_t>(k)] = idx[static_cast<std::size_t>(k)];
        // Only determinant +1 passes, which keeps both the cell volume and the handedness.
        if (Legacy_Triple_Product_I(m) == 1) {
            Legacy_Cell_Mat3 t;
            for (int k = 0; k < 9; ++k) t.e[static_cast<std::size_t>(k)] = static_cast<float>(m.e[static_cast<std::size_t>(k)]);
            // Stored before the comparison, so the caller receives the latest unimodular candidate
            // whether or not it matches.
            if (last) *last = t;
            Legacy_Cell_Vec3 cv, av;
            Metric_Params(Row_Metric(t, g), cv, av);
            Legacy_Set_Crystal_Cell(cv, av, work);
            // Length and angle differences go into one sum against one tolerance, so a degree
            // weighs as much as a unit of length.
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k) sum += std::abs(work.cell[k] - target.cell[k]);
            for (int k = 0; k < 3; ++k) sum += std::abs(work.ang[k] - target.ang[k]);
            if (sum < tol) {
                mat = t;
                return true;
            }
        }
        // Counts like an odometer: trailing elements at 2 go back to -2 and the next one to the
        // left advances. When all nine have wrapped, k is -1 and the search is over.
        int k = 8;
        while (k >= 0 && idx[static_cast<std::size_t>(k)] == 2) idx[static_cast<std::size_t>(k--)] = -2;
        if (k < 0) return false;
        ++idx[static_cast<std::size_t>(k)];
    }
}

}  // namespace cell_detail

// The volume is optional and is the root of the determinant's magnitude: diag(4, 9, 16) gives
// lengths 2, 3, 4 and the volume 24.
void Legacy_Cell_From_Metric(const Legacy_Cell_Mat3& g, Legacy_Cell_Params& par, float* vol) {
    Legacy_Cell_Vec3 cv, av;
    cell_detail::Metric_Params(g, cv, av);
    par = {cv[0], cv[1], cv[2], av[0], av[1], av[2]};
    if (vol) {
        float det = 0.0f;
        Legacy_Determinant_R(g, 3, det);
        *vol = std::sqrt(std::abs(det));
    }
}

void Legacy_Change_Setting_Cell(const LEGACY_CELL_TYPE& cell, const Legacy_Cell_Mat3& t, LEGACY_CELL_TYPE& newcell,
                                std::optional<std::string_view> code) {
    // Rows of r are the new axes: t itself, or its transpose for "it"/"IT".
    Legacy_Cell_Mat3 r = t;
    // Only these two spellings select the transpose; a mixed-case code is treated like none.
    if (code && (*code == "it" || *code == "IT"))
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) r(i, j) = t(j, i);
    Legacy_Cell_Vec3 cv, av;
    cell_detail::Metric_Params(cell_detail::Row_Metric(r, cell.GD), cv, av);
    // The new parameters are complete before newcell is written, so it may be the same object as
    // cell.
    Legacy_Set_Crystal_Cell(cv, av, newcell);
}

// Rows of mat are the primitive axes in terms of the cell's own axes. Their determinants give the
// volume ratio: 1/2 for A, B, C and I, 1/4 for F and 1/3 for R. For F and a cubic cell of edge 4
// the vectors are (2, 0, 2), (2, 2, 0), (0, 2, 2), with length 2.83 and angles of 60 degrees.
void Legacy_Get_Primitive_Cell(std::string_view letter, const LEGACY_CELL_TYPE& cell, LEGACY_CELL_TYPE& pcell,
                               Legacy_Cell_Mat3& mat) {
    // Leading blanks are skipped; an empty or blank string becomes ' ' and takes the default
    // branch.
    const std::size_t first = letter.find_first_not_of(' ');
    const char l = first == std::string_view::npos ? ' ' : letter[first];
    constexpr float h = 0.5f, t1 = 0.33333334f, t2 = 0.6666667f;
    switch (l) {
        case 'A': case 'a': mat = Legacy_Cell_Mat3::Rows({{{1, 0, 0}, {0, h, h}, {0, -h, h}}}); break;
        case 'B': case 'b': mat = Legacy_Cell_Mat3::Rows({{{h, 0, h}, {0, 1, 0}, {-h, 0, h}}}); break;
        case 'C': case 'c': mat = Legacy_Cell_Mat3::Rows({{{h, h, 0}, {-h, h, 0}, {0, 0, 1}}}); break;
        case 'F': case 'f': mat = Legacy_Cell_Mat3::Rows({{{h, 0, h}, {h, h, 0}, {0, h, h}}}); break;
        case 'I': case 'i': mat = Legacy_Cell_Mat3::Rows({{{1, 0, 0}, {0, 1, 0}, {h, h, h}}}); break;
        case 'R': case 'r': mat = Legacy_Cell_Mat3::Rows({{{t2, t1, t1}, {-t1, t1, t1}, {-t1, -t2, t1}}}); break;
        default:
            // Any other letter, P included, means that the cell is returned as it is with the
            // identity matrix.
            pcell = cell;
            mat = Legacy_Cell_Mat3::Rows({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
            return;
    }
    // The Cartesian vectors of the new basis and their scalar products.
    std::array<Legacy_Cell_Vec3, 3> v{};
    for (int i = 1; i <= 3; ++i)
        for (int k = 1; k <= 3; ++k) {
            float s = 0.0f;
            // The columns of Cr_Orth_cel are the cell axes in Cartesian form, hence the sum over j
            // with row i of mat as weights.
            for (int j = 1; j <= 3; ++j) s += cell.Cr_Orth_cel(k, j) * mat(i, j);
            v[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(k - 1)] = s;
        }
    Legacy_Cell_Mat3 g;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            const auto& x = v[static_cast<std::size_t>(i - 1)];
            const auto& y = v[static_cast<std::size_t>(j - 1)];
            g(i, j) = x[0] * y[0] + x[1] * y[1] + x[2] * y[2];
        }
    Legacy_Cell_Vec3 cv, av;
    cell_detail::Metric_Params(g, cv, av);
    Legacy_Set_Crystal_Cell(cv, av, pcell);
}

void Legacy_Get_Transf_Matrix(const LEGACY_CELL_TYPE& cell1, const LEGACY_CELL_TYPE& cell2, Legacy_Cell_Mat3& mat,
                              bool& found, std::optional<float> tol) {
    found = false;
    const LEGACY_CELL_TYPE target = cell2;
    const Legacy_Cell_Mat3 g = cell1.GD;
    Legacy_Cell_Mat3 last = mat;
    found = cell_detail::Search_Transformation(g, target, tol.value_or(0.3f), mat, &last);
    // Without a match mat holds the last determinant 1 candidate, not a solution, so found has to
    // be tested before mat is used.
    if (!found) mat = last;
}

}  // namespace vtlo_legacy
