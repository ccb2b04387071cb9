// Runs one of the symmetric, band, generalised, QZ or singular-value
// routines of the older eigen-solver module on arrays read from standard
// input, for the comparisons with numpy and scipy.
// Input: the command, then blocks "name count v1 .. vcount" (scalars are
// blocks of one). Output: one line per result, "name v1 v2 ..", matrices
// column by column.
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "legacy/eigen_real/vtlo_eispack_real.h"
#include "legacy/runtime/vtlo_colmajor.h"

using namespace vtlo_legacy;
using vtlo::Col_Matrix;
using Vec = std::vector<double>;

namespace {

// Input blocks by name. main fills the map completely before it looks at the command, so blocks
// may come in any order; a name given twice keeps its last values.
std::map<std::string, Vec> in;

// Returns a reference into the map, so callers that hand the array to a routine as working storage
// take a copy first. A missing name ends the program with status 2; optional blocks are therefore
// tested with in.count before they are asked for.
Vec& get(const std::string& k) {
    auto it = in.find(k);
    if (it == in.end()) {
        std::fprintf(stderr, "missing input %s\n", k.c_str());
        std::exit(2);
    }
    return it->second;
}
// Takes the first value of the block and drops any fraction. An empty block makes at(0) throw.
int I(const std::string& k) { return static_cast<int>(get(k).at(0)); }
double D(const std::string& k) { return get(k).at(0); }

// The block must hold exactly r * c values, column by column: for a 2 x 3 matrix the third value
// is element (1, 2).
Col_Matrix<double> M(const std::string& k, int r, int c) {
    Col_Matrix<double> a(r, c);
    const Vec& v = get(k);
    if (v.size() != a.size()) {
        std::fprintf(stderr, "input %s: %zu values, %zu wanted\n", k.c_str(), v.size(), a.size());
        std::exit(2);
    }
    for (std::size_t i = 0; i < v.size(); ++i) a.data()[i] = v[i];
    return a;
}

// 17 significant digits are enough to read back the same double, so the comparison loses nothing
// in the text.
void put(const char* name, const double* p, std::size_t len) {
    std::printf("%s", name);
    for (std::size_t i = 0; i < len; ++i) std::printf(" %.17g", p[i]);
    std::printf("\n");
}
void put(const char* name, const Vec& v) { put(name, v.data(), v.size()); }
void put(const char* name, const Col_Matrix<double>& a) { put(name, a.data(), a.size()); }
void put_ierr(int32_t ierr) { std::printf("ierr %d\n", ierr); }

}  // namespace

int main() {
    std::string cmd, name;
    if (!(std::cin >> cmd)) return 2;
    std::size_t count = 0;
    // Reading stops at the end of the input or at a name with no valid count. Values go through
    // stod, which also accepts "nan" and "inf"; if the input ends inside a block the token is
    // empty and stod throws.
    while (std::cin >> name >> count) {
        Vec v(count);
        for (auto& x : v) {
            std::string tok;
            std::cin >> tok;
            x = std::stod(tok);
        }
        in[name] = v;
    }
    // A value that stays in the output if a routine never sets ierr.
    int32_t ierr = -999;
    const int n = in.count("n") ? I("n") : 0;
    const std::size_t nn = n > 0 ? static_cast<std::size_t>(n) : 0;
    const bool matz = in.count("matz") && I("matz") != 0;
    // Results start at 7, so that elements a routine leaves alone can be recognised in the output.
    Vec w(nn, 7.0);
    if (cmd == "rs" || cmd == "rsm") {
        auto a = M("a", n, n);
        const int m = cmd == "rsm" ? I("m") : n;
        // A negative m gives z no columns, while the routine still receives m as it was given.
        Col_Matrix<double> z(n, m > 0 ? m : 0, 7.0);
        if (cmd == "rs")
            RS(n, a, w, matz, z, ierr);
        else
            RSM(n, a, w, m, z, ierr);
        put_ierr(ierr);
        put("w", w);
        put("z", z);
        put("a", a);
    } else if (cmd == "rsp" || cmd == "rspp") {
        // A plain copy with no length check here: the routine is told the actual length and n
        // separately.
        Vec a = get("a");
        const int m = cmd == "rspp" ? I("m") : n;
        Col_Matrix<double> z(n, m > 0 ? m : 0, 7.0);
        if (cmd == "rsp")
            RSP(n, static_cast<int32_t>(a.size()), a, w, matz, z, ierr);
        else
            RSPP(n, static_cast<int32_t>(a.size()), a, w, matz, z, m, I("type") != 0, ierr);
        put_ierr(ierr);
        put("w", w);
        put("z", z);
    } else if (cmd == "rst" || cmd == "rt") {
        Col_Matrix<double> z(n, n, 7.0);
        if (cmd == "rst") {
            // w carries the diagonal in and the eigenvalues out, so its length is that of block d,
            // not n.
            w = get("d");
            Vec e = get("e");
            RST(n, w, e, matz, z, ierr);
        } else {
            auto a = M("a", n, 3);
            RT(n, a, w, matz, z, ierr);
        }
        put_ierr(ierr);
        put("w", w);
        put("z", z);
    } else if (cmd == "rsb" || cmd == "band_to_tridiagonal") {
        const int mb = I("mb");
        auto a = M("a", n, mb);
        Col_Matrix<double> z(n, n, 7.0);
        if (cmd == "rsb") {
            RSB(n, mb, a, w, matz, z, ierr);
            put_ierr(ierr);
            put("w", w);
        } else {
            Vec e(nn), e2(nn);
            // The diagonal is returned in w, hence its name d in the output.
            BAND_TO_TRIDIAGONAL(n, mb, a, w, e, e2, matz, z);
            put("d", w);
            put("e", e);
            put("e2", e2);
            put("a", a);
        }
        put("z", z);
    } else if (cmd == "band_inverse_iteration") {
        const int mbw = I("mbw"), m = I("m");
        auto a = M("a", n, mbw);
        Vec ww = get("w");
        // A given z is passed in as it stands; without one the array starts at 7.
        auto z = in.count("z") ? M("z", n, m) : Col_Matrix<double>(n, m, 7.0);
        BAND_INVERSE_ITERATION(n, mbw, a, D("e21"), m, ww, z, ierr);
        put_ierr(ierr);
        put("z", z);
    } else if (cmd == "band_qr_eigenvalue") {
        // Repeated calls with the order reduced: the values found, in order.
        const int mb = I("mb");
        auto a = M("a", n, mb);
        double t = 0.0, r = 0.0;
        Vec found;
        // The loop tests ierr before its first call, so the starting -999 would skip it
        // altogether.
        ierr = 0;
        // For n = 3 the calls use k = 3, 2, 1. The matrix, t and r are declared outside the loop
        // because each call continues from what the previous one left in them. A failure ends the
        // loop, and the values found until then are still printed, unsorted.
        for (int k = n; k >= 1 && ierr == 0; --k) {
            BAND_QR_EIGENVALUE(n, k, mb, a, t, r, ierr);
            if (ierr == 0) found.push_back(t);
        }
        put_ierr(ierr);
        put("w", found);
    } else if (cmd == "reduc" || cmd == "reduc2") {
        auto a = M("a", n, n), b = M("b", n, n);
        Vec dl(nn, 7.0);
        if (cmd == "reduc")
            REDUC(n, a, b, dl, ierr);
        else
            REDUC2(n, a, b, dl, ierr);
        put_ierr(ierr);
        put("a", a);
        put("b", b);
        put("dl", dl);
    } else if (cmd == "rsg" || cmd == "rsgab" || cmd == "rsgba") {
        auto a = M("a", n, n), b = M("b", n, n);
        Col_Matrix<double> z(n, n, 7.0);
        if (cmd == "rsg")
            RSG(n, a, b, w, matz, z, ierr);
        else if (cmd == "rsgab")
            RSGAB(n, a, b, w, matz, z, ierr);
        else
            RSGBA(n, a, b, w, matz, z, ierr);
        put_ierr(ierr);
        put("w", w);
        put("z", z);
    } else if (cmd == "rgg" || cmd == "qzit") {
        auto a = M("a", n, n), b = M("b", n, n);
        Col_Matrix<double> z(n, n, 7.0);
        if (cmd == "rgg") {
            Vec alfr(nn, 7.0), alfi(nn, 7.0), beta(nn, 7.0);
            RGG(n, a, b, alfr, alfi, beta, matz, z, ierr);
            put("alfr", alfr);
            put("alfi", alfi);
            put("beta", beta);
        } else {
            // QZIT works on the pair as QZHES leaves it, and z is passed through both, so the
            // order is fixed.
            QZHES(n, a, b, matz, z);
            QZIT(n, a, b, D("eps1"), matz, z, ierr);
            put("a", a);
            put("b", b);
        }
        put_ierr(ierr);
        put("z", z);
    } else if (cmd == "svd") {
        const int m = I("m");
        auto a = M("a", m, n);
        Col_Matrix<double> u(m, n, 7.0), v(n, n, 7.0);
        // Unlike matz, the blocks matu and matv are required.
        SVD(m, n, a, w, I("matu") != 0, u, I("matv") != 0, v, ierr);
        put_ierr(ierr);
        put("w", w);
        put("u", u);
        put("v", v);
    } else if (cmd == "minfit") {
        const int m = I("m"), ip = I("ip");
        // MINFIT needs room for n rows even when m is smaller: m = 2 and n = 3 give nm = 3, with
        // row 3 starting at zero.
        const int nm = m > n ? m : n;
        auto a0 = M("a", m, n), b0 = M("b", m, ip);
        Col_Matrix<double> a(nm, n, 0.0), b(nm, ip, 0.0);
        // Copied by element because the column lengths differ: with m = 2 and nm = 3, the third
        // stored value is (1, 2) in a0 but (3, 1) in a.
        for (int j = 1; j <= n; ++j)
            for (int i = 1; i <= m; ++i) a(i, j) = a0(i, j);
        for (int j = 1; j <= ip; ++j)
            for (int i = 1; i <= m; ++i) b(i, j) = b0(i, j);
        MINFIT(nm, m, n, a, w, ip, b, ierr);
        put_ierr(ierr);
        put("w", w);
        put("a", a);
        put("b", b);
    } else {
        std::fprintf(stderr, "unknown command %s\n", cmd.c_str());
        return 2;
    }
    // A nonzero ierr is a result like the others and does not change the exit status.
    return 0;
}
