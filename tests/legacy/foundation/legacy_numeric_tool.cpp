// Reads one command per line from standard input and prints one line of
// results, for the comparisons with numpy and scipy. Matrices are read and
// written row by row; floats print with 9 significant digits, doubles with 17.
//
//   cross_r|cross_d|cross_i u1 u2 u3 v1 v2 v3      -> u x v
//   triple_r|triple_i2 a(3) b(3) c(3)              -> a . (b x c)
//   det3_r|triple_i m(9)                           -> det m
//   outer_r u(3) v(3)                              -> u v^T
//   invert3 m(9)                                   -> ifail minv(9)
//   matinv3_r m(9) / matinv3_d m(9)                -> minv(9)
//   polyvol n cx cy cz x1 y1 z1 ...                -> volume
//   lu_r|lu_d n a(n*n)                             -> singular parity indx(n) factors(n*n)
//   inv_r|inv_d n a(n*n)                           -> singular b(n*n)
//   det_r|det_d n a(n*n)                           -> det
//   det_c n (re im)(n*n)                           -> det
//   symm n a(n*n)                                  -> flag e(n) vectors(n*n)
//   herm n (re im)(n*n)                            -> flag e(n) vectors (re im)(n*n)
//   solve n a(n*n) b(n)                            -> x(n) by Legacy_LU_Decomp and Legacy_LU_Backsub
//   gauss_jordan n a(n*n)                          -> the inverse (n*n)
//   segment x1 y1 x2 y2 n                          -> x(n) y(n)
//   metric n u(n) v(n) g(n*n)                      -> u . (G v)
#include <complex>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/foundation/vtlo_vector_math.h"
#include "legacy/runtime/vtlo_colmajor.h"

using namespace vtlo_legacy;

namespace {

// Operands of several vectors are read with one call and split later by V3 or M3. Values pass
// through double, and for int32_t the cast drops any fraction, so 2.7 becomes 2. With n of zero or
// less nothing is read.
template <class T>
std::vector<T> Read(std::istream& in, int n) {
    std::vector<T> v(static_cast<std::size_t>(n > 0 ? n : 0));
    for (auto& x : v) {
        double y = 0;
        in >> y;
        x = static_cast<T>(y);
    }
    return v;
}

// Square matrices only. The inner loop runs over the columns because the text lists whole rows,
// whatever the storage order of the matrix.
template <class T>
vtlo::Col_Matrix<T> Read_Matrix(std::istream& in, int n) {
    vtlo::Col_Matrix<T> m(n, n);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) {
            double y = 0;
            in >> y;
            m(i, j) = static_cast<T>(y);
        }
    return m;
}

// Takes 2 * n * n numbers, the real part before the imaginary part of each element, and rounds
// each part to float separately.
vtlo::Col_Matrix<std::complex<float>> Read_Complex(std::istream& in, int n) {
    vtlo::Col_Matrix<std::complex<float>> m(n, n);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) {
            double re = 0, im = 0;
            in >> re >> im;
            m(i, j) = {static_cast<float>(re), static_cast<float>(im)};
        }
    return m;
}

// Output goes straight to the line here, so the order of the Put calls in a branch is the order of
// the fields in its answer. The leading space separates the fields.
void Put(float x) { std::printf(" %.9g", static_cast<double>(x)); }
void Put(double x) { std::printf(" %.17g", x); }
void Put(int32_t x) { std::printf(" %d", x); }

// M needs only a one-based (i, j), so this prints both the run-time sized matrices and the fixed 3
// by 3 ones. The size comes from the caller, who must not pass more than the matrix has.
template <class M>
void Put_Matrix(const M& m, int n) {
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) Put(m(i, j));
}

// Takes the triple number k, counted from 0, out of a flat list: k = 1 gives v[3], v[4] and v[5].
// The list must hold at least 3 * k + 3 values.
template <class T>
Legacy_Vec3<T> V3(const std::vector<T>& v, int k) {
    return {v[3 * k], v[3 * k + 1], v[3 * k + 2]};
}

// Turns nine numbers listed by rows into a matrix with one-based indices. Element (2, 3) comes
// from v[3 * 1 + 3 - 1] = v[5], the sixth number.
template <class T>
Legacy_Mat3<T> M3(const std::vector<T>& v) {
    Legacy_Mat3<T> m;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) m(i, j) = v[static_cast<std::size_t>(3 * (i - 1) + j - 1)];
    return m;
}

}  // namespace

// Each branch reads its operands in the order of the command's text, calls one routine or a short
// chain of them, and prints the fields. The newline is shared by all branches and stands at the
// end of the loop.
int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string c;
        // A blank line is skipped without an answer, so answers pair up with the non-blank lines
        // only.
        if (!(in >> c)) continue;
        if (c == "cross_r" || c == "cross_d" || c == "cross_i") {
            if (c == "cross_r") {
                // The two vectors stand one after the other in the six numbers, u as triple 0 and
                // v as triple 1.
                auto v = Read<float>(in, 6);
                for (float x : Legacy_Cross_Product_R(V3(v, 0), V3(v, 1))) Put(x);
            } else if (c == "cross_d") {
                auto v = Read<double>(in, 6);
                for (double x : Legacy_Cross_Product_D(V3(v, 0), V3(v, 1))) Put(x);
            } else {
                auto v = Read<int32_t>(in, 6);
                for (int32_t x : Legacy_Cross_Product_I(V3(v, 0), V3(v, 1))) Put(x);
            }
        } else if (c == "triple_r") {
            auto v = Read<float>(in, 9);
            Put(Legacy_Triple_Product_R(V3(v, 0), V3(v, 1), V3(v, 2)));
        } else if (c == "triple_i2") {
            auto v = Read<int32_t>(in, 9);
            Put(Legacy_Triple_Product_I_2(V3(v, 0), V3(v, 1), V3(v, 2)));
        } else if (c == "det3_r") {
            Put(Legacy_Determ3D_R(M3(Read<float>(in, 9))));
        } else if (c == "triple_i") {
            // A determinant with rows a, b and c equals a . (b x c), so the nine numbers of a
            // triple_i2 command describe the same product when read as one matrix.
            Put(Legacy_Triple_Product_I(M3(Read<int32_t>(in, 9))));
        } else if (c == "outer_r") {
            auto v = Read<float>(in, 6);
            Put_Matrix(Legacy_Outer_Product_R(V3(v, 0), V3(v, 1)), 3);
        } else if (c == "invert3") {
            Legacy_Mat3<float> inv;
            // The start value is printed if the routine does not set the flag. The flag goes out
            // before the inverse, so a reader knows the outcome before using the nine numbers.
            int32_t ifail = -1;
            Legacy_Invert_3x3(M3(Read<float>(in, 9)), inv, ifail);
            Put(ifail);
            Put_Matrix(inv, 3);
        } else if (c == "matinv3_r") {
            Put_Matrix(Legacy_Matinv3_R(M3(Read<float>(in, 9))), 3);
        } else if (c == "matinv3_d") {
            Put_Matrix(Legacy_Matinv3_D(M3(Read<double>(in, 9))), 3);
        } else if (c == "polyvol") {
            int n = 0;
            in >> n;
            // The centre comes before the vertices in the text, so it has to be read first. The
            // vertices then fill an n by 3 matrix, one vertex to a row.
            auto ctr = Read<float>(in, 3);
            vtlo::Col_Matrix<float> v(n, 3);
            for (int i = 1; i <= n; ++i)
                for (int k = 1; k <= 3; ++k) {
                    double y = 0;
                    in >> y;
                    v(i, k) = static_cast<float>(y);
                }
            Put(Legacy_Polyhedron_Volume(n, v, V3(ctr, 0)));
        } else if (c == "lu_r" || c == "lu_d") {
            int n = 0;
            in >> n;
            // One pivot index is kept for each row, so the vector must have its n places before
            // the call.
            std::vector<int32_t> indx(static_cast<std::size_t>(n));
            bool sing = false;
            if (c == "lu_r") {
                auto a = Read_Matrix<float>(in, n);
                float d = 0;
                // The factors replace the matrix: a goes in as the input and is printed below as
                // the result. The types of a and d must agree with the routine, which is why the
                // two precisions have separate branches.
                Legacy_LU_Decomp(a, d, sing, indx);
                Put(int32_t(sing));
                Put(d);
                for (int32_t k : indx) Put(k);
                Put_Matrix(a, n);
            } else {
                auto a = Read_Matrix<double>(in, n);
                double d = 0;
                Legacy_LU_Decomp_D(a, d, sing, indx);
                Put(int32_t(sing));
                Put(d);
                for (int32_t k : indx) Put(k);
                Put_Matrix(a, n);
            }
        } else if (c == "inv_r" || c == "inv_d") {
            int n = 0;
            in >> n;
            bool sing = false;
            if (c == "inv_r") {
                auto a = Read_Matrix<float>(in, n);
                vtlo::Col_Matrix<float> b(n, n);
                Legacy_Invert_Matrix(a, b, sing);
                // The matrix b is printed whatever the flag says, so the number of fields depends
                // on n alone: for n = 2, one flag and four values.
                Put(int32_t(sing));
                Put_Matrix(b, n);
            } else {
                auto a = Read_Matrix<double>(in, n);
                vtlo::Col_Matrix<double> b(n, n);
                Legacy_Invert_Matrix_D(a, b, sing);
                Put(int32_t(sing));
                Put_Matrix(b, n);
            }
        } else if (c == "det_r") {
            int n = 0;
            in >> n;
            float d = 0;
            Legacy_Determinant_R(Read_Matrix<float>(in, n), n, d);
            Put(d);
        } else if (c == "det_d") {
            int n = 0;
            in >> n;
            double d = 0;
            Legacy_Determinant_D(Read_Matrix<double>(in, n), n, d);
            Put(d);
        } else if (c == "det_c") {
            int n = 0;
            in >> n;
            // The result is a single real number although the elements are complex, so one field
            // is printed.
            float d = 0;
            Legacy_Determinant_C(Read_Complex(in, n), n, d);
            Put(d);
        } else if (c == "symm") {
            int n = 0;
            in >> n;
            auto a = Read_Matrix<float>(in, n);
            std::vector<float> e(static_cast<std::size_t>(n));
            vtlo::Col_Matrix<float> v(n, n);
            Diagonalize_SYMM(a, n, e, v);
            // The outcome is reported through the module's global flag and not through an
            // argument, so it is read after the call.
            Put(int32_t(Legacy_Math_Error));
            for (float x : e) Put(x);
            Put_Matrix(v, n);
        } else if (c == "herm") {
            int n = 0;
            in >> n;
            auto a = Read_Complex(in, n);
            // The eigenvalues of a Hermitian matrix are real, so a float vector holds them while
            // the vectors stay complex.
            std::vector<float> e(static_cast<std::size_t>(n));
            vtlo::Col_Matrix<std::complex<float>> v(n, n);
            Diagonalize_HERM(a, n, e, v);
            Put(int32_t(Legacy_Math_Error));
            for (float x : e) Put(x);
            for (int i = 1; i <= n; ++i)
                for (int j = 1; j <= n; ++j) {
                    // Put has no complex form, so each element is written as two fields, in the
                    // same re im order as the input.
                    Put(v(i, j).real());
                    Put(v(i, j).imag());
                }
        } else if (c == "solve") {
            int n = 0;
            in >> n;
            auto a = Read_Matrix<float>(in, n);
            auto b = Read<float>(in, n);
            std::vector<int32_t> p(static_cast<std::size_t>(n));
            float d = 0;
            bool sing = false;
            // The order of these two calls matters: the first replaces a by its factors and
            // records the row exchanges in p, and the second needs both. b enters as the
            // right-hand side and leaves as the solution.
            Legacy_LU_Decomp(a, d, sing, p);
            Legacy_LU_Backsub(a, p, b);
            for (float x : b) Put(x);
        } else if (c == "gauss_jordan") {
            int n = 0;
            in >> n;
            auto a = Read_Matrix<float>(in, n);
            // The inverse replaces the matrix, so the same a is printed.
            Legacy_Invert_Matrix_Gauss_Jordan(a, n);
            Put_Matrix(a, n);
        } else if (c == "segment") {
            auto v = Read<float>(in, 4);
            int n = 0;
            in >> n;
            // Each column is one point, with x in row 1 and y in row 2. Printing by rows gives all
            // x values first and then all y values, so n = 3 makes six fields.
            vtlo::Col_Matrix<float> pts(2, n);
            Legacy_Points_On_Segment(std::vector<float>{v[0], v[1]}, std::vector<float>{v[2], v[3]}, n, pts);
            for (int k = 1; k <= n; ++k) Put(pts(1, k));
            for (int k = 1; k <= n; ++k) Put(pts(2, k));
        } else if (c == "metric") {
            int n = 0;
            in >> n;
            // The two vectors and the matrix are read in separate statements, which fixes their
            // order on the line. As an example, u = (1, 0) and v = (0, 1) make u . (G v) equal to
            // the element g(1, 2).
            auto u = Read<float>(in, n);
            auto v = Read<float>(in, n);
            auto g = Read_Matrix<float>(in, n);
            Put(Legacy_Metric_Dot_R(u, v, g));
        } else {
            // The message goes to standard error, so it does not mix with the answers. The return
            // ends the run, and the remaining lines are not processed.
            std::fprintf(stderr, "unknown command %s\n", c.c_str());
            return 2;
        }
        std::printf("\n");
    }
    return 0;
}
