// Runs a real general eigen-solver of the older eigen-solver module on a
// matrix read from standard input and prints its results, for the
// comparisons with numpy. Input: "rg_elm" or "rg_ort" or "hqr" (on a
// Hessenberg matrix, z starting as the identity), the order n, matz (0 or
// 1), then the matrix column by column. Output: "ierr", "wr", "wi" and "z"
// lines (z column by column).
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "legacy/eigen_real/vtlo_eispack_real.h"
#include "legacy/runtime/vtlo_colmajor.h"

using namespace vtlo_legacy;

int main() {
    std::string cmd;
    int n = 0, matz = 0;
    if (!(std::cin >> cmd >> n >> matz) || n < 0) return 2;
    vtlo::Col_Matrix<double> a(n, n), z(n, n, 7.0);
    for (std::size_t k = 0; k < a.size(); ++k) {
        std::string tok;
        std::cin >> tok;
        a.data()[k] = std::stod(tok);
    }
    const std::size_t nn = static_cast<std::size_t>(n);
    std::vector<double> wr(nn), wi(nn);
    int32_t ierr = -999;
    if (cmd == "rg_elm") {
        RG_ELM(n, a, wr, wi, matz != 0, z, ierr);
    } else if (cmd == "rg_ort") {
        RG_ORT(n, a, wr, wi, matz != 0, z, ierr);
    } else if (cmd == "hqr") {
        if (matz) {
            for (int j = 1; j <= n; ++j)
                for (int i = 1; i <= n; ++i) z(i, j) = i == j ? 1.0 : 0.0;
            HQR2(n, 1, n, a, wr, wi, z, ierr);
        } else {
            HQR(n, 1, n, a, wr, wi, ierr);
        }
    } else if (cmd == "invit") {
        // HQR for the values, then INVIT for those whose position is listed
        // after the matrix (count, then positions); matz is mm.
        vtlo::Col_Matrix<double> h = a;
        HQR(n, 1, n, h, wr, wi, ierr);
        int count = 0;
        std::cin >> count;
        std::unique_ptr<bool[]> sel(new bool[nn + 1]());
        for (int c = 0; c < count; ++c) {
            int k = 0;
            std::cin >> k;
            if (k >= 1 && k <= n) sel[k - 1] = true;
        }
        vtlo::Col_Matrix<double> zz(n, matz, 7.0);
        int32_t m = -1;
        INVIT(n, a, wr, wi, vtlo::Vec_View<bool>(sel.get(), n), matz, m, zz, ierr);
        z = vtlo::Col_Matrix<double>(n, n, 7.0);
        for (int j = 1; j <= matz && j <= n; ++j)
            for (int i = 1; i <= n; ++i) z(i, j) = zz(i, j);
        std::printf("m %d\n", m);
        std::printf("sel");
        for (int k = 0; k < n; ++k) std::printf(" %d", sel[k] ? 1 : 0);
        std::printf("\n");
    } else {
        std::fprintf(stderr, "unknown command %s\n", cmd.c_str());
        return 2;
    }
    std::printf("ierr %d\n", ierr);
    for (const auto* v : {&wr, &wi}) {
        std::printf(v == &wr ? "wr" : "wi");
        for (double x : *v) std::printf(" %.17g", x);
        std::printf("\n");
    }
    std::printf("z");
    for (std::size_t k = 0; k < z.size(); ++k) std::printf(" %.17g", z.data()[k]);
    std::printf("\n");
    return 0;
}
