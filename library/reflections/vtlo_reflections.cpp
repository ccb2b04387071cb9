// Reflection records and lists, sin(theta)/lambda, the propagation-vector
// record, and the index tests of a reflection in a group.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/vtlo_maths.h"
#include "foundation/vtlo_strings.h"
#include "reflections/vtlo_reflections.h"
#include "reflections/vtlo_reflections_work.h"
#include "runtime/vtlo_convert.h"
#include "symmetry/vtlo_rational.h"

namespace vtlo {

// ---------------------------------------------------------------------------
// Lists

REFL_TYPE& REFLIST_TYPE::ref(int i) {
    // i must lie in 1..size(). It is not checked here, and 0 would wrap to a huge unsigned index.
    const std::size_t k = static_cast<std::size_t>(i - 1);
    switch (kind_) {
        // Only the vector that matches kind_ holds elements. Indexing it through its own type
        // keeps the element stride right, and only the resulting reference is narrowed to
        // REFL_TYPE.
        case Refl_Kind::SRefl: return s_[k];
        case Refl_Kind::MRefl: return m_[k];
        default: return r_[k];
    }
}

const REFL_TYPE& REFLIST_TYPE::ref(int i) const {
    const std::size_t k = static_cast<std::size_t>(i - 1);
    switch (kind_) {
        case Refl_Kind::SRefl: return s_[k];
        case Refl_Kind::MRefl: return m_[k];
        default: return r_[k];
    }
}

SREFL_TYPE* REFLIST_TYPE::sref(int i) {
    const std::size_t k = static_cast<std::size_t>(i - 1);
    if (kind_ == Refl_Kind::SRefl) return &s_[k];
    // An MREFL_TYPE is also an SREFL_TYPE, so its address converts to the base pointer. A plain
    // list has no such fields and gives null, which callers must test before use.
    if (kind_ == Refl_Kind::MRefl) return &m_[k];
    return nullptr;
}

const SREFL_TYPE* REFLIST_TYPE::sref(int i) const {
    const std::size_t k = static_cast<std::size_t>(i - 1);
    if (kind_ == Refl_Kind::SRefl) return &s_[k];
    if (kind_ == Refl_Kind::MRefl) return &m_[k];
    return nullptr;
}

Refl_Kind Refl_Kind_From_Name(std::string_view kind_name) {
    // Only trailing blanks are dropped, so "SRefl  " names the SRefl kind while " SRefl" falls
    // through to the plain kind.
    const std::string k = Lower_Case(Trim_Right(kind_name));
    if (k == "srefl") return Refl_Kind::SRefl;
    if (k == "mrefl") return Refl_Kind::MRefl;
    return Refl_Kind::Refl;
}

std::string Refl_Kind_Name(Refl_Kind kind) {
    switch (kind) {
        case Refl_Kind::SRefl: return "SRefl";
        case Refl_Kind::MRefl: return "MRefl";
        default: return "Refl";
    }
}

void Allocate_Reflection_List(int32_t n, REFLIST_TYPE& list, std::string_view kind_name, std::optional<int32_t> d) {
    // All three vectors are emptied, whatever kind the list had, so that at most one holds
    // elements afterwards. References and pointers taken earlier from ref, sref or mref are
    // invalid after this call.
    list.r_.clear();
    list.r_.shrink_to_fit();
    list.s_.clear();
    list.s_.shrink_to_fit();
    list.m_.clear();
    list.m_.shrink_to_fit();
    list.count_ = 0;
    list.nref = 0;
    if (n <= 0) {
        // An empty list has no element storage; its kind is then REFL_TYPE.
        list.kind_ = Refl_Kind::Refl;
        return;
    }
    // A negative length is raised to 0 before it becomes unsigned; otherwise the cast would ask
    // for an enormous vector.
    const int32_t len = std::max<int32_t>(d.value_or(3), 0);
    list.kind_ = Refl_Kind_From_Name(kind_name);
    const std::size_t un = static_cast<std::size_t>(n);
    switch (list.kind_) {
        case Refl_Kind::SRefl:
            list.s_.resize(un);
            for (auto& r : list.s_) r.h.assign(static_cast<std::size_t>(len), 0);
            break;
        case Refl_Kind::MRefl:
            list.m_.resize(un);
            for (auto& r : list.m_) r.h.assign(static_cast<std::size_t>(len), 0);
            break;
        default:
            list.r_.resize(un);
            for (auto& r : list.r_) r.h.assign(static_cast<std::size_t>(len), 0);
            break;
    }
    // count_ records the storage and changes only here, while nref is public and may later be set
    // lower by a caller.
    list.count_ = n;
    list.nref = n;
}

// ---------------------------------------------------------------------------
// sin(theta)/lambda


float Get_S_Of_Indices(Vec_View<const int32_t> h, const CELL_G_TYPE& cell, std::optional<int32_t> nk,
                       const Matrix<float>* kv) {
    float r[3] = {0.0f, 0.0f, 0.0f};
    // A vector with fewer than three entries is read as if padded with zeros.
    for (int i = 1; i <= 3 && i <= h.size(); ++i) r[i - 1] = static_cast<float>(h(i));
    if (nk && kv && *nk > 0) {
        float sat[3] = {0.0f, 0.0f, 0.0f};
        // The number of satellite terms is the smallest of nk, the columns of kv and the indices
        // after the third. Five indices with nk = 3 and three columns give 2. A vector of three or
        // fewer entries gives zero or less, and the loop does not run.
        const int nkk = std::min<int>(*nk, std::min(kv->cols(), h.size() - 3));
        if (kv->rows() >= 3) {
            for (int i = 1; i <= nkk; ++i) {
                const float hi = static_cast<float>(h(3 + i));
                // Each satellite index scales its own propagation vector. For h = (1, 0, 0, 2) and
                // a first column (0.25, 0, 0) the satellite part is (0.5, 0, 0), and the position
                // becomes (1.5, 0, 0).
                for (int c = 0; c < 3; ++c) sat[c] += hi * (*kv)(c + 1, i);
            }
        }
        for (int c = 0; c < 3; ++c) r[c] += sat[c];
    }
    return refl_detail::S_Of_Real(r[0], r[1], r[2], cell);
}

float Get_S_Of_Vector(Vec_View<const float> v, const CELL_G_TYPE& cell) {
    float r[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 1; i <= 3 && i <= v.size(); ++i) r[i - 1] = v(i);
    return refl_detail::S_Of_Real(r[0], r[1], r[2], cell);
}

void Allocate_KVect_Info(int32_t nk, int32_t nq, KVECT_INFO_TYPE& info) {
    // Both counts must be zero to empty the record. A call with nk = 0 and nq > 0 goes on and
    // keeps the stored vectors.
    if (nk == 0 && nq == 0) {
        info.nk = 0;
        info.nq = 0;
        info.kv = Matrix<float>();
        info.kv_std = Matrix<float>();
        info.sintlim.clear();
        info.nharm.clear();
        info.q_coeff = Matrix<int32_t>();
        return;
    }
    if (nk > 0) {
        info.kv = Matrix<float>(3, nk, 0.0f);
        info.kv_std = Matrix<float>(3, nk, 0.0f);
        info.sintlim.assign(static_cast<std::size_t>(nk), 1.0f);
        info.nharm.assign(static_cast<std::size_t>(nk), 0);
        info.nk = nk;
    }
    // The stored info.nk is tested, not the argument, so the coefficients can be sized in a later
    // call: (2, 0) followed by (0, 3) gives a 2 x 3 table.
    if (nq >= 1 && info.nk >= 1) {
        info.q_coeff = Matrix<int32_t>(info.nk, nq, 0);
        info.nq = nq;
    }
}

// ---------------------------------------------------------------------------
// Index tests

namespace refl_detail {

Op_Table Make_Op_Table(const SPG_TYPE& spg, int nvec, bool group_rotations) {
    Op_Table T;
    // spg.d counts the translation column too, so d = 4 leaves three index components. Every
    // vector later tested against this table must have at least n entries, because the kernels
    // read raw pointers without a length.
    T.n = std::max(0, std::min(nvec, spg.d - 1));
    // The stated operator counts are capped by the operators present, so that no loop over the
    // table runs past spg.op.
    T.multip = std::max(0, std::min<int>(spg.multip, static_cast<int>(spg.op.size())));
    T.numops = std::min(spg.numops, T.multip);
    T.centred = spg.centred;
    const int n = T.n;
    T.R.assign(static_cast<std::size_t>(T.multip) * n * n, 0);
    T.t.assign(static_cast<std::size_t>(T.multip) * n, 0.0f);
    for (int k = 0; k < T.multip; ++k) {
        const Rational_Matrix& m = spg.op[static_cast<std::size_t>(k)].mat;
        int32_t* R = T.R.data() + static_cast<std::size_t>(k) * n * n;
        float* t = T.t.data() + static_cast<std::size_t>(k) * n;
        for (int i = 1; i <= n; ++i) {
            // Rotations are stored row by row, n x n per operator. Cells outside a smaller matrix
            // keep the zero they were given above.
            for (int j = 1; j <= n; ++j)
                if (i <= m.rows() && j <= m.cols()) R[(i - 1) * n + (j - 1)] = Rational_Nint(m(i, j));
            // the translation is the last column of the augmented matrix
            if (i <= m.rows() && m.cols() >= 1) t[i - 1] = Rational_To_Real(m(i, m.cols()));
        }
    }
    // group the operators by rotation (the centring-translated copies share one)
    std::vector<int> group_of(static_cast<std::size_t>(T.multip), -1);
    std::vector<std::vector<int>> members;
    for (int k = 0; k < T.multip; ++k) {
        int g = -1;
        // Without group_rotations this search never runs and every operator opens its own group.
        // The table then has the same layout, and Absent needs no second path.
        for (std::size_t q = 0; group_rotations && q < T.rot_first.size() && g < 0; ++q)
            if (std::equal(T.rot(k), T.rot(k) + n * n, T.rot(T.rot_first[q]))) g = static_cast<int>(q);
        if (g < 0) {
            g = static_cast<int>(T.rot_first.size());
            T.rot_first.push_back(k);
            members.emplace_back();
        }
        members[static_cast<std::size_t>(g)].push_back(k);
    }
    // The groups are laid end to end in ops_of, with rot_begin marking where each starts. If
    // operators 0 and 2 share one rotation and 1 and 3 another, rot_first is {0, 1}, ops_of {0, 2,
    // 1, 3} and rot_begin {0, 2, 4}. The closing entry lets group g end at rot_begin[g + 1] even
    // when it is the last.
    for (const auto& mm : members) {
        T.rot_begin.push_back(static_cast<int>(T.ops_of.size()));
        T.ops_of.insert(T.ops_of.end(), mm.begin(), mm.end());
    }
    T.rot_begin.push_back(static_cast<int>(T.ops_of.size()));
    return T;
}

static inline float phase(const int32_t* h, const float* t, int n) {
    float s = 0.0f;
    for (int i = 0; i < n; ++i) s += static_cast<float>(h[i]) * t[i];
    return s;
}

// The tolerance absorbs single-precision error from translations such as 1/3, which have no exact
// binary form, yet leaves a phase of 1/2 or 1/3 clearly non-integer.
static inline bool not_integer(float s) { return std::fabs(s - std::round(s)) > 2.0E-4f; }

bool Absent(const Op_Table& T, const int32_t* h) {
    // An operator decides when it leaves h unchanged and its phase is not an
    // integer; the rotation test is made once for all operators sharing it.
    const int n = T.n;
    const int ng = static_cast<int>(T.rot_first.size());
    for (int g = 0; g < ng; ++g) {
        const int32_t* R = T.rot(T.rot_first[static_cast<std::size_t>(g)]);
        bool same = true;
        if (n == 3) {
            // These are the column sums of the general loop below, written out for n = 3:
            // component j of h.R takes R[j], R[3 + j] and R[6 + j].
            same = h[0] * R[0] + h[1] * R[3] + h[2] * R[6] == h[0] && h[0] * R[1] + h[1] * R[4] + h[2] * R[7] == h[1] &&
                   h[0] * R[2] + h[1] * R[5] + h[2] * R[8] == h[2];
        } else {
            for (int j = 0; j < n && same; ++j) {
                int32_t v = 0;
                for (int i = 0; i < n; ++i) v += h[i] * R[i * n + j];
                same = v == h[j];
            }
        }
        if (!same) continue;
        // One failing phase settles the answer. With a rotation that keeps (0, 0, l) and a
        // translation (0, 0, 1/2), l = 1 has phase 0.5 and is absent, while l = 2 has phase 1 and
        // passes.
        for (int q = T.rot_begin[static_cast<std::size_t>(g)]; q < T.rot_begin[static_cast<std::size_t>(g) + 1]; ++q)
            if (not_integer(phase(h, T.tr(T.ops_of[static_cast<std::size_t>(q)]), n))) return true;
    }
    return false;
}

int32_t Multiplicity(const Op_Table& T, const int32_t* h, bool friedel, std::vector<int32_t>& work) {
    const int n = T.n;
    // When pairs is set, v and -v are counted once in either branch, and the count is doubled at
    // the end.
    const bool pairs = friedel || T.centred != 1;
    int32_t mult = 1;
    // Three small indices pack into one 64-bit integer, so images can be sorted instead of
    // compared with one another. Longer vectors and larger indices take the branch that compares
    // component by component.
    const bool small = n == 3 && std::abs(h[0]) < 1048576 && std::abs(h[1]) < 1048576 && std::abs(h[2]) < 1048576;
    if (T.numops >= 2 && small) {
        // h and its images h.R (operators 2..numops) as keys, a vector and
        // its negative sharing one key when the pairs are counted once; the
        // count of distinct keys is that of the list of distinct images.
        auto key = [](int32_t a, int32_t b, int32_t c) {
            return (static_cast<int64_t>(a) * 2097152 + b) * 2097152 + c;
        };
        std::vector<int64_t> keys;
        keys.reserve(static_cast<std::size_t>(T.numops));
        int32_t v[3];
        for (int k = 0; k < T.numops; ++k) {
            if (k == 0) {
                v[0] = h[0], v[1] = h[1], v[2] = h[2];
            } else {
                Apply(T, k, h, v);
            }
            int64_t kv = key(v[0], v[1], v[2]);
            // Negating a vector negates its key, so the smaller of the two is the same for both
            // mates: (0, 0, 1) and (0, 0, -1) both give -1.
            if (pairs) kv = std::min(kv, key(-v[0], -v[1], -v[2]));
            keys.push_back(kv);
        }
        // std::unique removes only neighbouring duplicates, so the keys must be sorted first.
        std::sort(keys.begin(), keys.end());
        mult = static_cast<int32_t>(std::unique(keys.begin(), keys.end()) - keys.begin());
    } else if (T.numops >= 2) {
        // The buffer holds up to numops distinct images and, after them, one slot for the image
        // being tested. Both pointers are taken after the resize, which may move the storage.
        work.resize(static_cast<std::size_t>(T.numops + 1) * n);
        int32_t* list = work.data();
        int32_t* v = work.data() + static_cast<std::size_t>(T.numops) * n;
        std::copy(h, h + n, list);
        int cnt = 1;
        for (int k = 1; k < T.numops; ++k) {
            Apply(T, k, h, v);
            bool seen = false;
            for (int m = 0; m < cnt && !seen; ++m) {
                const int32_t* w = list + static_cast<std::size_t>(m) * n;
                // neg starts as pairs, so an opposite vector never counts as seen when the mates
                // are to be kept apart.
                bool eq = true, neg = pairs;
                for (int i = 0; i < n; ++i) {
                    eq = eq && w[i] == v[i];
                    neg = neg && w[i] == -v[i];
                }
                seen = eq || neg;
            }
            if (!seen) {
                std::copy(v, v + n, list + static_cast<std::size_t>(cnt) * n);
                ++cnt;
                ++mult;
            }
        }
    }
    // For the identity and three twofold axes with pairs set, (1, 2, 3) has four distinct images
    // and gives 8. (0, 0, 1) has only itself and its negative, one entry, and gives 2.
    if (pairs) mult *= 2;
    return mult;
}

bool Equivalent(const Op_Table& T, const int32_t* h, const int32_t* k, bool friedel) {
    const int n = T.n;
    int nops = T.numops;
    // For centred /= 1 the search extends over the next numops operators as well, but never past
    // those in the table.
    if (T.centred != 1) nops = std::min(T.multip, 2 * T.numops);
    std::vector<int32_t> v(static_cast<std::size_t>(n));
    for (int o = 0; o < nops; ++o) {
        Apply(T, o, h, v.data());
        bool eq = true, neg = friedel;
        for (int i = 0; i < n; ++i) {
            eq = eq && k[i] == v[i];
            neg = neg && k[i] == -v[i];
        }
        if (eq || neg) return true;
    }
    return false;
}

bool Centring_Absent(const int32_t* h, int n, const std::vector<float>& t1) {
    float s = 0.0f;
    for (int i = 0; i < n && i < static_cast<int>(t1.size()); ++i) s += static_cast<float>(h[i]) * t1[i];
    int32_t m = 0;
    // The doubled phase is rounded and its parity decides. For t = (1/2, 1/2, 1/2), (1, 0, 0)
    // gives 1 and is absent, while (1, 1, 0) gives 2 and is kept. A value that cannot be converted
    // counts as not absent.
    if (!Checked_Nint(static_cast<double>(s + s), m)) return false;
    // The test is against 0, not 1, because the remainder of a negative odd number is -1.
    return m % 2 != 0;
}

}  // namespace refl_detail

using namespace refl_detail;

namespace {

// The index kernels take raw zero-based pointers, so the 1-based view is copied into contiguous
// storage first.
std::vector<int32_t> gather(Vec_View<const int32_t> h) {
    std::vector<int32_t> v(static_cast<std::size_t>(std::max(h.size(), 0)));
    for (int i = 1; i <= h.size(); ++i) v[static_cast<std::size_t>(i - 1)] = h(i);
    return v;
}

}  // namespace

bool Is_Absent_In_Group(Vec_View<const int32_t> h, const SPG_TYPE& spg) {
    if (spg.multip <= 0) return false;
    // A single vector is tested here, so the rotations are left ungrouped; the answer is the same
    // either way.
    const Op_Table T = Make_Op_Table(spg, h.size(), false);
    const std::vector<int32_t> v = gather(h);
    return Absent(T, v.data());
}

bool Is_Centring_Absent(Vec_View<const int32_t> h, Mat_View<const RATIONAL> lat_tr, int32_t num_lat) {
    if (num_lat <= 0 || lat_tr.cols() < 1) return false;
    // Only components present in both the vector and the translation enter the phase.
    const int n = std::min(h.size(), lat_tr.rows());
    std::vector<float> t(static_cast<std::size_t>(std::max(n, 0)));
    for (int i = 1; i <= n; ++i) t[static_cast<std::size_t>(i - 1)] = Rational_To_Real(lat_tr(i, 1));
    const std::vector<int32_t> v = gather(h);
    return Centring_Absent(v.data(), n, t);
}

int32_t Get_Multiplicity(Vec_View<const int32_t> h, const SPG_TYPE& spg, bool friedel) {
    const Op_Table T = Make_Op_Table(spg, h.size(), false);
    const std::vector<int32_t> v = gather(h);
    std::vector<int32_t> work;
    return Multiplicity(T, v.data(), friedel, work);
}

bool Equiv_Reflections(Vec_View<const int32_t> h, Vec_View<const int32_t> k, const SPG_TYPE& spg,
                       std::optional<bool> friedel) {
    // The table is cut to the shorter vector, so both copies can be read in full and extra
    // components of the longer one are not compared.
    const Op_Table T = Make_Op_Table(spg, std::min(h.size(), k.size()), false);
    const std::vector<int32_t> a = gather(h), b = gather(k);
    return Equivalent(T, a.data(), b.data(), friedel.value_or(false));
}

bool Equal_Index_Vectors(Vec_View<const int32_t> a, Vec_View<const int32_t> b) {
    const int n = std::max(a.size(), 0);
    // The test is not symmetric: (1, 0) agrees with (1, 0, 5), but not the other way round. The
    // length check comes first, so b is never read past its end.
    for (int i = 1; i <= n; ++i)
        if (i > b.size() || a(i) != b(i)) return false;
    return true;
}

bool Equal_Real_Vectors(Vec_View<const float> a, Vec_View<const float> b) {
    const int n = std::max(a.size(), 0);
    for (int i = 1; i <= n; ++i)
        if (i > b.size() || std::fabs(a(i) - b(i)) > 2.0E-4f) return false;
    return true;
}

}  // namespace vtlo
