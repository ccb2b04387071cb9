// Hermitian matrices: reduction to real symmetric tridiagonal form (full
// form HTRIDI, packed form HTRID3), the back transformations HTRIBK and
// HTRIB3, and the drivers CH and CH3.
#include <algorithm>
#include <cmath>
#include <vector>

#include "legacy/eigen_complex/eispack_internal.h"

namespace vtlo_legacy {

using namespace eispack_detail;

namespace {

// The reduction of either storage form. Acc gives the real part AR(i,k)
// (i >= k) and the imaginary part AI(i,k) (i > k) of the lower triangle.
// The step's sum F is formed after the parallel loop, in j order, from the
// E(j) and TAU(2,j) that the loop wrote.
template <class Form>
void Reduce(int32_t n, Form& A, Eis_Vec d, Eis_Vec e, Eis_Vec e2, Eis_Mat tau) {
    // Column k of tau holds a complex phase of modulus 1. The last row starts with phase 1, and
    // each step derives the phase of row l from that of row i.
    tau(1, n) = 1.0;
    tau(2, n) = 0.0;
    A.Copy_Diagonal(d);
    // Going from the last row up, step i changes only the leading l x l block and leaves its
    // reflection vector u in row i.
    for (int32_t i = n; i >= 1; --i) {
        const int32_t l = i - 1;
        double h = 0.0, scale = 0.0;
        if (l >= 1) {
            // Dividing by this sum keeps the squares below in range. A zero sum means the row is
            // already reduced: h stays 0, and the back transformation skips the step.
            for (int32_t k = 1; k <= l; ++k) scale += std::fabs(A.Re(i, k)) + std::fabs(A.Im(i, k));
            if (scale == 0.0) {
                tau(1, l) = 1.0;
                tau(2, l) = 0.0;
                e(i) = 0.0;
                e2(i) = 0.0;
            } else {
                for (int32_t k = 1; k <= l; ++k) {
                    A.Re(i, k) /= scale;
                    A.Im(i, k) /= scale;
                    h += A.Re(i, k) * A.Re(i, k) + A.Im(i, k) * A.Im(i, k);
                }
                // For n = 2 and the element 3 + 4i, scale is 7 and h is 25/49, so e2 = 25 and e =
                // 5, the modulus of the element.
                e2(i) = scale * scale * h;
                double g = std::sqrt(h);
                e(i) = scale * g;
                double f = Hyp(A.Re(i, l), A.Im(i, l));
                double si;
                bool update = true;
                if (f != 0.0) {
                    // In the same example f = 5/7, so tau(1,1) = -0.6 and si = 0.8.
                    tau(1, l) = (A.Im(i, l) * tau(2, i) - A.Re(i, l) * tau(1, i)) / f;
                    si = (A.Re(i, l) * tau(2, i) + A.Im(i, l) * tau(1, i)) / f;
                    // From here |u|^2 = 2h, as the reflection I - u u^H / h requires. The other
                    // branch reaches the same equality without changing h.
                    h = h + f * g;
                    g = 1.0 + g / f;
                    A.Re(i, l) = g * A.Re(i, l);
                    A.Im(i, l) = g * A.Im(i, l);
                    // A reflection of a 1 x 1 block only changes a sign, twice, so the block stays
                    // as it is.
                    if (l == 1) update = false;
                } else {
                    tau(1, l) = -tau(1, i);
                    si = tau(2, i);
                    A.Re(i, l) = g;
                }
                if (update) {
                    // Elements of A.u and p: each j written by one thread.
#pragma omp parallel for schedule(static) num_threads(Eis_Team(l, 4 * l))
                    for (int32_t j = 1; j <= l; ++j) {
                        double gj, gij;
                        // The matrix is only read in this loop. Elements 1..l of e and of the
                        // second row of tau serve as scratch for the product, and later steps
                        // overwrite them.
                        A.Row_Products(i, j, l, gj, gij);
                        e(j) = gj / h;
                        tau(2, j) = gij / h;
                    }
                    // Summing outside the parallel loop keeps the rounding independent of the
                    // number of threads.
                    double ff = 0.0;
                    for (int32_t j = 1; j <= l; ++j) ff = ff + e(j) * A.Re(i, j) - tau(2, j) * A.Im(i, j);
                    // Taking hh times u from the product p turns the two-sided reflection into a
                    // rank-two update of the lower triangle.
                    const double hh = ff / (h + h);
                    // The reduced matrix.
                    for (int32_t j = 1; j <= l; ++j) {
                        const double fj = A.Re(i, j);
                        const double gj = e(j) - hh * fj;
                        e(j) = gj;
                        const double fij = -A.Im(i, j);
                        const double gij = tau(2, j) - hh * fij;
                        tau(2, j) = -gij;
                        // Row j uses e(k) and tau(2,k) for k <= j, which must already hold their
                        // corrected values. The loop therefore has to run upward and cannot be
                        // split into independent iterations.
                        A.Update(i, j, fj, gj, fij, gij, e, tau);
                    }
                }
                // Bringing u back to the original scale makes it match the sigma passed to
                // Finish_Step, which carries the same factor: the example stores 6 + 8i with sigma
                // = sqrt(50).
                for (int32_t k = 1; k <= l; ++k) {
                    A.Re(i, k) *= scale;
                    A.Im(i, k) *= scale;
                }
                // This waits until the end because tau(2,l) was scratch during the update.
                tau(2, l) = -si;
            }
        } else {
            e(i) = 0.0;
            e2(i) = 0.0;
        }
        A.Finish_Step(i, d, scale * std::sqrt(h));
    }
}

// The full form: AR and AI.
struct Full_Form {
    Eis_Mat ar, ai;
    double& Re(int32_t i, int32_t k) { return ar(i, k); }
    double& Im(int32_t i, int32_t k) { return ai(i, k); }
    void Copy_Diagonal(Eis_Vec d) {
        // The original diagonal waits in d until Finish_Step exchanges it with the reduced one.
        // The loop runs to the size of d, so d must have exactly the order of the matrix.
        for (int32_t k = 1; k <= d.size(); ++k) d(k) = ar(k, k);
    }
    void Row_Products(int32_t i, int32_t j, int32_t l, double& g, double& gi) const {
        g = 0.0;
        gi = 0.0;
        for (int32_t k = 1; k <= j; ++k) {
            g = g + ar(j, k) * ar(i, k) + ai(j, k) * ai(i, k);
            gi = gi - ar(j, k) * ai(i, k) + ai(j, k) * ar(i, k);
        }
        // Beyond the diagonal only the mirrored element (k,j) is stored, so its conjugate is used
        // and the ai terms change sign.
        for (int32_t k = j + 1; k <= l; ++k) {
            g = g + ar(k, j) * ar(i, k) - ai(k, j) * ai(i, k);
            gi = gi - ar(k, j) * ai(i, k) - ai(k, j) * ar(i, k);
        }
    }
    void Update(int32_t i, int32_t j, double f, double g, double fi, double gi, const Eis_Vec& e, const Eis_Mat& tau) {
        for (int32_t k = 1; k <= j; ++k) {
            ar(j, k) = ar(j, k) - f * e(k) - g * ar(i, k) + fi * tau(2, k) + gi * ai(i, k);
            ai(j, k) = ai(j, k) - f * tau(2, k) - g * ai(i, k) - fi * e(k) - gi * ar(i, k);
        }
    }
    void Finish_Step(int32_t i, Eis_Vec d, double sigma) {
        // The exchange puts the reduced diagonal in d and restores the input diagonal in ar. The
        // diagonal of ai is given up to sigma, which the back transformation reads.
        const double hh = d(i);
        d(i) = ar(i, i);
        ar(i, i) = hh;
        ai(i, i) = sigma;
    }
};

// The packed form: real parts A(i,k) for i >= k, imaginary parts A(k,i).
struct Packed_Form {
    Eis_Mat a;
    double& Re(int32_t i, int32_t k) { return a(i, k); }
    double& Im(int32_t i, int32_t k) { return a(k, i); }
    void Copy_Diagonal(Eis_Vec) {}
    void Row_Products(int32_t i, int32_t j, int32_t l, double& g, double& gi) const {
        g = 0.0;
        gi = 0.0;
        for (int32_t k = 1; k <= j - 1; ++k) {
            g = g + a(j, k) * a(i, k) + a(k, j) * a(k, i);
            gi = gi - a(j, k) * a(k, i) + a(k, j) * a(i, k);
        }
        // The diagonal stands apart because a Hermitian diagonal is real: at k = j, a(k,j) would
        // supply the real part again as an imaginary one.
        g = g + a(j, j) * a(i, j);
        gi = gi - a(j, j) * a(j, i);
        for (int32_t k = j + 1; k <= l; ++k) {
            g = g + a(k, j) * a(i, k) - a(j, k) * a(k, i);
            gi = gi - a(k, j) * a(k, i) - a(j, k) * a(i, k);
        }
    }
    void Update(int32_t i, int32_t j, double f, double g, double fi, double gi, const Eis_Vec& e, const Eis_Mat& tau) {
        // This is what the full form's update gives at k = j, where tau(2,j) = -gi and the
        // imaginary part of u is -fi. The imaginary terms cancel there, so none is stored.
        a(j, j) = a(j, j) - 2.0 * (f * g + fi * gi);
        for (int32_t k = 1; k <= j - 1; ++k) {
            a(j, k) = a(j, k) - f * e(k) - g * a(i, k) + fi * tau(2, k) + gi * a(k, i);
            a(k, j) = a(k, j) - f * tau(2, k) - g * a(k, i) - fi * e(k) - gi * a(i, k);
        }
    }
    void Finish_Step(int32_t i, Eis_Vec d, double sigma) {
        d(i) = a(i, i);
        // The packed form has no second diagonal, so sigma replaces the matrix diagonal and the
        // input value is not restored.
        a(i, i) = sigma;
    }
};

// The back transformation of either form: the phases, then the reflections
// of steps 2..n, each over the m columns in parallel.
template <class Form>
void Back_Transform(int32_t n, Form& A, const Eis_Mat& tau, int32_t m, Eis_Mat zr, Eis_Mat zi) {
    for (int32_t j = 1; j <= m; ++j)
        for (int32_t k = 1; k <= n; ++k) {
            // zr enters with real vectors and zi is output only. zi is formed first because the
            // next line overwrites zr.
            zi(k, j) = -zr(k, j) * tau(2, k);
            zr(k, j) = zr(k, j) * tau(1, k);
        }
    if (n == 1) return;
    // The reflections were made for i = n down to 2, so they are undone in the opposite order.
    for (int32_t i = 2; i <= n; ++i) {
        const int32_t l = i - 1;
        const double h = A.Sigma(i);
        // A zero sigma marks a row that needed no reflection, and dividing by it would fail.
        if (h == 0.0) continue;
#pragma omp parallel for schedule(static) num_threads(Eis_Team(m, 8 * l))
        for (int32_t j = 1; j <= m; ++j) {
            double s = 0.0, si = 0.0;
            for (int32_t k = 1; k <= l; ++k) {
                s = s + A.Re(i, k) * zr(k, j) - A.Im(i, k) * zi(k, j);
                si = si + A.Re(i, k) * zi(k, j) + A.Im(i, k) * zr(k, j);
            }
            // Two divisions avoid forming h * h, which could leave the range. For the stored 6 +
            // 8i and a phased element -0.6 + 0.8i, s = -10 / 50 = -0.2 and the element becomes 0.6
            // - 0.8i.
            s = (s / h) / h;
            si = (si / h) / h;
            for (int32_t k = 1; k <= l; ++k) {
                zr(k, j) = zr(k, j) - s * A.Re(i, k) - si * A.Im(i, k);
                zi(k, j) = zi(k, j) - si * A.Re(i, k) + s * A.Im(i, k);
            }
        }
    }
}

struct Full_Record {
    Eis_Mat ar, ai;
    double Re(int32_t i, int32_t k) const { return ar(i, k); }
    double Im(int32_t i, int32_t k) const { return ai(i, k); }
    // Both records must read sigma from the place where Finish_Step of the matching form put it.
    double Sigma(int32_t i) const { return ai(i, i); }
};

struct Packed_Record {
    Eis_Mat a;
    double Re(int32_t i, int32_t k) const { return a(i, k); }
    double Im(int32_t i, int32_t k) const { return a(k, i); }
    double Sigma(int32_t i) const { return a(i, i); }
};

bool Short_Tridiagonal(std::string_view r, int32_t n, const Eis_Vec& d, const Eis_Vec& e, const Eis_Vec& e2,
                       const Eis_Mat& tau) {
    return Short_Vec(r, "D", d, n) || Short_Vec(r, "E", e, n) || Short_Vec(r, "E2", e2, n) ||
           Short_Mat(r, "TAU", tau, 2, n);
}

}  // namespace

void HTRIDI(int32_t n, Eis_Mat ar, Eis_Mat ai, Eis_Vec d, Eis_Vec e, Eis_Vec e2, Eis_Mat tau) {
    static constexpr std::string_view R = "HTRIDI";
    if (n < 1) return;
    // There is no error argument, so a short view is reported through the failure record alone and
    // the outputs stay untouched.
    if (Short_Mat(R, "AR", ar, n, n) || Short_Mat(R, "AI", ai, n, n) || Short_Tridiagonal(R, n, d, e, e2, tau)) return;
    Full_Form form{ar, ai};
    // The slice gives d the size n that Copy_Diagonal loops over, even when the caller's vector is
    // longer.
    Reduce(n, form, d.slice(1, n), e, e2, tau);
}

void HTRID3(int32_t n, Eis_Mat a, Eis_Vec d, Eis_Vec e, Eis_Vec e2, Eis_Mat tau) {
    static constexpr std::string_view R = "HTRID3";
    if (n < 1) return;
    if (Short_Mat(R, "A", a, n, n) || Short_Tridiagonal(R, n, d, e, e2, tau)) return;
    Packed_Form form{a};
    Reduce(n, form, d.slice(1, n), e, e2, tau);
}

void HTRIBK(int32_t n, Eis_Mat ar, Eis_Mat ai, Eis_Mat tau, int32_t m, Eis_Mat zr, Eis_Mat zi) {
    static constexpr std::string_view R = "HTRIBK";
    if (m <= 0 || n < 1) return;
    if (Short_Mat(R, "AR", ar, n, n) || Short_Mat(R, "AI", ai, n, n) || Short_Mat(R, "TAU", tau, 2, n) ||
        Short_Mat(R, "ZR", zr, n, m) || Short_Mat(R, "ZI", zi, n, m))
        return;
    // ar, ai and tau must be as HTRIDI left them, since the reflection vectors, sigmas and phases
    // are read from there.
    Full_Record rec{ar, ai};
    Back_Transform(n, rec, tau, m, zr, zi);
}

void HTRIB3(int32_t n, Eis_Mat a, Eis_Mat tau, int32_t m, Eis_Mat zr, Eis_Mat zi) {
    static constexpr std::string_view R = "HTRIB3";
    if (m <= 0 || n < 1) return;
    if (Short_Mat(R, "A", a, n, n) || Short_Mat(R, "TAU", tau, 2, n) || Short_Mat(R, "ZR", zr, n, m) ||
        Short_Mat(R, "ZI", zi, n, m))
        return;
    Packed_Record rec{a};
    Back_Transform(n, rec, tau, m, zr, zi);
}

namespace {

// The driver steps after the reduction, shared by CH and CH3.
template <class Back>
void Finish_Hermitian(int32_t n, Eis_Vec w, bool matz, Eis_Mat zr, int32_t& ierr, Eis_Vec e,
                      Eis_Vec e2, std::string_view msg_tqlrat, std::string_view msg_tql2, Back&& back) {
    // Without vectors only the squared subdiagonal e2 is used; with them TQL2 takes e itself.
    if (!matz) {
        TQLRAT(n, w, e2, ierr);
        if (ierr != 0) Record_Failure(msg_tqlrat);
        return;
    }
    // TQL2 multiplies its rotations into zr, so zr must start as the identity to end as the
    // vectors of the tridiagonal matrix.
    for (int32_t j = 1; j <= n; ++j) {
        for (int32_t i = 1; i <= n; ++i) zr(i, j) = 0.0;
        zr(j, j) = 1.0;
    }
    TQL2(n, w, e, zr, ierr);
    if (ierr != 0) {
        // The driver's message replaces any left by the solver, and the back transformation is
        // skipped, so zr and zi do not hold vectors of the input matrix.
        Record_Failure(msg_tql2);
        return;
    }
    back();
}

}  // namespace

void CH(int32_t n, Eis_Mat ar, Eis_Mat ai, Eis_Vec w, bool matz, Eis_Mat zr, Eis_Mat zi, int32_t& ierr) {
    static constexpr std::string_view R = "CH";
    if (n < 1) {
        ierr = 0;
        return;
    }
    // Sizes come first because the finiteness scan indexes the views. The vector arrays are
    // checked only when matz asks for them.
    if (Short_Mat(R, "AR", ar, n, n) || Short_Mat(R, "AI", ai, n, n) || Short_Vec(R, "W", w, n) ||
        (matz && (Short_Mat(R, "ZR", zr, n, n) || Short_Mat(R, "ZI", zi, n, n)))) {
        ierr = Eispack_Argument_Error;
        return;
    }
    // The lower triangles, the diagonal of ai included (it is read as given).
    if (Nonfinite_Mat(R, "AR", ar, n, n, Stored::Lower) || Nonfinite_Mat(R, "AI", ai, n, n, Stored::Lower)) {
        ierr = Eispack_Nonfinite_Error;
        return;
    }
    // The nested call runs once: its largest element lies in [1/2, 1), so its own shift is 0. For
    // 2^400, k is -401 and the eigenvalues are multiplied by 2^401. Eigenvectors do not depend on
    // the factor, so zr and zi go in directly.
    if (const int32_t k = Range_Shift(
            std::max(Largest_Mat(ar, n, n, Stored::Lower), Largest_Mat(ai, n, n, Stored::Lower)), Single_Range)) {
        Scaled_Copy cr(ar, n, n, k, Stored::Lower), ci(ai, n, n, k, Stored::Lower);
        Scaled_Values v(w, n);
        CH(n, cr.Mat(), ci.Mat(), v.Vec(), matz, zr, zi, ierr);
        v.Carry_Back(-k);
        return;
    }
    std::vector<double> e(n), e2(n), tau(2 * static_cast<std::size_t>(n));
    Eis_Mat tv = vtlo::Mat_View<double>(tau.data(), 2, n, 1, 2);
    // The reduction overwrites the lower triangles of ar and ai, and HTRIBK reads them again, so
    // nothing may change them in between. On the scaled path the copies take this instead. w
    // carries the tridiagonal diagonal into the solver and the eigenvalues out.
    HTRIDI(n, ar, ai, w, e, e2, tv);
    Finish_Hermitian(n, w, matz, zr, ierr, e, e2, " CH - Fatal error!: Nonzero error return from TLQRAT",
                     " CH - Fatal error!: Nonzero error return from TLQ2", [&] { HTRIBK(n, ar, ai, tv, n, zr, zi); });
}

void CH3(int32_t n, Eis_Mat a, Eis_Vec w, bool matz, Eis_Mat zr, Eis_Mat zi, int32_t& ierr) {
    static constexpr std::string_view R = "CH3";
    if (n < 1) {
        ierr = 0;
        return;
    }
    if (Short_Mat(R, "A", a, n, n) || Short_Vec(R, "W", w, n) ||
        (matz && (Short_Mat(R, "ZR", zr, n, n) || Short_Mat(R, "ZI", zi, n, n)))) {
        ierr = Eispack_Argument_Error;
        return;
    }
    // Both triangles are scanned and copied in full, since the upper one holds the imaginary
    // parts.
    if (Nonfinite_Mat(R, "A", a, n, n)) {
        ierr = Eispack_Nonfinite_Error;
        return;
    }
    if (const int32_t k = Range_Shift(Largest_Mat(a, n, n), Single_Range)) {
        Scaled_Copy c(a, n, n, k);
        Scaled_Values v(w, n);
        CH3(n, c.Mat(), v.Vec(), matz, zr, zi, ierr);
        v.Carry_Back(-k);
        return;
    }
    std::vector<double> e(n), e2(n), tau(2 * static_cast<std::size_t>(n));
    Eis_Mat tv = vtlo::Mat_View<double>(tau.data(), 2, n, 1, 2);
    // The whole of a, diagonal included, becomes the record that HTRIB3 reads, so a no longer
    // holds the matrix afterwards.
    HTRID3(n, a, w, e, e2, tv);
    Finish_Hermitian(n, w, matz, zr, ierr, e, e2, " CH3 - Fatal error!: Nonzero error return from TQLRAT.",
                     " CH3 - Fatal error!: Nonzero error return from TQL2.", [&] { HTRIB3(n, a, tv, n, zr, zi); });
}

}  // namespace vtlo_legacy
