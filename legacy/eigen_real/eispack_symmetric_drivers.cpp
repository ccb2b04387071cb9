// Drivers for real symmetric matrices in full (RS, RSM) and packed (RSP,
// RSPP) storage, and for tridiagonal matrices (RST, RT). Each reduces to
// tridiagonal form, iterates, carries the vectors back and records the
// failing step in the module record.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "legacy/eigen_complex/eispack_internal.h"
#include "legacy/eigen_real/vtlo_eispack_real.h"

namespace vtlo_legacy {

using namespace eispack_detail;

namespace {

// A negative order would turn into a huge size_t when cast, so it is clamped to 0.
inline std::size_t Work_Len(int32_t n) { return n > 0 ? static_cast<std::size_t>(n) : 0; }

// n(n+1)/2 in 64-bit arithmetic (0 for n < 1).
inline int64_t Packed_Len(int32_t n) { return n < 1 ? 0 : static_cast<int64_t>(n) * (n + 1) / 2; }

// An order below 1 needs no storage, so even a null a passes. Order 4 needs 10 elements; with 9
// the failure is recorded and the caller returns its argument code.
bool Short_Packed(std::string_view r, const Eis_Vec& a, int32_t n) {
    const int64_t need = Packed_Len(n);
    if (need == 0 || (a.data() != nullptr && static_cast<int64_t>(a.size()) >= need)) return false;
    std::string text = " ";
    text.append(r).append(" - Fatal error!: A too small for the order");
    Record_Failure(text);
    return true;
}

// The packed lower triangle, n(n+1)/2 reals (the length already checked).
bool Nonfinite_Packed(std::string_view r, const Eis_Vec& a, int32_t n) {
    return Nonfinite_Vec(r, "A", a, 1, static_cast<int32_t>(Packed_Len(n)));
}

// m above n is refused; a negative m asks for nothing.
bool Bad_Count(std::string_view r, int32_t n, int32_t m) {
    // A count of 0 or less passes whatever n is; with n = 3, m = 4 is refused.
    if (m <= n || m <= 0) return false;
    Out_Of_Range(r, "M");
    return true;
}

}  // namespace

// With matz, TRED2 accumulates its transformations in z and TQL2 carries them on to the
// eigenvectors, so no back transformation follows. Without it the cheaper pair TRED1 and TQLRAT
// yields values only, and TRED1 overwrites the lower triangle of a.
void RS(int32_t n, Eis_Mat a, Eis_Vec w, bool matz, Eis_Mat z, int32_t& ierr) {
    static constexpr std::string_view R = "RS";
    if (Short_Mat(R, "A", a, n, n) || Short_Vec(R, "W", w, n) || (matz && Short_Mat(R, "Z", z, n, n))) {
        ierr = Eispack_Argument_Error;
        return;
    }
    // Only the lower triangle is examined because the reductions read nothing else; the upper one
    // may hold anything, even NaN.
    if (Nonfinite_Mat(R, "A", a, n, n, Stored::Lower)) {
        ierr = Eispack_Nonfinite_Error;
        return;
    }
    // The reduction and TQLRAT work with squares, and 1e200 squared already overflows. A nonzero k
    // therefore sends a scaled copy through the same driver. Eigenvalues scale with the matrix
    // while eigenvectors do not change, so only w is carried back, by the exponent -k, and z is
    // passed on directly.
    if (const int32_t k = Range_Shift(Largest_Mat(a, n, n, Stored::Lower), Single_Range)) {
        Scaled_Copy c(a, n, n, k, Stored::Lower);
        Scaled_Values v(w, n);
        RS(n, c.Mat(), v.Vec(), matz, z, ierr);
        v.Carry_Back(-k);
        return;
    }
    std::vector<double> ev(Work_Len(n)), e2v(Work_Len(n));
    Eis_Vec e(ev), e2(e2v);
    if (matz) {
        TRED2(n, a, w, e, z);
        TQL2(n, w, e, z, ierr);
        if (ierr != 0) Record_Failure(" RS - Fatal error!: Error return from TQL2");
    } else {
        TRED1(n, a, w, e, e2);
        // TQLRAT takes the squared subdiagonal e2 from TRED1; e is not used on this path.
        TQLRAT(n, w, e2, ierr);
        if (ierr != 0) Record_Failure(" RS - Fatal error!: Error return from TQLRAT");
    }
}

// Gives all n values for any permitted m, and vectors for the first m of them. With m <= 0 no
// vectors are wanted, z is not checked, and the work ends after the values.
void RSM(int32_t n, Eis_Mat a, Eis_Vec w, int32_t m, Eis_Mat z, int32_t& ierr) {
    static constexpr std::string_view R = "RSM";
    if (Bad_Count(R, n, m) || Short_Mat(R, "A", a, n, n) || Short_Vec(R, "W", w, n) ||
        (m > 0 && Short_Mat(R, "Z", z, n, m))) {
        ierr = Eispack_Argument_Error;
        return;
    }
    if (Nonfinite_Mat(R, "A", a, n, n, Stored::Lower)) {
        ierr = Eispack_Nonfinite_Error;
        return;
    }
    if (const int32_t k = Range_Shift(Largest_Mat(a, n, n, Stored::Lower), Single_Range)) {
        Scaled_Copy c(a, n, n, k, Stored::Lower);
        Scaled_Values v(w, n);
        RSM(n, c.Mat(), v.Vec(), m, z, ierr);
        v.Carry_Back(-k);
        return;
    }
    const std::size_t len = Work_Len(n);
    std::vector<double> dv(len), ev(len), e2v(len);
    std::vector<int32_t> indv(len);
    Eis_Vec d(dv), e(ev), e2(e2v);
    Eis_Ivec ind(indv);
    if (m <= 0) {
        TRED1(n, a, w, e, e2);
        TQLRAT(n, w, e2, ierr);
        if (ierr != 0) Record_Failure(" RSM - Fatal error!: Error return from TQLRAT");
        return;
    }
    // The diagonal goes to d rather than w: IMTQLV works on copies and leaves d and e as they are,
    // and TINVIT needs them unchanged together with w, ind and the splits marked in e2.
    TRED1(n, a, d, e, e2);
    ierr = 0;
    IMTQLV(n, d, e, e2, w, ind, ierr);
    if (ierr != 0) {
        Record_Failure(" RSM - Fatal error!: Error return from IMTQLV");
        return;
    }
    TINVIT(n, d, e, e2, m, w, ind, z, ierr);
    // On this exit z has not been through TRBAK1, so whatever it holds refers to the tridiagonal
    // matrix, not to a.
    if (ierr != 0) {
        Record_Failure(" RSM - Fatal error!: Error return from TINVIT");
        return;
    }
    // Reads the vectors TRED1 left in the lower triangle of a and its e, so neither may be altered
    // in between.
    TRBAK1(n, a, e, m, z);
}

// a is overwritten by TRED3 with the data TRBAK3 needs later, so it does not survive an unscaled
// call.
void RSP(int32_t n, int32_t nv, Eis_Vec a, Eis_Vec w, bool matz, Eis_Mat z, int32_t& ierr) {
    static constexpr std::string_view R = "RSP";
    // The packed length in 64-bit arithmetic, so that no order overflows it.
    if (static_cast<int64_t>(n) * (n + 1) / 2 > nv) {
        ierr = 20 * n;
        Record_Failure(" RSP - Fatal error!: NV too small");
        return;
    }
    if (Short_Packed(R, a, n) || Short_Vec(R, "W", w, n) || (matz && Short_Mat(R, "Z", z, n, n))) {
        ierr = Eispack_Argument_Error;
        return;
    }
    if (Nonfinite_Packed(R, a, n)) {
        ierr = Eispack_Nonfinite_Error;
        return;
    }
    // The NV test above has bounded the length by an int32_t, so for a positive order the
    // narrowing keeps its value.
    const int32_t np = static_cast<int32_t>(Packed_Len(n));
    if (const int32_t k = Range_Shift(Largest_Vec(a, 1, np), Single_Range)) {
        Scaled_Copy c(a, 1, np, k);
        Scaled_Values v(w, n);
        RSP(n, np, c.Vec(), v.Vec(), matz, z, ierr);
        v.Carry_Back(-k);
        return;
    }
    std::vector<double> ev(Work_Len(n)), e2v(Work_Len(n));
    Eis_Vec e(ev), e2(e2v);
    TRED3(n, nv, a, w, e, e2);
    if (!matz) {
        TQLRAT(n, w, e2, ierr);
        if (ierr != 0) Record_Failure(" RSP - Fatal error!: Error return from TQLRAT");
        return;
    }
    // TRED3 accumulates no transformations. TQL2 therefore starts from the identity and finds the
    // vectors of the tridiagonal matrix, which TRBAK3 turns into those of a.
    IDENTITY_MATRIX(n, z);
    TQL2(n, w, e, z, ierr);
    if (ierr != 0) {
        Record_Failure(" RSP - Fatal error!: Error return from TQL2");
        return;
    }
    TRBAK3(n, nv, a, n, z);
}

// Finds m values by RATQR and, with matz, their vectors by TINVIT and TRBAK3. type is handed
// through to RATQR unread. z is checked only if vectors are wanted and m > 0, and then needs just
// m columns.
void RSPP(int32_t n, int32_t nv, Eis_Vec a, Eis_Vec w, bool matz, Eis_Mat z, int32_t m, bool type, int32_t& ierr) {
    static constexpr std::string_view R = "RSPP";
    if (Bad_Count(R, n, m) || Short_Packed(R, a, n) || Short_Vec(R, "W", w, n) ||
        (matz && m > 0 && Short_Mat(R, "Z", z, n, m))) {
        ierr = Eispack_Argument_Error;
        return;
    }
    if (Nonfinite_Packed(R, a, n)) {
        ierr = Eispack_Nonfinite_Error;
        return;
    }
    const int32_t np = static_cast<int32_t>(Packed_Len(n));
    if (const int32_t k = Range_Shift(Largest_Vec(a, 1, np), Single_Range)) {
        Scaled_Copy c(a, 1, np, k);
        Scaled_Values v(w, n);
        RSPP(n, np, c.Vec(), v.Vec(), matz, z, m, type, ierr);
        v.Carry_Back(-k);
        return;
    }
    const std::size_t len = Work_Len(n);
    std::vector<double> dv(len), ev(len), e2v(len), bdv(len);
    std::vector<int32_t> indv(len);
    Eis_Vec d(dv), e(ev), e2(e2v), bd(bdv);
    Eis_Ivec ind(indv);
    // TRED3 must run first: it fills d, e and e2 for both RATQR and TINVIT, and leaves in a what
    // TRBAK3 reads at the end.
    TRED3(n, nv, a, d, e, e2);
    ierr = 0;
    double eps1 = 0.0;  // raised by the rational QR steps, then dropped
    RATQR(n, eps1, d, e, e2, m, w, ind, bd, type, 0, ierr);
    if (ierr != 0) {
        Record_Failure(" RSPP - Fatal error!: Error return from RATQR");
        return;
    }
    // The values are already in w; the remaining steps concern vectors only.
    if (!matz) return;
    TINVIT(n, d, e, e2, m, w, ind, z, ierr);
    if (ierr != 0) {
        Record_Failure(" RSPP - Fatal error!: Error return from TINVIT");
        return;
    }
    TRBAK3(n, nv, a, m, z);
}

// Row i of the matrix lies in row i of a, with the diagonal in column mb: the element in row 5,
// column 4 for mb = 3 is a(5, 2). With matz, Band_Reduce prepares z for TQL2 and no back
// transformation is needed.
void RSB(int32_t n, int32_t mb, Eis_Mat a, Eis_Vec w, bool matz, Eis_Mat z, int32_t& ierr) {
    static constexpr std::string_view R = "RSB";
    if (mb <= 0) {
        ierr = 12 * n;
        Record_Failure(" RSB - Fatal error!: MB <= 0");
        return;
    }
    if (n < mb) {
        ierr = 12 * n;
        Record_Failure(" RSB - Fatal error!: N < MB");
        return;
    }
    // Past the two tests above, 1 <= mb <= n holds.
    if (Short_Mat(R, "A", a, n, mb) || Short_Vec(R, "W", w, n) || (matz && Short_Mat(R, "Z", z, n, n))) {
        ierr = Eispack_Argument_Error;
        return;
    }
    // a(i, c) with i + c <= mb lies outside the matrix and is not read.
    double big = 0.0;
    // Column c starts at row mb - c + 1: for mb = 3 the columns begin at rows 3, 2 and 1, leaving
    // out a(1, 1), a(2, 1) and a(1, 2).
    for (int32_t c = 1; c <= mb; ++c)
        for (int32_t i = mb - c + 1; i <= n; ++i) {
            // The finiteness test must come first, since std::max(big, NaN) returns big and would
            // hide the NaN.
            if (!std::isfinite(a(i, c))) {
                Record_Nonfinite(R, "A");
                ierr = Eispack_Nonfinite_Error;
                return;
            }
            big = std::max(big, std::fabs(a(i, c)));
        }
    if (const int32_t k = Range_Shift(big, Single_Range)) {
        Scaled_Copy c(a, n, mb, k);  // the corner outside the matrix unread
        Scaled_Values v(w, n);
        RSB(n, mb, c.Mat(), v.Vec(), matz, z, ierr);
        v.Carry_Back(-k);
        return;
    }
    std::vector<double> ev(Work_Len(n)), e2v(Work_Len(n));
    Eis_Vec e(ev), e2(e2v);
    Band_Reduce(n, mb, a, w, e, e2, matz, z);
    if (matz) {
        TQL2(n, w, e, z, ierr);
        if (ierr != 0) Record_Failure(" RSB - Fatal error!: Error return from TQL2");
    } else {
        TQLRAT(n, w, e2, ierr);
        if (ierr != 0) Record_Failure(" RSB - Fatal error!: Error return from TQLRAT");
    }
}

void RST(int32_t n, Eis_Vec w, Eis_Vec e, bool matz, Eis_Mat z, int32_t& ierr) {
    static constexpr std::string_view R = "RST";
    if (Short_Vec(R, "W", w, n) || Short_Vec(R, "E", e, n) || (matz && Short_Mat(R, "Z", z, n, n))) {
        ierr = Eispack_Argument_Error;
        return;
    }
    // e(1) is not read.
    if (Nonfinite_Vec(R, "W", w, 1, n) || Nonfinite_Vec(R, "E", e, 2, n)) {
        ierr = Eispack_Nonfinite_Error;
        return;
    }
    // One k is taken from the larger of the two vectors, because diagonal and subdiagonal must be
    // scaled alike for the eigenvalues to scale with them.
    if (const int32_t k = Range_Shift(std::max(Largest_Vec(w, 1, n), Largest_Vec(e, 2, n)), Single_Range)) {
        Scaled_Copy cw(w, 1, n, k), ce(e, 2, n, k);  // e, destroyed otherwise, stays as given
        // w is input as well as output here, so the call leaves its values in the scaled copy.
        // They are multiplied by 2^-k on the way back, whatever ierr says.
        Eis_Vec values = cw.Vec();
        RST(n, values, ce.Vec(), matz, z, ierr);
        for (int32_t i = 1; i <= n; ++i) w(i) = std::ldexp(values(i), -k);
        return;
    }
    if (matz) {
        IDENTITY_MATRIX(n, z);
        IMTQL2(n, w, e, z, ierr);
        if (ierr != 0) Record_Failure(" RST - Fatal error!: Error return from IMTQL2");
    } else {
        IMTQL1(n, w, e, ierr);
        if (ierr != 0) Record_Failure(" RST - Fatal error!: Error return from IMTQL1");
    }
}

// a holds the subdiagonal in column 1, the diagonal in column 2 and the superdiagonal in column 3.
// Row i pairs a(i, 1) with a(i - 1, 3); FIGI or FIGI2 replaces each pair by the root of its
// product, giving a symmetric matrix with the same eigenvalues.
void RT(int32_t n, Eis_Mat a, Eis_Vec w, bool matz, Eis_Mat z, int32_t& ierr) {
    static constexpr std::string_view R = "RT";
    if (Short_Mat(R, "A", a, n, 3) || Short_Vec(R, "W", w, n) || (matz && Short_Mat(R, "Z", z, n, n))) {
        ierr = Eispack_Argument_Error;
        return;
    }
    // a(1, 1) and a(n, 3) are not read.
    double big = 0.0;
    for (int32_t i = 1; i <= n; ++i) {
        if ((i > 1 && !std::isfinite(a(i, 1))) || !std::isfinite(a(i, 2)) || (i < n && !std::isfinite(a(i, 3)))) {
            Record_Nonfinite(R, "A");
            ierr = Eispack_Nonfinite_Error;
            return;
        }
        big = std::max({big, i > 1 ? std::fabs(a(i, 1)) : 0.0, std::fabs(a(i, 2)), i < n ? std::fabs(a(i, 3)) : 0.0});
    }
    // Scaling by 2^k multiplies the pair products by 2^(2k) and their roots by 2^k, so the
    // eigenvalues still scale by 2^k.
    if (const int32_t k = Range_Shift(big, Single_Range)) {
        Scaled_Copy c(a, n, 3, k);  // the two corners unread
        Scaled_Values v(w, n);
        RT(n, c.Mat(), v.Vec(), matz, z, ierr);
        v.Carry_Back(-k);
        return;
    }
    // f: the subdiagonal of the symmetrised matrix.
    std::vector<double> fv(Work_Len(n));
    Eis_Vec f(fv);
    if (!matz) {
        // FIGI leaves the products, then their roots, in one vector.
        FIGI(n, a, w, f, f, ierr);
        // ierr may be negative here as well as positive, so the test is for any nonzero value.
        if (ierr != 0) {
            Record_Failure(" RT - Fatal error!: Error return from FIGI");
            return;
        }
        IMTQL1(n, w, f, ierr);
        if (ierr != 0) Record_Failure(" RT - Fatal error!: Error return from IMTQL1");
        return;
    }
    // FIGI2 puts the diagonal scaling of the symmetrisation into z. IMTQL2 applies its rotations
    // to that instead of an identity, so z ends with vectors of the nonsymmetric matrix itself.
    FIGI2(n, a, w, f, z, ierr);
    if (ierr != 0) {
        Record_Failure(" RT - Fatal error!: Error return from FIGI2");
        return;
    }
    IMTQL2(n, w, f, z, ierr);
    if (ierr != 0) Record_Failure(" RT - Fatal error!: Error return from IMTQL2");
}

}  // namespace vtlo_legacy
