// Runs one routine of the eigen-solver module on a matrix read from
// standard input and prints its results, for the comparisons with numpy and
// scipy. Input: a command word, the order n, the command's switches, then
// the arrays, each column by column. Output: one line per result, its name
// then its values ("ierr 0", "wr ...", "zr ..." column by column).
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "legacy/eigen_complex/vtlo_eispack.h"
#include "legacy/runtime/vtlo_colmajor.h"

using namespace vtlo_legacy;
using vtlo::Col_Matrix;

namespace {

std::vector<double> Read(std::size_t count) {
    std::vector<double> v(count);
    for (auto& x : v) {
        std::string tok;
        std::cin >> tok;
        x = std::stod(tok);
    }
    return v;
}

Col_Matrix<double> Read_Mat(int rows, int cols) {
    Col_Matrix<double> a(rows, cols);
    const auto v = Read(static_cast<std::size_t>(rows) * cols);
    for (std::size_t k = 0; k < v.size(); ++k) a.data()[k] = v[k];
    return a;
}

void Print(const char* name, const double* p, std::size_t count) {
    std::printf("%s", name);
    for (std::size_t k = 0; k < count; ++k) std::printf(" %.17g", p[k]);
    std::printf("\n");
}
void Print(const char* name, const std::vector<double>& v) { Print(name, v.data(), v.size()); }
void Print(const char* name, const Col_Matrix<double>& a) { Print(name, a.data(), a.size()); }

}  // namespace

int main() {
    std::string cmd;
    int n = 0;
    if (!(std::cin >> cmd >> n)) return 2;
    int32_t ierr = -999;
    const std::size_t nn = n > 0 ? static_cast<std::size_t>(n) : 0;
    if (cmd == "cg_lr" || cmd == "cg_qr" || cmd == "comlr" || cmd == "comqr") {
        int matz = 0;
        std::cin >> matz;
        auto ar = Read_Mat(n, n), ai = Read_Mat(n, n);
        std::vector<double> wr(nn), wi(nn);
        Col_Matrix<double> zr(n, n, 7.0), zi(n, n, 7.0);
        if (cmd == "cg_lr") CG_LR(n, ar, ai, wr, wi, matz != 0, zr, zi, ierr);
        if (cmd == "cg_qr") CG_QR(n, ar, ai, wr, wi, matz != 0, zr, zi, ierr);
        if (cmd == "comlr" || cmd == "comqr") {
            // A Hessenberg matrix that came from no reduction: no multipliers,
            // no interchanges, no reflections.
            std::vector<int32_t> inter(nn);
            for (int i = 1; i <= n; ++i) inter[i - 1] = i;
            std::vector<double> ortr(nn, 0.0), orti(nn, 0.0);
            if (cmd == "comlr") {
                if (matz) COMLR2(n, 1, n, inter, ar, ai, wr, wi, zr, zi, ierr);
                else COMLR(n, 1, n, ar, ai, wr, wi, ierr);
            } else {
                if (matz) COMQR2(n, 1, n, ortr, orti, ar, ai, wr, wi, zr, zi, ierr);
                else COMQR(n, 1, n, ar, ai, wr, wi, ierr);
            }
        }
        std::printf("ierr %d\n", ierr);
        Print("wr", wr);
        Print("wi", wi);
        Print("zr", zr);
        Print("zi", zi);
    } else if (cmd == "ch" || cmd == "ch3") {
        int matz = 0;
        std::cin >> matz;
        std::vector<double> w(nn);
        Col_Matrix<double> zr(n, n, 7.0), zi(n, n, 7.0);
        if (cmd == "ch") {
            auto ar = Read_Mat(n, n), ai = Read_Mat(n, n);
            CH(n, ar, ai, w, matz != 0, zr, zi, ierr);
        } else {
            auto a = Read_Mat(n, n);
            CH3(n, a, w, matz != 0, zr, zi, ierr);
        }
        std::printf("ierr %d\n", ierr);
        Print("w", w);
        Print("zr", zr);
        Print("zi", zi);
    } else if (cmd == "tql2" || cmd == "tqlrat") {
        // d, then e (or e2) with position 1 ignored, then for tql2 the
        // starting z.
        auto d = Read(nn), e = Read(nn);
        if (cmd == "tql2") {
            auto z = Read_Mat(n, n);
            TQL2(n, d, e, z, ierr);
            std::printf("ierr %d\n", ierr);
            Print("d", d);
            Print("z", z);
        } else {
            TQLRAT(n, d, e, ierr);
            std::printf("ierr %d\n", ierr);
            Print("d", d);
        }
    } else if (cmd == "htridi" || cmd == "htrid3") {
        // The reduction, then the back transformation of m vectors of the
        // tridiagonal matrix given after the matrix.
        int m = 0;
        std::cin >> m;
        std::vector<double> d(nn), e(nn), e2(nn);
        Col_Matrix<double> tau(2, n);
        Col_Matrix<double> ar, ai, a;
        if (cmd == "htridi") {
            ar = Read_Mat(n, n);
            ai = Read_Mat(n, n);
            HTRIDI(n, ar, ai, d, e, e2, tau);
        } else {
            a = Read_Mat(n, n);
            HTRID3(n, a, d, e, e2, tau);
        }
        auto zr = Read_Mat(n, m);
        Col_Matrix<double> zi(n, m);
        if (cmd == "htridi") HTRIBK(n, ar, ai, tau, m, zr, zi);
        else HTRIB3(n, a, tau, m, zr, zi);
        Print("d", d);
        Print("e", e);
        Print("e2", e2);
        Print("zr", zr);
        Print("zi", zi);
    } else if (cmd == "cinvit") {
        // A Hessenberg matrix, then the selection (0 or 1 per eigenvalue);
        // the eigenvalues come from COMQR on a copy.
        int mm = 0;
        std::cin >> mm;
        auto ar = Read_Mat(n, n), ai = Read_Mat(n, n);
        const auto sel_in = Read(nn);
        std::unique_ptr<bool[]> sel(new bool[nn]());
        for (std::size_t k = 0; k < nn; ++k) sel[k] = sel_in[k] != 0.0;
        auto hr = ar, hi = ai;
        std::vector<double> wr(nn), wi(nn);
        int32_t qerr = 0;
        COMQR(n, 1, n, hr, hi, wr, wi, qerr);
        Print("w0r", wr);
        Print("w0i", wi);
        Col_Matrix<double> zr(n, mm, 7.0), zi(n, mm, 7.0);
        int32_t m = -1;
        CINVIT(n, ar, ai, wr, wi, Eis_Sel(sel.get(), n), mm, m, zr, zi, ierr);
        std::printf("ierr %d\n", ierr);
        std::printf("m %d\n", m);
        Print("wr", wr);
        Print("zr", zr);
        Print("zi", zi);
    } else {
        std::fprintf(stderr, "unknown command %s\n", cmd.c_str());
        return 2;
    }
    return 0;
}
