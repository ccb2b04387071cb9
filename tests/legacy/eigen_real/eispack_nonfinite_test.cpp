// Input that is not finite, across the eigen-solver module: every driver
// refuses a NaN or an infinity in any element it reads, with its own code
// and message and every argument left as it was, and takes anything in the
// elements it never reads; the QR steps under the real general drivers keep
// their indices inside the matrix on a NaN (they wrote before it). The
// singular-value routines refuse such input in the same way.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "legacy/eigen_real/vtlo_eispack_real.h"
#include "legacy/runtime/vtlo_colmajor.h"

using namespace vtlo_legacy;
using vtlo::Col_Matrix;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

std::string Padded(const std::string& text) { return text + std::string(150 - text.size(), ' '); }

// The arguments of one call, matrices and vectors alike (a vector is a
// matrix of one column), filled with values that give a good result.
using Arrays = std::vector<Col_Matrix<double>>;

Col_Matrix<double> Random(int rows, int cols, unsigned seed) {
    std::mt19937_64 gen(seed);
    std::normal_distribution<double> nd;
    Col_Matrix<double> a(rows, cols);
    for (std::size_t k = 0; k < a.size(); ++k) a.data()[k] = nd(gen);
    return a;
}

Col_Matrix<double> Symmetric(int n, unsigned seed) {
    Col_Matrix<double> a = Random(n, n, seed);
    for (int j = 1; j <= n; ++j)
        for (int i = j + 1; i <= n; ++i) a(j, i) = a(i, j);
    return a;
}

Col_Matrix<double> Definite(int n, unsigned seed) {
    const Col_Matrix<double> r = Random(n, n, seed);
    Col_Matrix<double> b(n, n);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) {
            double s = i == j ? n : 0.0;
            for (int k = 1; k <= n; ++k) s += r(k, i) * r(k, j);
            b(i, j) = s;
        }
    return b;
}

Col_Matrix<double> Filled(int rows, int cols) { return Col_Matrix<double>(rows, cols, 7.0); }

// An element of argument `array`.
struct Element {
    int array, i, j;
};

constexpr int n = 4;

using Read_List = std::vector<std::pair<Element, const char*>>;

// Every element of each n x n argument (index, name of the message): the
// matrices that a driver reads whole.
Read_List Every(std::vector<std::pair<int, const char*>> arrays) {
    Read_List out;
    for (const auto& [array, arg] : arrays)
        for (int j = 1; j <= n; ++j)
            for (int i = 1; i <= n; ++i) out.push_back({{array, i, j}, arg});
    return out;
}

struct Driver_Case {
    const char* driver;
    std::function<Arrays()> make;
    std::function<void(Arrays&, int32_t&)> call;
    // Elements read, each with the argument name of the message (every
    // element of a matrix read whole, whose check of one triangle would pass
    // a NaN in the other; first, last and some between of the others), and
    // elements that are not read.
    Read_List read;
    std::vector<Element> unread;
};

std::vector<Driver_Case> Cases() {
    using A = Arrays;
    // Band storage of a symmetric matrix with mb diagonals (a(i, c) =
    // A(i, i - mb + c)); the corner outside the matrix holds 7.
    auto band = [](const Col_Matrix<double>& s, int mb) {
        Col_Matrix<double> a(n, mb, 7.0);
        for (int i = 1; i <= n; ++i)
            for (int c = 1; c <= mb; ++c)
                if (i - mb + c >= 1) a(i, c) = s(i, i - mb + c);
        return a;
    };
    auto packed = [](const Col_Matrix<double>& s) {
        Col_Matrix<double> p(n * (n + 1) / 2, 1);
        int k = 1;
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= i; ++j) p(k++, 1) = s(i, j);
        return p;
    };
    auto tri = [] {
        Col_Matrix<double> t(n, 3, 1.0);
        for (int i = 1; i <= n; ++i) t(i, 2) = i;
        return t;
    };
    const int np = n * (n + 1) / 2;
    std::vector<Driver_Case> cases;
    for (bool matz : {false, true}) {
        cases.push_back({"CG_LR", [] { return A{Random(n, n, 1), Random(n, n, 2), Filled(n, 1), Filled(n, 1), Filled(n, n), Filled(n, n)}; },
                         [matz](A& x, int32_t& ierr) { CG_LR(n, x[0], x[1], x[2].col(1), x[3].col(1), matz, x[4], x[5], ierr); },
                         Every({{0, "AR"}, {1, "AI"}}), {}});
        cases.push_back({"CG_QR", [] { return A{Random(n, n, 1), Random(n, n, 2), Filled(n, 1), Filled(n, 1), Filled(n, n), Filled(n, n)}; },
                         [matz](A& x, int32_t& ierr) { CG_QR(n, x[0], x[1], x[2].col(1), x[3].col(1), matz, x[4], x[5], ierr); },
                         Every({{0, "AR"}, {1, "AI"}}), {}});
        // Lower triangles of ar and ai, the diagonal of ai included.
        cases.push_back({"CH", [] { return A{Symmetric(n, 3), Random(n, n, 4), Filled(n, 1), Filled(n, n), Filled(n, n)}; },
                         [matz](A& x, int32_t& ierr) { CH(n, x[0], x[1], x[2].col(1), matz, x[3], x[4], ierr); },
                         {{{0, 1, 1}, "AR"}, {{0, n, 1}, "AR"}, {{0, n, n}, "AR"}, {{1, 2, 2}, "AI"}, {{1, n, 1}, "AI"}},
                         {{0, 1, n}, {1, 1, 2}, {1, 2, n}}});
        cases.push_back({"CH3", [] { return A{Symmetric(n, 3), Filled(n, 1), Filled(n, n), Filled(n, n)}; },
                         [matz](A& x, int32_t& ierr) { CH3(n, x[0], x[1].col(1), matz, x[2], x[3], ierr); },
                         Every({{0, "A"}}), {}});
        cases.push_back({"RG_ELM", [] { return A{Random(n, n, 5), Filled(n, 1), Filled(n, 1), Filled(n, n)}; },
                         [matz](A& x, int32_t& ierr) { RG_ELM(n, x[0], x[1].col(1), x[2].col(1), matz, x[3], ierr); },
                         Every({{0, "A"}}), {}});
        cases.push_back({"RG_ORT", [] { return A{Random(n, n, 5), Filled(n, 1), Filled(n, 1), Filled(n, n)}; },
                         [matz](A& x, int32_t& ierr) { RG_ORT(n, x[0], x[1].col(1), x[2].col(1), matz, x[3], ierr); },
                         Every({{0, "A"}}), {}});
        cases.push_back({"RGG", [] { return A{Random(n, n, 6), Random(n, n, 7), Filled(n, 1), Filled(n, 1), Filled(n, 1), Filled(n, n)}; },
                         [matz](A& x, int32_t& ierr) {
                             RGG(n, x[0], x[1], x[2].col(1), x[3].col(1), x[4].col(1), matz, x[5], ierr);
                         },
                         Every({{0, "A"}, {1, "B"}}), {}});
        // The symmetric drivers read the lower triangle only.
        cases.push_back({"RS", [] { return A{Symmetric(n, 8), Filled(n, 1), Filled(n, n)}; },
                         [matz](A& x, int32_t& ierr) { RS(n, x[0], x[1].col(1), matz, x[2], ierr); },
                         {{{0, 1, 1}, "A"}, {{0, n, 1}, "A"}, {{0, n, n}, "A"}}, {{0, 1, 2}, {0, 1, n}}});
        cases.push_back({"RSP", [packed] { return A{packed(Symmetric(n, 8)), Filled(n, 1), Filled(n, n)}; },
                         [matz](A& x, int32_t& ierr) { RSP(n, np, x[0].col(1), x[1].col(1), matz, x[2], ierr); },
                         {{{0, 1, 1}, "A"}, {{0, np, 1}, "A"}}, {}});
        cases.push_back({"RSPP", [packed] { return A{packed(Symmetric(n, 8)), Filled(n, 1), Filled(n, 2)}; },
                         [matz](A& x, int32_t& ierr) { RSPP(n, np, x[0].col(1), x[1].col(1), matz, x[2], 2, true, ierr); },
                         {{{0, 1, 1}, "A"}, {{0, 5, 1}, "A"}, {{0, np, 1}, "A"}}, {}});
        // Three diagonals: a(1, 1), a(1, 2) and a(2, 1) lie outside the matrix.
        cases.push_back({"RSB", [band] { return A{band(Symmetric(n, 9), 3), Filled(n, 1), Filled(n, n)}; },
                         [matz](A& x, int32_t& ierr) { RSB(n, 3, x[0], x[1].col(1), matz, x[2], ierr); },
                         {{{0, 3, 1}, "A"}, {{0, n, 1}, "A"}, {{0, 2, 2}, "A"}, {{0, 1, 3}, "A"}, {{0, n, 3}, "A"}},
                         {{0, 1, 1}, {0, 1, 2}, {0, 2, 1}}});
        // e(1) is not read.
        cases.push_back({"RST", [] { return A{Random(n, 1, 10), Random(n, 1, 11), Filled(n, n)}; },
                         [matz](A& x, int32_t& ierr) { RST(n, x[0].col(1), x[1].col(1), matz, x[2], ierr); },
                         {{{0, 1, 1}, "W"}, {{0, n, 1}, "W"}, {{1, 2, 1}, "E"}, {{1, n, 1}, "E"}}, {{1, 1, 1}}});
        // a(1, 1) and a(n, 3) are not read.
        cases.push_back({"RT", [tri] { return A{tri(), Filled(n, 1), Filled(n, n)}; },
                         [matz](A& x, int32_t& ierr) { RT(n, x[0], x[1].col(1), matz, x[2], ierr); },
                         {{{0, 2, 1}, "A"}, {{0, n, 1}, "A"}, {{0, 1, 2}, "A"}, {{0, n, 2}, "A"}, {{0, 1, 3}, "A"},
                          {{0, n - 1, 3}, "A"}},
                         {{0, 1, 1}, {0, n, 3}}});
        // The generalised drivers read the upper triangles of a and b.
        for (auto [name, f] : {std::pair{"RSG", &RSG}, std::pair{"RSGAB", &RSGAB}, std::pair{"RSGBA", &RSGBA}})
            cases.push_back({name, [] { return A{Symmetric(n, 12), Definite(n, 13), Filled(n, 1), Filled(n, n)}; },
                             [matz, f = f](A& x, int32_t& ierr) { f(n, x[0], x[1], x[2].col(1), matz, x[3], ierr); },
                             {{{0, 1, 1}, "A"}, {{0, 1, n}, "A"}, {{0, n, n}, "A"}, {{1, 2, 3}, "B"}, {{1, n, n}, "B"}},
                             {{0, n, 1}, {1, n, 1}, {1, 3, 2}}});
    }
    // RSM with and without vectors.
    for (int m : {0, 2})
        cases.push_back({"RSM", [] { return A{Symmetric(n, 8), Filled(n, 1), Filled(n, 2)}; },
                         [m](A& x, int32_t& ierr) { RSM(n, x[0], x[1].col(1), m, x[2], ierr); },
                         {{{0, 1, 1}, "A"}, {{0, n, 2}, "A"}}, {{0, 2, n}}});
    return cases;
}

bool Same_Bits(const Arrays& x, const Arrays& y) {
    for (std::size_t k = 0; k < x.size(); ++k)
        if (std::memcmp(x[k].data(), y[k].data(), x[k].size() * sizeof(double)) != 0) return false;
    return true;
}

class EispackNonfinite : public ::testing::Test {
protected:
    void SetUp() override {
        omp_set_num_threads(1);
        Reset();
    }
    void TearDown() override { omp_set_num_threads(saved_); }
    static void Reset() {
        Legacy_Eispack_Error = false;
        Legacy_Eispack_Message = "";
    }
    int saved_ = omp_get_max_threads();
};

}  // namespace

TEST_F(EispackNonfinite, EveryDriverRefusesAndChangesNothing) {
    for (const Driver_Case& c : Cases()) {
        for (const auto& [at, arg] : c.read)
            for (double bad : {kNaN, kInf, -kInf}) {
                Arrays x = c.make();
                x[at.array](at.i, at.j) = bad;
                const Arrays before = x;
                Reset();
                int32_t ierr = 0;
                c.call(x, ierr);
                const std::string where = std::string(c.driver) + " " + arg + "(" + std::to_string(at.i) + "," +
                                          std::to_string(at.j) + ") = " + std::to_string(bad);
                EXPECT_EQ(ierr, Eispack_Nonfinite_Error) << where;
                EXPECT_TRUE(Legacy_Eispack_Error) << where;
                EXPECT_EQ(Legacy_Eispack_Message.Str(),
                          Padded(std::string(" ") + c.driver + " - Fatal error!: " + arg + " holds a non-finite value"))
                    << where;
                EXPECT_TRUE(Same_Bits(x, before)) << where << ": an argument changed";
            }
        // Elements the driver never reads may hold anything.
        for (const Element& at : c.unread) {
            Arrays x = c.make();
            x[at.array](at.i, at.j) = kNaN;
            Reset();
            int32_t ierr = -1;
            c.call(x, ierr);
            EXPECT_EQ(ierr, 0) << c.driver << " (" << at.i << "," << at.j << ")";
            EXPECT_FALSE(Legacy_Eispack_Error) << c.driver;
        }
    }
}

TEST_F(EispackNonfinite, BandMatrixWithAnInfinityIsRefused) {
    // A = [[1, 1, Inf], [1, 2, 2], [Inf, 2, 3]] in three band columns: it
    // gave the diagonal (1, 2, 3) as eigenvalues, ierr 0, all finite.
    Col_Matrix<double> a(3, 3, 0.0), z(3, 3, 7.0);
    const double rows[3][3] = {{0, 0, 1}, {0, 1, 2}, {kInf, 2, 3}};
    for (int i = 1; i <= 3; ++i)
        for (int c = 1; c <= 3; ++c) a(i, c) = rows[i - 1][c - 1];
    for (bool matz : {false, true}) {
        Col_Matrix<double> ab = a;
        std::vector<double> w(3, 7.0);
        int32_t ierr = 0;
        Reset();
        RSB(3, 3, ab, w, matz, z, ierr);
        EXPECT_EQ(ierr, Eispack_Nonfinite_Error);
        EXPECT_TRUE(Legacy_Eispack_Error);
        EXPECT_EQ(Legacy_Eispack_Message.Str(), Padded(" RSB - Fatal error!: A holds a non-finite value"));
        EXPECT_EQ(w, std::vector<double>(3, 7.0));
        EXPECT_TRUE(std::memcmp(ab.data(), a.data(), a.size() * sizeof(double)) == 0);
    }
    EXPECT_TRUE(z == Col_Matrix<double>(3, 3, 7.0));
}

TEST_F(EispackNonfinite, RealGeneralDriversRefuseTheNaNThatCorruptedMemory) {
    // With vectors, this matrix made the QR step write 8 to 24 bytes before
    // the matrix.
    for (bool ort : {false, true}) {
        Col_Matrix<double> a(2, 2, 1.0), z(2, 2, 7.0);
        a(1, 1) = kNaN;
        std::vector<double> wr(2, 7.0), wi(2, 7.0);
        int32_t ierr = 0;
        Reset();
        if (ort)
            RG_ORT(2, a, wr, wi, true, z, ierr);
        else
            RG_ELM(2, a, wr, wi, true, z, ierr);
        EXPECT_EQ(ierr, Eispack_Nonfinite_Error);
        EXPECT_EQ(Legacy_Eispack_Message.Str(),
                  Padded(ort ? " RG_ORT - Fatal error!: A holds a non-finite value"
                             : " RG_ELM - Fatal error!: A holds a non-finite value"));
        EXPECT_TRUE(z == Col_Matrix<double>(2, 2, 7.0));
    }
}

TEST_F(EispackNonfinite, QrStepsStayInsideTheMatrixOnANaN) {
    // The steps take NaN as given. The matrix sits inside a larger buffer
    // whose guard values must survive. A leading block [[NaN, 1], [1, 1]]
    // (split off below, as the reduction of the all-ones matrix with a NaN
    // in its corner leaves it) made every convergence test of the block
    // false; it ended as a pair of NaN values, and the back substitution
    // took the NaN imaginary part of the first for the second member of a
    // pair, whose columns 0 and 1 it wrote.
    const double guard = -12345.0;
    for (int order : {2, 3, 4}) {
        const int pad = 2 * order + 2, size = order * order;
        std::vector<double> hbuf(size + 2 * pad, guard), zbuf(size + 2 * pad, guard);
        Eis_Mat h(hbuf.data() + pad, order, order, 1, order), z(zbuf.data() + pad, order, order, 1, order);
        for (int j = 1; j <= order; ++j)
            for (int i = 1; i <= order; ++i) {
                h(i, j) = i <= j ? 1.0 + 0.25 * (i - 1) * (j - 1) : i == 2 && j == 1 ? 1.0 : 0.0;
                z(i, j) = i == j ? 1.0 : 0.0;
            }
        h(1, 1) = kNaN;
        std::vector<double> wr(order), wi(order);
        int32_t ierr = -1;
        HQR2(order, 1, order, h, wr, wi, z, ierr);
        for (int k = 0; k < pad; ++k) {
            EXPECT_EQ(hbuf[k], guard) << order << " before h";
            EXPECT_EQ(hbuf[pad + size + k], guard) << order << " after h";
            EXPECT_EQ(zbuf[k], guard) << order << " before z";
            EXPECT_EQ(zbuf[pad + size + k], guard) << order << " after z";
        }
    }
    // QZVEC with a value at the first index that is not real (a NaN, or an
    // inconsistent alfi of the caller) takes it as real.
    for (double bad : {kNaN, 1.0}) {
        const int order = 3, pad = 8, size = order * order;
        std::vector<double> abuf(size + 2 * pad, guard), bbuf(size + 2 * pad, guard), zbuf(size + 2 * pad, guard);
        Eis_Mat a(abuf.data() + pad, order, order, 1, order), b(bbuf.data() + pad, order, order, 1, order),
            z(zbuf.data() + pad, order, order, 1, order);
        for (int j = 1; j <= order; ++j)
            for (int i = 1; i <= order; ++i) {
                a(i, j) = i <= j ? 1.0 + i + j : 0.0;
                b(i, j) = i <= j ? 2.0 + i * j : 0.0;
                z(i, j) = i == j ? 1.0 : 0.0;
            }
        std::vector<double> alfr{1, 2, 3}, alfi{bad, 0, 0}, beta{1, 1, 1};
        QZVEC(order, a, b, alfr, alfi, beta, z);
        for (int k = 0; k < pad; ++k) {
            EXPECT_EQ(abuf[k], guard);
            EXPECT_EQ(bbuf[k], guard);
            EXPECT_EQ(zbuf[k], guard);
        }
    }
}

TEST_F(EispackNonfinite, SingularValueRoutinesRefuseAndChangeNothing) {
    // SVD and MINFIT of a single column holding a NaN or an infinity gave a
    // NaN value with ierr 0 (wider matrices ran out of QR steps). Every
    // element of rows 1..m of a (and of b) is tried; rows m+1.. of MINFIT's
    // arrays are not read.
    const int shapes[][2] = {{1, 1}, {3, 1}, {1, 3}, {4, 4}, {6, 3}, {3, 6}};
    for (const auto& shape : shapes) {
        const int m = shape[0], cols = shape[1], nm = std::max(m, cols), ip = 2;
        const std::string where0 = std::to_string(m) + "x" + std::to_string(cols);
        for (int routine = 0; routine < 2; ++routine) {
            const bool minfit = routine == 1;
            const int arrays = minfit ? 2 : 1;
            for (int arr = 0; arr < arrays; ++arr) {
                const int width = arr == 0 ? cols : ip;
                for (int j = 1; j <= width; ++j)
                    for (int i = 1; i <= nm; ++i)
                        for (double bad : {kNaN, kInf, -kInf}) {
                            Col_Matrix<double> a = Random(nm, cols, 20), b = Random(nm, ip, 21);
                            (arr == 0 ? a : b)(i, j) = bad;
                            const Col_Matrix<double> a0 = a, b0 = b;
                            Col_Matrix<double> w(cols, 1, 7.0), u(m, cols, 7.0), v(cols, cols, 7.0);
                            Reset();
                            int32_t ierr = 0;
                            if (minfit)
                                MINFIT(nm, m, cols, a, w.col(1), ip, b, ierr);
                            else
                                SVD(m, cols, a, w.col(1), true, u, true, v, ierr);
                            const std::string where = where0 + (minfit ? " MINFIT " : " SVD ") +
                                                      (arr == 0 ? "A(" : "B(") + std::to_string(i) + "," +
                                                      std::to_string(j) + ") = " + std::to_string(bad);
                            if (i > m) {  // not read: the routine runs on the rest
                                EXPECT_EQ(ierr, 0) << where;
                                EXPECT_FALSE(Legacy_Eispack_Error) << where;
                                for (int k = 1; k <= cols; ++k) EXPECT_TRUE(std::isfinite(w(k, 1))) << where;
                                continue;
                            }
                            EXPECT_EQ(ierr, Eispack_Nonfinite_Error) << where;
                            EXPECT_TRUE(Legacy_Eispack_Error) << where;
                            EXPECT_EQ(Legacy_Eispack_Message.Str(),
                                      Padded(std::string(minfit ? " MINFIT" : " SVD") + " - Fatal error!: " +
                                             (arr == 0 ? "A" : "B") + " holds a non-finite value"))
                                << where;
                            EXPECT_TRUE(Same_Bits({a, b, w, u, v}, {a0, b0, Col_Matrix<double>(cols, 1, 7.0),
                                                                    Col_Matrix<double>(m, cols, 7.0),
                                                                    Col_Matrix<double>(cols, cols, 7.0)}))
                                << where << ": an argument changed";
                        }
            }
        }
    }
}
