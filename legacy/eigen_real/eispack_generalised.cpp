// Symmetric-definite generalised problems: reduction to a standard
// symmetric problem with the Cholesky factor of B (REDUC: A x = l B x;
// REDUC2: A B x = l x and B A y = l y), the back transformations (REBAK,
// REBAKB) and the drivers RSG, RSGAB and RSGBA.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "legacy/eigen_complex/eispack_internal.h"
#include "legacy/eigen_real/vtlo_eispack_real.h"

namespace vtlo_legacy {

using namespace eispack_detail;

namespace {

inline std::size_t Work_Len(int32_t n) { return n > 0 ? static_cast<std::size_t>(n) : 0; }

// The factor B = L L^T into b's strict lower triangle and dl; false (and
// ierr = 7n + 1, the message recorded) at a pivot that is not positive. A
// pivot that is not a number passes.
bool Cholesky(int32_t n, Eis_Mat& b, Eis_Vec& dl, std::string_view message, int32_t& ierr) {
    for (int32_t i = 1; i <= n; ++i)
        for (int32_t j = i; j <= n; ++j) {
            double x = b(i, j);
            for (int32_t k = 1; k <= i - 1; ++k) x -= b(i, k) * b(j, k);
            if (j == i) {
                if (x <= 0.0) {
                    ierr = 7 * n + 1;
                    Record_Failure(message);
                    return false;
                }
                dl(i) = std::sqrt(x);
            } else {
                b(j, i) = x / dl(i);
            }
        }
    return true;
}

bool Bad_Pair(std::string_view r, int32_t order, const Eis_Mat& a, const Eis_Mat& b, const Eis_Vec& dl) {
    return Short_Mat(r, "A", a, order, order) || Short_Mat(r, "B", b, order, order) || Short_Vec(r, "DL", dl, order);
}

// x = L^-T y on columns 1..m (one column per iteration).
void Rebak_Steps(int32_t n, const Eis_Mat& b, const Eis_Vec& dl, int32_t m, Eis_Mat& z) {
#pragma omp parallel for schedule(static) num_threads(Eis_Team(m, static_cast<int64_t>(n) * n / 2))
    for (int32_t j = 1; j <= m; ++j)
        for (int32_t i = n; i >= 1; --i) {
            double x = z(i, j);
            for (int32_t k = i + 1; k <= n; ++k) x -= b(k, i) * z(k, j);
            z(i, j) = x / dl(i);
        }
}

// y = L u on columns 1..m.
void Rebakb_Steps(int32_t n, const Eis_Mat& b, const Eis_Vec& dl, int32_t m, Eis_Mat& z) {
#pragma omp parallel for schedule(static) num_threads(Eis_Team(m, static_cast<int64_t>(n) * n / 2))
    for (int32_t j = 1; j <= m; ++j)
        for (int32_t i = n; i >= 1; --i) {
            double x = dl(i) * z(i, j);
            for (int32_t k = 1; k <= i - 1; ++k) x += b(i, k) * z(k, j);
            z(i, j) = x;
        }
}

}  // namespace

void REDUC(int32_t n, Eis_Mat a, Eis_Mat b, Eis_Vec dl, int32_t& ierr) {
    static constexpr std::string_view R = "REDUC";
    const int32_t nn = n < 0 ? -n : n;
    if (n == INT32_MIN || Bad_Pair(R, nn, a, b, dl)) {
        ierr = Eispack_Argument_Error;
        return;
    }
    ierr = 0;
    if (n > 0 && !Cholesky(n, b, dl, " REDUC - Fatal error!: The matrix is not positive definite..", ierr)) return;
    // L^-1 A: the transpose of its upper triangle into a's lower triangle.
    for (int32_t i = 1; i <= nn; ++i)
        for (int32_t j = i; j <= nn; ++j) {
            double x = a(i, j);
            for (int32_t k = 1; k <= i - 1; ++k) x -= b(i, k) * a(j, k);
            a(j, i) = x / dl(i);
        }
    // (L^-1 A) L^-T.
    for (int32_t j = 1; j <= nn; ++j)
        for (int32_t i = j; i <= nn; ++i) {
            double x = a(i, j);
            for (int32_t k = j; k <= i - 1; ++k) x -= a(k, j) * b(i, k);
            for (int32_t k = 1; k <= j - 1; ++k) x -= a(j, k) * b(i, k);
            a(i, j) = x / dl(i);
        }
}

void REDUC2(int32_t n, Eis_Mat a, Eis_Mat b, Eis_Vec dl, int32_t& ierr) {
    static constexpr std::string_view R = "REDUC2";
    const int32_t nn = n < 0 ? -n : n;
    if (n == INT32_MIN || Bad_Pair(R, nn, a, b, dl)) {
        ierr = Eispack_Argument_Error;
        return;
    }
    ierr = 0;
    if (n > 0 && !Cholesky(n, b, dl, " REDUC2 - Fatal error!: The matrix is not positive definite.", ierr)) return;
    // A L into the lower triangle.
    for (int32_t i = 1; i <= nn; ++i)
        for (int32_t j = 1; j <= i; ++j) {
            double x = a(j, i) * dl(j);
            for (int32_t k = j + 1; k <= i; ++k) x += a(k, i) * b(k, j);
            for (int32_t k = i + 1; k <= nn; ++k) x += a(i, k) * b(k, j);
            a(i, j) = x;
        }
    // L^T (A L).
    for (int32_t i = 1; i <= nn; ++i)
        for (int32_t j = 1; j <= i; ++j) {
            double x = dl(i) * a(i, j);
            for (int32_t k = i + 1; k <= nn; ++k) x += a(k, j) * b(k, i);
            a(i, j) = x;
        }
}

void REBAK(int32_t n, Eis_Mat b, Eis_Vec dl, int32_t m, Eis_Mat z) {
    static constexpr std::string_view R = "REBAK";
    if (m <= 0 || n < 1) return;
    if (Short_Mat(R, "B", b, n, n) || Short_Vec(R, "DL", dl, n) || Short_Mat(R, "Z", z, n, m)) return;
    Rebak_Steps(n, b, dl, m, z);
}

void REBAKB(int32_t n, Eis_Mat b, Eis_Vec dl, int32_t m, Eis_Mat z) {
    static constexpr std::string_view R = "REBAKB";
    if (m <= 0 || n < 1) return;
    if (Short_Mat(R, "B", b, n, n) || Short_Vec(R, "DL", dl, n) || Short_Mat(R, "Z", z, n, m)) return;
    Rebakb_Steps(n, b, dl, m, z);
}

namespace {

enum class Problem { Ax_lBx, ABx_lx, BAx_lx };

void Generalised(Problem kind, int32_t n, Eis_Mat& a, Eis_Mat& b, Eis_Vec& w, bool matz, Eis_Mat& z, int32_t& ierr) {
    const std::string_view r = kind == Problem::Ax_lBx ? "RSG" : kind == Problem::ABx_lx ? "RSGAB" : "RSGBA";
    if (n < 0) {
        Out_Of_Range(r, "N");
        ierr = Eispack_Argument_Error;
        return;
    }
    if (Short_Mat(r, "A", a, n, n) || Short_Mat(r, "B", b, n, n) || Short_Vec(r, "W", w, n) ||
        (matz && Short_Mat(r, "Z", z, n, n))) {
        ierr = Eispack_Argument_Error;
        return;
    }
    // The reductions read the upper triangles of both.
    if (Nonfinite_Mat(r, "A", a, n, n, Stored::Upper) || Nonfinite_Mat(r, "B", b, n, n, Stored::Upper)) {
        ierr = Eispack_Nonfinite_Error;
        return;
    }
    // A brought into range by 2^ka and B by 2^kb (even): A x = l B x has
    // the values l' 2^(kb - ka), A B x = l x and B A x = l x the values
    // l' 2^-(ka + kb); the vectors x with x^T B x = 1 are x' 2^(kb/2), those
    // y of B A with y^T B^-1 y = 1 are y' 2^(-kb/2). A failure leaves z as
    // the steps left it.
    const int32_t ka = Range_Shift(Largest_Mat(a, n, n, Stored::Upper), Pair_Range);
    const int32_t kb = Range_Shift(Largest_Mat(b, n, n, Stored::Upper), Pair_Range, true);
    if (ka != 0 || kb != 0) {
        Scaled_Copy ca(a, n, n, ka, Stored::Upper), cb(b, n, n, kb, Stored::Upper);
        Eis_Mat sa = ca.Mat(), sb = cb.Mat();
        Scaled_Values v(w, n);
        Eis_Vec sw = v.Vec();
        Generalised(kind, n, sa, sb, sw, matz, z, ierr);
        v.Carry_Back(kind == Problem::Ax_lBx ? kb - ka : -(ka + kb));
        if (matz && ierr == 0) Scale_Mat(z, n, n, kind == Problem::BAx_lx ? -kb / 2 : kb / 2);
        return;
    }
    ierr = 0;
    std::vector<double> fv1v(Work_Len(n)), fv2v(Work_Len(n));
    Eis_Vec fv1(fv1v), fv2(fv2v);
    if (kind == Problem::Ax_lBx) {
        REDUC(n, a, b, fv2, ierr);
        if (ierr != 0) {
            Record_Composite(" RSG - Fatal error!: Error return from REDUC: ");
            return;
        }
    } else {
        REDUC2(n, a, b, fv2, ierr);
        if (ierr != 0) {
            Record_Composite(kind == Problem::ABx_lx ? " RSGAB - Fatal error!: Error return from REDUC2 -> "
                                                     : " RSGBA - Fatal error!: Error return from REDUC2 -> ");
            return;
        }
    }
    if (!matz) {
        TRED1(n, a, w, fv1, fv2);
        TQLRAT(n, w, fv2, ierr);
        if (ierr != 0)
            Record_Failure(kind == Problem::Ax_lBx   ? " RSG - Warning!: Error return from TQLRAT"
                           : kind == Problem::ABx_lx ? " RSGAB - Fatal error!: Error return from TQLRAT"
                                                     : " RSGBA - Fatal error!: Error return from TQLRAT");
        return;
    }
    TRED2(n, a, w, fv1, z);
    TQL2(n, w, fv1, z, ierr);
    if (ierr != 0) {
        Record_Failure(kind == Problem::Ax_lBx   ? " RSG - Fatal error!: Error return from TQL2"
                       : kind == Problem::ABx_lx ? " RSGAB - Fatal error!: Error return from TQL2"
                                                 : " RSGBA - Fatal error!: Error return from TQL2");
        return;
    }
    if (kind == Problem::BAx_lx)
        Rebakb_Steps(n, b, fv2, n, z);
    else
        Rebak_Steps(n, b, fv2, n, z);
}

}  // namespace

void RSG(int32_t n, Eis_Mat a, Eis_Mat b, Eis_Vec w, bool matz, Eis_Mat z, int32_t& ierr) {
    Generalised(Problem::Ax_lBx, n, a, b, w, matz, z, ierr);
}

void RSGAB(int32_t n, Eis_Mat a, Eis_Mat b, Eis_Vec w, bool matz, Eis_Mat z, int32_t& ierr) {
    Generalised(Problem::ABx_lx, n, a, b, w, matz, z, ierr);
}

void RSGBA(int32_t n, Eis_Mat a, Eis_Mat b, Eis_Vec w, bool matz, Eis_Mat z, int32_t& ierr) {
    Generalised(Problem::BAx_lx, n, a, b, w, matz, z, ierr);
}

}  // namespace vtlo_legacy
