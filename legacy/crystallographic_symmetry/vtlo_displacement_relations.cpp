// Symmetry relations of the six components (11, 22, 33, 12, 13, 23) of an
// anisotropic displacement tensor B under one operator rotation R: the rows
// of A = T - I, where T gives the components of R^T B R, state that each
// component is unchanged.
#include <array>
#include <string_view>

#include "vtlo_legacy_symmetry_symbols.h"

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
