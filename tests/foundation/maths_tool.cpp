// Drives the numerical routines of vtlo_maths.h for the Python comparisons.
// Reads one command a line from standard input and writes one line of
// results for each:  <ierr>|<msg>|<values...>
//
//   inv_r n a(1,1) a(1,2) ... (row-major)      -> n*n inverse (Inverse_Matrix)
//   inv_i n ...                                 -> integer form
//   inv_c n re im re im ...                     -> complex form, re im pairs
//   inv3s a(1,1) ... a(3,3)                     -> Inverse_Matrix3_Scaled
//   det_r n ... / det_i n ... / det_c n ...     -> DETERMINANT_x
//   eig_s n ...    -> n eigenvalues then the n x n eigenvectors (row-major)
//   eig_h n re im ...  -> the same, eigenvectors as re im pairs
//   sist w(1,1) ... w(3,3) t1 t2 t3            -> ts(3) tv(3) ip(3) (RESOLV_SIST_3x3)
//   sort_r n v... / sort_i n v...               -> positions
//   locate n xx... m x...  / locate_i ...       -> positions
//   spline2 n x... y...                         -> second derivatives
//   spline2s n x... y... yp1 ypn                -> with given slopes ("inf" allowed)
//   splint n x... y... y2... m xq...            -> Spline_Interpolate at each xq
//   spline1 n x... y...                         -> Spline_First_Derivatives
//   linint n xx... yy... m xq...                -> Linear_Interpolate at each xq
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_maths.h"

using namespace vtlo;
using cf = std::complex<float>;

namespace {

struct Reader {
    std::istringstream in;
    bool ok = true;
    explicit Reader(const std::string& s) : in(s) {}
    float f() {
        std::string t;
        if (!(in >> t)) {
            ok = false;
            return 0;
        }
        return std::strtof(t.c_str(), nullptr);
    }
    int i() {
        long v = 0;
        if (!(in >> v)) ok = false;
        return static_cast<int>(v);
    }
    std::vector<float> fv(int n) {
        std::vector<float> v(n > 0 ? n : 0);
        for (auto& x : v) x = f();
        return v;
    }
};

std::string out;

void put(float v) {
    char b[32];
    std::snprintf(b, sizeof b, " %.9g", static_cast<double>(v));
    out += b;
}
void put(int32_t v) { out += " " + std::to_string(v); }
void put(cf v) {
    put(v.real());
    put(v.imag());
}
template <class T>
void put(const Matrix<T>& m) {
    for (int i = 1; i <= m.rows(); ++i)
        for (int j = 1; j <= m.cols(); ++j) put(m(i, j));
}
template <class T>
void put(const std::vector<T>& v) {
    for (const T& x : v) put(x);
}

Matrix<float> read_mat(Reader& r, int n) {
    Matrix<float> a(n, n);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) a(i, j) = r.f();
    return a;
}

Matrix<cf> read_cmat(Reader& r, int n) {
    Matrix<cf> a(n, n);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) {
            const float re = r.f();
            a(i, j) = cf(re, r.f());
        }
    return a;
}

void run(const std::string& cmd, Reader& r) {
    if (cmd == "inv_r") {
        const int n = r.i();
        put(Inverse_Matrix(read_mat(r, n)));
    } else if (cmd == "inv_i") {
        const int n = r.i();
        Matrix<int32_t> a(n, n);
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j) a(i, j) = r.i();
        put(Inverse_Matrix(a));
    } else if (cmd == "inv_c") {
        const int n = r.i();
        put(Inverse_Matrix(read_cmat(r, n)));
    } else if (cmd == "inv3s") {
        const Matrix<float> a = read_mat(r, 3);
        Matrix<float> b(3, 3);
        Inverse_Matrix3_Scaled(a, b);
        put(b);
    } else if (cmd == "det_r") {
        const int n = r.i();
        put(DETERMINANT_R(read_mat(r, n), n));
    } else if (cmd == "det_i") {
        const int n = r.i();
        Matrix<int32_t> a(n, n);
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j) a(i, j) = r.i();
        put(DETERMINANT_I(a, n));
    } else if (cmd == "det_c") {
        const int n = r.i();
        put(DETERMINANT_C(read_cmat(r, n), n));
    } else if (cmd == "eig_s") {
        const int n = r.i();
        std::vector<float> ev(n);
        Matrix<float> v(n, n);
        DIAGONALIZE_SYMM(read_mat(r, n), n, ev, v);
        put(ev);
        put(v);
    } else if (cmd == "eig_h") {
        const int n = r.i();
        std::vector<float> ev(n);
        Matrix<cf> v(n, n);
        DIAGONALIZE_HERM(read_cmat(r, n), n, ev, v);
        put(ev);
        put(v);
    } else if (cmd == "sist") {
        Matrix<int32_t> w(3, 3);
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) w(i, j) = r.i();
        const std::vector<float> t = r.fv(3);
        std::vector<float> ts(3), tv(3);
        std::vector<int32_t> ip(3);
        RESOLV_SIST_3x3(w, t, ts, tv, ip);
        put(ts);
        put(tv);
        put(ip);
    } else if (cmd == "sort_r") {
        const int n = r.i();
        put(SORT_R(r.fv(n), n));
    } else if (cmd == "sort_i") {
        const int n = r.i();
        std::vector<int32_t> a(n > 0 ? n : 0);
        for (auto& x : a) x = r.i();
        put(SORT_I(a, n));
    } else if (cmd == "locate") {
        const std::vector<float> xx = r.fv(r.i());
        for (const float x : r.fv(r.i())) put(Locate(xx, x));
    } else if (cmd == "locate_i") {
        std::vector<int32_t> xx(r.i());
        for (auto& x : xx) x = r.i();
        const int m = r.i();
        for (int k = 0; k < m; ++k) put(Locate_I(xx, r.i()));
    } else if (cmd == "spline2" || cmd == "spline1" || cmd == "spline2s") {
        const int n = r.i();
        const std::vector<float> x = r.fv(n), y = r.fv(n);
        if (cmd == "spline2") {
            put(Spline_Second_Derivatives(x, y, n));
        } else if (cmd == "spline1") {
            put(Spline_First_Derivatives(x, y, n));
        } else {
            const float yp1 = r.f();
            put(Spline_Second_Derivatives_Slopes(x, y, n, yp1, r.f()));
        }
    } else if (cmd == "splint") {
        const int n = r.i();
        const std::vector<float> x = r.fv(n), y = r.fv(n), y2 = r.fv(n);
        for (const float q : r.fv(r.i())) put(Spline_Interpolate(q, x, y, y2, n));
    } else if (cmd == "linint") {
        const int n = r.i();
        const std::vector<float> x = r.fv(n), y = r.fv(n);
        for (const float q : r.fv(r.i())) put(Linear_Interpolate(q, x, y));
    } else {
        r.ok = false;
    }
}

}  // namespace

int main() {
    std::ios::sync_with_stdio(false);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.empty()) continue;
        Reader r(line);
        std::string cmd;
        r.in >> cmd;
        Clear_Error();
        out.clear();
        run(cmd, r);
        if (!r.ok) {
            std::cerr << "maths_tool: bad command line: " << line.substr(0, 80) << "\n";
            return 2;
        }
        std::cout << Lib_Error.ierr << "|" << Lib_Error.msg << "|" << out << "\n";
    }
    return 0;
}
