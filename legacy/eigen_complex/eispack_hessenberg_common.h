// Pieces shared by the complex LR and QR routines (internal to
// VTLO_EISPACK): the size |re| + |im|, the shift of one iteration and the
// back substitution that turns the triangular form into eigenvectors.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "legacy/eigen_complex/eispack_internal.h"

namespace vtlo_legacy::eispack_detail {

inline double Size1(double re, double im) { return std::fabs(re) + std::fabs(im); }

// The shift s = (sr, si) from the trailing 2 x 2 block: h(en,en) less
// x/(y + q), q the square root of y^2 + x, with x = h(enm1,en)*(xr2, xi2)
// (the subdiagonal element) and y = (h(enm1,enm1) - h(en,en))/2.
inline void Wilkinson_Shift(const Eis_Mat& hr, const Eis_Mat& hi, int32_t en, double subr, double subi, double& sr,
                            double& si) {
    const int32_t enm1 = en - 1;
    sr = hr(en, en);
    si = hi(en, en);
    const double xr = hr(enm1, en) * subr - hi(enm1, en) * subi;
    const double xi = hr(enm1, en) * subi + hi(enm1, en) * subr;
    if (xr == 0.0 && xi == 0.0) return;
    const double yr = (hr(enm1, enm1) - sr) / 2.0;
    const double yi = (hi(enm1, enm1) - si) / 2.0;
    double qr = std::numeric_limits<double>::quiet_NaN(), qi = qr;
    Csqrt(yr * yr + xr - yi * yi, 2.0 * yr * yi + xi, qr, qi);
    if (yr * qr + yi * qi < 0.0) {
        qr = -qr;
        qi = -qi;
    }
    double cr, ci;
    Cdiv(xr, xi, yr + qr, yi + qi, cr, ci);
    sr -= cr;
    si -= ci;
}

// 0.01^k times norm for the first k at which it no longer changes norm
// (bounded: it underflows long before 400 steps).
inline double Tiny_Against(double norm) {
    double yr = norm;
    for (int32_t k = 0; k < 400; ++k) {
        yr = 0.01 * yr;
        if (!(norm + yr > norm)) break;
    }
    return yr;
}

// Back substitution on the triangular form for en = n..2, then the rows of
// isolated roots and the product with the accumulated transformations. The
// caller has found norm > 0 and n > 1. A row of an isolated root copies its
// row of the triangular vectors from the diagonal on: the diagonal element
// is 1, or what the overflow control divided it to, and the rest of the
// column was divided with it (a row that kept the identity's 1 there made,
// for a Jordan block, a vector along the wrong axis). Element (1,1) is the
// one exception: the LR form leaves the norm there, so row 1 of that form
// keeps its 1. For the same reason the LR form's product starts at column
// low + 1 when low = 1, and at column low, as the QR form's does, otherwise.
inline void Triangular_Vectors(int32_t n, int32_t low, int32_t igh, Eis_Mat& hr, Eis_Mat& hi, const Eis_Vec& wr,
                               const Eis_Vec& wi, Eis_Mat& zr, Eis_Mat& zi, double norm, bool qr_form) {
    for (int32_t en = n; en >= 2; --en) {
        const double xr = wr(en), xi = wi(en);
        hr(en, en) = 1.0;
        hi(en, en) = 0.0;
        for (int32_t i = en - 1; i >= 1; --i) {
            double zzr = 0.0, zzi = 0.0;
            for (int32_t j = i + 1; j <= en; ++j) {
                zzr = zzr + hr(i, j) * hr(j, en) - hi(i, j) * hi(j, en);
                zzi = zzi + hr(i, j) * hi(j, en) + hi(i, j) * hr(j, en);
            }
            double yr = xr - wr(i), yi = xi - wi(i);
            if (yr == 0.0 && yi == 0.0) yr = Tiny_Against(norm);
            Cdiv(zzr, zzi, yr, yi, hr(i, en), hi(i, en));
            const double tr = std::fabs(hr(i, en)) + std::fabs(hi(i, en));
            if (tr != 0.0) {
                const double tst2 = tr + 1.0 / tr;
                const bool overflow = qr_form ? (tst2 == tr) : !(tst2 > tr);
                if (overflow)
                    for (int32_t j = i; j <= en; ++j) {
                        hr(j, en) /= tr;
                        hi(j, en) /= tr;
                    }
            }
        }
    }
    // The QR form copies and multiplies the diagonal too; element (1,1)
    // still holds the first eigenvalue there, so it takes the unit value
    // that the back substitution gives every other diagonal element.
    if (qr_form) {
        hr(1, 1) = 1.0;
        hi(1, 1) = 0.0;
    }
    for (int32_t i = 1; i <= n; ++i) {
        if (i >= low && i <= igh) continue;
        for (int32_t j = qr_form || i > 1 ? i : i + 1; j <= n; ++j) {
            zr(i, j) = hr(i, j);
            zi(i, j) = hi(i, j);
        }
    }
    const int32_t last = qr_form || low > 1 ? low : low + 1;
    for (int32_t j = n; j >= last; --j) {
        const int32_t m = j < igh ? j : igh;
        for (int32_t i = low; i <= igh; ++i) {
            double zzr = 0.0, zzi = 0.0;
            for (int32_t k = low; k <= m; ++k) {
                zzr = zzr + zr(i, k) * hr(k, j) - zi(i, k) * hi(k, j);
                zzi = zzi + zr(i, k) * hi(k, j) + zi(i, k) * hr(k, j);
            }
            zr(i, j) = zzr;
            zi(i, j) = zzi;
        }
    }
}

// The largest |re| + |im| over the upper triangle.
inline double Upper_Norm(int32_t n, const Eis_Mat& hr, const Eis_Mat& hi) {
    double norm = 0.0;
    for (int32_t j = 1; j <= n; ++j)
        for (int32_t i = 1; i <= j; ++i) {
            const double v = Size1(hr(i, j), hi(i, j));
            if (v > norm) norm = v;
        }
    return norm;
}

}  // namespace vtlo_legacy::eispack_detail
