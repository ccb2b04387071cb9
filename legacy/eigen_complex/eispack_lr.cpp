// Complex general matrices by elimination: the stabilised elementary
// reduction to Hessenberg form and its back transformation, the modified LR
// iteration for eigenvalues (COMLR) and eigenvectors (COMLR2), and the
// driver CG_LR.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "legacy/eigen_complex/eispack_hessenberg_common.h"

namespace vtlo_legacy {

using namespace eispack_detail;

namespace {

// Finds the eigenvalues, and on request the eigenvectors, of a complex matrix kept as separate
// real and imaginary arrays with 1-based indices. Eliminate brings the block low..igh to
// Hessenberg form and leaves its multipliers below the subdiagonal; LR_Iterate then works on that
// form and splits off eigenvalues from the bottom up. LR_Vectors wraps the iteration: it saves the
// Hessenberg matrix, builds the reduction's transformation in z, back substitutes and has
// LR_Repair improve poor vectors. The multipliers and the interchange record belong together,
// since later stages replay them step by step. CG_LR runs the whole chain between balancing and
// its reversal, while the other public routines check their arguments and run one stage.
bool Bad_Interchanges(std::string_view r, int32_t low, int32_t igh, const Eis_Ivec& interchanges) {
    if (Short_Ivec(r, "INTERCHANGES", interchanges, igh - 1)) return true;
    // Just the entries low+1..igh-1 are written by the reduction and read later, so the others may
    // hold anything. A bad entry here would be used directly as a row index.
    for (int32_t i = low + 1; i <= igh - 1; ++i)
        if (interchanges(i) < low || interchanges(i) > igh) {
            Out_Of_Range(r, "INTERCHANGES");
            return true;
        }
    return false;
}

// Clears column m - 1 below its subdiagonal for m = low+1..igh-1. Each row operation is paired
// with the inverse column operation, so the result stays similar to the input. With low = 1 and
// igh = 4 there are two steps, m = 2 and m = 3.
void Eliminate(int32_t n, int32_t low, int32_t igh, Eis_Mat& ar, Eis_Mat& ai, Eis_Ivec& interchanges) {
    for (int32_t m = low + 1; m <= igh - 1; ++m) {
        // Starting from zero with a strict comparison means that a column of zeros keeps p = m,
        // and that ties go to the topmost row.
        double xr = 0.0, xi = 0.0;
        int32_t p = m;
        for (int32_t i = m; i <= igh; ++i)
            if (Size1(ar(i, m - 1), ai(i, m - 1)) > Size1(xr, xi)) {
                xr = ar(i, m - 1);
                xi = ai(i, m - 1);
                p = i;
            }
        interchanges(m) = p;
        if (p != m) {
            // The row exchange starts at column m - 1, so multipliers stored by earlier steps are
            // not moved. The replay must therefore apply interchange m just before or after the
            // multipliers of step m, and not all interchanges at once.
            for (int32_t j = m - 1; j <= n; ++j) {
                std::swap(ar(p, j), ar(m, j));
                std::swap(ai(p, j), ai(m, j));
            }
            // The matching column exchange completes the similarity. It stops at row igh because
            // the balanced form has zeros below igh in the columns of the block.
            for (int32_t j = 1; j <= igh; ++j) {
                std::swap(ar(j, p), ar(j, m));
                std::swap(ai(j, p), ai(j, m));
            }
        }
        // A zero pivot means the whole column is already clear; going on would divide by zero.
        if (xr == 0.0 && xi == 0.0) continue;
        for (int32_t i = m + 1; i <= igh; ++i) {
            double yr = ar(i, m - 1), yi = ai(i, m - 1);
            if (yr == 0.0 && yi == 0.0) continue;
            // The pivot has the largest |re| + |im|, so the modulus of a multiplier is at most
            // sqrt(2). For a column holding 2 and 4, the 4 moves up and the multiplier is 2 / 4 =
            // 0.5.
            Cdiv(yr, yi, xr, xi, yr, yi);
            // The multiplier is kept in the place of the element it eliminates. Readers of the
            // Hessenberg matrix must ignore everything below the subdiagonal.
            ar(i, m - 1) = yr;
            ai(i, m - 1) = yi;
            for (int32_t j = m; j <= n; ++j) {
                ar(i, j) = ar(i, j) - yr * ar(m, j) + yi * ai(m, j);
                ai(i, j) = ai(i, j) - yr * ai(m, j) - yi * ar(m, j);
            }
            // Subtracting y times row m from row i is undone on the other side by adding y times
            // column i to column m. Without this the eigenvalues would change.
            for (int32_t j = 1; j <= igh; ++j) {
                ar(j, m) = ar(j, m) + yr * ar(j, i) - yi * ai(j, i);
                ai(j, m) = ai(j, m) + yr * ai(j, i) + yi * ar(j, i);
            }
        }
    }
}

// The LR iteration on the block low..igh. With vectors, the row and column
// operations reach the whole matrix and the transformations go into z.
// Returns false (ierr set) when the budget of 30n steps runs out.
bool LR_Iterate(int32_t n, int32_t low, int32_t igh, Eis_Mat& hr, Eis_Mat& hi, Eis_Vec& wr, Eis_Vec& wi,
                bool vectors, Eis_Mat* zr, Eis_Mat* zi, int32_t& ierr) {
    // Rows outside low..igh are already triangular, so their diagonal elements are eigenvalues and
    // need no iteration.
    for (int32_t i = 1; i <= n; ++i)
        if (i < low || i > igh) {
            wr(i) = hr(i, i);
            wi(i) = hi(i, i);
        }
    int32_t en = igh;
    // tr and ti sum the shifts subtracted from the active diagonal so far; every eigenvalue found
    // gets them added back.
    double tr = 0.0, ti = 0.0;
    // The budget is shared by all eigenvalues, whereas its counts the steps spent on the current
    // one.
    int32_t itn = Iteration_Budget_Per_Order * n;
    while (en >= low) {
        int32_t its = 0;
        const int32_t enm1 = en - 1;
        for (;;) {
            // Looks upwards for a subdiagonal element too small to change the sum of its two
            // diagonal neighbours. With neighbours of total size 2 and an element of 1e-17, 2 +
            // 1e-17 rounds to 2 and the block starts at that l. If none is found, l ends at low.
            int32_t l = en;
            for (; l >= low + 1; --l) {
                const double tst1 = Size1(hr(l - 1, l - 1), hi(l - 1, l - 1)) + Size1(hr(l, l), hi(l, l));
                const double tst2 = tst1 + Size1(hr(l, l - 1), hi(l, l - 1));
                if (tst2 == tst1) break;
            }
            // The last row has separated, so its diagonal element plus the summed shifts is an
            // eigenvalue. With vectors the matrix element is restored too, because the triangular
            // matrix is used again for the back substitution.
            if (l == en) {
                if (vectors) {
                    hr(en, en) += tr;
                    hi(en, en) += ti;
                    wr(en) = hr(en, en);
                    wi(en) = hi(en, en);
                } else {
                    wr(en) = hr(en, en) + tr;
                    wi(en) = hi(en, en) + ti;
                }
                break;
            }
            if (itn == 0) {
                // ierr names the eigenvalue that did not converge. Those at en+1..igh, and those
                // outside the block, are already final in wr and wi.
                ierr = en;
                return false;
            }
            double sr, si;
            // After 10 and 20 steps without a separation, a shift made from subdiagonal sizes
            // replaces the usual one, to break a cycle. its is tested before it is raised, so
            // these are the 11th and 21st steps for this eigenvalue.
            if (its == 10 || its == 20) {
                // At en = 2 the element (enm1, en-2) does not exist: zero.
                const double ar2 = en >= 3 ? std::fabs(hr(enm1, en - 2)) : 0.0;
                const double ai2 = en >= 3 ? std::fabs(hi(enm1, en - 2)) : 0.0;
                sr = std::fabs(hr(en, enm1)) + ar2;
                si = std::fabs(hi(en, enm1)) + ai2;
            } else {
                Wilkinson_Shift(hr, hi, en, hr(en, enm1), hi(en, enm1), sr, si);
            }
            // The whole diagonal from low is shifted, not just from l, because the same tr and ti
            // are later added back to every eigenvalue still to be found.
            for (int32_t i = low; i <= en; ++i) {
                hr(i, i) -= sr;
                hi(i, i) -= si;
            }
            tr += sr;
            ti += si;
            ++its;
            --itn;
            // Two consecutive small subdiagonal elements.
            double xr = Size1(hr(enm1, enm1), hi(enm1, enm1));
            // The scan carries sizes upwards: yi and yr are the subdiagonals below and above row
            // m, and xi, zzr, xr the diagonals at m+1, m, m-1. No divisor yi is zero, as the
            // search above passed over that element as not negligible.
            double yr = Size1(hr(en, enm1), hi(en, enm1));
            double zzr = Size1(hr(en, en), hi(en, en));
            int32_t m = enm1;
            for (; m >= l + 1; --m) {
                const double yi = yr;
                yr = Size1(hr(m, m - 1), hi(m, m - 1));
                const double xi = zzr;
                zzr = xr;
                xr = Size1(hr(m - 1, m - 1), hi(m - 1, m - 1));
                // With diagonals of size 1 and both subdiagonals 1e-9, tst1 is about 3e9 and
                // adding 1e-9 leaves it unchanged, so the elimination may start at row m instead
                // of l.
                const double tst1 = zzr / yi * (zzr + xr + xi);
                const double tst2 = tst1 + yr;
                if (tst2 == tst1) break;
            }
            if (m < l + 1) m = l;
            // Eigenvalues need just the columns of the active block; the vectors need the complete
            // triangle, so their row operations run on to column n.
            const int32_t row_end = vectors ? n : en;
            // Decomposition H = L.R with interchanges.
            for (int32_t i = m + 1; i <= en; ++i) {
                const double x_r = hr(i - 1, i - 1), x_i = hi(i - 1, i - 1);
                const double y_r = hr(i, i - 1), y_i = hi(i, i - 1);
                double qr, qi;
                // The larger of the two elements becomes the pivot. The subdiagonal one is
                // nonzero, since the search did not stop at it, so the divisor is nonzero as well.
                // With x = 1 and y = 4 the rows are exchanged and the multiplier is 0.25.
                if (Size1(x_r, x_i) < Size1(y_r, y_i)) {
                    for (int32_t j = i - 1; j <= row_end; ++j) {
                        std::swap(hr(i - 1, j), hr(i, j));
                        std::swap(hi(i - 1, j), hi(i, j));
                    }
                    Cdiv(x_r, x_i, y_r, y_i, qr, qi);
                    // wr(i) serves as a flag here, 1 for exchanged and -1 for not, read by the
                    // column pass below. This is allowed because eigenvalues at positions up to en
                    // are not yet stored.
                    wr(i) = 1.0;
                } else {
                    Cdiv(y_r, y_i, x_r, x_i, qr, qi);
                    wr(i) = -1.0;
                }
                // The subdiagonal place holds the multiplier of L until the column pass takes it
                // out again.
                hr(i, i - 1) = qr;
                hi(i, i - 1) = qi;
                for (int32_t j = i; j <= row_end; ++j) {
                    hr(i, j) = hr(i, j) - qr * hr(i - 1, j) + qi * hi(i - 1, j);
                    hi(i, j) = hi(i, j) - qr * hi(i - 1, j) - qi * hr(i - 1, j);
                }
            }
            // Composition R.L.
            // Without vectors the column operations start at row low, not at
            // l: a subdiagonal element found negligible is not set to zero,
            // and once the diagonal has moved under the shifts it may count
            // again, making the block reach above l. Rows low..l-1 of its
            // columns must then be those of the transformed matrix (left
            // behind, they gave a double eigenvalue 2 of a normal matrix of
            // order 5 as 2 +- 2.7e-9 i); the eigenvalues are now those of
            // the iteration with vectors, bit for bit.
            const int32_t col_start = vectors ? 1 : low;
            for (int32_t j = m + 1; j <= en; ++j) {
                const double x_r = hr(j, j - 1), x_i = hi(j, j - 1);
                // The place must be zero before the columns are combined, because the pass down to
                // i = j builds the new subdiagonal element there. With multiplier 0.5, no exchange
                // and a diagonal element of 2, it becomes 0 + 0.5 * 2 = 1.
                hr(j, j - 1) = 0.0;
                hi(j, j - 1) = 0.0;
                if (wr(j) > 0.0) {
                    for (int32_t i = col_start; i <= j; ++i) {
                        std::swap(hr(i, j - 1), hr(i, j));
                        std::swap(hi(i, j - 1), hi(i, j));
                    }
                    // The columns low..igh of z are zero outside rows low..igh, so these rows are
                    // enough.
                    if (vectors)
                        for (int32_t i = low; i <= igh; ++i) {
                            std::swap((*zr)(i, j - 1), (*zr)(i, j));
                            std::swap((*zi)(i, j - 1), (*zi)(i, j));
                        }
                }
                for (int32_t i = col_start; i <= j; ++i) {
                    hr(i, j - 1) = hr(i, j - 1) + x_r * hr(i, j) - x_i * hi(i, j);
                    hi(i, j - 1) = hi(i, j - 1) + x_r * hi(i, j) + x_i * hr(i, j);
                }
                if (vectors)
                    for (int32_t i = low; i <= igh; ++i) {
                        (*zr)(i, j - 1) = (*zr)(i, j - 1) + x_r * (*zr)(i, j) - x_i * (*zi)(i, j);
                        (*zi)(i, j - 1) = (*zi)(i, j - 1) + x_r * (*zi)(i, j) + x_i * (*zr)(i, j);
                    }
            }
        }
        // The active block shrinks by one row; its starts again at zero, but the steps already
        // taken stay charged to itn.
        en = enm1;
    }
    return true;
}

// The repair of the LR vectors by inverse iteration. The LR transformations
// are not unitary, and their product grows with the order: for random
// matrices of order 100 the accumulated transformation reaches norms of
// 1e4 to 1e5 and the triangular form elements of 1e8, so the vectors that
// the back substitution gives carry residuals of 1e-6 to 1e-4 however
// exactly each step is done. Each vector whose residual against the
// Hessenberg matrix h0 it belongs to (the input, kept) exceeds eps |h0|
// (sums of |re| + |im|, |h0| the largest column sum) is carried back through
// the reduction's transformation, improved by at most three steps of
// inverse iteration with its own eigenvalue on h0 (the factor's zero pivots
// replaced by eps |h0|), as long as each step lowers the residual, and
// carried forward again. A vector within the bound stays exactly as the
// back substitution made it.
class LR_Repair {
public:
    // Must run before the iteration, which overwrites hr and hi. The copy includes the multipliers
    // below the subdiagonal, which the two transformations read later. Work vectors have n + 1
    // elements so that they can be indexed from 1.
    LR_Repair(int32_t n, int32_t low, int32_t igh, const Eis_Ivec& interchanges, const Eis_Mat& hr,
              const Eis_Mat& hi)
        : n_(n), low_(low), igh_(igh), inter_(interchanges), h0r_(Square(n)), h0i_(Square(n)), fr_(Square(n)),
          fi_(Square(n)), mr_(n + 1), mi_(n + 1), swapped_(n + 1), ur_(n + 1), ui_(n + 1), yr_(n + 1), yi_(n + 1) {
        for (int32_t j = 1; j <= n; ++j)
            for (int32_t i = 1; i <= n; ++i) {
                H0r(i, j) = hr(i, j);
                H0i(i, j) = hi(i, j);
            }
        for (int32_t j = 1; j <= n; ++j) {
            double col = 0.0;
            // The sum stops at row j + 1, since what lies below is multipliers and not part of the
            // Hessenberg matrix.
            for (int32_t i = 1; i <= std::min(j + 1, n); ++i) col += Size1(H0r(i, j), H0i(i, j));
            norm_ = std::max(norm_, col);
        }
    }

    // Expects z in the coordinates of the balanced matrix, thus before balancing is undone, and
    // column j to belong to the eigenvalue wr(j), wi(j).
    void Repair(const Eis_Vec& wr, const Eis_Vec& wi, Eis_Mat& zr, Eis_Mat& zi) {
        if (!(norm_ > 0.0) || !std::isfinite(norm_)) return;
        const double tol = kEps * norm_;
        for (int32_t j = 1; j <= n_; ++j) {
            for (int32_t i = 1; i <= n_; ++i) {
                ur_[i] = zr(i, j);
                ui_[i] = zi(i, j);
            }
            To_Hessenberg(ur_, ui_);
            const double lr = wr(j), li = wi(j);
            double best = Residual(lr, li, ur_, ui_);
            // A zero or non-finite vector has an infinite residual and so passes on to the solve,
            // which fails for it; its column is then left as it was.
            if (!(best > tol)) continue;
            // One factorisation serves all three steps, as the eigenvalue is not changed between
            // them.
            Factor(lr, li);
            bool improved = false;
            for (int32_t step = 0; step < 3; ++step) {
                yr_ = ur_;
                yi_ = ui_;
                if (!Solve(yr_, yi_)) break;
                const double res = Residual(lr, li, yr_, yi_);
                // Equality also ends the loop, and so does an infinite residual. ur_ and ui_ still
                // hold the best vector at that point.
                if (!(res < best)) break;
                best = res;
                ur_ = yr_;
                ui_ = yi_;
                improved = true;
            }
            // Without a gain z is not written, which spares the column the rounding of a trip
            // through both transformations.
            if (!improved) continue;
            From_Hessenberg(ur_, ui_);
            for (int32_t i = 1; i <= n_; ++i) {
                zr(i, j) = ur_[i];
                zi(i, j) = ui_[i];
            }
        }
    }

private:
    static constexpr double kEps = 2.220446049250313e-16;
    static std::size_t Square(int32_t n) { return static_cast<std::size_t>(n) * static_cast<std::size_t>(n); }
    // Column by column storage with 1-based arguments: for n_ = 4, element (2, 3) lies at 2 * 4 +
    // 1 = 9.
    std::size_t At(int32_t i, int32_t j) const { return static_cast<std::size_t>(j - 1) * n_ + (i - 1); }
    double& H0r(int32_t i, int32_t j) { return h0r_[At(i, j)]; }
    double& H0i(int32_t i, int32_t j) { return h0i_[At(i, j)]; }
    double& Fr(int32_t i, int32_t j) { return fr_[At(i, j)]; }
    double& Fi(int32_t i, int32_t j) { return fi_[At(i, j)]; }

    // u := T^-1 u, T the reduction's transformation (the interchange of
    // step i, then its multipliers, for i = low+1..igh-1).
    void To_Hessenberg(std::vector<double>& ur, std::vector<double>& ui) {
        // Runs in the order of the reduction. Within a step the interchange comes first, because
        // the multipliers were computed after the rows had been exchanged.
        for (int32_t i = low_ + 1; i <= igh_ - 1; ++i) {
            const int32_t p = inter_(i);
            if (p != i) {
                std::swap(ur[i], ur[p]);
                std::swap(ui[i], ui[p]);
            }
            for (int32_t k = i + 1; k <= igh_; ++k) {
                const double xr = H0r(k, i - 1), xi = H0i(k, i - 1);
                ur[k] = ur[k] - xr * ur[i] + xi * ui[i];
                ui[k] = ui[k] - xr * ui[i] - xi * ur[i];
            }
        }
    }

    // u := T u.
    void From_Hessenberg(std::vector<double>& ur, std::vector<double>& ui) {
        // The exact reverse of To_Hessenberg: last step first, multipliers added back, then the
        // interchange. Another order would combine multipliers with the wrong rows.
        for (int32_t i = igh_ - 1; i >= low_ + 1; --i) {
            for (int32_t k = i + 1; k <= igh_; ++k) {
                const double xr = H0r(k, i - 1), xi = H0i(k, i - 1);
                ur[k] = ur[k] + xr * ur[i] - xi * ui[i];
                ui[k] = ui[k] + xr * ui[i] + xi * ur[i];
            }
            const int32_t p = inter_(i);
            if (p != i) {
                std::swap(ur[i], ur[p]);
                std::swap(ui[i], ui[p]);
            }
        }
    }

    // |h0 u - l u| / |u| (sums of |re| + |im|); infinity for a zero or
    // non-finite u.
    double Residual(double lr, double li, const std::vector<double>& ur, const std::vector<double>& ui) {
        double res = 0.0, len = 0.0;
        for (int32_t i = 1; i <= n_; ++i) {
            double sr = -(lr * ur[i] - li * ui[i]), si = -(lr * ui[i] + li * ur[i]);
            // Starts at the subdiagonal, because h0 carries multipliers further to the left.
            for (int32_t k = i > 1 ? i - 1 : 1; k <= n_; ++k) {
                sr = sr + H0r(i, k) * ur[k] - H0i(i, k) * ui[k];
                si = si + H0r(i, k) * ui[k] + H0i(i, k) * ur[k];
            }
            res += Size1(sr, si);
            len += Size1(ur[i], ui[i]);
        }
        // Infinity instead of NaN keeps the caller's comparisons meaningful: such a vector is
        // never accepted as an improvement.
        if (!(len > 0.0) || !std::isfinite(len) || !std::isfinite(res)) return HUGE_VAL;
        return res / len;
    }

    // The triangular decomposition of h0 - l with interchanges of
    // neighbouring rows; a zero pivot becomes eps |h0|.
    void Factor(double lr, double li) {
        const double eps3 = kEps * norm_;
        for (int32_t j = 1; j <= n_; ++j)
            for (int32_t i = 1; i <= std::min(j + 1, n_); ++i) {
                Fr(i, j) = H0r(i, j);
                Fi(i, j) = H0i(i, j);
            }
        for (int32_t i = 1; i <= n_; ++i) {
            Fr(i, i) -= lr;
            Fi(i, i) -= li;
        }
        for (int32_t i = 2; i <= n_; ++i) {
            const int32_t p = i - 1;
            // Below each pivot a Hessenberg matrix has one element, so comparing two neighbouring
            // rows is full partial pivoting.
            swapped_[i] = Size1(Fr(i, p), Fi(i, p)) > Size1(Fr(p, p), Fi(p, p));
            if (swapped_[i])
                for (int32_t j = p; j <= n_; ++j) {
                    std::swap(Fr(i, j), Fr(p, j));
                    std::swap(Fi(i, j), Fi(p, j));
                }
            // After the exchange the pivot is the larger of the two, so if it is zero the element
            // below is zero too and the multiplier comes out as 0 / eps3 = 0.
            if (Fr(p, p) == 0.0 && Fi(p, p) == 0.0) Fr(p, p) = eps3;
            Cdiv(Fr(i, p), Fi(i, p), Fr(p, p), Fi(p, p), mr_[i], mi_[i]);
            for (int32_t j = i; j <= n_; ++j) {
                Fr(i, j) = Fr(i, j) - mr_[i] * Fr(p, j) + mi_[i] * Fi(p, j);
                Fi(i, j) = Fi(i, j) - mr_[i] * Fi(p, j) - mi_[i] * Fr(p, j);
            }
        }
        if (Fr(n_, n_) == 0.0 && Fi(n_, n_) == 0.0) Fr(n_, n_) = eps3;
    }

    // y := (h0 - l)^-1 y, then divided by its largest |re| + |im|; false
    // when the solution is not finite.
    bool Solve(std::vector<double>& yr, std::vector<double>& yi) {
        // Replays Factor on the right-hand side, exchange before elimination. yr[i - 1] is already
        // final when row i uses it, so the loop must run upwards in i.
        for (int32_t i = 2; i <= n_; ++i) {
            if (swapped_[i]) {
                std::swap(yr[i], yr[i - 1]);
                std::swap(yi[i], yi[i - 1]);
            }
            yr[i] = yr[i] - mr_[i] * yr[i - 1] + mi_[i] * yi[i - 1];
            yi[i] = yi[i] - mr_[i] * yi[i - 1] - mi_[i] * yr[i - 1];
        }
        double big = 0.0;
        for (int32_t i = n_; i >= 1; --i) {
            double sr = yr[i], si = yi[i];
            for (int32_t j = i + 1; j <= n_; ++j) {
                sr = sr - Fr(i, j) * yr[j] + Fi(i, j) * yi[j];
                si = si - Fr(i, j) * yi[j] - Fi(i, j) * yr[j];
            }
            // With l close to an eigenvalue some pivot is tiny, and the quotient grows strongly
            // along the wanted eigenvector. That growth is what improves the vector, and also why
            // overflow is tested for.
            Cdiv(sr, si, Fr(i, i), Fi(i, i), yr[i], yi[i]);
            if (!std::isfinite(yr[i]) || !std::isfinite(yi[i])) return false;
            big = std::max(big, Size1(yr[i], yi[i]));
        }
        if (!(big > 0.0)) return false;
        // Scaling to largest size 1 keeps the next step from starting with huge numbers; elements
        // of size 4e12 and 2e12 become 1 and 0.5.
        for (int32_t i = 1; i <= n_; ++i) {
            yr[i] /= big;
            yi[i] /= big;
        }
        return true;
    }

    int32_t n_, low_, igh_;
    // Held by reference: the caller's interchange record must outlive this object and stay
    // unchanged until Repair is done.
    const Eis_Ivec& inter_;
    // h0r_, h0i_ keep the saved matrix with its multipliers. fr_, fi_ and mr_, mi_ hold the
    // triangle and the row multipliers for one eigenvalue and are overwritten by each Factor.
    std::vector<double> h0r_, h0i_, fr_, fi_, mr_, mi_;
    // Element i tells whether rows i - 1 and i were exchanged in Factor; Solve repeats the same
    // exchanges.
    std::vector<char> swapped_;
    // ur_, ui_ hold the best vector so far in Hessenberg coordinates, yr_, yi_ the trial of the
    // current step.
    std::vector<double> ur_, ui_, yr_, yi_;
    double norm_ = 0.0;
};

void LR_Vectors(int32_t n, int32_t low, int32_t igh, const Eis_Ivec& interchanges, Eis_Mat& hr, Eis_Mat& hi,
                Eis_Vec& wr, Eis_Vec& wi, Eis_Mat& zr, Eis_Mat& zi, int32_t& ierr) {
    ierr = 0;
    // Built first, while hr and hi still hold the reduced matrix and its multipliers.
    LR_Repair repair(n, low, igh, interchanges, hr, hi);
    for (int32_t j = 1; j <= n; ++j)
        for (int32_t i = 1; i <= n; ++i) {
            zr(i, j) = i == j ? 1.0 : 0.0;
            zi(i, j) = 0.0;
        }
    // The transformation of the elimination reduction.
    for (int32_t i = igh - 1; i >= low + 1; --i) {
        for (int32_t k = i + 1; k <= igh; ++k) {
            zr(k, i) = hr(k, i - 1);
            zi(k, i) = hi(k, i - 1);
        }
        const int32_t j = interchanges(i);
        if (j == i) continue;
        // As row i is a unit row, its exchange with row j reduces to moving row j up and leaving
        // the unit row in its place.
        for (int32_t k = i; k <= igh; ++k) {
            zr(i, k) = zr(j, k);
            zi(i, k) = zi(j, k);
            zr(j, k) = 0.0;
            zi(j, k) = 0.0;
        }
        zr(j, i) = 1.0;
    }
    // On failure z holds the transformations accumulated so far, not eigenvectors.
    if (!LR_Iterate(n, low, igh, hr, hi, wr, wi, true, &zr, &zi, ierr)) return;
    const double norm = Upper_Norm(n, hr, hi);
    // The eigenvalue that stood here is already stored in wr(1).
    hr(1, 1) = norm;
    // For order 1 or a zero triangle there is nothing to back substitute, and z is left as
    // accumulated.
    if (n == 1 || norm == 0.0) return;
    Triangular_Vectors(n, low, igh, hr, hi, wr, wi, zr, zi, norm, false);
    repair.Repair(wr, wi, zr, zi);
}

}  // namespace

void COMPLEX_ELIMINATION_HESSENBERG(int32_t n, int32_t low, int32_t igh, Eis_Mat ar, Eis_Mat ai,
                                    Eis_Ivec interchanges) {
    static constexpr std::string_view R = "COMPLEX_ELIMINATION_HESSENBERG";
    // A block of fewer than three rows has nothing below its subdiagonal. This return comes before
    // the argument checks, so nothing is reported in that case.
    if (igh - low < 2) return;
    if (Bad_Bounds(R, n, low, igh) || Short_Mat(R, "AR", ar, n, n) || Short_Mat(R, "AI", ai, n, n) ||
        Short_Ivec(R, "INTERCHANGES", interchanges, igh - 1))
        return;
    Eliminate(n, low, igh, ar, ai, interchanges);
}

void COMPLEX_ELIMINATION_BACK_TRANSFORM(int32_t n, int32_t low, int32_t igh, Eis_Mat ar, Eis_Mat ai,
                                        Eis_Ivec interchanges, int32_t m, Eis_Mat zr, Eis_Mat zi) {
    static constexpr std::string_view R = "COMPLEX_ELIMINATION_BACK_TRANSFORM";
    if (m <= 0 || igh - low < 2) return;
    if (Bad_Bounds(R, n, low, igh) || Short_Mat(R, "AR", ar, n, igh) || Short_Mat(R, "AI", ai, n, igh) ||
        Bad_Interchanges(R, low, igh, interchanges) || Short_Mat(R, "ZR", zr, n, m) || Short_Mat(R, "ZI", zi, n, m))
        return;
    // Steps are undone from the last to the first, multipliers before the interchange, which turns
    // vectors of the Hessenberg matrix into vectors of the matrix that was reduced.
    for (int32_t mp = igh - 1; mp >= low + 1; --mp) {
        for (int32_t i = mp + 1; i <= igh; ++i) {
            const double xr = ar(i, mp - 1), xi = ai(i, mp - 1);
            if (xr == 0.0 && xi == 0.0) continue;
            for (int32_t j = 1; j <= m; ++j) {
                zr(i, j) = zr(i, j) + xr * zr(mp, j) - xi * zi(mp, j);
                zi(i, j) = zi(i, j) + xr * zi(mp, j) + xi * zr(mp, j);
            }
        }
        const int32_t p = interchanges(mp);
        if (p == mp) continue;
        for (int32_t j = 1; j <= m; ++j) {
            std::swap(zr(p, j), zr(mp, j));
            std::swap(zi(p, j), zi(mp, j));
        }
    }
}

void COMLR(int32_t n, int32_t low, int32_t igh, Eis_Mat hr, Eis_Mat hi, Eis_Vec wr, Eis_Vec wi, int32_t& ierr) {
    static constexpr std::string_view R = "COMLR";
    if (n < 1) {
        ierr = 0;
        return;
    }
    if (Bad_Bounds(R, n, low, igh) || Short_Mat(R, "HR", hr, n, n) || Short_Mat(R, "HI", hi, n, n) ||
        Short_Vec(R, "WR", wr, n) || Short_Vec(R, "WI", wi, n)) {
        ierr = Eispack_Argument_Error;
        return;
    }
    // LR_Iterate sets ierr just on failure, so it has to be cleared here.
    ierr = 0;
    LR_Iterate(n, low, igh, hr, hi, wr, wi, false, nullptr, nullptr, ierr);
}

void COMLR2(int32_t n, int32_t low, int32_t igh, Eis_Ivec interchanges, Eis_Mat hr, Eis_Mat hi, Eis_Vec wr,
            Eis_Vec wi, Eis_Mat zr, Eis_Mat zi, int32_t& ierr) {
    static constexpr std::string_view R = "COMLR2";
    if (n < 1) {
        ierr = 0;
        return;
    }
    if (Bad_Bounds(R, n, low, igh) || Bad_Interchanges(R, low, igh, interchanges) || Short_Mat(R, "HR", hr, n, n) ||
        Short_Mat(R, "HI", hi, n, n) || Short_Vec(R, "WR", wr, n) || Short_Vec(R, "WI", wi, n) ||
        Short_Mat(R, "ZR", zr, n, n) || Short_Mat(R, "ZI", zi, n, n)) {
        ierr = Eispack_Argument_Error;
        return;
    }
    // hr and hi must still carry the reduction's multipliers below the subdiagonal, with the
    // matching interchanges, as z is built from them.
    LR_Vectors(n, low, igh, interchanges, hr, hi, wr, wi, zr, zi, ierr);
}

void CG_LR(int32_t n, Eis_Mat ar, Eis_Mat ai, Eis_Vec wr, Eis_Vec wi, bool matz, Eis_Mat zr, Eis_Mat zi,
           int32_t& ierr) {
    static constexpr std::string_view R = "CG_LR";
    if (Short_Mat(R, "AR", ar, n, n) || Short_Mat(R, "AI", ai, n, n) || Short_Vec(R, "WR", wr, n) ||
        Short_Vec(R, "WI", wi, n) || (matz && (Short_Mat(R, "ZR", zr, n, n) || Short_Mat(R, "ZI", zi, n, n)))) {
        ierr = Eispack_Argument_Error;
        return;
    }
    // Tested before the magnitude is measured, so the scaling below works on finite elements.
    if (Nonfinite_Mat(R, "AR", ar, n, n) || Nonfinite_Mat(R, "AI", ai, n, n)) {
        ierr = Eispack_Nonfinite_Error;
        return;
    }
    // A nonzero shift sends scaled copies through the same driver. Eigenvalues scale with the
    // matrix and are carried back by -k; eigenvectors do not change under scaling and need no
    // correction.
    if (const int32_t k = Range_Shift(std::max(Largest_Mat(ar, n, n), Largest_Mat(ai, n, n)), Single_Range)) {
        Scaled_Copy cr(ar, n, n, k), ci(ai, n, n, k);
        Scaled_Values vr(wr, n), vi(wi, n);
        CG_LR(n, cr.Mat(), ci.Mat(), vr.Vec(), vi.Vec(), matz, zr, zi, ierr);
        vr.Carry_Back(-k);
        vi.Carry_Back(-k);
        return;
    }
    ierr = 0;
    if (n < 1) return;
    // Allocated after the test for n < 1, so a negative order never becomes a vector size.
    std::vector<double> scale(n);
    std::vector<int32_t> interchanges(n, 0);
    Eis_Ivec iv(interchanges);
    int32_t low = 1, igh = n;
    COMPLEX_BALANCE(n, ar, ai, low, igh, scale);
    // For a smaller block the interchanges stay zero, which does no harm because the loops that
    // read them are then empty.
    if (low + 1 <= igh - 1) Eliminate(n, low, igh, ar, ai, iv);
    if (matz) {
        LR_Vectors(n, low, igh, iv, ar, ai, wr, wi, zr, zi, ierr);
        if (ierr != 0) {
            Record_Failure(" CG_LR - Fatal error!: Nonzero error return from COMLR2.");
            return;
        }
        // Balancing was applied first and is therefore undone last, after the repair has finished
        // in balanced coordinates.
        COMPLEX_BALANCE_BACK_TRANSFORM(n, low, igh, scale, n, zr, zi);
    } else {
        LR_Iterate(n, low, igh, ar, ai, wr, wi, false, nullptr, nullptr, ierr);
        if (ierr != 0) Record_Failure(" CG_LR - Fatal error!: Nonzero error return from COMLR.");
    }
}

}  // namespace vtlo_legacy
