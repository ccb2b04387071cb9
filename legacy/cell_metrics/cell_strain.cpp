// Deformation gradient, strain tensors and the metric of a product between
// two 3 x 3 matrices, and the alignment of matrix columns with the axes.
#include <algorithm>
#include <cmath>
#include <limits>

#include "legacy/cell_metrics/cell_metrics_internal.h"
#include "legacy/cell_metrics/vtlo_cell_metrics.h"
#include "legacy/foundation/vtlo_math_general.h"

namespace vtlo_legacy {

namespace {

// Accumulates each element in single precision into a local result, so the arguments stay intact.
// The order matters to callers: Mul(b, inv) applies inv first.
Legacy_Cell_Mat3 Mul(const Legacy_Cell_Mat3& x, const Legacy_Cell_Mat3& y) {
    Legacy_Cell_Mat3 r;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            float s = 0.0f;
            for (int k = 1; k <= 3; ++k) s += x(i, k) * y(k, j);
            r(i, j) = s;
        }
    return r;
}

Legacy_Cell_Mat3 Transpose(const Legacy_Cell_Mat3& x) {
    Legacy_Cell_Mat3 r;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) r(i, j) = x(j, i);
    return r;
}

Legacy_Cell_Mat3 Diagonal(float d) { return Legacy_Cell_Mat3::Rows({{{d, 0, 0}, {0, d, 0}, {0, 0, d}}}); }

// Each element (i, j), i <= j, computed once and mirrored.
template <class F>
Legacy_Cell_Mat3 Symmetric(F f) {
    Legacy_Cell_Mat3 r;
    for (int i = 1; i <= 3; ++i)
        for (int j = i; j <= 3; ++j) r(i, j) = r(j, i) = f(i, j);
    return r;
}

}  // namespace

Legacy_Cell_Mat3 Legacy_Deformation_Gradient(const Legacy_Cell_Mat3& a, const Legacy_Cell_Mat3& b) {
    Legacy_Cell_Mat3 inv;
    bool singular = false;
    Legacy_Invert_Matrix(a, inv, singular);
    if (singular) {
        cell_detail::Set_Cell_Error(" Singular matrix in Legacy_Deformation_Gradient");
        // The identity stands for no deformation, so the result alone does not tell a singular a
        // from two equal matrices; the error set above does.
        return Diagonal(1.0f);
    }
    return Mul(b, inv);
}

Legacy_Cell_Mat3 Legacy_Strain_Tensor(const int32_t& mode, const Legacy_Cell_Mat3& a, const Legacy_Cell_Mat3& b) {
    if (mode < 1 || mode > 4) {
        cell_detail::Set_Cell_Error(" Invalid strain mode in Legacy_Strain_Tensor");
        return Diagonal(0.1f);
    }
    // Modes 1 and 2: G^T = (B^T)^-1 A^T; modes 3 and 4: F^T = (A^T)^-1 B^T.
    const bool g_modes = mode <= 2;
    Legacy_Cell_Mat3 inv;
    bool singular = false;
    // Only the matrix that ends up inverted has to be regular: b for modes 1 and 2, a for modes 3
    // and 4.
    Legacy_Invert_Matrix(Transpose(g_modes ? b : a), inv, singular);
    if (singular) {
        cell_detail::Set_Cell_Error(" Singular matrix in Legacy_Strain_Tensor");
        // Both failure returns carry 0.1 on the diagonal, not zero, so the value must be read
        // together with the error state.
        return Diagonal(0.1f);
    }
    const Legacy_Cell_Mat3 xt = Mul(inv, Transpose(g_modes ? a : b));  // G^T or F^T
    const Legacy_Cell_Mat3 x = Transpose(xt);                          // G or F
    auto delta = [](int i, int j) { return i == j ? 1.0f : 0.0f; };
    // Element (i, j) of X^T X, the quadratic term that modes 1 and 3 have and the linear modes 2
    // and 4 lack.
    auto xtx = [&](int i, int j) {
        float s = 0.0f;
        for (int k = 1; k <= 3; ++k) s += x(k, i) * x(k, j);
        return s;
    };
    switch (mode) {
        case 1:
            // With E = I - G this equals (E + E^T + E^T E) / 2; the constant 1.5 on the diagonal
            // brings it to zero when G is the identity.
            return Symmetric([&](int i, int j) {
                return 0.5f * (xtx(i, j) - 2.0f * (x(i, j) + x(j, i))) + 1.5f * delta(i, j);
            });
        case 2: return Symmetric([&](int i, int j) { return delta(i, j) - 0.5f * (x(i, j) + x(j, i)); });
        case 3: return Symmetric([&](int i, int j) { return 0.5f * xtx(i, j) - 0.5f * delta(i, j); });
        default: return Symmetric([&](int i, int j) { return 0.5f * (x(i, j) + x(j, i)) - delta(i, j); });
    }
}

Legacy_Cell_Mat3 Legacy_Metric_Of_Product(const Legacy_Cell_Mat3& a, const Legacy_Cell_Mat3& b) {
    const Legacy_Cell_Mat3 p = Mul(b, a);
    return Symmetric([&](int i, int j) {
        float s = 0.0f;
        for (int k = 1; k <= 3; ++k) s += p(k, i) * p(k, j);
        return s;
    });
}

namespace {

template <class T>
void Align(std::array<T, 3>& companion, Legacy_Cell_Mat3& m) {
    // Both inputs are copied first because the final loop overwrites them in place while it still
    // reads the old columns.
    const Legacy_Cell_Mat3 in = m;
    const std::array<T, 3> v = companion;
    std::array<int, 3> pick{};
    for (int i = 1; i <= 3; ++i) {
        int j = 1;
        float best = std::abs(in(i, 1));
        for (int k = 2; k <= 3; ++k) {
            const float x = std::abs(in(i, k));
            // The strict comparison keeps the lower column on a tie. A NaN held as best yields to
            // the first real number, which a plain comparison would not allow.
            if (x > best || (std::isnan(best) && !std::isnan(x))) {
                best = x;
                j = k;
            }
        }
        pick[static_cast<std::size_t>(i - 1)] = j;
    }
    // For rows (3, 1, 0), (2, 1, 0), (0, 0, 1) the picks are 1, 1, 3. The order 1, 2, 3 sums to 5
    // and 2, 1, 3 to 4, so the columns stay put.
    if (pick[0] == pick[1] || pick[0] == pick[2] || pick[1] == pick[2]) {
        // Two rows chose one column: take the permutation of largest sum of
        // magnitudes instead, so that no column is lost.
        std::array<int, 3> perm{1, 2, 3};
        float best = -std::numeric_limits<float>::infinity();
        bool have = false;
        do {
            float s = 0.0f;
            for (int i = 1; i <= 3; ++i) {
                const float x = std::abs(in(i, perm[static_cast<std::size_t>(i - 1)]));
                s += std::isnan(x) ? -std::numeric_limits<float>::infinity() : x;
            }
            // An infinite element plus a NaN penalty of minus infinity gives NaN, which would
            // compare false with everything.
            if (std::isnan(s)) s = -std::numeric_limits<float>::infinity();
            // The flag lets the first permutation in even when its sum is minus infinity, so pick
            // always ends as a real permutation.
            if (!have || s > best) {
                best = s;
                pick = perm;
                have = true;
            }
        } while (std::next_permutation(perm.begin(), perm.end()));
    }
    for (int i = 1; i <= 3; ++i) {
        const int j = pick[static_cast<std::size_t>(i - 1)];
        // Zero and NaN count as positive, so those columns keep their sign.
        const float s = in(i, j) < 0.0f ? -1.0f : 1.0f;
        for (int k = 1; k <= 3; ++k) m(k, i) = s * in(k, j);
        companion[static_cast<std::size_t>(i - 1)] = v[static_cast<std::size_t>(j - 1)];
    }
}

}  // namespace

void Legacy_Align_Columns(std::array<float, 3>& companion, Legacy_Cell_Mat3& m) { Align(companion, m); }
void Legacy_Align_Columns(std::array<int32_t, 3>& companion, Legacy_Cell_Mat3& m) { Align(companion, m); }

}  // namespace vtlo_legacy
