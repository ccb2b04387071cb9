// Reflection-list generators: the main generator (shell, satellites,
// absences, ordering and merging), the second (unique) generator, the
// full-sphere generator of the UB search and the asymmetric-unit generator.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "foundation/vtlo_maths.h"
#include "reflections/vtlo_reflections.h"
#include "reflections/vtlo_reflections_work.h"
#include "runtime/vtlo_convert.h"
#include "symmetry/vtlo_rational.h"

namespace vtlo {

using namespace refl_detail;

namespace {

// nint(length * 2 * smax + 1) in single precision; 0 for a value that is not
// a number or out of range.
int32_t auto_limit(float length, float smax) {
    // The extra 1 widens the box by one index beyond length * 2 * smax, so rounding cannot cut off
    // the outermost vectors. A length of 10 with smax 0.5 gives 11.
    const float x = length * 2.0f * smax + 1.0f;
    int32_t v = 0;
    // A failed conversion yields limit 0, which leaves only index 0 along that axis instead of an
    // endless or overflowing loop.
    if (!Checked_Nint(static_cast<double>(x), v)) return 0;
    return v;
}

// First centring translation as reals (n entries), empty when there is none.
std::vector<float> first_centring(const SPG_TYPE& spg, int n) {
    std::vector<float> t;
    // Callers take the empty vector as the sign to skip the centring test altogether.
    if (spg.num_lat <= 0 || spg.lat_tr.cols() < 1) return t;
    // The translation is cut to the shorter of n and the stored rows, so a group of lower
    // dimension is not read out of bounds.
    const int m = std::min(n, spg.lat_tr.rows());
    t.resize(static_cast<std::size_t>(m));
    for (int i = 1; i <= m; ++i) t[static_cast<std::size_t>(i - 1)] = Rational_To_Real(spg.lat_tr(i, 1));
    return t;
}

// Guards the use of p as loop positions: once 1 is subtracted, a repeated value would leave one
// entry of the index triple unset.
bool is_permutation_123(const std::array<int32_t, 3>& p) {
    std::array<int32_t, 3> q = p;
    std::sort(q.begin(), q.end());
    return q[0] == 1 && q[1] == 2 && q[2] == 3;
}

// Merging of a list ordered by s: label, first and last member of each unique
// reflection, then its representative (the member with most positive
// entries, negated when its first entry is negative and its negative belongs
// to the same unique reflection under Friedel's law or a centre). Returns the
// positions (0-based) of the chosen members and whether each is negated.
struct Merged {
    std::vector<int> pos;
    std::vector<char> negate;
};

// The list must ascend in s, because the inner scan stops at the first member outside the window.
// Each unlabelled vector opens a unique reflection and claims the equivalent vectors after it. A
// second pass then picks one member of each as representative. The cost grows with the number of
// vectors that share nearly the same s.
Merged merge_ordered(const std::vector<int32_t>& hv, int d, const std::vector<float>& s, const Op_Table& T,
                     bool friedel, float window) {
    const int n = static_cast<int>(s.size());
    std::vector<int> label(static_cast<std::size_t>(n), 0);
    std::vector<int> first, last;
    for (int i = 0; i < n; ++i) {
        if (label[static_cast<std::size_t>(i)] != 0) continue;
        // Labels are the position plus 1, so that 0 can mean not yet claimed.
        label[static_cast<std::size_t>(i)] = i + 1;
        first.push_back(i);
        last.push_back(i);
        const int32_t* hi = hv.data() + static_cast<std::size_t>(i) * d;
        // The window is measured from the first member, not from the previous one, so a chain of
        // small steps in s cannot stretch a group.
        for (int j = i + 1; j < n && std::fabs(s[static_cast<std::size_t>(i)] - s[static_cast<std::size_t>(j)]) <= window;
             ++j) {
            if (Equivalent(T, hi, hv.data() + static_cast<std::size_t>(j) * d, friedel)) {
                label[static_cast<std::size_t>(j)] = i + 1;
                // Later matches push the end of the range outwards. Members of other reflections
                // may lie between first and last, which is why the second pass checks the label at
                // every position.
                last.back() = j;
            }
        }
    }
    const bool friedel_in_force = friedel || T.centred != 1;
    Merged out;
    for (std::size_t u = 0; u < first.size(); ++u) {
        const int f = first[u], l = last[u];
        int best = f, best_pos = -1;
        for (int j = f; j <= l; ++j) {
            if (label[static_cast<std::size_t>(j)] != f + 1) continue;
            int npos = 0;
            for (int c = 0; c < d; ++c) npos += hv[static_cast<std::size_t>(j) * d + c] > 0 ? 1 : 0;
            // The strict comparison keeps the earliest member on a tie. When no member has a
            // positive entry, best stays at the first one.
            if (npos > 0 && npos > best_pos) {
                best_pos = npos;
                best = j;
            }
        }
        char neg = 0;
        const int32_t* hb = hv.data() + static_cast<std::size_t>(best) * d;
        // Negation needs the opposite vector in the list itself. With (-1,1,1) and (1,-1,-1) both
        // present and merged, the first wins with two positive entries and is then turned into
        // (1,-1,-1). If (1,-1,-1) was not generated, (-1,1,1) stays as it is.
        if (hb[0] < 0 && friedel_in_force) {
            // the negative belongs to the same unique reflection
            for (int j = f; j <= l && !neg; ++j) {
                if (label[static_cast<std::size_t>(j)] != f + 1) continue;
                const int32_t* hj = hv.data() + static_cast<std::size_t>(j) * d;
                bool is_neg = true;
                for (int c = 0; c < d; ++c) is_neg = is_neg && hj[c] == -hb[c];
                if (is_neg) neg = 1;
            }
        }
        out.pos.push_back(best);
        out.negate.push_back(neg);
    }
    return out;
}

}  // namespace

// Counts reciprocal lattice points as the volume of a sphere of radius 2 * stl_max times the cell
// volume, with 5 % added to the outer sphere. For stl_max 0.5 and volume 1000 the cube term is
// 1.05 and the result 4398.
int32_t Get_Max_Num_Refl(float stl_max, float volume, std::optional<float> stl_min, std::optional<int32_t> mult) {
    const float f105 = 1.05f;
    float b = ((8.0f * stl_max) * stl_max) * stl_max * f105;
    // The inner sphere is removed without the 5 % margin: stl_min 0.25 takes off 0.125, so the
    // example falls from 4398 to 3875.
    if (stl_min) b -= ((8.0f * *stl_min) * *stl_min) * *stl_min;
    const double x = static_cast<double>(b) * 4.0 * 3.141592653589793 * static_cast<double>(volume) / 3.0;
    int32_t n = 0;
    // A count too large for the integer saturates at the maximum, while a negative or undefined
    // one becomes 0.
    if (!Checked_Nint(x, n)) n = x > 0 ? std::numeric_limits<int32_t>::max() : 0;
    // Estimates the unique reflections as twice the count over the multiplicity, cut to an
    // integer: 4398 with multiplicity 8 gives 1099. The doubling is done in 64 bits, and a
    // multiplicity below 1 counts as 1, which avoids a division by zero.
    if (mult) n = static_cast<int32_t>((2 * static_cast<int64_t>(n)) / std::max<int32_t>(*mult, 1));
    return n;
}

// Everything except the group keeps its option default. A null spg is allowed: no absences are
// then applied and each reflection gets multiplicity 1.
void Gen_Reflection_List(const CELL_G_TYPE& cell_g, float stl_min, float stl_max, REFLIST_TYPE& reflex,
                         const SPG_TYPE* spg) {
    Gen_Refl_Options opt;
    opt.spg = spg;
    Gen_Reflection_List(cell_g, stl_min, stl_max, reflex, opt);
}

// Works in three stages: the loops collect accepted vectors in the flat arrays hv, sv and code,
// sorting and merging change only the position list perm, and the last loop copies the chosen
// vectors into reflex. The three arrays must grow together, since one position addresses all of
// them.
void Gen_Reflection_List(const CELL_G_TYPE& cell_g, float stl_min, float stl_max, REFLIST_TYPE& reflex,
                         const Gen_Refl_Options& opt) {
    const SPG_TYPE* spg = opt.spg;
    // Reset before anything else, so that a run without satellites does not leave the caller with
    // vectors of an earlier run.
    if (opt.kout) Allocate_KVect_Info(0, 0, *opt.kout);

    // Propagation vectors in use.
    KVECT_INFO_TYPE kin;
    bool sat = false;
    // Starting from the lowest float means that an empty sintlim lets no satellite through.
    float sat_lim = -std::numeric_limits<float>::max();
    if (opt.kinfo) {
        kin = *opt.kinfo;
        sat = kin.nk > 0;
        // The largest of the limits serves for all satellites, whichever vector or coefficient set
        // they belong to.
        for (float v : kin.sintlim) sat_lim = std::max(sat_lim, v);
    } else if (const auto* ssg = spg ? dynamic_cast<const SUPERSPACEGROUP_TYPE*>(spg) : nullptr) {
        Allocate_KVect_Info(ssg->nk, ssg->nq, kin);
        // the group's vectors and coefficients, when it has them
        kin.kv = (ssg->kv.rows() == 3 && ssg->kv.cols() == kin.nk) ? ssg->kv : Matrix<float>();
        // A coefficient matrix of the wrong shape is replaced by an empty one. That brings nq to 0
        // below, so no satellites are generated although the indices keep their 3 + nk entries.
        kin.q_coeff = (ssg->q_coeff.rows() == kin.nk && ssg->q_coeff.cols() == kin.nq && kin.nq > 0) ? ssg->q_coeff
                                                                                                    : Matrix<int32_t>();
        sat = kin.nk > 0;
        sat_lim = stl_max;
    }
    const int nk = sat ? kin.nk : 0;
    const int d = 3 + nk;
    if (sat && opt.kout) *opt.kout = kin;
    const int nq = sat ? std::min(kin.nq, kin.q_coeff.cols()) : 0;
    // When the vectors are missing, s of a satellite is computed by the call that takes the cell
    // alone.
    const bool kv_ok = sat && kin.kv.rows() >= 3 && kin.kv.cols() >= nk;

    // Limits and order.
    std::array<int32_t, 3> lo{}, hi{};
    for (int i = 0; i < 3; ++i) {
        const int32_t H = auto_limit(cell_g.cell[static_cast<std::size_t>(i)], stl_max);
        // Limits from the caller replace the automatic ones completely, so they may also reach
        // beyond them.
        lo[static_cast<std::size_t>(i)] = opt.hlim ? (*opt.hlim)[static_cast<std::size_t>(i)][0] : -H;
        hi[static_cast<std::size_t>(i)] = opt.hlim ? (*opt.hlim)[static_cast<std::size_t>(i)][1] : H;
    }
    std::array<int32_t, 3> order{1, 2, 3};
    if (opt.loop_order && is_permutation_123(*opt.loop_order)) order = *opt.loop_order;
    // A given unique decides alone, even when it is false; order_by_s counts only when unique is
    // not set.
    bool ordering = opt.unique ? *opt.unique : opt.order_by_s.value_or(false);
    // A requested loop order is meant to survive into the list, so it switches off sorting and,
    // with it, merging.
    if (opt.loop_order) ordering = false;

    // Group tests on the first d-1 entries of the group's own dimension.
    Op_Table T;
    std::vector<float> t1;
    if (spg) {
        T = Make_Op_Table(*spg, d);
        t1 = first_centring(*spg, T.n);
    }
    const bool mag_test = spg && spg->mag_type != 2 && opt.mag_ext != 0;

    std::vector<int32_t> hv;     // kept vectors, d entries each
    std::vector<float> sv;       // their s
    std::vector<int32_t> code;   // their nuclear/magnetic code
    // Filled before the stl_min and absence tests, so it also holds the origin and absent vectors.
    std::vector<int32_t> src;    // main vectors with s <= stl_max, the origin of satellites
    std::vector<int32_t> cand(static_cast<std::size_t>(d), 0);

    // Sole entry into the kept arrays, for main vectors and satellites alike. Code 0 means present
    // in the nuclear test only, 1 magnetic only and 2 both; a vector absent in both is dropped.
    // Without a group every vector is kept with code 0.
    auto classify_and_keep = [&](const int32_t* h, float s) {
        int32_t c = 0;
        if (spg) {
            // Centring is tested first and ends the matter: a vector it excludes is dropped
            // without a magnetic test.
            if (!t1.empty() && Centring_Absent(h, T.n, t1)) return;
            const bool absent = Absent(T, h);
            bool mag_present = false;
            if (mag_test) mag_present = !Mh_Absent(T, *spg, h, d);
            if (!absent)
                c = mag_present ? 2 : 0;
            else if (mag_present)
                c = 1;
            else
                return;
        }
        hv.insert(hv.end(), h, h + d);
        sv.push_back(s);
        code.push_back(c);
    };

    // Main reflections.
    const int a1 = order[0] - 1, a2 = order[1] - 1, a3 = order[2] - 1;
    const auto& G = cell_g.GR;
    for (int32_t i1 = lo[static_cast<std::size_t>(a1)]; i1 <= hi[static_cast<std::size_t>(a1)]; ++i1) {
        for (int32_t i2 = lo[static_cast<std::size_t>(a2)]; i2 <= hi[static_cast<std::size_t>(a2)]; ++i2) {
            for (int32_t i3 = lo[static_cast<std::size_t>(a3)]; i3 <= hi[static_cast<std::size_t>(a3)]; ++i3) {
                int32_t hkl[3];
                hkl[a1] = i1;
                hkl[a2] = i2;
                hkl[a3] = i3;
                const float r1 = static_cast<float>(hkl[0]), r2 = static_cast<float>(hkl[1]),
                            r3 = static_cast<float>(hkl[2]);
                // The quadratic form of the indices with GR is the squared vector length, and s is
                // half its root. With G[0][0] = 0.01, the vector (2,0,0) gives q = 0.04 and s =
                // 0.1.
                const float q = r1 * r1 * G[0][0] + r2 * r2 * G[1][1] + r3 * r3 * G[2][2] +
                                2.0f * (r1 * r2 * G[0][1] + r1 * r3 * G[0][2] + r2 * r3 * G[1][2]);
                const float s = 0.5f * std::sqrt(q);
                // Written as a negated comparison so that an s that is not a number is rejected
                // too.
                if (!(s <= stl_max)) continue;
                // Stored ahead of the lower limit, because a satellite can reach stl_min even when
                // its main vector, or the origin, lies below it.
                if (sat) src.insert(src.end(), hkl, hkl + 3);
                // the origin is never listed
                if (s < stl_min || s < 1.0E-5f) continue;
                // Entries from the fourth on are still zero here, since the satellite loop that
                // fills them starts only after this one has ended.
                cand[0] = hkl[0];
                cand[1] = hkl[1];
                cand[2] = hkl[2];
                classify_and_keep(cand.data(), s);
            }
        }
    }

    // Satellites around every main vector with s <= stl_max.
    if (sat && nq > 0) {
        const std::size_t nsrc = src.size() / 3;
        for (std::size_t j = 0; j < nsrc; ++j) {
            for (int iq = 1; iq <= nq; ++iq) {
                // Each coefficient set is used with both signs. For the main vector (1,0,0), one
                // propagation vector and coefficient 2, this gives (1,0,0,-2) and (1,0,0,2).
                for (int sign = -1; sign <= 1; sign += 2) {
                    std::fill(cand.begin(), cand.end(), 0);
                    std::copy(src.begin() + static_cast<std::ptrdiff_t>(3 * j),
                              src.begin() + static_cast<std::ptrdiff_t>(3 * j + 3), cand.begin());
                    for (int m = 1; m <= nk; ++m) cand[static_cast<std::size_t>(2 + m)] = sign * kin.q_coeff(m, iq);
                    const float s = kv_ok ? Get_S_Of_Indices(Vec_View<const int32_t>(cand.data(), d), cell_g, nk, &kin.kv)
                                          : Get_S_Of_Indices(Vec_View<const int32_t>(cand.data(), d), cell_g);
                    // The upper bound is sat_lim rather than stl_max, and the lower bound is
                    // shared with the main vectors.
                    if (s <= sat_lim && s >= stl_min) classify_and_keep(cand.data(), s);
                }
            }
        }
    }

    int n = static_cast<int>(sv.size());
    std::vector<int> perm(static_cast<std::size_t>(n));
    // perm[i] is the position in the kept arrays of output entry i; the identity keeps the order
    // of generation.
    for (int i = 0; i < n; ++i) perm[static_cast<std::size_t>(i)] = i;
    std::vector<char> negate(static_cast<std::size_t>(n), 0);

    if (ordering && n > 0) {
        const std::vector<int32_t> idx = SORT_R(Vec_View<const float>(sv), n);
        // SORT_R returns positions counted from 1, hence the subtraction.
        for (int i = 0; i < n; ++i) perm[static_cast<std::size_t>(i)] = idx[static_cast<std::size_t>(i)] - 1;
        // Inside this branch ordering is true, so a unique that is set is also true. Without a
        // group there is nothing to merge by, and the list is only sorted.
        if (opt.unique && spg) {
            // merge_ordered walks through neighbours in s, so it is given sorted copies rather
            // than the kept arrays.
            std::vector<int32_t> ho(static_cast<std::size_t>(n) * d);
            std::vector<float> so(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i) {
                const int p = perm[static_cast<std::size_t>(i)];
                std::copy(hv.begin() + static_cast<std::ptrdiff_t>(p) * d, hv.begin() + static_cast<std::ptrdiff_t>(p + 1) * d,
                          ho.begin() + static_cast<std::ptrdiff_t>(i) * d);
                so[static_cast<std::size_t>(i)] = sv[static_cast<std::size_t>(p)];
            }
            const Merged m = merge_ordered(ho, d, so, T, opt.friedel, 1.0E-4f);
            std::vector<int> np(m.pos.size());
            // Merged positions refer to the sorted copies and must be led back through the old
            // perm before it is replaced.
            for (std::size_t u = 0; u < m.pos.size(); ++u) np[u] = perm[static_cast<std::size_t>(m.pos[u])];
            perm = np;
            // From here negate runs parallel to the shortened perm, one flag for each output
            // entry.
            negate.assign(m.negate.begin(), m.negate.end());
            n = static_cast<int>(perm.size());
        }
    }

    const Refl_Kind kind = Refl_Kind_From_Name(opt.kind_name);
    Allocate_Reflection_List(n, reflex, Refl_Kind_Name(kind), d);
    // The list has already been allocated with zero entries, so the caller gets an empty list and
    // not the previous one.
    if (n == 0) return;
    if (opt.iphase && reflex.Is_SRefl_Kind())
        for (int i = 1; i <= n; ++i) reflex.sref(i)->iph = *opt.iphase;
    std::vector<int32_t> work;
    for (int i = 1; i <= n; ++i) {
        const int p = perm[static_cast<std::size_t>(i - 1)];
        REFL_TYPE& r = reflex.ref(i);
        const int32_t* h = hv.data() + static_cast<std::size_t>(p) * d;
        const int sg = negate.size() > static_cast<std::size_t>(i - 1) && negate[static_cast<std::size_t>(i - 1)] ? -1 : 1;
        for (int c = 0; c < d; ++c) r.h[static_cast<std::size_t>(c)] = sg * h[c];
        if (d >= 4) {
            for (int iq = 1; iq <= nq; ++iq) {
                bool eq = true;
                // Magnitudes are compared because satellites come with both signs and merging may
                // flip them again: (1,0,0,-2) still finds the set with coefficient 2. The first
                // matching set wins, and without a match pcoeff keeps its value from the
                // allocation.
                for (int m = 1; m <= nk && eq; ++m)
                    eq = std::abs(r.h[static_cast<std::size_t>(2 + m)]) == std::abs(kin.q_coeff(m, iq));
                if (eq) {
                    r.pcoeff = iq;
                    break;
                }
            }
        }
        // s needs no correction for a negated vector, as h and -h have the same length.
        r.s = sv[static_cast<std::size_t>(p)];
        r.mult = spg ? Multiplicity(T, r.h.data(), opt.friedel, work) : 1;
        r.imag = code[static_cast<std::size_t>(p)];
    }
}

// ---------------------------------------------------------------------------

void Gen_Unique_Reflection_List(const CELL_G_TYPE& cell_g, const SPG_TYPE& spg, float stl_max, REFLIST_TYPE& reflex,
                                std::optional<bool> friedel_opt) {
    const bool friedel = friedel_opt.value_or(true);
    // Must be read before the allocation below, so that a list the caller has already typed keeps
    // its kind.
    const Refl_Kind kind = reflex.allocated() ? reflex.kind() : Refl_Kind::Refl;
    const int32_t H1 = auto_limit(cell_g.cell[0], stl_max), H2 = auto_limit(cell_g.cell[1], stl_max),
                  H3 = auto_limit(cell_g.cell[2], stl_max);
    const Op_Table T = Make_Op_Table(spg, 3);
    const std::vector<float> t1 = first_centring(spg, T.n);
    std::vector<int32_t> hv;
    std::vector<float> sv;
    // Friedel's law off: the whole box, so that Bijvoet mates are generated.
    const int32_t l0 = friedel ? 0 : -H3;
    for (int32_t h = -H1; h <= H1; ++h)
        for (int32_t k = -H2; k <= H2; ++k)
            for (int32_t l = l0; l <= H3; ++l) {
                if (h == 0 && k == 0 && l == 0) continue;
                const int32_t v[3] = {h, k, l};
                const float s = S_Of_Real(static_cast<float>(h), static_cast<float>(k), static_cast<float>(l), cell_g);
                if (s > stl_max) continue;
                // Only centring is tested before merging; the other absences are tested later,
                // once for each representative.
                if (spg.num_lat > 0 && !t1.empty() && Centring_Absent(v, T.n, t1)) continue;
                hv.insert(hv.end(), v, v + 3);
                sv.push_back(s);
            }
    const int n0 = static_cast<int>(sv.size());
    std::vector<int32_t> ho(hv.size());
    std::vector<float> so(sv.size());
    if (n0 > 0) {
        const std::vector<int32_t> idx = SORT_R(Vec_View<const float>(sv), n0);
        for (int i = 0; i < n0; ++i) {
            const int p = idx[static_cast<std::size_t>(i)] - 1;
            std::copy(hv.begin() + 3 * p, hv.begin() + 3 * p + 3, ho.begin() + 3 * i);
            so[static_cast<std::size_t>(i)] = sv[static_cast<std::size_t>(p)];
        }
    }
    // The window is ten times that of the main generator, so more neighbours are compared;
    // Equivalent still decides what is merged.
    const Merged m = merge_ordered(ho, 3, so, T, friedel, 1.0E-3f);
    std::vector<std::array<int32_t, 3>> out;
    std::vector<float> outs;
    std::vector<int32_t> outc;
    for (std::size_t u = 0; u < m.pos.size(); ++u) {
        const int p = m.pos[u];
        const int sg = m.negate[u] ? -1 : 1;
        std::array<int32_t, 3> v{sg * ho[3 * p], sg * ho[3 * p + 1], sg * ho[3 * p + 2]};
        int32_t c = 2;
        const bool mh = Mh_Absent(T, spg, v.data(), 3);
        if (Absent(T, v.data())) {
            // Absent in both tests: the reflection is left out. Absent in the group but
            // magnetically present gives code 1, and the remaining cases give 0 without and 2 with
            // a magnetic part.
            if (mh) continue;
            c = 1;
        } else {
            c = mh ? 0 : 2;
        }
        out.push_back(v);
        outs.push_back(so[static_cast<std::size_t>(p)]);
        outc.push_back(c);
    }
    const int n = static_cast<int>(out.size());
    Allocate_Reflection_List(n, reflex, Refl_Kind_Name(kind), spg.d - 1);
    std::vector<int32_t> work;
    for (int i = 1; i <= n; ++i) {
        REFL_TYPE& r = reflex.ref(i);
        const auto& v = out[static_cast<std::size_t>(i - 1)];
        r.h.assign(v.begin(), v.end());
        r.s = outs[static_cast<std::size_t>(i - 1)];
        // The multiplicity uses the same Friedel setting as the merge, so that it matches the set
        // the representative stands for.
        r.mult = Multiplicity(T, v.data(), friedel, work);
        r.imag = outc[static_cast<std::size_t>(i - 1)];
    }
}

// ---------------------------------------------------------------------------

void Gen_SRefl_List(const CELL_G_TYPE& cell, const SPG_TYPE& spg, float stl_min, float stl_max, REFLIST_TYPE& reflex,
                    std::optional<std::array<int32_t, 3>> index_order, std::optional<Index_Limits> hlim) {
    std::array<int32_t, 3> lo{}, hi{};
    for (int i = 0; i < 3; ++i) {
        const int32_t H = auto_limit(cell.cell[static_cast<std::size_t>(i)], stl_max);
        lo[static_cast<std::size_t>(i)] = hlim ? (*hlim)[static_cast<std::size_t>(i)][0] : -H;
        hi[static_cast<std::size_t>(i)] = hlim ? (*hlim)[static_cast<std::size_t>(i)][1] : H;
    }
    // The order is read the other way round from loop_order of the main generator, where the first
    // entry is the outermost loop. The default makes l run fastest and h slowest.
    std::array<int32_t, 3> ord{3, 2, 1};   // innermost first
    if (index_order && is_permutation_123(*index_order)) ord = *index_order;
    const int outer = ord[2] - 1, mid = ord[1] - 1, inner = ord[0] - 1;
    const Op_Table T = Make_Op_Table(spg, 3);
    std::vector<int32_t> hv;
    std::vector<float> sv;
    for (int32_t i1 = lo[static_cast<std::size_t>(outer)]; i1 <= hi[static_cast<std::size_t>(outer)]; ++i1)
        for (int32_t i2 = lo[static_cast<std::size_t>(mid)]; i2 <= hi[static_cast<std::size_t>(mid)]; ++i2)
            for (int32_t i3 = lo[static_cast<std::size_t>(inner)]; i3 <= hi[static_cast<std::size_t>(inner)]; ++i3) {
                int32_t v[3];
                v[outer] = i1;
                v[mid] = i2;
                v[inner] = i3;
                if (v[0] == 0 && v[1] == 0 && v[2] == 0) continue;
                const float s = S_Of_Real(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]), cell);
                // Both limits are inclusive.
                if (s > stl_max || s < stl_min) continue;
                if (Absent(T, v)) continue;
                hv.insert(hv.end(), v, v + 3);
                sv.push_back(s);
            }
    const int n = static_cast<int>(sv.size());
    // The entries stay in loop order: this list is neither sorted nor merged, so equivalent
    // vectors all appear.
    Allocate_Reflection_List(n, reflex, "SRefl", spg.d - 1);
    std::vector<int32_t> work;
    for (int i = 1; i <= n; ++i) {
        REFL_TYPE& r = reflex.ref(i);
        r.h.assign(hv.begin() + 3 * (i - 1), hv.begin() + 3 * i);
        r.s = sv[static_cast<std::size_t>(i - 1)];
        // Friedel's law is left out of the count here, since h and -h are listed as separate
        // entries.
        r.mult = Multiplicity(T, r.h.data(), false, work);
        r.imag = 0;
        r.pcoeff = 0;
    }
}

// ---------------------------------------------------------------------------

void Gen_Asu_Reflection_List(const CELL_G_TYPE& cell, const SPG_TYPE& spg, bool friedel, float lim1, float lim2,
                             char lim_kind, int32_t max_refl, REFLIST_TYPE& reflex, std::optional<bool> unordered,
                             bool* complete, std::optional<Index_Limits> hlim) {
    // At least three entries are kept even for a group of lower dimension, because h, k and l are
    // always written.
    const int nd = std::max(spg.d - 1, 3);
    const Refl_Kind kind = reflex.allocated() ? reflex.kind() : Refl_Kind::Refl;
    float smax = std::max(lim1, lim2), smin = std::min(lim1, lim2);
    // For kind r the limits are d-spacings, and s = 1/(2d) swaps their roles: 10 and 1 become smin
    // 0.05 and smax 0.5.
    if (lim_kind == 'r' || lim_kind == 'R') {
        const float dmax = std::max(lim1, lim2), dmin = std::min(lim1, lim2);
        if (!(dmin > 0.0f)) {
            // d-spacings must be positive: nothing lies between such limits.
            smin = 1.0f;
            // With smin above smax the range test rejects every s, so the list comes out empty and
            // complete stays true.
            smax = 0.0f;
        } else {
            smin = 1.0f / (2.0f * dmax);
            smax = 1.0f / (2.0f * dmin);
        }
    }
    if (complete) *complete = true;
    const int32_t H = auto_limit(cell.cell[0], smax), K = auto_limit(cell.cell[1], smax),
                  L = auto_limit(cell.cell[2], smax);
    std::array<int32_t, 3> hi{H, K, L};
    // The box only spares work; Asu_Hkl makes the actual choice for each vector. A lower bound
    // that is too tight for the region Asu_Hkl returns would lose reflections without notice.
    // Group numbers not handled below keep this half box.
    std::array<int32_t, 3> lo{-H, -K, 0};
    const int ns = spg.numspg;
    if (!friedel) {
        // Friedel's law off: the whole box; Bijvoet mates are kept below.
        lo = {-H, -K, -L};
    } else if (ns == 1) {
        lo = {-H, -K, 0};
    } else if (ns == 2) {
        lo = {-H, -K, 0};
    } else if (ns >= 3 && ns <= 15) {
        char axis = 'b';
        // The unique axis is read from the cell: the angle more than 0.01 degrees away from 90
        // decides, tested in the order beta, gamma, alpha. When all are right angles, b stands.
        if (std::fabs(cell.ang[1] - 90.0f) > 0.01f)
            axis = 'b';
        else if (std::fabs(cell.ang[2] - 90.0f) > 0.01f)
            axis = 'c';
        else if (std::fabs(cell.ang[0] - 90.0f) > 0.01f)
            axis = 'a';
        lo = axis == 'a' ? std::array<int32_t, 3>{0, -K, 0} : std::array<int32_t, 3>{-H, 0, 0};
    } else if (ns >= 143 && ns <= 148) {
        lo = {0, -K, 0};
    } else if (ns == 149 || ns == 151 || ns == 153 || ns == 157 || ns == 159 || ns == 162 || ns == 163) {
        lo = {0, 0, -L};
    } else if (ns >= 16 && ns <= 230) {
        lo = {0, 0, 0};
    }
    if (hlim)
        for (int i = 0; i < 3; ++i) {
            // Limits from the caller can only narrow the box here, unlike in the other generators
            // that accept them.
            lo[static_cast<std::size_t>(i)] = std::max(lo[static_cast<std::size_t>(i)], (*hlim)[static_cast<std::size_t>(i)][0]);
            hi[static_cast<std::size_t>(i)] = std::min(hi[static_cast<std::size_t>(i)], (*hlim)[static_cast<std::size_t>(i)][1]);
        }
    const Op_Table T = Make_Op_Table(spg, 3);
    std::vector<int32_t> hv;
    std::vector<float> sv;
    std::vector<int32_t> mv;
    std::vector<int32_t> work;
    // A max_refl of zero or less becomes 0, so the first acceptable reflection already ends the
    // search.
    const int64_t cap = std::max<int32_t>(max_refl, 0);
    bool stop = false;
    // All three loops test stop, because the break inside leaves only the innermost one.
    for (int32_t h = lo[0]; h <= hi[0] && !stop; ++h)
        for (int32_t k = lo[1]; k <= hi[1] && !stop; ++k)
            for (int32_t l = lo[2]; l <= hi[2] && !stop; ++l) {
                if (h == 0 && k == 0 && l == 0) continue;
                const Hkl3 v{h, k, l};
                const float s = S_Of_Real(static_cast<float>(h), static_cast<float>(k), static_cast<float>(l), cell);
                if (s > smax || s < smin) continue;
                if (Absent(T, v.data())) continue;
                const Hkl3 a = Asu_Hkl(v, spg);
                if (a == Hkl3{0, 0, 0}) continue;
                const Hkl3 mv_{-h, -k, -l};
                if (friedel) {
                    // Under Friedel's law v and -v count as one reflection, so the one that is not
                    // the representative is dropped.
                    if (a == mv_) continue;
                } else {
                    // Keep the representative, and its Bijvoet mate when the
                    // group's own operators do not relate the two.
                    if (a == v) {
                    } else if (a == mv_) {
                        // Called without Friedel's law, so only the group's operators count. An
                        // inversion centre relates v to -v and the mate goes; in P1 nothing
                        // relates them and both stay.
                        if (Equivalent(T, v.data(), mv_.data(), false)) continue;
                    } else {
                        continue;
                    }
                }
                // Tested before storing: with max_refl 100 the hundredth entry is still kept and
                // the next one clears complete. The cut falls in loop order, before sorting, so a
                // truncated list need not hold the smallest s values.
                if (static_cast<int64_t>(sv.size()) + 1 > cap) {
                    if (complete) *complete = false;
                    stop = true;
                    break;
                }
                hv.insert(hv.end(), v.begin(), v.end());
                sv.push_back(s);
                mv.push_back(Multiplicity(T, v.data(), friedel, work));
            }
    const int n = static_cast<int>(sv.size());
    std::vector<int> perm(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) perm[static_cast<std::size_t>(i)] = i;
    // Sorting by s is the default and is skipped only when the caller passes true.
    if (!(unordered && *unordered) && n > 0) {
        const std::vector<int32_t> idx = SORT_R(Vec_View<const float>(sv), n);
        for (int i = 0; i < n; ++i) perm[static_cast<std::size_t>(i)] = idx[static_cast<std::size_t>(i)] - 1;
    }
    Allocate_Reflection_List(n, reflex, Refl_Kind_Name(kind), nd);
    for (int i = 1; i <= n; ++i) {
        const int p = perm[static_cast<std::size_t>(i - 1)];
        REFL_TYPE& r = reflex.ref(i);
        // Clears entries beyond the third, which the copy below does not reach.
        std::fill(r.h.begin(), r.h.end(), 0);
        for (int c = 0; c < 3; ++c) r.h[static_cast<std::size_t>(c)] = hv[static_cast<std::size_t>(3 * p + c)];
        r.mult = mv[static_cast<std::size_t>(p)];
        r.s = sv[static_cast<std::size_t>(p)];
    }
}

}  // namespace vtlo
