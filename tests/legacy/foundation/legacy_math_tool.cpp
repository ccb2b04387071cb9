// Reads one command per line from standard input and prints one answer line
// "<error flag>|<trimmed message>|<values>" for the comparisons with numpy,
// scipy, sympy and mpmath. The module's error record is cleared before each
// command. Matrices are read and written row by row; floats print with 9
// significant digits, doubles with 17.
//
//   svd_d|svd_s m n a(m*n)                     -> w(n) u(m*n) v(n*n)
//   rank_d|rank_s m n tol a(m*n)               -> r
//   dep_r|dep_i na a(na) nr nc b(nr*nc)        -> info (1 dependent)
//   dep_c na a(2na) nr nc b(2*nr*nc)           -> info (re im pairs)
//   polyfit n degree x(n) y(n)                 -> c(degree + 1)
//   echelon nr nc m(nr*nc)                     -> m
//   tracked nr nc m(nr*nc) t(nr*nr)            -> m t
//   diag nr nc a(nr*nc)                        -> d p q
//   j0|j1|erf x / jn n x                       -> value
//   debye k x (k = 1..4) / debyen n x / debyen_s n x / series n x -> value
//   fact n                                     -> n! as integer, single, double
//   tables                                     -> Chebyshev arrays (76) and B2..B24
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/runtime/vtlo_colmajor.h"

using namespace vtlo_legacy;

namespace {

// Every number is parsed as a double and then cast, so one reader serves the float and double
// commands. A zero or negative n gives an empty vector and takes nothing from the line. A number
// missing at the end of the line is stored as 0.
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

// The text runs along the rows while the matrix is stored by columns, so values are placed through
// the one-based m(i, j) and not copied in sequence.
template <class T>
vtlo::Col_Matrix<T> Read_Rows(std::istream& in, int nr, int nc) {
    vtlo::Col_Matrix<T> m(nr, nc);
    for (int i = 1; i <= nr; ++i)
        for (int j = 1; j <= nc; ++j) {
            double y = 0;
            in >> y;
            // The number is taken from the line even when it is not stored, so whatever follows
            // keeps its place.
            if (m.size() > 0) m(i, j) = static_cast<T>(y);
        }
    return m;
}

// Results gather here because the answer line starts with the error flag and message, which are
// known only after the command has run. Each Put adds one space and one number.
std::string out;
// The overloads choose the format from the argument type, so the templates below can call Put
// without knowing their precision.
void Put(float x) {
    char b[40];
    std::snprintf(b, sizeof b, " %.9g", static_cast<double>(x));
    out += b;
}
// Seventeen digits are enough to read a double back unchanged. With the space, signs, point and
// exponent the text stays well under 40 characters.
void Put(double x) {
    char b[40];
    std::snprintf(b, sizeof b, " %.17g", x);
    out += b;
}
void Put(int32_t x) { out += " " + std::to_string(x); }
template <class M>
void Put_Rows(const M& m) {
    for (int i = 1; i <= m.rows(); ++i)
        for (int j = 1; j <= m.cols(); ++j) Put(m(i, j));
}

// T selects the precision. The matrix is decomposed in place: av views the storage of a, so after
// the call it holds u, which is why av is printed between w and v.
template <class T>
void Svd(std::istream& in) {
    int m = 0, n = 0;
    in >> m >> n;
    auto a = Read_Rows<T>(in, m, n);
    std::vector<T> w(static_cast<std::size_t>(n));
    vtlo::Col_Matrix<T> v(n, n);
    // The last two arguments are the steps between rows and between columns. In a 3 by 2 matrix,
    // element (2, 2) lies at offset 1 * 1 + 1 * 3 = 4.
    vtlo::Mat_View<T> av(a.data(), m, n, 1, m);
    // The branch not taken is discarded at compile time, so the float version never has to match
    // the double routine's parameter types, nor the reverse.
    if constexpr (sizeof(T) == 8)
        SVDcmp_dp(av, vtlo::Vec_View<T>(w), v.view());
    else
        SVDcmp_sp(av, vtlo::Vec_View<T>(w), v.view());
    for (T x : w) Put(x);
    for (int i = 1; i <= m; ++i)
        for (int j = 1; j <= n; ++j) Put(av(i, j));
    Put_Rows(v);
}

template <class T>
void Rank(std::istream& in) {
    int m = 0, n = 0;
    double tol = 0;
    in >> m >> n >> tol;
    auto a = Read_Rows<T>(in, m, n);
    vtlo::Mat_View<const T> av(a.data(), m, n, 1, m);
    // No rank is negative, so a printed -1 would mean that the routine had set none.
    int32_t r = -1;
    if constexpr (sizeof(T) == 8)
        Legacy_Rank(av, tol, r);
    else
        Legacy_Rank_Sp(av, static_cast<float>(tol), r);
    Put(r);
}

// Each branch reads its own sizes first, since they decide how many numbers follow, then appends
// its results to out. A blank line arrives as an empty cmd and ends the program like an unknown
// command.
void Command(const std::string& cmd, std::istream& in) {
    if (cmd == "svd_d") {
        Svd<double>(in);
    } else if (cmd == "svd_s") {
        Svd<float>(in);
    } else if (cmd == "rank_d") {
        Rank<double>(in);
    } else if (cmd == "rank_s") {
        Rank<float>(in);
    } else if (cmd == "dep_r" || cmd == "dep_i") {
        int na = 0, nr = 0, nc = 0;
        in >> na;
        auto a = Read<double>(in, na);
        in >> nr >> nc;
        auto b = Read_Rows<double>(in, nr, nc);
        bool info = false;
        // Both variants parse as double and convert afterwards. A double holds every int32_t
        // exactly, so the integer variant loses nothing on the way.
        if (cmd == "dep_r") {
            std::vector<float> af(a.begin(), a.end());
            vtlo::Col_Matrix<float> bf(nr, nc);
            for (int i = 1; i <= bf.rows(); ++i)
                for (int j = 1; j <= bf.cols(); ++j) bf(i, j) = static_cast<float>(b(i, j));
            Linear_DependentR(af, na, vtlo::Mat_View<const float>(bf.data(), nr, nc, 1, nr), nr, nc, info);
        } else {
            std::vector<int32_t> ai(a.begin(), a.end());
            vtlo::Col_Matrix<int32_t> bi(nr, nc);
            for (int i = 1; i <= bi.rows(); ++i)
                for (int j = 1; j <= bi.cols(); ++j) bi(i, j) = static_cast<int32_t>(b(i, j));
            Linear_DependentI(ai, na, vtlo::Mat_View<const int32_t>(bi.data(), nr, nc, 1, nr), nr, nc, info);
        }
        Put(static_cast<int32_t>(info));
    } else if (cmd == "dep_c") {
        int na = 0, nr = 0, nc = 0;
        in >> na;
        // Complex values come as re im pairs, hence twice as many numbers as elements.
        auto a = Read<double>(in, 2 * na);
        in >> nr >> nc;
        auto b = Read<double>(in, 2 * nr * nc);
        std::vector<std::complex<float>> az(static_cast<std::size_t>(na));
        for (std::size_t i = 0; i < az.size(); ++i)
            az[i] = {static_cast<float>(a[2 * i]), static_cast<float>(a[2 * i + 1])};
        vtlo::Col_Matrix<std::complex<float>> bz(nr, nc);
        for (int i = 1; i <= bz.rows(); ++i)
            for (int j = 1; j <= bz.cols(); ++j) {
                // k is the position of the real part in the row-by-row list. With nc = 3, element
                // (2, 1) gives k = 2 * (3 + 0) = 6, so it is built from b[6] and b[7].
                const auto k = 2 * static_cast<std::size_t>((i - 1) * nc + (j - 1));
                bz(i, j) = {static_cast<float>(b[k]), static_cast<float>(b[k + 1])};
            }
        bool info = false;
        Linear_DependentC(az, na, vtlo::Mat_View<const std::complex<float>>(bz.data(), nr, nc, 1, nr), nr, nc, info);
        Put(static_cast<int32_t>(info));
    } else if (cmd == "polyfit") {
        int n = 0, degree = 0;
        in >> n >> degree;
        auto x = Read<float>(in, n);
        auto y = Read<float>(in, n);
        // A polynomial of degree 2 has three coefficients, and a negative degree gives an empty
        // vector. The -7 filling makes coefficients that the fit leaves untouched recognisable in
        // the answer.
        std::vector<float> c(static_cast<std::size_t>(degree >= 0 ? degree + 1 : 0), -7.0f);
        Polynomial_Fit(c, x, y, n, degree);
        for (float v : c) Put(v);
    } else if (cmd == "echelon" || cmd == "tracked" || cmd == "diag") {
        int nr = 0, nc = 0;
        in >> nr >> nc;
        auto m = Read_Rows<int32_t>(in, nr, nc);
        if (cmd == "echelon") {
            Legacy_Integer_Echelon(m);
            Put_Rows(m);
        } else if (cmd == "tracked") {
            // The second matrix has as many rows and columns as m has rows. Both are passed to the
            // routine directly and printed as it leaves them.
            auto t = Read_Rows<int32_t>(in, nr, nr);
            Legacy_Integer_Echelon_Tracked(m, t);
            Put_Rows(m);
            Put_Rows(t);
        } else {
            // The shapes suit a product p m q: for a 2 by 3 matrix, p is 2 by 2, q is 3 by 3 and d
            // is 2 by 3.
            vtlo::Col_Matrix<int32_t> d(nr, nc), p(nr, nr), q(nc, nc);
            Legacy_Integer_Diagonal_Form(m, d, p, q);
            Put_Rows(d);
            Put_Rows(p);
            Put_Rows(q);
        }
    } else if (cmd == "j0" || cmd == "j1" || cmd == "erf") {
        float x = 0;
        in >> x;
        Put(cmd == "j0" ? Legacy_Bessel_J0(x) : cmd == "j1" ? Legacy_Bessel_J1(x) : Legacy_Erf(x));
    } else if (cmd == "jn") {
        int32_t n = 0;
        float x = 0;
        in >> n >> x;
        Put(Legacy_Bessel_Jn(n, x));
    } else if (cmd == "debye" || cmd == "debyen" || cmd == "series") {
        int32_t n = 0;
        double x = 0;
        in >> n >> x;
        if (cmd == "debye") {
            static double (*const f[4])(const double&) = {DEBYE1, DEBYE2, DEBYE3, DEBYE4};
            // k counts from 1 and the array from 0. The range test comes before the lookup, so a k
            // outside 1 to 4 prints -1 and no element beyond the table is used.
            Put(n >= 1 && n <= 4 ? f[n - 1](x) : -1.0);
        } else if (cmd == "debyen") {
            Put(DEBYEN(n, x));
        } else {
            Put(Legacy_Debye_Series(n, x));
        }
    } else if (cmd == "debyen_s") {
        int32_t n = 0;
        // The float x is the one difference from debyen, and it selects the single precision form
        // of DEBYEN.
        float x = 0;
        in >> n >> x;
        Put(DEBYEN(n, x));
    } else if (cmd == "fact") {
        int32_t n = 0;
        in >> n;
        // The largest factorial an int32_t can hold is 12! = 479001600; 13! = 6227020800 is
        // already too big, while the float and double forms reach further.
        Put(Legacy_Factorial_I(n));
        Put(Legacy_Factorial_R(n));
        Put(Legacy_Factorial_D(n));
    } else if (cmd == "tables") {
        for (const auto& a : Legacy_Debye_Chebyshev)
            for (double v : a) Put(v);
        for (double v : Legacy_Bernoulli_Numbers) Put(v);
    } else {
        std::cerr << "unknown command " << cmd << "\n";
        // The exit status tells the caller that the input was not understood. Answers already
        // printed are still flushed, but later lines are not read.
        std::exit(2);
    }
}

}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string cmd;
        in >> cmd;
        // Both the text and the module's error record outlive a command, so they are reset before
        // the next one runs; otherwise old results would be printed again.
        out.clear();
        Legacy_Clear_Math_Error();
        Command(cmd, in);
        // The flag and message are read here, after Command has returned, so they describe the
        // command just run. The temporary string lives until printf is done, which keeps its
        // c_str() valid.
        std::printf("%d|%s|%s\n", Legacy_Math_Error ? 1 : 0,
                    std::string(Legacy_Math_Error_Message.Trimmed()).c_str(), out.c_str());
    }
    return 0;
}
