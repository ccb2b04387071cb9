// The older eigen-solvers' real and complex general drivers (RG_ELM,
// RG_ORT, RGG, CG_LR, CG_QR, with and without vectors) and the steps under
// them that take any values (HQR2, COMLR2, COMQR2 on the input's Hessenberg
// part; INVIT and CINVIT for values found there; QZHES to QZVEC) on small
// matrices of arbitrary doubles: NaN, infinities, denormals and the largest
// numbers included. Byte 1 gives the order (1 to 6), byte 2 which calls run;
// the rest are the elements, eight bytes each (little-endian doubles, zero
// where the input ends). A driver must refuse a matrix holding a value that
// is not finite, with its code and with no output written, and must not
// refuse a finite one; every call must stay inside its arrays.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "legacy/eigen_real/vtlo_eispack_real.h"
#include "legacy/runtime/vtlo_colmajor.h"

using namespace vtlo_legacy;
using vtlo::Col_Matrix;

namespace {

struct Input {
    const uint8_t* data;
    size_t size, at = 2;
    double next() {
        double v = 0.0;
        if (at + 8 <= size) std::memcpy(&v, data + at, 8);
        at += 8;
        return v;
    }
};

bool Finite(const Col_Matrix<double>& a) {
    for (std::size_t k = 0; k < a.size(); ++k)
        if (!std::isfinite(a.data()[k])) return false;
    return true;
}

bool Untouched(const Col_Matrix<double>& a) {
    for (std::size_t k = 0; k < a.size(); ++k)
        if (std::memcmp(&a.data()[k], "\0\0\0\0\0\0\x1c\x40", 8) != 0) return false;  // 7.0
    return true;
}

// A driver's outcome against its input: refusal exactly for input that is
// not finite, and then no output written.
void Check(bool finite, int32_t ierr, std::initializer_list<const Col_Matrix<double>*> outputs) {
    if (finite == (ierr == Eispack_Nonfinite_Error)) std::abort();
    if (!finite)
        for (const auto* o : outputs)
            if (!Untouched(*o)) std::abort();
}

Col_Matrix<double> Hessenberg(const Col_Matrix<double>& a) {
    Col_Matrix<double> h = a;
    for (int j = 1; j <= h.cols(); ++j)
        for (int i = j + 2; i <= h.rows(); ++i) h(i, j) = 0.0;
    return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int n = 1 + data[0] % 6;
    const unsigned which = data[1];
    Input in{data, size};
    Col_Matrix<double> a(n, n), b(n, n), ai(n, n);
    for (auto* m : {&a, &ai, &b})
        for (std::size_t k = 0; k < m->size(); ++k) m->data()[k] = in.next();
    const bool finite_a = Finite(a), finite_c = finite_a && Finite(ai), finite_ab = finite_a && Finite(b);
    const bool matz = (which & 1) != 0;
    const std::size_t nn = static_cast<std::size_t>(n);
    Legacy_Eispack_Error = false;

    // The real general drivers.
    for (int ort = 0; ort < 2; ++ort) {
        Col_Matrix<double> w = a, wr(n, 1, 7.0), wi(n, 1, 7.0), z(n, n, 7.0);
        int32_t ierr = 0;
        if (ort)
            RG_ORT(n, w, wr.col(1), wi.col(1), matz, z, ierr);
        else
            RG_ELM(n, w, wr.col(1), wi.col(1), matz, z, ierr);
        Check(finite_a, ierr, {&wr, &wi, &z});
    }
    // The complex general drivers.
    for (int qr = 0; qr < 2; ++qr) {
        Col_Matrix<double> r = a, i = ai, wr(n, 1, 7.0), wi(n, 1, 7.0), zr(n, n, 7.0), zi(n, n, 7.0);
        int32_t ierr = 0;
        if (qr)
            CG_QR(n, r, i, wr.col(1), wi.col(1), matz, zr, zi, ierr);
        else
            CG_LR(n, r, i, wr.col(1), wi.col(1), matz, zr, zi, ierr);
        Check(finite_c, ierr, {&wr, &wi, &zr, &zi});
    }
    // The generalised real driver.
    {
        Col_Matrix<double> p = a, q = b, alfr(n, 1, 7.0), alfi(n, 1, 7.0), beta(n, 1, 7.0), z(n, n, 7.0);
        int32_t ierr = 0;
        RGG(n, p, q, alfr.col(1), alfi.col(1), beta.col(1), matz, z, ierr);
        Check(finite_ab, ierr, {&alfr, &alfi, &beta, &z});
    }
    if ((which & 2) == 0) return 0;
    // The steps, which take NaN and infinities as they come.
    std::vector<double> wr(nn), wi(nn);
    {
        Col_Matrix<double> h = Hessenberg(a), z(n, n);
        for (int k = 1; k <= n; ++k) z(k, k) = 1.0;
        int32_t ierr = 0;
        HQR2(n, 1, n, h, wr, wi, z, ierr);
        Col_Matrix<double> h2 = Hessenberg(a), zz(n, n);
        std::unique_ptr<bool[]> sel(new bool[nn]);
        for (std::size_t k = 0; k < nn; ++k) sel[k] = (which >> (2 + k % 6)) & 1;
        int32_t m = 0;
        Col_Matrix<double> hv = Hessenberg(a);
        HQR(n, 1, n, hv, wr, wi, ierr);
        INVIT(n, h2, wr, wi, vtlo::Vec_View<bool>(sel.get(), n), n, m, zz, ierr);
    }
    {
        std::vector<int32_t> inter(nn);
        for (int k = 1; k <= n; ++k) inter[k - 1] = k;
        std::vector<double> ortr(nn, 0.0), orti(nn, 0.0);
        for (int qr = 0; qr < 2; ++qr) {
            Col_Matrix<double> hr = Hessenberg(a), hi = Hessenberg(ai), zr(n, n), zi(n, n);
            int32_t ierr = 0;
            if (qr)
                COMQR2(n, 1, n, ortr, orti, hr, hi, wr, wi, zr, zi, ierr);
            else
                COMLR2(n, 1, n, inter, hr, hi, wr, wi, zr, zi, ierr);
        }
        Col_Matrix<double> hr = Hessenberg(a), hi = Hessenberg(ai), vr(n, n), vi(n, n);
        std::unique_ptr<bool[]> sel(new bool[nn]);
        for (std::size_t k = 0; k < nn; ++k) sel[k] = (which >> (2 + k % 6)) & 1;
        int32_t m = 0, ierr = 0;
        CINVIT(n, hr, hi, wr, wi, vtlo::Vec_View<const bool>(sel.get(), n), n, m, vr, vi, ierr);
    }
    {
        Col_Matrix<double> p = a, q = b, z(n, n);
        std::vector<double> alfr(nn), alfi(nn), beta(nn);
        int32_t ierr = 0;
        QZHES(n, p, q, true, z);
        QZIT(n, p, q, 0.0, true, z, ierr);
        QZVAL(n, p, q, alfr, alfi, beta, true, z);
        QZVEC(n, p, q, alfr, alfi, beta, z);
    }
    return 0;
}
