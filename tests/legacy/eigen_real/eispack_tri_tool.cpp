// Runs the symmetric tridiagonal toolkit of the older eigen-solver module on
// data read from standard input, for the comparisons with numpy and scipy.
// "tred1"/"tred2"/"tred3" n, then the symmetric matrix column by column:
// prints the tridiagonal d, e (and e2), then "ierr", "w" and "z" from IMTQL2
// on it with the vectors carried back (TRBAK1, TRED2's z, TRBAK3).
// "imtql1"/"imtql2"/"imtqlv"/"tql1" n, then d and e (e(1) ignored) and for
// imtqlv e2: prints "ierr", "w" (ascending), "z", "ind", "e2", "d", "e".
// "sturm" n, then p, q, k, then d, e, e2 and k shifts: prints "count" with
// STURM_COUNT over rows p..q at each shift.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "legacy/eigen_real/vtlo_eispack_real.h"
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
void Print(const char* name, const double* p, std::size_t k) {
    std::printf("%s", name);
    for (std::size_t i = 0; i < k; ++i) std::printf(" %.17g", p[i]);
    std::printf("\n");
}
void Print(const char* name, const std::vector<double>& v) { Print(name, v.data(), v.size()); }
}  // namespace

int main() {
    std::string cmd;
    int n = 0;
    if (!(std::cin >> cmd >> n) || n < 1) return 2;
    const std::size_t nn = static_cast<std::size_t>(n);
    std::vector<double> d(nn), e(nn), e2(nn);
    Col_Matrix<double> z(n, n);
    int32_t ierr = -999;
    if (cmd.rfind("tred", 0) == 0) {
        Col_Matrix<double> a(n, n);
        const auto v = Read(nn * nn);
        for (std::size_t k = 0; k < v.size(); ++k) a.data()[k] = v[k];
        std::vector<double> packed;
        if (cmd == "tred1") TRED1(n, a, d, e, e2);
        if (cmd == "tred2") TRED2(n, a, d, e, z);
        if (cmd == "tred3") {
            for (int i = 1; i <= n; ++i)
                for (int j = 1; j <= i; ++j) packed.push_back(a(i, j));
            TRED3(n, static_cast<int32_t>(packed.size()), packed, d, e, e2);
        }
        Print("d", d);
        Print("e", e);
        Print("e2", e2);
        std::vector<double> w = d, ee = e;
        if (cmd != "tred2")
            for (int i = 1; i <= n; ++i) z(i, i) = 1.0;
        IMTQL2(n, w, ee, z, ierr);
        if (cmd == "tred1") TRBAK1(n, a, e, n, z);
        if (cmd == "tred3") TRBAK3(n, static_cast<int32_t>(packed.size()), packed, n, z);
        std::printf("ierr %d\n", ierr);
        Print("w", w);
        Print("z", z.data(), z.size());
        return 0;
    }
    if (cmd == "tridib" || cmd == "tsturm") {
        // tridib: m11 m; tsturm: mm lb ub; then d, e, e2. TRIDIB's values go
        // on to TINVIT for their vectors.
        int a1 = 0, a2 = 0;
        double lb = 0, ub = 0;
        if (cmd == "tridib") std::cin >> a1 >> a2;
        else std::cin >> a1 >> lb >> ub;
        d = Read(nn);
        e = Read(nn);
        e2 = Read(nn);
        double eps1 = 0.0;
        const int cols = cmd == "tridib" ? a2 : a1;
        std::vector<double> w(static_cast<std::size_t>(cols > 0 ? cols : 0));
        std::vector<int32_t> ind(w.size());
        Col_Matrix<double> zz(n, cols, 7.0);
        int32_t m = 0;
        if (cmd == "tridib") {
            // the same interval once more through TRIDIAGONAL_BISECTION
            std::vector<double> d0 = d, e0 = e, e20 = e2;
            TRIDIB(n, eps1, d, e, e2, lb, ub, a1, a2, w, ind, ierr);
            std::vector<double> wb(nn);
            std::vector<int32_t> ib(nn);
            int32_t mb = -1, berr = -1;
            double eb = 0.0;
            TRIDIAGONAL_BISECTION(n, eb, d0, e0, e20, lb, ub, n, mb, wb, ib, berr);
            std::printf("berr %d\nmb %d\n", berr, mb);
            Print("wb", wb.data(), static_cast<std::size_t>(mb > 0 ? mb : 0));
            std::printf("indb");
            for (int32_t k = 0; k < mb; ++k) std::printf(" %d", ib[k]);
            std::printf("\n");
            m = a2;
            int32_t verr = -1;
            if (ierr == 0) TINVIT(n, d, e, e2, m, w, ind, zz, verr);
            std::printf("verr %d\n", verr);
        } else {
            TSTURM(n, eps1, d, e, e2, lb, ub, a1, m, w, zz, ierr);
        }
        std::printf("ierr %d\n", ierr);
        std::printf("m %d\n", m);
        std::printf("eps1 %.17g\nlb %.17g\nub %.17g\n", eps1, lb, ub);
        Print("w", w);
        Print("z", zz.data(), zz.size());
        Print("e2", e2);
        std::printf("ind");
        for (int32_t k : ind) std::printf(" %d", k);
        std::printf("\n");
        return 0;
    }
    if (cmd == "sturm") {
        int p = 0, q = 0, k = 0;
        if (!(std::cin >> p >> q >> k) || k < 0) return 2;
        d = Read(nn);
        e = Read(nn);
        e2 = Read(nn);
        const std::vector<double> x = Read(static_cast<std::size_t>(k));
        std::vector<double> count;
        for (double shift : x) count.push_back(STURM_COUNT(d, e, e2, n, p, q, shift));
        Print("count", count);
        return 0;
    }
    if (cmd == "ratqr") {
        // type (0 or 1), idef, m, then d, e, e2.
        int type = 1, idef = 0, m = 1;
        std::cin >> type >> idef >> m;
        d = Read(nn);
        e = Read(nn);
        e2 = Read(nn);
        std::vector<double> w(nn), bd(nn);
        std::vector<int32_t> ind(nn);
        double eps1 = 0.0;
        RATQR(n, eps1, d, e, e2, m, w, ind, bd, type != 0, idef, ierr);
        Col_Matrix<double> zz(n, m);
        int32_t verr = -1;
        TINVIT(n, d, e, e2, m, w, ind, zz, verr);
        std::printf("verr %d\n", verr);
        Print("z", zz.data(), zz.size());
        std::printf("ierr %d\n", ierr);
        std::printf("eps1 %.17g\n", eps1);
        Print("w", w);
        Print("bd", bd);
        Print("e2", e2);
        std::printf("ind");
        for (int32_t k : ind) std::printf(" %d", k);
        std::printf("\n");
        return 0;
    }
    if (cmd == "figi" || cmd == "figi2") {
        // t (n x 3) column by column: symmetrise, then IMTQL2 on the result
        // with z from FIGI2 (or the identity), so z holds vectors of t.
        Col_Matrix<double> t(n, 3);
        const auto v = Read(nn * 3);
        for (std::size_t k = 0; k < v.size(); ++k) t.data()[k] = v[k];
        if (cmd == "figi") {
            FIGI(n, t, d, e, e2, ierr);
            for (int i = 1; i <= n; ++i) z(i, i) = 1.0;
        } else {
            FIGI2(n, t, d, e, z, ierr);
        }
        std::printf("ierr %d\n", ierr);
        Print("d", d);
        Print("e", e);
        Print("e2", e2);
        std::vector<double> w = d, ee = e;
        int32_t qerr = -1;
        IMTQL2(n, w, ee, z, qerr);
        std::printf("qerr %d\n", qerr);
        Print("w", w);
        Print("z", z.data(), z.size());
        return 0;
    }
    d = Read(nn);
    e = Read(nn);
    if (cmd == "imtqlv") e2 = Read(nn);
    std::vector<double> w(nn);
    std::vector<int32_t> ind(nn, 0);
    if (cmd == "imtql1" || cmd == "tql1") {
        if (cmd == "imtql1") IMTQL1(n, d, e, ierr);
        else TQL1(n, d, e, ierr);
        w = d;
    } else if (cmd == "imtql2") {
        for (int i = 1; i <= n; ++i) z(i, i) = 1.0;
        IMTQL2(n, d, e, z, ierr);
        w = d;
    } else if (cmd == "imtqlv") {
        IMTQLV(n, d, e, e2, w, ind, ierr);
    } else {
        return 2;
    }
    std::printf("ierr %d\n", ierr);
    Print("w", w);
    Print("z", z.data(), z.size());
    std::printf("ind");
    for (int32_t k : ind) std::printf(" %d", k);
    std::printf("\n");
    Print("e2", e2);
    Print("d", d);
    Print("e", e);
    return 0;
}
