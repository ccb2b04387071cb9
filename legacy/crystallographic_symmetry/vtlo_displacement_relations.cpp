// Symmetry relations of the six components (11, 22, 33, 12, 13, 23) of an
// anisotropic displacement tensor B under one operator rotation R: the rows
// of A = T - I, where T gives the components of R^T B R, state that each
// component is unchanged.
#include <array>
#include <cmath>
#include <utility>
#include <string_view>

#include "legacy/crystallographic_symmetry/vtlo_legacy_symmetry_symbols.h"

namespace vtlo_legacy {

namespace {

using Mat6 = std::array<std::array<int32_t, 6>, 6>;

Mat6 Relation_Matrix(const Legacy_Rot& R) {
    auto r = [&](int i, int j) { return R(i, j); };
    // Component pairs (k, l) of 11, 22, 33, 12, 13, 23.
    constexpr int pk[6] = {1, 2, 3, 1, 1, 2};
    constexpr int pl[6] = {1, 2, 3, 2, 3, 3};
    Mat6 A{};
    for (int i = 0; i < 6; ++i) {
        // Component (a, b) of R^T B R is sum over (c, d) of R(c, a) R(d, b) B(c, d).
        const int a = pk[i];
        const int b = pl[i];
        for (int j = 0; j < 6; ++j) {
            const int c = pk[j];
            const int d = pl[j];
            int32_t t = r(c, a) * r(d, b);
            if (c != d) t += r(d, a) * r(c, b);  // B(d, c) = B(c, d), counted once
            A[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = t - (i == j ? 1 : 0);
        }
    }
    return A;
}

// Reduced row echelon form of A with the pivots taken from the last column
// backwards, so that the free components are the first ones. pivot_of[j]
// is the row whose pivot lies in column j, or -1.
struct Echelon {
    std::array<std::array<double, 6>, 6> m{};
    std::array<int, 6> pivot_of{-1, -1, -1, -1, -1, -1};
    int rank = 0;
};

Echelon Reduce_Rows(const Mat6& A) {
    Echelon e;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            e.m[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] =
                A[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
    auto at = [&](int i, int j) -> double& { return e.m[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]; };
    int row = 0;
    for (int col = 5; col >= 0 && row < 6; --col) {
        int best = -1;
        for (int i = row; i < 6; ++i)
            if (std::fabs(at(i, col)) > 1e-9 && (best < 0 || std::fabs(at(i, col)) > std::fabs(at(best, col)))) best = i;
        if (best < 0) continue;
        std::swap(e.m[static_cast<std::size_t>(row)], e.m[static_cast<std::size_t>(best)]);
        const double p = at(row, col);
        for (int j = 0; j < 6; ++j) at(row, j) /= p;
        for (int i = 0; i < 6; ++i) {
            if (i == row || std::fabs(at(i, col)) < 1e-12) continue;
            const double f = at(i, col);
            for (int j = 0; j < 6; ++j) at(i, j) -= f * at(row, j);
        }
        e.pivot_of[static_cast<std::size_t>(col)] = row;
        ++row;
    }
    e.rank = row;
    return e;
}

// Whether the tensors the relations describe are exactly the solutions of
// A b = 0: each free component, with the others tied to it, solves it, and
// there are 6 - rank(A) of them.
bool Relations_Hold(const Mat6& A, const std::array<int32_t, 6>& codes, const std::array<float, 6>& mult) {
    // Each component as a multiple of a free root (root -1: fixed at zero).
    std::array<int, 6> root{};
    std::array<double, 6> factor{};
    int free_count = 0;
    for (int i = 0; i < 6; ++i) {
        int k = i;
        double f = 1.0;
        int steps = 0;
        while (codes[static_cast<std::size_t>(k)] - 1 != k && steps < 7) {
            f *= mult[static_cast<std::size_t>(k)];
            k = codes[static_cast<std::size_t>(k)] - 1;
            if (k < 0 || k > 5) return false;
            ++steps;
        }
        if (steps >= 7) return false;
        if (mult[static_cast<std::size_t>(k)] == 0.0f) {
            root[static_cast<std::size_t>(i)] = -1;
        } else {
            root[static_cast<std::size_t>(i)] = k;
            factor[static_cast<std::size_t>(i)] = f;
        }
        if (k == i && mult[static_cast<std::size_t>(i)] != 0.0f) ++free_count;
    }
    if (free_count != 6 - Reduce_Rows(A).rank) return false;
    for (int f = 0; f < 6; ++f) {
        if (root[static_cast<std::size_t>(f)] != f) continue;
        for (int i = 0; i < 6; ++i) {
            double s = 0.0;
            for (int j = 0; j < 6; ++j)
                if (root[static_cast<std::size_t>(j)] == f)
                    s += A[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] * factor[static_cast<std::size_t>(j)];
            if (std::fabs(s) > 1e-4) return false;
        }
    }
    return true;
}

// The relations of the solutions of A b = 0: a component that is a pivot
// follows the one free component it depends on (or is fixed at zero); one
// that depends on two free components cannot be written so and is left
// unsettled.
void Solve_Relations(const Mat6& A, std::array<int32_t, 6>& codes, std::array<float, 6>& mult) {
    const Echelon e = Reduce_Rows(A);
    for (int j = 0; j < 6; ++j) {
        const int r = e.pivot_of[static_cast<std::size_t>(j)];
        if (r < 0) {
            codes[static_cast<std::size_t>(j)] = j + 1;
            mult[static_cast<std::size_t>(j)] = 1.0f;
            continue;
        }
        int on = -1;
        int terms = 0;
        for (int k = 0; k < 6; ++k) {
            if (k == j || e.pivot_of[static_cast<std::size_t>(k)] >= 0) continue;
            if (std::fabs(e.m[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)]) > 1e-9) {
                on = k;
                ++terms;
            }
        }
        if (terms == 0) {
            codes[static_cast<std::size_t>(j)] = j + 1;
            mult[static_cast<std::size_t>(j)] = 0.0f;
        } else if (terms == 1) {
            codes[static_cast<std::size_t>(j)] = on + 1;
            mult[static_cast<std::size_t>(j)] =
                static_cast<float>(-e.m[static_cast<std::size_t>(r)][static_cast<std::size_t>(on)]);
        } else {
            codes[static_cast<std::size_t>(j)] = -1;
            mult[static_cast<std::size_t>(j)] = 0.0f;
        }
    }
}

}  // namespace

void Legacy_B_Symmetry_Relations(const Legacy_Rot& rotation, std::array<int32_t, 6>& codes,
                                 std::array<float, 6>& multipliers) {
    Legacy_Clear_Symmetry_Error();
    codes.fill(-1);
    multipliers.fill(0.0f);
    int32_t settled = 0;
    const Mat6 A = Relation_Matrix(rotation);
    auto entry = [&](int i, int j) { return A[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]; };
    auto set = [&](int i, int32_t code, float mult) {
        codes[static_cast<std::size_t>(i)] = code;
        multipliers[static_cast<std::size_t>(i)] = mult;
    };
    for (int i = 0; i < 6; ++i) {
        bool zero = true;
        for (int j = 0; j < 6; ++j) zero = zero && entry(i, j) == 0;
        if (zero) {
            set(i, i + 1, 1.0f);
            ++settled;
        }
    }
    for (int j = 0; j < 6; ++j) {
        bool zero = true;
        for (int i = 0; i < 6; ++i) zero = zero && entry(i, j) == 0;
        if (zero && codes[static_cast<std::size_t>(j)] == -1) {
            set(j, j + 1, 1.0f);
            ++settled;
        }
    }
    if (settled != 6) {
        for (int i = 0; i < 6; ++i) {
            int nonzero = 0;
            int col = -1;
            for (int j = 0; j < 6; ++j)
                if (entry(i, j) != 0) {
                    ++nonzero;
                    col = j;
                }
            if (nonzero == 1 && codes[static_cast<std::size_t>(col)] == -1) {
                codes[static_cast<std::size_t>(col)] = col + 1;
                ++settled;
            }
        }
    }
    if (settled != 6) {
        for (int i = 0; i < 6; ++i) {
            int cols[6];
            int nonzero = 0;
            for (int j = 0; j < 6; ++j)
                if (entry(i, j) != 0) cols[nonzero++] = j;
            if (nonzero != 2) continue;
            const int j = cols[0];
            const int k = cols[1];
            const float aj = static_cast<float>(entry(i, j));
            const float ak = static_cast<float>(entry(i, k));
            if (codes[static_cast<std::size_t>(j)] != -1) {
                set(k, j + 1, -aj / ak);
            } else if (codes[static_cast<std::size_t>(k)] != -1) {
                set(j, k + 1, -ak / aj);
            } else {
                set(j, j + 1, 1.0f);
                set(k, j + 1, -aj / ak);
            }
        }
    }
    bool unsettled = false;
    for (int32_t c : codes) unsettled = unsettled || c == -1;
    // Two rows of two terms over one pair of components (the axes of order
    // 3, 4 and 6) fix both at zero, which the pairwise ties above miss:
    // relations the tensor does not obey are replaced by those of the
    // solutions of A b = 0.
    if (!unsettled && !Relations_Hold(A, codes, multipliers)) Solve_Relations(A, codes, multipliers);
    for (int32_t c : codes) {
        if (c == -1) {
            Legacy_Set_Symmetry_Error("Symmetry relations in B Factors are wrong! ");
            break;
        }
    }
}

void Legacy_B_Symmetry_Relations_Text(std::string_view op_text, std::array<int32_t, 6>& codes,
                                      std::array<float, 6>& multipliers) {
    Legacy_Rot rot{};
    Legacy_Tr tr{};
    Legacy_Read_Xsym(op_text, 1, rot, &tr);
    Legacy_B_Symmetry_Relations(rot, codes, multipliers);
}

}  // namespace vtlo_legacy
