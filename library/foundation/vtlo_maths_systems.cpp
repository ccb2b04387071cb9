// Small integer linear systems W x = t answered as fixed values and affine
// functions of one free parameter (RESOLV_SIST_*).
//
// The branch order below decides which unknown becomes the parameter; the
// symmetry-element texts built from the answers depend on it.
#include <cmath>
#include <cstdlib>

#include "foundation/vtlo_maths.h"

namespace vtlo {

namespace {

// Solution of up to three unknowns; index 1..3 as in the equations.
struct Sol {
    // Unknown k reads x_k = ts[k] + tv[k] * x_ip[k]. ip[k] = 0 means no parameter, and ip[k] = k
    // with ts = 0, tv = 1 means that x_k is itself the parameter. Element 0 is unused.
    float ts[4] = {0, 0, 0, 0};
    float tv[4] = {0, 1, 1, 1};
    int32_t ip[4] = {0, 0, 0, 0};
};

float fl(int32_t v) { return static_cast<float>(v); }

// 32-bit integer arithmetic that wraps around instead of overflowing.
int32_t wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// Only records the error; control goes on, so each caller must still return a Sol, usually with
// the initial values in the unknowns it could not solve.
void fail(const char* msg) { Set_Error_Msg(1, msg); }

// Takes over the two-unknown solution s of a sub-system in the unknowns p < q.
void take_over(Sol& x, const Sol& s, int p, int q) {
    // Parameter numbers of the sub-system are 1 or 2 and must be renamed to p or q, while 0 stays
    // 0. With p = 1 and q = 3, ip = (1, 1) becomes 1 in both places, and ip = (0, 2) becomes 0 and
    // 3.
    auto tr = [&](int32_t k) { return k == 1 ? p : (k == 2 ? q : 0); };
    x.ts[p] = s.ts[1];
    x.tv[p] = s.tv[1];
    x.ip[p] = tr(s.ip[1]);
    x.ts[q] = s.ts[2];
    x.tv[q] = s.tv[2];
    x.ip[q] = tr(s.ip[2]);
}

void free_unknown(Sol& x, int k) {
    x.ts[k] = 0;
    x.tv[k] = 1;
    x.ip[k] = k;
}

// Differs from free_unknown only in ip = 0: this is the initial state of a Sol, put back when a
// divisor turned out to be zero.
void preset(Sol& x, int k) {
    x.ts[k] = 0;
    x.tv[k] = 1;
    x.ip[k] = 0;
}

// Solves a*x + b*y = t. When both coefficients are non-zero the first unknown is the parameter: 2x
// + 4y = 6 gives ts[2] = 1.5, tv[2] = -0.5 and ip = (1, 1), that is y = 1.5 - 0.5x.
Sol sist_1x2(int32_t a, int32_t b, float t) {
    Sol s;
    if (a == 0 && b == 0) {
        // 0 = t holds only for a vanishing t; both unknowns are then free. Otherwise the error is
        // set and ip stays (0, 0).
        if (std::fabs(t) < Lib_Epsilon) {
            s.ip[1] = 1;
            s.ip[2] = 2;
        } else {
            fail("MATHS@RESOLV_SIST_1x2: Inconsistent solution (1x2)");
        }
    } else if (a == 0) {
        s.ts[2] = t / fl(b);
        s.tv[2] = 0;
        // The free unknown needs only its ip, since ts = 0 and tv = 1 are already the initial
        // values.
        s.ip[1] = 1;
    } else if (b == 0) {
        s.ts[1] = t / fl(a);
        s.tv[1] = 0;
        s.ip[2] = 2;
    } else {
        s.ts[2] = t / fl(b);
        s.tv[2] = -(fl(a) / fl(b));
        s.ip[1] = 1;
        s.ip[2] = 1;
    }
    return s;
}

Sol sist_1x3(const int32_t (&w)[4], float t) {
    Sol s;
    int zeros = 0;
    // The number of zero coefficients selects the case: three leave all unknowns free, two fix one
    // unknown, and one leaves a relation between two unknowns.
    for (int k = 1; k <= 3; ++k) zeros += (w[k] == 0);
    if (zeros == 3) {
        if (std::fabs(t) < Lib_Epsilon) {
            for (int k = 1; k <= 3; ++k) s.ip[k] = k;
        } else {
            fail("MATHS@RESOLV_SIST_1x3: Inconsistent solution (1 x 3)");
        }
    } else if (zeros == 2) {
        for (int k = 1; k <= 3; ++k) {
            if (w[k] != 0) {
                s.ts[k] = t / fl(w[k]);
                s.tv[k] = 0;
                s.ip[k] = 0;
            } else {
                free_unknown(s, k);
            }
        }
    } else if (zeros == 1) {
        const int z = w[1] == 0 ? 1 : (w[2] == 0 ? 2 : 3);
        free_unknown(s, z);
        // p < q are the two unknowns other than z. For w = (0, 2, 4) and t = 6, z = 1, p = 2, q =
        // 3, and the result is x3 = 1.5 - 0.5 * x2 with ip = (1, 2, 2).
        const int p = z == 1 ? 2 : 1, q = z == 3 ? 2 : 3;
        take_over(s, sist_1x2(w[p], w[q], t), p, q);
    } else {
        // With three non-zero coefficients an unknown would depend on two others at once, which a
        // single ip per unknown cannot express, so this case ends in an error.
        fail("MATHS@RESOLV_SIST_1x3: Inconsistent case ax+by+cz=t (1x3)");
    }
    return s;
}

// w[i][j]: equation i, unknown j (1-based).
Sol sist_2x2(const int32_t (&w)[3][3], const float (&t)[3]) {
    Sol s;
    // The products are formed in 64 bits, so they cannot overflow before the result is reduced to
    // 32 bits.
    const int32_t det = wrap(int64_t(w[1][1]) * w[2][2] - int64_t(w[1][2]) * w[2][1]);
    if (det != 0) {
        // Cramer's rule; ip stays 0 for both unknowns. Rows (1, 2) and (3, 4) with t = (5, 6) have
        // det = -2 and give x1 = (20 - 12) / -2 = -4 and x2 = (6 - 15) / -2 = 4.5.
        s.ts[1] = (fl(w[2][2]) * t[1] - fl(w[1][2]) * t[2]) / fl(det);
        s.ts[2] = (fl(w[1][1]) * t[2] - fl(w[2][1]) * t[1]) / fl(det);
        s.tv[1] = s.tv[2] = 0;
        return s;
    }
    const bool z1 = w[1][1] == 0 && w[1][2] == 0, z2 = w[2][1] == 0 && w[2][2] == 0;
    if (z1 && z2) {
        if (std::fabs(t[1]) <= Lib_Epsilon && std::fabs(t[2]) <= Lib_Epsilon) {
            s.ip[1] = 1;
            s.ip[2] = 2;
        } else {
            fail("MATHS@RESOLV_SIST_2x2: Inconsistent solution (2x2)");
        }
        return s;
    }
    if (z1 || z2) {
        const int r = z1 ? 2 : 1;
        return sist_1x2(w[r][1], w[r][2], t[r]);
    }
    // No row is zero at this point, so at most one column can be. The unknown of a zero column is
    // free and the other one is fixed.
    const bool c1 = w[1][1] == 0 && w[2][1] == 0, c2 = w[1][2] == 0 && w[2][2] == 0;
    if (c1 != c2) {
        const int k = c1 ? 2 : 1;
        s.ts[k] = w[1][k] != 0 ? t[1] / fl(w[1][k]) : t[2] / fl(w[2][k]);
        s.tv[k] = 0;
        s.ip[k] = 0;
        const int f = 3 - k;
        s.ip[f] = f;  // ip = (0, 2) when k = 1, (1, 0) when k = 2
        return s;
    }
    // no zero column: the second row is a multiple of the first
    return sist_1x2(w[1][1], w[1][2], t[1]);
}

Sol sist_2x3(const int32_t (&win)[3][4], const float (&tin)[3]) {
    Sol s;
    int32_t w[3][4];
    float t[3] = {0, tin[1], tin[2]};
    // Works on copies because the two rows may be exchanged further down.
    for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 3; ++j) w[i][j] = win[i][j];

    bool zc[4] = {false, false, false, false};
    int nzc = 0;
    for (int j = 1; j <= 3; ++j) {
        zc[j] = w[1][j] == 0 && w[2][j] == 0;
        nzc += zc[j];
    }
    if (nzc == 3) {
        if (std::fabs(t[1]) <= Lib_Epsilon && std::fabs(t[2]) <= Lib_Epsilon) {
            for (int k = 1; k <= 3; ++k) s.ip[k] = k;
        } else {
            fail("MATHS@RESOLV_SIST_2x3: Inconsistent solution in (2x3)");
        }
        return s;
    }
    if (nzc == 2) {
        // A single column j has coefficients, so x_j is fixed and the other two unknowns are their
        // own parameters.
        const int j = !zc[1] ? 1 : (!zc[2] ? 2 : 3);
        for (int k = 1; k <= 3; ++k) {
            if (k == j) {
                s.ts[k] = w[1][j] != 0 ? t[1] / fl(w[1][j]) : t[2] / fl(w[2][j]);
                s.tv[k] = 0;
                s.ip[k] = 0;
            } else {
                free_unknown(s, k);
            }
        }
        return s;
    }
    if (nzc == 1) {
        const int j = zc[1] ? 1 : (zc[2] ? 2 : 3);
        // An unknown with a zero column appears in neither equation and is free; the other two
        // form a 2x2 system, whose answer is renamed to p and q.
        free_unknown(s, j);
        const int p = j == 1 ? 2 : 1, q = j == 3 ? 2 : 3;
        const int32_t sub[3][3] = {{0, 0, 0}, {0, w[1][p], w[1][q]}, {0, w[2][p], w[2][q]}};
        take_over(s, sist_2x2(sub, t), p, q);
        return s;
    }
    const bool zr1 = w[1][1] == 0 && w[1][2] == 0 && w[1][3] == 0;
    const bool zr2 = w[2][1] == 0 && w[2][2] == 0 && w[2][3] == 0;
    if (zr1 || zr2) {
        const int r = zr1 ? 2 : 1;
        const int32_t row[4] = {0, w[r][1], w[r][2], w[r][3]};
        return sist_1x3(row, t[r]);
    }
    auto zeros_of = [&](int r) { return (w[r][1] == 0) + (w[r][2] == 0) + (w[r][3] == 0); };
    // Puts the row with more zeros first. From here on n1 >= n2, so n1 == 0 means that neither row
    // has a zero. The right-hand sides must move along with their rows.
    if (zeros_of(2) > zeros_of(1)) {
        for (int j = 1; j <= 3; ++j) std::swap(w[1][j], w[2][j]);
        std::swap(t[1], t[2]);
    }
    const int n1 = zeros_of(1), n2 = zeros_of(2);
    // No elimination is tried for two full rows: sist_1x3 answers a row without zeros with its
    // error and the initial values.
    if (n1 == 0) {
        const int32_t row[4] = {0, w[1][1], w[1][2], w[1][3]};
        return sist_1x3(row, t[1]);
    }
    // Row 1 fixes x_j, which is then substituted into row 2. As no column is zero, row 2 has
    // non-zero coefficients at both p and q, so x_q comes out as a function of x_p. Rows (2, 0, 0)
    // and (1, 1, 2) with t = (4, 5) give x1 = 2 and x3 = 1.5 - 0.5 * x2.
    if (n1 == 2) {
        const int j = w[1][1] != 0 ? 1 : (w[1][2] != 0 ? 2 : 3);
        s.ts[j] = t[1] / fl(w[1][j]);
        s.tv[j] = 0;
        s.ip[j] = 0;
        const int p = j == 1 ? 2 : 1, q = j == 3 ? 2 : 3;
        take_over(s, sist_1x2(w[2][p], w[2][q], t[2] - fl(w[2][j]) * s.ts[j]), p, q);
        return s;
    }
    // row 1 has exactly one zero, in column j
    const int j = w[1][1] == 0 ? 1 : (w[1][2] == 0 ? 2 : 3);
    if (n2 == 0) {
        // Unknown e is the one to be eliminated, the last one that has a coefficient in row 1. The
        // three indices add up to 6, which gives the remaining one, f.
        const int e = j == 3 ? 2 : 3;
        const int f = 6 - j - e;
        const int32_t cf = wrap(w[2][f] - (int64_t(w[2][e]) * w[1][f]) / w[1][e]);
        const int32_t cj = w[2][j];
        // Right-hand side of row 2 after w[2][e] / w[1][e] times row 1 has been taken from it.
        const float r = t[2] - fl(w[2][e]) * t[1] / fl(w[1][e]);
        const int p = std::min(j, f), q = std::max(j, f);
        take_over(s, p == j ? sist_1x2(cj, cf, r) : sist_1x2(cf, cj, r), p, q);
        if (s.ip[f] == 0) {
            s.ts[e] = t[1] / fl(w[1][e]) - (fl(w[1][f]) * s.ts[f]) / fl(w[1][e]);
            s.tv[e] = 0;
            s.ip[e] = 0;
            return s;
        }
        s.ip[1] = s.ip[2] = s.ip[3] = 1;
        if (j == 1) {
            // Traced for rows (0, 2, 1) and (1, 1, 1) with t = (4, 5): r = 5 - 4 = 1 and d = 1 - 2
            // = -1, so x2 = -1 + x1. With q13 = 2, x3 = 4 + 2 - 2 * x1 = 6 - 2 * x1. Both
            // equations then hold for every x1.
            const float d = fl(w[2][2]) - fl(w[2][3]) * fl(w[1][2]) / fl(w[1][3]);
            if (d == 0.0f) {
                fail("MATHS@RESOLV_SIST_2x3: Zero divisor in the reduced equation (2x3)");
                preset(s, 2);
                preset(s, 3);
                return s;
            }
            s.ts[2] = r / d;
            s.tv[2] = -fl(w[2][1]) / d;
            const float q13 = fl(w[1][2]) / fl(w[1][3]);
            s.ts[3] = t[1] / fl(w[1][3]) - q13 * s.ts[2];
            s.tv[3] = q13 * (fl(w[2][1]) / d);
        } else if (j == 2) {
            // The divisors here and in the next branch cannot be zero: row 2 has no zero at all,
            // and row 1 has its only one in column j.
            s.ts[2] = r / fl(w[2][2]);
            s.tv[2] = (fl(w[2][3]) * fl(w[1][1]) / fl(w[1][3]) - fl(w[2][1])) / fl(w[2][2]);
            s.ts[3] = t[1] / fl(w[1][3]);
            s.tv[3] = -fl(w[1][1]) / fl(w[1][3]);
        } else {
            s.ts[2] = t[1] / fl(w[1][2]);
            s.tv[2] = -fl(w[1][1]) / fl(w[1][2]);
            s.ts[3] = r / fl(w[2][3]);
            s.tv[3] = (fl(w[2][2]) * fl(w[1][1]) / fl(w[1][2]) - fl(w[2][1])) / fl(w[2][3]);
        }
        return s;
    }
    // row 2 has exactly one zero, in column k (k != j: no column is zero)
    const int k = w[2][1] == 0 ? 1 : (w[2][2] == 0 ? 2 : 3);
    // Column m is the one in which both rows are non-zero, so either row can be divided by its
    // coefficient there.
    const int m = 6 - j - k;
    const int32_t coef_j = wrap(-(int64_t(w[2][j]) / w[2][m]));
    const int32_t coef_k = wrap(int64_t(w[1][k]) / w[1][m]);
    // Dividing each row by its coefficient in column m and subtracting row 2 from row 1 removes
    // x_m; this is the right-hand side that remains.
    const float rhs = t[1] / fl(w[1][m]) - t[2] / fl(w[2][m]);
    const int p = std::min(j, k), q = std::max(j, k);
    take_over(s, p == j ? sist_1x2(coef_j, coef_k, rhs) : sist_1x2(coef_k, coef_j, rhs), p, q);
    // the row in which an unknown of the pair has a non-zero coefficient
    auto row_of = [&](int u) { return u == j ? 2 : 1; };
    for (int u : {p, q}) {
        if (s.ip[u] == 0) {
            const int r = row_of(u);
            s.ts[m] = t[r] / fl(w[r][m]) - (fl(w[r][u]) * s.ts[u]) / fl(w[r][m]);
            s.tv[m] = 0;
            s.ip[m] = 0;
            return s;
        }
    }
    s.ip[1] = s.ip[2] = s.ip[3] = 1;
    s.ts[1] = 0;
    s.tv[1] = 1;
    if (m != 1) {
        const int sx = p == 1 ? q : p;
        const int32_t c1 = (j == 1) ? coef_j : coef_k;
        const int32_t cs = (sx == j) ? coef_j : coef_k;
        // x1 and x_m must both occur in the row that expresses x_m. Row 1 is zero in column j, so
        // row 2 serves when j is 1, and row 1 otherwise.
        const int r = j == 1 ? 2 : 1;
        s.ts[m] = t[r] / fl(w[r][m]);
        s.tv[m] = -fl(w[r][1]) / fl(w[r][m]);
        if (cs == 0) {
            fail("MATHS@RESOLV_SIST_2x3: Zero divisor in the reduced equation (2x3)");
            preset(s, sx);
            return s;
        }
        s.ts[sx] = rhs / fl(cs);
        s.tv[sx] = -fl(c1) / fl(cs);
    } else {
        // With x1 common to both rows, each row gives one unknown directly. Rows (1, 0, 2) and (1,
        // 4, 0) with t = (6, 8) have j = 2 and k = 3, hence x2 = 2 - 0.25 * x1 and x3 = 3 - 0.5 *
        // x1.
        s.ts[j] = t[2] / fl(w[2][j]);
        s.tv[j] = -fl(w[2][1]) / fl(w[2][j]);
        s.ts[k] = t[1] / fl(w[1][k]);
        s.tv[k] = -fl(w[1][1]) / fl(w[1][k]);
    }
    return s;
}

Sol sist_3x3(Mat_View<const int32_t> win, Vec_View<const float> tin) {
    Sol s;
    const int32_t det = DETERMINANT_I(win, 3);
    // A non-zero determinant means a unique solution, found by Cramer's rule: m is the matrix with
    // column i replaced by the right-hand side. A zero determinant leads to the reductions below,
    // which pass on one or two rows.
    if (det != 0) {
        for (int i = 1; i <= 3; ++i) {
            float m[3][3];
            for (int r = 1; r <= 3; ++r)
                for (int c = 1; c <= 3; ++c) m[r - 1][c - 1] = c == i ? tin(r) : fl(win(r, c));
            s.ts[i] = DETERMINANT_R(Mat_View<const float>(m), 3) / fl(det);
            s.tv[i] = 0;
        }
        return s;
    }
    int32_t w[4][4];
    float t[4] = {0, tin(1), tin(2), tin(3)};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) w[i][j] = win(i, j);
    auto zero_row = [&](int r) { return w[r][1] == 0 && w[r][2] == 0 && w[r][3] == 0; };
    int nz = 0;
    for (int r = 1; r <= 3; ++r) nz += zero_row(r);
    auto hand_2x3 = [&](int r1, int r2) {
        int32_t sub[3][4] = {};
        const float ts2[3] = {0, t[r1], t[r2]};
        for (int j = 1; j <= 3; ++j) {
            sub[1][j] = w[r1][j];
            sub[2][j] = w[r2][j];
        }
        return sist_2x3(sub, ts2);
    };
    auto hand_1x3 = [&](int r) {
        const int32_t row[4] = {0, w[r][1], w[r][2], w[r][3]};
        return sist_1x3(row, t[r]);
    };
    if (nz == 3) {
        if (std::fabs(t[1]) < Lib_Epsilon && std::fabs(t[2]) < Lib_Epsilon && std::fabs(t[3]) < Lib_Epsilon) {
            for (int k = 1; k <= 3; ++k) s.ip[k] = k;
        } else {
            fail("MATHS@RESOLV_SIST_3x3: Inconsistent system (3 x 3)");
        }
        return s;
    }
    if (nz == 2) {
        for (int r = 1; r <= 3; ++r)
            if (!zero_row(r)) return hand_1x3(r);
    }
    if (nz == 1) {
        int r1 = 0, r2 = 0;
        // Collects the two non-zero rows in ascending order; r1 is still 0 until the first is
        // found.
        for (int r = 1; r <= 3; ++r)
            if (!zero_row(r)) (r1 == 0 ? r1 : r2) = r;
        return hand_2x3(r1, r2);
    }
    // no zero row: a row that is an integer multiple of another is replaced
    // by it (its right-hand side with it)
    const int pairs[3][2] = {{1, 2}, {1, 3}, {2, 3}};
    // Rows are replaced in place, so a later pair already sees the result of an earlier one.
    for (const auto& pr : pairs) {
        const int u = pr[0], v = pr[1];
        auto multiple = [&](int a, int b, int64_t k) {
            for (int c = 1; c <= 3; ++c)
                if (int64_t(w[a][c]) != int64_t(k) * w[b][c]) return false;
            return true;
        };
        for (int h = 1; h <= 3; ++h) {
            const int64_t uh = w[u][h], vh = w[v][h];
            if (std::abs(uh) > std::abs(vh) && vh != 0) {
                // The quotient may be truncated, but multiple() then checks it exactly in all
                // three columns. For rows (2, 4, 6) and (1, 2, 3), k = 2 fits and the first row
                // becomes (1, 2, 3). The row with the smaller entries is the one kept.
                const int64_t k = uh / vh;
                if (k != 0 && multiple(u, v, k)) {
                    for (int c = 1; c <= 3; ++c) w[u][c] = w[v][c];
                    t[u] = t[v];
                    break;
                }
            } else if (std::abs(uh) <= std::abs(vh) && uh != 0) {
                const int64_t k = vh / uh;
                if (k != 0 && multiple(v, u, k)) {
                    for (int c = 1; c <= 3; ++c) w[v][c] = w[u][c];
                    t[v] = t[u];
                    break;
                }
            }
        }
    }
    auto same = [&](int a, int b) { return w[a][1] == w[b][1] && w[a][2] == w[b][2] && w[a][3] == w[b][3]; };
    // Equal rows count once. Rows 1 and 2 are passed on when row 3 repeats one of them, and also
    // when no two rows are equal.
    if (same(1, 2) && same(1, 3)) return hand_1x3(1);
    if (same(1, 2)) return hand_2x3(2, 3);
    return hand_2x3(1, 2);
}

bool outputs_ok(Vec_View<float> ts, Vec_View<float> tv, Vec_View<int32_t> ip, int n, const char* msg) {
    // Runs before anything is stored, so the output arrays are left untouched when one of them is
    // too short. Longer ones are accepted and keep their elements beyond n.
    if (ts.size() < n || tv.size() < n || ip.size() < n) {
        fail(msg);
        return false;
    }
    return true;
}

void store(const Sol& s, int n, Vec_View<float> ts, Vec_View<float> tv, Vec_View<int32_t> ip) {
    for (int k = 1; k <= n; ++k) {
        ts(k) = s.ts[k];
        tv(k) = s.tv[k];
        ip(k) = s.ip[k];
    }
}

}  // namespace

// The answer is stored even when the system is inconsistent, so Lib_Error has to be consulted
// before ts, tv and ip are used. The other RESOLV_SIST routines behave the same way.
void RESOLV_SIST_1x2(Vec_View<const int32_t> w, float t, Vec_View<float> ts, Vec_View<float> tv,
                     Vec_View<int32_t> ip) {
    const char* msg = "MATHS@RESOLV_SIST_1x2: Wrong dimensions of the arguments";
    if (!outputs_ok(ts, tv, ip, 2, msg)) return;
    if (w.size() < 2) {
        fail(msg);
        return;
    }
    store(sist_1x2(w(1), w(2), t), 2, ts, tv, ip);
}

void RESOLV_SIST_1x3(Vec_View<const int32_t> w, float t, Vec_View<float> ts, Vec_View<float> tv,
                     Vec_View<int32_t> ip) {
    const char* msg = "MATHS@RESOLV_SIST_1x3: Wrong dimensions of the arguments";
    if (!outputs_ok(ts, tv, ip, 3, msg)) return;
    if (w.size() < 3) {
        fail(msg);
        return;
    }
    // The leading 0 pads the array so that the solver can use indices 1 to 3 as in the equations.
    const int32_t row[4] = {0, w(1), w(2), w(3)};
    store(sist_1x3(row, t), 3, ts, tv, ip);
}

void RESOLV_SIST_2x2(Mat_View<const int32_t> w, Vec_View<const float> t, Vec_View<float> ts, Vec_View<float> tv,
                     Vec_View<int32_t> ip) {
    const char* msg = "MATHS@RESOLV_SIST_2x2: Wrong dimensions of the arguments";
    if (!outputs_ok(ts, tv, ip, 2, msg)) return;
    if (w.rows() < 2 || w.cols() < 2 || t.size() < 2) {
        fail(msg);
        return;
    }
    const int32_t m[3][3] = {{0, 0, 0}, {0, w(1, 1), w(1, 2)}, {0, w(2, 1), w(2, 2)}};
    const float tt[3] = {0, t(1), t(2)};
    store(sist_2x2(m, tt), 2, ts, tv, ip);
}

void RESOLV_SIST_2x3(Mat_View<const int32_t> w, Vec_View<const float> t, Vec_View<float> ts, Vec_View<float> tv,
                     Vec_View<int32_t> ip) {
    const char* msg = "MATHS@RESOLV_SIST_2x3: Wrong dimensions of the arguments";
    if (!outputs_ok(ts, tv, ip, 3, msg)) return;
    if (w.rows() < 2 || w.cols() < 3 || t.size() < 2) {
        fail(msg);
        return;
    }
    const int32_t m[3][4] = {{0, 0, 0, 0}, {0, w(1, 1), w(1, 2), w(1, 3)}, {0, w(2, 1), w(2, 2), w(2, 3)}};
    const float tt[3] = {0, t(1), t(2)};
    store(sist_2x3(m, tt), 3, ts, tv, ip);
}

void RESOLV_SIST_3x3(Mat_View<const int32_t> w, Vec_View<const float> t, Vec_View<float> ts, Vec_View<float> tv,
                     Vec_View<int32_t> ip) {
    const char* msg = "MATHS@RESOLV_SIST_3x3: Wrong dimensions of the arguments";
    if (!outputs_ok(ts, tv, ip, 3, msg)) return;
    if (w.rows() < 3 || w.cols() < 3 || t.size() < 3) {
        fail(msg);
        return;
    }
    // The views go in directly, since sist_3x3 makes its own working copies before it changes any
    // row.
    store(sist_3x3(w, t), 3, ts, tv, ip);
}

}  // namespace vtlo
