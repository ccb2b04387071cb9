// UB search from observed scattering vectors of a crystal of known cell and
// space group, with its optional step-by-step listing.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_maths.h"
#include "foundation/vtlo_strings.h"
#include "geometry/vtlo_geom_work.h"
#include "reflections/vtlo_reflections.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_platform.h"
#include "symmetry/vtlo_gspacegroups.h"

namespace vtlo {
using namespace geom_work;

namespace {

// The listing target of one call: nothing, standard output (never closed) or
// a named file (closed when the call ends).
class Listing {
public:
    bool Open(std::optional<std::string_view> filename) {
        if (!filename) return true;
        const std::string_view name = Trim_Right(*filename);
        if (name == "stdout") {
            out_ = &std::cout;
            return true;
        }
        // writable for the users the folder lets write
        const std::string path(name);
        if (!Open_Shared_Stream(file_, path)) return false;
        out_ = &file_;
        return true;
    }
    ~Listing() { Finish(); }
    // Ends the listing (a file is closed): whether every line reached its
    // target. Nothing is written after it.
    bool Finish() {
        if (!out_) return ok_;
        out_->flush();
        if (out_ == &file_) file_.close();
        ok_ = !out_->fail();
        out_ = nullptr;
        return ok_;
    }
    explicit operator bool() const { return out_ != nullptr; }
    Listing& operator<<(std::string_view line) {
        if (out_) *out_ << line << '\n';
        return *this;
    }

private:
    std::ofstream file_;
    std::ostream* out_ = nullptr;
    bool ok_ = true;
};

// A failure of the search itself: ierr -1, flag, "ubfrqcel: " + text, and its
// listing line after four blanks.
void Fail(Listing& out, std::string_view text, std::string_view listing_line) {
    Set_Error_Flag(-1, "ubfrqcel: " + std::string(text));
    out << "    " + std::string(listing_line);
}

// Whether a count (a real, from products that an integer might not hold)
// passes its bound; an infinite count does, a NaN (no count) does not.
bool Beyond(double count, int64_t bound) { return !std::isnan(count) && !(count <= double(bound)); }

// The refusal of a search beyond the step bound.
void Fail_Steps(Listing& out) {
    const std::string text = "The search would take more than " + std::to_string(Ubfrqcel_Max_Steps) +
                             " steps (about two seconds): narrow it with a smaller rtol, fewer vectors or pairs, "
                             "or a smaller cell";
    Fail(out, text, "Error: " + text);
}

// For each column of q (1-based) the first column that holds the same
// vector (the same three components): itself for a vector not given before.
std::vector<int> First_Occurrences(Mat_View<const float> q) {
    const int n = q.cols();
    std::vector<int> order(static_cast<std::size_t>(n)), first(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) order[static_cast<std::size_t>(k)] = k + 1;
    auto key = [&](int k) { return std::array<float, 3>{q(1, k), q(2, k), q(3, k)}; };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return key(a) < key(b); });
    for (std::size_t i = 0; i < order.size(); ++i) {
        const bool again = i > 0 && key(order[i]) == key(order[i - 1]);
        const int k = order[i];
        first[static_cast<std::size_t>(k - 1)] = again ? first[static_cast<std::size_t>(order[i - 1] - 1)] : k;
    }
    return first;
}

// A failure of a routine the search calls: its error stays, the listing gets
// "Error: " and its message.
void Fail_Keep(Listing& out) { out << "    Error: " + std::string(Trim_Right(Lib_Error.msg)); }

struct Stored_UB {
    Mat3 ub;
    float r;
};

// R-factor of a UB over the kept vectors: the mean distance of UB^-1 q from
// the nearest integer indices (halves rounded away from zero).
float R_Factor(const Mat3& ubinv, const std::vector<Vec3>& qv) {
    double sum = 0.0;
    for (const Vec3& q : qv) {
        double e2 = 0.0;
        for (int i = 0; i < 3; ++i) {
            const double hc = double(ubinv[i][0]) * q[0] + double(ubinv[i][1]) * q[1] + double(ubinv[i][2]) * q[2];
            const double e = hc - std::round(hc);
            e2 += e * e;
        }
        sum += std::sqrt(e2);
    }
    return float(sum / double(qv.size()));
}

bool Same_UB(const Mat3& a, const Mat3& b) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (!(std::fabs(double(a[i][j]) - b[i][j]) <= 1.0e-5)) return false;
    return true;
}

// Offers an accepted UB to the store: duplicates (every element within
// 1.0E-5 of a stored UB) are dropped; a full store gives up its worst entry
// (the first of equal worst) only to a strictly better one.
void Offer(std::vector<Stored_UB>& store, std::size_t capacity, const Mat3& ub, float r) {
    for (const Stored_UB& s : store)
        if (Same_UB(s.ub, ub)) return;
    if (store.size() < capacity) {
        store.push_back({ub, r});
        return;
    }
    std::size_t worst = 0;
    for (std::size_t k = 1; k < store.size(); ++k)
        if (store[k].r > store[worst].r) worst = k;
    if (store[worst].r > r) store[worst] = {ub, r};
}

// The search of ubfrqcel on its resolved limits, with the listing open.
void Search(std::string_view spg_id, Mat_View<const float> q, const std::array<float, 6>& cell,
            std::vector<Mat3>& ubs, std::vector<float>& rfacs, int32_t nqmax, int32_t npairs_max, int32_t nubs_max,
            float angle_min, float rtol, float rfac_max, Listing& out) {
    if (out) {
        out << " => Input parameters:";
        out << Fmt("(4x,a,1x,6f10.4)", "CELL =", cell);
        out << Fmt("(4x,a12,1x,i8,1x,a)", "NQMAX =", nqmax, "! Maximum number of q-vectors used in the search");
        out << Fmt("(4x,a12,1x,i8,1x,a)", "NPAIRS_MAX =", npairs_max,
                   "! Maximum number of reflections pairs to be tested");
        out << Fmt("(4x,a12,1x,i8,1x,a)", "NUBS_MAX =", nubs_max, "! Maximum number of ub-matrices");
        out << Fmt("(4x,a12,1x,f8.4,1x,a)", "ANGLE_MIN =", angle_min, "! Minimum angle between selected pairs");
        out << Fmt("(4x,a12,1x,f8.4,1x,a)", "RTOL =", rtol, "! Indexing tolerance in reciprocal space");
        out << Fmt("(4x,a12,1x,f8.4,1x,a)", "RFAC_MAX =", rfac_max, "! Maximum allowed R-factor");
        out << "" << " => Units:" << "    Length: angstrom" << "    Angle:  degrees";
    }

    // The shortest vectors, in ascending order of s = |q| / 2.
    out << "" << " => Building q and s arrays";
    const int n = q.rows() == 3 ? q.cols() : 0;
    if (q.rows() != 3 && q.cols() > 0) {
        Fail(out, "q must hold three components per vector", "Error: q must hold three components per vector");
        return;
    }
    if (n < 2) {
        Fail(out, "At least two reflections must be given", "Error:  At least two reflections must be given");
        return;
    }
    for (int k = 1; k <= n; ++k) {
        const Vec3 v{q(1, k), q(2, k), q(3, k)};
        if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2])) {
            Fail(out, "The scattering vectors must be finite", "Error: The scattering vectors must be finite");
            return;
        }
    }
    // A null vector has no direction and falls on integer indices under
    // every UB: it would be paired with nothing and lower every R-factor.
    for (int k = 1; k <= n; ++k) {
        const Vec3 v{q(1, k), q(2, k), q(3, k)};
        if (Norm(v) <= Ubfrqcel_Null_Length) {
            const std::string text = "Scattering vector " + std::to_string(k) + " (" + Fmt_Short(v[0]) + " " +
                                     Fmt_Short(v[1]) + " " + Fmt_Short(v[2]) + ") is null (length " +
                                     Fmt_Short(Ubfrqcel_Null_Length) + " or less): remove it";
            Fail(out, text, "Error: " + text);
            return;
        }
    }
    // A vector given again is searched once, as its first occurrence.
    const std::vector<int> first = First_Occurrences(q);
    std::vector<int> given;
    for (int k = 1; k <= n; ++k)
        if (first[static_cast<std::size_t>(k - 1)] == k) given.push_back(k);
    const int nd = int(given.size());
    const int nq = std::min(nqmax, nd);
    // The work of the search, counted in steps (one kept vector scored
    // against one UB matrix) before each part of it is done; the listing's
    // lines of the repeated and the kept vectors first.
    double steps = out ? double(n - nd + nq) * Ubfrqcel_Steps_Per_Line : 0.0;
    if (Beyond(steps, Ubfrqcel_Max_Steps)) {
        Fail_Steps(out);
        return;
    }
    if (out)
        for (int k = 1; k <= n; ++k)
            if (const int f = first[static_cast<std::size_t>(k - 1)]; f != k)
                out << "    Vector " + std::to_string(k) + " repeats vector " + std::to_string(f) + ": searched once";
    if (nd < 2) {
        const std::string text = "At least two different reflections must be given: vector 2 repeats vector 1";
        Fail(out, text, "Error: " + text);
        return;
    }
    std::vector<float> s(static_cast<std::size_t>(nd));
    for (int j = 0; j < nd; ++j) {
        const int k = given[static_cast<std::size_t>(j)];
        s[static_cast<std::size_t>(j)] = float(0.5 * Norm(Vec3{q(1, k), q(2, k), q(3, k)}));
    }
    const std::vector<int32_t> perm = SORT_R(Vec_View<const float>(s.data(), nd), nd);
    std::vector<Vec3> qv(static_cast<std::size_t>(nq));
    std::vector<float> sv(static_cast<std::size_t>(nq));
    for (int j = 0; j < nq; ++j) {
        const int d = perm[static_cast<std::size_t>(j)];
        const int k = given[static_cast<std::size_t>(d - 1)];
        qv[static_cast<std::size_t>(j)] = {q(1, k), q(2, k), q(3, k)};
        sv[static_cast<std::size_t>(j)] = s[static_cast<std::size_t>(d - 1)];
    }
    const float smin = sv.front() - rtol, smax = sv.back() + rtol;
    if (out) {
        out << "    List of scattering vectors that will be used in the search";
        out << Fmt("(4x,a6,3a12,4x,a21)", "N", "q_x", "q_y", "q_z", "s = sin(theta)/lambda");
        for (int j = 0; j < nq; ++j) {
            const Vec3& v = qv[static_cast<std::size_t>(j)];
            out << Fmt("(4x,i6,3f12.6,4x,f21.6)", j + 1, v[0], v[1], v[2], sv[static_cast<std::size_t>(j)]);
        }
    }

    // Cell, group and the reflections of the window [smin, smax].
    out << "" << " => Generating reflections";
    CELL_G_TYPE cel;
    SET_CRYSTAL_CELL(Vec3{cell[0], cell[1], cell[2]}, Vec3{cell[3], cell[4], cell[5]}, cel);
    if (Lib_Error.ierr != 0) {
        Fail_Keep(out);
        return;
    }
    std::unique_ptr<SPG_TYPE> spg;
    Set_SpaceGroup(spg_id, spg);
    if (Lib_Error.ierr != 0 || !spg) {
        if (Lib_Error.ierr == 0) Set_Error_Flag(-1, "ubfrqcel: The space group could not be set");
        Fail_Keep(out);
        return;
    }
    // The list of the window and the walk that builds it, bounded before
    // either is made.
    {
        const double lo = std::max(0.0, 2.0 * double(smin)), hi = 2.0 * double(smax);
        const double shell = 4.0 / 3.0 * 3.141592653589793 * (hi * hi * hi - lo * lo * lo) * double(cel.vol) /
                             double(std::max(spg->num_lat, 0) + 1);
        if (Beyond(shell, Ubfrqcel_Max_Reflections)) {
            const std::string text = "The reflection list of the search window would hold more than " +
                                     std::to_string(Ubfrqcel_Max_Reflections) +
                                     " reflections: reduce rtol or use shorter vectors";
            Fail(out, text, "Error: " + text);
            return;
        }
        double walk = 1.0;
        for (int i = 0; i < 3; ++i) walk *= 2.0 * std::floor(2.0 * double(cel.cell[i]) * double(smax) + 1.5) + 1.0;
        if (Beyond(walk, Ubfrqcel_Max_Walk)) {
            const std::string text = "The reflection list of the search window would take more than " +
                                     std::to_string(Ubfrqcel_Max_Walk) +
                                     " index triples to build: reduce rtol or use shorter vectors";
            Fail(out, text, "Error: " + text);
            return;
        }
    }
    REFLIST_TYPE list;
    Gen_SRefl_List(cel, *spg, smin, smax, list);
    if (Lib_Error.ierr != 0) {
        Fail_Keep(out);
        return;
    }
    const int nref = list.nref;
    out << "    Space group: " + std::string(Trim_Right(spg->spg_symb));
    out << Fmt("(4x,a,1x,i6)", "Number of generated reflections:", nref);

    // Candidates of each kept vector: the list elements j with |s(k) - s(j)|
    // <= rtol, in list order. Among the elements in ascending order of s they
    // form one run, found by two bisections; the lists themselves are made
    // only where they are used.
    out << "" << " => Setting candidates";
    std::vector<int32_t> by_s(static_cast<std::size_t>(std::max(nref, 0)));
    for (int j = 1; j <= nref; ++j) by_s[static_cast<std::size_t>(j - 1)] = j;
    auto s_of = [&](int32_t j) { return double(list.ref(j).s); };
    std::stable_sort(by_s.begin(), by_s.end(), [&](int32_t a, int32_t b) {
        const double x = s_of(a), y = s_of(b);
        return x < y || (!std::isnan(x) && std::isnan(y));
    });
    std::vector<std::array<std::size_t, 2>> run(static_cast<std::size_t>(nq), {0, 0});
    int indexed = 0;
    if (rtol >= 0.0f) {
        const double tol = double(rtol);
        for (int k = 0; k < nq; ++k) {
            const double sk = sv[static_cast<std::size_t>(k)];
            auto near = [&](double x) { return std::fabs(sk - x) <= tol; };
            const auto first = std::partition_point(by_s.begin(), by_s.end(), [&](int32_t j) {
                const double x = s_of(j);
                return x < sk && !near(x);
            });
            const auto last = std::partition_point(first, by_s.end(), [&](int32_t j) {
                const double x = s_of(j);
                return x <= sk || near(x);
            });
            run[static_cast<std::size_t>(k)] = {static_cast<std::size_t>(first - by_s.begin()),
                                                static_cast<std::size_t>(last - by_s.begin())};
            if (last > first) ++indexed;
        }
    }
    auto count = [&](int k) {
        const auto& r = run[static_cast<std::size_t>(k)];
        return r[1] - r[0];
    };
    auto candidates = [&](int k) {
        const auto& r = run[static_cast<std::size_t>(k)];
        std::vector<int32_t> c(by_s.begin() + std::ptrdiff_t(r[0]), by_s.begin() + std::ptrdiff_t(r[1]));
        std::sort(c.begin(), c.end());
        return c;
    };
    if (nq < 1 || indexed < 2) {
        Fail(out, "Number of indexed reflections is less than two. UB matrix cannot be determined.",
             "Error: Number of indexed reflections is less than two. UB matrix cannot be determined.");
        return;
    }

    // The choice of the pairs, counted before it is made as the angles it
    // tests when no two indexed vectors lie far enough apart.
    steps += 0.5 * double(indexed) * double(indexed - 1) * Ubfrqcel_Steps_Per_Angle;
    if (Beyond(steps, Ubfrqcel_Max_Steps)) {
        Fail_Steps(out);
        return;
    }

    // Pairs: each vector with candidates takes its nearest later partner (in
    // s order) with candidates and more than angle_min away.
    std::vector<std::array<int, 2>> pairs;
    bool pairs_full = false;
    for (int i = 0; i < nq; ++i) {
        if (count(i) == 0) continue;
        for (int j = i + 1; j < nq; ++j) {
            if (count(j) == 0) continue;
            const double c = Dot(qv[static_cast<std::size_t>(i)], qv[static_cast<std::size_t>(j)]) /
                             (4.0 * double(sv[static_cast<std::size_t>(i)]) * sv[static_cast<std::size_t>(j)]);
            if (acosd(std::clamp(c, -1.0, 1.0)) > double(angle_min)) {
                pairs.push_back({i, j});
                break;
            }
        }
        if (int(pairs.size()) == npairs_max) {
            pairs_full = true;
            break;
        }
    }

    // The work left, bounded before it is done: every candidate listed, and
    // for every UB a pair gives its building, its scoring against every kept
    // vector and its offer to the store (up to as many entries compared as
    // the store holds at most).
    if (out)
        for (int k = 0; k < nq; ++k) steps += double(count(k)) * Ubfrqcel_Steps_Per_Line;
    double tries = 0.0;
    for (const auto& [i, j] : pairs) tries += double(count(i)) * double(count(j));
    const double stored = std::min(double(nubs_max), tries);
    steps += tries * (Ubfrqcel_Steps_Per_UB + double(nq) + stored * Ubfrqcel_Steps_Per_Entry);
    if (Beyond(steps, Ubfrqcel_Max_Steps)) {
        Fail_Steps(out);
        return;
    }

    if (out) {
        out << "    List of reflections that can be indexed: ";
        out << Fmt("(4x,a6,4a12,3a6,a12)", "N", "q_x", "q_y", "q_z", "s", "H", "K", "L", "s");
        for (int k = 0; k < nq; ++k) {
            if (count(k) == 0) continue;
            const Vec3& v = qv[static_cast<std::size_t>(k)];
            out << Fmt("(4x,i6,4f12.6)", k + 1, v[0], v[1], v[2], sv[static_cast<std::size_t>(k)]);
            for (const int32_t j : candidates(k)) {
                const REFL_TYPE& r = list.ref(j);
                out << Fmt("(58x,3i6,f12.6)", r.h[0], r.h[1], r.h[2], r.s);
            }
        }
    }

    out << "" << " => Selecting pairs";
    if (pairs_full) out << "    Maximum number of pairs reached.";
    if (pairs.empty()) {
        Fail(out, "No valid pair found for testing cell", "Error: No valid pair found for testing cell.");
        return;
    }

    // Every pair of candidate indices of every pair of vectors gives a UB.
    out << "" << " => Testing pairs";
    const Mat3& B = cel.BL_M;
    std::vector<Stored_UB> store;
    store.reserve(static_cast<std::size_t>(std::min(nubs_max, 1024)));
    for (const auto& [i, j] : pairs) {
        out << Fmt("(4x,a,i3,1x,i3)", "Pair", i + 1, j + 1);
        const Vec3& qi = qv[static_cast<std::size_t>(i)];
        const Vec3& qj = qv[static_cast<std::size_t>(j)];
        const std::vector<int32_t> cand_i = candidates(i), cand_j = candidates(j);
        for (const int32_t a : cand_i) {
            const REFL_TYPE& ra = list.ref(a);
            const Vec3 ha{float(ra.h[0]), float(ra.h[1]), float(ra.h[2])};
            for (const int32_t b : cand_j) {
                const REFL_TYPE& rb = list.ref(b);
                const Vec3 hb{float(rb.h[0]), float(rb.h[1]), float(rb.h[2])};
                const Mat3 ub = Get_UB_From_Pair(B, ha, hb, qi, qj);
                if (Lib_Error.ierr != 0) {
                    Clear_Error();
                    continue;
                }
                // Scale-aware: a UB is skipped only when it is truly singular,
                // whatever the volume of the cell.
                Mat3 ubinv{};
                Inverse_Matrix3_Scaled(Mat_View<const float>(ub), Mat_View<float>(ubinv));
                if (Lib_Error.ierr != 0) {
                    Clear_Error();
                    continue;
                }
                const float r = R_Factor(ubinv, qv);
                if (r < rfac_max) Offer(store, static_cast<std::size_t>(nubs_max), ub, r);
            }
        }
    }
    if (store.empty()) {
        Fail(out, "No UB-matrix found. Increase rtol or rfac.", "Error: No UB-matrix found. Increase rtol or rfac.");
        return;
    }
    if (Lib_Error.ierr != 0) return;

    // Best first.
    const int m = int(store.size());
    std::vector<float> rs(static_cast<std::size_t>(m));
    for (int k = 0; k < m; ++k) rs[static_cast<std::size_t>(k)] = store[static_cast<std::size_t>(k)].r;
    const std::vector<int32_t> order = SORT_R(Vec_View<const float>(rs.data(), m), m);
    ubs.reserve(static_cast<std::size_t>(m));
    rfacs.reserve(static_cast<std::size_t>(m));
    for (const int32_t k : order) {
        ubs.push_back(store[static_cast<std::size_t>(k - 1)].ub);
        rfacs.push_back(store[static_cast<std::size_t>(k - 1)].r);
    }
    if (out) {
        out << " => Best UB matrix found:";
        const Mat3& best = ubs.front();
        for (int r = 0; r < 3; ++r) out << Fmt("(6x,3f14.8)", best[r][0], best[r][1], best[r][2]);
        out << Fmt("(4x,a,f8.3)", "R-Fac: ", rfacs.front());
    }
}

}  // namespace

void ubfrqcel(std::string_view spg_id, Mat_View<const float> q, const std::array<float, 6>& cell,
              std::vector<Mat3>& ubs, std::vector<float>& rfacs, std::optional<int32_t> nqmax_in,
              std::optional<int32_t> npairs_max_in, std::optional<int32_t> nubs_max_in,
              std::optional<float> angle_min_in, std::optional<float> rtol_in, std::optional<float> rfac_max_in,
              std::optional<std::string_view> filename) {
    ubs.clear();
    rfacs.clear();
    Clear_Error();
    const int32_t nqmax = nqmax_in.value_or(20), npairs_max = npairs_max_in.value_or(3);
    const int32_t nubs_max = nubs_max_in.value_or(20);
    const float angle_min = angle_min_in.value_or(40.0f), rtol = rtol_in.value_or(0.2f);
    const float rfac_max = rfac_max_in.value_or(0.2f);
    if (nqmax < 1 || npairs_max < 1 || nubs_max < 1) {
        Set_Error_Flag(-1, "ubfrqcel: nqmax, npairs_max and nubs_max must be at least 1");
        return;
    }
    Listing out;
    if (!out.Open(filename)) {
        Set_Error_Flag(-1, "ubfrqcel: Cannot open output file " + std::string(Trim_Right(*filename)));
        return;
    }
    Search(spg_id, q, cell, ubs, rfacs, nqmax, npairs_max, nubs_max, angle_min, rtol, rfac_max, out);
    // A listing asked for and not written whole fails a search that found
    // its matrices; the error of a failed search stays.
    if (!out.Finish() && Lib_Error.ierr == 0) {
        ubs.clear();
        rfacs.clear();
        Set_Error_Flag(-1, Trim_Right(*filename) == "stdout"
                               ? std::string("ubfrqcel: Error writing standard output")
                               : "ubfrqcel: Error writing output file " + std::string(Trim_Right(*filename)));
    }
}

}  // namespace vtlo
